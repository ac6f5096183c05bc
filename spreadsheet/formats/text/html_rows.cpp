#include "spreadsheet/formats/text/html_rows.h"

#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/formats/text/html_format.h"
#include "spreadsheet/formats/text/text_encoding.h"
#include "spreadsheet/foundation/spreadsheet_cell_data_type.h"
#include "spreadsheet/foundation/spreadsheet_style_enums.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <system_error>

namespace {

std::atomic<int> gRowThreads{-1};

// Appends ASCII bytes.
template <std::size_t N>
void Append(QByteArray& AOut, const char (&AText)[N])
{
  AOut.append(AText, qsizetype(N - 1));
}

void AppendNumber(QByteArray& AOut, int AValue)
{
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof(digits), AValue).ptr;
  AOut.append(digits, end - digits);
}

// The text as UTF-8, the way the writer's own output encodes it.
void AppendText(QByteArray& AOut, QStringView AText)
{
  const qsizetype count = AText.size();
  const qsizetype start = AOut.size();
  AOut.resize(start + count);
  const char16_t* in = AText.utf16();
  char* out = AOut.data() + start;
  char16_t all = 0;
  for (qsizetype i = 0; i < count; ++i) {
    all |= in[i];
    out[i] = char(in[i]);
  }
  if (all < 0x80) return;
  AOut.truncate(start);
  hxTextEncodingAppend(teUTF8, AText, AOut);
}

// The text escaped as ThxSpreadSheetHTMLWriter::WriteEscapedText writes it.
void AppendEscapedText(QByteArray& AOut, QStringView AText)
{
  bool plain = AText.isEmpty() || (AText.front() != u' ' && AText.back() != u' ');
  for (qsizetype i = 0; plain && i < AText.size(); ++i) {
    const char16_t c = AText[i].unicode();
    plain = c != u'\n' && c != u'\r' && c != u'"' && c != u'&' && c != u'<' && c != u'>';
  }
  if (plain)
    AppendText(AOut, AText);
  else
    AppendText(AOut, hxHTMLEscapedText(AText));
}

// The markup of a plain cell, as ThxSpreadSheetHTMLWriter::WriteCell writes it.
void RenderCell(const ThxSpreadSheetHTMLRowRecord& ARecord, const QByteArray& ABytes, int ARowSize, QByteArray& AOut)
{
  AOut.append(ABytes.constData() + ARecord.Offset, ARecord.Length);
  ThxSpreadSheetCellDataType shownType = cdtBlank;
  QString shown;
  if (ARecord.Cell) shown = ARecord.Cell->DisplayValueOnce(&shownType).Text;
  const auto align = ThxSpreadSheetDataAlignHorz(ARecord.Align);
  const bool hasText = ARecord.Cell != nullptr;
  const bool alignRight = hasText && align == ssahGeneral && hxSpreadSheetIsNumericDataType(shownType);
  if (ARecord.StyleLength > 0) {
    Append(AOut, " style=\"");
    AOut.append(ABytes.constData() + ARecord.Offset + ARecord.Length, ARecord.StyleLength);
    if (alignRight) Append(AOut, "text-align: right;");
    if (hasText)
      Append(AOut, "\"><div class=\"cell\"");
    else
      Append(AOut, "\">");
  } else if (alignRight) {
    if (hasText)
      Append(AOut, " style=\"text-align: right;\"><div class=\"cell\"");
    else
      Append(AOut, " style=\"text-align: right;\">");
  } else if (hasText)
    Append(AOut, "><div class=\"cell\"");
  else
    Append(AOut, ">");
  if (!hasText) {
    Append(AOut, "</td>\r\n");
    return;
  }
  const int indent = ARecord.Size;
  const bool paddingLeft = indent > 0 && (align == ssahLeft || align == ssahDistributed);
  const bool paddingRight = indent > 0 && (align == ssahRight || align == ssahDistributed);
  if (paddingLeft || paddingRight || ARecord.MaxHeight) {
    Append(AOut, " style=\"");
    if (paddingLeft) {
      Append(AOut, "padding-left: ");
      AppendNumber(AOut, indent);
      Append(AOut, "px; ");
    }
    if (paddingRight) {
      Append(AOut, "padding-right: ");
      AppendNumber(AOut, indent);
      Append(AOut, "px; ");
    }
    if (ARecord.MaxHeight) {
      Append(AOut, "max-height: ");
      AppendNumber(AOut, ARowSize);
      Append(AOut, "px; ");
    }
    Append(AOut, "\"");
  }
  if (ARecord.Wrap)
    Append(AOut, ">");
  else
    Append(AOut, "><span style=\"white-space: nowrap\">");
  AppendEscapedText(AOut, shown);
  if (ARecord.Wrap)
    Append(AOut, "</div></td>\r\n");
  else
    Append(AOut, "</span></div></td>\r\n");
}

}  // namespace

