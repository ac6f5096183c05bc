/*
 * Lays out, scrolls, hit-tests and paints one worksheet. A pass first finds the visible range,
 * then places the headers, and builds the cells from the two header lists; borders, text overflow
 * and the selection follow, as they need finished neighbours. Positions are content coordinates:
 * frozen items come first, and scrollable ones keep their full distance from them. Painting
 * subtracts a pane's offset and hit-testing adds it, so the two must stay in step. Scrolling
 * changes the first scrollable index and marks the layout dirty, and the next calculation does the
 * rest.
 */
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"

#include "spreadsheet/core/view/spreadsheet_view_control.h"

#include "spreadsheet/core/view/spreadsheet_conditional_formatting_painter.h"

#include "platform/core/mul_div.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/view/spreadsheet_container_view_infos.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_references.h"

#include <QFontInfo>
#include <QGuiApplication>

#include <algorithm>
#include <new>
#include <typeinfo>

// Copies a Qt font's family, size, bold and italic into a canvas font. The application's own font,
// or one without a family, leaves the canvas defaults in place; the colour is set in both cases.
ThxCanvasFont hxCanvasFontOf(const QFont& AFont, TColor AColor)
{
  ThxCanvasFont result;
  const QFont application = QGuiApplication::font();
  if (AFont != application && !AFont.family().isEmpty()) {
    result.Name = AFont.family();
    // Qt reports -1 for a font whose size was given in pixels, and then the default size stays.
    if (AFont.pointSize() > 0) result.Size = AFont.pointSize();
    if (AFont.bold()) result.Style.Include(fsBold);
    if (AFont.italic()) result.Style.Include(fsItalic);
  }
  result.Color = AColor;
  return result;
}

// ---------------------------------------------------------------------------------------------
// Lists

ThxSpreadSheetTableViewCellViewInfoList::~ThxSpreadSheetTableViewCellViewInfoList()
{
  // The live items are destroyed as whole objects. The blocks in FSpare hold no object any more,
  // as ClearCells ran the destructors, so their memory alone is released.
  FItems.clear();
  for (void* memory : FSpare) ::operator delete(memory);
}

// Looks a key up in an open hash table with linear probing. The mask needs a power of two as table
// size, which Grow keeps by doubling from 1024. The table must not be empty, and at least one slot
// must be free, or the search for a missing key would not end; AddCell sees to both. A key of -1
// marks a free slot.
std::size_t ThxSpreadSheetTableViewCellViewInfoList::SlotOf(qint64 AKey) const
{
  // The slot of the key, or the empty slot where it would go.
  const std::size_t mask = FSlots.size() - 1;
  quint64 hash = quint64(AKey) * 0x9E3779B97F4A7C15ull;
  // The mask keeps the low bits alone, so the high bits of the product are folded into them first.
  // A probe that runs past slot 1023 of 1024 goes on at slot 0.
  std::size_t i = std::size_t(hash ^ (hash >> 29)) & mask;
  while (FSlots[i].Key != AKey && FSlots[i].Key != -1) i = (i + 1) & mask;
  return i;
}

void ThxSpreadSheetTableViewCellViewInfoList::Grow()
{
  std::vector<TSlot> old(std::max<std::size_t>(1024, FSlots.size() * 2));
  // The new table must be in place before the loop, since SlotOf works on FSlots and its new size.
  // The old entries change their slots with the larger mask and are put in one by one.
  old.swap(FSlots);
  for (const TSlot& slot : old)
    if (slot.Key != -1) FSlots[SlotOf(slot.Key)] = slot;
}

ThxSpreadSheetTableViewCellViewInfo* ThxSpreadSheetTableViewCellViewInfoList::Find(int ARow, int AColumn) const
{
  // Also covers the time before the first cell, when the table has no slots and SlotOf may not be
  // called. For a key that is not stored, the free slot's null item is returned.
  if (FUsed == 0) return nullptr;
  return FSlots[SlotOf(ThxSpreadSheetCellHelper::EncodeRef(ARow, AColumn))].Item;
}

// Creates a cell view info, preferably in a block left by an earlier pass, so that scrolling does
// not allocate memory for a screen of cells again. The result is not in the list until AddCell
// takes it.
std::unique_ptr<ThxSpreadSheetTableViewCellViewInfo> ThxSpreadSheetTableViewCellViewInfoList::NewCell(ThxSpreadSheetTableViewInfo* AViewInfo,
                                                                                                     int ARow, int AColumn)
{
  std::unique_ptr<ThxSpreadSheetTableViewCellViewInfo> result;
  if (FSpare.empty()) {
    result = std::make_unique<ThxSpreadSheetTableViewCellViewInfo>(AViewInfo);
  } else {
    void* memory = FSpare.back();
    FSpare.pop_back();
    try {
      // Builds the object in the old block. The block came from an object of exactly this class,
      // so the unique pointer can later delete it like a freshly allocated one.
      result.reset(new (memory) ThxSpreadSheetTableViewCellViewInfo(AViewInfo));
    } catch (...) {
      // A failed constructor leaves no object, so the block goes back to the spares and is not
      // lost.
      FSpare.push_back(memory);
      throw;
    }
  }
  result->SetPosition(ARow, AColumn);
  return result;
}

ThxSpreadSheetTableViewCellViewInfo* ThxSpreadSheetTableViewCellViewInfoList::AddCell(
  std::unique_ptr<ThxSpreadSheetTableViewCellViewInfo> AItem)
{
  ThxSpreadSheetTableViewCellViewInfo* item = AItem.get();
  // Keeps the table at most half full, which keeps the probing short and a free slot at hand. With
  // 1024 slots the 512th entry still fits and the 513th doubles the table. The first cell of all
  // meets a size of 0 and creates it.
  if ((FUsed + 1) * 2 > FSlots.size()) Grow();
  const qint64 key = ThxSpreadSheetCellHelper::EncodeRef(item->Row(), item->Column());
  TSlot& slot = FSlots[SlotOf(key)];
  // A second item with the same row and column takes over the slot without being counted again;
  // Find returns the newer one, while both stay in the list.
  if (slot.Key == -1) ++FUsed;
  slot = {key, item};
  Add(std::move(AItem));
  return item;
}

// Empties the list and its index. With AKeep, permanent items move there and stay alive; with null
// they are destroyed like the others.
void ThxSpreadSheetTableViewCellViewInfoList::ClearCells(std::vector<std::unique_ptr<ThxSpreadSheetCellViewInfo>>* AKeep)
{
  if (FUsed > 0) std::fill(FSlots.begin(), FSlots.end(), TSlot());
  FUsed = 0;
  for (auto& item : FItems) {
    if (AKeep && item->IsPermanent()) {
      AKeep->push_back(std::move(item));
      continue;
    }
    // A plain cell view info is destroyed and its memory kept for the next pass's.
    if (typeid(*item) != typeid(ThxSpreadSheetTableViewCellViewInfo)) continue;
    // Released from its owner before the destructor is called by hand, so that clearing the list
    // does not destroy it a second time.
    auto* freed = static_cast<ThxSpreadSheetTableViewCellViewInfo*>(item.release());
    freed->~ThxSpreadSheetTableViewCellViewInfo();
    FSpare.push_back(static_cast<void*>(freed));
  }
  FItems.clear();
}

// Looks up by the address of the model's merged cell, so the index is good for the current pass;
// ClearMerged empties it together with the items it points to.
ThxSpreadSheetTableViewMergedCellViewInfo* ThxSpreadSheetTableViewMergedCellViewInfoList::Find(const ThxSpreadSheetMergedCell* AMergedCell) const
{
  const auto it = FIndex.find(AMergedCell);
  return it == FIndex.end() ? nullptr : it->second;
}

ThxSpreadSheetTableViewMergedCellViewInfo* ThxSpreadSheetTableViewMergedCellViewInfoList::AddMerged(
  std::unique_ptr<ThxSpreadSheetTableViewMergedCellViewInfo> AItem)
{
  ThxSpreadSheetTableViewMergedCellViewInfo* item = AItem.get();
  FIndex[item->MergedCell()] = item;
  Add(std::move(AItem));
  return item;
}

void ThxSpreadSheetTableViewMergedCellViewInfoList::ClearMerged()
{
  FIndex.clear();
  Clear();
}

// ---------------------------------------------------------------------------------------------
// Layout object

ThxSpreadSheetTableViewInfo::ThxSpreadSheetTableViewInfo(ThxSpreadSheetTableView* AView)
  : ThxSpreadSheetCustomViewViewInfo(AView), FSelectionCell(std::make_unique<ThxSpreadSheetTableViewSelectionViewInfo>(this)),
    FContainerViewInfos(std::make_unique<ThxSpreadSheetContainerViewInfoList>(this))
{
  FPainter = std::make_unique<ThxSpreadSheetTableViewPainter>(AView);
  // Null when the spreadsheet is not a view control; the users of FViewControl have to test for
  // that.
  FViewControl = dynamic_cast<ThxSpreadSheetViewControl*>(AView->SpreadSheet());
  FIsDirty = true;
}

ThxSpreadSheetTableViewInfo::~ThxSpreadSheetTableViewInfo()
{
  // Cells are destroyed before the merged areas, because they were given pointers to the merged
  // view infos.
  FPermanentCells.clear();
  FCells.ClearCells();
  FMergedCells.ClearMerged();
}

ThxSpreadSheetTableView* ThxSpreadSheetTableViewInfo::View() const { return static_cast<ThxSpreadSheetTableView*>(FView); }
ThxSpreadSheetTableItems& ThxSpreadSheetTableViewInfo::Columns() const { return View()->Columns(); }
ThxSpreadSheetTableItems& ThxSpreadSheetTableViewInfo::Rows() const { return View()->Rows(); }
int ThxSpreadSheetTableViewInfo::FrozenColumn() const { return View()->FrozenColumn(); }
int ThxSpreadSheetTableViewInfo::FrozenRow() const { return View()->FrozenRow(); }
ThxSpreadSheetOptionsView& ThxSpreadSheetTableViewInfo::OptionsView() const { return View()->SpreadSheet()->OptionsView(); }
int ThxSpreadSheetTableViewInfo::FrozenPaneSeparatorWidth() const { return OptionsView().FrozenPaneSeparatorWidth(); }

ThxSpreadSheetCellStyleHandle* ThxSpreadSheetTableViewInfo::DefaultCellStyleHandle() const
{
  return View()->CellStyles().DefaultStyle();
}

// Without frozen columns the left edge of the visible range is itself the scroll position. With
// them that edge is pinned at 0 and the position lives in its own field. The row version below
// works the same way.
int ThxSpreadSheetTableViewInfo::FirstScrollableColumn() const
{
  return FrozenColumn() >= 0 ? FFirstScrollableColumn : FVisibleCells.Left;
}

int ThxSpreadSheetTableViewInfo::FirstScrollableRow() const
{
  return FrozenRow() >= 0 ? FFirstScrollableRow : FVisibleCells.Top;
}

// Gives the range of the horizontal scroll bar: up to the last stored column, or further when the
// view is scrolled past it. At position 0 with 10 columns in view and a last column of 25 it is
// 25; at position 40 it becomes 49.
int ThxSpreadSheetTableViewInfo::TotalColumnCount() const
{
  const int pos = HScrollBarPos();
  const ThxSpreadSheetTableItem* last = Columns().Last();
  return std::max(pos + FVisibleColumnCount - (pos > 0 ? 1 : 0), last ? last->Index() : 0);
}

