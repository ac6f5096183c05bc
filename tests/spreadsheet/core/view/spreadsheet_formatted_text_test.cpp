/*
 * Feeds RTF strings to cells and checks what becomes of them: which strings count as RTF, how the
 * text is split into runs, and how those runs are painted, sized and shrunk. The tests fill cells
 * of the fixture's sheet, mostly through the static formatted text service, then read the shared
 * string, the row and column sizes or the pixels of a picture. RTF gives font sizes in
 * half-points, so \fs22 means 11 points.
 */
#include "tests/spreadsheet/core/view/view_test_support.h"

#include "spreadsheet/core/view/spreadsheet_formatted_text.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"

// SetAsRTF returns true here although an ordinary string is stored: the result says that the RTF
// was taken, not that runs were kept. ForceSetAsRTF stores the same words with a single run.
TEST_F(ViewFixture, RtfWithoutFormattingBecomesPlainTextUnlessForced)
{
  ThxSpreadSheetCell* cell = Cell(0, 0);
  // Neither the font table nor \fs22 counts as formatting here, and the closing \par adds no line
  // break to the value.
  const QString rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Calibri;}}\\f0\\fs22 plain words\\par}");
  EXPECT_TRUE(ThxSpreadSheetFormattedTextService::SetAsRTF(cell, rtf));
  EXPECT_FALSE(ThxSpreadSheetFormattedTextService::IsFormattedTextValue(cell));
  EXPECT_EQ(cell->AsString(), QStringLiteral("plain words"));
  EXPECT_TRUE(ThxSpreadSheetFormattedTextService::ForceSetAsRTF(cell, rtf));
  // The static_cast below holds only for a formatted string, so the test stops here if the cell
  // has a plain one.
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
  // Items(1) is read below, so there must be at least two runs.
  ASSERT_GE(string->Runs().Count(), 2);
  // Runs count characters from 1, so the run at the first letter starts at 1, not 0.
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
  // The prefix is matched by case. A refused string leaves the cell's earlier value in place.
  EXPECT_FALSE(ThxSpreadSheetFormattedTextService::SetAsRTF(cell, QStringLiteral("{\\RTF1 \\b x}")));
  EXPECT_EQ(cell->AsString(), QStringLiteral("before"));
  EXPECT_FALSE(ThxSpreadSheetFormattedTextService::IsFormattedEditValue(QStringLiteral("{\\RTF1 \\b x}")));
  EXPECT_TRUE(ThxSpreadSheetFormattedTextService::IsFormattedEditValue(QStringLiteral("{\\rtf1 \\b x}")));
  // The right prefix alone is not enough: without formatting such as \b the string is no formatted
  // edit value.
  EXPECT_FALSE(ThxSpreadSheetFormattedTextService::IsFormattedEditValue(QStringLiteral("{\\rtf1 x}")));
}

TEST_F(ViewFixture, RichTextCellPaintsItsRuns)
{
  ThxSpreadSheetCell* plain = Cell(1, 1);
  ThxSpreadSheetCell* rich = Cell(2, 1);
  plain->SetAsString(QStringLiteral("WWWW"));
  ASSERT_TRUE(ThxSpreadSheetFormattedTextService::SetAsRTF(rich, QStringLiteral("{\\rtf1 \\b WWWW\\b0}")) ||
              ThxSpreadSheetFormattedTextService::IsFormattedTextValue(rich));
  // Replaces the all-bold value, so that bold and plain letters stand in one cell.
  ThxSpreadSheetFormattedTextService::ForceSetAsRTF(rich, QStringLiteral("{\\rtf1 \\b WW\\b0 WW}"));
  ASSERT_TRUE(ThxSpreadSheetFormattedTextService::IsFormattedTextValue(rich));
  const QImage image = Picture("rich_text");
  // The bold half takes more ink than the same letters in plain text.
  const TRect p = CellRect(1, 1), r = CellRect(2, 1);
  EXPECT_GT(DarkPixels(image, r), DarkPixels(image, p));
  EXPECT_GT(DarkPixels(image, r), 20);
}

