// The Format Cells dialog worked through its controls: the frame (pages, undetermined values,
// Cancel), the Alignment, Fill and Protection pages, and the Number page with its number-format
// helper.
#include "dialog_test_support.h"
#include "platform/widgets/color_gallery.h"
#include "spreadsheet/dialogs/spreadsheet_cell_style_edit_dialog_number_format_helper.h"
#include "spreadsheet/foundation/spreadsheet_predefined_formats.h"
#include "spreadsheet/foundation/spreadsheet_references.h"

#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

using namespace dlgtest;

namespace {

struct FormatCellsDialog : ::testing::Test, TDialogWorkbook {};

TEST_F(FormatCellsDialog, ChoosingNumberWithSeparatorFormatsTheCell)
{
  Sheet().CreateCell(1, 1)->SetAsFloat(1234.5);
  Select(TRect(1, 1, 1, 1));
  // Only the dialog's own step is looked at.
  History().Clear();
  RunDialog(0, [](TForm& F) {
    EXPECT_EQ(F.pcMain->currentIndex(), TForm::pageNumber);
    EXPECT_EQ(F.lbCategory->currentRow(), nfcGeneral);
    F.lbCategory->setCurrentRow(nfcNumber);
    EXPECT_EQ(F.NumberFormat(), QStringLiteral("0.00"));
    Click(F.cbUseThousandSeparator);
    EXPECT_EQ(F.lbSample->text(), QStringLiteral("1,234.50"));
    Click(F.btnOK);
  });
  ThxSpreadSheetCell* cell = Sheet().GetCell(1, 1);
  EXPECT_EQ(cell->StyleHandle()->DataFormat()->FormatCode(), QStringLiteral("#,##0.00"));
  EXPECT_EQ(cell->DisplayText(), QStringLiteral("1,234.50"));
  // One undo step gives the General cell back.
  ASSERT_EQ(History().UndoActionCount(), 1);
  History().Undo();
  EXPECT_EQ(Sheet().GetCell(1, 1)->DisplayText(), QStringLiteral("1234.5"));
}

TEST_F(FormatCellsDialog, NumberPageOpensOnTheCategoryOfTheCode)
{
  const struct {
    const char* Code;
    ThxSpreadSheetNumberFormatCategory Category;
    int Decimals;           // -1: not shown
    bool Separator;
    const char* Template;   // the selected template's text, nullptr: none selected
    const char* Saved;      // what OK writes back
  } cases[] = {
    {"#,##0.00", nfcNumber, 2, true, nullptr, "#,##0.00"},
    {"0.00%", nfcPercentage, 2, false, nullptr, "0.00%"},
    {"0.00E+00", nfcScientific, 2, false, nullptr, "0.00E+00"},
    {"0E+00", nfcScientific, 0, false, nullptr, "0E+00"},
    {"m/d/yy", nfcDate, -1, false, "*m/d/yy", "m/d/yy"},
    {"h:mm AM/PM", nfcTime, -1, false, "h:mm AM/PM", "h:mm AM/PM"},
    {"#,##0_);[Red](#,##0)", nfcCustom, -1, false, "#,##0_);[Red](#,##0)", "#,##0_);[Red](#,##0)"},
    {"0.0.0", nfcCustom, -1, false, nullptr, "0.0.0"},
    {"0.", nfcCustom, -1, false, nullptr, "0."},
    {"0.00E+", nfcCustom, -1, false, nullptr, "0.00E+"},
    {"@", nfcText, -1, false, nullptr, "@"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Code);
    ThxSpreadSheetCell* cell = Sheet().CreateCell(0, 0);
    cell->SetAsFloat(0.25);
    cell->Style().DataFormat().SetFormatCode(QString::fromUtf8(c.Code));
    Select(TRect(0, 0, 0, 0));
    RunDialog(0, [&](TForm& F) {
      EXPECT_EQ(F.lbCategory->currentRow(), int(c.Category));
      if (c.Decimals >= 0) {
        EXPECT_TRUE(F.seDecimalPlaces->isVisibleTo(&F));
        EXPECT_EQ(F.seDecimalPlaces->value(), c.Decimals);
      } else {
        EXPECT_FALSE(F.seDecimalPlaces->isVisibleTo(&F));
      }
      EXPECT_EQ(F.cbUseThousandSeparator->isChecked(), c.Separator);
      const QListWidgetItem* item = F.lbNumberFormatTemplates->currentItem();
      if (c.Template) {
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QString::fromUtf8(c.Template));
      } else if (c.Category == nfcCustom) {
        EXPECT_EQ(F.lbNumberFormatTemplates->currentRow(), -1);
        EXPECT_EQ(F.teCustomFormatCode->text(), QString::fromUtf8(c.Code));
      }
      Click(F.btnOK);
    });
    EXPECT_EQ(Sheet().GetCell(0, 0)->StyleHandle()->DataFormat()->FormatCode(), QString::fromUtf8(c.Saved));
  }
}

