/*
 * Copies a selected cell block or a focused drawing object to the clipboard and pastes such
 * content back. Copying runs through the formats in their order; a format builds its data from the
 * sheet and adds its representation to one shared QMimeData. Pasting takes the first format that
 * yields data, checks the target areas and then writes tile by tile. Binary input is checked while
 * it is loaded, before a cell of the sheet changes. The clipboard store, the stack of display
 * values, the listeners and the registered formats are process-wide state. Cut cells stay in place
 * until their paste.
 */
#include "spreadsheet/core/model/clipboard/spreadsheet_clipboard.h"

#include "platform/core/stream_fields.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/editing/spreadsheet_cells_modification.h"
#include "spreadsheet/core/model/history/spreadsheet_history_commands.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_format_settings.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace {
// Version handed to the writers of cells, comments and links, and the newest one LoadFromStream
// accepts; it reads 8 to 16. A change of a record's layout needs a new number here and a reader
// that still takes the older ones.
constexpr quint32 ClipboardStreamVersion = 16;

// Packs a position into one hash key: the row in the upper 32 bits, the column in the lower. The
// column goes through quint32 so that a sign could not spread into the row's half. Row 2, column 3
// gives 2 * 4294967296 + 3 = 8589934595.
qint64 Key(int ARow, int AColumn) { return (qint64(ARow) << 32) | quint32(AColumn); }


// Areas include both ends, so Left 2 and Right 4 are three columns. The subtraction is done in 64
// bits because areas reaching the limits of int would overflow.
qint64 Columns(const TRect& A) { return qint64(A.Right) - A.Left + 1; }
qint64 Rows(const TRect& A) { return qint64(A.Bottom) - A.Top + 1; }

// The sheet of the workbook whose view id is AViewID (the sheet cells were cut from), or nullptr.
ThxSpreadSheetTableView* SheetOfViewID(ThxCustomSpreadSheet* ASpreadSheet, const QString& AViewID)
{
  for (int i = 0; i < ASpreadSheet->SheetCount(); ++i) {
    // Sheets of other kinds fail the cast and are passed over. The ids are compared without regard
    // to case, and the first match wins.
    auto* sheet = dynamic_cast<ThxSpreadSheetTableView*>(ASpreadSheet->Sheet(i));
    if (sheet && sheet->GUID().compare(AViewID, Qt::CaseInsensitive) == 0) return sheet;
  }
  return nullptr;
}


// Reads a count and checks that at least ACount * AMinSize bytes are left for the items.
qint32 ReadCount(hxStreamReader& AReader, qint64 AMinSize)
{
  const qint32 count = AReader.ReadInteger();
  const qint64 left = AReader.Stream().Size() - AReader.Stream().Position();
  // The product is formed in 64 bits, so a huge count cannot wrap round to a small size. A count
  // of 1000 with 66 bytes per item is refused when fewer than 66000 bytes remain, before a loop
  // starts on it.
  if (count < 0 || qint64(count) * AMinSize > left) hxSpreadSheetRaiseDocumentIsCorrupted();
  return count;
}

// The cell stream data is read once without a cell: every byte must be what a cell can take.
void ValidateCellData(const QByteArray& AData, ThxCustomSpreadSheet* ASpreadSheet, int AVersion)
{
  // The bytes are read in the order a cell reads them, and the results are dropped; the reads
  // matter for the errors they raise. Finding a bad record here, at loading time, keeps a paste
  // from stopping halfway through a sheet.
  hxMemoryStream stream(AData);
  hxStreamReader reader(stream, quint32(AVersion));
  const quint8 type = reader.ReadByte();
  switch (type) {
    case cdtBlank:
      // Blank cells of version 8 and below carry the value bytes too.
      if (AVersion <= 8) reader.ReadBytes(10);
      break;
    case cdtString:
      if (!ASpreadSheet->StringTable().LoadItemFromStream(reader)) hxSpreadSheetRaiseDocumentIsCorrupted();
      break;
    case cdtFormula: ThxSpreadSheetCell::ReadFormulaRecord(reader); break;
    default: {
      if (type > cdtFormula) hxSpreadSheetRaiseDocumentIsCorrupted();
      // The remaining types hold ten value bytes. For an error value the first of them is the
      // error code, which may not lie beyond ecNA, the last code accepted.
      const QByteArray bytes = reader.ReadBytes(10);
      if (type == cdtError && quint8(bytes[0]) > ecNA) hxSpreadSheetRaiseDocumentIsCorrupted();
      break;
    }
  }
  // Bytes left over mean that the record is not what its type says, so they count as damage just
  // as missing bytes do.
  if (stream.Position() != stream.Size()) hxSpreadSheetRaiseDocumentIsCorrupted();
}

QByteArray ReadBlock(hxStreamReader& AReader)
{
  hxMemoryStream block;
  AReader.ReadMemoryStream(block);
  return block.Data();
}

// Counterpart of ReadBlock. The stored size lets a reader step to the next record without knowing
// what the bytes mean.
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
    // Remembered before the handover, because setMimeData can report the change while it is still
    // running, and the listener then asks OwnsClipboard. The clipboard takes ownership of AData;
    // without a clipboard it is deleted here, so the caller gives it up in both cases.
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

// Hands out a reference to the pointer itself, so the same function serves for reading and for
// setting. Null means that the system clipboard is used.
IhxSpreadSheetClipboardStore*& CurrentStore()
{
  static IhxSpreadSheetClipboardStore* store = nullptr;
  return store;
}

// Holds one listener per control, keyed by the control's address. The map owns the listeners, so a
// control has to be unregistered before it goes away, or its listener keeps a dangling pointer to
// it.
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

// The replacement is looked up again on each call, so a store set later takes effect at once.
// References from earlier calls still name the store that was current then.
IhxSpreadSheetClipboardStore& hxSpreadSheetClipboardStore()
{
  static TSystemClipboardStore system;
  IhxSpreadSheetClipboardStore* store = CurrentStore();
  return store ? *store : system;
}

// The store is not owned and must stay alive until another one is set; nullptr brings back the
// system clipboard.
void hxSpreadSheetSetClipboardStore(IhxSpreadSheetClipboardStore* AStore) { CurrentStore() = AStore; }

// ---------------------------------------------------------------------------------------------
// The display values of a copy

namespace {
ThxSpreadSheetClipboardDisplayValues*& CurrentDisplayValues()
{
  static ThxSpreadSheetClipboardDisplayValues* values = nullptr;
  return values;
}
}  // namespace

ThxSpreadSheetClipboardDisplayValues::ThxSpreadSheetClipboardDisplayValues(ThxSpreadSheetTableView* AView, const TRect& AArea)
  : FView(AView), FArea(hxSpreadSheetNormalizedArea(AArea)), FPrevious(CurrentDisplayValues())
{
  // The area is cut to the used cells, so selecting whole columns does not ask for a grid of the
  // sheet's full height. An empty or too large area leaves FGrid empty, and Text then formats into
  // the scratch entry.
  const TRect used = AView->Dimensions();
  FArea.Right = std::min(FArea.Right, used.Right);
  FArea.Bottom = std::min(FArea.Bottom, used.Bottom);
  FWidth = qint64(FArea.Right) - FArea.Left + 1;
  const qint64 height = qint64(FArea.Bottom) - FArea.Top + 1;
  if (FWidth > 0 && height > 0 && FWidth * height <= MaxGridSize) FGrid.resize(std::size_t(FWidth * height));
  CurrentDisplayValues() = this;
}

// The instances form a stack linked through FPrevious, so they must be destroyed in the reverse
// order of their creation. Scoped local objects do that by themselves.
ThxSpreadSheetClipboardDisplayValues::~ThxSpreadSheetClipboardDisplayValues() { CurrentDisplayValues() = FPrevious; }

// Searches from the innermost copy outwards and gives nullptr when no copy of this sheet is
// running; callers then format the cell themselves.
ThxSpreadSheetClipboardDisplayValues* ThxSpreadSheetClipboardDisplayValues::Current(const ThxSpreadSheetTableView* AView)
{
  for (ThxSpreadSheetClipboardDisplayValues* values = CurrentDisplayValues(); values; values = values->FPrevious)
    if (values->FView == AView) return values;
  return nullptr;
}

// Formats a cell on its first request and answers later ones from the grid. The index is the row
// offset times the grid's width plus the column offset: with Top 2, Left 1 and width 4, row 3 and
// column 2 give 1 * 4 + 1 = 5. A reference to the scratch entry is good until the next call that
// uses it.
const QString& ThxSpreadSheetClipboardDisplayValues::Text(const ThxSpreadSheetCell* ACell, ThxSpreadSheetCellDataType* ADataType)
{
  const int row = ACell->RowIndex();
  const int column = ACell->ColumnIndex();
  TEntry* entry = &FScratch;
  if (!FGrid.empty() && row >= FArea.Top && row <= FArea.Bottom && column >= FArea.Left && column <= FArea.Right)
    entry = &FGrid[std::size_t((qint64(row) - FArea.Top) * FWidth + (column - FArea.Left))];
  // The scratch entry may still hold another cell's text, so it is formatted again whatever its
  // flag says.
  if (entry == &FScratch || !entry->Formatted) {
    entry->Text = ACell->DisplayValueOnce(&entry->DataType).Text;
    entry->Formatted = true;
  }
  if (ADataType) *ADataType = entry->DataType;
  return entry->Text;
}

// ---------------------------------------------------------------------------------------------
// The listener that replaces the clipboard viewer chain

ThxSpreadSheetClipboardListener::ThxSpreadSheetClipboardListener(ThxCustomSpreadSheet* ASpreadSheet) : FSpreadSheet(ASpreadSheet)
{
  // The listener is the context object of the connection, so destroying it also ends the
  // notifications and the lambda cannot run on a dead object.
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    QObject::connect(clipboard, &QClipboard::dataChanged, this, [this] { ClipboardChanged(); });
}

ThxSpreadSheetClipboardListener::~ThxSpreadSheetClipboardListener() = default;

void ThxSpreadSheetClipboardListener::ClipboardChanged()
{
  // While the lock count is above zero, changes are ignored and the copy frame stays as it is.
  if (FLockCount > 0) return;
  // Another program's content: the copy frame has nothing to show any more.
  if (!hxSpreadSheetClipboardStore().OwnsClipboard()) FSpreadSheet->ClipboardArea().Reset();
}

// Registering a control twice gives back the listener it already has, so there is one connection
// per control.
ThxSpreadSheetClipboardListener& hxSpreadSheetRegisterClipboardListener(ThxCustomSpreadSheet* ASpreadSheet)
{
  std::unique_ptr<ThxSpreadSheetClipboardListener>& listener = Listeners()[ASpreadSheet];
  if (!listener) listener = std::make_unique<ThxSpreadSheetClipboardListener>(ASpreadSheet);
  return *listener;
}

void hxSpreadSheetUnregisterClipboardListener(ThxCustomSpreadSheet* ASpreadSheet) { Listeners().erase(ASpreadSheet); }

