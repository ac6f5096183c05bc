/*
 * Rebuilds a workbook from the native stream in one forward pass, section by section in file
 * order. The styles go into a list before the sheets, whose columns, rows and cells refer to them
 * by index. Formula texts met among the cells are only queued; they are parsed at the end, when
 * the sheets, names and external links they may refer to exist. The version from the header
 * decides which fields are present, so it must be known before the other sections are read. Counts
 * are checked against the bytes left, and a value the checks refuse stops the read.
 */
#include "spreadsheet/formats/native/native_reader.h"

#include "platform/core/streams.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_external_links.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/protection/spreadsheet_protection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/protection/spreadsheet_workbook_protection.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "spreadsheet/formats/native/native_format.h"

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Nesting of outline groups deeper than this is no real file.
constexpr int MaxGroupDepth = 64;

// The item's own-size flag, which only the item's sizing code sets otherwise.
struct TTableItemAccess : ThxSpreadSheetTableItem {
  // Naming the field through the derived class gives access to it, while the pointer has the type
  // of a member of the base. It therefore works on a plain item, and no object of this type is
  // ever made.
  static void SetIsCustomSize(ThxSpreadSheetTableItem& AItem, bool AValue)
  {
    bool ThxSpreadSheetTableItem::*field = &TTableItemAccess::FIsCustomSize;
    AItem.*field = AValue;
  }
};

qint64 Remaining(const hxStreamReader& AReader) { return AReader.Stream().Remaining(); }

// An Integer length, then that many bytes. The length is held against what is left of the stream
// before the bytes are asked for, so a damaged length of, say, 2000000000 raises at once instead
// of asking for that much memory.
QByteArray ReadBytes(hxStreamReader& AReader)
{
  const qint32 count = AReader.ReadInteger();
  if (count < 0 || count > Remaining(AReader)) hxSpreadSheetRaiseDocumentIsCorrupted();
  return AReader.ReadBytes(count);
}

// Both ends belong to the area, so a single cell has Left equal to Right and Top equal to Bottom.
// An inverted area or one past the last column or row fails.
bool IsValidArea(const TRect& AArea)
{
  return AArea.Left >= 0 && AArea.Top >= 0 && AArea.Left <= AArea.Right && AArea.Top <= AArea.Bottom &&
         AArea.Right <= hxSpreadSheetMaxColumnIndex && AArea.Bottom <= hxSpreadSheetMaxRowIndex;
}

}  // namespace

ThxSpreadSheetBinaryReader::ThxSpreadSheetBinaryReader(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream)
  : ThxSpreadSheetCustomReader(ASpreadSheet, AStream), FReader(*AStream)
{
}

// The number must match the stages begun by ReadCellStyles, ReadSheets and ResolveFormulas; a
// stage added to the read has to be counted here.
std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> ThxSpreadSheetBinaryReader::CreateProgressHelper()
{
  // The cell styles, the sheets and the formulas made of their texts.
  return std::make_unique<ThxSpreadSheetCustomFilerProgressHelper>(this, 3);
}

// ReadData calls this from its handlers too. What is thrown inside a handler is not caught by the
// other handlers of the same try, so the message is not given twice.
void ThxSpreadSheetBinaryReader::Corrupted()
{
  DoError(hxCoreLoadLocalizedResString(shxErrorDocumentIsCorrupted), ssmtError);
  hxAbort();
}

// Lets reader errors and aborts pass unchanged and turns the library's other exceptions into the
// corrupted-document message. Handlers are tried from top to bottom, so the general EhxException
// has to stay behind the special ones.
void ThxSpreadSheetBinaryReader::ReadData()
{
  ThxCustomSpreadSheet& book = *SpreadSheet();
  try {
    ReadContent();
  } catch (const EhxSpreadSheetReaderError&) {
    throw;
  } catch (const EhxAbort&) {
    throw;
  } catch (const EhxStreamError&) {
    // An exception out of the row loop of ReadCells skips the line there that takes this state
    // back, so it is taken back here before the read is given up.
    book.ExcludeState(sssReadingCells);
    Corrupted();
  } catch (const EhxSpreadSheetFormatError& E) {
    // A formula record of a version without formulas keeps its own error.
    if (E.Message() == QLatin1String("Unsupported operation")) throw;
    book.ExcludeState(sssReadingCells);
    Corrupted();
  } catch (const EhxException&) {
    // A value the model refuses (a name, an area, a date) cannot come from a sound file.
    book.ExcludeState(sssReadingCells);
    Corrupted();
  }
}

// The calls follow the file and cannot be reordered. They also meet the needs of the model: cells
// look up styles by index, a defined name looks up its sheet by index, and the formulas need
// sheets, names and links. A version 6 file ends after the names, a version 10 file after the
// hyperlinks.
void ThxSpreadSheetBinaryReader::ReadContent()
{
  ReadHeader();
  ReadWorkbookOptions();
  ReadExternalLinks();
  ReadCellStyles();
  ReadSheets();
  ReadDefinedNames();
  if (FReader.Version() >= 7) ReadHyperlinks();
  if (FReader.Version() >= 15) ReadMetadata();
  ResolveFormulas();
}

// Takes the 8 signature bytes and the version behind them. A wrong signature or version gets the
// message for an unsupported format, not the one for a corrupted document, since the file may be
// sound but of another kind.
void ThxSpreadSheetBinaryReader::ReadHeader()
{
  // Zeroed because the version is decoded before the count is checked: a short read then yields
  // defined bytes.
  char header[hxNativeFormat::HeaderSize] = {};
  const qint64 count = FReader.Stream().Read(header, sizeof header);
  const quint32 version = qFromLittleEndian<quint32>(header + 8);
  if (count < qint64(sizeof header) || QByteArray::fromRawData(header, 8) != hxNativeFormat::Signature ||
      version < hxNativeFormat::MinVersion || version > hxNativeFormat::Version) {
    DoError(hxCoreLoadLocalizedResString(shxErrorUnsupportedDocumentFormat), ssmtError);
    hxAbort();
  }
  // The later sections ask the reader for this version to decide which fields to expect.
  FReader.SetVersion(version);
}

