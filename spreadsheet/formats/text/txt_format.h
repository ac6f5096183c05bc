// The plain-text format: the active sheet's displayed values, laid out in columns padded with
// spaces so that they line up in a fixed-width font (or, with a separator text, separated by it),
// in UTF-16 little-endian after its byte order mark. Write-only.
#pragma once

#include "spreadsheet/core/io/spreadsheet_formats.h"
#include "spreadsheet/formats/text/text_writer.h"

#include <QString>

#include <optional>
#include <vector>

// Shared by every TXT writer (each copies it when created). Nothing in the system changes it.
struct ThxSpreadSheetTXTFormatSettings {
  // Not set: UTF-16 little-endian.
  std::optional<hxTextEncoding> Encoding;
  QString BeginString;
  QString EndString;
  // Empty: the columns are aligned with spaces.
  QString Separator;
};

ThxSpreadSheetTXTFormatSettings& hxSpreadSheetTXTDefaultSettings();

class ThxSpreadSheetTXTWriter : public ThxSpreadSheetCustomTextFormatWriter {
public:
  ThxSpreadSheetTXTWriter(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream);

  using ThxSpreadSheetCustomTextFormatWriter::Initialize;
  // The base step; every row then gets a cell for every column of the area.
  void Initialize(ThxSpreadSheetTableView* AView, const TRect& AArea) override;

  ThxSpreadSheetTXTFormatSettings& Settings() { return FSettings; }
  // True when the separator is empty: cells are padded to their column's width.
  bool AlignCells() const { return FAlignCells; }
  // The width of each output column in characters (after WriteRows has measured them).
  const std::vector<int>& ColumnWidths() const { return FColumnWidths; }

protected:
  hxTextEncoding GetEncoding() const override { return FSettings.Encoding.value_or(teUnicode); }
  // Measures the columns (with AlignCells), then the rows.
  void WriteRows() override;
  void WriteCell(int ARowNumber, int AColumnNumber, ThxSpreadSheetCell* ACell, int AColumnIndex, int ARowIndex) override;

private:
  void CalculateColumnWidths();

  ThxSpreadSheetTXTFormatSettings FSettings;
  bool FAlignCells = true;
  std::vector<int> FColumnWidths;
};

// ".txt", "Text Document": no reader, not recognised by content.
class ThxSpreadSheetTXTFormat : public ThxSpreadSheetCustomFormat {
public:
  bool CanReadFromStream(hxStream& /*AStream*/) const override { return false; }
  QString GetDescription() const override { return QStringLiteral("Text Document"); }
  QString GetExt() const override { return QStringLiteral(".txt"); }
  ThxSpreadSheetCustomWriterClass GetWriter() const override;
};
