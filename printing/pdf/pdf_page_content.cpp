/*
 * Builds the content stream of a PDF page: drawing calls in top-down coordinates become operators
 * appended to FContent, with y flipped against the page height. FState mirrors the graphics state
 * last written, so a colour, line width, font or character spacing already in force is not written
 * again; SaveState and RestoreState keep the mirror in step with q and Q. Text goes into a BT/ET
 * block that stays open between texts until another command ends it. A helper outputs each string
 * as shaped glyphs, whole chunks or single characters in fallback fonts. The finished stream is
 * written plain or deflated.
 */
#include "printing/pdf/pdf_page_content.h"

#include "printing/pdf/pdf_fonts.h"

#include "platform/core/ansi_codec.h"
#include "platform/core/mul_div.h"
#include "printing/ps_render_canvas.h"
#include "printing/ps_text_rows.h"

#include <QColor>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// The texts of the 256 values of a colour component, made once.
const std::array<QByteArray, 256>& ColorComponentTexts()
{
  // Filled on first use by the lambda; a component is its own index, so 0 gives the text of 0 and
  // 255 the text of 1.
  static const std::array<QByteArray, 256> texts = [] {
    std::array<QByteArray, 256> result;
    for (int i = 0; i < 256; ++i) hxPDFAppendNumber(result[size_t(i)], i / 255.0);
    return result;
  }();
  return texts;
}

}  // namespace

// The colour as it will be printed. The state comparisons use this value rather than the caller's,
// so under gray shading two colours of equal gray count as one. Pure red, for example, becomes
// gray 87, since qGray computes (255 * 11) / 32.
TColor ThxPSPDFPageContent::ShadedColor(TColor AColor) const
{
  TColor rgb = hxColorToRGB(AColor);
  if (GrayShading) {
    const int gray = qGray(hxGetRValue(rgb), hxGetGValue(rgb), hxGetBValue(rgb));
    rgb = hxRGB(gray, gray, gray);
  }
  return rgb;
}

ThxPSPDFPatternList& ThxPSPDFPageContent::PatternList() { return FParent.Parent().Catalog().Resources().PatternList(); }

QString ThxPSPDFPageContent::Color(TColor AColor) const
{
  const TColor rgb = ShadedColor(AColor);
  const auto& texts = ColorComponentTexts();
  return QString::fromLatin1(texts[size_t(hxGetRValue(rgb))] + ' ' + texts[size_t(hxGetGValue(rgb))] + ' ' +
                             texts[size_t(hxGetBValue(rgb))]);
}

void ThxPSPDFPageContent::WriteColor(TColor AColor, const char* AOperator)
{
  const TColor rgb = ShadedColor(AColor);
  const auto& texts = ColorComponentTexts();
  // Holds three component texts with their blanks, the operator and the line end. The operator is
  // copied without a length check, so it has to be a short one such as "rg".
  char line[64];
  int length = 0;
  for (const int component : {hxGetRValue(rgb), hxGetGValue(rgb), hxGetBValue(rgb)}) {
    const QByteArray& text = texts[size_t(component)];
    std::memcpy(line + length, text.constData(), size_t(text.size()));
    length += int(text.size());
    line[length++] = ' ';
  }
  const size_t op = std::strlen(AOperator);
  std::memcpy(line + length, AOperator, op);
  length += int(op);
  line[length++] = '\r';
  line[length++] = '\n';
  FContent.append(line, length);
}

void ThxPSPDFPageContent::AppendOperator(const char* AOperator, bool ANewLine)
{
  if (!ANewLine) {
    FContent += AOperator;
    return;
  }
  char line[16];
  const size_t length = std::strlen(AOperator);
  // Up to 14 characters fit together with the line end and go out in one append; longer operators
  // take the slower way.
  if (length + 2 > sizeof(line)) {
    FContent += AOperator;
    FContent += "\r\n";
    return;
  }
  std::memcpy(line, AOperator, length);
  line[length] = '\r';
  line[length + 1] = '\n';
  FContent.append(line, qsizetype(length + 2));
}

void ThxPSPDFPageContent::AppendNumbers(std::initializer_list<double> ANumbers, const char* AOperator, bool ANewLine)
{
  // The whole operator is made on the stack and appended once.
  char line[8 * (hxPDFNumberBufferSize + 1) + 16];
  int length = 0;
  for (const double number : ANumbers) {
    // Flushes while there is still room for one more number and its blank, so a list of any length
    // works. Lists of up to eight numbers, such as the six of "cm", never get here with a full
    // buffer.
    if (length > int(sizeof(line)) - hxPDFNumberBufferSize - 1) {
      FContent.append(line, length);
      length = 0;
    }
    length += hxPDFFormatNumber(number, line + length);
    line[length++] = ' ';
  }
  FContent.append(line, length);
  AppendOperator(AOperator, ANewLine);
}

// The mirror is pushed together with the "q", because "Q" makes the reader drop whatever was set
// in between. Each call needs its RestoreState.
void ThxPSPDFPageContent::SaveState()
{
  WriteOperator("q");
  FSavedStates.push_back(FState);
}

void ThxPSPDFPageContent::RestoreState()
{
  WriteOperator("Q");
  if (FSavedStates.empty()) {
    // With nothing saved the mirror starts afresh. The character spacing is left unknown, so that
    // the next SetCharSpacing writes "Tc" whatever its value.
    FState = TGraphicsState();
    FState.CharSpacing.reset();
    return;
  }
  FState = FSavedStates.back();
  FSavedStates.pop_back();
}

