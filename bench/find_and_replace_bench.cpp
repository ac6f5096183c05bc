// Find and Replace over a workbook of 1,000,000 cells (100,000 rows of ten columns) of which
// 100,000 hold the searched text: Find All through the dialog against a plain scan of the same
// cell texts through the model, and Replace All (with the history on) with its undo steps; then the
// Name Manager opened on 10,000 names and sorted by each of its columns.
#include "bench/bench_measures.h"
#include "spreadsheet/core/model/history/spreadsheet_history.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/workbook/spreadsheet_dialog_services.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/dialogs/spreadsheet_defined_name_dialogs.h"
#include "spreadsheet/dialogs/spreadsheet_dialog_helpers.h"
#include "spreadsheet/dialogs/spreadsheet_dialogs.h"
#include "spreadsheet/dialogs/spreadsheet_find_and_replace_dialog.h"
#include "spreadsheet/spreadsheet_units.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

void Fill(ThxSpreadSheetTableView& ASheet)
{
  ASheet.SpreadSheet()->BeginUpdate();
  for (int r = 0; r < 100000; ++r)
    for (int c = 0; c < 10; ++c) {
      ThxSpreadSheetCell* cell = ASheet.CreateCell(r, c);
      if (c == 3)
        cell->SetAsString(QStringLiteral("a needle in row %1").arg(r));
      else if (c % 2 == 0)
        cell->SetAsFloat(r * 10 + c);
      else
        cell->SetAsString(QStringLiteral("hay %1").arg(r));
    }
  ASheet.SpreadSheet()->EndUpdate();
}

}  // namespace

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  RegisterSpreadsheetUnits();
  RegisterSpreadsheetDialogs();
  hxSpreadSheetDialogMessages().Warning = [](QWidget*, const QString& AText) { std::printf("warning: %s\n", qPrintable(AText)); };
  hxSpreadSheetDialogMessages().Information = [](QWidget*, const QString& AText) { std::printf("result: %s\n", qPrintable(AText)); };
  {
    auto book = ThxCustomSpreadSheet::Create();
    ThxSpreadSheetTableView& sheet = *book->ActiveSheetAsTable();
    auto start = Clock::now();
    Fill(sheet);
    std::printf("%-40s %.3f s\n", "1,000,000 cells made", Seconds(start));

    // The same test Find All makes, on the same texts, without the dialog.
    const QString what = QStringLiteral("NEEDLE");
    start = Clock::now();
    int plain = 0;
    sheet.ForEachCell([&](ThxSpreadSheetCell* ACell) {
      const QString text = ACell->IsFormula() ? ACell->AsFormula()->AsText() : ACell->AsString();
      if (text.contains(what, Qt::CaseInsensitive)) ++plain;
      return true;
    });
    const double scan = Seconds(start);
    std::printf("%-40s %.3f s (%d matches)\n", "plain scan of the cell texts", scan, plain);

    hxSpreadSheetShowFindAndReplaceDialog(book.get(), 0);
    ThxSpreadSheetFindAndReplaceDialogForm& form = *ThxSpreadSheetFindAndReplaceDialogForm::Instance();
    form.cmbWhatFind->setEditText(QStringLiteral("needle"));
    start = Clock::now();
    form.FindAll();
    const double findAll = Seconds(start);
    std::printf("%-40s %.3f s (%zu listed)  Find All / scan %.2f\n", "Find All", findAll, form.FoundReferences().size(),
                scan > 0 ? findAll / scan : 0.0);

    book->OptionsBehavior().SetHistory(true);
    auto& history = static_cast<ThxSpreadSheetHistory&>(book->History());
    const int actions = history.UndoActionCount();
    form.pcMain->setCurrentIndex(1);
    form.cmbWhatReplace->setEditText(QStringLiteral("needle"));
    form.cmbWithReplace->setEditText(QStringLiteral("pin"));
    start = Clock::now();
    form.ReplaceAll();
    std::printf("%-40s %.3f s (%d replacements, %d undo step(s))\n", "Replace All", Seconds(start), form.ReplacementCount(),
                history.UndoActionCount() - actions);
    start = Clock::now();
    history.Undo();
    std::printf("%-40s %.3f s\n", "its undo", Seconds(start));
  }
  {
    auto book = ThxCustomSpreadSheet::Create();
    book->BeginUpdate();
    for (int i = 0; i < 10000; ++i)
      book->DefinedNames().Add(QStringLiteral("Name%1").arg((i * 7919) % 10000, 5, 10, QLatin1Char('0')),
                               QStringLiteral("=Sheet1!$A$%1").arg(i + 1));
    book->EndUpdate();
    auto start = Clock::now();
    hxSpreadSheetShowDefinedNameManagerDialog(book.get());
    ThxSpreadSheetDefinedNameManagerDialogForm& manager = *ThxSpreadSheetDefinedNameManagerDialogForm::Instance();
    const double open = Seconds(start);
    start = Clock::now();
    for (int column = 0; column < 5; ++column) manager.SortBy(column);
    manager.SortBy(0);
    std::printf("%-40s %.3f s (%d listed; aim: under 0.5 s)\n", "Name Manager opened on 10,000 names", open,
                manager.lvDefinedNames->topLevelItemCount());
    std::printf("%-40s %.3f s (each %.3f s; aim: under 0.5 s)\n", "sorted by each column and back", Seconds(start), Seconds(start) / 6);
    hxSpreadSheetFreeDefinedNameManagerDialog();
  }
  UnregisterSpreadsheetDialogs();
  UnregisterSpreadsheetUnits();
  return 0;
}
