// Input methods on the sheet: a composition opens the in-place editor over the focused cell and
// what the input method commits is the cell's new text.
#include "tests/spreadsheet/core/input/widget_input_support.h"

#include "spreadsheet/core/input/spreadsheet_inplace_edit.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>

TEST_F(WidgetInput, AComposedStringLandsInTheCell)
{
  EXPECT_TRUE(Widget->testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_TRUE(static_cast<QWidget*>(Widget.get())->inputMethodQuery(Qt::ImEnabled).toBool());
  Sheet().Selection().SetFocused(2, 1, {});
  Cell(2, 1)->SetText(QStringLiteral("old"));
  // The input method shows its composition first: the editor opens over the cell, empty but for it.
  QInputMethodEvent preedit(QStringLiteral("にほん"), {});
  QCoreApplication::sendEvent(Widget.get(), &preedit);
  ASSERT_TRUE(Editing().IsEditing());
  EXPECT_TRUE(Editing().Edit()->isVisible());
  // The composition is committed (to the editor, which has the focus now) and Enter stores it.
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("日本"));
  QCoreApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : Editing().Edit(), &commit);
  EXPECT_EQ(Editing().Edit()->Text(), QStringLiteral("日本"));
  QTest::keyClick(Editing().Edit(), Qt::Key_Return);
  EXPECT_EQ(Text(2, 1), QStringLiteral("日本"));
  // A committed string alone opens and fills the editor as well.
  Sheet().Selection().SetFocused(4, 0, {});
  QInputMethodEvent direct;
  direct.setCommitString(QStringLiteral("漢字"));
  QCoreApplication::sendEvent(Widget.get(), &direct);
  ASSERT_TRUE(Editing().IsEditing());
  QTest::keyClick(Editing().Edit(), Qt::Key_Return);
  EXPECT_EQ(Text(4, 0), QStringLiteral("漢字"));
}

TEST_F(WidgetInput, EditorEventsMayRefuseTheEditorAndChangeItsFirstValue)
{
  Cell(0, 0)->SetText(QStringLiteral("before"));
  Sheet().Selection().SetFocused(0, 0, {});
  QStringList events;
  bool allow = false;
  Book().OnEditing = [&](ThxSpreadSheetCustomView*, ThxSpreadSheetInplaceEditProperties& AProperties, bool& AAllow) {
    events << (AProperties.PlainText ? QStringLiteral("editing plain") : QStringLiteral("editing rich"));
    AAllow = allow;
  };
  Book().OnInitEdit = [&](ThxSpreadSheetCustomView*, QWidget* AEdit) { events << (AEdit ? QStringLiteral("init") : QStringLiteral("no editor")); };
  Book().OnInitEditValue = [&](ThxSpreadSheetCustomView*, QWidget*, QString& AValue) {
    events << QStringLiteral("value ") + AValue;
    AValue = QStringLiteral("given");
  };
  // Refused: F2 opens nothing.
  QTest::keyClick(Widget.get(), Qt::Key_F2);
  EXPECT_FALSE(Editing().IsEditing());
  EXPECT_EQ(events, QStringList{QStringLiteral("editing rich")});
  // Allowed: the handler's value is what the editor starts with.
  events.clear();
  allow = true;
  QTest::keyClick(Widget.get(), Qt::Key_F2);
  ASSERT_TRUE(Editing().IsEditing());
  EXPECT_EQ(Editing().Edit()->Text(), QStringLiteral("given"));
  EXPECT_EQ(events, (QStringList{QStringLiteral("editing rich"), QStringLiteral("init"), QStringLiteral("value before")}));
  QTest::keyClick(Editing().Edit(), Qt::Key_Escape);
  // A typed key replaces the text: no first value is asked for.
  events.clear();
  QTest::keyClicks(Widget.get(), QStringLiteral("x"));
  EXPECT_EQ(events, (QStringList{QStringLiteral("editing rich"), QStringLiteral("init")}));
  QTest::keyClick(Editing().Edit(), Qt::Key_Escape);
}
