// Which texts Qt places as their characters' glyphs at their advances, one after the other: such a
// text can be measured by summing its advances and drawn from its glyphs, without shaping.
// hxQtFontMetrics::TextWidth sums the advances of every such text; the canvas draws number texts
// so.
#pragma once

#include "platform/core/font_metrics.h"

#include <QString>

// At most 64 printable ASCII characters, each two side by side neither kerned nor joined nor
// replaced in the font (each pair is laid out once per font and remembered).
bool hxIsTextPlacedByAdvances(const hxFontDescription& AFont, const QString& AText);
