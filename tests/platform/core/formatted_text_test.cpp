/*
 * Checks formatted text, a string with spans of character properties, on its way to RTF and back.
 * One test exports and imports the same text and compares the spans; the others import fixed RTF
 * with Props() as the base properties, covering typical control output, refused input, and the
 * question whether a text differs from its base.
 */
#include "platform/core/formatted_text.h"

#include <gtest/gtest.h>

namespace {

// The defaults double as the base for the imports below, so unformatted text must come back equal
// to Props().
ThxFormattedTextCharProps Props(TFontStyles AStyle = {}, ThxFormattedTextScript AScript = ftsNone, TColor AColor = clDefault,
                                int ASize = 11, const QString& AName = QStringLiteral("Calibri"))
{
  ThxFormattedTextCharProps p;
  p.Style = AStyle;
  p.Script = AScript;
  p.Color = AColor;
  p.Size = ASize;
  p.FontName = AName;
  return p;
}

} // namespace

TEST(FormattedTextRtf, EveryRunAttributeRoundTrips)
{
  ThxFormattedText text;
  text.Append(QStringLiteral("plain "), Props());
  text.Append(QStringLiteral("bold "), Props({fsBold}));
  text.Append(QStringLiteral("italic "), Props({fsItalic}));
  text.Append(QStringLiteral("under "), Props({fsUnderline}));
  text.Append(QStringLiteral("strike "), Props({fsStrikeOut}));
  text.Append(QStringLiteral("2"), Props({}, ftsSuperscript));
  text.Append(QStringLiteral("i"), Props({}, ftsSubscript));
  text.Append(QStringLiteral(" red"), Props({}, ftsNone, hxRGB(255, 0, 0)));
  text.Append(QStringLiteral(" big"), Props({}, ftsNone, clDefault, 20));
  text.Append(QStringLiteral(" arial"), Props({fsBold, fsItalic}, ftsNone, hxRGB(0, 0, 255), 9, QStringLiteral("Arial")));
  // Braces and backslash are RTF syntax and must be escaped to survive; the accented letter, euro
  // sign, tab and line break need codes of their own.
  text.Append(QStringLiteral(" {braces} \\ and \u00e9\u20ac\ttab\nline"), Props());
  for (const bool compatibility : {false, true}) {
    const QString rtf = ThxFormattedTextConverterRTF::Export(text, compatibility);
    ASSERT_TRUE(rtf.startsWith(QStringLiteral("{\\rtf1")));
    const ThxFormattedText back = ThxFormattedTextConverterRTF::Import(rtf, Props());
    EXPECT_EQ(back.Text(), text.Text());
    // Neighbouring runs differ in at least one property, so merging equal neighbours cannot change
    // the number of spans.
    ASSERT_EQ(back.Spans().size(), text.Spans().size());
    for (std::size_t i = 0; i < text.Spans().size(); ++i) {
      EXPECT_EQ(back.Spans()[i].Start, text.Spans()[i].Start) << i;
      EXPECT_EQ(back.Spans()[i].Length, text.Spans()[i].Length) << i;
      EXPECT_TRUE(back.Spans()[i].Props == text.Spans()[i].Props) << i;
    }
  }
}

TEST(FormattedTextRtf, ReadsWhatRichEditControlsWrite)
{
  const QString rtf = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}{\\f1\\fswiss Arial;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;}\r\n{\\*\\generator Riched20 10.0;}\\viewkind4\\uc1 \r\n"
    "\\pard\\f0\\fs22\\lang1033 Hello \\b World\\b0  \\cf1\\f1\\fs28 caf\\'e9\\cf0  \\u8364?\\par\r\n}");
  const ThxFormattedText text = ThxFormattedTextConverterRTF::Import(rtf, Props());
  EXPECT_EQ(text.Text(), QStringLiteral("Hello World caf\u00e9 \u20ac"));
  ASSERT_GE(text.Spans().size(), 3u);
  EXPECT_EQ(text.Spans()[0].Length, 6);
  EXPECT_TRUE(text.Spans()[1].Props.Style.Contains(fsBold));
  const ThxFormattedTextSpan& red = text.Spans()[3];
  EXPECT_EQ(red.Props.Color, hxRGB(255, 0, 0));
  EXPECT_EQ(red.Props.FontName, QStringLiteral("Arial"));
  EXPECT_EQ(red.Props.Size, 14);
}

TEST(FormattedTextRtf, RefusesWhatIsNoRtf)
{
  // The signature must open the text exactly: capitals or a leading space are refused.
  for (const QString& bad : {QString(), QStringLiteral("plain"), QStringLiteral("{\\RTF1 capital}"), QStringLiteral(" {\\rtf1 x}")})
    EXPECT_THROW(ThxFormattedTextConverterRTF::Import(bad, Props()), EhxRtfError) << bad.toStdString();
  // An unclosed group is tolerated, but a nesting this deep is an error.
  QString deep = QStringLiteral("{\\rtf1");
  for (int i = 0; i < 1000; ++i) deep += QLatin1Char('{');
  EXPECT_THROW(ThxFormattedTextConverterRTF::Import(deep, Props()), EhxRtfError);
  // Unclosed groups and a stray backslash at the end are read as far as they go.
  EXPECT_EQ(ThxFormattedTextConverterRTF::Import(QStringLiteral("{\\rtf1 open {\\b bold"), Props()).Text(), QStringLiteral("open bold"));
  EXPECT_EQ(ThxFormattedTextConverterRTF::Import(QStringLiteral("{\\rtf1 end\\"), Props()).Text(), QStringLiteral("end"));
}

TEST(FormattedTextRtf, FormattingIsTellable)
{
  const ThxFormattedText plain = ThxFormattedTextConverterRTF::Import(QStringLiteral("{\\rtf1 just text}"), Props());
  // Formatting means a difference from the base passed in.
  EXPECT_FALSE(plain.HasFormatting(Props()));
  const ThxFormattedText bold = ThxFormattedTextConverterRTF::Import(QStringLiteral("{\\rtf1 \\b first\\b0  word}"), Props());
  EXPECT_TRUE(bold.HasFormatting(Props()));
  ThxFormattedText sized = bold;
  // The change is added to the size: 11 + 2 = 13.
  sized.AdjustFontSize(2);
  EXPECT_EQ(sized.Spans()[0].Props.Size, 13);
}
