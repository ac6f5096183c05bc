// Workbooks of the corpus saved as ODS by LibreOffice (tests/data/ods/lo/, one per corpus file of
// the same name, our objects fixture and the hand-made workbooks of lo/sources/ saved again; made
// by tools/make_ods_libreoffice_fixtures.sh): each loads without a warning and its first sheet
// holds the values of the XLSX original, read here straight from the original's XML.
#include "tests/spreadsheet/formats/ods/ods_test_support.h"

#include "platform/core/xml_document.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_rules.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_external_links.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/foundation/spreadsheet_references.h"

#include <QDir>
#include <QHash>

#include <gtest/gtest.h>

#include <functional>

using namespace odstest;

namespace {

std::unique_ptr<ThxXMLDocument> ReadMember(ThxZIPStreamReader& AZip, const QString& AName)
{
  const int index = AZip.Find(AName);
  if (index < 0) return nullptr;
  hxMemoryStream stream(AZip.ReadBytes(index));
  auto document = std::make_unique<ThxXMLDocument>();
  document->LoadFromStream(stream);
  return document;
}

// Every text under the node, in document order.
QString AllText(const ThxXMLNode& ANode)
{
  QString result = ANode.Text();
  ANode.ForEach([&result](ThxXMLNode* AChild) {
    if (AChild->LocalName() != u"rPh") result += AllText(*AChild);
  });
  return result;
}

// The value cells of the original's first sheet (formula cells left out): the cell text as the
// control shows a value, by (row, column).
struct TOriginalCell {
  int Row, Column;
  bool IsNumber;
  double Number;
  QString Text;
};

std::vector<TOriginalCell> OriginalCells(const QString& AFileName)
{
  hxMemoryStream stream(ReadFileBytes(AFileName));
  ThxZIPStreamReader zip(stream);
  QStringList strings;
  if (std::unique_ptr<ThxXMLDocument> shared = ReadMember(zip, QStringLiteral("xl/sharedStrings.xml")))
    shared->Root()->First()->ForEach([&strings](ThxXMLNode* AItem) { strings << AllText(*AItem); });
  std::vector<TOriginalCell> result;
  std::unique_ptr<ThxXMLDocument> sheet = ReadMember(zip, QStringLiteral("xl/worksheets/sheet1.xml"));
  if (!sheet) return result;
  const ThxXMLNode* data = sheet->Root()->First()->FindChild(u"sheetData");
  if (!data) return result;
  data->ForEach([&](ThxXMLNode* ARow) {
    ARow->ForEach([&](ThxXMLNode* ACell) {
      const ThxXMLNode* value = ACell->FindChild(u"v");
      if (!value || ACell->FindChild(u"f")) return;
      TOriginalCell cell{-1, -1, false, 0, {}};
      hxSpreadSheetStringToCellReference(ACell->Attributes().GetValueAsString(u"r"), cell.Row, cell.Column);
      const QString type = ACell->Attributes().GetValueAsString(u"t");
      if (type == u"s") {
        const int index = value->Text().toInt();
        if (index < 0 || index >= strings.size()) return;
        cell.Text = strings[index];
      } else if (type == u"str" || type == u"inlineStr")
        cell.Text = value->Text();
      else if (type == u"b")
        cell.Text = value->Text() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
      else {
        cell.IsNumber = true;
        cell.Number = value->Text().toDouble();
      }
      result.push_back(cell);
    });
  });
  return result;
}

struct TOtherContent {
  int Rules = 0, Objects = 0, Comments = 0, Merged = 0;
  int RichRow = -1;  // a row whose first cell holds formatted text
  int FitToPages = 0;                // pages wide and tall when printed to fit
  ThxDefaultBoolean GridLines = bFalse;  // printed grid lines
};

const QHash<QString, TOtherContent> kOtherContent{
  {QStringLiteral("comment03.ods"), {0, 2, 2, 0, -1}},   {QStringLiteral("comment09.ods"), {0, 3, 3, 0, -1}},
  {QStringLiteral("cond_format03.ods"), {2, 0, 0, 0, -1}}, {QStringLiteral("cond_format07.ods"), {2, 0, 0, 0, -1}},
  // Conditions written both ways count once; a text condition and a date period among them.
  {QStringLiteral("test_conditional_formatting.ods"), {4, 0, 0, 0, -1}},
  {QStringLiteral("text_conditions.ods"), {8, 0, 0, 0, -1, 0, bDefault}},  // made without a page style
  {QStringLiteral("image02.ods"), {0, 1, 0, 0, -1}},     {QStringLiteral("merge_range02.ods"), {0, 0, 0, 1, -1}},
  {QStringLiteral("rich_string02.ods"), {0, 0, 0, 0, 2}},
  // tests/data/ods/objects.ods saved again by LibreOffice.
  {QStringLiteral("objects_resaved.ods"), {2, 4, 1, 0, 0, 0, bTrue}},
  {QStringLiteral("fit_to_pages01.ods"), {0, 0, 0, 0, -1, 1}},     {QStringLiteral("print_options01.ods"), {0, 0, 0, 0, -1, 0, bTrue}},
};

}  // namespace

