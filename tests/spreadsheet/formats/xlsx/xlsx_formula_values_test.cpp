// Formula values as Excel and LibreOffice give them: defined names with relative references (read
// from a file and defined by hand, and kept as written through the saves), functions of single
// values over ranges in array formulas, SUMIF over the references INDIRECT makes of an array of
// sheet names, and distributions over large binomial coefficients.
#include "platform/core/streams.h"
#include "spreadsheet/core/io/spreadsheet_format_utilities.h"
#include "spreadsheet/core/io/spreadsheet_load_save.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/formats/native/native_format.h"
#include "spreadsheet/formats/xls/xls_format.h"
#include "spreadsheet/formulas/function_registry.h"
#include "spreadsheet/formulas/formula_function_token.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_test_support.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_writer_test_support.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {
using formattest::Table;

QByteArray ValuesFixture(const QString& AName) { return ReadFileBytes(SourceDir() + QStringLiteral("/tests/data/xlsx_peers/") + AName); }

// A peer program that is not installed: under CI, where tools/install_deps.sh installs it, that
// fails the test; elsewhere the comparison is left out.
void PeerMissing(const char* AWhat)
{
  if (RunsUnderCI()) ADD_FAILURE() << AWhat << " is missing";
}

// The number in the cell; NaN for an error.
double Number(ThxSpreadSheetTableView* ASheet, const char* AReference)
{
  ThxSpreadSheetCell* cell = ASheet->CreateCell(QString::fromLatin1(AReference));
  return cell->DisplayText().startsWith(u'#') ? std::nan("") : cell->AsFloat();
}

QString Text(ThxSpreadSheetTableView* ASheet, const char* AReference)
{
  ThxSpreadSheetCell* cell = ASheet->CreateCell(QString::fromLatin1(AReference));
  return cell ? cell->AsString() : QStringLiteral("<no cell>");
}

// The cell's value (a number whatever its format), or the error it shows.
QString Shown(ThxSpreadSheetTableView* ASheet, const char* AReference)
{
  ThxSpreadSheetCell* cell = ASheet->CreateCell(QString::fromLatin1(AReference));
  if (cell->DisplayText().startsWith(u'#')) return cell->DisplayText();
  const Variant value = cell->AsVariant();
  if (value.IsBoolean()) return value.ToBoolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
  if (value.IsNumeric()) return QString::number(value.ToDouble(), 'g', 15);
  return value.ToString();
}

std::unique_ptr<ThxCustomSpreadSheet> SaveAndLoad(ThxCustomSpreadSheet& ASpreadSheet, ThxSpreadSheetCustomFormatClass AFormat)
{
  hxMemoryStream stream;
  hxSpreadSheetSaveToStream(ASpreadSheet, stream, AFormat);
  stream.SetPosition(0);
  std::unique_ptr<ThxCustomSpreadSheet> loaded = ThxCustomSpreadSheet::Create();
  hxSpreadSheetLoadFromStream(*loaded, stream, AFormat);
  return loaded;
}

