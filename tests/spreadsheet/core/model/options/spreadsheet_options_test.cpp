/*
 * Checks the options of a whole workbook: behaviour, view, metadata and styles. Each test creates
 * a control and works on its option objects. The setters limit their input, pass some values on to
 * the history or the format settings, and mark the control as modified. ClearModified is called
 * between steps so that the flag shows the effect of the next step alone.
 */
#include "spreadsheet/core/model/options/spreadsheet_options.h"

#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/history/spreadsheet_custom_history.h"
#include "tests/test_support.h"

#include <QDateTime>

#include <gtest/gtest.h>

TEST(WorkbookOptions, BehaviorDefaultsAndClamps)
{
  auto S = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetOptionsBehavior& o = S->OptionsBehavior();
  EXPECT_TRUE(o.AutomaticCalculation() && o.Deleting() && o.DragFilling() && o.DragMoving() && o.Editing());
  EXPECT_TRUE(o.Formatting() && o.FormulaAutoComplete() && o.FormulaAutoCompleteShowHint() && o.Inserting());
  EXPECT_EQ(o.EnterKeyNavigation(), eknDefault);
  EXPECT_FALSE(o.History());
  EXPECT_FALSE(o.IterativeCalculation());
  EXPECT_FALSE(o.Protected());
  EXPECT_EQ(o.HistoryMaxActionCount(), 0);
  EXPECT_EQ(o.IterativeCalculationMaxCount(), 1);

  // The iteration count has a lower limit of 1, so 0 becomes 1.
  o.SetIterativeCalculationMaxCount(0);
  EXPECT_EQ(o.IterativeCalculationMaxCount(), 1);
  o.SetIterativeCalculationMaxCount(50);
  EXPECT_EQ(o.IterativeCalculationMaxCount(), 50);
  // Negative history limits become 0, which is also the default.
  o.SetHistoryMaxActionCount(-5);
  EXPECT_EQ(o.HistoryMaxActionCount(), 0);
  o.SetHistoryMaxActionCount(7);
  // The limit is handed on to the history object at once, even though the History option itself is
  // still off.
  EXPECT_EQ(S->History().MaxActionCount(), 7);

  auto T = ThxCustomSpreadSheet::Create();
  // Assigning has to pass the limit on to the history of the second control too, not just copy the
  // stored number.
  T->OptionsBehavior().Assign(o);
  EXPECT_EQ(T->OptionsBehavior().IterativeCalculationMaxCount(), 50);
  EXPECT_EQ(T->History().MaxActionCount(), 7);
}

TEST(WorkbookOptions, ViewDefaultsClampsAndChanges)
{
  auto S = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetOptionsView& o = S->OptionsView();
  EXPECT_TRUE(o.Antialiasing() && o.CellAutoHeight() && o.GridLines() && o.Headers());
  EXPECT_TRUE(o.HorizontalScrollBar() && o.VerticalScrollBar() && o.ZeroValues());
  EXPECT_FALSE(o.PrintAreas() || o.R1C1Reference() || o.ShowFormulas());
  EXPECT_EQ(o.CommentMarkColor(), clDefault);
  EXPECT_EQ(o.GridLineColor(), clDefault);
  EXPECT_EQ(o.DateTimeSystem(), dts1900);
  EXPECT_EQ(o.FrozenPaneSeparatorWidth(), 1);

  struct TCase {
    int Value, Expected;
  };
  // The width is limited to 0 to 10: 25 becomes 10 and -1 becomes 0.
  for (const TCase& c : {TCase{25, 10}, TCase{-1, 0}, TCase{4, 4}}) {
    o.SetFrozenPaneSeparatorWidth(c.Value);
    EXPECT_EQ(o.FrozenPaneSeparatorWidth(), c.Expected) << c.Value;
  }
  // The default value is stored as such and resolved on reading, here to dts1900.
  o.SetDateTimeSystem(dtsDefault);
  EXPECT_EQ(o.ActualDateTimeSystem(), dts1900);

  S->ClearModified();
  o.SetGridLines(true);  // unchanged: nothing
  EXPECT_FALSE(S->Modified());
  // Reference style and date system are mirrored in the format settings, which formula and value
  // texts depend on.
  o.SetR1C1Reference(true);
  EXPECT_TRUE(S->Modified());
  EXPECT_TRUE(S->FormatSettings().R1C1Reference());
  o.SetDateTimeSystem(dts1904);
  EXPECT_EQ(S->FormatSettings().DateTimeSystem(), dts1904);
}

