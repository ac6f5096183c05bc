// The parts the XLSX writer makes from small workbooks, and what reading them back gives.
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_selection.h"
#include "spreadsheet/core/model/protection/spreadsheet_workbook_protection.h"
#include "spreadsheet/formats/xlsx/xlsx_worksheet_writer.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_writer_test_support.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cmath>

using namespace xlsxwritetest;

namespace {
// Sheets are named from 1 while their index starts at 0, so Sheet(1) is "Sheet2" in the checks
// below.
std::unique_ptr<ThxCustomSpreadSheet> NewWorkbook(int ASheets = 1)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  for (int i = 0; i < ASheets; ++i) spreadSheet->AddSheet(QStringLiteral("Sheet%1").arg(i + 1));
  return spreadSheet;
}

std::unique_ptr<ThxCustomSpreadSheet> Reload(const QByteArray& APackage) { return xlsxtest::Load(APackage); }

QString Sheet1(const QByteArray& APackage) { return Part(APackage, QStringLiteral("xl/worksheets/sheet1.xml")); }

// The workbook read back from the package describes as the one saved.
::testing::AssertionResult ReadsBackAs(const QByteArray& APackage, const QString& AExpected)
{
  // The comparison is on the full text description of the workbook, so a property that the
  // description includes is covered without a check of its own. Returning an AssertionResult lets
  // EXPECT_TRUE print the difference instead of a bare "false".
  const QString actual = WorkbookText(*Reload(APackage));
  if (actual == AExpected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "read back differs:\n" << TextDiff(AExpected, actual);
}
}  // namespace

TEST(XLSXWriterParts, PackagePartsRelationshipsAndContentTypes)
{
  // Two sheets, so that the numbering of parts and relationship ids can be seen to advance.
  auto spreadSheet = NewWorkbook(2);
  Table(*spreadSheet, 0)->CreateCell(0, 0)->SetAsString(QStringLiteral("x"));
  const QByteArray package = Save(*spreadSheet);
  const QStringList names = PartNames(package);
  for (const char* name : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/sharedStrings.xml", "xl/styles.xml", "xl/workbook.xml",
                           "xl/_rels/workbook.xml.rels", "_rels/.rels", "[Content_Types].xml"})
    EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
  // The content types part lists the other parts, and it is the last one in the package.
  EXPECT_EQ(names.last(), QStringLiteral("[Content_Types].xml"));
  // Relationship parts come right after their part.
  EXPECT_EQ(names.indexOf(QStringLiteral("xl/_rels/workbook.xml.rels")), names.indexOf(QStringLiteral("xl/workbook.xml")) + 1);

  const QString rels = Part(package, QStringLiteral("xl/_rels/workbook.xml.rels"));
  // Targets are relative to the folder of the workbook part, so "xl/" is absent here although the
  // part itself is "xl/worksheets/sheet1.xml".
  EXPECT_TRUE(rels.contains(QStringLiteral("Target=\"worksheets/sheet1.xml\""))) << rels.toStdString();
  EXPECT_TRUE(rels.contains(QStringLiteral("Target=\"styles.xml\"")));
  const QString workbook = Part(package, QStringLiteral("xl/workbook.xml"));
  EXPECT_TRUE(workbook.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><workbook xmlns=\"")));
  // The sheet id counts from 1, and the relationship id has to match the entry for that sheet in
  // the workbook's relationship part.
  EXPECT_TRUE(workbook.contains(QStringLiteral("<sheet name=\"Sheet2\" sheetId=\"2\" r:id=\"rId2\"/>"))) << workbook.toStdString();
  // A workbook without names must leave the element out altogether instead of writing an empty
  // one.
  EXPECT_FALSE(workbook.contains(QStringLiteral("definedNames")));
  EXPECT_TRUE(workbook.contains(QStringLiteral("<calcPr refMode=\"A1\"/>")));

  const QString types = Part(package, QStringLiteral("[Content_Types].xml"));
  // The image extensions are declared even though this workbook holds no picture.
  EXPECT_TRUE(types.contains(QStringLiteral("<Default Extension=\"png\" ContentType=\"image/png\"/><Default Extension=\"jpeg\"")));
  // Overrides name parts from the package root, with a leading slash, unlike the relationship
  // targets above.
  EXPECT_TRUE(types.contains(QStringLiteral("<Override PartName=\"/xl/worksheets/sheet1.xml\" "
                                            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>")));
  EXPECT_TRUE(types.contains(QStringLiteral("PartName=\"/xl/workbook.xml\" ContentType=\"") + hxXLSX::ContentTypeWorkbook));

  // The format must also recognise its own output from the stream content, without a file name to
  // go by.
  hxMemoryStream stream(package);
  EXPECT_TRUE(hxSpreadSheetFormatClass<ThxSpreadSheetXLSXFormat>()->CanReadFromStream(stream));
}

TEST(XLSXWriterParts, TemplateDiffersOnlyInWorkbookContentType)
{
  auto spreadSheet = NewWorkbook();
  Table(*spreadSheet, 0)->CreateCell(1, 1)->SetAsFloat(2);
  // Both packages come from the same unchanged workbook, and the second argument asks for a
  // template. A difference between them can therefore come from that flag alone.
  const QByteArray workbook = Save(*spreadSheet), templ = Save(*spreadSheet, true);
  const QStringList names = PartNames(workbook);
  // The lists are compared as they are, so the order of parts must agree too.
  EXPECT_EQ(names, PartNames(templ));
  for (const QString& name : names) {
    QString expected = Part(workbook, name);
    if (name == u"[Content_Types].xml") {
      expected.replace(hxXLSX::ContentTypeWorkbook, hxXLSX::ContentTypeTemplateWorkbook);
      // Guards the replacement itself: if the workbook's content type were not in the part,
      // nothing would be replaced and the comparison below would no longer test the template type.
      EXPECT_NE(expected, Part(workbook, name));
    }
    EXPECT_EQ(Part(templ, name), expected) << name.toStdString();
  }
}

TEST(XLSXWriterParts, VisibleSheetsHiddenStateAndNoVisibleSheet)
{
  auto spreadSheet = NewWorkbook(3);
  // The first and last sheets are hidden, leaving one visible sheet in the middle, the least a
  // workbook may have to be saved.
  spreadSheet->Sheet(0)->SetVisible(false);
  spreadSheet->Sheet(2)->SetVisible(false);
  const QByteArray package = Save(*spreadSheet);
  const QString workbook = Part(package, QStringLiteral("xl/workbook.xml"));
  EXPECT_TRUE(workbook.contains(QStringLiteral("<sheet name=\"Sheet1\" sheetId=\"1\" state=\"hidden\" r:id=\"rId1\"/>"))) << workbook.toStdString();
  // A hidden sheet still gets its own part; only its entry in the workbook carries the state.
  EXPECT_FALSE(Part(package, QStringLiteral("xl/worksheets/sheet3.xml")).isEmpty());
  auto loaded = Reload(package);
  ASSERT_EQ(loaded->SheetCount(), 3);
  EXPECT_FALSE(loaded->Sheet(0)->Visible());
  EXPECT_TRUE(loaded->Sheet(1)->Visible());

  // Hides the last visible sheet, so the same workbook that was saved a moment ago must now be
  // refused.
  spreadSheet->Sheet(1)->SetVisible(false);
  hxMemoryStream stream;
  try {
    hxSpreadSheetSaveToStream(*spreadSheet, stream, hxSpreadSheetFormatClass<ThxSpreadSheetXLSXFormat>());
    // Reached only if saving did not throw. FAIL leaves the test, so the checks after the block do
    // not run in that case.
    FAIL() << "saved without a visible sheet";
  } catch (const EhxSpreadSheetError& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Cannot save the document because none of its sheets are visible. Make at least one sheet visible "
                                          "and try again."));
  }
  // The refusal has to come before the first byte goes out, or the caller would be left with half
  // a package.
  EXPECT_EQ(stream.Size(), 0);
}

