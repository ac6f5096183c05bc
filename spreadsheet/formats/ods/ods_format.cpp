/*
 * Connects the OpenDocument reader to the application's list of formats: once registered, the
 * format probes a stream by its package type, supplies the separators for formula text and hands
 * out the function that creates the reader.
 */
#include "spreadsheet/formats/ods/ods_format.h"

#include "platform/core/streams.h"
#include "spreadsheet/formats/ods/ods_reader.h"

ThxSpreadSheetODSFormatSettings::ThxSpreadSheetODSFormatSettings() { UpdateSettings(); }

void ThxSpreadSheetODSFormatSettings::UpdateSettings()
{
  // The inherited settings are refreshed first, so that the three separators set after them are
  // the ones that stay.
  ThxSpreadSheetFormatSettings::UpdateSettings();
  SetArraySeparator(u'|');
  SetListSeparator(u';');
  SetDecimalSeparator(u'.');
  UpdateBreakChars();
}

bool ThxSpreadSheetODSFormat::CanReadFromStream(hxStream& AStream) const
{
  return hxSpreadSheetProbeStream(AStream, [](hxStream& AData) { return ThxSpreadSheetODSReader(nullptr, &AData).CheckMimeType(); });
}

std::unique_ptr<ThxSpreadSheetFormatSettings> ThxSpreadSheetODSFormat::CreateFormatSettings() const
{
  return std::make_unique<ThxSpreadSheetODSFormatSettings>();
}

ThxSpreadSheetCustomReaderClass ThxSpreadSheetODSFormat::GetReader() const { return &hxSpreadSheetCreateReader<ThxSpreadSheetODSReader>; }

void RegisterODSFormat() { hxSpreadSheetFormatClass<ThxSpreadSheetODSFormat>()->Register(); }

void UnregisterODSFormat() { hxSpreadSheetFormatClass<ThxSpreadSheetODSFormat>()->Unregister(); }
