/*
 * Works out the results of the text worksheet functions on plain strings and doubles, without
 * touching formula tokens. Counts and positions pass through Whole, are checked as 64-bit integers
 * and are narrowed only after that. FIXED and DOLLAR share RoundedFixedText, which rounds with
 * hxTextRoundToDigits before it formats, so halves are settled by the worksheet rule. Wildcard
 * matching, number formats and the ANSI code page are left to the foundation and platform helpers.
 */
#include "spreadsheet/formulas/functions/text_function_helpers.h"

#include "platform/core/ansi_codec.h"
#include "platform/core/format_float.h"
#include "spreadsheet/foundation/spreadsheet_number_format.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/wildcard_mask.h"

#include <cmath>
#include <cstdint>

namespace {

// A truncated count or position, clamped far beyond any text length so that it fits an integer.
std::int64_t Whole(double AValue)
{
  const double t = std::trunc(AValue);
  // NaN counts as 0, and the clamps below also take in the infinities; converting either directly
  // to an integer would be undefined. 2.9 gives 2 and -0.5 gives 0.
  if (std::isnan(t))
    return 0;
  if (t > 1e15)
    return std::int64_t(1e15);
  if (t < -1e15)
    return -std::int64_t(1e15);
  return std::int64_t(t);
}

// A character has case when either mapping changes it: true for "a" and "A", false for "7", a
// space or an apostrophe.
bool HasCase(QChar AChar) { return AChar.toUpper() != AChar || AChar.toLower() != AChar; }

// The number format of FIXED and DOLLAR: thousands grouping (or not) and ADecimals zeros.
QString FixedPattern(std::int64_t ADecimals, bool AGrouping)
{
  QString pattern = AGrouping ? QStringLiteral("#,##0") : QStringLiteral("0");
  // Two decimals with grouping give "#,##0.00"; zero or a negative count leaves out the decimal
  // point as well.
  if (ADecimals > 0)
    pattern += u'.' + QString(qsizetype(ADecimals), u'0');
  return pattern;
}

ThxSpreadSheetFormulaErrorCode RoundedFixedText(double ANumber, double ADecimals, bool AGrouping, bool AAbsolute,
                                                const FormatSettings& ASettings, QString& AResult)
{
  const std::int64_t decimals = Whole(ADecimals);
  // Checked before the pattern is built, since each decimal place adds a character to it.
  if (decimals > hxTextLengthLimit || decimals < -hxTextLengthLimit)
    return ecValue;
  long double rounded;
  const ThxSpreadSheetFormulaErrorCode code = hxTextRoundToDigits(ANumber, double(decimals), rounded);
  if (code != ecNone)
    return code;
  // DOLLAR asks for the absolute value because its currency pattern supplies the sign.
  const double value = double(AAbsolute ? std::fabs(rounded) : rounded);
  // -0.004 at two places rounds to negative zero; replacing it with 0.0 keeps a minus sign out of
  // the text.
  AResult = hxFormatFloat(FixedPattern(decimals, AGrouping), value == 0 ? 0.0 : value, ASettings);
  return ecNone;
}

}  // namespace

ThxSpreadSheetFormulaErrorCode hxTextChar(double ACode, QString& AResult)
{
  const std::int64_t code = Whole(ACode);
  if (code < 1 || code > 255)
    return ecValue;
  // The step through an unsigned byte gives codes 128 to 255 their bit pattern even where char is
  // signed.
  const char byte = char(std::uint8_t(code));
  AResult = hxAnsiCodec::Decode(&byte, 1);
  return ecNone;
}

ThxSpreadSheetFormulaErrorCode hxTextCode(const QString& AText, int& AResult)
{
  if (AText.isEmpty())
    return ecValue;
  // A surrogate pair is encoded as one character; its first half alone would mean nothing to the
  // code page.
  const qsizetype length = AText[0].isHighSurrogate() && AText.size() > 1 && AText[1].isLowSurrogate() ? 2 : 1;
  const QByteArray bytes = hxAnsiCodec::Encode(AText.left(length));
  // Read as unsigned, so that bytes from 128 up do not come out negative.
  AResult = bytes.isEmpty() ? int(u'?') : int(std::uint8_t(bytes[0]));
  return ecNone;
}