TEST(XLSXWriterParts, CellValuesAreWrittenByTypeAndReadBack)
{
  struct TCase {
    // Puts the value under test into the cell. The cell itself is made by the loop, at the same
    // place for each case.
    std::function<void(ThxSpreadSheetCell*)> Set;
    const char* Xml;  // the cell's element after r and s
  };
  // Numbers are written with as many digits as it takes to read back the same double: 0.1 + 0.2
  // needs seventeen, 1.0 / 3 gets by with sixteen. Currency and dates are plain numbers in the
  // file. The string case holds 0 because the value is an index into the shared strings, not the
  // text.
  const TCase cases[] = {
    {[](ThxSpreadSheetCell* C) { C->SetAsFloat(0.1 + 0.2); }, " t=\"n\"><v>0.30000000000000004</v></c>"},
    {[](ThxSpreadSheetCell* C) { C->SetAsFloat(1.0 / 3); }, " t=\"n\"><v>0.3333333333333333</v></c>"},
    {[](ThxSpreadSheetCell* C) { C->SetAsFloat(-1e300); }, " t=\"n\"><v>-1e+300</v></c>"},
    {[](ThxSpreadSheetCell* C) { C->SetAsInteger(42); }, " t=\"n\"><v>42</v></c>"},
    {[](ThxSpreadSheetCell* C) { C->SetAsCurrency(Currency::FromDouble(12.5)); }, " t=\"n\"><v>12.5</v></c>"},
    {[](ThxSpreadSheetCell* C) { C->SetAsDateTime(45000.5); }, " t=\"n\"><v>45000.5</v></c>"},
    {[](ThxSpreadSheetCell* C) { C->SetAsBoolean(true); }, " t=\"b\"><v>1</v></c>"},
    {[](ThxSpreadSheetCell* C) { C->SetAsBoolean(false); }, " t=\"b\"><v>0</v></c>"},
    {[](ThxSpreadSheetCell* C) { C->SetAsError(ecDivByZero); }, " t=\"e\"><v>#DIV/0!</v></c>"},
    {[](ThxSpreadSheetCell* C) { C->SetAsString(QStringLiteral(" a\tb_x0041_ ")); }, " t=\"s\"><v>0</v></c>"},
  };
  for (const TCase& item : cases) {
    // A new workbook for each case keeps them apart; the expected string index 0 depends on the
    // table being empty beforehand.
    auto spreadSheet = NewWorkbook();
    // Row 2 and column 1 counted from zero, which is the "B3" in the pattern below.
    ThxSpreadSheetCell* cell = Table(*spreadSheet, 0)->CreateCell(2, 1);
    item.Set(cell);
    const QString expectedText = CellText(cell);
    const QByteArray package = Save(*spreadSheet);
    const QString sheet = Sheet1(package);
    SCOPED_TRACE(item.Xml);
    // Numbers of some types get a number format of their own, so any style index.
    EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"B3\" s=\"\\d+\"") + QRegularExpression::escape(QString::fromLatin1(item.Xml)))))
      << sheet.toStdString();
    auto loaded = Reload(package);
    // Tested for null before use because a cell the writer had dropped would not exist in the
    // loaded sheet.
    ThxSpreadSheetCell* read = Table(*loaded, 0)->GetCell(2, 1);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(CellText(read), expectedText);
  }
  // The string's text keeps its tab and spaces and escapes what would read as an escape.
  auto spreadSheet = NewWorkbook();
  // "_x0041_" is the file format's way to write the character with code 41 hex, "A". The literal
  // text therefore has its first underscore written as "_x005F_", otherwise it would read back as
  // "A". The space attribute is needed because outer blanks may otherwise be dropped.
  Table(*spreadSheet, 0)->CreateCell(0, 0)->SetAsString(QStringLiteral(" a\tb_x0041_ "));
  EXPECT_TRUE(Part(Save(*spreadSheet), QStringLiteral("xl/sharedStrings.xml"))
                .contains(QStringLiteral("<si><t xml:space=\"preserve\"> a\tb_x005F_x0041_ </t></si>")));
}

