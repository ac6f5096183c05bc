// The render canvas that paints report pages into a PDF page's content. Every drawing is one
// self-contained bracket: "q", the clip, the window origin and world transform as "cm", the drawing,
// "Q"; a drawing whose rectangle is not visible writes nothing. Texts are laid out by the printing
// system's row maker and narrowed to the PDF font's widths; fill and edge patterns become tiling
// patterns.
#pragma once

#include "printing/pdf/pdf_file.h"
#include "printing/pdf/pdf_page_content.h"
#include "printing/ps_render_canvas.h"

#include <optional>
#include <vector>

class ThxPSPDFReportRenderCanvas final : public ThxPSReportRenderCustomCanvas {
public:
  ThxPSPDFReportRenderCanvas(ThxPSPDFFile& AFile, ThxPSPDFPage& APage);

  bool IsPrinterCanvas() const override { return true; }
  ThxPSPDFPageContent& PageContent() { return FPage.Content(); }

  // The page of APageSize units fills the page; AViewPort is the page in points.
  void SetCanvasExts(TPoint APageSize, const TRect& AViewPort) override;
  int IntersectClipRgn(const TRect& R) override;
  int ExcludeClipRect(const TRect& R) override;
  int IntersectClipRegion(const QRegion& ARegion) override;
  bool IsRectVisible(const TRect& R) const override;

  void FillRectEx(const TRect& R, TColor ABackColor, TColor AForeColor, TThxPSFillPatternClass APattern) override;
  void FillRegion(const QRegion& ARegion, TColor ABackColor, TColor AForeColor, TThxPSFillPatternClass APattern) override;
  void FillEdge(const TRect& R, TColor ABackColor, TColor AEdgeColor, bool AIsVertical,
                TThxPSEdgePatternClass AEdgePattern, int ALineThickness) override;
  void FillEdgeRegion(const QPolygon& APolygon, TColor ABackColor, TColor AEdgeColor, bool AIsVertical,
                      TThxPSEdgePatternClass AEdgePattern, int ALineThickness) override;
  void FillEllipse(const TRect& R, TColor AColor) override;
  void DrawFrame(const TRect& R, TColor ATopLeftColor, TColor ARightBottomColor, int ABorderWidth,
                 TkxBorders ABorders) override;
  void DrawEllipseFrame(const TRect& R, TColor AColor, int AThickness) override;
  void Polyline(const QPolygon& APoints, TColor AColor, int ALineWidth) override;
  void Polygon(const QPolygon& APoints, TColor AColor, TColor ABackgroundColor, int ALineWidth) override;
  void DrawPath(const QPainterPath& APath, TColor AColor, TColor ABackgroundColor, int ALineWidth) override;
  void DrawText(const TRect& R, const QString& AText, const ThxCanvasFont& AFont, unsigned AFormat,
                TColor ATextColor, int AMaxLineCount, double ALineSpacing) override;
  bool DrawTurnedText(const QString& AText, const ThxCanvasFont& AFont, TColor ATextColor, int AAngle, const QPointF& ACentre,
                      const QSize& ASize) override;
  void StretchDrawGraphic(const QImage& AImage, const TRect& R) override;
  void StretchDrawJPEG(const QImage& AImage, const QByteArray& AJPEG, const TRect& R) override;
  void TileDrawGraphic(const QImage& AImage, const TRect& R, int ATileWidth, int ATileHeight) override;

  // Logical to page units (window origin, then world transform).
  QTransform LogicalTransform() const;

private:
  void PreparePageContent();
  void UnpreparePageContent() { PageContent().RestoreState(); }
  QRegion PageClip() const;
  QRect ToPage(const TRect& R) const;
  void SelectFont(const ThxCanvasFont& AFont, TColor ATextColor);
  // A tiling pattern from a monochrome bitmap: set pixels in AFore, the rest in ABack; one bitmap
  // pixel is ACellSize logical units; the tile starts at the logical point AOrigin.
  QString BitmapPattern(const QImage& ABitmap, bool ASetIsFore, TColor AFore, TColor ABack, double ACellSize,
                        QPointF AOrigin, const QString& AKey);

  ThxPSPDFFile& FFile;
  ThxPSPDFPage& FPage;
  double FPointsPerUnit = 0.75;
};
