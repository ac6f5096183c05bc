#include "spreadsheet/formats/xls/xls_writer.h"

#include "platform/core/crypto.h"
#include "platform/core/resource_strings.h"
#include "platform/core/stream_fields.h"
#include "platform/core/streams.h"
#include "spreadsheet/core/io/spreadsheet_format_utilities.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_external_links.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/core/model/protection/spreadsheet_protection.h"
#include "spreadsheet/core/model/protection/spreadsheet_workbook_protection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_outline_groups.h"
#include "spreadsheet/core/model/sheet/spreadsheet_selection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/formats/xls/ole/ole_crypto_container.h"
#include "spreadsheet/formats/xls/ole/ole_document.h"
#include "spreadsheet/formats/xls/ole/ole_property_set.h"
#include "spreadsheet/formats/xls/ole/xls_encryption.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/formats/xls/xls_drawing.h"
#include "spreadsheet/formats/xls/xls_conditional_formats.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_rules.h"
#include "spreadsheet/formats/xls/xls_format.h"
#include "spreadsheet/formats/xls/xls_hyperlink.h"
#include "spreadsheet/formats/xls/xls_mso_crc32.h"
#include "spreadsheet/formats/xls/xls_sheet_features.h"
#include "spreadsheet/formats/xls/xls_styles.h"
#include "spreadsheet/formulas/formula.h"
#include "spreadsheet/foundation/column_width_helper.h"
#include "spreadsheet/foundation/number_format_colors.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
const hxResourceString shxXLSBeyondGrid{"shxXLSBeyondGrid",
                                        QStringLiteral("Cells beyond row 65,536 or column 256 of the sheet \"%s\" were left out")};
const hxResourceString shxXLSTextCut{"shxXLSTextCut", QStringLiteral("Texts longer than 32,767 characters were cut to that length")};
const hxResourceString shxXLSFormulaNotSaved{
  "shxXLSFormulaNotSaved", QStringLiteral("The formula of the %s cell could not be written (%s); its result was saved instead")};
const hxResourceString shxXLSReferenceLost{
  "shxXLSReferenceLost", QStringLiteral("The formula of the %s cell refers beyond the format's sheet (%s); that reference was saved as #REF!")};
const hxResourceString shxXLSNameReferenceLost{
  "shxXLSNameReferenceLost", QStringLiteral("The defined name \"%s\" refers beyond the format's sheet (%s); that reference was saved as #REF!")};
const hxResourceString shxXLSNameNotSaved{"shxXLSNameNotSaved", QStringLiteral("The defined name \"%s\" could not be written (%s)")};
const hxResourceString shxXLSConditionalFormatsNotSaved{
  "shxXLSConditionalFormatsNotSaved", QStringLiteral("Colour scales, data bars, icon sets and other conditional formats BIFF8 has no record for were not saved")};
const hxResourceString shxXLSStrongProtection{
  "shxXLSStrongProtection", QStringLiteral("A protection whose password is not known was saved without its password")};

constexpr int kFixedXFCount = 21;
// The XFs that XFEXT records and their checksum can name.
constexpr int kMaxExtendedXFCount = 4050;
constexpr int kMaxText = 32767;

int ErrorOrBoolean(bool AIsError, int AValue) { return (AValue & 0xFF) | (AIsError ? 0x100 : 0); }

int LineStyle(ThxSpreadSheetCellBorderStyle AStyle)
{
  for (int i = 0; i < 14; ++i)
    if (hxXLSBorderStyle(i) == AStyle) return i;
  return 0;
}

int FillPattern(ThxSpreadSheetCellFillStyle AStyle)
{
  for (int i = 1; i <= 18; ++i) {
    ThxSpreadSheetCellFillStyle style;
    if (hxXLSFillStyle(i, style) && style == AStyle) return i;
  }
  return 1;
}

bool IsNoColor(TColor AColor) { return AColor == clDefault || AColor == clNone; }

TRect Clamp(TRect AArea)
{
  AArea.Left = std::clamp(AArea.Left, 0, hxXLSMaxColumn);
  AArea.Right = std::clamp(AArea.Right, 0, hxXLSMaxColumn);
  AArea.Top = std::clamp(AArea.Top, 0, hxXLSMaxRow);
  AArea.Bottom = std::clamp(AArea.Bottom, 0, hxXLSMaxRow);
  return AArea;
}
}  // namespace

ThxSpreadSheetXLSWriter::ThxSpreadSheetXLSWriter(ThxCustomSpreadSheet* AOwner, hxStream* AStream)
  : ThxSpreadSheetCustomWriter(AOwner, AStream), FColumnWidthHelper(std::make_unique<ThxSpreadSheetExcelColumnWidthHelper>()),
    FDrawingWriter(std::make_unique<ThxSpreadSheetMSODrawingWriter>())
{
  const QList<TColor>& palette = AOwner->CellStyles().Palette();
  if (palette.size() == hxNumberFormatPaletteSize)
    FPalette = palette;
  else
    for (int i = 0; i < hxNumberFormatPaletteSize; ++i) FPalette.append(hxNumberFormatPaletteColor(i));
}

ThxSpreadSheetXLSWriter::~ThxSpreadSheetXLSWriter() = default;

std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> ThxSpreadSheetXLSWriter::CreateProgressHelper()
{
  return std::make_unique<ThxSpreadSheetCustomFilerProgressHelper>(this, 0);
}

void ThxSpreadSheetXLSWriter::Warning(const hxResourceString& AMessage, const QVariantList& AArgs)
{
  if (OnWarning) OnWarning(hxFormatResString(AMessage, AArgs));
  DoError(AMessage, AArgs, ssmtWarning);
}

void ThxSpreadSheetXLSWriter::WarnOnce(const hxResourceString& AMessage, const QVariantList& AArgs)
{
  if (FWarned.contains(&AMessage)) return;
  FWarned.insert(&AMessage);
  Warning(AMessage, AArgs);
}

// ---------------------------------------------------------------------------------------------
// The frame

void ThxSpreadSheetXLSWriter::WriteData()
{
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  const QByteArray workbook = BuildWorkbookStream();
  ThxOLEDocument document(Stream(), dmWriting);
  ThxOLEDocumentDirectoryEntry* root = document.CreateDirEntry(QStringLiteral("Root Entry"), ET_ROOT);
  hxStream* data = document.CreateStream(root, QStringLiteral("Workbook"));
  data->Write(workbook.constData(), workbook.size());
  if (spreadSheet->OptionsMetadata().HasData())
    WriteSummaryInformation(*document.CreateStream(root, QString(QChar(5)) + QStringLiteral("SummaryInformation")));
  document.Commit();
  DoProgress(100);
}

QByteArray ThxSpreadSheetXLSWriter::BuildWorkbookStream()
{
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  if (spreadSheet->VisibleSheetCount() == 0) throw EhxSpreadSheetError(hxCoreLoadLocalizedResString(shxErrorCannotSaveDocumentWithoutSheets));
  DoProgress(0);
  ThxSpreadSheetCellStyles& styles = spreadSheet->CellStyles();
  FDefaultStyle = styles.DefaultStyle();
  ThxSpreadSheetFontHandle* defaultFont = FDefaultStyle && FDefaultStyle->Font() ? FDefaultStyle->Font() : styles.Fonts().DefaultFont();
  FontIndex(defaultFont);
  FColumnWidthHelper->SetFont(defaultFont->Description());
  for (int i = 0; i < spreadSheet->SheetCount(); ++i)
    if (auto* table = dynamic_cast<ThxSpreadSheetTableView*>(spreadSheet->Sheet(i))) FSheets.push_back(table);
  PrepareNames();

  // The sheets first: they tell which formats, strings and function names the globals hold.
  std::vector<QByteArray> sheets;
  std::vector<qint64> sizes;
  for (std::size_t i = 0; i < FSheets.size(); ++i) {
    ThxXLSRecordWriter writer;
    FProgressSheet = i;
    WriteSheet(writer, FSheets[i]);
    sizes.push_back(writer.Data().size());
    sheets.push_back(std::move(writer.Data()));
    DoProgress(int((i + 1) * 80 / FSheets.size()));
  }
  ThxXLSRecordWriter globals;
  std::vector<qint64> boundSheets;
  WriteGlobals(globals, sizes, boundSheets);
  QByteArray result = std::move(globals.Data());
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    // BOUNDSHEET's first field: where the sheet's BOF stands.
    const qint64 offset = result.size();
    for (int b = 0; b < 4; ++b) result[boundSheets[i] + 4 + b] = char((offset >> (8 * b)) & 0xFF);
    result.append(sheets[i]);
    sheets[i].clear();
  }
  QString password = spreadSheet->Password();
  if (password.isEmpty() && spreadSheet->OptionsProtection().Protected()) password = hxOfficeDefaultPassword();
  if (!password.isEmpty()) Encrypt(result, password);
  hxWipe(password);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Indexes of fonts, formats, cell formats and strings

int ThxSpreadSheetXLSWriter::FontIndex(ThxSpreadSheetFontHandle* AFont)
{
  if (!AFont) return 0;
  const auto it = FFontIndexes.constFind(AFont);
  if (it != FFontIndexes.constEnd()) return it.value();
  // Fonts 0 to 3 are the default font (four records) and BIFF has no font 4: the other fonts
  // are 5 and up.
  const int count = int(FFonts.size());
  const int index = count == 0 ? 0 : count + 4;
  FFonts.push_back(AFont);
  FFontIndexes.insert(AFont, index);
  return index;
}

int ThxSpreadSheetXLSWriter::FormatIndex(ThxSpreadSheetFormatHandle* AFormat)
{
  if (!AFormat) return 0;
  if (!SpreadSheet()->CellStyles().Formats().IsCustom(AFormat)) return std::clamp(AFormat->FormatCodeID(), 0, 163);
  const auto it = FFormatIndexes.constFind(AFormat);
  if (it != FFormatIndexes.constEnd()) return it.value();
  const int index = 164 + int(FCustomFormats.size());
  FCustomFormats.push_back(AFormat);
  FFormatIndexes.insert(AFormat, index);
  return index;
}

int ThxSpreadSheetXLSWriter::StyleIndex(ThxSpreadSheetCellStyleHandle* AStyle)
{
  if (!AStyle || AStyle == FDefaultStyle) return 15;
  const auto it = FStyleIndexes.constFind(AStyle);
  if (it != FStyleIndexes.constEnd()) return it.value();
  const int index = kFixedXFCount + int(FStyles.size());
  FStyles.push_back(AStyle);
  FStyleIndexes.insert(AStyle, index);
  FontIndex(AStyle->Font());
  FormatIndex(AStyle->DataFormat());
  return index;
}

int ThxSpreadSheetXLSWriter::StringIndex(const QString& AText)
{
  ++FStringCount;
  QString text = AText;
  if (text.size() > kMaxText) {
    WarnOnce(shxXLSTextCut);
    text.truncate(kMaxText);
  }
  const auto it = FTextIndexes.constFind(text);
  if (it != FTextIndexes.constEnd()) return it.value();
  const int index = int(FStrings.size());
  FStrings.append(text);
  FTextIndexes.insert(text, index);
  return index;
}

int ThxSpreadSheetXLSWriter::StringIndex(ThxSpreadSheetSharedString* AString)
{
  const auto it = FStringIndexes.constFind(AString);
  if (it != FStringIndexes.constEnd()) {
    ++FStringCount;
    return it.value();
  }
  const auto* formatted = AString && AString->Kind() == 1 ? static_cast<const ThxSpreadSheetFormattedSharedString*>(AString) : nullptr;
  if (!formatted || formatted->Runs().Count() == 0) {
    const int index = StringIndex(AString ? AString->Value() : QString());
    FStringIndexes.insert(AString, index);
    return index;
  }
  // A text with runs of its own fonts (run starts are counted from 1).
  ++FStringCount;
  QString text = AString->Value();
  if (text.size() > kMaxText) {
    WarnOnce(shxXLSTextCut);
    text.truncate(kMaxText);
  }
  std::vector<std::pair<int, int>> runs;
  const ThxSpreadSheetFormattedSharedStringRuns& items = formatted->Runs();
  for (int i = 0; i < items.Count(); ++i) {
    const int start = items.Items(i).StartIndex() - 1;
    if (start < 0 || start >= text.size()) continue;
    runs.emplace_back(start, FontIndex(items.Items(i).FontHandle()));
  }
  const int index = int(FStrings.size());
  FStrings.append(text);
  FStringRuns.insert(index, runs);
  FStringIndexes.insert(AString, index);
  return index;
}

int ThxSpreadSheetXLSWriter::GetColorIndex(TColor AColor, int ADefault) const
{
  if (IsNoColor(AColor)) return ADefault;
  const TColor rgb = hxColorToRGB(AColor);
  int best = 0;
  qint64 bestDistance = -1;
  for (int i = 0; i < FPalette.size(); ++i) {
    const TColor entry = hxColorToRGB(FPalette[i]);
    const qint64 r = hxGetRValue(rgb) - hxGetRValue(entry), g = hxGetGValue(rgb) - hxGetGValue(entry),
                 b = hxGetBValue(rgb) - hxGetBValue(entry);
    const qint64 distance = r * r + g * g + b * b;
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
      if (distance == 0) break;
    }
  }
  return best + 8;
}

