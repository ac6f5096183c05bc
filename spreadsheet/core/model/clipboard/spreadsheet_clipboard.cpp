#include "spreadsheet/core/model/clipboard/spreadsheet_clipboard.h"

#include "platform/core/stream_fields.h"
#include "spreadsheet/core/model/editing/spreadsheet_cells_modification.h"
#include "spreadsheet/core/model/history/spreadsheet_history_commands.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace {
constexpr quint32 ClipboardStreamVersion = 16;
constexpr qint32 ClipboardTrailerTag = 2;

qint64 Key(int ARow, int AColumn) { return (qint64(ARow) << 32) | quint32(AColumn); }


qint64 Columns(const TRect& A) { return qint64(A.Right) - A.Left + 1; }
qint64 Rows(const TRect& A) { return qint64(A.Bottom) - A.Top + 1; }


// Reads a count and checks that at least ACount * AMinSize bytes are left for the items.
qint32 ReadCount(hxStreamReader& AReader, qint64 AMinSize)
{
  const qint32 count = AReader.ReadInteger();
  const qint64 left = AReader.Stream().Size() - AReader.Stream().Position();
  if (count < 0 || qint64(count) * AMinSize > left) hxSpreadSheetRaiseDocumentIsCorrupted();
  return count;
}

// The cell stream data is read once without a cell: every byte must be what a cell can take.
void ValidateCellData(const QByteArray& AData, ThxCustomSpreadSheet* ASpreadSheet)
{
  hxMemoryStream stream(AData);
  hxStreamReader reader(stream, ClipboardStreamVersion);
  const quint8 type = reader.ReadByte();
  switch (type) {
    case cdtBlank: break;
    case cdtString:
      if (!ASpreadSheet->StringTable().LoadItemFromStream(reader)) hxSpreadSheetRaiseDocumentIsCorrupted();
      break;
    case cdtFormula: ThxSpreadSheetCell::ReadFormulaRecord(reader); break;
    default: {
      if (type > cdtFormula) hxSpreadSheetRaiseDocumentIsCorrupted();
      const QByteArray bytes = reader.ReadBytes(10);
      if (type == cdtError && quint8(bytes[0]) > ecNA) hxSpreadSheetRaiseDocumentIsCorrupted();
      break;
    }
  }
  if (stream.Position() != stream.Size()) hxSpreadSheetRaiseDocumentIsCorrupted();
}

void ValidateHyperlinkData(const QByteArray& AData)
{
  hxMemoryStream stream(AData);
  hxStreamReader reader(stream, ClipboardStreamVersion);
  ThxSpreadSheetHyperlink probe(nullptr);
  probe.LoadFromStream(reader);
  if (stream.Position() != stream.Size()) hxSpreadSheetRaiseDocumentIsCorrupted();
}

QByteArray ReadBlock(hxStreamReader& AReader)
{
  hxMemoryStream block;
  AReader.ReadMemoryStream(block);
  return block.Data();
}

void WriteBlock(hxStreamWriter& AWriter, const QByteArray& AData)
{
  hxMemoryStream block(AData);
  AWriter.WriteMemoryStream(block);
}

// The system clipboard.
class TSystemClipboardStore : public IhxSpreadSheetClipboardStore {
public:
  const QMimeData* MimeData() const override
  {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->mimeData() : nullptr;
  }
  void SetMimeData(QMimeData* AData) override
  {
    FLastData = AData;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setMimeData(AData);
    else delete AData;
  }
  void Clear() override
  {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->clear();
  }
  // The system says so, or (platforms that keep the content in the process) the content is still
  // the object this program handed over.
  bool OwnsClipboard() const override
  {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard && (clipboard->ownsClipboard() || (FLastData && clipboard->mimeData() == FLastData));
  }

private:
  const QMimeData* FLastData = nullptr;  // not owned; only compared
};

IhxSpreadSheetClipboardStore*& CurrentStore()
{
  static IhxSpreadSheetClipboardStore* store = nullptr;
  return store;
}

std::map<ThxCustomSpreadSheet*, std::unique_ptr<ThxSpreadSheetClipboardListener>>& Listeners()
{
  static std::map<ThxCustomSpreadSheet*, std::unique_ptr<ThxSpreadSheetClipboardListener>> listeners;
  return listeners;
}

// Writes AValue (a formula's result, when formulas are not pasted) into the cell.
void SetPlainValue(ThxSpreadSheetCell* ACell, const Variant& AValue)
{
  if (AValue.IsString()) ACell->SetAsString(AValue.ToString());
  else ACell->SetAsVariant(AValue);
}
}  // namespace

IhxSpreadSheetClipboardStore& hxSpreadSheetClipboardStore()
{
  static TSystemClipboardStore system;
  IhxSpreadSheetClipboardStore* store = CurrentStore();
  return store ? *store : system;
}

void hxSpreadSheetSetClipboardStore(IhxSpreadSheetClipboardStore* AStore) { CurrentStore() = AStore; }

// ---------------------------------------------------------------------------------------------
// The listener that replaces the clipboard viewer chain

ThxSpreadSheetClipboardListener::ThxSpreadSheetClipboardListener(ThxCustomSpreadSheet* ASpreadSheet) : FSpreadSheet(ASpreadSheet)
{
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    QObject::connect(clipboard, &QClipboard::dataChanged, this, [this] { ClipboardChanged(); });
}

ThxSpreadSheetClipboardListener::~ThxSpreadSheetClipboardListener() = default;

void ThxSpreadSheetClipboardListener::ClipboardChanged()
{
  if (FLockCount > 0) return;
  // Another program's content: the copy frame has nothing to show any more.
  if (!hxSpreadSheetClipboardStore().OwnsClipboard()) FSpreadSheet->ClipboardArea().Reset();
}

ThxSpreadSheetClipboardListener& hxSpreadSheetRegisterClipboardListener(ThxCustomSpreadSheet* ASpreadSheet)
{
  std::unique_ptr<ThxSpreadSheetClipboardListener>& listener = Listeners()[ASpreadSheet];
  if (!listener) listener = std::make_unique<ThxSpreadSheetClipboardListener>(ASpreadSheet);
  return *listener;
}

void hxSpreadSheetUnregisterClipboardListener(ThxCustomSpreadSheet* ASpreadSheet) { Listeners().erase(ASpreadSheet); }

