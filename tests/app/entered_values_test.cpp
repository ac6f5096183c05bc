// What the user types stays what the files hold: times and date-times keep their exact value, a
// leading apostrophe keeps a text a text without becoming part of it, Merge Cells asks before it
// drops values, and Save As writes the format of the chosen filter. Saved files are read back by
// our reader, by python3-openpyxl and python3-xlrd, and by LibreOffice's CSV conversion.
#include "app/spreadsheet_rl_form.h"
#include "tests/app/app_test_support.h"

#include "spreadsheet/core/input/spreadsheet_editing_controller.h"
#include "spreadsheet/core/input/spreadsheet_inplace_edit.h"
#include "spreadsheet/core/input/spreadsheet_table_view_controller.h"

#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_external_links.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QTimer>

namespace {

const QString Python = QStringLiteral("/usr/bin/python3");

// The tests type through the real editors and read the result from the cells, the formula bar and
// the saved files. Dialogs are answered from lists in Prompts, which must be filled before the
// action that asks. Sheet is the sheet under test; a test that opens a file has to fetch it again,
// as the helpers below all work on it.
class EnteredValues : public ::testing::Test {
protected:
  EnteredValues() : Window(CommandLine())
  {
    Window.show();
    Sheet = Window.SpreadSheet().ActiveSheetAsTable();
  }

  QPoint Center(int ARow, int AColumn) const
  {
    const TRect bounds = Window.hxSpreadSheet1->ActiveViewInfo()->GetCellBounds(ARow, AColumn);
    return QPoint((bounds.Left + bounds.Right) / 2, (bounds.Top + bounds.Bottom) / 2);
  }

  // Types AText into the cell through the in-place editor and commits it with Enter.
  void Type(int ARow, int AColumn, const QString& AText)
  {
    // The cell is selected first because the keys go to the control, and the first one opens the
    // editor on the selected cell. A failed assertion here ends this helper only, not the test
    // that called it.
    Sheet->Selection().SelectCell(ARow, AColumn);
    QTest::keyClicks(Window.hxSpreadSheet1, AText);
    ThxSpreadSheetInplaceEdit* editor = hxSpreadSheetTableViewController(Sheet)->EditingController().Edit();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
  }

  // Right-clicks the cell and chooses ACaption from the context menu.
  void ChooseFromContextMenu(int ARow, int AColumn, const QString& ACaption)
  {
    bool chosen = false;
    // The menu runs its own event loop while it is open, so the choice is posted before the menu
    // is asked for. If no popup is up when the timer fires, chosen stays false and the expectation
    // at the end reports the caption.
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction* action : menu->actions())
        if (action->text() == ACaption) {
          menu->setActiveAction(action);
          chosen = true;
        }
      // Return runs the action made active above. When the caption was not found, Escape closes
      // the menu so that the test does not wait in it forever.
      QTest::keyClick(menu, chosen ? Qt::Key_Return : Qt::Key_Escape);
    });
    const QPoint at = Center(ARow, AColumn);
    QTest::mouseClick(Window.hxSpreadSheet1, Qt::RightButton, {}, at);
    // QTest's click sends only the mouse press and release, so the context menu event that the
    // platform would add is sent by hand.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, Window.hxSpreadSheet1->mapToGlobal(at));
    QApplication::sendEvent(Window.hxSpreadSheet1, &event);
    // The timer's lambda holds references to this function's locals. Handling the pending events
    // here gives it the chance to run before the function returns.
    QCoreApplication::processEvents();
    EXPECT_TRUE(chosen) << ACaption.toStdString();
  }

  void SaveAs(const QString& AFileName, const QString& AFilter = QString())
  {
    // One filter is queued for each file name, even when it is empty, so that the two lists stay
    // in step over several saves.
    Prompts.ChosenFilters.push_back(AFilter);
    Prompts.FileNames.push_back(AFileName);
    Window.actSave->trigger();
    ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
  }

  ThxSpreadSheetCell* Cell(int ARow, int AColumn) const { return Sheet->GetCell(ARow, AColumn); }

  // Home and Prompts stand before Window, so they are built before it and destroyed after it.
  ThxTemporaryHome Home;
  ThxScriptedUserPrompts Prompts;
  QTemporaryDir Dir;
  TSpreadSheetRLForm Window;
  ThxSpreadSheetTableView* Sheet = nullptr;
};

// Runs a Python program with the arguments; its standard output, or a failure.
QString RunPython(const QString& AProgram, const QStringList& AArguments)
{
  QProcess process;
  process.start(Python, QStringList{QStringLiteral("-c"), AProgram} + AArguments);
  // A timeout of two minutes or a non-zero exit code gives "failed: " and Python's error output.
  // The callers compare the result with an expected text, so that message shows up in the failed
  // comparison. On success the line end that print adds is trimmed off.
  if (!process.waitForFinished(120000) || process.exitCode() != 0)
    return QStringLiteral("failed: ") + QString::fromUtf8(process.readAllStandardError());
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

}  // namespace

