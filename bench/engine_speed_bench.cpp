// The engine's speed in one table: for each job, our figure, each peer's figure and the goal, all
// taken in the same run. Our figures come from the other bench programs of this build tree, each
// run as a process of its own (formula_bench, formula_parse_bench, xlsx_load_bench, xlsx_save_bench,
// app_startup_bench, xls_bench, ods_load_bench, interchange_bench); the peers are Gnumeric's
// ssconvert, LibreOffice (soffice --headless --convert-to csv or html, with a profile of its own
// made before the timing), HyperFormula under node (bench/hyperformula_edit.mjs; npm installs it
// into DIR/node when it is missing there) and python3-xlrd.
//
//   engine_speed_bench [--quick] [--runs N] [DIR]
//     DIR       the workbooks and the peers' output (default /tmp/engine_speed_bench); the workbooks
//               are made when missing: the XLSX ones by tools/make_engine_bench_files.py, the others
//               as the benches they come from make theirs (see below)
//     --runs N  rounds (default 3): every round runs each job once, ours and the peers' in turn,
//               and each figure of the table is the median of the rounds
//     --quick   one round
//
// Every command is printed the first time it runs, and the load average with each round. A peer
// (or one of our programs, or a workbook that cannot be made) that is missing or fails is reported
// in its row and does not stop the run. Memory is the peak resident set of the whole process; a
// peer's memory per formula is its peak on formulas_600k.xlsx minus its peak on the same inputs
// without the formulas, over 600,000.
//
// How the rows are taken: the loads are xlsx_load_bench --load (the load as it times it, and the
// whole process) beside the peers converting the same file to CSV, which writes the calculated
// values (the bench checks that the formulas' CSV holds them: the file keeps no results); memory,
// the edits and recalculation are formula_bench's mixed and simple workbooks (HyperFormula builds
// the mixed one and makes the same edits; the checksums compare the values); the first parse is
// formula_parse_bench's; the save is xlsx_save_bench's own 1,000,000 cells, and Gnumeric's is its
// conversion of cells_1m.xlsx to XLSX less its conversion of the same file to GLPK (a few lines of
// the workbook's solver settings: a load that writes almost nothing), round by round.
// The last three rows set our timed load or conversion beside the peer's whole process, as the
// benches they come from do:
// - XLS load: xls_bench --load of rows_65000.xls (xls_bench's 975,000 cells, written by xls_bench
//   --make and saved again by LibreOffice when it is there) beside python3-xlrd's open_workbook;
// - ODS load: ods_load_bench --load of cells_1m.ods (cells_1m.xlsx saved as ODS by LibreOffice)
//   beside LibreOffice converting it to CSV;
// - HTML conversion: interchange_bench --convert of book.xml (its 200,000-cell sheet as XML
//   Spreadsheet 2003, written by interchange_bench --make) read and saved as HTML, beside
//   LibreOffice converting it to HTML.
#include "bench/bench_measures.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr double GFormulas = 600000;

// One finished process: whether it ran and ended with 0, its wall-clock seconds, peak resident set
// (KiB), what it printed on its standard output, and why it failed.
struct TProcess {
  bool Ok = false;
  double Seconds = 0;
  long PeakKb = 0;
  std::string Output, Failure;
};

std::string Quoted(const std::string& AText)
{
  if (!AText.empty() && AText.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-=:+,") ==
                            std::string::npos)
    return AText;
  std::string result = "'";
  for (char c : AText) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + '\'';
}

std::string CommandLine(const std::vector<std::string>& AArguments)
{
  std::string result;
  for (const std::string& item : AArguments) {
    if (!result.empty()) result += ' ';
    result += Quoted(item);
  }
  return result;
}

std::string FirstLine(const std::string& AText)
{
  const size_t start = AText.find_first_not_of("\r\n");
  if (start == std::string::npos) return std::string();
  return AText.substr(start, AText.find_first_of("\r\n", start) - start);
}

std::string ReadFile(const std::string& AFileName)
{
  std::string result;
  if (FILE* f = std::fopen(AFileName.c_str(), "rb")) {
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) result.append(buffer, n);
    std::fclose(f);
  }
  return result;
}

std::string GErrorFile;  // where a child's standard error goes, read back when it fails

// Runs AArguments[0] (an absolute path) with its arguments, printing the command the first time it
// is run; its standard output is kept, its standard error only read back when it fails.
TProcess Run(const std::vector<std::string>& AArguments)
{
  static std::set<std::string> printed;
  const std::string command = CommandLine(AArguments);
  if (printed.insert(command).second) std::printf("  $ %s\n", command.c_str());
  TProcess result;
  int out[2];
  if (pipe(out) != 0) {
    result.Failure = "no pipe";
    return result;
  }
  std::fflush(stdout);  // the child must not write out our buffered lines again
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int err = open(GErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out[1], 1);
    dup2(err, 2);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    for (const std::string& item : AArguments) argv.push_back(const_cast<char*>(item.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  if (pid < 0) {
    close(out[0]);
    result.Failure = "could not start";
    return result;
  }
  char buffer[65536];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;)
    if (n > 0) result.Output.append(buffer, size_t(n));
    else if (errno != EINTR) break;
  close(out[0]);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.Seconds = Seconds(start);
  result.PeakKb = usage.ru_maxrss;
  result.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!result.Ok) {
    const std::string error = FirstLine(ReadFile(GErrorFile));
    result.Failure = WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                         : "exit code " + std::to_string(WEXITSTATUS(status));
    if (!error.empty()) result.Failure += ": " + error.substr(0, 160);
  }
  return result;
}

// A program on the PATH; empty when there is none.
std::string FindProgram(const char* AName)
{
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= rest.size();) {
    size_t end = rest.find(':', start);
    if (end == std::string::npos) end = rest.size();
    const std::string candidate = rest.substr(start, end - start) + '/' + AName;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::string();
}

