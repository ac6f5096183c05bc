/*
 * Builds a spreadsheet as a zip package of XML and media parts. WriteData runs the workbook
 * builder, and ThxXLSXWriterCustomXMLBuilder::Execute either streams a part straight into its
 * archive entry or deflates it in memory. One entry is open at a time, so StoreFile queues
 * whatever arrives meanwhile and SetInStreamedEntry(false) drains the queue. As parts finish,
 * RegisterFile and WriteImage collect the names, relationships and extensions that
 * WriteContentTypes needs, which is why that part comes last. With a password the archive goes to
 * a memory stream, and EncryptPackage copies it to the target after the archive is finished.
 */
#include "spreadsheet/formats/xlsx/xlsx_writer.h"

#include "spreadsheet/formats/xls/ole/ole_crypto_container.h"

#include "platform/core/streams.h"
#include "platform/core/xml_writer.h"
#include "platform/core/zip_package.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_views.h"
#include "spreadsheet/formats/xlsx/xlsx_document_properties.h"
#include "spreadsheet/formats/xlsx/xlsx_workbook_writer.h"
#include "spreadsheet/foundation/column_width_helper.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <QBuffer>

// ---------------------------------------------------------------------------------------------

ThxXLSXWriterCustomBuilder::ThxXLSXWriterCustomBuilder(ThxSpreadSheetXLSXWriter* AOwner, ThxXLSXRelationships* AOwnerRels)
  : ThxSpreadSheetCustomFilerSubTask(AOwner), FWriter(AOwner), FOwnerRels(AOwnerRels)
{
}

ThxXmlWriterSettings ThxXLSXWriterCustomXMLBuilder::WriterSettings()
{
  ThxXmlWriterSettings settings;
  settings.Indent = false;
  // With checking off, a character XML cannot hold does not stop the save; the next setting has it
  // written as text instead, U+0001 as "_x0001_".
  settings.CheckCharacters = false;
  settings.EncodeInvalidXmlCharAsUCS2 = true;
  return settings;
}

void ThxXLSXWriterCustomXMLBuilder::Execute()
{
  ThxSpreadSheetXLSXWriter* writer = Writer();
  const QString name = TargetFileName();
  // The second test covers a part started from inside a streamed one: a drawing built while its
  // sheet's entry is open cannot open an entry of its own, so it takes the memory path and
  // StoreFile queues it.
  if (WritesNestedParts() || writer->InStreamedEntry()) {
    // Deflated into memory as it is written, and added once the package takes parts again;
    // whatever was written is stored also when the content fails.
    std::unique_ptr<ThxZIPDeflatedMember> member = writer->CreateDeflatedMember();
    // Set before ExecuteCore runs, because OutputStream() dereferences this pointer unchecked.
    FOutputStream = member.get();
    try {
      ThxXmlWriter xml(*member, WriterSettings());
      ExecuteCore(xml);
      xml.Flush();
    } catch (...) {
      // The member is moved away on the next line, so the pointer must not outlive this step.
      FOutputStream = nullptr;
      writer->StoreFile(name, std::move(member));
      throw;
    }
    writer->StoreFile(name, std::move(member));
  } else {
    // Raised before the entry opens, so that each StoreFile call made from ExecuteCore lands in
    // the queue rather than in the open entry.
    writer->SetInStreamedEntry(true);
    try {
      writer->WriteFile(name, [this](hxStream& AEntry) {
        FOutputStream = &AEntry;
        ThxXmlWriter xml(AEntry, WriterSettings());
        ExecuteCore(xml);
        xml.Flush();
      });
    } catch (...) {
      // The failure goes on; parts that could not be stored after it are lost with the save.
      try {
        // Lowering the flag also stores the queued parts, which can throw again. The inner handler
        // swallows that second error, so the rethrow below passes on the original one.
        writer->SetInStreamedEntry(false);
      } catch (...) {
      }
      throw;
    }
    // The entry is complete here, so the parts queued during it are written now, ahead of this
    // part's relationships.
    writer->SetInStreamedEntry(false);
  }
  FOutputStream = nullptr;
  // ExecuteCore fills FRels while it runs, so the relationships can only be written afterwards. A
  // part without any gets no relationship part.
  if (FRels.Count() > 0) writer->WriteRels(TargetFileNameRels(), FRels, true, RelsRootPath());
  // Reached only on success: after an exception the part appears neither in the owner's
  // relationships nor in the content types.
  writer->RegisterFile(name, GetContentType(), OwnerRels(), GetContentRelationship());
}