// Does nothing outside a text block, so it can be called before any command. FState is kept,
// because font, colour and spacing outlive "ET" in PDF.
void ThxPSPDFPageContent::EndText()
{
  if (!FInText) return;
  FInText = false;
  AppendOperator("ET");
}

void ThxPSPDFPageContent::MoveTextTo(double X, double Y_)
{
  if (!FInText) {
    AppendOperator("BT");
    FInText = true;
    // "BT" resets the reader's text position to the origin, and the line start tracked here has to
    // follow.
    FLineX = FLineY = 0;
  }
  // "Td" counts from the start of the current line, not from the end of the text shown. After a
  // text at (10, 700), going to (10, 688) writes the offset 0 -12.
  WriteTextOffset(X - FLineX, Y_ - FLineY);
}

// Goes through AppendNumbers, which does not end the text block, as "Tc" is allowed inside it.
void ThxPSPDFPageContent::SetCharSpacing(double ASpacing)
{
  if (FState.CharSpacing == ASpacing) return;
  FState.CharSpacing = ASpacing;
  AppendNumbers({ASpacing}, "Tc");
}

void ThxPSPDFPageContent::FreeContent()
{
  FContent = QByteArray();
  FDeflated = QByteArray();
  // Makes a later WriteContent throw instead of writing an empty page.
  FFreed = true;
}

void ThxPSPDFPageContent::WriteContent(ThxPSPDFWriter& AWriter)
{
  if (FFreed) throw EhxPSPDFException(QStringLiteral("A page's content was written and let go already"));
  // Closes a block the last text left open, since the stream must not end between "BT" and "ET".
  EndText();
  if (FPlainSize >= 0)
    AWriter.WriteDeflatedBytes(FDeflated, FPlainSize);
  else
    AWriter.WriteBytes(FContent);
}

// Compresses the content early to save memory. To be called once drawing is over: WriteContent
// then takes FDeflated, so operators appended to FContent afterwards would not be written. A
// second call does nothing.
void ThxPSPDFPageContent::Deflate()
{
  if (FPlainSize >= 0) return;
  // Has to come before the compression, or the closing "ET" would be left out of the compressed
  // bytes.
  EndText();
  FDeflated = hxPDFDeflate(FContent);
  // The size doubles as the mark that the content is deflated: below zero means it is still plain.
  FPlainSize = FContent.size();
  FContent = QByteArray();
}

// Page sizes are in the scaled units that drawing calls use: a height of 842 at factor 0.5 gives
// 1684.
double ThxPSPDFPageContent::PageHeight() const { return FParent.PageHeight / FScaleFactor; }
double ThxPSPDFPageContent::PageWidth() const { return FParent.PageWidth / FScaleFactor; }

void ThxPSPDFPageContent::SetScaleFactor(double AValue)
{
  if (AValue <= 0 || std::abs(AValue - FScaleFactor) < 1e-9) return;
  // "cm" multiplies onto the matrix in force, so only the ratio to the old factor is written:
  // going from 0.5 to 0.75 writes 1.5. Zero, negative and unchanged factors are ignored above.
  const double scale = AValue / FScaleFactor;
  ModifyWorldTransform(QTransform(scale, 0, 0, scale, 0, 0));
  FScaleFactor = AValue;
}

void ThxPSPDFPageContent::SetFontColor(TColor AColor)
{
  if (AColor == clDefault) return;
  // Written by the next text (as the colour in force, when it is).
  FFontColor = hxColorToRGB(AColor);
  // Pie takes FForeColor for clDefault, so the font colour is its default too until the next
  // SelectForeColor.
  FForeColor = FFontColor;
}

void ThxPSPDFPageContent::WriteCommand(const QString& S, bool ANewLine)
{
  // Path, painting and "cm" operators are not allowed between "BT" and "ET". Code that must stay
  // inside a text block appends to FContent directly.
  EndText();
  FContent += hxAnsiCodec::Encode(S);
  if (ANewLine) FContent += "\r\n";
}

// Flips y, as PDF counts from the bottom: 100 on a page 842 high is written as 742. The blank in
// the operator separates it from the next one, since no line end follows.
void ThxPSPDFPageContent::MoveTo(double X, double Y_)
{
  WriteNumbers({X, PageHeight() - Y_}, "m ", false);
}

void ThxPSPDFPageContent::LineTo(double X, double Y_)
{
  WriteNumbers({X, PageHeight() - Y_}, "l ", false);
}

void ThxPSPDFPageContent::WriteCurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3)
{
  const double h = PageHeight();
  WriteNumbers({X1, h - Y1, X2, h - Y2, X3, h - Y3}, "c ", false);
}

void ThxPSPDFPageContent::WriteEllipse(double X, double Y_, double W, double H)
{
  const double a = W / 2, b = H / 2;
  MoveTo(X, Y_ + b);
  WriteCurveTo(X, Y_ + 0.45 * b, X + 0.45 * a, Y_, X + a, Y_);
  WriteCurveTo(X + 1.55 * a, Y_, X + W, Y_ + 0.45 * b, X + W, Y_ + b);
  WriteCurveTo(X + W, Y_ + 1.55 * b, X + 1.55 * a, Y_ + H, X + a, Y_ + H);
  WriteCurveTo(X + 0.45 * a, Y_ + H, X, Y_ + 1.55 * b, X, Y_ + b);
}

