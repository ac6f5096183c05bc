#include "spreadsheet/core/input/spreadsheet_editing_controller.h"

#include "spreadsheet/core/view/spreadsheet_formatted_text.h"

#include "platform/widgets/control.h"

#include "spreadsheet/core/input/spreadsheet_inplace_edit.h"
#include "spreadsheet/core/input/spreadsheet_input_commands.h"
#include "spreadsheet/core/input/spreadsheet_reference_highlighter.h"
#include "spreadsheet/core/input/spreadsheet_table_view_controller.h"
#include "spreadsheet/core/model/history/spreadsheet_custom_history.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_engine_services.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include "platform/core/hx_exception.h"

#include <QWidget>

namespace {

bool IsFormulaText(const QString& AText) { return AText.startsWith(u'='); }

// Runs AProc inside one update of the sheet. Ending the update processes the changes, which may
// raise (a circular reference found by the recalculation): that propagates to the caller.
template <class F>
void InViewUpdate(ThxSpreadSheetTableView* AView, F&& AProc)
{
  AView->BeginUpdate();
  try {
    AProc();
  } catch (...) {
    try {
      AView->EndUpdate();
    } catch (...) {
    }
    throw;
  }
  AView->EndUpdate();
}

}  // namespace

ThxSpreadSheetTableViewEditingController::ThxSpreadSheetTableViewEditingController(ThxSpreadSheetTableViewController* AOwner)
  : FOwner(AOwner), FReferenceHighlighter(std::make_unique<ThxSpreadSheetTableViewReferenceHighlighter>(this))
{
}

ThxSpreadSheetTableViewEditingController::~ThxSpreadSheetTableViewEditingController() { delete FEdit.data(); }

ThxSpreadSheetTableView* ThxSpreadSheetTableViewEditingController::View() const { return FOwner->View(); }
ThxCustomSpreadSheet* ThxSpreadSheetTableViewEditingController::SpreadSheet() const { return FOwner->GetSpreadSheet(); }

TPoint ThxSpreadSheetTableViewEditingController::EditPosition() const
{
  if (FEditing || FPreparing) return TPoint(FEditColumn, FEditRow);
  return View()->Selection().FocusedCellPosition();
}

ThxSpreadSheetCell* ThxSpreadSheetTableViewEditingController::Cell() const
{
  const TPoint position = EditPosition();
  return View()->GetCell(position.Y, position.X);
}

ThxSpreadSheetInplaceEdit* ThxSpreadSheetTableViewEditingController::Edit() const { return FEditing ? FEdit.data() : nullptr; }

QString ThxSpreadSheetTableViewEditingController::EditingText() const { return FEdit ? FEdit->Text() : QString(); }

QString ThxSpreadSheetTableViewEditingController::GetCellEditText(ThxSpreadSheetCell* ACell)
{
  if (!ACell) return QString();
  ThxSpreadSheetTableView* view = ACell->View();
  TRect area;
  ThxSpreadSheetFormula* formula = nullptr;
  if (view && view->FindArrayFormula(ACell->RowIndex(), ACell->ColumnIndex(), area, formula) != 0 && formula)
    return formula->AsText();
  if (ThxSpreadSheetFormula* own = ACell->AsFormula()) return own->AsText();
  if (ACell->HasQuotePrefix()) return QLatin1Char('\'') + ACell->AsString();
  return ACell->AsString();
}

bool ThxSpreadSheetTableViewEditingController::IsReferenceExpected() const
{
  if (!FEditing || !FEdit || !FEdit->IsFormula()) return false;
  const int caret = FEdit->CaretPosition();
  if (caret <= 0) return false;
  const QChar previous = FEdit->Text().at(caret - 1);
  if (previous == u'=' && caret == 1) return true;
  IhxSpreadSheetFormulaEngine* engine = hxSpreadSheetFormulaEngine();
  return engine ? engine->IsFormulaDelimiter(previous) : QStringLiteral("(,;+-*/^&=<>:").contains(previous);
}