// The names' references and the values that use them, as Excel gives them.
void ExpectRelativeNames(ThxCustomSpreadSheet& ASpreadSheet, const char* AWhere)
{
  SCOPED_TRACE(AWhere);
  ThxSpreadSheetDefinedNames& names = ASpreadSheet.DefinedNames();
  ASSERT_GE(names.IndexOf(QStringLiteral("HOURS_PER_DAY")), 0);
  ASSERT_GE(names.IndexOf(QStringLiteral("COLUMN_DATA_VALUES")), 0);
  EXPECT_EQ(names.GetName(names.IndexOf(QStringLiteral("HOURS_PER_DAY")))->Reference(), QStringLiteral("=Worksheet!$B1"));
  EXPECT_EQ(names.GetName(names.IndexOf(QStringLiteral("COLUMN_DATA_VALUES")))->Reference(), QStringLiteral("=Worksheet!A$4:A$8"));
  ThxSpreadSheetTableView* sheet = Table(ASpreadSheet, 0);
  const struct {
    const char* Cell;
    double Value;
  } expected[] = {{"C4", 56.25}, {"C5", 54.375}, {"C6", 48.75}, {"C7", 52.5}, {"C8", 41.25}, {"B10", 33.75}, {"C10", 253.125}};
  for (const auto& e : expected) EXPECT_DOUBLE_EQ(Number(sheet, e.Cell), e.Value) << e.Cell;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Defined names with relative references

TEST(XLSXFormulaValues, RelativeNamesReadFromTheCellThatUsesThemAndSaveAsWritten)
{
  // HOURS_PER_DAY = Worksheet!$B1 used in C5 reads $B5; COLUMN_DATA_VALUES = Worksheet!A$4:A$8
  // summed in column C reads C$4:C$8.
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = xlsxtest::Load(ValuesFixture(QStringLiteral("openpyxl_relative_names.xlsx")));
  ExpectRelativeNames(*spreadSheet, "read");

  // XLSX keeps the names' texts; openpyxl reads them and the formulas back.
  const QByteArray package = xlsxwritetest::Save(*spreadSheet);
  const QString workbook = xlsxwritetest::Part(package, QStringLiteral("xl/workbook.xml"));
  EXPECT_TRUE(workbook.contains(QStringLiteral(">Worksheet!$B1</definedName>"))) << workbook.toStdString();
  EXPECT_TRUE(workbook.contains(QStringLiteral(">Worksheet!A$4:A$8</definedName>"))) << workbook.toStdString();
  ExpectRelativeNames(*xlsxtest::Load(package), "saved as XLSX");
  ExpectRelativeNames(*SaveAndLoad(*spreadSheet, hxSpreadSheetFormatClass<ThxSpreadSheetXLSFormat>()), "saved as XLS");
  ExpectRelativeNames(*SaveAndLoad(*spreadSheet, hxSpreadSheetFormatClass<ThxSpreadSheetBinaryFormat>()), "saved natively");

  const std::optional<QString> openpyxl =
    RunPythonOnFile(QStringLiteral("openpyxl"),
                    QStringLiteral("book = openpyxl.load_workbook(sys.argv[1])\n"
                                   "names = book.defined_names\n"
                                   "for n in ('HOURS_PER_DAY', 'COLUMN_DATA_VALUES'):\n"
                                   "    print(n, (names[n] if hasattr(names, 'keys') else names.get(n)).attr_text)\n"
                                   "ws = book['Worksheet']\n"
                                   "print(ws['C5'].value, ws['C10'].value)\n"
                                   "values = openpyxl.load_workbook(sys.argv[1], data_only=True)['Worksheet']\n"
                                   "print(values['C5'].value, values['B10'].value, values['C10'].value)\n"),
                    package, QStringLiteral("xlsx"));
  if (!openpyxl) return PeerMissing("python3-openpyxl");
  EXPECT_EQ(*openpyxl, QStringLiteral("HOURS_PER_DAY Worksheet!$B1\nCOLUMN_DATA_VALUES Worksheet!A$4:A$8\n"
                                      "=HOURS_PER_DAY*7.5 =SUM(COLUMN_DATA_VALUES)\n54.375 33.75 253.125\n"));
}

TEST(XLSXFormulaValues, NameDefinedByHandCountsFromTheActiveCell)
{
  // Defined with C5 active, =Sheet1!$B5 means "column B of the row that uses the name"; the text
  // stays as it was typed.
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  for (int row = 0; row < 8; ++row) sheet->CreateCell(row, 1)->SetText(QString::number(row + 1));
  ThxSpreadSheetDefinedName* name = spreadSheet->DefinedNames().Add(QStringLiteral("SAME_ROW"), QStringLiteral("=Sheet1!$B5"), nullptr, TPoint(2, 4));
  EXPECT_EQ(name->Reference(), QStringLiteral("=Sheet1!$B5"));
  sheet->CreateCell(QStringLiteral("C5"))->SetText(QStringLiteral("=SAME_ROW*10"));
  sheet->CreateCell(QStringLiteral("C7"))->SetText(QStringLiteral("=SAME_ROW*10"));
  sheet->CreateCell(QStringLiteral("D2"))->SetText(QStringLiteral("=SAME_ROW*10"));
  EXPECT_EQ(Number(sheet, "C5"), 50);
  EXPECT_EQ(Number(sheet, "C7"), 70);
  EXPECT_EQ(Number(sheet, "D2"), 20);
  // The inputs are followed.
  sheet->CreateCell(QStringLiteral("B7"))->SetText(QStringLiteral("100"));
  EXPECT_EQ(Number(sheet, "C7"), 1000);
  // A name of absolute references reads the same cells everywhere, whatever the active cell was.
  spreadSheet->DefinedNames().Add(QStringLiteral("FIXED"), QStringLiteral("=Sheet1!$B$2"), nullptr, TPoint(5, 5));
  sheet->CreateCell(QStringLiteral("E9"))->SetText(QStringLiteral("=FIXED"));
  EXPECT_EQ(Number(sheet, "E9"), 2);
}

TEST(XLSXFormulaValues, RelativeNameOfAFunctionCallIsComputedForEveryCell)
{
  // A name over a function call of relative references: each cell gets its own sum, also within
  // one calculation that keeps the results of calls.
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  for (int row = 0; row < 6; ++row) sheet->CreateCell(row, 0)->SetText(QString::number(row + 1));
  // Written from B3: the two cells above in column A.
  spreadSheet->DefinedNames().Add(QStringLiteral("TWO_ABOVE"), QStringLiteral("=SUM(Sheet1!A1:A2)"), nullptr, TPoint(1, 2));
  for (int row = 2; row < 6; ++row) sheet->CreateCell(row, 1)->SetText(QStringLiteral("=TWO_ABOVE"));
  spreadSheet->FormulaController().Calculate();
  EXPECT_EQ(Number(sheet, "B3"), 1 + 2);
  EXPECT_EQ(Number(sheet, "B4"), 2 + 3);
  EXPECT_EQ(Number(sheet, "B5"), 3 + 4);
  EXPECT_EQ(Number(sheet, "B6"), 4 + 5);
}

// ---------------------------------------------------------------------------------------------
// Functions of single values in array formulas

TEST(XLSXFormulaValues, ConcatenateOverRangesInAnArrayFormula)
{
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  const char* letters[] = {"a", "b", "c"};
  for (int row = 0; row < 3; ++row) {
    sheet->CreateCell(row, 0)->SetText(QString::fromLatin1(letters[row]));
    sheet->CreateCell(row, 2)->SetText(QString::number(row + 1));
  }
  sheet->AddArrayFormula(QStringLiteral("=CONCATENATE(A1:A3,\"-\",C1:C3)"), QStringLiteral("E1:E3"));
  EXPECT_EQ(Text(sheet, "E1"), QStringLiteral("a-1"));
  EXPECT_EQ(Text(sheet, "E2"), QStringLiteral("b-2"));
  EXPECT_EQ(Text(sheet, "E3"), QStringLiteral("c-3"));
  // Outside an array formula a range is read at the cell's row, as before.
  sheet->CreateCell(QStringLiteral("F2"))->SetText(QStringLiteral("=CONCATENATE(A1:A3,\"-\",C1:C3)"));
  EXPECT_EQ(Text(sheet, "F2"), QStringLiteral("b-2"));
}

TEST(XLSXFormulaValues, EveryFunctionOfSingleValuesGoesElementByElementInAnArrayFormula)
{
  // Each function whose parameters all take one value, called in an array formula over Z1:Z3 with
  // the ranges A1:A3, B1:B3, ..., gives in each row what the plain call of that row's cells gives
  // in Y1:Y3. A function is checked with the first inputs under which its rows differ.
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  // Parameter p of row r takes the input (r + p) mod 3 of a set: each row and each parameter differ.
  const char* const inputs[][3] = {{"1", "2", "3"},      {"0.25", "0.5", "0.75"}, {"abc", "b", "cde"},
                                   {"30", "100", "1000"}, {"1", "abc", "TRUE"},    {"2", "0.5", "10"},
                                   {"a", "a", "b"},       {"1/2/2020", "9:30", "x"}, {"#N/A", "1", "#DIV/0!"}};
  // Their values change at every calculation.
  const std::set<QString> leftOut = {QStringLiteral("RAND"), QStringLiteral("RANDBETWEEN")};
  ThxSpreadSheetFunctionsRepository& registry = hxSpreadSheetGetFunctionsRepository();
  QStringList checked, unchecked;
  for (int i = 0; i < registry.Count(); ++i) {
    const ThxSpreadSheetFunctionInfo* info = registry.Items(i);
    if (!info->IsValid() || info->ResultKind != frkValue || !info->ParamInfo || info->ParamInfo->empty() ||
        leftOut.count(info->Name))
      continue;
    bool scalar = true;
    for (ThxSpreadSheetFunctionParamKind kind : *info->ParamInfo)
      scalar = scalar && (kind == fpkValue || kind == fpkNonRequiredValue || kind == fpkNonRequiredUnlimited);
    if (!scalar) continue;
    const int count = int(info->ParamInfo->size());
    bool found = false;
    for (const auto& input : inputs) {
      sheet->ClearCells(QStringLiteral("A1:Z3"));
      QStringList ranges, cells[3];
      for (int p = 0; p < count; ++p) {
        const QString column = QString(QChar(u'A' + p));
        ranges << column + QStringLiteral("1:") + column + QStringLiteral("3");
        for (int row = 0; row < 3; ++row) {
          sheet->CreateCell(row, p)->SetText(QString::fromLatin1(input[(row + p) % 3]));
          cells[row] << column + QString::number(row + 1);
        }
      }
      for (int row = 0; row < 3; ++row)
        sheet->CreateCell(row, 24)->SetText(u'=' + info->Name + u'(' + cells[row].join(u',') + u')');
      const QString rows[] = {Shown(sheet, "Y1"), Shown(sheet, "Y2"), Shown(sheet, "Y3")};
      if (rows[0] == rows[1] && rows[1] == rows[2]) continue;
      found = true;
      sheet->AddArrayFormula(u'=' + info->Name + u'(' + ranges.join(u',') + u')', QStringLiteral("Z1:Z3"));
      for (int row = 0; row < 3; ++row)
        EXPECT_EQ(Shown(sheet, QStringLiteral("Z%1").arg(row + 1).toLatin1().constData()), rows[row])
          << info->Name.toStdString() << " row " << row + 1 << " of the inputs " << input[0];
      break;
    }
    (found ? checked : unchecked) << info->Name;
  }
  EXPECT_TRUE(checked.contains(QStringLiteral("CONCATENATE")));
  EXPECT_TRUE(checked.contains(QStringLiteral("UPPER")));
  EXPECT_LT(unchecked.size(), 6) << "unchecked: " << unchecked.join(u' ').toStdString();
  EXPECT_GT(checked.size(), 150);
}

TEST(XLSXFormulaValues, DatesBeforeMarch1900AsArrayElementsCountTheLeapDayAsPlainCalls)
{
  // Serials 1 to 60 count 29 February 1900: every cell of the array gives what the plain call of
  // its row gives, the cells after the formula's own one too.
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  const char* const dates[] = {"1/2/1900", "1/3/1900", "1/20/1900"};
  for (int row = 0; row < 3; ++row) sheet->CreateCell(row, 0)->SetText(QString::fromLatin1(dates[row]));
  sheet->AddArrayFormula(QStringLiteral("=EDATE(A1:A3,1)"), QStringLiteral("B1:B3"));
  sheet->AddArrayFormula(QStringLiteral("=EOMONTH(A1:A3,1)"), QStringLiteral("C1:C3"));
  const double edate[] = {33, 34, 51}, eomonth[] = {60, 60, 60};
  for (int row = 0; row < 3; ++row) {
    const QByteArray b = "B" + QByteArray::number(row + 1), c = "C" + QByteArray::number(row + 1);
    EXPECT_EQ(Number(sheet, b.constData()), edate[row]) << b.constData();
    EXPECT_EQ(Number(sheet, c.constData()), eomonth[row]) << c.constData();
  }
  // A date of a result cell reads back as the date it is: 3 February 1900.
  EXPECT_EQ(sheet->CreateCell(QStringLiteral("B2"))->AsVariant().ToDouble(), 34);
  sheet->CreateCell(QStringLiteral("E1"))->SetText(QStringLiteral("=B2=DATE(1900,2,3)"));
  EXPECT_EQ(Shown(sheet, "E1"), QStringLiteral("TRUE"));
  sheet->CreateCell(QStringLiteral("E2"))->SetText(QStringLiteral("=DAY(B3)"));
  EXPECT_EQ(Number(sheet, "E2"), 20);
}

TEST(XLSXFormulaValues, MonthsAddedToDatesAroundMarch1900CountTheLeapDayAsExcelDoes)
{
  // Serials: 3 is 3 January 1900, 45 is 14 February, 59 is 28 February, 60 the 29th, 61 is 1 March.
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  const struct {
    const char* Formula;
    double Serial;  // 0: #NUM!
  } cases[] = {
    {"=EOMONTH(3,0)", 31},  {"=EOMONTH(59,-1)", 31}, {"=EOMONTH(40,0)", 60}, {"=EOMONTH(75,-1)", 60},
    {"=EDATE(45,1)", 74},   {"=EDATE(75,-1)", 46},   {"=EDATE(31,1)", 60},   {"=EDATE(60,12)", 425},
    {"=EDATE(91,-1)", 60},  {"=EDATE(1,-1)", 0},     {"=EOMONTH(39448,1)", 39507},
  };
  int row = 0;
  for (const auto& c : cases) {
    sheet->CreateCell(row, 0)->SetText(QString::fromLatin1(c.Formula));
    const QByteArray reference = "A" + QByteArray::number(++row);
    if (c.Serial == 0)
      EXPECT_EQ(sheet->CreateCell(QString::fromLatin1(reference))->DisplayText(), QStringLiteral("#NUM!")) << c.Formula;
    else
      EXPECT_EQ(Number(sheet, reference.constData()), c.Serial) << c.Formula;
  }
}

// ---------------------------------------------------------------------------------------------
// SUMIF over INDIRECT of an array of sheet names

TEST(XLSXFormulaValues, SumifOverTheSheetsThatIndirectNames)
{
  // 2月!O4 adds up the amounts of A4's item on the sheets 1月..N2月 (N2 = 2): 5334 + 1974.
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = xlsxtest::Load(ValuesFixture(QStringLiteral("openpyxl_sheets_by_indirect.xlsx")));
  ThxSpreadSheetTableView* february = Table(*spreadSheet, 1);
  ASSERT_EQ(february->Caption(), QStringLiteral("2月"));
  EXPECT_EQ(Number(february, "O4"), 7308);
  // Saved, the formula and its value read back in openpyxl.
  const std::optional<QString> openpyxl =
    RunPythonOnFile(QStringLiteral("openpyxl"),
                    QStringLiteral("print(openpyxl.load_workbook(sys.argv[1])['2月']['O4'].value.startswith('=SUMPRODUCT(SUMIF(INDIRECT('),\n"
                                   "      openpyxl.load_workbook(sys.argv[1], data_only=True)['2月']['O4'].value)\n"),
                    xlsxwritetest::Save(*spreadSheet), QStringLiteral("xlsx"));
  if (openpyxl)
    EXPECT_EQ(*openpyxl, QStringLiteral("True 7308\n"));
  else
    PeerMissing("python3-openpyxl");
  // One month more takes 3月 in.
  february->CreateCell(QStringLiteral("N2"))->SetText(QStringLiteral("3"));
  EXPECT_EQ(Number(february, "O4"), 7308 + 999999);
  // The array of sums, one per sheet.
  february->AddArrayFormula(QStringLiteral("=SUMIF(INDIRECT({\"1月\";\"2月\"}&\"!A:A\"),\"apple\",INDIRECT({\"1月\";\"2月\"}&\"!H:H\"))"),
                            QStringLiteral("P1:P2"));
  EXPECT_EQ(Number(february, "P1"), 5334);
  EXPECT_EQ(Number(february, "P2"), 1974);
  // The IFS forms over the same arrays give the same results per sheet, a second criterion and a
  // single range among the arrays included; the plain formula sums them.
  const QString months = QStringLiteral("INDIRECT({\"1月\";\"2月\"}&\"!%1\")");
  const QString amounts = months.arg(QStringLiteral("H:H")), items = months.arg(QStringLiteral("A:A"));
  const struct {
    QString Formula;
    const char* Area;
    QString Same;  // the form of one criterion it equals, cell by cell
  } forms[] = {
    {QStringLiteral("=SUMIFS(%1,%2,\"apple\")").arg(amounts, items), "Q1:Q2", QStringLiteral("=SUMIF(%1,\"apple\",%2)").arg(items, amounts)},
    {QStringLiteral("=SUMIFS(%1,%2,\"apple\",%1,\">0\")").arg(amounts, items), "R1:R2", QStringLiteral("=SUMIF(%1,\"apple\",%2)").arg(items, amounts)},
    {QStringLiteral("=COUNTIFS(%1,\"apple\")").arg(items), "S1:S2", QStringLiteral("=COUNTIF(%1,\"apple\")").arg(items)},
    {QStringLiteral("=AVERAGEIFS(%1,%2,\"apple\")").arg(amounts, items), "T1:T2", QStringLiteral("=AVERAGEIF(%1,\"apple\",%2)").arg(items, amounts)},
    {QStringLiteral("=SUMIFS(%1,%2,\"apple\",A:A,\"<>#\")").arg(amounts, items), "U1:U2", QStringLiteral("=SUMIF(%1,\"apple\",%2)").arg(items, amounts)},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.Formula.toStdString());
    const QString area = QString::fromLatin1(form.Area);
    february->AddArrayFormula(form.Formula, area);
    february->AddArrayFormula(form.Same, QStringLiteral("V1:V2"));
    for (const char* row : {"1", "2"}) {
      const QByteArray cell = area.left(1).toLatin1() + row, same = QByteArray("V") + row;
      EXPECT_FALSE(std::isnan(Number(february, cell.constData()))) << cell.constData();
      EXPECT_EQ(Number(february, cell.constData()), Number(february, same.constData())) << cell.constData();
    }
  }
  EXPECT_EQ(Number(february, "Q1"), 5334);
  EXPECT_EQ(Number(february, "Q2"), 1974);
  february->CreateCell(QStringLiteral("W1"))->SetText(QStringLiteral("=SUMPRODUCT(SUMIFS(%1,%2,\"apple\"))").arg(amounts, items));
  EXPECT_EQ(Number(february, "W1"), 7308);
}

