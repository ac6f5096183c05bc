/*
 * Turns drawing calls in logical units into the operators of a PDF page's content. A drawing call
 * leaves early when it has nothing to paint; otherwise PreparePageContent provides a "q" bracket
 * that holds the clip and the logical transform, and the operators are written inside it in
 * logical units. The clip functions change FClip alone, in page units, and the content learns of
 * it at the next PreparePageContent. An open bracket is reused while its clip and transform still
 * fit, so a drawing that adds a clip of its own has to end it with ClosePageContent. Patterns are
 * not reached by the bracket's transform: their classes describe one tile in cells, and
 * PatternPlacement puts it in place in points.
 */
#include "printing/pdf/pdf_render_canvas.h"

#include "printing/pdf/pdf_fonts.h"

#include <cmath>

ThxPSPDFReportRenderCanvas::ThxPSPDFReportRenderCanvas(ThxPSPDFFile& AFile, ThxPSPDFPage& APage)
  : FFile(AFile), FPage(APage)
{
}

// Writes the "Q" of a bracket still open, so that the page's "q" and "Q" stay balanced; the page
// must therefore outlive the canvas.
ThxPSPDFReportRenderCanvas::~ThxPSPDFReportRenderCanvas() { ClosePageContent(); }

// Starts a new coordinate system for the page: units per page from APageSize, points from
// AViewPort.
void ThxPSPDFReportRenderCanvas::SetCanvasExts(TPoint APageSize, const TRect& AViewPort)
{
  // The scale has to be written outside the bracket: a later "Q" would undo its "cm" while the
  // content went on counting with the new factor.
  ClosePageContent();
  FPageSize = APageSize;
  // The widths alone decide: a viewport 600 points wide over 2400 units gives 0.25 points per
  // unit. A width of zero keeps the factor in force.
  if (APageSize.X > 0) FPointsPerUnit = double(AViewPort.Width()) / APageSize.X;
  PageContent().SetScaleFactor(FPointsPerUnit);
  // No clip means the whole page. Clips saved before this call are dropped, so a save and its
  // restore must not straddle it.
  FClip.reset();
  FClipStack.clear();
}

// From logical to page units: the window origin is subtracted first, then the world transform
// applies. With the origin at (100, 50), the point (120, 80) enters the world transform as (20,
// 30).
QTransform ThxPSPDFReportRenderCanvas::LogicalTransform() const
{
  return QTransform::fromTranslate(-FWindowOrg.X, -FWindowOrg.Y) * FWorldTransform;
}

// The smallest box of whole page units around the mapped R; under a rotation this is the bounding
// box of the turned rectangle.
QRect ThxPSPDFReportRenderCanvas::ToPage(const TRect& R) const
{
  const QRectF mapped = LogicalTransform().mapRect(QRectF(R.Left, R.Top, R.Width(), R.Height()));
  // Edges are rounded outwards so that partly covered units count, and 1 is taken off because
  // QRect's right and bottom are inclusive: 10.2 to 20.5 becomes 10 to 20, a width of 11.
  return QRect(QPoint(int(std::floor(mapped.left())), int(std::floor(mapped.top()))),
               QPoint(int(std::ceil(mapped.right())) - 1, int(std::ceil(mapped.bottom())) - 1));
}

// The clip as a region in page units. An FClip without a value stands for the whole page, whereas
// one holding an empty region hides everything.
QRegion ThxPSPDFReportRenderCanvas::PageClip() const
{
  return FClip ? *FClip : QRegion(0, 0, FPageSize.X, FPageSize.Y);
}

// Narrows the clip to R. No operator is written here; an open bracket is replaced at the next
// drawing if its clip no longer fits. The result is the same number even when nothing is left of
// the clip.
int ThxPSPDFReportRenderCanvas::IntersectClipRgn(const TRect& R)
{
  FClip = PageClip().intersected(ToPage(R));
  return 3;
}

// Takes R out of the clip. As ToPage rounds outwards, units that R covers only in part go too.
int ThxPSPDFReportRenderCanvas::ExcludeClipRect(const TRect& R)
{
  FClip = PageClip().subtracted(ToPage(R));
  return 3;
}