TEST_F(EnteredValues, TypedTimesAndTextsKeepTheirValueInEveryFormat)
{
  Type(0, 0, QStringLiteral("12:30"));
  Type(1, 0, QStringLiteral("3/15/2024 14:30"));
  Type(2, 0, QStringLiteral("'00123"));
  Type(3, 0, QStringLiteral("'=1+2"));
  Window.edtCellEdit->setFocus();
  Sheet->Selection().SelectCell(4, 0);
  // This text goes through the formula bar instead of the in-place editor, and no Enter follows.
  // A5 is the last row the loop below checks, after other cells have been selected.
  QTest::keyClicks(Window.edtCellEdit, QStringLiteral("'007"));

  // Whole doubles, not rounded to a billionth of a day.
  EXPECT_EQ(Cell(0, 0)->AsFloat(), 12.5 / 24);
  // Half past two is 14.5 of 24 hours, and 45366 is the serial of 3/15/2024 in the 1900 system.
  // The comparison is exact, so a value rounded to some number of decimals fails.
  EXPECT_EQ(Cell(1, 0)->AsFloat(), 45366 + 14.5 / 24);
  EXPECT_EQ(Cell(0, 0)->DisplayText(), QStringLiteral("12:30"));
  // The apostrophe is the style's, not the text's; it shows again for editing.
  for (const auto& [row, text] : {std::pair{2, QStringLiteral("00123")}, {3, QStringLiteral("=1+2")}, {4, QStringLiteral("007")}}) {
    SCOPED_TRACE(text.toStdString());
    ASSERT_EQ(Cell(row, 0)->DataType(), cdtString);
    EXPECT_EQ(Cell(row, 0)->AsString(), text);
    EXPECT_EQ(Cell(row, 0)->DisplayText(), text);
    EXPECT_TRUE(Cell(row, 0)->HasQuotePrefix());
    Sheet->Selection().SelectCell(row, 0);
    // The formula bar puts the apostrophe back in front, though AsString and DisplayText give the
    // text without it.
    EXPECT_EQ(Window.edtCellEdit->text(), u'\'' + text);
  }

  const QString xlsx = Dir.filePath(QStringLiteral("typed.xlsx")), xls = Dir.filePath(QStringLiteral("typed.xls")),
                csv = Dir.filePath(QStringLiteral("typed.csv")), bin = Dir.filePath(QStringLiteral("typed.bin"));
  // The same sheet is saved in four formats, one after the other. The typed extension picks the
  // format, since no filter is given.
  SaveAs(xlsx);
  SaveAs(xls);
  SaveAs(csv);
  SaveAs(bin);

  // The text formats hold the text without the apostrophe.
  const QString text = QString::fromUtf8(FileBytes(csv));
  EXPECT_TRUE(text.contains(QStringLiteral("00123"))) << text.toStdString();
  EXPECT_FALSE(text.contains(u'\'')) << text.toStdString();

  // Our own reader brings back the values, the texts and their prefix, and edits them with it.
  for (const QString& file : {xlsx, xls, bin}) {
    SCOPED_TRACE(file.toStdString());
    Prompts.FileNames.push_back(file);
    Window.actOpen->trigger();
    ASSERT_TRUE(Prompts.Errors.isEmpty());
    // The opened file replaces what the window showed, so the cells are read through a newly
    // fetched sheet.
    Sheet = Window.SpreadSheet().ActiveSheetAsTable();
    EXPECT_EQ(Cell(0, 0)->AsFloat(), 12.5 / 24);
    EXPECT_EQ(Cell(1, 0)->AsFloat(), 45366 + 14.5 / 24);
    EXPECT_EQ(Cell(2, 0)->AsString(), QStringLiteral("00123"));
    EXPECT_TRUE(Cell(2, 0)->HasQuotePrefix());
    Sheet->Selection().SelectCell(2, 0);
    EXPECT_EQ(Window.edtCellEdit->text(), QStringLiteral("'00123"));
  }

  // The skip comes after the checks with our own reader, so those have run even where the Python
  // modules are absent.
  if (!HasPythonModule(QStringLiteral("openpyxl")) || !HasPythonModule(QStringLiteral("xlrd")))
    HX_SKIP_MISSING("/usr/bin/python3 has no openpyxl or xlrd");
  EXPECT_EQ(RunPython(QStringLiteral("import sys, openpyxl\n"
                                     "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                     "print(repr([ws['A1'].value, ws['A2'].value, ws['A3'].value, ws['A3'].quotePrefix, ws['A4'].value]))"),
                      {xlsx}),
            QStringLiteral("[datetime.time(12, 30), datetime.datetime(2024, 3, 15, 14, 30), '00123', True, '=1+2']"));
  // Python compares the numbers itself and prints only True or False, so the full double is tested
  // and not a printed form of it. xlrd counts rows and columns from 0, while the openpyxl program
  // above uses cell names.
  EXPECT_EQ(RunPython(QStringLiteral("import sys, xlrd\n"
                                     "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                     "print(repr([s.cell_value(0, 0) == 12.5 / 24, s.cell_value(1, 0) == 45366 + 14.5 / 24, s.cell_value(2, 0)]))"),
                      {xls}),
            QStringLiteral("[True, True, '00123']"));
}

TEST_F(EnteredValues, ATypedTimeKeepsThePrecisionItWasTypedWith)
{
  // The typed text decides the format: seconds appear only if typed, and AM or PM only if typed. A
  // date with a time is the exception and shows on the 12-hour clock, so 14:30:15 after a date
  // becomes 2:30:15 PM.
  const struct {
    QString Typed, Shown;
  } cases[] = {
    // On the clock it was typed on.
    {QStringLiteral("14:30:15"), QStringLiteral("14:30:15")},
    {QStringLiteral("14:30"), QStringLiteral("14:30")},
    {QStringLiteral("2:30:15 PM"), QStringLiteral("2:30:15 PM")},
    {QStringLiteral("2:30 pm"), QStringLiteral("2:30 PM")},
    {QStringLiteral("3/15/2024 14:30:15"), QStringLiteral("3/15/2024 2:30:15 PM")},
  };
  for (int i = 0; i < int(std::size(cases)); ++i) Type(i, 0, cases[i].Typed);
  // A cell formatted before keeps its format.
  Sheet->CreateCell(0, 1)->Style().DataFormat().SetFormatCode(QStringLiteral("h:mm"));
  Type(0, 1, QStringLiteral("9:05:30"));
  // h:mm has no seconds, so 9:05:30 shows as 9:05. Had the cell taken a format from the typed
  // text, the seconds would show.
  EXPECT_EQ(Cell(0, 1)->DisplayText(), QStringLiteral("9:05"));

  const QString csv = Dir.filePath(QStringLiteral("times.csv"));
  SaveAs(csv);
  const QString text = QString::fromUtf8(FileBytes(csv));
  for (int i = 0; i < int(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].Typed.toStdString());
    EXPECT_EQ(Cell(i, 0)->DisplayText(), cases[i].Shown);
    // The search runs over the whole CSV text, and "14:30" also occurs inside "14:30:15". The
    // display check above is the one that ties each text to its row.
    EXPECT_TRUE(text.contains(cases[i].Shown)) << text.toStdString();
  }
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
}

TEST_F(EnteredValues, LibreOfficeReadsTheTypedValuesBack)
{
  if (!QFile::exists(QStringLiteral("/usr/bin/soffice"))) GTEST_SKIP() << "no LibreOffice";
  Type(0, 0, QStringLiteral("12:30"));
  Type(0, 1, QStringLiteral("3/15/2024 14:30"));
  Type(0, 2, QStringLiteral("'00123"));
  // The converter names its output after the file's base name. typed.xlsx and typed.xls would both
  // become typed.csv, so the second file has another name.
  const QString xlsx = Dir.filePath(QStringLiteral("typed.xlsx")), xls = Dir.filePath(QStringLiteral("typed_xls.xls"));
  SaveAs(xlsx);
  SaveAs(xls);

  QProcess soffice;
  // The profile lies in the test's own directory, so the conversion neither uses nor waits for the
  // profile of a LibreOffice that is already running.
  soffice.start(QStringLiteral("/usr/bin/soffice"),
                {QStringLiteral("-env:UserInstallation=file://") + Dir.filePath(QStringLiteral("lo_profile")), QStringLiteral("--headless"),
                 QStringLiteral("--convert-to"), QStringLiteral("csv"), QStringLiteral("--outdir"), Dir.filePath(QStringLiteral("csv")), xlsx, xls});
  ASSERT_TRUE(soffice.waitForFinished(240000));
  for (const QString& name : {QStringLiteral("typed.csv"), QStringLiteral("typed_xls.csv")}) {
    const QString line = QString::fromUtf8(FileBytes(Dir.filePath(QStringLiteral("csv/") + name))).trimmed();
    SCOPED_TRACE(name.toStdString());
    const QStringList fields = line.split(u',');
    // The three values sit in one row, so the CSV has one line. Splitting at the commas works
    // because none of the three shows a comma.
    ASSERT_EQ(fields.size(), 3) << line.toStdString();
    // The time shows as 12:30 (never 12:29), the text without an apostrophe and with its zeros.
    EXPECT_TRUE(fields[0].startsWith(QStringLiteral("12:30"))) << line.toStdString();
    EXPECT_TRUE(fields[1].contains(QStringLiteral("14:30"))) << line.toStdString();
    EXPECT_EQ(fields[2], QStringLiteral("00123"));
  }
}

TEST_F(EnteredValues, MergeAsksBeforeItDropsValuesAndCancelKeepsThem)
{
  Sheet->CreateCell(0, 0)->SetText(QStringLiteral("keep"));
  Sheet->CreateCell(0, 1)->SetText(QStringLiteral("lost"));
  // The two texts marked the workbook as modified. With the mark cleared, a modified workbook
  // after the cancelled merge could only come from the merge.
  Window.SpreadSheet().ClearModified();

  // Cancel: nothing merged, nothing emptied.
  Sheet->Selection().Add(TRect(0, 0, 1, 0));
  // The queued false is the answer to the coming question and stands for Cancel. The selection is
  // left, top, right, bottom, so (0, 0, 1, 0) is A1:B1, where both cells hold a value.
  Prompts.WarningAnswers.push_back(false);
  ChooseFromContextMenu(0, 0, QStringLiteral("&Merge Cells"));
  ASSERT_EQ(Prompts.Warnings, QStringList{QStringLiteral("Merging cells only keeps the upper-left value and discards other values.")});
  EXPECT_EQ(Sheet->MergedCells().Count(), 0);
  EXPECT_EQ(Cell(0, 1)->AsString(), QStringLiteral("lost"));
  EXPECT_FALSE(Window.SpreadSheet().Modified());

  // OK: merged, the upper-left value kept.
  Sheet->Selection().Add(TRect(0, 0, 1, 0));
  Prompts.WarningAnswers.push_back(true);
  ChooseFromContextMenu(0, 0, QStringLiteral("&Merge Cells"));
  // Warnings grows with every question, so 2 means one for the cancelled merge and one for this
  // one.
  EXPECT_EQ(Prompts.Warnings.size(), 2);
  EXPECT_EQ(Sheet->MergedCells().Count(), 1);
  EXPECT_EQ(Cell(0, 0)->AsString(), QStringLiteral("keep"));
  EXPECT_TRUE(Cell(0, 1) == nullptr || Cell(0, 1)->IsEmpty());

  // One value in the area loses nothing: no question.
  Sheet->CreateCell(4, 0)->SetText(QStringLiteral("alone"));
  Sheet->Selection().Add(TRect(0, 4, 2, 6));
  // The area is A5:C7 with a value in A5 only. No answer is queued, and the unchanged count of 2
  // below shows that none was needed.
  ChooseFromContextMenu(4, 0, QStringLiteral("&Merge Cells"));
  EXPECT_EQ(Prompts.Warnings.size(), 2);
  EXPECT_EQ(Sheet->MergedCells().Count(), 2);

  // A merge from code does not ask.
  Sheet->CreateCell(8, 0)->SetText(QStringLiteral("a"));
  Sheet->CreateCell(8, 1)->SetText(QStringLiteral("b"));
  // A9 and B9 both hold a value, the case in which the menu asks. The question belongs to the menu
  // command, so a direct Add goes through without one.
  Sheet->MergedCells().Add(TRect(0, 8, 1, 8));
  EXPECT_EQ(Prompts.Warnings.size(), 2);
}

TEST_F(EnteredValues, SaveAsTakesTheChosenFilterForANameWithoutExtension)
{
  Sheet->CreateCell(0, 0)->SetText(QStringLiteral("42"));
  // Name is what is typed in the dialog, Written the file that must then exist. In the table, the
  // CSV start is split into two literals because a hex escape takes in every hex digit that
  // follows, and the 42 would become part of it.
  struct TCase {
    QString Name, Filter, Written;
    QByteArray Start;  // the file's first bytes
  } cases[] = {
    {QStringLiteral("book"), QStringLiteral("Excel Workbook (*.xlsx)"), QStringLiteral("book.xlsx"), QByteArray("PK\x03\x04")},
    {QStringLiteral("list"), QStringLiteral("Comma delimited (*.csv)"), QStringLiteral("list.csv"), QByteArray("\xEF\xBB\xBF" "42")},
    // The entry the dialog opens on is Excel 97-2003's.
    {QStringLiteral("plain"), QString(), QStringLiteral("plain.xls"), QByteArray("\xD0\xCF\x11\xE0")},
    // A typed extension chooses, whatever the filter.
    {QStringLiteral("typed.xls"), QStringLiteral("Excel Workbook (*.xlsx)"), QStringLiteral("typed.xls"), QByteArray("\xD0\xCF\x11\xE0")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name.toStdString());
    SaveAs(Dir.filePath(c.Name), c.Filter);
    // This is the filter the dialog opened on, not the one chosen. It is the same in every round,
    // so an earlier save as xlsx or csv does not change what the next dialog offers first.
    EXPECT_EQ(Prompts.LastSelectedFilter, QStringLiteral("Excel 97-2003 Workbook (*.xls)"));
    const QByteArray bytes = FileBytes(Dir.filePath(c.Written));
    EXPECT_TRUE(bytes.startsWith(c.Start)) << bytes.left(8).toHex().toStdString();
  }
  // The extension came from the chosen filter alone; the format the dialog opens on left no second
  // file.
  EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("book.xls"))));
}

