// Enhanced metafiles played onto a canvas: a canvas that writes down every call (in page units,
// after its window origin and world transform) shows what each record does; damaged files are
// skipped record by record; a played metafile in a PDF keeps its lines and its text.
#include "printing/ps_emf_player.h"
#include "printing/ps_emf_reader.h"
#include "printing/ps_emf_writer.h"
#include "printing/pdf/pdf_render_canvas.h"

#include "tests/printing/pdf/pdf_test_support.h"

#include "platform/core/font_metrics.h"

#include <QLineF>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

#include <functional>

namespace {

// A canvas that draws nothing and turns calls into text lines, so a test can compare what a record
// did as strings. Geometry passes through Map(), which applies the window origin and the world
// transform kept by the base class; scaling done by the player is already in the numbers it
// passes. Pen widths and text widths are written down as received, so a world transform does not
// change them. Saved must be back at 0 after a playback.
class TEmfLogCanvas final : public ThxPSReportRenderCustomCanvas {
public:
  QStringList Log;
  int Saved = 0;

  // Keeps the page size and ignores the target rectangle, so the log stays in page units whatever
  // output area a test names.
  void SetCanvasExts(TPoint APageSize, const TRect&) override { FPageSize = APageSize; }
  void SaveState() override { ++Saved; ThxPSReportRenderCustomCanvas::SaveState(); }
  void RestoreState() override { --Saved; ThxPSReportRenderCustomCanvas::RestoreState(); }
  // The comma expression writes the line first and then returns the constant 3, which does not
  // depend on the rectangle.
  int IntersectClipRgn(const TRect& R) override { return Note(QStringLiteral("Clip"), R), 3; }
  int ExcludeClipRect(const TRect& R) override { return Note(QStringLiteral("Exclude"), R), 3; }
  // Only the bounding box is logged. Two regions of different shape with the same bounds give the
  // same line, so an expected "ClipRegion" line says nothing about the shape.
  int IntersectClipRegion(const QRegion& ARegion) override
  {
    Note(QStringLiteral("ClipRegion"), TRect::FromQRect(ARegion.boundingRect()));
    return 3;
  }
  // Answering true keeps a caller that asks for visibility from leaving out a drawing call, which
  // would then not show in the log.
  bool IsRectVisible(const TRect&) const override { return true; }
  // The second colour and the pattern class are dropped, so a patterned fill would look like a
  // solid one here. The hatch test below therefore looks at pixels and PDF content instead.
  void FillRectEx(const TRect& R, TColor ABack, TColor, TThxPSFillPatternClass) override { Note(QStringLiteral("Fill"), R, ABack); }
  void FillRegion(const QRegion& ARegion, TColor ABack, TColor, TThxPSFillPatternClass) override
  {
    Note(QStringLiteral("FillRegion"), TRect::FromQRect(ARegion.boundingRect()), ABack);
  }
  void FillEdge(const TRect&, TColor, TColor, bool, TThxPSEdgePatternClass, int) override {}
  void FillEdgeRegion(const QPolygon&, TColor, TColor, bool, TThxPSEdgePatternClass, int) override {}
  void FillEllipse(const TRect& R, TColor AColor) override { Note(QStringLiteral("FillEllipse"), R, AColor); }
  void DrawFrame(const TRect& R, TColor AColor, TColor, int AWidth, TkxBorders) override
  {
    Note(QStringLiteral("Frame"), R, AColor, AWidth);
  }
  void DrawEllipseFrame(const TRect& R, TColor AColor, int AWidth) override { Note(QStringLiteral("EllipseFrame"), R, AColor, AWidth); }
  void Polyline(const QPolygon& APoints, TColor AColor, int AWidth) override
  {
    // Up to 8 points the exact count is part of the line; above that it is just "+". Curves turned
    // into line segments can then change their number of steps without breaking the expected
    // lines, while a three-point polyline must still have three points.
    Note(QStringLiteral("Polyline%1").arg(APoints.size() > 8 ? QStringLiteral("+") : QString::number(APoints.size())),
         Bounds(APoints), AColor, AWidth);
  }
  void Polygon(const QPolygon& APoints, TColor AColor, TColor ABack, int AWidth) override
  {
    // The colour logged is the fill, not the outline. A shape that is filled without a pen shows
    // width 0, as the chord does in the cases below.
    Note(QStringLiteral("Polygon"), Bounds(APoints), ABack, AWidth);
    (void)AColor;
  }
  void DrawText(const TRect& R, const QString& AText, const ThxCanvasFont&, unsigned, TColor AColor, int, double) override
  {
    // Only the top-left corner is mapped; the width is the one passed in. The font, the format
    // flags and the last two arguments are not logged, so tests of turned text have to look at
    // rendered pixels.
    const QPointF p = Map().map(QPointF(R.Left, R.Top));
    Log << QStringLiteral("Text %1 at %2,%3 width %4 color %5").arg(AText).arg(p.x()).arg(p.y()).arg(R.Width()).arg(quint32(AColor), 0, 16);
  }
  void StretchDrawGraphic(const QImage& AImage, const TRect& R) override
  {
    // The first pixel stands for the whole image. Its alpha is masked off and the rest is padded
    // to six hex digits, so a pixel of 0x12, 0x34, 0x56 reads 123456 and pure blue reads 0000ff.
    Note(QStringLiteral("Image %1x%2 %3").arg(AImage.width()).arg(AImage.height()).arg(AImage.pixel(0, 0) & 0xFFFFFF, 6, 16, QChar(u'0')), R);
  }
  void TileDrawGraphic(const QImage&, const TRect&, int, int) override {}

private:
  // In Qt the left factor of a product is applied first: the window origin is subtracted, then the
  // world transform acts on the result. Swapping the factors would leave the origin unscaled under
  // a scaling transform.
  QTransform Map() const { return QTransform::fromTranslate(-FWindowOrg.X, -FWindowOrg.Y) * FWorldTransform; }
  // QRect::right() is the last point itself, not one past it, so the TRect built here is as wide
  // as the distance between the outermost points. Points from x = 1 to x = 10 give a width of 9,
  // as in "Polyline3 1,1 9x9".
  static TRect Bounds(const QPolygon& APoints)
  {
    const QRect r = APoints.boundingRect();
    return TRect(r.left(), r.top(), r.right(), r.bottom());
  }
  void Note(const QString& AWhat, const TRect& R, TColor AColor = clNone, int AWidth = -1)
  {
    const QRectF r = Map().mapRect(QRectF(R.Left, R.Top, R.Width(), R.Height()));
    QString line = QStringLiteral("%1 %2,%3 %4x%5").arg(AWhat).arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
    // A call without a colour leaves the colour out, except for a frame. There the value is
    // printed even when it is clNone, so a rectangle drawn without a pen can be told from one with
    // a black pen. A width of -1 means the call has none; 0 is printed.
    if (AColor != clNone || AWhat == QLatin1String("Frame")) line += QStringLiteral(" color %1").arg(quint32(AColor), 0, 16);
    if (AWidth >= 0) line += QStringLiteral(" width %1").arg(AWidth);
    Log << line;
  }
};

using TBuild = std::function<void(ThxEMFWriter&)>;

// Plays a 100 x 100 metafile built by ABuild into R on a logging canvas.
QStringList Play(const TBuild& ABuild, const TRect& R = TRect(0, 0, 100, 100), int* ADamaged = nullptr)
{
  ThxEMFWriter writer(100, 100);
  ABuild(writer);
  TEmfLogCanvas canvas;
  // The result is the number of records skipped as damaged, or -1 when the bytes are no usable
  // metafile. The playback must also pair its SaveState and RestoreState calls, which is checked
  // for every build that goes through here.
  const int damaged = hxPSPDFDrawMetaFile(canvas, writer.Finish(), R);
  if (ADamaged) *ADamaged = damaged;
  EXPECT_EQ(canvas.Saved, 0) << "the canvas's state comes back";
  // The target's clip is the first line; what the records drew follows.
  QStringList log = canvas.Log;
  // One line at most is removed, and the space after "Clip" keeps a leading "ClipRegion" line. A
  // clip rectangle set by a record follows the target's own and so stays in the result.
  if (!log.isEmpty() && log.front().startsWith(QLatin1String("Clip "))) log.removeFirst();
  return log;
}

// Packs the values as 32-bit little-endian words, the byte order of metafiles, whatever the host's
// order is. Negative numbers have to be given as their unsigned bit pattern.
QByteArray Fields(std::initializer_list<quint32> AFields)
{
  QByteArray data;
  for (quint32 v : AFields) {
    char b[4];
    qToLittleEndian(v, b);
    data.append(b, 4);
  }
  return data;
}

// A rectangle with a red solid brush and a blue pen of width 1.
void RedBoxTools(ThxEMFWriter& W)
{
  // Handles 1 and 2 are taken from here on. Builds that add objects afterwards use 3 or 4; using 1
  // or 2 again would replace the brush or the pen.
  W.CreateBrush(1, clRed);
  W.CreatePen(2, clBlue, 1);
  W.SelectObject(1);
  W.SelectObject(2);
}

// The default target has the size of the metafile that Play() makes, so a case that names none is
// played at scale 1 and its expected numbers are those of its records.
struct TCase {
  const char* Name;
  TBuild Build;
  QStringList Expected;
  TRect Target = TRect(0, 0, 100, 100);
};

// Each case plays a small metafile and compares the whole log, so an extra call fails a case just
// as a lost one does. Colours are printed in hex with red in the lowest byte: clRed is ff, clBlue
// is ff0000, green is ff00.
TEST(PDFMetaFile, RecordsBecomeCanvasCalls)
{
  // The top bit of a handle marks a stock object and the low bits are its index, so it can be
  // selected without a create record.
  const quint32 stock = 0x80000000u;
  const std::vector<TCase> cases = {
    {"a rectangle in a target twice as wide is twice as large",
     [](ThxEMFWriter& W) { RedBoxTools(W); W.Rectangle(TRect(10, 10, 20, 20)); },
     {"Fill 20,20 20x20 color ff", "Frame 20,20 20x20 color ff0000 width 2"},
     TRect(0, 0, 200, 200)},
    {"the target's place moves the drawing",
     [](ThxEMFWriter& W) { RedBoxTools(W); W.Rectangle(TRect(10, 10, 20, 20)); },
     {"Fill 60,40 10x10 color ff", "Frame 60,40 10x10 color ff0000 width 1"},
     TRect(50, 30, 150, 130)},
    {"stock object 5 leaves rectangles unfilled, stock object 8 gives frames no colour",
     [stock](ThxEMFWriter& W) {
       RedBoxTools(W);
       // Indexes 5 and 0 replace the brush, index 8 the pen. The first rectangle thus keeps its
       // blue frame and has no fill; the second has the white fill of stock object 0 and a frame
       // without a colour.
       W.SelectObject(stock | 5);
       W.Rectangle(TRect(0, 0, 10, 10));
       W.SelectObject(stock | 0);
       W.SelectObject(stock | 8);
       W.Rectangle(TRect(0, 0, 10, 10));
     },
     {"Frame 0,0 10x10 color ff0000 width 1", "Fill 0,0 10x10 color ffffff", "Frame 0,0 10x10 color 1fffffff width 1"}},
    {"a window origin set before the extents scales by them; a viewport origin is in device units",
     [](ThxEMFWriter& W) {
       RedBoxTools(W);
       W.Record(hxEMR::SetMapMode, {8});
       W.Record(hxEMR::SetViewportExtEx, {100, 100});
       // The origin comes before the window extents on purpose: it has to be kept unscaled until a
       // rectangle is drawn. The final scale is 100 / 50 = 2, so x = 200 becomes (200 - 200) * 2 +
       // 10 = 10 and the sides of 10 become 20. The viewport origin of 10 is added after scaling,
       // and the pen of 1 becomes 2.
       W.Record(hxEMR::SetWindowOrgEx, {200, 300});
       W.Record(hxEMR::SetWindowExtEx, {50, 50});
       W.Record(hxEMR::SetViewportOrgEx, {10, 5});
       W.Rectangle(TRect(200, 300, 210, 310));
     },
     {"Fill 10,5 20x20 color ff", "Frame 10,5 20x20 color ff0000 width 2"}},
    {"MODIFYWORLDTRANSFORM mode 1 resets whatever transform it carries",
     [](ThxEMFWriter& W) {
       RedBoxTools(W);
       W.SetWorldTransform(QTransform::fromScale(2, 2));
       W.Rectangle(TRect(10, 10, 20, 20));
       // The factor 3 must not show: mode 1 goes back to the identity, and the rectangle returns
       // to 10,10 with sides of 10. Multiplying instead would give 60,60.
       W.ModifyWorldTransform(QTransform::fromScale(3, 3), 1);
       W.Rectangle(TRect(10, 10, 20, 20));
     },
     {"Fill 20,20 20x20 color ff", "Frame 20,20 20x20 color ff0000 width 1", "Fill 10,10 10x10 color ff",
      "Frame 10,10 10x10 color ff0000 width 1"}},
    {"MODIFYWORLDTRANSFORM mode 3 applies the record after the transform",
     [](ThxEMFWriter& W) {
       RedBoxTools(W);
       W.SetWorldTransform(QTransform::fromScale(2, 2));
       // The order of the two steps is visible in x: 10 * 2 + 5 = 25. With the translation first
       // it would be (10 + 5) * 2 = 30.
       W.ModifyWorldTransform(QTransform::fromTranslate(5, 0), 3);
       W.Rectangle(TRect(10, 10, 20, 20));
     },
     {"Fill 25,20 20x20 color ff", "Frame 25,20 20x20 color ff0000 width 1"}},
    {"a pattern-copy BITBLT without bits fills with the brush, or the text colour for a clear brush",
     [stock](ThxEMFWriter& W) {
       RedBoxTools(W);
       W.Record(hxEMR::SetTextColor, {0x00FF00});
       // After the four bounds fields come the destination 5,6 and its size 7x8, then the raster
       // operation. The zeros at the end are the offsets and sizes of the source bitmap, so there
       // is none and the brush has to supply the colour.
       const std::initializer_list<quint32> blt = {0, 0, 0, 0, 5, 6, 7, 8, 0xF00021, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
       W.Record(hxEMR::BitBlt, blt);
       W.SelectObject(stock | 5);
       // The same record again, now with the clear brush: the fill takes the green text colour set
       // above instead of red.
       W.Record(hxEMR::BitBlt, blt);
     },
     {"Fill 5,6 7x8 color ff", "Fill 5,6 7x8 color ff00"}},
    {"POLYLINETO, POLYBEZIER outside a path, ARC and CHORD are drawn",
     [](ThxEMFWriter& W) {
       RedBoxTools(W);
       W.MoveTo(TPoint(1, 1));
       // The line starts at the current point, so MoveTo plus two points makes a polyline of
       // three.
       W.Polyline16(hxEMR::PolylineTo16, QPolygon({QPoint(10, 1), QPoint(10, 10)}));
       // Both control points lie at y = 30, but the curve reaches only three quarters of that,
       // 22.5 at its middle, which rounds to the height of 23 in the log.
       W.Polyline16(hxEMR::PolyBezier16, QPolygon({QPoint(0, 0), QPoint(0, 30), QPoint(30, 30), QPoint(30, 0)}));
       // The last four fields are the start and end points, here the right and left ends of the
       // box's middle. Running counterclockwise between them gives the upper half, 40 wide and 20
       // high. The chord below uses the same points, but is filled first and then outlined with
       // the pen.
       W.Record(hxEMR::Arc, {0, 0, 40, 40, 40, 20, 0, 20});
       W.Record(hxEMR::Chord, {0, 0, 40, 40, 40, 20, 0, 20});
     },
     {"Polyline3 1,1 9x9 color ff0000 width 1", "Polyline+ 0,0 30x23 color ff0000 width 1",
      "Polyline+ 0,0 40x20 color ff0000 width 1", "Polygon 0,0 40x20 color ff width 0", "Polyline+ 0,0 40x20 color ff0000 width 1"}},
    {"STROKEPATH and STROKEANDFILLPATH draw their path; FILLPATH only fills",
     [](ThxEMFWriter& W) {
       RedBoxTools(W);
       // Between BeginPath and EndPath the rectangle is collected and logs nothing; the closing
       // record decides what is drawn. Each round builds its path anew because each closing record
       // needs its own. The polyline has five points: the four corners and the first one again.
       for (quint32 type : {hxEMR::StrokePath, hxEMR::StrokeAndFillPath, hxEMR::FillPath}) {
         W.Record(hxEMR::BeginPath, {});
         W.Rectangle(TRect(10, 10, 30, 20));
         W.Record(hxEMR::EndPath, {});
         W.Record(type, {0, 0, 0, 0});
       }
     },
     {"Polyline5 10,10 20x10 color ff0000 width 1", "FillRegion 10,10 20x10 color ff",
      "Polyline5 10,10 20x10 color ff0000 width 1", "FillRegion 10,10 20x10 color ff"}},
    {"RESTOREDC without SAVEDC does nothing; SAVEDC and RESTOREDC bring the brush back",
     [](ThxEMFWriter& W) {
       RedBoxTools(W);
       // This first restore finds nothing saved and must leave the red brush selected. Further
       // down, the restore after SaveDC discards the yellow brush, and the one after it again has
       // nothing to take back.
       W.Record(hxEMR::RestoreDC, {quint32(-1)});
       W.Record(hxEMR::SaveDC, {});
       W.CreateBrush(3, clYellow);
       W.SelectObject(3);
       W.Record(hxEMR::RestoreDC, {quint32(-1)});
       W.Record(hxEMR::RestoreDC, {quint32(-1)});
       W.Rectangle(TRect(0, 0, 10, 10));
     },
     {"Fill 0,0 10x10 color ff", "Frame 0,0 10x10 color ff0000 width 1"}},
    {"clip records: rectangles, a path and region data, each back from the target's clip",
     [](ThxEMFWriter& W) {
       W.Record(hxEMR::IntersectClipRect, {10, 10, 50, 50});
       W.Record(hxEMR::BeginPath, {});
       W.Ellipse(TRect(0, 0, 20, 20));
       W.Record(hxEMR::EndPath, {});
       W.Record(hxEMR::SelectClipPath, {5});
       // EXTSELECTCLIPRGN: data size, mode, RGNDATA of one rectangle.
       W.Record(hxEMR::ExtSelectClipRgn, {48, 5, 32, 1, 1, 16, 0, 0, 0, 0, 30, 30, 40, 45});
     },
     {"Clip 10,10 40x40", "ClipRegion 0,1 20x19", "ClipRegion 30,30 10x15"}},
    {"map mode 8 scales by viewport over window; pens scale with it",
     [](ThxEMFWriter& W) {
       RedBoxTools(W);
       W.Record(hxEMR::SetMapMode, {8});
       // 1000 window units cover 100 viewport units, a scale of 0.1. With the origin at 100, x =
       // 200 becomes (200 - 100) * 0.1 = 10, the sides of 100 become 10 and the pen of 30 becomes
       // 3.
       W.Record(hxEMR::SetWindowExtEx, {1000, 1000});
       W.Record(hxEMR::SetViewportExtEx, {100, 100});
       W.Record(hxEMR::SetWindowOrgEx, {100, 0});
       W.CreatePen(4, clBlue, 30);
       W.SelectObject(4);
       W.Rectangle(TRect(200, 100, 300, 200));
     },
     {"Fill 10,10 10x10 color ff", "Frame 10,10 10x10 color ff0000 width 3"}},
    {"a null pen style draws no frame",
     [](ThxEMFWriter& W) {
       // The last argument is the pen style. No brush is selected in this case, so the white fill
       // in the expected lines is the one a playback starts with.
       W.CreatePen(2, clBlue, 1, 5);
       W.SelectObject(2);
       W.Rectangle(TRect(0, 0, 10, 10));
     },
     {"Fill 0,0 10x10 color ffffff", "Frame 0,0 10x10 color 1fffffff width 1"}},
    {"a 2 x 1 bitmap stretched into its destination",
     [](ThxEMFWriter& W) {
       QImage image(2, 1, QImage::Format_RGB32);
       image.setPixel(0, 0, qRgb(0x12, 0x34, 0x56));
       image.setPixel(1, 0, qRgb(0, 0, 0));
       W.StretchDIBits(TRect(10, 20, 30, 30), image);
     },
     {"Image 2x1 123456 10,20 20x10"}},
  };
  for (const TCase& c : cases) {
    // -2 is neither a count nor the -1 of a rejected file, so a playback that left the variable
    // alone would fail the check below.
    int damaged = -2;
    EXPECT_EQ(Play(c.Build, c.Target, &damaged), c.Expected) << c.Name;
    EXPECT_EQ(damaged, 0) << c.Name;
  }
}

TEST(PDFMetaFile, TextRunsJoinAlignAndMapGlyphs)
{
  // Keeps the text lines and drops whatever else the playback logs, so the checks below can count
  // texts.
  auto texts = [](const TBuild& ABuild) {
    QStringList lines;
    for (const QString& line : Play(ABuild))
      if (line.startsWith(QLatin1String("Text"))) lines << line;
    return lines;
  };
  auto font = [](ThxEMFWriter& W) {
    W.CreateFont(1, QStringLiteral("DejaVu Sans"), -10);
    W.SelectObject(1);
  };
  // Two runs with the same font on one line: a gap of one unit joins them, two units keep them apart.
  for (int gap : {1, 2}) {
    const QStringList lines = texts([&](ThxEMFWriter& W) {
      font(W);
      // The last argument is the advance of each character, so two letters from x = 10 end at 30.
      // A second run at 31 is joined to the first: from 10 to 51 is 41, and one extra unit makes
      // the logged 42. At 32 the runs stay apart, with 20 + 1 = 21 each.
      W.ExtTextOutW(TRect(10, 10, 30, 20), TPoint(10, 10), QStringLiteral("ab"), 10);
      W.ExtTextOutW(TRect(30 + gap, 10, 50 + gap, 20), TPoint(30 + gap, 10), QStringLiteral("cd"), 10);
    });
    if (gap == 1)
      EXPECT_EQ(lines, QStringList{QStringLiteral("Text abcd at 10,10 width 42 color 0")});
    else
      EXPECT_EQ(lines, (QStringList{QStringLiteral("Text ab at 10,10 width 21 color 0"), QStringLiteral("Text cd at 32,10 width 21 color 0")}));
  }
  // Right-aligned text ends at its reference point, centred text is centred on it; without bounds too.
  for (auto [align, left] : {std::pair{2u, 40}, std::pair{6u, 50}}) {
    for (bool bounds : {true, false}) {
      const QStringList lines = texts([&](ThxEMFWriter& W) {
        font(W);
        W.Record(hxEMR::SetTextAlign, {align});
        W.Record(hxEMR::SetTextColor, {0x0000FF});
        // The rectangle 0,0,-1,-1 is empty, so the width has to come from the advances: 2 * 10 =
        // 20. Right-aligned at 60 the text starts at 40, centred at 60 - 10 = 50. With real bounds
        // the result must be the same.
        W.ExtTextOutW(bounds ? TRect(40, 10, 60, 20) : TRect(0, 0, -1, -1), TPoint(60, 10), QStringLiteral("xy"), 10);
      });
      // Asserted rather than expected, because lines[0] is read next and an empty list would crash
      // the test program.
      ASSERT_EQ(lines.size(), 1);
      EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Text xy at %1,10").arg(left))) << lines[0].toStdString() << " align " << align;
      EXPECT_TRUE(lines[0].endsWith(QLatin1String("color ff")));
    }
  }
  // Baseline and bottom alignment put the baseline or the bottom of the text at the reference
  // point, from the font's metrics, whatever the bounds say (here: bounds that start at the baseline).
  ThxCanvasFont measured;
  // The same face and height as the font helper above. The expected positions come from the
  // metrics of the font in use, so the test does not depend on a particular font file.
  measured.Name = QStringLiteral("DejaVu Sans");
  measured.SetHeight(-10);
  const hxFontDescription description = measured.Description();
  const int ascent = hxGetFontMetrics().Ascent(description), descent = hxGetFontMetrics().Descent(description);
  for (auto [align, top] : {std::pair{24u, 50 - ascent}, std::pair{8u, 50 - ascent - descent}}) {
    const QStringList lines = texts([&](ThxEMFWriter& W) {
      font(W);
      W.Record(hxEMR::SetTextAlign, {align});
      W.ExtTextOutW(TRect(10, 50, 30, 60), TPoint(10, 50), QStringLiteral("gh"), 10);
    });
    ASSERT_EQ(lines.size(), 1);
    // The space after the number is part of the comparison, so a top of 4 cannot pass as the start
    // of 40. Bounds starting at y = 50 would suggest a top of 50; the baseline case must instead
    // give 50 minus the ascent, the bottom case also minus the descent.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Text gh at 10,%1 ").arg(top))) << lines[0].toStdString() << " align " << align;
  }
  // Glyph indexes (option 0x10) are turned back into the characters they show.
  QFont qfont(QStringLiteral("DejaVu Sans"));
  // Glyph indexes belong to the face and not to a size, so 100 pixels here match the text of
  // height 10 played below.
  qfont.setPixelSize(100);
  const QList<quint32> glyphs = QRawFont::fromFont(qfont).glyphIndexesForString(QStringLiteral("Hi"));
  ASSERT_EQ(glyphs.size(), 2);
  const QStringList lines = texts([&](ThxEMFWriter& W) {
    font(W);
    // Each index is stored in the place of a UTF-16 character, as the option tells the player. The
    // indexes must fit into 16 bits, and the assertion above makes sure that there are two.
    W.ExtTextOutW(TRect(0, 0, 20, 10), TPoint(0, 0), QString(QChar(ushort(glyphs[0]))) + QChar(ushort(glyphs[1])), 10, 0x10);
  });
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith(QLatin1String("Text Hi "))) << lines[0].toStdString();
  // ANSI texts read in the code page of their font's character set.
  for (auto [charset, expected] : {std::pair{204, QStringLiteral("При")}, std::pair{238, QStringLiteral("Ďđč")}, std::pair{0, QStringLiteral("Ïðè")}}) {
    const QStringList ansi = texts([&](ThxEMFWriter& W) {
      // The bytes are the same in each round and only the character set changes: 204 reads them as
      // Cyrillic, 238 as Central European and 0 as Western European letters. Getting the same text
      // twice would mean the set is ignored.
      W.CreateFont(1, QStringLiteral("DejaVu Sans"), -10, false, 0, charset);
      W.SelectObject(1);
      W.ExtTextOutA(TRect(0, 0, 30, 10), TPoint(0, 0), QByteArray("\xCF\xF0\xE8"), 10);
    });
    ASSERT_EQ(ansi.size(), 1);
    EXPECT_TRUE(ansi[0].startsWith(QStringLiteral("Text ") + expected + QLatin1Char(' '))) << ansi[0].toStdString() << " set " << charset;
  }
}

TEST(PDFMetaFile, TurnedTextTurnsAboutItsReferencePoint)
{
  // Six letters from (100, 150): level they run to the right below the point, turned by 90 degrees
  // they run upwards on its right.
  for (int escapement : {0, 900}) {
    SCOPED_TRACE(escapement);
    ThxEMFWriter writer(200, 200);
    // The escapement is in tenths of a degree, so 900 is a quarter turn.
    writer.CreateFont(1, QStringLiteral("DejaVu Sans"), -20, false, escapement);
    writer.SelectObject(1);
    // A transparent background keeps the box behind the letters out of the ink measured below.
    writer.Record(hxEMR::SetBkMode, {1});
    writer.ExtTextOutW(TRect(0, 0, -1, -1), TPoint(100, 150), QStringLiteral("HHHHHH"), 14);
    const QImage image = hxPSRenderMetaFile(writer.Finish(), QSize(200, 200));
    ASSERT_FALSE(image.isNull());
    // Starts as a null rectangle, which takes on the first pixel joined to it and then grows.
    // Pixels of alpha 128 or less are left out, so faint smoothed edges do not widen the box.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) > 128) ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty());
    if (escapement == 0) {
      // Six letters with an advance of 14 are about 84 long and at most about 20 high, so a factor
      // of 3 tells the directions apart without depending on exact glyph shapes. The left limit of
      // 99 gives one pixel of play around x = 100.
      EXPECT_GT(ink.width(), 3 * ink.height());
      EXPECT_GE(ink.left(), 99);
      EXPECT_GE(ink.top(), 150);
    } else {
      EXPECT_GT(ink.height(), 3 * ink.width());
      EXPECT_GE(ink.left(), 99) << "right of the point";
      EXPECT_LT(ink.right(), 130);
      EXPECT_LE(ink.bottom(), 151) << "above the point";
      // Running upwards from 150, 84 pixels of text end near y = 66, well past 100. Text turned
      // the other way would lie below the point and fail here and in the check on the bottom.
      EXPECT_LT(ink.top(), 100);
    }
  }
}

TEST(PDFMetaFile, HatchedBrushesDrawTheirLinesOverTheBackgroundMode)
{
  // A 60 x 60 square with a blue hatch, on a yellow background (opaque mode) or none: the lines lie
  // 8 pixels (6 points) apart on the page's grid, between them the background.
  struct TCase {
    int Hatch;
    bool Opaque;
    // The values are bits that add up: 3 is rows with columns, 12 is both diagonals.
    int Lines;  // which lines: 1 rows, 2 columns, 4 falling, 8 rising diagonals
  };
  const std::vector<TCase> cases = {{0, true, 1}, {0, false, 1}, {1, true, 2}, {2, true, 4}, {3, true, 8}, {4, true, 3}, {5, false, 12}};
  for (const TCase& c : cases) {
    // Packs the case into one number for failure messages: 41 is hatch 4 in opaque mode, 50 is
    // hatch 5 without a background.
    SCOPED_TRACE(c.Hatch * 10 + c.Opaque);
    ThxEMFWriter writer(100, 100);
    writer.Record(hxEMR::CreateBrushIndirect, {1, 2, 0xFF0000, quint32(c.Hatch)});
    writer.SelectObject(1);
    writer.Record(hxEMR::SelectObject, {0x80000008u});  // no pen
    writer.Record(hxEMR::SetBkColor, {0x00FFFF});
    // Mode 2 paints the background colour between the lines, mode 1 leaves it out. In mode 1 the
    // pixels between the lines must stay fully transparent, which is the 0u compared below.
    writer.Record(hxEMR::SetBkMode, {c.Opaque ? 2u : 1u});
    writer.Rectangle(TRect(20, 20, 80, 80));
    const QImage image = hxPSRenderMetaFile(writer.Finish(), QSize(100, 100));
    ASSERT_FALSE(image.isNull());
    int blue = 0, background = 0, other = 0;
    QSet<int> rows, columns, falling, rising;
    // Stays one pixel inside the square on every side, which gives 58 x 58 pixels that must be
    // either hatch or background.
    for (int y = 21; y < 79; ++y)
      for (int x = 21; x < 79; ++x) {
        const QRgb p = image.pixel(x, y);
        if (p == qRgb(0, 0, 255)) {
          ++blue;
          rows << y % 8;
          columns << x % 8;
          // y - x can be as low as 21 - 78 = -57, and % would then give negative remainders.
          // Adding 800, a multiple of 8, makes the sum positive without changing the residue.
          falling << (y - x + 800) % 8;
          rising << (x + y) % 8;
        } else if (p == (c.Opaque ? qRgb(255, 255, 0) : 0u)) {
          ++background;
        } else {
          ++other;
        }
      }
    // One row across the area alone has 58 blue pixels, so more than 50 means at least a line was
    // drawn. The background must cover more than half of the 3364 pixels. No other colour may
    // occur, so blended edges would fail too.
    EXPECT_GT(blue, 50);
    EXPECT_GT(background, 58 * 58 / 2);
    EXPECT_EQ(other, 0);
    // A single family of lines falls on one residue; crossed ones on more.
    if (c.Lines == 1) EXPECT_EQ(rows.size(), 1);
    if (c.Lines == 2) EXPECT_EQ(columns.size(), 1);
    if (c.Lines == 4) EXPECT_LE(falling.size(), 2);
    if (c.Lines == 8) EXPECT_LE(rising.size(), 2);
    // With crossed lines the columns put a blue pixel into every row, so all eight row residues
    // turn up although the rows themselves fall on one.
    if (c.Lines == 3) EXPECT_EQ(rows.size(), 8);
    EXPECT_EQ(image.pixel(10, 48), 0u) << "nothing outside the square";
  }
  // In the PDF: one shared tiling pattern of the hatch, filled over the square.
  ThxEMFWriter writer(100, 100);
  writer.Record(hxEMR::CreateBrushIndirect, {1, 2, 0xFF0000, 4});
  writer.SelectObject(1);
  writer.Rectangle(TRect(20, 20, 80, 80));
  writer.Rectangle(TRect(20, 20, 40, 40));
  ThxPSPDFFile file;
  ThxPSPDFPage* page = file.AddPage();
  {
    ThxPSPDFReportRenderCanvas canvas(file, *page);
    // Maps 816 x 1056 units onto a page of 612 x 792 points, a factor of 0.75, so a hatch of 8
    // units becomes the 6-point cell expected in the pattern below.
    canvas.SetCanvasExts(TPoint(816, 1056), TRect(0, 0, 612, 792));
    EXPECT_EQ(hxPSPDFDrawMetaFile(canvas, writer.Finish(), TRect(96, 96, 196, 196)), 0);
  }
  const QString content = QString::fromLatin1(page->Content().Data());
  // Two rectangles use the pattern twice, but the list holds one entry: a second use of the same
  // hatch has to find the existing pattern rather than add a copy.
  EXPECT_EQ(content.count(QStringLiteral("/Pattern0 scn")), 2) << content.toStdString();
  ASSERT_EQ(file.Catalog().Resources().PatternList().Count(), 1);
  EXPECT_EQ(file.Catalog().Resources().PatternList().Items(0)->ContentData(),
            "0.5 w 0.0000 0.0000 1.0000  RG 0.0000 3.0000 m 6.0000 3.0000 l 3.0000 0.0000 m 3.0000 6.0000 l S");
}

TEST(PDFMetaFile, APictureWhoseFrameStartsElsewhereLandsOnItsTarget)
{
  // The frame of a 100 x 100 picture moved to (300, -600) pixels (0.01 mm at 96 pixels per inch):
  // its corner is what lands on the target's corner.
  ThxEMFWriter writer(100, 100);
  RedBoxTools(writer);
  // Lies 10 units right of and below the corner (300, -600) given to the header below, and so must
  // land at 10,10 of the target.
  writer.Rectangle(TRect(310, -590, 320, -580));
  QByteArray emf = writer.Finish();
  const double mm = 2540.0 / 96;
  // The first four values are the bounds in pixels, whose right and bottom are inclusive: 300 + 99
  // = 399. The other four are the frame in hundredths of a millimetre, where 300 pixels are 300 *
  // 2540 / 96, cut to 7937.
  const qint32 header[] = {300, -600, 399, -501, int(300 * mm), int(-600 * mm), int(399 * mm), int(-501 * mm)};
  // The header starts with two 4-byte fields, type and size, so the bounds begin at byte 8 and the
  // frame follows directly at byte 24.
  for (int i = 0; i < 8; ++i) qToLittleEndian<qint32>(header[i], emf.data() + 8 + 4 * i);
  TEmfLogCanvas canvas;
  EXPECT_EQ(hxPSPDFDrawMetaFile(canvas, emf, TRect(0, 0, 100, 100)), 0);
  // Looks for the line instead of comparing the log, because this canvas is not run through Play()
  // and the log also has the target's clip and the frame.
  EXPECT_TRUE(canvas.Log.contains(QStringLiteral("Fill 10,10 10x10 color ff"))) << canvas.Log.join(QLatin1Char('\n')).toStdString();
}

TEST(PDFMetaFile, RoundRectanglesPiesAndArcsStayCurves)
{
  // A round rectangle with corners of radius 20, a pie and an arc, red on blue.
  auto build = [](ThxEMFWriter& W) {
    RedBoxTools(W);
    // The last two fields are the full width and height of the corner ellipse, so 40 means a
    // radius of 20.
    W.Record(hxEMR::RoundRect, {10, 10, 110, 90, 40, 40});
    // Counterclockwise from the top to the right: three quarters.
    W.Record(hxEMR::Pie, {120, 10, 190, 80, 155, 10, 190, 45});
    W.Record(hxEMR::Arc, {120, 100, 190, 190, 190, 145, 120, 145});
  };
  ThxEMFWriter writer(200, 200);
  build(writer);
  const QByteArray emf = writer.Finish();
  // In the PDF: Bézier segments, no polygon of many corners.
  ThxPSPDFFile file;
  ThxPSPDFPage* page = file.AddPage();
  {
    ThxPSPDFReportRenderCanvas canvas(file, *page);
    canvas.SetCanvasExts(TPoint(816, 1056), TRect(0, 0, 612, 792));
    EXPECT_EQ(hxPSPDFDrawMetaFile(canvas, emf, TRect(96, 96, 296, 296)), 0);
  }
  const QString content = QString::fromLatin1(page->Content().Data());
  // The sum is four corners each for the fill and for the frame's outer and inner outline, three
  // quarters for the pie and two for the arc: 17 curves at least.
  EXPECT_GE(content.count(QStringLiteral(" c ")), 4 + 4 + 4 + 3 + 2) << "the round rectangle's fill and its frame's two outlines";
  EXPECT_LT(content.count(QStringLiteral(" l ")), 24) << "curves are not flattened";
  QTemporaryDir dir;
  hxExpectQpdfClean(hxWritePdf(dir, QStringLiteral("curves.pdf"), file.SaveToBytes()));
  // On the painter canvas: the round corner leaves the box's corner empty, the pie is a quarter
  // missing (upper right), the arc is only a line.
  const QImage image = hxPSRenderMetaFile(emf, QSize(200, 200));
  ASSERT_FALSE(image.isNull());
  // The corner's centre is (30, 30) with a radius of 20. The pixel (12, 12) is about 25 away from
  // it and must stay empty, while (30, 30) itself is filled.
  EXPECT_EQ(qAlpha(image.pixel(12, 12)), 0);
  EXPECT_EQ(image.pixel(30, 30), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(60, 50), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(140, 55), qRgb(255, 0, 0)) << "the pie's lower left";
  EXPECT_EQ(qAlpha(image.pixel(170, 25)), 0) << "the pie's upper right is cut out";
  EXPECT_EQ(qAlpha(image.pixel(155, 165)), 0) << "an arc is not filled";
}

TEST(PDFMetaFile, RunLengthBitmapsAreDecoded)
{
  // A 4 x 2 bitmap of three colours: the bottom row a run of green, the top row a literal stretch
  // red, green, blue, red.
  auto info = [](int ABits, int ACompression, int ABitsSize) {
    // A positive height of 2 means the rows are stored from the bottom up. The bit depth sits in
    // the upper half of the word whose lower half is the plane count, and 3 is the number of
    // palette entries appended below.
    QByteArray data = Fields({40, 4, 2, quint32(1 | (ABits << 16)), quint32(ACompression), quint32(ABitsSize), 0, 0, 3, 0});
    return data + Fields({0x00FF0000u, 0x0000FF00u, 0x000000FFu});  // red, green, blue
  };
  // The lengths are given explicitly because the data contains zero bytes; a QByteArray built from
  // the pointer alone would end at the first of them.
  const QByteArray rle8("\x04\x01\x00\x00\x00\x04\x00\x01\x02\x00\x00\x01", 12);
  const QByteArray rle4("\x04\x11\x00\x00\x00\x04\x01\x20\x00\x01", 10);
  for (auto [bits, compression, data] : {std::tuple{8, 1, rle8}, std::tuple{4, 2, rle4}}) {
    SCOPED_TRACE(bits);
    ThxEMFWriter writer(40, 20);
    writer.StretchDIBits(TRect(0, 0, 40, 20), QSize(4, 2), info(bits, compression, int(data.size())), data);
    const QImage image = hxPSRenderMetaFile(writer.Finish(), QSize(40, 20));
    ASSERT_FALSE(image.isNull());
    // Names a pixel by its strong channel and returns '?' for a mixture, so a blended or wrong
    // colour shows up in the compared string.
    auto dominant = [&](int X, int Y) {
      const QRgb c = image.pixel(X, Y);
      return qRed(c) > 180 && qGreen(c) < 80 && qBlue(c) < 80 ? 'r' : qGreen(c) > 180 && qRed(c) < 80 && qBlue(c) < 80 ? 'g'
             : qBlue(c) > 180 && qRed(c) < 80 && qGreen(c) < 80 ? 'b' : '?';
    };
    // Every bitmap pixel is stretched to 10 x 10, so x = 5, 15, 25 and 35 are the middles of the
    // four columns, away from borders where scaling may mix colours. Rows 5 and 15 do the same for
    // the two lines.
    auto row = [&](int Y) { return std::string{dominant(5, Y), dominant(15, Y), dominant(25, Y), dominant(35, Y)}; };
    EXPECT_EQ(row(5), "rgbr");
    EXPECT_EQ(row(15), "gggg");
  }
}

TEST(PDFMetaFile, DamagedRecordsAreSkippedAndCounted)
{
  // Each case adds one damaged record between two good rectangles: both rectangles are drawn and
  // the damaged record is counted once.
  const std::vector<std::pair<const char*, TBuild>> cases = {
    {"a polygon that claims more points than it holds", [](ThxEMFWriter& W) { W.Record(hxEMR::Polygon16, {0, 0, 0, 0, 1000, 0x00010001}); }},
    {"a poly-polygon whose counts exceed its total", [](ThxEMFWriter& W) { W.Record(hxEMR::PolyPolygon16, {0, 0, 0, 0, 2, 2, 5, 5, 0, 0}); }},
    {"a rectangle cut short", [](ThxEMFWriter& W) { W.Record(hxEMR::Rectangle, {1, 2}); }},
    {"region data with too many rectangles", [](ThxEMFWriter& W) { W.Record(hxEMR::ExtSelectClipRgn, {48, 5, 32, 1, 9, 144, 0, 0, 0, 0, 1, 1, 2, 2}); }},
    {"a bitmap whose bits are short",
     [](ThxEMFWriter& W) {
       // Offsets count from the start of the record, including its 8 bytes of type and size: 8 +
       // 18 * 4 = 80 for the bitmap header and 80 + 40 = 120 for the bits. A 24-bit row of 100
       // pixels takes 300 bytes, so 30000 are needed where 4 are present.
       QByteArray payload = Fields({0, 0, 9, 9, 0, 0, 0, 0, 100, 100, 80, 40, 120, 4, 0, 0xCC0020, 10, 10});
       payload += Fields({40, 100, 100, 1 | (24 << 16), 0, 0, 0, 0, 0, 0});
       payload += QByteArray(4, '\0');
       W.Record(hxEMR::StretchDIBits, payload);
     }},
    {"a bitmap too large to make",
     [](ThxEMFWriter& W) {
       // 100000 rows of 300000 bytes are 30 thousand million bytes, which does not fit into 32
       // bits. The size must be refused before it is used, not wrapped round to a small number.
       QByteArray payload = Fields({0, 0, 9, 9, 0, 0, 0, 0, 100000, 100000, 80, 40, 120, 4, 0, 0xCC0020, 10, 10});
       payload += Fields({40, 100000, 100000, 1 | (24 << 16), 0, 0, 0, 0, 0, 0, 0});
       W.Record(hxEMR::StretchDIBits, payload);
     }},
    {"text whose string lies outside the record", [](ThxEMFWriter& W) {
       // The string's offset of 5000 lies far past the end of this short record, so its five
       // characters must not be read.
       W.Record(hxEMR::ExtTextOutW, {0, 0, 10, 10, 1, 0, 0, 0, 0, 5, 5000, 0, 0, 0, 0, 0, 0});
     }},
    {"a transform that is not a number", [](ThxEMFWriter& W) { W.Record(hxEMR::SetWorldTransform, {0x7FC00000, 0, 0, 0x3F800000, 0, 0}); }},
  };
  for (const auto& [name, damage] : cases) {
    int damaged = -2;
    const QStringList log = Play(
      [&](ThxEMFWriter& W) {
        RedBoxTools(W);
        W.Rectangle(TRect(0, 0, 10, 10));
        damage(W);
        // Appears in the log only if the player goes on at the next record by the size of the
        // damaged one.
        W.Rectangle(TRect(20, 20, 30, 30));
      },
      TRect(0, 0, 100, 100), &damaged);
    EXPECT_EQ(damaged, 1) << name;
    EXPECT_EQ(log.filter(QStringLiteral("Fill ")).size(), 2) << name << ": " << log.join(u'|').toStdString();
  }

  // A record whose size runs past the end stops the playback there (and counts); a file that is no
  // metafile, or a header cut short, draws nothing.
  ThxEMFWriter writer(100, 100);
  RedBoxTools(writer);
  writer.Rectangle(TRect(0, 0, 10, 10));
  QByteArray data = writer.Finish();
  // The last 20 bytes, the closing record, are replaced by a rectangle that claims 4000 bytes but
  // has 16. Its size cannot be used to find a next record, so the playback has to end there.
  QByteArray cut = data.left(data.size() - 20) + Fields({hxEMR::Rectangle, 4000, 0, 0});
  TEmfLogCanvas canvas;
  EXPECT_EQ(hxPSPDFDrawMetaFile(canvas, cut, TRect(0, 0, 100, 100)), 1);
  EXPECT_EQ(canvas.Log.filter(QStringLiteral("Fill ")).size(), 1);
  // 60 bytes are shorter than a metafile header, 200 letters have no valid one and the empty array
  // has nothing at all. They give -1 rather than a damage count, and not even the target's clip
  // may reach the canvas.
  for (const QByteArray& bad : {data.left(60), QByteArray(200, 'x'), QByteArray()}) {
    TEmfLogCanvas empty;
    EXPECT_EQ(hxPSPDFDrawMetaFile(empty, bad, TRect(0, 0, 100, 100)), -1);
    EXPECT_TRUE(empty.Log.isEmpty());
  }
}

TEST(PDFMetaFile, APlayedMetaFileKeepsVectorsAndTextInThePDF)
{
  ThxEMFWriter writer(200, 100);
  RedBoxTools(writer);
  writer.Rectangle(TRect(10, 10, 190, 90));
  writer.CreateFont(3, QStringLiteral("DejaVu Sans"), -16);
  writer.SelectObject(3);
  // Without this the text could bring a background box of its own, and the rectangle would not be
  // the only source of fills.
  writer.Record(hxEMR::SetBkMode, {1});
  writer.ExtTextOutW(TRect(20, 40, 120, 60), TPoint(20, 40), QStringLiteral("Metafile text"), 8);
  ThxPSPDFFile file;
  ThxPSPDFPage* page = file.AddPage();
  {
    ThxPSPDFReportRenderCanvas canvas(file, *page);
    canvas.SetCanvasExts(TPoint(816, 1056), TRect(0, 0, 612, 792));
    EXPECT_EQ(hxPSPDFDrawMetaFile(canvas, writer.Finish(), TRect(96, 96, 496, 296)), 0);
  }
  const QByteArray content = page->Content().Data();
  EXPECT_TRUE(content.contains(" re")) << "the rectangle stays a vector fill";
  EXPECT_FALSE(content.contains("/Im")) << "nothing became an image";
  QTemporaryDir dir;
  const QString name = hxWritePdf(dir, QStringLiteral("emf.pdf"), file.SaveToBytes());
  hxExpectQpdfClean(name);
  const ThxToolResult text = hxRunTool(QStringLiteral("pdftotext"), {name, QStringLiteral("-")});
  // The extraction is checked when pdftotext is installed; without it the content checks above
  // still count.
  if (text.Found) EXPECT_TRUE(text.Output.contains(QStringLiteral("Metafile text"))) << text.Output.toStdString();
}


// --- Custom drawing: what is drawn on the canvas BeginCustomDraw gives is played back in place.

struct TCustomCase {
  const char* Name;
  std::function<void(ThxPSMetaFileCanvas&)> Draw;
  QStringList Expected;
};

TEST(PDFCustomDraw, WhatIsDrawnOnTheRecordingCanvasIsPlayedInPlace)
{
  // Every case draws in the canvas's own units inside the bounds (100, 50) - (300, 150).
  ThxCanvasFont font;
  font.Name = QStringLiteral("DejaVu Sans");
  font.Size = 12;
  font.Color = clBlue;
  // Measured with the font the drawing uses, as the width depends on the installed face. The log
  // is expected to show one unit more, like the metafile texts above.
  const int textWidth = hxGetFontMetrics().TextWidth(font.Description(), QStringLiteral("Ab"));
  const std::vector<TCustomCase> cases = {
    {"fills take their own colours and the brush's comes back",
     [](ThxPSMetaFileCanvas& C) {
       C.FillRect(TRect(110, 60, 120, 70), clRed);
       C.FillRect(TRect(120, 60, 130, 70), clBlue);
       // The two fills before this and the red one after it name their colour for that call alone.
       // The last fill names none and must be lime again, not red.
       C.SetBrushColor(clLime);
       C.FillRect(TRect(130, 60, 140, 70));
       C.FillRect(TRect(140, 60, 150, 70), clRed);
       C.FillRect(TRect(150, 60, 160, 70));
     },
     {"Fill 110,60 10x10 color ff", "Fill 120,60 10x10 color ff0000", "Fill 130,60 10x10 color ff00",
      "Fill 140,60 10x10 color ff", "Fill 150,60 10x10 color ff00"}},
    {"a frame is four bands inside its rectangle",
     [](ThxPSMetaFileCanvas& C) { C.FrameRect(TRect(110, 60, 150, 80), clRed, 2); },
     {"Fill 110,60 40x2 color ff", "Fill 110,78 40x2 color ff", "Fill 110,62 2x16 color ff", "Fill 148,62 2x16 color ff"}},
    {"a clear brush leaves shapes unfilled; pens keep colour and width",
     [](ThxPSMetaFileCanvas& C) {
       C.SetBrushStyle(cbsClear);
       // The pen's colour and width are set separately, and each must survive a change of the
       // other: the line below is red and 3 wide.
       C.SetPenColor(clBlue);
       C.Rectangle(TRect(110, 60, 150, 80));
       C.SetPenWidth(3);
       C.SetPenColor(clRed);
       C.MoveTo(110, 100);
       C.LineTo(200, 100);
       C.SetBrushColor(clLime);
       // Setting a brush colour ends the clear style chosen above, so this ellipse is filled where
       // the rectangle was not.
       C.Ellipse(TRect(200, 60, 240, 80));
     },
     {"Frame 110,60 40x20 color ff0000 width 1", "Polyline2 110,100 90x0 color ff width 3", "FillEllipse 200,60 40x20 color ff00",
      "EllipseFrame 200,60 40x20 color ff width 3"}},
    {"polygons and polylines keep points beyond 16 bits; images keep their pixels",
     [](ThxPSMetaFileCanvas& C) {
       C.SetBrushColor(clRed);
       C.Polygon(QPolygon({QPoint(110, 60), QPoint(150, 60), QPoint(130, 90)}));
       // 40000 is above 32767, the largest value of a signed 16-bit coordinate, so the recording
       // has to use the records with 32-bit points. The expected width is 40000 - 110 = 39890.
       C.Polyline(QPolygon({QPoint(110, 60), QPoint(40000, 70)}));
       QImage image(4, 2, QImage::Format_RGB32);
       image.fill(qRgb(0, 0, 255));
       C.DrawImage(TRect(110, 100, 130, 110), image);
     },
     {"Polygon 110,60 40x30 color ff width 1", "Polyline2 110,60 39890x10 color 0 width 1", "Image 4x2 0000ff 110,100 20x10"}},
    {"a text keeps its place and takes the font's colour",
     [](ThxPSMetaFileCanvas& C) { C.TextOut(110, 60, QStringLiteral("Ab")); },
     {QStringLiteral("Text Ab at 110,60 width %1 color ff0000").arg(textWidth + 1)}},
  };
  for (const TCustomCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEmfLogCanvas canvas;
    canvas.SetCanvasExts(TPoint(816, 1056), TRect(0, 0, 816, 1056));
    // Drawing goes to the canvas returned here and not to the log canvas itself; the results are
    // compared after EndCustomDraw has closed the bracket.
    c.Draw(canvas.BeginCustomDraw(TRect(100, 50, 300, 150), font));
    canvas.EndCustomDraw();
    EXPECT_EQ(canvas.Saved, 0) << "the canvas's state comes back";
    // The bounds may be set as a clip more than once at the start of the playback, so all leading
    // lines of that kind are removed and not just the first.
    QStringList log = canvas.Log;
    while (!log.isEmpty() && log.front().startsWith(QLatin1String("Clip 100,50 200x100"))) log.removeFirst();
    EXPECT_EQ(log, c.Expected);
  }
}

// A red box, a blue ellipse outline, a green line and a text in the bounds (96, 192) - (496, 392);
// a box outside them is cut away; after the bracket a fill outside them shows again.
void DrawCustomSample(ThxPSReportRenderCustomCanvas& ACanvas)
{
  ThxCanvasFont font;
  font.Name = QStringLiteral("DejaVu Sans");
  font.Size = 14;
  ThxPSMetaFileCanvas& c = ACanvas.BeginCustomDraw(TRect(96, 192, 496, 392), font);
  c.FillRect(TRect(96, 192, 196, 242), clRed);
  c.FillRect(TRect(0, 0, 96, 96), clRed);
  c.SetBrushStyle(cbsClear);
  c.SetPenColor(clBlue);
  c.SetPenWidth(4);
  c.Ellipse(TRect(296, 200, 396, 300));
  c.SetPenColor(clLime);
  c.MoveTo(96, 350);
  c.LineTo(496, 350);
  c.TextOut(100, 260, QStringLiteral("Custom drawn text"));
  ACanvas.EndCustomDraw();
  // Lies outside the custom bounds and is drawn on the outer canvas, so it is visible only if the
  // bracket's clip has been undone.
  ACanvas.FillRect(TRect(600, 0, 650, 50), clLime);
}

// A sample drawn onto one PDF page (checked by qpdf) and through the painter canvas onto paper,
// both 816 x 1056 pixels; Pdf stays null without poppler.
struct TPdfBesidePaper {
  QString File;
  QString Content;  // the page's content stream
  QImage Pdf, Paper;
};

TPdfBesidePaper DrawBesidePaper(const QTemporaryDir& ADir, const QString& AName,
                                const std::function<void(ThxPSReportRenderCustomCanvas&)>& ASample)
{
  TPdfBesidePaper result;
  result.File = ADir.filePath(AName + QStringLiteral(".pdf"));
  ThxPSPDFFile file;
  ThxPSPDFPage* page = file.AddPage();
  {
    ThxPSPDFReportRenderCanvas canvas(file, *page);
    canvas.SetCanvasExts(TPoint(816, 1056), TRect(0, 0, 612, 792));
    // The sample runs twice, here and on the painter canvas below, so it must draw the same thing
    // on each call and keep no state between them.
    ASample(canvas);
  }
  result.Content = QString::fromLatin1(page->Content().Data());
  hxWritePdf(ADir, AName + QStringLiteral(".pdf"), file.SaveToBytes());
  hxExpectQpdfClean(result.File);
  // At 96 dots per inch a page of 612 points becomes 816 pixels, so one pixel position means the
  // same place in both images. The option -singlefile leaves the page number out of the name,
  // which the load below relies on.
  if (hxRunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                             result.File, ADir.filePath(AName)})
          .Found)
    result.Pdf = QImage(ADir.filePath(AName + QStringLiteral(".png")));
  result.Paper = QImage(816, 1056, QImage::Format_RGB32);
  // A QImage of a given size starts with undefined pixels, so the paper must be made white before
  // anything is painted on it.
  result.Paper.fill(Qt::white);
  {
    // The block ends the canvas first and then the painter, so the painting is finished before the
    // image is handed back.
    QPainter painter(&result.Paper);
    ThxPSReportRenderCanvas canvas(painter);
    canvas.SetCanvasExts(TPoint(816, 1056), TRect(0, 0, 816, 1056));
    ASample(canvas);
  }
  return result;
}

