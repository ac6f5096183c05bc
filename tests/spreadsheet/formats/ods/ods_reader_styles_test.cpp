// Cell, column and row styles and number styles of ODS files, as the loaded cells show them.
#include "tests/spreadsheet/formats/ods/ods_test_support.h"

#include "platform/core/xml_document.h"
#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"
#include "spreadsheet/formats/ods/ods_helper.h"
#include "spreadsheet/formats/ods/ods_styles.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"

#include <gtest/gtest.h>

using namespace odstest;

namespace {

// Null means that no cell exists at the position, so callers assert on the result before they use
// it. The handle itself is returned, which lets a test compare two cells by pointer to see whether
// they share a style.
ThxSpreadSheetCellStyleHandle* StyleAt(ThxCustomSpreadSheet& S, int ARow, int AColumn)
{
  ThxSpreadSheetCell* cell = Table(S)->GetCell(ARow, AColumn);
  return cell ? cell->StyleHandle() : nullptr;
}

// Converts a single style element to its format code. The wrapping root declares the namespaces,
// without which the prefixes in AXml would be undeclared. AFormats maps style names to codes that
// are already converted; it is needed as soon as the style holds a style:map, because the map
// refers to its target by name only.
QString NumberCode(const QByteArray& AXml, const QHash<QString, QString>& AFormats = {})
{
  // Read as the reader reads a style: spaces kept.
  hxMemoryStream stream(QByteArray("<r ") + Namespaces + ">" + AXml + "</r>");
  ThxXmlReader reader(stream);
  // Has to be set before the first Read. A literal made of one space, as between the minutes and
  // AM/PM, would otherwise be dropped and the expected code would lose its blank.
  reader.SetKeepSpaceOnlyText(true);
  // Steps over the declaring root and stops at the first node inside it, which is the style
  // element. The body is empty because Read does the work in the condition; the loop also ends
  // when the input runs out.
  while (reader.Read() && reader.Depth() < 1) {
  }
  // The subtree is owned here and lives until the return, long enough for Convert, which takes it
  // by reference and hands back a string.
  std::unique_ptr<ThxXMLNode> node = hxODSReadSubtree(reader);
  return ThxSpreadSheetODSNumberFormat::Convert(*node, AFormats);
}

}  // namespace

