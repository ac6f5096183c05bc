#include "platform/core/streams.h"
#include "platform/core/xml_reader.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"
#include "spreadsheet/formats/xmlss/xmlss_format.h"
#include "spreadsheet/formats/xmlss/xmlss_reader.h"
#include "spreadsheet/formats/xmlss/xmlss_writer.h"
#include "tests/spreadsheet/formats/format_test_support.h"
#include "tests/test_support.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using formattest::Message;
using formattest::Table;

namespace {

QByteArray Document(const QString& ABody, const QString& AStyles = QString())
{
  return (QStringLiteral("<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                         "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\" "
                         "xmlns:html=\"http://www.w3.org/TR/REC-html40\"><Styles>") +
          AStyles + QStringLiteral("</Styles><Worksheet ss:Name=\"S\"><Table>") + ABody +
          QStringLiteral("</Table></Worksheet></Workbook>"))
    .toUtf8();
}

std::unique_ptr<ThxCustomSpreadSheet> Load(const QByteArray& AData)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  hxMemoryStream stream(AData);
  spreadSheet->LoadFromStream(stream, hxSpreadSheetFormatClass<ThxSpreadSheetXMLSSFormat>());
  return spreadSheet;
}

// Reads into the active sheet of ATarget at the anchor with the paste options.
void Merge(ThxCustomSpreadSheet& ATarget, const QByteArray& AData, ThxSpreadSheetClipboardPasteOptions AOptions, TPoint AAnchor = {})
{
  hxMemoryStream stream(AData);
  auto reader = std::make_unique<ThxSpreadSheetXMLSSReader>(&ATarget, &stream);
  reader->Initialize();
  ThxSpreadSheetXMLSSReaderSettings settings;
  settings.Options = AOptions;
  settings.TargetAnchor = AAnchor;
  settings.TargetView = ATarget.ActiveSheetAsTable();
  reader->SetSettings(settings);
  reader->ReadData();
}

QString Write(ThxCustomSpreadSheet& ASpreadSheet)
{
  hxMemoryStream stream;
  auto writer = hxSpreadSheetCreateWriter<ThxSpreadSheetXMLSSWriter>(&ASpreadSheet, &stream);
  writer->WriteData();
  writer.reset();
  return QString::fromUtf8(stream.Data());
}

QString Text(ThxSpreadSheetTableView& AView, int ARow, int AColumn)
{
  ThxSpreadSheetCell* cell = AView.GetCell(ARow, AColumn);
  return cell ? cell->DisplayText() : QString();
}

}  // namespace

TEST(XMLSSFormat, TablesAndConversions)
{
  EXPECT_EQ(hxXMLSSDataTypeByName(u"Number"), cdtCurrency);
  EXPECT_EQ(hxXMLSSDataTypeByName(u"Nonsense"), cdtBlank);
  // The bytes of a data type name, as the reader meets them, name the same type as its text.
  for (const char* name : {"", "Boolean", "Error", "Number", "DateTime", "String", "number", "Numbe", "Numbers", "Nonsense"})
    EXPECT_EQ(hxXMLSSDataTypeByName(QByteArrayView(name)), hxXMLSSDataTypeByName(QString::fromLatin1(name))) << name;
  EXPECT_EQ(hxXMLSSLineStyleByName(u"Continuous", 2), sscbsMedium);
  EXPECT_EQ(hxXMLSSLineStyleByName(u"Continuous", 0), sscbsHair);
  EXPECT_EQ(hxXMLSSLineStyleByName(u"Wavy", 1), sscbsDefault);
  EXPECT_EQ(hxXMLSSAlignHorzByName(u"JustifyDistributed"), ssahJustify);
  EXPECT_EQ(hxXMLSSAlignHorzByName(u"CenterAcrossSelection"), ssahCenterContinuous);
  EXPECT_EQ(hxXMLSSAlignHorzName(ssahCenterContinuous), QStringLiteral("CenterAcrossSelection"));
  EXPECT_EQ(hxXMLSSFillStyleByName(u"Gray125"), sscfsGray12);
  EXPECT_EQ(hxXMLSSPointsToPixels(u"48"), 64);
  EXPECT_EQ(hxXMLSSPointsToPixels(u"12.75"), 17);
  EXPECT_EQ(hxXMLSSPointsToPixels(u"abc"), 0);
  EXPECT_EQ(hxXMLSSPixelsToPoints(64), QStringLiteral("48"));
  EXPECT_EQ(hxXMLSSPixelsToPoints(17), QStringLiteral("12.75"));
  EXPECT_EQ(hxXMLSSStringToColor(u"#FF8000"), hxRGB(0xFF, 0x80, 0x00));
  EXPECT_EQ(hxXMLSSStringToColor(u"FF8"), hxRGB(0xFF, 0x80, 0x00));
  EXPECT_EQ(hxXMLSSStringToColor(u"#80FF8000"), hxRGB(0xFF, 0x80, 0x00));
  EXPECT_EQ(hxXMLSSStringToColor(u""), clNone);
  EXPECT_EQ(hxXMLSSColorToString(hxRGB(1, 2, 3)), QStringLiteral("#010203"));
}

