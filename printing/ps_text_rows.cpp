#include "printing/ps_text_rows.h"

#include <algorithm>

TkxTextParams hxCalculateTextParams(unsigned AFormat, int ARowHeight)
{
  using namespace hxTextFormat;
  TkxTextParams params;
  params.RowHeight = ARowHeight;
  params.TextAlignX = TkxTextAlignX(std::min<unsigned>(AFormat & AlignXMask, taDistributeX));
  params.TextAlignY = TkxTextAlignY(std::min<unsigned>((AFormat & AlignYMask) >> 4, taDistributeY));
  params.WordBreak = (AFormat & WordBreak) && !(AFormat & SingleLine);
  params.CharBreak = AFormat & CharBreak;
  params.SingleLine = AFormat & SingleLine;
  params.ExpandTabs = AFormat & ExpandTabs;
  params.EndEllipsis = AFormat & EndEllipsis;
  params.NoClip = AFormat & NoClip;
  params.HidePrefix = AFormat & HidePrefix;
  params.PreventLeftExceed = AFormat & PreventLeftExceed;
  params.PreventTopExceed = AFormat & PreventTopExceed;
  params.RTLReading = AFormat & RTLReading;
  params.CalcRowCount = AFormat & CalcRowCount;
  return params;
}

namespace {

bool TextChunkIsBlankOrLineEnd(QChar AChar)
{
  return AChar == QLatin1Char(' ') || AChar == QLatin1Char('\t') || AChar == QLatin1Char('\n') || AChar == QLatin1Char('\r');
}

}  // namespace

bool hxTextIsBreakChar(QChar AChar)
{
  return TextChunkIsBlankOrLineEnd(AChar) || hxTextIsEastAsianFullWidth(AChar) || hxTextIsEastAsianLineBreak(AChar);
}

qsizetype hxTextChunkLength(const QString& AText, qsizetype AStart)
{
  const qsizetype n = AText.size();
  if (AStart >= n) return 0;
  const QChar c = AText[AStart];
  if (TextChunkIsBlankOrLineEnd(c)) return 1;
  if (hxTextIsEastAsianFullWidth(c)) return AStart + 1 < n && hxTextIsEastAsianLineBreak(AText[AStart + 1]) ? 2 : 1;
  qsizetype end = AStart + 1;
  while (end < n && !TextChunkIsBlankOrLineEnd(AText[end]) && !hxTextIsEastAsianFullWidth(AText[end])) ++end;
  return end - AStart;
}

int hxTextBreakCount(const QString& AText)
{
  int count = 0;
  for (qsizetype i = 0; i < AText.size();) {
    const qsizetype length = hxTextChunkLength(AText, i);
    if (length == 1 && hxTextIsBreakChar(AText[i])) ++count;
    i += length;
  }
  return count;
}

QString hxRemoveAccelChars(const QString& AText)
{
  if (!AText.contains(QLatin1Char('&'))) return AText;
  QString result;
  result.reserve(AText.size());
  for (qsizetype i = 0; i < AText.size(); ++i) {
    if (AText[i] == QLatin1Char('&')) {
      if (i + 1 < AText.size()) result += AText[++i];
      continue;
    }
    result += AText[i];
  }
  return result;
}

namespace {

QString ExpandTabs(const QString& ALine)
{
  QString result;
  for (QChar c : ALine) {
    if (c == QLatin1Char('\t')) {
      const int spaces = 8 - int(result.size() % 8);
      result += QString(spaces, QLatin1Char(' '));
    } else {
      result += c;
    }
  }
  return result;
}

class TRowBuilder {
public:
  TRowBuilder(const TkxTextParams& AParams, const hxTextMeasurer& AMeasurer) : FParams(AParams), FMeasurer(AMeasurer) {}

  int Width(const QString& AText) const
  {
    return FMeasurer.TextWidth(FParams.HidePrefix ? hxRemoveAccelChars(AText) : AText);
  }

