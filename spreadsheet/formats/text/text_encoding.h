// The text encodings of the text formats: the 8-bit ANSI code page (Windows-1252), UTF-8 and
// UTF-16 in both byte orders, each with its byte order mark, and the detection of a mark at the
// start of a buffer.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

enum hxTextEncoding { teAnsi, teUTF8, teUnicode, teBigEndianUnicode };

// The byte order mark of the encoding (empty for the ANSI code page).
QByteArray hxTextEncodingPreamble(hxTextEncoding AEncoding);
// Appends the text's bytes to ABuffer. A character the ANSI code page lacks becomes '?'; in UTF-8
// a lone surrogate becomes U+FFFD.
void hxTextEncodingAppend(hxTextEncoding AEncoding, QStringView AText, QByteArray& ABuffer);
QByteArray hxTextEncodingEncode(hxTextEncoding AEncoding, QStringView AText);
// Copies each character of AText as its low byte into AOut (room for AText.size() bytes) and tells
// whether all were ASCII, that is whether the copy is the text's UTF-8.
inline bool hxTextEncodingCopyAscii(QStringView AText, char* AOut)
{
  const char16_t* in = AText.utf16();
  char16_t all = 0;
  for (qsizetype i = 0; i < AText.size(); ++i) {
    all |= in[i];
    AOut[i] = char(in[i]);
  }
  return all < 0x80;
}
// The text of the bytes (without a mark of their own). Invalid sequences become U+FFFD; AValid
// tells whether there were none.
QString hxTextEncodingDecode(hxTextEncoding AEncoding, const char* AData, qsizetype ACount, bool* AValid = nullptr);
// The encoding whose byte order mark starts the buffer (UTF-8, UTF-16 little-endian or big-endian);
// false when there is none. APreambleSize receives the mark's length.
bool hxTextEncodingDetect(const char* AData, qsizetype ACount, hxTextEncoding& AEncoding, int& APreambleSize);
