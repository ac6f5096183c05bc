/*
 * Holds a cell's value as a type tag plus one eight-byte union, and turns it into numbers, text,
 * variants, display text and stream bytes. The SetAs methods build the new union, let BeginSet
 * drop an unchanged value or record the history step, and hand over to StoreValue, which frees the
 * old value, stores the new one and announces it through Changed. Loading writes the union
 * directly and records no step. The style lives either in the cell's handle or in a style object
 * kept in a side table together with the display cache. The last part keeps the cells of a row
 * sorted by column and converts cell positions to and from references.
 */
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"

#include "platform/core/float_text.h"
#include "spreadsheet/core/model/workbook/spreadsheet_block_pool.h"
#include "spreadsheet/core/model/cells/spreadsheet_cell_style_helper.h"
#include "spreadsheet/core/model/history/spreadsheet_history_commands.h"
#include "spreadsheet/core/model/history/spreadsheet_history_implicit.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_format_settings.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {
using TCellPool = hxSpreadSheetBlockPool<sizeof(ThxSpreadSheetCell)>;
// A million cells are a million of these: keep them at five words.
static_assert(sizeof(void*) != 8 || sizeof(ThxSpreadSheetCell) == 40);
}  // namespace

// A derived class of another size cannot use the pool's fixed blocks and goes to the global heap.
void* ThxSpreadSheetCell::operator new(std::size_t ASize)
{
  return ASize == sizeof(ThxSpreadSheetCell) ? TCellPool::Allocate() : ::operator new(ASize);
}

// Repeats the size test of operator new, so that a block returns to the allocator it came from.
void ThxSpreadSheetCell::operator delete(void* APointer, std::size_t ASize) noexcept
{
  if (ASize == sizeof(ThxSpreadSheetCell)) TCellPool::Free(APointer);
  else ::operator delete(APointer);
}

void hxSpreadSheetRaiseDocumentIsCorrupted() { throw EhxSpreadSheetFormatError(shxErrorDocumentIsCorrupted); }

// ---------------------------------------------------------------------------------------------
// What only some cells need: the style object and its owner link, the display value.

class ThxSpreadSheetCellStyleOwnerLink : public IhxSpreadSheetCellStyleOwner {
public:
  explicit ThxSpreadSheetCellStyleOwnerLink(ThxSpreadSheetCell* ACell) : FCell(ACell) {}
  ThxSpreadSheetFormatSettings* GetFormatSettings() override { return &FCell->SpreadSheet()->FormatSettings(); }
  void StyleChanged() override { FCell->StyleChanged(); }
  void StyleChanging() override { FCell->StyleChanging(); }
  void ProcessStyleChanges(ThxSpreadSheetCellStyleHandle* APrev, ThxSpreadSheetCellStyleHandle* ANew) override
  {
    FCell->ProcessStyleChanges(APrev, ANew);
  }
  ThxSpreadSheetCellStyles* GetCellStyles() override { return &FCell->SpreadSheet()->CellStyles(); }

private:
  // Not owned. The link sits in the extras of this very cell, which the cell's destructor drops,
  // so it does not outlive the cell.
  ThxSpreadSheetCell* FCell;
};

// The order of the members matters: Style is given a pointer to Link, and members are destroyed
// from the last to the first, so Link is still there while Style goes.
struct ThxSpreadSheetCell::TExtras {
  explicit TExtras(ThxSpreadSheetCell* ACell) : Link(ACell) {}
  ThxSpreadSheetCellStyleOwnerLink Link;
  std::unique_ptr<ThxSpreadSheetCellStyle> Style;
  std::unique_ptr<ThxSpreadSheetCellDisplayValue> DisplayValue;
};

namespace {
// One table for all cells, keyed by their address. A cell has to remove its entry before its
// memory goes back to the pool, or the next cell at that address would share the key.
std::unordered_map<const ThxSpreadSheetCell*, std::unique_ptr<ThxSpreadSheetCell::TExtras>>& ExtrasTable()
{
  static std::unordered_map<const ThxSpreadSheetCell*, std::unique_ptr<ThxSpreadSheetCell::TExtras>> table;
  return table;
}
}  // namespace

ThxSpreadSheetCell::TExtras* ThxSpreadSheetCell::Extras() const
{
  // The flag spares plain cells the hash lookup; it is kept in step with the table by EnsureExtras
  // and DropExtras.
  if (!FHasExtras) return nullptr;
  auto it = ExtrasTable().find(this);
  return it == ExtrasTable().end() ? nullptr : it->second.get();
}

ThxSpreadSheetCell::TExtras& ThxSpreadSheetCell::EnsureExtras()
{
  if (TExtras* extras = Extras()) return *extras;
  // The table holds the extras by pointer, so they stay at one address while it grows; the style
  // object relies on that for its pointer to Link.
  auto& slot = ExtrasTable()[this];
  slot = std::make_unique<TExtras>(this);
  FHasExtras = true;
  return *slot;
}

// Destroys the style object and the display cache. A cell that lives on must first take the style
// handle back into FStyleHandle, or StyleHandle would find the style in neither place.
void ThxSpreadSheetCell::DropExtras()
{
  if (!FHasExtras) return;
  ExtrasTable().erase(this);
  FHasExtras = false;
}

// ---------------------------------------------------------------------------------------------
// Construction

ThxSpreadSheetCell::ThxSpreadSheetCell(ThxSpreadSheetTableRow* AOwner, int AColumn)
  : ThxSpreadSheetCell(AOwner, AColumn, AOwner->View()->SpreadSheet()->CellStyles().DefaultStyle())
{
}

ThxSpreadSheetCell::ThxSpreadSheetCell(ThxSpreadSheetTableRow* AOwner, int AColumn, ThxSpreadSheetCellStyleHandle* AStyle)
  : FOwner(AOwner), FStyleHandle(AStyle), FColumnIndex(AColumn)
{
  // Clears all the bytes of the union, not just one member, because BeginSet compares them all.
  FData.Int64 = 0;
  FStyleHandle->AddRef();
  View()->AddPendingChanges(sscDimension);
}

ThxSpreadSheetCell::~ThxSpreadSheetCell()
{
  ThxSpreadSheetTableView* view = View();
  // The view is told while the cell still has its value, style and position. A view that is itself
  // going away is not told.
  if (!view->IsDestroying()) view->CellRemoving(this);
  ReleaseValue();
  if (TExtras* extras = Extras()) {
    if (extras->Style) extras->Style.reset();
  }
  DropExtras();
  // Null when the style object held the style; in that case the cell has no reference of its own
  // to give up.
  if (FStyleHandle) FStyleHandle->Release();
  FStyleHandle = nullptr;
}

int ThxSpreadSheetCell::RowIndex() const { return FOwner->Index(); }

ThxSpreadSheetTableColumn* ThxSpreadSheetCell::Column() const { return View()->Columns().GetItem(FColumnIndex); }

ThxSpreadSheetTableView* ThxSpreadSheetCell::View() const { return FOwner->View(); }

ThxCustomSpreadSheet* ThxSpreadSheetCell::SpreadSheet() const { return View()->SpreadSheet(); }

ThxSpreadSheetCell* ThxSpreadSheetCell::Next() const { return FOwner->Cells()->Next(this); }

ThxSpreadSheetCell* ThxSpreadSheetCell::Prev() const { return FOwner->Cells()->Prev(this); }

void ThxSpreadSheetCell::SetShowFormula(ThxDefaultBoolean AValue)
{
  if (FShowFormula == AValue) return;
  FShowFormula = AValue;
  Changed(sscData);
}

