// The single-byte Windows code pages: a table of characters and their bytes, and every byte back.
#include "platform/core/code_pages.h"

#include <gtest/gtest.h>

TEST(CodePages, CharactersAndTheirBytes)
{
  struct TCase {
    int CodePage;
    char16_t Char;
    uchar Byte;  // 0: not in the code page
  };
  const TCase cases[] = {
    {1252, u'\u20AC', 0x80}, {1252, u'\u00E9', 0xE9}, {1252, u'\u0416', 0},   {1250, u'\u0142', 0xB3},
    {1250, u'\u0158', 0xD8}, {1251, u'\u0416', 0xC6}, {1251, u'\u0402', 0x80}, {1253, u'\u03A9', 0xD9},
    {1253, u'\u0386', 0xA2}, {1254, u'\u011F', 0xF0}, {1255, u'\u05D0', 0xE0}, {1256, u'\u0644', 0xE1},
    {1257, u'\u017E', 0xFE}, {1258, u'\u20AB', 0xFE}, {874, u'\u0E01', 0xA1},  {874, u'\u00E9', 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.CodePage);
    SCOPED_TRACE(int(c.Char));
    EXPECT_TRUE(hxSingleByteCodePage::Supported(c.CodePage));
    EXPECT_EQ(hxSingleByteCodePage::CanEncode(c.CodePage, QChar(c.Char)), c.Byte != 0);
    // A character outside the code page becomes a question mark, and the leading "a" shows that
    // its neighbours are kept. For U+0416 in 1252 the result is "a?".
    EXPECT_EQ(hxSingleByteCodePage::Encode(c.CodePage, QStringLiteral("a") + QChar(c.Char)),
              QByteArray("a") + char(c.Byte ? c.Byte : '?'));
    if (c.Byte) EXPECT_EQ(hxSingleByteCodePage::Decode(c.CodePage, c.Byte), QChar(c.Char));
  }
  // 932 is a double-byte code page, which this class does not handle.
  EXPECT_FALSE(hxSingleByteCodePage::Supported(932));
  // Charset 1 names no particular script and falls back to 1252. Charset 128 leads to a
  // double-byte page, so only that property is checked.
  EXPECT_EQ(hxCodePageOfCharset(1), 1252);
  EXPECT_EQ(hxCodePageOfCharset(163), 1258);
  EXPECT_EQ(hxCodePageOfCharset(222), 874);
  EXPECT_TRUE(hxIsDoubleByteCodePage(hxCodePageOfCharset(128)));
}

TEST(CodePages, EveryByteComesBackFromItsCharacter)
{
  for (int codePage : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
    SCOPED_TRACE(codePage);
    QByteArray bytes;
    QString text;
    for (int byte = 0; byte < 256; ++byte) {
      bytes += char(byte);
      // Bytes to which a code page assigns no character must also decode to something unique. If
      // two bytes shared a character, or one had none, encoding the 256 characters could not give
      // the same bytes back.
      text += hxSingleByteCodePage::Decode(codePage, uchar(byte));
    }
    EXPECT_EQ(hxSingleByteCodePage::Encode(codePage, text), bytes);
  }
}