TEST(XMLSSReader, ReadsADocumentOfAnotherProgram)
{
  QFile file(SourceDir() + QStringLiteral("/tests/data/xmlss/office_export.xml"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  auto spreadSheet = Load(file.readAll());
  ASSERT_EQ(spreadSheet->SheetCount(), 2);
  ThxSpreadSheetTableView& view = *Table(*spreadSheet);
  EXPECT_EQ(view.Caption(), QStringLiteral("Sheet1"));
  EXPECT_EQ(Text(view, 0, 0), QStringLiteral("Report & summary"));
  EXPECT_NEAR(view.GetCell(1, 1)->AsFloat(), 1.0 / 3, 1e-14);
  EXPECT_EQ(Text(view, 1, 2), QStringLiteral("12.50%"));
  EXPECT_DOUBLE_EQ(view.GetCell(2, 1)->AsFloat(), 12345.678);
  EXPECT_EQ(view.GetCell(2, 2)->DataType(), cdtDateTime);
  EXPECT_EQ(view.GetCell(3, 2)->DataType(), cdtBoolean);
  // Formulas are R1C1 text and calculate.
  EXPECT_TRUE(view.GetCell(3, 1)->IsFormula());
  EXPECT_NEAR(view.GetCell(3, 1)->AsFormula()->ActualValue().ToDouble(), 12345.678 + 1.0 / 3, 1e-9);
  EXPECT_NEAR(view.GetCell(4, 0)->AsFormula()->ActualValue().ToDouble(), 2.0 / 3, 1e-12);
  EXPECT_EQ(Text(view, 4, 1), QStringLiteral("#DIV/0!"));
  // Styles: font, fill, border, alignment, merge and a parent style.
  const ThxSpreadSheetCellStyleHandle* heading = view.GetCell(0, 0)->StyleHandle();
  EXPECT_TRUE(heading->Font()->Style().Contains(fsBold));
  EXPECT_EQ(heading->Font()->Size(), 12);
  EXPECT_EQ(heading->Font()->Color(), hxRGB(0xC9, 0x21, 0x1E));
  EXPECT_EQ(heading->Brush()->BackgroundColor(), hxRGB(0xFF, 0xFF, 0x00));
  EXPECT_EQ(heading->Borders()->BorderStyle(bBottom), sscbsMedium);
  EXPECT_EQ(heading->AlignHorz(), ssahCenter);
  EXPECT_TRUE(heading->States().Contains(csWordWrap));
  ASSERT_NE(view.MergedCells().FindCell(0, 1), nullptr);
  EXPECT_EQ(view.MergedCells().FindCell(0, 1)->Area(), TRect(0, 0, 1, 0));
  const ThxSpreadSheetCellStyleHandle* child = view.GetCell(4, 2)->StyleHandle();
  EXPECT_TRUE(child->Font()->Style().Contains(fsBold));
  EXPECT_FALSE(child->States().Contains(csLocked));
  // Sizes in points become pixels.
  EXPECT_EQ(view.Columns().GetItemSize(0), 128);
  EXPECT_EQ(view.Columns().GetItemSize(1), 128);
  EXPECT_EQ(view.Columns().GetItemSize(2), 64);
  EXPECT_EQ(view.Rows().GetItemSize(0), 25);
  // Rich text, link, comment and name.
  ASSERT_TRUE(view.GetCell(4, 2)->IsFormattedSharedString());
  EXPECT_EQ(view.GetCell(4, 2)->AsString(), QStringLiteral("plain bold blue"));
  ASSERT_NE(view.Hyperlinks().FindItem(3, 0), nullptr);
  EXPECT_EQ(view.Hyperlinks().FindItem(3, 0)->Value(), QStringLiteral("https://example.org/"));
  ThxSpreadSheetCommentContainer* comment = view.Containers().FindCommentContainer(0, 3);
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->Author(), QStringLiteral("Ann"));
  EXPECT_EQ(comment->TextBox().TextAsString(), QStringLiteral("Check this"));
  EXPECT_NE(spreadSheet->DefinedNames().GetItemByName(QStringLiteral("Totals"), nullptr), nullptr);
  EXPECT_EQ(Table(*spreadSheet, 1)->GetCell(0, 1)->AsFloat(), -5);
}

TEST(XMLSSReader, EdgeCasesOfTheElements)
{
  // Text after an inner element continues the run before it; no run before the first element.
  auto rich = Load(Document(QStringLiteral("<Row><Cell><Data ss:Type=\"String\">A<B>B</B>C</Data></Cell></Row>")));
  ThxSpreadSheetCell* cell = Table(*rich)->GetCell(0, 0);
  ASSERT_TRUE(cell->IsFormattedSharedString());
  const auto* text = static_cast<const ThxSpreadSheetFormattedSharedString*>(cell->AsSharedString());
  EXPECT_EQ(text->Value(), QStringLiteral("ABC"));
  ASSERT_EQ(text->Runs().Count(), 1);
  EXPECT_EQ(text->Runs().Items(0).StartIndex(), 2);
  EXPECT_TRUE(text->Runs().Items(0).FontHandle()->Style().Contains(fsBold));

  // A font without a size keeps the parent's; a parent defined later counts as the default.
  auto styles = Load(Document(QStringLiteral("<Row><Cell ss:StyleID=\"a\"><Data ss:Type=\"Number\">1.5</Data></Cell>"
                                             "<Cell ss:StyleID=\"b\"><Data ss:Type=\"Number\">2</Data></Cell></Row>"),
                              QStringLiteral("<Style ss:ID=\"big\"><Font ss:Size=\"20\"/></Style>"
                                             "<Style ss:ID=\"a\" ss:Parent=\"big\"><Font ss:Bold=\"1\"/></Style>"
                                             "<Style ss:ID=\"b\" ss:Parent=\"later\"/><Style ss:ID=\"later\"><Font ss:Size=\"30\"/></Style>")));
  ThxSpreadSheetTableView& view = *Table(*styles);
  EXPECT_EQ(view.GetCell(0, 0)->StyleHandle()->Font()->Size(), 20);
  EXPECT_TRUE(view.GetCell(0, 0)->StyleHandle()->Font()->Style().Contains(fsBold));
  EXPECT_EQ(view.GetCell(0, 1)->StyleHandle()->Font()->Size(), styles->CellStyles().DefaultStyle()->Font()->Size());
  // "." is the decimal separator whatever the user's locale.
  EXPECT_DOUBLE_EQ(view.GetCell(0, 0)->AsFloat(), 1.5);

  // Spans copy rows and columns; MergeAcross moves the next cell; a Data without type is blank.
  auto spans = Load(Document(QStringLiteral("<Column ss:Width=\"30\" ss:Span=\"2\"/>"
                                            "<Row ss:Height=\"30\" ss:Span=\"2\"><Cell ss:MergeAcross=\"2\"><Data ss:Type=\"String\">m</Data></Cell>"
                                            "<Cell><Data ss:Type=\"String\">n</Data></Cell><Cell><Data>x</Data></Cell></Row>"
                                            "<Row><Cell><Data ss:Type=\"Error\">#N/A</Data></Cell></Row>")));
  ThxSpreadSheetTableView& spanned = *Table(*spans);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(spanned.Columns().GetItemSize(i), 40) << i;
    EXPECT_EQ(spanned.Rows().GetItemSize(i), 40) << i;
  }
  EXPECT_EQ(Text(spanned, 0, 3), QStringLiteral("n"));
  EXPECT_EQ(spanned.GetCell(0, 4), nullptr);
  // The next row after a span of two starts three rows further; error texts read back as errors.
  EXPECT_EQ(spanned.GetCell(3, 0)->DataType(), cdtError);
  EXPECT_EQ(spanned.GetCell(3, 0)->AsError(), ecNA);

  // A root with a prefix is no workbook of this format: nothing is read.
  auto prefixed = Load(QByteArray("<?xml version=\"1.0\"?><ss:Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
                                  "<ss:Worksheet ss:Name=\"S\"><ss:Table><ss:Row><ss:Cell><ss:Data ss:Type=\"String\">x</ss:Data>"
                                  "</ss:Cell></ss:Row></ss:Table></ss:Worksheet></ss:Workbook>"));
  EXPECT_EQ(Table(*prefixed)->GetCell(0, 0), nullptr);
}

