#include "spreadsheet/formats/xls/xls_reader.h"

#include "platform/core/resource_strings.h"
#include "platform/core/streams.h"
#include "spreadsheet/core/io/spreadsheet_format_utilities.h"
#include "spreadsheet/core/io/spreadsheet_print_areas.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_external_links.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/core/model/protection/spreadsheet_protection.h"
#include "spreadsheet/core/model/protection/spreadsheet_workbook_protection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_outline_groups.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/formats/xls/ole/ole_crypto_container.h"
#include "spreadsheet/formats/xls/ole/ole_document.h"
#include "spreadsheet/formats/xls/ole/ole_property_set.h"
#include "spreadsheet/formats/xls/ole/xls_encryption.h"
#include "spreadsheet/formats/xls/xls_format.h"
#include "spreadsheet/formats/xls/xls_hyperlink.h"
#include "spreadsheet/formats/xls/xls_sheet_features.h"
#include "spreadsheet/formats/xls/xls_conditional_formats.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_rules.h"
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/formats/xlsx/xlsx_theme.h"
#include "platform/core/crypto.h"
#include "platform/core/stream_fields.h"
#include "platform/core/xml_reader.h"
#include "platform/core/zip_package.h"
#include "spreadsheet/core/io/spreadsheet_load_save.h"
#include "spreadsheet/formulas/function_registry.h"
#include "spreadsheet/foundation/column_width_helper.h"
#include "spreadsheet/foundation/number_format_colors.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_predefined_formats.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"

#include <algorithm>
#include <cmath>

namespace {
const hxResourceString shxXLSUnsupportedStreamFormat{"shxXLSUnsupportedStreamFormat", QStringLiteral("Unsupported Stream Format")};
const hxResourceString shxXLSUnsupportedStreamVersion{"shxXLSUnsupportedStreamVersion", QStringLiteral("Unsupported Stream Version")};
const hxResourceString shxXLSUnsupportedEncryption{"shxXLSUnsupportedEncryption", QStringLiteral("Unsupported Encryption Algorithm")};
const hxResourceString shxXLSSheetNotFound{"shxXLSSheetNotFound",
                                           QStringLiteral("The file is damaged: the records of the sheet \"%s\" were not found")};
const hxResourceString shxXLSThemeNotLoaded{"shxXLSThemeNotLoaded",
                                            QStringLiteral("The theme is damaged; the default theme's colours are used")};
const hxResourceString shxXLSSummaryNotLoaded{"shxXLSSummaryNotLoaded",
                                              QStringLiteral("The document properties are damaged and were not loaded")};
const hxResourceString shxXLSFormulaWarning{"shxXLSFormulaWarning", QStringLiteral("A formula was read with a change: %s")};
const hxResourceString shxXLSInvalidStringIndex{"shxXLSInvalidStringIndex",
                                                QStringLiteral("The file is damaged: the shared string %d does not exist")};
const hxResourceString shxXLSInvalidCell{"shxXLSInvalidCell", QStringLiteral("The file is damaged: a cell lies outside the sheet (row %d, column %d)")};
const hxResourceString shxXLSDuplicateFormat{"shxXLSDuplicateFormat", QStringLiteral("The number format %d is defined twice; the later one is used")};
const hxResourceString shxXLSUncountedStrings{"shxXLSUncountedStrings",
                                              QStringLiteral("The shared string table counts %d strings but holds %d; all of them were read")};
const hxResourceString shxXLSInvalidName{"shxXLSInvalidName", QStringLiteral("The defined name \"%s\" was not loaded: %s")};
const hxResourceString shxXLSUnreadableName{"shxXLSUnreadableName",
                                            QStringLiteral("The formula of the defined name \"%s\" could not be read (%s); the name refers to #REF!")};
const hxResourceString shxXLSMissingSharedFormula{"shxXLSMissingSharedFormula",
                                                  QStringLiteral("The shared formula of the %s cell is missing; the cell keeps its stored result")};
const hxResourceString shxXLSInvalidMergedCells{"shxXLSInvalidMergedCells", QStringLiteral("The merged cells %s cannot be added")};
const hxResourceString shxXLSChartNotLoaded{"shxXLSChartNotLoaded",
                                            QStringLiteral("A chart on the \"%s\" sheet was not loaded; saving the workbook drops it")};
const hxResourceString shxXLSControlsNotLoaded{"shxXLSControlsNotLoaded", QStringLiteral("Form controls were not loaded")};
const hxResourceString shxXLSChartSheetsNotLoaded{"shxXLSChartSheetsNotLoaded", QStringLiteral("Chart sheets were not loaded")};
const hxResourceString shxXLSNewConditionalFormatsNotLoaded{"shxXLSNewConditionalFormatsNotLoaded",
                                                            QStringLiteral("Colour scales, data bars and icon sets were not loaded")};
const hxResourceString shxXLSDamagedDrawing{"shxXLSDamagedDrawing",
                                            QStringLiteral("A drawing object of the sheet \"%s\" is damaged and was not loaded")};
const hxResourceString shxXLSDamagedPictures{"shxXLSDamagedPictures", QStringLiteral("The picture store is damaged: some pictures were not loaded")};
const hxResourceString shxXLSSecondComment{"shxXLSSecondComment", QStringLiteral("The %s cell has a second comment, which was not loaded")};
const hxResourceString shxXLSDamagedHyperlink{"shxXLSDamagedHyperlink",
                                              QStringLiteral("The hyperlink of %s is damaged and was not loaded")};
const hxResourceString shxXLSDamagedConditionalFormat{"shxXLSDamagedConditionalFormat",
                                                      QStringLiteral("A conditional format of %s is damaged and was not loaded")};
const hxResourceString shxXLSInvalidConditionalFormula{"shxXLSInvalidConditionalFormula",
                                                       QStringLiteral("The conditional format formula %s of %s could not be read")};
const hxResourceString shxXLSDamagedExternalValues{"shxXLSDamagedExternalValues",
                                                  QStringLiteral("The values stored of another workbook are damaged; some were not loaded")};
const hxResourceString shxXLSUnknownFeature{"shxXLSUnknownFeature",
                                            QStringLiteral("A sheet feature of an unknown layout was passed over; the sheet protection options may differ")};

TColor ColorOfBytes(quint32 AValue)
{
  // Red, green, blue in the low three bytes as the file holds them, which is TColor's order.
  return TColor(AValue & 0xFFFFFF);
}

// Records each handler reads (0x0142 and 0x0042 both carry the code page; it is not needed).
}  // namespace

ThxSpreadSheetXLSReader::ThxSpreadSheetXLSReader(ThxCustomSpreadSheet* AOwner, hxStream* AStream)
  : ThxSpreadSheetCustomReader(AOwner, AStream), FColumnWidthHelper(std::make_unique<ThxSpreadSheetExcelColumnWidthHelper>()),
    FDrawing(std::make_unique<ThxSpreadSheetMSODrawingReader>(AOwner->SharedImages()))
{
  for (int i = 0; i < hxNumberFormatPaletteSize; ++i) FPalette.append(hxNumberFormatPaletteColor(i));
  RegisterReaders();
}

ThxSpreadSheetXLSReader::~ThxSpreadSheetXLSReader() = default;

std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> ThxSpreadSheetXLSReader::CreateProgressHelper()
{
  return std::make_unique<ThxSpreadSheetCustomFilerProgressHelper>(this, 0);
}

void ThxSpreadSheetXLSReader::RegisterReader(quint16 AID, THandler AMethod)
{
  if (FReaders.size() <= AID) FReaders.resize(std::size_t(AID) + 1, nullptr);
  FReaders[AID] = AMethod;
}

void ThxSpreadSheetXLSReader::RegisterReaders()
{
  using R = ThxSpreadSheetXLSReader;
  const std::pair<quint16, THandler> handlers[] = {
    {0x0006, &R::ReadFormula},          {0x000A, &R::ReadEOF},
    {0x000C, &R::ReadCalcCount},        {0x000D, &R::ReadCalcMode},
    {0x0011, &R::ReadIteration},        {0x0012, &R::ReadProtect},
    {0x0013, &R::ReadPassword},         {0x0014, &R::ReadHeader},
    {0x0015, &R::ReadFooter},           {0x0017, &R::ReadExternSheet},
    {0x0018, &R::ReadName},             {0x001A, &R::ReadVerticalPageBreaks},
    {0x001B, &R::ReadHorizontalPageBreaks}, {0x001C, &R::ReadNote},
    {0x001D, &R::ReadSelection},        {0x0022, &R::ReadDate1904},
    {0x0023, &R::ReadExternName},       {0x0026, &R::ReadLeftMargin},
    {0x0027, &R::ReadRightMargin},      {0x0028, &R::ReadTopMargin},
    {0x0029, &R::ReadBottomMargin},     {0x002A, &R::ReadPrintHeaders},
    {0x002B, &R::ReadPrintGridLines},   {0x002F, &R::ReadFilePass},
    {0x0031, &R::ReadFont},             {0x003D, &R::ReadWindow1},
    {0x0041, &R::ReadPane},             {0x0055, &R::ReadDefaultColumnWidth},
    {0x0059, &R::ReadExternCount},      {0x005A, &R::ReadCachedRow},
    {0x005D, &R::ReadObject},          {0x007D, &R::ReadColumnInfo},
    {0x0081, &R::ReadWSBool},           {0x0083, &R::ReadHCenter},
    {0x0084, &R::ReadVCenter},          {0x0085, &R::ReadBoundSheet},
    {0x0092, &R::ReadPalette},          {0x0099, &R::ReadDxGCol},
    {0x00A0, &R::ReadScl},              {0x00A1, &R::ReadSetup},
    {0x00BD, &R::ReadMulRK},            {0x00BE, &R::ReadMulBlank},
    {0x00D6, &R::ReadLabel},            {0x00E0, &R::ReadXF},
    {0x00E5, &R::ReadMergeCells},       {0x00EB, &R::ReadDrawingGroup},
    {0x00EC, &R::ReadDrawing},          {0x00FC, &R::ReadSST},
    {0x00FD, &R::ReadLabelSST},         {0x01AE, &R::ReadSupBook},
    {0x01B0, &R::ReadConditionalFormat}, {0x01B1, &R::ReadConditionalRule},
    {0x01B6, &R::ReadTextObject},          {0x01B8, &R::ReadHyperlink},
    {0x0201, &R::ReadBlank},            {0x0203, &R::ReadNumber},
    {0x0204, &R::ReadLabel},            {0x0205, &R::ReadBoolErr},
    {0x0207, &R::ReadString},           {0x0208, &R::ReadRow},
    {0x0221, &R::ReadArray},            {0x0225, &R::ReadDefaultRowHeight},
    {0x023E, &R::ReadWindow2},          {0x027E, &R::ReadRK},
    {0x041E, &R::ReadFormat},           {0x04BC, &R::ReadSharedFormula},
    {0x0800, &R::ReadHyperlinkTooltip},        {0x0809, &R::ReadBOF},
    {0x0867, &R::ReadFeatureHeader},          {0x087A, &R::ReadConditionalRule12},
    {0x087B, &R::ReadConditionalRuleExtension},
    {0x087D, &R::ReadXFExt},            {0x0894, &R::ReadNameComment},
    {0x0896, &R::ReadTheme},
  };
  for (const auto& [id, handler] : handlers) RegisterReader(id, handler);
}

void ThxSpreadSheetXLSReader::ReadConditionalRule12()
{
  // CF12: the rules of the later versions (colour scales, data bars, icon sets among them), which
  // are not read.
  if (FCurrentSheet) SkipKind(shxXLSNewConditionalFormatsNotLoaded);
}

void ThxSpreadSheetXLSReader::SkipKind(const hxResourceString& AMessage)
{
  if (FSkippedKinds.contains(&AMessage)) return;
  FSkippedKinds.insert(&AMessage);
  Warning(AMessage);
}

void ThxSpreadSheetXLSReader::Warning(const hxResourceString& AMessage, const QVariantList& AArgs)
{
  if (OnWarning) OnWarning(hxFormatResString(AMessage, AArgs));
  DoError(AMessage, AArgs, ssmtWarning);
}

void ThxSpreadSheetXLSReader::FormulaWarning(const QString& AMessage) { Warning(shxXLSFormulaWarning, {AMessage}); }

// ---------------------------------------------------------------------------------------------
// The record loop

void ThxSpreadSheetXLSReader::ReadData()
{
  std::unique_ptr<ThxOLEDocument> document = hxXLSOpenDocument(*Stream());
  std::vector<ThxXLSStreamPiece> pieces;
  if (hxXLSFindWorkbookStream(*document, FWorkbookBuffer, pieces)) {
    // The records are read where the document's sectors hold them.
    FRecordReader = std::make_unique<ThxXLSRecordReader>(std::move(pieces));
    ReadRecords();
  } else
    ReadWorkbookStream(hxXLSReadWorkbookStream(*document));
  ReadSummaryInformation(*document);
}

void ThxSpreadSheetXLSReader::ReadSummaryInformation(ThxOLEDocument& ADocument)
{
  hxStream* stream = ADocument.StreamByName(QString(QChar(5)) + QStringLiteral("SummaryInformation"));
  if (!stream) return;
  ThxOLEDocumentPropertySet properties;
  ThxOLEDocumentPropertySetSection* section = nullptr;
  try {
    stream->SetPosition(0);
    properties.LoadFromStream(*stream);
    if (!properties.Find(hxOLESummaryInformationFormatID(), section)) return;
  } catch (const EhxException&) {
    // Damaged document properties do not keep the workbook from opening.
    SkipKind(shxXLSSummaryNotLoaded);
    return;
  }
  ThxSpreadSheetOptionsMetadata& metadata = SpreadSheet()->OptionsMetadata();
  auto text = [section](quint32 AID) {
    const Variant value = section->Get(AID);
    return value.IsString() ? value.ToString() : QString();
  };
  auto date = [section](quint32 AID) {
    const Variant value = section->Get(AID);
    return value.IsDate() ? value.DateValue() : TDateTime(0);
  };
  metadata.SetCreated(date(12));
  metadata.SetCreatedBy(text(4));
  metadata.SetDescription(text(6));
  metadata.SetKeywords(text(5));
  metadata.SetLastModifiedBy(text(8));
  metadata.SetLastPrinted(date(11));
  metadata.SetLastModified(date(13));
  metadata.SetSubject(text(3));
  metadata.SetTitle(text(2));
}

void ThxSpreadSheetXLSReader::ReadWorkbookStream(const QByteArray& AData)
{
  FWorkbook = AData;
  FRecordReader = std::make_unique<ThxXLSRecordReader>(FWorkbook);
  ReadRecords();
}

bool ThxSpreadSheetXLSReader::QueuesCells(quint16 AID)
{
  return AID == 0x00FD || AID == 0x0203 || AID == 0x027E || AID == 0x00BD;  // LABELSST, NUMBER, RK, MULRK
}

