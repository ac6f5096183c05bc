// The stored comparison table of the financial, date and time, text, information, logical and
// lookup functions (tests/data/otherfuncs/golden_table.tsv, made by another spreadsheet program)
// with our listed differences (golden_differences.tsv), and a reader of the literal arguments of
// its formulas for the tests of the routines beneath the worksheet functions. The lookup and
// reference rows also refer to a fixed block of cells stored in lookup_data.tsv.
#pragma once

#include "spreadsheet/foundation/spreadsheet_values.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace otherfuncs_golden {

// One expected result: kind n (number), s (text), b (Boolean), e (error) or z (empty: nothing, or
// an empty text).
struct Expected {
  QString Kind;
  QString Value;
};

struct Row {
  QString Formula;
  Expected Result;
  QString Reason;  // why we differ; empty for rows of the table itself
};

inline QString DataDir()
{
  const char* source = std::getenv("HX_SOURCE_DIR");
  return QString::fromLocal8Bit(source ? source : ".") + QStringLiteral("/tests/data/otherfuncs/");
}

inline QString Unescape(const QString& AText)
{
  QString result;
  for (qsizetype i = 0; i < AText.size(); ++i) {
    if (AText[i] == u'\\' && i + 1 < AText.size()) {
      const QChar c = AText[++i];
      result += c == u't' ? QChar(u'\t') : c == u'n' ? QChar(u'\n') : c;
    } else
      result += AText[i];
  }
  return result;
}

inline QList<QStringList> ReadFields(const QString& AFileName)
{
  QList<QStringList> rows;
  QFile file(DataDir() + AFileName);
  if (!file.open(QIODevice::ReadOnly))
    return rows;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
    if (!line.isEmpty() && !line.startsWith(u'#'))
      rows.append(line.split(u'\t'));
  return rows;
}

// The table with every listed difference in place of the other program's result.
inline std::vector<Row> ExpectedRows()
{
  QMap<QString, Row> differences;
  for (const QStringList& fields : ReadFields(QStringLiteral("golden_differences.tsv")))
    if (fields.size() >= 4)
      differences.insert(fields[0], Row{fields[0], {fields[1], Unescape(fields[2])}, fields[3]});
  std::vector<Row> rows;
  for (const QStringList& fields : ReadFields(QStringLiteral("golden_table.tsv"))) {
    if (fields.size() < 3)
      continue;
    const auto it = differences.constFind(fields[0]);
    rows.push_back(it != differences.constEnd() ? *it : Row{fields[0], {fields[1], Unescape(fields[2])}, QString()});
  }
  return rows;
}

