#include "spreadsheet/formats/xlsx/xlsx_format.h"

#include "platform/core/streams.h"
#include "platform/core/zip_package.h"
#include "spreadsheet/foundation/spreadsheet_format_settings.h"
#include "spreadsheet/formats/xlsx/xlsx_reader.h"
#include "spreadsheet/formats/xlsx/xlsx_writer.h"
#include "spreadsheet/formats/xls/ole/ole_crypto_container.h"
#include "spreadsheet/core/io/spreadsheet_load_save.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"

#include <limits>

namespace {
// Whether the stream begins as a ZIP package does (a local header).
bool StartsAsZIP(hxStream& AStream)
{
  char signature[4] = {};
  AStream.SetPosition(0);
  return AStream.Read(signature, 4) == 4 && signature[0] == 'P' && signature[1] == 'K' && signature[2] == 3 && signature[3] == 4;
}

// A workbook package, or one the reader refuses with its own message: an encrypted workbook, a
// damaged ZIP package and a Strict Open XML workbook.
bool IsWorkbookPackage(hxStream& AStream)
{
  if (hxXLSXIsEncryptedPackage(AStream)) return true;
  std::unique_ptr<ThxZIPStreamReader> package;
  try {
    package = std::make_unique<ThxZIPStreamReader>(AStream);
  } catch (const EhxZIPError&) {
    return StartsAsZIP(AStream);
  }
  ThxXLSXContentTypeIndex index;
  const int typesIndex = package->Find(QStringLiteral("[Content_Types].xml"));
  if (typesIndex >= 0) {
    hxMemoryStream types(package->ReadBytes(typesIndex));
    index.LoadFromStream(types);
  }
  ThxXLSXRelationships relationships;
  const int relsIndex = package->Find(QStringLiteral("_rels/.rels"));
  try {
    if (relsIndex >= 0) {
      hxMemoryStream rels(package->ReadBytes(relsIndex));
      relationships.LoadFromStream(rels, QString());
    }
  } catch (const EhxXMLError&) {
    relationships.Clear();
  }
  if (relationships.FindByType(hxXLSX::RelationshipTypeStrictOfficeDocument)) return true;
  const ThxXLSXRelationship* document = relationships.FindByType(hxXLSX::RelationshipTypeOfficeDocument);
  // Without readable package relationships the reader takes the part of the workbook content type.
  if (!document) return !index.FindWorkbookPart().isEmpty();
  if (typesIndex < 0) return true;
  const QString partName = u'/' + document->Target;
  // An Excel Binary Workbook, which the reader refuses by name.
  if (hxXLSXIsBinaryWorkbookPart(index.Contains(partName) ? index.Get(partName) : QString(), document->Target)) return true;
  if (!index.Contains(partName)) return true;
  const QString contentType = index.Get(partName).toLower();
  return hxXLSXIsWorkbookContentType(contentType);
}
}  // namespace

bool ThxSpreadSheetXLSXFormat::CanReadFromStream(hxStream& AStream) const
{
  return hxSpreadSheetProbeStream(AStream, [](hxStream& AData) { return IsWorkbookPackage(AData); });
}

std::unique_ptr<ThxSpreadSheetFormatSettings> ThxSpreadSheetXLSXFormat::CreateFormatSettings() const
{
  return std::make_unique<ThxSpreadSheetFormatSettings>();
}

std::unique_ptr<ThxSpreadSheetCustomReader> ThxSpreadSheetXLSXFormat::CreateReader(ThxCustomSpreadSheet* ASpreadSheet,
                                                                                   hxStream* AStream) const
{
  if (!ASpreadSheet || !AStream) return ThxSpreadSheetCustomFormat::CreateReader(ASpreadSheet, AStream);
  QString password = hxSpreadSheetPasswordBeforeLoad(*ASpreadSheet);
  const QString defaultPassword = hxOfficeDefaultPassword();
  // The default password first, then the user's, asked again after a wrong one until Cancel (the
  // same wrong answer twice ends it).
  bool asked = false;
  const ThxOLECryptoContainerGetPasswordFunc getPassword = [&](QString& APassword) {
    if (!asked && APassword != defaultPassword) {
      APassword = defaultPassword;
      return true;
    }
    if (!ASpreadSheet->CanGetPassword()) hxOleCryptoContainerError(shxOleCryptoContainerPasswordNeeded);
    QString typed;
    const bool result = ASpreadSheet->DoGetPassword(typed);
    if (result && asked && typed == APassword) {
      hxWipe(typed);
      hxOleCryptoContainerError(shxOleCryptoContainerInvalidPassword);
    }
    asked = true;
    hxWipe(APassword);
    APassword = typed;
    hxWipe(typed);
    return result;
  };
  std::unique_ptr<hxMemoryStream> package;
  bool decrypted = false;
  try {
    decrypted = ThxOLECryptoContainer::Decrypt(*AStream, package, password, getPassword, std::numeric_limits<int>::max());
  } catch (...) {
    hxWipe(password);
    throw;
  }
  if (!decrypted) {
    hxWipe(password);
    ASpreadSheet->ClearPassword();
    return ThxSpreadSheetCustomFormat::CreateReader(ASpreadSheet, AStream);
  }
  std::unique_ptr<ThxSpreadSheetCustomReader> reader = ThxSpreadSheetCustomFormat::CreateReader(ASpreadSheet, package.get());
  reader->SetStreamAutoFree(true);
  package.release();
  // An encrypted workbook stays encrypted when it is saved again.
  if (password == defaultPassword) ASpreadSheet->ClearPassword();
  else ASpreadSheet->SetPassword(password);
  hxWipe(password);
  return reader;
}

ThxSpreadSheetCustomReaderClass ThxSpreadSheetXLSXFormat::GetReader() const { return &hxSpreadSheetCreateReader<ThxSpreadSheetXLSXReader>; }

ThxSpreadSheetCustomWriterClass ThxSpreadSheetXLSXFormat::GetWriter() const { return &hxSpreadSheetCreateWriter<ThxSpreadSheetXLSXWriter>; }

ThxSpreadSheetCustomWriterClass ThxSpreadSheetXLTXFormat::GetWriter() const { return &hxSpreadSheetCreateWriter<ThxSpreadSheetXLTXWriter>; }

void RegisterXLSXFormats()
{
  hxSpreadSheetFormatClass<ThxSpreadSheetXLSXFormat>()->Register();
  hxSpreadSheetFormatClass<ThxSpreadSheetXLTXFormat>()->Register();
}

void UnregisterXLSXFormats()
{
  hxSpreadSheetFormatClass<ThxSpreadSheetXLTXFormat>()->Unregister();
  hxSpreadSheetFormatClass<ThxSpreadSheetXLSXFormat>()->Unregister();
}
