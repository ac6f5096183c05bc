// The canvas every painting routine draws on: a QPainter on a QImage (tests, offscreen images) or
// on a painter someone else began (a widget's paint event), with the state model of a Windows
// device context that the painting code relies on:
// - coordinates: a logical point P lands on the device at WorldTransform(P) - BaseOrigin;
// - an explicit clip region in device pixels (none = the whole device) with intersect and
//   exclude operations and a save/restore stack;
// - a brush that is solid, clear or a monochrome pattern; a pattern's 1 bits take the canvas
//   BackgroundColor and its 0 bits the TextColor, tiled from BrushOrigin in device pixels
//   (patterns do not scale with the world transform);
// - a pen for lines (solid or dotted, copy or xor);
// - a font described by ThxCanvasFont, measured through the process-wide font metrics
//   (platform/core/font_metrics.h) at the font's pixels per inch;
// - translucent fills, images with opacity, and the rendering quality (smoothing,
//   interpolation, text antialiasing) for path and image drawing through PreparedPainter().
// Rectangles have exclusive right and bottom edges; filling (0, 0, 2, 2) sets four pixels.
#pragma once

#include "platform/core/colors.h"
#include "platform/core/flag_set.h"
#include "platform/core/font_metrics.h"
#include "platform/core/geometry.h"

#include <QFont>
#include <QImage>
#include <QRawFont>
#include <QPainter>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QTransform>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTextLayout;
class QTextLine;

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = FlagSet<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };

// A font as the canvas takes it. The size in points is what is kept; the height in pixels follows
// from the pixels per inch.
struct ThxCanvasFont {
  QString Name = QStringLiteral("Calibri");
  int Charset = 1; // DEFAULT_CHARSET
  TColor Color = clWindowText;
  int Size = 11; // points
  TFontPitch Pitch = fpDefault;
  TFontStyles Style;
  int PixelsPerInch = 96;

  // The character height in pixels as a negative number (the Windows font height).
  int Height() const;
  // Sets the size from a height in pixels (negative: character height; positive: cell height,
  // taken as a character height here, since the internal leading is not known without measuring).
  void SetHeight(int AHeight);
  // Copies every attribute except PixelsPerInch; the size in points is kept.
  void Assign(const ThxCanvasFont& ASource);
  // The description the font metrics measure: the same family, styles and character height.
  hxFontDescription Description() const;
  // The Qt font drawn with: the measured family, the character height as the pixel size.
  QFont ToQFont() const;

  bool operator==(const ThxCanvasFont&) const = default;
};

enum ThxCanvasBrushStyle { cbsSolid, cbsClear, cbsPattern };
enum ThxCanvasPenStyle { cpsSolid, cpsDot, cpsClear };
enum ThxCanvasPenMode { cpmCopy, cpmXor };

// Text placement of DrawText.
enum ThxCanvasTextFlag {
  ctfCenter,     // horizontally centred (default: left)
  ctfRight,      // right-aligned
  ctfVCenter,    // vertically centred (default: top)
  ctfBottom,     // at the bottom
  ctfWordBreak,  // wrapped at word boundaries to the rectangle's width
  ctfNoClip      // not clipped to the rectangle
};
using ThxCanvasTextFlags = FlagSet<ThxCanvasTextFlag>;

struct ThxCanvasTextMetrics {
  int Ascent = 0;
  int Descent = 0;
  int Height() const { return Ascent + Descent; }
};

class hxCanvas {
public:
  // Paints on AImage (kept alive by the caller) for the lifetime of the canvas.
  explicit hxCanvas(QImage& AImage);
  // Paints through a painter that is already active on its device (not owned); ADeviceSize is the
  // device's size in pixels.
  hxCanvas(QPainter& APainter, QSize ADeviceSize);
  ~hxCanvas();
  hxCanvas(const hxCanvas&) = delete;
  hxCanvas& operator=(const hxCanvas&) = delete;

  QSize DeviceSize() const { return FDeviceSize; }

  // --- Coordinates
  const QTransform& WorldTransform() const { return FWorldTransform; }
  void SetWorldTransform(const QTransform& ATransform)
  {
    FWorldTransform = ATransform;
    UpdateDeviceTransform();
  }
  // The logical point that lands on device pixel (0, 0) when the world transform is the identity.
  TPoint BaseOrigin() const { return FBaseOrigin; }
  void SetBaseOrigin(TPoint AOrigin)
  {
    FBaseOrigin = AOrigin;
    UpdateDeviceTransform();
  }
  // Logical to device mapping (world transform, then base origin).
  const QTransform& DeviceTransform() const;
  // The device rectangle a logical rectangle covers (corners mapped and rounded; normalized).
  // Only meaningful for transforms without rotation.
  TRect LogicalToDevice(const TRect& R) const;
  TRect DeviceToLogical(const TRect& R) const;
  bool RightToLeftAlignment() const { return FRightToLeftAlignment; }
  void SetRightToLeftAlignment(bool AValue) { FRightToLeftAlignment = AValue; }

