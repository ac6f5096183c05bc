/*
 * Turns CSV text into the cells of a new sheet and writes a sheet's cells back as CSV. Reading
 * runs from ReadData, which decodes the stream, through CreateParser, which adds the sheet, to
 * Parse, which walks the characters and hands values to DoValue. DoRowBegin and DoRowEnd bracket a
 * row, and an override must call the base method, because that is what starts and ends the values.
 * Parser and writer copy the shared default settings when constructed, so later changes to the
 * shared object do not reach them. GetCellText doubles and adds quotes in the form the parser
 * undoes.
 */
#include "spreadsheet/formats/text/csv_format.h"

#include "platform/core/hx_exception.h"
#include "platform/core/streams.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <algorithm>
#include <climits>

namespace {

// Used by parsers that keep the raising DoIndexError; ThxSpreadSheetCSVReaderParser notes the cut
// instead, and ReadData then reports shxCSVCut once.
const hxResourceString shxCSVInvalidRowIndex{"shxCSVInvalidRowIndex", QStringLiteral("The \"%s\" row index is invalid")};
const hxResourceString shxCSVSheetNotSaved{"shxCSVSheetNotSaved",
                                           QStringLiteral("The sheet \"%s\" was not saved: a CSV file holds the active sheet only")};
const hxResourceString shxCSVCut{"shxCSVCut", QStringLiteral("The file holds more than %s rows or %s columns; the values beyond them were not loaded")};

// Returns the owning pointer by reference, so that creating and freeing the settings act on the
// same static object.
std::unique_ptr<ThxSpreadSheetCSVFormatSettings>& DefaultSettingsInstance()
{
  static std::unique_ptr<ThxSpreadSheetCSVFormatSettings> instance;
  return instance;
}

// Line breaks are deliberately not blanks: skipping blanks after a separator must not run into the
// next row.
bool IsBlank(QChar AChar) { return AChar == u' ' || AChar == u'\t'; }

// Progress is counted in int, so a longer text is reported as INT_MAX rather than wrapping to a
// negative number.
int ClampToInt(qsizetype AValue) { return int(std::min<qsizetype>(AValue, INT_MAX)); }

// The cell's display text with the line breaks of a text value. The display drops them from a
// cell shown on one line, but the file must keep the value whole.
QString DisplayTextWithLineBreaks(const ThxSpreadSheetCell* ACell, ThxSpreadSheetCellDataType& ADisplayType)
{
  // This call also sets ADisplayType, which the caller reads on every return path.
  QString text = ACell->DisplayValueOnce(&ADisplayType).Text;
  if (ACell->IsMultiline(ADisplayType)) return text;
  const Variant value = ACell->AsVariant();
  if (!value.IsString()) return text;
  const QString raw = value.ToString();
  if (!raw.contains(u'\r') && !raw.contains(u'\n')) return text;
  ThxSpreadSheetNumberFormatResult result;
  ACell->StyleHandle()->DataFormat()->Format(value, cdtString, result, ACell->SpreadSheet()->FormatSettings());
  return result.Text;
}

}  // namespace

// The reference is valid until hxSpreadSheetCSVFreeDefaultSettings; a call after that creates a
// new object with the default values.
ThxSpreadSheetCSVFormatSettings& hxSpreadSheetCSVDefaultSettings()
{
  auto& instance = DefaultSettingsInstance();
  if (!instance) instance = std::make_unique<ThxSpreadSheetCSVFormatSettings>();
  return *instance;
}

void hxSpreadSheetCSVFreeDefaultSettings() { DefaultSettingsInstance().reset(); }

// ---------------------------------------------------------------------------------------------
// ThxSpreadSheetCSVCustomParser

ThxSpreadSheetCSVCustomParser::ThxSpreadSheetCSVCustomParser(const QChar* AChars, qsizetype ACount)
  : FStart(AChars), FChars(AChars), FCount(std::max<qsizetype>(ACount, 0)), FSettings(hxSpreadSheetCSVDefaultSettings())
{
}

ThxSpreadSheetCSVCustomParser::~ThxSpreadSheetCSVCustomParser() = default;