// One closed outline from the left edge over the top, right and bottom. EW and EH serve as the
// radii of the corners, not as diameters: with Left 0 and EW 10 the straight top edge begins at x
// = 10.
void ThxPSPDFPageContent::WriteRoundRect(const TRect& R, double EW, double EH)
{
  const double L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
  MoveTo(L, T + EH);
  WriteCurveTo(L, T + 0.45 * EH, L + 0.45 * EW, T, L + EW, T);
  LineTo(Rt - EW, T);
  WriteCurveTo(Rt - 0.55 * EW, T, Rt, T + 0.45 * EH, Rt, T + EH);
  LineTo(Rt, B - EH);
  WriteCurveTo(Rt, B - 0.55 * EH, Rt - 0.45 * EW, B, Rt - EW, B);
  LineTo(L + EW, B);
  WriteCurveTo(L + 0.45 * EW, B, L, B - 0.55 * EH, L, B - EH);
  LineTo(L, T + EH);
}

void ThxPSPDFPageContent::WritePie(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4, double Y4)
{
  // The radii are half the box less one unit, and not below zero: a box 101 wide gives 50.
  const double rx = std::max((std::abs(X1 - X2) - 1) / 2, 0.0), ry = std::max((std::abs(Y1 - Y2) - 1) / 2, 0.0);
  const double cx = (X1 + X2) / 2, cy = (Y1 + Y2) / 2;
  auto positive = [](double A) { return A < 0 ? A + 2 * M_PI : A; };
  // Scaling by the opposite radius turns the direction to the point into the ellipse's own
  // parameter angle, which pointX and pointY expect. Y is subtracted from cy because page y runs
  // downwards while angles run counterclockwise.
  const double a1 = positive(std::atan2((cy - Y3) * rx, (X3 - cx) * ry));
  const double a2 = positive(std::atan2((cy - Y4) * rx, (X4 - cx) * ry));
  // Counterclockwise from the first point to the second, wrapped past zero: from 350 to 10 degrees
  // gives -340, then 20.
  const double sweep = positive(a2 - a1);
  auto pointX = [&](double t) { return cx + rx * std::cos(t); };
  auto pointY = [&](double t) { return cy - ry * std::sin(t); };
  MoveTo(pointX(a1), pointY(a1));
  const double step = M_PI / 12;
  double t = a1;
  // Pieces of at most 15 degrees, whose control points are taken on the arc itself at thirds of
  // the piece. A sweep of 40 degrees gives 15, 15 and 10. A sweep of zero still passes once and
  // writes a curve of no length.
  for (double rest = sweep; rest >= 0; rest -= step) {
    const double d = std::min(rest, step);
    WriteCurveTo(pointX(t + d / 3), pointY(t + d / 3), pointX(t + 2 * d / 3), pointY(t + 2 * d / 3), pointX(t + d), pointY(t + d));
    t += d;
  }
  // Only one of the two straight sides is written; the closing operator in Pie draws the other,
  // back to the arc's start.
  LineTo(cx, cy);
}

// Needs a text block opened by MoveTextTo. It writes straight to FContent, as WriteCommand would
// end that block.
void ThxPSPDFPageContent::WriteText(const QString& AText)
{
  if (AText.isEmpty() || !Font) return;
  FContent += Font->EncodeText(AText);
  AppendOperator(" Tj");
}

void ThxPSPDFPageContent::WriteTextOffset(double X, double Y_)
{
  // The line's start moves by the numbers as written (four decimals), so that the next text placed
  // from it lands where its own position says.
  char text[2 * hxPDFNumberBufferSize];
  double moved[2] = {X, Y_};
  // Reads back the text the formatter makes. After a move to 0.33333 written as 0.3333, going on
  // to 0.66666 takes an offset of 0.33336, so rounding errors do not add up along a line.
  for (double& value : moved) {
    const int length = hxPDFFormatNumber(value, text);
    double written = 0;
    if (std::from_chars(text, text + length, written).ec == std::errc()) value = written;
  }
  FLineX += moved[0];
  FLineY += moved[1];
  AppendNumbers({X, Y_}, "Td");
}

void ThxPSPDFPageContent::WriteRectangle(const TRect& R)
{
  // "re" takes the lower left corner, hence Bottom: Top 100 and Bottom 150 on a page 842 high give
  // y 692 and height 50.
  WriteNumbers({double(R.Left), PageHeight() - R.Bottom, double(R.Width()), double(R.Height())}, "re ", false);
}

void ThxPSPDFPageContent::WritePoints(const QPolygon& APoints)
{
  for (int i = 0; i < APoints.size(); ++i)
    i == 0 ? MoveTo(APoints[i].x(), APoints[i].y()) : LineTo(APoints[i].x(), APoints[i].y());
}

void ThxPSPDFPageContent::ModifyWorldTransform(const QTransform& T)
{
  if (T.isIdentity()) return;
  WriteNumbers({T.m11(), T.m12(), T.m21(), T.m22(), T.dx(), T.dy()}, "cm");
}

// Turns the path just built into a clip: "W" counts by nonzero winding and "W*" by even-odd, and
// "n" ends the path without painting it. A clip only narrows the one in force, and widens again
// only with the RestoreState of an enclosing SaveState.
void ThxPSPDFPageContent::Clip(ThxPSPDFPageContentClipMode AMode)
{
  WriteOperator(AMode == pcmAdd ? "W" : "W*");
  WriteOperator("n");
}

void ThxPSPDFPageContent::SelectClipRect(const TRect& R)
{
  WriteRectangle(R);
  Clip(pcmAdd);
}

void ThxPSPDFPageContent::SelectClipRegion(const QRegion& ARegion)
{
  if (ARegion.rectCount() <= 1) {
    SelectClipRect(TRect::FromQRect(ARegion.boundingRect()));
    return;
  }
  // The rectangles share one path so that the clip is their union. Clipping to each in turn would
  // leave only their intersection, which is nothing for separate rectangles.
  for (const QRect& r : ARegion) WriteRectangle(TRect::FromQRect(r));
  Clip(pcmAdd);
}

