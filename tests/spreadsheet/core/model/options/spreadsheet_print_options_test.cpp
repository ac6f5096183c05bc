/*
 * Checks the print options of a sheet: header and footer, page, pagination, printing and source.
 * Most tests use an options object without a sheet that counts its change notices, and the last
 * one follows a notice from a real sheet through the control to a listener. Two things recur:
 * whether a part counts as assigned is a flag apart from its value, and a nested setter may report
 * a change to the owning options object. Assigning or resetting the whole object gathers those
 * reports into one.
 */
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"

#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/workbook/spreadsheet_listeners.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "tests/spreadsheet/core/model/workbook_test_support.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Counts the notices about print options and keeps the view they came from. The interface also
// demands DataChanged, which plays no part here.
class TPrintListener : public IhxSpreadSheetOptionsPrintListener {
public:
  void DataChanged(ThxCustomSpreadSheet*) override {}
  void OptionsPrintChanged(ThxSpreadSheetCustomView* Sender) override
  {
    ++Count;
    LastView = Sender;
  }
  int Count = 0;
  ThxSpreadSheetCustomView* LastView = nullptr;
};

// Print options with no sheet, counting the changes they would hand on.
class TCountingOptionsPrint : public ThxSpreadSheetTableViewOptionsPrint {
public:
  // Passing no sheet is allowed: the options keep their values and have nobody to notify.
  TCountingOptionsPrint() : ThxSpreadSheetTableViewOptionsPrint(nullptr) {}
  int Count = 0;

protected:
  void DoChanged() override
  {
    // The pending changes are checked before the inherited method runs. Each notice must carry
    // both the print options flag and the modified flag, or the control would update without being
    // marked as edited.
    EXPECT_TRUE(PendingChanges().ContainsAll({sscOptionsPrint, sscModified}));
    ++Count;
    ThxSpreadSheetTableViewOptionsPrint::DoChanged();
  }
};

using TText = ThxSpreadSheetTableViewOptionsPrintHeaderFooterText;
using THeaderFooter = ThxSpreadSheetTableViewOptionsPrintHeaderFooter;

}  // namespace

TEST(SheetPrintOptions, DefaultsAndResolvedValues)
{
  TCountingOptionsPrint o;
  EXPECT_EQ(o.Count, 0) << "the defaults notify nobody";

  EXPECT_FALSE(o.HeaderFooter().Assigned());
  // The Actual getters turn an unset switch into the value that applies. Alignment and scaling
  // resolve to true here, while the printing switches further down resolve to false.
  EXPECT_TRUE(o.HeaderFooter().ActualAlignWithMargins());
  EXPECT_TRUE(o.HeaderFooter().ActualScaleWithDocument());
  EXPECT_TRUE(o.HeaderFooter().CommonHeader().LeftSection().isEmpty());

  const auto& page = o.Page();
  EXPECT_EQ(page.Scale(), 100);
  EXPECT_EQ(page.ScaleMode(), oppsmDefault);
  EXPECT_EQ(page.Orientation(), oppoDefault);
  EXPECT_EQ(page.FitToHeight(), 0u);
  EXPECT_EQ(page.FitToWidth(), 0u);
  EXPECT_EQ(page.FirstPageNumber(), 0u);
  EXPECT_EQ(page.Paper().SizeID(), 0);
  EXPECT_FALSE(page.Paper().Assigned());
  EXPECT_EQ(page.Paper().CustomSize(), QPointF(0, 0));
  EXPECT_FALSE(page.Margins().Assigned());
  EXPECT_EQ(page.Margins().Top(), 0.0);

  EXPECT_TRUE(o.Pagination().ColumnPageBreaks().empty());
  EXPECT_TRUE(o.Pagination().RowPageBreaks().empty());

  const auto& printing = o.Printing();
  EXPECT_FALSE(printing.ActualBlackAndWhite());
  EXPECT_FALSE(printing.ActualDraft());
  EXPECT_FALSE(printing.ActualHorizontalCentered());
  EXPECT_FALSE(printing.ActualVerticalCentered());
  EXPECT_EQ(printing.Copies(), 0u);
  EXPECT_EQ(printing.ActualPageOrder(), opppDownThenOver);

  const auto& source = o.Source();
  EXPECT_FALSE(source.Area().Assigned());
  EXPECT_EQ(source.Area().Rect(), TRect(0, 0, 0, 0));
  EXPECT_FALSE(source.RowsToRepeat().Assigned());
  EXPECT_FALSE(source.ColumnsToRepeat().Assigned());
  EXPECT_EQ(source.CellComments(), psccNone);
  EXPECT_EQ(source.ActualErrorIndication(), pseiDisplayText);
  EXPECT_FALSE(source.ActualGridLines());
  EXPECT_FALSE(source.ActualHeaders());
  // The stored rectangle is all zeros, which would also be a valid area of one cell. PrintArea
  // therefore goes by the assigned flag and answers with the invalid area.
  EXPECT_EQ(o.PrintArea(), hxSpreadSheetInvalidArea());

  // Explicit values answer themselves.
  o.Printing().SetPageOrder(opppOverThenDown);
  // The switches have a third, default state besides bTrue and bFalse, and an explicit value
  // overrides what the default resolves to.
  o.Printing().SetDraft(bTrue);
  o.Source().SetErrorIndication(pseiNA);
  o.HeaderFooter().SetAlignWithMargins(bFalse);
  EXPECT_EQ(o.Printing().ActualPageOrder(), opppOverThenDown);
  EXPECT_TRUE(o.Printing().ActualDraft());
  EXPECT_EQ(o.Source().ActualErrorIndication(), pseiNA);
  EXPECT_FALSE(o.HeaderFooter().ActualAlignWithMargins());
}

