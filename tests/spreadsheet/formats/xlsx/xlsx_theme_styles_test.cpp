/*
 * Checks how theme XML and a styles part become colours, brushes, pens and cell styles. The theme
 * tests run one shared document through the theme handlers and inspect the collected data, then
 * resolve single colour elements against that theme and, in some cases, a custom palette. Preset
 * patterns are looked up directly. The style tests build whole packages, load them into a control
 * and examine the cells' style handles, which covers the path from a cell's style index to its
 * font, fill, border and number format.
 */
#include "spreadsheet/core/io/spreadsheet_format_utilities.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/formats/xlsx/xlsx_theme.h"
#include "spreadsheet/foundation/number_format_colors.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_test_support.h"

#include <gtest/gtest.h>

using namespace xlsxtest;

namespace {
// The colour of a one-element document read through hxXLSXReadColor.
TColor ReadColor(const QByteArray& AElement, const ThxXLSXColorContext& AContext)
{
  // One Read moves the reader onto the element whose attributes hold the colour. The check is an
  // EXPECT because ASSERT cannot be used in a function that returns a value.
  hxMemoryStream stream(AElement);
  ThxXmlReader reader(stream);
  EXPECT_TRUE(reader.Read());
  return hxXLSXReadColor(reader, AContext);
}

// Mixes good and bad input on purpose: several scheme colours are absent, accent2 is not
// hexadecimal, one preset name has mixed case and another is unknown. The scheme stands before the
// fills, so accent1 is known when the first fill refers to it.
const QByteArray ThemeXml =
  "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements><a:clrScheme name=\"x\">"
  "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1><a:lt1><a:srgbClr val=\"FFFFFF\"/></a:lt1>"
  "<a:dk2><a:srgbClr val=\"1F497D\"/></a:dk2><a:accent1><a:srgbClr val=\"4F81BD\"/></a:accent1>"
  "<a:accent2><a:srgbClr val=\"ZZZZZZ\"/></a:accent2></a:clrScheme>"
  "<a:fmtScheme><a:fillStyleLst><a:solidFill><a:schemeClr val=\"accent1\"><a:lumMod val=\"75000\"/><a:alpha val=\"50000\"/>"
  "</a:schemeClr></a:solidFill><a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs><a:gs pos=\"100000\">"
  "<a:srgbClr val=\"0000FF\"/></a:gs></a:gsLst><a:lin ang=\"16200000\"/></a:gradFill>"
  "<a:pattFill prst=\"PcT50\"><a:fgClr><a:srgbClr val=\"000000\"/></a:fgClr><a:bgClr><a:srgbClr val=\"FFFFFF\"/></a:bgClr></a:pattFill>"
  "<a:pattFill prst=\"nothing\"/></a:fillStyleLst><a:lnStyleLst><a:ln w=\"19050\"><a:prstDash val=\"sysDot\"/></a:ln></a:lnStyleLst>"
  "</a:fmtScheme></a:themeElements></a:theme>";

// The context points at the same theme that the handlers are filling, which is how a fill can
// resolve a scheme colour read earlier in the same run. Pass a fresh theme, as the tests count its
// brushes and pens.
void ReadTheme(ThxXLSXReaderThemeData& ATheme)
{
  hxMemoryStream stream(ThemeXml);
  ThxXMLDocumentHandler document(stream);
  document.SetSkipRootElement(true);
  hxXLSXInitializeThemeHandlers(document.Handlers(), &ATheme, ThxXLSXColorContext{&ATheme, nullptr, nullptr}, nullptr);
  document.Run();
}
}  // namespace

