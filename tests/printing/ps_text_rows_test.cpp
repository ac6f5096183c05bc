// The row maker: widths, breaks, tabs, prefixes and the end ellipsis as one table (fixed metrics:
// every character 7 pixels wide, rows 15 high).
#include "printing/ps_text_rows.h"

#include <gtest/gtest.h>

namespace {

// Runs the row maker over a table of texts and compares each resulting row's text, pixel size and
// break count. Each case turns its format flags into text parameters, makes the rows and, when a
// height is given, lets hxApplyEndEllipsis() cut them to it. The fixed font metrics must be
// installed before any measuring, and the previous ones are put back at the end.
struct RowCase {
  const char* Text;
  int Width;
  unsigned Format;
  int MaxLines;
  int Height;  // for the ellipsis; 0: none applied
  std::vector<const char*> Rows;
  // Characters drawn x 7. With HidePrefix "&&Save &as" counts 8 characters, 56 pixels, although
  // the row's Text keeps its prefixes.
  std::vector<int> Widths;
  // Break places inside the row: the tab widened to 7 spaces gives 7, while the space on which a
  // row was split is not counted.
  std::vector<int> BreakCounts;
};

TEST(PSTextRows, RowMakerCases)
{
  std::unique_ptr<hxFontMetrics> previous = hxSetFontMetrics(std::make_unique<hxFixedFontMetrics>(7, 12, 3));
  using namespace hxTextFormat;
  const std::vector<RowCase> cases = {
    {"abc", 100, 0, 0, 0, {"abc"}, {21}, {0}},
    {"one two three", 70, WordBreak, 0, 0, {"one two", "three"}, {49, 35}, {1, 0}},
    {"one two three", 70, 0, 0, 0, {"one two three"}, {91}, {2}},
    {"line1\r\nline2\nline3", 100, 0, 0, 0, {"line1", "line2", "line3"}, {35, 35, 35}, {0, 0, 0}},
    {"a\nb", 100, SingleLine, 0, 0, {"a b"}, {21}, {1}},
    {"a\tb", 100, ExpandTabs, 0, 0, {"a       b"}, {63}, {7}},
    {"&&Save &as", 100, HidePrefix, 0, 0, {"&&Save &as"}, {56}, {1}},
    {"&&Save &as", 100, 0, 0, 0, {"&&Save &as"}, {70}, {1}},
    {"abcdefghij", 35, WordBreak | CharBreak, 0, 0, {"abcde", "fghij"}, {35, 35}, {0, 0}},
    {"abcdefghij", 35, WordBreak, 0, 0, {"abcdefghij"}, {70}, {0}},
    // Ideographs break between them, never before a closing stop; Latin words beside them stay whole.
    {"ab \u4e2d\u6587\u4e2d\u6587", 21, WordBreak, 0, 0, {"ab", "\u4e2d\u6587\u4e2d", "\u6587"}, {14, 21, 7}, {0, 3, 1}},
    {"\u4e2d\u6587\u3002ab", 14, WordBreak, 0, 0, {"\u4e2d", "\u6587\u3002", "ab"}, {7, 14, 14}, {1, 0, 0}},
    {"a b c d", 7, WordBreak, 2, 0, {"a", "b"}, {7, 7}, {0, 0}},
    {"abcdefghij", 49, EndEllipsis, 0, 100, {"abcd..."}, {49}, {0}},
    {"one two three", 70, WordBreak | EndEllipsis, 0, 15, {"one two..."}, {70}, {1}},
    {"one two three", 60, WordBreak | EndEllipsis, 0, 15, {"one t..."}, {56}, {1}},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const TkxTextParams params = hxCalculateTextParams(c.Format, 15);
    const hxTextMeasurer measurer{hxFontDescription()};
    TkxTextRows rows;
    const bool cut = hxMakeTextRows(QString::fromUtf8(c.Text), c.Width, params, measurer, c.MaxLines, rows);
    // Room for 49 / 7 = 7 characters leaves "abcd" beside the three dots.
    if (c.Height > 0) hxApplyEndEllipsis(rows, c.Width, c.Height, cut, params, measurer);
    ASSERT_EQ(rows.size(), c.Rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].Text, QString::fromUtf8(c.Rows[i])) << i;
      EXPECT_EQ(rows[i].TextExtents.width(), c.Widths[i]) << i;
      EXPECT_EQ(rows[i].TextExtents.height(), 15) << i;
      EXPECT_EQ(rows[i].BreakCount, c.BreakCounts[i]) << i;
    }
  }
  // A doubled & becomes one and a single & goes.
  EXPECT_EQ(hxRemoveAccelChars(QStringLiteral("&&Save &as")), QStringLiteral("&Save as"));
  hxSetFontMetrics(std::move(previous));
}

}  // namespace
