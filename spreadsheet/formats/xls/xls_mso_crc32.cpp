#include "spreadsheet/formats/xls/xls_mso_crc32.h"

#include <array>

namespace {
// Entry i: i in the top byte, eight steps of a left shift that folds in 0xAF for every bit shifted
// out, kept to its low 16 bits.
std::array<quint32, 256> MakeMsoCrcCache()
{
  std::array<quint32, 256> cache{};
  for (quint32 index = 0; index < 256; ++index) {
    quint32 value = index << 24;
    for (int bit = 0; bit < 8; ++bit) value = (value & 0x80000000u) ? (value << 1) ^ 0xAFu : value << 1;
    cache[index] = value & 0xFFFFu;
  }
  return cache;
}
}  // namespace

void ThxMsoCrc32Compute::Add(const char* AData, qsizetype ACount)
{
  static const std::array<quint32, 256> cache = MakeMsoCrcCache();
  quint32 value = FValue;
  for (qsizetype i = 0; i < ACount; ++i) value = (value << 8) ^ cache[(value >> 24) ^ quint8(AData[i])];
  FValue = value;
}