TEST(XLSXWriterParts, FormulaCellsKeepTheirResults)
{
  // Each formula is typed into B3; its cell element carries the result's type and value.
  const struct {
    const char* Formula;
    // The attribute t tells the type of the result: "str" for text, "b" for a truth value, "e" for
    // an error. A numeric result has none, unlike a plain number cell, which is written with
    // t="n". Formula and text are both escaped for XML, so "&" becomes "&amp;". The last case
    // refers to an empty cell and yields 0.
    const char* Xml;  // the cell's element after r and s
  } cases[] = {
    {"=1/3", "><f>1/3</f><v>0.3333333333333333</v></c>"},
    {"=0.1+0.2", "><f>0.1+0.2</f><v>0.30000000000000004</v></c>"},
    {"=\"a\"&\"<b>\"", " t=\"str\"><f>\"a\"&amp;\"&lt;b&gt;\"</f><v>a&lt;b&gt;</v></c>"},
    {"=1<2", " t=\"b\"><f>1&lt;2</f><v>1</v></c>"},
    {"=1/0", " t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"},
    {"=A1", "><f>A1</f><v>0</v></c>"},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.Formula);
    auto spreadSheet = NewWorkbook();
    ThxSpreadSheetCell* cell = Table(*spreadSheet, 0)->CreateCell(2, 1);
    cell->SetText(QString::fromUtf8(item.Formula));
    // If the text were kept as a string, the checks below would be testing the wrong kind of cell,
    // so the case stops here.
    ASSERT_TRUE(cell->IsFormula());
    const QByteArray package = Save(*spreadSheet);
    const QString sheet = Sheet1(package);
    EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"B3\" s=\"\\d+\"") + QRegularExpression::escape(QString::fromUtf8(item.Xml)))))
      << sheet.toStdString();
    // Read back, the formula is the formula again.
    auto loaded = Reload(package);
    ThxSpreadSheetCell* read = Table(*loaded, 0)->GetCell(2, 1);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->IsFormula());
    // Compared with the original cell itself, so formula and result must both survive as CellText
    // shows them.
    EXPECT_EQ(CellText(read), CellText(cell));
  }
}

TEST(XLSXWriterParts, SharedStringsAreCollectedAcrossSheetsInFirstUseOrder)
{
  // Three cells hold two different strings. "y" comes first although it sorts after "x", so an
  // alphabetical table would fail.
  auto spreadSheet = NewWorkbook(2);
  Table(*spreadSheet, 0)->CreateCell(0, 0)->SetAsString(QStringLiteral("y"));
  Table(*spreadSheet, 0)->CreateCell(1, 0)->SetAsString(QStringLiteral("x"));
  Table(*spreadSheet, 1)->CreateCell(0, 0)->SetAsString(QStringLiteral("x"));
  const QByteArray package = Save(*spreadSheet);
  // Both counts are 2 although three cells use the table: the string used twice is counted once.
  EXPECT_TRUE(Part(package, QStringLiteral("xl/sharedStrings.xml"))
                .endsWith(QStringLiteral("<sst xmlns=\"") + hxXLSX::NamespaceMain + QStringLiteral("\" count=\"2\" uniqueCount=\"2\"><si><t>y</t></si><si><t>x</t></si></sst>")));
  // The second sheet refers to the same entry as A2 of the first sheet, index 1, so the table is
  // shared by the whole workbook.
  EXPECT_TRUE(Part(package, QStringLiteral("xl/worksheets/sheet2.xml")).contains(QStringLiteral("<c r=\"A1\" s=\"0\" t=\"s\"><v>1</v></c>")));
}

