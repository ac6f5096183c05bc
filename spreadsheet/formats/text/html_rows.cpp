/*
 * Turns table rows laid down as records into HTML bytes, a chunk at a time, and sends the results
 * out in row order. The caller fills the chunk from Current() and calls EndRow after each row; a
 * full chunk goes through Publish to a worker, or is rendered at once when there are none, and
 * Finish must come last to flush the rest. FLock guards the queue, the order list, the stop flag
 * and the handover of finished slots, while a chunk's contents are touched by one thread at a
 * time. The current chunk and the spare buffers belong to the calling thread alone.
 */
#include "spreadsheet/formats/text/html_rows.h"

#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/formats/text/html_format.h"
#include "spreadsheet/formats/text/text_encoding.h"
#include "spreadsheet/foundation/number_format_elements.h"
#include "spreadsheet/foundation/spreadsheet_cell_data_type.h"
#include "spreadsheet/foundation/spreadsheet_style_enums.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <system_error>

namespace {

std::atomic<int> gRowThreads{-1};

// The bytes of a chunk as they are rendered: the array is kept at its capacity and the bytes
// written are those before Used, so that each piece is one copy.
class TSink {
public:
  // While the sink lives, the array's size is its capacity and says nothing about the content;
  // only the destructor cuts it back to FUsed, so the array must not be read before then.
  explicit TSink(QByteArray& AOut) : FOut(AOut)
  {
    FUsed = FOut.size();
    FOut.resize(FOut.capacity());
  }
  ~TSink() { FOut.truncate(FUsed); }

