// Long work in the window shows its progress and can be stopped: opening, saving and exporting a
// workbook big enough to take over a second show a window-modal dialog named after the work and
// the file with a rising percentage (pages for the export) and Cancel. A cancelled open keeps the
// previous workbook as it was, a cancelled save leaves the old file's bytes and no other file, a
// cancelled export leaves no PDF. Saving under ".ods" says that the format is only read.
#include "tests/app/app_test_support.h"

#include "app/pdf_export_dialog.h"
#include "app/work_progress.h"
#include "printing/spreadsheet/ps_spreadsheet_link.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_selection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// The rows of the big workbook: over a second to open under the sanitizers, over a second to save
// and to export.
constexpr int BigRows = 120000;

// The rows of the workbook of formulas: four numbers and six formulas a row, more than half a
// second to open under the sanitizers (the dialog shows after that) once the open is warm.
constexpr int FormulaRows = 40000;

// Writes a workbook of ARows rows with the benchmarks' script: AKind "--cells" gives ten cells a
// row (numbers, dates, strings, Booleans), "--formulas" four numbers and six formulas filled down.
QString MakeWorkbook(const QString& AFileName, int ARows, const QString& AKind = QStringLiteral("--cells"))
{
  QProcess script;
  script.start(QStringLiteral("/usr/bin/python3"), {SourceDir() + QStringLiteral("/tools/make_xlsx_bench_files.py"),
                                                    AKind, QString::number(ARows), AFileName});
  EXPECT_TRUE(script.waitForFinished(120000)) << "the workbook script did not finish";
  EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
  return AFileName;
}

// Watches the progress dialog while the work runs: the titles it had, what it showed (in percent
// of its range), and presses its Cancel button once that passes ACancelAbove (never when negative).
class TProgressWatcher {
public:
  explicit TProgressWatcher(int ACancelAbove = -1) : FCancelAbove(ACancelAbove)
  {
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Look(); });
    FTimer.start(10);
  }

  QStringList Titles;
  std::vector<int> Shown;
  QStringList Labels;
  bool Pressed = false;
  bool WasModal = false;

  // At least three different values, never falling.
  bool Rose() const
  {
    std::vector<int> values = Shown;
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values.size() >= 3 && std::is_sorted(Shown.begin(), Shown.end());
  }

private:
  void Look()
  {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QProgressDialog*>(widget);
      if (!dialog || !dialog->isVisible() || Pressed) continue;
      if (!Titles.contains(dialog->windowTitle())) Titles << dialog->windowTitle();
      WasModal = WasModal || dialog->windowModality() == Qt::WindowModal;
      const int value = int(qint64(std::max(dialog->value(), 0)) * 100 / std::max(dialog->maximum(), 1));
      if (Shown.empty() || Shown.back() != value) {
        Shown.push_back(value);
        Labels << dialog->labelText();
      }
      if (FCancelAbove >= 0 && value > FCancelAbove) {
        if (auto* cancel = dialog->findChild<QPushButton*>()) {
          Pressed = true;
          cancel->click();
        }
      }
    }
  }

  int FCancelAbove;
  QTimer FTimer;
};

// The names of the files in a folder.
QStringList FilesIn(const QString& AFolder) { return QDir(AFolder).entryList(QDir::Files, QDir::Name); }

class WorkProgress : public ::testing::Test {
protected:
  WorkProgress() : Window(CommandLine()) {}

  static void SetUpTestSuite()
  {
    FBigDir = new QTemporaryDir();
    MakeWorkbook(BigFile(), BigRows);
  }
  static void TearDownTestSuite()
  {
    delete FBigDir;
    FBigDir = nullptr;
  }
  static QString BigFile() { return FBigDir->filePath(QStringLiteral("big.xlsx")); }

  void Open(const QString& AFileName)
  {
    Prompts.FileNames.push_back(AFileName);
    Window.actOpen->trigger();
  }
  void SaveAs(const QString& AFileName)
  {
    Prompts.FileNames.push_back(AFileName);
    Window.actSave->trigger();
  }
  ThxSpreadSheetTableView& Sheet() const { return *Window.SpreadSheet().ActiveSheetAsTable(); }
  QString Shown(int ARow, int AColumn) const
  {
    const ThxSpreadSheetCell* cell = Sheet().GetCell(ARow, AColumn);
    return cell ? cell->AsString() : QString();
  }