int ThxPSPDFReportRenderCanvas::IntersectClipRegion(const QRegion& ARegion)
{
  // The mapped rectangles are united before the clip is narrowed once; narrowing by one after the
  // other would leave only what they have in common. An empty region leaves an empty clip.
  QRegion mapped;
  for (const QRect& r : ARegion) mapped += ToPage(TRect::FromQRect(r));
  FClip = PageClip().intersected(mapped);
  return 3;
}

// Tests R against the region itself, not its bounding box, so a rectangle lying wholly in an
// excluded hole counts as hidden. An empty R is never visible.
bool ThxPSPDFReportRenderCanvas::IsRectVisible(const TRect& R) const
{
  return !R.IsEmpty() && PageClip().intersects(ToPage(R));
}

// True when AClip would cut nothing off a drawing that inks ABox, both in page units;
// PreparePageContent then leaves the clip out.
bool ThxPSPDFReportRenderCanvas::ClipHolds(const QRegion& AClip, const QRectF& ABox)
{
  if (ABox.isNull()) return true;  // nothing painted
  const QRect box = ABox.toAlignedRect();
  // A box without area but not null may still belong to a drawing, so the clip is kept for it.
  if (box.isEmpty()) return false;
  if (AClip.rectCount() == 1) return AClip.boundingRect().contains(box);
  // Several rectangles may hold the box only together, so what they leave uncovered decides. An
  // empty clip also ends here and holds nothing.
  return QRegion(box).subtracted(AClip).isEmpty();
}

// Ensures an open bracket fit for the next drawing. AInk is the box the drawing will ink, in
// logical units; it must not be too small, because the clip is left out when it holds that box.
// Without AInk an existing clip is written in any case.
void ThxPSPDFReportRenderCanvas::PreparePageContent(const std::optional<QRectF>& AInk)
{
  ThxPSPDFPageContent& content = PageContent();
  content.GrayShading = GrayShading();
  const QTransform logical = LogicalTransform();
  std::optional<QRegion> clip = FClip;
  // Leaving out a clip that cuts nothing lets drawings under different clips share a bracket.
  // Empty ink is passed as a null box, which ClipHolds takes as nothing painted.
  if (clip && AInk && ClipHolds(*clip, AInk->isNull() ? QRectF() : logical.mapRect(*AInk))) clip.reset();
  // The logical transform in PDF's upward coordinates: flip, transform, flip back.
  const QTransform flip(1, 0, 0, -1, 0, content.PageHeight());
  // With a page height of 800 and a logical shift of 30 downwards, the PDF height 700 flips to
  // 100, moves to 130 and flips back to 670: a shift of -30.
  const QTransform transform = flip * logical * flip;
  // The comparison uses the clip left after the ink test, not FClip. If anything differs, the old
  // bracket must end first, since inside it a clip can only shrink and a further "cm" would add to
  // the one in force.
  if (FBracketOpen && FBracketClip == clip && FBracketTransform == transform) return;
  ClosePageContent();
  content.SaveState();
  // The region is in page units, so it has to be written before the transform changes what the
  // coordinates mean.
  if (clip) content.SelectClipRegion(*clip);
  content.ModifyWorldTransform(transform);
  FBracketOpen = true;
  FBracketClip = std::move(clip);
  FBracketTransform = transform;
}

// Ends the bracket, taking its clip, transform and other graphics state out of force. Without an
// open bracket it does nothing, so it may be called at any time.
void ThxPSPDFReportRenderCanvas::ClosePageContent()
{
  if (!FBracketOpen) return;
  FBracketOpen = false;
  PageContent().RestoreState();
}

// Finds the scale and origin for a pattern whose tile has its top-left corner at ALogicalOrigin.
// ACellSize is a cell's size in logical units, ATileHeight the tile's height in cells; AScale
// comes out in points per cell, taken from the horizontal scale.
void ThxPSPDFReportRenderCanvas::PatternPlacement(QPointF ALogicalOrigin, double ACellSize, double ATileHeight, double& AScale,
                                                  QPointF& AOrigin) const
{
  const QTransform logical = LogicalTransform();
  const QPointF topLeft = logical.map(ALogicalOrigin);
  AScale = ACellSize * logical.m11() * FPointsPerUnit;
  // PDF wants the tile's bottom-left corner with y upwards. At 0.25 points per unit on a page 800
  // points high, without a logical transform, a tile of 8 one-unit cells at (100, 40) gets the
  // scale 0.25 and the origin (25, 800 - 10 - 2) = (25, 788).
  AOrigin = QPointF(topLeft.x() * FPointsPerUnit, FPage.PageHeight - topLeft.y() * FPointsPerUnit - ATileHeight * AScale);
}

