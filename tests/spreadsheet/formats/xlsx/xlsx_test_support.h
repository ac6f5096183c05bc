// Small XLSX packages built from inline XML, and loading them into a control.
#pragma once

#include "platform/core/streams.h"
#include "platform/core/zip_package.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/formats/xlsx/xlsx_reader.h"
#include "tests/spreadsheet/formats/format_test_support.h"
#include "tests/test_support.h"

#include <QMap>
#include <QStringList>

#include <memory>

namespace xlsxtest {

using formattest::Message;
using formattest::Table;

// Declares the default namespace and the r prefix. Sheet and Build paste it into the root start
// tag, and the r:id attributes that Build writes on the sheet elements are well-formed only with
// it.
inline const char* const MainNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// A worksheet part around the given sheetData content and further elements.
inline QByteArray Sheet(const QByteArray& ASheetData, const QByteArray& ABefore = {}, const QByteArray& AAfter = {})
{
  // The pieces are joined as they are, with no escaping, so a caller passes well-formed XML with
  // special characters already escaped. ABefore lands ahead of sheetData and AAfter behind it.
  return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet ") + MainNs + ">" + ABefore + "<sheetData>" + ASheetData +
         "</sheetData>" + AAfter + "</worksheet>";
}

// A caller fills the fields and then calls Build, which is const and writes a new zip on each
// call.
struct Package {
  // Keyed by the full path inside the zip. Build copies these entries without adding a
  // relationship or content type for them, so a part that needs a relationship gets it through
  // WorkbookRelsExtra or a further entry here.
  QMap<QString, QByteArray> Parts;
  // The position decides the part number and relationship id, so names go in through AddSheet.
  // Text behind the bar becomes the state attribute word for word.
  QStringList Sheets;  // "name" or "name|hidden"
  QByteArray WorkbookExtra;  // elements after <sheets>
  QByteArray WorkbookBefore; // elements before <sheets>
  // Left empty, this part and the next two are omitted together with their relationships.
  QByteArray Styles;
  QByteArray SharedStrings;
  QByteArray Theme;
  QByteArray WorkbookContentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
  QByteArray OfficeDocumentType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
  QByteArray WorkbookRelsExtra;  // further relationships of the workbook part
  // When this is set, OfficeDocumentType has no effect, since it is used only in the default text.
  QByteArray PackageRels;        // instead of the package relationships that name the workbook

  // Sheet i is xl/worksheets/sheet(i+1).xml.
  void AddSheet(const QString& AName, const QByteArray& AXml)
  {
    // The name is appended first so that Sheets.size() is already the 1-based number: the first
    // sheet goes to sheet1.xml, the target Build gives index 0.
    Sheets << AName;
    Parts.insert(QStringLiteral("xl/worksheets/sheet%1.xml").arg(Sheets.size()), AXml);
  }

  QByteArray Build() const
  {
    hxMemoryStream stream;
    {
      // The inner scope ends the writer's life before the stream's data is returned.
      ThxZIPStreamWriter zip(stream);
      QByteArray types = "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + WorkbookContentType + "\"/></Types>";
      zip.AddFile(QStringLiteral("[Content_Types].xml"), types);
      zip.AddFile(QStringLiteral("_rels/.rels"),
                  !PackageRels.isEmpty()
                    ? PackageRels
                    : "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"" + OfficeDocumentType + "\" Target=\"xl/workbook.xml\"/></Relationships>");
      QByteArray rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
      QByteArray sheets;
      for (int i = 0; i < Sheets.size(); ++i) {
        // "Data|hidden" gives the name "Data" and the state "hidden"; a plain "Data" gives one
        // piece and no state attribute.
        const QStringList parts = Sheets[i].split(u'|');
        rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                               "worksheet\" Target=\"worksheets/sheet%1.xml\"/>")
                  .arg(i + 1)
                  .toUtf8();
        sheets += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"%3/>")
                    .arg(parts[0])
                    .arg(i + 1)
                    .arg(parts.size() > 1 ? QStringLiteral(" state=\"%1\"").arg(parts[1]) : QString())
                    .toUtf8();
      }
      // Writes a part and its relationship together. It appends to rels, so its calls must come
      // before the closing tag is added. The ids rIdS, rIdT and rIdH cannot clash with the
      // numbered sheet ids.
      auto addPart = [&](const QByteArray& AXml, const char* AType, const char* ATarget, const char* AId) {
        if (AXml.isEmpty()) return;
        rels += QByteArray("<Relationship Id=\"") + AId + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
                AType + "\" Target=\"" + ATarget + "\"/>";
        zip.AddFile(QStringLiteral("xl/") + QString::fromLatin1(ATarget), AXml);
      };
      addPart(Styles, "styles", "styles.xml", "rIdS");
      addPart(SharedStrings, "sharedStrings", "sharedStrings.xml", "rIdT");
      addPart(Theme, "theme", "theme/theme1.xml", "rIdH");
      rels += WorkbookRelsExtra + "</Relationships>";
      zip.AddFile(QStringLiteral("xl/_rels/workbook.xml.rels"), rels);
      zip.AddFile(QStringLiteral("xl/workbook.xml"), QByteArray("<?xml version=\"1.0\"?><workbook ") + MainNs + ">" + WorkbookBefore +
                                                         "<sheets>" + sheets + "</sheets>" + WorkbookExtra + "</workbook>");
      for (auto it = Parts.begin(); it != Parts.end(); ++it) zip.AddFile(it.key(), it.value());
      // Finish comes after the last AddFile, because a zip archive ends with the directory of its
      // entries.
      zip.Finish();
    }
    return stream.Data();
  }
};

// Reads a package into a fresh control (cleared as the load frame does).
inline std::unique_ptr<ThxCustomSpreadSheet> Load(const QByteArray& APackage, ThxSpreadSheetMessageTypes AIgnore = {ssmtWarning},
                                                  QStringList* AFormulas = nullptr)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  spreadSheet->ClearAll();
  // Declared before the reader, which keeps a pointer to it, so the stream is destroyed after it.
  hxMemoryStream stream(APackage);
  auto reader = std::make_unique<ThxSpreadSheetXLSXReader>(spreadSheet.get(), &stream);
  reader->Initialize();
  reader->SetIgnoreMessages(AIgnore);
  // Each formula adds one line made of sheet index, colon, cell reference, space and text, such as
  // "0:A1 " followed by the formula. The list must outlive the load.
  if (AFormulas)
    reader->OnFormulaText = [AFormulas](ThxSpreadSheetCell* ACell, const QString& AText) {
      AFormulas->append(QString::number(ACell->View()->Index()) + u':' + ACell->GetReference() + u' ' + AText);
    };
  formattest::ReadAsTheLoadFrame(*spreadSheet, std::move(reader));
  return spreadSheet;
}

// The first warning or error a load that ignores no message ends at, as a line of its own.
inline QString FirstMessageLine(const QByteArray& APackage)
{
  // The empty set overrides Load's default of ignoring warnings, so a warning also ends the load
  // with an exception. The leading newline lets a test append the result to other text.
  try {
    Load(APackage, {});
    return QStringLiteral("\nno message");
  } catch (const EhxException& E) {
    return QStringLiteral("\nfirst message: ") + E.Message();
  }
}

}  // namespace xlsxtest
