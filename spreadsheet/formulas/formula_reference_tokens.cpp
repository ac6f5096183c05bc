// Reference tokens: reading cells and areas, vectors, walks, printing, moving and updating.
#include "spreadsheet/formulas/formula_reference_tokens.h"
#include "spreadsheet/formulas/formula.h"
#include "spreadsheet/formulas/formula_controller.h"

#include <algorithm>
#include <cmath>

// Read for every cell a reference touches: inline here, the only place that calls them.
inline int ThxSpreadSheetFormulaReferenceToken::AnchorRow() const { return FOwner ? FOwner->AnchorRow() : 0; }
// A token that no formula owns has anchor 0, so its relative parts count from the first row and
// column.
inline int ThxSpreadSheetFormulaReferenceToken::AnchorColumn() const { return FOwner ? FOwner->AnchorColumn() : 0; }

namespace {

// A row or column of cells seen as a vector.
class ThxSpreadSheetReferenceVector : public ThxSpreadSheetVector {
public:
  // AIsRow sets the direction: ATableItemIndex is the fixed row (or column) and the items run
  // along the other axis from AAnchorItemsIndex. A row vector with table item 4, anchor 2 and
  // length 3 covers row 4, columns 2 to 4.
  ThxSpreadSheetReferenceVector(ThxObject* AView, ThxSpreadSheetCustomFormulaController* AController, bool AIsRow,
                                int ATableItemIndex, int AAnchorItemsIndex, int ALength)
    : FController(AController), FIsRow(AIsRow), FLength(ALength), FTableItemIndex(ATableItemIndex), FView(AView)
  {
    // This must come before the cast below: a view that fails the check is dropped, and the vector
    // then answers #REF! for its items instead of touching the object.
    if (!ThxSpreadSheetInvalidObject::IsLive(AView)) FView = nullptr;
    FViewData = FView ? dynamic_cast<IhxSpreadSheetViewData*>(FView) : nullptr;
    // A live view that can't be searched as sheet data is a programming error rather than a
    // formula error, so it throws.
    if (FView && !FViewData) throw EhxSpreadSheetError(shxErrorViewDataNotSupported);
    FAnchorItemsIndex = AAnchorItemsIndex;
    // True just when the vector starts at index 0 and spans the sheet's full height or width; a
    // long range that starts further down is an ordinary one.
    FIsAllItems = AAnchorItemsIndex == 0 && ALength == (AIsRow ? hxSpreadSheetMaxColumnCount : hxSpreadSheetMaxRowCount);
  }

  // Neither the index nor the length is checked here, so an index past the end reads the cell that
  // lies there on the sheet.
  ThxSpreadSheetVectorValue GetItem(int AIndex) const override
  {
    ThxSpreadSheetVectorValue result;
    // The error goes out twice, as a code and as its text, so a caller that looks at the value
    // alone still shows #REF!.
    if (!FViewData || !FController) {
      result.ErrorCode = ecRefErr;
      result.Value = Variant(hxSpreadSheetErrorCodeToString(ecRefErr));
      return result;
    }
    const int row = FIsRow ? FTableItemIndex : FAnchorItemsIndex + AIndex;
    const int column = FIsRow ? FAnchorItemsIndex + AIndex : FTableItemIndex;
    FController->GetCellValue(FView, row, column, result.Value, result.ErrorCode);
    return result;
  }
  int GetLength() const override { return FLength; }
  // Translates the item index to a sheet index, lets the view data search along the row or column,
  // and translates back. With anchor 5 and item 2 the search starts at 7; a hit at 10 gives item
  // 5. The result isn't clamped to FLength, so the caller must check its own bounds.
  int GetNextItemIndex(int AIndex, bool AForward) const override
  {
    if (!FViewData) return -1;
    const int position = FAnchorItemsIndex + AIndex;
    const int next = FIsRow ? FViewData->GetNextColumnWithNonEmptyCell(FTableItemIndex, position, AForward)
                             : FViewData->GetNextRowWithNonEmptyCell(position, FTableItemIndex, AForward);
    // The search gives its own start back when it gets no further. Returning that would hold the
    // caller on the same item for good, so the index moves one step in the direction of travel.
    if (next == position) return AForward ? AIndex + 1 : AIndex - 1;
    return next - FAnchorItemsIndex;
  }

private:
  // May be null when the token has no owner; GetItem then answers with #REF!.
  ThxSpreadSheetCustomFormulaController* FController;
  bool FIsRow;
  int FLength;
  // The row of a row vector or the column of a column vector; it stays the same for all items.
  int FTableItemIndex;
  ThxObject* FView;
  // The same object as FView seen through its data interface. Null exactly when FView is null, so
  // testing this one is enough.
  IhxSpreadSheetViewData* FViewData = nullptr;
};


}  // namespace

// ---------------------------------------------------------------------------------------------
// Single references

ThxObject* ThxSpreadSheetFormulaReferenceToken::FormulaView() const { return FOwner ? FOwner->View() : nullptr; }
// The sheet whose cells are read. Here it is the formula's own sheet; the 3D tokens answer with
// the sheet of their link, so code that reads cells must ask View and not FormulaView.
ThxObject* ThxSpreadSheetFormulaReferenceToken::View() const { return FormulaView(); }

// The index a part reads from AAnchor; a relative part of a formula that wraps its references
// reads around the sheet's edges (ACount rows or columns).
static int ReferencePartAroundEdges(ThxSpreadSheetReference APart, int AAnchor, int ACount, const ThxSpreadSheetCustomFormula* AOwner)
{
  // Absolute, broken and whole-row or whole-column parts have no offset to wrap, so they take the
  // plain path even in a formula that wraps.
  if (!AOwner || !AOwner->WrapsReferences() || APart.IsAbsolute() || APart.IsError() || APart.IsAllItems())
    return APart.ActualValue(AAnchor);
  // The sum is made in 64 bits so that a large offset can't overflow. The second modulo lifts
  // negative remainders: with 100 rows, anchor 2 and offset -5, -3 % 100 is -3, plus 100 is 97,
  // and the row read is 97.
  return int(((std::int64_t(AAnchor) + APart.Offset()) % ACount + ACount) % ACount);
}

int ThxSpreadSheetFormulaReferenceToken::ActualRow() const
{
  return ReferencePartAroundEdges(FRow, AnchorRow(), hxSpreadSheetMaxRowCount, FOwner);
}
int ThxSpreadSheetFormulaReferenceToken::ActualColumn() const
{
  return ReferencePartAroundEdges(FColumn, AnchorColumn(), hxSpreadSheetMaxColumnCount, FOwner);
}

// Writes the wrapped places back into the relative parts, so that they give the same cells when
// read without wrapping. It does nothing for a formula that doesn't wrap, as its parts already
// read that way.
void ThxSpreadSheetFormulaReferenceToken::PinActualPlaces()
{
  if (!FOwner || !FOwner->WrapsReferences()) return;
  auto* area = dynamic_cast<ThxSpreadSheetFormulaAreaReferenceToken*>(this);
  // The wrapped indexes must be taken with ActualRow and its fellows, since the plain value of a
  // part could lie outside the sheet.
  const int row = ActualRow(), column = ActualColumn();
  const int row2 = area ? area->ActualRow2() : 0, column2 = area ? area->ActualColumn2() : 0;
  // Leaves the same kinds of parts alone that ReferencePartAroundEdges doesn't wrap.
  const auto pin = [](ThxSpreadSheetReference& APart, int AAnchor, int AIndex) {
    if (!APart.IsAbsolute() && !APart.IsError() && !APart.IsAllItems()) APart.SetActualValue(AAnchor, AIndex);
  };
  pin(FRow, AnchorRow(), row);
  pin(FColumn, AnchorColumn(), column);
  if (area) {
    pin(area->FRow2, AnchorRow(), row2);
    pin(area->FColumn2, AnchorColumn(), column2);
  }
  // The size of an area can differ once its parts are rewritten, so the dimension has to be worked
  // out again.
  ResetDimension();
}