TEST(XLSXWriterParts, RichTextRunsAndTheirFonts)
{
  auto spreadSheet = NewWorkbook();
  ThxSpreadSheetFonts& fonts = spreadSheet->CellStyles().Fonts();
  auto bold = fonts.CreateFont();
  bold->SetName(QStringLiteral("Calibri"));
  bold->SetSize(11);
  bold->SetStyle(TFontStyles{fsBold, fsUnderline});
  bold->SetColor(hxRGB(255, 0, 0));
  // The pool takes over the font object and hands back a reference to the pooled one. The runs
  // below use that handle, and the charset is read from it later because the test does not set
  // one.
  const Ref<ThxSpreadSheetFontHandle> boldFont = fonts.AddFont(std::move(bold));
  ThxSpreadSheetSharedStringTable& table = spreadSheet->StringTable();
  // Makes a string with one formatted run that begins at AStart and goes on to the end. The table
  // takes ownership of the string, and the caller gets the reference the cells are set from.
  auto makeString = [&](const QString& AText, int AStart) {
    auto string = std::make_unique<ThxSpreadSheetFormattedSharedString>(AText);
    string->Runs().Add(AStart, boldFont.Get());
    return table.Add(std::move(string));
  };
  // Run positions count from 1. A start of 1 covers all of "AB" and gives a single run; a start of
  // 2 leaves "A" without a format of its own and puts "B" in a second run. The two strings have
  // equal text, so the table must tell them apart by their runs or one of them would be lost.
  const auto startsAtOne = makeString(QStringLiteral("AB"), 1), startsLater = makeString(QStringLiteral("AB"), 2);
  Table(*spreadSheet, 0)->CreateCell(0, 0)->SetAsSharedString(startsAtOne.Get());
  Table(*spreadSheet, 0)->CreateCell(1, 0)->SetAsSharedString(startsLater.Get());
  const QString expectedFirst = CellText(Table(*spreadSheet, 0)->GetCell(0, 0)), expectedSecond = CellText(Table(*spreadSheet, 0)->GetCell(1, 0));
  const QByteArray package = Save(*spreadSheet);
  const QString strings = Part(package, QStringLiteral("xl/sharedStrings.xml"));
  // The child elements have a fixed order here: colour, size, name, charset, then the flags, of
  // which just the set ones are written.
  const QString rPr = QStringLiteral("<rPr><color rgb=\"ffff0000\"/><sz val=\"11\"/><rFont val=\"Calibri\"/><charset val=\"%1\"/><b/><u/></rPr>")
                        .arg(boldFont->Charset());
  EXPECT_TRUE(strings.contains(QStringLiteral("<si><r>") + rPr + QStringLiteral("<t>AB</t></r></si>"))) << strings.toStdString();
  // The leading "A" gets a run without properties, since no font was given for it.
  EXPECT_TRUE(strings.contains(QStringLiteral("<si><r><t>A</t></r><r>") + rPr + QStringLiteral("<t>B</t></r></si>"))) << strings.toStdString();
  auto loaded = Reload(package);
  EXPECT_EQ(CellText(Table(*loaded, 0)->GetCell(0, 0)), expectedFirst);
  EXPECT_EQ(CellText(Table(*loaded, 0)->GetCell(1, 0)), expectedSecond);
}

TEST(XLSXWriterParts, StylesPartOfDefaultWorkbook)
{
  auto spreadSheet = NewWorkbook();
  Table(*spreadSheet, 0)->CreateCell(0, 0)->SetAsFloat(1);
  const QString styles = Part(Save(*spreadSheet), QStringLiteral("xl/styles.xml"));
  // Even a plain workbook has one font, one border and two fills, "none" and "gray125", in that
  // order. Cell formats refer to these by position, so an added fill must come after them. Lists
  // without entries are written with a count of 0.
  for (const char* text : {"<numFmts count=\"0\"/>", "<fonts count=\"1\">",
                           "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>",
                           "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>",
                           "<cellStyleXfs count=\"1\"><xf borderId=\"0\" fillId=\"0\" fontId=\"0\" numFmtId=\"0\"/></cellStyleXfs>",
                           "<cellXfs count=\"1\"><xf applyAlignment=\"true\"", "<dxfs count=\"0\"/>"})
    EXPECT_TRUE(styles.contains(QString::fromLatin1(text))) << text << "\n" << styles.toStdString();
}

