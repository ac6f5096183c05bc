// In-place editing through the keys a user presses: opening by typing, F2 and the Ctrl shortcuts,
// committing by Enter, Tab and the arrows, cancelling with Esc, undo inside the editor, refused
// commits that keep the typed text, and formula auto-complete.
#include "tests/spreadsheet/core/input/input_test_support.h"

#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/foundation/spreadsheet_format_settings.h"

namespace {

struct TStep {
  const char* Text = nullptr;  // typed characters, or
  int Key = 0;                 // one key
  Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
};

struct TEditCase {
  const char* Name;
  const char* Focus;
  std::vector<TStep> Steps;
  const char* ExpectedCell;     // the cell checked
  const char* ExpectedText;     // its edit text afterwards
  const char* ExpectedFocus;
  bool ExpectedEditing;
};

class TypingIntoCells : public TInputFixture, public ::testing::WithParamInterface<TEditCase> {};

}  // namespace

TEST_P(TypingIntoCells, CommitsOrCancels)
{
  const TEditCase& c = GetParam();
  SetCell(QStringLiteral("D4"), QStringLiteral("old"));
  SetCell(QStringLiteral("A1"), QStringLiteral("1"));
  SetCell(QStringLiteral("A2"), QStringLiteral("2"));
  SetCell(QStringLiteral("A3"), QStringLiteral("3"));
  int row = 0, column = 0;
  Sheet().StringToCell(QString::fromLatin1(c.Focus), row, column);
  Selection().SetFocused(row, column, {});
  for (const TStep& step : c.Steps) {
    if (step.Text) Type(QString::fromUtf8(step.Text));
    else Press(step.Key, step.Modifiers);
  }
  EXPECT_EQ(CellText(QString::fromLatin1(c.ExpectedCell)), QString::fromUtf8(c.ExpectedText));
  EXPECT_EQ(Focus(), QString::fromLatin1(c.ExpectedFocus));
  EXPECT_EQ(Editing().IsEditing(), c.ExpectedEditing);
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Keys, TypingIntoCells, ::testing::Values(
  TEditCase{"FiveThenRightCommitsAndMoves", "B1", {{"5"}, {nullptr, Qt::Key_Right}}, "B1", "5", "C1", false},
  TEditCase{"TypingKeepsTheEditorOpen", "B1", {{"12"}}, "B1", "", "B1", true},
  TEditCase{"EnterCommitsAndMovesDown", "B1", {{"hello"}, {nullptr, Qt::Key_Return}}, "B1", "hello", "B2", false},
  TEditCase{"ShiftEnterMovesUp", "B3", {{"x"}, {nullptr, Qt::Key_Return, Qt::ShiftModifier}}, "B3", "x", "B2", false},
  TEditCase{"TabCommitsAndMovesRight", "B1", {{"7"}, {nullptr, Qt::Key_Tab}}, "B1", "7", "C1", false},
  TEditCase{"CtrlEnterCommitsInPlace", "B1", {{"7"}, {nullptr, Qt::Key_Return, Qt::ControlModifier}}, "B1", "7", "B1", false},
  TEditCase{"MissingBracketIsAppended", "B1", {{"=SUM(A1:A3"}, {nullptr, Qt::Key_Return}}, "B1", "=SUM(A1:A3)", "B2", false},
  TEditCase{"TabAppendsTheMissingBracketAsEnterDoes", "B1", {{"=SUM(A1:A3"}, {nullptr, Qt::Key_Tab}}, "B1", "=SUM(A1:A3)", "C1", false},
  TEditCase{"ShiftTabAppendsTheMissingBrackets", "C1", {{"=MAX(A1:A3,ABS(A2"}, {nullptr, Qt::Key_Backtab, Qt::ShiftModifier}}, "C1",
            "=MAX(A1:A3,ABS(A2))", "B1", false},
  TEditCase{"EscCancels", "D4", {{"new"}, {nullptr, Qt::Key_Escape}}, "D4", "old", "D4", false},
  TEditCase{"TypingReplacesTheOldText", "D4", {{"new"}, {nullptr, Qt::Key_Down}}, "D4", "new", "D5", false},
  TEditCase{"F2EditsTheCellsTextAndArrowsMoveTheCaret", "D4",
            {{nullptr, Qt::Key_F2}, {nullptr, Qt::Key_Left}, {"e"}, {nullptr, Qt::Key_Return}}, "D4", "oled", "D5", false},
  TEditCase{"F2OnAFormulaOpensItsText", "A4",
            {{"=A1+A2"}, {nullptr, Qt::Key_Return}, {nullptr, Qt::Key_Up}, {nullptr, Qt::Key_F2}, {"*2"}, {nullptr, Qt::Key_Return}},
            "A4", "=A1+A2*2", "A5", false},
  TEditCase{"BackspaceWhileTyping", "B1", {{"123"}, {nullptr, Qt::Key_Backspace}, {nullptr, Qt::Key_Tab}}, "B1", "12", "C1", false},
  TEditCase{"CtrlZAndCtrlYInsideTheEditor", "D4",
            {{nullptr, Qt::Key_F2}, {"!"}, {nullptr, Qt::Key_Z, Qt::ControlModifier}, {nullptr, Qt::Key_Y, Qt::ControlModifier},
             {nullptr, Qt::Key_Return}}, "D4", "old!", "D5", false},
  TEditCase{"CtrlZRestoresTheOpeningText", "D4",
            {{nullptr, Qt::Key_F2}, {"!"}, {nullptr, Qt::Key_Z, Qt::ControlModifier}, {nullptr, Qt::Key_Return}}, "D4", "old", "D5", false},
  TEditCase{"CtrlQuoteCopiesTheFormulaAbove", "A4",
            {{"=A1*2"}, {nullptr, Qt::Key_Return}, {nullptr, Qt::Key_Apostrophe, Qt::ControlModifier}, {nullptr, Qt::Key_Return}},
            "A5", "=A1*2", "A6", false}
));
// clang-format on

