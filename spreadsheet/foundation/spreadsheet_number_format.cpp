#include "spreadsheet/foundation/spreadsheet_number_format.h"

#include "spreadsheet/foundation/number_format_parser.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// Formatter

ThxSpreadSheetNumberFormatResult ThxSpreadSheetCustomNumberFormat::Format(const Variant& AValue,
                                                                          const FormatSettings& AFormatSettings) const
{
  ThxSpreadSheetNumberFormatResult result;
  Format(AValue, hxSpreadSheetGetValueDataType(AValue), dts1900, AFormatSettings, result);
  return result;
}

void ThxSpreadSheetCustomNumberFormat::Format(const Variant& AValue, ThxSpreadSheetCellDataType AValueType,
                                              ThxSpreadSheetDateTimeSystem ADateTimeSystem, const FormatSettings& AFormatSettings,
                                              ThxSpreadSheetNumberFormatResult& AResult) const
{
  // The constructor loads the invariant locale, and SetData then replaces the format record alone.
  // The calendar table therefore stays the invariant one, whatever locale AFormatSettings came
  // from.
  ThxSpreadSheetCustomFormatSettings settings;
  settings.SetData(AFormatSettings);
  settings.SetDateTimeSystem(ADateTimeSystem);
  Format(AValue, AValueType, settings, AResult);
}

ThxSpreadSheetNumberFormat::ThxSpreadSheetNumberFormat(const QString& AFormatCode, int AFormatCodeId)
  : ThxSpreadSheetNumberFormat(AFormatCode, AFormatCodeId, LOCALE_INVARIANT)
{
}

ThxSpreadSheetNumberFormat::ThxSpreadSheetNumberFormat(const QString& AFormatCode, int AFormatCodeId, int ALocaleId)
  : FFormat(ThxNumberFormatParser::Parse(AFormatCode, AFormatCodeId, ALocaleId))
{
  // Keeps FFormat non-null, which the other methods rely on when they dereference it without a
  // check.
  if (!FFormat)
    FFormat = std::make_unique<ThxGeneralNumberFormat>();
}

void ThxSpreadSheetNumberFormat::Format(const Variant& AValue, ThxSpreadSheetCellDataType AValueType,
                                        const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                        ThxSpreadSheetNumberFormatResult& AResult) const
{
  // Must precede the conversion: hxSpreadSheetNumberFormatValue has no case for cdtFormula and
  // would return an empty value.
  if (AValueType == cdtFormula)
    AValueType = hxSpreadSheetGetValueDataType(AValue);
  ThxNumberFormatValue value;
  try {
    value = hxSpreadSheetNumberFormatValue(AValue, AValueType);
  } catch (const std::exception&) {
    // The caller may pass a result that was used before, so its old text and colour are cleared
    // before the error is flagged.
    AResult.Reset();
    AResult.IsError = true;
    return;
  }
  Format(value, AValueType, AFormatSettings, AResult);
}

void ThxSpreadSheetNumberFormat::Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                                        const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                        ThxSpreadSheetNumberFormatResult& AResult) const
{
  AResult.Reset();
  try {
    ThxNumberFormatResult result;
    // Formats into a local result, so if the formatter throws, AResult holds just the reset values
    // and the error flag.
    FFormat->Format(AValue, AValueType, AFormatSettings, result);
    AResult.Color = result.Color();
    AResult.IsError = result.IsError();
    // A text format makes even a number count as text for alignment; with other formats the
    // formatter's own answer stands.
    AResult.IsText = FFormat->ValueType() == nftText ? bTrue : result.IsText();
    AResult.Text = result.Text();
    // The range is stored as two 16-bit numbers, so its end must not pass 32767. A start of 32760
    // with length 10 ends at 32770 and is dropped: GeneralStart stays -1 from Reset, meaning no
    // General part.
    if (result.GeneralStart() >= 0 && result.GeneralStart() + result.GeneralLength() <= 0x7FFF) {
      AResult.GeneralStart = qint16(result.GeneralStart());
      AResult.GeneralLength = qint16(result.GeneralLength());
    }
  } catch (const std::exception&) {
    AResult.IsError = true;
  }
}