// One handler reads every cell of a table: nothing of a cell may reach the cells after it.
TEST(XMLSSReader, EachCellKeepsOnlyItsOwnParts)
{
  auto book = Load(Document(QStringLiteral("<Row><Cell ss:StyleID=\"a\" ss:HRef=\"https://example.com/\"><Data ss:Type=\"String\">A<B>B</B></Data>"
                                           "<Comment ss:Author=\"me\"><ss:Data>note</ss:Data></Comment></Cell>"
                                           "<Cell ss:StyleID=\"a\"/><Cell><Data ss:Type=\"Number\">2</Data></Cell></Row>"
                                           "<Row><Cell ss:Index=\"2\"><Data ss:Type=\"String\">plain</Data></Cell></Row>"),
                            QStringLiteral("<Style ss:ID=\"a\"><Font ss:Italic=\"1\"/></Style>")));
  ThxSpreadSheetTableView& view = *Table(*book);
  ASSERT_NE(view.GetCell(0, 0), nullptr);
  EXPECT_TRUE(view.GetCell(0, 0)->IsFormattedSharedString());
  EXPECT_NE(view.Hyperlinks().FindItem(0, 0), nullptr);
  EXPECT_NE(view.Containers().FindCommentContainer(0, 0), nullptr);
  EXPECT_EQ(view.GetCell(0, 1), nullptr) << "a cell with only a style is blank";
  ThxSpreadSheetCell* number = view.GetCell(0, 2);
  ASSERT_NE(number, nullptr);
  EXPECT_DOUBLE_EQ(number->AsFloat(), 2);
  EXPECT_FALSE(number->StyleHandle()->Font()->Style().Contains(fsItalic));
  EXPECT_EQ(view.Hyperlinks().FindItem(0, 2), nullptr);
  EXPECT_EQ(view.Containers().FindCommentContainer(0, 2), nullptr);
  ThxSpreadSheetCell* plain = view.GetCell(1, 1);
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->IsFormattedSharedString());
  EXPECT_EQ(plain->AsString(), QStringLiteral("plain"));
}

// Cells name their styles by ID again and again, far more IDs than a look-up of recent ones holds,
// long ones and unknown ones among them: each cell still has the style its ID names.
TEST(XMLSSReader, EveryCellHasTheStyleItsIDNames)
{
  const int styleCount = 150;
  const auto id = [](int AIndex) {
    return AIndex % 7 == 0 ? QStringLiteral("style-with-a-rather-long-name-%1").arg(AIndex) : QStringLiteral("s%1").arg(AIndex);
  };
  QString styles, body;
  for (int i = 0; i < styleCount; ++i)
    styles += QStringLiteral("<Style ss:ID=\"%1\"><Font ss:Size=\"%2\"/></Style>").arg(id(i)).arg(6 + i % 40);
  for (int r = 0; r < 40; ++r) {
    body += QStringLiteral("<Row>");
    for (int c = 0; c < 10; ++c) {
      const int s = (r * 37 + c * 11) % (styleCount + 3);  // the last three IDs name no style
      const QString name = s < styleCount ? id(s) : QStringLiteral("missing%1").arg(s);
      body += QStringLiteral("<Cell ss:StyleID=\"%1\"><Data ss:Type=\"Number\">%2</Data></Cell>").arg(name).arg(s);
    }
    body += QStringLiteral("</Row>");
  }
  auto book = Load(Document(body, styles));
  ThxSpreadSheetTableView& view = *Table(*book);
  const int defaultSize = book->CellStyles().DefaultStyle()->Font()->Size();
  for (int r = 0; r < 40; ++r)
    for (int c = 0; c < 10; ++c) {
      ThxSpreadSheetCell* cell = view.GetCell(r, c);
      ASSERT_NE(cell, nullptr);
      const int s = int(cell->AsFloat());
      EXPECT_EQ(cell->StyleHandle()->Font()->Size(), s < styleCount ? 6 + s % 40 : defaultSize) << r << "," << c;
    }
}

