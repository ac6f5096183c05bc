#include "printing/spreadsheet/ps_spreadsheet_link_core.h"

#include "printing/excel_edge_patterns.h"
#include "printing/excel_fill_patterns.h"
#include "printing/ps_emf_reader.h"
#include "printing/ps_texts.h"

#include "platform/core/font_metrics.h"
#include "platform/core/hx_exception.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_scales.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/cell_text_fit.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

ThxSpreadSheetContainerImageFunc& ContainerImageFunc()
{
  static ThxSpreadSheetContainerImageFunc func;
  return func;
}

ThxSpreadSheetContainerTextImageFunc& ContainerTextImageFunc()
{
  static ThxSpreadSheetContainerTextImageFunc func;
  return func;
}

TColor OrWindow(TColor AColor) { return AColor == clDefault ? clWindow : AColor; }

bool IsDefaultOrNone(int AStyle) { return AStyle == sscbsDefault || AStyle == sscbsNone; }

// The style of a sheet position without asking for a cell: the cell's, else the row's or column's.
ThxSpreadSheetCellStyleHandle* ActualStyle(const ThxSpreadSheetTableView& ASheet, int ARow, int AColumn,
                                           const ThxSpreadSheetCell* ACell)
{
  return ASheet.GetActualCellStyleHandle(ARow, AColumn, ACell);
}

// The row or column under a distance from the sheet's origin (hidden ones take no room), with the
// distance's offset into it.
int ItemAtDistance(const ThxSpreadSheetTableItems& AItems, int APos, int* AOffset = nullptr)
{
  qint64 start = 0;
  const int last = AItems.GetMaxItemIndex();
  for (int i = 0; i <= last; ++i) {
    const int size = AItems.IsItemVisible(i) ? AItems.GetItemSize(i) : 0;
    if (APos < start + size || i == last) {
      if (AOffset) *AOffset = int(APos - start);
      return i;
    }
    start += size;
  }
  return last;
}

}  // namespace

void hxSetSpreadSheetReportContainerImage(ThxSpreadSheetContainerImageFunc AFunc) { ContainerImageFunc() = std::move(AFunc); }
void hxSetSpreadSheetReportContainerTextImage(ThxSpreadSheetContainerTextImageFunc AFunc) { ContainerTextImageFunc() = std::move(AFunc); }

ThxSpreadSheetAbstractReportLink::ThxSpreadSheetAbstractReportLink() = default;

ThxSpreadSheetAbstractReportLink::~ThxSpreadSheetAbstractReportLink() = default;

ThxCustomSpreadSheet* ThxSpreadSheetAbstractReportLink::SpreadSheet() const
{
  return static_cast<ThxCustomSpreadSheet*>(Component());
}

ThxSpreadSheetTableView* ThxSpreadSheetAbstractReportLink::Sheet() const
{
  // A build asks for the sheet for every cell: it keeps the one it started with.
  if (FBuildingSheet) return FBuildingSheet;
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  return spreadSheet ? spreadSheet->ActiveSheetAsTable() : nullptr;
}

void ThxSpreadSheetAbstractReportLink::SetSpreadSheet(ThxCustomSpreadSheet* ASpreadSheet, const QString& AName)
{
  SetComponent(ASpreadSheet, AName);
}

// --- Used range

void ThxSpreadSheetAbstractReportLink::ScanUsedRange() const
{
  if (FUsedColumnCount >= 0) return;
  int lastColumn = 0, lastRow = 0;
  ThxSpreadSheetTableView* sheet = Sheet();
  if (sheet) {
    ThxSpreadSheetCellStyleHandle* defaultStyle = SpreadSheet()->CellStyles().DefaultStyle();
    auto emptyText = [](const ThxSpreadSheetCell* ACell) {
      return ACell->IsEmpty() || (ACell->DataType() == cdtString && ACell->AsString().isEmpty());
    };
    // The default style's fill and the three other sides of a border that alone makes a cell used.
    auto sameFill = [&](const ThxSpreadSheetCellStyleHandle* AStyle) {
      const ThxSpreadSheetBrushHandle* a = AStyle->Brush();
      const ThxSpreadSheetBrushHandle* b = defaultStyle->Brush();
      return a->BackgroundColor() == b->BackgroundColor() && a->ForegroundColor() == b->ForegroundColor() && a->Style() == b->Style();
    };
    // An empty cell prints nothing unless its format shows: a fill, a border or a diagonal of its
    // own (a font, a number format or an alignment of an empty cell shows nothing).
    auto visibleFormat = [&](const ThxSpreadSheetCellStyleHandle* AStyle) {
      if (AStyle == defaultStyle) return false;
      if (!sameFill(AStyle)) return true;
      const ThxSpreadSheetBordersHandle* own = AStyle->Borders();
      const ThxSpreadSheetBordersHandle* def = defaultStyle->Borders();
      if (own->HasDiagonals()) return true;
      for (TkxBorder side : {bLeft, bTop, bRight, bBottom})
        if (own->BorderStyle(side) != def->BorderStyle(side) && own->BorderStyle(side) != sscbsDefault &&
            own->BorderStyle(side) != sscbsNone)
          return true;
      return false;
    };
    auto isBlank = [&](ThxSpreadSheetCell* ACell) { return emptyText(ACell) && !visibleFormat(ACell->StyleHandle()); };
    auto onlyBorder = [&](const ThxSpreadSheetCell* ACell, TkxBorder ASide) {
      const ThxSpreadSheetCellStyleHandle* style = ACell->StyleHandle();
      if (!emptyText(ACell) || !sameFill(style)) return false;
      const ThxSpreadSheetBordersHandle* own = style->Borders();
      const ThxSpreadSheetBordersHandle* def = defaultStyle->Borders();
      if (own->HasDiagonals()) return false;
      for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
        const bool equal = own->BorderColor(side) == def->BorderColor(side) && own->BorderStyle(side) == def->BorderStyle(side);
        if (equal == (side == ASide)) return false;
      }
      return true;
    };
    ThxSpreadSheetTableRows& rows = sheet->Rows();
    // Columns: each row's last cell that is not blank.
    for (int p = 0; p < rows.Count(); ++p) {
      auto* row = static_cast<ThxSpreadSheetTableRow*>(rows.ItemAt(p));
      const ThxSpreadSheetTableRowCells& cells = *row->Cells();
      for (int i = cells.Count() - 1; i >= 0; --i) {
        ThxSpreadSheetCell* cell = cells.ItemAt(i);
        if (isBlank(cell)) continue;
        int column = cell->ColumnIndex();
        if (column > 0 && onlyBorder(cell, bLeft)) --column;
        lastColumn = std::max(lastColumn, column);
        break;
      }
    }
    // Rows: the last row holding a cell that is not blank.
    for (int p = rows.Count() - 1; p >= 0; --p) {
      auto* row = static_cast<ThxSpreadSheetTableRow*>(rows.ItemAt(p));
      const ThxSpreadSheetTableRowCells& cells = *row->Cells();
      bool used = false, onlyTopBorders = true;
      for (int i = 0; i < cells.Count(); ++i) {
        ThxSpreadSheetCell* cell = cells.ItemAt(i);
        if (isBlank(cell)) continue;
        used = true;
        if (!onlyBorder(cell, bTop)) onlyTopBorders = false;
      }
      if (!used) continue;
      lastRow = row->Index() > 0 && onlyTopBorders ? row->Index() - 1 : row->Index();
      break;
    }
    for (int i = 0; i < sheet->MergedCells().Count(); ++i) {
      const TRect& area = sheet->MergedCells().GetItem(i)->Area();
      lastColumn = std::max(lastColumn, area.Right);
      lastRow = std::max(lastRow, area.Bottom);
    }
    // The cells printable containers cover.
    ThxSpreadSheetContainers& containers = sheet->Containers();
    for (int i = 0; i < containers.Count(); ++i) {
      ThxSpreadSheetContainer* container = containers.Item(i);
      if (!CanPrintContainer(*container)) continue;
      const TRect bounds = container->Calculator().CalculateBounds();
      // The cells under the bottom-right corner's last pixel.
      const int right = ItemAtDistance(sheet->Columns(), std::max(bounds.Right - 1, 0));
      const int bottom = ItemAtDistance(sheet->Rows(), std::max(bounds.Bottom - 1, 0));
      lastColumn = std::max(lastColumn, std::max(right, 0));
      lastRow = std::max(lastRow, std::max(bottom, 0));
    }
  }
  FUsedColumnCount = lastColumn + 1;
  FUsedRowCount = lastRow + 1;
}

int ThxSpreadSheetAbstractReportLink::UsedColumnCount() const
{
  ScanUsedRange();
  const int result = FUsedColumnCount;
  if (!FBuilding) FUsedColumnCount = FUsedRowCount = -1;
  return result;
}

int ThxSpreadSheetAbstractReportLink::UsedRowCount() const
{
  ScanUsedRange();
  const int result = FUsedRowCount;
  if (!FBuilding) FUsedColumnCount = FUsedRowCount = -1;
  return result;
}

bool ThxSpreadSheetAbstractReportLink::DataProviderPresent() const
{
  // The used range always holds column A and row 1: every sheet has something to print.
  return TAbstracthxGridReportLink::DataProviderPresent() && Sheet() != nullptr;
}

QString ThxSpreadSheetAbstractReportLink::GetActivationErrorText() const
{
  if (Component()) return hxCoreLoadLocalizedResString(shxDataToPrintDoesNotExist);
  return TAbstracthxGridReportLink::GetActivationErrorText();
}

// --- Counts and the printed part

int ThxSpreadSheetAbstractReportLink::GetColCount() const
{
  if (FColCount > 0) return FColCount;
  const int result = HasSelectedArea() ? GetSelectionRect().Right + 1 : UsedColumnCount() + 1;
  if (FBuilding) FColCount = result;
  return result;
}

