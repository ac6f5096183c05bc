#include "printing/ps_renderer.h"

#include "printing/ps_report_items.h"
#include "printing/ps_report_link.h"
#include "printing/ps_texts.h"

#include "platform/core/user_account.h"

#include <QLocale>
#include <QSysInfo>

#include <algorithm>
#include <cmath>

namespace {

QString Bracketed(const hxResourceString& AName)
{
  return QLatin1Char('[') + hxCoreLoadLocalizedResString(AName) + QLatin1Char(']');
}

// The page edges for edges of items, the room on the first and on later pages, the delimiters;
// later pages that start at or after ARepeatFrom give ARepeated of their room to repeated items.
std::vector<int> Breaks(std::vector<int> AEdges, int ATotal, int AFirstRoom, int ALaterRoom, const std::vector<int>& ADelimiters,
                        int ARepeated = 0, int ARepeatFrom = 0)
{
  std::vector<int> breaks{0};
  if (ATotal <= 0) {
    breaks.push_back(0);
    return breaks;
  }
  if (!std::is_sorted(AEdges.begin(), AEdges.end())) std::sort(AEdges.begin(), AEdges.end());
  // The edges are walked once: k is the first edge after the page's start.
  size_t k = 0;
  int start = 0;
  while (start < ATotal) {
    const int room = std::max(1, breaks.size() == 1 ? AFirstRoom : ALaterRoom - (start >= ARepeatFrom ? ARepeated : 0));
    while (k < AEdges.size() && AEdges[k] <= start) ++k;
    int end = start;
    for (size_t j = k; j < AEdges.size() && AEdges[j] - start <= room; ++j) end = AEdges[j];
    if (end == start) end = std::min(ATotal, start + room);  // an item wider than a page is cut
    for (int delimiter : ADelimiters)
      if (delimiter > start && delimiter < end) end = delimiter;
    breaks.push_back(end);
    start = end;
  }
  return breaks;
}

}  // namespace

QString hxPSExpandPlaceholders(const QString& AText, int APageNumber, int APageCount, const QDateTime& APrintTime)
{
  if (!AText.contains(QLatin1Char('['))) return AText;
  QString result = AText;
  const QLocale locale;
  result.replace(Bracketed(shxPHPageOfPages), QStringLiteral("%1 of %2").arg(APageNumber).arg(APageCount));
  result.replace(Bracketed(shxPHPageNumber), QString::number(APageNumber));
  result.replace(Bracketed(shxPHTotalPages), QString::number(APageCount));
  result.replace(Bracketed(shxPHDateTimePrinted), locale.toString(APrintTime, QLocale::ShortFormat));
  result.replace(Bracketed(shxPHDatePrinted), locale.toString(APrintTime.date(), QLocale::ShortFormat));
  result.replace(Bracketed(shxPHTimePrinted), locale.toString(APrintTime.time(), QLocale::ShortFormat));
  result.replace(Bracketed(shxPHUserName), hxUserDisplayName());
  result.replace(Bracketed(shxPHMachineName), QSysInfo::machineHostName());
  return result;
}

int ThxPSReportRenderer::TitleHeight(bool ATitle) const
{
  const ThxReportTitle& title = ATitle ? FLink.ReportTitle : FLink.Footnotes;
  if (title.Mode == 0 || title.Text.isEmpty()) return 0;
  const int lines = int(title.Text.count(QLatin1Char('\n'))) + 1;
  return lines * hxGetFontMetrics().Height(title.Font.Description()) + 2 * hxPSTextOffset;
}

ThxPSReportRenderer::TLayout ThxPSReportRenderer::Layout(const ThxReportCells& ACells, int AScale) const
{
  TLayout layout;
  layout.Scale = AScale;
  const TRect content = FLink.PrinterPage().ContentRectInUnits();
  auto toReport = [&](int AUnits) { return int(qint64(AUnits) * 100 / AScale); };
  const int width = toReport(content.Width());
  const int height = toReport(content.Height()) - toReport(TitleHeight(false));
  const int titleHeight = toReport(TitleHeight(true));
  // The fixed columns take room on every page after the first column of pages, the columns to repeat
  // on the pages that start right of them (as RenderPage repeats them).
  layout.ColumnBreaks = Breaks(ACells.ColumnEdges(), FReportWidth, width, width - ACells.FixedColumnsWidth,
                               FLink.HardVertDelimiters, ACells.RepeatedColumnsWidth,
                               ACells.RepeatedColumnsLeft + ACells.RepeatedColumnsWidth);
  const int rows = height - ACells.HeaderHeight();
  // The rows to repeat take room on the pages that start below them (as RenderPage repeats them).
  layout.RowBreaks = Breaks(ACells.RowEdges(), ACells.Height(), rows - titleHeight,
                            FLink.ReportTitle.Mode == tmOnEveryTopPage ? rows - titleHeight : rows, FLink.HardHorzDelimiters,
                            ACells.RepeatedRowsHeight, ACells.RepeatedRowsTop + ACells.RepeatedRowsHeight);
  return layout;
}

