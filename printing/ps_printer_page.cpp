#include "printing/ps_printer_page.h"

#include "platform/core/mul_div.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace {

// The common paper ids of the printer drivers.
const std::vector<std::pair<int, QPageSize::PageSizeId>>& PaperTable()
{
  static const std::vector<std::pair<int, QPageSize::PageSizeId>> table = {
    {1, QPageSize::Letter}, {2, QPageSize::Letter}, {3, QPageSize::Tabloid}, {4, QPageSize::Ledger},
    {5, QPageSize::Legal}, {6, QPageSize::Statement}, {7, QPageSize::Executive}, {8, QPageSize::A3},
    {9, QPageSize::A4}, {10, QPageSize::A4Small}, {11, QPageSize::A5}, {12, QPageSize::B4},
    {13, QPageSize::B5}, {14, QPageSize::Folio}, {15, QPageSize::Quarto}, {16, QPageSize::Imperial10x14},
    {17, QPageSize::Tabloid}, {18, QPageSize::Note}, {19, QPageSize::Envelope9}, {20, QPageSize::Envelope10},
    {21, QPageSize::Envelope11}, {22, QPageSize::Envelope12}, {23, QPageSize::Envelope14}, {24, QPageSize::AnsiC},
    {25, QPageSize::AnsiD}, {26, QPageSize::AnsiE}, {27, QPageSize::EnvelopeDL}, {28, QPageSize::EnvelopeC5},
    {29, QPageSize::EnvelopeC3}, {30, QPageSize::EnvelopeC4}, {31, QPageSize::EnvelopeC6}, {32, QPageSize::EnvelopeC65},
    {33, QPageSize::EnvelopeB4}, {34, QPageSize::EnvelopeB5}, {35, QPageSize::EnvelopeB6}, {36, QPageSize::EnvelopeItalian},
    {37, QPageSize::EnvelopeMonarch}, {38, QPageSize::EnvelopePersonal}, {39, QPageSize::FanFoldUS},
    {40, QPageSize::FanFoldGerman}, {41, QPageSize::FanFoldGermanLegal}, {42, QPageSize::B4},
    {43, QPageSize::JisB5}, {66, QPageSize::A2}, {70, QPageSize::A6}};
  return table;
}

}  // namespace

QPageSize hxPaperIdToPageSize(int APaperId)
{
  for (const auto& [id, size] : PaperTable())
    if (id == APaperId) return QPageSize(size);
  return QPageSize();
}

int hxPageSizeToPaperId(const QPageSize& APageSize)
{
  for (const auto& [id, size] : PaperTable())
    if (size == APageSize.id()) return id;
  return 0;
}

int hxPSToUnits(int AThousandths) { return MulDiv(AThousandths, hxPSUnitsPerInch, hxPSThousandthsPerInch); }

void ThxPrinterPage::RestoreDefaults() { *this = ThxPrinterPage(); }

QSize ThxPrinterPage::PaperSize() const
{
  QSize size = CustomPaperSize;
  const QPageSize pageSize = hxPaperIdToPageSize(PaperId);
  if (PaperId != DMPAPER_USER && pageSize.isValid()) {
    const QSizeF inches = pageSize.size(QPageSize::Inch);
    size = QSize(int(std::lround(inches.width() * 1000)), int(std::lround(inches.height() * 1000)));
  }
  if (Orientation == poLandscape) size.transpose();
  return size;
}

QPageSize ThxPrinterPage::QtPageSize() const
{
  QSize size = PaperSize();
  if (Orientation == poLandscape) size.transpose();
  const QPageSize known = hxPaperIdToPageSize(PaperId);
  if (PaperId != DMPAPER_USER && known.isValid()) return known;
  return QPageSize(QSizeF(size.width() / 1000.0, size.height() / 1000.0), QPageSize::Inch, QString(),
                   QPageSize::ExactMatch);
}

TPoint ThxPrinterPage::PageSizeInUnits() const
{
  const QSize size = PaperSize();
  return TPoint(hxPSToUnits(size.width()), hxPSToUnits(size.height()));
}

TRect ThxPrinterPage::ContentRectInUnits() const
{
  const TPoint page = PageSizeInUnits();
  return TRect(hxPSToUnits(MarginLeft), hxPSToUnits(MarginTop), page.X - hxPSToUnits(MarginRight),
               page.Y - hxPSToUnits(MarginBottom));
}