TEST(SheetPrintOptions, ScaleClampsAndSwitchesTheScaleMode)
{
  struct TCase { int Value; int Stored; };
  // The scale is kept between 10 and 400: 5 and -3 become 10, and 401 becomes 400. The mode
  // switches even if the value had to be limited.
  for (const TCase c : {TCase{5, 10}, TCase{10, 10}, TCase{150, 150}, TCase{400, 400}, TCase{401, 400}, TCase{-3, 10}}) {
    TCountingOptionsPrint o;
    o.Page().SetScale(c.Value);
    EXPECT_EQ(o.Page().Scale(), c.Stored) << c.Value;
    EXPECT_EQ(o.Page().ScaleMode(), oppsmAdjustToScale) << c.Value;
  }

  TCountingOptionsPrint o;
  // Scale and fit values exclude each other, so the last one written decides the mode. The other
  // values stay stored but do not apply.
  o.Page().SetFitToWidth(1);
  EXPECT_EQ(o.Page().ScaleMode(), oppsmFitToPage);
  EXPECT_EQ(o.Page().FitToWidth(), 1u);
  o.Page().SetScale(100);
  EXPECT_EQ(o.Page().ScaleMode(), oppsmAdjustToScale);
  o.Page().SetFitToHeight(2);
  EXPECT_EQ(o.Page().ScaleMode(), oppsmFitToPage);

  // Scale and the fit values notify even when the value stays; the others only on a change.
  const int before = o.Count;
  // Both values are already stored, yet each call counts, since writing them also selects the
  // mode. The two setters after that get their current values and stay silent.
  o.Page().SetFitToHeight(2);
  o.Page().SetScale(100);
  EXPECT_EQ(o.Count, before + 2);
  o.Page().SetOrientation(oppoDefault);
  o.Page().SetFirstPageNumber(0);
  EXPECT_EQ(o.Count, before + 2);
}