// The top-left corner, in points, of pdftotext's box of the first AWord; (-1, -1) when none.
QPointF WordTopLeft(const QString& AFile, const QString& AWord)
{
  // The -bbox output gives every word its own element with its box in points, y counted downwards
  // from the top of the page. AWord goes into the regular expression as it is, so it should
  // consist of plain letters.
  const ThxToolResult box = hxRunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), AFile, QStringLiteral("-")});
  const QRegularExpressionMatch word =
      QRegularExpression(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>") + AWord + u'<').match(box.Output);
  return word.hasMatch() ? QPointF(word.captured(1).toDouble(), word.captured(2).toDouble()) : QPointF(-1, -1);
}

struct TPixelCheck {
  QPoint At;
  QRgb Color;
  const char* What;
};

// Each pixel of AChecks, within 60 in every channel, in the PDF and on paper.
void ExpectPixels(const TPdfBesidePaper& APages, const std::vector<TPixelCheck>& AChecks)
{
  // Each channel may differ by up to 59, which allows for smoothing and colour rounding but still
  // tells apart the full colours used in the samples.
  auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 60 && std::abs(qGreen(a) - qGreen(b)) < 60 && std::abs(qBlue(a) - qBlue(b)) < 60;
  };
  // Both images must exist and cover the checked points. Callers skip the test without poppler and
  // assert the size of the PDF's image before they come here.
  for (const QImage* image : {&APages.Pdf, &APages.Paper})
    for (const TPixelCheck& p : AChecks)
      EXPECT_TRUE(near(image->pixel(p.At), p.Color))
          << (image == &APages.Pdf ? "PDF: " : "paper: ") << p.What << " " << std::hex << image->pixel(p.At);
}