// ---------------------------------------------------------------------------------------------
// Opening

bool ThxSpreadSheetTableViewEditingController::PrepareEditor()
{
  if (FPreparing || FIsEditHiding || FEditing) return FEditing;
  ThxSpreadSheetTableView* view = View();
  if (!view->Active()) return false;
  const TPoint position = view->Selection().FocusedCellPosition();
  if (position.X < 0 || position.Y < 0) return false;
  FOwner->MakeVisible(position.Y, position.X);
  // The cell may not be changed: the editor does not open.
  const bool locked = view->GetLockedStateOfCellsInArea(TRect(position.X, position.Y, position.X, position.Y)) == cbsChecked;
  if (!SpreadSheet()->OptionsBehavior().Editing() || (view->OptionsProtection().Protected() && locked))
    hxSpreadSheetRaiseCellProtected();
  // The control's OnEditing may refuse the editor or open it for plain text (formulas always are).
  ThxSpreadSheetInplaceEditProperties properties;
  properties.PlainText = IsFormulaText(GetCellEditText(view->GetCell(position.Y, position.X)));
  if (!SpreadSheet()->DoEditing(view, properties)) return false;
  FPlainText = properties.PlainText;
  FPreparing = true;
  FEditRow = position.Y;
  FEditColumn = position.X;
  if (!Cell()) {
    // The cell the editor stands on is no step of its own: what is typed into it is.
    ThxSpreadSheetHistorySuspend suspend(SpreadSheet()->History());
    view->CreateCell(position.Y, position.X);
  }
  if (!FEdit) FEdit = new ThxSpreadSheetInplaceEdit(this, FOwner->HostWidget());
  else if (FEdit->parentWidget() != FOwner->HostWidget()) FEdit->setParent(FOwner->HostWidget());
  SpreadSheet()->DoInitEdit(view, FEdit);
  FEditing = true;
  FPreparing = false;
  return true;
}

void ThxSpreadSheetTableViewEditingController::AfterShowEdit()
{
  hxSpreadSheetInputCommands().ClearCopyMarquee(SpreadSheet());
  UpdateEditBounds();
  FEdit->show();
  FEdit->raise();
  FEdit->setFocus();
  FEdit->SetCaretPosition(int(FEdit->Text().size()));
  FHasRedoValue = false;
  FRedoValue.clear();
  FEdit->document()->setModified(false);
  FReferenceHighlighter->Calculate(FEdit->Text());
  FReferenceHighlighter->HighlightReferences();
  SpreadSheet()->Listeners()->NotifyEditing(View());
}

void ThxSpreadSheetTableViewEditingController::ShowEdit() { ShowEdit(QString()); }

void ThxSpreadSheetTableViewEditingController::ShowEdit(const QString& AValue)
{
  if (FEditing) return;
  FEditValue = AValue;
  FReplacementMode = false;
  if (!PrepareEditor()) return;
  if (FEditValue.isEmpty() && FCanUseCurrentValue) FEditValue = GetCellEditText(Cell());
  if (FCanUseCurrentValue) SpreadSheet()->DoInitEditValue(View(), FEdit, FEditValue);
  SetEditText(FCanUseCurrentValue && FEditValue == GetCellEditText(Cell()) ? Cell() : nullptr, FEditValue);
  AfterShowEdit();
}

namespace {

// The character properties of a cell's own font (those of typed characters without a format).
ThxFormattedTextCharProps CellProps(ThxSpreadSheetCell* ACell, ThxCustomSpreadSheet* ASpreadSheet)
{
  const ThxSpreadSheetCellStyleHandle* style = ACell ? ACell->StyleHandle() : nullptr;
  const ThxSpreadSheetFontHandle* font = style && style->Font() ? style->Font() : ASpreadSheet->CellStyles().Fonts().DefaultFont();
  return ThxSpreadSheetFormattedText::PropsOf(*font);
}

}  // namespace

