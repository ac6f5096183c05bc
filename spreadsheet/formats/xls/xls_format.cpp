/*
 * Recognises, opens and registers the XLS and XLT formats and gives the XLS reader access to the
 * workbook's records. Probing looks at the first bytes only, while hxXLSOpenDocument repeats those
 * tests with an error for each case and builds the compound document. From that document
 * hxXLSFindWorkbookStream or hxXLSReadWorkbookStream takes the record bytes, the first as pieces
 * of a buffer in memory, the second as a copy, and both choose the stream through WorkbookEntry.
 * Document and stream errors met while opening or copying are rethrown as
 * EhxSpreadSheetReaderError with their own message.
 */
#include "spreadsheet/formats/xls/xls_format.h"

#include "platform/core/resource_strings.h"
#include "platform/core/streams.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_format_settings.h"
#include "spreadsheet/formats/xls/ole/ole_document.h"
#include "spreadsheet/formats/xls/xls_functions.h"
#include "spreadsheet/formats/xls/xls_reader.h"
#include "spreadsheet/formats/xls/xls_writer.h"

#include <cstring>
#include <limits>

namespace {
const hxResourceString shxXLSNoWorkbookStream{"shxXLSUnsupportedStreamFormat", QStringLiteral("Unsupported Stream Format")};
// Raised for a compound document whose "Book" stream does not begin with BIFF8 records; the
// message with %s below is for a bare record stream, whose version is known.
const hxResourceString shxXLSOlderVersion{"shxXLSOlderVersion",
                                          QStringLiteral("Unsupported Stream Version: workbooks of Excel 5.0/95 and older cannot be opened")};

const hxResourceString shxXLSEarlyVersion{
  "shxXLSEarlyVersion", QStringLiteral("The file is an Excel %s workbook: workbooks of Excel 5.0/95 and older cannot be opened")};

// The version of Excel 2.x, 3.0 or 4.0 whose plain record stream (no compound document) starts
// the data with its BOF record; empty for anything else.
QString EarlyExcelVersion(hxStream& AStream)
{
  // The four bytes are two little-endian words, record type and length: 09 02 06 00 gives type
  // 0x0209 and length 6, so "3.0". The length test keeps out other data that happens to start with
  // the same type. The position is left after the bytes read, so callers set it again.
  unsigned char bof[4] = {};
  AStream.SetPosition(0);
  if (AStream.Read(bof, 4) != 4) return QString();
  const int type = bof[0] | bof[1] << 8, length = bof[2] | bof[3] << 8;
  if (length < 4 || length > 16) return QString();
  switch (type) {
    case 0x0009: return QStringLiteral("2.x");
    case 0x0209: return QStringLiteral("3.0");
    case 0x0409: return QStringLiteral("4.0");
    default: return QString();
  }
}

bool HasSignature(hxStream& AStream)
{
  static const unsigned char Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // A stream of exactly 1024 bytes is still refused; the size is tested before anything is read.
  if (AStream.Size() <= 1024) return false;
  unsigned char header[8] = {};
  AStream.SetPosition(0);
  return AStream.Read(header, 8) == 8 && std::memcmp(header, Signature, 8) == 0;
}
}  // namespace

bool ThxSpreadSheetXLSFormat::CanReadFromStream(hxStream& AStream) const
{
  // Workbooks of the first versions are taken too, for the reader to refuse them by name.
  return hxSpreadSheetProbeStream(AStream, [](hxStream& AData) { return HasSignature(AData) || !EarlyExcelVersion(AData).isEmpty(); });
}

std::unique_ptr<ThxSpreadSheetFormatSettings> ThxSpreadSheetXLSFormat::CreateFormatSettings() const
{
  return std::make_unique<ThxSpreadSheetFormatSettings>();
}

ThxSpreadSheetCustomReaderClass ThxSpreadSheetXLSFormat::GetReader() const { return &hxSpreadSheetCreateReader<ThxSpreadSheetXLSReader>; }

ThxSpreadSheetCustomWriterClass ThxSpreadSheetXLSFormat::GetWriter() const { return &hxSpreadSheetCreateWriter<ThxSpreadSheetXLSWriter>; }

std::unique_ptr<ThxOLEDocument> hxXLSOpenDocument(hxStream& AStream)
{
  // The early versions are tested first, since they have no compound document signature and would
  // otherwise get the general message without their version.
  if (const QString version = EarlyExcelVersion(AStream); !version.isEmpty())
    throw EhxSpreadSheetReaderError(shxXLSEarlyVersion, {version});
  AStream.SetPosition(0);
  if (!HasSignature(AStream)) throw EhxSpreadSheetReaderError(shxXLSNoWorkbookStream);
  AStream.SetPosition(0);
  try {
    return std::make_unique<ThxOLEDocument>(&AStream, dmReading);
  } catch (const EhxOLEDocument& E) {
    throw EhxSpreadSheetReaderError(E.Message());
  } catch (const EhxStreamError& E) {
    throw EhxSpreadSheetReaderError(E.Message());
  }
}