  // Returns space for ACount bytes without counting them as written: the caller advances FUsed.
  // The pointer holds only until the next growth.
  char* Room(qsizetype ACount)
  {
    if (FOut.size() - FUsed < ACount) {
      // Cutting to FUsed first means that growing copies only written bytes. With 10000 used and
      // 100 wanted, the new room is max(20000, 10100) + 4096 = 24096.
      FOut.resize(FUsed);
      FOut.reserve(std::max<qsizetype>(2 * FUsed, FUsed + ACount) + 4096);
      FOut.resize(FOut.capacity());
    }
    return FOut.data() + FUsed;
  }
  void Put(const char* AData, qsizetype ACount)
  {
    std::memcpy(Room(ACount), AData, std::size_t(ACount));
    FUsed += ACount;
  }
  template <std::size_t N>
  void Put(const char (&AText)[N])
  {
    Put(AText, qsizetype(N - 1));
  }
  void PutNumber(int AValue)
  {
    // The longest int, -2147483648, takes 11 characters, so 16 suffice and to_chars cannot run out
    // of room.
    char* out = Room(16);
    FUsed += std::to_chars(out, out + 16, AValue).ptr - out;
  }
  // The text as UTF-8, the way the writer's own output encodes it.
  void PutText(QStringView AText)
  {
    const qsizetype count = AText.size();
    // ASCII takes one byte per character, so count bytes are enough. On failure FUsed has not
    // moved, and whatever was copied is dropped by the truncation below.
    if (hxTextEncodingCopyAscii(AText, Room(count))) {
      FUsed += count;
      return;
    }
    FOut.truncate(FUsed);
    hxTextEncodingAppend(teUTF8, AText, FOut);
    FUsed = FOut.size();
    FOut.resize(FOut.capacity());
  }
  // The text escaped as ThxSpreadSheetHTMLWriter::WriteEscapedText writes it.
  void PutEscapedText(QStringView AText)
  {
    // A space at either end also needs the escaped form, so "a b" is copied as it is but " a" is
    // not.
    bool plain = AText.isEmpty() || (AText.front() != u' ' && AText.back() != u' ');
    for (qsizetype i = 0; plain && i < AText.size(); ++i) {
      const char16_t c = AText[i].unicode();
      plain = c != u'\n' && c != u'\r' && c != u'"' && c != u'&' && c != u'<' && c != u'>';
    }
    if (plain)
      PutText(AText);
    else
      PutText(hxHTMLEscapedText(AText));
  }

private:
  QByteArray& FOut;
  qsizetype FUsed = 0;
};

// The markup of a plain cell, as ThxSpreadSheetHTMLWriter::WriteCell writes it.
void RenderCell(const ThxSpreadSheetHTMLRowRecord& ARecord, const ThxSpreadSheetHTMLRowChunk& AChunk, int ARowSize, TSink& AOut,
                QString& AText)
{
  const std::string& bytes = AChunk.Bytes;
  // The style text lies directly behind the start in Bytes: with Offset 100, Length 20 and
  // StyleLength 30, the start is bytes 100 to 119 and the style 120 to 149.
  AOut.Put(bytes.data() + ARecord.Offset, ARecord.Length);
  ThxSpreadSheetCellDataType shownType = cdtBlank;
  QStringView shown;
  if (const ThxSpreadSheetCell* cell = ARecord.Cell) {
    // What ThxSpreadSheetCell::DisplayValueOnce gives under General (a zero may show as nothing:
    // the cell knows).
    const ThxSpreadSheetCellDataType type = cell->DataType();
    // Stays 0 for a string, for a format other than General and for a real zero, which sends each
    // of them on to the branches below.
    const double value = ARecord.General && type != cdtString ? cell->AsFloat() : 0;
    if (value != 0) {
      AText.resize(0);
      hxNumberFormatAppendGeneralText(value, *AChunk.Settings, AText);
      shownType = type;
    } else if (ARecord.General && type == cdtString) {
      AText = cell->AsSharedString()->Value();
      if (!cell->IsMultiline(cdtString)) {
        AText.remove(QLatin1Char('\r'));
        AText.remove(QLatin1Char('\n'));
      }
      shownType = cdtString;
    } else
      AText = cell->DisplayValueOnce(&shownType).Text;
    // A view into AText, which must therefore stay unchanged until the text is put out.
    shown = AText;
  }
  const auto align = ThxSpreadSheetDataAlignHorz(ARecord.Align);
  const bool hasText = ARecord.Cell != nullptr;
  // Numbers without an alignment of their own go to the right: 12.5 under ssahGeneral gets the
  // extra style, a string does not.
  const bool alignRight = hasText && align == ssahGeneral && hxSpreadSheetIsNumericDataType(shownType);
  if (ARecord.StyleLength > 0) {
    AOut.Put(" style=\"");
    AOut.Put(bytes.data() + ARecord.Offset + ARecord.Length, ARecord.StyleLength);
    if (alignRight) AOut.Put("text-align: right;");
    // The div's tag is left open here, without its ">", so that padding and height can still be
    // added to it below.
    if (hasText)
      AOut.Put("\"><div class=\"cell\"");
    else
      AOut.Put("\">");
  } else if (alignRight) {
    if (hasText)
      AOut.Put(" style=\"text-align: right;\"><div class=\"cell\"");
    else
      AOut.Put(" style=\"text-align: right;\">");
  } else if (hasText)
    AOut.Put("><div class=\"cell\"");
  else
    AOut.Put(">");
  if (!hasText) {
    AOut.Put("</td>\r\n");
    return;
  }
  const int indent = ARecord.Size;
  // Distributed text is indented on both sides: an indent of 9 gives it 9px of padding left and
  // right, while left or right alignment gets one side only.
  const bool paddingLeft = indent > 0 && (align == ssahLeft || align == ssahDistributed);
  const bool paddingRight = indent > 0 && (align == ssahRight || align == ssahDistributed);
  if (paddingLeft || paddingRight || ARecord.MaxHeight) {
    AOut.Put(" style=\"");
    if (paddingLeft) {
      AOut.Put("padding-left: ");
      AOut.PutNumber(indent);
      AOut.Put("px; ");
    }
    if (paddingRight) {
      AOut.Put("padding-right: ");
      AOut.PutNumber(indent);
      AOut.Put("px; ");
    }
    if (ARecord.MaxHeight) {
      AOut.Put("max-height: ");
      AOut.PutNumber(ARowSize);
      AOut.Put("px; ");
    }
    AOut.Put("\"");
  }
  // The span opened for unwrapped text is closed by the same test after the text; the two must
  // agree.
  if (ARecord.Wrap)
    AOut.Put(">");
  else
    AOut.Put("><span style=\"white-space: nowrap\">");
  AOut.PutEscapedText(shown);
  if (ARecord.Wrap)
    AOut.Put("</div></td>\r\n");
  else
    AOut.Put("</span></div></td>\r\n");
}

}  // namespace

