#include "tests/spreadsheet/core/view/view_test_support.h"

#include "spreadsheet/core/view/spreadsheet_formatted_text.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"

TEST_F(ViewFixture, RtfWithoutFormattingBecomesPlainTextUnlessForced)
{
  ThxSpreadSheetCell* cell = Cell(0, 0);
  const QString rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Calibri;}}\\f0\\fs22 plain words\\par}");
  EXPECT_TRUE(ThxSpreadSheetFormattedTextService::SetAsRTF(cell, rtf));
  EXPECT_FALSE(ThxSpreadSheetFormattedTextService::IsFormattedTextValue(cell));
  EXPECT_EQ(cell->AsString(), QStringLiteral("plain words"));
  EXPECT_TRUE(ThxSpreadSheetFormattedTextService::ForceSetAsRTF(cell, rtf));
  ASSERT_TRUE(ThxSpreadSheetFormattedTextService::IsFormattedTextValue(cell));
  auto* string = static_cast<ThxSpreadSheetFormattedSharedString*>(cell->AsSharedString());
  EXPECT_EQ(string->Runs().Count(), 1);
  EXPECT_EQ(string->Value(), QStringLiteral("plain words"));
}

TEST_F(ViewFixture, BoldFirstWordGivesRunsFromPositionOne)
{
  ThxSpreadSheetCell* cell = Cell(0, 0);
  EXPECT_TRUE(ThxSpreadSheetFormattedTextService::SetAsRTF(cell, QStringLiteral("{\\rtf1 \\b Bold\\b0  rest}")));
  ASSERT_TRUE(ThxSpreadSheetFormattedTextService::IsFormattedTextValue(cell));
  auto* string = static_cast<ThxSpreadSheetFormattedSharedString*>(cell->AsSharedString());
  ASSERT_GE(string->Runs().Count(), 2);
  EXPECT_EQ(string->Runs().Items(0).StartIndex(), 1);
  EXPECT_TRUE(string->Runs().Items(0).FontHandle()->Style().Contains(fsBold));
  EXPECT_FALSE(string->Runs().Items(1).FontHandle()->Style().Contains(fsBold));
  // And back: the cell's RTF carries the bold run.
  QString rtf;
  ASSERT_TRUE(ThxSpreadSheetFormattedTextService::GetAsRTF(cell, rtf));
  const ThxFormattedText text = ThxFormattedTextConverterRTF::Import(rtf, ThxFormattedTextCharProps());
  EXPECT_EQ(text.Text(), QStringLiteral("Bold rest"));
  EXPECT_TRUE(text.Spans().front().Props.Style.Contains(fsBold));
}

TEST_F(ViewFixture, OnlyTheExactPrefixIsRtf)
{
  ThxSpreadSheetCell* cell = Cell(0, 0);
  cell->SetAsString(QStringLiteral("before"));
  EXPECT_FALSE(ThxSpreadSheetFormattedTextService::SetAsRTF(cell, QStringLiteral("{\\RTF1 \\b x}")));
  EXPECT_EQ(cell->AsString(), QStringLiteral("before"));
  EXPECT_FALSE(ThxSpreadSheetFormattedTextService::IsFormattedEditValue(QStringLiteral("{\\RTF1 \\b x}")));
  EXPECT_TRUE(ThxSpreadSheetFormattedTextService::IsFormattedEditValue(QStringLiteral("{\\rtf1 \\b x}")));
  EXPECT_FALSE(ThxSpreadSheetFormattedTextService::IsFormattedEditValue(QStringLiteral("{\\rtf1 x}")));
}

TEST_F(ViewFixture, RichTextCellPaintsItsRuns)
{
  ThxSpreadSheetCell* plain = Cell(1, 1);
  ThxSpreadSheetCell* rich = Cell(2, 1);
  plain->SetAsString(QStringLiteral("WWWW"));
  ASSERT_TRUE(ThxSpreadSheetFormattedTextService::SetAsRTF(rich, QStringLiteral("{\\rtf1 \\b WWWW\\b0}")) ||
              ThxSpreadSheetFormattedTextService::IsFormattedTextValue(rich));
  ThxSpreadSheetFormattedTextService::ForceSetAsRTF(rich, QStringLiteral("{\\rtf1 \\b WW\\b0 WW}"));
  ASSERT_TRUE(ThxSpreadSheetFormattedTextService::IsFormattedTextValue(rich));
  const QImage image = Picture("rich_text");
  // The bold half takes more ink than the same letters in plain text.
  const TRect p = CellRect(1, 1), r = CellRect(2, 1);
  EXPECT_GT(DarkPixels(image, r), DarkPixels(image, p));
  EXPECT_GT(DarkPixels(image, r), 20);
}
