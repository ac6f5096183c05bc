/*
 * Reads page layouts and master pages into plain structures and later copies them into a sheet's
 * print options. Both Read methods work on a subtree alone and need no sheet, so the reader can
 * store the results by name before a table exists. A master page keeps just the name of its
 * layout; the reader looks that up when a table's style is applied and passes both to
 * hxODSApplyPageStyle. Flags, bDefault and zeros mark most of what the file did not give, so that
 * applying can tell it from a written value.
 */
#include "spreadsheet/formats/ods/ods_page_styles.h"

#include "platform/core/hx_exception.h"
#include "platform/core/xml_document.h"
#include "spreadsheet/core/io/spreadsheet_format_utilities.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/formats/ods/ods_helper.h"
#include "spreadsheet/formats/ods/ods_reader.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

using TMargins = ThxSpreadSheetTableViewOptionsPrintPageMargins;

// A length in inches; 0 when it does not read.
double LengthInInches(const QString& AText)
{
  if (AText.trimmed().isEmpty()) return 0;
  double value = 0;
  try {
    value = ThxValueUnitsHelper::ValueToInchesF(AText.trimmed());
  } catch (const EhxException&) {
    return 0;
  }
  // Zero, negative and non-finite lengths all become 0, and a huge one is cut to 1000 inches.
  return std::isfinite(value) && value > 0 ? std::min(value, 1000.0) : 0;
}

// The sections of one header or footer element; false when it is not displayed.
bool ReadSections(const ThxXMLNode* AElement, ThxSpreadSheetODSReaderMasterPageStyle::TSections& ASections)
{
  // An element that is not displayed is treated like a missing one: the caller's Has flag becomes
  // false and its sections stay empty.
  if (!AElement || !AElement->Attributes().GetValueAsBoolean(u"style:display", true)) return false;
  auto text = [](const ThxXMLNode* AParent) {
    // Without an owner and a font no span styles are looked up and no runs are made, so plain text
    // results. HeaderFooterCodes turns page fields into codes and doubles a typed "&": "R&D"
    // becomes "R&&D".
    ThxSpreadSheetODSRichText rich(nullptr, nullptr);
    rich.HeaderFooterCodes = true;
    if (AParent) rich.AppendParagraphs(*AParent);
    return rich.Text;
  };
  const ThxXMLNode* left = AElement->FindChild(u"style:region-left");
  const ThxXMLNode* center = AElement->FindChild(u"style:region-center");
  const ThxXMLNode* right = AElement->FindChild(u"style:region-right");
  // One region is enough for the three-part form, where missing regions give empty texts. Without
  // regions the element's own paragraphs form the centre section.
  if (left || center || right)
    ASections = {text(left), text(center), text(right)};
  else
    ASections = {QString(), text(AElement), QString()};
  return true;
}

}  // namespace

