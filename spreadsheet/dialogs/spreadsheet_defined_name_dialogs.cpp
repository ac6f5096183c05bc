/*
 * Lets the user manage a workbook's defined names in non-modal dialogs while cells are picked
 * directly in the sheet. A shared base attaches to a sheet as workbook listener, turns selection
 * changes into reference text for the editor being worked in, and shrinks the window to one field
 * during picking. AttachToSheet must run before the dialogs are used, since it sets the sheet and
 * then calls LoadData and ApplyLocalization. One derived dialog creates or edits a single name,
 * the other lists the names, sorts and deletes them, and opens the first for editing. Changes run
 * inside a history action when the workbook records, and raised errors become messages at the
 * button that started them.
 */
#include "spreadsheet/dialogs/spreadsheet_defined_name_dialogs.h"

#include "platform/core/hx_exception.h"
#include "platform/core/resource_strings.h"
#include "platform/core/streams.h"
#include "spreadsheet/core/input/spreadsheet_table_view_controller.h"
#include "spreadsheet/core/model/history/spreadsheet_history_commands.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_name_helper.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/dialogs/spreadsheet_dialog_helpers.h"
#include "spreadsheet/dialogs/spreadsheet_dialogs_texts.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "spreadsheet/foundation/spreadsheet_values.h"
#include "spreadsheet/formulas/formula_controller.h"
#include "spreadsheet/formulas/formula_parser.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The one open manager, or null. The dialog deletes itself on close, so its destructor must clear
// this pointer or the next call would use a freed window.
ThxSpreadSheetDefinedNameManagerDialogForm* GManager = nullptr;

// Item data role in column 0 that holds the name's pointer as void*; PopulateList writes it and
// NameOf reads it.
enum { RoleName = Qt::UserRole };

// Returns the stored pointer without touching the name behind it. The pointer may therefore be
// compared even after the name has been deleted, but must not be dereferenced then.
ThxSpreadSheetDefinedName* NameOf(const QTreeWidgetItem* AItem)
{
  return AItem ? static_cast<ThxSpreadSheetDefinedName*>(AItem->data(0, RoleName).value<void*>()) : nullptr;
}

// Runs a command of a dialog's button, showing what it raised; false when it raised.
template <class F>
bool RunShowingErrors(QWidget* AParent, F&& ACommand)
{
  // An EhxAbort ends the command without a message, while an EhxException is shown to the user.
  // Both return false, which tells accept to keep the dialog open. Exceptions of other types pass
  // through.
  try {
    ACommand();
    return true;
  } catch (const EhxAbort&) {
  } catch (const EhxException& AError) {
    hxSpreadSheetDialogMessages().Warning(AParent, AError.Message());
  }
  return false;
}

