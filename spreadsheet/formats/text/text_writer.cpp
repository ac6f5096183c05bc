/*
 * Turns one sheet area into encoded bytes: Initialize fixes encoding and area, WriteData runs the
 * parts in order, WriteRows and WriteRow walk the sparse row and cell items and fill the gaps, and
 * concrete writers supply WriteCell. All text passes through WriteString into one buffer, which
 * Flush hands to the stream. FUsed, not the size of FBuffer, tells how many bytes are real, so
 * each method that touches the buffer has to keep the two in step.
 */
#include "spreadsheet/formats/text/text_writer.h"

#include "platform/core/streams.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_references.h"

#include <algorithm>

namespace {
constexpr qsizetype DefaultFlushThreshold = 1 << 16;
}

ThxSpreadSheetCustomTextFormatWriter::ThxSpreadSheetCustomTextFormatWriter(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream)
  : ThxSpreadSheetCustomWriter(ASpreadSheet, AStream), FFlushThreshold(DefaultFlushThreshold)
{
}

ThxSpreadSheetCustomTextFormatWriter::~ThxSpreadSheetCustomTextFormatWriter() = default;

std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> ThxSpreadSheetCustomTextFormatWriter::CreateProgressHelper()
{
  return std::make_unique<ThxSpreadSheetCustomFilerProgressHelper>(this, 1);
}

void ThxSpreadSheetCustomTextFormatWriter::Initialize(ThxSpreadSheetTableView* AView, const TRect& AArea)
{
  // The encoding is read once, here and not in the constructor, because GetEncoding is virtual and
  // a derived writer may take it from settings changed after construction.
  FInitialized = true;
  FEncoding = GetEncoding();
  FReduceMemoryUse = SpreadSheet() && SpreadSheet()->State().Contains(sssExporting);
  FTableView = AView;
  FTableViewArea = AArea;
  if (FTableView) {
    const TRect& used = FTableView->Dimensions();
    // Only the right and bottom edges are clipped. With Left 3, Right 10 and a used area ending at
    // column 1, min gives 1 and max brings it back to 3, so one column remains.
    FTableViewArea.Right = std::max(FTableViewArea.Left, std::min(FTableViewArea.Right, used.Right));
    FTableViewArea.Bottom = std::max(FTableViewArea.Top, std::min(FTableViewArea.Bottom, used.Bottom));
  }
}

void ThxSpreadSheetCustomTextFormatWriter::WriteData()
{
  // Initialize is virtual, so a derived writer's own set-up runs here too. Without a spreadsheet
  // the view is null and only preamble, header and footer are written.
  if (!FInitialized)
    Initialize(SpreadSheet() ? SpreadSheet()->ActiveSheetAsTable() : nullptr,
               TRect(0, 0, hxSpreadSheetMaxColumnIndex, hxSpreadSheetMaxRowIndex));
  // Built here and not in Initialize, so that a SetSkipHiddenCells call made between the two still
  // counts.
  BuildColumnNumberMap();
  WritePreamble();
  WriteHeader();
  if (FTableView) WriteContent();
  WriteFooter();
  // Sends the rest that stayed under the threshold; the destructor does not flush, so without this
  // call the tail would be lost.
  Flush();
}

void ThxSpreadSheetCustomTextFormatWriter::BuildColumnNumberMap()
{
  FColumnNumbers.clear();
  if (!FSkipHiddenCells || !FTableView) return;
  // Every column of the area is written but the hidden ones (a column without an item is visible).
  FColumnNumbers.assign(std::size_t(FTableViewArea.Right - FTableViewArea.Left + 1), 0);
  const ThxSpreadSheetTableColumns& columns = FTableView->Columns();
  // The items are taken in index order, which is why the first one past the right edge ends the
  // loop.
  for (int p = columns.LowerBound(FTableViewArea.Left); p < columns.Count(); ++p) {
    const ThxSpreadSheetTableItem* column = columns.ItemAt(p);
    if (column->Index() > FTableViewArea.Right) break;
    if (!column->Visible()) FColumnNumbers[std::size_t(column->Index() - FTableViewArea.Left)] = -1;
  }
  // The second pass numbers the columns left over: for columns 2 to 5 with 3 hidden, the entries
  // 0, -1, 0, 0 become 0, -1, 1, 2.
  int number = 0;
  for (int& entry : FColumnNumbers)
    if (entry >= 0) entry = number++;
}