void ThxSpreadSheetXLSReader::ReadRecordLoop(bool& AStarted)
{
  bool afterEOF = false;
  qint64 nextProgressPosition = 0;
  while (!FRecordReader->AtEnd()) {
    FRecordReader->PrepareRecord();
    const quint16 id = FRecordReader->RecordID();
    if (id == hxXLSRecord::BOF) afterEOF = false;
    if (FNestedDepth > 0) {
      // An embedded substream (a chart in a sheet, a chart sheet): passed over to its own EOF.
      if (id == hxXLSRecord::BOF)
        ++FNestedDepth;
      else if (id == hxXLSRecord::EOF_)
        --FNestedDepth;
      FRecordReader->SkipRecord();
      continue;
    }
    const THandler handler = id < FReaders.size() ? FReaders[id] : nullptr;
    // Nothing counts before the first BOF, nor between an EOF and the next BOF.
    if (!handler || afterEOF || (!AStarted && id != hxXLSRecord::BOF)) {
      FRecordReader->SkipRecord();
    } else {
      if (!FPendingCells.empty() && !QueuesCells(id)) FlushCells();
      FRecordReader->Initialize();
      FReader->Reset();
      AStarted = true;
      (this->*handler)();
      if (id == hxXLSRecord::EOF_) afterEOF = true;
    }
    // The percentage read, worked out again once the position reaches where it next changes. The
    // records are the first RecordsProgressShare percent; making the formulas is the rest.
    const qint64 position = FRecordReader->SourcePosition();
    if (position >= nextProgressPosition) {
      const qint64 size = std::max<qint64>(1, FRecordReader->SourceSize());
      const int progress = int(position * RecordsProgressShare / size);
      nextProgressPosition = ((progress + 1) * size + RecordsProgressShare - 1) / RecordsProgressShare;
      if (progress != FProgressValue) {
        FlushCells();
        FProgressValue = progress;
        DoProgress(progress);
      }
    }
  }
  FlushCells();
}

void ThxSpreadSheetXLSReader::ReadRecords()
{
  FReader = std::make_unique<ThxXLSReader>(*FRecordReader);
  bool started = false;
  try {
    ReadRecordLoop(started);
  } catch (...) {
    // The cells read before the failure stay, as when each was made at once.
    try {
      FlushCells();
    } catch (...) {
    }
    throw;
  }
  if (!started) DoError(shxXLSUnsupportedStreamFormat, {}, ssmtError);
  if (!FCommonDataReady) PrepareCommonData();
  ResolveFormulas();
  ResolveConditionalExpressions();
  for (const auto& [hyperlink, value] : FHyperlinkValues) hyperlink->SetValue(value);
  FHyperlinkValues.clear();
  for (const TSheet& sheet : FSheets)
    if (sheet.View && !sheet.Found) Warning(shxXLSSheetNotFound, {sheet.Caption});
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  if (FActiveTabIndex >= 0 && FActiveTabIndex < spreadSheet->SheetCount()) spreadSheet->SetActiveSheetIndex(FActiveTabIndex);
  spreadSheet->SetPassword(FPassword);
}

// ---------------------------------------------------------------------------------------------
// Workbook globals

void ThxSpreadSheetXLSReader::ReadBOF()
{
  const int version = FReader->WordAt(0);
  const int type = FReader->WordAt(2);
  if (version != 0x0600) DoError(shxXLSUnsupportedStreamVersion, {}, ssmtError);
  if (!FGlobalsRead) {
    // The first substream is the workbook globals.
    FGlobalsRead = true;
    FCurrentSheet = nullptr;
    if (type == 0x0005) return;
  }
  if (FCurrentSheet) {
    // A substream inside a sheet: an embedded chart, passed over.
    FNestedDepth = 1;
    return;
  }
  const qint64 position = FRecordReader->StartPosition();
  // Sheets mostly follow in the order of their BOUNDSHEET records: the search starts after the last
  // one found, so that a file of many sheets is not searched whole for each.
  for (std::size_t n = 0; n < FSheets.size(); ++n) {
    const std::size_t i = (FNextSheet + n) % FSheets.size();
    TSheet& sheet = FSheets[i];
    if (sheet.Offset == position && sheet.View) {
      FCurrentSheet = sheet.View;
      sheet.Found = true;
      FNextSheet = i + 1;
      break;
    }
  }
  if (!FCurrentSheet) {
    // A chart sheet, a module or a substream no BOUNDSHEET names: passed over.
    FNestedDepth = 1;
    return;
  }
  if (!FCommonDataReady) PrepareCommonData();
  FDrawing->BeginSheet();
  FConditionalBlocks.clear();
  FObjects.clear();
  FUnanchored.clear();
  FLastObject = nullptr;
  FHasFrozenPanes = false;
  FTopRow = FLeftColumn = 0;
  FStringCell = nullptr;
  FSharedFormulas.clear();
}

void ThxSpreadSheetXLSReader::ReadEOF()
{
  if (FCurrentSheet) EndSheetObjects();
  FCurrentSheet = nullptr;
  FLastHyperlink = nullptr;
  FStringCell = nullptr;
  FSharedFormulas.clear();
}

void ThxSpreadSheetXLSReader::ReadBoundSheet()
{
  TSheet sheet;
  sheet.Offset = quint32(FReader->IntegerAt(0));
  const int visibility = FReader->ByteAt(4) & 3;
  sheet.Type = FReader->ByteAt(5);
  sheet.Caption = ReadShortString(6);
  if (sheet.Type == 0 || sheet.Type == 1) {
    QString caption = sheet.Caption;
    hxSpreadSheetValidateViewCaption(caption);
    if (caption.trimmed().isEmpty()) caption = QStringLiteral("Sheet%1").arg(FSheets.size() + 1);
    sheet.View = AddTableView(caption);
    sheet.Caption = sheet.View->Caption();
    if (visibility == 1 || visibility == 2) sheet.View->SetVisible(false);
  } else if (sheet.Type == 2)
    SkipKind(shxXLSChartSheetsNotLoaded);
  FSheets.push_back(sheet);
}

QString ThxSpreadSheetXLSReader::ReadShortString(int AOffset) { return FReader->XLS_ReadSimpleString(AOffset); }

void ThxSpreadSheetXLSReader::ReadCalcCount() { SpreadSheet()->OptionsBehavior().SetIterativeCalculationMaxCount(FReader->WordAt(0)); }

void ThxSpreadSheetXLSReader::ReadCalcMode()
{
  // 0 manual, 1 automatic, -1 automatic except data tables.
  const qint16 mode = qint16(FReader->WordAt(0));
  SpreadSheet()->OptionsBehavior().SetAutomaticCalculation(mode != 0);
}

void ThxSpreadSheetXLSReader::ReadIteration() { SpreadSheet()->OptionsBehavior().SetIterativeCalculation(FReader->WordAt(0) == 1); }

void ThxSpreadSheetXLSReader::ReadProtect()
{
  const bool value = FReader->WordAt(0) == 1;
  if (FCurrentSheet)
    FCurrentSheet->OptionsProtection().SetProtected(value);
  else {
    SpreadSheet()->OptionsProtection().SetProtected(value);
    SpreadSheet()->OptionsProtection().SetAllowChangeStructure(!value);
  }
}

void ThxSpreadSheetXLSReader::ReadPassword()
{
  const quint16 key = FReader->WordAt(0);
  if (key == 0) return;
  Ref<ThxSpreadSheetStandardProtectionInfo> info = ThxSpreadSheetStandardProtectionInfo::CreateFromKey(key);
  if (FCurrentSheet)
    FCurrentSheet->OptionsProtection().SetProtectionInfo(Ref<IhxSpreadSheetProtectionInfo>(info.Get()));
  else
    SpreadSheet()->OptionsProtection().SetProtectionInfo(Ref<IhxSpreadSheetProtectionInfo>(info.Get()));
}

void ThxSpreadSheetXLSReader::ReadSupBook()
{
  TSupportingBook book;
  const int sheets = FReader->WordAt(0);
  const int kind = FReader->WordAt(2);
  book.Internal = FReader->Size() == 4 && kind == 0x0401;
  book.AddIn = FReader->Size() == 4 && kind == 0x3A01 && sheets == 1;
  FCachedSheet = nullptr;
  if (!book.Internal && !book.AddIn && FReader->Size() > 4) {
    // Another workbook: its encoded path and its sheets' names (the values of the cells formulas
    // read follow in XCT and CRN records).
    try {
      FReader->SetPosition(2);
      const int length = FReader->ReadWord();
      const quint8 options = FReader->ReadByte();
      const QString path = FReader->XLS_ReadString(options, length);
      QStringList names;
      for (int i = 0; i < sheets && FReader->Remaining() >= 3; ++i) names << FReader->XLS_ReadUnicodeString();
      // Not a link for a DDE or OLE source (a path of one blank) or a self-reference.
      if (!path.isEmpty() && path != QStringLiteral(" ") && path.front() != QChar(0)) {
        book.Link = SpreadSheet()->ExternalLinks().Add(DecodeExternalPath(path));
        for (const QString& name : names) book.Link->AddSheet(name);
      }
    } catch (const EhxException&) {
      Warning(shxXLSDamagedExternalValues);
    }
  }
  FBooks.push_back(std::move(book));
}

QString ThxSpreadSheetXLSReader::DecodeExternalPath(const QString& APath)
{
  // The encoded form of a workbook's path: a leading 1, then 1 and a drive letter (or "@" and a
  // server's name), 2 (the
  // volume's root), 3 (a folder separator), 4 (the parent folder), 5 and a count before a URL,
  // 6, 7 and 8 (program folders).
  QString result;
  qsizetype i = APath.startsWith(QChar(1)) ? 1 : 0;
  for (; i < APath.size(); ++i) {
    const char16_t c = APath.at(i).unicode();
    switch (c) {
      case 1:
        // A drive letter, or "@" before a server's share.
        if (i + 1 < APath.size()) result += APath.at(i + 1) == u'@' ? QStringLiteral("//") : APath.at(i + 1) + QStringLiteral(":/");
        ++i;
        break;
      case 2:
      case 3: result += u'/'; break;
      case 4: result += QStringLiteral("../"); break;
      case 5: ++i; break;
      case 6:
      case 7:
      case 8: break;
      default: result += QChar(c);
    }
  }
  return result;
}

void ThxSpreadSheetXLSReader::ReadExternCount()
{
  // XCT: the CRN records that follow hold cells of this sheet of the last SUPBOOK's workbook.
  FCachedSheet = nullptr;
  if (FBooks.empty() || !FBooks.back().Link || FReader->Size() < 4) return;
  const int sheet = FReader->WordAt(2);
  const auto& sheets = FBooks.back().Link->Sheets();
  if (sheet >= 0 && sheet < int(sheets.size())) FCachedSheet = sheets[std::size_t(sheet)].get();
}

void ThxSpreadSheetXLSReader::ReadCachedRow()
{
  if (!FCachedSheet || FReader->Size() < 4) return;
  const int last = FReader->ByteAt(0), first = FReader->ByteAt(1), row = FReader->WordAt(2);
  FReader->SetPosition(4);
  try {
    for (int column = first; column <= last && FReader->Remaining() > 0; ++column) {
      const quint8 type = FReader->ReadByte();
      switch (type) {
        case 0x01: FCachedSheet->SetCachedValue(row, column, Variant(FReader->ReadDouble())); break;
        case 0x02: FCachedSheet->SetCachedValue(row, column, Variant(FReader->XLS_ReadUnicodeString())); break;
        case 0x04:
          FCachedSheet->SetCachedValue(row, column, Variant(FReader->ReadByte() != 0));
          FReader->Skip(7);
          break;
        case 0x10: {
          const ThxSpreadSheetFormulaErrorCode code = hxXLSErrorCode(FReader->ReadByte());
          FReader->Skip(7);
          if (code != ecNone) FCachedSheet->SetCachedValue(row, column, Variant(hxSpreadSheetErrorCodeToString(code)), code);
          break;
        }
        default: FReader->Skip(8); break;  // an empty value
      }
    }
  } catch (const EhxException&) {
    Warning(shxXLSDamagedExternalValues);
  }
}

void ThxSpreadSheetXLSReader::ReadExternSheet()
{
  FExternSheets.clear();
  const int count = FReader->ReadWord();
  if (count * 6 > FReader->Remaining()) ThxXLSReader::RaiseDamaged();
  for (int i = 0; i < count; ++i) {
    TExternSheet entry;
    entry.Book = FReader->ReadWord();
    entry.First = FReader->ReadWord();
    entry.Last = FReader->ReadWord();
    FExternSheets.push_back(entry);
  }
}

bool ThxSpreadSheetXLSReader::GetSheetPrefix(int AIndex, QString& APrefix)
{
  if (AIndex < 0 || AIndex >= int(FExternSheets.size())) return false;
  const TExternSheet& entry = FExternSheets[std::size_t(AIndex)];
  // Without SUPBOOK records (some producers write none) the entries name this workbook's sheets.
  if (!FBooks.empty() && entry.Book < int(FBooks.size()) && FBooks[std::size_t(entry.Book)].Link) {
    // A sheet of another workbook: its number in the workbook's list of links.
    const ThxSpreadSheetExternalLink* link = FBooks[std::size_t(entry.Book)].Link;
    if (entry.First != entry.Last || entry.First < 0 || entry.First >= int(link->Sheets().size())) return false;
    const int number = SpreadSheet()->ExternalLinks().IndexOf(link) + 1;
    APrefix = hxSpreadSheetQuoteString(u'[' + QString::number(number) + u']' + link->Sheets()[std::size_t(entry.First)]->Name(),
                                       u'\'') + u'!';
    return true;
  }
  if (!FBooks.empty() && (entry.Book >= int(FBooks.size()) || !FBooks[std::size_t(entry.Book)].Internal)) return false;
  if (entry.First < 0 || entry.First >= int(FSheets.size())) return false;
  const TSheet& sheet = FSheets[std::size_t(entry.First)];
  if (!sheet.View) return false;
  // An entry of several sheets: the range from its first to its last.
  if (entry.Last != entry.First && entry.Last >= 0 && entry.Last < int(FSheets.size()) && FSheets[std::size_t(entry.Last)].View)
    APrefix = ThxSpreadSheetReferenceAsString::BuildViewReference(sheet.Caption + u':' + FSheets[std::size_t(entry.Last)].Caption, bTrue);
  else
    APrefix = ThxSpreadSheetReferenceAsString::BuildViewReference(sheet.Caption, bTrue);
  return true;
}

namespace {
// A function name as the registry knows it (without the prefix of later versions), or empty.
QString FunctionName(const QString& AText)
{
  ThxSpreadSheetFunctionsRepository& repository = hxSpreadSheetGetFunctionsRepository();
  QString name = AText;
  if (name.startsWith(QStringLiteral("_xlfn."), Qt::CaseInsensitive)) name = name.mid(6);
  if (const ThxSpreadSheetFunctionInfo* info = repository.GetInfoByName(name)) return info->Name.isEmpty() ? name : info->Name;
  return QString();
}
}  // namespace

namespace {
// The code of a built-in name spelt out as "_xlnm." and its caption, or -1.
int BuiltInNameCode(const QString& AText)
{
  static const char* const captions[] = {"Consolidate_Area", "Auto_Open", "Auto_Close", "Extract", "Database",
                                         "Criteria", "Print_Area", "Print_Titles", "Recorder", "Data_Form",
                                         "Auto_Activate", "Auto_Deactivate", "Sheet_Title", "_FilterDatabase"};
  static const QString prefix = QStringLiteral("_xlnm.");
  if (!AText.startsWith(prefix, Qt::CaseInsensitive)) return -1;
  const QStringView caption = QStringView(AText).mid(prefix.size());
  for (int i = 0; i < int(std::size(captions)); ++i)
    if (caption.compare(QLatin1String(captions[i]), Qt::CaseInsensitive) == 0) return i;
  return -1;
}
}  // namespace

