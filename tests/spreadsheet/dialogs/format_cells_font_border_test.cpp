// The Font and Border pages of the Format Cells dialog, and the borders preview's picture.
#include "dialog_test_support.h"
#include "platform/core/canvas.h"

#include <QLabel>

using namespace dlgtest;

namespace {

struct FontAndBorderPages : ::testing::Test, TDialogWorkbook {};

TEST_F(FontAndBorderPages, DifferentSizesOpenEmptyAndTypingSetsAll)
{
  Sheet().CreateCell(0, 0)->Style().Font().SetSize(10);
  Sheet().CreateCell(1, 0)->Style().Font().SetSize(12);
  Select(TRect(0, 0, 0, 1));
  RunDialog(TForm::pageFont, [](TForm& F) {
    EXPECT_EQ(F.teFontSize->text(), QString());
    EXPECT_EQ(F.lbFontSizes->currentRow(), -1);
    Click(F.btnOK);
  });
  EXPECT_EQ(StyleAt(0, 0)->Font()->Size(), 10);
  EXPECT_EQ(StyleAt(1, 0)->Font()->Size(), 12);
  RunDialog(TForm::pageFont, [](TForm& F) {
    Retype(F.teFontSize, QStringLiteral("14"));
    EXPECT_EQ(F.lbFontSizes->currentItem()->text(), QStringLiteral("14"));
    Click(F.btnOK);
  });
  EXPECT_EQ(StyleAt(0, 0)->Font()->Size(), 14);
  EXPECT_EQ(StyleAt(1, 0)->Font()->Size(), 14);
}

TEST_F(FontAndBorderPages, TheWindowTextColourShowsAsAutomaticAndStaysOnOk)
{
  // A cell in the workbook's own font, one in the window-text colour (an XLSX file's theme colour
  // 1, the automatic colour of an XLS file) and one in red.
  Sheet().CreateCell(0, 0)->SetText(QStringLiteral("plain"));
  Sheet().CreateCell(1, 0)->Style().Font().SetColor(clWindowText);
  Sheet().CreateCell(2, 0)->Style().Font().SetColor(clRed);
  const struct {
    int Row;
    QString Shown;
  } cases[] = {{0, QStringLiteral("Automatic")}, {1, QStringLiteral("Automatic")}, {2, QStringLiteral("Red")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Row);
    Sheet().Selection().SelectCell(c.Row, 0);
    RunDialog(TForm::pageFont, [&c](TForm& F) {
      EXPECT_EQ(F.cbFontColor->ComboBox()->currentText(), c.Shown);
      Click(F.btnOK);
    });
  }
  EXPECT_EQ(StyleAt(1, 0)->Font()->Color(), clWindowText);
  EXPECT_EQ(StyleAt(2, 0)->Font()->Color(), clRed);
}

TEST_F(FontAndBorderPages, TypingAStyleSelectsItAndAnUnknownOneSavesRegular)
{
  Sheet().CreateCell(0, 0)->Style().Font().SetStyle({fsItalic, fsUnderline});
  Select(TRect(0, 0, 0, 0));
  RunDialog(TForm::pageFont, [](TForm& F) {
    EXPECT_EQ(F.teFontStyle->text(), QStringLiteral("Italic"));
    EXPECT_EQ(F.cbFontUnderline->currentIndex(), 1);
    Retype(F.teFontStyle, QStringLiteral("Bold"));
    EXPECT_EQ(F.lbFontStyles->currentRow(), 2);
    EXPECT_TRUE(F.PreviewFont().bold());
    Click(F.btnOK);
  });
  EXPECT_EQ(StyleAt(0, 0)->Font()->Style(), TFontStyles({fsBold, fsUnderline}));
  RunDialog(TForm::pageFont, [](TForm& F) {
    Retype(F.teFontStyle, QStringLiteral("Heavy"));
    EXPECT_EQ(F.lbFontStyles->currentRow(), -1);
    Click(F.btnOK);
  });
  EXPECT_EQ(StyleAt(0, 0)->Font()->Style(), TFontStyles({fsUnderline}));
}

TEST_F(FontAndBorderPages, AFontThatIsNotInstalledShowsTheNoteAndIsSaved)
{
  Select(TRect(0, 0, 0, 0));
  RunDialog(TForm::pageFont, [](TForm& F) {
    F.FontLoader()->Finish();
    Retype(F.teFontName, QStringLiteral("No Such Font 123"));
    EXPECT_EQ(F.lbFontNames->currentRow(), -1);
    EXPECT_EQ(F.lbFontWarning->text(),
              QStringLiteral("This font is not installed on the system. The closest available font will be used for printing."));
    if (F.lbFontNames->count() > 0) {
      F.lbFontNames->setCurrentRow(0);
      EXPECT_EQ(F.teFontName->text(), F.lbFontNames->item(0)->text());
      EXPECT_EQ(F.lbFontWarning->text(),
                QStringLiteral("This is a TrueType font. The same font will be used on both your printer and your screen."));
      Retype(F.teFontName, QStringLiteral("No Such Font 123"));
    }
    Click(F.btnOK);
  });
  EXPECT_EQ(StyleAt(0, 0)->Font()->Name(), QStringLiteral("No Such Font 123"));
}

TEST_F(FontAndBorderPages, ResetShowsTheDefaultFontAndDifferingUnderlinesStay)
{
  Sheet().CreateCell(0, 0)->Style().Font().SetStyle({fsUnderline});
  Sheet().CreateCell(1, 0)->Style().Font().SetSize(20);
  Select(TRect(0, 0, 0, 1));
  RunDialog(TForm::pageFont, [](TForm& F) {
    EXPECT_EQ(F.cbFontUnderline->currentIndex(), -1);
    Click(F.cbFontStrikethrough);
    Click(F.btnOK);
  });
  EXPECT_TRUE(StyleAt(0, 0)->Font()->Style().Contains(fsUnderline));
  EXPECT_FALSE(StyleAt(1, 0)->Font()->Style().Contains(fsUnderline));
  EXPECT_TRUE(StyleAt(1, 0)->Font()->Style().Contains(fsStrikeOut));
  RunDialog(TForm::pageFont, [](TForm& F) {
    Click(F.btnFontReset);
    const ThxSpreadSheetFontHandle& defaults = *F.Controller()->DefaultFont();
    EXPECT_EQ(F.teFontName->text(), defaults.Name());
    EXPECT_EQ(F.teFontSize->text(), QString::number(defaults.Size()));
    EXPECT_EQ(F.teFontStyle->text(), QStringLiteral("Regular"));
    EXPECT_EQ(F.cbFontUnderline->currentIndex(), 0);
    Click(F.btnOK);
  });
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(StyleAt(row, 0)->Font()->Size(), Book->CellStyles().DefaultStyle()->Font()->Size()) << row;
    EXPECT_EQ(StyleAt(row, 0)->Font()->Style(), TFontStyles()) << row;
  }
}

