// The spreadsheet dialogs as the workbook model reaches them: RegisterSpreadsheetDialogs registers
// their texts, installs them as the model's dialogs and gives the worksheet's keyboard style
// commands (bold, borders, number formats) their implementation; the program calls it after
// RegisterSpreadsheetUnits, and UnregisterSpreadsheetDialogs before UnregisterSpreadsheetUnits.
#pragma once

#include "spreadsheet/core/model/workbook/spreadsheet_dialog_services.h"

// The dialogs there are; the requests of the others behave as cancelled.
class ThxSpreadSheetDialogs : public IhxSpreadSheetDialogs {
public:
  bool ShowPasswordDialog(ThxCustomSpreadSheet* ASpreadSheet, ThxSpreadSheetPasswordDialogMode AMode, QString& APassword) override;
  void ShowProtectWorkbookDialog(ThxCustomSpreadSheet* ASpreadSheet) override;
  void ShowProtectSheetDialog(ThxSpreadSheetCustomView* AView) override;
  bool ShowCellsModificationDialog(ThxSpreadSheetCellsModification& AModification, bool AIsDeleting,
                                   ThxCustomSpreadSheet* ASpreadSheet) override;
  void ShowEditHyperlinkDialog(ThxSpreadSheetTableView* AView, ThxSpreadSheetHyperlink* AHyperlink) override;
  bool ShowContainerCustomizationDialog(ThxSpreadSheetContainer* AContainer, int APage) override;
  void ShowFormatCellsDialog(ThxSpreadSheetTableView* AView, int APage) override;
  void ShowFindAndReplaceDialog(ThxCustomSpreadSheet* ASpreadSheet, int APage) override;
  void ShowDefinedNameManagerDialog(ThxCustomSpreadSheet* ASpreadSheet) override;
  void ShowUnhideSheetDialog(ThxCustomSpreadSheet* ASpreadSheet) override;
  void ShowPasteSpecialDialog(ThxCustomSpreadSheet* ASpreadSheet) override;
};

void RegisterSpreadsheetDialogs();
void UnregisterSpreadsheetDialogs();
