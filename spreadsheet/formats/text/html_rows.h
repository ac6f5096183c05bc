// The rows of a web page's table as records that threads turn into markup. The writer's thread
// walks the cells and settles everything that depends on the order or changes shared state (the
// styles with their class names, links, merged areas, pictures); it leaves the display texts and
// the markup of plain cells in records, a chunk of rows at a time. Worker threads render the
// chunks, and the rendered chunks go out in the order of the rows, so that the page is the same
// whatever the number of threads.
#pragma once

#include <QByteArray>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ThxSpreadSheetCell;
struct FormatSettings;

// The threads that write a page's rows: 0 writes every cell as it is met (no records), 1 renders
// the records on the writer's thread, n adds n - 1 worker threads; below 0 (the default) as many
// as the machine offers, at most 4. The writer uses its own thread alone when the sheet may change
// while it reads (conditional formats, pictures in cells, an export that frees the cells' caches).
void hxSpreadSheetSetHTMLRowThreads(int ACount);
int hxSpreadSheetHTMLRowThreads();

struct ThxSpreadSheetHTMLRowRecord {
  enum TKind : std::uint8_t {
    rkRowStart,  // "<tr>" of a row of Size pixels
    rkRowEnd,
    rkCell,      // a plain cell: Offset..Length is its "<td" with its class and spans
    rkBytes      // markup made by the writer's thread (Offset..Length)
  };
  // rkCell: the cell whose display text is shown; nullptr for none or a blank one.
  const ThxSpreadSheetCell* Cell = nullptr;
  std::uint32_t Offset = 0;
  std::uint32_t Length = 0;
  // rkCell: the inline style text that follows the start, in the style attribute.
  std::uint32_t StyleLength = 0;
  // rkRowStart: the row's height; rkCell: the style's indent.
  int Size = 0;
  TKind Kind = rkBytes;
  std::uint8_t Align = 0;  // ThxSpreadSheetDataAlignHorz
  bool Wrap = false;
  // The cell's box is capped to the row's height.
  bool MaxHeight = false;
  // The cell is a number or a text under the plain General format: a number but zero shows
  // hxNumberFormatAppendGeneralText's text, a text itself less one leading apostrophe (and its
  // line breaks unless the cell shows several lines).
  bool General = false;
};

// A run of whole rows: the records, the bytes they point into, and the markup once rendered.
struct ThxSpreadSheetHTMLRowChunk {
  // The workbook's number settings, for the General numbers.
  const FormatSettings* Settings = nullptr;
  std::vector<ThxSpreadSheetHTMLRowRecord> Records;
  std::string Bytes;
  QByteArray Output;
};

// Renders the records' markup into AChunk.Output. Reads the cells of its plain records (their
// values, own styles and number formats) and changes nothing else.
void hxSpreadSheetRenderHTMLRows(ThxSpreadSheetHTMLRowChunk& AChunk);

// Collects the chunks, has them rendered (on workers or on the calling thread) and hands the
// rendered ones to the writer in order.
class ThxSpreadSheetHTMLRowWriter {
public:
  using TWriteProc = std::function<void(const QByteArray& ABytes)>;

  // AWorkers threads beside the calling one (fewer when the system has no more to give).
  ThxSpreadSheetHTMLRowWriter(int AWorkers, const FormatSettings& ASettings, TWriteProc AWrite);
  ~ThxSpreadSheetHTMLRowWriter();
  ThxSpreadSheetHTMLRowWriter(const ThxSpreadSheetHTMLRowWriter&) = delete;
  ThxSpreadSheetHTMLRowWriter& operator=(const ThxSpreadSheetHTMLRowWriter&) = delete;

  // The chunk being filled.
  ThxSpreadSheetHTMLRowChunk& Current() { return *FCurrent; }
  // After a row: a full chunk is handed on, and what is rendered by now is written.
  void EndRow();
  // Renders what no worker has taken, waits for the rest and writes everything.
  void Finish();

private:
  struct TSlot {
    ThxSpreadSheetHTMLRowChunk Chunk;
    bool Done = false;
    std::exception_ptr Error;
  };
  void Publish();
  // The chunk to fill next, in the room of chunks written before when there is some.
  void NewChunk();
  void Recycle(ThxSpreadSheetHTMLRowChunk& AChunk);
  void Run();
  static void Render(TSlot& ASlot);
  // Writes the rendered chunks at the head; with AWait, waits for each until none is left.
  void WriteDone(bool AWait);

  const FormatSettings& FSettings;
  TWriteProc FWrite;
  std::unique_ptr<TSlot> FCurrentSlot;
  ThxSpreadSheetHTMLRowChunk* FCurrent = nullptr;
  std::mutex FLock;
  std::condition_variable FWork;     // a chunk to take, or the end
  std::condition_variable FRendered;  // a chunk is done
  std::deque<TSlot*> FQueue;          // not taken yet
  std::deque<std::unique_ptr<TSlot>> FOrder;  // handed on and not written yet, in order
  bool FStop = false;
  std::vector<std::thread> FThreads;
  // The writer's thread's alone.
  std::vector<std::vector<ThxSpreadSheetHTMLRowRecord>> FSpareRecords;
  std::vector<std::string> FSpareBytes;
  std::vector<QByteArray> FSpareOutputs;
};
