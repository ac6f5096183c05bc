#include "tests/spreadsheet/core/view/view_test_support.h"
#include "tests/test_support.h"

#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <vector>

namespace {

// The leftmost and rightmost columns of dark (text) pixels inside R, or -1.
std::pair<int, int> DarkSpan(const QImage& AImage, const TRect& R)
{
  int first = -1, last = -1;
  for (int x = R.Left; x < R.Right; ++x)
    for (int y = R.Top; y < R.Bottom; ++y)
      if (ViewFixture::IsDark(AImage.pixel(x, y))) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

} // namespace

TEST_F(ViewFixture, NumbersAreRightAlignedAndTextLeftAligned)
{
  Cell(1, 1)->SetAsFloat(42);
  Cell(2, 1)->SetAsString(QStringLiteral("ab"));
  Cell(3, 1)->SetAsBoolean(true);
  const QImage image = Picture("alignment");
  // (The top pixels of B2 hold the corner of the selection frame around A1.)
  const TRect number = CellRect(1, 1), text = CellRect(2, 1), boolean = CellRect(3, 1);
  const auto [numberFirst, numberLast] = DarkSpan(image, number.Inflated(-1, -5, -1, -1));
  const auto [textFirst, textLast] = DarkSpan(image, text.Inflated(-1));
  const auto [boolFirst, boolLast] = DarkSpan(image, boolean.Inflated(-1));
  ASSERT_GE(numberFirst, 0);
  // The number ends 2 pixels before the cell's right edge (its content rectangle), text starts 3
  // pixels in, a Boolean is centred.
  EXPECT_GE(numberLast, number.Right - 6);
  EXPECT_GT(numberFirst, number.Left + number.Width() / 2);
  EXPECT_LE(textFirst, text.Left + 6);
  EXPECT_LT(textLast, text.Left + text.Width() / 2);
  EXPECT_NEAR((boolFirst + boolLast) / 2, (boolean.Left + boolean.Right) / 2, 3);
}

TEST_F(ViewFixture, TooWideNumberShowsHashesInsteadOfOverflowing)
{
  ThxSpreadSheetCell* cell = Cell(1, 1);
  cell->SetAsFloat(123456789012345.0);
  cell->Style().BeginUpdate();
  cell->Style().DataFormat().SetFormatCode(QStringLiteral("0.000000"));
  cell->Style().EndUpdate();
  ASSERT_GT(cell->DisplayText().size(), 20);
  const QImage image = Picture("wide_number");
  const TRect r = CellRect(1, 1);
  const auto [first, last] = DarkSpan(image, r.Inflated(5, -5, 5, -1));
  ASSERT_GE(first, 0);
  // "#" filling the content, right-aligned as the number is: nothing in either neighbour, and the
  // cell's value itself keeps its text.
  EXPECT_GE(first, r.Left + 2);
  EXPECT_LE(last, r.Right - 2);
  EXPECT_GE(last, r.Right - 6);
  EXPECT_FALSE(cell->DisplayText().contains(QLatin1Char('#')));
  const QString drawn = Layout().Cells().Find(1, 1)->DisplayText();
  EXPECT_TRUE(!drawn.isEmpty() && drawn.count(QLatin1Char('#')) == drawn.size()) << drawn.toStdString();
}

TEST_F(ViewFixture, TextOverflowStopsBeforeAFilledNeighbour)
{
  Cell(1, 0)->SetAsString(QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"));
  ThxSpreadSheetCell* filled = Cell(1, 3);
  filled->SetAsString(QStringLiteral("x"));
  Fill(filled, clYellow);
  const QImage image = Picture("overflow");
  const TRect b = CellRect(1, 1), c = CellRect(1, 2), d = CellRect(1, 3);
  // The text runs through the empty B and C without their grid lines ...
  EXPECT_GT(DarkPixels(image, b.Inflated(0, -2)), 20);
  EXPECT_GT(DarkPixels(image, c.Inflated(0, -2)), 20);
  EXPECT_NE(image.pixel(b.Right, b.Top + 10), Rgb(Layout().GridLineColor()));
  // ... and stops 2 pixels before the filled D, whose yellow is untouched by it.
  const auto [first, last] = DarkSpan(image, TRect(c.Left, c.Top + 2, d.Left + 1, c.Bottom - 2));
  EXPECT_LE(last, c.Right - 2);
  EXPECT_EQ(image.pixel(d.Left + 20, d.Top + 10), qRgb(255, 255, 0));
  // No grid line beside the fill.
  EXPECT_EQ(image.pixel(d.Right, d.Top + 10), qRgb(255, 255, 255));
}

TEST_F(ViewFixture, ThickBorderBeatsThinOnASharedSide)
{
  ThxSpreadSheetCell* left = Cell(2, 1);
  ThxSpreadSheetCell* right = Cell(2, 2);
  left->Style().Borders(bRight).Assign(sscbsThin, clRed);
  right->Style().Borders(bLeft).Assign(sscbsThick, clBlue);
  const QImage image = Picture("borders");
  const TRect r = CellRect(2, 2);
  // The shared edge is 3 pixels of blue around the column boundary, no red.
  int blue = 0, red = 0;
  for (int x = r.Left - 3; x <= r.Left + 3; ++x) {
    const QRgb p = image.pixel(x, r.Top + 10);
    if (p == qRgb(0, 0, 255)) ++blue;
    if (p == qRgb(255, 0, 0)) ++red;
  }
  EXPECT_EQ(blue, 3);
  EXPECT_EQ(red, 0);
  // The facing border resolution itself: equal weights keep the first cell's unless its colour is default.
  auto* info = Layout().Cells().Find(2, 1);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetBorderStyle(bRight), sscbsThick);
}

TEST_F(ViewFixture, SelectionIsShadedExceptTheFocusedCellAndHeadersShowIt)
{
  Sheet().Selection().Add(TRect(1, 1, 3, 3));
  const QImage image = Picture("selection");
  ThxSpreadSheetTableViewInfo& layout = Layout();
  const TColor selection = layout.SelectionCell().FillColor();
  // Alpha 127 over white.
  const QRgb expected = qRgb(255 + (hxGetRValue(selection) - 255) * 127 / 255, 255 + (hxGetGValue(selection) - 255) * 127 / 255,
                             255 + (hxGetBValue(selection) - 255) * 127 / 255);
  const TRect shaded = CellRect(2, 2);
  const QRgb p = image.pixel(shaded.Left + 20, shaded.Top + 10);
  EXPECT_NEAR(qRed(p), qRed(expected), 2);
  EXPECT_NEAR(qGreen(p), qGreen(expected), 2);
  EXPECT_NEAR(qBlue(p), qBlue(expected), 2);
  // The focused cell (B2) stays white.
  const TRect focused = CellRect(1, 1);
  EXPECT_EQ(image.pixel(focused.Left + 20, focused.Top + 10), qRgb(255, 255, 255));
  // The headers of the selected columns and rows take the selected header colour, others not.
  const QRgb selectedHeader = Rgb(hxLookAndFeelPainter().HeaderSelectedColor());
  const TColor headerColor = layout.HeaderParams().Color;
  const QRgb header = Rgb(hxIsValidColor(headerColor) ? hxColorToRGB(headerColor) : hxLookAndFeelPainter().DefaultHeaderColor());
  const int headerY = layout.CellsArea().Top - 4;
  EXPECT_EQ(image.pixel(CellRect(0, 2).Left + 5, headerY), selectedHeader);
  EXPECT_EQ(image.pixel(CellRect(0, 5).Left + 5, headerY), header);
  const int headerX = layout.CellsArea().Left - 4;
  EXPECT_EQ(image.pixel(headerX, CellRect(3, 0).Top + 5), selectedHeader);
  EXPECT_EQ(image.pixel(headerX, CellRect(6, 0).Top + 5), header);
}

TEST_F(ViewFixture, FrozenPaneSeparatorsAreDrawnAndPanesScrollApart)
{
  Cell(0, 0)->SetAsString(QStringLiteral("frozen"));
  Cell(40, 5)->SetAsString(QStringLiteral("far"));
  Sheet().FreezePanes(1, 1);
  ThxSpreadSheetTableViewInfo& layout = Layout();
  layout.SetFirstScrollableRow(40);
  layout.SetFirstScrollableColumn(5);
  layout.Validate();
  const QImage image = Picture("frozen");
  const QRgb separator = Rgb(hxLookAndFeelPainter().SpreadSheetFrozenPaneSeparatorColor());
  const int x = layout.FrozenColumnSeparatorPosition() - 1;
  const int y = layout.FrozenRowSeparatorPosition() - 1;
  EXPECT_EQ(image.pixel(x, y + 100), separator);
  EXPECT_EQ(image.pixel(x + 200, y), separator);
  // The frozen cell A1 and the scrolled cell F41 both show.
  EXPECT_GT(DarkPixels(image, CellRect(0, 0)), 10);
  const TRect far = CellRect(40, 5);
  EXPECT_GT(far.Left, x);
  EXPECT_GT(far.Top, y);
  EXPECT_GT(DarkPixels(image, far), 10);
}

TEST_F(ViewFixture, RotatedTextStandsUp)
{
  Sheet().Rows().CreateItem(2)->SetSize(80);
  ThxSpreadSheetCell* cell = Cell(2, 1);
  cell->SetAsString(QStringLiteral("Rotated"));
  Turn(cell, 90);
  const QImage image = Picture("rotated");
  const TRect r = CellRect(2, 1);
  // Upright text: its ink is taller than it is wide.
  int top = r.Bottom, bottom = r.Top, left = r.Right, right = r.Left;
  for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
    for (int x = r.Left + 1; x < r.Right - 1; ++x)
      if (IsDark(image.pixel(x, y))) {
        top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
      }
  ASSERT_LT(top, bottom);
  EXPECT_GT(bottom - top, 2 * (right - left));
}

TEST_F(ViewFixture, MergedAreaIsPaintedOnceWithoutInnerLines)
{
  Cell(1, 1)->SetAsString(QStringLiteral("Merged"));
  Sheet().MergedCells().Add(TRect(1, 1, 3, 2));
  const QImage image = Picture("merged");
  ThxSpreadSheetTableViewInfo& layout = Layout();
  ASSERT_EQ(layout.MergedCells().Count(), 1);
  auto* merged = static_cast<ThxSpreadSheetTableViewMergedCellViewInfo*>(layout.MergedCells().Item(0));
  EXPECT_EQ(merged->DrawCount(), 1);
  // No grid line inside the area (between B and C in row 2, between rows 2 and 3 in D).
  const TRect c2 = CellRect(1, 2), d3 = CellRect(2, 3);
  EXPECT_EQ(image.pixel(c2.Left, c2.Bottom - 3), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(d3.Left + 40, d3.Top), qRgb(255, 255, 255));
  // The text lies in the area's first row band once.
  EXPECT_GT(DarkPixels(image, layout.ContentRectToScreenRect(merged->BoundsRaw())), 20);
}

TEST_F(ViewFixture, ZoomScalesThePaintedCells)
{
  ThxSpreadSheetCell* filled = Cell(1, 1);
  Fill(filled, hxRGB(255, 0, 0));
  for (const int zoom : {100, 200, 50}) {
    Sheet().Options().SetZoomFactor(zoom);
    const QImage image = Picture();
    const TRect r = CellRect(1, 1);
    // The fill covers the cell's rectangle scaled by the zoom.
    const int x = (r.Left + r.Right) / 2 * zoom / 100, y = (r.Top + r.Bottom) / 2 * zoom / 100;
    EXPECT_EQ(image.pixel(x, y), qRgb(255, 0, 0)) << zoom;
    EXPECT_NE(image.pixel((r.Right + 10) * zoom / 100, y), qRgb(255, 0, 0)) << zoom;
  }
}

TEST_F(ViewFixture, TextRunningIntoEmptyNeighboursIsDrawnWhole)
{
  // Each text twice: in column A, running on into the empty B and C, and below it in the wide
  // column D, where nothing can cut it. Texts a font kerns ("Te", "AV", "11") are the ones at risk.
  Sheet().Columns().CreateItem(3)->SetSize(320);
  const struct {
    const char* Text;
    const char* Font;
  } texts[] = {{"Font: Arial plain 11", "Arial"}, {"Test.xlsx", "Calibri"}, {"AVAVAVAVAVAV", "Arial"}, {"Tahoma plain 11", "Tahoma"}};
  int row = 0;
  for (const auto& text : texts)
    for (const int column : {0, 3}) {
      ThxSpreadSheetCell* cell = Cell(column == 0 ? row : row + 1, column);
      cell->SetAsString(QLatin1String(text.Text));
      ThxSpreadSheetCellStyle& style = cell->Style();
      style.BeginUpdate();
      style.Font().SetName(QLatin1String(text.Font));
      style.EndUpdate();
      if (column == 3) row += 2;
    }
  const QImage image = Picture("spilled_text");
  row = 0;
  for (const auto& text : texts) {
    SCOPED_TRACE(text.Text);
    const TRect spilled = CellRect(row, 0), wide = CellRect(row + 1, 3);
    const auto [spilledFirst, spilledLast] = DarkSpan(image, TRect(spilled.Left + 1, spilled.Top + 2, spilled.Left + 300, spilled.Bottom - 1));
    const auto [wideFirst, wideLast] = DarkSpan(image, TRect(wide.Left + 1, wide.Top + 2, wide.Right - 1, wide.Bottom - 1));
    ASSERT_GE(spilledFirst, 0);
    ASSERT_GE(wideFirst, 0);
    EXPECT_EQ(spilledLast - spilledFirst, wideLast - wideFirst);
    // The text's rectangle holds all of its ink.
    EXPECT_LT(spilledLast, Layout().ContentRectToScreenRect(Layout().Cells().Find(row, 0)->ContentBounds()).Right);
    row += 2;
  }
}

TEST_F(ViewFixture, TheCornerBetweenRowAndColumnOutlinesTakesTheirBackground)
{
  // rows_and_columns.xlsx (openpyxl): rows 2-4 and columns B-C grouped.
  Book().LoadFromFile(SourceDir() + QStringLiteral("/tests/data/outline/rows_and_columns.xlsx"));
  Widget->UpdateGeometry();
  ThxSpreadSheetTableViewInfo& layout = Layout();
  ASSERT_NE(layout.GroupingAreaTop(), nullptr);
  ASSERT_NE(layout.GroupingAreaLeft(), nullptr);
  const QImage image = Picture("outline_corner");
  const TRect top = layout.GroupingAreaTop()->Bounds(), left = layout.GroupingAreaLeft()->Bounds();
  const QRgb background = Rgb(hxLookAndFeelPainter().DefaultHeaderColor());
  // Every pixel of the corner left of the column outline and above the row outline.
  int others = 0;
  for (int y = top.Top; y < top.Bottom; ++y)
    for (int x = left.Left; x < left.Right; ++x)
      if (image.pixel(x, y) != background) ++others;
  EXPECT_EQ(others, 0);
  EXPECT_GT(left.Width(), 4);
  EXPECT_GT(top.Height(), 4);
}

namespace {

// The topmost and bottommost rows of dark pixels inside R, or -1.
std::pair<int, int> DarkRows(const QImage& AImage, const TRect& R)
{
  int first = -1, last = -1;
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x)
      if (ViewFixture::IsDark(AImage.pixel(x, y))) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  return {first, last};
}

}  // namespace

