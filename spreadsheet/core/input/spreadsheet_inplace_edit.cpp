#include "spreadsheet/core/input/spreadsheet_inplace_edit.h"

#include "spreadsheet/core/input/spreadsheet_editing_controller.h"
#include "spreadsheet/core/input/spreadsheet_table_view_controller.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_engine_services.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_format_settings.h"

#include "platform/core/resource_strings.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTextDocument>
#include <QTextCharFormat>
#include <QTimer>
#include <QListWidget>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace {

bool IsDelimiter(QChar AChar)
{
  if (IhxSpreadSheetFormulaEngine* engine = hxSpreadSheetFormulaEngine()) return engine->IsFormulaDelimiter(AChar);
  return AChar.isSpace() || QStringLiteral("(){},;=+-*/^&<>:%").contains(AChar);
}

}  // namespace

QString hxSpreadSheetAutoCompleteWord(const QString& AText, int ACaretPosition)
{
  if (!AText.startsWith(u'=')) return QString();
  const int caret = std::clamp(ACaretPosition, 0, int(AText.size()));
  int start = caret;
  while (start > 0 && !IsDelimiter(AText[start - 1])) --start;
  return AText.mid(start, caret - start);
}

std::vector<ThxSpreadSheetAutoCompleteItem> hxSpreadSheetAutoCompleteSuggestions(ThxCustomSpreadSheet* ASpreadSheet,
                                                                                 const QString& AWord)
{
  std::vector<ThxSpreadSheetAutoCompleteItem> result;
  if (AWord.isEmpty()) return result;
  if (ASpreadSheet) {
    ThxSpreadSheetDefinedNames& names = ASpreadSheet->DefinedNames();
    ThxSpreadSheetCustomView* active = ASpreadSheet->ActiveSheet();
    for (int i = 0; i < names.Count(); ++i) {
      ThxSpreadSheetDefinedName* name = names.GetName(i);
      if (!name || name->Hidden() || (name->Scope() && name->Scope() != active)) continue;
      if (name->Caption().startsWith(AWord, Qt::CaseInsensitive)) result.push_back({name->Caption(), false, name->Comment()});
    }
  }
  if (IhxSpreadSheetFormulaEngine* engine = hxSpreadSheetFormulaEngine()) {
    for (int i = 0; i < engine->FunctionCount(); ++i) {
      if (!engine->FunctionIsImplemented(i)) continue;
      const QString name = engine->FunctionName(i);
      if (!name.startsWith(AWord, Qt::CaseInsensitive)) continue;
      const hxResourceString* description = engine->FunctionDescription(i);
      result.push_back({name, true, description ? hxCoreLoadLocalizedResString(*description) : QString()});
    }
  }
  std::stable_sort(result.begin(), result.end(), [](const ThxSpreadSheetAutoCompleteItem& A, const ThxSpreadSheetAutoCompleteItem& B) {
    return QString::compare(A.Text, B.Text, Qt::CaseInsensitive) < 0;
  });
  return result;
}

// ---------------------------------------------------------------------------------------------

ThxSpreadSheetInplaceEdit::ThxSpreadSheetInplaceEdit(ThxSpreadSheetTableViewEditingController* AController, QWidget* AParent)
  : QTextEdit(AParent), FController(AController)
{
  setAcceptRichText(false);
  setFrameStyle(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QTextEdit::NoWrap);
  setTabChangesFocus(false);
  document()->setDocumentMargin(1);
  hide();
  connect(this, &QTextEdit::textChanged, this, [this] { TextChanged(); });
}

ThxSpreadSheetInplaceEdit::~ThxSpreadSheetInplaceEdit() = default;

void ThxSpreadSheetInplaceEdit::SetTextSilently(const QString& AText)
{
  ++FLockChanges;
  setPlainText(AText);
  FRichText = false;
  --FLockChanges;
  SetCaretPosition(int(AText.size()));
}