void hxSpreadSheetClearClipboard(ThxCustomSpreadSheet* ASpreadSheet)
{
  if (!Listeners().count(ASpreadSheet)) return;
  IhxSpreadSheetClipboardStore& store = hxSpreadSheetClipboardStore();
  if (store.OwnsClipboard()) store.Clear();
  ASpreadSheet->ClipboardArea().Reset();
}

// ---------------------------------------------------------------------------------------------
// Data

void IhxSpreadSheetClipboardData::PasteTiles(ThxSpreadSheetTableView* AView, const TRect& AArea, const TPoint& ASize,
                                             ThxSpreadSheetClipboardPasteOptions AOptions)
{
  for (qint64 top = AArea.Top; top <= AArea.Bottom; top += ASize.Y)
    for (qint64 left = AArea.Left; left <= AArea.Right; left += ASize.X) Paste(AView, TPoint(int(left), int(top)), AOptions);
}

std::shared_ptr<ThxSpreadSheetBinaryClipboardFormatData> ThxSpreadSheetBinaryClipboardFormatData::Build(ThxSpreadSheetTableView* AView,
                                                                                                         const TRect& AArea,
                                                                                                         ThxSpreadSheetClipboardCopyMode AMode)
{
  auto data = std::make_shared<ThxSpreadSheetBinaryClipboardFormatData>();
  const TRect area = hxSpreadSheetNormalizedArea(AArea);
  data->FDataArea = area;
  data->FOriginalArea = area;
  data->FMode = AMode;
  data->FViewID = AView->GUID();
  std::unordered_map<const ThxSpreadSheetCellStyleHandle*, int> styles;
  AView->ForEachCell(area, [&](ThxSpreadSheetCell* ACell) {
    TCellRecord record;
    record.Column = ACell->ColumnIndex() - area.Left;
    record.Row = ACell->RowIndex() - area.Top;
    ThxSpreadSheetCellStyleHandle* style = ACell->StyleHandle();
    const auto it = styles.find(style);
    if (it != styles.end()) {
      record.Style = it->second;
    } else {
      record.Style = int(data->FStyleHandles.size());
      styles.emplace(style, record.Style);
      data->FStyleHandles.emplace_back(style);
    }
    hxMemoryStream cell;
    hxStreamWriter writer(cell, ClipboardStreamVersion);
    ACell->SaveToStream(writer);
    record.Cell = cell.Data();
    data->FCells.push_back(std::move(record));
    return true;
  });
  for (ThxSpreadSheetHyperlink* link = AView->Hyperlinks().First(); link; link = link->Next()) {
    const TRect linkArea = link->Area();
    if (!hxSpreadSheetAreaContainsCell(area, linkArea.Top, linkArea.Left)) continue;
    const int row = linkArea.Top - area.Top;
    const int column = linkArea.Left - area.Left;
    const auto it = std::lower_bound(data->FCells.begin(), data->FCells.end(), std::make_pair(row, column),
                                     [](const TCellRecord& A, const std::pair<int, int>& B) { return std::make_pair(A.Row, A.Column) < B; });
    if (it == data->FCells.end() || it->Row != row || it->Column != column) continue;
    hxMemoryStream stream;
    hxStreamWriter writer(stream, ClipboardStreamVersion);
    link->SaveToStream(writer);
    it->Hyperlink = stream.Data();
  }
  for (int i = 0; i < AView->MergedCells().Count(); ++i) {
    const TRect merge = AView->MergedCells().GetItem(i)->Area();
    if (hxSpreadSheetAreaContainsArea(area, merge))
      data->FMergedCells.emplace_back(merge.Left - area.Left, merge.Top - area.Top, merge.Right - area.Left, merge.Bottom - area.Top);
  }
  if (hxSpreadSheetIsWholeColumns(area))
    AView->Columns().ForEachInRange(area.Left, area.Right, [&](ThxSpreadSheetTableItem& AItem) {
      data->FColumnWidths.emplace_back(AItem.Index() - area.Left, AItem.DefaultSize() ? -1 : AItem.CustomSize());
    });
  return data;
}

void ThxSpreadSheetBinaryClipboardFormatData::SaveToStream(hxStream& AStream) const
{
  hxStreamWriter writer(AStream, ClipboardStreamVersion);
  writer.WriteInteger(qint32(FVersion));
  writer.WriteRect(FDataArea);
  writer.WriteInteger(qint32(FMergedCells.size()));
  for (const TRect& merge : FMergedCells) writer.WriteRect(merge);
  writer.WriteInteger(qint32(FStyleHandles.size()));
  for (const auto& style : FStyleHandles) style->SaveToStream(writer);
  writer.WriteInteger(qint32(FCells.size()));
  for (const TCellRecord& record : FCells) {
    writer.WriteInteger(record.Column);
    writer.WriteInteger(record.Row);
    writer.WriteInteger(record.Style);
    WriteBlock(writer, record.Cell);
    writer.WriteBoolean(!record.Hyperlink.isEmpty());
    if (!record.Hyperlink.isEmpty()) WriteBlock(writer, record.Hyperlink);
  }
  writer.WriteInteger(qint32(FColumnWidths.size()));
  for (const auto& [offset, size] : FColumnWidths) {
    writer.WriteInteger(offset);
    writer.WriteInteger(size);
  }
  writer.WriteInteger(ClipboardTrailerTag);
  writer.WriteRect(FOriginalArea);
  writer.WriteByte(quint8(FMode));
  writer.WriteWideString(FViewID);
}