TEST_F(FormatCellsDialog, DifferentNumberFormatsSelectNoCategoryAndOkKeepsThem)
{
  Sheet().CreateCell(0, 0)->Style().DataFormat().SetFormatCode(QStringLiteral("0.00"));
  Sheet().CreateCell(1, 0);
  Select(TRect(0, 0, 0, 1));
  RunDialog(0, [](TForm& F) {
    EXPECT_EQ(F.lbCategory->currentRow(), -1);
    EXPECT_FALSE(F.gbSample->isVisibleTo(&F));
    Click(F.btnOK);
  });
  EXPECT_EQ(StyleAt(0, 0)->DataFormat()->FormatCode(), QStringLiteral("0.00"));
  EXPECT_TRUE(ThxSpreadSheetCellStyleEditDialogNumberFormatHelper::IsGeneralCode(StyleAt(1, 0)->DataFormat()->FormatCode()));
}

TEST_F(FormatCellsDialog, DecimalPlacesStopAtThirty)
{
  Select(TRect(0, 0, 0, 0));
  auto form = OpenForm();
  form->lbCategory->setCurrentRow(nfcNumber);
  form->seDecimalPlaces->setValue(31);
  EXPECT_EQ(form->seDecimalPlaces->value(), 30);
  form->seDecimalPlaces->setValue(1);
  EXPECT_EQ(form->NumberFormat(), QStringLiteral("0.0"));
}

TEST(NumberFormatHelper, BuildersAndPatternTests)
{
  using H = ThxSpreadSheetCellStyleEditDialogNumberFormatHelper;
  EXPECT_EQ(H::BuildCodeForNumber(2, true), QStringLiteral("#,##0.00"));
  EXPECT_EQ(H::BuildCodeForNumber(0, false), QStringLiteral("0"));
  EXPECT_EQ(H::BuildCodeForPercentage(2), QStringLiteral("0.00%"));
  EXPECT_EQ(H::BuildCodeForScientific(1), QStringLiteral("0.0E+00"));
  EXPECT_EQ(H::BuildCodeForCurrency(2, QStringLiteral("€"), 0x0407), QStringLiteral("[$€-407]#,##0.00"));
  int decimals = -1;
  bool separator = false;
  EXPECT_TRUE(H::IsNumberCode(QStringLiteral("#,##0.000"), decimals, separator));
  EXPECT_EQ(decimals, 3);
  EXPECT_TRUE(separator);
  EXPECT_FALSE(H::IsNumberCode(QStringLiteral("0."), decimals, separator));
  EXPECT_FALSE(H::IsNumberCode(QStringLiteral("x0"), decimals, separator));
  EXPECT_TRUE(H::IsGeneralCode(QStringLiteral("general")));
  EXPECT_TRUE(H::IsGeneralCode(QString()));
  QString symbol;
  int locale = 0;
  EXPECT_TRUE(H::IsCurrencyCode(QStringLiteral("[$€-407]#,##0.00"), decimals, symbol, locale));
  EXPECT_EQ(symbol, QStringLiteral("€"));
  EXPECT_EQ(locale, 0x407);
  EXPECT_EQ(decimals, 2);
  EXPECT_TRUE(H::IsCurrencyCode(QStringLiteral("$0"), decimals, symbol, locale));
  EXPECT_EQ(locale, 0x0409);
  EXPECT_FALSE(H::IsCurrencyCode(QStringLiteral("[$€-zz]0"), decimals, symbol, locale));
}

TEST_F(FormatCellsDialog, DifferingPatternColoursSurviveOk)
{
  for (int row = 0; row < 2; ++row) {
    ThxSpreadSheetCellStyle& style = Sheet().CreateCell(row, 0)->Style();
    ThxSpreadSheetCellStyleUpdate update(style);
    style.Brush().SetBackgroundColor(hxRGB(200, 200, 200));
    style.Brush().SetStyle(sscfsGray50);
    style.Brush().SetForegroundColor(row == 0 ? hxRGB(255, 0, 0) : hxRGB(0, 0, 255));
  }
  Select(TRect(0, 0, 0, 1));
  RunDialog(TForm::pageFill, [](TForm& F) {
    EXPECT_TRUE(F.ccbPatternColor->IsNull());
    EXPECT_EQ(F.icbPatternStyle->currentIndex(), int(sscfsGray50));
    EXPECT_EQ(F.FillBackgroundColor(), hxRGB(200, 200, 200));
    const QRect swatch = F.cgFill->ItemRect(3);
    QTest::mouseClick(F.cgFill, Qt::LeftButton, {}, swatch.center());
    Click(F.btnOK);
  });
  const TColor chosen = ThxColorGallery().Colors()[3];
  EXPECT_EQ(StyleAt(0, 0)->Brush()->ForegroundColor(), hxRGB(255, 0, 0));
  EXPECT_EQ(StyleAt(1, 0)->Brush()->ForegroundColor(), hxRGB(0, 0, 255));
  EXPECT_EQ(StyleAt(0, 0)->Brush()->BackgroundColor(), chosen);
  EXPECT_EQ(StyleAt(1, 0)->Brush()->BackgroundColor(), chosen);
  EXPECT_EQ(StyleAt(1, 0)->Brush()->Style(), sscfsGray50);
}