int ThxSpreadSheetTableViewInfo::TotalRowCount() const
{
  const int pos = VScrollBarPos();
  const ThxSpreadSheetTableItem* last = Rows().Last();
  return std::max(pos + FVisibleRowCount - (pos > 0 ? 1 : 0), last ? last->Index() : 0);
}

ThxSpreadSheetTableViewCellViewInfo* ThxSpreadSheetTableViewInfo::FocusedCell()
{
  // Brings the layout up to date first, since the pointer is renewed in each pass. It is null when
  // the focused cell is not among the cells laid out.
  Validate();
  return FFocusedCell;
}

void ThxSpreadSheetTableViewInfo::Clear()
{
  // The pointer is dropped before its cell is destroyed; a permanent cell outlives the clearing
  // and may stay referenced.
  if (FFocusedCell && !FFocusedCell->IsPermanent()) FFocusedCell = nullptr;
  FPermanentCells.clear();
  FCells.ClearCells(&FPermanentCells);
  // The kept cells still point to merged view infos that the next statement destroys, so these
  // links are cut first.
  for (auto& kept : FPermanentCells) static_cast<ThxSpreadSheetTableViewCellViewInfo*>(kept.get())->SetMergedCell(nullptr);
  FMergedCells.ClearMerged();
  FBackgroundCells.Clear();
  FCellsOverlay.Clear();
  FContainerViewInfos->ClearContainers();
  FColumnsHeader.Clear();
  FRowsHeader.Clear();
}

// Resolves styles and options into the plain colours and fonts that a pass and its painting use.
// An unset or invalid colour is replaced by the look and feel's default here, so the drawing code
// need not ask again.
void ThxSpreadSheetTableViewInfo::InitViewParams()
{
  const ThxSpreadSheetStyles& styles = View()->SpreadSheet()->Styles();
  ThxLookAndFeelPainter& painter = hxLookAndFeelPainter();
  FContentParams = styles.GetContentStyle();
  FHeaderParams = styles.GetHeaderStyle();
  FSelectionParams = styles.GetSelectionStyle();
  FContentColor = hxIsValidColor(FContentParams.Color) ? hxColorToRGB(FContentParams.Color) : painter.DefaultContentColor();
  FContentTextColor =
    hxIsValidColor(FContentParams.TextColor) ? hxColorToRGB(FContentParams.TextColor) : painter.DefaultContentTextColor();
  FHasGridLines = View()->Options().ActualGridLines();
  const TColor grid = OptionsView().GridLineColor();
  FGridLineColor = grid == clDefault ? painter.DefaultGridLineColor() : hxColorToRGB(grid);
  // Black is a starting value; a header replaces it with its own text colour when it paints.
  FHeaderFont = hxCanvasFontOf(FHeaderParams.Font, clBlack);
}

void ThxSpreadSheetTableViewInfo::BeforeCalculate()
{
  // Rows of the screen whose height waits for measuring are measured first (the others when they
  // come into view); the layout that this may ask for runs before this pass begins.
  ThxSpreadSheetTableView* view = View();
  // FInAutoHeight stops a nested call: the measuring and the end of the update below can ask for a
  // layout, which would come back here.
  if (!OptionsView().CellAutoHeight() || FInAutoHeight) return;
  ThxSpreadSheetTableRows& rows = view->Rows();
  std::vector<ThxSpreadSheetTableRow*> pending;
  // Collects the rows between two indexes that wait for measuring. It walks stored rows from the
  // first one at or after AFrom, so an index without a row object costs nothing.
  auto collect = [&](int AFrom, int ATo) {
    for (int p = rows.LowerBound(AFrom); p < rows.Count(); ++p) {
      auto* row = static_cast<ThxSpreadSheetTableRow*>(rows.ItemAt(p));
      if (row->Index() > ATo) break;
      if (row->BestFitIsDirty()) pending.push_back(row);
    }
  };
  if (FrozenRow() >= 0) collect(0, FrozenRow());
  // The scroll position may still lie inside the frozen rows here, as it is corrected later in
  // CalculateVisibleCells, so the lower limit is applied at this point too.
  const int first = FrozenRow() >= 0 ? std::max(FFirstScrollableRow, FrozenRow() + 1) : FVisibleCells.Top;
  // The height in pixels serves as a row count. With rows of at least one pixel this is more than
  // can show, and it is known before the visible range is calculated.
  collect(first, first + std::max(1, FView->Bounds().Height()));
  if (pending.empty()) return;
  FInAutoHeight = true;
  view->BeginUpdate();
  try {
    for (ThxSpreadSheetTableRow* row : pending) {
      // A row with a height set by the user keeps it, but its mark is cleared as well; otherwise
      // it would be collected again in the next pass.
      if (!row->IsCustomSize()) row->ApplyBestFitCore();
      row->SetBestFitIsDirty(false);
    }
  } catch (...) {
    FInAutoHeight = false;
    view->EndUpdate();
    throw;
  }
  // Ends the update while the flag is still set, so a layout started by it does not begin
  // measuring again.
  view->EndUpdate();
  FInAutoHeight = false;
}

void ThxSpreadSheetTableViewInfo::DoCalculate()
{
  ++FCellsVisited;
  // The cached origins are kept for a pass that scrolling alone caused. Any other reason may have
  // changed item sizes, and positions measured from the old origin would be wrong.
  if (!FScrollPass) FColumnOrigin.Valid = FRowOrigin.Valid = false;
  // The flag holds for one pass; a later change that does not come from scrolling must find it
  // cleared.
  FScrollPass = false;
  // The order is fixed: the cells' area yields the visible range, the headers turn it into
  // positions and extend the area, the outlines use the scroll offsets, and the cells take their
  // rectangles from the headers.
  CalculateCellsArea(FBounds);
  CalculateHeaders();
  CalculateGroupingAreas();
  CalculateCells();
  FContainerViewInfos->CalculateContainers();
  CalculatePrintAreas();
}

void ThxSpreadSheetTableViewInfo::AfterCalculate()
{
  ThxSpreadSheetCustomViewViewInfo::AfterCalculate();
  UpdateState();
  // The scroll bars belong to the control and show the active sheet, so a layout of a sheet in the
  // background leaves them alone.
  if (View()->Active()) View()->SpreadSheet()->UpdateScrollBars();
}

void ThxSpreadSheetTableViewInfo::MeasureHeaderSize()
{
  ThxLookAndFeelPainter& painter = hxLookAndFeelPainter();
  // The width is measured for the largest row number in view, which is one more than the
  // zero-based index: a bottom row of 1233 gives 1234. The minimum of 100 reserves three digits,
  // so the header does not change its width between rows 9, 10 and 100.
  const QString text = QString::number(std::max(100, FVisibleCells.Bottom + 1));
  hxCanvas& canvas = hxScreenCanvas();
  canvas.SetFont(FHeaderFont);
  FHeaderSize = QSize(painter.ScaledHeaderWidth(FHeaderFont, text) + 4, painter.ScaledHeaderHeight(canvas.TextHeight(QStringLiteral("Zq"))) + 2);
}

void ThxSpreadSheetTableViewInfo::CalculateCellsArea(const TRect& ABounds)
{
  // The outline areas are made anew, and exist only for an axis that has groups; the code that
  // uses them tests for null.
  FGroupingAreaTop.reset();
  FGroupingAreaLeft.reset();
  if (Columns().Groups().Count() > 0) FGroupingAreaTop = std::make_unique<ThxSpreadSheetTableViewGroupingAreaViewInfo>(this, false);
  if (Rows().Groups().Count() > 0) FGroupingAreaLeft = std::make_unique<ThxSpreadSheetTableViewGroupingAreaViewInfo>(this, true);
  TRect R = ABounds;
  if (FGroupingAreaTop) R.Top += FGroupingAreaTop->MeasureSize();
  if (FGroupingAreaLeft) R.Left += FGroupingAreaLeft->MeasureSize();
  FCellsArea = R;
  if (View()->Options().ActualHeaders()) {
    // The header width depends on the last visible row, and the visible range is found from the
    // area the headers leave. The first round works with the earlier range and finds the new one,
    // the second measures again with it. Scrolling from row 990 to 1005 thus gets room for four
    // digits at once.
    for (int round = 0; round < 2; ++round) {
      MeasureHeaderSize();
      FCellsArea.Left = R.Left + FHeaderSize.width();
      FCellsArea.Top = R.Top + FHeaderSize.height();
      CalculateVisibleCells();
    }
  } else {
    FHeaderSize = QSize(0, 0);
    CalculateVisibleCells();
  }
}

// Walks from the first item and subtracts sizes until the space is used up; ALast is the item at
// which that happens, even if it is cut off. With 100 pixels and items of 30 from index 0, the
// rest goes 70, 40, 10, -20 and ALast is 3. It also adds up the frozen items to find where the
// separator stands.
void ThxSpreadSheetTableViewInfo::CalculateVisibleItems(int AAvailable, int AFirst, int AOrigin, int AMaxIndex,
                                                        int AFirstScrollable, int AFrozen, ThxSpreadSheetTableItems& AItems,
                                                        int& ALast, int& ASeparatorPosition)
{
  int last = AFirst;
  int separator = 0;
  int available = AAvailable;
  const int separatorWidth = FrozenPaneSeparatorWidth();
  while (available > 0 && last < AMaxIndex) {
    const int size = AItems.GetItemSize(last);
    if (last <= AFrozen) separator += size;
    available -= size;
    if (last == AFrozen) {
      // Past the last frozen item the walk continues at the first scrollable one, as those between
      // are scrolled away. The separator costs one pixel less than its width, because it starts on
      // the last pixel of the frozen part.
      last = AFirstScrollable;
      available += 1 - separatorWidth;
    } else if (available > 0) {
      ++last;
    }
  }
  ALast = last;
  // Without frozen items the position is -1, which the users of this value take as no separator.
  ASeparatorPosition = AFrozen < 0 ? -1 : AOrigin + separator;
}

void ThxSpreadSheetTableViewInfo::CalculateVisibleCells()
{
  const int frozenColumn = FrozenColumn(), frozenRow = FrozenRow();
  if (frozenColumn >= 0) {
    // Frozen items start at index 0, so the visible range begins there whatever the scroll
    // position is. The first scrollable item is then kept behind the last frozen one.
    FVisibleCells.Left = 0;
    FFirstScrollableColumn = std::clamp(FFirstScrollableColumn, frozenColumn + 1, hxSpreadSheetMaxColumnIndex);
  }
  if (frozenRow >= 0) {
    FVisibleCells.Top = 0;
    FFirstScrollableRow = std::clamp(FFirstScrollableRow, frozenRow + 1, hxSpreadSheetMaxRowIndex);
  }
  CalculateVisibleItems(FCellsArea.Width(), FVisibleCells.Left, FCellsArea.Left, hxSpreadSheetMaxColumnIndex,
                        FirstScrollableColumn(), frozenColumn, Columns(), FVisibleCells.Right, FFrozenColumnSeparatorPosition);
  CalculateVisibleItems(FCellsArea.Height(), FVisibleCells.Top, FCellsArea.Top, hxSpreadSheetMaxRowIndex, FirstScrollableRow(),
                        frozenRow, Rows(), FVisibleCells.Bottom, FFrozenRowSeparatorPosition);
  // The anchors are set before the origins are read, so the calls that follow measure a short way
  // from the scroll position and not from the start of the sheet.
  AnchorOrigin(true, FirstScrollableColumn());
  AnchorOrigin(false, FirstScrollableRow());
  FFirstColumnOrigin = ItemOrigin(true, FVisibleCells.Left);
  FFirstRowOrigin = ItemOrigin(false, FVisibleCells.Top);
  // The offset is the size of the items scrolled away behind the frozen ones. With column 1 the
  // last frozen, column 5 the first scrollable and 60 pixels a column, it is the width of columns
  // 2 to 4, which is 180.
  FFirstScrollableColumnOffset =
    frozenColumn >= 0 ? int(ItemOrigin(true, FFirstScrollableColumn) - ItemOrigin(true, frozenColumn + 1)) : 0;
  FFirstScrollableRowOffset = frozenRow >= 0 ? int(ItemOrigin(false, FFirstScrollableRow) - ItemOrigin(false, frozenRow + 1)) : 0;
}