void hxSpreadSheetSetHTMLRowThreads(int ACount) { gRowThreads.store(ACount); }

int hxSpreadSheetHTMLRowThreads()
{
  const int count = gRowThreads.load();
  // A count of 0 or more is returned as set; otherwise a machine offering 16 threads gives 4.
  return count >= 0 ? count : std::clamp(QThread::idealThreadCount(), 1, 4);
}

void hxSpreadSheetRenderHTMLRows(ThxSpreadSheetHTMLRowChunk& AChunk)
{
  // Must precede the sink, which takes over the capacity it finds. At 160 bytes a record, 4096
  // records reserve 655360 bytes.
  AChunk.Output.reserve(qsizetype(AChunk.Records.size()) * 160);
  TSink out(AChunk.Output);
  QString text;  // a cell's display text, its room kept from cell to cell
  // Set by a row's start record and used by the cells after it, so a chunk has to begin with a row
  // start for its height caps to be right.
  int rowSize = 0;
  for (const ThxSpreadSheetHTMLRowRecord& record : AChunk.Records) {
    switch (record.Kind) {
    case ThxSpreadSheetHTMLRowRecord::rkRowStart:
      rowSize = record.Size;
      out.Put("<tr height=\"");
      out.PutNumber(rowSize);
      out.Put("px\">\r\n");
      break;
    case ThxSpreadSheetHTMLRowRecord::rkRowEnd: out.Put("</tr>"); break;
    case ThxSpreadSheetHTMLRowRecord::rkCell: RenderCell(record, AChunk, rowSize, out, text); break;
    case ThxSpreadSheetHTMLRowRecord::rkBytes: out.Put(AChunk.Bytes.data() + record.Offset, record.Length); break;
    }
  }
}

// ---------------------------------------------------------------------------------------------

namespace {
// A chunk goes on once it holds this many records (a few hundred rows of a usual sheet).
constexpr std::size_t ChunkRecords = 4096;
}  // namespace

// ASettings is kept by reference and must outlive the writer. The first chunk is made before any
// thread starts.
ThxSpreadSheetHTMLRowWriter::ThxSpreadSheetHTMLRowWriter(int AWorkers, const FormatSettings& ASettings, TWriteProc AWrite)
  : FSettings(ASettings), FWrite(std::move(AWrite))
{
  NewChunk();
  for (int i = 0; i < AWorkers; ++i) {
    try {
      FThreads.emplace_back([this] { Run(); });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those running (or this one alone) do the work
    }
  }
}

// Chunks not yet written are dropped, so without Finish the tail of the page is lost. A worker in
// the middle of a chunk completes it before it can be joined.
ThxSpreadSheetHTMLRowWriter::~ThxSpreadSheetHTMLRowWriter()
{
  {
    std::lock_guard<std::mutex> lock(FLock);
    FStop = true;
  }
  FWork.notify_all();
  for (std::thread& thread : FThreads) thread.join();
}

void ThxSpreadSheetHTMLRowWriter::Render(TSlot& ASlot)
{
  try {
    hxSpreadSheetRenderHTMLRows(ASlot.Chunk);
  } catch (...) {
    // An exception leaving a worker's function would end the program, so it is kept in the slot
    // and thrown again by WriteDone on the calling thread.
    ASlot.Error = std::current_exception();
  }
  // Clearing keeps the allocated room, which Recycle then passes on to later chunks.
  ASlot.Chunk.Records.clear();
  ASlot.Chunk.Bytes.clear();
}

void ThxSpreadSheetHTMLRowWriter::Recycle(ThxSpreadSheetHTMLRowChunk& AChunk)
{
  // A few of each are enough: a chunk is written about as often as one is filled.
  constexpr std::size_t Kept = 4;
  if (FSpareRecords.size() < Kept) FSpareRecords.push_back(std::move(AChunk.Records));
  if (FSpareBytes.size() < Kept) FSpareBytes.push_back(std::move(AChunk.Bytes));
  // Rendered bytes still held elsewhere (kept back for the head) are not reused.
  if (AChunk.Output.isDetached() && FSpareOutputs.size() < Kept) {
    AChunk.Output.resize(0);
    FSpareOutputs.push_back(std::move(AChunk.Output));
  }
}