TEST(XLSXWriterParts, CellStylesAreWrittenOnceAndReadBack)
{
  auto spreadSheet = NewWorkbook();
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  // Styles two cells the same way but through separate calls, so sharing has to come from
  // comparing the styles and not from copying a handle.
  auto yellow = [](ThxSpreadSheetCell* ACell) {
    ACell->Style().Brush().SetBackgroundColor(hxRGB(255, 255, 0));
    ACell->SetAsFloat(1);
  };
  yellow(view->CreateCell(0, 0));
  yellow(view->CreateCell(0, 1));
  ThxSpreadSheetCell* rich = view->CreateCell(1, 0);
  rich->SetAsFloat(1234.5);
  // Sets font, borders, alignment, wrapping, protection, pattern and number format together, so
  // that one cell format has to refer to a new entry in several lists at once.
  ThxSpreadSheetCellStyle& style = rich->Style();
  style.BeginUpdate();
  style.Font().SetStyle(TFontStyles{fsItalic, fsStrikeOut});
  style.Font().SetSize(14);
  style.Borders(bLeft).SetStyle(sscbsThick);
  style.Borders(bBottom).SetStyle(sscbsDashDot);
  style.Borders(bBottom).SetColor(hxRGB(0, 0, 255));
  style.SetAlignHorz(ssahRight);
  style.SetAlignVert(ssavTop);
  style.SetWordWrap(true);
  style.SetLocked(false);
  style.Brush().SetStyle(sscfsDiagCrossHatch);
  style.Brush().SetForegroundColor(hxRGB(0, 128, 0));
  style.DataFormat().SetFormatCodeID(7);
  style.EndUpdate();
  ThxSpreadSheetCell* custom = view->CreateCell(2, 0);
  custom->SetAsFloat(3);
  custom->Style().DataFormat().SetFormatCode(QStringLiteral("0.000\" kg\""));
  // Taken from the workbook in memory, to be compared with the package once it has been read back.
  const QString expected = WorkbookText(*spreadSheet);
  const QByteArray package = Save(*spreadSheet);
  const QString styles = Part(package, QStringLiteral("xl/styles.xml"));
  // A solid fill writes the cell's background colour twice, as foreground and as background.
  EXPECT_TRUE(styles.contains(QStringLiteral("<fill><patternFill patternType=\"solid\"><fgColor rgb=\"ffffff00\"/><bgColor rgb=\"ffffff00\"/></patternFill></fill>")))
    << styles.toStdString();
  // The pattern has a foreground colour alone, so no background element is written for it.
  EXPECT_TRUE(styles.contains(QStringLiteral("<patternFill patternType=\"darkGrid\"><fgColor rgb=\"ff008000\"/></patternFill>")));
  EXPECT_TRUE(styles.contains(QStringLiteral("<bottom style=\"dashDot\"><color rgb=\"ff0000ff\"/></bottom>")));
  // The four are the default format, the shared yellow one, the rich one and the custom number
  // format.
  EXPECT_TRUE(styles.contains(QStringLiteral("<cellXfs count=\"4\">"))) << "both yellow cells share one xf";
  // The locale currency format and the custom one are custom formats from 164 on.
  EXPECT_TRUE(styles.contains(QStringLiteral("<numFmts count=\"2\"><numFmt formatCode=\"")));
  // The locale currency format, set by id 7, takes number 164 and the custom one 165. The quotes
  // inside the format code are escaped because it is an attribute value.
  EXPECT_TRUE(styles.contains(QStringLiteral("numFmtId=\"164\"/>")) && styles.contains(QStringLiteral("<numFmt formatCode=\"0.000&quot; kg&quot;\" numFmtId=\"165\"/>")))
    << styles.toStdString();
  const QString sheet = Sheet1(package);
  // Index 0 is the default format, so the first style in use gets 1, and both yellow cells refer
  // to it.
  EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"A1\" s=\"1\"")) && sheet.contains(QStringLiteral("<c r=\"B1\" s=\"1\"")));
  EXPECT_TRUE(ReadsBackAs(package, expected)) << styles.toStdString() << sheet.toStdString();
}

TEST(XLSXWriterParts, ColumnsAreWrittenAsRunsOfEqualExistingItems)
{
  auto spreadSheet = NewWorkbook();
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  view->CreateCell(0, 0)->SetAsFloat(1);
  for (int column : {1, 2, 3}) {
    // The second CreateItem for the same column gives back the existing item: the width and the
    // hidden flag end up on one column.
    view->Columns().CreateItem(column)->SetSize(100);
    view->Columns().CreateItem(column)->SetVisible(false);
  }
  // Column 5 is missing: 4 and 6 are equal but are not joined over it.
  view->Columns().CreateItem(4)->SetSize(30);
  // Columns count from zero here and from 1 in the file: items 1 to 3 appear as 2 to 4, items 4
  // and 6 as 5 and 7. The absent item 5 would be column 6, which must not be mentioned.
  view->Columns().CreateItem(6)->SetSize(30);
  // Grouping alone is enough to get columns 9 and 10 written, as one run with an outline level.
  view->Columns().Groups().Add(8, 9);
  const QString expected = WorkbookText(*spreadSheet);
  const QByteArray package = Save(*spreadSheet);
  const QString sheet = Sheet1(package);
  // Cuts out the column list, so that "min=" and the other fragments cannot match something
  // elsewhere in the sheet.
  const QString helper = sheet.mid(sheet.indexOf(QStringLiteral("<cols>")), sheet.indexOf(QStringLiteral("</cols>")) - sheet.indexOf(QStringLiteral("<cols>")));
  EXPECT_TRUE(helper.contains(QStringLiteral("<col max=\"4\" min=\"2\" style=\"0\" width=\""))) << helper.toStdString();
  EXPECT_TRUE(helper.contains(QStringLiteral(" customWidth=\"true\" hidden=\"true\"/>")));
  EXPECT_TRUE(helper.contains(QStringLiteral("<col max=\"5\" min=\"5\"")) && helper.contains(QStringLiteral("<col max=\"7\" min=\"7\"")));
  EXPECT_FALSE(helper.contains(QStringLiteral("min=\"6\"")));
  EXPECT_TRUE(helper.contains(QStringLiteral("<col max=\"10\" min=\"9\" style=\"0\" width=\"")) && helper.contains(QStringLiteral("outlineLevel=\"1\"")));
  EXPECT_TRUE(ReadsBackAs(package, expected));
}