// The marker shows that the sections before it were read to their exact end. A field taken with
// the wrong size is noticed here, not as odd values further on.
void ThxSpreadSheetBinaryReader::ReadMarker() { Check(FReader.ReadCardinal() == hxNativeFormat::SectionMarker); }

// AMinRecordSize is the least number of bytes one record takes in any version; a larger number
// would refuse sound files. A count that cannot fit the rest of the stream fails before memory is
// reserved for it. The product needs 64 bits: 100000000 styles of 66 bytes are 6600000000 bytes,
// more than an Integer holds.
int ThxSpreadSheetBinaryReader::ReadCount(int AMinRecordSize)
{
  const qint32 count = FReader.ReadInteger();
  Check(count >= 0 && qint64(count) * AMinRecordSize <= Remaining(FReader));
  return count;
}

// This form takes a whole Integer; the print options keep the same three values in one byte and
// have a reader of their own.
int ThxSpreadSheetBinaryReader::ReadDefaultBoolean()
{
  const qint32 value = FReader.ReadInteger();
  Check(value >= bFalse && value <= bDefault);
  return value;
}

// The index counts the style records in file order, as ReadCellStyles stored them. The pointer is
// borrowed from FCellStyles. In a file without styles no index passes, so it can hold no column,
// row or cell records either.
ThxSpreadSheetCellStyleHandle* ThxSpreadSheetBinaryReader::ReadStyle()
{
  const qint32 index = FReader.ReadInteger();
  Check(index >= 0 && index < qint32(FCellStyles.size()));
  return FCellStyles[std::size_t(index)].Get();
}

TRect ThxSpreadSheetBinaryReader::ReadArea()
{
  TRect area;
  FReader.ReadRect(area);
  Check(IsValidArea(area));
  return area;
}

// Three forms, chosen by the presence flag and the version: no protection info, which clears what
// the options held; the password text before version 17; from 17 on a kind byte with the stored
// key or hash. An unknown kind raises, as the length of its data is not known.
void ThxSpreadSheetBinaryReader::ReadProtectionInfo(hxStreamReader& AReader, ThxSpreadSheetCustomProtectionOptions& AOptions)
{
  if (!AReader.ReadBoolean()) {
    AOptions.SetProtectionInfo(Ref<IhxSpreadSheetProtectionInfo>());
    return;
  }
  if (AReader.Version() < 17) {
    // Older files keep the password text the key was made from.
    AOptions.SetProtectionInfo(ThxSpreadSheetStandardProtectionInfo::Create(AReader.ReadWideString()));
    return;
  }
  switch (AReader.ReadByte()) {
    case 0:
      AOptions.SetProtectionInfo(ThxSpreadSheetStandardProtectionInfo::CreateFromKey(AReader.ReadWord()));
      break;
    case 1: {
      const quint8 algorithm = AReader.ReadByte();
      // Checked before the cast below, so that no number beyond the SHA512 ordinal becomes an
      // algorithm.
      if (algorithm > quint8(ThxHashAlgorithmType::SHA512)) hxSpreadSheetRaiseDocumentIsCorrupted();
      const QByteArray hash = ReadBytes(AReader);
      const QByteArray salt = ReadBytes(AReader);
      const qint32 spinCount = AReader.ReadInteger();
      // The spin count is the number of hashing rounds a password check takes, so a huge one from
      // a damaged file would make that check endless in practice.
      if (spinCount < 0 || spinCount > ThxSpreadSheetStrongProtectionInfo::MaxSpinCount) hxSpreadSheetRaiseDocumentIsCorrupted();
      AOptions.SetProtectionInfo(
          ThxSpreadSheetStrongProtectionInfo::CreateFromHash(ThxHashAlgorithmType(algorithm), hash, salt, spinCount));
      break;
    }
    default: hxSpreadSheetRaiseDocumentIsCorrupted();
  }
}

// The fields grew with the versions: 1 and 2 have the date system and the reference style, 3 adds
// the view, protection and iteration settings, 9 the structure flag and the protection info. What
// an older file lacks keeps the value the workbook already has.
void ThxSpreadSheetBinaryReader::ReadWorkbookOptions()
{
  ThxCustomSpreadSheet& book = *SpreadSheet();
  ThxSpreadSheetOptionsView& view = book.OptionsView();
  const quint32 version = FReader.Version();
  ReadMarker();
  const qint32 dateTimeSystem = FReader.ReadInteger();
  Check(dateTimeSystem >= dts1900 && dateTimeSystem <= dtsDefault);
  view.SetDateTimeSystem(ThxSpreadSheetDateTimeSystem(dateTimeSystem));
  // Stored as an Integer although it is a yes or no, hence the check for 0 and 1 instead of
  // ReadBoolean.
  const qint32 r1c1 = FReader.ReadInteger();
  Check(r1c1 == 0 || r1c1 == 1);
  view.SetR1C1Reference(r1c1 == 1);
  if (version >= 3) {
    view.SetGridLines(FReader.ReadBoolean());
    view.SetShowFormulas(FReader.ReadBoolean());
    view.SetZeroValues(FReader.ReadBoolean());
    view.SetHeaders(FReader.ReadBoolean());
    view.SetHorizontalScrollBar(FReader.ReadBoolean());
    view.SetVerticalScrollBar(FReader.ReadBoolean());
    book.OptionsProtection().SetProtected(FReader.ReadBoolean());
    book.OptionsBehavior().SetIterativeCalculation(FReader.ReadBoolean());
    book.OptionsBehavior().SetIterativeCalculationMaxCount(FReader.ReadInteger());
  }
  if (version >= 9) {
    book.OptionsProtection().SetAllowChangeStructure(FReader.ReadBoolean());
    ReadProtectionInfo(FReader, book.OptionsProtection());
  }
}

