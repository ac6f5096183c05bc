// The worksheet and sheet-tab context menus: items in order with their enabled states on
// unprotected and protected sheets, and what the items do.
#include "tests/spreadsheet/core/input/input_test_support.h"

#include "spreadsheet/core/input/spreadsheet_popup_menus.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/workbook/spreadsheet_dialog_services.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/protection/spreadsheet_protection.h"
#include "spreadsheet/core/model/protection/spreadsheet_workbook_protection.h"

#include <QAction>
#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QSet>

namespace {

// "Caption" for an enabled item, "(Caption)" for a disabled one, "-" for a separator; a submenu
// lists its items in brackets.
QString Describe(const ThxSpreadSheetPopupMenuItem& AParent)
{
  QStringList parts;
  for (const auto& item : AParent.Items) {
    // The separator test comes first, so a separator's caption and enabled state never reach the
    // text. Captions keep their ampersands and dots, so a changed access key fails a test too. A
    // disabled "&Paste" reads "(&Paste)".
    QString text = item->IsSeparator() ? QStringLiteral("-") : item->Enabled ? item->Caption : u'(' + item->Caption + u')';
    // The brackets follow the finished caption, outside the parentheses of a disabled item. The
    // recursion gives nested items the same notation.
    if (!item->Items.empty()) text += u'[' + Describe(*item) + u']';
    parts << text;
  }
  return parts.join(u'|');
}

// Joins both menus to one spreadsheet and sets the clipboard hooks they depend on. The hooks are
// reached through a free function, not through the menu objects, so a test can swap them after the
// fixture is built, provided it does so before the next Build.
struct TMenuFixture : TInputFixture {
  TMenuFixture()
  {
    // Cells may be copied and cut; the clipboard holds nothing the sheet can paste.
    hxSpreadSheetInputCommands().CanCopyToClipboard = [](ThxSpreadSheetTableView*) { return true; };
    hxSpreadSheetInputCommands().CanCutToClipboard = [](ThxSpreadSheetTableView*) { return true; };
    hxSpreadSheetInputCommands().CanPasteFromClipboard = [](ThxSpreadSheetTableView*, ThxSpreadSheetClipboardPasteOptions) { return false; };
  }
  // The raw pointer is taken while the fixture is being constructed, so TInputFixture must have
  // made SpreadSheet during its own construction; SetUp would be too late.
  ThxSpreadSheetBuiltInTableViewPopupMenu SheetMenu{SpreadSheet.get()};
  ThxSpreadSheetBuiltInPageControlTabPopupMenu TabMenu{SpreadSheet.get()};

  QString SheetItems()
  {
    // Building on each call makes the text follow the current selection, options and protection.
    // It also leaves the fresh items in SheetMenu, and several tests go on to click them by tag
    // without another Build.
    SheetMenu.Build();
    return Describe(SheetMenu.Items());
  }
  QString TabItems()
  {
    TabMenu.Build();
    return Describe(TabMenu.Items());
  }
  // Differs from the constructor's setup only in the paste answer, which is now true. It has to
  // run before the menu is built, because the answer decides whether Paste Special is a submenu or
  // a plain disabled item.
  void ClipboardHoldsCells()
  {
    hxSpreadSheetInputCommands().CanCopyToClipboard = [](ThxSpreadSheetTableView*) { return true; };
    hxSpreadSheetInputCommands().CanCutToClipboard = [](ThxSpreadSheetTableView*) { return true; };
    hxSpreadSheetInputCommands().CanPasteFromClipboard = [](ThxSpreadSheetTableView*, ThxSpreadSheetClipboardPasteOptions) { return true; };
  }
};

// The caption in front of the bracket has no dots; the last item inside has them. Without
// pasteable data the menu shows "(Paste Special...)" instead, so this text fits only tests that
// call ClipboardHoldsCells first.
const QString PasteSpecialSubmenu = QStringLiteral(
  "Paste Special[&Paste|-|&Values|V&alues and Number Formatting|Valu&es and Source Formatting|-|&Formulas|"
  "F&ormulas and Number Formatting|&Keep Source Formatting|Keep Source Column &Widths|-|Paste Special...]");

}  // namespace