// ---------------------------------------------------------------------------------------------

namespace {

// The stream the package is built in: the target itself, or a memory stream when it is encrypted.
hxStream* PackageStream(ThxCustomSpreadSheet* AOwner, hxStream* AStream)
{
  // The new memory stream is returned as a bare pointer; the ThxXLSXCustomWriter constructor
  // recognises it and takes over its release.
  return AOwner && AStream && !AOwner->Password().isEmpty() ? new hxMemoryStream() : AStream;
}

}  // namespace

ThxXLSXCustomWriter::ThxXLSXCustomWriter(ThxCustomSpreadSheet* AOwner, hxStream* AStream)
  : ThxSpreadSheetCustomPackedWriter(AOwner, PackageStream(AOwner, AStream))
{
  // A stream other than the caller's means PackageStream allocated one. Without a password both
  // are the same, FEncryptedTarget stays null and the caller keeps ownership of its stream.
  if (Stream() != AStream) {
    SetStreamAutoFree(true);
    FEncryptedTarget = AStream;
  }
}

void ThxXLSXCustomWriter::EncryptPackage()
{
  if (!FEncryptedTarget) return;
  ThxOLECryptoContainer::Encrypt(*Stream(), *FEncryptedTarget, SpreadSheet()->Password(),
                                 ThxOLECryptoContainerEncryptorStandard::Class());
}

ThxSpreadSheetXLSXWriter::ThxSpreadSheetXLSXWriter(ThxCustomSpreadSheet* AOwner, hxStream* AStream) : ThxXLSXCustomWriter(AOwner, AStream)
{
  ThxSpreadSheetCellStyles& styles = AOwner->CellStyles();
  // The order of the Add calls fixes the indexes: the all-defaults style is 0 and the default cell
  // style 1, or also 0 when both are the same pooled object.
  FCellStyleDefault = styles.AddStyle(styles.CreateStyle());
  FCellStyles.Add(FCellStyleDefault.Get());
  if (ThxSpreadSheetCellStyleHandle* defaultStyle = styles.DefaultStyle()) FCellStyles.Add(defaultStyle);
  // SpreadsheetML readers treat the first two fills as reserved, none and gray125, so these two
  // must be added before any sheet adds a brush.
  FFills.Add(styles.Brushes().DefaultBrush());
  auto gray = styles.Brushes().CreateBrush();
  gray->SetStyle(sscfsGray12);
  // The resource list holds plain pointers, so this reference keeps the gray brush alive for as
  // long as the writer.
  FGray125Fill = styles.Brushes().AddBrush(std::move(gray));
  FFills.Add(FGray125Fill.Get());
  FColumnWidthHelper = std::make_unique<ThxSpreadSheetExcelColumnWidthHelper>();
  const ThxSpreadSheetCellStyleHandle* defaultStyle = styles.DefaultStyle();
  if (const ThxSpreadSheetFontHandle* font = defaultStyle && defaultStyle->Font() ? defaultStyle->Font() : styles.Fonts().DefaultFont())
    FColumnWidthHelper->SetFont(font->Description());
}

ThxSpreadSheetXLSXWriter::~ThxSpreadSheetXLSXWriter() = default;

std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> ThxSpreadSheetXLSXWriter::CreateProgressHelper()
{
  return std::make_unique<ThxSpreadSheetCustomFilerProgressHelper>(this, SpreadSheet()->SheetCount() + 2);
}

void ThxSpreadSheetXLSXWriter::RegisterFile(const QString& AFileName, const QString& AContentType, ThxXLSXRelationships* AOwnerRels,
                                            const QString& ARelationshipType)
{
  // The leading slash makes the target an absolute part name; WriteRels shortens it later, once
  // the folder of the referring part is known.
  if (AOwnerRels) AOwnerRels->AddNew(u'/' + AFileName, ARelationshipType);
  if (!AContentType.isEmpty()) FContentType.emplace_back(u'/' + AFileName, AContentType);
}