// Before version 18 a link is just its target. From 18 on the cells and names last read from the
// other workbook follow it, so its formulas can show values without that workbook.
void ThxSpreadSheetBinaryReader::ReadExternalLinks()
{
  ReadMarker();
  // A target takes 4 bytes at least, the length of an empty text.
  const int count = ReadCount(4);
  for (int i = 0; i < count; ++i) {
    ThxSpreadSheetExternalLink* link = SpreadSheet()->ExternalLinks().Add(FReader.ReadWideString());
    if (FReader.Version() < 18) continue;
    // Name, refresh flag and cell count.
    const int sheetCount = ReadCount(4 + 1 + 4);
    for (int s = 0; s < sheetCount; ++s) {
      ThxSpreadSheetExternalSheet* sheet = link->AddSheet(FReader.ReadWideString());
      sheet->SetRefreshError(FReader.ReadBoolean());
      // Row, column and error code.
      const int cellCount = ReadCount(9);
      for (int c = 0; c < cellCount; ++c) {
        const qint32 row = FReader.ReadInteger();
        const qint32 column = FReader.ReadInteger();
        Check(hxSpreadSheetIsValidCellIndex(row, column));
        const quint8 errorCode = FReader.ReadByte();
        // The codes are ordinals of the formula errors; a number above ecNA is refused before it
        // is cast.
        Check(errorCode <= ecNA);
        // A cell with an error has no value in the stream. Reading a variant for it would take
        // bytes of the next cell and shift everything after it.
        const Variant value = errorCode == ecNone ? FReader.ReadVariant() : Variant();
        sheet->SetCachedValue(row, column, value, ThxSpreadSheetFormulaErrorCode(errorCode));
      }
    }
    const int nameCount = ReadCount(4 + 4 + 4);
    for (int n = 0; n < nameCount; ++n) {
      ThxSpreadSheetExternalName name;
      name.Name = FReader.ReadWideString();
      name.RefersTo = FReader.ReadWideString();
      name.SheetIndex = FReader.ReadInteger();
      // The index counts the sheets of this link, not those of the workbook being read: with two
      // sheets -1, 0 and 1 pass.
      Check(name.SheetIndex >= -1 && name.SheetIndex < sheetCount);
      link->Names().push_back(name);
    }
  }
}

// The list gets one entry for each record, also where two records describe the same style, because
// the indexes read by ReadStyle count records.
void ThxSpreadSheetBinaryReader::ReadCellStyles()
{
  ReadMarker();
  // The smallest style record: font 18, brush 9, borders 20, format 8, alignment and states 11.
  const int count = ReadCount(66);
  ThxSpreadSheetCellStyles& styles = SpreadSheet()->CellStyles();
  FCellStyles.reserve(std::size_t(count));
  ProgressHelper()->BeginStage(count);
  for (int i = 0; i < count; ++i) {
    FCellStyles.push_back(styles.CreateStyleFromStream(FReader));
    ProgressHelper()->NextTask();
  }
  ProgressHelper()->EndStage();
}

// Each sheet record is the class name, caption and visibility, then the table view and its drawing
// objects. Progress gives a sheet a fixed share of SheetProgressSteps whatever its size; the
// products are made in 64 bits and cut to INT_MAX, as the helper takes an int.
void ThxSpreadSheetBinaryReader::ReadSheets()
{
  ThxCustomSpreadSheet& book = *SpreadSheet();
  ReadMarker();
  const int count = ReadCount(17);
  ProgressHelper()->BeginStage(int(std::min<qint64>(qint64(count) * SheetProgressSteps, INT_MAX)));
  for (int i = 0; i < count; ++i) {
    // The progress at which this sheet starts; ReadCells adds the part of its rows to it.
    FSheetTasks = int(std::min<qint64>(qint64(i) * SheetProgressSteps, INT_MAX));
    ReadMarker();
    const QString className = FReader.ReadWideString();
    // The layout of another sheet kind is unknown and the record has no length, so reading cannot
    // go on behind it.
    if (className != QLatin1String(hxNativeFormat::TableViewClassName)) {
      DoError(hxCoreLoadLocalizedResString(shxErrorUnsupportedSheetType), ssmtError);
      hxAbort();
    }
    const QString caption = FReader.ReadWideString();
    const bool visible = FReader.ReadBoolean();
    ThxSpreadSheetTableView* view = AddTableView(caption);
    view->SetVisible(visible);
    ReadTableView(view);
    ReadDrawingObjects(view);
    // Completes the share of the sheet, also for one with fewer than 1024 rows, for which
    // ReadCells reports nothing.
    ProgressHelper()->SetTaskNumber(int(std::min<qint64>(qint64(i + 1) * SheetProgressSteps, INT_MAX)));
  }
  // The index stands behind the sheets and is set once they all exist; -1 means that no sheet is
  // active.
  const qint32 activeSheet = FReader.ReadInteger();
  Check(activeSheet >= -1 && activeSheet < count);
  book.SetActiveSheetIndex(activeSheet);
  ProgressHelper()->EndStage();
}

// Follows the file order. Conditional formatting exists from version 6 and print options from
// version 12; in older files the drawing objects come right after the selection.
void ThxSpreadSheetBinaryReader::ReadTableView(ThxSpreadSheetTableView* AView)
{
  ReadViewOptions(AView);
  ReadTableItems(AView->Columns(), hxSpreadSheetMaxColumnIndex);
  ReadTableItems(AView->Rows(), hxSpreadSheetMaxRowIndex);
  ReadCells(AView);
  ReadMergedCells(AView);
  ReadSelection(AView);
  if (FReader.Version() >= 6) ReadConditionalFormatting(AView);
  if (FReader.Version() >= 12) ReadPrintOptions(AView->OptionsPrint());
}

