#include "platform/widgets/look_and_feel_painter.h"
#include "platform/widgets/unmirrored_canvas_scope.h"

#include <QGuiApplication>
#include <QPalette>
#include <QPolygon>

namespace {

TColor ColorOf(const QColor& AColor) { return hxRGB(AColor.red(), AColor.green(), AColor.blue()); }
QColor QColorOf(TColor AColor)
{
  const TColor rgb = hxColorToRGB(AColor);
  return QColor(hxGetRValue(rgb), hxGetGValue(rgb), hxGetBValue(rgb));
}

} // namespace

TColor ThxLookAndFeelPainter::DefaultContentColor() const { return ColorOf(QGuiApplication::palette().color(QPalette::Base)); }
TColor ThxLookAndFeelPainter::DefaultContentTextColor() const { return ColorOf(QGuiApplication::palette().color(QPalette::Text)); }
TColor ThxLookAndFeelPainter::DefaultGridLineColor() const { return hxRGB(0xD4, 0xD4, 0xD4); }
TColor ThxLookAndFeelPainter::DefaultHeaderColor() const { return hxRGB(0xF0, 0xF0, 0xF0); }
TColor ThxLookAndFeelPainter::DefaultHeaderTextColor() const { return clBlack; }
TColor ThxLookAndFeelPainter::HeaderSelectedColor() const { return hxRGB(0xD2, 0xD2, 0xD2); }
TColor ThxLookAndFeelPainter::HeaderBorderColor() const { return hxRGB(0xAB, 0xAB, 0xAB); }
TColor ThxLookAndFeelPainter::SpreadSheetSelectionColor() const { return hxRGB(0x9E, 0xC1, 0xE6); }
TColor ThxLookAndFeelPainter::SpreadSheetFrozenPaneSeparatorColor() const { return hxRGB(0x80, 0x80, 0x80); }
TColor ThxLookAndFeelPainter::DefaultTabColor() const { return hxRGB(0xE6, 0xE6, 0xE6); }
TColor ThxLookAndFeelPainter::ActiveTabColor() const { return clWhite; }
TColor ThxLookAndFeelPainter::NavigatorButtonTextColor(TkxButtonState AState) const
{
  return AState == kxbsDisabled ? hxRGB(0xA0, 0xA0, 0xA0) : clBlack;
}
TColor ThxLookAndFeelPainter::GroupLineColor() const { return hxRGB(0x60, 0x60, 0x60); }

int ThxLookAndFeelPainter::ScaledHeaderWidth(const ThxCanvasFont& AFont, const QString& AText) const
{
  hxCanvas& canvas = hxScreenCanvas();
  const ThxCanvasFont previous = canvas.Font();
  canvas.SetFont(AFont);
  const int width = canvas.TextWidth(AText);
  canvas.SetFont(previous);
  // Two border pixels and two pixels of padding on each side.
  return width + 2 + 4;
}

int ThxLookAndFeelPainter::ScaledHeaderHeight(int AFontHeight) const { return AFontHeight + 2; }

TkxBorders ThxLookAndFeelPainter::HeaderBorders(TkxNeighbors ANeighbors) const
{
  TkxBorders result{bRight, bBottom};
  if (!ANeighbors.Contains(nLeft)) result.Include(bLeft);
  if (!ANeighbors.Contains(nTop)) result.Include(bTop);
  return result;
}

void ThxLookAndFeelPainter::DrawSpreadSheetScaledHeader(hxCanvas& ACanvas, const TRect& R, TkxButtonState AState,
                                                        TkxBorders ABorders, TColor AColor) const
{
  TColor fill = hxIsValidColor(AColor) ? AColor : DefaultHeaderColor();
  if (AState == kxbsPressed) fill = HeaderSelectedColor();
  ACanvas.FillRect(R, fill);
  const TColor border = HeaderBorderColor();
  if (ABorders.Contains(bLeft)) ACanvas.FillRect(TRect(R.Left, R.Top, R.Left + 1, R.Bottom), border);
  if (ABorders.Contains(bTop)) ACanvas.FillRect(TRect(R.Left, R.Top, R.Right, R.Top + 1), border);
  if (ABorders.Contains(bRight)) ACanvas.FillRect(TRect(R.Right - 1, R.Top, R.Right, R.Bottom), border);
  if (ABorders.Contains(bBottom)) ACanvas.FillRect(TRect(R.Left, R.Bottom - 1, R.Right, R.Bottom), border);
}