// An empty text produces no row and no value at all. A text that ends with a line break gets one
// more row with a single empty value: "a" and LF give "a", then an empty value.
void ThxSpreadSheetCSVCustomParser::Parse()
{
  if (FCount == 0 || !FChars) return;
  // Quote and separator are read once here, while EndValue reads the quote again, so Settings()
  // must not change during a parse.
  const QChar quote = FSettings.Quote();
  const QChar separator = FSettings.ValueSeparator();
  DoRowBegin();
  while (FCount > 0) {
    const QChar c = *FChars;
    if (c == quote) {
      // The second test lets a value that began with a quote open further quoted sections, so
      // separators inside those also belong to the value.
      if (FChars == FValueStart || *FValueStart == quote)
        SkipQuotedSection(quote);
      else if (FCount > 1 && FChars[1] == quote) {
        // A doubled quote inside an unquoted value stands for one quote.
        FChars += 2;
        FCount -= 2;
        FValueContainsQuote = true;
      } else {
        // A single quote inside an unquoted value is an ordinary character.
        ++FChars;
        --FCount;
      }
    } else if (c == separator) {
      // The value must end before FChars moves, because EndValue takes FChars as the end of the
      // value.
      EndValue(true);
      ++FChars;
      --FCount;
      // The separator test matters when the separator is itself a tab: two tabs in a row must give
      // an empty value, not be skipped as blanks. Skipping happens before BeginValue, so in a,
      // "b,c" the quote is the first character of its value.
      while (FCount > 0 && IsBlank(*FChars) && *FChars != separator) {
        ++FChars;
        --FCount;
      }
      BeginValue();
    } else if (c == u'\n') {
      DoRowEnd();
      ++FChars;
      --FCount;
      DoRowBegin();
    } else if (c == u'\r') {
      DoRowEnd();
      ++FChars;
      --FCount;
      // CR LF counts as one break; otherwise the LF would end a second, empty row.
      if (FCount > 0 && *FChars == u'\n') {
        ++FChars;
        --FCount;
      }
      DoRowBegin();
    } else {
      ++FChars;
      --FCount;
      while (FCount > 0) {
        const QChar next = *FChars;
        if (next == quote || next == separator || next == u'\n' || next == u'\r') break;
        ++FChars;
        --FCount;
      }
    }
  }
  // Ends the last row, which has no line break of its own.
  DoRowEnd();
}

// Expects FChars on a quote. It moves past the closing quote, or to the end of the text if there
// is none, and leaves the enclosing quotes for EndValue to strip.
void ThxSpreadSheetCSVCustomParser::SkipQuotedSection(QChar AQuote)
{
  // A pair is passed over without opening a section. For """,b" the first two quotes are taken
  // here, and the third comes back through Parse and opens the section that holds the comma; the
  // value becomes ",b with one leading quote.
  if (FCount > 1 && FChars[1] == AQuote) {
    FChars += 2;
    FCount -= 2;
    FValueContainsQuote = true;
    return;
  }
  ++FChars;
  --FCount;
  while (FCount > 0) {
    if (*FChars == AQuote) {
      if (FCount > 1 && FChars[1] == AQuote) {
        FChars += 2;
        FCount -= 2;
        FValueContainsQuote = true;
        continue;
      }
      ++FChars;
      --FCount;
      return;
    }
    ++FChars;
    --FCount;
  }
}

void ThxSpreadSheetCSVCustomParser::DoRowBegin() { BeginValue(); }

void ThxSpreadSheetCSVCustomParser::DoRowEnd() { EndValue(false); }

// Clears the quote flag as well, so that a doubled quote in one value does not affect the next.
void ThxSpreadSheetCSVCustomParser::BeginValue()
{
  FValueStart = FChars;
  FValueContainsQuote = false;
}

void ThxSpreadSheetCSVCustomParser::EndValue(bool AEndedBySeparator)
{
  const QChar quote = FSettings.Quote();
  const QChar* first = FValueStart;
  const QChar* last = FChars;  // one past the value
  // Nothing lies between two separators, or between a separator and the row's end; the value is
  // still delivered so that columns keep their count.
  if (first == last) {
    DoValue(QString(), false);
    return;
  }
  bool quoted = false;
  // The length test keeps a lone quote from serving as both the opening and the closing one.
  // Blanks inside the quotes are kept; an unquoted value loses trailing blanks only before a
  // separator, so the last value of a row keeps them.
  if (last - first >= 2 && *first == quote && *(last - 1) == quote) {
    quoted = true;
    ++first;
    --last;
  } else if (AEndedBySeparator)
    while (last > first && IsBlank(*(last - 1))) --last;
  QString value(first, last - first);
  // Runs after the enclosing quotes are gone, so "a""b" becomes a""b and then a"b. The flag spares
  // values without a pair the search.
  if (FValueContainsQuote) value.replace(QString(2, quote), QString(quote));
  DoValue(value, quoted);
}

