/*
 * Saves a workbook as one forward run of binary fields: signature and version, options, external
 * links, styles, sheets, names, hyperlinks and metadata. Fields carry no names, so the order of
 * the calls is the format itself and a reader has to follow it step by step. Fields go through
 * FWriter into FBuffer, which gathers them for the target stream. WriteCellStyles must run before
 * WriteSheets, because it fills the map from style handles to file positions that columns, rows
 * and cells refer to.
 */
#include "spreadsheet/formats/native/native_writer.h"

#include "platform/core/streams.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_external_links.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/protection/spreadsheet_protection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/protection/spreadsheet_workbook_protection.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/formats/native/native_format.h"

#include <algorithm>

namespace {

// The length goes first so that a reader knows where the array ends; an empty array has the length
// 0.
void WriteBytes(hxStreamWriter& AWriter, const QByteArray& ABytes)
{
  AWriter.WriteInteger(qint32(ABytes.size()));
  AWriter.WriteRaw(ABytes);
}

}  // namespace

// FBuffer is declared before FWriter, so it exists when FWriter is built on it and is destroyed
// after it. Its destructor still writes to the target, so AStream must not be null and must
// outlive this object.
ThxSpreadSheetBinaryWriter::ThxSpreadSheetBinaryWriter(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream)
  : ThxSpreadSheetCustomWriter(ASpreadSheet, AStream), FBuffer(*AStream), FWriter(FBuffer)
{
  FCellStyles.reserve(256);
}

std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> ThxSpreadSheetBinaryWriter::CreateProgressHelper()
{
  // One stage is announced, the one that WriteSheets begins and ends.
  return std::make_unique<ThxSpreadSheetCustomFilerProgressHelper>(this, 1);
}

void ThxSpreadSheetBinaryWriter::WriteData()
{
  FWriter.WriteRaw(hxNativeFormat::Signature);
  FWriter.WriteInteger(qint32(hxNativeFormat::Version));
  // The version is also set on the writer because WriteTableView hands it on to the separate
  // writer of each conditional formatting rule.
  FWriter.SetVersion(hxNativeFormat::Version);
  WriteWorkbookOptions();
  WriteExternalLinks();
  WriteCellStyles();
  WriteSheets();
  WriteDefinedNames();
  WriteHyperlinks();
  WriteMetadata();
  // Flushing here lets a failing target raise to the caller. Left to the destructor, the same
  // failure would be swallowed and the save would look complete.
  FBuffer.Flush();
}

// ---------------------------------------------------------------------------------------------
// The write buffer

ThxSpreadSheetBinaryWriter::TWriteBuffer::~TWriteBuffer()
{
  // A writer that failed half-way leaves what it wrote, as an unbuffered one would.
  try {
    // Destructors are noexcept by default, so an exception that got out of here would end the
    // program.
    Flush();
  } catch (...) {
  }
}

void ThxSpreadSheetBinaryWriter::TWriteBuffer::Flush()
{
  if (FBuffer.isEmpty()) return;
  FTarget.WriteBuffer(FBuffer.constData(), FBuffer.size());
  // The buffer is emptied only after WriteBuffer has returned; if that call raises, the bytes are
  // still held here.
  FBuffer.resize(0);
}

qint64 ThxSpreadSheetBinaryWriter::TWriteBuffer::Read(void* ABuffer, qint64 ACount)
{
  // The target lags behind Position() by the buffered bytes, so they have to go out first or the
  // read would start too early in the stream.
  Flush();
  return FTarget.Read(ABuffer, ACount);
}

qint64 ThxSpreadSheetBinaryWriter::TWriteBuffer::Write(const void* ABuffer, qint64 ACount)
{
  if (ACount <= 0) return 0;
  // A block that would overfill the buffer sends the older bytes out first. With 1,048,570 bytes
  // held, 10 more would make 1,048,580, above the limit of 1,048,576, so the buffer is flushed and
  // then holds just the 10. A buffer that is exactly full waits for the next write.
  if (FBuffer.size() + ACount > BufferSize) Flush();
  // A block as large as the whole buffer skips it. Nothing older can be overtaken: had the buffer
  // held even one byte, the sum above would have passed the limit and flushed it.
  if (ACount >= BufferSize) return FTarget.Write(ABuffer, ACount);
  FBuffer.append(static_cast<const char*>(ABuffer), qsizetype(ACount));
  return ACount;
}