void hxSpreadSheetSetHTMLRowThreads(int ACount) { gRowThreads.store(ACount); }

int hxSpreadSheetHTMLRowThreads()
{
  const int count = gRowThreads.load();
  return count >= 0 ? count : std::clamp(QThread::idealThreadCount(), 1, 4);
}

void hxSpreadSheetRenderHTMLRows(ThxSpreadSheetHTMLRowChunk& AChunk)
{
  QByteArray& out = AChunk.Output;
  out.reserve(qsizetype(AChunk.Records.size()) * 160);
  int rowSize = 0;
  for (const ThxSpreadSheetHTMLRowRecord& record : AChunk.Records) {
    switch (record.Kind) {
    case ThxSpreadSheetHTMLRowRecord::rkRowStart:
      rowSize = record.Size;
      Append(out, "<tr height=\"");
      AppendNumber(out, rowSize);
      Append(out, "px\">\r\n");
      break;
    case ThxSpreadSheetHTMLRowRecord::rkRowEnd: Append(out, "</tr>"); break;
    case ThxSpreadSheetHTMLRowRecord::rkCell: RenderCell(record, AChunk.Bytes, rowSize, out); break;
    case ThxSpreadSheetHTMLRowRecord::rkBytes: out.append(AChunk.Bytes.constData() + record.Offset, record.Length); break;
    }
  }
}

// ---------------------------------------------------------------------------------------------

namespace {
// A chunk goes on once it holds this many records (a few hundred rows of a usual sheet).
constexpr std::size_t ChunkRecords = 4096;
}  // namespace

ThxSpreadSheetHTMLRowWriter::ThxSpreadSheetHTMLRowWriter(int AWorkers, TWriteProc AWrite) : FWrite(std::move(AWrite))
{
  FCurrentSlot = std::make_unique<TSlot>();
  FCurrent = &FCurrentSlot->Chunk;
  for (int i = 0; i < AWorkers; ++i) {
    try {
      FThreads.emplace_back([this] { Run(); });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those running (or this one alone) do the work
    }
  }
}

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
    ASlot.Error = std::current_exception();
  }
  ASlot.Chunk.Records = {};
  ASlot.Chunk.Bytes = QByteArray();
}

void ThxSpreadSheetHTMLRowWriter::Run()
{
  std::unique_lock<std::mutex> lock(FLock);
  for (;;) {
    FWork.wait(lock, [this] { return FStop || !FQueue.empty(); });
    if (FStop) return;
    TSlot* slot = FQueue.front();
    FQueue.pop_front();
    lock.unlock();
    Render(*slot);
    lock.lock();
    slot->Done = true;
    FRendered.notify_all();
  }
}

void ThxSpreadSheetHTMLRowWriter::Publish()
{
  if (FCurrent->Records.empty()) return;
  std::unique_ptr<TSlot> slot = std::move(FCurrentSlot);
  FCurrentSlot = std::make_unique<TSlot>();
  FCurrent = &FCurrentSlot->Chunk;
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
      slot = std::move(FOrder.front());
      FOrder.pop_front();
    }
    if (slot->Error) std::rethrow_exception(slot->Error);
    FWrite(slot->Chunk.Output);
  }
}

void ThxSpreadSheetHTMLRowWriter::EndRow()
{
  if (FCurrent->Records.size() < ChunkRecords) return;
  Publish();
  WriteDone(false);
}

void ThxSpreadSheetHTMLRowWriter::Finish()
{
  Publish();
  // This thread takes the chunks no worker has started, from the end: the workers go on from the
  // front, and the writing waits for the front.
  for (;;) {
    TSlot* slot = nullptr;
    {
      std::lock_guard<std::mutex> lock(FLock);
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