void ThxPSPDFPageContent::SelectForeColor(TColor AColor)
{
  // Keeps the caller's colour, unshaded, as Pie's default, even when nothing has to be written.
  FForeColor = AColor;
  const TColor rgb = ShadedColor(AColor);
  if (FState.FillColor == rgb) return;
  FState.FillColor = rgb;
  WriteColor(AColor, "rg");
}

// Sets the stroking colour ("RG"), which lines, outlines and text decorations use; fills take
// theirs from SelectForeColor.
void ThxPSPDFPageContent::SelectBackColor(TColor AColor)
{
  const TColor rgb = ShadedColor(AColor);
  if (FState.StrokeColor == rgb) return;
  FState.StrokeColor = rgb;
  WriteColor(AColor, "RG");
}

void ThxPSPDFPageContent::SelectLineWidth(double AWidth)
{
  if (FState.LineWidth == AWidth) return;
  FState.LineWidth = AWidth;
  WriteNumbers({AWidth}, "w");
}

void ThxPSPDFPageContent::FillRect(const TRect& R, TColor AColor)
{
  if (R.IsEmpty() || AColor == clNone) return;
  // The colour goes before the rectangle, because PDF allows no colour operator between a path and
  // its painting.
  SelectForeColor(AColor == clDefault ? FFontColor : AColor);
  WriteRectangle(R);
  Fill();
}

void ThxPSPDFPageContent::FillRectByPattern(const TRect& R, const QString& APatternName)
{
  if (R.IsEmpty()) return;
  WriteOperator("/Pattern cs");
  WriteCommand(APatternName + QStringLiteral(" scn"));
  // The fill colour is now a pattern, so the remembered one no longer holds. Without the reset, a
  // following FillRect in the earlier colour would skip its "rg" and paint with the pattern.
  FState.FillColor.reset();
  WriteRectangle(R);
  Fill();
}

void ThxPSPDFPageContent::FillRectByPattern(const TRect& R, const ThxPSPDFCustomPattern* APattern)
{
  if (APattern) FillRectByPattern(R, APattern->Name());
}

void ThxPSPDFPageContent::FillRectByBrush(const TRect& R, TColor AColor, ThxPSBrushStyle AStyle)
{
  if (AStyle == bsSolid) {
    FillRect(R, AColor);
    return;
  }
  if (AStyle == bsClear || AColor == clNone || R.IsEmpty()) return;
  // The pattern is made with the shaded colour, as hatch lines do not pass through
  // SelectForeColor.
  FillRectByPattern(R, PatternList().AddPattern(AStyle, ShadedColor(AColor == clDefault ? FFontColor : AColor)));
}

void ThxPSPDFPageContent::FillRectByGraphic(const TRect& R, double AWidth, double AHeight, const QImage& AGraphic,
                                            double APatternScale, QPointF APatternOrigin, bool ALossless)
{
  if (AGraphic.isNull() || R.IsEmpty() || AWidth <= 0 || AHeight <= 0) return;
  ThxPSPDFResources& resources = FParent.Parent().Catalog().Resources();
  const int index = resources.AddImage(GrayShading ? hxPSGrayShadedImage(AGraphic) : AGraphic, QByteArray(), ALossless);
  // Without a scale the tile follows the page's own scale and hangs from the top left corner.
  // Pattern coordinates ignore "cm", so the factor has to be given here: page height 842, tile
  // height 100 and factor 0.5 put the origin at y 792.
  if (APatternScale <= 0) {
    APatternScale = FScaleFactor;
    APatternOrigin = QPointF(0, FParent.PageHeight - AHeight * APatternScale);
  }
  FillRectByPattern(R, PatternList().AddPattern(index, AWidth, AHeight, APatternScale, APatternOrigin));
}

// Two nested ellipses clipped by even-odd leave only the ring between them, which the rectangle
// fill then colours. The clip stays in force afterwards, so a caller that goes on drawing needs
// its own SaveState and RestoreState around this.
void ThxPSPDFPageContent::DrawEllipseFrame(const TRect& R, TColor AColor, int AThickness)
{
  if (AColor == clNone || R.IsEmpty()) return;
  WriteEllipse(R);
  WriteEllipse(R.Inflated(-AThickness));
  Clip(pcmDiff);
  FillRect(R, AColor);
}

void ThxPSPDFPageContent::DrawRoundFrame(const TRect& R, int AEllipseWidth, int AEllipseHeight, TColor AColor, int AThickness)
{
  if (AColor == clNone || R.IsEmpty()) return;
  WriteRoundRect(R, AEllipseWidth, AEllipseHeight);
  // The inner corners shrink in proportion to the box: an ellipse width of 20 in a frame 100 wide
  // and 5 thick becomes 20 * 90 / 100 = 18.
  WriteRoundRect(R.Inflated(-AThickness), MulDiv(AEllipseWidth, R.Width() - 2 * AThickness, R.Width()),
                 MulDiv(AEllipseHeight, R.Height() - 2 * AThickness, R.Height()));
  Clip(pcmDiff);
  FillRect(R, AColor);
}

void ThxPSPDFPageContent::Pie(const TRect& R, TPoint P1, TPoint P2, TColor AColor)
{
  if (AColor == clNone) return;
  // The default here is the last fore colour, while FillRect falls back on the font colour.
  SelectForeColor(AColor == clDefault ? FForeColor : AColor);
  WritePie(R, P1, P2);
  // Closes the sector, then fills and strokes it; the outline takes the stroke colour and line
  // width in force.
  WriteOperator("b*");
}

