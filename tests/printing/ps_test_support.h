// What the printing tests share: a page of a built link painted into an image.
#pragma once

#include "printing/ps_render_canvas.h"
#include "printing/ps_report_link.h"

#include <QImage>
#include <QPainter>

#include <cstddef>
#include <type_traits>

// Paints page APage (0-based) of a built link on a white image of the page's size, through a canvas
// of type TCanvas made on the image's painter; AAfter, when given, sees the canvas once the page is
// painted (a canvas that records what it was asked to draw).
template <class TCanvas = ThxPSReportRenderCanvas, class TAfter = std::nullptr_t>
QImage hxTestRenderPage(TBasehxReportLink& ALink, int APage, TAfter AAfter = nullptr)
{
  const TPoint size = ALink.RenderInfo().PageSize;
  QImage image(size.X, size.Y, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  {
    TCanvas canvas(painter);
    ALink.Renderer().RenderPageEx(canvas, APage, TRect(0, 0, size.X, size.Y));
    if constexpr (!std::is_same_v<TAfter, std::nullptr_t>) AAfter(canvas);
  }
  painter.end();
  return image;
}