ThxSpreadSheetODSReaderPageLayoutStyle ThxSpreadSheetODSReaderPageLayoutStyle::Read(const ThxXMLNode& ANode)
{
  ThxSpreadSheetODSReaderPageLayoutStyle result;
  // The header and footer heights: on the element itself or on its properties.
  auto minHeight = [&result](const ThxXMLNode* AStyle, int AIndex) {
    if (!AStyle) return;
    const ThxXMLNode* properties = AStyle->FindChild(u"style:header-footer-properties");
    // A height on the style element itself wins over the one on its properties child.
    const ThxXMLNode* source = AStyle->Attributes().Exists(u"fo:min-height") ? AStyle : properties;
    if (!source || !source->Attributes().Exists(u"fo:min-height")) return;
    result.Margins[std::size_t(AIndex)] = LengthInInches(source->Attributes().GetValueAsString(u"fo:min-height"));
    result.MarginSet[std::size_t(AIndex)] = true;
  };
  minHeight(ANode.FindChild(u"style:header-style"), TMargins::miHeader);
  minHeight(ANode.FindChild(u"style:footer-style"), TMargins::miFooter);
  const ThxXMLNode* properties = ANode.FindChild(u"style:page-layout-properties");
  if (!properties) return result;
  const ThxXMLNodeAttributes& a = properties->Attributes();
  const std::pair<const char16_t*, int> margins[] = {
    {u"fo:margin-left", TMargins::miLeft}, {u"fo:margin-bottom", TMargins::miBottom}, {u"fo:margin-right", TMargins::miRight}, {u"fo:margin-top", TMargins::miTop}};
  bool anyMargin = false;
  for (const auto& [name, index] : margins) anyMargin = anyMargin || a.Exists(name);
  // One written margin sets all four: with just "fo:margin-left" present, the right, top and
  // bottom margins become 0 and count as set, instead of keeping the sheet's values.
  if (anyMargin)
    for (const auto& [name, index] : margins) {
      result.Margins[std::size_t(index)] = LengthInInches(a.GetValueAsString(name));
      result.MarginSet[std::size_t(index)] = true;
    }
  if (a.Exists(u"style:print")) {
    const QStringList words = a.GetValueAsString(u"style:print").toLower().split(u' ', Qt::SkipEmptyParts);
    // The attribute is a list of words, so "headers grid" turns both on. Once it is present, a
    // missing word means bFalse; without the attribute both stay bDefault.
    result.Headers = words.contains(QStringLiteral("headers")) ? bTrue : bFalse;
    result.GridLines = words.contains(QStringLiteral("grid")) ? bTrue : bFalse;
  }
  bool ok = false;
  const uint first = a.GetValueAsString(u"style:first-page-number").trimmed().toUInt(&ok);
  // A text that is no number, such as "continue", gives 0, the same as no first page number.
  result.FirstPageNumber = ok ? first : 0;
  result.PageSize = QPointF(LengthInInches(a.GetValueAsString(u"fo:page-width")), LengthInInches(a.GetValueAsString(u"fo:page-height")));
  // "85%" gives 85; a negative scale is raised to 0, which counts as not given.
  if (a.Exists(u"style:scale-to")) result.Scale = std::max(0, ThxSpreadSheetODSHelper::LeadingInteger(a.GetValueAsString(u"style:scale-to")));
  result.FitToWidth = std::clamp(a.GetValueAsInteger(u"style:scale-to-X", 0), 0, 32767);
  result.FitToHeight = std::clamp(a.GetValueAsInteger(u"style:scale-to-Y", 0), 0, 32767);
  if (a.Exists(u"style:print-orientation"))
    result.PageOrientation = a.GetValueAsString(u"style:print-orientation").toLower() == u"landscape" ? oppoLandscape : oppoPortrait;
  if (a.Exists(u"style:print-page-order"))
    result.PageOrder = a.GetValueAsString(u"style:print-page-order").toLower() == u"ltr" ? opppOverThenDown : opppDownThenOver;
  if (a.Exists(u"style:table-centering")) {
    const QString centering = a.GetValueAsString(u"style:table-centering").toLower();
    // "both" centres in the two directions. "none" gives bFalse twice, which differs from the
    // bDefault left when the attribute is absent.
    result.PageCenterHorz = centering == u"horizontal" || centering == u"both" ? bTrue : bFalse;
    result.PageCenterVert = centering == u"vertical" || centering == u"both" ? bTrue : bFalse;
  }
  return result;
}

ThxSpreadSheetODSReaderMasterPageStyle ThxSpreadSheetODSReaderMasterPageStyle::Read(const ThxXMLNode& ANode)
{
  ThxSpreadSheetODSReaderMasterPageStyle result;
  result.PageLayout = ANode.Attributes().GetValueAsString(u"style:page-layout-name");
  // The right pages' texts are every page's; displayed left pages' texts are the even pages'
  // (a left text that is not displayed means the same text on both).
  result.HasCommonHeader = ReadSections(ANode.FindChild(u"style:header"), result.CommonHeader);
  result.HasEvenPagesHeader = ReadSections(ANode.FindChild(u"style:header-left"), result.EvenPagesHeader);
  result.HasCommonFooter = ReadSections(ANode.FindChild(u"style:footer"), result.CommonFooter);
  result.HasEvenPagesFooter = ReadSections(ANode.FindChild(u"style:footer-left"), result.EvenPagesFooter);
  return result;
}

