// What the painting benchmarks share: their offscreen application, the watch on a window's first
// paint, the time of one full paint of a control's active sheet, and the large styled sheet.
#pragma once

#include "bench/bench_measures.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/view/spreadsheet_control_widget.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"
#include "spreadsheet/spreadsheet_units.h"

#include <QApplication>
#include <QEvent>
#include <QImage>

#include <chrono>
#include <cstdlib>
#include <memory>

// The application a view benchmark paints in (offscreen unless QT_QPA_PLATFORM says otherwise),
// with the spreadsheet units registered.
inline std::unique_ptr<QApplication> hxBenchStartViewApplication(int& argc, char** argv)
{
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  auto application = std::make_unique<QApplication>(argc, argv);
  RegisterSpreadsheetUnits();
  return application;
}

// Ends the message loop at the first paint of the window it watches (installed as its event
// filter); Elapsed is the seconds from AStart to that paint.
class hxBenchFirstPaint : public QObject {
public:
  explicit hxBenchFirstPaint(std::chrono::steady_clock::time_point AStart) : FStart(AStart) {}
  double Elapsed = -1;

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override
  {
    if (AEvent->type() == QEvent::Paint && Elapsed < 0) {
      Elapsed = Seconds(FStart);
      QCoreApplication::quit();
    }
    return QObject::eventFilter(AObject, AEvent);
  }

private:
  std::chrono::steady_clock::time_point FStart;
};

// AWidget at the size the benchmarks paint (1920 x 1080), its layout made.
inline void hxBenchSetScreenSize(ThxSpreadSheetControlWidget& AWidget)
{
  AWidget.resize(1920, 1080);
  AWidget.UpdateGeometry();
}

// Milliseconds per paint of the active sheet onto AImage, over ARepeat paints.
inline double PaintMs(ThxSpreadSheetControlWidget& AWidget, QImage& AImage, int ARepeat)
{
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < ARepeat; ++i) {
    hxCanvas canvas(AImage);
    AWidget.ActiveViewInfo()->Draw(canvas);
  }
  return Seconds(start) * 1000.0 / ARepeat;
}

// The large sheet of the view benches: 1,000,000 filled cells (100,000 rows x 10 columns), a text
// that overflows in the first column, numbers in the others, every seventh cell filled, bordered,
// formatted and partly bold, and a merged area every 50 rows.
constexpr int hxBenchStyledRowCount = 100000;
constexpr int hxBenchStyledColumnCount = 10;

inline void hxBenchFillStyledSheet(ThxSpreadSheetTableView& ASheet)
{
  ThxCustomSpreadSheet& book = *ASheet.SpreadSheet();
  book.BeginUpdate();
  for (int r = 0; r < hxBenchStyledRowCount; ++r)
    for (int c = 0; c < hxBenchStyledColumnCount; ++c) {
      ThxSpreadSheetCell* cell = ASheet.CreateCell(r, c);
      if (c == 0) cell->SetAsString(QStringLiteral("Row %1 text that overflows").arg(r));
      else cell->SetAsFloat(r * 10.0 + c + 0.25);
      if ((r + c) % 7 == 0) {
        ThxSpreadSheetCellStyle& style = cell->Style();
        style.BeginUpdate();
        style.Brush().SetBackgroundColor(hxRGB(255, 242, 204));
        style.Borders(bBottom).Assign(sscbsThin, clBlack);
        if (c % 2) style.Font().SetStyle({fsBold});
        style.DataFormat().SetFormatCode(QStringLiteral("#,##0.00"));
        style.EndUpdate();
      }
    }
  for (int r = 0; r < hxBenchStyledRowCount; r += 50)
    ASheet.MergedCells().Add(TRect(hxBenchStyledColumnCount, r, hxBenchStyledColumnCount + 2, r + 1));
  book.EndUpdate();
}