namespace {

// A header's or footer's left and right edges.
std::pair<int, int> TitleSides(const ThxPrinterPage& APage, const ThxPageTitleParts& AParts)
{
  const TRect content = APage.ContentRectInUnits();
  if (AParts.AlignWithMargins) return {content.Left, content.Right};
  const int inset = hxPSToUnits(hxPSDefaultSideMargin);
  return {inset, std::max(inset, APage.PageSizeInUnits().X - inset)};
}

}  // namespace

TRect ThxPrinterPage::HeaderRectInUnits() const
{
  const auto [left, right] = TitleSides(*this, PageHeader);
  return TRect(left, hxPSToUnits(HeaderDistance), right, ContentRectInUnits().Top);
}

TRect ThxPrinterPage::FooterRectInUnits() const
{
  const auto [left, right] = TitleSides(*this, PageFooter);
  return TRect(left, ContentRectInUnits().Bottom, right, PageSizeInUnits().Y - hxPSToUnits(FooterDistance));
}

void ThxPrinterPage::WriteProperties(ThxPSPropertyWriter& W) const
{
  W.Add(QStringLiteral("PaperId"), PaperId);
  W.Add(QStringLiteral("CustomPaperWidth"), CustomPaperSize.width());
  W.Add(QStringLiteral("CustomPaperHeight"), CustomPaperSize.height());
  W.Add(QStringLiteral("Orientation"), int(Orientation));
  W.Add(QStringLiteral("PageOrder"), int(PageOrder));
  W.Add(QStringLiteral("MarginLeft"), MarginLeft);
  W.Add(QStringLiteral("MarginTop"), MarginTop);
  W.Add(QStringLiteral("MarginRight"), MarginRight);
  W.Add(QStringLiteral("MarginBottom"), MarginBottom);
  W.Add(QStringLiteral("HeaderDistance"), HeaderDistance);
  W.Add(QStringLiteral("FooterDistance"), FooterDistance);
  W.Add(QStringLiteral("ScaleMode"), int(ScaleMode));
  W.Add(QStringLiteral("ScaleFactor"), ScaleFactor);
  W.Add(QStringLiteral("FitToPagesHorizontally"), FitToPagesHorizontally);
  W.Add(QStringLiteral("FitToPagesVertically"), FitToPagesVertically);
  W.Add(QStringLiteral("CenterOnPageH"), CenterOnPageH);
  W.Add(QStringLiteral("CenterOnPageV"), CenterOnPageV);
  W.Add(QStringLiteral("GrayShading"), GrayShading);
  W.Add(QStringLiteral("PageHeader.LeftTitle"), PageHeader.LeftTitle);
  W.Add(QStringLiteral("PageHeader.CenterTitle"), PageHeader.CenterTitle);
  W.Add(QStringLiteral("PageHeader.RightTitle"), PageHeader.RightTitle);
  W.Add(QStringLiteral("PageFooter.LeftTitle"), PageFooter.LeftTitle);
  W.Add(QStringLiteral("PageFooter.CenterTitle"), PageFooter.CenterTitle);
  W.Add(QStringLiteral("PageFooter.RightTitle"), PageFooter.RightTitle);
  W.Add(QStringLiteral("PageHeader.AlignWithMargins"), PageHeader.AlignWithMargins);
  W.Add(QStringLiteral("PageHeader.ScaleWithDocument"), PageHeader.ScaleWithDocument);
  W.Add(QStringLiteral("PageFooter.AlignWithMargins"), PageFooter.AlignWithMargins);
  W.Add(QStringLiteral("PageFooter.ScaleWithDocument"), PageFooter.ScaleWithDocument);
  W.AddFont(QStringLiteral("HeaderFont"), HeaderFont);
  W.AddFont(QStringLiteral("FooterFont"), FooterFont);
}