TEST(WorkbookOptions, MetadataEditsReportChangesOnlyWhenTheyDiffer)
{
  auto S = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetOptionsMetadata& m = S->OptionsMetadata();
  // Stamped at construction, silently.
  EXPECT_GT(m.Created(), 0);
  EXPECT_FALSE(m.CreatedBy().isEmpty());
  EXPECT_FALSE(S->Modified());

  m.SetTitle(QStringLiteral("Budget"));
  EXPECT_TRUE(S->Modified());
  S->ClearModified();
  // The same title again is no edit, so the flag just cleared must stay clear.
  m.SetTitle(QStringLiteral("Budget"));
  EXPECT_FALSE(S->Modified());

  // Reset also wipes the creation stamp made by the constructor; otherwise HasData would still be
  // true.
  m.Reset();
  EXPECT_FALSE(m.HasData());
  EXPECT_TRUE(m.Title().isEmpty());
  EXPECT_EQ(m.Created(), 0);

  m.BeginUpdate();
  m.SetSubject(QStringLiteral("x"));
  m.SetKeywords(QStringLiteral("y"));
  // The flag is cleared inside the open update, after the setters, so it can be set again only by
  // closing the update. CancelUpdate keeps the new values and drops the notice.
  S->ClearModified();
  m.CancelUpdate();  // changes made, but none reported
  EXPECT_FALSE(S->Modified());
  EXPECT_EQ(m.Keywords(), QStringLiteral("y"));
}

TEST(WorkbookOptions, CreateNewStampsCreatedInUtc)
{
  auto S = ThxCustomSpreadSheet::Create();
  // An old date makes sure that the stamp checked below comes from CreateNew and not from the
  // constructor.
  S->OptionsMetadata().SetCreated(1.0);
  // Converts milliseconds since 1970 into days, with 25569 as the day number of 1970-01-01. Half a
  // day, 43200000 ms, gives 25569.5. Local time instead of UTC would miss the window in most time
  // zones.
  const double before = 25569.0 + double(QDateTime::currentMSecsSinceEpoch()) / 86400000.0;
  S->CreateNew();
  const double after = 25569.0 + double(QDateTime::currentMSecsSinceEpoch()) / 86400000.0;
  const ThxSpreadSheetOptionsMetadata& m = S->OptionsMetadata();
  // The margin of 1e-6 days is about 0.09 seconds and absorbs rounding in the conversion.
  EXPECT_GE(m.Created(), before - 1e-6);
  EXPECT_LE(m.Created(), after + 1e-6);
  EXPECT_EQ(m.CreatedBy(), ThxSpreadSheetOptionsMetadata::UserDisplayName());
  EXPECT_FALSE(m.CreatedBy().isEmpty());
  // Stamping the metadata must not make a new workbook look edited, and no metadata update may be
  // left waiting.
  EXPECT_FALSE(S->Modified());
  EXPECT_TRUE(m.HasData());
  EXPECT_FALSE(S->UpdateMetadataHelper().IsPending());
}

TEST(WorkbookOptions, StylesChangeTheLayout)
{
  auto S = ThxCustomSpreadSheet::Create();
  // The parameters are a local copy, so changing the colour has no effect until SetStyle stores
  // them.
  ThxViewParams params = S->Styles().GetHeaderStyle();
  params.Color = 0x123456;
  S->Styles().SetStyle(ThxSpreadSheetStyles::ssHeader, params);
  EXPECT_TRUE(S->Modified());
  auto T = ThxCustomSpreadSheet::Create();
  T->SetStyles(S->Styles());
  EXPECT_EQ(T->Styles().GetHeaderStyle().Color, 0x123456);
}