QString ThxSpreadSheetNumberFormat::GetFormatCode(int ALocaleID) const
{
  // The code is rebuilt from the parsed elements and not from the text given to the constructor,
  // hence the normalised spelling.
  ThxNumberFormatCodeBuilder builder(ALocaleID);
  FFormat->BuildCode(builder);
  return builder.ToString();
}

// Judges by the Variant's kind alone. An error value is held as an integer and so comes out as
// cdtInteger, and an empty Variant as cdtString; a caller that knows the cell holds an error or is
// blank must pass that type itself.
ThxSpreadSheetCellDataType hxSpreadSheetGetValueDataType(const Variant& AValue)
{
  switch (AValue.Kind()) {
    case vkInt32:
    case vkInt64: return cdtInteger;
    case vkDouble: return cdtFloat;
    case vkCurrency: return cdtCurrency;
    case vkDate: return cdtDateTime;
    case vkBoolean: return cdtBoolean;
    default: return cdtString;
  }
}

// Fills just the one field that belongs to the type (Boolean, Text or Number) and leaves the
// others at their defaults. Blank and unlisted types return the default value.
ThxNumberFormatValue hxSpreadSheetNumberFormatValue(const Variant& AValue, ThxSpreadSheetCellDataType AValueType)
{
  ThxNumberFormatValue result;
  switch (AValueType) {
    case cdtBlank: break;
    case cdtBoolean: result.Boolean = AValue.IsBoolean() ? AValue.BooleanValue() : AValue.ToBoolean(); break;
    case cdtError: {
      // An integer gives an error text when it lies above ecNone and up to ecNA; other integers
      // give an empty text. A string is taken as the error text itself.
      const qint64 code = AValue.IsInteger() ? AValue.Int64Value() : 0;
      result.Text = code > ecNone && code <= ecNA ? hxSpreadSheetErrorCodeToString(ThxSpreadSheetFormulaErrorCode(code))
                                                  : AValue.IsString() ? AValue.StringValue() : QString();
      break;
    }
    case cdtString: result.Text = AValue.IsEmptyOrNull() ? QString() : AValue.ToString(); break;
    case cdtCurrency:
    case cdtFloat:
    case cdtDateTime:
    case cdtInteger:
      // The Variant's kind, not the cell type, selects the accessor, because the two may differ: a
      // cdtDateTime cell can hold its date as a plain double.
      switch (AValue.Kind()) {
        case vkDouble: result.Number = AValue.DoubleValue(); break;
        case vkInt32:
        case vkInt64: result.Number = double(AValue.Int64Value()); break;
        case vkDate: result.Number = AValue.DateValue(); break;
        case vkCurrency: result.Number = AValue.CurrencyValue().ToDouble(); break;
        default: result.Number = AValue.ToDouble(); break;
      }
      break;
    default: break;
  }
  return result;
}

void hxSpreadSheetFormatValue(const Variant& AValue, const QString& AFormatCode, ThxSpreadSheetNumberFormatResult& AResult)
{
  // Default settings mean the invariant locale and the 1900 date system.
  const ThxSpreadSheetCustomFormatSettings settings;
  hxSpreadSheetFormatValueWithSettings(AValue, AFormatCode, settings, AResult);
}

void hxSpreadSheetFormatValueWithSettings(const Variant& AValue, const QString& AFormatCode,
                                          const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                          ThxSpreadSheetNumberFormatResult& AResult)
{
  // The id -1 stands for no built-in format, so the code text alone decides. The code is parsed
  // anew on each call; to format many values with one code, keep a ThxSpreadSheetNumberFormat
  // instead.
  const ThxSpreadSheetNumberFormat format(AFormatCode, -1);
  format.Format(AValue, hxSpreadSheetGetValueDataType(AValue), AFormatSettings, AResult);
}

