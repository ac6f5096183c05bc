/*
 * Checks the parts around a sheet view: its layout information, its controller, the clipboard area
 * and the table view options. An option change travels from the options object to the sheet and on
 * to the workbook, where it shows up as a new layout, a listener call or the modified flag.
 * Changes made between BeginUpdate and EndUpdate wait in the options object. A small view class
 * with its own controller records what the mouse handling passes on.
 */
#include "spreadsheet/core/model/sheet/spreadsheet_views.h"

#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view_options.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

// Keeps the point that reaches MouseDown, which DoMouseDown has already converted from screen to
// sheet coordinates.
class TRecordingViewController : public ThxSpreadSheetCustomViewController {
public:
  using ThxSpreadSheetCustomViewController::ThxSpreadSheetCustomViewController;
  TPoint LastDown{-1, -1};

protected:
  void MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, const TPoint& P) override { LastDown = P; }
};

class TRecordingTableView : public ThxSpreadSheetTableView {
public:
  using ThxSpreadSheetTableView::ThxSpreadSheetTableView;
  // The cast holds because CreateController below makes a controller of exactly this type.
  TRecordingViewController& Recorder() const { return static_cast<TRecordingViewController&>(Controller()); }

protected:
  std::unique_ptr<ThxSpreadSheetCustomViewController> CreateController() override
  {
    return std::make_unique<TRecordingViewController>(this);
  }
};

// Counts print option notices only; data changes are ignored so that they cannot blur the count.
class TViewPrintListener : public IhxSpreadSheetOptionsPrintListener {
public:
  void DataChanged(ThxCustomSpreadSheet*) override {}
  void OptionsPrintChanged(ThxSpreadSheetCustomView*) override { ++Count; }
  int Count = 0;
};

ThxSpreadSheetTableViewOptions& OptionsOf(ThxCustomSpreadSheet& S) { return S.ActiveSheetAsTable()->Options(); }

}  // namespace

TEST(WorkbookViewInfo, UnzoomedBoundsUseAFloatFactorCeiling)
{
  struct TCase {
    int Value, Zoom, Expected;
  };
  // The result is Value * 100 / Zoom, rounded up: 100 at 45 is 222.2 and gives 223. 600 at 300
  // would be exactly 200, but the float factor lands slightly above it and the ceiling gives 201.
  // Integer arithmetic would not reproduce this.
  for (const TCase& c : {TCase{600, 300, 201}, TCase{460, 200, 230}, TCase{240, 50, 480}, TCase{100, 45, 223}})
    EXPECT_EQ(ThxSpreadSheetCustomViewViewInfo::UnzoomedCeil(c.Value, c.Zoom), c.Expected) << c.Value << "@" << c.Zoom;

  auto S = ThxCustomSpreadSheet::Create();
  OptionsOf(*S).SetZoomFactor(200);
  ThxSpreadSheetCustomViewViewInfo& info = S->ActiveSheet()->ViewInfo();
  info.Calculate();
  // Bounds are in unzoomed units, so at zoom 200 they cover half as many units each way as at 100.
  EXPECT_EQ(info.Bounds(), TRect(0, 0, 230, 120));
}

TEST(WorkbookViewInfo, OnlyTheActiveSheetRecalculatesAtOnce)
{
  auto S = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetCustomView* active = S->ActiveSheet();
  ThxSpreadSheetCustomView* other = S->AddSheet();
  const int activeCount = active->ViewInfo().CalculateCount();
  const int otherCount = other->ViewInfo().CalculateCount();
  // The active sheet is calculated during the call. The other one is only marked dirty and keeps
  // its old count until Validate asks for it.
  S->LayoutChanged();
  EXPECT_GT(active->ViewInfo().CalculateCount(), activeCount);
  EXPECT_FALSE(active->ViewInfo().IsDirty());
  EXPECT_EQ(other->ViewInfo().CalculateCount(), otherCount);
  EXPECT_TRUE(other->ViewInfo().IsDirty());
  other->ViewInfo().Validate();
  EXPECT_FALSE(other->ViewInfo().IsDirty());
}