int ThxSpreadSheetAbstractReportLink::GetRowCount() const
{
  if (FRowCount > 0) return FRowCount;
  const int result = HasSelectedArea() ? GetSelectionRect().Bottom + 1 : UsedRowCount() + 1;
  if (FBuilding) FRowCount = result;
  return result;
}

TRect ThxSpreadSheetAbstractReportLink::PrintedPart() const
{
  if (HasSelectedArea()) return GetSelectionRect();
  return TRect(1, 1, GetColCount() - 1, GetRowCount() - 1);
}

bool ThxSpreadSheetAbstractReportLink::IsColPrinted(int ACol) const
{
  if (!HasSelectedArea()) return ACol < GetColCount();
  const TRect part = GetSelectionRect();
  return ACol >= part.Left && ACol <= part.Right;
}

bool ThxSpreadSheetAbstractReportLink::IsRowPrinted(int ARow) const
{
  if (!HasSelectedArea()) return ARow < GetRowCount();
  const TRect part = GetSelectionRect();
  return ARow >= part.Top && ARow <= part.Bottom;
}

bool ThxSpreadSheetAbstractReportLink::IsColVisible(int ACol) const
{
  if (IsFixed(ACol, 1)) return GetShowHeadings();
  const ThxSpreadSheetTableView* sheet = Sheet();
  return !sheet || sheet->Columns().IsItemVisible(ACol - 1);
}

bool ThxSpreadSheetAbstractReportLink::IsRowVisible(int ARow) const
{
  if (IsFixed(1, ARow)) return GetShowHeadings();
  const ThxSpreadSheetTableView* sheet = Sheet();
  return !sheet || sheet->Rows().IsItemVisible(ARow - 1);
}

bool ThxSpreadSheetAbstractReportLink::IsNearMostLeftCell(int ACol) const
{
  if (GetShowHeadings() && HasSelectedArea()) return ACol == GetSelectionRect().Left;
  return ACol == 1;
}

bool ThxSpreadSheetAbstractReportLink::IsNearMostTopCell(int ARow) const
{
  if (GetShowHeadings() && HasSelectedArea()) return ARow == GetSelectionRect().Top;
  return ARow == 1;
}

// --- Cells and styles

ThxSpreadSheetCell* ThxSpreadSheetAbstractReportLink::GetCellObject(int ACol, int ARow) const
{
  if (IsFixed(ACol, ARow)) return nullptr;
  const ThxSpreadSheetTableView* sheet = Sheet();
  if (!sheet) return nullptr;
  if (!FBuilding || !IsColPrinted(ACol)) return sheet->GetCell(ARow - 1, ACol - 1);
  // The items of a row ask for its cells one after the other: the row found last comes first.
  if (FLastCellsRow == ARow && FLastCells) return FindRowCell(*FLastCells, ACol);
  auto it = FCellObjects.find(ARow);
  if (it == FCellObjects.end()) {
    // The row's cells of the printed columns, each fetched once.
    TRowCells cells;
    if (const ThxSpreadSheetTableRow* row = sheet->Rows().GetItem(ARow - 1)) {
      const TRect part = PrintedPart();
      row->Cells()->ForEachInRange(part.Left - 1, part.Right - 1, [&](ThxSpreadSheetCell* ACell) {
        cells.emplace_back(ACell->ColumnIndex() + 1, ACell);
      });
    }
    it = FCellObjects.emplace(ARow, std::move(cells)).first;
  }
  FLastCellsRow = ARow;
  FLastCells = &it->second;
  return FindRowCell(it->second, ACol);
}

ThxSpreadSheetCell* ThxSpreadSheetAbstractReportLink::FindRowCell(const TRowCells& ACells, int ACol)
{
  const auto found = std::lower_bound(ACells.begin(), ACells.end(), ACol,
                                      [](const std::pair<int, ThxSpreadSheetCell*>& AItem, int ACol) { return AItem.first < ACol; });
  return found != ACells.end() && found->first == ACol ? found->second : nullptr;
}

ThxSpreadSheetCellStyleHandle* ThxSpreadSheetAbstractReportLink::GetCellStyle(int ACol, int ARow) const
{
  ThxSpreadSheetCellStyleHandle* defaultStyle = SpreadSheet()->CellStyles().DefaultStyle();
  if (FAppendingExtraColumns || !IsColPrinted(ACol) || !IsRowPrinted(ARow) || IsFixed(ACol, ARow)) return defaultStyle;
  if (const ThxSpreadSheetConditionalDisplay* display = GetConditionalDisplay(ACol, ARow)) return display->Style.Get();
  // A row's or a column's own style shows where the sheet has no cell, on paper as on screen.
  return ActualStyle(*Sheet(), ARow - 1, ACol - 1, GetCellObject(ACol, ARow));
}

const ThxSpreadSheetConditionalDisplay* ThxSpreadSheetAbstractReportLink::GetConditionalDisplay(int ACol, int ARow) const
{
  ThxSpreadSheetTableView* sheet = Sheet();
  // A merged area's parts show their own style, as on screen.
  if (GetSuppressSourceFormats() || sheet->ConditionalFormatting().RuleCount() == 0 || IsFixed(ACol, ARow) || IsMergedCell(ACol, ARow))
    return nullptr;
  const qint64 key = qint64(ARow) * (hxSpreadSheetMaxColumnIndex + 2) + ACol;
  auto it = FConditionalDisplays.find(key);
  if (it == FConditionalDisplays.end()) {
    ThxSpreadSheetCell* cell = GetCellObject(ACol, ARow);
    ThxSpreadSheetConditionalDisplay display =
      hxSpreadSheetConditionalDisplay(sheet, ARow - 1, ACol - 1, cell, ActualStyle(*sheet, ARow - 1, ACol - 1, cell));
    if (!FBuilding) {
      FUnbuiltDisplay = std::move(display);
      return &FUnbuiltDisplay;
    }
    it = FConditionalDisplays.emplace(key, std::move(display)).first;
  }
  return &it->second;
}

void ThxSpreadSheetAbstractReportLink::TrimRowCaches()
{
  // Neighbouring rows are asked for their cells: the caches hold the last few rows only.
  if (FCellObjects.size() <= 64) return;
  FCellObjects.clear();
  FLastCells = nullptr;
  if (FConditionalDisplays.empty()) return;
  FConditionalDisplays.clear();
  // A display style let go may take its font with it, and another font may come at its address.
  FFontIndexes.clear();
}

bool ThxSpreadSheetAbstractReportLink::IsMergedCell(int ACol, int ARow) const
{
  if (IsFixed(ACol, ARow)) return false;
  const ThxSpreadSheetTableView* sheet = Sheet();
  if (!sheet || sheet->MergedCells().Count() == 0) return false;
  const ThxSpreadSheetMergedCell* merged = sheet->MergedCells().FindCell(ARow - 1, ACol - 1);
  return merged && (merged->Area().Left != merged->Area().Right || merged->Area().Top != merged->Area().Bottom);
}

QString ThxSpreadSheetAbstractReportLink::GetCellDisplayText(ThxSpreadSheetCell& ACell) const { return ACell.DisplayText(); }

QString ThxSpreadSheetAbstractReportLink::GetCellText(int ACol, int ARow) const
{
  if (IsFixed(ACol, ARow)) {
    if (ACol == 0 && ARow > 0) return QString::number(ARow);
    if (ARow == 0 && ACol > 0) {
      const ThxSpreadSheetTableView* sheet = Sheet();
      return sheet ? sheet->Columns().GetItemText(ACol - 1) : QString();
    }
    return QString();
  }
  if (FAppendingExtraColumns) return QString();
  if (!FProcessingMerges && IsMergedCell(ACol, ARow)) return QString();
  ThxSpreadSheetCell* cell = GetCellObject(ACol, ARow);
  if (!cell) return QString();
  if (const ThxSpreadSheetConditionalDisplay* display = GetConditionalDisplay(ACol, ARow)) {
    if (!display->ShowCellValue) return QString();
    // A differential style with a number format of its own shows the value in it.
    const ThxSpreadSheetFormatHandle* format = display->Style ? display->Style->DataFormat() : nullptr;
    if (format && format != cell->StyleHandle()->DataFormat() && cell->DisplayValueDataType() != cdtError)
      return cell->DisplayValueWithFormat(format).Text;
  }
  return GetCellDisplayText(*cell);
}

int ThxSpreadSheetAbstractReportLink::GetSourceColWidth(int ACol) const
{
  if (ACol == 0) return 50;
  const ThxSpreadSheetTableView* sheet = Sheet();
  return sheet ? sheet->Columns().GetItemSize(ACol - 1) : 64;
}

int ThxSpreadSheetAbstractReportLink::GetSourceRowHeight(int ARow) const
{
  if (ARow == 0) return 22;
  const ThxSpreadSheetTableView* sheet = Sheet();
  return sheet ? sheet->Rows().GetItemSize(ARow - 1) : 20;
}

TColor ThxSpreadSheetAbstractReportLink::GetSourceCellColor(int ACol, int ARow) const
{
  if (IsFixed(ACol, ARow)) {
    const TColor heading = SpreadSheet()->Styles().GetHeaderStyle().Color;
    return heading == clDefault ? FixedColor : heading;
  }
  const ThxSpreadSheetBrushHandle* brush = GetCellStyle(ACol, ARow)->Brush();
  return OrWindow(brush->Style() == sscfsSolid ? brush->BackgroundColor() : brush->ForegroundColor());
}

TColor ThxSpreadSheetAbstractReportLink::GetSourceCellContentBkColor(int ACol, int ARow) const
{
  if (IsFixed(ACol, ARow)) return GetSourceCellColor(ACol, ARow);
  return OrWindow(GetCellStyle(ACol, ARow)->Brush()->BackgroundColor());
}

