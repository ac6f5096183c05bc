#include "spreadsheet/formats/xlsx/xlsx_sheet_rows_scanner.h"

#include "platform/core/streams.h"
#include "platform/core/worker_threads.h"
#include "platform/core/xml_reader.h"
#include "platform/core/xml_scanner.h"
#include "spreadsheet/foundation/spreadsheet_references.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace {

std::atomic<qsizetype> GPieceSize{qsizetype(64) << 10};
std::atomic<qint64> GRowsGiven{0};

bool NameIs(const char* AName, const char* AText) { return std::strcmp(AName, AText) == 0; }

bool IsSpaceOnly(const char* AText, std::size_t ASize)
{
  for (std::size_t i = 0; i < ASize; ++i)
    if (AText[i] != ' ' && AText[i] != '\t' && AText[i] != '\r' && AText[i] != '\n') return false;
  return true;
}

// Turns the scanner's events into a piece's records; stops at anything the worksheet reader
// would not take the same way from them (it then reads that part through the XML reader).
class TRowsSink : public ThxXmlScanSink {
public:
  explicit TRowsSink(ThxXLSXSheetRowsScanner::TPiece& APiece) : FPiece(APiece) {}

  void ScanStart(const char* AName, const char** AAttributes, bool AEmpty) override
  {
    switch (FDepth) {
      case 0: {
        if (!NameIs(AName, "row")) return Refuse();
        ThxXLSXScannedRow& row = FPiece.Rows.emplace_back();
        row.FirstCell = int(FPiece.Cells.size());
        for (const char** a = AAttributes; *a; a += 2) {
          const char* name = a[0];
          ThxXLSXScannedText* target = nullptr;
          if (NameIs(name, "r")) target = &row.R;
          else if (NameIs(name, "spans")) target = &row.Spans;
          else if (NameIs(name, "ht")) target = &row.Height;
          else if (NameIs(name, "s")) target = &row.Style;
          else if (NameIs(name, "customFormat")) target = &row.CustomFormat;
          else if (NameIs(name, "hidden")) target = &row.Hidden;
          else if (NameIs(name, "outlineLevel")) target = &row.OutlineLevel;
          else if (NameIs(name, "xml:space")) return Refuse();
          if (target) *target = Store(a[1], std::strlen(a[1]));
        }
        if (AEmpty) RowEnded();
        else FDepth = 1;
        return;
      }
      case 1: {
        if (!NameIs(AName, "c")) return Refuse();
        ThxXLSXScannedCell& cell = FPiece.Cells.emplace_back();
        ++FPiece.Rows.back().CellCount;
        for (const char** a = AAttributes; *a; a += 2) {
          const char* name = a[0];
          const std::size_t size = std::strlen(a[1]);
          if (NameIs(name, "r")) {
            cell.R = Store(a[1], size);
            if (!hxXLSXTryPlainCellReference(QByteArrayView(a[1], qsizetype(size)), cell.Row, cell.Column)) cell.Row = cell.Column = -1;
          } else if (NameIs(name, "s")) {
            cell.S = Store(a[1], size);
            cell.StyleRead = ThxXMLHelper::TryUtf8ToInt(QByteArrayView(a[1], qsizetype(size)), cell.Style);
          } else if (NameIs(name, "t")) {
            cell.T = Store(a[1], size);
          } else if (NameIs(name, "xml:space")) {
            return Refuse();
          }
        }
        if (!AEmpty) FDepth = 2;
        return;
      }
      case 2: {
        ThxXLSXScannedCell& cell = FPiece.Cells.back();
        // The usual order only: a formula, then its stored result; or an inline string alone.
        if (cell.HasInlineString) return Refuse();
        if (NameIs(AName, "v")) {
          if (cell.Value.Present()) return Refuse();
          FInner = kValue;
        } else if (NameIs(AName, "f")) {
          if (cell.HasFormula || cell.Value.Present()) return Refuse();
          cell.HasFormula = true;
          FInner = kFormula;
        } else if (NameIs(AName, "is")) {
          if (cell.HasFormula || cell.Value.Present()) return Refuse();
          cell.HasInlineString = true;
          FInner = kInlineString;
          FInlineTexts = 0;
        } else {
          return Refuse();
        }
        for (const char** a = AAttributes; *a; a += 2) {
          const char* name = a[0];
          if (NameIs(name, "xml:space")) return Refuse();
          if (FInner != kFormula) continue;
          if (NameIs(name, "t")) cell.FormulaType = Store(a[1], std::strlen(a[1]));
          else if (NameIs(name, "ref")) cell.FormulaReference = Store(a[1], std::strlen(a[1]));
          else if (NameIs(name, "si")) cell.FormulaSharedIndex = Store(a[1], std::strlen(a[1]));
        }
        FTextStart = FPiece.Text.size();
        if (AEmpty) TextEnded();
        else FDepth = 3;
        return;
      }
      case 3: {
        // An inline string of one plain text: its "t" (whose text is kept as it stands, white
        // space alone too, whatever xml:space says).
        if (FInner != kInlineString || !NameIs(AName, "t") || ++FInlineTexts > 1) return Refuse();
        FTextStart = FPiece.Text.size();
        if (!AEmpty) FDepth = 4;
        return;
      }
      default: return Refuse();  // markup inside a value, a formula or a text
    }
  }

