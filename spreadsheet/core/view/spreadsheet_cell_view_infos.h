// View infos: every painted element of a sheet is an object with a rectangle that calculates
// itself, paints itself in up to two stages, invalidates itself and answers a hit test. This file
// holds the bases shared by all elements and the data-cell view infos (one cell, one merged area):
// how a cell's display text is placed, how the border between two cells is chosen and how fills,
// borders, the comment mark and the text are painted.
#pragma once

#include "platform/core/canvas.h"
#include "platform/core/flag_set.h"
#include "platform/core/geometry.h"
#include "platform/core/ref.h"
#include "platform/core/text_align.h"
#include "platform/widgets/look_and_feel_painter.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_patterns.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

class ThxCustomSpreadSheet;
class ThxSpreadSheetCell;
class ThxSpreadSheetMergedCell;
class ThxSpreadSheetTableView;
class ThxSpreadSheetTableViewInfo;
class ThxSpreadSheetTableViewMergedCellViewInfo;
class ThxSpreadSheetCustomCellViewInfo;
class ThxSpreadSheetConditionalFormattingStyleViewInfo;

enum ThxSpreadSheetDrawingStage { dsFirst, dsSecond };
using ThxSpreadSheetDrawingStages = FlagSet<ThxSpreadSheetDrawingStage>;


// Hit codes of a sheet's hit test.
enum ThxSpreadSheetTableViewHitCode : int {
  hcBackground = 1,
  hcColumnHeader = 2,
  hcRowHeader = 4,
  hcResizeArea = 8,
  hcCell = 16,
  hcFrozenPaneSeparator = 32,
  hcContainer = 64,
  hcContainerSelection = 128,
  hcExpandButton = 256,
  hcGroup = 512,
  hcGroupingArea = 1024,
  hcHyperlink = 2048,
  hcSelectionFrame = 4096
};

// What lies under a point: the hit codes and the element hit (nullptr when none).
class ThxSpreadSheetHitTest {
public:
  virtual ~ThxSpreadSheetHitTest() = default;
  // Forgets the result; the point stays.
  void Clear() { FHitCodes = 0; FHitObject = nullptr; FHitObjectData = 0; }
  const TPoint& HitPoint() const { return FHitPoint; }
  void SetHitPoint(const TPoint& AValue) { FHitPoint = AValue; }
  // The point the view infos test (the hit point moved into the content frame of its pane).
  const TPoint& ActualHitPoint() const { return FActualHitPoint; }
  void SetActualHitPoint(const TPoint& AValue) { FActualHitPoint = AValue; }
  bool GetHitCode(int ACode) const { return (FHitCodes & ACode) != 0; }
  void SetHitCode(int ACode, bool AValue) { FHitCodes = AValue ? (FHitCodes | ACode) : (FHitCodes & ~ACode); }
  int HitCodes() const { return FHitCodes; }
  ThxSpreadSheetCustomCellViewInfo* HitObject() const { return FHitObject; }
  void SetHitObject(ThxSpreadSheetCustomCellViewInfo* AValue) { FHitObject = AValue; }
  int HitObjectData() const { return FHitObjectData; }
  void SetHitObjectData(int AValue) { FHitObjectData = AValue; }

private:
  TPoint FHitPoint{-1, -1};
  TPoint FActualHitPoint{-1, -1};
  int FHitCodes = 0;
  ThxSpreadSheetCustomCellViewInfo* FHitObject = nullptr;
  int FHitObjectData = 0;
};

// The rectangle that stands for "not clipped".
inline constexpr TRect hxUnclippedRect{-100000000, -100000000, 100000000, 100000000};

class ThxSpreadSheetCustomCellViewInfo {
public:
  explicit ThxSpreadSheetCustomCellViewInfo(void* AOwner) : FOwner(AOwner) {}
  virtual ~ThxSpreadSheetCustomCellViewInfo() = default;
  ThxSpreadSheetCustomCellViewInfo(const ThxSpreadSheetCustomCellViewInfo&) = delete;
  ThxSpreadSheetCustomCellViewInfo& operator=(const ThxSpreadSheetCustomCellViewInfo&) = delete;

