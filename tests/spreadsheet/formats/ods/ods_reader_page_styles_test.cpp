// Page styles of ODS sheets: the table style's master page and page layout in the sheet's print
// options, and the table style's visibility.
#include "tests/spreadsheet/formats/ods/ods_test_support.h"

#include "spreadsheet/core/model/options/spreadsheet_print_options.h"

#include <gtest/gtest.h>

using namespace odstest;

namespace {

const QByteArray kTableStyles =
  "<style:style style:name=\"ta1\" style:family=\"table\" style:master-page-name=\"Report\"><style:table-properties "
  "table:display=\"true\"/></style:style>"
  "<style:style style:name=\"ta2\" style:family=\"table\" style:master-page-name=\"Plain\"><style:table-properties "
  "table:display=\"false\"/></style:style>";

QByteArray Tables()
{
  const QByteArray row = "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"1\"/></table:table-row>";
  return "<table:table table:name=\"Report\" table:style-name=\"ta1\">" + row + "</table:table>"
         "<table:table table:name=\"Hidden\" table:style-name=\"ta2\">" + row + "</table:table>"
         "<table:table table:name=\"Unstyled\">" + row + "</table:table>";
}

std::unique_ptr<ThxCustomSpreadSheet> LoadPages(const QByteArray& ALayouts, const QByteArray& AMasters)
{
  Package package;
  package.StylesAutomatic = ALayouts;
  package.MasterStyles = AMasters;
  package.AutomaticStyles = kTableStyles;
  package.Body = Tables();
  return Load(package.Build());
}

const QByteArray kLayouts =
  "<style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"21cm\" fo:page-height=\"29.7cm\" "
  "style:print-orientation=\"landscape\" fo:margin-top=\"1in\" fo:margin-left=\"0.5in\" style:print=\"headers grid annotations\" "
  "style:scale-to=\"85%\" style:print-page-order=\"ltr\" style:first-page-number=\"3\" style:table-centering=\"both\"/>"
  "<style:header-style><style:header-footer-properties fo:min-height=\"0.25in\"/></style:header-style>"
  "<style:footer-style><style:header-footer-properties fo:min-height=\"0.5in\"/></style:footer-style></style:page-layout>"
  "<style:page-layout style:name=\"pm2\"><style:page-layout-properties style:print=\"objects charts\" style:first-page-number=\"continue\" "
  "style:table-centering=\"none\" style:scale-to-X=\"1\" style:scale-to-Y=\"2\"/></style:page-layout>";

const QByteArray kMasters =
  "<style:master-page style:name=\"Report\" style:page-layout-name=\"pm1\">"
  "<style:header><style:region-left><text:p>L &amp; D</text:p></style:region-left><style:region-center><text:p>"
  "<text:sheet-name>???</text:sheet-name></text:p></style:region-center><style:region-right><text:p>Page "
  "<text:page-number>1</text:page-number> of <text:page-count>9</text:page-count></text:p><text:p>2nd</text:p></style:region-right>"
  "</style:header><style:header-left style:display=\"false\"/>"
  "<style:footer><text:p>right pages</text:p></style:footer><style:footer-left><text:p>left <text:span>pages</text:span></text:p>"
  "</style:footer-left></style:master-page>"
  "<style:master-page style:name=\"Plain\" style:page-layout-name=\"pm2\"><style:header><text:p>Just the centre</text:p></style:header>"
  "</style:master-page>";

}  // namespace