// The cell's own setting wins; bDefault falls back to the option of the sheet.
bool ThxSpreadSheetCell::ActualShowFormula() const
{
  if (FShowFormula == bDefault) return View()->Options().ActualShowFormulas();
  return FShowFormula == bTrue;
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {
const ThxSpreadSheetFormatSettings& SettingsOf(const ThxSpreadSheetCell* ACell) { return ACell->SpreadSheet()->FormatSettings(); }
}  // namespace

bool ThxSpreadSheetCell::AsBoolean() const
{
  // For the other types a number other than 0 is true. Blank, text and error cells read as 0 in
  // AsFloat and so are false.
  if (FDataType == cdtBoolean) return FData.Byte != 0;
  return AsFloat() != 0;
}

Currency ThxSpreadSheetCell::AsCurrency() const
{
  // Taken from the raw integer, since a detour through double would lose digits of very large
  // amounts.
  if (FDataType == cdtCurrency) return Currency::FromRaw(FData.Int64);
  return Currency::FromDouble(AsFloat());
}

// Looks for an error held by the cell or its formula first and only then reads the number as a
// code: a value within ecNone to ecNA is returned as that code, one outside gives ecNone.
// GetErrorCode leaves out this last step.
ThxSpreadSheetFormulaErrorCode ThxSpreadSheetCell::AsError() const
{
  if (FDataType == cdtError) return ThxSpreadSheetFormulaErrorCode(FData.Byte);
  if (FDataType == cdtFormula) {
    const ThxSpreadSheetFormulaErrorCode code = FData.Formula->ActualErrorCode();
    if (code != ecNone) return code;
  }
  const int code = AsInteger();
  return code >= ecNone && code <= ecNA ? ThxSpreadSheetFormulaErrorCode(code) : ecNone;
}

// Text, error and blank cells read as 0. A formula converts its result, so a text result goes
// through the conversion of Variant with the workbook's format settings.
double ThxSpreadSheetCell::AsFloat() const
{
  switch (FDataType) {
    case cdtBoolean: return FData.Byte ? 1 : 0;
    case cdtCurrency: return Currency::FromRaw(FData.Int64).ToDouble();
    case cdtFloat:
    case cdtDateTime: return FData.Float;
    case cdtInteger: return FData.Int32;
    case cdtFormula: return AsVariant().ToDouble(SettingsOf(this).Data());
    default: return 0;
  }
}

int ThxSpreadSheetCell::AsInteger() const
{
  if (FDataType == cdtInteger) return FData.Int32;
  // Cuts towards zero: 2.9 gives 2 and -2.9 gives -2.
  const double value = std::trunc(AsFloat());
  // Written as a negated range test so that NaN, which fails every comparison, raises as well
  // instead of reaching the cast.
  if (!(value >= -2147483648.0 && value <= 2147483647.0)) throw EhxConvertError(QStringLiteral("Integer overflow"));
  return int(value);
}

namespace {
QString DateTimeText(const ThxSpreadSheetCell* ACell, double AValue)
{
  // The stored serial depends on the workbook's date system and is converted before the general
  // date routine writes it.
  const double value = hxSpreadSheetDateTimeFromSystem(ACell->SpreadSheet()->OptionsView().ActualDateTimeSystem(), AValue);
  return hxDateTimeToStr(value, SettingsOf(ACell).Data());
}
}  // namespace

QString ThxSpreadSheetCell::AsString() const
{
  switch (FDataType) {
    case cdtBoolean: return FData.Byte ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case cdtError: return hxSpreadSheetErrorCodeToString(ThxSpreadSheetFormulaErrorCode(FData.Byte));
    case cdtCurrency: return Currency::FromRaw(FData.Int64).ToString(SettingsOf(this).Data());
    case cdtFloat: {
      // The number format decides how a plain number reads: a format with time only gives a time,
      // a date format gives a date if the serial is a valid one, and otherwise the number itself
      // is written.
      const ThxSpreadSheetFormatHandle* format = StyleHandle()->DataFormat();
      if (format->IsTime() && !format->IsDateTime())
        return hxDateTimeToStr(TimeOf(FData.Float), SettingsOf(this).Data());
      if (format->IsDateTime() && hxSpreadSheetIsValidDateTime(FData.Float)) return DateTimeText(this, FData.Float);
      return hxFloatToStr(FData.Float, SettingsOf(this).Data());
    }
    case cdtDateTime: return DateTimeText(this, FData.Float);
    case cdtInteger: return QString::number(FData.Int32);
    case cdtString: return FData.String->Value();
    case cdtFormula:
      if (ActualShowFormula()) return FData.Formula->AsText();
      return AsVariant().ToString(SettingsOf(this).Data());
    default: return QString();
  }
}

// An error becomes its integer code, so the variant alone does not tell it from a number; ask
// GetErrorCode for that. Dates keep the stored serial, whereas AsString converts it for the date
// system.
Variant ThxSpreadSheetCell::AsVariant() const
{
  switch (FDataType) {
    case cdtBoolean: return Variant(FData.Byte != 0);
    case cdtError: return Variant(int(FData.Byte));
    case cdtCurrency: return Variant(Currency::FromRaw(FData.Int64));
    case cdtFloat:
      // A number under a date format is handed out as a date, provided that its serial is valid.
      if (StyleHandle()->DataFormat()->IsDateTime() && hxSpreadSheetIsValidDateTime(FData.Float))
        return Variant::FromDate(FData.Float);
      return Variant(FData.Float);
    case cdtDateTime: return Variant::FromDate(FData.Float);
    case cdtInteger: return Variant(int(FData.Int32));
    case cdtString: return Variant(FData.String->Value());
    case cdtFormula: return FData.Formula->ActualValue();
    default: return Variant::Null();
  }
}

ThxSpreadSheetFormulaErrorCode ThxSpreadSheetCell::GetErrorCode() const
{
  if (FDataType == cdtError) return ThxSpreadSheetFormulaErrorCode(FData.Byte);
  if (FDataType == cdtFormula) return FData.Formula->ActualErrorCode();
  return ecNone;
}

bool ThxSpreadSheetCell::HasQuotePrefix() const
{
  return FDataType == cdtString && StyleHandle()->States().Contains(csQuotePrefix);
}

// Errors and empty texts count as no value, while a formula counts as one whatever its result is.
bool ThxSpreadSheetCell::HasValue() const
{
  switch (FDataType) {
    case cdtBlank:
    case cdtError: return false;
    case cdtString: return !FData.String->Value().isEmpty();
    default: return true;
  }
}

bool ThxSpreadSheetCell::IsFormattedSharedString() const
{
  // ProcessStyleChanges relies on this test when it casts the string to the formatted class.
  return FDataType == cdtString && FData.String->Kind() != 0;
}

bool ThxSpreadSheetCell::IsMerged() const
{
  // ExpandArea gives the area that the position belongs to; anything wider or taller than one cell
  // is a merge.
  const TRect area = View()->MergedCells().ExpandArea(FColumnIndex, RowIndex());
  return area.Right > area.Left || area.Bottom > area.Top;
}

bool ThxSpreadSheetCell::IsNumericValue() const
{
  // The cast is needed because asking for the display type refreshes the cache, and may create the
  // extras of the cell.
  return hxSpreadSheetIsNumericDataType(const_cast<ThxSpreadSheetCell*>(this)->DisplayValueDataType());
}

bool ThxSpreadSheetCell::IsMultiline() const
{
  return IsMultiline(const_cast<ThxSpreadSheetCell*>(this)->DisplayValueDataType());
}

// Numbers are not wrapped, whatever the style says. For the rest, the vertical alignments justify
// and distributed act like word wrap.
bool ThxSpreadSheetCell::IsMultiline(ThxSpreadSheetCellDataType ADisplayType) const
{
  if (hxSpreadSheetIsNumericDataType(ADisplayType)) return false;
  const ThxSpreadSheetCellStyleHandle* style = StyleHandle();
  return style->States().Contains(csWordWrap) || style->AlignVert() == ssavJustify || style->AlignVert() == ssavDistributed;
}

// ---------------------------------------------------------------------------------------------
// Writing: every setter goes through BeginSet and StoreValue

bool ThxSpreadSheetCell::BeginSet(ThxSpreadSheetCellDataType AType, const TData& AData)
{
  // Compares the whole union byte by byte, so setters of the smaller members clear Int64 first;
  // leftover bytes would make equal values look different. Strings and formulas compare by
  // pointer, not by content.
  if (FDataType == AType && std::memcmp(&FData, &AData, sizeof(TData)) == 0) return false;
  // Must come before StoreValue, while the cell still holds the old value.
  RecordChange();
  return true;
}

// Gives up the cell's hold on its value: a string loses one reference, a formula is deleted. It
// announces nothing, which is left to the caller.
void ThxSpreadSheetCell::ReleaseValue()
{
  const ThxSpreadSheetCellDataType type = FDataType;
  const TData data = FData;
  // The cell is blank before its formula goes, so the formula does not release it again.
  FData.Int64 = 0;
  FDataType = cdtBlank;
  if (type == cdtString) data.String->Release();
  else if (type == cdtFormula) delete data.Formula;
}

// Takes over what AData points to: the caller has already added the string's reference or let go
// of the formula. Call it only after BeginSet returned true.
void ThxSpreadSheetCell::StoreValue(ThxSpreadSheetCellDataType AType, const TData& AData, bool AApplyDefaultFormat)
{
  ReleaseValue();
  FDataType = AType;
  FData = AData;
  // Runs after the new type and value are in place, because the default format is chosen from
  // them.
  if (AApplyDefaultFormat) ApplyDefaultNumberFormat();
  Changed({sscData, sscModified});
}

void ThxSpreadSheetCell::SetAsBoolean(bool AValue)
{
  TData data{};
  data.Int64 = 0;
  data.Byte = AValue ? 1 : 0;
  if (BeginSet(cdtBoolean, data)) StoreValue(cdtBoolean, data, false);
}

void ThxSpreadSheetCell::SetAsCurrency(Currency AValue)
{
  TData data{};
  data.Int64 = AValue.Raw();
  if (BeginSet(cdtCurrency, data)) StoreValue(cdtCurrency, data, true);
}

// Turns infinity and NaN into the ecNUM error and leaves other values alone. Loading uses it
// because it stores values without the setters, which make the same check themselves.
void ThxSpreadSheetCell::StorableValue(ThxSpreadSheetCellDataType& AType, TData& AData)
{
  if ((AType == cdtFloat || AType == cdtDateTime) && !std::isfinite(AData.Float)) {
    AType = cdtError;
    AData.Int64 = 0;
    AData.Byte = ecNUM;
  }
}

void ThxSpreadSheetCell::SetAsDateTime(TDateTime AValue)
{
  // This value means an empty cell. It has to be tested before the range check below, which would
  // raise for it.
  if (AValue == -700000) {
    Clear();
    return;
  }
  // Tested ahead of the range check too: infinity and NaN become an error value in the cell rather
  // than an exception.
  if (!std::isfinite(AValue)) {
    SetAsError(ecNUM);
    return;
  }
  if (!(AValue >= -657434 && AValue <= 2958465.99999))
    throw EhxConvertError(QStringLiteral("Invalid argument to date encode"));
  // The value is kept whole: a typed 12:30 must stay exactly 12.5 / 24, or another program reading
  // the file shows 12:29.
  double value = AValue;
  // Serials 1 to 60 of the 1900 system count the 29 February 1900 that never was: every moment
  // before 1 March 1900 is one day less than its date value. The 1904 system has no such day.
  if (value >= 1 && value < 61 && SpreadSheet()->OptionsView().ActualDateTimeSystem() != dts1904) value -= 1;
  // In the 1900 system 1 January 1900 is date value 2 and is stored as 1, and 28 February, date
  // value 60, is stored as 59. From 61, which is 1 March, the value is stored unchanged.
  SetAsDateTimeSerial(value);
}

// Takes the serial in the workbook's own system, with no shift and no range check.
void ThxSpreadSheetCell::SetAsDateTimeSerial(double AValue)
{
  if (!std::isfinite(AValue)) {
    SetAsError(ecNUM);
    return;
  }
  TData data{};
  data.Float = AValue;
  if (BeginSet(cdtDateTime, data)) StoreValue(cdtDateTime, data, true);
}

void ThxSpreadSheetCell::SetAsError(ThxSpreadSheetFormulaErrorCode AValue)
{
  TData data{};
  data.Int64 = 0;
  data.Byte = AValue;
  if (BeginSet(cdtError, data)) StoreValue(cdtError, data, false);
}

void ThxSpreadSheetCell::SetAsFloat(double AValue)
{
  if (!std::isfinite(AValue)) {
    SetAsError(ecNUM);
    return;
  }
  TData data{};
  data.Float = AValue;
  if (BeginSet(cdtFloat, data)) StoreValue(cdtFloat, data, false);
}

void ThxSpreadSheetCell::SetAsFormula(std::unique_ptr<ThxSpreadSheetFormula> AValue)
{
  if (!AValue) {
    Clear();
    return;
  }
  // A formula without a cell is attached to this one; a formula of another cell changes its owner.
  // Either way it knows its cell before it is stored.
  if (!AValue->Cell())
    AValue->AttachToCell(this);
  else if (AValue->Cell() != this)
    AValue->SetOwner(this);
  TData data{};
  data.Int64 = 0;
  data.Formula = AValue.get();
  if (!BeginSet(cdtFormula, data)) {
    // The pointer equals the one in the cell, so letting the smart pointer delete it would destroy
    // the formula in use.
    AValue.release();  // already ours
    return;
  }
  // Let go only after BeginSet, so that the formula is still freed if recording the change raises.
  AValue.release();
  StoreValue(cdtFormula, data, false);
}

// For files that give a formula together with its result: the cell already holds the result as a
// plain value, and the formula takes its place without losing it. With 42 in the cell, the formula
// is set and then offered 42 through KeepStoredResult.
void ThxSpreadSheetCell::SetAsFormulaOfStoredResult(std::unique_ptr<ThxSpreadSheetFormula> AValue)
{
  // Type, error and value are read first, since SetAsFormula releases them.
  const ThxSpreadSheetCellDataType type = FDataType;
  const ThxSpreadSheetFormulaErrorCode error = type == cdtError ? ThxSpreadSheetFormulaErrorCode(FData.Byte) : ecNone;
  const Variant stored = type == cdtError || type == cdtFormula ? Variant() : AsVariant();
  // Kept to check afterwards that the cell really ended up with this formula before its result is
  // touched.
  ThxSpreadSheetFormula* formula = AValue.get();
  SetAsFormula(std::move(AValue));
  // A file that stored no result (a blank cell) leaves the formula to be calculated.
  if (formula && FDataType == cdtFormula && FData.Formula == formula && type != cdtFormula && type != cdtBlank &&
      formula->Formula().KeepStoredResult(stored, error))
    FormulaResultChanged();
}

void ThxSpreadSheetCell::SetAsInteger(int AValue)
{
  TData data{};
  data.Int64 = 0;
  data.Int32 = AValue;
  if (BeginSet(cdtInteger, data)) StoreValue(cdtInteger, data, false);
}

// The cell adds a reference of its own and the caller keeps the one it has. If the cell already
// holds this string, nothing is added.
void ThxSpreadSheetCell::SetAsSharedString(ThxSpreadSheetSharedString* AValue)
{
  if (!AValue) {
    Clear();
    return;
  }
  TData data{};
  data.Int64 = 0;
  data.String = AValue;
  if (!BeginSet(cdtString, data)) return;
  // Before StoreValue, which only copies the pointer and counts on the reference being there.
  AValue->AddRef();
  StoreValue(cdtString, data, false);
}

void ThxSpreadSheetCell::SetAsString(const QString& AValue)
{
  // The local reference keeps the string alive until the cell has taken its own.
  const Ref<ThxSpreadSheetSharedString> value = SpreadSheet()->StringTable().Add(AValue);
  SetAsSharedString(value.Get());
}

void ThxSpreadSheetCell::SetAsVariant(const Variant& AValue)
{
  switch (AValue.Kind()) {
    case vkEmpty:
    case vkNull: Clear(); break;
    case vkInt32: SetAsInteger(AValue.Int32Value()); break;
    // An integer cell holds 32 bits, so a wider integer is stored as a double; beyond 2^53 it may
    // be rounded.
    case vkInt64: SetAsFloat(double(AValue.Int64Value())); break;
    case vkDouble: SetAsFloat(AValue.DoubleValue()); break;
    case vkCurrency: SetAsCurrency(AValue.CurrencyValue()); break;
    case vkDate: SetAsDateTime(AValue.DateValue()); break;
    case vkBoolean: SetAsBoolean(AValue.BooleanValue()); break;
    // A text is treated as typed input, so "=A1" can become a formula and "12" a number. Callers
    // that need the text as it stands use SetAsString, as SetFormulaResultValue does.
    default: SetText(AValue.ToString(SettingsOf(this).Data()), true); break;
  }
}

// A blank cell still announces a data change, but records no history and is not reported as
// modified.
void ThxSpreadSheetCell::Clear()
{
  const bool hadValue = FDataType != cdtBlank;
  if (hadValue) RecordChange();
  if (hadValue) ReleaseValue();
  Changed(hadValue ? ThxSpreadSheetChanges{sscData, sscModified} : ThxSpreadSheetChanges{sscData});
}

void ThxSpreadSheetCell::ApplyDefaultNumberFormat(const QString& ATypedText, std::optional<bool> ATimeOnly)
{
  if (FDataType != cdtCurrency && FDataType != cdtDateTime) return;
  // An existing date format stays, except when typed text is passed: AssignText calls a second
  // time to replace the format that storing the date has just set.
  if (FDataType == cdtDateTime && StyleHandle()->DataFormat()->IsDateTime() && ATypedText.isNull()) return;
  // The style object made for the change goes again afterwards, so that a column of dates or
  // amounts costs no more per cell than a column of numbers.
  const bool hadStyleObject = HasStyleObject();
  if (FDataType == cdtCurrency) {
    Style().DataFormat().SetFormatCodeID(7);
  } else {
    const double value = FData.Float;
    const bool timeOnly = ATimeOnly.value_or(std::trunc(value) == 0);
    if ((value == 0 && timeOnly) || value != std::trunc(value)) {
      const QString code = ThxSpreadSheetDateTimeFormatHelper::GetDefaultFormat(value, ATypedText, timeOnly);
      // Leaves before Style() is called, so no style object is made when the format already fits.
      if (code == StyleHandle()->DataFormat()->FormatCode()) return;
      Style().DataFormat().SetFormatCode(code);
    } else
      Style().DataFormat().SetFormatCodeID(14);
  }
  // A style object that existed before the call may be in use by others and stays.
  if (hadStyleObject) return;
  TExtras* extras = Extras();
  if (!extras || !extras->Style) return;
  // The cell takes its own reference before the style object goes, as that object may hold the
  // last one. From here FStyleHandle owns the style again.
  FStyleHandle = extras->Style->Handle();
  FStyleHandle->AddRef();
  extras->Style.reset();
  // The extras stay if they still hold a display value.
  if (!extras->DisplayValue) DropExtras();
}

// ---------------------------------------------------------------------------------------------
// Typed entry

void ThxSpreadSheetCell::SetText(const QString& AText, bool AFormulaChecking)
{
  // A single cell of a larger array cannot be overwritten, and this raises before anything has
  // changed. An array of one cell may be overwritten, and the check is off while the formula
  // controller fills the slave cells itself.
  TRect area;
  if (!SpreadSheet()->FormulaController().UpdatingSlaveCells() && View()->FindArrayFormula(RowIndex(), FColumnIndex, area) != 0 &&
      hxSpreadSheetIsValidArea(area) && !hxSpreadSheetIsSingleCellArea(area))
    throw EhxSpreadSheetCannotChangePartOfArrayError(shxErrorCannotChangePartOfArray);
  // Typing over an array formula keeps it an array formula, but only when formulas are looked for
  // at all.
  const bool isArrayFormula = AFormulaChecking && IsFormula() && FData.Formula->IsArrayFormula();
  AssignText(AText, AFormulaChecking, isArrayFormula);
}

// Tries the readings of the text in a fixed order: apostrophe, error name, text format, date or
// other value, number, formula, and at last plain text. The first that fits wins, so an error name
// becomes an error even in a cell formatted as text.
void ThxSpreadSheetCell::AssignText(const QString& AText, bool AFormulaChecking, bool AIsArrayFormula)
{
  ThxSpreadSheetTableView* view = View();
  view->BeginUpdate();
  // Ends the update on every way out, including the early return and exceptions. EndUpdate may
  // raise, and a destructor would end the program on that without noexcept(false).
  struct TEnd {
    ThxSpreadSheetTableView* View;
    ~TEnd() noexcept(false) { View->EndUpdate(); }
  } end{view};

  // A leading apostrophe makes the rest a text as it stands; the apostrophe becomes the style's
  // quote prefix, never part of the text. A text entered without one drops the prefix.
  if (AText.startsWith(QLatin1Char('\''))) {
    // Typing '007 stores the text 007 and sets the prefix, so it is not read as the number 7.
    const QString text = AText.mid(1);
    SetAsString(text);
    if (!StyleHandle()->States().Contains(csQuotePrefix)) Style().SetQuotePrefix(true);
    if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))) Style().SetWordWrap(true);
    return;
  }
  if (StyleHandle()->States().Contains(csQuotePrefix)) Style().SetQuotePrefix(false);
  ThxSpreadSheetFormulaErrorCode code = ecNone;
  Variant value;
  int formatCodeID = -1;
  if (hxSpreadSheetTryStringToErrorCode(AText, code) && code != ecNone)
    SetAsError(code);
  else if (StyleHandle()->DataFormat()->IsText())
    SetAsString(AText);
  else if (bool timeOnly = false; hxSpreadSheetTextToValue(AText, value, SpreadSheet()->FormatSettings(), &timeOnly)) {
    // Read before the value is set, because storing a date gives the cell a date format of its
    // own.
    const bool hadDateTimeFormat = StyleHandle()->DataFormat()->IsDateTime();
    SetAsVariant(value);
    // The default format of a typed date or time keeps the precision typed (14:30:15 shows its
    // seconds) and shows a typed date as a date, even the first day of the 1904 date system
    // (serial 0); a date-time format the cell had stays.
    if (FDataType == cdtDateTime && !hadDateTimeFormat) ApplyDefaultNumberFormat(AText, timeOnly);
  } else if (double number = 0; hxSpreadSheetTryEnteredTextToNumber(AText, number, formatCodeID, SpreadSheet()->FormatSettings())) {
    SetAsEnteredNumber(number, formatCodeID);
  }
  else if (AFormulaChecking)
    FormulaStep(AText, AIsArrayFormula);
  else
    SetAsString(AText);
  // Asks for the type that was stored: a formula or number typed with line breaks does not turn on
  // word wrap.
  if (FDataType == cdtString && (AText.contains(QLatin1Char('\r')) || AText.contains(QLatin1Char('\n'))))
    Style().SetWordWrap(true);
}