  void* Owner() const { return FOwner; }
  ThxSpreadSheetDrawingStage DrawingStage() const { return FDrawingStage; }
  ThxLookAndFeelPainter& LookAndFeelPainter() const { return hxLookAndFeelPainter(); }

  // Paints when CanDraw; a custom draw that reports the painting done skips DoDraw.
  void Draw(hxCanvas& ACanvas, ThxSpreadSheetDrawingStage AStage);
  // True (and the hit object set) when the actual hit point is inside the element.
  virtual bool InitHitTest(ThxSpreadSheetHitTest& AHitTest) { return false; }
  // A cursor id (0 the default cursor).
  virtual int GetCursor(const ThxSpreadSheetHitTest& /*AHitTest*/) const { return 0; }
  virtual void Offset(int /*ADX*/, int /*ADY*/) {}

protected:
  virtual bool CanDraw(hxCanvas& ACanvas, ThxSpreadSheetDrawingStage AStage) = 0;
  virtual bool DoCustomDraw(hxCanvas& /*ACanvas*/) { return false; }
  virtual void DoDraw(hxCanvas& /*ACanvas*/) {}

  void* FOwner;
  ThxSpreadSheetDrawingStage FDrawingStage = dsFirst;
};

class ThxSpreadSheetCellViewInfo : public ThxSpreadSheetCustomCellViewInfo {
public:
  using ThxSpreadSheetCustomCellViewInfo::ThxSpreadSheetCustomCellViewInfo;

  // DoCalculate unless calculated.
  void Calculate() { if (!FCalculated) DoCalculate(); }
  void Recalculate() { FCalculated = false; DoCalculate(); }
  bool Calculated() const { return FCalculated; }
  const TRect& Bounds() { Calculate(); return FBounds; }
  const TRect& BoundsRaw() const { return FBounds; }
  const TRect& ClipRect() const { return FClipRect; }
  const TRect& ScreenClipRect() const { return FScreenClipRect; }
  bool Visible() const { return FVisible; }
  ThxSpreadSheetDrawingStages SupportedDrawingStages() const { return FSupportedDrawingStages; }
  void SetBounds(const TRect& ABounds, const TRect& AClip) { FBounds = ABounds; FScreenClipRect = AClip; FCalculated = false; }
  void SetBounds(const TRect& ABounds) { FBounds = ABounds; FCalculated = false; }
  bool InitHitTest(ThxSpreadSheetHitTest& AHitTest) override;
  void Offset(int ADX, int ADY) override;
  virtual void UpdateState() {}
  virtual void Invalidate();
  // Survives a layout pass (a cell being edited in place).
  virtual bool IsPermanent() const { return false; }

protected:
  bool CanDraw(hxCanvas& ACanvas, ThxSpreadSheetDrawingStage AStage) override;
  virtual void CalculateBounds();
  virtual void DoCalculate();
  virtual void InvalidateRect(const TRect& /*R*/) {}

  TRect FBounds;
  TRect FScreenClipRect = hxUnclippedRect;
  TRect FClipRect;
  bool FVisible = false;
  bool FCalculated = false;
  ThxSpreadSheetDrawingStages FSupportedDrawingStages{dsFirst};
};

// An owning list of view infos painted in two stages.
class ThxSpreadSheetCellViewInfoList {
public:
  int Count() const { return int(FItems.size()); }
  // Calculates the item on access.
  ThxSpreadSheetCellViewInfo* Item(int AIndex) const;
  ThxSpreadSheetCellViewInfo* Last() const { return FItems.empty() ? nullptr : FItems.back().get(); }
  ThxSpreadSheetCellViewInfo* Add(std::unique_ptr<ThxSpreadSheetCellViewInfo> AItem);
  // Frees every item except the permanent ones, which are handed to AKeep when given.
  void Clear(std::vector<std::unique_ptr<ThxSpreadSheetCellViewInfo>>* AKeep = nullptr);
  // All items in stage dsFirst, then all in dsSecond.
  void Draw(hxCanvas& ACanvas);
  void Draw(hxCanvas& ACanvas, ThxSpreadSheetDrawingStage AStage);
  bool CalculateHitTest(ThxSpreadSheetHitTest& AHitTest, bool AReverse = false);
  void UpdateState();
  void Offset(int ADX, int ADY);

protected:
  std::vector<std::unique_ptr<ThxSpreadSheetCellViewInfo>> FItems;
};