TEST(ODSPageStyles, LayoutsReachTheirSheets)
{
  auto S = LoadPages(kLayouts, kMasters);
  ThxSpreadSheetTableViewOptionsPrint& report = Table(*S, 0)->OptionsPrint();
  const ThxSpreadSheetTableViewOptionsPrintPage& page = report.Page();
  EXPECT_EQ(page.Orientation(), oppoLandscape);
  EXPECT_NEAR(page.Paper().CustomSize().x(), 8.27, 0.01);
  EXPECT_NEAR(page.Paper().CustomSize().y(), 11.69, 0.01);
  EXPECT_EQ(page.Scale(), 85);
  EXPECT_EQ(page.ScaleMode(), oppsmAdjustToScale);
  EXPECT_EQ(page.FirstPageNumber(), 3u);
  // Only some margins are written: those of the page are all set, the missing ones to 0.
  EXPECT_NEAR(page.Margins().Top(), 1, 1e-6);
  EXPECT_NEAR(page.Margins().Left(), 0.5, 1e-6);
  EXPECT_NEAR(page.Margins().Bottom(), 0, 1e-6);
  EXPECT_NEAR(page.Margins().Right(), 0, 1e-6);
  EXPECT_NEAR(page.Margins().Header(), 0.25, 1e-6);
  EXPECT_NEAR(page.Margins().Footer(), 0.5, 1e-6);
  EXPECT_EQ(report.Printing().PageOrder(), opppOverThenDown);
  EXPECT_EQ(report.Printing().HorizontalCentered(), bTrue);
  EXPECT_EQ(report.Printing().VerticalCentered(), bTrue);
  EXPECT_EQ(report.Source().Headers(), bTrue);
  EXPECT_EQ(report.Source().GridLines(), bTrue);
  EXPECT_TRUE(Table(*S, 0)->Visible());

  ThxSpreadSheetTableViewOptionsPrint& hidden = Table(*S, 1)->OptionsPrint();
  EXPECT_FALSE(Table(*S, 1)->Visible());
  EXPECT_EQ(hidden.Source().Headers(), bFalse);
  EXPECT_EQ(hidden.Source().GridLines(), bFalse);
  EXPECT_EQ(hidden.Page().FirstPageNumber(), 0u);  // "continue"
  EXPECT_EQ(hidden.Printing().HorizontalCentered(), bFalse);
  EXPECT_EQ(hidden.Printing().VerticalCentered(), bFalse);
  EXPECT_EQ(hidden.Page().ScaleMode(), oppsmFitToPage);
  EXPECT_EQ(hidden.Page().FitToWidth(), 1u);
  EXPECT_EQ(hidden.Page().FitToHeight(), 2u);
  EXPECT_FALSE(hidden.Page().Margins().Assigned());

  // No table style: the defaults.
  ThxSpreadSheetTableViewOptionsPrint& unstyled = Table(*S, 2)->OptionsPrint();
  EXPECT_EQ(unstyled.Source().GridLines(), bDefault);
  EXPECT_EQ(unstyled.Page().Orientation(), oppoDefault);
  EXPECT_FALSE(unstyled.HeaderFooter().Assigned());
}

TEST(ODSPageStyles, HeadersAndFootersWithTheirFields)
{
  auto S = LoadPages(kLayouts, kMasters);
  const ThxSpreadSheetTableViewOptionsPrintHeaderFooter& report = Table(*S, 0)->OptionsPrint().HeaderFooter();
  // Fields become codes; a written "&" stays an ampersand.
  EXPECT_EQ(report.CommonHeader().LeftSection(), QStringLiteral("L && D"));
  EXPECT_EQ(report.CommonHeader().CenterSection(), QStringLiteral("&A"));
  EXPECT_EQ(report.CommonHeader().RightSection(), QStringLiteral("Page &P of &N\r\n2nd"));
  // The left-page header is not displayed: every page has the same header.
  EXPECT_FALSE(report.EvenPagesHeader().Assigned());
  // The left pages are the even ones.
  EXPECT_EQ(report.CommonFooter().CenterSection(), QStringLiteral("right pages"));
  EXPECT_EQ(report.EvenPagesFooter().CenterSection(), QStringLiteral("left pages"));

  const ThxSpreadSheetTableViewOptionsPrintHeaderFooter& plain = Table(*S, 1)->OptionsPrint().HeaderFooter();
  EXPECT_EQ(plain.CommonHeader().LeftSection(), QString());
  EXPECT_EQ(plain.CommonHeader().CenterSection(), QStringLiteral("Just the centre"));
  EXPECT_EQ(plain.CommonFooter().CenterSection(), QString());  // no footer: empty
  EXPECT_FALSE(plain.CommonFooter().Assigned());
}
