// Little-endian field reader and writer over an hxStream: the fixed byte layout of every field kind
// that the native binary data, the clipboard chunks and the objects streaming themselves use.
//
// Layouts: Boolean 1 byte (written 0/1, any non-zero reads true); Byte, ShortInt 1; Char (one
// UTF-16 unit), Word, SmallInt 2; Integer, Cardinal, Single 4; Int64/LargeInt, Currency (raw
// ten-thousandths), DateTime (binary64 day serial) 8; Float 10 (x87 extended); String and
// WideString: Integer count n of UTF-16 units then the units (a count of 0 or less is the empty
// string); AnsiString: Integer count n then n Windows-1252 bytes; MemoryStream: Integer size then
// the bytes; Raw: bytes with no length; Point X, Y and Rect Left, Top, Right, Bottom as Integers.
//
// Reading past the end raises EhxStreamError "Stream read error"; a count larger than the rest of
// the stream raises the same error before anything is allocated.
#pragma once

#include "platform/core/currency.h"
#include "platform/core/date_time.h"
#include "platform/core/streams.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QtGlobal>

class Variant;
struct TPoint;
struct TRect;

// What the reader and the writer share: the stream (not owned), the format version that the owner
// sets and that streaming objects test, and the string format marker flag.
class hxStreamFiler {
public:
  // Marker check: with at least 6 bytes left, 6 bytes are read; "HXUFMT" sets IsUnicode and
  // "HXAFMT" clears it, both staying consumed; anything else is put back.
  explicit hxStreamFiler(hxStream& stream, quint32 version = 0);
  virtual ~hxStreamFiler() = default;

  hxStream& Stream() const { return *FStream; }
  quint32 Version() const { return FVersion; }
  void SetVersion(quint32 version) { FVersion = version; }
  bool IsUnicode() const { return FIsUnicode; }

protected:
  hxStream* FStream;
  quint32 FVersion = 0;
  bool FIsUnicode = false;
};

class hxStreamReader : public hxStreamFiler {
public:
  using hxStreamFiler::hxStreamFiler;

  bool ReadBoolean();
  quint8 ReadByte();
  qint8 ReadShortInt();
  QChar ReadChar();
  quint16 ReadWord();
  qint16 ReadSmallInt();
  qint32 ReadInteger();
  quint32 ReadCardinal();
  float ReadSingle();
  qint64 ReadInt64();
  qint64 ReadLargeInt() { return ReadInt64(); }
  Currency ReadCurrency();
  TDateTime ReadDateTime();
  double ReadFloat();
  QString ReadString() { return ReadWideString(); }
  QString ReadWideString();
  QString ReadAnsiString();
  // Sizes target to the stored size and fills it; target's position ends at 0.
  void ReadMemoryStream(hxMemoryStream& target);
  QByteArray ReadBytes(qint64 count);  // exactly count bytes
  QPoint ReadPoint();
  // Left, Top, Right, Bottom as QRect's coordinates (QRect(QPoint(l, t), QPoint(r, b))).
  QRect ReadRect();
  // The same fields into the painting code's point and rectangle (pixel bounds).
  void ReadPoint(TPoint& value);
  void ReadRect(TRect& value);
  // Tagged variant; an unknown tag, or arrays nested deeper than MaxVariantDepth, raise
  // EhxStreamError "Stream read error".
  Variant ReadVariant();

  // Reads the Cardinal length of a chunk and returns the position where the chunk ends.
  qint64 BeginChunk();
  // Continues at the end of the chunk, skipping whatever was not read of it.
  void EndChunk(qint64 endPosition);
  // Moves forward by count bytes (a negative count raises EhxStreamError).
  void Skip(qint64 count);

  static constexpr int MaxVariantDepth = 64;

protected:
  void ReadExact(void* buffer, qint64 count) { FStream->ReadBuffer(buffer, count); }
  // Raises unless count bytes are still there.
  void CheckAvailable(qint64 count) const;

private:
  Variant ReadVariant(int depth);
  template <class T> T ReadLE();
};

class hxStreamWriter : public hxStreamFiler {
public:
  using hxStreamFiler::hxStreamFiler;

  void WriteBoolean(bool value);
  void WriteByte(quint8 value);
  void WriteShortInt(qint8 value);
  void WriteChar(QChar value);
  void WriteWord(quint16 value);
  void WriteSmallInt(qint16 value);
  void WriteInteger(qint32 value);
  void WriteCardinal(quint32 value);
  void WriteSingle(float value);
  void WriteInt64(qint64 value);
  void WriteLargeInt(qint64 value) { WriteInt64(value); }
  void WriteCurrency(Currency value);
  void WriteDateTime(TDateTime value);
  void WriteFloat(double value);
  void WriteString(const QString& value) { WriteWideString(value); }
  void WriteWideString(const QString& value);
  // Characters outside Windows-1252 are written as '?'.
  void WriteAnsiString(const QString& value);
  void WriteMemoryStream(const hxMemoryStream& source);
  void WriteRaw(const hxMemoryStream& source);
  void WriteRaw(const void* buffer, qint64 count);
  void WriteRaw(const QByteArray& bytes) { WriteRaw(bytes.constData(), bytes.size()); }
  void WritePoint(const QPoint& value);
  void WriteRect(const QRect& value);
  void WritePoint(const TPoint& value);
  void WriteRect(const TRect& value);
  // Tagged variant; a two-dimensional array raises EhxStreamError "Stream write error".
  void WriteVariant(const Variant& value);

  // Writes a Cardinal 0 for the length and returns the position after it.
  qint64 BeginChunk();
  // Back-patches the length (the bytes written since BeginChunk) and returns to the current end.
  void EndChunk(qint64 startPosition);

private:
  template <class T> void WriteLE(T value);
  void WriteTaggedInteger(qint64 value);
};

// The names the streaming code of the spreadsheet uses.
using TkxFiler = hxStreamFiler;
using TkxReader = hxStreamReader;
using TkxWriter = hxStreamWriter;