qint64 ThxSpreadSheetBinaryWriter::TWriteBuffer::Seek(qint64 AOffset, hxSeekOrigin AOrigin)
{
  // A seek relative to the current position counts from where the target stands, and that equals
  // Position() only once the buffer is empty.
  Flush();
  return FTarget.Seek(AOffset, AOrigin);
}

// Buffered bytes may reach past the target's end or lie within it. With a target of 100 bytes and
// 20 buffered, position 100 gives 120, while position 40 gives 100, since those 20 bytes will
// overwrite existing ones.
qint64 ThxSpreadSheetBinaryWriter::TWriteBuffer::Size() const { return std::max(FTarget.Size(), Position()); }

void ThxSpreadSheetBinaryWriter::TWriteBuffer::SetSize(qint64 ASize)
{
  // Buffered bytes belong before the new end is set; written afterwards, they could make a
  // shortened stream grow again.
  Flush();
  FTarget.SetSize(ASize);
}

// Serves both the workbook and the sheets. The first Boolean tells whether anything follows, then
// a byte tells the kind: 0 for a key word, 1 for a hash with its salt and spin count. A null info
// fails both casts and, like an info of another class, is written as a single false.
void ThxSpreadSheetBinaryWriter::WriteProtectionInfo(hxStreamWriter& AWriter, const ThxSpreadSheetCustomProtectionOptions& AOptions)
{
  IhxSpreadSheetProtectionInfo* info = AOptions.ProtectionInfo().Get();
  if (auto* standard = dynamic_cast<ThxSpreadSheetStandardProtectionInfo*>(info)) {
    AWriter.WriteBoolean(true);
    AWriter.WriteByte(0);
    AWriter.WriteWord(standard->KeyWord());
  } else if (auto* strong = dynamic_cast<ThxSpreadSheetStrongProtectionInfo*>(info)) {
    AWriter.WriteBoolean(true);
    AWriter.WriteByte(1);
    // The numeric value of the algorithm goes into the file, so renumbering that enumeration would
    // change what saved files mean.
    AWriter.WriteByte(quint8(strong->HashAlgorithm()));
    WriteBytes(AWriter, strong->HashValue());
    WriteBytes(AWriter, strong->SaltValue());
    AWriter.WriteInteger(strong->SpinCount());
  } else {
    AWriter.WriteBoolean(false);
  }
}

void ThxSpreadSheetBinaryWriter::WriteWorkbookOptions()
{
  ThxCustomSpreadSheet& book = *SpreadSheet();
  const ThxSpreadSheetOptionsView& view = book.OptionsView();
  WriteMarker();
  FWriter.WriteInteger(view.DateTimeSystem());
  // This flag is stored as an integer, unlike the Booleans after it; the width is part of the
  // layout.
  FWriter.WriteInteger(view.R1C1Reference() ? 1 : 0);
  FWriter.WriteBoolean(view.GridLines());
  FWriter.WriteBoolean(view.ShowFormulas());
  FWriter.WriteBoolean(view.ZeroValues());
  FWriter.WriteBoolean(view.Headers());
  FWriter.WriteBoolean(view.HorizontalScrollBar());
  FWriter.WriteBoolean(view.VerticalScrollBar());
  FWriter.WriteBoolean(book.OptionsProtection().Protected());
  FWriter.WriteBoolean(book.OptionsBehavior().IterativeCalculation());
  FWriter.WriteInteger(book.OptionsBehavior().IterativeCalculationMaxCount());
  FWriter.WriteBoolean(book.OptionsProtection().AllowChangeStructure());
  // The protection record comes last and varies in length with the kind of protection.
  WriteProtectionInfo(FWriter, book.OptionsProtection());
}

