// The lookup and reference category. Several functions read their table argument as a token (a
// reference, an area, an array or a defined name) and several push a reference as their result,
// so that an enclosing function can use it as a range. CHOOSE evaluates only the chosen argument
// outside array formulas.
#include "spreadsheet/formulas/functions/function_arguments.h"
#include "spreadsheet/formulas/functions/function_categories.h"
#include "spreadsheet/formulas/functions/lookup_search.h"
#include "spreadsheet/formulas/formula_parser.h"

#include <algorithm>
#include <cmath>

using namespace hxArguments;

namespace {

// An argument can fail without naming an error. ecValue takes its place then, as setting ecNone
// would make the failure look like success.
void FailWithValueError(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaErrorCode AError)
{
  AResult.SetError(AError != ecNone ? AError : ecValue);
}

// The lookup value: an empty value is null.
bool ReadLookupValue(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, Variant& AValue)
{
  if (!AResult.ExtractParameter(AValue, AParams, 0))
    return false;
  // Empty and null become one case here, so the search routines meet a single form of a blank
  // lookup value. FnMATCH does not come through here; it reads its value with 0 as the default.
  if (AValue.IsEmpty())
    AValue = Variant::Null();
  return true;
}

// How many items of a vector taken from the token may hold a value: cells beyond the sheet's used
// range are empty, so searches over whole rows and columns stop there.
int SearchLength(ThxSpreadSheetFormulaToken* AToken, bool AVertical, int ALength)
{
  auto* reference = dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(AToken);
  ThxObject* view = nullptr;
  TRect area;
  // Arrays and other tokens without an area on a sheet are searched in full length.
  if (!reference || !hxReferenceArea(reference, view, area))
    return ALength;
  // The view is checked for being live before the cast, as dynamic_cast has to read the object it
  // is given. Without usable sheet data the full length is kept, which costs time but does not
  // change what is searched.
  auto* data = ThxSpreadSheetInvalidObject::IsLive(view) ? dynamic_cast<IhxSpreadSheetViewData*>(view) : nullptr;
  if (!data)
    return ALength;
  // Counts from the start of the area to the last used row or column. With 9 as the highest used
  // row index and an area starting at row index 2, that is 9 - 2 + 1 = 8 items.
  const int used = AVertical ? data->GetMaxRowIndex() - area.Top + 1 : data->GetMaxColumnIndex() - area.Left + 1;
  // An area that begins beyond the used range gives a negative count, which becomes 0: starting at
  // row index 12 in the case above gives -2. An area that ends inside the used range keeps its own
  // length.
  return std::clamp(used, 0, ALength);
}

// The item found: its error, else its value (an empty one is 0).
void PushItem(ThxSpreadSheetFormulaResult& AResult, const ThxSpreadSheetVectorValue& AItem)
{
  if (AItem.IsError())
    AResult.SetError(AItem.ErrorCode);
  else if (AItem.Value.IsEmptyOrNull())
    AResult.AddValue(0);
  else
    AResult.AddValue(AItem.Value);
}

// Reads the size of a token and, on failure, puts the error into the result. A false return
// therefore means that the caller has nothing left to do but return.
bool Measure(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AToken, ThxSpreadSheetFormulaTokenDimension& ADimension)
{
  ThxSpreadSheetFormulaErrorCode error = ecNone;
  ADimension = AToken->GetDimension(error);
  if (error != ecNone) {
    AResult.SetError(error);
    return false;
  }
  return true;
}

// The searched argument AIndex: one area (a union gives #N/A) and its dimension.
bool ReadSearchArea(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex, ThxArgumentToken& AArea,
                    ThxSpreadSheetFormulaTokenDimension& ADimension)
{
  // The area is handed back together with its size because the callers go on to take vectors from
  // its token; they keep it in a local variable until the lookup is finished.
  AArea = hxEvaluateArgument(AResult, AParams, AIndex);
  if (!AArea.Ok()) {
    FailWithValueError(AResult, AArea.Error);
    return false;
  }
  if (AArea.Union()) {
    AResult.SetError(ecNA);  // a search runs over one area
    return false;
  }
  return Measure(AResult, AArea.Token, ADimension);
}

// Takes one column (AVertical) or one row of the token, with AIndex counted from 0. nullptr means
// that the error has already been set in the result, so callers simply return.
std::unique_ptr<ThxSpreadSheetVector> Extract(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AToken, bool AVertical,
                                              int AIndex)
{
  ThxSpreadSheetFormulaErrorCode error = ecNone;
  std::unique_ptr<ThxSpreadSheetVector> vector = AVertical ? AToken->ExtractColumn(AIndex, error) : AToken->ExtractRow(AIndex, error);
  if (error != ecNone || !vector) {
    FailWithValueError(AResult, error);
    return nullptr;
  }
  return vector;
}

// VLOOKUP (AVertical) and HLOOKUP.
void TableLookup(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, bool AVertical)
{
  Variant value;
  double index, rangeLookup;
  // The arguments are read in this order and the first that fails ends the lookup, before the
  // table is evaluated. An index that falls back to its default of 0 is refused further down, once
  // the search has succeeded.
  if (!ReadLookupValue(AResult, AParams, value) || !ReadNumberDef(AResult, AParams, 2, 0, 0, index) ||
      !ReadNumberDef(AResult, AParams, 3, 1, 0, rangeLookup))
    return;
  // The column or row number becomes an offset from 0: 3.9 is cut to 3 and gives 2. It stays a
  // double until its range has been checked, because converting a huge number to int would be
  // undefined.
  const double offset = std::trunc(index) - 1;
  ThxArgumentToken table;
  ThxSpreadSheetFormulaTokenDimension dimension;
  if (!ReadSearchArea(AResult, AParams, 1, table, dimension))
    return;
  // The keys are the first column of the table for VLOOKUP and its first row for HLOOKUP.
  std::unique_ptr<ThxSpreadSheetVector> keys = Extract(AResult, table.Token, AVertical, 0);
  if (!keys)
    return;
  const int length = SearchLength(table.Token, AVertical, keys->Length());
  // A nonzero last argument selects the search that expects ascending keys; 0 asks for an exact
  // match, which needs no order.
  const int position = rangeLookup != 0 ? hxLookupSearchAscending(*keys, value, length) : hxLookupSearchExact(*keys, value, length);
  // The search result is checked ahead of the index, so a value that is not found gives #N/A even
  // if the index is out of range as well.
  if (position < 0)
    return AResult.SetError(ecNA);
  // An index below 1 is a wrong value, while one past the table is a wrong reference: in a table
  // of 3 columns, index 0 gives offset -1 and #VALUE!, and index 4 gives offset 3 and #REF!.
  if (offset < 0)
    return AResult.SetError(ecValue);
  if (offset >= (AVertical ? dimension.ColumnCount : dimension.RowCount))
    return AResult.SetError(ecRefErr);
  // Keys and results come from the same table, so the position found among the keys names the same
  // row (VLOOKUP) or column (HLOOKUP) in the results.
  std::unique_ptr<ThxSpreadSheetVector> results = Extract(AResult, table.Token, AVertical, int(offset));
  if (results)
    PushItem(AResult, results->GetItem(position));
}

void FnVLOOKUP(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { TableLookup(AResult, AParams, true); }
void FnHLOOKUP(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { TableLookup(AResult, AParams, false); }

// Searches a vector of keys and pushes the item at the same position of a second vector. That
// vector comes from the third argument or, without one, from the far edge of the lookup area
// itself.
void FnLOOKUP(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variant value;
  if (!ReadLookupValue(AResult, AParams, value))
    return;
  ThxArgumentToken lookup;
  ThxSpreadSheetFormulaTokenDimension dimension;
  if (!ReadSearchArea(AResult, AParams, 1, lookup, dimension))
    return;
  // The longer side of the area gives the direction: with more columns than rows the first row is
  // searched, otherwise the first column. A square area counts as not wide and is searched
  // downwards.
  const bool wide = dimension.RowCount < dimension.ColumnCount;
  std::unique_ptr<ThxSpreadSheetVector> keys = Extract(AResult, lookup.Token, !wide, 0);
  if (!keys)
    return;
  std::unique_ptr<ThxSpreadSheetVector> results;
  ThxArgumentToken result;
  // Without a third argument the results are the last row of a wide area or the last column of any
  // other: an area of 2 rows by 5 columns has its keys in row 0 and its results in row 1.
  if (ThxSpreadSheetFormulaResult::ParameterExists(AParams, 2)) {
    result = hxEvaluateArgument(AResult, AParams, 2);
    if (!result.Ok())
      return FailWithValueError(AResult, result.Error);
    ThxSpreadSheetFormulaTokenDimension extent;
    if (!Measure(AResult, result.Token, extent))
      return;
    // The results must form a single row or column. A block has no single item for a position, so
    // it gives #N/A.
    if (extent.RowCount > 1 && extent.ColumnCount > 1)
      return AResult.SetError(ecNA);
    if (ThxSpreadSheetFormulaReferenceToken* reference = result.Reference()) {
      // A reference stands for as many cells as the lookup vector has, from its first cell on.
      const bool vertical = extent.RowCount > 1 || (extent.ColumnCount == 1 && !wide);
      // The length comes from the keys and not from the reference, so a single cell is enough to
      // mark where the results start. A single cell has no direction and takes that of the keys:
      // downwards unless the lookup area is wide.
      results = reference->ExtractVector(keys->Length(), vertical);
    } else
      results = Extract(AResult, result.Token, extent.ColumnCount <= extent.RowCount, 0);
  } else
    results = Extract(AResult, lookup.Token, !wide, wide ? dimension.RowCount - 1 : dimension.ColumnCount - 1);
  if (!results)
    return;
  // LOOKUP has no exact mode; it relies on keys in ascending order.
  const int position = hxLookupSearchAscending(*keys, value, SearchLength(lookup.Token, !wide, keys->Length()));
  // An array of results can be shorter than the keys. A position past its end gives #N/A, so that
  // no item outside the vector is read.
  if (position < 0 || position >= results->Length())
    return AResult.SetError(ecNA);
  PushItem(AResult, results->GetItem(position));
}

void FnMATCH(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variant value;
  double type;
  // A lookup value that falls back to its default is searched as the number 0, unlike the null
  // used by the other lookups.
  if (!AResult.ExtractParameterDef(value, Variant(0), AParams, 0) || !ReadNumberDef(AResult, AParams, 2, 1, 0, type))
    return;
  if (!ThxSpreadSheetFormulaResult::ParameterExists(AParams, 1))
    return AResult.SetError(ecNA);
  ThxArgumentToken array;
  ThxSpreadSheetFormulaTokenDimension dimension;
  if (!ReadSearchArea(AResult, AParams, 1, array, dimension))
    return;
  // A position is a single number, so the searched area must be one row or one column.
  if (dimension.RowCount > 1 && dimension.ColumnCount > 1)
    return AResult.SetError(ecNA);
  // A single cell has equal counts and is treated as a column of one item.
  const bool vertical = dimension.ColumnCount <= dimension.RowCount;
  std::unique_ptr<ThxSpreadSheetVector> items = Extract(AResult, array.Token, vertical, 0);
  if (!items)
    return;
  const int length = SearchLength(array.Token, vertical, items->Length());
  // The sign of the type picks the search: 0 exact, positive for ascending and negative for
  // descending items. The type is not truncated, so 0.5 counts as positive and is not an exact
  // search.
  const int position = type == 0  ? hxLookupSearchExact(*items, value, length)
                       : type > 0 ? hxLookupSearchAscending(*items, value, length)
                                  : hxLookupSearchDescending(*items, value, length);
  if (position < 0)
    return AResult.SetError(ecNA);
  // Positions are counted from 0 inside and from 1 in the formula. The number is relative to the
  // start of the searched area, not to the sheet.
  AResult.AddValue(position + 1);
}

// Picks an area, then a row, a column or a single item of it. Where the area is a reference the
// answer is a reference too, so that enclosing functions can use it as a range; where it is an
// array the answer is a value or a smaller array.
void FnINDEX(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  ThxArgumentToken argument = hxResolveReferenceArgument(AResult, AParams, 0);
  int areas;
  if (!hxCountAreas(AResult, argument, areas))
    return;
  double row, column, area;
  // Row and column default to 0, which stands for the whole extent in that direction, and the area
  // defaults to the first.
  if (!ReadNumberDef(AResult, AParams, 1, 0, 0, row) || !ReadNumberDef(AResult, AParams, 2, 0, 0, column) ||
      !ReadNumberDef(AResult, AParams, 3, 1, 1, area))
    return;
  row = std::trunc(row);
  column = std::trunc(column);
  area = std::trunc(area);
  // Negative positions and an area number beyond the count give #REF!, while an area number below
  // 1 gives #VALUE!. The numbers are truncated beforehand, so an area of 0.9 counts as 0.
  if (row < 0 || column < 0 || area > areas)
    return AResult.SetError(ecRefErr);
  if (area < 1)
    return AResult.SetError(ecValue);
  // The argument is moved into the call and must not be used after this line; from here on the
  // picked area takes its place.
  ThxArgumentToken picked = hxPickArea(AResult, std::move(argument), int(area));
  if (!picked.Ok())
    return FailWithValueError(AResult, picked.Error);
  // With neither a row nor a column chosen, the whole area is passed on as a token and no item is
  // read.
  if (row == 0 && column == 0)
    return hxPushArgumentToken(AResult, picked);
  ThxSpreadSheetFormulaTokenDimension dimension;
  if (!Measure(AResult, picked.Token, dimension))
    return;
  // Compared as doubles, ahead of the conversion to int below, so a number too large for int ends
  // here.
  if (row > dimension.RowCount || column > dimension.ColumnCount)
    return AResult.SetError(ecRefErr);
  // Offsets from 0, where -1 now means "the whole extent". At most one of the two can be -1, as
  // the case of both being 0 has already returned.
  const int r = int(row) - 1, c = int(column) - 1;
  if (ThxSpreadSheetFormulaReferenceToken* reference = picked.Reference()) {
    ThxObject* view = nullptr;
    TRect bounds;
    if (!hxReferenceArea(reference, view, bounds))
      return AResult.SetError(ecRefErr);
    // Starts from the whole area and narrows the chosen directions. For an area from row index 2
    // to 5, row 2 gives r = 1 and sets top and bottom to 3; with column 0 the left and right edges
    // stay, so the result is that complete row.
    TRect target = bounds;
    if (r >= 0)
      target.Top = target.Bottom = bounds.Top + r;
    if (c >= 0)
      target.Left = target.Right = bounds.Left + c;
    return hxPushReference(AResult, view, target);
  }
  ThxSpreadSheetFormulaToken* token = picked.Token;
  // Reads one item of an array for the three cases below, so that an empty item becomes 0 in each
  // of them.
  auto item = [token](int ARow, int AColumn, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AError) {
    token->GetValueAsArrayItem(ARow, AColumn, AValue, AError);
    if (AError == ecNone && AValue.IsEmptyOrNull())
      AValue = Variant(0);
  };
  if (r >= 0 && c >= 0) {
    Variant value;
    ThxSpreadSheetFormulaErrorCode error = ecNone;
    item(r, c, value, error);
    if (error != ecNone)
      return AResult.SetError(error);
    return AResult.AddValue(value);
  }
  // Row 0 asks for a complete column, which is pushed as an array one column wide. The other
  // branch has column 0 and pushes a complete row. The callbacks replace the fixed index with r or
  // c and let the other one run.
  if (r < 0)
    hxPushArray(AResult, dimension.RowCount, 1, [&](int ARow, int, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AError) {
      item(ARow, c, AValue, AError);
    });
  else
    hxPushArray(AResult, 1, dimension.ColumnCount, [&](int, int AColumn, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AError) {
      item(r, AColumn, AValue, AError);
    });
}

// Works on the bounds of a reference and reads none of its cells: the bounds are moved and
// resized, and the outcome is pushed as a reference on the same view.
void FnOFFSET(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  ThxArgumentToken argument = hxResolveReferenceArgument(AResult, AParams, 0);
  if (!argument.Ok())
    return FailWithValueError(AResult, argument.Error);
  ThxSpreadSheetFormulaReferenceToken* reference = argument.Reference();
  if (!reference) {
    ThxSpreadSheetFormulaToken* param = ThxSpreadSheetFormulaResult::GetParam(AParams, 0);
    // The error depends on what was written: a defined name that does not lead to a reference
    // gives #REF!, anything else gives #VALUE!.
    const bool isName = param && dynamic_cast<ThxSpreadSheetFormulaDefinedNameToken*>(param->FirstChild());
    return AResult.SetError(isName ? ecRefErr : ecValue);
  }
  ThxObject* view = nullptr;
  TRect bounds;
  if (!hxReferenceArea(reference, view, bounds))
    return AResult.SetError(ecRefErr);
  // The size of the given reference is the default for height and width, so OFFSET with three
  // arguments moves the area without resizing it.
  const double rowCount = bounds.Bottom - bounds.Top + 1, columnCount = bounds.Right - bounds.Left + 1;
  double rows, columns, height, width;
  if (!ReadNumber(AResult, AParams, 1, rows) || !ReadNumber(AResult, AParams, 2, columns) ||
      !ReadNumberDef(AResult, AParams, 3, rowCount, rowCount, height) ||
      !ReadNumberDef(AResult, AParams, 4, columnCount, columnCount, width))
    return;
  rows = std::trunc(rows);
  columns = std::trunc(columns);
  height = std::trunc(height);
  width = std::trunc(width);
  // Checked after truncation, so 0.5 counts as 0 as well. An area without rows or columns cannot
  // be a reference.
  if (height == 0 || width == 0)
    return AResult.SetError(ecRefErr);
  const double left = bounds.Left + columns, top = bounds.Top + rows;
  // A negative size extends the area backwards and still includes the starting cell. From left =
  // 5, width 3 gives right = 7, and width -3 gives right = 5 - 3 + 1 = 3, which is columns 3 to 5.
  const double right = width > 0 ? left + width - 1 : left + width + 1;
  const double bottom = height > 0 ? top + height - 1 : top + height + 1;
  // With a negative size the computed end lies before the start, so both directions are put in
  // order before the limits are tested.
  const double first = std::min(top, bottom), last = std::max(top, bottom);
  const double firstColumn = std::min(left, right), lastColumn = std::max(left, right);
  // The sums are doubles, so offsets of any size can be compared with the sheet limits here. The
  // conversions to int below depend on this test having passed.
  if (first < 0 || last > hxSpreadSheetMaxRowIndex || firstColumn < 0 || lastColumn > hxSpreadSheetMaxColumnIndex)
    return AResult.SetError(ecRefErr);
  hxPushReference(AResult, view, hxSpreadSheetMakeArea(int(firstColumn), int(first), int(lastColumn), int(last)));
}

// Each cloned token gets a link of its own, as the link of the token it is copied from still
// belongs to that token. A token without a link yields nullptr.
std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> CloneLink(const ThxSpreadSheet3DReferenceCustomLink* ALink)
{
  return ALink ? ALink->Clone() : nullptr;
}

// A copy of a reference or defined-name token read from a text; nullptr for any other token.
ThxSpreadSheetFormulaToken* CloneReference(ThxSpreadSheetFormulaToken* AToken)
{
  // The order of the tests matters: dynamic_cast also accepts derived types, so the kinds with
  // links and second corners are tried before the plain reference. Tried first, a base type would
  // drop the link or the second corner from the copy. The caller owns the new token.
  if (auto* t = dynamic_cast<ThxSpreadSheetFormula3DAreaReferenceToken*>(AToken))
    return new ThxSpreadSheetFormula3DAreaReferenceToken(CloneLink(t->Link()), CloneLink(t->Link2()), t->FRow, t->FColumn, t->FRow2,
                                                         t->FColumn2);
  if (auto* t = dynamic_cast<ThxSpreadSheetFormula3DReferenceToken*>(AToken))
    return new ThxSpreadSheetFormula3DReferenceToken(CloneLink(t->Link()), t->FRow, t->FColumn);
  if (auto* t = dynamic_cast<ThxSpreadSheetFormulaAreaReferenceToken*>(AToken))
    return new ThxSpreadSheetFormulaAreaReferenceToken(t->FRow, t->FColumn, t->FRow2, t->FColumn2);
  if (auto* t = dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(AToken))
    return new ThxSpreadSheetFormulaReferenceToken(t->FRow, t->FColumn);
  if (auto* t = dynamic_cast<ThxSpreadSheetFormulaDefinedNameToken*>(AToken))
    return new ThxSpreadSheetFormulaDefinedNameToken(t->Value(), CloneLink(t->Link()));
  return nullptr;
}

// The reference (or defined name) a text of INDIRECT reads as, at the calling formula's cell:
// nullptr with AError set when it reads as none.
ThxSpreadSheetFormulaToken* IndirectToken(ThxSpreadSheetCustomFormula* AOwner, const QString& AText, bool AR1C1,
                                          ThxSpreadSheetFormulaErrorCode& AError)
{
  // Set in advance, so that each way out without a token reports #REF! unless a more exact code
  // replaces it. AOwner is dereferenced below and must not be null; FnINDIRECT checks that before
  // either of its routes leads here.
  AError = ecRefErr;
  if (AText.isEmpty())
    return nullptr;
  ThxSpreadSheetFormulaErrorCode code = ecNone;
  // A text that spells an error value gives that error and is not parsed as a reference.
  if (hxSpreadSheetTryStringToErrorCode(AText, code) && code != ecNone) {
    AError = code;
    return nullptr;
  }
  // The text is read as a formula of its own at the calling formula's cell: it must be exactly one
  // reference (with or without a sheet) or one defined name.
  ThxSpreadSheetCustomFormulaController* controller = AOwner->Controller();
  ThxSpreadSheetFormulaParser parser(controller ? controller->Host() : nullptr);
  // The notation must be chosen before parsing, as the same text can read differently in the two
  // styles.
  parser.FormatSettings().SetR1C1Reference(AR1C1);
  ThxSpreadSheetFakeFormula formula(controller, AOwner->View());
  // Relative references are read from the formula's own cell, so the temporary formula is placed
  // where the calling formula stands.
  formula.SetAnchor(AOwner->AnchorRow(), AOwner->AnchorColumn());
  ThxSpreadSheetFormulaToken* token = nullptr;
  // Parsing alone is not enough: a text such as A1+B1 is a correct formula but has more than one
  // token, so it is refused. The token is cloned because the parsed formula is a local object and
  // does not outlive this call.
  if (parser.ParseFormula(QStringLiteral("=") + AText, &formula) && formula.ErrorIndex() == 0 && formula.Tokens() &&
      !formula.Tokens()->Next())
    token = CloneReference(formula.Tokens());
  if (token)
    AError = ecNone;
  return token;
}

// INDIRECT of an array of texts (an array formula's range of texts too): the array of the
// references they read as, for the functions that take ranges (SUMIF over the sheets an array of
// names gives); an element that reads as none is #REF!, a defined name is taken as the reference
// it refers to.
void IndirectArray(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* ATexts, bool AR1C1)
{
  ThxSpreadSheetFormulaErrorCode error = ecNone;
  const ThxSpreadSheetFormulaTokenDimension dimension = ATexts->GetDimension(error);
  if (error != ecNone)
    return AResult.SetError(error);
  // The size is checked before tokens are created, since each element needs tokens of its own.
  if (dimension.Count() > hxSpreadSheetMaxArrayItems)
    return AResult.SetError(ecNUM);
  ThxSpreadSheetCustomFormula* owner = AResult.Owner();
  auto array = std::make_unique<ThxSpreadSheetFormulaArrayToken>();
  ThxSpreadSheetFormulaToken* last = nullptr;
  for (int row = 0; row < dimension.RowCount; ++row) {
    // Separators stand between rows, with none before the first: an array of 2 by 2 becomes item,
    // item, separator, item, item. Each call appends after last and returns the new last child, so
    // this order has to be kept.
    if (row > 0)
      last = ThxSpreadSheetFormulaToken::AddChildAfter(array.get(), last, new ThxSpreadSheetFormulaArrayRowSeparator());
    for (int column = 0; column < dimension.ColumnCount; ++column) {
      Variant text;
      ATexts->GetValueFromArray(row, column, text, error);
      ThxSpreadSheetFormulaToken* element = nullptr;
      if (error == ecNone)
        element = IndirectToken(owner, hxSpreadSheetValueToConcatText(text, AResult.FormatSettings()), AR1C1, error);
      if (auto* name = dynamic_cast<ThxSpreadSheetFormulaDefinedNameToken*>(element)) {
        // The name token is a means to find its reference and is freed at the end of this block.
        // That is why element is reset below: it would otherwise point to the freed token.
        std::unique_ptr<ThxSpreadSheetFormulaToken> owned(name);
        owned->SetOwner(owner);
        // The name is calculated in a result of its own, so a failure affects this one element and
        // not the whole array.
        ThxSpreadSheetFormulaResult value(owner);
        owned->Calculate(value);
        element = nullptr;
        error = ecRefErr;
        // The reference belongs to the local result, which goes away with the block, so a copy is
        // placed in the array. Anything but a reference leaves the #REF! set above.
        if (value.Validate() && value.Count() > 0)
          if (auto* reference = dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(value.LastItem()))
            if ((element = reference->NewCopy()))
              error = ecNone;
      }
      // Each array element is a holder token with the content as its child. If no reference was
      // found, the child is an error token with the code in error, so the array keeps its full
      // size.
      auto* holder = new ThxSpreadSheetFormulaToken();
      last = ThxSpreadSheetFormulaToken::AddChildAfter(array.get(), last, holder);
      ThxSpreadSheetFormulaToken::AddChild(holder, element ? element : new ThxSpreadSheetFormulaErrorValueToken(error));
    }
  }
  array->SetOwner(owner);
  // The array is released to the result, which takes it over as a temporary; it must not be
  // touched here afterwards.
  AResult.AddTemporary(array.release());
}

// Tries the array form first and falls through to a single text. Both forms push references, so
// that an enclosing function can work on the cells.
void FnINDIRECT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  ThxSpreadSheetCustomFormula* owner = AResult.Owner();
  {
    const ThxArgumentToken texts = hxEvaluateArrayArgument(AResult, AParams, 0);
    ThxSpreadSheetFormulaErrorCode error = ecNone;
    const bool several = texts.Ok() && texts.Token->GetDimension(error).Count() > 1 && error == ecNone;
    // An array of several texts takes this route in any formula, a range of several cells just in
    // an array formula. Elsewhere such a range goes on to the reading of a single text below.
    if (owner && several && (texts.Array() || (owner->IsArrayFormula() && texts.Reference()))) {
      double a1;
      if (!ReadNumberDef(AResult, AParams, 1, 1, 0, a1))
        return AResult.SetError(ecRefErr);
      // The second argument selects the notation: 0 means R1C1 and any other number, its default 1
      // included, means A1.
      return IndirectArray(AResult, texts.Token, a1 == 0);
    }
  }
  const QString text = AResult.ExtractStringParameter(AParams, 0);
  if (!AResult.Validate())
    return;
  if (text.isEmpty())
    return AResult.SetError(ecRefErr);
  ThxSpreadSheetFormulaErrorCode code = ecNone;
  // An error value written as text is returned as that error. The check stands ahead of the second
  // argument, so that argument is not read in this case.
  if (hxSpreadSheetTryStringToErrorCode(text, code) && code != ecNone)
    return AResult.SetError(code);
  double a1;
  if (!ReadNumberDef(AResult, AParams, 1, 1, 0, a1))
    return AResult.SetError(ecRefErr);
  if (!owner)
    return AResult.SetError(ecRefErr);
  // Here code is filled but not passed on: a text that does not lead to a reference gives #REF!
  // whatever the cause.
  ThxSpreadSheetFormulaToken* token = IndirectToken(owner, text, a1 == 0, code);
  if (!token)
    return AResult.SetError(ecRefErr);
  if (!dynamic_cast<ThxSpreadSheetFormulaDefinedNameToken*>(token))
    return AResult.AddTemporary(token);
  // A defined name gives what it refers to, so that enclosing functions read it as a range.
  std::unique_ptr<ThxSpreadSheetFormulaToken> name(token);
  // The name needs its owner before it is calculated, as the owner supplies the formula it is
  // calculated for. The token itself is freed when this function returns; its outcome stays in
  // AResult.
  name->SetOwner(owner);
  name->Calculate(AResult);
}

// Builds a text from numbers alone: no cell is read, and whether the sheet exists is not checked.
void FnADDRESS(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double row, column, absolute, a1;
  Variant sheet;
  if (!ReadNumber(AResult, AParams, 0, row) || !ReadNumber(AResult, AParams, 1, column) ||
      !ReadNumberDef(AResult, AParams, 2, 1, 1, absolute) || !ReadNumberDef(AResult, AParams, 3, 1, 1, a1) ||
      !AResult.ExtractParameterDef(sheet, Variant(QString()), Variant(QString()), AParams, 4))
    return;
  row = std::trunc(row);
  column = std::trunc(column);
  absolute = std::trunc(absolute);
  // Row and column are counted from 1 up to the sheet's size. The test runs on doubles and comes
  // before the conversion to int.
  if (row < 1 || row > hxSpreadSheetMaxRowCount || column < 1 || column > hxSpreadSheetMaxColumnCount || absolute < 1 ||
      absolute > 4)
    return AResult.SetError(ecValue);
  const bool r1c1 = a1 == 0;
  // The third argument fixes the parts: 1 makes both absolute, 2 the row, 3 the column and 4
  // neither. The references themselves count from 0, hence the subtraction: row 3 is stored as 2.
  ThxSpreadSheetReference rowPart = ThxSpreadSheetReference::Create(int(row) - 1, absolute == 1 || absolute == 2);
  ThxSpreadSheetReference columnPart = ThxSpreadSheetReference::Create(int(column) - 1, absolute == 1 || absolute == 3);
  // Relative parts print as offsets from the first cell: R[row]C[column] in R1C1 notation.
  if (r1c1 && !rowPart.IsAbsolute())
    rowPart.SetOffset(rowPart.Offset() + 1);
  if (r1c1 && !columnPart.IsAbsolute())
    columnPart.SetOffset(columnPart.Offset() + 1);
  const QString sheetText = hxSpreadSheetValueToConcatText(sheet, AResult.FormatSettings());
  const QString prefix =
      ThxSpreadSheetReferenceAsString::BuildViewReference(sheetText, sheetText.contains(u' ') ? bTrue : bFalse);
  AResult.AddValue(ThxSpreadSheetReferenceAsString::Build(prefix, rowPart, columnPart, 0, 0, r1c1));
}

void FnAREAS(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const ThxArgumentToken argument = hxResolveReferenceArgument(AResult, AParams, 0);
  int count;
  if (hxCountAreas(AResult, argument, count))
    AResult.AddValue(count);
}

// COLUMN (AColumn) and ROW.
void Position(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, bool AColumn)
{
  ThxSpreadSheetCustomFormula* owner = AResult.Owner();
  // Without an argument the answer is the position of the calling formula itself, which needs an
  // owner. Anchors count from 0, so 1 is added.
  if (!ThxSpreadSheetFormulaResult::ParameterExists(AParams, 0)) {
    if (!owner)
      return AResult.SetError(ecValue);
    return AResult.AddValue((AColumn ? owner->AnchorColumn() : owner->AnchorRow()) + 1);
  }
  const ThxArgumentToken argument = hxResolveReferenceArgument(AResult, AParams, 0);
  if (!argument.Ok())
    return FailWithValueError(AResult, argument.Error);
  ThxObject* view = nullptr;
  TRect area;
  if (!argument.Reference())
    return AResult.SetError(ecValue);
  if (!hxReferenceArea(argument.Reference(), view, area))
    return AResult.SetError(ecRefErr);
  // A reference of several rows (columns) gives the array of their numbers, one row (column) of
  // the array each; a cell shows the first. Whole columns (rows) give the first alone.
  const int first = AColumn ? area.Left : area.Top, last = AColumn ? area.Right : area.Bottom;
  const int count = last - first + 1;
  // One row or column gives a plain number. The upper limit catches references that span the whole
  // sheet in this direction, where an array would hold an entry for each row or column.
  if (count <= 1 || count >= (AColumn ? hxSpreadSheetMaxColumnCount : hxSpreadSheetMaxRowCount))
    return AResult.AddValue(first + 1);
  // The array has a single row or a single column, so one of the two indexes is 0 throughout and
  // adding both serves either direction. COLUMN of an area with column indexes 2 to 4 gives 3, 4
  // and 5.
  hxPushArray(AResult, AColumn ? 1 : count, AColumn ? count : 1,
              [first](int ARow, int AColumnIndex, Variant& AValue, ThxSpreadSheetFormulaErrorCode&) { AValue = Variant(first + ARow + AColumnIndex + 1); });
}

void FnCOLUMN(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { Position(AResult, AParams, true); }
void FnROW(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { Position(AResult, AParams, false); }

// COLUMNS (AColumns) and ROWS.
void Extent(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, bool AColumns)
{
  if (!ThxSpreadSheetFormulaResult::ParameterExists(AParams, 0))
    return AResult.SetError(ecValue);
  const ThxArgumentToken argument = hxResolveReferenceArgument(AResult, AParams, 0);
  if (!argument.Ok())
    return FailWithValueError(AResult, argument.Error);
  // References and arrays have a size that can be measured. The result is a count, so the position
  // of the area does not matter.
  if (argument.Reference() || argument.Array()) {
    ThxSpreadSheetFormulaTokenDimension dimension;
    if (Measure(AResult, argument.Token, dimension))
      AResult.AddValue(AColumns ? dimension.ColumnCount : dimension.RowCount);
    return;
  }
  // A single number counts as one row and one column. Other values, such as a text, end in
  // #VALUE!.
  if (dynamic_cast<ThxSpreadSheetFormulaIntegerValueToken*>(argument.Token) ||
      dynamic_cast<ThxSpreadSheetFormulaFloatValueToken*>(argument.Token))
    return AResult.AddValue(1);
  AResult.SetError(ecValue);
}

void FnCOLUMNS(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { Extent(AResult, AParams, true); }
void FnROWS(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { Extent(AResult, AParams, false); }

void FnFORMULATEXT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const ThxArgumentToken argument = hxResolveReferenceArgument(AResult, AParams, 0);
  ThxObject* view = nullptr;
  TRect area;
  // #N/A stands for each way of not finding a formula: no area, a view that is no longer live, no
  // cell data, or a cell without a formula. The view is tested before the cast below looks into
  // it.
  if (!hxReferenceArea(argument.Reference(), view, area) || !ThxSpreadSheetInvalidObject::IsLive(view))
    return AResult.SetError(ecNA);
  auto* data = dynamic_cast<IhxSpreadSheetViewData*>(view);
  // For a reference to several cells, the top left one alone is asked for its formula.
  const IhxSpreadSheetCellData* cell = data ? data->GetCellData(area.Top, area.Left) : nullptr;
  IhxSpreadSheetFormula* formula = cell ? cell->GetFormula() : nullptr;
  if (!formula)
    return AResult.SetError(ecNA);
  AResult.AddValue(formula->AsText());
}

void FnTRANSPOSE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  // The result is a whole array, so outside an array formula the function refuses with #VALUE! and
  // does not evaluate its argument.
  if (!AResult.Owner() || !AResult.Owner()->IsArrayFormula())
    return AResult.SetError(ecValue);
  const ThxArgumentToken argument = hxEvaluateArgument(AResult, AParams, 0);
  if (!argument.Ok())
    return FailWithValueError(AResult, argument.Error);
  ThxSpreadSheetFormulaTokenDimension dimension;
  if (!Measure(AResult, argument.Token, dimension))
    return;
  ThxSpreadSheetFormulaToken* token = argument.Token;
  // Rows and columns change places twice: in the size that is pushed and in the indexes of each
  // read. A source of 2 rows by 3 columns gives 3 by 2, and result item (2, 0) is read from source
  // item (0, 2). The two swaps must stay in step.
  hxPushArray(AResult, dimension.ColumnCount, dimension.RowCount,
              [token](int ARow, int AColumn, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AError) {
                token->GetValueAsArrayItem(AColumn, ARow, AValue, AError);
                if (AError == ecNone && AValue.IsEmptyOrNull())
                  AValue = Variant(0);
              });
}

// CHOOSE in an array formula with an index of several items: every value argument is evaluated
// and the result holds, item by item, the item of the value the index item chooses.
void ChooseArray(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, ThxArgumentToken& AIndex,
                 const ThxSpreadSheetFormulaTokenDimension& AIndexExtent)
{
  // The index is a parameter too and is not counted among the values.
  const int count = ThxSpreadSheetFormulaResult::GetParamsCount(AParams) - 1;
  std::vector<ThxArgumentToken> values;
  int rows = AIndexExtent.RowCount, columns = AIndexExtent.ColumnCount;
  for (int i = 1; i <= count; ++i) {
    // Values that failed are stored as well. Skipping them would shift the later ones, and the
    // index items would then choose the wrong value.
    values.push_back(hxEvaluateArgument(AResult, AParams, i));
    ThxArgumentToken& value = values.back();
    if (value.Ok()) {
      ThxSpreadSheetFormulaErrorCode error = ecNone;
      const ThxSpreadSheetFormulaTokenDimension extent = value.Token->GetDimension(error);
      if (error == ecNone) {
        // The result grows to the largest row and column counts found, so an index of 3 by 1 and a
        // value of 1 by 2 give 3 by 2.
        rows = std::max(rows, extent.RowCount);
        columns = std::max(columns, extent.ColumnCount);
      }
    }
  }
  const ThxSpreadSheetFormatSettings& settings = AResult.FormatSettings();
  hxPushArray(AResult, rows, columns, [&](int ARow, int AColumn, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AError) {
    AIndex.Token->GetValueFromArray(ARow, AColumn, AValue, AError);
    if (AError != ecNone)
      return;
    if (!hxSpreadSheetConvertToNumeric(AValue, false, false, settings)) {
      AError = ecValue;
      return;
    }
    const double n = std::trunc(AValue.ToDouble());
    // Checked for each item, so a bad index spoils just its own place in the result. The
    // comparison precedes the conversion to an unsigned position, which a negative number must not
    // reach.
    if (n < 1 || n > 254 || n > count) {
      AError = ecValue;
      return;
    }
    // The values are stored from 0 and the index counts from 1: index 2 takes values[1].
    const ThxArgumentToken& chosen = values[size_t(n) - 1];
    // An error in one of the values appears at those items whose index chooses it, and the others
    // are unaffected.
    if (!chosen.Ok()) {
      AError = chosen.Error != ecNone ? chosen.Error : ecValue;
      return;
    }
    chosen.Token->GetValueFromArray(ARow, AColumn, AValue, AError);
    if (AError == ecNone && AValue.IsEmptyOrNull())
      AValue = Variant(0);
  });
}

void FnCHOOSE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  if (AResult.Owner() && AResult.Owner()->IsArrayFormula()) {
    ThxArgumentToken index = hxEvaluateArgument(AResult, AParams, 0);
    // If the index fails or turns out to be a single item, control falls through and the index is
    // read again as a number. An index that cannot be read is thus reported by the code below.
    if (index.Ok()) {
      ThxSpreadSheetFormulaErrorCode error = ecNone;
      const ThxSpreadSheetFormulaTokenDimension extent = index.Token->GetDimension(error);
      if (error == ecNone && extent.Count() > 1)
        return ChooseArray(AResult, AParams, index, extent);
    }
  }
  double index;
  if (!ReadNumber(AResult, AParams, 0, index))
    return;
  const double n = std::trunc(index);
  const int values = ThxSpreadSheetFormulaResult::GetParamsCount(AParams) - 1;
  // The same limits as in ChooseArray, so both forms refuse the same numbers. The index is
  // truncated before this test: 2.9 chooses the second value and 0.9 is refused.
  if (n < 1 || n > 254 || n > values) {
    AResult.SetError(ecValue);
    return;
  }
  // No subtraction is needed here: parameter 0 is the index itself, so n is already the place of
  // the chosen value. Its tokens are calculated straight into the result, and a chosen range can
  // stay a reference. An empty choice gives 0.
  ThxSpreadSheetFormulaToken* param = ThxSpreadSheetFormulaResult::GetParam(AParams, int(n));
  if (param && param->FirstChild())
    hxSpreadSheetCalculateTokens(param->FirstChild(), AResult, true);
  else
    AResult.AddValue(0);
}

// The category's functions, in the order they are registered: name text, procedure, BIFF number,
// argument kinds, result kind, prefix, available in container controls; description text.
const ThxSpreadSheetFunctionRow GLookupRows[] = {
  {{"sfnAddress", QStringLiteral("ADDRESS")}, FnADDRESS, 219, {fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 0, false,
   {"sfnAddressDescription", QStringLiteral("Returns a reference as text to a single cell in a worksheet.")}},
  {{"sfnAreas", QStringLiteral("AREAS")}, FnAREAS, 75, {fpkArray}, frkValue, 0, false,
   {"sfnAreasDescription", QStringLiteral("Returns the number of areas in a reference.")}},
  {{"sfnChoose", QStringLiteral("CHOOSE")}, FnCHOOSE, 100, {fpkValue, fpkUnlimited}, frkParamValue, 0, true,
   {"sfnChooseDescription", QStringLiteral("Chooses a value from a list of values by its index.")}},
  {{"sfnColumn", QStringLiteral("COLUMN")}, FnCOLUMN, 9, {fpkNonRequiredArray}, frkValue, 0, false,
   {"sfnColumnDescription", QStringLiteral("Returns the column number of a reference.")}},
  {{"sfnColumns", QStringLiteral("COLUMNS")}, FnCOLUMNS, 77, {fpkArray}, frkValue, 0, false,
   {"sfnColumnsDescription", QStringLiteral("Returns the number of columns in a reference.")}},
  {{"sfnFormulaText", QStringLiteral("FORMULATEXT")}, FnFORMULATEXT, 255, {fpkValue}, frkValue, 1, false,
   {"sfnFormulaTextDescription", QStringLiteral("Returns the formula at the given reference as text.")}},
  {{"sfnGetPivotData", QStringLiteral("GETPIVOTDATA")}, nullptr, 358, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnGetPivotDataDescription", QStringLiteral("Returns data stored in a pivot table report.")}},
  {{"sfnHLookup", QStringLiteral("HLOOKUP")}, FnHLOOKUP, 101, {fpkValue, fpkArray, fpkValue, fpkNonRequiredValue}, frkValue, 0, false,
   {"sfnHLookupDescription", QStringLiteral("Looks in the top row of an array and returns the value of the indicated cell.")}},
  {{"sfnHyperlink", QStringLiteral("HYPERLINK")}, nullptr, 359, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnHyperlinkDescription", QStringLiteral("Creates a shortcut or jump that opens a document stored on a network server, an intranet or the Internet.")}},
  {{"sfnLookup", QStringLiteral("LOOKUP")}, FnLOOKUP, 28, {fpkValue, fpkArray, fpkNonRequiredArray}, frkValue, 0, false,
   {"sfnLookupDescription", QStringLiteral("Looks up values in a vector or array.")}},
  {{"sfnIndex", QStringLiteral("INDEX")}, FnINDEX, 29, {fpkArray, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 0, false,
   {"sfnIndexDescription", QStringLiteral("Uses an index to choose a value from a reference or array.")}},
  {{"sfnIndirect", QStringLiteral("INDIRECT")}, FnINDIRECT, 148, {fpkArray, fpkNonRequiredValue}, frkValue, 0, false,
   {"sfnIndirectDescription", QStringLiteral("Returns a reference indicated by a text value.")}},
  {{"sfnMatch", QStringLiteral("MATCH")}, FnMATCH, 64, {fpkValue, fpkArray, fpkNonRequiredValue}, frkValue, 0, false,
   {"sfnMatchDescription", QStringLiteral("Looks up values in a reference or array and returns the relative position of the matching item.")}},
  {{"sfnOffset", QStringLiteral("OFFSET")}, FnOFFSET, 78, {fpkValue, fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkArray, 0, false,
   {"sfnOffsetDescription", QStringLiteral("Returns a reference offset from a given reference by the given number of rows and columns.")}},
  {{"sfnRow", QStringLiteral("ROW")}, FnROW, 8, {fpkNonRequiredArray}, frkValue, 0, false,
   {"sfnRowDescription", QStringLiteral("Returns the row number of a reference.")}},
  {{"sfnRows", QStringLiteral("ROWS")}, FnROWS, 76, {fpkArray}, frkValue, 0, false,
   {"sfnRowsDescription", QStringLiteral("Returns the number of rows in a reference.")}},
  {{"sfnRTD", QStringLiteral("RTD")}, nullptr, 379, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnRTDDescription", QStringLiteral("Retrieves real-time data from a program that supports COM automation.")}},
  {{"sfnTranspose", QStringLiteral("TRANSPOSE")}, FnTRANSPOSE, 83, {fpkArray}, frkArray, 0, false,
   {"sfnTransposeDescription", QStringLiteral("Returns the transpose of an array.")}},
  {{"sfnVLookup", QStringLiteral("VLOOKUP")}, FnVLOOKUP, 102, {fpkValue, fpkArray, fpkValue, fpkNonRequiredValue}, frkValue, 0, false,
   {"sfnVLookupDescription", QStringLiteral("Looks in the first column of an array and moves across the row to return the value of a cell.")}},
};

}  // namespace

const ThxSpreadSheetFunctionFamily& hxSpreadSheetLookupFunctions()
{
  // Initialised once, on the first call, and never destroyed before the program ends; callers may
  // hold on to the reference. Rows without a procedure, such as RTD or HYPERLINK, belong to the
  // family as well.
  static const ThxSpreadSheetFunctionFamily family{ftLookupAndReference, GLookupRows};
  return family;
}
