// What a save keeps opens again with it: a number that is none (NaN, an infinity) is the error
// #NUM! in every format, the results of references to other workbooks come back from the native
// format as they were loaded, and a reference to a workbook the file does not link stays #REF!.
#include "spreadsheet/core/model/names/spreadsheet_external_links.h"
#include "tests/spreadsheet/formats/roundtrip/roundtrip_test_support.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_test_support.h"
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
    // The peers read the saves as the reopen did: twelve sheets whose rows are 18 points high but
    // for the three written apart, and the covered cells' formulas and values under the merge.
    if (format == fXLSX) {
      const std::optional<QString> runsRead = RunPythonOnFile(QStringLiteral("openpyxl"),
          QStringLiteral("wb = openpyxl.load_workbook(sys.argv[1])\n"
                         "ws = wb.worksheets[-1]\n"
                         "print(len(wb.worksheets), ws.sheet_format.defaultRowHeight, ws.row_dimensions[2].height)"),
          ReadFileBytes(runsFile), QStringLiteral("xlsx"));
      if (!runsRead) HX_SKIP_MISSING("/usr/bin/python3 has no openpyxl");
      EXPECT_EQ(runsRead->trimmed().section(u' ', 0, 1), QStringLiteral("12 18.0")) << runsRead->toStdString();
      EXPECT_NE(runsRead->trimmed().section(u' ', 2), QStringLiteral("18.0")) << runsRead->toStdString();
      const std::optional<QString> coveredRead = RunPythonOnFile(QStringLiteral("openpyxl"),
          // openpyxl gives every cell under a merge as empty, so the covered cells are read from its
          // parse of the sheet's own part.
          QStringLiteral("import zipfile\n"
                         "from openpyxl.xml.functions import fromstring\n"
                         "ns = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'\n"
                         "wb = openpyxl.load_workbook(sys.argv[1])\n"
                         "part = zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml')\n"
                         "cells = {c.get('r'): c for c in fromstring(part).iter(ns + 'c')}\n"
                         "print([str(r) for r in wb.active.merged_cells.ranges], *[cells[r].findtext(ns + t) for r in ('B2', 'C2') for t in ('f', 'v')])"),
          ReadFileBytes(coveredFile), QStringLiteral("xlsx"));
      ASSERT_TRUE(coveredRead);
      EXPECT_EQ(coveredRead->trimmed(), QStringLiteral("['A2:C2'] 6-B1 4 A2/B2 3")) << coveredRead->toStdString();
    }
    if (format == fXLS) {
      const std::optional<QString> xlrdRead = RunPythonOnFile(QStringLiteral("xlrd"),
          QStringLiteral("b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                         "s = b.sheet_by_index(0)\n"
                         "print(s.merged_cells, s.cell_value(1, 1), s.cell_value(1, 2))"),
          ReadFileBytes(coveredFile), QStringLiteral("xls"));
      if (!xlrdRead) HX_SKIP_MISSING("/usr/bin/python3 has no xlrd");
      EXPECT_EQ(xlrdRead->trimmed(), QStringLiteral("[(1, 2, 0, 3)] 4.0 3.0")) << xlrdRead->toStdString();
    }
  }
}

TEST(SavedValuesReopen, AReferenceToAWorkbookTheFileDoesNotLinkStaysAnErrorThroughEverySave)
{
  // An XLSX of no external links whose formulas name another workbook by a link number it does not
  // have or by its folder and name, with the #REF! results they were saved with; A1 holds 7.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  xlsxtest::Package package;
  package.AddSheet(QStringLiteral("Sheet1"),
                   xlsxtest::Sheet("<row r=\"1\"><c r=\"A1\"><v>7</v></c><c r=\"B1\" t=\"e\"><f>[3]Sheet1!A1</f><v>#REF!</v></c>"
                                   "<c r=\"C1\" t=\"e\"><f>'/tmp/[Other.xlsx]Sheet1'!A1</f><v>#REF!</v></c>"
                                   "<c r=\"D1\" t=\"e\"><f>[1]Sheet1!A1+A1</f><v>#REF!</v></c></row>"));
  const QString source = dir.filePath(QStringLiteral("unlinked.xlsx"));
  {
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(package.Build());
  }
  TBook book;
  ASSERT_NO_THROW(book.SpreadSheet->LoadFromFile(source));
  EXPECT_EQ(book.Warnings.size(), 3) << book.Warnings.join(u'\n').toStdString();
  const auto expectErrors = [](ThxCustomSpreadSheet& ABook) {
    auto* sheet = static_cast<ThxSpreadSheetTableView*>(ABook.Sheet(0));
    // A formula that came to read this workbook's Sheet1!A1 reads the 8 typed here.
    sheet->GetCell(0, 0)->SetText(QStringLiteral("8"));
    for (int column = 1; column <= 3; ++column) {
      ThxSpreadSheetCell* cell = sheet->GetCell(0, column);
      EXPECT_EQ(CellValue(cell).ToString(), QStringLiteral("#REF!"))
        << column << (cell && cell->IsFormula() ? ": " + cell->AsFormula()->AsText().toStdString() : std::string());
    }
  };
  for (const TFormat format : {fNative, fXLSX, fXLS}) {
    SCOPED_TRACE(FormatExtensions[format]);
    const QString file = dir.filePath(QStringLiteral("saved") + QString::fromLatin1(FormatExtensions[format]));
    Save(*book.SpreadSheet, file, format);
    TBook reopened;
    ASSERT_NO_THROW(Open(*reopened.SpreadSheet, file, format));
    expectErrors(*reopened.SpreadSheet);
  }
  expectErrors(*book.SpreadSheet);
}
