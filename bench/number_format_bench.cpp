// Formats 1,000,000 values through a handful of common number format codes and reports the time
// per value.
#include "spreadsheet/foundation/spreadsheet_number_format.h"

#include <chrono>
#include <cstdio>
#include <vector>

// Generates the values before any clock starts, then sends the same values through each format
// code, so the times per code can be compared. The format object is also built outside the timed
// part.
int main()
{
  constexpr int kCount = 1000000;
  std::vector<Variant> values;
  values.reserve(kCount);
  std::uint64_t seed = 42;
  for (int i = 0; i < kCount; ++i) {
    // The unsigned product wraps modulo 2^64, and the fixed seed repeats the same values on every
    // run.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 53 bits fit a double exactly, so unit is at least 0 and below 1.
    const double unit = double(seed >> 11) / double(1ULL << 53);
    // Mixed magnitudes: small fractions, money-like amounts, dates with times.
    values.emplace_back(i % 3 == 0 ? unit : i % 3 == 1 ? unit * 100000 - 20000 : 30000 + unit * 20000);
  }
  const char* codes[] = {"General", "0.00", "#,##0", "#,##0.00;[Red]-#,##0.00", "0%", "m/d/yyyy", "h:mm:ss", "m/d/yy h:mm"};
  ThxSpreadSheetCustomFormatSettings settings;
  ThxSpreadSheetNumberFormatResult result;
  std::size_t checksum = 0;
  for (const char* code : codes) {
    const ThxSpreadSheetNumberFormat format(QString::fromUtf8(code), -1);
    const auto start = std::chrono::steady_clock::now();
    for (const Variant& value : values) {
      format.Format(value, cdtFloat, settings, result);
      // Using each result, and printing the sum, keeps the formatting from being optimized away.
      checksum += std::size_t(result.Text.size());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-28s %8.1f ns per value\n", code, seconds * 1e9 / kCount);
  }
  std::printf("(checksum %zu)\n", checksum);
  return 0;
}