TEST(WorkbookViewInfo, PrintOptionChangesLayOutAndNotify)
{
  auto S = ThxCustomSpreadSheet::Create();
  TViewPrintListener listener;
  S->AddListener(&listener);
  ThxSpreadSheetCustomView* sheet = S->ActiveSheet();
  const int count = sheet->ViewInfo().CalculateCount();
  sheet->AddChanges(sscOptionsPrint);
  EXPECT_EQ(listener.Count, 1);
  EXPECT_GT(sheet->ViewInfo().CalculateCount(), count);
  // Outside an update lock the change is handled within AddChanges, so nothing is left waiting.
  EXPECT_TRUE(sheet->Changes().Empty());
  // The listener is declared after S and destroyed before it, so it must leave the list first.
  S->RemoveListener(&listener);
}

TEST(WorkbookController, MousePointsAreBroughtToZoom100)
{
  auto S = ThxCustomSpreadSheet::Create();
  // The factory function makes the sheet a TRecordingTableView, which this cast and Recorder
  // depend on.
  auto* sheet = static_cast<TRecordingTableView*>(
    S->AddSheet(QStringLiteral("Zoomed"), &hxSpreadSheetCreateView<TRecordingTableView>));
  sheet->Options().SetZoomFactor(200);
  sheet->Controller().DoMouseDown(Qt::LeftButton, Qt::NoModifier, {100, 50});
  // At zoom 200 both coordinates are halved: 100, 50 becomes 50, 25.
  EXPECT_EQ(sheet->Recorder().LastDown, TPoint(50, 25));
  sheet->Options().SetZoomFactor(100);
  sheet->Controller().DoMouseDown(Qt::LeftButton, Qt::NoModifier, {101, 51});
  EXPECT_EQ(sheet->Recorder().LastDown, TPoint(101, 51));
}

TEST(WorkbookClipboardArea, ResetWhenItsSheetGoes)
{
  auto S = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetCustomView* sheet = S->AddSheet();
  S->ClipboardArea().Initialize(sheet, TRect(1, 1, 3, 3));
  EXPECT_FALSE(S->ClipboardArea().IsEmpty());
  S->DeleteSheet(sheet);
  EXPECT_TRUE(S->ClipboardArea().IsEmpty());
  // A rectangle of four -1 values stands for no area.
  EXPECT_EQ(S->ClipboardArea().Area, TRect(-1, -1, -1, -1));
}

// ---------------------------------------------------------------------------------------------

TEST(WorkbookTableViewOptions, DefaultsAndClamps)
{
  auto S = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableViewOptions& o = OptionsOf(*S);
  EXPECT_EQ(o.DefaultColumnWidth(), 85);
  EXPECT_EQ(o.DefaultRowHeight(), 20);
  EXPECT_EQ(o.ZoomFactor(), 100);
  EXPECT_EQ(o.GridLines(), bDefault);
  EXPECT_EQ(o.RightToLeftLayout(), bDefault);

  struct TCase {
    int Value, Expected;
  };
  // Zoom is kept within 45 to 400, so 10 becomes 45 and 1000 becomes 400.
  for (const TCase& c : {TCase{10, 45}, TCase{1000, 400}, TCase{45, 45}, TCase{150, 150}}) {
    o.SetZoomFactor(c.Value);
    EXPECT_EQ(o.ZoomFactor(), c.Expected) << c.Value;
  }
  o.SetDefaultRowHeight(-5);
  EXPECT_EQ(o.DefaultRowHeight(), 0);
  o.SetDefaultColumnWidth(-1);
  EXPECT_EQ(o.DefaultColumnWidth(), 0);

  // The setters above have marked the workbook modified. The flag is cleared here so that it shows
  // only what the next calls do; the loop left the zoom at 150.
  S->ClearModified();
  o.SetZoomFactor(150);  // the current value: nothing
  EXPECT_FALSE(S->Modified());
  o.SetZoomFactor(120);
  EXPECT_TRUE(S->Modified());
  EXPECT_EQ(S->ActiveSheet()->GetZoomFactor(), 120);
}