void ThxPSReportRenderer::Paginate(const ThxReportCells& ACells)
{
  FReportWidth = ACells.Width();
  const ThxPrinterPage& page = FLink.PrinterPage();
  TLayout layout;
  if (page.ScaleMode == smFit) {
    auto fits = [&](const TLayout& ALayout) {
      const int across = int(ALayout.ColumnBreaks.size()) - 1, down = int(ALayout.RowBreaks.size()) - 1;
      const bool trailing = ACells.TrailingPartTop < ACells.Height();
      const int tall = trailing && page.FitToPagesVertically > 0 ? std::max(page.FitToPagesVertically, 2) : page.FitToPagesVertically;
      return (page.FitToPagesHorizontally <= 0 || across <= page.FitToPagesHorizontally) && (tall <= 0 || down <= tall);
    };
    layout = Layout(ACells, 100);
    if (!fits(layout)) {
      int low = 10, high = 99;
      layout = Layout(ACells, low);
      while (low < high) {
        const int middle = (low + high + 1) / 2;
        TLayout candidate = Layout(ACells, middle);
        if (fits(candidate)) {
          low = middle;
          layout = std::move(candidate);
        } else {
          high = middle - 1;
        }
      }
      if (layout.Scale != low) layout = Layout(ACells, low);
    }
  } else {
    layout = Layout(ACells, std::clamp(page.ScaleFactor, 10, 400));
  }
  FRenderInfo = ThxPSRenderInfo();
  FRenderInfo.ScaleFactor = layout.Scale;
  FRenderInfo.PageSize = page.PageSizeInUnits();
  FRenderInfo.ColumnBreaks = layout.ColumnBreaks;
  FRenderInfo.RowBreaks = layout.RowBreaks;
  FRenderInfo.PagesAcross = int(layout.ColumnBreaks.size()) - 1;
  FRenderInfo.PagesDown = int(layout.RowBreaks.size()) - 1;
  auto add = [&](int c, int r) {
    ThxPSPageInfo info;
    info.ColIndex = c;
    info.RowIndex = r;
    info.ContentBounds = TRect(layout.ColumnBreaks[size_t(c)], layout.RowBreaks[size_t(r)],
                               layout.ColumnBreaks[size_t(c) + 1], layout.RowBreaks[size_t(r) + 1]);
    FRenderInfo.Pages.push_back(info);
  };
  if (page.PageOrder == poOverThenDown) {
    for (int r = 0; r < FRenderInfo.PagesDown; ++r)
      for (int c = 0; c < FRenderInfo.PagesAcross; ++c) add(c, r);
  } else {
    for (int c = 0; c < FRenderInfo.PagesAcross; ++c)
      for (int r = 0; r < FRenderInfo.PagesDown; ++r) add(c, r);
  }
  if (FLink.OnRenderInfo) FLink.OnRenderInfo(FRenderInfo);
}

void ThxPSReportRenderer::RenderPageEx(ThxPSReportRenderCustomCanvas& ACanvas, int APageIndex, const TRect& AViewPort)
{
  ACanvas.SetCanvasExts(FRenderInfo.PageSize, AViewPort);
  RenderPage(ACanvas, APageIndex);
}

