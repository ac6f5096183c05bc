// The Printing Designer of the spreadsheet link, from the main window and from the preview: its
// option boxes change the link at once and the sample follows them, Cancel takes the changes back,
// OK keeps them and the preview shows the report built again.
#include "app/ps_preview_window.h"
#include "app/spreadsheet_design_window.h"
#include "app/spreadsheet_rl_form.h"
#include "tests/app/app_test_support.h"

#include "platform/widgets/color_combo_box.h"
#include "printing/spreadsheet/ps_spreadsheet_link.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs AWork on the modal window that the next command opens, once the event loop runs.
void WorkNextModalWindow(std::function<void(QWidget*)> AWork)
{
  // The zero timer fires only when an event loop runs, so the work must be queued before the
  // command that opens the window: the command blocks in the window's own loop, and AWork runs
  // inside it. AWork is captured by value because this function has returned by then. With no
  // modal window AWork is not called, which is why the tests keep a flag such as worked.
  QTimer::singleShot(0, [AWork] {
    if (QWidget* modal = QApplication::activeModalWidget()) AWork(modal);
  });
}

// The sample's pixel on the right edge of its first data cell (a grid line when they show).
QRgb GridLinePixel(QWidget* ASample)
{
  const QImage image = ASample->grab().toImage();
  // The sample is taken as five columns wide with rows of a seventh of its height, at most 22
  // pixels. A sample of 200 x 210 gives cells of 40 x 22, so the pixel read is (79, 25): the last
  // column of the second cell across, three pixels below the first row. These fractions must
  // follow the sample's painting.
  const int cellWidth = ASample->width() / 5, cellHeight = std::min(22, ASample->height() / 7);
  return image.pixel(2 * cellWidth - 1, cellHeight + 3);
}

// The sample's pixel inside its first data cell, clear of its text and lines.
QRgb CellPixel(QWidget* ASample)
{
  const QImage image = ASample->grab().toImage();
  const int cellWidth = ASample->width() / 5, cellHeight = std::min(22, ASample->height() / 7);
  // Three pixels in from the cell's left and top edges: (43, 25) in a sample of 200 x 210.
  return image.pixel(cellWidth + 3, cellHeight + 3);
}

// Holds a main window whose report link 0 starts with headings and grid lines on. Each test queues
// its work with WorkNextModalWindow, triggers the command, which returns once the work has closed
// the dialog, and then checks what the link kept.
class PrintingDesigner : public ::testing::Test {
protected:
  PrintingDesigner() : Window(CommandLine())
  {
    ThxSpreadSheetTableView* sheet = Window.SpreadSheet().ActiveSheetAsTable();
    // Rows 0 to 2 of the first column get 1, 2 and 3, so the report has cells to print.
    for (int r = 0; r < 3; ++r) sheet->CreateCell(r, 0)->SetAsFloat(r + 1);
    // Both options are set explicitly, so the tests that uncheck a box or restore the link start
    // from a known state.
    Link().SetOptionsView({ssovRowAndColumnHeadings, ssovGridLines});
  }
  ThxSpreadSheetCustomReportLink& Link() { return Window.ReportLink0(); }

  // Members are built in this order and destroyed in reverse: the temporary home and the scripted
  // prompts are in place before the window starts and outlast it.
  ThxTemporaryHome Home;
  ThxScriptedUserPrompts Prompts;
  TSpreadSheetRLForm Window;
};

}  // namespace

