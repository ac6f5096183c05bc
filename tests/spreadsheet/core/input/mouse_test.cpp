// Mouse gestures on the plain grid: selecting cells and headers, Ctrl and Shift clicks, dragging a
// selection, hyperlink clicks, double clicks, the wheel, and the drags of reference frames, of the
// selection frame and of the fill handle.
#include "tests/spreadsheet/core/input/input_test_support.h"

#include "spreadsheet/core/input/spreadsheet_cell_hints.h"
#include "spreadsheet/core/input/spreadsheet_drag_and_drop.h"
#include "spreadsheet/core/input/spreadsheet_hit_test.h"
#include "spreadsheet/core/input/spreadsheet_reference_highlighter.h"
#include "spreadsheet/core/model/history/spreadsheet_history.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view_options.h"

namespace {

struct TMouseFixture : TInputFixture {
  // The middle of a cell given as "C3".
  static TPoint Center(const char* AReference)
  {
    int row = 0, column = 0;
    hxSpreadSheetStringToCellReference(QString::fromLatin1(AReference), row, column);
    const QRect r = hxSpreadSheetDefaultGridCellBounds(row, column);
    return TPoint(r.center().x(), r.center().y());
  }
  static QRect Bounds(const char* AReference)
  {
    int row = 0, column = 0;
    hxSpreadSheetStringToCellReference(QString::fromLatin1(AReference), row, column);
    return hxSpreadSheetDefaultGridCellBounds(row, column);
  }
  void Down(const TPoint& P, Qt::KeyboardModifiers AShift = {}, Qt::MouseButton AButton = Qt::LeftButton)
  {
    Controller().DoMouseDown(AButton, AShift, P);
  }
  void Move(const TPoint& P, Qt::KeyboardModifiers AShift = {}) { Controller().DoMouseMove(AShift, P); }
  void Up(const TPoint& P, Qt::KeyboardModifiers AShift = {}, Qt::MouseButton AButton = Qt::LeftButton)
  {
    Controller().DoMouseUp(AButton, AShift, P);
  }
  void Click(const TPoint& P, Qt::KeyboardModifiers AShift = {}, Qt::MouseButton AButton = Qt::LeftButton)
  {
    Down(P, AShift, AButton);
    Up(P, AShift, AButton);
  }
  void Drag(const TPoint& AFrom, const TPoint& ATo, Qt::KeyboardModifiers AShift = {})
  {
    Down(AFrom, AShift);
    Move(TPoint((AFrom.X + ATo.X) / 2, (AFrom.Y + ATo.Y) / 2), AShift);
    Move(ATo, AShift);
    Up(ATo, AShift);
  }
};

}  // namespace

TEST_F(TMouseFixture, ClicksSelect)
{
  Click(Center("C3"));
  EXPECT_EQ(Focus(), QStringLiteral("C3"));
  EXPECT_EQ(Areas(), QStringLiteral("C3"));
  // Ctrl-click appends an area, Shift-click extends to the clicked cell.
  Click(Center("E5"), Qt::ControlModifier);
  EXPECT_EQ(Areas(), QStringLiteral("C3,E5"));
  EXPECT_EQ(Focus(), QStringLiteral("E5"));
  Click(Center("B2"));
  Click(Center("D4"), Qt::ShiftModifier);
  EXPECT_EQ(Areas(), QStringLiteral("B2:D4"));
  EXPECT_EQ(Focus(), QStringLiteral("B2"));
  // A right-button press inside the selection keeps it.
  Click(Center("C3"), {}, Qt::RightButton);
  EXPECT_EQ(Areas(), QStringLiteral("B2:D4"));
  Click(Center("F6"), {}, Qt::RightButton);
  EXPECT_EQ(Areas(), QStringLiteral("F6"));
}

TEST_F(TMouseFixture, DraggingSelectsARange)
{
  Drag(Center("B2"), Center("D5"));
  EXPECT_EQ(Areas(), QStringLiteral("B2:D5"));
  EXPECT_EQ(Focus(), QStringLiteral("B2"));
  // With Ctrl a second range joins the first.
  Drag(Center("F2"), Center("F4"), Qt::ControlModifier);
  EXPECT_EQ(Areas(), QStringLiteral("B2:D5,F2:F4"));
}