std::shared_ptr<ThxSpreadSheetBinaryClipboardFormatData> ThxSpreadSheetBinaryClipboardFormatData::LoadFromStream(hxStream& AStream,
                                                                                                                  ThxCustomSpreadSheet* ASpreadSheet)
{
  auto data = std::make_shared<ThxSpreadSheetBinaryClipboardFormatData>();
  try {
    hxStreamReader reader(AStream, ClipboardStreamVersion);
    if (reader.ReadInteger() != qint32(ClipboardStreamVersion)) hxSpreadSheetRaiseDocumentIsCorrupted();
    reader.ReadRect(data->FDataArea);
    const TRect& area = data->FDataArea;
    if (!hxSpreadSheetIsValidArea(area) || area.Right > hxSpreadSheetMaxColumnIndex || area.Bottom > hxSpreadSheetMaxRowIndex)
      hxSpreadSheetRaiseDocumentIsCorrupted();
    const TRect block(0, 0, area.Right - area.Left, area.Bottom - area.Top);
    const qint32 merges = ReadCount(reader, 16);
    for (qint32 i = 0; i < merges; ++i) {
      TRect merge;
      reader.ReadRect(merge);
      if (!hxSpreadSheetIsValidArea(merge) || !hxSpreadSheetAreaContainsArea(block, merge)) hxSpreadSheetRaiseDocumentIsCorrupted();
      data->FMergedCells.push_back(merge);
    }
    const qint32 styles = ReadCount(reader, 66);
    for (qint32 i = 0; i < styles; ++i) data->FStyleHandles.push_back(ASpreadSheet->CellStyles().CreateStyleFromStream(reader));
    const qint32 cells = ReadCount(reader, 17);
    if (cells > Columns(area) * Rows(area)) hxSpreadSheetRaiseDocumentIsCorrupted();
    std::pair<int, int> last(-1, -1);
    data->FCells.reserve(std::size_t(cells));
    for (qint32 i = 0; i < cells; ++i) {
      TCellRecord record;
      record.Column = reader.ReadInteger();
      record.Row = reader.ReadInteger();
      record.Style = reader.ReadInteger();
      if (!hxSpreadSheetAreaContainsCell(block, record.Row, record.Column) || record.Style < 0 || record.Style >= styles)
        hxSpreadSheetRaiseDocumentIsCorrupted();
      // Records come in row order, then column order, each position once.
      if (std::make_pair(record.Row, record.Column) <= last) hxSpreadSheetRaiseDocumentIsCorrupted();
      last = std::make_pair(record.Row, record.Column);
      record.Cell = ReadBlock(reader);
      ValidateCellData(record.Cell, ASpreadSheet);
      if (reader.ReadBoolean()) {
        record.Hyperlink = ReadBlock(reader);
        if (record.Hyperlink.isEmpty()) hxSpreadSheetRaiseDocumentIsCorrupted();
        ValidateHyperlinkData(record.Hyperlink);
      }
      data->FCells.push_back(std::move(record));
    }
    const qint32 widths = ReadCount(reader, 8);
    for (qint32 i = 0; i < widths; ++i) {
      const qint32 offset = reader.ReadInteger();
      const qint32 size = reader.ReadInteger();
      if (offset < 0 || offset > block.Right || size < -1) hxSpreadSheetRaiseDocumentIsCorrupted();
      data->FColumnWidths.emplace_back(offset, size);
    }
    if (reader.ReadInteger() != ClipboardTrailerTag) hxSpreadSheetRaiseDocumentIsCorrupted();
    reader.ReadRect(data->FOriginalArea);
    const TRect& original = data->FOriginalArea;
    if (original != hxSpreadSheetInvalidArea() &&
        (!hxSpreadSheetIsValidArea(original) || Columns(original) != Columns(area) || Rows(original) != Rows(area)))
      hxSpreadSheetRaiseDocumentIsCorrupted();
    const quint8 mode = reader.ReadByte();
    if (mode > ccmCut) hxSpreadSheetRaiseDocumentIsCorrupted();
    data->FMode = ThxSpreadSheetClipboardCopyMode(mode);
    data->FViewID = reader.ReadWideString();
  } catch (const EhxStreamError&) {
    hxSpreadSheetRaiseDocumentIsCorrupted();
  }
  return data;
}

void ThxSpreadSheetBinaryClipboardFormatData::PasteRecord(ThxSpreadSheetTableView* AView, const TCellRecord& ARecord, int ARow, int AColumn,
                                                          ThxSpreadSheetClipboardPasteOptions AOptions,
                                                          ThxSpreadSheetFormulaAsTextInfoList& AFormulas)
{
  const bool blank = !ARecord.Cell.isEmpty() && quint8(ARecord.Cell[0]) == cdtBlank;
  if (blank && AOptions.Contains(cpoSkipBlanks)) return;
  hxSpreadSheetRecordCellChange(AView, ARow, AColumn);
  ThxSpreadSheetCell* cell = AView->CreateCell(ARow, AColumn);
  const bool isFormula = !ARecord.Cell.isEmpty() && quint8(ARecord.Cell[0]) == cdtFormula;
  if (isFormula ? AOptions.Intersects({cpoFormulas, cpoValues}) : AOptions.Contains(cpoValues)) {
    hxMemoryStream stream(ARecord.Cell);
    hxStreamReader reader(stream, ClipboardStreamVersion);
    cell->LoadFromStream(reader, [&](ThxSpreadSheetCell* ACell, const ThxSpreadSheetCellFormulaRecord& AFormula) {
      if (AOptions.Contains(cpoFormulas)) AFormulas.Add(ACell, AFormula.Anchor, AFormula.Formula, AFormula.Reference, false, AFormula.IsArray);
      else SetPlainValue(ACell, AFormula.FormulaResult);
    });
  }
  ThxSpreadSheetCellStyleHandle* source = FStyleHandles[std::size_t(ARecord.Style)].Get();
  ThxSpreadSheetCellStyles& styles = AView->SpreadSheet()->CellStyles();
  if (AOptions.Contains(cpoStyles)) {
    cell->SetStyleHandle(source->Pool() == &styles ? source : styles.AddClone(source).Get());
  } else if (AOptions.Contains(cpoNumberFormatting)) {
    std::unique_ptr<ThxSpreadSheetCellStyleHandle> style = cell->StyleHandle()->Clone();
    style->SetDataFormat(styles.Formats().AddClone(source->DataFormat()).Get());
    cell->SetStyleHandle(styles.AddStyle(std::move(style)).Get());
  }
  // A pasted cell stays as changeable as the cell it replaced.
  if (AView->OptionsProtection().Protected() && cell->StyleHandle()->States().Contains(csLocked)) cell->Style().SetLocked(false);
  if (!ARecord.Hyperlink.isEmpty() && AOptions.Contains(cpoValues)) {
    hxMemoryStream stream(ARecord.Hyperlink);
    hxStreamReader reader(stream, ClipboardStreamVersion);
    ThxSpreadSheetHyperlink* link = AView->Hyperlinks().Add(ARow, AColumn);
    link->LoadFromStream(reader);
    link->SetArea(TRect(AColumn, ARow, AColumn, ARow));
  }
}