TThxPSFillPatternClass ThxSpreadSheetAbstractReportLink::FillPatternClass(int AFillStyle)
{
  switch (AFillStyle) {
  case sscfsGray75: return ThxPSGray75FillPattern::Instance();
  case sscfsGray50: return ThxPSGray50FillPattern::Instance();
  case sscfsGray25: return ThxPSGray25FillPattern::Instance();
  case sscfsGray12: return ThxPSGray125FillPattern::Instance();
  case sscfsGray6: return ThxPSGray625FillPattern::Instance();
  case sscfsHorzStrip: return ThxPSHorizontalStripeFillPattern::Instance();
  case sscfsVertStrip: return ThxPSVerticalStripeFillPattern::Instance();
  case sscfsRevDiagonalStrip: return ThxPSReverseDiagonalStripeFillPattern::Instance();
  case sscfsDiagonalStrip: return ThxPSDiagonalStripeFillPattern::Instance();
  case sscfsDiagCrossHatch: return ThxPSDiagonalCrossHatchFillPattern::Instance();
  case sscfsThickCrossHatch: return ThxPSThickCrossHatchFillPattern::Instance();
  case sscfsThinHorzStrip: return ThxPSThinHorizontalStripeFillPattern::Instance();
  case sscfsThinVertStrip: return ThxPSThinVerticalStripeFillPattern::Instance();
  case sscfsThinRevDiagonalStrip: return ThxPSThinReverseDiagonalStripeFillPattern::Instance();
  case sscfsThinDiagonalStrip: return ThxPSThinDiagonalStripeFillPattern::Instance();
  case sscfsThinDiagCrossHatch: return ThxPSThinDiagonalCrossHatchFillPattern::Instance();
  case sscfsThinThickCrossHatch: return ThxPSThinHorizontalCrossHatchFillPattern::Instance();
  default: return ThxPSSolidFillPattern::Instance();
  }
}

TThxPSFillPatternClass ThxSpreadSheetAbstractReportLink::GetSourceCellContentPattern(int ACol, int ARow) const
{
  if (IsFixed(ACol, ARow)) return ThxPSSolidFillPattern::Instance();
  return FillPatternClass(GetCellStyle(ACol, ARow)->Brush()->Style());
}

bool ThxSpreadSheetAbstractReportLink::GetSourceCellTransparent(int ACol, int ARow) const
{
  if (IsFixed(ACol, ARow)) return FixedTransparent;
  if (GetCellStyle(ACol, ARow)->Brush()->Style() != sscfsSolid) return false;
  return GetSourceCellColor(ACol, ARow) == clWindow;
}

int ThxSpreadSheetAbstractReportLink::GetSourceCellFontIndex(int ACol, int ARow) const
{
  if (IsFixed(ACol, ARow)) return FSourceHeaderFontIndex;
  const ThxSpreadSheetCellStyleHandle* style = GetCellStyle(ACol, ARow);
  const int index = FontIndexOf(style->Font());
  // The number format's colour ([Red] and the like) over the font's, as on screen.
  ThxSpreadSheetCell* cell = FAppendingExtraColumns || GetBlackAndWhite() || !FBuildingCells ? nullptr : GetCellObject(ACol, ARow);
  if (!cell || cell->IsEmpty()) return index;
  const TColor color = cell->DisplayValueWithFormat(style->DataFormat()).Color;
  if (!hxIsValidColor(color)) return index;
  const auto key = std::make_pair(index, color);
  const auto it = FColoredFontIndexes.find(key);
  if (it != FColoredFontIndexes.end()) return it->second;
  ThxCanvasFont font = FBuildingCells->FontPool().Items(index);
  font.Color = color;
  const int colored = FBuildingCells->FontPool().Add(font);
  FColoredFontIndexes.emplace(key, colored);
  return colored;
}

int ThxSpreadSheetAbstractReportLink::FontIndexOf(const ThxSpreadSheetFontHandle* AHandle) const
{
  const ThxSpreadSheetFontHandle* handle = AHandle;
  const auto it = FFontIndexes.find(handle);
  if (it != FFontIndexes.end()) return it->second;
  ThxCanvasFont font;
  handle->AssignToFont(font);
  font.PixelsPerInch = 96;
  if (font.Name.isEmpty()) font.Name = Font.Name;
  if (GetBlackAndWhite())
    font.Color = clWindowText;
  else if (font.Color == clDefault)
    font.Color = Font.Color;
  const int index = FBuildingCells ? FBuildingCells->FontPool().Add(font) : 0;
  if (FBuildingCells) FFontIndexes.emplace(handle, index);
  return index;
}

bool ThxSpreadSheetAbstractReportLink::GetSourceCellMultiline(int ACol, int ARow) const
{
  return !IsFixed(ACol, ARow) && GetCellStyle(ACol, ARow)->States().Contains(csWordWrap);
}

TkxTextAlignX ThxSpreadSheetAbstractReportLink::GetSourceCellTextAlignX(int ACol, int ARow) const
{
  if (IsFixed(ACol, ARow)) return taCenterX;
  const ThxSpreadSheetCellStyleHandle* style = GetCellStyle(ACol, ARow);
  switch (style->AlignHorz()) {
  case ssahGeneral: {
    // As on screen: booleans and errors centred, numbers and dates right, texts (also a number a
    // text section formats) left.
    ThxSpreadSheetCell* cell = GetCellObject(ACol, ARow);
    if (!cell) return taLeft;
    ThxSpreadSheetCellDataType type = cdtBlank;
    const ThxSpreadSheetNumberFormatResult value = cell->DisplayValueWithFormat(style->DataFormat(), &type);
    switch (type) {
    case cdtBoolean:
    case cdtError: return taCenterX;
    case cdtCurrency:
    case cdtFloat:
    case cdtDateTime:
    case cdtInteger: return value.IsText == bTrue ? taLeft : taRight;
    default: return taLeft;
    }
  }
  case ssahCenter:
  case ssahCenterContinuous: return taCenterX;
  case ssahRight: return taRight;
  case ssahJustify:
  case ssahDistributed: return taDistributeX;
  default: return taLeft;
  }
}

TkxTextAlignY ThxSpreadSheetAbstractReportLink::GetSourceCellTextAlignY(int ACol, int ARow) const
{
  if (IsFixed(ACol, ARow)) return taBottom;
  switch (GetCellStyle(ACol, ARow)->AlignVert()) {
  case ssavTop: return taTop;
  case ssavCenter: return taCenterY;
  case ssavBottom: return taBottom;
  default: return taDistributeY;
  }
}

TkxTextAlignY ThxSpreadSheetAbstractReportLink::GetCellTextAlignY(int ACol, int ARow) const
{
  if (DrawMode == gdmBorrowSource) return GetSourceCellTextAlignY(ACol, ARow);
  return IsFixed(ACol, ARow) ? TAbstracthxGridReportLink::GetCellTextAlignY(ACol, ARow) : taBottom;
}

TkxBorders ThxSpreadSheetAbstractReportLink::GetCellSides(int ACol, int ARow) const
{
  if (IsFixed(ACol, ARow) || GetSuppressSourceFormats()) return TAbstracthxGridReportLink::GetCellSides(ACol, ARow);
  TkxBorders sides{bLeft, bTop, bRight, bBottom};
  const ThxSpreadSheetBordersHandle* borders = GetCellStyle(ACol, ARow)->Borders();
  const bool gridLines = GetShowGridLines();
  const bool merged = IsMergedCell(ACol, ARow);
  TRect area;
  if (merged) area = Sheet()->MergedCells().FindCell(ARow - 1, ACol - 1)->Area().Offset(1, 1);
  const bool transparent = GetSourceCellTransparent(ACol, ARow);
  auto bothTransparent = [&](int ANeighborCol, int ANeighborRow) {
    return transparent && !IsFixed(ANeighborCol, ANeighborRow) && GetSourceCellTransparent(ANeighborCol, ANeighborRow);
  };
  for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
    bool gridLineSide = false;
    bool onMergedEdge = true;
    switch (side) {
    case bLeft:
      gridLineSide = IsNearMostLeftCell(ACol) || bothTransparent(ACol - 1, ARow);
      onMergedEdge = !merged || ACol == area.Left;
      break;
    case bTop:
      gridLineSide = IsNearMostTopCell(ARow) || bothTransparent(ACol, ARow - 1);
      onMergedEdge = !merged || ARow == area.Top;
      break;
    case bRight:
      gridLineSide = ACol == GetColCount() - 1 || bothTransparent(ACol + 1, ARow);
      onMergedEdge = !merged || ACol == area.Right;
      break;
    case bBottom:
      gridLineSide = ARow == GetRowCount() - 1 || bothTransparent(ACol, ARow + 1);
      onMergedEdge = !merged || ARow == area.Bottom;
      break;
    }
    const bool noBorder = IsDefaultOrNone(borders->BorderStyle(side));
    if ((noBorder && (!gridLines || !gridLineSide)) || !onMergedEdge) sides -= side;
  }
  return sides;
}

