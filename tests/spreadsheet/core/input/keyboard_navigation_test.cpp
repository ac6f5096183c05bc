// Keys on a worksheet without an open editor: focus moves, selection extensions, Tab and Enter
// inside a selection, data edges, whole rows and columns, sheet switching, and the Ctrl shortcuts
// that hide rows and columns.
#include "tests/spreadsheet/core/input/input_test_support.h"

#include "spreadsheet/core/model/protection/spreadsheet_protection.h"

namespace {

struct TKey {
  int Key = 0;
  Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
};

struct TNavigationCase {
  const char* Name;
  std::vector<const char*> Filled;  // cells given the text "x"
  const char* Merge;                // an area to merge, or nullptr
  const char* Selection;            // areas separated by ",", the focus on the first cell of Focus
  const char* Focus;
  std::vector<TKey> Keys;
  const char* ExpectedFocus;
  const char* ExpectedAreas;
};

class KeyboardNavigation : public TInputFixture, public ::testing::WithParamInterface<TNavigationCase> {};

}  // namespace

TEST_P(KeyboardNavigation, MovesFocusAndSelection)
{
  const TNavigationCase& c = GetParam();
  for (const char* cell : c.Filled) SetCell(QString::fromLatin1(cell), QStringLiteral("x"));
  if (c.Merge) Sheet().MergedCells().Add(QString::fromLatin1(c.Merge));
  if (c.Selection) {
    const QStringList areas = QString::fromLatin1(c.Selection).split(u',');
    Selection().Add(areas.first(), {}, QString::fromLatin1(c.Focus));
    for (qsizetype i = 1; i < areas.size(); ++i) Selection().Add(areas[i], Qt::ControlModifier);
    if (areas.size() > 1) Selection().SetFocused(Selection().Items(0).Top, Selection().Items(0).Left, Qt::ControlModifier);
    int row = 0, column = 0;
    Sheet().StringToCell(QString::fromLatin1(c.Focus), row, column);
    Selection().SetFocused(row, column, Qt::ControlModifier);
  } else {
    int row = 0, column = 0;
    Sheet().StringToCell(QString::fromLatin1(c.Focus), row, column);
    Selection().SetFocused(row, column, {});
  }
  for (const TKey& key : c.Keys) Press(key.Key, key.Modifiers);
  EXPECT_EQ(Focus(), QString::fromLatin1(c.ExpectedFocus));
  EXPECT_EQ(Areas(), QString::fromLatin1(c.ExpectedAreas));
  EXPECT_FALSE(Editing().IsEditing());
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Keys, KeyboardNavigation, ::testing::Values(
  TNavigationCase{"RightLeavesAMergedCellInOneStep", {}, "A1:C1", nullptr, "A1", {{Qt::Key_Right}}, "D1", "D1"},
  TNavigationCase{"DownAndUp", {}, nullptr, nullptr, "B2", {{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Up}}, "B3", "B3"},
  TNavigationCase{"LeftStopsAtTheEdge", {}, nullptr, nullptr, "A1", {{Qt::Key_Left}, {Qt::Key_Up}}, "A1", "A1"},
  TNavigationCase{"CtrlRightToTheBlocksEnd", {"B1", "C1", "D1"}, nullptr, nullptr, "B1",
                  {{Qt::Key_Right, Qt::ControlModifier}}, "D1", "D1"},
  TNavigationCase{"CtrlRightPastTheLastBlockToTheEdge", {"B1", "C1", "D1"}, nullptr, nullptr, "B1",
                  {{Qt::Key_Right, Qt::ControlModifier}, {Qt::Key_Right, Qt::ControlModifier}}, "XFD1", "XFD1"},
  TNavigationCase{"CtrlRightOverAGapToTheNextBlock", {"B1", "C1", "D1", "F1"}, nullptr, nullptr, "D1",
                  {{Qt::Key_Right, Qt::ControlModifier}}, "F1", "F1"},
  TNavigationCase{"CtrlLeftFromAnEmptyCell", {"B1", "C1"}, nullptr, nullptr, "F1",
                  {{Qt::Key_Left, Qt::ControlModifier}}, "C1", "C1"},
  TNavigationCase{"CtrlDownAlongAColumn", {"A1", "A2", "A3", "A6"}, nullptr, nullptr, "A1",
                  {{Qt::Key_Down, Qt::ControlModifier}, {Qt::Key_Down, Qt::ControlModifier}}, "A6", "A6"},
  TNavigationCase{"EndOnARowThatDoesNotExist", {}, nullptr, nullptr, "C5", {{Qt::Key_End}}, "A5", "A5"},
  TNavigationCase{"EndOnTheRowsLastCell", {"B2", "E2"}, nullptr, nullptr, "A2", {{Qt::Key_End}}, "E2", "E2"},
  TNavigationCase{"HomeAndCtrlHome", {}, nullptr, nullptr, "D10", {{Qt::Key_Home}}, "A10", "A10"},
  TNavigationCase{"CtrlHome", {}, nullptr, nullptr, "D10", {{Qt::Key_Home, Qt::ControlModifier}}, "A1", "A1"},
  TNavigationCase{"CtrlEndToTheUsedAreasCorner", {"C5", "E2"}, nullptr, nullptr, "A1",
                  {{Qt::Key_End, Qt::ControlModifier}}, "E5", "E5"},
  TNavigationCase{"ShiftRightExtends", {}, nullptr, nullptr, "A1",
                  {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}}, "A1", "A1:C1"},
  TNavigationCase{"ShiftLeftAtTheLeftEdgeShrinksFromTheRight", {}, nullptr, "B2:D4", "B2",
                  {{Qt::Key_Left, Qt::ShiftModifier}}, "B2", "B2:C4"},
  TNavigationCase{"ShiftDownThenUpShrinksBack", {}, nullptr, nullptr, "B2",
                  {{Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_Up, Qt::ShiftModifier}},
                  "B2", "B2:B3"},
  TNavigationCase{"ShiftCtrlRightExtendsToTheDataEdge", {"A1", "B1", "C1"}, nullptr, nullptr, "A1",
                  {{Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier}}, "A1", "A1:C1"},
  TNavigationCase{"TabInsideASelectionWrapsToTheNextRow", {}, nullptr, "B2:C3", "C2", {{Qt::Key_Tab}}, "B3", "B2:C3"},
  TNavigationCase{"TabFromTheLastCellGoesBackToTheFirst", {}, nullptr, "B2:C3", "C3", {{Qt::Key_Tab}}, "B2", "B2:C3"},
  TNavigationCase{"TabFromTheLastCellGoesToTheNextArea", {}, nullptr, "B2:C3,E5:F6", "C3", {{Qt::Key_Tab}}, "E5", "B2:C3,E5:F6"},
  TNavigationCase{"ShiftTabFromTheFirstCellGoesToTheLast", {}, nullptr, "B2:C3", "B2", {{Qt::Key_Tab, Qt::ShiftModifier}}, "C3", "B2:C3"},
  TNavigationCase{"EnterInsideASelectionGoesDownThenRight", {}, nullptr, "B2:C3", "B2",
                  {{Qt::Key_Return}, {Qt::Key_Return}}, "C2", "B2:C3"},
  TNavigationCase{"ShiftEnterGoesUp", {}, nullptr, nullptr, "B5", {{Qt::Key_Return, Qt::ShiftModifier}}, "B4", "B4"},
  TNavigationCase{"TabAndEnterWithoutASelection", {}, nullptr, nullptr, "B2", {{Qt::Key_Tab}, {Qt::Key_Return}}, "C3", "C3"},
  TNavigationCase{"CtrlSpaceSelectsTheColumn", {}, nullptr, nullptr, "B2", {{Qt::Key_Space, Qt::ControlModifier}}, "B2", "B1:B1048576"},
  TNavigationCase{"ShiftSpaceSelectsTheRow", {}, nullptr, nullptr, "B2", {{Qt::Key_Space, Qt::ShiftModifier}}, "B2", "A2:XFD2"},
  TNavigationCase{"SpaceAloneDoesNothing", {}, nullptr, nullptr, "B2", {{Qt::Key_Space}}, "B2", "B2"},
  TNavigationCase{"CtrlASelectsTheCurrentRegion", {"B2", "C2", "C3", "D4"}, nullptr, nullptr, "B2",
                  {{Qt::Key_A, Qt::ControlModifier}}, "B2", "B2:D4"},
  TNavigationCase{"CtrlATwiceSelectsTheSheet", {"B2", "C2"}, nullptr, nullptr, "B2",
                  {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_A, Qt::ControlModifier}}, "B2", "A1:XFD1048576"},
  TNavigationCase{"PageDownMovesAPage", {}, nullptr, nullptr, "A1", {{Qt::Key_PageDown}}, "A31", "A31"}
));
// clang-format on