TEST_F(ViewFixture, SuperscriptAndSubscriptCellsAreSmallerAndRaisedOrLowered)
{
  // "xxxx" plain, superscript and subscript in rows 1-3, in Calibri 11 (A) and Arial 16 (B): the
  // openpyxl file and LibreOffice Calc's copy of it.
  for (const char* file : {"scripts.xlsx", "scripts.ods"}) {
    SCOPED_TRACE(file);
    Book().LoadFromFile(SourceDir() + QStringLiteral("/tests/data/scripts/") + QLatin1String(file));
    Sheet().Selection().SetFocused(8, 5, {});
    Widget->UpdateGeometry();
    const QImage image = Picture(file);
    for (int column : {0, 1}) {
      SCOPED_TRACE(column);
      int top[3], bottom[3], height[3];
      for (int row = 0; row < 3; ++row) {
        const TRect r = CellRect(row, column);
        std::tie(top[row], bottom[row]) = DarkRows(image, TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom));
        ASSERT_GE(top[row], 0) << row;
        // Counted up from the cell's bottom (the rows differ in height).
        top[row] = r.Bottom - top[row], bottom[row] = r.Bottom - bottom[row];
        height[row] = top[row] - bottom[row] + 1;
      }
      // Smaller than the plain text, ...
      EXPECT_LT(height[1], height[0] * 5 / 6);
      EXPECT_LT(height[2], height[0] * 5 / 6);
      // ... standing above its baseline, or reaching below it.
      EXPECT_GT(bottom[1], bottom[0] + 1);
      EXPECT_LT(bottom[2], bottom[0]);
    }
  }
}

