// A right-to-left sheet on the real control: the picture mirrored (columns run from the right, the
// row header on the right, the vertical scroll bar on the left) with its texts and pictures
// reading the right way round; clicks, drags, arrow keys and the in-place editor in the mirrored
// frame; a drawing object hit where it shows.
#include "tests/spreadsheet/core/input/widget_input_support.h"

#include "spreadsheet/core/input/spreadsheet_editing_controller.h"
#include "spreadsheet/core/input/spreadsheet_inplace_edit.h"
#include "spreadsheet/core/input/spreadsheet_input_commands.h"
#include "spreadsheet/core/input/spreadsheet_table_view_controller.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view_options.h"

#include <QTest>

#include <set>

namespace {

class RightToLeftSheet : public WidgetInput {
protected:
  void SetRightToLeft(bool AValue)
  {
    Sheet().Options().SetRightToLeftLayout(AValue ? bTrue : bFalse);
    QCoreApplication::processEvents();
  }
  // A layout rectangle where it shows on the widget.
  TRect OnScreen(const TRect& R) const { return Widget->Mirrored() ? TRect(Widget->width() - R.Right, R.Top, Widget->width() - R.Left, R.Bottom) : R; }
  QString Focus()
  {
    return QString::number(Sheet().Selection().FocusedRow()) + u',' + QString::number(Sheet().Selection().FocusedColumn());
  }
  // The dark pixels of a rectangle relative to their bounding box: a text's shape wherever it sits.
  static std::set<std::pair<int, int>> Glyphs(const QImage& AImage, const TRect& R)
  {
    std::set<std::pair<int, int>> points;
    int left = R.Right, top = R.Bottom;
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x)
        if (IsDark(AImage.pixel(x, y))) {
          points.insert({x, y});
          left = std::min(left, x);
          top = std::min(top, y);
        }
    std::set<std::pair<int, int>> result;
    for (auto [x, y] : points) result.insert({x - left, y - top});
    return result;
  }
  static std::set<std::pair<int, int>> Mirrored(const std::set<std::pair<int, int>>& APoints)
  {
    int width = 0;
    for (auto [x, y] : APoints) width = std::max(width, x);
    std::set<std::pair<int, int>> result;
    for (auto [x, y] : APoints) result.insert({width - x, y});
    return result;
  }
  // The column header of a column on a sheet scrolled to A1 (the first item is the corner).
  TRect ColumnHeader(int AColumn) { return Layout().ColumnsHeader().Item(AColumn + 1)->Bounds(); }
};

}  // namespace

TEST_F(RightToLeftSheet, TheSheetIsShownMirrored)
{
  Fill(Cell(1, 1), clRed);
  const QImage before = Picture("ltr_sheet");
  SetRightToLeft(true);
  ASSERT_TRUE(Widget->Mirrored());
  const QImage image = Picture("rtl_sheet");
  const TRect b2 = CellRect(1, 1);
  const int w = Widget->width();
  // B2 lies as far from the right edge as it lies from the left one on a left-to-right sheet.
  EXPECT_EQ(image.pixel(w - (b2.Left + b2.Right) / 2, (b2.Top + b2.Bottom) / 2), Rgb(clRed));
  EXPECT_NE(image.pixel((b2.Left + b2.Right) / 2, (b2.Top + b2.Bottom) / 2), Rgb(clRed));
  // The row header along the right edge, the vertical scroll bar along the left one, the tab bar
  // at the right end of the bottom strip.
  const int headerWidth = Layout().HeaderSize().width();
  EXPECT_EQ(image.pixel(w - headerWidth / 2, b2.Top + 3), before.pixel(headerWidth / 2, b2.Top + 3));
  EXPECT_EQ(image.pixel(Widget->ScrollBar(Qt::Vertical)->width() + headerWidth / 2, b2.Top + 3), qRgb(255, 255, 255));
  EXPECT_EQ(Widget->ScrollBar(Qt::Vertical)->x(), 0);
  EXPECT_EQ(Widget->ScrollBar(Qt::Horizontal)->layoutDirection(), Qt::RightToLeft);
  const TRect tabs = Widget->PageControl().Bounds();
  EXPECT_EQ(Widget->ScrollBar(Qt::Horizontal)->geometry().right() + 1, w - tabs.Right);
  // Back to left to right: B2 returns.
  SetRightToLeft(false);
  EXPECT_FALSE(Widget->Mirrored());
  EXPECT_EQ(Picture().pixel((b2.Left + b2.Right) / 2, (b2.Top + b2.Bottom) / 2), Rgb(clRed));
}