void ThxSpreadSheetXLSReader::ReadName()
{
  const int flags = FReader->WordAt(0);
  const int length = FReader->ByteAt(3);
  const int size = FReader->WordAt(4);
  const int scope = FReader->WordAt(8);
  TName name;
  FReader->SetPosition(14);
  const quint8 options = FReader->ReadByte();
  if (flags & 0x20) {
    // A built-in name: its one-character code.
    name.BuiltIn = (options & 1) ? FReader->ReadWord() : FReader->ReadByte();
    if (length > 1) FReader->Skip(((options & 1) ? 2 : 1) * (length - 1));
    name.Text = QString(QChar(name.BuiltIn));
  } else {
    name.Text = FReader->XLS_ReadString(options, length);
    // Some producers write a built-in name once more under its spelt-out caption
    // ("_xlnm.Print_Area"): it is that built-in name.
    name.BuiltIn = BuiltInNameCode(name.Text);
  }
  name.Scope = scope - 1;
  if (size > FReader->Remaining()) ThxXLSReader::RaiseDamaged();
  name.FormulaSize = size;
  name.Formula = FReader->ReadBytes(FReader->Remaining());
  name.IsFunction = (flags & 0x02) || size == 0;
  name.Hidden = flags & 0x01;
  if (name.IsFunction && name.BuiltIn < 0) {
    const QString function = FunctionName(name.Text);
    if (!function.isEmpty()) name.Text = function;
  }
  FNames.push_back(std::move(name));
}

void ThxSpreadSheetXLSReader::ReadExternName()
{
  const int flags = FReader->WordAt(0);
  const int length = FReader->ByteAt(6);
  FReader->SetPosition(7);
  const quint8 options = FReader->ReadByte();
  QString text = FReader->XLS_ReadString(options, length);
  if (FBooks.empty()) FBooks.emplace_back();
  TSupportingBook& book = FBooks.back();
  // An add-in's names are functions; so are the names of later versions' functions.
  const bool isFunction = book.AddIn || (flags & 0x0010) == 0;
  const QString function = FunctionName(text);
  if (!function.isEmpty()) text = function;
  book.Names.emplace_back(text, isFunction);
}

bool ThxSpreadSheetXLSReader::GetName(int AIndex, QString& AText, bool& AIsFunction)
{
  if (AIndex < 0 || AIndex >= int(FNames.size())) return false;
  const TName& name = FNames[std::size_t(AIndex)];
  AIsFunction = name.IsFunction;
  AText = name.DefinedName ? name.DefinedName->Caption() : name.Text;
  // A sheet's own name is read with its sheet, so that formulas of the other sheets find it too.
  if (!name.IsFunction && name.Scope >= 0 && name.Scope < int(FSheets.size()) && FSheets[std::size_t(name.Scope)].View)
    AText.prepend(ThxSpreadSheetReferenceAsString::BuildViewReference(FSheets[std::size_t(name.Scope)].Caption, bTrue));
  return true;
}

bool ThxSpreadSheetXLSReader::GetExternalName(int ASheetIndex, int AIndex, QString& AText, bool& AIsFunction)
{
  if (ASheetIndex < 0 || ASheetIndex >= int(FExternSheets.size())) return false;
  const int bookIndex = FExternSheets[std::size_t(ASheetIndex)].Book;
  if (bookIndex < 0 || bookIndex >= int(FBooks.size())) return false;
  const TSupportingBook& book = FBooks[std::size_t(bookIndex)];
  if (book.Internal) return GetName(AIndex, AText, AIsFunction);
  if (AIndex < 0 || AIndex >= int(book.Names.size())) return false;
  AText = book.Names[std::size_t(AIndex)].first;
  AIsFunction = book.Names[std::size_t(AIndex)].second;
  return true;
}

void ThxSpreadSheetXLSReader::ReadNameFormulas()
{
  ThxSpreadSheetDefinedNames& names = SpreadSheet()->DefinedNames();
  auto scopeView = [this](int AScope) -> ThxSpreadSheetTableView* {
    return AScope >= 0 && AScope < int(FSheets.size()) ? FSheets[std::size_t(AScope)].View : nullptr;
  };
  // First every name exists, so that names may refer to later ones.
  for (TName& name : FNames) {
    if (name.IsFunction || name.BuiltIn >= 0) continue;
    try {
      name.DefinedName = names.Add(name.Text, QString(), scopeView(name.Scope));
      if (name.DefinedName && !name.Comment.isEmpty()) name.DefinedName->SetComment(name.Comment);
      if (name.DefinedName) name.DefinedName->SetHidden(name.Hidden);
    } catch (const EhxSpreadSheetError& E) {
      Warning(shxXLSInvalidName, {name.Text, E.Message()});
    }
  }
  // A name whose formula uses names not set yet (an intersection of two of them) is set again
  // once the others are.
  std::vector<std::pair<TName*, QString>> retry;
  for (TName& name : FNames) {
    if (name.IsFunction || (!name.DefinedName && name.BuiltIn != 6 && name.BuiltIn != 7)) continue;
    ThxXLSFormulaReader reader(this);
    reader.SetWrapsAroundGrid(true);
    QString text;
    if (!reader.Read(name.Formula, 0, name.FormulaSize, 0, 0, text)) {
      if (name.DefinedName)
        SetUnreadableName(*name.DefinedName, text);
      else
        Warning(shxXLSInvalidName, {name.Text, text});
      continue;
    }
    try {
      if (name.DefinedName) {
        try {
          name.DefinedName->SetReference(text);
        } catch (const EhxSpreadSheetError&) {
          retry.emplace_back(&name, text);
        }
      } else {
        // The print area and the print titles go into their sheet's print options.
        ThxSpreadSheetTableView* view = scopeView(name.Scope);
        if (!view) continue;
        const QString caption = name.BuiltIn == 6 ? QStringLiteral("_xlnm.Print_Area") : QStringLiteral("_xlnm.Print_Titles");
        ThxSpreadSheetDefinedName* defined = names.AddOrSet(caption, text, view);
        if (!defined) continue;
        if (name.BuiltIn == 6)
          ThxSpreadSheetPrintAreasHelper::ImportPrintArea(defined);
        else
          ThxSpreadSheetPrintAreasHelper::ImportPrintTitles(defined);
      }
    } catch (const EhxSpreadSheetError& E) {
      Warning(shxXLSInvalidName, {name.Text, E.Message()});
    }
  }
  for (const auto& [name, text] : retry) {
    try {
      name->DefinedName->SetReference(text);
    } catch (const EhxSpreadSheetError& E) {
      SetUnreadableName(*name->DefinedName, E.Message());
    }
  }
}

void ThxSpreadSheetXLSReader::SetUnreadableName(ThxSpreadSheetDefinedName& AName, const QString& AReason)
{
  // The name stays, so that the formulas using it still name it; it refers to #REF!.
  Warning(shxXLSUnreadableName, {AName.Caption(), AReason});
  try {
    AName.SetReference(QStringLiteral("=#REF!"));
  } catch (const EhxSpreadSheetError&) {
  }
}

void ThxSpreadSheetXLSReader::ReadNameComment()
{
  FReader->SetPosition(12);
  const int nameLength = FReader->ReadWord();
  const int commentLength = FReader->ReadWord();
  const quint8 nameOptions = FReader->ReadByte();
  const QString caption = FReader->XLS_ReadString(nameOptions, nameLength);
  const quint8 commentOptions = FReader->ReadByte();
  const QString comment = FReader->XLS_ReadString(commentOptions, commentLength);
  // The names are made when the first sheet begins; until then the comment waits with its name.
  for (TName& name : FNames)
    if (name.Scope < 0 && name.Text.compare(caption, Qt::CaseInsensitive) == 0) name.Comment = comment;
}

void ThxSpreadSheetXLSReader::ReadDate1904()
{
  SpreadSheet()->OptionsView().SetDateTimeSystem(FReader->WordAt(0) == 1 ? dts1904 : dts1900);
}

void ThxSpreadSheetXLSReader::ReadFilePass()
{
  if (FEncryptor) return;
  // Type 0 is XOR obfuscation (its key and verifier follow), type 1 RC4 (a major version follows).
  const int type = FReader->WordAt(0);
  if (type != 0 && type != 1) DoError(shxXLSUnsupportedEncryption, {}, ssmtError);
  std::unique_ptr<ThxXLSAbstractEncryptor> encryptor =
      type == 0 ? std::make_unique<ThxXLSXorEncryptor>() : ThxXLSEncryptors::CreateEncryptor(FReader->WordAt(2));
  {
    const QByteArray body = FRecordReader->Data().mid(type == 0 ? 2 : 4);
    hxMemoryStream stream(body);
    hxStreamReader reader(stream);
    try {
      encryptor->Load(reader);
    } catch (const EhxStreamError&) {
      hxOleCryptoContainerError(shxOleCryptoContainerDamagedHeader);
    }
  }
  // The password the control had, then the default one, then the user's, asked again after a wrong
  // one until Cancel (the same wrong answer twice ends it).
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  QString password = hxSpreadSheetPasswordBeforeLoad(*spreadSheet);
  bool accepted = !password.isEmpty() && encryptor->CheckPassword(password);
  if (!accepted) {
    hxWipe(password);
    password = hxOfficeDefaultPassword();
    accepted = encryptor->CheckPassword(password);
  }
  if (!accepted) {
    if (!spreadSheet->CanGetPassword()) hxOleCryptoContainerError(shxOleCryptoContainerPasswordNeeded);
    QString typed, previous;
    for (bool first = true;; first = false) {
      if (!spreadSheet->DoGetPassword(typed)) {
        hxWipe(previous);
        hxAbort();
      }
      if (encryptor->CheckPassword(typed)) break;
      if (!first && typed == previous) {
        hxWipe(typed);
        hxWipe(previous);
        hxOleCryptoContainerError(shxOleCryptoContainerInvalidPassword);
      }
      hxWipe(previous);
      previous = typed;
      hxWipe(typed);
      typed.clear();
    }
    hxWipe(previous);
    password = typed;
    hxWipe(typed);
  }
  // A workbook encrypted only with the default password saves without a password of its own.
  if (password == hxOfficeDefaultPassword()) password.clear();
  hxWipe(FPassword);
  FPassword = password;
  hxWipe(password);
  FEncryptor = std::move(encryptor);
  ThxXLSAbstractEncryptor* decryptor = FEncryptor.get();
  FRecordReader->SetDecryptor([decryptor](char* AData, int ACount, qint64 AOffset, int ARecordSize) {
    decryptor->StartRecord(0, AOffset, ARecordSize);
    decryptor->Decrypt(AData, AOffset, ACount);
  });
}

void ThxSpreadSheetXLSReader::ReadWindow1()
{
  const int flags = FReader->WordAt(8);
  FActiveTabIndex = FReader->WordAt(10);
  SpreadSheet()->OptionsView().SetHorizontalScrollBar(flags & 0x08);
  SpreadSheet()->OptionsView().SetVerticalScrollBar(flags & 0x10);
  SpreadSheet()->OptionsView().SetSheetTabs(flags & 0x20);
}

void ThxSpreadSheetXLSReader::ReadPalette()
{
  const int count = FReader->ReadWord();
  if (count * 4 > FReader->Remaining()) ThxXLSReader::RaiseDamaged();
  FPalette.clear();
  for (int i = 0; i < count; ++i) FPalette.append(ColorOfBytes(quint32(FReader->ReadInteger())));
  GetCellStyles().Palette() = FPalette;
}

TColor ThxSpreadSheetXLSReader::GetColor(int AIndex) const
{
  const int index = AIndex - 8;
  return index >= 0 && index < FPalette.size() ? FPalette[index] : clDefault;
}

void ThxSpreadSheetXLSReader::ReadFont()
{
  ThxXLSFont font;
  const int height = FReader->WordAt(0);
  const int flags = FReader->WordAt(2);
  font.Color = FReader->WordAt(4);
  const int weight = FReader->WordAt(6);
  font.Script = FReader->WordAt(8);
  const int underline = FReader->ByteAt(10);
  const int charset = FReader->ByteAt(12);
  font.Name = ReadShortString(14);
  font.Size = int(std::nearbyint(height / 20.0));
  font.Italic = flags & 0x02;
  font.StrikeOut = flags & 0x08;
  // Excel writes 400 and 700 alone; other producers write the weights between (600 for a
  // semibold face). A weight above regular takes the bold face, the nearest one fonts have.
  font.Bold = weight > 400;
  font.Underline = underline != 0;
  font.Charset = charset == 0 ? 1 : charset;
  FFonts.push_back(std::move(font));
}

void ThxSpreadSheetXLSReader::ReadXF()
{
  ThxXLSCellStyle style;
  style.Font = FReader->ReadWord();
  style.Format = FReader->ReadWord();
  style.Flags = FReader->ReadWord();
  style.Alignments = FReader->ReadWord();
  style.Indents = FReader->ReadWord();
  style.BordersStyle = FReader->ReadWord();
  style.LeftRightBorders = FReader->ReadWord();
  style.TopBottomBordersAndFill = quint32(FReader->ReadInteger());
  style.FillColors = FReader->ReadWord();
  FStyles.push_back(std::move(style));
}

void ThxSpreadSheetXLSReader::ReadXFExt()
{
  const int index = FReader->WordAt(14);
  if (index < 0 || index >= int(FStyles.size())) return;
  ThxXLSCellStyle& style = FStyles[std::size_t(index)];
  if (!style.ExtendedData) style.ExtendedData = std::make_unique<ThxXFExtPropertyData>();
  FReader->SetPosition(18);
  const int count = FReader->ReadWord();
  for (int i = 0; i < count && FReader->Remaining() >= 4; ++i) {
    const int start = FReader->Position();
    const int type = FReader->ReadWord();
    const int size = FReader->ReadWord();
    if (size < 4 || start + size > FReader->Size()) break;
    switch (type) {
      case 0: case 1: case 4: case 5: case 7: case 8: case 9: case 10: case 13: {
        if (size < 12) break;
        const int colorType = FReader->ReadWord();
        const int tint = qint16(FReader->ReadWord());
        const quint32 value = quint32(FReader->ReadInteger());
        if (colorType == 1)
          style.ExtendedData->SetValue(type, int(GetColor(int(value))));
        else if (colorType == 2)
          style.ExtendedData->SetValue(type, int(ColorOfBytes(value)));
        else if (colorType == 3)
          style.ExtendedData->SetThemeColorValue(type, int(value), tint);
        break;
      }
      case 15:
        if (size >= 6) style.ExtendedData->SetValue(type, FReader->ReadWord());
        break;
      default: break;
    }
    FReader->SetPosition(start + size);
  }
}

void ThxSpreadSheetXLSReader::ReadSST()
{
  qint32 count = FReader->IntegerAt(4);
  FReader->SetPosition(8);
  FStrings.clear();
  FRichStrings.clear();
  if (count < 0) ThxXLSReader::RaiseDamaged();
  // Some producers write a wrong count of unique strings (as other readers do, the strings the
  // record holds are read): every string takes at least 3 bytes, so no more than that are there.
  // A text of the cells beyond the table is then refused as an index outside it.
  if (qint64(count) * 3 > FReader->Remaining()) count = qint32(FReader->Remaining() / 3);
  FStrings.reserve(std::size_t(count));
  GetStringTable().Reserve(count);
  // Plain texts go into the workbook's table as they are read; formatted ones wait for the fonts
  // (the theme may still change them) unless those are ready. The texts are read a batch at a time
  // and their places in the table fetched ahead: a table of many texts is mostly cache misses.
  ThxSpreadSheetSharedStringTable& table = GetStringTable();
  constexpr qint32 batch = 16;
  ThxXLSRichString texts[batch];
  std::uint32_t keys[batch];
  // Others count fewer strings than they write: the ones after the count are read as well (the
  // cells use them), as long as they read whole.
  const qint32 counted = count;
  bool more = true;
  for (qint32 first = 0, n = 0; first < count || (more && FReader->Remaining() > 0); first += n) {
    n = first < count ? std::min(batch, count - first) : batch;
    for (qint32 j = 0; j < n; ++j) {
      if (FReader->Remaining() <= 0) {
        n = j;
        count = first + j;
        break;
      }
      if (first + j >= counted) {
        try {
          FReader->XLS_ReadSharedString(texts[j]);
        } catch (const EhxException&) {
          // Bytes after the counted strings that are no string: left as they are.
          n = j;
          more = false;
          break;
        }
      } else
        FReader->XLS_ReadSharedString(texts[j]);
      if (texts[j].Runs.empty()) {
        keys[j] = ThxSpreadSheetSharedStringTable::KeyOf(texts[j].Text);
        table.Prefetch(keys[j], 0);
      }
    }
    for (qint32 j = 0; j < n; ++j)
      if (texts[j].Runs.empty()) table.Prefetch(keys[j], 1);
    for (qint32 j = 0; j < n; ++j) {
      ThxXLSRichString& text = texts[j];
      if (text.Runs.empty())
        FStrings.push_back(table.Add(text.Text, keys[j]));
      else if (FCommonDataReady)
        FStrings.push_back(MakeString(text));
      else {
        FStrings.emplace_back();
        FRichStrings.emplace_back(std::size_t(first + j), std::move(text));
        text = ThxXLSRichString();
      }
    }
  }
  if (qint64(FStrings.size()) > counted) Warning(shxXLSUncountedStrings, {counted, qint64(FStrings.size())});
}

