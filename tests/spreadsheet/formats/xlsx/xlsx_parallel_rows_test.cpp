// A large sheet's rows read on every core give the workbook the XML reader alone gives: the same
// cells, formulas, row settings, errors and first warning, whatever the part holds and wherever its
// pieces are cut.
#include "spreadsheet/formats/xlsx/xlsx_sheet_rows_scanner.h"
#include "spreadsheet/formats/xlsx/xlsx_worksheet_reader.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_test_support.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_writer_test_support.h"

#include <QDirIterator>

#include <gtest/gtest.h>

using namespace xlsxtest;

namespace {

// The workbook as text, or the message that ended its load; with AFirstMessage also the first
// warning or error, which ends a load that ignores none.
QString LoadedText(const QByteArray& APackage, bool AFirstMessage)
{
  // The text is declared outside the try so that a finished load and a refused one both reach the
  // return below. A refusal is a result to compare like any other, not a test failure.
  QString text;
  try {
    // The book lives only inside the try, so it is gone before the package is handed on for its
    // first message. Turning it into text stays inside too: an EhxException thrown there is
    // recorded the same way as one thrown by the load.
    const std::unique_ptr<ThxCustomSpreadSheet> book = Load(APackage);
    text = xlsxwritetest::WorkbookText(*book);
  } catch (const EhxException& E) {
    // The message is part of the compared text, so both ways must refuse a package with the same
    // words. The prefix keeps a message from being taken for workbook text.
    text = QStringLiteral("refused: ") + E.Message();
  }
  // The first message comes from the package bytes, not from the book above, so it can be had even
  // when the load was refused.
  return AFirstMessage ? text + FirstMessageLine(APackage) : text;
}

// Loads through the XML reader alone, then with the rows scanned in pieces of each size.
struct TBothWays {
  // The reference result. No expected text is written down anywhere in these tests; the scanned
  // results are held against this one.
  QString General;
  std::vector<QString> Scanned;  // one per piece size
  // A sum over all the piece sizes, not a count for one load. It shows whether the scanner took
  // part at all, which equal texts alone cannot show.
  qint64 RowsScanned = 0;
};

// The order matters: the reference is loaded first under a threshold no test part reaches, then
// the threshold drops and the sizes are tried in turn. Scanned keeps the order of APieceSizes, so
// index i belongs to the i-th size.
TBothWays LoadBothWays(const QByteArray& APackage, std::initializer_list<qsizetype> APieceSizes, bool AFirstMessage = true)
{
  TBothWays result;
  // About 1.1e12, far above the size of a sheet used here, so the rows stay with the XML reader.
  // The cast comes before the shift because a plain int cannot be shifted by 40.
  ThxXLSXWorksheetReader::SetParallelRowsSize(qint64(1) << 40);
  result.General = LoadedText(APackage, AFirstMessage);
  // The lowest positive threshold, so that even the sheets of a few dozen rows built below qualify
  // for scanning.
  ThxXLSXWorksheetReader::SetParallelRowsSize(1);
  // RowsGiven is a running total that earlier tests have already raised, so only the difference
  // from this starting value belongs to this call.
  const qint64 before = ThxXLSXSheetRowsScanner::RowsGiven();
  for (const qsizetype size : APieceSizes) {
    ThxXLSXSheetRowsScanner::SetPieceSize(size);
    result.Scanned.push_back(LoadedText(APackage, AFirstMessage));
  }
  result.RowsScanned = ThxXLSXSheetRowsScanner::RowsGiven() - before;
  // Both settings belong to the classes, not to an object, so a value left behind would carry over
  // into later tests of the same process.
  ThxXLSXSheetRowsScanner::SetPieceSize(0);
  ThxXLSXWorksheetReader::SetParallelRowsSize(0);
  return result;
}

// Rows AFrom..ATo of numbers, shared strings, Booleans, styled formulas with their results.
QByteArray PlainRows(int AFrom, int ATo)
{
  // For r = 4 the row holds A4 = 1, shared string 1, FALSE, A4*2 with the result 2, and B4&"!"
  // with the stored result x. That x is deliberately not what the formula would give, so a stored
  // text and a calculated one can be told apart.
  QByteArray rows;
  for (int r = AFrom; r <= ATo; ++r) {
    const QByteArray n = QByteArray::number(r);
    // The remainder by 3 stays within the three shared strings of PackageOf, and s="1" names the
    // second of its two cell formats, 0.000. Changing either table there means changing these
    // numbers too.
    rows += "<row r=\"" + n + "\" spans=\"1:5\"><c r=\"A" + n + "\"><v>" + QByteArray::number(r * 0.25) + "</v></c><c r=\"B" + n +
            "\" t=\"s\"><v>" + QByteArray::number(r % 3) + "</v></c><c r=\"C" + n + "\" t=\"b\"><v>" + QByteArray::number(r % 2) +
            "</v></c><c r=\"D" + n + "\" s=\"1\"><f>A" + n + "*2</f><v>" + QByteArray::number(r * 0.5) + "</v></c><c r=\"E" + n +
            "\" t=\"str\"><f>B" + n + "&amp;\"!\"</f><v>x</v></c></row>\n";
  }
  return rows;
}

// The shared parts are small on purpose: string indexes 0 to 2 and style indexes 0 and 1 exist.
// Cases that use string 99 or styles 7, 12 and -1 are therefore out of range.
QByteArray PackageOf(const QByteArray& ASheet)
{
  Package package;
  package.SharedStrings =
    "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"3\" uniqueCount=\"3\">"
    "<si><t>zero</t></si><si><t> one </t></si><si><t>two</t></si></sst>";
  package.Styles = "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                   "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></numFmts>"
                   "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
                   "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
                   "<borders count=\"1\"><border/></borders><cellStyleXfs count=\"1\"><xf/></cellStyleXfs>"
                   "<cellXfs count=\"2\"><xf/><xf numFmtId=\"164\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
  package.AddSheet(QStringLiteral("Sheet1"), ASheet);
  return package.Build();
}

}  // namespace