TEST_F(TMenuFixture, CellMenuOfAnUnprotectedSheet)
{
  ClipboardHoldsCells();
  EXPECT_EQ(SheetItems(), QStringLiteral("Cu&t|&Copy|&Paste|") + PasteSpecialSubmenu +
                              QStringLiteral("|-|&Merge Cells|U&nmerge Cells|-|&Insert...|&Delete...|Clear Co&ntents|-|"
                                             "Insert Co&mment...|-|&Format Cells...|&Hyperlink..."));
}

TEST_F(TMenuFixture, WithoutClipboardDataPasteSpecialIsADisabledItem)
{
  // The constructor's hooks are left as they are: copy and cut answer true, paste answers false.
  // Only the two paste entries change from the previous test; the rest of the menu is the same.
  EXPECT_EQ(SheetItems(), QStringLiteral("Cu&t|&Copy|(&Paste)|(Paste Special...)|-|&Merge Cells|U&nmerge Cells|-|"
                                         "&Insert...|&Delete...|Clear Co&ntents|-|Insert Co&mment...|-|&Format Cells...|&Hyperlink..."));
}

TEST_F(TMenuFixture, WholeColumnsEndWithHideAndUnhide)
{
  Selection().SelectColumns(1, 2);
  // With whole columns selected, Insert and Delete lose their dots, and Hide and Unhide take the
  // place of the hyperlink item at the end.
  EXPECT_EQ(SheetItems(), QStringLiteral("Cu&t|&Copy|(&Paste)|(Paste Special...)|-|&Merge Cells|U&nmerge Cells|-|"
                                         "&Insert|&Delete|Clear Co&ntents|-|Insert Co&mment...|-|&Format Cells...|&Hide|&Unhide"));
}

TEST_F(TMenuFixture, ProtectedSheetDisablesWhatItForbids)
{
  Selection().SelectColumns(1, 2);
  ThxSpreadSheetSheetProtectionOptions& protection = Sheet().OptionsProtection();
  protection.SetPermission(ThxSpreadSheetSheetProtectionOptions::pAllowSelectLockedCells, true);
  protection.SetProtected(true);
  const QString items = SheetItems();
  EXPECT_TRUE(items.contains(QStringLiteral("(&Format Cells...)"))) << items.toStdString();
  EXPECT_TRUE(items.endsWith(QStringLiteral("(&Hide)|(&Unhide)"))) << items.toStdString();
  EXPECT_TRUE(items.contains(QStringLiteral("(&Insert)|(&Delete)|(Clear Co&ntents)"))) << items.toStdString();
  // The sheet stays protected here; only the column-resizing permission changes. The next
  // SheetItems call rebuilds the menu, and "(&Hide)|(&Unhide)" becomes "&Hide|&Unhide", which ties
  // hiding columns to the right to resize them.
  protection.SetPermission(ThxSpreadSheetSheetProtectionOptions::pAllowResizeColumns, true);
  EXPECT_TRUE(SheetItems().endsWith(QStringLiteral("&Hide|&Unhide")));
}

TEST_F(TMenuFixture, EditingOffLeavesOnlyTheClipboardPart)
{
  ClipboardHoldsCells();
  SpreadSheet->OptionsBehavior().SetEditing(false);
  // The separator that closes the clipboard part is still listed, hence the "|-" at the end with
  // nothing after it.
  EXPECT_EQ(SheetItems(), QStringLiteral("Cu&t|&Copy|&Paste|") + PasteSpecialSubmenu + QStringLiteral("|-"));
}

TEST_F(TMenuFixture, InsertingAndDeletingOffDropTheirItems)
{
  SpreadSheet->OptionsBehavior().SetInserting(false);
  SpreadSheet->OptionsBehavior().SetDeleting(false);
  SpreadSheet->OptionsBehavior().SetFormatting(false);
  // Each switch removes its items instead of disabling them: Insert, Delete and Format Cells are
  // gone, the last together with the separator before it. Merging, clearing and comments do not
  // depend on these three switches.
  EXPECT_EQ(SheetItems(), QStringLiteral("Cu&t|&Copy|(&Paste)|(Paste Special...)|-|&Merge Cells|U&nmerge Cells|-|"
                                         "Clear Co&ntents|-|Insert Co&mment...|&Hyperlink..."));
}

