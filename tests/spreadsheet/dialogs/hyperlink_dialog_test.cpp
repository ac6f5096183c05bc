// Insert and Edit Hyperlink opened the way Ctrl+K and the cell's menu open them: the pages, the
// prefixes typed for the user, the place tree, OK, Remove link and Cancel.
#include "dialog_test_support.h"
#include "modal_dialog_script.h"
#include "spreadsheet/core/input/spreadsheet_input_commands.h"
#include "spreadsheet/dialogs/spreadsheet_hyperlink_dialog.h"

#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>

using namespace dlgtest;

namespace {

using TLink = ThxSpreadSheetEditHyperlinkDialogForm;

struct HyperlinkDialog : ::testing::Test, TDialogWorkbook, TModalDialogScript {
  void Edit() const { hxSpreadSheetInputCommands().EditHyperlink(&Sheet()); }
  ThxSpreadSheetHyperlink* LinkAt(int ARow, int AColumn) const { return Sheet().Hyperlinks().FindItem(ARow, AColumn); }
  static QTreeWidgetItem* Node(TLink& AForm, int AGroup, int AChild)
  {
    return AForm.tvDocumentPlace->topLevelItem(AGroup)->child(AChild);
  }
};

}  // namespace

TEST_F(HyperlinkDialog, AWebAddressGainsItsSchemeAndOkMakesTheLink)
{
  Sheet().Selection().SelectCell(1, 1);
  const QByteArray before = Bytes();
  Answer<TLink>([](TLink& AForm) {
    EXPECT_EQ(AForm.windowTitle(), QStringLiteral("Insert Hyperlink"));
    EXPECT_FALSE(AForm.btnRemoveLink->isVisibleTo(&AForm));
    EXPECT_EQ(AForm.ActivePage(), hvtFileOrWebPage);
    EXPECT_TRUE(AForm.edtAddress->isVisibleTo(&AForm));
    EXPECT_FALSE(AForm.edtEmail->isVisibleTo(&AForm));
    EXPECT_FALSE(AForm.btnOK->isEnabled());
    Click(AForm.btnCancel);
  });
  Edit();
  EXPECT_EQ(Bytes(), before) << "Cancel changed the workbook";

  Answer<TLink>([](TLink& AForm) {
    AForm.edtAddress->setFocus();
    QTest::keyClicks(AForm.edtAddress, QStringLiteral("www.x.org"));
    EXPECT_EQ(AForm.edtAddress->text(), QStringLiteral("http://www.x.org"));
    EXPECT_EQ(AForm.edtAddress->cursorPosition(), 16);
    EXPECT_EQ(AForm.edtTextToDisplay->text(), QStringLiteral("www.x.org"));
    EXPECT_TRUE(AForm.btnOK->isEnabled());
    Retype(AForm.edtScreenTip, QStringLiteral("Go there"));
    Click(AForm.btnOK);
  });
  Edit();
  ThxSpreadSheetHyperlink* link = LinkAt(1, 1);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->Value(), QStringLiteral("http://www.x.org"));
  EXPECT_EQ(link->ScreenTip(), QStringLiteral("Go there"));
  EXPECT_EQ(Sheet().GetCell(1, 1)->AsString(), QStringLiteral("www.x.org"));
  // Undo takes the link and the cell's text away in one step.
  History().Undo();
  EXPECT_EQ(LinkAt(1, 1), nullptr);
}

TEST_F(HyperlinkDialog, TheItemUnderTheMouseIsUnderlinedLikeTheActivePage)
{
  Sheet().Selection().SelectCell(1, 1);
  Answer<TLink>([](TLink& AForm) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&AForm));
    const auto underlined = [&] {
      QString marks;
      for (QToolButton* item : {AForm.pnFileOrWebPage, AForm.pnPlaceInDocument, AForm.pnEMail}) marks += item->font().underline() ? u'U' : u'-';
      return marks;
    };
    EXPECT_EQ(underlined(), QStringLiteral("U--"));
    QTest::mouseMove(AForm.pnEMail, AForm.pnEMail->rect().center());
    EXPECT_EQ(AForm.HottrackPage(), int(hvtEMail));
    EXPECT_EQ(underlined(), QStringLiteral("U-U"));
    QTest::mouseMove(AForm.pnPlaceInDocument, AForm.pnPlaceInDocument->rect().center());
    EXPECT_EQ(underlined(), QStringLiteral("UU-"));
    // Off the items nothing is hot; the active page keeps its underline.
    QTest::mouseMove(AForm.edtScreenTip, AForm.edtScreenTip->rect().center());
    EXPECT_EQ(AForm.HottrackPage(), -1);
    EXPECT_EQ(underlined(), QStringLiteral("U--"));
    // A click makes the hot item the page; leaving it keeps the underline.
    QTest::mouseMove(AForm.pnEMail, AForm.pnEMail->rect().center());
    Click(AForm.pnEMail);
    QTest::mouseMove(AForm.edtScreenTip, AForm.edtScreenTip->rect().center());
    EXPECT_EQ(AForm.ActivePage(), hvtEMail);
    EXPECT_EQ(underlined(), QStringLiteral("--U"));
    Click(AForm.btnCancel);
  });
  Edit();
}

