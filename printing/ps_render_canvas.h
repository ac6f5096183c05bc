// The render canvases of the printing system. The renderer paints every report page through the
// abstract canvas ThxPSReportRenderCustomCanvas in report units (1/96 inch); ThxPSReportRenderCanvas
// paints onto a QPainter (an image, a printer, the preview) and the PDF export brings its own.
//
// Coordinates: a logical point P lands on the device at Base(World(P - WindowOrg)), where Base maps
// the page (SetCanvasExts: page size in units onto a device viewport) and World is the renderer's
// content transform (scaling and placement of the report on the page). Rectangles have exclusive
// right and bottom edges. Clipping is kept in device terms, with a save/restore stack.
#pragma once

#include "printing/ps_emf_canvas.h"
#include "printing/ps_paint_queue.h"
#include "printing/ps_patterns.h"
#include "printing/ps_text_rows.h"

#include "platform/core/canvas.h"
#include "platform/core/colors.h"
#include "platform/core/geometry.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QLine>
#include <QPolygon>
#include <QRawFont>
#include <QRegion>
#include <QTransform>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

// How an expand button's edge is drawn: not at all, one flat frame in the border colour, two of
// them, or raised (two frames in the light and shadow colours).
enum ThxCheckButtonEdgeStyle { cbesNone, cbesUltraFlat, cbesSingle, cbesBoldFlat, cbes3D, cbesSoft3D };

class ThxPSReportRenderCustomCanvas {
public:
  virtual ~ThxPSReportRenderCustomCanvas() = default;

  // --- Units and page
  virtual int PixelsPerInch() const { return 96; }
  virtual bool IsPrinterCanvas() const { return false; }
  // The page of APageSize units fills AViewPort (device pixels); clipping starts anew.
  virtual void SetCanvasExts(TPoint APageSize, const TRect& AViewPort) = 0;
  TPoint PageSize() const { return FPageSize; }
  TPoint WindowOrg() const { return FWindowOrg; }
  virtual void SetWindowOrg(TPoint AOrg) { FWindowOrg = AOrg; }
  void OffsetWindowOrg(int DX, int DY) { SetWindowOrg(FWindowOrg + TPoint(DX, DY)); }
  const QTransform& WorldTransform() const { return FWorldTransform; }
  virtual void SetWorldTransform(const QTransform& ATransform) { FWorldTransform = ATransform; }
  bool WorldTransformAssigned() const { return !FWorldTransform.isIdentity(); }
  // The width of one printed line in units for the given units per pixel and per point.
  virtual int CalculateLineThickness(int AUnitsPerPixel, int AUnitsPerPoint) const { return AUnitsPerPixel; }

  // --- State: SaveState keeps the clip, the window origin and the world transform; both stacks
  // ignore a restore without its save.
  virtual void SaveState();
  virtual void RestoreState();
  virtual void SaveClipRgn();
  virtual void RestoreClipRgn();
  // Both answer the region kind (3: complex), as the clip calls of a device do.
  virtual int IntersectClipRgn(const TRect& R) = 0;
  virtual int ExcludeClipRect(const TRect& R) = 0;
  // The clip intersected with a region given in logical units (each of its rectangles mapped).
  virtual int IntersectClipRegion(const QRegion& ARegion) = 0;
  virtual bool IsRectVisible(const TRect& R) const = 0;

