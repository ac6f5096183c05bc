/*
 * Checks the lookup tables and helper functions that turn XLSX text into model values and back, by
 * feeding them literal strings and comparing the results. The tests share no state, and where a
 * list, stream or sections object is needed the test builds its own. Most checks are single calls,
 * but the relationship tests run a sequence on one list (fill, look up, add, make relative, look
 * up again), so the order of their statements matters. Fallback results are pinned along with the
 * good ones, because callers get a default, a zero or an exception depending on the helper.
 */
#include "platform/core/hx_exception.h"
#include "platform/core/streams.h"
#include "spreadsheet/core/io/spreadsheet_format_utilities.h"
#include "spreadsheet/core/io/spreadsheet_packed_formats.h"
#include "spreadsheet/formats/xlsx/xlsx_vocabulary.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

TEST(XLSXVocabulary, TablesMatchInOrderWithDefaults)
{
  // The match ignores case: the upper-case text still finds the entry for "center". The scale stop
  // and hash tables further down compare exactly, so the two kinds of lookup must not be merged.
  EXPECT_EQ(ThxSpreadSheetXLSXHelper::StringToAlignHorz(QStringLiteral("CENTER")), ssahCenter);
  // Centred across the selection has a kind of its own, written back as it was read.
  EXPECT_EQ(ThxSpreadSheetXLSXHelper::StringToAlignHorz(QStringLiteral("centerContinuous")), ssahCenterContinuous);
  EXPECT_EQ(ThxSpreadSheetXLSXHelper::AlignHorzToString(ssahCenterContinuous), QStringLiteral("centerContinuous"));
  // An absent attribute arrives as a null string and must give the default alignment, here the
  // bottom.
  EXPECT_EQ(ThxSpreadSheetXLSXHelper::StringToAlignVert(QString()), ssavBottom);
  EXPECT_EQ(ThxSpreadSheetXLSXHelper::StringToBorderStyle(QStringLiteral("slantDashDot")), sscbsSlantedDashDot);
  // An unknown name gives the default style, while a written "none" gives a value of its own. The
  // two must stay apart, or an explicit "no border" would be lost.
  EXPECT_EQ(ThxSpreadSheetXLSXHelper::StringToBorderStyle(QStringLiteral("wavy")), sscbsDefault);
  EXPECT_EQ(ThxSpreadSheetXLSXHelper::StringToBorderStyle(QStringLiteral("none")), sscbsNone);
  // A missing type and an unrecognised one are different results: null text gives undefined, "x"
  // gives unknown.
  EXPECT_EQ(ThxSpreadSheetXLSXHelper::StringToCellType(QString()), sxctUndefined);
  EXPECT_EQ(ThxSpreadSheetXLSXHelper::StringToCellType(QStringLiteral("inlineStr")), sxctRichText);
  EXPECT_EQ(ThxSpreadSheetXLSXHelper::StringToCellType(QStringLiteral("d")), sxctDateTime);
  EXPECT_EQ(ThxSpreadSheetXLSXHelper::StringToCellType(QStringLiteral("x")), sxctUnknown);
  EXPECT_EQ(ThxSpreadSheetXLSXHelper::StringToFillStyle(QStringLiteral("lightGrid")), sscfsThinThickCrossHatch);
  // "none" has no fill kind of its own and comes back as solid, so the style by itself does not
  // tell whether a cell is filled.
  EXPECT_EQ(ThxSpreadSheetXLSXHelper::StringToFillStyle(QStringLiteral("none")), sscfsSolid);
  // Pen styles are plain numbers, with the same numbering as the dash table below: 4 for
  // dash-dot-dot, 1 for a dash. The "sys" and "lg" variants fall together with the basic pattern.
  EXPECT_EQ(ThxSpreadSheetXLSXHelper::StringToPenStyle(QStringLiteral("sysDashDotDot")), 4);
  EXPECT_EQ(ThxSpreadSheetXLSXHelper::StringToPenStyle(QStringLiteral("lgDash")), 1);
  EXPECT_EQ(ThxSpreadSheetXLSXHelper::StringToPrintCellComments(QStringLiteral("other")), 2);
  EXPECT_EQ(ThxSpreadSheetXLSXHelper::StringToCellIsOperator(QStringLiteral("?")), 1);
  // "Percent" with a capital is not found and falls back to 0. A lookup that ignored case would
  // hide this.
  EXPECT_EQ(ThxSpreadSheetXLSXHelper::StringToScaleStopValueType(QStringLiteral("Percent")), 0);  // exact
  EXPECT_EQ(ThxSpreadSheetXLSXHelper::StringToScaleStopValueType(QStringLiteral("percentile")), 4);
  EXPECT_EQ(ThxSpreadSheetXLSXHelper::StringToHashAlgorithm(QStringLiteral("SHA-512")), ThxHashAlgorithmType::SHA512);
  // The algorithm name must match in case too; the lower-case form yields None, not an error.
  EXPECT_EQ(ThxSpreadSheetXLSXHelper::StringToHashAlgorithm(QStringLiteral("sha-512")), ThxHashAlgorithmType::None);
  const struct { const char* Text; int Style; } dashes[] = {
    {"longDashDotDot", 4}, {"shortdashdot", 3}, {"dash", 1}, {"dot", 2}, {"solid", 0}};
  // Mixed-case and lower-case names both resolve here, and long and short variants share a number:
  // "shortdashdot" gives 3. The streamed text names the failing entry.
  for (const auto& item : dashes) EXPECT_EQ(ThxSpreadSheetXLSXHelper::StringToVMLDashStyle(QString::fromLatin1(item.Text)), item.Style) << item.Text;
}