void ThxSpreadSheetXLSReader::ReadTheme()
{
  // Version 0 (or no package) stands for the default theme.
  if (FReader->Size() <= 16 || FReader->IntegerAt(12) == 0) return;
  try {
    hxMemoryStream package(FRecordReader->Data().mid(16));
    ThxZIPStreamReader zip(package);
    int index = zip.Find(QStringLiteral("theme/theme/theme1.xml"));
    for (int i = 0; index < 0 && i < zip.Count(); ++i)
      if (zip.Items(i).Name.startsWith(QStringLiteral("theme/theme/")) && zip.Items(i).Name.endsWith(QStringLiteral(".xml"))) index = i;
    if (index < 0) return;
    hxMemoryStream part(zip.ReadBytes(index));
    ThxXLSXReaderThemeData theme;
    ThxXMLDocumentHandler document(part);
    document.SetSkipRootElement(true);
    hxXLSXInitializeThemeHandlers(document.Handlers(), &theme, ThxXLSXColorContext{&theme, nullptr, nullptr}, nullptr);
    document.Run();
    if (theme.Colors().size() >= 12) FThemeHelper.Colors() = theme.Colors();
  } catch (const EhxException&) {
    // A damaged theme leaves the default theme's colours.
    SkipKind(shxXLSThemeNotLoaded);
  }
}

void ThxSpreadSheetXLSReader::ReadFormat()
{
  const int id = FReader->WordAt(0);
  FReader->SetPosition(2);
  const QString code = FReader->XLS_ReadUnicodeString();
  if (FNumberFormats.contains(id)) Warning(shxXLSDuplicateFormat, {id});
  FNumberFormats.insert(id, AddNumberFormat(code, id));
}

// ---------------------------------------------------------------------------------------------
// Fonts, cell formats and strings

ThxSpreadSheetFontHandle* ThxSpreadSheetXLSReader::FontHandle(int AIndex) const
{
  // BIFF has no font 4.
  const int index = AIndex >= 4 ? AIndex - 1 : AIndex;
  if (index >= 0 && index < int(FFonts.size()) && FFonts[std::size_t(index)].Handle) return FFonts[std::size_t(index)].Handle.Get();
  return FFonts.empty() ? nullptr : FFonts.front().Handle.Get();
}

void ThxSpreadSheetXLSReader::PrepareFonts()
{
  for (ThxXLSFont& font : FFonts) {
    std::unique_ptr<ThxSpreadSheetFontHandle> handle = CreateFont();
    TFontStyles styles;
    if (font.Bold) styles.Include(fsBold);
    if (font.Italic) styles.Include(fsItalic);
    if (font.Underline) styles.Include(fsUnderline);
    if (font.StrikeOut) styles.Include(fsStrikeOut);
    handle->SetStyle(styles);
    handle->SetName(font.Name);
    handle->SetSize(font.Size);
    handle->SetCharset(quint8(font.Charset));
    handle->SetColor(GetColor(font.Color));
    handle->SetScript(font.Script == 1 ? fsSuperscript : font.Script == 2 ? fsSubscript : fsNone);
    font.Handle = AddFont(std::move(handle));
  }
  if (FFonts.empty()) return;
  // Font 0 is the workbook's default font: the pooled default takes its looks, re-keyed.
  const Ref<ThxSpreadSheetFontHandle> first = FFonts.front().Handle;
  const Ref<ThxSpreadSheetFontHandle> adopted(GetCellStyles().AdoptDefaultFont(first.Get()));
  if (adopted.Get() != first.Get())
    for (ThxXLSFont& font : FFonts)
      if (font.Handle.Get() == first.Get()) font.Handle = adopted;
  FColumnWidthHelper->SetFont(FFonts.front().Handle->Description());
}

Ref<ThxSpreadSheetFormatHandle> ThxSpreadSheetXLSReader::GetNumberFormat(int AFormatID)
{
  const auto it = FNumberFormats.constFind(AFormatID);
  if (it != FNumberFormats.constEnd()) return it.value();
  ThxSpreadSheetPredefinedFormats& predefined = GetCellStyles().Formats().PredefinedFormats();
  if (ThxSpreadSheetFormatHandle* format = predefined.GetFormatHandleByID(AFormatID)) return Ref<ThxSpreadSheetFormatHandle>(format);
  // The dates and times East Asian versions of Excel know by their IDs alone.
  if (const QString code = hxXLSEastAsianBuiltInFormatCode(AFormatID); !code.isEmpty()) {
    const Ref<ThxSpreadSheetFormatHandle> format = AddNumberFormat(code);
    FNumberFormats.insert(AFormatID, format);
    return format;
  }
  return Ref<ThxSpreadSheetFormatHandle>(predefined.GetFormatHandleByID(0));
}

Ref<ThxSpreadSheetCellStyleHandle> ThxSpreadSheetXLSReader::ConvertStyle(ThxXLSCellStyle& AStyle)
{
  ThxSpreadSheetFontHandle* font = FontHandle(AStyle.Font);
  Ref<ThxSpreadSheetFontHandle> colored;
  ThxXFExtPropertyData* extension = AStyle.ExtendedData.get();
  if (extension) {
    extension->CheckColors([this](int AIndex, int ATint, TColor& AColor) { return FThemeHelper.GetColor(AIndex, ATint, AColor); });
    if (extension->IsAssigned(xfextTextColor) && font && font->Color() != TColor(extension->DataValue(xfextTextColor))) {
      std::unique_ptr<ThxSpreadSheetFontHandle> clone = CreateFont();
      clone->Assign(*font);
      clone->SetColor(TColor(extension->DataValue(xfextTextColor)));
      colored = AddFont(std::move(clone));
      font = colored.Get();
    }
  }
  const Ref<ThxSpreadSheetFormatHandle> format = GetNumberFormat(AStyle.Format);
  std::unique_ptr<ThxSpreadSheetCellStyleHandle> style = CreateCellStyle(font, format.Get(), nullptr, nullptr);
  std::unique_ptr<ThxSpreadSheetBordersHandle> borders = CreateBorders();
  std::unique_ptr<ThxSpreadSheetBrushHandle> brush = CreateBrush();

  ThxSpreadSheetCellStates states;
  if (AStyle.Flags & 0x01) states.Include(csLocked);
  if (AStyle.Flags & 0x02) states.Include(csHidden);
  // A cell XF's prefix bit: the text was typed after an apostrophe.
  if ((AStyle.Flags & 0x0C) == 0x08) states.Include(csQuotePrefix);
  if (AStyle.Indents & 0x10) states.Include(csShrinkToFit);
  if (AStyle.Alignments & 0x08) states.Include(csWordWrap);
  style->SetStates(states);
  const int vertical = (AStyle.Alignments >> 4) & 7;
  style->SetAlignVert(ThxSpreadSheetDataAlignVert(std::min(vertical, int(ssavDistributed))));
  style->SetAlignHorzIndent(FColumnWidthHelper->SpacesNumberToPixels(AStyle.Indents & 0x0F));
  const int horizontal = AStyle.Alignments & 7;
  style->SetAlignHorz(horizontal == 7 ? ssahDistributed : horizontal == 6 ? ssahCenterContinuous : ThxSpreadSheetDataAlignHorz(horizontal));
  style->SetRotation((AStyle.Alignments >> 8) & 0xFF);

  const quint32 topBottom = AStyle.TopBottomBordersAndFill;
  borders->SetBorderColor(bLeft, GetColor(AStyle.LeftRightBorders & 0x7F));
  borders->SetBorderColor(bRight, GetColor((AStyle.LeftRightBorders >> 7) & 0x7F));
  borders->SetBorderColor(bTop, GetColor(int(topBottom & 0x7F)));
  borders->SetBorderColor(bBottom, GetColor(int((topBottom >> 7) & 0x7F)));
  borders->SetBorderStyle(bLeft, hxXLSBorderStyle(AStyle.BordersStyle & 0x0F));
  borders->SetBorderStyle(bRight, hxXLSBorderStyle((AStyle.BordersStyle >> 4) & 0x0F));
  borders->SetBorderStyle(bTop, hxXLSBorderStyle((AStyle.BordersStyle >> 8) & 0x0F));
  borders->SetBorderStyle(bBottom, hxXLSBorderStyle((AStyle.BordersStyle >> 12) & 0x0F));
  // The diagonal lines: bit 14 of the left and right word down from the top-left corner, bit 15 up
  // from the bottom-left; their colour and style follow the top and bottom colours.
  if (const int diagonalLine = int((topBottom >> 21) & 0x0F); diagonalLine != 0 && (AStyle.LeftRightBorders & 0xC000) != 0) {
    borders->SetDiagonalDown(AStyle.LeftRightBorders & 0x4000);
    borders->SetDiagonalUp(AStyle.LeftRightBorders & 0x8000);
    borders->SetDiagonalStyle(hxXLSBorderStyle(diagonalLine));
    borders->SetDiagonalColor(GetColor(int((topBottom >> 14) & 0x7F)));
  }

  ThxSpreadSheetCellFillStyle fillStyle;
  if (hxXLSFillStyle(int(topBottom >> 26), fillStyle)) {
    brush->SetStyle(fillStyle);
    const int background = (AStyle.FillColors >> 7) & 0x7F;
    brush->SetBackgroundColor(background > 64 ? clWindow : background == 64 ? clDefault : GetColor(background));
    const int foreground = AStyle.FillColors & 0x7F;
    brush->SetForegroundColor(foreground == 65 ? clDefault : GetColor(foreground));
  }
  if (extension) {
    auto apply = [&](ThxXFExtPropertyID AID, auto ASet) {
      if (extension->IsAssigned(AID)) ASet(TColor(extension->DataValue(AID)));
    };
    apply(xfextForeColor, [&](TColor AColor) { brush->SetForegroundColor(AColor); });
    apply(xfextBackColor, [&](TColor AColor) { brush->SetBackgroundColor(AColor); });
    apply(xfextBorderColorTop, [&](TColor AColor) { borders->SetBorderColor(bTop, AColor); });
    apply(xfextBorderColorBottom, [&](TColor AColor) { borders->SetBorderColor(bBottom, AColor); });
    apply(xfextBorderColorLeft, [&](TColor AColor) { borders->SetBorderColor(bLeft, AColor); });
    apply(xfextBorderColorRight, [&](TColor AColor) { borders->SetBorderColor(bRight, AColor); });
    if (borders->HasDiagonals()) apply(xfextBorderColorDiag, [&](TColor AColor) { borders->SetDiagonalColor(AColor); });
    if (extension->IsAssigned(xfextIndent)) style->SetAlignHorzIndent(extension->DataValue(xfextIndent));
  }
  // BIFF keeps a solid fill's colour as the pattern colour, the model as the background.
  if (brush->Style() == sscfsSolid && brush->ForegroundColor() != clDefault) {
    const TColor foreground = brush->ForegroundColor();
    brush->SetForegroundColor(brush->BackgroundColor());
    brush->SetBackgroundColor(foreground);
  }
  const Ref<ThxSpreadSheetBrushHandle> pooledBrush = AddBrush(std::move(brush));
  const Ref<ThxSpreadSheetBordersHandle> pooledBorders = AddBorders(std::move(borders));
  style->SetBrush(pooledBrush.Get());
  style->SetBorders(pooledBorders.Get());
  return AddCellStyle(std::move(style));
}

void ThxSpreadSheetXLSReader::PrepareStyles()
{
  for (std::size_t i = 0; i < FStyles.size(); ++i) FStyles[i].Handle = ConvertStyle(FStyles[i]);
  // XF 15 is the style of cells without a format of their own.
  if (FStyles.size() > 15 && FStyles[15].Handle) GetCellStyles().AssignDefaultStyle(*FStyles[15].Handle);
}

Ref<ThxSpreadSheetSharedString> ThxSpreadSheetXLSReader::MakeString(const ThxXLSRichString& AString)
{
  if (AString.Runs.empty()) return AddSharedString(AString.Text);
  ThxSpreadSheetFormattedSharedStringRuns runs;
  for (const auto& [start, font] : AString.Runs) {
    if (start < 0 || start > AString.Text.size()) continue;
    runs.Add(start + 1, FontHandle(font));
  }
  return AddFormattedSharedString(AString.Text, &runs);
}

void ThxSpreadSheetXLSReader::PrepareCommonData()
{
  FCommonDataReady = true;
  PrepareFonts();
  PrepareStyles();
  for (const auto& [index, text] : FRichStrings) FStrings[index] = MakeString(text);
  FRichStrings.clear();
  FRichStrings.shrink_to_fit();
  ReadNameFormulas();
}

// ---------------------------------------------------------------------------------------------
// Cells

ThxSpreadSheetCellStyleHandle* ThxSpreadSheetXLSReader::StyleHandle(int AIndex) const
{
  if (FStyles.empty()) return nullptr;
  // XF 15 is the workbook's default style.
  if (AIndex == 15 && FStyles.size() > 15) return GetCellStyles().DefaultStyle();
  const std::size_t index = AIndex >= 0 && AIndex < int(FStyles.size()) ? std::size_t(AIndex) : 0;
  return FStyles[index].Handle.Get();
}

bool ThxSpreadSheetXLSReader::CheckCell(int ARow, int AColumn)
{
  if (ARow < 0 || ARow > hxXLSMaxRow || AColumn < 0 || AColumn > hxXLSMaxColumn) {
    DoError(shxXLSInvalidCell, {ARow, AColumn}, ssmtError);
    return false;
  }
  return true;
}

template <class... TValue>
ThxSpreadSheetCell* ThxSpreadSheetXLSReader::CreateCellWith(int ARow, int AColumn, int AXF, TValue... AValue)
{
  if (!FCurrentSheet || !CheckCell(ARow, AColumn)) return nullptr;
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  spreadSheet->IncludeState(sssReadingCells);
  ThxSpreadSheetCell* cell = nullptr;
  try {
    // A cell of an unknown style keeps the one it has (a new cell the default one).
    cell = FCurrentSheet->CreateCell(ARow, AColumn, StyleHandle(AXF), AValue...);
  } catch (...) {
    spreadSheet->ExcludeState(sssReadingCells);
    throw;
  }
  spreadSheet->ExcludeState(sssReadingCells);
  return cell;
}

ThxSpreadSheetCell* ThxSpreadSheetXLSReader::CreateCell(int ARow, int AColumn, int AXF) { return CreateCellWith(ARow, AColumn, AXF); }

ThxSpreadSheetCell* ThxSpreadSheetXLSReader::CreateCell(int ARow, int AColumn, int AXF, double AValue)
{
  return CreateCellWith(ARow, AColumn, AXF, AValue);
}

