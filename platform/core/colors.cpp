#include "platform/core/colors.h"

#include <array>

namespace {

// Default values of the system colours, by index (0x00BBGGRR).
constexpr std::array<TColor, 31> SystemColorTable = {
  hxRGB(0xC8, 0xC8, 0xC8), // scroll bar
  hxRGB(0x00, 0x00, 0x00), // desktop
  hxRGB(0x99, 0xB4, 0xD1), // active caption
  hxRGB(0xBF, 0xCD, 0xDB), // inactive caption
  hxRGB(0xF0, 0xF0, 0xF0), // menu
  hxRGB(0xFF, 0xFF, 0xFF), // window
  hxRGB(0x64, 0x64, 0x64), // window frame
  hxRGB(0x00, 0x00, 0x00), // menu text
  hxRGB(0x00, 0x00, 0x00), // window text
  hxRGB(0x00, 0x00, 0x00), // caption text
  hxRGB(0xB4, 0xB4, 0xB4), // active border
  hxRGB(0xF4, 0xF7, 0xFC), // inactive border
  hxRGB(0xAB, 0xAB, 0xAB), // application work space
  hxRGB(0x00, 0x78, 0xD7), // highlight
  hxRGB(0xFF, 0xFF, 0xFF), // highlight text
  hxRGB(0xF0, 0xF0, 0xF0), // button face
  hxRGB(0xA0, 0xA0, 0xA0), // button shadow
  hxRGB(0x6D, 0x6D, 0x6D), // gray text
  hxRGB(0x00, 0x00, 0x00), // button text
  hxRGB(0x00, 0x00, 0x00), // inactive caption text
  hxRGB(0xFF, 0xFF, 0xFF), // button highlight
  hxRGB(0x69, 0x69, 0x69), // 3D dark shadow
  hxRGB(0xE3, 0xE3, 0xE3), // 3D light
  hxRGB(0x00, 0x00, 0x00), // info text
  hxRGB(0xFF, 0xFF, 0xE1), // info background
  hxRGB(0x00, 0x00, 0x00), // (unused)
  hxRGB(0x00, 0x66, 0xCC), // hot light
  hxRGB(0xB9, 0xD1, 0xEA), // gradient active caption
  hxRGB(0xD7, 0xE4, 0xF2), // gradient inactive caption
  hxRGB(0x33, 0x99, 0xFF), // menu highlight
  hxRGB(0xF0, 0xF0, 0xF0), // menu bar
};

} // namespace

TColor hxColorToRGB(TColor AColor)
{
  if (hxIsSystemColor(AColor)) {
    const int index = AColor & 0xFF;
    return index < int(SystemColorTable.size()) ? SystemColorTable[std::size_t(index)] : clBlack;
  }
  return AColor & 0xFFFFFF;
}

QColor hxColorToQColor(TColor AColor, int AAlpha)
{
  if (AColor == clNone)
    return QColor(0, 0, 0, 0);
  const TColor rgb = hxColorToRGB(AColor);
  return QColor(hxGetRValue(rgb), hxGetGValue(rgb), hxGetBValue(rgb), AAlpha);
}

TColor hxQColorToColor(const QColor& AColor)
{
  const QColor c = AColor.toRgb();
  return hxRGB(c.red(), c.green(), c.blue());
}

ThxAlphaColor hxColorToAlphaColor(TColor AColor, int AAlpha)
{
  if (AColor == clNone)
    return hxAlphaColorNone;
  if (AColor == clDefault)
    return hxAlphaColorDefault;
  const TColor rgb = hxColorToRGB(AColor);
  return hxMakeAlphaColor(AAlpha, hxGetRValue(rgb), hxGetGValue(rgb), hxGetBValue(rgb));
}

TColor hxAlphaColorToColor(ThxAlphaColor AColor)
{
  if (AColor == hxAlphaColorNone)
    return clNone;
  if (AColor == hxAlphaColorDefault)
    return clDefault;
  return hxRGB(int((AColor >> 16) & 0xFF), int((AColor >> 8) & 0xFF), int(AColor & 0xFF));
}
