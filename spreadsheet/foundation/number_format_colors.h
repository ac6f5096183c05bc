// Colours that number format codes name: the named-colour table (CSS colour keywords and the CSS2
// system colour keywords) for brackets such as [Red] or [ThreeDFace], and the 56-entry default
// indexed palette for [Color1] .. [Color56].
#pragma once

#include <QString>
#include <cstdint>

#include "platform/core/colors.h"

// Looks a colour name up (ignoring case). False when the name is not in the table.
bool hxNumberFormatFindNamedColor(const QString& AName, TColor& AColor);
// The table's name of a colour with its first letter upper-cased ("Red"); empty when the colour
// has no name. When several names share a value the first of the table wins.
QString hxNumberFormatNamedColorName(TColor AColor);
// Number of names in the table.
int hxNumberFormatNamedColorCount();

// The default palette: index 0 .. 55 (Color1 .. Color56). Out-of-range indexes give clNone.
TColor hxNumberFormatPaletteColor(int AIndex);
inline constexpr int hxNumberFormatPaletteSize = 56;