void ThxSpreadSheetTableViewEditingController::SetEditText(ThxSpreadSheetCell* ACell, const QString& AText)
{
  // A rich-text cell is edited with its runs (unless the editor opened for plain text).
  QString rtf;
  if (ACell && !FPlainText && ThxSpreadSheetFormattedTextService::GetAsRTF(ACell, rtf)) {
    try {
      FEdit->SetFormattedTextSilently(ThxFormattedTextConverterRTF::Import(rtf, CellProps(ACell, SpreadSheet())));
      return;
    } catch (const EhxRtfError&) {
      // The plain text below.
    }
  }
  FEdit->SetTextSilently(AText);
}

void ThxSpreadSheetTableViewEditingController::ShowEditByKey(QChar AKey)
{
  if (FEditing) return;
  ShowEditByComposition();
  // The key becomes the first character, as typed (so the change handling runs for it).
  if (FEditing) FEdit->insertPlainText(QString(AKey));
}

void ThxSpreadSheetTableViewEditingController::ShowEditByComposition()
{
  if (FEditing) return;
  // As a typed key does: the cell's text is replaced by what the input method composes.
  FCanUseCurrentValue = false;
  FEditValue.clear();
  FReplacementMode = true;
  const bool prepared = [&] {
    try {
      return PrepareEditor();
    } catch (...) {
      FCanUseCurrentValue = true;
      throw;
    }
  }();
  FCanUseCurrentValue = true;
  if (!prepared) return;
  FEdit->SetTextSilently(QString());
  AfterShowEdit();
}

void ThxSpreadSheetTableViewEditingController::ShowEditByMouse(const QPoint& AHostPosition)
{
  if (FEditing) return;
  ThxSpreadSheetCell* cell = Cell();
  FEditValue.clear();
  FReplacementMode = !cell || cell->IsEmpty();
  if (!PrepareEditor()) return;
  FEditValue = GetCellEditText(Cell());
  SpreadSheet()->DoInitEditValue(View(), FEdit, FEditValue);
  SetEditText(FEditValue == GetCellEditText(Cell()) ? Cell() : nullptr, FEditValue);
  AfterShowEdit();
  if (!FReplacementMode) {
    auto* control = dynamic_cast<ThxControl*>(FEdit->parentWidget());
    const QPoint onWidget = control ? control->MirroredPoint(AHostPosition) : AHostPosition;
    const QPoint inEdit = FEdit->parentWidget() ? FEdit->mapFrom(FEdit->parentWidget(), onWidget) : onWidget;
    FEdit->setTextCursor(FEdit->cursorForPosition(inEdit));
  }
}

void ThxSpreadSheetTableViewEditingController::ShowEditWithCellAboveText(bool AAsFormula)
{
  if (FEditing) return;
  ThxSpreadSheetTableView* view = View();
  const TPoint position = view->Selection().FocusedCellPosition();
  ThxSpreadSheetCell* above = view->GetCellAbove(position.Y, position.X);
  if (!above) return;
  const QString text = AAsFormula ? GetCellEditText(above) : above->DisplayText();
  FCanUseCurrentValue = false;
  try {
    ShowEdit(text);
  } catch (...) {
    FCanUseCurrentValue = true;
    throw;
  }
  FCanUseCurrentValue = true;
}

void ThxSpreadSheetTableViewEditingController::UpdateEditBounds()
{
  if (!FEdit) return;
  const TPoint position = EditPosition();
  const TRect merge = View()->MergedCells().ExpandArea(position.X, position.Y);
  QRect bounds;
  bounds = FOwner->CellBounds(merge.Top, merge.Left).united(FOwner->CellBounds(merge.Bottom, merge.Right));
  // The cell bounds are unzoomed; the editor sits in window pixels.
  const int zoom = View()->GetZoomFactor();
  if (zoom > 0 && zoom != 100)
    bounds = QRect(bounds.left() * zoom / 100, bounds.top() * zoom / 100, bounds.width() * zoom / 100, bounds.height() * zoom / 100);
  // A single-line text wider than the cell widens the editor to the right.
  const int textWidth = FEdit->fontMetrics().horizontalAdvance(FEdit->Text()) + 8;
  if (textWidth > bounds.width()) bounds.setWidth(textWidth);
  // The layout's frame on a mirrored control (the editor then widens to the left).
  if (auto* control = dynamic_cast<ThxControl*>(FEdit->parentWidget())) bounds = control->MirroredRect(bounds);
  FEdit->setGeometry(bounds);
}