void ThxSpreadSheetBinaryWriter::WriteExternalLinks()
{
  ThxSpreadSheetExternalLinks& links = SpreadSheet()->ExternalLinks();
  WriteMarker();
  FWriter.WriteInteger(links.Count());
  for (int i = 0; i < links.Count(); ++i) {
    const ThxSpreadSheetExternalLink* link = links.GetItem(i);
    FWriter.WriteWideString(link->Target());
    // The values the link's formulas read, and the names of the other workbook.
    FWriter.WriteInteger(int(link->Sheets().size()));
    for (const auto& sheet : link->Sheets()) {
      FWriter.WriteWideString(sheet->Name());
      FWriter.WriteBoolean(sheet->RefreshError());
      int count = 0;
      // The count has to stand before the cells, so the cells are walked twice: once to count,
      // once to write. Both walks must visit the same cells, or a reader would lose its place.
      sheet->EnumCells([&count](int, int, const Variant&, ThxSpreadSheetFormulaErrorCode) { ++count; });
      FWriter.WriteInteger(count);
      sheet->EnumCells([this](int ARow, int AColumn, const Variant& AValue, ThxSpreadSheetFormulaErrorCode AErrorCode) {
        FWriter.WriteInteger(ARow);
        FWriter.WriteInteger(AColumn);
        FWriter.WriteByte(quint8(AErrorCode));
        // A value follows only when there is no error. For an error cell the code byte ends the
        // record, so a reader must test that byte before it reads on.
        if (AErrorCode == ecNone) FWriter.WriteVariant(AValue);
      });
    }
    FWriter.WriteInteger(int(link->Names().size()));
    for (const ThxSpreadSheetExternalName& name : link->Names()) {
      FWriter.WriteWideString(name.Name);
      FWriter.WriteWideString(name.RefersTo);
      FWriter.WriteInteger(name.SheetIndex);
    }
  }
}

// Works in two passes: the first numbers the styles in FCellStyles and FStyleIndexes, the second
// writes them in that order. A style's place in the written list is the number StyleIndex returns
// later.
void ThxSpreadSheetBinaryWriter::WriteCellStyles()
{
  // The default style, then every style in the order the sheets first use it: the same workbook
  // always gives the same bytes, and styles nothing uses are left out.
  ThxSpreadSheetCellStyles& styles = SpreadSheet()->CellStyles();
  // Cleared so that a second run does not keep numbers from the first.
  FCellStyles.clear();
  FStyleIndexes.clear();
  FCellStyles.push_back(styles.DefaultStyle());
  // The default style takes number 0, which is also what StyleIndex answers for a handle it does
  // not know.
  FStyleIndexes.emplace(styles.DefaultStyle(), 0);
  auto use = [&](ThxSpreadSheetCellStyleHandle* AStyle) {
    // Null handles get no entry and so end up as number 0; handles met before already have their
    // number.
    if (!AStyle || FStyleIndexes.count(AStyle)) return;
    // A handle outside the pool stands for the pooled style equal to it (or the default style).
    ThxSpreadSheetCellStyleHandle* pooled = AStyle->Pool() == &styles ? AStyle : styles.FindStyle(*AStyle);
    if (!pooled) pooled = styles.DefaultStyle();
    const auto it = FStyleIndexes.find(pooled);
    if (it != FStyleIndexes.end()) {
      // The pooled style is already numbered, so this handle becomes a second key for the same
      // number. If pooled style A has number 1 and an outside handle equals A, both map to 1 and
      // the file holds A once.
      FStyleIndexes.emplace(AStyle, it->second);
      return;
    }
    const int index = int(FCellStyles.size());
    FCellStyles.push_back(pooled);
    FStyleIndexes.emplace(pooled, index);
    // When AStyle is the pooled handle itself, this second emplace finds the key present and
    // changes nothing.
    FStyleIndexes.emplace(AStyle, index);
  };
  ThxCustomSpreadSheet& book = *SpreadSheet();
  for (int i = 0; i < book.SheetCount(); ++i) {
    auto* table = dynamic_cast<ThxSpreadSheetTableView*>(book.Sheet(i));
    if (!table) continue;
    // The columns of a sheet come first, then each row followed by its cells. Changing this walk
    // changes the numbers and therefore the bytes of the file.
    for (ThxSpreadSheetTableItem& column : table->Columns()) use(column.StyleHandle());
    for (ThxSpreadSheetTableItem& item : table->Rows()) {
      use(item.StyleHandle());
      const ThxSpreadSheetTableRowCells& cells = *static_cast<ThxSpreadSheetTableRow&>(item).Cells();
      for (int c = 0; c < cells.Count(); ++c) use(cells.ItemAt(c)->StyleHandle());
    }
  }
  WriteMarker();
  // The count is known only after all the sheets have been walked, so nothing of this section can
  // be written earlier.
  FWriter.WriteInteger(int(FCellStyles.size()));
  for (const ThxSpreadSheetCellStyleHandle* style : FCellStyles) style->SaveToStream(FWriter);
}

