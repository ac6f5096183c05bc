// Drawing objects on a large sheet, offscreen: a 1920 x 1080 control over a sheet with 10,000
// comments (one per row of column B, on view) and 1,000 pictures spread over the first 2,000 rows.
// Reports the layout pass, one full paint at the top and in the middle, and for a picture moved by
// mouse drag steps the time per step and the part of the screen each step repaints.
#include "bench/view_bench_support.h"
#include "spreadsheet/core/input/spreadsheet_table_view_controller.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/view/spreadsheet_container_view_infos.h"
#include "spreadsheet/core/view/spreadsheet_control_widget.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"
#include "spreadsheet/spreadsheet_units.h"

#include <QApplication>
#include <QImage>
#include <QRegion>

#include <cstdio>
#include <cstdlib>

namespace {

// Takes one widget through layout, full paints and a mouse drag, in an order that matters.
// Validate follows both the fill and the scroll, so the paints and object counts after it use a
// current layout. The drag takes the first picture in the view at row 1000, so it depends on that
// scroll. It runs through the controller as a press, moves and a release, and the picture's
// bounds, read around each move, give the repaint figures.
constexpr int CommentCount = 10000;
constexpr int PictureCount = 1000;

void Fill(ThxSpreadSheetTableView& ASheet)
{
  ThxCustomSpreadSheet& book = *ASheet.SpreadSheet();
  QImage image(160, 100, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x, y * 2, (x + y) % 256));
  book.BeginUpdate();
  ThxSpreadSheetContainers& containers = ASheet.Containers();
  for (int r = 0; r < CommentCount; ++r) {
    ThxSpreadSheetCommentContainer* comment = containers.AddCommentContainer(ASheet.CreateCell(r, 1));
    comment->TextBox().SetTextAsString(QStringLiteral("Author:\r\nA note on row %1 that wraps in its box.").arg(r + 1));
  }
  for (int i = 0; i < PictureCount; ++i) {
    auto* picture = containers.Add<ThxSpreadSheetPictureContainer>();
    picture->SetAnchorType(catAbsolute);
    // The multipliers scatter the pictures without a random generator: x stays within 300..1799
    // and y within 0..39999. For i = 60, x is 300 + 20220 % 1500 = 1020 and y is 43980 % 40000 =
    // 3980. As 733 and 40000 share no factor, no two pictures get the same y.
    const int x = 300 + (i * 337) % 1500, y = (i * 733) % 40000;
    picture->Calculator().UpdateAnchors(TRect(x, y, x + 120, y + 75));
    picture->Picture().SetImage(image);
  }
  book.EndUpdate();
}

}  // namespace

int main(int argc, char** argv)
{
  const auto application = hxBenchStartViewApplication(argc, argv);
  {
    // The widget lives in its own block so that it is destroyed before UnregisterSpreadsheetUnits
    // runs, while the application object still exists.
    ThxSpreadSheetControlWidget widget;
    hxBenchSetScreenSize(widget);
    ThxSpreadSheetTableView& sheet = *widget.SpreadSheet().ActiveSheetAsTable();
    auto start = std::chrono::steady_clock::now();
    Fill(sheet);
    std::printf("fill: %.2f s for %d comments and %d pictures\n", Seconds(start), CommentCount, PictureCount);
    ThxSpreadSheetTableViewInfo& layout = *widget.ActiveViewInfo();
    // The first layout after the fill is done here, outside the timed loop.
    layout.Validate();
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) layout.Recalculate();
    std::printf("layout pass: %.2f ms (%d objects on screen)\n", Seconds(start) * 1000.0 / 20, layout.ContainerViewInfos().Count());
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    // The result is dropped: these paints are a warm-up, so that one-time costs stay out of the
    // figure printed next.
    PaintMs(widget, image, 2);
    std::printf("paint at the top: %.2f ms\n", PaintMs(widget, image, 20));
    sheet.SetTopRow(1000);
    layout.Validate();
    PaintMs(widget, image, 2);
    std::printf("paint at row 1000: %.2f ms (%d objects on screen)\n", PaintMs(widget, image, 20), layout.ContainerViewInfos().Count());

    // A picture on screen dragged by the mouse in 200 steps.
    ThxSpreadSheetContainerViewInfo* target = nullptr;
    // The loop ends at the first picture, since comments are in the same list. The pointer is read
    // again after every mouse move below, so the view info has to outlive the whole drag.
    for (int i = 0; i < layout.ContainerViewInfos().Count() && !target; ++i)
      if (dynamic_cast<ThxSpreadSheetPictureContainerViewInfo*>(layout.ContainerViewInfos().Container(i)))
        target = layout.ContainerViewInfos().Container(i);
    if (!target) {
      std::printf("no picture on screen\n");
    } else {
      ThxSpreadSheetTableViewController& controller = *hxSpreadSheetTableViewController(&sheet);
      // The bounds are in content coordinates while the mouse works in screen coordinates, hence
      // the conversion before the centre is taken as the press point.
      const TRect b = layout.ContentRectToScreenRect(target->BoundsRaw());
      const TPoint from((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2);
      controller.DoMouseDown(Qt::LeftButton, {}, from);
      if (!controller.DragObject()) std::printf("the press at (%d, %d) started no drag\n", from.X, from.Y);
      double area = 0;
      start = std::chrono::steady_clock::now();
      for (int step = 1; step <= 200; ++step) {
        const TRect before = target->RealDrawingBounds();
        // Each step goes one pixel right and, by the integer division, one pixel down on every
        // second step: step 1 is at (+1, +0), step 2 at (+2, +1), step 200 at (+200, +100).
        controller.DoMouseMove({}, TPoint(from.X + step, from.Y + step / 2));
        const TRect after = target->RealDrawingBounds();
        // Old and new bounds are both added in full, so their overlap counts twice. With bounds of
        // 120 x 75 a step adds 18,000 pixels, 0.87 % of 1920 x 1080.
        area += double(before.Width()) * before.Height() + double(after.Width()) * after.Height();
      }
      const double stepUs = Seconds(start) * 1e6 / 200;
      // Painting what one step changed: the old and the new place.
      const TRect before = target->RealDrawingBounds();
      // One more step on the same path (201 / 2 is 100), made after stepUs is taken so that it
      // does not count in the drag time.
      controller.DoMouseMove({}, TPoint(from.X + 201, from.Y + 100));
      const TRect after = target->RealDrawingBounds();
      QRegion changed;
      for (const TRect& r : {before, after}) {
        const TRect s = layout.ContentRectToScreenRect(r);
        // The region is a union, so unlike the area sum above it holds the overlap of the two
        // places once.
        changed += QRect(s.Left, s.Top, s.Width(), s.Height());
      }
      const auto paintStart = std::chrono::steady_clock::now();
      for (int i = 0; i < 20; ++i) {
        hxCanvas canvas(image);
        canvas.SetClipRegion(changed);
        layout.Draw(canvas);
      }
      std::printf("paint of one step's change: %.2f ms\n", Seconds(paintStart) * 1000.0 / 20);
      controller.DoMouseUp(Qt::LeftButton, {}, TPoint(from.X + 200, from.Y + 100));
      std::printf("drag step: %.1f us; each step repaints %.2f %% of the screen (old and new place)\n", stepUs,
                  100.0 * area / 200 / (1920.0 * 1080.0));
    }
  }
  UnregisterSpreadsheetUnits();
  return 0;
}