TEST_F(FontAndBorderPages, OneCellHasNoInsideSides)
{
  Select(TRect(2, 2, 2, 2));
  auto form = OpenForm(TForm::pageBorder);
  form->show();
  form->pbBordersPreview->grab();  // a paint lays the preview out
  EXPECT_FALSE(form->btnBorderVert->isEnabled());
  EXPECT_FALSE(form->btnBorderHorz->isEnabled());
  EXPECT_FALSE(form->btnBordersInside->isEnabled());
  EXPECT_TRUE(form->btnBorderTop->isEnabled());
  EXPECT_EQ(form->BordersPreview().TextBounds().size(), 1u);
  // A click on the middle of the preview meets no inside line.
  form->BordersPreviewClick(form->pbBordersPreview->rect().center());
  EXPECT_FALSE(form->BordersPreview().GetBorderInfo(fcdbInsideHorizontal).Assigned() &&
               form->BordersPreview().GetBorderInfo(fcdbInsideHorizontal).Style() != sscbsDefault);
  Select(TRect(2, 2, 3, 3));
  auto block = OpenForm(TForm::pageBorder);
  block->pbBordersPreview->grab();
  EXPECT_TRUE(block->btnBorderVert->isEnabled());
  EXPECT_EQ(block->BordersPreview().TextBounds().size(), 4u);
}