QString hxTextClean(const QString& AText)
{
  // Looks for the first control character, so that a text without one is returned as a shared
  // QString and not rebuilt.
  qsizetype i = 0;
  while (i < AText.size() && AText[i].unicode() > 31)
    ++i;
  if (i == AText.size())
    return AText;
  QString result;
  result.reserve(AText.size());
  for (const QChar c : AText)
    if (c.unicode() > 31)
      result.append(c);
  return result;
}

QString hxTextTrim(const QString& AText)
{
  // For a blank or empty text the two indexes cross, leaving last at first - 1; the reserve is
  // then 0 and the copying loop does not run.
  qsizetype first = 0, last = AText.size() - 1;
  while (first <= last && AText[first].unicode() <= 32)
    ++first;
  while (last >= first && AText[last].unicode() <= 32)
    --last;
  QString result;
  result.reserve(last - first + 1);
  // Reading AText[i - 1] cannot step before the text: the character at first is above 32, so the
  // first comparison already decides. Inner tabs are kept, as only U+0020 is collapsed.
  for (qsizetype i = first; i <= last; ++i)
    if (AText[i] != u' ' || AText[i - 1] != u' ')
      result.append(AText[i]);
  return result;
}

QString hxTextProper(const QString& AText)
{
  QString result = AText.toLower();
  for (qsizetype i = 0; i < result.size(); ++i) {
    const QChar c = result[i];
    // The previous character may already be upper-cased, which does not matter because HasCase
    // accepts both forms. "o'neil 3rd" becomes "O'Neil 3Rd".
    if ((i == 0 || !HasCase(result[i - 1])) && c >= u'a' && c <= u'z')
      result[i] = QChar(c.unicode() - u'a' + u'A');
  }
  return result;
}

ThxSpreadSheetFormulaErrorCode hxTextSubstitute(const QString& AText, const QString& AOld, const QString& ANew,
                                                bool AHasInstance, double AInstance, QString& AResult)
{
  const std::int64_t instance = AHasInstance ? Whole(AInstance) : 0;
  // Tested ahead of the empty search text, so an instance of 0 fails even when there is nothing to
  // look for.
  if (AHasInstance && instance < 1)
    return ecValue;
  // An empty pattern would match between all characters; the text is returned unchanged instead.
  if (AOld.isEmpty()) {
    AResult = AText;
    return ecNone;
  }
  if (!AHasInstance) {
    QString result = AText;
    result.replace(AOld, ANew, Qt::CaseSensitive);
    AResult = result;
    return ecNone;
  }
  qsizetype position = -1;
  for (std::int64_t n = 0; n < instance; ++n) {
    // The search resumes one unit after the last match, not after its end, so matches may overlap:
    // the second "aa" of "aaa" is at index 1, and replacing it with "b" gives "ab". As position
    // grows with each match, a huge instance still ends at the first miss.
    position = AText.indexOf(AOld, position + 1, Qt::CaseSensitive);
    if (position < 0) {
      AResult = AText;
      return ecNone;
    }
  }
  AResult = AText.left(position) + ANew + AText.mid(position + AOld.size());
  return ecNone;
}

ThxSpreadSheetFormulaErrorCode hxTextRept(const QString& AText, double ATimes, QString& AResult)
{
  const std::int64_t times = Whole(ATimes);
  if (times < 0)
    return ecValue;
  // Dividing the limit avoids overflow in a product of count and length, and the empty test avoids
  // division by zero. For "abc" 32767 / 3 is 10922, so 10922 repetitions pass and 10923 fail.
  if (!AText.isEmpty() && times > hxTextLengthLimit / AText.size())
    return ecValue;
  AResult = AText.isEmpty() ? QString() : AText.repeated(qsizetype(times));
  return ecNone;
}