TEST(PDFCustomDraw, CustomDrawingIsVectorsAndTextInThePDFAndTheSamePixelsOnPaper)
{
  QTemporaryDir dir;
  const TPdfBesidePaper pages = DrawBesidePaper(dir, QStringLiteral("custom"), DrawCustomSample);
  EXPECT_GE(pages.Content.count(QStringLiteral(" c ")), 4) << "the ellipse stays curves";
  EXPECT_FALSE(pages.Content.contains(QStringLiteral(" Do"))) << "no image";
  const ThxToolResult text = hxRunTool(QStringLiteral("pdftotext"), {pages.File, QStringLiteral("-")});
  // Skipped only at this point, so the checks on the content stream and by qpdf run on machines
  // without poppler as well.
  if (!text.Found) HX_SKIP_MISSING("poppler-utils are not installed");
  EXPECT_TRUE(text.Output.contains(QStringLiteral("Custom drawn text"))) << text.Output.toStdString();
  // The text's place: pdftotext's box of the first word in points, 0.75 of a unit.
  const QPointF word = WordTopLeft(pages.File, QStringLiteral("Custom"));
  EXPECT_NEAR(word.x(), 100 * 0.75, 2);
  EXPECT_NEAR(word.y(), 260 * 0.75, 3);
  ASSERT_EQ(pages.Pdf.size(), QSize(816, 1056));
  ExpectPixels(pages, {
                          {{146, 217}, qRgb(255, 0, 0), "the red box"},
                          {{48, 48}, qRgb(255, 255, 255), "the box outside the bounds is cut away"},
                          {{346, 201}, qRgb(0, 0, 255), "the ellipse's top"},
                          {{346, 250}, qRgb(255, 255, 255), "the ellipse is not filled"},
                          {{300, 350}, qRgb(0, 255, 0), "the line"},
                          {{625, 25}, qRgb(0, 255, 0), "after the bracket the clip is the page's again"},
                      });
}