TEST(ODSFixtures, LibreOfficeConversionsHoldTheValuesOfTheirOriginals)
{
  const QDir dir(SourceDir() + QStringLiteral("/tests/data/ods/lo"));
  const QStringList files = dir.entryList({QStringLiteral("*.ods")}, QDir::Files, QDir::Name);
  ASSERT_GE(files.size(), 10);
  int total = 0;
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    const QString original = CorpusDir() + QStringLiteral("/xlsx-excel/") + QString(file).replace(QStringLiteral(".ods"), QStringLiteral(".xlsx"));
    QStringList warnings;
    std::unique_ptr<ThxCustomSpreadSheet> S;
    ASSERT_NO_THROW(S = LoadWithWarnings(ReadFileBytes(dir.filePath(file)), warnings));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'|').toStdString();
    ASSERT_GE(S->SheetCount(), 1);
    // The values need the corpus beside the checkout.
    if (!CorpusDir().isEmpty() && QFile::exists(original))
      for (const TOriginalCell& expected : OriginalCells(original)) {
        ThxSpreadSheetCell* cell = Table(*S)->GetCell(expected.Row, expected.Column);
        ASSERT_NE(cell, nullptr) << expected.Row << "," << expected.Column;
        if (expected.IsNumber)
          EXPECT_DOUBLE_EQ(cell->AsFloat(), expected.Number) << expected.Row << "," << expected.Column;
        else
          EXPECT_EQ(cell->AsString(), expected.Text) << expected.Row << "," << expected.Column;
        ++total;
      }
    // What else the file holds, where it holds something.
    if (auto it = kOtherContent.constFind(file); it != kOtherContent.constEnd()) {
      const TOtherContent* other = &*it;
      EXPECT_EQ(Table(*S)->ConditionalFormatting().RuleCount(), other->Rules);
      EXPECT_EQ(Table(*S)->Containers().Count(), other->Objects);
      EXPECT_EQ(Table(*S)->Containers().CommentCount(), other->Comments);
      EXPECT_EQ(Table(*S)->MergedCells().Count(), other->Merged);
      const ThxSpreadSheetTableViewOptionsPrint& print = Table(*S)->OptionsPrint();
      EXPECT_EQ(print.Source().GridLines(), other->GridLines);
      if (other->FitToPages > 0) {
        EXPECT_EQ(print.Page().ScaleMode(), oppsmFitToPage);
        EXPECT_EQ(int(print.Page().FitToWidth()), other->FitToPages);
        EXPECT_EQ(int(print.Page().FitToHeight()), other->FitToPages);
      }
      if (other->RichRow >= 0) {
        EXPECT_TRUE(Table(*S)->GetCell(other->RichRow, 0)->IsFormattedSharedString());
      }
    }
  }
  if (CorpusHere()) EXPECT_GT(total, 100);
}

