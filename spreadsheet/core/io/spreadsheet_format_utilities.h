// Stateless helpers shared by the file formats: length units, colour tint, header and footer
// section texts and outline levels.
#pragma once

#include "platform/core/colors.h"

#include <QString>

class ThxSpreadSheetTableItems;

// Lengths: 96 pixels per inch, 72 points per inch, 25.4 millimetres per inch. Integer results are
// rounded to the nearest integer, halves to the even neighbour.
class ThxValueUnitsHelper {
public:
  static int InchesToPixels(int AValue);
  static int InchesToPixelsF(double AValue);
  static int PixelsToInches(int AValue);
  static double PixelsToInchesF(double AValue);
  static int PixelsToMillimeters(int AValue);
  static double PixelsToMillimetersF(double AValue);
  static double PixelsToPoints(double AValue);
  static int PointsToPixels(double AValue);
  // A number ("." as decimal separator) followed by "mm", "cm", "pt" or "in" (lower case); any
  // other unit, or none, gives 0. A number part that is no number raises EhxConvertError.
  static double ValueToPixelsF(const QString& S);
  static int ValueToPixels(const QString& S);
  static double ValueToInchesF(const QString& S);
  static int ValueToInches(const QString& S);
};

class ThxSpreadSheetColorHelper {
public:
  // The colour with its HSL lightness L made L * (1 + tint) for a negative tint and
  // tint + (1 - tint) * L for a positive one; a tint of 0 returns the colour unchanged.
  static TColor ApplyTint(TColor AColor, double ATintValue);
  // HSL of an RGB colour (system colours resolved), each component in 0..1.
  static void ColorToHSL(TColor AColor, double& AHue, double& ASaturation, double& ALightness);
  static TColor HSLToColor(double AHue, double ASaturation, double ALightness);
};

// The three sections of a print header or footer.
struct ThxSpreadSheetHeaderFooterSections {
  QString LeftSection;
  QString CenterSection;
  QString RightSection;
};

class ThxSpreadSheetHeaderFooterHelper {
public:
  // "&L" + left, "&C" + centre, "&R" + right, each only when its section is not empty.
  static QString Build(const ThxSpreadSheetHeaderFooterSections& AText);
  // Splits ASource at the first "&L", "&C" and "&R"; only the sections whose code occurs are
  // assigned, text before the first code is dropped and a section that ends before it starts is
  // empty. Other "&" codes stay in the section texts.
  static void Parse(ThxSpreadSheetHeaderFooterSections& ATarget, const QString& ASource);
};

class ThxSpreadSheetOutlineHelper {
public:
  // Adds groups at AIndex until the deepest group that holds it has at least ALevel (nothing for
  // a negative level).
  static void IncreaseOutlineLevelTo(ThxSpreadSheetTableItems& AItems, int AIndex, int ALevel);
  static void IncreaseOutlineLevelTo(ThxSpreadSheetTableItems& AItems, int AStartIndex, int AFinishIndex, int ALevel);
};