TThxPSEdgePatternClass ThxSpreadSheetAbstractReportLink::GetEdgePatternClass(int ABorderStyle) const
{
  switch (ABorderStyle) {
  case sscbsDefault:
  case sscbsThin: return ThxPSSolidEdgePattern::Instance();
  case sscbsHair: return ThxPSHairEdgePattern::Instance();
  case sscbsDotted: return ThxPSDottedEdgePattern::Instance();
  case sscbsDashDotDot: return ThxPSDashDotDotEdgePattern::Instance();
  case sscbsDashDot: return ThxPSDashDotEdgePattern::Instance();
  case sscbsDashed: return ThxPSDashedEdgePattern::Instance();
  case sscbsMediumDashDotDot: return ThxPSMediumDashDotDotEdgePattern::Instance();
  case sscbsSlantedDashDot: return ThxPSSlantedDashDotEdgePattern::Instance();
  case sscbsMediumDashDot: return ThxPSMediumDashDotEdgePattern::Instance();
  case sscbsMediumDashed: return ThxPSMediumDashedEdgePattern::Instance();
  case sscbsMedium: return ThxPSMediumSolidEdgePattern::Instance();
  case sscbsThick: return ThxPSThickSolidEdgePattern::Instance();
  case sscbsDouble: return ThxPSDoubleLineSolidEdgePattern::Instance();
  default: return nullptr;
  }
}

void ThxSpreadSheetAbstractReportLink::InitializeCellBorders(int ACol, int ARow, ThxReportCellSSString& AItem)
{
  if (IsFixed(ACol, ARow)) return;
  if (GetSuppressSourceFormats()) {
    for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
      if (AItem.IsMerged)
        AItem.Borders[side] = ThxPSCellBorder{clNone, nullptr};
      else
        AItem.Borders[side] = ThxPSCellBorder{GetGridLinesColor(), ThxPSSolidEdgePattern::Instance()};
    }
    return;
  }
  const ThxSpreadSheetBordersHandle* borders = GetCellStyle(ACol, ARow)->Borders();
  for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
    int style = borders->BorderStyle(side);
    TColor color = borders->BorderColor(side);
    const bool outer = (side == bLeft && AItem.IsNearMostLeft) || (side == bTop && AItem.IsNearMostTop);
    if (style == sscbsDefault && !outer) {
      int col = ACol, row = ARow;
      TkxBorder opposite = side;
      switch (side) {
      case bLeft: col--; opposite = bRight; break;
      case bTop: row--; opposite = bBottom; break;
      case bRight: col++; opposite = bLeft; break;
      case bBottom: row++; opposite = bTop; break;
      }
      if (!IsFixed(col, row)) {
        const ThxSpreadSheetBordersHandle* neighbor = GetCellStyle(col, row)->Borders();
        style = neighbor->BorderStyle(opposite);
        color = neighbor->BorderColor(opposite);
      }
    }
    const bool set = style != sscbsDefault && style != sscbsNone;
    if (color == clDefault) color = set ? clWindowText : GetGridLinesColor();
    if (!set && !AItem.CellSides.Contains(side)) {
      AItem.Borders[side] = ThxPSCellBorder{clNone, nullptr};
      continue;
    }
    if (GetBlackAndWhite()) color = clWindowText;
    AItem.Borders[side] = ThxPSCellBorder{color, style == sscbsNone ? ThxPSSolidEdgePattern::Instance() : GetEdgePatternClass(style)};
  }
  // The diagonals cross the cell, or a merged area from the area's own item (not from the grid
  // item under its first cell), in the edge kinds of the other borders.
  if (borders->HasDiagonals() && (!AItem.IsMerged || FProcessingMerges)) {
    TColor color = borders->DiagonalColor();
    if (!hxIsValidColor(color) || GetBlackAndWhite()) color = clWindowText;
    AItem.DiagonalDown = borders->DiagonalDown();
    AItem.DiagonalUp = borders->DiagonalUp();
    AItem.Diagonal = ThxPSCellBorder{color, GetEdgePatternClass(borders->DiagonalStyle())};
  }
}

// --- Items

ThxReportCellString* ThxSpreadSheetAbstractReportLink::CreateDataItem(ThxReportCell& ARowCell, int, int)
{
  auto* item = ARowCell.AddDataItem<ThxReportCellSSString>();
  item->IsVirtual = FAppendingExtraColumns;
  return item;
}

void ThxSpreadSheetAbstractReportLink::InitializeItem(ThxReportCellString& AItem, int ACol, int ARow)
{
  // The cell's display value is kept only when it was before: a printed sheet of a million cells
  // would otherwise keep a million of them.
  ThxSpreadSheetCell* source = IsFixed(ACol, ARow) || FAppendingExtraColumns ? nullptr : GetCellObject(ACol, ARow);
  struct TDormant {
    ThxSpreadSheetCell* Cell;
    ~TDormant()
    {
      if (Cell) Cell->Dormant();
    }
  } dormant{source && !source->HasDisplayValueCache() && !source->HasStyleObject() ? source : nullptr};
  TAbstracthxGridReportLink::InitializeItem(AItem, ACol, ARow);
  auto* item = dynamic_cast<ThxReportCellSSString*>(&AItem);
  if (!item) return;
  const bool fixed = IsFixed(ACol, ARow);
  if (!fixed && !FAppendingExtraColumns) {
    if (ThxSpreadSheetCell* cell = GetCellObject(ACol, ARow)) {
      const ThxSpreadSheetCellStyleHandle* style = GetCellStyle(ACol, ARow);
      item->AdjustFont = style->States().Contains(csShrinkToFit);
      item->Fill = style->AlignHorz() == ssahFill;
      item->TextAlignHorzIndent = style->AlignHorzIndent();
      item->IsRTF = cell->IsFormattedSharedString();
      item->TextAngle = item->IsRTF ? 0 : style->TextAngle();
      // A whole text raised or lowered prints as a label of one run, as a rich text does.
      if (!item->IsRTF && item->TextAngle == 0 && style->Font()) item->Script = style->Font()->Script();
    }
    if (const ThxSpreadSheetConditionalDisplay* display = GetConditionalDisplay(ACol, ARow)) {
      if (!display->DataBar.IsEmpty()) item->DataBar().Assign(display->DataBar);
      item->IconIndex = display->IconIndex;
      if (item->IconIndex >= 0) item->IconSize = ThxSpreadSheetConditionalFormattingIconSet::IconSize;
    }
  }
  item->IsFixed = fixed;
  item->IsMerged = IsMergedCell(ACol, ARow);
  item->IsNearMostLeft = !fixed && IsNearMostLeftCell(ACol);
  item->IsNearMostTop = !fixed && IsNearMostTopCell(ARow);
  item->ClipContent = GetShowHeadings() && item->IsNearMostTopOrLeft();
  item->RealCol = ACol;
  item->RealRow = ARow;
  if (fixed) item->BorderColor = GetGridLinesColor();
  InitializeCellBorders(ACol, ARow, *item);
  if (!fixed && !FAppendingExtraColumns) FitNumberText(*item, ACol, ARow);
}

void ThxSpreadSheetAbstractReportLink::FitNumberText(ThxReportCellSSString& AItem, int ACol, int ARow)
{
  // A number is printed whole in its own cell, shortened or as "#" as on screen: never cut, never
  // running into a neighbour. Repeated fill and shrinking text keep their own ways of fitting.
  ThxSpreadSheetCell* cell = GetCellObject(ACol, ARow);
  if (!cell || AItem.Text.isEmpty() || AItem.Fill || AItem.AdjustFont || AItem.Multiline || AItem.IsRTF) return;
  const ThxSpreadSheetConditionalDisplay* display = GetConditionalDisplay(ACol, ARow);
  ThxSpreadSheetCellDataType type = cdtBlank;
  const ThxSpreadSheetNumberFormatResult value =
      cell->DisplayValueWithFormat(display && display->Style ? display->Style->DataFormat() : nullptr, &type);
  if (value.Text != AItem.Text || !hxSpreadSheetCellTextCanFit(value, type)) return;
  AItem.IsNumber = true;
  AItem.PreventLeftTextExceed = true;
  // Turned text has the room the sheet gives it: the cell's height when upright, else the width
  // its turned box takes; stacked characters stay as they are, as on screen.
  if (AItem.TextAngle == ThxSpreadSheetCellStyleHandle::TextAngleStacked) return;
  const hxFontDescription font =
      (FBuildingCells ? FBuildingCells->FontPool().Items(AItem.FontIndex) : AItem.Font()).Description();
  const hxFontMetrics& metrics = hxGetFontMetrics();
  const TRect textRect = AItem.GetTextRect(AItem.BoundsRect);
  const bool upright = std::abs(AItem.TextAngle) == 90;
  const int room = upright ? textRect.Height() : textRect.Width();
  ThxSpreadSheetTextMeasure measure = [&](const QString& AText) { return metrics.TextWidth(font, AText); };
  if (AItem.TextAngle != 0 && !upright) {
    const double a = std::abs(AItem.TextAngle) * M_PI / 180.0;
    const int lineHeight = metrics.Height(font);
    measure = [&metrics, font, a, lineHeight](const QString& AText) {
      return int(std::ceil(metrics.TextWidth(font, AText) * std::cos(a) + lineHeight * std::sin(a)));
    };
  }
  AItem.Text = hxSpreadSheetFitCellText(value, type, cell->AsFloat(), SpreadSheet()->FormatSettings().Data(), room, measure);
}

// --- The build

void ThxSpreadSheetAbstractReportLink::PrepareConstruct(ThxReportCells& AReportCells)
{
  TAbstracthxGridReportLink::PrepareConstruct(AReportCells);
  AReportCells.BorderColor = GetGridLinesColor();
  // The headings' font: the control's heading style, else the link's fixed font.
  ThxCanvasFont heading = FixedFont;
  const QFont& headerFont = SpreadSheet()->Styles().GetHeaderStyle().Font;
  if (!headerFont.family().isEmpty() && headerFont != QFont()) {
    heading.Name = headerFont.family();
    if (headerFont.pointSize() > 0) heading.Size = headerFont.pointSize();
  }
  FSourceHeaderFontIndex = AReportCells.FontPool().Add(heading);
}