void ThxPSPDFPageContent::DrawFrame(const TRect& R, int W, TColor ATopLeftColor, TColor ARightBottomColor,
                                    TkxBorders ABorders)
{
  auto group = [&](TkxBorders ASides, TColor AColor) {
    if (ASides.Empty() || AColor == clNone || W <= 0) return;
    SelectForeColor(AColor);
    if (ASides.Contains(bLeft)) WriteRectangle(TRect(R.Left, R.Top, R.Left + W, R.Bottom));
    if (ASides.Contains(bTop)) WriteRectangle(TRect(R.Left, R.Top, R.Right, R.Top + W));
    if (ASides.Contains(bRight)) WriteRectangle(TRect(R.Right - W, R.Top, R.Right, R.Bottom));
    if (ASides.Contains(bBottom)) WriteRectangle(TRect(R.Left, R.Bottom - W, R.Right, R.Bottom));
    Fill();
  };
  // Two colours need two fills. Right and bottom come second, so their colour covers the shared
  // corners at the top right and bottom left.
  if (ATopLeftColor != ARightBottomColor) {
    group(ABorders * TkxBorders{bLeft, bTop}, ATopLeftColor);
    group(ABorders * TkxBorders{bRight, bBottom}, ARightBottomColor);
  } else {
    group(ABorders, ATopLeftColor);
  }
}

void ThxPSPDFPageContent::Polyline(const QPolygon& APoints, double ALineWidth, TColor AColor)
{
  if (APoints.size() < 2 || AColor == clNone) return;
  SelectBackColor(AColor == clDefault ? FFontColor : AColor);
  SelectLineWidth(ALineWidth);
  WritePoints(APoints);
  // "s" closes the current subpath before stroking. Starting a new one at the first point leaves
  // it nothing to close, so the last point is not joined to the first: A, B, C gives A-B and B-C
  // but no C-A.
  MoveTo(APoints[0].x(), APoints[0].y());
  WriteCommand(QStringLiteral("s"));
}

void ThxPSPDFPageContent::Polygon(const QPolygon& APoints, double ALineWidth, TColor AColor, TColor ABackgroundColor,
                                  int AFillMode)
{
  if (APoints.size() < 2) return;
  // The state before the path: nothing but painting may follow its construction.
  SelectLineWidth(ALineWidth);
  if (AColor == clDefault) AColor = FFontColor;
  if (ABackgroundColor == clDefault) ABackgroundColor = FFontColor;
  if (AColor != clNone) SelectBackColor(AColor);
  if (ABackgroundColor != clNone) SelectForeColor(ABackgroundColor);
  WritePoints(APoints);
  // "s" closes and strokes, "b" closes, fills and strokes, "f" only fills. The star added for fill
  // mode 1 selects the even-odd rule.
  QString op = ABackgroundColor == clNone ? QStringLiteral("s") : AColor != clNone ? QStringLiteral("b") : QStringLiteral("f");
  if (ABackgroundColor != clNone && AFillMode == 1) op += QLatin1Char('*');
  WriteCommand(op);
}

void ThxPSPDFPageContent::Path(const QPainterPath& APath, double ALineWidth, TColor AColor, TColor ABackgroundColor)
{
  if (APath.isEmpty() || (AColor == clNone && ABackgroundColor == clNone)) return;
  SelectLineWidth(ALineWidth);
  if (AColor == clDefault) AColor = FFontColor;
  if (ABackgroundColor == clDefault) ABackgroundColor = FFontColor;
  if (AColor != clNone) SelectBackColor(AColor);
  if (ABackgroundColor != clNone) SelectForeColor(ABackgroundColor);
  auto point = [this](const QPointF& P) { return hxPDFNumber(P.x()) + QLatin1Char(' ') + Y(P.y()); };
  for (int i = 0; i < APath.elementCount(); ++i) {
    const QPainterPath::Element e = APath.elementAt(i);
    if (e.isMoveTo()) {
      WriteCommand(point(e) + QStringLiteral(" m "), false);
    } else if (e.isLineTo()) {
      // Qt stores a cubic curve as three elements, the first control point marked as the curve and
      // the next two as its data. They make one "c", and the index then skips the two.
      WriteCommand(point(e) + QStringLiteral(" l "), false);
    } else if (e.isCurveTo() && i + 2 < APath.elementCount()) {
      WriteCommand(point(e) + QLatin1Char(' ') + point(APath.elementAt(i + 1)) + QLatin1Char(' ') + point(APath.elementAt(i + 2)) +
                       QStringLiteral(" c "),
                   false);
      i += 2;
    }
  }
  // The capital "S" and "B" do not close the path, so an open outline stays open, unlike in
  // Polygon.
  QString op = ABackgroundColor == clNone ? QStringLiteral("S") : AColor != clNone ? QStringLiteral("B") : QStringLiteral("f");
  if (ABackgroundColor != clNone && APath.fillRule() == Qt::OddEvenFill) op += QLatin1Char('*');
  WriteCommand(op);
}