TEST(SheetPrintOptions, PageAssignLetsTheSourceScaleModeWin)
{
  TCountingOptionsPrint source, target;
  source.Page().SetScale(50);
  source.Page().SetFitToWidth(2);  // the mode is now fit-to-page
  // Set last on purpose: the scale and fit values are now stored beside a mode that neither of
  // their setters would choose.
  source.Page().SetScaleMode(oppsmDefault);
  source.Page().SetOrientation(oppoLandscape);
  source.Page().Margins().SetLeft(0.75);
  source.Page().Paper().SetSizeID(9);

  target.Page().Assign(source.Page());
  EXPECT_EQ(target.Page().Scale(), 50);
  EXPECT_EQ(target.Page().FitToWidth(), 2u);
  // The setters of scale and fit switch the mode, so a copy that goes through them has to take
  // over the mode last. Otherwise the target would end up with fit-to-page.
  EXPECT_EQ(target.Page().ScaleMode(), oppsmDefault);
  EXPECT_EQ(target.Page().Orientation(), oppoLandscape);
  EXPECT_EQ(target.Page().Margins().Left(), 0.75);
  EXPECT_TRUE(target.Page().Margins().Assigned());
  EXPECT_EQ(target.Page().Paper().SizeID(), 9);
  EXPECT_TRUE(target.Page().Paper().Assigned());
}

TEST(SheetPrintOptions, PaperSizeIdClampsExceptTheCustomSize)
{
  struct TCase { int Value; int Stored; };
  // Sizes run from 0 to 118, and 256 is accepted as the one value beyond. Its neighbours 255 and
  // 257 both fall back to 118, so this is an exact match and not a second range.
  for (const TCase c : {TCase{300, 118}, TCase{256, 256}, TCase{-1, 0}, TCase{118, 118}, TCase{257, 118}, TCase{255, 118}, TCase{1, 1}}) {
    TCountingOptionsPrint o;
    o.Page().Paper().SetSizeID(c.Value);
    EXPECT_EQ(o.Page().Paper().SizeID(), c.Stored) << c.Value;
    // Writing any of these values marks the paper as assigned, even -1, which ends up as the
    // default 0.
    EXPECT_TRUE(o.Page().Paper().Assigned()) << c.Value;
  }

  TCountingOptionsPrint o;
  o.Page().Paper().SetSizeID(256);
  // A custom size takes the place of the numbered one, so the identifier goes from 256 back to 0.
  o.Page().Paper().SetCustomSize(QPointF(8.5, 11));
  EXPECT_EQ(o.Page().Paper().SizeID(), 0);
  EXPECT_EQ(o.Page().Paper().CustomSize(), QPointF(8.5, 11));
}

TEST(SheetPrintOptions, MarginsMarkThemselvesAssigned)
{
  TCountingOptionsPrint o;
  // The reference is used again after Reset, so the margins have to be cleared in place and not
  // replaced by a new object.
  auto& margins = o.Page().Margins();
  margins.SetHeader(0.3);
  EXPECT_TRUE(margins.Assigned());
  EXPECT_EQ(margins.Values(ThxSpreadSheetTableViewOptionsPrintPageMargins::miHeader), 0.3);
  // Each margin knows for itself whether it was set: storing the header marks the whole group as
  // assigned but not the footer.
  EXPECT_TRUE(margins.IsValueStored(ThxSpreadSheetTableViewOptionsPrintPageMargins::miHeader));
  EXPECT_FALSE(margins.IsValueStored(ThxSpreadSheetTableViewOptionsPrintPageMargins::miFooter));
  o.Page().Reset();
  EXPECT_FALSE(margins.Assigned());
  EXPECT_EQ(margins.Header(), 0.0);
}