void ThxSpreadSheetAbstractReportLink::ReleaseBuild()
{
  FCellObjects.clear();
  FLastCells = nullptr;
  FConditionalDisplays.clear();
  FFontIndexes.clear();
  FColoredFontIndexes.clear();
  FScriptFontIndexes.clear();
  // A report that makes its rows on demand keeps the adapter over its rows.
  if (!FOnDemand.Sheet) FGridAdapter.SetReportCells(nullptr);
  FHostMergedCells = FHostContainers = nullptr;
  FBuildingCells = nullptr;
  FColCount = FRowCount = -1;
  FUsedColumnCount = FUsedRowCount = -1;
  FProcessingMerges = FAppendingExtraColumns = false;
  FBuilding = false;
  FBuildingSheet = nullptr;
  if (ThxSpreadSheetTableView* sheet = Sheet())
    if (FSourceRightToLeftLayout) sheet->Options().SetRightToLeftLayout(bTrue);
  FSourceRightToLeftLayout = false;
}

void ThxSpreadSheetAbstractReportLink::ConstructReport(ThxReportCells& AReportCells)
{
  ThxSpreadSheetTableView* sheet = Sheet();
  if (!sheet) throw EhxException(GetActivationErrorText());
  FOnDemand = TOnDemand();
  FBuilding = true;
  FBuildingSheet = sheet;
  struct TRelease {
    ThxSpreadSheetAbstractReportLink* Link;
    ~TRelease() { Link->ReleaseBuild(); }
  } release{this};
  FColCount = FRowCount = -1;
  FExtraColumns.clear();

  // A stray value far out on the sheet would ask for billions of items: refuse before building.
  const TRect part = PrintedPart();
  const qint64 cols = qint64(part.Right) - part.Left + 2, rows = qint64(part.Bottom) - part.Top + 2;
  if (cols * rows > MaxPrintedCells) {
    const QLocale locale;
    throw EhxException(QStringLiteral("The printed part of the sheet has %1 columns and %2 rows (%3 cells), more than the "
                                      "%4 cells a report can hold. Set a print area that holds the cells to print.")
                         .arg(locale.toString(cols - 1), locale.toString(rows - 1), locale.toString((cols - 1) * (rows - 1)),
                              locale.toString(MaxPrintedCells)));
  }

  FGridAdapter.SetReportCells(nullptr);
  // Right-to-left sheets print left to right.
  FSourceRightToLeftLayout = sheet->Options().RightToLeftLayout() == bTrue;
  if (FSourceRightToLeftLayout) sheet->Options().SetRightToLeftLayout(bFalse);

  TAbstracthxGridReportLink::ConstructReport(AReportCells);
  if (AbortBuilding) return;
  FBuildingCells = &AReportCells;
  if (sheet->MergedCells().Count() > 0) AddMergedCells(AReportCells);
  AddContainers(AReportCells);
}

// --- Making the rows

ThxSpreadSheetAbstractReportLink::TRowItems ThxSpreadSheetAbstractReportLink::RowItems(const ThxReportCell& ARow)
{
  TRowItems items(size_t(ARow.DataItemCount()));
  for (int i = 0; i < ARow.DataItemCount(); ++i) items[size_t(i)] = dynamic_cast<ThxReportCellSSString*>(ARow.DataItems(i));
  return items;
}

int ThxSpreadSheetAbstractReportLink::MeasureRowHeight(ThxReportCells& AReportCells, int ARow, int AHeight)
{
  TrimRowCaches();
  return TAbstracthxGridReportLink::MeasureRowHeight(AReportCells, ARow, AHeight);
}

void ThxSpreadSheetAbstractReportLink::MakeRowItems(ThxReportCell& ARow, int AGridRow, int& AFurthestRight)
{
  TrimRowCaches();
  AddRowItems(ARow, AGridRow);
  AFurthestRight = std::max(AFurthestRight, CalculateRowSpill(RowItems(ARow)));
}

void ThxSpreadSheetAbstractReportLink::FinishRow(ThxReportCell& ARow, int AGridRow)
{
  AppendRowExtraColumns(ARow, AGridRow);
  const TRowItems items = RowItems(ARow);
  RemoveSpilledSides(items);
  if (ARow.DataItemCount() > 0) ARow.BoundsRect.Right = ARow.DataItems(ARow.DataItemCount() - 1)->BoundsRect.Right;
  for (ThxReportCellSSString* item : items)
    if (item && !item->IsFixed && !item->Text.isEmpty() && (item->IsRTF || item->Script != fsNone)) AddFormattedLabel(ARow, *item, AGridRow);
}

ThxReportCellFormattedLabel::TRun ThxSpreadSheetAbstractReportLink::LabelRun(int AStart, int ALength, int AFontIndex,
                                                                              ThxSpreadSheetFontScript AScript) const
{
  ThxReportCellFormattedLabel::TRun run{AStart, ALength, AFontIndex};
  if (AScript == fsNone || !FBuildingCells) return run;
  auto it = FScriptFontIndexes.find(AFontIndex);
  if (it == FScriptFontIndexes.end()) {
    ThxCanvasFont font = FBuildingCells->FontPool().Items(AFontIndex);
    font.Size = hxSpreadSheetScriptFontSize(font.Size);
    it = FScriptFontIndexes.emplace(AFontIndex, FBuildingCells->FontPool().Add(font)).first;
  }
  const ThxSpreadSheetScriptRaise raise = hxSpreadSheetScriptRaiseRatio(AScript);
  run.FontIndex = it->second;
  run.BaseFontIndex = AFontIndex;
  run.RaiseNumerator = raise.Numerator;
  run.RaiseDenominator = raise.Denominator;
  return run;
}

void ThxSpreadSheetAbstractReportLink::AddFormattedLabel(ThxReportCell& ARow, ThxReportCellSSString& AItem, int AGridRow)
{
  const ThxSpreadSheetCell* cell = GetCellObject(AItem.RealCol, AGridRow);
  const auto* formatted =
    cell && AItem.IsRTF ? dynamic_cast<const ThxSpreadSheetFormattedSharedString*>(cell->AsSharedString()) : nullptr;
  // The runs count in the sheet's text: a shown text that differs from it prints plain.
  if (AItem.IsRTF && (!formatted || formatted->Runs().Count() == 0 || formatted->Value() != AItem.Text)) return;
  // The label lies over the item and the columns its text spills into, after the grid's items, and
  // paints the text in its runs; the item keeps its fill and borders.
  auto* label = ARow.AddDataItem<ThxReportCellFormattedLabel>();
  label->BoundsRect = AItem.BoundsRect;
  if (AItem.TextExtentLeft != 0) label->BoundsRect.Left = AItem.TextExtentLeft - hxPSTextOffset;
  if (AItem.TextExtentRight != 0) label->BoundsRect.Right = AItem.TextExtentRight + hxPSTextOffset;
  label->Text = AItem.Text;
  label->TextAlignX = AItem.TextAlignX;
  label->TextAlignY = AItem.TextAlignY;
  label->Multiline = AItem.Multiline;
  label->FontIndex = AItem.FontIndex;
  label->Transparent = true;
  label->CellSides = {};
  if (!formatted) {
    // A whole text raised or lowered, as the sheet shows it on one line.
    label->Runs.push_back(LabelRun(0, int(AItem.Text.size()), AItem.FontIndex, AItem.Multiline ? fsNone : ThxSpreadSheetFontScript(AItem.Script)));
    AItem.Text.clear();
    return;
  }
  const QString& text = formatted->Value();
  const ThxSpreadSheetFormattedSharedStringRuns& runs = formatted->Runs();
  auto start = [&](int AIndex) { return std::clamp<int>(runs.Items(AIndex).StartIndex() - 1, 0, int(text.size())); };
  if (start(0) > 0) label->Runs.push_back({0, start(0), AItem.FontIndex});
  for (int i = 0; i < runs.Count(); ++i) {
    const int from = start(i), to = i + 1 < runs.Count() ? std::max(from, start(i + 1)) : int(text.size());
    const ThxSpreadSheetFontHandle* font = runs.Items(i).FontHandle();
    label->Runs.push_back(font ? LabelRun(from, to - from, FontIndexOf(font), font->Script()) : ThxReportCellFormattedLabel::TRun{from, to - from, AItem.FontIndex});
  }
  AItem.Text.clear();
}

void ThxSpreadSheetAbstractReportLink::JoinRowBorders(int AAdapterRow)
{
  const ThxReportCell* row = FGridAdapter.GetRow(AAdapterRow);
  if (!row) return;
  const TRowItems items = RowItems(*row);
  for (size_t c = 0; c < items.size(); ++c)
    if (items[c] && !items[c]->IsFixed && !items[c]->IsVirtual) items[c]->CalculateBorderJoins(FGridAdapter, int(c), AAdapterRow);
}

void ThxSpreadSheetAbstractReportLink::FillRows(ThxReportCells& AReportCells, bool AOnDemand)
{
  ThxReportCell& body = AReportCells.Cells();
  ThxReportCell& header = AReportCells.HeaderCells();
  const int bodyCount = body.CellCount(), headerCount = header.CellCount();
  int furthestRight = 0;
  if (AOnDemand) {
    furthestRight = EstimateFurthestRight();
  } else {
    FMakingWhole = true;
    for (int i = 0; i < bodyCount && RowStep(i); ++i) MakeRowItems(*body.Cells(i), FBodyGridRows[size_t(i)], furthestRight);
    FMakingWhole = false;
  }
  if (AbortBuilding) return;
  for (int i = 0; i < headerCount; ++i) MakeRowItems(*header.Cells(i), FHeaderGridRows[size_t(i)], furthestRight);
  ComputeExtraColumns(AReportCells, furthestRight);
  for (int i = 0; i < headerCount; ++i) FinishRow(*header.Cells(i), FHeaderGridRows[size_t(i)]);
  FGridAdapter.SetReportCells(&AReportCells);
  if (!AOnDemand) {
    for (int i = 0; i < bodyCount; ++i) FinishRow(*body.Cells(i), FBodyGridRows[size_t(i)]);
    for (int r = 0; r < FGridAdapter.RowCount(); ++r) JoinRowBorders(r);
    return;
  }
  // The rows get their width now, their items when a page needs them.
  const int width = AReportCells.ColumnOffsets.empty() || FColumns.empty() ? 0 : AReportCells.ColumnOffsets.back();
  for (int i = 0; i < bodyCount; ++i) body.Cells(i)->BoundsRect.Right = width;
  FOnDemand = TOnDemand{Sheet(), FColCount, FRowCount, FUsedColumnCount, FUsedRowCount};
  AReportCells.SetRowMaker([this, cells = &AReportCells](int AFirst, int ALast) { MakeRowsOnDemand(*cells, AFirst, ALast); });
}