TEST_F(EnteredValues, DatesTypedIntoA1904WorkbookKeepTheirDay)
{
  // LibreOffice's ODS of a workbook counting from 1904-01-01.
  Prompts.FileNames.push_back(SourceDir() + QStringLiteral("/tests/data/ods/lo/dates_1904.ods"));
  Window.actOpen->trigger();
  ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
  Sheet = Window.SpreadSheet().ActiveSheetAsTable();
  Type(0, 2, QStringLiteral("1/2/1904"));
  Type(1, 2, QStringLiteral("2/15/1904"));
  Type(2, 2, QStringLiteral("3/1/1904"));
  // Serials count the days since 1904-01-01, which is 0. January 2 is 1, February 15 is 31 + 15 -
  // 1 = 45, and March 1 is 31 + 29 + 1 - 1 = 60, because 1904 is a leap year.
  const double serials[] = {1, 45, 60};
  for (int row = 0; row < 3; ++row) EXPECT_EQ(Cell(row, 2)->AsFloat(), serials[row]) << row;
  EXPECT_EQ(Cell(1, 2)->DisplayText(), QStringLiteral("2/15/1904"));

  const QString xlsx = Dir.filePath(QStringLiteral("typed_1904.xlsx"));
  SaveAs(xlsx);
  if (!HasPythonModule(QStringLiteral("openpyxl"))) HX_SKIP_MISSING("/usr/bin/python3 has no openpyxl");
  // The dates are read back as calendar days from column C, rows 1 to 3. Serials such as 45 mean
  // these days only if the file also says that it counts from 1904.
  EXPECT_EQ(RunPython(QStringLiteral("import sys, openpyxl\n"
                                     "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                     "print(' '.join(ws.cell(r, 3).value.strftime('%Y-%m-%d') for r in (1, 2, 3)))"),
                      {xlsx}),
            QStringLiteral("1904-01-02 1904-02-15 1904-03-01"));
}

TEST_F(EnteredValues, TypedPercentagesAndBracketedNumbersAreNumbers)
{
  // A rate typed into the percent-formatted cell of the corpus's finance.xls feeds its PPMT.
  const QString file = CorpusDir() + QStringLiteral("/xls-poi/finance.xls");
  if (CorpusDir().isEmpty() || !QFile::exists(file)) HX_SKIP_MISSING("the corpus is not here");
  Prompts.FileNames.push_back(file);
  Window.actOpen->trigger();
  ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
  int index = 0;
  while (index < Window.SpreadSheet().SheetCount() && Window.SpreadSheet().Sheet(index)->Caption() != u"PPMT") ++index;
  // The search stops at SheetCount when no sheet has the caption, so the index is checked before
  // it is used.
  ASSERT_LT(index, Window.SpreadSheet().SheetCount());
  Window.SpreadSheet().SetActiveSheetIndex(index);
  Sheet = Window.SpreadSheet().ActiveSheetAsTable();
  // The rate goes into A13 and the formula is read from A17. At 9% the yearly payment on 200000
  // over 10 years is about 31164.02; the last one covers the remaining principal and a year's
  // interest on it, so the principal is 31164.02 / 1.09 = 28590.84, negative as money paid.
  Type(12, 0, QStringLiteral("9%"));
  EXPECT_EQ(Cell(12, 0)->AsFloat(), 0.09);
  EXPECT_EQ(Cell(12, 0)->DisplayText(), QStringLiteral("9%"));
  // PPMT(9%, 10, 10, 200000): the principal of the last year.
  EXPECT_NEAR(Cell(16, 0)->AsFloat(), -28590.84, 0.01) << Cell(16, 0)->DisplayText().toStdString();

  // Cells of the General format take the percent format typed.
  const struct {
    QString Typed;
    double Value;
    // "$3.10 " ends in a space: the currency format leaves room after a positive number for the
    // closing parenthesis a negative one has. Percentages with decimals get two of them, so 12.5%
    // shows as 12.50%.
    QString Shown;
  } cases[] = {
    {QStringLiteral("9%"), 0.09, QStringLiteral("9%")},
    {QStringLiteral("12.5%"), 0.125, QStringLiteral("12.50%")},
    {QStringLiteral("-3 %"), -0.03, QStringLiteral("-3%")},
    {QStringLiteral("(4)"), -4, QStringLiteral("-4")},
    {QStringLiteral("$3.10"), 3.1, QStringLiteral("$3.10 ")},
  };
  const int column = 10;
  for (int i = 0; i < int(std::size(cases)); ++i) Type(i, column, cases[i].Typed);
  for (int i = 0; i < int(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].Typed.toStdString());
    ASSERT_TRUE(Cell(i, column)->IsNumericValue());
    EXPECT_EQ(Cell(i, column)->AsFloat(), cases[i].Value);
    EXPECT_EQ(Cell(i, column)->DisplayText(), cases[i].Shown);
  }
  // Each text looks like a number but is none: two percent signs, a sign inside brackets, and a
  // percent sign with no digits. They all go into K9, below the rows the numbers use.
  for (const QString& text : {QStringLiteral("9%%"), QStringLiteral("(-4)"), QStringLiteral("%")}) {
    Type(8, column, text);
    EXPECT_EQ(Cell(8, column)->DataType(), cdtString) << text.toStdString();
  }
}