  ThxTemporaryHome Home;
  ThxScriptedUserPrompts Prompts;
  QTemporaryDir Dir;
  TSpreadSheetRLForm Window;

private:
  static inline QTemporaryDir* FBigDir = nullptr;
};

}  // namespace

TEST_F(WorkProgress, OpeningShowsARisingPercentageAndGivesTheWorkbookAsBefore)
{
  QElapsedTimer clock;
  clock.start();
  TProgressWatcher watcher;
  Open(BigFile());
  const qint64 took = clock.elapsed();
  ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u';').toStdString();
  ASSERT_GT(took, 1000) << "the workbook opens too fast to show the progress";
  EXPECT_EQ(watcher.Titles, QStringList{QStringLiteral("Opening big.xlsx")});
  EXPECT_TRUE(watcher.WasModal);
  EXPECT_TRUE(watcher.Rose()) << watcher.Labels.join(u',').toStdString();
  EXPECT_EQ(watcher.Labels.last(), QStringLiteral("Opening big.xlsx"));
  // The dialog is gone with the work, and so is the busy cursor.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  for (QWidget* widget : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<QProgressDialog*>(widget) && widget->isVisible());

  // The same cells as a load without the window's progress.
  auto reference = ThxCustomSpreadSheet::Create<ThxSpreadSheet>();
  reference->LoadFromFile(BigFile());
  const ThxSpreadSheetTableView& expected = *reference->ActiveSheetAsTable();
  int differing = 0;
  for (int row = 0; row <= BigRows; ++row)
    for (int column = 0; column <= 10; ++column) {
      const ThxSpreadSheetCell* cell = expected.GetCell(row, column);
      if ((cell ? cell->AsString() : QString()) != Shown(row, column) && ++differing < 5)
        ADD_FAILURE() << "row " << row << " column " << column;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(Shown(BigRows - 1, 5), QStringLiteral("item %1").arg(BigRows - 1, 6, 10, QLatin1Char('0')));
  EXPECT_EQ(Window.WorkbookFileName(), BigFile());
  EXPECT_FALSE(Window.SpreadSheet().Modified());
}

TEST_F(WorkProgress, ACancelledOpenKeepsThePreviousWorkbookWithItsEditsSelectionAndName)
{
  const QString small = MakeWorkbook(Dir.filePath(QStringLiteral("small.xlsx")), 3);
  Open(small);
  ASSERT_TRUE(Prompts.Errors.isEmpty());
  Prompts.Warnings.clear();
  // Edited, with a cell selected, not saved.
  Sheet().CreateCell(0, 0)->SetText(QStringLiteral("edited"), true);
  Sheet().Selection().SelectCell(2, 1);
  ASSERT_TRUE(Window.SpreadSheet().Modified());
  Prompts.SaveAnswers.push_back(scaDontSave);

  TProgressWatcher watcher(0);
  Open(BigFile());
  EXPECT_TRUE(watcher.Pressed) << "the open ended before Cancel";
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u';').toStdString();
  EXPECT_TRUE(Prompts.Warnings.isEmpty()) << Prompts.Warnings.join(u';').toStdString();
  EXPECT_EQ(Shown(0, 0), QStringLiteral("edited"));
  EXPECT_EQ(Shown(2, 5), QStringLiteral("item 000002"));
  EXPECT_EQ(Sheet().GetCell(3, 0), nullptr);
  EXPECT_EQ(Sheet().Selection().FocusedRow(), 2);
  EXPECT_EQ(Sheet().Selection().FocusedColumn(), 1);
  EXPECT_TRUE(Window.SpreadSheet().Modified());
  EXPECT_EQ(Window.WorkbookFileName(), small);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The window works on: the next open goes through.
  Prompts.SaveAnswers.push_back(scaDontSave);
  Open(small);
  EXPECT_EQ(Shown(0, 0), QStringLiteral("0.125"));
}

