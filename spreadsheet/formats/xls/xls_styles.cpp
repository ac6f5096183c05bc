#include "spreadsheet/formats/xls/xls_styles.h"

#include "spreadsheet/core/io/spreadsheet_format_utilities.h"

void ThxXFExtPropertyData::SetValue(int AID, int AValue)
{
  if (AID < 0 || AID >= hxXFExtPropertyCount) return;
  FDataValue[AID] = AValue;
  FAssigned[AID] = true;
  FTheme[AID] = false;
}

void ThxXFExtPropertyData::SetThemeColorValue(int AID, int AColorIndex, int ATintShade)
{
  if (AID < 0 || AID >= hxXFExtPropertyCount) return;
  FDataValue[AID] = AColorIndex;
  FTintShade[AID] = ATintShade;
  FAssigned[AID] = true;
  FTheme[AID] = true;
}

ThxSpreadSheetXLSReaderThemeHelper::ThxSpreadSheetXLSReaderThemeHelper() { SetDefault(); }

void ThxSpreadSheetXLSReaderThemeHelper::SetDefault()
{
  auto rgb = [](quint32 AValue) { return TColor(((AValue >> 16) & 0xFF) | (AValue & 0xFF00) | ((AValue & 0xFF) << 16)); };
  FColors = {clWindow,       clWindowText,   rgb(0xEEECE1), rgb(0x1F497D), rgb(0x4F81BD), rgb(0xC0504D),
             rgb(0x9BBB59), rgb(0x8064A2), rgb(0x4BACC6), rgb(0xF79646), rgb(0x0000FF), rgb(0x800080)};
}

bool ThxSpreadSheetXLSReaderThemeHelper::GetColor(int AColorIndex, int ATintShade, TColor& AColor) const
{
  if (AColorIndex < 0 || AColorIndex >= FColors.size()) return false;
  AColor = AColorIndex == 0 ? clWindow : AColorIndex == 1 ? clWindowText : FColors[AColorIndex];
  if (ATintShade != 0) AColor = ThxSpreadSheetColorHelper::ApplyTint(AColor, ATintShade / 32767.0);
  return true;
}

ThxSpreadSheetCellBorderStyle hxXLSBorderStyle(int ALineStyle)
{
  static const ThxSpreadSheetCellBorderStyle Styles[] = {
    sscbsDefault, sscbsThin,          sscbsMedium,  sscbsDashed,           sscbsDotted,        sscbsThick,
    sscbsDouble,  sscbsHair,          sscbsMediumDashed, sscbsDashDot,     sscbsMediumDashDot, sscbsDashDotDot,
    sscbsMediumDashDotDot, sscbsSlantedDashDot};
  return ALineStyle >= 0 && ALineStyle < int(std::size(Styles)) ? Styles[ALineStyle] : sscbsDefault;
}

bool hxXLSFillStyle(int APattern, ThxSpreadSheetCellFillStyle& AStyle)
{
  static const std::pair<int, ThxSpreadSheetCellFillStyle> Table[] = {
    {1, sscfsSolid},           {3, sscfsGray75},           {2, sscfsGray50},
    {4, sscfsGray25},          {17, sscfsGray12},          {18, sscfsGray6},
    {5, sscfsHorzStrip},       {6, sscfsVertStrip},        {7, sscfsRevDiagonalStrip},
    {8, sscfsDiagonalStrip},   {9, sscfsDiagCrossHatch},   {10, sscfsThickCrossHatch},
    {11, sscfsThinHorzStrip},  {12, sscfsThinVertStrip},   {13, sscfsThinRevDiagonalStrip},
    {14, sscfsThinDiagonalStrip}, {16, sscfsThinDiagCrossHatch}, {15, sscfsThinThickCrossHatch}};
  for (const auto& [pattern, style] : Table)
    if (pattern == APattern) {
      AStyle = style;
      return true;
    }
  return false;
}

QString hxXLSEastAsianBuiltInFormatCode(int AFormatID)
{
  static const char16_t* const EraDate = u"[$-411]ge.m.d";
  static const char16_t* const EraLongDate = u"[$-411]ggge\"\u5E74\"m\"\u6708\"d\"\u65E5\"";
  static const char16_t* const LongDate = u"yyyy\"\u5E74\"m\"\u6708\"d\"\u65E5\"";
  static const char16_t* const YearMonth = u"yyyy\"\u5E74\"m\"\u6708\"";
  static const char16_t* const MonthDay = u"m\"\u6708\"d\"\u65E5\"";
  const char16_t* code = nullptr;
  switch (AFormatID) {
    case 27: case 36: case 50: case 57: code = EraDate; break;
    case 28: case 29: case 51: case 54: case 58: code = EraLongDate; break;
    case 30: code = u"m/d/yy"; break;
    case 31: code = LongDate; break;
    case 32: code = u"h\"\u6642\"mm\"\u5206\""; break;
    case 33: code = u"h\"\u6642\"mm\"\u5206\"ss\"\u79D2\""; break;
    case 34: case 52: case 55: code = YearMonth; break;
    case 35: case 53: case 56: code = MonthDay; break;
    default: return QString();
  }
  return QString::fromUtf16(code);
}