// Each case is compared with what the XML reader makes of the same bytes, so malformed XML is as
// good a case as valid XML. A new case needs a name and a fragment, but no expected result.
TEST(XLSXParallelRows, EveryShapeLoadsAsTheXmlReaderLoadsIt)
{
  // What comes among plain rows 1-30 and 41-60 (rows 31-40 hold it); the pieces are cut at many
  // places around it.
  struct TCase {
    const char* Name;
    // Raw XML put straight between the two plain blocks. It need not be one whole row or balanced,
    // and it may name an earlier row again, as the case with row 20 does.
    QByteArray Middle;
  };
  // When adding bytes as hex escapes, mind the character that follows: an escape takes in every
  // hex digit after it, so a letter from a to f there needs a split literal.
  const std::vector<TCase> cases = {
    {"plain", PlainRows(31, 40)},
    {"comment between rows", "<!-- a comment --><row r=\"31\"><c r=\"A31\"><v>1</v></c></row>"},
    {"CDATA value", "<row r=\"31\"><c r=\"A31\"><v><![CDATA[12]]></v></c></row>"},
    {"inline string", "<row r=\"31\"><c r=\"A31\" t=\"inlineStr\"><is><t> a  b </t></is></c></row>"},
    {"inline strings of every form",
     "<row r=\"31\"><c r=\"A31\" t=\"inlineStr\"><is><t> </t></is></c><c r=\"B31\" t=\"inlineStr\"><is>\r\n <t xml:space=\"preserve\">a\r\nb\rc </t>\n</is></c>"
     "<c r=\"C31\" t=\"inlineStr\"><is/></c><c r=\"D31\" t=\"inlineStr\"><is><t/></is></c><c r=\"E31\" s=\"1\" t=\"inlineStr\"><is><t>x_x000D_y&amp;&#10;</t></is></c>"
     "<c r=\"F31\"><is><t>\xC3\xA9t\xC3\xA9</t></is></c><c r=\"G31\" t=\"inlineStr\"><is><t>\r\n\t</t></is></c></row>"
     "<row r=\"32\"><c r=\"A32\" t=\"inlineStr\"><is><t>two</t><t> texts</t></is></c></row>"
     "<row r=\"33\"><c r=\"A33\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t>rich</t></r></is></c></row>"
     "<row r=\"34\"><c r=\"A34\" t=\"inlineStr\"><v>1</v><is><t>after a value</t></is></c><c r=\"B34\" t=\"inlineStr\"><is><t>a</t></is><v>2</v></c></row>"
     "<row r=\"35\"><c r=\"A35\" t=\"inlineStr\"><is><t>a</t><rPh sb=\"0\" eb=\"1\"><t>b</t></rPh></is></c></row>"},
    {"prefixed cell", "<row r=\"31\"><x:c xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" r=\"A31\"><x:v>3</x:v></x:c></row>"},
    {"xml:space", "<row r=\"31\"><c r=\"A31\" t=\"str\" xml:space=\"preserve\"><v> 7 </v></c></row>"},
    {"references in formula and value",
     "<row r=\"31\"><c r=\"A31\" t=\"str\"><f>IF(B1&gt;0,&quot;a&amp;b&quot;,&#65;&#x42;)</f><v>a&amp;b</v></c></row>"},
    {"escapes", "<row r=\"31\"><c r=\"A31\" t=\"str\"><v>a_x000D_b</v></c><c r=\"B31\"><f>\"x_x0009_\"</f></c></row>"},
    {"value before formula", "<row r=\"31\"><c r=\"A31\"><v>2</v><f>1+1</f></c></row>"},
    {"no references", "<row><c><v>1</v></c><c t=\"s\"><v>2</v></c></row><row><c s=\"1\"/><c><v>5</v></c></row>"},
    {"bad row numbers", "<row r=\"0\"><c><v>1</v></c></row><row r=\"abc\"><c><v>2</v></c></row><row r=\"99999999\"><c r=\"A1\"><v>3</v></c></row>"},
    {"row read twice", "<row r=\"20\"><c r=\"B20\"><v>9</v></c><c r=\"F20\"><v>8</v></c></row>"},
    {"cell read twice", "<row r=\"31\"><c r=\"A31\"><v>1</v></c><c r=\"A31\"><v>2</v></c></row>"},
    {"bad references", "<row r=\"31\"><c r=\"A0\"><v>1</v></c><c r=\"XFE31\"><v>2</v></c><c r=\"$B$31\"><v>3</v></c><c r=\"b31\"><v>4</v></c></row>"},
    {"errors and dates", "<row r=\"31\"><c r=\"A31\" t=\"e\"><v>#DIV/0!</v></c><c r=\"B31\" t=\"d\"><v>2024-02-29T12:00:00</v></c>"
                         "<c r=\"C31\" t=\"e\"><v>#NOPE</v></c><c r=\"D31\" t=\"s\"><v>99</v></c><c r=\"E31\" t=\"b\"><v>true</v></c></row>"},
    {"not a number", "<row r=\"31\"><c r=\"A31\" t=\"n\"><v>abc</v></c></row>"},
    {"untyped text", "<row r=\"31\"><c r=\"A31\"><v>abc</v></c><c r=\"B31\"><v> 12 </v></c><c r=\"C31\"><v>1e999</v></c></row>"},
    {"shared and array formulas",
     "<row r=\"31\"><c r=\"A31\"><f t=\"shared\" ref=\"A31:A33\" si=\"0\">B31*2</f><v>0</v></c></row>"
     "<row r=\"32\"><c r=\"A32\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row><row r=\"33\"><c r=\"A33\"><f t=\"SHARED\" si=\" 0 \"/></c>"
     "<c r=\"B33\"><f t=\"array\" ref=\"B33:B34\">A1:A2*2</f><v>1</v></c></row>"},
    {"white space", "<row r=\"31\">\r\n  <c r=\"A31\" t=\"str\">\r\n <f>1+\r\n2</f>\r\n<v>  </v></c>\t<c r=\"B31\"><v/></c><c r=\"C31\" t=\"s\"><v/></c></row>\r\n"},
    {"text between cells", "<row r=\"31\"><c r=\"A31\"><v>1</v></c>junk</row>"},
    {"row settings", "<row r=\"31\" ht=\"30\" customHeight=\"1\" hidden=\"true\" outlineLevel=\"2\" customFormat=\"1\" s=\"1\" x14ac:dyDescent=\"0.25\">"
                     "<c r=\"A31\"><v>1</v></c></row><row r=\"32\" hidden=\" TRUE \" outlineLevel=\"x\" ht=\"abc\" s=\"7\" customFormat=\"1\"/>"
                     "<row r=\"33\" spans=\"2:1\" ht=\" 12.5 \"/>"},
    {"odd attribute values", "<row r=\" 31 \"><c r=\"A31\" s=\" 1 \" t=\" s \"><v>1</v></c><c r=\"B31\" s=\"-1\"><v>2</v></c>"
                             "<c r=\"C31\" s=\"12\"><v>3</v></c><c r=\"D31\" t=\"\"><v>4</v></c></row>"},
    {"unknown elements", "<row r=\"31\"><c r=\"A31\"><v>1</v><extLst/></c><ext/></row>"},
    {"non-ASCII text", "<row r=\"31\"><c r=\"A31\" t=\"str\"><f>\"Grüße \xE2\x82\xAC\"</f><v>Grüße \xE2\x82\xAC</v></c></row>"},
    {"unclosed cell", "<row r=\"31\"><c r=\"A31\"><v>1</v></row>"},
    {"stray end tag", "</c><row r=\"31\"/>"},
    {"bad reference entity", "<row r=\"31\"><c r=\"A31\"><v>&bogus;</v></c></row>"},
    {"control character", "<row r=\"31\"><c r=\"A31\" t=\"str\"><v>a\x01</v></c></row>"},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    // The merged area lies in rows 50 and 51, inside the second plain block, so the settings read
    // after the rows meet cells that came after the odd fragment.
    const QByteArray package = PackageOf(Sheet(PlainRows(1, 30) + test.Middle + PlainRows(41, 60), "<sheetFormatPr defaultRowHeight=\"15\"/>",
                                               "<mergeCells count=\"1\"><mergeCell ref=\"A50:B51\"/></mergeCells>"));
    // Size 9 is less than the length of a plain row's start tag, so cuts fall within tags as well
    // as between rows. The row count checked below is the total over the four sizes, so 30 is a
    // floor for their sum.
    const TBothWays loaded = LoadBothWays(package, {0, 700, 150, 9});
    // The index in the failure text stands for the size: pieces 0 to 3 are 0, 700, 150 and 9.
    for (std::size_t i = 0; i < loaded.Scanned.size(); ++i)
      EXPECT_EQ(loaded.General, loaded.Scanned[i]) << "pieces " << i << "\n" << xlsxwritetest::TextDiff(loaded.General, loaded.Scanned[i]);
    // The plain rows before the odd ones are read ahead whatever follows them.
    EXPECT_GE(loaded.RowsScanned, 30);
  }
}

