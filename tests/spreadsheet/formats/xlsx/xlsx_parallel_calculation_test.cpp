// Real workbooks with many formulas, loaded from their files: the full calculation on the worker
// threads shows what the serial one shows, value for value, bit for bit.
#include "platform/core/worker_threads.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/formulas/formula_controller.h"
#include "spreadsheet/formulas/formula_parallel.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using formattest::Table;

// Every formula cell of the workbook: its place, value kind and bits, error code and text.
QStringList FormulaCells(ThxCustomSpreadSheet& AWorkbook)
{
  QStringList result;
  for (int sheet = 0; sheet < AWorkbook.SheetCount(); ++sheet)
    Table(AWorkbook, sheet)->ForEachCell([&](ThxSpreadSheetCell* ACell) {
      if (!ACell->IsFormula()) return true;
      IhxSpreadSheetFormula* formula = ACell->GetFormula();
      const Variant value = formula->ActualValue();
      QString bits = value.ToString();
      // Doubles are compared by their raw bits in hex, since a decimal text may round away a
      // last-bit difference: 0.1 + 0.2 gives 3fd3333333333334 and 0.3 gives 3fd3333333333333. Zero
      // and negative zero differ here too.
      if (value.IsFloat()) {
        const double number = value.DoubleValue();
        quint64 raw;
        std::memcpy(&raw, &number, sizeof raw);
        bits = QString::number(raw, 16);
      }
      result << QStringLiteral("%1!%2 %3 %4 %5 %6")
                    .arg(sheet)
                    .arg(ACell->GetReference())
                    .arg(int(value.Kind()))
                    .arg(bits)
                    .arg(int(formula->ActualErrorCode()))
                    .arg(ACell->DisplayText());
      return true;
    });
  return result;
}

// The threshold stays set after the return, so the caller has to restore it. A circular reference
// error is swallowed because the workbooks may hold cycles; the test compares the reported paths
// instead.
void CalculateAll(ThxCustomSpreadSheet& AWorkbook, int AMinFormulas)
{
  hxSpreadSheetSetParallelCalculationMinFormulas(AMinFormulas);
  try {
    AWorkbook.FormulaController().Calculate();
  } catch (const EhxSpreadSheetCircularReferencesError&) {
  }
}

TEST(XLSXParallelCalculation, LoadedWorkbooksShowTheSerialResults)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  if (!hxSpreadSheetFormulaEngine()) GTEST_SKIP() << "no formula engine is installed";
  // Both skips come before this point, so a skipped run leaves no setting changed.
  const int defaultMin = hxSpreadSheetParallelCalculationMinFormulas();
  hxSetWorkerThreadLimit(4);
  for (const char* name : {"xlsx-poi/47813.xlsx", "xlsx-poi/FormulaEvalTestData_Copy.xlsx", "xlsx-poi/NumberFormatTests.xlsx",
                           "xlsx-poi/VLookupFullColumn.xlsx"}) {
    SCOPED_TRACE(name);
    auto workbook = ThxCustomSpreadSheet::Create<ThxSpreadSheet>();
    workbook->LoadFromFile(corpus + u'/' + QString::fromLatin1(name));
    auto& engine = *static_cast<ThxSpreadSheetCustomFormulaController*>(workbook->FormulaController().EngineController());
    CalculateAll(*workbook, 0);
    // The results are copied into strings now, because the second calculation runs on the same
    // workbook and replaces its values.
    const QStringList serial = FormulaCells(*workbook);
    const QString serialPaths = engine.CircularReferencePathsAsString();
    CalculateAll(*workbook, 1);
    // Without this check the comparison could pass with both runs serial. The division is
    // integral: of 301 formulas, at least 151 must have gone parallel.
    EXPECT_GT(engine.LastParallelCount(), size_t(engine.FormulaCount()) / 2);
    EXPECT_EQ(FormulaCells(*workbook), serial);
    EXPECT_EQ(engine.CircularReferencePathsAsString(), serialPaths);
    // Keeps two empty or nearly empty lists from counting as a match, for each workbook.
    EXPECT_GT(serial.size(), 300);
  }
  // The checks above are EXPECT, not ASSERT, so a failed one still reaches this restore.
  hxSpreadSheetSetParallelCalculationMinFormulas(defaultMin);
  hxSetWorkerThreadLimit(0);
}

}  // namespace
