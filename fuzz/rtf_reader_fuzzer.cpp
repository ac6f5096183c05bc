// Reads the bytes as an RTF text; what it reads is written as RTF and read back, which must give
// the same text and properties. No input may crash.
#include "platform/core/formatted_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size > 1 << 16) return 0;
  const QString rtf = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
  const ThxFormattedTextCharProps defaults;
  ThxFormattedText text;
  try {
    text = ThxFormattedTextConverterRTF::Import(rtf, defaults);
  } catch (const EhxRtfError&) {
    return 0;
  }
  const QString written = ThxFormattedTextConverterRTF::Export(text);
  const ThxFormattedText again = ThxFormattedTextConverterRTF::Import(written, defaults);
  bool same = again.Text() == text.Text() && again.Spans().size() == text.Spans().size();
  for (std::size_t i = 0; same && i < text.Spans().size(); ++i)
    same = again.Spans()[i].Props == text.Spans()[i].Props && again.Spans()[i].Length == text.Spans()[i].Length;
  if (!same) {
    std::fprintf(stderr, "round trip differs\ninput: %s\nwritten: %s\n", rtf.toUtf8().constData(), written.toUtf8().constData());
    std::abort();
  }
  return 0;
}