TEST_F(EnteredValues, DateTextsInFormulasBeforeTheFirstDayOfTheDateSystemAreNoNumbers)
{
  // As typed into a cell, where such a text stays a text: a formula reading it as a number gives
  // #VALUE!, as in Excel, and the system's first day is its first serial.
  const struct {
    QString File;  // empty: the built-in workbook, counting from 1900
    // In the 1900 system 3/1/1900 is 61 and not 60, because Excel's calendar has a February 29 in
    // 1900: 31 + 29 + 1 = 61. In the 1904 system the first day is 0, so "1/2/1904"*2 gives 2, and
    // "6:00"*24 gives 6 because a time alone is not shifted.
    QString Formula, Shown;
  } cases[] = {
    {QString(), QStringLiteral("=\"12/31/1899\"+0"), QStringLiteral("#VALUE!")},
    {QString(), QStringLiteral("=\"1/1/1900\"+0"), QStringLiteral("1")},
    {QString(), QStringLiteral("=\"3/1/1900\"+0"), QStringLiteral("61")},
    {QStringLiteral("/tests/data/ods/lo/dates_1904.ods"), QStringLiteral("=\"12/31/1903\"+0"), QStringLiteral("#VALUE!")},
    {QStringLiteral("/tests/data/ods/lo/dates_1904.ods"), QStringLiteral("=\"1/1/1904\"+0"), QStringLiteral("0")},
    {QStringLiteral("/tests/data/ods/lo/dates_1904.ods"), QStringLiteral("=\"1/2/1904\"*2"), QStringLiteral("2")},
    {QStringLiteral("/tests/data/ods/lo/dates_1904.ods"), QStringLiteral("=\"6:00\"*24"), QStringLiteral("6")},
    {QStringLiteral("/tests/data/ods/lo/dates_1904.ods"), QStringLiteral("=DATEVALUE(\"12/31/1903\")"), QStringLiteral("#VALUE!")},
  };
  QString opened;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Formula.toStdString());
    // A file is opened only when it differs from the one already open, so neighbouring cases share
    // it. The cases without a file have to come first, since nothing in the loop goes back to the
    // built-in workbook.
    if (!c.File.isEmpty() && c.File != opened) {
      Prompts.SaveAnswers.push_back(scaDontSave);  // the formulas typed before
      Prompts.FileNames.push_back(SourceDir() + c.File);
      Window.actOpen->trigger();
      ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
      // The expected values below hold only in a workbook that counts from 1904, so this is made
      // sure of before anything is typed.
      ASSERT_EQ(Window.SpreadSheet().OptionsView().DateTimeSystem(), dts1904);
      Sheet = Window.SpreadSheet().ActiveSheetAsTable();
      opened = c.File;
    }
    Type(20, 7, c.Formula);
    EXPECT_EQ(Cell(20, 7)->DisplayText(), c.Shown);
  }
}

TEST_F(EnteredValues, TimesAndTheFirstDayTypedIntoA1904WorkbookAreWhatWasTyped)
{
  // LibreOffice's ODS of a workbook counting from 1904-01-01.
  Prompts.FileNames.push_back(SourceDir() + QStringLiteral("/tests/data/ods/lo/dates_1904.ods"));
  Window.actOpen->trigger();
  ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
  Sheet = Window.SpreadSheet().ActiveSheetAsTable();
  // Column E. The formula typed further down names E1, so it has to change along with this number.
  const int column = 4;
  const struct {
    QString Typed;
    double Value;
    QString Shown;
  } cases[] = {
    // A time of day has no date for the date system to move.
    {QStringLiteral("10:00"), 10.0 / 24, QStringLiteral("10:00")},
    {QStringLiteral("2:30:15 PM"), (14.5 * 3600 + 15) / 86400, QStringLiteral("2:30:15 PM")},
    // The system's first day is serial 0, a date all the same.
    {QStringLiteral("1/1/1904"), 0, QStringLiteral("1/1/1904")},
    {QStringLiteral("1/1/1904 6:00"), 0.25, QStringLiteral("1/1/1904 6:00:00 AM")},
  };
  // The four cases fill E1:E4, which leaves E5 for the text and E6 and E7 for the formulas. E6
  // reads the hour of the 10:00 typed into E1.
  for (int i = 0; i < int(std::size(cases)); ++i) Type(i, column, cases[i].Typed);
  // A day before the first is no date of the workbook: it stays the text typed, as in Excel.
  Type(4, column, QStringLiteral("12/31/1903"));
  // Formulas read the time as the time it is.
  Type(5, column, QStringLiteral("=HOUR(E1)"));
  Type(6, column, QStringLiteral("=\"10:00\"*24"));
  for (int i = 0; i < int(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].Typed.toStdString());
    ASSERT_TRUE(Cell(i, column)->IsNumericValue());
    // Values such as 10/24 have no exact binary form, so they are compared with a tolerance far
    // smaller than a second, which is about 1.16E-5 of a day.
    EXPECT_NEAR(Cell(i, column)->AsFloat(), cases[i].Value, 1E-12);
    EXPECT_EQ(Cell(i, column)->DisplayText(), cases[i].Shown);
  }
  ASSERT_EQ(Cell(4, column)->DataType(), cdtString);
  EXPECT_EQ(Cell(4, column)->AsString(), QStringLiteral("12/31/1903"));
  EXPECT_EQ(Cell(5, column)->DisplayText(), QStringLiteral("10"));
  EXPECT_EQ(Cell(6, column)->DisplayText(), QStringLiteral("10"));
  // Pasted text reads in the workbook's date system too.
  QGuiApplication::clipboard()->setText(QStringLiteral("1/2/1904\t10:00"));
  // The tab in the clipboard's text separates two cells, so the paste at F1 fills F1 with the date
  // and G1 with the time.
  Sheet->Selection().SelectCell(0, column + 1);
  Window.actPaste->trigger();
  ASSERT_TRUE(Cell(0, column + 1) && Cell(0, column + 2));
  EXPECT_EQ(Cell(0, column + 1)->AsFloat(), 1);
  EXPECT_EQ(Cell(0, column + 1)->DisplayText(), QStringLiteral("1/2/1904"));
  EXPECT_NEAR(Cell(0, column + 2)->AsFloat(), 10.0 / 24, 1E-12);

  const QString xlsx = Dir.filePath(QStringLiteral("times_1904.xlsx"));
  SaveAs(xlsx);
  if (!HasPythonModule(QStringLiteral("openpyxl"))) HX_SKIP_MISSING("/usr/bin/python3 has no openpyxl");
  // openpyxl shows values below 1 as times whatever their format: the serials and formats are read.
  EXPECT_EQ(RunPython(QStringLiteral("import sys, openpyxl\n"
                                     "book = openpyxl.load_workbook(sys.argv[1])\n"
                                     "ws = book.active\n"
                                     "print(book.epoch.year, repr([ws.cell(r, 5).value for r in (1, 5, 6)]), ws.cell(3, 5).is_date, ws.cell(3, 5).number_format)"),
                      {xlsx}),
            QStringLiteral("1904 [datetime.time(10, 0), '12/31/1903', '=HOUR(E1)'] True mm-dd-yy"));
}