TEST_F(HyperlinkDialog, AnEMailAddressWithASubject)
{
  Sheet().CreateCell(0, 0)->SetText(QStringLiteral("Write"));
  Sheet().Selection().SelectCell(0, 0);
  Answer<TLink>([](TLink& AForm) {
    EXPECT_EQ(AForm.edtTextToDisplay->text(), QStringLiteral("Write"));  // the cell's own text
    Click(AForm.pnEMail);
    QCoreApplication::processEvents();
    EXPECT_TRUE(AForm.edtEmail->isVisibleTo(&AForm));
    AForm.edtEmail->setFocus();
    QTest::keyClicks(AForm.edtEmail, QStringLiteral("b"));
    EXPECT_EQ(AForm.edtEmail->text(), QStringLiteral("mailto:b"));
    QTest::keyClicks(AForm.edtEmail, QStringLiteral("ob@x.org"));
    // Deleting into the prefix does not bring it back.
    AForm.edtEmail->setCursorPosition(7);
    QTest::keyClick(AForm.edtEmail, Qt::Key_Backspace);
    EXPECT_EQ(AForm.edtEmail->text(), QStringLiteral("mailtobob@x.org"));
    Retype(AForm.edtEmail, QStringLiteral("bob@x.org"));
    EXPECT_EQ(AForm.edtEmail->text(), QStringLiteral("mailto:bob@x.org"));
    Retype(AForm.edtSubject, QStringLiteral("   "));
    EXPECT_EQ(AForm.BuildValue(), QStringLiteral("mailto:bob@x.org"));
    Retype(AForm.edtSubject, QStringLiteral("  Hello  "));
    EXPECT_EQ(AForm.BuildValue(), QStringLiteral("mailto:bob@x.org?subject=Hello"));
    Click(AForm.btnOK);
  });
  Edit();
  ThxSpreadSheetHyperlink* link = LinkAt(0, 0);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->ValueType(), hvtEMail);
  EXPECT_EQ(link->EMailSubject(), QStringLiteral("Hello"));
  EXPECT_EQ(Sheet().GetCell(0, 0)->AsString(), QStringLiteral("Write"));
}

TEST_F(HyperlinkDialog, APlaceOnASheetWhoseCaptionNeedsQuotes)
{
  auto& target = static_cast<ThxSpreadSheetTableView&>(*Book->AddSheet(QStringLiteral("Bob's")));
  Book->AddSheet(QStringLiteral("2024"));
  Book->SetActiveSheetIndex(0);
  Book->DefinedNames().Add(QStringLiteral("Total"), QStringLiteral("=SUM(Sheet1!A1:A3)"));
  Book->DefinedNames().Add(QStringLiteral("Spot"), QStringLiteral("='Bob''s'!$C$3"));
  Sheet().Selection().SelectCell(0, 0);
  Answer<TLink>([](TLink& AForm) {
    Click(AForm.pnPlaceInDocument);
    QCoreApplication::processEvents();
    QTreeWidgetItem* sheets = AForm.tvDocumentPlace->topLevelItem(0);
    QTreeWidgetItem* names = AForm.tvDocumentPlace->topLevelItem(1);
    EXPECT_EQ(sheets->text(0), QStringLiteral("Cell Reference"));
    ASSERT_EQ(sheets->childCount(), 3);
    EXPECT_EQ(sheets->child(1)->text(0), QStringLiteral("'Bob''s'"));
    EXPECT_EQ(sheets->child(2)->text(0), QStringLiteral("'2024'"));
    ASSERT_EQ(names->childCount(), 1);  // Total is no cell reference
    AForm.tvDocumentPlace->setCurrentItem(names);
    EXPECT_FALSE(AForm.btnOK->isEnabled());
    AForm.tvDocumentPlace->setCurrentItem(sheets->child(1));
    Retype(AForm.edtCellRef, QStringLiteral("B2"));
    EXPECT_EQ(AForm.BuildValue(), QStringLiteral("='Bob''s'!B2"));
    EXPECT_TRUE(AForm.btnOK->isEnabled());
    Click(AForm.btnOK);
  });
  Edit();
  ThxSpreadSheetHyperlink* link = LinkAt(0, 0);
  ASSERT_TRUE(link);
  ASSERT_EQ(link->ValueType(), hvtReference);
  const auto& reference = static_cast<const ThxSpreadSheetHyperlinkDocumentReference&>(link->Data());
  EXPECT_EQ(reference.Sheet, &target);
  EXPECT_EQ(reference.Area, TRect(1, 1, 1, 1));

  // Opened again on a link to a defined name, the name's node is chosen.
  link->SetValue(QStringLiteral("=Spot"));
  Answer<TLink>([](TLink& AForm) {
    EXPECT_EQ(AForm.windowTitle(), QStringLiteral("Edit Hyperlink"));
    EXPECT_EQ(AForm.ActivePage(), hvtReference);
    ASSERT_TRUE(AForm.tvDocumentPlace->currentItem());
    EXPECT_EQ(AForm.tvDocumentPlace->currentItem()->text(0), QStringLiteral("Spot"));
    Click(AForm.btnCancel);
  });
  Edit();
}