TEST(XLSXVocabulary, RelationshipPaths)
{
  // The relationship part sits in a "_rels" folder beside its owner, with ".rels" added to the
  // full name. An empty owner stands for the package itself and gives "_rels/.rels".
  EXPECT_EQ(ThxXLSXUtils::GetRelsFileNameForFile(QStringLiteral("xl/workbook.xml")), QStringLiteral("xl/_rels/workbook.xml.rels"));
  EXPECT_EQ(ThxXLSXUtils::GetRelsFileNameForFile(QString()), QStringLiteral("_rels/.rels"));
  // The ".." takes away "drawings", leaving "xl/" in front of "media/image1.png".
  EXPECT_EQ(ThxXLSXUtils::ResolvePath(QStringLiteral("xl/drawings/"), QStringLiteral("../media/image1.png")), QStringLiteral("xl/media/image1.png"));
  // A leading slash means the path starts at the package root, so the base folder is ignored and
  // the slash dropped; joining them would give "xl/xl/styles.xml".
  EXPECT_EQ(ThxXLSXUtils::ResolvePath(QStringLiteral("xl/"), QStringLiteral("/xl/styles.xml")), QStringLiteral("xl/styles.xml"));

  const QByteArray rels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"..\\media\\a.png\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
    "Target=\"docs/../x.html\" TargetMode=\"External\"/>"
    "<Relationship Id=\"rId3\" Type=\"t\" Target=\"http://a/b/../c\" TargetMode=\"External\"/></Relationships>";
  hxMemoryStream stream(rels);
  ThxXLSXRelationships list;
  // The second argument is the part that owns the relationships. Its folder, "xl/drawings/", is
  // the base for internal targets.
  list.LoadFromStream(stream, QStringLiteral("xl/drawings/drawing1.xml"));
  ASSERT_EQ(list.Count(), 3);
  // Backslashes count as separators: "..\media\a.png" resolved from "xl/drawings/" becomes
  // "xl/media/a.png".
  EXPECT_EQ(list.Items(0).Target, QStringLiteral("xl/media/a.png"));
  // External targets do not get the owner's folder in front, but their ".." steps are still
  // folded: "docs/../x.html" becomes "x.html". The next check shows that the double slash after
  // "http:" survives this.
  EXPECT_EQ(list.Items(1).Target, QStringLiteral("x.html"));
  EXPECT_EQ(list.Items(2).Target, QStringLiteral("http://a/c"));
  ASSERT_NE(list.Find(QStringLiteral("RID2")), nullptr);
  EXPECT_EQ(list.GetIdByTarget(QStringLiteral("XL/MEDIA/A.PNG")), QStringLiteral("rId1"));
  // Unlike Find, which returns null for an unknown id, looking up the id of an unregistered target
  // throws, and the message names the target.
  try {
    list.GetIdByTarget(QStringLiteral("missing"));
    FAIL();
  } catch (const EhxSpreadSheetError& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("The missing is not registered"));
  }
  // Ids rId1 to rId3 are taken, so the new entry gets rId4.
  EXPECT_EQ(list.AddNew(QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("w")), QStringLiteral("rId4"));
  list.ConvertToRelativePaths(QStringLiteral("xl/"));
  EXPECT_EQ(list.Items(3).Target, QStringLiteral("worksheets/sheet1.xml"));
  EXPECT_EQ(list.Items(2).Target, QStringLiteral("http://a/c"));  // external targets stay
  ThxXLSXRelationships images;
  images.AddNew(QStringLiteral("xl/media/image1.png"), QStringLiteral("i"));
  images.ConvertToRelativePaths(QStringLiteral("xl/worksheets/"));
  // The target lies outside the base folder, so the path climbs once: from "xl/worksheets/" up to
  // "xl/", then down into "media".
  EXPECT_EQ(images.Items(0).Target, QStringLiteral("../media/image1.png"));
}