// The field order is that of the file and is not tidy: settings of different objects are mixed,
// and newer fields are not all at the end. Moving a line changes what the lines after it read.
void ThxSpreadSheetBinaryReader::ReadViewOptions(ThxSpreadSheetTableView* AView)
{
  ThxSpreadSheetTableViewOptions& options = AView->Options();
  ThxSpreadSheetSheetProtectionOptions& protection = AView->OptionsProtection();
  const quint32 version = FReader.Version();
  // -1 stands for nothing frozen, so the range starts there and not at 0.
  const qint32 frozenColumn = FReader.ReadInteger();
  const qint32 frozenRow = FReader.ReadInteger();
  Check(frozenColumn >= -1 && frozenColumn <= hxSpreadSheetMaxColumnIndex && frozenRow >= -1 && frozenRow <= hxSpreadSheetMaxRowIndex);
  AView->SetFrozenColumn(frozenColumn);
  AView->SetFrozenRow(frozenRow);
  const qint32 zoom = FReader.ReadInteger();
  Check(zoom >= ThxSpreadSheetTableViewOptions::MinZoomFactor && zoom <= ThxSpreadSheetTableViewOptions::MaxZoomFactor);
  options.SetZoomFactor(zoom);
  options.SetGridLines(ThxDefaultBoolean(ReadDefaultBoolean()));
  options.SetShowFormulas(ThxDefaultBoolean(ReadDefaultBoolean()));
  options.SetZeroValues(ThxDefaultBoolean(ReadDefaultBoolean()));
  if (version >= 3) {
    const qint32 columnWidth = FReader.ReadInteger();
    const qint32 rowHeight = FReader.ReadInteger();
    Check(columnWidth >= 0 && rowHeight >= 0);
    options.SetDefaultColumnWidth(columnWidth);
    options.SetDefaultRowHeight(rowHeight);
    options.SetHeaders(ThxDefaultBoolean(ReadDefaultBoolean()));
    options.SetHorizontalScrollBar(ThxDefaultBoolean(ReadDefaultBoolean()));
    // The protection flag lies between the two scroll bar settings, as a Boolean among Integers.
    protection.SetProtected(FReader.ReadBoolean());
    options.SetVerticalScrollBar(ThxDefaultBoolean(ReadDefaultBoolean()));
  }
  // This field of version 13 stands before those of version 9, so the version checks must not be
  // sorted.
  if (version >= 13) options.SetRightToLeftLayout(ThxDefaultBoolean(ReadDefaultBoolean()));
  if (version >= 9) {
    // The Booleans have no names in the file: the position in FilePermissionOrder alone tells
    // which permission one belongs to.
    for (const auto permission : hxNativeFormat::FilePermissionOrder) protection.SetPermission(permission, FReader.ReadBoolean());
    ReadProtectionInfo(FReader, protection);
  }
}

// Reads columns and rows alike; AMaxIndex is the last index of the kind. Items with a record of
// their own come first, then from version 5 on the outline groups over them.
void ThxSpreadSheetBinaryReader::ReadTableItems(ThxSpreadSheetTableItems& AItems, int AMaxIndex)
{
  const quint32 version = FReader.Version();
  ReadMarker();
  const qint32 defaultSize = FReader.ReadInteger();
  Check(defaultSize >= 0);
  AItems.SetDefaultSize(defaultSize);
  // The smallest record is index 4, style 4 and two flags of 1 byte. An item with a size of its
  // own has 4 bytes more, and version 2 adds the custom-size flag.
  const int count = ReadCount(10);
  // Indexes must rise strictly, which also refuses duplicates. Starting from -1 lets index 0 pass
  // and refuses negative ones.
  int previous = -1;
  for (int i = 0; i < count; ++i) {
    const qint32 index = FReader.ReadInteger();
    Check(index > previous && index <= AMaxIndex);
    previous = index;
    ThxSpreadSheetCellStyleHandle* style = ReadStyle();
    const bool visible = FReader.ReadBoolean();
    const bool hasDefaultSize = FReader.ReadBoolean();
    qint32 size = 0;
    if (!hasDefaultSize) {
      size = FReader.ReadInteger();
      Check(size >= 0);
    }
    // Version 1 did not store the flag: an item that has its own size there counts as sized by the
    // user.
    const bool isCustomSize = version >= 2 ? FReader.ReadBoolean() : !hasDefaultSize;
    ThxSpreadSheetTableItem* item = AItems.CreateItem(index);
    item->SetStyleHandle(style);
    if (!hasDefaultSize) item->SetSize(size);
    // Comes after SetSize, because sizing sets the flag too and would overwrite the value from the
    // file.
    TTableItemAccess::SetIsCustomSize(*item, isCustomSize);
    item->SetVisible(visible);
  }
  if (version >= 5) {
    ReadMarker();
    // The collapsed ranges are gathered while the tree is built and applied when it is complete,
    // since groups added later may change which group holds a range.
    std::vector<TRect> collapsed;
    ThxSpreadSheetTableItemGroups& groups = AItems.Groups();
    groups.BeginUpdate();
    try {
      ReadGroups(AItems, AMaxIndex, 0, collapsed);
    } catch (...) {
      // The update has to be closed on failure as well, or the groups would stay locked for
      // whoever handles the exception.
      groups.EndUpdate();
      throw;
    }
    groups.EndUpdate();
    // Collapsing only records the user's choice: the items' visibility was read above.
    for (const TRect& range : collapsed) {
      // Groups can share their start, so the search climbs to the parent until both ends match.
      // With groups 2 to 10 and 2 to 5 and the range 2 to 10, a find that gives the inner group
      // goes one step up. A range without an exact match is passed over.
      ThxSpreadSheetTableItemGroup* group = groups.Find(range.Left);
      while (group && (group->StartIndex() != range.Left || group->FinishIndex() != range.Right)) group = group->Parent();
      if (group && group != &groups.Root()) group->SetExpanded(false);
    }
  }
}

