/*
 * Compares the CSV writer's output byte for byte with expected text. In most tests Put fills a
 * sheet, WriteCSV runs a writer over it and passes a callback that adjusts that one writer, and
 * the result is held against Bom plus the text. The last test goes through SaveToStream instead,
 * because there the control's own format settings must reach the writer. The shared default
 * settings are changed in one test, under a CSVSettingsScope.
 */
#include "spreadsheet/core/io/spreadsheet_load_save.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "tests/spreadsheet/formats/text/text_test_support.h"

#include <gtest/gtest.h>

using namespace texttest;

namespace {

// The UTF-8 byte order mark. It leads the output under the default encoding, even for an empty
// sheet, so expectations add it in front.
const QByteArray Bom("\xEF\xBB\xBF");

QByteArray WriteCSV(ThxCustomSpreadSheet& ASpreadSheet, const std::function<void(ThxSpreadSheetCSVWriter&)>& AConfigure = {})
{
  return Write<ThxSpreadSheetCSVWriter>(ASpreadSheet, [&](ThxSpreadSheetCSVWriter& AWriter) {
    // Calling an empty std::function throws, so the default argument has to be tested for.
    if (AConfigure) AConfigure(AWriter);
  });
}

ThxSpreadSheetCell* Put(ThxSpreadSheetTableView& AView, const char* AReference, const Variant& AValue, const char* AFormat = nullptr)
{
  ThxSpreadSheetCell* cell = AView.CreateCell(QString::fromLatin1(AReference));
  cell->SetAsVariant(AValue);
  if (AFormat) cell->Style().DataFormat().SetFormatCode(QString::fromLatin1(AFormat));
  return cell;
}

}  // namespace

TEST(CSVWriter, QuotesAndSeparators)
{
  const struct {
    const char* Name;
    Variant Value;
    const char* Format;
    // When false, a string is still quoted if it holds the separator or a line break. A quote
    // inside is doubled either way: a"b gives a""b without outer quotes.
    bool QuoteStrings;
    // True writes the formatted text: 1234.5 under #,##0.00 becomes 1,234.50, which holds the
    // separator and so is quoted although it is a number. False writes 1234.5.
    bool DisplayValues;
    QByteArray Expected;
  } cases[] = {
    {"string with a quote", Variant(QStringLiteral("a\"b")), nullptr, true, true, "\"a\"\"b\""},
    {"plain string unquoted", Variant(QStringLiteral("a\"b")), nullptr, false, true, "a\"\"b"},
    {"string with a separator, unquoted", Variant(QStringLiteral("a,b")), nullptr, false, true, "\"a,b\""},
    {"string with a line break, unquoted", Variant(QStringLiteral("a\r\nb")), nullptr, false, true, "\"a\r\nb\""},
    {"number", Variant(1.5), nullptr, true, true, "1.5"},
    {"number showing the separator", Variant(1234.5), "#,##0.00", true, true, "\"1,234.50\""},
    {"number as raw text", Variant(1234.5), "#,##0.00", true, false, "1234.5"},
    {"number showing a quote", Variant(7.0), "0\\\"", true, true, "7\"\""},
    {"Boolean", Variant(true), nullptr, true, true, "TRUE"},
    {"date", Variant::FromDate(43832.5), "yyyy-mm-dd hh:mm", true, true, "2020-01-02 12:00"},
    {"percent", Variant(0.25), "0%", true, true, "25%"},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.Name);
    auto spreadSheet = ThxCustomSpreadSheet::Create();
    Put(*spreadSheet->ActiveSheetAsTable(), "A1", item.Value, item.Format);
    const QByteArray bytes = WriteCSV(*spreadSheet, [&](ThxSpreadSheetCSVWriter& AWriter) {
      AWriter.Settings().Export().SetQuoteStringValues(item.QuoteStrings);
      AWriter.Settings().Export().SetUseDisplayValues(item.DisplayValues);
    });
    // Comparing all bytes also shows that no line break follows the last row.
    EXPECT_EQ(bytes, Bom + item.Expected);
  }
}