// Relies on WriteCellStyles having run for the same workbook; before that the map is empty and
// every handle would come out as 0.
int ThxSpreadSheetBinaryWriter::StyleIndex(ThxSpreadSheetCellStyleHandle* AStyle)
{
  const auto it = FStyleIndexes.find(AStyle);
  return it != FStyleIndexes.end() ? it->second : 0;
}

void ThxSpreadSheetBinaryWriter::WriteSheets()
{
  ThxCustomSpreadSheet& book = *SpreadSheet();
  const int count = book.SheetCount();
  // Each sheet is one task of the stage, whatever its size, and NextTask is called once per sheet
  // below.
  ProgressHelper()->BeginStage(count);
  WriteMarker();
  FWriter.WriteInteger(count);
  for (int i = 0; i < count; ++i) {
    ThxSpreadSheetCustomView* sheet = book.Sheet(i);
    auto* table = dynamic_cast<ThxSpreadSheetTableView*>(sheet);
    WriteMarker();
    // The class name tells a reader whether table data follows the caption and visibility. A sheet
    // that is not a table view goes straight on to its drawing objects.
    FWriter.WriteWideString(table ? QString::fromLatin1(hxNativeFormat::TableViewClassName) : QStringLiteral("ThxSpreadSheetCustomView"));
    FWriter.WriteWideString(sheet->Caption());
    FWriter.WriteBoolean(sheet->Visible());
    if (table) WriteTableView(table);
    // Drawing objects: the class name and the stream form with content, then no separate link key
    // (the object's own form holds its link).
    const ThxSpreadSheetContainers& containers = sheet->Containers();
    FWriter.WriteInteger(containers.Count());
    for (int c = 0; c < containers.Count(); ++c) {
      FWriter.WriteWideString(containers[c]->ClassName());
      containers[c]->SaveToStream(FWriter, true);
      FWriter.WriteBoolean(false);
    }
    ProgressHelper()->NextTask();
  }
  // The active sheet is stored after all the sheets, when a reader has already created the sheet
  // the index points to.
  FWriter.WriteInteger(book.ActiveSheetIndex());
  ProgressHelper()->EndStage();
}

void ThxSpreadSheetBinaryWriter::WriteTableView(ThxSpreadSheetTableView* AView)
{
  WriteViewOptions(AView);
  WriteTableItems(AView->Columns());
  WriteTableItems(AView->Rows());
  WriteCells(AView);
  ThxSpreadSheetMergedCellList& merged = AView->MergedCells();
  FWriter.WriteInteger(merged.Count());
  // Merged areas and selected areas are both stored as a count and that many rectangles.
  for (int i = 0; i < merged.Count(); ++i) FWriter.WriteRect(merged.GetItem(i)->Area());
  const ThxSpreadSheetTableViewSelection& selection = AView->Selection();
  FWriter.WriteInteger(selection.Count());
  for (int i = 0; i < selection.Count(); ++i) FWriter.WriteRect(selection.Items(i));
  // Conditional formatting: each rule with its class name and its data, after a size that counts
  // itself.
  const ThxSpreadSheetConditionalFormatting& formatting = AView->ConditionalFormatting();
  WriteMarker();
  FWriter.WriteInteger(formatting.RuleCount());
  for (int i = 0; i < formatting.RuleCount(); ++i) {
    const ThxSpreadSheetCustomConditionalFormattingRule* rule = formatting.Rules(i);
    WriteMarker();
    FWriter.WriteWideString(rule->ClassName());
    // The rule is first saved to memory because its size has to be written ahead of its data.
    hxMemoryStream data;
    // Takes over the version of the main writer, so that the rule is saved in the same form as the
    // rest of the file.
    hxStreamWriter writer(data, FWriter.Version());
    rule->SaveToStream(writer);
    // The 4 is the size field itself: a rule of 20 bytes is stored with the size 24. A reader that
    // cannot use the rule can step over it by this number.
    FWriter.WriteInteger(qint32(data.Size() + 4));
    FWriter.WriteRaw(data.Data());
  }
  WritePrintOptions(AView->OptionsPrint());
}