TEST(XLSXWriterParts, RowsKeepHeightsStylesAndGroupsPastTheLastCell)
{
  auto spreadSheet = NewWorkbook();
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  view->CreateCell(0, 0)->SetAsFloat(1);
  // Heights are pixels in the model and points in the file: 40 * 72 / 96 = 30, and the 30 pixels
  // set further down become 22.5.
  view->Rows().CreateItem(1)->SetSize(40);
  view->Rows().CreateItem(2)->SetVisible(false);
  // Past the last cell.
  view->Rows().CreateItem(9)->SetSize(30);
  // A row with a style and no cells, which must carry the format index itself or its style would
  // be lost.
  view->Rows().CreateItem(10)->Style().Font().SetStyle(TFontStyles{fsBold});
  view->Rows().Groups().Add(3, 5);
  // Nested in the group above: row index 4 lies in both groups, so row 5 of the file gets outline
  // level 2.
  view->Rows().Groups().Add(4, 4);
  const QString expected = WorkbookText(*spreadSheet);
  const QByteArray package = Save(*spreadSheet);
  const QString sheet = Sheet1(package);
  EXPECT_TRUE(sheet.contains(QStringLiteral("<row r=\"2\" customHeight=\"true\" ht=\"30\"/>"))) << sheet.toStdString();
  EXPECT_TRUE(sheet.contains(QStringLiteral("<row r=\"3\" hidden=\"true\"/>")));
  EXPECT_TRUE(sheet.contains(QStringLiteral("<row r=\"5\" outlineLevel=\"2\"/>")));
  EXPECT_TRUE(sheet.contains(QStringLiteral("<row r=\"10\" customHeight=\"true\" ht=\"22.5\"/>")));
  // The row has no height of its own, so the height attributes are absent and just the style is
  // written.
  EXPECT_TRUE(sheet.contains(QStringLiteral("<row r=\"11\" customFormat=\"true\" s=\"1\"/>")));
  EXPECT_TRUE(ReadsBackAs(package, expected));
}

TEST(XLSXWriterParts, SheetViewZoomPaneAndSelection)
{
  // The lowest and highest values here are written as given, while 100 is the normal zoom and
  // leaves no attribute.
  for (const auto& [zoom, xml] : {std::pair{45, "zoomScale=\"45\" zoomScaleNormal=\"45\""}, std::pair{400, "zoomScale=\"400\" zoomScaleNormal=\"400\""},
                                  std::pair{100, ""}}) {
    auto spreadSheet = NewWorkbook();
    Table(*spreadSheet, 0)->Options().SetZoomFactor(zoom);
    const QString sheet = Sheet1(Save(*spreadSheet));
    // The empty text of the 100 case is contained in anything, so this line is the one that really
    // checks that case.
    EXPECT_EQ(sheet.contains(QStringLiteral("zoomScale")), zoom != 100) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QString::fromLatin1(xml))) << sheet.toStdString();
  }
  // Repeated areas are written once and the references are sorted as text, which puts A10 before
  // A2. The area of column D that runs to row 2000000 goes down past the end of the sheet and is
  // shortened to "D:D".
  EXPECT_EQ(ThxXLSXWriterWorksheetTableViewBuilder::SelectionReference(
              {TRect(1, 1, 2, 2), TRect(0, 0, 0, 0), TRect(0, 9, 0, 9), TRect(0, 1, 0, 1), TRect(0, 0, 0, 0), TRect(3, 0, 3, 2000000)}),
            QStringLiteral("A1 A10 A2 B2:C3 D:D"));

  auto spreadSheet = NewWorkbook(2);
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 1);
  // Uses the second sheet, so that a writer which took the first one as active would be found out.
  spreadSheet->SetActiveSheetIndex(1);
  view->CreateCell(5, 5)->SetAsFloat(1);
  // Row and then column, both counted from zero, name the last frozen ones: row 2 and column 1
  // freeze three rows and two columns, so the scrolling part starts at C4.
  view->FreezePanes(2, 1);
  view->Selection().Clear();
  view->Selection().Add(TRect(1, 1, 2, 2));
  // The control modifier adds to the selection instead of replacing it, and the last two arguments
  // put the focus on A1. The areas come out as "A1 B2:C3", sorted rather than in the order they
  // were selected.
  view->Selection().Add(TRect(0, 0, 0, 0), Qt::ControlModifier, 0, 0);
  view->Options().SetGridLines(bFalse);
  view->Options().SetRightToLeftLayout(bTrue);
  const QString expected = WorkbookText(*spreadSheet);
  const QByteArray package = Save(*spreadSheet);
  const QString sheet = Part(package, QStringLiteral("xl/worksheets/sheet2.xml"));
  EXPECT_TRUE(sheet.contains(QStringLiteral("<sheetView workbookViewId=\"0\" tabSelected=\"true\" showZeros=\"true\" showFormulas=\"false\" "
                                            "showGridLines=\"false\" showRowColHeaders=\"true\" rightToLeft=\"true\">"
                                            "<pane topLeftCell=\"C4\" state=\"frozen\" activePane=\"bottomRight\" xSplit=\"2\" ySplit=\"3\"/>"
                                            "<selection pane=\"bottomRight\" activeCell=\"A1\" sqref=\"A1 B2:C3\"/></sheetView>")))
    << sheet.toStdString();
  // The mark belongs to the active sheet alone; on both, the sheets would open as a selected
  // group.
  EXPECT_FALSE(Sheet1(package).contains(QStringLiteral("tabSelected")));
  EXPECT_TRUE(Part(package, QStringLiteral("xl/workbook.xml")).contains(QStringLiteral("activeTab=\"1\"")));
  EXPECT_TRUE(ReadsBackAs(package, expected));
}

