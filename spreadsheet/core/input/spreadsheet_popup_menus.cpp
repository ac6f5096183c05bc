/*
 * Builds the context menus of the sheet tabs and the worksheet as trees of plain items, turns a
 * tree into a QMenu and shows it. Popup drives this: Build refills the tree through Populate,
 * OnPopup may change it or take over, CreateMenu translates it, and DoPopup may show the result
 * before exec does. Captions and enabled states are fixed while the tree is built, whereas click
 * handlers look up the active sheet, object or hyperlink again when they run. The QMenu's actions
 * point into the tree, so it must not be rebuilt while a menu made from it is in use.
 */
#include "spreadsheet/core/input/spreadsheet_popup_menus.h"

#include "spreadsheet/core/input/spreadsheet_input_commands.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/protection/spreadsheet_workbook_protection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/workbook/spreadsheet_dialog_services.h"
#include "spreadsheet/foundation/spreadsheet_action_texts.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include "platform/core/hx_exception.h"

#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QWidget>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Items

ThxSpreadSheetPopupMenuItem* ThxSpreadSheetPopupMenuItem::FindByTag(int ATag) const
{
  // Searches depth first in display order, so the first match wins when a tag occurs twice. Tag 16
  // belongs to Paste and to the first entry of the paste special submenu; the search returns the
  // top-level Paste, which is added earlier. The pointer belongs to the tree and is valid until
  // the next Build.
  for (const auto& item : Items) {
    if (item->Tag == ATag && !item->IsSeparator()) return item.get();
    if (ThxSpreadSheetPopupMenuItem* found = item->FindByTag(ATag)) return found;
  }
  return nullptr;
}