TEST_F(FormatCellsDialog, FillSampleShowsTheChosenColours)
{
  Select(TRect(0, 0, 0, 0));
  auto form = OpenForm(TForm::pageFill);
  form->show();
  form->SetFillBackgroundColor(hxRGB(0, 128, 0));
  form->icbPatternStyle->setCurrentIndex(sscfsSolid);
  QImage image = form->pbFillSample->grab().toImage();
  EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(0, 128, 0));
  // Without a determined pattern style the background colour alone shows.
  form->icbPatternStyle->setCurrentIndex(-1);
  image = form->pbFillSample->grab().toImage();
  EXPECT_EQ(image.pixelColor(3, 3), QColor(0, 128, 0));
}

TEST_F(FormatCellsDialog, AGrayedWrapBoxKeepsEachCellsSetting)
{
  Sheet().CreateCell(0, 0)->Style().SetWordWrap(true);
  Sheet().CreateCell(1, 0)->Style().SetWordWrap(false);
  Select(TRect(0, 0, 0, 1));
  RunDialog(TForm::pageAlignment, [](TForm& F) {
    EXPECT_TRUE(F.cbWrapText->IsGrayed());
    F.ccbTextAlignVert->setCurrentIndex(F.ccbTextAlignVert->findData(int(ssavCenter)));
    Click(F.btnOK);
  });
  EXPECT_TRUE(StyleAt(0, 0)->States().Contains(csWordWrap));
  EXPECT_FALSE(StyleAt(1, 0)->States().Contains(csWordWrap));
  EXPECT_EQ(StyleAt(1, 0)->AlignVert(), ssavCenter);
  // A click on the grayed box checks it for all.
  RunDialog(TForm::pageAlignment, [](TForm& F) {
    Click(F.cbWrapText);
    EXPECT_EQ(F.cbWrapText->checkState(), Qt::Checked);
    Click(F.btnOK);
  });
  EXPECT_TRUE(StyleAt(1, 0)->States().Contains(csWordWrap));
}

TEST_F(FormatCellsDialog, AlignmentRulesAndTheIndentLimit)
{
  Select(TRect(0, 0, 0, 0));
  RunDialog(TForm::pageAlignment, [](TForm& F) {
    auto choose = [&F](ThxSpreadSheetDataAlignHorz A) { F.ccbTextAlignHorz->setCurrentIndex(F.ccbTextAlignHorz->findData(int(A))); };
    choose(ssahFill);
    EXPECT_FALSE(F.cbShrinkToFit->isEnabled());
    EXPECT_FALSE(F.seTextAlignHorzIndent->isEnabled());
    choose(ssahLeft);
    EXPECT_TRUE(F.cbShrinkToFit->isEnabled());
    EXPECT_TRUE(F.seTextAlignHorzIndent->isEnabled());
    Click(F.cbWrapText);
    EXPECT_FALSE(F.cbShrinkToFit->isEnabled());
    F.seTextAlignHorzIndent->setFocus();
    F.seTextAlignHorzIndent->selectAll();
    QTest::keyClicks(F.seTextAlignHorzIndent, QStringLiteral("300"));
    EXPECT_LE(F.seTextAlignHorzIndent->value(), 250);
    F.seTextAlignHorzIndent->setValue(251);
    EXPECT_EQ(F.seTextAlignHorzIndent->value(), 250);
    Click(F.btnOK);
  });
  EXPECT_EQ(StyleAt(0, 0)->AlignHorz(), ssahLeft);
  EXPECT_EQ(StyleAt(0, 0)->AlignHorzIndent(), 250);
}

TEST_F(FormatCellsDialog, DifferentIndentsOpenEmptyAndStayOnOk)
{
  Sheet().CreateCell(0, 0)->Style().SetAlignHorzIndent(2);
  Sheet().CreateCell(1, 0)->Style().SetAlignHorzIndent(5);
  Select(TRect(0, 0, 0, 1));
  RunDialog(TForm::pageAlignment, [](TForm& F) {
    EXPECT_TRUE(F.seTextAlignHorzIndent->IsNull());
    EXPECT_EQ(F.seTextAlignHorzIndent->text().trimmed(), QString());
    Click(F.btnOK);
  });
  EXPECT_EQ(StyleAt(0, 0)->AlignHorzIndent(), 2);
  EXPECT_EQ(StyleAt(1, 0)->AlignHorzIndent(), 5);
}