TEST(ODSFixtures, ResavedObjectsKeepTheirTextsAndHeaders)
{
  // LibreOffice writes a left-page header that is not displayed: every page has the header.
  auto S = ThxCustomSpreadSheet::Create();
  S->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/ods/lo/objects_resaved.ods"));
  ThxSpreadSheetTableView* report = Table(*S);
  const ThxSpreadSheetTableViewOptionsPrintHeaderFooter& headerFooter = report->OptionsPrint().HeaderFooter();
  EXPECT_EQ(headerFooter.CommonHeader().LeftSection(), QStringLiteral("&A"));
  EXPECT_EQ(headerFooter.CommonHeader().RightSection(), QStringLiteral("Page &P"));
  EXPECT_FALSE(headerFooter.EvenPagesHeader().Assigned());
  EXPECT_EQ(headerFooter.CommonFooter().CenterSection(), QStringLiteral("Tom && Jerry"));
  auto* badge = dynamic_cast<ThxSpreadSheetTextBoxContainer*>(report->Containers().FindByName(QStringLiteral("Badge")));
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->TextBox().TextAsString(), QStringLiteral("On track"));
  EXPECT_EQ(badge->Shape().ShapeType(), stEllipse);
  // The panel's empty paragraph leaves it a shape.
  auto* panel = report->Containers().FindByName(QStringLiteral("Panel"));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(dynamic_cast<ThxSpreadSheetTextBoxContainer*>(panel), nullptr);
  EXPECT_EQ(report->GetCell(0, 0)->AsString(), QStringLiteral("Total: 42 units"));
  EXPECT_EQ(report->Containers().FindCommentContainer(0, 0)->TextBox().TextAsString(), QStringLiteral("Checked\r\ntwice"));
}

TEST(ODSFixtures, TextAndErrorConditionsShowOnTheirCells)
{
  // lo/sources/text_conditions.fods saved by LibreOffice: one condition a column over four rows,
  // the cells that hold it fill green.
  auto S = ThxCustomSpreadSheet::Create();
  S->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/ods/lo/text_conditions.ods"));
  const struct Column {
    const char* Condition;
    const char* Values;  // what the column holds
    const char* Holds;   // the rows that show the fill
  } columns[] = {
    {"contains-text(\"app\")", "apple banana Pineapple 7", "X.X."},
    {"not-contains-text(\"app\")", "apple banana Pineapple 7", ".X.X"},
    {"begins-with(\"ba\")", "banana Bazaar abba (empty)", "XX.."},
    {"ends-with(\"na\")", "banana NA nab 7", "XX.."},
    {"is-error", "#DIV/0! 1 x #VALUE!", "X..X"},
    {"is-no-error", "#DIV/0! 1 x (empty)", ".XXX"},
    {"top-elements(1)", "1 2 3 4", "...X"},
    {"bottom-elements(1)", "1 2 3 4", "X..."},
  };
  ASSERT_EQ(Table(*S)->ConditionalFormatting().RuleCount(), int(std::size(columns)));
  for (int column = 0; column < int(std::size(columns)); ++column) {
    SCOPED_TRACE(columns[column].Condition);
    for (int row = 0; row < 4; ++row)
      EXPECT_EQ(ShownBackground(Table(*S), row, column) == hxRGB(0, 255, 0), columns[column].Holds[row] == 'X')
        << "row " << row + 1 << " of " << columns[column].Values;
  }
}

TEST(ODSFixtures, TheOlderFormOfConditionsHoldsTheRulesOfTheNewer)
{
  // The same corpus workbooks saved by LibreOffice as ODF 1.2 (conditions as style maps of the
  // cells' styles) and in its own form (the table's conditional formats).
  const QDir older(SourceDir() + QStringLiteral("/tests/data/ods/lo/odf12"));
  const QStringList files = older.entryList({QStringLiteral("*.ods")}, QDir::Files, QDir::Name);
  ASSERT_EQ(files.size(), 4);
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    QStringList warnings;
    auto oldForm = LoadWithWarnings(ReadFileBytes(older.filePath(file)), warnings);
    auto newForm = LoadWithWarnings(ReadFileBytes(SourceDir() + QStringLiteral("/tests/data/ods/lo/") + file), warnings);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'|').toStdString();
    ThxSpreadSheetConditionalFormatting& rules = Table(*oldForm)->ConditionalFormatting();
    ThxSpreadSheetConditionalFormatting& expected = Table(*newForm)->ConditionalFormatting();
    ASSERT_GT(expected.RuleCount(), 0);
    ASSERT_EQ(rules.RuleCount(), expected.RuleCount());
    for (int i = 0; i < rules.RuleCount(); ++i) {
      auto* rule = dynamic_cast<ThxSpreadSheetConditionalFormattingRuleCellIs*>(rules.Rules(i));
      auto* other = dynamic_cast<ThxSpreadSheetConditionalFormattingRuleCellIs*>(expected.Rules(i));
      ASSERT_TRUE(rule && other) << i;
      EXPECT_EQ(rule->Areas().ToString(), other->Areas().ToString()) << i;
      EXPECT_EQ(rule->ComparisonOperator(), other->ComparisonOperator()) << i;
      EXPECT_EQ(rule->Expression(), other->Expression()) << i;
      EXPECT_EQ(rule->Expression2(), other->Expression2()) << i;
      ASSERT_TRUE(rule->Style().Handle()->Brush() && other->Style().Handle()->Brush()) << i;
      EXPECT_EQ(rule->Style().Handle()->Brush()->BackgroundColor(), other->Style().Handle()->Brush()->BackgroundColor()) << i;
    }
    // And the cells show the same.
    const TRect used = expected.Rules(0)->Areas().BoundingRect();
    for (int row = 0; row <= used.Bottom + 1; ++row)
      for (int column = 0; column <= used.Right + 1; ++column)
        EXPECT_EQ(ShownBackground(Table(*oldForm), row, column), ShownBackground(Table(*newForm), row, column)) << row << "," << column;
  }
}

