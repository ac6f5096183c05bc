/*
 * Writes displayed cell texts either padded into columns or split by a separator. An empty
 * separator chooses padding, and then the rows are walked twice: once to measure each output
 * column, once to write. Both passes use the base class's column numbers, so hidden columns take
 * no part in either.
 */
#include "spreadsheet/formats/text/txt_format.h"

#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"

#include <algorithm>

ThxSpreadSheetTXTFormatSettings& hxSpreadSheetTXTDefaultSettings()
{
  static ThxSpreadSheetTXTFormatSettings settings;
  return settings;
}

ThxSpreadSheetTXTWriter::ThxSpreadSheetTXTWriter(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream)
  : ThxSpreadSheetCustomTextFormatWriter(ASpreadSheet, AStream), FSettings(hxSpreadSheetTXTDefaultSettings())
{
}

void ThxSpreadSheetTXTWriter::Initialize(ThxSpreadSheetTableView* AView, const TRect& AArea)
{
  ThxSpreadSheetCustomTextFormatWriter::Initialize(AView, AArea);
  // Settings must be complete before this call: the encoding is read in the base step and the
  // separator decides the layout here.
  FAlignCells = FSettings.Separator.isEmpty();
  SetAlignColumns(true);
}

void ThxSpreadSheetTXTWriter::WriteRows()
{
  // Has to precede the first row, whose padding may depend on a longer text further down.
  if (FAlignCells) CalculateColumnWidths();
  ThxSpreadSheetCustomTextFormatWriter::WriteRows();
}

void ThxSpreadSheetTXTWriter::CalculateColumnWidths()
{
  const TRect& area = TableViewArea();
  // Columns that hold no text keep width 0 and come out as the two-space gap alone.
  FColumnWidths.assign(std::size_t(area.Right - area.Left + 2), 0);
  const auto candidate = [&](int AColumnIndex, int AWidth) {
    int number = 0;
    if (TryGetColumnNumber(AColumnIndex, number))
      FColumnWidths[std::size_t(number)] = std::max(FColumnWidths[std::size_t(number)], AWidth);
  };
  const ThxSpreadSheetTableRows& rows = TableView()->Rows();
  const ThxSpreadSheetMergedCellList& merged = TableView()->MergedCells();
  for (int p = rows.LowerBound(area.Top); p < rows.Count(); ++p) {
    auto* row = static_cast<ThxSpreadSheetTableRow*>(rows.ItemAt(p));
    if (row->Index() > area.Bottom) break;
    if (!IsRowWritten(row)) continue;
    row->Cells()->ForEachInRange(area.Left, area.Right, [&](ThxSpreadSheetCell* ACell) {
      int number = 0;
      if (!TryGetColumnNumber(ACell->Index(), number)) return;
      if (const ThxSpreadSheetMergedCell* cell = merged.Count() ? merged.FindCell(row->Index(), ACell->Index()) : nullptr) {
        const TRect& mergedArea = cell->Area();
        // Only the top left cell of a merged area is measured; the others add nothing to the
        // widths.
        if (mergedArea.Left == ACell->Index() && mergedArea.Top == row->Index()) {
          // The text is shared evenly over the merged columns, rounded down: 10 characters over 3
          // columns ask for 3 each. Columns outside the written area still count in the division.
          const int width = int(ACell->DisplayTextOnce().size()) / (mergedArea.Right - mergedArea.Left + 1);
          for (int column = std::max(mergedArea.Left, area.Left); column <= std::min(mergedArea.Right, area.Right); ++column)
            candidate(column, width);
        }
      } else
        candidate(ACell->Index(), int(ACell->DisplayTextOnce().size()));
      // WriteCell asks for the text again later, so dropping it here trades time for memory.
      if (ReduceMemoryUse()) ACell->Dormant();
    });
  }
}

void ThxSpreadSheetTXTWriter::WriteCell(int /*ARowNumber*/, int AColumnNumber, ThxSpreadSheetCell* ACell, int AColumnIndex,
                                        int /*ARowIndex*/)
{
  WriteString(FSettings.BeginString);
  QString text;
  if (ACell) text = ACell->DisplayTextOnce();
  WriteString(text);
  WriteString(FSettings.EndString);
  if (AColumnIndex < TableViewArea().Right) WriteString(FSettings.Separator);
  // Pads to the column width plus a gap of two: width 8 and a text of 5 give 5 spaces. A merged
  // text can be longer than its column (3 - 10 + 2 = -5), and then no space is written.
  if (FAlignCells && AColumnNumber >= 0 && std::size_t(AColumnNumber) < FColumnWidths.size())
    WriteString(u" ", FColumnWidths[std::size_t(AColumnNumber)] - int(text.size()) + 2);
}

ThxSpreadSheetCustomWriterClass ThxSpreadSheetTXTFormat::GetWriter() const { return &hxSpreadSheetCreateWriter<ThxSpreadSheetTXTWriter>; }
