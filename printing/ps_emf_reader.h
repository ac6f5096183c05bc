// Reading enhanced metafiles (EMF) record by record. Nothing in the bytes is trusted: a record is a
// 32-bit type and a 32-bit size that must cover at least its own eight bytes and lie within the
// file; every field read outside its record reads as 0 and marks the record as damaged, so callers
// check counts and offsets with Fits before they use them.
#pragma once

#include "platform/core/geometry.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <optional>

namespace hxEMR {
inline constexpr quint32 Header = 1, PolyBezier = 2, Polygon = 3, Polyline = 4, PolyBezierTo = 5, PolyLineTo = 6,
                         PolyPolyline = 7, PolyPolygon = 8, SetWindowExtEx = 9, SetWindowOrgEx = 10,
                         SetViewportExtEx = 11, SetViewportOrgEx = 12, Eof = 14, SetPixelV = 15, SetMapMode = 17,
                         SetBkMode = 18, SetPolyFillMode = 19, SetTextAlign = 22, SetTextColor = 24, SetBkColor = 25,
                         MoveToEx = 27, ExcludeClipRect = 29, IntersectClipRect = 30, SaveDC = 33, RestoreDC = 34,
                         SetWorldTransform = 35, ModifyWorldTransform = 36, SelectObject = 37, CreatePen = 38,
                         CreateBrushIndirect = 39, DeleteObject = 40, Ellipse = 42, Rectangle = 43, RoundRect = 44,
                         Arc = 45, Chord = 46, Pie = 47, LineTo = 54, BeginPath = 59, EndPath = 60, CloseFigure = 61,
                         FillPath = 62, StrokeAndFillPath = 63, StrokePath = 64, SelectClipPath = 67, AbortPath = 68,
                         FillRgn = 71, PaintRgn = 74, ExtSelectClipRgn = 75, BitBlt = 76, StretchBlt = 77,
                         MaskBlt = 78, StretchDIBits = 81, ExtCreateFontIndirectW = 82, ExtTextOutA = 83,
                         ExtTextOutW = 84, PolyBezier16 = 85, Polygon16 = 86, Polyline16 = 87, PolyBezierTo16 = 88,
                         PolylineTo16 = 89, PolyPolyline16 = 90, PolyPolygon16 = 91, ExtCreatePen = 95,
                         AlphaBlend = 114;
}  // namespace hxEMR

// The largest bitmap a record may carry (pixels) and the longest side of one.
inline constexpr qint64 hxEMFMaxBitmapPixels = 16 * 1024 * 1024;
inline constexpr int hxEMFMaxBitmapSide = 16384;

class ThxEMFRecord {
public:
  ThxEMFRecord() = default;
  ThxEMFRecord(quint32 AType, const uchar* AData, quint32 ASize) : FType(AType), FData(AData), FSize(ASize) {}

  quint32 Type() const { return FType; }
  quint32 Size() const { return FSize; }
  // ACount items of AItemSize bytes from AOffset lie inside the record.
  bool Fits(qint64 AOffset, qint64 ACount, qint64 AItemSize) const;
  // The field at AOffset; 0 (and the record marked damaged) when it is outside the record.
  quint32 UInt(qint64 AOffset) const;
  qint32 Int(qint64 AOffset) const { return qint32(UInt(AOffset)); }
  qint16 Short(qint64 AOffset) const;
  quint8 Byte(qint64 AOffset) const;
  float Float(qint64 AOffset) const;
  TRect Rect(qint64 AOffset) const { return {Int(AOffset), Int(AOffset + 4), Int(AOffset + 8), Int(AOffset + 12)}; }
  TPoint Point(qint64 AOffset) const { return {Int(AOffset), Int(AOffset + 4)}; }
  TPoint Point16(qint64 AOffset) const { return {Short(AOffset), Short(AOffset + 2)}; }
  // Six floats (eM11, eM12, eM21, eM22, eDx, eDy); none when one of them is not a finite number.
  std::optional<QTransform> Transform(qint64 AOffset) const;
  // ACount UTF-16 units or bytes at AOffset; empty (and damaged) when they do not fit.
  QString Utf16(qint64 AOffset, qint64 ACount) const;
  QByteArray Bytes(qint64 AOffset, qint64 ACount) const;
  // The rectangles of region data (RGNDATA) of ASize bytes at AOffset; false when they do not fit.
  bool RegionRects(qint64 AOffset, qint64 ASize, std::vector<TRect>& ARects) const;
  // A device-independent bitmap from its info (offset and size) and bits (offset and size). None
  // for damaged or unsupported bitmaps (compressed other than by run lengths, too large).
  std::optional<QImage> Bitmap(qint64 AInfoOffset, qint64 AInfoSize, qint64 ABitsOffset, qint64 ABitsSize) const;

  bool Damaged() const { return FDamaged; }
  void SetDamaged() const { FDamaged = true; }

private:
  quint32 FType = 0;
  const uchar* FData = nullptr;
  quint32 FSize = 0;
  mutable bool FDamaged = false;
};

struct ThxEMFHeader {
  TRect Bounds;  // device units, inclusive
  TRect Frame;   // 0.01 mm, inclusive
  QSize Device;
  QSize Millimeters;
  int Handles = 0;
  // The picture's size in the units of its records (the reference device's pixels).
  QSize Size() const;
  // Its top-left corner in the same units: what lands on the target's corner.
  QPointF Origin() const;
};

class ThxEMFReader {
public:
  // AData must outlive the reader.
  explicit ThxEMFReader(const QByteArray& AData);

  // The first record is a valid header.
  bool Valid() const { return FValid; }
  const ThxEMFHeader& Header() const { return FHeader; }
  // The next record after the header, up to the end record; false at the end or at a record whose
  // size does not fit (which counts as damaged).
  bool Next(ThxEMFRecord& ARecord);
  // Records that were cut short or broke the chain.
  int DamagedRecords() const { return FDamaged; }

private:
  const QByteArray& FData;
  qint64 FPosition = 0;
  bool FValid = false;
  bool FAtEnd = false;
  int FDamaged = 0;
  ThxEMFHeader FHeader;
};

// The bytes start with a valid enhanced-metafile header.
bool hxIsEnhancedMetaFile(const QByteArray& AData);