TEST(ODSFixtures, NumberStylesFormulasAndNamesOfOtherProducers)
{
  // lo/sources/interchange.fods saved by LibreOffice; the texts are those LibreOffice shows.
  QStringList warnings;
  std::unique_ptr<ThxCustomSpreadSheet> S;
  ASSERT_NO_THROW(
    S = LoadWithWarnings(ReadFileBytes(SourceDir() + QStringLiteral("/tests/data/ods/lo/partial/interchange.ods")), warnings));
  ThxSpreadSheetTableView* data = Table(*S, 0);
  const auto shown = [&](int ARow, int AColumn) { return data->GetCell(ARow, AColumn)->DisplayValue(); };
  // General, "0", a short day and month (28 February 1900 is no leap day), colour sections.
  const std::pair<int, QString> texts[] = {{0, QStringLiteral("12345.6789")}, {1, QStringLiteral("12346")},
                                           {2, QStringLiteral("28/2/1900")},  {3, QStringLiteral("-3.00")},
                                           {4, QStringLiteral("3.0")},        {5, QStringLiteral("5/3/2024")}};
  for (const auto& [column, text] : texts) EXPECT_EQ(shown(0, column).Text, text) << column;
  EXPECT_EQ(shown(0, 3).Color, hxRGB(0xFF, 0, 0));
  EXPECT_EQ(shown(0, 4).Color, hxRGB(0, 0, 0xFF));
  // Formulas through the engine: intersection, a named constant, union, an inline array, a named
  // range, a function under its vendor's name, a named formula holding an intersection and a
  // union of cells apart, one of them twice; the values are LibreOffice's.
  S->FormulaController().Calculate();
  const std::tuple<int, int, double> values[] = {{1, 1, 2}, {1, 2, 5}, {1, 4, 7}, {1, 5, 10}, {2, 1, 7}, {3, 1, 20}, {3, 4, 6}};
  for (const auto& [row, column, value] : values) {
    ASSERT_TRUE(data->GetCell(row, column)->IsFormula()) << row << ',' << column;
    EXPECT_DOUBLE_EQ(data->GetCell(row, column)->AsFormula()->ActualValue().ToDouble(), value) << row << ',' << column;
  }
  EXPECT_EQ(CellText(*S, 0, 2, 2), QStringLiteral("=CONCAT(\"a\",\"b\")"));
  // Another workbook's cell is an external reference of the workbook.
  ASSERT_TRUE(data->GetCell(1, 3)->IsFormula());
  EXPECT_EQ(S->ExternalLinks().Count(), 1);
  EXPECT_EQ(S->ExternalLinks().GetItem(0)->Target(), QStringLiteral("file:///tmp/if_missing_book.ods"));
  EXPECT_TRUE(CellText(*S, 0, 1, 3).contains(QStringLiteral("if_missing_book.ods"))) << CellText(*S, 0, 1, 3).toStdString();
  EXPECT_TRUE(CellText(*S, 0, 1, 3).endsWith(QStringLiteral("Sheet1!A1+1"))) << CellText(*S, 0, 1, 3).toStdString();
  // Conditions of conditional formats read their operators alike: an intersection and a union,
  // both true here, so both cells show the rule's fill.
  EXPECT_EQ(ShownBackground(data, 3, 2), hxRGB(0xC6, 0xEF, 0xCE));
  EXPECT_EQ(ShownBackground(data, 3, 3), hxRGB(0xC6, 0xEF, 0xCE));
  // A formula that does not read keeps its value and says so.
  EXPECT_FALSE(data->GetCell(2, 3)->IsFormula());
  EXPECT_TRUE(warnings.filter(QStringLiteral("nosuchfunction")).size() == 1) << warnings.join(u'|').toStdString();
  // Names: the named constant and range, no database range of a filter; the header row is the
  // print title.
  EXPECT_NE(S->DefinedNames().GetItemByName(QStringLiteral("Rate"), nullptr), nullptr);
  EXPECT_EQ(S->DefinedNames().GetItemByName(QStringLiteral("__Anonymous_Sheet_DB__0"), nullptr), nullptr);
  EXPECT_EQ(data->OptionsPrint().Source().RowsToRepeat().Rect(), TRect(0, 0, hxSpreadSheetMaxColumnIndex, 0));
  // The linked table keeps its stored cells; its link is dropped with a warning.
  ASSERT_EQ(S->SheetCount(), 2);
  EXPECT_EQ(Table(*S, 1)->GetCell(0, 0)->AsFloat(), 99);
  EXPECT_EQ(warnings.filter(QStringLiteral("Linked")).size(), 1) << warnings.join(u'|').toStdString();
  EXPECT_EQ(warnings.size(), 2) << warnings.join(u'|').toStdString();
}

