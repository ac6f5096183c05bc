/*
 * Moves a workbook's core properties, and the cached contents of the workbooks it links to,
 * between the model and their XML parts in both directions. Two tables of element names drive both
 * the property reader and the property writer, so a row added there is read and written alike.
 * InitializeHandlers only registers lambdas; they hold plain pointers into the model and run
 * later, as elements are reached. For external links the handlers nest from book down to cell, and
 * a sheet is known by its position in the link's list, so sheet names must come before whatever
 * refers to them; the writer keeps that order.
 */
#include "spreadsheet/formats/xlsx/xlsx_document_properties.h"

#include "platform/core/date_time.h"
#include "platform/core/resource_strings.h"
#include "platform/core/xml_writer.h"
#include "spreadsheet/core/model/names/spreadsheet_external_links.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <cmath>

namespace {
using TMetadata = ThxSpreadSheetOptionsMetadata;

const hxResourceString shxXLSXLinkWithoutPath{
  "shxXLSXLinkWithoutPath", QStringLiteral("A link to another workbook names no path (its relationship ID is empty); its values were loaded")};

// The writer declares these on the root element under the prefixes that the tables below spell
// out. The reader compares the prefix text itself and does not look at these addresses.
const QString NamespaceDC = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString NamespaceDCTerms = QStringLiteral("http://purl.org/dc/terms/");
const QString NamespaceDCMIType = QStringLiteral("http://purl.org/dc/dcmitype/");
const QString NamespaceXSI = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// Name is the qualified name, prefix included: the reader compares it whole and the writer emits
// it as it stands.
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
// The prefix matters beyond the name: the writer adds an "xsi:type" attribute to the "dcterms:"
// dates and leaves "cp:lastPrinted" without one.
const TDateItem DateItems[] = {{u"cp:lastPrinted", TMetadata::mdLastPrinted},
                               {u"dcterms:created", TMetadata::mdCreated},
                               {u"dcterms:modified", TMetadata::mdLastModified}};

// An element read by its qualified name with exactly the expected prefix.
class TPropertyHandler : public ThxXMLNodeHandler {
public:
  // AProc gets the collected text in one call at the end of the element. An element without text
  // still makes that call, with an empty string.
  TPropertyHandler(ThxXMLNodeHandler* AParent, std::function<void(const QString&)> AProc) : ThxXMLNodeHandler(AParent), FProc(std::move(AProc)) {}
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader&) override { return nullptr; }
  void OnText(ThxXmlReader& AReader) override
  {
    // Text may arrive in several pieces. The length is tested before appending, so the piece that
    // crosses 65536 characters is still taken whole and later ones are dropped; this bounds what a
    // huge element can add up to.
    if (FText.size() < 0x10000) FText += AReader.ActualValue();
  }
  // Trimming comes before decoding, so white space that only the decoding brings out is kept.
  void OnEnd() override { FProc(ThxXMLHelper::DecodeString(FText.trimmed())); }

private:
  std::function<void(const QString&)> FProc;
  QString FText;
};
}  // namespace

ThxXLSXMetadataReader::ThxXLSXMetadataReader(const QString& AFileName, ThxSpreadSheetXLSXReader* AOwner)
  : ThxXLSXCustomDocumentReader(AFileName, AOwner, nullptr)
{
  // Clearing at construction, before anything is read, means that a property the part does not
  // mention ends up unset instead of keeping the previous document's value.
  AOwner->SpreadSheet()->OptionsMetadata().Reset();
}

bool ThxXLSXMetadataReader::TryDecodeDateTime(const QString& AText, TDateTime& AValue)
{
  return ThxXMLHelper::TryDecodeDateTime(AText, AValue);
}