TEST_F(TMenuFixture, HyperlinkItemsOfALinkedCell)
{
  // Rectangles of cells include their right and bottom ends, so four zeros mean the single cell
  // A1, which is also the focused cell of the untouched selection.
  Sheet().Hyperlinks().Add(TRect(0, 0, 0, 0))->SetValue(QStringLiteral("https://example.com"));
  const QString items = SheetItems();
  EXPECT_TRUE(items.endsWith(QStringLiteral("Edit &Hyperlink...|&Open Hyperlink|&Remove Hyperlink"))) << items.toStdString();
  // Tag 7 is the item that removes the link. The click uses the items SheetItems built above.
  SheetMenu.Items().FindByTag(7)->Click();
  EXPECT_EQ(Sheet().Hyperlinks().Count(), 0);
}

TEST_F(TMenuFixture, PasteSpecialItemsPassTheirOptions)
{
  ClipboardHoldsCells();
  std::vector<ThxSpreadSheetClipboardPasteOptions> pasted;
  // The hook stores into a local vector by reference, so nothing may call it once this test has
  // returned.
  hxSpreadSheetInputCommands().PasteFromClipboard = [&](ThxSpreadSheetTableView*, ThxSpreadSheetClipboardPasteOptions AOptions) {
    pasted.push_back(AOptions);
  };
  SheetMenu.Build();
  using O = ThxSpreadSheetClipboardPasteOptions;
  // The order of the tags is the order of the expected sets below. Tags 18 and 20 differ only in
  // the column widths, 22 passes values with number formats, and 16 passes an empty set.
  for (int tag : {18, 20, 22, 16}) SheetMenu.Items().FindByTag(tag)->Click();
  ASSERT_EQ(pasted.size(), 4u);
  EXPECT_EQ(pasted[0], (O{cpoValues, cpoFormulas, cpoComments, cpoStyles, cpoColumnWidths}));
  EXPECT_EQ(pasted[1], (O{cpoValues, cpoFormulas, cpoComments, cpoStyles}));
  EXPECT_EQ(pasted[2], (O{cpoValues, cpoNumberFormatting}));
  EXPECT_EQ(pasted[3], O{});
}

TEST_F(TMenuFixture, HideAndUnhideWorkOnEveryWholeArea)
{
  Selection().SelectColumns(1, 2);
  // The Control modifier adds column 4 as a second area instead of replacing columns 1 and 2.
  // Column 3 lies between the areas and shows that hiding goes area by area, not over the span
  // from 1 to 4.
  Selection().SelectColumns(4, 4, Qt::ControlModifier);
  SheetMenu.Build();
  SheetMenu.Items().FindByTag(12)->Click();
  for (int column : {1, 2, 4}) EXPECT_FALSE(Sheet().Columns().IsItemVisible(column)) << column;
  EXPECT_TRUE(Sheet().Columns().IsItemVisible(3));
  // Unhide is clicked on the menu built before the columns were hidden; the selection still names
  // them, so all three come back.
  SheetMenu.Items().FindByTag(28)->Click();
  for (int column : {1, 2, 4}) EXPECT_TRUE(Sheet().Columns().IsItemVisible(column)) << column;

  Selection().SelectRows(3, 4);
  Selection().SelectRows(7, 7, Qt::ControlModifier);
  // The selection now holds rows, so the menu is built anew. Tag 12 is the same Hide item as
  // before; whether it hides rows or columns follows from the selection.
  SheetMenu.Build();
  SheetMenu.Items().FindByTag(12)->Click();
  for (int row : {3, 4, 7}) EXPECT_FALSE(Sheet().Rows().IsItemVisible(row)) << row;
  EXPECT_TRUE(Sheet().Rows().IsItemVisible(5));
}

TEST_F(TMenuFixture, MergeAndClearRunOnTheActiveSheet)
{
  SetCell(QStringLiteral("A1"), QStringLiteral("1"));
  Selection().Add(QStringLiteral("A1:B2"));
  SheetMenu.Build();
  SheetMenu.Items().FindByTag(14)->Click();
  EXPECT_EQ(Sheet().MergedCells().Count(), 1);
  // Clearing uses the menu built before the merge. The selection still covers A1, so the value
  // kept by the merged area goes.
  SheetMenu.Items().FindByTag(2)->Click();
  EXPECT_EQ(CellText(QStringLiteral("A1")), QString());
}

