// Number-format sections, date texts and the locale's currency as a user meets them: formulas and
// values typed into the cells of a workbook, computed by the engine and shown with the cell's code.
#include "platform/core/format_settings.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "tests/test_support.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct TypedCase {
  const char* Typed;     // what the user types into A1
  const char* Expected;  // what A1 then shows
};

QString Shown(const QString& ATyped, const char* AFormat = nullptr)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  ThxSpreadSheetCell* cell = view.CreateCell(0, 0);
  if (AFormat) cell->Style().DataFormat().SetFormatCode(QString::fromUtf8(AFormat));
  cell->SetText(ATyped);
  return view.GetCell(0, 0)->DisplayText();
}

double Value(const QString& AFormula)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  view.CreateCell(0, 0)->SetText(AFormula);
  const Variant value = view.GetCell(0, 0)->AsVariant();
  return value.IsNumber() || value.IsDate() ? value.ToDouble() : std::nan("");
}

// The process runs in the C (POSIX) locale in CI; an English (United States) desktop gives the
// same settings.
bool EnglishSettings()
{
  const QLocale system = QLocale::system();
  return system.language() == QLocale::C || (system.language() == QLocale::English && system.territory() == QLocale::UnitedStates);
}

}  // namespace

TEST(TypedNumberFormats, SectionsChooseAsTheirKindsSay)
{
  const TypedCase cases[] = {
    // A text section is for text: numbers keep to the numeric sections, with their sign.
    {"=TEXT(-1,\"0.00;@\")", "-1.00"},
    {"=TEXT(1,\"0.00;@\")", "1.00"},
    {"=TEXT(-2.5,\"0.0;-0.0;@\")", "-2.5"},
    {"=TEXT(\"abc\",\"0.00;\"\"t:\"\"@\")", "t:abc"},
    {"=TEXT(-1,\"0.0;-0.0;\"\"zero\"\";@\")", "-1.0"},
    // A code of a condition alone shows General.
    {"=TEXT(5,\"[>=100]\")", "5"},
    {"=TEXT(150.5,\"[>=100]\")", "150.5"},
    {"=TEXT(-3,\"[>=100]\")", "-3"},
    // A lone section with a comparison shows the values it leaves as General.
    {"=TEXT(10,\"[<10]0\"\" Wow\"\"\")", "10"},
    {"=TEXT(9,\"[<10]0\"\" Wow\"\"\")", "9 Wow"},
    // A value shown as zero in a second section chosen by a condition has no minus sign.
    {"=TEXT(-0.3,\"[>=1]0;0\")", "0"},
    {"=TEXT(-0.004,\"[>=1]0.0;0.00\")", "0.00"},
    {"=TEXT(-3,\"[>=1]0;0\")", "-3"},
    {"=TEXT(-0.3,\"[>=1]0;0.0\")", "-0.3"},
    // Elapsed time: hours, minutes and seconds from one decomposition (1:59:59.5 plus the half
    // second that rounds is just short of two hours).
    {"=TEXT(7199.5/86400,\"[h]:mm:ss\")", "1:59:59"},
    {"=TEXT(7199.5/86400,\"[mm]:ss\")", "119:59"},
    {"=TEXT(7199.5/86400,\"[ss]\")", "7199"},
    {"=TEXT(1.5,\"[h]:mm:ss\")", "36:00:00"},
  };
  for (const TypedCase& item : cases)
    EXPECT_EQ(Shown(QString::fromUtf8(item.Typed)), QString::fromUtf8(item.Expected)) << item.Typed;

  // A cell shows its own value with the code as TEXT does.
  EXPECT_EQ(Shown(QStringLiteral("-1"), "0.00;@"), QStringLiteral("-1.00"));
  EXPECT_EQ(Shown(QStringLiteral("abc"), "0.00;@"), QStringLiteral("abc"));
  EXPECT_EQ(Shown(QStringLiteral("5"), "[>=100]"), QStringLiteral("5"));
  EXPECT_EQ(Shown(QStringLiteral("=-0.3"), "[>=1]0;0"), QStringLiteral("0"));
}

TEST(TypedNumberFormats, FractionsOfSecondsAndFractionsRoundToWhatTheyShow)
{
  struct FormatCase {
    const char* Typed;
    const char* Format;
    const char* Expected;  // without the spaces a fraction pads with
  };
  const FormatCase cases[] = {
    // 23:59:59.999 rounds to the next day, not down to .99.
    {"=4018+86399.999/86400", "mm/dd/yyyy hh:mm:ss.00", "01/01/1911 00:00:00.00"},
    {"=86399.999/86400", "[hh]:mm:ss.00", "24:00:00.00"},
    {"=86399.999/86400", "[mm]:ss.00", "1440:00.00"},
    {"=86399.999/86400", "[ss].00", "86400.00"},
    {"=59.96/86400", "hh:mm:ss.0", "00:01:00.0"},
    {"=0.444/86400", "hh:mm:ss.00", "00:00:00.44"},
    // A fraction that rounds to a whole one is the next whole number.
    {"=-0.99999", "0 ?/?", "-1"},
    {"=2.99999", "0 ?/?", "3"},
    {"=-1.99999", "0 ??/??", "-2"},
    {"=1.5", "0 ?/?", "1 1/2"},
  };
  for (const FormatCase& item : cases)
    EXPECT_EQ(Shown(QString::fromUtf8(item.Typed), item.Format).trimmed(), QString::fromUtf8(item.Expected)) << item.Typed << " " << item.Format;

  // TEXT of a blank cell formats 0.
  EXPECT_EQ(Shown(QStringLiteral("=TEXT(B1,\"0.00\")")), QStringLiteral("0.00"));
  EXPECT_EQ(Shown(QStringLiteral("=TEXT(B1,\"hh:mm\")")), QStringLiteral("00:00"));
}