  // --- Fills. Colours: clNone paints nothing, clDefault is the window colour for fills.
  virtual void FillRect(const TRect& R, TColor AColor) { FillRectEx(R, AColor, clNone, ThxPSSolidFillPattern::Instance()); }
  // A fill pattern: its 0 bits in AForeColor, 1 bits in ABackColor, tiled from the brush origin.
  virtual void FillRectEx(const TRect& R, TColor ABackColor, TColor AForeColor, TThxPSFillPatternClass APattern) = 0;
  virtual void FillRegion(const QRegion& ARegion, TColor ABackColor, TColor AForeColor, TThxPSFillPatternClass APattern) = 0;
  // A border band: a solid kind fills it in AEdgeColor; any other kind tiles its bitmap (scaled by
  // ALineThickness, vertical ones transposed) from the band's top-left corner, set bits in AEdgeColor
  // and clear bits in ABackColor.
  virtual void FillEdge(const TRect& R, TColor ABackColor, TColor AEdgeColor, bool AIsVertical,
                        TThxPSEdgePatternClass AEdgePattern, int ALineThickness) = 0;
  virtual void FillEdgeRegion(const QPolygon& APolygon, TColor ABackColor, TColor AEdgeColor, bool AIsVertical,
                              TThxPSEdgePatternClass AEdgePattern, int ALineThickness) = 0;
  virtual void FillEllipse(const TRect& R, TColor AColor) = 0;
  // ABorders of R, ABorderWidth units wide: left and top in ATopLeftColor, right and bottom in
  // ARightBottomColor.
  virtual void DrawFrame(const TRect& R, TColor ATopLeftColor, TColor ARightBottomColor, int ABorderWidth,
                         TkxBorders ABorders) = 0;
  virtual void DrawEllipseFrame(const TRect& R, TColor AColor, int AThickness) = 0;
  virtual void Polyline(const QPolygon& APoints, TColor AColor, int ALineWidth) = 0;
  virtual void Polygon(const QPolygon& APoints, TColor AColor, TColor ABackgroundColor, int ALineWidth) = 0;
  // A path of lines and curves: filled in ABackgroundColor by its fill rule, then outlined in AColor
  // ALineWidth wide; clNone leaves either out. This base draws it flattened through Polygon and
  // Polyline; the painter and PDF canvases keep its curves.
  virtual void DrawPath(const QPainterPath& APath, TColor AColor, TColor ABackgroundColor, int ALineWidth);

  // A brush over R: solid as FillRect, clear not at all, a hatch as lines of AColor 0.5 points wide,
  // 8 page units (6 points) apart on a grid from the page's top-left corner. This base draws the
  // lines through Polyline, 8 logical units apart.
  virtual void FillRectByBrush(const TRect& R, TColor AColor, ThxPSBrushStyle AStyle);
  // A rectangle with round corners of AEllipseWidth x AEllipseHeight (the corner curves' extent along
  // each side), filled; its frame: the ring inside it AThickness wide, whose inner corners shrink
  // in proportion. The pie of R's ellipse from the radial through AP1 counter-clockwise to the one
  // through AP2, filled. This base draws them through DrawPath.
  virtual void FillRoundRect(const TRect& R, int AEllipseWidth, int AEllipseHeight, TColor AColor);
  virtual void DrawRoundFrame(const TRect& R, int AEllipseWidth, int AEllipseHeight, TColor AColor, int AThickness);
  virtual void Pie(const TRect& R, TPoint AP1, TPoint AP2, TColor AColor);
  // An outline expand button in R: the inside filled in ABackgroundColor (AFillInterior), the edge
  // by its style, and a minus sign (AExpanded) or plus sign in ABorderColor, its bars ALineThickness
  // / 2 wide and 5 of those inside R. Drawn through FillRect and DrawFrame, so alike on every canvas.
  virtual void DrawExpandButton(const TRect& R, ThxCheckButtonEdgeStyle AEdgeStyle, bool AExpanded, bool AShadow,
                                bool AFillInterior, TColor ABorderColor, TColor ABackgroundColor, int ALineThickness);

