// The defined-name dialogs: the reference edit base (an editor that, while it has the focus,
// takes the area the user selects in the sheet; the user's own selection comes back afterwards;
// the button of an editor, or a selection dragged in the sheet, collapses the dialog to one
// read-only field so that the sheet can be seen, and the field's button brings the dialog back),
// the name editor (New Name / Edit Name: caption, scope, comment and reference, checked first and
// applied together as one undo step) and the one modeless Name Manager (the names with their
// values, references, scopes and comments; sorting; the selected name's reference changed in
// place; new, edit and delete).
#pragma once

#include "spreadsheet/core/model/workbook/spreadsheet_listeners.h"
#include "platform/core/geometry.h"

#include <QDialog>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class hxMemoryStream;
class ThxCustomSpreadSheet;
class ThxSpreadSheetCustomView;
class ThxSpreadSheetDefinedName;
class ThxSpreadSheetTableView;

class ThxSpreadSheetReferenceEditDialogForm : public QDialog,
                                               public IhxSpreadSheetTableViewSelectionModeListener,
                                               public IhxSpreadSheetListener2,
                                               public IhxSpreadSheetDestroyListener {
public:
  explicit ThxSpreadSheetReferenceEditDialogForm(QWidget* AOwner);
  ~ThxSpreadSheetReferenceEditDialogForm() override;

  void AttachToSheet(ThxSpreadSheetTableView* ASheet);
  virtual void DetachFromSheet();
  ThxCustomSpreadSheet* SpreadSheet() const { return FSpreadSheet; }
  ThxSpreadSheetTableView* Sheet() const { return FSheet; }
  // The sheet's active cell when the dialog was attached (X the column, Y the row): the cell the
  // relative references of a name defined here are written from.
  const TPoint& ActiveCell() const { return FActiveCell; }
  // The editor takes the selected areas from now on (its text selects its area first).
  void BeginReferenceEditing(QLineEdit* AEditor);
  void EndReferenceEditing();
  QLineEdit* ActiveReferenceEditor() const { return FActiveEditor; }
  // One area reference read by the formula engine; a reference without a sheet is on the dialog's sheet.
  virtual bool TryParseReference(const QString& AText, ThxSpreadSheetTableView*& ASheet, TRect& AArea) const;
  virtual bool IsReferenceValid(const QString& AText) const;
  // The area's absolute reference with the sheet's caption, quoted as formulas quote it.
  QString ReferenceText(ThxSpreadSheetTableView* ASheet, const TRect& AArea) const;

  // The compact view: vmCompact (an editor's button) collapses the dialog while an editor takes
  // the selection; vmAuto only while the user selects in the sheet.
  enum TViewMode { vmAuto, vmCompact };
  TViewMode ViewMode() const { return FViewMode; }
  void SetViewMode(TViewMode AValue);
  bool IsCompactView() const { return FIsCompactView; }
  // The one field of the compact view and its holder.
  QWidget* liCompactView = nullptr;
  QLineEdit* beAreaSelector = nullptr;

  // --- Listeners ---
  void DataChanged(ThxCustomSpreadSheet*) override {}
  void SelectionChanged(ThxSpreadSheetCustomView* Sender) override;
  void SelectionModeChanged(ThxSpreadSheetTableView* Sender, ThxSpreadSheetTableViewSelectionMode AMode) override;
  void ActiveSheetChanged(ThxCustomSpreadSheet*) override {}
  void DefinedNamesChanged(ThxCustomSpreadSheet*) override {}
  void SpreadSheetDestroying(ThxCustomSpreadSheet* Sender) override;

protected:
  virtual void ApplyLocalization() {}
  virtual void LoadData() {}
  virtual void CompactViewChanged(bool /*AIsCompact*/) {}
  // Links AEditor to the selection while it has the focus and gives it the compact view's button.
  void WatchReferenceEditor(QLineEdit* AEditor);
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;
  void SetActiveSheet(ThxSpreadSheetTableView* ASheet);
  bool FLoading = false;

private:
  // The window as it was before it collapsed.
  struct TWindowState {
    QRect Geometry;
    QSize MinimumSize;
    std::vector<QWidget*> Shown;
  };
  void UpdateCompactView();
  void EnterCompactView();
  void LeaveCompactView();
  void SetForcedSelectionMode(ThxSpreadSheetTableView* ASheet, ThxSpreadSheetTableViewSelectionMode AMode) const;

  ThxCustomSpreadSheet* FSpreadSheet = nullptr;
  ThxSpreadSheetTableView* FSheet = nullptr;
  TPoint FActiveCell;
  ThxSpreadSheetTableView* FActiveSheet = nullptr;
  QLineEdit* FActiveEditor = nullptr;
  std::unique_ptr<hxMemoryStream> FSavedSelection;
  bool FSettingSelection = false;
  TViewMode FViewMode = vmAuto;
  ThxSpreadSheetTableViewSelectionMode FSelectionMode = smNone;
  bool FIsCompactView = false;
  TWindowState FSavedWindowState;
};

