// What a save keeps opens again with it: a number that is none (NaN, an infinity) is the error
// #NUM! in every format, and the results of references to other workbooks come back from the
// native format as they were loaded.
#include "spreadsheet/core/model/names/spreadsheet_external_links.h"
#include "tests/spreadsheet/formats/roundtrip/roundtrip_test_support.h"
#include "tests/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace roundtriptest;

TEST(SavedValuesReopen, NumbersThatAreNoneAreNumErrorsInEveryFormat)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The file holds a NaN in A1; the cells below get an infinity and a NaN typed as values by a
  // caller, and a calculation that overflows.
  // LibreOffice's ODS of the file writes the number as "NaN".
  {
    TBook ods;
    ods.SpreadSheet->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/ods/lo/xls/49761.ods"));
    EXPECT_EQ(CellValue(static_cast<ThxSpreadSheetTableView*>(ods.SpreadSheet->Sheet(0))->GetCell(0, 0)).ToString(), QStringLiteral("#NUM!"));
  }
  TBook book;
  book.SpreadSheet->LoadFromFile(corpus + QStringLiteral("/xls-poi/49761.xls"));
  ThxSpreadSheetTableView& view = *static_cast<ThxSpreadSheetTableView*>(book.SpreadSheet->Sheet(0));
  ASSERT_TRUE(view.GetCell(0, 0));
  EXPECT_EQ(CellValue(view.GetCell(0, 0)).ToString(), QStringLiteral("#NUM!"));
  const int row = view.Dimensions().Bottom + 1;
  view.CreateCell(row, 0)->SetAsFloat(std::numeric_limits<double>::infinity());
  view.CreateCell(row, 1)->SetAsDateTime(-std::numeric_limits<double>::infinity());
  view.CreateCell(row, 2)->SetAsVariant(Variant(std::numeric_limits<double>::quiet_NaN()));
  view.CreateCell(row, 3)->SetText(QStringLiteral("=1E300*1E300"));
  for (const TFormat format : {fNative, fXLSX, fXLS, fCSV, fXMLSS}) {
    SCOPED_TRACE(FormatExtensions[format]);
    const QString file = dir.filePath(QStringLiteral("nan") + QString::fromLatin1(FormatExtensions[format]));
    Save(*book.SpreadSheet, file, format);
    TBook reopened;
    ASSERT_NO_THROW(Open(*reopened.SpreadSheet, file, format));
    auto* sheet = static_cast<ThxSpreadSheetTableView*>(reopened.SpreadSheet->Sheet(0));
    for (const auto& [r, c] : {std::pair(0, 0), {row, 0}, {row, 1}, {row, 2}, {row, 3}}) {
      const TValue value = CellValue(sheet->GetCell(r, c));
      // CSV holds what cells show: the error's text, which reads as a text.
      EXPECT_EQ(format == fCSV ? value.Text : value.ToString(), QStringLiteral("#NUM!")) << r << ":" << c;
    }
  }
}

TEST(SavedValuesReopen, ReferencesToOtherWorkbooksKeepTheirResultsThroughTheNativeFormat)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"xls-poi/multibookFormulaB.xls", "xls-poi/ex42570-20305.xls"}) {
    SCOPED_TRACE(name);
    TBook book;
    book.SpreadSheet->LoadFromFile(corpus + u'/' + QString::fromLatin1(name));
    ASSERT_GT(book.SpreadSheet->ExternalLinks().Count(), 0);
    const QString file = dir.filePath(QStringLiteral("links.bin"));
    book.SpreadSheet->SaveToFile(file);
    TBook reopened;
    reopened.SpreadSheet->LoadFromFile(file);
    int external = 0;
    for (int i = 0; i < book.SpreadSheet->SheetCount(); ++i) {
      auto* saved = static_cast<ThxSpreadSheetTableView*>(book.SpreadSheet->Sheet(i));
      auto* opened = static_cast<ThxSpreadSheetTableView*>(reopened.SpreadSheet->Sheet(i));
      saved->ForEachCell([&](ThxSpreadSheetCell* ACell) {
        if (!ACell->IsFormula() || !ACell->AsFormula()->AsText().contains(u'[')) return true;
        ++external;
        const TValue expected = CellValue(ACell);
        EXPECT_NE(expected.Kind, TValue::vError) << ACell->AsFormula()->AsText().toStdString();
        ThxSpreadSheetCell* cell = opened->GetCell(ACell->RowIndex(), ACell->ColumnIndex());
        EXPECT_TRUE(SameValue(expected, CellValue(cell)))
          << ACell->GetReference(false, {}).toStdString() << ": " << CellValue(cell).ToString().toStdString() << " instead of "
          << expected.ToString().toStdString();
        return true;
      });
    }
    EXPECT_GT(external, 0);
  }
}

TEST(SavedValuesReopen, OpenDocumentSheetsOfStyledRunsAndCoveredCellsKeepThemThroughASave)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TBook runs, covered, plain;
  runs.SpreadSheet->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/ods/styled_row_runs.ods"));
  covered.SpreadSheet->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/ods/covered_cells.ods"));
  const int plainRow = static_cast<ThxSpreadSheetTableView*>(plain.SpreadSheet->Sheet(0))->Rows().DefaultSize();
  for (const TFormat format : {fNative, fXLSX, fXLS}) {
    SCOPED_TRACE(FormatExtensions[format]);
    const QString runsFile = dir.filePath(QStringLiteral("runs") + QString::fromLatin1(FormatExtensions[format]));
    const QString coveredFile = dir.filePath(QStringLiteral("covered") + QString::fromLatin1(FormatExtensions[format]));
    Save(*runs.SpreadSheet, runsFile, format);
    Save(*covered.SpreadSheet, coveredFile, format);
    TBook reopened;
    ASSERT_NO_THROW(Open(*reopened.SpreadSheet, runsFile, format));
    ASSERT_EQ(reopened.SpreadSheet->SheetCount(), 12);
    auto* last = static_cast<ThxSpreadSheetTableView*>(reopened.SpreadSheet->Sheet(11));
    for (int row : {0, 4, 1000, hxSpreadSheetMaxRowIndex}) EXPECT_EQ(last->Rows().GetItemSize(row), 24) << row;
    for (int row : {1, 2, 3}) EXPECT_EQ(last->Rows().GetItemSize(row), plainRow) << row;
    TBook merged;
    ASSERT_NO_THROW(Open(*merged.SpreadSheet, coveredFile, format));
    auto* sheet = static_cast<ThxSpreadSheetTableView*>(merged.SpreadSheet->Sheet(0));
    ASSERT_NE(sheet->GetCell(1, 2), nullptr);
    EXPECT_TRUE(sheet->GetCell(1, 1)->IsFormula());
    EXPECT_TRUE(sheet->GetCell(1, 2)->IsFormula());
    EXPECT_EQ(CellValue(sheet->GetCell(1, 1)).ToString(), QStringLiteral("number 4"));
    EXPECT_EQ(CellValue(sheet->GetCell(1, 2)).ToString(), QStringLiteral("number 3"));
    EXPECT_EQ(CellValue(sheet->GetCell(0, 3)).ToString(), QStringLiteral("number 7"));
  }
}