TEST(ODSStyles, CellStylesReachTheirCells)
{
  // ce2 names ce1 as its parent and writes only wrapping, font size and weight, so each of its
  // other values can come from nowhere but ce1. In ce1 the top border is written next to the
  // general fo:border, to show that the single side wins.
  const QByteArray automatic =
    "<style:style style:name=\"ce1\" style:family=\"table-cell\">"
    "<style:table-cell-properties fo:background-color=\"#ff0000\" fo:border=\"0.06pt solid #000000\" fo:border-top=\"none\""
    " fo:wrap-option=\"no-wrap\" style:vertical-align=\"middle\"/>"
    "<style:text-properties fo:font-weight=\"bold\" fo:font-size=\"12pt\" fo:font-family=\"Arial\" fo:font-style=\"italic\"/>"
    "<style:paragraph-properties fo:text-align=\"center\"/></style:style>"
    "<style:style style:name=\"ce2\" style:family=\"table-cell\" style:parent-style-name=\"ce1\">"
    "<style:table-cell-properties fo:wrap-option=\"wrap\"/><style:text-properties fo:font-size=\"150%\" fo:font-weight=\"600\"/></style:style>"
    "<style:style style:name=\"co1\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"1in\"/></style:style>"
    "<style:style style:name=\"ro1\" style:family=\"table-row\"><style:table-row-properties style:row-height=\"0.5in\"/></style:style>";
  // The repeat counts are part of the test: two columns and three rows are declared once each, and
  // the checks below look at the copies as well as at the first one.
  const QByteArray rows = "<table:table-column table:style-name=\"co1\" table:number-columns-repeated=\"2\"/>"
                          "<table:table-row table:style-name=\"ro1\" table:number-rows-repeated=\"3\">"
                          "<table:table-cell table:style-name=\"ce1\" office:value-type=\"float\" office:value=\"1\"/>"
                          "<table:table-cell table:style-name=\"ce2\" office:value-type=\"float\" office:value=\"2\"/></table:table-row>";
  auto S = Load(OneTable(rows, automatic).Build());
  ThxSpreadSheetCellStyleHandle* ce1 = StyleAt(*S, 0, 0);
  ASSERT_NE(ce1, nullptr);
  EXPECT_EQ(ce1->Brush()->BackgroundColor(), hxRGB(255, 0, 0));
  // A solid line of 0.06pt maps to the thin style. fo:border gives it to all sides, and
  // fo:border-top then takes it away from the top alone.
  EXPECT_EQ(ce1->Borders()->BorderStyle(bLeft), sscbsThin);
  EXPECT_EQ(ce1->Borders()->BorderStyle(bBottom), sscbsThin);
  EXPECT_EQ(ce1->Borders()->BorderStyle(bTop), sscbsNone);
  EXPECT_FALSE(ce1->States().Contains(csWordWrap));
  EXPECT_EQ(ce1->AlignVert(), ssavCenter);
  EXPECT_EQ(ce1->AlignHorz(), ssahCenter);
  EXPECT_TRUE(ce1->Font()->Style().Contains(fsBold));
  EXPECT_TRUE(ce1->Font()->Style().Contains(fsItalic));
  EXPECT_EQ(ce1->Font()->Size(), 12);
  EXPECT_EQ(ce1->Font()->Name(), QStringLiteral("Arial"));
  ThxSpreadSheetCellStyleHandle* ce2 = StyleAt(*S, 0, 1);
  ASSERT_NE(ce2, nullptr);
  // The child's own "wrap" replaces the "no-wrap" it would inherit.
  EXPECT_TRUE(ce2->States().Contains(csWordWrap));
  EXPECT_EQ(ce2->Brush()->BackgroundColor(), hxRGB(255, 0, 0));  // from the parent
  EXPECT_EQ(ce2->Font()->Size(), 18);                             // 150% of the parent's 12
  // The parent is bold, so a weight written in the child must clear the inherited flag, not just
  // fail to set it.
  EXPECT_FALSE(ce2->Font()->Style().Contains(fsBold));            // 600 is not bold
  // Every copy of the repeated row has the height; the columns have the width.
  for (int row : {0, 1, 2}) {
    ASSERT_NE(Table(*S)->Rows().GetItem(row), nullptr);
    // Sizes are in pixels at 96 to the inch: 0.5in gives 48, and the 1in column below gives 96.
    EXPECT_EQ(Table(*S)->Rows().GetItem(row)->Size(), 48);
    // Compares pointers, not contents: the repeated rows must share the one style handle.
    EXPECT_EQ(StyleAt(*S, row, 0), ce1);
  }
  ASSERT_NE(Table(*S)->Columns().GetItem(1), nullptr);
  EXPECT_EQ(Table(*S)->Columns().GetItem(1)->Size(), 96);
  // The column repeat of 2 covers indexes 0 and 1, so the next column must have no item of its
  // own.
  EXPECT_EQ(Table(*S)->Columns().GetItem(2), nullptr);
}

