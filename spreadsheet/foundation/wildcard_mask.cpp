#include "spreadsheet/foundation/wildcard_mask.h"

#include <vector>

namespace {

enum TMaskItemKind { mikLiteral, mikOne, mikAny };

struct TMaskItem {
  TMaskItemKind Kind;
  QChar Char;
};

struct TMask {
  std::vector<TMaskItem> Items;
  bool HasWildcards = false;
};

// The literal text of a part with its escapes resolved.
void AppendLiteral(TMask& AMask, QString APart)
{
  APart.replace(QLatin1String("~*"), QLatin1String("*"));
  APart.replace(QLatin1String("~?"), QLatin1String("?"));
  APart.replace(QLatin1String("\"\""), QLatin1String("\""));
  for (QChar c : APart) AMask.Items.push_back({mikLiteral, c});
}

// Splits an upper-cased mask into literal characters and wildcards. A "*" or "?" right after "~"
// is literal.
TMask Tokenize(const QString& AMask)
{
  TMask mask;
  mask.Items.reserve(size_t(AMask.size()));
  QString part;
  for (qsizetype i = 0; i < AMask.size(); ++i) {
    const QChar c = AMask[i];
    const bool wildcard = (c == u'*' || c == u'?') && (i == 0 || AMask[i - 1] != u'~');
    if (!wildcard) {
      part.append(c);
      continue;
    }
    AppendLiteral(mask, part);
    part.clear();
    mask.Items.push_back({c == u'*' ? mikAny : mikOne, c});
    mask.HasWildcards = true;
  }
  AppendLiteral(mask, part);
  return mask;
}

// Whether the items match AText from AFrom on: to its end when AAnchorEnd, else any prefix of it.
// Greedy with one backtracking point (the last "*"), so the cost stays within text x mask.
bool MatchFrom(const std::vector<TMaskItem>& AItems, QStringView AText, qsizetype AFrom, bool AAnchorEnd)
{
  size_t item = 0;
  qsizetype pos = AFrom;
  size_t starItem = SIZE_MAX;
  qsizetype starPos = 0;
  for (;;) {
    if (item == AItems.size()) {
      if (!AAnchorEnd || pos == AText.size()) return true;
    } else if (AItems[item].Kind == mikAny) {
      starItem = ++item;
      starPos = pos;
      continue;
    } else if (pos < AText.size() && (AItems[item].Kind == mikOne || AItems[item].Char == AText[pos])) {
      ++item;
      ++pos;
      continue;
    }
    // Let the last "*" take one more character and try again.
    if (starItem == SIZE_MAX || starPos >= AText.size()) return false;
    item = starItem;
    pos = ++starPos;
  }
}

}  // namespace

int hxSpreadSheetMatchesMask(const QString& AMask, const QString& AText, int AStartPos, bool)
{
  if (AStartPos < 1 || AStartPos > AText.size()) return 0;
  const TMask mask = Tokenize(AMask.toUpper());
  return MatchFrom(mask.Items, AText.toUpper(), AStartPos - 1, true) ? AStartPos : 0;
}

int hxSpreadSheetMatchesWildcardMask(const Variant& AMask, const Variant& AValue, int AStartPos, bool AAlwaysTokenize)
{
  if (!AMask.IsString() || !AValue.IsString()) return 0;
  return hxSpreadSheetMatchesMask(AMask.StringValue(), AValue.StringValue(), AStartPos, AAlwaysTokenize);
}

int hxSpreadSheetMaskPositionSearch(const QString& AMask, const QString& AText, int AStartPos, bool AAlwaysTokenize)
{
  if (AStartPos < 1 || AStartPos > AText.size()) return 0;
  const QString text = AText.toUpper();
  const TMask mask = Tokenize(AMask.toUpper());
  if (mask.Items.empty()) return 0;
  if (!AAlwaysTokenize && !mask.HasWildcards) return MatchFrom(mask.Items, text, 0, true) ? 1 : 0;
  for (qsizetype from = AStartPos - 1; from < text.size(); ++from)
    if (MatchFrom(mask.Items, text, from, false)) return int(from + 1);
  return 0;
}