// A sheet read whole makes its new styled cells at once; merged into a sheet, the same cells are
// made, styled and typed one by one. Both must leave every cell alike: value, type, style and
// whether it stays locked under an unlocked row or column.
TEST(XMLSSReader, CellsReadWholeMatchCellsMergedOneByOne)
{
  const QString styles = QStringLiteral(
    "<Style ss:ID=\"b\"><Borders><Border ss:Position=\"Left\" ss:LineStyle=\"Continuous\" ss:Weight=\"1\"/>"
    "<Border ss:Position=\"Top\" ss:LineStyle=\"Continuous\" ss:Weight=\"2\"/></Borders></Style>"
    "<Style ss:ID=\"u\"><Protection ss:Protected=\"0\"/><Interior ss:Color=\"#FFFF00\" ss:Pattern=\"Solid\"/></Style>"
    "<Style ss:ID=\"t\"><NumberFormat ss:Format=\"@\"/></Style>"
    "<Style ss:ID=\"c\"><NumberFormat ss:Format=\"Currency\"/><Font ss:Bold=\"1\"/></Style>"
    "<Style ss:ID=\"r\"><Interior ss:Color=\"#00FF00\" ss:Pattern=\"Solid\"/>"
    "<Borders><Border ss:Position=\"Bottom\" ss:LineStyle=\"Double\" ss:Weight=\"3\"/></Borders></Style>");
  // Texts of Number data that the typed entry reads as numbers, as other values or as text.
  const char* const numbers[] = {"841.4709848078965", " 5 ", "-0", "1E-17", "1.5E3", "+4", ".5", "5.", "0012", "1,5", "$5", "12%",
                                 "=1+2", "", "1e400", "abc", "TRUE", "#N/A", "2024-03-10", "123456789012345678901234567890"};
  const char* const cellStyles[] = {"b", "t", "c", "u"};
  // Rows: no style, an unlocked style, a filled style; column B has a filled style, column D an
  // unlocked one.
  const char* const rowStyles[] = {"", " ss:StyleID=\"u\"", " ss:StyleID=\"r\""};
  QString body = QStringLiteral("<Column ss:Index=\"2\" ss:StyleID=\"r\"/><Column ss:Index=\"4\" ss:StyleID=\"u\"/>");
  for (const char* rowStyle : rowStyles)
    for (const char* cellStyle : cellStyles) {
      body += QStringLiteral("<Row%1>").arg(QLatin1String(rowStyle));
      for (const char* number : numbers)
        body += QStringLiteral("<Cell ss:StyleID=\"%1\"><Data ss:Type=\"Number\">%2</Data></Cell>").arg(QLatin1String(cellStyle), QLatin1String(number));
      body += QStringLiteral("<Cell ss:StyleID=\"%1\"><Data ss:Type=\"String\">text</Data></Cell>"
                             "<Cell ss:StyleID=\"%1\"><Data ss:Type=\"String\">A<B>B</B></Data></Cell>"
                             "<Cell ss:StyleID=\"%1\"><Data ss:Type=\"Boolean\">1</Data></Cell>"
                             "<Cell ss:StyleID=\"%1\"><Comment><ss:Data>note</ss:Data></Comment></Cell>"
                             "<Cell><Data ss:Type=\"Number\">7</Data></Cell>"
                             "<Cell ss:Index=\"2\" ss:StyleID=\"%1\"><Data ss:Type=\"Number\">8</Data></Cell></Row>")
                .arg(QLatin1String(cellStyle));
    }
  // Rows far below make the document large enough to be parsed on threads of their own, which
  // read its numbers ahead.
  body += QStringLiteral("<Row ss:Index=\"1000\">");
  for (int i = 0; i < 16000; ++i) {
    if (i % 200 == 199) body += QStringLiteral("</Row><Row>");
    body += QStringLiteral("<Cell ss:StyleID=\"b\"><Data ss:Type=\"Number\">%1.25</Data></Cell>").arg(i);
  }
  body += QStringLiteral("</Row>");
  const QByteArray document = Document(body, styles);
  ASSERT_GE(document.size(), ThxXmlReader::kThreadedReadSize);
  QTemporaryDir dir;
  const QString fileName = dir.filePath(QStringLiteral("cells.xml"));
  QFile file(fileName);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(document);
  file.close();

  // Also with "," as the workbook's decimal separator, under which a number read ahead must not be
  // taken as it stands.
  for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
    SCOPED_TRACE(testing::Message() << "decimal separator " << separator.toLatin1());
    auto whole = ThxCustomSpreadSheet::Create();
    auto merged = ThxCustomSpreadSheet::Create();
    for (ThxCustomSpreadSheet* book : {whole.get(), merged.get()}) {
      FormatSettings data = book->FormatSettings().Data();
      data.DecimalSeparator = separator;
      data.ThousandSeparator = separator == u',' ? u'.' : u',';
      book->FormatSettings().SetData(data);
    }
    if (separator == u'.') {
      whole->LoadFromFile(fileName);
    } else {  // a load reads with the format's settings: the reader reads into the workbook as it is
      whole->ClearAll();
      hxMemoryStream stream(document);
      auto reader = std::make_unique<ThxSpreadSheetXMLSSReader>(whole.get(), &stream);
      reader->Initialize();
      reader->ReadData();
    }
    ASSERT_EQ(whole->FormatSettings().Data().DecimalSeparator, separator);
    Merge(*merged, document, hxSpreadSheetStandardPasteOptions());
    ThxSpreadSheetTableView& a = *Table(*whole);
    ThxSpreadSheetTableView& b = *merged->ActiveSheetAsTable();
    int cells = 0;
    for (int row = 0; row < 12; ++row)
      for (int column = 0; column < 30; ++column) {
        ThxSpreadSheetCell* x = a.GetCell(row, column);
        ThxSpreadSheetCell* y = b.GetCell(row, column);
        SCOPED_TRACE(testing::Message() << "row " << row << ", column " << column);
        ASSERT_TRUE(!x || y);
        // A load packs the sheet: a blank cell styled as its row goes.
        if (!x) {
          if (y) {
            EXPECT_EQ(y->DataType(), cdtBlank);
          }
          continue;
        }
        ++cells;
        EXPECT_EQ(x->DataType(), y->DataType());
        EXPECT_EQ(x->IsFormattedSharedString(), y->IsFormattedSharedString());
        EXPECT_EQ(x->AsVariant().ToString(), y->AsVariant().ToString());
        if (x->DataType() == cdtFloat) {
          EXPECT_EQ(std::signbit(x->AsFloat()), std::signbit(y->AsFloat()));
        }
        EXPECT_EQ(x->DisplayText(), y->DisplayText());
        const ThxSpreadSheetCellStyleHandle* s = x->StyleHandle();
        const ThxSpreadSheetCellStyleHandle* t = y->StyleHandle();
        EXPECT_EQ(s->States(), t->States());
        EXPECT_EQ(s->DataFormat()->FormatCode(), t->DataFormat()->FormatCode());
        EXPECT_EQ(s->Font()->Style(), t->Font()->Style());
        EXPECT_EQ(s->Brush()->BackgroundColor(), t->Brush()->BackgroundColor());
        for (const TkxBorder side : {bLeft, bTop, bRight, bBottom}) EXPECT_EQ(s->Borders()->BorderStyle(side), t->Borders()->BorderStyle(side));
      }
    EXPECT_GE(cells, 12 * 24);
    // The cases the comparison stands on: unlocked under an unlocked row or column, locked elsewhere.
    EXPECT_FALSE(a.GetCell(4, 0)->StyleHandle()->States().Contains(csLocked));
    EXPECT_FALSE(a.GetCell(0, 3)->StyleHandle()->States().Contains(csLocked));
    EXPECT_TRUE(a.GetCell(0, 0)->StyleHandle()->States().Contains(csLocked));
    EXPECT_EQ(a.GetCell(0, 0)->DataType(), cdtFloat);
    EXPECT_EQ(a.GetCell(1, 0)->DataType(), cdtFloat) << "a typed number in a text-formatted cell is a number";
    EXPECT_DOUBLE_EQ(a.GetCell(0, 1)->AsFloat(), 8) << "a second cell at a place replaces the first";
    // The padding rows alike.
    for (const TPoint place : {TPoint(0, 999), TPoint(150, 1040)}) {
      ThxSpreadSheetCell* x = a.GetCell(place.Y, place.X);
      ThxSpreadSheetCell* y = b.GetCell(place.Y, place.X);
      ASSERT_TRUE(x && y);
      EXPECT_EQ(x->DataType(), y->DataType());
      EXPECT_EQ(x->AsVariant().ToString(), y->AsVariant().ToString());
    }
    if (separator == u'.') {
      EXPECT_EQ(a.GetCell(999, 0)->DataType(), cdtFloat);
    }
  }
}