TEST_F(TMenuFixture, QMenuFollowsTheItems)
{
  ClipboardHoldsCells();
  int copies = 0;
  hxSpreadSheetInputCommands().CopyToClipboard = [&](ThxSpreadSheetTableView*) { ++copies; };
  SheetMenu.Build();
  std::unique_ptr<QMenu> menu = SheetMenu.CreateMenu(Host.get());
  const QList<QAction*> actions = menu->actions();
  // Stops the test before the fixed indexes below could run past the list; the highest one used is
  // 4.
  ASSERT_GE(actions.size(), 5);
  EXPECT_EQ(actions[0]->text(), QStringLiteral("Cu&t"));
  EXPECT_EQ(actions[1]->text(), QStringLiteral("&Copy"));
  // With pasteable data the order is Cut, Copy, Paste, Paste Special, separator, so index 3 must
  // carry a submenu of its own.
  EXPECT_NE(actions[3]->menu(), nullptr);
  EXPECT_TRUE(actions[4]->isSeparator());
  actions[1]->trigger();
  EXPECT_EQ(copies, 1);
  // An application handler may take the popup over.
  bool seen = false;
  SheetMenu.OnPopup = [&](ThxSpreadSheetCustomPopupMenu& AMenu, const QPoint&, bool& AHandled) {
    seen = AMenu.Items().Count() > 0;
    AHandled = true;
  };
  // Popup returns true once the handler has set AHandled, so the test ends without waiting for a
  // choice from a menu.
  EXPECT_TRUE(SheetMenu.Popup(TPoint(10, 10), Host.get()));
  EXPECT_TRUE(seen);
}

// --- Sheet tabs ------------------------------------------------------------------------------

TEST_F(TMenuFixture, TabMenuItemsAndStates)
{
  // With a single sheet, Delete and Hide are disabled, since a workbook keeps at least one visible
  // sheet, and Unhide has no hidden sheet to offer.
  EXPECT_EQ(TabItems(), QStringLiteral("&Insert|(&Delete)|&Rename...|&Protect Sheet...|-|(&Hide)|(&Unhide...)"));
  SpreadSheet->AddSheet();
  EXPECT_EQ(TabItems(), QStringLiteral("&Insert|&Delete|&Rename...|&Protect Sheet...|-|&Hide|(&Unhide...)"));
  // The third sheet is hidden right after it is added, which enables Unhide. The two visible
  // sheets keep Delete and Hide enabled.
  SpreadSheet->AddSheet()->SetVisible(false);
  EXPECT_EQ(TabItems(), QStringLiteral("&Insert|&Delete|&Rename...|&Protect Sheet...|-|&Hide|&Unhide..."));
  Sheet().OptionsProtection().SetProtected(true);
  EXPECT_EQ(TabItems(), QStringLiteral("&Insert|&Delete|&Rename...|Un&protect Sheet...|-|&Hide|&Unhide..."));
  // Workbook structure protection leaves only the sheet protection item.
  SpreadSheet->OptionsProtection().SetAllowChangeStructure(false);
  // The structure permission was withdrawn first; it takes effect with the protection switched on
  // here.
  SpreadSheet->OptionsProtection().SetProtected(true);
  EXPECT_EQ(TabItems(), QStringLiteral("(&Insert)|(&Delete)|(&Rename...)|Un&protect Sheet...|-|(&Hide)|(&Unhide...)"));
}

TEST_F(TMenuFixture, InsertPutsTheNewSheetBeforeTheActiveOne)
{
  for (int i = 0; i < 4; ++i) SpreadSheet->AddSheet();
  SpreadSheet->SetActiveSheetIndex(2);
  ThxSpreadSheetCustomView* third = SpreadSheet->Sheet(2);
  TabMenu.Build();
  // Of five sheets the one at index 2 is active. The new sheet takes index 2 and becomes active,
  // and the former third sheet moves to 3, so the active index keeps its number while the sheet
  // behind it changes.
  TabMenu.Items().FindByTag(3)->Click();
  EXPECT_EQ(SpreadSheet->SheetCount(), 6);
  EXPECT_EQ(SpreadSheet->ActiveSheetIndex(), 2);
  EXPECT_NE(SpreadSheet->ActiveSheet(), third);
  EXPECT_EQ(SpreadSheet->Sheet(3), third);
}