TEST_F(TInputFixture, ArrowsSkipHiddenRowsAndColumns)
{
  Sheet().Rows().CreateItem(1)->SetVisible(false);
  Sheet().Columns().CreateItem(1)->SetVisible(false);
  Press(Qt::Key_Down);
  EXPECT_EQ(Focus(), QStringLiteral("A3"));
  Press(Qt::Key_Right);
  EXPECT_EQ(Focus(), QStringLiteral("C3"));
}

TEST_F(TInputFixture, CtrlPageDownAndUpSwitchSheets)
{
  SpreadSheet->AddSheet();
  SpreadSheet->SetActiveSheetIndex(0);
  Press(Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(SpreadSheet->ActiveSheetIndex(), 1);
  Press(Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(SpreadSheet->ActiveSheetIndex(), 0);
}

TEST_F(TInputFixture, ARefusedFocusLeavesTheSelection)
{
  SpreadSheet->OnActiveCellChanging = [](ThxSpreadSheetTableView*, const TPoint& ACell, bool& ACanSelect) {
    ACanSelect = ACell.X != 1;
  };
  Press(Qt::Key_Right);
  EXPECT_EQ(Focus(), QStringLiteral("A1"));
  Press(Qt::Key_Down);
  EXPECT_EQ(Focus(), QStringLiteral("A2"));
}

TEST_F(TInputFixture, TabSkipsLockedCellsOnAProtectedSheet)
{
  // B1 and D1 are unlocked cells of a protected sheet; Tab goes from one to the other.
  for (const char* reference : {"B1", "D1"}) Sheet().CreateCell(QString::fromLatin1(reference))->Style().SetLocked(false);
  SetCell(QStringLiteral("C1"), QStringLiteral("x"));
  Sheet().OptionsProtection().SetProtected(true);
  Selection().SetFocused(0, 1, {});
  Press(Qt::Key_Tab);
  EXPECT_EQ(Focus(), QStringLiteral("D1"));
  Press(Qt::Key_Tab);
  EXPECT_EQ(Focus(), QStringLiteral("B1"));
}

TEST_F(TInputFixture, CtrlZeroAndNineHideOnlyWithTheResizePermission)
{
  struct TCase {
    bool Protected;
    bool AllowResize;
    bool Hidden;
  };
  for (const TCase c : {TCase{false, false, true}, TCase{true, false, false}, TCase{true, true, true}}) {
    SpreadSheet = ThxCustomSpreadSheet::Create();
    Host = std::make_unique<TInputHost>(SpreadSheet.get());
    Controller().SetHostWidget(Host.get());
    ThxSpreadSheetSheetProtectionOptions& protection = Sheet().OptionsProtection();
    protection.SetProtected(c.Protected);
    protection.SetPermission(ThxSpreadSheetSheetProtectionOptions::pAllowResizeColumns, c.AllowResize);
    protection.SetPermission(ThxSpreadSheetSheetProtectionOptions::pAllowResizeRows, c.AllowResize);
    protection.SetPermission(ThxSpreadSheetSheetProtectionOptions::pAllowSelectLockedCells, true);
    Selection().SetFocused(2, 2, {});
    Press(Qt::Key_0, Qt::ControlModifier);
    Press(Qt::Key_9, Qt::ControlModifier);
    EXPECT_EQ(!Sheet().Columns().IsItemVisible(2), c.Hidden) << c.Protected << c.AllowResize;
    EXPECT_EQ(!Sheet().Rows().IsItemVisible(2), c.Hidden) << c.Protected << c.AllowResize;
    // Ctrl+Shift+0 and 9 bring them back under the same permission.
    Press(Qt::Key_ParenRight, Qt::ControlModifier | Qt::ShiftModifier);
    Press(Qt::Key_ParenLeft, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Sheet().Columns().IsItemVisible(2));
    EXPECT_TRUE(Sheet().Rows().IsItemVisible(2));
  }
}

TEST_F(TInputFixture, DeleteClearsTheSelectedValues)
{
  SetCell(QStringLiteral("A1"), QStringLiteral("1"));
  SetCell(QStringLiteral("A2"), QStringLiteral("2"));
  SetCell(QStringLiteral("A3"), QStringLiteral("3"));
  Selection().Add(QStringLiteral("A1:A2"));
  Press(Qt::Key_Delete);
  EXPECT_EQ(CellText(QStringLiteral("A1")), QString());
  EXPECT_EQ(CellText(QStringLiteral("A2")), QString());
  EXPECT_EQ(CellText(QStringLiteral("A3")), QStringLiteral("3"));
}

TEST_F(TInputFixture, DeleteOnAProtectedSheetKeepsLockedValues)
{
  SetCell(QStringLiteral("A1"), QStringLiteral("1"));
  Sheet().OptionsProtection().SetProtected(true);
  Press(Qt::Key_Delete);
  EXPECT_EQ(CellText(QStringLiteral("A1")), QStringLiteral("1"));
}

TEST_F(TInputFixture, ShortcutsReachTheInstalledCommands)
{
  QStringList ran;
  ThxSpreadSheetInputCommands& commands = hxSpreadSheetInputCommands();
  commands.CopyToClipboard = [&](ThxSpreadSheetTableView*) { ran << "copy"; };
  commands.CutToClipboard = [&](ThxSpreadSheetTableView*) { ran << "cut"; };
  commands.PasteFromClipboard = [&](ThxSpreadSheetTableView*, ThxSpreadSheetClipboardPasteOptions) { ran << "paste"; };
  commands.FillCells = [&](ThxSpreadSheetTableView*, bool ADown) { ran << (ADown ? "fill down" : "fill right"); };
  commands.InsertCells = [&](ThxSpreadSheetTableView*) { ran << "insert"; };
  commands.DeleteCells = [&](ThxSpreadSheetTableView*) { ran << "delete"; };
  commands.ToggleFontStyle = [&](ThxSpreadSheetTableView*, int AStyle) { ran << QStringLiteral("font %1").arg(AStyle); };
  commands.SetNumberFormat = [&](ThxSpreadSheetTableView*, int APreset) { ran << QStringLiteral("format %1").arg(APreset); };
  Press(Qt::Key_C, Qt::ControlModifier);
  Press(Qt::Key_X, Qt::ControlModifier);
  Press(Qt::Key_V, Qt::ControlModifier);
  Press(Qt::Key_Insert, Qt::ControlModifier);
  Press(Qt::Key_Insert, Qt::ShiftModifier);
  Press(Qt::Key_Delete, Qt::ShiftModifier);
  Press(Qt::Key_D, Qt::ControlModifier);
  Press(Qt::Key_R, Qt::ControlModifier);
  Press(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
  Press(Qt::Key_Minus, Qt::ControlModifier);
  Press(Qt::Key_B, Qt::ControlModifier);
  Press(Qt::Key_Dollar, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(ran, QStringList({"copy", "cut", "paste", "copy", "paste", "cut", "fill down", "fill right", "insert", "delete",
                              "font 0", "format 4"}));
  EXPECT_FALSE(Editing().IsEditing());
}