  // --- Text (fonts measured at 96 pixels per inch, one pixel = one unit)
  // One line of AText from ABounds' top-left corner in the font's colour, narrowed to the bounds'
  // width, not clipped. This base draws it through DrawText.
  virtual void ExtTextOut(const TRect& ABounds, const ThxCanvasFont& AFont, const QString& AText);
  // Draws AText in R by the format bits (hxTextFormat); clDefault takes the font's colour.
  virtual void DrawText(const TRect& R, const QString& AText, const ThxCanvasFont& AFont, unsigned AFormat,
                        TColor ATextColor = clDefault, int AMaxLineCount = 0, double ALineSpacing = 1.0) = 0;
  // Grows R to the text's rows; the height of R, or the row count with hxTextFormat::CalcRowCount.
  virtual int CalculateTextRect(const QString& AText, TRect& R, const ThxCanvasFont& AFont, unsigned AFormat,
                                int AMaxLineCount = 0, double ALineSpacing = 1.0);
  QSize TextSize(const ThxCanvasFont& AFont, const QString& AText) const;
  // One line of text turned by AAngle degrees counter-clockwise (-90 to 90), its turned bounding
  // box placed in ABounds by the alignments, the text centred in that box; an angle of
  // hxStackedTextAngle stacks the characters one above the other, each centred on its line. The
  // base draws the stack through DrawText and a turned line level; the canvases turn it.
  static constexpr int hxStackedTextAngle = 255;
  void RotatedTextOut(const TRect& ABounds, const QString& AText, const ThxCanvasFont& AFont, TColor ATextColor, int AAngle,
                      TkxTextAlignX AAlignX, TkxTextAlignY AAlignY);
  // Draws AText of size ASize turned by AAngle about ACentre; False when the canvas cannot turn
  // text (the base), which then draws it level.
  virtual bool DrawTurnedText(const QString& AText, const ThxCanvasFont& AFont, TColor ATextColor, int AAngle, const QPointF& ACentre,
                              const QSize& ASize);
  // The centre of the turned text's box and the text's own size.
  QPointF RotatedTextCentre(const TRect& ABounds, const QString& AText, const ThxCanvasFont& AFont, int AAngle, TkxTextAlignX AAlignX,
                            TkxTextAlignY AAlignY, QSize& ASize) const;

  // --- Pictures
  virtual void StretchDrawGraphic(const QImage& AImage, const TRect& R) = 0;
  // A picture decoded from the JPEG file AJPEG: canvases that can keep the file do (the PDF canvas);
  // the others draw the pixels.
  virtual void StretchDrawJPEG(const QImage& AImage, const QByteArray& AJPEG, const TRect& R) { StretchDrawGraphic(AImage, R); }
  // An enhanced metafile stretched into R, played record by record so that its lines, fills and
  // texts stay vectors and text on every canvas; AImage (its pixels, may be null) when the bytes
  // turn out to be no metafile.
  void StretchDrawMetaFile(const QImage& AImage, const QByteArray& AMetaFile, const TRect& R);
  // The damaged records skipped in every metafile this canvas played (pictures and custom drawing).
  int SkippedMetaFileRecords() const { return FSkippedMetaFileRecords; }
  virtual void TileDrawGraphic(const QImage& AImage, const TRect& R, int ATileWidth, int ATileHeight) = 0;

  // --- Custom drawing. BeginCustomDraw gives a canvas that records what is drawn on it, in this
  // canvas's logical units, with AFont and a brush of AColor (clDefault: the canvas's white brush)
  // to start with; EndCustomDraw plays the recording into AClipBounds, clipped to it, so that it
  // stays vectors and text on every canvas. One bracket at a time: a new one ends the open one.
  ThxPSMetaFileCanvas& BeginCustomDraw(const TRect& AClipBounds, const ThxCanvasFont& AFont, TColor AColor = clDefault);
  void EndCustomDraw();

  // Smooth scaling of resized images (the main window's Image Anti-Aliasing).
  bool Smoothing() const { return FSmoothing; }
  void SetSmoothing(bool AValue) { FSmoothing = AValue; }
  // Every colour printed as its gray.
  bool GrayShading() const { return FGrayShading; }
  void SetGrayShading(bool AValue) { FGrayShading = AValue; }

  // The layout of a text for R (rows made, heights adjusted, ellipsis applied) and the rectangle of
  // each row; shared by the canvases.
  struct TTextLayout {
    TkxTextParams Params;
    TkxTextRows Rows;
    std::vector<TRect> RowRects;
    std::vector<int> BreakSpacings;
  };
  TTextLayout LayoutText(const TRect& R, const QString& AText, const ThxCanvasFont& AFont, unsigned AFormat,
                         int AMaxLineCount, double ALineSpacing) const;

protected:
  TPoint FPageSize{30000, 30000};
  TPoint FWindowOrg;
  QTransform FWorldTransform;
  // The clip in the canvas's own units (device pixels, page units); none: everything is visible.
  std::optional<QRegion> FClip;
  std::vector<std::optional<QRegion>> FClipStack;
  struct TState {
    std::optional<QRegion> Clip;
    TPoint WindowOrg;
    QTransform World;
  };
  std::vector<TState> FStates;
  bool FSmoothing = true;
  bool FGrayShading = false;
  TRect FCustomDrawBounds;
  int FSkippedMetaFileRecords = 0;
  std::unique_ptr<ThxPSMetaFileCanvas> FCustomDrawMetaFileCanvas;
};

