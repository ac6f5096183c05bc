// Which texts Qt places as their characters' glyphs at their advances, one after the other: such a
// text can be measured by summing its advances and drawn from its glyphs, without shaping.
// hxQtFontMetrics::TextWidth sums the advances of every such text; the canvas draws number texts
// so.
//
// Other short ASCII texts are placed piece by piece (hxPlaceText): the runs of characters that the
// font kerns, joins or replaces are laid out once per font and remembered, and the characters
// between them stand at their advances. The measured widths and the drawn glyphs are Qt's own.
#pragma once

#include "platform/core/font_metrics.h"

#include <QFont>
#include <QString>

// At most 64 printable ASCII characters, each two side by side neither kerned nor joined nor
// replaced in the font (each pair is laid out once per font and remembered).
bool hxIsTextPlacedByAdvances(const hxFontDescription& AFont, const QString& AText);

// A text as Qt lays it out on one line: its glyphs, each one's place along the line from the
// text's start, and the line's width.
struct hxPlacedText {
  int Count = 0;
  quint32 Glyphs[64];
  qreal Positions[64];
  qreal Width = 0;
};
// Lays out a text of at most 64 printable ASCII characters in AFont as above; false for other
// texts (and when a piece of it does not come out as one run of glyphs of the font).
bool hxPlaceText(const QFont& AFont, const QString& AText, hxPlacedText& AResult);