class ThxSpreadSheetDefinedNameEditDialogForm : public ThxSpreadSheetReferenceEditDialogForm {
public:
  explicit ThxSpreadSheetDefinedNameEditDialogForm(QWidget* AOwner);

  virtual void Initialize(ThxCustomSpreadSheet* ASpreadSheet, ThxSpreadSheetDefinedName* ADefinedName);
  // Checks the fields and writes them; an error propagates and nothing has changed.
  virtual void ApplyChanges();
  bool IsReferenceValid(const QString& AText) const override;
  ThxSpreadSheetDefinedName* DefinedName() const { return FDefinedName; }

  QLineEdit* teName = nullptr;
  QComboBox* cbScope = nullptr;
  QPlainTextEdit* meComment = nullptr;
  QLineEdit* beReference = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QLabel* liName = nullptr;
  QLabel* liScope = nullptr;
  QLabel* liComment = nullptr;
  QLabel* liReference = nullptr;

protected:
  void ApplyLocalization() override;
  void LoadData() override;
  void accept() override;

private:
  void PopulateScopes();
  ThxSpreadSheetDefinedName* FDefinedName = nullptr;
};

class ThxSpreadSheetDefinedNameManagerDialogForm : public ThxSpreadSheetReferenceEditDialogForm {
public:
  explicit ThxSpreadSheetDefinedNameManagerDialogForm(QWidget* AOwner);
  ~ThxSpreadSheetDefinedNameManagerDialogForm() override;

  static ThxSpreadSheetDefinedNameManagerDialogForm* Instance();
  // Opens the editor for ADefinedName (nullptr: a new name) unless one is open.
  void ShowEditDialog(ThxSpreadSheetDefinedName* ADefinedName);
  ThxSpreadSheetDefinedNameEditDialogForm* EditDialog() const { return FEditDialog; }
  void DeleteSelected();
  void ApplyReference();
  void RejectReference();
  void SortBy(int AColumn);
  // The names of the selected lines, in list order.
  std::vector<ThxSpreadSheetDefinedName*> SelectedNames() const;
  // Asked before a pending reference change is given up (Yes applies it).
  static std::function<bool(QWidget* AParent, const QString& AText)>& Confirm();

  QTreeWidget* lvDefinedNames = nullptr;
  QLabel* lbReference = nullptr;
  QLineEdit* beReference = nullptr;
  QPushButton* btnApplyReference = nullptr;
  QPushButton* btnRejectReference = nullptr;
  QPushButton* btnCreate = nullptr;
  QPushButton* btnEdit = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnClose = nullptr;

  void DataChanged(ThxCustomSpreadSheet* Sender) override;
  void DefinedNamesChanged(ThxCustomSpreadSheet* Sender) override;
  bool IsReferenceValid(const QString& AText) const override;

protected:
  void ApplyLocalization() override;
  void LoadData() override;
  // Enter in the list edits the selected name, Delete deletes the selected names.
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;
  void reject() override;

private:
  void PopulateList();
  void RefreshItems();
  void UpdateItem(QTreeWidgetItem* AItem);
  void UpdateActions();
  void LoadReference();
  // A modified reference is applied or dropped as the user answers.
  void CheckPendingReference();
  ThxSpreadSheetDefinedName* SelectedName() const;
  void SortItems();

  ThxSpreadSheetDefinedNameEditDialogForm* FEditDialog = nullptr;
  bool FIsProtected = false;
  bool FReferenceModified = false;
  int FSortColumnIndex = 0;
  bool FSortDescending = false;
};

void hxSpreadSheetExecuteDefinedNameManagerDialog(ThxCustomSpreadSheet* ASpreadSheet);
void hxSpreadSheetFreeDefinedNameManagerDialog();