TEST_F(TInputFixture, FormulasCalculateAfterCommit)
{
  Selection().SetFocused(0, 1, {});
  Type(QStringLiteral("=SUM(A1:A3"));
  Press(Qt::Key_Return);
  SetCell(QStringLiteral("A1"), QStringLiteral("4"));
  SetCell(QStringLiteral("A2"), QStringLiteral("5"));
  EXPECT_EQ(Sheet().GetCell(0, 1)->DisplayText(), QStringLiteral("9"));
}

TEST_F(TInputFixture, TheSheetKnowsItIsBeingEdited)
{
  EXPECT_FALSE(Sheet().IsEditing());
  Type(QStringLiteral("x"));
  EXPECT_TRUE(Sheet().IsEditing());
  Press(Qt::Key_Escape);
  EXPECT_FALSE(Sheet().IsEditing());
}

TEST_F(TInputFixture, AltEnterBreaksTheLine)
{
  Type(QStringLiteral("one"));
  Press(Qt::Key_Return, Qt::AltModifier);
  Type(QStringLiteral("two"));
  EXPECT_TRUE(Editing().IsEditing());
  EXPECT_EQ(Edit()->Text(), QStringLiteral("one\ntwo"));
  Press(Qt::Key_Return);
  EXPECT_EQ(CellText(QStringLiteral("A1")), QStringLiteral("one\ntwo"));
}

TEST_F(TInputFixture, TypingIntoALockedCellOfAProtectedSheetShowsWhyAndOpensNothing)
{
  Sheet().OptionsProtection().SetProtected(true);
  Type(QStringLiteral("5"));
  EXPECT_FALSE(Editing().IsEditing());
  EXPECT_EQ(Messages, QStringList({QStringLiteral("The cell that you are trying to change is protected and therefore read-only.")}));
  EXPECT_EQ(CellText(QStringLiteral("A1")), QString());
}

