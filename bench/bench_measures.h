// What the benchmarks measure: wall-clock seconds since a start point, and the process's memory
// figures from /proc/self/status.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

inline double Seconds(std::chrono::steady_clock::time_point AStart)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - AStart).count();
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