TEST(CSVWriter, RowsAndMissingCells)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  Put(view, "A1", Variant(QStringLiteral("x")));
  Put(view, "C2", Variant(QStringLiteral("y")));
  const auto unquoted = [](ThxSpreadSheetCSVWriter& AWriter) { AWriter.Settings().Export().SetQuoteStringValues(false); };
  // A row ends after its last cell; with AlignColumns every row reaches the right edge.
  EXPECT_EQ(WriteCSV(*spreadSheet, unquoted), Bom + "x\r\n,,y");
  // The used area is A1:C2, so the single value of row 1 is followed by two separators.
  EXPECT_EQ(WriteCSV(*spreadSheet, [&](ThxSpreadSheetCSVWriter& AWriter) {
              unquoted(AWriter);
              AWriter.SetAlignColumns(true);
            }),
            Bom + "x,,\r\n,,y");

  // Missing rows in the middle are empty lines; nothing follows the last row.
  Put(view, "B5", Variant(1.0));
  view.Rows().CreateItem(9)->SetSize(40);  // a row item without cells past the used area
  EXPECT_EQ(WriteCSV(*spreadSheet, unquoted), Bom + "x\r\n,,y\r\n\r\n\r\n,1");

  // Hidden rows and columns are left out only with SkipHiddenCells.
  view.Columns().CreateItem(1)->SetVisible(false);
  view.Rows().CreateItem(1)->SetVisible(false);
  EXPECT_EQ(WriteCSV(*spreadSheet, unquoted), Bom + "x\r\n,,y\r\n\r\n\r\n,1");
  // Row 2 goes together with its line break, and hidden column B takes the 1 of B5 with it. Rows
  // 1, 3, 4 and 5 remain, the last three empty, which leaves three line breaks.
  EXPECT_EQ(WriteCSV(*spreadSheet, [&](ThxSpreadSheetCSVWriter& AWriter) {
              unquoted(AWriter);
              AWriter.SetSkipHiddenCells(true);
            }),
            Bom + "x\r\n\r\n\r\n");
}

TEST(CSVWriter, EncodingFromSettings)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  Put(*spreadSheet->ActiveSheetAsTable(), "A1", Variant(QStringLiteral("é€Ω")));
  const auto encoded = [&](hxTextEncoding AEncoding) {
    return WriteCSV(*spreadSheet, [&](ThxSpreadSheetCSVWriter& AWriter) {
      AWriter.Settings().SetEncoding(AEncoding);
      AWriter.Settings().Export().SetQuoteStringValues(false);
    });
  };
  EXPECT_EQ(encoded(teUTF8), Bom + QStringLiteral("é€Ω").toUtf8());
  EXPECT_EQ(encoded(teAnsi), QByteArray("\xE9\x80?"));  // no mark; no byte for Omega
  // The length is passed because the text holds a zero byte, where the one-argument constructor
  // would stop. Eight is two bytes of mark and two for each of three characters.
  EXPECT_EQ(encoded(teUnicode), QByteArray("\xFF\xFE\xE9\x00\xAC\x20\xA9\x03", 8));
  // The shared settings are what a new writer starts from.
  CSVSettingsScope scope;
  hxSpreadSheetCSVDefaultSettings().SetValueSeparator(u';');
  hxSpreadSheetCSVDefaultSettings().Export().SetAlignColumns(true);
  // B2 widens the used area to two columns, so with AlignColumns row 1 ends in a separator.
  Put(*spreadSheet->ActiveSheetAsTable(), "B2", Variant(1.0));
  EXPECT_EQ(WriteCSV(*spreadSheet), Bom + "\"é€Ω\";\r\n;1");
  // An empty sheet writes the mark alone.
  auto empty = ThxCustomSpreadSheet::Create();
  EXPECT_EQ(WriteCSV(*empty), Bom);
}

TEST(CSVWriter, FormulaCellsWriteTheirResults)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  spreadSheet->BeginUpdate();
  // SetText parses a leading "=" as a formula, where SetAsString would keep the characters. The
  // type of the result then decides the quoting: 3 stays bare, ab is quoted.
  view.CreateCell(0, 0)->SetText(QStringLiteral("=1+2"));
  view.CreateCell(0, 1)->SetText(QStringLiteral("=\"a\"&\"b\""));
  spreadSheet->EndUpdate();
  ASSERT_TRUE(view.GetCell(0, 0)->IsFormula());
  EXPECT_EQ(WriteCSV(*spreadSheet), Bom + "3,\"ab\"");
}

TEST(CSVWriter, SaveUsesTheControlsSettings)
{
  // A control in a German locale: the file must carry "1,5" so that reading it with the same
  // settings gives 1.5 back.
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  auto german = std::make_unique<ThxSpreadSheetControlFormatSettings>(spreadSheet.get());
  german->SetData(hxGetLocaleFormatSettings(LOCALE_GERMAN));
  spreadSheet->ExchangeFormatSettings(std::move(german));
  Put(*spreadSheet->ActiveSheetAsTable(), "A1", Variant(1.5));
  Put(*spreadSheet->ActiveSheetAsTable(), "B1", Variant(1234.5), "#,##0.00");
  hxMemoryStream stream;
  // A stream has no file extension to choose a format by, so the format class is named. The comma
  // is both the German decimal sign and the value separator here, hence the quotes around both
  // numbers.
  spreadSheet->SaveToStream(stream, hxSpreadSheetFormatClass<ThxSpreadSheetCSVFormat>());
  EXPECT_EQ(stream.Data(), Bom + "\"1,5\",\"1.234,50\"");
}