TEST_F(RightToLeftSheet, TextsReadTheRightWayRound)
{
  // An asymmetric text in a cell and a column letter.
  Cell(1, 1)->SetAsString(QStringLiteral("FL"));
  const TRect cell = CellRect(1, 1).Inflated(0, -2, 0, -2);
  const TRect header = ColumnHeader(1).Inflated(-2);
  QImage image = Picture();
  const auto cellText = Glyphs(image, cell.Inflated(-1, 0)), headerText = Glyphs(image, header);
  ASSERT_GT(cellText.size(), 10u);
  SetRightToLeft(true);
  image = Picture("rtl_texts");
  for (const auto& [before, box] : {std::pair{cellText, cell.Inflated(-1, 0)}, std::pair{headerText, header}})
    EXPECT_EQ(Glyphs(image, OnScreen(box)), before);
  EXPECT_NE(Glyphs(image, OnScreen(cell.Inflated(-1, 0))), Mirrored(cellText));
  // Left-aligned text starts at the cell's right edge, where a right-to-left line begins.
  int firstDark = -1;
  const TRect shown = OnScreen(cell);
  for (int x = shown.Right - 1; x >= shown.Left && firstDark < 0; --x)
    for (int y = shown.Top; y < shown.Bottom; ++y)
      if (IsDark(image.pixel(x, y))) firstDark = x;
  EXPECT_GE(firstDark, shown.Right - 8);
}

TEST_F(RightToLeftSheet, ClicksDragsAndArrowKeysFollowThePicture)
{
  SetRightToLeft(true);
  QTest::mouseClick(Widget.get(), Qt::LeftButton, {}, Center(2, 2));
  EXPECT_EQ(Focus(), QStringLiteral("2,2"));
  // Right on screen is the previous column; Left the next one.
  struct TStep {
    Qt::Key Key;
    const char* Focus;
  } steps[] = {{Qt::Key_Right, "2,1"}, {Qt::Key_Right, "2,0"}, {Qt::Key_Left, "2,1"}, {Qt::Key_Left, "2,2"}, {Qt::Key_Down, "3,2"}};
  for (const TStep& step : steps) {
    QTest::keyClick(Widget.get(), step.Key);
    EXPECT_EQ(Focus(), QLatin1String(step.Focus)) << int(step.Key);
  }
  // A drag from C3 to E5 where they show selects C3:E5.
  QTest::mousePress(Widget.get(), Qt::LeftButton, {}, Center(2, 2));
  QTest::mouseMove(Widget.get(), Center(3, 3));
  QTest::mouseMove(Widget.get(), Center(4, 4));
  QTest::mouseRelease(Widget.get(), Qt::LeftButton, {}, Center(4, 4));
  ASSERT_EQ(Sheet().Selection().Count(), 1);
  EXPECT_EQ(Sheet().Selection().Items(0), TRect(2, 2, 4, 4));
  // The selection shading is painted over the cells as they show.
  const QImage image = Picture("rtl_selection");
  const QPoint d4 = Center(3, 3);
  EXPECT_NE(image.pixel(d4), qRgb(255, 255, 255));
}