void ThxSpreadSheetBinaryWriter::WriteViewOptions(ThxSpreadSheetTableView* AView)
{
  const ThxSpreadSheetTableViewOptions& options = AView->Options();
  const ThxSpreadSheetSheetProtectionOptions& protection = AView->OptionsProtection();
  FWriter.WriteInteger(AView->FrozenColumn());
  FWriter.WriteInteger(AView->FrozenRow());
  FWriter.WriteInteger(options.ZoomFactor());
  FWriter.WriteInteger(options.GridLines());
  FWriter.WriteInteger(options.ShowFormulas());
  FWriter.WriteInteger(options.ZeroValues());
  FWriter.WriteInteger(options.DefaultColumnWidth());
  FWriter.WriteInteger(options.DefaultRowHeight());
  FWriter.WriteInteger(options.Headers());
  FWriter.WriteInteger(options.HorizontalScrollBar());
  // The protection flag sits between the two scroll bar options, and the order must stay so,
  // although it belongs to another object.
  FWriter.WriteBoolean(protection.Protected());
  FWriter.WriteInteger(options.VerticalScrollBar());
  FWriter.WriteInteger(options.RightToLeftLayout());
  // One Boolean per permission, with no name beside it. The order comes from FilePermissionOrder,
  // so a change to that list shifts the meaning of the stored flags.
  for (const auto permission : hxNativeFormat::FilePermissionOrder) FWriter.WriteBoolean(protection.GetPermission(permission));
  WriteProtectionInfo(FWriter, protection);
}

// Columns and rows share this layout. Only the items present in the collection are written, each
// with its index, so gaps between indexes need no records.
void ThxSpreadSheetBinaryWriter::WriteTableItems(ThxSpreadSheetTableItems& AItems)
{
  WriteMarker();
  FWriter.WriteInteger(AItems.DefaultSize());
  FWriter.WriteInteger(AItems.Count());
  for (ThxSpreadSheetTableItem& item : AItems) {
    FWriter.WriteInteger(item.Index());
    FWriter.WriteInteger(StyleIndex(item.StyleHandle()));
    FWriter.WriteBoolean(item.Visible());
    FWriter.WriteBoolean(item.DefaultSize());
    // The size is present only if the flag before it is false, so a reader must use that flag to
    // decide whether to read it. The last Boolean of the item is written in both cases.
    if (!item.DefaultSize()) FWriter.WriteInteger(item.CustomSize());
    FWriter.WriteBoolean(item.IsCustomSize());
  }
  WriteMarker();
  WriteGroups(AItems.Groups().Root());
}

// Writes the tree from the top down: the number of child groups, then each child followed by its
// own children. The root has no record but its count. A group 2 to 5 holding a group 3 to 4,
// neither collapsed, gives 1, 2, 5, false, 1, 3, 4, false, 0; the count 0 ends the recursion.
void ThxSpreadSheetBinaryWriter::WriteGroups(const ThxSpreadSheetTableItemGroup& AParent)
{
  FWriter.WriteInteger(AParent.Count());
  for (int i = 0; i < AParent.Count(); ++i) {
    const ThxSpreadSheetTableItemGroup* group = AParent.Items(i);
    FWriter.WriteInteger(group->StartIndex());
    FWriter.WriteInteger(group->FinishIndex());
    FWriter.WriteBoolean(group->CollapsedByUser());
    WriteGroups(*group);
  }
}