TEST(TypedNumberFormats, ElapsedUnitsAgreeAtEveryBoundary)
{
  // Values just around whole seconds, minutes and hours: "[h]:mm:ss" must spell the same number of
  // seconds as "[ss]", with minutes and seconds below 60.
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  ThxSpreadSheetCell* hms = view.CreateCell(0, 0);
  ThxSpreadSheetCell* ss = view.CreateCell(0, 1);
  hms->Style().DataFormat().SetFormatCode(QStringLiteral("[h]:mm:ss"));
  ss->Style().DataFormat().SetFormatCode(QStringLiteral("[ss]"));
  int mismatches = 0;
  for (int boundary : {1, 59, 60, 3599, 3600, 7200, 86400, 90000, 359999, 360000}) {
    for (double offset : {-0.5011, -0.501, -0.5005, -0.5001, -0.50001, -0.5, -0.49999, -0.4995, -0.499, 0.0, 0.0004, 0.4999}) {
      const double value = (boundary + offset) / 86400;
      hms->SetAsFloat(value);
      ss->SetAsFloat(value);
      const QStringList parts = hms->DisplayText().split(u':');
      ASSERT_EQ(parts.size(), 3) << value;
      const qint64 seconds = parts[0].toLongLong() * 3600 + parts[1].toLongLong() * 60 + parts[2].toLongLong();
      if (seconds != ss->DisplayText().toLongLong() || parts[1].toInt() >= 60 || parts[2].toInt() >= 60) {
        ++mismatches;
        ADD_FAILURE() << boundary << offset << " " << hms->DisplayText().toStdString() << " / " << ss->DisplayText().toStdString();
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(TypedDateTexts, DateAndTimeValueReadTheCommonEnglishForms)
{
  if (!EnglishSettings()) GTEST_SKIP() << "the texts are those of the English (United States) settings";
  const double march10 = 45361;  // 10 March 2024
  const double quarterToTwo = (13 * 60 + 45) / 1440.0;
  const struct {
    const char* Formula;
    double Expected;
  } cases[] = {
    {"=DATEVALUE(\"10-Mar-2024\")", march10},
    {"=DATEVALUE(\"March 10, 2024\")", march10},
    {"=DATEVALUE(\"Mar 10 2024\")", march10},
    {"=DATEVALUE(\"10 March 2024\")", march10},
    {"=DATEVALUE(\"2024-03-10 13:45\")", march10},
    {"=DATEVALUE(\"3/10/2024\")", march10},
    {"=DATEVALUE(\"2024-03-10\")", march10},
    {"=TIMEVALUE(\"2024-03-10 13:45\")", quarterToTwo},
    {"=TIMEVALUE(\"March 10, 2024 1:45 PM\")", quarterToTwo},
    {"=TIMEVALUE(\"13:45\")", quarterToTwo},
    {"=DATEVALUE(\"10-Mar-2024\")+TIMEVALUE(\"10-Mar-2024 13:45\")", march10 + quarterToTwo},
  };
  for (const auto& item : cases) EXPECT_NEAR(Value(QString::fromUtf8(item.Formula)), item.Expected, 1e-9) << item.Formula;
  // Texts that are no dates stay errors.
  for (const char* formula : {"=DATEVALUE(\"10 3 2024\")", "=DATEVALUE(\"Marc 10, 2024\")", "=DATEVALUE(\"March 10,\")",
                              "=DATEVALUE(\"10-Mar-2024 25:00\")", "=DATEVALUE(\"March, 2024\")"})
    EXPECT_TRUE(std::isnan(Value(QString::fromUtf8(formula)))) << formula;

  // Typed into a cell, the same texts are dates.
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetCell* cell = spreadSheet->ActiveSheetAsTable()->CreateCell(0, 0);
  for (const char* typed : {"10-Mar-2024", "March 10, 2024", "2024-03-10 13:45"}) {
    cell->SetText(QString::fromUtf8(typed));
    EXPECT_EQ(cell->DataType(), cdtDateTime) << typed;
    EXPECT_EQ(std::floor(cell->AsVariant().ToDouble()), march10) << typed;
  }
}

TEST(TypedCurrency, TheCLocaleWritesAndReadsDollars)
{
  if (!EnglishSettings()) GTEST_SKIP() << "the currency of the English (United States) settings";
  EXPECT_EQ(Shown(QStringLiteral("=DOLLAR(1234.567)")), QStringLiteral("$1,234.57"));
  EXPECT_EQ(Shown(QStringLiteral("=DOLLAR(-5)")), QStringLiteral("($5.00)"));
  EXPECT_EQ(Value(QStringLiteral("=\"$1,000\"+0")), 1000);
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetCell* cell = spreadSheet->ActiveSheetAsTable()->CreateCell(0, 0);
  cell->SetText(QStringLiteral("$1,000"));
  EXPECT_EQ(cell->AsVariant().ToDouble(), 1000);
  EXPECT_NE(cell->DataType(), cdtString);
}