// Brings each relative offset into the range 0 to count - 1 without looking at the anchor or at
// the owner's settings. With 100 rows, offsets -5 and 95 reach the same row in a wrapping formula,
// and both end up as 95. Without wrapping the two differ, so this suits just formulas that wrap.
void ThxSpreadSheetFormulaReferenceToken::FoldRelativeParts()
{
  const auto fold = [](ThxSpreadSheetReference& APart, int ACount) {
    if (APart.IsAbsolute() || APart.IsError() || APart.IsAllItems()) return;
    APart.SetOffset(int((std::int64_t(APart.Offset()) % ACount + ACount) % ACount));
  };
  fold(FRow, hxSpreadSheetMaxRowCount);
  fold(FColumn, hxSpreadSheetMaxColumnCount);
  // The second corner is folded on its own, so an area may come out with its corners in reverse
  // order.
  if (auto* area = dynamic_cast<ThxSpreadSheetFormulaAreaReferenceToken*>(this)) {
    fold(area->FRow2, hxSpreadSheetMaxRowCount);
    fold(area->FColumn2, hxSpreadSheetMaxColumnCount);
  }
  ResetDimension();
}

void ThxSpreadSheetFormulaReferenceToken::SetIsError(bool AValue)
{
  FRow.SetIsError(AValue);
  FColumn.SetIsError(AValue);
}

// Fills AView and AArea even when it returns false, and false means just that an index is
// negative. The upper limits of the sheet are left to IsValid. A whole-row or whole-column part
// counts as index 0, because this token stands for one cell.
bool ThxSpreadSheetFormulaReferenceToken::GetArea(ThxObject*& AView, TRect& AArea) const
{
  AView = View();
  const int row = FRow.IsAllItems() ? 0 : ActualRow();
  const int column = FColumn.IsAllItems() ? 0 : ActualColumn();
  AArea = hxSpreadSheetMakeArea(column, row, column, row);
  return row >= 0 && column >= 0;
}

// A part that stands for all rows or columns has no index to test, so it passes. IsValid says
// nothing about the sheet being there; the readers check that separately.
bool ThxSpreadSheetFormulaReferenceToken::IsValid() const
{
  if (IsError()) return false;
  if (!FRow.IsAllItems() && !hxSpreadSheetIsValidRowIndex(ActualRow())) return false;
  if (!FColumn.IsAllItems() && !hxSpreadSheetIsValidColumnIndex(ActualColumn())) return false;
  return true;
}

// Relative parts are printed as seen from the formula's cell, so the same token gives another text
// once its anchor changes. The R1C1 setting picks the notation.
void ThxSpreadSheetFormulaReferenceToken::AddText(std::vector<QString>& AStack)
{
  AStack.push_back(ThxSpreadSheetReferenceAsString::Build(LinkForText(), FRow, FColumn, AnchorRow(), AnchorColumn(),
                                                          FormatSettings().R1C1Reference()));
}

// One cell is 1 by 1 whether or not it can be read; a broken reference shows its error when its
// value is read.
void ThxSpreadSheetFormulaReferenceToken::CalculateDimension(ThxSpreadSheetFormulaTokenDimension& ADimension,
                                                             ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  ADimension.SetDimension(1, 1);
  AErrorCode = ecNone;
}

// Base class first, then this token's own cells. A reference with a negative index is left out,
// since there is no area to report. The token goes along so that the callback can tell which
// reference the area came from.
void ThxSpreadSheetFormulaReferenceToken::EnumReferences(const ThxSpreadSheetEnumReferencesProc& AProc, bool AProcessDefinedNames)
{
  ThxSpreadSheetFormulaToken::EnumReferences(AProc, AProcessDefinedNames);
  ThxObject* view;
  TRect area;
  if (GetArea(view, area)) {
    hxSpreadSheetNormalizeArea(area, area);
    AProc(area, view, this);
  }
}

// A vertical vector fixes the column and runs down the rows; otherwise the row is fixed. A part
// that covers all items starts at 0 and takes the full sheet size, and ALength is then ignored.
std::unique_ptr<ThxSpreadSheetVector> ThxSpreadSheetFormulaReferenceToken::ExtractVector(int ALength, bool AIsVertical)
{
  const int row = ActualRow(), column = ActualColumn();
  if (AIsVertical)
    return std::make_unique<ThxSpreadSheetReferenceVector>(View(), FOwner ? FOwner->Controller() : nullptr, false, column,
                                                           FRow.IsAllItems() ? 0 : row,
                                                           FRow.IsAllItems() ? hxSpreadSheetMaxRowCount : ALength);
  return std::make_unique<ThxSpreadSheetReferenceVector>(View(), FOwner ? FOwner->Controller() : nullptr, true, row,
                                                         FColumn.IsAllItems() ? 0 : column,
                                                         FColumn.IsAllItems() ? hxSpreadSheetMaxColumnCount : ALength);
}

// A single cell has one column, number 0. Any other index sets #REF! but still returns a vector
// over the cell, so the caller must look at the code before using the items.
std::unique_ptr<ThxSpreadSheetVector> ThxSpreadSheetFormulaReferenceToken::ExtractColumn(int AIndex, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AErrorCode = AIndex == 0 ? ecNone : ecRefErr;
  return ExtractVector(1, true);
}

std::unique_ptr<ThxSpreadSheetVector> ThxSpreadSheetFormulaReferenceToken::ExtractRow(int AIndex, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AErrorCode = AIndex == 0 ? ecNone : ecRefErr;
  return ExtractVector(1, false);
}

// The view comes from the virtual View, so the 3D cell token reuses this method for cells on other
// sheets.
void ThxSpreadSheetFormulaReferenceToken::GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  // Every path sets AValue (a cell's value is read into it once, with no reset before).
  AErrorCode = ecNone;
  ThxObject* view = View();
  // Validity and the sheet are settled before the read; a failure leaves the error text in the
  // value as well as the code.
  if (!IsValid() || !ThxSpreadSheetInvalidObject::IsLive(view)) {
    AErrorCode = ecRefErr;
    AValue = Variant(hxSpreadSheetErrorCodeToString(ecRefErr));
    return;
  }
  GetCellValue(view, ActualRow(), ActualColumn(), AValue, AErrorCode);
}

// The position is ignored: one cell used as an array gives the same value at each place.
void ThxSpreadSheetFormulaReferenceToken::GetValueAsArrayItem(int, int, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  GetValue(AValue, AErrorCode);
}

// The callback runs even when the cell holds an error or the reference is broken, and gets the
// code through AErrorCode. The walk counts as complete if the callback agrees and the code is
// ecNone afterwards.
bool ThxSpreadSheetFormulaReferenceToken::ForEachValue(ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData,
                                                       ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  Variant value;
  GetValue(value, AErrorCode);
  ThxSpreadSheetCellPosition cell{View(), ActualRow(), ActualColumn()};
  bool result = AProc(value, false, AErrorCode, &cell, AData);
  return result && AErrorCode == ecNone;
}

// Returns true even for an error, whose text then stands in for the value. The code needs no
// starting value, as GetValue sets it on each path.
bool ThxSpreadSheetFormulaReferenceToken::GetValueAsText(QString& AText)
{
  Variant value;
  ThxSpreadSheetFormulaErrorCode error;
  GetValue(value, error);
  AText = error != ecNone ? hxSpreadSheetErrorCodeToString(error) : hxSpreadSheetValueToConcatText(value, FormatSettings());
  return true;
}

void ThxSpreadSheetFormulaReferenceToken::Offset(int ARowDelta, int AColumnDelta)
{
  FRow.Move(ARowDelta);
  FColumn.Move(AColumnDelta);
}

