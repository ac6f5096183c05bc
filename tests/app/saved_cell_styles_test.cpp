// What a file's cell styles look like in the window and what a save keeps of them: centred across
// the selection shows centred and is written back as such; cells without a style of their own in
// styled rows and columns show and keep the fill LibreOffice gives them.
#include "app/spreadsheet_rl_form.h"
#include "tests/app/app_test_support.h"
#include "tests/app/sheet_pixels.h"
#include "tests/test_support.h"

#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/view/spreadsheet_control_widget.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"
#include "spreadsheet/dialogs/spreadsheet_cell_style_edit_dialog.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Runs a program of /usr/bin/python3 with the arguments: what it printed, or why it failed.
QString RunStylesPeer(const QString& AProgram, const QStringList& AArguments)
{
  QProcess process;
  process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), AProgram} + AArguments);
  if (!process.waitForFinished(120000) || process.exitCode() != 0)
    return QStringLiteral("failed: ") + QString::fromUtf8(process.readAllStandardError());
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

class SavedCellStyles : public ::testing::Test {
protected:
  SavedCellStyles() : Window(CommandLine())
  {
    // Wide enough for column V of the styled columns' workbook.
    Window.hxSpreadSheet1->resize(1800, 600);
    Window.hxSpreadSheet1->UpdateGeometry();
  }

  void Open(const QString& AFileName)
  {
    Prompts.FileNames.push_back(AFileName);
    Window.actOpen->trigger();
    ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(QStringLiteral("; ")).toStdString();
  }
  void SaveAs(const QString& AFileName)
  {
    Prompts.ChosenFilters.push_back(QString());
    Prompts.FileNames.push_back(AFileName);
    Window.actSave->trigger();
    ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
  }
  ThxSpreadSheetTableView& Sheet() { return *Window.SpreadSheet().ActiveSheetAsTable(); }
  ThxSpreadSheetTableViewInfo& Layout() { return SheetLayout(Window); }
  TRect CellRect(int ARow, int AColumn) { return SheetCellRect(Window, ARow, AColumn); }
  QImage Picture() { return SheetPicture(Window); }

  ThxTemporaryHome Home;
  ThxScriptedUserPrompts Prompts;
  QTemporaryDir Dir;
  TSpreadSheetRLForm Window;
};

}  // namespace