// ---------------------------------------------------------------------------------------------
// ThxSpreadSheetCSVReaderCustomParser

ThxSpreadSheetCSVReaderCustomParser::ThxSpreadSheetCSVReaderCustomParser(ThxSpreadSheetTableView* AView, const QChar* AChars,
                                                                         qsizetype ACount)
  : ThxSpreadSheetCSVCustomParser(AChars, ACount), FView(AView)
{
}

// FInRow is still set here only if DoRowEnd did not complete, for example after DoIndexError
// raised.
ThxSpreadSheetCSVReaderCustomParser::~ThxSpreadSheetCSVReaderCustomParser()
{
  // A parse cut short by an error leaves no reading state behind.
  if (FInRow && FView) FView->SpreadSheet()->ExcludeState(sssReadingCells);
}

// Created on first use rather than in the constructor, where a virtual call would not reach a
// descendant's CreateFormatSettings.
ThxSpreadSheetFormatSettings& ThxSpreadSheetCSVReaderCustomParser::FormatSettings()
{
  if (!FFormatSettings) FFormatSettings = CreateFormatSettings();
  return *FFormatSettings;
}

std::unique_ptr<ThxSpreadSheetFormatSettings> ThxSpreadSheetCSVReaderCustomParser::CreateFormatSettings()
{
  return std::make_unique<ThxSpreadSheetControlFormatSettings>(FView->SpreadSheet());
}

// Both indexes start at -1 and are raised before use, so the first row and the first column are 0.
void ThxSpreadSheetCSVReaderCustomParser::DoRowBegin()
{
  ThxSpreadSheetCSVCustomParser::DoRowBegin();
  ++FRowIndex;
  FColumnIndex = -1;
  FView->SpreadSheet()->IncludeState(sssReadingCells);
  FInRow = true;
}

// The base call comes first because it delivers the row's last value to DoValue, which still needs
// FRow and the reading state. Clearing FRow makes the next row create its own.
void ThxSpreadSheetCSVReaderCustomParser::DoRowEnd()
{
  ThxSpreadSheetCSVCustomParser::DoRowEnd();
  FView->SpreadSheet()->ExcludeState(sssReadingCells);
  FInRow = false;
  FRow = nullptr;
}

// Shows the index counted from 1; the 64-bit sum keeps INT_MAX + 1 from overflowing.
void ThxSpreadSheetCSVReaderCustomParser::DoIndexError(const hxResourceString& AMessage, int AIndex)
{
  throw EhxSpreadSheetReaderError(AMessage, {QString::number(qint64(AIndex) + 1)});
}

void ThxSpreadSheetCSVReaderCustomParser::DoValue(const QString& AValue, bool AQuoted)
{
  // Counted before the empty test so that empty values hold their place: a,,c fills columns 0 and
  // 2. The count stops at INT_MAX instead of overflowing.
  if (FColumnIndex < INT_MAX) ++FColumnIndex;
  // Empty values, quoted ones too, create no cell and raise no index error, even beyond the
  // sheet's limits.
  if (AValue.isEmpty()) return;
  if (FRowIndex > hxSpreadSheetMaxRowIndex) {
    DoIndexError(shxCSVInvalidRowIndex, FRowIndex);
    return;
  }
  if (FColumnIndex > hxSpreadSheetMaxColumnIndex) {
    DoIndexError(shxErrorInvalidColumnIndex, FColumnIndex);
    return;
  }
  // The row is created by its first value that is not empty, so blank lines leave no row item
  // behind but still advance FRowIndex.
  if (!FRow) FRow = FView->Rows().CreateItem(FRowIndex);
  ThxSpreadSheetCell* cell = FRow->CreateCell(FColumnIndex);
  bool quoted = AQuoted;
  // A cell with a text format is treated like a quoted value, which skips the conversion.
  if (FKeepSourceNumberFormat && !quoted) quoted = cell->StyleHandle()->DataFormat()->IsText();
  if (!quoted) {
    // Columns repeat their values (dates, categories): a text met recently is not converted again.
    if (FConversions.empty()) FConversions.resize(ConversionCacheSize);
    // The mask picks the slot, which works because the size is a power of 2: hash 5000 & 4095
    // gives slot 904. Texts that share a slot simply replace each other.
    const std::size_t hash = qHash(AValue);
    TConversion& conversion = FConversions[hash & (ConversionCacheSize - 1)];
    // A null Text marks a slot not used yet; AValue is not empty here, so a filled slot cannot
    // look unused.
    if (conversion.Text.isNull() || conversion.Hash != hash || conversion.Text != AValue) {
      conversion.Hash = hash;
      conversion.Text = AValue;
      conversion.Value = Variant();
      // A failed conversion is remembered too. Entries hold results of the settings in force when
      // they were made, so FormatSettings() must not change once values have been read.
      conversion.IsValue = hxSpreadSheetTextToValue(AValue, conversion.Value, FormatSettings());
    }
    if (conversion.IsValue) {
      try {
        cell->SetAsVariant(conversion.Value);
        return;
      } catch (const EhxConvertError&) {
        // A date outside the sheet's range stays the text it was.
      }
    }
  }
  // Reached by quoted values, by texts that are no value, and by values the cell refused above.
  cell->SetAsString(AValue);
}