// ---------------------------------------------------------------------------------------------
// View infos of a worksheet's layout

class ThxSpreadSheetTableViewCustomCellViewInfo : public ThxSpreadSheetCellViewInfo {
public:
  explicit ThxSpreadSheetTableViewCustomCellViewInfo(ThxSpreadSheetTableViewInfo* AViewInfo);
  ThxSpreadSheetTableViewInfo* ViewInfo() const { return FViewInfo; }
  ThxSpreadSheetTableView* View() const;
  ThxCustomSpreadSheet* SpreadSheet() const;
  void Invalidate() override;

protected:
  // The control's common custom-draw event.
  bool DoCustomDraw(hxCanvas& ACanvas) override;

  ThxSpreadSheetTableViewInfo* FViewInfo;
};

// A cell or a merged area: style, colours, text placement and painting of the value.
class ThxSpreadSheetTableViewCustomDataCellViewInfo : public ThxSpreadSheetTableViewCustomCellViewInfo {
public:
  using ThxSpreadSheetTableViewCustomCellViewInfo::ThxSpreadSheetTableViewCustomCellViewInfo;

  ThxSpreadSheetCell* Cell() const { return FCell; }
  void SetCell(ThxSpreadSheetCell* AValue) { FCell = AValue; }
  ThxSpreadSheetCellStyleHandle* StyleHandle() const { return FStyle.Get(); }
  void SetStyleHandle(ThxSpreadSheetCellStyleHandle* AHandle);
  TkxTextAlignX AlignHorz() const { return FAlignHorz; }
  TkxTextAlignY AlignVert() const { return FAlignVert; }
  bool Multiline() const { return FMultiline; }
  bool IsNumeric() const { return FIsNumeric; }
  const QString& DisplayText() const { return FDisplayText; }
  TColor BackgroundColor() const { return FBackgroundColor; }
  TColor ForegroundColor() const { return FForegroundColor; }
  TColor TextColor() const { return FTextColor; }
  const TRect& ContentBounds() const { return FContentBounds; }
  void SetContentBounds(const TRect& AValue) { FContentBounds = AValue; }
  const TRect& TextBounds() const { return FTextBounds; }
  // The text angle in degrees counter-clockwise (0 none); 255 is stacked vertical text.
  int Rotation() const { return FRotation; }
  // The font the text is drawn in (the style's, or the shrunk font of a shrink-to-fit cell).
  const ThxCanvasFont& TextFont() const { return FTextFont; }
  virtual bool GetIsEditing() const { return false; }
  // Paints the display text (clipped to the content bounds) when there is any and no custom draw
  // painted the cell.
  void DrawText(hxCanvas& ACanvas);

protected:
  // The control's cell custom-draw event, while one is assigned (the canvas font prepared first).
  bool DoCustomDraw(hxCanvas& ACanvas) override;
  // Colours of the brush resolved against the content colours.
  virtual void CalculateStyle();
  virtual void CalculateDisplayParams(ThxSpreadSheetCell* ACell);
  virtual void CalculateTextBounds(const TRect& R, ThxSpreadSheetCell* ACell);
  // The cell's display value in the shown style's number format, and its display type.
  ThxSpreadSheetNumberFormatResult CellDisplayValue(ThxSpreadSheetCell* ACell, ThxSpreadSheetCellDataType* AType = nullptr) const;
  // A number wider than R: its shortened text or "#" (hxSpreadSheetFitCellText), measured again.
  void FitNumberText(hxCanvas& ACanvas, const TRect& R, ThxSpreadSheetCell* ACell, TRect& ABounds);
  virtual void DrawValue(hxCanvas& ACanvas);
  void PrepareCanvasFont(hxCanvas& ACanvas);
  bool IsFillAligned() const;

