// The content of one PDF page: drawing operators as text, y measured downwards from the page's top
// (every y written is PageHeight - y), numbers as "0.0000".
#pragma once

#include "printing/pdf/pdf_file.h"

#include "platform/core/colors.h"
#include "platform/core/geometry.h"

#include <QPainterPath>
#include <QPolygon>
#include <QRegion>
#include <QTransform>

#include <initializer_list>

class ThxPSPDFPage;
class ThxPSPDFCustomFont;

enum ThxPSPDFPageContentClipMode { pcmAdd, pcmDiff };

class ThxPSPDFPageContent final : public ThxPSPDFCustomObject {
public:
  explicit ThxPSPDFPageContent(ThxPSPDFPage& APage) : FParent(APage) {}

  // An empty page still has a content stream (of no bytes).
  ThxPSPDFStreamType GetStreamType() const override { return pstText; }
  void WriteContent(ThxPSPDFWriter& AWriter) override { AWriter.WriteBytes(FContent); }
  const QByteArray& Data() const { return FContent; }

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
  void SetFontColor(TColor AColor);

  void WriteCommand(const QString& S, bool ANewLine = true);
  void SaveState() { WriteOperator("q"); }
  void RestoreState() { WriteOperator("Q"); }
  void Fill() { WriteOperator("f"); }
  void MoveTo(double X, double Y);
  void LineTo(double X, double Y);
  void WriteRectangle(const TRect& R);
  void WritePoints(const QPolygon& APoints);
  void ModifyWorldTransform(const QTransform& ATransform);
  void Clip(ThxPSPDFPageContentClipMode AMode);
  void SelectClipRect(const TRect& R);
  void SelectClipRegion(const QRegion& ARegion);
  void SelectForeColor(TColor AColor);
  void SelectBackColor(TColor AColor);
  void SelectLineWidth(double AWidth);

  void FillRect(const TRect& R, TColor AColor);
  void FillRectByPattern(const TRect& R, const QString& APatternName);
  void DrawFrame(const TRect& R, int ABorderWidth, TColor ATopLeftColor, TColor ARightBottomColor, TkxBorders ABorders);
  void Polyline(const QPolygon& APoints, double ALineWidth, TColor AColor);
  void Polygon(const QPolygon& APoints, double ALineWidth, TColor AColor, TColor ABackgroundColor, int AFillMode);
  // A path of lines and Bézier curves ("m", "l", "c"), filled by its fill rule in ABackgroundColor
  // and stroked in AColor; clNone leaves either out.
  void Path(const QPainterPath& APath, double ALineWidth, TColor AColor, TColor ABackgroundColor);
  // AJPEG: the JPEG file the image was decoded from (written as it is when the file allows).
  void DrawGraphic(const TRect& R, const QImage& AImage, const QByteArray& AJPEG = QByteArray());

  // Text with its top-left at (X, Y); characters the font lacks come from a fallback font.
  void TextOut(const QString& AText, double X, double Y, double ACharsSpacing = 0);
  // ABreakExtraSpacing widens every space of the text by that much (justified and distributed rows).
  void DrawText(const QString& AText, TPoint AOffset, double AAngle, double ACharsSpacing = 0, double ABreakExtraSpacing = 0);
  // Width in 1/1000 em x 0.75 (what a font's widths add up to, scaled as the canvas measures).
  double AbsoluteTextWidth(const QString& AText);
  // Points at the current font size.
  double TextWidth(const QString& AText) { return AbsoluteTextWidth(AText) * FontSize / 750; }
  void AdjustFontSize(const QString& AText, double ATextWidth);

private:
  QString Y(double AValue) const { return hxPDFNumber(PageHeight() - AValue); }
  // The operators of the hot paths, written straight into the content: AOperator alone, or each
  // number and a blank, then AOperator (each followed by a line end when ANewLine).
  void WriteOperator(const char* AOperator, bool ANewLine = true);
  void WriteNumbers(std::initializer_list<double> ANumbers, const char* AOperator, bool ANewLine = true);
  // The colour's three components and AOperator ("rg" or "RG").
  void WriteColor(TColor AColor, const char* AOperator);
  void SelectFont(ThxPSPDFCustomFont* AFont);

  ThxPSPDFPage& FParent;
  QByteArray FContent;
  double FScaleFactor = 1.0;
  TColor FFontColor = clBlack;
  TColor FForeColor = clBlack;
  ThxPSPDFCustomFont* FWrittenFont = nullptr;
};

// Right-to-left runs reversed in place (Hebrew, Arabic and related letters, and the blanks and
// punctuation inside a run).
void hxPDFReverseBiDiRuns(QString& AText);
bool hxPDFIsBiDiCharacter(QChar AChar);
