/*
 * Checks how the "&" codes of a header or footer text are expanded. Expand replaces page codes
 * with values from virtual Eval methods, passes font codes to virtual setters and leaves them out
 * of the text it returns. The expanders here answer with fixed values and store what the setters
 * receive, so both results can be compared. The codes are looked up in a table that RegisterMacros
 * fills for each class, which is how a descendant adds its own.
 */
#include "spreadsheet/core/model/options/spreadsheet_header_footer.h"

#include "platform/core/hx_exception.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

// A printing target's expander: supplies the codes of the page and records the font codes.
class TPageExpander : public ThxSpreadSheetAbstractHeaderFooterMacroExpander {
public:
  // The setters are const and Expand is called on const objects, so the recorded values have to be
  // mutable. clNone and 0 stand for a code that never arrived.
  mutable QString FontName;
  mutable TColor FontColor = clNone;
  mutable int FontSize = 0;
  mutable TFontStyles FontStyle;

protected:
  QString EvalDate() const override { return QStringLiteral("2024-05-01"); }
  QString EvalTime() const override { return QStringLiteral("12:00"); }
  QString EvalPageNumber() const override { return QStringLiteral("3"); }
  QString EvalPageCount() const override { return QStringLiteral("7"); }
  QString EvalSheetName() const override { return QStringLiteral("Sales"); }
  void SetFontName(const QString& AName) const override { FontName = AName; }
  void SetFontColor(TColor AColor) const override { FontColor = AColor; }
  void SetFontSize(int ASize) const override { FontSize = ASize; }
  void AddFontStyle(TFontStyle AStyle) const override { FontStyle.Include(AStyle); }
};

// A descendant that adds a code of its own.
class TExtendedExpander : public TPageExpander {
protected:
  void RegisterMacros(TMacroTable& ATable) const override
  {
    // The inherited registration fills the table first. Without it, this class would know "&Z" and
    // lose codes such as "&P".
    TPageExpander::RegisterMacros(ATable);
    ATable[u'Z'] = [](const ThxSpreadSheetAbstractHeaderFooterMacroExpander&, const QString&, int&, int) {
      return QStringLiteral("zed");
    };
  }
};

}  // namespace

TEST(HeaderFooterMacros, ExpandsTheFormatCodes)
{
  struct TCase { const char* Text; const char* Expected; };
  // Incomplete codes lose just their start. In "Size&14" the digits reach the end, so "&1" goes
  // and "4" stays. In "&KFF00" the colour has four digits instead of six, so "&K" goes and "FF00"
  // stays. In the last case the font, size and colour vanish, "&P" gives 3 and "&&" gives "&".
  const TCase cases[] = {
    {"", ""},
    {"plain", "plain"},
    {"A&&B", "A&B"},
    {"&&&&", "&&"},
    {"a&Xb", "ab"},                      // an unregistered code goes with its "&"
    {"a&xb", "ab"},                      // codes are case-sensitive
    {"end&", "end&"},                    // a final "&" stays
    {"&\"Arial,Bold\"Title", "Title"},   // the quoted font name is skipped
    {"&\"Arial", "Arial"},               // without a closing quote nothing is skipped
    {"&KFF0000Red", "Red"},
    {"&KFF00", "FF00"},                  // a colour cut short keeps its characters
    {"&K", ""},
    {"&12Big", "Big"},
    {"Size&14", "Size4"},                // digits that run to the end stay
    {"&9x", "x"},
    {"&SStrike&UUnder&EDouble", "StrikeUnderDouble"},
    {"Page &P of &N", "Page 3 of 7"},
    {"&A on &D at &T", "Sales on 2024-05-01 at 12:00"},
    {"&\"Times\"&14&KFF0000&P&&", "3&"},
  };
  const TPageExpander expander;
  for (const TCase& c : cases)
    EXPECT_EQ(expander.Expand(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Expected)) << c.Text;
}

TEST(HeaderFooterMacros, FontCodesReachTheTarget)
{
  const TPageExpander expander;
  // The size is followed by another code and so is complete, unlike digits at the very end. The
  // final "x" keeps "&U" from being the end of the text.
  expander.Expand(QStringLiteral("&\"Arial,Bold\"&K00FF80&24&S&Ux"));
  EXPECT_EQ(expander.FontName, QStringLiteral("Arial,Bold"));
  // The six digits are red, green and blue in that order: 00, FF and 80.
  EXPECT_EQ(expander.FontColor, hxRGB(0x00, 0xFF, 0x80));
  EXPECT_EQ(expander.FontSize, 24);
  EXPECT_TRUE(expander.FontStyle.Contains(fsStrikeOut));
  EXPECT_TRUE(expander.FontStyle.Contains(fsUnderline));

  // Neither a truncated colour nor size digits at the end set anything.
  const TPageExpander other;
  // A second expander is used because the first still holds the values of the complete codes,
  // which would hide a wrong call.
  other.Expand(QStringLiteral("&KFF&14"));
  EXPECT_EQ(other.FontColor, clNone);
  EXPECT_EQ(other.FontSize, 0);
}

TEST(HeaderFooterMacros, TheBaseLeavesThePageCodesToThePrintingTarget)
{
  // The base class can be used by itself. Its font setters accept the codes and do nothing, so the
  // plain text and "&&" still expand.
  const ThxSpreadSheetAbstractHeaderFooterMacroExpander base;
  EXPECT_EQ(base.Expand(QStringLiteral("&\"Arial\"&12&KFF0000Title&&")), QStringLiteral("Title&"));
  for (const char* code : {"&P", "&N", "&D", "&T", "&A"}) {
    // Page values have no sensible default, so each of these codes must raise instead of quietly
    // printing an empty text.
    try {
      base.Expand(QString::fromLatin1(code));
      ADD_FAILURE() << code << " did not raise";
    } catch (const EhxException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("not implemented")) << code;
    }
  }
  EXPECT_EQ(TPageExpander().Expand(QStringLiteral("&P")), QStringLiteral("3"));
}

TEST(HeaderFooterMacros, EachClassHasItsOwnTable)
{
  const TExtendedExpander extended;
  const TPageExpander plain;
  EXPECT_EQ(extended.Expand(QStringLiteral("&Z&P")), QStringLiteral("zed3"));
  // The plain class does not know "&Z" and drops it, so the extra registration has not leaked into
  // the parent's table.
  EXPECT_EQ(plain.Expand(QStringLiteral("&Z&P")), QStringLiteral("3"));
  // The second table comes from a temporary object. Equal addresses mean the table belongs to the
  // class and not to the instance.
  EXPECT_EQ(&extended.Macros(), &TExtendedExpander().Macros()) << "built once per class";
  EXPECT_NE(&extended.Macros(), &plain.Macros());
}