void ThxPSPDFPageContent::DrawGraphic(const TRect& R, const QImage& AImage, const QByteArray& AJPEG)
{
  if (AImage.isNull()) return;
  // Under gray shading a picture prints as its pixels' grays; a JPEG file of grays is kept as it is.
  int width = 0, height = 0, components = 0;
  const bool grayFile = !AJPEG.isEmpty() && hxPDFReadJPEGFrame(AJPEG, width, height, components) && components == 1;
  ThxPSPDFResources& resources = FParent.Parent().Catalog().Resources();
  const int index = GrayShading && !grayFile ? resources.AddImage(hxPSGrayShadedImage(AImage)) : resources.AddImage(AImage, AJPEG);
  SaveState();
  // PDF draws an image into the unit square, so the matrix stretches that to R. A rectangle 200 by
  // 100 at Left 50 and Bottom 200, on a page 842 high, gives 200 0 0 100 50 642. The saved state
  // around it keeps the matrix from later drawing.
  ModifyWorldTransform(QTransform(R.Width(), 0, 0, R.Height(), R.Left, PageHeight() - R.Bottom));
  WriteCommand(QStringLiteral("/Im%1 Do").arg(index));
  RestoreState();
}

void ThxPSPDFPageContent::SelectFont(ThxPSPDFCustomFont* AFont)
{
  // Marked even when the font is already in force and nothing is written. AFont must not be null.
  AFont->Used = true;
  if (FState.Font == AFont && FState.FontSize == FontSize) return;
  FState.Font = AFont;
  FState.FontSize = FontSize;
  // (allowed inside a text object)
  FContent += '/';
  FContent += AFont->ResourceName().toLatin1();
  FContent += ' ';
  AppendNumbers({FontSize}, "Tf");
}

// Gives three quarters of the width in thousandths of the font size, independent of FontSize: a
// shaped text 2000 wide gives 1500. AdjustFontSize relies on that factor. Characters the font
// lacks are measured in a fallback font.
double ThxPSPDFPageContent::AbsoluteTextWidth(const QString& AText)
{
  if (!Font) return 0;
  ThxPSPDFFontList& fonts = FParent.Parent().Catalog().Resources().FontList();
  if (hxPDFTextNeedsShaping(AText))
    if (const ThxPSPDFShapedText* shaped = fonts.ShapeText(Font, AText)) return 0.75 * shaped->Width;
  if (Font->CanEncode(AText)) return 0.75 * Font->TextWidth(AText);
  double width = 0;
  for (qsizetype i = 0, length = 0; i < AText.size(); i += length) {
    length = hxPDFCharLength(AText, i);
    const char32_t c = hxPDFCharAt(AText, i);
    ThxPSPDFCustomFont* font = Font->CanEncodeChar(c) ? Font : fonts.GetFontForSymbol(c, Font);
    width += 0.75 * font->TextWidth(AText.mid(i, length));
  }
  return width;
}

void ThxPSPDFPageContent::AdjustFontSize(const QString& AText, double ATextWidth)
{
  const double width = AbsoluteTextWidth(AText);
  // The 750 cancels the 0.75 in the measured width: to fill 100 with a text measured as 1500, the
  // size is 100 * 750 / 1500 = 50. Text without width leaves the size as it was.
  if (width > 0) FontSize = ATextWidth * 750 / width;
}

void ThxPSPDFPageContent::TextOut(const QString& AText, double X, double Y_, double ACharsSpacing, double AWordSpacing)
{
  ThxPSPDFPageContentTextOutHelper helper(*this, ACharsSpacing, AWordSpacing);
  helper.SetText(AText);
  TextOut(X, Y_, [&helper] { return helper.Output(); });
}

// Measures the box the glyphs cover, in top-down page coordinates. No value means it cannot be
// told here: no font, a decoration, shaping, or a glyph without metrics. An empty rectangle means
// the text leaves no ink, as with blanks.
std::optional<QRectF> ThxPSPDFPageContent::TextInk(const QString& AText, double X, double Y_, double ACharsSpacing) const
{
  if (!Font || Underline || StrikeOut || Font->Font().Style.Contains(fsUnderline) || Font->Font().Style.Contains(fsStrikeOut))
    return std::nullopt;
  if (hxPDFTextNeedsShaping(AText)) return std::nullopt;  // the shaped glyphs are not measured here
  QString text = AText;
  hxPDFReverseBiDiRuns(text);
  // Each glyph from its origin on the baseline, the origins advanced as a reader advances them.
  const double scale = FontSize / 1000, baseline = Y_ + 0.92 * FontSize;
  double x = X, left = 0, top = 0, right = 0, bottom = 0;
  bool inked = false;
  for (qsizetype i = 0; i < text.size(); i += hxPDFCharLength(text, i)) {
    double advance = 0;
    QRectF box;
    if (!Font->GlyphMetrics(hxPDFCharAt(text, i), advance, box)) return std::nullopt;
    if (!box.isNull()) {
      const double l = x + box.left() * scale, r = x + box.right() * scale;
      // Glyph boxes count upwards from the baseline, so bottom() is the glyph's highest edge. At
      // size 10 and Y_ 100 the baseline is 109.2, and a box reaching 700 has its top at 102.2.
      const double t = baseline - box.bottom() * scale, b = baseline - box.top() * scale;
      left = inked ? std::min(left, l) : l;
      right = inked ? std::max(right, r) : r;
      top = inked ? std::min(top, t) : t;
      bottom = inked ? std::max(bottom, b) : b;
      inked = true;
    }
    x += advance * scale + ACharsSpacing;
  }
  return inked ? QRectF(QPointF(left, top), QPointF(right, bottom)) : QRectF();
}

