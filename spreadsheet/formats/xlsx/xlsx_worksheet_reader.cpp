#include "spreadsheet/formats/xlsx/xlsx_worksheet_reader.h"

#include "spreadsheet/core/io/spreadsheet_format_utilities.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"
#include "spreadsheet/core/model/sheet/spreadsheet_outline_groups.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/formats/xlsx/xlsx_comments.h"
#include "spreadsheet/formats/xlsx/xlsx_conditional_formatting.h"
#include "spreadsheet/formats/xlsx/xlsx_drawing.h"
#include "spreadsheet/formats/xlsx/xlsx_shared_strings_reader.h"
#include "spreadsheet/foundation/column_width_helper.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace {
const hxResourceString shxXLSXTablesNotLoaded{"shxXLSXTablesNotLoaded",
                                              QStringLiteral("Tables were not loaded; formulas that refer to them keep their stored values")};
const hxResourceString shxXLSXAutoFilterNotLoaded{"shxXLSXAutoFilterNotLoaded", QStringLiteral("AutoFilter was not loaded")};
const hxResourceString shxXLSXDataValidationNotLoaded{"shxXLSXDataValidationNotLoaded", QStringLiteral("Data validation was not loaded")};
const hxResourceString shxXLSXIgnoredErrorsNotLoaded{"shxXLSXIgnoredErrorsNotLoaded", QStringLiteral("Ignored-error marks were not loaded")};
const hxResourceString shxXLSXFormControlsNotLoaded{"shxXLSXFormControlsNotLoaded", QStringLiteral("Form controls were not loaded")};
const hxResourceString shxXLSXInvalidValue{"shxXLSXInvalidValue", QStringLiteral("The \"%s\" value of the %s cell is invalid")};
const hxResourceString shxXLSXInvalidRowIndex{"shxXLSXInvalidRowIndex", QStringLiteral("The \"%s\" row index is invalid")};
const hxResourceString shxXLSXInvalidCellRowIndex{"shxXLSXInvalidCellRowIndex",
                                                  QStringLiteral("The \"%s\" cell reference names the row \"%s\", which is not in the sheet")};
const hxResourceString shxXLSXInvalidMergedCells{"shxXLSXInvalidMergedCells", QStringLiteral("The \"%s\" merged cells cannot be added")};

ThxDefaultBoolean DefaultBoolean(const ThxXmlReader& AReader, QStringView AName)
{
  return ThxDefaultBoolean(AReader.GetAttributeAsDefaultBoolean(AName));
}

double InvariantFloat(QStringView AText, double ADefault = 0)
{
  double value = 0;
  return ThxXMLHelper::TryStrToFloat(AText.trimmed(), value) && std::isfinite(value) ? value : ADefault;
}

int LastIndex(const ThxSpreadSheetTableItems& AItems)
{
  const ThxSpreadSheetTableItem* last = AItems.Last();
  return last ? last->Index() : -1;
}

// The common cell reference shape, read straight from the bytes: one to three upper-case letters
// and a row number without leading zeros, both within the sheet. False for anything else, which
// the general reference parser then reads.
bool TryPlainCellReference(QByteArrayView AText, int& ARow, int& AColumn)
{
  const qsizetype n = AText.size();
  qsizetype i = 0;
  // The letters in base 26 ("A" is 1, "Z" 26, "AA" 27).
  int column = 0;
  while (i < n && i < 3 && AText[i] >= 'A' && AText[i] <= 'Z') {
    column = column * 26 + (AText[i] - 'A' + 1);
    ++i;
  }
  --column;
  if (i == 0 || column > hxSpreadSheetMaxColumnIndex) return false;
  if (i == n || AText[i] < '1' || AText[i] > '9' || n - i > 7) return false;
  int row = 0;
  for (; i < n; ++i) {
    if (AText[i] < '0' || AText[i] > '9') return false;
    row = row * 10 + (AText[i] - '0');
  }
  if (row > hxSpreadSheetMaxRowCount) return false;
  ARow = row - 1;
  AColumn = column;
  return true;
}

// --- Cells ---

class TCellHandler;

// "v": the value of a cell.
class TCellValueHandler : public ThxXMLNodeHandler {
public:
  TCellValueHandler(ThxXMLNodeHandler* AParent, TCellHandler* ACell) : ThxXMLNodeHandler(AParent), FCell(ACell) {}
  void OnAttributes(ThxXmlReader&) override { FText.clear(); }  // keeps the buffer for the next value
  void OnText(ThxXmlReader& AReader) override
  {
    const QByteArrayView text = AReader.ActualValueUtf8();
    FText.append(text.data(), std::size_t(text.size()));
  }
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override;
  void OnEnd() override;

private:
  TCellHandler* FCell;
  std::string FText;  // UTF-8
};

// "f": the formula of a cell.
class TCellFormulaHandler : public ThxXMLNodeHandler {
public:
  TCellFormulaHandler(ThxXMLNodeHandler* AParent, TCellHandler* ACell) : ThxXMLNodeHandler(AParent), FCell(ACell) {}
  void OnAttributes(ThxXmlReader& AReader) override
  {
    FText.truncate(0);  // keeps the buffer for the next formula
    QByteArrayView present;
    if (AReader.TryGetAttributeUtf8("t", present)) FType = AReader.GetAttribute(u"t");
    else FType.clear();
    if (AReader.TryGetAttributeUtf8("ref", present)) FReference = AReader.GetAttribute(u"ref");
    else FReference.clear();
    FSharedIndex = FType.compare(u"shared", Qt::CaseInsensitive) == 0 ? AReader.GetAttributeAsInteger(u"si", -1) : -1;
  }
  void OnText(ThxXmlReader& AReader) override { FText += AReader.ActualValue(); }
  void OnEnd() override;

private:
  TCellHandler* FCell;
  QString FText, FType, FReference;
  int FSharedIndex = -1;
};

// "c": one cell, reused for every cell of the sheet.
class TCellHandler : public ThxXLSXNodeHandler {
public:
  TCellHandler(ThxXMLNodeHandler* AParent, ThxXLSXWorksheetReader* AOwner) : ThxXLSXNodeHandler(AParent, AOwner), FSheet(AOwner)
  {
    FValueHandler = Ref<ThxXMLNodeHandler>(new TCellValueHandler(this, this));
    FFormulaHandler = Ref<ThxXMLNodeHandler>(new TCellFormulaHandler(this, this));
  }

  // The row whose cells come next; the cells of the row before are made first.
  void Start(ThxSpreadSheetTableRow* ARow)
  {
    Flush();
    FRow = ARow;
  }