  // --- Clipping (device pixels)
  bool HasClipRegion() const { return FClip.has_value(); }
  // The current clip region; the whole device when there is none.
  QRegion ClipRegion() const;
  void SetClipRegion(const QRegion& ARegion) { FClip = ARegion; }
  void ResetClipRegion() { FClip.reset(); }
  void SaveClipRegion();
  void RestoreClipRegion();
  // Logical rectangles, mapped to the device like fills.
  void IntersectClipRect(const TRect& R);
  void ExcludeClipRect(const TRect& R);
  // The smallest logical rectangle around what is visible; empty when nothing is.
  TRect ClipBox() const;
  // Some pixel of the logical rectangle is visible.
  bool RectVisible(const TRect& R) const;

  // --- Brush and device colours
  ThxCanvasBrushStyle BrushStyle() const { return FBrushStyle; }
  void SetBrushStyle(ThxCanvasBrushStyle AStyle) { FBrushStyle = AStyle; }
  TColor BrushColor() const { return FBrushColor; }
  // Sets the colour and makes the brush solid.
  void SetBrushColor(TColor AColor);
  // A monochrome pattern (any 1-bit or other image: pixels of value/colour index 1 or white are
  // "1 bits"); the brush becomes a pattern brush. The image is copied (cheaply, shared).
  void SetBrushPattern(const QImage& APattern);
  const QImage& BrushPattern() const { return FBrushPattern; }
  TColor TextColor() const { return FTextColor; }
  TColor SetTextColor(TColor AColor);             // gives the previous colour
  TColor BackgroundColor() const { return FBackgroundColor; }
  TColor SetBackgroundColor(TColor AColor);       // gives the previous colour
  TPoint BrushOrigin() const { return FBrushOrigin; }
  TPoint SetBrushOrigin(TPoint AOrigin);          // gives the previous origin

  // --- Filling
  // Fills with the current brush (nothing for a clear brush).
  void FillRect(const TRect& R);
  // Fills solid with AColor; the brush is left alone.
  void FillRect(const TRect& R, TColor AColor);
  // Fills with AColor at AAlpha (0..255) over what is there.
  void FillRectTranslucent(const TRect& R, TColor AColor, int AAlpha);
  // A frame AWidth pixels wide inside R.
  void FrameRect(const TRect& R, TColor AColor, int AWidth = 1);
  // Draws AImage scaled into R with the opacity given (0..255).
  void DrawImage(const TRect& R, const QImage& AImage, int AAlpha = 255);

  // --- Lines
  TColor PenColor() const { return FPenColor; }
  void SetPenColor(TColor AColor) { FPenColor = AColor; }
  int PenWidth() const { return FPenWidth; }
  void SetPenWidth(int AWidth) { FPenWidth = AWidth < 1 ? 1 : AWidth; }
  ThxCanvasPenStyle PenStyle() const { return FPenStyle; }
  void SetPenStyle(ThxCanvasPenStyle AStyle) { FPenStyle = AStyle; }
  ThxCanvasPenMode PenMode() const { return FPenMode; }
  void SetPenMode(ThxCanvasPenMode AMode) { FPenMode = AMode; }
  TPoint PenPos() const { return FPenPos; }
  void MoveTo(int X, int Y) { FPenPos = {X, Y}; }
  // A line from the pen position to (X, Y), the end point excluded; the pen moves there.
  void LineTo(int X, int Y);

  // --- Text
  ThxCanvasFont& Font() { return FFont; }
  const ThxCanvasFont& Font() const { return FFont; }
  void SetFont(const ThxCanvasFont& AFont) { FFont = AFont; }
  // Draws the text with its top-left at (X, Y) in the font colour, background left alone.
  void TextOut(int X, int Y, const QString& AText);
  // Draws pieces of text, each in a font of its own, as one line from X with its baseline at
  // ABaseline (a piece's Raise moves it down, or up when negative): Qt lays out the whole line as
  // left-to-right text, so a right-to-left run that goes across pieces reads as it does whole.
  struct TTextPiece {
    QString Text;
    ThxCanvasFont Font;
    int Raise = 0;
  };
  void TextPiecesOut(int X, int ABaseline, const std::vector<TTextPiece>& APieces);
  // The same, clipped to R.
  void TextRect(const TRect& R, int X, int Y, const QString& AText);
  // Draws the text placed in R by the flags.
  void DrawText(const TRect& R, const QString& AText, ThxCanvasTextFlags AFlags = {});
  // Width of the text and height of the font in pixels.
  QSize TextExtent(const QString& AText) const;
  int TextWidth(const QString& AText) const { return TextExtent(AText).width(); }
  int TextHeight(const QString& AText) const { return TextExtent(AText).height(); }
  ThxCanvasTextMetrics TextMetrics() const;

