// Reads the bytes (after the first) as the worksheet part of a small package twice: through the
// XML reader alone, and with its rows scanned in pieces whose size the first byte gives. Both must
// give the same cells, formulas, rows and refusal.
#include "platform/core/hx_exception.h"
#include "platform/core/streams.h"
#include "platform/core/zip_package.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/formats/xlsx/xlsx_reader.h"
#include "spreadsheet/formats/xlsx/xlsx_sheet_rows_scanner.h"
#include "spreadsheet/formats/xlsx/xlsx_worksheet_reader.h"
#include "spreadsheet/spreadsheet_units.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const char* const kNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

QByteArray Package(const QByteArray& ASheet)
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
                "sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/></Relationships>");
  zip.AddFile(QStringLiteral("xl/workbook.xml"), QByteArray("<workbook ") + kNs + " xmlns:r=\"" + rel.chopped(1) +
                                                   "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
  zip.AddFile(QStringLiteral("xl/sharedStrings.xml"), QByteArray("<sst ") + kNs + "><si><t>a</t></si><si><t> b </t></si><si><r><t>c</t></r></si></sst>");
  zip.AddFile(QStringLiteral("xl/styles.xml"), QByteArray("<styleSheet ") + kNs +
                                                 "><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.0\"/></numFmts><fonts><font/></fonts>"
                                                 "<fills><fill/></fills><borders><border/></borders><cellXfs><xf/><xf numFmtId=\"164\"/></cellXfs></styleSheet>");
  zip.AddFile(QStringLiteral("xl/worksheets/sheet1.xml"), ASheet);
  zip.Finish();
  return stream.Data();
}

// What the sheet's rows and cells hold, or the message that refused the part.
QString Loaded(const QByteArray& APackage)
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static const bool registered = (RegisterSpreadsheetUnits(), true);
  (void)registered;
  if (size < 2 || size > 1 << 18) return 0;
  const QByteArray package = Package(QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1)));
  ThxXLSXWorksheetReader::SetParallelRowsSize(qint64(1) << 40);
  const QString general = Loaded(package);
  ThxXLSXWorksheetReader::SetParallelRowsSize(1);
  ThxXLSXSheetRowsScanner::SetPieceSize(1 + qsizetype(data[0]) * 8);
  const QString scanned = Loaded(package);
  ThxXLSXSheetRowsScanner::SetPieceSize(0);
  ThxXLSXWorksheetReader::SetParallelRowsSize(0);
  if (general != scanned) {
    // The first line that differs, for whoever reads the crash report.
    const QStringList a = general.split(u'\n'), b = scanned.split(u'\n');
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    std::fprintf(stderr, "general:  %s\nscanned:  %s\n", qPrintable(a.value(i)), qPrintable(b.value(i)));
    std::abort();
  }
  return 0;
}