// A relationships part ("Relationships").
void ThxSpreadSheetXLSXWriter::WriteRels(const QString& AFileName, ThxXLSXRelationships& ARels, bool AConvertPaths,
                                         const QString& ARootPath)
{
  // This changes the caller's list itself: for the workbook, with root "xl/",
  // "/xl/worksheets/sheet1.xml" becomes "worksheets/sheet1.xml".
  if (AConvertPaths) ARels.ConvertToRelativePaths(ARootPath);
  hxMemoryStream buffer;
  {
    ThxXmlWriter xml(buffer, ThxXLSXWriterCustomXMLBuilder::WriterSettings());
    xml.WriteStartElement(QStringLiteral("Relationships"));
    xml.WriteAttributeString(QStringLiteral("xmlns"), hxXLSX::NamespacePackageRelationships);
    for (int i = 0; i < ARels.Count(); ++i) {
      const ThxXLSXRelationship& item = ARels.Items(i);
      xml.WriteStartElement(QStringLiteral("Relationship"));
      xml.WriteAttributeString(QStringLiteral("Id"), item.ID);
      xml.WriteAttributeString(QStringLiteral("Type"), item.TargetType);
      xml.WriteAttributeString(QStringLiteral("Target"), item.Target);
      // A missing TargetMode means Internal, so it is written only for relationships that set one,
      // such as external links.
      if (!item.Mode.isEmpty()) xml.WriteAttributeString(QStringLiteral("TargetMode"), item.Mode);
      xml.WriteEndElement();
    }
    xml.WriteEndDocument();
    xml.Flush();
  }
  StoreFile(AFileName, buffer.Data());
}

void ThxSpreadSheetXLSXWriter::SetInStreamedEntry(bool AValue)
{
  // The flag must drop before the loop below, or StoreFile would put every part back into the
  // queue.
  FInStreamedEntry = AValue;
  if (AValue) return;
  std::vector<DeferredFile> files;
  files.swap(FDeferredFiles);
  for (DeferredFile& file : files) {
    // A deflated member marks an entry from the second StoreFile overload; without one the bytes
    // in Data are the part, even when they are empty.
    if (file.Member) StoreFile(file.Name, std::move(file.Member));
    else StoreFile(file.Name, file.Data);
  }
}

void ThxSpreadSheetXLSXWriter::StoreFile(const QString& AFileName, const QByteArray& AData)
{
  if (FInStreamedEntry) {
    FDeferredFiles.push_back({AFileName, AData, nullptr});
    return;
  }
  hxMemoryStream stream(AData);
  WriteFile(AFileName, &stream, false);
}

void ThxSpreadSheetXLSXWriter::StoreFile(const QString& AFileName, std::unique_ptr<ThxZIPDeflatedMember> AMember)
{
  if (FInStreamedEntry) {
    FDeferredFiles.push_back({AFileName, QByteArray(), std::move(AMember)});
    return;
  }
  WriteFile(AFileName, *AMember);
}

namespace {
QString ImageContentType(const QString& AExtension)
{
  static const struct {
    const char16_t* Extension;
    const char16_t* ContentType;
  } Types[] = {{u"png", u"image/png"},     {u"jpeg", u"image/jpeg"}, {u"jpg", u"image/jpeg"}, {u"gif", u"image/gif"},
               {u"bmp", u"image/bmp"},     {u"tif", u"image/tiff"},  {u"tiff", u"image/tiff"}, {u"emf", u"image/x-emf"},
               {u"wmf", u"image/x-wmf"},   {u"svg", u"image/svg+xml"}};
  // The comparison is case-sensitive, which works because the extensions come from SafeExtension
  // in lower case. Its fallback "bin" matches nothing here and gets the generic type.
  for (const auto& item : Types)
    if (AExtension == QStringView(item.Extension)) return QString::fromUtf16(item.ContentType);
  return QStringLiteral("application/octet-stream");
}

// An extension as a part name may carry it: letters and digits only, else "bin".
QString SafeExtension(const QString& AExtension)
{
  const QString extension = AExtension.toLower();
  // "PNG" becomes "png", while an empty text, one of nine characters or "a.b" with its dot becomes
  // "bin".
  if (extension.isEmpty() || extension.size() > 8) return QStringLiteral("bin");
  for (const QChar c : extension)
    if (!(c >= u'a' && c <= u'z') && !(c >= u'0' && c <= u'9')) return QStringLiteral("bin");
  return extension;
}
}  // namespace

QString ThxSpreadSheetXLSXWriter::WriteImage(const ThxSpreadSheetSharedImageHandle* AImage)
{
  if (!AImage || AImage->IsEmpty()) return QString();
  // The cache is keyed by the handle's address, so a picture used on several sheets is stored once
  // and later calls return the first name.
  const auto it = FImages.constFind(AImage);
  if (it != FImages.constEnd()) return *it;
  QString name;
  // Encoded bytes are kept as they are; only a picture without them is encoded, as PNG.
  if (!AImage->Data().isEmpty())
    name = WriteImage(AImage->Data(), AImage->ImageType());
  else {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    AImage->Image().save(&buffer, "PNG");
    name = WriteImage(png, QStringLiteral("png"));
  }
  FImages.insert(AImage, name);
  return name;
}

