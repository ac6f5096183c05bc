// Where a line of text may break into rows: the one rule of the sheet's wrapped cells and of the
// printed text rows. A line breaks after the blanks that end a word and on either side of an East
// Asian wide character (ideographs, kana, Hangul, full-width forms), so that such text wraps
// without spaces, but never before a character that may not begin a line.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>

// The wide and full-width characters: Hangul jamo, CJK radicals to Yi, Hangul syllables, CJK
// compatibility ideographs and forms, the full-width forms (not the half-width ones after them).
bool hxTextIsEastAsianFullWidth(QChar AChar);
// Closing brackets and quotes, stops and commas, prolonged sound and iteration marks, small kana
// (full-width and half-width forms): none of them may begin a line.
bool hxTextIsEastAsianLineBreak(QChar AChar);

// The pieces of a line (without line breaks) between which it may break, each with the blanks that
// follow it; together they are the line. An empty line has none.
QStringList hxTextBreakUnits(const QString& ALine);

// Where a piece too wide for its row on its own breaks between characters, as a long word or
// address wraps: the length of the longest start of AText that AFits takes, at least one character
// (a surrogate pair with the marks that follow a character count as one); AText's own length when
// it all fits.
qsizetype hxTextFittingLength(const QString& AText, const std::function<bool(const QString&)>& AFits);

// The rows of a line (without line breaks) as wrapping packs them: as many break units as AFits takes
// on each row (at least one), and with ACharBreak a unit too wide for a row on its own broken
// between characters (hxTextFittingLength). AFits is asked about a row with the blanks it ends
// with; the rows keep them. An empty line has one empty row.
QStringList hxTextWrapRows(const QString& ALine, const std::function<bool(const QString&)>& AFits, bool ACharBreak);
