// The content of one PDF page: drawing operators as text, y measured downwards from the page's top
// (every y written is PageHeight - y), numbers as "0.0000". The content keeps the graphics state it
// has written (fill and stroke colours, line width, font and size, character spacing; saved by "q"
// and restored by "Q"): an operator that would set the value in force already is left out. Texts
// written one after the other share one text object ("BT" ... "ET"), each placed from the one
// before ("Td"); any other operator ends the text object first.
#pragma once

#include "printing/pdf/pdf_file.h"

#include "platform/core/colors.h"
#include "platform/core/geometry.h"

#include <QPainterPath>
#include <QPolygon>
#include <QRegion>
#include <QTransform>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

class ThxPSPDFPage;
class ThxPSPDFCustomFont;
struct ThxPSPDFShapedText;
class ThxPSPDFCustomPattern;
class ThxPSPDFPatternList;

enum ThxPSPDFPageContentClipMode { pcmAdd, pcmDiff };

class ThxPSPDFPageContent final : public ThxPSPDFCustomObject {
public:
  explicit ThxPSPDFPageContent(ThxPSPDFPage& APage) : FParent(APage) {}

  // An empty page still has a content stream (of no bytes).
  ThxPSPDFStreamType GetStreamType() const override { return pstText; }
  void WriteContent(ThxPSPDFWriter& AWriter) override;
  // The content so far (an open text object ended).
  const QByteArray& Data()
  {
    EndText();
    return FContent;
  }
  // Deflates the finished content and frees its plain bytes (the export does it for each page it
  // has drawn, on other cores, while it draws the next); nothing may be drawn on it after.
  void Deflate();
  // Lets the bytes go once the content is written (an export writes its pages as it makes them);
  // writing it again raises EhxPSPDFException.
  void FreeContent();

  ThxPSPDFPage& Parent() { return FParent; }
  double PageHeight() const;
  double PageWidth() const;
  double ScaleFactor() const { return FScaleFactor; }
  // A uniform scale by the new value over the old one ("cm").
  void SetScaleFactor(double AValue);

  ThxPSPDFCustomFont* Font = nullptr;
  double FontSize = 12;
  // Lines under and through the text (the font objects are shared by the texts with and without).
  bool Underline = false, StrikeOut = false;
  TColor FontColor() const { return FFontColor; }
  // Every colour written as its gray, every picture as its grays (the page setup's gray shading).
  bool GrayShading = false;
  // A colour as the three "0.0000" components of the "rg" and "RG" operators.
  QString Color(TColor AColor) const;
  // The RGB value a colour is written as (its gray under gray shading).
  TColor ShadedColor(TColor AColor) const;
  // The document's patterns (shared by every page).
  ThxPSPDFPatternList& PatternList();
  void SetFontColor(TColor AColor);

