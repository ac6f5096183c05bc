// With the history on, every editing command undoes and redoes to an identical workbook, compared
// through the native format's bytes.
#include "editing_test_support.h"
#include "spreadsheet/core/model/editing/spreadsheet_cells_modification.h"
#include "spreadsheet/core/model/history/spreadsheet_history_commands.h"
#include "spreadsheet/core/model/history/spreadsheet_history_implicit.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_outline_groups.h"

#include <gtest/gtest.h>

#include <functional>

using edittest::TWorkbook;

namespace {

struct TUndoFixture : TWorkbook {
  TUndoFixture()
  {
    FillBlock();
    ThxSpreadSheetTableView& sheet = Sheet();
    sheet.CreateCell(11, 1)->SetText(QStringLiteral("=C5+1"));
    sheet.CreateCell(11, 11)->SetText(QStringLiteral("=SUM(A1:J10)"));
    sheet.CreateCell(3, 3)->Style().Font().SetSize(14);
    sheet.Columns().CreateItem(4)->SetSize(90);
    // Formatted lines the cell shifts carry along.
    sheet.Columns().CreateItem(6)->Style().Brush().SetBackgroundColor(0x00FF00);
    sheet.Rows().CreateItem(7)->Style().Brush().SetBackgroundColor(0xFF0000);
    sheet.Rows().Groups().Add(2, 4);
    sheet.MergedCells().Add(TRect(11, 1, 12, 2));
    Book->DefinedNames().Add(QStringLiteral("Block"), QStringLiteral("=Sheet1!$C$3:$E$5"));
    Book->DefinedNames().Add(QStringLiteral("Rate"), QStringLiteral("=0.05"));
    sheet.Hyperlinks().Add(TRect(1, 1, 1, 1))->SetValue(QStringLiteral("https://example.com"));
    sheet.OptionsPrint().Source().Area().SetRect(TRect(1, 1, 5, 5));
    sheet.OptionsPrint().Source().Area().SetAssigned(true);
    sheet.OptionsPrint().Pagination().SetColumnPageBreaks({4});
    sheet.FreezePanes(3, 3);
    EnableHistory();
  }
};

struct TUndoCase {
  const char* Name;
  std::function<void(ThxSpreadSheetTableView&)> Operation;
  TRect Selection{0, 0, 0, 0};  // selected before the workbook is compared
};

const TUndoCase UndoCases[] = {
  {"insert columns", [](ThxSpreadSheetTableView& S) { S.InsertColumns(2, 2); }},
  {"delete columns", [](ThxSpreadSheetTableView& S) { S.DeleteColumns(2, 3); }},
  {"insert rows", [](ThxSpreadSheetTableView& S) { S.InsertRows(3, 2); }},
  {"delete rows", [](ThxSpreadSheetTableView& S) { S.DeleteRows(2, 3); }},
  {"insert cells shifting right", [](ThxSpreadSheetTableView& S) { S.InsertCells(TRect(2, 4, 3, 5), cmShiftCellsHorizontally); }},
  {"insert cells shifting down", [](ThxSpreadSheetTableView& S) { S.InsertCells(TRect(2, 4, 3, 5), cmShiftCellsVertically); }},
  {"delete cells shifting left", [](ThxSpreadSheetTableView& S) { S.DeleteCells(TRect(2, 4, 3, 5), cmShiftCellsHorizontally); }},
  {"delete cells shifting up", [](ThxSpreadSheetTableView& S) { S.DeleteCells(TRect(2, 4, 3, 5), cmShiftCellsVertically); }},
  {"delete cells over the merge", [](ThxSpreadSheetTableView& S) { S.DeleteCells(TRect(2, 1, 2, 1), cmShiftCellsHorizontally, mccrUnmergeAllAffectedCells); }},
  {"move cells", [](ThxSpreadSheetTableView& S) { S.MoveCells(TRect(0, 0, 2, 2), TPoint(4, 4)); }},
  {"merge", [](ThxSpreadSheetTableView& S) { S.MergeSelected(); }, TRect(0, 0, 1, 1)},
  {"split", [](ThxSpreadSheetTableView& S) { S.SplitSelected(); }, TRect(11, 1, 12, 2)},
  {"hide columns", [](ThxSpreadSheetTableView& S) { S.HideSelectedColumns(); }, TRect(3, 0, 5, 0)},
  {"clear cell values", [](ThxSpreadSheetTableView& S) { S.ClearCellValues(); }, TRect(0, 0, 4, 4)},
  {"sort", [](ThxSpreadSheetTableView& S) { S.SortByColumnValues(TRect(0, 0, 9, 9), {soDescending}, {0}); }},
  {"fill right", [](ThxSpreadSheetTableView& S) { S.FillData(TRect(0, 0, 1, 9), dirRight, 12); }},
  {"fill down", [](ThxSpreadSheetTableView& S) { S.FillCells(true); }, TRect(0, 0, 3, 14)},
  {"add a defined name", [](ThxSpreadSheetTableView& S) { S.SpreadSheet()->DefinedNames().Add(QStringLiteral("Total"), QStringLiteral("=SUM(Sheet1!$A$1:$A$10)")); }},
  {"add a sheet's defined name", [](ThxSpreadSheetTableView& S) { S.SpreadSheet()->DefinedNames().Add(QStringLiteral("Block"), QStringLiteral("=Sheet1!$A$1"), &S); }},
  {"delete the first defined name", [](ThxSpreadSheetTableView& S) {
     ThxSpreadSheetDefinedNames& names = S.SpreadSheet()->DefinedNames();
     names.Delete(names.IndexOf(QStringLiteral("Block")));
   }},
};

TEST(EditingUndoTest, EveryCommandUndoesAndRedoesToTheSameBytes)
{
  for (const TUndoCase& c : UndoCases) {
    SCOPED_TRACE(c.Name);
    TUndoFixture f;
    f.Sheet().Selection().Add(c.Selection);
    const QByteArray before = f.Bytes();
    c.Operation(f.Sheet());
    const QByteArray after = f.Bytes();
    EXPECT_NE(after, before);
    ASSERT_EQ(f.History().UndoActionCount(), 1);
    f.History().Undo();
    EXPECT_TRUE(edittest::SameBytes(f.Bytes(), before));
    f.History().Redo();
    EXPECT_TRUE(edittest::SameBytes(f.Bytes(), after));
    f.History().Undo();
    EXPECT_TRUE(edittest::SameBytes(f.Bytes(), before));
  }
}

TEST(EditingUndoTest, WithTheHistoryOffNothingIsRecorded)
{
  TWorkbook w;
  w.FillBlock();
  for (const TUndoCase& c : UndoCases) c.Operation(w.Sheet());
  EXPECT_EQ(w.History().UndoActionCount(), 0);
}

TEST(EditingUndoTest, HistoryCommandsToggleTheirState)
{
  TUndoFixture f;
  ThxSpreadSheetTableView& sheet = f.Sheet();
  const QByteArray before = f.Bytes();
  // A row height change, recorded outside an action.
  ThxSpreadSheetTableRow* row = sheet.Rows().CreateItem(7);
  f.History().AddCommand(std::make_unique<ThxSpreadSheetHistoryChangeItemCommand>(row));
  {
    // The setters would record a step each of their own; here only the command above counts.
    const ThxSpreadSheetExplicitRecordingScope ownRecords;
    row->SetSize(40);
    row->SetVisible(false);
  }
  const QByteArray after = f.Bytes();
  f.History().Undo();
  EXPECT_TRUE(edittest::SameBytes(f.Bytes(), before));
  f.History().Redo();
  EXPECT_TRUE(edittest::SameBytes(f.Bytes(), after));
  // A renamed defined name is found by its new caption.
  ThxSpreadSheetDefinedName* name = f.Book->DefinedNames().GetItemByName(QStringLiteral("Block"), nullptr);
  auto change = std::make_unique<ThxSpreadSheetHistoryChangeDefinedNameCommand>(name);
  name->SetCaption(QStringLiteral("Area"));
  change->Changed(name);
  f.History().AddCommand(std::move(change));
  f.History().Undo();
  EXPECT_NE(f.Book->DefinedNames().GetItemByName(QStringLiteral("Block"), nullptr), nullptr);
  f.History().Redo();
  EXPECT_NE(f.Book->DefinedNames().GetItemByName(QStringLiteral("Area"), nullptr), nullptr);
}

}  // namespace

