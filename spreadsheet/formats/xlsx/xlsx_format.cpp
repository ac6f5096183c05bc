#include "spreadsheet/formats/xlsx/xlsx_format.h"

#include "platform/core/streams.h"
#include "platform/core/zip_package.h"
#include "spreadsheet/foundation/spreadsheet_format_settings.h"
#include "spreadsheet/formats/xlsx/xlsx_reader.h"
#include "spreadsheet/formats/xlsx/xlsx_writer.h"

namespace {
bool IsWorkbookPackage(hxStream& AStream)
{
  ThxZIPStreamReader package(AStream);
  const int relsIndex = package.Find(QStringLiteral("_rels/.rels"));
  if (relsIndex < 0) return false;
  ThxXLSXRelationships relationships;
  {
    hxMemoryStream rels(package.ReadBytes(relsIndex));
    relationships.LoadFromStream(rels, QString());
  }
  const ThxXLSXRelationship* document = relationships.FindByType(hxXLSX::RelationshipTypeOfficeDocument);
  if (!document) return false;
  const int typesIndex = package.Find(QStringLiteral("[Content_Types].xml"));
  if (typesIndex < 0) return true;
  ThxXLSXContentTypeIndex index;
  hxMemoryStream types(package.ReadBytes(typesIndex));
  index.LoadFromStream(types);
  const QString partName = u'/' + document->Target;
  if (!index.Contains(partName)) return true;
  const QString contentType = index.Get(partName).toLower();
  return hxXLSXIsWorkbookContentType(contentType);
}
}  // namespace

bool ThxSpreadSheetXLSXFormat::CanReadFromStream(hxStream& AStream) const
{
  const qint64 position = AStream.Position();
  bool result = false;
  try {
    result = IsWorkbookPackage(AStream);
  } catch (...) {
    result = false;
  }
  try {
    AStream.SetPosition(position);
  } catch (...) {
  }
  return result;
}

std::unique_ptr<ThxSpreadSheetFormatSettings> ThxSpreadSheetXLSXFormat::CreateFormatSettings() const
{
  return std::make_unique<ThxSpreadSheetFormatSettings>();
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