ThxSpreadSheetCell* ThxSpreadSheetXLSReader::CreateCell(int ARow, int AColumn, int AXF, ThxSpreadSheetSharedString* AValue)
{
  return CreateCellWith(ARow, AColumn, AXF, AValue);
}

ThxSpreadSheetCell* ThxSpreadSheetXLSReader::CreateCellFromRecord()
{
  return CreateCell(FReader->WordAt(0), FReader->WordAt(2), FReader->WordAt(4));
}

void ThxSpreadSheetXLSReader::ReadBlank()
{
  if (ThxSpreadSheetCell* cell = CreateCellFromRecord()) cell->Clear();
}

void ThxSpreadSheetXLSReader::ReadMulBlank()
{
  if (!FCurrentSheet) return;
  const int row = FReader->WordAt(0);
  const int first = FReader->WordAt(2);
  const int count = FReader->Size() / 2 - 3;
  for (int i = 0; i < count; ++i)
    if (ThxSpreadSheetCell* cell = CreateCell(row, first + i, FReader->WordAt(4 + 2 * i))) cell->Clear();
}

void ThxSpreadSheetXLSReader::ReadBoolErr()
{
  ThxSpreadSheetCell* cell = CreateCellFromRecord();
  if (!cell) return;
  const int value = FReader->ByteAt(6);
  if (FReader->ByteAt(7) != 0) {
    const ThxSpreadSheetFormulaErrorCode code = hxXLSErrorCode(value);
    if (code != ecNone) cell->SetAsError(code);
  } else
    cell->SetAsBoolean(value != 0);
}

bool ThxSpreadSheetXLSReader::QueueCell(int ARow, int AColumn, int AXF, ThxSpreadSheetCellDataType AType,
                                        const ThxSpreadSheetCell::TData& AData)
{
  if (!FPendingCells.empty() && (ARow != FPendingRow || AColumn <= FPendingCells.back().Column)) FlushCells();
  if (!FCurrentSheet || ARow < 0 || ARow > hxXLSMaxRow || AColumn < 0 || AColumn > hxXLSMaxColumn) {
    FlushCells();
    return false;
  }
  ThxSpreadSheetTableRow::TReadCell& cell = FPendingCells.emplace_back();
  cell.Column = AColumn;
  cell.Style = StyleHandle(AXF);
  cell.Type = AType;
  cell.Data = AData;
  FPendingRow = ARow;
  return true;
}

void ThxSpreadSheetXLSReader::FlushCells()
{
  if (FPendingCells.empty()) return;
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  spreadSheet->IncludeState(sssReadingCells);
  try {
    ThxSpreadSheetTableRow* row = FCurrentSheet->Rows().CreateItem(FPendingRow);
    // Cells the row has already (a cell read twice) are made one by one, as they came.
    if (!row->AddReadCells(FPendingCells.data(), int(FPendingCells.size()))) {
      for (const ThxSpreadSheetTableRow::TReadCell& cell : FPendingCells) {
        if (cell.Type == cdtString)
          FCurrentSheet->CreateCell(FPendingRow, cell.Column, cell.Style, cell.Data.String);
        else
          FCurrentSheet->CreateCell(FPendingRow, cell.Column, cell.Style, cell.Data.Float);
      }
    }
  } catch (...) {
    spreadSheet->ExcludeState(sssReadingCells);
    FPendingCells.clear();
    throw;
  }
  spreadSheet->ExcludeState(sssReadingCells);
  FPendingCells.clear();
}

namespace {
ThxSpreadSheetCell::TData NumberData(double AValue)
{
  ThxSpreadSheetCell::TData data{};
  data.Int64 = 0;
  data.Float = AValue;
  return data;
}
}  // namespace

void ThxSpreadSheetXLSReader::ReadNumber()
{
  const int row = FReader->WordAt(0), column = FReader->WordAt(2), xf = FReader->WordAt(4);
  const double value = FReader->DoubleAt(6);
  if (!QueueCell(row, column, xf, cdtFloat, NumberData(value))) CreateCell(row, column, xf, value);
}

void ThxSpreadSheetXLSReader::ReadRK()
{
  const int row = FReader->WordAt(0), column = FReader->WordAt(2), xf = FReader->WordAt(4);
  const double value = FReader->XLS_ReadRKValue(6);
  if (!QueueCell(row, column, xf, cdtFloat, NumberData(value))) CreateCell(row, column, xf, value);
}

void ThxSpreadSheetXLSReader::ReadMulRK()
{
  if (!FCurrentSheet) return;
  const int row = FReader->WordAt(0);
  const int first = FReader->WordAt(2);
  const int count = (FReader->Size() - 6) / 6;
  for (int i = 0; i < count; ++i) {
    const int xf = FReader->WordAt(4 + 6 * i);
    const double value = FReader->XLS_ReadRKValue(6 + 6 * i);
    if (!QueueCell(row, first + i, xf, cdtFloat, NumberData(value))) CreateCell(row, first + i, xf, value);
  }
}

void ThxSpreadSheetXLSReader::ReadLabel()
{
  ThxSpreadSheetCell* cell = CreateCellFromRecord();
  if (!cell) return;
  FReader->SetPosition(6);
  const QString text = FReader->XLS_ReadUnicodeString();
  cell->SetAsSharedString(AddSharedString(text).Get());
}

void ThxSpreadSheetXLSReader::ReadLabelSST()
{
  // The index is unsigned in the file: 0xFFFFFFFF is string 4294967295, not -1.
  const quint32 index = quint32(FReader->IntegerAt(6));
  if (index >= FStrings.size()) {
    FlushCells();
    if (CreateCellFromRecord()) DoError(shxXLSInvalidStringIndex, {qint64(index)}, ssmtError);
    return;
  }
  const int row = FReader->WordAt(0), column = FReader->WordAt(2), xf = FReader->WordAt(4);
  ThxSpreadSheetSharedString* text = FStrings[std::size_t(index)].Get();
  if (text) {
    // The text's reference count is written when the queue is made: fetched now, it is there then.
    __builtin_prefetch(text, 1);
    ThxSpreadSheetCell::TData data{};
    data.Int64 = 0;
    data.String = text;
    if (QueueCell(row, column, xf, cdtString, data)) return;
  } else
    FlushCells();
  CreateCell(row, column, xf, text);
}

// ---------------------------------------------------------------------------------------------
// Formulas

void ThxSpreadSheetXLSReader::QueueFormula(ThxSpreadSheetCell* ACell, const QByteArray& AData, int AOffset, int ASize,
                                           int AAnchorRow, int AAnchorColumn, const TRect& AArrayArea)
{
  ThxXLSFormulaReader reader(this);
  QString text;
  if (!reader.Read(AData, AOffset, ASize, AAnchorRow, AAnchorColumn, text)) {
    const TUnreadFormula told = KeepCellOfUnreadFormula(ACell, text);
    Warning(*told.Message, told.Args);
    return;
  }
  if (OnFormulaText) OnFormulaText(ACell, text);
  FFormulas.push_back({ACell, text, AArrayArea, ACell->View()});
}

void ThxSpreadSheetXLSReader::ReadFormula()
{
  ThxSpreadSheetCell* cell = CreateCellFromRecord();
  FStringCell = nullptr;
  if (!cell) return;
  // The cached result stays when the formula cannot be read.
  const QByteArray& data = FRecordReader->Data();
  if (FReader->WordAt(12) == 0xFFFF) {
    const int type = FReader->ByteAt(6);
    if (type == 0)
      FStringCell = cell;
    else if (type == 1)
      cell->SetAsBoolean(FReader->ByteAt(8) != 0);
    else if (type == 2) {
      const ThxSpreadSheetFormulaErrorCode code = hxXLSErrorCode(FReader->ByteAt(8));
      if (code != ecNone) cell->SetAsError(code);
    } else if (type == 3)
      cell->SetAsString(QString());
  } else {
    const double value = FReader->DoubleAt(6);
    if (std::isfinite(value)) cell->SetAsFloat(value);
  }
  const int size = FReader->WordAt(20);
  const int row = FReader->WordAt(0), column = FReader->WordAt(2);
  int masterRow, masterColumn;
  if (ThxXLSFormulaReader::IsSharedReference(data, 22, size, masterRow, masterColumn)) {
    // A cell of a shared formula, or of an array formula (whose first cell carries it).
    for (const TSharedFormula& shared : FSharedFormulas)
      if (row >= shared.Area.Top && row <= shared.Area.Bottom && column >= shared.Area.Left && column <= shared.Area.Right) {
        QueueFormula(cell, shared.Data, 0, shared.Size, row, column);
        return;
      }
    // The SHRFMLA or ARRAY record follows the first cell of its area.
    FPendingShared.push_back({cell, row, column, masterRow, masterColumn});
    return;
  }
  QueueFormula(cell, data, 22, size, row, column);
}

void ThxSpreadSheetXLSReader::ReadString()
{
  if (!FStringCell) return;
  FReader->SetPosition(0);
  FStringCell->SetAsString(FReader->XLS_ReadUnicodeString());
  FStringCell = nullptr;
}

void ThxSpreadSheetXLSReader::ReadArray()
{
  if (!FCurrentSheet) return;
  const TRect area(FReader->ByteAt(4), FReader->WordAt(0), FReader->ByteAt(5), FReader->WordAt(2));
  const int size = FReader->WordAt(12);
  for (auto it = FPendingShared.begin(); it != FPendingShared.end();) {
    if (it->MasterRow == area.Top && it->MasterColumn == area.Left) {
      // Only the first cell keeps the formula; the array covers the rest.
      if (it->Row == area.Top && it->Column == area.Left)
        QueueFormula(it->Cell, FRecordReader->Data(), 14, size, it->Row, it->Column, area);
      it = FPendingShared.erase(it);
    } else
      ++it;
  }
}

void ThxSpreadSheetXLSReader::ReadSharedFormula()
{
  if (!FCurrentSheet) return;
  TSharedFormula shared;
  shared.Area = TRect(FReader->ByteAt(4), FReader->WordAt(0), FReader->ByteAt(5), FReader->WordAt(2));
  shared.Size = FReader->WordAt(8);
  shared.Data = FRecordReader->Data().mid(10);
  if (shared.Size > shared.Data.size()) ThxXLSReader::RaiseDamaged();
  for (auto it = FPendingShared.begin(); it != FPendingShared.end();) {
    if (it->Row >= shared.Area.Top && it->Row <= shared.Area.Bottom && it->Column >= shared.Area.Left &&
        it->Column <= shared.Area.Right) {
      QueueFormula(it->Cell, shared.Data, 0, shared.Size, it->Row, it->Column);
      it = FPendingShared.erase(it);
    } else
      ++it;
  }
  FSharedFormulas.push_back(std::move(shared));
}

void ThxSpreadSheetXLSReader::ResolveFormulas()
{
  for (const TPendingShared& pending : FPendingShared) Warning(shxXLSMissingSharedFormula, {pending.Cell->GetReference()});
  FPendingShared.clear();
  // The texts are parsed a batch at a time (on several threads; a text of a shape read before
  // takes its tree without a parse), then stored in order. The rest of the percentage rises as the
  // formulas are made (a Cancel meanwhile stops here).
  const std::size_t count = FFormulas.size();
  SpreadSheet()->FormulaController().ReserveFormulas(count);
  std::size_t batchSize = ThxSpreadSheetTableView::FirstFormulaBatch;
  std::vector<ThxSpreadSheetCell*> cells;
  std::vector<QString> texts;
  for (std::size_t first = 0; first < count;) {
    const std::size_t end = std::min(count, first + batchSize);
    cells.clear();
    texts.clear();
    for (std::size_t i = first; i < end; ++i) {
      cells.push_back(FFormulas[i].View ? FFormulas[i].Cell : nullptr);
      texts.push_back(FFormulas[i].Text);
    }
    std::vector<std::unique_ptr<ThxSpreadSheetFormula>> formulas = ThxSpreadSheetTableView::CreateCellFormulas(cells, texts);
    for (std::size_t i = first; i < end; ++i) StoreFormula(FFormulas[i], std::move(formulas[i - first]));
    first = end;
    batchSize = ThxSpreadSheetTableView::NextFormulaBatch(batchSize);
    const int progress = RecordsProgressShare + int(qint64(first) * (100 - RecordsProgressShare) / qint64(count));
    if (progress > FProgressValue && first < count) {
      FProgressValue = progress;
      DoProgress(progress);
    }
  }
  FFormulas.clear();
}