QString ThxXLSXMetadataReader::EncodeDateTime(TDateTime AValue)
{
  // Rounding to whole milliseconds happens once, before the split, so a carry reaches every field:
  // a time a fraction of a millisecond before midnight becomes 00:00:00.000 of the next day, never
  // a second of 60.
  const qint64 milliseconds = std::llround(AValue * 86400000.0);
  // Rounds down to the day also below zero, where C++ division would round toward zero. For -1 ms
  // this gives day -1 and a rest of 86399999, which is 23:59:59.999 of the day before; -86400000
  // ms gives day -1 and a rest of 0.
  const qint64 day = milliseconds >= 0 ? milliseconds / 86400000 : -((-milliseconds + 86399999) / 86400000);
  // Always 0 to 86399999 because the day was rounded down, so the hour stays within 0 to 23. A
  // value of 1.25 leaves 21600000, which is 06:00:00.000.
  qint64 rest = milliseconds - day * 86400000;
  const DateParts date = DecodeDate(TDateTime(day));
  const int hour = int(rest / 3600000);
  rest %= 3600000;
  const int minute = int(rest / 60000);
  rest %= 60000;
  // The "Z" is appended without any conversion, so the value has to be in UTC already, as
  // TryDecodeDateTime delivers it.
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
  // The lambdas below keep this pointer, so the metadata must outlive the reading of the part.
  // Name and index are captured by value because the loop's locals are gone when the lambdas run.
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
        // Text that is no date-time stores 0, the value the writer takes as "no date" and skips.
        // The explicit reset keeps anything a failed decode left in the variable from being
        // stored.
        if (!TryDecodeDateTime(AText, value)) value = 0;
        metadata->SetDate(index, value);
      });
    });
  }
}

// ---------------------------------------------------------------------------------------------

void ThxXLSXExternalLinkReader::InitializeHandlers(ThxXMLNodeHandlers& AHandlers)
{
  AHandlers.Add(QStringLiteral("externalBook"), [this](ThxXMLNodeHandler* AParent, ThxXmlReader& AReader) -> ThxXMLNodeHandler* {
    const QString id = ThxXLSXUtils::RelationshipAttribute(AReader, u"id");
    // The lookup comes before the test for an empty ID, so only an ID that finds nothing is
    // treated as missing or wrong.
    const ThxXLSXRelationship* relationship = Rels().Find(id);
    // An empty ID names no path: the link keeps its values without one.
    if (!relationship && id.isEmpty()) {
      DoError(shxXLSXLinkWithoutPath, {}, ssmtWarning);
      return ExternalBookHandler(AParent, Reader()->SpreadSheet()->ExternalLinks().Add(QString()));
    }
    if (!relationship) {
      // An ID that is given but unknown is an error, unlike an empty one: no link is added and the
      // cached values under this element are not read.
      DoError(shxErrorInvalidRelationshipId, {id}, ssmtError);
      return nullptr;
    }
    QString target = relationship->Target;
    // Works on a copy of the target, so the relationship keeps its own text. It runs first so that
    // RemoveParentSteps meets forward slashes only, whichever kind the file used.
    target.replace(u'\\', u'/');
    ThxSpreadSheetExternalLink* link = Reader()->SpreadSheet()->ExternalLinks().Add(ThxXLSXUtils::RemoveParentSteps(target));
    return ExternalBookHandler(AParent, link);
  });
}