TEST_F(PrintingDesigner, UncheckingGridLinesTakesTheOptionOffAtOnceAndCancelRestoresTheLink)
{
  // Triggering a disabled action does nothing, so no dialog would open and none of the checks
  // below would run.
  ASSERT_TRUE(Window.actDesigner->isEnabled());
  bool worked = false;
  // The lambda runs inside the trigger call further down, while this function's locals are still
  // alive, so capturing them by reference holds.
  WorkNextModalWindow([&](QWidget* AModal) {
    auto* designer = dynamic_cast<TfmhxSpreadSheet2DesignWindow*>(AModal);
    ASSERT_NE(designer, nullptr);
    worked = true;
    EXPECT_EQ(designer->windowTitle(), QStringLiteral("SpreadSheet DesignWindow"));
    EXPECT_EQ(designer->size(), QSize(577, 400));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(designer));
    // Only the Options page shows its four boxes.
    EXPECT_EQ(designer->pcMain->tabText(0), QStringLiteral("Options"));
    EXPECT_FALSE(designer->pcMain->isTabVisible(1));
    for (QCheckBox* box : {designer->chbxShowRowAndColumnHeadings, designer->chbxShowGridlines, designer->chbxRowAutoHeight,
                           designer->chbxSuppressSourceFormats})
      EXPECT_TRUE(box->isVisible()) << box->objectName().toStdString();
    EXPECT_FALSE(designer->chbxOnlySelected->isVisible());
    EXPECT_TRUE(designer->chbxShowGridlines->isChecked());
    EXPECT_FALSE(designer->btnApply->isEnabled());
    EXPECT_EQ(GridLinePixel(designer->FPreviewBox), qRgb(0, 0, 0));

    // Grabbing a widget paints it too, so the count is read after the grab above and compared
    // before the next one; a rise then comes from the option change alone.
    const int painted = designer->SamplePaintCount();
    designer->chbxShowGridlines->setChecked(false);
    EXPECT_FALSE(Link().OptionsView().Contains(ssovGridLines));
    EXPECT_TRUE(Link().RebuildNeeded());
    EXPECT_TRUE(designer->btnApply->isEnabled());
    // Repaints are delivered by the event loop, so it has to run for a moment before the count is
    // read.
    QTest::qWait(50);
    EXPECT_GT(designer->SamplePaintCount(), painted);
    EXPECT_EQ(GridLinePixel(designer->FPreviewBox), qRgb(255, 255, 255));
    designer->chbxSuppressSourceFormats->setChecked(true);
    // The box maps to the link's draw mode: checked is gdmStrict, and after Cancel the link is
    // back at gdmBorrowSource.
    EXPECT_EQ(Link().DrawMode, gdmStrict);
    // Two changes are pending here, the grid lines and the draw mode, and neither was applied. The
    // click also ends the dialog's loop, which lets the trigger call return.
    designer->btnCancel->click();
  });
  Window.actDesigner->trigger();
  EXPECT_TRUE(worked);
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(QStringLiteral("; ")).toStdString();
  EXPECT_EQ(Link().OptionsView(), (ThxPSSpreadSheetReportLinkOptionsView{ssovRowAndColumnHeadings, ssovGridLines}));
  EXPECT_EQ(Link().DrawMode, gdmBorrowSource);
}

TEST_F(PrintingDesigner, EachGroupShowsItsIconBesideItsBoxes)
{
  bool worked = false;
  WorkNextModalWindow([&](QWidget* AModal) {
    auto* designer = dynamic_cast<TfmhxSpreadSheet2DesignWindow*>(AModal);
    ASSERT_NE(designer, nullptr);
    worked = true;
    EXPECT_TRUE(QTest::qWaitForWindowExposed(designer));
    const QImage window = designer->grab().toImage();
    // Pixel is counted from the icon's own top left corner, within its 32 x 32. Shown is false for
    // the icons whose tab pages are hidden.
    const struct {
      QLabel* Icon;
      QCheckBox* FirstBox;
      bool Shown;
      QPoint Pixel;
      QRgb Colour;
    } cases[] = {
      {designer->imgShow, designer->chbxShowRowAndColumnHeadings, true, {12, 16}, qRgb(40, 100, 200)},  // the iris
      {designer->imgShow, designer->chbxShowRowAndColumnHeadings, true, {16, 16}, qRgb(64, 64, 64)},    // the pupil
      {designer->imgFraming, designer->chbxRowAutoHeight, true, {3, 16}, qRgb(150, 100, 50)},           // the border
      {designer->imgFraming, designer->chbxRowAutoHeight, true, {16, 16}, qRgb(255, 255, 255)},         // a cell
      {designer->imgOnEveryPage, designer->chbxFixedRowsOnEveryPage, false, {20, 12}, qRgb(40, 100, 200)},  // a header
      {designer->imgSelection, designer->chbxOnlySelected, false, {18, 18}, qRgb(170, 200, 240)},           // the selection
    };
    for (const auto& c : cases) {
      const std::string name = c.Icon->objectName().toStdString();
      ASSERT_EQ(c.Icon->size(), QSize(32, 32)) << name;
      // A shared parent is what makes the two geometries below comparable, since each is given in
      // its parent's coordinates.
      EXPECT_EQ(c.Icon->parentWidget(), c.FirstBox->parentWidget()) << name;
      EXPECT_EQ(c.Icon->isVisible(), c.Shown) << name;
      if (c.Shown) EXPECT_LT(c.Icon->geometry().right(), c.FirstBox->geometry().left()) << name;
      // Shown icons are checked on the window as painted, the hidden pages' ones on their own picture.
      const QRgb pixel = c.Shown ? window.pixel(c.Icon->mapTo(designer, c.Pixel)) : c.Icon->grab().toImage().pixel(c.Pixel);
      EXPECT_EQ(pixel, c.Colour) << name << " at " << c.Pixel.x() << "," << c.Pixel.y();
    }
    // The icon's corner is transparent: the group's ground shows through.
    EXPECT_EQ(window.pixel(designer->imgShow->mapTo(designer, QPoint(0, 0))),
              window.pixel(designer->imgShow->mapTo(designer, QPoint(-2, 0))));
    designer->btnCancel->click();
  });
  Window.actDesigner->trigger();
  EXPECT_TRUE(worked);
}