TEST_F(EnteredValues, TypedAndPastedAccountingNegativesAreNumbers)
{
  // Brackets around a number make it negative. Plain ones leave the cell in the General format, so
  // (1,234.5) shows as -1234.5 without its comma. With a dollar sign the cell takes the currency
  // format, which shows negatives in brackets, so even -$3 comes back as ($3.00).
  const struct {
    QString Typed;
    double Value;
    QString Shown;
  } cases[] = {
    {QStringLiteral("(1,234.5)"), -1234.5, QStringLiteral("-1234.5")},
    {QStringLiteral("(1,234,567)"), -1234567, QStringLiteral("-1234567")},
    {QStringLiteral("$(5.25)"), -5.25, QStringLiteral("($5.25)")},
    {QStringLiteral("(4%)"), -0.04, QStringLiteral("-4%")},
    {QStringLiteral("(12.5%)"), -0.125, QStringLiteral("-12.50%")},
    // Those that worked before.
    {QStringLiteral("(4)"), -4, QStringLiteral("-4")},
    {QStringLiteral("-$3"), -3, QStringLiteral("($3.00)")},
    {QStringLiteral("($5)"), -5, QStringLiteral("($5.00)")},
  };
  for (int i = 0; i < int(std::size(cases)); ++i) Type(i, 0, cases[i].Typed);
  // Pasted text reads the same.
  QGuiApplication::clipboard()->setText(QStringLiteral("(1,234.5)\t$(5.25)\t(4%)"));
  // The three texts land in C1, D1 and E1, next to the typed ones in column A.
  Sheet->Selection().SelectCell(0, 2);
  Window.actPaste->trigger();
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
  for (int i = 0; i < int(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].Typed.toStdString());
    ASSERT_TRUE(Cell(i, 0)->IsNumericValue());
    EXPECT_EQ(Cell(i, 0)->AsFloat(), cases[i].Value);
    EXPECT_EQ(Cell(i, 0)->DisplayText(), cases[i].Shown);
    // The clipboard held cases 0, 2 and 3; case 1 was left out. So the columns pair up as i = 0
    // with case 0, i = 1 with case 2 and i = 2 with case 3, which is what the index i == 0 ? 0 : i
    // + 1 gives.
    if (i < 3) {
      ASSERT_TRUE(Cell(0, 2 + i) && Cell(0, 2 + i)->IsNumericValue()) << "pasted";
      EXPECT_EQ(Cell(0, 2 + i)->AsFloat(), cases[i == 0 ? 0 : i + 1].Value);
      EXPECT_EQ(Cell(0, 2 + i)->DisplayText(), cases[i == 0 ? 0 : i + 1].Shown);
    }
  }
  // Misplaced groups, two signs and two pairs of parentheses stay text.
  for (const QString& text : {QStringLiteral("(1,2)"), QStringLiteral("(12,34,567)"), QStringLiteral("$(-5)"), QStringLiteral("((4))"),
                              QStringLiteral("$(4%)"), QStringLiteral("(4%%)")}) {
    // A11 lies below the nine cases, so these texts do not disturb the rows that are read back
    // from the saved file.
    Type(10, 0, text);
    EXPECT_EQ(Cell(10, 0)->DataType(), cdtString) << text.toStdString();
  }

  const QString xlsx = Dir.filePath(QStringLiteral("negatives.xlsx"));
  SaveAs(xlsx);
  if (!HasPythonModule(QStringLiteral("openpyxl"))) HX_SKIP_MISSING("/usr/bin/python3 has no openpyxl");
  // Rows 1, 3 and 4 are a plain, a currency and a percent negative. The second section of the
  // currency format holds the brackets, so the file keeps a negative number and the brackets are
  // only its format.
  EXPECT_EQ(RunPython(QStringLiteral("import sys, openpyxl\n"
                                     "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                     "print(repr([(ws.cell(r, 1).value, ws.cell(r, 1).number_format) for r in (1, 3, 4)]))"),
                      {xlsx}),
            QStringLiteral("[(-1234.5, 'General'), (-5.25, '\"$\"#,##0.00_);(\"$\"#,##0.00)'), (-0.04, '0%')]"));
}

TEST_F(EnteredValues, TextOfANumericTextFormatsTheNumber)
{
  // A 0 in the format forces a digit and a # does not, so 3.5 under 0#.#0 becomes 03.50. A text
  // that reads as a date is formatted by its serial, which is why "yyyy" gives 2024.
  const struct {
    QString Typed, Shown;
  } cases[] = {
    {QStringLiteral("=TEXT(\"3.5\",\"0#.#0\")"), QStringLiteral("03.50")},
    {QStringLiteral("=TEXT(A9,\"0.00\")"), QStringLiteral("1234.50")},
    {QStringLiteral("=TEXT(\"3/15/2024\",\"yyyy\")"), QStringLiteral("2024")},
    // Other texts, TRUE among them, stay as they are.
    {QStringLiteral("=TEXT(\"abc\",\"0.00\")"), QStringLiteral("abc")},
    {QStringLiteral("=TEXT(\"TRUE\",\"0\")"), QStringLiteral("TRUE")},
  };
  // A9 holds a number typed as text.
  Type(8, 0, QStringLiteral("'1234.5"));
  for (int i = 0; i < int(std::size(cases)); ++i) Type(i, 0, cases[i].Typed);
  for (int i = 0; i < int(std::size(cases)); ++i) EXPECT_EQ(Cell(i, 0)->DisplayText(), cases[i].Shown) << cases[i].Typed.toStdString();
}

TEST_F(EnteredValues, EnterAndTabCloseOnlyTheBracketsOutsideTexts)
{
  // Brackets inside quotes do not count, so ="((" gets none added. In the LEN case the doubled
  // quote is one quote character within the text and does not end it; the joined text is a, a
  // quote, an opening bracket and b, hence 4. SUM((1+2 has two brackets open and gets two.
  const struct {
    QString Typed;
    Qt::Key Key;
    QString Formula, Shown;
  } cases[] = {
    {QStringLiteral("=\"((\""), Qt::Key_Tab, QStringLiteral("=\"((\""), QStringLiteral("((")},
    {QStringLiteral("=IF(1>0,\"x)\""), Qt::Key_Return, QStringLiteral("=IF(1>0,\"x)\")"), QStringLiteral("x)")},
    {QStringLiteral("=LEN(\"a\"\"(\"&\"b\""), Qt::Key_Tab, QStringLiteral("=LEN(\"a\"\"(\"&\"b\")"), QStringLiteral("4")},
    {QStringLiteral("=SUM((1+2"), Qt::Key_Return, QStringLiteral("=SUM((1+2))"), QStringLiteral("3")},
  };
  for (int i = 0; i < int(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].Typed.toStdString());
    Sheet->Selection().SelectCell(i, 0);
    // The typing is spelled out here because Type commits with Return, while these cases also
    // commit with Tab.
    QTest::keyClicks(Window.hxSpreadSheet1, cases[i].Typed);
    ThxSpreadSheetInplaceEdit* editor = hxSpreadSheetTableViewController(Sheet)->EditingController().Edit();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, cases[i].Key);
    ASSERT_TRUE(Cell(i, 0) && Cell(i, 0)->IsFormula());
    EXPECT_EQ(Cell(i, 0)->AsFormula()->AsText(), cases[i].Formula);
    EXPECT_EQ(Cell(i, 0)->DisplayText(), cases[i].Shown);
  }
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
  // The missing brackets are added silently: neither an error nor a question may come up.
  EXPECT_TRUE(Prompts.Warnings.isEmpty()) << Prompts.Warnings.join(u'\n').toStdString();
}

