// Reference tokens: reading cells and areas, vectors, walks, printing, moving and updating.
#include "spreadsheet/formulas/formula_reference_tokens.h"
#include "spreadsheet/formulas/formula.h"
#include "spreadsheet/formulas/formula_controller.h"

#include <cmath>

// Read for every cell a reference touches: inline here, the only place that calls them.
inline int ThxSpreadSheetFormulaReferenceToken::AnchorRow() const { return FOwner ? FOwner->AnchorRow() : 0; }
inline int ThxSpreadSheetFormulaReferenceToken::AnchorColumn() const { return FOwner ? FOwner->AnchorColumn() : 0; }

namespace {

// A row or column of cells seen as a vector.
class ThxSpreadSheetReferenceVector : public ThxSpreadSheetVector {
public:
  ThxSpreadSheetReferenceVector(ThxObject* AView, ThxSpreadSheetCustomFormulaController* AController, bool AIsRow,
                                int ATableItemIndex, int AAnchorItemsIndex, int ALength)
    : FController(AController), FIsRow(AIsRow), FLength(ALength), FTableItemIndex(ATableItemIndex), FView(AView)
  {
    if (!ThxSpreadSheetInvalidObject::IsLive(AView)) FView = nullptr;
    FViewData = FView ? dynamic_cast<IhxSpreadSheetViewData*>(FView) : nullptr;
    if (FView && !FViewData) throw EhxSpreadSheetError(shxErrorViewDataNotSupported);
    FAnchorItemsIndex = AAnchorItemsIndex;
    FIsAllItems = AAnchorItemsIndex == 0 && ALength == (AIsRow ? hxSpreadSheetMaxColumnCount : hxSpreadSheetMaxRowCount);
  }

  ThxSpreadSheetVectorValue GetItem(int AIndex) const override
  {
    ThxSpreadSheetVectorValue AResult;
    if (!FViewData || !FController) {
      AResult.ErrorCode = ecRefErr;
      AResult.Value = Variant(hxSpreadSheetErrorCodeToString(ecRefErr));
      return AResult;
    }
    const int ARow = FIsRow ? FTableItemIndex : FAnchorItemsIndex + AIndex;
    const int AColumn = FIsRow ? FAnchorItemsIndex + AIndex : FTableItemIndex;
    FController->GetCellValue(FView, ARow, AColumn, AResult.Value, AResult.ErrorCode);
    return AResult;
  }
  int GetLength() const override { return FLength; }
  int GetNextItemIndex(int AIndex, bool AForward) const override
  {
    if (!FViewData) return -1;
    const int APosition = FAnchorItemsIndex + AIndex;
    const int ANext = FIsRow ? FViewData->GetNextColumnWithNonEmptyCell(FTableItemIndex, APosition, AForward)
                             : FViewData->GetNextRowWithNonEmptyCell(APosition, FTableItemIndex, AForward);
    if (ANext == APosition) return AForward ? AIndex + 1 : AIndex - 1;
    return ANext - FAnchorItemsIndex;
  }

private:
  ThxSpreadSheetCustomFormulaController* FController;
  bool FIsRow;
  int FLength;
  int FTableItemIndex;
  ThxObject* FView;
  IhxSpreadSheetViewData* FViewData = nullptr;
};


}  // namespace

// ---------------------------------------------------------------------------------------------
// Single references

ThxObject* ThxSpreadSheetFormulaReferenceToken::FormulaView() const { return FOwner ? FOwner->View() : nullptr; }
ThxObject* ThxSpreadSheetFormulaReferenceToken::View() const { return FormulaView(); }

int ThxSpreadSheetFormulaReferenceToken::ActualRow() const { return FRow.ActualValue(AnchorRow()); }
int ThxSpreadSheetFormulaReferenceToken::ActualColumn() const { return FColumn.ActualValue(AnchorColumn()); }

void ThxSpreadSheetFormulaReferenceToken::SetIsError(bool AValue)
{
  FRow.SetIsError(AValue);
  FColumn.SetIsError(AValue);
}

bool ThxSpreadSheetFormulaReferenceToken::GetArea(ThxObject*& AView, TRect& AArea) const
{
  AView = View();
  const int ARow = FRow.IsAllItems() ? 0 : ActualRow();
  const int AColumn = FColumn.IsAllItems() ? 0 : ActualColumn();
  AArea = hxSpreadSheetMakeArea(AColumn, ARow, AColumn, ARow);
  return ARow >= 0 && AColumn >= 0;
}