  TkxTextRow Row(QString AText) const
  {
    while (!AText.isEmpty() && AText.back() == QLatin1Char(' ') && FParams.WordBreak) AText.chop(1);
    TkxTextRow row;
    row.Text = AText;
    row.TextLength = int(AText.size());
    row.TextExtents = QSize(Width(AText), FParams.RowHeight > 0 ? FParams.RowHeight : FMeasurer.LineHeight());
    row.BreakCount = hxTextBreakCount(AText.trimmed());
    return row;
  }

  // Rows of one paragraph broken at the width.
  void Break(const QString& ALine, int AWidth, TkxTextRows& ARows) const
  {
    if (!FParams.WordBreak || ALine.isEmpty()) {
      ARows.push_back(Row(ALine));
      return;
    }
    // Words with their trailing blanks, and East Asian wide characters one by one; with CharBreak a
    // word too wide for a row breaks between characters.
    const auto fits = [this, AWidth](const QString& AText) { return Width(TrimRight(AText)) <= AWidth; };
    for (const QString& row : hxTextWrapRows(ALine, fits, FParams.CharBreak)) ARows.push_back(Row(row));
  }

  static QString TrimRight(QString AText)
  {
    while (!AText.isEmpty() && AText.back() == QLatin1Char(' ')) AText.chop(1);
    return AText;
  }

private:
  const TkxTextParams& FParams;
  const hxTextMeasurer& FMeasurer;
};

}  // namespace

bool hxMakeTextRows(const QString& AText, int AWidth, const TkxTextParams& AParams, const hxTextMeasurer& AMeasurer,
                    int AMaxLineCount, TkxTextRows& ARows)
{
  ARows.clear();
  TRowBuilder builder(AParams, AMeasurer);
  QString text = AText;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (AParams.SingleLine) text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (const QString& line : lines) builder.Break(AParams.ExpandTabs ? ExpandTabs(line) : line, AWidth, ARows);
  if (AMaxLineCount > 0 && int(ARows.size()) > AMaxLineCount) {
    ARows.resize(size_t(AMaxLineCount));
    return true;
  }
  return false;
}

bool hxApplyEndEllipsis(TkxTextRows& ARows, int AWidth, int AHeight, bool ACut, const TkxTextParams& AParams,
                        const hxTextMeasurer& AMeasurer)
{
  if (ARows.empty()) return false;
  auto totalHeight = [&] {
    int height = 0;
    for (const TkxTextRow& row : ARows) height += row.TextExtents.height();
    return height;
  };
  bool ellipsis = ACut;
  while (ARows.size() > 1 && AHeight < totalHeight()) {
    ARows.pop_back();
    ellipsis = true;
  }
  TkxTextRow& last = ARows.back();
  if (AWidth < last.TextExtents.width()) ellipsis = true;
  if (!ellipsis) return false;
  const QString dots = QStringLiteral("...");
  const int dotsWidth = AMeasurer.TextWidth(dots);
  const int room = AWidth - dotsWidth;
  TRowBuilder builder(AParams, AMeasurer);
  int length = last.TextLength;
  while (length > 0 && (room <= 0 || builder.Width(last.Text.left(length)) > room)) --length;
  last.TextLength = length;
  last.Text = last.Text.left(length) + dots;
  last.TextExtents.setWidth(builder.Width(last.Text));
  return true;
}

QString hxTextRowDisplayText(const TkxTextRow& ARow, const TkxTextParams& AParams)
{
  QString text = AParams.HidePrefix ? hxRemoveAccelChars(ARow.Text) : ARow.Text;
  // Control characters (but tabs) print nothing: no font has a glyph for them.
  text.removeIf([](QChar C) { return (C.unicode() < 0x20 && C != u'\t') || (C.unicode() >= 0x7F && C.unicode() <= 0x9F); });
  return text;
}
