/*
 * Converts lengths between pixels, inches, millimeters and points, shifts colours through hue,
 * saturation and lightness, joins and splits header/footer text, and deepens outline groups. The
 * groups of functions are independent and keep no state between calls. Text lengths go through
 * ValueToPixelsF, so pixels at 96 per inch are the common unit, and integer results are rounded by
 * RoundEven. A tint goes from colour to HSL, changes the lightness and comes back. The outline
 * code works directly on the groups of the items passed in.
 */
#include "spreadsheet/core/io/spreadsheet_format_utilities.h"

#include "platform/core/hx_exception.h"
#include "spreadsheet/core/model/sheet/spreadsheet_outline_groups.h"
#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double PixelsPerInch = 96;
constexpr double PointsPerInch = 72;
constexpr double MillimetersPerInch = 25.4;

// Halves go to the even neighbour, so 0.5 gives 0 and 1.5 gives 2.
int RoundEven(double AValue)
{
  const double r = std::nearbyint(AValue);  // the default rounding mode: halves to even
  // The test is negated so that NaN, which fails both comparisons, also throws instead of reaching
  // the cast, where an out-of-range value is undefined behaviour.
  if (!(r >= double(std::numeric_limits<int>::min()) && r <= double(std::numeric_limits<int>::max())))
    throw EhxConvertError(QStringLiteral("Value out of range"));
  return int(r);
}
}  // namespace

int ThxValueUnitsHelper::InchesToPixels(int AValue) { return RoundEven(double(AValue) * PixelsPerInch); }
int ThxValueUnitsHelper::InchesToPixelsF(double AValue) { return RoundEven(AValue * PixelsPerInch); }
// Whole inches: 48 pixels are 0.5 and give 0, while 144 pixels are 1.5 and give 2.
int ThxValueUnitsHelper::PixelsToInches(int AValue) { return RoundEven(AValue / PixelsPerInch); }
double ThxValueUnitsHelper::PixelsToInchesF(double AValue) { return AValue / PixelsPerInch; }
int ThxValueUnitsHelper::PixelsToMillimeters(int AValue) { return RoundEven(AValue * MillimetersPerInch / PixelsPerInch); }
double ThxValueUnitsHelper::PixelsToMillimetersF(double AValue) { return AValue * MillimetersPerInch / PixelsPerInch; }
// The factor is 72 / 96, points per pixel: 24 pixels are 18 points.
double ThxValueUnitsHelper::PixelsToPoints(double AValue) { return AValue * 0.75; }
int ThxValueUnitsHelper::PointsToPixels(double AValue) { return RoundEven(AValue / 0.75); }

// Splits the text after its last digit or dot: "2.54cm" becomes 2.54 and "cm", which gives 96
// pixels. Text with no digit or dot gives 0, but a malformed number in front of the unit throws.
double ThxValueUnitsHelper::ValueToPixelsF(const QString& S)
{
  qsizetype last = -1;
  for (qsizetype i = S.size() - 1; i >= 0; --i)
    if (S[i].isDigit() || S[i] == u'.') {
      last = i;
      break;
    }
  if (last < 0) return 0;
  bool ok = false;
  const QString numberText = S.left(last + 1);
  const double number = numberText.toDouble(&ok);
  if (!ok) throw EhxConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(numberText));
  // The unit is compared exactly, including case and spaces. Anything else, a bare number too,
  // falls through to 0.
  const QStringView unit = QStringView(S).mid(last + 1);
  if (unit == u"mm") return number / MillimetersPerInch * PixelsPerInch;
  if (unit == u"cm") return number / 2.54 * PixelsPerInch;
  if (unit == u"pt") return number / PointsPerInch * PixelsPerInch;
  if (unit == u"in") return number * PixelsPerInch;
  return 0;
}

int ThxValueUnitsHelper::ValueToPixels(const QString& S) { return RoundEven(ValueToPixelsF(S)); }
double ThxValueUnitsHelper::ValueToInchesF(const QString& S) { return PixelsToInchesF(ValueToPixelsF(S)); }
int ThxValueUnitsHelper::ValueToInches(const QString& S) { return PixelsToInches(ValueToPixels(S)); }

// ---------------------------------------------------------------------------------------------

void ThxSpreadSheetColorHelper::ColorToHSL(TColor AColor, double& AHue, double& ASaturation, double& ALightness)
{
  const TColor rgb = hxColorToRGB(AColor);
  const double r = hxGetRValue(rgb) / 255.0, g = hxGetGValue(rgb) / 255.0, b = hxGetBValue(rgb) / 255.0;
  const double maxC = std::max({r, g, b}), minC = std::min({r, g, b});
  ALightness = (maxC + minC) / 2;
  // Greys leave here because d would be 0 and the divisions below need it nonzero.
  if (maxC == minC) {
    AHue = 0;
    ASaturation = 0;
    return;
  }
  const double d = maxC - minC;
  ASaturation = ALightness > 0.5 ? d / (2 - maxC - minC) : d / (maxC + minC);
  double h;
  if (maxC == r)
    h = (g - b) / d + (g < b ? 6 : 0);
  else if (maxC == g)
    h = (b - r) / d + 2;
  else
    h = (r - g) / d + 4;
  // The sector value runs from 0 to 6; pure blue gives 4, so a hue of about 0.667. The 6 added in
  // the red case keeps the hue from going negative when blue exceeds green.
  AHue = h / 6;
}

