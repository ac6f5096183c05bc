/*
 * Pins the exact bytes of a plain-text export, with its byte order mark, line breaks and trailing
 * spaces. Each test fills a sheet in memory, runs the writer into a memory stream and compares the
 * whole result. By default a column is as wide as its longest text plus two spaces; a separator in
 * the settings takes the place of that padding. Lines are joined by CR LF, with none after the
 * last.
 */
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "tests/spreadsheet/formats/text/text_test_support.h"

#include <gtest/gtest.h>

using namespace texttest;

namespace {

QByteArray Utf16(const QString& AText) { return QByteArray("\xFF\xFE") + hxTextEncodingEncode(teUnicode, AText); }

}  // namespace

TEST(TXTWriter, AlignsColumnsWithSpaces)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  view.CreateCell(0, 0)->SetAsString(QStringLiteral("ab"));
  view.CreateCell(0, 1)->SetAsString(QStringLiteral("c"));
  view.CreateCell(1, 0)->SetAsString(QStringLiteral("xyz"));
  // Column 0 is 3 + 2 = 5 wide because of "xyz" and column 1 is 1 + 2 = 3, so both lines have 8
  // characters, even where cell (1, 1) is missing.
  EXPECT_EQ(Write<ThxSpreadSheetTXTWriter>(*spreadSheet), Utf16(QStringLiteral("ab   c  \r\nxyz     ")));

  // Numbers as displayed; non-Latin text unchanged; a missing row is a line of padding.
  ThxSpreadSheetCell* number = view.CreateCell(3, 1);
  number->SetAsFloat(1234.5);
  number->Style().DataFormat().SetFormatCode(QStringLiteral("#,##0.00"));
  view.CreateCell(3, 0)->SetAsString(QStringLiteral("Ωμέγα😀"));
  // Widths count UTF-16 units: the emoji takes two, so that text is 7 long and column 0 grows to
  // 9. "1,234.50" makes column 1 10 wide, 19 in all.
  EXPECT_EQ(Write<ThxSpreadSheetTXTWriter>(*spreadSheet),
            Utf16(QStringLiteral("ab       c         \r\n"
                                 "xyz                \r\n"
                                 "                   \r\n"
                                 "Ωμέγα😀  1,234.50  ")));
}

TEST(TXTWriter, MergedTextIsSharedByItsColumns)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  view.CreateCell(0, 0)->SetAsString(QStringLiteral("0123456789"));
  view.MergedCells().Add(TRect(0, 0, 1, 0));
  view.CreateCell(1, 1)->SetAsString(QStringLiteral("ab"));
  hxMemoryStream stream;
  ThxSpreadSheetTXTWriter writer(spreadSheet.get(), &stream);
  writer.Initialize();
  writer.WriteData();
  // Both columns are at least 5 wide (10 characters over 2 columns).
  EXPECT_EQ(writer.ColumnWidths(), std::vector<int>({5, 5, 0}));
  // The merged text is written whole although it overruns the 5 + 2 of its first column; column 1
  // then adds its own 7 spaces, which gives 17 characters against 14 in the second line.
  EXPECT_EQ(stream.Data(), Utf16(QStringLiteral("0123456789       \r\n       ab     ")));
}

TEST(TXTWriter, EmptySheetWritesTheMarkOnly)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  EXPECT_EQ(Write<ThxSpreadSheetTXTWriter>(*spreadSheet), QByteArray("\xFF\xFE"));
}

TEST(TXTWriter, SeparatorInsteadOfPadding)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  view.CreateCell(0, 0)->SetAsString(QStringLiteral("a"));
  view.CreateCell(0, 2)->SetAsString(QStringLiteral("c"));
  view.CreateCell(1, 1)->SetAsString(QStringLiteral("b"));
  view.CreateCell(0, 3)->SetText(QStringLiteral("=2*3"));  // formulas as their results
  const QByteArray bytes = Write<ThxSpreadSheetTXTWriter>(*spreadSheet, [](ThxSpreadSheetTXTWriter& AWriter) {
    AWriter.Settings().Separator = QStringLiteral("|");
    AWriter.Settings().BeginString = QStringLiteral("<");
    AWriter.Settings().EndString = QStringLiteral(">");
    AWriter.Settings().Encoding = teUTF8;
    // Write has already initialized the writer once. This call follows the settings and names the
    // largest possible area, yet only the used 2 rows and 4 columns come out.
    AWriter.Initialize(AWriter.SpreadSheet()->ActiveSheetAsTable(), TRect(0, 0, hxSpreadSheetMaxColumnIndex, hxSpreadSheetMaxRowIndex));
  });
  EXPECT_EQ(bytes, QByteArray("\xEF\xBB\xBF<a>|<>|<c>|<6>\r\n<>|<b>|<>|<>"));
}