TEST_F(EnteredValues, ACutFormulaKeepsPointingAtItsCells)
{
  // A1:A3 hold 1, 2, 3; B1 sums them, B2 doubles B1 (which moves with it).
  Type(0, 0, QStringLiteral("1"));
  Type(1, 0, QStringLiteral("2"));
  Type(2, 0, QStringLiteral("3"));
  Type(0, 1, QStringLiteral("=SUM(A1:A3)"));
  Type(1, 1, QStringLiteral("=B1*2"));
  // Cut B1:B2 and paste it at E4.
  Sheet->Selection().SelectCell(0, 1);
  // Shift+Down extends the selection from B1 to B1:B2, so both formulas are cut as one block.
  QTest::keyClick(Window.hxSpreadSheet1, Qt::Key_Down, Qt::ShiftModifier);
  Window.actCut->trigger();
  Sheet->Selection().SelectCell(3, 4);
  Window.actPaste->trigger();
  ASSERT_TRUE(Cell(3, 4) && Cell(3, 4)->IsFormula());
  ASSERT_TRUE(Cell(4, 4) && Cell(4, 4)->IsFormula());
  // A copy would have shifted the range with the formula, to D4:D6. A cut keeps A1:A3, because
  // those cells stayed where they were. B1 lay inside the block, so the reference to it becomes E4
  // and the value is 6 * 2 = 12.
  EXPECT_EQ(Cell(3, 4)->AsFormula()->AsText(), QStringLiteral("=SUM(A1:A3)"));
  EXPECT_EQ(Cell(4, 4)->AsFormula()->AsText(), QStringLiteral("=E4*2"));
  EXPECT_EQ(Cell(3, 4)->DisplayText(), QStringLiteral("6"));
  EXPECT_EQ(Cell(4, 4)->DisplayText(), QStringLiteral("12"));
  EXPECT_TRUE(Cell(0, 1) == nullptr || Cell(0, 1)->IsEmpty());
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
}

TEST_F(EnteredValues, AFormulaReadingAnotherWorkbookEditsAgain)
{
  // LibreOffice's ODS whose formulas read another workbook's values, kept in the file.
  Prompts.FileNames.push_back(SourceDir() + QStringLiteral("/tests/data/ods/lo/external_links.ods"));
  Window.actOpen->trigger();
  ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
  Sheet = Window.SpreadSheet().ActiveSheetAsTable();
  ASSERT_EQ(Window.SpreadSheet().SheetCount(), 1);
  for (int column = 0; column < 2; ++column) {
    SCOPED_TRACE(column);
    // The text is taken before the edit. F2 and Return change nothing, so the formula must survive
    // being written out for the editor and read in again.
    const QString text = Cell(0, column)->AsFormula()->AsText();
    Sheet->Selection().SelectCell(0, column);
    QTest::keyClick(Window.hxSpreadSheet1, Qt::Key_F2);
    ThxSpreadSheetInplaceEdit* editor = hxSpreadSheetTableViewController(Sheet)->EditingController().Edit();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(Cell(0, column)->IsFormula());
    EXPECT_EQ(Cell(0, column)->AsFormula()->AsText(), text);
  }
  EXPECT_EQ(Cell(0, 0)->DisplayText(), QStringLiteral("8"));
  EXPECT_EQ(Cell(0, 1)->DisplayText(), QStringLiteral("10"));
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
  EXPECT_TRUE(Prompts.Warnings.isEmpty()) << Prompts.Warnings.join(u'\n').toStdString();
  EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join(u'\n').toStdString();
}

TEST_F(EnteredValues, AFormulaNamingAWorkbookTheFileDoesNotLinkIsRefusedAsTyped)
{
  // A workbook of no links, then LibreOffice's ODS of one: a link number beyond them, a workbook
  // by its name or by its folder and name is refused and stays in the editor as typed.
  const auto typeRefused = [&](const QString& AText) {
    SCOPED_TRACE(AText.toStdString());
    // The helper runs once per text and compares everything reported, so messages from earlier
    // calls are cleared first.
    Prompts.Errors.clear();
    Prompts.Messages.clear();
    Sheet->Selection().SelectCell(4, 4);
    QTest::keyClicks(Window.hxSpreadSheet1, AText);
    ThxSpreadSheetInplaceEdit* editor = hxSpreadSheetTableViewController(Sheet)->EditingController().Edit();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    // The two lists are joined, so the check holds whichever of them the message goes to. Because
    // the joined text is compared whole, it also fails on a second message.
    EXPECT_EQ((Prompts.Errors + Prompts.Messages).join(u'\n'), QStringLiteral("The \"%1\" formula is invalid").arg(AText));
    ASSERT_TRUE(hxSpreadSheetTableViewController(Sheet)->EditingController().IsEditing());
    EXPECT_EQ(editor->Text(), AText);
    // The refused text is still being edited. Escape drops it, so the cell stays empty and the
    // next call starts a new edit.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(Cell(4, 4) == nullptr || Cell(4, 4)->IsEmpty());
  };
  Type(0, 0, QStringLiteral("5"));
  for (const char* text : {"=[1]Sheet1!A1", "=[Budget.xlsx]Sheet1!A1", "='/tmp/[Other.xlsx]Sheet1'!A1", "=SUM([1]Sheet1!A1:A3)"})
    typeRefused(QString::fromUtf8(text));
  // The value typed into A1 left the workbook modified, so opening another file asks about saving,
  // and this is the answer.
  Prompts.SaveAnswers.push_back(scaDontSave);
  Prompts.FileNames.push_back(SourceDir() + QStringLiteral("/tests/data/ods/lo/external_links.ods"));
  Window.actOpen->trigger();
  ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
  Sheet = Window.SpreadSheet().ActiveSheetAsTable();
  // With exactly one link, [1] is valid and [2] is the first number beyond it, which the texts
  // below rely on.
  ASSERT_EQ(Window.SpreadSheet().ExternalLinks().Count(), 1);
  for (const char* text : {"=[2]Sheet1!A1", "='[2]Sheet1'!A1", "=[2]!Total", "='/tmp/[Other.xlsx]Sheet1'!A1"})
    typeRefused(QString::fromUtf8(text));
  // The link the file has is read as typed.
  Type(4, 4, QStringLiteral("=[1]Sheet1!A1"));
  ASSERT_TRUE(Cell(4, 4) && Cell(4, 4)->IsFormula());
  EXPECT_TRUE(Cell(4, 4)->AsFormula()->AsText().startsWith(QStringLiteral("=["))) << Cell(4, 4)->AsFormula()->AsText().toStdString();
}

TEST_F(EnteredValues, TextFormatsWithTheYearAndWithABlankFormat)
{
  // Both e and ee give the year in four digits. Z98 is left empty, so it stands for a blank
  // format; LEN shows that the result is an empty text and not just something invisible.
  const struct {
    QString Typed, Shown;
  } cases[] = {
    {QStringLiteral("=TEXT(DATE(1977,7,7),\"ee-mm-dd\")"), QStringLiteral("1977-07-07")},
    {QStringLiteral("=TEXT(DATE(1977,7,7),\"e\")"), QStringLiteral("1977")},
    {QStringLiteral("=TEXT(5,Z98)"), QString()},
    {QStringLiteral("=LEN(TEXT(5,Z98))"), QStringLiteral("0")},
  };
  for (int i = 0; i < int(std::size(cases)); ++i) Type(i, 0, cases[i].Typed);
  for (int i = 0; i < int(std::size(cases)); ++i) EXPECT_EQ(Cell(i, 0)->DisplayText(), cases[i].Shown) << cases[i].Typed.toStdString();

  // The corpus's FormatChoiceTests.xlsx formats its values with TEXT, some with a blank format.
  const QString file = CorpusDir() + QStringLiteral("/xlsx-poi/FormatChoiceTests.xlsx");
  if (CorpusDir().isEmpty() || !QFile::exists(file)) HX_SKIP_MISSING("the corpus is not here");
  // The formulas typed above changed the workbook; clearing the mark lets the file open without a
  // question about saving.
  Window.SpreadSheet().ClearModified();
  Prompts.FileNames.push_back(file);
  Window.actOpen->trigger();
  ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
  Sheet = Window.SpreadSheet().ActiveSheetAsTable();
  // The formulas are calculated here, so the error check looks at our own results and not at
  // values loaded with the file.
  Window.SpreadSheet().FormulaController().Calculate();
  int formulas = 0;
  QStringList errors;
  Sheet->ForEachCell([&](ThxSpreadSheetCell* ACell) {
    if (!ACell->IsFormula()) return true;
    ++formulas;
    if (ACell->AsFormula()->ActualErrorCode() != ecNone) errors << ACell->GetReference();
    return true;
  });
  // The count guards the check that follows: if the formulas were not loaded as formulas, the list
  // of errors would be empty as well.
  EXPECT_EQ(formulas, 51);
  EXPECT_TRUE(errors.isEmpty()) << errors.join(u' ').toStdString();
}