QString ThxSpreadSheetXLSXWriter::WriteImage(const QByteArray& AData, const QString& AExtension)
{
  const QString extension = SafeExtension(AExtension);
  // WriteContentTypes declares png and jpeg itself, and an extension may be declared only once.
  // "jpg" counts as a separate extension and is added here.
  if (extension != u"png" && extension != u"jpeg" && !FImageExtensions.contains(extension)) FImageExtensions.append(extension);
  // One counter serves all extensions, so a PNG followed by a GIF gives "image1.png" and
  // "image2.gif".
  const QString name = QStringLiteral("xl/media/image%1.%2").arg(++FImageCount).arg(extension);
  StoreFile(name, AData);
  return name;
}

// "[Content_Types].xml" ("Types").
void ThxSpreadSheetXLSXWriter::WriteContentTypes()
{
  hxMemoryStream buffer;
  {
    ThxXmlWriter xml(buffer, ThxXLSXWriterCustomXMLBuilder::WriterSettings());
    xml.WriteStartElement(QStringLiteral("Types"));
    xml.WriteAttributeString(QStringLiteral("xmlns"), hxXLSX::NamespaceContentTypes);
    const std::pair<const char*, const QString*> defaults[] = {
      {"png", &hxXLSX::ContentTypePng},
      {"jpeg", &hxXLSX::ContentTypeJpeg},
      {"rels", &hxXLSX::ContentTypeRelationships},
      {"xml", &hxXLSX::ContentTypeXml},
      {"vml", &hxXLSX::ContentTypeVmlDrawing},
    };
    for (const auto& [extension, contentType] : defaults) {
      xml.WriteStartElement(QStringLiteral("Default"));
      xml.WriteAttributeString(QStringLiteral("Extension"), QString::fromLatin1(extension));
      xml.WriteAttributeString(QStringLiteral("ContentType"), *contentType);
      xml.WriteEndElement();
    }
    for (const QString& extension : FImageExtensions) {
      xml.WriteStartElement(QStringLiteral("Default"));
      xml.WriteAttributeString(QStringLiteral("Extension"), extension);
      xml.WriteAttributeString(QStringLiteral("ContentType"), ImageContentType(extension));
      xml.WriteEndElement();
    }
    // An override beats the default for its extension, which lets a sheet have its own type
    // although it ends in "xml".
    for (const auto& [partName, contentType] : FContentType) {
      xml.WriteStartElement(QStringLiteral("Override"));
      xml.WriteAttributeString(QStringLiteral("PartName"), partName);
      xml.WriteAttributeString(QStringLiteral("ContentType"), contentType);
      xml.WriteEndElement();
    }
    xml.WriteEndDocument();
    xml.Flush();
  }
  StoreFile(QStringLiteral("[Content_Types].xml"), buffer.Data());
}

void ThxSpreadSheetXLSXWriter::WriteData()
{
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  bool hasVisibleSheet = false;
  for (int i = 0; i < spreadSheet->SheetCount() && !hasVisibleSheet; ++i) hasVisibleSheet = spreadSheet->Sheet(i)->Visible();
  // A workbook with no sheets at all also ends here, since the loop never finds a visible one.
  if (!hasVisibleSheet) throw EhxSpreadSheetError(shxErrorCannotSaveDocumentWithoutSheets);

  ThxXLSXRelationships packageRels;
  ExecuteSubTask(std::make_unique<ThxXLSXWriterWorkbookBuilder>(this, &packageRels, QStringLiteral("xl/workbook.xml")));
  if (ThxXLSXWriterMetadataBuilder::HasData(spreadSheet))
    ExecuteSubTask(std::make_unique<ThxXLSXWriterMetadataBuilder>(this, &packageRels, QStringLiteral("docProps/core.xml")));
  // The null owner means only a content type is recorded; nothing refers to the root
  // relationships, which readers find by their fixed name.
  RegisterFile(QStringLiteral("_rels/.rels"), hxXLSX::ContentTypeRelationships, nullptr, QString());
  WriteRels(QStringLiteral("_rels/.rels"), packageRels, true, QString());
  // Has to follow every RegisterFile and WriteImage call, since a part registered later would be
  // missing from the list.
  WriteContentTypes();
  // The archive must be completed before EncryptPackage, which reads the package stream as its
  // input.
  PackageWriter().Finish();
  EncryptPackage();
}
