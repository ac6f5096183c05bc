// What the printing tests share: a page of a built link painted into an image.
#pragma once

#include "platform/core/colors.h"
#include "printing/ps_emf_reader.h"
#include "printing/ps_emf_writer.h"
#include "printing/ps_render_canvas.h"
#include "printing/ps_report_link.h"
#include "tests/test_support.h"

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

// A metafile of 200 x 100: a red box with a black caption in DejaVu Sans, for the tests of
// metafile pictures on the sheet, on paper and in the PDF.
inline QByteArray hxTestCaptionedBoxMetaFile(const QString& ACaption)
{
  ThxEMFWriter writer(200, 100);
  writer.CreateBrush(1, clRed);
  writer.CreatePen(2, clRed, 1);
  writer.SelectObject(1);
  writer.SelectObject(2);
  writer.Rectangle(TRect(10, 10, 190, 90));
  writer.CreateFont(3, QStringLiteral("DejaVu Sans"), -16);
  writer.SelectObject(3);
  writer.Record(hxEMR::SetBkMode, {1});
  writer.ExtTextOutW(TRect(20, 40, 160, 60), TPoint(20, 40), ACaption, 9);  // 9 units a character
  return writer.Finish();
}
