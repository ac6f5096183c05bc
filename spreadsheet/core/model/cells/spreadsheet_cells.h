// The cells of a worksheet: one typed value or formula, one pooled style and a cached display value
// per cell, the sparse column-ordered list of a row's cells, the stream form of a cell and the
// helper that encodes cell positions.
//
// A cell is kept small (40 bytes): the value lives in an 8-byte store read by data type, the style
// is a counted handle, and what only some cells need (the editable style object, the cached display
// value) lives in a side record made on first use and dropped again by Dormant. Cells come from a
// slab pool, so a million cells cost no more than the cells themselves.
#pragma once

#include "platform/core/currency.h"
#include "platform/core/date_time.h"
#include "platform/core/geometry.h"
#include "platform/core/ref.h"
#include "platform/core/stream_fields.h"
#include "platform/core/variant.h"
#include "spreadsheet/core/model/workbook/spreadsheet_changes.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_engine_services.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/foundation/spreadsheet_cell_style.h"
#include "spreadsheet/foundation/spreadsheet_number_format.h"
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <atomic>
#include <vector>

class ThxCustomSpreadSheet;
class ThxSpreadSheetTableColumn;
class ThxSpreadSheetTableRow;
class ThxSpreadSheetTableView;
class ThxSpreadSheetCell;


// The cached display of a cell's value.
class ThxSpreadSheetCellDisplayValue {
public:
  // The font the painting caches here (one reference held).
  ThxSpreadSheetFontHandle* Font() const { return FFont.Get(); }
  void SetFont(ThxSpreadSheetFontHandle* AValue) { FFont = Ref<ThxSpreadSheetFontHandle>(AValue); }

  QString FFormatCode;
  ThxSpreadSheetNumberFormatResult FFormattedValue;
  Variant FValue;
  // The date system the text was made in: a workbook read in the 1904 system shows its dates
  // again once the control's settings hold it.
  ThxSpreadSheetDateTimeSystem FDateTimeSystem = dts1900;
  bool IsDirty = true;
  int ShrinkToFitCacheContentWidth = 0;

private:
  Ref<ThxSpreadSheetFontHandle> FFont;
};

// One formula record of a cell stream: what the reader hands to the queue of formula texts that
// are parsed once every sheet exists.
struct ThxSpreadSheetCellFormulaRecord {
  Variant FormulaResult;
  TPoint Anchor;  // column, row
  QString Formula;
  bool IsArray = false;
  bool IsShared = false;
  TRect Reference;
};

// Where LoadFromStream puts the formula records it reads. Without a queue the text is assigned to
// the cell at once with formula recognition.
using ThxSpreadSheetCellFormulaQueue = std::function<void(ThxSpreadSheetCell* ACell, const ThxSpreadSheetCellFormulaRecord& ARecord)>;

class ThxSpreadSheetCell : public IhxSpreadSheetFormulaCell {
public:
  // Cells are made by their row (ThxSpreadSheetTableRow::CreateCell) or the view.
  ThxSpreadSheetCell(ThxSpreadSheetTableRow* AOwner, int AColumn);
  // A cell that has AStyle (not nil) from the start.
  ThxSpreadSheetCell(ThxSpreadSheetTableRow* AOwner, int AColumn, ThxSpreadSheetCellStyleHandle* AStyle);
  ~ThxSpreadSheetCell() override;
  ThxSpreadSheetCell(const ThxSpreadSheetCell&) = delete;
  ThxSpreadSheetCell& operator=(const ThxSpreadSheetCell&) = delete;

  static void* operator new(std::size_t ASize);
  static void operator delete(void* APointer, std::size_t ASize) noexcept;

  // --- Position ---
  int Index() const { return FColumnIndex; }
  int ColumnIndex() const { return FColumnIndex; }
  int RowIndex() const;
  ThxSpreadSheetTableRow* Row() const { return FOwner; }
  // The column item (every cell has one).
  ThxSpreadSheetTableColumn* Column() const;
  ThxSpreadSheetTableView* View() const;
  ThxCustomSpreadSheet* SpreadSheet() const;
  ThxSpreadSheetCell* Next() const;
  ThxSpreadSheetCell* Prev() const;
  // Moves the cell: indexes are clamped to the sheet; a cell at the target raises EhxSpreadSheetError.
  void SetPosition(int ARow, int AColumn);
  void SetPosition(ThxSpreadSheetTableRow* ARow, ThxSpreadSheetTableColumn* AColumn);
  void SetRowIndex(int AValue) { SetPosition(AValue, FColumnIndex); }
  void SetColumnIndex(int AValue) { SetPosition(RowIndex(), AValue); }

