// The Office Open XML workbook formats: ".xlsx" workbooks and ".xltx" templates. Both read with
// the same reader and accept the same content; the chosen format only names the writer.
#pragma once

#include "spreadsheet/core/io/spreadsheet_formats.h"

class ThxSpreadSheetXLSXFormat : public ThxSpreadSheetCustomFormat {
public:
  // A ZIP package whose relationships name a workbook or template part. Never raises; the stream
  // position is kept.
  bool CanReadFromStream(hxStream& AStream) const override;
  std::unique_ptr<ThxSpreadSheetFormatSettings> CreateFormatSettings() const override;
  // A password-protected package is decrypted first: with the password the control had before the
  // load, then the default password of the Office encryption, then what the user types (one
  // request through DoGetPassword). A wrong password raises "The password you supplied is not
  // correct.", a declined request aborts silently. Afterwards the control's Password is the one
  // that opened the package (none for a plain package or the default password).
  std::unique_ptr<ThxSpreadSheetCustomReader> CreateReader(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream) const override;
  QString GetDescription() const override { return QStringLiteral("Excel Workbook"); }
  QString GetExt() const override { return QStringLiteral(".xlsx"); }
  // The package is read where it lies: its parts from the disk as they are needed.
  bool ReadsStreamInPlace() const override { return true; }
  ThxSpreadSheetCustomReaderClass GetReader() const override;
  ThxSpreadSheetCustomWriterClass GetWriter() const override;
};

class ThxSpreadSheetXLTXFormat : public ThxSpreadSheetXLSXFormat {
public:
  QString GetDescription() const override { return QStringLiteral("Excel Template"); }
  QString GetExt() const override { return QStringLiteral(".xltx"); }
  ThxSpreadSheetCustomWriterClass GetWriter() const override;
};

// Registers XLSX and then XLTX with the formats repository; unregistering goes the other way.
void RegisterXLSXFormats();
void UnregisterXLSXFormats();