void ThxSpreadSheetCell::SetAsEnteredNumber(double AValue, int AFormatCodeID)
{
  SetAsFloat(AValue);
  // A typed percentage or amount shows as one, unless the cell has a number format of its own.
  const ThxSpreadSheetFormatHandle* format = StyleHandle()->DataFormat();
  // The typed format applies only where the cell has none of its own: id 0, an empty code or
  // "General" in any case. An id of -1 means that the text suggested no format.
  if (AFormatCodeID >= 0 && (format->FormatCodeID() == 0 || format->FormatCode().isEmpty() ||
                             format->FormatCode().compare(u"General", Qt::CaseInsensitive) == 0))
    Style().DataFormat().SetFormatCodeID(AFormatCodeID);
}

void ThxSpreadSheetCell::FormulaStep(const QString& AText, bool AIsArrayFormula)
{
  // Confirming a formula without editing it changes nothing and adds no history step. An array
  // formula is always built anew.
  if (FDataType == cdtFormula && !AIsArrayFormula &&
      hxSpreadSheetFormulaTextWithPrefix(FData.Formula->SourceText()) == AText)
    return;
  // A formula over the size limits raises here and the cell keeps what it held.
  std::unique_ptr<ThxSpreadSheetFormula> formula = View()->CreateCellFormula(this, AText);
  // No formula came out of the text, so it is kept as plain text.
  if (!formula) {
    SetAsString(AText);
    return;
  }
  SetAsFormula(std::move(formula));
}