TEST_F(TMenuFixture, DeleteAsksFirst)
{
  SpreadSheet->AddSheet();
  TabMenu.Build();
  ConfirmAnswer = false;
  TabMenu.Items().FindByTag(1)->Click();
  EXPECT_EQ(SpreadSheet->SheetCount(), 2);
  ASSERT_EQ(Confirmations.size(), 1);
  EXPECT_TRUE(Confirmations[0].contains(QStringLiteral("Sheet1")));
  ConfirmAnswer = true;
  // The refused deletion changed nothing, so the same built item can be clicked again with the
  // other answer.
  TabMenu.Items().FindByTag(1)->Click();
  EXPECT_EQ(SpreadSheet->SheetCount(), 1);
  EXPECT_EQ(SpreadSheet->ActiveSheet()->Caption(), QStringLiteral("Sheet2"));
}

TEST_F(TMenuFixture, RenameTrimsAndRetriesOnADuplicate)
{
  SpreadSheet->AddSheet();
  SpreadSheet->SetActiveSheetIndex(0);
  // The answers are used in turn: "Sheet2" is taken and brings the message, then "  Budget  " is
  // accepted without its blanks.
  Inputs = {QStringLiteral("Sheet2"), QStringLiteral("  Budget  ")};
  TabMenu.RenameActiveSheet();
  EXPECT_EQ(Messages, QStringList({QStringLiteral("Cannot rename a sheet to the same name as existing sheet.")}));
  EXPECT_EQ(SpreadSheet->ActiveSheet()->Caption(), QStringLiteral("Budget"));
  // A blank name or a cancelled dialog changes nothing.
  Inputs = {QStringLiteral("   ")};
  TabMenu.RenameActiveSheet();
  // The blank name used up the only answer, so this second call finds none left and plays the
  // cancelled dialog.
  TabMenu.RenameActiveSheet();
  EXPECT_EQ(SpreadSheet->ActiveSheet()->Caption(), QStringLiteral("Budget"));
  // A name with characters a sheet name cannot hold is refused with the reason, and asked again.
  Messages.clear();
  Inputs = {QStringLiteral("a/b:c*?"), QStringLiteral("Plan")};
  TabMenu.RenameActiveSheet();
  EXPECT_EQ(Messages, QStringList({QStringLiteral("A sheet name cannot contain any of these characters: \\ / ? * : [ ]")}));
  EXPECT_EQ(SpreadSheet->ActiveSheet()->Caption(), QStringLiteral("Plan"));
}

TEST_F(TMenuFixture, HideFromTheTabMenu)
{
  SpreadSheet->AddSheet();
  SpreadSheet->SetActiveSheetIndex(0);
  TabMenu.Build();
  // Tags are numbered per menu: 2 hides the sheet here, while in SheetMenu it clears the contents.
  TabMenu.Items().FindByTag(2)->Click();
  EXPECT_FALSE(SpreadSheet->Sheet(0)->Visible());
  EXPECT_EQ(SpreadSheet->VisibleSheetCount(), 1);
}

TEST_F(TMenuFixture, AFocusedDrawingObjectBringsItsOwnItems)
{
  ThxSpreadSheetScriptedDialogs dialogs;
  auto* first = Sheet().Containers().Add<ThxSpreadSheetShapeContainer>();
  first->SetFocused(true);
  QString items = SheetItems();
  // Alone on the sheet it has nothing to be brought in front of or sent behind.
  EXPECT_TRUE(items.endsWith(QStringLiteral("|-|(Bring to F&ront)|(Send to Bac&k)|-|&Delete|-|C&ustomize Object...|-|&Hyperlink...")))
    << items.toStdString();
  auto* second = Sheet().Containers().Add<ThxSpreadSheetShapeContainer>();
  second->SetFocused(true);
  items = SheetItems();
  EXPECT_TRUE(items.contains(QStringLiteral("|Bring to F&ront|Send to Bac&k|"))) << items.toStdString();
  // Tag 24 sends the focused shape to the back: the second shape moves from index 1 to 0 and the
  // first one to 1.
  SheetMenu.Items().FindByTag(24)->Click();
  EXPECT_EQ(second->Index(), 0);
  SheetMenu.Items().FindByTag(9)->Click();
  EXPECT_EQ(dialogs.Requests(), std::vector<QString>{QStringLiteral("ContainerCustomization")});
  SheetMenu.Items().FindByTag(5)->Click();
  EXPECT_EQ(Sheet().Containers().Count(), 1);
  EXPECT_EQ(Sheet().Containers()[0], first);
}