// The cases run from plain digits to texts and symbols. Decimals and grouping interact: with no
// decimal-places a plain number becomes General, yet with grouping it is "#,##0" and in a
// percentage style "0%". For embedded texts, position 3 means three digits stand to its right, so
// one required digit is widened to "##0" with "x" in front, while position 0 puts ")" after the
// last digit.
TEST(ODSStyles, NumberStylesBecomeFormatCodes)
{
  // Each entry pairs a style element with the code expected for it. An empty Code is a real
  // expectation: a number element without attributes yields no format. In the currency entries,
  // 407 is the hexadecimal locale identifier of German in Germany, and "A-$" is quoted because a
  // hyphen inside the brackets would be taken as the start of the locale.
  struct Case {
    QByteArray Xml;
    QString Code;
  } cases[] = {
    {"<number:number-style style:name=\"N1\"><number:number number:decimal-places=\"2\" number:min-integer-digits=\"1\"/></number:number-style>",
     QStringLiteral("0.00")},
    {"<number:number-style style:name=\"N1\"><number:number/></number:number-style>", QString()},
    {"<number:number-style style:name=\"N1\"><number:number number:min-integer-digits=\"1\" number:grouping=\"true\"/></number:number-style>",
     QStringLiteral("#,##0")},
    {"<number:date-style style:name=\"N1\"><number:day number:style=\"long\"/><number:text>/</number:text><number:month number:style=\"long\"/>"
     "<number:text>/</number:text><number:year number:style=\"long\"/></number:date-style>",
     QStringLiteral("dd/mm/yyyy")},
    {"<number:date-style style:name=\"N1\"><number:month number:textual=\"true\"/></number:date-style>", QStringLiteral("mmm")},
    {"<number:date-style style:name=\"N1\"><number:day/><number:text>.</number:text><number:month/></number:date-style>", QStringLiteral("d.m")},
    // No rule for the decimals: General, the way LibreOffice writes its standard format.
    {"<number:number-style style:name=\"N1\"><number:number number:min-integer-digits=\"1\"/></number:number-style>", QStringLiteral("General")},
    {"<number:number-style style:name=\"N1\"><number:number number:decimal-places=\"0\" number:min-integer-digits=\"1\"/></number:number-style>",
     QStringLiteral("0")},
    // Colours of the default palette, black (its first entry) and others not.
    {"<number:number-style style:name=\"N1\"><style:text-properties fo:color=\"#ff0000\"/><number:number number:decimal-places=\"1\""
     " number:min-integer-digits=\"1\"/></number:number-style>",
     QStringLiteral("[Color3]0.0")},
    {"<number:number-style style:name=\"N1\"><style:text-properties fo:color=\"#000000\"/><number:number number:decimal-places=\"1\""
     " number:min-integer-digits=\"1\"/></number:number-style>",
     QStringLiteral("0.0")},
    {"<number:number-style style:name=\"N1\"><style:text-properties fo:color=\"#123456\"/><number:number number:decimal-places=\"1\""
     " number:min-integer-digits=\"1\"/></number:number-style>",
     QStringLiteral("0.0")},
    {"<number:percentage-style style:name=\"N1\"><number:number number:min-integer-digits=\"1\"/><number:text>%</number:text></number:percentage-style>",
     QStringLiteral("0%")},
    {"<number:time-style style:name=\"N1\"><number:hours/><number:text>:</number:text><number:minutes number:style=\"long\"/><number:text> </number:text>"
     "<number:am-pm/></number:time-style>",
     QStringLiteral("h:mm AM/PM")},
    // As LibreOffice writes "days "General and "days "0.
    {"<number:number-style style:name=\"N1\"><number:text>days </number:text><number:number number:min-integer-digits=\"1\"/></number:number-style>",
     QStringLiteral("\"days \"General")},
    {"<number:number-style style:name=\"N1\"><number:text>days </number:text><number:number number:decimal-places=\"0\""
     " number:min-decimal-places=\"0\" number:min-integer-digits=\"1\"/></number:number-style>",
     QStringLiteral("\"days \"0")},
    // No required integer digit; optional decimals after the required ones.
    {"<number:number-style style:name=\"N1\"><number:number number:decimal-places=\"0\" number:min-decimal-places=\"0\""
     " number:min-integer-digits=\"0\"/></number:number-style>",
     QStringLiteral("#")},
    {"<number:number-style style:name=\"N1\"><number:number number:decimal-places=\"3\" number:min-decimal-places=\"1\""
     " number:min-integer-digits=\"1\"/></number:number-style>",
     QStringLiteral("0.0##")},
    // Texts inside the digits, counted from the right of the integer part; one further left
    // than the digits adds digits.
    {"<number:number-style style:name=\"N1\"><number:number number:decimal-places=\"0\" number:min-integer-digits=\"1\">"
     "<number:embedded-text number:position=\"0\">)</number:embedded-text><number:embedded-text number:position=\"3\">x</number:embedded-text>"
     "</number:number></number:number-style>",
     QStringLiteral("\"x\"##0)")},
    // The hours shown past a day; the currency with its locale, or quoted when it cannot stand in one.
    {"<number:time-style style:name=\"N1\" number:truncate-on-overflow=\"false\"><number:hours number:style=\"long\"/><number:text>:</number:text>"
     "<number:minutes number:style=\"long\"/></number:time-style>",
     QStringLiteral("[hh]:mm")},
    {"<number:currency-style style:name=\"N1\"><number:number number:decimal-places=\"2\" number:min-integer-digits=\"1\"/><number:text> </number:text>"
     "<number:currency-symbol number:language=\"de\" number:country=\"DE\">€</number:currency-symbol></number:currency-style>",
     QStringLiteral("0.00 [$€-407]")},
    {"<number:currency-style style:name=\"N1\"><number:currency-symbol>A-$</number:currency-symbol><number:number number:decimal-places=\"0\""
     " number:min-integer-digits=\"1\"/></number:currency-style>",
     QStringLiteral("\"A-$\"0")},
    {"<number:number-style style:name=\"N1\"><number:scientific-number number:decimal-places=\"2\" number:min-integer-digits=\"1\""
     " number:min-exponent-digits=\"2\"/></number:number-style>",
     QStringLiteral("0.00E+00")},
  };
  // No case holds a style:map, so the empty default for the formats will do. The XML is printed on
  // failure since the line number is the same for all cases, and EXPECT lets the remaining ones
  // run.
  for (const Case& c : cases) EXPECT_EQ(NumberCode(c.Xml), c.Code) << c.Xml.constData();
  // Stands in for styles converted earlier, keyed by the names that the style:map elements below
  // apply.
  const QHash<QString, QString> formats{{QStringLiteral("P0"), QStringLiteral("0.00")}, {QStringLiteral("P1"), QStringLiteral("(0.00)")}};
  // The mapped style covers zero and above, so its code becomes the first section; the style's own
  // "-0.00", with the minus as literal text, becomes the second, for negative values.
  EXPECT_EQ(NumberCode("<number:number-style style:name=\"N\"><number:text>-</number:text><number:number number:decimal-places=\"2\""
                       " number:min-integer-digits=\"1\"/><style:map style:condition=\"value()&gt;=0\" style:apply-style-name=\"P0\"/>"
                       "</number:number-style>",
                       formats),
            QStringLiteral("0.00;-0.00"));
  // With the condition turned round the order of the sections turns too: the style's own code
  // comes first and the mapped "(0.00)" second.
  EXPECT_EQ(NumberCode("<number:number-style style:name=\"N\"><number:text>-</number:text><number:number number:decimal-places=\"2\""
                       " number:min-integer-digits=\"1\"/><style:map style:condition=\"value()&lt;=0\" style:apply-style-name=\"P1\"/>"
                       "</number:number-style>",
                       formats),
            QStringLiteral("-0.00;(0.00)"));
  // LibreOffice's "every number" condition of a text style: the date section before the text's.
  EXPECT_EQ(NumberCode("<number:text-style style:name=\"N\"><number:text-content/>"
                       "<style:map style:condition=\"value()&lt;=1.7976931348623157E+308\" style:apply-style-name=\"D\"/></number:text-style>",
                       {{QStringLiteral("D"), QStringLiteral("dd/mm/yy")}}),
            QStringLiteral("dd/mm/yy;@"));
}

