#include "spreadsheet/core/io/spreadsheet_formats.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "tests/spreadsheet/formats/text/text_test_support.h"
#include "platform/core/date_time.h"
#include "tests/test_support.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace texttest;

// Text in, cells out: "|" separates the cells of a row, a leading letter gives the cell's type
// (s string, n number, b Boolean, d date, c currency) and an empty entry is no cell at all.
TEST(CSVReader, ParsesValuesIntoCells)
{
  const struct {
    const char* Text;
    QStringList Rows;
  } cases[] = {
    // quoted separators; blanks after a separator and before the next one go
    {"a,\"b,c\",d\n1, 2 ,3", {"sa|sb,c|sd", "n1|n2|n3"}},
    // the last value of a line keeps its trailing blank, the first loses it before the separator
    {"x ,y ", {"sx|sy "}},
    // blanks at the start of a line stay; a TAB after a separator goes too
    {" a,\tb", {"s a|sb"}},
    // enclosing quotes removed, doubled quotes made single
    {"\"he said \"\"hi\"\"\"", {"she said \"hi\""}},
    // a doubled quote inside an unquoted value is one quote; the text stays a string
    {"ab\"\"cd,1", {"sab\"cd|n1"}},
    // a single quote inside an unquoted value is an ordinary character, not a section
    {"12\" pipe,x\ny", {"s12\" pipe|sx", "sy"}},
    // empty values keep their column but make no cell; trailing separators make nothing
    {",,z\na,b,,", {"||sz", "sa|sb"}},
    // an empty quoted value makes no cell either
    {"\"\",x", {"|sx"}},
    // lone CR, lone LF and CR LF end a row; two CR end two rows; a final line break adds nothing
    {"a\rb\nc\r\nd\r\re\r\n", {"sa", "sb", "sc", "sd", "", "se"}},
    // empty lines in the middle stay empty rows
    {"a\n\n\nb", {"sa", "", "", "sb"}},
    // line breaks and separators inside a quoted value belong to it
    {"\"l1\r\nl2,x\",z\n\"a\nb\"", {"sl1\r\nl2,x|sz", "sa\nb"}},
    // quoted digits stay text; unquoted ones become numbers
    {"\"007\",007,-1.5,1E3", {"s007|n7|n-1.5|n1000"}},
    // numbers beyond a double stay the text they are, as typed
    {"1e999,-1E400", {"s1e999|s-1E400"}},
    // Booleans in any case
    {"TRUE,false", {"bTRUE|bFALSE"}},
    // formulas are never created
    {"=1+2,\"=A1\"", {"s=1+2|s=A1"}},
    // an unterminated quoted value runs to the end of the text, separators and lines included
    {"\"abc,def\nghi", {"s\"abc,def\nghi"}},
    {"\"", {"s\""}},
    // text after a closing quote stays part of the value
    {"\"ab\"cd,e", {"s\"ab\"cd|se"}},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.Text);
    auto spreadSheet = LoadCSV(QByteArray(item.Text));
    ASSERT_EQ(spreadSheet->SheetCount(), 1);
    EXPECT_EQ(Describe(*Table(*spreadSheet)), item.Rows);
  }
}

TEST(CSVReader, DatesBecomeDateCells)
{
  auto spreadSheet = LoadCSV("1/2/2020,13:30");
  ThxSpreadSheetTableView* view = Table(*spreadSheet);
  ASSERT_EQ(view->GetCell(0, 0)->DataType(), cdtDateTime);
  EXPECT_DOUBLE_EQ(view->GetCell(0, 0)->AsFloat(), 43832);
  ASSERT_EQ(view->GetCell(0, 1)->DataType(), cdtDateTime);
  EXPECT_DOUBLE_EQ(view->GetCell(0, 1)->AsFloat(), 13.5 / 24);
}

TEST(CSVReader, TimesAndDateTimesKeepTheirExactValue)
{
  // Not rounded to a billionth of a day: a saved copy shows 12:30 in another program, not 12:29.
  auto spreadSheet = LoadCSV("12:30,3/15/2024 14:30,14:30:15");
  ThxSpreadSheetTableView* view = Table(*spreadSheet);
  EXPECT_EQ(view->GetCell(0, 0)->AsFloat(), 12.5 / 24);
  EXPECT_EQ(view->GetCell(0, 1)->AsFloat(), 45366 + 14.5 / 24);
  EXPECT_EQ(view->GetCell(0, 2)->AsFloat(), (14.5 * 3600 + 15) / 86400);
  EXPECT_EQ(view->GetCell(0, 0)->DisplayText(), QStringLiteral("12:30 PM"));
}