TEST(XLSXTheme, SchemeAndFormatScheme)
{
  ThxXLSXReaderThemeData theme;
  ReadTheme(theme);
  // The document gives only five colours, yet the list has twelve slots, so a theme index keeps
  // its meaning when entries are missing.
  ASSERT_EQ(theme.Colors().size(), 12);
  EXPECT_EQ(theme.Colors()[0], clWhite);           // lt1 first
  EXPECT_EQ(theme.Colors()[1], clWindowText);      // dk1 from the system colour
  EXPECT_EQ(theme.Colors()[2], clDefault);         // lt2 missing
  EXPECT_EQ(theme.Colors()[5], clDefault);         // accent2 did not decode: a warning, value kept
  // The map reaches the same colours by name: tx1 is dk1, bg2 is the missing lt2, and phClr has
  // the value of accent1 here.
  EXPECT_EQ(theme.ColorMap().value(QStringLiteral("tx1")), clWindowText);
  EXPECT_EQ(theme.ColorMap().value(QStringLiteral("bg2")), clDefault);
  EXPECT_EQ(theme.ColorMap().value(QStringLiteral("phClr")), hxRGB(0x4F, 0x81, 0xBD));
  ASSERT_EQ(theme.BrushCount(), 4);
  const ThxXLSXBrush* solid = theme.TryGetBrush(0);
  EXPECT_EQ(solid->Style, gpbsSolid);
  // The top byte is the alpha: 50000 means 50 percent, and 0.5 * 255 = 127.5 gives 128.
  EXPECT_EQ(solid->Color >> 24, 128u);
  double h, s, l, h2, s2, l2;
  // A lumMod of 75000 scales the lightness by 0.75. The comparison is made in HSL with a tolerance
  // because the result was rounded to 8-bit channels.
  ThxSpreadSheetColorHelper::ColorToHSL(hxRGB(0x4F, 0x81, 0xBD), h, s, l);
  ThxSpreadSheetColorHelper::ColorToHSL(hxAlphaColorToColor(solid->Color), h2, s2, l2);
  EXPECT_NEAR(l2, l * 0.75, 0.005);
  const ThxXLSXBrush* gradient = theme.TryGetBrush(1);
  // Angles count in 60000ths of a degree, so 16200000 is 270 degrees. That is a vertical gradient
  // run backwards, so the point that comes first is the blue one from position 100000.
  EXPECT_EQ(gradient->GradientMode, gpbgmVertical);
  ASSERT_EQ(gradient->GradientPoints.size(), 2u);
  EXPECT_EQ(gradient->GradientPoints[0].first & 0xFFFFFF, 0x0000FFu);  // inverted for 270 degrees
  const ThxXLSXBrush* pattern = theme.TryGetBrush(2);
  // The preset is found although it is spelled "PcT50". Its foreground and background alternate
  // from pixel to pixel, and the mask drops the alpha byte so that only the colour is compared.
  ASSERT_EQ(pattern->Style, gpbsTexture);
  EXPECT_EQ(pattern->Texture.pixel(0, 0) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(pattern->Texture.pixel(1, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(pattern->Texture.pixel(0, 1) & 0xFFFFFF, 0xFFFFFFu);
  // An unknown preset still takes up a slot, as a clear brush, so later fills would keep their
  // indexes. An index past the end gives a null pointer.
  EXPECT_EQ(theme.TryGetBrush(3)->Style, gpbsClear);
  EXPECT_EQ(theme.TryGetBrush(4), nullptr);
  ASSERT_EQ(theme.PenCount(), 1);
  // 19050 EMU are 1.5 points, which equals 2 pixels at 96 dpi.
  EXPECT_DOUBLE_EQ(theme.TryGetPen(0)->Width, 2);
  EXPECT_EQ(theme.TryGetPen(0)->Style, gppsDot);
}

TEST(XLSXTheme, SpreadsheetColors)
{
  ThxXLSXReaderThemeData theme;
  ReadTheme(theme);
  const ThxXLSXColorContext context{&theme, nullptr, nullptr};
  // With ten entries, index 2 is found and gives red, while index 12 lies past the end and gives
  // clDefault instead of an entry of the built-in palette.
  const QList<TColor> custom(10, clRed);
  const ThxXLSXColorContext customContext{&theme, &custom, nullptr};
  // Indexes 0 and 8 give the same colour. Index 80 and theme 12, one past the last of the twelve
  // slots, give clDefault, whereas an element without attributes gives clNone, so "no colour
  // stated" stays distinct from "default colour".
  const struct {
    const char* Element;
    TColor Expected;
    const ThxXLSXColorContext* Context;
  } cases[] = {
    {"<color theme=\"3\" tint=\"0\"/>", hxRGB(0x1F, 0x49, 0x7D), &context},
    {"<color indexed=\"64\"/>", clDefault, &context},
    {"<color indexed=\"8\"/>", hxNumberFormatPaletteColor(0), &context},
    {"<color indexed=\"0\"/>", hxNumberFormatPaletteColor(0), &context},
    {"<color indexed=\"80\"/>", clDefault, &context},
    {"<color indexed=\"12\"/>", clDefault, &customContext},
    {"<color indexed=\"2\"/>", clRed, &customContext},
    {"<color rgb=\"00000000\"/>", clBlack, &context},  // an alpha byte of 00 is no transparency
    {"<color rgb=\"FFFF0000\"/>", clRed, &context},
    {"<color auto=\"1\"/>", clDefault, &context},
    {"<color/>", clNone, &context},
    {"<color theme=\"12\"/>", clDefault, &context},
  };
  for (const auto& item : cases) EXPECT_EQ(ReadColor(item.Element, *item.Context), item.Expected) << item.Element;
  // A negative tint scales the lightness by 1 + tint, so -0.5 leaves half of it.
  const TColor darker = ReadColor("<color theme=\"3\" tint=\"-0.5\"/>", context);
  double h, s, l, h2, s2, l2;
  ThxSpreadSheetColorHelper::ColorToHSL(hxRGB(0x1F, 0x49, 0x7D), h, s, l);
  ThxSpreadSheetColorHelper::ColorToHSL(darker, h2, s2, l2);
  EXPECT_NEAR(l2, l / 2, 0.005);
}

TEST(XLSXTheme, PresetPatternsAreBitExact)
{
  std::array<quint8, 8> rows{};
  // The lookup takes lower case here and upper case below. ASSERT stops the test when a name is
  // not found, so that rows is not compared with stale content.
  ASSERT_TRUE(hxXLSXGetPresetPattern(QStringLiteral("zigzag"), rows));
  EXPECT_EQ(rows, (std::array<quint8, 8>{0x81, 0x42, 0x24, 0x18, 0x81, 0x42, 0x24, 0x18}));
  ASSERT_TRUE(hxXLSXGetPresetPattern(QStringLiteral("PCT90"), rows));
  EXPECT_EQ(rows, (std::array<quint8, 8>{0xFF, 0xFF, 0xFF, 0xF7, 0xFF, 0xFF, 0xFF, 0x7F}));
  // Each successful lookup adds 1, so the total reaches 48 only if every listed name is known. The
  // bit patterns of these names are not compared.
  int count = 0;
  for (const char* name : {"DASHDNDIAG", "DASHHORZ", "DASHUPDIAG", "DASHVERT", "DIAGBRICK", "DIVOT", "DKDNDIAG", "DKHORZ", "DKUPDIAG",
                           "DKVERT", "DOTDMND", "DOTGRID", "HORZBRICK", "LGCHECK", "LGCONFETTI", "LGGRID", "LTDNDIAG", "LTHORZ",
                           "LTUPDIAG", "LTVERT", "NARHORZ", "TRELLIS", "WDDNDIAG", "WEAVE", "NARVERT", "OPENDMND", "PCT05", "PCT10",
                           "PCT20", "PCT25", "PCT30", "PCT40", "PCT50", "PCT60", "PCT70", "PCT75", "PCT80", "PCT90", "PLAID",
                           "SHINGLE", "SMCHECK", "SMCONFETTI", "SMGRID", "SOLIDDMND", "SPHERE", "WAVE", "WDUPDIAG", "ZIGZAG"})
    count += hxXLSXGetPresetPattern(QString::fromLatin1(name), rows);
  EXPECT_EQ(count, 48);
}

TEST(XLSXStyles, StyleCases)
{
  // Cells A1 to E1 use the five cellXfs entries in order. The fonts element claims 99999999
  // entries but holds two, so the load has to cope with a count that does not match the content.
  Package package;
  package.Styles = QByteArray("<styleSheet ") + MainNs + ">"
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></numFmts>"
    "<fonts count=\"99999999\"><font><sz val=\"10\"/><name val=\"Arial\"/></font><font><b/><u val=\"double\"/><sz val=\"11.5\"/>"
    "<color rgb=\"FF0000FF\"/><name val=\"Arial\"/></font></fonts>"
    "<fills count=\"3\"><fill><patternFill patternType=\"none\"><fgColor rgb=\"FFFF0000\"/></patternFill></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/><bgColor indexed=\"64\"/></patternFill></fill>"
    "<fill><patternFill patternType=\"darkGrid\"><fgColor rgb=\"FF00FF00\"/><bgColor rgb=\"FF0000FF\"/></patternFill></fill></fills>"
    "<borders count=\"1\"><border><left style=\"thin\"><color rgb=\"FFFF0000\"/></left><diagonal style=\"thick\"/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf fontId=\"1\" fillId=\"1\" borderId=\"0\" numFmtId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"5\"><xf xfId=\"0\"/><xf xfId=\"0\" applyFill=\"0\" applyNumberFormat=\"0\" numFmtId=\"14\"/>"
    "<xf numFmtId=\"164\" fontId=\"99\"><alignment horizontal=\"right\" indent=\"2\" wrapText=\"1\"/><protection locked=\"0\"/></xf>"
    "<xf fillId=\"2\"/><xf fillId=\"0\"/></cellXfs>"
    "<dxfs count=\"1\"><dxf><fill><patternFill><bgColor rgb=\"FFFF0000\"/></patternFill></fill></dxf></dxfs></styleSheet>";
  package.AddSheet(QStringLiteral("S"), Sheet("<row r=\"1\"><c r=\"A1\" s=\"0\"/><c r=\"B1\" s=\"1\"/><c r=\"C1\" s=\"2\"/>"
                                              "<c r=\"D1\" s=\"3\"/><c r=\"E1\" s=\"4\"/></row>"));
  auto spreadSheet = Load(package.Build());
  auto* view = static_cast<ThxSpreadSheetTableView*>(spreadSheet->Sheet(0));
  ThxSpreadSheetCellStyles& styles = spreadSheet->CellStyles();
  EXPECT_EQ(styles.Fonts().DefaultFont()->Name(), QStringLiteral("Arial"));  // font 0 is the default font
  EXPECT_EQ(styles.Fonts().DefaultFont()->Size(), 10);
  // The xf of A1 names only xfId 0, so its font 1, fill 1 and border 0 come from the cellStyleXfs
  // entry.
  ThxSpreadSheetCellStyleHandle* a1 = view->GetCell(0, 0)->StyleHandle();
  EXPECT_EQ(a1->Font()->Size(), 12);  // 11.5 rounds to even
  EXPECT_TRUE(a1->Font()->Style().Contains(fsBold));
  EXPECT_TRUE(a1->Font()->Style().Contains(fsUnderline));  // "double" shows as the one underline
  EXPECT_EQ(a1->Font()->Color(), clBlue);
  EXPECT_EQ(a1->Brush()->BackgroundColor(), clYellow);  // solid: the foreground colour
  EXPECT_EQ(a1->Borders()->BorderStyle(bLeft), sscbsThin);
  EXPECT_EQ(a1->Borders()->BorderColor(bLeft), clRed);
  // A side that the border element does not mention stays at the default style.
  EXPECT_EQ(a1->Borders()->BorderStyle(bTop), sscbsDefault);
  ThxSpreadSheetCellStyleHandle* b1 = view->GetCell(0, 1)->StyleHandle();
  // B1 would otherwise inherit the yellow fill 1 from its cell style. Comparing pointers checks
  // that it shares the default brush itself, not a brush that merely looks the same.
  EXPECT_EQ(b1->Brush(), styles.Brushes().DefaultBrush());  // applyFill 0
  EXPECT_EQ(b1->DataFormat()->FormatCodeID(), 14);          // applyNumberFormat is not consulted
  ThxSpreadSheetCellStyleHandle* c1 = view->GetCell(0, 2)->StyleHandle();
  EXPECT_EQ(c1->DataFormat()->FormatCode(), QStringLiteral("0.000"));
  EXPECT_EQ(c1->Font(), styles.Fonts().DefaultFont());  // fontId 99: the default font, no message
  EXPECT_EQ(c1->AlignHorz(), ssahRight);
  // Only a positive indent is required, as the exact size is not fixed by this test.
  EXPECT_GT(c1->AlignHorzIndent(), 0);
  EXPECT_TRUE(c1->States().Contains(csWordWrap));
  EXPECT_FALSE(c1->States().Contains(csLocked));
  ThxSpreadSheetCellStyleHandle* d1 = view->GetCell(0, 3)->StyleHandle();
  // For a pattern other than solid, bgColor becomes the background and fgColor the foreground. A
  // solid fill differs, as its fgColor ends up as the background colour in A1.
  EXPECT_EQ(d1->Brush()->Style(), sscfsDiagCrossHatch);
  EXPECT_EQ(d1->Brush()->BackgroundColor(), clBlue);
  EXPECT_EQ(d1->Brush()->ForegroundColor(), clLime);
  // Fill 0 also carries a red fgColor, which must not show when the pattern type is none.
  EXPECT_EQ(view->GetCell(0, 4)->StyleHandle()->Brush()->BackgroundColor(), clDefault);  // patternType none: the default brush
}

// Every way writers spell black (and a colour with an alpha byte of 00) reads as the opaque colour
// that the peers show, with the built-in palette and with a palette of the workbook's own.
TEST(XLSXStyles, BorderColorSpellingsReadAsOpaqueColors)
{
  // Every expected value holds for both palettes, so the workbook's own palette has to repeat
  // black at index 8 and red at index 10.
  const struct {
    const char* Color;
    TColor Expected;
  } cases[] = {
    {"rgb=\"00000000\"", clBlack}, {"rgb=\"FF000000\"", clBlack}, {"rgb=\"00FF0000\"", clRed},
    {"indexed=\"8\"", clBlack},    {"indexed=\"10\"", clRed},     {"indexed=\"64\"", clDefault},
    {"auto=\"1\"", clDefault},
  };
  for (bool ownPalette : {false, true}) {
    QByteArray borders, xfs, cells;
    // Index 0 is taken by the empty border and the plain xf, so case i uses border and style i +
    // 1. Case 2, for example, gets border 3, style 3 and cell C1.
    for (size_t i = 0; i < std::size(cases); ++i) {
      // The text starts inside the start tag of a side and ends before its closing tag, so the
      // same piece serves all four sides.
      const QByteArray side = QByteArray("style=\"thin\"><color ") + cases[i].Color + "/>";
      borders += "<border><left " + side + "</left><right " + side + "</right><top " + side + "</top><bottom " + side +
                 "</bottom><diagonal/></border>";
      xfs += QByteArray("<xf borderId=\"") + QByteArray::number(int(i) + 1) + "\" applyBorder=\"1\"/>";
      cells += QByteArray("<c r=\"") + char('A' + i) + "1\" s=\"" + QByteArray::number(int(i) + 1) + "\"/>";
    }
    // The palette as openpyxl writes it: black as "00000000", red as "00FF0000".
    QByteArray palette;
    if (ownPalette) {
      palette = "<colors><indexedColors>";
      // The entries run from 0 to 63, so index 64 stays outside this palette too and still gives
      // clDefault. The other entries are white, so a lookup that is off by one would show up as a
      // wrong colour.
      for (int i = 0; i < 64; ++i)
        palette += (i == 8 ? "<rgbColor rgb=\"00000000\"/>" : i == 10 ? "<rgbColor rgb=\"00FF0000\"/>" : "<rgbColor rgb=\"00FFFFFF\"/>");
      palette += "</indexedColors></colors>";
    }
    // The palette is placed after the borders and cell formats, so an indexed border colour is met
    // before the palette it refers to.
    Package package;
    package.Styles = QByteArray("<styleSheet ") + MainNs + "><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Arial\"/></font></fonts>" +
                     "<borders><border/>" + borders + "</borders><cellXfs><xf/>" + xfs + "</cellXfs>" + palette + "</styleSheet>";
    package.AddSheet(QStringLiteral("S"), Sheet("<row r=\"1\">" + cells + "</row>"));
    auto spreadSheet = Load(package.Build());
    auto* view = static_cast<ThxSpreadSheetTableView*>(spreadSheet->Sheet(0));
    for (size_t i = 0; i < std::size(cases); ++i)
      for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
        const ThxSpreadSheetCell* cell = view->GetCell(0, int(i));
        // ASSERT guards the dereferences below: a missing cell ends the test with its case number
        // instead of a crash.
        ASSERT_NE(cell, nullptr) << i;
        // The colour spelling and the palette in use are added to the message because the same
        // check runs for many combinations.
        EXPECT_EQ(cell->StyleHandle()->Borders()->BorderColor(side), cases[i].Expected) << cases[i].Color << " own palette " << ownPalette;
        EXPECT_EQ(cell->StyleHandle()->Borders()->BorderStyle(side), sscbsThin) << cases[i].Color;
      }
  }
}
