// The 8-bit ANSI code page of stored texts: Windows-1252, in both directions.
#pragma once

#include <QByteArray>
#include <QString>

class hxAnsiCodec {
public:
  // Every byte has a character: 0x80..0x9F map to their Windows-1252 characters, and the five bytes
  // that code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) to the control characters of the
  // same value, as the system's conversion does.
  static QString Decode(const QByteArray& bytes);
  static QString Decode(const char* bytes, qsizetype count);
  // A character without a byte in the code page becomes '?' (a surrogate pair gives one '?').
  static QByteArray Encode(const QString& text);
  // Whether every character of text has a byte of its own (Encode gives no substitutes).
  static bool CanEncode(const QString& text);
};