int ThxSpreadSheetXLSWriter::GetSheetIndex(ThxObject* AView)
{
  for (std::size_t i = 0; i < FSheets.size(); ++i)
    if (static_cast<ThxObject*>(FSheets[i]) == AView) return int(i);
  return -1;
}

int ThxSpreadSheetXLSWriter::GetSheetRangeIndex(ThxObject* AFirst, ThxObject* ALast)
{
  int first = GetSheetIndex(AFirst), last = GetSheetIndex(ALast);
  if (first < 0 || last < 0) return -1;
  if (first > last) std::swap(first, last);
  if (first == last) return first;
  for (std::size_t i = 0; i < FSheetRanges.size(); ++i)
    if (FSheetRanges[i] == std::make_pair(first, last)) return int(FSheets.size() + i);
  if (FExternSheetWritten) return -1;
  FSheetRanges.emplace_back(first, last);
  return int(FSheets.size() + FSheetRanges.size() - 1);
}

int ThxSpreadSheetXLSWriter::GetExternalSheetIndex(ThxObject* ALink, const QString& ASheet)
{
  auto* link = dynamic_cast<ThxSpreadSheetExternalLink*>(ALink);
  const int sheet = link ? link->IndexOfSheet(ASheet) : -1;
  if (sheet < 0) return -1;
  auto book = std::find(FExternalBooks.begin(), FExternalBooks.end(), link);
  const int bookIndex = int(book - FExternalBooks.begin());
  const std::pair<int, int> entry(kExternalBook - bookIndex, sheet);
  for (std::size_t i = 0; i < FSheetRanges.size(); ++i)
    if (FSheetRanges[i] == entry) return int(FSheets.size() + i);
  if (FExternSheetWritten) return -1;
  if (book == FExternalBooks.end()) FExternalBooks.push_back(link);
  FSheetRanges.push_back(entry);
  return int(FSheets.size() + FSheetRanges.size() - 1);
}

// A SUPBOOK for each other workbook formulas read, with its sheets' names, and the values the
// workbook keeps of them (an XCT and its CRN records for each sheet, a CRN for each run of cells
// of a row).
void ThxSpreadSheetXLSWriter::WriteExternalBooks(ThxXLSRecordWriter& AWriter)
{
  for (ThxSpreadSheetExternalLink* link : FExternalBooks) {
    const auto& sheets = link->Sheets();
    QString path = QChar(1);
    for (QChar c : link->Target()) path += c == u'/' || c == u'\\' ? QChar(3) : c;
    AWriter.Begin(0x01AE);
    AWriter.Word(int(sheets.size()));
    AWriter.String(path.left(255));
    for (const auto& sheet : sheets) AWriter.String(sheet->Name().left(31));
    AWriter.End();
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      struct TValue {
        int Row, Column;
        Variant Value;
        ThxSpreadSheetFormulaErrorCode ErrorCode;
      };
      std::vector<TValue> values;
      sheets[i]->EnumCells([&](int ARow, int AColumn, const Variant& AValue, ThxSpreadSheetFormulaErrorCode AErrorCode) {
        if (ARow <= 0xFFFF && AColumn <= 0xFF) values.push_back({ARow, AColumn, AValue, AErrorCode});
      });
      std::vector<std::pair<std::size_t, std::size_t>> runs;
      for (std::size_t k = 0; k < values.size(); ++k)
        if (runs.empty() || values[k].Row != values[k - 1].Row || values[k].Column != values[k - 1].Column + 1 || k - runs.back().first >= 64)
          runs.emplace_back(k, k + 1);
        else
          runs.back().second = k + 1;
      AWriter.Begin(0x0059);
      AWriter.Word(int(runs.size()));
      AWriter.Word(int(i));
      AWriter.End();
      for (const auto& [first, end] : runs) {
        AWriter.Begin(0x005A);
        AWriter.Byte(values[end - 1].Column);
        AWriter.Byte(values[first].Column);
        AWriter.Word(values[first].Row);
        for (std::size_t k = first; k < end; ++k) {
          const TValue& value = values[k];
          if (value.ErrorCode != ecNone) {
            AWriter.Byte(0x10);
            AWriter.Byte(hxXLSErrorByte(value.ErrorCode));
            AWriter.Zeros(7);
          } else if (value.Value.IsString()) {
            AWriter.Byte(0x02);
            AWriter.String(value.Value.ToString().left(255));
          } else if (value.Value.IsBoolean()) {
            AWriter.Byte(0x04);
            AWriter.Byte(value.Value.ToBoolean() ? 1 : 0);
            AWriter.Zeros(7);
          } else if (value.Value.IsEmptyOrNull()) {
            AWriter.Byte(0x00);
            AWriter.Zeros(8);
          } else {
            AWriter.Byte(0x01);
            AWriter.Double(value.Value.ToDouble());
          }
        }
        AWriter.End();
      }
    }
  }
}

bool ThxSpreadSheetXLSWriter::GetAddInFunction(const QString& AName, int& ASheetIndex, int& ANameIndex)
{
  const auto entry = std::find(FSheetRanges.begin(), FSheetRanges.end(), std::make_pair(kAddInEntry, kAddInEntry));
  qsizetype name = FAddInFunctions.indexOf(AName);
  if (name < 0 || entry == FSheetRanges.end()) {
    if (FExternSheetWritten) return false;
    if (name < 0) {
      name = FAddInFunctions.size();
      FAddInFunctions.append(AName.left(255));
    }
    if (entry == FSheetRanges.end()) FSheetRanges.emplace_back(kAddInEntry, kAddInEntry);
  }
  const auto at = std::find(FSheetRanges.begin(), FSheetRanges.end(), std::make_pair(kAddInEntry, kAddInEntry));
  ASheetIndex = int(FSheets.size() + std::size_t(at - FSheetRanges.begin()));
  ANameIndex = int(name) + 1;
  return true;
}

int ThxSpreadSheetXLSWriter::GetDefinedNameIndex(const QString& ACaption, ThxObject* AScope)
{
  // The name of the scope, else the workbook's, else (a formula that names a local name of
  // another sheet without its sheet) the first of that caption.
  int global = 0, any = 0;
  for (std::size_t i = 0; i < FNames.size(); ++i) {
    if (FNames[i].Name->Caption().compare(ACaption, Qt::CaseInsensitive) != 0) continue;
    ThxSpreadSheetCustomView* scope = FNames[i].Name->Scope();
    if (scope && static_cast<ThxObject*>(scope) == AScope) return int(i) + 1;
    if (!scope && global == 0) global = int(i) + 1;
    if (any == 0) any = int(i) + 1;
  }
  return global ? global : any;
}

int ThxSpreadSheetXLSWriter::GetFunctionNameIndex(const QString& AName)
{
  int index = -1;
  for (int i = 0; i < FFunctionNames.size(); ++i)
    if (FFunctionNames[i] == AName) index = i;
  if (index < 0) {
    index = int(FFunctionNames.size());
    FFunctionNames.append(AName);
  }
  return int(FNames.size()) + FPrintNameCount + index + 1;
}

void ThxSpreadSheetXLSWriter::PrepareNames()
{
  ThxSpreadSheetDefinedNames& names = SpreadSheet()->DefinedNames();
  for (int i = 0; i < names.Count(); ++i) {
    ThxSpreadSheetDefinedName* name = names.GetName(i);
    if (!name->Formula()) continue;
    TName item;
    item.Name = name;
    item.Scope = name->Scope() ? GetSheetIndex(name->Scope()) : -1;
    if (name->Scope() && item.Scope < 0) continue;
    FNames.push_back(item);
  }
  for (ThxSpreadSheetTableView* sheet : FSheets) {
    const ThxSpreadSheetTableViewOptionsPrintSource& source = sheet->OptionsPrint().Source();
    if (source.Area().Assigned()) ++FPrintNameCount;
    if (source.RowsToRepeat().Assigned() || source.ColumnsToRepeat().Assigned()) ++FPrintNameCount;
  }
}

// ---------------------------------------------------------------------------------------------
// Workbook globals

void ThxSpreadSheetXLSWriter::WriteBOF(ThxXLSRecordWriter& AWriter, int AType)
{
  AWriter.Begin(0x0809);
  AWriter.Word(0x0600);
  AWriter.Word(AType);
  AWriter.Word(0x3267);
  AWriter.Word(0x80C9);
  AWriter.Integer(1);
  AWriter.Integer(0x00000606);
  AWriter.End();
}

void ThxSpreadSheetXLSWriter::WritePassword(ThxXLSRecordWriter& AWriter, const Ref<IhxSpreadSheetProtectionInfo>& AInfo, bool AProtected)
{
  if (!AInfo) return;
  quint16 key = 0;
  if (auto* standard = dynamic_cast<ThxSpreadSheetStandardProtectionInfo*>(AInfo.Get()))
    key = standard->KeyWord();
  else if (auto* custom = dynamic_cast<ThxSpreadSheetCustomProtectionInfo*>(AInfo.Get()); custom && !custom->Password().isEmpty())
    key = ThxSpreadSheetStandardProtectionInfo::Create(custom->Password())->KeyWord();
  else {
    // Only a strong hash is known: the protection stays, without a password.
    if (AProtected) WarnOnce(shxXLSStrongProtection);
    return;
  }
  if (key == 0) return;
  AWriter.Begin(0x0013);
  AWriter.Word(key);
  AWriter.End();
}

void ThxSpreadSheetXLSWriter::WriteFont(ThxXLSRecordWriter& AWriter, ThxSpreadSheetFontHandle* AFont)
{
  const TFontStyles style = AFont->Style();
  AWriter.Begin(0x0031);
  AWriter.Word(std::clamp(AFont->Size(), 1, 409) * 20);
  AWriter.Word((style.Contains(fsItalic) ? 0x02 : 0) | (style.Contains(fsStrikeOut) ? 0x08 : 0));
  AWriter.Word(GetColorIndex(AFont->Color(), 0x7FFF));
  AWriter.Word(style.Contains(fsBold) ? 700 : 400);
  AWriter.Word(AFont->Script() == fsSuperscript ? 1 : AFont->Script() == fsSubscript ? 2 : 0);
  AWriter.Byte(style.Contains(fsUnderline) ? 1 : 0);
  AWriter.Byte(0);
  AWriter.Byte(AFont->Charset() == 1 ? 0 : AFont->Charset());
  AWriter.Byte(0);
  AWriter.String(AFont->Name().left(255), true);
  AWriter.End();
}