TEST_F(PrintingDesigner, ApplyRestoreDefaultsAndOK)
{
  WorkNextModalWindow([&](QWidget* AModal) {
    auto* designer = dynamic_cast<TfmhxSpreadSheet2DesignWindow*>(AModal);
    ASSERT_NE(designer, nullptr);
    // Applied changes stay after Cancel.
    designer->chbxRowAutoHeight->setChecked(true);
    designer->btnApply->click();
    EXPECT_FALSE(designer->btnApply->isEnabled());
    // Unchecked first so that restoring the defaults has to turn the headings on again as well as
    // the grid lines off.
    designer->chbxShowRowAndColumnHeadings->setChecked(false);
    // Defaults: headings only, and the boxes show them.
    designer->btnRestoreDefaults->click();
    EXPECT_EQ(Link().OptionsView(), ThxPSSpreadSheetReportLinkOptionsView{ssovRowAndColumnHeadings});
    EXPECT_TRUE(designer->chbxShowRowAndColumnHeadings->isChecked());
    EXPECT_FALSE(designer->chbxShowGridlines->isChecked());
    // Back to what the window opened with.
    designer->btnRestoreOriginal->click();
    EXPECT_TRUE(designer->chbxShowGridlines->isChecked());
    // The row height change was applied, yet it is undone: the original is the state at opening,
    // not the state at the last Apply.
    EXPECT_FALSE(designer->chbxRowAutoHeight->isChecked());
    designer->chbxShowGridlines->setChecked(false);
    designer->btnOK->click();
  });
  Window.actDesigner->trigger();
  EXPECT_EQ(Link().OptionsView(), ThxPSSpreadSheetReportLinkOptionsView{ssovRowAndColumnHeadings});
  // The timer fires once, so the second opening needs its own work queued.
  WorkNextModalWindow([&](QWidget* AModal) {
    auto* designer = dynamic_cast<TfmhxSpreadSheet2DesignWindow*>(AModal);
    ASSERT_NE(designer, nullptr);
    designer->chbxRowAutoHeight->setChecked(true);
    designer->btnApply->click();
    designer->btnCancel->click();
  });
  Window.actDesigner->trigger();
  EXPECT_TRUE(Link().RowAutoHeight);
}

TEST_F(PrintingDesigner, OKInThePreviewsDesignShowsTheReportBuiltAgain)
{
  bool designed = false;
  WorkNextModalWindow([&](QWidget* AModal) {
    auto* preview = dynamic_cast<ThxPSPreviewWindow*>(AModal);
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(preview));
    ASSERT_TRUE(preview->actDesign->isEnabled());
    // Taken before the design changes, to be compared with the page shown afterwards.
    const QImage before = preview->Pages()->viewport()->grab().toImage();
    // Queued while the preview is the active modal window, so no event loop may run before the
    // design command below; otherwise the work would be handed the preview and the cast would
    // fail.
    WorkNextModalWindow([&](QWidget* ADesigner) {
      auto* designer = dynamic_cast<TfmhxSpreadSheet2DesignWindow*>(ADesigner);
      ASSERT_NE(designer, nullptr);
      designer->chbxShowRowAndColumnHeadings->setChecked(false);
      designer->btnOK->click();
      designed = true;
    });
    preview->actDesign->trigger();
    // The pages are those of the report without headings: the shown page changed and matches it.
    EXPECT_FALSE(Link().RebuildNeeded());
    // The trigger has returned after OK, so the report is already rebuilt, and without headings it
    // holds no header cells.
    EXPECT_FALSE(Link().ReportCells()->HeaderCells().CellCount() > 0);
    QTest::qWait(50);
    EXPECT_NE(preview->Pages()->viewport()->grab().toImage(), before);
    preview->close();
  });
  Window.actPreview->trigger();
  EXPECT_TRUE(designed);
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(QStringLiteral("; ")).toStdString();
  EXPECT_FALSE(Link().OptionsView().Contains(ssovRowAndColumnHeadings));
}