void ThxPSReportRenderer::RenderPage(ThxPSReportRenderCustomCanvas& ACanvas, int APageIndex)
{
  ThxReportCells* cells = FLink.ReportCells();
  if (!cells || APageIndex < 0 || APageIndex >= FRenderInfo.PageCount()) return;
  const ThxPSPageInfo& info = FRenderInfo.Pages[size_t(APageIndex)];
  const ThxPrinterPage& page = FLink.PrinterPage();
  const QDateTime printTime = PrintTime.isValid() ? PrintTime : QDateTime::currentDateTime();
  const int startPageIndex = FLink.StartPageIndex();
  const int pageNumber = startPageIndex + APageIndex;
  const int pageCount = startPageIndex - 1 + FRenderInfo.PageCount();
  ACanvas.SetGrayShading(page.GrayShading);
  ACanvas.SaveState();
  ACanvas.SetWorldTransform(QTransform());
  ACanvas.SetWindowOrg(TPoint());

  // Header and footer: three parts each; one that scales with the document is drawn at the report's
  // scale in force, its band's edges staying where they are.
  auto drawParts = [&](const ThxPageTitleParts& AParts, const TRect& ABand, const ThxCanvasFont& AFont, TkxTextAlignY AY) {
    if (AParts.Empty()) return;
    const double titleScale = AParts.ScaleWithDocument ? FRenderInfo.ScaleFactor / 100.0 : 1.0;
    TRect band = ABand;
    if (titleScale != 1.0) {
      ACanvas.SaveState();
      ACanvas.SetWorldTransform(QTransform().translate(ABand.Left, ABand.Top).scale(titleScale, titleScale));
      band = TRect(0, 0, int(std::lround(ABand.Width() / titleScale)), int(std::lround(ABand.Height() / titleScale)));
    }
    const std::pair<const QString*, TkxTextAlignX> parts[] = {
      {&AParts.LeftTitle, taLeft}, {&AParts.CenterTitle, taCenterX}, {&AParts.RightTitle, taRight}};
    for (const auto& [text, alignX] : parts)
      if (!text->isEmpty())
        ACanvas.DrawText(band, hxPSExpandPlaceholders(*text, pageNumber, pageCount, printTime), AFont,
                         hxTextFormat::Make(alignX, AY) | hxTextFormat::NoClip | hxTextFormat::ExpandTabs);
    if (titleScale != 1.0) ACanvas.RestoreState();
  };
  drawParts(page.PageHeader, page.HeaderRectInUnits(), page.HeaderFont, taTop);
  drawParts(page.PageFooter, page.FooterRectInUnits(), page.FooterFont, taBottom);

  const TRect content = page.ContentRectInUnits();
  int top = content.Top;
  const bool lastRow = info.RowIndex == FRenderInfo.PagesDown - 1;
  const int titleHeight = TitleHeight(true);
  if (titleHeight > 0 && info.RowIndex == 0 &&
      (FLink.ReportTitle.Mode == tmOnEveryTopPage || (FLink.ReportTitle.Mode == tmOnFirstPage && APageIndex == 0))) {
    ACanvas.DrawText(TRect(content.Left, top, content.Right, top + titleHeight), FLink.ReportTitle.Text,
                     FLink.ReportTitle.Font, hxTextFormat::Make(FLink.ReportTitle.TextAlignX, taCenterY) | hxTextFormat::WordBreak);
  }
  if (titleHeight > 0 && info.RowIndex == 0) top += titleHeight;
  const int footnotesHeight = TitleHeight(false);
  if (footnotesHeight > 0 && (FLink.Footnotes.Mode == fmOnEveryBottomPage ||
                              (FLink.Footnotes.Mode == fmOnLastPage && lastRow && APageIndex == FRenderInfo.PageCount() - 1)))
    ACanvas.DrawText(TRect(content.Left, content.Bottom - footnotesHeight, content.Right, content.Bottom),
                     FLink.Footnotes.Text, FLink.Footnotes.Font,
                     hxTextFormat::Make(FLink.Footnotes.TextAlignX, taCenterY) | hxTextFormat::WordBreak);

  // The report's areas on this page: repeated columns (not on the first column of pages), header rows.
  const double scale = FRenderInfo.ScaleFactor / 100.0;
  const bool repeats = info.ContentBounds.Top < cells->TrailingPartTop;
  const int fixed = repeats && info.ColIndex > 0 ? cells->FixedColumnsWidth : 0;
  const int repeatedLeft = cells->RepeatedColumnsLeft;
  const int repeatedColumns = repeats && cells->RepeatedColumnsWidth > 0 &&
                                  info.ContentBounds.Left >= repeatedLeft + cells->RepeatedColumnsWidth
                                ? cells->RepeatedColumnsWidth
                                : 0;
  const int repeatedTop = cells->RepeatedRowsTop;
  const int repeatedRows =
    repeats && cells->RepeatedRowsHeight > 0 && info.ContentBounds.Top >= repeatedTop + cells->RepeatedRowsHeight ? cells->RepeatedRowsHeight : 0;
  const int headerHeight = cells->HeaderHeight();
  const int sliceWidth = fixed + repeatedColumns + info.ContentBounds.Width();
  const int sliceHeight = headerHeight + repeatedRows + info.ContentBounds.Height();
  double left = content.Left;
  double topY = top;
  if (page.CenterOnPageH) left += std::max(0.0, (content.Width() - sliceWidth * scale) / 2);
  if (page.CenterOnPageV) topY += std::max(0.0, (content.Bottom - footnotesHeight - top - sliceHeight * scale) / 2);
  const int jut = 4 * cells->LineThickness;
  const int reportWidth = FReportWidth, reportHeight = cells->Height();

  auto drawArea = [&](const ThxReportCell& ARoot, bool AOverlays, TRect ASource, double AX, double AY) {
    if (ASource.IsEmpty()) return;
    TRect clip = ASource;
    if (ASource.Right >= reportWidth) clip.Right += jut;
    if (ASource.Bottom >= (&ARoot == &cells->HeaderCells() ? headerHeight : reportHeight)) clip.Bottom += jut;
    ACanvas.SaveState();
    ACanvas.SetWindowOrg(ASource.TopLeft());
    ACanvas.SetWorldTransform(QTransform().translate(AX, AY).scale(scale, scale));
    ACanvas.IntersectClipRgn(clip);
    // The rows run from top to bottom: the page's first one is found by halving.
    int first = 0;
    for (int high = ARoot.CellCount(); first < high;) {
      const int middle = first + (high - first) / 2;
      if (ARoot.Cells(middle)->BoundsRect.Bottom + jut <= ASource.Top)
        first = middle + 1;
      else
        high = middle;
    }
    // A large report makes the items of the page's rows now.
    if (&ARoot == &cells->Cells() && cells->MakesRowsOnDemand()) {
      int last = first;
      while (last < ARoot.CellCount() && ARoot.Cells(last)->BoundsRect.Top - jut < ASource.Bottom) ++last;
      cells->NeedRows(first, last - 1);
    }
    for (TdxDrawStage stage : {dsBackground, dsForeground}) {
      for (int i = first; i < ARoot.CellCount(); ++i) {
        ThxReportCell* row = ARoot.Cells(i);
        if (row->BoundsRect.Top - jut >= ASource.Bottom) break;
        if (row->BoundsRect.Bottom + jut <= ASource.Top) continue;
        row->DrawTree(ACanvas, row->BoundsRect, clip, stage, cells->LineThickness);
      }
      if (AOverlays)
        for (int i = 0; i < cells->OverlayCount(); ++i) {
          ThxReportCell* overlay = cells->Overlays(i);
          overlay->DrawTree(ACanvas, overlay->BoundsRect, clip, stage, cells->LineThickness);
        }
    }
    ACanvas.RestoreState();
  };
  const TRect body = info.ContentBounds;
  const double repeatedX = left + fixed * scale, bodyX = repeatedX + repeatedColumns * scale;
  const double rowsY = topY + headerHeight * scale, bodyY = rowsY + repeatedRows * scale;
  // A band of rows across the page: the fixed columns, the repeated ones, then the page's own.
  auto drawBand = [&](const ThxReportCell& ARoot, bool AOverlays, int ATop, int ABottom, double AY) {
    drawArea(ARoot, AOverlays, TRect(body.Left, ATop, body.Right, ABottom), bodyX, AY);
    if (fixed > 0) drawArea(ARoot, AOverlays, TRect(0, ATop, fixed, ABottom), left, AY);
    if (repeatedColumns > 0)
      drawArea(ARoot, AOverlays, TRect(repeatedLeft, ATop, repeatedLeft + repeatedColumns, ABottom), repeatedX, AY);
  };
  if (headerHeight > 0) drawBand(cells->HeaderCells(), false, 0, headerHeight, topY);
  if (repeatedRows > 0) drawBand(cells->Cells(), true, repeatedTop, repeatedTop + repeatedRows, rowsY);
  drawBand(cells->Cells(), true, body.Top, body.Bottom, bodyY);
  ACanvas.RestoreState();
}