  void OnAttributes(ThxXmlReader& AReader) override
  {
    FCell = nullptr;
    FValid = false;
    FQueued = false;
    QByteArrayView referenceBytes;
    int column;
    if (AReader.TryGetAttributeUtf8("r", referenceBytes)) {
      int row = -1;
      column = -1;
      if (!TryPlainCellReference(referenceBytes, row, column)) {
        QStringView reference;
        AReader.TryGetAttributeView(u"r", reference);
        hxSpreadSheetStringToCellReference(reference, row, column);
        if (column < 0 || column > hxSpreadSheetMaxColumnIndex || row < 0) {
          // A valid column with a row outside the sheet (row 0 most often) names the row.
          qsizetype letters = 0;
          while (letters < reference.size() && reference[letters].isLetter()) ++letters;
          int rowNumber = 0;
          if (letters > 0 && ThxSpreadSheetColumnReferences::TryIndexByName(reference.first(letters), column) &&
              ThxXMLHelper::TryStrToInt(reference.mid(letters), rowNumber))
            DoError(shxXLSXInvalidCellRowIndex, {reference.toString(), reference.mid(letters).toString()}, ssmtError);
          else
            DoError(shxErrorInvalidColumnIndex, {reference.toString()}, ssmtError);
          return;  // errors ignored: the cell is passed over
        }
      }
    } else {
      column = LastColumn() + 1;
      if (column > hxSpreadSheetMaxColumnIndex) {
        DoError(shxErrorInvalidColumnIndex, {QString::number(column + 1)}, ssmtError);
        return;
      }
    }
    FColumn = column;
    FValid = true;
    QByteArrayView text;
    int style = -1;
    if (AReader.TryGetAttributeUtf8("s", text) && !ThxXMLHelper::TryUtf8ToInt(text, style))
      style = AReader.GetAttributeAsInteger(u"s", -1);
    FStyle = style >= 0 ? FSheet->CheckedStyle(style) : nullptr;
    if (!AReader.TryGetAttributeUtf8("t", text) || text.isEmpty())
      FValueType = sxctUndefined;
    else {
      // Most cells of a sheet share a few types.
      if (text != QByteArrayView(FLastTypeText)) {
        FLastTypeText = text.toByteArray();
        FLastType = ThxSpreadSheetXLSXHelper::StringToCellType(AReader.GetAttribute(u"t"));
      }
      FValueType = FLastType;
    }
    FFormula = false;
  }

  // A cell without a value (a styled blank) is made at its end.
  void OnEnd() override
  {
    if (FValid && !FQueued) Materialize();
  }

  // The cells still queued go into the row (at the row's end, or before anything else changes it).
  void Flush()
  {
    if (FQueue.empty()) return;
    try {
      // Cells the row has already (a cell read twice) are made one by one, as they came.
      if (!FRow->AddReadCells(FQueue.data(), int(FQueue.size())))
        for (const ThxSpreadSheetTableRow::TReadCell& cell : FQueue) {
          if (cell.Type == cdtString)
            FRow->CreateCell(cell.Column, cell.Style, cell.Data.String);
          else if (cell.Type == cdtBoolean)
            FRow->CreateCell(cell.Column, cell.Style)->SetAsBoolean(cell.Data.Byte != 0);
          else
            FRow->CreateCell(cell.Column, cell.Style, cell.Data.Float);
        }
    } catch (...) {
      FQueue.clear();
      throw;
    }
    FQueue.clear();
  }

  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    if (!FValid) return nullptr;
    const QByteArrayView name = AReader.LocalNameUtf8();
    if (hxXmlNameIs(name, "v")) return FValueHandler.Get();
    if (hxXmlNameIs(name, "f")) return FFormulaHandler.Get();
    if (hxXmlNameIs(name, "is")) return CreateInlineString();
    return nullptr;
  }

  ThxXMLNodeHandler* CreateInlineString();

  // The value as the part holds it: the usual numbers, shared-string indexes and Booleans are
  // read from the bytes; the rest goes through the text.
  void ApplyValueUtf8(QByteArrayView AText)
  {
    if (!FValid) return;
    // An empty number (openpyxl writes one after every formula) stores nothing.
    if (AText.isEmpty() && (FValueType == sxctUndefined || FValueType == sxctFloat)) return;
    switch (FValueType) {
      case sxctUndefined:
      case sxctFloat: {
        double value;
        if (ThxXMLHelper::TryUtf8ToFloat(AText, value) && std::isfinite(value)) {
          ThxSpreadSheetCell::TData data{};
          data.Float = value;
          if (!Enqueue(cdtFloat, data)) Cell()->SetAsFloat(value);
          return;
        }
        break;
      }
      case sxctSharedString: {
        int index = -1;
        if (ThxXMLHelper::TryUtf8ToInt(AText, index)) {
          auto& strings = Reader()->SharedStrings();
          if (index >= 0 && index < int(strings.size())) {
            ThxSpreadSheetSharedString* string = strings[std::size_t(index)].Get();
            ThxSpreadSheetCell::TData data{};
            data.Int64 = 0;
            data.String = string;
            // A nil string clears the cell, which is made as before.
            if (!string || !Enqueue(cdtString, data)) Cell()->SetAsSharedString(string);
            return;
          }
        }
        break;
      }
      case sxctBoolean: {
        int number = 0;
        if (ThxXMLHelper::TryUtf8ToInt(AText, number)) {
          ThxSpreadSheetCell::TData data{};
          data.Int64 = 0;
          data.Byte = number != 0 ? 1 : 0;
          if (!Enqueue(cdtBoolean, data)) Cell()->SetAsBoolean(number != 0);
          return;
        }
        break;
      }
      default: break;
    }
    ApplyValue(QString::fromUtf8(AText));
  }

  void ApplyValue(QStringView AText)
  {
    if (!FValid) return;
    Materialize();
    switch (FValueType) {
      case sxctUndefined: {
        double value;
        if (ThxXMLHelper::TryStrToFloat(AText.trimmed(), value) && std::isfinite(value))
          FCell->SetAsFloat(value);
        else
          FCell->SetAsString(AText.toString());
        break;
      }
      case sxctBoolean: {
        const QStringView text = AText.trimmed();
        int number = 0;
        FCell->SetAsBoolean(ThxXMLHelper::TryStrToInt(text, number) ? number != 0 : text.compare(u"true", Qt::CaseInsensitive) == 0);
        break;
      }
      case sxctError: {
        ThxSpreadSheetFormulaErrorCode code;
        if (hxSpreadSheetTryStringToErrorCode(AText.trimmed().toString(), code))
          FCell->SetAsError(code);
        else
          FCell->SetAsString(AText.toString());
        break;
      }
      case sxctFloat: {
        // An empty value is an empty cell, as other programs read it.
        if (AText.trimmed().isEmpty()) break;
        double value;
        if (!ThxXMLHelper::TryStrToFloat(AText.trimmed(), value) || !std::isfinite(value))
          throw EhxConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(AText.trimmed().left(64).toString()));
        FCell->SetAsFloat(value);
        break;
      }
      case sxctSharedString: {
        int index = -1;
        if (!ThxXMLHelper::TryStrToInt(AText.trimmed(), index)) index = -1;
        auto& strings = Reader()->SharedStrings();
        if (index < 0 || index >= int(strings.size()))
          DoError(shxErrorInvalidSharedStringIndex, {index}, ssmtWarning);
        else
          FCell->SetAsSharedString(strings[std::size_t(index)].Get());
        break;
      }
      case sxctString: FCell->SetAsString(AText.toString()); break;
      case sxctDateTime: {
        TDateTime value;
        if (ThxXMLHelper::TryDecodeDateTime(AText.trimmed(), value)) {
          try {
            FCell->SetAsDateTime(value);
          } catch (const EhxConvertError&) {
            DoError(shxXLSXInvalidValue, {AText.trimmed().left(64).toString(), FCell->GetReference()}, ssmtWarning);
          }
        } else
          DoError(shxXLSXInvalidValue, {AText.trimmed().left(64).toString(), FCell->GetReference()}, ssmtWarning);
        break;
      }
      default: break;
    }
  }

  void FormulaRead(QStringView AText, const QString& AType, const QString& AReference, int ASharedIndex)
  {
    if (!FValid) return;
    Materialize();
    // The stored result ("v" after "f") stays in the cell until the formula is parsed; a formula
    // that does not parse keeps it.
    FFormula = true;
    const TRect area = AReference.isEmpty() ? TRect(-1, -1, -1, -1) : hxSpreadSheetStringToArea(AReference);
    Reader()->Formulas().Add(FCell, FSheet->View()->Index(), AText.trimmed(), area, ASharedIndex,
                             AType.compare(u"array", Qt::CaseInsensitive) == 0);
  }

  void InlineStringRead(const Ref<ThxSpreadSheetSharedString>& AString)
  {
    if (!FValid) return;
    Materialize();
    FValueType = sxctRichText;
    FCell->SetAsSharedString(AString.Get());
  }