TEST_F(ViewFixture, DiagonalBordersAreDrawnAcrossTheirCells)
{
  // format09.xlsx of the corpus (saved by a desktop spreadsheet program): thin red diagonals, up
  // in B4, down in B6, both in B8.
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus beside this checkout");
  Book().LoadFromFile(corpus + QStringLiteral("/xlsx-excel/format09.xlsx"));
  Sheet().Selection().SetFocused(20, 6, {});
  Widget->UpdateGeometry();
  const QImage image = Picture("diagonals");
  auto reddish = [&image](int X, int Y) {
    // Anti-aliased: some pixel of the 3 x 3 around the point is clearly red.
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const QRgb p = image.pixel(X + dx, Y + dy);
        if (qRed(p) - qGreen(p) > 60 && qRed(p) - qBlue(p) > 60) return true;
      }
    return false;
  };
  const struct {
    int Row;
    bool Down, Up;
  } cells[] = {{3, false, true}, {5, true, false}, {7, true, true}};
  for (const auto& c : cells) {
    SCOPED_TRACE(c.Row + 1);
    const TRect r = CellRect(c.Row, 1);
    const int w = r.Width(), h = r.Height();
    for (const double t : {0.25, 0.5, 0.75}) {
      const int x = r.Left + int(w * t);
      EXPECT_EQ(reddish(x, r.Top + int(h * t)), c.Down || t == 0.5) << t;
      EXPECT_EQ(reddish(x, r.Bottom - int(h * t)), c.Up || t == 0.5) << t;
    }
  }
  // The cell without borders beside them has none.
  const TRect c4 = CellRect(3, 2);
  EXPECT_FALSE(reddish((c4.Left + c4.Right) / 2, (c4.Top + c4.Bottom) / 2));
}