void ThxSpreadSheetTableViewInfo::CalculateHeaders()
{
  FVisibleColumnCount = 0;
  FVisibleRowCount = 0;
  // Copied before the two calls below, which may extend the cells' area beyond the control to the
  // end of the last item.
  FScrollableArea = FCellsArea;
  FScrollableAreaHitMargins = TRect(15, 15, 15, 15);
  CalculateColumnsHeader();
  CalculateRowsHeader();
  const int separatorWidth = FrozenPaneSeparatorWidth();
  if (FrozenColumn() >= 0) {
    // Scrollable cells begin right after the separator, in screen positions without the scroll
    // offset.
    FScrollableArea.Left = FFrozenColumnSeparatorPosition + separatorWidth - 1;
    FScrollableAreaHitMargins.Left = 2 * separatorWidth;
  }
  if (FrozenRow() >= 0) {
    FScrollableArea.Top = FFrozenRowSeparatorPosition + separatorWidth - 1;
    FScrollableAreaHitMargins.Top = 2 * separatorWidth;
  }
  // A view too small for one whole item still reports one, so paging and the scroll bars do not
  // work with a count of zero.
  FVisibleColumnCount = std::max(1, FVisibleColumnCount);
  FVisibleRowCount = std::max(1, FVisibleRowCount);
}

namespace {

TColor SeparatorColor(ThxSpreadSheetOptionsView& AOptions)
{
  const TColor color = AOptions.FrozenPaneSeparatorColor();
  return color == clDefault ? hxLookAndFeelPainter().SpreadSheetFrozenPaneSeparatorColor() : hxColorToRGB(color);
}

} // namespace

void ThxSpreadSheetTableViewInfo::CalculateColumnsHeader()
{
  // The corner is added first, so item 0 of this list is the corner and the columns start at 1.
  // CalculateCells, FindItemIndexAtPos and DrawPane depend on that. It is added even when headers
  // are off, with an empty size.
  auto corner = std::make_unique<ThxSpreadSheetTableViewHeaderCellViewInfo>(this, hkCorner);
  corner->SetBounds(TRect(FCellsArea.Left - FHeaderSize.width(), FCellsArea.Top - FHeaderSize.height(), FCellsArea.Left,
                          FCellsArea.Top),
                    FBounds);
  corner->Initialize(nullptr, -1, QString(), TkxNeighbors{nRight, nBottom});
  ThxSpreadSheetTableViewHeaderCellViewInfo* previous =
    static_cast<ThxSpreadSheetTableViewHeaderCellViewInfo*>(FColumnsHeader.Add(std::move(corner)));
  int x = FCellsArea.Left;
  int clipRight = FBounds.Right;
  int clipOffset = 0;
  FLastVisibleColumn = FVisibleCells.Left;
  const int separatorWidth = FrozenPaneSeparatorWidth();
  ThxSpreadSheetTableItems& columns = Columns();
  for (int index = FVisibleCells.Left; index <= FVisibleCells.Right; ++index) {
    // Reached when the headers have filled the width of the frozen part. The second condition
    // keeps the block from running again once the scrollable columns have begun.
    if (x == FFrozenColumnSeparatorPosition && index <= FirstScrollableColumn()) {
      if (separatorWidth > 0) {
        auto separator = std::make_unique<ThxSpreadSheetTableViewFrozenPaneSeparatorCellViewInfo>(this, SeparatorColor(OptionsView()));
        separator->SetBounds(TRect(FFrozenColumnSeparatorPosition - 1, FBounds.Top, FFrozenColumnSeparatorPosition - 1 + separatorWidth,
                                   FBounds.Bottom),
                             FBounds);
        FBackgroundCells.Add(std::move(separator));
      }
      // With the separator at 200 and a width of 3, the bar covers 199 to 202 and the next column
      // starts at 202.
      x += separatorWidth - 1;
      // Continues with the first scrollable column and moves to content coordinates: its position
      // includes the width scrolled away, and the clip limits move along with it.
      index = FirstScrollableColumn();
      if (index > FVisibleCells.Right) break;
      x += FFirstScrollableColumnOffset;
      clipRight += FFirstScrollableColumnOffset;
      clipOffset = FFirstScrollableColumnOffset;
    }
    const int size = columns.GetItemSize(index);
    // A hidden column gets no header. The first one of the range is the exception and gets one of
    // zero width, so the list has at least one column; CalculateCells skips its empty rectangle.
    if (size <= 0 && index != FVisibleCells.Left) continue;
    auto header = std::make_unique<ThxSpreadSheetTableViewHeaderCellViewInfo>(this, hkColumn);
    const TRect r(x, FCellsArea.Top - FHeaderSize.height(), x + std::max(size, 0), FCellsArea.Top);
    x = r.Right;
    // Counts the columns that fit completely. One cut off at the right edge has a header but is
    // neither counted nor taken as the last visible one.
    if (r.Right <= clipRight) {
      ++FVisibleColumnCount;
      FLastVisibleColumn = index;
    }
    header->SetBounds(r, FBounds.Offset(clipOffset, 0));
    header->Initialize(columns.GetItem(index), index, columns.GetItemText(index), TkxNeighbors{nLeft, nRight});
    ThxSpreadSheetTableViewHeaderCellViewInfo* added =
      static_cast<ThxSpreadSheetTableViewHeaderCellViewInfo*>(FColumnsHeader.Add(std::move(header)));
    // Links the headers in order, the corner included, so that a header can see whether the next
    // one is too small to share its resize zone.
    previous->SetNextNeighbor(added);
    previous = added;
  }
  // The last column may end beyond the control, and in content coordinates it can lie far to the
  // right. Code that needs the area on the screen therefore limits it by FBounds.
  FCellsArea.Right = std::max(x, FCellsArea.Right);
}

// Does for rows what CalculateColumnsHeader does for columns, with one difference: the corner is
// not in this list, so the rows start at item 0.
void ThxSpreadSheetTableViewInfo::CalculateRowsHeader()
{
  int y = FCellsArea.Top;
  int clipBottom = FBounds.Bottom;
  int clipOffset = 0;
  FLastVisibleRow = FVisibleCells.Top;
  const int separatorWidth = FrozenPaneSeparatorWidth();
  ThxSpreadSheetTableItems& rows = Rows();
  ThxSpreadSheetTableViewHeaderCellViewInfo* previous = nullptr;
  for (int index = FVisibleCells.Top; index <= FVisibleCells.Bottom; ++index) {
    if (y == FFrozenRowSeparatorPosition && index <= FirstScrollableRow()) {
      if (separatorWidth > 0) {
        auto separator = std::make_unique<ThxSpreadSheetTableViewFrozenPaneSeparatorCellViewInfo>(this, SeparatorColor(OptionsView()));
        separator->SetBounds(TRect(FBounds.Left, FFrozenRowSeparatorPosition - 1, FBounds.Right,
                                   FFrozenRowSeparatorPosition - 1 + separatorWidth),
                             FBounds);
        FBackgroundCells.Add(std::move(separator));
      }
      y += separatorWidth - 1;
      index = FirstScrollableRow();
      // The scrollable rows can begin beyond the visible range; then the bar has been placed and
      // there is nothing left to add.
      if (index > FVisibleCells.Bottom) break;
      y += FFirstScrollableRowOffset;
      clipBottom += FFirstScrollableRowOffset;
      clipOffset = FFirstScrollableRowOffset;
    }
    const int size = rows.GetItemSize(index);
    // As with the columns, a hidden row is left out unless it is the first of the range.
    if (size <= 0 && index != FVisibleCells.Top) continue;
    auto header = std::make_unique<ThxSpreadSheetTableViewHeaderCellViewInfo>(this, hkRow);
    const TRect r(FCellsArea.Left - FHeaderSize.width(), y, FCellsArea.Left, y + std::max(size, 0));
    y = r.Bottom;
    // Whole rows alone raise the count that a page scroll uses.
    if (r.Bottom <= clipBottom) {
      ++FVisibleRowCount;
      FLastVisibleRow = index;
    }
    header->SetBounds(r, FBounds.Offset(0, clipOffset));
    header->Initialize(rows.GetItem(index), index, rows.GetItemText(index), TkxNeighbors{nTop, nBottom});
    ThxSpreadSheetTableViewHeaderCellViewInfo* added =
      static_cast<ThxSpreadSheetTableViewHeaderCellViewInfo*>(FRowsHeader.Add(std::move(header)));
    if (previous) previous->SetNextNeighbor(added);
    previous = added;
  }
  FCellsArea.Bottom = std::max(FCellsArea.Bottom, y);
}

void ThxSpreadSheetTableViewInfo::CalculateGroupingAreas()
{
  const int topSize = FGroupingAreaTop ? FGroupingAreaTop->MeasureSize() : 0;
  const int leftSize = FGroupingAreaLeft ? FGroupingAreaLeft->MeasureSize() : 0;
  const bool headers = View()->Options().ActualHeaders();
  if (FGroupingAreaTop) {
    // The area is longer than the control by the scroll offset, because groups of scrolled items
    // stand at content positions that lie that much further on.
    const TRect r(FBounds.Left + leftSize, FBounds.Top, FBounds.Right + FFirstScrollableColumnOffset, FBounds.Top + topSize);
    FGroupingAreaTop->SetBounds(r, FBounds.Offset(FFirstScrollableColumnOffset, 0));
    FGroupingAreaTop->CalculateGroups(headers);
  }
  if (FGroupingAreaLeft) {
    const TRect r(FBounds.Left, FBounds.Top + topSize, FBounds.Left + leftSize, FBounds.Bottom + FFirstScrollableRowOffset);
    FGroupingAreaLeft->SetBounds(r, FBounds.Offset(0, FFirstScrollableRowOffset));
    FGroupingAreaLeft->CalculateGroups(headers);
  }
}

