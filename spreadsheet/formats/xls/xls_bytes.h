// Little-endian fields of a block of bytes that a record carries inside itself (a hyperlink
// object, the Office drawing records, a differential format): every read is checked against the
// block, and reading past its end raises EhxXLSDamagedData, which the caller turns into a warning
// about that one object.
#pragma once

#include "platform/core/hx_exception.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>

class EhxXLSDamagedData : public EhxException {
public:
  using EhxException::EhxException;
};

class ThxXLSByteReader {
public:
  explicit ThxXLSByteReader(const QByteArray& AData, int AOffset = 0, int AEnd = -1)
    : FData(AData), FPosition(AOffset), FEnd(AEnd < 0 ? int(AData.size()) : std::min(AEnd, int(AData.size())))
  {
    if (FPosition < 0 || FPosition > FEnd) Damaged();
  }

  int Position() const { return FPosition; }
  int End() const { return FEnd; }
  int Remaining() const { return FEnd - FPosition; }
  void SetPosition(int AValue)
  {
    if (AValue < 0 || AValue > FEnd) Damaged();
    FPosition = AValue;
  }

  quint8 Byte()
  {
    Need(1);
    return quint8(FData[FPosition++]);
  }
  quint16 Word()
  {
    Need(2);
    const quint16 result = quint16(quint8(FData[FPosition]) | (quint8(FData[FPosition + 1]) << 8));
    FPosition += 2;
    return result;
  }
  quint32 Cardinal()
  {
    const quint32 low = Word();
    return low | (quint32(Word()) << 16);
  }
  qint32 Integer() { return qint32(Cardinal()); }
  QByteArray Bytes(qint64 ACount)
  {
    Need(ACount);
    QByteArray result = FData.mid(FPosition, int(ACount));
    FPosition += int(ACount);
    return result;
  }
  void Skip(qint64 ACount)
  {
    Need(ACount);
    FPosition += int(ACount);
  }
  // ACount UTF-16 code units.
  QString Utf16(qint64 ACount)
  {
    Need(ACount * 2);
    QString result(int(ACount), Qt::Uninitialized);
    for (int i = 0; i < int(ACount); ++i)
      result[i] = QChar(quint16(quint8(FData[FPosition + 2 * i]) | (quint8(FData[FPosition + 2 * i + 1]) << 8)));
    FPosition += int(ACount) * 2;
    return result;
  }

  [[noreturn]] static void Damaged() { throw EhxXLSDamagedData(QStringLiteral("The object's data runs past its record")); }

private:
  void Need(qint64 ACount) const
  {
    if (ACount < 0 || ACount > FEnd - FPosition) Damaged();
  }

  const QByteArray& FData;
  int FPosition;
  int FEnd;
};

// The text up to its first null character.
inline QString hxXLSTextBeforeNull(const QString& AText)
{
  const qsizetype null = AText.indexOf(QChar(0));
  return null < 0 ? AText : AText.left(null);
}