// A control without a listener leaves everything as it is. Otherwise the content is removed if it
// is this program's own, while the copy frame is reset in either case.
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
  // Steps over the area by the tile size; rows 0 to 5 with ASize.Y 3 give pastes at 0 and 3. The
  // counters are 64 bits wide, since adding a step near the largest int would overflow. Both sizes
  // must be at least 1, or the loops would not advance.
  for (qint64 top = AArea.Top; top <= AArea.Bottom; top += ASize.Y)
    for (qint64 left = AArea.Left; left <= AArea.Right; left += ASize.X) Paste(AView, TPoint(int(left), int(top)), AOptions);
}

std::shared_ptr<ThxSpreadSheetBinaryClipboardFormatData> ThxSpreadSheetBinaryClipboardFormatData::Build(ThxSpreadSheetTableView* AView,
                                                                                                         const TRect& AArea,
                                                                                                         ThxSpreadSheetClipboardCopyMode AMode)
{
  // A focused drawing object takes precedence over the cells: the area is then ignored and the
  // block holds that object alone.
  if (ThxSpreadSheetContainer* focused = AView->Containers().FocusedContainer()) return BuildFromContainer(AView, focused, AMode);
  auto data = std::make_shared<ThxSpreadSheetBinaryClipboardFormatData>();
  const TRect area = hxSpreadSheetNormalizedArea(AArea);
  data->FDataArea = area;
  data->FOriginalArea = area;
  data->FMode = AMode;
  data->FViewID = AView->GUID();
  // Maps a style handle to its index in FStyleHandles, so a style shared by many cells is stored
  // once. Cells with styles A, B, A get the indexes 0, 1, 0.
  std::unordered_map<const ThxSpreadSheetCellStyleHandle*, int> styles;
  hxMemoryStream cell;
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
    // One stream serves every cell; each record gets a block of its own size.
    cell.SetSize(0);
    hxStreamWriter writer(cell, ClipboardStreamVersion);
    ACell->SaveToStream(writer);
    // Constructing from pointer and length makes a copy of exactly this size. Keeping cell.Data()
    // itself could share the stream's buffer, which the next cell overwrites.
    record.Cell = QByteArray(cell.Data().constData(), cell.Data().size());
    // The records keep the order in which the cells are visited. LoadFromStream insists on
    // ascending rows and, within a row, ascending columns, so this walk must deliver them that
    // way.
    data->FCells.push_back(std::move(record));
    return true;
  });
  // The array formulas meeting the area, each cut to it.
  AView->EnumArrayFormulaAreas([&](const TRect& F) {
    if (!hxSpreadSheetAreasIntersect(F, area)) return true;
    TRect found;
    ThxSpreadSheetFormula* formula = nullptr;
    AView->FindArrayFormula(F.Top, F.Left, found, formula);
    if (!formula) return true;
    const TRect part(std::max(F.Left, area.Left), std::max(F.Top, area.Top), std::min(F.Right, area.Right), std::min(F.Bottom, area.Bottom));
    // The position and size describe the part inside the area, while the anchor stays the
    // formula's own corner, from which its text was written. A formula on rows 0 to 4 copied with
    // rows 2 to 9 is stored at row 0 with a height of 3 and an anchor in row 0.
    data->FArrayFormulas.push_back({part.Top - area.Top, part.Left - area.Left, TPoint(F.Left, F.Top), formula->AsText(),
                                    TPoint(part.Right - part.Left + 1, part.Bottom - part.Top + 1)});
    return true;
  });
  std::vector<ThxSpreadSheetCommentContainer*> comments;
  AView->Containers().EnumCommentContainers(area, [&](ThxSpreadSheetCommentContainer* AComment) {
    if (AComment->Cell()) comments.push_back(AComment);
    return true;
  });
  // The comments come in the order of the containers; sorting by row and then column makes the
  // block depend on the cells instead.
  std::sort(comments.begin(), comments.end(), [](const ThxSpreadSheetCommentContainer* A, const ThxSpreadSheetCommentContainer* B) {
    return std::make_pair(A->Cell()->RowIndex(), A->Cell()->ColumnIndex()) < std::make_pair(B->Cell()->RowIndex(), B->Cell()->ColumnIndex());
  });
  for (const ThxSpreadSheetCommentContainer* comment : comments) {
    hxMemoryStream stream;
    hxStreamWriter writer(stream, ClipboardStreamVersion);
    // The area's corner is passed as the origin. LoadFromStream reads the comment back with origin
    // 0, 0 and demands that its cell then equals the two offsets stored beside it.
    comment->SaveToBinaryStream(writer, true, area.Left, area.Top);
    data->FComments.push_back({comment->Cell()->ColumnIndex() - area.Left, comment->Cell()->RowIndex() - area.Top, stream.Data()});
  }
  for (ThxSpreadSheetHyperlink* link = AView->Hyperlinks().First(); link; link = link->Next()) {
    const TRect linkArea = link->Area();
    // A link belongs to the block when its top left cell does, even if the rest of its area
    // reaches outside. Invalid areas are left out.
    if (!hxSpreadSheetIsValidArea(linkArea) || !hxSpreadSheetAreaContainsCell(area, linkArea.Top, linkArea.Left)) continue;
    hxMemoryStream stream;
    hxStreamWriter writer(stream, ClipboardStreamVersion);
    link->SaveToStream(writer);
    data->FHyperlinks.push_back({linkArea.Left - area.Left, linkArea.Top - area.Top, stream.Data()});
  }
  std::sort(data->FHyperlinks.begin(), data->FHyperlinks.end(),
            [](const TOffsetRecord& A, const TOffsetRecord& B) { return std::make_pair(A.Row, A.Column) < std::make_pair(B.Row, B.Column); });
  for (int i = 0; i < AView->MergedCells().Count(); ++i) {
    const TRect merge = AView->MergedCells().GetItem(i)->Area();
    // A merged area that is partly outside is dropped, because half of it could not be merged
    // again at the target.
    if (hxSpreadSheetAreaContainsArea(area, merge))
      data->FMergedCells.emplace_back(merge.Left - area.Left, merge.Top - area.Top, merge.Right - area.Left, merge.Bottom - area.Top);
  }
  // Widths of the columns up to the used area (the rest have the default width).
  const int lastColumn = std::min(area.Right, std::max(area.Left, AView->Dimensions().Right));
  // With the whole width of the sheet selected and column 5 the last one used, columns 0 to 5 are
  // stored. An area to the right of the used cells still stores its first column, since the limit
  // is at least area.Left.
  for (int column = area.Left; column <= lastColumn; ++column) {
    const ThxSpreadSheetTableColumn* item = AView->Columns().GetItem(column);
    data->FColumnWidths.push_back(item && !item->DefaultSize() ? item->CustomSize() : AView->Columns().DefaultSize());
  }
  return data;
}

std::shared_ptr<ThxSpreadSheetBinaryClipboardFormatData> ThxSpreadSheetBinaryClipboardFormatData::BuildFromContainer(
  ThxSpreadSheetTableView* AView, ThxSpreadSheetContainer* AContainer, ThxSpreadSheetClipboardCopyMode AMode)
{
  auto data = std::make_shared<ThxSpreadSheetBinaryClipboardFormatData>();
  data->FMode = AMode;
  data->FViewID = AView->GUID();
  data->FDataArea = TRect(0, 0, 0, 0);
  // The invalid area says that no cells were copied. The paste code tests for it and then neither
  // clears target cells nor treats the block as larger than one cell.
  data->FOriginalArea = hxSpreadSheetInvalidArea();
  if (auto* comment = dynamic_cast<ThxSpreadSheetCommentContainer*>(AContainer)) {
    if (!comment->Cell()) return data;
    hxMemoryStream stream;
    hxStreamWriter writer(stream, ClipboardStreamVersion);
    // The comment's own cell serves as origin, so its record sits at offset 0, 0 and it lands on
    // the cell the user pastes to.
    comment->SaveToBinaryStream(writer, true, comment->Cell()->ColumnIndex(), comment->Cell()->RowIndex());
    data->FComments.push_back({0, 0, stream.Data()});
    return data;
  }
  data->FContainerClass = AContainer->ClassName();
  data->FContainerData = AContainer->SaveToBytes(true);
  // The bounds are stored beside the object's bytes because a paste takes the size from them and
  // chooses a new position.
  data->FContainerBounds = AContainer->Calculator().CalculateBounds();
  return data;
}

namespace {

// The four letters of a section's tag as the Cardinal that reads them.
constexpr quint32 SectionTag(const char (&AName)[5])
{
  // The first letter goes into the lowest byte, so a Cardinal written with its low byte first
  // shows the letters in reading order. "INFO" becomes 0x4F464E49.
  return quint32(quint8(AName[0])) | (quint32(quint8(AName[1])) << 8) | (quint32(quint8(AName[2])) << 16) | (quint32(quint8(AName[3])) << 24);
}

// The content goes straight into the stream after a length that is filled in when it is known:
// nothing is built apart and copied (the cells' section holds most of a large copy).
void WriteLengthAndContent(hxStreamWriter& AWriter, qint64 AMaxLength, const std::function<void(hxStreamWriter&)>& AContent)
{
  const qint64 start = AWriter.BeginChunk();
  AContent(AWriter);
  // Checked before EndChunk fills in the length, so a content too long for its 32-bit length field
  // raises an error and no shortened length is written.
  if (AWriter.Stream().Position() - start > AMaxLength) throw EhxStreamError(QStringLiteral("Stream write error"));
  AWriter.EndChunk(start);
}

void WriteSection(hxStreamWriter& AWriter, quint32 ATag, const std::function<void(hxStreamWriter&)>& AContent)
{
  AWriter.WriteCardinal(ATag);
  // The limit is that of a Cardinal, the type with which LoadFromStream reads the length of a
  // section.
  WriteLengthAndContent(AWriter, std::numeric_limits<quint32>::max(), AContent);
}

// An Integer length and the content.
void WriteInnerStream(hxStreamWriter& AWriter, const std::function<void(hxStreamWriter&)>& AContent)
{
  WriteLengthAndContent(AWriter, std::numeric_limits<qint32>::max(), AContent);
}

qint64 BytesLeft(hxStreamReader& AReader) { return AReader.Stream().Size() - AReader.Stream().Position(); }

// A record's offsets must name a cell of the block.
void CheckOffsets(const TRect& ABlock, qint64 ARow, qint64 AColumn)
{
  // Offsets count from 0 and the block's Right and Bottom are included: a block with Right 2
  // accepts the columns 0, 1 and 2.
  if (ARow < 0 || AColumn < 0 || ARow > ABlock.Bottom || AColumn > ABlock.Right) hxSpreadSheetRaiseDocumentIsCorrupted();
}

// The memory stream a section holds.
hxMemoryStream InnerStreamOf(const QByteArray& ASection, quint32 AVersion)
{
  // The section's bytes begin with a length of their own, written by WriteInnerStream. This
  // unwraps them, so the caller can read to the end of the inner stream without counting.
  hxMemoryStream stream(ASection);
  hxStreamReader reader(stream, AVersion);
  hxMemoryStream inner;
  reader.ReadMemoryStream(inner);
  return inner;
}

// The sheet on which comments and drawing objects of clipboard data are read once before a paste.
struct TScratchSheet {
  std::unique_ptr<ThxCustomSpreadSheet> Book;
  ThxSpreadSheetTableView* Sheet()
  {
    // The workbook is created on first use, so a block without comments and drawing objects does
    // not pay for one.
    if (!Book) Book = ThxCustomSpreadSheet::Create();
    return Book->ActiveSheetAsTable();
  }
};

}  // namespace

