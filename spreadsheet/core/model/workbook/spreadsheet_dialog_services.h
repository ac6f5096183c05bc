// The dialogs the workbook model opens. The dialogs themselves live with the user interface; it
// installs an implementation of IhxSpreadSheetDialogs at start-up. Without one, every request
// behaves as if the user cancelled. ThxSpreadSheetScriptedDialogs answers from a script (tests).
#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <vector>

class ThxCustomSpreadSheet;
class ThxSpreadSheetContainer;
class ThxSpreadSheetCustomView;
class ThxSpreadSheetHyperlink;
class ThxSpreadSheetTableView;

enum ThxSpreadSheetPasswordDialogMode { pdmNew, pdmQuery, pdmConfirmation };
enum ThxSpreadSheetCellsModification { cmShiftCellsHorizontally, cmShiftCellsVertically, cmShiftColumns, cmShiftRows };

class IhxSpreadSheetDialogs {
public:
  virtual ~IhxSpreadSheetDialogs() = default;
  // The password is emptied first; True when the user confirmed.
  virtual bool ShowPasswordDialog(ThxCustomSpreadSheet* ASpreadSheet, ThxSpreadSheetPasswordDialogMode AMode,
                                  QString& APassword) = 0;
  // On OK the options are written back inside the control's update.
  virtual void ShowProtectWorkbookDialog(ThxCustomSpreadSheet* ASpreadSheet) = 0;
  virtual void ShowProtectSheetDialog(ThxSpreadSheetCustomView* AView) = 0;
  virtual bool ShowCellsModificationDialog(ThxSpreadSheetCellsModification& AModification, bool AIsDeleting,
                                           ThxCustomSpreadSheet* ASpreadSheet) = 0;
  virtual void ShowEditHyperlinkDialog(ThxSpreadSheetTableView* AView, ThxSpreadSheetHyperlink* AHyperlink) = 0;
  virtual bool ShowContainerCustomizationDialog(ThxSpreadSheetContainer* AContainer, int APage) = 0;
  virtual void ShowFormatCellsDialog(ThxSpreadSheetTableView* AView, int APage) = 0;
  virtual void ShowFindAndReplaceDialog(ThxCustomSpreadSheet* ASpreadSheet, int APage) = 0;
  virtual void ShowDefinedNameManagerDialog(ThxCustomSpreadSheet* ASpreadSheet) = 0;
  virtual void ShowUnhideSheetDialog(ThxCustomSpreadSheet* ASpreadSheet) = 0;
  virtual void ShowPasteSpecialDialog(ThxCustomSpreadSheet* ASpreadSheet) = 0;
};

// The installed dialogs (not owned), or nullptr.
IhxSpreadSheetDialogs* hxSpreadSheetDialogs();
void hxSpreadSheetSetDialogs(IhxSpreadSheetDialogs* ADialogs);

// What the model calls; each forwards to the installed dialogs.
bool hxSpreadSheetShowPasswordDialog(ThxCustomSpreadSheet* ASpreadSheet, ThxSpreadSheetPasswordDialogMode AMode,
                                     QString& APassword);
void hxSpreadSheetShowProtectWorkbookDialog(ThxCustomSpreadSheet* ASpreadSheet);
void hxSpreadSheetShowProtectSheetDialog(ThxSpreadSheetCustomView* AView);
bool hxSpreadSheetShowCellsModificationDialog(ThxSpreadSheetCellsModification& AModification, bool AIsDeleting,
                                              ThxCustomSpreadSheet* ASpreadSheet);
void hxSpreadSheetShowEditHyperlinkDialog(ThxSpreadSheetTableView* AView, ThxSpreadSheetHyperlink* AHyperlink);
bool hxSpreadSheetShowContainerCustomizationDialog(ThxSpreadSheetContainer* AContainer, int APage);
void hxSpreadSheetShowFormatCellsDialog(ThxSpreadSheetTableView* AView, int APage);
void hxSpreadSheetShowFindAndReplaceDialog(ThxCustomSpreadSheet* ASpreadSheet, int APage);
void hxSpreadSheetShowDefinedNameManagerDialog(ThxCustomSpreadSheet* ASpreadSheet);
void hxSpreadSheetShowUnhideSheetDialog(ThxCustomSpreadSheet* ASpreadSheet);
void hxSpreadSheetShowPasteSpecialDialog(ThxCustomSpreadSheet* ASpreadSheet);

// Installs itself for its lifetime and answers from queued replies; records every request by
// name ("Password", "ProtectWorkbook", ...). A request without a queued reply is cancelled.
class ThxSpreadSheetScriptedDialogs : public IhxSpreadSheetDialogs {
public:
  struct TReply {
    bool Accept = false;
    QString Password;
    ThxSpreadSheetCellsModification Modification = cmShiftCellsHorizontally;
  };

  ThxSpreadSheetScriptedDialogs();
  ~ThxSpreadSheetScriptedDialogs() override;

  void QueueReply(const TReply& AReply) { FReplies.push_back(AReply); }
  void QueuePassword(const QString& APassword) { FReplies.push_back({true, APassword}); }
  void QueueCancel() { FReplies.push_back({}); }
  const std::vector<QString>& Requests() const { return FRequests; }
  // What the protect-workbook dialog does on OK (nothing by default).
  std::function<void(ThxCustomSpreadSheet*)> OnProtectWorkbook;

  bool ShowPasswordDialog(ThxCustomSpreadSheet*, ThxSpreadSheetPasswordDialogMode, QString& APassword) override;
  void ShowProtectWorkbookDialog(ThxCustomSpreadSheet* ASpreadSheet) override;
  void ShowProtectSheetDialog(ThxSpreadSheetCustomView*) override;
  bool ShowCellsModificationDialog(ThxSpreadSheetCellsModification& AModification, bool, ThxCustomSpreadSheet*) override;
  void ShowEditHyperlinkDialog(ThxSpreadSheetTableView*, ThxSpreadSheetHyperlink*) override;
  bool ShowContainerCustomizationDialog(ThxSpreadSheetContainer*, int) override;
  void ShowFormatCellsDialog(ThxSpreadSheetTableView*, int) override;
  void ShowFindAndReplaceDialog(ThxCustomSpreadSheet*, int) override;
  void ShowDefinedNameManagerDialog(ThxCustomSpreadSheet*) override;
  void ShowUnhideSheetDialog(ThxCustomSpreadSheet*) override;
  void ShowPasteSpecialDialog(ThxCustomSpreadSheet*) override;

private:
  TReply Next(const QString& ARequest);

  std::deque<TReply> FReplies;
  std::vector<QString> FRequests;
  IhxSpreadSheetDialogs* FPrevious;
};
