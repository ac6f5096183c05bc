#include "spreadsheet/core/model/workbook/spreadsheet_dialog_services.h"

namespace {
IhxSpreadSheetDialogs* GDialogs = nullptr;
}

IhxSpreadSheetDialogs* hxSpreadSheetDialogs() { return GDialogs; }
void hxSpreadSheetSetDialogs(IhxSpreadSheetDialogs* ADialogs) { GDialogs = ADialogs; }

bool hxSpreadSheetShowPasswordDialog(ThxCustomSpreadSheet* ASpreadSheet, ThxSpreadSheetPasswordDialogMode AMode,
                                     QString& APassword)
{
  APassword.clear();
  return GDialogs && GDialogs->ShowPasswordDialog(ASpreadSheet, AMode, APassword);
}

void hxSpreadSheetShowProtectWorkbookDialog(ThxCustomSpreadSheet* ASpreadSheet)
{
  if (GDialogs) GDialogs->ShowProtectWorkbookDialog(ASpreadSheet);
}

void hxSpreadSheetShowProtectSheetDialog(ThxSpreadSheetCustomView* AView)
{
  if (GDialogs) GDialogs->ShowProtectSheetDialog(AView);
}

bool hxSpreadSheetShowCellsModificationDialog(ThxSpreadSheetCellsModification& AModification, bool AIsDeleting,
                                              ThxCustomSpreadSheet* ASpreadSheet)
{
  return GDialogs && GDialogs->ShowCellsModificationDialog(AModification, AIsDeleting, ASpreadSheet);
}

void hxSpreadSheetShowEditHyperlinkDialog(ThxSpreadSheetTableView* AView, ThxSpreadSheetHyperlink* AHyperlink)
{
  if (GDialogs) GDialogs->ShowEditHyperlinkDialog(AView, AHyperlink);
}

bool hxSpreadSheetShowContainerCustomizationDialog(ThxSpreadSheetContainer* AContainer, int APage)
{
  return GDialogs && GDialogs->ShowContainerCustomizationDialog(AContainer, APage);
}

void hxSpreadSheetShowFormatCellsDialog(ThxSpreadSheetTableView* AView, int APage)
{
  if (GDialogs) GDialogs->ShowFormatCellsDialog(AView, APage);
}

void hxSpreadSheetShowFindAndReplaceDialog(ThxCustomSpreadSheet* ASpreadSheet, int APage)
{
  if (GDialogs) GDialogs->ShowFindAndReplaceDialog(ASpreadSheet, APage);
}

void hxSpreadSheetShowDefinedNameManagerDialog(ThxCustomSpreadSheet* ASpreadSheet)
{
  if (GDialogs) GDialogs->ShowDefinedNameManagerDialog(ASpreadSheet);
}

void hxSpreadSheetShowUnhideSheetDialog(ThxCustomSpreadSheet* ASpreadSheet)
{
  if (GDialogs) GDialogs->ShowUnhideSheetDialog(ASpreadSheet);
}

void hxSpreadSheetShowPasteSpecialDialog(ThxCustomSpreadSheet* ASpreadSheet)
{
  if (GDialogs) GDialogs->ShowPasteSpecialDialog(ASpreadSheet);
}

// ---------------------------------------------------------------------------------------------
// Scripted dialogs

ThxSpreadSheetScriptedDialogs::ThxSpreadSheetScriptedDialogs() : FPrevious(GDialogs) { GDialogs = this; }

ThxSpreadSheetScriptedDialogs::~ThxSpreadSheetScriptedDialogs() { GDialogs = FPrevious; }

ThxSpreadSheetScriptedDialogs::TReply ThxSpreadSheetScriptedDialogs::Next(const QString& ARequest)
{
  FRequests.push_back(ARequest);
  if (FReplies.empty()) return {};
  TReply reply = FReplies.front();
  FReplies.pop_front();
  return reply;
}

bool ThxSpreadSheetScriptedDialogs::ShowPasswordDialog(ThxCustomSpreadSheet*, ThxSpreadSheetPasswordDialogMode,
                                                       QString& APassword)
{
  const TReply reply = Next(QStringLiteral("Password"));
  if (reply.Accept) APassword = reply.Password;
  return reply.Accept;
}

void ThxSpreadSheetScriptedDialogs::ShowProtectWorkbookDialog(ThxCustomSpreadSheet* ASpreadSheet)
{
  FRequests.push_back(QStringLiteral("ProtectWorkbook"));
  if (OnProtectWorkbook) OnProtectWorkbook(ASpreadSheet);
}

void ThxSpreadSheetScriptedDialogs::ShowProtectSheetDialog(ThxSpreadSheetCustomView*)
{
  FRequests.push_back(QStringLiteral("ProtectSheet"));
}

bool ThxSpreadSheetScriptedDialogs::ShowCellsModificationDialog(ThxSpreadSheetCellsModification& AModification, bool,
                                                                ThxCustomSpreadSheet*)
{
  const TReply reply = Next(QStringLiteral("CellsModification"));
  if (reply.Accept) AModification = reply.Modification;
  return reply.Accept;
}

void ThxSpreadSheetScriptedDialogs::ShowEditHyperlinkDialog(ThxSpreadSheetTableView*, ThxSpreadSheetHyperlink*)
{
  FRequests.push_back(QStringLiteral("EditHyperlink"));
}

bool ThxSpreadSheetScriptedDialogs::ShowContainerCustomizationDialog(ThxSpreadSheetContainer*, int)
{
  return Next(QStringLiteral("ContainerCustomization")).Accept;
}

void ThxSpreadSheetScriptedDialogs::ShowFormatCellsDialog(ThxSpreadSheetTableView*, int)
{
  FRequests.push_back(QStringLiteral("FormatCells"));
}

void ThxSpreadSheetScriptedDialogs::ShowFindAndReplaceDialog(ThxCustomSpreadSheet*, int)
{
  FRequests.push_back(QStringLiteral("FindAndReplace"));
}

void ThxSpreadSheetScriptedDialogs::ShowDefinedNameManagerDialog(ThxCustomSpreadSheet*)
{
  FRequests.push_back(QStringLiteral("DefinedNameManager"));
}

void ThxSpreadSheetScriptedDialogs::ShowUnhideSheetDialog(ThxCustomSpreadSheet*)
{
  FRequests.push_back(QStringLiteral("UnhideSheet"));
}

void ThxSpreadSheetScriptedDialogs::ShowPasteSpecialDialog(ThxCustomSpreadSheet*)
{
  FRequests.push_back(QStringLiteral("PasteSpecial"));
}