// No cell here names a style, so what is displayed depends on the defaults alone: the row's if it
// has one, else the column's, else General. The style N joins with its mapped NP0 to "0 ;(0)", so
// 5 shows as "5 " with the trailing space, and -5 as "(5)" without a minus, because the second
// section brings its own sign.
TEST(ODSStyles, CellsWithoutAStyleShowTheirRowsThenTheirColumnsDefault)
{
  // Written as other producers write "0 ;(0)": the closing bracket and the space inside the
  // number's digits.
  const QByteArray styles =
    "<number:number-style style:name=\"NP0\" style:volatile=\"true\"><number:number number:decimal-places=\"0\" number:min-integer-digits=\"1\">"
    "<number:embedded-text number:position=\"0\"> </number:embedded-text></number:number></number:number-style>"
    "<number:number-style style:name=\"N\"><number:text>(</number:text><number:number number:decimal-places=\"0\" number:min-integer-digits=\"1\">"
    "<number:embedded-text number:position=\"0\">)</number:embedded-text></number:number>"
    "<style:map style:condition=\"value()&gt;=0\" style:apply-style-name=\"NP0\"/></number:number-style>"
    "<number:number-style style:name=\"NTwo\"><number:number number:decimal-places=\"2\" number:min-integer-digits=\"1\"/></number:number-style>"
    "<style:style style:name=\"ceBrackets\" style:family=\"table-cell\" style:data-style-name=\"N\"/>"
    "<style:style style:name=\"ceTwo\" style:family=\"table-cell\" style:data-style-name=\"NTwo\"/>";
  // The first two columns default to the bracket style and the third has none; only the second row
  // has a default. That gives every combination of row and column default except that of neither
  // being tried with a negative number.
  auto S = Load(OneTable("<table:table-column table:default-cell-style-name=\"ceBrackets\" table:number-columns-repeated=\"2\"/>"
                         "<table:table-column/>"
                         "<table:table-row>"
                         "<table:table-cell office:value-type=\"float\" office:value=\"5\"/>"
                         "<table:table-cell office:value-type=\"float\" office:value=\"-5\"/>"
                         "<table:table-cell office:value-type=\"float\" office:value=\"5\"/></table:table-row>"
                         "<table:table-row table:default-cell-style-name=\"ceTwo\">"
                         "<table:table-cell office:value-type=\"float\" office:value=\"-5\" table:number-columns-repeated=\"3\"/></table:table-row>",
                         styles)
                  .Build());
  // The second row's default is over the columns' (Gnumeric shows -5.00 three times too).
  const char* const shown[2][3] = {{"5 ", "(5)", "5"}, {"-5.00", "-5.00", "-5.00"}};
  // Compares the displayed text, not the format code, so both the choice of the default and the
  // conversion of its number style have to be right.
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 3; ++column)
      EXPECT_EQ(Table(*S)->GetCell(row, column)->DisplayText(), QString::fromUtf8(shown[row][column])) << row << "," << column;
}