void ThxPSPDFPageContent::TextOut(double X, double Y_, const ThxPSPDFPageContentTextOutProc& AProc)
{
  if (!Font) throw EhxPSPDFException(QStringLiteral("Font not selected"));
  ThxPSPDFCustomFont* const first = Font;
  // Y_ is the top of the text, and the baseline lies 0.92 of the size below it; TextInk must use
  // the same share. This comes first, as it opens the block the font and the text are written
  // into.
  MoveTextTo(X, PageHeight() - Y_ - 0.92 * FontSize);
  SelectFont(first);
  SelectForeColor(FFontColor);
  // The procedure writes the text and returns its width in page units, which sets the length of
  // the decoration lines.
  const double width = AProc();
  const bool underline = Underline || first->Font().Style.Contains(fsUnderline);
  const bool strikeOut = StrikeOut || first->Font().Style.Contains(fsStrikeOut);
  if (underline || strikeOut) {
    // The thickness grows with the size: 0.5 at size 8, 0.75 at size 12.
    const double w = FontSize * 0.5 / 8;
    SelectBackColor(FFontColor);
    SelectLineWidth(w);
    if (underline) {
      const double y = Y_ + FontSize + 1 + w / 2;
      MoveTo(X, y);
      LineTo(X + width, y);
      WriteCommand(QStringLiteral("s"));
    }
    if (strikeOut) {
      const double y = Y_ + FontSize / 2 + 1 + w / 2;
      MoveTo(X, y);
      LineTo(X + width, y);
      WriteCommand(QStringLiteral("s"));
    }
  }
}

void ThxPSPDFPageContent::DrawText(const QString& AText, TPoint AOffset, double AAngle, double ACharsSpacing, double ABreakExtraSpacing)
{
  if (std::abs(AAngle) < 1e-9) {
    TextOut(AText, AOffset.X, AOffset.Y, ACharsSpacing, ABreakExtraSpacing);
    return;
  }
  SaveState();
  // The destructor writes the "Q" even when TextOut throws for a missing font, so the saved states
  // stay paired.
  struct TRestore {
    ThxPSPDFPageContent* Content;
    ~TRestore() { Content->RestoreState(); }
  } restore{this};
  const double a = AAngle * M_PI / 180;
  // The matrix written last applies first. Read from the bottom, the three move the top of the
  // page down to the origin, turn the text there and carry it to AOffset. Positive angles turn
  // counterclockwise.
  ModifyWorldTransform(QTransform::fromTranslate(AOffset.X, PageHeight() - AOffset.Y));
  ModifyWorldTransform(QTransform(std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0));
  ModifyWorldTransform(QTransform::fromTranslate(0, -PageHeight()));
  TextOut(AText, 0, 0, ACharsSpacing, ABreakExtraSpacing);
}

void ThxPSPDFPageContentTextOutHelper::SetText(const QString& AText)
{
  FText = AText;
  FShaped = nullptr;
  if (hxPDFTextNeedsShaping(AText)) FShaped = FContent.FParent.Parent().Catalog().Resources().FontList().ShapeText(FContent.Font, AText);
  // Shaped glyphs carry their own positions. Other text is shown left to right as stored, so
  // right-to-left runs must be turned round first, and only once: a second pass would turn them
  // back.
  if (!FShaped) hxPDFReverseBiDiRuns(FText);
}

double ThxPSPDFPageContentTextOutHelper::WriteShaped(const ThxPSPDFShapedText& AShaped)
{
  ThxPSPDFCustomFont* const first = FContent.Font;
  const double size = FContent.FontSize, scale = size / 1000;
  const double originX = FContent.FLineX, originY = FContent.FLineY;
  // The glyphs go where the layout puts them: each run starts at its first glyph's place, and a
  // glyph whose place differs from where the one before it leaves the pen moves by a "TJ" number.
  FContent.SetCharSpacing(0);
  QByteArray& out = FContent.FContent;
  bool open = false;
  double pen = 0, lineY = 0;
  for (size_t i = 0; i < AShaped.Glyphs.size(); ++i) {
    const ThxPSPDFShapedGlyph& glyph = AShaped.Glyphs[i];
    // The character spacing is part of the position here, since the reader's own is set to 0
    // above: the glyph at index 3 with spacing 2 lies 6 further right.
    const double x = originX + glyph.Position.x() * scale + double(i) * FCharsSpacing;
    const double y = originY - glyph.Position.y() * scale;
    // "TJ" moves along the line only, so a new font or another baseline ends the array and starts
    // a new run.
    if (open && (glyph.Font != FContent.Font || std::abs(y - lineY) > 1e-4)) {
      out += "] TJ\r\n";
      open = false;
    }
    if (!open) {
      SwitchFont(glyph.Font);
      FContent.MoveTextTo(x, y);
      out += '[';
      open = true;
      // Starts from the position as written, not from x, so that rounding in "Td" enters the next
      // move.
      pen = FContent.FLineX;
      lineY = y;
    } else {
      // "TJ" subtracts its numbers, in thousandths of the size: from pen 50 to x 52 at size 10
      // gives -200, which moves right by 2. Moves under 0.05 are left out, but the pen keeps its
      // value, so small differences gather until they are worth writing.
      const double move = (pen - x) * 1000 / size;
      if (std::abs(move) >= 0.05) {
        hxPDFAppendNumber(out, move);
        out += ' ';
        pen = x;
      }
    }
    out += '<';
    out += glyph.Font->EncodeGlyph(glyph.Glyph, glyph.Text);
    out += '>';
    pen += glyph.Font->GlyphAdvance(glyph.Glyph) * scale;
  }
  if (open) out += "] TJ\r\n";
  // Font and line start go back to where they were on entry, whatever runs were written between.
  SwitchFont(first);
  FContent.MoveTextTo(originX, originY);
  // Spacing counts only between glyphs: five glyphs with spacing 2 add 8. The test for an empty
  // list keeps the unsigned size from wrapping at 0 - 1.
  return AShaped.Width * scale + double(AShaped.Glyphs.empty() ? 0 : AShaped.Glyphs.size() - 1) * FCharsSpacing;
}

