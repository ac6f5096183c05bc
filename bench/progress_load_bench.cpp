// What the window's progress costs a load: the XLSX benchmark workbooks (10,000 and 1,000,000
// cells; 600,000 formulas) loaded into the main window's workbook without a progress handler, with
// the window's progress (the handler, the busy cursor and, past half a second, the progress dialog
// with Cancel), and opened through the Open command (the same, and what the command does besides). The two take turns, the window repainted
// between loads outside the time; each figure is the best of RUNS runs.
//
//   progress_load_bench [DIR [RUNS]]   the workbooks in DIR (default /tmp/xlsx_load_bench), written
//                                      by tools/make_xlsx_bench_files.py when missing; RUNS default 7
#include "app/application.h"
#include "app/spreadsheet_rl_form.h"
#include "app/user_prompts.h"
#include "app/work_progress.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"

#include "bench/bench_measures.h"

#include <QAction>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Answers the Open dialog with the next file name and every other question with "no".
class TBenchPrompts : public ThxStandardUserPrompts {
public:
  QString FileName;
  void ShowError(QWidget*, const QString& AText) override { std::fprintf(stderr, "error: %s\n", qPrintable(AText)); }
  void ShowWarning(QWidget*, const QString&) override {}
  void ShowMessage(QWidget*, const QString&) override {}
  ThxSaveChangesAnswer AskSaveChanges(QWidget*, const QString&) override { return scaDontSave; }
  QString GetOpenFileName(QWidget*, const QString&) override { return FileName; }
};

}  // namespace

int main(int argc, char** argv)
{
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::string dir = argc > 1 ? argv[1] : "/tmp/xlsx_load_bench";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  const char* files[] = {"cells_10k.xlsx", "cells_1m.xlsx", "formulas_600k.xlsx"};
  bool missing = false;
  for (const char* name : files) missing |= !QFile::exists(QString::fromStdString(dir + '/' + name));
  if (missing) {
    const std::string command = "/usr/bin/python3 '" HX_BENCH_SOURCE_DIR "/tools/make_xlsx_bench_files.py' '" + dir + "'";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "cannot write the workbooks into %s\n", dir.c_str());
      return 1;
    }
  }

  ThxApplication app(argc, argv);
  hxRegisterProgramUnits();
  int result = 0;
  {
    TBenchPrompts prompts;
    IhxUserPrompts* previous = hxSetUserPrompts(&prompts);
    TSpreadSheetRLForm window(QStringList{QStringLiteral("progress_load_bench")});
    window.show();
    std::printf("%-20s %12s %14s %8s %14s %8s\n", "workbook", "no handler s", "with handler s", "cost", "window open s", "cost");
    for (const char* name : files) {
      const QString file = QString::fromStdString(dir + '/' + name);
      double plain = 1e9, handled = 1e9, shown = 1e9;
      ThxCustomSpreadSheet& book = window.SpreadSheet();
      for (int run = 0; run < runs; ++run) {
        // Every load replaces the same workbook (the load keeps a backup of it): which comes
        // first turns round.
        for (int turn = 0; turn < 3; ++turn) {
          const auto start = std::chrono::steady_clock::now();
          switch ((run + turn) % 3) {
          case 0:
            book.LoadFromFile(file);
            plain = std::min(plain, Seconds(start));
            break;
          case 1: {
            ThxWorkProgress progress(&window, QStringLiteral("Opening %1").arg(name));
            book.OnProgress = [&progress](ThxCustomSpreadSheet*, int APercent) { progress.Percent(APercent); };
            book.LoadFromFile(file);
            book.OnProgress = nullptr;
            handled = std::min(handled, Seconds(start));
            break;
          }
          default:
            prompts.FileName = file;
            window.actOpen->trigger();
            shown = std::min(shown, Seconds(start));
          }
          // The window shows the loaded workbook before the next load, outside the time.
          QCoreApplication::processEvents();
        }
      }
      std::printf("%-20s %12.3f %14.3f %+7.1f%% %14.3f %+7.1f%%\n", name, plain, handled, (handled / plain - 1) * 100, shown,
                  (shown / plain - 1) * 100);
      if (window.WorkbookFileName() != file) result = 1;
    }
    hxSetUserPrompts(previous);
  }
  hxUnregisterProgramUnits();
  return result;
}