// ---------------------------------------------------------------------------------------------
// Assign

void ThxSpreadSheetCell::AssignData(const ThxSpreadSheetCell& ASource)
{
  if (&ASource == this) return;
  switch (ASource.FDataType) {
    case cdtBlank: Clear(); break;
    case cdtString: SetAsSharedString(ASource.FData.String); break;
    case cdtFormula: {
      // The copy keeps its relative references relative: they count from this cell.
      SetAsFormula(ASource.FData.Formula->Clone());
      break;
    }
    default:
      // The remaining types are plain bytes with nothing to own, so the union is copied as it is.
      // Amounts and dates ask for their default format, as their setters do.
      if (BeginSet(ASource.FDataType, ASource.FData))
        StoreValue(ASource.FDataType, ASource.FData, ASource.FDataType == cdtCurrency || ASource.FDataType == cdtDateTime);
      break;
  }
}

void ThxSpreadSheetCell::Assign(const ThxSpreadSheetCell& ASource)
{
  if (&ASource == this) return;
  // The value goes first because storing a date or an amount may set a format, which the source's
  // style then replaces.
  AssignData(ASource);
  // Within one workbook both cells can share the handle. Another workbook has its own style pool,
  // so the style is cloned into it.
  if (ASource.SpreadSheet() == SpreadSheet()) SetStyleHandle(ASource.StyleHandle());
  else SetStyleHandle(SpreadSheet()->CellStyles().AddClone(ASource.StyleHandle()).Get());
}

// ---------------------------------------------------------------------------------------------
// Display value

ThxSpreadSheetCellDisplayValue& ThxSpreadSheetCell::DisplayValueCache()
{
  // Creates the extras and the cache on first use and so costs a table entry for each cell asked.
  // DisplayValueOnce reads without creating them.
  TExtras& extras = EnsureExtras();
  if (!extras.DisplayValue) extras.DisplayValue = std::make_unique<ThxSpreadSheetCellDisplayValue>();
  return *extras.DisplayValue;
}

bool ThxSpreadSheetCell::HasDisplayValueCache() const
{
  const TExtras* extras = Extras();
  return extras && extras->DisplayValue;
}