bool ThxSpreadSheetCustomTextFormatWriter::TryGetColumnNumber(int AColumnIndex, int& AColumnNumber) const
{
  if (AColumnIndex < FTableViewArea.Left || AColumnIndex > FTableViewArea.Right) return false;
  if (!FSkipHiddenCells) {
    AColumnNumber = AColumnIndex - FTableViewArea.Left;
    return true;
  }
  const std::size_t offset = std::size_t(AColumnIndex - FTableViewArea.Left);
  // An empty map, as when there is no view, makes every column count as not written.
  if (offset >= FColumnNumbers.size() || FColumnNumbers[offset] < 0) return false;
  AColumnNumber = FColumnNumbers[offset];
  return true;
}

int ThxSpreadSheetCustomTextFormatWriter::GetRowCount(const TRect& AArea) const
{
  if (AArea.Bottom < AArea.Top) return 0;
  if (!FSkipHiddenCells || !FTableView) return AArea.Bottom - AArea.Top + 1;
  return FTableView->Rows().CountVisibleItems(AArea.Top, AArea.Bottom);
}

int ThxSpreadSheetCustomTextFormatWriter::GetColumnCount(const TRect& AArea) const
{
  if (AArea.Right < AArea.Left) return 0;
  if (!FSkipHiddenCells || !FTableView) return AArea.Right - AArea.Left + 1;
  return FTableView->Columns().CountVisibleItems(AArea.Left, AArea.Right);
}

void ThxSpreadSheetCustomTextFormatWriter::ExtendArea(const TRect& AArea)
{
  // Replaces the area as given, without clipping. The map has to be rebuilt because its offsets
  // count from the left edge.
  FTableViewArea = AArea;
  BuildColumnNumberMap();
}

bool ThxSpreadSheetCustomTextFormatWriter::IsRowWritten(const ThxSpreadSheetTableRow* ARow) const
{
  return !FSkipHiddenCells || ARow->Visible();
}

// ---------------------------------------------------------------------------------------------
// Output

void ThxSpreadSheetCustomTextFormatWriter::WriteString(QStringView AText)
{
  const qsizetype count = AText.size();
  if (count == 0) return;
  // Most pieces are plain ASCII going out as UTF-8: each character is its byte. They are copied
  // into the room left in one pass, which also tells whether any character was not ASCII.
  if (FEncoding == teUTF8 && FBuffer.size() - FUsed >= count) {
    // When a character is not ASCII the bytes just copied are worthless, but FUsed has not moved,
    // so the slower path below overwrites them.
    if (hxTextEncodingCopyAscii(AText, FBuffer.data() + FUsed)) {
      FUsed += count;
      if (FFlushThreshold > 0 && FUsed >= FFlushThreshold) Flush();
      return;
    }
  }
  // Cuts off the spare room first, since the append must land directly behind the last real byte.
  FBuffer.truncate(FUsed);
  hxTextEncodingAppend(FEncoding, AText, FBuffer);
  FUsed = FBuffer.size();
  if (FFlushThreshold > 0 && FUsed >= FFlushThreshold) {
    Flush();
    return;
  }
  // Room for what comes next: at least as much again as is held, and never under 4 KiB.
  if (FBuffer.capacity() - FUsed < std::max<qsizetype>(4096, FUsed)) FBuffer.reserve(2 * FUsed + 4096);
  // Turns the whole capacity into addressable room for the direct copy above. With 1000 bytes held
  // and none spare, the reserve asks for 6096.
  FBuffer.resize(FBuffer.capacity());
}

void ThxSpreadSheetCustomTextFormatWriter::WriteString(QStringView AText, int ACount)
{
  // A zero or negative count writes nothing, and the padding of the TXT writer relies on that.
  for (int i = 0; i < ACount; ++i) WriteString(AText);
}

void ThxSpreadSheetCustomTextFormatWriter::WriteLine(QStringView AText)
{
  WriteString(AText);
  WriteString(u"\r\n");
}