TEST(SheetPrintOptions, OneAssignedTextMakesTheHeaderFooterAssigned)
{
  // Lists the six texts in a fixed order, so that the same index means the same text in the source
  // and in its copy.
  auto texts = [](const THeaderFooter& AOptions) {
    return std::array<TText*, 6>{&AOptions.CommonFooter(), &AOptions.CommonHeader(), &AOptions.EvenPagesFooter(),
                                 &AOptions.EvenPagesHeader(), &AOptions.FirstPageFooter(), &AOptions.FirstPageHeader()};
  };
  for (std::size_t i = 0; i < 6; ++i) {
    TCountingOptionsPrint o;
    // The section is already empty, so the value does not change. The write alone has to set the
    // flag.
    texts(o.HeaderFooter())[i]->SetRightSection(QString());
    EXPECT_TRUE(o.HeaderFooter().Assigned()) << i << ": writing even an empty section assigns the text";

    // Assigning copies all six texts with their flags.
    TCountingOptionsPrint copy;
    // The old text in the target proves that Assign also clears what the source never set. Without
    // that, an unassigned text would keep its former content and flag.
    copy.HeaderFooter().CommonHeader().SetCenterSection(QStringLiteral("stale"));
    copy.HeaderFooter().Assign(o.HeaderFooter());
    for (std::size_t j = 0; j < 6; ++j)
      EXPECT_EQ(texts(copy.HeaderFooter())[j]->Assigned(), i == j) << i << "," << j;
    EXPECT_TRUE(copy.HeaderFooter().CommonHeader().CenterSection().isEmpty());
  }

  TCountingOptionsPrint o;
  // No text is written here: bFalse differs from the unset state, and that is enough.
  o.HeaderFooter().SetScaleWithDocument(bFalse);
  EXPECT_TRUE(o.HeaderFooter().Assigned()) << "a switch off its default counts too";
}

TEST(SheetPrintOptions, PrintAreaOfTheFirstCellIsKept)
{
  TCountingOptionsPrint o;
  // A1 is (0, 0, 0, 0), the same as the unassigned default.
  o.Source().Area().SetRect(TRect(0, 0, 0, 0));
  EXPECT_TRUE(o.Source().Area().Assigned());
  // This is the case the flag exists for. Comparing the rectangle with its default would take a
  // print area of just A1 for no area at all.
  EXPECT_EQ(o.PrintArea(), TRect(0, 0, 0, 0));
  // The rectangle did not change in value, but going from unassigned to assigned is a change and
  // is reported once.
  EXPECT_EQ(o.Count, 1);

  // Setting one edge assigns the whole range, and the other edges keep their zeros. The result
  // covers rows 0 to 1.
  o.Source().RowsToRepeat().SetBottom(1);
  EXPECT_TRUE(o.Source().RowsToRepeat().Assigned());
  EXPECT_EQ(o.Source().RowsToRepeat().Rect(), TRect(0, 0, 0, 1));

  TCountingOptionsPrint copy;
  copy.Source().Assign(o.Source());
  // The flags must travel with the rectangles: from the zeros alone the copy could not tell an
  // assigned A1 from nothing.
  EXPECT_EQ(copy.PrintArea(), TRect(0, 0, 0, 0));
  EXPECT_TRUE(copy.Source().RowsToRepeat().Assigned());
  EXPECT_FALSE(copy.Source().ColumnsToRepeat().Assigned());
}

TEST(SheetPrintOptions, PageBreakListsAreCopiedAndNotify)
{
  TCountingOptionsPrint o;
  std::vector<quint32> breaks{10, 20};
  o.Pagination().SetRowPageBreaks(breaks);
  // Changes the caller's list after it was handed over. The options must still hold 10 and 20, so
  // they keep a copy.
  breaks.push_back(30);
  EXPECT_EQ(o.Pagination().RowPageBreaks(), (std::vector<quint32>{10, 20}));
  EXPECT_EQ(o.Count, 1);
  o.Pagination().SetRowPageBreaks({10, 20});
  EXPECT_EQ(o.Count, 1) << "an equal list is no change";
  o.Pagination().SetColumnPageBreaks({3});
  EXPECT_EQ(o.Count, 2);
}

