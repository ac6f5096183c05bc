// The small XLSX package and workbook dump of the differential fuzz targets: a package of one or
// two worksheets around the bytes under test, and what its sheets' rows and cells hold after a load
// (or the message that refused it), as text to compare.
#pragma once

#include "platform/core/hx_exception.h"
#include "platform/core/streams.h"
#include "platform/core/zip_package.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/formats/xlsx/xlsx_reader.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace hxfuzz {

inline const char* const kNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

// ASecond, when given, is a second sheet "T"; AWorkbookExtra goes after the sheets (defined names).
inline QByteArray Package(const QByteArray& ASheet, const QByteArray& ASecond = {}, const QByteArray& AWorkbookExtra = {})
{
  hxMemoryStream stream;
  ThxZIPStreamWriter zip(stream);
  const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  zip.AddFile(QStringLiteral("[Content_Types].xml"),
              "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override "
              "PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>");
  zip.AddFile(QStringLiteral("_rels/.rels"), "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                                             "Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  zip.AddFile(QStringLiteral("xl/_rels/workbook.xml.rels"),
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + rel +
                "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel +
                "sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/>" +
                (ASecond.isEmpty() ? QByteArray() : "<Relationship Id=\"rId4\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet2.xml\"/>") +
                "</Relationships>");
  zip.AddFile(QStringLiteral("xl/workbook.xml"), QByteArray("<workbook ") + kNs + " xmlns:r=\"" + rel.chopped(1) +
                                                   "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>" +
                                                   (ASecond.isEmpty() ? QByteArray() : "<sheet name=\"T\" sheetId=\"2\" r:id=\"rId4\"/>") +
                                                   "</sheets>" + AWorkbookExtra + "</workbook>");
  zip.AddFile(QStringLiteral("xl/sharedStrings.xml"), QByteArray("<sst ") + kNs + "><si><t>a</t></si><si><t> b </t></si><si><r><t>c</t></r></si></sst>");
  zip.AddFile(QStringLiteral("xl/styles.xml"), QByteArray("<styleSheet ") + kNs +
                                                 "><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.0\"/></numFmts><fonts><font/></fonts>"
                                                 "<fills><fill/></fills><borders><border/></borders><cellXfs><xf/><xf numFmtId=\"164\"/></cellXfs></styleSheet>");
  zip.AddFile(QStringLiteral("xl/worksheets/sheet1.xml"), ASheet);
  if (!ASecond.isEmpty()) zip.AddFile(QStringLiteral("xl/worksheets/sheet2.xml"), ASecond);
  zip.Finish();
  return stream.Data();
}

// What the sheets' rows and cells hold, or the message that refused the part.
inline QString Loaded(const QByteArray& APackage)
{
  static auto spreadSheet = ThxCustomSpreadSheet::Create();
  spreadSheet->ClearAll();
  spreadSheet->BeginUpdate();
  spreadSheet->IncludeState(sssReading);
  QString text;
  hxMemoryStream input(APackage);
  try {
    auto reader = std::make_unique<ThxSpreadSheetXLSXReader>(spreadSheet.get(), &input);
    reader->Initialize();
    reader->SetIgnoreMessages({ssmtWarning});
    reader->ReadData();
  } catch (const EhxException& E) {
    text = QStringLiteral("refused: ") + E.Message() + u'\n';
  }
  spreadSheet->ExcludeState(sssReading);
  for (int s = 0; s < spreadSheet->SheetCount(); ++s) {
    auto* view = static_cast<ThxSpreadSheetTableView*>(spreadSheet->Sheet(s));
    for (const ThxSpreadSheetTableItem* item = view->Rows().First(); item; item = item->Next()) {
      const auto* row = static_cast<const ThxSpreadSheetTableRow*>(item);
      text += QStringLiteral("row %1 %2 %3 %4\n").arg(row->Index()).arg(row->Size()).arg(row->Visible()).arg(row->IsDefaultStyle());
      for (int i = 0; i < row->Cells()->Count(); ++i) {
        ThxSpreadSheetCell* cell = row->Cells()->ItemAt(i);
        const auto* formula = cell->AsFormula();
        text += QStringLiteral("%1 %2 %3 %4 %5\n")
                  .arg(cell->Index())
                  .arg(int(cell->DataType()))
                  .arg(cell->DataType() == cdtFormula ? (formula ? formula->AsText() : QString()) : cell->AsString())
                  .arg(cell->DataType() == cdtFloat ? QString::number(cell->AsFloat(), 'g', 17) : QString())
                  .arg(quintptr(cell->StyleHandle()) != 0);
      }
    }
  }
  try {
    spreadSheet->CancelUpdate();
  } catch (const EhxException&) {
  }
  return text;
}

// Aborts when the two dumps differ, after printing the first line that differs for whoever reads
// the crash report.
inline void AbortIfDifferent(const QString& AFirst, const QString& ASecond, const char* AFirstName, const char* ASecondName)
{
  if (AFirst == ASecond) return;
  const QStringList a = AFirst.split(u'\n'), b = ASecond.split(u'\n');
  qsizetype i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  std::fprintf(stderr, "%s: %s\n%s: %s\n", AFirstName, qPrintable(a.value(i)), ASecondName, qPrintable(b.value(i)));
  std::abort();
}

}  // namespace hxfuzz
