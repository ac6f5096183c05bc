// The comma-separated values format: its settings (one shared object that every reader, parser
// and writer copies when it starts), the character-level parser (also used for pasting text), the
// reader and the writer.
//
// Files are written as UTF-8 with a byte order mark, so that no character is lost. Reading takes
// the byte order mark when there is one, else UTF-8 when the bytes are valid UTF-8, else the 8-bit
// ANSI code page.
#pragma once

#include "spreadsheet/core/io/spreadsheet_formats.h"
#include "spreadsheet/formats/text/text_writer.h"

#include "platform/core/variant.h"

#include <QChar>
#include <QString>

#include <memory>
#include <vector>

class ThxSpreadSheetCell;
class ThxSpreadSheetFormatSettings;
class ThxSpreadSheetTableRow;
class ThxSpreadSheetTableView;
class ThxSpreadSheetCSVReader;

class ThxSpreadSheetCSVFormatExportSettings {
public:
  // Every written row gets cells up to the right edge of the area.
  bool AlignColumns() const { return FAlignColumns; }
  void SetAlignColumns(bool AValue) { FAlignColumns = AValue; }
  // String cells are enclosed in quotes.
  bool QuoteStringValues() const { return FQuoteStringValues; }
  void SetQuoteStringValues(bool AValue) { FQuoteStringValues = AValue; }
  // Cells are written as displayed (formatted) rather than as their raw values.
  bool UseDisplayValues() const { return FUseDisplayValues; }
  void SetUseDisplayValues(bool AValue) { FUseDisplayValues = AValue; }

  void Reset() { *this = ThxSpreadSheetCSVFormatExportSettings(); }
  void Assign(const ThxSpreadSheetCSVFormatExportSettings& ASource) { *this = ASource; }

private:
  bool FAlignColumns = false;
  bool FQuoteStringValues = true;
  bool FUseDisplayValues = true;
};

class ThxSpreadSheetCSVFormatSettings {
public:
  // What the writer encodes with (UTF-8 here) and what reading falls back to when the bytes carry
  // no byte order mark (with UTF-8: UTF-8 when valid, else the ANSI code page).
  hxTextEncoding Encoding() const { return FEncoding; }
  void SetEncoding(hxTextEncoding AValue) { FEncoding = AValue; }
  QChar ValueSeparator() const { return FValueSeparator; }
  void SetValueSeparator(QChar AValue) { FValueSeparator = AValue; }
  QChar Quote() const { return FQuote; }
  void SetQuote(QChar AValue) { FQuote = AValue; }
  ThxSpreadSheetCSVFormatExportSettings& Export() { return FExport; }
  const ThxSpreadSheetCSVFormatExportSettings& Export() const { return FExport; }

  void Reset() { *this = ThxSpreadSheetCSVFormatSettings(); }
  void Assign(const ThxSpreadSheetCSVFormatSettings& ASource) { *this = ASource; }

private:
  hxTextEncoding FEncoding = teUTF8;
  QChar FValueSeparator = u',';
  QChar FQuote = u'"';
  ThxSpreadSheetCSVFormatExportSettings FExport;
};

// The shared settings, created on first use; changing them changes every later CSV operation.
ThxSpreadSheetCSVFormatSettings& hxSpreadSheetCSVDefaultSettings();
// Frees the shared settings (the format does it when it is unregistered).
void hxSpreadSheetCSVFreeDefaultSettings();

// ---------------------------------------------------------------------------------------------
// Parsing

// Splits a text into rows and values. A value that begins with the quote character is a quoted
// section (separators and line breaks inside belong to the value; a doubled quote is one quote);
// inside an unquoted value a quote is an ordinary character, and a doubled one stands for one.
// Blanks after a separator are skipped; a value ended by a separator loses its trailing blanks.
// CR, LF and CR LF end a row. There are no syntax errors: an unterminated section runs to the end.
class ThxSpreadSheetCSVCustomParser {
public:
  // The characters are not owned and must outlive the parser.
  ThxSpreadSheetCSVCustomParser(const QChar* AChars, qsizetype ACount);
  virtual ~ThxSpreadSheetCSVCustomParser();
  ThxSpreadSheetCSVCustomParser(const ThxSpreadSheetCSVCustomParser&) = delete;
  ThxSpreadSheetCSVCustomParser& operator=(const ThxSpreadSheetCSVCustomParser&) = delete;

  void Parse();

  // A copy of the shared settings taken at construction.
  ThxSpreadSheetCSVFormatSettings& Settings() { return FSettings; }
  // The current position and the characters left.
  const QChar* Chars() const { return FChars; }
  qsizetype Count() const { return FCount; }

protected:
  // Starts a value.
  virtual void DoRowBegin();
  // Ends the current value.
  virtual void DoRowEnd();
  virtual void DoValue(const QString& AValue, bool AQuoted) {}

  // The characters already parsed.
  qsizetype Position() const { return FChars - FStart; }

private:
  void BeginValue();
  void EndValue(bool AEndedBySeparator);
  void SkipQuotedSection(QChar AQuote);

  const QChar* FStart;
  const QChar* FChars;
  qsizetype FCount;
  const QChar* FValueStart = nullptr;
  bool FValueContainsQuote = false;
  ThxSpreadSheetCSVFormatSettings FSettings;
};