// ---------------------------------------------------------------------------------------------
// ThxSpreadSheetCSVReaderParser

ThxSpreadSheetCSVReaderParser::ThxSpreadSheetCSVReaderParser(ThxSpreadSheetCSVReader* AReader, ThxSpreadSheetTableView* AView,
                                                             const QChar* AChars, qsizetype ACount)
  : ThxSpreadSheetCSVReaderCustomParser(AView, AChars, ACount), FReader(AReader)
{
}

// At this point FChars still stands on the line break, so the position reported is the number of
// characters before it.
void ThxSpreadSheetCSVReaderParser::DoRowEnd()
{
  ThxSpreadSheetCSVReaderCustomParser::DoRowEnd();
  if (ThxSpreadSheetCustomFilerProgressHelper* progress = FReader->ProgressHelper()) progress->SetTaskNumber(ClampToInt(Position()));
}

// Returning makes DoValue drop this value only; the parse goes on, so later rows still load the
// columns that fit.
void ThxSpreadSheetCSVReaderParser::DoIndexError(const hxResourceString& /*AMessage*/, int /*AIndex*/) { FCut = true; }

// ---------------------------------------------------------------------------------------------
// ThxSpreadSheetCSVReader

std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> ThxSpreadSheetCSVReader::CreateProgressHelper()
{
  return std::make_unique<ThxSpreadSheetCustomFilerProgressHelper>(this, 1);
}

// The parser keeps a pointer into AText, so the string must outlive it. An override must return a
// parser, since ReadData uses the result unchecked.
std::unique_ptr<ThxSpreadSheetCSVReaderCustomParser> ThxSpreadSheetCSVReader::CreateParser(const QString& AText)
{
  ThxSpreadSheetTableView* view = AddTableView(QString());
  return std::make_unique<ThxSpreadSheetCSVReaderParser>(this, view, AText.constData(), AText.size());
}

void ThxSpreadSheetCSVReader::ReadData()
{
  const qint64 remaining = Stream()->Remaining();
  QByteArray bytes;
  auto* memory = dynamic_cast<hxMemoryStream*>(Stream());
  // Taken only when nothing has been read yet; otherwise Data() would include bytes before the
  // current position.
  if (memory && memory->Position() == 0 && remaining == memory->Data().size()) {
    // The whole of a memory stream (as the load frame passes a file): shared, not copied.
    bytes = memory->Data();
    memory->SetPosition(remaining);
  } else if (remaining > 0) {
    bytes.resize(qsizetype(remaining));
    Stream()->ReadBuffer(bytes.data(), bytes.size());
  }
  // The configured encoding is the starting value; detection may replace it and sets how many
  // leading bytes to leave out of the text.
  hxTextEncoding encoding = hxSpreadSheetCSVDefaultSettings().Encoding();
  int preamble = 0;
  QString text;
  if (hxTextEncodingDetect(bytes.constData(), bytes.size(), encoding, preamble))
    text = hxTextEncodingDecode(encoding, bytes.constData() + preamble, bytes.size() - preamble);
  else if (encoding == teUTF8) {
    // Without a mark, one invalid sequence makes the whole text decode again as ANSI, not just the
    // bad part.
    bool valid = true;
    text = hxTextEncodingDecode(teUTF8, bytes.constData(), bytes.size(), &valid);
    if (!valid) text = hxTextEncodingDecode(teAnsi, bytes.constData(), bytes.size());
  } else
    text = hxTextEncodingDecode(encoding, bytes.constData(), bytes.size());
  // Drops this reference to the bytes before parsing, since the decoded text is all that is needed
  // from here on.
  bytes = QByteArray();

  // Declared after text, and so destroyed before the characters it points to.
  std::unique_ptr<ThxSpreadSheetCSVReaderCustomParser> parser = CreateParser(text);
  ThxSpreadSheetCustomFilerProgressHelper* progress = ProgressHelper();
  // The stage is measured in characters, the unit DoRowEnd reports; an empty text still gets a
  // length of 1.
  if (progress) progress->BeginStage(std::max(1, ClampToInt(text.size())));
  parser->Parse();
  if (progress) progress->EndStage();
  // What fits a sheet is kept, as other programs keep it.
  if (auto* own = dynamic_cast<ThxSpreadSheetCSVReaderParser*>(parser.get()); own && own->Cut())
    DoError(shxCSVCut, {QString::number(hxSpreadSheetMaxRowCount), QString::number(hxSpreadSheetMaxColumnCount)}, ssmtWarning);
}