// ---------------------------------------------------------------------------------------------
// Currency codes

namespace {

QString Quoted(const QString& ACurrency, bool AQuote)
{
  // An empty currency stays empty, so no stray pair of quotes gets into the code.
  return AQuote && !ACurrency.isEmpty() ? u'"' + ACurrency + u'"' : ACurrency;
}

}  // namespace

QString ThxSpreadSheetCurrencyFormatHelper::GetPositiveFormat(const QString& ACurrency, const QString& APattern, int AFormatCode,
                                                              bool AQuote)
{
  const QString c = Quoted(ACurrency, AQuote);
  // With $ quoted and the pattern #,##0, code 0 gives "$"#,##0 and code 3 gives #,##0 "$". The
  // default branch serves code 3 and also takes values out of range.
  switch (AFormatCode) {
    case 0: return c + APattern;
    case 1: return APattern + c;
    case 2: return c + u' ' + APattern;
    default: return APattern + u' ' + c;
  }
}

QString ThxSpreadSheetCurrencyFormatHelper::GetNegativeFormat(const QString& ACurrency, const QString& APattern, int AFormatCode,
                                                              bool AQuote)
{
  const QString c = Quoted(ACurrency, AQuote);
  const QString& p = APattern;
  // A leading * with the character after it fills the column width. For codes 0, 1 and 14 that
  // pair has to stand between the currency and the sign or bracket, so that the sign stays next to
  // the digits: $ with the pattern "* #,##0" and code 0 gives "$"* (#,##0). The remaining codes
  // insert the pattern unchanged.
  const bool fill = p.startsWith(u'*');
  switch (AFormatCode) {
    case 0: return fill ? c + p.left(2) + u'(' + p.mid(2) + u')' : u'(' + c + p + u')';
    case 1: return fill ? c + p.left(2) + u'-' + p.mid(2) : u'-' + c + p;
    case 2: return c + u'-' + p;
    case 3: return c + p + u'-';
    case 4: return u'(' + p + c + u')';
    case 5: return u'-' + p + c;
    case 6: return p + u'-' + c;
    case 7: return p + c + u'-';
    case 8: return u'-' + p + u' ' + c;
    case 9: return u'-' + c + u' ' + p;
    case 10: return p + u' ' + c + u'-';
    case 11: return c + u' ' + p + u'-';
    case 12: return c + u' ' + u'-' + p;
    case 13: return p + u'-' + u' ' + c;
    case 14: return fill ? c + u' ' + p.left(2) + u'(' + p.mid(2) + u')' : u'(' + c + u' ' + p + u')';
    default: return u'(' + p + u' ' + c + u')';
  }
}

bool ThxSpreadSheetCurrencyFormatHelper::IsCurrencySymbolFollowsValue(int ANegFormatCode)
{
  // Lists the codes for which GetNegativeFormat puts the currency before the number; the two
  // switches must be kept in step. Values out of range count as following, which matches the
  // default branch there.
  switch (ANegFormatCode) {
    case 0: case 1: case 2: case 3: case 9: case 11: case 12: case 14: return false;
    default: return true;
  }
}