// Without a background colour nothing is drawn, not even the pattern's foreground; without a
// foreground colour the pattern falls back to a solid fill in the background colour.
void ThxPSPDFReportRenderCanvas::FillRectEx(const TRect& R, TColor ABackColor, TColor AForeColor,
                                            TThxPSFillPatternClass APattern)
{
  if (ABackColor == clNone || !IsRectVisible(R)) return;
  // The fill inks nothing outside R, so R serves as the ink box.
  PreparePageContent(R);
  if (!APattern || APattern->Solid() || AForeColor == clNone) {
    PageContent().FillRect(R, hxPSResolveColor(ABackColor, clWindow));
  } else {
    // The pattern's bitmap in its two colours, tiled from the brush origin (the logical origin) as
    // the painter tiles it.
    ThxPSPDFPageContent& content = PageContent();
    const QImage& bitmap = APattern->Bitmap();
    // The pattern writes its colours exactly as it gets them, so gray shading has to be applied
    // here.
    auto pattern = std::make_unique<ThxPSPDFTwoColorPattern>(content.PatternList(), bitmap,
                                                             content.ShadedColor(hxPSResolveColor(AForeColor, clWindowText)),
                                                             content.ShadedColor(hxPSResolveColor(ABackColor, clWindow)));
    double scale = 1;
    QPointF origin;
    PatternPlacement(QPointF(0, 0), 1, bitmap.height(), scale, origin);
    pattern->SetScaleFactor(scale);
    pattern->SetOrigin(origin);
    // The pattern list takes ownership, so scale and origin must be set before the pattern is
    // handed over.
    content.FillRectByPattern(R, content.PatternList().AddPattern(std::move(pattern)));
  }
  UnpreparePageContent();
}

void ThxPSPDFReportRenderCanvas::FillRegion(const QRegion& ARegion, TColor ABackColor, TColor AForeColor,
                                            TThxPSFillPatternClass APattern)
{
  // Tiles are counted from the logical origin and not from each rectangle, so a pattern runs on
  // unbroken across the region.
  for (const QRect& r : ARegion) FillRectEx(TRect::FromQRect(r), ABackColor, AForeColor, APattern);
}

void ThxPSPDFReportRenderCanvas::FillRectByBrush(const TRect& R, TColor AColor, ThxPSBrushStyle AStyle)
{
  if (AStyle == bsClear || AColor == clNone || !IsRectVisible(R)) return;
  PreparePageContent(R);
  PageContent().FillRectByBrush(R, hxPSResolveColor(AColor, clWindowText), AStyle);
  UnpreparePageContent();
}

// One bitmap pixel is one cell of the tile; the scale to points comes later through
// SetScaleFactor.
ThxPSPDFTwoColorPattern::ThxPSPDFTwoColorPattern(ThxPSPDFPatternList& AOwner, const QImage& ABitmap, TColor AForeColor,
                                                 TColor ABackColor)
  : ThxPSPDFCustomPattern(AOwner, ABitmap.width(), ABitmap.height()), FBitmap(ABitmap), FForeColor(AForeColor), FBackColor(ABackColor)
{
}

// Paints the whole tile in the background colour, then the pixels of colour index 0 in the
// foreground colour over it. The bitmap must be an indexed one, as pixelIndex needs a colour table
// index.
QByteArray ThxPSPDFTwoColorPattern::GetContentData() const
{
  auto color = [](TColor C) {
    return hxPDFNumber(hxGetRValue(C) / 255.0) + QLatin1Char(' ') + hxPDFNumber(hxGetGValue(C) / 255.0) + QLatin1Char(' ') +
           hxPDFNumber(hxGetBValue(C) / 255.0);
  };
  const int w = FBitmap.width(), h = FBitmap.height();
  QString content = color(FBackColor) + QStringLiteral(" rg 0.0000 0.0000 %1 %2 re f ").arg(hxPDFNumber(w), hxPDFNumber(h));
  content += color(FForeColor) + QStringLiteral(" rg ");
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w;) {
      if (FBitmap.pixelIndex(x, y) != 0) {
        ++x;
        continue;
      }
      // Neighbouring foreground pixels of a row become one rectangle, and the row is turned
      // upwards: pixels 2 to 4 of the top row in a tile 8 high give x 2, y 8 - 0 - 1 = 7, width 3,
      // height 1.
      int end = x + 1;
      while (end < w && FBitmap.pixelIndex(end, y) == 0) ++end;
      content += QStringLiteral("%1 %2 %3 1.0000 re ").arg(hxPDFNumber(x), hxPDFNumber(h - y - 1), hxPDFNumber(end - x));
      x = end;
    }
  // The rectangles form a single path, so one fill operator at the end paints them all.
  return (content + QLatin1Char('f')).toLatin1();
}