bool ThxSpreadSheetFormulaReferenceToken::IsValid() const
{
  if (IsError()) return false;
  if (!FRow.IsAllItems() && !hxSpreadSheetIsValidRowIndex(ActualRow())) return false;
  if (!FColumn.IsAllItems() && !hxSpreadSheetIsValidColumnIndex(ActualColumn())) return false;
  return true;
}

void ThxSpreadSheetFormulaReferenceToken::AddText(std::vector<QString>& AStack)
{
  AStack.push_back(ThxSpreadSheetReferenceAsString::Build(LinkForText(), FRow, FColumn, AnchorRow(), AnchorColumn(),
                                                          FormatSettings().R1C1Reference()));
}

void ThxSpreadSheetFormulaReferenceToken::CalculateDimension(ThxSpreadSheetFormulaTokenDimension& ADimension,
                                                             ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  ADimension.SetDimension(1, 1);
  AErrorCode = ecNone;
}

void ThxSpreadSheetFormulaReferenceToken::EnumReferences(const ThxSpreadSheetEnumReferencesProc& AProc, bool AProcessDefinedNames)
{
  ThxSpreadSheetFormulaToken::EnumReferences(AProc, AProcessDefinedNames);
  ThxObject* AView;
  TRect AArea;
  if (GetArea(AView, AArea)) {
    hxSpreadSheetNormalizeArea(AArea, AArea);
    AProc(AArea, AView, this);
  }
}

std::unique_ptr<ThxSpreadSheetVector> ThxSpreadSheetFormulaReferenceToken::ExtractVector(int ALength, bool AIsVertical)
{
  const int ARow = ActualRow(), AColumn = ActualColumn();
  if (AIsVertical)
    return std::make_unique<ThxSpreadSheetReferenceVector>(View(), FOwner ? FOwner->Controller() : nullptr, false, AColumn,
                                                           FRow.IsAllItems() ? 0 : ARow,
                                                           FRow.IsAllItems() ? hxSpreadSheetMaxRowCount : ALength);
  return std::make_unique<ThxSpreadSheetReferenceVector>(View(), FOwner ? FOwner->Controller() : nullptr, true, ARow,
                                                         FColumn.IsAllItems() ? 0 : AColumn,
                                                         FColumn.IsAllItems() ? hxSpreadSheetMaxColumnCount : ALength);
}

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

void ThxSpreadSheetFormulaReferenceToken::GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AValue = Variant();
  AErrorCode = ecNone;
  ThxObject* AView = View();
  if (!IsValid() || !ThxSpreadSheetInvalidObject::IsLive(AView)) {
    AErrorCode = ecRefErr;
    AValue = Variant(hxSpreadSheetErrorCodeToString(ecRefErr));
    return;
  }
  GetCellValue(AView, ActualRow(), ActualColumn(), AValue, AErrorCode);
}

void ThxSpreadSheetFormulaReferenceToken::GetValueAsArrayItem(int, int, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  GetValue(AValue, AErrorCode);
}

bool ThxSpreadSheetFormulaReferenceToken::ForEachValue(ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData,
                                                       ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  Variant AValue;
  GetValue(AValue, AErrorCode);
  ThxSpreadSheetCellPosition ACell{View(), ActualRow(), ActualColumn()};
  bool AResult = AProc(AValue, false, AErrorCode, &ACell, AData);
  return AResult && AErrorCode == ecNone;
}

bool ThxSpreadSheetFormulaReferenceToken::GetValueAsText(QString& AText)
{
  Variant AValue;
  ThxSpreadSheetFormulaErrorCode AError;
  GetValue(AValue, AError);
  AText = AError != ecNone ? hxSpreadSheetErrorCodeToString(AError) : hxSpreadSheetValueToConcatText(AValue, FormatSettings());
  return true;
}

void ThxSpreadSheetFormulaReferenceToken::Offset(int ARowDelta, int AColumnDelta)
{
  FRow.Move(ARowDelta);
  FColumn.Move(AColumnDelta);
}