void hxODSApplyPageStyle(ThxSpreadSheetTableView& AView, const ThxSpreadSheetODSReaderMasterPageStyle* AMasterPage,
                         const ThxSpreadSheetODSReaderPageLayoutStyle* ALayout)
{
  ThxSpreadSheetTableViewOptionsPrint& print = AView.OptionsPrint();
  if (AMasterPage) {
    ThxSpreadSheetTableViewOptionsPrintHeaderFooter& headerFooter = print.HeaderFooter();
    auto set = [](ThxSpreadSheetTableViewOptionsPrintHeaderFooterText& AText, const ThxSpreadSheetODSReaderMasterPageStyle::TSections& ASections,
                  bool AHas) {
      // A text that is missing or not displayed leaves the sheet's own sections as they are.
      if (!AHas) return;
      AText.SetLeftSection(ASections[0]);
      AText.SetCenterSection(ASections[1]);
      AText.SetRightSection(ASections[2]);
    };
    set(headerFooter.CommonHeader(), AMasterPage->CommonHeader, AMasterPage->HasCommonHeader);
    set(headerFooter.CommonFooter(), AMasterPage->CommonFooter, AMasterPage->HasCommonFooter);
    set(headerFooter.EvenPagesHeader(), AMasterPage->EvenPagesHeader, AMasterPage->HasEvenPagesHeader);
    set(headerFooter.EvenPagesFooter(), AMasterPage->EvenPagesFooter, AMasterPage->HasEvenPagesFooter);
  }
  // A master page whose layout is not found still gives its header and footer texts.
  if (!ALayout) return;
  ThxSpreadSheetTableViewOptionsPrintPrinting& printing = print.Printing();
  // Order and orientation have no mark for "not given": a layout without them passes on its
  // initial 0, read as a value of the print enums.
  printing.SetPageOrder(ThxSpreadSheetTableViewOptionsPrintPrintingPageOrder(ALayout->PageOrder));
  printing.SetHorizontalCentered(ALayout->PageCenterHorz);
  printing.SetVerticalCentered(ALayout->PageCenterVert);
  ThxSpreadSheetTableViewOptionsPrintPage& page = print.Page();
  page.SetFirstPageNumber(ALayout->FirstPageNumber);
  page.SetOrientation(ThxSpreadSheetTableViewOptionsPrintPageOrientation(ALayout->PageOrientation));
  // The index must match the margins' order in TMargins, because Read stores each value under the
  // same constants. Margins not marked as set keep the sheet's value.
  for (int i = 0; i < 6; ++i)
    if (ALayout->MarginSet[std::size_t(i)]) page.Margins().SetValues(i, ALayout->Margins[std::size_t(i)]);
  // Both sides are needed for a custom size: a layout with a width but no readable height leaves
  // the paper unchanged.
  if (ALayout->PageSize.x() > 0 && ALayout->PageSize.y() > 0) page.Paper().SetCustomSize(ALayout->PageSize);
  if (ALayout->Scale > 0) page.SetScale(ALayout->Scale);
  // One given direction writes both: "style:scale-to-X" of 1 without a Y sets the width to 1 page
  // and the height to 0. With neither given, the sheet's fit values are not touched.
  if (ALayout->FitToWidth > 0 || ALayout->FitToHeight > 0) {
    page.SetFitToWidth(quint32(ALayout->FitToWidth));
    page.SetFitToHeight(quint32(ALayout->FitToHeight));
  }
  print.Source().SetGridLines(ALayout->GridLines);
  print.Source().SetHeaders(ALayout->Headers);
}