int ThxSpreadSheetAbstractReportLink::EstimateFurthestRight()
{
  // Only a row's last text can spill past the printed columns: the sheet's cells of each row are
  // walked from the right to the first one with a text, and that one item is made.
  ThxSpreadSheetTableView* sheet = Sheet();
  const bool merges = sheet->MergedCells().Count() > 0;
  ThxReportCell scratch(nullptr);
  int furthestRight = 0;
  for (size_t i = 0; i < FBodyGridRows.size(); ++i) {
    if (AbortBuilding) return 0;
    const int gridRow = FBodyGridRows[i];
    if (IsFixed(1, gridRow)) continue;
    const ThxSpreadSheetTableRow* row = sheet->Rows().GetItem(gridRow - 1);
    if (!row) continue;
    const ThxSpreadSheetTableRowCells& cells = *row->Cells();
    for (int k = cells.Count() - 1; k >= 0; --k) {
      const int gridCol = cells.ItemAt(k)->ColumnIndex() + 1;
      const auto column = std::lower_bound(FColumns.begin(), FColumns.end(), gridCol);
      if (column == FColumns.end() || *column != gridCol) continue;
      ThxSpreadSheetCell* cell = cells.ItemAt(k);
      const bool cached = cell->HasDisplayValueCache() || cell->HasStyleObject();
      const bool empty = GetCellText(gridCol, gridRow).isEmpty();
      if (!cached) cell->Dormant();
      if (empty) continue;
      const size_t index = size_t(column - FColumns.begin());
      bool blocked = false;
      if (merges)
        for (size_t n = index; n < FColumns.size() && !blocked; ++n) blocked = IsMergedCell(FColumns[n], gridRow);
      if (!blocked) {
        scratch.BoundsRect = TRect(0, 0, FColumnOffsets.back(), GetSourceRowHeight(gridRow));
        ThxReportCellString* item = CreateDataItem(scratch, gridCol, gridRow);
        item->BoundsRect = TRect(FColumnOffsets[index], 0, FColumnOffsets[index + 1], scratch.BoundsRect.Height());
        InitializeItem(*item, gridCol, gridRow);
        TRowItems items(index + 1, nullptr);
        items[index] = dynamic_cast<ThxReportCellSSString*>(item);
        furthestRight = std::max(furthestRight, CalculateRowSpill(items));
        scratch.ClearDataItems();
      }
      break;
    }
    TrimRowCaches();
  }
  return furthestRight;
}

void ThxSpreadSheetAbstractReportLink::MakeRowsOnDemand(ThxReportCells& AReportCells, int AFirst, int ALast)
{
  ThxSpreadSheetTableView* sheet = Sheet();
  if (!sheet || sheet != FOnDemand.Sheet || FGridAdapter.ReportCells() != &AReportCells) return;
  // The build's state again, for as long as these rows take.
  FBuilding = true;
  FBuildingSheet = sheet;
  FBuildingCells = &AReportCells;
  FColCount = FOnDemand.ColCount;
  FRowCount = FOnDemand.RowCount;
  FUsedColumnCount = FOnDemand.UsedColumnCount;
  FUsedRowCount = FOnDemand.UsedRowCount;
  FSourceRightToLeftLayout = sheet->Options().RightToLeftLayout() == bTrue;
  if (FSourceRightToLeftLayout) sheet->Options().SetRightToLeftLayout(bFalse);
  struct TLeave {
    ThxSpreadSheetAbstractReportLink* Link;
    ~TLeave() { Link->ReleaseBuild(); }
  } leave{this};

  ThxReportCell& body = AReportCells.Cells();
  const int headerCount = AReportCells.HeaderCells().CellCount();
  // The rows on either side are made too, for the borders that meet across them; those that were
  // not made before are emptied again afterwards.
  const int from = std::max(AFirst - 1, 0), to = std::min(ALast + 1, body.CellCount() - 1);
  std::vector<int> neighbours;
  int furthestRight = 0;
  for (int i = from; i <= to; ++i) {
    if (AReportCells.IsRowMade(i) && (i < AFirst || i > ALast)) continue;
    ThxReportCell& row = *body.Cells(i);
    row.ClearDataItems();
    MakeRowItems(row, FBodyGridRows[size_t(i)], furthestRight);
    FinishRow(row, FBodyGridRows[size_t(i)]);
    if (i < AFirst || i > ALast) neighbours.push_back(i);
  }
  for (int i = AFirst; i <= ALast; ++i) JoinRowBorders(headerCount + i);
  for (int i : neighbours) body.Cells(i)->ClearDataItems();
}

void ThxSpreadSheetAbstractReportLink::AddMergedCells(ThxReportCells& AReportCells)
{
  FProcessingMerges = true;
  ThxSpreadSheetTableView* sheet = Sheet();
  FHostMergedCells = AReportCells.AddOverlay();
  FHostMergedCells->Transparent = true;
  FHostMergedCells->CellSides = {};
  const TRect part = PrintedPart();
  // Where each grid column starts in the body's coordinates (hidden and unprinted ones take no
  // room).
  std::vector<int> colStart(size_t(GetColCount()) + 1, 0);
  for (int c = 0; c < GetColCount(); ++c)
    colStart[size_t(c) + 1] = colStart[size_t(c)] + ((c == 0 || IsColPrinted(c)) && IsColVisible(c) ? GetSourceColWidth(c) : 0);
  // Rows as they were built (they may have grown to their texts): the top of the first body row at or
  // below a grid row, and the bottom of the last one at or above it.
  const ThxReportCell& body = AReportCells.Cells();
  auto rowTop = [&](int ARow) {
    const auto it = std::lower_bound(FBodyGridRows.begin(), FBodyGridRows.end(), ARow);
    return it == FBodyGridRows.end() ? AReportCells.Height() : body.Cells(int(it - FBodyGridRows.begin()))->BoundsRect.Top;
  };
  auto rowBottom = [&](int ARow) {
    const auto it = std::upper_bound(FBodyGridRows.begin(), FBodyGridRows.end(), ARow);
    return it == FBodyGridRows.begin() ? 0 : body.Cells(int(it - FBodyGridRows.begin()) - 1)->BoundsRect.Bottom;
  };
  for (int i = 0; i < sheet->MergedCells().Count(); ++i) {
    const TRect area = sheet->MergedCells().GetItem(i)->Area().Offset(1, 1);
    if (area.Right < part.Left || area.Left > part.Right || area.Bottom < part.Top || area.Top > part.Bottom) continue;
    const TRect clipped(std::max(area.Left, part.Left), std::max(area.Top, part.Top), std::min(area.Right, part.Right),
                        std::min(area.Bottom, part.Bottom));
    const TRect bounds(colStart[size_t(clipped.Left)], rowTop(clipped.Top), colStart[size_t(clipped.Right) + 1], rowBottom(clipped.Bottom));
    if (bounds.IsEmpty()) continue;
    ThxReportCell* host = FHostMergedCells->AddCell();
    host->BoundsRect = bounds;
    host->Transparent = true;
    host->CellSides = {};
    ThxReportCellString* item = CreateDataItem(*host, area.Left, area.Top);
    item->BoundsRect = TRect(0, 0, bounds.Width(), bounds.Height());
    InitializeItem(*item, area.Left, area.Top);
    // The grid items underneath draw the area's outer borders.
    item->CellSides = {};
  }
  FProcessingMerges = false;
}

int ThxSpreadSheetAbstractReportLink::CalculateRowSpill(const TRowItems& AItems)
{
  const int colCount = int(AItems.size());
  const int lastRight = FColumnOffsets.back();
  const bool printsPart = HasSelectedArea();
  int furthestRight = 0;
  const hxFontMetrics& metrics = hxGetFontMetrics();
  for (int c = 0; c < colCount; ++c) {
    ThxReportCellSSString* item = AItems[size_t(c)];
    if (!item || item->IsMerged || item->IsFixed || item->IsNumber || item->TextAngle != 0 || item->Multiline || item->Fill ||
        item->Text.isEmpty())
      continue;
    if (item->TextAlignX != taLeft && item->TextAlignX != taCenterX && item->TextAlignX != taRight) continue;
    const int w = metrics.TextWidth(item->Font().Description(), item->Text);
    const TRect bounds = item->BoundsRect;
    // The right end: the first neighbour with a text or merged clips the text at its left edge.
    auto spillRight = [&](int ATextEnd) {
      for (int n = c + 1; n < colCount; ++n) {
        const ThxReportCellSSString* next = AItems[size_t(n)];
        if (!next || next->BoundsRect.Left >= ATextEnd) return ATextEnd;
        if (!next->Text.isEmpty() || next->IsMerged) return next->BoundsRect.Left;
      }
      if (ATextEnd > lastRight && printsPart) return lastRight + 2;
      return ATextEnd;
    };
    // The left end: the walk ends at the first column the text does not reach; a heading, a merged
    // item or one with a text clips it at its right edge.
    auto spillLeft = [&](int ATextStart) {
      for (int n = c - 1; n >= 0; --n) {
        const ThxReportCellSSString* prev = AItems[size_t(n)];
        if (!prev) break;
        if (prev->BoundsRect.Right <= ATextStart) return ATextStart;
        if (prev->IsFixed || prev->IsMerged || !prev->Text.isEmpty()) return prev->BoundsRect.Right;
      }
      return std::max(ATextStart, 0);
    };
    int right = 0, left = 0;
    switch (item->TextAlignX) {
    case taLeft: right = spillRight(bounds.Left + w + item->TextAlignHorzIndent + 3 * hxPSTextOffset); break;
    case taRight: left = spillLeft(std::max(0, bounds.Right - (w + item->TextAlignHorzIndent + 3 * hxPSTextOffset))); break;
    default: {
      const int excess = w - bounds.Width();
      if (excess > 0) {
        right = spillRight(bounds.Right + excess / 2 + 2);
        left = spillLeft(std::max(0, bounds.Left - (excess - excess / 2 + 2)));
      }
      break;
    }
    }
    item->TextExtentRight = right > bounds.Right ? right : 0;
    item->TextExtentLeft = left != 0 && left < bounds.Left ? left : 0;
    furthestRight = std::max(furthestRight, item->TextExtentRight);
  }
  return furthestRight;
}