namespace {
// Used for formula results. Both integer widths map to cdtInteger, and kinds without a case of
// their own count as text.
ThxSpreadSheetCellDataType DataTypeOfVariant(const Variant& AValue)
{
  switch (AValue.Kind()) {
    case vkBoolean: return cdtBoolean;
    case vkInt32:
    case vkInt64: return cdtInteger;
    case vkDouble: return cdtFloat;
    case vkCurrency: return cdtCurrency;
    case vkDate: return cdtDateTime;
    case vkEmpty:
    case vkNull: return cdtBlank;
    default: return cdtString;
  }
}
}  // namespace

ThxSpreadSheetNumberFormatResult ThxSpreadSheetCell::DisplayValue() { return UpdateDisplayValue(); }

ThxSpreadSheetNumberFormatResult ThxSpreadSheetCell::UpdateDisplayValue()
{
  ThxSpreadSheetCellDisplayValue& cache = DisplayValueCache();
  // The cache is good only for the date system it was made with, since the same serial shows
  // another date in the other system.
  if (!cache.IsDirty && cache.FDateTimeSystem == SpreadSheet()->FormatSettings().DateTimeSystem()) return cache.FFormattedValue;
  cache.IsDirty = false;
  cache.SetFont(nullptr);
  // The old text is passed in as well, so that it can be kept when value, format and date system
  // turn out to be the same.
  FormatDisplayValue(cache.FFormattedValue, &cache);
  return cache.FFormattedValue;
}

void ThxSpreadSheetCell::FormatDisplayValue(ThxSpreadSheetNumberFormatResult& AResult, ThxSpreadSheetCellDisplayValue* ACache,
                                            const ThxSpreadSheetFormatHandle* AFormat) const
{
  // A formula shown as text bypasses the number format. The cached value and format code are
  // emptied, so the formula text is not taken for a formatted result later.
  if (FDataType == cdtFormula && ActualShowFormula()) {
    if (ACache) {
      ACache->FValue = Variant::Null();
      ACache->FFormatCode.clear();
    }
    AResult = ThxSpreadSheetNumberFormatResult();
    AResult.Text = FData.Formula->AsText();
    AResult.IsText = bTrue;
    return;
  }
  const Variant value = AsVariant();
  const ThxSpreadSheetFormatHandle* format = AFormat ? AFormat : StyleHandle()->DataFormat();
  // The cache keeps the text of the value and format it was made for.
  const ThxSpreadSheetFormatSettings& settings = SpreadSheet()->FormatSettings();
  // A null text means that nothing has been formatted yet, so matching keys alone are not enough
  // to reuse it.
  bool unchanged = ACache && ACache->FFormatCode == format->FormatCode() && ACache->FValue.Kind() == value.Kind() &&
                   ACache->FValue == value && ACache->FDateTimeSystem == settings.DateTimeSystem() && !AResult.Text.isNull();
  // Booleans are left out, or FALSE would vanish together with the hidden zeros.
  const bool isZero = hxSpreadSheetIsNumericValue(value) && !value.IsBoolean() && FDataType != cdtBoolean &&
                      value.ToDouble() == 0;
  if (isZero && !View()->Options().ActualZeroValues()) {
    if (ACache) {
      ACache->FValue = value;
      ACache->FFormatCode = format->FormatCode();
    }
    AResult = ThxSpreadSheetNumberFormatResult();
    AResult.Text = QString(QLatin1String(""));
    AResult.IsText = bTrue;
    return;
  }
  // A zero is always formatted again. While zeros are hidden the cache holds the same value and
  // format code with the hidden text, and that would otherwise pass as unchanged once zeros are
  // shown.
  if (isZero) unchanged = false;
  if (!unchanged) {
    if (ACache) {
      ACache->FValue = value;
      ACache->FFormatCode = format->FormatCode();
      ACache->FDateTimeSystem = settings.DateTimeSystem();
    }
    ThxSpreadSheetNumberFormatResult result;
    // A formula is formatted by the type of its result, not as a formula.
    const ThxSpreadSheetCellDataType type = FDataType == cdtFormula ? DataTypeOfVariant(value) : FDataType;
    format->Format(value, type, result, settings);
    AResult = result;
  }
  // The format's own verdict counts first; if it gives none, only a text cell counts as text.
  const bool isText = AResult.IsText == bTrue || (AResult.IsText == bDefault && FDataType == cdtString);
  // A rich text keeps its line breaks, wrapped or not: the sheet paints its runs line by line, and
  // the printed page draws them from this text.
  if (isText && !IsMultiline(DisplayDataType(AResult.IsText)) && !IsFormattedSharedString()) {
    // A text on one line loses its breaks without a space in their place: "ab", a line break and
    // "cd" show as "abcd".
    QString& text = AResult.Text;
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
  }
}

// A formula takes the type of its error or result, and a blank result counts as an integer. The
// verdict of the format comes last: a number that the format shows as text is reported as a
// string, but a blank cell stays blank.
ThxSpreadSheetCellDataType ThxSpreadSheetCell::DisplayDataType(ThxDefaultBoolean AIsText) const
{
  ThxSpreadSheetCellDataType result = FDataType;
  if (FDataType == cdtFormula) {
    if (FData.Formula->ActualErrorCode() != ecNone) result = cdtError;
    else {
      result = DataTypeOfVariant(FData.Formula->ActualValue());
      if (result == cdtBlank) result = cdtInteger;
    }
  }
  if (FDataType != cdtBlank && AIsText == bTrue) result = cdtString;
  return result;
}

ThxSpreadSheetCellDataType ThxSpreadSheetCell::DisplayValueDataType()
{
  // A blank cell is answered without formatting, which also avoids creating a cache for it.
  return DisplayDataType(FDataType != cdtBlank ? UpdateDisplayValue().IsText : bDefault);
}

// Uses a valid cache if there is one but never makes or updates one, so going over many cells
// leaves no extras behind.
ThxSpreadSheetNumberFormatResult ThxSpreadSheetCell::DisplayValueOnce(ThxSpreadSheetCellDataType* ADataType) const
{
  ThxSpreadSheetNumberFormatResult result;
  if (const TExtras* extras = Extras(); extras && extras->DisplayValue && !extras->DisplayValue->IsDirty &&
                                       extras->DisplayValue->FDateTimeSystem == SpreadSheet()->FormatSettings().DateTimeSystem())
    result = extras->DisplayValue->FFormattedValue;
  else
    FormatDisplayValue(result, nullptr);
  if (ADataType) *ADataType = DisplayDataType(FDataType != cdtBlank ? result.IsText : bDefault);
  return result;
}

ThxSpreadSheetNumberFormatResult ThxSpreadSheetCell::DisplayValueWithFormat(const ThxSpreadSheetFormatHandle* AFormat,
                                                                            ThxSpreadSheetCellDataType* ADataType)
{
  // The cell's own format can use the cache. Any other format is worked out separately, so the
  // cached text of the cell is not overwritten.
  if (!AFormat || AFormat == StyleHandle()->DataFormat()) {
    ThxSpreadSheetNumberFormatResult result = UpdateDisplayValue();
    if (ADataType) *ADataType = DisplayDataType(FDataType != cdtBlank ? result.IsText : bDefault);
    return result;
  }
  ThxSpreadSheetNumberFormatResult result;
  FormatDisplayValue(result, nullptr, AFormat);
  if (ADataType) *ADataType = DisplayDataType(FDataType != cdtBlank ? result.IsText : bDefault);
  return result;
}

ThxSpreadSheetCellDataType ThxSpreadSheetCell::DisplayValueDataTypeOnce() const
{
  // A text shows as a text whatever its format says: only other values need formatting.
  if (FDataType == cdtBlank || FDataType == cdtString) return FDataType;
  ThxSpreadSheetCellDataType result;
  DisplayValueOnce(&result);
  return result;
}

// Gives back everything kept in the side table: the style object shrinks to its handle and the
// display text is dropped. References from Style() are invalid afterwards.
void ThxSpreadSheetCell::Dormant()
{
  TExtras* extras = Extras();
  if (!extras) return;
  if (extras->Style) {
    // The handle is fetched and referenced first, because the style object may hold the last
    // reference.
    FStyleHandle = extras->Style->Handle();
    FStyleHandle->AddRef();
    extras->Style.reset();
  }
  DropExtras();
}

// ---------------------------------------------------------------------------------------------
// Style

ThxSpreadSheetCellStyle& ThxSpreadSheetCell::Style()
{
  // Moves the style from the plain handle into an object that can be edited. Exactly one of the
  // two holds it at a time, and a null FStyleHandle is the sign that the object does.
  TExtras& extras = EnsureExtras();
  if (!extras.Style) {
    extras.Style = std::make_unique<ThxSpreadSheetCellStyle>(&extras.Link, FStyleHandle);
    // Only after the object has been built from the handle, so the handle cannot be freed in
    // between.
    FStyleHandle->Release();
    FStyleHandle = nullptr;
  }
  return *extras.Style;
}