TEST_F(ViewFixture, StyledDiagonalsAreDrawnInTheirStraightBordersLines)
{
  // tests/data/borders/styled_diagonals.xlsx: red diagonals down across B2 (double), B4 (dashed)
  // and B6 (medium dashed). A double one is two thin lines with a gap between them, as a double
  // straight border and the printed diagonal are; the dashed ones have gaps along them.
  Book().LoadFromFile(SourceDir() + QStringLiteral("/tests/data/borders/styled_diagonals.xlsx"));
  Sheet().Selection().SetFocused(20, 6, {});
  Widget->UpdateGeometry();
  const QImage image = Picture("styled-diagonals");
  auto red = [&image](int X, int Y) {
    const QRgb p = image.pixel(X, Y);
    return qRed(p) - qGreen(p) > 100 && qRed(p) - qBlue(p) > 100;
  };
  const TRect b2 = CellRect(1, 1);
  for (const double t : {0.3, 0.5, 0.7}) {
    SCOPED_TRACE(t);
    // Down the column through the line: the runs of red pixels.
    const int x = b2.Left + int(b2.Width() * t), y = b2.Top + int(b2.Height() * t);
    int runs = 0;
    bool inside = false;
    for (int dy = -8; dy <= 8; ++dy) {
      const bool on = red(x, y + dy);
      if (on && !inside) ++runs;
      inside = on;
    }
    EXPECT_EQ(runs, 2);
  }
  for (const int row : {3, 5}) {
    SCOPED_TRACE(row + 1);
    const TRect r = CellRect(row, 1);
    int samples = 0, on = 0;
    for (int x = r.Left + 4; x < r.Right - 4; ++x) {
      const int y = r.Top + int(std::lround(double(x - r.Left) * r.Height() / r.Width()));
      bool any = false;
      for (int dy = -1; dy <= 1; ++dy) any = any || red(x, y + dy);
      ++samples;
      on += any ? 1 : 0;
    }
    EXPECT_GT(on, samples / 3);
    EXPECT_LT(on, samples * 19 / 20);
  }
}