// Round rectangles and their frames, a pie, expand buttons, a hatch brush and a line of text: the
// same shapes in the PDF (as poppler shows it) and on paper.
void DrawShapesSample(ThxPSReportRenderCustomCanvas& ACanvas)
{
  ACanvas.FillRoundRect(TRect(100, 100, 300, 200), 30, 30, clRed);
  ACanvas.DrawRoundFrame(TRect(400, 100, 600, 200), 30, 30, clBlue, 6);
  // From the right end to the top, counterclockwise, is the upper right quarter. The other three
  // quarters stay white, which shows a swapped start and end.
  ACanvas.Pie(TRect(100, 300, 301, 501), TPoint(301, 400), TPoint(200, 300), clLime);
  ACanvas.DrawExpandButton(TRect(400, 300, 440, 340), cbesSingle, false, false, true, clBlack, clYellow, 4);
  // Differs from the button before it in one flag, which turns the plus sign into a minus: the bar
  // stays and the upright goes.
  ACanvas.DrawExpandButton(TRect(500, 300, 540, 340), cbesSingle, true, false, true, clBlack, clYellow, 4);
  ACanvas.FillRectByBrush(TRect(100, 600, 300, 700), clBlue, bsHorizontal);
  ThxCanvasFont font;
  font.Name = QStringLiteral("DejaVu Sans");
  font.Size = 14;
  ACanvas.ExtTextOut(TRect(400, 600, 700, 630), font, QStringLiteral("Extended text"));
}

