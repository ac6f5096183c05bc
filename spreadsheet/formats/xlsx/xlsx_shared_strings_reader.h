// Shared strings and rich text: the shared-strings part and the runs of a rich string ("si" and a
// cell's inline "is"); a run's font ("rPr") is read by the font handler of the styles reader.
#pragma once

#include "spreadsheet/formats/xlsx/xlsx_reader.h"
#include "spreadsheet/formats/xlsx/xlsx_styles_reader.h"
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"

#include <QString>

#include <memory>

class ThxSpreadSheetFontHandle;

// Collects the text and runs of one rich string ("si" or "is"): "r" is read by the same
// handler, "t" appends its text, "rPr" makes a run; phonetic text is not read.
class ThxXLSXFormattedTextHandler : public ThxXLSXNodeHandler {
public:
  ThxXLSXFormattedTextHandler(ThxXMLNodeHandler* AParent, ThxXLSXCustomDocumentReader* AOwner);
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override;

  const QString& Text() const { return FText; }
  const ThxSpreadSheetFormattedSharedStringRuns& Runs() const { return FRuns; }
  void AppendText(const QString& AText) { FText += AText; }
  // The run font at the current end of the text (pooled when a run is made).
  void AddRun(std::unique_ptr<ThxSpreadSheetFontHandle> AFont, bool AHasColor);
  // The pooled string: formatted when there are runs.
  Ref<ThxSpreadSheetSharedString> CreateString() const;

protected:
  // Empties text and runs, for a handler that is used for one string after another.
  void Reset();

private:
  QString FText;
  ThxSpreadSheetFormattedSharedStringRuns FRuns;
  Ref<ThxXMLNodeHandler> FTextHandler;  // every "t" of the string, one after another
};

// The shared-strings part: each "si" appends its pooled string to the reader's SharedStrings.
class ThxXLSXSharedStringReader : public ThxXLSXCustomDocumentReader {
public:
  using ThxXLSXCustomDocumentReader::ThxXLSXCustomDocumentReader;

protected:
  void InitializeHandlers(ThxXMLNodeHandlers& AHandlers) override;
  // "<t> </t>" is a string of one space, with or without xml:space.
  bool KeepsSpaceOnlyText() const override { return true; }
};
