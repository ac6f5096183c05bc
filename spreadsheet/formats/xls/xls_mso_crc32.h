// The Office shared checksum (MsoCrc32Compute) that the XFCRC record of a BIFF8 workbook holds over
// the data of its XF records: a reader that finds it unchanged knows that the XFEXT records still
// describe the XFs they name.
#pragma once

#include <QByteArray>

#include <cstdint>

class ThxMsoCrc32Compute {
public:
  // Folds the bytes into the value (a stream may be added in pieces).
  void Add(const char* AData, qsizetype ACount);
  void Add(const QByteArray& AData) { Add(AData.constData(), AData.size()); }
  quint32 Value() const { return FValue; }

private:
  quint32 FValue = 0;
};