TEST_F(FontAndBorderPages, TopTwiceSetsThenClears)
{
  Select(TRect(0, 0, 0, 0));
  RunDialog(TForm::pageBorder, [](TForm& F) {
    EXPECT_EQ(F.SelectedLineStyle(), sscbsThin);
    Click(F.btnBorderTop);
    EXPECT_TRUE(F.btnBorderTop->isChecked());
    EXPECT_EQ(F.BordersPreview().GetBorderInfo(fcdbTop).Style(), sscbsThin);
    Click(F.btnBorderTop);
    EXPECT_FALSE(F.btnBorderTop->isChecked());
    EXPECT_EQ(F.BordersPreview().GetBorderInfo(fcdbTop).Style(), sscbsDefault);
    Click(F.btnBorderBottom);
    Click(F.btnOK);
  });
  EXPECT_EQ(StyleAt(0, 0)->Borders()->BorderStyle(bTop), sscbsDefault);
  EXPECT_EQ(StyleAt(0, 0)->Borders()->BorderStyle(bBottom), sscbsThin);
}

TEST_F(FontAndBorderPages, OutlineWithAutomaticGivesWindowText)
{
  Select(TRect(1, 1, 2, 2));
  RunDialog(TForm::pageBorder, [](TForm& F) {
    EXPECT_EQ(F.ccbBorderLineColor->Color(), clDefault);
    EXPECT_EQ(F.ccbBorderLineColor->ComboBox()->currentText(), QStringLiteral("Automatic"));
    F.lbLineStyles->setCurrentRow(sscbsMedium);
    Click(F.btnBordersOutline);
    Click(F.btnOK);
  });
  EXPECT_EQ(StyleAt(1, 1)->Borders()->BorderStyle(bLeft), sscbsMedium);
  EXPECT_EQ(StyleAt(1, 1)->Borders()->BorderColor(bTop), clWindowText);
  EXPECT_EQ(StyleAt(2, 2)->Borders()->BorderStyle(bRight), sscbsMedium);
  EXPECT_EQ(StyleAt(1, 1)->Borders()->BorderStyle(bRight), sscbsDefault);  // inside
  RunDialog(TForm::pageBorder, [](TForm& F) {
    EXPECT_EQ(F.SelectedLineStyle(), sscbsMedium);  // taken from the first determined side
    Click(F.btnBordersNone);
    Click(F.btnOK);
  });
  for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) EXPECT_EQ(StyleAt(1, 1)->Borders()->BorderStyle(side), sscbsDefault);
}

TEST_F(FontAndBorderPages, AnUndecidedInsideSideKeepsEachCell)
{
  // The top row has a thin bottom; the lines between the columns do not agree: A1 has a double right.
  for (int column = 0; column < 2; ++column) {
    Sheet().CreateCell(0, column)->Style().Borders(bBottom).Assign(sscbsThin, clDefault);
    Sheet().CreateCell(1, column);
  }
  Sheet().GetCell(0, 0)->Style().Borders(bRight).Assign(sscbsDouble, clDefault);
  Select(TRect(0, 0, 1, 1));
  const QByteArray before = Bytes();
  RunDialog(TForm::pageBorder, [](TForm& F) {
    EXPECT_TRUE(F.BordersPreview().GetBorderInfo(fcdbInsideVertical).Undefined());
    // A cell's bottom is its lower neighbour's top in this model, so the rows agree on thin.
    EXPECT_FALSE(F.BordersPreview().GetBorderInfo(fcdbInsideHorizontal).Undefined());
    EXPECT_EQ(F.BordersPreview().GetBorderInfo(fcdbInsideHorizontal).Style(), sscbsThin);
    EXPECT_FALSE(F.btnBorderVert->isChecked());
    Click(F.btnOK);
  });
  EXPECT_EQ(StyleAt(0, 0)->Borders()->BorderStyle(bRight), sscbsDouble);
  EXPECT_EQ(StyleAt(0, 0)->Borders()->BorderStyle(bBottom), sscbsThin);
  EXPECT_EQ(StyleAt(1, 0)->Borders()->BorderStyle(bRight), sscbsDefault);
  History().Undo();
  EXPECT_TRUE(edittest::SameBytes(Bytes(), before));
}

