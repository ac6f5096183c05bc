// Moving around a large sheet by keys, offscreen: the 1,000,000-cell sheet of the view benches on a
// 1920 x 1080 control. Each arrow-key press goes through the control's key handling (the focus
// moves one cell, the sheet scrolls when the focus leaves the screen) and is followed by a full
// paint. Reports the time per key (average, 99th percentile, worst) against the 16 ms target,
// each key's best of three runs of the same sequence.
#include "bench/view_bench_support.h"
#include "spreadsheet/spreadsheet_units.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
  const auto application = hxBenchStartViewApplication(argc, argv);
  {
    ThxSpreadSheetControlWidget widget;
    hxBenchSetScreenSize(widget);
    ThxSpreadSheetTableView& sheet = *widget.SpreadSheet().ActiveSheetAsTable();
    hxBenchFillStyledSheet(sheet);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    // Down past the bottom of the screen (each step below scrolls), right along a row and back.
    std::vector<Qt::Key> keys;
    for (int i = 0; i < 200; ++i) keys.push_back(Qt::Key_Down);
    for (int i = 0; i < 9; ++i) keys.push_back(Qt::Key_Right);
    for (int i = 0; i < 9; ++i) keys.push_back(Qt::Key_Left);
    for (int i = 0; i < 100; ++i) keys.push_back(Qt::Key_Up);
    constexpr int runs = 3;
    std::vector<double> best(keys.size(), 1e9);
    for (int run = 0; run < runs; ++run) {
      sheet.Selection().SetFocused(0, 0, {});
      sheet.SetTopRow(0);
      PaintMs(widget, image, 1);
      for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto start = std::chrono::steady_clock::now();
        QKeyEvent press(QEvent::KeyPress, keys[i], Qt::NoModifier);
        QApplication::sendEvent(&widget, &press);
        QKeyEvent release(QEvent::KeyRelease, keys[i], Qt::NoModifier);
        QApplication::sendEvent(&widget, &release);
        widget.ActiveViewInfo()->Validate();
        hxCanvas canvas(image);
        widget.ActiveViewInfo()->Draw(canvas);
        best[i] = std::min(best[i], Seconds(start) * 1000.0);
      }
    }
    std::vector<double> sorted = best;
    std::sort(sorted.begin(), sorted.end());
    double total = 0;
    for (const double ms : best) total += ms;
    std::printf("key press, focus move and paint (best of %d runs per key, %zu keys): %.2f ms on average, %.2f ms at the "
                "99th percentile, %.2f ms at worst (target 16 ms); focus at row %d\n",
                runs, keys.size(), total / double(keys.size()), sorted[sorted.size() * 99 / 100], sorted.back(),
                sheet.Selection().FocusedRow());
  }
  UnregisterSpreadsheetUnits();
  return 0;
}