void ThxSpreadSheetBinaryWriter::WriteCells(ThxSpreadSheetTableView* AView)
{
  ThxSpreadSheetTableRows& rows = AView->Rows();
  // The rows are walked again after WriteTableItems, this time for their cells. A row without
  // cells still writes its index and a count of 0, so the number of records matches this count.
  FWriter.WriteInteger(rows.Count());
  for (ThxSpreadSheetTableItem& item : rows) {
    auto& row = static_cast<ThxSpreadSheetTableRow&>(item);
    const ThxSpreadSheetTableRowCells& cells = *row.Cells();
    FWriter.WriteInteger(row.Index());
    FWriter.WriteInteger(cells.Count());
    for (int i = 0; i < cells.Count(); ++i) WriteCell(AView, cells.ItemAt(i));
  }
}

void ThxSpreadSheetBinaryWriter::WriteCell(ThxSpreadSheetTableView* AView, ThxSpreadSheetCell* ACell)
{
  // Only the column is stored, as WriteCells has written the row index once for the whole row.
  FWriter.WriteInteger(ACell->ColumnIndex());
  FWriter.WriteInteger(StyleIndex(ACell->StyleHandle()));
  auto* formula = ACell->AsFormula();
  if (!formula) {
    // A cell without a formula writes the rest of its record itself; formula cells are put
    // together below.
    ACell->SaveToStream(FWriter);
    return;
  }
  // The formula record: the text as written for the cell itself, and the area of an array formula.
  ThxSpreadSheetCellFormulaRecord record;
  record.FormulaResult = formula->ActualValue();
  // Points and rectangles take the column first, while FindArrayFormula below takes the row first.
  record.Anchor = TPoint(ACell->ColumnIndex(), ACell->RowIndex());
  record.Formula = formula->AsText();
  record.IsArray = formula->IsArrayFormula();
  if (record.IsArray) {
    TRect area;
    // Any result other than 1 leaves no single area to store, so the reference becomes the one
    // cell itself, with the same column and row for both corners.
    if (AView->FindArrayFormula(ACell->RowIndex(), ACell->ColumnIndex(), area) == 1) record.Reference = area;
    else record.Reference = TRect(ACell->ColumnIndex(), ACell->RowIndex(), ACell->ColumnIndex(), ACell->RowIndex());
  }
  FWriter.WriteByte(cdtFormula);
  ThxSpreadSheetCell::WriteFormulaRecord(FWriter, record);
}

