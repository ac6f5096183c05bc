#include "spreadsheet/foundation/wildcard_mask.h"

#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(WildcardMask, MatchesTheWholeText)
{
  struct Case {
    const char* Mask;
    const char* Text;
    bool Matches;
  };
  const Case cases[] = {
    {"a*", "ABC", true},     {"a*", "a", true},        {"A?C", "ABC", true},    {"A?C", "ABCD", false},
    {"*A", "bcA", true},     {"*A", "bAc", false},     {"*", "", false},        {"?", "", false},
    {"*", "x", true},        {"?", "xy", false},       {"a~*", "A*", true},     {"a~*", "AB", false},
    {"~?", "?", true},       {"~?", "x", false},       {"a~~b", "A~~B", true},  {"\"\"x", "\"X", true},
    {"*b*d*", "abcde", true}, {"*b*d", "abcde", false}, {"a*b*c", "aXbYbZc", true}, {"abc", "ABC", true},
    {"abc", "abcd", false},  {"", "", false},          {"", "a", false},        {"**", "ab", true},
    {"ä*", "Änderung", true}, {"*?", "a", true},       {"*??", "a", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hxSpreadSheetMatchesMask(QString::fromUtf8(c.Mask), QString::fromUtf8(c.Text)) == 1, c.Matches)
        << c.Mask << " / " << c.Text;
}

TEST(WildcardMask, ValuesAndStartPositions)
{
  EXPECT_EQ(hxSpreadSheetMatchesWildcardMask(Variant("b*"), Variant("abc"), 2, true), 2);
  EXPECT_EQ(hxSpreadSheetMatchesWildcardMask(Variant("*"), Variant("abc"), 4, true), 0);
  EXPECT_EQ(hxSpreadSheetMatchesWildcardMask(Variant("*"), Variant("abc"), 0, true), 0);
  EXPECT_EQ(hxSpreadSheetMatchesWildcardMask(Variant("1"), Variant(1), 1, true), 0);
  EXPECT_EQ(hxSpreadSheetMatchesWildcardMask(Variant(1), Variant("1"), 1, true), 0);
  EXPECT_EQ(hxSpreadSheetMatchesWildcardMask(Variant("A~*"), Variant("a*"), 1, false), 1);
}

TEST(WildcardMask, PositionSearch)
{
  EXPECT_EQ(hxSpreadSheetMaskPositionSearch(u"b?d"_qs, u"abcde"_qs, 1, true), 2);
  EXPECT_EQ(hxSpreadSheetMaskPositionSearch(u"x"_qs, u"abc"_qs, 1, true), 0);
  EXPECT_EQ(hxSpreadSheetMaskPositionSearch(u"C"_qs, u"abcabc"_qs, 4, true), 6);
  EXPECT_EQ(hxSpreadSheetMaskPositionSearch(u"*c"_qs, u"abcabc"_qs, 2, true), 2);
  EXPECT_EQ(hxSpreadSheetMaskPositionSearch(u"a"_qs, u"abc"_qs, 0, true), 0);
  EXPECT_EQ(hxSpreadSheetMaskPositionSearch(u"b"_qs, u"abc"_qs, 1, false), 0);
  EXPECT_EQ(hxSpreadSheetMaskPositionSearch(u"ABC"_qs, u"abc"_qs, 1, false), 1);
  EXPECT_EQ(hxSpreadSheetMaskPositionSearch(u"a~*"_qs, u"xa*"_qs, 1, true), 2);
}

TEST(WildcardMask, LongTextsStayFast)
{
  const QString text = QString(20000, u'a');
  EXPECT_EQ(hxSpreadSheetMatchesMask(u"*a*a*a*a*a*b"_qs, text), 0);
  EXPECT_EQ(hxSpreadSheetMatchesMask(u"*a*a*a*a*a"_qs, text), 1);
}

}  // namespace
