// Painting and scrolling a large sheet offscreen: a 1920 x 1080 control over a sheet of 1,000,000
// filled cells (100,000 rows x 10 columns) with styles (fills, borders, bold fonts, number
// formats) and merged areas. Reports the time of one full paint at the top and at the last row for
// zoom 50, 100 and 200, and the time per step of 1,000 page-down scrolls at zoom 100 and 50 (the
// layout pass alone, and with a paint). With "--shots DIR" it only saves the screens at zoom 50,
// 100 and 200 at rows 0, 777 and 99,950 as PNG files in DIR (to compare the pictures of two builds).
#include "bench/view_bench_support.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/view/spreadsheet_control_widget.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"
#include "spreadsheet/spreadsheet_units.h"

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
  const auto application = hxBenchStartViewApplication(argc, argv);
  {
    ThxSpreadSheetControlWidget widget;
    hxBenchSetScreenSize(widget);
    ThxSpreadSheetTableView& sheet = *widget.SpreadSheet().ActiveSheetAsTable();
    auto start = std::chrono::steady_clock::now();
    hxBenchFillStyledSheet(sheet);
    std::printf("fill: %.2f s for %d cells\n", Seconds(start), hxBenchStyledRowCount * hxBenchStyledColumnCount);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    if (argc == 3 && std::strcmp(argv[1], "--shots") == 0) {
      for (int zoom : {50, 100, 200})
        for (int row : {0, 777, 99950}) {
          sheet.Options().SetZoomFactor(zoom);
          sheet.SetTopRow(row);
          widget.ActiveViewInfo()->Validate();
          image.fill(Qt::white);
          PaintMs(widget, image, 1);
          image.save(QStringLiteral("%1/zoom%2_row%3.png").arg(QString::fromLocal8Bit(argv[2])).arg(zoom).arg(row));
        }
      return 0;
    }
    for (int zoom : {100, 50, 200}) {
      sheet.Options().SetZoomFactor(zoom);
      sheet.SetTopRow(0);
      widget.ActiveViewInfo()->Validate();
      PaintMs(widget, image, 2);
      const double top = PaintMs(widget, image, 20);
      sheet.SetBottomRow(hxBenchStyledRowCount - 1);
      widget.ActiveViewInfo()->Validate();
      PaintMs(widget, image, 2);
      const double bottom = PaintMs(widget, image, 20);
      std::printf("zoom %3d: paint %.2f ms at the top, %.2f ms at the last row\n", zoom, top, bottom);
    }
    ThxSpreadSheetTableViewInfo& layout = *widget.ActiveViewInfo();
    for (int zoom : {100, 50}) {
      sheet.Options().SetZoomFactor(zoom);
      for (bool paint : {false, true}) {
        sheet.SetTopRow(0);
        layout.Validate();
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < 1000; ++i) {
          int pos = 0;
          layout.Scroll(Qt::Vertical, scPageDown, pos);
          if (!paint) continue;
          hxCanvas canvas(image);
          layout.Draw(canvas);
        }
        std::printf("zoom %3d: page down%s %.3f ms per step%s, at row %d\n", zoom, paint ? " and paint" : "", Seconds(start),
                    paint ? "" : " (the layout pass)", layout.FirstScrollableRow());
      }
    }
  }
  UnregisterSpreadsheetUnits();
  return 0;
}