TEST_F(TMouseFixture, HeadersSelectWholeColumnsAndRows)
{
  const QRect c = Bounds("C1");
  Click(TPoint(c.center().x(), 5));
  EXPECT_EQ(Areas(), QStringLiteral("C1:C1048576"));
  Drag(TPoint(c.center().x(), 5), TPoint(Bounds("E1").center().x(), 5));
  EXPECT_EQ(Areas(), QStringLiteral("C1:E1048576"));
  const QRect r = Bounds("A4");
  Click(TPoint(5, r.center().y()));
  EXPECT_EQ(Areas(), QStringLiteral("A4:XFD4"));
  Click(TPoint(5, 5));
  EXPECT_EQ(Areas(), QStringLiteral("A1:XFD1048576"));
}

TEST_F(TMouseFixture, ClickInsideAMergeSelectsTheMerge)
{
  Sheet().MergedCells().Add(QStringLiteral("B2:C3"));
  Click(Center("C3"));
  EXPECT_EQ(Areas(), QStringLiteral("B2:C3"));
}

TEST_F(TMouseFixture, HyperlinkClicks)
{
  int opened = 0;
  hxSpreadSheetInputCommands().ExecuteHyperlink = [&](ThxSpreadSheetTableView*, ThxSpreadSheetHyperlink*) { ++opened; };
  Sheet().Hyperlinks().Add(1, 1)->SetValue(QStringLiteral("https://example.com"));
  Click(Center("B2"));
  EXPECT_EQ(opened, 1);
  // Ctrl-click selects without following.
  Click(Center("B2"), Qt::ControlModifier);
  EXPECT_EQ(opened, 1);
  // Held longer than twice the double-click time: no follow.
  Down(Center("B2"));
  Controller().ClickTimerHandler();
  Up(Center("B2"));
  EXPECT_EQ(opened, 1);
  // A selection drag that ends on the link does not follow it.
  Drag(Center("A1"), Center("B2"));
  EXPECT_EQ(opened, 1);
}

TEST_F(TMouseFixture, AnUnsafeLinkAsksFirst)
{
  ThxSpreadSheetHyperlink* link = Sheet().Hyperlinks().Add(0, 0);
  link->SetValue(QStringLiteral("file:///bin/sh"));
  ConfirmAnswer = false;
  Click(Center("A1"));
  ASSERT_EQ(Confirmations.size(), 1);
  EXPECT_TRUE(Confirmations[0].contains(QStringLiteral("file:///bin/sh")));
  // Confirmed, an executable is still never started.
  ConfirmAnswer = true;
  Click(Center("A1"));
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_TRUE(Messages[0].contains(QStringLiteral("cannot be opened")));
}

TEST_F(TMouseFixture, ALinkToAPlaceInTheWorkbookSelectsIt)
{
  SpreadSheet->AddSheet(QStringLiteral("Data"));
  SpreadSheet->SetActiveSheetIndex(0);
  Sheet().Hyperlinks().Add(0, 0)->SetValue(QStringLiteral("=Data!C5"));
  Click(Center("A1"));
  ASSERT_EQ(SpreadSheet->ActiveSheet()->Caption(), QStringLiteral("Data"));
  EXPECT_EQ(Areas(), QStringLiteral("C5"));
}

TEST_F(TMouseFixture, DoubleClickEdits)
{
  SetCell(QStringLiteral("B2"), QStringLiteral("hello"));
  // The first press of a double click selects the cell.
  const QRect b2 = Bounds("B2");
  const TPoint atStart(b2.left() + 4, b2.center().y());
  Click(atStart);
  Controller().ProcessDblClick(Qt::LeftButton, {}, atStart);
  ASSERT_TRUE(Editing().IsEditing());
  EXPECT_FALSE(Editing().ReplacementMode());
  EXPECT_EQ(Edit()->Text(), QStringLiteral("hello"));
  EXPECT_EQ(Edit()->CaretPosition(), 0);
  // The arrows move the caret, not the focus.
  Press(Qt::Key_Right);
  EXPECT_TRUE(Editing().IsEditing());
  EXPECT_EQ(Edit()->CaretPosition(), 1);
  Press(Qt::Key_Escape);
  Click(Center("D4"));
  Controller().ProcessDblClick(Qt::LeftButton, {}, Center("D4"));
  EXPECT_TRUE(Editing().IsEditing());
  EXPECT_TRUE(Editing().ReplacementMode());
}