  // --- Value ---
  ThxSpreadSheetCellDataType DataType() const { return FDataType; }
  ThxDefaultBoolean ShowFormula() const { return ThxDefaultBoolean(FShowFormula); }
  void SetShowFormula(ThxDefaultBoolean AValue);
  // ShowFormula resolved against the sheet's ActualShowFormulas.
  bool ActualShowFormula() const;

  bool AsBoolean() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const { return AsFloat(); }
  ThxSpreadSheetFormulaErrorCode AsError() const;
  double AsFloat() const;
  ThxSpreadSheetFormula* AsFormula() const { return FDataType == cdtFormula ? FData.Formula : nullptr; }
  int AsInteger() const;
  ThxSpreadSheetSharedString* AsSharedString() const { return FDataType == cdtString ? FData.String : nullptr; }
  QString AsString() const;
  Variant AsVariant() const;

  void SetAsBoolean(bool AValue);
  void SetAsCurrency(Currency AValue);
  // -700000 clears; else the value must lie in -657434..2958465.99999 (EhxConvertError otherwise),
  // rounded to 9 decimals, and 1..60 are stored minus 1 in the 1900 date system.
  void SetAsDateTime(TDateTime AValue);
  // A date-time already on the workbook's serial scale (a formula's result, where 1..60 count the
  // 29 February 1900 that never was): stored as it is; not finite gives #NUM!.
  void SetAsDateTimeSerial(double AValue);
  void SetAsError(ThxSpreadSheetFormulaErrorCode AValue);
  void SetAsFloat(double AValue);
  // A number typed or pasted as hxSpreadSheetTryEnteredTextToNumber read it: a cell of the General
  // format takes the percent or currency format AFormatCodeID (none when -1).
  void SetAsEnteredNumber(double AValue, int AFormatCodeID);
  // The cell takes ownership and becomes the formula's cell (a formula of no cell is attached,
  // so its relative references count from here).
  void SetAsFormula(std::unique_ptr<ThxSpreadSheetFormula> AValue) override;
  // The same for a formula read from a file in place of the result it stored (the cell's value
  // until now): a formula that calls a function the engine cannot compute keeps that result.
  void SetAsFormulaOfStoredResult(std::unique_ptr<ThxSpreadSheetFormula> AValue);
  void SetAsInteger(int AValue);
  void SetAsSharedString(ThxSpreadSheetSharedString* AValue);
  void SetAsString(const QString& AValue);
  void SetAsVariant(const Variant& AValue);

  // Typed entry: raises EhxSpreadSheetCannotChangePartOfArrayError inside a multi-cell array area.
  void SetText(const QString& AText, bool AFormulaChecking = true);
  void AssignText(const QString& AText, bool AFormulaChecking, bool AIsArrayFormula);

  // Releases the value (blank).
  void Clear();
  // Hands the cell's whole state to the undo history before a change, when it records now.
  void RecordChange();
  bool IsEmpty() const { return FDataType == cdtBlank; }
  // True clears.
  void SetIsEmpty(bool AValue) { if (AValue) Clear(); }
  bool HasValue() const;
  // A text typed after an apostrophe (the style's quote prefix): it is edited with the apostrophe
  // in front again.
  bool HasQuotePrefix() const;
  bool IsFormula() const { return FDataType == cdtFormula; }
  bool IsFormattedSharedString() const;
  bool IsMerged() const;
  bool IsMultiline() const;
  // The same for the display data type DisplayValueDataType or DisplayValueOnce gave.
  bool IsMultiline(ThxSpreadSheetCellDataType ADisplayType) const;
  bool IsNumericValue() const;

  // The data and style handle of another cell.
  void Assign(const ThxSpreadSheetCell& ASource);
  void AssignData(const ThxSpreadSheetCell& ASource);