// Sheets of one caption (ignoring case) are all kept, each numbered past the captions taken
// before, and sheets of an empty caption take default captions; rows written bottom up land where
// their index says, with their cells.
TEST(XMLSSReader, SheetsOfOneNameAndRowsInDescendingOrder)
{
  QString sheets;
  for (const char* name : {"Data", "Data (2)", "data", "DATA", "Other", "Data", "other"})
    sheets += QStringLiteral("<Worksheet ss:Name=\"%1\"><Table/></Worksheet>").arg(QString::fromLatin1(name));
  QString rows;
  for (const int row : {9, 7, 4, 3, 1}) rows += QStringLiteral("<Row ss:Index=\"%1\"><Cell><Data ss:Type=\"Number\">%1</Data></Cell></Row>").arg(row);
  const QByteArray file = (QStringLiteral("<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                                          "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet ss:Name=\"Rows\"><Table>") +
                           rows + QStringLiteral("</Table></Worksheet>") + sheets + QStringLiteral("</Workbook>"))
                            .toUtf8();
  auto book = Load(file);
  QStringList captions;
  for (int i = 0; i < book->SheetCount(); ++i) captions << book->Sheet(i)->Caption();
  EXPECT_EQ(captions, (QStringList{QStringLiteral("Rows"), QStringLiteral("Data"), QStringLiteral("Data (2)"), QStringLiteral("data (3)"),
                                   QStringLiteral("DATA (4)"), QStringLiteral("Other"), QStringLiteral("Data (5)"),
                                   QStringLiteral("other (2)")}));
  EXPECT_EQ(book->GetSheetByName(QStringLiteral("DATA (3)")), book->Sheet(3));
  EXPECT_EQ(book->GetSheetByName(QStringLiteral("data (6)")), nullptr);
  // The captions stay unique after a rename, and the old caption is free again.
  EXPECT_THROW(book->Sheet(5)->SetCaption(QStringLiteral("data")), EhxException);
  book->Sheet(1)->SetCaption(QStringLiteral("Renamed"));
  EXPECT_EQ(book->GetSheetByName(QStringLiteral("data")), nullptr);
  EXPECT_EQ(book->GetSheetByName(QStringLiteral("RENAMED")), book->Sheet(1));
  book->Sheet(5)->SetCaption(QStringLiteral("data"));
  EXPECT_EQ(book->GetSheetByName(QStringLiteral("Data")), book->Sheet(5));
  book->DeleteSheet(book->Sheet(5));
  EXPECT_EQ(book->GetSheetByName(QStringLiteral("data")), nullptr);

  // Sheets of an empty caption take the first default captions that are free.
  QString unnamed;
  for (const char* name : {"", "Sheet2", "", "sheet4", ""})
    unnamed += QStringLiteral("<Worksheet ss:Name=\"%1\"><Table/></Worksheet>").arg(QString::fromLatin1(name));
  auto defaults = Load((QStringLiteral("<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                                       "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">") +
                        unnamed + QStringLiteral("</Workbook>"))
                         .toUtf8());
  captions.clear();
  for (int i = 0; i < defaults->SheetCount(); ++i) captions << defaults->Sheet(i)->Caption();
  EXPECT_EQ(captions, (QStringList{QStringLiteral("Sheet1"), QStringLiteral("Sheet2"), QStringLiteral("Sheet3"), QStringLiteral("sheet4"),
                                   QStringLiteral("Sheet5")}));

  ThxSpreadSheetTableView& view = *Table(*book);
  std::vector<int> indexes;
  for (const ThxSpreadSheetTableItem& row : view.Rows()) indexes.push_back(row.Index());
  EXPECT_EQ(indexes, (std::vector<int>{0, 2, 3, 6, 8}));
  for (const int row : {9, 7, 4, 3, 1}) EXPECT_EQ(Text(view, row - 1, 0), QString::number(row)) << row;
  EXPECT_EQ(view.GetCell(1, 0), nullptr);
}

TEST(XMLSSReader, BadPositionsFailWithAClearError)
{
  // The message names the attribute and its value (once left as "%1 \"%2\"").
  const std::pair<QString, QString> cases[] = {
    {QStringLiteral("<Row ss:Index=\"x\"/>"), QStringLiteral("ss:Index \"x\" is out of range")},
    {QStringLiteral("<Row ss:Index=\"1048577\"/>"), QStringLiteral("ss:Index \"1048577\"")},
    {QStringLiteral("<Row ss:Index=\"1048576\" ss:Span=\"3\"/>"), QStringLiteral("\"3\"")},
    {QStringLiteral("<Column ss:Index=\"16385\"/>"), QStringLiteral("ss:Index \"16385\"")},
    {QStringLiteral("<Row><Cell ss:Index=\"99999999\"/></Row>"), QStringLiteral("ss:Index \"99999999\"")},
    {QStringLiteral("<Row><Cell ss:MergeAcross=\"20000\"/></Row>"), QString()},
    {QStringLiteral("<Row ss:Index=\"1048576\"><Cell ss:MergeDown=\"1\"/></Row>"), QString()},
    {QStringLiteral("<Row><Cell ss:MergeDown=\"-1\"/></Row>"), QString()},
  };
  for (const auto& [body, named] : cases) {
    auto spreadSheet = ThxCustomSpreadSheet::Create();
    const QString message = Message([&] {
      hxMemoryStream stream(Document(body));
      spreadSheet->LoadFromStream(stream);
    });
    EXPECT_TRUE(message.contains(QStringLiteral("XML Spreadsheet"))) << body.toStdString() << ": " << message.toStdString();
    EXPECT_FALSE(message.contains(u'%')) << message.toStdString();
    if (!named.isEmpty()) EXPECT_TRUE(message.contains(named)) << body.toStdString() << ": " << message.toStdString();
  }
}

TEST(XMLSSReader, MergesTheFirstWorksheetIntoASheet)
{
  const QByteArray data =
    (QStringLiteral("<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                    "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Styles><Style ss:ID=\"b\"><Font ss:Bold=\"1\"/></Style></Styles>"
                    "<Worksheet ss:Name=\"A\"><Table><Column ss:Width=\"90\"/><Row ss:Height=\"40\">"
                    "<Cell ss:StyleID=\"b\"><Data ss:Type=\"Number\">7</Data></Cell><Cell ss:StyleID=\"b\"/></Row></Table></Worksheet>"
                    "<Worksheet ss:Name=\"B\"><Table><Row><Cell><Data ss:Type=\"Number\">9</Data></Cell></Row></Table></Worksheet></Workbook>"))
      .toUtf8();
  struct Case {
    ThxSpreadSheetClipboardPasteOptions Options;
    bool Bold;
    bool Width;
    bool Height;
    bool SecondCleared;
  };
  const Case cases[] = {
    {hxSpreadSheetStandardPasteOptions(), true, false, true, true},
    {hxSpreadSheetStandardPasteOptions() + cpoColumnWidths, true, true, true, true},
    {{cpoValues}, false, false, false, true},
    {hxSpreadSheetStandardPasteOptions() + cpoSkipBlanks, true, false, true, false},
  };
  for (const Case& c : cases) {
    auto spreadSheet = ThxCustomSpreadSheet::Create();
    ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
    view.CreateCell(2, 3)->SetAsString(QStringLiteral("old"));
    Merge(*spreadSheet, data, c.Options, TPoint(2, 2));
    EXPECT_EQ(spreadSheet->SheetCount(), 1);
    EXPECT_EQ(view.GetCell(2, 2)->AsFloat(), 7);
    EXPECT_EQ(view.GetCell(2, 2)->StyleHandle()->Font()->Style().Contains(fsBold), c.Bold);
    EXPECT_EQ(view.Columns().GetItemSize(2) == 120, c.Width);
    EXPECT_EQ(view.Rows().GetItemSize(2) == 53, c.Height);
    EXPECT_EQ(Text(view, 2, 3).isEmpty(), c.SecondCleared);
    // The second worksheet is not read.
    EXPECT_EQ(view.GetCell(0, 0), nullptr);
  }
}

TEST(XMLSSReader, DataAreaOfAClipboardBlock)
{
  struct Case {
    QByteArray Data;
    TRect Area;
  };
  const Case cases[] = {
    {Document(QString()), TRect(0, 0, 0, 0)},
    {QByteArray("<Workbook><Worksheet><Table ss:ExpandedColumnCount=\"3\" ss:ExpandedRowCount=\"2\"/></Worksheet></Workbook>"), TRect(0, 0, 2, 1)},
    {QByteArray("<Workbook><Table ss:ExpandedColumnCount=\"x\" ss:ExpandedRowCount=\"5\"/><broken"), TRect(0, 0, 0, 4)},
  };
  for (const Case& c : cases) {
    hxMemoryStream stream(c.Data);
    EXPECT_EQ(ThxSpreadSheetXMLSSReader::GetDataArea(stream), c.Area) << c.Data.toStdString();
  }
}

