/*
 * Opens a ZIP package over the filer's stream and moves whole entries in or out by name. Reading
 * indexes the entry names once in the constructor; later look-ups convert the requested name, try
 * it exactly and then by its lower-case form, and unpack the entry into a memory stream. Writing
 * sends the name through the same code page and hands the bytes to a package writer that comes
 * into being with the first entry.
 */
#include "spreadsheet/core/io/spreadsheet_packed_formats.h"

#include "platform/core/ansi_codec.h"
#include "platform/core/streams.h"
#include "platform/core/zip_package.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

ThxSpreadSheetCustomPackedReader::ThxSpreadSheetCustomPackedReader(ThxCustomSpreadSheet* AOwner, hxStream* AStream)
  : ThxSpreadSheetCustomReader(AOwner, AStream)
{
  if (!AStream) throw EhxZIPError(QStringLiteral("The package stream is missing"));
  FPackageReader = std::make_unique<ThxZIPStreamReader>(*AStream);
  // Entries whose names differ only in case share one key, and the lowest index keeps it, so the
  // fallback look-up does not depend on hash order.
  for (int i = 0; i < FPackageReader->Count(); ++i) {
    const QString folded = FPackageReader->Items(i).Name.toLower();
    if (!FFoldedNames.contains(folded)) FFoldedNames.insert(folded, i);
  }
}

ThxSpreadSheetCustomPackedReader::~ThxSpreadSheetCustomPackedReader() = default;

QString ThxSpreadSheetCustomPackedReader::ConvertFileName(const QString& AFileName)
{
  // Encoding and decoding again replaces what the code page cannot hold. Only one dot goes: "..a"
  // becomes ".a".
  QString result = hxAnsiCodec::Decode(hxAnsiCodec::Encode(AFileName));
  if (result.startsWith(u'.')) result.remove(0, 1);
  return result;
}

int ThxSpreadSheetCustomPackedReader::FindFile(const QString& AFileName) const { return FindPackageName(ConvertFileName(AFileName)); }

int ThxSpreadSheetCustomPackedReader::FindPackageName(const QString& AName) const
{
  const int index = FPackageReader->Find(AName);
  // The exact name comes first, so two entries that differ only in case can both still be reached.
  return index >= 0 ? index : FFoldedNames.value(AName.toLower(), -1);
}

std::unique_ptr<hxMemoryStream> ThxSpreadSheetCustomPackedReader::ReadFile(const QString& AFileName)
{
  return ReadFileCore(AFileName, ConvertFileName(AFileName));
}

std::unique_ptr<hxMemoryStream> ThxSpreadSheetCustomPackedReader::ReadFileCore(const QString& AFileName, const QString& APackageName)
{
  auto result = std::make_unique<hxMemoryStream>();
  const int index = FindPackageName(APackageName);
  if (index < 0) {
    // The message carries the name as the caller gave it, not the converted one. If DoError
    // returns, the caller gets an empty stream, never null.
    DoError(shxErrorFileCannotBeFoundInPackage, {AFileName}, ssmtError);
    return result;
  }
  FPackageReader->ExtractFile(index, *result);
  result->SetPosition(0);
  return result;
}

ThxSpreadSheetCustomPackedWriter::ThxSpreadSheetCustomPackedWriter(ThxCustomSpreadSheet* AOwner, hxStream* AStream)
  : ThxSpreadSheetCustomWriter(AOwner, AStream)
{
  if (!AStream) throw EhxZIPError(QStringLiteral("The package stream is missing"));
}

ThxZIPStreamWriter& ThxSpreadSheetCustomPackedWriter::PackageWriter() const
{
  if (!FPackageWriter) FPackageWriter = std::make_unique<ThxZIPStreamWriter>(*Stream());
  return *FPackageWriter;
}

ThxSpreadSheetCustomPackedWriter::~ThxSpreadSheetCustomPackedWriter() { FPackageWriter.reset(); }

void ThxSpreadSheetCustomPackedWriter::WriteFile(const QString& AFileName, hxStream* AStream, bool AFreeStream)
{
  const QString name = hxAnsiCodec::Decode(hxAnsiCodec::Encode(AFileName));
  // Checked before PackageWriter is called, so a missing stream does not start a package.
  if (!AStream) throw EhxZIPError(QStringLiteral("The stream of the package file \"%1\" is missing").arg(AFileName));
  if (AFreeStream)
    PackageWriter().AddFile(name, std::unique_ptr<hxStream>(AStream));
  else
    PackageWriter().AddFile(name, *AStream);
}

void ThxSpreadSheetCustomPackedWriter::WriteFile(const QString& AFileName, const std::function<void(hxStream& AEntry)>& AWriter)
{
  PackageWriter().AddFile(hxAnsiCodec::Decode(hxAnsiCodec::Encode(AFileName)), AWriter);
}

void ThxSpreadSheetCustomPackedWriter::WriteFile(const QString& AFileName, ThxZIPDeflatedMember& AMember)
{
  PackageWriter().AddFile(hxAnsiCodec::Decode(hxAnsiCodec::Encode(AFileName)), AMember);
}

std::unique_ptr<ThxZIPDeflatedMember> ThxSpreadSheetCustomPackedWriter::CreateDeflatedMember() const
{
  // Asks the package writer for its level, and so creates that writer if there is none yet.
  return std::make_unique<ThxZIPDeflatedMember>(PackageWriter().Level());
}
