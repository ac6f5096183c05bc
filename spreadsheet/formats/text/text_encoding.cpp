#include "spreadsheet/formats/text/text_encoding.h"

#include "platform/core/ansi_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>

namespace {
QStringConverter::Encoding QtEncoding(hxTextEncoding AEncoding)
{
  switch (AEncoding) {
    case teUnicode: return QStringConverter::Utf16LE;
    case teBigEndianUnicode: return QStringConverter::Utf16BE;
    default: return QStringConverter::Utf8;
  }
}
}  // namespace

QByteArray hxTextEncodingPreamble(hxTextEncoding AEncoding)
{
  switch (AEncoding) {
    case teUTF8: return QByteArray("\xEF\xBB\xBF", 3);
    case teUnicode: return QByteArray("\xFF\xFE", 2);
    case teBigEndianUnicode: return QByteArray("\xFE\xFF", 2);
    default: return QByteArray();
  }
}

void hxTextEncodingAppend(hxTextEncoding AEncoding, QStringView AText, QByteArray& ABuffer)
{
  if (AText.isEmpty()) return;
  if (AEncoding == teAnsi) {
    ABuffer += hxAnsiCodec::Encode(AText.toString());
    return;
  }
  if (AEncoding == teUTF8) {
    // The common case of plain ASCII text needs no converter.
    const qsizetype start = ABuffer.size();
    const char16_t* chars = AText.utf16();
    const qsizetype count = AText.size();
    qsizetype i = 0;
    while (i < count && chars[i] < 0x80) ++i;
    if (i == count) {
      ABuffer.resize(start + count);
      char* out = ABuffer.data() + start;
      for (qsizetype k = 0; k < count; ++k) out[k] = char(chars[k]);
      return;
    }
  }
  // A surrogate that is not half of a pair (a UTF-16 file may hold one) has no form in UTF-8 and
  // is written as U+FFFD, the replacement character; that is what UTF-8 output must do. The UTF-16
  // encodings write it as it is.
  QStringEncoder encoder(QtEncoding(AEncoding), QStringConverter::Flag::Stateless);
  ABuffer += encoder.encode(AText);
}

QByteArray hxTextEncodingEncode(hxTextEncoding AEncoding, QStringView AText)
{
  QByteArray result;
  hxTextEncodingAppend(AEncoding, AText, result);
  return result;
}

QString hxTextEncodingDecode(hxTextEncoding AEncoding, const char* AData, qsizetype ACount, bool* AValid)
{
  if (AValid) *AValid = true;
  if (ACount <= 0) return QString();
  if (AEncoding == teAnsi) return hxAnsiCodec::Decode(AData, ACount);
  // A mark inside the text is a character of the text: the caller has taken the leading one off.
  QStringDecoder decoder(QtEncoding(AEncoding), QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
  QString result = decoder.decode(QByteArrayView(AData, ACount));
  if (AValid) *AValid = !decoder.hasError();
  return result;
}

bool hxTextEncodingDetect(const char* AData, qsizetype ACount, hxTextEncoding& AEncoding, int& APreambleSize)
{
  const auto starts = [&](const char* AMark, int ASize) { return ACount >= ASize && std::memcmp(AData, AMark, std::size_t(ASize)) == 0; };
  if (starts("\xEF\xBB\xBF", 3)) {
    AEncoding = teUTF8;
    APreambleSize = 3;
  } else if (starts("\xFF\xFE", 2)) {
    AEncoding = teUnicode;
    APreambleSize = 2;
  } else if (starts("\xFE\xFF", 2)) {
    AEncoding = teBigEndianUnicode;
    APreambleSize = 2;
  } else {
    APreambleSize = 0;
    return false;
  }
  return true;
}