TEST_F(RightToLeftSheet, TheEditorOpensOverTheCellAsItShows)
{
  SetRightToLeft(true);
  QTest::mouseClick(Widget.get(), Qt::LeftButton, {}, Center(4, 3));
  QTest::keyClicks(Widget.get(), QStringLiteral("7"));
  ASSERT_TRUE(Editing().IsEditing());
  EXPECT_TRUE(Editing().Edit()->geometry().contains(Center(4, 3)));
  QTest::keyClick(Editing().Edit(), Qt::Key_Return);
  EXPECT_EQ(Sheet().GetCell(4, 3)->DisplayText(), QStringLiteral("7"));
}

TEST_F(RightToLeftSheet, APictureShowsUnmirroredAndIsHitWhereItShows)
{
  // Left half red, right half blue.
  QImage halves(40, 20, QImage::Format_RGB32);
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 20; ++y) halves.setPixel(x, y, x < 20 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
  auto* picture = Sheet().Containers().Add<ThxSpreadSheetPictureContainer>();
  picture->SetAnchorType(catAbsolute);
  picture->Calculator().UpdateAnchors(TRect(200, 100, 240, 120));
  picture->Shape().Pen().SetWidth(0);
  picture->Picture().SetImage(halves);
  SetRightToLeft(true);
  const TPoint origin = Layout().GetContentOrigin();
  const TRect shown = OnScreen(TRect(200 - origin.X, 100 - origin.Y, 240 - origin.X, 120 - origin.Y));
  const QImage image = Picture("rtl_picture");
  EXPECT_EQ(image.pixel(shown.Left + 5, shown.Top + 10), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(shown.Right - 5, shown.Top + 10), qRgb(0, 0, 255));
  // A click on it focuses it.
  QTest::mouseClick(Widget.get(), Qt::LeftButton, {}, QPoint(shown.Left + 5, shown.Top + 10));
  EXPECT_EQ(Sheet().Containers().FocusedContainer(), picture);
}

// A text box on a right-to-left sheet reads from the right: left-justified text stands at the
// box's right edge as it shows, right-justified text at its left edge; centred stays centred.
TEST_F(RightToLeftSheet, TextBoxAlignmentFollowsTheReadingDirection)
{
  auto* box = Sheet().Containers().Add<ThxSpreadSheetTextBoxContainer>();
  box->SetAnchorType(catAbsolute);
  box->Calculator().UpdateAnchors(TRect(200, 100, 400, 160));
  box->Shape().Brush().SetColor(0xFFFFFFFF);
  box->TextBox().SetTextAsString(QStringLiteral("Mmmm"));
  struct TCase {
    TAlignment Align;
    bool RightToLeft;
    int Side;  // where the text shows: -1 the left third, 0 the middle, 1 the right third
  } cases[] = {
    {taLeftJustify, false, -1}, {taRightJustify, false, 1}, {taLeftJustify, true, 1},
    {taRightJustify, true, -1}, {taCenter, true, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Align) * 10 + c.RightToLeft);
    box->TextBox().SetAlignHorz(c.Align);
    SetRightToLeft(c.RightToLeft);
    const TPoint origin = Layout().GetContentOrigin();
    const TRect shown = OnScreen(TRect(200 - origin.X, 100 - origin.Y, 400 - origin.X, 160 - origin.Y));
    const QImage image = Picture("rtl_textbox");
    const int third = shown.Width() / 3;
    const int inked[3] = {DarkPixels(image, TRect(shown.Left + 1, shown.Top + 1, shown.Left + third, shown.Bottom - 1)),
                          DarkPixels(image, TRect(shown.Left + third, shown.Top + 1, shown.Right - third, shown.Bottom - 1)),
                          DarkPixels(image, TRect(shown.Right - third, shown.Top + 1, shown.Right - 1, shown.Bottom - 1))};
    for (int side = -1; side <= 1; ++side) {
      if (side == c.Side) EXPECT_GT(inked[side + 1], 0) << side;
      else if (c.Side != 0) EXPECT_EQ(inked[side + 1], 0) << side;
    }
  }
}