  ThxSpreadSheetCell* FCell = nullptr;
  Ref<ThxSpreadSheetCellStyleHandle> FStyle;
  TkxTextAlignX FAlignHorz = taLeft;
  TkxTextAlignY FAlignVert = taBottom;
  bool FMultiline = false;
  bool FIsNumeric = false;
  QString FDisplayText;
  TColor FBackgroundColor = clWhite;
  TColor FForegroundColor = clBlack;
  TColor FTextColor = clBlack;
  TRect FContentBounds;
  TRect FTextBounds;
  int FRotation = 0;
  ThxCanvasFont FTextFont;
  // The style font's superscript or subscript (the text font is then the smaller one), and the
  // style font's own size.
  ThxSpreadSheetFontScript FScript = fsNone;
  int FScriptBaseSize = 0;
  // The layout's paint in which a custom draw painted the cell: its text is not drawn over that.
  int FCustomDrawnPaint = -1;
};

using ThxSpreadSheetCellBordersColors = std::array<TColor, 4>;

class ThxSpreadSheetTableViewCellViewInfo : public ThxSpreadSheetTableViewCustomDataCellViewInfo {
public:
  explicit ThxSpreadSheetTableViewCellViewInfo(ThxSpreadSheetTableViewInfo* AViewInfo);

  int Row() const { return FRow; }
  int Column() const { return FColumn; }
  void SetPosition(int ARow, int AColumn) { FRow = ARow; FColumn = AColumn; }
  const TRect& CellBounds() const { return FCellBounds; }
  ThxSpreadSheetTableViewMergedCellViewInfo* MergedCell() const { return FMergedCell; }
  void SetMergedCell(ThxSpreadSheetTableViewMergedCellViewInfo* AValue) { FMergedCell = AValue; }
  bool IsMerged() const { return FMergedCell != nullptr; }
  ThxSpreadSheetCellBorderStyle GetBorderStyle(TkxBorder ASide) const { return FBorderStyle[ASide]; }
  TColor GetBorderColor(TkxBorder ASide) const { return FBorderColor[ASide]; }
  // The side's border against the neighbour's style (nullptr: the default style): the heavier of
  // the two facing borders wins; no grid line beside a fill; grid lines off remove grid lines.
  void SetBorder(TkxBorder ASide, ThxSpreadSheetCellStyleHandle* ANeighbor);
  // Removes the side's line (text running over it).
  void SetBorderNone(TkxBorder ASide);
  // The own border of a side from the style (before resolution).
  ThxSpreadSheetCellBorderStyle OwnBorderStyle(TkxBorder ASide, TColor* AColor = nullptr, bool* AAuto = nullptr) const;
  // The merged area's bounds for a part of one, else the bounds; content bounds and text.
  void CalculateCellBounds();
  // Whether the text lies wider than its own content rectangle.
  bool HasTextOverflow() const;
  const TRect& OwnContentBounds() const { return FOwnContentBounds; }
  bool GetIsEditing() const override;
  bool IsPermanent() const override;
  bool InitHitTest(ThxSpreadSheetHitTest& AHitTest) override;
  // A cell outside the visible columns placed only for the text it runs into view.
  bool IsOverflowCell() const { return FIsOverflowCell; }
  void SetIsOverflowCell(bool AValue) { FIsOverflowCell = AValue; }
  bool HasComment() const { return FHasComment; }
  void SetHasComment(bool AValue) { FHasComment = AValue; }
  TColor CommentMarkColor() const;
  // The weight of a border style in the competition of two facing borders.
  static int BorderWeight(ThxSpreadSheetCellBorderStyle AStyle);
  // The data bar and icon conditional formatting gives the cell (nullptr: none).
  ThxSpreadSheetConditionalFormattingStyleViewInfo* ConditionalStyle() const { return FConditionalStyle.get(); }
  void SetConditionalStyle(std::unique_ptr<ThxSpreadSheetConditionalFormattingStyleViewInfo> AValue);
  ~ThxSpreadSheetTableViewCellViewInfo() override;
  // Whether the cell paints on any thread, several at once (DrawOnAnyThread): a plain cell of a
  // solid fill and solid lines, without conditional formatting.
  bool DrawsOnAnyThread() const;
  // Whether Draw paints the stage on the canvas (calculated before).
  bool DrawsStage(const hxCanvas& ACanvas, ThxSpreadSheetDrawingStage AStage) const;
  // Paints the stage as Draw does when DrawsStage (no custom draw), changing nothing of the view
  // info. Its lines may lie a few pixels outside ClipRect.
  void DrawOnAnyThread(hxCanvas& ACanvas, ThxSpreadSheetDrawingStage AStage) { DrawStage(ACanvas, AStage); }

protected:
  void DoCalculate() override;
  void DoDraw(hxCanvas& ACanvas) override;
  void DrawStage(hxCanvas& ACanvas, ThxSpreadSheetDrawingStage AStage);
  void CalculateDrawingStages();
  void DrawBackground(hxCanvas& ACanvas);
  void DrawBorders(hxCanvas& ACanvas, ThxSpreadSheetDrawingStage AStage);
  // The style's diagonal lines across the cell, or across a merged area from its top-left cell.
  void DrawDiagonals(hxCanvas& ACanvas);
  void DrawCommentMark(hxCanvas& ACanvas);