TEST_F(TMenuFixture, CommentItemsInsertEditShowHideAndDelete)
{
  ThxSpreadSheetScriptedDialogs dialogs;
  // Insert: the dialog shows a new comment of the focused cell; cancelled, the comment goes again.
  Selection().SelectCell(2, 1);
  dialogs.QueueCancel();
  // Called only to build the menu for the selected cell; the text is not needed.
  SheetItems();
  SheetMenu.Items().FindByTag(8)->Click();
  EXPECT_EQ(Sheet().Containers().CommentCount(), 0);
  dialogs.QueueReply({true});
  SheetMenu.Items().FindByTag(8)->Click();
  ASSERT_EQ(Sheet().Containers().CommentCount(), 1);
  ThxSpreadSheetCommentContainer* comment = Sheet().Containers().FindCommentContainer(2, 1);
  ASSERT_NE(comment, nullptr);
  EXPECT_FALSE(comment->Visible());
  // The cancelled dialog counts as a request too, so two inserts give two requests though only one
  // comment exists.
  EXPECT_EQ(dialogs.Requests().size(), 2u);
  // A commented cell offers Edit, Delete and Show; Show and Hide toggle the comment.
  QString items = SheetItems();
  EXPECT_TRUE(items.contains(QStringLiteral("-|&Edit Comment...|Delete Co&mment|Sh&ow Comment|-"))) << items.toStdString();
  SheetMenu.Items().FindByTag(27)->Click();
  EXPECT_TRUE(comment->Visible());
  items = SheetItems();
  EXPECT_TRUE(items.contains(QStringLiteral("|&Hide Comment|"))) << items.toStdString();
  // Editing the comment shows the same one again.
  dialogs.QueueReply({true});
  SheetMenu.Items().FindByTag(8)->Click();
  EXPECT_EQ(Sheet().Containers().CommentCount(), 1);
  EXPECT_EQ(dialogs.Requests().size(), 3u);
  // A merged area's comment belongs to its top-left cell, whichever of its cells is focused.
  Sheet().MergedCells().Add(TRect(1, 2, 2, 3));
  // The merged area is B3:C4, as TRect takes left, top, right, bottom, while SelectCell takes row
  // and column. This focuses C4, the corner opposite the commented cell B3.
  Selection().SelectCell(3, 2);
  EXPECT_TRUE(SheetItems().contains(QStringLiteral("&Edit Comment..."))) << SheetItems().toStdString();
  SheetMenu.Items().FindByTag(6)->Click();
  EXPECT_EQ(Sheet().Containers().CommentCount(), 0);
  EXPECT_TRUE(SheetItems().contains(QStringLiteral("-|Insert Co&mment...|-")));
}

TEST_F(TMenuFixture, ProtectedSheetsOfferCommentsOnlyWhenObjectsMayBeEdited)
{
  Sheet().Containers().AddCommentContainer(Sheet().CreateCell(0, 0));
  ThxSpreadSheetSheetProtectionOptions& protection = Sheet().OptionsProtection();
  // Objects and comments stay editable on a protected sheet unless its protection forbids them.
  protection.SetProtected(true);
  EXPECT_TRUE(Sheet().CanEditComment());
  protection.SetAllowEditContainers(false);
  QString items = SheetItems();
  EXPECT_FALSE(items.contains(QStringLiteral("Edit Comment")) || items.contains(QStringLiteral("Delete Co&mment"))) << items.toStdString();
  EXPECT_FALSE(Sheet().CanEditComment());
  EXPECT_FALSE(Sheet().CanDeleteComments());
  // The comment may still be shown and hidden.
  EXPECT_TRUE(items.contains(QStringLiteral("Sh&ow Comment")) || items.contains(QStringLiteral("&Hide Comment"))) << items.toStdString();
  protection.SetAllowEditContainers(true);
  items = SheetItems();
  EXPECT_TRUE(items.contains(QStringLiteral("&Edit Comment...|Delete Co&mment"))) << items.toStdString();
}