// The formulas are made once every sheet is read: in XLSX, XLS and native files alike their
// making is the last part of the bar, rising as they are made, and Cancel is served meanwhile.
TEST_F(WorkProgress, AWorkbookOfFormulasShowsItsFormulasBeingMadeAndCancelStopsThere)
{
  const QString xlsx = MakeWorkbook(Dir.filePath(QStringLiteral("formulas.xlsx")), FormulaRows, QStringLiteral("--formulas"));
  const QString small = MakeWorkbook(Dir.filePath(QStringLiteral("small.xlsx")), 3);
  Open(xlsx);
  ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u';').toStdString();
  const QString xls = Dir.filePath(QStringLiteral("formulas.xls")), native = Dir.filePath(QStringLiteral("formulas.bin"));
  SaveAs(xls);
  SaveAs(native);
  ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u';').toStdString();
  for (const QString& file : {xlsx, xls, native}) {
    SCOPED_TRACE(QFileInfo(file).fileName().toStdString());
    if (Window.SpreadSheet().Modified()) Prompts.SaveAnswers.push_back(scaDontSave);
    {
      TProgressWatcher watcher;
      Open(file);
      ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u';').toStdString();
      ASSERT_EQ(Window.WorkbookFileName(), file);
      const auto making = std::count_if(watcher.Shown.begin(), watcher.Shown.end(), [](int AValue) { return AValue > 76 && AValue < 100; });
      EXPECT_GE(making, 2) << ::testing::PrintToString(watcher.Shown);
      EXPECT_TRUE(watcher.Rose());
      // The last row's formulas, calculated.
      EXPECT_EQ(Shown(FormulaRows - 1, 4), QStringLiteral("40000"));
      EXPECT_EQ(Shown(FormulaRows - 1, 6), QStringLiteral("140037.99"));  // SUM(A40000:D40000)
    }
    Open(small);
    ASSERT_TRUE(Prompts.Errors.isEmpty());
    Sheet().CreateCell(0, 0)->SetText(QStringLiteral("edited"), true);
    Prompts.SaveAnswers.push_back(scaDontSave);
    TProgressWatcher watcher(80);
    Open(file);
    EXPECT_TRUE(watcher.Pressed) << "the open ended before its formulas were being made: "
                                 << watcher.Labels.join(u',').toStdString();
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u';').toStdString();
    EXPECT_EQ(Shown(0, 0), QStringLiteral("edited"));
    EXPECT_EQ(Sheet().GetCell(3, 0), nullptr);
    EXPECT_EQ(Window.WorkbookFileName(), small);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

TEST_F(WorkProgress, WhileItOpensTheWindowTakesNoKeysAndNoCommands)
{
  Window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  // Once the dialog shows: a key typed into the window, and Open and Save asked for again.
  bool tried = false;
  QTimer poke;
  QObject::connect(&poke, &QTimer::timeout, [&] {
    if (tried) return;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<QProgressDialog*>(widget) && widget->isVisible()) tried = true;
    if (!tried) return;
    QTest::keyClick(Window.windowHandle(), Qt::Key_X);
    Prompts.FileNames.push_back(Dir.filePath(QStringLiteral("again.xlsx")));
    Window.actOpen->trigger();
    Window.actSave->trigger();
  });
  poke.start(10);
  TProgressWatcher watcher;
  Open(BigFile());
  ASSERT_TRUE(tried) << "the open ended before the dialog showed";
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u';').toStdString();
  // Neither command ran (the file name is still waiting), and the key changed nothing.
  EXPECT_EQ(Prompts.FileNames.size(), 1u);
  EXPECT_FALSE(QFileInfo::exists(Dir.filePath(QStringLiteral("again.xlsx"))));
  EXPECT_EQ(Window.WorkbookFileName(), BigFile());
  EXPECT_FALSE(Window.SpreadSheet().Modified());
  EXPECT_EQ(Shown(0, 0), QStringLiteral("0.125"));
}

TEST_F(WorkProgress, TheCommandLineOpenShowsTheSameProgress)
{
  TProgressWatcher watcher;
  TSpreadSheetRLForm started(CommandLine({BigFile()}));
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u';').toStdString();
  EXPECT_EQ(watcher.Titles, QStringList{QStringLiteral("Opening big.xlsx")});
  EXPECT_TRUE(watcher.Rose());
  EXPECT_EQ(started.WorkbookFileName(), BigFile());
  EXPECT_FALSE(started.SettingsIniFilename().isEmpty());
}

TEST_F(WorkProgress, ACancelledCommandLineOpenStartsWithTheBuiltInWorkbookAndTheSettings)
{
  TProgressWatcher watcher(0);
  TSpreadSheetRLForm started(CommandLine({BigFile()}));
  EXPECT_TRUE(watcher.Pressed) << "the open ended before Cancel";
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u';').toStdString();
  EXPECT_TRUE(started.WorkbookFileName().isEmpty());
  EXPECT_EQ(started.SpreadSheet().ActiveSheetAsTable()->GetCell(0, 0), nullptr);
  // Nothing failed: the start-up went on to the printing settings.
  EXPECT_FALSE(started.SettingsIniFilename().isEmpty());
}