namespace {
// Whether the stream begins with the BOF record of BIFF8 (version 0x0600).
bool BeginsWithBIFF8(ThxOLEDocumentDirectoryEntry& AEntry)
{
  // The old position is put back after the read, also after a short one. The version is the word
  // at offset 4, behind type and length: 09 08 10 00 00 06 passes. An unreadable stream counts as
  // not BIFF8.
  hxStream* data = AEntry.Data();
  if (!data) return false;
  unsigned char bof[6] = {};
  const qint64 position = data->Position();
  try {
    data->SetPosition(0);
    const bool read = data->Read(bof, 6) == 6;
    data->SetPosition(position);
    if (!read) return false;
  } catch (const EhxStreamError&) {
    return false;
  }
  return (bof[0] | bof[1] << 8) == 0x0809 && (bof[4] | bof[5] << 8) == 0x0600;
}

ThxOLEDocumentDirectoryEntry* WorkbookEntry(ThxOLEDocument& ADocument)
{
  // Never returns nullptr: either a stream entry comes back or an error is raised. A "Workbook"
  // entry that is no stream or has no data is treated like a missing one.
  ThxOLEDocumentDirectoryEntry* entry = ADocument.FindByName(QStringLiteral("Workbook"));
  if (!entry || entry->EntryType() != ET_STREAM || !entry->Data()) {
    // Excel 5.0 and 95 kept their BIFF5 and BIFF7 records in a stream named "Book"; some
    // producers write BIFF8 records under that name too: the first record tells which.
    ThxOLEDocumentDirectoryEntry* book = ADocument.FindByName(QStringLiteral("Book"));
    if (!book || book->EntryType() != ET_STREAM) throw EhxSpreadSheetReaderError(shxXLSNoWorkbookStream);
    if (!BeginsWithBIFF8(*book)) throw EhxSpreadSheetReaderError(shxXLSOlderVersion);
    entry = book;
  }
  // With at most half the int range, the sum of two offsets into the stream still fits in an int.
  if (entry->Size() > std::numeric_limits<int>::max() / 2) throw EhxSpreadSheetReaderError(shxXLSNoWorkbookStream);
  return entry;
}
}  // namespace

bool hxXLSFindWorkbookStream(ThxOLEDocument& ADocument, QByteArray& AOwner, std::vector<ThxXLSStreamPiece>& APieces)
{
  // The pieces are bare pointers into AOwner's buffer, in stream order, so AOwner must be neither
  // changed nor released while they are in use. When false is returned both outputs are empty, and
  // hxXLSReadWorkbookStream can supply a copy instead.
  ThxOLEDocumentDirectoryEntry* entry = WorkbookEntry(ADocument);
  std::vector<std::pair<qint64, qint64>> pieces;
  APieces.clear();
  if (!entry->FindDataInMemory(AOwner, pieces)) {
    AOwner.clear();
    return false;
  }
  APieces.reserve(pieces.size());
  for (const auto& [offset, size] : pieces) APieces.push_back({AOwner.constData() + offset, size});
  return true;
}

QByteArray hxXLSReadWorkbookStream(ThxOLEDocument& ADocument)
{
  ThxOLEDocumentDirectoryEntry* entry = WorkbookEntry(ADocument);
  try {
    return entry->ReadData();
  } catch (const EhxOLEDocument& E) {
    throw EhxSpreadSheetReaderError(E.Message());
  } catch (const EhxStreamError& E) {
    throw EhxSpreadSheetReaderError(E.Message());
  }
}

ThxSpreadSheetFormulaErrorCode hxXLSErrorCode(int ACode)
{
  switch (ACode) {
    case 0x00: return ecNull;
    case 0x07: return ecDivByZero;
    case 0x0F: return ecValue;
    case 0x17: return ecRefErr;
    case 0x1D: return ecName;
    case 0x24: return ecNUM;
    case 0x2A: return ecNA;
    default: return ecNone;
  }
}

int hxXLSErrorByte(ThxSpreadSheetFormulaErrorCode ACode)
{
  // Not a full inverse of hxXLSErrorCode: ecNone becomes 0x00, which reads back as ecNull.
  switch (ACode) {
    case ecDivByZero: return 0x07;
    case ecValue: return 0x0F;
    case ecRefErr: return 0x17;
    case ecName: return 0x1D;
    case ecNUM: return 0x24;
    case ecNA: return 0x2A;
    default: return 0x00;
  }
}

void RegisterXLSFormats()
{
  // The functions are registered before the formats that need them and are removed only after both
  // formats are gone.
  hxXLSRegisterFunctions();
  hxSpreadSheetFormatClass<ThxSpreadSheetXLSFormat>()->Register();
  hxSpreadSheetFormatClass<ThxSpreadSheetXLTFormat>()->Register();
}

void UnregisterXLSFormats()
{
  hxSpreadSheetFormatClass<ThxSpreadSheetXLTFormat>()->Unregister();
  hxSpreadSheetFormatClass<ThxSpreadSheetXLSFormat>()->Unregister();
  hxXLSUnregisterFunctions();
}