double ThxPSPDFPageContentTextOutHelper::Output()
{
  if (FShaped) return WriteShaped(*FShaped);
  FContent.SetCharSpacing(FCharsSpacing);
  if (FWordSpacing == 0) return WriteChunk(FText);
  // Word spacing ("Tw") widens only single-byte blanks, never in composite fonts: each chunk is
  // placed on its own, after the widened breaks before it.
  double width = 0;
  for (qsizetype i = 0; i < FText.size();) {
    const qsizetype length = hxTextChunkLength(FText, i);
    const double chunk = WriteChunk(FText.mid(i, length));
    // "Tj" leaves the line start where it was, so it is moved by the chunk's width, including any
    // widening of a break.
    FContent.WriteTextOffset(chunk, 0);
    width += chunk;
    i += length;
  }
  return width;
}

// Both steps are needed: measuring and encoding read FContent.Font, while the reader follows the
// "Tf" that SelectFont writes.
void ThxPSPDFPageContentTextOutHelper::SwitchFont(ThxPSPDFCustomFont* AFont)
{
  if (AFont == FContent.Font) return;
  FContent.Font = AFont;
  FContent.SelectFont(AFont);
}

double ThxPSPDFPageContentTextOutHelper::WriteChunk(const QString& AText)
{
  if (AText.isEmpty()) return 0;
  ThxPSPDFCustomFont* const first = FContent.Font;
  double width = 0;
  if (first->CanEncode(AText)) {
    // One gap fewer than there are characters: "abc" has two.
    width = FContent.TextWidth(AText) + (hxPDFCharCount(AText) - 1) * FCharsSpacing;
    FContent.WriteText(AText);
  } else {
    // Character by character, switching fonts only where the current one lacks the character.
    ThxPSPDFFontList& fonts = FContent.FParent.Parent().Catalog().Resources().FontList();
    // Returns to the caller's font when the block is left, also by an exception, so the next chunk
    // starts from it again.
    struct TSwitchBack {
      ThxPSPDFPageContentTextOutHelper* Helper;
      ThxPSPDFCustomFont* Font;
      ~TSwitchBack() { Helper->SwitchFont(Font); }
    } switchBack{this, first};
    for (qsizetype i = 0, length = 0; i < AText.size(); i += length) {
      length = hxPDFCharLength(AText, i);
      const char32_t c = hxPDFCharAt(AText, i);
      ThxPSPDFCustomFont* current = FContent.Font;
      // A fallback font stays in use while it has the characters, which saves "Tf" operators. When
      // it lacks one, the first font is tried before a new fallback is looked up.
      if (!current->CanEncodeChar(c)) SwitchFont(first->CanEncodeChar(c) ? first : fonts.GetFontForSymbol(c, current));
      const QString ch = AText.mid(i, length);
      const double w = FContent.TextWidth(ch);
      FContent.WriteText(ch);
      width += w + FCharsSpacing;
    }
  }
  // A break standing alone carries the widening: where the font has the blank, a width of 3,
  // character spacing 1 and word spacing 2 give 6.
  if (AText.size() == 1 && hxTextIsBreakChar(AText[0])) width += FCharsSpacing + FWordSpacing;
  return width;
}

bool hxPDFIsBiDiCharacter(QChar AChar)
{
  static const std::pair<ushort, ushort> ranges[] = {
    {0x05BE, 0x05BE}, {0x05C0, 0x05C0}, {0x05C3, 0x05C3}, {0x05D0, 0x05EA}, {0x05F0, 0x05F4}, {0x061B, 0x061B},
    {0x061F, 0x061F}, {0x0621, 0x063A}, {0x0640, 0x064A}, {0x066D, 0x066F}, {0x0671, 0x06D5}, {0x06DD, 0x06DD},
    {0x06E5, 0x06E6}, {0x06FA, 0x06FE}, {0x0700, 0x070D}, {0x0710, 0x0710}, {0x0712, 0x072C}, {0x0780, 0x07A5},
    {0x07B1, 0x07B1}, {0x200F, 0x200F}, {0xFB1D, 0xFB1D}, {0xFB1F, 0xFB28}, {0xFB2A, 0xFB36}, {0xFB38, 0xFB3C},
    {0xFB3E, 0xFB3E}, {0xFB40, 0xFB41}, {0xFB43, 0xFB44}, {0xFB46, 0xFBB1}, {0xFBD3, 0xFD3D}, {0xFD50, 0xFD8F},
    {0xFD92, 0xFDC7}, {0xFDF0, 0xFDFC}, {0xFE70, 0xFE74}, {0xFE76, 0xFEFC}};
  const ushort c = AChar.unicode();
  // The ranges are in ascending order, so this settles Latin, Greek and Cyrillic text without a
  // search.
  if (c < ranges[0].first) return false;
  for (const auto& [low, high] : ranges)
    if (c >= low && c <= high) return true;
  return false;
}

// Turns each run of right-to-left characters round in place. A run starts at such a character and
// takes in the blanks and punctuation after it; a Latin letter or a digit ends it. With A and B
// for two such letters, "A, B" becomes "B ,A".
void hxPDFReverseBiDiRuns(QString& AText)
{
  qsizetype i = 0;
  while (i < AText.size()) {
    if (!hxPDFIsBiDiCharacter(AText[i])) {
      ++i;
      continue;
    }
    qsizetype end = i + 1;
    while (end < AText.size() && (hxPDFIsBiDiCharacter(AText[end]) || AText[end].isSpace() || AText[end].isPunct())) ++end;
    if (end - i >= 2) std::reverse(AText.begin() + i, AText.begin() + end);
    i = end;
  }
}