TEST_F(SavedCellStyles, CentredAcrossTheSelectionShowsCentredAndIsSavedAsItWas)
{
  if (!HasPythonModule(QStringLiteral("openpyxl")) || !HasPythonModule(QStringLiteral("xlrd")))
    HX_SKIP_MISSING("/usr/bin/python3 has no openpyxl or xlrd");
  // openpyxl's A1 centred across the selection in a wide column, A2 left-aligned beside.
  const QString source = Dir.filePath(QStringLiteral("continuous.xlsx"));
  ASSERT_EQ(RunStylesPeer(QStringLiteral("import sys, openpyxl\n"
                                         "from openpyxl.styles import Alignment\n"
                                         "wb = openpyxl.Workbook(); ws = wb.active\n"
                                         "ws.column_dimensions['A'].width = 40\n"
                                         "ws['A1'] = 'Title'; ws['A1'].alignment = Alignment(horizontal='centerContinuous')\n"
                                         "ws['A2'] = 'Title'\n"
                                         "wb.save(sys.argv[1])"),
                          {source}),
            QString());
  Open(source);
  EXPECT_EQ(Sheet().GetCell(0, 0)->StyleHandle()->AlignHorz(), ssahCenterContinuous);

  // On screen the title sits in the middle of its cell, where a left-aligned one does not.
  const QImage image = Picture();
  auto textMiddle = [&](int ARow) {
    const TRect r = CellRect(ARow, 0);
    int left = r.Right, right = r.Left;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (qGray(image.pixel(x, y)) < 110) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    EXPECT_LT(left, right) << "no text in row " << ARow;
    return std::pair{(left + right) / 2, (r.Left + r.Right) / 2};
  };
  const auto [centred, middle] = textMiddle(0);
  EXPECT_NEAR(centred, middle, 3);
  EXPECT_LT(textMiddle(1).first, middle - 40);

  // Format Cells shows it as "Center" and OK leaves it as it was.
  Sheet().Selection().SelectCell(0, 0);
  QString shown;
  QTimer::singleShot(0, [&shown] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* form = dynamic_cast<ThxSpreadSheetCellStyleEditDialogForm*>(modal)) {
      shown = form->ccbTextAlignHorz->currentText();
      QTest::mouseClick(form->btnOK, Qt::LeftButton);
    } else if (modal) {
      modal->close();
    }
  });
  Window.actFormatCells->trigger();
  EXPECT_EQ(shown, QStringLiteral("Center"));
  EXPECT_EQ(Sheet().GetCell(0, 0)->StyleHandle()->AlignHorz(), ssahCenterContinuous);

  // Saved as XLSX, as XLS and in the program's own format, it is what it was.
  const QString xlsx = Dir.filePath(QStringLiteral("saved.xlsx")), xls = Dir.filePath(QStringLiteral("saved.xls")),
                bin = Dir.filePath(QStringLiteral("saved.bin"));
  SaveAs(xlsx);
  SaveAs(xls);
  SaveAs(bin);
  EXPECT_EQ(RunStylesPeer(QStringLiteral("import sys, openpyxl\n"
                                         "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                         "print(ws['A1'].alignment.horizontal, ws['A2'].alignment.horizontal in (None, 'general'))"),
                          {xlsx}),
            QStringLiteral("centerContinuous True"));
  EXPECT_EQ(RunStylesPeer(QStringLiteral("import sys, xlrd\n"
                                         "b = xlrd.open_workbook(sys.argv[1], formatting_info=True); s = b.sheet_by_index(0)\n"
                                         "print(b.xf_list[s.cell_xf_index(0, 0)].alignment.hor_align, b.xf_list[s.cell_xf_index(1, 0)].alignment.hor_align)"),
                          {xls}),
            QStringLiteral("6 0"));
  for (const QString& file : {xlsx, xls, bin}) {
    SCOPED_TRACE(file.toStdString());
    Open(file);
    EXPECT_EQ(Sheet().GetCell(0, 0)->StyleHandle()->AlignHorz(), ssahCenterContinuous);
    EXPECT_EQ(Sheet().GetCell(1, 0)->StyleHandle()->AlignHorz(), ssahGeneral);
  }
}

TEST_F(SavedCellStyles, AnExcelWorkbooksCentredAcrossTheSelectionTitleKeepsItsAlignment)
{
  // A real BIFF8 workbook: "Course" in C1 of its sheet "Analysis" is centred across the selection.
  if (CorpusDir().isEmpty()) HX_SKIP_MISSING("no corpus");
  if (!HasPythonModule(QStringLiteral("openpyxl")) || !HasPythonModule(QStringLiteral("xlrd")))
    HX_SKIP_MISSING("/usr/bin/python3 has no openpyxl or xlrd");
  Open(CorpusDir() + QStringLiteral("/xls-poi/60460.xls"));
  ThxCustomSpreadSheet& book = Window.SpreadSheet();
  book.SetActiveSheet(book.GetSheetByName(QStringLiteral("Analysis")));
  ASSERT_EQ(Sheet().GetCell(0, 2)->DisplayText(), QStringLiteral("Course"));
  EXPECT_EQ(Sheet().GetCell(0, 2)->StyleHandle()->AlignHorz(), ssahCenterContinuous);
  const QString xlsx = Dir.filePath(QStringLiteral("saved.xlsx")), xls = Dir.filePath(QStringLiteral("saved.xls"));
  SaveAs(xlsx);
  SaveAs(xls);
  EXPECT_EQ(RunStylesPeer(QStringLiteral("import sys, openpyxl\n"
                                         "print(openpyxl.load_workbook(sys.argv[1])['Analysis']['C1'].alignment.horizontal)"),
                          {xlsx}),
            QStringLiteral("centerContinuous"));
  EXPECT_EQ(RunStylesPeer(QStringLiteral("import sys, xlrd\n"
                                         "b = xlrd.open_workbook(sys.argv[1], formatting_info=True); s = b.sheet_by_name('Analysis')\n"
                                         "print(b.xf_list[s.cell_xf_index(0, 2)].alignment.hor_align)"),
                          {xls}),
            QStringLiteral("6"));
}