TEST_F(WorkProgress, SavingShowsARisingPercentageAndACancelledSaveLeavesTheOldFile)
{
  Open(BigFile());
  ASSERT_TRUE(Prompts.Errors.isEmpty());
  {
    TProgressWatcher watcher;
    SaveAs(Dir.filePath(QStringLiteral("saved.xlsx")));
    ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u';').toStdString();
    EXPECT_EQ(watcher.Titles, QStringList{QStringLiteral("Saving saved.xlsx")});
    EXPECT_TRUE(watcher.Rose()) << watcher.Labels.join(u',').toStdString();
  }
  // Each format a user saves in: the file there before keeps its bytes, and nothing else is left.
  // (An XLS file holds the first 65,536 rows only: it is written before the dialog would show.)
  for (const char* name : {"old.xlsx", "old.csv", "old.html", "old.xml", "old.txt"}) {
    SCOPED_TRACE(name);
    const QString target = Dir.filePath(QString::fromLatin1(name));
    const QByteArray before = "what the file held before " + QByteArray(name);
    WriteFile(target, before);
    const QStringList files = FilesIn(Dir.path());
    TProgressWatcher watcher(0);
    SaveAs(target);
    EXPECT_TRUE(watcher.Pressed) << "the save ended before Cancel: " << watcher.Labels.join(u',').toStdString();
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u';').toStdString();
    EXPECT_TRUE(FileBytes(target) == before) << FileBytes(target).left(80).toStdString();
    EXPECT_EQ(FilesIn(Dir.path()), files);
    EXPECT_EQ(Window.WorkbookFileName(), Dir.filePath(QStringLiteral("saved.xlsx")));
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WorkProgress, ExportingShowsThePagesAndACancelledExportLeavesNoPdf)
{
  Open(BigFile());
  ASSERT_TRUE(Prompts.Errors.isEmpty());
  ThxPSPDFExportDialogForm::OnShowModal() = [](QDialog* ADialog) { QTimer::singleShot(0, ADialog, &QDialog::accept); };
  struct TRestore {
    ~TRestore() { ThxPSPDFExportDialogForm::OnShowModal() = nullptr; }
  } restore;
  {
    TProgressWatcher watcher(2);
    SaveAs(Dir.filePath(QStringLiteral("cancelled.pdf")));
    EXPECT_TRUE(watcher.Pressed) << "the export ended before Cancel";
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u';').toStdString();
    EXPECT_EQ(watcher.Titles, QStringList{QStringLiteral("Exporting big.xlsx as PDF")});
    EXPECT_TRUE(watcher.Rose()) << watcher.Labels.join(u',').toStdString();
    EXPECT_TRUE(watcher.Labels.last().startsWith(QStringLiteral("Page "))) << watcher.Labels.last().toStdString();
    EXPECT_EQ(FilesIn(Dir.path()), QStringList());
  }
  // An old file of that name stays as it was.
  const QString old = Dir.filePath(QStringLiteral("old.pdf"));
  WriteFile(old, "%PDF-1.4 old");
  {
    TProgressWatcher watcher(0);
    SaveAs(old);
    EXPECT_TRUE(watcher.Pressed);
    EXPECT_EQ(FileBytes(old), QByteArray("%PDF-1.4 old"));
    EXPECT_EQ(FilesIn(Dir.path()), QStringList{QStringLiteral("old.pdf")});
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WorkProgress, SavingUnderTheExtensionOfAFormatThatIsOnlyReadSaysSo)
{
  Sheet().CreateCell(0, 0)->SetText(QStringLiteral("kept"), true);
  const QString target = Dir.filePath(QStringLiteral("book.ods"));
  SaveAs(target);
  ASSERT_EQ(Prompts.Errors.size(), 1);
  const QString told = Prompts.Errors[0];
  EXPECT_FALSE(told.contains(QStringLiteral("Unsupported document format"))) << told.toStdString();
  EXPECT_TRUE(told.startsWith(QStringLiteral("OpenDocument SpreadSheet files (.ods) can be opened but not saved"))) << told.toStdString();
  for (const char* format : {"Excel Workbook (*.xlsx)", "(*.xls)", "(*.csv)", "PDF Document (*.pdf)"})
    EXPECT_TRUE(told.contains(QString::fromLatin1(format))) << format << " in " << told.toStdString();
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_TRUE(Window.SpreadSheet().Modified());
}