void ThxSpreadSheetAbstractReportLink::ComputeExtraColumns(ThxReportCells& AReportCells, int AFurthestRight)
{
  FExtraColumns.clear();
  const int lastRight = FColumnOffsets.back();
  if (HasSelectedArea() || AFurthestRight <= lastRight || FColumns.empty()) return;
  ThxSpreadSheetTableView* sheet = Sheet();
  FExtraColumnWidth = std::max(1, sheet->Columns().DefaultSize());
  const int count = (AFurthestRight - lastRight + FExtraColumnWidth - 1) / FExtraColumnWidth;
  // The sheet columns after the last printed one, hidden ones skipped.
  for (int c = GetColCount() - 2; int(FExtraColumns.size()) < count && c < hxSpreadSheetMaxColumnIndex;) {
    ++c;
    if (sheet->Columns().IsItemVisible(c)) FExtraColumns.push_back(c + 1);
  }
  std::vector<int>& offsets = AReportCells.ColumnOffsets;
  for (size_t i = 0; i < FExtraColumns.size(); ++i) offsets.push_back(offsets.empty() ? FExtraColumnWidth : offsets.back() + FExtraColumnWidth);
}

void ThxSpreadSheetAbstractReportLink::AppendRowExtraColumns(ThxReportCell& ARow, int AGridRow)
{
  if (FExtraColumns.empty() || ARow.DataItemCount() == 0) return;
  ThxSpreadSheetTableView* sheet = Sheet();
  int x = FColumnOffsets.back();
  for (int col : FExtraColumns) {
    FAppendingExtraColumns = true;
    ThxReportCellString* item = CreateDataItem(ARow, col, AGridRow);
    item->BoundsRect = TRect(x, 0, x + FExtraColumnWidth, ARow.BoundsRect.Height());
    InitializeItem(*item, col, AGridRow);
    FAppendingExtraColumns = false;
    // The heading row names its columns.
    if (AGridRow == 0) item->Text = sheet->Columns().GetItemText(col - 1);
    x += FExtraColumnWidth;
  }
  FAppendingExtraColumns = false;
}

void ThxSpreadSheetAbstractReportLink::RemoveSpilledSides(const TRowItems& AItems)
{
  const int colCount = int(AItems.size());
  for (int c = 0; c < colCount; ++c) {
    ThxReportCellSSString* item = AItems[size_t(c)];
    if (!item) continue;
    if (item->TextExtentRight > 0)
      for (int n = c + 1; n < colCount; ++n) {
        ThxReportCellSSString* next = AItems[size_t(n)];
        if (!next || next->BoundsRect.Left >= item->TextExtentRight) break;
        AItems[size_t(n) - 1]->CellSides -= bRight;
        next->CellSides -= bLeft;
      }
    if (item->TextExtentLeft > 0)
      for (int n = c - 1; n >= 0; --n) {
        ThxReportCellSSString* prev = AItems[size_t(n)];
        if (!prev || prev->IsFixed || prev->BoundsRect.Right <= item->TextExtentLeft) break;
        AItems[size_t(n) + 1]->CellSides -= bLeft;
        prev->CellSides -= bRight;
      }
  }
}

// --- Containers

namespace {

// The picture of AContainer when it is painted as it is: uncut, unturned, rectangular, in colour
// (APlainOutline: with no outline or one of a solid colour, which is the item's frame); nullptr
// otherwise.
const ThxSpreadSheetPictureContainer* PictureShownAsItIs(const ThxSpreadSheetContainer& AContainer, bool AGrayScale,
                                                         bool& APlainOutline)
{
  const auto* picture = dynamic_cast<const ThxSpreadSheetPictureContainer*>(&AContainer);
  if (!picture || AGrayScale || picture->Shape().ShapeType() != stRect || picture->Picture().CropMargins() != TRect(0, 0, 0, 0))
    return nullptr;
  const ThxSpreadSheetContainerTransform& transform = picture->Transform();
  if (transform.FlipHorizontally() || transform.FlipVertically() || transform.RotationAngle() != 0) return nullptr;
  if (!picture->Picture().ImageHandle()) return nullptr;
  const ThxGPPen& pen = picture->Shape().Pen();
  APlainOutline = pen.IsEmpty() || (pen.Style() == gppsSolid && pen.Brush().Style() == gpbsSolid && (pen.Brush().Color() >> 24) == 0xFF);
  return picture;
}

// True when every pixel of AImage (one with an alpha channel) has the alpha AAlpha.
bool EveryPixelAlphaIs(const QImage& AImage, int AAlpha)
{
  const QImage image = AImage.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(line[x]) != AAlpha) return false;
  }
  return true;
}

// True when every pixel of AImage is transparent.
bool PaintsNothing(const QImage& AImage) { return AImage.hasAlphaChannel() && EveryPixelAlphaIs(AImage, 0); }

bool IsOpaqueImage(const QImage& AImage) { return !AImage.hasAlphaChannel() || EveryPixelAlphaIs(AImage, 255); }

}  // namespace

bool ThxSpreadSheetAbstractReportLink::CanPrintContainer(ThxSpreadSheetContainer& AContainer) const { return AContainer.Visible(); }

QImage ThxSpreadSheetAbstractReportLink::CreateContainerImage(ThxSpreadSheetContainer& AContainer, const TRect& ABounds,
                                                              ThxSpreadSheetReportContainerText* AText) const
{
  const ThxSpreadSheetContainerImageFunc& func = ContainerImageFunc();
  const ThxSpreadSheetContainerTextImageFunc& textFunc = ContainerTextImageFunc();
  if (AText) *AText = ThxSpreadSheetReportContainerText();
  QImage image = AText && textFunc ? textFunc(AContainer, ABounds, *AText) : func ? func(AContainer, ABounds) : QImage();
  if (!image.isNull() && GetGrayScalePictures()) image = image.convertToFormat(QImage::Format_Grayscale8);
  return image;
}

bool ThxSpreadSheetAbstractReportLink::GetContainerReportBounds(const TRect& ASheetBounds, TRect& AReportBounds) const
{
  const ThxSpreadSheetTableView* sheet = Sheet();
  // The sheet cell under a point and the point's offset in it.
  // The bottom-right corner is the end of the cell its last pixel lies in (not the start of the
  // next one, which need not print).
  auto locate = [&](const ThxSpreadSheetTableItems& AItems, int APos, bool AEnd, int& AIndex, int& AOffset) {
    AIndex = ItemAtDistance(AItems, AEnd ? std::max(APos - 1, 0) : APos, &AOffset);
    if (AEnd && APos > 0) ++AOffset;
  };
  TPoint corners[2];
  const TPoint points[2] = {ASheetBounds.TopLeft(), ASheetBounds.BottomRight()};
  for (int k = 0; k < 2; ++k) {
    int col = 0, colOffset = 0, row = 0, rowOffset = 0;
    locate(sheet->Columns(), std::max(points[k].X, 0), k == 1, col, colOffset);
    locate(sheet->Rows(), std::max(points[k].Y, 0), k == 1, row, rowOffset);
    // The report cell of that sheet cell: its row, then its column.
    const auto rowIt = std::lower_bound(FBodyGridRows.begin(), FBodyGridRows.end(), row + 1);
    const auto colIt = std::lower_bound(FColumns.begin(), FColumns.end(), col + 1);
    if (rowIt == FBodyGridRows.end() || *rowIt != row + 1 || colIt == FColumns.end() || *colIt != col + 1) return false;
    const ThxReportCell* rowCell = FBuildingCells->Cells().Cells(int(rowIt - FBodyGridRows.begin()));
    const size_t index = size_t(colIt - FColumns.begin());
    const int left = FColumnOffsets[index], width = FColumnOffsets[index + 1] - left;
    const int cellWidth = std::max(1, sheet->Columns().GetItemSize(col));
    const int cellHeight = std::max(1, sheet->Rows().GetItemSize(row));
    corners[k] = TPoint(left + int(qint64(width) * colOffset / cellWidth),
                        rowCell->BoundsRect.Top + int(qint64(rowCell->BoundsRect.Height()) * rowOffset / cellHeight));
  }
  AReportBounds = TRect(corners[0].X, corners[0].Y, corners[1].X, corners[1].Y);
  return true;
}

