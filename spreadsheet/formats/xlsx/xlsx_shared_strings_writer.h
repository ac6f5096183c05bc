// The shared-strings part "xl/sharedStrings.xml": the strings the sheets met, in the order first
// met (a cell's index is the position here), rich text with one run per font change.
#pragma once

#include "spreadsheet/formats/xlsx/xlsx_writer.h"

class ThxSpreadSheetFormattedSharedString;

class ThxXLSXWriterSharedStringsBuilder : public ThxXLSXWriterCustomXMLBuilder {
public:
  using ThxXLSXWriterCustomXMLBuilder::ThxXLSXWriterCustomXMLBuilder;

  QString GetContentRelationship() const override { return hxXLSX::RelationshipTypeSharedStrings; }
  QString GetContentType() const override { return hxXLSX::ContentTypeSharedStrings; }

protected:
  void ExecuteCore(ThxXmlWriter& AWriter) override;
};

// The runs of one formatted string, written into the open "si" (or "is").
class ThxXLSXWriterFormattedStringBuilder {
public:
  // The text before the first run as a run without properties, then one "r" per run with its
  // "rPr" (the run's font, "rFont" as the face-name element) and its part of the text.
  static void Write(ThxXmlWriter& AWriter, const ThxSpreadSheetFormattedSharedString& AString);
};