private:
  // The column of the last cell of the row so far, the queued ones included (-1 for none).
  int LastColumn() const
  {
    const ThxSpreadSheetCell* last = FRow->LastCell();
    const int made = last ? last->Index() : -1;
    return FQueue.empty() ? made : std::max(made, FQueue.back().Column);
  }

  // A plain value of a cell not made yet joins the row's queue: the row gets its cells at once,
  // as one run with one change notice, instead of each made, styled and given its value in turn.
  // False when the cell has to be made now (it is made already, or has had a value).
  bool Enqueue(ThxSpreadSheetCellDataType AType, const ThxSpreadSheetCell::TData& AData)
  {
    if (FCell || FQueued) return false;
    if (!FQueue.empty() && FQueue.back().Column >= FColumn) Flush();
    ThxSpreadSheetTableRow::TReadCell& cell = FQueue.emplace_back();
    cell.Column = FColumn;
    cell.Style = FStyle;
    cell.Type = AType;
    cell.Data = AData;
    FQueued = true;
    return true;
  }

  // The cell itself, made now (after the queued cells before it) with its style.
  void Materialize()
  {
    if (FCell) return;
    Flush();
    FCell = FRow->CreateCell(FColumn, FStyle);
  }
  ThxSpreadSheetCell* Cell()
  {
    Materialize();
    return FCell;
  }

  ThxXLSXWorksheetReader* FSheet;
  ThxSpreadSheetTableRow* FRow = nullptr;
  ThxSpreadSheetCell* FCell = nullptr;
  ThxSpreadSheetCellStyleHandle* FStyle = nullptr;
  int FColumn = 0;
  bool FValid = false;   // the cell's reference is sound: it gets a cell
  bool FQueued = false;  // its value waits in FQueue
  std::vector<ThxSpreadSheetTableRow::TReadCell> FQueue;
  ThxSpreadSheetXLSXCellType FValueType = sxctUnknown;
  QByteArray FLastTypeText;
  ThxSpreadSheetXLSXCellType FLastType = sxctUndefined;
  bool FFormula = false;
  Ref<ThxXMLNodeHandler> FValueHandler;
  Ref<ThxXMLNodeHandler> FFormulaHandler;
};

// "is": an inline rich string.
class TInlineStringHandler : public ThxXLSXFormattedTextHandler {
public:
  TInlineStringHandler(ThxXMLNodeHandler* AParent, ThxXLSXCustomDocumentReader* AOwner, TCellHandler* ACell)
    : ThxXLSXFormattedTextHandler(AParent, AOwner), FCell(ACell)
  {
  }
  void OnEnd() override { FCell->InlineStringRead(CreateString()); }

private:
  TCellHandler* FCell;
};

ThxXMLNodeHandler* TCellHandler::CreateInlineString() { return new TInlineStringHandler(this, Owner(), this); }

ThxXMLNodeHandler* TCellValueHandler::CreateHandler(ThxXmlReader& AReader)
{
  return AReader.LocalName() == u"is" ? FCell->CreateInlineString() : nullptr;
}

void TCellValueHandler::OnEnd()
{
  // Values seldom hold "_xHHHH_" escapes: most are used as read.
  if (FText.find('_') != std::string::npos)
    FCell->ApplyValue(ThxXMLHelper::DecodeString(QString::fromUtf8(FText.data(), qsizetype(FText.size()))));
  else
    FCell->ApplyValueUtf8(QByteArrayView(FText.data(), qsizetype(FText.size())));
}

void TCellFormulaHandler::OnEnd()
{
  // Formulas seldom hold "_xHHHH_" escapes: most are used as read.
  if (FText.contains(u'_'))
    FCell->FormulaRead(ThxXMLHelper::DecodeString(FText), FType, FReference, FSharedIndex);
  else
    FCell->FormulaRead(FText, FType, FReference, FSharedIndex);
}

// --- Rows ---

