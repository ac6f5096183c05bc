// What a save keeps of a file's styles, read back by python3-openpyxl: cells without a style index
// keep the style LibreOffice shows for them (their formatted row's, not a column's), "center
// across selection" stays what it is, and the styles part names its "Normal" cell style. Skipped when /usr/bin/python3 has no openpyxl.
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "tests/test_support.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString SavedStylesPython = QStringLiteral("/usr/bin/python3");

// The program's standard output and error.
QString RunSavedStylesPython(const QString& AScript, const QString& AFileName)
{
  QProcess process;
  process.start(SavedStylesPython, {QStringLiteral("-c"), AScript, AFileName});
  process.waitForFinished(60000);
  return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

}  // namespace

TEST(XLSXSavedStyles, ASavedFileKeepsItsCellAndRowStylesAndNamesNormal)
{
  if (!QFile::exists(SavedStylesPython) || !HasPythonModule(QStringLiteral("openpyxl"))) HX_SKIP_MISSING("/usr/bin/python3 has no openpyxl");
  // openpyxl's file (tests/data/xlsx_saved_styles/make_saved_styles.py): B and S:XFD filled, row 2
  // filled with A2, B2 and T2 without a style index (LibreOffice shows them in the row's fill), row
  // 3 bold, C4 centred across the selection.
  auto book = ThxCustomSpreadSheet::Create();
  ASSERT_NO_THROW(book->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/xlsx_saved_styles/saved_styles.xlsx")));
  QTemporaryDir dir;
  const QString saved = dir.filePath(QStringLiteral("saved.xlsx"));
  ASSERT_NO_THROW(book->SaveToFile(saved));
  const QString script = QStringLiteral(R"(
import sys, warnings
warnings.simplefilter("always")
with warnings.catch_warnings(record=True) as caught:
    import openpyxl
    wb = openpyxl.load_workbook(sys.argv[1])
for w in caught: print("warning", w.message)
ws = wb.active
for ref in ("A2", "B2", "T2", "A3", "B3", "T3", "C4"):
    c = ws[ref]
    print(ref, c.value, c.fill.fill_type, c.alignment.horizontal or "general")
print("B fill", ws.column_dimensions["B"].fill.fgColor.rgb)
print("row 2 fill", ws.row_dimensions[2].fill.fgColor.rgb)
)");
  // (openpyxl would warn of a styles part without "Normal".)
  const QString expected = QStringLiteral(
    "A2 A2 solid general\nB2 B2 solid general\nT2 T2 solid general\nA3 A3 None general\nB3 B3 None general\n"
    "T3 T3 None general\nC4 across None centerContinuous\nB fill ff00ff00\nrow 2 fill ff0000ff\n");
  EXPECT_EQ(RunSavedStylesPython(script, saved), expected);
}