namespace {

// A reader whose parser converts values with German settings ("," decimal, "." thousands).
class TGermanParser : public ThxSpreadSheetCSVReaderParser {
public:
  using ThxSpreadSheetCSVReaderParser::ThxSpreadSheetCSVReaderParser;

protected:
  std::unique_ptr<ThxSpreadSheetFormatSettings> CreateFormatSettings() override
  {
    auto settings = std::make_unique<ThxSpreadSheetFormatSettings>();
    settings->SetData(hxGetLocaleFormatSettings(LOCALE_GERMAN));
    settings->SetCurrencyFormat(settings->Data().CurrencyString);
    return settings;
  }
};

class TGermanReader : public ThxSpreadSheetCSVReader {
public:
  using ThxSpreadSheetCSVReader::ThxSpreadSheetCSVReader;

protected:
  std::unique_ptr<ThxSpreadSheetCSVReaderCustomParser> CreateParser(const QString& AText) override
  {
    return std::make_unique<TGermanParser>(this, AddTableView(QString()), AText.constData(), AText.size());
  }
};

}  // namespace

TEST(CSVReader, SeparatorQuoteAndValueSettings)
{
  CSVSettingsScope scope;
  hxSpreadSheetCSVDefaultSettings().SetValueSeparator(u';');
  auto german = LoadCSV<TGermanReader>("1,5;\"2;3\";-2,25;a,b;5 €\n'x;y';z");
  EXPECT_EQ(Describe(*Table(*german)), QStringList({"n1.5|s2;3|n-2.25|sa,b|c5", "s'x|sy'|sz"}));

  hxSpreadSheetCSVDefaultSettings().SetQuote(u'\'');
  auto quoted = LoadCSV("'x;y';\"a\";'it''s'");
  EXPECT_EQ(Describe(*Table(*quoted)), QStringList({"sx;y|s\"a\"|sit's"}));

  // With TAB as the separator, TABs after a separator are values of their own.
  hxSpreadSheetCSVDefaultSettings().Reset();
  hxSpreadSheetCSVDefaultSettings().SetValueSeparator(u'\t');
  auto tabbed = LoadCSV("a\t\tb\t c");
  EXPECT_EQ(Describe(*Table(*tabbed)), QStringList({"sa||sb|sc"}));
}

TEST(CSVReader, KeepSourceNumberFormatKeepsTextCellsText)
{
  class TParser : public ThxSpreadSheetCSVReaderCustomParser {
  public:
    using ThxSpreadSheetCSVReaderCustomParser::ThxSpreadSheetCSVReaderCustomParser;
  };
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView* view = spreadSheet->ActiveSheetAsTable();
  // A1 is formatted as text before the values arrive.
  view->CreateCell(0, 0)->Style().DataFormat().SetFormatCode(QStringLiteral("@"));
  const QString text = QStringLiteral("007,007");
  TParser parser(view, text.constData(), text.size());
  parser.SetKeepSourceNumberFormat(true);
  parser.Parse();
  EXPECT_EQ(view->GetCell(0, 0)->DataType(), cdtString);
  EXPECT_EQ(view->GetCell(0, 1)->DataType(), cdtFloat);
}

TEST(CSVReader, DetectsTheEncoding)
{
  const QString text = QStringLiteral("Grüße €,Ωμέγα,Привет,漢字,😀");
  const struct {
    const char* Name;
    QByteArray Bytes;
    QString Expected;
  } cases[] = {
    {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), text},
    {"UTF-8 without mark", text.toUtf8(), text},
    {"UTF-16LE with mark", QByteArray("\xFF\xFE") + hxTextEncodingEncode(teUnicode, text), text},
    {"UTF-16BE with mark", QByteArray("\xFE\xFF") + hxTextEncodingEncode(teBigEndianUnicode, text), text},
    // bytes that are no valid UTF-8 are read in the ANSI code page (Windows-1252)
    {"Windows-1252", QByteArray("Gr\xFC\xDF" "e \x80,\x93q\x94"), QStringLiteral("Grüße €,“q”")},
    // one valid multi-byte sequence among 8-bit bytes does not make the text UTF-8
    {"mixed", QByteArray("\xC3\xA9 caf\xE9"), QStringLiteral("Ã© café")},
    // a mark inside the text is a character of the text
    {"inner mark", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx"), QStringLiteral("\uFEFFx")},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.Name);
    auto spreadSheet = LoadCSV(item.Bytes);
    QStringList values;
    Table(*spreadSheet)->ForEachCell([&](ThxSpreadSheetCell* ACell) {
      values << ACell->AsString();
      return true;
    });
    EXPECT_EQ(values.join(u','), item.Expected);
  }
}

TEST(CSVReader, EmptyFileOpensAsOneEmptySheet)
{
  for (const QByteArray& bytes : {QByteArray(), QByteArray("\xEF\xBB\xBF"), QByteArray("\xFF\xFE")}) {
    SCOPED_TRACE(bytes.toHex().toStdString());
    auto spreadSheet = LoadCSV(bytes);
    ASSERT_EQ(spreadSheet->SheetCount(), 1);
    EXPECT_EQ(Table(*spreadSheet)->Caption(), QStringLiteral("Sheet1"));
    EXPECT_EQ(Table(*spreadSheet)->Rows().Count(), 0);
  }
}