void ThxSpreadSheetBinaryClipboardFormatData::Paste(ThxSpreadSheetTableView* AView, const TPoint& ADestPoint,
                                                    ThxSpreadSheetClipboardPasteOptions AOptions)
{
  const qint64 right = qint64(ADestPoint.X) + Width() - 1;
  const qint64 bottom = qint64(ADestPoint.Y) + Height() - 1;
  if (ADestPoint.X < 0 || ADestPoint.Y < 0 || right > hxSpreadSheetMaxColumnIndex || bottom > hxSpreadSheetMaxRowIndex)
    throw EhxSpreadSheetError(shxErrorInvalidPasteArea);
  PasteTiles(AView, TRect(ADestPoint.X, ADestPoint.Y, int(right), int(bottom)), TPoint(Width(), Height()), AOptions);
}

void ThxSpreadSheetBinaryClipboardFormatData::PasteTiles(ThxSpreadSheetTableView* AView, const TRect& AArea, const TPoint& ASize,
                                                         ThxSpreadSheetClipboardPasteOptions AOptions)
{
  const int W = Width();
  const int H = Height();
  const TRect R = AArea;
  ThxCustomSpreadSheet* spreadSheet = AView->SpreadSheet();
  ThxSpreadSheetUpdate update(*spreadSheet);
  // Positions of the block without a cell clear the cells they cover: one walk over the existing
  // cells of the whole region, however many tiles it has.
  if (!AOptions.Contains(cpoSkipBlanks) && qint64(FCells.size()) < qint64(W) * H) {
    std::unordered_set<qint64> present;
    present.reserve(FCells.size());
    for (const TCellRecord& record : FCells) present.insert(Key(record.Row, record.Column));
    std::vector<ThxSpreadSheetCell*> doomed;
    AView->ForEachCell(R, [&](ThxSpreadSheetCell* ACell) {
      const int row = int((qint64(ACell->RowIndex()) - R.Top) % H);
      const int column = int((qint64(ACell->ColumnIndex()) - R.Left) % W);
      if (!present.count(Key(row, column))) doomed.push_back(ACell);
      return true;
    });
    ThxSpreadSheetCellStyleHandle* defaultStyle = spreadSheet->CellStyles().DefaultStyle();
    for (ThxSpreadSheetCell* cell : doomed) {
      hxSpreadSheetRecordCellChange(AView, cell->RowIndex(), cell->ColumnIndex());
      if (AOptions.Contains(cpoValues)) cell->Clear();
      if (AOptions.Contains(cpoStyles)) cell->SetStyleHandle(defaultStyle);
    }
    if (AOptions.Contains(cpoValues)) {
      hxSpreadSheetRecord(AView, [&] { return std::make_unique<ThxSpreadSheetHistoryChangeHyperlinksCommand>(AView); });
      AView->Hyperlinks().DeleteInArea(R);
    }
  }
  // Merged areas of the region give way to the pasted ones.
  if (AOptions.Contains(cpoStyles)) {
    std::vector<ThxSpreadSheetMergedCell*> merges;
    AView->MergedCells().Extract(R, merges);
    for (auto it = merges.rbegin(); it != merges.rend(); ++it) {
      hxSpreadSheetRecord(AView, [&] {
        return std::make_unique<ThxSpreadSheetHistoryMergeCellsCommand>(AView, *it, hxSpreadSheetInvalidArea());
      });
      AView->MergedCells().Delete(*it);
    }
  }
  ThxSpreadSheetFormulaAsTextInfoList formulas(spreadSheet);
  if (!FCells.empty() || !FMergedCells.empty())
    for (qint64 top = R.Top; top + H - 1 <= R.Bottom || top == R.Top; top += ASize.Y) {
      for (qint64 left = R.Left; left + W - 1 <= R.Right || left == R.Left; left += ASize.X) {
        for (const TCellRecord& record : FCells) {
          const qint64 row = top + record.Row;
          const qint64 column = left + record.Column;
          if (row > hxSpreadSheetMaxRowIndex || column > hxSpreadSheetMaxColumnIndex) continue;
          PasteRecord(AView, record, int(row), int(column), AOptions, formulas);
        }
        if (AOptions.Contains(cpoStyles))
          for (const TRect& merge : FMergedCells) {
            const TRect area(int(left + merge.Left), int(top + merge.Top), int(left + merge.Right), int(top + merge.Bottom));
            if (area.Right > hxSpreadSheetMaxColumnIndex || area.Bottom > hxSpreadSheetMaxRowIndex) continue;
            hxSpreadSheetRecord(AView, [&] { return std::make_unique<ThxSpreadSheetHistoryMergeCellsCommand>(AView, nullptr, area); });
            AView->MergedCells().Insert(AView->MergedCells().Count(), area);
          }
        if (left + ASize.X > R.Right) break;
      }
      if (top + ASize.Y > R.Bottom) break;
    }
  formulas.ResolveReferences();
  if (AOptions.Contains(cpoColumnWidths) && !FColumnWidths.empty()) {
    for (qint64 left = R.Left; left <= R.Right; left += W)
      for (const auto& [offset, size] : FColumnWidths) {
        const qint64 column = left + offset;
        if (column > hxSpreadSheetMaxColumnIndex) continue;
        ThxSpreadSheetTableColumn* item = AView->Columns().CreateItem(int(column));
        hxSpreadSheetRecord(AView, [&] { return std::make_unique<ThxSpreadSheetHistoryChangeItemCommand>(item); });
        if (size < 0) item->SetDefaultSize(true);
        else item->SetSize(size);
      }
  }
  AView->AddChanges({sscData, sscStyle, sscLayout, sscModified});
}

// ---------------------------------------------------------------------------------------------
// The older cell stream