TEST(XMLSSWriter, WritesWhatTheReaderReadsBack)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  view.CreateCell(0, 0)->SetAsFloat(1.0 / 3);
  view.CreateCell(0, 1)->SetAsFloat(12345.678);
  view.CreateCell(0, 3)->SetAsString(QStringLiteral("a < b & \"c\""));
  view.CreateCell(1, 0)->SetAsBoolean(true);
  view.CreateCell(1, 1)->SetText(QStringLiteral("=A1*3"));
  view.CreateCell(1, 3)->SetText(QStringLiteral("=1/0"));
  view.CreateCell(2, 0)->SetAsError(ecNA);
  view.CreateCell(2, 1)->SetAsString(QStringLiteral("merged"));
  view.MergedCells().Add(TRect(1, 2, 3, 3));
  view.CreateCell(3, 3)->Style().Borders(bBottom).SetStyle(sscbsThick);
  view.CreateCell(4, 0)->SetAsString(QStringLiteral("web"));
  view.Hyperlinks().Add(4, 0)->SetValue(QStringLiteral("https://example.com/a?b=1&c=2"));
  view.CreateCell(4, 1)->SetAsString(QStringLiteral("inside"));
  view.Hyperlinks().Add(4, 1)->SetValue(QStringLiteral("=Sheet1!A1"));
  ThxSpreadSheetCell* bold = view.CreateCell(5, 0);
  bold->SetAsString(QStringLiteral("styled"));
  bold->Style().Font().SetStyle(TFontStyles{fsBold});
  bold->Style().Brush().SetBackgroundColor(clYellow);
  view.Containers().AddCommentContainer(bold)->TextBox().SetTextAsString(QStringLiteral("a note"));
  view.Columns().CreateItem(2)->SetVisible(false);
  view.Columns().CreateItem(3)->SetSize(100);
  view.Rows().CreateItem(5)->SetSize(30);
  view.CreateCell(5, 3)->SetAsString(QStringLiteral("after hidden"));

  const QString document = Write(*spreadSheet);
  const QString compact = document.simplified().replace(QStringLiteral("> <"), QStringLiteral("><"));
  EXPECT_TRUE(document.contains(QStringLiteral("<Data ss:Type=\"Number\">0.3333333333333333</Data>")));
  EXPECT_TRUE(document.contains(QStringLiteral("<Data ss:Type=\"Number\">12345.678</Data>")));
  EXPECT_TRUE(document.contains(QStringLiteral("ss:Formula=\"=R[-1]C[-1]*3\"")));
  EXPECT_TRUE(document.contains(QStringLiteral("<Data ss:Type=\"Error\">#DIV/0!</Data>")));
  EXPECT_TRUE(document.contains(QStringLiteral("ss:MergeAcross=\"1\" ss:MergeDown=\"1\"")));  // column C is hidden
  EXPECT_TRUE(compact.contains(QStringLiteral("ss:Index=\"3\"><Data ss:Type=\"String\">after hidden")));
  EXPECT_FALSE(document.contains(QStringLiteral("Sheet1!A1")));
  EXPECT_FALSE(document.contains(QStringLiteral("#010203")));
  EXPECT_EQ(document.count(QStringLiteral("ss:HRef=")), 1);

  QTemporaryDir dir;
  const QString fileName = dir.filePath(QStringLiteral("book.xml"));
  QFile file(fileName);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(document.toUtf8());
  file.close();
  if (!FindTool(QStringLiteral("xmllint")).isEmpty()) {
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), fileName});
    lint.waitForFinished(30000);
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
  }

  // Opening the file finds the format by content.
  auto copy = ThxCustomSpreadSheet::Create();
  copy->LoadFromFile(fileName);
  ThxSpreadSheetTableView& read = *copy->ActiveSheetAsTable();
  EXPECT_EQ(read.GetCell(0, 0)->AsFloat(), 1.0 / 3);
  EXPECT_EQ(read.GetCell(0, 1)->AsFloat(), 12345.678);
  EXPECT_EQ(read.GetCell(1, 0)->AsBoolean(), true);
  EXPECT_EQ(read.GetCell(1, 1)->AsFormula()->AsText(), QStringLiteral("=A1*3"));
  EXPECT_EQ(read.GetCell(2, 0)->AsError(), ecNA);
  // Hidden columns are left out: what was column D is column C now.
  ASSERT_NE(read.GetCell(1, 2), nullptr);
  EXPECT_TRUE(read.GetCell(1, 2)->IsFormula());
  EXPECT_EQ(Text(read, 1, 2), QStringLiteral("#DIV/0!"));
  EXPECT_EQ(Text(read, 0, 2), QStringLiteral("a < b & \"c\""));
  EXPECT_EQ(Text(read, 5, 2), QStringLiteral("after hidden"));
  ASSERT_NE(read.MergedCells().FindCell(2, 1), nullptr);
  EXPECT_EQ(read.MergedCells().FindCell(2, 1)->Area(), TRect(1, 2, 2, 3));
  // The merge's bottom border reaches its bottom row again.
  EXPECT_EQ(read.GetActualCellStyleHandle(3, 2)->Borders()->BorderStyle(bBottom), sscbsThick);
  EXPECT_EQ(read.Hyperlinks().FindItem(4, 0)->Value(), QStringLiteral("https://example.com/a?b=1&c=2"));
  EXPECT_EQ(read.Hyperlinks().FindItem(4, 1), nullptr);
  EXPECT_TRUE(read.GetCell(5, 0)->StyleHandle()->Font()->Style().Contains(fsBold));
  EXPECT_EQ(read.GetCell(5, 0)->StyleHandle()->Brush()->BackgroundColor(), clYellow);
  ASSERT_NE(read.Containers().FindCommentContainer(5, 0), nullptr);
  EXPECT_EQ(read.Containers().FindCommentContainer(5, 0)->TextBox().TextAsString(), QStringLiteral("a note"));
  EXPECT_EQ(read.Columns().GetItemSize(2), 100);
  EXPECT_EQ(read.Rows().GetItemSize(5), 30);
}

TEST(XMLSSReader, DateTimesKeepTheirExactValue)
{
  // Not rounded to a billionth of a day: a saved copy shows 12:30 in another program, not 12:29.
  auto book = Load(Document(QStringLiteral("<Row><Cell><Data ss:Type=\"DateTime\">1899-12-31T12:30:00.000</Data></Cell>"
                                           "<Cell><Data ss:Type=\"DateTime\">2024-03-15T14:30:00.000</Data></Cell>"
                                           "<Cell><Data ss:Type=\"DateTime\">2024-03-15T14:30:15.500</Data></Cell></Row>")));
  const ThxSpreadSheetTableView& view = *Table(*book);
  EXPECT_EQ(view.GetCell(0, 0)->AsFloat(), 12.5 / 24);
  EXPECT_EQ(view.GetCell(0, 1)->AsFloat(), 45366 + 14.5 / 24);
  EXPECT_EQ(view.GetCell(0, 2)->AsFloat(), 45366 + (14.5 * 3600 + 15.5) / 86400);
}