bool ThxSpreadSheetCell::HasStyleObject() const
{
  const TExtras* extras = Extras();
  return extras && extras->Style;
}

// Returns a borrowed pointer. If FStyleHandle is null, the extras and their style object must
// exist, which Style, Dormant and ApplyDefaultNumberFormat keep true.
ThxSpreadSheetCellStyleHandle* ThxSpreadSheetCell::StyleHandle() const
{
  if (FStyleHandle) return FStyleHandle;
  return Extras()->Style->Handle();
}

void ThxSpreadSheetCell::SetStyleHandle(ThxSpreadSheetCellStyleHandle* AValue)
{
  if (!AValue) AValue = SpreadSheet()->CellStyles().DefaultStyle();
  if (!FStyleHandle) {
    // The style object holds the style, so the new handle goes there; setting FStyleHandle would
    // leave two owners.
    Extras()->Style->SetHandle(AValue);
    return;
  }
  if (FStyleHandle == AValue) return;
  // Called while the old style is still in place, so the history command is made from the cell as
  // it was.
  StyleChanging();
  // The new handle is referenced before the old one is released.
  AValue->AddRef();
  FStyleHandle->Release();
  FStyleHandle = AValue;
  StyleChanged();
}

void ThxSpreadSheetCell::StyleChanged() { Changed({sscLayout, sscStyle}); }

void ThxSpreadSheetCell::StyleChanging()
{
  // The edited copy giving way to its pooled result is the same edit: its start was recorded.
  if (HasStyleObject() && Extras()->Style->IsReplacingEditedHandle()) return;
  ThxSpreadSheetHistory* history = hxSpreadSheetImplicitRecordingHistory(View());
  if (!history) return;
  // Rich text keeps its run fonts relative to the cell's font: the text changes with the style.
  if (IsFormattedSharedString()) history->AddCommand(std::make_unique<ThxSpreadSheetHistoryChangeCellCommand>(this));
  history->AddCommand(std::make_unique<ThxSpreadSheetHistoryChangeCellStyleCommand>(this));
}

void ThxSpreadSheetCell::RecordChange()
{
  if (ThxSpreadSheetHistory* history = hxSpreadSheetImplicitRecordingHistory(View()))
    history->AddCommand(std::make_unique<ThxSpreadSheetHistoryChangeCellCommand>(this));
}

// Passes changed borders on to the neighbours and moves rich text to the new font. It is called by
// the style object through the link, with the style before and after.
void ThxSpreadSheetCell::ProcessStyleChanges(ThxSpreadSheetCellStyleHandle* APrev, ThxSpreadSheetCellStyleHandle* ANew)
{
  // Equal border handles mean equal borders, so most style changes skip the neighbours; otherwise
  // the four sides are compared one by one.
  if (APrev && ANew && APrev->Borders() != ANew->Borders()) {
    ThxSpreadSheetTableView* view = View();
    const int row = RowIndex();
    const int column = FColumnIndex;
    auto differs = [&](TkxBorder ASide) { return !APrev->Borders()->IsEqual(*ANew->Borders(), ASide); };
    // Each neighbour that exists is given this cell on the side facing it: the left neighbour gets
    // it as its right cell. Weight is not taken into account, unlike the merge after loading.
    // Missing neighbours are not created.
    if (differs(bLeft) && column > 0)
      if (ThxSpreadSheetCell* cell = view->GetCell(row, column - 1))
        ThxSpreadSheetCellStyleHelper::MergeBorders(cell, nullptr, nullptr, this, nullptr, false);
    if (differs(bTop) && row > 0)
      if (ThxSpreadSheetCell* cell = view->GetCell(row - 1, column))
        ThxSpreadSheetCellStyleHelper::MergeBorders(cell, nullptr, nullptr, nullptr, this, false);
    if (differs(bRight))
      if (ThxSpreadSheetCell* cell = view->GetCell(row, column + 1))
        ThxSpreadSheetCellStyleHelper::MergeBorders(cell, this, nullptr, nullptr, nullptr, false);
    if (differs(bBottom))
      if (ThxSpreadSheetCell* cell = view->GetCell(row + 1, column))
        ThxSpreadSheetCellStyleHelper::MergeBorders(cell, nullptr, this, nullptr, nullptr, false);
  }
  if (APrev && ANew && APrev->Font() != ANew->Font() && IsFormattedSharedString()) {
    auto* formatted = static_cast<ThxSpreadSheetFormattedSharedString*>(FData.String);
    Ref<ThxSpreadSheetSharedString> rebased = formatted->UpdateRunFonts(APrev->Font(), ANew->Font());
    // The update may return nothing or the same string; only a different one is swapped in. This
    // bypasses BeginSet, and StyleChanging has already recorded the cell's text for such cells.
    if (rebased && rebased.Get() != FData.String) {
      rebased->AddRef();
      FData.String->Release();
      FData.String = rebased.Get();
    }
  }
  Changed(sscModified);
}

// ---------------------------------------------------------------------------------------------
// Changes and moves

bool ThxSpreadSheetCell::InArrayFormulaNotAnchor() const
{
  TRect area;
  // The result is 0 outside an array formula and 2 for a cell that an array covers without being
  // its anchor.
  return View()->FindArrayFormula(RowIndex(), FColumnIndex, area) == 2;
}

// ---------------------------------------------------------------------------------------------
// The formula seam

ThxSpreadSheetCustomView* ThxSpreadSheetCell::GetFormulaView() const { return View(); }

// A formula that goes away on its own reports here. One the cell no longer holds is ignored, which
// covers ReleaseValue, where the cell is already blank when the formula is deleted. Nothing is
// deleted here.
void ThxSpreadSheetCell::ReleaseFormula(ThxSpreadSheetFormula* AFormula)
{
  if (FDataType != cdtFormula || FData.Formula != AFormula) return;
  FData.Int64 = 0;
  FDataType = cdtBlank;
  Changed({sscData, sscModified});
}

void ThxSpreadSheetCell::FormulaResultChanged()
{
  // Only marks the cache. The next display compares the new result with the cached one and keeps
  // the text if they are equal.
  if (TExtras* extras = Extras())
    if (extras->DisplayValue) extras->DisplayValue->IsDirty = true;
}

void ThxSpreadSheetCell::SetFormulaResultValue(const Variant& AValue)
{
  // A stored result is a value, never typed input: a text stays a text.
  if (AValue.IsString())
    SetAsString(AValue.ToString());
  else
    SetAsVariant(AValue);
}

// Clears what depends on the value or style before telling the view. For a covered cell of an
// array the data flag is then removed, so the view hears nothing of it, yet its display text and
// row height are still renewed.
void ThxSpreadSheetCell::Changed(ThxSpreadSheetChanges AChanges)
{
  if (AChanges.Contains(sscData) || AChanges.Contains(sscStyle)) {
    if (TExtras* extras = Extras()) extras->DisplayValue.reset();
    // A row with a height set by hand keeps it; others are measured again.
    if (!FOwner->IsCustomSize()) FOwner->SetBestFitIsDirty(true);
  }
  if (AChanges.Contains(sscData) && InArrayFormulaNotAnchor()) AChanges.Exclude(sscData);
  if (!AChanges.Empty()) View()->AddCellChanges(AChanges, RowIndex(), FColumnIndex);
}

void ThxSpreadSheetCell::SetPosition(int ARow, int AColumn)
{
  // Positions outside the sheet are moved to its edge rather than refused.
  const int row = std::clamp(ARow, 0, hxSpreadSheetMaxRowIndex);
  const int column = std::clamp(AColumn, 0, hxSpreadSheetMaxColumnIndex);
  if (row == RowIndex() && column == FColumnIndex) return;
  ThxSpreadSheetTableView* view = View();
  SetPosition(view->Rows().CreateItem(row), view->Columns().CreateItem(column));
}

void ThxSpreadSheetCell::SetPosition(ThxSpreadSheetTableRow* ARow, ThxSpreadSheetTableColumn* AColumn)
{
  if (!ARow || !AColumn) return;
  if (ARow == FOwner && AColumn->Index() == FColumnIndex) return;
  // Checked before anything is changed, so a failed move leaves the cell where it was.
  if (ARow->GetCell(AColumn->Index()))
    throw EhxSpreadSheetError(shxErrorCellAlreadyExists, {AColumn->Index()});
  // The value leaves one cell for another: formulas of both are recalculated.
  SpreadSheet()->FormulaController().AllChanged();
  // Has to run while FColumnIndex still has the old column, since the list finds the cell by it.
  // Insert in turn needs the new one.
  FOwner->Cells()->Unlink(this);
  FOwner = ARow;
  FColumnIndex = AColumn->Index();
  ARow->Cells()->Insert(this);
  // The area of an array formula follows the cell to its new place.
  if (FDataType == cdtFormula) FData.Formula->UpdateArrayFormulaArea();
  Changed({sscData, sscLayout, sscDimension, sscModified});
}

