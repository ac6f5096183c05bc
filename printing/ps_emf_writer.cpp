/*
 * Builds an enhanced metafile in memory, in little-endian byte order. The drawing methods lay out
 * their fields in a payload and hand it to Record, which pads it, puts type and size in front,
 * appends it to FData and counts it in FRecords. The constructor sends the header the same way, so
 * it is the first record and its fields sit at fixed places. Offsets stored inside a record count
 * from its type field, eight bytes before the payload. Finish completes a copy with the end record
 * and the totals. Records play in the order of the calls, so an object is created before it is
 * selected.
 */
#include "printing/ps_emf_writer.h"

#include "printing/ps_emf_reader.h"

#include <QtEndian>

#include <cstring>

namespace {

void PutU32(QByteArray& AData, quint32 AValue)
{
  char bytes[4];
  qToLittleEndian<quint32>(AValue, bytes);
  AData.append(bytes, 4);
}

// Copies the bit pattern instead of converting the value: 1.0f is stored as 0x3F800000, not as the
// integer 1.
void PutFloat(QByteArray& AData, float AValue)
{
  quint32 bits;
  std::memcpy(&bits, &AValue, sizeof bits);
  PutU32(AData, bits);
}

void PutRect(QByteArray& AData, const TRect& R)
{
  for (int v : {R.Left, R.Top, R.Right, R.Bottom}) PutU32(AData, quint32(v));
}

// The 24 bytes of a metafile XFORM. Qt and the metafile both multiply row vectors, so the elements
// keep their order; m13, m23 and m33 have no place there and are dropped.
QByteArray TransformBytes(const QTransform& T)
{
  QByteArray data;
  for (double v : {T.m11(), T.m12(), T.m21(), T.m22(), T.dx(), T.dy()}) PutFloat(data, float(v));
  return data;
}

}  // namespace

// In this format handle 0 stands for the metafile itself, so created objects use the indexes 1 to
// AHandles - 1.
ThxEMFWriter::ThxEMFWriter(int AWidth, int AHeight, int AHandles)
{
  // Header: bounds (pixels, inclusive), frame (0.01 mm, inclusive), signature, version, bytes,
  // records, handles, reserved, description, palette entries, device size in pixels and millimetres.
  QByteArray header;
  PutRect(header, TRect(0, 0, AWidth - 1, AHeight - 1));
  // An inch is 2540 hundredths of a millimetre: a width of 960 gives 25400, so the inclusive right
  // edge is 25399.
  PutRect(header, TRect(0, 0, int(AWidth * 2540.0 / 96) - 1, int(AHeight * 2540.0 / 96) - 1));
  PutU32(header, 0x464D4520);
  PutU32(header, 0x10000);
  PutU32(header, 0);  // bytes, filled in by Finish
  PutU32(header, 0);  // records, filled in by Finish
  PutU32(header, quint32(AHandles));
  PutU32(header, 0);  // description size
  PutU32(header, 0);  // description offset
  PutU32(header, 0);  // palette entries
  // A reference device of 96 pixels per inch: 960 x 960 pixels on 254 x 254 mm.
  PutU32(header, 960), PutU32(header, 960), PutU32(header, 254), PutU32(header, 254);
  Record(hxEMR::Header, header);
}

void ThxEMFWriter::Record(quint32 AType, std::initializer_list<quint32> AFields)
{
  QByteArray payload;
  for (quint32 field : AFields) PutU32(payload, field);
  Record(AType, payload);
}

// The stored size covers the type, the size field and the padding: a payload of 5 bytes grows to 8
// and is recorded as 16. Padding goes into a copy, so the caller's array keeps its length.
void ThxEMFWriter::Record(quint32 AType, const QByteArray& APayload)
{
  QByteArray payload = APayload;
  while (payload.size() % 4) payload.append('\0');
  PutU32(FData, AType);
  PutU32(FData, quint32(payload.size() + 8));
  FData += payload;
  ++FRecords;
}

void ThxEMFWriter::CreatePen(int AIndex, TColor AColor, int AWidth, int AStyle)
{
  // The pen width is a point whose y is written as 0. The mask clears the top byte, leaving the
  // three colour bytes.
  Record(hxEMR::CreatePen, {quint32(AIndex), quint32(AStyle), quint32(AWidth), 0, quint32(AColor) & 0xFFFFFF});
}

void ThxEMFWriter::CreateBrush(int AIndex, TColor AColor, bool AClear)
{
  Record(hxEMR::CreateBrushIndirect, {quint32(AIndex), AClear ? 1u : 0u, quint32(AColor) & 0xFFFFFF, 0});
}

