#include "app/printing_settings_stream.h"

#include "platform/core/hx_exception.h"
#include "platform/core/streams.h"

#include <QFile>
#include <QtEndian>

namespace {

qint32 ReadInt32(hxStream& AStream)
{
  qint32 value = 0;
  AStream.ReadBuffer(&value, sizeof(value));
  return qFromLittleEndian(value);
}

void WriteInt32(hxStream& AStream, qint32 AValue)
{
  const qint32 value = qToLittleEndian(AValue);
  AStream.WriteBuffer(&value, sizeof(value));
}

bool IsValidFileName(const QString& AFileName)
{
  if (AFileName.trimmed().isEmpty()) return false;
  for (QChar c : AFileName)
    if (QStringView(u"<>\"[]|").contains(c)) return false;
  return true;
}

}  // namespace

void ThxPrintingSettingsStream::LoadFromStream(hxStream& AStream)
{
  const qint32 version = ReadInt32(AStream);
  if (version != Version()) return;
  const qint32 linkCount = ReadInt32(AStream);
  if (linkCount < 0) throw EhxStreamError(QStringLiteral("The printing settings are damaged"));
  // Report links and the printer's own properties come with the printing layer; a stream that has
  // them is left for it.
}

void ThxPrintingSettingsStream::SaveToStream(hxStream& AStream) const
{
  WriteInt32(AStream, Version());
  WriteInt32(AStream, LinkCount());
}

void ThxPrintingSettingsStream::LoadFromFile(const QString& AFileName)
{
  hxFileStream file(AFileName, hxfmOpenRead);
  hxMemoryStream data;
  {
    QByteArray bytes(file.Size(), Qt::Uninitialized);
    file.ReadBuffer(bytes.data(), bytes.size());
    data.SetData(std::move(bytes));
  }
  try {
    LoadFromStream(data);
  } catch (const EhxStreamError&) {
    throw EhxStreamError(QStringLiteral("The printing settings file \"%1\" is damaged and was not loaded").arg(AFileName));
  }
}

void ThxPrintingSettingsStream::SaveToFile(const QString& AFileName) const
{
  if (!IsValidFileName(AFileName)) return;
  {
    hxBufferedFileStream stream(AFileName, hxfmCreate);
    SaveToStream(stream);
    stream.Commit();
  }
  QFile::setPermissions(AFileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