bool ThxSpreadSheetPopupMenuItem::Click() const
{
  // False means that nothing ran: the item is disabled, or it has no handler, as with the parent
  // of a submenu. Visible is not consulted.
  if (!Enabled || !OnClick) return false;
  OnClick();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Base

void ThxSpreadSheetCustomPopupMenu::Build()
{
  // Clearing destroys the old items, so pointers kept from AddItem or FindByTag dangle after this,
  // as do the actions of a QMenu made from the old tree.
  FRoot.Items.clear();
  Populate();
}

// Appends to AParent, or to the root when it is null, so the order of calls is the order on
// screen. The returned pointer stays valid while more items are added, because the vector moves
// only the unique_ptrs and not the items themselves; filling a submenu relies on this.
ThxSpreadSheetPopupMenuItem* ThxSpreadSheetCustomPopupMenu::AddItem(const hxResourceString& ACaption, int ATag,
                                                                    ThxSpreadSheetPopupMenuItem* AParent, const char* AGlyph,
                                                                    bool AEnabled, std::function<void()> AOnClick)
{
  auto item = std::make_unique<ThxSpreadSheetPopupMenuItem>();
  item->Caption = hxCoreLoadLocalizedResString(ACaption);
  item->Tag = ATag;
  if (AGlyph) item->Glyph = QString::fromLatin1(AGlyph);
  item->Enabled = AEnabled;
  item->OnClick = std::move(AOnClick);
  ThxSpreadSheetPopupMenuItem* parent = AParent ? AParent : &FRoot;
  parent->Items.push_back(std::move(item));
  return parent->Items.back().get();
}

void ThxSpreadSheetCustomPopupMenu::AddSeparator(ThxSpreadSheetPopupMenuItem* AParent)
{
  auto item = std::make_unique<ThxSpreadSheetPopupMenuItem>();
  // The dash caption is all that sets this item apart from an ordinary one.
  item->Caption = QStringLiteral("-");
  (AParent ? AParent : &FRoot)->Items.push_back(std::move(item));
}

ThxSpreadSheetPopupMenuItem* ThxSpreadSheetCustomPopupMenu::AddSubmenu(const hxResourceString& ACaption)
{
  // The parent gets tag 0 and no handler. It turns into a real submenu only once it has children,
  // since FillMenu decides by that.
  return AddItem(ACaption, 0, nullptr, nullptr, true, {});
}

namespace {

// The glyph's image and its double-size one for high-density screens; no icon for a name that has
// no image.
QIcon GlyphIcon(const QString& AGlyph)
{
  QIcon icon;
  for (const QString& suffix : {QStringLiteral(".png"), QStringLiteral("@2x.png")}) {
    const QString path = QStringLiteral(":/hxspreadsheet/popupmenu/") + AGlyph + suffix;
    if (QFile::exists(path)) icon.addFile(path);
  }
  return icon;
}

// Translates one level and calls itself for submenus. A hidden item is skipped together with its
// children. Separators are copied as they come, without joining neighbours.
void FillMenu(QMenu* AMenu, const ThxSpreadSheetPopupMenuItem& AParent)
{
  for (const auto& item : AParent.Items) {
    if (!item->Visible) continue;
    if (item->IsSeparator()) {
      AMenu->addSeparator();
      continue;
    }
    // An item with children becomes a submenu; its own handler and glyph are not used. Disabling
    // it makes the whole submenu unreachable.
    if (!item->Items.empty()) {
      QMenu* sub = AMenu->addMenu(item->Caption);
      sub->setEnabled(item->Enabled);
      FillMenu(sub, *item);
      continue;
    }
    QAction* action = AMenu->addAction(item->Caption);
    action->setEnabled(item->Enabled);
    if (!item->Glyph.isEmpty()) action->setIcon(GlyphIcon(item->Glyph));
    // The handler runs once the menu has closed: it may open dialogs or delete the sheet.
    const ThxSpreadSheetPopupMenuItem* source = item.get();
    // The action holds a raw pointer to the tree item, so the item has to outlive the menu. AMenu
    // as context object ends the connection when the menu is destroyed. Going through Click
    // applies the item's Enabled test again.
    QObject::connect(action, &QAction::triggered, AMenu, [source] { source->Click(); });
  }
}

}  // namespace

// Translates the tree as it stands and does not fill it, so Build has to run first. Later changes
// to the tree's captions or enabled states do not reach a menu already created.
std::unique_ptr<QMenu> ThxSpreadSheetCustomPopupMenu::CreateMenu(QWidget* AParent)
{
  auto menu = std::make_unique<QMenu>(AParent);
  FillMenu(menu.get(), FRoot);
  return menu;
}

// Answers True when a menu was shown or a handler took over, and False when there was nothing to
// show, as on a worksheet menu without an active table view.
bool ThxSpreadSheetCustomPopupMenu::Popup(const TPoint& P, QWidget* AWidget)
{
  // The tree is rebuilt for each popup, so captions and enabled states reflect the selection and
  // protection at this moment.
  Build();
  // Without a widget, P is taken as screen coordinates already.
  const QPoint screen = AWidget ? AWidget->mapToGlobal(QPoint(P.X, P.Y)) : QPoint(P.X, P.Y);
  bool handled = false;
  // Called after Build and before the visibility test, so items that the handler adds, hides or
  // shows are counted below and reach the QMenu.
  if (OnPopup) OnPopup(*this, screen, handled);
  if (handled) return true;
  bool anyVisible = false;
  for (const auto& item : FRoot.Items) anyVisible = anyVisible || item->Visible;
  if (!anyVisible) return false;
  std::unique_ptr<QMenu> menu = CreateMenu(AWidget);
  // An override that answers True has dealt with the finished menu, and exec must not show it a
  // second time.
  if (DoPopup(screen, menu.get())) return true;
  // exec blocks until the menu closes. The chosen action does its work through its triggered
  // signal, so the returned pointer is not needed.
  QAction* chosen = menu->exec(screen);
  Q_UNUSED(chosen);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Sheet tabs

namespace {
// The one permission behind inserting, deleting, renaming, hiding and unhiding sheets. It belongs
// to the workbook, while the worksheet menu below asks the protection options of the sheet.
bool ChangeStructure(const ThxCustomSpreadSheet* ASpreadSheet)
{
  return ASpreadSheet->OptionsProtection().ActualAllowChangeStructure();
}
}  // namespace

bool ThxSpreadSheetBuiltInPageControlTabPopupMenu::DoPopup(const QPoint& AScreenPoint, QMenu* AMenu)
{
  // The control gets the first chance to show the menu; True keeps the base class from calling
  // exec.
  return SpreadSheet()->DoPageControlContextPopup(AScreenPoint, AMenu);
}

bool ThxSpreadSheetBuiltInPageControlTabPopupMenu::CanDeleteSheet() const
{
  // Counts visible sheets, not all of them: with three sheets of which two are hidden, the last
  // visible one can be neither deleted nor hidden, so the workbook keeps a sheet to show.
  return SpreadSheet()->VisibleSheetCount() > 1 && ChangeStructure(SpreadSheet());
}

bool ThxSpreadSheetBuiltInPageControlTabPopupMenu::CanHideSheet() const
{
  return SpreadSheet()->VisibleSheetCount() > 1 && ChangeStructure(SpreadSheet());
}

bool ThxSpreadSheetBuiltInPageControlTabPopupMenu::CanInsertSheet() const { return ChangeStructure(SpreadSheet()); }

bool ThxSpreadSheetBuiltInPageControlTabPopupMenu::CanRenameSheet() const { return ChangeStructure(SpreadSheet()); }

bool ThxSpreadSheetBuiltInPageControlTabPopupMenu::CanUnhideSheet() const
{
  // The two counts differ exactly when some sheet is hidden: five sheets with four visible enable
  // the item, five of five do not.
  return SpreadSheet()->VisibleSheetCount() != SpreadSheet()->SheetCount() && ChangeStructure(SpreadSheet());
}

// Asks again until the name is accepted, the dialog is cancelled or the name is blank. The value
// is kept between rounds, so the user corrects the refused text instead of starting from the old
// caption.
void ThxSpreadSheetBuiltInPageControlTabPopupMenu::RenameActiveSheet()
{
  ThxSpreadSheetCustomView* sheet = SpreadSheet()->ActiveSheet();
  if (!sheet) return;
  QString value = sheet->Caption();
  ThxSpreadSheetInputPrompts& prompts = hxSpreadSheetInputPrompts();
  for (;;) {
    if (!prompts.InputText(hxCoreLoadLocalizedResString(shxRenameDialogCaption),
                           hxCoreLoadLocalizedResString(shxRenameDialogSheetName), value))
      return;
    value = value.trimmed();
    // A name of nothing but blanks ends the renaming like a cancel, without a message.
    if (value.isEmpty()) return;
    // A name with characters no sheet name may hold is refused, not changed behind the user's back.
    if (std::any_of(value.begin(), value.end(), hxSpreadSheetIsForbiddenViewCaptionChar)) {
      prompts.ShowMessage(hxCoreLoadLocalizedResString(shxErrorSheetNameInvalidChars));
      continue;
    }
    try {
      // Whatever the sheet itself refuses arrives as an EhxException, which is reported before the
      // dialog opens again. Exceptions of other types leave the loop and reach the caller.
      sheet->SetCaption(value);
      return;
    } catch (const EhxException&) {
      prompts.ShowMessage(hxCoreLoadLocalizedResString(shxErrorCannotRenameSheet));
    }
  }
}

void ThxSpreadSheetBuiltInPageControlTabPopupMenu::DeleteActiveSheet()
{
  ThxSpreadSheetCustomView* sheet = SpreadSheet()->ActiveSheet();
  // The permission is tested again here because the menu item's enabled state dates from when the
  // menu was built.
  if (!sheet || !CanDeleteSheet()) return;
  if (!hxSpreadSheetInputPrompts().Confirm(hxFormatResString(shxDeleteSheetConfirmation, {sheet->Caption()}))) return;
  SpreadSheet()->DeleteSheet(sheet);
}

void ThxSpreadSheetBuiltInPageControlTabPopupMenu::Populate()
{
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  // The active sheet's index is passed on, so with index 2 active the insertion is asked for at 2.
  // An index of -1, when no sheet is active, is raised to 0.
  AddItem(shxBuiltInPopupMenuInsert, 3, nullptr, "HXSPREADSHEET_POPUPMENU_GLYPH_INSERTSHEET", CanInsertSheet(), [spreadSheet] {
    spreadSheet->InsertSheet(std::max(0, spreadSheet->ActiveSheetIndex()));
  });
  AddItem(shxBuiltInPopupMenuDelete, 1, nullptr, "HXSPREADSHEET_POPUPMENU_GLYPH_REMOVESHEET", CanDeleteSheet(),
          [this] { DeleteActiveSheet(); });
  AddItem(shxBuiltInPopupMenuRename, 4, nullptr, nullptr, CanRenameSheet(), [this] { RenameActiveSheet(); });
  auto* table = dynamic_cast<ThxSpreadSheetTableView*>(spreadSheet->ActiveSheet());
  // One position in the menu serves both commands: the protection state at build time picks the
  // caption, the tag (7 or 6) and the command. The handlers cast the active sheet again when
  // clicked.
  if (table && table->OptionsProtection().Protected()) {
    AddItem(shxBuiltInPopupMenuUnprotectSheet, 7, nullptr, "HXSPREADSHEET_POPUPMENU_GLYPH_PROTECTION", true, [spreadSheet] {
      if (auto* view = dynamic_cast<ThxSpreadSheetTableView*>(spreadSheet->ActiveSheet())) hxSpreadSheetInputCommands().Unprotect(view);
    });
  } else {
    AddItem(shxBuiltInPopupMenuProtectSheet, 6, nullptr, "HXSPREADSHEET_POPUPMENU_GLYPH_PROTECTION", true, [spreadSheet] {
      if (auto* view = dynamic_cast<ThxSpreadSheetTableView*>(spreadSheet->ActiveSheet())) hxSpreadSheetInputCommands().Protect(view);
    });
  }
  AddSeparator();
  AddItem(shxBuiltInPopupMenuHide, 2, nullptr, nullptr, CanHideSheet(), [this] {
    // Repeats the test at click time, so the last visible sheet is not hidden through a menu built
    // earlier.
    if (ThxSpreadSheetCustomView* sheet = SpreadSheet()->ActiveSheet(); sheet && CanHideSheet()) sheet->SetVisible(false);
  });
  AddItem(shxBuiltInPopupMenuUnhideDialog, 5, nullptr, nullptr, CanUnhideSheet(),
          [spreadSheet] { hxSpreadSheetShowUnhideSheetDialog(spreadSheet); });
}

// ---------------------------------------------------------------------------------------------
// Worksheet

ThxSpreadSheetTableView* ThxSpreadSheetBuiltInTableViewPopupMenu::View() const
{
  // Null when no sheet is active or the active one is of another kind. Populate tests this once;
  // the methods it calls rely on that and use the view untested.
  return dynamic_cast<ThxSpreadSheetTableView*>(SpreadSheet()->ActiveSheet());
}

namespace {
// Runs ACommand on the active table view at click time.
std::function<void()> OnActiveView(ThxCustomSpreadSheet* ASpreadSheet, std::function<void(ThxSpreadSheetTableView*)> ACommand)
{
  // Captures the control and not the view, so the handler never holds a pointer to a sheet that
  // was deleted or replaced after the menu was built. Without an active table view the click does
  // nothing.
  return [ASpreadSheet, ACommand = std::move(ACommand)] {
    if (auto* view = dynamic_cast<ThxSpreadSheetTableView*>(ASpreadSheet->ActiveSheet())) ACommand(view);
  };
}
}  // namespace

void ThxSpreadSheetBuiltInTableViewPopupMenu::Populate()
{
  ThxSpreadSheetTableView* view = View();
  // Leaves the tree empty, which makes Popup answer False and show nothing.
  if (!view) return;
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  // The reference serves the enabled states during building. The click handlers fetch the table
  // anew, so a command installed in the meantime is the one that runs.
  ThxSpreadSheetInputCommands& commands = hxSpreadSheetInputCommands();
  AddItem(shxBuiltInPopupMenuCut, 4, nullptr, "HXSPREADSHEET_POPUPMENU_GLYPH_CUT", commands.CanCutToClipboard(view),
          OnActiveView(spreadSheet, [](ThxSpreadSheetTableView* v) { hxSpreadSheetInputCommands().CutToClipboard(v); }));
  AddItem(shxBuiltInPopupMenuCopy, 3, nullptr, "HXSPREADSHEET_POPUPMENU_GLYPH_COPY", commands.CanCopyToClipboard(view),
          OnActiveView(spreadSheet, [](ThxSpreadSheetTableView* v) { hxSpreadSheetInputCommands().CopyToClipboard(v); }));
  AddItem(shxBuiltInPopupMenuPaste, 16, nullptr, "HXSPREADSHEET_POPUPMENU_GLYPH_PASTE", commands.CanPasteFromClipboard(view, {}),
          OnActiveView(spreadSheet, [](ThxSpreadSheetTableView* v) { hxSpreadSheetInputCommands().PasteFromClipboard(v, {}); }));
  PopulatePasteSpecialItems();
  AddSeparator();
  // A focused drawing object replaces the cell commands with its own; the clipboard items above
  // are offered in both cases.
  if (view->Containers().FocusedContainer())
    PopulateContainerItems();
  else
    PopulateCellItems();
}

namespace {
// Runs ACommand on the focused drawing object of the active table view at click time.
std::function<void()> OnFocusedContainer(ThxCustomSpreadSheet* ASpreadSheet, std::function<void(ThxSpreadSheetContainer*)> ACommand)
{
  // Finds the object again at click time, on top of the check for an active table view. If the
  // focus has gone, nothing happens, and no pointer to a deleted object is kept.
  return OnActiveView(ASpreadSheet, [ACommand = std::move(ACommand)](ThxSpreadSheetTableView* AView) {
    if (ThxSpreadSheetContainer* container = AView->Containers().FocusedContainer()) ACommand(container);
  });
}
}  // namespace

void ThxSpreadSheetBuiltInTableViewPopupMenu::PopulateContainerItems()
{
  ThxSpreadSheetTableView* view = View();
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  // Changing the stacking order needs a second object, so with one object on the sheet both items
  // are disabled.
  const bool several = view->Containers().Count() > 1;
  AddItem(shxBuiltInPopupMenuBringToFront, 1, nullptr, "HXSPREADSHEET_POPUPMENU_GLYPH_BRINGTOFRONT", several,
          OnFocusedContainer(spreadSheet, [](ThxSpreadSheetContainer* c) { c->BringToFront(); }));
  AddItem(shxBuiltInPopupMenuSendToBack, 24, nullptr, "HXSPREADSHEET_POPUPMENU_GLYPH_SENDTOBACK", several,
          OnFocusedContainer(spreadSheet, [](ThxSpreadSheetContainer* c) { c->SendToBack(); }));
  AddSeparator();
  AddItem(shxBuiltInPopupMenuDelete, 5, nullptr, nullptr, view->CanDelete(),
          OnFocusedContainer(spreadSheet, [](ThxSpreadSheetContainer* c) { c->Containers()->Delete(c); }));
  AddSeparator();
  AddItem(shxBuiltInPopupMenuCustomizeObject, 9, nullptr, nullptr, view->CanEditContainers(),
          OnFocusedContainer(spreadSheet, [](ThxSpreadSheetContainer* c) { hxSpreadSheetShowContainerCustomizationDialog(c, 0); }));
  // The hyperlink items act on the focused cell: a comment box's menu leaves them out, as does the
  // menu of any object over a cell with a comment.
  const bool commentFocused = dynamic_cast<const ThxSpreadSheetCommentContainer*>(view->Containers().FocusedContainer());
  if (!commentFocused && !hxSpreadSheetInputCommands().HasComment(view)) {
    AddSeparator();
    PopulateHyperlinkItems();
  }
}

void ThxSpreadSheetBuiltInTableViewPopupMenu::PopulatePasteSpecialItems()
{
  ThxSpreadSheetTableView* view = View();
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  // Makes a handler for one set of options. The set is captured by value, so each submenu entry
  // keeps its own.
  auto paste = [spreadSheet](ThxSpreadSheetClipboardPasteOptions AOptions) {
    return OnActiveView(spreadSheet, [AOptions](ThxSpreadSheetTableView* v) { hxSpreadSheetInputCommands().PasteFromClipboard(v, AOptions); });
  };
  auto showDialog = [spreadSheet] { hxSpreadSheetShowPasteSpecialDialog(spreadSheet); };
  // When nothing can be pasted, a single disabled entry stands in for the submenu. It has the same
  // tag 25 as the dialog entry below, so a search by that tag succeeds in both cases.
  if (!hxSpreadSheetInputCommands().CanPasteFromClipboard(view, {})) {
    AddItem(shxBuiltInPopupMenuPasteSpecialShowDialog, 25, nullptr, nullptr, false, showDialog);
    return;
  }
  using O = ThxSpreadSheetClipboardPasteOptions;
  // The entries below are enabled without further tests: the check above, made with an empty set
  // of options, covers them all.
  ThxSpreadSheetPopupMenuItem* sub = AddSubmenu(shxBuiltInPopupMenuPasteSpecial);
  AddItem(shxBuiltInPopupMenuPasteSpecialAll, 16, sub, "HXSPREADSHEET_POPUPMENU_GLYPH_PASTE", true, paste({}));
  AddSeparator(sub);
  // From here on the sets are built up from cpoValues: the formula entries add cpoFormulas, those
  // with formatting add cpoNumberFormatting, and those with styles add cpoStyles together with
  // cpoComments. The entry with column widths passes five flags: values, formulas, comments,
  // styles and widths.
  AddItem(shxBuiltInPopupMenuPasteSpecialValues, 21, sub, nullptr, true, paste(O{cpoValues}));
  AddItem(shxBuiltInPopupMenuPasteSpecialValuesAndFormatting, 22, sub, nullptr, true, paste(O{cpoValues, cpoNumberFormatting}));
  AddItem(shxBuiltInPopupMenuPasteSpecialValuesAndStyles, 23, sub, nullptr, true, paste(O{cpoValues, cpoComments, cpoStyles}));
  AddSeparator(sub);
  AddItem(shxBuiltInPopupMenuPasteSpecialFormulas, 17, sub, nullptr, true, paste(O{cpoValues, cpoFormulas}));
  AddItem(shxBuiltInPopupMenuPasteSpecialFormulasAndFormatting, 19, sub, nullptr, true,
          paste(O{cpoValues, cpoFormulas, cpoNumberFormatting}));
  AddItem(shxBuiltInPopupMenuPasteSpecialFormulasAndStyles, 20, sub, nullptr, true,
          paste(O{cpoValues, cpoFormulas, cpoComments, cpoStyles}));
  AddItem(shxBuiltInPopupMenuPasteSpecialFormulasAndColumnWidths, 18, sub, nullptr, true,
          paste(O{cpoValues, cpoFormulas, cpoComments, cpoStyles, cpoColumnWidths}));
  AddSeparator(sub);
  AddItem(shxBuiltInPopupMenuPasteSpecialShowDialog, 25, sub, nullptr, true, showDialog);
}

void ThxSpreadSheetBuiltInTableViewPopupMenu::PopulateCellItems()
{
  ThxSpreadSheetTableView* view = View();
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  const ThxSpreadSheetOptionsBehavior& behavior = spreadSheet->OptionsBehavior();
  // With editing switched off, the menu ends after the clipboard part; even the comment and
  // hyperlink items are left out.
  if (!behavior.Editing()) return;
  const TRect area = view->Selection().Area();
  // An area that reaches from the first to the last row consists of whole columns. Selecting all
  // of column B gives Left = Right = 1 and Top = 0 with Bottom at the maximum, so wholeColumns is
  // true and wholeRows false; selecting the whole sheet makes both true.
  const bool wholeColumns = area.Top <= 0 && area.Bottom >= hxSpreadSheetMaxRowIndex;
  const bool wholeRows = area.Left <= 0 && area.Right >= hxSpreadSheetMaxColumnIndex;
  AddItem(shxBuiltInPopupMenuMergeCells, 14, nullptr, "HXSPREADSHEET_POPUPMENU_GLYPH_MERGE", view->CanMergeSelected(),
          OnActiveView(spreadSheet, [](ThxSpreadSheetTableView* v) { hxSpreadSheetMergeSelectedCells(v); }));
  AddItem(shxBuiltInPopupMenuSplitCells, 26, nullptr, "HXSPREADSHEET_POPUPMENU_GLYPH_UNMERGE", view->CanSplitSelected(),
          OnActiveView(spreadSheet, [](ThxSpreadSheetTableView* v) { v->SplitSelected(); }));
  AddSeparator();
  // Inserting and Deleting remove their items altogether, while CanInsert and CanDelete only
  // disable them. The dialog captions are used when the selection is not whole rows or columns,
  // because the shift direction then has to be asked.
  if (behavior.Inserting())
    AddItem(wholeRows || wholeColumns ? shxBuiltInPopupMenuInsert : shxBuiltInPopupMenuInsertDialog, 13, nullptr, nullptr,
            view->CanInsert(), OnActiveView(spreadSheet, [](ThxSpreadSheetTableView* v) { hxSpreadSheetInputCommands().InsertCells(v); }));
  if (behavior.Deleting())
    AddItem(wholeRows || wholeColumns ? shxBuiltInPopupMenuDelete : shxBuiltInPopupMenuDeleteDialog, 5, nullptr, nullptr,
            view->CanDelete(), OnActiveView(spreadSheet, [](ThxSpreadSheetTableView* v) { hxSpreadSheetInputCommands().DeleteCells(v); }));
  // Clearing acts on the view directly and not through the command table, so replacing commands
  // does not affect it; merging and splitting work the same way.
  AddItem(shxBuiltInPopupMenuClearContents, 2, nullptr, nullptr, view->CanClearCells(),
          OnActiveView(spreadSheet, [](ThxSpreadSheetTableView* v) { v->ClearCellValues(); }));
  PopulateCommentItems();
  if (behavior.Formatting()) {
    AddSeparator();
    AddItem(shxBuiltInPopupMenuFormatCells, 11, nullptr, "HXSPREADSHEET_POPUPMENU_GLYPH_FORMATCELLS",
            view->OptionsProtection().ActualAllowFormatCells(),
            OnActiveView(spreadSheet, [](ThxSpreadSheetTableView* v) { hxSpreadSheetShowFormatCellsDialog(v, -1); }));
  }
  // Hide and Unhide take the place of the hyperlink items when whole rows or columns are selected.
  if (wholeRows || wholeColumns) {
    const ThxSpreadSheetSheetProtectionOptions& protection = view->OptionsProtection();
    // A direction counts only when it is wholly selected and its resizing is allowed: whole
    // columns on a sheet that permits resizing of rows alone give false.
    const bool enabled = (wholeRows && protection.ActualAllowResizeRows()) || (wholeColumns && protection.ActualAllowResizeColumns());
    AddItem(shxBuiltInPopupMenuHide, 12, nullptr, nullptr, enabled,
            OnActiveView(spreadSheet, [](ThxSpreadSheetTableView* v) { hxSpreadSheetChangeSelectedItemsVisibility(v, false); }));
    AddItem(shxBuiltInPopupMenuUnhide, 28, nullptr, nullptr, enabled,
            OnActiveView(spreadSheet, [](ThxSpreadSheetTableView* v) { hxSpreadSheetChangeSelectedItemsVisibility(v, true); }));
  } else {
    PopulateHyperlinkItems();
  }
}

bool ThxSpreadSheetBuiltInTableViewPopupMenu::DoPopup(const QPoint& AScreenPoint, QMenu* AMenu)
{
  // As for the tabs, True from the control means that the menu has been handled and exec is
  // skipped.
  return SpreadSheet()->DoTableViewContextPopup(AScreenPoint, AMenu);
}

void ThxSpreadSheetBuiltInTableViewPopupMenu::PopulateCommentItems()
{
  ThxSpreadSheetTableView* view = View();
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  ThxSpreadSheetInputCommands& commands = hxSpreadSheetInputCommands();
  const bool hasComment = commands.HasComment(view);
  AddSeparator();
  // One command serves inserting and editing; only caption and glyph depend on whether a comment
  // exists. CanEditContainers decides whether the item appears, CanEditComment whether it is
  // enabled.
  if (view->CanEditContainers())
    AddItem(hasComment ? shxBuiltInPopupMenuEditComment : shxBuiltInPopupMenuInsertComment, 8, nullptr,
            hasComment ? "HXSPREADSHEET_POPUPMENU_GLYPH_EDITCOMMENT" : "HXSPREADSHEET_POPUPMENU_GLYPH_INSERTCOMMENT",
            commands.CanEditComment(view),
            OnActiveView(spreadSheet, [](ThxSpreadSheetTableView* v) { hxSpreadSheetInputCommands().EditComment(v); }));
  // Asked separately from hasComment, which speaks for the focused cell alone. The item appears
  // only when deletion is possible, so it is always enabled.
  if (commands.CanDeleteComments(view))
    AddItem(shxBuiltInPopupMenuDeleteComment, 6, nullptr, "HXSPREADSHEET_POPUPMENU_GLYPH_DELETECOMMENT", true,
            OnActiveView(spreadSheet, [](ThxSpreadSheetTableView* v) { hxSpreadSheetInputCommands().DeleteComments(v); }));
  // The caption names what a click will do, not the present state: a comment that is shown gets
  // Hide.
  if (hasComment)
    AddItem(commands.IsCommentVisible(view) ? shxBuiltInPopupMenuHideComment : shxBuiltInPopupMenuShowComment, 27, nullptr,
            nullptr, true,
            OnActiveView(spreadSheet, [](ThxSpreadSheetTableView* v) { hxSpreadSheetInputCommands().ToggleCommentVisible(v); }));
}

void ThxSpreadSheetBuiltInTableViewPopupMenu::PopulateHyperlinkItems()
{
  ThxSpreadSheetTableView* view = View();
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  ThxSpreadSheetInputCommands& commands = hxSpreadSheetInputCommands();
  ThxSpreadSheetHyperlink* hyperlink = commands.FocusedHyperlink(view);
  // Without this permission the edit and remove items are left out, but opening an existing
  // hyperlink stays available.
  const bool allowEdit = view->OptionsProtection().ActualAllowEditHyperlinks();
  if (allowEdit)
    AddItem(hyperlink ? shxBuiltInPopupMenuEditHyperlink : shxBuiltInPopupMenuCreateHyperlink, 10, nullptr,
            "HXSPREADSHEET_POPUPMENU_GLYPH_HYPERLINK", commands.CanEditHyperlinks(view),
            OnActiveView(spreadSheet, [](ThxSpreadSheetTableView* v) { hxSpreadSheetInputCommands().EditHyperlink(v); }));
  if (!hyperlink) return;
  // The hyperlink is looked up again when clicked, since the focus may have moved or the link may
  // be gone. Running it through the command table keeps the confirmation and the file check of the
  // default command.
  AddItem(shxBuiltInPopupMenuOpenHyperlink, 15, nullptr, nullptr, true, OnActiveView(spreadSheet, [](ThxSpreadSheetTableView* v) {
            if (ThxSpreadSheetHyperlink* link = hxSpreadSheetInputCommands().FocusedHyperlink(v))
              hxSpreadSheetInputCommands().ExecuteHyperlink(v, link);
          }));
  if (allowEdit)
    AddItem(shxBuiltInPopupMenuRemoveHyperlink, 7, nullptr, "HXSPREADSHEET_POPUPMENU_GLYPH_DELETEHYPERLINK",
            commands.CanDeleteHyperlink(view),
            OnActiveView(spreadSheet, [](ThxSpreadSheetTableView* v) { hxSpreadSheetInputCommands().DeleteHyperlink(v); }));
}

// Hides or shows either columns or rows, never both in one call. The last area that spans a whole
// direction decides: with column B and then row 3 selected, the target is Rows. Without any such
// area the sheet stays as it is.
void hxSpreadSheetChangeSelectedItemsVisibility(ThxSpreadSheetTableView* AView, bool AVisible)
{
  enum { None, Columns, Rows } target = None;
  const ThxSpreadSheetTableViewSelection& selection = AView->Selection();
  for (int i = 0; i < selection.Count(); ++i) {
    const TRect& area = selection.Items(i);
    if (area.Top <= 0 && area.Bottom >= hxSpreadSheetMaxRowIndex) target = Columns;
    // Tested after the column case, so an area covering the whole sheet, which meets both
    // conditions, counts as rows.
    if (area.Left <= 0 && area.Right >= hxSpreadSheetMaxColumnIndex) target = Rows;
  }
  // The area only picks the direction; the view's own methods then work on its current selection.
  if (target == Columns) AVisible ? AView->UnhideSelectedColumns() : AView->HideSelectedColumns();
  else if (target == Rows) AVisible ? AView->UnhideSelectedRows() : AView->HideSelectedRows();
}
