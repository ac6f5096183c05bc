#include "spreadsheet/formats/xlsx/xlsx_worksheet_reader.h"

#include "platform/core/hx_exception.h"
#include "platform/core/streams.h"
#include "platform/core/zip_package.h"

#include "spreadsheet/core/io/spreadsheet_format_utilities.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"
#include "spreadsheet/core/model/sheet/spreadsheet_outline_groups.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/formats/xlsx/xlsx_comments.h"
#include "spreadsheet/formats/xlsx/xlsx_conditional_formatting.h"
#include "spreadsheet/formats/xlsx/xlsx_drawing.h"
#include "spreadsheet/formats/xlsx/xlsx_shared_strings_reader.h"
#include "spreadsheet/formats/xlsx/xlsx_sheet_rows_scanner.h"
#include "spreadsheet/foundation/column_width_helper.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cstring>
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

// An attribute as the handlers take it, from the XML reader or from a scanned piece.
struct TAttribute {
  bool Present = false;
  QByteArrayView Value;  // UTF-8, references decoded
};

TAttribute AttributeOf(const ThxXmlReader& AReader, QByteArrayView AName)
{
  TAttribute attribute;
  attribute.Present = AReader.TryGetAttributeUtf8(AName, attribute.Value);
  return attribute;
}

TAttribute AttributeOf(const ThxXLSXSheetRowsScanner::TPiece& APiece, const ThxXLSXScannedText& AText)
{
  TAttribute attribute;
  attribute.Present = AText.Present();
  attribute.Value = APiece.TextOf(AText);
  return attribute;
}

// The reader's integer and Boolean forms of an attribute value.
int IntegerOf(const TAttribute& AAttribute, int ADefault)
{
  if (!AAttribute.Present) return ADefault;
  int value;
  if (ThxXMLHelper::TryUtf8ToInt(AAttribute.Value, value)) return value;
  return ThxXMLHelper::TryStrToInt(QString::fromUtf8(AAttribute.Value), value) ? value : ADefault;
}

// A whole number written in digits only (white space around it aside), however many there are:
// a row number too large for any sheet is still a row number.
bool IsDigitsOnly(QStringView AText)
{
  AText = AText.trimmed();
  if (AText.isEmpty()) return false;
  for (const QChar c : AText)
    if (c < u'0' || c > u'9') return false;
  return true;
}

bool IsNumberBeyondInteger(QStringView AText)
{
  int value = 0;
  return IsDigitsOnly(AText) && !ThxXMLHelper::TryStrToInt(AText.trimmed(), value);
}

bool BooleanOf(const TAttribute& AAttribute, bool ADefault)
{
  if (!AAttribute.Present) return ADefault;
  const QString text = QString::fromUtf8(AAttribute.Value);
  int value;
  if (ThxXMLHelper::TryStrToInt(text, value)) return value != 0;
  QStringView trimmed(text);
  while (!trimmed.isEmpty() && hxIsXmlSpace(trimmed.front())) trimmed = trimmed.sliced(1);
  while (!trimmed.isEmpty() && hxIsXmlSpace(trimmed.back())) trimmed.chop(1);
  return trimmed.compare(u"true", Qt::CaseInsensitive) == 0;
}

// The attributes of a cell the handler reads, with what a scan has read of them ahead.
struct TCellAttributes {
  TAttribute Reference, Style, Type;
  bool PlainReference = false;  // Row and Column are the reference's
  int Row = -1, Column = -1;
  bool StyleRead = false;  // StyleIndex is the style's
  int StyleIndex = -1;
};

struct TRowAttributes {
  TAttribute Index, Spans, OutlineLevel, Height, Hidden, CustomFormat, Style;
};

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
    Keep(AReader, "t", FType);
    Keep(AReader, "ref", FReference);
    Keep(AReader, "si", FSharedIndex);
  }
  void OnText(ThxXmlReader& AReader) override { FText += AReader.ActualValue(); }
  void OnEnd() override;

private:
  // An attribute's value outlives its node here.
  struct TKept {
    bool Present = false;
    QByteArray Value;
    TAttribute Attribute() const { return TAttribute{Present, Value}; }
  };
  static void Keep(const ThxXmlReader& AReader, QByteArrayView AName, TKept& AKept)
  {
    QByteArrayView value;
    AKept.Present = AReader.TryGetAttributeUtf8(AName, value);
    AKept.Value = AKept.Present ? value.toByteArray() : QByteArray();
  }

  TCellHandler* FCell;
  QString FText;
  TKept FType, FReference, FSharedIndex;
};