TEST_F(TMouseFixture, WheelZoomsAndScrolls)
{
  int scrolled = 0;
  Controller().ScrollProvider = [&](int APixels) { scrolled += APixels; };
  Controller().DoMouseWheel(Qt::ControlModifier, 120, Center("A1"));
  EXPECT_EQ(Sheet().Options().ZoomFactor(), 115);
  Controller().DoMouseWheel(Qt::ControlModifier, -120, Center("A1"));
  Controller().DoMouseWheel(Qt::ControlModifier, -120, Center("A1"));
  EXPECT_EQ(Sheet().Options().ZoomFactor(), 85);
  Controller().DoMouseWheel({}, 120, Center("A1"));
  EXPECT_EQ(scrolled, -60);
  Controller().DoMouseWheel({}, -1, Center("A1"));
  EXPECT_EQ(scrolled, -59);
}

TEST_F(TMouseFixture, HoverOverALinkStartsItsHint)
{
  Sheet().Hyperlinks().Add(2, 2)->SetValue(QStringLiteral("https://example.com"));
  Move(Center("C3"));
  EXPECT_TRUE(Controller().CellHintController().IsPending());
  Move(Center("D4"));
  EXPECT_FALSE(Controller().CellHintController().IsPending());
}

// --- References of a formula being edited ---------------------------------------------------

TEST_F(TMouseFixture, ReferencesAreColouredAlike)
{
  Selection().SetFocused(4, 3, {});
  Type(QStringLiteral("=A1+B2+A1"));
  const ThxSpreadSheetTableViewReferenceHighlighter& highlighter = Editing().ReferenceHighlighter();
  ASSERT_EQ(highlighter.Count(), 3);
  EXPECT_EQ(highlighter.Reference(0).Color, highlighter.Reference(2).Color);
  EXPECT_NE(highlighter.Reference(0).Color, highlighter.Reference(1).Color);
  EXPECT_EQ(highlighter.Reference(0).Color, QColor(0x5F, 0x8C, 0xED));
  EXPECT_EQ(highlighter.Reference(1).PositionInText, 5);
  EXPECT_EQ(highlighter.Reference(1).Length, 2);
  EXPECT_EQ(Edit()->extraSelections().size(), 3);
}

TEST_F(TMouseFixture, DraggingAReferenceFrameRewritesTheFormula)
{
  Selection().SetFocused(4, 3, {});
  Type(QStringLiteral("=A1+B2"));
  const QRect a1 = Bounds("A1");
  Drag(TPoint(a1.center().x(), a1.top() + 1), Center("C3"));
  ASSERT_TRUE(Editing().IsEditing());
  EXPECT_EQ(Edit()->Text(), QStringLiteral("=C3+B2"));
  EXPECT_EQ(Edit()->CaretPosition(), 3);
  Press(Qt::Key_Return);
  EXPECT_EQ(CellText(QStringLiteral("D5")), QStringLiteral("=C3+B2"));
}

TEST_F(TMouseFixture, EscDuringAReferenceDragPutsItBack)
{
  Selection().SetFocused(4, 3, {});
  Type(QStringLiteral("=A1*2"));
  const QRect a1 = Bounds("A1");
  Down(TPoint(a1.center().x(), a1.top() + 1));
  Move(Center("C3"));
  EXPECT_EQ(Edit()->Text(), QStringLiteral("=C3*2"));
  Press(Qt::Key_Escape);
  EXPECT_EQ(Controller().DragObject(), nullptr);
  EXPECT_TRUE(Editing().IsEditing());
  EXPECT_EQ(Edit()->Text(), QStringLiteral("=A1*2"));
}

