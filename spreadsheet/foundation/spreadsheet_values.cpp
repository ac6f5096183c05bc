/*
 * Typed texts become values here, values are compared with one another, and cell areas, dates and
 * lengths in EMUs are calculated. hxSpreadSheetTextToValue tries currency, number, Boolean and
 * date in that order and returns false for what stays text; hxSpreadSheetParseCondition strips a
 * comparison operator and hands it the rest. Comparisons go through hxSpreadSheetVarCompare, which
 * settles texts and empty values itself and leaves other pairs to hxSpreadSheetVarCompareCore. The
 * localized Boolean texts are shared state that is valid between Register and Unregister of the
 * localization helper; outside that span they are looked up on each call. Areas include all four
 * of their edges, which the size, intersection and containment functions rely on.
 */
#include "spreadsheet/foundation/spreadsheet_values.h"

#include "platform/core/date_time_text_reader.h"
#include "platform/core/float_text.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/wildcard_mask.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// ---------------------------------------------------------------------------------------------
// Text comparison by the user's locale

const QCollator& CaseInsensitiveCollator()
{
  // Built once, on the first call, from the system locale of that moment. A locale changed later
  // in the run is not picked up.
  static const QCollator collator = [] {
    QCollator c(QLocale::system());
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  return collator;
}

const QCollator& CaseSensitiveCollator()
{
  // Serves only the case-sensitive branch of hxSpreadSheetVarCompare; the other text comparisons
  // use the case-insensitive collator.
  static const QCollator collator = [] {
    QCollator c(QLocale::system());
    c.setCaseSensitivity(Qt::CaseSensitive);
    return c;
  }();
  return collator;
}

// QCollator promises only a negative, zero or positive result. Reducing it to -1, 0 or 1 gives
// callers one fixed set of values, which hxSpreadSheetVarCompare can also negate when it swaps its
// operands.
int Sign(int AValue) { return AValue < 0 ? -1 : AValue > 0 ? 1 : 0; }

[[noreturn]] void RaiseCompareError()
{
  // Since the function is declared noreturn, a caller such as the catch block of
  // hxSpreadSheetVarCompareCore may end with this call and needs no return value after it.
  throw EhxSpreadSheetError(QStringLiteral("Internal error in hxSpreadSheetVarCompareCore"));
}

// Numbers and dates sort before texts.
bool IsNumberOrDate(const Variant& AValue) { return AValue.IsNumber() || AValue.IsDate(); }

// ---------------------------------------------------------------------------------------------
// Localized Boolean literals

std::unique_ptr<ThxSpreadSheetLocalizationHelper> GLocalizationHelper;
// Meaningful only while GLocalizationHelper exists. TrueText and FalseText test that pointer
// first, because these strings are empty before Register and after Unregister.
QString GTrueText;
QString GFalseText;

// ---------------------------------------------------------------------------------------------

bool ReadFloat(const QString& AText, const FormatSettings& ASettings, double& AValue)
{
  // The sheet's own settings decide first, and the user's are asked only when those reject the
  // text. With a decimal point in the sheet and a decimal comma for the user, a text the sheet
  // cannot read can thus still become a number.
  return hxTryStrToFloat(AText, ASettings, AValue) || hxTryStrToFloat(AText, hxGetUserFormatSettings(), AValue);
}

int SaturateToInt(qint64 AValue)
{
  // A plain cast would not keep a value outside the int range: 3000000000 becomes 2147483647 here
  // instead of wrapping to a negative number.
  return int(std::clamp<qint64>(AValue, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Indexed by ThxSpreadSheetFormulaErrorCode, so the order has to follow that enumeration from
// ecNone to ecNA. Place 0 belongs to ecNone and is null; both users handle that code before they
// dereference an entry. The table keeps addresses and not texts, so it does not depend on the
// texts having been constructed first.
const hxResourceString* const kErrorTexts[] = {nullptr,        &serNullError, &serDivZeroError, &serValueError,
                                               &serRefError,   &serNameError, &serNumError,     &serNAError};

}  // namespace

// -------------------------------------------------------------------------------------------------
// Vectors

int ThxSpreadSheetVector::GetFirstZeroValueIndex() const
{
  const int length = GetLength();
  for (int i = 0; i < length; ++i) {
    const Variant value = GetItem(i).Value;
    if (IsNumberOrDate(value) && value.ToDouble() == 0) return i;
  }
  return -1;
}

int ThxSpreadSheetVector::GetItemIndex(const Variant& AValue, bool ANeedMaskSearch) const
{
  // The search text and each text item are put in upper case, which is why the case-sensitive
  // comparison below still finds "Abc" for "aBC". Doing it once for the search value saves
  // repeating it for each item.
  const Variant search = AValue.IsString() ? Variant(hxSpreadSheetUpperCase(AValue.StringValue())) : AValue;
  // GetNextItemIndex chooses the next position, so the vector may skip some. The loop ends on a
  // negative index or one at or past the length; an implementation has to move forward, or the
  // search would not end.
  for (int index = 0; index >= 0 && index < GetLength(); index = GetNextItemIndex(index, true)) {
    Variant item = GetItem(index).Value;
    if (item.IsString()) item = Variant(hxSpreadSheetUpperCase(item.StringValue()));
    // In a mask search only a result of exactly 1 is a match. Otherwise the rules of
    // hxSpreadSheetVarCompare apply, so an empty item is found by a search for 0 and by one for an
    // empty text. A pair of types it cannot order ends the search with an exception.
    const bool matches = ANeedMaskSearch ? hxSpreadSheetMatchesWildcardMask(search, item, 1, true) == 1
                                         : hxSpreadSheetVarCompare(item, search, true) == 0;
    if (matches) return index;
  }
  return -1;
}

// -------------------------------------------------------------------------------------------------
// ThxSpreadSheetAreaList

int ThxSpreadSheetAreaList::Add(const TRect& AArea)
{
  // The area is stored as given, without a check for validity or duplicates. The handler runs
  // after the change and sees the new list. It must not add or remove areas itself, since the
  // returned index is worked out from the count after it has run.
  FItems.push_back(AArea);
  Notify();
  return Count() - 1;
}

void ThxSpreadSheetAreaList::Insert(int AIndex, const TRect& AArea)
{
  // An index equal to Count is allowed and appends, whereas Delete refuses it because no area
  // stands there.
  if (AIndex < 0 || AIndex > Count()) throw EhxException(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
  FItems.insert(FItems.begin() + AIndex, AArea);
  Notify();
}

void ThxSpreadSheetAreaList::Delete(int AIndex)
{
  if (AIndex < 0 || AIndex >= Count()) throw EhxException(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
  FItems.erase(FItems.begin() + AIndex);
  Notify();
}

void ThxSpreadSheetAreaList::Clear()
{
  // An empty list reports no change, so clearing it again does not wake the handler.
  if (FItems.empty()) return;
  FItems.clear();
  Notify();
}

void ThxSpreadSheetAreaList::Assign(const ThxSpreadSheetAreaList& AList)
{
  // Without this test, assigning a list to itself would empty it in Clear before anything was
  // copied.
  if (&AList == this) return;
  Clear();
  SetCapacity(AList.Count());
  // Each Add notifies. Replacing a non-empty list by one of three areas calls the handler four
  // times, once for the clearing and once per area, and the earlier calls see a list that is only
  // partly filled.
  for (const TRect& area : AList.FItems) Add(area);
}

void ThxSpreadSheetAreaList::AssignFromString(const QString& S)
{
  Clear();
  const QStringList parts = S.split(u';');
  SetCapacity(int(parts.size()));
  for (const QString& part : parts) {
    // A part that gives no valid area is dropped without an error, so the list may end up shorter
    // than the number of parts.
    const TRect area = hxSpreadSheetStringToArea(part);
    if (hxSpreadSheetIsValidArea(area)) Add(area);
  }
}

QString ThxSpreadSheetAreaList::ToString() const
{
  // Areas are joined by the semicolon that AssignFromString splits at. An empty list gives an
  // empty string.
  QString result;
  result.reserve(64);
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (i > 0) result.append(u';');
    hxSpreadSheetAppendAreaReference(result, FItems[i], false, 0, 0);
  }
  return result;
}

TRect ThxSpreadSheetAreaList::BoundingRect() const
{
  // The union below needs a first area to start from, so an empty list is answered separately.
  if (FItems.empty()) return hxSpreadSheetNullArea();
  TRect result = FItems.front();
  // The result is input and output at once, which hxSpreadSheetUnionAreas permits. Columns 1 to 2
  // in rows 1 to 2, joined with columns 4 to 5 in rows 0 to 1, give columns 1 to 5 in rows 0 to 2.
  for (const TRect& area : FItems) hxSpreadSheetUnionAreas(result, area, result);
  return result;
}

std::unique_ptr<ThxSpreadSheetAreaList> ThxSpreadSheetAreaList::Clone() const
{
  auto result = std::make_unique<ThxSpreadSheetAreaList>();
  // Copies the areas directly and not through Add, so nothing is notified. The change handler is
  // not copied with them.
  result->FItems = FItems;
  return result;
}

bool ThxSpreadSheetAreaList::Contains(int ARow, int AColumn) const
{
  return std::any_of(FItems.begin(), FItems.end(),
                     [&](const TRect& area) { return hxSpreadSheetAreaContainsCell(area, ARow, AColumn); });
}

bool ThxSpreadSheetAreaList::Intersects(const TRect& AArea) const
{
  return std::any_of(FItems.begin(), FItems.end(),
                     [&](const TRect& area) { return hxSpreadSheetAreasIntersect(area, AArea); });
}

bool ThxSpreadSheetAreaList::Equals(const ThxSpreadSheetAreaList* AList) const
{
  // The order counts: the same areas in another sequence are not equal. A null list equals
  // nothing, not even an empty one.
  return AList && AList->FItems == FItems;
}

void ThxSpreadSheetAreaList::Notify()
{
  if (FOnChange) FOnChange(*this);
}

// -------------------------------------------------------------------------------------------------
// Text to value

namespace {

// The characters a number is written with plainly: digits, signs, points, exponents and spaces.
bool IsPlainNumberChar(QChar AChar)
{
  // The set is the same for all locales. A comma is not in it, so "1,5" does not count as plain
  // even where the comma is the decimal separator.
  const char16_t c = AChar.unicode();
  return (c >= u'0' && c <= u'9') || c == u'.' || c == u'+' || c == u'-' || c == u'e' || c == u'E' || c == u' ';
}

// Whether the currency string may be in a text made only of those characters.
bool CurrencyMayBeInPlainText(const ThxSpreadSheetFormatSettings& AFormatSettings)
{
  // For an empty currency string all_of is true, so the answer is that it may occur. That costs
  // only a call, because hxSpreadSheetTryTextToCurrency turns an empty currency string away at
  // once.
  const QString& currency = AFormatSettings.CurrencyFormat();
  return std::all_of(currency.begin(), currency.end(), IsPlainNumberChar);
}

// Drops the thousands separators of a number grouped in threes ("1,234,567.5"); false when they
// stand elsewhere ("1,2" or "12,34,567"), a text that is then no number.
bool RemoveThousandsGrouping(QString& AText, const FormatSettings& ASettings)
{
  const QChar thousands = ASettings.ThousandSeparator;
  // With no separator defined, one that equals the decimal separator, or none in the text, there
  // is nothing to drop and the text passes unchanged.
  if (thousands == QChar(0) || thousands == ASettings.DecimalSeparator || !AText.contains(thousands)) return true;
  qsizetype end = AText.indexOf(ASettings.DecimalSeparator);
  if (end < 0) end = AText.size();
  // A separator behind the decimal point, as in "1.234,5", is no grouping.
  if (AText.indexOf(thousands, end) >= 0) return false;
  qsizetype digits = 0;
  bool grouped = false;
  for (qsizetype i = 0; i < end; ++i) {
    const QChar c = AText[i];
    if (c == thousands) {
      // The first group holds one to three digits, every later one three.
      if (digits == 0 || digits > 3 || (grouped && digits != 3)) return false;
      // From now on a group has to be complete. In "12,34,567" the first comma closes a group of
      // two, which is allowed at the front; the second closes "34", and the text is refused.
      grouped = true;
      digits = 0;
    } else if (c.isDigit()) {
      ++digits;
    } else {
      // Signs and blanks before the decimal separator end up here, so the caller has to remove
      // them first.
      return false;
    }
  }
  // The last group has no separator behind it and is tested after the loop: "1,23" fails here.
  // "1,234,567.5" passes with groups of 1, 3 and 3 digits and becomes "1234567.5".
  if (digits != 3) return false;
  AText.remove(thousands);
  return true;
}

}  // namespace

double hxSpreadSheetEnteredNumber(double ANumber)
{
  // In practice this turns tiny values into 0: 5E-17 becomes 0. Doubles from 1 upwards lie at
  // least about 2.2E-16 apart, so a fraction they can hold there is already too large to be
  // dropped.
  const double integral = std::trunc(ANumber);
  return std::abs(ANumber - integral) < 1E-16 ? integral : ANumber;
}

bool hxSpreadSheetReadsPlainNumbersAsWritten(const ThxSpreadSheetFormatSettings& AFormatSettings)
{
  // True when a text of plain characters means the same with these settings as it does in ordinary
  // decimal notation. An empty currency string gives false, as CurrencyMayBeInPlainText then
  // answers true.
  return AFormatSettings.Data().DecimalSeparator == u'.' && !CurrencyMayBeInPlainText(AFormatSettings);
}

bool hxSpreadSheetTextToValue(const QString& AText, Variant& AValue, const ThxSpreadSheetFormatSettings& AFormatSettings,
                              bool* ATimeOnly)
{
  // A number written plainly holds no currency symbol made of other characters: most entries are
  // read without looking for one.
  bool plain = true;
  // An equals sign or a double quote anywhere, not just at the front, makes the entry no value, so
  // "a=b" is refused before any parsing.
  for (const QChar c : AText) {
    if (c == u'=' || c == u'"') return false;
    if (!IsPlainNumberChar(c)) plain = false;
  }
  // An empty entry is a success with the value Null, which lets hxSpreadSheetParseCondition turn a
  // lone ">" into a comparison with an empty value.
  if (AText.isEmpty()) {
    AValue = Variant::Null();
    return true;
  }
  const bool currencyMayShow = !plain || CurrencyMayBeInPlainText(AFormatSettings);
  double number;
  // Currency is tried before the plain number, so an amount with the symbol gets the Currency type
  // and not a floating-point one.
  if (currencyMayShow && hxSpreadSheetTryTextToCurrency(AText, number, AFormatSettings)) {
    // A number beyond the Currency range stays text.
    Currency currency;
    // The text was recognized as an amount, so the function stops here and does not go on to the
    // number, Boolean and date readings.
    if (!Currency::TryFromDouble(number, currency)) return false;
    AValue = Variant(currency);
    return true;
  }
  if (ReadFloat(AText, AFormatSettings.Data(), number)) {
    AValue = Variant(hxSpreadSheetEnteredNumber(number));
    return true;
  }
  // Compared with the localized literals, ignoring case, so the accepted words change with the
  // translation.
  if (hxSpreadSheetSameText(AText, ThxSpreadSheetLocalizationHelper::TrueText())) {
    AValue = Variant(true);
    return true;
  }
  if (hxSpreadSheetSameText(AText, ThxSpreadSheetLocalizationHelper::FalseText())) {
    AValue = Variant(false);
    return true;
  }
  TDateTime date;
  bool timeOnly = false;
  if (hxSpreadSheetTryStrToDateTime(AText, date, AFormatSettings, &timeOnly)) {
    // A time of day has no date to count from another day.
    const double serial = timeOnly ? date : hxSpreadSheetDateTimeToSystem(AFormatSettings.DateTimeSystem(), date);
    // The 1904 date system has no day before its first: such a date stays the text it was.
    if (serial < 0 && AFormatSettings.DateTimeSystem() == dts1904) return false;
    // A time alone keeps its fraction of a day in both date systems, noon being 0.5, while a full
    // date has been shifted to the workbook's system.
    AValue = Variant::FromDate(serial);
    // Written only when a date or a time was read. For the other results the caller's variable
    // keeps its value, so it should be initialized before the call.
    if (ATimeOnly) *ATimeOnly = timeOnly;
    return true;
  }
  return false;
}

bool hxSpreadSheetTryEnteredTextToNumber(const QString& AText, double& AValue, int& AFormatCodeID,
                                         const ThxSpreadSheetFormatSettings& AFormatSettings)
{
  // Handles entries whose form carries a meaning: parentheses for a negative amount and a percent
  // sign. "(5)" gives -5, "9%" gives 0.09 and "$(5.25)" gives -5.25. A plain "5" returns false, as
  // it has neither. The results are set only on success.
  QString text = AText.trimmed();
  if (text.size() < 2) return false;
  const FormatSettings& settings = AFormatSettings.Data();
  // Remains -1 for parentheses alone, which tells the caller that the entry suggests no number
  // format.
  int formatCodeID = -1;
  // An amount with the currency string before its parentheses: "$(5.25)".
  const QString& currency = AFormatSettings.CurrencyFormat();
  if (!currency.isEmpty() && text.startsWith(currency) && text.endsWith(u')')) {
    // The closing parenthesis was tested above and the opening one is tested next, so "$5)" is
    // refused.
    const QString rest = text.mid(currency.size()).trimmed();
    if (!rest.startsWith(u'(')) return false;
    text = rest;
    formatCodeID = hxSpreadSheetEnteredCurrencyFormatCodeID;
  }
  bool negative = false;
  if (text.size() >= 2 && text.startsWith(u'(') && text.endsWith(u')')) {
    text = text.mid(1, text.size() - 2).trimmed();
    negative = true;
  } else if (formatCodeID >= 0)
    return false;
  bool percent = false;
  if (text.endsWith(u'%') && formatCodeID < 0) {
    text.chop(1);
    percent = true;
    // The code depends on whether a decimal separator was typed: "9%" gets 9 and "9.5%" gets 10.
    // The percent sign has to be cut off first, and the currency form does not come here because
    // its code is already set.
    formatCodeID = text.contains(settings.DecimalSeparator) ? 10 : 9;
  } else if (!negative)
    return false;
  // Removes the blank that stays when "9 %" loses its percent sign.
  text = text.trimmed();
  // One sign only: "(-4)" and "9%%" stay text.
  if (text.isEmpty() || text.contains(u'%') || (negative && (text.startsWith(u'-') || text.startsWith(u'+')))) return false;
  // In parentheses the amount may be grouped in thousands: "(1,234.5)".
  if (negative && !RemoveThousandsGrouping(text, settings)) return false;
  double number;
  if (!ReadFloat(text, settings, number) || !std::isfinite(number)) return false;
  // A percentage is divided after reading: "(9.5%)" has lost its parentheses and its sign, reads
  // as 9.5, becomes 0.095 and is negated to -0.095 below.
  const double value = percent ? number / 100 : hxSpreadSheetEnteredNumber(number);
  AValue = negative ? -value : value;
  AFormatCodeID = formatCodeID;
  return true;
}

bool hxSpreadSheetTryTextToCurrency(const QString& AText, double& AValue, const ThxSpreadSheetFormatSettings& AFormatSettings)
{
  const QString& currency = AFormatSettings.CurrencyFormat();
  // A text without the currency string is left to the other readers, so a plain number never gets
  // the Currency type here.
  if (currency.isEmpty() || !AText.contains(currency)) return false;
  QString text = AText.trimmed();
  const bool parenthesized = text.startsWith(u'(') && text.endsWith(u')');
  // A minus sign anywhere makes the amount negative, so "-$5" and "$-5" both give -5.
  const bool negative = parenthesized || text.contains(u'-');
  if (negative) {
    const qsizetype minus = text.indexOf(u'-');
    if (minus >= 0) text.remove(minus, 1);
    // Parentheses are looked for again because removing the minus can bring them to the front:
    // "-($5)" becomes "($5)" and then "$5". The sign is applied once at the end, so minus and
    // parentheses together still give -5.
    if (text.size() >= 2 && text.startsWith(u'(') && text.endsWith(u')')) text = text.mid(1, text.size() - 2);
  }
  const qsizetype symbol = text.indexOf(currency);
  if (symbol >= 0) text.remove(symbol, currency.size());
  text = text.trimmed();
  const QChar thousands = AFormatSettings.Data().ThousandSeparator;
  // All separators are taken out, without the check of group lengths that RemoveThousandsGrouping
  // makes: "-$1,234.50" arrives here as "1,234.50" and ends as -1234.5.
  if (thousands != QChar(0)) text.remove(thousands);
  double value;
  if (!ReadFloat(text, AFormatSettings.Data(), value)) return false;
  AValue = negative ? -value : value;
  return true;
}

bool hxSpreadSheetTryStrToDateTime(const QString& AText, TDateTime& AValue,
                                   const ThxSpreadSheetCustomFormatSettings& AFormatSettings, bool* ATimeOnly)
{
  // Most texts are turned away here, before the date is read with each of the separators.
  if (!hxMayBeDateOrTime(AText, AFormatSettings.Data())) return false;
  // An exception of the date readers counts as an unreadable text, so callers need to handle only
  // the returned false.
  try {
    const FormatSettings& settings = AFormatSettings.Data();
    TDateTime value;
    const QChar separator = settings.DateSeparator;
    // A date, with a time of day after it or not ("2024-03-10 13:45").
    bool ok = hxTryReadDateTime(AText, settings, separator, value);
    // Dates typed with another common separator than the locale's.
    const auto retry = [&](QChar AOther) {
      // Does nothing once a reading has succeeded, so the order of the calls below is the order of
      // preference and the locale's own separator comes first.
      if (!ok) ok = hxTryReadDateTime(AText, settings, AOther, value);
    };
    if (separator == u'-') {
      retry(u'/');
    } else if (separator == u'.') {
      retry(u'/');
      retry(u'-');
    } else if (separator == u'/') {
      retry(u'-');
    }
    // Has to be noted before the time is tried, because that step reuses the same flag. "13:45"
    // fails as a date and succeeds as a time, so time only is reported as true.
    const bool hasDate = ok;
    if (!ok) ok = hxTryReadTime(AText, settings, value);
    if (ok) AValue = value;
    if (ok && ATimeOnly) *ATimeOnly = !hasDate;
    return ok;
  } catch (const EhxException&) {
    return false;
  }
}

void hxSpreadSheetParseCondition(const QString& AText, const ThxSpreadSheetFormatSettings& AFormatSettings,
                                 Variant& AValue, ThxSpreadSheetFormulaOperation& AOperation)
{
  // Longer operators come before the shorter ones they begin with. If opLT were tried first, "<=5"
  // would be read as "less than" with the rest "=5", and "<>5" would fail in the same way.
  static constexpr ThxSpreadSheetFormulaOperation kOrder[] = {opLE, opGE, opNE, opLT, opGT, opEQ};
  // Criteria without an operator mean equality: "5" is compared as if "=5" had been written.
  AOperation = opEQ;
  QString rest = AText;
  for (const ThxSpreadSheetFormulaOperation operation : kOrder) {
    // The whole operation text must begin the criteria: a lone "<" is "less than", not "<=".
    const QString& text = hxSpreadSheetDefaultOperations[operation];
    if (AText.startsWith(text, Qt::CaseInsensitive)) {
      AOperation = operation;
      // For ">=10" the operation is opGE and the rest "10", which is then read as a number.
      rest = AText.mid(text.size());
      break;
    }
  }
  // What is no value is kept as text in upper case, so "=abc" gives "ABC". Whoever compares with
  // it has to ignore case or fold the other side in the same way.
  if (!hxSpreadSheetTextToValue(rest, AValue, AFormatSettings)) AValue = Variant(hxSpreadSheetUpperCase(rest));
}

bool hxSpreadSheetIsFormula(const QString& AText)
{
  // Only the beginning is tested. A lone "=" counts as a formula, and one with a blank before it
  // does not.
  return !AText.isEmpty() && AText.startsWith(hxSpreadSheetDefaultOperations[opEQ]);
}

// -------------------------------------------------------------------------------------------------
// Comparison

int hxSpreadSheetVarCompare(const Variant& AValue1, const Variant& AValue2, bool ACaseSensitive)
{
  // Numbers and dates sort before texts, and texts before Booleans. Other types against a text
  // raise an exception.
  if (AValue1.IsString()) {
    // This has to come before the next test, which places a text after an empty value: an empty
    // text and an empty value are equal.
    if (AValue1.StringValue().isEmpty() && AValue2.IsEmptyOrNull()) return 0;
    if (AValue2.IsEmptyOrNull() || IsNumberOrDate(AValue2)) return 1;
    if (AValue2.IsBoolean()) return -1;
    if (!AValue2.IsString()) RaiseCompareError();
    return ACaseSensitive ? Sign(CaseSensitiveCollator().compare(AValue1.StringValue(), AValue2.StringValue()))
                          : hxSpreadSheetCompareText(AValue1.StringValue(), AValue2.StringValue());
  }
  // Swaps the operands and negates the result, so the text rules are written only once. The
  // recursion goes one level deep, as the first operand is then a text.
  if (AValue2.IsString()) return -hxSpreadSheetVarCompare(AValue2, AValue1, ACaseSensitive);
  const bool empty1 = AValue1.IsEmptyOrNull(), empty2 = AValue2.IsEmptyOrNull();
  if (empty1 && empty2) return 0;
  // An empty value stands for 0 next to one that is neither empty nor text, so it equals 0 and
  // sorts before 5.
  if (empty1) return hxSpreadSheetVarCompareCore(Variant(0), AValue2);
  if (empty2) return hxSpreadSheetVarCompareCore(AValue1, Variant(0));
  return hxSpreadSheetVarCompareCore(AValue1, AValue2);
}

int hxSpreadSheetVarCompareCore(const Variant& AValue1, const Variant& AValue2)
{
  try {
    return int(VarCompareValue(AValue1, AValue2));
  } catch (const EhxVariantError&) {
    // A failure of the variant comparison is turned into the spreadsheet's own exception, so
    // callers meet one type for values that cannot be ordered.
    RaiseCompareError();
  }
}

bool hxSpreadSheetVarIsEmpty(const Variant& AValue) { return AValue.IsEmptyOrNull(); }

bool hxSpreadSheetIsNumericValue(const Variant& AValue) { return AValue.IsNumeric(); }

bool hxSpreadSheetSameText(const QString& S1, const QString& S2)
{
  // The length test turns most unequal texts away cheaply. It also makes the function stricter
  // than hxSpreadSheetCompareText, since a collator may ignore some characters and call texts of
  // different lengths equal.
  return S1.size() == S2.size() && CaseInsensitiveCollator().compare(S1, S2) == 0;
}

int hxSpreadSheetCompareText(const QString& S1, const QString& S2)
{
  return Sign(CaseInsensitiveCollator().compare(S1, S2));
}

QCollatorSortKey hxSpreadSheetTextSortKey(const QString& S)
{
  // Folded first: a collator of the C locale makes its keys of the text as it stands, whatever
  // its case sensitivity.
  return CaseInsensitiveCollator().sortKey(S.toCaseFolded());
}

// Independent of the locale, unlike the collators above. The result can be longer than the input,
// as the German sharp s becomes "SS", so positions in the two texts need not agree.
QString hxSpreadSheetUpperCase(const QString& S) { return S.toUpper(); }

QString hxSpreadSheetErrorCodeToString(ThxSpreadSheetFormulaErrorCode ACode)
{
  // Also keeps the null entry of ecNone from being dereferenced on the next line.
  if (ACode == ecNone || ACode > ecNA) return QString();
  return hxCoreLoadLocalizedResString(*kErrorTexts[ACode]);
}

bool hxSpreadSheetTryStringToErrorCode(const QString& AText, ThxSpreadSheetFormulaErrorCode& ACode)
{
  // Every typed entry comes through here. Without a translation the literals are their defaults,
  // compared where they stand rather than copied out one by one.
  const bool untranslated = !hxResourceStringsRepository().Localizer();
  // Starts with ecNone, so an empty text succeeds with that code: true does not by itself mean
  // that the text is an error literal. When nothing matches, ACode is left unchanged.
  for (int code = ecNone; code <= ecNA; ++code) {
    const auto candidate = ThxSpreadSheetFormulaErrorCode(code);
    if (untranslated ? (code == ecNone ? AText.isEmpty() : hxSpreadSheetSameText(AText, kErrorTexts[code]->Default))
                     : hxSpreadSheetSameText(AText, hxSpreadSheetErrorCodeToString(candidate))) {
      ACode = candidate;
      return true;
    }
  }
  return false;
}

// -------------------------------------------------------------------------------------------------
// ThxSpreadSheetLocalizationHelper

void ThxSpreadSheetLocalizationHelper::Register()
{
  // A second call does nothing, so the repository never gets a second listener from here.
  if (GLocalizationHelper) return;
  GLocalizationHelper.reset(new ThxSpreadSheetLocalizationHelper);
  hxResourceStringsRepository().AddListener(GLocalizationHelper.get());
  GLocalizationHelper->Load();
}

void ThxSpreadSheetLocalizationHelper::Unregister()
{
  if (!GLocalizationHelper) return;
  // The repository was given a plain pointer, so the listener has to be taken out before the
  // helper is destroyed; otherwise the next change of translation would call a deleted object.
  hxResourceStringsRepository().RemoveListener(GLocalizationHelper.get());
  GLocalizationHelper.reset();
  GTrueText.clear();
  GFalseText.clear();
}

QString ThxSpreadSheetLocalizationHelper::TrueText()
{
  return GLocalizationHelper ? GTrueText : hxCoreLoadLocalizedResString(shxTrue);
}

QString ThxSpreadSheetLocalizationHelper::FalseText()
{
  return GLocalizationHelper ? GFalseText : hxCoreLoadLocalizedResString(shxFalse);
}

void ThxSpreadSheetLocalizationHelper::TranslationChanged() { Load(); }

void ThxSpreadSheetLocalizationHelper::Load()
{
  GTrueText = hxCoreLoadLocalizedResString(shxTrue);
  GFalseText = hxCoreLoadLocalizedResString(shxFalse);
}

// -------------------------------------------------------------------------------------------------
// Dates and units

double hxSpreadSheetDateTimeFromSystem(ThxSpreadSheetDateTimeSystem ASystem, double AValue)
{
  // The inverse of hxSpreadSheetDateTimeToSystem. Both leave the value unchanged outside the 1904
  // system.
  return ASystem == dts1904 ? AValue + hxSpreadSheet1904DateOffset : AValue;
}

double hxSpreadSheetDateTimeToSystem(ThxSpreadSheetDateTimeSystem ASystem, double AValue)
{
  return ASystem == dts1904 ? AValue - hxSpreadSheet1904DateOffset : AValue;
}

bool hxSpreadSheetIsValidDateTime(double AValue) { return AValue >= 0 && AValue <= MaxDateTime; }

int hxSpreadSheetEMUToPixels(qint64 AValue)
{
  // 9525 is odd, so a whole number of EMUs never lies halfway between two pixels.
  qint64 pixels = AValue / hxSpreadSheetEMUPerPixel;
  // Division in C++ cuts towards zero and the remainder takes the sign of the dividend, hence one
  // correction for each direction. 14287 leaves 4762, and twice that, 9524, is below 9525, so it
  // stays 1 pixel; 14288 leaves 4763 and becomes 2, and -14288 becomes -2.
  const qint64 rest = AValue % hxSpreadSheetEMUPerPixel;
  if (2 * rest > hxSpreadSheetEMUPerPixel) ++pixels;
  if (2 * rest < -hxSpreadSheetEMUPerPixel) --pixels;
  return SaturateToInt(pixels);
}

float hxSpreadSheetEMUToFloatPixels(qint64 AValue) { return float(double(AValue) / hxSpreadSheetEMUPerPixel); }

// Widened before multiplying, because 300000 pixels already give 2857500000 EMUs, which an int
// cannot hold.
qint64 hxSpreadSheetPixelsToEMU(int AValue) { return qint64(AValue) * hxSpreadSheetEMUPerPixel; }

qint64 hxSpreadSheetFloatPixelsToEMU(double AValue)
{
  const double emu = std::nearbyint(AValue * hxSpreadSheetEMUPerPixel);  // halves to even
  // Written as a negated comparison so that NaN enters the branch too, where it becomes 0. Values
  // too large for qint64 go to its limits, because converting them directly is undefined in C++.
  if (!(std::abs(emu) < 9.2e18)) return std::isnan(emu) ? 0 : emu < 0 ? std::numeric_limits<qint64>::min()
                                                                       : std::numeric_limits<qint64>::max();
  return qint64(emu);
}

TRect hxSpreadSheetEMURectToPixels(const TRect& AValue)
{
  // Each edge is rounded on its own, so the width in pixels can differ from the rounded width.
  // With edges at 4763 and 9526 both become 1 and the width is 0, though 4763 by itself rounds to
  // 1.
  return TRect(hxSpreadSheetEMUToPixels(AValue.Left), hxSpreadSheetEMUToPixels(AValue.Top),
               hxSpreadSheetEMUToPixels(AValue.Right), hxSpreadSheetEMUToPixels(AValue.Bottom));
}

// -------------------------------------------------------------------------------------------------
// Areas

TRect hxSpreadSheetAreaFromSize(const TPoint& ATopLeft, const QSize& ASize)
{
  // The last column and row belong to the area: a size of 2 by 1 at column 2, row 3 gives columns
  // 2 to 3 and row 3 alone. A size of 0 puts the right edge before the left one, which
  // hxSpreadSheetIsValidArea refuses.
  return TRect(ATopLeft.X, ATopLeft.Y, ATopLeft.X + ASize.width() - 1, ATopLeft.Y + ASize.height() - 1);
}

int hxSpreadSheetAreaWidth(const TRect& AArea) { return AArea.Right - AArea.Left + 1; }

int hxSpreadSheetAreaHeight(const TRect& AArea) { return AArea.Bottom - AArea.Top + 1; }

QSize hxSpreadSheetAreaSize(const TRect& AArea) { return QSize(hxSpreadSheetAreaWidth(AArea), hxSpreadSheetAreaHeight(AArea)); }

void hxSpreadSheetUnionAreas(const TRect& A, const TRect& B, TRect& R)
{
  // The new rectangle is complete before it is assigned, so R may be the same object as A or B.
  // Neither input is checked, and both should be valid areas.
  R = TRect(std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom));
}

bool hxSpreadSheetIntersectAreas(const TRect& A, const TRect& B, TRect& R)
{
  const TRect r(std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
                std::min(A.Bottom, B.Bottom));
  // The edges are inclusive, so sharing one column is enough: columns 0 to 2 and 2 to 4 meet in
  // column 2. Only a left edge beyond the right one, or a top beyond the bottom, means no overlap,
  // and R is then the null area.
  if (r.Left > r.Right || r.Top > r.Bottom) {
    R = hxSpreadSheetNullArea();
    return false;
  }
  R = r;
  return true;
}

bool hxSpreadSheetAreasIntersect(const TRect& A, const TRect& B)
{
  TRect r;
  return hxSpreadSheetIntersectAreas(A, B, r);
}

bool hxSpreadSheetAreaContainsArea(const TRect& A, const TRect& B)
{
  // Two opposite corners are enough because both areas are rectangles. B has to have its edges in
  // order for this to hold.
  return hxSpreadSheetAreaContainsCell(A, B.Top, B.Left) && hxSpreadSheetAreaContainsCell(A, B.Bottom, B.Right);
}

bool hxSpreadSheetAreaContainsCell(const TRect& A, int ARow, int AColumn)
{
  return hxSpreadSheetAreaContainsRow(A, ARow) && hxSpreadSheetAreaContainsColumn(A, AColumn);
}

bool hxSpreadSheetAreaContainsColumn(const TRect& A, int AColumn) { return AColumn >= A.Left && AColumn <= A.Right; }

bool hxSpreadSheetAreaContainsRow(const TRect& A, int ARow) { return ARow >= A.Top && ARow <= A.Bottom; }

TRect hxSpreadSheetEntireSheetArea()
{
  return TRect(0, 0, hxSpreadSheetMaxColumnIndex, hxSpreadSheetMaxRowIndex);
}

void hxSpreadSheetNormalizeArea(const TRect& A, TRect& R)
{
  const auto clampColumn = [](int v) { return std::clamp(v, 0, hxSpreadSheetMaxColumnIndex); };
  const auto clampRow = [](int v) { return std::clamp(v, 0, hxSpreadSheetMaxRowIndex); };
  // The edges are ordered and then clamped, so a left of 5 with a right of -3 becomes columns 0 to
  // 5. Clamping keeps the order, but an area wholly outside the sheet ends up on its border row or
  // column and not empty.
  R = TRect(clampColumn(std::min(A.Left, A.Right)), clampRow(std::min(A.Top, A.Bottom)),
            clampColumn(std::max(A.Left, A.Right)), clampRow(std::max(A.Top, A.Bottom)));
}

TRect hxSpreadSheetNormalizedArea(const TRect& A)
{
  TRect result;
  hxSpreadSheetNormalizeArea(A, result);
  return result;
}

TRect hxSpreadSheetOrderedArea(const TRect& A)
{
  // Only puts the edges in order. Unlike hxSpreadSheetNormalizeArea it keeps coordinates outside
  // the sheet as they are.
  return TRect(std::min(A.Left, A.Right), std::min(A.Top, A.Bottom), std::max(A.Left, A.Right), std::max(A.Top, A.Bottom));
}

// Tests the lower limits and the order of the edges but not the size of the sheet, so an area
// reaching past the last row or column is still valid.
bool hxSpreadSheetIsValidArea(const TRect& A) { return A.Left >= 0 && A.Top >= 0 && A.Right >= A.Left && A.Bottom >= A.Top; }

bool hxSpreadSheetIsSingleCellArea(const TRect& A) { return A.Left == A.Right && A.Top == A.Bottom; }

bool hxSpreadSheetIsValidColumnIndex(int AIndex) { return AIndex >= 0 && AIndex <= hxSpreadSheetMaxColumnIndex; }

bool hxSpreadSheetIsValidRowIndex(int AIndex) { return AIndex >= 0 && AIndex <= hxSpreadSheetMaxRowIndex; }

bool hxSpreadSheetIsValidCellIndex(int ARow, int AColumn)
{
  return hxSpreadSheetIsValidRowIndex(ARow) && hxSpreadSheetIsValidColumnIndex(AColumn);
}

// The width does not matter, so several whole columns together count as well. The bottom edge may
// lie beyond the last row.
bool hxSpreadSheetIsEntireColumn(const TRect& A) { return A.Top == 0 && A.Bottom >= hxSpreadSheetMaxRowIndex; }

bool hxSpreadSheetIsEntireRow(const TRect& A) { return A.Left == 0 && A.Right >= hxSpreadSheetMaxColumnIndex; }

bool hxSpreadSheetIsEntireSheet(const TRect& A) { return hxSpreadSheetIsEntireColumn(A) && hxSpreadSheetIsEntireRow(A); }

bool hxSpreadSheetIsEntireRowOrColumn(const TRect& A)
{
  return hxSpreadSheetIsEntireColumn(A) || hxSpreadSheetIsEntireRow(A);
}
