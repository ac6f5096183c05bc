/*
 * Walks a metafile's bytes as a chain of sized records and decodes the fields, regions and bitmaps
 * inside them. The reader's constructor checks the header record and, only if it holds, puts the
 * position behind it; each call of Next then steps over one record and hands it out as a view into
 * the same bytes. Single fields are checked as they are read, while blocks such as strings,
 * regions and bitmaps are checked as a whole first. Neither the reader nor a record copies the
 * data, so the bytes must stay alive and unchanged while either is in use.
 */
#include "printing/ps_emf_reader.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

// Dividing the room left, instead of multiplying count by item size, keeps huge counts from
// overflowing. With 20 bytes, offset 8 and items of 8, (20 - 8) / 8 = 1, so one item fits and two
// do not. An offset equal to the size passes only for zero items or items of size 0.
bool ThxEMFRecord::Fits(qint64 AOffset, qint64 ACount, qint64 AItemSize) const
{
  if (AOffset < 0 || ACount < 0 || AItemSize < 0 || AOffset > qint64(FSize)) return false;
  if (AItemSize > 0 && ACount > (qint64(FSize) - AOffset) / AItemSize) return false;
  return true;
}

// The damage mark is mutable, so const getters can set it. Nothing here clears it: one bad read
// marks the record for good.
quint32 ThxEMFRecord::UInt(qint64 AOffset) const
{
  if (!Fits(AOffset, 1, 4)) {
    FDamaged = true;
    return 0;
  }
  return qFromLittleEndian<quint32>(FData + AOffset);
}

qint16 ThxEMFRecord::Short(qint64 AOffset) const
{
  if (!Fits(AOffset, 1, 2)) {
    FDamaged = true;
    return 0;
  }
  return qFromLittleEndian<qint16>(FData + AOffset);
}

quint8 ThxEMFRecord::Byte(qint64 AOffset) const
{
  if (!Fits(AOffset, 1, 1)) {
    FDamaged = true;
    return 0;
  }
  return FData[AOffset];
}

