// A workbook with numbers too wide for their columns, opened through the window: the sheet, the
// print preview's report and the PDF saved through Save As show the same shortened texts and "#",
// never a number cut at its cell's edge; the dates of a workbook in the 1904 date system show and
// print in that system.
#include "app/pdf_export_dialog.h"
#include "app/spreadsheet_rl_form.h"
#include "tests/app/app_test_support.h"
#include "tests/test_support.h"

#include "printing/spreadsheet/ps_spreadsheet_link.h"
#include "printing/spreadsheet/ps_spreadsheet_report_cells.h"
#include "spreadsheet/core/view/spreadsheet_control_widget.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace {

QString ItemText(const ThxReportCells& ACells, int ARow, int AColumn)
{
  for (int r = 0; r < ACells.Cells().CellCount(); ++r) {
    const ThxReportCell* row = ACells.Cells().Cells(r);
    for (int i = 0; i < row->DataItemCount(); ++i) {
      const auto* item = dynamic_cast<const ThxReportCellSSString*>(row->DataItems(i));
      if (item && item->RealRow == ARow + 1 && item->RealCol == AColumn + 1) return item->Text;
    }
  }
  return QStringLiteral("(none)");
}

}  // namespace

TEST(FittedNumbersInTheWindow, SheetPreviewAndPdfShowTheSameFittedTexts)
{
  ThxTemporaryHome home;
  ThxScriptedUserPrompts prompts;
  QTemporaryDir dir;
  TSpreadSheetRLForm window(CommandLine());
  prompts.FileNames.push_back(SourceDir() + QStringLiteral("/tests/data/fitted_numbers/narrow_columns.xlsx"));
  window.actOpen->trigger();
  ASSERT_TRUE(prompts.Errors.isEmpty()) << prompts.Errors.join(QStringLiteral("; ")).toStdString();

  // The sheet: A1 (12345678 in a narrow column) and A4 (a percentage).
  window.hxSpreadSheet1->resize(800, 600);
  window.hxSpreadSheet1->UpdateGeometry();
  window.hxSpreadSheet1->Grab();
  ThxSpreadSheetTableViewInfo* layout = window.hxSpreadSheet1->ActiveViewInfo();
  ASSERT_NE(layout, nullptr);
  layout->Validate();
  ASSERT_NE(layout->Cells().Find(0, 0), nullptr);
  EXPECT_EQ(layout->Cells().Find(0, 0)->DisplayText(), QStringLiteral("1E+07"));
  const QString percent = layout->Cells().Find(3, 0)->DisplayText();
  EXPECT_TRUE(!percent.isEmpty() && percent.count(u'#') == percent.size()) << percent.toStdString();

  // The preview builds the report it shows.
  QTimer::singleShot(0, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  window.actPreview->trigger();
  EXPECT_TRUE(prompts.Errors.isEmpty());
  ASSERT_NE(window.ReportLink0().ReportCells(), nullptr);
  EXPECT_EQ(ItemText(*window.ReportLink0().ReportCells(), 0, 0), QStringLiteral("1E+07"));
  EXPECT_EQ(ItemText(*window.ReportLink0().ReportCells(), 3, 0), percent);

  // Save As PDF.
  if (FindTool(QStringLiteral("pdftotext")).isEmpty()) HX_SKIP_MISSING("pdftotext is not installed");
  // HX_PRINT_FIXTURE_DIR keeps the PDF, to lay it beside another program's export.
  const QString keep = QString::fromLocal8Bit(std::getenv("HX_PRINT_FIXTURE_DIR"));
  const QString pdf = (keep.isEmpty() ? dir.path() : keep) + QStringLiteral("/narrow_columns_window.pdf");
  prompts.FileNames.push_back(pdf);
  ThxPSPDFExportDialogForm::OnShowModal() = [](QDialog* ADialog) { QTimer::singleShot(0, ADialog, [ADialog] { ADialog->accept(); }); };
  window.actSave->trigger();
  ThxPSPDFExportDialogForm::OnShowModal() = nullptr;
  EXPECT_TRUE(prompts.Errors.isEmpty()) << prompts.Errors.join(QStringLiteral("; ")).toStdString();
  QProcess process;
  process.start(FindTool(QStringLiteral("pdftotext")), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  ASSERT_TRUE(process.waitForFinished(30000));
  const QString text = QString::fromUtf8(process.readAllStandardOutput());
  for (const char* shown : {"1E+07", "6E+10", "-1E+06", "###", "12,345,678.50", "10.00", "2.50"})
    EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown << "\n" << text.toStdString();
  // Cut forms of the values never show.
  for (const char* cut : {"1234567 ", "6185725 ", "1.23457E ", "2020-01- ", "3832.7648"})
    EXPECT_FALSE(text.contains(QLatin1String(cut))) << cut << "\n" << text.toStdString();
}

TEST(FittedNumbersInTheWindow, DatesOfA1904WorkbookShowAndPrintInItsDateSystem)
{
  // LibreOffice's XLS of a workbook in the 1904 date system (tests/data/xls/peers): A1 0 and A2
  // 1000 with a date format, which LibreOffice shows as 01/01/1904 and 09/27/1906.
  ThxTemporaryHome home;
  ThxScriptedUserPrompts prompts;
  TSpreadSheetRLForm window(CommandLine());
  prompts.FileNames.push_back(SourceDir() + QStringLiteral("/tests/data/xls/peers/libreoffice_date_1904.xls"));
  window.actOpen->trigger();
  ASSERT_TRUE(prompts.Errors.isEmpty()) << prompts.Errors.join(QStringLiteral("; ")).toStdString();

  window.hxSpreadSheet1->resize(800, 600);
  window.hxSpreadSheet1->UpdateGeometry();
  window.hxSpreadSheet1->Grab();
  ThxSpreadSheetTableViewInfo* layout = window.hxSpreadSheet1->ActiveViewInfo();
  ASSERT_NE(layout, nullptr);
  layout->Validate();
  const struct {
    int Row;
    QString Shown;
  } dates[] = {{0, QStringLiteral("1/1/1904")}, {1, QStringLiteral("9/27/1906")}};
  for (const auto& d : dates) {
    ASSERT_NE(layout->Cells().Find(d.Row, 0), nullptr);
    EXPECT_EQ(layout->Cells().Find(d.Row, 0)->DisplayText(), d.Shown);
  }

  QTimer::singleShot(0, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  window.actPreview->trigger();
  ASSERT_NE(window.ReportLink0().ReportCells(), nullptr);
  for (const auto& d : dates) EXPECT_EQ(ItemText(*window.ReportLink0().ReportCells(), d.Row, 0), d.Shown);
}