// Two things may shift: the cell that holds the formula and the cell it refers to. They are
// tracked apart, since a relative part has to change when just one of them moves, and keeps its
// offset when both move together.
void ThxSpreadSheetFormulaReferenceToken::UpdateReferences(ThxObject* AView, const TRect& AArea, bool& AModified,
                                                           ThxSpreadSheetFormulaUpdateReferencesMode AMode, const TPoint& APoint)
{
  ThxSpreadSheetFormulaToken::UpdateReferences(AView, AArea, AModified, AMode, APoint);
  const bool formulaOnSheet = FormulaView() == AView;
  const bool tokenOnSheet = FollowsShift(AView, AArea, AMode, APoint);
  // With neither the formula nor its cell on the changed sheet there is nothing to correct.
  if (!formulaOnSheet && !tokenOnSheet) return;
  // Kept to find out at the end whether the update changed anything.
  const ThxSpreadSheetReference oldRow = FRow, oldColumn = FColumn;
  const int anchorRow = AnchorRow(), anchorColumn = AnchorColumn();
  const bool wholeRows = hxSpreadSheetIsEntireRow(AArea), wholeColumns = hxSpreadSheetIsEntireColumn(AArea);
  // A move carries both axes at once, so one test of the whole cell decides for row and column
  // alike. The other modes shift each axis by itself.
  if (AMode == urmMove) {
    const bool anchorIn = formulaOnSheet && hxSpreadSheetAreaContainsCell(AArea, anchorRow, anchorColumn);
    const bool cellIn = tokenOnSheet && hxSpreadSheetAreaContainsCell(AArea, ActualRow(), ActualColumn());
    FRow.UpdateReference(anchorRow, AArea.Top, AArea.Bottom, APoint.Y, cellIn, anchorIn);
    FColumn.UpdateReference(anchorColumn, AArea.Left, AArea.Right, APoint.X, cellIn, anchorIn);
    // The reference can stay as it is and still read something new, because the moved block landed
    // on its cell. That is reported as a modification too.
    if (!AModified && FRow == oldRow && FColumn == oldColumn) {
      // The destination has the size of the source. Rows 1 to 4 moved to row 10 cover rows 10 to
      // 13.
      const TRect destination = hxSpreadSheetMakeArea(APoint.X, APoint.Y, APoint.X + AArea.Right - AArea.Left,
                                                       APoint.Y + AArea.Bottom - AArea.Top);
      if (tokenOnSheet && hxSpreadSheetAreaContainsCell(destination, ActualRow(), ActualColumn())) AModified = true;
    }
  } else {
    // Rows follow when the operation spans whole rows or the column in question lies within it;
    // columns likewise.
    if (APoint.Y != AArea.Top && !(AMode == urmDelete && APoint.Y >= 0))
      FRow.UpdateReference(anchorRow, AArea.Top, AArea.Bottom, AMode == urmDelete ? -1 : APoint.Y,
                           tokenOnSheet && (wholeRows || hxSpreadSheetAreaContainsColumn(AArea, ActualColumn())),
                           formulaOnSheet && (wholeRows || hxSpreadSheetAreaContainsColumn(AArea, anchorColumn)));
    // An axis takes part when its target differs from the start of the area; in a deletion the
    // target must also be negative, and -1 is passed on to mark the deletion.
    if (APoint.X != AArea.Left && !(AMode == urmDelete && APoint.X >= 0))
      FColumn.UpdateReference(anchorColumn, AArea.Left, AArea.Right, AMode == urmDelete ? -1 : APoint.X,
                              tokenOnSheet && (wholeColumns || hxSpreadSheetAreaContainsRow(AArea, ActualRow())),
                              formulaOnSheet && (wholeColumns || hxSpreadSheetAreaContainsRow(AArea, anchorRow)));
  }
  // A reference in error reports a modification on each pass that gets this far, even if its parts
  // were already broken before.
  if (FRow != oldRow || FColumn != oldColumn || IsError()) {
    AModified = true;
    ResetDimension();
  }
}

// Follows cells that were moved from ASource to ATarget. The token is changed in place and null is
// returned, except when a reference without a sheet now has to name one: then a new 3D token comes
// back, which the caller owns and has to put in place of this one.
ThxSpreadSheetFormulaReferenceToken* ThxSpreadSheetFormulaReferenceToken::MoveCells(ThxObject* ASource, const TRect& AArea,
                                                                                   ThxObject* ATarget, const TPoint& APoint,
                                                                                   bool AWrittenOnSource, bool& AModified)
{
  // One method serves all four kinds of reference, so it finds out here which second corner and
  // which links there are.
  auto* area = dynamic_cast<ThxSpreadSheetFormulaAreaReferenceToken*>(this);
  auto* cell3D = dynamic_cast<ThxSpreadSheetFormula3DReferenceToken*>(this);
  auto* area3D = dynamic_cast<ThxSpreadSheetFormula3DAreaReferenceToken*>(this);
  ThxSpreadSheet3DReferenceCustomLink* link = cell3D ? cell3D->FLink.get() : area3D ? area3D->FLink.get() : nullptr;
  ThxSpreadSheet3DReferenceCustomLink* link2 = area3D ? area3D->FLink2.get() : nullptr;
  // An area may carry just its second link. Swapping makes that one the link to work with and
  // leaves link2 null.
  if (!link) std::swap(link, link2);
  // A range of sheets keeps its cells on every sheet; another workbook's cells do not move.
  if (link && (hxSpreadSheetSheetRange(link) || dynamic_cast<ThxSpreadSheet3DExternalReferenceLink*>(link))) return nullptr;
  // A link names the sheet. Without one, the reference means the sheet it was written on, which
  // AWrittenOnSource says is the source even if the formula now sits elsewhere.
  ThxObject* sheet = link ? link->ActualData() : AWrittenOnSource ? ASource : FormulaView();
  if (!sheet || !IsValid()) return nullptr;
  // The reference follows just when all its cells lie in the moved block. With rows 2 to 5 moved,
  // an area over rows 3 to 4 goes along and one over rows 4 to 7 stays.
  bool inside = false;
  if (sheet == ASource) {
    ThxObject* view;
    TRect cells;
    if (GetArea(view, cells)) {
      hxSpreadSheetNormalizeArea(cells, cells);
      inside = hxSpreadSheetAreaContainsArea(AArea, cells);
    }
  }
  if (inside) {
    // The first corner is saved for the comparison below; an area saves its second corner
    // separately, as UpdateAreaReference can change both corners.
    const ThxSpreadSheetReference R1 = FRow, C1 = FColumn;
    const int anchorRow = AnchorRow(), anchorColumn = AnchorColumn();
    if (area) {
      const ThxSpreadSheetReference R2 = area->FRow2, C2 = area->FColumn2;
      // The last argument says whether the formula's own cell moves. It is false here, so just the
      // cells referred to are shifted.
      FRow.UpdateAreaReference(anchorRow, AArea.Top, AArea.Bottom, APoint.Y, area->FRow2, true, false);
      FColumn.UpdateAreaReference(anchorColumn, AArea.Left, AArea.Right, APoint.X, area->FColumn2, true, false);
      if (area->FRow2 != R2 || area->FColumn2 != C2) AModified = true;
    } else {
      FRow.UpdateReference(anchorRow, AArea.Top, AArea.Bottom, APoint.Y, true, false);
      FColumn.UpdateReference(anchorColumn, AArea.Left, AArea.Right, APoint.X, true, false);
    }
    if (FRow != R1 || FColumn != C1) AModified = true;
    ResetDimension();
  }
  // Cells that moved are now on the target sheet; the others remain on the sheet they were read
  // from.
  ThxObject* wanted = inside ? ATarget : sheet;
  if (link) {
    if (link->Data() != wanted) {
      link->SetData(wanted);
      // Both links of an area must name the same sheet, or its corners would point to different
      // ones.
      if (link2) link2->SetData(wanted);
      AModified = true;
    }
    return nullptr;
  }
  // The cells are on the formula's own sheet, so the short form without a sheet name still reads
  // the right ones.
  if (wanted == FormulaView()) return nullptr;
  // A reference without a sheet that reads another sheet now names it.
  AModified = true;
  // Built from the parts as updated above. A formula written on the source but now placed
  // elsewhere gets here even when its cells didn't move, because it must go on reading the source
  // sheet.
  auto sheetLink = std::make_unique<ThxSpreadSheet3DReferenceLink>(wanted);
  ThxSpreadSheetFormulaReferenceToken* result;
  if (area)
    result = new ThxSpreadSheetFormula3DAreaReferenceToken(std::move(sheetLink), nullptr, FRow, FColumn, area->FRow2, area->FColumn2);
  else
    result = new ThxSpreadSheetFormula3DReferenceToken(std::move(sheetLink), FRow, FColumn);
  // Keeps the new token tied to the same stretch of the formula's text as the one it replaces.
  result->SetSourcePosition(SourceStart(), SourceFinish());
  return result;
}

