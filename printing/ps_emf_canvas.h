// The canvas that custom drawing of a report draws on: every call becomes enhanced-metafile records
// (the ones the metafile player reads), so that the drawing can be played onto any render canvas and
// stays lines, fills and text in a PDF. Coordinates are logical units with the window origin
// subtracted, one unit a metafile pixel; pens, brushes and fonts are created and selected when a
// drawing first needs them.
#pragma once

#include "printing/ps_emf_writer.h"

#include "platform/core/canvas.h"
#include "platform/core/colors.h"
#include "platform/core/geometry.h"

#include <QByteArray>
#include <QImage>
#include <QPolygon>
#include <QSize>
#include <QString>

class ThxPSMetaFileCanvas {
public:
  // A picture of ASize units.
  explicit ThxPSMetaFileCanvas(QSize ASize);
  ThxPSMetaFileCanvas(const ThxPSMetaFileCanvas&) = delete;
  ThxPSMetaFileCanvas& operator=(const ThxPSMetaFileCanvas&) = delete;

  QSize Size() const { return FSize; }
  TPoint WindowOrg() const { return FWindowOrg; }
  void SetWindowOrg(TPoint AOrigin);

  // --- Brush (solid or clear), pen and font; the font's colour is the text colour.
  ThxCanvasBrushStyle BrushStyle() const { return FBrushStyle; }
  void SetBrushStyle(ThxCanvasBrushStyle AStyle) { FBrushStyle = AStyle == cbsClear ? cbsClear : cbsSolid; }
  TColor BrushColor() const { return FBrushColor; }
  // Sets the colour and makes the brush solid.
  void SetBrushColor(TColor AColor);
  TColor PenColor() const { return FPenColor; }
  void SetPenColor(TColor AColor) { FPenColor = AColor; }
  int PenWidth() const { return FPenWidth; }
  void SetPenWidth(int AWidth) { FPenWidth = AWidth < 1 ? 1 : AWidth; }
  ThxCanvasPenStyle PenStyle() const { return FPenStyle; }
  void SetPenStyle(ThxCanvasPenStyle AStyle) { FPenStyle = AStyle; }
  ThxCanvasFont& Font() { return FFont; }
  const ThxCanvasFont& Font() const { return FFont; }
  void SetFont(const ThxCanvasFont& AFont) { FFont = AFont; }

  // --- Drawing
  // Fills with the brush (nothing for a clear brush), or solid with AColor (the brush left alone).
  void FillRect(const TRect& R);
  void FillRect(const TRect& R, TColor AColor);
  // A frame AWidth units wide inside R.
  void FrameRect(const TRect& R, TColor AColor, int AWidth = 1);
  // Shapes filled by the brush and outlined by the pen.
  void Rectangle(const TRect& R);
  void Ellipse(const TRect& R);
  void Polygon(const QPolygon& APoints);
  // Lines in the pen.
  void Polyline(const QPolygon& APoints);
  TPoint PenPos() const { return FPenPos; }
  void MoveTo(int X, int Y);
  void LineTo(int X, int Y);
  // The text with its top-left corner at (X, Y) in the font's colour, the background left alone.
  void TextOut(int X, int Y, const QString& AText);
  QSize TextExtent(const QString& AText) const;
  int TextWidth(const QString& AText) const { return TextExtent(AText).width(); }
  // AImage stretched into R.
  void DrawImage(const TRect& R, const QImage& AImage);

  // The recorded metafile, ended; what is drawn afterwards is not in it.
  QByteArray MetaFile();

private:
  // Object slots of the handle table: two for each kind, so that a new object is selected before
  // the one it replaces is deleted.
  enum TSlot { sBrush = 1, sPen = 3, sFont = 5, sCount = 7 };

  void SelectBrush(TColor AColor, bool AClear);
  void SelectPen();
  void SelectFont();
  // The kind's slot that ACurrent does not hold.
  static int NextSlot(TSlot AKind, int ACurrent);
  void Blit(const TRect& R);

  QSize FSize;
  ThxEMFWriter FWriter;
  bool FFinished = false;
  QByteArray FMetaFile;
  TPoint FWindowOrg;
  TPoint FPenPos;
  ThxCanvasBrushStyle FBrushStyle = cbsSolid;
  TColor FBrushColor = clWhite;
  TColor FPenColor = clBlack;
  int FPenWidth = 1;
  ThxCanvasPenStyle FPenStyle = cpsSolid;
  ThxCanvasFont FFont;
  // What the metafile has selected (RGB values; slot 0: none yet, -1: a stock object).
  int FBrushSlot = 0, FPenSlot = 0, FFontSlot = 0;
  TColor FSelectedBrush = clNone, FSelectedPen = clNone;
  int FSelectedPenWidth = 0;
  ThxCanvasFont FSelectedFont;
  TColor FSelectedTextColor = clNone;
};