  void WriteCommand(const QString& S, bool ANewLine = true);
  void SaveState();
  void RestoreState();
  void Fill() { WriteOperator("f"); }
  void MoveTo(double X, double Y);
  void LineTo(double X, double Y);
  void WriteCurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3);
  void WriteRectangle(const TRect& R);
  void WritePoints(const QPolygon& APoints);
  // Closed outlines of Bezier curves (and lines), ready for a fill, clip or stroke operator: an
  // ellipse in its box, a rectangle with corners AEllipseWidth x AEllipseHeight, the pie of an
  // ellipse's box from the radial through P1 counter-clockwise to the one through P2.
  void WriteEllipse(const TRect& R) { WriteEllipse(R.Left, R.Top, R.Width(), R.Height()); }
  void WriteEllipse(double X, double Y, double W, double H);
  void WriteRoundRect(const TRect& R, double AEllipseWidth, double AEllipseHeight);
  void WritePie(const TRect& R, TPoint P1, TPoint P2) { WritePie(R.Left, R.Top, R.Right, R.Bottom, P1.X, P1.Y, P2.X, P2.Y); }
  void WritePie(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4, double Y4);
  // The current font's string of AText (nothing for an empty text) and "Tj".
  void WriteText(const QString& AText);
  // "x y Td", the numbers as they are (the text line's start moves by them).
  void WriteTextOffset(double X, double Y);
  // "Tc" when the character spacing in force differs.
  void SetCharSpacing(double ASpacing);
  // Ends an open text object ("ET").
  void EndText();
  void ModifyWorldTransform(const QTransform& ATransform);
  void Clip(ThxPSPDFPageContentClipMode AMode);
  void SelectClipRect(const TRect& R);
  void SelectClipRegion(const QRegion& ARegion);
  void SelectForeColor(TColor AColor);
  void SelectBackColor(TColor AColor);
  void SelectLineWidth(double AWidth);

  void FillRect(const TRect& R, TColor AColor);
  void FillRectByPattern(const TRect& R, const QString& APatternName);
  void FillRectByPattern(const TRect& R, const ThxPSPDFCustomPattern* APattern);
  // A solid brush fills as FillRect, a clear one not at all, a hatch through a shared brush pattern
  // (6 x 6 points from the page's corner).
  void FillRectByBrush(const TRect& R, TColor AColor, ThxPSBrushStyle AStyle);
  // R tiled with AGraphic stretched over tiles of AWidth x AHeight units. The tiles' grid: one unit
  // is APatternScale points and a tile's bottom-left corner lies at APatternOrigin, in the page's
  // default space; with APatternScale 0 one unit is the content's ScaleFactor and the tiles start at
  // the page's top-left corner. ALossless keeps the pixels exact also with JPEG compression
  // (two-colour tiles).
  void FillRectByGraphic(const TRect& R, double AWidth, double AHeight, const QImage& AGraphic, double APatternScale = 0,
                         QPointF APatternOrigin = QPointF(), bool ALossless = false);
  // The ring inside R, AThickness wide, filled in AColor; the even-odd clip it leaves in force is
  // for the caller's "q" ... "Q" to end.
  void DrawEllipseFrame(const TRect& R, TColor AColor, int AThickness);
  void DrawRoundFrame(const TRect& R, int AEllipseWidth, int AEllipseHeight, TColor AColor, int AThickness);
  // The pie filled and outlined ("b*") in AColor (clDefault: the last fill colour).
  void Pie(const TRect& R, TPoint P1, TPoint P2, TColor AColor);
  void DrawFrame(const TRect& R, int ABorderWidth, TColor ATopLeftColor, TColor ARightBottomColor, TkxBorders ABorders);
  void Polyline(const QPolygon& APoints, double ALineWidth, TColor AColor);
  void Polygon(const QPolygon& APoints, double ALineWidth, TColor AColor, TColor ABackgroundColor, int AFillMode);
  // A path of lines and Bézier curves ("m", "l", "c"), filled by its fill rule in ABackgroundColor
  // and stroked in AColor; clNone leaves either out.
  void Path(const QPainterPath& APath, double ALineWidth, TColor AColor, TColor ABackgroundColor);
  // AJPEG: the JPEG file the image was decoded from (written as it is when the file allows).
  void DrawGraphic(const TRect& R, const QImage& AImage, const QByteArray& AJPEG = QByteArray());

  // Text with its top-left at (X, Y); characters the font lacks come from a fallback font.
  // AWordSpacing widens every break character (blank, tab, East Asian full-width) by that much.
  void TextOut(const QString& AText, double X, double Y, double ACharsSpacing = 0, double AWordSpacing = 0);
  // The box that the glyphs of AText would ink, written by TextOut from (X, Y) with ACharsSpacing
  // and no word spacing, in the content's units (y downwards; an empty box when they ink nothing).
  // None when that cannot be told: characters the font lacks, outlines not embedded, lines under
  // or through the text.
  std::optional<QRectF> TextInk(const QString& AText, double X, double Y, double ACharsSpacing) const;
  // The text placed at (X, Y) in the open text object (or a new one), then AProc, which writes the
  // text's operators and returns its advance width in points (for the lines under and through it).
  // "Font not selected" without a font.
  using ThxPSPDFPageContentTextOutProc = std::function<double()>;
  void TextOut(double X, double Y, const ThxPSPDFPageContentTextOutProc& AProc);
  // ABreakExtraSpacing widens every break character of the text by that much (justified and
  // distributed rows).
  void DrawText(const QString& AText, TPoint AOffset, double AAngle, double ACharsSpacing = 0, double ABreakExtraSpacing = 0);
  // Width in 1/1000 em x 0.75 (what a font's widths add up to, scaled as the canvas measures).
  double AbsoluteTextWidth(const QString& AText);
  // Points at the current font size.
  double TextWidth(const QString& AText) { return AbsoluteTextWidth(AText) * FontSize / 750; }
  void AdjustFontSize(const QString& AText, double ATextWidth);

