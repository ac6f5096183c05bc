#include "platform/core/code_pages.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

struct TCodePageTable {
  int CodePage;
  const char16_t* High;  // bytes 0x80..0xFF
};

#include "platform/core/code_page_tables.inc"

const TCodePageTable* TableOf(int ACodePage)
{
  for (const TCodePageTable& table : CodePageTables)
    if (table.CodePage == ACodePage) return &table;
  return nullptr;
}

// The characters 0x80 and above of a code page with their bytes, sorted by character.
using TReverse = std::array<std::pair<char16_t, uchar>, 128>;

const TReverse& ReverseOf(const TCodePageTable& ATable)
{
  static const auto all = [] {
    std::array<TReverse, std::size(CodePageTables)> result{};
    for (size_t t = 0; t < std::size(CodePageTables); ++t) {
      for (int i = 0; i < 128; ++i) result[t][size_t(i)] = {CodePageTables[t].High[i], uchar(0x80 + i)};
      std::sort(result[t].begin(), result[t].end());
    }
    return result;
  }();
  return all[size_t(&ATable - CodePageTables)];
}

bool CodePageByteOf(const TCodePageTable& ATable, QChar AChar, uchar& AByte)
{
  const char16_t c = AChar.unicode();
  if (c < 0x80) {
    AByte = uchar(c);
    return true;
  }
  const TReverse& reverse = ReverseOf(ATable);
  const auto it = std::lower_bound(reverse.begin(), reverse.end(), std::pair<char16_t, uchar>(c, 0));
  if (it == reverse.end() || it->first != c) return false;
  AByte = it->second;
  return true;
}

}  // namespace

int hxCodePageOfCharset(int ACharset)
{
  switch (ACharset) {
  case 128: return 932;
  case 129:
  case 130: return 949;
  case 134: return 936;
  case 136: return 950;
  case 161: return 1253;
  case 162: return 1254;
  case 163: return 1258;
  case 177: return 1255;
  case 178: return 1256;
  case 186: return 1257;
  case 204: return 1251;
  case 222: return 874;
  case 238: return 1250;
  default: return 1252;
  }
}

bool hxIsDoubleByteCodePage(int ACodePage)
{
  return ACodePage == 932 || ACodePage == 936 || ACodePage == 949 || ACodePage == 950;
}

bool hxSingleByteCodePage::Supported(int ACodePage) { return TableOf(ACodePage) != nullptr; }

QChar hxSingleByteCodePage::Decode(int ACodePage, uchar AByte)
{
  const TCodePageTable* table = AByte < 0x80 ? nullptr : TableOf(ACodePage);
  return table ? QChar(table->High[AByte - 0x80]) : QChar(AByte);
}

bool hxSingleByteCodePage::CanEncode(int ACodePage, QChar AChar)
{
  const TCodePageTable* table = TableOf(ACodePage);
  uchar byte = 0;
  return table ? CodePageByteOf(*table, AChar, byte) : AChar.unicode() < 0x80;
}

QByteArray hxSingleByteCodePage::Encode(int ACodePage, const QString& AText)
{
  const TCodePageTable* table = TableOf(ACodePage);
  QByteArray result;
  result.reserve(AText.size());
  for (QChar c : AText) {
    uchar byte = '?';
    if (table ? !CodePageByteOf(*table, c, byte) : c.unicode() >= 0x80) byte = '?';
    result += char(byte);
  }
  return result;
}