TEST(WorkbookTableViewOptions, SwitchesFollowTheControlUnlessSet)
{
  auto S = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableViewOptions& o = OptionsOf(*S);
  EXPECT_FALSE(o.ActualShowFormulas());
  o.SetShowFormulas(bTrue);
  EXPECT_TRUE(o.ActualShowFormulas());
  EXPECT_FALSE(S->OptionsView().ShowFormulas());
  // bDefault hands the decision back to the control's own option, while bTrue and bFalse override
  // it for this sheet alone.
  o.SetShowFormulas(bDefault);
  S->OptionsView().SetShowFormulas(true);
  EXPECT_TRUE(o.ActualShowFormulas());

  S->OptionsView().SetGridLines(false);
  EXPECT_FALSE(o.ActualGridLines());
  o.SetGridLines(bTrue);
  EXPECT_TRUE(o.ActualGridLines());
  o.SetZeroValues(bFalse);
  EXPECT_FALSE(o.ActualZeroValues());
  EXPECT_TRUE(o.ActualHeaders() && o.ActualHorizontalScrollBar() && o.ActualVerticalScrollBar());

  EXPECT_FALSE(o.ActualRightToLeftLayout());
  S->SetBiDiMode(bdRightToLeft);
  EXPECT_TRUE(o.ActualRightToLeftLayout());
  EXPECT_TRUE(S->ActiveSheet()->IsRightToLeft());
  // The control's actual direction follows its active sheet, so the sheet's bFalse below turns it
  // back to left-to-right.
  EXPECT_EQ(S->ActualBiDiMode(), bdRightToLeft);
  o.SetRightToLeftLayout(bFalse);
  EXPECT_FALSE(S->ActiveSheet()->IsRightToLeft());
  EXPECT_EQ(S->ActualBiDiMode(), bdLeftToRight);
}

TEST(WorkbookTableViewOptions, AssignCopiesZoomAndSwitchesButNotSizes)
{
  auto S = ThxCustomSpreadSheet::Create();
  auto* source = static_cast<ThxSpreadSheetTableView*>(S->AddSheet());
  auto* target = static_cast<ThxSpreadSheetTableView*>(S->Sheet(0));
  source->Options().SetDefaultColumnWidth(100);
  source->Options().SetZoomFactor(75);
  source->Options().SetHeaders(bFalse);
  target->Options().Assign(source->Options());
  // The target keeps its own width of 85 and does not take the 100 of the source.
  EXPECT_EQ(target->Options().DefaultColumnWidth(), 85);
  EXPECT_EQ(target->Options().ZoomFactor(), 75);
  EXPECT_EQ(target->Options().Headers(), bFalse);
  EXPECT_TRUE(target->Options().PendingChanges().Empty());

  target->Options().ChangeScale(3, 2);  // 96 -> 144 DPI
  // 85 * 3 / 2 is 127.5, rounded to 128; 20 * 3 / 2 is exactly 30.
  EXPECT_EQ(target->Options().DefaultColumnWidth(), 128);
  EXPECT_EQ(target->Options().DefaultRowHeight(), 30);
}

TEST(WorkbookTableViewOptions, ChangesCollectedWhileLocked)
{
  auto S = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableViewOptions& o = OptionsOf(*S);
  S->ClearModified();
  o.BeginUpdate();
  o.SetZoomFactor(50);
  o.SetShowFormulas(bTrue);
  // The set gathers what both setters reported. The workbook stays unmodified until EndUpdate
  // passes it on.
  EXPECT_TRUE(o.PendingChanges().ContainsAll({sscZoom, sscLayout, sscData, sscModified}));
  EXPECT_FALSE(S->Modified());
  o.EndUpdate();
  EXPECT_TRUE(o.PendingChanges().Empty());
  EXPECT_TRUE(S->Modified());
}