bool Exists(const std::string& APath)
{
  struct stat info{};
  return stat(APath.c_str(), &info) == 0;
}

// The number that follows ALabel in AText (NaN when there is none).
double After(const std::string& AText, const std::string& ALabel)
{
  const size_t at = AText.find(ALabel);
  if (at == std::string::npos) return NAN;
  const char* start = AText.c_str() + at + ALabel.size();
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  return end == start ? NAN : value;
}

// The number just before ALabel in AText (NaN when there is none).
double Before(const std::string& AText, const std::string& ALabel)
{
  size_t end = AText.find(ALabel);
  if (end == std::string::npos) return NAN;
  while (end > 0 && AText[end - 1] == ' ') --end;
  size_t start = end;
  while (start > 0 && (std::isdigit((unsigned char)AText[start - 1]) || std::strchr(".-+e", AText[start - 1]))) --start;
  return start == end ? NAN : std::strtod(AText.substr(start, end - start).c_str(), nullptr);
}

// The value of " AKey=value" in a line of such pairs.
std::string Field(const std::string& AText, const std::string& AKey)
{
  const std::string key = AKey + '=';
  size_t at = AText.rfind(key, 0) == 0 ? 0 : AText.find(' ' + key);
  if (at == std::string::npos) return std::string();
  at += at == 0 ? key.size() : key.size() + 1;
  return AText.substr(at, AText.find_first_of(" \r\n", at) - at);
}

// The figures of the run, each with its value of every round, and the failures of the jobs.
struct TFigure {
  std::string Name;
  std::vector<double> Values;
};
std::vector<TFigure> GFigures;
std::vector<std::pair<std::string, std::string>> GFailures;  // job, why
std::vector<std::pair<std::string, std::string>> GTexts;     // name, last text seen (checksums)

void Add(const std::string& AName, double AValue)
{
  if (std::isnan(AValue)) return;
  auto it = std::find_if(GFigures.begin(), GFigures.end(), [&](const TFigure& f) { return f.Name == AName; });
  if (it == GFigures.end()) it = GFigures.insert(GFigures.end(), TFigure{AName, {}});
  it->Values.push_back(AValue);
}

// The text kept under AName in AList, made empty when there is none.
std::string& Entry(std::vector<std::pair<std::string, std::string>>& AList, const std::string& AName)
{
  for (auto& [name, text] : AList)
    if (name == AName) return text;
  return AList.emplace_back(AName, std::string()).second;
}

std::string Lookup(const std::vector<std::pair<std::string, std::string>>& AList, const std::string& AName)
{
  for (const auto& [name, text] : AList)
    if (name == AName) return text;
  return std::string();
}

void Fail(const std::string& AJob, const std::string& AWhy) { Entry(GFailures, AJob) = AWhy; }
std::string Failure(const std::string& AJob) { return Lookup(GFailures, AJob); }
void SetText(const std::string& AName, const std::string& AText) { Entry(GTexts, AName) = AText; }
std::string Text(const std::string& AName) { return Lookup(GTexts, AName); }

double Median(const std::string& AName)
{
  for (const TFigure& f : GFigures)
    if (f.Name == AName && !f.Values.empty()) {
      std::vector<double> values = f.Values;
      std::sort(values.begin(), values.end());
      const size_t n = values.size();
      return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }
  return NAN;
}

// Why the figures of the row being printed are missing, each once.
std::vector<std::string> GRowNotes;

// AValue in APrintf's form, or "n/a" with why the job AJob gave no figure among the row's notes.
std::string Show(const std::string& AJob, double AValue, const char* APrintf)
{
  if (std::isnan(AValue)) {
    const std::string why = Failure(AJob), note = AJob + ": " + (why.empty() ? "no figure" : why);
    if (std::find(GRowNotes.begin(), GRowNotes.end(), note) == GRowNotes.end()) GRowNotes.push_back(note);
    return "n/a";
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, APrintf, AValue);
  return buffer;
}

// The figure AJob + ": " + AWhat, median of the rounds.
std::string Show(const std::string& AJob, const std::string& AWhat, const char* APrintf)
{
  return Show(AJob, Median(AJob + ": " + AWhat), APrintf);
}

std::string Verdict(bool AMet, bool AKnown) { return !AKnown ? "not measured" : AMet ? "met" : "not met"; }

// Ends a row of the table with its notes.
void EndRow()
{
  std::string notes;
  for (const std::string& note : GRowNotes) {
    if (!notes.empty()) notes += "; ";
    notes += note;
  }
  std::printf(" %s |\n", notes.c_str());
  GRowNotes.clear();
}

void PrintLoadAverage(const char* AWhen)
{
  double load[3] = {};
  if (getloadavg(load, 3) == 3) std::printf("load average %s: %.2f %.2f %.2f\n", AWhen, load[0], load[1], load[2]);
}

// The last line of a CSV a peer wrote for formulas_600k.xlsx holds the formulas' values: the peer
// calculated them (the workbook keeps no results).
bool HoldsCalculatedValues(const std::string& ACsv)
{
  std::string text = ReadFile(ACsv);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const std::string last = text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
  return std::count(last.begin(), last.end(), ',') == 7 && last.find(",,") == std::string::npos && last.back() != ',';
}

struct TSetup {
  std::string Dir, Out, Bin, Ssconvert, Soffice, LibreOfficeProfile, Node, NodeDir;
  std::string Xlrd;           // a python3 that imports xlrd; empty when there is none
  bool HyperFormula = false;  // node is there, and HyperFormula under NodeDir
  bool Xls = false, Ods = false, Book = false;  // the workbooks of the XLS, ODS and HTML rows are there
};