// "row": one row, reused for every row of the sheet.
class TRowHandler : public ThxXLSXNodeHandler {
public:
  TRowHandler(ThxXMLNodeHandler* AParent, ThxXLSXWorksheetReader* AOwner) : ThxXLSXNodeHandler(AParent, AOwner), FSheet(AOwner)
  {
    FCellHandler = Ref<ThxXMLNodeHandler>(FCells = new TCellHandler(this, AOwner));
  }
  void OnAttributes(ThxXmlReader& AReader) override
  {
    ThxSpreadSheetTableRows& rows = FSheet->View()->Rows();
    FRow = nullptr;
    QStringView text;
    QByteArrayView bytes;
    int index = -1;
    if (AReader.TryGetAttributeUtf8("r", bytes)) {
      int r = 0;
      if (!ThxXMLHelper::TryUtf8ToInt(bytes, r)) {
        AReader.TryGetAttributeView(u"r", text);
        if (!ThxXMLHelper::TryStrToInt(text, r)) r = 0;
      }
      if (r > hxSpreadSheetMaxRowCount) {
        AReader.TryGetAttributeView(u"r", text);
        DoError(shxXLSXInvalidRowIndex, {text.toString()}, ssmtError);
        return;  // errors ignored: the row is passed over
      }
      index = r - 1;
    }
    if (index < 0) index = LastIndex(rows) + 1;
    if (index > hxSpreadSheetMaxRowIndex) {
      DoError(shxXLSXInvalidRowIndex, {QString::number(index + 1)}, ssmtError);
      return;
    }
    FRow = rows.CreateItem(index);
    ReserveSpans(AReader);
    const int level = AReader.GetAttributeAsInteger(u"outlineLevel", 0);
    if (level > 0) ThxSpreadSheetOutlineHelper::IncreaseOutlineLevelTo(rows, index, index, std::min(level, 8) - 1);
    if (AReader.TryGetAttributeView(u"ht", text)) {
      const double height = InvariantFloat(text, -1);
      if (height >= 0 && height < 10000) FRow->SetSize(ThxValueUnitsHelper::PointsToPixels(height));
    }
    if (AReader.GetAttributeAsBoolean(u"hidden", false)) FRow->SetVisible(false);
    if (AReader.GetAttributeAsBoolean(u"customFormat", false))
      if (ThxSpreadSheetCellStyleHandle* style = FSheet->CheckedStyle(AReader.GetAttributeAsInteger(u"s", 0))) FRow->SetStyleHandle(style);
    static_cast<TCellHandler*>(FCells)->Start(FRow);
  }
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    return FRow && hxXmlNameIs(AReader.LocalNameUtf8(), "c") ? FCellHandler.Get() : nullptr;
  }
  void OnEnd() override
  {
    if (FRow) static_cast<TCellHandler*>(FCells)->Flush();
  }

private:
  // "spans" ("1:15"): the columns the row's cells lie in, a hint that gives the row its room at
  // once; a wide span may be sparse and is left to grow.
  void ReserveSpans(ThxXmlReader& AReader)
  {
    QByteArrayView spans;
    if (!AReader.TryGetAttributeUtf8("spans", spans)) return;
    const qsizetype colon = spans.indexOf(':');
    int first = 0, last = 0;
    if (colon <= 0 || !ThxXMLHelper::TryUtf8ToInt(spans.first(colon), first) ||
        !ThxXMLHelper::TryUtf8ToInt(spans.sliced(colon + 1), last))
      return;
    if (first >= 1 && last >= first && last - first < 256) FRow->ReserveCells(last - first + 1);
  }

  ThxXLSXWorksheetReader* FSheet;
  ThxSpreadSheetTableRow* FRow = nullptr;
  ThxXMLNodeHandler* FCells;
  Ref<ThxXMLNodeHandler> FCellHandler;
};

// "sheetData": the rows.
class TRowsHandler : public ThxXLSXNodeHandler {
public:
  TRowsHandler(ThxXMLNodeHandler* AParent, ThxXLSXWorksheetReader* AOwner) : ThxXLSXNodeHandler(AParent, AOwner)
  {
    FRowHandler = Ref<ThxXMLNodeHandler>(new TRowHandler(this, AOwner));
    Reader()->SpreadSheet()->IncludeState(sssReadingCells);
  }
  ~TRowsHandler() override { Reader()->SpreadSheet()->ExcludeState(sssReadingCells); }
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    return hxXmlNameIs(AReader.LocalNameUtf8(), "row") ? FRowHandler.Get() : nullptr;
  }

private:
  Ref<ThxXMLNodeHandler> FRowHandler;
};

// --- Columns ---

// "col": one range of columns.
void ReadColumn(ThxXLSXWorksheetReader* ASheet, const ThxXmlReader& AReader)
{
  ThxSpreadSheetTableView* view = ASheet->View();
  ThxSpreadSheetTableColumns& columns = view->Columns();
  QString minText, maxText;
  int first = 0, last = 0;
  if (!AReader.TryGetAttribute(u"min", minText) || !ThxXMLHelper::TryStrToInt(minText.trimmed(), first) || first < 1 ||
      first > hxSpreadSheetMaxColumnCount) {
    ASheet->DoError(shxErrorInvalidColumnIndex, {minText}, ssmtError);
    return;  // errors ignored: the range is passed over
  }
  if (!AReader.TryGetAttribute(u"max", maxText) || !ThxXMLHelper::TryStrToInt(maxText.trimmed(), last)) last = first;
  const int start = first - 1;
  const int finish = std::min(last, hxSpreadSheetMaxColumnCount) - 1;
  if (finish < start) return;
  const int level = AReader.GetAttributeAsInteger(u"outlineLevel", 0);
  if (level > 0) ThxSpreadSheetOutlineHelper::IncreaseOutlineLevelTo(columns, start, finish, std::min(level, 8) - 1);
  QString widthText;
  const bool hasWidth = AReader.TryGetAttribute(u"width", widthText);
  int width = 0;
  if (hasWidth) {
    const double value = InvariantFloat(widthText);
    width = value > 0 && value < 1000 ? ASheet->Reader()->ColumnWidthHelper().WidthToPixels(value) : 0;
  }
  const int styleIndex = AReader.GetAttributeAsInteger(u"style", -1);
  ThxSpreadSheetCellStyleHandle* style = styleIndex >= 0 ? ASheet->CheckedStyle(styleIndex) : nullptr;
  const bool hidden = AReader.GetAttributeAsBoolean(u"hidden", false);
  if (finish == hxSpreadSheetMaxColumnIndex && (start == 0 || start == LastIndex(columns) + 1)) {
    // The sheet's default column.
    if (hasWidth) columns.SetDefaultSize(width);
    if (style) ASheet->Reader()->GetCellStyles().AssignDefaultStyle(*style);
    return;
  }
  for (int index = start; index <= finish; ++index) {
    ThxSpreadSheetTableColumn* column = columns.CreateItem(index);
    if (style) column->SetStyleHandle(style);
    if (hasWidth) column->SetSize(width);
    if (hidden) column->SetVisible(false);
  }
}

// --- Views ---

// "sheetView" with its "pane" and "selection".
class TSheetViewHandler : public ThxXLSXNodeHandler {
public:
  TSheetViewHandler(ThxXMLNodeHandler* AParent, ThxXLSXWorksheetReader* AOwner) : ThxXLSXNodeHandler(AParent, AOwner), FSheet(AOwner) {}
  void OnAttributes(ThxXmlReader& AReader) override
  {
    ThxSpreadSheetTableView* view = FSheet->View();
    FTopLeftCell = AReader.GetAttribute(u"topLeftCell");
    view->Options().SetZoomFactor(AReader.GetAttributeAsInteger(u"zoomScaleNormal", 100));
    view->Options().SetZeroValues(DefaultBoolean(AReader, u"showZeros"));
    view->Options().SetShowFormulas(DefaultBoolean(AReader, u"showFormulas"));
    view->Options().SetGridLines(DefaultBoolean(AReader, u"showGridLines"));
    view->Options().SetHeaders(DefaultBoolean(AReader, u"showRowColHeaders"));
    view->Options().SetRightToLeftLayout(DefaultBoolean(AReader, u"rightToLeft"));
    if (AReader.GetAttributeAsBoolean(u"tabSelected", false)) view->SetActive(true);
  }
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    const QStringView name = AReader.LocalName();
    if (name == u"pane")
      ReadPane(AReader);
    else if (name == u"selection")
      ReadSelection(AReader);
    return nullptr;
  }