void ThxSpreadSheetXLSWriter::WriteXF(ThxXLSRecordWriter& AWriter, ThxSpreadSheetCellStyleHandle* AStyle, bool AStyleXF, int AIndex,
                                      ThxXLSRecordWriter* AExtensions)
{
  ThxSpreadSheetCellStyles& pool = SpreadSheet()->CellStyles();
  const ThxSpreadSheetCellStates states = AStyle->States();
  AWriter.Begin(0x00E0);
  AWriter.Word(FontIndex(AStyle->Font()));
  AWriter.Word(FormatIndex(AStyle->DataFormat()));
  // Style XFs have no parent (0xFFF); cell XFs take style XF 0.
  // Bit 3 of a cell XF: its text was typed after an apostrophe (the quote prefix).
  AWriter.Word((states.Contains(csLocked) ? 0x01 : 0) | (states.Contains(csHidden) ? 0x02 : 0) |
               (!AStyleXF && states.Contains(csQuotePrefix) ? 0x08 : 0) | (AStyleXF ? 0xFFF4 : 0));
  // 6 is centred across the selection, 7 distributed.
  const ThxSpreadSheetDataAlignHorz align = AStyle->AlignHorz();
  const int horizontal = align == ssahDistributed ? 7 : align == ssahCenterContinuous ? 6 : std::clamp(int(align), 0, 5);
  AWriter.Byte(horizontal | (states.Contains(csWordWrap) ? 0x08 : 0) | (std::clamp(int(AStyle->AlignVert()), 0, 4) << 4));
  AWriter.Byte(std::clamp(AStyle->Rotation(), 0, 255));
  const int indent = std::clamp(FColumnWidthHelper->PixelsToSpacesNumber(AStyle->AlignHorzIndent()), 0, 15);
  AWriter.Byte(indent | (states.Contains(csShrinkToFit) ? 0x10 : 0));
  AWriter.Byte(AStyleXF ? 0 : 0xFC);
  const ThxSpreadSheetBordersHandle* borders = AStyle->Borders() ? AStyle->Borders() : pool.Borders().DefaultBorders();
  auto line = [&](TkxBorder ASide) { return borders->BorderIsAuto(ASide) ? 0 : LineStyle(borders->BorderStyle(ASide)); };
  auto color = [&](TkxBorder ASide) { return line(ASide) == 0 ? 0 : GetColorIndex(borders->BorderColor(ASide), 64); };
  AWriter.Word(line(bLeft) | (line(bRight) << 4) | (line(bTop) << 8) | (line(bBottom) << 12));
  // The diagonal lines: which of them (bit 14 down, bit 15 up), then their colour and style beside
  // the top and bottom borders'.
  const bool diagonals = borders->HasDiagonals();
  const int diagonalLine = diagonals ? LineStyle(borders->DiagonalStyle()) : 0;
  const int diagonalColor = diagonalLine == 0 ? 0 : GetColorIndex(borders->DiagonalColor(), 64);
  const int diagonalKinds = diagonalLine == 0 ? 0 : (borders->DiagonalDown() ? 1 : 0) | (borders->DiagonalUp() ? 2 : 0);
  AWriter.Word(color(bLeft) | (color(bRight) << 7) | (diagonalKinds << 14));
  const ThxSpreadSheetBrushHandle* brush = AStyle->Brush() ? AStyle->Brush() : pool.Brushes().DefaultBrush();
  int pattern = 0, foreground = 64, background = 65;
  if (brush->Style() != sscfsSolid || !IsNoColor(brush->BackgroundColor())) {
    pattern = FillPattern(brush->Style());
    if (brush->Style() == sscfsSolid) {
      // A solid fill's colour is the pattern colour in BIFF, the background in the model.
      foreground = GetColorIndex(brush->BackgroundColor(), 64);
    } else {
      foreground = GetColorIndex(brush->ForegroundColor(), 64);
      background = GetColorIndex(brush->BackgroundColor(), 65);
    }
  }
  AWriter.Integer(qint64(color(bTop)) | (qint64(color(bBottom)) << 7) | (qint64(diagonalColor) << 14) | (qint64(diagonalLine) << 21) |
                  (qint64(pattern) << 26));
  AWriter.Word(foreground | (background << 7));
  AWriter.End();

  // XFEXT: the exact colours that the palette's nearest ones do not show.
  std::vector<std::pair<int, TColor>> exact;
  auto keep = [&](int AType, TColor AColor, bool AUsed) {
    if (!AUsed || IsNoColor(AColor)) return;
    const TColor rgb = hxColorToRGB(AColor);
    if (hxColorToRGB(FPalette[GetColorIndex(AColor, 8) - 8]) != rgb) exact.emplace_back(AType, rgb);
  };
  if (pattern != 0) {
    if (brush->Style() == sscfsSolid)
      keep(4, brush->BackgroundColor(), true);
    else {
      keep(4, brush->ForegroundColor(), true);
      keep(5, brush->BackgroundColor(), true);
    }
  }
  keep(7, borders->BorderColor(bTop), line(bTop) != 0);
  keep(8, borders->BorderColor(bBottom), line(bBottom) != 0);
  keep(9, borders->BorderColor(bLeft), line(bLeft) != 0);
  keep(10, borders->BorderColor(bRight), line(bRight) != 0);
  keep(11, borders->DiagonalColor(), diagonalLine != 0);
  if (AStyle->Font()) keep(13, AStyle->Font()->Color(), true);
  // XFEXT and the checksum that guards it cover the first 4,050 XFs only.
  if (exact.empty() || !AExtensions || AIndex >= kMaxExtendedXFCount) return;
  AExtensions->Begin(0x087D);
  AExtensions->Word(0x087D);
  AExtensions->Zeros(10);
  AExtensions->Word(0);
  AExtensions->Word(AIndex);
  AExtensions->Word(0);
  AExtensions->Word(int(exact.size()));
  for (const auto& [type, rgb] : exact) {
    AExtensions->Word(type);
    AExtensions->Word(20);
    AExtensions->Word(2);  // an RGB colour
    AExtensions->Word(0);
    AExtensions->Integer(qint64(rgb) & 0xFFFFFF);
    AExtensions->Zeros(8);
  }
  AExtensions->End();
}

void ThxSpreadSheetXLSWriter::WriteGlobals(ThxXLSRecordWriter& AWriter, const std::vector<qint64>& ASheetSizes,
                                           std::vector<qint64>& ABoundSheets)
{
  (void)ASheetSizes;
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  // The name formulas first: they may ask for more function names.
  for (TName& name : FNames) {
    // Written as seen from A1, as BIFF8 holds names.
    const std::unique_ptr<ThxSpreadSheetDefinedNameFormula> fromOrigin = name.Name->FormulaFromOrigin();
    auto* formula = dynamic_cast<ThxSpreadSheetCustomFormula*>(&(fromOrigin ? fromOrigin.get() : name.Name->Formula())->Formula());
    QString reason;
    ThxXLSFormulaWriter writer(this, false);
    if (!formula || !writer.Write(*formula, name.Tokens, name.Extra, reason)) {
      Warning(shxXLSNameNotSaved, {name.Name->Caption(), formula ? reason : QStringLiteral("no formula")});
      // A reference error keeps the name.
      name.Tokens = QByteArray("\x1C\x17", 2);
      name.Extra.clear();
    } else if (!writer.LostReference().isEmpty())
      Warning(shxXLSNameReferenceLost, {name.Name->Caption(), writer.LostReference()});
  }
  WriteBOF(AWriter, 0x0005);
  QString password = spreadSheet->Password();
  if (password.isEmpty() && spreadSheet->OptionsProtection().Protected()) password = hxOfficeDefaultPassword();
  if (!password.isEmpty()) {
    // Filled by Encrypt once the stream is complete: 1 (RC4), 1, and the encryptor's 48 bytes.
    AWriter.Begin(0x002F);
    AWriter.Zeros(54);
    AWriter.End();
  }
  hxWipe(password);
  AWriter.Begin(0x0042);  // CODEPAGE: UTF-16
  AWriter.Word(1200);
  AWriter.End();
  AWriter.Begin(0x013D);  // TABID
  for (std::size_t i = 0; i < FSheets.size(); ++i) {
    // More than 4,112 sheets go on in CONTINUE records.
    if (AWriter.Room() < 2) AWriter.Continue();
    AWriter.Word(int(i) + 1);
  }
  AWriter.End();
  ThxSpreadSheetWorkbookProtectionOptions& protection = spreadSheet->OptionsProtection();
  AWriter.Begin(0x0012);
  AWriter.Word(protection.Protected() ? 1 : 0);
  AWriter.End();
  WritePassword(AWriter, protection.ProtectionInfo(), protection.Protected());
  AWriter.Begin(0x003D);  // WINDOW1
  AWriter.Word(0);
  AWriter.Word(0);
  AWriter.Word(16000);
  AWriter.Word(12000);
  const ThxSpreadSheetOptionsView& view = spreadSheet->OptionsView();
  AWriter.Word((view.HorizontalScrollBar() ? 0x08 : 0) | (view.VerticalScrollBar() ? 0x10 : 0) | (view.SheetTabs() ? 0x20 : 0));
  AWriter.Word(std::max(0, spreadSheet->ActiveSheetIndex()));
  AWriter.Word(0);
  AWriter.Word(1);
  AWriter.Word(600);
  AWriter.End();
  AWriter.Begin(0x0022);
  AWriter.Word(view.ActualDateTimeSystem() == dts1904 ? 1 : 0);
  AWriter.End();
  const ThxSpreadSheetOptionsBehavior& behavior = spreadSheet->OptionsBehavior();
  (void)behavior;

  // The XFs first fix every font and format they use.
  ThxXLSRecordWriter xfs, extensions;
  for (int i = 0; i < kFixedXFCount; ++i) WriteXF(xfs, FDefaultStyle, i != 15, i, i == 15 ? &extensions : nullptr);
  for (std::size_t i = 0; i < FStyles.size(); ++i) WriteXF(xfs, FStyles[i], false, kFixedXFCount + int(i), &extensions);
  // Fonts 0 to 3 are the default font; the others follow from font 5.
  ThxSpreadSheetFontHandle* defaultFont = FFonts.front();
  for (int i = 0; i < 4; ++i) WriteFont(AWriter, defaultFont);
  for (std::size_t i = 1; i < FFonts.size(); ++i) WriteFont(AWriter, FFonts[i]);
  for (std::size_t i = 0; i < FCustomFormats.size(); ++i) {
    AWriter.Begin(0x041E);
    AWriter.Word(164 + int(i));
    AWriter.String(FCustomFormats[i]->FormatCode().left(255));
    AWriter.End();
  }
  AWriter.Bytes(xfs.Data());
  if (!extensions.Data().isEmpty()) {
    // XFCRC: the count of XFs the XFEXT records may name and the checksum of their data, by which
    // a reader sees that no other program changed the XFs since.
    ThxMsoCrc32Compute checksum;
    int count = 0;
    const QByteArray& data = xfs.Data();
    for (qsizetype at = 0; at + 4 <= data.size() && count < kMaxExtendedXFCount; ++count) {
      const int size = quint8(data[at + 2]) | (quint8(data[at + 3]) << 8);
      checksum.Add(data.constData() + at + 4, size);
      at += 4 + size;
    }
    AWriter.Begin(0x087C);
    AWriter.Word(0x087C);
    AWriter.Zeros(10);
    AWriter.Word(0);
    AWriter.Word(count);
    AWriter.Integer(checksum.Value());
    AWriter.End();
    AWriter.Bytes(extensions.Data());
  }
  // The built-in "Normal" style on XF 0.
  AWriter.Begin(0x0293);
  AWriter.Word(0x8000);
  AWriter.Byte(0);
  AWriter.Byte(0xFF);
  AWriter.End();
  AWriter.Begin(0x0092);
  AWriter.Word(int(FPalette.size()));
  for (TColor color : FPalette) AWriter.Integer(qint64(hxColorToRGB(color)) & 0xFFFFFF);
  AWriter.End();
  for (ThxSpreadSheetTableView* sheet : FSheets) {
    ABoundSheets.push_back(AWriter.Position());
    AWriter.Begin(0x0085);
    AWriter.Integer(0);
    AWriter.Byte(sheet->Visible() ? 0 : 1);
    AWriter.Byte(0);
    AWriter.String(sheet->Caption().left(31), true);
    AWriter.End();
  }
  // The workbook's own supporting book and one EXTERNSHEET entry per sheet.
  AWriter.Begin(0x01AE);
  AWriter.Word(int(FSheets.size()));
  AWriter.Word(0x0401);
  AWriter.End();
  if (!FAddInFunctions.isEmpty()) {
    // The add-in's supporting book and its functions' names, each with the #REF! formula other
    // programs write for them.
    AWriter.Begin(0x01AE);
    AWriter.Word(1);
    AWriter.Word(0x3A01);
    AWriter.End();
    for (const QString& function : FAddInFunctions) {
      AWriter.Begin(0x0023);
      AWriter.Word(0);
      AWriter.Integer(0);
      AWriter.String(function, true);
      AWriter.Word(2);
      AWriter.Byte(0x1C);
      AWriter.Byte(0x17);
      AWriter.End();
    }
  }
  WriteExternalBooks(AWriter);
  AWriter.Begin(0x0017);
  AWriter.Word(int(FSheets.size() + FSheetRanges.size()));
  // Many sheets go on in CONTINUE records, each entry whole in one of them.
  for (std::size_t i = 0; i < FSheets.size(); ++i) {
    if (AWriter.Room() < 6) AWriter.Continue();
    AWriter.Word(0);
    AWriter.Word(int(i));
    AWriter.Word(int(i));
  }
  const int firstExternalBook = FAddInFunctions.isEmpty() ? 1 : 2;
  for (const auto& [first, last] : FSheetRanges) {
    if (AWriter.Room() < 6) AWriter.Continue();
    if (first <= kExternalBook) {
      AWriter.Word(firstExternalBook + (kExternalBook - first));
      AWriter.Word(last);
      AWriter.Word(last);
      continue;
    }
    const bool addIn = first == kAddInEntry;
    AWriter.Word(addIn ? 1 : 0);
    AWriter.Word(addIn ? 0xFFFE : first);
    AWriter.Word(addIn ? 0xFFFE : last);
  }
  AWriter.End();
  FExternSheetWritten = true;
  WriteNames(AWriter);
  if (FDrawingWriter->HasDrawings()) WriteContinued(AWriter, 0x00EB, FDrawingWriter->DrawingGroup());
  WriteSharedStrings(AWriter);
  AWriter.Record(0x000A);
}