// The jobs of the rows taken from xls_bench, ods_load_bench and interchange_bench.
const char* const GXlsOurs = "ours rows_65000.xls";
const char* const GXlsPeer = "xlrd rows_65000.xls";
const char* const GOdsOurs = "ours cells_1m.ods";
const char* const GOdsPeer = "LibreOffice cells_1m.ods";
const char* const GHtmlOurs = "ours book.xml to HTML";
const char* const GHtmlPeer = "LibreOffice book.xml to HTML";

// Runs our bench program AProgram of this build tree with AArguments for the job AJob: false, with
// the job's failure kept, when it is not built or fails.
bool RunOurs(const TSetup& ASetup, const char* AProgram, std::vector<std::string> AArguments, const std::string& AJob,
             TProcess& AProcess)
{
  const std::string program = ASetup.Bin + '/' + AProgram;
  if (!Exists(program)) {
    Fail(AJob, std::string(AProgram) + " is not built");
    return false;
  }
  AArguments.insert(AArguments.begin(), program);
  AProcess = Run(AArguments);
  if (!AProcess.Ok) Fail(AJob, AProcess.Failure);
  return AProcess.Ok;
}

// One load of AFile by AProgram --load, which prints the line of bench/load_bench_support.h.
void RunOurLoad(const TSetup& ASetup, const char* AFile, const char* AProgram = "xlsx_load_bench")
{
  const std::string job = std::string("ours ") + AFile;
  TProcess p;
  if (!RunOurs(ASetup, AProgram, {"--load", ASetup.Dir + '/' + AFile}, job, p)) return;
  double seconds = 0;
  long peak = 0, before = 0, cells = 0;
  if (std::sscanf(FirstLine(p.Output).c_str(), "%lf %ld %ld %ld", &seconds, &peak, &before, &cells) != 4)
    return Fail(job, "unexpected output: " + FirstLine(p.Output));
  Add(job + ": load s", seconds);
  Add(job + ": whole s", p.Seconds);
  Add(job + ": peak MiB", double(std::max(peak, p.PeakKb)) / 1024);
  Add(job + ": cells", double(cells));
}

void RunSsconvert(const TSetup& ASetup, const std::string& AJob, const std::string& AFile, const std::string& AOutput,
                  const char* AExporter = nullptr)
{
  const std::string job = "Gnumeric " + AJob;
  if (ASetup.Ssconvert.empty()) return Fail(job, "ssconvert is not installed");
  const std::string output = ASetup.Out + '/' + AOutput;
  std::remove(output.c_str());
  std::vector<std::string> arguments{ASetup.Ssconvert};
  if (AExporter) arguments.insert(arguments.end(), {"-T", AExporter});
  arguments.insert(arguments.end(), {ASetup.Dir + '/' + AFile, output});
  const TProcess p = Run(arguments);
  if (!p.Ok || !Exists(output)) return Fail(job, p.Ok ? "wrote no " + AOutput : p.Failure);
  if (AFile == "formulas_600k.xlsx" && !HoldsCalculatedValues(output)) return Fail(job, "the CSV holds no calculated values");
  Add(job + ": s", p.Seconds);
  Add(job + ": peak MiB", double(p.PeakKb) / 1024);
}

// LibreOffice converting AFile to CSV (job "LibreOffice AFile"), or to AFilter ("LibreOffice AFile
// to AFILTER").
void RunLibreOffice(const TSetup& ASetup, const std::string& AFile, const std::string& AFilter = "csv")
{
  std::string upper = AFilter;
  for (char& c : upper) c = char(std::toupper((unsigned char)c));
  const std::string job = "LibreOffice " + AFile + (AFilter == "csv" ? std::string() : " to " + upper);
  if (ASetup.Soffice.empty()) return Fail(job, "soffice is not installed");
  const std::string outDir = ASetup.Out + "/libreoffice";
  const std::string output = outDir + '/' + AFile.substr(0, AFile.rfind('.')) + '.' + AFilter;
  mkdir(outDir.c_str(), 0755);
  std::remove(output.c_str());
  const TProcess p = Run({ASetup.Soffice, ASetup.LibreOfficeProfile, "--headless", "--convert-to", AFilter, "--outdir", outDir,
                          ASetup.Dir + '/' + AFile});
  if (!p.Ok || !Exists(output)) return Fail(job, p.Ok ? "wrote no " + upper : p.Failure);
  if (AFile == "formulas_600k.xlsx" && !HoldsCalculatedValues(output)) return Fail(job, "the CSV holds no calculated values");
  Add(job + ": s", p.Seconds);
  Add(job + ": peak MiB", double(p.PeakKb) / 1024);
}

void RunFormulaBench(const TSetup& ASetup, const char* AKind)
{
  const std::string job = std::string("ours formula_bench ") + AKind;
  TProcess p;
  if (!RunOurs(ASetup, "formula_bench", {AKind}, job, p)) return;
  Add(job + ": first calculation s", After(p.Output, "first calculation "));
  Add(job + ": full recalculation s", After(p.Output, "full recalculation "));
  Add(job + ": first edit ms", After(p.Output, "first edit "));
  Add(job + ": later edits ms", After(p.Output, "later edits "));
  Add(job + ": B per formula", Before(p.Output, "B per formula"));
  const size_t checksum = p.Output.find("checksum ");
  if (checksum != std::string::npos) SetText(job + ": checksum", FirstLine(p.Output.substr(checksum + 9)));
}

void RunParseBench(const TSetup& ASetup)
{
  const std::string job = "ours formula_parse_bench";
  TProcess p;
  if (!RunOurs(ASetup, "formula_parse_bench", {}, job, p)) return;
  const double count = std::strtod(p.Output.c_str(), nullptr), seconds = After(p.Output, "formulas: parse ");
  if (count > 0 && seconds > 0) Add(job + ": first parse, millions a second", count / seconds / 1e6);
  const double batches = After(p.Output, "as files load: ");
  if (count > 0 && batches > 0) Add(job + ": first parse in batches, millions a second", count / batches / 1e6);
}