  // --- Display ---
  ThxSpreadSheetNumberFormatResult DisplayValue();
  QString DisplayText() { return DisplayValue().Text; }
  ThxSpreadSheetCellDataType DisplayValueDataType();
  // The same for a reader that asks once, such as a writer walking every cell: an up-to-date
  // cached value answers, else the value is formatted and nothing is kept (the cache is for the
  // screen, which reads the same cells again and again). ADataType, when given, receives what
  // DisplayValueDataType answers.
  ThxSpreadSheetNumberFormatResult DisplayValueOnce(ThxSpreadSheetCellDataType* ADataType = nullptr) const;
  // The display value through another number format (a conditional format's), not cached; the
  // cell's own when AFormat is its own or nil.
  ThxSpreadSheetNumberFormatResult DisplayValueWithFormat(const ThxSpreadSheetFormatHandle* AFormat,
                                                          ThxSpreadSheetCellDataType* ADataType = nullptr);
  QString DisplayTextOnce() const { return DisplayValueOnce().Text; }
  ThxSpreadSheetCellDataType DisplayValueDataTypeOnce() const;
  // The cached display record (made dirty on first use).
  ThxSpreadSheetCellDisplayValue& DisplayValueCache();
  bool HasDisplayValueCache() const;
  // Frees the display value and turns the style object back into the plain handle.
  void Dormant();

  // --- Style ---
  // The editable style (made on first read).
  ThxSpreadSheetCellStyle& Style();
  bool HasStyleObject() const;
  ThxSpreadSheetCellStyleHandle* StyleHandle() const;
  void SetStyleHandle(ThxSpreadSheetCellStyleHandle* AValue);

  // The reference text, R1C1 from the control's options when not given.
  QString GetReference(ThxSpreadSheetCellReferenceOptions AOptions = {}) const;
  QString GetReference(bool AR1C1ReferenceStyle, ThxSpreadSheetCellReferenceOptions AOptions) const;
  TRect GetAbsoluteBounds() const;

  // Tells the row, the view and the caches about a change.
  void Changed(ThxSpreadSheetChanges AChanges);

  // --- Stream form ---
  void SaveToStream(hxStreamWriter& AWriter) const;
  // Formula records go to AFormulas (see ThxSpreadSheetCellFormulaQueue).
  void LoadFromStream(hxStreamReader& AReader, const ThxSpreadSheetCellFormulaQueue& AFormulas = {});
  // The formula record of a formula cell in the stream layout (used by SaveToStream).
  static void WriteFormulaRecord(hxStreamWriter& AWriter, const ThxSpreadSheetCellFormulaRecord& ARecord);
  static ThxSpreadSheetCellFormulaRecord ReadFormulaRecord(hxStreamReader& AReader);

  // --- IhxSpreadSheetCellData ---
  ThxSpreadSheetCellDataType GetDataType() const override { return FDataType; }
  ThxSpreadSheetFormulaErrorCode GetErrorCode() const override;
  double GetDateTimeValue() const override { return AsFloat(); }
  IhxSpreadSheetFormula* GetFormula() const override { return FDataType == cdtFormula ? &FData.Formula->Formula() : nullptr; }
  Variant GetValue() const override { return AsVariant(); }

  // --- IhxSpreadSheetFormulaCell ---
  ThxSpreadSheetCustomView* GetFormulaView() const override;
  int GetFormulaRowIndex() const override { return RowIndex(); }
  int GetFormulaColumnIndex() const override { return FColumnIndex; }
  ThxSpreadSheetFormula* GetAsFormula() const override { return AsFormula(); }
  void ReleaseFormula(ThxSpreadSheetFormula* AFormula) override;
  void FormulaResultChanged() override;
  void SetFormulaResultValue(const Variant& AValue) override;

  struct TExtras;

  // The raw 8-byte store (ExchangeCells swaps it).
  union TData {
    std::uint8_t Byte;
    qint64 Int64;
    double Float;
    qint32 Int32;
    ThxSpreadSheetSharedString* String;
    ThxSpreadSheetFormula* Formula;
  };
  // A number or date that is none (NaN, an infinity) becomes the error #NUM!, as other programs
  // keep it: every format can write that and every reader reads it back. Whatever stores a value
  // without the setters (the readers' bulk paths, the stream form) passes it through here.
  static void StorableValue(ThxSpreadSheetCellDataType& AType, TData& AData);

private:
  friend class ThxSpreadSheetTableRow;
  friend class ThxSpreadSheetTableColumn;
  friend class ThxSpreadSheetTableRowCells;
  friend class ThxSpreadSheetTableView;
  friend class ThxSpreadSheetCellStyleOwnerLink;

  TExtras* Extras() const;
  TExtras& EnsureExtras();
  void DropExtras();