// ---------------------------------------------------------------------------------------------
// Closing

void ThxSpreadSheetTableViewEditingController::ApplyEditValue(const QString& AText)
{
  ThxSpreadSheetTableView* view = View();
  const TPoint position = EditPosition();
  const int row = position.Y, column = position.X;
  const TRect& lastArea = view->Selection().Items(view->Selection().Count() - 1);
  const TRect target = hxSpreadSheetAreaContainsCell(lastArea, row, column) ? lastArea : TRect(column, row, column, row);
  TRect arrayArea;
  if (view->FindArrayFormula(row, column, arrayArea) != 0 && (arrayArea.Left != arrayArea.Right || arrayArea.Top != arrayArea.Bottom)) {
    if (FIsArrayFormula && view->CanModifyDataInArea(target, cmmReplace)) {
      view->AddArrayFormula(AText, target);
      return;
    }
    throw EhxSpreadSheetCannotChangePartOfArrayError(shxErrorCannotChangePartOfArray);
  }
  ThxSpreadSheetCell* cell = Cell() ? Cell() : view->CreateCell(row, column);
  if (IsFormulaText(AText) && AText.size() > 1 && !view->CreateCellFormula(cell, AText) && hxSpreadSheetFormulaEngine())
    throw EhxSpreadSheetError(shxErrorInvalidFormula, {AText});
  // A text with runs of its own formatting is stored as rich text.
  const bool rich = !FIsArrayFormula && !IsFormulaText(AText) && FEdit && FEdit->IsRichText() && FEdit->Text() == AText;
  const ThxFormattedTextCharProps props = CellProps(cell, SpreadSheet());
  const ThxFormattedText formatted = rich ? FEdit->FormattedText(props) : ThxFormattedText();
  InViewUpdate(view, [&] {
    if (FIsArrayFormula) view->AddArrayFormula(AText, target);
    else if (IsFormulaText(AText)) cell->AssignText(AText, true, cell->AsFormula() && cell->AsFormula()->IsArrayFormula());
    else if (!rich || !formatted.HasFormatting(props) ||
             !ThxSpreadSheetFormattedTextService::SetAsRTF(cell, ThxFormattedTextConverterRTF::Export(formatted)))
      cell->AssignText(AText, false, false);
  });
}

void ThxSpreadSheetTableViewEditingController::CloseEditor()
{
  FReferenceHighlighter->Clear();
  if (FEdit) {
    FEdit->setExtraSelections({});
    FEdit->CloseAutoComplete();
    const bool hadFocus = FEdit->hasFocus();
    FEdit->hide();
    FEdit->SetTextSilently(QString());
    if (hadFocus && FOwner->HostWidget()) FOwner->HostWidget()->setFocus();
  }
  FEditing = false;
  FEditValue.clear();
  FReplacementMode = false;
  ThxSpreadSheetTableView* view = View();
  view->AddChanges(sscDimension);
  view->Invalidate();
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  if (!spreadSheet->IsDestroying()) {
    spreadSheet->Listeners()->NotifyEdited(view);
    spreadSheet->DoEdited(view);
  }
}