  void ScanEnd(const char*) override
  {
    switch (FDepth) {
      case 4:
        FDepth = 3;
        return;
      case 3:
        TextEnded();
        FDepth = 2;
        return;
      case 2: FDepth = 1; return;
      case 1:
        FDepth = 0;
        RowEnded();
        return;
      default: return Refuse();
    }
  }

  void ScanText(const char* AText, int ALength) override
  {
    if (FDepth == 4 || (FDepth == 3 && FInner != kInlineString)) {
      FPiece.Text.append(AText, std::size_t(ALength));
      return;
    }
    // Text between the elements: white space the reader drops; anything else goes to it.
    if (!IsSpaceOnly(AText, std::size_t(ALength))) Refuse();
  }

  // White space alone before a tag: dropped, as the reader drops it, but in an inline string's
  // text, which keeps it (each line break as a line feed).
  void ScanSpace(const char* AText, int ALength) override
  {
    if (FDepth == 4) hxXmlAppendScannedSpace(FPiece.Text, AText, ALength);
  }
  bool ScanStopped() const override { return FRefused; }

  // The rows read whole.
  void Finish(bool AWhole)
  {
    FPiece.Rows.resize(FRows);
    FPiece.Cells.resize(FCells);
    FPiece.Whole = AWhole && !FRefused;
  }

private:
  void Refuse() { FRefused = true; }

  ThxXLSXScannedText Store(const char* AText, std::size_t ASize)
  {
    ThxXLSXScannedText text;
    text.Offset = int(FPiece.Text.size());
    text.Size = int(ASize);
    FPiece.Text.append(AText, ASize);
    return text;
  }

  // A value's or formula's text, as the reader gives it: white space alone is no text; an inline
  // string's text as it stands.
  void TextEnded()
  {
    ThxXLSXScannedCell& cell = FPiece.Cells.back();
    const std::size_t size = FPiece.Text.size() - FTextStart;
    ThxXLSXScannedText text;
    text.Offset = int(FTextStart);
    if (FInner == kInlineString) {
      text.Size = int(size);
      cell.InlineString = text;
      return;
    }
    text.Size = IsSpaceOnly(FPiece.Text.data() + FTextStart, size) ? 0 : int(size);
    if (text.Size == 0) FPiece.Text.resize(FTextStart);
    if (FInner == kFormula) {
      cell.Formula = text;
      return;
    }
    cell.Value = text;
    const QByteArrayView bytes(FPiece.Text.data() + text.Offset, text.Size);
    double value;
    if (text.Size > 0 && !bytes.contains('_') && ThxXMLHelper::TryUtf8ToFloat(bytes, value) && std::isfinite(value)) {
      cell.HasNumber = true;
      cell.Number = value;
    }
  }

  void RowEnded()
  {
    FRows = FPiece.Rows.size();
    FCells = FPiece.Cells.size();
  }

  ThxXLSXSheetRowsScanner::TPiece& FPiece;
  int FDepth = 0;  // 0 between rows, 1 in a row, 2 in a cell, 3 in its "v", "f" or "is", 4 in the "t" of an "is"
  enum TInner { kValue, kFormula, kInlineString };
  TInner FInner = kValue;  // the cell's element open at depth 3
  int FInlineTexts = 0;    // the "t" elements of the inline string so far
  bool FRefused = false;
  std::size_t FTextStart = 0;
  std::size_t FRows = 0, FCells = 0;  // the records of the rows read whole
};