// A group record is start, finish and collapsed flag, followed by the list of its child groups in
// the same form. Add gets the range without the parent, so nesting follows from the ranges.
void ThxSpreadSheetBinaryReader::ReadGroups(ThxSpreadSheetTableItems& AItems, int AMaxIndex, int ADepth, std::vector<TRect>& ACollapsed)
{
  // Limits the recursion, which a damaged file could otherwise drive until the stack is full. An
  // empty child list counts as a level too: the list at depth 64 is refused, so groups nest 63
  // deep at most.
  Check(ADepth < MaxGroupDepth);
  // The 13 bytes are two Integers, the flag and the count of the child list, which is present even
  // when it is 0.
  const int count = ReadCount(13);
  for (int i = 0; i < count; ++i) {
    const qint32 start = FReader.ReadInteger();
    const qint32 finish = FReader.ReadInteger();
    Check(start >= 0 && start <= finish && finish <= AMaxIndex);
    const bool collapsed = FReader.ReadBoolean();
    AItems.Groups().Add(start, finish);
    // The rectangle is used as a pair: Left is the start and Right the finish.
    if (collapsed) ACollapsed.push_back(TRect(start, 0, finish, 0));
    ReadGroups(AItems, AMaxIndex, ADepth + 1, ACollapsed);
  }
}

// Reads rows and, in each, cells, both in strictly rising order. Values go into the cells
// directly, while a formula is handed to the queue with its cell, anchor and stored result, and
// waits there for ResolveFormulas. The state sssReadingCells is on for the whole loop.
void ThxSpreadSheetBinaryReader::ReadCells(ThxSpreadSheetTableView* AView)
{
  ThxCustomSpreadSheet& book = *SpreadSheet();
  // The anchor a formula text was written for lies on the sheet; an array formula's area starts at
  // its cell and fits the sheet.
  const ThxSpreadSheetCellFormulaQueue queue = [this](ThxSpreadSheetCell* ACell, const ThxSpreadSheetCellFormulaRecord& ARecord) {
    Check(ARecord.Anchor.X >= 0 && ARecord.Anchor.X <= hxSpreadSheetMaxColumnIndex && ARecord.Anchor.Y >= 0 &&
          ARecord.Anchor.Y <= hxSpreadSheetMaxRowIndex);
    if (ARecord.IsArray && FReader.Version() >= 17)
      Check(IsValidArea(ARecord.Reference) && ARecord.Reference.Left == ACell->ColumnIndex() &&
            ARecord.Reference.Top == ACell->RowIndex());
    // The text goes into the paged store and the record keeps a reference to it, so that
    // ResolveFormulas can give the pages back piece by piece.
    FFormulaRefs.Emplace(ACell, ARecord.FormulaResult, ARecord.Anchor, ARecord.Reference, FFormulaTexts.Store(ARecord.Formula),
                         ARecord.IsArray, ARecord.IsShared);
  };
  // A row is at least its index and its cell count.
  const int rowCount = ReadCount(8);
  book.IncludeState(sssReadingCells);
  int previousRow = -1;
  for (int r = 0; r < rowCount; ++r) {
    // Reports once in 1024 rows. With 4096 rows the first report comes at row 1023 of the count
    // and adds 1023/4096 of the steps to the start of the sheet. The product is made in 64 bits
    // before the division.
    if (r % 1024 == 1023) ProgressHelper()->SetTaskNumber(FSheetTasks + int(qint64(r) * SheetProgressSteps / rowCount));
    const qint32 rowIndex = FReader.ReadInteger();
    Check(rowIndex > previousRow && rowIndex <= hxSpreadSheetMaxRowIndex);
    previousRow = rowIndex;
    // Column, style and data type.
    const int cellCount = ReadCount(9);
    ThxSpreadSheetTableRow* row = AView->Rows().CreateItem(rowIndex);
    int previousColumn = -1;
    for (int c = 0; c < cellCount; ++c) {
      const qint32 column = FReader.ReadInteger();
      Check(column > previousColumn && column <= hxSpreadSheetMaxColumnIndex);
      previousColumn = column;
      ThxSpreadSheetCellStyleHandle* style = ReadStyle();
      ThxSpreadSheetCell* cell = row->CreateCell(column);
      // A new cell may already have the right style; setting it is spared then.
      if (cell->StyleHandle() != style) cell->SetStyleHandle(style);
      // A number that is none (NaN, an infinity; files of older versions kept them) reads as #NUM!.
      cell->LoadFromStream(FReader, queue);
    }
  }
  book.ExcludeState(sssReadingCells);
}

// An area is tested against those added before it, so the same area stored twice is refused as
// well.
void ThxSpreadSheetBinaryReader::ReadMergedCells(ThxSpreadSheetTableView* AView)
{
  const int count = ReadCount(16);
  for (int i = 0; i < count; ++i) {
    const TRect area = ReadArea();
    // Merged areas never overlap.
    Check(!AView->MergedCells().HasItemsInArea(area));
    AView->MergedCells().Add(area);
  }
}

// The areas are read and checked before the selection is touched: a bad one raises while no update
// is open. A count of 0 leaves the selection cleared.
void ThxSpreadSheetBinaryReader::ReadSelection(ThxSpreadSheetTableView* AView)
{
  const int count = ReadCount(16);
  std::vector<TRect> areas;
  areas.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i) areas.push_back(ReadArea());
  ThxSpreadSheetTableViewSelection& selection = AView->Selection();
  selection.BeginUpdate();
  selection.Clear();
  // The Control modifier adds an area to the selection; without it an area would replace the ones
  // before.
  for (const TRect& area : areas) selection.Add(area, Qt::ControlModifier);
  selection.EndUpdate();
}

// Each rule is a marker, a class name and a chunk with its size, so an unknown or damaged rule
// costs a warning and not the whole file. Errors other than the end of the chunk still reach
// ReadData.
void ThxSpreadSheetBinaryReader::ReadConditionalFormatting(ThxSpreadSheetTableView* AView)
{
  ReadMarker();
  const int count = ReadCount(12);
  ThxSpreadSheetConditionalFormatting& formatting = AView->ConditionalFormatting();
  for (int i = 0; i < count; ++i) {
    ReadMarker();
    const QString className = FReader.ReadWideString();
    // Taken before the size is read, because the size includes its own 4 bytes. A size of 24 means
    // 20 bytes of data and an end 24 bytes after this position; 4 means no data.
    const qint64 sizePosition = FReader.Stream().Position();
    const qint32 size = FReader.ReadInteger();
    // The size counts itself and the rule's data.
    Check(size >= 4 && size - 4 <= Remaining(FReader));
    const qint64 end = sizePosition + size;
    ThxSpreadSheetCustomConditionalFormattingRule* rule = formatting.Add(className);
    if (!rule) {
      DoError(QStringLiteral("The conditional formatting rule \"%1\" is not supported and was skipped").arg(className), ssmtWarning);
    } else {
      // The rule reads no further than its chunk: a bounded copy of it.
      hxMemoryStream chunk(FReader.ReadBytes(size - 4));
      // The rule gets a reader with the version of the file, as its fields may depend on it.
      hxStreamReader reader(chunk, FReader.Version());
      try {
        rule->LoadFromStream(reader);
      } catch (const EhxStreamError&) {
        // Removes the rule that was already added, so that none is left with half of its settings.
        formatting.Remove(rule);
        DoError(QStringLiteral("The conditional formatting rule \"%1\" is damaged and was skipped").arg(className), ssmtWarning);
      }
    }
    // Whatever the rule understood, reading goes on after its chunk.
    FReader.Stream().SetPosition(end);
  }
}