TEST(XLSXWriterParts, WorkbookPropertiesProtectionAndNames)
{
  auto spreadSheet = NewWorkbook(3);
  spreadSheet->OptionsView().SetDateTimeSystem(dts1904);
  spreadSheet->OptionsBehavior().SetIterativeCalculation(true);
  // A limit of 100 is what the file format assumes when none is given, so the expected element
  // carries just the iterate flag.
  spreadSheet->OptionsBehavior().SetIterativeCalculationMaxCount(100);
  spreadSheet->OptionsProtection().SetProtected(true);
  spreadSheet->OptionsProtection().SetAllowChangeStructure(false);
  spreadSheet->DefinedNames().Add(QStringLiteral("Total"), QStringLiteral("=Sheet1!$A$1:$B$2"));
  // The scope is given as a sheet and written as its zero-based index, 1 for Sheet2.
  spreadSheet->DefinedNames().Add(QStringLiteral("Local"), QStringLiteral("=Sheet2!$C$3"), spreadSheet->Sheet(1))->SetComment(QStringLiteral("c"));
  auto& source = Table(*spreadSheet, 2)->OptionsPrint().Source();
  // The rectangle covers A1:D10. It is set as a print option, not as a name, but the file stores
  // it as the reserved name "_xlnm.Print_Area" with the index of its sheet.
  source.Area().SetRect(TRect(0, 0, 3, 9));
  source.Area().SetAssigned(true);
  const QByteArray package = Save(*spreadSheet);
  const QString workbook = Part(package, QStringLiteral("xl/workbook.xml"));
  for (const char* text : {"<workbookPr date1904=\"true\"/><workbookProtection lockStructure=\"true\"/><bookViews>",
                           "<calcPr refMode=\"A1\" iterate=\"1\"/>",
                           "<definedNames><definedName name=\"Total\">Sheet1!$A$1:$B$2</definedName>"
                           "<definedName name=\"Local\" localSheetId=\"1\" comment=\"c\">Sheet2!$C$3</definedName>"
                           "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"2\">"})
    EXPECT_TRUE(workbook.contains(QString::fromLatin1(text))) << text << "\n" << workbook.toStdString();
  // The sheet name may be written with or without quotes; both spell the same reference, so either
  // is accepted.
  EXPECT_TRUE(workbook.contains(QStringLiteral("Sheet3&apos;!$A$1:$D$10</definedName>")) || workbook.contains(QStringLiteral("Sheet3!$A$1:$D$10</definedName>")))
    << workbook.toStdString();
  auto loaded = Reload(package);
  EXPECT_EQ(loaded->OptionsView().DateTimeSystem(), dts1904);
  EXPECT_TRUE(loaded->OptionsBehavior().IterativeCalculation());
  EXPECT_TRUE(loaded->OptionsProtection().Protected());
  EXPECT_FALSE(loaded->OptionsProtection().AllowChangeStructure());
  // The scope has to be the sheet of the loaded workbook, as a sheet of the original is a
  // different object. A null scope below asks for a name that belongs to the whole workbook.
  ASSERT_NE(loaded->DefinedNames().GetItemByName(QStringLiteral("Local"), loaded->Sheet(1)), nullptr);
  EXPECT_EQ(loaded->DefinedNames().GetItemByName(QStringLiteral("Local"), loaded->Sheet(1))->Comment(), QStringLiteral("c"));
  EXPECT_EQ(loaded->DefinedNames().GetItemByName(QStringLiteral("Total"), nullptr)->Reference(),
            spreadSheet->DefinedNames().GetItemByName(QStringLiteral("Total"), nullptr)->Reference());
}