// For a vertical edge the tile's width and height change places, matching the swapped cells that
// CalculateLines makes.
ThxPSPDFEdgePattern::ThxPSPDFEdgePattern(ThxPSPDFPatternList& AOwner, TColor AColor, TThxPSEdgePatternClass AEdgePattern,
                                         bool AIsVertical)
  : ThxPSPDFCustomPattern(AOwner, AIsVertical ? AEdgePattern->Size().height() : AEdgePattern->Size().width(),
                          AIsVertical ? AEdgePattern->Size().width() : AEdgePattern->Size().height()),
    FColor(AColor)
{
  CalculateLines(AEdgePattern, AIsVertical);
}

// Collects the set bits as rectangles in cells, y downwards, joined where they continue each
// other. Bit c of row r is the cell in column c; a vertical edge swaps the two. At most 32 columns
// are read.
void ThxPSPDFEdgePattern::CalculateLines(TThxPSEdgePatternClass AEdgePattern, bool AIsVertical)
{
  // Rectangles touch when one continues the other to the right or downwards.
  auto touches = [](const QRect& ALast, const QRect& ANext) {
    return (ALast.top() == ANext.top() && ALast.bottom() == ANext.bottom() && ALast.left() + ALast.width() == ANext.left()) ||
           (ALast.left() == ANext.left() && ALast.right() == ANext.right() && ALast.top() + ALast.height() == ANext.top());
  };
  const QSize size = AEdgePattern->Size();
  for (int c = 0; c < size.width() && c < 32; ++c)
    for (int r = 0; r < size.height(); ++r) {
      if (!((AEdgePattern->Bits(r) >> c) & 1u)) continue;
      const QRect square = AIsVertical ? QRect(r, c, 1, 1) : QRect(c, r, 1, 1);
      // The inner loop walks along one column, so a run of set bits grows the last rectangle:
      // downwards, or to the right for a vertical edge.
      if (!FLines.empty() && touches(FLines.back(), square))
        FLines.back() = FLines.back().united(square);
      else
        FLines.push_back(square);
    }
  // Joins whole runs side by side. A solid 2 x 2 pattern leaves the first pass as two strips of 1
  // x 2 and becomes one square here. Going from the back lets a joined rectangle be joined again
  // with the one before it.
  for (size_t n = FLines.size(); n-- > 1;)
    if (touches(FLines[n - 1], FLines[n])) {
      FLines[n - 1] = FLines[n - 1].united(FLines[n]);
      FLines.erase(FLines.begin() + qsizetype(n));
    }
}

// The tile's rectangles in one colour, turned upwards: in a tile 4 high, a rectangle with top 1
// and height 2 starts at y 4 - (1 + 2) = 1.
QByteArray ThxPSPDFEdgePattern::GetContentData() const
{
  QString rects;
  for (const QRect& r : FLines)
    rects += QStringList{hxPDFNumber(r.left()), hxPDFNumber(PatternHeight() - (r.top() + r.height())), hxPDFNumber(r.width()),
                         hxPDFNumber(r.height()), QStringLiteral("re  ")}
                 .join(QLatin1Char(' '));
  const QString color = hxPDFNumber(hxGetRValue(FColor) / 255.0) + QLatin1Char(' ') + hxPDFNumber(hxGetGValue(FColor) / 255.0) +
                        QLatin1Char(' ') + hxPDFNumber(hxGetBValue(FColor) / 255.0);
  return (color + QStringLiteral(" rg ") + rects + QLatin1Char('f')).toLatin1();
}

