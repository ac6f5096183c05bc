// The window's toolbar, menus and commands: open, save and the save prompt on closing, the cell
// commands, About, the print-area warning and the exception handler of the commands.
#include "app/pdf_export_dialog.h"
#include "app/application.h"
#include "app/spreadsheet_rl_form.h"
#include "tests/app/app_test_support.h"
#include "tests/full_disk_support.h"

#include "platform/core/hx_exception.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/view/spreadsheet_control_widget.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QStatusBar>
#include <QToolBar>

namespace {

// The captions of a menu's items ("-" for a separator, a trailing "*" for one not shown).
QStringList Items(const QMenu* AMenu)
{
  // The star follows the action's own visible flag, so a hidden item is told from a shown one
  // without the menu ever popping up. A hidden "Print &Area" comes out as "Print &Area*".
  QStringList result;
  for (const QAction* action : AMenu->actions())
    result << (action->isSeparator() ? QStringLiteral("-") : action->text()) + (action->isVisible() ? "" : "*");
  return result;
}

// Members are built in the order they are declared, so the temporary home and the scripted prompts
// are in place before the window is constructed, and they outlive it on the way out. Keep Window
// below them.
class WindowCommands : public ::testing::Test {
protected:
  WindowCommands() : Window(CommandLine()) { Sheet = Window.SpreadSheet().ActiveSheetAsTable(); }

  ThxTemporaryHome Home;
  // Stands in for the dialogs. A test queues file names and answers beforehand and reads the
  // recorded questions, warnings and errors afterwards. With nothing queued, a file dialog, a save
  // question or a warning counts as cancelled.
  ThxScriptedUserPrompts Prompts;
  QTemporaryDir Dir;
  TSpreadSheetRLForm Window;
  // Taken once, from the workbook the window starts with. Tests that open another file fetch the
  // active sheet from the window again instead of using this pointer.
  ThxSpreadSheetTableView* Sheet = nullptr;
};

}  // namespace