namespace {
constexpr quint32 OlderCellStreamVersion = 7;

hxMemoryStream ReadInnerStream(hxStreamReader& AReader)
{
  hxMemoryStream stream;
  AReader.ReadMemoryStream(stream);
  return stream;
}

// One cell of the older layout, written again in the layout of the clipboard data.
QByteArray ConvertCell(hxStreamReader& AReader, ThxCustomSpreadSheet* ASpreadSheet)
{
  hxMemoryStream out;
  hxStreamWriter writer(out, ClipboardStreamVersion);
  const quint8 type = AReader.ReadByte();
  if (type > cdtFormula) hxSpreadSheetRaiseDocumentIsCorrupted();
  writer.WriteByte(type);
  switch (type) {
    case cdtBlank: AReader.Skip(10); break;
    case cdtString: {
      const Ref<ThxSpreadSheetSharedString> value = ASpreadSheet->StringTable().LoadItemFromStream(AReader);
      if (!value) hxSpreadSheetRaiseDocumentIsCorrupted();
      value->SaveToStream(writer);
      break;
    }
    case cdtFormula: ThxSpreadSheetCell::WriteFormulaRecord(writer, ThxSpreadSheetCell::ReadFormulaRecord(AReader)); break;
    default: {
      const QByteArray bytes = AReader.ReadBytes(10);
      if (type == cdtError && quint8(bytes[0]) > ecNA) hxSpreadSheetRaiseDocumentIsCorrupted();
      writer.WriteRaw(bytes);
      break;
    }
  }
  return out.Data();
}

QByteArray ConvertHyperlink(hxStreamReader& AReader)
{
  ThxSpreadSheetHyperlink probe(nullptr);
  probe.LoadFromStream(AReader);
  hxMemoryStream out;
  hxStreamWriter writer(out, ClipboardStreamVersion);
  probe.SaveToStream(writer);
  return out.Data();
}
}  // namespace

std::shared_ptr<ThxSpreadSheetPasteCellDataFromStreamHelper> ThxSpreadSheetPasteCellDataFromStreamHelper::Create(hxStream& AStream,
                                                                                                                ThxCustomSpreadSheet* ASpreadSheet)
{
  auto data = std::make_shared<ThxSpreadSheetPasteCellDataFromStreamHelper>();
  data->FVersion = int(OlderCellStreamVersion);
  data->FMode = ccmCopy;
  try {
    hxStreamReader reader(AStream, OlderCellStreamVersion);
    data->ReadData(reader, ASpreadSheet);
  } catch (const EhxStreamError&) {
    hxSpreadSheetRaiseDocumentIsCorrupted();
  }
  return data;
}

void ThxSpreadSheetPasteCellDataFromStreamHelper::ReadData(hxStreamReader& AReader, ThxCustomSpreadSheet* ASpreadSheet)
{
  if (AReader.ReadCardinal() == 0) {
    // No data: nothing to paste (an empty block of one cell that clears nothing).
    FDataArea = TRect(0, 0, 0, 0);
    FOriginalArea = hxSpreadSheetInvalidArea();
    FCells.clear();
    return;
  }
  AReader.ReadRect(FDataArea);
  const TRect& area = FDataArea;
  if (!hxSpreadSheetIsValidArea(area) || area.Right > hxSpreadSheetMaxColumnIndex || area.Bottom > hxSpreadSheetMaxRowIndex)
    hxSpreadSheetRaiseDocumentIsCorrupted();
  const TRect block(0, 0, area.Right - area.Left, area.Bottom - area.Top);
  const qint32 merges = ReadCount(AReader, 16);
  for (qint32 i = 0; i < merges; ++i) {
    TRect merge;
    AReader.ReadRect(merge);
    // Stored in sheet coordinates of the copied area.
    const TRect relative(merge.Left - area.Left, merge.Top - area.Top, merge.Right - area.Left, merge.Bottom - area.Top);
    if (!hxSpreadSheetIsValidArea(relative) || !hxSpreadSheetAreaContainsArea(block, relative)) hxSpreadSheetRaiseDocumentIsCorrupted();
    FMergedCells.push_back(relative);
  }
  {
    hxMemoryStream styles = ReadInnerStream(AReader);
    hxStreamReader styleReader(styles, OlderCellStreamVersion);
    const qint32 count = ReadCount(styleReader, 66);
    for (qint32 i = 0; i < count; ++i) FStyleHandles.push_back(ASpreadSheet->CellStyles().CreateStyleFromStream(styleReader));
  }
  {
    hxMemoryStream cells = ReadInnerStream(AReader);
    hxStreamReader cellReader(cells, OlderCellStreamVersion);
    // One record per position, each at least 9 bytes: the area must fit the bytes there are.
    const qint64 positions = Columns(area) * Rows(area);
    if (positions * 9 > cells.Size()) hxSpreadSheetRaiseDocumentIsCorrupted();
    for (qint64 p = 0; p < positions; ++p) {
      cellReader.ReadInteger();
      cellReader.ReadInteger();
      if (!cellReader.ReadBoolean()) continue;
      TCellRecord record;
      record.Row = int(p / Columns(area));
      record.Column = int(p % Columns(area));
      record.Style = cellReader.ReadInteger();
      if (record.Style < 0 || record.Style >= int(FStyleHandles.size())) hxSpreadSheetRaiseDocumentIsCorrupted();
      record.Cell = ConvertCell(cellReader, ASpreadSheet);
      if (cellReader.ReadBoolean()) record.Hyperlink = ConvertHyperlink(cellReader);
      FCells.push_back(std::move(record));
    }
    if (cells.Position() != cells.Size()) hxSpreadSheetRaiseDocumentIsCorrupted();
  }
  ReadInnerStream(AReader);  // containers: none are pasted from this layout
  // Array formula information: a byte size and what it holds, passed over.
  const qint32 arraySize = AReader.ReadInteger();
  if (arraySize < 0 || arraySize > AReader.Stream().Size() - AReader.Stream().Position()) hxSpreadSheetRaiseDocumentIsCorrupted();
  if (arraySize > 0) AReader.Skip(arraySize);
  FOriginalArea = FDataArea;
  if (AReader.ReadInteger() == 2) {
    AReader.ReadInteger();
    const qint32 subVersion = AReader.ReadInteger();
    AReader.ReadRect(FOriginalArea);
    if (!hxSpreadSheetIsValidArea(FOriginalArea) || Columns(FOriginalArea) != Columns(area) || Rows(FOriginalArea) != Rows(area))
      hxSpreadSheetRaiseDocumentIsCorrupted();
    if (subVersion >= 3) {
      const quint8 mode = AReader.ReadByte();
      if (mode > ccmCut) hxSpreadSheetRaiseDocumentIsCorrupted();
      FMode = ThxSpreadSheetClipboardCopyMode(mode);
      FViewID = AReader.ReadWideString();
    }
    if (subVersion > 3 && AReader.ReadInteger() == 3) ReadInnerStream(AReader);  // comments: none without drawing objects
  }
}