void ThxPrinterPage::ReadProperties(const ThxPSPropertyReader& R)
{
  ThxPrinterPage page = *this;
  R.ReadInRange(QStringLiteral("PaperId"), page.PaperId, 1, DMPAPER_USER);
  int width = page.CustomPaperSize.width(), height = page.CustomPaperSize.height();
  R.ReadInRange(QStringLiteral("CustomPaperWidth"), width, 100, 200000);
  R.ReadInRange(QStringLiteral("CustomPaperHeight"), height, 100, 200000);
  page.CustomPaperSize = QSize(width, height);
  R.ReadEnum(QStringLiteral("Orientation"), page.Orientation, poLandscape);
  R.ReadEnum(QStringLiteral("PageOrder"), page.PageOrder, poDownThenOver);
  for (auto [name, field] : {std::pair{"MarginLeft", &page.MarginLeft}, std::pair{"MarginTop", &page.MarginTop},
                             std::pair{"MarginRight", &page.MarginRight}, std::pair{"MarginBottom", &page.MarginBottom},
                             std::pair{"HeaderDistance", &page.HeaderDistance},
                             std::pair{"FooterDistance", &page.FooterDistance}})
    R.ReadInRange(QString::fromLatin1(name), *field, 0, 100000);
  R.ReadEnum(QStringLiteral("ScaleMode"), page.ScaleMode, smFit);
  R.ReadInRange(QStringLiteral("ScaleFactor"), page.ScaleFactor, 10, 400);
  R.ReadInRange(QStringLiteral("FitToPagesHorizontally"), page.FitToPagesHorizontally, 0, 10000);
  R.ReadInRange(QStringLiteral("FitToPagesVertically"), page.FitToPagesVertically, 0, 10000);
  R.Read(QStringLiteral("CenterOnPageH"), page.CenterOnPageH);
  R.Read(QStringLiteral("CenterOnPageV"), page.CenterOnPageV);
  R.Read(QStringLiteral("GrayShading"), page.GrayShading);
  R.Read(QStringLiteral("PageHeader.LeftTitle"), page.PageHeader.LeftTitle);
  R.Read(QStringLiteral("PageHeader.CenterTitle"), page.PageHeader.CenterTitle);
  R.Read(QStringLiteral("PageHeader.RightTitle"), page.PageHeader.RightTitle);
  R.Read(QStringLiteral("PageFooter.LeftTitle"), page.PageFooter.LeftTitle);
  R.Read(QStringLiteral("PageFooter.CenterTitle"), page.PageFooter.CenterTitle);
  R.Read(QStringLiteral("PageFooter.RightTitle"), page.PageFooter.RightTitle);
  R.Read(QStringLiteral("PageHeader.AlignWithMargins"), page.PageHeader.AlignWithMargins);
  R.Read(QStringLiteral("PageHeader.ScaleWithDocument"), page.PageHeader.ScaleWithDocument);
  R.Read(QStringLiteral("PageFooter.AlignWithMargins"), page.PageFooter.AlignWithMargins);
  R.Read(QStringLiteral("PageFooter.ScaleWithDocument"), page.PageFooter.ScaleWithDocument);
  R.ReadFont(QStringLiteral("HeaderFont"), page.HeaderFont);
  R.ReadFont(QStringLiteral("FooterFont"), page.FooterFont);
  *this = page;
}

void ThxPSPrintPageRangeInfo::SetText(const QString& AText)
{
  FText = AText;
  FPages.clear();
  std::vector<int> pages;
  static const QRegularExpression single(QStringLiteral("^\\s*(\\d{1,6})\\s*$"));
  static const QRegularExpression range(QStringLiteral("^\\s*(\\d{1,6})\\s*-\\s*(\\d{1,6})\\s*$"));
  const QStringList parts = AText.split(QLatin1Char(','));
  for (const QString& part : parts) {
    if (const auto m = single.match(part); m.hasMatch()) {
      const int page = m.captured(1).toInt();
      if (page < 1) return;
      pages.push_back(page);
    } else if (const auto r = range.match(part); r.hasMatch()) {
      const int from = r.captured(1).toInt(), to = r.captured(2).toInt();
      if (from < 1 || to < from || to - from > 100000) return;
      for (int page = from; page <= to; ++page) pages.push_back(page);
    } else {
      return;
    }
  }
  FPages = std::move(pages);
}

std::vector<int> ThxPSPrintPageRangeInfo::PagesWithin(int APageCount) const
{
  std::vector<int> result;
  for (int page : FPages)
    if (page <= APageCount) result.push_back(page);
  return result;
}