QString ThxSpreadSheetCell::GetReference(ThxSpreadSheetCellReferenceOptions AOptions) const
{
  return GetReference(SpreadSheet()->OptionsView().R1C1Reference(), AOptions);
}

QString ThxSpreadSheetCell::GetReference(bool AR1C1ReferenceStyle, ThxSpreadSheetCellReferenceOptions AOptions) const
{
  return hxSpreadSheetCellReference(RowIndex(), FColumnIndex, AR1C1ReferenceStyle,
                                    AOptions.Contains(croSheetName) ? View()->Caption() : QString(), AOptions);
}

TRect ThxSpreadSheetCell::GetAbsoluteBounds() const
{
  const ThxSpreadSheetTableView* view = View();
  const int left = int(view->Columns().GetPosition(FColumnIndex));
  const int top = int(view->Rows().GetPosition(RowIndex()));
  return {left, top, left + view->Columns().GetItemSize(FColumnIndex), top + view->Rows().GetItemSize(RowIndex())};
}

// ---------------------------------------------------------------------------------------------
// Stream form

void ThxSpreadSheetCell::WriteFormulaRecord(hxStreamWriter& AWriter, const ThxSpreadSheetCellFormulaRecord& ARecord)
{
  // The order of the fields must match ReadFormulaRecord. The result is in the stream only from
  // version 8 on.
  if (AWriter.Version() >= 8) AWriter.WriteVariant(ARecord.FormulaResult);
  AWriter.WritePoint(ARecord.Anchor);
  AWriter.WriteWideString(ARecord.Formula);
  AWriter.WriteBoolean(ARecord.IsArray);
  AWriter.WriteBoolean(ARecord.IsShared);
  AWriter.WriteRect(ARecord.Reference);
}

// Records older than version 4 cannot be read and raise. From version 4 to 7 there is no stored
// result, and it comes back as Null.
ThxSpreadSheetCellFormulaRecord ThxSpreadSheetCell::ReadFormulaRecord(hxStreamReader& AReader)
{
  if (AReader.Version() < 4) throw EhxSpreadSheetFormatError(QStringLiteral("Unsupported operation"));
  ThxSpreadSheetCellFormulaRecord record;
  record.FormulaResult = AReader.Version() >= 8 ? AReader.ReadVariant() : Variant::Null();
  AReader.ReadPoint(record.Anchor);
  // The cell the text was written for: a cell of a sheet, or the references would move by more
  // than any sheet holds.
  if (!hxSpreadSheetIsValidCellIndex(record.Anchor.Y, record.Anchor.X)) hxSpreadSheetRaiseDocumentIsCorrupted();
  record.Formula = AReader.ReadWideString();
  record.IsArray = AReader.ReadBoolean();
  record.IsShared = AReader.ReadBoolean();
  AReader.ReadRect(record.Reference);
  return record;
}

// Writes the type byte and then a part that depends on it: the string's own form, a formula
// record, or ten bytes for the plain types.
void ThxSpreadSheetCell::SaveToStream(hxStreamWriter& AWriter) const
{
  AWriter.WriteByte(FDataType);
  switch (FDataType) {
    case cdtBlank:
      // Readers of version 8 and below expect the value bytes after a blank type byte too.
      if (AWriter.Version() <= 8) {
        const char zero[10] = {};
        AWriter.WriteRaw(zero, 10);
      }
      break;
    case cdtString:
      FData.String->SaveToStream(AWriter);
      break;
    case cdtFormula: {
      ThxSpreadSheetCellFormulaRecord record;
      record.FormulaResult = FData.Formula->ActualValue();
      // The column is X and the row is Y. The formula text belongs to this position, and its
      // relative references count from here.
      record.Anchor = TPoint(FColumnIndex, RowIndex());
      record.Formula = FData.Formula->AsText();
      record.IsArray = FData.Formula->IsArrayFormula();
      WriteFormulaRecord(AWriter, record);
      break;
    }
    default: {
      // The value fills the first eight bytes and the rest stay zero; the reader expects exactly
      // ten.
      char bytes[10] = {};
      std::memcpy(bytes, &FData, sizeof(TData));
      AWriter.WriteRaw(bytes, 10);
      break;
    }
  }
}

// Stores the value without BeginSet, so loading adds no step for plain values and strings. The old
// value is released first, so a failed load does not leave it behind.
void ThxSpreadSheetCell::LoadFromStream(hxStreamReader& AReader, const ThxSpreadSheetCellFormulaQueue& AFormulas)
{
  ReleaseValue();
  try {
    const quint8 type = AReader.ReadByte();
    // cdtFormula is the highest type; a larger byte cannot be used as one.
    if (type > cdtFormula) hxSpreadSheetRaiseDocumentIsCorrupted();
    switch (type) {
      case cdtBlank:
        if (AReader.Version() <= 8) AReader.Skip(10);
        break;
      case cdtString: {
        const Ref<ThxSpreadSheetSharedString> value = SpreadSheet()->StringTable().LoadItemFromStream(AReader);
        if (!value) hxSpreadSheetRaiseDocumentIsCorrupted();
        FData.String = value.Get();
        FData.String->AddRef();
        FDataType = cdtString;
        break;
      }
      case cdtFormula: {
        const ThxSpreadSheetCellFormulaRecord record = ReadFormulaRecord(AReader);
        // With a queue the formula is handed on with its record and this method leaves the cell
        // blank. Without one the text is parsed at once, through AssignText, which skips the array
        // check of SetText.
        if (AFormulas) AFormulas(this, record);
        else AssignText(record.Formula, true, record.IsArray);
        break;
      }
      default: {
        const QByteArray bytes = AReader.ReadBytes(10);
        TData data{};
        std::memcpy(&data, bytes.constData(), sizeof(TData));
        // An unknown error code is refused, while a boolean byte above 1 is accepted and stored as
        // 1.
        if (type == cdtError && data.Byte > ecNA) hxSpreadSheetRaiseDocumentIsCorrupted();
        if (type == cdtBoolean && data.Byte > 1) data.Byte = 1;
        ThxSpreadSheetCellDataType dataType = ThxSpreadSheetCellDataType(type);
        StorableValue(dataType, data);
        FData = data;
        FDataType = dataType;
        break;
      }
    }
  } catch (const EhxStreamError&) {
    // The old value is already gone, so the change is announced before the stream error is passed
    // on as a corrupted document.
    Changed(sscData);
    hxSpreadSheetRaiseDocumentIsCorrupted();
  }
  Changed(sscData);
}

// ---------------------------------------------------------------------------------------------
// The row's cell list

std::vector<ThxSpreadSheetCell*> ThxSpreadSheetTableRowCells::ShiftIndexes(int AFromColumn, int ADelta)
{
  std::vector<ThxSpreadSheetCell*> moved;
  if (ADelta == 0) return moved;
  // Moves the cells from AFromColumn on without announcing it and returns them. Columns 2, 5, 7
  // shifted from 5 by 2 become 2, 7, 9. For a negative shift the caller must have emptied the
  // columns moved into, or the order breaks.
  for (std::size_t p = std::size_t(LowerBound(AFromColumn)); p < FItems.size(); ++p) {
    FItems[p]->FColumnIndex += ADelta;
    moved.push_back(FItems[p]);
  }
  return moved;
}

// Returns the position of the first cell at or after AColumn, or Count() if there is none. With
// cells in columns 1, 4, 6, column 4 gives 1, column 5 gives 2 and column 7 gives 3.
int ThxSpreadSheetTableRowCells::LowerBound(int AColumn) const
{
  const int n = Count();
  // Only a hint, checked against the list before use, so a stale value written by another thread
  // costs a binary search and nothing more.
  const int hint = FCursor.load(std::memory_order_relaxed);
  // The last position and the one after it cover repeated and left-to-right access without a
  // search.
  for (int p = hint; p <= hint + 1; ++p)
    if (p >= 0 && p <= n && (p == n || FItems[std::size_t(p)]->Index() >= AColumn) &&
        (p == 0 || FItems[std::size_t(p - 1)]->Index() < AColumn)) {
      SetCursor(p);
      return p;
    }
  const auto it = std::lower_bound(FItems.begin(), FItems.end(), AColumn,
                                   [](const ThxSpreadSheetCell* ACell, int AIndex) { return ACell->Index() < AIndex; });
  const int p = int(it - FItems.begin());
  SetCursor(p);
  return p;
}