// --- Glyphs ----------------------------------------------------------------------------------

namespace {

// Every action of AMenu (and its submenus) whose item asks for a glyph: its caption and the icon.
void CollectGlyphActions(const ThxSpreadSheetPopupMenuItem& AParent, QMenu& AMenu, std::vector<std::pair<QString, QIcon>>& AResult,
                         int& AWanted)
{
  QHash<QString, const ThxSpreadSheetPopupMenuItem*> byCaption;
  // The lookup is made per menu level because captions repeat between levels: "&Paste" is both a
  // main item and an item of Paste Special. Within one level a repeated caption would keep only
  // the last item.
  for (const auto& item : AParent.Items) byCaption.insert(item->Caption, item.get());
  for (QAction* action : AMenu.actions()) {
    const ThxSpreadSheetPopupMenuItem* item = byCaption.value(action->text());
    if (!item) continue;
    // An action with a submenu is only descended into; a glyph on the submenu's own item is not
    // counted.
    if (action->menu()) CollectGlyphActions(*item, *action->menu(), AResult, AWanted);
    else if (!item->Glyph.isEmpty()) {
      ++AWanted;
      // A null icon is recorded as well, so a missing image fails in the caller under its caption
      // instead of being dropped here.
      AResult.emplace_back(item->Caption, action->icon());
    }
  }
}

}  // namespace

// The menus show our own glyph images, at single and double size, for every item that names one.
TEST_F(TMenuFixture, ItemsThatNameAGlyphShowIt)
{
  ClipboardHoldsCells();
  Sheet().Hyperlinks().Add(TRect(0, 0, 0, 0))->SetValue(QStringLiteral("https://example.com"));
  SpreadSheet->AddSheet();
  std::vector<std::pair<QString, QIcon>> icons;
  int wanted = 0;
  for (ThxSpreadSheetCustomPopupMenu* menu : std::initializer_list<ThxSpreadSheetCustomPopupMenu*>{&SheetMenu, &TabMenu}) {
    menu->Build();
    // The menu lives for one pass of the loop. The icons collected are copies that share their
    // data, so they outlast it.
    std::unique_ptr<QMenu> qmenu = menu->CreateMenu(Host.get());
    CollectGlyphActions(menu->Items(), *qmenu, icons, wanted);
  }
  auto* shape = Sheet().Containers().Add<ThxSpreadSheetShapeContainer>();
  Sheet().Containers().Add<ThxSpreadSheetShapeContainer>();
  shape->SetFocused(true);
  SheetMenu.Build();
  // The temporary menu lives until the end of this full expression, so the reference passed to the
  // call stays valid throughout.
  CollectGlyphActions(SheetMenu.Items(), *SheetMenu.CreateMenu(Host.get()), icons, wanted);
  // Cut, Copy, Paste, Paste Special's Paste, Merge, Unmerge, Format Cells, Insert Comment, the
  // hyperlink items; the tab menu's Insert, Delete and Protect; Bring to Front and Send to Back.
  EXPECT_GE(wanted, 14);
  ASSERT_EQ(int(icons.size()), wanted);
  for (const auto& [caption, icon] : icons) {
    SCOPED_TRACE(caption.toStdString());
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
    EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
    // Drawn, not blank: a good part of the glyph is opaque and it has more than one colour.
    const QImage image = icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    // Only fully opaque pixels add a colour, so half-transparent edges cannot make a flat glyph
    // look varied. The check below needs at least three different colours.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) == 255) {
          ++opaque;
          colours.insert(image.pixel(x, y));
        }
    EXPECT_GT(opaque, 15);
    EXPECT_GT(colours.size(), 2);
  }
}