TEST(XLSXVocabulary, ColorsAndFactors)
{
  EXPECT_EQ(ThxXLSXUtils::DecodeColor(QStringLiteral("FFFF0000")), clRed);
  EXPECT_EQ(ThxXLSXUtils::DecodeColor(QStringLiteral("00000000")), clBlack);  // the alpha byte does not make it transparent
  // Eight digits are read as alpha, red, green, blue, and the alpha is ignored: 00FF0000 and
  // FFFF0000 are the same red.
  EXPECT_EQ(ThxXLSXUtils::DecodeColor(QStringLiteral("00FF0000")), clRed);
  EXPECT_EQ(ThxXLSXUtils::DecodeColor(QStringLiteral("#00FF00")), clLime);
  EXPECT_EQ(ThxXLSXUtils::DecodeColor(QStringLiteral("FF")), clRed);  // padded to FF0000
  // Empty text means no colour, while text that is not hexadecimal throws.
  EXPECT_EQ(ThxXLSXUtils::DecodeColor(QString()), clNone);
  EXPECT_THROW(ThxXLSXUtils::DecodeColor(QStringLiteral("GG0000")), EhxConvertError);
  // Alpha runs to 100000 in the file and to 255 in the model: 50000 * 255 / 100000 = 127.5,
  // rounded to 128. Going back, 128 * 100000 / 255 gives 50196, so a round trip need not return
  // the original number.
  EXPECT_EQ(ThxXLSXUtils::DecodeColorAlpha(50000), 128);
  EXPECT_EQ(ThxXLSXUtils::EncodeColorAlpha(128), 50196);
  // The fraction is cut off towards zero: -1999.9 becomes -1999, where rounding would give -2000.
  EXPECT_EQ(ThxXLSXUtils::EncodePercents(-1.9999), -1999);
  // One degree is 60000 units. Negative angles are brought into the full circle first, so -90 is
  // written as 270 * 60000 = 16200000.
  EXPECT_EQ(ThxXLSXUtils::DecodePositiveFixedAngle(16200000), 270);
  EXPECT_EQ(ThxXLSXUtils::EncodePositiveFixedAngle(-90), 16200000);
}

TEST(XLSXFormatUtilities, Units)
{
  // At 96 pixels to the inch these four texts are the same length.
  for (const char* text : {"2.54cm", "1in", "72pt", "25.4mm"}) EXPECT_DOUBLE_EQ(ThxValueUnitsHelper::ValueToPixelsF(QString::fromLatin1(text)), 96) << text;
  // A missing, unknown or upper-case unit gives 0, and so does a unit with no number. A known unit
  // behind a malformed number throws instead.
  for (const char* text : {"12", "12px", "1IN", "in"}) EXPECT_EQ(ThxValueUnitsHelper::ValueToPixelsF(QString::fromLatin1(text)), 0) << text;
  EXPECT_THROW(ThxValueUnitsHelper::ValueToPixelsF(QStringLiteral("1.2.3in")), EhxConvertError);
  EXPECT_EQ(ThxValueUnitsHelper::PointsToPixels(7.5), 10);
  // Halves round to the even neighbour: 48 / 96 = 0.5 gives 0, and 144 / 96 = 1.5 gives 2.
  EXPECT_EQ(ThxValueUnitsHelper::PixelsToInches(48), 0);
  EXPECT_EQ(ThxValueUnitsHelper::PixelsToInches(144), 2);
  EXPECT_DOUBLE_EQ(ThxValueUnitsHelper::ValueToInchesF(QStringLiteral("8.5in")), 8.5);
}