void RunSaveBench(const TSetup& ASetup)
{
  const std::string job = "ours xlsx_save_bench";
  TProcess p;
  if (!RunOurs(ASetup, "xlsx_save_bench", {"--ours-only"}, job, p)) return;
  Add(job + ": save s", After(p.Output, "saved as XLSX in "));
}

void RunWindowStart(const TSetup& ASetup)
{
  const std::string job = "ours app_startup_bench";
  TProcess p;
  if (!RunOurs(ASetup, "app_startup_bench", {"--once", ASetup.Dir + "/cells_10k.xlsx"}, job, p)) return;
  Add(job + ": first paint s", std::strtod(p.Output.c_str(), nullptr));
  Add(job + ": whole s", p.Seconds);
}

// xls_bench --load: one load of its workbook, which prints seconds, peak KiB, KiB before, processor seconds.
void RunOurXlsLoad(const TSetup& ASetup)
{
  TProcess p;
  if (!RunOurs(ASetup, "xls_bench", {"--load", ASetup.Dir + "/rows_65000.xls"}, GXlsOurs, p)) return;
  double seconds = 0, cpu = 0;
  long peak = 0, before = 0;
  if (std::sscanf(FirstLine(p.Output).c_str(), "%lf %ld %ld %lf", &seconds, &peak, &before, &cpu) != 4)
    return Fail(GXlsOurs, "unexpected output: " + FirstLine(p.Output));
  Add(std::string(GXlsOurs) + ": load s", seconds);
  Add(std::string(GXlsOurs) + ": whole s", p.Seconds);
  Add(std::string(GXlsOurs) + ": peak MiB", double(std::max(peak, p.PeakKb)) / 1024);
}

// xlrd opening the same workbook, the whole python process, as xls_bench times it.
void RunXlrd(const TSetup& ASetup)
{
  if (ASetup.Xlrd.empty()) return;  // missing: said when the run was set up
  const TProcess p = Run({ASetup.Xlrd, "-c", "import sys, xlrd; xlrd.open_workbook(sys.argv[1])", ASetup.Dir + "/rows_65000.xls"});
  if (!p.Ok) return Fail(GXlsPeer, p.Failure);
  Add(std::string(GXlsPeer) + ": s", p.Seconds);
  Add(std::string(GXlsPeer) + ": peak MiB", double(p.PeakKb) / 1024);
}

// interchange_bench --convert: book.xml read and saved as HTML, which prints wall-clock and
// processor seconds and peak KiB.
void RunOurHtmlConversion(const TSetup& ASetup)
{
  TProcess p;
  if (!RunOurs(ASetup, "interchange_bench", {"--convert", ASetup.Dir + "/book.xml"}, GHtmlOurs, p)) return;
  double seconds = 0, cpu = 0;
  long peak = 0;
  if (std::sscanf(FirstLine(p.Output).c_str(), "%lf %lf %ld", &seconds, &cpu, &peak) != 3)
    return Fail(GHtmlOurs, "unexpected output: " + FirstLine(p.Output));
  Add(std::string(GHtmlOurs) + ": s", seconds);
  Add(std::string(GHtmlOurs) + ": processor s", cpu);
  Add(std::string(GHtmlOurs) + ": whole s", p.Seconds);
}

void RunHyperFormula(const TSetup& ASetup)
{
  const std::string job = "HyperFormula";
  if (!ASetup.HyperFormula) return;  // missing: said when the run was set up
  const TProcess p = Run({ASetup.Node, HX_BENCH_SOURCE_DIR "/bench/hyperformula_edit.mjs", ASetup.NodeDir});
  if (!p.Ok) return Fail(job, p.Failure);
  const std::string line = FirstLine(p.Output);
  const auto number = [&](const char* AKey) {
    const std::string value = Field(line, AKey);
    return value.empty() ? NAN : std::strtod(value.c_str(), nullptr);
  };
  Add(job + ": enter s", number("enter_s"));
  Add(job + ": first calculation s", number("first_calculation_s"));
  Add(job + ": first edit ms", number("first_edit_ms"));
  Add(job + ": first edit changed", number("first_edit_changed"));
  Add(job + ": later edits ms", number("edit_median_ms"));
  Add(job + ": later edits changed", number("edit_changed_median"));
  const double inputs = number("inputs_peak_kb"), peak = number("peak_kb");
  Add(job + ": peak MiB", peak / 1024);
  Add(job + ": B per formula", (peak - inputs) * 1024 / number("formulas"));
  SetText(job + ": version", Field(line, "version"));
  SetText(job + ": checksum", Field(line, "checksum") + " / " + Field(line, "text_length"));
}

