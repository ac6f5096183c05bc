// Reads the comparison table of the statistical and math worksheet functions
// (tests/data/statmath/golden.csv): one formula with literal arguments per row and the value an
// independent spreadsheet program computed for it.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

struct TStatGoldenRow {
  std::string Formula;   // "=NAME(args)"
  char Kind = 'n';       // n number, e error, s text, b Boolean
  std::string Expected;  // number text, error text, text or TRUE/FALSE
  std::string Reference; // the expression the program computed instead, or empty
  int Line = 0;
};

inline std::string StatGoldenTablePath()
{
  const char* dir = std::getenv("HX_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/tests/data/statmath/golden.csv";
}

// Splits one CSV line: fields separated by commas, quoted fields with doubled quotes inside.
inline std::vector<std::string> SplitStatGoldenLine(const std::string& line)
{
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"')
        quoted = false;
      else
        fields.back() += c;
    } else if (c == '"')
      quoted = true;
    else if (c == ',')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

inline std::vector<TStatGoldenRow> ReadStatGoldenTable()
{
  std::vector<TStatGoldenRow> rows;
  std::ifstream in(StatGoldenTablePath());
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#')
      continue;
    const std::vector<std::string> fields = SplitStatGoldenLine(line);
    if (fields.size() < 3)
      continue;
    TStatGoldenRow row;
    row.Formula = fields[0];
    row.Kind = fields[1].empty() ? '?' : fields[1][0];
    row.Expected = fields[2];
    row.Reference = fields.size() > 3 ? fields[3] : std::string();
    row.Line = number;
    rows.push_back(row);
  }
  return rows;
}

// Whether a computed number agrees with the table: within ARelative of the expected value, or
// within 1E-16 when that is (nearly) 0.
inline bool StatGoldenAgrees(double AActual, double AExpected, double ARelative)
{
  const double difference = AActual > AExpected ? AActual - AExpected : AExpected - AActual;
  const double scale = AExpected < 0 ? -AExpected : AExpected;
  return difference <= ARelative * scale || difference <= 1E-16;
}