// With cells in columns 0, 1, 2 and 5, column 2 is found directly at position 2, column 5 needs
// LowerBound, and column 6 is known to be past the end.
ThxSpreadSheetCell* ThxSpreadSheetTableRowCells::Find(int AColumn) const
{
  // Past the last cell, where rows grow as they are filled.
  if (FItems.empty() || FItems.back()->Index() < AColumn) {
    SetCursor(Count());
    return nullptr;
  }
  // Where every column up to this one has a cell, the cell sits at the position of its column (the
  // hint is left alone: readers on several threads would take turns writing it).
  if (AColumn >= 0 && AColumn < Count() && FItems[std::size_t(AColumn)]->Index() == AColumn) return FItems[std::size_t(AColumn)];
  const int p = LowerBound(AColumn);
  return p < Count() && FItems[std::size_t(p)]->Index() == AColumn ? FItems[std::size_t(p)] : nullptr;
}

ThxSpreadSheetCell* ThxSpreadSheetTableRowCells::FindAtOrAfter(int AColumn) const
{
  const int p = LowerBound(AColumn);
  return p < Count() ? FItems[std::size_t(p)] : nullptr;
}

ThxSpreadSheetCell* ThxSpreadSheetTableRowCells::FindAtOrBefore(int AColumn) const
{
  if (FItems.empty()) return nullptr;
  // The cell wanted sits just before the first one past AColumn: with columns 1, 4, 6 and AColumn
  // 5, LowerBound(6) is 2 and position 1 holds column 4. The first case also keeps AColumn + 1
  // from overflowing.
  const int p = AColumn >= FItems.back()->Index() ? Count() : LowerBound(AColumn + 1);
  return p > 0 ? FItems[std::size_t(p - 1)] : nullptr;
}

ThxSpreadSheetCell* ThxSpreadSheetTableRowCells::Next(const ThxSpreadSheetCell* ACell) const
{
  // The test keeps the addition from overflowing at the largest integer.
  return ACell->Index() >= hxMaxInt ? nullptr : FindAtOrAfter(ACell->Index() + 1);
}

ThxSpreadSheetCell* ThxSpreadSheetTableRowCells::Prev(const ThxSpreadSheetCell* ACell) const
{
  return ACell->Index() <= 0 ? nullptr : FindAtOrBefore(ACell->Index() - 1);
}

// Keeps the list sorted with one cell for each column, which every search here depends on; a taken
// column raises. The cell must already have its column index.
void ThxSpreadSheetTableRowCells::Insert(ThxSpreadSheetCell* ACell)
{
  if (FItems.empty() || FItems.back()->Index() < ACell->Index()) {
    // After the last cell: what readers do, cell by cell in column order.
    if (FItems.size() == FItems.capacity()) FItems.reserve(FItems.size() + FItems.size() / 2 + 4);
    FItems.push_back(ACell);
    SetCursor(Count() - 1);
    return;
  }
  const int p = LowerBound(ACell->Index());
  if (p < Count() && FItems[std::size_t(p)]->Index() == ACell->Index())
    throw EhxSpreadSheetError(shxErrorCellAlreadyExists, {ACell->Index()});
  if (FItems.size() == FItems.capacity()) FItems.reserve(FItems.size() + FItems.size() / 2 + 4);
  FItems.insert(FItems.begin() + p, ACell);
  SetCursor(p);
}

void ThxSpreadSheetTableRowCells::Reserve(int ACount)
{
  // Limited to the number of columns of a sheet, so a wrong count cannot ask for more memory than
  // a full row needs.
  const std::size_t count = std::size_t(std::clamp(ACount, 0, hxSpreadSheetMaxColumnIndex + 1));
  if (count > FItems.capacity()) FItems.reserve(count);
}

// Takes the cell out of the list without deleting it. A cell that is not in the list is left
// alone, as the pointer is compared too.
void ThxSpreadSheetTableRowCells::Unlink(ThxSpreadSheetCell* ACell)
{
  const int p = LowerBound(ACell->Index());
  if (p < Count() && FItems[std::size_t(p)] == ACell) FItems.erase(FItems.begin() + p);
  if (FCursor.load(std::memory_order_relaxed) > Count()) SetCursor(Count());
}

void ThxSpreadSheetTableRowCells::Clear()
{
  FIsDeleting = true;
  std::vector<ThxSpreadSheetCell*> doomed;
  // The list is emptied before the cells are deleted, so code reached from their destructors does
  // not find cells that are already gone.
  doomed.swap(FItems);
  SetCursor(0);
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) delete *it;
  FIsDeleting = false;
}

// Hands the string references over in bulk. Each cell is made blank without a Release, as the
// reference now belongs to AStrings and its destructor would otherwise release it again. No change
// is announced.
void ThxSpreadSheetTableRowCells::DropStrings(ThxSpreadSheetCellStringReleaser& AStrings) noexcept
{
  for (ThxSpreadSheetCell* cell : FItems) {
    if (cell->FDataType != cdtString) continue;
    AStrings.Add(cell->FData.String);
    cell->FData.Int64 = 0;
    cell->FDataType = cdtBlank;
  }
}

// ---------------------------------------------------------------------------------------------
// Cell helper

qint64 ThxSpreadSheetCellHelper::EncodeRef(const ThxSpreadSheetCell* ACell)
{
  // A missing cell is -1, which DecodeRef turns back into row -1 and column -1.
  return ACell ? EncodeRef(ACell->RowIndex(), ACell->ColumnIndex()) : -1;
}

// The row is in the upper 32 bits and the column in the lower: 8589934595 is 2 * 2^32 + 3, so row
// 2 and column 3.
void ThxSpreadSheetCellHelper::DecodeRef(qint64 ARef, int& ARow, int& AColumn)
{
  ARow = int(ARef >> 32);
  AColumn = int(quint32(ARef & 0xFFFFFFFF));
}

// Row 4 and column 2 of a sheet named Data give "Data.C5", since indexes count from 0 and
// references from 1.
QString ThxSpreadSheetCellHelper::EncodeRefAsString(const ThxSpreadSheetCell* ACell)
{
  if (!ACell) return QString();
  return ACell->View()->Caption() + QLatin1Char('.') + ThxSpreadSheetColumnReferences::NameByIndex(ACell->ColumnIndex()) +
         QString::number(ACell->RowIndex() + 1);
}

// Creates the cell if the position has none. An object that is not a table view, or a position
// outside the sheet, gives nullptr.
ThxSpreadSheetCell* ThxSpreadSheetCellHelper::GetCell(int ARow, int AColumn, ThxObject* AView)
{
  auto* view = dynamic_cast<ThxSpreadSheetTableView*>(AView);
  if (!view || !hxSpreadSheetIsValidCellIndex(ARow, AColumn)) return nullptr;
  return view->CreateCell(ARow, AColumn);
}

// Writes the column before the row, both as distances from the anchor. The pair -1, -1 stands for
// no cell, and ReadRef takes any negative value that way, so the anchor must not lie below or to
// the right of the cell.
void ThxSpreadSheetCellHelper::WriteRef(hxStreamWriter& AWriter, const ThxSpreadSheetCell* ACell, int AAnchorRow, int AAnchorColumn)
{
  if (!ACell) {
    AWriter.WriteInteger(-1);
    AWriter.WriteInteger(-1);
    return;
  }
  AWriter.WriteInteger(ACell->ColumnIndex() - AAnchorColumn);
  AWriter.WriteInteger(ACell->RowIndex() - AAnchorRow);
}

ThxSpreadSheetCell* ThxSpreadSheetCellHelper::ReadRef(hxStreamReader& AReader, ThxObject* AView, int AAnchorRow, int AAnchorColumn)
{
  // Held in 64 bits so that adding the anchor to a huge offset cannot overflow before the range
  // check.
  qint64 column = AReader.ReadInteger();
  qint64 row = AReader.ReadInteger();
  // The sign is tested before the anchor is added; otherwise -1 with an anchor at column 3 would
  // turn into column 2.
  if (column >= 0) column += AAnchorColumn;
  if (row >= 0) row += AAnchorRow;
  if (column < 0 || row < 0) return nullptr;
  // An offset that leaves the sheet cannot come from a sound file.
  if (column > hxSpreadSheetMaxColumnIndex || row > hxSpreadSheetMaxRowIndex) hxSpreadSheetRaiseDocumentIsCorrupted();
  return GetCell(int(row), int(column), AView);
}

void hxSpreadSheetFreeCell(ThxSpreadSheetCell* ACell)
{
  if (!ACell) return;
  // The whole cell is recorded while it can still be found by its position.
  ACell->RecordChange();
  // The destructor has no Unlink of its own, so the row's list would keep a dangling pointer
  // without this.
  ACell->Row()->Cells()->Unlink(ACell);
  delete ACell;
}