void ThxEMFWriter::CreateFont(int AIndex, const QString& AName, int AHeight, bool ABold, int AEscapement, int ACharset)
{
  QByteArray payload;
  PutU32(payload, quint32(AIndex));
  PutU32(payload, quint32(AHeight));
  PutU32(payload, 0), PutU32(payload, quint32(AEscapement)), PutU32(payload, quint32(AEscapement));  // width, escapement, orientation
  PutU32(payload, ABold ? 700 : 400);
  // Shifted to the top, the character set becomes the fourth byte in the file, after three zero
  // style bytes.
  PutU32(payload, quint32(ACharset & 0xFF) << 24);  // not italic, underlined or struck out; the character set
  PutU32(payload, 0);
  for (int i = 0; i < 32; ++i) {
    const ushort c = i < AName.size() ? AName[i].unicode() : 0;
    payload.append(char(c & 0xFF)).append(char(c >> 8));
  }
  Record(hxEMR::ExtCreateFontIndirectW, payload);
}

void ThxEMFWriter::CreateFont(int AIndex, const ThxCanvasFont& AFont)
{
  QByteArray payload;
  PutU32(payload, quint32(AIndex));
  PutU32(payload, quint32(AFont.Height()));
  PutU32(payload, 0), PutU32(payload, 0), PutU32(payload, 0);  // width, escapement, orientation
  PutU32(payload, AFont.Style.Contains(fsBold) ? 700 : 400);
  payload.append(char(AFont.Style.Contains(fsItalic))).append(char(AFont.Style.Contains(fsUnderline)));
  payload.append(char(AFont.Style.Contains(fsStrikeOut))).append(char(AFont.Charset & 0xFF));
  // Output, clip and quality precision; pitch in the low bits of the family byte.
  payload.append(3, '\0').append(char(AFont.Pitch == fpFixed ? 1 : AFont.Pitch == fpVariable ? 2 : 0));
  for (int i = 0; i < 32; ++i) {
    // Stopping at 31 units leaves the last one zero, so a longer name is cut but still terminated.
    const ushort c = i < AFont.Name.size() && i < 31 ? AFont.Name[i].unicode() : 0;
    payload.append(char(c & 0xFF)).append(char(c >> 8));
  }
  Record(hxEMR::ExtCreateFontIndirectW, payload);
}

// The index goes out unchanged, so a stock object's index, which has the top bit set, passes as
// well as that of a created object.
void ThxEMFWriter::SelectObject(quint32 AIndex) { Record(hxEMR::SelectObject, {AIndex}); }

void ThxEMFWriter::Rectangle(const TRect& R)
{
  Record(hxEMR::Rectangle, {quint32(R.Left), quint32(R.Top), quint32(R.Right), quint32(R.Bottom)});
}

void ThxEMFWriter::Ellipse(const TRect& R)
{
  Record(hxEMR::Ellipse, {quint32(R.Left), quint32(R.Top), quint32(R.Right), quint32(R.Bottom)});
}

void ThxEMFWriter::MoveTo(TPoint P) { Record(hxEMR::MoveToEx, {quint32(P.X), quint32(P.Y)}); }
void ThxEMFWriter::LineTo(TPoint P) { Record(hxEMR::LineTo, {quint32(P.X), quint32(P.Y)}); }

void ThxEMFWriter::Polyline16(quint32 AType, const QPolygon& APoints)
{
  QByteArray payload;
  PutRect(payload, TRect::FromQRect(APoints.boundingRect()));
  PutU32(payload, quint32(APoints.size()));
  // x in the low half comes first in the file: (-1, 2) is packed as 0x0002FFFF. Coordinates
  // outside -32768..32767 lose their high bits and need Polyline32.
  for (const QPoint& p : APoints) PutU32(payload, (quint32(quint16(p.y())) << 16) | quint16(p.x()));
  Record(AType, payload);
}

void ThxEMFWriter::Polyline32(quint32 AType, const QPolygon& APoints)
{
  QByteArray payload;
  PutRect(payload, TRect::FromQRect(APoints.boundingRect()));
  PutU32(payload, quint32(APoints.size()));
  for (const QPoint& p : APoints) PutU32(payload, quint32(p.x())), PutU32(payload, quint32(p.y()));
  Record(AType, payload);
}

void ThxEMFWriter::SetWorldTransform(const QTransform& T) { Record(hxEMR::SetWorldTransform, TransformBytes(T)); }

void ThxEMFWriter::ModifyWorldTransform(const QTransform& T, int AMode)
{
  QByteArray payload = TransformBytes(T);
  PutU32(payload, quint32(AMode));
  Record(hxEMR::ModifyWorldTransform, payload);
}

void ThxEMFWriter::ExtTextOutW(const TRect& ABounds, TPoint AOrigin, const QString& AText, int AAdvance, quint32 AOptions)
{
  QByteArray units;
  for (QChar c : AText) units.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
  TextOut(hxEMR::ExtTextOutW, ABounds, AOrigin, units, std::vector<int>(size_t(AText.size()), AAdvance), AOptions);
}

void ThxEMFWriter::ExtTextOutW(const TRect& ABounds, TPoint AOrigin, const QString& AText, const std::vector<int>& AAdvances,
                               quint32 AOptions)
{
  QByteArray units;
  for (QChar c : AText) units.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
  std::vector<int> advances = AAdvances;
  // TextOut takes the character count from the advances, so the list is fitted to the text:
  // missing advances become 0 and surplus ones are dropped.
  advances.resize(size_t(AText.size()));
  TextOut(hxEMR::ExtTextOutW, ABounds, AOrigin, units, advances, AOptions);
}