TEST_F(EnteredValues, AFormulaTypedBeforeItsNameReadsTheNameOnceDefined)
{
  Type(0, 1, QStringLiteral("5"));
  Type(0, 0, QStringLiteral("=Rate*2"));
  ASSERT_EQ(Cell(0, 0)->DisplayText(), QStringLiteral("#NAME?"));
  // The name as the Define Name dialog (Ctrl+F3) adds it, then F9.
  Window.SpreadSheet().DefinedNames().Add(QStringLiteral("Rate"), QStringLiteral("=Sheet1!$B$1"), nullptr);
  QTest::keyClick(Window.hxSpreadSheet1, Qt::Key_F9);
  EXPECT_EQ(Cell(0, 0)->DisplayText(), QStringLiteral("10"));
  // No F9 this time. The change in B1 must reach the formula through the name by itself, 7 * 2 =
  // 14.
  Type(0, 1, QStringLiteral("7"));
  EXPECT_EQ(Cell(0, 0)->DisplayText(), QStringLiteral("14"));
}

namespace {
// The text and the shown value of one formula cell after a cut and paste.
struct TFormulaCase {
  // 0 stands for First and 1 for Second, the order of the array in Check. Row and Column count
  // from 0 too, so {0, 4, 4} is E5 of Sheet1.
  int SheetIndex;
  int Row;
  int Column;
  // For a formula this is its text, for another cell what it shows. Empty means that the cell must
  // be missing or empty, and Shown is then not looked at.
  QString Text;
  QString Shown;
};

// Adds a second sheet and the undo history to the fixture. A test types a table of cases, checks
// it, moves a block with CutAndPasteTo and checks a second table; undo must bring the first one
// back and redo the second. First and Second stay valid throughout because these tests open no
// other file.
class CutAndPaste : public EnteredValues {
protected:
  CutAndPaste()
  {
    // The window keeps the history off; switched on, undo takes the whole cut and paste back.
    Window.SpreadSheet().OptionsBehavior().SetHistory(true);
    // The base constructor has already set Sheet to the active sheet, so First is the sheet the
    // window started with. The name given to the second one matters, as the formulas in the tests
    // spell out Sheet2.
    First = Sheet;
    Second = static_cast<ThxSpreadSheetTableView*>(Window.SpreadSheet().AddSheet(QStringLiteral("Sheet2")));
  }

  void Use(ThxSpreadSheetTableView* ASheet)
  {
    // The two must change together: keys and commands act on the window's active sheet, while Type
    // and Cell work through Sheet.
    Window.SpreadSheet().SetActiveSheet(ASheet);
    Sheet = ASheet;
  }

  // Selects ASource of the active sheet, cuts it, and pastes it at (ARow, AColumn) of ATarget.
  void CutAndPasteTo(const TRect& ASource, ThxSpreadSheetTableView* ATarget, int ARow, int AColumn)
  {
    Sheet->Selection().SelectCell(ASource.Top, ASource.Left);
    // The block is selected as a user would, starting at its upper-left cell with one key press
    // per further column and row. B1:C3, which is TRect(1, 0, 2, 2), takes one Shift+Right and two
    // Shift+Down.
    for (int i = ASource.Left; i < ASource.Right; ++i) QTest::keyClick(Window.hxSpreadSheet1, Qt::Key_Right, Qt::ShiftModifier);
    for (int i = ASource.Top; i < ASource.Bottom; ++i) QTest::keyClick(Window.hxSpreadSheet1, Qt::Key_Down, Qt::ShiftModifier);
    Window.actCut->trigger();
    // The target sheet becomes active only after the cut, which needs the source sheet and its
    // selection.
    Use(ATarget);
    Sheet->Selection().SelectCell(ARow, AColumn);
    Window.actPaste->trigger();
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
  }

  void Undo() { QTest::keyClick(Window.hxSpreadSheet1, Qt::Key_Z, Qt::ControlModifier); }
  void Redo() { QTest::keyClick(Window.hxSpreadSheet1, Qt::Key_Y, Qt::ControlModifier); }

  void Check(const std::vector<TFormulaCase>& ACases)
  {
    ThxSpreadSheetTableView* sheets[] = {First, Second};
    for (const TFormulaCase& item : ACases) {
      SCOPED_TRACE(QStringLiteral("sheet %1, row %2, column %3").arg(item.SheetIndex + 1).arg(item.Row + 1).arg(item.Column + 1).toStdString());
      ThxSpreadSheetCell* cell = sheets[item.SheetIndex]->GetCell(item.Row, item.Column);
      if (item.Text.isEmpty()) {
        EXPECT_TRUE(cell == nullptr || cell->IsEmpty());
        // An empty cell has no text to compare, and cell may be null here, so the checks below are
        // passed over.
        continue;
      }
      ASSERT_TRUE(cell);
      EXPECT_EQ(cell->IsFormula() ? cell->AsFormula()->AsText() : cell->DisplayText(), item.Text);
      EXPECT_EQ(cell->DisplayText(), item.Shown);
    }
  }

  ThxSpreadSheetTableView* First = nullptr;
  ThxSpreadSheetTableView* Second = nullptr;
};
}  // namespace