void ThxPSPDFReportRenderCanvas::FillEdge(const TRect& R, TColor ABackColor, TColor AEdgeColor, bool AIsVertical,
                                          TThxPSEdgePatternClass AEdgePattern, int ALineThickness)
{
  if (AEdgeColor == clNone || !IsRectVisible(R)) return;
  PreparePageContent(R);
  ThxPSPDFPageContent& content = PageContent();
  const TColor color = hxPSResolveColor(AEdgeColor, clWindowText);
  if (!AEdgePattern || AEdgePattern->Solid()) {
    content.FillRect(R, color);
  } else {
    // The cells scaled with the line thickness, from the band's top-left corner, as the painter
    // tiles the bitmap; the clear cells show what lies under the band.
    auto pattern = std::make_unique<ThxPSPDFEdgePattern>(content.PatternList(), content.ShadedColor(color), AEdgePattern, AIsVertical);
    double scale = 1;
    QPointF origin;
    // A pattern that requires the brush origin starts at the band's own corner, others at the
    // logical origin, where neighbouring bands share one grid. With scaling, a thickness of 3
    // makes each cell 3 units wide; a thickness below 1 counts as 1. The height is the pattern's
    // own, already swapped for a vertical edge.
    PatternPlacement(AEdgePattern->RequiredBrushOrigin() ? QPointF(R.Left, R.Top) : QPointF(0, 0),
                     AEdgePattern->RequiredScaling() ? std::max(ALineThickness, 1) : 1, pattern->PatternHeight(), scale, origin);
    pattern->SetScaleFactor(scale);
    pattern->SetOrigin(origin);
    content.FillRectByPattern(R, content.PatternList().AddPattern(std::move(pattern)));
  }
  UnpreparePageContent();
}

// The polygon counts only through its bounding rectangle, so slanted ends are filled square.
void ThxPSPDFReportRenderCanvas::FillEdgeRegion(const QPolygon& APolygon, TColor ABackColor, TColor AEdgeColor,
                                                bool AIsVertical, TThxPSEdgePatternClass AEdgePattern, int ALineThickness)
{
  FillEdge(TRect::FromQRect(APolygon.boundingRect()), ABackColor, AEdgeColor, AIsVertical, AEdgePattern, ALineThickness);
}

// The outline becomes a clip inside the bracket and R is filled through it. FBracketClip knows
// nothing of that clip, so the bracket must not stay open: a later drawing could find it fitting
// and would be cut to the ellipse.
void ThxPSPDFReportRenderCanvas::FillEllipse(const TRect& R, TColor AColor)
{
  if (AColor == clNone || !IsRectVisible(R)) return;
  PreparePageContent();
  ThxPSPDFPageContent& content = PageContent();
  content.WriteEllipse(R);
  content.Clip(pcmAdd);
  content.FillRect(R, hxPSResolveColor(AColor, clWindow));
  ClosePageContent();  // the outline's clip stays in force
}

void ThxPSPDFReportRenderCanvas::FillRoundRect(const TRect& R, int AEllipseWidth, int AEllipseHeight, TColor AColor)
{
  if (AColor == clNone || !IsRectVisible(R)) return;
  PreparePageContent();
  ThxPSPDFPageContent& content = PageContent();
  content.WriteRoundRect(R, AEllipseWidth, AEllipseHeight);
  content.Clip(pcmAdd);
  content.FillRect(R, hxPSResolveColor(AColor, clWindow));
  ClosePageContent();  // the outline's clip stays in force
}

// A thickness below 1 is drawn as 1.
void ThxPSPDFReportRenderCanvas::DrawRoundFrame(const TRect& R, int AEllipseWidth, int AEllipseHeight, TColor AColor, int AThickness)
{
  if (AColor == clNone || !IsRectVisible(R)) return;
  PreparePageContent();
  PageContent().DrawRoundFrame(R, AEllipseWidth, AEllipseHeight, hxPSResolveColor(AColor, clWindowText), std::max(AThickness, 1));
  ClosePageContent();  // the ring's clip stays in force
}

void ThxPSPDFReportRenderCanvas::Pie(const TRect& R, TPoint AP1, TPoint AP2, TColor AColor)
{
  if (AColor == clNone || !IsRectVisible(R)) return;
  PreparePageContent();
  PageContent().Pie(R, AP1, AP2, hxPSResolveColor(AColor, clWindow));
  UnpreparePageContent();
}