void ThxSpreadSheetTableViewInfo::CalculatePrintAreas()
{
  if (!OptionsView().PrintAreas()) return;
  ThxSpreadSheetTableView* view = View();
  const TColor option = OptionsView().PrintAreaColor();
  const TColor color = option == clDefault ? hxRGB(0x40, 0x40, 0x40) : hxColorToRGB(option);
  const TRect printArea = view->GetPrintArea();
  const bool assigned = printArea.Left >= 0 && printArea.Top >= 0;
  // Without a print area of its own the sheet is judged by its used dimensions. These give no
  // frame, but the page breaks within them are still shown.
  const TRect area = assigned ? printArea : view->Dimensions();
  // An empty sheet has no used cell and so nothing to mark.
  if (area.Right < 0 || area.Bottom < 0) return;
  const TRect whole(std::max(0, area.Left), std::max(0, area.Top), area.Right, area.Bottom);
  const TRect bounds = GetAreaBounds(ClipAreaToView(whole)).Offset(-1, -1);
  if (assigned) {
    auto frame = std::make_unique<ThxSpreadSheetTableViewAreaFrameViewInfo>(this, color, sscbsDashed);
    frame->SetBounds(bounds, CellClipRect());
    FCellsOverlay.Add(std::move(frame));
  }
  const ThxSpreadSheetTableViewOptionsPrintPagination& pagination = view->OptionsPrint().Pagination();
  for (quint32 r : pagination.RowPageBreaks()) {
    const int row = int(r);
    // A break at row 20 is the line between rows 19 and 20, so one at the first row or after the
    // last would separate nothing. Below the view one more row is allowed, as its upper edge is
    // the lower edge of the last visible row.
    if (row <= whole.Top || row > whole.Bottom || row < FVisibleCells.Top || row > FVisibleCells.Bottom + 1) continue;
    // One pixel above the row's start, in line with the cells, which are shifted by the same
    // amount.
    const int y = GetCellBounds(row, whole.Left).Top - 1;
    auto line = std::make_unique<ThxSpreadSheetTableViewAreaFrameViewInfo>(this, color, sscbsDashed);
    line->SetBounds(TRect(bounds.Left, y, bounds.Right, y + 1), CellClipRect());
    FCellsOverlay.Add(std::move(line));
  }
  for (quint32 c : pagination.ColumnPageBreaks()) {
    const int column = int(c);
    if (column <= whole.Left || column > whole.Right || column < FVisibleCells.Left || column > FVisibleCells.Right + 1) continue;
    const int x = GetCellBounds(whole.Top, column).Left - 1;
    auto line = std::make_unique<ThxSpreadSheetTableViewAreaFrameViewInfo>(this, color, sscbsDashed);
    line->SetBounds(TRect(x, bounds.Top, x + 1, bounds.Bottom), CellClipRect());
    FCellsOverlay.Add(std::move(line));
  }
}

// Finds the style for a position by precedence: the cell, then its row, then its column, then the
// default. Row and cell may be null. A formatted row thus wins over a formatted column where they
// cross and no cell exists.
ThxSpreadSheetCellStyleHandle* ThxSpreadSheetTableViewInfo::ActualStyleHandle(ThxSpreadSheetTableRow* ARow, int AColumn,
                                                                              ThxSpreadSheetCell* ACell) const
{
  if (ACell) return ACell->StyleHandle();
  if (ARow && !ARow->IsDefaultStyle()) return ARow->StyleHandle();
  const ThxSpreadSheetTableItem* column = Columns().GetItem(AColumn);
  if (column && !column->IsDefaultStyle()) return column->StyleHandle();
  return DefaultCellStyleHandle();
}

TRect ThxSpreadSheetTableViewInfo::CellClipRect() const { return FCellsArea; }

// Builds the cells in three steps: a grid from the row and column headers, then the borders
// between neighbours, then the overflow of long texts. The later steps look at cells on both
// sides, so they cannot run while the grid is still growing.
void ThxSpreadSheetTableViewInfo::CalculateCells()
{
  // A focused cell kept from the last pass is moved far outside the view, so that its old
  // rectangle does not count if the cell is no longer in sight.
  if (FFocusedCell) FFocusedCell->SetBounds(FFocusedCell->BoundsRaw().Offset(-10000 - FFocusedCell->BoundsRaw().Left,
                                                                               -10000 - FFocusedCell->BoundsRaw().Top));
  const int columnCount = FColumnsHeader.Count();
  ThxSpreadSheetTableRows& rows = View()->Rows();
  std::vector<ThxSpreadSheetTableViewHeaderCellViewInfo*> rowHeaders;
  rowHeaders.reserve(std::size_t(FRowsHeader.Count()));
  for (int i = 0; i < FRowsHeader.Count(); ++i) {
    auto* rowHeader = static_cast<ThxSpreadSheetTableViewHeaderCellViewInfo*>(FRowsHeader.Item(i));
    rowHeaders.push_back(rowHeader);
    // The cells of a row lie together in the list; the header records the first and last index,
    // both inclusive. A row without cells ends one before its start, so loops over it do not run.
    rowHeader->FirstCellIndex = FCells.Count();
    ThxSpreadSheetTableRow* row = rows.GetItem(rowHeader->Index());
    const TRect& rr = rowHeader->BoundsRaw();
    for (int c = 1; c < columnCount; ++c) {
      auto* columnHeader = static_cast<ThxSpreadSheetTableViewHeaderCellViewInfo*>(FColumnsHeader.Item(c));
      const TRect& cr = columnHeader->BoundsRaw();
      // A cell lies one pixel up and left of its headers: a column from 100 to 160 and a row from
      // 20 to 40 give 99 to 159 by 19 to 39.
      const TRect r(cr.Left - 1, rr.Top - 1, cr.Right - 1, rr.Bottom - 1);
      if (r.IsEmpty()) continue;
      // Before the first column and after the last one, the row may get a further cell from
      // outside the view whose text runs into it.
      if (c == 1) AddOverflowCell(row, rowHeader->Index(), columnHeader->Index(), false, r);
      AddCell(row, rowHeader->Index(), r, columnHeader->Index());
      if (c == columnCount - 1) AddOverflowCell(row, rowHeader->Index(), columnHeader->Index(), true, r);
    }
    rowHeader->LastCellIndex = FCells.Count() - 1;
  }
  ThxSpreadSheetTableViewHeaderCellViewInfo* previous = nullptr;
  for (ThxSpreadSheetTableViewHeaderCellViewInfo* rowHeader : rowHeaders) {
    CalculateBorders(previous, rowHeader);
    previous = rowHeader;
  }
  // The last row has no row below it, so its bottom borders are settled here with no neighbour
  // style.
  if (previous)
    for (int i = previous->FirstCellIndex; i <= previous->LastCellIndex; ++i) FCells.Cell(i)->SetBorder(bBottom, nullptr);
  // Runs after the borders, because it removes those that a text crosses and CalculateBorders
  // would set them again. A row without an item holds no cells and no text.
  for (ThxSpreadSheetTableViewHeaderCellViewInfo* rowHeader : rowHeaders)
    if (rowHeader->Item()) CalculateTextOverflow(rowHeader);
}

// Fills one cell of the grid: finds or creates its view info, ties it to its merged area, chooses
// the style, and calculates last, when bounds, cell and style are in place.
void ThxSpreadSheetTableViewInfo::AddCell(ThxSpreadSheetTableRow* ARow, int ARowIndex, const TRect& R, int AColumn)
{
  ThxSpreadSheetCell* cell = ARow ? ARow->GetCell(AColumn) : nullptr;
  ThxSpreadSheetTableViewCellViewInfo* viewInfo = FCells.Find(ARowIndex, AColumn);
  if (!viewInfo) viewInfo = FCells.AddCell(FCells.NewCell(this, ARowIndex, AColumn));
  ThxSpreadSheetTableViewMergedCellViewInfo* mergedViewInfo = nullptr;
  if (ThxSpreadSheetMergedCell* merged = View()->MergedCells().FindCell(ARowIndex, AColumn)) {
    mergedViewInfo = FMergedCells.Find(merged);
    // One view info serves the whole merged area and is made at the first of its cells that comes
    // up. That need not be the top left one, which may be scrolled away, so the area's bounds are
    // worked out from the rectangle of the cell at hand.
    if (!mergedViewInfo) {
      auto created = std::make_unique<ThxSpreadSheetTableViewMergedCellViewInfo>(this, merged);
      created->SetBounds(GetAreaBounds(ARowIndex, AColumn, R, merged->Area()), FCellsArea);
      const TRect& area = merged->Area();
      ThxSpreadSheetTableRow* topRow = View()->Rows().GetItem(area.Top);
      // Conditional formatting of the top-left cell formats the whole area (its parts copy the style).
      std::unique_ptr<ThxSpreadSheetConditionalFormattingStyleViewInfo> conditional;
      // The style is taken from the area's top left position even if that lies outside the view.
      const Ref<ThxSpreadSheetCellStyleHandle> shown = hxSpreadSheetCalculateConditionalStyle(
        View(), area.Top, area.Left, merged->ActiveCell(), ActualStyleHandle(topRow, area.Left, merged->ActiveCell()), conditional);
      created->SetStyleHandle(shown.Get());
      created->SetConditionalStyle(std::move(conditional));
      created->Calculate();
      mergedViewInfo = FMergedCells.AddMerged(std::move(created));
    }
  }
  viewInfo->SetMergedCell(mergedViewInfo);
  viewInfo->SetCell(cell);
  ThxSpreadSheetCellStyleHandle* handle = ActualStyleHandle(ARow, AColumn, cell);
  if (mergedViewInfo && mergedViewInfo->StyleHandle() != handle) {
    // A merged area is painted in its top-left cell's format; each part keeps its own borders.
    ThxSpreadSheetCellStyles& styles = View()->CellStyles();
    // Works on a clone, since the merged area's own style is shared and changing its borders would
    // change it everywhere.
    std::unique_ptr<ThxSpreadSheetCellStyleHandle> copy = mergedViewInfo->StyleHandle()->Clone();
    copy->SetBorders(handle->Borders());
    viewInfo->SetStyleHandle(styles.AddStyle(std::move(copy)).Get());
  } else {
    // Conditional formatting changes the style of a cell of its own (not of a merged area's part).
    std::unique_ptr<ThxSpreadSheetConditionalFormattingStyleViewInfo> conditional;
    const Ref<ThxSpreadSheetCellStyleHandle> shown = mergedViewInfo ? Ref<ThxSpreadSheetCellStyleHandle>(handle)
                                                                    : hxSpreadSheetCalculateConditionalStyle(View(), ARowIndex, AColumn, cell, handle, conditional);
    viewInfo->SetStyleHandle(shown.Get());
    viewInfo->SetConditionalStyle(std::move(conditional));
  }
  viewInfo->SetBounds(R, FCellsArea);
  viewInfo->Calculate();
  viewInfo->CalculateCellBounds();
}

// Looks for the nearest cell with a value outside the view, on the given side, and places it if
// its text may reach into the view. AColumn is the outermost visible column and R the rectangle of
// its cell. A row without cells has nothing to add.
void ThxSpreadSheetTableViewInfo::AddOverflowCell(ThxSpreadSheetTableRow* ARow, int ARowIndex, int AColumn, bool ARightSide,
                                                  const TRect& R)
{
  if (!ARow || !ARow->HasCells()) return;
  ThxSpreadSheetTableRowCells* cells = ARow->Cells();
  ThxSpreadSheetTableItems& columns = Columns();
  ThxSpreadSheetCell* found = nullptr;
  if (ARightSide) {
    for (ThxSpreadSheetCell* c = cells->FindAtOrAfter(AColumn + 1); c; c = cells->Next(c)) {
      // Hidden columns and empty cells do not stop a text, so the search passes over them.
      if (!columns.IsItemVisible(c->ColumnIndex()) || !c->HasValue()) continue;
      found = c;
      break;
    }
  } else {
    for (ThxSpreadSheetCell* c = AColumn > 0 ? cells->FindAtOrBefore(AColumn - 1) : nullptr; c; c = cells->Prev(c)) {
      if (!columns.IsItemVisible(c->ColumnIndex()) || !c->HasValue()) continue;
      found = c;
      break;
    }
  }
  if (!found) return;
  const int index = found->ColumnIndex();
  // The text of a merged cell stays within its area.
  if (View()->MergedCells().FindCell(ARowIndex, index)) return;
  // The cell next to the one found, on the side of the view, decides: if it holds a value, the
  // text ends there and the cell is not needed. The two tests cover that cell lying outside the
  // view and being the outermost visible column itself.
  const ThxSpreadSheetCell* blocker = cells->Find(ARightSide ? index - 1 : index + 1);
  if (blocker && blocker->HasValue() && (ARightSide ? index - 1 > AColumn : index + 1 < AColumn)) return;
  if (blocker && blocker->HasValue() && (ARightSide ? index - 1 == AColumn : index + 1 == AColumn)) return;
  const int size = columns.GetItemSize(index);
  TRect r;
  if (ARightSide) {
    // Skips the columns between. With visible column 10, a cell found in column 13 and columns of
    // 60 pixels, it starts 120 pixels after R; for column 11 the range is empty and it starts
    // directly at R.
    const int left = R.Right + int(columns.GetDistance(AColumn + 1, index - 1));
    r = TRect(left, R.Top, left + size, R.Bottom);
  } else {
    const int right = R.Left - int(columns.GetDistance(index + 1, AColumn - 1));
    r = TRect(right - size, R.Top, right, R.Bottom);
  }
  // Only the text of such a cell shows: it is placed but takes no part in borders or hits.
  ThxSpreadSheetTableViewCellViewInfo* viewInfo = FCells.AddCell(FCells.NewCell(this, ARowIndex, index));
  viewInfo->SetCell(found);
  viewInfo->SetIsOverflowCell(true);
  viewInfo->SetStyleHandle(found->StyleHandle());
  viewInfo->SetBounds(r, FCellsArea);
  viewInfo->Calculate();
  viewInfo->CalculateCellBounds();
  for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) viewInfo->SetBorderNone(side);
}