// Finds the peers, installs HyperFormula when node and npm are there but it is not, and makes
// LibreOffice's profile: all before any timing.
void PreparePeers(TSetup& ASetup)
{
  ASetup.Ssconvert = FindProgram("ssconvert");
  ASetup.Soffice = FindProgram("soffice");
  ASetup.Node = FindProgram("node");
  if (ASetup.Ssconvert.empty()) std::printf("Gnumeric: ssconvert is not installed, its figures are left out\n");
  if (ASetup.Soffice.empty()) {
    std::printf("LibreOffice: soffice is not installed, its figures are left out\n");
  } else {
    // A LibreOffice already running under the user's profile would take the conversions over and
    // return at once; the first start under a new profile also spends seconds making it.
    ASetup.LibreOfficeProfile = "-env:UserInstallation=file://" + ASetup.Dir + "/libreoffice_profile";
    std::printf("LibreOffice: making its profile before the timing\n");
    const TProcess p = Run({ASetup.Soffice, ASetup.LibreOfficeProfile, "--headless", "--terminate_after_init"});
    if (!p.Ok) std::printf("LibreOffice: the profile run failed (%s)\n", p.Failure.c_str());
  }
  // xls_bench's peer: the system's python3 first, where Debian's python3-xlrd goes.
  for (const std::string& python : {std::string("/usr/bin/python3"), FindProgram("python3")}) {
    if (python.empty() || !Exists(python)) continue;
    const TProcess p = Run({python, "-c", "import xlrd; print(xlrd.__version__)"});
    if (!p.Ok) continue;
    ASetup.Xlrd = python;
    SetText(std::string(GXlsPeer) + ": version", FirstLine(p.Output));
    break;
  }
  if (ASetup.Xlrd.empty()) {
    std::printf("xlrd: python3-xlrd is not installed, its figures are left out\n");
    Fail(GXlsPeer, "python3-xlrd is not installed");
  }
  ASetup.NodeDir = ASetup.Dir + "/node";
  if (ASetup.Node.empty()) {
    std::printf("HyperFormula: node is not installed, its figures are left out\n");
    return Fail("HyperFormula", "node is not installed");
  }
  ASetup.HyperFormula = Exists(ASetup.NodeDir + "/node_modules/hyperformula/package.json");
  if (ASetup.HyperFormula) return;
  const std::string npm = FindProgram("npm");
  if (npm.empty()) {
    std::printf("HyperFormula: npm is not installed, so HyperFormula cannot be installed; its figures are left out\n");
    return Fail("HyperFormula", "npm is not installed");
  }
  std::printf("HyperFormula: installing it with npm into %s\n", ASetup.NodeDir.c_str());
  mkdir(ASetup.NodeDir.c_str(), 0755);
  const TProcess p = Run({npm, "install", "--prefix", ASetup.NodeDir, "--no-audit", "--no-fund", "hyperformula"});
  if (!p.Ok || !Exists(ASetup.NodeDir + "/node_modules/hyperformula/package.json")) {
    std::printf("HyperFormula: npm could not install it (%s)\n", p.Failure.c_str());
    return Fail("HyperFormula", "npm could not install it");
  }
  ASetup.HyperFormula = true;
}

// The workbooks of the XLS, ODS and HTML rows, made when missing as xls_bench, ods_load_bench and
// interchange_bench make theirs, with LibreOffice's profile of this run: before any timing. A
// workbook that cannot be made leaves its row's figures out, with why.
void PrepareOtherWorkbooks(TSetup& ASetup)
{
  const std::string outDir = ASetup.Out + "/libreoffice";
  mkdir(outDir.c_str(), 0755);
  const auto failBoth = [](const char* AOurs, const char* APeer, const std::string& AWhy) {
    Fail(AOurs, AWhy);
    Fail(APeer, AWhy);
  };
  // xls_bench's: written by our writer (xls_bench --make), then saved again by LibreOffice when it
  // is there, so that the file read is a peer's.
  const std::string xls = ASetup.Dir + "/rows_65000.xls";
  if (!Exists(xls)) {
    std::printf("writing rows_65000.xls into %s\n", ASetup.Dir.c_str());
    const std::string ours = ASetup.Dir + "/made_by_us.xls", saved = outDir + "/made_by_us.xls";
    TProcess p;
    if (RunOurs(ASetup, "xls_bench", {"--make", ours}, GXlsOurs, p) && !ASetup.Soffice.empty()) {
      std::remove(saved.c_str());
      const TProcess lo = Run({ASetup.Soffice, ASetup.LibreOfficeProfile, "--headless", "--convert-to", "xls", "--outdir", outDir, ours});
      if (!lo.Ok || !Exists(saved) || std::rename(saved.c_str(), xls.c_str()) != 0)
        std::printf("LibreOffice could not save it again (%s): our writer's file is read\n", lo.Ok ? "no file" : lo.Failure.c_str());
    }
    if (p.Ok && !Exists(xls)) std::rename(ours.c_str(), xls.c_str());
    if (!Exists(xls)) failBoth(GXlsOurs, GXlsPeer, "rows_65000.xls could not be made: " + Failure(GXlsOurs));
  }
  ASetup.Xls = Exists(xls);
  // ods_load_bench's: the XLSX benchmark workbook cells_1m.xlsx (tools/make_xlsx_bench_files.py,
  // through the script above) saved as ODS by LibreOffice.
  const std::string ods = ASetup.Dir + "/cells_1m.ods", saved = outDir + "/cells_1m.ods";
  if (!Exists(ods)) {
    if (ASetup.Soffice.empty()) {
      failBoth(GOdsOurs, GOdsPeer, "cells_1m.ods cannot be made: soffice is not installed");
    } else {
      std::printf("saving cells_1m.xlsx as cells_1m.ods with LibreOffice\n");
      std::remove(saved.c_str());
      const TProcess lo = Run({ASetup.Soffice, ASetup.LibreOfficeProfile, "--headless", "--convert-to", "ods", "--outdir", outDir,
                               ASetup.Dir + "/cells_1m.xlsx"});
      if (!lo.Ok || !Exists(saved) || std::rename(saved.c_str(), ods.c_str()) != 0)
        failBoth(GOdsOurs, GOdsPeer, "cells_1m.ods could not be made: " + (lo.Ok ? std::string("LibreOffice wrote no ODS") : lo.Failure));
    }
  }
  ASetup.Ods = Exists(ods);
  // interchange_bench's: its 200,000-cell sheet written as XML Spreadsheet 2003 (--make).
  const std::string book = ASetup.Dir + "/book.xml";
  if (!Exists(book)) {
    std::printf("writing book.xml into %s\n", ASetup.Dir.c_str());
    TProcess p;
    if (!RunOurs(ASetup, "interchange_bench", {"--make", book}, GHtmlOurs, p) || !Exists(book))
      failBoth(GHtmlOurs, GHtmlPeer, "book.xml could not be made: " + (p.Ok ? std::string("no file") : Failure(GHtmlOurs)));
  }
  ASetup.Book = Exists(book);
}