// ---------------------------------------------------------------------------------------------
// ThxSpreadSheetCSVWriter

ThxSpreadSheetCSVWriter::ThxSpreadSheetCSVWriter(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream)
  : ThxSpreadSheetCustomTextFormatWriter(ASpreadSheet, AStream), FSettings(hxSpreadSheetCSVDefaultSettings())
{
  // Passed on once, so changing Export().AlignColumns() through Settings() afterwards does not
  // alter this writer's alignment.
  SetAlignColumns(FSettings.Export().AlignColumns());
}

void ThxSpreadSheetCSVWriter::WriteData()
{
  // Must be asked before the base call, because afterwards TableView() stands for the sheet that
  // was written.
  const bool wholeWorkbook = !TableView();
  ThxSpreadSheetCustomTextFormatWriter::WriteData();
  ThxCustomSpreadSheet* book = SpreadSheet();
  if (!wholeWorkbook || !book) return;
  for (int i = 0; i < book->SheetCount(); ++i) {
    auto* table = dynamic_cast<ThxSpreadSheetTableView*>(book->Sheet(i));
    // Sheets that are not tables or have no cells lose nothing that needs a warning.
    if (table && table != TableView() && table->Dimensions().Right >= 0) DoError(shxCSVSheetNotSaved, {table->Caption()}, ssmtWarning);
  }
}

void ThxSpreadSheetCSVWriter::WriteCell(int /*ARowNumber*/, int AColumnNumber, ThxSpreadSheetCell* ACell, int /*AColumnIndex*/,
                                        int /*ARowIndex*/)
{
  // The separator goes before each cell but the first, and a null cell adds nothing else, so a, no
  // cell and c give a,,c.
  if (AColumnNumber > 0) {
    const QChar separator = FSettings.ValueSeparator();
    WriteString(QStringView(&separator, 1));
  }
  if (ACell) WriteString(GetCellText(ACell));
}

QString ThxSpreadSheetCSVWriter::GetCellText(ThxSpreadSheetCell* ACell)
{
  QString text;
  bool isString;
  // With display values, the displayed type decides about quoting, not the cell's own type.
  if (FSettings.Export().UseDisplayValues() && ACell->DataType() != cdtString) {
    ThxSpreadSheetCellDataType type;
    text = DisplayTextWithLineBreaks(ACell, type);
    isString = type == cdtString;
  } else {
    // A text cell is written as it holds its text: its display drops a leading apostrophe (and a
    // text format may add to it), and the field must read back as the same text.
    text = ACell->AsString();
    isString = ACell->DataType() == cdtString;
  }
  const QChar quote = FSettings.Quote();
  // Doubling must precede the enclosing, or the outer quotes would be doubled too: a"b,c becomes
  // a""b,c and then "a""b,c".
  if (text.contains(quote)) text.replace(QString(quote), QString(2, quote));
  // Enclosing strings also preserves their type: a text cell holding 12 is written as "12", and
  // the reader does not convert quoted values.
  if ((FSettings.Export().QuoteStringValues() && isString) || text.contains(u'\r') || text.contains(u'\n') ||
      text.contains(FSettings.ValueSeparator()))
    text = quote + text + quote;
  return text;
}

// ---------------------------------------------------------------------------------------------
// ThxSpreadSheetCSVFormat

ThxSpreadSheetCustomReaderClass ThxSpreadSheetCSVFormat::GetReader() const { return &hxSpreadSheetCreateReader<ThxSpreadSheetCSVReader>; }

// Hands out the address of a factory function; no writer is created here.
ThxSpreadSheetCustomWriterClass ThxSpreadSheetCSVFormat::GetWriter() const { return &hxSpreadSheetCreateWriter<ThxSpreadSheetCSVWriter>; }
