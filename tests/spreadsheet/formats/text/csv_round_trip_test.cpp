#include "spreadsheet/core/io/spreadsheet_formats.h"
#include "tests/spreadsheet/formats/text/text_test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace texttest;

namespace {

// Writes the sheet as CSV with the given settings and reads the bytes back.
QStringList RoundTrip(ThxCustomSpreadSheet& ASpreadSheet)
{
  const QByteArray bytes = Write<ThxSpreadSheetCSVWriter>(ASpreadSheet);
  auto loaded = LoadCSV(bytes);
  return Describe(*Table(*loaded));
}

}  // namespace

TEST(CSVRoundTrip, EdgeCasesAndNonLatinTextSurvive)
{
  const QStringList texts = {
    QStringLiteral("plain"),
    QStringLiteral("a,b"),
    QStringLiteral("say \"hi\""),
    QStringLiteral("\""),
    QStringLiteral("\"\""),
    QStringLiteral("\"quoted\""),
    QStringLiteral("line1\r\nline2"),
    QStringLiteral("lf\nonly"),
    QStringLiteral("cr\ronly"),
    QStringLiteral("  blanks around  "),
    QStringLiteral("\ttab"),
    QStringLiteral("007"),
    QStringLiteral("1.5"),
    QStringLiteral("TRUE"),
    QStringLiteral("=1+2"),
    QStringLiteral("12\" pipe"),
    QStringLiteral("Ωμέγα αβγ"),
    QStringLiteral("Привет, мир"),
    QStringLiteral("漢字かなカナ한국어"),
    QStringLiteral("😀👍🏽 emoji"),
    QStringLiteral("עברית العربية"),
    QStringLiteral("\uFEFFmark first"),
  };
  for (const char* separator : {",", ";", "\t"}) {
    SCOPED_TRACE(separator);
    CSVSettingsScope scope;
    hxSpreadSheetCSVDefaultSettings().SetValueSeparator(QChar::fromLatin1(separator[0]));
    auto spreadSheet = ThxCustomSpreadSheet::Create();
    ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
    QStringList expected;
    for (int i = 0; i < int(texts.size()); ++i) {
      // Each text in column B with a number beside it in A and C, and one row left empty.
      const int row = i < 5 ? i : i + 1;
      view.CreateCell(row, 0)->SetAsFloat(i + 0.25);
      view.CreateCell(row, 1)->SetAsString(texts[i]);
      view.CreateCell(row, 2)->SetAsInteger(-i);
      if (i == 5) expected << QString();
      expected << QStringLiteral("n%1|s%2|n%3").arg(i + 0.25).arg(texts[i]).arg(-i);
    }
    view.CreateCell(int(texts.size()) + 1, 3)->SetAsBoolean(false);
    view.CreateCell(int(texts.size()) + 1, 4)->SetAsDateTime(43832);
    expected << QStringLiteral("|||bFALSE|d%1").arg(view.GetCell(int(texts.size()) + 1, 4)->AsString());
    EXPECT_EQ(RoundTrip(*spreadSheet), expected);
  }
}

TEST(CSVFiles, OpenAndSaveByExtension)
{
  if (!hxSpreadSheetFormatsRepository()->NativeFormat()) GTEST_SKIP() << "the load frame needs the native format";
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const auto writeFile = [&](const QString& AName, const QByteArray& ABytes) {
    QFile file(folder.filePath(AName));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ABytes);
    return file.fileName();
  };
  const auto readFile = [&](const QString& AName) {
    QFile file(folder.filePath(AName));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  };

  auto spreadSheet = ThxCustomSpreadSheet::Create();
  spreadSheet->ActiveSheetAsTable()->CreateCell(5, 5)->SetAsString(QStringLiteral("old"));
  spreadSheet->LoadFromFile(writeFile(QStringLiteral("book.CSV"), "a,1\r\n\"x\"\"y\",\"Ωμέγα\""));
  ASSERT_EQ(spreadSheet->SheetCount(), 1);
  EXPECT_EQ(Describe(*Table(*spreadSheet)), QStringList({"sa|n1", "sx\"y|sΩμέγα"}));

  spreadSheet->SaveToFile(folder.filePath(QStringLiteral("out.csv")));
  EXPECT_EQ(readFile(QStringLiteral("out.csv")), QByteArray("\xEF\xBB\xBF\"a\",1\r\n\"x\"\"y\",\"") + QStringLiteral("Ωμέγα\"").toUtf8());
  spreadSheet->SaveToFile(folder.filePath(QStringLiteral("out.txt")));
  EXPECT_EQ(readFile(QStringLiteral("out.txt")), QByteArray("\xFF\xFE") + hxTextEncodingEncode(teUnicode, u"a    1      \r\nx\"y  Ωμέγα  "));

  // An empty file opens as one empty sheet.
  spreadSheet->LoadFromFile(writeFile(QStringLiteral("empty.csv"), QByteArray()));
  ASSERT_EQ(spreadSheet->SheetCount(), 1);
  EXPECT_EQ(Table(*spreadSheet)->Rows().Count(), 0);
}

TEST(CSVFiles, TextFieldsSaveAsTheyWereRead)
{
  if (!hxSpreadSheetFormatsRepository()->NativeFormat()) GTEST_SKIP() << "the load frame needs the native format";
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const auto readFile = [&](const QString& APath) {
    QFile file(APath);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << APath.toStdString();
    return file.readAll();
  };
  const QString data = SourceDir() + QStringLiteral("/tests/data/csv/");
  const QByteArray bom("\xEF\xBB\xBF");

  // A text that starts with an apostrophe is read, shown and written as it stands: the apostrophe
  // is part of the file's text (only a typed one is the style's quote prefix).
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  spreadSheet->LoadFromFile(data + QStringLiteral("apostrophe_text.csv"));
  EXPECT_EQ(Describe(*Table(*spreadSheet)), QStringList({"s'0012|s'abc|s''", "s'=1+2|sx'y"}));
  EXPECT_EQ(Table(*spreadSheet)->GetCell(0, 0)->DisplayText(), QStringLiteral("'0012"));
  spreadSheet->SaveToFile(folder.filePath(QStringLiteral("apostrophe.csv")));
  EXPECT_EQ(readFile(folder.filePath(QStringLiteral("apostrophe.csv"))), bom + "\"'0012\",\"'abc\",\"''\"\r\n\"'=1+2\",\"x'y\"");
  spreadSheet->LoadFromFile(folder.filePath(QStringLiteral("apostrophe.csv")));
  EXPECT_EQ(Describe(*Table(*spreadSheet)), QStringList({"s'0012|s'abc|s''", "s'=1+2|sx'y"}));

  // A UTF-16 file may hold a surrogate that is not half of a pair; UTF-8 has no form for it, so
  // the saved file holds U+FFFD in its place and everything else as it was.
  spreadSheet->LoadFromFile(data + QStringLiteral("lone_surrogate_utf16.csv"));
  const QString high = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
  ASSERT_EQ(Table(*spreadSheet)->GetCell(0, 0)->AsString(), high);
  ASSERT_EQ(Table(*spreadSheet)->GetCell(0, 1)->AsString(), QString(QChar(0xDC00)));
  spreadSheet->SaveToFile(folder.filePath(QStringLiteral("surrogate.csv")));
  EXPECT_EQ(readFile(folder.filePath(QStringLiteral("surrogate.csv"))), bom + "\"a\xEF\xBF\xBD" "b\",\"\xEF\xBF\xBD\"");
}
