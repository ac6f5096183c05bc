// Plays an enhanced metafile of 100,000 records (rectangles, ellipses, polylines, pens, brushes and
// text runs, written by our EMF writer) onto a PDF page and saves the document, next to LibreOffice
// converting the same file to PDF in the same run; prints both times and the ratio.
//
//   emf_pdf_bench                 the generated metafile
//   emf_pdf_bench FILE.emf OUT.pdf  plays FILE.emf into OUT.pdf (no timing against LibreOffice), as
//                                   tools/check_emf_with_libreoffice.sh uses it
#include "printing/ps_emf_player.h"
#include "printing/ps_emf_reader.h"
#include "printing/ps_emf_writer.h"
#include "printing/pdf/pdf_file.h"
#include "printing/pdf/pdf_render_canvas.h"

#include "bench/bench_measures.h"

#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

QByteArray MakeMetaFile(int ARecords)
{
  ThxEMFWriter writer(800, 1000, 8);
  writer.CreateFont(1, QStringLiteral("DejaVu Sans"), -9);
  writer.SelectObject(1);
  int records = 4;
  for (int i = 0; records < ARecords - 1; ++i) {
    const int x = (i * 37) % 760, y = (i * 53) % 960;
    switch (i % 5) {
    case 0:
      writer.CreateBrush(2, TColor((i * 2654435761u) & 0xFFFFFF));
      writer.SelectObject(2);
      writer.Rectangle(TRect(x, y, x + 30, y + 20));
      records += 3;
      break;
    case 1:
      writer.CreatePen(3, TColor((i * 40503u) & 0xFFFFFF), 1 + i % 3);
      writer.SelectObject(3);
      writer.Ellipse(TRect(x, y, x + 25, y + 25));
      records += 3;
      break;
    case 2:
      writer.Polyline16(hxEMR::Polyline16, QPolygon({QPoint(x, y), QPoint(x + 20, y + 5), QPoint(x + 10, y + 30), QPoint(x + 35, y + 12)}));
      ++records;
      break;
    case 3:
      writer.ExtTextOutW(TRect(x, y, x + 48, y + 12), TPoint(x, y), QStringLiteral("Cell %1").arg(i % 1000), 7);
      ++records;
      break;
    default:
      writer.MoveTo(TPoint(x, y));
      writer.LineTo(TPoint(x + 40, y + 40));
      records += 2;
      break;
    }
  }
  return writer.Finish();
}

// One page of the metafile's shape on a Letter page; the bytes of the saved document.
QByteArray Export(const QByteArray& AMetaFile, int& ADamaged)
{
  const ThxEMFReader reader(AMetaFile);
  const QSize size = reader.Valid() ? reader.Header().Size() : QSize(1, 1);
  ThxPSPDFFile file;
  file.CompressStreams = true;
  ThxPSPDFPage* page = file.AddPage();
  ThxPSPDFReportRenderCanvas canvas(file, *page);
  canvas.SetCanvasExts(TPoint(816, 1056), TRect(0, 0, 612, 792));
  const double fit = std::min(768.0 / size.width(), 1008.0 / size.height());
  ADamaged = hxPSPDFDrawMetaFile(canvas, AMetaFile, TRect::FromSize(24, 24, int(size.width() * fit), int(size.height() * fit)));
  return file.SaveToBytes();
}

}  // namespace

int main(int argc, char** argv)
{
  QGuiApplication app(argc, argv);
  if (argc == 3) {
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) return 2;
    int damaged = 0;
    const QByteArray pdf = Export(in.readAll(), damaged);
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (damaged < 0 || !out.open(QIODevice::WriteOnly)) return 1;
    out.write(pdf);
    std::printf("%d damaged records skipped\n", damaged);
    return 0;
  }
  QTemporaryDir dir;
  const QByteArray emf = MakeMetaFile(100000);
  const QString emfFile = dir.filePath(QStringLiteral("bench.emf"));
  {
    QFile f(emfFile);
    if (!f.open(QIODevice::WriteOnly)) return 2;
    f.write(emf);
  }
  ThxEMFReader count(emf);
  int records = 1;
  for (ThxEMFRecord r; count.Next(r);) ++records;
  struct TRun {
    bool Ok = false;
    double Seconds = 0;
    qint64 Bytes = 0;
  };
  const TRun ours = hxBenchBest<TRun>(3, [&] {
    TRun run;
    const auto start = std::chrono::steady_clock::now();
    QFile in(emfFile);
    if (!in.open(QIODevice::ReadOnly)) return run;
    int damaged = 0;
    const QByteArray pdf = Export(in.readAll(), damaged);
    QFile out(dir.filePath(QStringLiteral("ours.pdf")));
    if (!out.open(QIODevice::WriteOnly)) return run;
    out.write(pdf);
    out.close();
    run.Seconds = Seconds(start);
    run.Bytes = pdf.size();
    run.Ok = damaged == 0;
    return run;
  });
  std::printf("metafile: %d records, %lld KiB\n", records, (long long)(emf.size() / 1024));
  std::printf("ours: %.3f s to PDF (%lld KiB)\n", ours.Seconds, (long long)(ours.Bytes / 1024));
  const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (soffice.isEmpty()) {
    std::printf("LibreOffice: soffice is not installed, no comparison\n");
    return ours.Ok ? 0 : 1;
  }
  const std::string profile = "-env:UserInstallation=file://" + dir.filePath(QStringLiteral("profile")).toStdString();
  const hxBenchRun office = hxBenchRunProgram({soffice.toStdString(), profile, "--headless", "--convert-to", "pdf", "--outdir",
                                               dir.path().toStdString(), emfFile.toStdString()});
  if (!office.Ok || !QFile::exists(dir.filePath(QStringLiteral("bench.pdf")))) {
    // An installation without Draw cannot open a metafile; what it spent starting and giving up is
    // still a floor for a conversion.
    std::printf("LibreOffice: the conversion failed after %.3f s (no comparison; a floor of %.1f times)\n", office.Seconds,
                office.Seconds / ours.Seconds);
    return ours.Ok ? 0 : 1;
  }
  std::printf("LibreOffice: %.3f s to PDF (%lld KiB, peak memory %ld MiB)\n", office.Seconds,
              (long long)(QFile(dir.filePath(QStringLiteral("bench.pdf"))).size() / 1024), office.PeakKb / 1024);
  std::printf("ratio: ours is %.1f times as fast (aim: at least 3)\n", office.Seconds / ours.Seconds);
  return ours.Ok ? 0 : 1;
}