namespace {

QTextCharFormat CharFormatOf(const ThxFormattedTextCharProps& AProps)
{
  QTextCharFormat format;
  format.setFontFamilies({AProps.FontName});
  format.setFontPointSize(AProps.Size);
  format.setFontWeight(AProps.Style.Contains(fsBold) ? QFont::Bold : QFont::Normal);
  format.setFontItalic(AProps.Style.Contains(fsItalic));
  format.setFontUnderline(AProps.Style.Contains(fsUnderline));
  format.setFontStrikeOut(AProps.Style.Contains(fsStrikeOut));
  if (hxIsValidColor(AProps.Color)) format.setForeground(hxColorToQColor(hxColorToRGB(AProps.Color)));
  format.setVerticalAlignment(AProps.Script == ftsSuperscript ? QTextCharFormat::AlignSuperScript
                              : AProps.Script == ftsSubscript ? QTextCharFormat::AlignSubScript
                                                              : QTextCharFormat::AlignNormal);
  return format;
}

ThxFormattedTextCharProps PropsOf(const QTextCharFormat& AFormat, ThxFormattedTextCharProps AProps)
{
  if (AFormat.hasProperty(QTextFormat::FontFamilies)) {
    const QStringList families = AFormat.fontFamilies().toStringList();
    if (!families.isEmpty()) AProps.FontName = families.first();
  }
  if (AFormat.hasProperty(QTextFormat::FontPointSize)) AProps.Size = std::max(1, qRound(AFormat.fontPointSize()));
  auto style = [&](TFontStyle AStyle, bool AOn) {
    if (AOn) AProps.Style.Include(AStyle);
    else AProps.Style.Exclude(AStyle);
  };
  if (AFormat.hasProperty(QTextFormat::FontWeight)) style(fsBold, AFormat.fontWeight() >= QFont::Bold);
  if (AFormat.hasProperty(QTextFormat::FontItalic)) style(fsItalic, AFormat.fontItalic());
  if (AFormat.hasProperty(QTextFormat::TextUnderlineStyle) || AFormat.hasProperty(QTextFormat::FontUnderline))
    style(fsUnderline, AFormat.fontUnderline());
  if (AFormat.hasProperty(QTextFormat::FontStrikeOut)) style(fsStrikeOut, AFormat.fontStrikeOut());
  if (AFormat.hasProperty(QTextFormat::ForegroundBrush)) {
    const QColor c = AFormat.foreground().color();
    AProps.Color = hxRGB(c.red(), c.green(), c.blue());
  }
  if (AFormat.hasProperty(QTextFormat::TextVerticalAlignment))
    AProps.Script = AFormat.verticalAlignment() == QTextCharFormat::AlignSuperScript ? ftsSuperscript
                    : AFormat.verticalAlignment() == QTextCharFormat::AlignSubScript ? ftsSubscript
                                                                                      : ftsNone;
  return AProps;
}

}  // namespace

void ThxSpreadSheetInplaceEdit::SetFormattedTextSilently(const ThxFormattedText& AText)
{
  ++FLockChanges;
  setPlainText(AText.Text());
  QTextCursor cursor(document());
  for (const ThxFormattedTextSpan& span : AText.Spans()) {
    cursor.setPosition(span.Start);
    cursor.setPosition(span.Start + span.Length, QTextCursor::KeepAnchor);
    cursor.setCharFormat(CharFormatOf(span.Props));
  }
  FRichText = true;
  --FLockChanges;
  SetCaretPosition(int(AText.Text().size()));
}

ThxFormattedText ThxSpreadSheetInplaceEdit::FormattedText(const ThxFormattedTextCharProps& ADefault) const
{
  ThxFormattedText result;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    if (block != document()->begin()) result.Append(QStringLiteral("\n"), PropsOf(block.charFormat(), ADefault));
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.isValid()) result.Append(fragment.text(), PropsOf(fragment.charFormat(), ADefault));
    }
  }
  return result;
}

void ThxSpreadSheetInplaceEdit::ToggleFontStyle(TFontStyle AStyle)
{
  QTextCursor cursor = textCursor();
  const QTextCharFormat current = cursor.charFormat();
  QTextCharFormat change;
  switch (AStyle) {
  case fsBold: change.setFontWeight(current.fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold); break;
  case fsItalic: change.setFontItalic(!current.fontItalic()); break;
  case fsUnderline: change.setFontUnderline(!current.fontUnderline()); break;
  case fsStrikeOut: change.setFontStrikeOut(!current.fontStrikeOut()); break;
  default: return;
  }
  if (cursor.hasSelection()) cursor.mergeCharFormat(change);
  else mergeCurrentCharFormat(change);
  FRichText = true;
}

int ThxSpreadSheetInplaceEdit::CaretPosition() const { return textCursor().position(); }

void ThxSpreadSheetInplaceEdit::SetCaretPosition(int APosition)
{
  QTextCursor cursor = textCursor();
  cursor.setPosition(std::clamp(APosition, 0, int(toPlainText().size())));
  setTextCursor(cursor);
}

bool ThxSpreadSheetInplaceEdit::IsFormula() const { return toPlainText().startsWith(u'='); }