  // The common steps of every setter: equal value does nothing; release, store, Changed.
  bool BeginSet(ThxSpreadSheetCellDataType AType, const TData& AData);
  void ReleaseValue();
  void StoreValue(ThxSpreadSheetCellDataType AType, const TData& AData, bool AApplyDefaultFormat);
  // A currency or date-time value without a format of its kind gets the default one; ATypedText,
  // when given, is what the user typed, and replaces a date-time format given before; ATimeOnly
  // says whether it was a time of day without a date (else a value below 1 is taken as one).
  void ApplyDefaultNumberFormat(const QString& ATypedText = QString(), std::optional<bool> ATimeOnly = std::nullopt);
  ThxSpreadSheetNumberFormatResult UpdateDisplayValue();
  // The shown value into AResult; with ACache, a text made before for the same value and format
  // is kept and the value and format are recorded.
  void FormatDisplayValue(ThxSpreadSheetNumberFormatResult& AResult, ThxSpreadSheetCellDisplayValue* ACache,
                          const ThxSpreadSheetFormatHandle* AFormat = nullptr) const;
  // The display data type for a shown value that is (AIsText bTrue) or is not a text.
  ThxSpreadSheetCellDataType DisplayDataType(ThxDefaultBoolean AIsText) const;
  void StyleChanged();
  void StyleChanging();
  void ProcessStyleChanges(ThxSpreadSheetCellStyleHandle* APrev, ThxSpreadSheetCellStyleHandle* ANew);
  bool InArrayFormulaNotAnchor() const;
  void FormulaStep(const QString& AText, bool AIsArrayFormula);

  ThxSpreadSheetTableRow* FOwner;
  ThxSpreadSheetCellStyleHandle* FStyleHandle;  // one reference; nullptr while a style object holds it
  TData FData;
  int FColumnIndex;
  ThxSpreadSheetCellDataType FDataType = cdtBlank;
  std::uint8_t FShowFormula = bDefault;  // ThxDefaultBoolean, in a byte to keep the cell at 40 bytes
  bool FHasExtras = false;
};

// The strings of cells that go, released a batch at a time (ThxSpreadSheetSharedString::ReleaseEach):
// what is left is released when the batch goes.
class ThxSpreadSheetCellStringReleaser {
public:
  ThxSpreadSheetCellStringReleaser() = default;
  ~ThxSpreadSheetCellStringReleaser() { Flush(); }
  ThxSpreadSheetCellStringReleaser(const ThxSpreadSheetCellStringReleaser&) = delete;
  ThxSpreadSheetCellStringReleaser& operator=(const ThxSpreadSheetCellStringReleaser&) = delete;

  // Takes one reference of AString.
  void Add(ThxSpreadSheetSharedString* AString) noexcept
  {
    FItems[FCount++] = AString;
    if (FCount == Capacity) Flush();
  }
  void Flush() noexcept
  {
    ThxSpreadSheetSharedString::ReleaseEach(FItems, FCount);
    FCount = 0;
  }

private:
  static constexpr std::size_t Capacity = 256;
  ThxSpreadSheetSharedString* FItems[Capacity];
  std::size_t FCount = 0;
};

// The cells of one row in column order. Lookups near the last one found are cheap, so walking a
// row cell by cell never searches from the start.
class ThxSpreadSheetTableRowCells {
public:
  ThxSpreadSheetTableRowCells() = default;
  ~ThxSpreadSheetTableRowCells() { Clear(); }
  ThxSpreadSheetTableRowCells(const ThxSpreadSheetTableRowCells&) = delete;
  ThxSpreadSheetTableRowCells& operator=(const ThxSpreadSheetTableRowCells&) = delete;

  int Count() const { return int(FItems.size()); }
  bool Empty() const { return FItems.empty(); }
  ThxSpreadSheetCell* First() const { return FItems.empty() ? nullptr : FItems.front(); }
  ThxSpreadSheetCell* Last() const { return FItems.empty() ? nullptr : FItems.back(); }
  ThxSpreadSheetCell* ItemAt(int APosition) const { return FItems[std::size_t(APosition)]; }
  // Position of the first cell at AColumn or after (Count when none).
  int LowerBound(int AColumn) const;
  ThxSpreadSheetCell* Find(int AColumn) const;
  ThxSpreadSheetCell* FindAtOrAfter(int AColumn) const;
  ThxSpreadSheetCell* FindAtOrBefore(int AColumn) const;
  ThxSpreadSheetCell* Next(const ThxSpreadSheetCell* ACell) const;
  ThxSpreadSheetCell* Prev(const ThxSpreadSheetCell* ACell) const;
  bool IsDeleting() const { return FIsDeleting; }

