// Wall-clock seconds since a start point, for the benchmarks' reports.
#pragma once

#include <chrono>

inline double Seconds(std::chrono::steady_clock::time_point AStart)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - AStart).count();
}
