// Loads and saves a workbook of 20,000 comments, 1,000 pictures of 50 distinct images and 2,000
// conditional-format rules, and
// reports the times and peak memory next to openpyxl loading it and LibreOffice converting it
// (each peer only when installed).
//
//   xlsx_objects_bench [FILE [RUNS]]  the workbook FILE (default /tmp/xlsx_objects_bench/objects.xlsx),
//                                     written by tools/make_xlsx_objects_bench_file.py when missing;
//                                     each measurement is the best of RUNS runs (default 3)
//   xlsx_objects_bench --run FILE     one load and one save in this process (used by the run above)
//
// With XLSX_OBJECTS_KEEP=path, the workbook as saved is kept there.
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

namespace {

int RunOnce(int argc, char** argv, const char* AFileName)
{
  QGuiApplication app(argc, argv);
  RegisterSpreadsheetUnits();
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  auto start = std::chrono::steady_clock::now();
  spreadSheet->LoadFromFile(QString::fromLocal8Bit(AFileName));
  const double load = Seconds(start);
  long containers = 0, rules = 0;
  for (int i = 0; i < spreadSheet->SheetCount(); ++i) {
    containers += spreadSheet->Sheet(i)->Containers().Count();
    if (auto* view = dynamic_cast<ThxSpreadSheetTableView*>(spreadSheet->Sheet(i))) rules += view->ConditionalFormatting().RuleCount();
  }
  const long images = long(spreadSheet->SharedImages().Count());
  const long distinctImages = long(spreadSheet->SharedImages().ItemCount());
  const QString target = QDir::tempPath() + QStringLiteral("/xlsx_objects_bench_%1.xlsx").arg(getpid());
  start = std::chrono::steady_clock::now();
  spreadSheet->SaveToFile(target);
  const double save = Seconds(start);
  // A copy of what was saved, for tools/check_xlsx_objects_with_libreoffice.sh.
  if (const QByteArray keep = qgetenv("XLSX_OBJECTS_KEEP"); !keep.isEmpty()) {
    QFile::remove(QString::fromLocal8Bit(keep));
    QFile::copy(target, QString::fromLocal8Bit(keep));
  }
  QFile::remove(target);
  // Machine-readable for the parent: load and save seconds, peak KiB, containers, picture
  // references to shared images, conditional-format rules, distinct shared images.
  std::printf("%.3f %.3f %ld %ld %ld %ld %ld\n", load, save, StatusKb("VmHWM"), containers, images, rules, distinctImages);
  std::fflush(stdout);
  std::_Exit(0);
}

struct Measure {
  bool Ok = false;
  double Load = 0, Save = 0;
  long PeakKb = 0, Containers = 0, Images = 0, Rules = 0, DistinctImages = 0;
};

Measure RunOurs(const char* ASelf, const std::string& AFile)
{
  Measure result;
  std::string line;
  result.Ok = hxBenchFirstLine(hxBenchSelfCommand(ASelf, "--run", AFile), line) &&
              std::sscanf(line.c_str(), "%lf %lf %ld %ld %ld %ld %ld", &result.Load, &result.Save, &result.PeakKb,
                          &result.Containers, &result.Images, &result.Rules, &result.DistinctImages) == 7;
  return result;
}

// A peer program: its wall-clock time and peak resident set.
Measure RunPeer(const std::vector<std::string>& AArguments)
{
  const hxBenchRun run = hxBenchRunProgram(AArguments);
  Measure result;
  result.Ok = run.Ok;
  result.Load = run.Seconds;
  result.PeakKb = run.PeakKb;
  return result;
}

template <class F>
Measure Best(int ARuns, F AMeasure)
{
  Measure best;
  for (int i = 0; i < ARuns; ++i) {
    const Measure m = AMeasure();
    if (!m.Ok) return m;
    if (!best.Ok || m.Load + m.Save < best.Load + best.Save) best = m;
  }
  return best;
}

double MiB(long AKb) { return double(AKb) / 1024.0; }

}  // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc == 3 && std::strcmp(argv[1], "--run") == 0) return RunOnce(1, argv, argv[2]);
  if (argc > 1 && argv[1][0] == '-') {
    std::printf("usage: %s [FILE [RUNS]] | --run FILE\n", argv[0]);
    return std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ? 0 : 2;
  }
  const std::string file = argc > 1 ? argv[1] : "/tmp/xlsx_objects_bench/objects.xlsx";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  if (!QFile::exists(QString::fromStdString(file))) {
    QDir().mkpath(QFileInfo(QString::fromStdString(file)).absolutePath());
    std::printf("writing the workbook %s\n", file.c_str());
    const std::string command = "/usr/bin/python3 '" HX_BENCH_SOURCE_DIR "/tools/make_xlsx_objects_bench_file.py' '" + file + "'";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "the generator failed\n");
      return 1;
    }
  }
  double load[3] = {};
  if (getloadavg(load, 3) > 0) std::printf("load average %.2f %.2f %.2f; best of %d runs\n", load[0], load[1], load[2], runs);
  const Measure ours = Best(runs, [&] { return RunOurs(argv[0], file); });
  if (!ours.Ok) {
    std::printf("ours failed\n");
    return 1;
  }
  std::printf("ours:      load %6.3f s, save %6.3f s, peak %6.1f MiB, %ld objects, %ld pictures of %ld shared images, %ld rules\n",
              ours.Load, ours.Save, MiB(ours.PeakKb), ours.Containers, ours.Images, ours.DistinctImages, ours.Rules);
  double fastest = 0;
  if (access("/usr/bin/python3", X_OK) == 0) {
    const Measure openpyxl =
      Best(runs, [&] { return RunPeer({"/usr/bin/python3", "-c", "import sys, openpyxl; openpyxl.load_workbook(sys.argv[1])", file}); });
    if (openpyxl.Ok) {
      std::printf("openpyxl:  load %6.3f s,                peak %6.1f MiB\n", openpyxl.Load, MiB(openpyxl.PeakKb));
      fastest = openpyxl.Load;
    } else
      std::printf("openpyxl:  not installed or failed\n");
  }
  if (access("/usr/bin/soffice", X_OK) == 0) {
    const std::string out = QDir::tempPath().toStdString() + "/xlsx_objects_bench_lo";
    const Measure office =
      Best(1, [&] { return RunPeer({"/usr/bin/soffice", "--headless", "--convert-to", "xlsx", "--outdir", out, file}); });
    if (office.Ok) {
      std::printf("soffice:   convert %6.3f s,             peak %6.1f MiB\n", office.Load, MiB(office.PeakKb));
      fastest = fastest > 0 ? std::min(fastest, office.Load) : office.Load;
    }
    QDir(QString::fromStdString(out)).removeRecursively();
  } else
    std::printf("soffice:   not installed\n");
  if (fastest > 0) std::printf("ours (load and save) is %.1fx faster than the faster peer\n", fastest / (ours.Load + ours.Save));
  return 0;
}
