/*
 * Turns typed values into bytes on an hxStream and back. Integer fields go through ReadLE and
 * WriteLE, which fix the byte order whatever the host uses; compound fields such as strings,
 * rectangles and variants are built from those calls, so the order of the calls is the format.
 * Counts taken from the stream are checked against the bytes left before a buffer is sized from
 * them. A chunk needs its BeginChunk and EndChunk paired, with the position the first returned
 * handed to the second.
 */
#include "platform/core/stream_fields.h"

#include "platform/core/ansi_codec.h"
#include "platform/core/extended_float.h"
#include "platform/core/geometry.h"
#include "platform/core/hx_exception.h"
#include "platform/core/variant.h"

#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace {

[[noreturn]] void RaiseReadError() { throw EhxStreamError(QStringLiteral("Stream read error")); }
[[noreturn]] void RaiseWriteError() { throw EhxStreamError(QStringLiteral("Stream write error")); }

// Tags of the tagged variant.
enum : quint8 {
  // The numbers are stored in the data, so an existing one must keep its meaning. A leading tag
  // with no case in ReadVariant, such as 7, is a read error.
  vtNull = 0,
  vtArray = 1,
  vtShortInt = 2,
  vtSmallInt = 3,
  vtInteger = 4,
  vtFloat = 5,
  // The two Ansi tags, vtSingle and vtBcd are only read: WriteVariant stores strings as
  // vtWideString and doubles as vtFloat.
  vtShortAnsi = 6,
  vtFalse = 8,
  vtTrue = 9,
  vtLongAnsi = 12,
  vtEmpty = 13,
  vtSingle = 15,
  vtCurrency = 16,
  vtDate = 17,
  vtWideString = 18,
  vtInt64 = 19,
  vtBcd = 64,
};