// A parser that puts the values into a sheet: one row per line, one column per value, typed
// values for unquoted texts that read as numbers, currency, dates, times or Booleans (by the
// settings CreateFormatSettings gives), strings for everything else. Formulas are never created.
class ThxSpreadSheetCSVReaderCustomParser : public ThxSpreadSheetCSVCustomParser {
public:
  ThxSpreadSheetCSVReaderCustomParser(ThxSpreadSheetTableView* AView, const QChar* AChars, qsizetype ACount);
  ~ThxSpreadSheetCSVReaderCustomParser() override;

  ThxSpreadSheetTableView* View() const { return FView; }
  // The settings values are read with (made by CreateFormatSettings on first use).
  ThxSpreadSheetFormatSettings& FormatSettings();
  // A value whose new cell has a text number format is kept as text.
  bool KeepSourceNumberFormat() const { return FKeepSourceNumberFormat; }
  void SetKeepSourceNumberFormat(bool AValue) { FKeepSourceNumberFormat = AValue; }
  int RowIndex() const { return FRowIndex; }
  int ColumnIndex() const { return FColumnIndex; }

protected:
  // The control's settings: the user's locale.
  virtual std::unique_ptr<ThxSpreadSheetFormatSettings> CreateFormatSettings();
  void DoRowBegin() override;
  void DoRowEnd() override;
  void DoValue(const QString& AValue, bool AQuoted) override;
  // A value that lies beyond the last row or column of a sheet: raises EhxSpreadSheetReaderError.
  // A descendant that returns instead drops the value.
  virtual void DoIndexError(const hxResourceString& AMessage, int AIndex);

private:
  struct TConversion {
    std::size_t Hash = 0;  // of Text, looked at before the text itself
    QString Text;
    Variant Value;
    bool IsValue = false;
  };
  static constexpr std::size_t ConversionCacheSize = 4096;  // a power of 2

  ThxSpreadSheetTableView* FView;  // not owned
  std::unique_ptr<ThxSpreadSheetFormatSettings> FFormatSettings;
  // The conversions of the texts met last, by the texts' hash.
  std::vector<TConversion> FConversions;
  ThxSpreadSheetTableRow* FRow = nullptr;
  int FRowIndex = -1;
  int FColumnIndex = -1;
  bool FInRow = false;
  bool FKeepSourceNumberFormat = false;
};

// The reader's parser: reports progress by characters at every row end; values beyond the last
// row or column of a sheet are dropped, and the reader warns once the parse is done.
class ThxSpreadSheetCSVReaderParser : public ThxSpreadSheetCSVReaderCustomParser {
public:
  ThxSpreadSheetCSVReaderParser(ThxSpreadSheetCSVReader* AReader, ThxSpreadSheetTableView* AView, const QChar* AChars, qsizetype ACount);
  // Whether values were dropped.
  bool Cut() const { return FCut; }

protected:
  void DoRowEnd() override;
  void DoIndexError(const hxResourceString& AMessage, int AIndex) override;

private:
  ThxSpreadSheetCSVReader* FReader;  // not owned
  bool FCut = false;
};

class ThxSpreadSheetCSVReader : public ThxSpreadSheetCustomReader {
public:
  using ThxSpreadSheetCustomReader::ThxSpreadSheetCustomReader;

  // Decodes the remaining bytes and parses them into a new sheet. The sheet is added also for an
  // empty file, so that every CSV file opens as one sheet.
  void ReadData() override;

protected:
  std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> CreateProgressHelper() override;
  // A ThxSpreadSheetCSVReaderParser on a new sheet.
  virtual std::unique_ptr<ThxSpreadSheetCSVReaderCustomParser> CreateParser(const QString& AText);
};

// ---------------------------------------------------------------------------------------------
// Writing

// Writes the active sheet: rows joined by CR LF (no line break after the last), values separated
// by the value separator, quotes doubled, texts enclosed in quotes when they are strings (with
// QuoteStringValues) or hold a line break or the separator.
class ThxSpreadSheetCSVWriter : public ThxSpreadSheetCustomTextFormatWriter {
public:
  ThxSpreadSheetCSVWriter(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream);

  ThxSpreadSheetCSVFormatSettings& Settings() { return FSettings; }
  // A file written for the whole workbook (nobody chose a sheet and area first) holds the active
  // sheet: each other sheet with cells is named in a warning.
  void WriteData() override;

protected:
  hxTextEncoding GetEncoding() const override { return FSettings.Encoding(); }
  void WriteCell(int ARowNumber, int AColumnNumber, ThxSpreadSheetCell* ACell, int AColumnIndex, int ARowIndex) override;
  virtual QString GetCellText(ThxSpreadSheetCell* ACell);

private:
  ThxSpreadSheetCSVFormatSettings FSettings;
};

// ".csv", read and write. It has no format settings of its own: values are written and read with
// the control's settings (the user's locale), so that a file written here reads back with the
// same values in any locale.
class ThxSpreadSheetCSVFormat : public ThxSpreadSheetCustomFormat {
public:
  // A CSV file is recognised by its extension only.
  bool CanCheckByContent() const override { return false; }
  QString GetDescription() const override { return QStringLiteral("Comma delimited"); }
  QString GetExt() const override { return QStringLiteral(".csv"); }
  ThxSpreadSheetCustomReaderClass GetReader() const override;
  ThxSpreadSheetCustomWriterClass GetWriter() const override;
};
