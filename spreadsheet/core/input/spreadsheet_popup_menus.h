// The built-in context menus: the sheet-tab menu (insert, delete, rename, protect, hide and
// unhide sheets) and the worksheet menu (clipboard, paste variants, merging, inserting and
// deleting cells, comments, hyperlinks, formatting, hiding rows and columns).
//
// A menu is rebuilt from nothing every time it pops up, so its items, captions and enabled
// states reflect the workbook at that moment. The items are a plain tree (captions, tags, glyph
// names, enabled states, click handlers) from which a QMenu is made; tests and application code
// that handle the popup event read and change that tree.
#pragma once

#include "platform/core/geometry.h"
#include "platform/core/resource_strings.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QWidget;
class ThxCustomSpreadSheet;
class ThxSpreadSheetTableView;

struct ThxSpreadSheetPopupMenuItem {
  QString Caption;  // the localized caption, "&" marks the accelerator; "-" for a separator
  int Tag = 0;
  QString Glyph;    // name of the 16 x 16 glyph resource, empty for none
  bool Enabled = true;
  bool Visible = true;
  std::function<void()> OnClick;
  std::vector<std::unique_ptr<ThxSpreadSheetPopupMenuItem>> Items;

  bool IsSeparator() const { return Caption == QStringLiteral("-"); }
  int Count() const { return int(Items.size()); }
  ThxSpreadSheetPopupMenuItem* Item(int AIndex) const { return Items[std::size_t(AIndex)].get(); }
  // The first item with that tag, searched depth-first; nullptr when there is none.
  ThxSpreadSheetPopupMenuItem* FindByTag(int ATag) const;
  // Runs the handler when the item is enabled and has one; answers whether it ran.
  bool Click() const;
};

class ThxSpreadSheetCustomPopupMenu {
public:
  explicit ThxSpreadSheetCustomPopupMenu(ThxCustomSpreadSheet* AOwner) : FSpreadSheet(AOwner) {}
  virtual ~ThxSpreadSheetCustomPopupMenu() = default;
  ThxSpreadSheetCustomPopupMenu(const ThxSpreadSheetCustomPopupMenu&) = delete;
  ThxSpreadSheetCustomPopupMenu& operator=(const ThxSpreadSheetCustomPopupMenu&) = delete;

  ThxCustomSpreadSheet* SpreadSheet() const { return FSpreadSheet; }
  // The top level of the items built last.
  ThxSpreadSheetPopupMenuItem& Items() { return FRoot; }

  // Throws the previous items away and builds them again.
  void Build();
  // Build; then the application's handler sees the menu at the screen point (AWidget maps P, a
  // point in its client coordinates) and may report it handled; otherwise the menu pops up when
  // at least one top-level item is visible. True when handled or shown.
  bool Popup(const TPoint& P, QWidget* AWidget);
  // A QMenu of the current items; triggering an action clicks its item.
  std::unique_ptr<QMenu> CreateMenu(QWidget* AParent = nullptr);

  // The application's look at the filled menu before it shows (Handled: show nothing).
  std::function<void(ThxSpreadSheetCustomPopupMenu& AMenu, const QPoint& AScreenPoint, bool& AHandled)> OnPopup;

protected:
  virtual void Populate() = 0;
  // The control's event for the menu built and about to show at the screen point: true when a
  // handler took over (the menu does not show then).
  virtual bool DoPopup(const QPoint& /*AScreenPoint*/, QMenu* /*AMenu*/) { return false; }

  ThxSpreadSheetPopupMenuItem* AddItem(const hxResourceString& ACaption, int ATag, ThxSpreadSheetPopupMenuItem* AParent,
                                       const char* AGlyph, bool AEnabled, std::function<void()> AOnClick);
  void AddSeparator(ThxSpreadSheetPopupMenuItem* AParent = nullptr);
  ThxSpreadSheetPopupMenuItem* AddSubmenu(const hxResourceString& ACaption);

private:
  ThxCustomSpreadSheet* FSpreadSheet;  // not owned
  ThxSpreadSheetPopupMenuItem FRoot;
};

// The sheet-tab menu: works on the control's active sheet.
class ThxSpreadSheetBuiltInPageControlTabPopupMenu : public ThxSpreadSheetCustomPopupMenu {
public:
  using ThxSpreadSheetCustomPopupMenu::ThxSpreadSheetCustomPopupMenu;

  virtual bool CanDeleteSheet() const;
  virtual bool CanHideSheet() const;
  virtual bool CanInsertSheet() const;
  virtual bool CanRenameSheet() const;
  virtual bool CanUnhideSheet() const;

  // The rename loop: the input dialog until a unique name is given, a blank one or cancel.
  void RenameActiveSheet();
  // Asks first; with the history off a deleted sheet could not come back.
  void DeleteActiveSheet();

protected:
  void Populate() override;
  bool DoPopup(const QPoint& AScreenPoint, QMenu* AMenu) override;
};

// The worksheet menu: works on the control's active table view.
class ThxSpreadSheetBuiltInTableViewPopupMenu : public ThxSpreadSheetCustomPopupMenu {
public:
  using ThxSpreadSheetCustomPopupMenu::ThxSpreadSheetCustomPopupMenu;

protected:
  void Populate() override;
  bool DoPopup(const QPoint& AScreenPoint, QMenu* AMenu) override;
  virtual void PopulateCellItems();
  virtual void PopulateCommentItems();
  // The items of the focused drawing object or comment.
  virtual void PopulateContainerItems();
  void PopulatePasteSpecialItems();
  void PopulateHyperlinkItems();

  ThxSpreadSheetTableView* View() const;
};

// Hides or shows the rows or columns that the selection's whole-row or whole-column areas name
// (the last such area decides which; an area over the whole sheet counts as rows).
void hxSpreadSheetChangeSelectedItemsVisibility(ThxSpreadSheetTableView* AView, bool AVisible);