QString ThxSpreadSheetCurrencyFormatHelper::GenerateCurrencyFormat(const FormatSettings& AFormatSettings,
                                                                   const QString& AFormatString, const QString& APattern,
                                                                   const QString& APatternZero, bool ABlindCurrencySymbol)
{
  QString currency = AFormatSettings.CurrencyString;
  // A blind format hides the symbol but may keep its room: an underscore leaves a gap as wide as
  // the next character. This covers one character, so a longer symbol is dropped, as is one that
  // stands before the number. A euro sign with NegCurrFormat 8 becomes _€.
  if (ABlindCurrencySymbol)
    currency = currency.size() == 1 && IsCurrencySymbolFollowsValue(AFormatSettings.NegCurrFormat) ? u'_' + currency : QString();
  // Quotes would turn the underscore into literal text, so the blind form goes in unquoted.
  const bool quote = !ABlindCurrencySymbol;
  const QString args[3] = {GetPositiveFormat(currency, APattern, AFormatSettings.CurrencyFormat, quote),
                           GetNegativeFormat(currency, APattern, AFormatSettings.NegCurrFormat, quote),
                           GetPositiveFormat(currency, APatternZero, AFormatSettings.CurrencyFormat, quote)};
  QString result;
  int next = 0;  // for plain %s
  for (qsizetype i = 0; i < AFormatString.size(); ++i) {
    const QChar c = AFormatString[i];
    // The length test comes first, so a % close to the end of the string is never read past.
    if (c == u'%' && i + 3 < AFormatString.size() && AFormatString[i + 2] == u':' && AFormatString[i + 3] == u's' &&
        AFormatString[i + 1] >= u'0' && AFormatString[i + 1] <= u'2') {
      // An indexed placeholder also moves the position for plain ones: after %1:s, the next %s
      // takes argument 2. Once the arguments are used up, a further %s is copied as it stands.
      next = AFormatString[i + 1].unicode() - u'0';
      result += args[next++];
      i += 3;
    } else if (c == u'%' && i + 1 < AFormatString.size() && AFormatString[i + 1] == u's' && next < 3) {
      result += args[next++];
      ++i;
    } else if (c == u'%' && i + 1 < AFormatString.size() && AFormatString[i + 1] == u'%') {
      result += u'%';
      ++i;
    } else {
      result += c;
    }
  }
  return result;
}

QString ThxSpreadSheetCurrencyFormatHelper::GetFormat(const ThxSpreadSheetFormatSettings& ASettings, const QString& APattern)
{
  // The currency text comes from the formula settings, but the placement codes come from the
  // locale record. With $, CurrencyFormat 0, NegCurrFormat 1 and the pattern #,##0 the result is
  // "$"#,##0;[Red]-"$"#,##0.
  const FormatSettings& data = ASettings.Data();
  return GetPositiveFormat(ASettings.CurrencyFormat(), APattern, data.CurrencyFormat, true) + QStringLiteral(";[Red]") +
         GetNegativeFormat(ASettings.CurrencyFormat(), APattern, data.NegCurrFormat, true);
}

// ---------------------------------------------------------------------------------------------
// Splitter

void ThxSpreadSheetNumberFormatSplitter::Split(const QString& AFormatCode, QStringList& AList)
{
  // An empty code adds no section at all, whereas a lone semicolon adds two empty ones. AList is
  // appended to and not cleared.
  if (AFormatCode.isEmpty())
    return;
  bool quoted = false, escaped = false;
  QString section;
  for (QChar c : AFormatCode) {
    // Quotes and backslashes stay in the section text, so each section is still a valid code:
    // 0\;0;"a;b" splits into 0\;0 and "a;b".
    if (c == u'"' && !escaped) {
      quoted = !quoted;
    } else if (c == u'\\' && !quoted) {
      // Toggling lets a second backslash be the escaped character itself, so a semicolon after two
      // backslashes separates again. The continue skips the reset below, which would end the
      // escape at once.
      escaped = !escaped;
      section += c;
      continue;
    } else if (c == u';' && !quoted && !escaped) {
      AList.append(section);
      section.clear();
      continue;
    }
    // An escape covers one character, which has now been handled.
    escaped = false;
    section += c;
  }
  AList.append(section);
}

// ---------------------------------------------------------------------------------------------
// Date-time codes

QString ThxSpreadSheetDateTimeFormatHelper::GetDefaultFormat(double AValue, const QString& ATypedText)
{
  // The whole part is cut toward zero, so 0.75 counts as a time alone and 1.75 as a date with a
  // time.
  return GetDefaultFormat(AValue, ATypedText, std::trunc(AValue) == 0);
}