// Where the tag starting at AFrom ('<') ends (its '>'), quotes honoured; -1 past the text's end.
qsizetype TagEnd(QByteArrayView AText, qsizetype AFrom)
{
  char quote = 0;
  for (qsizetype p = AFrom + 1; p < AText.size(); ++p) {
    const char c = AText[p];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return p;
    }
  }
  return -1;
}

}  // namespace

bool hxXLSXTryPlainCellReference(QByteArrayView AText, int& ARow, int& AColumn)
{
  const qsizetype n = AText.size();
  qsizetype i = 0;
  // The letters in base 26 ("A" is 1, "Z" 26, "AA" 27).
  int column = 0;
  while (i < n && i < 3 && AText[i] >= 'A' && AText[i] <= 'Z') {
    column = column * 26 + (AText[i] - 'A' + 1);
    ++i;
  }
  --column;
  if (i == 0 || column > hxSpreadSheetMaxColumnIndex) return false;
  if (i == n || AText[i] < '1' || AText[i] > '9' || n - i > 7) return false;
  int row = 0;
  for (; i < n; ++i) {
    if (AText[i] < '0' || AText[i] > '9') return false;
    row = row * 10 + (AText[i] - '0');
  }
  if (row > hxSpreadSheetMaxRowCount) return false;
  ARow = row - 1;
  AColumn = column;
  return true;
}

void ThxXLSXTextPosition::Advance(QByteArrayView AText)
{
  const char* const begin = AText.data();
  const char* const end = begin + AText.size();
  const char* lineStart = begin;
  qint64 breaks = 0;
  for (const char* p = begin; p < end; ++p) {
    if (*p != '\n' && *p != '\r') continue;
    if (*p == '\r' && p + 1 < end && p[1] == '\n') ++p;
    ++breaks;
    lineStart = p + 1;
  }
  qint64 columns = 0;
  // A column is a character: every byte but the continuations of UTF-8 sequences.
  for (const char* p = lineStart; p < end; ++p)
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++columns;
  Advance(breaks, columns);
}

ThxXLSXSheetDataSearch hxXLSXFindSheetData(QByteArrayView AText, ThxXLSXSheetDataStart& AStart)
{
  qsizetype p = 0;
  if (AText.startsWith("\xEF\xBB\xBF")) p = 3;
  if (AText.size() - p < 6) return sdsMore;
  if (AText.sliced(p).startsWith("<?xml")) {
    const qsizetype end = AText.indexOf("?>", p);
    if (end < 0) return sdsMore;
    // Only UTF-8 is read here.
    const QByteArrayView declaration = AText.sliced(p, end - p);
    const qsizetype encoding = declaration.indexOf("encoding");
    if (encoding >= 0) {
      qsizetype q = encoding + 8;
      while (q < declaration.size() && (declaration[q] == ' ' || declaration[q] == '=' || declaration[q] == '\t')) ++q;
      if (q >= declaration.size() || (declaration[q] != '"' && declaration[q] != '\'')) return sdsNone;
      const qsizetype close = declaration.indexOf(declaration[q], q + 1);
      if (close < 0 || declaration.sliced(q + 1, close - q - 1).compare("utf-8", Qt::CaseInsensitive) != 0) return sdsNone;
    }
    p = end + 2;
  } else if (AText[p] != '<' && AText[p] != ' ' && AText[p] != '\t' && AText[p] != '\r' && AText[p] != '\n') {
    return sdsNone;  // another encoding, or not XML
  }
  int depth = 0;
  for (;;) {
    const qsizetype open = AText.indexOf('<', p);
    if (open < 0 || open + 1 >= AText.size()) return sdsMore;
    const char next = AText[open + 1];
    if (next == '!' || next == '?') return sdsNone;
    const qsizetype close = TagEnd(AText, open);
    if (close < 0) return sdsMore;
    p = close + 1;
    if (next == '/') {
      if (--depth <= 0) return sdsNone;  // the root ended without rows
      continue;
    }
    qsizetype nameEnd = open + 1;
    while (nameEnd < close && !std::strchr(" \t\r\n/>", AText[nameEnd])) ++nameEnd;
    const QByteArrayView name = AText.sliced(open + 1, nameEnd - open - 1);
    const QByteArrayView tag = AText.sliced(open, close - open);
    const bool empty = AText[close - 1] == '/';
    if (tag.contains("xml:space")) return sdsNone;
    // As the handler tables look names up: as written, or by the local name after a prefix.
    const qsizetype colon = name.indexOf(':');
    if (depth == 1 && colon != 0 && name.sliced(colon + 1) == QByteArrayView("sheetData")) {
      if (empty) return sdsNone;
      AStart.ContentStart = close + 1;
      AStart.SheetDataName = name.toByteArray();
      return sdsFound;
    }
    if (empty) {
      if (depth == 0) return sdsNone;
      continue;
    }
    if (depth == 0) AStart.RootName = name.toByteArray();
    ++depth;
  }
}