void ThxSpreadSheetFormulaReferenceToken::UpdateReferences(ThxObject* AView, const TRect& AArea, bool& AModified,
                                                           ThxSpreadSheetFormulaUpdateReferencesMode AMode, const TPoint& APoint)
{
  ThxSpreadSheetFormulaToken::UpdateReferences(AView, AArea, AModified, AMode, APoint);
  const bool AFormulaOnSheet = FormulaView() == AView;
  const bool ATokenOnSheet = View() == AView;
  if (!AFormulaOnSheet && !ATokenOnSheet) return;
  const ThxSpreadSheetReference AOldRow = FRow, AOldColumn = FColumn;
  const int AAnchorRow = AnchorRow(), AAnchorColumn = AnchorColumn();
  const bool AWholeRows = hxSpreadSheetIsEntireRow(AArea), AWholeColumns = hxSpreadSheetIsEntireColumn(AArea);
  if (AMode == urmMove) {
    const bool AAnchorIn = AFormulaOnSheet && hxSpreadSheetAreaContainsCell(AArea, AAnchorRow, AAnchorColumn);
    const bool ACellIn = ATokenOnSheet && hxSpreadSheetAreaContainsCell(AArea, ActualRow(), ActualColumn());
    FRow.UpdateReference(AAnchorRow, AArea.Top, AArea.Bottom, APoint.Y, ACellIn, AAnchorIn);
    FColumn.UpdateReference(AAnchorColumn, AArea.Left, AArea.Right, APoint.X, ACellIn, AAnchorIn);
    if (!AModified && FRow == AOldRow && FColumn == AOldColumn) {
      const TRect ADestination = hxSpreadSheetMakeArea(APoint.X, APoint.Y, APoint.X + AArea.Right - AArea.Left,
                                                       APoint.Y + AArea.Bottom - AArea.Top);
      if (ATokenOnSheet && hxSpreadSheetAreaContainsCell(ADestination, ActualRow(), ActualColumn())) AModified = true;
    }
  } else {
    // Rows follow when the operation spans whole rows or the column in question lies within it;
    // columns likewise.
    if (APoint.Y != AArea.Top && !(AMode == urmDelete && APoint.Y >= 0))
      FRow.UpdateReference(AAnchorRow, AArea.Top, AArea.Bottom, AMode == urmDelete ? -1 : APoint.Y,
                           ATokenOnSheet && (AWholeRows || hxSpreadSheetAreaContainsColumn(AArea, ActualColumn())),
                           AFormulaOnSheet && (AWholeRows || hxSpreadSheetAreaContainsColumn(AArea, AAnchorColumn)));
    if (APoint.X != AArea.Left && !(AMode == urmDelete && APoint.X >= 0))
      FColumn.UpdateReference(AAnchorColumn, AArea.Left, AArea.Right, AMode == urmDelete ? -1 : APoint.X,
                              ATokenOnSheet && (AWholeColumns || hxSpreadSheetAreaContainsRow(AArea, ActualRow())),
                              AFormulaOnSheet && (AWholeColumns || hxSpreadSheetAreaContainsRow(AArea, AAnchorRow)));
  }
  if (FRow != AOldRow || FColumn != AOldColumn || IsError()) {
    AModified = true;
    ResetDimension();
  }
}

// ---------------------------------------------------------------------------------------------
// Areas

int ThxSpreadSheetFormulaAreaReferenceToken::ActualRow2() const { return FRow2.ActualValue(AnchorRow()); }
int ThxSpreadSheetFormulaAreaReferenceToken::ActualColumn2() const { return FColumn2.ActualValue(AnchorColumn()); }

bool ThxSpreadSheetFormulaAreaReferenceToken::GetArea(ThxObject*& AView, TRect& AArea) const
{
  AView = View();
  int ATop = FRow.IsAllItems() ? 0 : ActualRow();
  int ABottom = FRow2.IsAllItems() ? hxSpreadSheetMaxRowIndex : ActualRow2();
  int ALeft = FColumn.IsAllItems() ? 0 : ActualColumn();
  int ARight = FColumn2.IsAllItems() ? hxSpreadSheetMaxColumnIndex : ActualColumn2();
  if (FRow.IsAllItems() || FRow2.IsAllItems()) {
    ATop = 0;
    ABottom = hxSpreadSheetMaxRowIndex;
  }
  if (FColumn.IsAllItems() || FColumn2.IsAllItems()) {
    ALeft = 0;
    ARight = hxSpreadSheetMaxColumnIndex;
  }
  AArea = hxSpreadSheetMakeArea(ALeft, ATop, ARight, ABottom);
  return ATop >= 0 && ABottom >= 0 && ALeft >= 0 && ARight >= 0;
}