// Draws the background, one or two frames and the plus or minus sign, all measured in t, half the
// line thickness.
void ThxPSPDFReportRenderCanvas::DrawExpandButton(const TRect& R, ThxCheckButtonEdgeStyle AEdgeStyle, bool AExpanded, bool,
                                                  bool AFillInterior, TColor ABorderColor, TColor ABackgroundColor,
                                                  int ALineThickness)
{
  if (R.IsEmpty() || !IsRectVisible(R)) return;
  // No ink box is given, because the outer frame may reach beyond R.
  PreparePageContent();
  ThxPSPDFPageContent& content = PageContent();
  // Whole units: a thickness of 2 or 3 gives 1, while a thickness of 1 gives 0 and leaves the sign
  // out.
  const int t = ALineThickness / 2;
  if (AFillInterior && ABackgroundColor != clNone) content.FillRect(R.Inflated(-t), hxPSResolveColor(ABackgroundColor, clWindow));
  if (AEdgeStyle != cbesNone) {
    const TkxBorders all{bLeft, bTop, bRight, bBottom};
    auto frame = [&](const TRect& AFrame, bool AOuter) {
      TColor topLeft, rightBottom;
      // The edge style and the ring, inner or outer, decide the two colours; clNone is passed on
      // unresolved.
      hxPSExpandButtonEdgeColors(AEdgeStyle, ABorderColor, AOuter, topLeft, rightBottom);
      content.DrawFrame(AFrame, t, topLeft == clNone ? clNone : hxPSResolveColor(topLeft, clWindowText),
                        rightBottom == clNone ? clNone : hxPSResolveColor(rightBottom, clWindowText), all);
    };
    frame(R, false);
    // These styles have a second ring, lying outside R by t.
    if (AEdgeStyle == cbes3D || AEdgeStyle == cbesSoft3D || AEdgeStyle == cbesBoldFlat) frame(R.Inflated(t), true);
  }
  const TRect r = R.Inflated(-5 * t);
  if (!r.IsEmpty() && t > 0 && ABorderColor != clNone) {
    const TColor border = hxPSResolveColor(ABorderColor, clWindowText);
    // Centres the bars in whole units: with R from 0 to 20 and t = 1, the sign spans 5 to 15 and
    // its bar starts at (5 + 15 - 1) / 2 = 9.
    const int x = (r.Left + r.Right - t) / 2, y = (r.Top + r.Bottom - t) / 2;
    content.FillRect(TRect(r.Left, y, r.Right, y + t), border);
    // The horizontal bar alone is the minus of an expanded button; the vertical one makes it a
    // plus.
    if (!AExpanded) content.FillRect(TRect(x, r.Top, x + t, r.Bottom), border);
  }
  UnpreparePageContent();
}

void ThxPSPDFReportRenderCanvas::DrawFrame(const TRect& R, TColor ATopLeftColor, TColor ARightBottomColor,
                                           int ABorderWidth, TkxBorders ABorders)
{
  if (ABorders.Empty() || (ATopLeftColor == clNone && ARightBottomColor == clNone) || !IsRectVisible(R)) return;
  PreparePageContent(R);
  PageContent().DrawFrame(R, ABorderWidth, ATopLeftColor == clNone ? clNone : hxPSResolveColor(ATopLeftColor, clWindowText),
                          ARightBottomColor == clNone ? clNone : hxPSResolveColor(ARightBottomColor, clWindowText), ABorders);
  UnpreparePageContent();
}

void ThxPSPDFReportRenderCanvas::DrawEllipseFrame(const TRect& R, TColor AColor, int AThickness)
{
  if (AColor == clNone || !IsRectVisible(R)) return;
  PreparePageContent();
  PageContent().DrawEllipseFrame(R, hxPSResolveColor(AColor, clWindowText), std::max(AThickness, 1));
  ClosePageContent();  // the ring's clip stays in force
}

// The points are not tested against the clip beforehand; the bracket's clip cuts off what lies
// outside. A line width below 1 counts as 1.
void ThxPSPDFReportRenderCanvas::Polyline(const QPolygon& APoints, TColor AColor, int ALineWidth)
{
  if (APoints.isEmpty() || AColor == clNone) return;
  PreparePageContent();
  PageContent().Polyline(APoints, std::max(ALineWidth, 1), hxPSResolveColor(AColor, clWindowText));
  UnpreparePageContent();
}