private:
  // "pane".
  void ReadPane(const ThxXmlReader& AReader)
  {
    ThxSpreadSheetTableView* view = FSheet->View();
    FActivePane = AReader.GetAttribute(u"activePane");
    int topRow = -1, leftColumn = -1;
    hxSpreadSheetStringToCellReference(FTopLeftCell, topRow, leftColumn);
    const QString state = AReader.GetAttribute(u"state");
    const double xSplit = InvariantFloat(AReader.GetAttribute(u"xSplit"));
    const double ySplit = InvariantFloat(AReader.GetAttribute(u"ySplit"));
    int frozenRow = -1, frozenColumn = -1;
    if (state.compare(u"frozen", Qt::CaseInsensitive) == 0 || state.compare(u"frozenSplit", Qt::CaseInsensitive) == 0) {
      frozenRow = int(std::min(ySplit, double(hxSpreadSheetMaxRowCount))) - 1;
      frozenColumn = int(std::min(xSplit, double(hxSpreadSheetMaxColumnCount))) - 1;
    } else {
      // A split pane: the splits are distances in twentieths of a point; the frozen row and
      // column are those under the split.
      auto under = [](const ThxSpreadSheetTableItems& AItems, int AStart, double ATwips) {
        if (ATwips <= 0) return -1;
        const int pixels = int(std::min(ATwips / 20 / 0.75, 1e9));
        return AItems.GetItemIndexFromDistance(std::max(AStart, 0), pixels) - std::max(AStart, 0);
      };
      frozenRow = under(view->Rows(), topRow, ySplit);
      frozenColumn = under(view->Columns(), leftColumn, xSplit);
    }
    if (frozenRow >= 0 && topRow >= 0) frozenRow += topRow;
    if (frozenColumn >= 0 && leftColumn >= 0) frozenColumn += leftColumn;
    view->SetFrozenRow(std::min(frozenRow, hxSpreadSheetMaxRowIndex));
    view->SetFrozenColumn(std::min(frozenColumn, hxSpreadSheetMaxColumnIndex));
  }

  // "selection".
  void ReadSelection(const ThxXmlReader& AReader)
  {
    if (AReader.GetAttribute(u"pane").compare(FActivePane, Qt::CaseInsensitive) != 0) return;
    ThxSpreadSheetTableView* view = FSheet->View();
    view->Selection().Clear();
    int focusRow = -1, focusColumn = -1;
    hxSpreadSheetStringToCellReference(AReader.GetAttribute(u"activeCell"), focusRow, focusColumn);
    const QStringList areas = AReader.GetAttribute(u"sqref").split(u' ', Qt::SkipEmptyParts);
    QList<TRect> added;
    for (const QString& text : areas) {
      const TRect area = hxSpreadSheetStringToArea(text);
      if (area.Left < 0 || area.Top < 0 || added.contains(area) || added.size() > 1000) continue;
      added.append(area);
    }
    // The selection focuses the last area added: the one holding the active cell goes last.
    const auto focused = std::find_if(added.begin(), added.end(), [&](const TRect& AArea) {
      return focusRow >= AArea.Top && focusRow <= AArea.Bottom && focusColumn >= AArea.Left && focusColumn <= AArea.Right;
    });
    if (focused != added.end()) std::rotate(focused, focused + 1, added.end());
    for (int i = 0; i < added.size(); ++i)
      view->Selection().Add(added[i], i == 0 ? Qt::KeyboardModifiers() : Qt::KeyboardModifiers(Qt::ControlModifier), focusRow, focusColumn);
  }

  ThxXLSXWorksheetReader* FSheet;
  QString FTopLeftCell;
  QString FActivePane;
};

// "hyperlink".
class THyperlinkHandler : public ThxXLSXNodeHandler {
public:
  THyperlinkHandler(ThxXMLNodeHandler* AParent, ThxXLSXWorksheetReader* AOwner) : ThxXLSXNodeHandler(AParent, AOwner), FSheet(AOwner) {}
  void OnAttributes(ThxXmlReader& AReader) override
  {
    const TRect area = hxSpreadSheetStringToArea(AReader.GetAttribute(u"ref"));
    if (area.Left < 0 || area.Top < 0) return;
    ThxSpreadSheetHyperlink* hyperlink = FSheet->View()->Hyperlinks().Add(area);
    QString text;
    if (AReader.TryGetAttribute(u"display", text)) hyperlink->SetDisplayText(text);
    if (AReader.TryGetAttribute(u"tooltip", text)) hyperlink->SetScreenTip(text);
    QString value;
    if (AReader.TryGetAttribute(u"location", text))
      value = hxSpreadSheetFormulaTextWithPrefix(text);
    else if (const ThxXLSXRelationship* relationship = FSheet->Rels().Find(AReader.GetAttribute(u"r:id")))
      value = relationship->Target;
    Reader()->AddHyperlinkValue(hyperlink, value);
  }

private:
  ThxXLSXWorksheetReader* FSheet;
};

// "sheetProtection".
void ReadProtection(ThxXLSXWorksheetReader* ASheet, const ThxXmlReader& AReader)
{
  ThxSpreadSheetSheetProtectionOptions& options = ASheet->View()->OptionsProtection();
  struct TItem {
    const char16_t* Name;
    int Permission;
    bool Default;
  };
  static const TItem Items[] = {
    {u"deleteColumns", ThxSpreadSheetSheetProtectionOptions::pAllowDeleteColumns, true},
    {u"deleteRows", ThxSpreadSheetSheetProtectionOptions::pAllowDeleteRows, true},
    {u"formatCells", ThxSpreadSheetSheetProtectionOptions::pAllowFormatCells, true},
    {u"formatColumns", ThxSpreadSheetSheetProtectionOptions::pAllowResizeColumns, true},
    {u"formatRows", ThxSpreadSheetSheetProtectionOptions::pAllowResizeRows, true},
    {u"insertColumns", ThxSpreadSheetSheetProtectionOptions::pAllowInsertColumns, true},
    {u"insertRows", ThxSpreadSheetSheetProtectionOptions::pAllowInsertRows, true},
    {u"insertHyperlinks", ThxSpreadSheetSheetProtectionOptions::pAllowEditHyperlinks, true},
    {u"objects", ThxSpreadSheetSheetProtectionOptions::pAllowEditContainers, false},
    {u"selectLockedCells", ThxSpreadSheetSheetProtectionOptions::pAllowSelectLockedCells, false},
    {u"selectUnlockedCells", ThxSpreadSheetSheetProtectionOptions::pAllowSelectUnlockedCells, false},
    {u"sort", ThxSpreadSheetSheetProtectionOptions::pAllowSort, false},
  };
  for (const TItem& item : Items) options.SetPermission(item.Permission, !AReader.GetAttributeAsBoolean(QStringView(item.Name), item.Default));
  options.SetProtected(AReader.GetAttributeAsBoolean(u"sheet", false));
  QString text;
  if (AReader.TryGetAttribute(u"algorithmName", text)) {
    auto info = Ref<ThxSpreadSheetStrongProtectionInfo>(new ThxSpreadSheetStrongProtectionInfo());
    info->SetHashAlgorithm(ThxSpreadSheetXLSXHelper::StringToHashAlgorithm(text));
    info->SetHashValueAsString(AReader.GetAttribute(u"hashValue"));
    info->SetSaltValueAsString(AReader.GetAttribute(u"saltValue"));
    info->SetSpinCount(AReader.GetAttributeAsInteger(u"spinCount", 0));
    options.SetProtectionInfo(Ref<IhxSpreadSheetProtectionInfo>(info.Get()));
  } else if (AReader.TryGetAttribute(u"password", text)) {
    auto info = Ref<ThxSpreadSheetStandardProtectionInfo>(new ThxSpreadSheetStandardProtectionInfo());
    info->SetKeyWordAsString(text);
    options.SetProtectionInfo(Ref<IhxSpreadSheetProtectionInfo>(info.Get()));
  }
}

