// Hyperlink hints: the text, the pause, and that a hint leaves the document alone.
#include "tests/spreadsheet/core/input/input_test_support.h"

#include "spreadsheet/core/input/spreadsheet_cell_hints.h"
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"

namespace {
struct THintFixture : TInputFixture {
  THintFixture()
  {
    Hints().OnShowHint = [this](const QPoint&, const QString& AText) { Shown << AText; };
    Hints().OnHideHint = [this] { ++Hidden; };
  }
  ThxSpreadSheetTableViewCellHintController& Hints() { return Controller().CellHintController(); }
  QStringList Shown;
  int Hidden = 0;
};
}  // namespace

TEST_F(THintFixture, HintTexts)
{
  ThxSpreadSheetHyperlink* web = Sheet().Hyperlinks().Add(0, 0);
  web->SetValue(QStringLiteral("https://example.com"));
  EXPECT_EQ(hxSpreadSheetHyperlinkHintText(*web, true),
            QStringLiteral("https://example.com - Click once to follow.\nClick and hold to select this cell."));
  EXPECT_EQ(hxSpreadSheetHyperlinkHintText(*web, false), QStringLiteral("https://example.com - Click once to follow."));
  web->SetScreenTip(QStringLiteral("Our site"));
  EXPECT_EQ(hxSpreadSheetHyperlinkHintText(*web, true), QStringLiteral("Our site"));
  ThxSpreadSheetHyperlink* place = Sheet().Hyperlinks().Add(1, 0);
  // A place on the own sheet: the value without its "=" and sheet.
  place->SetValue(QStringLiteral("=Sheet1!C3"));
  EXPECT_EQ(hxSpreadSheetHyperlinkHintText(*place, false), QStringLiteral("C3 - Click once to follow."));
}

TEST_F(THintFixture, ShowsAfterThePauseAndLeavesTheDocumentAlone)
{
  Sheet().Hyperlinks().Add(2, 1)->SetValue(QStringLiteral("https://example.com"));
  SpreadSheet->ClearModified();
  Hints().Show(2, 1, QPoint(10, 10));
  EXPECT_TRUE(Hints().IsPending());
  EXPECT_GT(Hints().DelayInterval(), 0);
  EXPECT_TRUE(Shown.isEmpty());
  // Resting on the same cell does not start again.
  Hints().Show(2, 1, QPoint(12, 10));
  Hints().DelayElapsed();
  ASSERT_EQ(Shown.size(), 1);
  EXPECT_TRUE(Hints().IsVisible());
  Hints().Hide();
  EXPECT_EQ(Hidden, 1);
  EXPECT_FALSE(SpreadSheet->Modified());
}

TEST_F(THintFixture, NothingForAPlainCellALockOrALinkThatWent)
{
  Hints().Show(0, 0, QPoint());
  EXPECT_FALSE(Hints().IsPending());
  ThxSpreadSheetHyperlink* link = Sheet().Hyperlinks().Add(0, 0);
  link->SetValue(QStringLiteral("https://example.com"));
  Hints().LockHint();
  Hints().Show(0, 0, QPoint());
  EXPECT_FALSE(Hints().IsPending());
  Hints().UnlockHint();
  Hints().Show(0, 0, QPoint());
  EXPECT_TRUE(Hints().IsPending());
  Sheet().Hyperlinks().Delete(link);
  Hints().DelayElapsed();
  EXPECT_TRUE(Shown.isEmpty());
  EXPECT_FALSE(Hints().IsVisible());
}

TEST_F(THintFixture, CtrlHidesTheHint)
{
  Sheet().Hyperlinks().Add(0, 0)->SetValue(QStringLiteral("https://example.com"));
  Hints().Show(0, 0, QPoint());
  Hints().DelayElapsed();
  Press(Qt::Key_Control, Qt::ControlModifier);
  EXPECT_FALSE(Hints().IsVisible());
}
