/*
 * Keeps the list of cell areas that a formula under edit refers to, and uses it to colour the
 * formula text, to answer hit tests on the sheet and to rewrite a reference in the text. Calculate
 * fills the list from the text, and HighlightReferences and the hit tests then read it. The stored
 * positions fit only the text they were computed from, so ReplaceReference changes text and list
 * together. InsertReference touches the list alone and needs a forced ReplaceReference to follow.
 */
#include "spreadsheet/core/input/spreadsheet_reference_highlighter.h"

#include "spreadsheet/core/input/spreadsheet_editing_controller.h"
#include "spreadsheet/core/input/spreadsheet_inplace_edit.h"
#include "spreadsheet/core/input/spreadsheet_table_view_controller.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/formulas/formula_references.h"
#include "spreadsheet/foundation/spreadsheet_references.h"

#include <QTextCursor>

#include <algorithm>
#include <map>

QColor ThxSpreadSheetTableViewReferenceHighlighter::PaletteColor(int AIndex)
{
  // The low byte is red: 0xED8C5F gives red 0x5F, green 0x8C, blue 0xED. The eighth distinct area
  // wraps round to the first colour.
  const unsigned bgr = BasePalette[AIndex % 7];
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

void ThxSpreadSheetTableViewReferenceHighlighter::Calculate(const QString& AFormulaText)
{
  // Cleared before the checks, so a missing cell or a text without a leading "=" leaves no stale
  // references behind.
  FReferences.clear();
  ThxSpreadSheetCell* cell = FOwner->Cell();
  if (!cell || !AFormulaText.startsWith(u'=')) return;
  ThxSpreadSheetFormulaReferences references;
  references.Initialize(cell, AFormulaText);
  for (int i = 0; i < references.Count(); ++i) {
    const ThxSpreadSheetFormulaReferenceInfo* info = references.Items(i);
    const TRect& a = info->Area();
    const TRect area(std::min(a.Left, a.Right), std::min(a.Top, a.Bottom), std::max(a.Left, a.Right), std::max(a.Top, a.Bottom));
    // Skipped entries take no slot, so an index into FReferences can differ from the parser's
    // index.
    if (area.Left < 0 || area.Top < 0) continue;
    FReferences.push_back({area, info->PositionInText(), info->Length(), QColor()});
  }
  CalculateColors();
}

void ThxSpreadSheetTableViewReferenceHighlighter::CalculateColors()
{
  // Equal areas share a colour; each new area takes the next one.
  std::map<std::tuple<int, int, int, int>, int> colors;
  for (ThxSpreadSheetHighlightedReference& reference : FReferences) {
    const auto key = std::make_tuple(reference.Area.Left, reference.Area.Top, reference.Area.Right, reference.Area.Bottom);
    auto found = colors.find(key);
    // The size is read before the insertion, so numbering starts at 0: areas X, Y, X get 0, 1, 0.
    if (found == colors.end()) found = colors.emplace(key, int(colors.size())).first;
    reference.Color = PaletteColor(found->second);
  }
}

void ThxSpreadSheetTableViewReferenceHighlighter::HighlightReferences()
{
  ThxSpreadSheetInplaceEdit* edit = FOwner->Edit();
  if (!edit) return;
  QList<QTextEdit::ExtraSelection> selections;
  for (const ThxSpreadSheetHighlightedReference& reference : FReferences) {
    QTextEdit::ExtraSelection selection;
    selection.cursor = QTextCursor(edit->document());
    // Text cursors count from 0, while PositionInText counts from 1.
    selection.cursor.setPosition(reference.PositionInText - 1);
    selection.cursor.setPosition(reference.PositionInText - 1 + reference.Length, QTextCursor::KeepAnchor);
    selection.format.setForeground(reference.Color);
    selections << selection;
  }
  // This replaces the previous selections, so an empty list removes the old colours.
  edit->setExtraSelections(selections);
}

QRect ThxSpreadSheetTableViewReferenceHighlighter::DisplayBounds(int AIndex) const
{
  const TRect& area = Reference(AIndex).Area;
  ThxSpreadSheetTableViewController* controller = FOwner->Controller();
  // Two opposite corner cells are enough to span the frame, because the area is normalised.
  return controller->CellBounds(area.Top, area.Left).united(controller->CellBounds(area.Bottom, area.Right));
}

bool ThxSpreadSheetTableViewReferenceHighlighter::HitTest(const TPoint& P, int& AIndex, int& ACorner) const
{
  const QPoint point(P.X, P.Y);
  for (int i = 0; i < Count(); ++i) {
    const QRect bounds = DisplayBounds(i);
    // QRect's right() and bottom() name the last pixel inside, hence the added 1. The array order
    // defines the ACorner values.
    const QPoint corners[4] = {bounds.topLeft(), QPoint(bounds.right() + 1, bounds.top()), QPoint(bounds.left(), bounds.bottom() + 1),
                               bounds.bottomRight() + QPoint(1, 1)};
    // Corners go before the frame, since the handles overlap the frame band. Among overlapping
    // references the earliest in the list wins.
    for (int corner = 0; corner < 4; ++corner) {
      if (QRect(corners[corner] - QPoint(4, 4), QSize(8, 8)).contains(point)) {
        AIndex = i;
        ACorner = corner;
        return true;
      }
    }
    if (bounds.adjusted(-3, -3, 3, 3).contains(point) && !bounds.adjusted(3, 3, -3, -3).contains(point)) {
      AIndex = i;
      ACorner = -1;
      return true;
    }
  }
  return false;
}

void ThxSpreadSheetTableViewReferenceHighlighter::ReplaceReference(int AIndex, const TRect& AArea, bool AForce)
{
  ThxSpreadSheetInplaceEdit* edit = FOwner->Edit();
  if (!edit || AIndex < 0 || AIndex >= Count()) return;
  const TRect area(std::min(AArea.Left, AArea.Right), std::min(AArea.Top, AArea.Bottom), std::max(AArea.Left, AArea.Right),
                   std::max(AArea.Top, AArea.Bottom));
  ThxSpreadSheetHighlightedReference& reference = FReferences[std::size_t(AIndex)];
  // A newly inserted reference already holds its area, so without AForce its text would not be
  // written.
  if (!AForce && area == reference.Area) return;
  const TPoint origin = FOwner->EditPosition();
  const bool r1c1 = FOwner->SpreadSheet()->OptionsView().R1C1Reference();
  const QString referenceText = hxSpreadSheetAreaReferenceFromOrigin(area, r1c1, origin.Y, origin.X);
  QString text = edit->Text();
  const int start = reference.PositionInText - 1;
  text = text.left(start) + referenceText + text.mid(start + reference.Length);
  // In "=A1+B2", turning A1 into "A1:C3" gives start 1 and delta 3, which moves B2 from position 5
  // to 8.
  const int delta = int(referenceText.size()) - reference.Length;
  reference.Area = area;
  reference.Length = int(referenceText.size());
  if (delta != 0)
    for (ThxSpreadSheetHighlightedReference& other : FReferences)
      if (&other != &reference && other.PositionInText > reference.PositionInText) other.PositionInText += delta;
  // The new area may now match another one, or no longer match it, so all colours are assigned
  // again.
  CalculateColors();
  // The new text must be in place before the caret and the highlights, whose positions refer to
  // it.
  edit->SetTextSilently(text);
  edit->SetCaretPosition(start + int(referenceText.size()));
  HighlightReferences();
  FOwner->EditChanged(false);
}

int ThxSpreadSheetTableViewReferenceHighlighter::InsertReference(int APositionInText, const TRect& AArea)
{
  // Relies on the list being ordered by position. With no later entry the new one goes to the end.
  auto position = std::find_if(FReferences.begin(), FReferences.end(),
                               [&](const ThxSpreadSheetHighlightedReference& R) { return R.PositionInText >= APositionInText; });
  const int index = int(position - FReferences.begin());
  // Length 0 makes the following replacement insert text without removing any.
  FReferences.insert(position, {AArea, APositionInText, 0, QColor()});
  CalculateColors();
  return index;
}