bool ThxSpreadSheetFormulaAreaReferenceToken::IsValid() const
{
  if (FRow.IsError() || FColumn.IsError() || FRow2.IsError() || FColumn2.IsError()) return false;
  ThxObject* AView;
  TRect AArea;
  if (!GetArea(AView, AArea)) return false;
  return hxSpreadSheetIsValidRowIndex(AArea.Top) && hxSpreadSheetIsValidRowIndex(AArea.Bottom) &&
         hxSpreadSheetIsValidColumnIndex(AArea.Left) && hxSpreadSheetIsValidColumnIndex(AArea.Right);
}

void ThxSpreadSheetFormulaAreaReferenceToken::AddText(std::vector<QString>& AStack)
{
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
  ThxObject* AView;
  TRect AArea;
  if (!GetArea(AView, AArea)) {
    ADimension.SetDimension(0, 0);
    AErrorCode = ecRefErr;
    return;
  }
  AErrorCode = ecNone;
  ADimension.SetDimension(std::abs(AArea.Bottom - AArea.Top) + 1, std::abs(AArea.Right - AArea.Left) + 1);
}

std::unique_ptr<ThxSpreadSheetVector> ThxSpreadSheetFormulaAreaReferenceToken::ExtractColumn(int AIndex,
                                                                                            ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  ThxObject* AView;
  TRect AArea;
  AErrorCode = GetArea(AView, AArea) ? ecNone : ecRefErr;
  hxSpreadSheetNormalizeArea(AArea, AArea);
  return std::make_unique<ThxSpreadSheetReferenceVector>(AView, FOwner ? FOwner->Controller() : nullptr, false, AArea.Left + AIndex,
                                                         AArea.Top, AArea.Bottom - AArea.Top + 1);
}

std::unique_ptr<ThxSpreadSheetVector> ThxSpreadSheetFormulaAreaReferenceToken::ExtractRow(int AIndex,
                                                                                         ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  ThxObject* AView;
  TRect AArea;
  AErrorCode = GetArea(AView, AArea) ? ecNone : ecRefErr;
  hxSpreadSheetNormalizeArea(AArea, AArea);
  return std::make_unique<ThxSpreadSheetReferenceVector>(AView, FOwner ? FOwner->Controller() : nullptr, true, AArea.Top + AIndex,
                                                         AArea.Left, AArea.Right - AArea.Left + 1);
}

bool ThxSpreadSheetFormulaReferenceToken::GetLiveArea(ThxObject*& AView, TRect& AArea) const
{
  if (!IsValid() || !GetArea(AView, AArea) || !ThxSpreadSheetInvalidObject::IsLive(AView)) return false;
  hxSpreadSheetNormalizeArea(AArea, AArea);
  return true;
}

void ThxSpreadSheetFormulaAreaReferenceToken::GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  GetValueRelatedWithCell(TPoint(AnchorColumn(), AnchorRow()), AValue, AErrorCode);
}

void ThxSpreadSheetFormulaAreaReferenceToken::GetValueRelatedWithCell(const TPoint& ACell, Variant& AValue,
                                                                      ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AValue = Variant();
  AErrorCode = ecNone;
  ThxObject* AView;
  TRect AArea;
  if (!GetLiveArea(AView, AArea)) {
    AErrorCode = ecRefErr;
    return;
  }
  const bool ASingleRow = AArea.Top == AArea.Bottom, ASingleColumn = AArea.Left == AArea.Right;
  int ARow = AArea.Top, AColumn = AArea.Left;
  if (!ASingleRow && !ASingleColumn) {
    AErrorCode = ecValue;
    return;
  }
  if (ASingleColumn && !ASingleRow) {
    if (ACell.Y < AArea.Top || ACell.Y > AArea.Bottom) {
      if (!(FOwner && FOwner->IsArrayFormula())) {
        AErrorCode = ecValue;
        return;
      }
    } else {
      ARow = ACell.Y;
    }
  } else if (ASingleRow && !ASingleColumn) {
    if (ACell.X < AArea.Left || ACell.X > AArea.Right) {
      if (!(FOwner && FOwner->IsArrayFormula())) {
        AErrorCode = ecValue;
        return;
      }
    } else {
      AColumn = ACell.X;
    }
  }
  GetCellValue(AView, ARow, AColumn, AValue, AErrorCode);
}

void ThxSpreadSheetFormulaAreaReferenceToken::GetValueAsArrayItem(int ARow, int AColumn, Variant& AValue,
                                                                  ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AValue = Variant();
  AErrorCode = ecNone;
  ThxObject* AView;
  TRect AArea;
  if (!GetLiveArea(AView, AArea)) {
    AErrorCode = ecRefErr;
    return;
  }
  GetCellValue(AView, AArea.Top + ARow, AArea.Left + AColumn, AValue, AErrorCode);
}

