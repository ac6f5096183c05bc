/*
 * Supplies the default behaviour behind the worksheet shortcuts and menus, and the default dialogs
 * behind user prompts, as two process-wide tables of std::function members. Each table is a
 * function-local static built on first use and returned by reference, so assigning a member
 * replaces that behaviour for later callers, and the reset functions assign fresh defaults over
 * it. Some defaults look up other commands through the same table, so replacing the hyperlink
 * lookup also changes editing and deleting. The merge and hyperlink functions at the end use the
 * prompt table to ask for consent when values would be lost or a link needs confirming.
 */
#include "spreadsheet/core/input/spreadsheet_input_commands.h"

#include "spreadsheet/core/input/spreadsheet_table_view_controller.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"

#include "platform/core/resource_strings.h"
#include "platform/core/streams.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/history/spreadsheet_history.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_action_texts.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

#include <optional>

namespace {

// The text the workbook's own unprotect raises for a wrong password.
const hxResourceString shxSheetPasswordInvalid{"shxOleCryptoContainerInvalidPassword",
                                               QStringLiteral("The password you supplied is not correct.")};

// Gives each member a callable, because callers invoke the members without testing them and
// calling an empty std::function throws std::bad_function_call. A member added to the struct needs
// a default here too.
ThxSpreadSheetInputCommands DefaultCommands()
{
  ThxSpreadSheetInputCommands c;
  auto no = [](ThxSpreadSheetTableView*) { return false; };
  auto nothing = [](ThxSpreadSheetTableView*) {};
  // The worksheet's own clipboard and cell commands.
  c.CanCutToClipboard = [](ThxSpreadSheetTableView* AView) { return AView->CanCutToClipboard(); };
  c.CanCopyToClipboard = [](ThxSpreadSheetTableView* AView) { return AView->CanCopyToClipboard(); };
  // Branches as PasteFromClipboard below does, so the answer concerns the same overload that the
  // paste will call.
  c.CanPasteFromClipboard = [](ThxSpreadSheetTableView* AView, ThxSpreadSheetClipboardPasteOptions AOptions) {
    return AOptions.Empty() ? AView->CanPasteFromClipboard() : AView->CanPasteFromClipboard(AOptions);
  };
  c.CutToClipboard = [](ThxSpreadSheetTableView* AView) { AView->CutToClipboard(); };
  c.CopyToClipboard = [](ThxSpreadSheetTableView* AView) { AView->CopyToClipboard(); };
  c.PasteFromClipboard = [](ThxSpreadSheetTableView* AView, ThxSpreadSheetClipboardPasteOptions AOptions) {
    if (AOptions.Empty()) AView->PasteFromClipboard();
    else AView->PasteFromClipboard(AOptions);
  };
  c.ClearCopyMarquee = [](ThxCustomSpreadSheet* ASpreadSheet) { ASpreadSheet->ClipboardArea().Reset(); };
  c.InsertCells = [](ThxSpreadSheetTableView* AView) { AView->InsertCells(); };
  c.DeleteCells = [](ThxSpreadSheetTableView* AView) { AView->DeleteCells(); };
  c.FillCells = [](ThxSpreadSheetTableView* AView, bool AToDown) { AView->FillCells(AToDown); };
  c.FillData = [](ThxSpreadSheetTableView* AView, const TRect& ASource, const TRect& ATarget) { AView->FillData(ASource, ATarget); };
  // Moving goes through the sheet's move of cells; copying by drag waits for a copy of cells.
  c.MoveCells = [](ThxSpreadSheetTableView* AView, const TRect& ASource, const TPoint& ATargetTopLeft, bool ACopy) {
    // The scope is opened only when the history is a ThxSpreadSheetHistory, hence the optional. It
    // is declared outside the if so that it lives until the lambda returns and spans the move as
    // well as the copy.
    std::optional<ThxSpreadSheetHistoryActionScope> action;
    if (auto* history = dynamic_cast<ThxSpreadSheetHistory*>(&AView->SpreadSheet()->History()))
      action.emplace(*history, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryDragAndDropAction>());
    if (!ACopy) {
      AView->MoveCells(ASource, ATargetTopLeft);
      return;
    }
    // A copy goes through the cells' stream form, as a paste of copied cells does.
    hxMemoryStream stream;
    AView->CopyCellDataToStream(ASource, stream);
    // Writing leaves the position behind the data, so it goes back to the start before the paste
    // reads the stream.
    stream.Seek(0, hxsoBeginning);
    AView->PasteCellDataFromStream(ATargetTopLeft, stream);
  };
  // The comment of the focused cell (its merged area's), when that cell exists.
  static const auto focusedComment = [](ThxSpreadSheetTableView* AView) -> ThxSpreadSheetCommentContainer* {
    // X holds the column and Y the row, while the lookup takes the row first: zero-based column 2,
    // row 4 is asked for as (4, 2). A negative coordinate counts as no comment. The lambda is
    // static so that the captureless lambdas below can use it.
    const TPoint p = AView->Selection().FocusedCellPosition();
    return p.X >= 0 && p.Y >= 0 ? AView->Containers().FindCommentContainer(p.Y, p.X) : nullptr;
  };
  c.HasComment = [](ThxSpreadSheetTableView* AView) { return focusedComment(AView) != nullptr; };
  c.IsCommentVisible = [](ThxSpreadSheetTableView* AView) {
    const ThxSpreadSheetCommentContainer* comment = focusedComment(AView);
    return comment && comment->Visible();
  };
  c.ToggleCommentVisible = [](ThxSpreadSheetTableView* AView) {
    if (ThxSpreadSheetCommentContainer* comment = focusedComment(AView)) comment->SetVisible(!comment->Visible());
  };
  c.CanEditComment = [](ThxSpreadSheetTableView* AView) { return AView->CanEditComment(); };
  c.CanDeleteComments = [](ThxSpreadSheetTableView* AView) { return AView->CanDeleteComments(); };
  c.EditComment = [](ThxSpreadSheetTableView* AView) { AView->EditComment(); };
  c.DeleteComments = [](ThxSpreadSheetTableView* AView) { AView->DeleteComments(); };
  c.FocusedHyperlink = [](ThxSpreadSheetTableView* AView) -> ThxSpreadSheetHyperlink* {
    const TPoint p = AView->Selection().FocusedCellPosition();
    return AView->Hyperlinks().FindItem(p.Y, p.X);
  };
  c.CanEditHyperlinks = [](ThxSpreadSheetTableView* AView) { return AView->OptionsProtection().ActualAllowEditHyperlinks(); };
  c.CanDeleteHyperlink = [](ThxSpreadSheetTableView* AView) {
    // The lookup goes through the installed table, so a replaced FocusedHyperlink decides here and
    // in the two commands below. It has to stay inside the lambda: calling the accessor while
    // DefaultCommands first runs would re-enter the initialisation of its static, which is
    // undefined behaviour.
    return AView->OptionsProtection().ActualAllowEditHyperlinks() && hxSpreadSheetInputCommands().FocusedHyperlink(AView);
  };
  c.EditHyperlink = [](ThxSpreadSheetTableView* AView) {
    // Without a hyperlink on the focused cell the dialog receives nullptr; the popup menu then
    // labels this same command as creating one.
    hxSpreadSheetShowEditHyperlinkDialog(AView, hxSpreadSheetInputCommands().FocusedHyperlink(AView));
  };
  c.DeleteHyperlink = [](ThxSpreadSheetTableView* AView) {
    if (ThxSpreadSheetHyperlink* link = hxSpreadSheetInputCommands().FocusedHyperlink(AView)) AView->Hyperlinks().Delete(link);
  };
  c.ExecuteHyperlink = &hxSpreadSheetExecuteHyperlink;
  c.Protect = [](ThxSpreadSheetTableView* AView) { hxSpreadSheetShowProtectSheetDialog(AView); };
  c.Unprotect = [](ThxSpreadSheetTableView* AView) {
    ThxSpreadSheetSheetProtectionOptions& protection = AView->OptionsProtection();
    // Without protection info there is no password to ask for, and the sheet is unprotected at
    // once.
    if (const Ref<IhxSpreadSheetProtectionInfo> info = protection.ProtectionInfo()) {
      QString password;
      const bool confirmed = hxSpreadSheetShowPasswordDialog(AView->SpreadSheet(), pdmQuery, password);
      // Cancelling leaves both the protection info and the protected flag as they were.
      if (!confirmed) return;
      const bool valid = info->CheckPassword(password);
      // The entered text is overwritten before the result is looked at, because the throw on the
      // next line would skip any later step.
      password.fill(QChar(0));
      if (!valid) throw EhxSpreadSheetInvalidPasswordError(shxSheetPasswordInvalid);
      protection.SetProtectionInfo(nullptr);
    }
    protection.SetProtected(false);
  };
  // These three do nothing until another implementation is installed; they are set only so that
  // they can be called.
  c.ToggleFontStyle = [](ThxSpreadSheetTableView*, int) {};
  c.SetNumberFormat = [](ThxSpreadSheetTableView*, int) {};
  c.SetBorder = [](ThxSpreadSheetTableView*, bool) {};
  // A history of another class is silently ignored, here and in Redo.
  c.Undo = [](ThxCustomSpreadSheet* ASpreadSheet) {
    if (auto* history = dynamic_cast<ThxSpreadSheetHistory*>(&ASpreadSheet->History())) history->Undo();
  };
  c.Redo = [](ThxCustomSpreadSheet* ASpreadSheet) {
    if (auto* history = dynamic_cast<ThxSpreadSheetHistory*>(&ASpreadSheet->History())) history->Redo();
  };
  return c;
}

ThxSpreadSheetInputPrompts DefaultPrompts()
{
  ThxSpreadSheetInputPrompts p;
  p.ShowMessage = [](const QString& AText) { QMessageBox::warning(nullptr, QString(), AText); };
  // Closing the box with Esc counts as Cancel, so only an explicit OK gives True.
  p.Confirm = [](const QString& AText) {
    return QMessageBox::question(nullptr, QString(), AText, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
  };
  // AValue is both the initial text and the result. QInputDialog returns an empty string on
  // cancel, so the value is copied back only when ok is set and the caller's text survives a
  // cancel.
  p.InputText = [](const QString& ACaption, const QString& APrompt, QString& AValue) {
    bool ok = false;
    const QString text = QInputDialog::getText(nullptr, ACaption, APrompt, QLineEdit::Normal, AValue, &ok);
    if (ok) AValue = text;
    return ok;
  };
  p.OpenUrl = [](const QUrl& AUrl) { return QDesktopServices::openUrl(AUrl); };
  return p;
}

}  // namespace

ThxSpreadSheetInputCommands& hxSpreadSheetInputCommands()
{
  static ThxSpreadSheetInputCommands commands = DefaultCommands();
  return commands;
}

// Assigns into the existing object, so references obtained earlier stay valid and see the defaults
// from then on.
void hxSpreadSheetResetInputCommands() { hxSpreadSheetInputCommands() = DefaultCommands(); }

ThxSpreadSheetInputPrompts& hxSpreadSheetInputPrompts()
{
  static ThxSpreadSheetInputPrompts prompts = DefaultPrompts();
  return prompts;
}

void hxSpreadSheetResetInputPrompts() { hxSpreadSheetInputPrompts() = DefaultPrompts(); }

// Judges each area by itself: values in both A1 and B1 of a selected A1:B1 give True, while one
// value in A1:A2 and another in a separate C1:C2 give False.
bool hxSpreadSheetMergeSelectedDiscardsValues(const ThxSpreadSheetTableView* AView)
{
  const ThxSpreadSheetTableViewSelection& selection = AView->Selection();
  for (int i = 0; i < selection.Count(); ++i) {
    TRect area;
    hxSpreadSheetNormalizeArea(selection.Items(i), area);
    // A single cell has nothing to merge with and loses nothing.
    if (area.Left == area.Right && area.Top == area.Bottom) continue;
    // A merged area keeps its first value: a second one is lost.
    int values = 0;
    // The callback answers false from the second value on: the result is settled by then and the
    // exact count is not needed.
    AView->ForEachCell(area, [&](ThxSpreadSheetCell* ACell) {
      if (!ACell->IsEmpty()) ++values;
      return values < 2;
    });
    if (values > 1) return true;
  }
  return false;
}

void hxSpreadSheetMergeSelectedCells(ThxSpreadSheetTableView* AView)
{
  // The permission is tested before the question, so the user is never asked about a merge that
  // cannot take place.
  if (!AView || !AView->CanMergeSelected()) return;
  if (hxSpreadSheetMergeSelectedDiscardsValues(AView) &&
      !hxSpreadSheetInputPrompts().Confirm(hxCoreLoadLocalizedResString(shxMergeCellsDiscardsValues)))
    return;
  AView->MergeSelected();
}

void hxSpreadSheetExecuteHyperlink(ThxSpreadSheetTableView* AView, ThxSpreadSheetHyperlink* AHyperlink)
{
  if (!AView || !AHyperlink || !AHyperlink->IsValid()) return;
  ThxCustomSpreadSheet* spreadSheet = AView->SpreadSheet();
  // A true answer means the link has been dealt with, and neither navigation, confirmation nor
  // opening follows.
  if (spreadSheet->DoHyperlinkExecute(AHyperlink)) return;
  if (AHyperlink->ValueType() == hvtReference) {
    ThxSpreadSheetCustomView* target = AHyperlink->ReferenceSheet();
    TRect area = AHyperlink->ReferenceArea();
    // A defined name leads to the area it refers to, on its sheet.
    if (const ThxSpreadSheetDefinedName* name = AHyperlink->ReferenceName()) {
      TRect nameArea;
      ThxSpreadSheetCustomView* nameSheet = nullptr;
      // When the name is no cell reference, the link's own area and sheet stay in force. A name
      // without a sheet changes the area alone.
      if (name->IsCellReference(nameArea, nameSheet)) {
        area = nameArea;
        if (nameSheet) target = nameSheet;
      }
    }
    // The sheet is taken from the name first, then from the link, and last from the view the link
    // sits on.
    if (!target) target = AView;
    // The sheet is activated even when the area is invalid or the sheet is no table view;
    // selecting is then left out.
    spreadSheet->SetActiveSheet(target);
    if (auto* table = dynamic_cast<ThxSpreadSheetTableView*>(target); table && hxSpreadSheetIsValidArea(area)) {
      // The area is added before scrolling, which reads the focused row and column from this
      // selection.
      table->Selection().Add(area);
      // The place comes into view as a cell chosen by keyboard does.
      if (auto* controller = dynamic_cast<ThxSpreadSheetTableViewController*>(&table->Controller()))
        controller->MakeVisible(table->Selection().FocusedRow(), table->Selection().FocusedColumn());
    }
    return;
  }
  const QString value = AHyperlink->Value();
  if (hxSpreadSheetHyperlinkNeedsConfirmation(value) &&
      !hxSpreadSheetInputPrompts().Confirm(hxFormatResString(shxHyperlinkOpenConfirmation, {value})))
    return;
  QUrl url(value);
  // "C:/docs/a.txt" parses with the one-letter scheme "c" and "report.xlsx" with none, so both
  // become local files; "mailto" has six letters and stays a URL.
  if (url.scheme().size() <= 1) url = QUrl::fromLocalFile(value);  // no scheme, or a drive letter
  // Tested after the conversion, so plain paths and links written with the file scheme meet the
  // same check.
  if (url.isLocalFile()) {
    const QFileInfo info(url.toLocalFile());
    // isFile keeps folders out of this refusal: on Unix they usually carry the execute permission
    // and would count as executable.
    if (info.isFile() && info.isExecutable()) {
      hxSpreadSheetInputPrompts().ShowMessage(hxFormatResString(shxHyperlinkExecuteError, {value}));
      return;
    }
  }
  if (!hxSpreadSheetInputPrompts().OpenUrl(url)) hxSpreadSheetInputPrompts().ShowMessage(hxFormatResString(shxHyperlinkExecuteError, {value}));
}
