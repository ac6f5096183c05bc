// Reads the bytes as an enhanced metafile and plays it onto a small image and onto a PDF page:
// whatever the records claim (sizes, counts, offsets, handles, bitmaps, regions, transforms),
// playback must end without a crash and leave each canvas's state as it found it.
#include "printing/ps_emf_player.h"
#include "printing/pdf/pdf_file.h"
#include "printing/pdf/pdf_render_canvas.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size > 1 << 20) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    ThxPSReportRenderCanvas canvas(painter);
    canvas.SetCanvasExts(TPoint(64, 64), TRect(0, 0, 64, 64));
    const TPoint origin = canvas.WindowOrg();
    hxPSPDFDrawMetaFile(canvas, bytes, TRect(4, 4, 60, 60));
    if (!(canvas.WindowOrg() == origin) || !canvas.WorldTransform().isIdentity()) std::abort();
  }
  ThxPSPDFFile file;
  ThxPSPDFPage* page = file.AddPage();
  ThxPSPDFReportRenderCanvas canvas(file, *page);
  canvas.SetCanvasExts(TPoint(816, 1056), TRect(0, 0, 612, 792));
  hxPSPDFDrawMetaFile(canvas, bytes, TRect(96, 96, 400, 300));
  if (!canvas.WorldTransform().isIdentity()) std::abort();
  (void)file.SaveToBytes();
  return 0;
}