// One round: every job once, ours beside its peers.
void RunRound(const TSetup& ASetup)
{
  RunOurLoad(ASetup, "formulas_600k.xlsx");
  RunSsconvert(ASetup, "formulas_600k.xlsx", "formulas_600k.xlsx", "formulas_600k.csv");
  RunLibreOffice(ASetup, "formulas_600k.xlsx");
  RunOurLoad(ASetup, "formulas_600k_inputs.xlsx");
  RunSsconvert(ASetup, "formulas_600k_inputs.xlsx", "formulas_600k_inputs.xlsx", "formulas_600k_inputs.csv");
  RunLibreOffice(ASetup, "formulas_600k_inputs.xlsx");
  RunFormulaBench(ASetup, "mixed");
  RunHyperFormula(ASetup);
  RunFormulaBench(ASetup, "simple");
  RunParseBench(ASetup);
  RunOurLoad(ASetup, "cells_1m.xlsx");
  RunSsconvert(ASetup, "cells_1m.xlsx", "cells_1m.xlsx", "cells_1m.csv");
  RunLibreOffice(ASetup, "cells_1m.xlsx");
  RunOurLoad(ASetup, "cells_10k.xlsx");
  RunWindowStart(ASetup);
  RunSsconvert(ASetup, "cells_10k.xlsx", "cells_10k.xlsx", "cells_10k.csv");
  RunLibreOffice(ASetup, "cells_10k.xlsx");
  RunSaveBench(ASetup);
  // Gnumeric's save: the conversion to XLSX less a conversion that loads the same workbook and
  // writes almost nothing (a linear program of the workbook's solver settings: none).
  RunSsconvert(ASetup, "cells_1m.xlsx to XLSX", "cells_1m.xlsx", "cells_1m.xlsx");
  RunSsconvert(ASetup, "cells_1m.xlsx to GLPK", "cells_1m.xlsx", "cells_1m.glpk", "Gnumeric_glpk:glpk");
  const std::string xlsx = "Gnumeric cells_1m.xlsx to XLSX: s", glpk = "Gnumeric cells_1m.xlsx to GLPK: s";
  for (const TFigure& f : GFigures)
    if (f.Name == xlsx)
      for (const TFigure& g : GFigures)
        if (g.Name == glpk && g.Values.size() == f.Values.size())
          Add("Gnumeric save of cells_1m.xlsx: s", f.Values.back() - g.Values.back());
  if (ASetup.Xls) {
    RunOurXlsLoad(ASetup);
    RunXlrd(ASetup);
  }
  if (ASetup.Ods) {
    RunOurLoad(ASetup, "cells_1m.ods", "ods_load_bench");
    RunLibreOffice(ASetup, "cells_1m.ods");
  }
  if (ASetup.Book) {
    RunOurHtmlConversion(ASetup);
    RunLibreOffice(ASetup, "book.xml", "html");
  }
}

