// Workbooks that LibreOffice Calc saved with rows 2-11 in a collapsed group (tests/data/outline,
// make_collapsed_rows.py writes their source), opened through the window: the group's "+" stands
// beside the summary row 12, and a click on it shows the rows again with a "-" in its place.
#include "app/spreadsheet_rl_form.h"
#include "tests/app/app_test_support.h"
#include "tests/test_support.h"

#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/view/spreadsheet_control_widget.h"
#include "spreadsheet/core/view/spreadsheet_table_view_headers.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"

#include <QAction>
#include <QImage>
#include <QTest>

namespace {

// The group's button of the left grouping area (none: an empty rectangle).
TRect GroupButton(ThxSpreadSheetTableViewInfo& ALayout)
{
  ThxSpreadSheetTableViewGroupingAreaViewInfo* area = ALayout.GroupingAreaLeft();
  if (!area) return TRect();
  for (int i = 0; i < area->Cells().Count(); ++i)
    if (auto* group = dynamic_cast<ThxSpreadSheetTableViewGroupViewInfo*>(area->Cells().Item(i)); group && group->Group())
      return group->ExpandButtonRect();
  return TRect();
}

bool IsDark(QRgb APixel) { return qRed(APixel) + qGreen(APixel) + qBlue(APixel) < 3 * 128; }

// Dark pixels on the button's vertical and horizontal middle lines, its frame left out: a "+"
// has both strokes, a "-" only the horizontal one.
std::pair<int, int> Strokes(const QImage& AImage, const TRect& AButton)
{
  const int cx = (AButton.Left + AButton.Right) / 2, cy = (AButton.Top + AButton.Bottom) / 2;
  int vertical = 0, horizontal = 0;
  for (int y = AButton.Top + 2; y < AButton.Bottom - 2; ++y)
    if (y != cy && (IsDark(AImage.pixel(cx, y)) || IsDark(AImage.pixel(cx - 1, y)))) ++vertical;
  for (int x = AButton.Left + 2; x < AButton.Right - 2; ++x)
    if (x != cx && (IsDark(AImage.pixel(x, cy)) || IsDark(AImage.pixel(x, cy - 1)))) ++horizontal;
  return {vertical, horizontal};
}

}  // namespace

TEST(CollapsedOutlineInTheWindow, TheGroupsPlusStandsBesideTheSummaryRowAndAClickExpandsIt)
{
  for (const char* file : {"collapsed_rows.ods", "collapsed_rows.xls"}) {
    SCOPED_TRACE(file);
    ThxTemporaryHome home;
    ThxScriptedUserPrompts prompts;
    TSpreadSheetRLForm window(CommandLine());
    window.show();
    prompts.FileNames.push_back(SourceDir() + QStringLiteral("/tests/data/outline/") + QLatin1String(file));
    window.actOpen->trigger();
    ASSERT_TRUE(prompts.Errors.isEmpty()) << prompts.Errors.join(QStringLiteral("; ")).toStdString();
    ThxSpreadSheetControlWidget& control = *window.hxSpreadSheet1;
    control.resize(800, 600);
    control.UpdateGeometry();
    ThxSpreadSheetTableView& sheet = *window.SpreadSheet().ActiveSheetAsTable();
    for (int row = 1; row <= 10; ++row) EXPECT_FALSE(sheet.Rows().IsItemVisible(row)) << row;
    ASSERT_EQ(sheet.Rows().Groups().Root().Count(), 1);
    EXPECT_FALSE(sheet.Rows().Groups().Root().Items(0)->Expanded());

    ThxSpreadSheetTableViewInfo* layout = control.ActiveViewInfo();
    ASSERT_NE(layout, nullptr);
    layout->Validate();
    const TRect button = GroupButton(*layout);
    ASSERT_FALSE(button.IsEmpty());
    // Beside row 12, the summary row: the button's middle inside the row's height.
    const TRect summary = layout->ContentRectToScreenRect(layout->GetCellBounds(11, 0));
    const int middle = (button.Top + button.Bottom) / 2;
    EXPECT_GE(middle, summary.Top);
    EXPECT_LT(middle, summary.Bottom);
    EXPECT_LT(button.Right, summary.Left);
    const auto [vertical, horizontal] = Strokes(control.Grab(), button);
    EXPECT_GT(vertical, 2) << "no \"+\" drawn";
    EXPECT_GT(horizontal, 2);

    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint((button.Left + button.Right) / 2, middle));
    for (int row = 1; row <= 10; ++row) EXPECT_TRUE(sheet.Rows().IsItemVisible(row)) << row;
    EXPECT_TRUE(sheet.Rows().Groups().Root().Items(0)->Expanded());
    layout = control.ActiveViewInfo();
    layout->Validate();
    const TRect expanded = GroupButton(*layout);
    ASSERT_FALSE(expanded.IsEmpty());
    // Now a "-" beside row 12, which moved down below the rows it sums.
    const TRect moved = layout->ContentRectToScreenRect(layout->GetCellBounds(11, 0));
    EXPECT_GE((expanded.Top + expanded.Bottom) / 2, moved.Top);
    EXPECT_LT((expanded.Top + expanded.Bottom) / 2, moved.Bottom);
    const auto [afterVertical, afterHorizontal] = Strokes(control.Grab(), expanded);
    EXPECT_LE(afterVertical, 1) << "still a \"+\"";
    EXPECT_GT(afterHorizontal, 2);
  }
}