bool ThxSpreadSheetFormulaAreaReferenceToken::GetValueAsText(QString& AText)
{
  ThxObject* AView;
  TRect AArea;
  if (!GetArea(AView, AArea)) return false;
  hxSpreadSheetNormalizeArea(AArea, AArea);
  const qint64 ACount = qint64(AArea.Right - AArea.Left + 1) * (AArea.Bottom - AArea.Top + 1);
  if (ACount > 10) {
    AText = QStringLiteral("{..}");
    return true;
  }
  const ThxSpreadSheetFormatSettings& ASettings = FormatSettings();
  AText = u'{';
  for (int ARow = AArea.Top; ARow <= AArea.Bottom; ++ARow) {
    if (ARow > AArea.Top) AText += ASettings.ArraySeparator();
    for (int AColumn = AArea.Left; AColumn <= AArea.Right; ++AColumn) {
      if (AColumn > AArea.Left) AText += ASettings.ListSeparator();
      Variant AValue;
      ThxSpreadSheetFormulaErrorCode AError;
      GetCellValue(AView, ARow, AColumn, AValue, AError);
      AText += u'"' + (AError != ecNone ? hxSpreadSheetErrorCodeToString(AError) : hxSpreadSheetValueToConcatText(AValue, ASettings)) + u'"';
    }
  }
  AText += u'}';
  return true;
}