// Writes five groups one after another with no marker between them: header and footer, page,
// pagination, printing and source. One field too many or too few would shift everything behind it.
void ThxSpreadSheetBinaryWriter::WritePrintOptions(const ThxSpreadSheetTableViewOptionsPrint& AOptions)
{
  const ThxSpreadSheetTableViewOptionsPrintHeaderFooter& headerFooter = AOptions.HeaderFooter();
  FWriter.WriteByte(headerFooter.AlignWithMargins());
  FWriter.WriteByte(headerFooter.ScaleWithDocument());
  // The order of this list is the order in the file: footer before header, and common before even
  // pages before first page.
  for (const ThxSpreadSheetTableViewOptionsPrintHeaderFooterText* text :
       {&headerFooter.CommonFooter(), &headerFooter.CommonHeader(), &headerFooter.EvenPagesFooter(),
        &headerFooter.EvenPagesHeader(), &headerFooter.FirstPageFooter(), &headerFooter.FirstPageHeader()}) {
    FWriter.WriteWideString(text->LeftSection());
    FWriter.WriteWideString(text->CenterSection());
    FWriter.WriteWideString(text->RightSection());
    FWriter.WriteBoolean(text->Assigned());
  }

  const ThxSpreadSheetTableViewOptionsPrintPage& page = AOptions.Page();
  FWriter.WriteInteger(qint32(page.FirstPageNumber()));
  FWriter.WriteInteger(qint32(page.FitToHeight()));
  FWriter.WriteInteger(qint32(page.FitToWidth()));
  FWriter.WriteByte(page.Orientation());
  FWriter.WriteInteger(page.Scale());
  FWriter.WriteByte(page.ScaleMode());
  // The six margins are stored by index, in single precision.
  for (int i = 0; i < 6; ++i) FWriter.WriteSingle(float(page.Margins().Values(i)));
  FWriter.WriteBoolean(page.Margins().Assigned());
  FWriter.WriteInteger(page.Paper().SizeID());
  FWriter.WriteSingle(float(page.Paper().CustomSize().x()));
  FWriter.WriteSingle(float(page.Paper().CustomSize().y()));
  FWriter.WriteBoolean(page.Paper().Assigned());

  const ThxSpreadSheetTableViewOptionsPrintPagination& pagination = AOptions.Pagination();
  // Column breaks come first, then row breaks, each list behind its own count, so an empty list is
  // a single 0.
  for (const auto* breaks : {&pagination.ColumnPageBreaks(), &pagination.RowPageBreaks()}) {
    FWriter.WriteInteger(int(breaks->size()));
    for (const quint32 value : *breaks) FWriter.WriteInteger(qint32(value));
  }

  const ThxSpreadSheetTableViewOptionsPrintPrinting& printing = AOptions.Printing();
  FWriter.WriteByte(printing.BlackAndWhite());
  FWriter.WriteByte(quint8(printing.Copies() & 0xFF));
  FWriter.WriteByte(printing.Draft());
  FWriter.WriteByte(printing.HorizontalCentered());
  FWriter.WriteByte(printing.PageOrder());
  FWriter.WriteByte(printing.VerticalCentered());

  const ThxSpreadSheetTableViewOptionsPrintSource& source = AOptions.Source();
  // Each rectangle is written whether it is assigned or not, which keeps the length fixed; the
  // Boolean after it tells whether it counts.
  FWriter.WriteRect(source.Area().Rect());
  FWriter.WriteBoolean(source.Area().Assigned());
  FWriter.WriteByte(source.CellComments());
  FWriter.WriteRect(source.ColumnsToRepeat().Rect());
  FWriter.WriteBoolean(source.ColumnsToRepeat().Assigned());
  FWriter.WriteRect(source.RowsToRepeat().Rect());
  FWriter.WriteBoolean(source.RowsToRepeat().Assigned());
  FWriter.WriteByte(source.ErrorIndication());
  FWriter.WriteByte(source.GridLines());
  FWriter.WriteByte(source.Headers());
}

void ThxSpreadSheetBinaryWriter::WriteDefinedNames()
{
  ThxSpreadSheetDefinedNames& names = SpreadSheet()->DefinedNames();
  WriteMarker();
  FWriter.WriteInteger(names.Count());
  for (int i = 0; i < names.Count(); ++i) ThxSpreadSheetDefinedNames::SaveToStream(names.GetName(i), FWriter);
}

// Neither a sheet index nor a count is written here. A reader has to walk its table views in the
// same order to give each one its own links.
void ThxSpreadSheetBinaryWriter::WriteHyperlinks()
{
  ThxCustomSpreadSheet& book = *SpreadSheet();
  for (int i = 0; i < book.SheetCount(); ++i)
    if (auto* table = dynamic_cast<ThxSpreadSheetTableView*>(book.Sheet(i))) table->Hyperlinks().SaveToStream(FWriter);
}

void ThxSpreadSheetBinaryWriter::WriteMetadata()
{
  const ThxSpreadSheetOptionsMetadata& metadata = SpreadSheet()->OptionsMetadata();
  // The texts and the dates after them have no labels, so the order of the two lists decides which
  // value is which.
  for (const auto text : {ThxSpreadSheetOptionsMetadata::mtCreatedBy, ThxSpreadSheetOptionsMetadata::mtDescription,
                          ThxSpreadSheetOptionsMetadata::mtKeywords, ThxSpreadSheetOptionsMetadata::mtLastModifiedBy,
                          ThxSpreadSheetOptionsMetadata::mtSubject, ThxSpreadSheetOptionsMetadata::mtTitle})
    FWriter.WriteWideString(metadata.Text(text));
  for (const auto date : {ThxSpreadSheetOptionsMetadata::mdCreated, ThxSpreadSheetOptionsMetadata::mdLastModified,
                          ThxSpreadSheetOptionsMetadata::mdLastPrinted})
    FWriter.WriteDateTime(metadata.Date(date));
}