// Gives each pair of neighbours the style of the other side, so that both know which border
// applies to their common edge. A null style means there is no neighbour. APrev is the row header
// above, or null for the first row.
void ThxSpreadSheetTableViewInfo::CalculateBorders(ThxSpreadSheetTableViewHeaderCellViewInfo* APrev,
                                                   ThxSpreadSheetTableViewHeaderCellViewInfo* ARow)
{
  // The rows are not adjacent when hidden or scrolled rows lie between them. Then both edges are
  // treated as outer ones and do not share a border.
  if (APrev && APrev->Index() + 1 != ARow->Index()) {
    for (int i = APrev->FirstCellIndex; i <= APrev->LastCellIndex; ++i) FCells.Cell(i)->SetBorder(bBottom, nullptr);
    APrev = nullptr;
  }
  ThxSpreadSheetTableViewCellViewInfo* previousCell = nullptr;
  for (int i = ARow->FirstCellIndex; i <= ARow->LastCellIndex; ++i) {
    ThxSpreadSheetTableViewCellViewInfo* cell = FCells.Cell(i);
    // Cells from outside the view carry text alone; they must not become the neighbour of a
    // visible cell.
    if (cell->IsOverflowCell()) continue;
    if (!APrev) {
      cell->SetBorder(bTop, nullptr);
    } else if (ThxSpreadSheetTableViewCellViewInfo* above = FCells.Find(APrev->Index(), cell->Column())) {
      above->SetBorder(bBottom, cell->StyleHandle());
      cell->SetBorder(bTop, above->StyleHandle());
    } else {
      cell->SetBorder(bTop, nullptr);
    }
    // Columns pair up in the order in which they are laid out, so columns 2 and 4 share an edge
    // while column 3 is hidden. Rows differ here, as the gap test above shows.
    if (previousCell && previousCell->Column() < cell->Column()) {
      previousCell->SetBorder(bRight, cell->StyleHandle());
      cell->SetBorder(bLeft, previousCell->StyleHandle());
    } else {
      cell->SetBorder(bLeft, nullptr);
    }
    previousCell = cell;
  }
  if (previousCell) previousCell->SetBorder(bRight, nullptr);
}

// Decides how far a text wider than its cell may run. From the cell it walks outwards over empty
// neighbours, removes the borders it crosses, and stops at an occupied cell, at the end of the row
// or where the text ends. The content bounds are then cut to that limit.
void ThxSpreadSheetTableViewInfo::CalculateTextOverflow(ThxSpreadSheetTableViewHeaderCellViewInfo* ARow)
{
  // The cells of the row in column order (the overflow cells placed outside the view included).
  std::vector<ThxSpreadSheetTableViewCellViewInfo*> cells;
  for (int i = ARow->FirstCellIndex; i <= ARow->LastCellIndex; ++i) cells.push_back(FCells.Cell(i));
  std::sort(cells.begin(), cells.end(), [](auto* a, auto* b) { return a->Column() < b->Column(); });
  const int count = int(cells.size());
  // A neighbour stops the text when it shows something itself or is part of a merged area, even an
  // empty one.
  auto occupied = [](ThxSpreadSheetTableViewCellViewInfo* ACell) { return !ACell->DisplayText().isEmpty() || ACell->IsMerged(); };
  for (int i = 0; i < count; ++i) {
    ThxSpreadSheetTableViewCellViewInfo* cell = cells[std::size_t(i)];
    if (!cell->HasTextOverflow() || cell->IsMerged()) continue;
    TRect content = cell->ContentBounds();
    const TRect own = cell->OwnContentBounds();
    if (content.Right > own.Right) {
      int limit = content.Right;
      for (int j = i;; ++j) {
        ThxSpreadSheetTableViewCellViewInfo* walked = cells[std::size_t(j)];
        if (j == count - 1) {
          // At the last cell of the row the text may use that cell to its edge. If a text would
          // reach 300 and the last cell's content ends at 250, it is cut at 250. When the long
          // cell is itself the last, its own content bounds are in the comparison and the text is
          // not shortened.
          limit = std::min(limit, std::max(walked->ContentBounds().Right, walked->OwnContentBounds().Right));
          if (j > i) limit = std::max(limit, walked->OwnContentBounds().Right);
          break;
        }
        ThxSpreadSheetTableViewCellViewInfo* next = cells[std::size_t(j + 1)];
        if (occupied(next)) {
          // The next cell is occupied, so the text ends 2 pixels before the right edge of the last
          // free one: 157 for an edge at 159.
          limit = walked->BoundsRaw().Right - 2;
          break;
        }
        // The common edge is stored in both cells, so it has to be removed on both sides or the
        // line would still be drawn through the text.
        walked->SetBorderNone(bRight);
        next->SetBorderNone(bLeft);
        // The text ends within this cell; there is no need to go on and no cut.
        if (next->BoundsRaw().Right >= content.Right) {
          limit = content.Right;
          break;
        }
      }
      content.Right = std::min(content.Right, limit);
    }
    // The same walk to the left, for texts aligned right or centred. A centred text can need both
    // directions.
    if (content.Left < own.Left) {
      int limit = content.Left;
      for (int j = i;; --j) {
        ThxSpreadSheetTableViewCellViewInfo* walked = cells[std::size_t(j)];
        if (j == 0) {
          limit = std::max(limit, walked->OwnContentBounds().Left);
          if (j < i) limit = std::min(limit, walked->OwnContentBounds().Left);
          break;
        }
        ThxSpreadSheetTableViewCellViewInfo* prev = cells[std::size_t(j - 1)];
        if (occupied(prev)) {
          limit = walked->BoundsRaw().Left + 3;
          break;
        }
        walked->SetBorderNone(bLeft);
        prev->SetBorderNone(bRight);
        if (prev->BoundsRaw().Left <= content.Left) {
          limit = content.Left;
          break;
        }
      }
      content.Left = std::max(content.Left, limit);
    }
    cell->SetContentBounds(content);
  }
}

// ---------------------------------------------------------------------------------------------
// Geometry

void ThxSpreadSheetTableViewInfo::AnchorOrigin(bool AColumns, int AIndex)
{
  const ThxSpreadSheetTableItems& items = AColumns ? Columns() : Rows();
  TOriginCache& cache = AColumns ? FColumnOrigin : FRowOrigin;
  // Read before the cache is overwritten, since ItemOrigin may measure from the old anchor. The
  // default size and item count are stored along with it, so that ItemOrigin can notice a change
  // of either.
  const qint64 value = ItemOrigin(AColumns, AIndex);
  cache.Index = AIndex;
  cache.Value = value;
  cache.Valid = true;
  cache.DefaultSize = items.GetDefaultSize();
  cache.Count = items.Count();
}

// Returns the distance in pixels from the start of item 0 to the start of AIndex, without the
// frozen separator. A negative index counts as 0. It measures from the anchor when that is the
// shorter way, as summing a long sheet from its start in each call would be slow.
qint64 ThxSpreadSheetTableViewInfo::ItemOrigin(bool AColumns, int AIndex) const
{
  const ThxSpreadSheetTableItems& items = AColumns ? Columns() : Rows();
  const TOriginCache& cache = AColumns ? FColumnOrigin : FRowOrigin;
  AIndex = std::max(0, AIndex);
  const bool valid = cache.Valid && cache.DefaultSize == items.GetDefaultSize() && cache.Count == items.Count();
  // Below half the anchor's index the start of the sheet is nearer. With the anchor at 1000, item
  // 400 is summed from 0, while item 600 is found by going back from the anchor.
  if (!valid || (AIndex < cache.Index / 2)) return items.GetDistance(0, AIndex - 1);
  // From an anchor at 1000, item 1010 is the stored value plus the sizes of items 1000 to 1009.
  if (AIndex >= cache.Index) return cache.Value + items.GetDistance(cache.Index, AIndex - 1);
  return cache.Value - items.GetDistance(AIndex, cache.Index - 1);
}

// Cuts an area to what can matter on the screen, so that measuring a whole column does not sum the
// sheet. With rows 100 to 130 visible, rows 0 to 5000 become 99 to 131, and rows 5 to 20 become
// row 99 alone.
TRect ThxSpreadSheetTableViewInfo::ClipAreaToView(const TRect& AArea) const
{
  // An axis is cut to one item before and one after the visible range; a range wholly outside
  // becomes that one item (never shown).
  auto clip = [](int& AFirst, int& ALast, int ALow, int AHigh) {
    if (AFirst > AHigh) AFirst = ALast = AHigh;
    else if (ALast < ALow) AFirst = ALast = ALow;
    else {
      AFirst = std::max(AFirst, ALow);
      ALast = std::min(ALast, AHigh);
    }
  };
  TRect r = AArea;
  // An area that starts behind the frozen rows is cut at the scroll position, because the rows
  // between are out of sight. One that starts within them has to keep its beginning.
  const int rowLow = FrozenRow() >= 0 && r.Top > FrozenRow() ? FirstScrollableRow() - 1 : FVisibleCells.Top - 1;
  const int columnLow = FrozenColumn() >= 0 && r.Left > FrozenColumn() ? FirstScrollableColumn() - 1 : FVisibleCells.Left - 1;
  clip(r.Top, r.Bottom, std::max(0, rowLow), std::min(hxSpreadSheetMaxRowIndex, FVisibleCells.Bottom + 1));
  clip(r.Left, r.Right, std::max(0, columnLow), std::min(hxSpreadSheetMaxColumnIndex, FVisibleCells.Right + 1));
  return r;
}

TRect ThxSpreadSheetTableViewInfo::GetAreaAbsoluteBounds(const TRect& AArea) const
{
  const int separatorExtra = FrozenPaneSeparatorWidth() - 1;
  // Items behind the frozen ones stand further on by the separator, less the pixel it shares with
  // them: 2 pixels for a width of 3.
  const qint64 top = ItemOrigin(false, AArea.Top) + (FrozenRow() >= 0 && FrozenRow() < AArea.Top ? separatorExtra : 0);
  const qint64 left = ItemOrigin(true, AArea.Left) + (FrozenColumn() >= 0 && FrozenColumn() < AArea.Left ? separatorExtra : 0);
  const qint64 right = left + Columns().GetDistance(AArea.Left, AArea.Right);
  const qint64 bottom = top + Rows().GetDistance(AArea.Top, AArea.Bottom);
  // Sums are made in 64 bits; the limits bring them into the range of an int and leave room for
  // adding offsets afterwards.
  auto clampInt = [](qint64 v) { return int(std::clamp<qint64>(v, -1000000000, 1000000000)); };
  return TRect(clampInt(left), clampInt(top), clampInt(right), clampInt(bottom));
}