TEST_F(ViewFixture, AWrappedTextThatFitsItsLineIsDrawnWhole)
{
  // A wrapped text much shorter than its wide column, in a row of one line: every word shows, as
  // the preview prints it (the drawing breaks at the width the text was laid out in).
  Sheet().Columns().CreateItem(1)->SetSize(320);
  for (int row : {1, 2}) {
    ThxSpreadSheetCell* cell = Cell(row, 1);
    cell->SetAsString(row == 1 ? QStringLiteral("Annual interest rate") : QStringLiteral("Amount of loan"));
    cell->Style().SetWordWrap(true);
  }
  Widget->UpdateGeometry();
  const QImage image = Picture("wrapped_fits");
  for (int row : {1, 2}) {
    SCOPED_TRACE(row);
    const TRect r = CellRect(row, 1);
    const auto [first, last] = DarkSpan(image, r.Inflated(0, -2));
    ASSERT_GT(last, first);
    // The whole text's width as the sheet measures it, from the first dark pixel.
    hxCanvas& canvas = hxScreenCanvas();
    canvas.SetFont(Layout().Cells().Find(row, 1)->TextFont());
    EXPECT_GE(last - first + 4, canvas.TextWidth(Cell(row, 1)->AsString())) << first << ".." << last;
  }
}