void ThxSpreadSheetInplaceEdit::TextChanged()
{
  if (FLockChanges > 0) return;
  UpdateAutoComplete();
  if (FController) FController->EditChanged();
}

// ---------------------------------------------------------------------------------------------
// Auto-complete

bool ThxSpreadSheetInplaceEdit::IsAutoCompleteOpen() const { return FAutoCompleteWindow && FAutoCompleteWindow->isVisible(); }

QStringList ThxSpreadSheetInplaceEdit::AutoCompleteEntries() const
{
  QStringList result;
  if (IsAutoCompleteOpen())
    for (const ThxSpreadSheetAutoCompleteItem& item : FAutoCompleteItems) result << item.Text;
  return result;
}

int ThxSpreadSheetInplaceEdit::AutoCompleteSelectedIndex() const
{
  return IsAutoCompleteOpen() ? FAutoCompleteWindow->currentRow() : -1;
}

void ThxSpreadSheetInplaceEdit::CloseAutoComplete()
{
  if (FAutoCompleteWindow) FAutoCompleteWindow->hide();
  FAutoCompleteItems.clear();
  FSearchText.clear();
}

void ThxSpreadSheetInplaceEdit::UpdateAutoComplete()
{
  ThxCustomSpreadSheet* spreadSheet = FController ? FController->SpreadSheet() : nullptr;
  const QString word = IsFormula() ? hxSpreadSheetAutoCompleteWord(toPlainText(), CaretPosition()) : QString();
  if (word.isEmpty() || (spreadSheet && !spreadSheet->OptionsBehavior().FormulaAutoComplete())) {
    CloseAutoComplete();
    return;
  }
  FAutoCompleteItems = hxSpreadSheetAutoCompleteSuggestions(spreadSheet, word);
  if (FAutoCompleteItems.empty()) {
    CloseAutoComplete();
    return;
  }
  FSearchText = word;
  if (!FAutoCompleteWindow) {
    // A window of its own that never takes the keyboard focus from the editor.
    FAutoCompleteWindow = std::make_unique<QListWidget>();
    FAutoCompleteWindow->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    FAutoCompleteWindow->setAttribute(Qt::WA_ShowWithoutActivating);
    FAutoCompleteWindow->setFocusPolicy(Qt::NoFocus);
    connect(FAutoCompleteWindow.get(), &QListWidget::itemClicked, this, [this] { AcceptAutoComplete(); });
  }
  const bool showHint = !spreadSheet || spreadSheet->OptionsBehavior().FormulaAutoCompleteShowHint();
  FAutoCompleteWindow->setFont(font());
  FAutoCompleteWindow->clear();
  for (const ThxSpreadSheetAutoCompleteItem& item : FAutoCompleteItems) {
    auto* entry = new QListWidgetItem(item.Text, FAutoCompleteWindow.get());
    if (showHint && !item.Description.isEmpty()) entry->setToolTip(item.Description);
  }
  FAutoCompleteWindow->setCurrentRow(0);
  const int rowHeight = std::max(1, FAutoCompleteWindow->sizeHintForRow(0));
  const int rows = std::min<int>(AutoCompleteRowCount, int(FAutoCompleteItems.size()));
  const int width = std::max(FAutoCompleteWindow->sizeHintForColumn(0) + 2 + 2 * FAutoCompleteWindow->frameWidth() +
                                 FAutoCompleteWindow->verticalScrollBar()->sizeHint().width(),
                             120);
  FAutoCompleteWindow->resize(width, rowHeight * rows + 2 + 2 * FAutoCompleteWindow->frameWidth());
  const QRect caret = cursorRect();
  FAutoCompleteWindow->move(mapToGlobal(QPoint(caret.left(), height())));
  FAutoCompleteWindow->show();
}

bool ThxSpreadSheetInplaceEdit::AcceptAutoComplete()
{
  if (!IsAutoCompleteOpen()) return false;
  const int index = FAutoCompleteWindow->currentRow();
  if (index < 0 || index >= int(FAutoCompleteItems.size())) return false;
  const ThxSpreadSheetAutoCompleteItem item = FAutoCompleteItems[std::size_t(index)];
  const int length = int(FSearchText.size());
  CloseAutoComplete();
  QTextCursor cursor = textCursor();
  cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, length);
  cursor.insertText(item.IsFunction ? item.Text + u'(' : item.Text);
  setTextCursor(cursor);
  CloseAutoComplete();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Keys