TEST(XLSXFormatUtilities, TintAndHeaderFooter)
{
  const TColor color = hxRGB(0x44, 0x72, 0xC4);
  EXPECT_EQ(ThxSpreadSheetColorHelper::ApplyTint(color, 0), color);
  // A tint runs from -1 (black) to 1 (white), and 0 must return the colour untouched, without a
  // trip through HSL that could shift it.
  EXPECT_EQ(ThxSpreadSheetColorHelper::ApplyTint(color, -1), clBlack);
  EXPECT_EQ(ThxSpreadSheetColorHelper::ApplyTint(color, 1), clWhite);
  double h, s, l, h2, s2, l2;
  ThxSpreadSheetColorHelper::ColorToHSL(color, h, s, l);
  ThxSpreadSheetColorHelper::ColorToHSL(ThxSpreadSheetColorHelper::ApplyTint(color, -0.5), h2, s2, l2);
  // A negative tint scales the lightness by 1 + tint, so -0.5 halves it and leaves the hue alone.
  // The tolerances allow for rounding to whole colour bytes in between.
  EXPECT_NEAR(l2, l / 2, 0.005);
  EXPECT_NEAR(h2, h, 0.01);

  ThxSpreadSheetHeaderFooterSections sections;
  sections.CenterSection = QStringLiteral("Page &P");
  // Sections without text leave no marker behind.
  EXPECT_EQ(ThxSpreadSheetHeaderFooterHelper::Build(sections), QStringLiteral("&CPage &P"));
  sections.CenterSection = QStringLiteral("kept");
  // Sections are taken in the order left, centre, right. Once "&R" has begun, a later "&L" is
  // ordinary text, and a section with no marker keeps what it held before.
  ThxSpreadSheetHeaderFooterHelper::Parse(sections, QStringLiteral("&Rright&Lleft"));
  EXPECT_EQ(sections.LeftSection, QString());
  EXPECT_EQ(sections.RightSection, QStringLiteral("right&Lleft"));
  EXPECT_EQ(sections.CenterSection, QStringLiteral("kept"));
  // Text before the first marker is dropped. "&B" does not start a section, so it stays inside the
  // left one.
  ThxSpreadSheetHeaderFooterHelper::Parse(sections, QStringLiteral("x&La&B&Cb&Rc"));
  EXPECT_EQ(sections.LeftSection, QStringLiteral("a&B"));
  EXPECT_EQ(sections.CenterSection, QStringLiteral("b"));
  EXPECT_EQ(sections.RightSection, QStringLiteral("c"));
}

TEST(XLSXFormatUtilities, PackedNamesDropOneLeadingPeriod)
{
  EXPECT_EQ(ThxSpreadSheetCustomPackedReader::ConvertFileName(QStringLiteral(".content.xml")), QStringLiteral("content.xml"));
  // Just one period goes, so a name that starts with two keeps the second.
  EXPECT_EQ(ThxSpreadSheetCustomPackedReader::ConvertFileName(QStringLiteral("..a")), QStringLiteral(".a"));
}

// Relationships are found by id, target and type ignoring case, the first of each kept, in the
// order they were added; an id given again takes the new target, and the indexes follow targets
// made relative.
TEST(XLSXVocabulary, RelationshipsAreFoundIgnoringCaseFirstKeptInOrder)
{
  ThxXLSXRelationships list;
  list.AddOrUpdate(QStringLiteral("rIdÄ"), QStringLiteral("xl/a.xml"), QStringLiteral("T1"), QString());
  list.AddOrUpdate(QStringLiteral("rId2"), QStringLiteral("xl/b.xml"), QStringLiteral("t1"), QString());
  list.AddOrUpdate(QStringLiteral("rId3"), QStringLiteral("XL/A.XML"), QStringLiteral("t2"), QString());
  // The id differs from the first in the case of "Ä", so folding must cover more than ASCII. The
  // entry is changed in place: it keeps its position and the spelling of its id, but takes the new
  // target and type.
  list.AddOrUpdate(QStringLiteral("RIDä"), QStringLiteral("xl/c.xml"), QStringLiteral("t3"), QString());  // the first again
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Items(0).ID, QStringLiteral("rIdÄ"));
  EXPECT_EQ(list.Items(0).Target, QStringLiteral("xl/c.xml"));
  EXPECT_EQ(list.Items(2).ID, QStringLiteral("rId3"));
  EXPECT_EQ(list.Find(QStringLiteral("ridä")), &list.Items(0));
  EXPECT_EQ(list.FindByType(QStringLiteral("T1")), &list.Items(1));  // the first's type moved to t3
  EXPECT_EQ(list.FindByType(QStringLiteral("T3")), &list.Items(0));
  // The first entry held this target until it was updated. The lookup must drop that stale link
  // and uncover the third entry, whose target matches apart from case.
  EXPECT_EQ(list.FindByTarget(QStringLiteral("xl/a.xml")), &list.Items(2));
  EXPECT_EQ(list.Find(QStringLiteral("rId4")), nullptr);
  EXPECT_EQ(list.AddNew(QStringLiteral("xl/d.xml"), QStringLiteral("t1")), QStringLiteral("rId4"));
  // Adding another "t1" does not displace the earlier holder of the type.
  EXPECT_EQ(list.FindByType(QStringLiteral("t1")), &list.Items(1));
  list.ConvertToRelativePaths(QStringLiteral("xl/"));
  EXPECT_EQ(list.GetIdByTarget(QStringLiteral("D.xml")), QStringLiteral("rId4"));
  // The index was rebuilt on the relative targets, so the full path no longer finds anything.
  EXPECT_EQ(list.FindByTarget(QStringLiteral("xl/d.xml")), nullptr);
  list.Clear();
  // Clearing must empty the id index as well, or this lookup would return an entry that is gone.
  EXPECT_EQ(list.Find(QStringLiteral("rId2")), nullptr);
}