TEST(PDFCanvas, ShapesButtonsAndHatchesLookAsOnPaper)
{
  QTemporaryDir dir;
  const TPdfBesidePaper pages = DrawBesidePaper(dir, QStringLiteral("shapes"), DrawShapesSample);
  // W* clips by the even-odd rule, which leaves the ring between the frame's outer and inner
  // outline. The operator b* closes, fills and strokes in one step, so the pie needs it once.
  EXPECT_EQ(pages.Content.count(QStringLiteral("W*")), 1) << "the round frame's ring";
  EXPECT_EQ(pages.Content.count(QStringLiteral("b*")), 1) << "the pie";
  EXPECT_EQ(pages.Content.count(QStringLiteral("/Pattern0 scn")), 1) << "the hatch";
  if (pages.Pdf.isNull()) HX_SKIP_MISSING("poppler-utils are not installed");
  const QPointF word = WordTopLeft(pages.File, QStringLiteral("Extended"));
  EXPECT_NEAR(word.x(), 400 * 0.75, 2);
  EXPECT_NEAR(word.y(), 600 * 0.75, 3);
  ASSERT_EQ(pages.Pdf.size(), QSize(816, 1056));
  const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0), yellow = qRgb(255, 255, 0);
  ExpectPixels(pages, {
                          {{200, 150}, qRgb(255, 0, 0), "the round rectangle"},
                          {{102, 102}, white, "its round corner"},
                          {{500, 103}, qRgb(0, 0, 255), "the round frame's top"},
                          {{500, 150}, white, "inside the frame"},
                          {{402, 102}, white, "outside the frame's corner"},
                          {{250, 350}, qRgb(0, 255, 0), "the pie's quarter (upper right)"},
                          {{150, 350}, white, "no pie upper left"},
                          {{250, 450}, white, "no pie lower right"},
                          {{405, 305}, yellow, "the button's inside"},
                          {{400, 320}, black, "the button's frame"},
                          {{412, 319}, black, "the plus sign's bar"},
                          {{419, 312}, black, "the plus sign's upright"},
                          {{519, 312}, yellow, "the minus sign has no upright"},
                          {{512, 319}, black, "the minus sign's bar"},
                          {{200, 608}, white, "between the hatch lines"},
                          {{90, 604}, white, "no hatch beside the box"},
                      });
  for (const QImage* image : {&pages.Pdf, &pages.Paper}) {
    // The hatch: a line every 8 pixels (6 points), on the page's grid.
    int lines = 0;
    for (int y = 600; y < 700; ++y) {
      const QRgb p = image->pixel(200, y);
      // Counts beginnings of lines: a pixel clearly bluer than it is red whose neighbour above is
      // not. A line spread over two rows by smoothing therefore counts once. The first row has no
      // neighbour inside the box and is taken by itself.
      if (qBlue(p) - qRed(p) > 60 && (y == 600 || qBlue(image->pixel(200, y - 1)) - qRed(image->pixel(200, y - 1)) <= 60)) ++lines;
    }
    // The integer division gives 12. One more or less is accepted, because the grid starts at the
    // page and not at the box, so the edges may cut a line off or let one in.
    EXPECT_NEAR(lines, 100 / 8, 1) << (image == &pages.Pdf ? "PDF" : "paper");
  }
}