void ThxSpreadSheetInplaceEdit::CloseFormulaBrackets()
{
  if (!IsFormula()) return;
  const QString text = toPlainText();
  IhxSpreadSheetFormulaEngine* engine = hxSpreadSheetFormulaEngine();
  const int balance = engine ? engine->GetBracketsBalance(text) : int(text.count(u'(') - text.count(u')'));
  if (balance > 0) SetTextSilently(text + QString(balance, u')'));
}

bool ThxSpreadSheetInplaceEdit::ProcessEnterKey(Qt::KeyboardModifiers AShift)
{
  if (!FController) return false;
  const Qt::KeyboardModifiers shift = AShift & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
  if (shift == Qt::NoModifier || shift == Qt::ShiftModifier) {
    CloseFormulaBrackets();
    ThxSpreadSheetTableViewEditingController* controller = FController;
    if (controller->ApplyEdit(false)) {
      int key = Qt::Key_Return;
      controller->Controller()->KeyDown(key, shift);
    }
  } else if (shift == Qt::ControlModifier) {
    FController->ApplyEdit(false);
  } else if (shift == (Qt::ControlModifier | Qt::ShiftModifier)) {
    FController->ApplyEdit(true);
  } else if (shift == Qt::AltModifier) {
    insertPlainText(QStringLiteral("\n"));
  }
  return true;
}

void ThxSpreadSheetInplaceEdit::keyPressEvent(QKeyEvent* AEvent)
{
  const int key = AEvent->key();
  const Qt::KeyboardModifiers shift = AEvent->modifiers();
  if (key == Qt::Key_Tab && AcceptAutoComplete()) return;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (ProcessEnterKey(shift)) return;
  }
  if (key == Qt::Key_Escape && IsAutoCompleteOpen()) {
    CloseAutoComplete();
    return;
  }
  if ((key == Qt::Key_Up || key == Qt::Key_Down) && IsAutoCompleteOpen()) {
    const int row = FAutoCompleteWindow->currentRow() + (key == Qt::Key_Down ? 1 : -1);
    if (row >= 0 && row < FAutoCompleteWindow->count()) FAutoCompleteWindow->setCurrentRow(row);
    return;
  }
  if ((shift & Qt::ControlModifier) && !(shift & (Qt::ShiftModifier | Qt::AltModifier)) && !IsFormula()) {
    // The font-style keys format the selected characters of a text.
    const TFontStyle style = key == Qt::Key_B   ? fsBold
                             : key == Qt::Key_I ? fsItalic
                             : key == Qt::Key_U ? fsUnderline
                             : key == Qt::Key_5 ? fsStrikeOut
                                                : TFontStyle(-1);
    if (style != TFontStyle(-1)) {
      ToggleFontStyle(style);
      return;
    }
  }
  if (shift & Qt::ControlModifier) {
    // The rich-text shortcuts of the text box never act on a cell's text.
    switch (key) {
      case Qt::Key_1: case Qt::Key_2: case Qt::Key_3: case Qt::Key_4: case Qt::Key_5:
      case Qt::Key_E: case Qt::Key_J: case Qt::Key_L: case Qt::Key_R:
        return;
      case Qt::Key_A:
        if (shift & Qt::ShiftModifier) return;
        break;
      default: break;
    }
  }
  // The numeric keypad's decimal key types the locale's separator.
  if ((shift & Qt::KeypadModifier) && (key == Qt::Key_Period || key == Qt::Key_Comma) && FController) {
    insertPlainText(QString(FController->SpreadSheet()->FormatSettings().DecimalSeparator()));
    return;
  }
  if (FController) {
    int remaining = key;
    FController->EditKeyDown(remaining, shift);
    if (remaining == 0 || !FController->IsEditing()) return;
  }
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return;  // a tab never enters the text
  QTextEdit::keyPressEvent(AEvent);
  AEvent->accept();  // the keys of the cell editor end here
}

void ThxSpreadSheetInplaceEdit::focusOutEvent(QFocusEvent* AEvent)
{
  QTextEdit::focusOutEvent(AEvent);
  CloseAutoComplete();
  // A menu or another window taking the focus for a while leaves the edit open.
  if (AEvent->reason() == Qt::PopupFocusReason || AEvent->reason() == Qt::ActiveWindowFocusReason) return;
  // Once the focus has settled: a control outside the spreadsheet commits the edit; the
  // spreadsheet's own window and its children do not.
  QTimer::singleShot(0, this, [this] {
    if (!FController || !FController->IsEditing() || hasFocus()) return;
    QWidget* focus = QApplication::focusWidget();
    QWidget* host = parentWidget();
    if (!focus || (host && (focus == host || host->isAncestorOf(focus)))) return;
    FController->HideEdit(true);
  });
}