// Writes the sections that LoadFromStream reads; the order of the fields within a section has to
// match there. A section is written even when it has no entries, and a reader can pass over one it
// does not know by its length.
void ThxSpreadSheetBinaryClipboardFormatData::SaveToStream(hxStream& AStream) const
{
  hxStreamWriter writer(AStream, quint32(FVersion));
  // INFO has to come first: the version read from it is the one given to the readers of the
  // sections that follow.
  WriteSection(writer, SectionTag("INFO"), [&](hxStreamWriter& W) {
    W.WriteInteger(qint32(FVersion));
    W.WriteByte(quint8(FMode));
    W.WriteWideString(FViewID);
  });
  WriteSection(writer, SectionTag("CELS"), [&](hxStreamWriter& W) {
    // Two areas are stored: where the cells stood on their sheet, which may be the invalid area,
    // and the block counted from 0, 0. The offsets of the records refer to the second.
    W.WriteRect(FOriginalArea);
    W.WriteRect(TRect(0, 0, Width() - 1, Height() - 1));
    // The styles precede the cells because the style index of a cell is checked against the number
    // of styles already read.
    WriteInnerStream(W, [&](hxStreamWriter& S) {
      S.WriteInteger(qint32(FStyleHandles.size()));
      for (const auto& style : FStyleHandles) style->SaveToStream(S);
    });
    WriteInnerStream(W, [&](hxStreamWriter& C) {
      for (const TCellRecord& record : FCells) {
        C.WriteInteger(record.Row);
        C.WriteInteger(record.Column);
        C.WriteInteger(record.Style);
        WriteBlock(C, record.Cell);
      }
    });
  });
  WriteSection(writer, SectionTag("MCEL"), [&](hxStreamWriter& W) {
    W.WriteInteger(qint32(FMergedCells.size()));
    for (const TRect& merge : FMergedCells) W.WriteRect(merge);
  });
  WriteSection(writer, SectionTag("COLW"), [&](hxStreamWriter& W) {
    WriteInnerStream(W, [&](hxStreamWriter& C) {
      for (const int width : FColumnWidths) C.WriteInteger(width);
    });
  });
  WriteSection(writer, SectionTag("ARRF"), [&](hxStreamWriter& W) {
    qint64 size = 0;
    // The fixed part of a record is 28 bytes: row 4, column 4, anchor 8, text length 4 and area
    // size 8. A character adds 2, so a formula of 5 characters takes 38 bytes, and the size
    // written with the leading count is 42.
    for (const TArrayFormulaInfo& info : FArrayFormulas) size += 28 + 2 * qint64(info.FormulaStr.size());
    W.WriteInteger(FArrayFormulas.empty() ? 0 : qint32(size + 4));
    if (FArrayFormulas.empty()) return;
    W.WriteInteger(qint32(FArrayFormulas.size()));
    for (const TArrayFormulaInfo& info : FArrayFormulas) {
      W.WriteInteger(info.RowIndex);
      W.WriteInteger(info.ColumnIndex);
      W.WritePoint(info.Anchor);
      W.WriteInteger(qint32(info.FormulaStr.size()));
      for (const QChar ch : info.FormulaStr) W.WriteWord(ch.unicode());
      W.WritePoint(info.AreaSize);
    }
  });
  WriteSection(writer, SectionTag("CONS"), [&](hxStreamWriter& W) {
    WriteInnerStream(W, [&](hxStreamWriter& C) {
      if (FContainerData.isEmpty()) return;
      // The object's bytes carry no length. The reader takes the 16 bytes of the rectangle from
      // the end and treats what lies between it and the class name as the data, so nothing may be
      // added after the rectangle.
      C.WriteAnsiString(FContainerClass);
      C.WriteRaw(FContainerData);
      C.WriteRect(FContainerBounds);
    });
  });
  WriteSection(writer, SectionTag("COMM"), [&](hxStreamWriter& W) {
    WriteInnerStream(W, [&](hxStreamWriter& C) {
      for (const TOffsetRecord& comment : FComments) {
        // Comments store the column before the row, hyperlinks the row before the column. The
        // reading loops follow the same two orders.
        C.WriteInteger(comment.Column);
        C.WriteInteger(comment.Row);
        C.WriteRaw(comment.Data);
      }
    });
  });
  WriteSection(writer, SectionTag("HLNK"), [&](hxStreamWriter& W) {
    WriteInnerStream(W, [&](hxStreamWriter& C) {
      for (const TOffsetRecord& link : FHyperlinks) {
        C.WriteInteger(link.Row);
        C.WriteInteger(link.Column);
        C.WriteRaw(link.Data);
      }
    });
  });
}

