// The workbook's document properties ("docProps/core.xml": title, author, dates) and its
// external links (one "xl/externalLinks/externalLinkN.xml" per linked workbook, naming its
// target).
#pragma once

#include "spreadsheet/formats/xlsx/xlsx_reader.h"
#include "spreadsheet/formats/xlsx/xlsx_writer.h"

#include "platform/core/variant.h"

class ThxSpreadSheetExternalLink;

// The core properties into the control's metadata (reset first).
class ThxXLSXMetadataReader : public ThxXLSXCustomDocumentReader {
public:
  ThxXLSXMetadataReader(const QString& AFileName, ThxSpreadSheetXLSXReader* AOwner);

  // An XML date-time ("2024-05-06T07:08:09.123Z", or with "+02:00") as UTC; false when it is none.
  static bool TryDecodeDateTime(const QString& AText, TDateTime& AValue);
  // The date-time as held, with milliseconds and "Z".
  static QString EncodeDateTime(TDateTime AValue);

protected:
  void InitializeHandlers(ThxXMLNodeHandlers& AHandlers) override;
};

// An external link part: its "externalBook" names the target through the part's relationships.
class ThxXLSXExternalLinkReader : public ThxXLSXCustomDocumentReader {
public:
  using ThxXLSXCustomDocumentReader::ThxXLSXCustomDocumentReader;

protected:
  void InitializeHandlers(ThxXMLNodeHandlers& AHandlers) override;

private:
  static ThxXMLNodeHandler* ExternalBookHandler(ThxXMLNodeHandler* AParent, ThxSpreadSheetExternalLink* ALink);
};

// "docProps/core.xml"; registered with the package relationships.
class ThxXLSXWriterMetadataBuilder : public ThxXLSXWriterCustomXMLBuilder {
public:
  using ThxXLSXWriterCustomXMLBuilder::ThxXLSXWriterCustomXMLBuilder;
  QString GetContentRelationship() const override { return hxXLSX::RelationshipTypeCoreProperties; }
  QString GetContentType() const override { return hxXLSX::ContentTypeCoreProperties; }
  // Whether the metadata holds anything to write.
  static bool HasData(const ThxCustomSpreadSheet* ASpreadSheet);

protected:
  void ExecuteCore(ThxXmlWriter& AWriter) override;
};

// "xl/externalLinks/externalLinkN.xml" of one link.
class ThxXLSXWriterExternalLinkBuilder : public ThxXLSXWriterCustomXMLBuilder {
public:
  ThxXLSXWriterExternalLinkBuilder(ThxSpreadSheetXLSXWriter* AOwner, ThxXLSXRelationships* AOwnerRels, const QString& ATargetFileName,
                                   const ThxSpreadSheetExternalLink* ALink)
    : ThxXLSXWriterCustomXMLBuilder(AOwner, AOwnerRels, ATargetFileName), FLink(ALink)
  {
  }
  QString GetContentRelationship() const override { return hxXLSX::RelationshipTypeExternalLink; }
  QString GetContentType() const override { return hxXLSX::ContentTypeExternalLink; }

protected:
  void ExecuteCore(ThxXmlWriter& AWriter) override;

private:
  const ThxSpreadSheetExternalLink* FLink;
};
