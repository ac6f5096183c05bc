// A large worksheet's rows read on every core: the part's "sheetData" content is cut at row ends
// into pieces, each scanned on a worker thread into plain records of its rows and cells (the
// attribute values and texts as the XML reader would give them), which the worksheet reader then
// builds in order on its own thread. A piece holding anything beyond the common vocabulary (rows
// of cells with "v" and "f" or an inline string of one plain text, values and attributes as text)
// stops the records at the last row read whole; the rest of the part then goes through the general
// XML reader.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class hxStream;

// The common cell reference shape, read straight from the bytes: one to three upper-case letters
// and a row number without leading zeros, both within the sheet. False for anything else, which
// the general reference parser then reads.
bool hxXLSXTryPlainCellReference(QByteArrayView AText, int& ARow, int& AColumn);

// Where the rows of a worksheet part begin: just after the start tag of "sheetData", a child of
// the root met before any comment, processing instruction (but the declaration), document type or
// xml:space. The names are the root's and sheetData's as written (with their prefixes).
struct ThxXLSXSheetDataStart {
  qsizetype ContentStart = 0;
  QByteArray RootName, SheetDataName;
};
enum ThxXLSXSheetDataSearch { sdsFound, sdsMore, sdsNone };
// sdsMore: the bytes end before the start tag is found; sdsNone: the part is not of that plain
// shape (or its sheetData is empty), and is read as a whole by the XML reader.
ThxXLSXSheetDataSearch hxXLSXFindSheetData(QByteArrayView AText, ThxXLSXSheetDataStart& AStart);

// A place in a document as XML messages give it: a one-based line and a zero-based column in
// characters; a line ends with a line feed, a carriage return and a line feed, or a carriage
// return alone.
struct ThxXLSXTextPosition {
  qint64 Line = 1;
  qint64 Column = 0;
  // Moves past the bytes (which do not end between the two bytes of a line break).
  void Advance(QByteArrayView AText);
  // Moves past a stretch of ABreaks line breaks and AColumns characters after the last of them.
  void Advance(qint64 ABreaks, qint64 AColumns)
  {
    if (ABreaks > 0) {
      Line += ABreaks;
      Column = AColumns;
    } else {
      Column += AColumns;
    }
  }
};

// An attribute value or a text of a piece: Size bytes at Offset of its Text; Offset < 0: absent.
struct ThxXLSXScannedText {
  int Offset = -1;
  int Size = 0;
  bool Present() const { return Offset >= 0; }
};

struct ThxXLSXScannedRow {
  ThxXLSXScannedText R, Spans, OutlineLevel, Height, Hidden, CustomFormat, Style;
  int FirstCell = 0;
  int CellCount = 0;
};

// A cell with its attributes, then at most one "f" and one "v" after it, or one inline string of
// at most one plain text.
struct ThxXLSXScannedCell {
  ThxXLSXScannedText R, S, T;
  ThxXLSXScannedText Value;  // a "v" element's text (present, maybe empty, when it has one)
  ThxXLSXScannedText Formula, FormulaType, FormulaReference, FormulaSharedIndex;
  bool HasFormula = false;  // an "f" element (Formula is its text)
  bool HasInlineString = false;  // an "is" element (InlineString is its "t" text, "_xHHHH_" escapes not yet decoded)
  ThxXLSXScannedText InlineString;
  // Read ahead on the worker: R as a plain reference (Row -1 when it is not one), S as an integer,
  // the value as a plain finite float.
  int Row = -1, Column = -1;
  int Style = -1;
  bool StyleRead = false;
  bool HasNumber = false;
  double Number = 0;
};

class ThxXLSXSheetRowsScanner {
public:
  struct TPiece {
    QByteArray Bytes;
    std::string Text;  // the attribute values and texts the records point at (UTF-8, references decoded)
    std::vector<ThxXLSXScannedRow> Rows;
    std::vector<ThxXLSXScannedCell> Cells;
    bool Whole = false;      // every row of the piece was read
    qsizetype Boundary = 0;  // the bytes before it are the rows read
    // The line breaks before the boundary and the characters after the last of them.
    qint64 Breaks = 0;
    qint64 TailColumns = 0;
    // Empty of records, its room kept (its bytes stay).
    void Clear()
    {
      Text.clear();
      Rows.clear();
      Cells.clear();
      Whole = false;
      Boundary = 0;
      Breaks = 0;
      TailColumns = 0;
    }
    QByteArrayView TextOf(const ThxXLSXScannedText& AText) const
    {
      return AText.Present() ? QByteArrayView(Text.data() + AText.Offset, AText.Size) : QByteArrayView();
    }
  };

  // Scans ABytes as sheetData content: the rows read whole, up to the first thing beyond the
  // vocabulary or the end of the bytes.
  static void Scan(TPiece& APiece);

  // Reads the rows from AHead (the bytes of the content read so far) and then AStream, ahead on a
  // thread of its own, the pieces scanned on the worker threads. AStream is not owned and must not
  // be used until Rest has returned (or the scanner is gone).
  ThxXLSXSheetRowsScanner(hxStream& AStream, QByteArray AHead);
  ~ThxXLSXSheetRowsScanner();
  ThxXLSXSheetRowsScanner(const ThxXLSXSheetRowsScanner&) = delete;
  ThxXLSXSheetRowsScanner& operator=(const ThxXLSXSheetRowsScanner&) = delete;

  // The next piece in order (valid until the next call); nullptr after the piece that was not
  // read whole, or when the stream has ended. Raises what reading the stream raised once the
  // pieces before it have been given.
  const TPiece* Next();
  // Stops reading ahead and gives the bytes not read as rows: the last piece's after its
  // boundary, then those read after it; AStream goes on after them. Raises what reading the
  // stream raised.
  QByteArray Rest();

  // The bytes a piece is cut at (the next row end after them), for tests.
  static void SetPieceSize(qsizetype ASize);
  // The rows all scanners have given in pieces so far, for tests.
  static qint64 RowsGiven();

private:
  void Produce();
  void Stop();
  // A piece the builder has given back, emptied with its room kept, or a new one.
  std::unique_ptr<TPiece> TakeSpare();

  hxStream& FStream;
  QByteArray FCarry;  // read, not yet in a piece from FCarryStart on
  qsizetype FCarryStart = 0;
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<std::unique_ptr<TPiece>> FQueue;
  std::unique_ptr<TPiece> FCurrent;
  // Pieces given back by Next: the producer fills them again, so that the builder's thread frees
  // none of what the workers allocated (freeing it there makes the workers' heaps give memory
  // back to the system a piece at a time, each time stopping every thread a moment).
  std::vector<std::unique_ptr<TPiece>> FSpares;
  std::exception_ptr FError;
  bool FStopping = false;
  bool FProduced = false;  // the producer has put its last piece
  bool FEnded = false;     // Next has given the last piece
  std::thread FProducer;
};
