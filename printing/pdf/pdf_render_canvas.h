// The render canvas that paints report pages into a PDF page's content. Drawings are written inside
// a bracket: "q", the clip, the window origin and world transform as "cm", the drawings, "Q".
// Drawings one after the other with the same clip and transform share one bracket; a drawing whose
// paint (a fill's rectangle, a text's glyphs) lies inside the clip needs none and leaves it out. A
// drawing whose rectangle is not visible writes nothing. Texts are laid out by the printing
// system's row maker and narrowed to the PDF font's widths; fill and edge patterns become tiling
// patterns.
#pragma once

#include "printing/pdf/pdf_file.h"
#include "printing/pdf/pdf_page_content.h"
#include "printing/ps_render_canvas.h"

#include <optional>
#include <vector>

// A tiling pattern of a border band's edge pattern: the set cells of its bitmap as rectangles in
// the edge colour, one pattern cell unit per line thickness; the clear cells are left unpainted.
class ThxPSPDFEdgePattern final : public ThxPSPDFCustomPattern {
public:
  ThxPSPDFEdgePattern(ThxPSPDFPatternList& AOwner, TColor AColor, TThxPSEdgePatternClass AEdgePattern, bool AIsVertical);
  // The rectangles that cover the set cells, runs along a row or column merged.
  const std::vector<QRect>& Lines() const { return FLines; }

protected:
  QByteArray GetContentData() const override;

private:
  void CalculateLines(TThxPSEdgePatternClass AEdgePattern, bool AIsVertical);
  TColor FColor;
  std::vector<QRect> FLines;
};

// A tiling pattern of a fill pattern's bitmap in its two colours, one tile unit per pixel: the
// background filled, the pattern colour's runs of pixels as rectangles over it. (A picture tile
// would be smoothed by readers that enlarge it less than four times, poppler among them.)
class ThxPSPDFTwoColorPattern final : public ThxPSPDFCustomPattern {
public:
  // ABitmap: Format_Mono, index 0 the pattern colour AForeColor, index 1 ABackColor (RGB values).
  ThxPSPDFTwoColorPattern(ThxPSPDFPatternList& AOwner, const QImage& ABitmap, TColor AForeColor, TColor ABackColor);

protected:
  QByteArray GetContentData() const override;

private:
  QImage FBitmap;
  TColor FForeColor, FBackColor;
};

class ThxPSPDFReportRenderCanvas final : public ThxPSReportRenderCustomCanvas {
public:
  ThxPSPDFReportRenderCanvas(ThxPSPDFFile& AFile, ThxPSPDFPage& APage);
  // Ends the open bracket: the page's content is complete.
  ~ThxPSPDFReportRenderCanvas() override;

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
  void FillRectByBrush(const TRect& R, TColor AColor, ThxPSBrushStyle AStyle) override;
  void FillRoundRect(const TRect& R, int AEllipseWidth, int AEllipseHeight, TColor AColor) override;
  void DrawRoundFrame(const TRect& R, int AEllipseWidth, int AEllipseHeight, TColor AColor, int AThickness) override;
  void Pie(const TRect& R, TPoint AP1, TPoint AP2, TColor AColor) override;
  void DrawExpandButton(const TRect& R, ThxCheckButtonEdgeStyle AEdgeStyle, bool AExpanded, bool AShadow, bool AFillInterior,
                        TColor ABorderColor, TColor ABackgroundColor, int ALineThickness) override;
  void ExtTextOut(const TRect& ABounds, const ThxCanvasFont& AFont, const QString& AText) override;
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
  // Opens the bracket of a drawing (or keeps the open one when its clip and transform are the
  // drawing's). AInk: where the drawing paints, in logical units; inside the clip it needs no clip.
  void PreparePageContent(const std::optional<QRectF>& AInk = std::nullopt);
  void PreparePageContent(const TRect& AInk) { PreparePageContent(QRectF(AInk.Left, AInk.Top, AInk.Width(), AInk.Height())); }
  // The drawing is done; its bracket stays open for the next.
  void UnpreparePageContent() {}
  // Ends the open bracket (after a drawing that leaves a clip of its own in force, before a new
  // page scale, at the page's end).
  void ClosePageContent();
  // The clip's rectangles hold the box (page units).
  static bool ClipHolds(const QRegion& AClip, const QRectF& ABox);
  QRegion PageClip() const;
  QRect ToPage(const TRect& R) const;
  void SelectFont(const ThxCanvasFont& AFont, TColor ATextColor);
  // One row of text from AOffset, narrowed to ATextWidth (a small excess as negative character
  // spacing, a larger one by a smaller font), each break widened by ABreakExtraSpacing.
  void DrawTextLine(const QString& AText, TPoint AOffset, int ATextWidth, const ThxCanvasFont& AFont, TColor ATextColor,
                    double ABreakExtraSpacing);
  // Where a pattern's tiles lie: one pattern unit is ACellSize logical units (AScale points), and the
  // bottom-left corner of a tile ATileHeight units high is AOrigin in the page's default space, so
  // that a tile's top-left corner is the logical point ALogicalOrigin.
  void PatternPlacement(QPointF ALogicalOrigin, double ACellSize, double ATileHeight, double& AScale, QPointF& AOrigin) const;

  ThxPSPDFFile& FFile;
  ThxPSPDFPage& FPage;
  double FPointsPerUnit = 0.75;
  // The bracket open in the content: its clip (none: none written) and transform.
  bool FBracketOpen = false;
  std::optional<QRegion> FBracketClip;
  QTransform FBracketTransform;
};