inline QString ErrorText(ThxSpreadSheetFormulaErrorCode ACode)
{
  static const char* const Texts[] = {"", "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
  return QString::fromLatin1(Texts[ACode]);
}

// Whether an actual result (kind and text as in the table, numbers as full-precision text) meets
// the expectation: texts, Booleans and errors exactly, numbers within 1e-9 relative.
inline ::testing::AssertionResult Agrees(const Row& ARow, const Expected& AActual)
{
  const Expected& e = ARow.Result;
  bool same;
  if (e.Kind == u"z")
    same = AActual.Kind == u"z" || (AActual.Kind == u"s" && AActual.Value.isEmpty());
  else if (e.Kind == u"n" && AActual.Kind == u"n") {
    const double x = e.Value.toDouble(), y = AActual.Value.toDouble();
    same = std::fabs(x - y) <= 1e-9 * std::max(1.0, std::max(std::fabs(x), std::fabs(y)));
  } else
    same = e.Kind == AActual.Kind && e.Value == AActual.Value;
  if (same)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << ARow.Formula.toStdString() << ": expected " << e.Kind.toStdString() << " "
                                       << e.Value.toStdString() << ", got " << AActual.Kind.toStdString() << " "
                                       << AActual.Value.toStdString()
                                       << (ARow.Reason.isEmpty() ? "" : " (listed: " + ARow.Reason.toStdString() + ")");
}

inline Expected Number(long double AValue) { return {QStringLiteral("n"), QString::number(double(AValue), 'g', 17)}; }
inline Expected Text(const QString& AValue) { return {QStringLiteral("s"), AValue}; }
inline Expected Error(ThxSpreadSheetFormulaErrorCode ACode) { return {QStringLiteral("e"), ErrorText(ACode)}; }

// A result in the table's kinds: its error, or its value.
inline Expected ResultOf(ThxSpreadSheetFormulaErrorCode ACode, const Variant& AValue)
{
  if (ACode != ecNone)
    return Error(ACode);
  if (AValue.IsBoolean())
    return {QStringLiteral("b"), AValue.BooleanValue() ? QStringLiteral("TRUE") : QStringLiteral("FALSE")};
  if (AValue.IsString())
    return Text(AValue.StringValue());
  if (AValue.IsEmptyOrNull())
    return {QStringLiteral("z"), QString()};
  return Number(AValue.ToDouble());
}

// Calls AProc for every cell of the block the lookup rows refer to (lookup_data.tsv): its
// 0-based row and column, its kind (n number, f formula, s text) and its text; the number of cells.
inline int ForEachLookupCell(const std::function<void(int ARow, int AColumn, const QString& AKind, const QString& AText)>& AProc)
{
  static const QRegularExpression name(QStringLiteral("^([A-Z]+)([0-9]+)$"));
  int count = 0;
  for (const QStringList& fields : ReadFields(QStringLiteral("lookup_data.tsv"))) {
    const QRegularExpressionMatch match = name.match(fields.value(0));
    EXPECT_TRUE(match.hasMatch()) << fields.value(0).toStdString();
    if (!match.hasMatch())
      continue;
    int column = 0;
    for (QChar c : match.captured(1))
      column = column * 26 + (c.unicode() - u'A' + 1);
    AProc(match.captured(2).toInt() - 1, column - 1, fields.value(1), fields.value(2));
    ++count;
  }
  return count;
}

// Fills the block into Sheet1 of a test workbook (formula_test_support.h); the number of cells.
template <typename TWorkbook>
int FillLookupCells(TWorkbook& AWorkbook)
{
  return ForEachLookupCell([&](int ARow, int AColumn, const QString& AKind, const QString& AText) {
    if (AKind == u"n")
      AWorkbook.Sheet1.SetNumber(ARow, AColumn, AText.toDouble());
    else if (AKind == u"f")
      AWorkbook.SetFormula(AWorkbook.Sheet1, ARow, AColumn, AText);
    else
      AWorkbook.Sheet1.SetText(ARow, AColumn, AText);
  });
}

// A literal argument: a number (TRUE and FALSE are 1 and 0 with IsBoolean), a text, a numeric
// array constant, or missing.
struct Arg {
  enum Kind { Missing, Number, Text, Array } Type = Missing;
  double Num = 0;
  bool IsBoolean = false;
  QString Str;
  std::vector<double> Items;
};

// The name and the arguments of NAME(arg, ...) when every argument is a literal.
inline std::optional<std::pair<QString, std::vector<Arg>>> ParseLiteralCall(const QString& AFormula)
{
  const qsizetype open = AFormula.indexOf(u'(');
  if (open <= 0 || !AFormula.endsWith(u')'))
    return std::nullopt;
  const QString name = AFormula.left(open);
  const QString inner = AFormula.mid(open + 1, AFormula.size() - open - 2);
  std::vector<Arg> args;
  qsizetype i = 0;
  auto number = [&](const QString& AText, double& AValue) {
    bool ok = false;
    AValue = AText.toDouble(&ok);
    return ok;
  };
  while (true) {
    Arg arg;
    if (i < inner.size() && inner[i] == u'"') {
      QString text;
      ++i;
      while (i < inner.size()) {
        if (inner[i] == u'"') {
          if (i + 1 < inner.size() && inner[i + 1] == u'"') {
            text += u'"';
            i += 2;
            continue;
          }
          break;
        }
        text += inner[i++];
      }
      if (i >= inner.size())
        return std::nullopt;
      ++i;
      arg.Type = Arg::Text;
      arg.Str = text;
    } else if (i < inner.size() && inner[i] == u'{') {
      const qsizetype close = inner.indexOf(u'}', i);
      if (close < 0)
        return std::nullopt;
      for (const QString& item : inner.mid(i + 1, close - i - 1).split(QRegularExpression(QStringLiteral("[,;]")))) {
        double value;
        if (!number(item, value))
          return std::nullopt;
        arg.Items.push_back(value);
      }
      arg.Type = Arg::Array;
      i = close + 1;
    } else {
      qsizetype end = inner.indexOf(u',', i);
      if (end < 0)
        end = inner.size();
      const QString token = inner.mid(i, end - i);
      i = end;
      if (token == u"TRUE" || token == u"FALSE") {
        arg.Type = Arg::Number;
        arg.Num = token == u"TRUE";
        arg.IsBoolean = true;
      } else if (!token.isEmpty()) {
        if (!number(token, arg.Num))
          return std::nullopt;
        arg.Type = Arg::Number;
      }
    }
    args.push_back(arg);
    if (i >= inner.size())
      break;
    if (inner[i] != u',')
      return std::nullopt;
    ++i;
  }
  if (args.size() == 1 && args[0].Type == Arg::Missing)
    args.clear();
  return std::make_pair(name, args);
}

// Runs every table row whose formula is a literal call that AEvaluate covers (it returns nothing
// for the others) and returns how many rows it checked.
inline int CheckRows(const std::function<std::optional<Expected>(const QString&, const std::vector<Arg>&)>& AEvaluate)
{
  int checked = 0;
  for (const Row& row : ExpectedRows()) {
    const auto call = ParseLiteralCall(row.Formula);
    if (!call)
      continue;
    const std::optional<Expected> actual = AEvaluate(call->first, call->second);
    if (!actual)
      continue;
    ++checked;
    EXPECT_TRUE(Agrees(row, *actual));
  }
  return checked;
}

}  // namespace otherfuncs_golden