void ThxLookAndFeelPainter::DrawNavigatorScaledButton(hxCanvas& ACanvas, const TRect& R, TColor AColor,
                                                      TkxButtonState AState) const
{
  TColor fill = hxIsValidColor(AColor) ? AColor : DefaultTabColor();
  if (AState == kxbsHot) fill = hxRGB(0xF5, 0xF5, 0xF5);
  if (AState == kxbsPressed) fill = ActiveTabColor();
  ACanvas.FillRect(R, fill);
}

void ThxLookAndFeelPainter::DrawNavigatorBorder(hxCanvas& ACanvas, const TRect& R) const
{
  ACanvas.FrameRect(R, HeaderBorderColor(), 1);
}

void ThxLookAndFeelPainter::DrawNavigatorGlyph(hxCanvas& ACanvas, const TRect& R, ThxNavigatorGlyph AGlyph,
                                               bool AEnabled) const
{
  QPainter& p = ACanvas.PreparedPainter();
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  const QColor color = QColorOf(NavigatorButtonTextColor(AEnabled ? kxbsNormal : kxbsDisabled));
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  const int cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
  auto triangle = [&](int AX, bool ALeft) {
    QPolygon poly;
    if (ALeft) poly << QPoint(AX - 2, cy) << QPoint(AX + 2, cy - 4) << QPoint(AX + 2, cy + 4);
    else poly << QPoint(AX + 2, cy) << QPoint(AX - 2, cy - 4) << QPoint(AX - 2, cy + 4);
    p.drawPolygon(poly);
  };
  switch (AGlyph) {
  case ngFirst: p.drawRect(cx - 4, cy - 4, 1, 8); triangle(cx + 1, true); break;
  case ngPrev: triangle(cx, true); break;
  case ngNext: triangle(cx, false); break;
  case ngLast: triangle(cx - 1, false); p.drawRect(cx + 3, cy - 4, 1, 8); break;
  case ngNew:
    p.drawRect(cx - 4, cy, 9, 1);
    p.drawRect(cx, cy - 4, 1, 9);
    break;
  }
  p.restore();
}

void ThxLookAndFeelPainter::DrawScrollBarBackground(hxCanvas& ACanvas, const TRect& R) const
{
  ACanvas.FillRect(R, DefaultTabColor());
  ACanvas.FillRect(TRect(R.Left, R.Top, R.Right, R.Top + 1), HeaderBorderColor());
}

void ThxLookAndFeelPainter::DrawScaledScrollBarSplitter(hxCanvas& ACanvas, const TRect& R, TkxButtonState AState) const
{
  ACanvas.FillRect(R, AState == kxbsHot || AState == kxbsPressed ? HeaderSelectedColor() : DefaultHeaderColor());
  const int cx = (R.Left + R.Right) / 2;
  for (int y = R.Top + 4; y + 1 < R.Bottom - 3; y += 3) ACanvas.FillRect(TRect(cx - 1, y, cx + 1, y + 1), clGray);
}

void ThxLookAndFeelPainter::DrawGroupExpandButton(hxCanvas& ACanvas, const TRect& R, bool AExpanded,
                                                  TkxButtonState AState) const
{
  ACanvas.FillRect(R, AState == kxbsHot ? clWhite : DefaultHeaderColor());
  ACanvas.FrameRect(R, GroupLineColor(), 1);
  const int cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
  ACanvas.FillRect(TRect(R.Left + 3, cy, R.Right - 3, cy + 1), clBlack);
  if (!AExpanded) ACanvas.FillRect(TRect(cx, R.Top + 3, cx + 1, R.Bottom - 3), clBlack);
}

void ThxLookAndFeelPainter::DrawGroupLevelButton(hxCanvas& ACanvas, const TRect& R, int ALevel, TkxButtonState AState) const
{
  ACanvas.FillRect(R, AState == kxbsHot ? clWhite : DefaultHeaderColor());
  ACanvas.FrameRect(R, GroupLineColor(), 1);
  ACanvas.Font().Color = clBlack;
  const ThxUnmirroredCanvasScope unmirrored(ACanvas, R);
  ACanvas.DrawText(R, QString::number(ALevel + 1), {ctfCenter, ctfVCenter});
}

ThxLookAndFeelPainter& hxLookAndFeelPainter()
{
  static ThxLookAndFeelPainter painter;
  return painter;
}