  // Takes ownership of a cell whose column is free; a cell after the last one is appended without
  // a search.
  void Insert(ThxSpreadSheetCell* ACell);
  // Room for ACount cells in all, so that a row filled cell by cell is allocated once.
  void Reserve(int ACount);
  // Takes a cell out without freeing it.
  void Unlink(ThxSpreadSheetCell* ACell);
  // Adds ADelta to the column of every cell from AFromColumn on (the order stays; the caller
  // makes sure no cell lands on another or off the sheet). Returns the cells moved.
  std::vector<ThxSpreadSheetCell*> ShiftIndexes(int AFromColumn, int ADelta);
  // Frees every cell.
  void Clear();
  // Blanks every text cell and hands its string to AStrings, telling nobody: for the cells of a
  // sheet that goes, whose strings are then released in batches before the cells are freed.
  void DropStrings(ThxSpreadSheetCellStringReleaser& AStrings) noexcept;
  // A hint for a walk over many rows that DropStrings comes soon: step 0 fetches the list of the
  // cells into the cache, step 1 (once that has arrived) its first cells. Changes nothing.
  void Prefetch(int AStep) const noexcept
  {
    if (AStep == 0) __builtin_prefetch(FItems.data());
    else if (!FItems.empty()) __builtin_prefetch(FItems.front());
  }

  // Calls AProc for each cell of AFrom..ATo, forward or backward; AProc may return bool (False stops).
  template <class Proc>
  bool ForEachInRange(int AFrom, int ATo, Proc&& AProc, bool AForward = true) const;

private:
  // The position of the last lookup, a hint for the next: relaxed and written only when it moves,
  // since a parallel calculation reads the cells on several threads.
  void SetCursor(int APosition) const
  {
    if (FCursor.load(std::memory_order_relaxed) != APosition) FCursor.store(APosition, std::memory_order_relaxed);
  }

  std::vector<ThxSpreadSheetCell*> FItems;  // owned
  mutable std::atomic<int> FCursor{0};
  bool FIsDeleting = false;
};

template <class Proc>
bool ThxSpreadSheetTableRowCells::ForEachInRange(int AFrom, int ATo, Proc&& AProc, bool AForward) const
{
  if (ATo < AFrom || FItems.empty()) return true;
  const int first = LowerBound(AFrom);
  const int last = ATo >= FItems.back()->Index() ? Count() : LowerBound(ATo + 1);
  auto call = [&](ThxSpreadSheetCell* ACell) -> bool {
    if constexpr (std::is_same_v<decltype(AProc(ACell)), bool>) return AProc(ACell);
    else { AProc(ACell); return true; }
  };
  if (AForward) {
    for (int p = first; p < last && p < Count(); ++p)
      if (!call(FItems[std::size_t(p)])) return false;
  } else {
    for (int p = std::min(last, Count()) - 1; p >= first; --p)
      if (!call(FItems[std::size_t(p)])) return false;
  }
  return true;
}

// Cell positions as one 64-bit key and the stream form of a cell reference.
class ThxSpreadSheetCellHelper {
public:
  static qint64 EncodeRef(int ARow, int AColumn) { return (qint64(ARow) << 32) | quint32(AColumn); }
  static qint64 EncodeRef(const ThxSpreadSheetCell* ACell);
  static void DecodeRef(qint64 ARef, int& ARow, int& AColumn);
  // Sheet caption + "." + column letters + row number.
  static QString EncodeRefAsString(const ThxSpreadSheetCell* ACell);
  // The view's cell (created when missing); nullptr for a negative or out-of-sheet index or a view
  // that is no table view.
  static ThxSpreadSheetCell* GetCell(int ARow, int AColumn, ThxObject* AView);
  // Column offset, then row offset; a nil cell writes -1, -1.
  static void WriteRef(hxStreamWriter& AWriter, const ThxSpreadSheetCell* ACell, int AAnchorRow, int AAnchorColumn);
  static ThxSpreadSheetCell* ReadRef(hxStreamReader& AReader, ThxObject* AView, int AAnchorRow, int AAnchorColumn);
};

// The corrupted-document error of the readers.
[[noreturn]] void hxSpreadSheetRaiseDocumentIsCorrupted();

// Takes ACell out of its row and destroys it (the row keeps its other cells); nothing for null.
void hxSpreadSheetFreeCell(ThxSpreadSheetCell* ACell);