// ---------------------------------------------------------------------------------------------

void ThxXLSXSheetRowsScanner::SetPieceSize(qsizetype ASize) { GPieceSize.store(ASize > 0 ? ASize : qsizetype(64) << 10); }

qint64 ThxXLSXSheetRowsScanner::RowsGiven() { return GRowsGiven.load(); }

void ThxXLSXSheetRowsScanner::Scan(TPiece& APiece)
{
  APiece.Clear();
  TRowsSink sink(APiece);
  ThxXmlScanner scanner(0);
  const bool whole = scanner.RunContent(APiece.Bytes, sink);
  sink.Finish(whole);
  APiece.Boundary = APiece.Whole ? APiece.Bytes.size() : scanner.LastTopLevelEnd();
  ThxXLSXTextPosition position;
  position.Advance(QByteArrayView(APiece.Bytes).first(APiece.Boundary));
  APiece.Breaks = position.Line - 1;
  APiece.TailColumns = position.Column;
}

ThxXLSXSheetRowsScanner::ThxXLSXSheetRowsScanner(hxStream& AStream, QByteArray AHead) : FStream(AStream), FCarry(std::move(AHead))
{
  try {
    FProducer = std::thread([this] { Produce(); });
  } catch (...) {
    // No thread to be had: the rows go through the XML reader.
    FProduced = true;
  }
}

ThxXLSXSheetRowsScanner::~ThxXLSXSheetRowsScanner() { Stop(); }

void ThxXLSXSheetRowsScanner::Stop()
{
  {
    std::lock_guard<std::mutex> lock(FLock);
    FStopping = true;
  }
  FChanged.notify_all();
  if (FProducer.joinable()) FProducer.join();
}