TEST(XMLSSReader, ReadsWhatOtherProgramsWriteDespiteSingleFlaws)
{
  // Hand-written as Excel writes it; the values are those LibreOffice reads from it. The file
  // holds a style without an ID, workbook names before the sheets they name, a print title of
  // one whole row and a formula that does not parse.
  const QString path = SourceDir() + QStringLiteral("/tests/data/xmlss/excel_flaws.xml");
  auto S = ThxCustomSpreadSheet::Create();
  ASSERT_NO_THROW(S->LoadFromFile(path));
  ThxSpreadSheetTableView& view = *Table(*S);
  S->FormulaController().Calculate();
  // Names resolve against the sheets that follow them.
  ASSERT_TRUE(view.GetCell(0, 2)->IsFormula());
  EXPECT_DOUBLE_EQ(view.GetCell(0, 2)->AsFormula()->ActualValue().ToDouble(), 1);
  EXPECT_DOUBLE_EQ(view.GetCell(1, 2)->AsFormula()->ActualValue().ToDouble(), 5);
  // The formula that does not parse keeps its stored value.
  EXPECT_FALSE(view.GetCell(2, 2)->IsFormula());
  EXPECT_DOUBLE_EQ(view.GetCell(2, 2)->AsFloat(), 7);
  // Typed numbers as written: under a text format, below 1E-16, beyond 15 digits.
  EXPECT_EQ(view.GetCell(2, 0)->DataType(), cdtFloat);
  EXPECT_DOUBLE_EQ(view.GetCell(2, 0)->AsFloat(), 42);
  EXPECT_DOUBLE_EQ(view.GetCell(3, 0)->AsFloat(), 1E-20);
  EXPECT_DOUBLE_EQ(view.GetCell(4, 1)->AsFloat(), 123456789012345678.0);
  // Before 1899-12-30 the time of day still counts forward; 1900-02-28 is no leap day.
  EXPECT_DOUBLE_EQ(view.GetCell(3, 1)->AsFloat(), -1.75);
  EXPECT_EQ(Text(view, 4, 2), QStringLiteral("1900-02-28 12:00"));
  // White space inside the data is the text's own.
  EXPECT_EQ(view.GetCell(3, 2)->AsString(), QStringLiteral("  bold red"));
  EXPECT_EQ(view.GetCell(4, 0)->AsString(), QStringLiteral("   "));
  // A comment whose data has no prefix.
  ThxSpreadSheetCommentContainer* comment = view.Containers().FindCommentContainer(3, 2);
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->TextBox().TextAsString(), QStringLiteral("Note: check"));
  // The print title and the frozen panes.
  EXPECT_EQ(view.OptionsPrint().Source().RowsToRepeat().Rect(), TRect(0, 0, hxSpreadSheetMaxColumnIndex, 0));
  EXPECT_EQ(view.FrozenRow(), 0);
  EXPECT_EQ(view.FrozenColumn(), 0);
  // A reader that takes warnings as failures names the formula it could not read.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  auto strict = ThxCustomSpreadSheet::Create();
  hxMemoryStream stream(file.readAll());
  auto reader = std::make_unique<ThxSpreadSheetXMLSSReader>(strict.get(), &stream);
  reader->Initialize();
  reader->SetIgnoreMessages({});
  EXPECT_TRUE(Message([&] { reader->ReadData(); }).contains(QStringLiteral("=SUM(R[-2]C[-1],R[-1]C[-1]))")));
}

TEST(XMLSSReader, NumbersBeyondADoubleAreNumErrorsAndTold)
{
  // Number data too large for a double (they became texts) are the number that is none, a
  // formula's stored result too; one too near zero is zero.
  QTemporaryDir dir;
  const QString fileName = dir.filePath(QStringLiteral("beyond.xml"));
  QFile file(fileName);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(Document(QStringLiteral("<Row><Cell><Data ss:Type=\"Number\">1e999</Data></Cell>"
                                     "<Cell><Data ss:Type=\"Number\"> -1E400 </Data></Cell>"
                                     "<Cell ss:Formula=\"=NOSUCHFUNCTION(1)\"><Data ss:Type=\"Number\">1.8e308</Data></Cell>"
                                     "<Cell><Data ss:Type=\"Number\">1e-400</Data></Cell><Cell><Data ss:Type=\"String\">1e999</Data></Cell></Row>")));
  file.close();
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  QString told;
  spreadSheet->OnLoadWarnings = [&told](ThxCustomSpreadSheet*, const QString& AMessage) { told += AMessage; };
  spreadSheet->LoadFromFile(fileName);
  ThxSpreadSheetTableView& view = *Table(*spreadSheet);
  for (int column = 0; column < 3; ++column) {
    ThxSpreadSheetCell* cell = view.GetCell(0, column);
    ASSERT_NE(cell, nullptr) << column;
    EXPECT_EQ(cell->IsFormula() ? cell->AsFormula()->ActualErrorCode() : cell->AsError(), ecNUM) << column;
  }
  ASSERT_EQ(view.GetCell(0, 3)->DataType(), cdtFloat);
  EXPECT_EQ(view.GetCell(0, 3)->AsFloat(), 0);
  EXPECT_EQ(view.GetCell(0, 4)->AsString(), QStringLiteral("1e999"));
  EXPECT_TRUE(told.contains(QStringLiteral("- The number in 'S'!A1 is too large (1e999); the cell shows #NUM!\n"
                                           "  The number in 'S'!B1 is too large (-1E400); the cell shows #NUM!\n"
                                           "  The number in 'S'!C1 is too large (1.8e308); the cell shows #NUM!")))
    << told.toStdString();
}

