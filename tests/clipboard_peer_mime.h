// The content of a clipboard as a file, for a test and the second process it starts: each
// format's name and bytes, in the order the content offers them.
#pragma once

#include <QDataStream>
#include <QFile>
#include <QMimeData>
#include <QString>

#include <memory>

inline bool hxSaveMimeDataToFile(const QMimeData& AData, const QString& AFileName)
{
  QFile file(AFileName);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QDataStream out(&file);
  const QStringList formats = AData.formats();
  out << qint32(formats.size());
  for (const QString& format : formats) out << format << AData.data(format);
  return out.status() == QDataStream::Ok;
}

inline std::unique_ptr<QMimeData> hxLoadMimeDataFromFile(const QString& AFileName)
{
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  QDataStream in(&file);
  qint32 count = 0;
  in >> count;
  auto data = std::make_unique<QMimeData>();
  for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
    QString format;
    QByteArray bytes;
    in >> format >> bytes;
    data->setData(format, bytes);
  }
  if (in.status() != QDataStream::Ok) return nullptr;
  return data;
}