class ThxPSReportRenderCanvas : public ThxPSReportRenderCustomCanvas {
public:
  // Paints through APainter (active on its device, not owned); the page first maps 1:1.
  explicit ThxPSReportRenderCanvas(QPainter& APainter);
  // Records the page for AQueue's thread, which paints it (gathered as for a print engine).
  explicit ThxPSReportRenderCanvas(ThxPSPaintQueue& AQueue);
  ~ThxPSReportRenderCanvas() override;

  bool IsPrinterCanvas() const override { return FIsPrinter; }
  void SetIsPrinterCanvas(bool AValue) { FIsPrinter = AValue; }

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
  void TileDrawGraphic(const QImage& AImage, const TRect& R, int ATileWidth, int ATileHeight) override;
  void FillRectByBrush(const TRect& R, TColor AColor, ThxPSBrushStyle AStyle) override;

  // Logical to device. A rectangle's edges are rounded to whole pixels, as the painter fills them;
  // on a device of pixels (an image, the screen: not a print engine), where a unit is less than a
  // pixel, a rectangle keeps at least the pixel its last unit starts in, so that a line of one unit
  // (a border, a grid line) stays one pixel wide at any scale and inside every rectangle that holds
  // it (clips included).
  QTransform DeviceTransform() const;
  QRect LogicalToDevice(const TRect& R) const;

  // Paints what is gathered for a print engine (see FBatching); the destructor does it too.
  void Flush();
  // Gathering is on for print engines (PDF) and off elsewhere; off paints every call at once.
  bool Batching() const { return FBatching; }
  void SetBatching(bool AValue)
  {
    Flush();
    FBatching = AValue;
  }

private:
  using TStep = ThxPSPaintQueue::TStep;
  QColor ToQColor(TColor AColor, TColor ADefault) const;
  // Runs AStep on the painter now, or records it for the queue's thread.
  void Play(TStep AStep);
  // What is gathered painted first, then ABody under the current transform and clip.
  void Paint(std::function<void(QPainter&, ThxPSPainterTarget&)> ABody);
  // A line's band R (logical units) filled with ABrush (its transform in logical units): on the
  // pixels LogicalToDevice gives it on a device of pixels (FSnapLines), else in logical units.
  void FillLine(const TRect& R, const QBrush& ABrush);
  // The font the painter makes of AFont on its device.
  QFont DeviceFont(const QFont& AFont);
  // Gathers a solid fill of R (logical units) or a text's glyphs (their positions absolute, in
  // logical units) for the current transform and clip.
  void AddFill(const QRect& R, const QColor& AColor);
  void AddGlyphs(int AFont, const QColor& AColor, const QPointF& ABaseline, const quint32* AGlyphs, const QPointF* AAdvances,
                 int ACount);
  void AddPositionedGlyphs(int AFont, const QColor& AColor, const QPointF& ABaseline, const quint32* AGlyphs,
                           const QPointF* APositions, int ACount);
  // Gathers a text the font shapes, laid out once per font and text; false when it is left to the
  // painter.
  bool AddShapedText(int AFont, const QColor& AColor, const QPointF& ABaseline, const QString& AText,
                     const ThxCanvasFont& AFont2);
  int BatchFor(bool AText, const QColor& AColor, int AFont, const QRect& ABounds);
  int StateIndex();
  // The index in FGlyphFonts of a font resolved for the device, with its raw font made once.
  int GlyphFontIndex(const QFont& ADeviceFont);
  // Whether the font places the text by its advances, with no line through it: such a text is
  // drawn from its glyphs (hxTextGlyphs) without shaping it again.
  static bool PlacedByAdvances(const QString& AText, const ThxCanvasFont& AFont);
  // Draws a text that its font places by advances from its glyphs, without shaping it again (most
  // cell texts); false for any other text, which is left to the painter.
  static bool DrawPlacedText(QPainter& APainter, ThxPSPainterTarget& ATarget, const QPointF& ABaseline, const QString& AText);
  QBrush EdgeBrush(const QRect& ABounds, TColor ABackColor, TColor AEdgeColor, bool AIsVertical,
                   TThxPSEdgePatternClass AEdgePattern, int ALineThickness) const;
  QRegion DeviceClip() const;