// ---------------------------------------------------------------------------------------------
// Large binomial coefficients

TEST(XLSXFormulaValues, DistributionsOverLargeBinomialCoefficients)
{
  // References computed exactly (python3: math.comb with fractions, mpmath at 40 digits).
  const struct {
    const char* Formula;
    double Expected;
  } cases[] = {
    {"=HYPGEOMDIST(100,1000,50000,500000)", 0.0420588706403209},
    {"=HYPGEOM.DIST(100,1000,50000,500000,FALSE)", 0.0420588706403209},
    {"=HYPGEOM.DIST(100,1000,50000,500000,TRUE)", 0.5266033005112443},
    {"=BINOMDIST(50000,500000,0.1,FALSE)", 0.0018806287759487652},
    {"=BINOM.DIST(5000,100000,0.05,TRUE)", 0.50376240480466389},
    {"=BINOM.DIST.RANGE(100000,0.5,49500,50500)", 0.99845164036915477},
    {"=BINOMDIST(100,1000,0.1,FALSE)", 0.04201679086108544},
    {"=COMBIN(1000,500)", 2.7028824094543655e+299},
    {"=COMBIN(100000,60)", 1.1806919799625687e+218},
    {"=COMBINA(10,2000)", 1.442989326579175e+24},
  };
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  for (const auto& c : cases) {
    ThxSpreadSheetCell* cell = sheet->CreateCell(QStringLiteral("A1"));
    cell->SetText(QString::fromLatin1(c.Formula));
    ASSERT_TRUE(cell->IsFormula()) << c.Formula;
    EXPECT_NEAR(Number(sheet, "A1") / c.Expected, 1.0, 1e-9) << c.Formula << " gives " << cell->DisplayText().toStdString();
  }
  // Beyond the range of numbers it stays #NUM!.
  ThxSpreadSheetCell* cell = sheet->CreateCell(QStringLiteral("A2"));
  cell->SetText(QStringLiteral("=COMBIN(10000,5000)"));
  EXPECT_EQ(cell->DisplayText(), QStringLiteral("#NUM!"));
}
// Excel writes a name defined from another cell than A1 as seen from A1, so that its relative
// references reach past the sheet's edges: from the cell that uses it they read around them.
TEST(XLSXFormulaValues, RelativeNamesReadAroundTheSheetsEdges)
{
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = xlsxtest::Load(ValuesFixture(QStringLiteral("openpyxl_names_around_edges.xlsx")));
  const auto expect = [](ThxCustomSpreadSheet& ASpreadSheet, const char* AWhere) {
    SCOPED_TRACE(AWhere);
    ASpreadSheet.FormulaController().Calculate();
    auto* sheet = static_cast<ThxSpreadSheetTableView*>(ASpreadSheet.Sheet(0));
    EXPECT_EQ(Shown(sheet, "B1"), QStringLiteral("10"));
    EXPECT_EQ(Shown(sheet, "A4"), QStringLiteral("8"));
    EXPECT_EQ(Shown(sheet, "D4"), QStringLiteral("12"));
    EXPECT_EQ(Shown(sheet, "B2"), QStringLiteral("21"));
    ThxSpreadSheetDefinedNames& names = ASpreadSheet.DefinedNames();
    ASSERT_GE(names.IndexOf(QStringLiteral("LeftColumn")), 0);
    EXPECT_EQ(names.GetName(names.IndexOf(QStringLiteral("LeftColumn")))->Reference(), QStringLiteral("=Sheet1!XFD1:XFD3"));
  };
  expect(*spreadSheet, "as read");
  expect(*xlsxtest::Load(xlsxwritetest::Save(*spreadSheet)), "saved as XLSX");
  // BIFF8's grid is 256 columns by 65,536 rows: the same offsets around its edges.
  expect(*SaveAndLoad(*spreadSheet, hxSpreadSheetFormatClass<ThxSpreadSheetXLSFormat>()), "saved as XLS");
  expect(*SaveAndLoad(*spreadSheet, hxSpreadSheetFormatClass<ThxSpreadSheetBinaryFormat>()), "saved natively");

  hxMemoryStream stream;
  hxSpreadSheetSaveToStream(*spreadSheet, stream, hxSpreadSheetFormatClass<ThxSpreadSheetXLSFormat>());
  const std::optional<QString> xlrd = RunPythonOnFile(QStringLiteral("xlrd"),
                                                      QStringLiteral("from xlrd.formula import decompile_formula, FMLA_TYPE_NAME\n"
                                                                     "book = xlrd.open_workbook(sys.argv[1])\n"
                                                                     "for n in book.name_obj_list:\n"
                                                                     "    print(n.name, decompile_formula(book, n.raw_formula, len(n.raw_formula), FMLA_TYPE_NAME, 0, 0))\n"),
                                                      stream.Data(), QStringLiteral("xls"));
  if (!xlrd) return PeerMissing("python3-xlrd");
  // xlrd writes a single cell as an area of one cell.
  EXPECT_EQ(*xlrd, QStringLiteral("LeftCell Sheet1!IV1:IV1\nUpCell Sheet1!A65536:A65536\nUpLeft Sheet1!IV65536:IV65536\n"
                                   "LeftColumn Sheet1!IV1:IV3\n"));
}