void ThxEMFWriter::ExtTextOutA(const TRect& ABounds, TPoint AOrigin, const QByteArray& AText, int AAdvance)
{
  TextOut(hxEMR::ExtTextOutA, ABounds, AOrigin, AText, std::vector<int>(size_t(AText.size()), AAdvance), 0);
}

void ThxEMFWriter::TextOut(quint32 AType, const TRect& ABounds, TPoint AOrigin, const QByteArray& AUnits,
                           const std::vector<int>& AAdvances, quint32 AOptions)
{
  // Bounds, graphics mode, x and y scale, then the text record: reference point, count, string
  // offset, options, rectangle, advances offset; the string and the advances follow.
  QByteArray payload;
  PutRect(payload, ABounds);
  PutU32(payload, 1);
  PutFloat(payload, 1), PutFloat(payload, 1);
  // The fixed part is 76 bytes: 8 for type and size, 16 for the bounds, 12 for mode and scales, 40
  // for the text record. Three UTF-16 units take 6 bytes, textBytes rounds them up to 8, and the
  // advances start at 84.
  const quint32 stringOffset = 76, textBytes = quint32(AUnits.size() + 3) / 4 * 4;
  PutU32(payload, quint32(AOrigin.X)), PutU32(payload, quint32(AOrigin.Y));
  // Counting advances instead of bytes lets one method serve both one-byte and two-byte text.
  PutU32(payload, quint32(AAdvances.size()));
  PutU32(payload, stringOffset);
  PutU32(payload, AOptions);
  PutRect(payload, ABounds);
  PutU32(payload, stringOffset + textBytes);
  payload += AUnits;
  while ((payload.size() + 8) % 4) payload.append('\0');
  for (int advance : AAdvances) PutU32(payload, quint32(advance));
  Record(AType, payload);
}

void ThxEMFWriter::StretchDIBits(const TRect& ADestination, const QImage& AImage)
{
  const QImage image = AImage.convertToFormat(QImage::Format_RGB32);
  const int w = image.width(), h = image.height();
  // Bitmap rows end on a multiple of four bytes: 5 pixels take 15 bytes and get a stride of 16.
  const int stride = (w * 3 + 3) / 4 * 4;
  // BITMAPINFOHEADER, bottom-up rows of blue, green, red.
  QByteArray info;
  PutU32(info, 40), PutU32(info, quint32(w)), PutU32(info, quint32(h));
  // One plane in the low half, 24 bits per pixel in the high half. The six zeros after it, the
  // first meaning no compression, fill the header up to its 40 bytes.
  PutU32(info, 1 | (24 << 16));
  for (int i = 0; i < 6; ++i) PutU32(info, 0);
  QByteArray bits;
  for (int y = h - 1; y >= 0; --y) {
    QByteArray row;
    for (int x = 0; x < w; ++x) {
      const QRgb c = image.pixel(x, y);
      row.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
    }
    while (row.size() < stride) row.append('\0');
    bits += row;
  }
  StretchDIBits(ADestination, QSize(w, h), info, bits);
}

void ThxEMFWriter::StretchDIBits(const TRect& ADestination, QSize ASource, const QByteArray& AInfo, const QByteArray& ABits)
{
  // The bitmap info follows 80 fixed bytes, type and size included; with a plain 40-byte info the
  // bits start at 120. A field added or removed below moves both offsets.
  const quint32 infoOffset = 80, infoSize = quint32(AInfo.size()), bitsOffset = infoOffset + infoSize;
  QByteArray payload;
  PutRect(payload, ADestination);
  PutU32(payload, quint32(ADestination.Left)), PutU32(payload, quint32(ADestination.Top));
  PutU32(payload, 0), PutU32(payload, 0), PutU32(payload, quint32(ASource.width())), PutU32(payload, quint32(ASource.height()));
  PutU32(payload, infoOffset), PutU32(payload, infoSize), PutU32(payload, bitsOffset), PutU32(payload, quint32(ABits.size()));
  PutU32(payload, 0);           // RGB colours
  PutU32(payload, 0x00CC0020);  // source copy
  PutU32(payload, quint32(ADestination.Width())), PutU32(payload, quint32(ADestination.Height()));
  payload += AInfo;
  payload += ABits;
  Record(hxEMR::StretchDIBits, payload);
}

QByteArray ThxEMFWriter::Finish()
{
  QByteArray result = FData;
  QByteArray end;
  PutU32(end, hxEMR::Eof), PutU32(end, 20), PutU32(end, 0), PutU32(end, 16), PutU32(end, 20);
  result += end;
  // Type, size, two rectangles, signature and version fill the first 48 bytes, so the totals sit
  // at 48 and 52. The end record bypasses Record, hence the + 1. Without any drawing the header's
  // 88 bytes and the end record's 20 give 108 bytes and 2 records.
  qToLittleEndian<quint32>(quint32(result.size()), result.data() + 48);
  qToLittleEndian<quint32>(quint32(FRecords + 1), result.data() + 52);
  return result;
}
