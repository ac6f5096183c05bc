// Insert Hyperlink / Edit Hyperlink: three pages (a file or web page, a place in this workbook, an
// e-mail address) edit a private copy of the link that never touches the sheet; OK applies the
// copy as one undo step, Remove link deletes the link as one undo step, Cancel changes nothing.
#pragma once

#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class ThxSpreadSheetCell;
class ThxSpreadSheetContainer;
class ThxSpreadSheetEditHyperlinkDialogForm;

// The dialog's copy of a link: made for the sheet's list but never in it, it records nothing,
// restyles no cells and tells the list nothing.
class ThxSpreadSheetEditingHyperlink : public ThxSpreadSheetHyperlink {
public:
  ThxSpreadSheetEditingHyperlink(ThxSpreadSheetHyperlinks* AOwner, ThxSpreadSheetEditHyperlinkDialogForm* ADialog)
    : ThxSpreadSheetHyperlink(AOwner), FOwnerDialog(ADialog)
  {
  }
  ThxSpreadSheetEditHyperlinkDialogForm* OwnerDialog() const { return FOwnerDialog; }
  void ApplyCellStyles() override {}
  void ResetCellStyles() override {}
  // The area without history.
  void AssignArea(const TRect& AArea) { SetArea(AArea); }

protected:
  void EndUpdate() override {}
  bool IsHistoryAvailable() const override { return false; }
  void RecordHistoryChange(bool) override {}

private:
  ThxSpreadSheetEditHyperlinkDialogForm* FOwnerDialog;
};

class ThxSpreadSheetEditHyperlinkDialogForm : public QDialog {
public:
  // The result of Remove link.
  static constexpr int RemoveLinkResult = 3;

  explicit ThxSpreadSheetEditHyperlinkDialogForm(QWidget* AOwner);
  ~ThxSpreadSheetEditHyperlinkDialogForm() override;

  virtual std::unique_ptr<ThxSpreadSheetEditingHyperlink> CreateEditingHyperlink();
  // AHyperlink nullptr: a new link (for the focused drawing object without one, else over the selection).
  virtual void Initialize(ThxSpreadSheetTableView* ASheet, ThxSpreadSheetHyperlink* AHyperlink);
  void Load();
  // The copy into the sheet (a new link when none was given) as one undo step.
  void Save();

  ThxSpreadSheetTableView* Sheet() const { return FSheet; }
  ThxSpreadSheetHyperlink* Hyperlink() const { return FHyperlink; }
  const ThxSpreadSheetEditingHyperlink& EditingHyperlink() const { return *FEditingHyperlink; }
  ThxSpreadSheetHyperlinkValueType ActivePage() const { return FActivePage; }
  void SetActivePage(ThxSpreadSheetHyperlinkValueType AValue);
  // The target text the active page's fields give.
  QString BuildValue() const;
  QString GetDefaultDisplayText() const;
  // The navigation item under the mouse (-1 for none): its label is underlined like the active page's.
  int HottrackPage() const { return FHottrackPage; }
  void SetHottrackPage(int AValue);

  QToolButton* pnFileOrWebPage = nullptr;
  QToolButton* pnPlaceInDocument = nullptr;
  QToolButton* pnEMail = nullptr;
  QLabel* lbLinkTo = nullptr;
  QLabel* lbTextToDisplay = nullptr;
  QLineEdit* edtTextToDisplay = nullptr;
  QLabel* lbScreenTip = nullptr;
  QLineEdit* edtScreenTip = nullptr;
  QLabel* lbAddress = nullptr;
  QLineEdit* edtAddress = nullptr;
  QLabel* lbEmail = nullptr;
  QLineEdit* edtEmail = nullptr;
  QLabel* lbSubject = nullptr;
  QLineEdit* edtSubject = nullptr;
  QLabel* lbCellRef = nullptr;
  QLineEdit* edtCellRef = nullptr;
  QLabel* lbDocumentPlace = nullptr;
  QTreeWidget* tvDocumentPlace = nullptr;
  QPushButton* btnRemoveLink = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  ThxCustomSpreadSheet* SpreadSheet() const;
  TRect Area() const;
  QToolButton* NavigationItem(int APage) const;
  void UpdateNavigationLabels();
  ThxSpreadSheetCell* ActiveCell() const;
  ThxSpreadSheetCell* SelectedCell() const;
  ThxSpreadSheetContainer* ActiveContainer() const;
  void LoadTranslation();
  void PopulateDocumentPlaces();
  QTreeWidgetItem* FindDocumentPlaceNode() const;
  QString GetReferenceText() const;
  static QString QuotedCaption(const ThxSpreadSheetCustomView* AView);
  void UpdateDisplayText();
  void UpdateValue();
  void UpdateOK();
  void EditValueChanged();
  void AddressChanged();
  void EmailChanged();
  void DocumentPlaceChanged();
  // Focuses the page's first editor and rebuilds the target once the click that changed the page is over.
  void FocusPageEditor(QWidget* AEditor);

  ThxSpreadSheetTableView* FSheet = nullptr;
  ThxSpreadSheetHyperlink* FHyperlink = nullptr;
  std::unique_ptr<ThxSpreadSheetEditingHyperlink> FEditingHyperlink;
  ThxSpreadSheetHyperlinkValueType FActivePage = hvtFileOrWebPage;
  int FHottrackPage = -1;
  bool FIsUpdating = false;
  bool FDisplayTextChanged = false;
  QString FPrevText;
  QTreeWidgetItem* FSheets = nullptr;
  QTreeWidgetItem* FNames = nullptr;
};

void hxSpreadSheetExecuteEditHyperlinkDialog(ThxSpreadSheetTableView* ASheet, ThxSpreadSheetHyperlink* AHyperlink);