QString ThxSpreadSheetDateTimeFormatHelper::GetDefaultFormat(double AValue, const QString& ATypedText, bool ATimeOnly)
{
  const FormatSettings& settings = hxGetUserFormatSettings();
  QString pattern;
  // Hours, minutes and seconds: two separators.
  const bool withSeconds = ATypedText.count(settings.TimeSeparator) >= 2;
  // A time of day typed on the 24-hour clock (no AM or PM) shows on it: 14:30:15, not 2:30:15 PM.
  const bool twentyFourHours = !ATypedText.isEmpty() && std::none_of(ATypedText.begin(), ATypedText.end(), [](QChar c) { return c.isLetter(); });
  // These are finished format codes and skip the conversion. Without typed text twentyFourHours is
  // false, and the locale's time pattern is used below.
  if (ATimeOnly && twentyFourHours)
    return withSeconds ? QStringLiteral("h:mm:ss") : QStringLiteral("h:mm");
  // For a value with both date and time, the pattern C lets the converter join the short date and
  // the long time, which is why AValue is passed on to it.
  if (ATimeOnly)
    pattern = hxNumberFormatPictureToDisplayFormat(withSeconds ? settings.LongTimeFormat : settings.ShortTimeFormat);
  else if (AValue != std::trunc(AValue))
    pattern = QStringLiteral("C");
  else
    pattern = hxNumberFormatPictureToDisplayFormat(settings.ShortDateFormat);
  return ThxSpreadSheetDisplayFormatConverter::ConvertDateTimeDisplayFormat(pattern, AValue);
}

QString ThxSpreadSheetDisplayFormatConverter::ConvertDateTimeDisplayFormat(const QString& S, double AValue)
{
  QString source = S;
  source.replace(QStringLiteral("AMPM"), QStringLiteral("AM/PM"), Qt::CaseInsensitive);
  auto platformPattern = [](QString FormatSettings::*AField) {
    static thread_local int depth = 0;  // the locale patterns hold no shortcuts; guard anyway
    if (depth > 2)
      return QString();
    ++depth;
    const FormatSettings& settings = hxGetUserFormatSettings();
    // Passing 0, which has no fraction, keeps a C inside a locale pattern from adding a time.
    const QString result = ConvertDateTimeDisplayFormat(hxNumberFormatPictureToDisplayFormat(settings.*AField), 0);
    --depth;
    return result;
  };
  QString result;
  const qsizetype length = source.size();
  qsizetype i = 0;
  while (i < length) {
    const QChar c = source[i];
    qsizetype run = 1;
    while (i + run < length && source[i + run] == c)
      ++run;
    if (c == u'C') {
      result += platformPattern(&FormatSettings::ShortDateFormat);
      // Subtracting the floor gives a non-negative fraction for negative values too: -1.25 yields
      // 0.75.
      if (AValue - std::floor(AValue) > 0)
        result += u' ' + platformPattern(&FormatSettings::LongTimeFormat);
      // Advances by one character and not by the run, because C is complete by itself.
      i += 1;
      continue;
    }
    switch (c.unicode()) {
      case u'd':
      case u'D':
        // Up to four letters are day codes and are written in lower case; five mean the whole
        // short date, six or more the long date.
        if (run <= 4)
          result += QString(run, u'd');
        else if (run == 5)
          result += platformPattern(&FormatSettings::ShortDateFormat);
        else
          result += platformPattern(&FormatSettings::LongDateFormat);
        break;
      case u'n':
      // Display patterns write minutes as n to tell them from months. Format codes use m for both
      // and tell them apart by the neighbouring hours or seconds.
      case u'N': result += QString(run, u'm'); break;
      case u't':
      case u'T': result += run == 1 ? QStringLiteral("h:mm") : QStringLiteral("h:mm:ss"); break;
      case u'z':
      case u'Z':
        // The character before the z run is taken to be the decimal separator and is replaced by a
        // point, so both ss.zzz and ss,zzz become ss.000.
        if (!result.isEmpty() && !result.back().isDigit())
          result.chop(1);
        result += u'.' + QString(run, u'0');
        break;
      default: result += QString(run, c); break;
    }
    i += run;
  }
  return result;
}
