// Playing enhanced metafiles onto a render canvas record by record, so that lines, fills and texts
// of a picture stay vector graphics and text in the PDF. The player keeps its own copy of the GDI
// state (objects, colours, modes, window and viewport, world transform, a path under construction,
// a pending text run) and turns every drawing record into canvas calls, scaled from metafile units
// into the target rectangle. Records it does not know are skipped; damaged ones (fields outside
// the record, counts and offsets that do not fit) are skipped and counted.
#pragma once

#include "printing/ps_emf_reader.h"
#include "printing/ps_render_canvas.h"

#include "platform/core/canvas.h"

#include <QHash>
#include <QPainterPath>

#include <memory>
#include <vector>

struct ThxPSPDFMetaFileTextInfo {
  ThxCanvasFont Font;
  int FontOrientation = 0;
  quint32 Options = 0;
  QString Text;
  TRect TextBounds;
  TPoint TextOrigin;
  // The record's reference point, about which a text of a turned font turns.
  TPoint Reference;
  qint64 TextWidth = 0;
  // The clipping option (4) is not set.
  bool NoClip() const { return (Options & 4) == 0; }
  // Takes AInfo into this run when it continues it on the same line with the same font.
  bool Concatenate(const ThxPSPDFMetaFileTextInfo& AInfo);
};

struct ThxPSPDFMetaFilePen {
  TColor Color = clBlack;
  int Width = 1;
};

struct ThxPSPDFMetaFileBrush {
  TColor Color = clWhite;
  bool Clear = false;
  // The hatch of a hatched brush (0 horizontal, 1 vertical, 2 and 3 diagonals, 4 and 5 crosses);
  // -1 for a solid one.
  int Hatch = -1;
};

struct ThxPSPDFMetaFileCanvasState {
  TColor BackgroundColor = 0;
  int BackgroundMode = 0;
  ThxPSPDFMetaFileBrush Brush;
  int MapMode = 0;
  ThxPSPDFMetaFilePen Pen;
  int PolyFillMode = 0;
  quint32 TextAlign = 0;
  TColor TextColor = 0;
  QTransform Transform;
  QSize ViewPortExt{1, 1};
  TPoint ViewPortOrg;
  QSize WindowExt{1, 1};
  TPoint WindowOrg;
  ThxCanvasFont Font;
  int FontOrientation = 0;
};

class ThxPSPDFMetaFileExportProvider {
public:
  explicit ThxPSPDFMetaFileExportProvider(ThxPSReportRenderCustomCanvas& ACanvas);
  ~ThxPSPDFMetaFileExportProvider();

  ThxPSReportRenderCustomCanvas& PDFCanvas() { return FPDFCanvas; }
  // Plays AMetaFile into R (canvas units), each metafile unit AScaleFactor canvas units. False for
  // bytes that do not start with a valid header: nothing is drawn then.
  bool Render(const QByteArray& AMetaFile, const TRect& R, double AScaleFactor);
  int DamagedRecords() const { return FDamagedRecords; }

private:
  struct TGdiObject;

  void ProcessRecord(const ThxEMFRecord& ARecord);
  void ProcessDrawing(const ThxEMFRecord& ARecord);

  // Metafile units to canvas units (origins are not subtracted here).
  double RatioX() const;
  double RatioY() const;
  int ScaleX(double AValue) const;
  int ScaleY(double AValue) const;
  TPoint ScalePoint(TPoint APoint) const { return {ScaleX(APoint.X), ScaleY(APoint.Y)}; }
  TRect ScaleRect(const TRect& R) const;
  QPolygon ScalePoints(const ThxEMFRecord& ARecord, qint64 AOffset, qint64 ACount, bool A16) const;

  // Where the window and viewport origins and the picture's own corner move the scaled points.
  TPoint OriginShift() const;
  // The canvas's window origin and world transform for the metafile's state, and back.
  void BeginDraw();
  void EndDraw();
  bool InPath() const { return FPathLevel > 0; }
  TColor GetBrushColor() const { return FState.Brush.Clear ? clNone : FState.Brush.Color; }
  bool HasBrush() const { return !FState.Brush.Clear; }
  TColor GetFillColor() const;
  int GetPenWidth() const;

  void DrawPolygon(const QPolygon& APoints);
  void DrawPolyline(const QPolygon& APoints);
  void FillPathRegion(const QPainterPath& APath);
  // A shape of lines and curves in the pen, filled by the brush when AFilled.
  void DrawShape(const QPainterPath& AShape, bool AFilled);
  // The fill of a hatched brush inside AShape (scaled units): its lines in the brush colour, over
  // the background colour when the background mode is opaque. False for any other brush.
  bool HatchFill(const QPainterPath& AShape);
  void StrokePath(const QPainterPath& APath);
  void AddPolyBezier(const QPolygon& APoints, bool AFromCurrent);
  // The region of a path, or of region data (rectangles scaled).
  QRegion PathRegion(const QPainterPath& APath) const;
  bool DataRegion(const ThxEMFRecord& ARecord, qint64 AOffset, qint64 ASize, QRegion& ARegion) const;
  void ResetClip();
  void IntersectClip(const QRegion& ARegion);
  void DrawBitmap(const QImage& AImage, const TRect& ADestination);
  bool Blit(const ThxEMFRecord& ARecord);

  void ProcessText(const ThxEMFRecord& ARecord, bool AUnicode);
  void FlushPendingText();
  QString GlyphsToText(const QString& AGlyphs);

  ThxPSReportRenderCustomCanvas& FPDFCanvas;
  double FScaleFactor = 1;
  TPoint FBaseWindowOrg;
  // The picture's top-left corner, scaled.
  TPoint FFrameOrigin;
  QSize FTargetSize;
  QTransform FBaseWorldTransform;
  ThxPSPDFMetaFileCanvasState FState;
  std::vector<ThxPSPDFMetaFileCanvasState> FSavedStates;
  std::vector<std::unique_ptr<TGdiObject>> FGdiObjectList;
  TPoint FMoveToPoint;
  QPainterPath FPath;
  int FPathLevel = 0;
  std::unique_ptr<ThxPSPDFMetaFileTextInfo> FPrevTextOut;
  int FDamagedRecords = 0;
  // Saved while a drawing bracket is open.
  TPoint FDrawWindowOrg;
  QTransform FDrawWorld;
  // Glyph index to character, per font face.
  QHash<QString, QHash<quint32, QChar>> FGlyphMaps;
};

// Plays a metafile into R with one scale factor for both axes (width of R over the metafile's
// width); nothing for an empty R. The number of damaged records, or -1 when the bytes are no
// metafile.
int hxPSPDFDrawMetaFile(ThxPSReportRenderCustomCanvas& ACanvas, const QByteArray& AMetaFile, const TRect& R);

// The metafile stretched into an image of ASize pixels (transparent where it draws nothing) through
// the painter canvas; a null image when the bytes are no metafile or the size is empty or too large.
QImage hxPSRenderMetaFile(const QByteArray& AMetaFile, const QSize& ASize);