// Saturation and lightness are clamped, but hue is not: it must already lie within 0 to 1.
TColor ThxSpreadSheetColorHelper::HSLToColor(double AHue, double ASaturation, double ALightness)
{
  ALightness = std::clamp(ALightness, 0.0, 1.0);
  ASaturation = std::clamp(ASaturation, 0.0, 1.0);
  auto channel = [](double p, double q, double t) {
    // One wrap is enough, since a hue within 0 to 1 shifted by a third stays between -1/3 and 4/3.
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
  };
  double r, g, b;
  if (ASaturation == 0)
    r = g = b = ALightness;
  else {
    const double q = ALightness < 0.5 ? ALightness * (1 + ASaturation) : ALightness + ASaturation - ALightness * ASaturation;
    const double p = 2 * ALightness - q;
    r = channel(p, q, AHue + 1.0 / 3);
    g = channel(p, q, AHue);
    b = channel(p, q, AHue - 1.0 / 3);
  }
  auto toByte = [](double v) { return std::clamp(int(std::lround(v * 255)), 0, 255); };
  return hxRGB(toByte(r), toByte(g), toByte(b));
}

TColor ThxSpreadSheetColorHelper::ApplyTint(TColor AColor, double ATintValue)
{
  // Returns the colour value as it came, without resolving it to RGB or risking a rounding change.
  if (ATintValue == 0) return AColor;
  double h, s, l;
  ColorToHSL(AColor, h, s, l);
  if (ATintValue < 0)
    l = l * (1 + ATintValue);
  else
    l = ATintValue + (1 - ATintValue) * l;
  return HSLToColor(h, s, l);
}

// ---------------------------------------------------------------------------------------------

QString ThxSpreadSheetHeaderFooterHelper::Build(const ThxSpreadSheetHeaderFooterSections& AText)
{
  QString result;
  if (!AText.LeftSection.isEmpty()) result += QStringLiteral("&L") + AText.LeftSection;
  if (!AText.CenterSection.isEmpty()) result += QStringLiteral("&C") + AText.CenterSection;
  if (!AText.RightSection.isEmpty()) result += QStringLiteral("&R") + AText.RightSection;
  return result;
}

// Expects the markers in the order Build writes them. A section without a marker keeps its
// previous value in ATarget, so pass a fresh one when old text must not remain.
void ThxSpreadSheetHeaderFooterHelper::Parse(ThxSpreadSheetHeaderFooterSections& ATarget, const QString& ASource)
{
  const qsizetype l = ASource.indexOf(QStringLiteral("&L"));
  const qsizetype c = ASource.indexOf(QStringLiteral("&C"));
  const qsizetype r = ASource.indexOf(QStringLiteral("&R"));
  auto part = [&](qsizetype AStart, qsizetype AEnd) {
    AEnd = AEnd < 0 ? ASource.size() : AEnd;
    return AEnd <= AStart ? QString() : ASource.mid(AStart, AEnd - AStart);
  };
  // Skips the two marker characters and ends at the next marker present. In "&LPage&RTotal" there
  // is no centre, so the left part runs from 2 to 6 and yields "Page".
  if (l >= 0) ATarget.LeftSection = part(l + 2, c >= 0 ? c : r);
  if (c >= 0) ATarget.CenterSection = part(c + 2, r);
  if (r >= 0) ATarget.RightSection = part(r + 2, -1);
}

// ---------------------------------------------------------------------------------------------

void ThxSpreadSheetOutlineHelper::IncreaseOutlineLevelTo(ThxSpreadSheetTableItems& AItems, int AIndex, int ALevel)
{
  IncreaseOutlineLevelTo(AItems, AIndex, AIndex, ALevel);
}

void ThxSpreadSheetOutlineHelper::IncreaseOutlineLevelTo(ThxSpreadSheetTableItems& AItems, int AStartIndex, int AFinishIndex,
                                                         int ALevel)
{
  // Levels count from 0, so a target of 0 already means one group around the item.
  if (ALevel < 0 || AFinishIndex < AStartIndex) return;
  ThxSpreadSheetTableItemGroups& groups = AItems.Groups();
  // The update must be closed on both paths, hence the catch that ends it and rethrows.
  groups.BeginUpdate();
  try {
    for (int index = AStartIndex; index <= AFinishIndex; ++index) {
      // The model caps the depth of groups; stop when adding changes nothing.
      int previousLevel = -2;
      // Adds a group, then looks the item up again, until its level reaches ALevel; items already
      // that deep are left alone. An ungrouped item counts as -1, so the starting value of -2 lets
      // the first pass through.
      for (;;) {
        ThxSpreadSheetTableItemGroup* group = groups.Find(index, true);
        const int level = group ? group->Level() : -1;
        if (group && level >= ALevel) break;
        if (level == previousLevel) break;
        previousLevel = level;
        groups.Add(index);
      }
    }
  } catch (...) {
    groups.EndUpdate();
    throw;
  }
  groups.EndUpdate();
}
