#include "platform/core/text_breaks.h"

#include <algorithm>

bool hxTextIsEastAsianFullWidth(QChar AChar)
{
  const char16_t c = AChar.unicode();
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6);
}

bool hxTextIsEastAsianLineBreak(QChar AChar)
{
  static const char16_t chars[] = u"\u3001\u3002\u3005"
                                  u"\u3009\u300B\u300D\u300F\u3011\u3015\u3017\u3019\u301B\u301E\u301F\u3041\u3043\u3045"
                                  u"\u3047\u3049\u3063\u3083\u3085\u3087\u308E\u3095\u3096\u309B\u309C\u309D\u309E\u30A1"
                                  u"\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6\u30FB\u30FC\u30FD"
                                  u"\u30FE\uFF01\uFF05\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\uFF3D\uFF5D\uFF61\uFF63\uFF64"
                                  u"\uFF65\uFF67\uFF68\uFF69\uFF6A\uFF6B\uFF6C\uFF6D\uFF6E\uFF6F\uFF70\uFF9E\uFF9F";
  const char16_t c = AChar.unicode();
  for (const char16_t* p = chars; *p; ++p)
    if (*p == c) return true;
  return false;
}

QStringList hxTextBreakUnits(const QString& ALine)
{
  QStringList units;
  const qsizetype n = ALine.size();
  qsizetype start = 0;
  for (qsizetype i = 1; i <= n; ++i) {
    bool breakBefore = i == n;
    if (!breakBefore && ALine[i] != u' ') {
      const QChar previous = ALine[i - 1], c = ALine[i];
      breakBefore = previous == u' ' ||
                    (!hxTextIsEastAsianLineBreak(c) && (hxTextIsEastAsianFullWidth(c) || hxTextIsEastAsianFullWidth(previous)));
    }
    if (breakBefore) {
      units << ALine.mid(start, i - start);
      start = i;
    }
  }
  return units;
}

qsizetype hxTextFittingLength(const QString& AText, const std::function<bool(const QString&)>& AFits)
{
  const qsizetype n = AText.size();
  if (n == 0) return 0;
  const auto nextCharacter = [&AText, n](qsizetype AAt) {
    qsizetype i = AAt + 1;
    if (i < n && AText[AAt].isHighSurrogate() && AText[i].isLowSurrogate()) ++i;
    while (i < n && AText[i].isMark()) ++i;
    return i;
  };
  qsizetype fit = nextCharacter(0);
  while (fit < n) {
    const qsizetype next = nextCharacter(fit);
    if (!AFits(AText.left(next))) break;
    fit = next;
  }
  return std::min(fit, n);
}

QStringList hxTextWrapRows(const QString& ALine, const std::function<bool(const QString&)>& AFits, bool ACharBreak)
{
  QStringList rows;
  QString row;
  for (const QString& unit : hxTextBreakUnits(ALine)) {
    const QString candidate = row + unit;
    if (row.isEmpty() || AFits(candidate)) {
      row = candidate;
    } else {
      rows << row;
      row = unit;
    }
    if (ACharBreak && !AFits(row)) {
      for (qsizetype fit = hxTextFittingLength(row, AFits); fit < row.size(); fit = hxTextFittingLength(row, AFits)) {
        rows << row.left(fit);
        row = row.mid(fit);
      }
    }
  }
  rows << row;
  return rows;
}