void ThxSpreadSheetPasteCellDataFromStreamHelper::Copy() { throw EhxSpreadSheetError(QStringLiteral("Unavailable")); }

void ThxSpreadSheetTextClipboardFormatData::Paste(ThxSpreadSheetTableView* AView, const TPoint& ADestPoint,
                                                  ThxSpreadSheetClipboardPasteOptions /*AOptions*/)
{
  QString text = FText;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  const QStringList lines = text.split(QLatin1Char('\n'));
  std::vector<QStringList> rows;
  rows.reserve(std::size_t(lines.size()));
  qsizetype width = 1;
  for (const QString& line : lines) {
    rows.push_back(line.split(QLatin1Char('\t')));
    width = std::max(width, rows.back().size());
  }
  // Every cell the text reaches is checked before the first one changes.
  const TRect area(ADestPoint.X, ADestPoint.Y, int(std::min<qint64>(qint64(ADestPoint.X) + width - 1, hxSpreadSheetMaxColumnIndex)),
                   int(std::min<qint64>(qint64(ADestPoint.Y) + qint64(rows.size()) - 1, hxSpreadSheetMaxRowIndex)));
  AView->CheckCanModifyDataInArea(cmmReplace, area);
  if (AView->OptionsProtection().Protected() && AView->GetLockedStateOfCellsInArea(area) != cbsUnchecked) hxSpreadSheetRaiseCellProtected();
  if (!AView->CanModifyDataInArrayFormulaArea(area, cmmReplace))
    throw EhxSpreadSheetCannotChangePartOfArrayError(shxErrorCannotChangePartOfArray);
  ThxSpreadSheetUpdate update(*AView->SpreadSheet());
  for (int r = 0; r < int(rows.size()); ++r) {
    const qint64 row = qint64(ADestPoint.Y) + r;
    if (row > hxSpreadSheetMaxRowIndex) break;
    const QStringList& fields = rows[std::size_t(r)];
    for (int c = 0; c < fields.size(); ++c) {
      const qint64 column = qint64(ADestPoint.X) + c;
      if (column > hxSpreadSheetMaxColumnIndex) break;
      // An empty value leaves its cell as it is.
      if (fields[c].isEmpty()) continue;
      hxSpreadSheetRecordCellChange(AView, int(row), int(column));
      AView->CreateCell(int(row), int(column))->SetText(fields[c]);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Formats

bool ThxSpreadSheetCustomClipboardFormat::CanLoadFromClipboard(const QMimeData* AMimeData) const
{
  return AMimeData && AMimeData->hasFormat(GetFormatID());
}

const ThxSpreadSheetBinaryClipboardFormat& ThxSpreadSheetBinaryClipboardFormat::Instance()
{
  static const ThxSpreadSheetBinaryClipboardFormat format;
  return format;
}

ThxSpreadSheetClipboardDataRef ThxSpreadSheetBinaryClipboardFormat::Build(ThxSpreadSheetTableView* AView, const TRect& AArea,
                                                                          ThxSpreadSheetClipboardCopyMode AMode) const
{
  return ThxSpreadSheetBinaryClipboardFormatData::Build(AView, AArea, AMode);
}

ThxSpreadSheetClipboardDataRef ThxSpreadSheetBinaryClipboardFormat::LoadFromClipboard(const QMimeData* AMimeData,
                                                                                      ThxCustomSpreadSheet* ASpreadSheet) const
{
  if (!CanLoadFromClipboard(AMimeData)) return nullptr;
  hxMemoryStream stream(AMimeData->data(GetFormatID()));
  return ThxSpreadSheetBinaryClipboardFormatData::LoadFromStream(stream, ASpreadSheet);
}

void ThxSpreadSheetBinaryClipboardFormat::SaveToClipboard(QMimeData* AMimeData, const ThxSpreadSheetClipboardDataRef& AData) const
{
  const auto* data = dynamic_cast<const ThxSpreadSheetBinaryClipboardFormatData*>(AData.get());
  if (!data) throw EhxSpreadSheetError(QStringLiteral("Unsupported Operation"));
  hxMemoryStream stream;
  data->SaveToStream(stream);
  if (stream.Size() > 0) AMimeData->setData(GetFormatID(), stream.Data());
}

const ThxSpreadSheetTextClipboardFormat& ThxSpreadSheetTextClipboardFormat::Instance()
{
  static const ThxSpreadSheetTextClipboardFormat format;
  return format;
}

ThxSpreadSheetClipboardDataRef ThxSpreadSheetTextClipboardFormat::Build(ThxSpreadSheetTableView* AView, const TRect& AArea,
                                                                        ThxSpreadSheetClipboardCopyMode /*AMode*/) const
{
  auto data = std::make_shared<ThxSpreadSheetTextClipboardFormatData>();
  TRect area = hxSpreadSheetNormalizedArea(AArea);
  const TRect used = AView->Dimensions();
  area.Right = std::min(area.Right, used.Right);
  area.Bottom = std::min(area.Bottom, used.Bottom);
  QString text;
  // Hidden rows and columns are left out; empty positions stay as empty values.
  std::vector<int> columns;
  for (int column = area.Left; column <= area.Right; ++column)
    if (AView->Columns().IsItemVisible(column)) columns.push_back(column);
  for (int row = area.Top; row <= area.Bottom; ++row) {
    const ThxSpreadSheetTableRow* item = AView->Rows().GetItem(row);
    if (item && !item->Visible()) continue;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) text += QLatin1Char('\t');
      if (ThxSpreadSheetCell* cell = item ? item->GetCell(columns[i]) : nullptr) text += cell->DisplayText();
    }
    text += QStringLiteral("\r\n");
  }
  data->FText = text;
  return data;
}

bool ThxSpreadSheetTextClipboardFormat::CanLoadFromClipboard(const QMimeData* AMimeData) const
{
  return AMimeData && (AMimeData->hasFormat(GetFormatID()) || AMimeData->hasText());
}

ThxSpreadSheetClipboardDataRef ThxSpreadSheetTextClipboardFormat::LoadFromClipboard(const QMimeData* AMimeData,
                                                                                    ThxCustomSpreadSheet* /*ASpreadSheet*/) const
{
  if (!CanLoadFromClipboard(AMimeData)) return nullptr;
  auto data = std::make_shared<ThxSpreadSheetTextClipboardFormatData>();
  data->FText = AMimeData->hasFormat(GetFormatID()) ? QString::fromUtf8(AMimeData->data(GetFormatID())) : AMimeData->text();
  return data;
}

void ThxSpreadSheetTextClipboardFormat::SaveToClipboard(QMimeData* AMimeData, const ThxSpreadSheetClipboardDataRef& AData) const
{
  const auto* data = dynamic_cast<const ThxSpreadSheetTextClipboardFormatData*>(AData.get());
  if (!data || data->FText.isEmpty()) return;
  AMimeData->setData(GetFormatID(), data->FText.toUtf8());
  AMimeData->setText(data->FText);
}

// ---------------------------------------------------------------------------------------------
// The helper

namespace {

std::vector<std::pair<int, const ThxSpreadSheetCustomClipboardFormat*>>& RegisteredFormats()
{
  static std::vector<std::pair<int, const ThxSpreadSheetCustomClipboardFormat*>> formats;
  return formats;
}

}  // namespace

void hxSpreadSheetRegisterClipboardFormat(const ThxSpreadSheetCustomClipboardFormat* AFormat, ThxSpreadSheetClipboardFormatOrder AOrder)
{
  auto& formats = RegisteredFormats();
  for (const auto& entry : formats)
    if (entry.second == AFormat) return;
  formats.emplace_back(int(AOrder), AFormat);
  std::stable_sort(formats.begin(), formats.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
}

void hxSpreadSheetUnregisterClipboardFormat(const ThxSpreadSheetCustomClipboardFormat* AFormat)
{
  auto& formats = RegisteredFormats();
  formats.erase(std::remove_if(formats.begin(), formats.end(), [&](const auto& AEntry) { return AEntry.second == AFormat; }), formats.end());
}

void ThxSpreadSheetTableViewClipboardHelper::EnumFormats(const TFormatProc& AProc)
{
  // The built-in formats take their places among the registered ones.
  std::vector<std::pair<int, const ThxSpreadSheetCustomClipboardFormat*>> formats = RegisteredFormats();
  formats.emplace_back(int(cfoBinary), &ThxSpreadSheetBinaryClipboardFormat::Instance());
  formats.emplace_back(int(cfoText), &ThxSpreadSheetTextClipboardFormat::Instance());
  std::stable_sort(formats.begin(), formats.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  for (const auto& entry : formats) AProc(*entry.second);
}

void ThxSpreadSheetTableViewClipboardHelper::EnumFormatsForPaste(const TFormatProc& AProc, bool AIsPasteSpecial)
{
  const QMimeData* mime = hxSpreadSheetClipboardStore().MimeData();
  EnumFormats([&](const ThxSpreadSheetCustomClipboardFormat& AFormat) {
    if (AFormat.CanLoadFromClipboard(mime) && (!AIsPasteSpecial || AFormat.IsPasteOptionsSupported())) AProc(AFormat);
  });
}

void ThxSpreadSheetTableViewClipboardHelper::CopyDataToClipboard(ThxSpreadSheetTableView* AView, ThxSpreadSheetClipboardCopyMode AMode)
{
  // Every representation goes into one content, which replaces what was there.
  auto mime = std::make_unique<QMimeData>();
  const TRect area = AView->Selection().Area();
  EnumFormats([&](const ThxSpreadSheetCustomClipboardFormat& AFormat) {
    if (ThxSpreadSheetClipboardDataRef data = AFormat.Build(AView, area, AMode)) AFormat.SaveToClipboard(mime.get(), data);
  });
  hxSpreadSheetClipboardStore().SetMimeData(mime.release());
  AView->SpreadSheet()->ClipboardArea().Initialize(AView, area);
}

QString ThxSpreadSheetTextClipboardFormat::GetDescription() const { return hxCoreLoadLocalizedResString(shxClipboardFormatText); }

bool ThxSpreadSheetTableViewClipboardHelper::CanPaste(ThxSpreadSheetClipboardPasteOptions AOptions)
{
  bool found = false;
  EnumFormatsForPaste([&](const ThxSpreadSheetCustomClipboardFormat&) { found = true; }, IsPasteSpecial(AOptions));
  return found;
}

ThxSpreadSheetClipboardDataRef ThxSpreadSheetTableViewClipboardHelper::GetData(ThxCustomSpreadSheet* ASpreadSheet,
                                                                               ThxSpreadSheetClipboardPasteOptions AOptions)
{
  ThxSpreadSheetClipboardDataRef result;
  const QMimeData* mime = hxSpreadSheetClipboardStore().MimeData();
  EnumFormatsForPaste([&](const ThxSpreadSheetCustomClipboardFormat& AFormat) {
    if (!result) result = AFormat.LoadFromClipboard(mime, ASpreadSheet);
  }, IsPasteSpecial(AOptions));
  return result;
}

void ThxSpreadSheetTableViewClipboardHelper::GetDataInfoFromClipboard(ThxCustomSpreadSheet* ASpreadSheet, QString& AViewID,
                                                                      ThxSpreadSheetClipboardCopyMode& AMode, TRect& AArea)
{
  AViewID.clear();
  AMode = ccmNone;
  AArea = hxSpreadSheetInvalidArea();
  ThxSpreadSheetClipboardDataRef data;
  try {
    data = GetData(ASpreadSheet, hxSpreadSheetStandardPasteOptions());
  } catch (const EhxSpreadSheetError&) {
    return;
  }
  if (!data) return;
  AViewID = data->GetViewID();
  AMode = data->GetMode();
  AArea = data->GetOriginalArea();
}

std::vector<ThxSpreadSheetTableViewClipboardHelper::TPasteRegion> ThxSpreadSheetTableViewClipboardHelper::GetPasteRegions(
  const std::vector<TRect>& ASelection, const TRect& AOriginalArea, ThxSpreadSheetClipboardCopyMode AMode)
{
  std::vector<TPasteRegion> result;
  if (ASelection.empty()) return result;
  if (AOriginalArea == hxSpreadSheetInvalidArea()) {
    const TRect last = hxSpreadSheetNormalizedArea(ASelection.back());
    result.push_back({TRect(last.Left, last.Top, last.Left, last.Top), false});
    return result;
  }
  const qint64 W = Columns(AOriginalArea);
  const qint64 H = Rows(AOriginalArea);
  const bool single = W == 1 && H == 1;
  for (const TRect& selected : ASelection) {
    const TRect R = hxSpreadSheetNormalizedArea(selected);
    const TRect block(R.Left, R.Top, int(std::min<qint64>(R.Left + W - 1, hxSpreadSheetEndOfSheet)),
                      int(std::min<qint64>(R.Top + H - 1, hxSpreadSheetEndOfSheet)));
    if (AMode == ccmCut) {
      result.push_back({block, false});
      continue;
    }
    const bool tiles = Columns(R) % W == 0 && Rows(R) % H == 0;
    if (tiles) {
      result.push_back({R, true});
    } else if (ASelection.size() > 1 && !single) {
      result.push_back({block, false});
    } else {
      // A block that does not tile the area is pasted once.
      result.clear();
      const TRect first = hxSpreadSheetNormalizedArea(ASelection.front());
      result.push_back({TRect(first.Left, first.Top, int(first.Left + W - 1), int(first.Top + H - 1)), false});
      return result;
    }
  }
  return result;
}

void ThxSpreadSheetTableViewClipboardHelper::Paste(ThxSpreadSheetTableView* AView, const ThxSpreadSheetClipboardDataRef& AData,
                                                   ThxSpreadSheetClipboardPasteOptions AOptions)
{
  const TRect A = AData->GetOriginalArea();
  const bool hasArea = A != hxSpreadSheetInvalidArea();
  const qint64 W = hasArea ? Columns(A) : 1;
  const qint64 H = hasArea ? Rows(A) : 1;
  // The selection as it was, each area at least as large as the block.
  ThxSpreadSheetTableViewSelection& selection = AView->Selection();
  std::vector<TRect> stored;
  for (int i = 0; i < selection.Count(); ++i) {
    TRect r = hxSpreadSheetNormalizedArea(selection.Items(i));
    r.Right = int(std::max<qint64>(r.Right, r.Left + W - 1));
    r.Bottom = int(std::max<qint64>(r.Bottom, r.Top + H - 1));
    stored.push_back(r);
  }
  const int focusedRow = selection.FocusedRow();
  const int focusedColumn = selection.FocusedColumn();
  const std::vector<TPasteRegion> regions = GetPasteRegions(stored, A, AData->GetMode());
  // Every target cell is checked before anything is written: protection, then array formulas
  // (each tile must hold an array formula whole or not at all).
  for (const TPasteRegion& region : regions) {
    const TRect target = region.Area;
    if (target.Right > hxSpreadSheetMaxColumnIndex || target.Bottom > hxSpreadSheetMaxRowIndex)
      throw EhxSpreadSheetError(shxErrorInvalidPasteArea);
    AView->CheckCanModifyDataInArea(cmmReplace, TRect(target.Left, target.Top, target.Left, target.Top));
    if (AView->OptionsProtection().Protected() && AView->GetLockedStateOfCellsInArea(target) != cbsUnchecked) hxSpreadSheetRaiseCellProtected();
    bool arrayError = false;
    AView->EnumArrayFormulaAreas([&](const TRect& F) {
      if (!hxSpreadSheetAreasIntersect(F, target)) return true;
      // The tiles F meets.
      const qint64 firstColumn = (std::max<qint64>(F.Left, target.Left) - target.Left) / W;
      const qint64 lastColumn = (std::min<qint64>(F.Right, target.Right) - target.Left) / W;
      const qint64 firstRow = (std::max<qint64>(F.Top, target.Top) - target.Top) / H;
      const qint64 lastRow = (std::min<qint64>(F.Bottom, target.Bottom) - target.Top) / H;
      if (firstColumn != lastColumn || firstRow != lastRow) {
        arrayError = !(W == 1 && H == 1 && F.Left == F.Right && F.Top == F.Bottom);
      } else {
        const TRect tile(int(target.Left + firstColumn * W), int(target.Top + firstRow * H), int(target.Left + firstColumn * W + W - 1),
                         int(target.Top + firstRow * H + H - 1));
        arrayError = !AView->CanModifyDataInArrayFormulaArea(tile, cmmClear);
      }
      return !arrayError;
    });
    if (arrayError) throw EhxSpreadSheetCannotChangePartOfArrayError(shxErrorCannotChangePartOfArray);
  }
  selection.BeginUpdate();
  selection.Clear();
  qint64 tiles = 0;
  TRect lastTile = hxSpreadSheetInvalidArea();
  for (const TPasteRegion& region : regions) {
    const TRect& R = region.Area;
    if (region.Tiled) {
      AData->PasteTiles(AView, R, TPoint(int(W), int(H)), AOptions);
      tiles += (Columns(R) / W) * (Rows(R) / H);
      lastTile = TRect(int(R.Right - W + 1), int(R.Bottom - H + 1), R.Right, R.Bottom);
    } else {
      AData->Paste(AView, TPoint(R.Left, R.Top), AOptions);
      ++tiles;
      lastTile = TRect(R.Left, R.Top, int(R.Left + W - 1), int(R.Top + H - 1));
    }
  }
  if (tiles > 1) {
    for (std::size_t i = 0; i < stored.size(); ++i)
      selection.Add(stored[i], i == 0 ? Qt::KeyboardModifiers() : Qt::ControlModifier, i + 1 == stored.size() ? focusedRow : -1,
                    i + 1 == stored.size() ? focusedColumn : -1);
  } else if (hxSpreadSheetIsValidArea(lastTile)) {
    selection.Add(hasArea ? lastTile : TRect(lastTile.Left, lastTile.Top, lastTile.Left, lastTile.Top));
  }
  selection.EndUpdate();
  if (AData->GetMode() == ccmCut) {
    ThxCustomSpreadSheet* spreadSheet = AView->SpreadSheet();
    const ThxSpreadSheetTableViewClearCellsOptions options{ccoValues, ccoHyperlinks, ccoComments, ccoStyles};
    for (int i = 0; i < spreadSheet->SheetCount(); ++i) {
      auto* source = dynamic_cast<ThxSpreadSheetTableView*>(spreadSheet->Sheet(i));
      if (!source || source->GUID().compare(AData->GetViewID(), Qt::CaseInsensitive) != 0) continue;
      if (source == AView) source->ClearCellsOutsideArea(A, lastTile, options);
      else source->ClearCells(A, options);
      break;
    }
    hxSpreadSheetClearClipboard(spreadSheet);
  }
}