bool ThxSpreadSheetFormulaAreaReferenceToken::ForEachValue(ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData,
                                                           ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  ThxObject* AView;
  TRect AArea;
  if (!GetLiveArea(AView, AArea)) {
    AErrorCode = ecRefErr;
    return false;
  }
  ThxSpreadSheetCustomFormulaController* AController = FOwner ? FOwner->Controller() : nullptr;
  IhxSpreadSheetViewData* AViewData = AController ? AController->ViewDataOf(AView) : dynamic_cast<IhxSpreadSheetViewData*>(AView);
  if (!AViewData) {
    AErrorCode = ecNA;
    return false;
  }
  const int ALastRow = std::min(AArea.Bottom, AViewData->GetMaxRowIndex());
  const int ALastColumn = std::min(AArea.Right, AViewData->GetMaxColumnIndex());
  // Without array formulas on the sheet a cell reads from its data directly: each cell is looked
  // up once, when the walk checks whether the next row holds one.
  const bool ADirect = AController && !AController->HasArrayFormulas(AView);
  Variant AValue;
  // Cells beyond the used area are blank: a whole column counts only the used rows.
  for (int AColumn = AArea.Left; AColumn <= ALastColumn; ++AColumn) {
    int ARow = AArea.Top;
    const IhxSpreadSheetCellData* ACellData = ADirect && ARow <= ALastRow ? AViewData->GetCellData(ARow, AColumn) : nullptr;
    while (ARow <= ALastRow) {
      ThxSpreadSheetFormulaErrorCode AError = ecNone;
      if (ADirect) {
        AController->ReadCellDataValue(ACellData, AView, ARow, AColumn, AValue, AError);
        // A text in a cell of another data type reads as a number, date or Boolean.
        if (AError == ecNone && AValue.IsString() && ACellData && ACellData->GetDataType() != cdtString &&
            ACellData->GetDataType() != cdtFormula) {
          Variant ATyped;
          if (hxSpreadSheetTextToValue(AValue.StringValue(), ATyped, FormatSettings()) && !ATyped.IsEmptyOrNull()) AValue = ATyped;
        }
      } else {
        GetCellValueAsOrdinal(AView, ARow, AColumn, AValue, AError);
      }
      if (AController && AController->CircularReference()) return false;
      ThxSpreadSheetCellPosition ACell{AView, ARow, AColumn};
      AErrorCode = AError;
      if (!AProc(AValue, false, AErrorCode, &ACell, AData) || AErrorCode != ecNone) return false;
      // Skip to the next row that may hold a value (most often the next one, which then holds a
      // cell: no search).
      if (ARow >= ALastRow) break;
      if (const IhxSpreadSheetCellData* ANextData = AViewData->GetCellData(ARow + 1, AColumn)) {
        ++ARow;
        ACellData = ANextData;
        continue;
      }
      ACellData = nullptr;
      int ANext = AViewData->GetNextRowWithNonEmptyCell(ARow, AColumn, true);
      if (ANext <= ARow) ANext = ALastRow + 1;
      ANext = std::min(ANext, ALastRow + 1);
      if (ANext > ARow + 1) {
        ThxSpreadSheetCellPosition AFirst{AView, ARow + 1, AColumn};
        if (AData && !AData->PassEmptyCells(ANext - ARow - 1, AFirst, AErrorCode)) return false;
        if (AErrorCode != ecNone) return false;
      }
      ARow = ANext;
      if (ADirect && ARow <= ALastRow) ACellData = AViewData->GetCellData(ARow, AColumn);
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

void ThxSpreadSheetFormulaAreaReferenceToken::Check()
{
  if (!FRow.IsAllItems() && !FRow2.IsAllItems() && ActualRow() > ActualRow2()) {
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

void ThxSpreadSheetFormulaAreaReferenceToken::UpdateReferences(ThxObject* AView, const TRect& AArea, bool& AModified,
                                                               ThxSpreadSheetFormulaUpdateReferencesMode AMode, const TPoint& APoint)
{
  ThxSpreadSheetFormulaToken::UpdateReferences(AView, AArea, AModified, AMode, APoint);
  const bool AFormulaOnSheet = FormulaView() == AView;
  const bool ATokenOnSheet = View() == AView;
  if (!AFormulaOnSheet && !ATokenOnSheet) return;
  const ThxSpreadSheetReference R1 = FRow, C1 = FColumn, R2 = FRow2, C2 = FColumn2;
  const int AAnchorRow = AnchorRow(), AAnchorColumn = AnchorColumn();
  const bool AWholeRows = hxSpreadSheetIsEntireRow(AArea), AWholeColumns = hxSpreadSheetIsEntireColumn(AArea);
  if (AMode == urmMove) {
    const bool AAnchorIn = AFormulaOnSheet && hxSpreadSheetAreaContainsCell(AArea, AAnchorRow, AAnchorColumn);
    ThxObject* ATokenView;
    TRect ARange;
    const bool ACornersIn = ATokenOnSheet && GetArea(ATokenView, ARange) && hxSpreadSheetAreaContainsArea(AArea, ARange);
    if (AAnchorIn || ACornersIn) {
      FRow.UpdateAreaReference(AAnchorRow, AArea.Top, AArea.Bottom, APoint.Y, FRow2, ACornersIn, AAnchorIn);
      FColumn.UpdateAreaReference(AAnchorColumn, AArea.Left, AArea.Right, APoint.X, FColumn2, ACornersIn, AAnchorIn);
    }
  } else {
    if (!(AMode == urmDelete && APoint.Y >= 0) && APoint.Y != AArea.Top)
      FRow.UpdateAreaReference(AAnchorRow, AArea.Top, AArea.Bottom, AMode == urmDelete ? -1 : APoint.Y, FRow2,
                               ATokenOnSheet && AWholeRows,
                               AFormulaOnSheet && (AWholeRows || hxSpreadSheetAreaContainsColumn(AArea, AAnchorColumn)));
    if (!(AMode == urmDelete && APoint.X >= 0) && APoint.X != AArea.Left)
      FColumn.UpdateAreaReference(AAnchorColumn, AArea.Left, AArea.Right, AMode == urmDelete ? -1 : APoint.X, FColumn2,
                                  ATokenOnSheet && AWholeColumns,
                                  AFormulaOnSheet && (AWholeColumns || hxSpreadSheetAreaContainsRow(AArea, AAnchorRow)));
  }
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
  if (FLink) FLink->SetOwner(this);
}

ThxObject* ThxSpreadSheetFormula3DReferenceToken::View() const
{
  if (!FLink) return FormulaView();
  if (dynamic_cast<ThxSpreadSheet3DExternalReferenceLink*>(FLink.get())) return nullptr;
  return FLink->ActualData();
}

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

ThxObject* ThxSpreadSheetFormula3DAreaReferenceToken::View() const
{
  ThxSpreadSheet3DReferenceCustomLink* ALink = FLink ? FLink.get() : FLink2.get();
  if (!ALink) return FormulaView();
  if (dynamic_cast<ThxSpreadSheet3DExternalReferenceLink*>(ALink)) return nullptr;
  return ALink->ActualData();
}

bool ThxSpreadSheetFormula3DAreaReferenceToken::IsValid() const
{
  return ThxSpreadSheetFormulaAreaReferenceToken::IsValid() && View() != nullptr;
}