TEST_F(ViewFixture, RichRunsSizeTheirRowAndColumnAsPlainTextOfTheirFont)
{
  // A plain 36-point cell and a rich one whose only large run is 36 points.
  ThxSpreadSheetCell* plain = Cell(0, 0);
  plain->SetText(QStringLiteral("Big"));
  plain->Style().BeginUpdate();
  plain->Style().Font().SetSize(36);
  plain->Style().EndUpdate();
  ThxSpreadSheetCell* rich = Cell(2, 0);
  // \fs72 is 36 points, the plain cell's size, while "small" keeps the cell's own font: the row
  // has to follow its largest run.
  ASSERT_TRUE(ThxSpreadSheetFormattedTextService::SetAsRTF(rich, QStringLiteral("{\\rtf1 small {\\fs72 Big}}")));
  ASSERT_TRUE(ThxSpreadSheetFormattedTextService::IsFormattedTextValue(rich));
  Layout();
  const int plainHeight = Sheet().Rows().GetItemSize(0);
  // Keeps the comparison below from passing with two rows that both stayed at a small height.
  EXPECT_GT(plainHeight, 40);
  EXPECT_EQ(Sheet().Rows().GetItemSize(2), plainHeight);
  // An ordinary row stays at the default height.
  EXPECT_EQ(Sheet().Rows().GetItemSize(1), Sheet().Rows().DefaultSize());
  // Best fit of a column measures every run: the rich text is wider than its plain text would be.
  ThxSpreadSheetCell* wide = Cell(4, 3);
  ASSERT_TRUE(ThxSpreadSheetFormattedTextService::SetAsRTF(wide, QStringLiteral("{\\rtf1 ab {\\fs96 WWWW}}")));
  Sheet().Columns().CreateItem(3)->ApplyBestFit();
  // \fs96 is 48 points. The factor of 3 puts the limit well above the text's width in the default
  // font, so a fit that ignored the runs' sizes would fail.
  EXPECT_GT(Sheet().Columns().GetItemSize(3), hxGetFontMetrics().TextWidth(hxFontDescription(), QStringLiteral("ab WWWW")) * 3);
  // Rendering goes through the workbook's cache, one entry per string and font.
  Picture();
  // The two entries are the rich strings of rows 2 and 4; the plain "Big" has no runs.
  EXPECT_GE(Book().FormattedSharedStringCache().Count(), 2);
}

TEST_F(ViewFixture, RichTextShrinksToFitWithAllItsRuns)
{
  Sheet().Columns().CreateItem(0)->SetSize(70);
  ThxSpreadSheetCell* cell = Cell(0, 0);
  ASSERT_TRUE(ThxSpreadSheetFormattedTextService::SetAsRTF(cell, QStringLiteral("{\\rtf1 ab {\\fs36 WIDE}}")));
  cell->Style().BeginUpdate();
  cell->Style().SetStates({csShrinkToFit});
  cell->Style().EndUpdate();
  Picture();
  // The shrunk font is kept with the cell; at its size every run fits the cell's width, although
  // the text alone in the cell's font would have fitted without shrinking.
  ASSERT_TRUE(cell->HasDisplayValueCache());
  ThxSpreadSheetFontHandle* shrunk = cell->DisplayValueCache().Font();
  ASSERT_NE(shrunk, nullptr);
  EXPECT_LT(shrunk->Size(), 11);
  const ThxFormattedText text = ThxSpreadSheetFormattedText::ToFormattedText(*cell->AsSharedString(), *cell->StyleHandle()->Font());
  int width = 0;
  for (const ThxFormattedTextSpan& span : text.Spans()) {
    hxFontDescription font;
    font.Family = span.Props.FontName;
    // The shrink is applied to each run as a difference from the cell font's 11 points, not as a
    // ratio. With a shrunk font of 8 points, "ab" goes from 11 to 8 and "WIDE" from 18 to 15.
    font.Size = span.Props.Size + shrunk->Size() - 11;
    width += hxGetFontMetrics().TextWidth(font, text.Text().mid(span.Start, span.Length));
  }
  EXPECT_LE(width, 70);
  // 60 lies below the column's 70 pixels, so a fit measuring only the default font would have left
  // the size at 11.
  EXPECT_LT(hxGetFontMetrics().TextWidth(hxFontDescription(), text.Text()), 60);
}