// "pageSetup".
void ReadPageSetup(ThxXLSXWorksheetReader* ASheet, const ThxXmlReader& AReader)
{
  ThxSpreadSheetTableViewOptionsPrint& print = ASheet->View()->OptionsPrint();
  ThxSpreadSheetTableViewOptionsPrintPage& page = print.Page();
  const ThxSpreadSheetTableViewOptionsPrintPageScaleMode scaleMode = page.ScaleMode();
  page.SetFitToHeight(quint32(std::max(0, AReader.GetAttributeAsInteger(u"fitToHeight", 1))));
  page.SetFitToWidth(quint32(std::max(0, AReader.GetAttributeAsInteger(u"fitToWidth", 1))));
  page.SetOrientation(ThxSpreadSheetTableViewOptionsPrintPageOrientation(
    ThxSpreadSheetXLSXHelper::StringToPageOrientation(AReader.GetAttribute(u"orientation"))));
  page.SetScale(AReader.GetAttributeAsInteger(u"scale", 100));
  if (AReader.GetAttributeAsBoolean(u"useFirstPageNumber", false))
    page.SetFirstPageNumber(quint32(std::max(0, AReader.GetAttributeAsInteger(u"firstPageNumber", 0))));
  if (scaleMode != oppsmDefault) page.SetScaleMode(scaleMode);
  page.Paper().SetSizeID(std::max(0, AReader.GetAttributeAsInteger(u"paperSize", 0)));
  QString width, height;
  if (AReader.TryGetAttribute(u"paperWidth", width) && AReader.TryGetAttribute(u"paperHeight", height)) {
    try {
      page.Paper().SetCustomSize(QPointF(ThxValueUnitsHelper::ValueToInchesF(width), ThxValueUnitsHelper::ValueToInchesF(height)));
    } catch (const EhxConvertError&) {
    }
  }
  ThxSpreadSheetTableViewOptionsPrintPrinting& printing = print.Printing();
  printing.SetDraft(DefaultBoolean(AReader, u"draft"));
  printing.SetBlackAndWhite(DefaultBoolean(AReader, u"blackAndWhite"));
  printing.SetCopies(quint32(std::max(0, AReader.GetAttributeAsInteger(u"copies", 0))));
  printing.SetPageOrder(ThxSpreadSheetTableViewOptionsPrintPrintingPageOrder(ThxSpreadSheetXLSXHelper::StringToPageOrder(AReader.GetAttribute(u"pageOrder"))));
  print.Source().SetErrorIndication(
    ThxSpreadSheetTableViewOptionsPrintSourceErrorIndication(ThxSpreadSheetXLSXHelper::StringToPrintErrorIndication(AReader.GetAttribute(u"errors"))));
  print.Source().SetCellComments(
    ThxSpreadSheetTableViewOptionsPrintSourceCellComments(ThxSpreadSheetXLSXHelper::StringToPrintCellComments(AReader.GetAttribute(u"cellComments"))));
}

// "headerFooter" with its header and footer texts.
class THeaderFooterHandler : public ThxXLSXNodeHandler {
public:
  THeaderFooterHandler(ThxXMLNodeHandler* AParent, ThxXLSXWorksheetReader* AOwner) : ThxXLSXNodeHandler(AParent, AOwner), FSheet(AOwner) {}
  void OnAttributes(ThxXmlReader& AReader) override
  {
    auto& headerFooter = FSheet->View()->OptionsPrint().HeaderFooter();
    headerFooter.SetAlignWithMargins(DefaultBoolean(AReader, u"alignWithMargins"));
    headerFooter.SetScaleWithDocument(DefaultBoolean(AReader, u"scaleWithDoc"));
    FDifferentFirst = AReader.GetAttributeAsBoolean(u"differentFirst", false);
    FDifferentOddEven = AReader.GetAttributeAsBoolean(u"differentOddEven", false);
  }
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    auto& headerFooter = FSheet->View()->OptionsPrint().HeaderFooter();
    const QStringView name = AReader.LocalName();
    ThxSpreadSheetTableViewOptionsPrintHeaderFooterText* target = nullptr;
    if (name == u"oddHeader") target = &headerFooter.CommonHeader();
    else if (name == u"oddFooter") target = &headerFooter.CommonFooter();
    else if (name == u"firstHeader" && FDifferentFirst) target = &headerFooter.FirstPageHeader();
    else if (name == u"firstFooter" && FDifferentFirst) target = &headerFooter.FirstPageFooter();
    else if (name == u"evenHeader" && FDifferentOddEven) target = &headerFooter.EvenPagesHeader();
    else if (name == u"evenFooter" && FDifferentOddEven) target = &headerFooter.EvenPagesFooter();
    if (!target) return nullptr;
    return new TTextHandler(this, target);
  }

private:
  // "oddHeader", "oddFooter", "firstHeader"... : one text.
  class TTextHandler : public ThxXMLNodeHandler {
  public:
    TTextHandler(ThxXMLNodeHandler* AParent, ThxSpreadSheetTableViewOptionsPrintHeaderFooterText* ATarget)
      : ThxXMLNodeHandler(AParent), FTarget(ATarget)
    {
    }
    void OnText(ThxXmlReader& AReader) override { FText += AReader.ActualValue(); }
    void OnEnd() override
    {
      ThxSpreadSheetHeaderFooterSections sections;
      ThxSpreadSheetHeaderFooterHelper::Parse(sections, ThxXMLHelper::DecodeString(FText.trimmed()));
      FTarget->SetLeftSection(sections.LeftSection);
      FTarget->SetCenterSection(sections.CenterSection);
      FTarget->SetRightSection(sections.RightSection);
    }

  private:
    ThxSpreadSheetTableViewOptionsPrintHeaderFooterText* FTarget;
    QString FText;
  };

  ThxXLSXWorksheetReader* FSheet;
  bool FDifferentFirst = false;
  bool FDifferentOddEven = false;
};