TEST_F(FormatCellsDialog, TheMergeBoxMergesAndAProtectedSheetHasNoProtectionPage)
{
  Select(TRect(0, 0, 1, 1));
  RunDialog(TForm::pageAlignment, [](TForm& F) {
    EXPECT_TRUE(F.cbMergeCells->isEnabled());
    EXPECT_EQ(F.cbMergeCells->checkState(), Qt::Unchecked);
    Click(F.cbMergeCells);
    Click(F.btnOK);
  });
  ASSERT_EQ(Sheet().MergedCells().Count(), 1);
  EXPECT_EQ(Sheet().MergedCells().First()->Area(), TRect(0, 0, 1, 1));

  Sheet().CreateCell(5, 5)->Style().SetLocked(false);
  Sheet().OptionsProtection().SetProtected(true);
  Select(TRect(5, 5, 5, 5));
  RunDialog(TForm::pageProtection, [](TForm& F) {
    EXPECT_FALSE(F.pcMain->isTabVisible(TForm::pageProtection));
    EXPECT_NE(F.pcMain->currentIndex(), TForm::pageProtection);
    EXPECT_FALSE(F.cbMergeCells->isEnabled());
    Click(F.btnOK);
  });
  EXPECT_FALSE(StyleAt(5, 5)->States().Contains(csLocked));
}

TEST_F(FormatCellsDialog, ProtectionFlagsAreWritten)
{
  Select(TRect(0, 0, 0, 0));
  RunDialog(TForm::pageProtection, [](TForm& F) {
    EXPECT_EQ(F.cbLocked->checkState(), Qt::Checked);
    Click(F.cbLocked);
    Click(F.cbHidden);
    Click(F.btnOK);
  });
  EXPECT_FALSE(StyleAt(0, 0)->States().Contains(csLocked));
  EXPECT_TRUE(StyleAt(0, 0)->States().Contains(csHidden));
}

TEST_F(FormatCellsDialog, TheLastPageReopens)
{
  Select(TRect(0, 0, 0, 0));
  RunDialog(-1, [](TForm& F) {
    F.pcMain->setCurrentIndex(TForm::pageBorder);
    Click(F.btnCancel);
  });
  EXPECT_EQ(TForm::LastShownPage(), TForm::pageBorder);
  RunDialog(-1, [](TForm& F) {
    EXPECT_EQ(F.pcMain->currentIndex(), TForm::pageBorder);
    Click(F.btnCancel);
  });
  RunDialog(TForm::pageFont, [](TForm& F) {
    EXPECT_EQ(F.pcMain->currentIndex(), TForm::pageFont);
    Click(F.btnCancel);
  });
  TForm::SetLastShownPage(0);
}

TEST_F(FormatCellsDialog, CancelLeavesTheWorkbookIdentical)
{
  FillBlock(3, 3);
  Sheet().MergedCells().Add(TRect(4, 4, 5, 5));
  Select(TRect(0, 0, 5, 5));
  History().Clear();
  const QByteArray before = Bytes();
  RunDialog(0, [](TForm& F) {
    F.lbCategory->setCurrentRow(nfcPercentage);
    F.pcMain->setCurrentIndex(TForm::pageBorder);
    Click(F.btnBordersOutline);
    Click(F.cbMergeCells);
    F.SetFillBackgroundColor(hxRGB(1, 2, 3));
    Click(F.btnCancel);
  });
  EXPECT_TRUE(edittest::SameBytes(Bytes(), before));
  EXPECT_EQ(History().UndoActionCount(), 0);
}

TEST_F(FormatCellsDialog, OkOnAWholeColumnStylesTheColumn)
{
  Sheet().CreateCell(3, 2)->SetAsFloat(0.5);
  Select(TRect(2, 0, 2, hxSpreadSheetMaxRowIndex));
  const QByteArray before = Bytes();
  RunDialog(0, [](TForm& F) {
    F.lbCategory->setCurrentRow(nfcPercentage);
    F.seDecimalPlaces->setValue(0);
    Click(F.btnOK);
  });
  EXPECT_EQ(Sheet().Columns().GetItem(2)->StyleHandle()->DataFormat()->FormatCode(), QStringLiteral("0%"));
  EXPECT_EQ(Sheet().GetCell(3, 2)->DisplayText(), QStringLiteral("50%"));
  History().Undo();
  EXPECT_TRUE(edittest::SameBytes(Bytes(), before));
}

}  // namespace