TEST(XLSXWriterParts, ProtectionMergesHyperlinksAndPageSetup)
{
  auto spreadSheet = NewWorkbook();
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  view->CreateCell(0, 0)->SetAsString(QStringLiteral("link"));
  view->MergedCells().Add(TRect(1, 1, 2, 3));
  view->OptionsProtection().SetProtected(true);
  // The file states what is locked, not what is allowed, so this permission appears as
  // formatCells="false", while actions that stay forbidden appear as "true".
  view->OptionsProtection().SetAllowFormatCells(true);
  view->OptionsProtection().SetProtectionInfo(Ref<IhxSpreadSheetProtectionInfo>(ThxSpreadSheetStandardProtectionInfo::Create(QStringLiteral("pw")).Get()));
  // A web address is stored outside the sheet, as an external relationship that the link refers to
  // by id.
  ThxSpreadSheetHyperlink* web = view->Hyperlinks().Add(TRect(0, 0, 0, 0));
  web->SetValue(QStringLiteral("https://example.com/a?b=1&c=2"));
  web->SetScreenTip(QStringLiteral("tip"));
  // The leading "=" makes this a reference into the workbook. It is written as a location on the
  // link itself, at A6, and needs no relationship, hence the count of one further down.
  ThxSpreadSheetHyperlink* place = view->Hyperlinks().Add(TRect(0, 5, 0, 5));
  place->SetValue(QStringLiteral("=Sheet1!B2"));
  auto& print = view->OptionsPrint();
  // Given out of order on purpose: the breaks must be written in rising order, 3 before 10.
  print.Pagination().SetRowPageBreaks({10, 3});
  // Saved before the print options are touched, to see what an untouched page setup writes. The
  // second save below uses the same sheet with the options set, so this one must not change it.
  const QString defaults = Sheet1(Save(*spreadSheet));
  EXPECT_FALSE(defaults.contains(QStringLiteral("printOptions")));
  EXPECT_TRUE(defaults.contains(QStringLiteral("<pageSetup orientation=\"default\" fitToHeight=\"0\" fitToWidth=\"0\" cellComments=\"none\"/>")))
    << defaults.toStdString();
  print.Page().SetOrientation(oppoLandscape);
  print.Page().SetScale(80);
  print.Page().SetFirstPageNumber(3);
  print.Page().Margins().SetLeft(0.5);
  print.Page().Margins().SetTop(1.25);
  print.Printing().SetHorizontalCentered(bTrue);
  // Turning grid lines off is a setting of its own, different from leaving it at the default: the
  // attribute is written as "false" together with the mark that it was set.
  print.Source().SetGridLines(bFalse);
  print.HeaderFooter().CommonHeader().SetCenterSection(QStringLiteral("Page &P"));
  print.HeaderFooter().CommonFooter().SetRightSection(QStringLiteral("&D"));
  // Taken after the last option is set, so that the description holds everything the second save
  // should carry.
  const QString expected = WorkbookText(*spreadSheet);
  const QByteArray package = Save(*spreadSheet);
  const QString sheet = Sheet1(package);
  for (const char* text :
       {"<sheetProtection sheet=\"true\" deleteColumns=\"true\" deleteRows=\"true\" formatCells=\"false\" formatColumns=\"true\"",
        "<mergeCells><mergeCell ref=\"B2:C4\"/></mergeCells>",
        "<hyperlinks><hyperlink ref=\"A1\" tooltip=\"tip\" r:id=\"rId1\"/><hyperlink ref=\"A6\" location=\"",
        "<printOptions horizontalCentered=\"true\" gridLines=\"false\" gridLinesSet=\"true\"/>",
        "<pageSetup orientation=\"landscape\" fitToHeight=\"0\" fitToWidth=\"0\" scale=\"80\" firstPageNumber=\"3\" useFirstPageNumber=\"true\"",
        "<headerFooter><oddHeader>&amp;CPage &amp;P</oddHeader><oddFooter>&amp;R&amp;D</oddFooter></headerFooter>",
        "<rowBreaks count=\"2\" manualBreakCount=\"2\"><brk id=\"3\" min=\"0\" max=\"5\" man=\"true\"/><brk id=\"10\""})
    EXPECT_TRUE(sheet.contains(QString::fromLatin1(text))) << text << "\n" << sheet.toStdString();
  const QString rels = Part(package, QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"));
  // The ampersand in the address is escaped in the file and must be back to a single character in
  // the value read later.
  EXPECT_TRUE(rels.contains(QStringLiteral("Target=\"https://example.com/a?b=1&amp;c=2\" TargetMode=\"External\"/>"))) << rels.toStdString();
  EXPECT_EQ(rels.count(QStringLiteral("<Relationship ")), 1);
  auto loaded = Reload(package);
  EXPECT_EQ(WorkbookText(*loaded), expected);
  ThxSpreadSheetTableView* readView = Table(*loaded, 0);
  ASSERT_EQ(readView->Hyperlinks().Count(), 2);
  EXPECT_EQ(readView->Hyperlinks().First()->Value(), web->Value());
  EXPECT_EQ(readView->Hyperlinks().First()->ScreenTip(), QStringLiteral("tip"));
  EXPECT_EQ(readView->Hyperlinks().Last()->ValueType(), hvtReference);
  EXPECT_EQ(readView->Hyperlinks().Last()->Value(), place->Value());
  // The cast checks that the loaded protection is of the same kind as the one saved; a null
  // pointer stops the test before the password is tried.
  auto* info = dynamic_cast<ThxSpreadSheetStandardProtectionInfo*>(readView->OptionsProtection().ProtectionInfo().Get());
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->CheckPassword(QStringLiteral("pw")));
}

TEST(XLSXWriterParts, FormulasAreWrittenWithoutPrefixAndWithTheirResult)
{
  auto spreadSheet = NewWorkbook();
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  view->CreateCell(0, 0)->SetAsFloat(2);
  view->CreateCell(0, 1)->SetText(QStringLiteral("=A1*3+SUM(A1:A1)"));
  // Without a formula engine the text is not turned into a formula, and AsFormula below would have
  // nothing to work on.
  if (!view->GetCell(0, 1)->IsFormula()) GTEST_SKIP() << "no formula engine";
  ThxSpreadSheetCell* array = view->CreateCell(1, 0);
  array->SetText(QStringLiteral("=A1:A1*2"));
  array->AsFormula()->Formula().SetIsArrayFormula(true);
  // Width 2 and height 3, counted from the cell itself: from A2 that makes the range A2:B4.
  array->AsFormula()->Formula().SetArrayFormulaSize(QSize(2, 3));
  const QString formula = CellText(view->GetCell(0, 1)), arrayFormula = CellText(array);
  const QByteArray package = Save(*spreadSheet);
  const QString sheet = Sheet1(package);
  // A1 holds 2, so the result is 2 * 3 + 2 = 8. It is a number, so the cell has no type attribute.
  EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"B1\" s=\"0\"><f>A1*3+SUM(A1:A1)</f><v>8</v></c>"))) << sheet.toStdString();
  // The array formula is written in its first cell along with the range it fills, and the value
  // there is 2 * 2 = 4.
  EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"A2\" s=\"0\"><f t=\"array\" ref=\"A2:B4\">A1:A1*2</f><v>4</v></c>"))) << sheet.toStdString();
  auto loaded = Reload(package);
  EXPECT_EQ(CellText(Table(*loaded, 0)->GetCell(0, 1)), formula);
  EXPECT_EQ(CellText(Table(*loaded, 0)->GetCell(1, 0)), arrayFormula);
}