TEST_F(PrintingDesigner, ColourAndFontControlsEditTheLinkWhileTheirPagesStayHidden)
{
  auto& choose = TfmhxSpreadSheet2DesignWindow::ChooseFont();
  // The font chooser is reached by reference through the class, not through one window, so a
  // replacement would outlast this test. The copy is put back once the dialog has closed.
  const auto platformDialog = choose;
  bool offered = false;
  WorkNextModalWindow([&](QWidget* AModal) {
    auto* designer = dynamic_cast<TfmhxSpreadSheet2DesignWindow*>(AModal);
    ASSERT_NE(designer, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(designer));
    // A copy, not a reference, so that the declined font dialog can be checked against the font as
    // it was.
    const ThxCanvasFont font = Link().Font;
    for (int page = 1; page <= 3; ++page) EXPECT_FALSE(designer->pcMain->isTabVisible(page)) << page;
    for (QWidget* hidden : std::initializer_list<QWidget*>{designer->ccbxColor, designer->btnFont, designer->chbxTransparent,
                                                            designer->stTransparent, designer->chbxOnlySelected})
      EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    // Loaded from the link: transparent cells, so their colour is off.
    EXPECT_TRUE(designer->chbxTransparent->isChecked());
    EXPECT_FALSE(designer->ccbxColor->isEnabled());
    EXPECT_FALSE(designer->lblColor->isEnabled());
    // Only the cell colour depends on the transparent box; the line colour can be edited either
    // way.
    EXPECT_TRUE(designer->ccbxLineColor->isEnabled());
    EXPECT_EQ(designer->edFont->text(), TfmhxSpreadSheet2DesignWindow::FontDescription(Link().Font));
    EXPECT_EQ(CellPixel(designer->FPreviewBox), qRgb(255, 255, 255));

    // A click on the caption toggles its box: the colour comes on and paints the sample.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // The caption lies on a hidden page, so the press and release are sent straight to it. Both
    // are handled before the calls return.
    QApplication::sendEvent(designer->stTransparent, &press);
    QApplication::sendEvent(designer->stTransparent, &release);
    EXPECT_FALSE(designer->chbxTransparent->isChecked());
    EXPECT_FALSE(Link().Transparent);
    EXPECT_TRUE(designer->ccbxColor->isEnabled());
    EXPECT_TRUE(designer->btnApply->isEnabled());
    designer->ccbxColor->SetColor(clRed);
    designer->ccbxLineColor->SetColor(clBlue);
    EXPECT_EQ(Link().Color, clRed);
    EXPECT_EQ(Link().GridLineColor, clBlue);
    EXPECT_TRUE(Link().RebuildNeeded());
    QTest::qWait(50);
    // The colour shows only because the click turned transparency off; the same pixel was white
    // before.
    EXPECT_EQ(CellPixel(designer->FPreviewBox), qRgb(255, 0, 0));
    EXPECT_EQ(GridLinePixel(designer->FPreviewBox), qRgb(0, 0, 255));

    // The font button: a declined dialog changes nothing, an accepted one the font and its edit.
    choose = [&](QWidget*, ThxCanvasFont&) {
      offered = true;
      // False declines: the link's font and the text of its edit must both stay as they were.
      return false;
    };
    designer->btnFont->click();
    EXPECT_TRUE(offered);
    EXPECT_EQ(Link().Font, font);
    EXPECT_EQ(designer->edFont->text(), TfmhxSpreadSheet2DesignWindow::FontDescription(font));
    // The chooser edits the font it is handed in place and returns true to accept it.
    choose = [](QWidget*, ThxCanvasFont& AFont) {
      AFont.Name = QStringLiteral("DejaVu Serif");
      AFont.Size = 14;
      AFont.Style = TFontStyles{fsBold, fsItalic};
      return true;
    };
    const int painted = designer->SamplePaintCount();
    designer->btnFixedFont->click();
    EXPECT_EQ(Link().FixedFont.Name, QStringLiteral("DejaVu Serif"));
    // The edit describes the font as name, size and styles: 14 with bold and italic reads "14 pt,
    // Bold Italic".
    EXPECT_EQ(designer->edFixedFont->text(), QStringLiteral("DejaVu Serif, 14 pt, Bold Italic"));
    QTest::qWait(50);
    EXPECT_GT(designer->SamplePaintCount(), painted);
    designer->btnCancel->click();
  });
  Window.actDesigner->trigger();
  choose = platformDialog;
  // Nothing was applied, so Cancel has to take back the transparency, both colours and the fixed
  // font together.
  EXPECT_TRUE(Link().Transparent);
  EXPECT_NE(Link().Color, clRed);
  EXPECT_NE(Link().GridLineColor, clBlue);
  EXPECT_NE(Link().FixedFont.Name, QStringLiteral("DejaVu Serif"));
}