  QPainter* FPainter = nullptr;  // painting at once (none: FQueue)
  std::unique_ptr<ThxPSPainterTarget> FTarget;
  ThxPSPaintQueue* FQueue = nullptr;
  QTransform FBase;
  QRect FViewPort;
  bool FIsPrinter = false;
  // Lines are filled on whole device pixels, at least one wide (see LogicalToDevice): on devices of
  // pixels, not on print engines or the paint queue.
  bool FSnapLines = false;

  // A print engine (PDF) writes its whole graphics state again for every call: there, solid fills
  // and glyph texts are gathered into batches of one kind, colour (and font), transform and clip,
  // painted by one call each when anything else is drawn or the canvas ends. A batch is painted
  // where it was started; an item joins the batch of its key only when it overlaps no item of a
  // later batch (so whatever overlaps keeps its order), else it starts a new one.
  bool FBatching = false;
  struct TDrawState {
    QTransform Transform;
    QRegion Clip;
  };
  struct TBatch {
    bool Text = false;
    QColor Color;
    int State = 0;
    int Font = -1;  // in FGlyphFonts
    QList<QRectF> Rects;
    QList<quint32> Glyphs;
    QList<QPointF> Positions;
  };
  struct TBatchItem {
    QRect Bounds;  // device pixels, with a margin
    int Batch = 0;
  };
  // The items by the bands of 64 device pixels they cross, with the latest batch of each band's
  // items: an item can only overlap items of the bands it crosses.
  struct TBatchBand {
    int MaxBatch = -1;
    std::vector<int> Items;
  };
  // The bands of R (not empty), clamped to the first and last one kept.
  static std::pair<int, int> BatchBands(const QRect& R);
  struct TShapedText {
    bool Valid = false;
    QList<quint32> Glyphs;
    QList<QPointF> Positions;  // from the start of the baseline
  };
  struct TGlyphFont {
    QFont Font;
    QRawFont Raw;
    QHash<quint32, QRectF> Bounds;  // each glyph's ink
    QHash<QString, TShapedText> Shaped;
  };
  // The device pixels of the logical rectangle R under AState, with the margin items are ordered by,
  // cut to its clip.
  static QRect ItemBounds(const TDrawState& AState, const QRectF& R);
  std::vector<TDrawState> FBatchStates;
  std::unordered_multimap<size_t, int> FStateKeys;
  int FCurrentState = -1;
  std::map<std::tuple<int, int, QRgb>, int> FBatchKeys;  // (state, font or -2 for fills, colour): the latest batch
  std::vector<TBatch> FBatches;
  std::vector<TBatchItem> FBatchItems;
  std::vector<TBatchBand> FBatchBands;
  std::vector<TGlyphFont> FGlyphFonts;
};

// The top-left and right-bottom colours of an expand button's frame of that style (AOuter: the
// second frame of the bold and raised styles).
void hxPSExpandButtonEdgeColors(ThxCheckButtonEdgeStyle AStyle, TColor ABorderColor, bool AOuter, TColor& ATopLeft,
                                TColor& ARightBottom);
// The hatch lines of a brush style over ABounds (page units), on the grid of tiles of 8 units from
// the page's top-left corner; each line given by its two ends.
std::vector<QLineF> hxPSHatchLines(ThxPSBrushStyle AStyle, const QRectF& ABounds);

// The RGB value a colour prints with: system colours resolved, clDefault given as ADefault.
TColor hxPSResolveColor(TColor AColor, TColor ADefault);
// A picture as gray shading prints it: every pixel its gray, its transparency kept.
QImage hxPSGrayShadedImage(const QImage& AImage);
