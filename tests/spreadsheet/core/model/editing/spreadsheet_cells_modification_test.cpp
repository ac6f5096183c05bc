#include "spreadsheet/core/model/editing/spreadsheet_cells_modification.h"

#include "editing_test_support.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_outline_groups.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using edittest::TWorkbook;

namespace {

// The areas of a model that joins the shifts through the seam (as conditional formatting does).
class TFakeAreas : public IhxSpreadSheetShiftParticipant {
public:
  void ShiftAreas(ThxSpreadSheetTableViewCustomCellsModificationHelper& AHelper, const TRect& AMover, int ADX, int ADY) override
  {
    if (Area) Area = AHelper.ShiftArea(*Area, AMover, ADX, ADY);
  }
  std::optional<TRect> Area;
};

struct TShiftFixture : TWorkbook {
  TFakeAreas Formatting;

  TShiftFixture()
  {
    FillBlock();
    ThxSpreadSheetTableView& sheet = Sheet();
    sheet.MergedCells().Add(TRect(11, 1, 12, 2));  // L2:M3
    Book->DefinedNames().Add(QStringLiteral("Block"), QStringLiteral("=Sheet1!$C$3:$E$5"));
    sheet.Hyperlinks().Add(TRect(1, 1, 1, 1))->SetValue(QStringLiteral("https://example.com"));
    ThxSpreadSheetTableViewOptionsPrint& print = sheet.OptionsPrint();
    print.Source().Area().SetRect(TRect(1, 1, 5, 5));  // B2:F6
    print.Source().Area().SetAssigned(true);
    print.Pagination().SetColumnPageBreaks({4});
    print.Pagination().SetRowPageBreaks({4});
    Formatting.Area = TRect(3, 3, 6, 6);  // D4:G7
    sheet.AddShiftParticipant(&Formatting);
  }

