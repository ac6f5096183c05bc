#include "spreadsheet/formats/xlsx/xlsx_document_properties.h"

#include "platform/core/date_time.h"
#include "platform/core/xml_writer.h"
#include "spreadsheet/core/model/names/spreadsheet_external_links.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <cmath>

namespace {
using TMetadata = ThxSpreadSheetOptionsMetadata;

const QString NamespaceDC = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString NamespaceDCTerms = QStringLiteral("http://purl.org/dc/terms/");
const QString NamespaceDCMIType = QStringLiteral("http://purl.org/dc/dcmitype/");
const QString NamespaceXSI = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

struct TTextItem {
  const char16_t* Name;
  TMetadata::TText Index;
};
// In the order they are written.
const TTextItem TextItems[] = {{u"dc:title", TMetadata::mtTitle},
                               {u"dc:subject", TMetadata::mtSubject},
                               {u"dc:creator", TMetadata::mtCreatedBy},
                               {u"cp:keywords", TMetadata::mtKeywords},
                               {u"dc:description", TMetadata::mtDescription},
                               {u"cp:lastModifiedBy", TMetadata::mtLastModifiedBy}};
struct TDateItem {
  const char16_t* Name;
  TMetadata::TDate Index;
};
const TDateItem DateItems[] = {{u"cp:lastPrinted", TMetadata::mdLastPrinted},
                               {u"dcterms:created", TMetadata::mdCreated},
                               {u"dcterms:modified", TMetadata::mdLastModified}};

// An element read by its qualified name with exactly the expected prefix.
class TPropertyHandler : public ThxXMLNodeHandler {
public:
  TPropertyHandler(ThxXMLNodeHandler* AParent, std::function<void(const QString&)> AProc) : ThxXMLNodeHandler(AParent), FProc(std::move(AProc)) {}
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader&) override { return nullptr; }
  void OnText(ThxXmlReader& AReader) override
  {
    if (FText.size() < 0x10000) FText += AReader.ActualValue();
  }
  void OnEnd() override { FProc(ThxXMLHelper::DecodeString(FText.trimmed())); }

private:
  std::function<void(const QString&)> FProc;
  QString FText;
};
}  // namespace

ThxXLSXMetadataReader::ThxXLSXMetadataReader(const QString& AFileName, ThxSpreadSheetXLSXReader* AOwner)
  : ThxXLSXCustomDocumentReader(AFileName, AOwner, nullptr)
{
  AOwner->SpreadSheet()->OptionsMetadata().Reset();
}

bool ThxXLSXMetadataReader::TryDecodeDateTime(const QString& AText, TDateTime& AValue)
{
  return ThxXMLHelper::TryDecodeDateTime(AText, AValue);
}

QString ThxXLSXMetadataReader::EncodeDateTime(TDateTime AValue)
{
  const qint64 milliseconds = std::llround(AValue * 86400000.0);
  const qint64 day = milliseconds >= 0 ? milliseconds / 86400000 : -((-milliseconds + 86399999) / 86400000);
  qint64 rest = milliseconds - day * 86400000;
  const DateParts date = DecodeDate(TDateTime(day));
  const int hour = int(rest / 3600000);
  rest %= 3600000;
  const int minute = int(rest / 60000);
  rest %= 60000;
  return QStringLiteral("%1-%2-%3T%4:%5:%6.%7Z")
    .arg(date.Year, 4, 10, QLatin1Char('0'))
    .arg(date.Month, 2, 10, QLatin1Char('0'))
    .arg(date.Day, 2, 10, QLatin1Char('0'))
    .arg(hour, 2, 10, QLatin1Char('0'))
    .arg(minute, 2, 10, QLatin1Char('0'))
    .arg(int(rest / 1000), 2, 10, QLatin1Char('0'))
    .arg(int(rest % 1000), 3, 10, QLatin1Char('0'));
}

