// The base of every writer that turns one sheet into text: which sheet and area are written, the
// encoding with its byte order mark, the walk over rows and cells with the missing and hidden
// ones, and the hooks each concrete writer fills in.
#pragma once

#include "platform/core/geometry.h"
#include "spreadsheet/core/io/spreadsheet_formats.h"
#include "spreadsheet/formats/text/text_encoding.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class ThxSpreadSheetCell;
class ThxSpreadSheetTableRow;
class ThxSpreadSheetTableView;

class ThxSpreadSheetCustomTextFormatWriter : public ThxSpreadSheetCustomWriter {
public:
  ThxSpreadSheetCustomTextFormatWriter(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream);
  ~ThxSpreadSheetCustomTextFormatWriter() override;

  using ThxSpreadSheetCustomFiler::Initialize;
  // Chooses the encoding and what is written: AArea (column and row indexes) clipped to the
  // sheet's used area, keeping at least one column and one row. WriteData initializes the writer
  // with the active sheet and the whole sheet when nobody did before.
  virtual void Initialize(ThxSpreadSheetTableView* AView, const TRect& AArea);
  // The column-number map, then the preamble, header, content and footer.
  void WriteData() override;

  hxTextEncoding Encoding() const { return FEncoding; }
  ThxSpreadSheetTableView* TableView() const { return FTableView; }
  const TRect& TableViewArea() const { return FTableViewArea; }
  // Hidden rows are skipped and hidden columns left out.
  bool SkipHiddenCells() const { return FSkipHiddenCells; }
  void SetSkipHiddenCells(bool AValue) { FSkipHiddenCells = AValue; }
  // Every written row gets cells up to the area's right edge.
  bool AlignColumns() const { return FAlignColumns; }
  void SetAlignColumns(bool AValue) { FAlignColumns = AValue; }
  // Set while the control exports: every written cell drops its cached display value.
  bool ReduceMemoryUse() const { return FReduceMemoryUse; }

  // The number of rows or columns of an area; only visible ones with SkipHiddenCells (an index
  // without an item counts as visible).
  int GetRowCount(const TRect& AArea) const;
  int GetColumnCount(const TRect& AArea) const;
  // The output column number of a column; false when the column is not written.
  bool TryGetColumnNumber(int AColumnIndex, int& AColumnNumber) const;

protected:
  std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> CreateProgressHelper() override;
  virtual hxTextEncoding GetEncoding() const { return teAnsi; }

  // Encodes the text into the buffer (flushed to the stream as it fills); nothing for an empty text.
  void WriteString(QStringView AText);
  void WriteString(QStringView AText, int ACount);
  void WriteLine(QStringView AText);
  // Sends the buffered bytes on (WriteBytes).
  void Flush();
  // The buffer goes on once it holds this many bytes; 0: only at the end, in one block.
  void SetFlushThreshold(qsizetype AValue) { FFlushThreshold = AValue; }
  qsizetype FlushThreshold() const { return FFlushThreshold; }
  // The bytes written since the last flush, and dropping them (they go elsewhere, not to the stream).
  QByteArrayView Buffered() const { return QByteArrayView(FBuffer.constData(), FUsed); }
  void DropBuffered() { FUsed = 0; }
  // Where the encoded bytes go: the stream.
  virtual void WriteBytes(const QByteArray& ABytes);

  virtual void WritePreamble();
  virtual void WriteHeader() {}
  virtual void WriteContent() { WriteRows(); }
  virtual void WriteFooter() {}
  virtual void WriteRows();
  // ARow is nullptr for a missing row.
  virtual void WriteRow(int ARowNumber, int ARowIndex, ThxSpreadSheetTableRow* ARow);
  // CR LF before every row but the first.
  virtual void WriteBeginRow(int ARowNumber, int ARowIndex, ThxSpreadSheetTableRow* ARow);
  virtual void WriteEndRow(int ARowNumber, int ARowIndex, ThxSpreadSheetTableRow* ARow) {}
  // ACell is nullptr for a missing cell.
  virtual void WriteCell(int ARowNumber, int AColumnNumber, ThxSpreadSheetCell* ACell, int AColumnIndex, int ARowIndex) = 0;

  // Widens the written area (beyond the used area) before the rows are written.
  void ExtendArea(const TRect& AArea);
  // Whether a row item is written (false for hidden rows with SkipHiddenCells).
  bool IsRowWritten(const ThxSpreadSheetTableRow* ARow) const;

private:
  void BuildColumnNumberMap();

  hxTextEncoding FEncoding = teAnsi;
  ThxSpreadSheetTableView* FTableView = nullptr;
  TRect FTableViewArea{0, 0, 0, 0};
  bool FInitialized = false;
  bool FSkipHiddenCells = false;
  bool FAlignColumns = false;
  bool FReduceMemoryUse = false;
  // Column index minus the area's left edge to output number (-1: not written); only with
  // SkipHiddenCells.
  std::vector<int> FColumnNumbers;
  // Sized to its capacity: the bytes written are those before FUsed, the rest is room.
  QByteArray FBuffer;
  qsizetype FUsed = 0;
  qsizetype FFlushThreshold;
};