TRect ThxSpreadSheetTableViewInfo::GetAreaBounds(const TRect& AArea) const
{
  // A negative start or a reversed range gives an empty rectangle, which the callers treat as
  // nothing to show.
  if (AArea.Left < 0 || AArea.Top < 0 || AArea.Right < AArea.Left || AArea.Bottom < AArea.Top) return TRect();
  // Relative to the first visible row and column: positions far down the sheet stay cheap and
  // exact, the frozen separator's extra pixels included as the items' positions count them.
  const TRect a = GetAreaAbsoluteBounds(AArea);
  // The first visible column is the reference: its absolute origin falls on the left edge of the
  // cells. With an origin of 6000 and an edge at 40, an absolute position of 6120 comes out at
  // 160.
  const qint64 dx = qint64(FCellsArea.Left) - FFirstColumnOrigin;
  const qint64 dy = qint64(FCellsArea.Top) - FFirstRowOrigin;
  auto clampInt = [](qint64 v) { return int(std::clamp<qint64>(v, -1000000000, 1000000000)); };
  return TRect(clampInt(a.Left + dx), clampInt(a.Top + dy), clampInt(a.Right + dx), clampInt(a.Bottom + dy));
}

// Derives the bounds of an area from one of its cells, whose rectangle is known, by adding the
// sizes on the four sides. For columns 2 to 4 and a cell in column 3, it grows left by column 2
// and right by column 4. No position from the start of the sheet is needed.
TRect ThxSpreadSheetTableViewInfo::GetAreaBounds(int ARow, int AColumn, const TRect& ACellBounds, const TRect& AArea) const
{
  TRect r = ACellBounds;
  const ThxSpreadSheetTableItems& columns = Columns();
  const ThxSpreadSheetTableItems& rows = Rows();
  const int growLeft = AArea.Left < AColumn ? int(columns.GetDistance(AArea.Left, AColumn - 1)) : 0;
  const int growTop = AArea.Top < ARow ? int(rows.GetDistance(AArea.Top, ARow - 1)) : 0;
  const int growRight = AColumn < AArea.Right ? int(columns.GetDistance(AColumn + 1, AArea.Right)) : 0;
  const int growBottom = ARow < AArea.Bottom ? int(rows.GetDistance(ARow + 1, AArea.Bottom)) : 0;
  r = TRect(r.Left - growLeft, r.Top - growTop, r.Right + growRight, r.Bottom + growBottom);
  const int separatorWidth = FrozenPaneSeparatorWidth();
  if (FrozenRow() >= 0) {
    if (FrozenRow() < ARow && growTop > 0) r.Top += 1 - separatorWidth;
    else if (FrozenRow() >= ARow && growBottom > 0 && AArea.Bottom > FrozenRow()) r.Bottom += separatorWidth - 1;
  }
  if (FrozenColumn() >= 0) {
    if (FrozenColumn() < AColumn && growLeft > 0) r.Left += 1 - separatorWidth;
    else if (FrozenColumn() >= AColumn && growRight > 0 && AArea.Right > FrozenColumn()) r.Right += separatorWidth - 1;
  }
  return r;
}

// The top left corner decides per axis whether the rectangle belongs to the scrolled part. With
// the separator at 200 and an offset of 180, a left edge of 380 moves to 200, while one of 150
// stays.
TRect ThxSpreadSheetTableViewInfo::ContentRectToScreenRect(const TRect& R) const
{
  TRect result = R;
  if (FrozenRow() >= 0 && result.Top >= FFrozenRowSeparatorPosition) result = result.Offset(0, -FFirstScrollableRowOffset);
  if (FrozenColumn() >= 0 && result.Left >= FFrozenColumnSeparatorPosition) result = result.Offset(-FFirstScrollableColumnOffset, 0);
  return result;
}

TPoint ThxSpreadSheetTableViewInfo::GetContentOrigin() const
{
  // This is the sheet position that would fall on the control's zero point: an origin of 6000 with
  // the cells starting at 40 gives 5960.
  return TPoint(int(FFirstColumnOrigin - FCellsArea.Left), int(FFirstRowOrigin - FCellsArea.Top));
}

// Finds the item at a screen position along one axis. Before the start it returns AFirstIndex,
// which may be -1 to mean none, and past the end the last visible item.
int ThxSpreadSheetTableViewInfo::FindItemIndexAtPos(int APos, int AStart, int AFinish, bool AHorizontal, int AOffset,
                                                    int ASeparator, int ALastVisible, int AFirstIndex) const
{
  int result = AFirstIndex;
  if (APos >= AFinish) return ALastVisible;
  if (APos <= AStart) return result;
  // Behind the separator the position is moved to content coordinates, in which the headers are
  // stored.
  if (ASeparator >= 0 && APos > ASeparator + FrozenPaneSeparatorWidth() - 1) APos += AOffset;
  const ThxSpreadSheetCellViewInfoList& headers = AHorizontal ? FColumnsHeader : FRowsHeader;
  for (int i = AHorizontal ? 1 : 0; i < headers.Count(); ++i) {
    auto* header = static_cast<ThxSpreadSheetTableViewHeaderCellViewInfo*>(headers.Item(i));
    const TRect& r = header->BoundsRaw();
    const int from = AHorizontal ? r.Left : r.Top;
    const int to = AHorizontal ? r.Right : r.Bottom;
    if (to <= from) continue;
    result = header->Index();
    // Both ends belong to the header, so a position on the edge between two goes to the first of
    // them.
    if (APos >= from && APos <= to) break;
  }
  return result;
}

bool ThxSpreadSheetTableViewInfo::GetCellAtPoint(const TPoint& P, int& ARow, int& AColumn, bool AReturnNearestCell,
                                                 bool AVisibleAreaOnly)
{
  ARow = -1;
  AColumn = -1;
  Validate();
  // Leaves both results at -1. This early exit applies when the caller wants an exact hit; with
  // AReturnNearestCell a point outside is taken to the closest row and column.
  if (AVisibleAreaOnly && !AReturnNearestCell && !FCellsArea.Contains(P)) return false;
  // The cells' area may extend beyond the control, so its end is limited to what is on the screen.
  // The last argument decides whether a point before the first column gives that column or none.
  AColumn = FindItemIndexAtPos(P.X, FCellsArea.Left, std::min(FCellsArea.Right, FBounds.Right), true, FFirstScrollableColumnOffset,
                               FrozenColumn() >= 0 ? FFrozenColumnSeparatorPosition : -1, FVisibleCells.Right,
                               AReturnNearestCell ? FVisibleCells.Left : -1);
  ARow = FindItemIndexAtPos(P.Y, FCellsArea.Top, std::min(FCellsArea.Bottom, FBounds.Bottom), false, FFirstScrollableRowOffset,
                            FrozenRow() >= 0 ? FFrozenRowSeparatorPosition : -1, FVisibleCells.Bottom,
                            AReturnNearestCell ? FVisibleCells.Top : -1);
  return ARow >= 0 && AColumn >= 0;
}

// Returns the screen area in which the given cell's pane shows its cells, without the headers:
// behind the separator for a scrollable row or column, up to it for a frozen one.
TRect ThxSpreadSheetTableViewInfo::GetPaneContentBounds(int ARow, int AColumn) const
{
  TRect r = FCellsArea;
  r.Right = std::min(r.Right, FBounds.Right);
  r.Bottom = std::min(r.Bottom, FBounds.Bottom);
  const int separatorWidth = FrozenPaneSeparatorWidth();
  if (FrozenRow() >= 0) {
    if (ARow > FrozenRow()) r.Top = FFrozenRowSeparatorPosition + separatorWidth - 1;
    else r.Bottom = FFrozenRowSeparatorPosition + 1;
  }
  if (FrozenColumn() >= 0) {
    if (AColumn > FrozenColumn()) r.Left = FFrozenColumnSeparatorPosition + separatorWidth - 1;
    else r.Right = FFrozenColumnSeparatorPosition + 1;
  }
  return r;
}

int ThxSpreadSheetTableViewInfo::GetPaneCount() const
{
  const bool columns = FrozenColumn() >= 0, rows = FrozenRow() >= 0;
  return 1 + (columns ? 1 : 0) + (rows ? 1 : 0) + (columns && rows ? 1 : 0);
}

// The panes are numbered 0 for the frozen corner (or the whole view), 1 for the part below it, 2
// for the part to its right and 3 for the part scrolled both ways. Unlike GetPaneContentBounds,
// the headers are included.
TRect ThxSpreadSheetTableViewInfo::GetPaneBounds(int AIndex) const
{
  const int e = std::max(0, FrozenPaneSeparatorWidth() - 1);
  const bool columns = FrozenColumn() >= 0, rows = FrozenRow() >= 0;
  TRect r = FBounds;
  switch (AIndex) {
  case 0:
    if (rows) r.Bottom = FFrozenRowSeparatorPosition + e;
    if (columns) r.Right = FFrozenColumnSeparatorPosition + e;
    break;
  case 1:
    // With frozen columns alone there are two panes, and a loop up to GetPaneCount asks for 0 and
    // 1. Index 1 then stands for the right pane.
    if (!rows) return GetPaneBounds(2);
    r.Top = FFrozenRowSeparatorPosition + e;
    if (columns) r.Right = FFrozenColumnSeparatorPosition + e;
    break;
  case 2:
    if (!columns) return TRect();
    r.Left = FFrozenColumnSeparatorPosition + e;
    if (rows) r.Bottom = FFrozenRowSeparatorPosition + e;
    break;
  case 3:
    r.Left = FFrozenColumnSeparatorPosition + e;
    r.Top = FFrozenRowSeparatorPosition + e;
    break;
  }
  return r;
}

// The distance between the content and screen coordinates of a pane. The numbering and the
// redirection of index 1 must match GetPaneBounds, as Draw combines both by index.
TPoint ThxSpreadSheetTableViewInfo::GetPaneOffset(int AIndex) const
{
  const bool columns = FrozenColumn() >= 0, rows = FrozenRow() >= 0;
  switch (AIndex) {
  case 1:
    if (!rows) return GetPaneOffset(2);
    return TPoint(0, FFirstScrollableRowOffset);
  case 2: return columns ? TPoint(FFirstScrollableColumnOffset, 0) : TPoint();
  case 3: return TPoint(FFirstScrollableColumnOffset, FFirstScrollableRowOffset);
  default: return TPoint();
  }
}

