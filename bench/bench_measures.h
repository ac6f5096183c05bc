// What the benchmarks measure: wall-clock seconds since a start point, and the process's memory
// figures from /proc/self/status.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

inline double Seconds(std::chrono::steady_clock::time_point AStart)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - AStart).count();
}

// The processor time (user and system) of the whole process so far, every thread.
inline double ProcessCpuSeconds()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when it cannot be read.
inline long StatusKb(const char* AField)
{
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long result = -1;
  const size_t n = std::strlen(AField);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, AField, n) == 0 && line[n] == ':') {
      result = std::atol(line + n + 1);
      break;
    }
  std::fclose(f);
  return result;
}

// One run of another program: whether it succeeded, its wall-clock seconds and its peak resident
// set (KiB).
struct hxBenchRun {
  bool Ok = false;
  double Seconds = 0;
  long PeakKb = 0;
};

// Runs the program AArguments[0] (an absolute path) with its arguments, its output thrown away.
inline hxBenchRun hxBenchRunProgram(const std::vector<std::string>& AArguments)
{
  hxBenchRun result;
  std::fflush(stdout);  // the child must not write out our buffered lines again
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
    std::vector<char*> argv;
    for (const std::string& item : AArguments) argv.push_back(const_cast<char*>(item.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid < 0) return result;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  result.Seconds = Seconds(start);
  result.PeakKb = usage.ru_maxrss;
  result.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

// The command that runs this benchmark (ASelf) again in a process of its own, measuring AFile
// in AMode ("--load", "--run", ...); what it prints on its standard error is thrown away.
inline std::string hxBenchSelfCommand(const char* ASelf, const char* AMode, const std::string& AFile)
{
  return std::string(ASelf) + ' ' + AMode + " '" + AFile + "' 2>/dev/null";
}

// Runs ACommand through the shell and gives the first line it prints: false when it could not
// run, printed nothing or failed.
inline bool hxBenchFirstLine(const std::string& ACommand, std::string& ALine)
{
  std::fflush(stdout);  // the child must not write out our buffered lines again
  FILE* pipe = popen(ACommand.c_str(), "r");
  if (!pipe) return false;
  char line[1024];
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  ALine = read ? line : "";
  return pclose(pipe) == 0 && read;
}

// The best (shortest) of ARuns measurements (anything with Ok and Seconds); a failed run is the
// result.
template <class T, class F>
T hxBenchBest(int ARuns, F AMeasure)
{
  T best;
  for (int i = 0; i < ARuns; ++i) {
    const T m = AMeasure();
    if (!m.Ok) return m;
    if (!best.Ok || m.Seconds < best.Seconds) best = m;
  }
  return best;
}