// Values that may be unassigned are written in full and followed by a flag. They have to be read
// even when the flag is false, or the fields behind them would be misread.
void ThxSpreadSheetBinaryReader::ReadPrintOptions(ThxSpreadSheetTableViewOptionsPrint& AOptions)
{
  auto readDefaultBooleanByte = [this] {
    const quint8 value = FReader.ReadByte();
    Check(value <= bDefault);
    return ThxDefaultBoolean(value);
  };
  // AMax is the highest ordinal accepted; the check comes before the callers cast the number to
  // their enumeration.
  auto readEnumByte = [this](int AMax) {
    const quint8 value = FReader.ReadByte();
    Check(value <= AMax);
    return int(value);
  };
  // The flag follows the four coordinates, and the check waits for it: an unassigned rectangle may
  // hold numbers that are no valid area.
  auto readRect = [this](ThxSpreadSheetTableViewOptionsPrintRect& ATarget) {
    TRect rect;
    FReader.ReadRect(rect);
    const bool assigned = FReader.ReadBoolean();
    if (assigned) {
      Check(IsValidArea(rect));
      ATarget.SetRect(rect);
    }
  };

  ThxSpreadSheetTableViewOptionsPrintHeaderFooter& headerFooter = AOptions.HeaderFooter();
  headerFooter.SetAlignWithMargins(readDefaultBooleanByte());
  headerFooter.SetScaleWithDocument(readDefaultBooleanByte());
  // The file has the footer before the header, for common, even and first pages in turn. One flag
  // covers the three sections of a text.
  for (ThxSpreadSheetTableViewOptionsPrintHeaderFooterText* text :
       {&headerFooter.CommonFooter(), &headerFooter.CommonHeader(), &headerFooter.EvenPagesFooter(),
        &headerFooter.EvenPagesHeader(), &headerFooter.FirstPageFooter(), &headerFooter.FirstPageHeader()}) {
    QString sections[3];
    for (QString& section : sections) section = FReader.ReadWideString();
    // An unassigned text keeps its reset state.
    if (FReader.ReadBoolean())
      for (int i = 0; i < 3; ++i) text->SetValues(i, sections[i]);
  }

  ThxSpreadSheetTableViewOptionsPrintPage& page = AOptions.Page();
  const qint32 firstPageNumber = FReader.ReadInteger();
  const qint32 fitToHeight = FReader.ReadInteger();
  const qint32 fitToWidth = FReader.ReadInteger();
  // Checked before the casts, where -1 would turn into 4294967295 pages.
  Check(firstPageNumber >= 0 && fitToHeight >= 0 && fitToWidth >= 0);
  page.SetFirstPageNumber(quint32(firstPageNumber));
  page.SetFitToHeight(quint32(fitToHeight));
  page.SetFitToWidth(quint32(fitToWidth));
  page.SetOrientation(ThxSpreadSheetTableViewOptionsPrintPageOrientation(readEnumByte(oppoPortrait)));
  const qint32 scale = FReader.ReadInteger();
  page.SetScale(scale);
  page.SetScaleMode(ThxSpreadSheetTableViewOptionsPrintPageScaleMode(readEnumByte(oppsmFitToPage)));
  // One flag behind the six margins decides for them together.
  float margins[6];
  for (float& margin : margins) margin = FReader.ReadSingle();
  if (FReader.ReadBoolean())
    for (int i = 0; i < 6; ++i) page.Margins().SetValues(i, double(margins[i]));
  // Size number, width and height come before the flag that tells whether the paper was assigned.
  const qint32 sizeID = FReader.ReadInteger();
  const float customWidth = FReader.ReadSingle();
  const float customHeight = FReader.ReadSingle();
  if (FReader.ReadBoolean()) {
    page.Paper().SetCustomSize(QPointF(double(customWidth), double(customHeight)));
    page.Paper().SetSizeID(sizeID);
  }

  ThxSpreadSheetTableViewOptionsPrintPagination& pagination = AOptions.Pagination();
  // Two lists of the same form: first the column breaks, then the row breaks.
  for (int kind = 0; kind < 2; ++kind) {
    const int count = ReadCount(4);
    ThxSpreadSheetTableViewOptionsPrintPagination::TBreaks breaks;
    breaks.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
      const qint32 value = FReader.ReadInteger();
      Check(value >= 0);
      breaks.push_back(quint32(value));
    }
    if (kind == 0) pagination.SetColumnPageBreaks(breaks);
    else pagination.SetRowPageBreaks(breaks);
  }

  ThxSpreadSheetTableViewOptionsPrintPrinting& printing = AOptions.Printing();
  printing.SetBlackAndWhite(readDefaultBooleanByte());
  printing.SetCopies(FReader.ReadByte());
  printing.SetDraft(readDefaultBooleanByte());
  printing.SetHorizontalCentered(readDefaultBooleanByte());
  printing.SetPageOrder(ThxSpreadSheetTableViewOptionsPrintPrintingPageOrder(readEnumByte(opppOverThenDown)));
  printing.SetVerticalCentered(readDefaultBooleanByte());

  ThxSpreadSheetTableViewOptionsPrintSource& source = AOptions.Source();
  readRect(source.Area());
  source.SetCellComments(ThxSpreadSheetTableViewOptionsPrintSourceCellComments(readEnumByte(psccNone)));
  readRect(source.ColumnsToRepeat());
  readRect(source.RowsToRepeat());
  source.SetErrorIndication(ThxSpreadSheetTableViewOptionsPrintSourceErrorIndication(readEnumByte(pseiNA)));
  source.SetGridLines(readDefaultBooleanByte());
  source.SetHeaders(readDefaultBooleanByte());
}