// An element whose children are read by one function (each child with its attributes only).
class TChildrenHandler : public ThxXMLNodeHandler {
public:
  using TProc = std::function<void(ThxXmlReader& AReader)>;
  TChildrenHandler(ThxXMLNodeHandler* AParent, TProc AProc, std::function<void()> AOnEnd = {})
    : ThxXMLNodeHandler(AParent), FProc(std::move(AProc)), FOnEnd(std::move(AOnEnd))
  {
  }
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    FProc(AReader);
    return nullptr;
  }
  void OnEnd() override
  {
    if (FOnEnd) FOnEnd();
  }

private:
  TProc FProc;
  std::function<void()> FOnEnd;
};
}  // namespace

ThxXLSXWorksheetReader::ThxXLSXWorksheetReader(const QString& AFileName, ThxSpreadSheetXLSXReader* AOwner,
                                               ThxSpreadSheetCustomFilerProgressHelper* AProgressHelper, ThxSpreadSheetTableView* AView)
  : ThxXLSXCustomDocumentReader(AFileName, AOwner, AProgressHelper), FView(AView),
    FConditionalFormatting(new ThxXLSXConditionalFormattingHandler(this, &AView->ConditionalFormatting()))
{
}

ThxXLSXWorksheetReader::~ThxXLSXWorksheetReader() = default;

ThxSpreadSheetCellStyleHandle* ThxXLSXWorksheetReader::CheckedStyle(int AIndex)
{
  auto& styles = Reader()->Styles();
  if (AIndex < 0 || AIndex >= int(styles.size())) {
    // The item keeps the default style.
    DoError(shxErrorInvalidStyleIndex, {AIndex}, ssmtWarning);
    return nullptr;
  }
  return styles[std::size_t(AIndex)].Get();
}

void ThxXLSXWorksheetReader::InitializeHandlers(ThxXMLNodeHandlers& AHandlers)
{
  ThxSpreadSheetXLSXReader* reader = Reader();
  ThxSpreadSheetTableView* view = FView;
  // "sheetFormatPr": default column width and row height.
  AHandlers.Add(QStringLiteral("sheetFormatPr"), [this, reader, view](ThxXMLNodeHandler*, ThxXmlReader& AReader) -> ThxXMLNodeHandler* {
    QString text;
    if (AReader.TryGetAttribute(u"defaultColWidth", text)) {
      const double width = InvariantFloat(text);
      view->Columns().SetDefaultSize(width > 0 && width < 1000 ? reader->ColumnWidthHelper().WidthToPixels(width) : 0);
    } else {
      const int base = std::clamp(AReader.GetAttributeAsInteger(u"baseColWidth", 8), 0, 255);
      view->Columns().SetDefaultSize(reader->ColumnWidthHelper().CharsNumberToPixels(base) + 3);
    }
    if (AReader.GetAttributeAsBoolean(u"customHeight", true)) {
      const double height = InvariantFloat(AReader.GetAttribute(u"defaultRowHeight"));
      if (height >= 0 && height < 10000) view->Rows().SetDefaultSize(ThxValueUnitsHelper::PointsToPixels(height));
    }
    return nullptr;
  });
  // "cols" with one "col" per range.
  AHandlers.Add(QStringLiteral("cols"), [this](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
    Reader()->SpreadSheet()->IncludeState(sssReadingCells);
    return new TChildrenHandler(AParent, [this](ThxXmlReader& AReader) {
      if (AReader.LocalName() == u"col") ReadColumn(this, AReader);
    }, [this] { Reader()->SpreadSheet()->ExcludeState(sssReadingCells); });
  });
  // "sheetData".
  AHandlers.Add(QStringLiteral("sheetData"), [this](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
    return new TRowsHandler(AParent, this);
  });
  // "sheetViews" with its "sheetView".
  AHandlers.Add(QStringLiteral("sheetViews"), [this](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
    auto* views = new ThxXMLNodeHandler(AParent);
    views->Handlers().Add(QStringLiteral("sheetView"), [this](ThxXMLNodeHandler* AViews, ThxXmlReader&) -> ThxXMLNodeHandler* {
      return new TSheetViewHandler(AViews, this);
    });
    return views;
  });
  // "mergeCells" with one "mergeCell" each.
  AHandlers.Add(QStringLiteral("mergeCells"), [this, view](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
    return new TChildrenHandler(AParent, [this, view](ThxXmlReader& AReader) {
      if (AReader.LocalName() != u"mergeCell") return;
      const QString reference = AReader.GetAttribute(u"ref");
      const TRect area = hxSpreadSheetStringToArea(reference);
      if (area.Left < 0 || area.Top < 0 || area.Right < 0 || area.Bottom < 0) return;
      try {
        view->MergedCells().Add(area);
      } catch (const EhxSpreadSheetError&) {
        DoError(shxXLSXInvalidMergedCells, {reference}, ssmtWarning);
      }
    });
  });
  // "hyperlinks" with one "hyperlink" each.
  AHandlers.Add(QStringLiteral("hyperlinks"), [this](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
    auto* links = new ThxXMLNodeHandler(AParent);
    links->Handlers().Add(QStringLiteral("hyperlink"), [this](ThxXMLNodeHandler* ALinks, ThxXmlReader&) -> ThxXMLNodeHandler* {
      return new THyperlinkHandler(ALinks, this);
    });
    return links;
  });
  // "sheetPr" with "outlinePr" and "pageSetUpPr".
  AHandlers.Add(QStringLiteral("sheetPr"), [view](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
    return new TChildrenHandler(AParent, [view](ThxXmlReader& AReader) {
      const QStringView name = AReader.LocalName();
      if (name == u"outlinePr") {
        if (!AReader.GetAttributeAsBoolean(u"summaryRight", true)) view->Columns().Groups().SetExpandButtonPosition(gebpGroupStart);
        if (!AReader.GetAttributeAsBoolean(u"summaryBelow", true)) view->Rows().Groups().SetExpandButtonPosition(gebpGroupStart);
      } else if (name == u"pageSetUpPr")
        view->OptionsPrint().Page().SetScaleMode(AReader.GetAttributeAsBoolean(u"fitToPage", false) ? oppsmFitToPage : oppsmAdjustToScale);
    });
  });
  // "sheetProtection".
  AHandlers.Add(QStringLiteral("sheetProtection"), [this](ThxXMLNodeHandler*, ThxXmlReader& AReader) -> ThxXMLNodeHandler* {
    ReadProtection(this, AReader);
    return nullptr;
  });
  // "pageMargins".
  AHandlers.Add(QStringLiteral("pageMargins"), [view](ThxXMLNodeHandler*, ThxXmlReader& AReader) -> ThxXMLNodeHandler* {
    auto& margins = view->OptionsPrint().Page().Margins();
    auto value = [&](QStringView AName) { return std::clamp(InvariantFloat(AReader.GetAttribute(AName)), 0.0, 1000.0); };
    margins.SetLeft(value(u"left"));
    margins.SetTop(value(u"top"));
    margins.SetRight(value(u"right"));
    margins.SetBottom(value(u"bottom"));
    margins.SetHeader(value(u"header"));
    margins.SetFooter(value(u"footer"));
    return nullptr;
  });
  // "pageSetup".
  AHandlers.Add(QStringLiteral("pageSetup"), [this](ThxXMLNodeHandler*, ThxXmlReader& AReader) -> ThxXMLNodeHandler* {
    ReadPageSetup(this, AReader);
    return nullptr;
  });
  // "printOptions".
  AHandlers.Add(QStringLiteral("printOptions"), [view](ThxXMLNodeHandler*, ThxXmlReader& AReader) -> ThxXMLNodeHandler* {
    auto& print = view->OptionsPrint();
    print.Printing().SetHorizontalCentered(DefaultBoolean(AReader, u"horizontalCentered"));
    print.Printing().SetVerticalCentered(DefaultBoolean(AReader, u"verticalCentered"));
    print.Source().SetGridLines(DefaultBoolean(AReader, u"gridLines"));
    print.Source().SetHeaders(DefaultBoolean(AReader, u"headings"));
    return nullptr;
  });
  // "headerFooter".
  AHandlers.Add(QStringLiteral("headerFooter"), [this](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
    return new THeaderFooterHandler(AParent, this);
  });
  // "rowBreaks" and "colBreaks" with one "brk" each.
  for (const bool rows : {true, false})
    AHandlers.Add(rows ? QStringLiteral("rowBreaks") : QStringLiteral("colBreaks"),
                  [view, rows](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
                    auto breaks = std::make_shared<ThxSpreadSheetTableViewOptionsPrintPagination::TBreaks>();
                    return new TChildrenHandler(AParent, [breaks](ThxXmlReader& AReader) {
                      if (AReader.LocalName() == u"brk" && AReader.GetAttributeAsBoolean(u"man", false) && breaks->size() < 100000)
                        breaks->push_back(quint32(std::max(0, AReader.GetAttributeAsInteger(u"id", 0))));
                    }, [view, rows, breaks] {
                      auto& pagination = view->OptionsPrint().Pagination();
                      if (rows)
                        pagination.SetRowPageBreaks(*breaks);
                      else
                        pagination.SetColumnPageBreaks(*breaks);
                    });
                  });
  // "tableParts", "autoFilter", "dataValidations", "ignoredErrors": not loaded.
  for (const auto& [name, message] : {std::pair{QStringLiteral("tableParts"), &shxXLSXTablesNotLoaded},
                                      std::pair{QStringLiteral("autoFilter"), &shxXLSXAutoFilterNotLoaded},
                                      std::pair{QStringLiteral("dataValidations"), &shxXLSXDataValidationNotLoaded},
                                      std::pair{QStringLiteral("ignoredErrors"), &shxXLSXIgnoredErrorsNotLoaded}})
    AHandlers.Add(name, [reader, kind = message](ThxXMLNodeHandler*, ThxXmlReader&) -> ThxXMLNodeHandler* {
      reader->SkipPartKind(*kind);
      return nullptr;
    });
  // "controls": form controls, not loaded (told once the sheet is complete).
  AHandlers.Add(QStringLiteral("controls"), [this](ThxXMLNodeHandler*, ThxXmlReader&) -> ThxXMLNodeHandler* {
    FHasControls = true;
    return nullptr;
  });
  // "drawing" and "legacyDrawing" (the comments' shapes): read once the sheet is complete.
  AHandlers.Add(QStringLiteral("drawing"), [this](ThxXMLNodeHandler*, ThxXmlReader& AReader) -> ThxXMLNodeHandler* {
    FDrawingId = AReader.GetAttribute(u"r:id");
    return nullptr;
  });
  AHandlers.Add(QStringLiteral("legacyDrawing"), [this](ThxXMLNodeHandler*, ThxXmlReader& AReader) -> ThxXMLNodeHandler* {
    FLegacyDrawingId = AReader.GetAttribute(u"r:id");
    return nullptr;
  });
  // "conditionalFormatting", and the extended conditional formats in "extLst".
  AHandlers.Add(QStringLiteral("conditionalFormatting"), [this](ThxXMLNodeHandler*, ThxXmlReader&) -> ThxXMLNodeHandler* {
    return FConditionalFormatting->Enter(false);
  });
  AHandlers.Add(QStringLiteral("extLst"), [this](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
    return FConditionalFormatting->CreateExtensionsHandler(AParent);
  });
}