// Reads in two passes: INFO, CELS and CONS as they come, the others from saved bytes once the
// block's size is known, in whatever order they stood. Data is returned if the checks all pass;
// otherwise an exception leaves and the partly filled object is released with its pointer.
std::shared_ptr<ThxSpreadSheetBinaryClipboardFormatData> ThxSpreadSheetBinaryClipboardFormatData::LoadFromStream(hxStream& AStream,
                                                                                                                  ThxCustomSpreadSheet* ASpreadSheet)
{
  auto data = std::make_shared<ThxSpreadSheetBinaryClipboardFormatData>();
  TScratchSheet scratch;
  bool hasCells = false;
  try {
    hxStreamReader reader(AStream, ClipboardStreamVersion);
    // Sections read once the areas are known: MCEL, COLW, ARRF, COMM, HLNK.
    QByteArray sections[5];
    while (BytesLeft(reader) > 0) {
      const quint32 tag = reader.ReadCardinal();
      const quint32 length = reader.ReadCardinal();
      // Compared before ReadBytes, so that a false length does not lead to a request for that much
      // memory.
      if (qint64(length) > BytesLeft(reader)) hxSpreadSheetRaiseDocumentIsCorrupted();
      const QByteArray content = reader.ReadBytes(length);
      hxMemoryStream stream(content);
      hxStreamReader section(stream, quint32(data->FVersion));
      if (tag == SectionTag("INFO")) {
        const qint32 version = section.ReadInteger();
        if (version < 8 || version > qint32(ClipboardStreamVersion)) hxSpreadSheetRaiseDocumentIsCorrupted();
        data->FVersion = version;
        const quint8 mode = section.ReadByte();
        if (mode > ccmCut) hxSpreadSheetRaiseDocumentIsCorrupted();
        data->FMode = ThxSpreadSheetClipboardCopyMode(mode);
        data->FViewID = section.ReadWideString();
      } else if (tag == SectionTag("CELS")) {
        hasCells = true;
        section.ReadRect(data->FOriginalArea);
        TRect block;
        section.ReadRect(block);
        if (block.Left != 0 || block.Top != 0 || block.Right < 0 || block.Bottom < 0 || block.Right > hxSpreadSheetMaxColumnIndex ||
            block.Bottom > hxSpreadSheetMaxRowIndex)
          hxSpreadSheetRaiseDocumentIsCorrupted();
        const TRect& original = data->FOriginalArea;
        // An original area, if there is one, must be on the sheet and have the size of the block.
        // Later code takes the dimensions from one and the offsets from the other.
        if (original != hxSpreadSheetInvalidArea() &&
            (!hxSpreadSheetIsValidArea(original) || original.Right > hxSpreadSheetMaxColumnIndex || original.Bottom > hxSpreadSheetMaxRowIndex ||
             Columns(original) != Columns(block) || Rows(original) != Rows(block)))
          hxSpreadSheetRaiseDocumentIsCorrupted();
        data->FDataArea = original != hxSpreadSheetInvalidArea() ? original : block;
        hxMemoryStream styles;
        section.ReadMemoryStream(styles);
        {
          hxStreamReader styleReader(styles, quint32(data->FVersion));
          // A style is taken to need at least 66 bytes, which bounds the count by the bytes there
          // are.
          const qint32 count = ReadCount(styleReader, 66);
          for (qint32 i = 0; i < count; ++i) data->FStyleHandles.push_back(ASpreadSheet->CellStyles().CreateStyleFromStream(styleReader));
        }
        hxMemoryStream cells;
        section.ReadMemoryStream(cells);
        hxStreamReader cellReader(cells, quint32(data->FVersion));
        // The start value sorts before any valid position, so the first record passes the order
        // test even at 0, 0.
        std::pair<int, int> last(-1, -1);
        while (BytesLeft(cellReader) > 0) {
          TCellRecord record;
          record.Row = cellReader.ReadInteger();
          record.Column = cellReader.ReadInteger();
          record.Style = cellReader.ReadInteger();
          CheckOffsets(block, record.Row, record.Column);
          // PasteRecord uses this index on FStyleHandles without another test, so it has to be in
          // range here.
          if (record.Style < 0 || record.Style >= int(data->FStyleHandles.size())) hxSpreadSheetRaiseDocumentIsCorrupted();
          // Records come in row order, then column order, each position once.
          if (std::make_pair(record.Row, record.Column) <= last) hxSpreadSheetRaiseDocumentIsCorrupted();
          last = std::make_pair(record.Row, record.Column);
          record.Cell = ReadBlock(cellReader);
          ValidateCellData(record.Cell, ASpreadSheet, data->FVersion);
          data->FCells.push_back(std::move(record));
        }
      } else if (tag == SectionTag("MCEL")) {
        sections[0] = content;
      } else if (tag == SectionTag("COLW")) {
        sections[1] = content;
      } else if (tag == SectionTag("ARRF")) {
        sections[2] = content;
      } else if (tag == SectionTag("CONS")) {
        hxMemoryStream inner;
        section.ReadMemoryStream(inner);
        if (inner.Size() > 0) {
          hxStreamReader C(inner, quint32(data->FVersion));
          data->FContainerClass = C.ReadAnsiString();
          if (BytesLeft(C) < 16) hxSpreadSheetRaiseDocumentIsCorrupted();
          data->FContainerData = C.ReadBytes(BytesLeft(C) - 16);
          C.ReadRect(data->FContainerBounds);
          const TRect& bounds = data->FContainerBounds;
          // Limits each side to 1 << 24 = 16777216 pixels. The differences are taken in 64 bits,
          // because far apart corners would overflow an int.
          if (bounds.Right < bounds.Left || bounds.Bottom < bounds.Top || qint64(bounds.Right) - bounds.Left > (1 << 24) ||
              qint64(bounds.Bottom) - bounds.Top > (1 << 24))
            hxSpreadSheetRaiseDocumentIsCorrupted();
          // An unknown class pastes nothing; a known one must read.
          if (ThxSpreadSheetContainer* probe = scratch.Sheet()->Containers().Add(data->FContainerClass)) {
            if (dynamic_cast<ThxSpreadSheetCommentContainer*>(probe)) hxSpreadSheetRaiseDocumentIsCorrupted();
            // Reading the object once on the scratch sheet brings out damaged data now, before
            // PasteContainer adds anything to the user's sheet.
            probe->LoadFromBytes(data->FContainerData, true);
          } else {
            data->FContainerData.clear();
          }
        }
      } else if (tag == SectionTag("COMM")) {
        sections[3] = content;
      } else if (tag == SectionTag("HLNK")) {
        sections[4] = content;
      }
      // Anything after what was read, and unknown sections, are passed over by their length.
    }
    // Without a cell section the block counts as a single cell, so a comment copied on its own at
    // 0, 0 still passes the offset checks below.
    if (!hasCells) data->FDataArea = TRect(0, 0, 0, 0);
    const TRect block(0, 0, data->Width() - 1, data->Height() - 1);
    const quint32 version = quint32(data->FVersion);
    if (!sections[0].isEmpty()) {
      hxMemoryStream stream(sections[0]);
      hxStreamReader R(stream, version);
      const qint32 merges = ReadCount(R, 16);
      for (qint32 i = 0; i < merges; ++i) {
        TRect merge;
        R.ReadRect(merge);
        // The area must lie wholly within the block, since PasteTiles merely shifts it by the
        // tile's corner.
        if (!hxSpreadSheetIsValidArea(merge) || !hxSpreadSheetAreaContainsArea(block, merge)) hxSpreadSheetRaiseDocumentIsCorrupted();
        data->FMergedCells.push_back(merge);
      }
    }
    if (!sections[1].isEmpty()) {
      hxMemoryStream inner = InnerStreamOf(sections[1], version);
      hxStreamReader W(inner, version);
      // A width takes 4 bytes, and there may be fewer widths than columns but not more: a block of
      // 3 columns accepts at most 12 bytes.
      if (inner.Size() % 4 != 0 || inner.Size() / 4 > Columns(block)) hxSpreadSheetRaiseDocumentIsCorrupted();
      while (BytesLeft(W) > 0) {
        const qint32 width = W.ReadInteger();
        if (width < 0 || width > 0xFFFF) hxSpreadSheetRaiseDocumentIsCorrupted();
        data->FColumnWidths.push_back(width);
      }
    }
    if (!sections[2].isEmpty()) {
      hxMemoryStream stream(sections[2]);
      hxStreamReader R(stream, version);
      const qint32 size = R.ReadInteger();
      if (size < 0 || size > BytesLeft(R) + 4) hxSpreadSheetRaiseDocumentIsCorrupted();
      if (size > 0) {
        const qint32 count = ReadCount(R, 28);
        for (qint32 i = 0; i < count; ++i) {
          TArrayFormulaInfo info;
          info.RowIndex = R.ReadInteger();
          info.ColumnIndex = R.ReadInteger();
          R.ReadPoint(info.Anchor);
          const qint32 length = R.ReadInteger();
          // Two bytes per character are needed. The product is formed in 64 bits, and the test
          // comes before the string is resized.
          if (length < 0 || qint64(length) * 2 > BytesLeft(R)) hxSpreadSheetRaiseDocumentIsCorrupted();
          info.FormulaStr.resize(length);
          for (qint32 k = 0; k < length; ++k) info.FormulaStr[k] = QChar(R.ReadWord());
          R.ReadPoint(info.AreaSize);
          CheckOffsets(block, info.RowIndex, info.ColumnIndex);
          // The last cell is offset plus size minus 1: column 1 with a width of 3 ends in column
          // 3, which must not lie beyond block.Right. Empty formula texts are refused too.
          if (info.AreaSize.X < 1 || info.AreaSize.Y < 1 || qint64(info.ColumnIndex) + info.AreaSize.X - 1 > block.Right ||
              qint64(info.RowIndex) + info.AreaSize.Y - 1 > block.Bottom || !hxSpreadSheetIsValidCellIndex(info.Anchor.Y, info.Anchor.X) ||
              info.FormulaStr.isEmpty())
            hxSpreadSheetRaiseDocumentIsCorrupted();
          data->FArrayFormulas.push_back(std::move(info));
        }
      }
    }
    if (!sections[3].isEmpty()) {
      hxMemoryStream inner = InnerStreamOf(sections[3], version);
      hxStreamReader C(inner, version);
      ThxSpreadSheetTableView* sheet = scratch.Sheet();
      while (BytesLeft(C) > 0) {
        TOffsetRecord record;
        record.Column = C.ReadInteger();
        record.Row = C.ReadInteger();
        CheckOffsets(block, record.Row, record.Column);
        const qint64 from = inner.Position();
        // Read once on the scratch sheet: the record has no length of its own.
        auto* probe = sheet->Containers().Add<ThxSpreadSheetCommentContainer>();
        probe->BeginChanging();
        // The anchor type and the container's version stand in front of the comment's body.
        // PasteComments reads the same three pieces in this order from the saved bytes.
        const quint16 anchorType = C.ReadWord();
        if (anchorType > catTwoCell) hxSpreadSheetRaiseDocumentIsCorrupted();
        probe->SetAnchorType(ThxSpreadSheetContainerAnchorType(anchorType));
        const int containerVersion = C.ReadWord();
        probe->LoadFromBinaryStream(C, containerVersion, true, 0, 0);
        probe->EndChanging();
        // The comment's own cell is the record's cell.
        if (!probe->Cell() || probe->Cell()->RowIndex() != record.Row || probe->Cell()->ColumnIndex() != record.Column)
          hxSpreadSheetRaiseDocumentIsCorrupted();
        // Its box, whose size it keeps when pasted, is one a sheet can hold (as for an object).
        const TRect box = probe->Calculator().CalculateBounds();
        if (qint64(box.Right) - box.Left > (1 << 24) || qint64(box.Bottom) - box.Top > (1 << 24))
          hxSpreadSheetRaiseDocumentIsCorrupted();
        // The probe goes away before the next record is read, so comments do not pile up on the
        // scratch sheet.
        sheet->Containers().Delete(probe);
        // What the probe consumed is the record. If reading began at byte 8 and stopped at 108,
        // Data holds the 100 bytes between, without the offsets.
        record.Data = inner.Data().mid(from, inner.Position() - from);
        data->FComments.push_back(std::move(record));
      }
    }
    if (!sections[4].isEmpty()) {
      hxMemoryStream inner = InnerStreamOf(sections[4], version);
      hxStreamReader L(inner, version);
      while (BytesLeft(L) > 0) {
        TOffsetRecord record;
        record.Row = L.ReadInteger();
        record.Column = L.ReadInteger();
        CheckOffsets(block, record.Row, record.Column);
        const qint64 from = inner.Position();
        // A hyperlink without an owner serves to find the end of the record, which stores no
        // length; no sheet is touched.
        ThxSpreadSheetHyperlink probe(nullptr);
        probe.LoadFromStream(L);
        record.Data = inner.Data().mid(from, inner.Position() - from);
        data->FHyperlinks.push_back(std::move(record));
      }
    }
  } catch (const EhxStreamError&) {
    // Running out of bytes anywhere above surfaces as a stream error. It is turned into the same
    // error as a failed check, so callers see one kind of failure for a damaged block.
    hxSpreadSheetRaiseDocumentIsCorrupted();
  }
  return data;
}

// Writes one copied cell to the target. Values go in at once; formulas are put on AFormulas and
// resolved by PasteTiles after the last tile, when the cells they read are in place. The first
// byte of the record is the cell's type, so blanks and formulas are told apart without loading the
// cell.
void ThxSpreadSheetBinaryClipboardFormatData::PasteRecord(ThxSpreadSheetTableView* AView, const TCellRecord& ARecord, int ARow, int AColumn,
                                                          ThxSpreadSheetClipboardPasteOptions AOptions,
                                                          ThxSpreadSheetFormulaAsTextInfoList& AFormulas, bool AMoving)
{
  const bool blank = !ARecord.Cell.isEmpty() && quint8(ARecord.Cell[0]) == cdtBlank;
  if (blank && AOptions.Contains(cpoSkipBlanks)) return;
  // The change is recorded before CreateCell, so that the history sees the position as it was,
  // including whether there was a cell.
  hxSpreadSheetRecordCellChange(AView, ARow, AColumn);
  ThxSpreadSheetCell* cell = AView->CreateCell(ARow, AColumn);
  const bool isFormula = !ARecord.Cell.isEmpty() && quint8(ARecord.Cell[0]) == cdtFormula;
  // A formula cell is loaded for formulas or for values, since its stored result can stand in for
  // it; other cells need the values option. With styles alone the content of the target stays.
  if (isFormula ? AOptions.Intersects({cpoFormulas, cpoValues}) : AOptions.Contains(cpoValues)) {
    hxMemoryStream stream(ARecord.Cell);
    hxStreamReader reader(stream, quint32(FVersion));
    cell->LoadFromStream(reader, [&](ThxSpreadSheetCell* ACell, const ThxSpreadSheetCellFormulaRecord& AFormula) {
      // Array formulas come from their own records, over the part that was copied.
      if (AOptions.Contains(cpoFormulas) && AFormula.IsArray) return;
      // The anchor is the cell the text was written for. A copy passes the stored one, so relative
      // references shift with the paste; a move passes the target cell itself, so the text is
      // taken as it stands and PasteTiles adjusts it afterwards. Without the formulas option the
      // stored result is written as a plain value.
      if (AOptions.Contains(cpoFormulas))
        AFormulas.Add(ACell, AMoving ? TPoint(AColumn, ARow) : AFormula.Anchor, AFormula.Formula, AFormula.Reference, false, false);
      else SetPlainValue(ACell, AFormula.FormulaResult);
    });
  }
  ThxSpreadSheetCellStyleHandle* source = FStyleHandles[std::size_t(ARecord.Style)].Get();
  ThxSpreadSheetCellStyles& styles = AView->SpreadSheet()->CellStyles();
  if (AOptions.Contains(cpoStyles)) {
    // A handle of this workbook's own pool is used directly. One from another pool is cloned into
    // this one, since data copied elsewhere refers to the styles of its own workbook.
    cell->SetStyleHandle(source->Pool() == &styles ? source : styles.AddClone(source).Get());
  } else if (AOptions.Contains(cpoNumberFormatting)) {
    // For the number format alone the target cell's style is cloned and one part replaced, so its
    // font, fill and borders stay. The shared handle is not altered, because other cells may use
    // it.
    std::unique_ptr<ThxSpreadSheetCellStyleHandle> style = cell->StyleHandle()->Clone();
    style->SetDataFormat(styles.Formats().AddClone(source->DataFormat()).Get());
    cell->SetStyleHandle(styles.AddStyle(std::move(style)).Get());
  }
  // A pasted cell stays as changeable as the cell it replaced.
  if (AView->OptionsProtection().Protected() && cell->StyleHandle()->States().Contains(csLocked)) cell->Style().SetLocked(false);
}

