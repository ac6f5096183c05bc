// Text layout of the render canvases: the text format bits, the text parameters made from them, and
// the row maker that breaks a text into rows (line breaks, word and character breaking, tabs, "&"
// prefixes, end ellipsis) with each row's measured extents and its break count.
#pragma once

#include "platform/core/font_metrics.h"
#include "platform/core/text_breaks.h"
#include "platform/core/text_align.h"

#include <QSize>
#include <QString>

#include <vector>


// Text format bits of DrawText and CalculateTextRect: the horizontal alignment in bits 0 to 3, the
// vertical alignment in bits 4 to 7, then flags.
namespace hxTextFormat {
inline constexpr unsigned AlignXMask = 0x0F;
inline constexpr unsigned AlignYMask = 0xF0;
inline constexpr unsigned Left = 0x00, CenterX = 0x01, Right = 0x02, JustifyX = 0x03, DistributeX = 0x04;
inline constexpr unsigned Top = 0x00, CenterY = 0x10, Bottom = 0x20, DistributeY = 0x30;
inline constexpr unsigned WordBreak = 0x100;
inline constexpr unsigned EndEllipsis = 0x200;
inline constexpr unsigned NoClip = 0x400;
inline constexpr unsigned HidePrefix = 0x800;
inline constexpr unsigned PreventLeftExceed = 0x1000;
inline constexpr unsigned PreventTopExceed = 0x2000;
inline constexpr unsigned ExpandTabs = 0x4000;
inline constexpr unsigned RTLReading = 0x8000;
// CalculateTextRect grows the rectangle by two pixels more on the right and bottom.
inline constexpr unsigned GrowByOnePixel = 0x10000;
inline constexpr unsigned CharBreak = 0x20000;
inline constexpr unsigned SingleLine = 0x40000;
// CalculateTextRect answers the row count instead of the height.
inline constexpr unsigned CalcRowCount = 0x200000;

constexpr unsigned Make(TkxTextAlignX AX, TkxTextAlignY AY) { return unsigned(AX) | (unsigned(AY) << 4); }
}  // namespace hxTextFormat

struct TkxTextParams {
  int RowHeight = 0;
  TkxTextAlignX TextAlignX = taLeft;
  TkxTextAlignY TextAlignY = taTop;
  bool WordBreak = false;
  bool CharBreak = false;
  bool SingleLine = false;
  bool ExpandTabs = false;
  bool EndEllipsis = false;
  int EndEllipsisWidth = 0;
  bool NoClip = false;
  bool HidePrefix = false;
  bool PreventLeftExceed = false;
  bool PreventTopExceed = false;
  bool RTLReading = false;
  bool CalcRowCount = false;
  int OnePixel = 1;
};

// The parameters of a text format; ARowHeight is the font's line height.
TkxTextParams hxCalculateTextParams(unsigned AFormat, int ARowHeight);

struct TkxTextRow {
  QString Text;          // the row's characters (tabs expanded, prefixes kept)
  int TextLength = 0;    // Text.size(), or fewer after an end ellipsis cut
  QSize TextExtents;     // measured width (prefixes hidden when asked) and row height
  int BreakCount = 0;    // spaces between the words of the row (for justification)
};
using TkxTextRows = std::vector<TkxTextRow>;

// What the row maker measures with: a font through the process-wide font metrics.
class hxTextMeasurer {
public:
  explicit hxTextMeasurer(const hxFontDescription& AFont) : FFont(AFont) {}
  int TextWidth(const QString& AText) const { return hxGetFontMetrics().TextWidth(FFont, AText); }
  int LineHeight() const { return hxGetFontMetrics().Height(FFont); }
  const hxFontDescription& Font() const { return FFont; }

private:
  hxFontDescription FFont;
};

// "&x" becomes "x" and "&&" becomes "&".
QString hxRemoveAccelChars(const QString& AText);

// Breaks AText into rows for a width (word breaking only with AParams.WordBreak; a word wider than
// the width is broken into characters only with CharBreak). Line breaks (CR LF, CR, LF) start new
// rows unless SingleLine, where they count as blanks. With ExpandTabs a tab advances to the next
// multiple of eight blanks. AMaxLineCount > 0 keeps at most that many rows and reports the cut.
// Returns whether rows were dropped.
bool hxMakeTextRows(const QString& AText, int AWidth, const TkxTextParams& AParams, const hxTextMeasurer& AMeasurer,
                    int AMaxLineCount, TkxTextRows& ARows);

// The end ellipsis: while more than one row remains and the rows are higher than AHeight, the last
// is dropped; when rows were dropped (ACut) or the last row is wider than AWidth, the last row is cut
// to the longest prefix that fits beside "..." and "..." is appended. Returns whether it did.
bool hxApplyEndEllipsis(TkxTextRows& ARows, int AWidth, int AHeight, bool ACut, const TkxTextParams& AParams,
                        const hxTextMeasurer& AMeasurer);

// The word-break search of spread (justified and distributed) rows. A chunk is a run of characters
// written at once: a tab, blank, line feed or carriage return is a chunk of its own and ends the
// chunk before it; an East Asian full-width character is a chunk of its own, or of two with an East
// Asian line-break character after it (one that may not start a line), and ends the chunk before it.
// The break characters (chunks of one that spacing widens) are those and the line-break characters.
bool hxTextIsBreakChar(QChar AChar);
// The length of the chunk starting at AStart (at least 1; 0 at the end of the text).
qsizetype hxTextChunkLength(const QString& AText, qsizetype AStart);
// How many chunks of one break character the text has (what spacing its row widens).
int hxTextBreakCount(const QString& AText);

// The text shown for a row: prefixes removed when the parameters hide them, control characters (but
// tabs) dropped.
QString hxTextRowDisplayText(const TkxTextRow& ARow, const TkxTextParams& AParams);