int ThxSpreadSheetTableViewInfo::GetPaneAtPoint(const TPoint& P) const
{
  // A point in none of the panes counts as belonging to the first, whose offset is zero.
  for (int i = 0; i < GetPaneCount(); ++i)
    if (GetPaneBounds(i).Contains(P)) return i;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Scrolling

void ThxSpreadSheetTableViewInfo::RaiseScroll(Qt::Orientation AKind, int APosition)
{
  ThxCustomSpreadSheet* spreadSheet = View()->SpreadSheet();
  if (spreadSheet->OnScroll) spreadSheet->OnScroll(spreadSheet, AKind, APosition);
}

void ThxSpreadSheetTableViewInfo::SetFirstScrollableColumn(int AValue)
{
  const int frozen = FrozenColumn();
  // Every column can be reached: the last one may become the first scrollable one.
  AValue = std::clamp(AValue, frozen + 1, hxSpreadSheetMaxColumnIndex);
  const int previous = FirstScrollableColumn();
  // The scroll position lives in one of two places, depending on frozen columns, and
  // FirstScrollableColumn reads it back from the same one.
  if (frozen < 0) FVisibleCells.Left = AValue;
  else FFirstScrollableColumn = std::max(frozen + 1, AValue);
  // Asked before the layout is marked dirty: if it was valid until now, the coming pass is due to
  // scrolling alone and may keep the cached origins. If it was dirty already, the earlier answer
  // stands.
  FScrollPass = FScrollPass || !FIsDirty;
  if (FirstScrollableColumn() != previous) FIsDirty = true;
  // The event is also raised when the position is unchanged but a layout is still pending.
  if (FIsDirty) RaiseScroll(Qt::Horizontal, FirstScrollableColumn());
}

void ThxSpreadSheetTableViewInfo::SetFirstScrollableRow(int AValue)
{
  const int frozen = FrozenRow();
  AValue = std::clamp(AValue, frozen + 1, hxSpreadSheetMaxRowIndex);
  const int previous = FirstScrollableRow();
  if (frozen < 0) FVisibleCells.Top = AValue;
  else FFirstScrollableRow = std::max(frozen + 1, AValue);
  // Has to come before the dirty mark, as in the column version.
  FScrollPass = FScrollPass || !FIsDirty;
  if (FirstScrollableRow() != previous) FIsDirty = true;
  if (FIsDirty) RaiseScroll(Qt::Vertical, FirstScrollableRow());
}

// Answers for the edges by number: 0 and 1 are the first column and row of the visible range, 2
// and 3 the last ones that fit completely, 4 and 5 the first scrollable ones. With frozen items, 0
// and 1 give index 0.
int ThxSpreadSheetTableViewInfo::GetVisibleEdge(int AEdge)
{
  Validate();
  switch (AEdge) {
  case 0: return FVisibleCells.Left;
  case 1: return FVisibleCells.Top;
  case 2: return FLastVisibleColumn;
  case 3: return FLastVisibleRow;
  case 4: return FirstScrollableColumn();
  case 5: return FirstScrollableRow();
  default: return 0;
  }
}

// Scrolls so that AIndex becomes the first (edges 0 and 1) or the last visible item. It marks the
// layout dirty without running it; ChangeVisibleEdge does that as well.
void ThxSpreadSheetTableViewInfo::SetVisibleEdge(int AEdge, int AIndex)
{
  // Noted at the start because the calls below mark the layout dirty or run a pass, after which
  // the question could no longer be answered. It is put back at the end.
  const bool scrollPass = FScrollPass || !FIsDirty;
  const bool horizontal = AEdge == 0 || AEdge == 2;
  AIndex = std::clamp(AIndex, 0, horizontal ? hxSpreadSheetMaxColumnIndex : hxSpreadSheetMaxRowIndex);
  const int frozen = horizontal ? FrozenColumn() : FrozenRow();
  bool raised = false;
  if (AEdge == 0 || AEdge == 1) {
    // With frozen items the first scrollable one moves (the frozen part always shows).
    if (frozen >= 0) {
      if (horizontal) SetFirstScrollableColumn(AIndex);
      else SetFirstScrollableRow(AIndex);
      raised = true;
    } else if (horizontal) FVisibleCells.Left = AIndex;
    else FVisibleCells.Top = AIndex;
  } else {
    // The way back from the last item needs the current size of the scrollable area, so the layout
    // must be valid here.
    Validate();
    const int first = GetFirstIndexForLast(AIndex, horizontal);
    if (frozen < 0) {
      if (horizontal) FVisibleCells.Left = first;
      else FVisibleCells.Top = first;
    } else {
      if (horizontal) SetFirstScrollableColumn(first);
      else SetFirstScrollableRow(first);
      // The setter raises the event when the layout is dirty after it; this keeps the final
      // statement from raising it a second time.
      raised = FIsDirty;
    }
  }
  FIsDirty = true;
  FScrollPass = scrollPass;
  if (!raised) RaiseScroll(horizontal ? Qt::Horizontal : Qt::Vertical, horizontal ? FirstScrollableColumn() : FirstScrollableRow());
}

void ThxSpreadSheetTableViewInfo::ChangeVisibleEdge(int AEdge, int AIndex)
{
  SetVisibleEdge(AEdge, AIndex);
  Calculate();
  View()->Invalidate();
}

// Finds the first item to show so that AIndex is the last that fits. With 100 pixels and items of
// 30, index 10 goes back over 10, 9 and 8, leaving 10 pixels; item 7 would need more, so the
// result is 8.
int ThxSpreadSheetTableViewInfo::GetFirstIndexForLast(int AIndex, bool AHorizontal) const
{
  const ThxSpreadSheetTableItems& items = AHorizontal ? Columns() : Rows();
  const int frozen = AHorizontal ? FrozenColumn() : FrozenRow();
  int space = AHorizontal ? std::min(FScrollableArea.Right, FBounds.Right) - FScrollableArea.Left
                          : std::min(FScrollableArea.Bottom, FBounds.Bottom) - FScrollableArea.Top;
  int i = std::max(frozen + 1, AIndex);
  if (i == frozen + 1) return i;
  while (i > frozen && space > 0) {
    space -= items.GetItemSize(i);
    if (space > 0) --i;
    else if (space < 0) {
      ++i;
      while (i < AIndex && items.GetItemSize(i) <= 0) ++i;
    }
  }
  // An item larger than the whole space would end one past AIndex; the limit returns AIndex
  // itself.
  return std::max(frozen + 1, std::min(i, AIndex));
}

void ThxSpreadSheetTableViewInfo::DoScroll(Qt::Orientation AKind, int AScrollCode, int& AScrollPos)
{
  // The end of a scroll action moves nothing, and the caller's position stays as it is.
  if (AScrollCode == scEndScroll) return;
  const bool horizontal = AKind == Qt::Horizontal;
  ThxSpreadSheetTableItems& items = horizontal ? Columns() : Rows();
  const int frozen = horizontal ? FrozenColumn() : FrozenRow();
  const int maxIndex = items.GetMaxItemIndex();
  int a = horizontal ? FirstScrollableColumn() : FirstScrollableRow();
  switch (AScrollCode) {
  case scLineUp:
  case scLineDown: {
    const int step = AScrollCode == scLineUp ? -1 : 1;
    // A line step passes over hidden items, which would otherwise seem to do nothing. If no
    // visible item is left in that direction, the position stays.
    int next = a + step;
    while (next > frozen && next <= maxIndex && !items.IsItemVisible(next)) next += step;
    if (next > frozen && next <= maxIndex) a = next;
    break;
  }
  case scPageUp: {
    const int previous = items.GetNextVisibleItemIndex(a, false);
    // The item just before the current first one becomes the last of the new page.
    if (previous > frozen) a = GetFirstIndexForLast(previous, horizontal);
    break;
  }
  case scPageDown:
    // The visible count includes the frozen items, which do not scroll. With 10 columns visible
    // and column 1 the last frozen, the step is 8; without frozen columns frozen is -1 and the
    // step is the full 10.
    a += (horizontal ? FVisibleColumnCount : FVisibleRowCount) - frozen - 1;
    break;
  case scTrack:
  case scPosition:
    // The scroll bar counts from the first scrollable item, so position 0 stands for the one right
    // after the frozen part.
    a = frozen + AScrollPos + 1;
    break;
  case scTop:
    a = frozen + 1;
    break;
  default:
    break;
  }
  if (horizontal) SetFirstScrollableColumn(a);
  else SetFirstScrollableRow(a);
  AScrollPos = horizontal ? HScrollBarPos() : VScrollBarPos();
}

void ThxSpreadSheetTableViewInfo::Scroll(Qt::Orientation AKind, int AScrollCode, int& AScrollPos)
{
  if (AScrollCode == scEndScroll) return;
  DoScroll(AKind, AScrollCode, AScrollPos);
  // Runs the layout at once when the position has changed; a step that led nowhere costs neither a
  // pass nor a repaint.
  if (FIsDirty) {
    Calculate();
    View()->Invalidate();
  }
  AScrollPos = AKind == Qt::Horizontal ? HScrollBarPos() : VScrollBarPos();
}

void ThxSpreadSheetTableViewInfo::InitScrollBars()
{
  ThxCustomSpreadSheet* spreadSheet = View()->SpreadSheet();
  ThxSpreadSheetTableViewOptions& options = View()->Options();
  spreadSheet->SetScrollBarInfo(Qt::Vertical, 0, TotalRowCount(), 1, FVisibleRowCount, VScrollBarPos(),
                                options.ActualVerticalScrollBar());
  spreadSheet->SetScrollBarInfo(Qt::Horizontal, 0, TotalColumnCount(), 1, FVisibleColumnCount, HScrollBarPos(),
                                options.ActualHorizontalScrollBar());
}

// ---------------------------------------------------------------------------------------------
// Hit test and states

void ThxSpreadSheetTableViewInfo::InitHitTest(ThxSpreadSheetHitTest& AHitTest)
{
  AHitTest.Clear();
  // A stale layout gives no hit at all. It is not recalculated from here, so the result is merely
  // cleared until the pending changes have been laid out.
  if (FIsDirty || !View()->Changes().Empty()) return;
  const TPoint p = AHitTest.HitPoint();
  if (!FBounds.Contains(p)) return;
  const TPoint offset = GetPaneOffset(GetPaneAtPoint(p));
  // The top outline scrolls sideways alone, so the point is shifted along that axis only; the left
  // outline gets the vertical shift instead. The actual hit point has to be set again before each
  // group of tests.
  AHitTest.SetActualHitPoint(TPoint(p.X + offset.X, p.Y));
  if (FGroupingAreaTop && FGroupingAreaTop->InitHitTest(AHitTest)) return;
  AHitTest.SetActualHitPoint(TPoint(p.X, p.Y + offset.Y));
  if (FGroupingAreaLeft && FGroupingAreaLeft->InitHitTest(AHitTest)) return;
  AHitTest.SetActualHitPoint(p + offset);
  // A focused drawing object hides the cells' selection.
  const bool cellSelection = !View()->Containers().FocusedContainer();
  // Tested early, so that the selection's frame can be grasped even where it lies over cells and
  // drawing objects.
  if (cellSelection && FSelectionCell->InitHitTest(AHitTest)) return;
  // Headers are tested at the point shifted only along their own axis.
  AHitTest.SetActualHitPoint(TPoint(p.X + offset.X, p.Y));
  if (FColumnsHeader.CalculateHitTest(AHitTest)) return;
  AHitTest.SetActualHitPoint(TPoint(p.X, p.Y + offset.Y));
  if (FRowsHeader.CalculateHitTest(AHitTest)) return;
  AHitTest.SetActualHitPoint(p + offset);
  // From here on the order is the reverse of the painting in DrawCells: what is drawn last lies on
  // top and is asked first.
  if (FCellsArea.Contains(p) && FContainerViewInfos->CalculateHitTest(AHitTest)) return;
  if (FCellsOverlay.CalculateHitTest(AHitTest, true)) return;
  if (FCellsArea.Contains(p) && FCells.CalculateHitTest(AHitTest)) return;
  // The separator bars are stored in screen coordinates, so they are tested at the unshifted
  // point.
  AHitTest.SetActualHitPoint(p);
  if (FBackgroundCells.CalculateHitTest(AHitTest)) return;
  AHitTest.SetHitCode(hcBackground, true);
}

void ThxSpreadSheetTableViewInfo::UpdateState()
{
  FRowsHeader.UpdateState();
  FColumnsHeader.UpdateState();
  FContainerViewInfos->UpdateState();
  CalculateSelection();
}

void ThxSpreadSheetTableViewInfo::CalculateSelection()
{
  const ThxSpreadSheetTableViewSelection& selection = View()->Selection();
  const TPoint focused = selection.FocusedCellPosition();
  // X is the column and Y the row. The lookup gives null when the focused cell is outside the
  // view, and the selection copes with that, as it works from the model's positions.
  FFocusedCell = FCells.Find(focused.Y, focused.X);
  FSelectionCell->Calculate();
}

// ---------------------------------------------------------------------------------------------
// Painting

void ThxSpreadSheetTableViewInfo::Draw(hxCanvas& ACanvas)
{
  Validate();
  ++FPaintCount;
  const int zoom = View()->GetZoomFactor();
  const QTransform saved = ACanvas.WorldTransform();
  // The layout is made in unzoomed units and the scale is applied to the canvas, so a zoom of 150
  // multiplies by 1.5 without a new layout.
  if (zoom != 100) ACanvas.SetWorldTransform(QTransform(saved).scale(zoom / 100.0, zoom / 100.0));
  try {
    for (int i = 0; i < GetPaneCount(); ++i) DrawPane(ACanvas, GetPaneOffset(i), GetPaneBounds(i));
    // Removes the painted sheet from the clip, so that what the caller paints next fills the rest
    // alone. It runs before the transform is restored, because the rectangle is in unzoomed units.
    ACanvas.ExcludeClipRect(TRect(FBounds.Left, FBounds.Top, FCellsArea.Right, FCellsArea.Bottom));
  } catch (...) {
    ACanvas.SetWorldTransform(saved);
    throw;
  }
  ACanvas.SetWorldTransform(saved);
}

// Paints one pane: the separator bars in screen coordinates, then cells, column headers and row
// headers under different shifts, and last the corner.
void ThxSpreadSheetTableViewInfo::DrawPane(hxCanvas& ACanvas, const TPoint& AOffset, const TRect& R)
{
  if (R.IsEmpty()) return;
  ACanvas.SaveClipRegion();
  ACanvas.IntersectClipRect(R);
  // The bars come first because they take themselves out of the clip region, and everything after
  // them paints around.
  FBackgroundCells.Draw(ACanvas);
  const QTransform saved = ACanvas.WorldTransform();
  ACanvas.SetWorldTransform(QTransform(saved).translate(-AOffset.X, -AOffset.Y));
  // The cells of this pane in its content frame.
  DrawCells(ACanvas);
  // Headers shift only along their own axis.
  ACanvas.SetWorldTransform(QTransform(saved).translate(-AOffset.X, 0));
  if (FGroupingAreaTop) {
    FGroupingAreaTop->Draw(ACanvas, dsFirst);
    FGroupingAreaTop->Cells().Draw(ACanvas);
  }
  ACanvas.SaveClipRegion();
  // The clip is given in the shifted coordinates, so the offset is added to keep it at the same
  // place on the screen. Without it, scrolled headers would run over the corner.
  ACanvas.IntersectClipRect(TRect(FCellsArea.Left + AOffset.X, FBounds.Top, FBounds.Right + AOffset.X, FCellsArea.Top));
  // Starts at 1, as item 0 is the corner, which must not scroll and is drawn below without a
  // shift.
  for (int i = 1; i < FColumnsHeader.Count(); ++i) FColumnsHeader.Item(i)->Draw(ACanvas, dsFirst);
  ACanvas.RestoreClipRegion();
  ACanvas.SetWorldTransform(QTransform(saved).translate(0, -AOffset.Y));
  if (FGroupingAreaLeft) {
    FGroupingAreaLeft->Draw(ACanvas, dsFirst);
    FGroupingAreaLeft->Cells().Draw(ACanvas);
  }
  ACanvas.SaveClipRegion();
  ACanvas.IntersectClipRect(TRect(FBounds.Left, FCellsArea.Top + AOffset.Y, FCellsArea.Left, FBounds.Bottom + AOffset.Y));
  FRowsHeader.Draw(ACanvas);
  ACanvas.RestoreClipRegion();
  ACanvas.SetWorldTransform(saved);
  if (FColumnsHeader.Count() > 0) FColumnsHeader.Item(0)->Draw(ACanvas, dsFirst);
  // The corner between the two grouping areas belongs to neither: it takes their background.
  if (FGroupingAreaTop && FGroupingAreaLeft)
    ACanvas.FillRect(TRect(FBounds.Left, FBounds.Top, FGroupingAreaLeft->Bounds().Right, FGroupingAreaTop->Bounds().Bottom),
                     hxLookAndFeelPainter().DefaultHeaderColor());
  ACanvas.RestoreClipRegion();
  // Excluded after the restore, so that it lasts: the panes that follow cannot paint over this
  // one.
  ACanvas.ExcludeClipRect(R);
}

namespace {

// The cells of a paint worth painting on several threads.
constexpr std::size_t kBandedCellCount = 64;
// How far (device pixels) a cell's lines reach outside its clip rectangle at most, with room.
constexpr int kBandMargin = 8;

} // namespace

// Paints the layers of one pane from bottom to top: fills, merged areas' first stage, selection
// fill, borders and texts, selection frame, clipboard frame, overlays, drawing objects. Bands on
// several threads may replace a single run within a layer, but the layers are kept apart, as the
// selection has to lie between fills and texts.
void ThxSpreadSheetTableViewInfo::DrawCells(hxCanvas& ACanvas)
{
  ACanvas.SaveClipRegion();
  ACanvas.IntersectClipRect(FCellsArea);
  ACanvas.SaveClipRegion();
  // A focused drawing object hides the cells' selection.
  const bool cellSelection = !View()->Containers().FocusedContainer();
  // A screen of cells is painted in bands on several threads (each pixel by one band, in the
  // order of one thread), the fills and lines of those that can be, and the texts when all can be.
  const TRect box = ACanvas.ClipBox();
  const ThxSpreadSheetViewControl* control = FViewControl;
  // With a custom-draw handler for cells, the cells are painted on the calling thread, since the
  // handler's code is not made for several threads.
  const bool customDraw = control && (control->HasCustomDrawTableViewCell() || control->OnCustomDrawTableViewCommonCell);
  bool cellsAnyThread = !customDraw;
  bool textsAnyThread = true;
  std::vector<ThxSpreadSheetTableViewCellViewInfo*> texts;
  texts.reserve(std::size_t(FCells.Count()));
  const ThxSpreadSheetViewTextService& textService = hxSpreadSheetViewTextService();
  for (int i = 0; i < FCells.Count(); ++i) {
    // (Cell calculates the view info: the bands only read it.)
    ThxSpreadSheetTableViewCellViewInfo* cell = FCells.Cell(i);
    cellsAnyThread = cellsAnyThread && cell->DrawsOnAnyThread();
    // Texts are chosen by their content bounds and not by their cell, as a long text can reach
    // into the clip box from a cell outside it.
    if (cell->DisplayText().isEmpty() || !cell->ContentBounds().Intersects(box)) continue;
    texts.push_back(cell);
    textsAnyThread = textsAnyThread && textService.DrawsOnAnyThread(*cell);
  }
  const bool banded = std::size_t(FCells.Count()) >= kBandedCellCount;
  // The cells a stage paints, as one thread would choose them (against the whole clip: a cell's
  // lines may cross into the next band); a band skips those far from its rows.
  std::vector<ThxSpreadSheetTableViewCellViewInfo*> painted;
  auto choose = [&](ThxSpreadSheetDrawingStage AStage) {
    painted.clear();
    for (int i = 0; i < FCells.Count(); ++i)
      if (FCells.Cell(i)->DrawsStage(ACanvas, AStage)) painted.push_back(FCells.Cell(i));
  };
  auto drawCells = [&painted](hxCanvas& ACellCanvas, ThxSpreadSheetDrawingStage AStage) {
    // A band also takes cells a little above and below it, since their lines can cross its edge. A
    // band of rows 100 to 199 looks at cells from 92 to 207.
    const QRect rows = ACellCanvas.ClipRegion().boundingRect().adjusted(0, -kBandMargin, 0, kBandMargin);
    for (ThxSpreadSheetTableViewCellViewInfo* cell : painted) {
      const TRect r = ACellCanvas.LogicalToDevice(cell->ClipRect());
      if (r.Bottom >= rows.top() && r.Top <= rows.bottom()) cell->DrawOnAnyThread(ACellCanvas, AStage);
    }
  };
  const auto drawTexts = [&texts](hxCanvas& ACellCanvas) {
    for (ThxSpreadSheetTableViewCellViewInfo* cell : texts) cell->DrawText(ACellCanvas);
  };
  if (banded && cellsAnyThread) {
    choose(dsFirst);
    ACanvas.PaintInBands([&](hxCanvas& ACellCanvas) { drawCells(ACellCanvas, dsFirst); });
  } else {
    FCells.Draw(ACanvas, dsFirst);
  }
  // The data bars and icons of merged areas lie on their parts' fills, under the selection.
  FMergedCells.Draw(ACanvas, dsFirst);
  if (cellSelection) FSelectionCell->Draw(ACanvas, dsFirst);
  // The texts after every border; a cell of a merged area has none of its own.
  if (banded && cellsAnyThread) choose(dsSecond);
  // Lines and texts can share one run here: within a band the lines are finished before its texts
  // begin, so no line is drawn over a text.
  if (banded && cellsAnyThread && textsAnyThread) {
    ACanvas.PaintInBands([&](hxCanvas& ACellCanvas) {
      drawCells(ACellCanvas, dsSecond);
      drawTexts(ACellCanvas);
    });
  } else {
    // Otherwise the two are separate runs, and the lines of all cells are done before the first
    // text.
    if (banded && cellsAnyThread) ACanvas.PaintInBands([&](hxCanvas& ACellCanvas) { drawCells(ACellCanvas, dsSecond); });
    else FCells.Draw(ACanvas, dsSecond);
    if (banded && textsAnyThread) ACanvas.PaintInBands(drawTexts);
    else drawTexts(ACanvas);
  }
  FMergedCells.Draw(ACanvas, dsSecond);
  // Ends the inner clip, so that nothing the cells did to it cuts the selection frame and the
  // overlays; the outer one still keeps them inside the cells' area.
  ACanvas.RestoreClipRegion();
  if (cellSelection) FSelectionCell->Draw(ACanvas, dsSecond);
  DrawAreaFrames(ACanvas);
  FCellsOverlay.Draw(ACanvas);
  FContainerViewInfos->Draw(ACanvas);
  ACanvas.RestoreClipRegion();
}

void ThxSpreadSheetTableViewInfo::DrawAreaFrames(hxCanvas& ACanvas)
{
  const ThxSpreadSheetClipboardArea& clipboard = View()->SpreadSheet()->ClipboardArea();
  // The clipboard is shared by the sheets of the control, so the frame shows on the sheet the area
  // was copied from.
  if (clipboard.IsEmpty() || clipboard.View != View()) return;
  // Shifted by one pixel like the cells, so the dashes run along their borders. The colour is the
  // selection's fill, which CalculateSelection has set by the time of painting.
  const TRect r = GetAreaBounds(clipboard.Area).Offset(-1, -1);
  hxSpreadSheetDrawCellBorders(ACanvas, r, FSelectionCell->FillColor(), sscbsMediumDashed, FContentColor);
}