// The class name read here chooses the container to create; the container then reads its own
// stream form, content included.
void ThxSpreadSheetBinaryReader::ReadDrawingObjects(ThxSpreadSheetTableView* AView)
{
  // Each: the class name and the container's stream form with content (a class name, the anchor
  // type and version words, two anchor points at least).
  const int count = ReadCount(4 + 4 + 2 * 13);
  for (int i = 0; i < count; ++i) {
    const QString className = FReader.ReadWideString();
    ThxSpreadSheetContainer* container = AView->Containers().Add(className);
    if (!container) {
      // The records carry no length to skip an unknown one by.
      DoError(hxCoreLoadLocalizedResString(shxErrorUnsupportedSheetType), ssmtError);
      hxAbort();
    }
    container->LoadFromBinaryStream(FReader, true);
    // The key of a link kept apart from the object (the object's own form holds its link).
    if (FReader.Version() >= 7 && FReader.ReadBoolean()) FReader.ReadInteger();
  }
}

// Works in two passes: the first creates the names with scope, comment and hidden flag, the second
// gives them their formulas.
void ThxSpreadSheetBinaryReader::ReadDefinedNames()
{
  ThxSpreadSheetDefinedNames& names = SpreadSheet()->DefinedNames();
  ReadMarker();
  // The 9 bytes are the length of the caption, the scope index and the reference flag.
  const int count = ReadCount(9);
  // Every name exists before any reference is read, so that a name whose formula reads names
  // written after it finds them; a caption is taken as the workbook that saved it had it.
  struct TName {
    ThxSpreadSheetDefinedName* Name;
    bool HasReference;
    QString Reference;
    QString Message;  // why the formula did not parse
  };
  std::vector<TName> read;
  read.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i) {
    const QString caption = FReader.ReadWideString();
    const qint32 scopeIndex = FReader.ReadInteger();
    Check(!caption.isEmpty() && scopeIndex >= -1 && scopeIndex < SpreadSheet()->SheetCount());
    TName item{nullptr, FReader.ReadBoolean(), QString(), QString()};
    if (item.HasReference) item.Reference = FReader.ReadWideString();
    const QString comment = FReader.Version() >= 14 ? FReader.ReadWideString() : QString();
    // The version has to be tested first: in an older file the Boolean is not there, and reading
    // it would take a byte of the next name.
    const bool hidden = FReader.Version() >= 19 && FReader.ReadBoolean();
    ThxSpreadSheetCustomView* scope = scopeIndex >= 0 ? SpreadSheet()->Sheet(scopeIndex) : nullptr;
    // AddOrSet would change a name that exists, so a caption repeated in its scope is refused
    // before.
    Check(!names.GetItemByName(caption, scope));
    item.Name = names.AddOrSet(caption, QString(), scope);
    if (!comment.isEmpty()) item.Name->SetComment(comment);
    item.Name->SetHidden(hidden);
    read.push_back(item);
  }
  // A formula that intersects names parses once those names have their formulas: what does not
  // parse is tried again after the others, a few rounds at most; a formula the engine does not
  // read at all leaves its name without one.
  std::vector<TName*> pending;
  // The pointers lead into the vector read, which must not grow from here on.
  for (TName& item : read)
    if (item.HasReference) pending.push_back(&item);
  // If A intersects B and B is written after A, A fails in the first round, B gets its formula,
  // and A succeeds in the second. The function returns false to be tried again; what is still
  // pending afterwards failed to the end.
  AddInRounds(pending, [](TName* AItem) {
    try {
      AItem->Name->SetReference(AItem->Reference);
    } catch (const EhxSpreadSheetError& E) {
      AItem->Message = E.Message();
      return false;
    }
    return true;
  });
  // The message is that of the last attempt, and the name itself stays in the workbook.
  for (const TName* item : pending) DoError(item->Message, ssmtWarning);
}

// The lists follow one another in sheet order without an index, so the sheets must be walked in
// the order ReadSheets added them.
void ThxSpreadSheetBinaryReader::ReadHyperlinks()
{
  ThxCustomSpreadSheet& book = *SpreadSheet();
  for (int i = 0; i < book.SheetCount(); ++i)
    if (auto* table = dynamic_cast<ThxSpreadSheetTableView*>(book.Sheet(i))) table->Hyperlinks().LoadFromStream(FReader);
}

// Texts and dates are read and checked before BeginUpdate, so a failure cannot leave the metadata
// in an open update.
void ThxSpreadSheetBinaryReader::ReadMetadata()
{
  ThxSpreadSheetOptionsMetadata& metadata = SpreadSheet()->OptionsMetadata();
  QString texts[6];
  for (QString& text : texts) text = FReader.ReadWideString();
  TDateTime dates[3];
  for (TDateTime& date : dates) {
    date = FReader.ReadDateTime();
    Check(std::isfinite(date));
  }
  metadata.BeginUpdate();
  // The order of the texts in the file; it ties texts[i] to its property.
  const ThxSpreadSheetOptionsMetadata::TText textOrder[] = {
    ThxSpreadSheetOptionsMetadata::mtCreatedBy, ThxSpreadSheetOptionsMetadata::mtDescription,
    ThxSpreadSheetOptionsMetadata::mtKeywords,  ThxSpreadSheetOptionsMetadata::mtLastModifiedBy,
    ThxSpreadSheetOptionsMetadata::mtSubject,   ThxSpreadSheetOptionsMetadata::mtTitle};
  for (int i = 0; i < 6; ++i) metadata.SetText(textOrder[i], texts[i]);
  metadata.SetCreated(dates[0]);
  metadata.SetLastModified(dates[1]);
  metadata.SetLastPrinted(dates[2]);
  // Loading is no change of the document.
  metadata.CancelUpdate();
}

