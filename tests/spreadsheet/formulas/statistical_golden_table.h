// Reads the comparison table of the statistical and math worksheet functions
// (tests/data/statmath/golden.csv): one formula with literal arguments per row and the value an
// independent spreadsheet program computed for it. Rows whose first field starts with "@" hold
// the cells of the data sheet the range cases read ("@D!A1", kind, value).
#pragma once

#include <cstdlib>
#include <fstream>
#include <map>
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

inline std::vector<TStatGoldenRow> ReadStatGoldenRows(bool AData)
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
    if ((fields[0].compare(0, 1, "@") == 0) != AData)
      continue;
    TStatGoldenRow row;
    row.Formula = AData ? fields[0].substr(1) : fields[0];
    row.Kind = fields[1].empty() ? '?' : fields[1][0];
    row.Expected = fields[2];
    row.Reference = fields.size() > 3 ? fields[3] : std::string();
    row.Line = number;
    rows.push_back(row);
  }
  return rows;
}

// The formula rows of the table.
inline std::vector<TStatGoldenRow> ReadStatGoldenTable() { return ReadStatGoldenRows(false); }

// The cells of the data sheet: Formula holds the cell ("D!A1"), Kind and Expected its value.
inline std::vector<TStatGoldenRow> ReadStatGoldenData() { return ReadStatGoldenRows(true); }

// Rows of the distribution functions where our result differs from the table on purpose, with
// the reason (the same for the routines and for the worksheet functions built on them).
inline const std::map<std::string, std::string>& StatGoldenDistributionDifferences()
{
  static const std::map<std::string, std::string> differences = {
      {"=PERMUT(0,0)", "the number must be positive: #NUM!"},
      {"=GAMMALN(1)", "the Stirling series stops at terms of 1E-15 and leaves 1E-16"},
      {"=GAMMALN(2)", "the Stirling series stops at terms of 1E-15 and leaves 1E-16"},
      {"=GAMMA(172)", "beyond the double range: #NUM!"},
      {"=NORM.S.DIST(-6,TRUE)", "the distribution starts from Φ at the integers to 15 digits"},
      {"=T.DIST(1,0.5,FALSE)", "a density with fewer than 1 degree of freedom gives #DIV/0!"},
      {"=T.DIST(1,1E11,TRUE)", "degrees of freedom above 1E10 give #NUM!"},
      {"=TDIST(-1,3,1)", "TDIST takes x >= 0 only"},
      {"=T.INV(0,1)", "probability 0 with 1 degree of freedom gives #DIV/0!"},
      {"=T.INV.2T(0,1)", "probability 0 with 1 degree of freedom gives #DIV/0!"},
      {"=TINV(0,1)", "probability 0 with 1 degree of freedom gives #DIV/0!"},
      {"=CHISQ.DIST(1,0.5,TRUE)", "fewer than 1 degree of freedom gives #NUM!"},
      {"=CHISQ.DIST(-1,2,TRUE)", "a negative x gives #NUM!"},
      {"=GAMMA.DIST(0,1,1,FALSE)", "the density at 0 for alpha <= 1 gives #NUM!"},
      {"=BETA.INV(0,2,2)", "the probability must lie strictly between 0 and 1"},
      {"=BETA.INV(1,2,2)", "the probability must lie strictly between 0 and 1"},
      {"=BINOM.DIST.RANGE(10,0.3,5,2)", "number_s2 below number_s gives #NUM!"},
      {"=BINOM.DIST.RANGE(10,0.3,11)", "number_s above the trials gives #NUM!"},
      {"=POISSON.DIST(0,0,FALSE)", "a mean of 0 is accepted: the term e^0·0^0/0! is 1"},
  };
  return differences;
}

// Whether a computed number agrees with the table: within ARelative of the expected value, or
// within 1E-16 when that is (nearly) 0.
inline bool StatGoldenAgrees(double AActual, double AExpected, double ARelative)
{
  const double difference = AActual > AExpected ? AActual - AExpected : AExpected - AActual;
  const double scale = AExpected < 0 ? -AExpected : AExpected;
  return difference <= ARelative * scale || difference <= 1E-16;
}
