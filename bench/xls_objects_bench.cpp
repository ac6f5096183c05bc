// Loads and saves as XLS the objects workbook (20,000 comments, 1,000 pictures of 50 distinct
// images, 2,000 conditional-format rules) and reports time and peak memory next to the peers
// installed on the machine, in the same run: LibreOffice converting it to XLS and python3-xlrd
// opening it.
//
//   xls_objects_bench [FILE [RUNS]]  the workbook FILE (default /tmp/xls_objects_bench/objects.xls),
//                                    made when missing from tools/make_xlsx_objects_bench_file.py's
//                                    XLSX by LibreOffice when soffice is installed, else by our own
//                                    writer; each figure is the median of RUNS runs (default 3)
//   xls_objects_bench --run FILE     one load and one save as XLS in this process
//   xls_objects_bench --make XLSX    the XLSX loaded and saved as XLS beside it by our writer
//
// Each run is a process of its own, so that the peak resident set is that of one run.
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/spreadsheet_units.h"

#include "bench/bench_measures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int RunOnce(int argc, char** argv, const char* AMode, const char* AFileName)
{
  QGuiApplication app(argc, argv);
  RegisterSpreadsheetUnits();
  const QString fileName = QString::fromLocal8Bit(AFileName);
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  if (std::strcmp(AMode, "--make") == 0) {
    spreadSheet->LoadFromFile(fileName);
    spreadSheet->SaveToFile(QFileInfo(fileName).path() + u'/' + QFileInfo(fileName).completeBaseName() + QStringLiteral(".xls"));
    std::_Exit(0);
  }
  auto start = std::chrono::steady_clock::now();
  spreadSheet->LoadFromFile(fileName);
  const double load = Seconds(start);
  long containers = 0, rules = 0;
  for (int i = 0; i < spreadSheet->SheetCount(); ++i) {
    containers += spreadSheet->Sheet(i)->Containers().Count();
    if (auto* view = dynamic_cast<ThxSpreadSheetTableView*>(spreadSheet->Sheet(i))) rules += view->ConditionalFormatting().RuleCount();
  }
  const long images = long(spreadSheet->SharedImages().Count());
  const QString target = QDir::tempPath() + QStringLiteral("/xls_objects_bench_%1.xls").arg(getpid());
  start = std::chrono::steady_clock::now();
  spreadSheet->SaveToFile(target);
  const double save = Seconds(start);
  QFile::remove(target);
  // For the parent: load and save seconds, peak KiB, containers, shared images, rules.
  std::printf("%.3f %.3f %ld %ld %ld %ld\n", load, save, StatusKb("VmHWM"), containers, images, rules);
  std::fflush(stdout);
  std::_Exit(0);  // freeing the workbook is not part of the measurement
}

struct Measure {
  bool Ok = false;
  double Load = 0, Save = 0;
  long PeakKb = 0, Containers = 0, Images = 0, Rules = 0;
};

Measure RunOurs(const char* ASelf, const std::string& AFile)
{
  Measure result;
  std::string line;
  result.Ok = hxBenchFirstLine(hxBenchSelfCommand(ASelf, "--run", AFile), line) &&
              std::sscanf(line.c_str(), "%lf %lf %ld %ld %ld %ld", &result.Load, &result.Save, &result.PeakKb,
                          &result.Containers, &result.Images, &result.Rules) == 6;
  return result;
}

// The median of ARuns runs by the time AKey gives (a failed run is the result).
template <class T, class F, class K>
T Median(int ARuns, F AMeasure, K AKey)
{
  std::vector<T> runs;
  for (int i = 0; i < ARuns; ++i) {
    runs.push_back(AMeasure());
    if (!runs.back().Ok) return runs.back();
  }
  std::sort(runs.begin(), runs.end(), [&](const T& A, const T& B) { return AKey(A) < AKey(B); });
  return runs[runs.size() / 2];
}

double MiB(long AKb) { return double(AKb) / 1024.0; }
bool Installed(const char* APath) { return access(APath, X_OK) == 0; }

}  // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc == 3 && (std::strcmp(argv[1], "--run") == 0 || std::strcmp(argv[1], "--make") == 0)) return RunOnce(1, argv, argv[1], argv[2]);
  if (argc > 1 && argv[1][0] == '-') {
    std::printf("usage: %s [FILE [RUNS]] | --run FILE | --make XLSX\n", argv[0]);
    return std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ? 0 : 2;
  }
  const std::string file = argc > 1 ? argv[1] : "/tmp/xls_objects_bench/objects.xls";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const QFileInfo info(QString::fromStdString(file));
  const std::string dir = info.absolutePath().toStdString();
  const bool haveSoffice = Installed("/usr/bin/soffice");
  if (!info.exists()) {
    QDir().mkpath(QString::fromStdString(dir));
    const std::string xlsx = dir + '/' + info.completeBaseName().toStdString() + ".xlsx";
    std::printf("writing %s from %s%s\n", file.c_str(), xlsx.c_str(), haveSoffice ? " with LibreOffice" : " with our writer");
    const std::string generate = "/usr/bin/python3 '" HX_BENCH_SOURCE_DIR "/tools/make_xlsx_objects_bench_file.py' '" + xlsx + "'";
    if (!QFile::exists(QString::fromStdString(xlsx)) && std::system(generate.c_str()) != 0) {
      std::fprintf(stderr, "the generator failed\n");
      return 1;
    }
    const bool made = haveSoffice && hxBenchRunProgram({"/usr/bin/soffice", "--headless", "--convert-to", "xls", "--outdir", dir, xlsx}).Ok;
    if (!made && std::system((std::string(argv[0]) + " --make '" + xlsx + "'").c_str()) != 0) return 1;
  }
  double load[3] = {};
  if (getloadavg(load, 3) > 0) std::printf("load average %.2f %.2f %.2f; median of %d runs\n", load[0], load[1], load[2], runs);
  const Measure ours = Median<Measure>(runs, [&] { return RunOurs(argv[0], file); }, [](const Measure& M) { return M.Load + M.Save; });
  if (!ours.Ok) {
    std::printf("ours failed\n");
    return 1;
  }
  std::printf("%-26s load %6.3f s, save %6.3f s, peak %6.1f MiB; %ld objects, %ld shared images, %ld rules\n", "ours", ours.Load, ours.Save,
              MiB(ours.PeakKb), ours.Containers, ours.Images, ours.Rules);
  auto peer = [&](const char* ALabel, double AOurs, const std::vector<std::string>& AArguments) {
    const hxBenchRun m = Median<hxBenchRun>(runs, [&] { return hxBenchRunProgram(AArguments); }, [](const hxBenchRun& R) { return R.Seconds; });
    if (!m.Ok) {
      std::printf("%-26s failed\n", ALabel);
      return;
    }
    std::printf("%-26s %6.3f s, peak %6.1f MiB; ours is %.1fx faster\n", ALabel, m.Seconds, MiB(m.PeakKb), AOurs > 0 ? m.Seconds / AOurs : 0.0);
  };
  if (std::system("/usr/bin/python3 -c 'import xlrd' 2>/dev/null") == 0)
    peer("xlrd open_workbook", ours.Load, {"/usr/bin/python3", "-c", "import sys, xlrd; xlrd.open_workbook(sys.argv[1])", file});
  if (haveSoffice)
    peer("soffice --convert-to xls", ours.Load + ours.Save, {"/usr/bin/soffice", "--headless", "--convert-to", "xls", "--outdir", dir + "/lo_out", file});
  else
    std::printf("%-26s not installed\n", "soffice");
  return 0;
}
