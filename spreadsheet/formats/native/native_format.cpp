/*
 * Ties the native workbook format to the format framework: it recognizes a stream by its header,
 * hands out the factories of the reader and the writer, and enters the format in the repository.
 * The probe leaves the stream where it found it. Registration first adds the format and then names
 * it as the native one; unregistration goes the other way round.
 */
#include "spreadsheet/formats/native/native_format.h"

#include "platform/core/streams.h"
#include "spreadsheet/foundation/spreadsheet_format_settings.h"
#include "spreadsheet/formats/native/native_reader.h"
#include "spreadsheet/formats/native/native_writer.h"

#include <QtEndian>

bool ThxSpreadSheetBinaryFormat::CanReadFromStream(hxStream& AStream) const
{
  bool result = false;
  // Stays -1 when the position cannot be read; nothing is put back then.
  qint64 position = -1;
  try {
    position = AStream.Position();
    char header[hxNativeFormat::HeaderSize];
    if (AStream.Read(header, sizeof header) == qint64(sizeof header)) {
      const quint32 version = qFromLittleEndian<quint32>(header + 8);
      result = QByteArray::fromRawData(header, 8) == hxNativeFormat::Signature && version >= hxNativeFormat::MinVersion &&
               version <= hxNativeFormat::Version;
    }
  } catch (...) {
    result = false;
  }
  // A try of its own: a failed read still gets its position restored, and a failed restore keeps
  // the result found.
  try {
    if (position >= 0) AStream.SetPosition(position);
  } catch (...) {
  }
  return result;
}

std::unique_ptr<ThxSpreadSheetFormatSettings> ThxSpreadSheetBinaryFormat::CreateFormatSettings() const
{
  return std::make_unique<ThxSpreadSheetFormatSettings>();
}

ThxSpreadSheetCustomReaderClass ThxSpreadSheetBinaryFormat::GetReader() const
{
  return &hxSpreadSheetCreateReader<ThxSpreadSheetBinaryReader>;
}

ThxSpreadSheetCustomWriterClass ThxSpreadSheetBinaryFormat::GetWriter() const
{
  return &hxSpreadSheetCreateWriter<ThxSpreadSheetBinaryWriter>;
}

void RegisterNativeFormat()
{
  const ThxSpreadSheetCustomFormatClass format = hxSpreadSheetFormatClass<ThxSpreadSheetBinaryFormat>();
  format->Register();
  if (ThxSpreadSheetFormatsRepository* repository = hxSpreadSheetFormatsRepository()) repository->SetNativeFormat(format);
}

void UnregisterNativeFormat()
{
  const ThxSpreadSheetCustomFormatClass format = hxSpreadSheetFormatClass<ThxSpreadSheetBinaryFormat>();
  // Another format may have become the native one since; that entry is left alone.
  if (ThxSpreadSheetFormatsRepository* repository = hxSpreadSheetFormatsRepository())
    if (repository->NativeFormat() == format) repository->SetNativeFormat(nullptr);
  format->Unregister();
}