// ---------------------------------------------------------------------------------------------
// Areas

int ThxSpreadSheetFormulaAreaReferenceToken::ActualRow2() const
{
  // Each corner wraps by itself. With 100 rows, anchor 98 and offsets 0 and 5, the corners read as
  // rows 98 and 3, so callers that need the top first must normalize.
  return ReferencePartAroundEdges(FRow2, AnchorRow(), hxSpreadSheetMaxRowCount, FOwner);
}
int ThxSpreadSheetFormulaAreaReferenceToken::ActualColumn2() const
{
  return ReferencePartAroundEdges(FColumn2, AnchorColumn(), hxSpreadSheetMaxColumnCount, FOwner);
}

// Gives the corners in their stored order, so Top may be greater than Bottom. As with a single
// cell, the outputs are filled even on false, which means a negative index.
bool ThxSpreadSheetFormulaAreaReferenceToken::GetArea(ThxObject*& AView, TRect& AArea) const
{
  AView = View();
  int top = FRow.IsAllItems() ? 0 : ActualRow();
  int bottom = FRow2.IsAllItems() ? hxSpreadSheetMaxRowIndex : ActualRow2();
  int left = FColumn.IsAllItems() ? 0 : ActualColumn();
  int right = FColumn2.IsAllItems() ? hxSpreadSheetMaxColumnIndex : ActualColumn2();
  // One corner that stands for all rows is enough to make the area full height, whatever index the
  // other one has. Columns follow the same rule.
  if (FRow.IsAllItems() || FRow2.IsAllItems()) {
    top = 0;
    bottom = hxSpreadSheetMaxRowIndex;
  }
  if (FColumn.IsAllItems() || FColumn2.IsAllItems()) {
    left = 0;
    right = hxSpreadSheetMaxColumnIndex;
  }
  AArea = hxSpreadSheetMakeArea(left, top, right, bottom);
  return top >= 0 && bottom >= 0 && left >= 0 && right >= 0;
}

// All four parts have to be sound, and after whole rows and columns have been widened both corners
// must lie on the sheet.
bool ThxSpreadSheetFormulaAreaReferenceToken::IsValid() const
{
  if (FRow.IsError() || FColumn.IsError() || FRow2.IsError() || FColumn2.IsError()) return false;
  ThxObject* view;
  TRect area;
  if (!GetArea(view, area)) return false;
  return hxSpreadSheetIsValidRowIndex(area.Top) && hxSpreadSheetIsValidRowIndex(area.Bottom) &&
         hxSpreadSheetIsValidColumnIndex(area.Left) && hxSpreadSheetIsValidColumnIndex(area.Right);
}

void ThxSpreadSheetFormulaAreaReferenceToken::AddText(std::vector<QString>& AStack)
{
  // When both corners are broken the area prints as one #REF! after its sheet name. With one sound
  // corner it still goes through BuildArea.
  if ((FRow.IsError() || FColumn.IsError()) && (FRow2.IsError() || FColumn2.IsError())) {
    AStack.push_back(ThxSpreadSheetReferenceAsString::BuildLinkReference(LinkForText()) + hxSpreadSheetErrorCodeToString(ecRefErr));
    return;
  }
  QString S;
  ThxSpreadSheetReferenceAsString::BuildArea(S, LinkForText(), FRow, FColumn, Link2ForText(), FRow2, FColumn2, AnchorRow(),
                                             AnchorColumn(), FormatSettings().R1C1Reference());
  AStack.push_back(std::move(S));
}

void ThxSpreadSheetFormulaAreaReferenceToken::CalculateDimension(ThxSpreadSheetFormulaTokenDimension& ADimension,
                                                                 ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  ThxObject* view;
  TRect area;
  if (!GetArea(view, area)) {
    ADimension.SetDimension(0, 0);
    AErrorCode = ecRefErr;
    return;
  }
  AErrorCode = ecNone;
  // The corners may be reversed, hence the absolute values: rows 5 to 2 give a height of 4.
  ADimension.SetDimension(std::abs(area.Bottom - area.Top) + 1, std::abs(area.Right - area.Left) + 1);
}

// AIndex counts from the left edge of the ordered area and isn't checked against its width. A
// vector is returned even when the area is bad, so the caller must look at AErrorCode first.
std::unique_ptr<ThxSpreadSheetVector> ThxSpreadSheetFormulaAreaReferenceToken::ExtractColumn(int AIndex,
                                                                                            ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  ThxObject* view;
  TRect area;
  AErrorCode = GetArea(view, area) ? ecNone : ecRefErr;
  // Needed before the length is taken: reversed rows 5 to 2 would give 2 - 5 + 1 = -2 items,
  // ordered they give 4.
  hxSpreadSheetNormalizeArea(area, area);
  return std::make_unique<ThxSpreadSheetReferenceVector>(view, FOwner ? FOwner->Controller() : nullptr, false, area.Left + AIndex,
                                                         area.Top, area.Bottom - area.Top + 1);
}

// The counterpart of ExtractColumn: AIndex counts from the top edge and the items run from left to
// right.
std::unique_ptr<ThxSpreadSheetVector> ThxSpreadSheetFormulaAreaReferenceToken::ExtractRow(int AIndex,
                                                                                         ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  ThxObject* view;
  TRect area;
  AErrorCode = GetArea(view, area) ? ecNone : ecRefErr;
  hxSpreadSheetNormalizeArea(area, area);
  return std::make_unique<ThxSpreadSheetReferenceVector>(view, FOwner ? FOwner->Controller() : nullptr, true, area.Top + AIndex,
                                                         area.Left, area.Right - area.Left + 1);
}

// The common gate of the area's readers: valid parts, a sheet that is live, and corners put in
// order. On false the outputs may not have been set, so they must not be used.
bool ThxSpreadSheetFormulaReferenceToken::GetLiveArea(ThxObject*& AView, TRect& AArea) const
{
  if (!IsValid() || !GetArea(AView, AArea) || !ThxSpreadSheetInvalidObject::IsLive(AView)) return false;
  hxSpreadSheetNormalizeArea(AArea, AArea);
  return true;
}

// An area used as a single value is cut down to the cell in line with the formula. The point takes
// the column first, as X.
void ThxSpreadSheetFormulaAreaReferenceToken::GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  GetValueRelatedWithCell(TPoint(AnchorColumn(), AnchorRow()), AValue, AErrorCode);
}