// Calls the helpers directly for the inputs that the loaded documents above leave out: missing
// numbers, unusual widths, fractions and empty strings.
TEST(ODSStyles, AttributeConversions)
{
  // Font sizes are whole points, and 10.5 comes out as 10.
  EXPECT_EQ(ThxSpreadSheetODSHelper::StringToFontSize(u"10.5pt"), 10);
  // With a unit but no number the size falls back to 8.
  EXPECT_EQ(ThxSpreadSheetODSHelper::StringToFontSize(u"pt"), 8);
  EXPECT_EQ(ThxSpreadSheetODSHelper::StringToPercents(u"150%"), 150);
  EXPECT_EQ(ThxSpreadSheetODSHelper::StringToBorderStyle(u"thick", {}), sscbsDefault);
  // Width and line style are judged together: medium with "dashed" has a border style of its own,
  // while medium with "double" falls back to the plain medium line. A "thick" width with no line
  // style gives the default.
  EXPECT_EQ(ThxSpreadSheetODSHelper::StringToBorderStyle(u"medium", u"dashed"), sscbsMediumDashed);
  EXPECT_EQ(ThxSpreadSheetODSHelper::StringToBorderStyle(u"medium", u"double"), sscbsMedium);
  EXPECT_EQ(ThxSpreadSheetODSHelper::StringToAlignVert(u"automatic"), ssavBottom);
  // Durations become fractions of a day, like the times of cells: 1.5 hours / 24 = 0.0625. The day
  // part counts as whole units, and seconds may have decimals, 1.5 of them being 1.5 / 86400.
  EXPECT_DOUBLE_EQ(ThxSpreadSheetODSHelper::StringToTime(u"PT1H30M"), 0.0625);
  EXPECT_DOUBLE_EQ(ThxSpreadSheetODSHelper::StringToTime(u"P1DT0H"), 1);
  EXPECT_DOUBLE_EQ(ThxSpreadSheetODSHelper::StringToTime(u"PT0H0M1.5S"), 1.5 / 86400);
  // "transparent" is a definite choice of no colour and must stay distinct from an empty value,
  // which means that nothing was chosen and gives the default.
  EXPECT_EQ(ThxSpreadSheetODSHelper::StringToColor(u"transparent"), clNone);
  EXPECT_EQ(ThxSpreadSheetODSHelper::StringToColor(u""), clDefault);
}
