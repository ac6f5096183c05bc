// The Excel 97-2003 formats: ".xls" workbooks and ".xlt" templates (BIFF8 records in a compound
// document). Templates are read and written exactly like workbooks. And the small helpers the
// XLS reader and writer share.
#pragma once

#include "spreadsheet/core/io/spreadsheet_formats.h"
#include "spreadsheet/formats/xls/xls_record_reader.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <memory>
#include <vector>

class ThxOLEDocument;

class ThxSpreadSheetXLSFormat : public ThxSpreadSheetCustomFormat {
public:
  // A compound document of more than 1024 bytes. Never raises; the stream position is kept.
  bool CanReadFromStream(hxStream& AStream) const override;
  // Formula texts made from the file's tokens are read with the invariant separators.
  std::unique_ptr<ThxSpreadSheetFormatSettings> CreateFormatSettings() const override;
  QString GetDescription() const override { return QStringLiteral("Excel 97-2003 Workbook"); }
  QString GetExt() const override { return QStringLiteral(".xls"); }
  ThxSpreadSheetCustomReaderClass GetReader() const override;
  ThxSpreadSheetCustomWriterClass GetWriter() const override;
};

class ThxSpreadSheetXLTFormat : public ThxSpreadSheetXLSFormat {
public:
  QString GetDescription() const override { return QStringLiteral("Excel 97-2003 Template"); }
  QString GetExt() const override { return QStringLiteral(".xlt"); }
};

// Registers XLS and then XLT; unregistering goes the other way.
void RegisterXLSFormats();
void UnregisterXLSFormats();

// The last column and row a BIFF8 sheet has.
inline constexpr int hxXLSMaxColumn = 255;
inline constexpr int hxXLSMaxRow = 65535;
// The index, or the last BIFF8 column / row when it is larger.
inline int hxXLSCheckColumnIndex(int AIndex) { return AIndex > hxXLSMaxColumn ? hxXLSMaxColumn : AIndex; }
inline int hxXLSCheckRowIndex(int AIndex) { return AIndex > hxXLSMaxRow ? hxXLSMaxRow : AIndex; }
// The compound document in AStream, opened for reading (the reader error "Unsupported Stream
// Format" when AStream holds none, the document's own message when it is damaged).
std::unique_ptr<ThxOLEDocument> hxXLSOpenDocument(hxStream& AStream);
// The content of the document's "Workbook" stream (the reader error "Unsupported Stream Format"
// when there is none, "Unsupported Stream Version" for the "Book" stream of older versions).
QByteArray hxXLSReadWorkbookStream(ThxOLEDocument& ADocument);
// The same without a copy for a document held in memory: where the stream's runs of sectors lie in
// the document's buffer, which AOwner keeps for as long as APieces are used (false when the
// document is not in memory; the errors of a missing stream are those above).
bool hxXLSFindWorkbookStream(ThxOLEDocument& ADocument, QByteArray& AOwner, std::vector<ThxXLSStreamPiece>& APieces);
// The BIFF error byte as an error value (ecNone for an unknown byte).
ThxSpreadSheetFormulaErrorCode hxXLSErrorCode(int ACode);
// The BIFF error byte of an error value (0x00 for ecNone and ecNull).
int hxXLSErrorByte(ThxSpreadSheetFormulaErrorCode ACode);