void ThxSpreadSheetXLSWriter::WriteNames(ThxXLSRecordWriter& AWriter)
{
  auto name = [&](int AFlags, const QString& AText, bool ABuiltIn, int AScope, const QByteArray& ATokens, const QByteArray& AExtra) {
    AWriter.Begin(0x0018);
    AWriter.Word(AFlags);
    AWriter.Byte(0);
    AWriter.Byte(ABuiltIn ? 1 : int(AText.size()));
    AWriter.Word(int(ATokens.size()));
    AWriter.Word(0);
    AWriter.Word(AScope + 1);
    AWriter.Zeros(4);
    if (ABuiltIn) {
      AWriter.Byte(0);
      AWriter.Byte(AText.at(0).unicode());
    } else {
      const bool compressed = ThxXLSRecordWriter::IsCompressible(AText);
      AWriter.Byte(compressed ? 0 : 1);
      for (QChar c : AText)
        if (compressed)
          AWriter.Byte(c.unicode());
        else
          AWriter.Word(c.unicode());
    }
    AWriter.Bytes(ATokens);
    AWriter.Bytes(AExtra);
    AWriter.End();
  };
  for (const TName& item : FNames)
    name(item.Name->Hidden() ? 0x0001 : 0, item.Name->Caption().left(255), false, item.Scope, item.Tokens, item.Extra);
  // The print areas and print titles: built-in names of their sheets.
  auto area3D = [](ThxXLSRecordWriter& ATokens, int ASheet, const TRect& AArea) {
    const TRect area = Clamp(AArea);
    ATokens.Byte(0x3B);
    ATokens.Word(ASheet);
    ATokens.Word(area.Top);
    ATokens.Word(area.Bottom);
    ATokens.Word(area.Left);
    ATokens.Word(area.Right);
  };
  for (std::size_t i = 0; i < FSheets.size(); ++i) {
    const ThxSpreadSheetTableViewOptionsPrintSource& source = FSheets[i]->OptionsPrint().Source();
    if (source.Area().Assigned()) {
      ThxXLSRecordWriter tokens;
      area3D(tokens, int(i), source.Area().Rect());
      name(0x0020, QString(QChar(6)), true, int(i), tokens.Data(), {});
    }
    if (source.RowsToRepeat().Assigned() || source.ColumnsToRepeat().Assigned()) {
      ThxXLSRecordWriter tokens;
      int parts = 0;
      if (source.ColumnsToRepeat().Assigned()) {
        TRect area = source.ColumnsToRepeat().Rect();
        area.Top = 0;
        area.Bottom = hxXLSMaxRow;
        area3D(tokens, int(i), area);
        ++parts;
      }
      if (source.RowsToRepeat().Assigned()) {
        TRect area = source.RowsToRepeat().Rect();
        area.Left = 0;
        area.Right = hxXLSMaxColumn;
        area3D(tokens, int(i), area);
        ++parts;
      }
      if (parts == 2) tokens.Byte(0x10);
      name(0x0020, QString(QChar(7)), true, int(i), tokens.Data(), {});
    }
  }
  // Functions BIFF8 has no number for: hidden function names (the later versions' own
  // functions flagged as such).
  for (const QString& function : FFunctionNames) {
    const bool future = function.startsWith(QStringLiteral("_xlfn."), Qt::CaseInsensitive);
    name(0x0001 | 0x0002 | (future ? 0x1000 : 0), function.left(255), false, -1, {}, {});
  }
  for (const TName& item : FNames) {
    if (item.Name->Comment().isEmpty()) continue;
    AWriter.Begin(0x0894);
    AWriter.Word(0x0894);
    AWriter.Word(0);
    AWriter.Zeros(8);
    const QString caption = item.Name->Caption().left(255);
    const QString comment = item.Name->Comment().left(255);
    AWriter.Word(int(caption.size()));
    AWriter.Word(int(comment.size()));
    AWriter.Byte(1);
    for (QChar c : caption) AWriter.Word(c.unicode());
    AWriter.Byte(1);
    for (QChar c : comment) AWriter.Word(c.unicode());
    AWriter.End();
  }
}

void ThxSpreadSheetXLSWriter::WriteSharedStrings(ThxXLSRecordWriter& AWriter)
{
  if (FStrings.isEmpty()) return;
  // Every bucket's first string: its stream position and offset in its record, for readers that
  // seek. Eight strings a bucket, more when there are so many that EXTSST would pass one record.
  const int perBucket = std::max<int>(8, int((FStrings.size() + 1023) / 1024));
  std::vector<std::pair<qint64, int>> buckets;
  AWriter.Begin(0x00FC);
  AWriter.Integer(std::max<qint64>(FStringCount, FStrings.size()));
  AWriter.Integer(FStrings.size());
  for (int i = 0; i < FStrings.size(); ++i) {
    const QString& text = FStrings[i];
    const int width = ThxXLSRecordWriter::IsCompressible(text) ? 1 : 2;
    const auto runs = FStringRuns.constFind(i);
    if (AWriter.Room() < 3 + width + (runs != FStringRuns.constEnd() ? 2 : 0)) AWriter.Continue();
    if (i % perBucket == 0) buckets.emplace_back(AWriter.Position(), int(AWriter.Position() - AWriter.RecordStart()));
    if (runs == FStringRuns.constEnd()) {
      AWriter.ContinuedString(text);
      continue;
    }
    AWriter.ContinuedString(text, int(runs->size()));
    // The runs go on in CONTINUE records as they come, without option bytes.
    for (const auto& [start, font] : *runs) {
      if (AWriter.Room() < 4) AWriter.Continue();
      AWriter.Word(start);
      AWriter.Word(font);
    }
  }
  AWriter.End();
  AWriter.Begin(0x00FF);
  AWriter.Word(perBucket);
  for (const auto& [position, offset] : buckets) {
    AWriter.Integer(position);
    AWriter.Word(offset);
    AWriter.Word(0);
  }
  AWriter.End();
}

// ---------------------------------------------------------------------------------------------
// Sheets

void ThxSpreadSheetXLSWriter::WriteSheet(ThxXLSRecordWriter& AWriter, ThxSpreadSheetTableView* AView)
{
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  // The sheet's dimensions give the last used column and row; the first ones are looked up here.
  const TRect dimensions = AView->Dimensions();
  const bool empty = dimensions.Right < 0 || dimensions.Bottom < 0;
  if (!empty && (dimensions.Right > hxXLSMaxColumn || dimensions.Bottom > hxXLSMaxRow)) Warning(shxXLSBeyondGrid, {AView->Caption()});
  TRect used(0, 0, -1, -1);
  if (!empty) {
    used = TRect(hxXLSMaxColumn, hxXLSMaxRow, std::min(dimensions.Right, hxXLSMaxColumn), std::min(dimensions.Bottom, hxXLSMaxRow));
    for (ThxSpreadSheetTableRow* row = AView->Rows().First(); row && row->Index() <= hxXLSMaxRow;
         row = static_cast<ThxSpreadSheetTableRow*>(row->Next()))
      if (row->HasCells()) {
        used.Top = std::min(used.Top, row->Index());
        used.Left = std::min(used.Left, row->Cells()->ItemAt(0)->ColumnIndex());
      }
    if (used.Left > used.Right || used.Top > used.Bottom) used = TRect(0, 0, used.Right, used.Bottom);
  }
  WriteBOF(AWriter, 0x0010);
  const ThxSpreadSheetOptionsBehavior& behavior = spreadSheet->OptionsBehavior();
  AWriter.Begin(0x000D);
  AWriter.Word(behavior.AutomaticCalculation() ? 1 : 0);
  AWriter.End();
  AWriter.Begin(0x000C);
  AWriter.Word(behavior.IterativeCalculationMaxCount() > 0 ? std::min(behavior.IterativeCalculationMaxCount(), 32767) : 100);
  AWriter.End();
  AWriter.Begin(0x000F);
  AWriter.Word(spreadSheet->OptionsView().R1C1Reference() ? 0 : 1);
  AWriter.End();
  AWriter.Begin(0x0011);
  AWriter.Word(behavior.IterativeCalculation() ? 1 : 0);
  AWriter.End();
  WritePageSetup(AWriter, AView, used);
  // GUTS: the outline levels of rows and columns.
  auto levels = [](ThxSpreadSheetTableItems& AItems) {
    int result = 0;
    for (ThxSpreadSheetTableItem* item = AItems.First(); item; item = item->Next())
      if (ThxSpreadSheetTableItemGroup* group = AItems.Groups().Find(item->Index(), true)) result = std::max(result, group->Level() + 1);
    return std::min(result, 7);
  };
  const int rowLevels = levels(AView->Rows()), columnLevels = levels(AView->Columns());
  AWriter.Begin(0x0080);
  AWriter.Word(rowLevels > 0 ? (rowLevels + 1) * 14 - 4 : 0);
  AWriter.Word(columnLevels > 0 ? (columnLevels + 1) * 14 - 4 : 0);
  AWriter.Word(rowLevels > 0 ? rowLevels + 1 : 0);
  AWriter.Word(columnLevels > 0 ? columnLevels + 1 : 0);
  AWriter.End();
  AWriter.Begin(0x0225);
  AWriter.Word(0);
  AWriter.Word(int(std::lround(ThxValueUnitsHelper::PixelsToPoints(AView->Rows().DefaultSize()) * 20)));
  AWriter.End();
  const ThxSpreadSheetTableViewOptionsPrintPage& page = AView->OptionsPrint().Page();
  AWriter.Begin(0x0081);
  AWriter.Word(0x0401 | (page.ScaleMode() == oppsmFitToPage ? 0x100 : 0) |
               (AView->Rows().Groups().ExpandButtonPosition() == gebpGroupFinish ? 0x40 : 0) |
               (AView->Columns().Groups().ExpandButtonPosition() == gebpGroupFinish ? 0x80 : 0));
  AWriter.End();
  ThxSpreadSheetSheetProtectionOptions& protection = AView->OptionsProtection();
  if (protection.Protected()) {
    AWriter.Begin(0x0012);
    AWriter.Word(1);
    AWriter.End();
    WritePassword(AWriter, protection.ProtectionInfo(), true);
  }
  const int digit = std::max(1, FColumnWidthHelper->MaxDigitWidth());
  const int defaultWidth = AView->Columns().DefaultSize();
  AWriter.Begin(0x0055);
  AWriter.Word(std::clamp(int(std::lround(double(defaultWidth) / (digit + 1))), 0, 255));
  AWriter.End();
  WriteColumns(AWriter, AView);
  AWriter.Begin(0x0099);
  AWriter.Word(std::clamp(int(std::lround(defaultWidth * 256.0 / digit)), 0, 65535));
  AWriter.End();
  AWriter.Begin(0x0200);
  AWriter.Integer(empty ? 0 : used.Top);
  AWriter.Integer(empty ? 0 : used.Bottom + 1);
  AWriter.Word(empty ? 0 : used.Left);
  AWriter.Word(empty ? 0 : used.Right + 1);
  AWriter.Word(0);
  AWriter.End();
  WriteRows(AWriter, AView, used);
  WriteCells(AWriter, AView);
  WriteContainers(AWriter, AView);
  WriteWindow(AWriter, AView);
  WriteMergedCells(AWriter, AView);
  WriteConditionalFormats(AWriter, AView);
  WriteHyperlinks(AWriter, AView);
  // FEATHDR: what a protected sheet still allows.
  AWriter.Begin(hxXLSFeatureHeaderRecord);
  AWriter.Word(hxXLSFeatureHeaderRecord);
  AWriter.Word(0);
  AWriter.Zeros(8);
  AWriter.Word(hxXLSProtectionFeature);
  AWriter.Byte(1);
  AWriter.Integer(-1);
  quint32 allowed = 0;
  for (const auto& [bit, permission] : hxXLSProtectionFeatureBits)
    if (protection.GetPermission(permission)) allowed |= 1u << bit;
  AWriter.Integer(allowed);
  AWriter.End();
  AWriter.Record(0x000A);
}

