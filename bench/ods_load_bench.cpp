// Loads the 1,000,000-cell benchmark workbook saved as ODS by LibreOffice and reports the load time
// and peak memory next to Gnumeric's ssconvert and LibreOffice converting the same file to CSV.
//
//   ods_load_bench [DIR [RUNS]]  the workbook DIR/cells_1m.ods (default DIR /tmp/ods_load_bench);
//                                when missing, the XLSX benchmark workbook is written by
//                                tools/make_xlsx_bench_files.py and saved as ODS by LibreOffice
//                                once. Each measurement is the best of RUNS runs (default 3),
//                                ours and the peers' taking turns run by run.
//   ods_load_bench --load FILE   one load through the control's load frame in this process (used by
//                                the run above)
//
// Each load runs in a process of its own, so that the peak resident set is that of one load.
// LibreOffice runs with a profile of its own under DIR, so that no other instance takes the job.
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/spreadsheet_units.h"

#include "bench/load_bench_support.h"

#include <QFile>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const char* const kSoffice = "/usr/lib/libreoffice/program/soffice";
const char* const kSsconvert = "/usr/bin/ssconvert";


using Measure = hxBenchLoadMeasure;

Measure RunOurs(const char* ASelf, const std::string& AFile) { return hxBenchRunOwnLoad(ASelf, "--load", AFile); }

Measure RunProgram(const std::vector<std::string>& AArguments)
{
  const hxBenchRun run = hxBenchRunProgram(AArguments);
  Measure result;
  result.Ok = run.Ok;
  result.Seconds = run.Seconds;
  result.PeakKb = run.PeakKb;
  return result;
}

std::vector<std::string> SofficeArguments(const std::string& ADir, const char* AFilter, const std::string& AFile)
{
  return {kSoffice, "-env:UserInstallation=file://" + ADir + "/lo_profile", "--headless", "--norestore", "--convert-to", AFilter,
          "--outdir", ADir + "/out", AFile};
}

double MiB(long AKb) { return double(AKb) / 1024.0; }

}  // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc == 3 && std::strcmp(argv[1], "--load") == 0) hxBenchLoadOnce(1, argv, argv[2]);
  if (argc > 1 && argv[1][0] == '-') {  // an option we do not know, "--help" among them: never a directory
    std::printf("usage: %s [DIR [RUNS]] | --load FILE\n", argv[0]);
    return std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ? 0 : 2;
  }
  const std::string dir = argc > 1 ? argv[1] : "/tmp/ods_load_bench";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string file = dir + "/cells_1m.ods";
  const bool haveSoffice = access(kSoffice, X_OK) == 0;
  if (!QFile::exists(QString::fromStdString(file))) {
    if (!haveSoffice) {
      std::fprintf(stderr, "%s is missing and LibreOffice (%s) is not installed to make it\n", file.c_str(), kSoffice);
      return 1;
    }
    std::printf("writing the workbook into %s\n", dir.c_str());
    const std::string command = "/usr/bin/python3 '" HX_BENCH_SOURCE_DIR "/tools/make_xlsx_bench_files.py' '" + dir + "'";
    if (std::system(command.c_str()) != 0 || !RunProgram(SofficeArguments(dir, "ods", dir + "/cells_1m.xlsx")).Ok ||
        std::rename((dir + "/out/cells_1m.ods").c_str(), file.c_str()) != 0) {
      std::fprintf(stderr, "making the workbook failed\n");
      return 1;
    }
  }
  double load[3] = {};
  if (getloadavg(load, 3) > 0) std::printf("load average %.2f %.2f %.2f; best of %d runs, ours and the peers taking turns\n", load[0], load[1], load[2], runs);
  // The loads take turns run by run, so that a change in the machine's load falls on all of them alike.
  const bool haveSsconvert = access(kSsconvert, X_OK) == 0;
  const std::string csv = dir + "/ssconvert_out.csv";
  auto better = [](Measure& ABest, const Measure& AMeasure) {
    if (!AMeasure.Ok) ABest.Ok = false;
    else if (ABest.Seconds == 0 || AMeasure.Seconds < ABest.Seconds) ABest = AMeasure;
  };
  Measure ours, ssconvert, soffice;
  ours.Ok = ssconvert.Ok = soffice.Ok = true;
  for (int i = 0; i < runs; ++i) {
    if (ours.Ok) better(ours, RunOurs(argv[0], file));
    if (haveSsconvert && ssconvert.Ok) better(ssconvert, RunProgram({kSsconvert, file, csv}));
    if (haveSoffice && soffice.Ok) better(soffice, RunProgram(SofficeArguments(dir, "csv", file)));
  }
  std::remove(csv.c_str());
  std::remove((dir + "/out/cells_1m.csv").c_str());
  if (!ours.Ok) {
    std::printf("cells_1m.ods   load failed\n");
    return 1;
  }
  std::printf("cells_1m.ods   load:      %6.3f s, peak %6.1f MiB (%6.1f MiB above the %5.1f MiB before), %ld cells\n", ours.Seconds,
              MiB(ours.PeakKb), MiB(ours.PeakKb - ours.BeforeKb), MiB(ours.BeforeKb), ours.Cells);
  auto compare = [&](const char* ALabel, const Measure& AOther) {
    if (!AOther.Ok) {
      std::printf("cells_1m.ods   %s failed\n", ALabel);
      return;
    }
    std::printf("cells_1m.ods   %-10s %6.3f s, peak %6.1f MiB; ours is %.1fx faster with %.1fx the memory\n", ALabel, AOther.Seconds,
                MiB(AOther.PeakKb), ours.Seconds > 0 ? AOther.Seconds / ours.Seconds : 0.0,
                AOther.PeakKb > 0 ? double(ours.PeakKb) / double(AOther.PeakKb) : 0.0);
  };
  if (haveSsconvert)
    compare("ssconvert:", ssconvert);
  else
    std::printf("cells_1m.ods   ssconvert: not installed\n");
  if (haveSoffice)
    compare("soffice:", soffice);
  else
    std::printf("cells_1m.ods   soffice:   not installed\n");
  return 0;
}