// Picks the one cell of a single row or column that lines up with ACell. For rows 1 to 4 of column
// 0 and a cell in row 2, the value comes from row 2. A one-cell area gives that cell wherever
// ACell is. On a failure the value stays empty and just the code is set.
void ThxSpreadSheetFormulaAreaReferenceToken::GetValueRelatedWithCell(const TPoint& ACell, Variant& AValue,
                                                                      ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AValue = Variant();
  AErrorCode = ecNone;
  ThxObject* view;
  TRect area;
  if (!GetLiveArea(view, area)) {
    AErrorCode = ecRefErr;
    return;
  }
  const bool singleRow = area.Top == area.Bottom, singleColumn = area.Left == area.Right;
  int row = area.Top, column = area.Left;
  // A block with several rows and several columns has no single cell in line, so it ends as a
  // value error.
  if (!singleRow && !singleColumn) {
    AErrorCode = ecValue;
    return;
  }
  if (singleColumn && !singleRow) {
    if (ACell.Y < area.Top || ACell.Y > area.Bottom) {
      // Out of line with the area, an ordinary formula fails, while an array formula goes on with
      // the first cell, which row and column still hold.
      if (!(FOwner && FOwner->IsArrayFormula())) {
        AErrorCode = ecValue;
        return;
      }
    } else {
      row = ACell.Y;
    }
  } else if (singleRow && !singleColumn) {
    if (ACell.X < area.Left || ACell.X > area.Right) {
      if (!(FOwner && FOwner->IsArrayFormula())) {
        AErrorCode = ecValue;
        return;
      }
    } else {
      column = ACell.X;
    }
  }
  GetCellValue(view, row, column, AValue, AErrorCode);
}

// Position 0, 0 is the top left cell of the ordered area. The position isn't limited to the area,
// so the caller has to stay within the dimension.
void ThxSpreadSheetFormulaAreaReferenceToken::GetValueAsArrayItem(int ARow, int AColumn, Variant& AValue,
                                                                  ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AValue = Variant();
  AErrorCode = ecNone;
  ThxObject* view;
  TRect area;
  if (!GetLiveArea(view, area)) {
    AErrorCode = ecRefErr;
    return;
  }
  GetCellValue(view, area.Top + ARow, area.Left + AColumn, AValue, AErrorCode);
}

bool ThxSpreadSheetFormulaAreaReferenceToken::GetValueAsText(QString& AText)
{
  ThxObject* view;
  TRect area;
  if (!GetArea(view, area)) return false;
  hxSpreadSheetNormalizeArea(area, area);
  // Counted in 64 bits, since the cells of a whole sheet can exceed what an int holds.
  const qint64 count = qint64(area.Right - area.Left + 1) * (area.Bottom - area.Top + 1);
  // Larger areas are shortened to a placeholder, which also avoids reading a whole column just to
  // show it.
  if (count > 10) {
    AText = QStringLiteral("{..}");
    return true;
  }
  const ThxSpreadSheetFormatSettings& settings = FormatSettings();
  AText = u'{';
  for (int row = area.Top; row <= area.Bottom; ++row) {
    // The array separator goes between rows and the list separator between columns. With ; and , a
    // block of two by two reads {"1","2";"3","4"}.
    if (row > area.Top) AText += settings.ArraySeparator();
    for (int column = area.Left; column <= area.Right; ++column) {
      if (column > area.Left) AText += settings.ListSeparator();
      Variant value;
      ThxSpreadSheetFormulaErrorCode error;
      GetCellValue(view, row, column, value, error);
      AText += u'"' + (error != ecNone ? hxSpreadSheetErrorCodeToString(error) : hxSpreadSheetValueToConcatText(value, settings)) + u'"';
    }
  }
  AText += u'}';
  return true;
}

// Walks column by column from top to bottom. The first row of each column goes to AProc even when
// it is blank; later gaps are skipped by searching and reported as a count through PassEmptyCells.
// False means that the walk was stopped or couldn't start.
bool ThxSpreadSheetFormulaAreaReferenceToken::ForEachValue(ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData,
                                                           ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  ThxObject* view;
  TRect area;
  if (!GetLiveArea(view, area)) {
    AErrorCode = ecRefErr;
    return false;
  }
  ThxSpreadSheetCustomFormulaController* controller = FOwner ? FOwner->Controller() : nullptr;
  // The controller is asked first; without one the view itself has to offer the data interface.
  IhxSpreadSheetViewData* viewData = controller ? controller->ViewDataOf(view) : dynamic_cast<IhxSpreadSheetViewData*>(view);
  if (!viewData) {
    AErrorCode = ecNA;
    return false;
  }
  // Limits the loops to the rows and columns in use, so a reference to whole columns doesn't visit
  // the full height of the sheet.
  const int lastRow = std::min(area.Bottom, viewData->GetMaxRowIndex());
  const int lastColumn = std::min(area.Right, viewData->GetMaxColumnIndex());
  // Without array formulas on the sheet a cell reads from its data directly: each cell is looked
  // up once, when the walk checks whether the next row holds one.
  const bool direct = controller && !controller->HasArrayFormulas(view);
  Variant value;
  // Cells beyond the used area are blank: a whole column counts only the used rows.
  for (int column = area.Left; column <= lastColumn; ++column) {
    int row = area.Top;
    // In direct mode cellData must belong to the current row and column at the top of each round.
    // Each place below that changes row also renews it.
    const IhxSpreadSheetCellData* cellData = direct && row <= lastRow ? viewData->GetCellData(row, column) : nullptr;
    while (row <= lastRow) {
      ThxSpreadSheetFormulaErrorCode error = ecNone;
      if (direct) {
        controller->ReadCellDataValue(cellData, view, row, column, value, error);
        // A text in a cell of another data type reads as a number, date or Boolean.
        if (error == ecNone && value.IsString() && cellData && cellData->GetDataType() != cdtString &&
            cellData->GetDataType() != cdtFormula) {
          Variant typed;
          if (hxSpreadSheetTextToValue(value.StringValue(), typed, FormatSettings()) && !typed.IsEmptyOrNull()) value = typed;
        }
      } else {
        GetCellValueAsOrdinal(view, row, column, value, error);
      }
      // Reading a cell may have calculated another formula that led back here; the value is then
      // of no use, so it stops before the callback sees it.
      if (controller && controller->CircularReference()) return false;
      ThxSpreadSheetCellPosition cell{view, row, column};
      AErrorCode = error;
      // The cell's own error is handed to the callback through AErrorCode. If it is still set
      // afterwards, the walk ends with that error.
      if (!AProc(value, false, AErrorCode, &cell, AData) || AErrorCode != ecNone) return false;
      // Skip to the next row that may hold a value (most often the next one, which then holds a
      // cell: no search).
      if (row >= lastRow) break;
      if (const IhxSpreadSheetCellData* nextData = viewData->GetCellData(row + 1, column)) {
        ++row;
        cellData = nextData;
        continue;
      }
      cellData = nullptr;
      // A result at or before the current row means that nothing follows. The target then becomes
      // lastRow + 1, which ends the loop after the remaining blanks have been reported.
      int next = viewData->GetNextRowWithNonEmptyCell(row, column, true);
      if (next <= row) next = lastRow + 1;
      next = std::min(next, lastRow + 1);
      if (next > row + 1) {
        ThxSpreadSheetCellPosition first{view, row + 1, column};
        // From row 4 with the next filled cell in row 9, rows 5 to 8 are blank: 9 - 4 - 1 = 4
        // cells, the first in row 5. Without AData the gap is passed over unreported.
        if (AData && !AData->PassEmptyCells(next - row - 1, first, AErrorCode)) return false;
        if (AErrorCode != ecNone) return false;
      }
      row = next;
      // The jump skipped the lookup made for a neighbouring row, so the data of the new row is
      // fetched here.
      if (direct && row <= lastRow) cellData = viewData->GetCellData(row, column);
    }
  }
  return true;
}

void ThxSpreadSheetFormulaAreaReferenceToken::Offset(int ARowDelta, int AColumnDelta)
{
  ThxSpreadSheetFormulaReferenceToken::Offset(ARowDelta, AColumnDelta);
  FRow2.Move(ARowDelta);
  FColumn2.Move(AColumnDelta);
}