void ThxXLSXSheetRowsScanner::Produce()
{
  const int batchSize = std::max(2, hxWorkerThreadCount());
  // Pieces scanned ahead of the builder wait here; one batch more is being scanned.
  const std::size_t mostQueued = std::size_t(batchSize);
  const qsizetype pieceSize = GPieceSize.load();
  bool atEnd = false;
  try {
    while (!atEnd) {
      std::vector<std::unique_ptr<TPiece>> batch;
      while (int(batch.size()) < batchSize && !atEnd) {
        // A piece ends at the first row end past the piece size (or anywhere, when no row end
        // comes for long: the scan then stops at the row cut, and the XML reader goes on from
        // there). Offsets count from FCarryStart.
        qsizetype cut = -1;
        qsizetype searched = 0;  // the bytes before it past the piece size hold no row end
        bool lastOfBatch = false;
        while (cut < 0) {
          const qsizetype live = FCarry.size() - FCarryStart;
          if (live >= pieceSize) {
            const QByteArrayView bytes = QByteArrayView(FCarry).sliced(FCarryStart);
            const qsizetype from = std::max(searched, pieceSize - 6);
            const qsizetype end = bytes.indexOf(QByteArrayView("</row>"), from);
            if (end >= 0) {
              cut = end + 6;
              break;
            }
            if (live >= 4 * pieceSize) {
              // A row this long is seldom read whole: nothing more is read ahead of it.
              cut = live;
              lastOfBatch = true;
              break;
            }
            searched = std::max(from, live - 5);
          }
          if (FCarryStart > 0 && FCarryStart >= FCarry.size() / 2) {
            FCarry.remove(0, FCarryStart);
            FCarryStart = 0;
          }
          const qsizetype size = FCarry.size();
          FCarry.resize(size + pieceSize);
          const qint64 n = FStream.Read(FCarry.data() + size, pieceSize);
          FCarry.resize(size + qsizetype(std::max<qint64>(n, 0)));
          if (n <= 0) {
            atEnd = true;
            cut = FCarry.size() - FCarryStart;
          }
        }
        if (cut == 0) break;
        std::unique_ptr<TPiece> piece = TakeSpare();
        piece->Bytes = FCarry.mid(FCarryStart, cut);
        FCarryStart += cut;
        batch.push_back(std::move(piece));
        if (lastOfBatch) break;
      }
      // The pieces after one not read whole go to the XML reader unread.
      std::atomic<int> firstPartial{int(batch.size())};
      hxRunTasks(int(batch.size()), [&batch, &firstPartial](int ATask, int) {
        TPiece& piece = *batch[std::size_t(ATask)];
        if (ATask < firstPartial.load(std::memory_order_relaxed)) {
          try {
            Scan(piece);
          } catch (...) {  // out of memory: the XML reader reads the piece
            piece.Clear();
          }
        }
        if (piece.Whole) return;
        int first = firstPartial.load(std::memory_order_relaxed);
        while (ATask < first && !firstPartial.compare_exchange_weak(first, ATask, std::memory_order_relaxed)) {
        }
      });
      // The pieces read whole before any that is not give the XML reader no bytes; those after
      // one that is not go to it whole.
      for (std::unique_ptr<TPiece>& piece : batch) {
        if (!piece->Whole) break;
        piece->Bytes = QByteArray();
      }
      bool whole = true;
      std::unique_lock<std::mutex> lock(FLock);
      for (std::unique_ptr<TPiece>& piece : batch) {
        FChanged.wait(lock, [&] { return FStopping || FQueue.size() < mostQueued; });
        if (FStopping) {
          // The bytes not given go back in front of what is left.
          FCarry.remove(0, FCarryStart);
          FCarryStart = 0;
          for (auto it = batch.rbegin(); it != batch.rend() && *it; ++it) FCarry.prepend((*it)->Bytes);
          break;
        }
        whole = whole && piece->Whole;
        FQueue.push_back(std::move(piece));
        FChanged.notify_all();
      }
      if (FStopping || !whole) break;  // the rest goes to the XML reader
    }
  } catch (...) {
    std::lock_guard<std::mutex> lock(FLock);
    FError = std::current_exception();
  }
  std::lock_guard<std::mutex> lock(FLock);
  FProduced = true;
  FChanged.notify_all();
}

std::unique_ptr<ThxXLSXSheetRowsScanner::TPiece> ThxXLSXSheetRowsScanner::TakeSpare()
{
  std::unique_ptr<TPiece> piece;
  {
    std::lock_guard<std::mutex> lock(FLock);
    if (!FSpares.empty()) {
      piece = std::move(FSpares.back());
      FSpares.pop_back();
    }
  }
  if (!piece) return std::make_unique<TPiece>();
  piece->Clear();
  return piece;
}

const ThxXLSXSheetRowsScanner::TPiece* ThxXLSXSheetRowsScanner::Next()
{
  if (FEnded) return nullptr;
  std::unique_lock<std::mutex> lock(FLock);
  FChanged.wait(lock, [this] { return !FQueue.empty() || FProduced; });
  if (FQueue.empty()) {
    FEnded = true;
    if (FError) std::rethrow_exception(FError);
    return nullptr;
  }
  if (FCurrent) FSpares.push_back(std::move(FCurrent));
  FCurrent = std::move(FQueue.front());
  FQueue.pop_front();
  FChanged.notify_all();
  if (!FCurrent->Whole) FEnded = true;
  GRowsGiven.fetch_add(qint64(FCurrent->Rows.size()), std::memory_order_relaxed);
  return FCurrent.get();
}

QByteArray ThxXLSXSheetRowsScanner::Rest()
{
  Stop();
  if (FError) std::rethrow_exception(FError);
  QByteArray rest;
  if (FCurrent && !FCurrent->Whole) rest = FCurrent->Bytes.sliced(FCurrent->Boundary);
  for (const std::unique_ptr<TPiece>& piece : FQueue) rest += piece->Bytes;
  FQueue.clear();
  rest += QByteArrayView(FCarry).sliced(FCarryStart);
  FCarry.clear();
  FCarryStart = 0;
  FCurrent.reset();
  return rest;
}