namespace {

// The runs of inked columns inside R (a pixel clearly darker than the white paper), apart where at
// least AGap columns hold no ink: the words of a line of text, as [first, last] columns.
std::vector<std::pair<int, int>> InkedWords(const QImage& AImage, const TRect& R, int AGap)
{
  std::vector<std::pair<int, int>> words;
  int blank = AGap;
  for (int x = R.Left; x < R.Right; ++x) {
    bool inked = false;
    for (int y = R.Top; y < R.Bottom && !inked; ++y) {
      const QRgb p = AImage.pixel(x, y);
      inked = qRed(p) + qGreen(p) + qBlue(p) < 3 * 180;
    }
    if (!inked) {
      ++blank;
      continue;
    }
    if (blank >= AGap) words.push_back({x, x});
    words.back().second = x;
    blank = 0;
  }
  return words;
}

} // namespace

TEST_F(ViewFixture, RightToLeftRunsAreDrawnInTheOrderOfTheTextsLayout)
{
  // tests/data/bidi (LibreOffice Calc's XLSX and ODS), Liberation Sans 11: A1 "mixed עברית 123
  // text", A2 the Arabic word "بينهم", A3 "עברית 123 text", A4 the text of A1 with "mixed" in red,
  // A5 the same wrapped. Each cell shows its words where Qt's layout of the whole text as one
  // left-to-right line puts them: the run "עברית 123" reads from the right, so "123" stands left of
  // the Hebrew word, a space apart from it, whatever the runs of colour or the words of a wrapped
  // line; a text that starts with Hebrew still starts at the left; the Arabic letters are joined.
  for (const char* file : {"bidi.xlsx", "bidi.ods"}) {
    SCOPED_TRACE(file);
    Book().LoadFromFile(SourceDir() + QStringLiteral("/tests/data/bidi/") + QLatin1String(file));
    Sheet().Selection().SetFocused(8, 5, {});
    Widget->UpdateGeometry();
    const QImage image = Picture(file);
    const size_t words[] = {4, 1, 3, 4, 4};
    for (int row = 0; row < 5; ++row) {
      SCOPED_TRACE(row + 1);
      const TRect r = CellRect(row, 0);
      const QString text = Cell(row, 0)->AsString();
      // The same text in the cell's font, laid out by Qt on one left-to-right line of a white picture.
      hxCanvas& canvas = hxScreenCanvas();
      canvas.SetFont(Layout().Cells().Find(row, 0)->TextFont());
      const QFont font = canvas.Font().ToQFont();
      QImage expected(r.Width(), r.Height(), QImage::Format_RGB32);
      expected.fill(Qt::white);
      {
        QTextLayout layout(text, font);
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QPainter painter(&expected);
        painter.setPen(Qt::black);
        layout.draw(&painter, QPointF(2, 1));
      }
      // A word gap is nearly a space wide (the letters of a word stand closer).
      const int gap = std::max(2, QFontMetrics(font).horizontalAdvance(QLatin1Char(' ')) - 1);
      const auto want = InkedWords(expected, TRect(0, 0, r.Width(), r.Height()), gap);
      const auto got = InkedWords(image, TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1), gap);
      ASSERT_EQ(want.size(), words[row]);
      ASSERT_EQ(got.size(), want.size());
      // Each word where the layout puts it, from the cell's first inked column, within a pixel.
      for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].first - got[0].first, want[i].first - want[0].first, 1);
        EXPECT_NEAR(got[i].second - got[0].first, want[i].second - want[0].first, 1);
      }
    }
  }
}

TEST_F(ViewFixture, LabelsOfHeadersTooNarrowForThemAreLeftOut)
{
  // C:J three pixels wide (narrower than the letters C to H; "I" fits), K as wide as usual.
  for (int column = 2; column <= 9; ++column) Sheet().Columns().CreateItem(column)->SetSize(3);
  Widget->UpdateGeometry();
  const QImage image = Picture("narrow_headers");
  ThxSpreadSheetTableViewInfo& layout = Layout();
  const int top = layout.CellsArea().Top - layout.HeaderSize().height() + 2, bottom = layout.CellsArea().Top - 2;
  const auto headerOf = [&](int AFirst, int ALast) { return TRect(CellRect(0, AFirst).Left + 1, top, CellRect(0, ALast).Right - 1, bottom); };
  EXPECT_EQ(DarkPixels(image, headerOf(2, 7)), 0);
  EXPECT_GT(DarkPixels(image, headerOf(10, 10)), 0);
  EXPECT_GT(DarkPixels(image, headerOf(1, 1)), 0);
}