float ThxEMFRecord::Float(qint64 AOffset) const
{
  const quint32 bits = UInt(AOffset);
  float value;
  // The bits are copied because reading an integer through a float pointer is undefined in C++.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::optional<QTransform> ThxEMFRecord::Transform(qint64 AOffset) const
{
  double v[6];
  for (int i = 0; i < 6; ++i) {
    v[i] = Float(AOffset + 4 * i);
    if (!std::isfinite(v[i])) return std::nullopt;
  }
  // A float outside the record reads as 0, which is finite, so the loop above cannot notice it.
  // The mark does, and it also refuses the transform when an earlier read of another field failed.
  if (FDamaged) return std::nullopt;
  return QTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
}

QString ThxEMFRecord::Utf16(qint64 AOffset, qint64 ACount) const
{
  if (!Fits(AOffset, ACount, 2)) {
    FDamaged = true;
    return {};
  }
  // The count has passed Fits, so the string is never longer than half the record. Zero units are
  // copied like others and do not end the text.
  QString result(qsizetype(ACount), Qt::Uninitialized);
  for (qint64 i = 0; i < ACount; ++i) result[qsizetype(i)] = QChar(qFromLittleEndian<quint16>(FData + AOffset + 2 * i));
  return result;
}

QByteArray ThxEMFRecord::Bytes(qint64 AOffset, qint64 ACount) const
{
  if (!Fits(AOffset, ACount, 1)) {
    FDamaged = true;
    return {};
  }
  // This constructor makes a deep copy, so the result may outlive the metafile's bytes.
  return QByteArray(reinterpret_cast<const char*>(FData + AOffset), qsizetype(ACount));
}

bool ThxEMFRecord::RegionRects(qint64 AOffset, qint64 ASize, std::vector<TRect>& ARects) const
{
  // RGNDATAHEADER: its size (32), the type, the rectangle count, the size of the rectangles, bounds.
  if (ASize < 32 || !Fits(AOffset, ASize, 1)) return false;
  const quint32 headerSize = UInt(AOffset), count = UInt(AOffset + 8);
  if (headerSize < 32 || headerSize > ASize) return false;
  // The count must fit behind the header before memory is reserved for it: 64 bytes with a header
  // of 32 leave room for two rectangles of 16. A refusal leaves ARects as it was.
  if (count > (ASize - headerSize) / 16) return false;
  ARects.clear();
  ARects.reserve(count);
  for (quint32 i = 0; i < count; ++i) ARects.push_back(Rect(AOffset + headerSize + 16 * qint64(i)));
  return true;
}

namespace {

// BI_RLE8 and BI_RLE4 bits into a bottom-up image: runs of one index (two alternating ones for 4
// bits), and escapes for the end of a line, the end of the bitmap, a move and a literal stretch.
// False when the codes run past their bytes.
bool DecodeRunLengths(const uchar* AData, qint64 ASize, int ABits, const QList<QRgb>& APalette, QImage& AImage)
{
  const qint64 width = AImage.width(), height = AImage.height();
  qint64 x = 0, y = 0, i = 0;
  auto put = [&](int AIndex) {
    if (x < width && y < height) reinterpret_cast<QRgb*>(AImage.scanLine(int(height - 1 - y)))[x] = APalette[AIndex];
    ++x;
  };
  while (i + 1 < ASize) {
    const int count = AData[i], value = AData[i + 1];
    i += 2;
    if (count > 0) {
      // In 4-bit data the high half comes first: count 5 with value 0x12 gives the indices 1, 2,
      // 1, 2, 1.
      for (int k = 0; k < count && x < width; ++k) put(ABits == 8 ? value : (k % 2 ? value & 0x0F : value >> 4));
      continue;
    }
    if (value == 0) {
      x = 0;
      if (++y >= height) return true;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      if (i + 1 >= ASize) return false;
      // The move is relative to the current pixel, and y grows upwards in the picture.
      x += AData[i];
      y += AData[i + 1];
      i += 2;
      if (y >= height) return true;
    } else {
      const qint64 bytes = ABits == 8 ? value : (value + 1) / 2;
      if (i + bytes > ASize) return false;
      for (int k = 0; k < value; ++k) put(ABits == 8 ? AData[i + k] : (k % 2 ? AData[i + k / 2] & 0x0F : AData[i + k / 2] >> 4));
      // Literal stretches are padded to an even number of bytes: five 4-bit pixels take 3 bytes
      // and the position moves on by 4.
      i += bytes + (bytes % 2);
    }
  }
  // Codes that simply stop without an end mark are accepted.
  return true;
}

}  // namespace

std::optional<QImage> ThxEMFRecord::Bitmap(qint64 AInfoOffset, qint64 AInfoSize, qint64 ABitsOffset, qint64 ABitsSize) const
{
  // BITMAPINFOHEADER: size, width, height (negative: top-down), planes, bit count, compression,
  // image size, resolution, colours used, colours important; then the colour table.
  if (AInfoSize < 40 || !Fits(AInfoOffset, AInfoSize, 1) || !Fits(ABitsOffset, ABitsSize, 1)) return std::nullopt;
  const quint32 headerSize = UInt(AInfoOffset);
  const qint32 width = Int(AInfoOffset + 4), rawHeight = Int(AInfoOffset + 8);
  const int bits = qFromLittleEndian<quint16>(FData + AInfoOffset + 14);
  const quint32 compression = UInt(AInfoOffset + 16), used = UInt(AInfoOffset + 32);
  if (headerSize < 40 || headerSize > AInfoSize || width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return std::nullopt;
  const bool topDown = rawHeight < 0;
  const qint64 height = topDown ? -qint64(rawHeight) : rawHeight;
  // Checked before the image is allocated, because run-length data is not measured against the
  // dimensions later. A bitmap of 16384 by 1024 just passes, one row more does not.
  if (width > hxEMFMaxBitmapSide || height > hxEMFMaxBitmapSide || qint64(width) * height > hxEMFMaxBitmapPixels)
    return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
  // Uncompressed bits, run-length encoded ones of 8 and 4 bits (bottom-up), bit fields only with
  // the standard masks of 16 and 32 bits.
  const bool rle = (compression == 1 && bits == 8) || (compression == 2 && bits == 4);
  if (compression != 0 && !rle && !(compression == 3 && (bits == 16 || bits == 32))) return std::nullopt;
  if (rle && topDown) return std::nullopt;
  quint32 masks[3] = {bits == 16 ? 0x7C00u : 0xFF0000u, bits == 16 ? 0x03E0u : 0xFF00u, bits == 16 ? 0x001Fu : 0xFFu};
  qint64 tableOffset = AInfoOffset + headerSize;
  if (compression == 3) {
    if (headerSize == 40) {
      if (AInfoSize < 52) return std::nullopt;
      tableOffset += 12;
    }
    for (int i = 0; i < 3; ++i) masks[i] = UInt(AInfoOffset + 40 + 4 * i);
    const bool rgb565 = bits == 16 && masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F;
    const bool rgb555 = bits == 16 && masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F;
    const bool rgb888 = bits == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF;
    if (!rgb565 && !rgb555 && !rgb888) return std::nullopt;
  }
  QList<QRgb> palette;
  if (bits <= 8) {
    // Zero or too large a number of used colours means a full table. A shorter one is filled up
    // with black below, so that every index the pixels can hold has an entry: 16 colours at 8 bits
    // get 240 more.
    const qint64 colors = used == 0 || used > (1u << bits) ? (1 << bits) : used;
    if (tableOffset + colors * 4 > AInfoOffset + AInfoSize) return std::nullopt;
    for (qint64 i = 0; i < colors; ++i) {
      const quint32 quad = UInt(tableOffset + 4 * i);
      // Table entries are stored blue, green, red; the fourth byte is ignored.
      palette.push_back(qRgb(int((quad >> 16) & 0xFF), int((quad >> 8) & 0xFF), int(quad & 0xFF)));
    }
    while (palette.size() < (1 << bits)) palette.push_back(qRgb(0, 0, 0));
  }
  QImage image(width, int(height), QImage::Format_ARGB32);
  if (image.isNull()) return std::nullopt;
  if (rle) {
    // Pixels the runs skip keep the first colour.
    image.fill(palette[0]);
    if (!DecodeRunLengths(FData + ABitsOffset, ABitsSize, bits, palette, image)) return std::nullopt;
    return image;
  }
  // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, hence 16 bytes.
  const qint64 stride = ((qint64(width) * bits + 31) / 32) * 4;
  if (stride * height > ABitsSize) return std::nullopt;
  // The red mask alone decides, as only the two known 16-bit layouts get this far.
  const bool rgb565 = bits == 16 && masks[0] == 0xF800;
  for (qint64 y = 0; y < height; ++y) {
    // The image is filled from the top, so bottom-up bits are read from their last row backwards.
    const uchar* row = FData + ABitsOffset + stride * (topDown ? y : height - 1 - y);
    QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
    for (qint32 x = 0; x < width; ++x) {
      switch (bits) {
      // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
      case 1: out[x] = palette[(row[x / 8] >> (7 - x % 8)) & 1]; break;
      case 4: out[x] = palette[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F]; break;
      case 8: out[x] = palette[row[x]]; break;
      case 16: {
        const quint16 v = qFromLittleEndian<quint16>(row + 2 * x);
        if (rgb565)
          out[x] = qRgb(((v >> 11) & 31) * 255 / 31, ((v >> 5) & 63) * 255 / 63, (v & 31) * 255 / 31);
        else
          out[x] = qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
        break;
      }
      case 24: out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
      default: out[x] = qRgba(row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]); break;
      }
    }
  }
  return image;
}

// The corner is left unrounded and may be negative. A frame starting at 1000 (10 mm) on a device
// of 1920 pixels over 480 mm gives 1000 * 1920 / 48000 = 40.
QPointF ThxEMFHeader::Origin() const
{
  if (Size().isEmpty()) return {};
  const qint64 frameWidth = qint64(Frame.Right) - Frame.Left, frameHeight = qint64(Frame.Bottom) - Frame.Top;
  if (frameWidth > 0 && frameHeight > 0 && Device.width() > 0 && Device.height() > 0 && Millimeters.width() > 0 &&
      Millimeters.height() > 0)
    return QPointF(double(Frame.Left) * Device.width() / (Millimeters.width() * 100.0),
                   double(Frame.Top) * Device.height() / (Millimeters.height() * 100.0));
  return QPointF(Bounds.Left, Bounds.Top);
}

QSize ThxEMFHeader::Size() const
{
  // The frame (0.01 mm) in the reference device's pixels; the bounds when the frame says nothing.
  const qint64 frameWidth = qint64(Frame.Right) - Frame.Left, frameHeight = qint64(Frame.Bottom) - Frame.Top;
  if (frameWidth > 0 && frameHeight > 0 && Device.width() > 0 && Device.height() > 0 && Millimeters.width() > 0 &&
      Millimeters.height() > 0) {
    const double w = double(frameWidth) * Device.width() / (Millimeters.width() * 100.0);
    const double h = double(frameHeight) * Device.height() / (Millimeters.height() * 100.0);
    if (w >= 1 && h >= 1 && w < 1e7 && h < 1e7) return QSize(int(std::lround(w)), int(std::lround(h)));
  }
  // The bounds include their last pixel, so 0 to 99 is 100 wide. Widening before the subtraction
  // avoids overflow at extreme coordinates.
  const qint64 w = qint64(Bounds.Right) - Bounds.Left + 1, h = qint64(Bounds.Bottom) - Bounds.Top + 1;
  if (w > 0 && h > 0 && w < 10000000 && h < 10000000) return QSize(int(w), int(h));
  return {};
}

ThxEMFReader::ThxEMFReader(const QByteArray& AData) : FData(AData)
{
  const auto* data = reinterpret_cast<const uchar*>(FData.constData());
  // The last header field read below ends at byte 88.
  if (FData.size() < 88) return;
  const quint32 type = qFromLittleEndian<quint32>(data), size = qFromLittleEndian<quint32>(data + 4);
  if (type != hxEMR::Header || size < 88 || size > quint32(FData.size())) return;
  const ThxEMFRecord header(type, data, size);
  if (header.UInt(40) != 0x464D4520) return;  // " EMF"
  FHeader.Bounds = header.Rect(8);
  FHeader.Frame = header.Rect(24);
  FHeader.Handles = qFromLittleEndian<quint16>(data + 56);
  FHeader.Device = QSize(header.Int(72), header.Int(76));
  FHeader.Millimeters = QSize(header.Int(80), header.Int(84));
  if (FHeader.Size().isEmpty()) return;
  // Set last, so that each early return leaves the reader invalid and Next refuses to start.
  FPosition = size;
  FValid = true;
}

bool hxIsEnhancedMetaFile(const QByteArray& AData) { return ThxEMFReader(AData).Valid(); }

bool ThxEMFReader::Next(ThxEMFRecord& ARecord)
{
  if (!FValid || FAtEnd) return false;
  const qint64 left = FData.size() - FPosition;
  // Ending exactly after a record without an end record is not counted as damage.
  if (left == 0) {
    FAtEnd = true;
    return false;
  }
  const auto* data = reinterpret_cast<const uchar*>(FData.constData()) + FPosition;
  if (left < 8) {
    ++FDamaged;
    FAtEnd = true;
    return false;
  }
  const quint32 type = qFromLittleEndian<quint32>(data), size = qFromLittleEndian<quint32>(data + 4);
  // The minimum of 8 also guarantees progress: a size of 0 would repeat the same record forever.
  if (size < 8 || size > left) {
    ++FDamaged;
    FAtEnd = true;
    return false;
  }
  FPosition += size;
  if (type == hxEMR::Eof) {
    FAtEnd = true;
    return false;
  }
  // A fresh record replaces the old one, so a damage mark does not carry over to the next.
  ARecord = ThxEMFRecord(type, data, size);
  return true;
}