bool ThxSpreadSheetTableViewEditingController::HideEdit(bool AAccept)
{
  if (!FEditing) return true;
  if (FIsEditHiding) return false;
  FIsEditHiding = true;
  QString warning;
  if (AAccept) {
    try {
      ThxSpreadSheetCell* cell = Cell();
      const QString before = GetCellEditText(cell);
      try {
        ApplyEditValue(EditingText());
      } catch (const EhxSpreadSheetCircularReferencesError& e) {
        // The text is stored; the recalculation only warns about it.
        warning = e.Message();
      }
      if (GetCellEditText(Cell()) != before) SpreadSheet()->DoEditValueChanged(View());
    } catch (const EhxException& e) {
      // The sheet refused the text: the editor stays open with it, and the user sees why.
      FIsEditHiding = false;
      FIsArrayFormula = false;
      ThxSpreadSheetTableViewController::ShowError(e);
      if (FEdit) FEdit->setFocus();
      return false;
    }
  }
  CloseEditor();
  FIsEditHiding = false;
  if (!warning.isEmpty()) hxSpreadSheetInputPrompts().ShowMessage(warning);
  return true;
}

bool ThxSpreadSheetTableViewEditingController::ApplyEdit(bool AIsArrayFormula)
{
  FIsArrayFormula = AIsArrayFormula;
  const bool result = HideEdit(true);
  FIsArrayFormula = false;
  return result;
}

// ---------------------------------------------------------------------------------------------
// While editing

void ThxSpreadSheetTableViewEditingController::EditChanged(bool ARecalculateReferences)
{
  UpdateEditBounds();
  if (ARecalculateReferences && FEdit) {
    FReferenceHighlighter->Calculate(FEdit->Text());
    FReferenceHighlighter->HighlightReferences();
  }
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  spreadSheet->Listeners()->NotifyEditingValueChanged(View());
  spreadSheet->DoEditChanged(View());
}

bool ThxSpreadSheetTableViewEditingController::CanUndo() const { return FEditing && FEdit && FEdit->document()->isModified(); }

bool ThxSpreadSheetTableViewEditingController::CanRedo() const
{
  return FEditing && FEdit && FHasRedoValue && FEdit->Text() == FEditValue;
}

void ThxSpreadSheetTableViewEditingController::Undo()
{
  if (!CanUndo()) return;
  FRedoValue = FEdit->Text();
  FHasRedoValue = true;
  FEdit->SetTextSilently(FEditValue);
  FEdit->document()->setModified(false);
}

void ThxSpreadSheetTableViewEditingController::Redo()
{
  if (!CanRedo()) return;
  FEdit->SetTextSilently(FRedoValue);
  FHasRedoValue = false;
}

void ThxSpreadSheetTableViewEditingController::EditKeyDown(int& AKey, Qt::KeyboardModifiers AShift)
{
  const Qt::KeyboardModifiers shift = AShift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (AKey == Qt::Key_Escape && FOwner->DragObject()) {
    FOwner->EndDrag(false);
    AKey = 0;
    return;
  }
  int key = AKey;
  SpreadSheet()->DoKeyDown(key, shift);
  if (key == 0) {
    AKey = 0;
    return;
  }
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      if (shift & Qt::ControlModifier) break;
      // Tab commits as Enter does.
      if (FEdit) FEdit->CloseFormulaBrackets();
      if (!HideEdit(true)) {
        AKey = 0;
        return;
      }
      break;
    case Qt::Key_Escape:
      HideEdit(false);
      AKey = 0;
      return;
    case Qt::Key_Y:
      if (shift == Qt::ControlModifier) {
        Redo();
        AKey = 0;
        return;
      }
      break;
    case Qt::Key_Z:
      if (shift == Qt::ControlModifier) {
        Undo();
        AKey = 0;
        return;
      }
      break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      if (FReplacementMode && !HideEdit(true)) {
        AKey = 0;
        return;
      }
      break;
    default: break;
  }
  if (FEditing) return;  // the editor keeps the key
  // The editor closed: the key navigates (Tab right, arrows, Enter down).
  FOwner->KeyDown(key, AShift);
  AKey = 0;
}