// The values the other workbook last had, as the file keeps them: its sheets' names, its defined
// names and the cells formulas here read ("sheetDataSet").
ThxXMLNodeHandler* ThxXLSXExternalLinkReader::ExternalBookHandler(ThxXMLNodeHandler* AParent, ThxSpreadSheetExternalLink* ALink)
{
  // The nested lambdas carry ALink down the tree, so the link must stay alive until the part has
  // been read. Both "definedNames" and "sheetDataSet" check their sheet numbers against the sheets
  // added so far; if they came before "sheetNames", names would lose their sheet and cell data
  // would be skipped.
  auto* book = new ThxXMLNodeHandler(AParent);
  book->Handlers().Add(QStringLiteral("sheetNames"), [ALink](ThxXMLNodeHandler* ABook, ThxXmlReader&) -> ThxXMLNodeHandler* {
    auto* names = new ThxXMLNodeHandler(ABook);
    names->Handlers().Add(QStringLiteral("sheetName"), [ALink](ThxXMLNodeHandler*, ThxXmlReader& AReader) -> ThxXMLNodeHandler* {
      // Entries are added in file order and without a check on the name, since "sheetId" elsewhere
      // counts them from zero.
      ALink->AddSheet(AReader.GetAttribute(u"val"));
      return nullptr;
    });
    return names;
  });
  book->Handlers().Add(QStringLiteral("definedNames"), [ALink](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
    auto* names = new ThxXMLNodeHandler(AParent);
    names->Handlers().Add(QStringLiteral("definedName"), [ALink](ThxXMLNodeHandler*, ThxXmlReader& AReader) -> ThxXMLNodeHandler* {
      ThxSpreadSheetExternalName name;
      name.Name = AReader.GetAttribute(u"name");
      name.RefersTo = AReader.GetAttribute(u"refersTo");
      bool ok = false;
      const int sheet = AReader.GetAttribute(u"sheetId").toInt(&ok);
      // A missing, malformed or out-of-range number becomes -1, meaning no particular sheet, and
      // the name itself is kept. With two sheets "1" gives 1, while "2" gives -1.
      name.SheetIndex = ok && sheet >= 0 && sheet < int(ALink->Sheets().size()) ? sheet : -1;
      if (!name.Name.isEmpty()) ALink->Names().push_back(std::move(name));
      return nullptr;
    });
    return names;
  });
  book->Handlers().Add(QStringLiteral("sheetDataSet"), [ALink](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
    auto* set = new ThxXMLNodeHandler(AParent);
    set->Handlers().Add(QStringLiteral("sheetData"), [ALink](ThxXMLNodeHandler* ASet, ThxXmlReader& AReader) -> ThxXMLNodeHandler* {
      bool ok = false;
      const int index = AReader.GetAttribute(u"sheetId").toInt(&ok);
      // Here a bad number drops the whole block, because there is no sheet to hold its cells.
      if (!ok || index < 0 || index >= int(ALink->Sheets().size())) return nullptr;
      ThxSpreadSheetExternalSheet* sheet = ALink->Sheets()[std::size_t(index)].get();
      const QString refreshError = AReader.GetAttribute(u"refreshError");
      // XML booleans may be spelled either way; a missing attribute counts as false.
      sheet->SetRefreshError(refreshError == u"1" || refreshError == u"true");
      auto* data = new ThxXMLNodeHandler(ASet);
      // The row's own number is not used: each cell's reference supplies both row and column.
      data->Handlers().Add(QStringLiteral("row"), [sheet](ThxXMLNodeHandler* AData, ThxXmlReader&) -> ThxXMLNodeHandler* {
        auto* row = new ThxXMLNodeHandler(AData);
        row->Handlers().Add(QStringLiteral("cell"), [sheet](ThxXMLNodeHandler* ARow, ThxXmlReader& AReader) -> ThxXMLNodeHandler* {
          int rowIndex = -1, column = -1;
          hxSpreadSheetStringToCellReference(AReader.GetAttribute(u"r"), rowIndex, column);
          // A cell without a usable reference has no place to be cached, so it is dropped along
          // with its value.
          if (rowIndex < 0 || column < 0) return nullptr;
          const QString type = AReader.GetAttribute(u"t");
          auto* cell = new ThxXMLNodeHandler(ARow);
          cell->Handlers().AddText(QStringLiteral("v"), [sheet, rowIndex, column, type](const QString& AText) {
            // A recognised error is stored as its text together with its code. Error text that is
            // not recognised falls through to the next branch, which also accepts "e", and is kept
            // as a plain string.
            ThxSpreadSheetFormulaErrorCode code = ecNone;
            if (type == u"e" && hxSpreadSheetTryStringToErrorCode(AText, code))
              sheet->SetCachedValue(rowIndex, column, Variant(AText), code);
            else if (type == u"str" || type == u"s" || type == u"inlineStr" || type == u"e")
              sheet->SetCachedValue(rowIndex, column, Variant(AText));
            else if (type == u"b")
              sheet->SetCachedValue(rowIndex, column, Variant(AText == u"1" || AText == u"true"));
            else {
              bool number = false;
              const double value = AText.toDouble(&number);
              if (number) sheet->SetCachedValue(rowIndex, column, Variant(value));
            }
          }, true);
          return cell;
        });
        return row;
      });
      return data;
    });
    return set;
  });
  return book;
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
  // Needed for more than the element names: the "xsi:type" value "dcterms:W3CDTF" also uses this
  // prefix.
  AWriter.WriteAttributeString(QStringLiteral("xmlns:dcterms"), NamespaceDCTerms);
  AWriter.WriteAttributeString(QStringLiteral("xmlns:dc"), NamespaceDC);
  for (const TTextItem& item : TextItems)
    if (!metadata.Text(item.Index).isEmpty()) AWriter.WriteElementString(QString::fromUtf16(item.Name), metadata.Text(item.Index));
  for (const TDateItem& item : DateItems) {
    const TDateTime value = metadata.Date(item.Index);
    // Zero stands for an unset date, matching what the reader stores for one it cannot decode.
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
  // AddNew records the target among this part's relationships and yields the ID written here.
  // "External" marks the target as lying outside the package.
  AWriter.WriteAttributeString(QStringLiteral("r:id"),
                               Rels().AddNew(FLink->Target(), hxXLSX::RelationshipTypeExternalLinkPath, QStringLiteral("External")));
  // What the other workbook last held, for the formulas that read it.
  const auto& sheets = FLink->Sheets();
  // Goes first because the order of these entries defines the numbers that "sheetId" uses further
  // down.
  if (!sheets.empty()) {
    AWriter.WriteStartElement(QStringLiteral("sheetNames"));
    for (const auto& sheet : sheets) {
      AWriter.WriteStartElement(QStringLiteral("sheetName"));
      AWriter.WriteAttributeString(QStringLiteral("val"), sheet->Name());
      AWriter.WriteEndElement();
    }
    AWriter.WriteEndElement();
  }
  if (!FLink->Names().empty()) {
    AWriter.WriteStartElement(QStringLiteral("definedNames"));
    for (const ThxSpreadSheetExternalName& name : FLink->Names()) {
      AWriter.WriteStartElement(QStringLiteral("definedName"));
      AWriter.WriteAttributeString(QStringLiteral("name"), name.Name);
      if (!name.RefersTo.isEmpty()) AWriter.WriteAttributeString(QStringLiteral("refersTo"), name.RefersTo);
      // The reader turns a missing number back into -1, so leaving it out preserves a name that
      // belongs to no sheet.
      if (name.SheetIndex >= 0) AWriter.WriteAttributeString(QStringLiteral("sheetId"), QString::number(name.SheetIndex));
      AWriter.WriteEndElement();
    }
    AWriter.WriteEndElement();
  }
  if (!sheets.empty()) {
    AWriter.WriteStartElement(QStringLiteral("sheetDataSet"));
    // Sheets without cells get an element too, which keeps their refresh error flag.
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      AWriter.WriteStartElement(QStringLiteral("sheetData"));
      AWriter.WriteAttributeString(QStringLiteral("sheetId"), QString::number(i));
      if (sheets[i]->RefreshError()) AWriter.WriteAttributeString(QStringLiteral("refreshError"), QStringLiteral("1"));
      // The row whose element is open, or -1 for none. Cells in A1, C1 and B4 open row 1, add two
      // cells, close it and open row 4. This relies on the cells of a row arriving together; a row
      // that came back later would be written as a second element.
      int openRow = -1;
      sheets[i]->EnumCells([&](int ARow, int AColumn, const Variant& AValue, ThxSpreadSheetFormulaErrorCode AErrorCode) {
        if (ARow != openRow) {
          if (openRow >= 0) AWriter.WriteEndElement();
          AWriter.WriteStartElement(QStringLiteral("row"));
          // Rows count from zero in the model and from one in the file.
          AWriter.WriteAttributeString(QStringLiteral("r"), QString::number(ARow + 1));
          openRow = ARow;
        }
        AWriter.WriteStartElement(QStringLiteral("cell"));
        AWriter.WriteAttributeString(QStringLiteral("r"), hxSpreadSheetCellReference(ARow, AColumn, false));
        QString text;
        // Tested before the value's own type, because an error read from a file is cached with its
        // text as a string and would otherwise be written as "str".
        if (AErrorCode != ecNone) {
          AWriter.WriteAttributeString(QStringLiteral("t"), QStringLiteral("e"));
          text = hxSpreadSheetErrorCodeToString(AErrorCode);
        } else if (AValue.IsString()) {
          AWriter.WriteAttributeString(QStringLiteral("t"), QStringLiteral("str"));
          text = AValue.ToString();
        } else if (AValue.IsBoolean()) {
          AWriter.WriteAttributeString(QStringLiteral("t"), QStringLiteral("b"));
          text = AValue.ToBoolean() ? QStringLiteral("1") : QStringLiteral("0");
        } else {
          // Written without a type attribute, which the reader takes as a number.
          text = ThxXmlWriter::FloatToText(AValue.ToDouble());
        }
        AWriter.WriteElementString(QStringLiteral("v"), text);
        AWriter.WriteEndElement();
      });
      // Closes the last row, which no later cell has closed; a sheet without cells opened none.
      if (openRow >= 0) AWriter.WriteEndElement();
      AWriter.WriteEndElement();
    }
    AWriter.WriteEndElement();
  }
  AWriter.WriteEndElement();
  AWriter.WriteEndElement();
}
