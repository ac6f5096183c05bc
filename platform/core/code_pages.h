// The single-byte Windows code pages (874 and 1250 to 1258) and the code page of a Windows
// character set, for texts that must be written one byte a character (the simple fonts of a PDF).
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// The code page of a Windows character set: 1 (the default set) and 0 (ANSI) give the system's
// ANSI code page (1252); 128, 129/130, 134, 136 the double-byte 932, 949, 936 and 950; 161 1253,
// 162 1254, 163 1258, 177 1255, 178 1256, 186 1257, 204 1251, 222 874, 238 1250; others 1252.
int hxCodePageOfCharset(int ACharset);
bool hxIsDoubleByteCodePage(int ACodePage);

class hxSingleByteCodePage {
public:
  // Whether the code page is one of the single-byte pages this class knows.
  static bool Supported(int ACodePage);
  // The character of a byte (below 0x80 the byte itself; an unassigned byte its control character).
  static QChar Decode(int ACodePage, uchar AByte);
  // Whether the character has a byte of its own in the code page.
  static bool CanEncode(int ACodePage, QChar AChar);
  // One byte a UTF-16 code unit; a character outside the code page becomes '?'.
  static QByteArray Encode(int ACodePage, const QString& AText);
};