  // --- Rendering quality of PreparedPainter drawing, images and text
  bool Smoothing() const { return FSmoothing; }
  void SetSmoothing(bool AValue) { FSmoothing = AValue; }
  bool HighQualityInterpolation() const { return FHighQualityInterpolation; }
  void SetHighQualityInterpolation(bool AValue) { FHighQualityInterpolation = AValue; }
  bool TextAntialiasing() const { return FTextAntialiasing; }
  void SetTextAntialiasing(bool AValue) { FTextAntialiasing = AValue; }

  // The painter set up for free drawing in logical coordinates (paths, gradients, polygons):
  // the device transform, the clip region and the rendering quality applied. Valid until the next
  // call of the canvas.
  QPainter& PreparedPainter();

  // --- Painting on several threads
  // Calls APaint once for each band of device rows of what is visible, on the calling thread and
  // on threads of the global pool at once, each time with a canvas of its own that paints this
  // canvas's image: this canvas's coordinates, clip (cut to the band), brush, pen, font and
  // rendering quality. Each pixel belongs to one band, and a band's canvas paints only its own, so
  // the picture is the one APaint would paint on this canvas alone, provided that APaint draws only
  // (it runs on several threads at once: it may change nothing but the canvas it gets). This
  // canvas is left as it was. APaint gets this canvas itself when the canvas has no image of its
  // own (a painter someone else began), when the visible part is low, or when one band is all
  // there is to be had (hxSetCanvasBandCount). An exception of one band is thrown once all are done.
  void PaintInBands(const std::function<void(hxCanvas&)>& APaint);

  // --- The shared screen canvas
  bool IsScreenCanvas() const { return FIsScreenCanvas; }
  // Lets the shared screen canvas drop what it holds between uses (nothing lasting is kept).
  void ReleaseHandle();

private:
  friend hxCanvas& hxScreenCanvas();
  struct ScreenTag {};
  explicit hxCanvas(ScreenTag);
  // A canvas of PaintInBands: ASource's state on a second image over ASource's pixels, clipped to
  // the device rows ABand.
  hxCanvas(const hxCanvas& ASource, const QRect& ABand);
  // ASource's state, clipped to the device rows ABand (the fonts drawn with are kept).
  void TakeStateOf(const hxCanvas& ASource, const QRect& ABand);

  QPainter& DevicePainter(); // identity transform, clip applied, aliased
  void FillDevice(const TRect& ADeviceRect, const QBrush& ABrush);
  QRegion LogicalRegion(const TRect& R) const;
  QBrush PatternBrush() const;
  void PlotPixel(QPainter& APainter, int X, int Y, const QColor& AColor);

  std::unique_ptr<QImage> FOwnedImage;
  std::unique_ptr<QPainter> FOwnedPainter;
  // The image the canvas's own painter paints (a canvas made on an image; not the screen canvas
  // nor a band's canvas): PaintInBands paints it on several threads.
  QImage* FImage = nullptr;
  QPainter* FPainter = nullptr;
  QSize FDeviceSize;
  bool FIsScreenCanvas = false;

  QTransform FWorldTransform;
  TPoint FBaseOrigin;
  // The world transform followed by the base origin's shift (asked for by every drawing call).
  QTransform FDeviceTransform;
  void UpdateDeviceTransform() { FDeviceTransform = FWorldTransform * QTransform::fromTranslate(-FBaseOrigin.X, -FBaseOrigin.Y); }
  bool FRightToLeftAlignment = false;
  std::optional<QRegion> FClip;
  std::vector<std::optional<QRegion>> FClipStack;
  // The clip last given to the painter (setting a region on a raster painter is costly, and a
  // paint sets the same one for thousands of fills); nothing is known of a painter's clip before
  // the canvas sets it first.
  std::optional<QRegion> FPainterClip;
  bool FPainterClipKnown = false;

  ThxCanvasBrushStyle FBrushStyle = cbsSolid;
  TColor FBrushColor = clWhite;
  QImage FBrushPattern;
  TColor FTextColor = clBlack;
  TColor FBackgroundColor = clWhite;
  TPoint FBrushOrigin;

  TColor FPenColor = clBlack;
  int FPenWidth = 1;
  ThxCanvasPenStyle FPenStyle = cpsSolid;
  ThxCanvasPenMode FPenMode = cpmCopy;
  TPoint FPenPos;