TEST(XMLSSReader, ControlCharactersXMLDoesNotAllowAreTakenOutOfTheTexts)
{
  // Hand-written as other programs write texts with control characters: a bell as a reference, a
  // NUL byte, a unit separator as a hexadecimal reference. LibreOffice opens it (keeping them);
  // here they are taken out of the texts, and the load says so. Tab and line feed, and the text
  // of a reference written as text, stay.
  const QString path = SourceDir() + QStringLiteral("/tests/data/xmlss/control_characters.xml");
  auto S = ThxCustomSpreadSheet::Create();
  S->LoadFromFile(path);
  ThxSpreadSheetTableView& view = *Table(*S);
  QStringList texts;
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 2; ++column) texts << view.GetCell(row, column)->AsString();
  EXPECT_EQ(texts.join(u'|'), QStringLiteral("bellrings|1|nulbyte|2|unitseparator|tab\tand\nline &#7;"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  auto strict = ThxCustomSpreadSheet::Create();
  hxMemoryStream stream(file.readAll());
  auto reader = std::make_unique<ThxSpreadSheetXMLSSReader>(strict.get(), &stream);
  reader->Initialize();
  reader->SetIgnoreMessages({});
  EXPECT_EQ(Message([&] { reader->ReadData(); }),
            QStringLiteral("The document holds 3 control characters that XML does not allow; they were removed from its texts"));
}

TEST(XMLSSReader, WhiteSpaceCountsWithinValuesOnly)
{
  // Indented markup, with runs of white space alone in a value, in its formatted parts and in the
  // split of the panes: those are the value's; the indentation is nobody's.
  const QString rows = QStringLiteral(
    "\n  <Row>\n    <Cell>\n      <Data ss:Type=\"String\"><B> </B><I>x</I> <Font html:Color=\"#FF0000\"> <U>y</U></Font></Data>\n"
    "    </Cell>\n    <Cell>\n      <Data ss:Type=\"String\">  </Data>\n    </Cell>\n"
    "    <Cell>\n      <Data ss:Type=\"Number\"> 12 </Data>\n    </Cell>\n"
    "    <Cell>\n      <Data ss:Type=\"String\">a<B>b</B>\n<I>c</I></Data>\n      <Comment>\n        <ss:Data><B>n</B> <I>o</I></ss:Data>\n      </Comment>\n    </Cell>\n"
    "  </Row>\n");
  QByteArray xml = Document(rows);
  xml.replace("</Table>", "</Table>\n  <WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">\n    <FreezePanes/>\n"
                          "    <SplitHorizontal>2<X/> <Y/>1</SplitHorizontal>\n    <SplitVertical>\n      1\n    </SplitVertical>\n"
                          "  </WorksheetOptions>\n");
  auto S = Load(xml);
  ThxSpreadSheetTableView& view = *Table(*S);
  EXPECT_EQ(view.GetCell(0, 0)->AsString(), QStringLiteral(" x  y"));
  EXPECT_EQ(view.GetCell(0, 1)->AsString(), QStringLiteral("  "));
  EXPECT_EQ(view.GetCell(0, 2)->AsFloat(), 12);
  EXPECT_EQ(view.GetCell(0, 3)->AsString(), QStringLiteral("ab\nc"));
  ThxSpreadSheetCommentContainer* comment = view.Containers().FindCommentContainer(0, 3);
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->TextBox().TextAsString(), QStringLiteral("n o"));
  EXPECT_EQ(view.GetCell(1, 0), nullptr);
  // "2 1" is no count of rows: the panes split at the column only.
  EXPECT_EQ(view.FrozenRow(), -1);
  EXPECT_EQ(view.FrozenColumn(), 0);
}

TEST(XMLSSReader, StylesWithoutAnIDOrTwiceDefinedDoNotRefuseTheDocument)
{
  auto S = Load(Document(QStringLiteral("<Row><Cell ss:StyleID=\"a\"><Data ss:Type=\"Number\">1</Data></Cell></Row>"),
                         QStringLiteral("<Style><Font ss:Bold=\"1\"/></Style><Style ss:ID=\"a\"><Font ss:Italic=\"1\"/></Style>"
                                        "<Style ss:ID=\"a\"><Font ss:Bold=\"1\"/></Style>")));
  const ThxSpreadSheetCellStyleHandle* style = Table(*S)->GetCell(0, 0)->StyleHandle();
  EXPECT_TRUE(style->Font()->Style().Contains(fsItalic));
  EXPECT_FALSE(style->Font()->Style().Contains(fsBold));
}

TEST(XMLSSReader, FormulasTheEngineCannotComputeKeepTheirStoredValues)
{
  // Hand-written as Excel writes it: functions the engine has no implementation of, with the
  // results the file stored, and the cells that depend on them.
  auto S = ThxCustomSpreadSheet::Create();
  ASSERT_NO_THROW(S->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/xmlss/stored_results.xml")));
  ThxSpreadSheetTableView& view = *Table(*S);
  S->FormulaController().Calculate();
  const char* const shown[] = {"XIV", "6", "7", "3"};
  for (int column = 0; column < 4; ++column) {
    ASSERT_TRUE(view.GetCell(0, column)->IsFormula()) << column;
    EXPECT_EQ(Text(view, 0, column), QString::fromUtf8(shown[column])) << column;
  }
  // A name and a formula of one whole column read back as that column.
  EXPECT_EQ(Text(view, 0, 4), QStringLiteral("9"));
  EXPECT_EQ(Text(view, 0, 5), QStringLiteral("9"));
  EXPECT_EQ(S->DefinedNames().GetItemByName(QStringLiteral("Seventh"), nullptr)->Reference(), QStringLiteral("=sheet2!$G:$G"));
  EXPECT_EQ(view.GetCell(0, 5)->AsFormula()->AsText(), QStringLiteral("=SUM(sheet2!$G:$G)"));
  // Saved again, the values go with the formulas.
  const QString written = Write(*S);
  EXPECT_TRUE(written.contains(QStringLiteral("<Data ss:Type=\"String\">XIV</Data>"))) << written.toStdString();
  EXPECT_TRUE(written.contains(QStringLiteral("<Data ss:Type=\"Number\">7</Data>"))) << written.toStdString();
  // An array constant of 256 items is read as the formula it is, and the rest is read too (a
  // formula over the size limits is the next test's).
  EXPECT_TRUE(view.GetCell(1, 0)->IsFormula());
  EXPECT_EQ(Text(view, 1, 0), QStringLiteral("256"));
  EXPECT_EQ(Text(view, 1, 1), QStringLiteral("after"));
}

TEST(XMLSSReader, AFormulaOverTheLimitsIsNamedBrieflyAndTheRestIsRead)
{
  // A formula of a million characters.
  const QString formula = QStringLiteral("=1") + QString(1000000, u'+').replace(QStringLiteral("+"), QStringLiteral("+1")).left(1000008);
  const QByteArray xml = Document(QStringLiteral("<Row><Cell ss:Formula=\"%1\"><Data ss:Type=\"Number\">5</Data></Cell>"
                                                 "<Cell ss:Formula=\"=RC[-1]*2\"><Data ss:Type=\"Number\">10</Data></Cell></Row>")
                                    .arg(formula));
  auto S = Load(xml);
  S->FormulaController().Calculate();
  EXPECT_EQ(Text(*Table(*S), 0, 0), QStringLiteral("5"));
  EXPECT_EQ(Text(*Table(*S), 0, 1), QStringLiteral("10"));
  // A reader that takes warnings as failures says why, quoting the formula's start only.
  auto strict = ThxCustomSpreadSheet::Create();
  hxMemoryStream stream(xml);
  auto reader = std::make_unique<ThxSpreadSheetXMLSSReader>(strict.get(), &stream);
  reader->Initialize();
  reader->SetIgnoreMessages({});
  const QString message = Message([&] { reader->ReadData(); });
  EXPECT_TRUE(message.contains(QStringLiteral("too long"))) << message.left(300).toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("=1+1+1"))) << message.left(300).toStdString();
  EXPECT_LT(message.size(), 400);
}
