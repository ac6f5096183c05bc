// Start-up of the program to its first painted window on the offscreen platform: without a file
// and with the 1,000,000-cell XLSX workbook.
//
//   app_startup_bench [DIR [RUNS]]  the workbook cells_1m.xlsx in DIR (default /tmp/xlsx_load_bench),
//                                   written by tools/make_xlsx_bench_files.py when missing; each
//                                   figure is the best of RUNS starts (default 3)
//   app_startup_bench --once [FILE] one start in this process: prints the seconds from the start of
//                                   main until the window's first paint
//
// Every start runs in a process of its own, as the program starts.
#include "app/application.h"
#include "app/spreadsheet_rl_form.h"
#include "spreadsheet/spreadsheet_units.h"

#include "bench/bench_measures.h"
#include "bench/view_bench_support.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

int StartOnce(int argc, char** argv, const char* AFileName)
{
  const auto start = std::chrono::steady_clock::now();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The settings folder of a throw-away home, so that the user's own stays untouched.
  QTemporaryDir home;
  ::setenv("HOME", home.path().toLocal8Bit().constData(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  int one = 1;
  ThxApplication app(one, argv);
  RegisterSpreadsheetUnits();
  {
    QStringList parameters{QString::fromLocal8Bit(argv[0])};
    if (AFileName) parameters << QString::fromLocal8Bit(AFileName);
    TSpreadSheetRLForm window(parameters);
    hxBenchFirstPaint watch(start);
    window.installEventFilter(&watch);
    window.show();
    app.exec();
    std::printf("%.4f\n", watch.Elapsed);
  }
  UnregisterSpreadsheetUnits();
  return 0;
}

double BestOf(const std::string& ACommand, int ARuns)
{
  double best = -1;
  for (int i = 0; i < ARuns; ++i) {
    FILE* pipe = ::popen(ACommand.c_str(), "r");
    if (!pipe) return -1;
    double seconds = -1;
    if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
    if (::pclose(pipe) != 0 || seconds < 0) return -1;
    best = best < 0 ? seconds : std::min(best, seconds);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc >= 2 && std::string(argv[1]) == "--once") return StartOnce(argc, argv, argc >= 3 ? argv[2] : nullptr);

  const std::string dir = argc > 1 ? argv[1] : "/tmp/xlsx_load_bench";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string workbook = dir + "/cells_1m.xlsx";
  if (::access(workbook.c_str(), R_OK) != 0) {
    const std::string command = "/usr/bin/python3 '" HX_BENCH_SOURCE_DIR "/tools/make_xlsx_bench_files.py' '" + dir + "'";
    if (std::system(command.c_str()) != 0) return 2;
  }
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 2;
  self[n] = '\0';
  const std::string program = std::string("'") + self + "' --once";
  const double empty = BestOf(program, runs);
  const double withFile = BestOf(program + " '" + workbook + "'", runs);
  std::printf("start-up to the first paint, best of %d (offscreen)\n", runs);
  std::printf("  without a file        %8.3f s   (goal 0.5 s)\n", empty);
  std::printf("  cells_1m.xlsx         %8.3f s   (goal 1.5 s)\n", withFile);
  return empty < 0 || withFile < 0 ? 1 : 0;
}