TEST(ODSFixtures, NumberStylesShowWhatLibreOfficeShows)
{
  // lo/sources/number_styles.fods saved by LibreOffice, which gives every column of the first
  // sheet its cells' style as the column's default and leaves the cells without a style; the
  // texts are those LibreOffice wrote beside each value.
  QStringList warnings;
  std::unique_ptr<ThxCustomSpreadSheet> S;
  ASSERT_NO_THROW(S = LoadWithWarnings(ReadFileBytes(SourceDir() + QStringLiteral("/tests/data/ods/lo/number_styles.ods")), warnings));
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'|').toStdString();
  const struct {
    const char* Style;
    const char* Shown[2];  // the first row's and the second's
  } columns[] = {
    {"[$£-809]#,##0.00", {"£12.50", "-£12.50"}},
    {"#,##0.00 [$€-407]", {"12.50 €", "-12.50 €"}},
    {"[$¥-411]#,##0;[RED]-[$¥-411]#,##0", {"¥1,234", "-¥1,234"}},
    {"[$₹-4009] #,##0.00;([$₹-4009] #,##0.00)", {"₹ 1,234.50", "(₹ 1,234.50)"}},
    {"#,##0.00 AUD", {"7.00 AUD", "-7.00 AUD"}},
    {"DD/MM/YY;@", {"18/01/08", "pending"}},
    {"[H]:MM", {"1088442:00", "36:00"}},
    {"0 ;(0)", {"5 ", "(5)"}},
    {"#", {"12346", ""}},
    // LibreOffice drops the separator of a whole number here ("3"); the format shows it, as
    // Excel shows it.
    {"0.#", {"2.5", "3."}},
    {"00-00", {"12-34", "-00-56"}},
  };
  ThxSpreadSheetTableView* styles = Table(*S, 0);
  for (int column = 0; column < int(std::size(columns)); ++column)
    for (int row = 0; row < 2; ++row) {
      ThxSpreadSheetCell* cell = styles->GetCell(row, column);
      ASSERT_NE(cell, nullptr) << columns[column].Style;
      const ThxSpreadSheetFormatHandle* format = cell->StyleHandle()->DataFormat();
      EXPECT_EQ(cell->DisplayText(), QString::fromUtf8(columns[column].Shown[row]))
        << columns[column].Style << " row " << row + 1 << ", read as " << (format ? format->FormatCode().toStdString() : "General");
    }
  // The second sheet: columns of "0.00", "0.0" (twice) and Default; the second row styles its
  // cells "0.00" but for the first, which takes its column's.
  const char* const shown[2][4] = {{"5.00", "5.0", "5", "5.00"}, {"7.00", "7.00", "7.00", "7.00"}};
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 4; ++column)
      EXPECT_EQ(Table(*S, 1)->GetCell(row, column)->DisplayText(), QString::fromUtf8(shown[row][column])) << row << "," << column;
}