TEST_F(CutAndPaste, FormulasElsewhereFollowTheCutCellsAndUndoPutsThemBack)
{
  // The formulas and the name refer to Sheet1 by its caption, so the test makes sure of it first.
  ASSERT_EQ(First->Caption(), QStringLiteral("Sheet1"));
  // Sheet1!A1:A4 hold 1, 2, 3, 10; formulas on both sheets and a defined name read them.
  Window.SpreadSheet().DefinedNames().Add(QStringLiteral("Block"), QStringLiteral("=Sheet1!$A$1:$A$3"));
  const std::vector<TFormulaCase> before = {
      {0, 4, 4, QStringLiteral("=SUM(A1:A3)"), QStringLiteral("6")},
      {0, 5, 4, QStringLiteral("=SUM(A1:A4)"), QStringLiteral("16")},
      {0, 6, 4, QStringLiteral("=A2*10"), QStringLiteral("20")},
      {0, 7, 4, QStringLiteral("=$A$3"), QStringLiteral("3")},
      {0, 8, 4, QStringLiteral("=SUM(Block)"), QStringLiteral("6")},
      {1, 0, 0, QStringLiteral("=Sheet1!A1+1"), QStringLiteral("2")},
      {1, 1, 0, QStringLiteral("=SUM(Sheet1!A1:A3)"), QStringLiteral("6")},
      {1, 2, 0, QStringLiteral("=SUM(Sheet1!A2:A4)"), QStringLiteral("15")},
  };
  // The formulas of the second sheet are typed while the cells they read are still empty. The
  // first Check therefore also shows that values typed later on Sheet1 reach them.
  Use(Second);
  for (const TFormulaCase& item : before)
    if (item.SheetIndex == 1) Type(item.Row, item.Column, item.Text);
  Use(First);
  for (int row = 0; row < 4; ++row) Type(row, 0, QString::number(row == 3 ? 10 : row + 1));
  for (const TFormulaCase& item : before)
    if (item.SheetIndex == 0) Type(item.Row, item.Column, item.Text);
  Check(before);

  // Cut A1:A3, paste at C1: what read the three cells reads them at C1:C3; a range that only
  // partly lies in the cut block stays where it is.
  CutAndPasteTo(TRect(0, 0, 0, 2), First, 0, 2);
  // SUM(A1:A4) and SUM(Sheet1!A2:A4) keep their text but lose the moved values; only the 10 in A4
  // is left, so both show 10. The sums that lay wholly within the block follow it and still show
  // 6.
  const std::vector<TFormulaCase> after = {
      {0, 0, 0, QString(), QString()},
      {0, 0, 2, QStringLiteral("1"), QStringLiteral("1")},
      {0, 4, 4, QStringLiteral("=SUM(C1:C3)"), QStringLiteral("6")},
      {0, 5, 4, QStringLiteral("=SUM(A1:A4)"), QStringLiteral("10")},
      {0, 6, 4, QStringLiteral("=C2*10"), QStringLiteral("20")},
      {0, 7, 4, QStringLiteral("=$C$3"), QStringLiteral("3")},
      {0, 8, 4, QStringLiteral("=SUM(Block)"), QStringLiteral("6")},
      {1, 0, 0, QStringLiteral("=Sheet1!C1+1"), QStringLiteral("2")},
      {1, 1, 0, QStringLiteral("=SUM(Sheet1!C1:C3)"), QStringLiteral("6")},
      {1, 2, 0, QStringLiteral("=SUM(Sheet1!A2:A4)"), QStringLiteral("10")},
  };
  Check(after);
  ThxSpreadSheetDefinedName* block = Window.SpreadSheet().DefinedNames().GetItemByName(QStringLiteral("Block"), nullptr);
  EXPECT_EQ(block->Reference(), QStringLiteral("=Sheet1!$C$1:$C$3"));

  // Undo takes the paste back with every formula it changed, redo does it again.
  Undo();
  Check(before);
  // C1 is not among the cases of before, so that the pasted value is gone again has to be checked
  // on its own.
  EXPECT_TRUE(First->GetCell(0, 2) == nullptr || First->GetCell(0, 2)->IsEmpty());
  // The name is looked up anew after each step instead of relying on the pointer fetched before
  // the undo.
  block = Window.SpreadSheet().DefinedNames().GetItemByName(QStringLiteral("Block"), nullptr);
  EXPECT_EQ(block->Reference(), QStringLiteral("=Sheet1!$A$1:$A$3"));
  Redo();
  Check(after);
  block = Window.SpreadSheet().DefinedNames().GetItemByName(QStringLiteral("Block"), nullptr);
  EXPECT_EQ(block->Reference(), QStringLiteral("=Sheet1!$C$1:$C$3"));
}

TEST_F(CutAndPaste, ACutPastedOnAnotherSheetKeepsReadingTheCellsItLeft)
{
  // Sheet1: A1:A3 hold 1, 2, 3; B1:B4 hold 10, 20, 30, 5; C1:C3 hold formulas over both.
  const std::vector<TFormulaCase> before = {
      {0, 0, 2, QStringLiteral("=SUM(A1:A3)"), QStringLiteral("6")},
      {0, 1, 2, QStringLiteral("=B1+B2"), QStringLiteral("30")},
      {0, 2, 2, QStringLiteral("=SUM(B1:B3)+$A$1"), QStringLiteral("61")},
      {0, 4, 4, QStringLiteral("=SUM(B1:B3)"), QStringLiteral("60")},
      {0, 5, 4, QStringLiteral("=B2"), QStringLiteral("20")},
      {0, 6, 4, QStringLiteral("=SUM(B1:B4)"), QStringLiteral("65")},
      {1, 0, 0, QStringLiteral("=Sheet1!B1*2"), QStringLiteral("20")},
  };
  Use(Second);
  // The only case on the second sheet must stay last in the list, as it is taken from there.
  Type(0, 0, before.back().Text);
  Use(First);
  for (int row = 0; row < 3; ++row) Type(row, 0, QString::number(row + 1));
  for (int row = 0; row < 4; ++row) Type(row, 1, QString::number(row == 3 ? 5 : (row + 1) * 10));
  for (const TFormulaCase& item : before)
    if (item.SheetIndex == 0) Type(item.Row, item.Column, item.Text);
  Check(before);

  // Cut B1:C3 of Sheet1, paste at D1 of Sheet2: the moved formulas name Sheet1 for the cells
  // they left behind and read the moved ones on Sheet2; the formulas that read the moved cells
  // read them on Sheet2.
  Use(First);
  // TRect(1, 0, 2, 2) is B1:C3, and pasting it at D1 moves column B to D and column C to E. The
  // formula from C1 therefore arrives in E1.
  CutAndPasteTo(TRect(1, 0, 2, 2), Second, 0, 3);
  // The moved sum in E3 now reads both sheets: 10 + 20 + 30 from D1:D3 and 1 from Sheet1!$A$1 make
  // 61. SUM(B1:B4) reached beyond the block, so it stays on Sheet1 and finds only the 5 in B4.
  const std::vector<TFormulaCase> after = {
      {0, 0, 1, QString(), QString()},
      {0, 0, 2, QString(), QString()},
      {1, 0, 3, QStringLiteral("10"), QStringLiteral("10")},
      {1, 0, 4, QStringLiteral("=SUM(Sheet1!A1:A3)"), QStringLiteral("6")},
      {1, 1, 4, QStringLiteral("=D1+D2"), QStringLiteral("30")},
      {1, 2, 4, QStringLiteral("=SUM(D1:D3)+Sheet1!$A$1"), QStringLiteral("61")},
      {0, 4, 4, QStringLiteral("=SUM(Sheet2!D1:D3)"), QStringLiteral("60")},
      {0, 5, 4, QStringLiteral("=Sheet2!D2"), QStringLiteral("20")},
      {0, 6, 4, QStringLiteral("=SUM(B1:B4)"), QStringLiteral("5")},
      {1, 0, 0, QStringLiteral("=Sheet2!D1*2"), QStringLiteral("20")},
  };
  Check(after);

  Undo();
  Check(before);
  // The cases of before do not cover D1:E3 of the second sheet, so the loop checks that the undo
  // emptied the whole pasted block.
  for (int row = 0; row < 3; ++row)
    for (int column = 3; column <= 4; ++column) EXPECT_TRUE(Second->GetCell(row, column) == nullptr || Second->GetCell(row, column)->IsEmpty());
  Redo();
  Check(after);
}

TEST_F(CutAndPaste, ABlockPastedOverItsOwnPlaceKeepsItsReferences)
{
  // B1 holds 5, B2 reads D9 (7), B3 doubles B1; the block moves one row down.
  Type(8, 3, QStringLiteral("7"));
  Type(0, 1, QStringLiteral("5"));
  Type(1, 1, QStringLiteral("=D9"));
  Type(2, 1, QStringLiteral("=B1*2"));
  // Source B1:B3 and target B2:B4 share B2 and B3. Those two must end up with the pasted content
  // and not be emptied as cut cells; only B1 is left empty. The formula that doubled B1 arrives in
  // B4 and reads B2, where the 5 now is.
  CutAndPasteTo(TRect(1, 0, 1, 2), First, 1, 1);
  Check({
      {0, 0, 1, QString(), QString()},
      {0, 1, 1, QStringLiteral("5"), QStringLiteral("5")},
      {0, 2, 1, QStringLiteral("=D9"), QStringLiteral("7")},
      {0, 3, 1, QStringLiteral("=B2*2"), QStringLiteral("10")},
  });
}
