#include "spreadsheet/dialogs/spreadsheet_dialogs.h"

#include "platform/widgets/password_dialog.h"
#include "spreadsheet/core/input/spreadsheet_input_commands.h"
#include "spreadsheet/dialogs/spreadsheet_cell_style_edit_dialog.h"
#include "spreadsheet/dialogs/spreadsheet_cells_modification_dialog.h"
#include "spreadsheet/dialogs/spreadsheet_container_customization_dialog.h"
#include "spreadsheet/dialogs/spreadsheet_cell_style_edit_dialog_controller.h"
#include "spreadsheet/dialogs/spreadsheet_dialogs_texts.h"
#include "spreadsheet/dialogs/spreadsheet_defined_name_dialogs.h"
#include "spreadsheet/dialogs/spreadsheet_find_and_replace_dialog.h"
#include "spreadsheet/dialogs/spreadsheet_hyperlink_dialog.h"
#include "spreadsheet/dialogs/spreadsheet_protection_dialogs.h"
#include "spreadsheet/dialogs/spreadsheet_sheet_dialogs.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"

#include <QApplication>

#include <memory>

namespace {

std::unique_ptr<ThxSpreadSheetDialogs> GDialogs;
IhxSpreadSheetDialogs* GPreviousDialogs = nullptr;

}  // namespace

bool ThxSpreadSheetDialogs::ShowPasswordDialog(ThxCustomSpreadSheet* ASpreadSheet, ThxSpreadSheetPasswordDialogMode AMode, QString& APassword)
{
  using M = ThxPasswordDialogFormMode;
  const M mode = AMode == pdmNew ? M::pdmNew : AMode == pdmQuery ? M::pdmQuery : M::pdmConfirmation;
  return hxSpreadSheetExecutePasswordDialog(ASpreadSheet, mode, APassword);
}

void ThxSpreadSheetDialogs::ShowProtectWorkbookDialog(ThxCustomSpreadSheet* ASpreadSheet)
{
  hxSpreadSheetExecuteProtectWorkbookDialog(ASpreadSheet);
}

void ThxSpreadSheetDialogs::ShowProtectSheetDialog(ThxSpreadSheetCustomView* AView)
{
  hxSpreadSheetExecuteProtectSheetDialog(dynamic_cast<ThxSpreadSheetTableView*>(AView));
}

bool ThxSpreadSheetDialogs::ShowCellsModificationDialog(ThxSpreadSheetCellsModification& AModification, bool AIsDeleting,
                                                        ThxCustomSpreadSheet* ASpreadSheet)
{
  return hxSpreadSheetExecuteCellsModificationDialog(AModification, AIsDeleting, ASpreadSheet);
}

void ThxSpreadSheetDialogs::ShowFindAndReplaceDialog(ThxCustomSpreadSheet* ASpreadSheet, int APage)
{
  hxSpreadSheetExecuteFindAndReplaceDialog(ASpreadSheet, APage);
}

void ThxSpreadSheetDialogs::ShowEditHyperlinkDialog(ThxSpreadSheetTableView* AView, ThxSpreadSheetHyperlink* AHyperlink)
{
  hxSpreadSheetExecuteEditHyperlinkDialog(AView, AHyperlink);
}

bool ThxSpreadSheetDialogs::ShowContainerCustomizationDialog(ThxSpreadSheetContainer* AContainer, int APage)
{
  return hxSpreadSheetExecuteContainerCustomizationDialog(AContainer, APage);
}

void ThxSpreadSheetDialogs::ShowDefinedNameManagerDialog(ThxCustomSpreadSheet* ASpreadSheet)
{
  hxSpreadSheetExecuteDefinedNameManagerDialog(ASpreadSheet);
}

void ThxSpreadSheetDialogs::ShowUnhideSheetDialog(ThxCustomSpreadSheet* ASpreadSheet)
{
  hxSpreadSheetExecuteUnhideSheetDialog(ASpreadSheet);
}

void ThxSpreadSheetDialogs::ShowPasteSpecialDialog(ThxCustomSpreadSheet* ASpreadSheet)
{
  hxSpreadSheetExecutePasteSpecialDialog(ASpreadSheet);
}

void ThxSpreadSheetDialogs::ShowFormatCellsDialog(ThxSpreadSheetTableView* AView, int APage)
{
  hxSpreadSheetExecuteFormatCellsDialog(AView, APage);
}

void RegisterSpreadsheetDialogs()
{
  if (GDialogs) return;
  RegisterSpreadsheetDialogsTexts();
  RegisterPasswordDialogTexts();
  GDialogs = std::make_unique<ThxSpreadSheetDialogs>();
  GPreviousDialogs = hxSpreadSheetDialogs();
  hxSpreadSheetSetDialogs(GDialogs.get());
  ThxSpreadSheetInputCommands& commands = hxSpreadSheetInputCommands();
  commands.ToggleFontStyle = [](ThxSpreadSheetTableView* AView, int AFontStyle) {
    static const TFontStyle styles[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    if (AFontStyle >= 0 && AFontStyle < 4) ThxSpreadSheetCellStylesHelper::ToggleFontStyle(AView, styles[AFontStyle]);
  };
  commands.SetNumberFormat = [](ThxSpreadSheetTableView* AView, int APreset) { ThxSpreadSheetCellStylesHelper::SetNumberFormat(AView, APreset); };
  commands.SetBorder = [](ThxSpreadSheetTableView* AView, bool AOutline) { ThxSpreadSheetCellStylesHelper::SetBorder(AView, AOutline); };
}

void UnregisterSpreadsheetDialogs()
{
  if (!GDialogs) return;
  hxSpreadSheetFreeFindAndReplaceDialog();
  hxSpreadSheetFreeDefinedNameManagerDialog();
  ThxSpreadSheetInputCommands& commands = hxSpreadSheetInputCommands();
  commands.ToggleFontStyle = [](ThxSpreadSheetTableView*, int) {};
  commands.SetNumberFormat = [](ThxSpreadSheetTableView*, int) {};
  commands.SetBorder = [](ThxSpreadSheetTableView*, bool) {};
  if (hxSpreadSheetDialogs() == GDialogs.get()) hxSpreadSheetSetDialogs(GPreviousDialogs);
  GDialogs.reset();
  UnregisterPasswordDialogTexts();
  UnregisterSpreadsheetDialogsTexts();
}
