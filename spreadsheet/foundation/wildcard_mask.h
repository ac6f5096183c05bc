// Wildcard masks of criteria, lookups and text search: "*" stands for any run of characters
// (none included), "?" for exactly one character, "~*" and "~?" for a literal star and question
// mark, and a doubled double quote for one double quote; no other escape exists ("~~" stays two
// tildes). Matching ignores case (both sides are upper-cased first).
#pragma once

#include "platform/core/variant.h"

#include <QString>

// Whether AText from the 1-based AStartPos to its end matches the whole mask: AStartPos when it
// does, else 0. "A?C" does not match "ABCD"; "*A" matches texts that end with an A. A start
// outside 1..length of the text gives 0, so an empty text never matches, not even "*".
// AAlwaysTokenize is accepted for the callers' sake: for a whole-text match a mask without
// wildcards means equality either way.
int hxSpreadSheetMatchesMask(const QString& AMask, const QString& AText, int AStartPos = 1,
                             bool AAlwaysTokenize = true);

// The same for two values: 0 unless both are strings. Callers treat only the result 1 (with
// AStartPos 1) as a match.
int hxSpreadSheetMatchesWildcardMask(const Variant& AMask, const Variant& AValue, int AStartPos = 1,
                                     bool AAlwaysTokenize = true);

// Text search: the 1-based position at or after AStartPos where a match of the mask begins (the
// text after the match is not examined), 0 when there is none or AStartPos lies outside
// 1..length of the text. Without AAlwaysTokenize a mask without wildcards must equal the whole
// text (the result is then 1); with it such a mask is searched as a substring.
int hxSpreadSheetMaskPositionSearch(const QString& AMask, const QString& AText, int AStartPos,
                                    bool AAlwaysTokenize);