void ThxSpreadSheetXLSReader::StoreFormula(const TFormula& AItem, std::unique_ptr<ThxSpreadSheetFormula> AFormula)
{
  if (!AFormula) {
    const TUnreadFormula told = KeepCellOfUnreadFormula(AItem.Cell, AItem.Text);
    Warning(*told.Message, told.Args);
    return;
  }
  ThxSpreadSheetFormula* stored = AFormula.get();
  AItem.Cell->SetAsFormulaOfStoredResult(std::move(AFormula));
  if (AItem.ArrayArea.Left >= 0) {
    try {
      AItem.View->RegisterArrayFormula(stored, AItem.ArrayArea);
    } catch (const EhxSpreadSheetError&) {
      const TRect own(AItem.Cell->ColumnIndex(), AItem.Cell->RowIndex(), AItem.Cell->ColumnIndex(), AItem.Cell->RowIndex());
      AItem.View->RegisterArrayFormula(stored, own);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Rows and columns

void ThxSpreadSheetXLSReader::ReadRow()
{
  if (!FCurrentSheet) return;
  const int index = FReader->WordAt(0);
  const int height = FReader->WordAt(6) & 0x7FFF;
  const int flags = FReader->WordAt(12);
  const int xf = FReader->WordAt(14) & 0x0FFF;
  ThxSpreadSheetTableRows& rows = FCurrentSheet->Rows();
  ThxSpreadSheetTableRow* row = rows.CreateItem(index);
  // The row's cells lie in colMic..colMac - 1: their room at once (a sheet has 256 columns).
  const int first = FReader->WordAt(2), end = FReader->WordAt(4);
  if (end > first) row->ReserveCells(std::min(end, hxXLSMaxColumn + 1) - first);
  const int level = flags & 7;
  if (level > 0) ThxSpreadSheetOutlineHelper::IncreaseOutlineLevelTo(rows, index, index, level - 1);
  if ((flags & 0x10) && index > 0)
    if (ThxSpreadSheetTableItemGroup* group = rows.Groups().Find(index - 1)) group->SetExpanded(false);
  if (flags & 0x80)
    if (ThxSpreadSheetCellStyleHandle* style = StyleHandle(xf)) row->SetStyleHandle(style);
  if (flags & 0x40) row->SetSize(ThxValueUnitsHelper::PointsToPixels(height / 20.0));
  row->SetVisible(!(flags & 0x20));
}

void ThxSpreadSheetXLSReader::ReadColumnInfo()
{
  if (!FCurrentSheet) return;
  const int first = FReader->WordAt(0);
  const int last = std::min(int(FReader->WordAt(2)), hxXLSMaxColumn);
  const int width = FReader->WordAt(4);
  const int xf = FReader->WordAt(6);
  const int flags = FReader->WordAt(8);
  if (first > last) return;
  ThxSpreadSheetTableColumns& columns = FCurrentSheet->Columns();
  const int size = int(std::lround(width * double(FColumnWidthHelper->MaxDigitWidth()) / 256));
  for (int index = first; index <= last; ++index) {
    ThxSpreadSheetTableColumn* column = columns.CreateItem(index);
    column->SetSize(size);
    if (ThxSpreadSheetCellStyleHandle* style = StyleHandle(xf)) column->SetStyleHandle(style);
    column->SetVisible(!(flags & 0x01));
  }
  const int level = (flags >> 8) & 7;
  if (level > 0) ThxSpreadSheetOutlineHelper::IncreaseOutlineLevelTo(columns, first, last, level - 1);
  if ((flags & 0x1000) && first > 0)
    if (ThxSpreadSheetTableItemGroup* group = columns.Groups().Find(first - 1)) group->SetExpanded(false);
}

void ThxSpreadSheetXLSReader::ReadDefaultColumnWidth()
{
  if (!FCurrentSheet) return;
  FCurrentSheet->Columns().SetDefaultSize(FReader->WordAt(0) * (FColumnWidthHelper->MaxDigitWidth() + 1));
}

void ThxSpreadSheetXLSReader::ReadDxGCol()
{
  if (!FCurrentSheet) return;
  FCurrentSheet->Columns().SetDefaultSize(int(std::lround(FReader->WordAt(0) * double(FColumnWidthHelper->MaxDigitWidth()) / 256)));
}

void ThxSpreadSheetXLSReader::ReadDefaultRowHeight()
{
  if (!FCurrentSheet) return;
  FCurrentSheet->Rows().SetDefaultSize(ThxValueUnitsHelper::PointsToPixels((FReader->WordAt(2) & 0x7FFF) / 20.0));
}

void ThxSpreadSheetXLSReader::ReadMergeCells()
{
  if (!FCurrentSheet) return;
  const int count = FReader->ReadWord();
  if (count * 8 > FReader->Remaining()) ThxXLSReader::RaiseDamaged();
  for (int i = 0; i < count; ++i) {
    const TRect area = FReader->XLS_ReadREF();
    if (area.Top > area.Bottom || area.Left > area.Right || area.Right > hxXLSMaxColumn || area.Bottom > hxXLSMaxRow) continue;
    if (area.Top == area.Bottom && area.Left == area.Right) continue;
    try {
      FCurrentSheet->MergedCells().Add(area);
    } catch (const EhxSpreadSheetError&) {
      Warning(shxXLSInvalidMergedCells, {hxSpreadSheetAreaReference(area, false)});
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Views

void ThxSpreadSheetXLSReader::ReadWindow2()
{
  if (!FCurrentSheet) return;
  const int flags = FReader->WordAt(0);
  FTopRow = FReader->WordAt(2);
  FLeftColumn = FReader->WordAt(4);
  ThxSpreadSheetTableViewOptions& options = FCurrentSheet->Options();
  options.SetShowFormulas(flags & 0x01 ? bTrue : bFalse);
  options.SetGridLines(flags & 0x02 ? bTrue : bFalse);
  options.SetHeaders(flags & 0x04 ? bTrue : bFalse);
  options.SetZeroValues(flags & 0x10 ? bTrue : bFalse);
  options.SetRightToLeftLayout(flags & 0x40 ? bTrue : bFalse);
  FHasFrozenPanes = flags & 0x08;
  if (flags & 0x200) FCurrentSheet->SetActive(true);
  if (!(flags & 0x20) && FReader->Size() >= 10) {
    const int color = FReader->WordAt(6);
    if (color != 0 && color != 64 && color - 8 >= 0 && color - 8 < FPalette.size())
      SpreadSheet()->OptionsView().SetGridLineColor(FPalette[color - 8]);
  }
  FCurrentSheet->SetTopRow(FTopRow);
  FCurrentSheet->SetLeftColumn(FLeftColumn);
}

void ThxSpreadSheetXLSReader::ReadPane()
{
  if (!FCurrentSheet || !FHasFrozenPanes) return;
  const int x = FReader->WordAt(0);
  const int y = FReader->WordAt(2);
  FCurrentSheet->SetFrozenColumn(x == 0 ? -1 : x - 1 + (FLeftColumn > 0 ? FLeftColumn : 0));
  FCurrentSheet->SetFrozenRow(y == 0 ? -1 : y - 1 + (FTopRow > 0 ? FTopRow : 0));
}

void ThxSpreadSheetXLSReader::ReadSelection()
{
  if (!FCurrentSheet) return;
  FReader->Skip(1);
  const int row = FReader->ReadWord();
  const int column = FReader->ReadWord();
  FReader->Skip(2);
  const int count = FReader->ReadWord();
  if (count * 6 > FReader->Remaining()) ThxXLSReader::RaiseDamaged();
  FCurrentSheet->Selection().Clear();
  for (int i = 0; i < count && i < 1000; ++i) {
    const TRect area = FReader->XLS_ReadSimpleREF();
    if (area.Top > area.Bottom || area.Left > area.Right) continue;
    FCurrentSheet->Selection().Add(area, i == 0 ? Qt::KeyboardModifiers() : Qt::KeyboardModifiers(Qt::ControlModifier), row, column);
  }
}

void ThxSpreadSheetXLSReader::ReadScl()
{
  if (!FCurrentSheet) return;
  const int numerator = FReader->WordAt(0);
  const int denominator = FReader->WordAt(2);
  if (denominator != 0) FCurrentSheet->Options().SetZoomFactor(int(qint64(100) * numerator / denominator));
}

// ---------------------------------------------------------------------------------------------
// Page setup

void ThxSpreadSheetXLSReader::ReadSetup()
{
  if (!FCurrentSheet) return;
  ThxSpreadSheetTableViewOptionsPrint& print = FCurrentSheet->OptionsPrint();
  ThxSpreadSheetTableViewOptionsPrintPage& page = print.Page();
  ThxSpreadSheetTableViewOptionsPrintPrinting& printing = print.Printing();
  const int flags = FReader->WordAt(10);
  // Bit 2: the printer fields (paper, scale, copies, orientation) are not valid.
  if (!(flags & 0x04)) {
    page.Paper().SetSizeID(FReader->WordAt(0));
    page.SetScale(FReader->WordAt(2));
    page.SetOrientation(flags & 0x02 ? oppoPortrait : oppoLandscape);
    printing.SetCopies(FReader->WordAt(32));
  }
  if (flags & 0x80) page.SetFirstPageNumber(FReader->WordAt(4));
  page.SetFitToWidth(FReader->WordAt(6));
  page.SetFitToHeight(FReader->WordAt(8));
  // Black-and-white and draft printing when set; the defaults otherwise (which are off).
  if (flags & 0x08) printing.SetBlackAndWhite(bTrue);
  if (flags & 0x10) printing.SetDraft(bTrue);
  printing.SetPageOrder(flags & 0x01 ? opppOverThenDown : opppDownThenOver);
  auto margin = [](double AValue) { return std::isfinite(AValue) ? std::clamp(AValue, 0.0, 1000.0) : 0.0; };
  page.Margins().SetHeader(margin(FReader->DoubleAt(16)));
  page.Margins().SetFooter(margin(FReader->DoubleAt(24)));
}

namespace {
double Margin(double AValue) { return std::isfinite(AValue) ? std::clamp(AValue, 0.0, 1000.0) : 0.0; }
}  // namespace

void ThxSpreadSheetXLSReader::ReadLeftMargin()
{
  if (FCurrentSheet) FCurrentSheet->OptionsPrint().Page().Margins().SetLeft(Margin(FReader->DoubleAt(0)));
}

void ThxSpreadSheetXLSReader::ReadRightMargin()
{
  if (FCurrentSheet) FCurrentSheet->OptionsPrint().Page().Margins().SetRight(Margin(FReader->DoubleAt(0)));
}

void ThxSpreadSheetXLSReader::ReadTopMargin()
{
  if (FCurrentSheet) FCurrentSheet->OptionsPrint().Page().Margins().SetTop(Margin(FReader->DoubleAt(0)));
}

void ThxSpreadSheetXLSReader::ReadBottomMargin()
{
  if (FCurrentSheet) FCurrentSheet->OptionsPrint().Page().Margins().SetBottom(Margin(FReader->DoubleAt(0)));
}

void ThxSpreadSheetXLSReader::ReadHCenter()
{
  if (FCurrentSheet) FCurrentSheet->OptionsPrint().Printing().SetHorizontalCentered(FReader->WordAt(0) == 1 ? bTrue : bFalse);
}

void ThxSpreadSheetXLSReader::ReadVCenter()
{
  if (FCurrentSheet) FCurrentSheet->OptionsPrint().Printing().SetVerticalCentered(FReader->WordAt(0) == 1 ? bTrue : bFalse);
}

void ThxSpreadSheetXLSReader::ReadPrintHeaders()
{
  if (FCurrentSheet) FCurrentSheet->OptionsPrint().Source().SetHeaders(FReader->WordAt(0) == 1 ? bTrue : bFalse);
}

void ThxSpreadSheetXLSReader::ReadPrintGridLines()
{
  if (FCurrentSheet) FCurrentSheet->OptionsPrint().Source().SetGridLines(FReader->WordAt(0) == 1 ? bTrue : bFalse);
}

void ThxSpreadSheetXLSReader::ReadWSBool()
{
  if (!FCurrentSheet) return;
  const int flags = FReader->WordAt(0);
  FCurrentSheet->OptionsPrint().Page().SetScaleMode(flags & 0x100 ? oppsmFitToPage : oppsmAdjustToScale);
  FCurrentSheet->Rows().Groups().SetExpandButtonPosition(flags & 0x40 ? gebpGroupFinish : gebpGroupStart);
  FCurrentSheet->Columns().Groups().SetExpandButtonPosition(flags & 0x80 ? gebpGroupFinish : gebpGroupStart);
}

void ThxSpreadSheetXLSReader::ReadHeader()
{
  if (!FCurrentSheet || FReader->Size() <= 3) return;
  ThxSpreadSheetHeaderFooterSections sections;
  ThxSpreadSheetHeaderFooterHelper::Parse(sections, FReader->XLS_ReadUnicodeString());
  auto& text = FCurrentSheet->OptionsPrint().HeaderFooter().CommonHeader();
  text.SetLeftSection(sections.LeftSection);
  text.SetCenterSection(sections.CenterSection);
  text.SetRightSection(sections.RightSection);
}

void ThxSpreadSheetXLSReader::ReadFooter()
{
  if (!FCurrentSheet || FReader->Size() <= 3) return;
  ThxSpreadSheetHeaderFooterSections sections;
  ThxSpreadSheetHeaderFooterHelper::Parse(sections, FReader->XLS_ReadUnicodeString());
  auto& text = FCurrentSheet->OptionsPrint().HeaderFooter().CommonFooter();
  text.SetLeftSection(sections.LeftSection);
  text.SetCenterSection(sections.CenterSection);
  text.SetRightSection(sections.RightSection);
}

namespace {
// HORIZONTALPAGEBREAKS and VERTICALPAGEBREAKS: a count, then per break its line and the two
// words of its extent across.
ThxSpreadSheetTableViewOptionsPrintPagination::TBreaks ReadPageBreakList(ThxXLSReader& AReader)
{
  const int count = AReader.ReadWord();
  if (count * 6 > AReader.Remaining()) ThxXLSReader::RaiseDamaged();
  ThxSpreadSheetTableViewOptionsPrintPagination::TBreaks breaks;
  for (int i = 0; i < count; ++i) {
    breaks.push_back(AReader.ReadWord());
    AReader.Skip(4);
  }
  return breaks;
}
}  // namespace

void ThxSpreadSheetXLSReader::ReadHorizontalPageBreaks()
{
  if (FCurrentSheet) FCurrentSheet->OptionsPrint().Pagination().SetRowPageBreaks(ReadPageBreakList(*FReader));
}

void ThxSpreadSheetXLSReader::ReadVerticalPageBreaks()
{
  if (FCurrentSheet) FCurrentSheet->OptionsPrint().Pagination().SetColumnPageBreaks(ReadPageBreakList(*FReader));
}

// ---------------------------------------------------------------------------------------------
// Not read yet: one warning per kind and load.

// ---------------------------------------------------------------------------------------------
// Drawing objects and comments

void ThxSpreadSheetXLSReader::ReadDrawingGroup()
{
  if (FCurrentSheet) return;
  try {
    FDrawing->ReadGroup(FRecordReader->Data());
  } catch (const EhxXLSDamagedData&) {
    Warning(shxXLSDamagedPictures);
  }
}

void ThxSpreadSheetXLSReader::ReadDrawing()
{
  if (!FCurrentSheet) return;
  try {
    FDrawing->Read(FRecordReader->Data());
  } catch (const EhxXLSDamagedData&) {
    Warning(shxXLSDamagedDrawing, {FCurrentSheet->Caption()});
  }
}

namespace {
int EMUToPixels(quint32 AValue) { return int(std::lround(double(qint32(AValue)) / 9525.0)); }

// 16.16 degrees brought into -360..360 as the shape record keeps them.
double RotationOf(quint32 AValue)
{
  double angle = double(qint32(AValue)) / 65536.0;
  if (angle > 0)
    while (angle > 360) angle -= 360;
  else
    while (std::abs(angle) > 360) angle += 360;
  return angle;
}
}  // namespace

quint32 ThxSpreadSheetXLSReader::DrawingColor(quint32 AValue, quint32 ADefault)
{
  if (AValue & 0x10000000) return ADefault;  // a system colour of the drawing's scheme
  if (AValue & 0x08000000) {
    // A palette index; 64 and up name the window's colours.
    const int index = int(AValue & 0xFF);
    switch (index) {
      case 64: case 81: return 0xFF000000;
      case 65: return 0xFFFFFFFF;
      case 80: return 0xFFFFFFE1;
      default: break;
    }
    const TColor color = GetColor(index);
    if (color == clDefault || color == clNone) return ADefault;
    const TColor rgb = hxColorToRGB(color);
    return hxMakeAlphaColor(255, hxGetRValue(rgb), hxGetGValue(rgb), hxGetBValue(rgb));
  }
  return hxMakeAlphaColor(255, int(AValue & 0xFF), int((AValue >> 8) & 0xFF), int((AValue >> 16) & 0xFF));
}

TRect ThxSpreadSheetXLSReader::AnchorBounds(const ThxXLSDrawingShape& AShape)
{
  const ThxSpreadSheetTableItems& columns = FCurrentSheet->Columns();
  const ThxSpreadSheetTableItems& rows = FCurrentSheet->Rows();
  auto x = [&](int AColumn, int AOffset) {
    const int column = std::clamp(AColumn, 0, hxXLSMaxColumn);
    return int(columns.GetPosition(column)) + int(std::lround(double(std::min(AOffset, 1024)) * columns.GetItemSize(column) / 1024.0));
  };
  auto y = [&](int ARow, int AOffset) {
    const int row = std::clamp(ARow, 0, hxXLSMaxRow);
    return int(rows.GetPosition(row)) + int(std::lround(double(std::min(AOffset, 256)) * rows.GetItemSize(row) / 256.0));
  };
  const int* a = AShape.Anchor;
  return TRect(x(a[1], a[2]), y(a[3], a[4]), x(a[5], a[6]), y(a[7], a[8]));
}

bool ThxSpreadSheetXLSReader::AnchorToCells(ThxSpreadSheetContainer* AContainer, const ThxXLSDrawingShape& AShape)
{
  const int* a = AShape.Anchor;
  const int options = a[0] & 3;
  if (options == 3) return false;
  const ThxSpreadSheetTableItems& columns = FCurrentSheet->Columns();
  const ThxSpreadSheetTableItems& rows = FCurrentSheet->Rows();
  const int column1 = std::clamp(a[1], 0, hxXLSMaxColumn), row1 = std::clamp(a[3], 0, hxXLSMaxRow);
  const int column2 = std::clamp(a[5], 0, hxXLSMaxColumn), row2 = std::clamp(a[7], 0, hxXLSMaxRow);
  if (column2 < column1 || row2 < row1) return false;
  auto offset = [](const ThxSpreadSheetTableItems& AItems, int AIndex, int AValue, int AUnits) {
    return int(std::lround(double(std::min(AValue, AUnits)) * AItems.GetItemSize(AIndex) / AUnits));
  };
  const TPoint first(offset(columns, column1, a[2], 1024), offset(rows, row1, a[4], 256));
  const TPoint second(offset(columns, column2, a[6], 1024), offset(rows, row2, a[8], 256));
  // The extent over the columns and rows between the corners only: positions from the sheet's
  // start would cost every object a walk over all rows above it.
  qint64 width = second.X - first.X, height = second.Y - first.Y;
  for (int column = column1; column < column2; ++column) width += columns.GetItemSize(column);
  for (int row = row1; row < row2; ++row) height += rows.GetItemSize(row);
  if (width < 0 || height < 0) return false;
  ThxSpreadSheetContainerAnchorPoint& p1 = AContainer->AnchorPoint1();
  ThxSpreadSheetContainerAnchorPoint& p2 = AContainer->AnchorPoint2();
  AContainer->SetAnchorType(options == 2 ? catOneCell : catTwoCell);
  p1.SetCell(FCurrentSheet->CreateCell(row1, column1));
  p1.SetOffset(first);
  if (options == 2) {
    p2.SetCell(nullptr);
    p2.SetOffset(TPoint(int(width), int(height)));
  } else {
    p2.SetCell(FCurrentSheet->CreateCell(row2, column2));
    p2.SetOffset(second);
  }
  return true;
}

ThxSpreadSheetContainer* ThxSpreadSheetXLSReader::CreateObjectContainer(int AObjectType, const ThxXLSDrawingShape& AShape)
{
  ThxSpreadSheetContainers& containers = FCurrentSheet->Containers();
  switch (AObjectType) {
    case 6:
      return containers.Add<ThxSpreadSheetTextBoxContainer>();
    case 8:
      return containers.Add<ThxSpreadSheetPictureContainer>();
    case 25:
      return containers.Add<ThxSpreadSheetCommentContainer>();
    case 1: case 2: case 3: case 4: case 9: case 30:
      if (AShape.ShapeType == hxXLSDrawing::TextBoxShapeType) return containers.Add<ThxSpreadSheetTextBoxContainer>();
      if (FDrawing->Blip(int(AShape.Value(hxXLSDrawing::Picture)))) return containers.Add<ThxSpreadSheetPictureContainer>();
      return containers.Add<ThxSpreadSheetShapeContainer>();
    case 5:
      // Each chart told with its sheet.
      Warning(shxXLSChartNotLoaded, {FCurrentSheet->Caption()});
      return nullptr;
    case 7: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19:
      SkipKind(shxXLSControlsNotLoaded);
      return nullptr;
    default:
      // Groups and the filter buttons of an autofilter have no container of their own.
      return nullptr;
  }
}

void ThxSpreadSheetXLSReader::ReadObject()
{
  if (!FCurrentSheet) return;
  // The common object data comes first.
  if (FReader->Size() < 8 || FReader->WordAt(0) != 0x0015) return;
  const int type = FReader->WordAt(4);
  const int id = FReader->WordAt(6);
  FLastObject = nullptr;
  // Drawing records that some producers carry on in CONTINUE records after the OBJ.
  struct TContinued {
    ThxSpreadSheetXLSReader* R;
    ~TContinued() { R->ReadContinuedDrawing(R->FRecordReader->Parts().front()); }
  } continued{this};
  if (!FDrawing->HasShape()) return;
  const ThxXLSDrawingShape shape = FDrawing->TakeShape();
  if (shape.IsGroup()) {
    // The members that follow are placed in the group's box.
    if (shape.InGroup)
      ;  // a nested group: its members carry their place in the outermost box already
    else if (shape.HasAnchor)
      FGroupBounds = AnchorBounds(shape);
    return;
  }
  ThxSpreadSheetContainer* container = CreateObjectContainer(type, shape);
  if (!container) return;
  ApplyShape(container, shape);
  FObjects[id].push_back(container);
  FLastObject = container;
}

void ThxSpreadSheetXLSReader::ApplyShape(ThxSpreadSheetContainer* AContainer, const ThxXLSDrawingShape& AShape)
{
  using namespace hxXLSDrawing;
  AContainer->BeginUpdate();
  struct TEnd {
    ThxSpreadSheetContainer* C;
    ~TEnd() noexcept(false) { C->EndUpdate(); }
  } end{AContainer};
  const quint32 group = AShape.Value(GroupBooleans);
  AContainer->SetVisible(!((group & 0x20000) && (group & 0x2)));
  TRect bounds;
  bool placed = true, anchored = false;
  if (AShape.InGroup) {
    const double width = FGroupBounds.Width(), height = FGroupBounds.Height();
    bounds = TRect(FGroupBounds.Left + int(std::lround(AShape.Part[0] * width)), FGroupBounds.Top + int(std::lround(AShape.Part[1] * height)),
                   FGroupBounds.Left + int(std::lround(AShape.Part[2] * width)), FGroupBounds.Top + int(std::lround(AShape.Part[3] * height)));
  } else if (AShape.HasAnchor) {
    anchored = AnchorToCells(AContainer, AShape);
    if (!anchored) bounds = AnchorBounds(AShape);
  } else
    placed = false;
  if (placed && !anchored) {
    AContainer->SetAnchorType(catTwoCell);
    AContainer->Calculator().UpdateAnchors(bounds);
    const int options = AShape.InGroup ? 0 : AShape.Anchor[0] & 3;
    const ThxSpreadSheetContainerAnchorType type = options == 2 ? catOneCell : options == 3 ? catAbsolute : catTwoCell;
    if (type != catTwoCell) {
      AContainer->SetAnchorType(type);
      AContainer->Calculator().UpdateAnchors(bounds);
    }
  } else if (!placed)
    FUnanchored.insert(AContainer);
  AContainer->Transform().SetFlipHorizontally(AShape.Flags & FlipH);
  AContainer->Transform().SetFlipVertically(AShape.Flags & FlipV);
  if (AShape.Has(Rotation)) AContainer->Transform().SetRotationAngle(RotationOf(AShape.Value(Rotation)));
  AContainer->SetName(AShape.Text(ShapeName));
  if (AShape.Complex.count(ShapeHyperlink)) {
    try {
      ThxXLSByteReader reader(AShape.Complex.at(ShapeHyperlink));
      const ThxXLSHyperlinkObject link = ThxBIFFHyperlinkHelper::Load(reader);
      ThxSpreadSheetHyperlink* hyperlink = FCurrentSheet->Hyperlinks().Add(TRect(-1, -1, -1, -1));
      const QString tip = AShape.Text(ShapeTooltip);
      if (!tip.isEmpty()) hyperlink->SetScreenTip(tip);
      AContainer->SetHyperlink(hyperlink);
      FHyperlinkValues.emplace_back(hyperlink, link.Value);
    } catch (const EhxXLSDamagedData&) {
      Warning(shxXLSDamagedDrawing, {FCurrentSheet->Caption()});
    }
  }
  auto* shapeContainer = dynamic_cast<ThxSpreadSheetShapeContainer*>(AContainer);
  if (!shapeContainer) return;
  const bool comment = dynamic_cast<ThxSpreadSheetCommentContainer*>(AContainer) != nullptr;
  ThxSpreadSheetShape& shape = shapeContainer->Shape();
  shape.SetShapeType(AShape.ShapeType == 2 ? stRoundRect : AShape.ShapeType == 3 ? stEllipse : stRect);
  // The fill: filled unless the fill flags say otherwise; solid, or a gradient to the back colour.
  const quint32 fillFlags = AShape.Value(FillBooleans, 0x00100010);
  bool filled = !(fillFlags & 0x100000) || (fillFlags & 0x10);
  const quint32 defaultFill = comment ? 0xFFFFFFE1 : 0xFFFFFFFF;
  ThxGPBrush brush;
  quint32 fill = AShape.Has(FillColor) ? DrawingColor(AShape.Value(FillColor), defaultFill) : defaultFill;
  if (AShape.Has(FillOpacity)) fill = (fill & 0x00FFFFFF) | (quint32(std::clamp<qint64>(qint64(AShape.Value(FillOpacity)) * 255 / 65536, 0, 255)) << 24);
  brush.SetColor(fill);
  const quint32 fillType = AShape.Value(FillType);
  auto* picture = dynamic_cast<ThxSpreadSheetPictureContainer*>(AContainer);
  if (picture && !AShape.Has(FillColor)) filled = false;
  if (!filled)
    brush.SetStyle(gpbsClear);
  else if (fillType >= 4 && fillType <= 7) {
    const quint32 back = AShape.Has(FillBackColor) ? DrawingColor(AShape.Value(FillBackColor), 0xFFFFFFFF) : 0xFFFFFFFF;
    std::vector<ThxGPGradientPoint> points{{0, fill}, {1, back}};
    // The shade colours, when the shape lists them, are every stop with its place.
    const auto shades = AShape.Complex.find(FillShadeColors);
    if (shades != AShape.Complex.end() && shades->second.size() >= 6) {
      ThxXLSByteReader reader(shades->second);
      const int count = reader.Word();
      reader.Skip(2);
      if (reader.Word() == 8 && count >= 2 && qint64(count) * 8 <= reader.Remaining()) {
        points.clear();
        for (int i = 0; i < count; ++i) {
          const quint32 color = DrawingColor(reader.Cardinal(), 0xFF000000);
          points.push_back({float(std::clamp(double(qint32(reader.Cardinal())) / 65536.0, 0.0, 1.0)), color});
        }
      }
    }
    // The direction in steps of 45 degrees; those from 180 on run the other way.
    ThxGPBrushGradientMode mode = gpbgmVertical;
    if (AShape.Has(FillAngle)) {
      const int degrees = ((int(qint16(AShape.Value(FillAngle) >> 16)) % 360) + 360) % 360;
      const int step = int(std::nearbyint(degrees / 45.0));
      static const ThxGPBrushGradientMode kModes[4] = {gpbgmHorizontal, gpbgmForwardDiagonal, gpbgmVertical, gpbgmBackwardDiagonal};
      mode = kModes[step % 4];
      if (step >= 4 && step <= 7) {
        std::reverse(points.begin(), points.end());
        for (ThxGPGradientPoint& point : points) point.Offset = 1 - point.Offset;
      }
    }
    brush.SetStyle(gpbsGradient);
    brush.SetGradientPoints(points);
    brush.SetGradientMode(mode);
  } else if ((fillType == 2 || fillType == 3) && FDrawing->Blip(int(AShape.Value(FillPicture)))) {
    brush.SetStyle(gpbsTexture);
    brush.SetTexture(FDrawing->Blip(int(AShape.Value(FillPicture)))->Image());
  } else
    brush.SetStyle(gpbsSolid);
  shape.Brush().Assign(brush);
  const quint32 lineFlags = AShape.Value(LineBooleans, picture ? 0x00080000 : 0x00080008);
  const bool lined = !(lineFlags & 0x80000) || (lineFlags & 0x8);
  ThxGPPen pen;
  if (!lined)
    pen.SetWidth(0);
  else {
    pen.SetWidth(float(AShape.Has(LineWidth) ? std::max(0.0, double(qint32(AShape.Value(LineWidth))) / 9525.0) : 1.0));
    pen.Brush().SetColor(AShape.Has(LineColor) ? DrawingColor(AShape.Value(LineColor), 0xFF000000) : 0xFF000000);
    static const ThxGPPenStyle kDashes[16] = {gppsSolid, gppsSolid, gppsDot, gppsDashDot, gppsDashDotDot, gppsDot, gppsDash, gppsDashDot,
                                              gppsDashDot, gppsDashDot, gppsDashDot, gppsSolid, gppsDashDot, gppsSolid, gppsSolid, gppsSolid};
    pen.SetStyle(kDashes[AShape.Value(LineDashing) & 15]);
  }
  shape.Pen().Assign(pen);
  if (picture) {
    if (ThxSpreadSheetSharedImageHandle* image = FDrawing->Blip(int(AShape.Value(Picture)))) picture->Picture().SetImageHandle(image);
    // The crop: signed 16.16 parts of the whole image cut at each edge, as pixels of the image
    // beyond the object's edges.
    auto part = [&](quint16 AID) { return double(qint32(AShape.Value(AID))) / 65536.0; };
    const double left = part(CropFromLeft), right = part(CropFromRight), top = part(CropFromTop), bottom = part(CropFromBottom);
    if (left != 0 || right != 0 || top != 0 || bottom != 0) {
      const TRect box = placed && !anchored ? bounds : AContainer->Calculator().CalculateBounds();
      const double shownWidth = 1 - left - right, shownHeight = 1 - top - bottom;
      if (shownWidth > 0.001 && shownHeight > 0.001) {
        const double imageWidth = box.Width() / shownWidth, imageHeight = box.Height() / shownHeight;
        auto pixels = [](double AValue) { return int(std::clamp(std::lround(AValue), -1000000L, 1000000L)); };
        picture->Picture().SetCropMargins(
            TRect(pixels(left * imageWidth), pixels(top * imageHeight), pixels(right * imageWidth), pixels(bottom * imageHeight)));
      }
    }
  }
  if (auto* textBox = dynamic_cast<ThxSpreadSheetCustomTextBoxContainer*>(AContainer)) {
    ThxSpreadSheetCustomTextBox& box = textBox->TextBox();
    TRect margins(EMUToPixels(AShape.Value(TextLeft, 91440)), EMUToPixels(AShape.Value(TextTop, 45720)),
                  EMUToPixels(AShape.Value(TextRight, 91440)), EMUToPixels(AShape.Value(TextBottom, 45720)));
    const quint32 textFlags = AShape.Value(TextBooleans);
    if ((textFlags & 0x80000) && (textFlags & 0x8)) margins = TRect(0, 0, 0, 0);
    box.SetContentOffsets(margins);
    if (!comment) box.SetWordWrap(AShape.Value(WrapText) < 2);
  }
}

ThxSpreadSheetContainer* ThxSpreadSheetXLSReader::ConvertContainer(ThxSpreadSheetContainer* AContainer, ThxSpreadSheetContainerClass AClass)
{
  ThxSpreadSheetContainer* result = FCurrentSheet->Containers().Add(AClass);
  result->Assign(*AContainer);
  result->SetIndex(AContainer->Index());
  // The link goes with the object.
  if (ThxSpreadSheetHyperlink* hyperlink = AContainer->Hyperlink()) {
    AContainer->HyperlinkRemoved(hyperlink);
    result->SetHyperlink(hyperlink);
  }
  if (FUnanchored.remove(AContainer)) FUnanchored.insert(result);
  for (std::vector<ThxSpreadSheetContainer*>& list : FObjects)
    std::replace(list.begin(), list.end(), AContainer, result);
  if (FLastObject == AContainer) FLastObject = result;
  FCurrentSheet->Containers().Delete(AContainer);
  return result;
}

void ThxSpreadSheetXLSReader::ReadTextObject()
{
  if (!FCurrentSheet) return;
  const int flags = FReader->WordAt(0);
  const int length = FReader->WordAt(10);
  const int runsSize = FReader->WordAt(12);
  const std::vector<int>& parts = FRecordReader->Parts();
  ThxXLSRichString text;
  int drawingFrom = parts.front();
  if (length > 0 && parts.size() > 1) {
    // The characters begin in the first CONTINUE, the runs in the one after them.
    FReader->SetPosition(parts[0]);
    text.Text = FReader->XLS_ReadString(1, length);
    drawingFrom = FReader->Position();
    auto next = std::find_if(parts.begin(), parts.end(), [&](int AEnd) { return AEnd >= FReader->Position(); });
    if (next != parts.end() && next + 1 != parts.end() && runsSize > 0) {
      FReader->SetPosition(*next);
      const int count = std::min(runsSize / 8, FReader->Remaining() / 8);
      for (int i = 0; i < count; ++i) {
        const int start = FReader->ReadWord();
        const int font = FReader->ReadWord();
        FReader->Skip(4);
        if (start < length) text.Runs.emplace_back(start, font);
      }
      drawingFrom = FReader->Position();
    }
  }
  // Whatever CONTINUE records follow the text and its runs holds the next drawing records.
  struct TContinued {
    ThxSpreadSheetXLSReader* R;
    int From;
    ~TContinued() { R->ReadContinuedDrawing(From); }
  } continued{this, drawingFrom};
  if (!FLastObject) return;
  auto* textBox = dynamic_cast<ThxSpreadSheetCustomTextBoxContainer*>(FLastObject);
  if (!textBox) textBox = static_cast<ThxSpreadSheetCustomTextBoxContainer*>(ConvertContainer(FLastObject, &hxSpreadSheetCreateContainer<ThxSpreadSheetTextBoxContainer>));
  textBox->BeginUpdate();
  struct TEnd {
    ThxSpreadSheetContainer* C;
    ~TEnd() noexcept(false) { C->EndUpdate(); }
  } end{textBox};
  ThxSpreadSheetCustomTextBox& box = textBox->TextBox();
  const int horizontal = (flags >> 1) & 7, vertical = (flags >> 4) & 7;
  box.SetAlignHorz(horizontal == 2 ? taCenter : horizontal == 3 ? taRightJustify : taLeftJustify);
  box.SetAlignVert(vertical == 2 ? taVerticalCenter : vertical == 3 ? taAlignBottom : taAlignTop);
  text.Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  // The first run's font is the box's; a text of that one run is plain.
  ThxSpreadSheetFontHandle* font = text.Runs.empty() ? nullptr : FontHandle(text.Runs.front().second);
  if (text.Runs.size() == 1 && text.Runs.front().first == 0) text.Runs.clear();
  box.SetText(MakeString(text).Get());
  if (font) box.SetFont(*font);
}

void ThxSpreadSheetXLSReader::ReadNote()
{
  if (!FCurrentSheet || FReader->Size() < 8) return;
  const int row = FReader->WordAt(0);
  const int column = FReader->WordAt(2);
  const int flags = FReader->WordAt(4);
  const int id = FReader->WordAt(6);
  if (row > hxXLSMaxRow || column > hxXLSMaxColumn) return;
  // The first object of the id that no note has taken.
  ThxSpreadSheetContainer* container = nullptr;
  const auto objects = FObjects.find(id);
  if (objects != FObjects.end())
    for (ThxSpreadSheetContainer* item : *objects) {
      auto* taken = dynamic_cast<ThxSpreadSheetCommentContainer*>(item);
      if (!taken || !taken->Cell()) {
        container = item;
        break;
      }
    }
  if (!container) return;
  // The author: a count, a flag byte, 8-bit or UTF-16 characters.
  QString author;
  if (FReader->Size() >= 11) {
    FReader->SetPosition(8);
    author = FReader->XLS_ReadUnicodeString();
  }
  auto* comment = dynamic_cast<ThxSpreadSheetCommentContainer*>(container);
  if (!comment) comment = static_cast<ThxSpreadSheetCommentContainer*>(ConvertContainer(container, &hxSpreadSheetCreateContainer<ThxSpreadSheetCommentContainer>));
  ThxSpreadSheetCell* cell = FCurrentSheet->CreateCell(row, column);
  try {
    comment->SetCell(cell);
  } catch (const EhxSpreadSheetError&) {
    Warning(shxXLSSecondComment, {cell->GetReference()});
    for (std::vector<ThxSpreadSheetContainer*>& list : FObjects) list.erase(std::remove(list.begin(), list.end(), comment), list.end());
    FUnanchored.remove(comment);
    if (FLastObject == comment) FLastObject = nullptr;
    FCurrentSheet->Containers().Delete(comment);
    return;
  }
  comment->SetVisible(flags & 0x2);
  comment->SetAuthor(author);
  if (FUnanchored.remove(comment)) {
    comment->SetAnchorType(catAbsolute);
    comment->Calculator().UpdateAnchors(ThxSpreadSheetCommentContainer::GetDefaultPosition(cell));
  }
}

void ThxSpreadSheetXLSReader::ReadContinuedDrawing(int AFrom)
{
  // From the first part that begins at or after AFrom.
  const std::vector<int>& parts = FRecordReader->Parts();
  auto start = std::find_if(parts.begin(), parts.end(), [&](int AEnd) { return AEnd >= AFrom; });
  if (start == parts.end() || *start >= FRecordReader->Size()) return;
  try {
    FDrawing->Read(FRecordReader->Data().mid(*start));
  } catch (const EhxXLSDamagedData&) {
    Warning(shxXLSDamagedDrawing, {FCurrentSheet->Caption()});
  }
}

void ThxSpreadSheetXLSReader::EndSheetObjects()
{
  // A comment box whose NOTE never came belongs to no cell: it is not kept.
  for (const std::vector<ThxSpreadSheetContainer*>& list : FObjects)
    for (ThxSpreadSheetContainer* container : list)
      if (auto* comment = dynamic_cast<ThxSpreadSheetCommentContainer*>(container); comment && !comment->Cell())
        FCurrentSheet->Containers().Delete(comment);
  FObjects.clear();
  FUnanchored.clear();
  FLastObject = nullptr;
}

void ThxSpreadSheetXLSReader::ReadHyperlink()
{
  if (!FCurrentSheet) return;
  FLastHyperlink = nullptr;
  TRect area = FReader->XLS_ReadREF();
  if (area.Right < area.Left || area.Bottom < area.Top) return;
  ThxXLSHyperlinkObject link;
  try {
    ThxXLSByteReader reader(FRecordReader->Data(), 8);
    link = ThxBIFFHyperlinkHelper::Load(reader);
  } catch (const EhxXLSDamagedData&) {
    Warning(shxXLSDamagedHyperlink, {hxSpreadSheetAreaReference(area, false)});
    return;
  }
  ThxSpreadSheetHyperlink* hyperlink = FCurrentSheet->Hyperlinks().Add(area);
  if (link.HasDisplayText) hyperlink->SetDisplayText(link.DisplayText);
  FHyperlinkValues.emplace_back(hyperlink, link.Value);
  FLastHyperlink = hyperlink;
}

void ThxSpreadSheetXLSReader::ReadHyperlinkTooltip()
{
  if (!FCurrentSheet || !FLastHyperlink) return;
  FReader->Skip(2);
  const TRect area = FReader->XLS_ReadREF();
  if (area != FLastHyperlink->Area()) return;
  const int count = FReader->Remaining() / 2;
  QString tip;
  for (int i = 0; i < count; ++i) tip.append(QChar(FReader->ReadWord()));
  tip = hxXLSTextBeforeNull(tip);
  if (!tip.isEmpty()) FLastHyperlink->SetScreenTip(tip);
}

// ---------------------------------------------------------------------------------------------
// Conditional formats

void ThxSpreadSheetXLSReader::ReadConditionalFormat()
{
  if (!FCurrentSheet) return;
  TConditionalBlock block;
  block.ID = (FReader->WordAt(2) >> 1) & 0x7FFF;
  if (FReader->WordAt(0) > 0) {
    FReader->SetPosition(12);
    const int count = FReader->ReadWord();
    for (int i = 0; i < count; ++i) {
      const TRect area = FReader->XLS_ReadREF();
      if (area.Left <= area.Right && area.Top <= area.Bottom) block.Areas->Add(area);
    }
  }
  FConditionalBlocks.push_back(std::move(block));
}

void ThxSpreadSheetXLSReader::ReadConditionalRule()
{
  if (!FCurrentSheet || FConditionalBlocks.empty() || FConditionalBlocks.back().Areas->Count() == 0) return;
  TConditionalBlock& block = FConditionalBlocks.back();
  const int type = FReader->ByteAt(0);
  const int operation = FReader->ByteAt(1);
  const int size1 = FReader->WordAt(2);
  const int size2 = FReader->WordAt(4);
  static const ThxSpreadSheetConditionalFormattingRuleCellIsComparisonOperator kOperators[8] = {
    cicoBetween, cicoNotBetween, cicoEqual, cicoNotEqual, cicoGreaterThan, cicoLessThan, cicoGreaterThanOrEqual, cicoLessThanOrEqual};
  if (!(type == 2 || (type == 1 && operation >= 1 && operation <= 8))) {
    block.Rules.push_back(nullptr);  // a kind of its own (a later version's): its CFEX finds no rule
    return;
  }
  ThxXLSDifferentialFormat format;
  ThxXLSByteReader reader(FRecordReader->Data(), 6);
  try {
    format.Read(reader);
  } catch (const EhxXLSDamagedData&) {
    Warning(shxXLSDamagedConditionalFormat, {block.Areas->ToString()});
    block.Rules.push_back(nullptr);
    return;
  }
  if (size1 + size2 > reader.Remaining()) {
    Warning(shxXLSDamagedConditionalFormat, {block.Areas->ToString()});
    block.Rules.push_back(nullptr);
    return;
  }
  // Formulas count their relative references from the top-left cell of the block's areas.
  const TRect bounds = block.Areas->BoundingRect();
  QString texts[2];
  int offset = reader.Position();
  const int sizes[2] = {size1, size2};
  for (int i = 0; i < 2; ++i) {
    if (sizes[i] > 0) {
      ThxXLSFormulaReader formulas(this);
      QString text;
      if (formulas.Read(FRecordReader->Data().left(offset + sizes[i]), offset, sizes[i], bounds.Top, bounds.Left, text)) texts[i] = text;
    }
    offset += sizes[i];
  }
  ThxSpreadSheetConditionalFormatting& list = FCurrentSheet->ConditionalFormatting();
  ThxSpreadSheetConditionalFormattingRuleExpression* rule;
  if (type == 1) {
    auto* cellIs = list.Add<ThxSpreadSheetConditionalFormattingRuleCellIs>();
    cellIs->SetComparisonOperator(kOperators[operation - 1]);
    rule = cellIs;
  } else
    rule = list.Add<ThxSpreadSheetConditionalFormattingRuleExpression>();
  rule->SetAreas(*block.Areas);
  ApplyDifferentialFormat(rule->Style(), format);
  for (int i = 0; i < 2; ++i)
    if (!texts[i].isEmpty()) FConditionalExpressions.push_back({rule, i, texts[i]});
  block.Rules.push_back(rule);
}

void ThxSpreadSheetXLSReader::ApplyDifferentialFormat(ThxSpreadSheetCellStyle& AStyle, const ThxXLSDifferentialFormat& AFormat)
{
  if (AFormat.HasFont) {
    ThxSpreadSheetCellFont& font = AStyle.Font();
    if (!AFormat.FontName.isEmpty()) font.SetName(AFormat.FontName);
    if (AFormat.Height > 0) font.SetSize(int(std::lround(AFormat.Height / 20.0)));
    TFontStyles styles = font.Style();
    auto flag = [&](int AValue, TFontStyle AStyleFlag) {
      if (AValue == 1) styles.Include(AStyleFlag);
      if (AValue == 0) styles.Exclude(AStyleFlag);
    };
    flag(AFormat.Bold, fsBold);
    flag(AFormat.Italic, fsItalic);
    flag(AFormat.Underline, fsUnderline);
    flag(AFormat.StrikeOut, fsStrikeOut);
    font.SetStyle(styles);
    if (AFormat.FontColor >= 0) font.SetColor(GetColor(AFormat.FontColor));
  }
  if (AFormat.HasBorders)
    for (int i = 0; i < 4; ++i) {
      if (!AFormat.BorderSet[i]) continue;
      ThxSpreadSheetCellBorder& border = AStyle.Borders(TkxBorder(i));
      border.SetStyle(hxXLSBorderStyle(AFormat.BorderStyle[i]));
      border.SetColor(GetColor(AFormat.BorderColor[i]));
    }
  if (AFormat.HasPattern) {
    ThxSpreadSheetCellBrush& brush = AStyle.Brush();
    ThxSpreadSheetCellFillStyle style = sscfsSolid;
    const bool solid = AFormat.Pattern < 0 || AFormat.Pattern == 1;
    if (!solid && hxXLSFillStyle(AFormat.Pattern, style)) brush.SetStyle(style);
    // A solid fill shows its background colour; a pattern draws in the pattern colour over it.
    if (AFormat.BackgroundColor >= 0) brush.SetBackgroundColor(GetColor(AFormat.BackgroundColor));
    if (AFormat.PatternColor >= 0) {
      if (solid && AFormat.BackgroundColor < 0)
        brush.SetBackgroundColor(GetColor(AFormat.PatternColor));
      else if (!solid)
        brush.SetForegroundColor(GetColor(AFormat.PatternColor));
    }
  }
}

void ThxSpreadSheetXLSReader::ReadConditionalRuleExtension()
{
  // Only the form that extends a CF record of a block: its rule stops the later ones or is off.
  if (!FCurrentSheet || FReader->Size() < 26 || FReader->WordAt(0) != 0x087B || FReader->IntegerAt(12) != 0) return;
  const int id = FReader->WordAt(16);
  const int index = FReader->WordAt(18);
  const int flags = FReader->ByteAt(24);
  for (TConditionalBlock& block : FConditionalBlocks) {
    if (block.ID != id) continue;
    if (index < 0 || index >= int(block.Rules.size()) || !block.Rules[std::size_t(index)]) return;
    ThxSpreadSheetConditionalFormattingRuleExpression* rule = block.Rules[std::size_t(index)];
    if (flags & 1)
      rule->SetStopIfTrue(flags & 2);
    else {
      FConditionalExpressions.erase(std::remove_if(FConditionalExpressions.begin(), FConditionalExpressions.end(),
                                                   [&](const TConditionalExpression& AItem) { return AItem.Rule == rule; }),
                                    FConditionalExpressions.end());
      FCurrentSheet->ConditionalFormatting().Remove(rule);
      block.Rules[std::size_t(index)] = nullptr;
    }
    return;
  }
}

void ThxSpreadSheetXLSReader::ResolveConditionalExpressions()
{
  for (const TConditionalExpression& item : FConditionalExpressions) {
    try {
      item.Rule->SetExpression(item.Index, item.Text);
    } catch (const EhxSpreadSheetError&) {
      Warning(shxXLSInvalidConditionalFormula, {item.Text, item.Rule->Areas().ToString()});
    }
  }
  FConditionalExpressions.clear();
}

void ThxSpreadSheetXLSReader::ReadFeatureHeader()
{
  if (!FCurrentSheet) return;
  // The sheet protection feature: its header data is the set of actions still allowed.
  if (FReader->Size() < 15 || FReader->WordAt(0) != hxXLSFeatureHeaderRecord) {
    Warning(shxXLSUnknownFeature);
    return;
  }
  if (FReader->WordAt(12) != hxXLSProtectionFeature) return;  // another feature's header
  if (FReader->Size() >= 19 && FReader->IntegerAt(15) == 0) return;  // no options: the defaults hold
  if (FReader->ByteAt(14) != 1 || FReader->Size() < 23 || !(FReader->IntegerAt(15) == -1 || FReader->IntegerAt(15) == 4)) {
    Warning(shxXLSUnknownFeature);
    return;
  }
  const quint32 flags = quint32(FReader->IntegerAt(19));
  ThxSpreadSheetSheetProtectionOptions& options = FCurrentSheet->OptionsProtection();
  for (const auto& [bit, permission] : hxXLSProtectionFeatureBits) options.SetPermission(permission, flags & (1u << bit));
}