void ThxSpreadSheetBinaryClipboardFormatData::PasteComments(ThxSpreadSheetTableView* AView, qint64 ALeft, qint64 ATop)
{
  ThxSpreadSheetContainers& containers = AView->Containers();
  for (const TOffsetRecord& record : FComments) {
    const qint64 row = ATop + record.Row;
    const qint64 column = ALeft + record.Column;
    // Comments of a tile that reaches past the edge of the sheet are skipped, as PasteTiles does
    // with cells.
    if (row > hxSpreadSheetMaxRowIndex || column > hxSpreadSheetMaxColumnIndex) continue;
    // The comment already at the cell is removed first, so that the cell does not end up with two.
    if (ThxSpreadSheetCommentContainer* old = containers.FindCommentContainer(int(row), int(column))) containers.Delete(old);
    hxMemoryStream stream(record.Data);
    hxStreamReader reader(stream, quint32(FVersion));
    auto* comment = containers.Add<ThxSpreadSheetCommentContainer>();
    try {
      comment->BeginChanging();
      comment->SetAnchorType(ThxSpreadSheetContainerAnchorType(reader.ReadWord()));
      const int version = reader.ReadWord();
      comment->LoadFromBinaryStream(reader, version, true, int(ALeft), int(ATop));
      if (ThxSpreadSheetCell* cell = comment->Cell()) {
        // At the cell's default place with the size it had.
        // Worked out in 64 bits: the sheet pasted into is not the one the block was checked on.
        const TRect bounds = comment->Calculator().CalculateBounds();
        const TRect place = ThxSpreadSheetCommentContainer::GetDefaultPosition(cell);
        // The size is cut to 1 << 24 and the far corner is clamped to an int, so a strange size
        // cannot turn the rectangle inside out.
        const qint64 width = std::min<qint64>(qint64(bounds.Right) - bounds.Left, 1 << 24);
        const qint64 height = std::min<qint64>(qint64(bounds.Bottom) - bounds.Top, 1 << 24);
        comment->Calculator().UpdateAnchors(
          TRect(place.Left, place.Top, hxClampToInt(qint64(place.Left) + width), hxClampToInt(qint64(place.Top) + height)));
      }
      comment->EndChanging();
    } catch (...) {
      // A comment that failed while being read is taken off the sheet before the error travels on.
      containers.Delete(comment);
      throw;
    }
    // A comment that found no cell here has nothing to belong to and is removed again.
    if (!comment->Cell()) containers.Delete(comment);
  }
}

void ThxSpreadSheetBinaryClipboardFormatData::PasteContainer(ThxSpreadSheetTableView* AView, const TPoint& ADestPoint)
{
  // On a sheet whose protection forbids editing objects the paste does nothing and raises no
  // error.
  if (!AView->OptionsProtection().ActualAllowEditContainers()) return;
  // Worked out before the new object exists, because the point depends on the object that has the
  // focus now.
  const TPoint point = hxSpreadSheetClipboardPastePoint(AView, ADestPoint);
  ThxSpreadSheetContainer* container = AView->Containers().Add(FContainerClass);
  if (!container) return;
  container->BeginChanging();
  try {
    container->LoadFromBytes(FContainerData, true);
    const TRect& B = FContainerBounds;
    // The object keeps its size and moves to the point. A point taken from a cell is at most 1 <<
    // 30 and a loaded size at most 1 << 24, and their sum 1090519040 fits an int.
    container->Calculator().UpdateAnchors(TRect(point.X, point.Y, point.X + (B.Right - B.Left), point.Y + (B.Bottom - B.Top)));
  } catch (...) {
    container->EndChanging();
    AView->Containers().Delete(container);
    throw;
  }
  container->EndChanging();
  // The new object gets the focus, so pasting again places the next one 10 pixels further right
  // and down instead of on top of it.
  container->SetFocused(true);
}

void ThxSpreadSheetBinaryClipboardFormatData::Paste(ThxSpreadSheetTableView* AView, const TPoint& ADestPoint,
                                                    ThxSpreadSheetClipboardPasteOptions AOptions)
{
  if (HasContainer()) {
    PasteContainer(AView, ADestPoint);
    return;
  }
  // The far corner is computed in 64 bits and compared with the sheet's limits before it is
  // narrowed to int. A single paste that does not fit is refused as a whole, then handed on as one
  // tile.
  const qint64 right = qint64(ADestPoint.X) + Width() - 1;
  const qint64 bottom = qint64(ADestPoint.Y) + Height() - 1;
  if (ADestPoint.X < 0 || ADestPoint.Y < 0 || right > hxSpreadSheetMaxColumnIndex || bottom > hxSpreadSheetMaxRowIndex)
    throw EhxSpreadSheetError(shxErrorInvalidPasteArea);
  PasteTiles(AView, TRect(ADestPoint.X, ADestPoint.Y, int(right), int(bottom)), TPoint(Width(), Height()), AOptions);
}

// Writes the block over the area in a fixed order: move references, clear what the block leaves
// empty, remove links, comments and merges, paste tile by tile, resolve formulas, and finish with
// borders and widths. The steps build on each other; clearing after pasting would destroy new
// content, and borders can be compared once the styles are there.
void ThxSpreadSheetBinaryClipboardFormatData::PasteTiles(ThxSpreadSheetTableView* AView, const TRect& AArea, const TPoint& ASize,
                                                         ThxSpreadSheetClipboardPasteOptions AOptions)
{
  if (HasContainer()) {
    PasteContainer(AView, TPoint(AArea.Left, AArea.Top));
    return;
  }
  // Formulas come with their values, styles with their number formats.
  if (AOptions.Contains(cpoFormulas)) AOptions.Include(cpoValues);
  if (AOptions.Contains(cpoStyles)) AOptions.Include(cpoNumberFormatting);
  const int W = Width();
  const int H = Height();
  const TRect R = AArea;
  ThxCustomSpreadSheet* spreadSheet = AView->SpreadSheet();
  // Lives to the end of the method, so the whole paste runs inside one update, also when an
  // exception leaves it.
  ThxSpreadSheetUpdate update(*spreadSheet);
  // Positions of the block without a cell clear the cells they cover: one walk over the existing
  // cells of the whole region, however many tiles it has.
  const bool copiedCells = GetOriginalArea() != hxSpreadSheetInvalidArea();
  // Cells cut from a sheet of this workbook move, to this sheet or another: what reads them reads
  // them where they go (before the paste, so that the formulas it writes are not among them), and
  // their own formulas keep reading the cells they read, but for those that move with them.
  ThxSpreadSheetTableView* source = copiedCells && GetMode() == ccmCut ? SheetOfViewID(spreadSheet, GetViewID()) : nullptr;
  ThxSpreadSheetFormulaController& controller = spreadSheet->FormulaController();
  const bool moving = source && controller.Engine();
  if (moving) controller.MoveReferences(source, GetOriginalArea(), AView, TPoint(R.Left, R.Top));
  // When the block has a cell for each of its positions there is nothing to clear, and the walk is
  // saved. Skipping blanks means that uncopied positions leave their targets alone.
  if (copiedCells && !AOptions.Contains(cpoSkipBlanks) && qint64(FCells.size()) < qint64(W) * H) {
    std::unordered_set<qint64> present;
    present.reserve(FCells.size());
    for (const TCellRecord& record : FCells) present.insert(Key(record.Row, record.Column));
    std::vector<ThxSpreadSheetCell*> doomed;
    AView->ForEachCell(R, [&](ThxSpreadSheetCell* ACell) {
      // Folds a cell of the region back to its place in the block. With the region starting at row
      // 10 and a block of 3 rows, row 14 gives (14 - 10) % 3 = 1, whichever tile it lies in.
      const int row = int((qint64(ACell->RowIndex()) - R.Top) % H);
      const int column = int((qint64(ACell->ColumnIndex()) - R.Left) % W);
      if (!present.count(Key(row, column))) doomed.push_back(ACell);
      return true;
    });
    ThxSpreadSheetCellStyleHandle* defaultStyle = spreadSheet->CellStyles().DefaultStyle();
    // The cells are gathered first and changed after the walk, so ForEachCell does not run over
    // cells that are being altered.
    for (ThxSpreadSheetCell* cell : doomed) {
      hxSpreadSheetRecordCellChange(AView, cell->RowIndex(), cell->ColumnIndex());
      if (AOptions.Contains(cpoValues)) cell->Clear();
      if (AOptions.Contains(cpoStyles)) cell->SetStyleHandle(defaultStyle);
    }
  }
  if (copiedCells && !AOptions.Contains(cpoSkipBlanks)) {
    if (AOptions.Contains(cpoValues)) {
      // The command is created before the links are deleted, so it can still see them.
      hxSpreadSheetRecord(AView, [&] { return std::make_unique<ThxSpreadSheetHistoryChangeHyperlinksCommand>(AView); });
      AView->Hyperlinks().DeleteInArea(R);
    }
    if (AOptions.Contains(cpoComments)) {
      std::vector<ThxSpreadSheetCommentContainer*> comments;
      AView->Containers().EnumCommentContainers(R, [&](ThxSpreadSheetCommentContainer* AComment) {
        comments.push_back(AComment);
        return true;
      });
      for (ThxSpreadSheetCommentContainer* comment : comments) AView->Containers().Delete(comment);
    }
  }
  // Merged areas of the region give way to the pasted ones.
  if (AOptions.Contains(cpoStyles)) {
    std::vector<ThxSpreadSheetMergedCell*> merges;
    AView->MergedCells().Extract(R, merges);
    for (auto it = merges.rbegin(); it != merges.rend(); ++it) {
      hxSpreadSheetRecord(AView, [&] {
        // The command receives the merged area while it still exists; deletion follows. The
        // invalid area in the last place stands for no new merge, as nullptr in the insertion
        // further down stands for no old one.
        return std::make_unique<ThxSpreadSheetHistoryMergeCellsCommand>(AView, *it, hxSpreadSheetInvalidArea());
      });
      AView->MergedCells().Delete(*it);
    }
  }
  ThxSpreadSheetFormulaAsTextInfoList formulas(spreadSheet);
  const bool hasLinks = AOptions.Contains(cpoValues) && !FHyperlinks.empty();
  // If the block has nothing that would be written per tile, the loops are skipped; the clearing
  // above and the column widths below still take place.
  if (!FCells.empty() || !FMergedCells.empty() || !FComments.empty() || hasLinks)
    for (qint64 top = R.Top; top + H - 1 <= R.Bottom || top == R.Top; top += ASize.Y) {
      // A tile is pasted when it fits into the region, and the first one in any case. For columns
      // 2 to 7 and a step of 3 the tiles start at 2 and 5; the break below ends the loop because 5
      // + 3 = 8 lies past 7.
      for (qint64 left = R.Left; left + W - 1 <= R.Right || left == R.Left; left += ASize.X) {
        for (const TCellRecord& record : FCells) {
          const qint64 row = top + record.Row;
          const qint64 column = left + record.Column;
          // Cells of a tile beyond the last row or column are dropped one by one. An array formula
          // further down is skipped as a whole if a part of it would fall off, since it cannot be
          // shortened.
          if (row > hxSpreadSheetMaxRowIndex || column > hxSpreadSheetMaxColumnIndex) continue;
          PasteRecord(AView, record, int(row), int(column), AOptions, formulas, moving);
        }
        if (AOptions.Contains(cpoFormulas))
          for (const TArrayFormulaInfo& info : FArrayFormulas) {
            const qint64 row = top + info.RowIndex;
            const qint64 column = left + info.ColumnIndex;
            const qint64 bottom = row + info.AreaSize.Y - 1;
            const qint64 right = column + info.AreaSize.X - 1;
            if (bottom > hxSpreadSheetMaxRowIndex || right > hxSpreadSheetMaxColumnIndex) continue;
            hxSpreadSheetRecordCellChange(AView, int(row), int(column));
            ThxSpreadSheetCell* cell = AView->CreateCell(int(row), int(column));
            // The reference area is the part that was copied, moved to this tile. The last
            // argument is true here and false for the ordinary formulas in PasteRecord.
            formulas.Add(cell, moving ? TPoint(int(column), int(row)) : info.Anchor, info.FormulaStr,
                         TRect(int(column), int(row), int(right), int(bottom)), false, true);
          }
        if (hasLinks)
          for (const TOffsetRecord& record : FHyperlinks) {
            const qint64 row = top + record.Row;
            const qint64 column = left + record.Column;
            if (row > hxSpreadSheetMaxRowIndex || column > hxSpreadSheetMaxColumnIndex) continue;
            hxMemoryStream stream(record.Data);
            hxStreamReader reader(stream, quint32(FVersion));
            ThxSpreadSheetHyperlink* link = AView->Hyperlinks().Add(int(row), int(column));
            link->LoadFromStream(reader);
            // The area read from the stream is that of the copied link; it is replaced by the one
            // target cell.
            link->SetArea(TRect(int(column), int(row), int(column), int(row)));
          }
        if (AOptions.Contains(cpoComments) && !FComments.empty()) PasteComments(AView, left, top);
        if (AOptions.Contains(cpoStyles))
          for (const TRect& merge : FMergedCells) {
            const TRect area(int(left + merge.Left), int(top + merge.Top), int(left + merge.Right), int(top + merge.Bottom));
            if (area.Right > hxSpreadSheetMaxColumnIndex || area.Bottom > hxSpreadSheetMaxRowIndex) continue;
            hxSpreadSheetRecord(AView, [&] { return std::make_unique<ThxSpreadSheetHistoryMergeCellsCommand>(AView, nullptr, area); });
            // New merged areas go to the end of the list, after the change has been recorded.
            AView->MergedCells().Insert(AView->MergedCells().Count(), area);
          }
        if (left + ASize.X > R.Right) break;
      }
      if (top + ASize.Y > R.Bottom) break;
    }
  // Resolved once, after the last tile, so a formula may refer to a cell that was pasted later
  // than itself.
  if (AOptions.Contains(cpoFormulas)) formulas.ResolveReferences();
  else formulas.ResolveValues();
  // The moved formulas were read for their new cells as written: the same cells, named as on the
  // source sheet. The paste's own records of their cells undo them.
  if (moving && AOptions.Contains(cpoFormulas))
    for (int i = 0; i < formulas.Count(); ++i)
      if (IhxSpreadSheetFormulaCell* cell = formulas.Items(i)->Cell)
        if (ThxSpreadSheetFormula* formula = cell->GetAsFormula())
          formula->Formula().MoveReferences(source, GetOriginalArea(), AView, TPoint(R.Left, R.Top), true);
  if (AOptions.Contains(cpoStyles) && copiedCells) MergeBordersForInsertedCells(AView, R);
  if (AOptions.Contains(cpoColumnWidths) && !FColumnWidths.empty()) {
    // Widths repeat with the width of the block: two columns over four target columns set the
    // first pair and then the second. Columns past the sheet's edge end the inner loop, as the
    // offsets ascend.
    for (qint64 left = R.Left; left <= R.Right; left += W)
      for (std::size_t offset = 0; offset < FColumnWidths.size(); ++offset) {
        const qint64 column = left + qint64(offset);
        if (column > hxSpreadSheetMaxColumnIndex) break;
        const int width = FColumnWidths[offset];
        // A column that already has the width gets neither a new item nor an entry in the history.
        if (AView->Columns().GetItemSize(int(column)) == width) continue;
        ThxSpreadSheetTableColumn* item = AView->Columns().CreateItem(int(column));
        hxSpreadSheetRecord(AView, [&] { return std::make_unique<ThxSpreadSheetHistoryChangeItemCommand>(item); });
        item->SetSize(width);
      }
  }
  AView->AddChanges({sscData, sscStyle, sscLayout, sscModified});
}