// Null when the workbook's history is of another class or takes no commands at the moment. Callers
// then make the same change without opening an action.
ThxSpreadSheetHistory* RecordingHistory(ThxCustomSpreadSheet* ASpreadSheet)
{
  auto* history = dynamic_cast<ThxSpreadSheetHistory*>(&ASpreadSheet->History());
  return history && history->CanAddCommand() ? history : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The reference edit base

ThxSpreadSheetReferenceEditDialogForm::ThxSpreadSheetReferenceEditDialogForm(QWidget* AOwner)
  : QDialog(AOwner), FSavedSelection(std::make_unique<hxMemoryStream>())
{
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // The user has to reach the sheet to pick cells while the dialog is open, so it must not be
  // modal.
  setModal(false);
  // The compact view: one read-only field, outside the layout, shown alone.
  liCompactView = new QWidget(this);
  liCompactView->setObjectName(QStringLiteral("liCompactView"));
  auto* compact = new QHBoxLayout(liCompactView);
  compact->setContentsMargins(0, 0, 0, 0);
  beAreaSelector = new QLineEdit(liCompactView);
  beAreaSelector->setObjectName(QStringLiteral("beAreaSelector"));
  // Read-only because its text comes from the sheet: from the editor on entering the compact view,
  // then from each selection change.
  beAreaSelector->setReadOnly(true);
  beAreaSelector->setMinimumWidth(300);
  compact->addWidget(beAreaSelector);
  QAction* expand = beAreaSelector->addAction(style()->standardIcon(QStyle::SP_TitleBarUnshadeButton), QLineEdit::TrailingPosition);
  expand->setObjectName(QStringLiteral("actExpandView"));
  connect(expand, &QAction::triggered, this, [this] { SetViewMode(vmAuto); });
  liCompactView->hide();
}

// Gives the selection back while the child widgets still exist; Qt deletes those later, in the
// base class destructors. Does nothing if the dialog was detached before.
ThxSpreadSheetReferenceEditDialogForm::~ThxSpreadSheetReferenceEditDialogForm() { DetachFromSheet(); }

// Binds the dialog to a sheet. The fields come first because SetActiveSheet, LoadData and
// ApplyLocalization read them, and the data is loaded before the texts because the name editor's
// ApplyLocalization renames a combo box item that LoadData creates.
void ThxSpreadSheetReferenceEditDialogForm::AttachToSheet(ThxSpreadSheetTableView* ASheet)
{
  FSheet = ASheet;
  FSpreadSheet = ASheet->SpreadSheet();
  // The cell focused on opening, as column and row. References typed later are read relative to
  // it, even after the user has moved on by picking.
  FActiveCell = TPoint(ASheet->Selection().FocusedColumn(), ASheet->Selection().FocusedRow());
  SetActiveSheet(ASheet);
  FSpreadSheet->AddListener(this);
  FLoading = true;
  // Clears the flag on leaving the method even if LoadData or ApplyLocalization throws; a flag
  // left set would make the manager ignore the user's edits.
  struct TDone {
    bool& Loading;
    ~TDone() { Loading = false; }
  } done{FLoading};
  LoadData();
  ApplyLocalization();
}

// Undoes AttachToSheet and may be called twice, as the second call finds no workbook. The compact
// view is left first because that writes the picked text into the editor, and the listener is
// removed before the selection is restored, so that the restoring is not reported back to this
// dialog.
void ThxSpreadSheetReferenceEditDialogForm::DetachFromSheet()
{
  if (!FSpreadSheet) return;
  if (FIsCompactView) LeaveCompactView();
  FSpreadSheet->RemoveListener(this);
  SetActiveSheet(nullptr);
  FActiveEditor = nullptr;
  FSpreadSheet = nullptr;
  FSheet = nullptr;
}

// Moves picking to another sheet. The sheet being left loses its forced mode and gets back the
// selection saved when picking came to it; the new sheet is activated and its selection saved in
// turn. Null only gives back. At most one sheet is borrowed at a time, so a single stream is
// enough.
void ThxSpreadSheetReferenceEditDialogForm::SetActiveSheet(ThxSpreadSheetTableView* ASheet)
{
  if (ASheet == FActiveSheet) return;
  if (FActiveSheet && !FActiveSheet->IsDestroying()) SetForcedSelectionMode(FActiveSheet, smNone);
  // The sheet picked on before gets its user's selection back.
  if (FActiveSheet && !FActiveSheet->IsDestroying() && FSavedSelection->Size() > 0) {
    FSettingSelection = true;
    // Saving left the stream's position at its end, so reading has to start from the beginning
    // again.
    FSavedSelection->SetPosition(0);
    FActiveSheet->LoadSelectionFromStream(*FSavedSelection);
    FSettingSelection = false;
  }
  FActiveSheet = ASheet;
  // A fresh stream for the next sheet. Left empty when ASheet is null, and the size check above
  // then finds nothing to restore.
  FSavedSelection = std::make_unique<hxMemoryStream>();
  if (!ASheet) return;
  if (FSpreadSheet && FSpreadSheet->ActiveSheet() != ASheet) FSpreadSheet->SetActiveSheet(ASheet);
  ASheet->SaveSelectionToStream(*FSavedSelection);
}

// Parses the text as an area. Without a sheet name the area belongs to FSheet, the sheet the
// dialog was opened on, and not to the sheet picked on last. A reference to a sheet that is no
// table view fails.
bool ThxSpreadSheetReferenceEditDialogForm::TryParseReference(const QString& AText, ThxSpreadSheetTableView*& ASheet, TRect& AArea) const
{
  if (!FSpreadSheet) return false;
  ThxObject* view = nullptr;
  auto* controller = dynamic_cast<ThxSpreadSheetCustomFormulaController*>(FSpreadSheet->FormulaController().EngineController());
  if (!controller || !hxSpreadSheetTryParseAreaReference(AText, controller, view, AArea)) return false;
  ASheet = view ? dynamic_cast<ThxSpreadSheetTableView*>(view) : FSheet;
  return ASheet != nullptr;
}

// The base rule: the text must be an area reference. Derived dialogs widen it for formulas.
bool ThxSpreadSheetReferenceEditDialogForm::IsReferenceValid(const QString& AText) const
{
  ThxSpreadSheetTableView* sheet = nullptr;
  TRect area;
  return TryParseReference(AText, sheet, area);
}

// Builds an absolute reference in the workbook's current style, so that its meaning does not
// depend on the active cell. Columns A to B and rows 1 to 2 of Sheet1 give Sheet1!$A$1:$B$2 in A1
// style. Without a sheet only the area part is returned.
QString ThxSpreadSheetReferenceEditDialogForm::ReferenceText(ThxSpreadSheetTableView* ASheet, const TRect& AArea) const
{
  const bool r1c1 = FSpreadSheet && FSpreadSheet->OptionsView().R1C1Reference();
  const QString area = hxSpreadSheetAreaReference(AArea, r1c1, {croAbsoluteColumn, croAbsoluteRow});
  if (!ASheet) return area;
  // Captions are quoted by the formula engine's rule ("Bob's" and "2024" too).
  const QString caption =
    ASheet->IsCaptionMustBeEscaped() ? hxSpreadSheetQuoteString(ASheet->Caption(), QLatin1Char('\'')) : ASheet->Caption();
  return caption + QLatin1Char('!') + area;
}

// Makes AEditor the target of picking and shows its reference in the sheet. A text that is no area
// puts the user on the dialog's own sheet with nothing selected.
void ThxSpreadSheetReferenceEditDialogForm::BeginReferenceEditing(QLineEdit* AEditor)
{
  if (!FSpreadSheet) return;
  FActiveEditor = AEditor;
  ThxSpreadSheetTableView* sheet = nullptr;
  TRect area;
  // SelectionChanged would otherwise answer this selecting by rewriting the editor, replacing what
  // the user typed before any cell was picked.
  FSettingSelection = true;
  if (TryParseReference(AEditor->text(), sheet, area)) {
    SetActiveSheet(sheet);
    sheet->Selection().Add(area);
  } else {
    SetActiveSheet(FSheet);
    FSheet->Selection().Clear();
  }
  FSettingSelection = false;
  // Clicks and drags in the sheet select cells only.
  SetForcedSelectionMode(FActiveSheet, smCells);
}

// Called when the editor loses focus for good. From here on selecting in the sheet no longer
// writes to it.
void ThxSpreadSheetReferenceEditDialogForm::EndReferenceEditing()
{
  // The compact view's field stands in for the editor, which keeps the selection meanwhile.
  if (FIsCompactView) return;
  FActiveEditor = nullptr;
  if (FActiveSheet) SetForcedSelectionMode(FActiveSheet, smNone);
}

// Does nothing for a null sheet or one whose controller is of another class, so callers need not
// check the controller.
void ThxSpreadSheetReferenceEditDialogForm::SetForcedSelectionMode(ThxSpreadSheetTableView* ASheet,
                                                                   ThxSpreadSheetTableViewSelectionMode AMode) const
{
  if (auto* controller = ASheet ? dynamic_cast<ThxSpreadSheetTableViewController*>(&ASheet->Controller()) : nullptr)
    controller->SetForcedSelectionMode(AMode);
}

// Writes the picked area into the visible field. In the compact view the hidden editor stays as it
// was until LeaveCompactView copies the text over, so its validity check does not run on every
// step of a drag.
void ThxSpreadSheetReferenceEditDialogForm::SelectionChanged(ThxSpreadSheetCustomView* Sender)
{
  if (FSettingSelection || !FActiveEditor) return;
  auto* sheet = dynamic_cast<ThxSpreadSheetTableView*>(Sender);
  if (!sheet) return;
  (FIsCompactView ? beAreaSelector : FActiveEditor)->setText(ReferenceText(sheet, sheet->Selection().Area()));
}

// Shrinks the dialog while a selection is being made in the sheet and restores it when the mode is
// smNone again, unless the user asked for the compact view.
void ThxSpreadSheetReferenceEditDialogForm::SelectionModeChanged(ThxSpreadSheetTableView* /*Sender*/, ThxSpreadSheetTableViewSelectionMode AMode)
{
  FSelectionMode = AMode;
  UpdateCompactView();
}

void ThxSpreadSheetReferenceEditDialogForm::SetViewMode(TViewMode AValue)
{
  FViewMode = AValue;
  UpdateCompactView();
}

// The single place that decides on the view. With vmAuto it follows the selection mode: smCells
// makes it compact, smNone full again. With vmCompact it stays compact until the expand action
// sets vmAuto. Without an active editor there is nothing to pick for, so the full view is used.
void ThxSpreadSheetReferenceEditDialogForm::UpdateCompactView()
{
  const bool wanted = FSpreadSheet && FActiveEditor && (FViewMode == vmCompact || FSelectionMode != smNone);
  // Entering twice would save the compact geometry and the list of hidden controls over the real
  // ones.
  if (wanted == FIsCompactView) return;
  if (wanted)
    EnterCompactView();
  else
    LeaveCompactView();
}

void ThxSpreadSheetReferenceEditDialogForm::EnterCompactView()
{
  // Set before anything is hidden: hiding the focused editor takes its focus away, and
  // EndReferenceEditing must see this flag to keep FActiveEditor.
  FIsCompactView = true;
  FSavedWindowState.Geometry = geometry();
  FSavedWindowState.MinimumSize = minimumSize();
  FSavedWindowState.Shown.clear();
  // Remembers just the direct children that are showing, so that LeaveCompactView does not reveal
  // a control that was hidden already. Child windows are left alone.
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (child != liCompactView && !child->isWindow() && !child->isHidden()) FSavedWindowState.Shown.push_back(child);
  // An active layout would go on placing the controls and enforcing their minimum size on the
  // small window.
  if (layout()) layout()->setEnabled(false);
  for (QWidget* child : FSavedWindowState.Shown) child->hide();
  beAreaSelector->setText(FActiveEditor->text());
  // The dialog's own minimum, 360 by 275 for the name editor, would stop the window from
  // shrinking.
  setMinimumSize(0, 0);
  const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
  const QSize size = liCompactView->sizeHint();
  // Keeps the window's width where the field fits. With a margin of 9 and a window 360 wide the
  // field gets 360 - 18 = 342, and the resize below returns to 342 + 18 = 360. A wider size hint
  // widens the window instead.
  liCompactView->setGeometry(margin, margin, std::max(size.width(), FSavedWindowState.Geometry.width() - 2 * margin), size.height());
  liCompactView->show();
  // Fixes the height alone, so the user can still widen the window to read a long reference.
  setFixedHeight(liCompactView->height() + 2 * margin);
  resize(liCompactView->width() + 2 * margin, liCompactView->height() + 2 * margin);
  beAreaSelector->setFocus();
  CompactViewChanged(true);
}

// Reverses EnterCompactView. The fixed height has to be lifted before the saved geometry is set,
// or the window would stay flat.
void ThxSpreadSheetReferenceEditDialogForm::LeaveCompactView()
{
  FIsCompactView = false;
  liCompactView->hide();
  setMinimumHeight(0);
  setMaximumHeight(QWIDGETSIZE_MAX);
  for (QWidget* child : FSavedWindowState.Shown) child->show();
  if (layout()) layout()->setEnabled(true);
  setMinimumSize(FSavedWindowState.MinimumSize);
  setGeometry(FSavedWindowState.Geometry);
  FSavedWindowState.Shown.clear();
  if (FActiveEditor) {
    // The text is handed over before the focus. The focus event then finds FActiveEditor equal to
    // this editor, so the event filter does not begin editing again and the selection stays.
    FActiveEditor->setText(beAreaSelector->text());
    FActiveEditor->setFocus();
  }
  CompactViewChanged(false);
}

// The workbook is going away under an open dialog. Deleting is put off to the event loop because
// this runs inside the workbook's own notification; the destructor later finds the dialog
// detached.
void ThxSpreadSheetReferenceEditDialogForm::SpreadSheetDestroying(ThxCustomSpreadSheet* Sender)
{
  if (Sender != FSpreadSheet) return;
  FActiveSheet = nullptr;  // going with its workbook: nothing to give back
  DetachFromSheet();
  hide();
  deleteLater();
}

// Turns a line edit into a reference editor: picking starts when it gets the focus, an action
// collapses the dialog, and an icon marks a bad text. Derived dialogs call it once for each such
// edit.
void ThxSpreadSheetReferenceEditDialogForm::WatchReferenceEditor(QLineEdit* AEditor)
{
  AEditor->installEventFilter(this);
  // The event filter recognises reference editors by this property, since the same filter also
  // serves other widgets.
  AEditor->setProperty("hxReferenceEditor", true);
  QAction* collapse = AEditor->addAction(style()->standardIcon(QStyle::SP_TitleBarShadeButton), QLineEdit::TrailingPosition);
  collapse->setObjectName(QStringLiteral("actCompactView"));
  // A text that is no reference shows the error mark.
  QAction* invalid = AEditor->addAction(style()->standardIcon(QStyle::SP_MessageBoxWarning), QLineEdit::LeadingPosition);
  invalid->setObjectName(QStringLiteral("actInvalidReference"));
  invalid->setToolTip(Text(shxErrorInvalidReference));
  invalid->setVisible(false);
  connect(AEditor, &QLineEdit::textChanged, this, [this, invalid](const QString& AText) {
    // Uses the derived dialog's IsReferenceValid, so a text starting with "=" gets no mark there.
    // An empty text is not marked either, nor is a text set before attaching.
    invalid->setVisible(FSpreadSheet && !AText.trimmed().isEmpty() && !IsReferenceValid(AText));
  });
  connect(collapse, &QAction::triggered, this, [this, AEditor] {
    if (FActiveEditor != AEditor) {
      AEditor->setFocus();
      // Setting the focus normally begins the editing through the event filter. In a window that
      // is not active no focus event arrives, so it is started by hand; vmCompact has no effect
      // without an active editor.
      if (FActiveEditor != AEditor) BeginReferenceEditing(AEditor);
    }
    SetViewMode(vmCompact);
  });
}

// Starts and ends picking with the editor's focus. The event itself is passed on, so the edit
// behaves as usual.
bool ThxSpreadSheetReferenceEditDialogForm::eventFilter(QObject* AObject, QEvent* AEvent)
{
  auto* editor = qobject_cast<QLineEdit*>(AObject);
  if (editor && editor->property("hxReferenceEditor").toBool()) {
    // A lambda, so that the cast to a focus event happens after the event's type has been checked.
    const auto reason = [AEvent] { return static_cast<QFocusEvent*>(AEvent)->reason(); };
    // The editor keeps the selection while the user works in the sheet's window (its window is
    // deactivated) or in a menu; coming back it goes on without selecting its text's area again.
    if (AEvent->type() == QEvent::FocusIn && FActiveEditor != editor) BeginReferenceEditing(editor);
    if (AEvent->type() == QEvent::FocusOut && FActiveEditor == editor && reason() != Qt::ActiveWindowFocusReason &&
        reason() != Qt::PopupFocusReason)
      EndReferenceEditing();
  }
  return QDialog::eventFilter(AObject, AEvent);
}

// ---------------------------------------------------------------------------------------------
// The name editor

ThxSpreadSheetDefinedNameEditDialogForm::ThxSpreadSheetDefinedNameEditDialogForm(QWidget* AOwner)
  : ThxSpreadSheetReferenceEditDialogForm(AOwner)
{
  setObjectName(QStringLiteral("ThxSpreadSheetDefinedNameEditDialogForm"));
  // Closing deletes the dialog whether OK or Cancel was chosen. The manager waits for the
  // destroyed signal to show itself again.
  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumSize(360, 275);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  auto addRow = [&](int ARow, QLabel*& ALabel, QWidget* AControl) {
    ALabel = new QLabel(this);
    ALabel->setBuddy(AControl);
    grid->addWidget(ALabel, ARow, 0, Qt::AlignTop);
    grid->addWidget(AControl, ARow, 1);
  };
  teName = new QLineEdit(this);
  teName->setObjectName(QStringLiteral("teName"));
  cbScope = new QComboBox(this);
  cbScope->setObjectName(QStringLiteral("cbScope"));
  meComment = new QPlainTextEdit(this);
  meComment->setObjectName(QStringLiteral("meComment"));
  meComment->setLineWrapMode(QPlainTextEdit::NoWrap);
  beReference = new QLineEdit(this);
  beReference->setObjectName(QStringLiteral("beReference"));
  addRow(0, liName, teName);
  addRow(1, liScope, cbScope);
  addRow(2, liComment, meComment);
  addRow(3, liReference, beReference);
  grid->setRowStretch(2, 1);
  layout->addLayout(grid, 1);
  hxSpreadSheetAddDialogButtons(this, layout, btnOK, btnCancel, "btnOK", QSize());
  WatchReferenceEditor(beReference);
}

// A null ADefinedName means that a new name is made. It is stored before attaching because
// LoadData and ApplyLocalization choose the fields' content and the title by it.
void ThxSpreadSheetDefinedNameEditDialogForm::Initialize(ThxCustomSpreadSheet* ASpreadSheet, ThxSpreadSheetDefinedName* ADefinedName)
{
  FDefinedName = ADefinedName;
  if (ThxSpreadSheetTableView* sheet = ASpreadSheet->ActiveSheetAsTable()) AttachToSheet(sheet);
}

void ThxSpreadSheetDefinedNameEditDialogForm::ApplyLocalization()
{
  setWindowTitle(Text(FDefinedName ? shxDefinedNameEditorCaptionEditName : shxDefinedNameEditorCaptionNewName));
  liName->setText(Text(shxDefinedNameEditorName));
  liScope->setText(Text(shxDefinedNameEditorScope));
  liComment->setText(Text(shxDefinedNameEditorComment));
  liReference->setText(Text(shxDefinedNameEditorRefersTo));
  btnCancel->setText(Text(shxDefinedNameEditorButtonCancel));
  btnOK->setText(Text(shxDefinedNameEditorButtonOK));
  // Item 0 is the workbook scope from PopulateScopes; the other items are sheet captions and are
  // not translated.
  if (cbScope->count() > 0) cbScope->setItemText(0, Text(shxDefinedNameManagerDialogWorkbook));
}

// Item 0 carries a null pointer for the whole workbook, and sheet i is item i + 1. The pointers
// are stored as void* made from ThxSpreadSheetCustomView*, so they must be cast back to exactly
// that type.
void ThxSpreadSheetDefinedNameEditDialogForm::PopulateScopes()
{
  cbScope->clear();
  cbScope->addItem(Text(shxDefinedNameManagerDialogWorkbook), QVariant::fromValue(static_cast<void*>(nullptr)));
  for (int i = 0; i < SpreadSheet()->SheetCount(); ++i) {
    ThxSpreadSheetCustomView* sheet = SpreadSheet()->Sheet(i);
    cbScope->addItem(sheet->Caption(), QVariant::fromValue(static_cast<void*>(sheet)));
  }
}

// Fills the fields from the name being edited, or proposes a new name from the sheet's selection.
// The scope can be chosen for a new name only, as ApplyChanges does not write it to an existing
// one.
void ThxSpreadSheetDefinedNameEditDialogForm::LoadData()
{
  PopulateScopes();
  cbScope->setEnabled(FDefinedName == nullptr);
  btnOK->setEnabled(!Sheet()->OptionsProtection().Protected());
  if (FDefinedName) {
    const int scope = cbScope->findData(QVariant::fromValue(static_cast<void*>(FDefinedName->Scope())));
    // findData gives -1 for a scope it does not find; the workbook item is shown then.
    cbScope->setCurrentIndex(std::max(scope, 0));
    beReference->setText(FDefinedName->Reference());
    meComment->setPlainText(FDefinedName->Comment());
    teName->setText(FDefinedName->Caption());
    return;
  }
  cbScope->setCurrentIndex(0);
  const TRect area = Sheet()->Selection().Area();
  // Without a usable selection the reference and the name stay empty for the user to fill in.
  if (!hxSpreadSheetIsValidArea(area)) return;
  beReference->setText(ReferenceText(Sheet(), area));
  // A header cell of the area proposes the name.
  const TkxBorders headers = ThxSpreadSheetDefinedNameHelper::GetHeaders(Sheet(), area);
  QString caption;
  auto cellText = [this](int ARow, int AColumn) {
    ThxSpreadSheetCell* cell = Sheet()->GetCell(ARow, AColumn);
    return cell ? ThxSpreadSheetDefinedNameHelper::ReplaceIllegalChars(cell->AsString(), SpreadSheet()) : QString();
  };
  // The left or top header is tested last and so wins over a right or bottom one. For an area with
  // Left 0, Top 0, Right 1 and Bottom 2, a top header takes the text of row 0, column 0, and a
  // bottom header alone that of row 2, column 1. A missing cell proposes an empty name.
  if (headers.Contains(bRight) || headers.Contains(bBottom)) caption = cellText(area.Bottom, area.Right);
  if (headers.Contains(bLeft) || headers.Contains(bTop)) caption = cellText(area.Top, area.Left);
  teName->setText(caption);
}

// A name may stand for any formula, so a text such as =1+2 passes here unparsed, and SetReference
// or Add has the last word. Other texts must be area references.
bool ThxSpreadSheetDefinedNameEditDialogForm::IsReferenceValid(const QString& AText) const
{
  return AText.trimmed().startsWith(QLatin1Char('=')) || ThxSpreadSheetReferenceEditDialogForm::IsReferenceValid(AText);
}

// Decides about the error mark in the reference field; ApplyReference hands the text to the name
// without asking here.
bool ThxSpreadSheetDefinedNameManagerDialogForm::IsReferenceValid(const QString& AText) const
{
  // The reference of a name is any formula text, checked when it is applied.
  return AText.trimmed().startsWith(QLatin1Char('=')) || ThxSpreadSheetReferenceEditDialogForm::IsReferenceValid(AText);
}

// Creates or changes the name and reports a refusal by throwing, which accept turns into a
// message. A protected sheet is left unchanged.
void ThxSpreadSheetDefinedNameEditDialogForm::ApplyChanges()
{
  if (Sheet()->OptionsProtection().Protected()) return;
  const QString reference = beReference->text();
  if (!IsReferenceValid(reference)) throw EhxSpreadSheetError(shxErrorInvalidReference);
  ThxSpreadSheetDefinedNames& names = SpreadSheet()->DefinedNames();
  const QString caption = teName->text();
  const QString comment = meComment->toPlainText();
  // Declared before the history action, so it is destroyed after it: the action is closed first
  // and the update ends last.
  ThxSpreadSheetUpdate update(*SpreadSheet());
  ThxSpreadSheetHistory* history = RecordingHistory(SpreadSheet());
  if (!FDefinedName) {
    // The null pointer of item 0 gives a name for the whole workbook.
    auto* scope = static_cast<ThxSpreadSheetCustomView*>(cbScope->currentData().value<void*>());
    std::unique_ptr<ThxSpreadSheetHistoryActionScope> action;
    if (history)
      action = std::make_unique<ThxSpreadSheetHistoryActionScope>(*history, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryCreateDefinedNameAction>());
    // The names record their making and their comment themselves, in this one step.
    ThxSpreadSheetDefinedName* name = names.Add(caption, reference, scope, ActiveCell());
    name->SetComment(comment);
    return;
  }
  // Everything is checked before anything changes: the caption here, the reference by setting it
  // first (a reference that does not parse changes nothing).
  if (caption != FDefinedName->Caption()) {
    names.CheckCaption(caption);
    // A change of case alone, such as Total to TOTAL, skips this check, because the name would
    // collide with itself.
    if (caption.compare(FDefinedName->Caption(), Qt::CaseInsensitive) != 0) names.CheckDuplicate(caption, FDefinedName->Scope());
  }
  // The setters record their steps into one action.
  std::unique_ptr<ThxSpreadSheetHistoryActionScope> action;
  if (history)
    action = std::make_unique<ThxSpreadSheetHistoryActionScope>(*history, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryChangeDefinedNameAction>());
  try {
    // A new text is read from the active cell; the text as it stands keeps its meaning.
    if (!hxSpreadSheetSameText(reference, FDefinedName->Reference())) FDefinedName->SetBaseCell(ActiveCell());
    FDefinedName->SetReference(reference);
  } catch (...) {
    if (action) action->Cancel();
    // Passed on so that accept shows the message and keeps the dialog open; the caption and the
    // comment have not been touched yet.
    throw;
  }
  // The caption was checked above and the reference has been accepted, so these come last.
  FDefinedName->SetCaption(caption);
  FDefinedName->SetComment(comment);
}

// After an error the dialog stays open with everything the user typed.
void ThxSpreadSheetDefinedNameEditDialogForm::accept()
{
  if (RunShowingErrors(this, [this] { ApplyChanges(); })) QDialog::accept();
}

// ---------------------------------------------------------------------------------------------
// The name manager

ThxSpreadSheetDefinedNameManagerDialogForm::ThxSpreadSheetDefinedNameManagerDialogForm(QWidget* AOwner)
  : ThxSpreadSheetReferenceEditDialogForm(AOwner)
{
  setObjectName(QStringLiteral("ThxSpreadSheetDefinedNameManagerDialogForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  btnCreate = new QPushButton(this);
  btnEdit = new QPushButton(this);
  btnDelete = new QPushButton(this);
  for (QPushButton* button : {btnCreate, btnEdit, btnDelete}) {
    // Otherwise Enter pressed elsewhere in the dialog could trigger one of these buttons.
    button->setAutoDefault(false);
    top->addWidget(button);
  }
  top->addStretch();
  layout->addLayout(top);
  lvDefinedNames = new QTreeWidget(this);
  lvDefinedNames->setObjectName(QStringLiteral("lvDefinedNames"));
  lvDefinedNames->setColumnCount(5);
  lvDefinedNames->setRootIsDecorated(false);
  lvDefinedNames->setUniformRowHeights(true);
  lvDefinedNames->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvDefinedNames->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvDefinedNames->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvDefinedNames->header()->setSectionsClickable(true);
  const int widths[] = {150, 100, 100, 100, 100};
  for (int i = 0; i < 5; ++i) lvDefinedNames->setColumnWidth(i, widths[i]);
  layout->addWidget(lvDefinedNames, 1);
  lbReference = new QLabel(this);
  layout->addWidget(lbReference);
  auto* reference = new QHBoxLayout;
  beReference = new QLineEdit(this);
  beReference->setObjectName(QStringLiteral("beReference"));
  lbReference->setBuddy(beReference);
  btnApplyReference = new QPushButton(QStringLiteral("\u2714"), this);
  btnRejectReference = new QPushButton(QStringLiteral("\u2716"), this);
  btnApplyReference->setObjectName(QStringLiteral("btnApplyReference"));
  btnRejectReference->setObjectName(QStringLiteral("btnRejectReference"));
  reference->addWidget(btnRejectReference);
  reference->addWidget(btnApplyReference);
  reference->addWidget(beReference, 1);
  layout->addLayout(reference);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  btnClose = new QPushButton(this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  bottom->addWidget(btnClose);
  layout->addLayout(bottom);
  resize(600, 400);

  // An edited reference is settled first, since the edit dialog may change names and hides this
  // window. The same goes for the Edit button, which looks up the selection afterwards because
  // applying can refresh the list.
  connect(btnCreate, &QPushButton::clicked, this, [this] {
    CheckPendingReference();
    ShowEditDialog(nullptr);
  });
  connect(btnEdit, &QPushButton::clicked, this, [this] {
    CheckPendingReference();
    if (ThxSpreadSheetDefinedName* name = SelectedName()) ShowEditDialog(name);
  });
  connect(btnDelete, &QPushButton::clicked, this, [this] { RunShowingErrors(this, [this] { DeleteSelected(); }); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
  connect(btnApplyReference, &QPushButton::clicked, this, [this] { RunShowingErrors(this, [this] { ApplyReference(); }); });
  connect(btnRejectReference, &QPushButton::clicked, this, [this] { RejectReference(); });
  // LoadReference sets the text under FLoading, so only a change by the user or by picking marks
  // the reference as pending.
  connect(beReference, &QLineEdit::textChanged, this, [this] {
    if (FLoading) return;
    FReferenceModified = true;
    UpdateActions();
  });
  connect(lvDefinedNames, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (FLoading) return;
    UpdateActions();
    LoadReference();
  });
  // Goes through the button, since click does nothing on a disabled one. A protected sheet is
  // thereby covered too.
  connect(lvDefinedNames, &QTreeWidget::itemDoubleClicked, this, [this] { btnEdit->click(); });
  lvDefinedNames->installEventFilter(this);
  connect(lvDefinedNames->header(), &QHeaderView::sectionClicked, this, [this](int AColumn) { SortBy(AColumn); });
  WatchReferenceEditor(beReference);
}

// The edit dialog is a sibling of this window and not its child, so it has to be deleted here.
ThxSpreadSheetDefinedNameManagerDialogForm::~ThxSpreadSheetDefinedNameManagerDialogForm()
{
  if (FEditDialog) {
    // Its destroyed signal would otherwise run the handler that calls show on this half-destroyed
    // manager.
    FEditDialog->disconnect(this);
    delete FEditDialog;
  }
  // An instance that is not the global one must not clear the pointer to it.
  if (GManager == this) GManager = nullptr;
}

ThxSpreadSheetDefinedNameManagerDialogForm* ThxSpreadSheetDefinedNameManagerDialogForm::Instance() { return GManager; }

bool ThxSpreadSheetDefinedNameManagerDialogForm::eventFilter(QObject* AObject, QEvent* AEvent)
{
  if (AObject == lvDefinedNames && AEvent->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(AEvent);
    // The Enter key of the numeric pad carries the keypad modifier; without removing it that key
    // would not count as pressed alone.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier) {
      // Taken here, so that the dialog's default button never sees them.
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (btnEdit->isEnabled()) btnEdit->click();
        return true;
      }
      if (key->key() == Qt::Key_Delete) {
        if (btnDelete->isEnabled()) btnDelete->click();
        return true;
      }
    }
  }
  return ThxSpreadSheetReferenceEditDialogForm::eventFilter(AObject, AEvent);
}

// Returns a reference to one shared function, so assigning to it replaces the question for
// deleting and for a pending reference alike. The default shows a Yes/No box.
std::function<bool(QWidget*, const QString&)>& ThxSpreadSheetDefinedNameManagerDialogForm::Confirm()
{
  static std::function<bool(QWidget*, const QString&)> confirm = [](QWidget* AParent, const QString& AText) {
    return QMessageBox::question(AParent, QApplication::applicationDisplayName(), AText, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  return confirm;
}

void ThxSpreadSheetDefinedNameManagerDialogForm::ApplyLocalization()
{
  setWindowTitle(Text(shxDefinedNameManagerDialogCaption));
  btnCreate->setText(Text(shxDefinedNameManagerDialogButtonNew));
  btnEdit->setText(Text(shxDefinedNameManagerDialogButtonEdit));
  btnDelete->setText(Text(shxDefinedNameManagerDialogButtonDelete));
  btnClose->setText(Text(shxDefinedNameManagerDialogButtonClose));
  lbReference->setText(Text(shxDefinedNameManagerDialogRefersTo));
  lvDefinedNames->setHeaderLabels({Text(shxDefinedNameManagerDialogColumnName), Text(shxDefinedNameManagerDialogColumnValue),
                                   Text(shxDefinedNameManagerDialogColumnReference), Text(shxDefinedNameManagerDialogColumnScope),
                                   Text(shxDefinedNameManagerDialogColumnComment)});
}

// Starts with the name column ascending. The list is filled before LoadReference, which shows the
// reference of the selected row.
void ThxSpreadSheetDefinedNameManagerDialogForm::LoadData()
{
  FSortColumnIndex = 0;
  FSortDescending = false;
  FIsProtected = Sheet()->OptionsProtection().Protected();
  PopulateList();
  UpdateActions();
  LoadReference();
}

// Reads the name through the item's pointer, so the name must still exist. The column order has to
// match the header labels in ApplyLocalization.
void ThxSpreadSheetDefinedNameManagerDialogForm::UpdateItem(QTreeWidgetItem* AItem)
{
  ThxSpreadSheetDefinedName* name = NameOf(AItem);
  AItem->setText(0, name->Caption());
  AItem->setText(1, name->ValueAsText());
  AItem->setText(2, name->Reference());
  AItem->setText(3, name->Scope() ? name->Scope()->Caption() : Text(shxDefinedNameManagerDialogWorkbook));
  AItem->setText(4, name->Comment());
}

// Takes all rows out, sorts them and puts them back. Since texts are compared, "10" comes before
// "9", and since the order is ordinal, "Zoo" (Z is 90) comes before "apple" (a is 97).
void ThxSpreadSheetDefinedNameManagerDialogForm::SortItems()
{
  // Ordinal comparison of the column's texts; equal texts keep their order.
  const int column = FSortColumnIndex;
  const bool descending = FSortDescending;
  QList<QTreeWidgetItem*> items;
  while (lvDefinedNames->topLevelItemCount() > 0) items << lvDefinedNames->takeTopLevelItem(0);
  std::stable_sort(items.begin(), items.end(), [column, descending](QTreeWidgetItem* A, QTreeWidgetItem* B) {
    const int order = A->text(column).compare(B->text(column), Qt::CaseSensitive);
    // Descending swaps the test instead of reversing the result, so that rows with equal texts
    // keep their order in both directions.
    return descending ? order > 0 : order < 0;
  });
  lvDefinedNames->addTopLevelItems(items);
  lvDefinedNames->header()->setSortIndicatorShown(true);
  lvDefinedNames->header()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Rebuilds the rows and selects the same name again if it is still there.
void ThxSpreadSheetDefinedNameManagerDialogForm::PopulateList()
{
  // May point to a name that has just been deleted. It is compared with the new rows' pointers
  // further down and never dereferenced.
  ThxSpreadSheetDefinedName* selected = SelectedName();
  // The earlier value is put back at the end, because this also runs inside AttachToSheet, where
  // the flag is already set and must stay so.
  const bool loading = FLoading;
  FLoading = true;
  lvDefinedNames->clear();
  ThxSpreadSheetDefinedNames& names = SpreadSheet()->DefinedNames();
  QList<QTreeWidgetItem*> items;
  items.reserve(names.Count());
  for (int i = 0; i < names.Count(); ++i) {
    // A hidden name (an ODS database range) works in formulas but is no name the user manages.
    if (names.GetName(i)->Hidden()) continue;
    auto* item = new QTreeWidgetItem;
    item->setData(0, RoleName, QVariant::fromValue(static_cast<void*>(names.GetName(i))));
    UpdateItem(item);
    items << item;
  }
  lvDefinedNames->addTopLevelItems(items);
  SortItems();
  // Done after sorting, since taking the rows out of the tree drops their selection.
  for (int i = 0; i < lvDefinedNames->topLevelItemCount(); ++i)
    if (NameOf(lvDefinedNames->topLevelItem(i)) == selected) lvDefinedNames->setCurrentItem(lvDefinedNames->topLevelItem(i));
  FLoading = loading;
}

void ThxSpreadSheetDefinedNameManagerDialogForm::RefreshItems()
{
  for (int i = 0; i < lvDefinedNames->topLevelItemCount(); ++i) UpdateItem(lvDefinedNames->topLevelItem(i));
}

// Null when no row or more than one is selected; editing and the reference field need exactly one
// name.
ThxSpreadSheetDefinedName* ThxSpreadSheetDefinedNameManagerDialogForm::SelectedName() const
{
  const QList<QTreeWidgetItem*> selected = lvDefinedNames->selectedItems();
  return selected.size() == 1 ? NameOf(selected.front()) : nullptr;
}

std::vector<ThxSpreadSheetDefinedName*> ThxSpreadSheetDefinedNameManagerDialogForm::SelectedNames() const
{
  std::vector<ThxSpreadSheetDefinedName*> result;
  for (int i = 0; i < lvDefinedNames->topLevelItemCount(); ++i)
    if (QTreeWidgetItem* item = lvDefinedNames->topLevelItem(i); item->isSelected()) result.push_back(NameOf(item));
  return result;
}

// Has to be called after each change of the selection or of FReferenceModified, as the buttons do
// not follow these by themselves.
void ThxSpreadSheetDefinedNameManagerDialogForm::UpdateActions()
{
  const bool one = SelectedName() != nullptr;
  btnCreate->setEnabled(!FIsProtected);
  btnDelete->setEnabled(!FIsProtected && !lvDefinedNames->selectedItems().isEmpty());
  btnEdit->setEnabled(!FIsProtected && one);
  beReference->setEnabled(!FIsProtected && one);
  btnApplyReference->setEnabled(!FIsProtected && FReferenceModified && one);
  btnRejectReference->setEnabled(!FIsProtected && FReferenceModified && one);
}

// Shows the selected name's reference, or nothing, and drops a pending edit. FLoading keeps the
// textChanged handler from taking the new text for the user's.
void ThxSpreadSheetDefinedNameManagerDialogForm::LoadReference()
{
  const bool loading = FLoading;
  FLoading = true;
  ThxSpreadSheetDefinedName* name = SelectedName();
  beReference->setText(name ? name->Reference() : QString());
  FReferenceModified = false;
  FLoading = loading;
  UpdateActions();
}

// Writes the edited text to the selected name as one history action and throws when it is refused.
// A changed text is read from the cell that was active on opening; an unchanged one keeps the
// name's base cell.
void ThxSpreadSheetDefinedNameManagerDialogForm::ApplyReference()
{
  ThxSpreadSheetDefinedName* name = SelectedName();
  if (!name) return;
  FReferenceModified = false;
  ThxSpreadSheetHistory* history = RecordingHistory(SpreadSheet());
  std::unique_ptr<ThxSpreadSheetHistoryActionScope> action;
  if (history)
    action = std::make_unique<ThxSpreadSheetHistoryActionScope>(*history, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryChangeDefinedNameAction>());
  try {
    if (!hxSpreadSheetSameText(beReference->text(), name->Reference())) name->SetBaseCell(ActiveCell());
    name->SetReference(beReference->text());
  } catch (...) {
    // The typed text counts as pending again, so DataChanged does not overwrite it and the user
    // can correct or reject it.
    FReferenceModified = true;
    if (action) action->Cancel();
    UpdateActions();
    throw;
  }
  UpdateActions();
}

void ThxSpreadSheetDefinedNameManagerDialogForm::RejectReference() { LoadReference(); }

// Asks about an edited but unapplied reference before something else happens: Yes applies it and
// shows any error, No loads the name's own reference again.
void ThxSpreadSheetDefinedNameManagerDialogForm::CheckPendingReference()
{
  if (!FReferenceModified) return;
  if (Confirm()(this, Text(shxDefinedNameManagerDialogSaveConfirmation)))
    RunShowingErrors(this, [this] { ApplyReference(); });
  else
    RejectReference();
}

// Opens the edit dialog in place of the manager, one at a time; null creates a name. It also does
// nothing once the workbook is gone.
void ThxSpreadSheetDefinedNameManagerDialogForm::ShowEditDialog(ThxSpreadSheetDefinedName* ADefinedName)
{
  if (FEditDialog || !SpreadSheet()) return;
  FEditDialog = new ThxSpreadSheetDefinedNameEditDialogForm(parentWidget());
  // Connected to the deletion rather than to accept, so the manager comes back after Cancel or
  // closing the window as well.
  connect(FEditDialog, &QObject::destroyed, this, [this] {
    FEditDialog = nullptr;
    show();
  });
  FEditDialog->Initialize(SpreadSheet(), ADefinedName);
  hide();
  FEditDialog->show();
}

// The names are collected before anything is deleted, because each deletion may lead to
// DataChanged rebuilding the rows. The question comes before the history action, so a refusal
// leaves no empty undo step.
void ThxSpreadSheetDefinedNameManagerDialogForm::DeleteSelected()
{
  const std::vector<ThxSpreadSheetDefinedName*> names = SelectedNames();
  if (names.empty() || FIsProtected) return;
  const QString question = names.size() == 1
                             ? Text(shxDefinedNameManagerDialogDeleteSelectedNameConfirmation).replace(QStringLiteral("%s"), names.front()->Caption())
                             : Text(shxDefinedNameManagerDialogDeleteSelectedNamesConfirmation);
  if (!Confirm()(this, question)) return;
  ThxSpreadSheetUpdate update(*SpreadSheet());
  ThxSpreadSheetHistory* history = RecordingHistory(SpreadSheet());
  std::unique_ptr<ThxSpreadSheetHistoryActionScope> action;
  if (history)
    action = std::make_unique<ThxSpreadSheetHistoryActionScope>(*history, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryDeleteDefinedNameAction>());
  // The index is looked up afresh for each name, since deleting shifts the ones behind it: of
  // names at 1 and 3, the second is at 2 once the first has gone.
  ThxSpreadSheetDefinedNames& list = SpreadSheet()->DefinedNames();
  // Each name records its going itself, in this one step.
  for (ThxSpreadSheetDefinedName* name : names) list.Delete(static_cast<ThxSpreadSheetObjectList&>(list).IndexOf(name));
}

// A click on the current column flips the direction, and another column starts ascending. From the
// initial state, column 0 gives descending and a following click on column 2 gives ascending.
void ThxSpreadSheetDefinedNameManagerDialogForm::SortBy(int AColumn)
{
  FSortDescending = AColumn == FSortColumnIndex ? !FSortDescending : false;
  FSortColumnIndex = AColumn;
  SortItems();
}

void ThxSpreadSheetDefinedNameManagerDialogForm::DefinedNamesChanged(ThxCustomSpreadSheet* Sender) { DataChanged(Sender); }

// Brings the list up to date after a change in the workbook. When it shows the same names, the
// texts are rewritten in place, which keeps rows, selection and scrolling; otherwise it is
// rebuilt.
void ThxSpreadSheetDefinedNameManagerDialogForm::DataChanged(ThxCustomSpreadSheet* Sender)
{
  if (Sender != SpreadSheet()) return;
  ThxSpreadSheetDefinedNames& names = SpreadSheet()->DefinedNames();
  int shown = 0;
  for (int i = 0; i < names.Count(); ++i)
    if (!names.GetName(i)->Hidden()) ++shown;
  // Equal counts are not enough. If B is deleted and C added to a list of A and B, both counts are
  // 2, but C is not found among the rows and the list is rebuilt.
  bool same = shown == lvDefinedNames->topLevelItemCount();
  if (same) {
    std::vector<ThxSpreadSheetDefinedName*> listed;
    for (int i = 0; i < lvDefinedNames->topLevelItemCount(); ++i) listed.push_back(NameOf(lvDefinedNames->topLevelItem(i)));
    // Sorted by address for the binary search. The pointers are not dereferenced, since some may
    // belong to deleted names.
    std::sort(listed.begin(), listed.end());
    for (int i = 0; same && i < names.Count(); ++i)
      same = names.GetName(i)->Hidden() || std::binary_search(listed.begin(), listed.end(), names.GetName(i));
  }
  if (same)
    RefreshItems();
  else
    PopulateList();
  // A reference the user is still editing is left alone; otherwise the field follows the name's
  // new text.
  if (!FLoading && !FReferenceModified) LoadReference();
  UpdateActions();
}

// Settles a pending reference while the window is still open. QDialog's own handler then calls
// reject, whose check asks nothing more once the edit has been applied or dropped.
void ThxSpreadSheetDefinedNameManagerDialogForm::closeEvent(QCloseEvent* AEvent)
{
  CheckPendingReference();
  QDialog::closeEvent(AEvent);
}

// Escape comes here without a close event, so the pending reference has to be checked here too.
void ThxSpreadSheetDefinedNameManagerDialogForm::reject()
{
  CheckPendingReference();
  QDialog::reject();
}

// Shows the manager, creating it when none is open. ASpreadSheet is used just for creating: an
// existing manager comes to the front with the workbook it was attached to. Without an active
// table sheet no manager is made.
void hxSpreadSheetExecuteDefinedNameManagerDialog(ThxCustomSpreadSheet* ASpreadSheet)
{
  if (!ASpreadSheet) return;
  if (!GManager) {
    ThxSpreadSheetTableView* sheet = ASpreadSheet->ActiveSheetAsTable();
    if (!sheet) return;
    GManager = new ThxSpreadSheetDefinedNameManagerDialogForm(hxSpreadSheetDialogOwner(ASpreadSheet));
    GManager->AttachToSheet(sheet);
  }
  GManager->show();
  GManager->raise();
}

// The destructor clears GManager, so calling this again, or with no manager open, deletes a null
// pointer, which does nothing.
void hxSpreadSheetFreeDefinedNameManagerDialog() { delete GManager; }