void ThxXLSXWorksheetReader::AfterExecute()
{
  FConditionalFormatting->Finish();
  ThxSpreadSheetXLSXReader* reader = Reader();
  if (!FDrawingId.isEmpty()) {
    if (const ThxXLSXRelationship* drawing = Rels().Find(FDrawingId))
      reader->ReadOptionalPart(std::make_unique<ThxXLSXDrawingReader>(drawing->Target, reader, FView));
    else
      DoError(shxErrorInvalidRelationshipId, {FDrawingId}, ssmtWarning);
  }
  // The comments part makes the comments; the VML drawing then places and paints them.
  if (const ThxXLSXRelationship* comments = Rels().FindByType(hxXLSX::RelationshipTypeComments)) {
    reader->ReadOptionalPart(std::make_unique<ThxXLSXCommentsReader>(comments->Target, reader, FView));
    const ThxXLSXRelationship* vml = FLegacyDrawingId.isEmpty() ? Rels().FindByType(hxXLSX::RelationshipTypeVmlDrawing) : Rels().Find(FLegacyDrawingId);
    if (vml) reader->ReadOptionalPart(std::make_unique<ThxXLSXCommentContainersReader>(vml->Target, reader, FView));
  }
  // Shapes of the VML drawing other than the comments' notes are form controls (buttons, check
  // boxes, lists), which are not loaded.
  if (FHasControls) reader->SkipPartKind(shxXLSXFormControlsNotLoaded);
  else if (const ThxXLSXRelationship* vml = FLegacyDrawingId.isEmpty() ? nullptr : Rels().Find(FLegacyDrawingId)) {
    if (reader->FileExists(vml->Target)) {
      std::unique_ptr<hxMemoryStream> data = reader->ReadFile(vml->Target);
      static const QRegularExpression objectType(QStringLiteral("ObjectType\\s*=\\s*[\"']([A-Za-z]+)"));
      const QString text = data ? QString::fromUtf8(data->Data()) : QString();
      for (const QRegularExpressionMatch& match : objectType.globalMatch(text))
        if (match.captured(1).compare(u"Note", Qt::CaseInsensitive) != 0) {
          reader->SkipPartKind(shxXLSXFormControlsNotLoaded);
          break;
        }
    }
  }
}