void ThxSpreadSheetBinaryClipboardFormatData::MergeBordersForInsertedCells(ThxSpreadSheetTableView* AView, const TRect& AArea)
{
  // A pasted cell's side without a border of its own takes the facing border of the cell beside
  // it: worked out from the cells as pasted, then written.
  struct TChange {
    ThxSpreadSheetCell* Cell;
    std::unique_ptr<ThxSpreadSheetBordersHandle> Borders;
  };
  // The changes are gathered before one is written. Writing at once would let a border just taken
  // over be seen as a neighbour's own while the next cell is compared.
  std::vector<TChange> changes;
  AView->ForEachCell(AArea, [&](ThxSpreadSheetCell* ACell) {
    const ThxSpreadSheetBordersHandle* own = ACell->StyleHandle()->Borders();
    const int row = ACell->RowIndex();
    const int column = ACell->ColumnIndex();
    std::unique_ptr<ThxSpreadSheetBordersHandle> merged;
    struct TSide { TkxBorder Side; TkxBorder Facing; int Row; int Column; };
    // Pairs a side with the border that touches it: the left side looks at the right border of the
    // cell in column - 1, the top at the bottom border of row - 1, and so on.
    const TSide sides[] = {{bLeft, bRight, row, column - 1}, {bTop, bBottom, row - 1, column}, {bRight, bLeft, row, column + 1},
                           {bBottom, bTop, row + 1, column}};
    for (const TSide& side : sides) {
      // A border set on the cell itself wins, and at the edge of the sheet there is no neighbour
      // to ask.
      if (own->BorderStyle(side.Side) != sscbsDefault || !hxSpreadSheetIsValidCellIndex(side.Row, side.Column)) continue;
      const ThxSpreadSheetCell* neighbour = AView->GetCell(side.Row, side.Column);
      if (!neighbour) continue;
      const ThxSpreadSheetBordersHandle* other = neighbour->StyleHandle()->Borders();
      if (other->BorderStyle(side.Facing) == sscbsDefault) continue;
      // Cloned at the first side that changes, so a cell that takes over nothing keeps its style
      // and gets no history entry.
      if (!merged) merged = own->Clone();
      merged->SetBorderStyle(side.Side, other->BorderStyle(side.Facing));
      merged->SetBorderColor(side.Side, other->BorderColor(side.Facing));
    }
    if (merged) changes.push_back({ACell, std::move(merged)});
    return true;
  });
  ThxSpreadSheetCellStyles& styles = AView->SpreadSheet()->CellStyles();
  for (TChange& change : changes) {
    hxSpreadSheetRecordCellChange(AView, change.Cell->RowIndex(), change.Cell->ColumnIndex());
    std::unique_ptr<ThxSpreadSheetCellStyleHandle> style = change.Cell->StyleHandle()->Clone();
    // The borders are entered in their pool first and the style built from them in the style pool
    // after that. The cell is then given the pooled handle, never the private clone.
    style->SetBorders(styles.Borders().AddBorders(std::move(change.Borders)).Get());
    change.Cell->SetStyleHandle(styles.AddStyle(std::move(style)).Get());
  }
}

TPoint hxSpreadSheetClipboardPastePoint(ThxSpreadSheetTableView* AView, const TPoint& ACell)
{
  if (ThxSpreadSheetContainer* focused = AView->Containers().FocusedContainer()) {
    const TRect bounds = focused->Calculator().CalculateBounds();
    // Ten pixels off the focused object, so the pasted one does not hide it completely.
    return TPoint(bounds.Left + 10, bounds.Top + 10);
  }
  // Negative indexes count as 0 and positions are capped at 1 << 30, which leaves room to add an
  // object's width and height within an int.
  return TPoint(int(std::min<qint64>(AView->Columns().GetPosition(std::max(0, ACell.X)), 1 << 30)),
                int(std::min<qint64>(AView->Rows().GetPosition(std::max(0, ACell.Y)), 1 << 30)));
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
    // Blank cells carry ten value bytes in this layout. They are stepped over, so that the next
    // read starts at the right place.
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
  // Reading into an ownerless link and saving it again turns the older record into bytes of its
  // own, which also finds where the record ends.
  ThxSpreadSheetHyperlink probe(nullptr);
  probe.LoadFromStream(AReader);
  hxMemoryStream out;
  hxStreamWriter writer(out, ClipboardStreamVersion);
  probe.SaveToStream(writer);
  return out.Data();
}
}  // namespace

// Produces the same kind of data as the binary format, so pasting needs no code of its own. The
// mode starts as a copy and changes if the stream names another; a stream that ends early is
// reported as a damaged document.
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
    // A position takes two integers and a flag, 4 + 4 + 1 = 9 bytes, even without a cell. An area
    // that claims more positions than the bytes can hold is refused before the loop.
    if (positions * 9 > cells.Size()) hxSpreadSheetRaiseDocumentIsCorrupted();
    for (qint64 p = 0; p < positions; ++p) {
      cellReader.ReadInteger();
      cellReader.ReadInteger();
      // The two integers are read to move on and are not used. A false flag means there is no cell
      // here, and the record ends.
      if (!cellReader.ReadBoolean()) continue;
      TCellRecord record;
      // The place follows from the running number: in an area of 3 columns, position 7 is row 7 /
      // 3 = 2 and column 7 % 3 = 1. The records therefore come in row order, as in the newer
      // layout.
      record.Row = int(p / Columns(area));
      record.Column = int(p % Columns(area));
      record.Style = cellReader.ReadInteger();
      if (record.Style < 0 || record.Style >= int(FStyleHandles.size())) hxSpreadSheetRaiseDocumentIsCorrupted();
      record.Cell = ConvertCell(cellReader, ASpreadSheet);
      if (cellReader.ReadBoolean()) FHyperlinks.push_back({record.Column, record.Row, ConvertHyperlink(cellReader)});
      FCells.push_back(std::move(record));
    }
    // Leftover bytes show that a record was misread somewhere, so the stream is refused.
    if (cells.Position() != cells.Size()) hxSpreadSheetRaiseDocumentIsCorrupted();
  }
  // The result is dropped, but the call is needed to get past the bytes.
  ReadInnerStream(AReader);  // containers: none are pasted from this layout
  // Array formula information: a byte size and what it holds, passed over.
  const qint32 arraySize = AReader.ReadInteger();
  if (arraySize < 0 || arraySize > AReader.Stream().Size() - AReader.Stream().Position()) hxSpreadSheetRaiseDocumentIsCorrupted();
  if (arraySize > 0) AReader.Skip(arraySize);
  // The area just read stands in until the trailer, if there is one, supplies the original area.
  // That one may lie elsewhere but must have the same size.
  FOriginalArea = FDataArea;
  if (AReader.ReadInteger() == 2) {
    AReader.ReadInteger();
    const qint32 subVersion = AReader.ReadInteger();
    AReader.ReadRect(FOriginalArea);
    if (!hxSpreadSheetIsValidArea(FOriginalArea) || Columns(FOriginalArea) != Columns(area) || Rows(FOriginalArea) != Rows(area))
      hxSpreadSheetRaiseDocumentIsCorrupted();
    // The mode and the sheet id are present from this sub-version on; below it the data remains a
    // plain copy without a source sheet.
    if (subVersion >= 3) {
      const quint8 mode = AReader.ReadByte();
      if (mode > ccmCut) hxSpreadSheetRaiseDocumentIsCorrupted();
      FMode = ThxSpreadSheetClipboardCopyMode(mode);
      FViewID = AReader.ReadWideString();
    }
    if (subVersion > 3 && AReader.ReadInteger() == 3) ReadInnerStream(AReader);  // comments: none without drawing objects
  }
}