void ThxSpreadSheetAbstractReportLink::AddContainers(ThxReportCells& AReportCells)
{
  ThxSpreadSheetTableView* sheet = Sheet();
  ThxSpreadSheetContainers& containers = sheet->Containers();
  if (containers.Count() == 0) return;
  const bool headings = GetShowHeadings();
  const int headingWidth = headings ? GetSourceColWidth(0) : 0;
  // The heading row as built, when it is the body's first row.
  const ThxReportCell& body = AReportCells.Cells();
  const int headingHeight =
    headings && !FBodyGridRows.empty() && FBodyGridRows.front() == 0 && body.CellCount() > 0 ? body.Cells(0)->BoundsRect.Height() : 0;
  for (int i = 0; i < containers.Count(); ++i) {
    if (AbortBuilding) return;
    ThxSpreadSheetContainer* container = containers.Item(i);
    if (!CanPrintContainer(*container)) continue;
    const TRect sheetBounds = container->Calculator().CalculateBounds();
    TRect bounds;
    if (sheetBounds.IsEmpty() || !GetContainerReportBounds(sheetBounds, bounds)) continue;
    // A metafile prints as its records; everything else as the container's painted image.
    const QByteArray file = PrintedPictureFile(*container);
    const bool metaFile = hxIsEnhancedMetaFile(file);
    // An opaque picture shown as it is prints its own pixels (no resampling, no transparent edge).
    const QImage own = file.isEmpty() ? PrintedPictureImage(*container) : QImage();
    const bool asItIs = !file.isEmpty() || !own.isNull();
    ThxSpreadSheetReportContainerText text;
    QImage image = metaFile ? QImage() : !own.isNull() ? own : CreateContainerImage(*container, sheetBounds, asItIs ? nullptr : &text);
    if (image.isNull() && !metaFile) continue;
    // What paints nothing (a picture of a kind that cannot be drawn) prints nothing.
    if (!asItIs && text.Text.isEmpty() && PaintsNothing(image)) continue;
    // What it paints beyond its bounds (an outline's outer half) widens its item alike; a picture
    // that prints its file's bytes keeps its own bounds.
    const int marginX = own.isNull() ? std::max(0, (image.width() - sheetBounds.Width()) / 2) : 0;
    const int marginY = own.isNull() ? std::max(0, (image.height() - sheetBounds.Height()) / 2) : 0;
    if (marginX > 0 || marginY > 0) {
      if (!file.isEmpty()) {
        image = image.copy(marginX, marginY, sheetBounds.Width(), sheetBounds.Height());
      } else {
        const int dx = int(std::lround(double(marginX) * bounds.Width() / sheetBounds.Width()));
        const int dy = int(std::lround(double(marginY) * bounds.Height() / sheetBounds.Height()));
        bounds = bounds.Inflated(dx, dy);
      }
    }
    if (!FHostContainers) {
      // One host over the cells, inside the headings, that clips the pictures.
      FHostContainers = AReportCells.AddOverlay();
      FHostContainers->Transparent = true;
      FHostContainers->CellSides = {};
      FHostContainers->ClipChildren = true;
      FHostContainers->BoundsRect = TRect(headingWidth + 1, headingHeight + 1, AReportCells.Width() - 1, AReportCells.Height() - 1);
    }
    ThxReportCell* cell = FHostContainers->AddCell();
    cell->BoundsRect = bounds.Offset(-FHostContainers->BoundsRect.Left, -FHostContainers->BoundsRect.Top);
    cell->Transparent = true;
    cell->CellSides = {};
    cell->ClipChildren = true;
    auto* graphic = cell->AddDataItem<ThxReportCellGraphic>();
    graphic->BoundsRect = TRect(0, 0, bounds.Width(), bounds.Height());
    graphic->Transparent = true;
    graphic->CellSides = {};
    graphic->DrawMode = gdmStretch;
    graphic->Image = image;
    (metaFile ? graphic->MetaFileData : graphic->JPEGData) = file;
    if (!text.Text.isEmpty() && !image.isNull()) {
      // The text over the picture, where the object lays it out, in its font: sharp, and found
      // by a reader's search.
      const double sx = double(bounds.Width()) / image.width(), sy = double(bounds.Height()) / image.height();
      auto* label = cell->AddDataItem<ThxReportCellString>();
      label->BoundsRect = TRect(int(std::lround(text.Bounds.left() * sx)) - hxPSTextOffset, int(std::lround(text.Bounds.top() * sy)),
                                int(std::lround(text.Bounds.right() * sx)) + hxPSTextOffset, int(std::lround(text.Bounds.bottom() * sy)));
      label->Text = text.Text;
      label->Transparent = true;
      label->CellSides = {};
      label->Multiline = true;
      label->TextAlignX = text.AlignX;
      label->TextAlignY = text.AlignY;
      label->PreventLeftTextExceed = false;
      label->PreventTopTextExceed = false;
      label->FontIndex = AReportCells.FontPool().Add(text.Font);
    }
    if (asItIs) {
      // The picture's own fill (under a metafile's records; a JPEG file or opaque pixels cover it) and outline.
      const ThxSpreadSheetShape& shape = static_cast<ThxSpreadSheetPictureContainer*>(container)->Shape();
      if (metaFile && !shape.Brush().IsEmpty()) {
        graphic->Transparent = false;
        graphic->Color = hxAlphaColorToColor(shape.Brush().Color());
      }
      if (!shape.Pen().IsEmpty()) {
        graphic->OutlineColor = hxAlphaColorToColor(shape.Pen().Brush().Color());
        graphic->OutlineWidth = std::max(1, int(std::lround(shape.Pen().Width() * bounds.Width() / std::max(1, sheetBounds.Width()))));
      }
    }
    if (auto* comment = dynamic_cast<const ThxSpreadSheetCommentContainer*>(container)) AddCommentConnectionLine(*comment, bounds);
  }
}


QImage ThxSpreadSheetAbstractReportLink::PrintedPictureImage(const ThxSpreadSheetContainer& AContainer) const
{
  bool plainOutline = false;
  const ThxSpreadSheetPictureContainer* picture = PictureShownAsItIs(AContainer, GetGrayScalePictures(), plainOutline);
  if (!picture || !plainOutline) return QImage();
  const QByteArray& data = picture->Picture().ImageHandle()->Data();
  if (data.startsWith("\xFF\xD8\xFF") || hxIsEnhancedMetaFile(data)) return QImage();
  const QImage image = picture->Picture().Image();
  return !image.isNull() && IsOpaqueImage(image) ? image : QImage();
}

QByteArray ThxSpreadSheetAbstractReportLink::PrintedPictureFile(const ThxSpreadSheetContainer& AContainer) const
{
  // Only a picture painted as it is; a JPEG file with no outline or one of a solid colour (a fill
  // lies under the whole opaque picture and does not show).
  bool plainOutline = false;
  const ThxSpreadSheetPictureContainer* picture = PictureShownAsItIs(AContainer, GetGrayScalePictures(), plainOutline);
  if (!picture) return QByteArray();
  const ThxSpreadSheetSharedImageHandle* handle = picture->Picture().ImageHandle();
  if (handle->Data().startsWith("\xFF\xD8\xFF")) return plainOutline ? handle->Data() : QByteArray();
  // A metafile may leave parts unpainted: a fill under it shows there, so only no fill or one
  // opaque colour (the item's background) keeps it.
  if (!hxIsEnhancedMetaFile(handle->Data())) return QByteArray();
  const ThxGPBrush& fill = picture->Shape().Brush();
  const bool plainFill = fill.IsEmpty() || (fill.Style() == gpbsSolid && (fill.Color() >> 24) == 0xFF);
  return plainFill && plainOutline ? handle->Data() : QByteArray();
}

void ThxSpreadSheetAbstractReportLink::AddCommentConnectionLine(const ThxSpreadSheetCommentContainer& AComment, const TRect& ABox)
{
  const ThxSpreadSheetCell* cell = AComment.Cell();
  if (!cell || !FHostContainers) return;
  // The comment's cell, or the merged area it lies in (sheet coordinates).
  TRect area(cell->ColumnIndex(), cell->RowIndex(), cell->ColumnIndex(), cell->RowIndex());
  if (const ThxSpreadSheetMergedCell* merged = Sheet()->MergedCells().FindCell(area.Top, area.Left)) area = merged->Area();
  // Its top-right corner in the report: the top of its first printed row, the end of its last
  // printed column; an area that does not print has no line.
  const auto rowIt = std::lower_bound(FBodyGridRows.begin(), FBodyGridRows.end(), area.Top + 1);
  if (rowIt == FBodyGridRows.end() || *rowIt > area.Bottom + 1) return;
  auto colIt = std::upper_bound(FColumns.begin(), FColumns.end(), area.Right + 1);
  if (colIt == FColumns.begin() || *(colIt - 1) < area.Left + 1) return;
  --colIt;
  const int right = FColumnOffsets[size_t(colIt - FColumns.begin()) + 1];
  const int top = FBuildingCells->Cells().Cells(int(rowIt - FBodyGridRows.begin()))->BoundsRect.Top;
  if (ABox.Contains(TPoint(right, top))) return;
  // From the corner to the box: its right edge when it starts left of the corner (at its bottom, or
  // at its top when the bottom is not above the cell), else its top-left corner.
  TPoint target = ABox.TopLeft();
  if (ABox.Left < right) target = TPoint(ABox.Right, ABox.Bottom < top ? ABox.Bottom : ABox.Top);
  const TPoint host = FHostContainers->BoundsRect.TopLeft();
  auto* line = FHostContainers->AddCell<ThxReportCellConnectionLine>();
  line->SetLinePoint1(QPoint(right - host.X, top - host.Y));
  line->SetLinePoint2(QPoint(target.X - host.X, target.Y - host.Y));
}

void ThxSpreadSheetAbstractReportLink::AfterPrinting()
{
  if (ThxCustomSpreadSheet* spreadSheet = SpreadSheet()) spreadSheet->OptionsMetadata().UpdateLastPrinted();
}
