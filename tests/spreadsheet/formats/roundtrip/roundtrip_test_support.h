// Helpers of the round-trip tests: a workbook opened from disk as the window opens it, saved in one
// of the formats we write and opened again, with the warnings each step gave; and the cell values
// of two workbooks compared as far as a format holds them.
#pragma once

#include "platform/core/hx_exception.h"
#include "platform/core/streams.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_values.h"
#include "spreadsheet/formats/text/csv_format.h"
#include "spreadsheet/formats/xmlss/xmlss_format.h"
#include "spreadsheet/formats/xmlss/xmlss_writer.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cmath>
#include <functional>
#include <memory>

namespace roundtriptest {

// The formats a workbook is saved in: the extension the user gives (the native format, XLSX, XLS,
// CSV) or, for XML Spreadsheet, whose writer the clipboard names, ".xmlss" for its writer.
enum TFormat { fNative, fXLSX, fXLS, fCSV, fXMLSS };
inline const char* const FormatExtensions[] = {".bin", ".xlsx", ".xls", ".csv", ".xmlss"};

// A workbook with the passwords of the encrypted files it may meet and the warnings it hears.
struct TBook {
  std::unique_ptr<ThxCustomSpreadSheet> SpreadSheet = ThxCustomSpreadSheet::Create();
  QStringList Warnings;
  QString Password;  // the answer to a password request; none: declined

  TBook()
  {
    SpreadSheet->OnFileWarning = [this](ThxCustomSpreadSheet*, const QString& AMessage) { Warnings << AMessage; };
    SpreadSheet->OnGetPassword = [this](ThxCustomSpreadSheet*, QString& APassword) {
      if (Password.isEmpty()) return false;
      APassword = Password;
      return true;
    };
  }
};

// Saves the workbook as AFileName in AFormat (the file's extension names the format, but for XML
// Spreadsheet).
inline void Save(ThxCustomSpreadSheet& ABook, const QString& AFileName, TFormat AFormat)
{
  if (AFormat != fXMLSS) {
    ABook.SaveToFile(AFileName);
    return;
  }
  hxMemoryStream stream;
  {
    ThxXMLSSFormatSettingsScope settings(ABook);
    auto writer = hxSpreadSheetCreateWriter<ThxSpreadSheetXMLSSWriter>(&ABook, &stream);
    writer->WriteData();
  }
  QFile file(AFileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(stream.Data()) != stream.Data().size())
    throw EhxException(QStringLiteral("cannot write ") + AFileName);
}

// Opens a file as the window does (by its extension, else by its content).
inline void Open(ThxCustomSpreadSheet& ABook, const QString& AFileName, TFormat AFormat)
{
  if (AFormat != fXMLSS) {
    ABook.LoadFromFile(AFileName);
    return;
  }
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly)) throw EhxException(QStringLiteral("cannot read ") + AFileName);
  hxMemoryStream stream(file.readAll());
  ABook.LoadFromStream(stream, hxSpreadSheetFormatClass<ThxSpreadSheetXMLSSFormat>());
}

// A cell's value as formats keep it: the kind, and the number, text or error.
struct TValue {
  enum TKind { vBlank, vNumber, vText, vBoolean, vError } Kind = vBlank;
  double Number = 0;
  QString Text;
  ThxSpreadSheetFormulaErrorCode Error = ecNone;

  QString ToString() const
  {
    switch (Kind) {
      case vBlank: return QStringLiteral("blank");
      case vNumber: return QStringLiteral("number %1").arg(Number, 0, 'g', 17);
      case vText: return QStringLiteral("text \"%1\"").arg(Text.left(80));
      case vBoolean: return Number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
      case vError: return hxSpreadSheetErrorCodeToString(Error);
    }
    return QString();
  }
};

inline TValue ValueOf(const Variant& AValue)
{
  TValue result;
  if (AValue.IsEmptyOrNull()) return result;
  if (AValue.IsBoolean()) {
    result.Kind = TValue::vBoolean;
    result.Number = AValue.BooleanValue() ? 1 : 0;
  } else if (AValue.IsString()) {
    result.Kind = TValue::vText;
    result.Text = AValue.ToString();
  } else if (AValue.IsNumeric()) {
    result.Kind = TValue::vNumber;
    result.Number = AValue.ToDouble();
  }
  return result;
}

// The value a cell holds, or for a formula the result it shows.
inline TValue CellValue(ThxSpreadSheetCell* ACell)
{
  TValue result;
  if (!ACell) return result;
  if (ThxSpreadSheetFormula* formula = ACell->AsFormula()) {
    if (formula->ActualErrorCode() != ecNone) {
      result.Kind = TValue::vError;
      result.Error = formula->ActualErrorCode();
      return result;
    }
    return ValueOf(formula->ActualValue());
  }
  switch (ACell->DataType()) {
    case cdtBlank: return result;
    case cdtBoolean:
      result.Kind = TValue::vBoolean;
      result.Number = ACell->AsBoolean() ? 1 : 0;
      return result;
    case cdtError:
      result.Kind = TValue::vError;
      result.Error = ACell->AsError();
      return result;
    case cdtString:
      result.Kind = TValue::vText;
      result.Text = ACell->AsString();
      return result;
    default:
      result.Kind = TValue::vNumber;
      result.Number = ACell->AsFloat();
      return result;
  }
}

inline bool SameValue(const TValue& AExpected, const TValue& AActual)
{
  if (AExpected.Kind != AActual.Kind) return false;
  switch (AExpected.Kind) {
    case TValue::vNumber:
      return AExpected.Number == AActual.Number ||
             std::fabs(AExpected.Number - AActual.Number) <= 1e-14 * std::max(std::fabs(AExpected.Number), std::fabs(AActual.Number));
    case TValue::vText: return AExpected.Text == AActual.Text;
    case TValue::vError: return AExpected.Error == AActual.Error;
    default: return AExpected.Number == AActual.Number;
  }
}

// Formulas whose results change from one calculation to the next.
inline bool IsVolatile(ThxSpreadSheetCell* ACell)
{
  static const QRegularExpression volatileCall(QStringLiteral("\\b(TODAY|NOW|RAND|RANDBETWEEN|CELL|INFO)\\("),
                                               QRegularExpression::CaseInsensitiveOption);
  return ACell && ACell->IsFormula() && volatileCall.match(ACell->AsFormula()->AsText()).hasMatch();
}

}  // namespace roundtriptest