void ThxXLSXMetadataReader::InitializeHandlers(ThxXMLNodeHandlers& AHandlers)
{
  TMetadata* metadata = &Reader()->SpreadSheet()->OptionsMetadata();
  for (const TTextItem& item : TextItems) {
    const QString name = QString::fromUtf16(item.Name);
    const TMetadata::TText index = item.Index;
    AHandlers.Add(name, [metadata, name, index](ThxXMLNodeHandler* AParent, ThxXmlReader& AReader) -> ThxXMLNodeHandler* {
      // Only the expected prefix: "title" under another prefix is another element.
      if (AReader.Name() != name) return nullptr;
      return new TPropertyHandler(AParent, [metadata, index](const QString& AText) { metadata->SetText(index, AText); });
    });
  }
  for (const TDateItem& item : DateItems) {
    const QString name = QString::fromUtf16(item.Name);
    const TMetadata::TDate index = item.Index;
    AHandlers.Add(name, [metadata, name, index](ThxXMLNodeHandler* AParent, ThxXmlReader& AReader) -> ThxXMLNodeHandler* {
      if (AReader.Name() != name) return nullptr;
      return new TPropertyHandler(AParent, [metadata, index](const QString& AText) {
        TDateTime value = 0;
        if (!TryDecodeDateTime(AText, value)) value = 0;
        metadata->SetDate(index, value);
      });
    });
  }
}

// ---------------------------------------------------------------------------------------------

void ThxXLSXExternalLinkReader::InitializeHandlers(ThxXMLNodeHandlers& AHandlers)
{
  AHandlers.Add(QStringLiteral("externalBook"), [this](ThxXMLNodeHandler*, ThxXmlReader& AReader) -> ThxXMLNodeHandler* {
    const QString id = ThxXLSXUtils::RelationshipAttribute(AReader, u"id");
    const ThxXLSXRelationship* relationship = Rels().Find(id);
    if (!relationship) {
      DoError(shxErrorInvalidRelationshipId, {id}, ssmtError);
      return nullptr;
    }
    QString target = relationship->Target;
    target.replace(u'\\', u'/');
    Reader()->SpreadSheet()->ExternalLinks().Add(ThxXLSXUtils::RemoveParentSteps(target));
    return nullptr;
  });
}

// ---------------------------------------------------------------------------------------------

bool ThxXLSXWriterMetadataBuilder::HasData(const ThxCustomSpreadSheet* ASpreadSheet) { return ASpreadSheet->OptionsMetadata().HasData(); }

void ThxXLSXWriterMetadataBuilder::ExecuteCore(ThxXmlWriter& AWriter)
{
  const TMetadata& metadata = SpreadSheet()->OptionsMetadata();
  AWriter.WriteStartElement(QStringLiteral("cp:coreProperties"));
  AWriter.WriteAttributeString(QStringLiteral("xmlns:cp"), hxXLSX::NamespaceCoreProperties);
  AWriter.WriteAttributeString(QStringLiteral("xmlns:xsi"), NamespaceXSI);
  AWriter.WriteAttributeString(QStringLiteral("xmlns:dcmitype"), NamespaceDCMIType);
  AWriter.WriteAttributeString(QStringLiteral("xmlns:dcterms"), NamespaceDCTerms);
  AWriter.WriteAttributeString(QStringLiteral("xmlns:dc"), NamespaceDC);
  for (const TTextItem& item : TextItems)
    if (!metadata.Text(item.Index).isEmpty()) AWriter.WriteElementString(QString::fromUtf16(item.Name), metadata.Text(item.Index));
  for (const TDateItem& item : DateItems) {
    const TDateTime value = metadata.Date(item.Index);
    if (value == 0) continue;
    const QString name = QString::fromUtf16(item.Name);
    AWriter.WriteStartElement(name);
    if (name.startsWith(u"dcterms:")) AWriter.WriteAttributeString(QStringLiteral("xsi:type"), QStringLiteral("dcterms:W3CDTF"));
    AWriter.WriteString(ThxXLSXMetadataReader::EncodeDateTime(value));
    AWriter.WriteEndElement();
  }
  AWriter.WriteEndElement();
}

void ThxXLSXWriterExternalLinkBuilder::ExecuteCore(ThxXmlWriter& AWriter)
{
  AWriter.WriteStartElement(QStringLiteral("externalLink"));
  AWriter.WriteAttributeString(QStringLiteral("xmlns"), hxXLSX::NamespaceMain);
  AWriter.WriteStartElement(QStringLiteral("externalBook"));
  AWriter.WriteAttributeString(QStringLiteral("xmlns:r"), hxXLSX::NamespaceRelationships);
  AWriter.WriteAttributeString(QStringLiteral("r:id"),
                               Rels().AddNew(FLink->Target(), hxXLSX::RelationshipTypeExternalLinkPath, QStringLiteral("External")));
  AWriter.WriteEndElement();
  AWriter.WriteEndElement();
}