TEST_F(WindowCommands, ToolbarAndMenusHoldTheItemsInOrder)
{
  // Toolbar entries are compared by object name, the menus below by caption, so a reworded caption
  // fails the menu lists and leaves this one alone.
  QStringList toolbar;
  for (const QAction* action : Window.ToolBar1->actions())
    toolbar << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
  EXPECT_EQ(toolbar, (QStringList{"actPageSetup", "actPreview", "actPrint", "actDesigner", "actImageAntiAliasing", "-",
                                  "actOpen", "actSave", "actCut", "actCopy", "actPaste"}));

  QStringList menus;
  for (const QAction* action : Window.menuBar()->actions()) menus << action->text();
  EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&Options", "&Help"}));
  EXPECT_EQ(Items(Window.miFile), (QStringList{"&Open", "&Save", "-", "Print &Area*", "Page &Setup", "Print Pre&view",
                                               "&Print", "-", "E&xit"}));
  EXPECT_EQ(Items(Window.miPrintArea), (QStringList{"&Set Print Area", "&Clear Print Area"}));
  EXPECT_EQ(Items(Window.miEdit), (QStringList{"Cu&t", "&Copy", "&Paste", "Paste &Special...", "-", "&Find...", "R&eplace...", "-", "C&ells", "-",
                                               "Pr&otection"}));
  EXPECT_EQ(Items(Window.miProtection), (QStringList{"Protect &Sheet...", "Protect &Workbook..."}));
  EXPECT_EQ(Items(Window.miCells), (QStringList{"Format Cells...", "Delete...", "Insert..."}));
  EXPECT_EQ(Items(Window.miOptions), (QStringList{"Printing &Designer*", "Image Anti-Aliasing", "Preview Dialog Style*",
                                                  "Dialogs LookAndFeel*"}));
  EXPECT_EQ(Items(Window.miHelp), QStringList{"&About..."});

  EXPECT_EQ(Window.actSave->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
  EXPECT_EQ(Window.actCut->shortcut(), QKeySequence(QStringLiteral("Ctrl+X")));
  EXPECT_EQ(Window.actCopy->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
  EXPECT_EQ(Window.actPaste->shortcut(), QKeySequence(QStringLiteral("Ctrl+V")));
  EXPECT_EQ(Window.actPasteSpecial->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+V")));
  EXPECT_EQ(Window.actFind->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
  EXPECT_EQ(Window.actReplace->shortcut(), QKeySequence(QStringLiteral("Ctrl+H")));
  EXPECT_EQ(Window.actExit->shortcut(), QKeySequence(QStringLiteral("Alt+X")));
  EXPECT_EQ(Window.actImageAntiAliasing->toolTip(), QStringLiteral("Improve the quality of resized images"));
  EXPECT_EQ(Window.actExit->toolTip(), QStringLiteral("Press to quit the demo-program"));
  EXPECT_TRUE(Window.actImageAntiAliasing->isCheckable() && Window.actImageAntiAliasing->isChecked());
  for (const QAction* action : {Window.actOpen, Window.actSave, Window.actCut, Window.actPageSetup, Window.actExit})
    EXPECT_FALSE(action->icon().isNull()) << action->objectName().toStdString();

  // Being hidden and being enabled are separate states: the Print Area submenu is not shown in the
  // File menu, yet its two actions must still be enabled.
  for (const QAction* action : {Window.actDesigner, Window.actOpen, Window.actSave, Window.actCut, Window.actCopy, Window.actPaste,
                                Window.actInsertCells, Window.actDeleteCells, Window.actFormatCells, Window.actExit, Window.actAbout,
                                Window.actPageSetup, Window.actPreview, Window.actPrint, Window.actImageAntiAliasing,
                                Window.actSetPrintArea, Window.actClearPrintArea})
    EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();

  EXPECT_EQ(Window.pnCellsRect->text(), QStringLiteral("A1"));
  EXPECT_EQ(Window.Panel2->text(), QStringLiteral("Cell text = "));
  EXPECT_EQ(Window.windowTitle(), QStringLiteral("HX5 Preview"));
  // The window has not been shown in this test, so isVisible() would be false for any child.
  // isVisibleTo() asks whether the status bar would appear once the window does.
  EXPECT_FALSE(Window.sbMain->isVisibleTo(&Window));
}

TEST_F(WindowCommands, TheStripIsPaintedBelowTheToolbar)
{
  Window.show();
  // The widgets have their final positions and sizes only after the window is laid out and
  // exposed, and the sample points below are computed from them.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  const QImage image = Window.grab().toImage();
  // The reference panel is filled with the highlight colour; the edit box stretches to the right.
  const QPoint panel = Window.pnCellsRect->mapTo(&Window, QPoint(4, Window.pnCellsRect->height() / 2));
  // mapTo() gives logical coordinates while the grabbed image is in device pixels. At a ratio of 2
  // the logical point (4, 10) is read at (8, 20).
  EXPECT_EQ(image.pixelColor(panel * image.devicePixelRatio()), Window.pnCellsRect->palette().color(QPalette::Highlight));
  // Both origins are mapped to the window first, so the two y values are comparable even if the
  // widgets have different parents.
  EXPECT_GT(Window.pnCellsRect->mapTo(&Window, QPoint()).y(), Window.ToolBar1->mapTo(&Window, QPoint()).y());
  EXPECT_GT(Window.edtCellEdit->width(), Window.width() / 2);
  // A point 6 pixels short of the box's right end. Finding the base colour there shows that the
  // box is really painted over its full width, not merely that its geometry says so.
  const QPoint edit = Window.edtCellEdit->mapTo(&Window, QPoint(Window.edtCellEdit->width() - 6, Window.edtCellEdit->height() / 2));
  EXPECT_EQ(image.pixelColor(edit * image.devicePixelRatio()), Window.edtCellEdit->palette().color(QPalette::Base));
}

TEST_F(WindowCommands, InsertAndDeleteRefuseTwoAreas)
{
  Sheet->CreateCell(0, 0)->SetText(QStringLiteral("kept"));
  // Rectangles are left, top, right, bottom with both ends included, so this is A1:B2. The next
  // one, E5:F6, is added with Ctrl and joins it instead of replacing it. The "kept" cell lies
  // inside the first area, where an insert or delete that ran anyway would disturb it.
  Sheet->Selection().Add(TRect(0, 0, 1, 1));
  Sheet->Selection().Add(TRect(4, 4, 5, 5), Qt::ControlModifier);
  ASSERT_EQ(Sheet->Selection().Count(), 2);
  // Creating the cell marked the workbook as modified. Without this reset the last check could not
  // tell whether a refused command had touched it.
  Window.SpreadSheet().ClearModified();
  for (QAction* action : {Window.actInsertCells, Window.actDeleteCells}) {
    SCOPED_TRACE(action->objectName().toStdString());
    // Errors accumulate over the loop, so they are emptied to make the count below apply to this
    // command alone.
    Prompts.Errors.clear();
    action->trigger();
    ASSERT_EQ(Prompts.Errors.size(), 1);
    EXPECT_EQ(Prompts.Errors[0], QStringLiteral("This command cannot be used on multiple selections or an empty selection"));
    EXPECT_EQ(Sheet->GetCell(0, 0)->AsString(), QStringLiteral("kept"));
  }
  EXPECT_FALSE(Window.SpreadSheet().Modified());
}

TEST_F(WindowCommands, CopyAndPasteCarryCellsThroughTheClipboard)
{
  // A formula without references gives 42 wherever it is pasted, so the value checks do not depend
  // on how references are adjusted.
  Sheet->CreateCell(0, 0)->SetText(QStringLiteral("=20+22"));
  Sheet->Selection().SelectCell(0, 0);
  Window.actCopy->trigger();
  // SelectCell takes the row first, then the column, both from zero: this is C4.
  Sheet->Selection().SelectCell(3, 2);
  Window.actPaste->trigger();
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(QLatin1Char('\n')).toStdString();
  ThxSpreadSheetCell* pasted = Sheet->GetCell(3, 2);
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->AsVariant().ToDouble(), 42.0);

  // Cut moves the cell.
  Sheet->Selection().SelectCell(3, 2);
  Window.actCut->trigger();
  Sheet->Selection().SelectCell(6, 6);
  Window.actPaste->trigger();
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(QLatin1Char('\n')).toStdString();
  ASSERT_NE(Sheet->GetCell(6, 6), nullptr);
  EXPECT_EQ(Sheet->GetCell(6, 6)->AsVariant().ToDouble(), 42.0);
  // The source of a cut may be removed altogether or remain as an empty cell; both count as moved.
  EXPECT_TRUE(Sheet->GetCell(3, 2) == nullptr || Sheet->GetCell(3, 2)->IsEmpty());
}

TEST_F(WindowCommands, SaveWritesTheFormatOfTheExtensionAndResetsModified)
{
  Sheet->CreateCell(0, 0)->SetText(QStringLiteral("12"));
  ASSERT_TRUE(Window.SpreadSheet().Modified());

  // A cancelled dialog does nothing.
  Window.actSave->trigger();
  EXPECT_TRUE(Window.SpreadSheet().Modified());
  // The prompts record the filter and the default suffix even when the dialog is cancelled, so
  // they can be checked before anything has been saved.
  EXPECT_TRUE(Prompts.LastFilter.contains(QStringLiteral("(*.xlsx)")));
  EXPECT_TRUE(Prompts.LastFilter.contains(QStringLiteral(";;")));
  EXPECT_EQ(Prompts.LastDefaultSuffix, QStringLiteral("xls"));

  const QString csv = Dir.filePath(QStringLiteral("book.csv"));
  Prompts.FileNames.push_back(csv);
  Window.actSave->trigger();
  EXPECT_TRUE(Prompts.Errors.isEmpty());
  // Only the end is compared, after trimming, so neither a final line break nor anything written
  // ahead of the value matters.
  EXPECT_TRUE(FileBytes(csv).trimmed().endsWith("12"));
  EXPECT_FALSE(Window.SpreadSheet().Modified());

  // PDF in any case exports the printed pages: no workbook file, the state stays.
  EXPECT_TRUE(Prompts.LastFilter.endsWith(QStringLiteral("PDF Document (*.pdf)"))) << Prompts.LastFilter.toStdString();
  // The CSV save has just cleared the modified flag. This edit sets it again, which gives the
  // check after the PDF export its meaning.
  Sheet->CreateCell(0, 0)->SetText(QStringLiteral("13"));
  const QString pdf = Dir.filePath(QStringLiteral("book.PdF"));
  Prompts.FileNames.push_back(pdf);
  // OK in the export options dialog that comes first.
  ThxPSPDFExportDialogForm::OnShowModal() = [](QDialog* ADialog) {
    // The accept is queued, not called directly, so it takes effect once the dialog's event loop
    // runs. The dialog is also the timer's context object, so the call is dropped if the dialog is
    // destroyed first.
    QTimer::singleShot(0, ADialog, [ADialog] { ADialog->accept(); });
  };
  Window.actSave->trigger();
  // The hook is static and would outlast this test, so it is removed as soon as the export is
  // over.
  ThxPSPDFExportDialogForm::OnShowModal() = nullptr;
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(QStringLiteral("; ")).toStdString();
  EXPECT_TRUE(FileBytes(pdf).startsWith("%PDF-"));
  EXPECT_TRUE(Window.SpreadSheet().Modified());

  // An unknown extension: the format error, no file.
  const QString unknown = Dir.filePath(QStringLiteral("book.zzz"));
  Prompts.FileNames.push_back(unknown);
  Window.actSave->trigger();
  ASSERT_EQ(Prompts.Errors.size(), 1);
  EXPECT_EQ(Prompts.Errors[0], QStringLiteral("Unsupported document format"));
  EXPECT_FALSE(QFileInfo::exists(unknown));
}

TEST_F(WindowCommands, ASaveSaysWhatItsFormatCannotHold)
{
  // What XLS cannot hold: the file is written without it, and the window says so once.
  const struct {
    // Row and column count from zero. XLS ends at row index 65535, so 70000 falls outside it. In
    // the second case the cell itself, B2, fits, but its formula refers to XFD, column 16384, far
    // beyond the 256 the format has.
    int Row, Column;
    const char* Text;
    const char* Warning;  // %1: the sheet's caption
  } cases[] = {
    {70000, 0, "beyond", "Cells beyond row 65,536 or column 256 of the sheet \"%1\" were left out"},
    {1, 1, "=SUM(XFD1)",
     "The formula of the B2 cell refers beyond the format's sheet (a column beyond BIFF8's 256); that reference was saved as #REF!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    Sheet->CreateCell(0, 0)->SetText(QStringLiteral("kept"));
    Sheet->CreateCell(c.Row, c.Column)->SetText(QString::fromLatin1(c.Text));
    // The window and its prompts serve both cases, so warnings of the previous one are dropped
    // before the exact comparison below.
    Prompts.Warnings.clear();
    const QString xls = Dir.filePath(QStringLiteral("book.xls"));
    Prompts.FileNames.push_back(xls);
    Window.actSave->trigger();
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
    // A save that loses something still counts as a save: no error is reported and the modified
    // flag is cleared. The loss shows up only as a warning.
    EXPECT_FALSE(Window.SpreadSheet().Modified());
    EXPECT_EQ(Prompts.Warnings, QStringList{QStringLiteral("The workbook was saved, but its file format cannot hold all of it:\n") +
                                            QString::fromLatin1(c.Warning).arg(Sheet->Caption())});
    // A format that holds it all says nothing.
    Prompts.FileNames.push_back(Dir.filePath(QStringLiteral("book.xlsx")));
    Window.actSave->trigger();
    // Still the one warning from the XLS save; the XLSX save has added none.
    EXPECT_EQ(Prompts.Warnings.size(), 1);
    // The offending cell is emptied before the next case. Left in place, the cell in row 70000
    // would bring its own warning into the second case's save.
    Sheet->GetCell(c.Row, c.Column)->Clear();
  }
}

TEST_F(WindowCommands, ASaveOntoAFullDiskSaysSoAndKeepsTheOldFile)
{
  // Each of these outputs is small enough to have once gone through a buffer whose failed flush
  // nobody saw: the save reported success and left zeros under the old name.
  Sheet->CreateCell(0, 0)->SetText(QStringLiteral("new"));
  Sheet->CreateCell(1, 1)->SetText(QStringLiteral("=1+2"));
  for (const char* extension : {"xlsx", "xls", "csv", "bin", "html"}) {
    SCOPED_TRACE(extension);
    // A new folder for each format. The order matters: the old file is written while there is
    // still room, the disk is filled just before the save, and the space is released before the
    // results are examined.
    TFullFolder folder;
    const QString name = folder.FilePath(QStringLiteral("book.") + QLatin1String(extension));
    const QByteArray old = QByteArray("the old ") + extension + " file, byte for byte";
    WriteFile(name, old);
    // Holds on later passes too, although the cells are set just once before the loop, because a
    // failed save must leave the modified flag alone.
    ASSERT_TRUE(Window.SpreadSheet().Modified());
    folder.Fill();
    Prompts.Errors.clear();
    Prompts.FileNames.push_back(name);
    Window.actSave->trigger();
    folder.Release();
    ASSERT_EQ(Prompts.Errors.size(), 1);
    // The user has to learn both which file failed and why, so the message must contain the full
    // name and the reason the folder gives.
    EXPECT_TRUE(Prompts.Errors[0].contains(name)) << Prompts.Errors[0].toStdString();
    EXPECT_TRUE(Prompts.Errors[0].contains(folder.Reason())) << Prompts.Errors[0].toStdString();
    EXPECT_EQ(FileBytes(name), old);
    // The old file must be the sole entry, so a failed save may not leave a temporary or partial
    // file beside it.
    EXPECT_EQ(folder.Files(), QStringList{QFileInfo(name).fileName()});
    EXPECT_TRUE(Window.SpreadSheet().Modified());
  }
}

TEST_F(WindowCommands, OpenLoadsTheChosenFileAndAFailedOpenKeepsTheWorkbook)
{
  const QString fileName = Dir.filePath(QStringLiteral("other.xlsx"));
  {
    // The block destroys this workbook before the window opens the file. A new workbook already
    // has one sheet, so adding "Second" makes two, which tells it from the window's own.
    auto workbook = ThxCustomSpreadSheet::Create<ThxSpreadSheet>();
    workbook->AddSheet(QStringLiteral("Second"));
    workbook->SaveToFile(fileName);
  }
  Window.actOpen->trigger();  // cancelled
  EXPECT_EQ(Window.SpreadSheet().SheetCount(), 1);
  EXPECT_TRUE(Prompts.LastFilter.startsWith(QStringLiteral("All Supported (")));

  Prompts.FileNames.push_back(fileName);
  Window.actOpen->trigger();
  EXPECT_EQ(Window.SpreadSheet().SheetCount(), 2);

  WriteFile(Dir.filePath(QStringLiteral("broken.xlsx")), QByteArray("not a package"));
  Prompts.FileNames.push_back(Dir.filePath(QStringLiteral("broken.xlsx")));
  Window.actOpen->trigger();
  EXPECT_EQ(Prompts.Errors.size(), 1);
  // The count stays at two, so the failed load has neither emptied the workbook nor put a fresh
  // one-sheet workbook in its place.
  EXPECT_EQ(Window.SpreadSheet().SheetCount(), 2);
}

TEST_F(WindowCommands, OpenAsksToSaveAModifiedWorkbookFirst)
{
  const QString other = Dir.filePath(QStringLiteral("other.xlsx"));
  {
    auto workbook = ThxCustomSpreadSheet::Create<ThxSpreadSheet>();
    workbook->ActiveSheetAsTable()->CreateCell(0, 0)->SetText(QStringLiteral("other"));
    workbook->SaveToFile(other);
  }
  Window.show();
  // Typed into the box, as a user edits.
  QTest::keyClicks(Window.edtCellEdit, QStringLiteral("typed"));
  // No Enter has been sent, so text still being typed in the box must already count as a change.
  // Otherwise Open would discard it without asking.
  ASSERT_TRUE(Window.SpreadSheet().Modified());
  // Looks the sheet up anew on each call, because opening a file changes the window's workbook. A
  // missing cell reads as an empty string.
  const auto a1 = [this] {
    const ThxSpreadSheetCell* cell = Window.SpreadSheet().ActiveSheetAsTable()->GetCell(0, 0);
    return cell ? cell->AsString() : QString();
  };

  // Cancel: the edits stay and no file dialog opens.
  Prompts.FileNames.push_back(other);
  Window.actOpen->trigger();
  ASSERT_EQ(Prompts.SaveQuestions, QStringList{QStringLiteral("Do you want to save the changes you made to the workbook?")});
  EXPECT_EQ(a1(), QStringLiteral("typed"));
  EXPECT_TRUE(Window.SpreadSheet().Modified());
  // The queued name is still there, which proves that the file dialog was never reached after
  // Cancel.
  EXPECT_EQ(Prompts.FileNames.size(), 1u);

  // Save: the edits go to the chosen file, then the other workbook opens.
  const QString saved = Dir.filePath(QStringLiteral("saved.xlsx"));
  // The name in "other" is left over from the cancelled attempt. The save dialog asks before the
  // open dialog, so the new name must go in front, giving the order saved, other.
  Prompts.FileNames.push_front(saved);
  Prompts.SaveAnswers.push_back(scaSave);
  Window.actOpen->trigger();
  EXPECT_EQ(Prompts.SaveQuestions.size(), 2);
  EXPECT_EQ(a1(), QStringLiteral("other"));
  {
    // A separate workbook reads the file back, so the check covers what was written rather than
    // what the window holds.
    auto workbook = ThxCustomSpreadSheet::Create<ThxSpreadSheet>();
    workbook->LoadFromFile(saved);
    EXPECT_EQ(workbook->ActiveSheetAsTable()->GetCell(0, 0)->AsString(), QStringLiteral("typed"));
  }

  // An unmodified workbook opens the next one without asking; Don't Save drops the edits.
  Prompts.FileNames.push_back(saved);
  Window.actOpen->trigger();
  // The count has not moved from 2: a workbook just loaded is unmodified, so opening the next one
  // asks nothing.
  EXPECT_EQ(Prompts.SaveQuestions.size(), 2);
  EXPECT_EQ(a1(), QStringLiteral("typed"));
  Window.SpreadSheet().ActiveSheetAsTable()->CreateCell(0, 0)->SetText(QStringLiteral("dropped"));
  Prompts.SaveAnswers.push_back(scaDontSave);
  Prompts.FileNames.push_back(other);
  Window.actOpen->trigger();
  EXPECT_EQ(Prompts.SaveQuestions.size(), 3);
  EXPECT_EQ(a1(), QStringLiteral("other"));
  EXPECT_TRUE(Prompts.Errors.isEmpty());
}

TEST_F(WindowCommands, AnOpenedWorkbookFramesTheWholeMergeOfItsActiveCell)
{
  // LibreOffice's XLSX with A1:B2 merged, its selection "A1".
  Window.show();
  Prompts.FileNames.push_back(SourceDir() + QStringLiteral("/tests/data/xlsx_peers/libreoffice_merged_a1_b2.xlsx"));
  Window.actOpen->trigger();
  ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(QStringLiteral("; ")).toStdString();
  const ThxSpreadSheetTableView* sheet = Window.SpreadSheet().ActiveSheetAsTable();
  ASSERT_EQ(sheet->MergedCells().Count(), 1);
  // The file's selection names A1 alone, yet the selected area must be A1:B2, the whole merge.
  EXPECT_EQ(sheet->Selection().Area(), TRect(0, 0, 1, 1));

  // The cell cursor runs along the merge's bottom edge, below B2 (the text stays in A).
  ThxSpreadSheetControlWidget& control = *Window.hxSpreadSheet1;
  // A fixed size makes the layout predictable. The geometry is then updated and the layout
  // validated before any cell bounds are read from it.
  control.resize(800, 600);
  control.UpdateGeometry();
  ThxSpreadSheetTableViewInfo* layout = control.ActiveViewInfo();
  ASSERT_NE(layout, nullptr);
  layout->Validate();
  // Cell bounds are in content coordinates and have to be converted before they can address pixels
  // of the grabbed image.
  const TRect b2 = layout->ContentRectToScreenRect(layout->GetCellBounds(1, 1));
  const QImage image = control.Grab();
  const int x = (b2.Left + b2.Right) / 2;
  // Counts dark pixels in one column through the middle of B2, over the five rows from two above
  // its bottom edge to two below. At least two must be dark, so a line a single pixel thick would
  // not pass for the cursor.
  int dark = 0;
  for (int y = b2.Bottom - 2; y <= b2.Bottom + 2; ++y)
    if (qGray(image.pixel(x, y)) < 96) ++dark;
  EXPECT_GE(dark, 2) << "no cell cursor below B2";
}

TEST_F(WindowCommands, ClosingAModifiedWorkbookAsksToSave)
{
  Window.show();
  // Nothing to ask about.
  EXPECT_TRUE(Window.CanCloseWorkbook());
  EXPECT_TRUE(Prompts.SaveQuestions.isEmpty());

  Sheet->CreateCell(0, 0)->SetText(QStringLiteral("edited"));
  // Cancel keeps the window open.
  EXPECT_FALSE(Window.close());
  EXPECT_TRUE(Window.isVisible());
  // No answer was queued, which the prompts treat as Cancel, but the question itself is still
  // recorded.
  EXPECT_EQ(Prompts.SaveQuestions.size(), 1);

  // Save with a cancelled dialog keeps it open too.
  Prompts.SaveAnswers.push_back(scaSave);
  // The answer is Save but no file name is queued, so the save is cancelled. Closing must then be
  // refused, or the edits would be lost.
  EXPECT_FALSE(Window.close());

  // Save with a name saves and closes.
  const QString fileName = Dir.filePath(QStringLiteral("saved.xlsx"));
  Prompts.SaveAnswers.push_back(scaSave);
  Prompts.FileNames.push_back(fileName);
  EXPECT_TRUE(Window.close());
  EXPECT_TRUE(QFileInfo::exists(fileName));
  EXPECT_FALSE(Window.SpreadSheet().Modified());
  // One question for each of the three attempts so far: cancelled, Save without a name, and Save
  // with a name.
  EXPECT_EQ(Prompts.SaveQuestions.size(), 3);

  // After a save nothing asks.
  Window.show();
  // Closing hides the window without destroying it, since it is a member of the fixture, so the
  // same window can be shown and closed again.
  EXPECT_TRUE(Window.close());
  EXPECT_EQ(Prompts.SaveQuestions.size(), 3);

  // Don't Save closes; Exit goes the same way.
  Window.show();
  Sheet->CreateCell(0, 0)->SetText(QStringLiteral("again"));
  Prompts.SaveAnswers.push_back(scaDontSave);
  Window.actExit->trigger();
  EXPECT_FALSE(Window.isVisible());
  EXPECT_EQ(Prompts.SaveQuestions.size(), 4);
}

TEST_F(WindowCommands, AboutShowsTheProgramsVersion)
{
  Window.miAbout->trigger();
  EXPECT_EQ(Prompts.Messages, QStringList{QStringLiteral("HX5Preview v3.52")});
}

TEST_F(WindowCommands, ASingleCellPrintAreaAsksFirst)
{
  std::vector<TRect> areas;
  // The chosen area goes to this callback, so the test collects what the commands would set.
  Window.SetPrintAreaTarget([&](const TRect& AArea) { areas.push_back(AArea); });
  ASSERT_TRUE(Window.actSetPrintArea->isEnabled());

  Sheet->Selection().SelectCell(2, 3);
  Window.actSetPrintArea->trigger();  // Cancel
  ASSERT_EQ(Prompts.Warnings.size(), 1);
  EXPECT_TRUE(Prompts.Warnings[0].startsWith(QStringLiteral("You've selected a single cell for print area.\n\nIf this is correct, click OK.\n")));
  EXPECT_TRUE(areas.empty());

  // True stands for OK, so the same command on the same cell now goes through.
  Prompts.WarningAnswers.push_back(true);
  Window.actSetPrintArea->trigger();
  ASSERT_EQ(areas.size(), 1u);
  // The selection was given as row 2, column 3, while the rectangle puts the column first: left 3,
  // top 2, right 3, bottom 2.
  EXPECT_EQ(areas[0], TRect(3, 2, 3, 2));

  Sheet->Selection().Add(TRect(1, 1, 4, 6));
  Window.actSetPrintArea->trigger();
  // Still the two warnings from the single cell: an area of several cells is set without asking.
  // Adding it without Ctrl replaced the earlier selection, so it is the whole of what arrives.
  EXPECT_EQ(Prompts.Warnings.size(), 2);
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[1], TRect(1, 1, 4, 6));

  Window.actClearPrintArea->trigger();
  ASSERT_EQ(areas.size(), 3u);
  // Clearing goes through the same callback, with -1 on all four sides meaning no area.
  EXPECT_EQ(areas[2], TRect(-1, -1, -1, -1));
}

TEST(CommandExceptionHandler, ShowsTheMessageAndNothingForTheSilentAbort)
{
  ThxScriptedUserPrompts prompts;
  // The abort ends the command and reports failure like any exception, but shows no message. The
  // next two calls must show theirs, including one whose exception comes from the standard
  // library.
  EXPECT_FALSE(hxRunCommand(nullptr, [] { hxAbort(); }));
  EXPECT_TRUE(prompts.Errors.isEmpty());
  EXPECT_FALSE(hxRunCommand(nullptr, [] { throw EhxException(QStringLiteral("It went wrong")); }));
  EXPECT_FALSE(hxRunCommand(nullptr, [] { throw std::runtime_error("plain failure"); }));
  EXPECT_TRUE(hxRunCommand(nullptr, [] {}));
  // The whole list is compared, so it also proves that the successful command added nothing.
  EXPECT_EQ(prompts.Errors, (QStringList{QStringLiteral("It went wrong"), QStringLiteral("plain failure")}));
}

TEST(CommandExceptionHandler, TheApplicationCatchesWhatLeavesAnEventHandler)
{
  class TThrowingObject : public QObject {
  protected:
    // Throws for whatever event it receives, so the exception leaves the handler and passes into
    // Qt's event delivery.
    bool event(QEvent*) override { throw EhxException(QStringLiteral("From an event handler")); }
  } object;
  ThxScriptedUserPrompts prompts;
  QEvent event(QEvent::User);
  // The exception must be caught on the application's side of the delivery. The call then returns
  // false, as for an event nobody handled, and the message goes to the prompts.
  EXPECT_FALSE(QCoreApplication::sendEvent(&object, &event));
  EXPECT_EQ(prompts.Errors, QStringList{QStringLiteral("From an event handler")});
}

TEST_F(WindowCommands, FormatCellsOpensTheDialogOnTheSelection)
{
  Sheet->CreateCell(0, 0)->SetAsFloat(0.25);
  Sheet->Selection().Add(TRect(0, 0, 0, 0));
  QString caption;
  // Queued before the command is triggered, because the trigger does not return until the modal
  // dialog closes. The timer fires inside the dialog's event loop.
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    // With no dialog open the caption stays empty, and the check after the command reports it.
    if (!dialog) return;
    caption = dialog->windowTitle();
    auto* categories = dialog->findChild<QListWidget*>(QStringLiteral("lbCategory"));
    if (categories) categories->setCurrentRow(6);  // Percentage
    if (auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))) QTest::mouseClick(ok, Qt::LeftButton);
    // If OK did not close the dialog, it is rejected here, so the test fails on its checks instead
    // of hanging in the modal loop.
    if (dialog->isVisible()) static_cast<QDialog*>(dialog)->reject();
  });
  Window.actFormatCells->trigger();
  EXPECT_EQ(caption, QStringLiteral("Format Cells"));
  // The stored number is still 0.25; the percentage format shows it multiplied by 100 with two
  // decimals.
  EXPECT_EQ(Sheet->GetCell(0, 0)->DisplayText(), QStringLiteral("25.00%"));
}