TEST_F(TInputFixture, ARefusedCommitKeepsTheEditorOpenWithTheTypedText)
{
  Sheet().AddArrayFormula(QStringLiteral("=1+1"), QStringLiteral("A1:A3"));
  Selection().SetFocused(1, 0, {});
  Type(QStringLiteral("5"));
  Press(Qt::Key_Return);
  EXPECT_EQ(Messages, QStringList({QStringLiteral("You cannot change part of an array.")}));
  ASSERT_TRUE(Editing().IsEditing());
  EXPECT_EQ(Edit()->Text(), QStringLiteral("5"));
  EXPECT_EQ(Focus(), QStringLiteral("A2"));
  // Esc gives up; the array is unchanged.
  Press(Qt::Key_Escape);
  EXPECT_FALSE(Editing().IsEditing());
  EXPECT_EQ(CellText(QStringLiteral("A2")), QStringLiteral("=1+1"));
}

TEST_F(TInputFixture, CtrlShiftEnterReplacesTheWholeArray)
{
  Sheet().AddArrayFormula(QStringLiteral("=1+1"), QStringLiteral("A1:A3"));
  Selection().Add(QStringLiteral("A1:A3"));
  Press(Qt::Key_F2);
  Edit()->SetTextSilently(QStringLiteral("=2+2"));
  Press(Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
  EXPECT_FALSE(Editing().IsEditing());
  EXPECT_EQ(CellText(QStringLiteral("A3")), QStringLiteral("=2+2"));
}

// Reading an array formula's cells read the formula again, until the stack ran out.
TEST_F(TInputFixture, AnArrayFormulaOfItsOwnCellsIsACircularReferenceNotAHang)
{
  Selection().Add(QStringLiteral("A1:A2"));
  Press(Qt::Key_F2);
  Edit()->SetTextSilently(QStringLiteral("=A1:A2"));
  Press(Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(Editing().IsEditing());
  EXPECT_EQ(CellText(QStringLiteral("A2")), QStringLiteral("=A1:A2"));
  // The cells read themselves: 0, with the circular-reference warning once.
  EXPECT_EQ(Sheet().GetCell(1, 0)->AsFloat(), 0);
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_TRUE(Messages[0].contains(QStringLiteral("circular reference"))) << Messages[0].toStdString();
}

TEST_F(TInputFixture, AFormulaThatDoesNotParseIsRefusedAndKept)
{
  Type(QStringLiteral("=1+*"));
  Press(Qt::Key_Return);
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_EQ(Messages[0], QStringLiteral("The \"=1+*\" formula is invalid"));
  ASSERT_TRUE(Editing().IsEditing());
  EXPECT_EQ(Edit()->Text(), QStringLiteral("=1+*"));
  EXPECT_EQ(CellText(QStringLiteral("A1")), QString());
}

TEST_F(TInputFixture, SelectionChangeCommitsTheEditor)
{
  Type(QStringLiteral("42"));
  Selection().SetFocused(5, 5, {});
  EXPECT_FALSE(Editing().IsEditing());
  EXPECT_EQ(CellText(QStringLiteral("A1")), QStringLiteral("42"));
}

TEST_F(TInputFixture, NumpadDecimalKeyTypesTheLocaleSeparator)
{
  SpreadSheet->FormatSettings().SetDecimalSeparator(u',');
  Press(Qt::Key_Period, Qt::KeypadModifier);
  ASSERT_TRUE(Editing().IsEditing());
  Type(QStringLiteral("5"));
  Press(Qt::Key_Period, Qt::KeypadModifier);
  EXPECT_EQ(Edit()->Text(), QStringLiteral(",5,"));
}

TEST_F(TInputFixture, EditingIsOffWhenTheBehaviourForbidsIt)
{
  SpreadSheet->OptionsBehavior().SetEditing(false);
  Type(QStringLiteral("5"));
  EXPECT_FALSE(Editing().IsEditing());
  EXPECT_EQ(Messages.size(), 1);
}

// --- Auto-complete ---------------------------------------------------------------------------

TEST_F(TInputFixture, AutoCompleteListsSortedNamesAndTabInsertsTheFunction)
{
  SpreadSheet->DefinedNames().Add(QStringLiteral("SUNDRIES"), QStringLiteral("=Sheet1!$A$1"));
  Type(QStringLiteral("=su"));
  ASSERT_TRUE(Edit()->IsAutoCompleteOpen());
  const QStringList entries = Edit()->AutoCompleteEntries();
  EXPECT_TRUE(entries.contains(QStringLiteral("SUM")));
  EXPECT_TRUE(entries.contains(QStringLiteral("SUNDRIES")));
  for (const QString& entry : entries) EXPECT_TRUE(entry.startsWith(QStringLiteral("SU"), Qt::CaseInsensitive)) << entry.toStdString();
  QStringList sorted = entries;
  std::sort(sorted.begin(), sorted.end(), [](const QString& A, const QString& B) { return QString::compare(A, B, Qt::CaseInsensitive) < 0; });
  EXPECT_EQ(entries, sorted);
  EXPECT_EQ(Edit()->AutoCompleteSelectedIndex(), 0);
  // Down to SUM, then Tab puts "SUM(" in place of "su".
  const int sum = int(entries.indexOf(QStringLiteral("SUM")));
  for (int i = 0; i < sum; ++i) Press(Qt::Key_Down);
  EXPECT_EQ(Edit()->AutoCompleteSelectedIndex(), sum);
  Press(Qt::Key_Tab);
  EXPECT_TRUE(Editing().IsEditing());
  EXPECT_EQ(Edit()->Text(), QStringLiteral("=SUM("));
  EXPECT_FALSE(Edit()->IsAutoCompleteOpen());
  Type(QStringLiteral("B1:B3"));
  Press(Qt::Key_Return);
  EXPECT_EQ(CellText(QStringLiteral("A1")), QStringLiteral("=SUM(B1:B3)"));
}

TEST_F(TInputFixture, ACircularFormulaIsStoredAndWarnedAbout)
{
  Type(QStringLiteral("=A1+1"));
  Press(Qt::Key_Return);
  EXPECT_FALSE(Editing().IsEditing());
  EXPECT_EQ(CellText(QStringLiteral("A1")), QStringLiteral("=A1+1"));
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_TRUE(Messages[0].contains(QStringLiteral("circular reference")));
  EXPECT_EQ(Focus(), QStringLiteral("A2"));
}

TEST_F(TInputFixture, AutoCompleteWordStartsAfterTheLastDelimiter)
{
  EXPECT_EQ(hxSpreadSheetAutoCompleteWord(QStringLiteral("=A1+SU"), 6), QStringLiteral("SU"));
  EXPECT_EQ(hxSpreadSheetAutoCompleteWord(QStringLiteral("=SUM(MA"), 7), QStringLiteral("MA"));
  EXPECT_EQ(hxSpreadSheetAutoCompleteWord(QStringLiteral("=SUM(A1,"), 8), QString());
  EXPECT_EQ(hxSpreadSheetAutoCompleteWord(QStringLiteral("SU"), 2), QString());
  // Only implemented functions are offered.
  for (const ThxSpreadSheetAutoCompleteItem& item : hxSpreadSheetAutoCompleteSuggestions(SpreadSheet.get(), QStringLiteral("S")))
    EXPECT_TRUE(item.Text.startsWith(u'S', Qt::CaseInsensitive));
  EXPECT_GT(hxSpreadSheetAutoCompleteSuggestions(SpreadSheet.get(), QStringLiteral("S")).size(),
            std::size_t(ThxSpreadSheetInplaceEdit::AutoCompleteRowCount));
}

TEST_F(TInputFixture, EscClosesTheListFirstThenTheEditor)
{
  Type(QStringLiteral("=SU"));
  ASSERT_TRUE(Edit()->IsAutoCompleteOpen());
  Press(Qt::Key_Escape);
  EXPECT_TRUE(Editing().IsEditing());
  EXPECT_FALSE(Edit()->IsAutoCompleteOpen());
  Press(Qt::Key_Escape);
  EXPECT_FALSE(Editing().IsEditing());
}

TEST_F(TInputFixture, NoListWithAutoCompleteOff)
{
  SpreadSheet->OptionsBehavior().SetFormulaAutoComplete(false);
  Type(QStringLiteral("=SU"));
  EXPECT_FALSE(Edit()->IsAutoCompleteOpen());
  // Tab then commits the text as it stands.
  Press(Qt::Key_Tab);
  EXPECT_FALSE(Editing().IsEditing());
  EXPECT_EQ(Focus(), QStringLiteral("B1"));
}