  TRect Merge() const { return Sheet().MergedCells().Count() ? Sheet().MergedCells().GetItem(0)->Area() : hxSpreadSheetInvalidArea(); }
  QString Name() const { return Book->DefinedNames().GetItemByName(QStringLiteral("Block"), nullptr)->Reference(); }
  TRect PrintArea() const { return Sheet().OptionsPrint().Source().Area().Rect(); }
  quint32 ColumnBreak() const
  {
    const auto& breaks = Sheet().OptionsPrint().Pagination().ColumnPageBreaks();
    return breaks.empty() ? 0xFFFFFFFF : breaks.front();
  }
  quint32 RowBreak() const
  {
    const auto& breaks = Sheet().OptionsPrint().Pagination().RowPageBreaks();
    return breaks.empty() ? 0xFFFFFFFF : breaks.front();
  }
  TRect Link() const { return Sheet().Hyperlinks().First()->Area(); }
};

struct TShiftCase {
  const char* Name;
  std::function<void(ThxSpreadSheetTableView&)> Operation;
  // Cells (row, column) and the number each holds afterwards (-1: no cell).
  std::vector<std::tuple<int, int, double>> Values;
  TRect Merge;
  const char* NameReference;
  TRect PrintArea;
  quint32 ColumnBreak;
  quint32 RowBreak;
  TRect Link;
  TRect Formatting;
};

TEST(CellsModificationTest, TheFixtureFollowsEveryShift)
{
  const TShiftCase cases[] = {
    {"insert column C", [](ThxSpreadSheetTableView& S) { S.InsertColumns(2, 1); },
     {{0, 2, -1}, {0, 3, 2}, {9, 10, 909}, {0, 1, 1}},
     TRect(12, 1, 13, 2), "=Sheet1!$D$3:$F$5", TRect(1, 1, 6, 5), 5, 4, TRect(1, 1, 1, 1), TRect(4, 3, 7, 6)},
    {"delete column C", [](ThxSpreadSheetTableView& S) { S.DeleteColumns(2, 1); },
     {{0, 2, 3}, {9, 8, 909}, {0, 9, -1}},
     TRect(10, 1, 11, 2), "=Sheet1!$C$3:$D$5", TRect(1, 1, 4, 5), 3, 4, TRect(1, 1, 1, 1), TRect(2, 3, 5, 6)},
    {"insert row 3", [](ThxSpreadSheetTableView& S) { S.InsertRows(2, 1); },
     {{2, 0, -1}, {3, 0, 200}, {10, 9, 909}, {1, 0, 100}},
     TRect(11, 1, 12, 3), "=Sheet1!$C$4:$E$6", TRect(1, 1, 5, 6), 4, 5, TRect(1, 1, 1, 1), TRect(3, 4, 6, 7)},
    {"delete row 3", [](ThxSpreadSheetTableView& S) { S.DeleteRows(2, 1); },
     {{2, 0, 300}, {8, 9, 909}, {9, 0, -1}},
     TRect(11, 1, 12, 1), "=Sheet1!$C$3:$E$4", TRect(1, 1, 5, 4), 4, 3, TRect(1, 1, 1, 1),
     TRect(3, 2, 6, 5)},
    {"insert C6 shifting right", [](ThxSpreadSheetTableView& S) { S.InsertCells(TRect(2, 5, 2, 5), cmShiftCellsHorizontally); },
     {{5, 2, -1}, {5, 3, 502}, {5, 10, 509}, {4, 2, 402}},
     TRect(11, 1, 12, 2), "=Sheet1!$C$3:$E$5", TRect(1, 1, 5, 5), 4, 4, TRect(1, 1, 1, 1), TRect(3, 3, 6, 6)},
    {"insert C3 shifting down", [](ThxSpreadSheetTableView& S) { S.InsertCells(TRect(2, 2, 2, 2), cmShiftCellsVertically); },
     {{2, 2, -1}, {3, 2, 202}, {10, 2, 902}, {2, 3, 203}},
     TRect(11, 1, 12, 2), "=Sheet1!$C$3:$E$5", TRect(1, 1, 5, 5), 4, 4, TRect(1, 1, 1, 1), TRect(3, 3, 6, 6)},
    {"delete C6 shifting left", [](ThxSpreadSheetTableView& S) { S.DeleteCells(TRect(2, 5, 2, 5), cmShiftCellsHorizontally); },
     {{5, 2, 503}, {5, 8, 509}, {5, 9, -1}, {4, 2, 402}},
     TRect(11, 1, 12, 2), "=Sheet1!$C$3:$E$5", TRect(1, 1, 5, 5), 4, 4, TRect(1, 1, 1, 1), TRect(3, 3, 6, 6)},
    {"delete C3:C4 shifting up", [](ThxSpreadSheetTableView& S) { S.DeleteCells(TRect(2, 2, 2, 3), cmShiftCellsVertically); },
     {{2, 2, 402}, {7, 2, 902}, {8, 2, -1}, {2, 3, 203}},
     TRect(11, 1, 12, 2), "=Sheet1!$C$3:$E$5", TRect(1, 1, 5, 5), 4, 4, TRect(1, 1, 1, 1), TRect(3, 3, 6, 6)},
    {"delete columns A:B", [](ThxSpreadSheetTableView& S) { S.DeleteColumns(0, 2); },
     {{0, 0, 2}},
     TRect(9, 1, 10, 2), "=Sheet1!$A$3:$C$5", TRect(0, 1, 3, 5), 2, 4, TRect(-1, -1, -1, -1), TRect(1, 3, 4, 6)},
  };
  for (const TShiftCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TShiftFixture f;
    c.Operation(f.Sheet());
    for (const auto& [row, column, value] : c.Values) EXPECT_EQ(f.Value(row, column), value) << row << "," << column;
    EXPECT_EQ(f.Merge(), c.Merge);
    EXPECT_EQ(f.Name(), QString::fromLatin1(c.NameReference));
    EXPECT_EQ(f.PrintArea(), c.PrintArea);
    EXPECT_EQ(f.ColumnBreak(), c.ColumnBreak);
    EXPECT_EQ(f.RowBreak(), c.RowBreak);
    if (c.Link.Left < 0) EXPECT_EQ(f.Sheet().Hyperlinks().Count(), 0);
    else EXPECT_EQ(f.Link(), c.Link);
    ASSERT_TRUE(f.Formatting.Area.has_value());
    EXPECT_EQ(*f.Formatting.Area, c.Formatting);
  }
}

TEST(CellsModificationTest, FormulasFollowAndLoseDeletedReferences)
{
  TWorkbook w;
  w.Sheet().CreateCell(4, 0)->SetAsFloat(7);
  w.Sheet().CreateCell(0, 1)->SetText(QStringLiteral("=A5*2"));
  w.Sheet().InsertRows(2, 1);
  EXPECT_EQ(w.Text(0, 1), QStringLiteral("=A6*2"));
  EXPECT_EQ(w.Sheet().GetCell(0, 1)->AsFormula()->ActualValue().ToDouble(), 14);
  w.Sheet().DeleteRows(5, 1);
  EXPECT_EQ(w.Text(0, 1), QStringLiteral("=#REF!*2"));
  // A formula that moves with its row keeps pointing at the same cell.
  TWorkbook m;
  m.Sheet().CreateCell(0, 0)->SetAsFloat(3);
  m.Sheet().CreateCell(5, 0)->SetText(QStringLiteral("=A1+1"));
  m.Sheet().InsertRows(2, 3);
  EXPECT_EQ(m.Text(8, 0), QStringLiteral("=A1+1"));
  EXPECT_EQ(m.Sheet().GetCell(8, 0)->AsFormula()->ActualValue().ToDouble(), 4);
}

TEST(CellsModificationTest, MergedConflictAsksRaisesOrUnmerges)
{
  const auto make = [](TShiftFixture& F) { return TRect(2, 1, 2, 1); };  // C2: row 2 meets the merge L2:M3
  {
    TShiftFixture f;
    const QByteArray before = f.Bytes();
    EXPECT_THROW(f.Sheet().InsertCells(make(f), cmShiftCellsHorizontally, mccrRaiseException), EhxSpreadSheetError);
    EXPECT_TRUE(edittest::SameBytes(f.Bytes(), before));
  }
  {
    // No one to ask: a declined confirmation ends silently, nothing shifted.
    TShiftFixture f;
    const QByteArray before = f.Bytes();
    f.Sheet().InsertCells(make(f), cmShiftCellsHorizontally, mccrShowConfirmation);
    EXPECT_TRUE(edittest::SameBytes(f.Bytes(), before));
  }
  {
    TShiftFixture f;
    QString asked;
    hxSpreadSheetSetConfirmationHandler([&](const QString& AMessage) {
      asked = AMessage;
      return true;
    });
    f.Sheet().InsertCells(make(f), cmShiftCellsHorizontally, mccrShowConfirmation);
    hxSpreadSheetSetConfirmationHandler(nullptr);
    EXPECT_EQ(asked, hxCoreLoadLocalizedResString(shxUnmergeCellsConfirmation));
    EXPECT_EQ(f.Sheet().MergedCells().Count(), 0);
    EXPECT_EQ(f.Value(1, 3), 102);
  }
  {
    TShiftFixture f;
    f.Sheet().InsertCells(make(f), cmShiftCellsHorizontally, mccrUnmergeAllAffectedCells);
    EXPECT_EQ(f.Sheet().MergedCells().Count(), 0);
  }
  {
    // A merge wholly inside the moving block moves along without a question.
    TShiftFixture f;
    f.Sheet().InsertCells(TRect(2, 1, 2, 2), cmShiftCellsHorizontally, mccrRaiseException);
    EXPECT_EQ(f.Merge(), TRect(12, 1, 13, 2));
  }
}

TEST(CellsModificationTest, InsertingNeverPushesDataOffTheSheet)
{
  struct TCase {
    const char* Name;
    std::function<void(ThxSpreadSheetTableView&)> Operation;
    bool Raises;
  };
  const TCase cases[] = {
    {"two columns at XFB", [](ThxSpreadSheetTableView& S) { S.InsertColumns(16382, 2); }, true},
    {"cells of row 1 to the right", [](ThxSpreadSheetTableView& S) { S.InsertCells(TRect(0, 0, 0, 0), cmShiftCellsHorizontally); }, true},
    {"cells of row 2 to the right", [](ThxSpreadSheetTableView& S) { S.InsertCells(TRect(0, 1, 0, 1), cmShiftCellsHorizontally); }, false},
    {"a row at the top", [](ThxSpreadSheetTableView& S) { S.InsertRows(0, 1); }, false},
    {"a million rows at the top", [](ThxSpreadSheetTableView& S) { S.InsertRows(0, 1048576); }, true},
    {"all rows but the first below it", [](ThxSpreadSheetTableView& S) { S.InsertRows(1, 1048575); }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TWorkbook w;
    w.Sheet().CreateCell(0, 16383)->SetAsFloat(1);
    const QByteArray before = w.Bytes();
    if (c.Raises) {
      try {
        c.Operation(w.Sheet());
        ADD_FAILURE() << "no error";
      } catch (const EhxSpreadSheetError& E) {
        EXPECT_EQ(E.Message(), hxCoreLoadLocalizedResString(shxErrorPossibleDataLoss));
      }
      EXPECT_TRUE(edittest::SameBytes(w.Bytes(), before));
    } else {
      EXPECT_NO_THROW(c.Operation(w.Sheet()));
    }
  }
  // A styled column at the end counts as data too.
  TWorkbook s;
  s.Sheet().Columns().CreateItem(16383)->Style().SetLocked(false);
  EXPECT_THROW(s.Sheet().InsertColumns(0, 1), EhxSpreadSheetError);
}

TEST(CellsModificationTest, GroupsAndFrozenPanesFollowLines)
{
  TWorkbook w;
  w.Sheet().Rows().Groups().Add(2, 4);
  w.Sheet().InsertRows(5, 2);  // just below the group: it grows
  ASSERT_EQ(w.Sheet().Rows().Groups().Count(), 1);
  EXPECT_EQ(w.Sheet().Rows().Groups().Items(0)->FinishIndex(), 6);
  w.Sheet().DeleteRows(2, 5);
  EXPECT_EQ(w.Sheet().Rows().Groups().Count(), 0);

  struct TCase {
    int Frozen, Start, Count;
    bool Insert;
    int Expected;
  };
  const TCase cases[] = {{3, 2, 2, true, 5}, {3, 4, 2, true, 3}, {3, 2, 4, false, 2}, {5, 0, 2, false, 3}, {1, 2, 2, false, 1}};
  for (const TCase& c : cases) {
    TWorkbook f;
    f.Sheet().FreezeColumns(c.Frozen);
    if (c.Insert) f.Sheet().InsertColumns(c.Start, c.Count);
    else f.Sheet().DeleteColumns(c.Start, c.Count);
    EXPECT_EQ(f.Sheet().FrozenColumn(), c.Expected) << c.Frozen << " " << c.Start << " " << c.Count;
  }
}

TEST(CellsModificationTest, PageBreaksInsideADeletedBlockGo)
{
  TWorkbook w;
  w.Sheet().OptionsPrint().Pagination().SetColumnPageBreaks({3, 9});
  w.Sheet().DeleteColumns(3, 2);
  EXPECT_EQ(w.Sheet().OptionsPrint().Pagination().ColumnPageBreaks(), (ThxSpreadSheetTableViewOptionsPrintPagination::TBreaks{7}));
}

TEST(CellsModificationTest, InsertedColumnsTakeTheFormattingBeforeThem)
{
  TWorkbook w;
  ThxSpreadSheetTableColumn* d = w.Sheet().Columns().CreateItem(4);
  d->SetSize(120);
  d->Style().Brush().SetBackgroundColor(0x0000FF);
  w.Sheet().InsertColumns(5, 2);
  for (const int column : {5, 6}) {
    ThxSpreadSheetTableColumn* item = w.Sheet().Columns().GetItem(column);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Size(), 120);
    EXPECT_EQ(item->Style().Brush().BackgroundColor(), TColor(0x0000FF));
  }
  TWorkbook z;
  z.Sheet().Columns().CreateItem(0)->SetSize(120);
  z.Sheet().InsertColumns(0, 1);
  EXPECT_EQ(z.Sheet().Columns().GetItem(0), nullptr);
}

// A cell shift under a formatted whole column (row): the moving positions keep the line's
// formatting, the positions they left show the plain formatting of their row (column).
TEST(CellsModificationTest, CellShiftsCarryTheFormattingOfWholeLines)
{
  constexpr TColor Red = 0x0000FF;
  struct TCase {
    const char* Name;
    bool Insert;
    ThxSpreadSheetCellsModification Modification;
    TRect Area;
    bool StyleColumn;  // else a row
    int Line;
    std::vector<std::pair<int, int>> RedCells, PlainCells;  // (row, column)
  };
  const TCase cases[] = {
    {"insert right under column B", true, cmShiftCellsHorizontally, TRect(1, 1, 1, 2), true, 1, {{1, 2}, {2, 2}, {0, 1}, {3, 1}}, {{1, 1}, {2, 1}}},
    {"delete left under column C", false, cmShiftCellsHorizontally, TRect(1, 1, 1, 2), true, 2, {{1, 1}, {2, 1}, {0, 2}}, {{1, 2}, {2, 2}}},
    {"insert down under row 3", true, cmShiftCellsVertically, TRect(1, 1, 2, 1), false, 2, {{3, 1}, {3, 2}, {2, 0}, {2, 3}}, {}},
    {"delete up under row 3", false, cmShiftCellsVertically, TRect(1, 1, 2, 1), false, 2, {{1, 1}, {1, 2}, {2, 0}}, {}},
    // A line left of the block stays where it is; only the inserted cell takes its formatting.
    {"insert right of column B", true, cmShiftCellsHorizontally, TRect(2, 1, 2, 1), true, 1, {{1, 1}}, {{1, 3}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TWorkbook w;
    ThxSpreadSheetTableView& sheet = w.Sheet();
    ThxSpreadSheetTableItem* line = c.StyleColumn ? static_cast<ThxSpreadSheetTableItem*>(sheet.Columns().CreateItem(c.Line))
                                                  : sheet.Rows().CreateItem(c.Line);
    line->Style().Brush().SetBackgroundColor(Red);
    if (c.Insert) sheet.InsertCells(c.Area, c.Modification);
    else sheet.DeleteCells(c.Area, c.Modification);
    for (const auto& [row, column] : c.RedCells)
      EXPECT_EQ(sheet.GetActualCellStyleHandle(row, column)->Brush()->BackgroundColor(), Red) << row << "," << column;
    for (const auto& [row, column] : c.PlainCells)
      EXPECT_NE(sheet.GetActualCellStyleHandle(row, column)->Brush()->BackgroundColor(), Red) << row << "," << column;
  }
}

TEST(CellsModificationTest, MovingCellsClearsTheTargetAndCarriesMerges)
{
  TWorkbook w;
  w.FillBlock(3, 3);
  w.Sheet().MergedCells().Add(TRect(0, 0, 1, 0));
  w.Sheet().CreateCell(5, 5)->SetAsFloat(55);
  w.Sheet().CreateCell(0, 5)->SetText(QStringLiteral("=B2"));
  w.Sheet().MoveCells(TRect(0, 0, 2, 2), TPoint(4, 4));  // A1:C3 to E5:G7
  EXPECT_EQ(w.Value(0, 0), -1);
  EXPECT_EQ(w.Value(4, 4), 0);
  EXPECT_EQ(w.Value(6, 6), 202);
  EXPECT_EQ(w.Value(5, 5), 101);  // the old F6 was overwritten
  EXPECT_EQ(w.Text(0, 5), QStringLiteral("=F6"));
  ASSERT_EQ(w.Sheet().MergedCells().Count(), 1);
  EXPECT_EQ(w.Sheet().MergedCells().GetItem(0)->Area(), TRect(4, 4, 5, 4));
  // Overlapping moves visit the cells so that none is overwritten.
  TWorkbook o;
  o.FillBlock(1, 5);
  o.Sheet().MoveCells(TRect(0, 0, 3, 0), TPoint(1, 0));
  EXPECT_EQ(o.Value(0, 0), -1);
  EXPECT_EQ(o.Value(0, 1), 0);
  EXPECT_EQ(o.Value(0, 4), 3);
}

}  // namespace