  int FRow = -1;
  int FColumn = -1;
  TRect FCellBounds;
  TRect FOwnContentBounds;
  ThxSpreadSheetTableViewMergedCellViewInfo* FMergedCell = nullptr;
  ThxSpreadSheetCellBorderStyles FBorderStyle{sscbsDefault, sscbsDefault, sscbsDefault, sscbsDefault};
  ThxSpreadSheetCellBordersColors FBorderColor{clDefault, clDefault, clDefault, clDefault};
  bool FHasComment = false;
  bool FIsOverflowCell = false;
  bool FHasDiagonals = false;
  std::unique_ptr<ThxSpreadSheetConditionalFormattingStyleViewInfo> FConditionalStyle;
};

class ThxSpreadSheetTableViewMergedCellViewInfo : public ThxSpreadSheetTableViewCustomDataCellViewInfo {
public:
  ThxSpreadSheetTableViewMergedCellViewInfo(ThxSpreadSheetTableViewInfo* AViewInfo, ThxSpreadSheetMergedCell* AMergedCell);
  ThxSpreadSheetMergedCell* MergedCell() const { return FMergedCell; }
  const TRect& Area() const;
  // How often the text was painted (the tests count it).
  int DrawCount() const { return FDrawCount; }
  // The data bar and icon conditional formatting gives the area's top-left cell, laid out over the
  // whole area (nullptr: none).
  ThxSpreadSheetConditionalFormattingStyleViewInfo* ConditionalStyle() const { return FConditionalStyle.get(); }
  void SetConditionalStyle(std::unique_ptr<ThxSpreadSheetConditionalFormattingStyleViewInfo> AValue);

protected:
  void DoCalculate() override;
  void DoDraw(hxCanvas& ACanvas) override;

  ThxSpreadSheetMergedCell* FMergedCell;
  std::unique_ptr<ThxSpreadSheetConditionalFormattingStyleViewInfo> FConditionalStyle;
  int FDrawCount = 0;
};

// Measures and draws a data cell's display text (plain text here; the formatted text service
// takes over cells holding rich text).
class ThxSpreadSheetViewTextService {
public:
  virtual ~ThxSpreadSheetViewTextService() = default;
  // ABounds becomes the rectangle the text takes at ABounds' top-left (its width the widest row).
  virtual void CalculateTextBounds(hxCanvas& ACanvas, ThxSpreadSheetTableViewCustomDataCellViewInfo& AViewInfo,
                                   TRect& ABounds) const;
  virtual void DrawText(hxCanvas& ACanvas, ThxSpreadSheetTableViewCustomDataCellViewInfo& AViewInfo,
                        const TRect& ABounds) const;
  // Whether DrawText draws the view info's text on any thread, several at once (it only reads the
  // view info and the cell, and draws on the canvas it is given).
  virtual bool DrawsOnAnyThread(const ThxSpreadSheetTableViewCustomDataCellViewInfo& /*AViewInfo*/) const { return true; }
  // The font size (at most AFont's) at which the view info's text fits AWidth, for shrink to fit.
  virtual int ShrinkToFitSize(hxCanvas& ACanvas, ThxSpreadSheetTableViewCustomDataCellViewInfo& AViewInfo, const ThxCanvasFont& AFont,
                              int AWidth) const;
};

const ThxSpreadSheetViewTextService& hxSpreadSheetViewTextService();
// Installs a service (not owned); nullptr restores the plain one.
void hxSpreadSheetSetViewTextService(const ThxSpreadSheetViewTextService* AService);