// Here the whole sheet part varies, not a fragment among the rows. Two things are checked: the
// texts agree, and the scanner took rows exactly where the case says so.
TEST(XLSXParallelRows, PartsOfOtherShapesGoToTheXmlReaderWhole)
{
  // Cases cut this text at a row's start tag. The search includes the closing quote of the number,
  // so looking for row 3 cannot stop at row 30; taking what is left of it keeps rows 1 and 2.
  const QByteArray rows = PlainRows(1, 40);
  const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
  struct TCase {
    const char* Name;
    QByteArray Sheet;
    // Whether at least one row is expected from the scanner. Where it is false, the count must be
    // zero at both piece sizes.
    bool Scanned;
  };
  // Two cases put 40 rows in a decoy element and rows 1 and 2 in the real sheetData, so taking the
  // decoy would show 40 rows for 2. The truncated case drops 40 bytes, which ends the part inside
  // the t attribute of E40. In the ISO-8859-1 case the byte E9 is a letter that would not be valid
  // UTF-8.
  const std::vector<TCase> cases = {
    {"declaration and BOM", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<worksheet " + ns + ">\n<sheetData>" + rows + "</sheetData></worksheet>", true},
    {"no declaration", "<worksheet " + ns + "><dimension ref=\"A1:E40\"/><sheetData>" + rows + "</sheetData></worksheet>", true},
    {"prefixed names", "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData>" +
                         QByteArray(rows).replace("<row", "<x:row").replace("</row", "</x:row").replace("<c ", "<x:c ").replace("</c>", "</x:c>")
                                          .replace("<v>", "<x:v>").replace("</v>", "</x:v>").replace("<f>", "<x:f>").replace("</f>", "</x:f>") +
                         "</x:sheetData></x:worksheet>", false},
    {"sheetData with an empty prefix", "<worksheet " + ns + "><:sheetData>" + rows + "</:sheetData><sheetData>" + rows.left(rows.indexOf("<row r=\"3\"")) +
                                         "</sheetData></worksheet>", true},
    {"comment before the rows", "<?xml version=\"1.0\"?><worksheet " + ns + "><!-- c --><sheetData>" + rows + "</sheetData></worksheet>", false},
    {"document type", "<?xml version=\"1.0\"?><!DOCTYPE worksheet><worksheet " + ns + "><sheetData>" + rows + "</sheetData></worksheet>", false},
    {"another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><worksheet " + ns + "><sheetData><row r=\"1\"><c r=\"A1\" t=\"str\"><v>caf\xE9</v></c></row>" +
                           rows.mid(rows.indexOf("<row r=\"2\"")) + "</sheetData></worksheet>", false},
    {"empty sheetData", "<worksheet " + ns + "><sheetData/><mergeCells><mergeCell ref=\"A1:B2\"/></mergeCells></worksheet>", false},
    {"sheetData deeper down", "<worksheet " + ns + "><extLst><sheetData>" + rows + "</sheetData></extLst><sheetData>" + rows.left(rows.indexOf("<row r=\"3\"")) + "</sheetData></worksheet>", true},
    {"xml:space on the root", "<worksheet " + ns + " xml:space=\"preserve\"><sheetData>" + rows + "</sheetData></worksheet>", false},
    {"truncated", "<worksheet " + ns + "><sheetData>" + rows.left(rows.size() - 40), true},
    {"two sheetData", "<worksheet " + ns + "><sheetData>" + rows.left(rows.indexOf("<row r=\"5\"")) + "</sheetData><sheetData>" +
                        rows.mid(rows.indexOf("<row r=\"30\"")) + "</sheetData></worksheet>", true},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    const TBothWays loaded = LoadBothWays(PackageOf(test.Sheet), {0, 300});
    for (const QString& scanned : loaded.Scanned) EXPECT_EQ(loaded.General, scanned) << xlsxwritetest::TextDiff(loaded.General, scanned);
    // Without this check the test would still pass if every part went to the XML reader, since
    // both texts would then come from the same code.
    EXPECT_EQ(loaded.RowsScanned > 0, test.Scanned) << loaded.RowsScanned;
  }
}

// Real files bring combinations the built cases lack. They are loaded at one piece size and
// without the first message, which keeps the work per file down but leaves warnings uncompared
// here.
TEST(XLSXParallelRows, CorpusFilesLoadAsTheXmlReaderLoadsThem)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  int files = 0;
  qint64 rows = 0;
  for (const QString& folder : {QStringLiteral("/xlsx-excel"), QStringLiteral("/xlsx-poi")}) {
    // The iterator is not told to enter subfolders, so only files lying directly in the two
    // folders count.
    QDirIterator it(corpus + folder, {QStringLiteral("*.xlsx"), QStringLiteral("*.xlsm")}, QDir::Files);
    while (it.hasNext()) {
      const QString path = it.next();
      SCOPED_TRACE(path.toStdString());
      // With one piece size, the list of scanned texts has a single entry, read as index 0 below.
      const TBothWays loaded = LoadBothWays(ReadFileBytes(path), {4096}, false);
      EXPECT_EQ(loaded.General, loaded.Scanned[0]) << xlsxwritetest::TextDiff(loaded.General, loaded.Scanned[0]);
      // Files whose rows the scanner leaves alone add nothing here, though they still count as
      // files.
      rows += loaded.RowsScanned;
      ++files;
    }
  }
  // These floors guard against an empty success: a folder moved or renamed would give no files and
  // no failed comparison, and a scanner that never ran would give equal texts but no rows.
  EXPECT_GT(files, 100);
  EXPECT_GT(rows, 10000);
}