// "c": one cell, reused for every cell of the sheet.
class TCellHandler : public ThxXLSXNodeHandler {
public:
  TCellHandler(ThxXMLNodeHandler* AParent, ThxXLSXWorksheetReader* AOwner) : ThxXLSXNodeHandler(AParent, AOwner), FSheet(AOwner)
  {
    FValueHandler = Ref<ThxXMLNodeHandler>(new TCellValueHandler(this, this));
    FFormulaHandler = Ref<ThxXMLNodeHandler>(new TCellFormulaHandler(this, this));
  }

  // The row whose cells come next, with the style it has of its own (customFormat) or none; the
  // cells of the row before are made first.
  void Start(ThxSpreadSheetTableRow* ARow, ThxSpreadSheetCellStyleHandle* ARowStyle)
  {
    Flush();
    FRow = ARow;
    FRowStyle = ARowStyle;
  }

  void OnAttributes(ThxXmlReader& AReader) override
  {
    TCellAttributes attributes;
    attributes.Reference = AttributeOf(AReader, "r");
    attributes.Style = AttributeOf(AReader, "s");
    attributes.Type = AttributeOf(AReader, "t");
    Begin(attributes);
  }

  void Begin(const TCellAttributes& AAttributes)
  {
    FCell = nullptr;
    FValid = false;
    FQueued = false;
    int column;
    if (AAttributes.Reference.Present) {
      int row = -1;
      column = -1;
      if (AAttributes.PlainReference) {
        row = AAttributes.Row;
        column = AAttributes.Column;
      } else if (!hxXLSXTryPlainCellReference(AAttributes.Reference.Value, row, column)) {
        const QString reference = QString::fromUtf8(AAttributes.Reference.Value);
        hxSpreadSheetStringToCellReference(reference, row, column);
        if (column < 0 || column > hxSpreadSheetMaxColumnIndex || row < 0) {
          // A valid column with a row outside the sheet (row 0 most often) names the row.
          qsizetype letters = 0;
          while (letters < reference.size() && reference[letters].isLetter()) ++letters;
          if (letters > 0 && ThxSpreadSheetColumnReferences::TryIndexByName(QStringView(reference).first(letters), column) &&
              IsDigitsOnly(QStringView(reference).mid(letters)))
            DoError(shxXLSXInvalidCellRowIndex, {reference, reference.mid(letters)}, ssmtError);
          else
            DoError(shxErrorInvalidColumnIndex, {reference}, ssmtError);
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
    int style = -1;
    if (AAttributes.Style.Present) style = AAttributes.StyleRead ? AAttributes.StyleIndex : IntegerOf(AAttributes.Style, -1);
    FStyle = style >= 0 ? FSheet->CheckedStyle(style) : UnnamedStyle(column);
    const QByteArrayView type = AAttributes.Type.Value;
    if (!AAttributes.Type.Present || type.isEmpty())
      FValueType = sxctUndefined;
    else {
      // Most cells of a sheet share a few types.
      if (type != QByteArrayView(FLastTypeText)) {
        FLastTypeText = type.toByteArray();
        FLastType = ThxSpreadSheetXLSXHelper::StringToCellType(QString::fromUtf8(type));
      }
      FValueType = FLastType;
    }
    FFormula = false;
  }

  // A cell of a scanned piece, with its formula and its value.
  void Build(const ThxXLSXSheetRowsScanner::TPiece& APiece, const ThxXLSXScannedCell& ACell)
  {
    TCellAttributes attributes;
    attributes.Reference = AttributeOf(APiece, ACell.R);
    attributes.PlainReference = ACell.Row >= 0;
    attributes.Row = ACell.Row;
    attributes.Column = ACell.Column;
    attributes.Style = AttributeOf(APiece, ACell.S);
    attributes.StyleRead = ACell.StyleRead;
    attributes.StyleIndex = ACell.Style;
    attributes.Type = AttributeOf(APiece, ACell.T);
    Begin(attributes);
    if (FValid) {
      if (ACell.HasFormula)
        FormulaElementRead(FormulaText(APiece.TextOf(ACell.Formula)), AttributeOf(APiece, ACell.FormulaType),
                           AttributeOf(APiece, ACell.FormulaReference), AttributeOf(APiece, ACell.FormulaSharedIndex));
      if (ACell.Value.Present()) ValueElementRead(APiece.TextOf(ACell.Value), ACell.HasNumber ? &ACell.Number : nullptr);
      // An inline string of one plain text, as its handler makes it.
      if (ACell.HasInlineString)
        InlineStringRead(Reader()->AddFormattedSharedString(ThxXMLHelper::DecodeString(QString::fromUtf8(APiece.TextOf(ACell.InlineString))), nullptr));
    }
    OnEnd();
  }

  // A formula's text of a scanned piece, in a buffer kept from cell to cell: it is stored apart
  // right away (most texts are plain ASCII, widened as they are).
  const QString& FormulaText(QByteArrayView AUtf8)
  {
    FFormulaText.resize(AUtf8.size());
    char16_t* chars = reinterpret_cast<char16_t*>(FFormulaText.data());
    for (qsizetype i = 0; i < AUtf8.size(); ++i) {
      const uchar c = uchar(AUtf8[i]);
      if (c >= 0x80) {
        FFormulaText = QString::fromUtf8(AUtf8);
        break;
      }
      chars[i] = c;
    }
    return FFormulaText;
  }

  // A "v" element's text; ANumber: the text read ahead as a plain finite float.
  void ValueElementRead(QByteArrayView AText, const double* ANumber = nullptr)
  {
    // Values seldom hold "_xHHHH_" escapes: most are used as read.
    if (AText.contains('_'))
      ApplyValue(ThxXMLHelper::DecodeString(QString::fromUtf8(AText)));
    else
      ApplyValueUtf8(AText, ANumber);
  }

  // An "f" element's text and attributes.
  void FormulaElementRead(const QString& AText, const TAttribute& AType, const TAttribute& AReference, const TAttribute& ASharedIndex)
  {
    const QString type = AType.Present ? QString::fromUtf8(AType.Value) : QString();
    const QString reference = AReference.Present ? QString::fromUtf8(AReference.Value) : QString();
    const int sharedIndex = type.compare(u"shared", Qt::CaseInsensitive) == 0 ? IntegerOf(ASharedIndex, -1) : -1;
    // Formulas seldom hold "_xHHHH_" escapes: most are used as read.
    if (AText.contains(u'_'))
      FormulaRead(ThxXMLHelper::DecodeString(AText), type, reference, sharedIndex);
    else
      FormulaRead(AText, type, reference, sharedIndex);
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
  void ApplyValueUtf8(QByteArrayView AText, const double* ANumber = nullptr)
  {
    if (!FValid) return;
    // An empty number (openpyxl writes one after every formula) stores nothing.
    if (AText.isEmpty() && (FValueType == sxctUndefined || FValueType == sxctFloat)) return;
    switch (FValueType) {
      case sxctUndefined:
      case sxctFloat: {
        double value = ANumber ? *ANumber : 0;
        if (ANumber || (ThxXMLHelper::TryUtf8ToFloat(AText, value) && std::isfinite(value))) {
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
        else if (ThxXMLHelper::IsNonFiniteFloatText(AText))
          FCell->SetAsError(ecNUM);
        else if (ThxXMLHelper::IsFloatTextBeyondRange(AText))
          Reader()->KeepNumberBeyondRange(FCell, AText);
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
        // A number that is none (NaN, an infinity) is the error Excel stores for it (the cell
        // turns an infinity into it).
        if (ThxXMLHelper::IsNonFiniteFloatText(AText)) {
          FCell->SetAsError(ecNUM);
          break;
        }
        if (ThxXMLHelper::IsFloatTextBeyondRange(AText)) {
          Reader()->KeepNumberBeyondRange(FCell, AText);
          break;
        }
        if (!ThxXMLHelper::TryStrToFloat(AText.trimmed(), value))
          throw EhxConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(AText.trimmed().left(64).toString()));
        FCell->SetAsFloat(value);
        break;
      }
      case sxctSharedString: {
        int index = -1;
        if (!ThxXMLHelper::TryStrToInt(AText.trimmed(), index)) index = -1;
        auto& strings = Reader()->SharedStrings();
        if (index < 0 || index >= int(strings.size())) {
          // The index as the file wrote it, when it is a number beyond an Integer.
          bool wide = false;
          const qint64 written = AText.trimmed().toLongLong(&wide);
          DoError(shxErrorInvalidSharedStringIndex, {wide ? written : qint64(index)}, ssmtWarning);
        } else
          FCell->SetAsSharedString(strings[std::size_t(index)].Get());
        break;
      }
      case sxctString: FCell->SetAsString(AText.toString()); break;
      case sxctDateTime: {
        TDateTime value;
        // A time of day alone ("10:10:10") is that time of no day; a date is a serial of the
        // workbook's date system.
        const bool dated = ThxXMLHelper::TryDecodeDateTime(AText.trimmed(), value);
        if (dated || ThxXMLHelper::TryDecodeTime(AText.trimmed(), value)) {
          if (dated) value = hxSpreadSheetDateTimeToSystem(FSheet->View()->SpreadSheet()->OptionsView().ActualDateTimeSystem(), value);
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
  // The style of a cell without "s", as LibreOffice shows it: its row's when the row has one of
  // its own, else its column's (the default style when neither has one). An "s" of 0 is style 0.
  ThxSpreadSheetCellStyleHandle* UnnamedStyle(int AColumn) const
  {
    if (FRowStyle) return FRowStyle;
    const ThxSpreadSheetTableColumn* column = FSheet->View()->Columns().GetItem(AColumn);
    return column ? column->StyleHandle() : nullptr;
  }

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
  ThxSpreadSheetCellStyleHandle* FRowStyle = nullptr;
  ThxSpreadSheetCell* FCell = nullptr;
  ThxSpreadSheetCellStyleHandle* FStyle = nullptr;
  int FColumn = 0;
  bool FValid = false;   // the cell's reference is sound: it gets a cell
  bool FQueued = false;  // its value waits in FQueue
  std::vector<ThxSpreadSheetTableRow::TReadCell> FQueue;
  ThxSpreadSheetXLSXCellType FValueType = sxctUnknown;
  QByteArray FLastTypeText;
  QString FFormulaText;  // see FormulaText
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

void TCellValueHandler::OnEnd() { FCell->ValueElementRead(QByteArrayView(FText.data(), qsizetype(FText.size()))); }

void TCellFormulaHandler::OnEnd() { FCell->FormulaElementRead(FText, FType.Attribute(), FReference.Attribute(), FSharedIndex.Attribute()); }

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
    TRowAttributes attributes;
    attributes.Index = AttributeOf(AReader, "r");
    attributes.Spans = AttributeOf(AReader, "spans");
    attributes.OutlineLevel = AttributeOf(AReader, "outlineLevel");
    attributes.Height = AttributeOf(AReader, "ht");
    attributes.Hidden = AttributeOf(AReader, "hidden");
    attributes.CustomFormat = AttributeOf(AReader, "customFormat");
    attributes.Style = AttributeOf(AReader, "s");
    Begin(attributes);
  }

  void Begin(const TRowAttributes& AAttributes)
  {
    ThxSpreadSheetTableRows& rows = FSheet->View()->Rows();
    FRow = nullptr;
    int index = -1;
    if (AAttributes.Index.Present) {
      const int r = IntegerOf(AAttributes.Index, 0);
      // A number beyond an Integer is a row beyond the sheet, not a row without a number.
      if (r > hxSpreadSheetMaxRowCount || (r == 0 && IsNumberBeyondInteger(QString::fromUtf8(AAttributes.Index.Value)))) {
        DoError(shxXLSXInvalidRowIndex, {QString::fromUtf8(AAttributes.Index.Value)}, ssmtError);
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
    if (AAttributes.Spans.Present) ReserveSpans(AAttributes.Spans.Value);
    const int level = IntegerOf(AAttributes.OutlineLevel, 0);
    if (level > 0) ThxSpreadSheetOutlineHelper::IncreaseOutlineLevelTo(rows, index, index, std::min(level, 8) - 1);
    if (AAttributes.Height.Present) {
      const double height = InvariantFloat(QString::fromUtf8(AAttributes.Height.Value), -1);
      if (height >= 0 && height < 10000) FRow->SetSize(ThxValueUnitsHelper::PointsToPixels(height));
    }
    if (BooleanOf(AAttributes.Hidden, false)) FRow->SetVisible(false);
    ThxSpreadSheetCellStyleHandle* rowStyle = nullptr;
    if (BooleanOf(AAttributes.CustomFormat, false))
      if ((rowStyle = FSheet->CheckedStyle(IntegerOf(AAttributes.Style, 0)))) FRow->SetStyleHandle(rowStyle);
    static_cast<TCellHandler*>(FCells)->Start(FRow, rowStyle);
  }

  // A row of a scanned piece with its cells.
  void Build(const ThxXLSXSheetRowsScanner::TPiece& APiece, const ThxXLSXScannedRow& ARow)
  {
    TRowAttributes attributes;
    attributes.Index = AttributeOf(APiece, ARow.R);
    attributes.Spans = AttributeOf(APiece, ARow.Spans);
    attributes.OutlineLevel = AttributeOf(APiece, ARow.OutlineLevel);
    attributes.Height = AttributeOf(APiece, ARow.Height);
    attributes.Hidden = AttributeOf(APiece, ARow.Hidden);
    attributes.CustomFormat = AttributeOf(APiece, ARow.CustomFormat);
    attributes.Style = AttributeOf(APiece, ARow.Style);
    Begin(attributes);
    if (FRow) {
      auto* cells = static_cast<TCellHandler*>(FCells);
      for (int i = 0; i < ARow.CellCount; ++i) cells->Build(APiece, APiece.Cells[std::size_t(ARow.FirstCell + i)]);
    }
    OnEnd();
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
  void ReserveSpans(QByteArrayView ASpans)
  {
    const qsizetype colon = ASpans.indexOf(':');
    int first = 0, last = 0;
    if (colon <= 0 || !ThxXMLHelper::TryUtf8ToInt(ASpans.first(colon), first) ||
        !ThxXMLHelper::TryUtf8ToInt(ASpans.sliced(colon + 1), last))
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
  // The rows of a scanned piece, as the XML reader would have given them.
  void Build(const ThxXLSXSheetRowsScanner::TPiece& APiece)
  {
    auto* rows = static_cast<TRowHandler*>(FRowHandler.Get());
    for (const ThxXLSXScannedRow& row : APiece.Rows) rows->Build(APiece, row);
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
  // The sheet's default column: a range over every column, or a style-less one over the columns
  // after the last one given. A style over the columns after others is theirs alone: as the
  // default cell style it would reach every cell, row and column without a style of its own.
  if (finish == hxSpreadSheetMaxColumnIndex && (start == 0 || (start == LastIndex(columns) + 1 && !style))) {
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
    else if (const ThxXLSXRelationship* relationship = FSheet->Rels().Find(ThxXLSXUtils::RelationshipAttribute(AReader, u"id")))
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

namespace {

constexpr qint64 kParallelRowsSize = qint64(1) << 20;
std::atomic<qint64> GParallelRowsSize{kParallelRowsSize};
// The rows of a part start within its first bytes, or the part goes to the XML reader whole.
constexpr qsizetype kMostHeadSize = qsizetype(4) << 20;

// Bytes in memory, then what is left of a stream (not owned), read forward only.
class TChainedStream : public hxStream {
public:
  TChainedStream(QByteArray AHead, hxStream& ATail) : FHead(std::move(AHead)), FTail(ATail), FTailStart(ATail.Position()) {}
  qint64 Read(void* ABuffer, qint64 ACount) override
  {
    qint64 done = 0;
    if (FPosition < FHead.size()) {
      done = std::min<qint64>(ACount, FHead.size() - FPosition);
      std::memcpy(ABuffer, FHead.constData() + FPosition, std::size_t(done));
    }
    if (done < ACount) done += std::max<qint64>(FTail.Read(static_cast<char*>(ABuffer) + done, ACount - done), 0);
    FPosition += done;
    return done;
  }
  qint64 Write(const void*, qint64) override { throw EhxStreamError(QStringLiteral("Stream write error")); }
  qint64 Seek(qint64 AOffset, hxSeekOrigin AOrigin) override
  {
    if (AOrigin == hxsoCurrent && AOffset == 0) return FPosition;
    if (AOrigin == hxsoBeginning && AOffset == FPosition) return FPosition;
    throw EhxStreamError(QStringLiteral("Stream seek error"));
  }
  qint64 Size() const override { return FHead.size() + std::max<qint64>(FTail.Size() - FTailStart, 0); }
  void SetSize(qint64) override { throw EhxStreamError(QStringLiteral("Stream write error")); }
  qint64 Position() const override { return FPosition; }

private:
  QByteArray FHead;
  hxStream& FTail;
  qint64 FTailStart;
  qint64 FPosition = 0;
};

}  // namespace

void ThxXLSXWorksheetReader::SetParallelRowsSize(qint64 ASize) { GParallelRowsSize.store(ASize > 0 ? ASize : kParallelRowsSize); }

void ThxXLSXWorksheetReader::Execute()
{
  // The sheet's share of the progress: the steps before it are the sheets read already.
  ThxSpreadSheetCustomFilerProgressHelper* progress = ProgressHelper();
  const int firstStep = progress ? progress->TaskNumber() : 0;
  struct TSheetDone {
    ThxSpreadSheetCustomFilerProgressHelper* Progress;
    int Step;
    void Report() const
    {
      if (Progress) Progress->SetTaskNumber(Step);
    }
  } sheetDone{progress, firstStep + SheetProgressSteps};
  const std::unique_ptr<hxStream> part = OpenPart();
  if (!part) return;
  const qint64 partSize = part->Size();
  if (partSize < GParallelRowsSize.load()) {
    RunDocument(*part);
    AfterExecute();
    sheetDone.Report();
    return;
  }
  // What comes before the rows goes through the XML reader, as a document of its own that
  // closes the elements open there; the rows are read on every core up to anything the scan does
  // not take; the XML reader reads the rest after the same open elements.
  QByteArray head;
  ThxXLSXSheetDataStart start;
  ThxXLSXSheetDataSearch search = sdsMore;
  while (search == sdsMore && head.size() < kMostHeadSize) {
    const qsizetype size = head.size();
    constexpr qsizetype kChunk = qsizetype(64) << 10;
    head.resize(size + kChunk);
    const qint64 n = part->Read(head.data() + size, kChunk);
    head.resize(size + qsizetype(std::max<qint64>(n, 0)));
    if (n <= 0) break;
    search = hxXLSXFindSheetData(head, start);
  }
  if (search != sdsFound) {
    TChainedStream whole(head, *part);
    RunDocument(whole);
    AfterExecute();
    sheetDone.Report();
    return;
  }
  {
    hxMemoryStream before(head.left(start.ContentStart) + "</" + start.SheetDataName + "></" + start.RootName + '>');
    RunDocument(before);
  }
  // Where the XML reader goes on, for the positions of its messages.
  ThxXLSXTextPosition position;
  position.Advance(QByteArrayView(head).first(start.ContentStart));
  QByteArray rest;
  {
    // The part is read ahead on the scanner's thread: progress counts the bytes of the rows given.
    qint64 read = start.ContentStart;
    ThxXLSXSheetRowsScanner scanner(*part, head.sliced(start.ContentStart));
    head.clear();
    Ref<ThxXMLNodeHandler> rows(new TRowsHandler(nullptr, this));
    while (const ThxXLSXSheetRowsScanner::TPiece* piece = scanner.Next()) {
      static_cast<TRowsHandler*>(rows.Get())->Build(*piece);
      position.Advance(piece->Breaks, piece->TailColumns);
      read += piece->Boundary;
      if (progress && partSize > 0)
        progress->SetTaskNumber(firstStep + int(std::min<qint64>(read, partSize) * SheetProgressSteps / partSize));
    }
    rest = scanner.Rest();
  }
  const QByteArray reopen = '<' + start.RootName + "><" + start.SheetDataName + '>';
  TChainedStream after(reopen + rest, *part);
  rest.clear();
  RunDocument(after, position.Line, position.Column - reopen.size());
  AfterExecute();
  sheetDone.Report();
}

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
    // The item keeps the default style (told once, for the whole part, when the styles part was
    // not read).
    if (!Reader()->StylesUnread()) DoError(shxErrorInvalidStyleIndex, {AIndex}, ssmtWarning);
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
    FDrawingId = ThxXLSXUtils::RelationshipAttribute(AReader, u"id");
    return nullptr;
  });
  AHandlers.Add(QStringLiteral("legacyDrawing"), [this](ThxXMLNodeHandler*, ThxXmlReader& AReader) -> ThxXMLNodeHandler* {
    FLegacyDrawingId = ThxXLSXUtils::RelationshipAttribute(AReader, u"id");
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
  // The sheet's tables are not loaded, but their names tell the formulas that refer to them.
  for (int i = 0; i < Rels().Count(); ++i) {
    const ThxXLSXRelationship& relationship = Rels().Items(i);
    if (!relationship.TargetType.endsWith(u"/table", Qt::CaseInsensitive)) continue;
    const int index = reader->FindFile(relationship.Target);
    if (index < 0) continue;
    try {
      std::unique_ptr<hxStream> part = reader->PackageReader().OpenFile(index);
      ThxXmlReader xml(*part);
      while (xml.Read())
        if (xml.NodeType() == xntElement) {
          reader->AddUnloadedName(xml.GetAttribute(u"displayName"));
          reader->AddUnloadedName(xml.GetAttribute(u"name"));
          break;
        }
    } catch (const EhxException&) {
      // A damaged table part names nothing.
    }
  }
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