// This layout is read for pasting and is not produced here, so copying raises an error.
void ThxSpreadSheetPasteCellDataFromStreamHelper::Copy() { throw EhxSpreadSheetError(QStringLiteral("Unavailable")); }

namespace {

// A value with a flag for having stood in quotes. Paste keeps a quoted 12 as text and turns an
// unquoted 12 into a number.
struct TTextValue {
  QString Text;
  bool Quoted = false;
};

// Tab-separated rows: a value that starts with a double quote runs to the closing one (tabs and
// line breaks included), and two double quotes stand for one, inside quotes or not. A line break
// after the last row ends it and starts no other.
std::vector<std::vector<TTextValue>> ParseText(const QString& AText)
{
  // Starts with one row holding one empty value, so rows.back().back() exists on each turn of the
  // loop, and an empty text gives one empty value.
  std::vector<std::vector<TTextValue>> rows(1);
  rows.back().emplace_back();
  const QChar* p = AText.constData();
  const QChar* end = p + AText.size();
  bool lineEnded = false;
  while (p < end) {
    TTextValue& value = rows.back().back();
    lineEnded = false;
    // A quote opens a quoted value at the start only. The test of Quoted stops an empty pair of
    // quotes from opening the same value a second time. Without a closing quote the value runs to
    // the end of the text.
    if (*p == u'"' && value.Text.isEmpty() && !value.Quoted) {
      value.Quoted = true;
      for (++p; p < end; ++p) {
        if (*p != u'"') {
          value.Text += *p;
        } else if (p + 1 < end && p[1] == u'"') {
          value.Text += u'"';
          ++p;
        } else {
          ++p;
          break;
        }
      }
      continue;
    }
    if (*p == u'\t') {
      rows.back().emplace_back();
      ++p;
    } else if (*p == u'\r' || *p == u'\n') {
      // A carriage return with its line feed counts as one line break, so a Windows text gets no
      // empty rows in between.
      if (*p == u'\r' && p + 1 < end && p[1] == u'\n') ++p;
      ++p;
      rows.emplace_back();
      rows.back().emplace_back();
      lineEnded = true;
    } else if (*p == u'"' && p + 1 < end && p[1] == u'"') {
      value.Text += u'"';
      p += 2;
    } else {
      value.Text += *p++;
    }
  }
  // The break after the last row had already opened a new row, which is taken away again: "a",
  // tab, "b" and a line break give one row of two values.
  if (lineEnded && rows.size() > 1) rows.pop_back();
  return rows;
}

// A cell's display text as a value of the copied text, appended to ATarget: quotes doubled, and
// quoted when it holds a tab or a line break.
void AppendQuotedText(QString& ATarget, const QString& AText)
{
  bool quote = false;
  bool plain = true;
  for (const QChar c : AText) {
    const char16_t u = c.unicode();
    if (u == u'"') plain = false;
    else if (u == u'\t' || u == u'\r' || u == u'\n') quote = true;
  }
  // Most cell texts need no change and are appended in one piece. A text such as 5" pipe becomes
  // 5"" pipe without quotes around it; a text with a tab gets the outer quotes as well.
  if (plain && !quote) {
    ATarget += AText;
    return;
  }
  if (quote) ATarget += u'"';
  for (const QChar c : AText) {
    if (c == u'"') ATarget += u'"';
    ATarget += c;
  }
  if (quote) ATarget += u'"';
}

}  // namespace

void ThxSpreadSheetTextClipboardFormatData::Paste(ThxSpreadSheetTableView* AView, const TPoint& ADestPoint,
                                                  ThxSpreadSheetClipboardPasteOptions /*AOptions*/)
{
  const std::vector<std::vector<TTextValue>> rows = ParseText(FText);
  // Rows may differ in length; the widest decides the area that is checked, so no written cell
  // lies outside it.
  qsizetype width = 1;
  for (const auto& row : rows) width = std::max<qsizetype>(width, qsizetype(row.size()));
  // Every cell the text reaches is checked before the first one changes.
  const TRect area(ADestPoint.X, ADestPoint.Y, int(std::min<qint64>(qint64(ADestPoint.X) + width - 1, hxSpreadSheetMaxColumnIndex)),
                   int(std::min<qint64>(qint64(ADestPoint.Y) + qint64(rows.size()) - 1, hxSpreadSheetMaxRowIndex)));
  AView->CheckCanModifyDataInArea(cmmReplace, area);
  if (AView->OptionsProtection().Protected() && AView->GetLockedStateOfCellsInArea(area) != cbsUnchecked) hxSpreadSheetRaiseCellProtected();
  if (!AView->CanModifyDataInArrayFormulaArea(area, cmmReplace))
    throw EhxSpreadSheetCannotChangePartOfArrayError(shxErrorCannotChangePartOfArray);
  // Values read the same whatever the user's conventions: those of the plain settings, with the
  // dollar sign for their generic currency sign; dates count in the workbook's date system.
  ThxSpreadSheetFormatSettings settings;
  settings.SetCurrencyFormat(QStringLiteral("$"));
  settings.SetDateTimeSystem(AView->SpreadSheet()->FormatSettings().DateTimeSystem());
  ThxSpreadSheetUpdate update(*AView->SpreadSheet());
  for (int r = 0; r < int(rows.size()); ++r) {
    const qint64 row = qint64(ADestPoint.Y) + r;
    // Text that runs past the last row or column is cut off there without an error, in line with
    // the clipped area above.
    if (row > hxSpreadSheetMaxRowIndex) break;
    const std::vector<TTextValue>& fields = rows[std::size_t(r)];
    for (int c = 0; c < int(fields.size()); ++c) {
      const qint64 column = qint64(ADestPoint.X) + c;
      if (column > hxSpreadSheetMaxColumnIndex) break;
      const TTextValue& field = fields[std::size_t(c)];
      // An empty value leaves its cell as it is.
      if (field.Text.isEmpty()) continue;
      // Recorded before the cell is created, for the same reason as in PasteRecord: the history
      // needs the earlier state.
      hxSpreadSheetRecordCellChange(AView, int(row), int(column));
      ThxSpreadSheetCell* cell = AView->CreateCell(int(row), int(column));
      Variant value;
      // A quoted value and a cell formatted as text skip both attempts at reading a number and go
      // straight to SetAsString. Otherwise the plain reading comes first, then the typed form, and
      // text is what remains.
      if (!field.Quoted && !cell->StyleHandle()->DataFormat()->IsText() && hxSpreadSheetTextToValue(field.Text, value, settings)) {
        try {
          cell->SetAsVariant(value);
          continue;
        } catch (const EhxConvertError&) {
          // A date outside the sheet's range stays the text it was.
        }
      }
      // "12%" and "(4)" read as they read when typed.
      if (!field.Quoted && !cell->StyleHandle()->DataFormat()->IsText()) {
        double number = 0;
        int formatCodeID = -1;
        if (hxSpreadSheetTryEnteredTextToNumber(field.Text, number, formatCodeID, settings)) {
          // The format code found in the typed text goes along with the number.
          cell->SetAsEnteredNumber(number, formatCodeID);
          continue;
        }
      }
      cell->SetAsString(field.Text);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Formats

bool ThxSpreadSheetCustomClipboardFormat::CanLoadFromClipboard(const QMimeData* AMimeData) const
{
  return AMimeData && AMimeData->hasFormat(GetFormatID());
}

// One object serves the whole program. Registration compares formats by address, so a format needs
// such a lasting instance.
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
  // Data built by another format is refused with an error; the cast is what tells them apart.
  if (!data) throw EhxSpreadSheetError(QStringLiteral("Unsupported Operation"));
  // The block is sized once: the records and a margin for the rest.
  qint64 size = 4096 + data->FContainerData.size() + qint64(data->FStyleHandles.size()) * 256;
  // An estimate to avoid repeated growth of the buffer: a cell of 20 bytes counts as 36. Being too
  // low costs another allocation and no data, and the reservation is capped at 1 << 30 bytes.
  for (const auto& record : data->FCells) size += 16 + record.Cell.size();
  for (const auto& comment : data->FComments) size += 8 + comment.Data.size();
  for (const auto& link : data->FHyperlinks) size += 8 + link.Data.size();
  QByteArray block;
  block.reserve(qsizetype(std::min<qint64>(size, qint64(1) << 30)));
  hxMemoryStream stream(std::move(block));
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
  // A drawing object has no text.
  if (AView->Containers().FocusedContainer()) return nullptr;
  auto data = std::make_shared<ThxSpreadSheetTextClipboardFormatData>();
  TRect area = hxSpreadSheetNormalizedArea(AArea);
  const TRect used = AView->Dimensions();
  // Whole selected columns shrink to the used cells. If nothing of the area is used, the loops do
  // not run and the text stays empty.
  area.Right = std::min(area.Right, used.Right);
  area.Bottom = std::min(area.Bottom, used.Bottom);
  QString text;
  ThxSpreadSheetClipboardDisplayValues* shared = ThxSpreadSheetClipboardDisplayValues::Current(AView);
  // Hidden rows and columns are left out; empty positions stay as empty values.
  std::vector<int> columns;
  for (int column = area.Left; column <= area.Right; ++column)
    if (AView->Columns().IsItemVisible(column)) columns.push_back(column);
  bool firstRow = true;
  for (int row = area.Top; row <= area.Bottom; ++row) {
    const ThxSpreadSheetTableRow* item = AView->Rows().GetItem(row);
    // A row without an item counts as visible. With three visible columns it adds two tabs and no
    // values, so the rows below keep their place.
    if (item && !item->Visible()) continue;
    // Rows are separated by line breaks; none follows the last.
    if (!firstRow) text += QStringLiteral("\r\n");
    firstRow = false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) text += QLatin1Char('\t');
      // Within a copy the display values are formatted once for the text and the HTML format;
      // built alone, the format keeps them in the cells.
      if (ThxSpreadSheetCell* cell = item ? item->GetCell(columns[i]) : nullptr)
        AppendQuotedText(text, shared ? shared->Text(cell) : cell->DisplayText());
    }
  }
  data->FText = text;
  return data;
}