void ThxSpreadSheetXLSWriter::WritePageSetup(ThxXLSRecordWriter& AWriter, ThxSpreadSheetTableView* AView, const TRect& AUsed)
{
  const ThxSpreadSheetTableViewOptionsPrint& print = AView->OptionsPrint();
  const ThxSpreadSheetTableViewOptionsPrintPage& page = print.Page();
  const ThxSpreadSheetTableViewOptionsPrintPrinting& printing = print.Printing();
  auto boolean = [&](quint16 AID, ThxDefaultBoolean AValue) {
    if (AValue == bDefault) return;
    AWriter.Begin(AID);
    AWriter.Word(AValue == bTrue ? 1 : 0);
    AWriter.End();
  };
  boolean(0x002A, print.Source().Headers());
  boolean(0x002B, print.Source().GridLines());
  auto breaks = [&](quint16 AID, const ThxSpreadSheetTableViewOptionsPrintPagination::TBreaks& ABreaks, int AMax, int AEnd) {
    std::vector<int> items;
    for (const auto item : ABreaks)
      if (int(item) >= 0 && int(item) <= AMax) items.push_back(int(item));
    if (items.empty()) return;
    AWriter.Begin(AID);
    AWriter.Word(int(std::min<std::size_t>(items.size(), 1026)));
    for (std::size_t i = 0; i < items.size() && i < 1026; ++i) {
      AWriter.Word(items[i]);
      AWriter.Word(0);
      AWriter.Word(AEnd);
    }
    AWriter.End();
  };
  breaks(0x001B, print.Pagination().RowPageBreaks(), hxXLSMaxRow, hxXLSMaxColumn);
  breaks(0x001A, print.Pagination().ColumnPageBreaks(), hxXLSMaxColumn, hxXLSMaxRow);
  (void)AUsed;
  auto headerFooter = [&](quint16 AID, const auto& AText) {
    ThxSpreadSheetHeaderFooterSections sections{AText.LeftSection(), AText.CenterSection(), AText.RightSection()};
    const QString text = ThxSpreadSheetHeaderFooterHelper::Build(sections).left(255);
    if (text.isEmpty()) return;
    AWriter.Begin(AID);
    AWriter.String(text);
    AWriter.End();
  };
  headerFooter(0x0014, print.HeaderFooter().CommonHeader());
  headerFooter(0x0015, print.HeaderFooter().CommonFooter());
  boolean(0x0083, printing.HorizontalCentered());
  boolean(0x0084, printing.VerticalCentered());
  const auto& margins = page.Margins();
  if (margins.Assigned()) {
    const std::pair<quint16, double> items[] = {{0x0026, margins.Left()}, {0x0027, margins.Right()}, {0x0028, margins.Top()}, {0x0029, margins.Bottom()}};
    for (const auto& [id, value] : items) {
      AWriter.Begin(id);
      AWriter.Double(value);
      AWriter.End();
    }
  }
  // SETUP: the printer fields are flagged not valid unless the page says something of them.
  const bool printerFields = page.Paper().Assigned() || page.Orientation() != oppoDefault || page.Scale() != 100 || printing.Copies() > 1;
  AWriter.Begin(0x00A1);
  AWriter.Word(page.Paper().Assigned() ? page.Paper().SizeID() : 0);
  AWriter.Word(std::clamp(page.Scale(), 10, 400));
  AWriter.Word(int(std::min<quint32>(page.FirstPageNumber(), 65535)));
  AWriter.Word(int(std::min<quint32>(page.FitToWidth(), 32767)));
  AWriter.Word(int(std::min<quint32>(page.FitToHeight(), 32767)));
  int flags = 0;
  if (printing.PageOrder() == opppOverThenDown) flags |= 0x01;
  if (page.Orientation() != oppoLandscape) flags |= 0x02;
  if (!printerFields) flags |= 0x04;
  if (printing.BlackAndWhite() == bTrue) flags |= 0x08;
  if (printing.Draft() == bTrue) flags |= 0x10;
  if (page.FirstPageNumber() > 0) flags |= 0x80;
  AWriter.Word(flags);
  AWriter.Word(0);
  AWriter.Word(0);
  AWriter.Double(margins.Header());
  AWriter.Double(margins.Footer());
  AWriter.Word(int(std::clamp<quint32>(printing.Copies(), 1, 32767)));
  AWriter.End();
}

void ThxSpreadSheetXLSWriter::WriteColumns(ThxXLSRecordWriter& AWriter, ThxSpreadSheetTableView* AView)
{
  ThxSpreadSheetTableColumns& columns = AView->Columns();
  ThxSpreadSheetTableItemGroups& groups = columns.Groups();
  const int digit = std::max(1, FColumnWidthHelper->MaxDigitWidth());
  // A run covers adjacent columns with equal settings only.
  ThxSpreadSheetTableItem* item = columns.First();
  while (item && item->Index() <= hxXLSMaxColumn) {
    ThxSpreadSheetTableItem* last = item;
    ThxSpreadSheetTableItemGroup* group = groups.Find(item->Index(), true);
    for (ThxSpreadSheetTableItem* next = item->Next(); next && next->Index() == last->Index() + 1 && next->Index() <= hxXLSMaxColumn;
         next = next->Next()) {
      if (next->Size() != item->Size() || next->Visible() != item->Visible() || next->StyleHandle() != item->StyleHandle() ||
          groups.Find(next->Index(), true) != group)
        break;
      last = next;
    }
    int flags = item->Visible() ? 0 : 0x01;
    if (group) flags |= ((group->Level() + 1) & 7) << 8;
    // The collapsed flag stands on the column after a collapsed group.
    if (item->Index() > 0)
      if (ThxSpreadSheetTableItemGroup* before = groups.Find(item->Index() - 1, true); before && before != group && !before->Expanded())
        flags |= 0x1000;
    const int size = item->DefaultSize() ? columns.DefaultSize() : item->Visible() ? item->Size() : item->CustomSize();
    AWriter.Begin(0x007D);
    AWriter.Word(item->Index());
    AWriter.Word(last->Index());
    AWriter.Word(std::clamp(int(std::lround(size * 256.0 / digit)), 0, 65535));
    AWriter.Word(StyleIndex(item->StyleHandle()));
    AWriter.Word(flags);
    AWriter.Word(0);
    AWriter.End();
    item = last->Next();
  }
}

void ThxSpreadSheetXLSWriter::WriteRows(ThxXLSRecordWriter& AWriter, ThxSpreadSheetTableView* AView, const TRect& AUsed)
{
  (void)AUsed;
  ThxSpreadSheetTableRows& rows = AView->Rows();
  ThxSpreadSheetTableItemGroups& groups = rows.Groups();
  for (ThxSpreadSheetTableRow* row = rows.First(); row && row->Index() <= hxXLSMaxRow; row = static_cast<ThxSpreadSheetTableRow*>(row->Next())) {
    const int index = row->Index();
    const ThxSpreadSheetTableRowCells& cells = *row->Cells();
    int first = 0, last = 0;
    if (cells.Count() > 0) {
      first = std::min(cells.ItemAt(0)->ColumnIndex(), hxXLSMaxColumn);
      last = std::min(cells.ItemAt(cells.Count() - 1)->ColumnIndex(), hxXLSMaxColumn) + 1;
    }
    int flags = 0x0100;
    ThxSpreadSheetTableItemGroup* group = groups.Find(index, true);
    if (group) flags |= (group->Level() + 1) & 7;
    if (index > 0)
      if (ThxSpreadSheetTableItemGroup* before = groups.Find(index - 1, true); before && before != group && !before->Expanded()) flags |= 0x10;
    if (!row->Visible()) flags |= 0x20;
    if (!row->DefaultSize()) flags |= 0x40;
    ThxSpreadSheetCellStyleHandle* style = row->StyleHandle();
    if (style && style != FDefaultStyle) flags |= 0x80;
    const int size = row->DefaultSize() ? rows.DefaultSize() : row->Visible() ? row->Size() : row->CustomSize();
    AWriter.Begin(0x0208);
    AWriter.Word(index);
    AWriter.Word(first);
    AWriter.Word(last);
    AWriter.Word(std::clamp(int(std::lround(ThxValueUnitsHelper::PixelsToPoints(size) * 20)), 0, 8192));
    AWriter.Integer(0);
    AWriter.Word(flags);
    AWriter.Word((flags & 0x80) ? StyleIndex(style) : 15);
    AWriter.End();
  }
}

void ThxSpreadSheetXLSWriter::WriteCells(ThxXLSRecordWriter& AWriter, ThxSpreadSheetTableView* AView)
{
  ThxSpreadSheetTableRows& rows = AView->Rows();
  FWrittenArrayAnchors.clear();
  // The sheets take 80 % of the progress, each its share, its rows within it.
  const qint64 lastRow = std::max<qint64>(1, std::min<qint64>(hxXLSMaxRow, rows.Last() ? rows.Last()->Index() : 0));
  const qint64 sheetCount = qint64(std::max<std::size_t>(FSheets.size(), 1));
  int reported = -1;
  for (ThxSpreadSheetTableRow* row = rows.First(); row && row->Index() <= hxXLSMaxRow; row = static_cast<ThxSpreadSheetTableRow*>(row->Next())) {
    const int percent = int((qint64(FProgressSheet) * 80 + 80 * qint64(row->Index()) / lastRow) / sheetCount);
    if (percent != reported) DoProgress(reported = percent);
    const ThxSpreadSheetTableRowCells& cells = *row->Cells();
    for (int i = 0; i < cells.Count(); ++i) {
      ThxSpreadSheetCell* cell = cells.ItemAt(i);
      if (cell->ColumnIndex() > hxXLSMaxColumn) break;
      WriteCell(AWriter, AView, cell);
    }
  }
}

void ThxSpreadSheetXLSWriter::WriteCell(ThxXLSRecordWriter& AWriter, ThxSpreadSheetTableView* AView, ThxSpreadSheetCell* ACell)
{
  const int row = ACell->RowIndex(), column = ACell->ColumnIndex();
  TRect area;
  const int xf = StyleIndex(ACell->StyleHandle());
  // The cells of an array formula other than its first point at it.
  if (AView->FindArrayFormula(row, column, area) == 2 && WriteArrayFormulaPart(AWriter, ACell, area, xf)) return;
  auto header = [&](quint16 AID) {
    AWriter.Begin(AID);
    AWriter.Word(row);
    AWriter.Word(column);
    AWriter.Word(xf);
  };
  switch (ACell->DataType()) {
    case cdtBlank:
      header(0x0201);
      break;
    case cdtBoolean:
    case cdtError: {
      const bool isError = ACell->DataType() == cdtError;
      header(0x0205);
      AWriter.Word(ErrorOrBoolean(isError, isError ? hxXLSErrorByte(ACell->AsError()) : (ACell->AsBoolean() ? 1 : 0)));
      break;
    }
    case cdtString:
      header(0x00FD);
      AWriter.Integer(StringIndex(ACell->AsSharedString()));
      break;
    case cdtFormula:
      if (WriteFormula(AWriter, AView, ACell, xf)) return;
      [[fallthrough]];
    default: {
      const double value = ACell->AsFloat();
      header(0x0203);
      AWriter.Double(std::isfinite(value) ? value : 0.0);
      break;
    }
  }
  AWriter.End();
}

bool ThxSpreadSheetXLSWriter::WriteFormula(ThxXLSRecordWriter& AWriter, ThxSpreadSheetTableView* AView, ThxSpreadSheetCell* ACell, int AXF)
{
  (void)AView;
  ThxSpreadSheetFormula* formula = ACell->AsFormula();
  auto* engine = formula ? dynamic_cast<ThxSpreadSheetCustomFormula*>(&formula->Formula()) : nullptr;
  const int row = ACell->RowIndex(), column = ACell->ColumnIndex();
  QByteArray tokens, extra;
  QString reason;
  ThxXLSFormulaWriter writer(this, true);
  bool written = engine && writer.Write(*engine, tokens, extra, reason);
  if (written && !writer.LostReference().isEmpty()) Warning(shxXLSReferenceLost, {ACell->GetReference(), writer.LostReference()});
  // FORMULA (or ARRAY) holds the tokens in one record.
  if (written && 22 + tokens.size() + extra.size() > ThxXLSRecordWriter::MaxRecordSize) {
    written = false;
    reason = QStringLiteral("longer than one record");
  }
  const Variant value = formula ? formula->ActualValue() : Variant();
  const ThxSpreadSheetFormulaErrorCode error = formula ? formula->ActualErrorCode() : ecNone;
  auto result = [&](quint16 AID) {
    AWriter.Begin(AID);
    AWriter.Word(row);
    AWriter.Word(column);
    AWriter.Word(AXF);
  };
  if (!written) {
    Warning(shxXLSFormulaNotSaved, {ACell->GetReference(), engine ? reason : QStringLiteral("no formula")});
    // The result stays as a value.
    if (error != ecNone) {
      result(0x0205);
      AWriter.Word(ErrorOrBoolean(true, hxXLSErrorByte(error)));
    } else if (value.IsBoolean()) {
      result(0x0205);
      AWriter.Word(ErrorOrBoolean(false, value.ToBoolean() ? 1 : 0));
    } else if (value.IsString()) {
      result(0x00FD);
      AWriter.Integer(StringIndex(value.ToString()));
    } else {
      const double number = value.IsNumeric() ? value.ToDouble() : 0.0;
      result(0x0203);
      AWriter.Double(std::isfinite(number) ? number : 0.0);
    }
    AWriter.End();
    return true;
  }
  const bool isArray = formula->IsArrayFormula();
  result(0x0006);
  QString text;
  bool hasText = false;
  // An array formula's first cell holds the array's first value.
  WriteFormulaResult(AWriter, value, error, text, hasText);
  AWriter.Word(0x0003);
  AWriter.Integer(0);
  if (isArray) {
    // The first cell points at the ARRAY record that holds the formula.
    AWriter.Word(5);
    AWriter.Byte(0x01);
    AWriter.Word(row);
    AWriter.Word(column);
    AWriter.End();
    const TRect area = formula->ArrayFormulaArea();
    const int rows = std::max(1, area.Bottom - area.Top + 1), columns = std::max(1, area.Right - area.Left + 1);
    AWriter.Begin(0x0221);
    AWriter.Word(row);
    AWriter.Word(std::min(row + rows - 1, hxXLSMaxRow));
    AWriter.Byte(column);
    AWriter.Byte(std::min(column + columns - 1, hxXLSMaxColumn));
    AWriter.Word(0x0003);
    AWriter.Integer(0);
    FWrittenArrayAnchors.insert(quint32(row) << 16 | quint32(column));
  }
  AWriter.Word(int(tokens.size()));
  AWriter.Bytes(tokens);
  AWriter.Bytes(extra);
  AWriter.End();
  if (hasText) WriteFormulaText(AWriter, text);
  return true;
}