ThxSpreadSheetFormulaErrorCode hxTextFind(const QString& AFind, const QString& AWithin, double AStart, int& AResult)
{
  const std::int64_t start = Whole(AStart);
  // An empty AWithin fails for any start, even with an empty AFind, because the start must be at
  // least 1 and at most the length 0.
  if (start < 1 || start > AWithin.size())
    return ecValue;
  if (AFind.isEmpty()) {
    AResult = int(start);
    return ecNone;
  }
  const qsizetype position = AWithin.indexOf(AFind, qsizetype(start - 1), Qt::CaseSensitive);
  if (position < 0)
    return ecValue;
  AResult = int(position + 1);
  return ecNone;
}

ThxSpreadSheetFormulaErrorCode hxTextSearch(const QString& AFind, const QString& AWithin, double AStart,
                                            int& AResult)
{
  const std::int64_t start = Whole(AStart);
  if (start < 1 || start > AWithin.size())
    return ecValue;
  if (AFind.isEmpty()) {
    AResult = int(start);
    return ecNone;
  }
  // Unlike indexOf in hxTextFind, this search takes the 1-based start as it is, and its result is
  // used as a 1-based position with 0 for no match.
  const int position = hxSpreadSheetMaskPositionSearch(AFind, AWithin, int(start), true);
  if (position == 0)
    return ecValue;
  AResult = position;
  return ecNone;
}

ThxSpreadSheetFormulaErrorCode hxTextLeft(const QString& AText, double ACount, QString& AResult)
{
  const std::int64_t count = Whole(ACount);
  if (count < 0 || count > hxTextLengthLimit)
    return ecValue;
  // A count beyond the length gives the whole text.
  AResult = AText.left(qsizetype(count));
  return ecNone;
}

ThxSpreadSheetFormulaErrorCode hxTextRight(const QString& AText, double ACount, QString& AResult)
{
  const std::int64_t count = Whole(ACount);
  if (count < 0 || count > hxTextLengthLimit)
    return ecValue;
  AResult = AText.right(qsizetype(count));
  return ecNone;
}

ThxSpreadSheetFormulaErrorCode hxTextMid(const QString& AText, double AStart, double ACount, QString& AResult)
{
  const std::int64_t start = Whole(AStart), count = Whole(ACount);
  if (start < 1 || count < 0 || count > hxTextLengthLimit)
    return ecValue;
  // A start past the end is no error but gives the empty text; a count that runs past the end is
  // cut off by mid.
  AResult = start > AText.size() ? QString() : AText.mid(qsizetype(start - 1), qsizetype(count));
  return ecNone;
}

ThxSpreadSheetFormulaErrorCode hxTextReplace(const QString& AText, double AStart, double ACount, const QString& ANew,
                                             QString& AResult)
{
  const std::int64_t start = Whole(AStart), count = Whole(ACount);
  if (start < 1 || count < 0 || count > hxTextLengthLimit)
    return ecValue;
  if (start > AText.size()) {
    AResult = AText + ANew;
    return ecNone;
  }
  const qsizetype from = qsizetype(start - 1);
  // Replacing 3 characters from position 2 of "abcdef" with "X" joins "a", "X" and "ef". A count
  // of 0 inserts, and one past the end drops the whole tail.
  AResult = AText.left(from) + ANew + AText.mid(from + qsizetype(count));
  return ecNone;
}

ThxSpreadSheetFormulaErrorCode hxTextRoundToDigits(long double ANumber, double ADigits, long double& AResult)
{
  const std::int64_t digits = Whole(ADigits);
  if (!std::isfinite(ANumber))
    return ecNUM;
  if (digits > 4932 || digits < -4932) {
    // Beyond the extended range: every number already has that many places, none survives fewer.
    AResult = digits > 0 ? ANumber : 0;
    return ecNone;
  }
  const long double p = std::pow(10.0L, (long double)digits);
  const long double scaled = ANumber * p;
  // Catches a product outside the extended range, and a power that underflowed to 0, by which t
  // would be divided below.
  if (!std::isfinite(scaled) || p == 0)
    return ecNUM;
  long double t = std::trunc(scaled);
  const long double s = ANumber < 0 ? -1 : ANumber > 0 ? 1 : 0;
  const long double a = std::fabs(scaled);
  const long double c = std::fabs(t + 0.5L * s);
  const long double e = std::max(1e-12L, 1e-12L * std::min(a, c));
  // Steps away from zero unless the value lies clearly below the half c. For 1.005 at 2 places
  // scaled is about 100.49999999999999, t is 100, c is 100.5 and e about 1e-10, so t becomes 101
  // and the result 1.01. For -2.5 at 0 places t goes from -2 to -3. Zero has s = 0 and stays 0.
  if (!(a < c - e))
    t += s;
  const long double result = t / p;
  if (!std::isfinite(result))
    return ecNUM;
  AResult = result;
  return ecNone;
}