void ThxPSPDFReportRenderCanvas::Polygon(const QPolygon& APoints, TColor AColor, TColor ABackgroundColor, int ALineWidth)
{
  if (APoints.isEmpty()) return;
  PreparePageContent();
  PageContent().Polygon(APoints, std::max(ALineWidth, 1), AColor == clNone ? clNone : hxPSResolveColor(AColor, clWindowText),
                        ABackgroundColor == clNone ? clNone : hxPSResolveColor(ABackgroundColor, clWindow), 0);
  UnpreparePageContent();
}

void ThxPSPDFReportRenderCanvas::DrawPath(const QPainterPath& APath, TColor AColor, TColor ABackgroundColor, int ALineWidth)
{
  if (APath.isEmpty() || (AColor == clNone && ABackgroundColor == clNone)) return;
  PreparePageContent();
  PageContent().Path(APath, std::max(ALineWidth, 1), AColor == clNone ? clNone : hxPSResolveColor(AColor, clWindowText),
                     ABackgroundColor == clNone ? clNone : hxPSResolveColor(ABackgroundColor, clWindow));
  UnpreparePageContent();
}

// Puts font, colour, size and line styles into the content, where measuring and drawing both read
// them, so it must come before TextWidth, TextInk and DrawText.
void ThxPSPDFReportRenderCanvas::SelectFont(const ThxCanvasFont& AFont, TColor ATextColor)
{
  ThxPSPDFPageContent& content = PageContent();
  // Set here as well as in PreparePageContent, because DrawTextLine selects the font before it
  // prepares the bracket.
  content.GrayShading = GrayShading();
  content.Font = FFile.AddFont(AFont);
  content.Underline = AFont.Style.Contains(fsUnderline);
  content.StrikeOut = AFont.Style.Contains(fsStrikeOut);
  // clDefault asks for the font's own colour; an invalid colour from either source becomes the
  // window text colour.
  TColor color = ATextColor == clDefault ? AFont.Color : ATextColor;
  if (!hxIsValidColor(color)) color = clWindowText;
  content.SetFontColor(hxColorToRGB(color));
  // A font height may be negative, so its size is taken. Setting it anew also undoes a narrowing
  // that AdjustFontSize made for an earlier row.
  content.FontSize = std::abs(AFont.Height());
}

// Lays the text out in R and writes it row by row; a row's rectangle and break spacing share its
// index.
void ThxPSPDFReportRenderCanvas::DrawText(const TRect& R, const QString& AText, const ThxCanvasFont& AFont,
                                          unsigned AFormat, TColor ATextColor, int AMaxLineCount, double ALineSpacing)
{
  if (AText.isEmpty()) return;
  const TTextLayout layout = LayoutText(R, AText, AFont, AFormat, AMaxLineCount, ALineSpacing);
  if (layout.Rows.empty()) return;
  SaveClipRgn();
  // Comes after the save, so that the narrowing ends with this text. The row test below already
  // uses the narrowed clip and skips rows outside R.
  if (!layout.Params.NoClip) IntersectClipRgn(R);
  for (size_t i = 0; i < layout.Rows.size(); ++i) {
    const TRect& row = layout.RowRects[i];
    const QString text = hxTextRowDisplayText(layout.Rows[i], layout.Params);
    if (text.isEmpty() || !IsRectVisible(row)) continue;
    DrawTextLine(text, row.TopLeft(), row.Width(), AFont, ATextColor, layout.BreakSpacings[i]);
  }
  RestoreClipRgn();
}