TEST_F(TMouseFixture, ResizingAReferenceByItsCorner)
{
  Selection().SetFocused(6, 5, {});
  Type(QStringLiteral("=SUM(B2)"));
  const QRect b2 = Bounds("B2"), d4 = Bounds("D4");
  Drag(TPoint(b2.right() + 1, b2.bottom() + 1), TPoint(d4.right() - 2, d4.bottom() - 2));
  EXPECT_EQ(Edit()->Text(), QStringLiteral("=SUM(B2:D4)"));
  // Back past the top-left corner: the handle flips and the area stays normalised.
  const QRect d4now = Bounds("D4"), a1 = Bounds("A1");
  Drag(TPoint(d4now.right() + 1, d4now.bottom() + 1), TPoint(a1.left() + 2, a1.top() + 2));
  EXPECT_EQ(Edit()->Text(), QStringLiteral("=SUM(A1:B2)"));
}

TEST_F(TMouseFixture, ClickingCellsWhileAFormulaExpectsAReference)
{
  Selection().SetFocused(6, 5, {});
  Type(QStringLiteral("="));
  EXPECT_TRUE(Editing().IsReferenceExpected());
  Drag(Center("B3"), Center("C4"));
  EXPECT_EQ(Edit()->Text(), QStringLiteral("=B3:C4"));
  Type(QStringLiteral("+"));
  Click(Center("A1"));
  EXPECT_EQ(Edit()->Text(), QStringLiteral("=B3:C4+A1"));
  // The focus stayed in the edited cell.
  EXPECT_EQ(Focus(), QStringLiteral("F7"));
  Press(Qt::Key_Return);
  EXPECT_EQ(CellText(QStringLiteral("F7")), QStringLiteral("=B3:C4+A1"));
}

TEST_F(TMouseFixture, ClickingAnotherCellCommitsAnEditThatExpectsNoReference)
{
  Type(QStringLiteral("12"));
  Click(Center("C3"));
  EXPECT_FALSE(Editing().IsEditing());
  EXPECT_EQ(CellText(QStringLiteral("A1")), QStringLiteral("12"));
  EXPECT_EQ(Focus(), QStringLiteral("C3"));
}

// --- The selection frame and its fill handle ------------------------------------------------

TEST_F(TMouseFixture, FillHandleDragFillsInTheDirectionOfTheLargerDistance)
{
  std::vector<std::pair<TRect, TRect>> fills;
  hxSpreadSheetInputCommands().FillData = [&](ThxSpreadSheetTableView*, const TRect& ASource, const TRect& ATarget) {
    fills.push_back({ASource, ATarget});
  };
  Selection().Add(QStringLiteral("A1:A2"));
  const QRect a2 = Bounds("A2");
  const TPoint handle(a2.right() + 1, a2.bottom() + 1);
  Drag(handle, Center("A6"));
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].first, TRect(0, 0, 0, 1));
  EXPECT_EQ(fills[0].second, TRect(0, 0, 0, 5));
  EXPECT_EQ(Areas(), QStringLiteral("A1:A6"));
  // Back inside the source: nothing is filled.
  Selection().Add(QStringLiteral("A1:A2"));
  Drag(handle, Center("A1"));
  EXPECT_EQ(fills.size(), 1u);
  EXPECT_EQ(Areas(), QStringLiteral("A1:A2"));
  // Equal distances fill horizontally.
  EXPECT_EQ(ThxSpreadSheetTableViewAutoFillDragAndDropObject::CalculateDirection(TRect(0, 0, 0, 1), 3, 2), dirRight);
  EXPECT_EQ(ThxSpreadSheetTableViewAutoFillDragAndDropObject::CalculateDirection(TRect(0, 0, 0, 1), 5, 1), dirDown);
  EXPECT_EQ(ThxSpreadSheetTableViewAutoFillDragAndDropObject::CalculateDirection(TRect(2, 2, 3, 3), 2, 3), dirNone);
}