ThxSpreadSheetFormulaErrorCode hxTextFixed(double ANumber, double ADecimals, bool ANoCommas,
                                           const FormatSettings& ASettings, QString& AResult)
{
  return RoundedFixedText(ANumber, ADecimals, !ANoCommas, false, ASettings, AResult);
}

ThxSpreadSheetFormulaErrorCode hxTextDollar(double ANumber, double ADecimals,
                                            const ThxSpreadSheetFormatSettings& ASettings, QString& AResult)
{
  QString digits;
  const ThxSpreadSheetFormulaErrorCode code = RoundedFixedText(ANumber, ADecimals, true, true, ASettings.Data(), digits);
  if (code != ecNone)
    return code;
  const FormatSettings& data = ASettings.Data();
  // The sign is taken from ANumber because digits holds an absolute value.
  AResult = ANumber >= 0
                ? ThxSpreadSheetCurrencyFormatHelper::GetPositiveFormat(ASettings.CurrencyFormat(), digits, data.CurrencyFormat, false)
                : ThxSpreadSheetCurrencyFormatHelper::GetNegativeFormat(ASettings.CurrencyFormat(), digits, data.NegCurrFormat, false);
  return ecNone;
}

ThxSpreadSheetFormulaErrorCode hxTextFormatValue(const Variant& AValue, const QString& AFormatCode,
                                                 const ThxSpreadSheetCustomFormatSettings& ASettings,
                                                 QString& AResult)
{
  // The code as the text holds it: the parser has already turned doubled quotes into one.
  const QString& code = AFormatCode;
  // Booleans and texts with an empty code go on to the formatter.
  if (code.isEmpty() && hxSpreadSheetIsNumericValue(AValue) && AValue.Kind() != vkBoolean) {
    AResult.clear();
    return ecNone;
  }
  ThxSpreadSheetNumberFormatResult result;
  // A format can fail by exception or through IsError; both end as ecValue.
  try {
    hxSpreadSheetFormatValueWithSettings(AValue, code, ASettings, result);
  } catch (const EhxException&) {
    return ecValue;
  }
  if (result.IsError)
    return ecValue;
  AResult = result.Text;
  return ecNone;
}

ThxSpreadSheetFormulaErrorCode hxTextBase(double ANumber, double ARadix, double AMinLength, QString& AResult)
{
  const std::int64_t radix = Whole(ARadix);
  // Written as a negated comparison so that NaN is refused too. The minimum length is tested for
  // its sign before truncation: -0.5 fails, while 255.9 passes as 255.
  if (!(ANumber >= 0) || radix < 2 || radix > 36 || AMinLength < 0 || std::trunc(AMinLength) > hxTextBaseMinLengthLimit)
    return ecNUM;
  static const char Digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Values from 2^64 up are capped, as converting them to 64 bits would be undefined.
  std::uint64_t n = ANumber >= 1.8446744073709552e19 ? UINT64_MAX : std::uint64_t(std::trunc(ANumber));
  QString text;
  // Digits come out lowest first and are prepended; the body runs once even for 0, which gives
  // "0". 10 in radix 2 yields 0, 1, 0, 1 and so "1010", padded to "001010" for a minimum length of
  // 6.
  do {
    text.prepend(QChar(Digits[n % std::uint64_t(radix)]));
    n /= std::uint64_t(radix);
  } while (n > 0);
  const qsizetype minLength = qsizetype(std::trunc(AMinLength));
  if (text.size() < minLength)
    text.prepend(QString(minLength - text.size(), u'0'));
  AResult = text;
  return ecNone;
}