// Tests the order as seen from a given anchor, which need not be the formula's cell. An area
// mixing absolute and relative parts can be in order at one anchor and reversed at another. The
// values are taken without wrapping, and an axis with a whole-row or whole-column part counts as
// ordered.
bool ThxSpreadSheetFormulaAreaReferenceToken::CornersOrdered(int AAnchorRow, int AAnchorColumn) const
{
  return (FRow.IsAllItems() || FRow2.IsAllItems() || FRow.ActualValue(AAnchorRow) <= FRow2.ActualValue(AAnchorRow)) &&
         (FColumn.IsAllItems() || FColumn2.IsAllItems() ||
          FColumn.ActualValue(AAnchorColumn) <= FColumn2.ActualValue(AAnchorColumn));
}

// Puts the top left corner first by exchanging indexes, each axis by itself: corners D2 and B5
// become B2 and D5, with the rows left alone.
void ThxSpreadSheetFormulaAreaReferenceToken::Check()
{
  if (!FRow.IsAllItems() && !FRow2.IsAllItems() && ActualRow() > ActualRow2()) {
    // Both indexes are read before either is written; otherwise the second corner would get back
    // the value just given to the first.
    const int A = ActualRow(), B = ActualRow2();
    FRow.SetActualValue(AnchorRow(), B);
    FRow2.SetActualValue(AnchorRow(), A);
  }
  if (!FColumn.IsAllItems() && !FColumn2.IsAllItems() && ActualColumn() > ActualColumn2()) {
    const int A = ActualColumn(), B = ActualColumn2();
    FColumn.SetActualValue(AnchorColumn(), B);
    FColumn2.SetActualValue(AnchorColumn(), A);
  }
}

// Calls the root token's version and not that of the single reference, which would shift the first
// corner as if it were a cell by itself.
void ThxSpreadSheetFormulaAreaReferenceToken::UpdateReferences(ThxObject* AView, const TRect& AArea, bool& AModified,
                                                               ThxSpreadSheetFormulaUpdateReferencesMode AMode, const TPoint& APoint)
{
  ThxSpreadSheetFormulaToken::UpdateReferences(AView, AArea, AModified, AMode, APoint);
  const bool formulaOnSheet = FormulaView() == AView;
  const bool tokenOnSheet = FollowsShift(AView, AArea, AMode, APoint);
  if (!formulaOnSheet && !tokenOnSheet) return;
  const ThxSpreadSheetReference R1 = FRow, C1 = FColumn, R2 = FRow2, C2 = FColumn2;
  const int anchorRow = AnchorRow(), anchorColumn = AnchorColumn();
  const bool wholeRows = hxSpreadSheetIsEntireRow(AArea), wholeColumns = hxSpreadSheetIsEntireColumn(AArea);
  if (AMode == urmMove) {
    const bool anchorIn = formulaOnSheet && hxSpreadSheetAreaContainsCell(AArea, anchorRow, anchorColumn);
    ThxObject* tokenView;
    TRect range;
    // An area follows a move just when it lies wholly in the moved block; one that is partly
    // covered keeps its corners.
    const bool cornersIn = tokenOnSheet && GetArea(tokenView, range) && hxSpreadSheetAreaContainsArea(AArea, range);
    if (anchorIn || cornersIn) {
      FRow.UpdateAreaReference(anchorRow, AArea.Top, AArea.Bottom, APoint.Y, FRow2, cornersIn, anchorIn);
      FColumn.UpdateAreaReference(anchorColumn, AArea.Left, AArea.Right, APoint.X, FColumn2, cornersIn, anchorIn);
    }
  } else {
    // Unlike a single cell, an area follows a shift just when the operation spans whole rows (or
    // whole columns on the other axis). Shifting cells in a few columns leaves its corners alone,
    // though the formula's own cell may still move and change relative parts.
    if (!(AMode == urmDelete && APoint.Y >= 0) && APoint.Y != AArea.Top)
      FRow.UpdateAreaReference(anchorRow, AArea.Top, AArea.Bottom, AMode == urmDelete ? -1 : APoint.Y, FRow2,
                               tokenOnSheet && wholeRows,
                               formulaOnSheet && (wholeRows || hxSpreadSheetAreaContainsColumn(AArea, anchorColumn)));
    if (!(AMode == urmDelete && APoint.X >= 0) && APoint.X != AArea.Left)
      FColumn.UpdateAreaReference(anchorColumn, AArea.Left, AArea.Right, AMode == urmDelete ? -1 : APoint.X, FColumn2,
                                  tokenOnSheet && wholeColumns,
                                  formulaOnSheet && (wholeColumns || hxSpreadSheetAreaContainsRow(AArea, anchorRow)));
  }
  // All four parts are compared, since the updates receive the second corner along with the first.
  if (FRow != R1 || FColumn != C1 || FRow2 != R2 || FColumn2 != C2 || FRow.IsError() || FColumn.IsError()) {
    AModified = true;
    ResetDimension();
  }
}

// ---------------------------------------------------------------------------------------------
// 3D tokens

ThxSpreadSheetFormula3DReferenceToken::ThxSpreadSheetFormula3DReferenceToken(std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink,
                                                                             ThxSpreadSheetReference ARow, ThxSpreadSheetReference AColumn)
  : ThxSpreadSheetFormulaReferenceToken(ARow, AColumn), FLink(std::move(ALink))
{
  // The link keeps a pointer back to its token, so a link belongs to one token and can't be shared
  // between two.
  if (FLink) FLink->SetOwner(this);
}

ThxObject* ThxSpreadSheetFormula3DReferenceToken::View() const
{
  // Set while a range of sheets is being walked; it overrides the link so that the inherited
  // methods read the sheet whose turn it is.
  if (FRangeSheet) return FRangeSheet;
  if (!FLink) return FormulaView();
  // Another workbook's sheet: the values the file stored of it.
  if (auto* external = dynamic_cast<ThxSpreadSheet3DExternalReferenceLink*>(FLink.get())) return external->CachedSheet();
  return FLink->ActualData();
}

// Sound row and column parts aren't enough here: a link that no longer leads to a sheet makes the
// reference invalid.
bool ThxSpreadSheetFormula3DReferenceToken::IsValid() const
{
  return ThxSpreadSheetFormulaReferenceToken::IsValid() && View() != nullptr;
}

ThxSpreadSheetFormula3DAreaReferenceToken::ThxSpreadSheetFormula3DAreaReferenceToken(
    std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink, std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink2,
    ThxSpreadSheetReference ARow, ThxSpreadSheetReference AColumn, ThxSpreadSheetReference ARow2, ThxSpreadSheetReference AColumn2)
  : ThxSpreadSheetFormulaAreaReferenceToken(ARow, AColumn, ARow2, AColumn2), FLink(std::move(ALink)), FLink2(std::move(ALink2))
{
  if (FLink) FLink->SetOwner(this);
  if (FLink2) FLink2->SetOwner(this);
}

// Same order of choices as for a 3D cell, except that the second link steps in when the first is
// missing.
ThxObject* ThxSpreadSheetFormula3DAreaReferenceToken::View() const
{
  if (FRangeSheet) return FRangeSheet;
  ThxSpreadSheet3DReferenceCustomLink* link = FLink ? FLink.get() : FLink2.get();
  if (!link) return FormulaView();
  if (auto* external = dynamic_cast<ThxSpreadSheet3DExternalReferenceLink*>(link)) return external->CachedSheet();
  return link->ActualData();
}