bool ThxSpreadSheetXLSWriter::WriteArrayFormulaPart(ThxXLSRecordWriter& AWriter, ThxSpreadSheetCell* ACell, const TRect& AArea, int AXF)
{
  if (!FWrittenArrayAnchors.contains(quint32(AArea.Top) << 16 | quint32(AArea.Left))) return false;
  const ThxSpreadSheetCellDataType type = ACell->DataType();
  const ThxSpreadSheetFormulaErrorCode error = type == cdtError ? ACell->AsError() : ecNone;
  Variant value;
  if (type == cdtBoolean)
    value = Variant(ACell->AsBoolean());
  else if (type == cdtString)
    value = Variant(ACell->AsString());
  else if (type != cdtError && type != cdtBlank)
    value = Variant(ACell->AsFloat());
  AWriter.Begin(0x0006);
  AWriter.Word(ACell->RowIndex());
  AWriter.Word(ACell->ColumnIndex());
  AWriter.Word(AXF);
  QString text;
  bool hasText = false;
  WriteFormulaResult(AWriter, value, error, text, hasText);
  AWriter.Word(0x0003);
  AWriter.Integer(0);
  // PtgExp: the array's first cell.
  AWriter.Word(5);
  AWriter.Byte(0x01);
  AWriter.Word(AArea.Top);
  AWriter.Word(AArea.Left);
  AWriter.End();
  if (hasText) WriteFormulaText(AWriter, text);
  return true;
}

void ThxSpreadSheetXLSWriter::WriteFormulaResult(ThxXLSRecordWriter& AWriter, const Variant& AValue, ThxSpreadSheetFormulaErrorCode AError,
                                                 QString& AText, bool& AHasText)
{
  auto special = [&](int AType, int AByte) {
    AWriter.Byte(AType);
    AWriter.Byte(0);
    AWriter.Byte(AByte);
    AWriter.Zeros(3);
    AWriter.Word(0xFFFF);
  };
  AHasText = false;
  if (AError != ecNone)
    special(2, hxXLSErrorByte(AError));
  else if (AValue.IsBoolean())
    special(1, AValue.ToBoolean() ? 1 : 0);
  else if (AValue.IsString()) {
    AText = AValue.ToString();
    if (AText.isEmpty())
      special(3, 0);
    else {
      AHasText = true;
      special(0, 0);
    }
  } else {
    const double number = AValue.IsNumeric() ? AValue.ToDouble() : 0.0;
    if (std::isfinite(number))
      AWriter.Double(number);
    else
      special(2, hxXLSErrorByte(ecNUM));
  }
}

void ThxSpreadSheetXLSWriter::WriteFormulaText(ThxXLSRecordWriter& AWriter, QString AText)
{
  if (AText.size() > kMaxText) {
    WarnOnce(shxXLSTextCut);
    AText.truncate(kMaxText);
  }
  AWriter.Begin(0x0207);
  AWriter.ContinuedString(AText);
  AWriter.End();
}

void ThxSpreadSheetXLSWriter::WriteWindow(ThxXLSRecordWriter& AWriter, ThxSpreadSheetTableView* AView)
{
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  const ThxSpreadSheetTableViewOptions& options = AView->Options();
  const bool frozen = AView->FrozenColumn() >= 0 || AView->FrozenRow() >= 0;
  const bool active = spreadSheet->ActiveSheetIndex() >= 0 && spreadSheet->Sheet(spreadSheet->ActiveSheetIndex()) == AView;
  const TColor gridColor = spreadSheet->OptionsView().GridLineColor();
  int flags = 0;
  if (options.ActualShowFormulas()) flags |= 0x01;
  if (options.ActualGridLines()) flags |= 0x02;
  if (options.ActualHeaders()) flags |= 0x04;
  if (frozen) flags |= 0x08 | 0x100;
  if (options.ActualZeroValues()) flags |= 0x10;
  if (IsNoColor(gridColor)) flags |= 0x20;
  if (options.ActualRightToLeftLayout()) flags |= 0x40;
  flags |= 0x80;
  if (active) flags |= 0x200 | 0x400;
  AWriter.Begin(0x023E);
  AWriter.Word(flags);
  AWriter.Word(0);
  AWriter.Word(0);
  AWriter.Integer(IsNoColor(gridColor) ? 64 : GetColorIndex(gridColor, 64));
  AWriter.Zeros(8);
  AWriter.End();
  const int zoom = options.ZoomFactor();
  if (zoom > 0 && zoom != 100) {
    AWriter.Begin(0x00A0);
    AWriter.Word(std::clamp(zoom, 10, 400));
    AWriter.Word(100);
    AWriter.End();
  }
  int pane = 3;
  if (frozen) {
    const int x = std::clamp(AView->FrozenColumn() + 1, 0, hxXLSMaxColumn), y = std::clamp(AView->FrozenRow() + 1, 0, hxXLSMaxRow);
    pane = x > 0 && y > 0 ? 0 : x > 0 ? 1 : 2;
    AWriter.Begin(0x0041);
    AWriter.Word(x);
    AWriter.Word(y);
    AWriter.Word(y);
    AWriter.Word(x);
    AWriter.Word(pane);
    AWriter.End();
  }
  ThxSpreadSheetTableViewSelection& selection = AView->Selection();
  const int focusedRow = std::clamp(selection.FocusedRow(), 0, hxXLSMaxRow), focusedColumn = std::clamp(selection.FocusedColumn(), 0, hxXLSMaxColumn);
  std::vector<TRect> areas;
  int activeArea = 0;
  for (int i = 0; i < selection.Count() && areas.size() < 1000; ++i) {
    const TRect area = selection.Items(i);
    if (area.Left < 0 || area.Top < 0 || area.Left > hxXLSMaxColumn || area.Top > hxXLSMaxRow) continue;
    const TRect clamped = Clamp(area);
    if (focusedRow >= clamped.Top && focusedRow <= clamped.Bottom && focusedColumn >= clamped.Left && focusedColumn <= clamped.Right)
      activeArea = int(areas.size());
    areas.push_back(clamped);
  }
  if (areas.empty()) areas.push_back(TRect(focusedColumn, focusedRow, focusedColumn, focusedRow));
  AWriter.Begin(0x001D);
  AWriter.Byte(pane);
  AWriter.Word(focusedRow);
  AWriter.Word(focusedColumn);
  AWriter.Word(activeArea);
  AWriter.Word(int(areas.size()));
  for (const TRect& area : areas) AWriter.SimpleRef(area);
  AWriter.End();
}

void ThxSpreadSheetXLSWriter::WriteMergedCells(ThxXLSRecordWriter& AWriter, ThxSpreadSheetTableView* AView)
{
  std::vector<TRect> areas;
  const ThxSpreadSheetMergedCellList& merged = AView->MergedCells();
  for (int i = 0; i < merged.Count(); ++i) {
    const TRect& area = merged.GetItem(i)->Area();
    if (area.Left < 0 || area.Top < 0 || area.Left > hxXLSMaxColumn || area.Top > hxXLSMaxRow) continue;
    if (area.Left == area.Right && area.Top == area.Bottom) continue;
    areas.push_back(Clamp(area));
  }
  // At most 1,020 areas a record.
  for (std::size_t start = 0; start < areas.size(); start += 1020) {
    const std::size_t count = std::min<std::size_t>(1020, areas.size() - start);
    AWriter.Begin(0x00E5);
    AWriter.Word(int(count));
    for (std::size_t i = start; i < start + count; ++i) AWriter.Ref(areas[i]);
    AWriter.End();
  }
}

