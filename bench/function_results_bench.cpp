// Prints the result of every formula of the comparison tables (tests/data/otherfuncs and
// tests/data/statmath), each typed into cell Z100 of a workbook that holds the tables' data
// cells, one line a formula: the formula, a tab, the result (numbers with 17 digits). Run it from
// the check build and from the Release build and compare the two outputs: they must be the same.
//
// Usage: function_results_bench [source folder] (default: HX_SOURCE_DIR or ".")
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/spreadsheet_units.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {

QStringList Lines(const QString& APath)
{
  QFile file(APath);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(APath));
    return {};
  }
  QStringList lines;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
    if (!line.isEmpty() && !line.startsWith(u'#'))
      lines.append(line);
  return lines;
}

// The fields of a line of the statistical table: commas, quoted fields with doubled quotes.
QStringList CsvFields(const QString& ALine)
{
  QStringList fields(QString{});
  bool quoted = false;
  for (qsizetype i = 0; i < ALine.size(); ++i) {
    const QChar c = ALine[i];
    if (quoted && c == u'"' && i + 1 < ALine.size() && ALine[i + 1] == u'"')
      fields.last() += c, ++i;
    else if (c == u'"')
      quoted = !quoted;
    else if (c == u',' && !quoted)
      fields.append(QString());
    else
      fields.last() += c;
  }
  return fields;
}

// Types a data cell ("P1", kind n/s/b/e/f, text) into a sheet.
void TypeCell(ThxSpreadSheetTableView& ASheet, const QString& AName, const QString& AKind, const QString& AText)
{
  static const QRegularExpression name(QStringLiteral("^([A-Z]+)([0-9]+)$"));
  const QRegularExpressionMatch match = name.match(AName);
  if (!match.hasMatch())
    return;
  int column = 0;
  for (QChar c : match.captured(1))
    column = column * 26 + (c.unicode() - u'A' + 1);
  ThxSpreadSheetCell* cell = ASheet.CreateCell(match.captured(2).toInt() - 1, column - 1);
  if (AKind == u"n")
    cell->SetAsFloat(AText.toDouble());
  else if (AKind == u"s")
    cell->SetAsString(AText);
  else
    cell->SetText(AText);  // formulas, Booleans and error texts read as typed
}

QString ResultText(ThxSpreadSheetCell* ACell)
{
  IhxSpreadSheetFormula* formula = ACell ? ACell->GetFormula() : nullptr;
  if (!formula)
    return QStringLiteral("<no formula>");
  if (formula->ActualErrorCode() != ecNone)
    return hxSpreadSheetErrorCodeToString(formula->ActualErrorCode());
  const Variant value = formula->ActualValue();
  if (value.IsBoolean())
    return value.BooleanValue() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
  if (value.IsString())
    return u'"' + value.StringValue() + u'"';
  if (value.IsEmptyOrNull())
    return QStringLiteral("<empty>");
  return QString::number(value.ToDouble(), 'g', 17);
}

}  // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  RegisterSpreadsheetUnits();
  const char* source = argc > 1 ? argv[1] : std::getenv("HX_SOURCE_DIR");
  const QString data = QString::fromLocal8Bit(source ? source : ".") + QStringLiteral("/tests/data/");
  int printed = 0;
  {
    auto spreadSheet = ThxCustomSpreadSheet::Create();
    ThxSpreadSheetTableView& sheet = *spreadSheet->ActiveSheetAsTable();
    auto* dataSheet = dynamic_cast<ThxSpreadSheetTableView*>(spreadSheet->AddSheet(QStringLiteral("D")));
    for (const QString& line : Lines(data + QStringLiteral("otherfuncs/lookup_data.tsv"))) {
      const QStringList fields = line.split(u'\t');
      TypeCell(sheet, fields.value(0), fields.value(1), fields.value(2));
    }
    QStringList formulas;
    for (const QString& line : Lines(data + QStringLiteral("otherfuncs/golden_table.tsv")))
      formulas.append(u'=' + line.section(u'\t', 0, 0));
    for (const QString& line : Lines(data + QStringLiteral("statmath/golden.csv"))) {
      const QStringList fields = CsvFields(line);
      if (!fields.value(0).startsWith(u'@'))
        formulas.append(fields.value(0));
      else if (dataSheet)
        TypeCell(*dataSheet, fields.value(0).section(u'!', 1), fields.value(1), fields.value(2));
    }
    for (const QString& formula : formulas) {
      sheet.CreateCell(99, 25)->SetText(formula);
      spreadSheet->FormulaController().Calculate();
      std::printf("%s\t%s\n", qPrintable(formula), qPrintable(ResultText(sheet.GetCell(99, 25))));
      ++printed;
    }
  }
  UnregisterSpreadsheetUnits();
  return printed > 0 ? 0 : 1;
}