bool ThxSpreadSheetFormula3DAreaReferenceToken::IsValid() const
{
  return ThxSpreadSheetFormulaAreaReferenceToken::IsValid() && View() != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Ranges of sheets

std::vector<ThxObject*> hxSpreadSheetSheetsOfRange(const ThxSpreadSheetFormulaToken& AToken, const ThxSpreadSheet3DSheetRangeLink& ALink)
{
  ThxObject* first = ALink.ActualData();
  ThxObject* last = ALink.ActualLast();
  if (!first || !last) return {};
  const ThxSpreadSheetCustomFormula* formula = AToken.Owner();
  IhxSpreadSheetFormulaControllerHost* host = formula ? formula->ControllerHost() : nullptr;
  // Without a host there is no list of sheets to consult, so just the first one is known.
  if (!host) return {first};
  return host->ViewsBetween(first, last);
}

namespace {
// Runs AProc with the token reading each sheet of its range in turn; False when a call stopped
// the walk. A range whose end is gone reads as #REF!.
template <class TToken, class TProc>
bool ForEachSheetOfRange(TToken& AToken, const ThxSpreadSheet3DSheetRangeLink& ALink, ThxSpreadSheetFormulaErrorCode& AErrorCode, TProc&& AProc)
{
  // The list is taken before FRangeSheet is set and stays fixed for the walk.
  const std::vector<ThxObject*> sheets = hxSpreadSheetSheetsOfRange(AToken, ALink);
  if (sheets.empty()) {
    AErrorCode = ecRefErr;
    return false;
  }
  // Clears the sheet on each way out, including an early return or an exception. If it stayed set,
  // View would keep answering with that sheet and the token would no longer be treated as a range.
  struct TRestore {
    TToken& T;
    ~TRestore() { T.FRangeSheet = nullptr; }
  } restore{AToken};
  for (ThxObject* sheet : sheets) {
    AToken.FRangeSheet = sheet;
    if (!AProc()) return false;
  }
  return true;
}
}  // namespace

// While FRangeSheet is set the token acts as a reference to one sheet, so a call made during the
// walk doesn't start a second walk. The lambda names the base class to read the current sheet, and
// the first sheet that returns false ends it all.
bool ThxSpreadSheetFormula3DReferenceToken::ForEachValue(ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData,
                                                         ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  const ThxSpreadSheet3DSheetRangeLink* range = FRangeSheet ? nullptr : hxSpreadSheetSheetRange(FLink.get());
  if (!range) return ThxSpreadSheetFormulaReferenceToken::ForEachValue(AProc, AData, AErrorCode);
  return ForEachSheetOfRange(*this, *range, AErrorCode,
                             [&] { return ThxSpreadSheetFormulaReferenceToken::ForEachValue(AProc, AData, AErrorCode); });
}

// A range of sheets has no single value, so it gives a value error unless a walk has already
// picked one sheet.
void ThxSpreadSheetFormula3DReferenceToken::GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  if (!FRangeSheet && hxSpreadSheetSheetRange(FLink.get())) {
    AErrorCode = ecValue;
    AValue = Variant(hxSpreadSheetErrorCodeToString(ecValue));
    return;
  }
  ThxSpreadSheetFormulaReferenceToken::GetValue(AValue, AErrorCode);
}

// Reports the cell once for each sheet of the range. The error code is local and dropped: a range
// with a missing end simply reports no areas.
void ThxSpreadSheetFormula3DReferenceToken::EnumReferences(const ThxSpreadSheetEnumReferencesProc& AProc, bool AProcessDefinedNames)
{
  const ThxSpreadSheet3DSheetRangeLink* range = FRangeSheet ? nullptr : hxSpreadSheetSheetRange(FLink.get());
  if (!range) return ThxSpreadSheetFormulaReferenceToken::EnumReferences(AProc, AProcessDefinedNames);
  ThxSpreadSheetFormulaErrorCode error = ecNone;
  ForEachSheetOfRange(*this, *range, error, [&] {
    ThxSpreadSheetFormulaReferenceToken::EnumReferences(AProc, AProcessDefinedNames);
    return true;
  });
}

// Goes through the whole area on one sheet before taking the next.
bool ThxSpreadSheetFormula3DAreaReferenceToken::ForEachValue(ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData,
                                                             ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  const ThxSpreadSheet3DSheetRangeLink* range = FRangeSheet ? nullptr : hxSpreadSheetSheetRange(FLink.get());
  if (!range) return ThxSpreadSheetFormulaAreaReferenceToken::ForEachValue(AProc, AData, AErrorCode);
  return ForEachSheetOfRange(*this, *range, AErrorCode,
                             [&] { return ThxSpreadSheetFormulaAreaReferenceToken::ForEachValue(AProc, AData, AErrorCode); });
}

// One cell can't be picked from several sheets by its row or column, so a range ends as a value
// error before the lookup in line with ACell.
void ThxSpreadSheetFormula3DAreaReferenceToken::GetValueRelatedWithCell(const TPoint& ACell, Variant& AValue,
                                                                        ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  if (!FRangeSheet && hxSpreadSheetSheetRange(FLink.get())) {
    AErrorCode = ecValue;
    AValue = Variant(hxSpreadSheetErrorCodeToString(ecValue));
    return;
  }
  ThxSpreadSheetFormulaAreaReferenceToken::GetValueRelatedWithCell(ACell, AValue, AErrorCode);
}

// Like the 3D cell, one report for each sheet, with the callback getting the sheet as its view.
void ThxSpreadSheetFormula3DAreaReferenceToken::EnumReferences(const ThxSpreadSheetEnumReferencesProc& AProc, bool AProcessDefinedNames)
{
  const ThxSpreadSheet3DSheetRangeLink* range = FRangeSheet ? nullptr : hxSpreadSheetSheetRange(FLink.get());
  if (!range) return ThxSpreadSheetFormulaAreaReferenceToken::EnumReferences(AProc, AProcessDefinedNames);
  ThxSpreadSheetFormulaErrorCode error = ecNone;
  ForEachSheetOfRange(*this, *range, error, [&] {
    ThxSpreadSheetFormulaAreaReferenceToken::EnumReferences(AProc, AProcessDefinedNames);
    return true;
  });
}

// Null for tokens without a sheet link, for links to one sheet, and for a token in the middle of a
// walk, which counts as reading one sheet.
ThxSpreadSheet3DSheetRangeLink* hxSpreadSheetTokenSheetRange(ThxSpreadSheetFormulaToken& AToken)
{
  ThxSpreadSheet3DReferenceCustomLink* link = nullptr;
  if (auto* cell = dynamic_cast<ThxSpreadSheetFormula3DReferenceToken*>(&AToken))
    link = cell->FRangeSheet ? nullptr : cell->FLink.get();
  else if (auto* area = dynamic_cast<ThxSpreadSheetFormula3DAreaReferenceToken*>(&AToken))
    link = area->FRangeSheet ? nullptr : area->FLink.get();
  return dynamic_cast<ThxSpreadSheet3DSheetRangeLink*>(link);
}

// Draws the range in when the sheet at one of its ends is to go. Of sheets 1 to 4, dropping 1
// leaves 2 to 4 and dropping 4 leaves 1 to 3. Call it while AView is still among the host's
// sheets, as its neighbour is found from that list.
bool hxSpreadSheetShrinkSheetRange(ThxSpreadSheetFormulaToken& AToken, ThxObject* AView)
{
  ThxSpreadSheet3DSheetRangeLink* range = AView ? hxSpreadSheetTokenSheetRange(AToken) : nullptr;
  // A sheet between the ends needs no change here, because the list of sheets is built anew from
  // the two ends each time.
  if (!range || (range->ActualData() != AView && range->ActualLast() != AView)) return false;
  const std::vector<ThxObject*> sheets = hxSpreadSheetSheetsOfRange(AToken, *range);
  // With no second sheet there is no neighbour to move the end to; false leaves the range as it
  // was.
  if (sheets.size() < 2) return false;
  // With two sheets both ends land on the one that is left, giving a range of a single sheet.
  ThxObject* first = sheets.front() == AView ? sheets[1] : sheets.front();
  ThxObject* last = sheets.back() == AView ? sheets[sheets.size() - 2] : sheets.back();
  range->SetSheets(first, last);
  return true;
}