TEST(CSVReader, WhatFitsASheetIsLoadedAndTheRestIsCutWithAWarning)
{
  // A value past the last column on the first line, one on the last row of a sheet and one a row
  // further.
  const QByteArray bytes = "a" + QByteArray(hxSpreadSheetMaxColumnCount - 1, ',') + "last,far\n" +
                           QByteArray(hxSpreadSheetMaxRowCount - 2, '\n') + "bottom\nbelow";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("tall.csv"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  file.close();
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ASSERT_NO_THROW(spreadSheet->LoadFromFile(path));
  ThxSpreadSheetTableView* view = Table(*spreadSheet);
  EXPECT_EQ(view->GetCell(0, 0)->AsString(), QStringLiteral("a"));
  EXPECT_EQ(view->GetCell(0, hxSpreadSheetMaxColumnIndex)->AsString(), QStringLiteral("last"));
  EXPECT_EQ(view->GetCell(hxSpreadSheetMaxRowIndex, 0)->AsString(), QStringLiteral("bottom"));
  EXPECT_EQ(view->Dimensions().Right, hxSpreadSheetMaxColumnIndex);
  EXPECT_EQ(view->Dimensions().Bottom, hxSpreadSheetMaxRowIndex);
  // A reader that takes warnings as failures says what was cut, after reading the rest.
  EXPECT_EQ(Message([&] { LoadCSV(bytes, {}); }),
            QStringLiteral("The file holds more than 1048576 rows or 16384 columns; the values beyond them were not loaded"));
}

TEST(CSVReader, ReportsProgressByCharacters)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  spreadSheet->ClearAll();
  hxMemoryStream stream(QByteArray("a\nb\nc\nd"));
  QList<int> reports;
  {
    auto reader = hxSpreadSheetFormatClass<ThxSpreadSheetCSVFormat>()->CreateReader(spreadSheet.get(), &stream);
    reader->OnProgress = [&](ThxCustomSpreadSheet*, int APercent) { reports << APercent; };
    reader->ReadData();
  }
  EXPECT_EQ(reports, QList<int>({0, 14, 42, 71, 100}));
}

TEST(CSVFormat, RegisteredByExtensionOnly)
{
  const ThxSpreadSheetFormatsRepository* repository = hxSpreadSheetFormatsRepository();
  ASSERT_TRUE(repository);
  ThxSpreadSheetCustomFormatClass format = nullptr;
  ASSERT_TRUE(repository->Find(QStringLiteral("dir.x/a.b.CSV"), format));
  EXPECT_EQ(format, hxSpreadSheetFormatClass<ThxSpreadSheetCSVFormat>());
  EXPECT_FALSE(format->CanCheckByContent());
  ASSERT_TRUE(repository->Find(QStringLiteral("notes.txt"), format));
  EXPECT_EQ(format, hxSpreadSheetFormatClass<ThxSpreadSheetTXTFormat>());
  EXPECT_EQ(format->GetReader(), nullptr);
  // CSV follows XLSX and XLTX; TXT comes after CSV.
  int csv = -1, txt = -1, xltx = -1;
  for (int i = 0; i < repository->Count(); ++i) {
    if (repository->GetExt(i) == u".csv") csv = i;
    if (repository->GetExt(i) == u".txt") txt = i;
    if (repository->GetExt(i) == u".xltx") xltx = i;
  }
  EXPECT_LT(xltx, csv);
  EXPECT_LT(csv, txt);
  EXPECT_TRUE(repository->GetOpenDialogFilter().contains(QStringLiteral("|Comma delimited (*.csv)|*.csv|")));
  EXPECT_FALSE(repository->GetOpenDialogFilter().contains(QStringLiteral("Text Document")));
  EXPECT_TRUE(repository->GetSaveDialogFilter().contains(QStringLiteral(
    "Comma delimited (*.csv)|*.csv|Web Page (*.htm)|*.htm|Web Page (*.html)|*.html|Text Document (*.txt)|*.txt|XML Document (*.xml)|*.xml|")));
}

TEST(CSVReader, TwoDigitYearsFallInTheSettingsWindow)
{
  // As Excel writes dates of the format mm/dd/yy; LibreOffice reads the same dates from it.
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  spreadSheet->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/csv/excel_two_digit_years.csv"));
  ThxSpreadSheetTableView* view = Table(*spreadSheet);
  const std::pair<int, QDate> dates[] = {
    {1, QDate(1933, 10, 18)}, {2, QDate(2029, 1, 2)}, {3, QDate(1930, 12, 31)}, {4, QDate(1999, 7, 4)}};
  for (const auto& [row, date] : dates) {
    ASSERT_EQ(view->GetCell(row, 0)->DataType(), cdtDateTime) << row;
    EXPECT_DOUBLE_EQ(view->GetCell(row, 0)->AsFloat(), EncodeDate(date.year(), date.month(), date.day())) << row;
  }
  // A date typed into a cell reads the same.
  ThxSpreadSheetCell* typed = view->CreateCell(6, 0);
  typed->SetText(QStringLiteral("10/18/33"));
  EXPECT_DOUBLE_EQ(typed->AsFloat(), EncodeDate(1933, 10, 18));
}