TEST_F(FontAndBorderPages, RightToLeftPutsTheLeftSideOnTheRight)
{
  Select(TRect(0, 0, 0, 0));
  RunDialog(TForm::pageBorder, [](TForm& F) {
    F.setLayoutDirection(Qt::RightToLeft);
    const QRect r = F.pbBordersPreview->rect();
    QTest::mouseClick(F.pbBordersPreview, Qt::LeftButton, {}, QPoint(r.right() - 10, r.center().y()));
    EXPECT_EQ(F.BordersPreview().GetBorderInfo(fcdbLeft).Style(), sscbsThin);
    EXPECT_EQ(F.BordersPreview().GetBorderInfo(fcdbRight).Style(), sscbsDefault);
    Click(F.btnOK);
  });
  EXPECT_EQ(StyleAt(0, 0)->Borders()->BorderStyle(bLeft), sscbsThin);
  EXPECT_EQ(StyleAt(0, 0)->Borders()->BorderStyle(bRight), sscbsDefault);
}

TEST(BordersPreview, DrawsSidesInsetAndUndefinedSidesHalfToned)
{
  ThxSpreadSheetCellStyleEditDialogBordersPreview preview;
  preview.SetPreviewText(QStringLiteral("Text"));
  preview.SetBounds(TRect(0, 0, 120, 80));
  preview.GetBorderInfo(fcdbTop).SetStyle(sscbsThick);
  preview.GetBorderInfo(fcdbTop).SetColor(hxRGB(255, 0, 0));
  preview.GetBorderInfo(fcdbLeft).SetStyle(sscbsThin);  // clDefault: drawn black
  preview.GetBorderInfo(fcdbInsideHorizontal).SetUndefined(true);
  preview.SetHasVertInsideBorder(false);
  EXPECT_EQ(preview.GetBorderInfo(fcdbTop).Bounds, TRect(9, 9, 111, 12));
  EXPECT_EQ(preview.GetBorderInfo(fcdbInsideHorizontal).Bounds.Height(), 3);
  EXPECT_EQ(preview.TextBounds().size(), 2u);

  QImage image(120, 80, QImage::Format_RGB32);
  image.fill(Qt::green);
  {
    hxCanvas canvas(image);
    preview.Draw(canvas);
  }
  EXPECT_EQ(image.pixelColor(60, 10), QColor(255, 0, 0));     // the thick top, 9 pixels in
  EXPECT_EQ(image.pixelColor(60, 5), hxColorToQColor(clWindow));  // the margin
  EXPECT_EQ(image.pixelColor(9, 20), QColor(0, 0, 0));        // the thin left
  EXPECT_EQ(image.pixelColor(0, 0), hxColorToQColor(clWindowFrame));
  // The undefined inside line alternates the two colours.
  const TRect inside = preview.GetBorderInfo(fcdbInsideHorizontal).Bounds;
  QSet<QRgb> colors;
  for (int x = 30; x < 38; ++x) colors.insert(image.pixel(x, inside.Top + 1));
  EXPECT_TRUE(colors.contains(hxColorToQColor(clGrayText).rgb()));
  EXPECT_TRUE(colors.contains(hxColorToQColor(clWindow).rgb()));

  // The hit test grows each side by 8 pixels; right to left swaps left and right.
  ThxSpreadSheetCellStyleEditDialogBorder hit;
  ASSERT_TRUE(preview.HitTest(TPoint{4, 40}, hit));
  EXPECT_EQ(hit, fcdbLeft);
  EXPECT_FALSE(preview.HitTest(TPoint{40, 25}, hit));
  preview.SetBiDiMode(true);
  ASSERT_TRUE(preview.HitTest(TPoint{115, 40}, hit));
  EXPECT_EQ(hit, fcdbLeft);
}

}  // namespace
