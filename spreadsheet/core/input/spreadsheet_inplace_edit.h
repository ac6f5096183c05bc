// The editor that opens over the focused cell: a text box with the spreadsheet's own Enter, Tab
// and Esc behaviour, the locale's decimal separator on the numeric keypad, and the formula
// auto-complete list of function and defined names.
#pragma once

#include "platform/core/formatted_text.h"

#include <QStringList>
#include <QTextEdit>

#include <memory>

class QListWidget;
class ThxCustomSpreadSheet;
class ThxSpreadSheetTableViewEditingController;

// One entry of the auto-complete list.
struct ThxSpreadSheetAutoCompleteItem {
  QString Text;
  bool IsFunction = false;
  QString Description;
};

// The word before the caret that the list completes: the text back to the nearest character that
// ends an operand; empty when the text is no formula or the word is empty.
QString hxSpreadSheetAutoCompleteWord(const QString& AText, int ACaretPosition);
// The defined names visible from the active sheet, then the implemented functions, that start
// with AWord ignoring case, sorted.
std::vector<ThxSpreadSheetAutoCompleteItem> hxSpreadSheetAutoCompleteSuggestions(ThxCustomSpreadSheet* ASpreadSheet,
                                                                                 const QString& AWord);

class ThxSpreadSheetInplaceEdit : public QTextEdit {
public:
  // Rows the suggestion list shows at once.
  static constexpr int AutoCompleteRowCount = 12;

  explicit ThxSpreadSheetInplaceEdit(ThxSpreadSheetTableViewEditingController* AController, QWidget* AParent = nullptr);
  ~ThxSpreadSheetInplaceEdit() override;

  ThxSpreadSheetTableViewEditingController* Controller() const { return FController; }
  QString Text() const { return toPlainText(); }
  // Sets the text without change notifications and puts the caret at the end.
  void SetTextSilently(const QString& AText);
  // The same with the runs of a rich-text cell (each run's font, size, colour and styles).
  void SetFormattedTextSilently(const ThxFormattedText& AText);
  // The text with its runs; characters typed without a format of their own take ADefault.
  ThxFormattedText FormattedText(const ThxFormattedTextCharProps& ADefault) const;
  // Whether the text carries runs (it came from a rich-text cell or a style key was used).
  bool IsRichText() const { return FRichText; }
  // Bold, italic, underline or strike-out on the selection (or for what is typed next).
  void ToggleFontStyle(TFontStyle AStyle);
  int CaretPosition() const;
  void SetCaretPosition(int APosition);
  bool IsFormula() const;

  // The suggestion list: open, its entries, the selected one.
  bool IsAutoCompleteOpen() const;
  QStringList AutoCompleteEntries() const;
  int AutoCompleteSelectedIndex() const;
  // Inserts the selected entry ("NAME(" for a function) in place of the word; False without one.
  bool AcceptAutoComplete();
  void CloseAutoComplete();
  void UpdateAutoComplete();

  // A formula's open parentheses closed at its end, as a commit by Enter or Tab does.
  void CloseFormulaBrackets();
  // Enter with its modifiers: commit and move, commit in place, commit as an array formula, or a
  // line break (Alt). Answers whether the key was used.
  bool ProcessEnterKey(Qt::KeyboardModifiers AShift);

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;
  void focusOutEvent(QFocusEvent* AEvent) override;

private:
  void TextChanged();

  ThxSpreadSheetTableViewEditingController* FController;  // not owned
  std::unique_ptr<QListWidget> FAutoCompleteWindow;
  std::vector<ThxSpreadSheetAutoCompleteItem> FAutoCompleteItems;
  QString FSearchText;
  int FLockChanges = 0;
  bool FRichText = false;
};