TEST(ODSFixtures, CellsOfTheDefaultStyleShowNoFormatOfTheirColumn)
{
  // lo/sources/default_styles.fods saved by LibreOffice: columns whose default styles are "0.00",
  // Default, "0.0" and Default, and cells that name the Default style against their column's
  // (B1 and D2 in the columns of Default take none); the texts are those LibreOffice wrote.
  auto S = ThxCustomSpreadSheet::Create();
  ASSERT_NO_THROW(S->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/ods/lo/default_styles.ods")));
  const char* const shown[3][4] = {{"5.00", "7", "5.0", "5.0"}, {"7.0", "7.0", "7", "7"}, {"7", "7", "7.00", "7"}};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column) {
      ThxSpreadSheetCell* cell = Table(*S, 0)->GetCell(row, column);
      ASSERT_NE(cell, nullptr) << row << "," << column;
      EXPECT_EQ(cell->DisplayText(), QString::fromUtf8(shown[row][column])) << row << "," << column;
    }
}

TEST(ODSFixtures, GnumericsTextStylesShowTheirNumbersInTheStylesTheyPointAt)
{
  // gnumeric/text_maps.ods, saved by ssconvert from XLSX formats that end in a text section; the
  // texts are those Gnumeric wrote and LibreOffice shows.
  auto S = ThxCustomSpreadSheet::Create();
  ASSERT_NO_THROW(S->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/ods/gnumeric/text_maps.ods")));
  const char* const shown[] = {"September 11, 2006", "12:00", "2.50", "(2.50)", "zero"};
  for (int row = 0; row < int(std::size(shown)); ++row)
    EXPECT_EQ(Table(*S, 0)->GetCell(row, 0)->DisplayText(), QString::fromUtf8(shown[row])) << row;
}

TEST(ODSFixtures, NamesOverSheetsNamedLikeCellsAndDatabaseRanges)
{
  // lo/sources/names_over_sheets.fods saved by LibreOffice: sheets named Q1, Q2 and AB12, names
  // over one and over two of them, and a database range; the sums are LibreOffice's.
  auto S = ThxCustomSpreadSheet::Create();
  ASSERT_NO_THROW(S->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/ods/lo/names_over_sheets.ods")));
  S->FormulaController().Calculate();
  ThxSpreadSheetTableView* sums = Table(*S, 3);
  const char* const shown[] = {"110", "30", "200", "110"};
  for (int column = 0; column < 4; ++column)
    EXPECT_EQ(sums->GetCell(0, column)->DisplayText(), QString::fromUtf8(shown[column]))
      << column << ": " << sums->GetCell(0, column)->AsFormula()->AsText().toStdString();
  // A database range is no name the lists show: it is a hidden name, which formulas may read.
  const ThxSpreadSheetDefinedName* orders = S->DefinedNames().GetItemByName(QStringLiteral("Orders"), nullptr);
  ASSERT_NE(orders, nullptr);
  EXPECT_TRUE(orders->Hidden());
  EXPECT_EQ(orders->Reference(), QStringLiteral("='Q1'!$A$1:$B$2"));
  int listed = 0;
  for (int i = 0; i < S->DefinedNames().Count(); ++i) listed += S->DefinedNames().GetName(i)->Hidden() ? 0 : 1;
  EXPECT_EQ(listed, 3);
}

TEST(ODSFixtures, DatabaseRangesAreReadOverTheirCellsByTheFormulasNamingThem)
{
  // lo/sources/database_ranges.fods saved by LibreOffice: MyDB over Data.A1:A3 (1, 2, 3) and
  // Sales over 'Other data'.A1:B3 with its header; the values are LibreOffice's.
  auto S = ThxCustomSpreadSheet::Create();
  ASSERT_NO_THROW(S->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/ods/lo/database_ranges.ods")));
  S->FormulaController().Calculate();
  ThxSpreadSheetTableView* data = Table(*S, 0);
  // =SUM(MyDB), =SUM(Sales)+ROWS(Sales) and, a row lower, =COUNT(MyDB)*10+SUM(Total).
  EXPECT_EQ(data->GetCell(0, 1)->DisplayText(), QStringLiteral("6"));
  EXPECT_EQ(data->GetCell(0, 2)->DisplayText(), QStringLiteral("303"));
  EXPECT_EQ(data->GetCell(1, 1)->DisplayText(), QStringLiteral("33"));
  const ThxSpreadSheetDefinedName* sales = S->DefinedNames().GetItemByName(QStringLiteral("Sales"), nullptr);
  ASSERT_NE(sales, nullptr);
  EXPECT_TRUE(sales->Hidden());
  EXPECT_EQ(sales->Reference(), QStringLiteral("='Other data'!$A$1:$B$3"));
  EXPECT_FALSE(S->DefinedNames().GetItemByName(QStringLiteral("Total"), nullptr)->Hidden());
}

TEST(ODSFixtures, AnEncryptedWorkbookSaysSo)
{
  // lo/sources/encrypted.fods saved by LibreOffice with the password "secret" (by a macro, as
  // tools/make_ods_libreoffice_fixtures.sh does).
  auto S = ThxCustomSpreadSheet::Create();
  const QString message = Message([&] { S->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/ods/lo/refused/encrypted.ods")); });
  EXPECT_TRUE(message.contains(QStringLiteral("encrypted"))) << message.toStdString();
  EXPECT_FALSE(message.contains(QStringLiteral("XML"))) << message.toStdString();
}

TEST(ODSFixtures, DiagonalBordersAreRead)
{
  // LibreOffice's ODS of the corpus's format09.xlsx: thin red diagonals up across B4, down across
  // B6, both across B8; B2 is framed and has none.
  auto S = ThxCustomSpreadSheet::Create();
  ASSERT_NO_THROW(S->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/ods/lo/format09.ods")));
  QStringList lines;
  for (int row : {1, 3, 5, 7}) {
    const ThxSpreadSheetBordersHandle* borders = Table(*S)->GetCell(row, 1)->StyleHandle()->Borders();
    if (!borders || !borders->HasDiagonals()) {
      lines << QStringLiteral("none");
      continue;
    }
    lines << QStringLiteral("%1%2 %3 %4")
                 .arg(borders->DiagonalDown() ? QStringLiteral("down") : QString(), borders->DiagonalUp() ? QStringLiteral("up") : QString(),
                      borders->DiagonalStyle() == sscbsThin ? QStringLiteral("thin") : QString::number(int(borders->DiagonalStyle())),
                      borders->DiagonalColor() == clRed ? QStringLiteral("red") : QString::number(borders->DiagonalColor(), 16));
  }
  EXPECT_EQ(lines.join(u','), QStringLiteral("none,up thin red,down thin red,downup thin red"));
}

TEST(ODSFixtures, DatesHoldTheSerialsLibreOfficeGivesThem)
{
  // lo/sources/dates_1904.fods (null date 1904-01-01) and early_date_times.fods saved by
  // LibreOffice; the serials are those of LibreOffice's own XLSX of them, the last one less the
  // 29 February 1900 that the 1900 system counts.
  const struct {
    const char* File;
    int Row;
    double Serial;
    const char* Shown;
  } cases[] = {
    {"dates_1904.ods", 0, 1, "1904-01-02"},
    {"dates_1904.ods", 1, 45, "1904-02-15"},
    {"dates_1904.ods", 2, 59, "1904-02-29"},
    {"dates_1904.ods", 3, 60, "1904-03-01"},
    // Dates before the first serial show no date, as in Excel.
    {"early_date_times.ods", 0, -12344.678900463, nullptr},
    {"early_date_times.ods", 1, -0.75, nullptr},
    {"early_date_times.ods", 2, 2.75, "1900-01-02 18:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " row " + std::to_string(c.Row));
    auto S = ThxCustomSpreadSheet::Create();
    ASSERT_NO_THROW(S->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/ods/lo/") + QString::fromUtf8(c.File)));
    ThxSpreadSheetCell* cell = Table(*S)->GetCell(c.Row, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_NEAR(cell->AsFloat(), c.Serial, 1e-9);
    if (c.Shown) EXPECT_EQ(cell->DisplayText(), QString::fromUtf8(c.Shown));
  }
}

TEST(ODSFixtures, ErrorResultsOfFunctionsWithoutProcedureStayErrors)
{
  // LibreOffice's ODS of tests/data/xlsx_peers/libreoffice_uncomputed_errors.xlsx: =ROMAN("x")
  // (#VALUE!), =NOSUCHFN(1) (#NAME?) and =ROMAN(12) ("XII"), with =ISERROR of each beside them.
  auto S = ThxCustomSpreadSheet::Create();
  ASSERT_NO_THROW(S->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/ods/lo/libreoffice_uncomputed_errors.ods")));
  for (const bool calculated : {false, true}) {
    SCOPED_TRACE(calculated ? "calculated" : "as loaded");
    if (calculated) S->FormulaController().Calculate();
    QStringList texts;
    for (int row = 0; row < 3; ++row) {
      ThxSpreadSheetCell* cell = Table(*S)->GetCell(row, 0);
      ASSERT_TRUE(cell && cell->IsFormula());
      texts << cell->DisplayText() + (cell->AsFormula()->ActualErrorCode() != ecNone ? QStringLiteral("(error)") : QString())
            << Table(*S)->GetCell(row, 1)->DisplayText();
    }
    EXPECT_EQ(texts.join(u' '), QStringLiteral("#VALUE!(error) TRUE #NAME?(error) TRUE XII FALSE"));
  }
}

TEST(ODSFixtures, TablesOfAnotherWorkbooksValuesAreItsLinksValues)
{
  // lo/sources/external_links.fods saved by LibreOffice: formulas reading three sheets of another
  // workbook, whose values LibreOffice keeps in tables named 'URL'#Sheet; two of those names cut
  // to a sheet's length would be the same.
  auto S = ThxCustomSpreadSheet::Create();
  ASSERT_NO_THROW(S->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/ods/lo/external_links.ods")));
  ASSERT_EQ(S->SheetCount(), 1);
  ASSERT_EQ(S->ExternalLinks().Count(), 1);
  EXPECT_EQ(S->ExternalLinks().GetItem(0)->Sheets().size(), 3u);
  for (const bool calculated : {false, true}) {
    SCOPED_TRACE(calculated ? "calculated" : "as loaded");
    if (calculated) S->FormulaController().Calculate();
    QStringList texts;
    for (int column = 0; column < 4; ++column) texts << Table(*S)->GetCell(0, column)->DisplayText();
    EXPECT_EQ(texts.join(u' '), QStringLiteral("8 10 100 200"));
  }
}

TEST(ODSFixtures, NamesOverWholeColumnsAndRowsResolve)
{
  // lo/sources/whole_names.fods saved by LibreOffice: names over columns A:B, over row 1, over
  // column A as an expression, and an OFFSET counting column A; the results are LibreOffice's.
  QStringList warnings;
  std::unique_ptr<ThxCustomSpreadSheet> S;
  ASSERT_NO_THROW(S = LoadWithWarnings(ReadFileBytes(SourceDir() + QStringLiteral("/tests/data/ods/lo/whole_names.ods")), warnings));
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'|').toStdString();
  EXPECT_EQ(S->DefinedNames().Count(), 4);
  S->FormulaController().Calculate();
  QStringList texts;
  for (int column = 0; column < 4; ++column) texts << Table(*S, 1)->GetCell(0, column)->DisplayText();
  EXPECT_EQ(texts.join(u' '), QStringLiteral("20 11 55 55"));
}

TEST(ODSFixtures, LibreOfficesOwnBorderLinesAreReadAsTheNearestKinds)
{
  // LibreOffice's ODS of the corpus's POI 59264.xlsx: each label on the diagonal B2:N14 framed in
  // the border its text names, which LibreOffice writes in its own words (fine-dashed, dash-dot,
  // dash-dot-dot, double-thin, widths in points).
  auto S = ThxCustomSpreadSheet::Create();
  ASSERT_NO_THROW(S->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/ods/lo/59264.ods")));
  const struct {
    const char* Label;
    ThxSpreadSheetCellBorderStyle Style;
  } cases[] = {
    {"THIN", sscbsThin},           {"DASHED", sscbsDashed},          {"DOTTED", sscbsDotted},
    {"DOUBLE", sscbsDouble},       {"DASH_DOT", sscbsDashDot},       {"MEDIUM_DASH_DOT", sscbsDashDot},
    {"DASH_DOT_DOT", sscbsDashDotDot}, {"MEDIUM_DASH_DOT_DOT", sscbsDashDotDot}, {"SLANTED_DASH_DOT", sscbsDashed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    const ThxSpreadSheetCell* cell = nullptr;
    for (int i = 1; i <= 13 && !cell; ++i)
      if (const ThxSpreadSheetCell* found = Table(*S)->GetCell(i, i); found && found->AsString() == QLatin1String(c.Label)) cell = found;
    ASSERT_NE(cell, nullptr);
    const ThxSpreadSheetBordersHandle* borders = cell->StyleHandle()->Borders();
    ASSERT_NE(borders, nullptr);
    for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) EXPECT_EQ(borders->BorderStyle(side), c.Style) << int(side);
  }
}
