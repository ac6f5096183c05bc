// The worksheet commands that keyboard shortcuts and context menus run but that live in other
// rooms of the model (clipboard transfer, inserting and deleting cells, filling, comments,
// hyperlink editing, sheet protection). Each is a replaceable function: the defaults below do
// what the model can do today and answer "not available" for the rest, and the rooms that build
// a command install theirs at start-up (hxSpreadSheetInputCommands() is process-wide). An empty
// set of paste options means the plain paste.
#pragma once

#include "platform/core/flag_set.h"
#include "platform/core/geometry.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"

#include <functional>

class ThxCustomSpreadSheet;
class ThxSpreadSheetTableView;
class QUrl;
class ThxSpreadSheetHyperlink;


struct ThxSpreadSheetInputCommands {
  using TQuery = std::function<bool(ThxSpreadSheetTableView*)>;
  using TCommand = std::function<void(ThxSpreadSheetTableView*)>;

  // Clipboard (no clipboard transfer by default).
  TQuery CanCutToClipboard;
  TQuery CanCopyToClipboard;
  std::function<bool(ThxSpreadSheetTableView*, ThxSpreadSheetClipboardPasteOptions)> CanPasteFromClipboard;
  TCommand CutToClipboard;
  TCommand CopyToClipboard;
  std::function<void(ThxSpreadSheetTableView*, ThxSpreadSheetClipboardPasteOptions)> PasteFromClipboard;
  // Whether the control put cells on the clipboard (the copy marquee); ClearCopyMarquee empties it.
  std::function<void(ThxCustomSpreadSheet*)> ClearCopyMarquee;

  // Inserting and deleting cells (the shift direction is asked unless whole rows or columns are
  // selected); filling down (True) or right (False).
  TCommand InsertCells;
  TCommand DeleteCells;
  std::function<void(ThxSpreadSheetTableView*, bool AToDown)> FillCells;
  // Fills ATarget from ASource by continuing its series (the fill handle's drag).
  std::function<void(ThxSpreadSheetTableView*, const TRect& ASource, const TRect& ATarget)> FillData;
  // Moves (or with ACopy copies) the cells of ASource so that its top-left lands on ATargetTopLeft
  // (column, row).
  std::function<void(ThxSpreadSheetTableView*, const TRect& ASource, const TPoint& ATargetTopLeft, bool ACopy)> MoveCells;

  // Comments of the focused cell.
  TQuery HasComment;           // the focused cell has a comment
  TQuery IsCommentVisible;     // that comment is shown permanently
  TCommand ToggleCommentVisible;
  TQuery CanEditComment;
  TQuery CanDeleteComments;
  TCommand EditComment;
  TCommand DeleteComments;

  // Hyperlinks: the focused cell's hyperlink (nullptr: none), editing and removing it.
  std::function<ThxSpreadSheetHyperlink*(ThxSpreadSheetTableView*)> FocusedHyperlink;
  TQuery CanEditHyperlinks;
  TQuery CanDeleteHyperlink;
  TCommand EditHyperlink;
  TCommand DeleteHyperlink;
  std::function<void(ThxSpreadSheetTableView*, ThxSpreadSheetHyperlink*)> ExecuteHyperlink;

  // Sheet protection: the protect dialog, and unprotecting with the password when there is one.
  TCommand Protect;
  TCommand Unprotect;

  // Font styles and number formats of the selection (Ctrl and Ctrl+Shift shortcuts).
  std::function<void(ThxSpreadSheetTableView*, int AFontStyle)> ToggleFontStyle;  // 0 bold, 1 italic, 2 underline, 3 strikeout
  std::function<void(ThxSpreadSheetTableView*, int APreset)> SetNumberFormat;     // presets 0..6
  std::function<void(ThxSpreadSheetTableView*, bool AOutline)> SetBorder;

  // History undo and redo of one step.
  std::function<void(ThxCustomSpreadSheet*)> Undo;
  std::function<void(ThxCustomSpreadSheet*)> Redo;
};

// The installed commands; every member is set (with the defaults until a room replaces it).
ThxSpreadSheetInputCommands& hxSpreadSheetInputCommands();
// Puts every command back to its default.
void hxSpreadSheetResetInputCommands();

// ---------------------------------------------------------------------------------------------
// What input handling asks of the user: a message, a confirmation, a line of text. The defaults
// show Qt's standard dialogs; tests and embedding code replace them.

class QString;
struct ThxSpreadSheetInputPrompts {
  // A warning or error message with an OK button.
  std::function<void(const QString& AText)> ShowMessage;
  // OK and Cancel; True for OK.
  std::function<bool(const QString& AText)> Confirm;
  // A one-line input dialog; False when cancelled.
  std::function<bool(const QString& ACaption, const QString& APrompt, QString& AValue)> InputText;
  // Hands a link's target to the desktop (the browser, the mail program, the file's viewer); False
  // when nothing could open it.
  std::function<bool(const QUrl& AUrl)> OpenUrl;
};

ThxSpreadSheetInputPrompts& hxSpreadSheetInputPrompts();
void hxSpreadSheetResetInputPrompts();

// Merges the selection's areas as the user asked for it: when a merged area would keep only one of
// several values, the user is asked first (OK / Cancel), and Cancel leaves the sheet as it was.
void hxSpreadSheetMergeSelectedCells(ThxSpreadSheetTableView* AView);
// Whether merging the selection's areas empties cells that hold values.
bool hxSpreadSheetMergeSelectedDiscardsValues(const ThxSpreadSheetTableView* AView);

// Opens a hyperlink: a place in the workbook is activated, selected and scrolled into view; any other target goes to
// the desktop's URL service (http, https and mailto at once, everything else after confirmation;
// an executable file is never opened).
void hxSpreadSheetExecuteHyperlink(ThxSpreadSheetTableView* AView, ThxSpreadSheetHyperlink* AHyperlink);
