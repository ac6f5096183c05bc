// Conditional formatting on a large sheet, offscreen: 1,000,000 numeric cells (100,000 rows x 10
// columns) under one three-colour scale, one data bar and one icon set over all of them plus a
// top-10 rule. Reports the first paint of a 1920 x 1080 control (the statistics computed once per
// rule), a repaint, and a paint after each page-down scroll (every visible cell's rules evaluated
// again, the statistics kept), against the targets of 0.3 s and 16 ms.
#include "bench/view_bench_support.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_rules.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_scales.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/view/spreadsheet_control_widget.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"
#include "spreadsheet/spreadsheet_units.h"

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int RowCount = 100000;
constexpr int ColumnCount = 10;

void Fill(ThxSpreadSheetTableView& ASheet)
{
  ThxCustomSpreadSheet& book = *ASheet.SpreadSheet();
  book.BeginUpdate();
  std::uint32_t seed = 12345;
  for (int r = 0; r < RowCount; ++r)
    for (int c = 0; c < ColumnCount; ++c) {
      seed = seed * 1664525u + 1013904223u;
      ASheet.CreateCell(r, c)->SetAsFloat(double(seed % 100000) / 10.0);
    }
  const TRect all(0, 0, ColumnCount - 1, RowCount - 1);
  ThxSpreadSheetConditionalFormatting& rules = ASheet.ConditionalFormatting();
  auto* top = rules.Add<ThxSpreadSheetConditionalFormattingRuleTopBottomValues>(all);
  top->Style().Font().SetColor(clRed);
  auto* scale = rules.Add<ThxSpreadSheetConditionalFormattingRuleThreeColorScale>(all);
  scale->MinValue()->SetColor(hxRGB(248, 105, 107));
  scale->MiddleValue()->SetValueType(cssvtPercentile);
  scale->MiddleValue()->SetValue(50);
  scale->MiddleValue()->SetColor(hxRGB(255, 235, 132));
  scale->MaxValue()->SetColor(hxRGB(99, 190, 123));
  rules.Add<ThxSpreadSheetConditionalFormattingRuleDataBar>(all);
  rules.Add<ThxSpreadSheetConditionalFormattingRuleIconSet>(all);
  book.EndUpdate();
}

} // namespace

int main(int argc, char** argv)
{
  const auto application = hxBenchStartViewApplication(argc, argv);
  {
    ThxSpreadSheetControlWidget widget;
    hxBenchSetScreenSize(widget);
    ThxSpreadSheetTableView& sheet = *widget.SpreadSheet().ActiveSheetAsTable();
    auto start = std::chrono::steady_clock::now();
    Fill(sheet);
    std::printf("fill: %.2f s for %d cells and 4 rules\n", Seconds(start), RowCount * ColumnCount);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    // The data changed: statistics are computed anew by the first paint.
    sheet.ConditionalFormatting().FlushCache();
    sheet.SetTopRow(0);
    start = std::chrono::steady_clock::now();
    widget.ActiveViewInfo()->Validate();
    PaintMs(widget, image, 1);
    std::printf("first paint (layout, statistics and drawing): %.1f ms (target 300 ms)\n", Seconds(start) * 1000.0);
    double repaint = 1e9;
    for (int i = 0; i < 20; ++i) repaint = std::min(repaint, PaintMs(widget, image, 1));
    std::printf("repaint: %.2f ms (target 16 ms)\n", repaint);
    ThxSpreadSheetTableViewInfo& layout = *widget.ActiveViewInfo();
    // The same 200 steps down from the top, three times: each step's best time is what the step
    // costs (the machine's other work only ever adds); the slowest single run is shown beside it.
    constexpr int steps = 200, runs = 3;
    std::vector<double> best(steps, 1e9);
    double slowest = 0;
    for (int run = 0; run < runs; ++run) {
      sheet.SetTopRow(0);
      layout.Validate();
      for (int i = 0; i < steps; ++i) {
        const auto step = std::chrono::steady_clock::now();
        int pos = 0;
        layout.Scroll(Qt::Vertical, scPageDown, pos);
        layout.Validate();
        hxCanvas canvas(image);
        layout.Draw(canvas);
        const double ms = Seconds(step) * 1000.0;
        best[std::size_t(i)] = std::min(best[std::size_t(i)], ms);
        slowest = std::max(slowest, ms);
      }
    }
    double total = 0, worst = 0;
    for (const double ms : best) {
      total += ms;
      worst = std::max(worst, ms);
    }
    if (std::getenv("HX_BENCH_STEPS"))
      for (int i = 0; i < steps; ++i)
        if (best[std::size_t(i)] > 1.5 * total / steps) std::printf("  step %d: %.2f ms\n", i, best[std::size_t(i)]);
    std::printf("page down, new layout and paint (best of %d runs per step): %.2f ms per step on average, %.2f ms at worst "
                "(target 16 ms), at row %d; slowest single step %.2f ms\n",
                runs, total / steps, worst, layout.FirstScrollableRow(), slowest);
  }
  UnregisterSpreadsheetUnits();
  return 0;
}
