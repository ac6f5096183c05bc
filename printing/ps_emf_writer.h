// Writing enhanced metafiles: the records that custom drawing produces and that the player reads
// back (a header of the picture's size at 96 pixels per inch, the drawing records, the end record).
#pragma once

#include "platform/core/canvas.h"
#include "platform/core/colors.h"
#include "platform/core/geometry.h"

#include <QByteArray>
#include <QImage>
#include <QPolygon>
#include <QString>
#include <QTransform>

#include <initializer_list>
#include <vector>

class ThxEMFWriter {
public:
  // A picture of AWidth x AHeight units (pixels at 96 per inch); AHandles object slots.
  ThxEMFWriter(int AWidth, int AHeight, int AHandles = 16);

  // Any record: its type and the 32-bit fields after the type and size.
  void Record(quint32 AType, std::initializer_list<quint32> AFields);
  // Any record with a payload of bytes (padded to a multiple of four).
  void Record(quint32 AType, const QByteArray& APayload);

  void CreatePen(int AIndex, TColor AColor, int AWidth, int AStyle = 0);
  void CreateBrush(int AIndex, TColor AColor, bool AClear = false);
  // AEscapement in tenths of degrees, counterclockwise; ACharset as a logical font gives it (1: default).
  void CreateFont(int AIndex, const QString& AName, int AHeight, bool ABold = false, int AEscapement = 0, int ACharset = 1);
  // A logical font of AFont's character height, weight, styles, character set and pitch.
  void CreateFont(int AIndex, const ThxCanvasFont& AFont);
  void SelectObject(quint32 AIndex);
  void Rectangle(const TRect& R);
  void Ellipse(const TRect& R);
  void MoveTo(TPoint P);
  void LineTo(TPoint P);
  void Polyline16(quint32 AType, const QPolygon& APoints);
  // The 32-bit form of a point list record (POLYLINE, POLYGON, ...).
  void Polyline32(quint32 AType, const QPolygon& APoints);
  void SetWorldTransform(const QTransform& T);
  void ModifyWorldTransform(const QTransform& T, int AMode);
  // EXTTEXTOUTW with bounds, reference point, options and one advance per character (AAdvance).
  void ExtTextOutW(const TRect& ABounds, TPoint AOrigin, const QString& AText, int AAdvance, quint32 AOptions = 0);
  // The same with an advance for each UTF-16 unit.
  void ExtTextOutW(const TRect& ABounds, TPoint AOrigin, const QString& AText, const std::vector<int>& AAdvances,
                   quint32 AOptions = 0);
  // EXTTEXTOUTA of the bytes AText (read in the selected font's code page).
  void ExtTextOutA(const TRect& ABounds, TPoint AOrigin, const QByteArray& AText, int AAdvance);
  // STRETCHDIBITS of a 24-bit bitmap into ADestination.
  void StretchDIBits(const TRect& ADestination, const QImage& AImage);
  // STRETCHDIBITS of ASource pixels from a bitmap info (header and colour table) and bits as given.
  void StretchDIBits(const TRect& ADestination, QSize ASource, const QByteArray& AInfo, const QByteArray& ABits);

  // The metafile with its end record; the header counts its bytes and records.
  QByteArray Finish();

private:
  void TextOut(quint32 AType, const TRect& ABounds, TPoint AOrigin, const QByteArray& AUnits,
               const std::vector<int>& AAdvances, quint32 AOptions);

  QByteArray FData;
  int FRecords = 0;
};