void ThxSpreadSheetCustomTextFormatWriter::Flush()
{
  // WriteBytes receives the whole array, so the unused room has to go first.
  FBuffer.truncate(FUsed);
  if (FBuffer.isEmpty()) return;
  WriteBytes(FBuffer);
  // A fresh block of the usual size: the next piece grows without copying.
  FBuffer = QByteArray();
  FUsed = 0;
  if (FFlushThreshold > 0) {
    // The extra quarter (65536 + 16384 = 81920 bytes) lets a piece that crosses the threshold
    // still be copied directly. With threshold 0 the buffer starts empty and WriteString grows it.
    FBuffer.reserve(FFlushThreshold + FFlushThreshold / 4);
    FBuffer.resize(FBuffer.capacity());
  }
}

void ThxSpreadSheetCustomTextFormatWriter::WriteBytes(const QByteArray& ABytes) { Stream()->WriteBuffer(ABytes); }

void ThxSpreadSheetCustomTextFormatWriter::WritePreamble()
{
  const QByteArray preamble = hxTextEncodingPreamble(FEncoding);
  // The mark is already bytes and must not be encoded again, so it bypasses WriteString.
  FBuffer.truncate(FUsed);
  FBuffer += preamble;
  FUsed = FBuffer.size();
}

// ---------------------------------------------------------------------------------------------
// The walk

void ThxSpreadSheetCustomTextFormatWriter::WriteRows()
{
  ThxSpreadSheetCustomFilerProgressHelper* progress = ProgressHelper();
  if (progress) progress->BeginStage(FTableViewArea.Bottom - FTableViewArea.Top + 1);
  const ThxSpreadSheetTableRows& rows = FTableView->Rows();
  int rowNumber = 0;
  int nextIndex = FTableViewArea.Top;
  // Only row items are visited, so indexes after the last item are not written even when the area
  // reaches further.
  for (int p = rows.LowerBound(FTableViewArea.Top); p < rows.Count(); ++p) {
    auto* row = static_cast<ThxSpreadSheetTableRow*>(rows.ItemAt(p));
    if (row->Index() > FTableViewArea.Bottom) break;
    // Fills the gap before this item. With Top 0 and items at 1 and 3, the latter hidden, rows 0,
    // 1 and 2 are written as numbers 0 to 2, and row 3 uses up no number.
    for (; nextIndex < row->Index(); ++nextIndex) WriteRow(rowNumber++, nextIndex, nullptr);
    if (IsRowWritten(row)) WriteRow(rowNumber++, row->Index(), row);
    // Moves on for a skipped row too; otherwise the next gap would write the hidden row as a
    // missing one.
    nextIndex = row->Index() + 1;
    if (progress) progress->SetTaskNumber(nextIndex - FTableViewArea.Top);
  }
  if (progress) progress->EndStage();
}

void ThxSpreadSheetCustomTextFormatWriter::WriteRow(int ARowNumber, int ARowIndex, ThxSpreadSheetTableRow* ARow)
{
  WriteBeginRow(ARowNumber, ARowIndex, ARow);
  int nextColumn = FTableViewArea.Left;
  int number = 0;
  if (ARow)
    ARow->Cells()->ForEachInRange(FTableViewArea.Left, FTableViewArea.Right, [&](ThxSpreadSheetCell* ACell) {
      // Columns between two cells are passed on as missing cells, so that each later cell keeps
      // its place; hidden ones fail the lookup and are left out.
      for (; nextColumn < ACell->Index(); ++nextColumn)
        if (TryGetColumnNumber(nextColumn, number)) WriteCell(ARowNumber, number, nullptr, nextColumn, ARowIndex);
      if (TryGetColumnNumber(ACell->Index(), number)) {
        WriteCell(ARowNumber, number, ACell, ACell->Index(), ARowIndex);
        if (FReduceMemoryUse) ACell->Dormant();
      }
      nextColumn = ACell->Index() + 1;
    });
  // Without this option a row ends at its last cell, and a missing row gets no cells at all.
  if (FAlignColumns)
    for (; nextColumn <= FTableViewArea.Right; ++nextColumn)
      if (TryGetColumnNumber(nextColumn, number)) WriteCell(ARowNumber, number, nullptr, nextColumn, ARowIndex);
  WriteEndRow(ARowNumber, ARowIndex, ARow);
}

void ThxSpreadSheetCustomTextFormatWriter::WriteBeginRow(int ARowNumber, int /*ARowIndex*/, ThxSpreadSheetTableRow* /*ARow*/)
{
  // Put before the row and not after it, so that the text does not end with a line break.
  if (ARowNumber > 0) WriteString(u"\r\n");
}