  ThxCanvasFont FFont;
  // The Qt fonts of the fonts last drawn with, the latest first, each with its raw font and ascent
  // once asked for (resolving the family, building the QFont and its raw font and measuring are a
  // large part of drawing a short text, and a sheet's texts go between a few fonts).
  struct TDrawFont {
    ThxCanvasFont Source;
    QFont Font;
    QRawFont RawFont;
    bool RawFontValid = false;
    // The ascent and the metrics it was measured by.
    int Ascent = 0;
    const hxFontMetrics* AscentMetrics = nullptr;
  };
  static constexpr int kDrawFontCount = 4;
  TDrawFont FDrawFonts[kDrawFontCount];
  int FDrawFontCount = 0;
  // The Qt font of the current font (the first of the draw fonts).
  const QFont& CurrentQFont();
  // The ascent of the current font in pixels.
  int CurrentAscent();
  // Draws a text of digits and number punctuation from the font's own glyphs and advances (such
  // texts need no shaping); false when the font lacks one of the glyphs.
  bool DrawPlainNumber(QPainter& APainter, const QPointF& ABaseline, const QString& AText);
  // Draws a text placed by hxPlaceText as the glyphs of the current font; false when it is not such a text.
  bool DrawPlacedText(QPainter& APainter, const QPointF& ABaseline, const QString& AText);
  // The raw font of the current font (made when the font changes).
  const QRawFont& CurrentRawFont();
  void DrawGlyphs(QPainter& APainter, const QPointF& ABaseline, const QList<quint32>& AGlyphs, const QList<QPointF>& APositions);
  bool FSmoothing = false;
  bool FHighQualityInterpolation = false;
  bool FTextAntialiasing = true;
};

// The process-wide measuring canvas (a tiny offscreen image); use it from the GUI thread only.
hxCanvas& hxScreenCanvas();

// The bands hxCanvas::PaintInBands paints at most (2 unless set; 1 paints on the calling thread
// alone, as do machines with one core); gives the previous count.
int hxSetCanvasBandCount(int ACount);

// The most characters a text drawn from its glyphs has (hxTextGlyphs, hxDrawTextFromGlyphs).
constexpr int hxMaxTextGlyphs = 64;
// AFont's own glyphs of AText (at most hxMaxTextGlyphs characters) and their advances into
// AGlyphs and AAdvances, their count into ACount; false when the text is longer or the font lacks
// one of the glyphs.
bool hxTextGlyphs(const QRawFont& AFont, const QString& AText, quint32* AGlyphs, QPointF* AAdvances, int& ACount);
// Draws AText (at most 64 characters) from AFont's own glyphs, each where the advances before it
// end, with its baseline at ABaseline: a text the font places by advances, drawn without shaping.
// False, drawing nothing, when the font lacks one of the glyphs.
bool hxDrawTextFromGlyphs(QPainter& APainter, const QRawFont& AFont, const QPointF& ABaseline, const QString& AText,
                          bool AUnderline = false, bool AStrikeOut = false);
// Draws the glyphs of AFont at their positions (relative to ABaseline) as one run.
void hxDrawGlyphRun(QPainter& APainter, const QRawFont& AFont, const QPointF& ABaseline, const QList<quint32>& AGlyphs,
                    const QList<QPointF>& APositions, bool AUnderline = false, bool AStrikeOut = false);

// Whether the text holds a character of a right-to-left script (or a mark that makes one).
bool hxHasRightToLeftText(const QString& AText);
// The line hxCanvas::TextPiecesOut draws: the texts of APieces, each in its font, laid out by Qt as
// one left-to-right line without wrapping, a format range for each piece. ALayout gets the text and
// the ranges; the line (invalid without a text) lives as long as ALayout.
QTextLine hxLayOutTextPieceLine(QTextLayout& ALayout, const std::vector<std::pair<QString, QFont>>& APieces);
// A part of such a line: characters of one piece that read in one direction and stand together, at
// X (units of the fonts' pixels from the line's start) as the line's layout places them.
struct hxTextPiecePart {
  int Piece = 0;
  int Start = 0;  // in the piece's text
  int Length = 0;
  bool RightToLeft = false;
  qreal X = 0;
};
// The parts of the line from left to right, for a canvas that writes texts, not glyphs: each part
// written on its own from its X shows the line as TextPiecesOut draws it. The neutral characters
// (blanks, punctuation) at the ends of a right-to-left part are parts of their own, one character
// each: written with it they would go to its other side. Characters that the line draws no glyph
// for and that start a piece are left out.
std::vector<hxTextPiecePart> hxTextPiecePartsInVisualOrder(const std::vector<std::pair<QString, QFont>>& APieces);

// The image of a monochrome pattern in two colours: 1 bits in ABackground, 0 bits in AText.
// Cached per pattern and colour pair.
QImage hxColoredPattern(const QImage& APattern, TColor AText, TColor ABackground);