private:
  friend class ThxPSPDFPageContentTextOutHelper;
  QString Y(double AValue) const { return hxPDFNumber(PageHeight() - AValue); }
  // The operators of the hot paths, written straight into the content: AOperator alone, or each
  // number and a blank, then AOperator (each followed by a line end when ANewLine). The Write
  // forms end an open text object first; the Append forms are for operators allowed inside one.
  void WriteOperator(const char* AOperator, bool ANewLine = true)
  {
    EndText();
    AppendOperator(AOperator, ANewLine);
  }
  void WriteNumbers(std::initializer_list<double> ANumbers, const char* AOperator, bool ANewLine = true)
  {
    EndText();
    AppendNumbers(ANumbers, AOperator, ANewLine);
  }
  void AppendOperator(const char* AOperator, bool ANewLine = true);
  void AppendNumbers(std::initializer_list<double> ANumbers, const char* AOperator, bool ANewLine = true);
  // Starts a text object unless one is open, and moves the text line's start to (X, Y) in PDF's
  // upward coordinates: from the line's start as written before ("Td").
  void MoveTextTo(double X, double Y);
  // The colour's three components and AOperator ("rg" or "RG").
  void WriteColor(TColor AColor, const char* AOperator);
  void SelectFont(ThxPSPDFCustomFont* AFont);

  ThxPSPDFPage& FParent;
  QByteArray FContent;
  QByteArray FDeflated;  // after Deflate: the content deflated, from FPlainSize bytes
  qsizetype FPlainSize = -1;
  bool FFreed = false;
  double FScaleFactor = 1.0;
  TColor FFontColor = clBlack;
  TColor FForeColor = clBlack;

  // What the content has set (no value: not known, written in any case).
  struct TGraphicsState {
    std::optional<TColor> FillColor, StrokeColor;  // the RGB values written
    std::optional<double> LineWidth;
    const ThxPSPDFCustomFont* Font = nullptr;  // with FontSize; none: not known
    double FontSize = 0;
    std::optional<double> CharSpacing = 0.0;
  };
  TGraphicsState FState;
  std::vector<TGraphicsState> FSavedStates;
  bool FInText = false;
  double FLineX = 0, FLineY = 0;  // the text line's start, as the "Td"s written put it
};

// Writes one text for the page content's TextOut: with word spacing cut into the chunks of the
// word-break search (hxTextChunkLength), each chunk placed after the advance of those before it
// ("Td"), every break character widened by the word spacing; characters the font lacks are written
// in the fonts that have them.
class ThxPSPDFPageContentTextOutHelper {
public:
  ThxPSPDFPageContentTextOutHelper(ThxPSPDFPageContent& AContent, double ACharsSpacing, double AWordSpacing)
    : FCharsSpacing(ACharsSpacing), FContent(AContent), FWordSpacing(AWordSpacing)
  {
  }
  ThxPSPDFCustomFont* Font() const { return FContent.Font; }
  const QString& Text() const { return FText; }
  // Takes AText: shaped when it needs it (hxPDFTextNeedsShaping) and a font has its glyphs, else
  // with its right-to-left runs reversed.
  void SetText(const QString& AText);
  // Writes the text; its advance width in points.
  double Output();
  // Writes one chunk; its advance (a break character's widened by the spacings).
  double WriteChunk(const QString& AText);

private:
  // Makes AFont the content's font ("Tf" only when it changes).
  void SwitchFont(ThxPSPDFCustomFont* AFont);
  // Writes the shaped glyphs from the text's origin: one "TJ" for each run of a font on a line.
  double WriteShaped(const ThxPSPDFShapedText& AShaped);
  const ThxPSPDFShapedText* FShaped = nullptr;
  double FCharsSpacing;
  ThxPSPDFPageContent& FContent;
  QString FText;
  double FWordSpacing;
};

// Right-to-left runs reversed in place (Hebrew, Arabic and related letters, and the blanks and
// punctuation inside a run).
void hxPDFReverseBiDiRuns(QString& AText);
bool hxPDFIsBiDiCharacter(QChar AChar);
