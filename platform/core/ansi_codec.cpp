#include "platform/core/ansi_codec.h"

#include <array>

namespace {

// Characters of the bytes 0x80..0x9F.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte of a UTF-16 unit, or -1.
int ByteOf(char16_t c)
{
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i)
    if (HighControls[i] == c) return 0x80 + i;
  return -1;
}

}  // namespace

QString hxAnsiCodec::Decode(const QByteArray& bytes) { return Decode(bytes.constData(), bytes.size()); }

QString hxAnsiCodec::Decode(const char* bytes, qsizetype count)
{
  QString result(count, Qt::Uninitialized);
  QChar* out = result.data();
  for (qsizetype i = 0; i < count; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    out[i] = QChar(b >= 0x80 && b < 0xA0 ? HighControls[b - 0x80] : char16_t(b));
  }
  return result;
}

QByteArray hxAnsiCodec::Encode(const QString& text)
{
  const qsizetype n = text.size();
  QByteArray result(n, Qt::Uninitialized);
  char* out = result.data();
  const auto* in = reinterpret_cast<const char16_t*>(text.utf16());
  qsizetype written = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = in[i];
    if (c < 0x80) {
      out[written++] = char(c);
      continue;
    }
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(in[i + 1])) {
      // A pair is one character: one '?'.
      out[written++] = '?';
      ++i;
      continue;
    }
    const int b = ByteOf(c);
    out[written++] = b < 0 ? '?' : static_cast<char>(b);
  }
  result.truncate(written);
  return result;
}

bool hxAnsiCodec::CanEncode(const QString& text)
{
  for (QChar c : text)
    if (ByteOf(c.unicode()) < 0) return false;
  return true;
}