TEST(SheetPrintOptions, PrintingSwitchesNotifyNobody)
{
  TCountingOptionsPrint o;
  // Unlike the page and source options, these setters store their value without a notice, and
  // Assign between two such parts is silent too.
  o.Printing().SetCopies(3);
  o.Printing().SetBlackAndWhite(bTrue);
  EXPECT_EQ(o.Count, 0);
  TCountingOptionsPrint copy;
  copy.Printing().Assign(o.Printing());
  EXPECT_EQ(copy.Printing().Copies(), 3u);
  EXPECT_TRUE(copy.Printing().ActualBlackAndWhite());
  EXPECT_EQ(copy.Count, 0);
}

TEST(SheetPrintOptions, AssignAndResetOfTheWholeOptionsAreOneChange)
{
  TCountingOptionsPrint source;
  // One value is set in each of the five parts, so a part left out of Assign or Reset is noticed.
  source.HeaderFooter().CommonFooter().SetCenterSection(QStringLiteral("&P"));
  source.Page().SetScale(75);
  source.Pagination().SetColumnPageBreaks({5});
  source.Printing().SetCopies(2);
  source.Source().Area().SetRect(TRect(1, 1, 4, 9));

  TCountingOptionsPrint target;
  target.Assign(source);
  // The nested setters would report several changes by themselves. The whole assignment must hold
  // them back and report one at the end.
  EXPECT_EQ(target.Count, 1);
  EXPECT_EQ(target.HeaderFooter().CommonFooter().CenterSection(), QStringLiteral("&P"));
  EXPECT_EQ(target.Page().Scale(), 75);
  EXPECT_EQ(target.Page().ScaleMode(), oppsmAdjustToScale);
  EXPECT_EQ(target.Pagination().ColumnPageBreaks(), (std::vector<quint32>{5}));
  EXPECT_EQ(target.Printing().Copies(), 2u);
  EXPECT_EQ(target.PrintArea(), TRect(1, 1, 4, 9));

  target.Reset();
  // One more notice for the reset as a whole, 1 + 1 = 2, although it clears several parts.
  EXPECT_EQ(target.Count, 2);
  EXPECT_FALSE(target.HeaderFooter().Assigned());
  EXPECT_EQ(target.Page().Scale(), 100);
  EXPECT_EQ(target.Printing().Copies(), 0u);
  EXPECT_EQ(target.PrintArea(), hxSpreadSheetInvalidArea());
}

TEST(SheetPrintOptions, ASheetsPrintOptionsChangeReachesTheListeners)
{
  auto S = NewTestSpreadSheet();
  auto* view = S->ActiveSheetAsTable();
  ASSERT_NE(view, nullptr);
  TPrintListener listener;
  // The control is given the address of a local object, so the listener has to be removed before
  // it goes out of scope.
  S->AddListener(&listener);

  view->OptionsPrint().Page().SetOrientation(oppoLandscape);
  // A change outside an update is processed at once: the options tell their sheet, and the
  // listener receives that same view.
  EXPECT_EQ(listener.Count, 1);
  EXPECT_EQ(listener.LastView, view);
  EXPECT_TRUE(S->Modified());

  // Changes made in one update of the control are processed once.
  S->BeginUpdate();
  // Two separate edits inside the update. Each would be a notice of its own outside it, but the
  // control collects them until EndUpdate.
  view->OptionsPrint().Page().SetScale(50);
  view->OptionsPrint().Source().SetGridLines(bTrue);
  S->EndUpdate();
  // One notice from the orientation and one for the whole update make two.
  EXPECT_EQ(listener.Count, 2);

  // The view takes its print area from these options, so it is invalid until an area is assigned
  // and follows the rectangle set next.
  EXPECT_EQ(view->GetPrintArea(), hxSpreadSheetInvalidArea());
  view->OptionsPrint().Source().Area().SetRect(TRect(0, 0, 3, 3));
  EXPECT_EQ(view->GetPrintArea(), TRect(0, 0, 3, 3));
  // The listener was declared after the control and is destroyed before it. Without this call the
  // control would be left with a pointer to a dead object.
  S->RemoveListener(&listener);
}