namespace {
// Whether a shift of cells on one sheet (AArea, AMode, APoint as UpdateReferences takes them)
// moves a reference over the range of sheets ALink whose cells are ACells. Its cells are the same
// on every sheet, so a shift that would only move them leaves them where they are, and so does a
// move of cells; rows or columns inserted inside its area, or deleted from it, change it on every
// sheet as they would on one.
bool ShiftCutsSheetRange(const ThxSpreadSheetFormulaToken& AToken, const ThxSpreadSheet3DSheetRangeLink& ALink, const TRect& ACells,
                         ThxObject* AView, const TRect& AArea, ThxSpreadSheetFormulaUpdateReferencesMode AMode, const TPoint& APoint)
{
  if (AMode == urmMove || !AView) return false;
  // The same test of which axis shifts as in UpdateReferences; the two have to stay in step.
  const bool rows = APoint.Y != AArea.Top && !(AMode == urmDelete && APoint.Y >= 0);
  const bool columns = APoint.X != AArea.Left && !(AMode == urmDelete && APoint.X >= 0);
  bool cut = false;
  // The shifted columns must overlap the area. For cells in rows 3 to 8, inserting at row 3 would
  // push them all down and doesn't count, at 4 to 8 it does, and at 9 it lies below. A deletion
  // counts as soon as it touches one of the rows.
  if (rows && ACells.Left <= AArea.Right && AArea.Left <= ACells.Right)
    cut = AMode == urmInsert ? ACells.Top < AArea.Top && AArea.Top <= ACells.Bottom
                             : ACells.Top <= AArea.Bottom && AArea.Top <= ACells.Bottom;
  if (!cut && columns && ACells.Top <= AArea.Bottom && AArea.Top <= ACells.Bottom)
    cut = AMode == urmInsert ? ACells.Left < AArea.Left && AArea.Left <= ACells.Right
                             : ACells.Left <= AArea.Right && AArea.Left <= ACells.Right;
  if (!cut) return false;
  // The list of sheets is built last, after the plain comparisons have ruled out most of the work.
  const std::vector<ThxObject*> sheets = hxSpreadSheetSheetsOfRange(AToken, ALink);
  return std::find(sheets.begin(), sheets.end(), AView) != sheets.end();
}
}  // namespace

bool ThxSpreadSheetFormula3DReferenceToken::FollowsShift(ThxObject* AView, const TRect& AArea,
                                                         ThxSpreadSheetFormulaUpdateReferencesMode AMode, const TPoint& APoint) const
{
  const ThxSpreadSheet3DSheetRangeLink* range = FRangeSheet ? nullptr : hxSpreadSheetSheetRange(FLink.get());
  if (!range) return ThxSpreadSheetFormulaReferenceToken::FollowsShift(AView, AArea, AMode, APoint);
  // With top equal to bottom an insertion can't fall inside the cell, so for a single cell just a
  // deletion that covers it comes through.
  const TRect cell = hxSpreadSheetMakeArea(ActualColumn(), ActualRow(), ActualColumn(), ActualRow());
  return ShiftCutsSheetRange(*this, *range, cell, AView, AArea, AMode, APoint);
}

bool ThxSpreadSheetFormula3DAreaReferenceToken::FollowsShift(ThxObject* AView, const TRect& AArea,
                                                             ThxSpreadSheetFormulaUpdateReferencesMode AMode, const TPoint& APoint) const
{
  const ThxSpreadSheet3DSheetRangeLink* range = FRangeSheet ? nullptr : hxSpreadSheetSheetRange(FLink.get());
  if (!range) return ThxSpreadSheetFormulaAreaReferenceToken::FollowsShift(AView, AArea, AMode, APoint);
  ThxObject* view;
  TRect cells;
  if (!GetArea(view, cells)) return false;
  TRect normalized;
  // ShiftCutsSheetRange compares edges and needs top before bottom and left before right.
  hxSpreadSheetNormalizeArea(cells, normalized);
  return ShiftCutsSheetRange(*this, *range, normalized, AView, AArea, AMode, APoint);
}

// ---------------------------------------------------------------------------------------------
// Copies

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaReferenceToken::NewCopy() const
{
  // The exact type is tested so that a derived token without a NewCopy of its own yields null and
  // not a copy stripped of its extra data. The copy gets the parts alone; the owner isn't passed
  // on.
  return hxSpreadSheetIsExactly<ThxSpreadSheetFormulaReferenceToken>(*this) ? new ThxSpreadSheetFormulaReferenceToken(FRow, FColumn) : nullptr;
}

// The cast is unchecked, so the caller must make sure that both tokens are of the same type.
// Stored parts are compared and not the cells they reach, so equal offsets match even from
// different anchors.
bool ThxSpreadSheetFormulaReferenceToken::SameContent(const ThxSpreadSheetFormulaToken& AOther) const
{
  const auto& other = static_cast<const ThxSpreadSheetFormulaReferenceToken&>(AOther);
  return FRow.Value() == other.FRow.Value() && FColumn.Value() == other.FColumn.Value();
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaAreaReferenceToken::NewCopy() const
{
  if (!hxSpreadSheetIsExactly<ThxSpreadSheetFormulaAreaReferenceToken>(*this)) return nullptr;
  return new ThxSpreadSheetFormulaAreaReferenceToken(FRow, FColumn, FRow2, FColumn2);
}

// Corners are compared in their stored order: the same cells written with reversed corners count
// as different.
bool ThxSpreadSheetFormulaAreaReferenceToken::SameContent(const ThxSpreadSheetFormulaToken& AOther) const
{
  const auto& other = static_cast<const ThxSpreadSheetFormulaAreaReferenceToken&>(AOther);
  return ThxSpreadSheetFormulaReferenceToken::SameContent(AOther) && FRow2.Value() == other.FRow2.Value() &&
         FColumn2.Value() == other.FColumn2.Value();
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormula3DReferenceToken::NewCopy() const
{
  if (!hxSpreadSheetIsExactly<ThxSpreadSheetFormula3DReferenceToken>(*this)) return nullptr;
  // The link is copied as well, because the constructor makes the new token its owner. The sheet
  // of a walk in progress isn't carried over.
  return new ThxSpreadSheetFormula3DReferenceToken(hxSpreadSheetCopyLink(FLink.get()), FRow, FColumn);
}

// Equal parts aren't enough, since the same cell on two sheets is two references; the links must
// match too.
bool ThxSpreadSheetFormula3DReferenceToken::SameContent(const ThxSpreadSheetFormulaToken& AOther) const
{
  return ThxSpreadSheetFormulaReferenceToken::SameContent(AOther) &&
         hxSpreadSheetSameLinks(FLink.get(), static_cast<const ThxSpreadSheetFormula3DReferenceToken&>(AOther).FLink.get());
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormula3DAreaReferenceToken::NewCopy() const
{
  if (!hxSpreadSheetIsExactly<ThxSpreadSheetFormula3DAreaReferenceToken>(*this)) return nullptr;
  return new ThxSpreadSheetFormula3DAreaReferenceToken(hxSpreadSheetCopyLink(FLink.get()), hxSpreadSheetCopyLink(FLink2.get()), FRow,
                                                       FColumn, FRow2, FColumn2);
}

// Both links are compared, so an area that names its sheet on the first corner differs from one
// that names it on the second.
bool ThxSpreadSheetFormula3DAreaReferenceToken::SameContent(const ThxSpreadSheetFormulaToken& AOther) const
{
  const auto& other = static_cast<const ThxSpreadSheetFormula3DAreaReferenceToken&>(AOther);
  return ThxSpreadSheetFormulaAreaReferenceToken::SameContent(AOther) && hxSpreadSheetSameLinks(FLink.get(), other.FLink.get()) &&
         hxSpreadSheetSameLinks(FLink2.get(), other.FLink2.get());
}