bool ThxSpreadSheetTextClipboardFormat::CanLoadFromClipboard(const QMimeData* AMimeData) const
{
  // Accepts the program's own text format and any other content that offers text.
  return AMimeData && (AMimeData->hasFormat(GetFormatID()) || AMimeData->hasText());
}

ThxSpreadSheetClipboardDataRef ThxSpreadSheetTextClipboardFormat::LoadFromClipboard(const QMimeData* AMimeData,
                                                                                    ThxCustomSpreadSheet* /*ASpreadSheet*/) const
{
  if (!CanLoadFromClipboard(AMimeData)) return nullptr;
  auto data = std::make_shared<ThxSpreadSheetTextClipboardFormatData>();
  // The own format comes first because its bytes are known to be UTF-8; for plain text from
  // elsewhere the encoding has to be assumed.
  if (AMimeData->hasFormat(GetFormatID())) {
    data->FText = QString::fromUtf8(AMimeData->data(GetFormatID()));
  } else if (AMimeData->hasFormat(QStringLiteral("text/plain"))) {
    // Text without a character set: the system's 8-bit encoding, up to a terminating zero.
    QByteArray bytes = AMimeData->data(QStringLiteral("text/plain"));
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    data->FText = QString::fromLocal8Bit(bytes);
  } else {
    data->FText = AMimeData->text();
  }
  return data;
}

void ThxSpreadSheetTextClipboardFormat::SaveToClipboard(QMimeData* AMimeData, const ThxSpreadSheetClipboardDataRef& AData) const
{
  const auto* data = dynamic_cast<const ThxSpreadSheetTextClipboardFormatData*>(AData.get());
  // An empty text adds no representation, so an empty selection does not offer text to other
  // programs. Data of another format is ignored here rather than refused.
  if (!data || data->FText.isEmpty()) return;
  // Stored twice: as UTF-8 bytes under the own name for LoadFromClipboard, and as general text for
  // other programs.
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

// Adds a format once; a second registration is ignored, even with another order. The stable sort
// leaves formats of equal order in the sequence in which they were registered. The pointer is not
// owned, so the format must be unregistered before it dies.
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
  // Works on a copy of the list, so AProc may register or remove formats meanwhile. The built-in
  // ones are appended before the stable sort, which puts them after registered formats of the same
  // order.
  formats.emplace_back(int(cfoBinary), &ThxSpreadSheetBinaryClipboardFormat::Instance());
  formats.emplace_back(int(cfoText), &ThxSpreadSheetTextClipboardFormat::Instance());
  std::stable_sort(formats.begin(), formats.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  for (const auto& entry : formats) AProc(*entry.second);
}

void ThxSpreadSheetTableViewClipboardHelper::EnumFormatsForPaste(const TFormatProc& AProc, bool AIsPasteSpecial)
{
  const QMimeData* mime = hxSpreadSheetClipboardStore().MimeData();
  EnumFormats([&](const ThxSpreadSheetCustomClipboardFormat& AFormat) {
    // For paste special, formats that cannot honour the options are left out, since the choice
    // made by the user would have no effect.
    if (AFormat.CanLoadFromClipboard(mime) && (!AIsPasteSpecial || AFormat.IsPasteOptionsSupported())) AProc(AFormat);
  });
}

void ThxSpreadSheetTableViewClipboardHelper::CopyDataToClipboard(ThxSpreadSheetTableView* AView, ThxSpreadSheetClipboardCopyMode AMode)
{
  // Every representation goes into one content, which replaces what was there.
  auto mime = std::make_unique<QMimeData>();
  const TRect area = AView->Selection().Area();
  // Must live through the loop below: while it exists, formats find it through Current and share
  // the formatted texts, and its destructor withdraws it.
  ThxSpreadSheetClipboardDisplayValues displayValues(AView, area);
  EnumFormats([&](const ThxSpreadSheetCustomClipboardFormat& AFormat) {
    // A format that has nothing to offer returns null and leaves no entry, as the text format does
    // for a drawing object.
    if (ThxSpreadSheetClipboardDataRef data = AFormat.Build(AView, area, AMode)) AFormat.SaveToClipboard(mime.get(), data);
  });
  // Ownership passes to the store here; until then the unique_ptr frees the content if a format
  // throws.
  hxSpreadSheetClipboardStore().SetMimeData(mime.release());
  // Set after the content, because the change of the clipboard can make the listener reset the
  // frame.
  AView->SpreadSheet()->ClipboardArea().Initialize(AView, area);
}

// A drawing object is copied and deleted at once, so its data is marked as a copy and a later
// paste has no source to clear. Cells are marked as cut and remain; Paste clears them when they
// arrive.
void ThxSpreadSheetTableViewClipboardHelper::Cut(ThxSpreadSheetTableView* AView)
{
  if (ThxSpreadSheetContainer* focused = AView->Containers().FocusedContainer()) {
    CopyDataToClipboard(AView, ccmCopy);
    AView->Containers().Delete(focused);
    return;
  }
  CopyDataToClipboard(AView, ccmCut);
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
    // The first format in order that delivers data wins, and later ones are not loaded. If none
    // does, the result is null, so callers must test it.
    if (!result) result = AFormat.LoadFromClipboard(mime, ASpreadSheet);
  }, IsPasteSpecial(AOptions));
  return result;
}

void ThxSpreadSheetTableViewClipboardHelper::GetDataInfoFromClipboard(ThxCustomSpreadSheet* ASpreadSheet, QString& AViewID,
                                                                      ThxSpreadSheetClipboardCopyMode& AMode, TRect& AArea)
{
  AViewID.clear();
  // The results are set to nothing copied before the attempt, so unreadable or missing content
  // leaves them in that state and the caller gets no exception of this kind.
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

// Decides where the block goes for the areas selected. A region is either filled with repeated
// tiles or takes the block once at its top left corner, which Tiled tells Paste.
std::vector<ThxSpreadSheetTableViewClipboardHelper::TPasteRegion> ThxSpreadSheetTableViewClipboardHelper::GetPasteRegions(
  const std::vector<TRect>& ASelection, const TRect& AOriginalArea, ThxSpreadSheetClipboardCopyMode AMode)
{
  std::vector<TPasteRegion> result;
  if (ASelection.empty()) return result;
  if (AOriginalArea == hxSpreadSheetInvalidArea()) {
    // Data without an area of its own, such as text, goes to the top left cell of the area
    // selected last.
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
      // Cut cells move, so they are not repeated to fill the selection.
      result.push_back({block, false});
      continue;
    }
    // Both remainders must be 0. A block of 2 columns and 1 row fills a selection of 4 columns and
    // 3 rows with 6 tiles; 5 columns would leave a remainder of 1.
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
    // Grown to the block's size, so a single selected cell takes a whole block: with W 3, an area
    // from column 2 to 2 becomes 2 to 4 and counts as exactly one tile.
    r.Right = int(std::max<qint64>(r.Right, r.Left + W - 1));
    r.Bottom = int(std::max<qint64>(r.Bottom, r.Top + H - 1));
    stored.push_back(r);
  }
  // Taken before the selection is cleared below, which would lose the focus.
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
        // The one tile the formula meets. CanModifyDataInArrayFormulaArea decides whether the tile
        // may replace it.
        const TRect tile(int(target.Left + firstColumn * W), int(target.Top + firstRow * H), int(target.Left + firstColumn * W + W - 1),
                         int(target.Top + firstRow * H + H - 1));
        arrayError = !AView->CanModifyDataInArrayFormulaArea(tile, cmmClear);
      }
      // False ends the walk, so the first conflict is kept and a later formula cannot overwrite
      // the flag.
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
      // Counts tiles rather than regions, as the selection afterwards depends on it: 6 columns and
      // 2 rows with a block of 3 by 1 are 2 * 2 = 4 tiles.
      tiles += (Columns(R) / W) * (Rows(R) / H);
      lastTile = TRect(int(R.Right - W + 1), int(R.Bottom - H + 1), R.Right, R.Bottom);
    } else {
      AData->Paste(AView, TPoint(R.Left, R.Top), AOptions);
      ++tiles;
      lastTile = TRect(R.Left, R.Top, int(R.Left + W - 1), int(R.Top + H - 1));
    }
  }
  if (tiles > 1) {
    // After several tiles the enlarged areas are selected again. Control on the second and later
    // ones adds them to the first, and the old focus goes to the last; -1 leaves it unset for the
    // others.
    for (std::size_t i = 0; i < stored.size(); ++i)
      selection.Add(stored[i], i == 0 ? Qt::KeyboardModifiers() : Qt::ControlModifier, i + 1 == stored.size() ? focusedRow : -1,
                    i + 1 == stored.size() ? focusedColumn : -1);
  } else if (hxSpreadSheetIsValidArea(lastTile)) {
    // After one tile the pasted block is selected, or for data without an area the top left cell.
    selection.Add(hasArea ? lastTile : TRect(lastTile.Left, lastTile.Top, lastTile.Left, lastTile.Top));
  }
  selection.EndUpdate();
  // The source is cleared after the paste has gone through, so an error on the way leaves the cut
  // cells where they were.
  if (AData->GetMode() == ccmCut && hasArea) {
    ThxCustomSpreadSheet* spreadSheet = AView->SpreadSheet();
    const ThxSpreadSheetTableViewClearCellsOptions options{ccoValues, ccoHyperlinks, ccoComments, ccoStyles};
    // The sheet is looked up in this workbook. Cells cut in another one are not found here, and
    // that workbook is not changed.
    if (ThxSpreadSheetTableView* source = SheetOfViewID(spreadSheet, AData->GetViewID())) {
      // On the same sheet the target may overlap the source, so the cells that now belong to
      // lastTile are spared. Moving columns 0 to 2 one to the right clears column 0 alone.
      if (source == AView) source->ClearCellsOutsideArea(A, lastTile, options);
      else source->ClearCells(A, options);
      // The comments of the source go with its cells (those the paste put there stay).
      std::vector<ThxSpreadSheetCommentContainer*> comments;
      source->Containers().EnumCommentContainers(A, [&](ThxSpreadSheetCommentContainer* AComment) {
        const ThxSpreadSheetCell* cell = AComment->Cell();
        if (source != AView || !cell || !hxSpreadSheetAreaContainsCell(lastTile, cell->RowIndex(), cell->ColumnIndex())) comments.push_back(AComment);
        return true;
      });
      for (ThxSpreadSheetCommentContainer* comment : comments) source->Containers().Delete(comment);
    }
    // Emptied after a cut, so the moved block cannot be pasted a second time from a source that no
    // longer holds it.
    hxSpreadSheetClearClipboard(spreadSheet);
  }
}