void PrintTable()
{
  const auto median = [](const std::string& AName) { return Median(AName); };
  std::printf("\n| job | ours | peers | goal | | missing |\n|---|---|---|---|---|---|\n");
  {  // load + full recalculation
    const std::string ours = "ours formulas_600k.xlsx";
    const double seconds = median(ours + ": load s"), peak = median(ours + ": peak MiB");
    // The faster peer (a missing one does not count).
    const double bestPeer = std::fmin(median("Gnumeric formulas_600k.xlsx: s"), median("LibreOffice formulas_600k.xlsx: s"));
    std::printf("| load + full recalc, 600k formulas | %s, %s (whole process %s) | Gnumeric %s, %s; LibreOffice %s, %s | at least 6 "
                "times every peer, under 250 MiB | %s |",
                Show(ours, seconds, "%.2f s").c_str(), Show(ours, peak, "%.0f MiB").c_str(), Show(ours, "whole s", "%.2f s").c_str(),
                Show("Gnumeric formulas_600k.xlsx", "s", "%.1f s").c_str(), Show("Gnumeric formulas_600k.xlsx", "peak MiB", "%.0f MiB").c_str(),
                Show("LibreOffice formulas_600k.xlsx", "s", "%.1f s").c_str(),
                Show("LibreOffice formulas_600k.xlsx", "peak MiB", "%.0f MiB").c_str(),
                Verdict(seconds * 6 <= bestPeer && peak < 250, !std::isnan(seconds) && !std::isnan(peak) && !std::isnan(bestPeer)).c_str());
    EndRow();
  }
  {  // memory per formula
    const auto perFormula = [&](const std::string& AJob) {
      const double withFormulas = median(AJob + " formulas_600k.xlsx: peak MiB"), inputs = median(AJob + " formulas_600k_inputs.xlsx: peak MiB");
      const std::string job = AJob + (std::isnan(withFormulas) ? " formulas_600k.xlsx" : " formulas_600k_inputs.xlsx");
      return Show(job, (withFormulas - inputs) * 1024 * 1024 / GFormulas, "%.0f B");
    };
    const double mixed = median("ours formula_bench mixed: B per formula");
    std::printf("| memory per formula (peak with formulas minus peak with the same inputs alone) | %s (formula_bench mixed), %s "
                "(simple); loading formulas_600k.xlsx: %s | LibreOffice %s, Gnumeric %s, HyperFormula %s (mixed) | under 250 B | %s |",
                Show("ours formula_bench mixed", mixed, "%.0f B").c_str(), Show("ours formula_bench simple", "B per formula", "%.0f B").c_str(),
                perFormula("ours").c_str(), perFormula("LibreOffice").c_str(), perFormula("Gnumeric").c_str(),
                Show("HyperFormula", "B per formula", "%.0f B").c_str(), Verdict(mixed < 250, !std::isnan(mixed)).c_str());
    EndRow();
  }
  {  // one edit
    const double edit = median("ours formula_bench mixed: later edits ms");
    const std::string ours = Text("ours formula_bench mixed: checksum"), theirs = Text("HyperFormula: checksum");
    const bool same = !ours.empty() && ours == theirs;
    std::printf("| one edit, then what must be recalculated (mixed, 100,000 rows) | %s (median of the later edits; the first %s); "
                "checksum %s; the cells it recalculates are not counted by formula_bench | HyperFormula %s %s (median; the first %s), %s cells changed by each; checksum %s (%s) | under 5 ms, "
                "same results | %s |",
                Show("ours formula_bench mixed", edit, "%.3f ms").c_str(), Show("ours formula_bench mixed", "first edit ms", "%.3f ms").c_str(),
                ours.empty() ? "none" : ours.c_str(), Text("HyperFormula: version").c_str(),
                Show("HyperFormula", "later edits ms", "%.3f ms").c_str(), Show("HyperFormula", "first edit ms", "%.3f ms").c_str(),
                Show("HyperFormula", "later edits changed", "%.0f").c_str(), theirs.empty() ? "none" : theirs.c_str(),
                same ? "the same values" : theirs.empty() ? "not compared" : "DIFFERENT values",
                Verdict(edit < 5 && same, !std::isnan(edit) && !theirs.empty()).c_str());
    EndRow();
  }
  {  // full recalculation
    const double mixed = median("ours formula_bench mixed: full recalculation s"), simple = median("ours formula_bench simple: full recalculation s");
    std::printf("| full recalculation, 600k formulas | %s (mixed), %s (simple) | | under 0.1 s | %s |",
                Show("ours formula_bench mixed", mixed, "%.3f s").c_str(), Show("ours formula_bench simple", simple, "%.3f s").c_str(),
                Verdict(mixed < 0.1 && simple < 0.1, !std::isnan(mixed) && !std::isnan(simple)).c_str());
    EndRow();
  }
  {  // first parse
    // A file's formulas are parsed in batches on every core; typed ones one at a time.
    const double rate = median("ours formula_parse_bench: first parse in batches, millions a second");
    const double serial = median("ours formula_parse_bench: first parse, millions a second");
    std::printf("| first parse of 600k formula texts | %s as a file loads them (one at a time, as typed: %s) | | over 5 million/s | %s |",
                Show("ours formula_parse_bench", rate, "%.2f million/s").c_str(), Show("ours formula_parse_bench", serial, "%.2f million/s").c_str(),
                Verdict(rate > 5, !std::isnan(rate)).c_str());
    EndRow();
  }
  {  // load 1M cells
    const std::string ours = "ours cells_1m.xlsx";
    const double whole = median(ours + ": whole s"), gnumeric = median("Gnumeric cells_1m.xlsx: s");
    const double bestPeer = std::fmin(gnumeric, median("LibreOffice cells_1m.xlsx: s"));
    std::printf("| load 1M cells, whole process | %s, %s (the load itself %s) | Gnumeric %s, %s (%s ours); LibreOffice %s, %s | at least 8 "
                "times every peer | %s |",
                Show(ours, whole, "%.3f s").c_str(), Show(ours, "peak MiB", "%.0f MiB").c_str(), Show(ours, "load s", "%.3f s").c_str(),
                Show("Gnumeric cells_1m.xlsx", gnumeric, "%.2f s").c_str(), Show("Gnumeric cells_1m.xlsx", "peak MiB", "%.0f MiB").c_str(),
                Show("Gnumeric cells_1m.xlsx", gnumeric / whole, "%.1f times").c_str(), Show("LibreOffice cells_1m.xlsx", "s", "%.2f s").c_str(),
                Show("LibreOffice cells_1m.xlsx", "peak MiB", "%.0f MiB").c_str(),
                Verdict(whole * 8 <= bestPeer, !std::isnan(whole) && !std::isnan(bestPeer)).c_str());
    EndRow();
  }
  {  // load 10,000 cells
    const std::string ours = "ours cells_10k.xlsx";
    const double whole = median(ours + ": whole s");
    std::printf("| load 10,000 cells, whole process | %s (the load itself %s; the program's window to its first paint %s, its "
                "process %s) | Gnumeric %s; LibreOffice %s | under 0.03 s | %s |",
                Show(ours, whole, "%.3f s").c_str(), Show(ours, "load s", "%.3f s").c_str(),
                Show("ours app_startup_bench", "first paint s", "%.3f s").c_str(), Show("ours app_startup_bench", "whole s", "%.3f s").c_str(),
                Show("Gnumeric cells_10k.xlsx", "s", "%.3f s").c_str(), Show("LibreOffice cells_10k.xlsx", "s", "%.2f s").c_str(),
                Verdict(whole < 0.03, !std::isnan(whole)).c_str());
    EndRow();
  }
  {  // save
    const double save = median("ours xlsx_save_bench: save s");
    std::printf("| save 1M cells to XLSX (load excluded) | %s (xlsx_save_bench's 1M cells) | Gnumeric %s (cells_1m.xlsx to XLSX %s "
                "less to GLPK %s) | under 0.5 s | %s |",
                Show("ours xlsx_save_bench", save, "%.3f s").c_str(),
                Show("Gnumeric cells_1m.xlsx to XLSX", median("Gnumeric save of cells_1m.xlsx: s"), "%.2f s").c_str(),
                Show("Gnumeric cells_1m.xlsx to XLSX", "s", "%.2f s").c_str(), Show("Gnumeric cells_1m.xlsx to GLPK", "s", "%.2f s").c_str(),
                Verdict(save < 0.5, !std::isnan(save)).c_str());
    EndRow();
  }
  // The rows below set our timed load or conversion beside the peer's whole process, as the bench
  // each comes from does; a ratio with ours missing says why in our job's name.
  const auto times = [&](const std::string& AOurs, double AOursValue, const std::string& APeer, double APeerValue) {
    return Show(std::isnan(AOursValue) ? AOurs : APeer, APeerValue / AOursValue, "%.1f times");
  };
  {  // load XLS
    const std::string ours = GXlsOurs, peer = GXlsPeer, version = Text(peer + ": version");
    const double seconds = median(ours + ": load s"), xlrd = median(peer + ": s");
    std::printf("| load XLS, 975,000 cells (xls_bench's rows_65000.xls) | %s, %s (whole process %s) | xlrd%s %s, %s (%s ours) | 5 to 8 "
                "times xlrd | %s |",
                Show(ours, seconds, "%.3f s").c_str(), Show(ours, "peak MiB", "%.0f MiB").c_str(), Show(ours, "whole s", "%.3f s").c_str(),
                version.empty() ? "" : (' ' + version).c_str(), Show(peer, xlrd, "%.2f s").c_str(), Show(peer, "peak MiB", "%.0f MiB").c_str(),
                times(ours, seconds, peer, xlrd).c_str(), Verdict(seconds * 5 <= xlrd, !std::isnan(seconds) && !std::isnan(xlrd)).c_str());
    EndRow();
  }
  // Ours against LibreOffice's whole process on the same file: AOursText is our figures.
  const auto libreOfficeRow = [&](const char* AJob, const std::string& AOurs, const std::string& AOursText, double ASeconds, const std::string& APeer,
                                  int AFactor) {
    const double libreOffice = median(APeer + ": s");
    std::printf("| %s | %s | LibreOffice %s, %s (%s ours) | at least %d times LibreOffice | %s |", AJob, AOursText.c_str(),
                Show(APeer, libreOffice, "%.2f s").c_str(), Show(APeer, "peak MiB", "%.0f MiB").c_str(), times(AOurs, ASeconds, APeer, libreOffice).c_str(),
                AFactor, Verdict(ASeconds * AFactor <= libreOffice, !std::isnan(ASeconds) && !std::isnan(libreOffice)).c_str());
    EndRow();
  };
  {  // load ODS
    const std::string ours = GOdsOurs;
    const double seconds = median(ours + ": load s");
    libreOfficeRow("load ODS, 1M cells (cells_1m.xlsx saved as ODS by LibreOffice)", ours,
                   Show(ours, seconds, "%.3f s") + ", " + Show(ours, "peak MiB", "%.0f MiB") + " (whole process " + Show(ours, "whole s", "%.3f s") + ')',
                   seconds, GOdsPeer, 5);
  }
  {  // HTML conversion
    const std::string ours = GHtmlOurs;
    const double seconds = median(ours + ": s");
    libreOfficeRow("HTML conversion, 200,000 cells (interchange_bench's book.xml read and saved as HTML)", ours,
                   Show(ours, seconds, "%.3f s") + " (processor " + Show(ours, "processor s", "%.3f s") + "; whole process " +
                     Show(ours, "whole s", "%.3f s") + ')',
                   seconds, GHtmlPeer, 10);
  }
}

}  // namespace