void ThxSpreadSheetHTMLRowWriter::NewChunk()
{
  // The slot lives on the heap, so FCurrent stays valid until the slot is handed on, and Publish
  // must then call this again at once.
  FCurrentSlot = std::make_unique<TSlot>();
  FCurrent = &FCurrentSlot->Chunk;
  FCurrent->Settings = &FSettings;
  if (!FSpareRecords.empty()) {
    FCurrent->Records = std::move(FSpareRecords.back());
    FSpareRecords.pop_back();
  } else
    FCurrent->Records.reserve(ChunkRecords + 1024);
  if (!FSpareBytes.empty()) {
    FCurrent->Bytes = std::move(FSpareBytes.back());
    FSpareBytes.pop_back();
  }
  if (!FSpareOutputs.empty()) {
    FCurrent->Output = std::move(FSpareOutputs.back());
    FSpareOutputs.pop_back();
  }
}

void ThxSpreadSheetHTMLRowWriter::Run()
{
  std::unique_lock<std::mutex> lock(FLock);
  for (;;) {
    FWork.wait(lock, [this] { return FStop || !FQueue.empty(); });
    // Stopping comes before any chunks still queued.
    if (FStop) return;
    // The queue only borrows the slot; FOrder owns it and WriteDone does not release it before
    // Done is set.
    TSlot* slot = FQueue.front();
    FQueue.pop_front();
    lock.unlock();
    Render(*slot);
    lock.lock();
    // Set under the lock, so that the writer's thread sees the finished output once it sees the
    // flag.
    slot->Done = true;
    FRendered.notify_all();
  }
}

void ThxSpreadSheetHTMLRowWriter::Publish()
{
  if (FCurrent->Records.empty()) return;
  std::unique_ptr<TSlot> slot = std::move(FCurrentSlot);
  NewChunk();
  if (FThreads.empty()) {
    Render(*slot);
    slot->Done = true;
    std::lock_guard<std::mutex> lock(FLock);
    FOrder.push_back(std::move(slot));
    return;
  }
  {
    std::lock_guard<std::mutex> lock(FLock);
    FQueue.push_back(slot.get());
    FOrder.push_back(std::move(slot));
  }
  FWork.notify_one();
}

// Goes strictly from the front: with chunks 1 and 3 done but 2 not, it writes 1 and then returns,
// or with AWait waits for 2 and goes on to 3.
void ThxSpreadSheetHTMLRowWriter::WriteDone(bool AWait)
{
  for (;;) {
    std::unique_ptr<TSlot> slot;
    {
      std::unique_lock<std::mutex> lock(FLock);
      if (FOrder.empty()) return;
      if (AWait)
        FRendered.wait(lock, [this] { return FOrder.front()->Done; });
      else if (!FOrder.front()->Done)
        return;
      // Taken out under the lock but written after its release, so slow output does not hold up
      // the workers.
      slot = std::move(FOrder.front());
      FOrder.pop_front();
    }
    // The first failure in row order surfaces here, after the chunks before it have been written;
    // the failed chunk's partial output is not.
    if (slot->Error) std::rethrow_exception(slot->Error);
    FWrite(slot->Chunk.Output);
    Recycle(slot->Chunk);
  }
}

void ThxSpreadSheetHTMLRowWriter::EndRow()
{
  // Tested only between rows, so a row is never split over two chunks and a chunk may exceed the
  // limit by part of a row.
  if (FCurrent->Records.size() < ChunkRecords) return;
  Publish();
  WriteDone(false);
}

void ThxSpreadSheetHTMLRowWriter::Finish()
{
  Publish();
  // This thread takes the chunks no worker has started, from the end: the workers go on from the
  // front, and what they have done at the front is written in between.
  for (;;) {
    WriteDone(false);
    TSlot* slot = nullptr;
    {
      std::lock_guard<std::mutex> lock(FLock);
      // An empty queue does not mean that all is rendered: workers may still be busy with chunks
      // they took, which the last WriteDone waits for.
      if (FQueue.empty()) break;
      slot = FQueue.back();
      FQueue.pop_back();
    }
    Render(*slot);
    {
      std::lock_guard<std::mutex> lock(FLock);
      slot->Done = true;
    }
    FRendered.notify_all();
  }
  WriteDone(true);
}
