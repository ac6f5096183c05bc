/*
 * Answers questions about defined names by reading the workbook's name list and the cells of a
 * sheet. GetUsedAreas gathers those areas of a name's references that share one sheet,
 * GetBoundingArea unites them, and FindByArea compares the union with a given area. GetHeaders
 * judges from cell texts which edges of an area could supply captions, asking the name list for
 * its caption rules. Enum and FindByArea pass over hidden and internal names.
 */
#include "spreadsheet/core/model/names/spreadsheet_defined_name_helper.h"

#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

QString ThxSpreadSheetDefinedNameHelper::BuildReference(ThxSpreadSheetTableView* AView, const TRect& AArea)
{
  // AView must exist, as its caption is read without a check.
  return hxSpreadSheetAreaReference(AArea, false, {croAbsoluteColumn, croAbsoluteRow, croSheetName}, AView->Caption());
}

void ThxSpreadSheetDefinedNameHelper::Enum(ThxSpreadSheetTableView* AView, const std::function<void(ThxSpreadSheetDefinedName*)>& AProc)
{
  if (!AView || !AView->SpreadSheet()) return;
  const ThxSpreadSheetDefinedNames& names = AView->SpreadSheet()->DefinedNames();
  // The walk goes by position in the live list, so AProc should neither add nor free names.
  for (int i = 0; i < names.Count(); ++i) {
    ThxSpreadSheetDefinedName* name = names.GetName(i);
    if ((!name->Scope() || name->Scope() == AView) && !name->Hidden() && name->IsCellReference() && !IsInternalDefinedName(name))
      AProc(name);
  }
}

std::vector<TRect> ThxSpreadSheetDefinedNameHelper::GetUsedAreas(const ThxSpreadSheetDefinedName* ADefinedName,
                                                                 ThxSpreadSheetCustomView*& AView)
{
  std::vector<TRect> result;
  AView = ADefinedName->Scope();
  bool first = true;
  ADefinedName->EnumReferences([&](const TRect& AArea, ThxObject* AReferenceView) {
    // A reference without a sheet of its own lies on the name's scope sheet.
    auto* view = AReferenceView ? dynamic_cast<ThxSpreadSheetCustomView*>(AReferenceView) : ADefinedName->Scope();
    // Only the first reference may choose the sheet of a workbook-level name. If the first lies on
    // Sheet1 and the second on Sheet2, AView becomes Sheet1 and the second area is left out.
    if (first && !AView) AView = view;
    first = false;
    if (view && view == AView) result.push_back(AArea);
  });
  // No area means no sheet, even when the scope was put into AView above.
  if (result.empty()) AView = nullptr;
  return result;
}

TRect ThxSpreadSheetDefinedNameHelper::GetBoundingArea(const ThxSpreadSheetDefinedName* ADefinedName, ThxSpreadSheetCustomView*& AView)
{
  TRect result = hxSpreadSheetInvalidArea();
  for (const TRect& area : GetUsedAreas(ADefinedName, AView)) {
    // The first area replaces the invalid start value and later ones widen it: $A$1:$A$3 and $C$2
    // give A1:C3.
    if (!hxSpreadSheetIsValidArea(result)) result = area;
    else hxSpreadSheetUnionAreas(result, area, result);
  }
  return result;
}

TRect ThxSpreadSheetDefinedNameHelper::GetBoundingArea(const ThxSpreadSheetDefinedName* ADefinedName)
{
  ThxSpreadSheetCustomView* view = nullptr;
  return GetBoundingArea(ADefinedName, view);
}

bool ThxSpreadSheetDefinedNameHelper::FindByArea(const ThxSpreadSheetDefinedNames& ADefinedNames, ThxSpreadSheetTableView* AView,
                                                 const TRect& AArea, ThxSpreadSheetDefinedName*& ADefinedName)
{
  ADefinedName = nullptr;
  for (int i = 0; i < ADefinedNames.Count(); ++i) {
    ThxSpreadSheetDefinedName* name = ADefinedNames.GetName(i);
    if (name->Hidden() || IsInternalDefinedName(name)) continue;
    ThxSpreadSheetCustomView* view = nullptr;
    const TRect bounds = GetBoundingArea(name, view);
    // The bounds are tested too, because a name without areas yields a null view, which would
    // equal a null AView.
    if (view == AView && hxSpreadSheetIsValidArea(bounds) && bounds == AArea) {
      ADefinedName = name;
      return true;
    }
  }
  return false;
}