// Works through the queue in stretches. With ten formulas of which number 4 is an array formula, 0
// to 3 form a batch, 4 is parsed alone and 5 to 9 form the next batch. In R1C1 form no batch is
// made and each formula goes through ResolveFormula.
void ThxSpreadSheetBinaryReader::ResolveFormulas()
{
  if (FFormulaRefs.Empty()) return;
  // The last stage of the read: a Cancel while the formulas are made stops it.
  ThxSpreadSheetCustomFilerProgressHelper* progress = ProgressHelper();
  // Without a stage left the formulas are still made, just without progress.
  if (!progress->BeginStageIfLeft(int(FFormulaRefs.Size()))) progress = nullptr;
  ThxSpreadSheetControlFormulaParser parser(SpreadSheet());
  // A text written for its own cell in A1 form (nearly every one) is parsed a batch at a time, on
  // several threads, a text of a shape read before taking its tree without a parse; an array
  // formula, a text written for another cell and texts read in R1C1 form are parsed alone, as a
  // typed formula is. The formulas are stored in the order they were read: a batch ends before a
  // text parsed alone, so that what that formula reads as it is registered is what was read
  // before it.
  const bool batches = !parser.R1C1Reference();
  const std::size_t count = FFormulaRefs.Size();
  SpreadSheet()->FormulaController().ReserveFormulas(count);
  std::size_t batchSize = ThxSpreadSheetTableView::FirstFormulaBatch;
  std::vector<ThxSpreadSheetCell*> cells;
  std::vector<QString> texts;
  for (std::size_t first = 0; first < count;) {
    if (progress) progress->SetTaskNumber(int(first));
    std::size_t end = first;
    cells.clear();
    texts.clear();
    for (; end < count && end - first < batchSize && batches && InBatch(FFormulaRefs[end]); ++end) {
      cells.push_back(FFormulaRefs[end].Cell);
      texts.push_back(hxPagedTexts::Text(FFormulaRefs[end].Formula));
    }
    // The formula at first does not fit a batch, so it is handled alone, and the loop still moves
    // on by one.
    if (end == first) {
      ResolveFormula(FFormulaRefs[first++], parser);
      continue;
    }
    std::vector<std::unique_ptr<ThxSpreadSheetFormula>> formulas =
        ThxSpreadSheetTableView::CreateCellFormulas(cells, texts, false);
    for (std::size_t i = first; i < end; ++i) {
      // A text the batch did not read is parsed alone, which tells why.
      if (formulas[i - first])
        StoreFormula(FFormulaRefs[i], std::move(formulas[i - first]));
      else
        ResolveFormula(FFormulaRefs[i], parser);
    }
    // The records and texts read are the formulas' now: their pages go back at once.
    FFormulaTexts.ReleaseBefore(FFormulaRefs[end - 1].Formula);
    // Must follow the release of the texts, which still reads record end - 1.
    FFormulaRefs.ReleaseBefore(end);
    first = end;
    batchSize = ThxSpreadSheetTableView::NextFormulaBatch(batchSize);
  }
  // Records parsed alone release nothing themselves; those after the last batch go here.
  FFormulaRefs.Clear();
  FFormulaTexts.Clear();
  if (progress) progress->EndStage();
}

// The anchor has the column in X and the row in Y. A formula in column 2, row 5 fits with the
// anchor (2, 5); with (2, 4) its relative references are meant from another cell and need the
// anchor to be resolved.
bool ThxSpreadSheetBinaryReader::InBatch(const TQueuedFormula& AItem)
{
  return !AItem.IsArray && !AItem.IsShared && AItem.Formula.Size > 0 && AItem.Anchor.X == AItem.Cell->ColumnIndex() &&
         AItem.Anchor.Y == AItem.Cell->RowIndex();
}

// Parses one text with its anchor and array area and puts the result into the cell. A failure is
// confined to this formula: it costs a warning and the read goes on.
void ThxSpreadSheetBinaryReader::ResolveFormula(const TQueuedFormula& AItem, ThxSpreadSheetControlFormulaParser& AParser)
{
  // Files before the array areas were kept know an array formula only by its own cell.
  const TRect reference = AItem.IsArray && FReader.Version() < 17
                            ? TRect(AItem.Cell->ColumnIndex(), AItem.Cell->RowIndex(), AItem.Cell->ColumnIndex(), AItem.Cell->RowIndex())
                            : AItem.Reference;
  ThxSpreadSheetFormulaAsTextInfo info;
  info.Cell = AItem.Cell;
  info.Anchor = AItem.Anchor;
  info.Formula = hxPagedTexts::Text(AItem.Formula);
  info.FormulaResult = AItem.FormulaResult;
  info.IsArray = AItem.IsArray;
  // An ordinary formula gets an empty area, whatever its record holds.
  info.Reference = AItem.IsArray ? reference : TRect();
  try {
    info.Resolve(AParser);
  } catch (const EhxSpreadSheetError&) {
    // A text that does not parse any more stays visible as text.
    AItem.Cell->SetAsString(info.Formula);
    DoError(shxErrorInvalidFormula, {info.Formula}, ssmtWarning);
  }
}

void ThxSpreadSheetBinaryReader::StoreFormula(const TQueuedFormula& AItem, std::unique_ptr<ThxSpreadSheetFormula> AFormula)
{
  // As a text parsed alone for its own cell: the cell takes the formula and the result the file
  // stored where the engine cannot compute it.
  ThxSpreadSheetFormula* formula = AFormula.get();
  // The cell owns the formula from here on; the plain pointer taken before the move serves the
  // check below.
  AItem.Cell->SetAsFormula(std::move(AFormula));
  if (hxSpreadSheetKeepStoredFormulaResult(*formula, AItem.FormulaResult)) AItem.Cell->FormulaResultChanged();
}
