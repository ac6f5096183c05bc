// The cell formats of a BIFF8 workbook while it is read: FONT and XF records with their XFEXT
// extensions, the palette and theme colours, and their conversion into the pooled fonts and
// cell styles of the workbook.
#pragma once

#include "platform/core/colors.h"
#include "platform/core/geometry.h"
#include "platform/core/ref.h"
#include "spreadsheet/foundation/spreadsheet_style_enums.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class ThxSpreadSheetCellStyleHandle;
class ThxSpreadSheetFontHandle;

// One FONT record.
struct ThxXLSFont {
  Ref<ThxSpreadSheetFontHandle> Handle;
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
  int Script = 0;
  int Size = 10;
  int Charset = 1;
  int Color = 0x7FFF;  // the icv until the fonts are prepared
  QString Name;
};

enum ThxXFExtPropertyID {
  xfextRGBForeColor, xfextRGBBackColor, reserved1, reserved2, xfextForeColor, xfextBackColor, xfextGradientTint,
  xfextBorderColorTop, xfextBorderColorBottom, xfextBorderColorLeft, xfextBorderColorRight, xfextBorderColorDiag,
  reserved3, xfextTextColor, xfextFontScheme, xfextIndent
};
inline constexpr int hxXFExtPropertyCount = 16;

// The properties of one XFEXT record.
class ThxXFExtPropertyData {
public:
  bool IsAssigned(ThxXFExtPropertyID AID) const { return FAssigned[AID]; }
  int DataValue(ThxXFExtPropertyID AID) const { return FDataValue[AID]; }
  void SetValue(int AID, int AValue);
  void SetThemeColorValue(int AID, int AColorIndex, int ATintShade);
  // Theme-valued properties become colours; those the theme does not have are dropped.
  template <class F>
  void CheckColors(F&& AGetThemeColor)
  {
    for (int i = 0; i < hxXFExtPropertyCount; ++i) {
      if (!FTheme[i]) continue;
      TColor color;
      FTheme[i] = false;
      if (AGetThemeColor(FDataValue[i], FTintShade[i], color))
        FDataValue[i] = int(color);
      else
        FAssigned[i] = false;
    }
  }

private:
  std::array<bool, hxXFExtPropertyCount> FAssigned{};
  std::array<bool, hxXFExtPropertyCount> FTheme{};
  std::array<int, hxXFExtPropertyCount> FDataValue{};
  std::array<int, hxXFExtPropertyCount> FTintShade{};
};

// One XF record.
struct ThxXLSCellStyle {
  Ref<ThxSpreadSheetCellStyleHandle> Handle;
  int Font = 0, Format = 0, Flags = 1, Alignments = 0x20, Indents = 0;
  int BordersStyle = 0, LeftRightBorders = 0;
  quint32 TopBottomBordersAndFill = 0;
  int FillColors = 0;
  std::unique_ptr<ThxXFExtPropertyData> ExtendedData;
};

// The theme colours that XFEXT records name: the default theme unless a THEME record gives one.
class ThxSpreadSheetXLSReaderThemeHelper {
public:
  ThxSpreadSheetXLSReaderThemeHelper();
  void Clear() { FColors.clear(); }
  void SetDefault();
  QList<TColor>& Colors() { return FColors; }
  // False when the index is outside the theme; 0 is the window colour, 1 the window text.
  bool GetColor(int AColorIndex, int ATintShade, TColor& AColor) const;

private:
  QList<TColor> FColors;
};

// BIFF line styles and fill patterns.
ThxSpreadSheetCellBorderStyle hxXLSBorderStyle(int ALineStyle);
// False for a pattern number the table does not have (0, no fill, among them).
bool hxXLSFillStyle(int APattern, ThxSpreadSheetCellFillStyle& AStyle);

// The code of a built-in number format that only East Asian versions of Excel know (IDs 27-36 and
// 50-58: dates and times in the forms of Japanese Excel), which a file names by its ID without a
// FORMAT record; empty for any other ID.
QString hxXLSEastAsianBuiltInFormatCode(int AFormatID);