TEST_F(TMouseFixture, FillHandleDragContinuesTheSeriesOnTheSheet)
{
  SetCell(QStringLiteral("A1"), QStringLiteral("1"));
  SetCell(QStringLiteral("A2"), QStringLiteral("2"));
  Selection().Add(QStringLiteral("A1:A2"));
  const QRect a2 = Bounds("A2");
  Drag(TPoint(a2.right() + 1, a2.bottom() + 1), Center("A5"));
  EXPECT_EQ(CellText(QStringLiteral("A3")), QStringLiteral("3"));
  EXPECT_EQ(CellText(QStringLiteral("A5")), QStringLiteral("5"));
  // Ctrl+D copies the top row of the selection down.
  SetCell(QStringLiteral("C1"), QStringLiteral("7"));
  Selection().Add(QStringLiteral("C1:C3"));
  Press(Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(CellText(QStringLiteral("C3")), QStringLiteral("7"));
}

TEST_F(TMouseFixture, FrameDragMovesOrCopiesAndAsksBeforeReplacing)
{
  struct TMove {
    TRect Source;
    TPoint Target;
    bool Copy;
  };
  std::vector<TMove> moves;
  hxSpreadSheetInputCommands().MoveCells = [&](ThxSpreadSheetTableView*, const TRect& ASource, const TPoint& ATarget, bool ACopy) {
    moves.push_back({ASource, ATarget, ACopy});
  };
  SetCell(QStringLiteral("B2"), QStringLiteral("x"));
  Selection().Add(QStringLiteral("B2"));
  const QRect b2 = Bounds("B2");
  const TPoint frame(b2.center().x(), b2.top());
  Drag(frame, Center("D4"));
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].Source, TRect(1, 1, 1, 1));
  EXPECT_EQ(moves[0].Target, TPoint(3, 3));
  EXPECT_FALSE(moves[0].Copy);
  EXPECT_TRUE(Confirmations.isEmpty());
  // Ctrl copies; onto filled cells the user confirms first, and Cancel drops the move.
  SetCell(QStringLiteral("D4"), QStringLiteral("y"));
  Selection().Add(QStringLiteral("B2"));
  ConfirmAnswer = false;
  Drag(frame, Center("D4"), Qt::ControlModifier);
  EXPECT_EQ(Confirmations, QStringList({QStringLiteral("There's already data here. Do you want to replace it?")}));
  EXPECT_EQ(moves.size(), 1u);
  EXPECT_EQ(Areas(), QStringLiteral("B2"));
  ConfirmAnswer = true;
  Drag(frame, Center("D4"), Qt::ControlModifier);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_TRUE(moves[1].Copy);
}

TEST_F(TMouseFixture, CtrlFrameDragCopiesTheCellsInOneUndoStep)
{
  SpreadSheet->OptionsBehavior().SetHistory(true);
  SetCell(QStringLiteral("A1"), QStringLiteral("5"));
  SetCell(QStringLiteral("B2"), QStringLiteral("=A1*2"));
  Sheet().GetCell(1, 1)->Style().Font().SetStyle({fsBold});
  Selection().Add(QStringLiteral("B2"));
  // Only the drag's step is looked at.
  SpreadSheet->History().Clear();
  const QRect b2 = Bounds("B2");
  Drag(TPoint(b2.center().x(), b2.top()), Center("D4"), Qt::ControlModifier);
  // The source stays; the copy's relative reference follows it.
  EXPECT_EQ(CellText(QStringLiteral("B2")), QStringLiteral("=A1*2"));
  EXPECT_EQ(CellText(QStringLiteral("D4")), QStringLiteral("=C3*2"));
  ASSERT_NE(Sheet().GetCell(3, 3), nullptr);
  EXPECT_TRUE(Sheet().GetCell(3, 3)->StyleHandle()->Font()->Style().Contains(fsBold));
  auto& history = dynamic_cast<ThxSpreadSheetHistory&>(SpreadSheet->History());
  ASSERT_EQ(history.UndoActionCount(), 1);
  history.Undo();
  EXPECT_EQ(CellText(QStringLiteral("D4")), QString());
  EXPECT_EQ(CellText(QStringLiteral("B2")), QStringLiteral("=A1*2"));
}

TEST_F(TMouseFixture, NoFrameDragWithSeveralAreas)
{
  int moves = 0;
  hxSpreadSheetInputCommands().MoveCells = [&](ThxSpreadSheetTableView*, const TRect&, const TPoint&, bool) { ++moves; };
  Selection().Add(QStringLiteral("B2"));
  Selection().Add(QStringLiteral("D2"), Qt::ControlModifier);
  const QRect d2 = Bounds("D2");
  Drag(TPoint(d2.center().x(), d2.top()), Center("F6"));
  EXPECT_EQ(moves, 0);
  EXPECT_EQ(Controller().DragObject(), nullptr);
}