void ThxSpreadSheetXLSWriter::WriteHyperlinks(ThxXLSRecordWriter& AWriter, ThxSpreadSheetTableView* AView)
{
  for (ThxSpreadSheetHyperlink* link = AView->Hyperlinks().First(); link; link = link->Next()) {
    // A drawing object's link goes with its shape; a link that starts beyond the grid is left out.
    if (!link->IsAreaCorrect() || link->GetContainer()) continue;
    const TRect area = link->Area();
    if (area.Left > hxXLSMaxColumn || area.Top > hxXLSMaxRow) continue;
    const TRect clamped = Clamp(area);
    const QByteArray object = ThxBIFFHyperlinkHelper::Save(*link);
    if (8 + object.size() > ThxXLSRecordWriter::MaxRecordSize) continue;
    AWriter.Begin(0x01B8);
    AWriter.Ref(clamped);
    AWriter.Bytes(object);
    AWriter.End();
    if (!link->AssignedValues().Contains(havScreenTip)) continue;
    // The tip is at most 255 characters.
    const QString tip = link->ScreenTip().left(255);
    AWriter.Begin(0x0800);
    AWriter.Word(0x0800);
    AWriter.Ref(clamped);
    for (QChar c : tip) AWriter.Word(c.unicode());
    AWriter.Word(0);
    AWriter.End();
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing objects and comments

namespace {
// An alpha colour (0xAARRGGBB) as an OfficeArt colour reference (red in the low byte).
quint32 ColorRef(ThxAlphaColor AColor) { return ((AColor >> 16) & 0xFF) | (AColor & 0xFF00) | ((AColor & 0xFF) << 16); }

QByteArray Utf16Z(const QString& AText)
{
  ThxXLSRecordWriter writer;
  for (QChar c : AText) writer.Word(c.unicode());
  writer.Word(0);
  return writer.Data();
}

// The item under a sheet position (the last one when the position lies beyond them) and the
// position's distance from it in 1/AUnits of its size.
void Locate(const ThxSpreadSheetTableItems& AItems, int AMax, int AUnits, int APosition, int& AIndex, int& AOffset)
{
  int low = 0, high = AMax;
  while (low < high) {
    const int middle = (low + high + 1) / 2;
    if (AItems.GetPosition(middle) <= APosition)
      low = middle;
    else
      high = middle - 1;
  }
  AIndex = low;
  const int size = AItems.GetItemSize(low);
  const qint64 distance = APosition - AItems.GetPosition(low);
  AOffset = size > 0 ? int(std::clamp<qint64>(qint64(std::llround(double(distance) * AUnits / size)), 0, AUnits - 1)) : 0;
}

// The item APixels on from the start of item AIndex, walking over the items between (not from the
// sheet's start), with the distance into it in pixels and in 1/AUnits of its size.
void Advance(const ThxSpreadSheetTableItems& AItems, int AMax, int AUnits, int AIndex, qint64 APixels, int& AResult, qint64& ARest, int& AOffset)
{
  int index = AIndex;
  qint64 rest = APixels;
  while (index < AMax && rest >= AItems.GetItemSize(index)) rest -= AItems.GetItemSize(index++);
  AResult = index;
  ARest = rest;
  const int size = AItems.GetItemSize(index);
  AOffset = size > 0 ? int(std::clamp<qint64>(qint64(std::llround(double(rest) * AUnits / size)), 0, AUnits - 1)) : 0;
}

// The client anchor of a one- or two-cell object from its anchor cells, as Locate would find it
// from its bounds; false where the bounds are needed (absolute, turned a quarter, a collapsed
// anchor row or column, a negative offset, corners the wrong way round).
bool AnchorFromCells(const ThxSpreadSheetContainer& AContainer, const ThxSpreadSheetTableItems& AColumns, const ThxSpreadSheetTableItems& ARows,
                     int (&AAnchor)[9])
{
  const ThxSpreadSheetContainerAnchorType type = AContainer.AnchorType();
  const ThxSpreadSheetContainerAnchorPoint& p1 = AContainer.AnchorPoint1();
  const ThxSpreadSheetContainerAnchorPoint& p2 = AContainer.AnchorPoint2();
  if (type == catAbsolute || !p1.Cell() || (type == catTwoCell && !p2.Cell())) return false;
  if (std::abs(std::sin(AContainer.Transform().RotationAngle() * M_PI / 180)) > std::sin(M_PI / 4) + 1e-12) return false;
  auto usable = [&](const ThxSpreadSheetContainerAnchorPoint& APoint) {
    const ThxSpreadSheetCell* cell = APoint.Cell();
    return APoint.Offset().X >= 0 && APoint.Offset().Y >= 0 && AColumns.GetItemSize(cell->ColumnIndex()) > 0 && ARows.GetItemSize(cell->RowIndex()) > 0;
  };
  if (!usable(p1) || (type == catTwoCell && !usable(p2))) return false;
  if (p2.Offset().X < 0 || p2.Offset().Y < 0) return false;
  const int column1 = p1.Cell()->ColumnIndex(), row1 = p1.Cell()->RowIndex();
  qint64 restX1, restY1, restX2, restY2;
  AAnchor[0] = type == catTwoCell ? 0 : 2;
  Advance(AColumns, hxXLSMaxColumn, 1024, column1, p1.Offset().X, AAnchor[1], restX1, AAnchor[2]);
  Advance(ARows, hxXLSMaxRow, 256, row1, p1.Offset().Y, AAnchor[3], restY1, AAnchor[4]);
  if (type == catTwoCell) {
    Advance(AColumns, hxXLSMaxColumn, 1024, p2.Cell()->ColumnIndex(), p2.Offset().X, AAnchor[5], restX2, AAnchor[6]);
    Advance(ARows, hxXLSMaxRow, 256, p2.Cell()->RowIndex(), p2.Offset().Y, AAnchor[7], restY2, AAnchor[8]);
  } else {
    Advance(AColumns, hxXLSMaxColumn, 1024, column1, qint64(p1.Offset().X) + p2.Offset().X, AAnchor[5], restX2, AAnchor[6]);
    Advance(ARows, hxXLSMaxRow, 256, row1, qint64(p1.Offset().Y) + p2.Offset().Y, AAnchor[7], restY2, AAnchor[8]);
  }
  return std::make_pair(AAnchor[5], restX2) >= std::make_pair(AAnchor[1], restX1) && std::make_pair(AAnchor[7], restY2) >= std::make_pair(AAnchor[3], restY1);
}

int PenDashing(ThxGPPenStyle AStyle)
{
  switch (AStyle) {
    case gppsDash: return 6;
    case gppsDot: return 2;
    case gppsDashDot: return 3;
    case gppsDashDotDot: return 4;
    default: return 0;
  }
}
}  // namespace

void ThxSpreadSheetXLSWriter::WriteContinued(ThxXLSRecordWriter& AWriter, quint16 AID, const QByteArray& AData)
{
  qsizetype position = 0;
  do {
    const qsizetype count = std::min<qsizetype>(ThxXLSRecordWriter::MaxRecordSize, AData.size() - position);
    AWriter.Begin(position == 0 ? AID : 0x003C);
    AWriter.Bytes(AData.mid(position, count));
    AWriter.End();
    position += count;
  } while (position < AData.size());
}

void ThxSpreadSheetXLSWriter::WriteContainers(ThxXLSRecordWriter& AWriter, ThxSpreadSheetTableView* AView)
{
  using namespace hxXLSDrawing;
  std::vector<ThxSpreadSheetShapeContainer*> items;
  const ThxSpreadSheetContainers& containers = AView->Containers();
  for (int i = 0; i < containers.Count(); ++i) {
    auto* container = dynamic_cast<ThxSpreadSheetShapeContainer*>(containers.Item(i));
    if (!container) continue;
    if (auto* comment = dynamic_cast<ThxSpreadSheetCommentContainer*>(container)) {
      const ThxSpreadSheetCell* cell = comment->Cell();
      if (!cell || cell->RowIndex() > hxXLSMaxRow || cell->ColumnIndex() > hxXLSMaxColumn) continue;
    }
    items.push_back(container);
  }
  if (items.empty()) return;
  const int drawing = ++FDrawingCount;
  const int firstID = FDrawingWriter->ReserveShapeIDs(drawing, int(items.size()));
  qint64 drawingStart = -1, drawingSize = 0;
  std::vector<std::pair<ThxSpreadSheetCommentContainer*, int>> notes;
  for (std::size_t k = 0; k < items.size(); ++k) {
    ThxSpreadSheetShapeContainer* container = items[k];
    const int objectID = int(k) + 1;
    auto* picture = dynamic_cast<ThxSpreadSheetPictureContainer*>(container);
    auto* textBox = dynamic_cast<ThxSpreadSheetCustomTextBoxContainer*>(container);
    auto* comment = dynamic_cast<ThxSpreadSheetCommentContainer*>(container);
    const ThxSpreadSheetShape& shape = container->Shape();
    std::map<quint16, quint32> properties;
    std::map<quint16, QByteArray> complex;
    const double angle = container->Transform().RotationAngle();
    if (angle != 0) {
      double reduced = angle;
      if (reduced > 0)
        while (reduced > 360) reduced -= 360;
      else
        while (std::abs(reduced) > 360) reduced += 360;
      properties[Rotation] = quint32(qint32(reduced * 65536));
    }
    if (textBox) {
      const TRect margins = textBox->TextBox().ContentOffsets();
      properties[TextLeft] = quint32(margins.Left * 9525);
      properties[TextTop] = quint32(margins.Top * 9525);
      properties[TextRight] = quint32(margins.Right * 9525);
      properties[TextBottom] = quint32(margins.Bottom * 9525);
      properties[WrapText] = textBox->TextBox().WordWrap() ? 0 : 2;
    }
    const ThxGPBrush& brush = shape.Brush();
    if (brush.Style() == gpbsClear || brush.IsEmpty())
      properties[FillBooleans] = 0x00100000;
    else {
      ThxAlphaColor color = brush.Color();
      if (brush.Style() == gpbsGradient && !brush.GradientPoints().empty()) {
        const std::vector<ThxGPGradientPoint>& points = brush.GradientPoints();
        color = points.front().Color;
        properties[FillType] = 4;
        properties[FillBackColor] = ColorRef(points.back().Color);
        // The direction in steps of 45 degrees (vertical is the format's default).
        if (brush.GradientMode() != gpbgmVertical)
          properties[FillAngle] = quint32(brush.GradientMode() == gpbgmHorizontal ? 0 : brush.GradientMode() == gpbgmForwardDiagonal ? 45 : 135) << 16;
        // More stops than the two ends, or ends inside the shape: every stop with its place.
        if (points.size() > 2 || points.front().Offset != 0 || points.back().Offset != 1) {
          ThxXLSRecordWriter colors;
          colors.Word(int(points.size()));
          colors.Word(int(points.size()) + 1);
          colors.Word(8);
          for (const ThxGPGradientPoint& point : points) {
            colors.Integer(ColorRef(point.Color));
            colors.Integer(std::clamp<qint64>(std::llround(double(point.Offset) * 65536), 0, 65536));
          }
          complex[FillShadeColors] = colors.Data();
        }
      } else if (brush.Style() == gpbsTexture && !brush.Texture().isNull()) {
        // The texture goes to the BLIP store like a picture; the writer keeps the pool entry.
        Ref<ThxSpreadSheetSharedImageHandle> texture = SpreadSheet()->SharedImages().Add(brush.Texture());
        if (const int blip = FDrawingWriter->AddBlip(texture.Get())) {
          properties[FillType] = 2;
          properties[FillPicture] = quint32(blip);
        }
        FTextures.push_back(std::move(texture));
      }
      properties[FillColor] = ColorRef(color);
      const int alpha = int(color >> 24);
      if (alpha < 255) properties[FillOpacity] = quint32(alpha * 65536 / 255);
      properties[FillBooleans] = 0x00100010;
    }
    // The crop: signed 16.16 parts of the whole image cut at each edge (negative ones add room).
    if (picture) {
      if (const int blip = FDrawingWriter->AddBlip(picture->Picture().ImageHandle())) properties[Picture] = quint32(blip);
      const TRect& crop = picture->Picture().CropMargins();
      const TRect bounds = crop != TRect(0, 0, 0, 0) ? container->Calculator().CalculateBounds() : TRect();
      const qint64 imageWidth = qint64(bounds.Width()) + crop.Left + crop.Right, imageHeight = qint64(bounds.Height()) + crop.Top + crop.Bottom;
      auto part = [](int AMargin, qint64 ASize) { return quint32(qint32(std::clamp<qint64>(std::llround(double(AMargin) * 65536 / double(ASize)), -0x7FFFFFFF, 0x7FFFFFFF))); };
      if (imageWidth > 0 && crop.Left != 0) properties[CropFromLeft] = part(crop.Left, imageWidth);
      if (imageWidth > 0 && crop.Right != 0) properties[CropFromRight] = part(crop.Right, imageWidth);
      if (imageHeight > 0 && crop.Top != 0) properties[CropFromTop] = part(crop.Top, imageHeight);
      if (imageHeight > 0 && crop.Bottom != 0) properties[CropFromBottom] = part(crop.Bottom, imageHeight);
    }
    const ThxGPPen& pen = shape.Pen();
    if (pen.IsEmpty())
      properties[LineBooleans] = 0x00080000;
    else {
      properties[LineColor] = ColorRef(pen.Brush().Color());
      properties[LineWidth] = quint32(std::lround(pen.Width() * 9525));
      properties[LineDashing] = quint32(PenDashing(pen.Style()));
      properties[LineBooleans] = 0x00080008;
    }
    properties[GroupBooleans] = container->Visible() ? 0x00020000 : 0x00020002;
    if (!container->Name().isEmpty()) complex[ShapeName] = Utf16Z(container->Name());
    if (const ThxSpreadSheetHyperlink* link = container->Hyperlink()) {
      complex[ShapeHyperlink] = ThxBIFFHyperlinkHelper::Save(*link);
      if (link->AssignedValues().Contains(havScreenTip)) complex[ShapeTooltip] = Utf16Z(link->ScreenTip());
    }
    // The client anchor from the object's anchor cells, else from its bounds.
    int anchor[9];
    if (!AnchorFromCells(*container, AView->Columns(), AView->Rows(), anchor)) {
      const TRect bounds = container->Calculator().CalculateBounds();
      anchor[0] = container->AnchorType() == catTwoCell ? 0 : container->AnchorType() == catOneCell ? 2 : 3;
      Locate(AView->Columns(), hxXLSMaxColumn, 1024, bounds.Left, anchor[1], anchor[2]);
      Locate(AView->Rows(), hxXLSMaxRow, 256, bounds.Top, anchor[3], anchor[4]);
      Locate(AView->Columns(), hxXLSMaxColumn, 1024, bounds.Right, anchor[5], anchor[6]);
      Locate(AView->Rows(), hxXLSMaxRow, 256, bounds.Bottom, anchor[7], anchor[8]);
    }
    const int shapeType = picture ? PictureShapeType
                          : textBox ? TextBoxShapeType
                          : shape.ShapeType() == stRoundRect ? 2
                          : shape.ShapeType() == stEllipse ? 3 : 1;
    quint32 flags = 0;
    if (container->Transform().FlipHorizontally()) flags |= FlipH;
    if (container->Transform().FlipVertically()) flags |= FlipV;
    QByteArray data;
    if (k == 0)
      data = ThxSpreadSheetMSODrawingWriter::BeginDrawing(drawing, int(items.size()), firstID, firstID + int(items.size()));
    data += ThxSpreadSheetMSODrawingWriter::ShapeContainer(shapeType, firstID + objectID, flags, properties, complex, anchor, textBox != nullptr);
    if (k == 0) drawingStart = AWriter.Position();
    WriteContinued(AWriter, 0x00EC, data);
    drawingSize += data.size();
    // OBJ: the common object data, a picture's format fields or a note's, the end.
    AWriter.Begin(0x005D);
    AWriter.Word(0x0015);
    AWriter.Word(0x0012);
    AWriter.Word(comment ? 25 : textBox ? 6 : picture ? 8 : shape.ShapeType() == stEllipse ? 3 : 2);
    AWriter.Word(objectID);
    AWriter.Word(comment ? 0x4011 : 0x6011);
    AWriter.Zeros(12);
    if (picture) {
      AWriter.Word(0x0007);
      AWriter.Word(2);
      AWriter.Word(0xFFFF);
      AWriter.Word(0x0008);
      AWriter.Word(2);
      AWriter.Word(0x0001);
    }
    if (comment) {
      AWriter.Word(0x000D);
      AWriter.Word(0x0016);
      // The note's id: the same for the same sheet and object on every save.
      AWriter.Bytes(hxDigest::Of(hxDigestAlgorithm::MD5, (AView->Caption() + u'!' + QString::number(objectID)).toUtf8()));
      AWriter.Word(0);
      AWriter.Integer(0);
    }
    AWriter.Integer(0);
    AWriter.End();
    if (textBox) {
      const QByteArray clientText = ThxSpreadSheetMSODrawingWriter::ClientTextBox();
      AWriter.Record(0x00EC, clientText);
      drawingSize += clientText.size();
      WriteTextObject(AWriter, textBox->TextBox());
    }
    if (comment) notes.emplace_back(comment, objectID);
  }
  // The drawing and group containers hold every shape of the sheet.
  AWriter.PatchInteger(drawingStart + 4 + ThxSpreadSheetMSODrawingWriter::DrawingLengthOffset, drawingSize - 8);
  AWriter.PatchInteger(drawingStart + 4 + ThxSpreadSheetMSODrawingWriter::GroupLengthOffset, drawingSize - ThxSpreadSheetMSODrawingWriter::OpeningSize);
  for (const auto& [comment, id] : notes) {
    AWriter.Begin(0x001C);
    AWriter.Word(comment->Cell()->RowIndex());
    AWriter.Word(comment->Cell()->ColumnIndex());
    AWriter.Word(comment->Visible() ? 2 : 0);
    AWriter.Word(id);
    AWriter.String(comment->Author().left(255));
    AWriter.Byte(0);
    AWriter.End();
  }
}

void ThxSpreadSheetXLSWriter::WriteTextObject(ThxXLSRecordWriter& AWriter, const ThxSpreadSheetCustomTextBox& ATextBox)
{
  QString text = ATextBox.TextAsString().left(kMaxText);
  // Runs: the box's font from the start, the text's own runs, and the closing run.
  std::vector<std::pair<int, int>> runs;
  runs.emplace_back(0, FontIndex(ATextBox.Font()));
  const ThxSpreadSheetSharedString* string = ATextBox.Text();
  if (string && string->Kind() == 1) {
    const ThxSpreadSheetFormattedSharedStringRuns& items = static_cast<const ThxSpreadSheetFormattedSharedString*>(string)->Runs();
    for (int i = 0; i < items.Count(); ++i) {
      const int start = items.Items(i).StartIndex() - 1;
      if (start < 0 || start >= text.size()) continue;
      const int font = FontIndex(items.Items(i).FontHandle());
      if (start == runs.back().first)
        runs.back().second = font;
      else if (start > runs.back().first)
        runs.emplace_back(start, font);
    }
  }
  const int horizontal = ATextBox.AlignHorz() == taCenter ? 2 : ATextBox.AlignHorz() == taRightJustify ? 3 : 1;
  const int vertical = ATextBox.AlignVert() == taVerticalCenter ? 2 : ATextBox.AlignVert() == taAlignBottom ? 3 : 1;
  AWriter.Begin(0x01B6);
  AWriter.Word((horizontal << 1) | (vertical << 4));
  AWriter.Word(0);
  AWriter.Word(0);
  AWriter.Integer(0);
  AWriter.Word(int(text.size()));
  AWriter.Word(text.isEmpty() ? 0 : int(8 * (runs.size() + 1)));
  AWriter.Integer(0);
  AWriter.End();
  if (text.isEmpty()) return;
  // The characters in CONTINUE records, each beginning with its option byte.
  const bool compressed = ThxXLSRecordWriter::IsCompressible(text);
  const int perRecord = compressed ? ThxXLSRecordWriter::MaxRecordSize - 1 : (ThxXLSRecordWriter::MaxRecordSize - 1) / 2;
  for (qsizetype from = 0; from < text.size(); from += perRecord) {
    AWriter.Begin(0x003C);
    AWriter.Byte(compressed ? 0 : 1);
    for (QChar c : QStringView(text).mid(from, perRecord)) {
      if (compressed)
        AWriter.Byte(c.unicode());
      else
        AWriter.Word(c.unicode());
    }
    AWriter.End();
  }
  runs.emplace_back(int(text.size()), 0);
  for (std::size_t from = 0; from < runs.size(); from += ThxXLSRecordWriter::MaxRecordSize / 8) {
    AWriter.Begin(0x003C);
    for (std::size_t i = from; i < std::min(runs.size(), from + ThxXLSRecordWriter::MaxRecordSize / 8); ++i) {
      AWriter.Word(runs[i].first);
      AWriter.Word(runs[i].second);
      AWriter.Integer(0);
    }
    AWriter.End();
  }
}

// ---------------------------------------------------------------------------------------------
// Conditional formats

void ThxSpreadSheetXLSWriter::WriteConditionalFormats(ThxXLSRecordWriter& AWriter, ThxSpreadSheetTableView* AView)
{
  ThxSpreadSheetConditionalFormatting& list = AView->ConditionalFormatting();
  ThxSpreadSheetCellStyles& pool = SpreadSheet()->CellStyles();
  const ThxSpreadSheetCellStyleHandle* defaultStyle = pool.DefaultStyle();
  int id = 0;
  for (int i = 0; i < list.RuleCount(); ++i) {
    // Formula and cell-value rules; colour scales, data bars, icon sets and the other kinds
    // have no BIFF8 record.
    auto* rule = dynamic_cast<ThxSpreadSheetConditionalFormattingRuleExpression*>(list.Rules(i));
    if (!rule) {
      WarnOnce(shxXLSConditionalFormatsNotSaved);
      continue;
    }
    std::vector<TRect> areas;
    for (const TRect& area : rule->Areas().Areas())
      if (area.Left >= 0 && area.Top >= 0 && area.Left <= hxXLSMaxColumn && area.Top <= hxXLSMaxRow) areas.push_back(Clamp(area));
    if (areas.empty()) continue;
    TRect bounds = areas.front();
    for (const TRect& area : areas)
      bounds = TRect(std::min(bounds.Left, area.Left), std::min(bounds.Top, area.Top), std::max(bounds.Right, area.Right), std::max(bounds.Bottom, area.Bottom));
    // Formulas with their relative references as offsets from the top-left cell of the areas.
    QByteArray tokens[2];
    bool written = true;
    for (int f = 0; f < 2 && written; ++f) {
      const QString text = rule->GetExpression(f);
      if (text.isEmpty()) continue;
      std::unique_ptr<ThxSpreadSheetConditionalFormattingExpression> expression =
        ThxSpreadSheetConditionalFormattingExpression::TryParse(&list, text, TPoint(bounds.Left, bounds.Top));
      auto* engine = expression ? dynamic_cast<ThxSpreadSheetCustomFormula*>(&expression->Formula()) : nullptr;
      ThxXLSFormulaWriter writer(this, true);
      writer.SetOffsetsFrom(bounds.Top, bounds.Left);
      QByteArray extra;
      QString reason;
      written = engine && writer.Write(*engine, tokens[f], extra, reason) && extra.isEmpty();
    }
    if (!written) {
      WarnOnce(shxXLSConditionalFormatsNotSaved);
      continue;
    }
    ThxXLSDifferentialFormat format;
    DifferentialFormat(rule->Style().Handle(), defaultStyle, format);
    AWriter.Begin(0x01B0);
    AWriter.Word(1);
    AWriter.Word((++id) << 1);
    AWriter.Ref(bounds);
    AWriter.Word(int(std::min<std::size_t>(areas.size(), 1000)));
    for (std::size_t a = 0; a < std::min<std::size_t>(areas.size(), 1000); ++a) AWriter.Ref(areas[a]);
    AWriter.End();
    AWriter.Begin(0x01B1);
    if (auto* cellIs = dynamic_cast<ThxSpreadSheetConditionalFormattingRuleCellIs*>(rule)) {
      static const int kOperators[] = {1, 3, 5, 7, 6, 8, 2, 4};  // by the model's order
      AWriter.Byte(1);
      AWriter.Byte(kOperators[std::clamp(int(cellIs->ComparisonOperator()), 0, 7)]);
    } else {
      AWriter.Byte(2);
      AWriter.Byte(0);
    }
    AWriter.Word(int(tokens[0].size()));
    AWriter.Word(int(tokens[1].size()));
    format.Write(AWriter);
    AWriter.Bytes(tokens[0]);
    AWriter.Bytes(tokens[1]);
    AWriter.End();
    if (rule->StopIfTrue()) {
      // CFEX: the rule stops the ones after it.
      AWriter.Begin(0x087B);
      AWriter.Word(0x087B);
      AWriter.Word(0);
      AWriter.Zeros(8);
      AWriter.Integer(0);
      AWriter.Word(id);
      AWriter.Word(0);  // the block's first CF
      AWriter.Byte(0);
      AWriter.Byte(0);
      AWriter.Word(i + 1);
      AWriter.Word(0x0003);  // active, stops the later rules
      AWriter.Byte(0);       // no format of its own
      AWriter.Byte(16);
      AWriter.Zeros(16);
      AWriter.End();
    }
  }
}

void ThxSpreadSheetXLSWriter::DifferentialFormat(const ThxSpreadSheetCellStyleHandle* AStyle, const ThxSpreadSheetCellStyleHandle* ADefault,
                                                 ThxXLSDifferentialFormat& AFormat)
{
  ThxSpreadSheetCellStyles& pool = SpreadSheet()->CellStyles();
  const ThxSpreadSheetFontHandle* font = AStyle->Font() ? AStyle->Font() : pool.Fonts().DefaultFont();
  const ThxSpreadSheetFontHandle* baseFont = ADefault && ADefault->Font() ? ADefault->Font() : pool.Fonts().DefaultFont();
  if (font != baseFont) {
    AFormat.HasFont = true;
    if (font->Name() != baseFont->Name()) AFormat.FontName = font->Name();
    if (font->Size() != baseFont->Size()) AFormat.Height = font->Size() * 20;
    auto flag = [&](TFontStyle AFlag) {
      const bool on = font->Style().Contains(AFlag);
      return on == baseFont->Style().Contains(AFlag) ? -1 : on ? 1 : 0;
    };
    AFormat.Bold = flag(fsBold);
    AFormat.Italic = flag(fsItalic);
    AFormat.Underline = flag(fsUnderline);
    AFormat.StrikeOut = flag(fsStrikeOut);
    if (font->Color() != baseFont->Color() && !IsNoColor(font->Color())) AFormat.FontColor = GetColorIndex(font->Color(), 8);
  }
  const ThxSpreadSheetBordersHandle* borders = AStyle->Borders() ? AStyle->Borders() : pool.Borders().DefaultBorders();
  const ThxSpreadSheetBordersHandle* baseBorders = ADefault && ADefault->Borders() ? ADefault->Borders() : pool.Borders().DefaultBorders();
  if (borders != baseBorders)
    for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
      if (borders->BorderStyle(side) == baseBorders->BorderStyle(side) && borders->BorderColor(side) == baseBorders->BorderColor(side)) continue;
      AFormat.HasBorders = true;
      AFormat.BorderSet[side] = true;
      AFormat.BorderStyle[side] = borders->BorderIsAuto(side) ? 0 : LineStyle(borders->BorderStyle(side));
      AFormat.BorderColor[side] = GetColorIndex(borders->BorderColor(side), 64);
    }
  const ThxSpreadSheetBrushHandle* brush = AStyle->Brush() ? AStyle->Brush() : pool.Brushes().DefaultBrush();
  const ThxSpreadSheetBrushHandle* baseBrush = ADefault && ADefault->Brush() ? ADefault->Brush() : pool.Brushes().DefaultBrush();
  if (brush != baseBrush) {
    AFormat.HasPattern = true;
    if (brush->Style() != baseBrush->Style()) AFormat.Pattern = FillPattern(brush->Style());
    if (brush->BackgroundColor() != baseBrush->BackgroundColor() && !IsNoColor(brush->BackgroundColor()))
      AFormat.BackgroundColor = GetColorIndex(brush->BackgroundColor(), 65);
    if (brush->Style() != sscfsSolid && brush->ForegroundColor() != baseBrush->ForegroundColor() && !IsNoColor(brush->ForegroundColor()))
      AFormat.PatternColor = GetColorIndex(brush->ForegroundColor(), 64);
  }
}

// ---------------------------------------------------------------------------------------------
// Encryption and document properties

void ThxSpreadSheetXLSWriter::Encrypt(QByteArray& AData, const QString& APassword)
{
  ThxXLSStandardEncryptor encryptor(APassword);
  // FILEPASS: RC4, version 1, then the salt and the verifier.
  hxMemoryStream body;
  {
    hxStreamWriter writer(body);
    encryptor.Save(writer);
  }
  qint64 position = 0;
  while (position + 4 <= AData.size()) {
    const quint16 id = quint16(quint8(AData[position]) | (quint8(AData[position + 1]) << 8));
    const int size = quint8(AData[position + 2]) | (quint8(AData[position + 3]) << 8);
    const qint64 data = position + 4;
    if (id == 0x002F) {
      QByteArray filePass;
      filePass.append("\x01\x00\x01\x00", 4);
      filePass.append(body.Data());
      std::memcpy(AData.data() + data, filePass.constData(), std::size_t(std::min<qint64>(size, filePass.size())));
    } else {
      const int plain = hxXLSEncryptedDataOffset(id);
      if (plain >= 0 && size > plain) encryptor.Encrypt(AData.data() + data + plain, data + plain, size - plain);
    }
    position = data + size;
  }
}

void ThxSpreadSheetXLSWriter::WriteSummaryInformation(hxStream& AStream)
{
  const ThxSpreadSheetOptionsMetadata& metadata = SpreadSheet()->OptionsMetadata();
  ThxOLEDocumentPropertySet properties;
  ThxOLEDocumentPropertySetSection* section = properties.Add(hxOLESummaryInformationFormatID());
  // Code page 1252 when every text fits it, else UTF-16.
  const QString texts[] = {metadata.CreatedBy(), metadata.Description(), metadata.Keywords(), metadata.LastModifiedBy(),
                           metadata.Subject(), metadata.Title()};
  bool latin = true;
  for (const QString& text : texts) latin = latin && ThxXLSRecordWriter::IsCompressible(text);
  section->Add(1, Variant(latin ? 1252 : 1200));
  auto date = [&](quint32 AID, TDateTime AValue) {
    if (AValue > 0) section->Add(AID, Variant::FromDate(AValue));
  };
  auto text = [&](quint32 AID, const QString& AValue) {
    if (!AValue.isEmpty()) section->Add(AID, Variant(AValue));
  };
  date(12, metadata.Created());
  text(4, metadata.CreatedBy());
  text(6, metadata.Description());
  text(5, metadata.Keywords());
  text(8, metadata.LastModifiedBy());
  date(11, metadata.LastPrinted());
  date(13, metadata.LastModified());
  text(3, metadata.Subject());
  section->Add(2, Variant(metadata.Title()));
  properties.SaveToStream(AStream);
}
