// Small ODS packages built from inline XML, and loading them into a control as a user does.
#pragma once

#include "platform/core/streams.h"
#include "platform/core/zip_package.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/formats/ods/ods_format.h"
#include "spreadsheet/formats/ods/ods_reader.h"
#include "tests/spreadsheet/formats/format_test_support.h"
#include "tests/test_support.h"

#include <QByteArray>
#include <QMap>

#include <memory>

namespace odstest {

using formattest::Message;
using formattest::Table;

inline const char* const Namespaces =
  "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
  "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
  "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
  "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
  "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
  "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
  "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
  "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" "
  "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
  "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
  "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
  "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";

struct Package {
  QByteArray MimeType = "application/vnd.oasis.opendocument.spreadsheet";
  QByteArray Styles;           // children of office:styles in styles.xml
  QByteArray AutomaticStyles;  // children of office:automatic-styles in content.xml
  QByteArray StylesAutomatic;  // children of office:automatic-styles in styles.xml
  QByteArray MasterStyles;     // children of office:master-styles in styles.xml
  QByteArray Body;             // children of office:spreadsheet
  bool WithContent = true;
  bool WithStyles = true;
  QMap<QString, QByteArray> Extra;

  QByteArray ContentXml() const
  {
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content ") + Namespaces +
           " office:version=\"1.3\"><office:automatic-styles>" + AutomaticStyles +
           "</office:automatic-styles><office:body><office:spreadsheet>" + Body +
           "</office:spreadsheet></office:body></office:document-content>";
  }

  QByteArray Build() const
  {
    hxMemoryStream stream;
    {
      ThxZIPStreamWriter zip(stream);
      if (!MimeType.isNull()) zip.AddFile(QStringLiteral("mimetype"), MimeType);
      if (WithStyles)
        zip.AddFile(QStringLiteral("styles.xml"), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles ") +
                                                    Namespaces + "><office:styles>" + Styles + "</office:styles><office:automatic-styles>" +
                                                    StylesAutomatic + "</office:automatic-styles><office:master-styles>" + MasterStyles +
                                                    "</office:master-styles></office:document-styles>");
      if (WithContent) zip.AddFile(QStringLiteral("content.xml"), ContentXml());
      for (auto it = Extra.begin(); it != Extra.end(); ++it) zip.AddFile(it.key(), it.value());
      zip.Finish();
    }
    return stream.Data();
  }
};

// A package with one table "Sheet1" holding the rows.
inline Package OneTable(const QByteArray& ARows, const QByteArray& AAutomaticStyles = {})
{
  Package package;
  package.AutomaticStyles = AAutomaticStyles;
  package.Body = "<table:table table:name=\"Sheet1\">" + ARows + "</table:table>";
  return package;
}

// Loads the bytes through the control's own load frame, as opening a file does (the format is
// found by content); the messages the reader reports are collected.
inline void LoadInto(ThxCustomSpreadSheet& ASpreadSheet, const QByteArray& APackage)
{
  hxMemoryStream stream(APackage);
  ASpreadSheet.LoadFromStream(stream);
}

// Runs the reader itself, under the format's settings as the load frame does, and collects its
// warnings.
inline std::unique_ptr<ThxCustomSpreadSheet> LoadWithWarnings(const QByteArray& APackage, QStringList& AWarnings)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  spreadSheet->ClearAll();
  std::unique_ptr<ThxSpreadSheetFormatSettings> saved =
    spreadSheet->ExchangeFormatSettings(hxSpreadSheetFormatClass<ThxSpreadSheetODSFormat>()->CreateFormatSettings());
  hxMemoryStream stream(APackage);
  auto reader = std::make_unique<ThxSpreadSheetODSReader>(spreadSheet.get(), &stream);
  reader->Initialize();
  reader->OnWarning = [&AWarnings](const QString& AMessage) { AWarnings << AMessage; };
  try {
    formattest::ReadAsTheLoadFrame(*spreadSheet, std::move(reader));
  } catch (...) {
    spreadSheet->ExchangeFormatSettings(std::move(saved));
    throw;
  }
  spreadSheet->ExchangeFormatSettings(std::move(saved));
  return spreadSheet;
}

inline std::unique_ptr<ThxCustomSpreadSheet> Load(const QByteArray& APackage)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  LoadInto(*spreadSheet, APackage);
  return spreadSheet;
}

// The cell's display-independent text: its formula text, or its value as text; "" for no cell.
inline QString CellText(ThxCustomSpreadSheet& ASpreadSheet, int ASheet, int ARow, int AColumn)
{
  ThxSpreadSheetCell* cell = Table(ASpreadSheet, ASheet)->GetCell(ARow, AColumn);
  if (!cell) return QString();
  if (cell->IsFormula()) return cell->AsFormula()->AsText();
  return cell->AsString();
}

// The background a position shows through the sheet's conditional formats, as the screen and
// the printed page show it; clDefault without a fill.
inline TColor ShownBackground(ThxSpreadSheetTableView* AView, int ARow, int AColumn)
{
  const ThxSpreadSheetCell* cell = AView->GetCell(ARow, AColumn);
  ThxSpreadSheetCellStyleHandle* own = AView->GetActualCellStyleHandle(ARow, AColumn, cell);
  const Ref<ThxSpreadSheetCellStyleHandle> shown = hxSpreadSheetConditionalDisplay(AView, ARow, AColumn, cell, own).Style;
  return shown && shown->Brush() ? shown->Brush()->BackgroundColor() : clDefault;
}

}  // namespace odstest