TEST_F(SavedCellStyles, CellsWithoutAStyleOfTheirOwnShowAndKeepTheFillOfTheirRowOrColumn)
{
  // Written part by part as Excel writes it: columns A:C blue, D:R a width only, S to the last
  // column yellow (right after D:R), row 5 green; the cells without "s" take their row's style, or
  // their column's in rows without one, as LibreOffice shows them.
  Open(SourceDir() + QStringLiteral("/tests/data/xlsx_peers/column_and_row_styles.xlsx"));
  Sheet().Selection().SelectCell(9, 9);
  const TColor none = clDefault, blue = hxRGB(0x9B, 0xC2, 0xE6), yellow = hxRGB(0xFF, 0xFF, 0x00), green = hxRGB(0x92, 0xD0, 0x50);
  const struct {
    const char* Name;
    int Row, Column;
    TColor Fill;
  } cells[] = {
    {"A1", 0, 0, none},    {"B1", 0, 1, blue},    {"D1", 0, 3, none},    {"E1", 0, 4, none},    {"S1", 0, 18, none},
    {"T1", 0, 19, yellow}, {"U1", 0, 20, yellow}, {"B3", 2, 1, blue},    {"E3", 2, 4, none},    {"T3", 2, 19, yellow},
    {"A5", 4, 0, green},   {"B5", 4, 1, green},   {"C5", 4, 2, none},    {"D5", 4, 3, green},   {"E5", 4, 4, green},
    {"S5", 4, 18, green},  {"T5", 4, 19, green},  {"U5", 4, 20, blue},   {"V5", 4, 21, green},
  };
  const QImage image = Picture();
  for (const auto& c : cells) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Sheet().GetActualCellStyleHandle(c.Row, c.Column)->Brush()->BackgroundColor(), c.Fill);
    // The cell's top left corner, above and before its text.
    const TRect r = CellRect(c.Row, c.Column);
    const QColor shown = image.pixelColor(r.Left + 1, r.Top + 1);
    const QColor expected = c.Fill == none ? QColor(Qt::white) : QColor(hxGetRValue(c.Fill), hxGetGValue(c.Fill), hxGetBValue(c.Fill));
    EXPECT_EQ(shown.name(), expected.name());
  }

  // Saved, the cells hold those fills, the columns theirs, and no row gains a style.
  if (!HasPythonModule(QStringLiteral("openpyxl"))) HX_SKIP_MISSING("/usr/bin/python3 has no openpyxl");
  const QString xlsx = Dir.filePath(QStringLiteral("saved.xlsx"));
  SaveAs(xlsx);
  EXPECT_EQ(RunStylesPeer(QStringLiteral("import sys, openpyxl\n"
                                         "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                         "fill = lambda o: o.fill.fgColor.rgb[2:] if o.fill.fill_type == 'solid' else '-'\n"
                                         "print(' '.join(c.coordinate + '=' + fill(c) for row in ws.iter_rows() for c in row if c.value is not None))\n"
                                         "print(' '.join('%d:%d=%s' % (d.min, d.max, fill(d)) for d in ws.column_dimensions.values()))\n"
                                         "print(' '.join(str(r) + '=' + fill(d) for r, d in sorted(ws.row_dimensions.items()) if d.s))"),
                          {xlsx})
              .toUpper(),
            QStringLiteral("A1=- D1=- S1=- U1=FFFF00 B3=9BC2E6 E3=- T3=FFFF00 A5=92D050 B5=92D050 C5=- D5=92D050 S5=92D050 T5=92D050 "
                           "U5=9BC2E6\n1:3=9BC2E6 4:18=- 19:16384=FFFF00\n5=92D050"));
}