TkxBorders ThxSpreadSheetDefinedNameHelper::GetHeaders(ThxSpreadSheetTableView* AView, const TRect& AArea)
{
  TkxBorders result;
  if (!AView || !AView->SpreadSheet()) return result;
  const ThxSpreadSheetDefinedNames& names = AView->SpreadSheet()->DefinedNames();
  // A text counts when it is a caption as it stands, with an underscore appended, or with its
  // break characters replaced. Q1 reads as a cell and passes only as Q1_.
  auto isHeader = [&](int ARow, int AColumn) {
    const ThxSpreadSheetCell* cell = hxSpreadSheetIsValidCellIndex(ARow, AColumn) ? AView->GetCell(ARow, AColumn) : nullptr;
    if (!cell || cell->DataType() != cdtString) return false;
    const QString text = cell->AsString();
    return names.IsValidCaption(text) || names.IsValidCaption(text + u'_') ||
           names.IsValidCaption(ReplaceIllegalChars(text, AView->SpreadSheet()));
  };
  // Counted in 64 bits, since an area that reaches the largest int would overflow the sum.
  const qint64 width = qint64(AArea.Right) - AArea.Left + 1;
  const qint64 height = qint64(AArea.Bottom) - AArea.Top + 1;
  if (width <= 1 && height <= 1) return result;
  if (height > 1) {
    // The corner cell may belong to a left header, so the second column speaks for the row. In
    // A1:C4 the top is judged by B1 and, only if that fails, the bottom by B4; below, the left is
    // judged by A2 and then the right by C3.
    const int column = width > 1 ? AArea.Left + 1 : AArea.Left;
    if (isHeader(AArea.Top, column)) result.Include(bTop);
    else if (isHeader(AArea.Bottom, column)) result.Include(bBottom);
  }
  if (width > 1) {
    // With two rows a header row takes the corner cell of the other edge.
    if (isHeader(height > 1 ? AArea.Top + 1 : AArea.Top, AArea.Left) && !(height == 2 && result.Contains(bBottom)))
      result.Include(bLeft);
    else if (isHeader(height > 1 ? AArea.Bottom - 1 : AArea.Bottom, AArea.Right) && !(height == 2 && result.Contains(bTop)))
      result.Include(bRight);
  }
  return result;
}

TkxBorders ThxSpreadSheetDefinedNameHelper::GetHeaders(ThxSpreadSheetTableView* AView, const std::vector<TRect>& AAreas)
{
  if (AAreas.empty()) return {};
  TkxBorders result = GetHeaders(AView, AAreas.front());
  // Keeps the edges common to both sets and stops once none is left.
  for (std::size_t i = 1; i < AAreas.size() && !result.Empty(); ++i) result = result * GetHeaders(AView, AAreas[i]);
  return result;
}

bool ThxSpreadSheetDefinedNameHelper::IsInternalDefinedName(const QString& ACaption)
{
  // So _xlnm._FilterDatabase is internal, while _xlnm.Print_Area is not.
  return ACaption.startsWith(QStringLiteral("_xlnm._"), Qt::CaseInsensitive);
}

bool ThxSpreadSheetDefinedNameHelper::IsInternalDefinedName(const ThxSpreadSheetDefinedName* ADefinedName)
{
  return ADefinedName && IsInternalDefinedName(ADefinedName->Caption());
}

QString ThxSpreadSheetDefinedNameHelper::ReplaceIllegalChars(const QString& ACaption, ThxCustomSpreadSheet* ASpreadSheet)
{
  if (ACaption.isEmpty()) return QString();
  // The one implementation lives with the names (it uses the same break characters).
  if (ASpreadSheet) return ASpreadSheet->DefinedNames().ReplaceIllegalChars(ACaption);
  return ACaption;
}
