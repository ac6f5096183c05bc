// Creates 1,000,000 numeric cells through the model (1000 x 1000 and 100,000 x 10), reads them
// back row by row, and reports the times and the memory per cell beyond the empty workbook (the
// heap and pool blocks taken, and the growth of the resident set).
#include "spreadsheet/core/model/workbook/spreadsheet_block_pool.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"

#include "bench/bench_measures.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

long PeakRssKb()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The heap in use plus the blocks cut from the cell and row pools' slabs (the large slabs are mapped
// outside the heap).
size_t HeapInUse()
{
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd + hxSpreadSheetBlockPoolBytes();
}

// The resident set now, from /proc (0 where there is none).
size_t ResidentBytes()
{
  size_t pages = 0, resident = 0;
  if (FILE* file = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(file, "%zu %zu", &pages, &resident) != 2) resident = 0;
    std::fclose(file);
  }
  return resident * size_t(sysconf(_SC_PAGESIZE));
}

void Run(int ARows, int AColumns)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& sheet = *spreadSheet->ActiveSheetAsTable();
  const size_t before = HeapInUse();
  const size_t residentBefore = ResidentBytes();

  auto start = std::chrono::steady_clock::now();
  spreadSheet->BeginUpdate();
  for (int r = 0; r < ARows; ++r)
    for (int c = 0; c < AColumns; ++c) sheet.CreateCell(r, c)->SetAsFloat(r + c * 0.5);
  spreadSheet->EndUpdate();
  const double create = Seconds(start);
  const size_t after = HeapInUse();
  const size_t residentAfter = ResidentBytes();

  start = std::chrono::steady_clock::now();
  double sum = 0;
  long count = 0;
  for (int p = 0; p < sheet.Rows().Count(); ++p) {
    auto* row = static_cast<ThxSpreadSheetTableRow*>(sheet.Rows().ItemAt(p));
    for (ThxSpreadSheetCell* cell = row->FirstCell(); cell; cell = cell->Next()) {
      sum += cell->AsFloat();
      ++count;
    }
  }
  const double read = Seconds(start);

  start = std::chrono::steady_clock::now();
  double sum2 = 0;
  for (int r = 0; r < ARows; ++r)
    for (int c = 0; c < AColumns; ++c) sum2 += sheet.GetCell(r, c)->AsFloat();
  const double lookup = Seconds(start);

  const long cells = long(ARows) * AColumns;
  std::printf("%7d x %5d: create %.3f s, read in order %.3f s, read by position %.3f s, %.1f bytes/cell "
              "(resident set %.1f), cells %ld, checksum %.0f/%.0f\n",
              ARows, AColumns, create, read, lookup, double(after - before) / double(cells),
              double(residentAfter - residentBefore) / double(cells), count, sum, sum2);
  start = std::chrono::steady_clock::now();
  spreadSheet.reset();
  std::printf("                 free %.3f s\n", Seconds(start));
}

}  // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Each shape runs in a process of its own ("rows columns" as arguments), so that freed cell blocks
  // kept for reuse do not hide the memory of the second run.
  if (argc == 3) {
    QGuiApplication app(argc, argv);
    const long before = PeakRssKb();
    Run(std::atoi(argv[1]), std::atoi(argv[2]));
    std::printf("                 peak resident set %ld KB (%ld KB before the cells)\n", PeakRssKb(), before);
    return 0;
  }
  int result = 0;
  for (const char* shape : {" 1000 1000", " 100000 10"}) result |= std::system((std::string(argv[0]) + shape).c_str());
  return result;
}