TEST_F(HyperlinkDialog, RemoveLinkIsOneUndoStepAndASelectionElsewhereShowsNoText)
{
  ThxSpreadSheetHyperlink* link = Sheet().Hyperlinks().Add(TRect(0, 0, 1, 1));
  link->SetValue(QStringLiteral("http://a.org"));
  Sheet().Selection().Add(TRect(0, 0, 1, 1), {}, 1, 1);  // A1:B2 with B2 focused
  const int actions = History().UndoActionCount();
  Answer<TLink>([](TLink& AForm) {
    EXPECT_EQ(AForm.windowTitle(), QStringLiteral("Edit Hyperlink"));
    EXPECT_TRUE(AForm.btnRemoveLink->isVisibleTo(&AForm));
    EXPECT_EQ(AForm.edtAddress->text(), QStringLiteral("http://a.org"));
    Click(AForm.btnRemoveLink);
  });
  Edit();
  EXPECT_EQ(Sheet().Hyperlinks().Count(), 0);
  EXPECT_EQ(History().UndoActionCount(), actions + 1);
  History().Undo();
  ASSERT_EQ(Sheet().Hyperlinks().Count(), 1);
  EXPECT_EQ(Sheet().Hyperlinks().First()->Value(), QStringLiteral("http://a.org"));

  // A new link over an area whose focused cell is not its top-left one.
  Sheet().Selection().Clear();
  Sheet().CreateCell(3, 3)->SetText(QStringLiteral("x"));
  Sheet().Selection().Add(TRect(2, 2, 3, 3), {}, 3, 3);
  Answer<TLink>([](TLink& AForm) {
    EXPECT_FALSE(AForm.edtTextToDisplay->isEnabled());
    EXPECT_EQ(AForm.edtTextToDisplay->text(), QStringLiteral("<< Selection in Document >>"));
    Click(AForm.btnCancel);
  });
  Edit();
}

TEST_F(HyperlinkDialog, ThePageItemsShowTheirWholeCaptions)
{
  Sheet().Selection().SelectCell(1, 1);
  Answer<TLink>([](TLink& AForm) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&AForm));
    const struct {
      QToolButton* Item;
      QStringList Lines;
    } items[] = {{AForm.pnFileOrWebPage, {QStringLiteral("Existing File or"), QStringLiteral("Web Page")}},
                 {AForm.pnPlaceInDocument, {QStringLiteral("Place in This"), QStringLiteral("Document")}},
                 {AForm.pnEMail, {QStringLiteral("E-mail Address")}}};
    for (const auto& item : items) {
      EXPECT_EQ(item.Item->text().split(u'\n'), item.Lines);
      // Each line within the item, which is as tall as its lines.
      const QFontMetrics metrics(item.Item->font());
      for (const QString& line : item.Lines) EXPECT_LE(metrics.horizontalAdvance(line), item.Item->width()) << line.toStdString();
      EXPECT_GE(item.Item->height(), metrics.height() * int(item.Lines.size())) << item.Lines.join(u' ').toStdString();
    }
    Click(AForm.btnCancel);
  });
  Edit();
}