int main(int argc, char** argv)
{
  int runs = 3;
  std::string dir = "/tmp/engine_speed_bench";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      runs = 1;
    } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (argv[i][0] == '-') {
      std::printf("usage: %s [--quick] [--runs N] [DIR]\n", argv[0]);
      return std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0 ? 0 : 2;
    } else {
      dir = argv[i];
    }
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);  // our programs, the window among them
  mkdir(dir.c_str(), 0755);
  TSetup setup;
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 2;
  setup.Bin = std::string(self, size_t(n));
  setup.Bin.erase(setup.Bin.rfind('/'));
  char real[PATH_MAX];
  setup.Dir = realpath(dir.c_str(), real) ? real : dir;
  setup.Out = setup.Dir + "/out";
  mkdir(setup.Out.c_str(), 0755);
  GErrorFile = setup.Out + "/stderr.txt";

  const char* files[] = {"cells_10k.xlsx", "cells_1m.xlsx", "formulas_600k.xlsx", "formulas_600k_inputs.xlsx"};
  if (!std::all_of(std::begin(files), std::end(files), [&](const char* AName) { return Exists(setup.Dir + '/' + AName); })) {
    std::printf("writing the workbooks into %s\n", setup.Dir.c_str());
    const std::string python = FindProgram("python3");
    if (python.empty()) {
      std::printf("python3 is not installed: the workbooks cannot be written\n");
      return 1;
    }
    const TProcess p = Run({python, HX_BENCH_SOURCE_DIR "/tools/make_engine_bench_files.py", setup.Dir});
    if (!p.Ok) {
      std::printf("the workbooks could not be written (%s)\n", p.Failure.c_str());
      return 1;
    }
  }
  PreparePeers(setup);
  PrepareOtherWorkbooks(setup);
  PrintLoadAverage("at the start");
  std::printf("%d round(s); each figure of the table is the median of the rounds\n", runs);
  for (int round = 1; round <= runs; ++round) {
    std::printf("round %d of %d, ", round, runs);
    PrintLoadAverage("now");
    RunRound(setup);
  }
  PrintLoadAverage("at the end");

  std::printf("\nevery figure, round by round:\n");
  for (const TFigure& f : GFigures) {
    std::printf("  %-58s", f.Name.c_str());
    for (double v : f.Values) std::printf(" %.6g", v);
    std::printf("\n");
  }
  for (const auto& [name, text] : GTexts) std::printf("  %-58s %s\n", name.c_str(), text.c_str());
  for (const auto& [job, why] : GFailures) std::printf("  %-58s %s\n", (job + ": failed").c_str(), why.c_str());
  PrintTable();
  std::printf("\nours: this build tree's programs in %s; the workbooks in %s\n", setup.Bin.c_str(), setup.Dir.c_str());
  return 0;
}
