// Colours of the painting code. TColor is 0x00BBGGRR for an RGB colour, 0xFF0000nn for the system
// colour with index nn, and two special values: clNone (no colour) and clDefault (the default or
// automatic colour, to be resolved by whoever paints). ThxAlphaColor is 0xAARRGGBB.
#pragma once

#include <QColor>
#include <cstdint>

// A colour as 0x00BBGGRR; system colours are 0xFF000000 | the system colour index.
using TColor = std::int32_t;
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor clNone = 0x1FFFFFFF;

using ThxAlphaColor = std::uint32_t;

constexpr TColor hxRGB(int r, int g, int b) noexcept
{
  return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int hxGetRValue(TColor c) noexcept { return c & 0xFF; }
constexpr int hxGetGValue(TColor c) noexcept { return (c >> 8) & 0xFF; }
constexpr int hxGetBValue(TColor c) noexcept { return (c >> 16) & 0xFF; }

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;

// System colours (0xFF000000 | index).
constexpr TColor hxSystemColor(int AIndex) noexcept { return TColor(0xFF000000u | std::uint32_t(AIndex & 0xFF)); }
inline constexpr TColor clScrollBar = hxSystemColor(0);
inline constexpr TColor clBackground = hxSystemColor(1);
inline constexpr TColor clActiveCaption = hxSystemColor(2);
inline constexpr TColor clInactiveCaption = hxSystemColor(3);
inline constexpr TColor clMenu = hxSystemColor(4);
inline constexpr TColor clWindow = hxSystemColor(5);
inline constexpr TColor clWindowFrame = hxSystemColor(6);
inline constexpr TColor clMenuText = hxSystemColor(7);
inline constexpr TColor clWindowText = hxSystemColor(8);
inline constexpr TColor clCaptionText = hxSystemColor(9);
inline constexpr TColor clActiveBorder = hxSystemColor(10);
inline constexpr TColor clInactiveBorder = hxSystemColor(11);
inline constexpr TColor clAppWorkSpace = hxSystemColor(12);
inline constexpr TColor clHighlight = hxSystemColor(13);
inline constexpr TColor clHighlightText = hxSystemColor(14);
inline constexpr TColor clBtnFace = hxSystemColor(15);
inline constexpr TColor clBtnShadow = hxSystemColor(16);
inline constexpr TColor clGrayText = hxSystemColor(17);
inline constexpr TColor clBtnText = hxSystemColor(18);
inline constexpr TColor clInactiveCaptionText = hxSystemColor(19);
inline constexpr TColor clBtnHighlight = hxSystemColor(20);
inline constexpr TColor cl3DDkShadow = hxSystemColor(21);
inline constexpr TColor cl3DLight = hxSystemColor(22);
inline constexpr TColor clInfoText = hxSystemColor(23);
inline constexpr TColor clInfoBk = hxSystemColor(24);
inline constexpr TColor clHotLight = hxSystemColor(26);
inline constexpr TColor clGradientActiveCaption = hxSystemColor(27);
inline constexpr TColor clGradientInactiveCaption = hxSystemColor(28);
inline constexpr TColor clMenuHighlight = hxSystemColor(29);
inline constexpr TColor clMenuBar = hxSystemColor(30);

constexpr bool hxIsSystemColor(TColor c) noexcept { return (std::uint32_t(c) & 0xFF000000u) == 0xFF000000u; }
// Neither clNone nor clDefault.
constexpr bool hxIsValidColor(TColor c) noexcept { return c != clNone && c != clDefault; }

// The RGB value (0x00BBGGRR) of a colour: system colours through the platform's fixed table of
// system colours (unknown indexes give black); every other value keeps its low 24 bits.
TColor hxColorToRGB(TColor AColor);

// The Qt colour of a colour (system colours resolved); clNone gives a fully transparent colour.
QColor hxColorToQColor(TColor AColor, int AAlpha = 255);
// The TColor of a Qt colour (alpha dropped).
TColor hxQColorToColor(const QColor& AColor);

// Alpha colours: 0 is no colour, 0x00010203 the default colour.
inline constexpr ThxAlphaColor hxAlphaColorNone = 0;
inline constexpr ThxAlphaColor hxAlphaColorDefault = 0x00010203;
constexpr ThxAlphaColor hxMakeAlphaColor(int AAlpha, int r, int g, int b) noexcept
{
  return (ThxAlphaColor(AAlpha & 0xFF) << 24) | (ThxAlphaColor(r & 0xFF) << 16) | (ThxAlphaColor(g & 0xFF) << 8) |
         ThxAlphaColor(b & 0xFF);
}
// clNone gives 0, clDefault 0x00010203, any other colour its RGB value with the alpha given.
ThxAlphaColor hxColorToAlphaColor(TColor AColor, int AAlpha = 255);
// 0 gives clNone, 0x00010203 clDefault, any other the RGB colour with the alpha dropped.
TColor hxAlphaColorToColor(ThxAlphaColor AColor);
inline QColor hxAlphaColorToQColor(ThxAlphaColor c)
{
  return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, (c >> 24) & 0xFF);
}
