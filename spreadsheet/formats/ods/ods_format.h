// The OpenDocument spreadsheet format: ".ods" files and their templates, read only.
#pragma once

#include "spreadsheet/core/io/spreadsheet_formats.h"
#include "spreadsheet/foundation/spreadsheet_format_settings.h"

// Formula text converted from the file is read and written with ";" between arguments, "." as the
// decimal separator and "|" between the rows of an inline array, as the file writes them (":" there
// would read as the range operator).
class ThxSpreadSheetODSFormatSettings : public ThxSpreadSheetFormatSettings {
public:
  ThxSpreadSheetODSFormatSettings();
  void UpdateSettings() override;
};

class ThxSpreadSheetODSFormat : public ThxSpreadSheetCustomFormat {
public:
  // A ZIP package whose "mimetype" member is exactly the spreadsheet or spreadsheet-template type,
  // or, without that member, whose manifest or content says it is a spreadsheet. Never raises; the
  // stream position is kept.
  bool CanReadFromStream(hxStream& AStream) const override;
  std::unique_ptr<ThxSpreadSheetFormatSettings> CreateFormatSettings() const override;
  QString GetDescription() const override { return QStringLiteral("OpenDocument SpreadSheet"); }
  QString GetExt() const override { return QStringLiteral(".ods"); }
  // The package is read where it lies: its parts from the disk as they are needed.
  bool ReadsStreamInPlace() const override { return true; }
  ThxSpreadSheetCustomReaderClass GetReader() const override;
  // Read only: offered for opening, never for saving.
  ThxSpreadSheetCustomWriterClass GetWriter() const override { return nullptr; }
};

void RegisterODSFormat();
void UnregisterODSFormat();