// The 34-byte decimal record: precision (digit count), then sign (bit 7) and decimal places (bits
// 0..5), then 32 bytes of packed digits, two per byte, most significant first.
double DecodeBcd(const quint8* record)
{
  // The 32 digit bytes hold 64 digits, so the cap keeps the last index at record[33].
  const int precision = std::min<int>(record[0], 64);
  const bool negative = (record[1] & 0x80) != 0;
  // Without this limit the point's index, precision - places, could be negative and the point
  // would be lost.
  const int places = std::min(record[1] & 0x3F, precision);
  // The number is built as text and then parsed. Precision 5, second byte 0x82 and digit bytes 12
  // 34 50 (hex) give a minus sign, a point before index 3, and so "-123.45".
  QString digits;
  digits.reserve(precision + 2);
  if (negative) digits += QLatin1Char('-');
  for (int i = 0; i < precision; ++i) {
    if (i == precision - places) {
      // When every digit is a decimal, a zero goes before the point: precision 2, places 2 and
      // byte 0x25 give "0.25".
      if (i == 0) digits += QLatin1Char('0');
      digits += QLatin1Char('.');
    }
    const quint8 pair = record[2 + i / 2];
    const int digit = (i % 2 == 0) ? pair >> 4 : pair & 0x0F;
    if (digit > 9) RaiseReadError();
    digits += QLatin1Char(char('0' + digit));
  }
  if (precision == 0) return 0.0;
  bool ok = false;
  const double value = digits.toDouble(&ok);
  if (!ok) RaiseReadError();
  return value;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// hxStreamFiler

hxStreamFiler::hxStreamFiler(hxStream& stream, quint32 version) : FStream(&stream), FVersion(version)
{
  // Too short for a marker. A writer inherits this constructor too, and on an empty stream it
  // returns here.
  if (FStream->Remaining() < 6) return;
  char marker[6];
  if (FStream->Read(marker, 6) != 6) RaiseReadError();
  // The flag is only recorded here; the string methods below keep their layouts whatever its
  // value.
  if (std::memcmp(marker, "HXUFMT", 6) == 0) FIsUnicode = true;
  else if (std::memcmp(marker, "HXAFMT", 6) != 0) FStream->Seek(-6, hxsoCurrent);
}

// ---------------------------------------------------------------------------------------------
// hxStreamReader

template <class T>
T hxStreamReader::ReadLE()
{
  using U = std::make_unsigned_t<T>;
  quint8 bytes[sizeof(T)];
  ReadExact(bytes, sizeof(T));
  U value = 0;
  // Starts from the last, most significant byte: 34 12 becomes 0x12, then 0x1234. Collecting in
  // the unsigned type keeps the sign out of the shifts; the final cast turns 0xFFFF into -1 for a
  // qint16.
  for (int i = int(sizeof(T)) - 1; i >= 0; --i) value = U((value << 8) | bytes[i]);
  return static_cast<T>(value);
}

void hxStreamReader::CheckAvailable(qint64 count) const
{
  // A negative count passes, so callers deal with counts below zero themselves.
  if (count > FStream->Remaining()) RaiseReadError();
}

bool hxStreamReader::ReadBoolean() { return ReadLE<quint8>() != 0; }
quint8 hxStreamReader::ReadByte() { return ReadLE<quint8>(); }
qint8 hxStreamReader::ReadShortInt() { return ReadLE<qint8>(); }
QChar hxStreamReader::ReadChar() { return QChar(char16_t(ReadLE<quint16>())); }
quint16 hxStreamReader::ReadWord() { return ReadLE<quint16>(); }
qint16 hxStreamReader::ReadSmallInt() { return ReadLE<qint16>(); }
qint32 hxStreamReader::ReadInteger() { return ReadLE<qint32>(); }
quint32 hxStreamReader::ReadCardinal() { return ReadLE<quint32>(); }
float hxStreamReader::ReadSingle() { return std::bit_cast<float>(ReadLE<quint32>()); }
qint64 hxStreamReader::ReadInt64() { return ReadLE<qint64>(); }
// The scaled integer is taken over as it is, with no rounding through floating point.
Currency hxStreamReader::ReadCurrency() { return Currency::FromRaw(ReadLE<qint64>()); }
TDateTime hxStreamReader::ReadDateTime() { return std::bit_cast<double>(ReadLE<quint64>()); }

double hxStreamReader::ReadFloat()
{
  quint8 bytes[10];
  ReadExact(bytes, 10);
  return hxExtendedToDouble(bytes);
}

QString hxStreamReader::ReadWideString()
{
  const qint32 count = ReadInteger();
  if (count <= 0) return QString();
  // The count is widened before doubling, since a large one would overflow 32 bits. ReadBytes
  // checks again, but only after result has been allocated.
  CheckAvailable(qint64(count) * 2);
  QString result(count, Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(result.data());
  QByteArray bytes = ReadBytes(qint64(count) * 2);
  const auto* in = reinterpret_cast<const quint8*>(bytes.constData());
  // Each unit is put together low byte first, so 41 30 becomes 0x3041 on any host.
  for (qint32 i = 0; i < count; ++i) out[i] = char16_t(in[2 * i] | (in[2 * i + 1] << 8));
  return result;
}

QString hxStreamReader::ReadAnsiString()
{
  const qint32 count = ReadInteger();
  if (count <= 0) return QString();
  return hxAnsiCodec::Decode(ReadBytes(count));
}

QByteArray hxStreamReader::ReadBytes(qint64 count)
{
  if (count <= 0) return QByteArray();
  CheckAvailable(count);
  QByteArray bytes(count, Qt::Uninitialized);
  ReadExact(bytes.data(), count);
  return bytes;
}

void hxStreamReader::ReadMemoryStream(hxMemoryStream& target)
{
  const qint32 size = ReadInteger();
  // A size of zero or less makes ReadBytes return an empty array, which then becomes the target's
  // data.
  target.SetData(ReadBytes(size));
}

QPoint hxStreamReader::ReadPoint()
{
  // Separate statements fix the order: as arguments of one constructor call, the two reads could
  // run in either order.
  const qint32 x = ReadInteger();
  const qint32 y = ReadInteger();
  return QPoint(x, y);
}

QRect hxStreamReader::ReadRect()
{
  const qint32 left = ReadInteger();
  const qint32 top = ReadInteger();
  const qint32 right = ReadInteger();
  const qint32 bottom = ReadInteger();
  // QRect's right and bottom are inclusive, so a stored 0, 0, 9, 4 is 10 wide and 5 high.
  // WriteRect stores right() and bottom(), which keeps the round trip exact.
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

void hxStreamReader::ReadPoint(TPoint& value)
{
  value.X = ReadInteger();
  value.Y = ReadInteger();
}

void hxStreamReader::ReadRect(TRect& value)
{
  value.Left = ReadInteger();
  value.Top = ReadInteger();
  value.Right = ReadInteger();
  value.Bottom = ReadInteger();
}

Variant hxStreamReader::ReadVariant() { return ReadVariant(0); }

// Calls itself for array elements; depth is the number of arrays around this value, so damaged
// data cannot recurse without bound.
Variant hxStreamReader::ReadVariant(int depth)
{
  const quint8 tag = ReadByte();
  switch (tag) {
    case vtNull: return Variant::Null();
    case vtEmpty: return Variant();
    case vtFalse: return Variant(false);
    case vtTrue: return Variant(true);
    case vtShortInt: return Variant(int(ReadShortInt()));
    case vtSmallInt: return Variant(int(ReadSmallInt()));
    case vtInteger: return Variant(int(ReadInteger()));
    case vtInt64: return Variant::FromInt64(ReadInt64());
    case vtFloat: return Variant(ReadFloat());
    case vtSingle: return Variant(double(ReadSingle()));
    case vtCurrency: return Variant(ReadCurrency());
    case vtDate: return Variant::FromDate(ReadDateTime());
    case vtWideString: return Variant(ReadWideString());
    // The length is one byte here, at most 255, and a signed Integer for vtLongAnsi.
    case vtShortAnsi: return Variant(hxAnsiCodec::Decode(ReadBytes(ReadByte())));
    case vtLongAnsi: return Variant(hxAnsiCodec::Decode(ReadBytes(ReadInteger())));
    case vtBcd: {
      quint8 record[34];
      // All 34 bytes are consumed even when the precision uses fewer digits, which leaves the
      // stream at the next field.
      ReadExact(record, sizeof record);
      return Variant(DecodeBcd(record));
    }
    case vtArray: {
      // The outermost array has depth 0, so 64 nested arrays are accepted and the 65th raises.
      if (depth >= MaxVariantDepth) RaiseReadError();
      qint64 count;
      // The count is itself a tagged integer, as WriteTaggedInteger stores it; a tag other than
      // the three narrow ones is read as an Int64.
      switch (ReadByte()) {
        case vtShortInt: count = ReadShortInt(); break;
        case vtSmallInt: count = ReadSmallInt(); break;
        case vtInteger: count = ReadInteger(); break;
        default: count = ReadInt64(); break;
      }
      if (count < 0) count = 0;
      // Every element takes at least its tag byte.
      if (count > std::numeric_limits<int>::max()) RaiseReadError();
      // Must come before the reserve: a count of 1000000 with 10 bytes left raises here instead of
      // claiming memory.
      CheckAvailable(count);
      std::vector<Variant> items;
      items.reserve(static_cast<size_t>(count));
      for (qint64 i = 0; i < count; ++i) items.push_back(ReadVariant(depth + 1));
      return Variant::Array(std::move(items));
    }
    default: RaiseReadError();
  }
}

qint64 hxStreamReader::BeginChunk()
{
  // The length is read in its own statement because Position must be taken after it. A length of
  // 20 stored at 100 gives 104 + 20 = 124.
  const quint32 length = ReadCardinal();
  return FStream->Position() + length;
}

// The target is absolute, so this also steps back if more than the chunk was read.
void hxStreamReader::EndChunk(qint64 endPosition) { FStream->Seek(endPosition, hxsoBeginning); }

void hxStreamReader::Skip(qint64 count)
{
  if (count < 0) RaiseReadError();
  FStream->Seek(count, hxsoCurrent);
}

// ---------------------------------------------------------------------------------------------
// hxStreamWriter

template <class T>
void hxStreamWriter::WriteLE(T value)
{
  using U = std::make_unsigned_t<T>;
  quint8 bytes[sizeof(T)];
  U v = static_cast<U>(value);
  // Low byte first. The unsigned copy makes the shifts independent of the sign: -2 as a qint16 is
  // 0xFFFE and goes out as FE FF.
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<quint8>(v >> (8 * i));
  FStream->WriteBuffer(bytes, sizeof(T));
}

void hxStreamWriter::WriteBoolean(bool value) { WriteLE<quint8>(value ? 1 : 0); }
void hxStreamWriter::WriteByte(quint8 value) { WriteLE(value); }
void hxStreamWriter::WriteShortInt(qint8 value) { WriteLE(value); }
void hxStreamWriter::WriteChar(QChar value) { WriteLE<quint16>(value.unicode()); }
void hxStreamWriter::WriteWord(quint16 value) { WriteLE(value); }
void hxStreamWriter::WriteSmallInt(qint16 value) { WriteLE(value); }
void hxStreamWriter::WriteInteger(qint32 value) { WriteLE(value); }
void hxStreamWriter::WriteCardinal(quint32 value) { WriteLE(value); }
void hxStreamWriter::WriteSingle(float value) { WriteLE(std::bit_cast<quint32>(value)); }
void hxStreamWriter::WriteInt64(qint64 value) { WriteLE(value); }
void hxStreamWriter::WriteCurrency(Currency value) { WriteLE(value.Raw()); }
void hxStreamWriter::WriteDateTime(TDateTime value) { WriteLE(std::bit_cast<quint64>(value)); }

void hxStreamWriter::WriteFloat(double value)
{
  const hxExtendedBytes bytes = hxDoubleToExtended(value);
  FStream->WriteBuffer(bytes.data(), qint64(bytes.size()));
}

void hxStreamWriter::WriteWideString(const QString& value)
{
  // The count field is a qint32, so a longer string could not be described by it.
  if (value.size() > std::numeric_limits<qint32>::max()) RaiseWriteError();
  const auto count = static_cast<qint32>(value.size());
  WriteInteger(count);
  // Null and empty strings both end as a bare zero count, and both read back as a null QString.
  if (count == 0) return;
  QByteArray bytes(qint64(count) * 2, Qt::Uninitialized);
  auto* out = reinterpret_cast<quint8*>(bytes.data());
  const QChar* in = value.constData();
  for (qint32 i = 0; i < count; ++i) {
    out[2 * i] = static_cast<quint8>(in[i].unicode());
    out[2 * i + 1] = static_cast<quint8>(in[i].unicode() >> 8);
  }
  FStream->WriteBuffer(bytes);
}

void hxStreamWriter::WriteAnsiString(const QString& value)
{
  // Encoding comes first because the stored count is of encoded bytes.
  const QByteArray bytes = hxAnsiCodec::Encode(value);
  WriteInteger(static_cast<qint32>(bytes.size()));
  FStream->WriteBuffer(bytes);
}

void hxStreamWriter::WriteMemoryStream(const hxMemoryStream& source)
{
  if (source.Size() > std::numeric_limits<qint32>::max()) RaiseWriteError();
  WriteInteger(static_cast<qint32>(source.Size()));
  WriteRaw(source);
}

void hxStreamWriter::WriteRaw(const hxMemoryStream& source) { FStream->WriteBuffer(source.Data()); }
void hxStreamWriter::WriteRaw(const void* buffer, qint64 count) { FStream->WriteBuffer(buffer, count); }

void hxStreamWriter::WritePoint(const QPoint& value)
{
  WriteInteger(value.x());
  WriteInteger(value.y());
}

void hxStreamWriter::WriteRect(const QRect& value)
{
  WriteInteger(value.left());
  WriteInteger(value.top());
  WriteInteger(value.right());
  WriteInteger(value.bottom());
}

void hxStreamWriter::WritePoint(const TPoint& value)
{
  WriteInteger(value.X);
  WriteInteger(value.Y);
}

void hxStreamWriter::WriteRect(const TRect& value)
{
  WriteInteger(value.Left);
  WriteInteger(value.Top);
  WriteInteger(value.Right);
  WriteInteger(value.Bottom);
}

void hxStreamWriter::WriteTaggedInteger(qint64 value)
{
  // Picks the narrowest form that holds the value: 127 takes two bytes, 02 7F, and 128 takes
  // three, 03 80 00. Array counts use the same form.
  if (value >= -128 && value <= 127) {
    WriteByte(vtShortInt);
    WriteShortInt(static_cast<qint8>(value));
  } else if (value >= -32768 && value <= 32767) {
    WriteByte(vtSmallInt);
    WriteSmallInt(static_cast<qint16>(value));
  } else if (value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max()) {
    WriteByte(vtInteger);
    WriteInteger(static_cast<qint32>(value));
  } else {
    WriteByte(vtInt64);
    WriteInt64(value);
  }
}

void hxStreamWriter::WriteVariant(const Variant& value)
{
  switch (value.Kind()) {
    case vkEmpty: WriteByte(vtEmpty); return;
    case vkNull: WriteByte(vtNull); return;
    case vkBoolean: WriteByte(value.BooleanValue() ? vtTrue : vtFalse); return;
    case vkInt32:
    // The width follows the value and not the kind, so a vkInt64 holding 5 is stored as a ShortInt
    // and read back through Variant(int).
    case vkInt64: WriteTaggedInteger(value.Int64Value()); return;
    case vkDouble:
      WriteByte(vtFloat);
      WriteFloat(value.DoubleValue());
      return;
    case vkCurrency:
      WriteByte(vtCurrency);
      WriteCurrency(value.CurrencyValue());
      return;
    case vkDate:
      WriteByte(vtDate);
      WriteDateTime(value.DateValue());
      return;
    case vkString:
      WriteByte(vtWideString);
      WriteWideString(value.StringValue());
      return;
    case vkArray: {
      // Tag, tagged count, then the elements in order: an array of the integers 1 and 2 becomes 01
      // 02 02 02 01 02 02.
      const int count = value.Count();
      WriteByte(vtArray);
      WriteTaggedInteger(count);
      for (int i = 0; i < count; ++i) WriteVariant(value.Item(i));
      return;
    }
    // There is no tag for this kind, so it leaves the switch and raises. When it sits inside an
    // array, the array's tag and count have already been written.
    case vkArray2D: break;
  }
  RaiseWriteError();
}

qint64 hxStreamWriter::BeginChunk()
{
  // Holds the place of the length, which is not known yet; EndChunk relies on these four bytes
  // lying just before the returned position.
  WriteCardinal(0);
  return FStream->Position();
}

void hxStreamWriter::EndChunk(qint64 startPosition)
{
  const qint64 end = FStream->Position();
  const qint64 length = end - startPosition;
  // Checked before seeking, so a length that does not fit leaves the placeholder and the position
  // untouched.
  if (length < 0 || length > qint64(std::numeric_limits<quint32>::max())) RaiseWriteError();
  // With a start of 104 and an end of 124, this goes back to 100 and writes 20. Each chunk has its
  // own start, so chunks can be nested.
  FStream->Seek(startPosition - 4, hxsoBeginning);
  WriteCardinal(static_cast<quint32>(length));
  // Without this return the next write would overwrite the beginning of the chunk's content.
  FStream->Seek(end, hxsoBeginning);
}