// Writes one row with its top-left at AOffset, fitted into ATextWidth. The order matters: the font
// is selected, then the row is measured and perhaps narrowed, and only then is its ink taken.
void ThxPSPDFReportRenderCanvas::DrawTextLine(const QString& AText, TPoint AOffset, int ATextWidth, const ThxCanvasFont& AFont,
                                              TColor ATextColor, double ABreakExtraSpacing)
{
  if (AText.isEmpty()) return;
  SelectFont(AFont, ATextColor);
  ThxPSPDFPageContent& content = PageContent();
  // The PDF font may only narrow a row: a small excess becomes negative character spacing, a
  // larger one a smaller font.
  double spacing = std::min((ATextWidth - content.TextWidth(AText)) / hxPDFCharCount(AText), 0.0);
  // The limit is one point per character. At 0.25 points per unit that is 4 units: 20 characters
  // that are 10 units too wide get a spacing of -0.5, while 100 units too wide would need -5 and
  // so shrink the font.
  if (spacing < -1 / FPointsPerUnit) {
    content.AdjustFontSize(AText, ATextWidth);
    spacing = 0;
  }
  // A justified row takes its width from the break characters, so the letters are not squeezed as
  // well.
  if (ABreakExtraSpacing > 0) spacing = 0;
  // TextInk does not reckon with widened breaks, so such a row has no ink box and keeps the clip.
  PreparePageContent(ABreakExtraSpacing > 0 ? std::nullopt : content.TextInk(AText, AOffset.X, AOffset.Y, spacing));
  content.DrawText(AText, AOffset, 0, spacing, ABreakExtraSpacing);
  UnpreparePageContent();
}

// ABounds gives the start and the width to fit into; the text is not clipped to it.
void ThxPSPDFReportRenderCanvas::ExtTextOut(const TRect& ABounds, const ThxCanvasFont& AFont, const QString& AText)
{
  if (AText.isEmpty() || !IsRectVisible(ABounds)) return;
  DrawTextLine(AText, ABounds.TopLeft(), ABounds.Width(), AFont, clDefault, 0);
}

// ASize is the text's size before turning. The clip is not tested beforehand, and the result is
// true in every case.
bool ThxPSPDFReportRenderCanvas::DrawTurnedText(const QString& AText, const ThxCanvasFont& AFont, TColor ATextColor, int AAngle,
                                                const QPointF& ACentre, const QSize& ASize)
{
  const QPointF centre = ACentre;
  const QSize size = ASize;
  // The text's top-left corner turned about the centre (y downwards; the angle counter-clockwise).
  const double a = AAngle * M_PI / 180.0;
  const double vx = -size.width() / 2.0, vy = -size.height() / 2.0;
  // For a size of 100 x 20 at 90 degrees, the corner (-50, -10) from the centre turns to (-10,
  // 50): below the centre and to its left, from where the text runs upwards.
  const QPointF corner = centre + QPointF(vx * std::cos(a) + vy * std::sin(a), -vx * std::sin(a) + vy * std::cos(a));
  PreparePageContent();
  SelectFont(AFont, ATextColor);
  PageContent().DrawText(AText, TPoint(int(std::lround(corner.x())), int(std::lround(corner.y()))), AAngle);
  UnpreparePageContent();
  return true;
}

void ThxPSPDFReportRenderCanvas::StretchDrawGraphic(const QImage& AImage, const TRect& R)
{
  if (AImage.isNull() || !IsRectVisible(R)) return;
  PreparePageContent();
  PageContent().DrawGraphic(R, AImage);
  UnpreparePageContent();
}

void ThxPSPDFReportRenderCanvas::StretchDrawJPEG(const QImage& AImage, const QByteArray& AJPEG, const TRect& R)
{
  // Gray shading prints the pixels' grays (the page content keeps a JPEG file of grays).
  if (AImage.isNull() || !IsRectVisible(R)) return;
  PreparePageContent();
  PageContent().DrawGraphic(R, AImage, AJPEG);
  UnpreparePageContent();
}

void ThxPSPDFReportRenderCanvas::TileDrawGraphic(const QImage& AImage, const TRect& R, int ATileWidth, int ATileHeight)
{
  if (AImage.isNull() || ATileWidth <= 0 || ATileHeight <= 0 || !IsRectVisible(R)) return;
  // One tiling pattern of the picture at its tile size, the tiles from R's top-left corner.
  PreparePageContent();
  double scale = 1;
  QPointF origin;
  // The tile's size is already in logical units, so a cell is one unit: at 0.25 points per unit
  // and without a logical transform, a tile 200 units high covers 50 points.
  PatternPlacement(QPointF(R.Left, R.Top), 1, ATileHeight, scale, origin);
  PageContent().FillRectByGraphic(R, ATileWidth, ATileHeight, AImage, scale, origin);
  UnpreparePageContent();
}
