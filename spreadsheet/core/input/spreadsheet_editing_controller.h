// In-place editing of the focused cell of a worksheet: opening the editor (by F2, by typing, by a
// double click, with the text of the cell above), the keys of the open editor, undo and redo
// inside it, and writing the accepted text into the cell.
//
// A commit the sheet refuses (a protected cell, part of an array formula, a formula that is too
// long) keeps the editor open with the typed text and shows the message; nothing typed is lost.
#pragma once

#include "platform/core/geometry.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <Qt>

#include <memory>

class QWidget;
class ThxCustomSpreadSheet;
class ThxSpreadSheetCell;
class ThxSpreadSheetInplaceEdit;
class ThxSpreadSheetTableView;
class ThxSpreadSheetTableViewController;
class ThxSpreadSheetTableViewReferenceHighlighter;

class ThxSpreadSheetTableViewEditingController {
public:
  explicit ThxSpreadSheetTableViewEditingController(ThxSpreadSheetTableViewController* AOwner);
  ~ThxSpreadSheetTableViewEditingController();
  ThxSpreadSheetTableViewEditingController(const ThxSpreadSheetTableViewEditingController&) = delete;
  ThxSpreadSheetTableViewEditingController& operator=(const ThxSpreadSheetTableViewEditingController&) = delete;

  ThxSpreadSheetTableViewController* Controller() const { return FOwner; }
  // The coloured references of the formula being edited.
  ThxSpreadSheetTableViewReferenceHighlighter& ReferenceHighlighter() const { return *FReferenceHighlighter; }
  ThxSpreadSheetTableView* View() const;
  ThxCustomSpreadSheet* SpreadSheet() const;
  // The existing cell being edited, else the focused cell (the top-left of its merge), or nullptr.
  ThxSpreadSheetCell* Cell() const;
  // Where the editor opened (the focused cell then; the selection may move on before the commit).
  TPoint EditPosition() const;
  bool IsEditing() const { return FEditing; }
  // The editor while editing, else nullptr.
  ThxSpreadSheetInplaceEdit* Edit() const;
  bool ReplacementMode() const { return FReplacementMode; }
  // The text the editor opened with.
  const QString& EditValue() const { return FEditValue; }

  // Opening. Each raises EhxSpreadSheetProtectionError for a cell the user may not change (no
  // editor opens then). ShowEdit without text opens with the cell's own text.
  void ShowEdit();
  void ShowEdit(const QString& AValue);
  void ShowEditByKey(QChar AKey);
  // Opens empty in replacement mode for an input method's composition (the editor takes it).
  void ShowEditByComposition();
  void ShowEditWithCellAboveText(bool AAsFormula);
  // A double click: replacement mode on an empty cell, else the caret goes to the character at
  // AHostPosition (a point of the host window).
  void ShowEditByMouse(const QPoint& AHostPosition);

  // Closes the editor; with AAccept the text is written first. A refused write keeps the editor
  // open with its text, shows the message and answers False.
  bool HideEdit(bool AAccept);
  // Ctrl+Enter (False) and Ctrl+Shift+Enter (True, as an array formula over the selection).
  bool ApplyEdit(bool AIsArrayFormula);

  // The current text of the editor.
  QString EditingText() const;
  // The text a cell is edited with: an array formula's or a formula's text, else its value as text.
  static QString GetCellEditText(ThxSpreadSheetCell* ACell);
  // Editing a formula whose caret stands after an operator, a bracket or a separator: a click on
  // a cell then inserts a reference.
  bool IsReferenceExpected() const;

  // Undo and redo inside the editor.
  bool CanUndo() const;
  bool CanRedo() const;
  void Undo();
  void Redo();

  // A key of the open editor that the editor did not use itself; AKey := 0 when consumed.
  void EditKeyDown(int& AKey, Qt::KeyboardModifiers AShift);
  // The editor's text changed (the references are found again unless the change came from them).
  void EditChanged(bool ARecalculateReferences = true);
  // Repositions the editor over the focused cell.
  void UpdateEditBounds();

protected:
  bool PrepareEditor();
  void AfterShowEdit();
  void ApplyEditValue(const QString& AText);
  // Puts the text into the editor, with the runs of ACell when it holds rich text.
  void SetEditText(ThxSpreadSheetCell* ACell, const QString& AText);
  void CloseEditor();

private:
  ThxSpreadSheetTableViewController* FOwner;  // not owned
  std::unique_ptr<ThxSpreadSheetTableViewReferenceHighlighter> FReferenceHighlighter;
  // The editor is a child of the host window; whichever goes first takes it along.
  QPointer<ThxSpreadSheetInplaceEdit> FEdit;
  QString FEditValue;
  QString FRedoValue;
  bool FHasRedoValue = false;
  bool FEditing = false;
  bool FIsArrayFormula = false;
  bool FIsEditHiding = false;
  bool FReplacementMode = false;
  bool FPlainText = false;  // the editor opened for plain text (OnEditing may say so)
  bool FCanUseCurrentValue = true;
  bool FPreparing = false;
  int FEditRow = -1;
  int FEditColumn = -1;
};
