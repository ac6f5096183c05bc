// The control's custom-draw events: a handler paints a cell, a header or any other element of the
// sheet instead of the control, or lets the control paint it.
#include "tests/spreadsheet/core/view/view_test_support.h"

#include "platform/widgets/look_and_feel_painter.h"
#include "spreadsheet/core/view/spreadsheet_table_view_headers.h"

namespace {

struct CustomDraw : ViewFixture {
  ThxSpreadSheetViewControl& Control() { return Widget->ViewControl(); }
  static TRect Inner(const TRect& R) { return R.Inflated(-3, -3); }
  // Pixels of R in exactly AColor.
  static int Count(const QImage& AImage, const TRect& R, TColor AColor)
  {
    int n = 0;
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) n += AImage.pixel(x, y) == Rgb(AColor);
    return n;
  }
};

}  // namespace

TEST_F(CustomDraw, AHandledCellIsPaintedByTheHandlerOnly)
{
  Cell(1, 1)->SetAsString(QStringLiteral("WWWW"));  // B2, handled
  Cell(1, 2)->SetAsString(QStringLiteral("WWWW"));  // C2, painted by the control
  ThxSpreadSheetCellStyle& style = Cell(1, 1)->Style();
  style.BeginUpdate();
  style.Font().SetStyle({fsBold});
  style.Font().SetColor(clBlue);
  style.EndUpdate();
  QStringList seen;
  TFontStyles font;
  TColor textColor = clNone;
  bool handledBefore = true;
  Control().OnCustomDrawTableViewCell = [&](ThxSpreadSheetTableView* AView, hxCanvas& ACanvas,
                                            ThxSpreadSheetTableViewCustomDataCellViewInfo* AInfo, bool& AHandled) {
    EXPECT_EQ(AView, &Sheet());
    auto* cell = static_cast<ThxSpreadSheetTableViewCellViewInfo*>(AInfo);
    if (cell->Row() != 1 || cell->Column() < 1 || cell->Column() > 2) return;
    seen << AInfo->DisplayText();
    if (cell->Column() != 1) return;
    handledBefore = AHandled;
    font = ACanvas.Font().Style;
    textColor = ACanvas.Font().Color;
    ACanvas.FillRect(cell->Bounds(), clRed);
    AHandled = true;
  };
  const QImage image = Picture("custom_cell");
  EXPECT_TRUE(seen.contains(QStringLiteral("WWWW")));
  EXPECT_FALSE(handledBefore);
  // The canvas had the cell's own font and text colour.
  EXPECT_TRUE(font.Contains(fsBold));
  EXPECT_EQ(textColor, clBlue);
  // B2 is the handler's red with no text over it; C2 has its text.
  const TRect b2 = Inner(CellRect(1, 1));
  EXPECT_EQ(Count(image, b2, clRed), b2.Width() * b2.Height());
  EXPECT_GT(DarkPixels(image, CellRect(1, 2)), 10);
  // Without a handler B2 shows its text again.
  Control().OnCustomDrawTableViewCell = nullptr;
  EXPECT_EQ(Count(Picture(), b2, clRed), 0);
}

TEST_F(CustomDraw, HeadersAndCommonElementsHaveTheirOwnEvents)
{
  Sheet().FreezePanes(1, 1);
  const TColor separatorColor = hxLookAndFeelPainter().SpreadSheetFrozenPaneSeparatorColor();
  TColor separatorBrush = clNone;
  int commonCalls = 0;
  Control().OnCustomDrawTableViewCommonCell = [&](ThxSpreadSheetTableView*, hxCanvas& ACanvas,
                                                  ThxSpreadSheetTableViewCustomCellViewInfo* AInfo, bool& AHandled) {
    ++commonCalls;
    if (dynamic_cast<ThxSpreadSheetTableViewFrozenPaneSeparatorCellViewInfo*>(AInfo)) {
      separatorBrush = ACanvas.BrushColor();
      ACanvas.FillRect(AInfo->Bounds(), clLime);
      AHandled = true;
    }
  };
  QString headerTexts;
  Control().OnCustomDrawTableViewHeaderCell = [&](ThxSpreadSheetTableView*, hxCanvas& ACanvas,
                                                  ThxSpreadSheetTableViewHeaderCellViewInfo* AInfo, bool& AHandled) {
    if (AInfo->Kind() != hkColumn) return;  // rows and the corner: the control's own painting
    headerTexts += AInfo->DisplayText();
    if (AInfo->Index() == 2) {
      ACanvas.FillRect(AInfo->Bounds(), clFuchsia);
      AHandled = true;
    }
  };
  ThxSpreadSheetTableViewInfo& layout = Layout();
  const QImage image = Picture("custom_common");
  EXPECT_GT(commonCalls, 0);
  EXPECT_EQ(separatorBrush, separatorColor);
  EXPECT_EQ(image.pixel(layout.FrozenColumnSeparatorPosition() - 1, 300), Rgb(clLime));
  EXPECT_TRUE(headerTexts.startsWith(QStringLiteral("ABC"))) << headerTexts.toStdString();
  const TRect c = CellRect(0, 2);
  const TRect header(c.Left + 3, 3, c.Right - 3, layout.CellsArea().Top - 3);
  EXPECT_EQ(Count(image, header, clFuchsia), header.Width() * header.Height());
  // Column D's header is the control's: its letter is drawn.
  const TRect d = CellRect(0, 3);
  EXPECT_GT(DarkPixels(image, TRect(d.Left, 0, d.Right, layout.CellsArea().Top)), 5);
}