TEST(PDFCanvas, EllipsesAreFourBezierQuarters)
{
  ThxPSPDFFile file;
  ThxPSPDFPage* page = file.AddPage();
  {
    ThxPSPDFReportRenderCanvas canvas(file, *page);
    canvas.SetCanvasExts(TPoint(816, 1056), TRect(0, 0, 612, 792));
    canvas.FillEllipse(TRect(100, 100, 300, 200), clRed);
    canvas.DrawEllipseFrame(TRect(100, 100, 300, 200), clBlue, 2);
  }
  const QString content = QString::fromLatin1(page->Content().Data());
  // The fill's outline, then the frame's outer and inner outlines (2 units inside), clipped even-odd.
  EXPECT_EQ(content.count(QStringLiteral(" c ")), 12) << content.toStdString();
  EXPECT_EQ(content.count(QStringLiteral(" l ")), 0) << "no polygon corners";
  EXPECT_EQ(content.count(QStringLiteral("W*")), 1);
  // The quarters end at the ellipses' four extreme points (page units, y upwards from 1056).
  QList<QPointF> ends;
  // A curve operator has six numbers: two control points and the end point. The first four are
  // passed over and the last two captured.
  const QRegularExpression curve(QStringLiteral("(?:-?[0-9.]+ ){4}(-?[0-9.]+) (-?[0-9.]+) c "));
  for (auto it = curve.globalMatch(content); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    ends << QPointF(m.captured(1).toDouble(), 1056 - m.captured(2).toDouble());
  }
  ASSERT_EQ(ends.size(), 12);
  const QList<QPointF> extremes = {QPointF(200, 100), QPointF(100, 150), QPointF(200, 200), QPointF(300, 150)};
  const QList<QPointF> inner = {QPointF(200, 102), QPointF(102, 150), QPointF(200, 198), QPointF(298, 150)};
  // The order within an outline is left open, as any of the four extreme points will do. The order
  // of the outlines is not: the first eight ends belong to the fill and the frame's outer edge,
  // the last four to the inner edge, 2 units further in.
  for (int i = 0; i < 12; ++i) {
    bool onExtreme = false;
    for (const QPointF& e : i < 8 ? extremes : inner) onExtreme = onExtreme || QLineF(ends[i], e).length() < 0.01;
    EXPECT_TRUE(onExtreme) << i << ": " << ends[i].x() << "," << ends[i].y();
  }
  QTemporaryDir dir;
  hxExpectQpdfClean(hxWritePdf(dir, QStringLiteral("ellipse.pdf"), file.SaveToBytes()));
}

}  // namespace
