/*
 * Turns cell values into the text a parsed number format shows, and writes parsed formats back as
 * format code. A format holds a list of elements, and formatting walks that list so that each
 * element adds its piece to one shared result, which also carries the colour and the text and
 * error flags. Numbers are first broken into decimal digits, rounded on those digits and then laid
 * into the digit placeholders. Dates are shifted and range-checked before the date and time parts
 * decode them. A format with several sections picks one by sign or comparison and hands the value
 * on to it.
 */
#include "spreadsheet/foundation/number_format_elements.h"

#include "platform/core/date_time.h"
#include "spreadsheet/foundation/number_format_parser.h"
#include "spreadsheet/foundation/spreadsheet_number_format.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The upper limit of date values, 0.864 seconds before the midnight that ends serial day 2958465.
constexpr double kMaxDateTime = 2958465.99999;
// Numeric sections show magnitudes up to this one in their empty form, as zero. General text does
// not use it and tests for an exact zero.
constexpr double kZeroThreshold = 1E-16;
// Added to times shown without fractions of a second, so that the truncation to whole seconds
// rounds instead: 10.600 s becomes 11.099 s and shows 11, while 10.400 s becomes 10.899 s and
// stays 10.
constexpr double k499Milliseconds = 499.0 / 86400000.0;
// Days between the starting points of the two date systems. Adding it to a serial of the 1904
// system gives the 1900 serial that the date decoding works with.
constexpr double kDate1904Delta = 1462.0;

// ---------------------------------------------------------------------------------------------
// The decimal digits of a number: 18 significant digits, correctly rounded (a double is exact in
// the 64-bit extended form, so its 18-digit text is that of the extended value).

struct TDigits {
  static constexpr int kCapacity = 360;  // 18 digits shifted right by up to 324 places, and a carry
  std::uint8_t D[kCapacity];
  int Len = 0;    // digits stored; digits beyond are zero
  // Counts from the first digit to the last one that matters, so after rounding it can exceed Len:
  // 1000 is then stored as the single digit 1 with Len 1 and Count 4. Count - E is the number of
  // decimals.
  int Count = 0;  // significant digits
  // The value reads as 0.D0D1D2... times ten to the power E: 1234.5 has the digits 12345 and E =
  // 4, and 0.00123 has the digits 123 and E = -2.
  int E = 0;      // digits before the decimal point (0 or negative below 1)
  bool Negative = false;

  // Reading outside the stored digits gives 0, at either end. The writers depend on this for the
  // trailing zeros of whole numbers and for the zeros after the point when E is negative.
  int At(int i) const { return (i >= 0 && i < Len) ? D[i] : 0; }
  // Holds because ToDigits and RoundDigits strip trailing zeros, so that a zero value keeps no
  // digits at all.
  bool IsZero() const { return Len == 0; }
};

// Infinities and NaN come out as zero here; the General text functions deal with them before they
// call this. Negative zero loses its sign.
void ToDigits(double AValue, TDigits& R)
{
  R.Negative = std::signbit(AValue) && AValue != 0;
  const double x = std::fabs(AValue);
  R.Len = R.Count = R.E = 0;
  if (x == 0 || !std::isfinite(x)) {
    R.Negative = false;
    return;
  }
  char buf[40];
  // 17 decimals after the leading digit make the 18 significant digits. The scientific form puts
  // the first non-zero digit in front, so no leading zeros need skipping: 0.00123 is written as
  // 1.23... with exponent -3.
  auto res = std::to_chars(buf, buf + sizeof(buf), x, std::chars_format::scientific, 17);
  // d.ddddddddddddddddde[+-]xx
  const char* p = buf;
  R.D[0] = std::uint8_t(*p++ - '0');
  int n = 1;
  if (*p == '.')
    ++p;
  while (p < res.ptr && *p != 'e')
    R.D[n++] = std::uint8_t(*p++ - '0');
  int exponent = 0;
  // from_chars does not accept a plus sign, so it is stepped over; a minus sign is left for it to
  // read.
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, exponent);
  R.E = exponent + 1;
  // Keeps the last stored digit non-zero, which IsZero and the early return in RoundDigits rely
  // on.
  while (n > 0 && R.D[n - 1] == 0)
    --n;
  R.Len = R.Count = n;
}

void MakeZero(TDigits& R)
{
  // The sign goes with the digits: -0.004 rounded to one decimal ends here and shows no minus.
  R.Len = R.Count = R.E = 0;
  R.Negative = false;
}

// Rounds to N decimals, half up on the digits, with a value stored just below a rounding boundary
// (nines from the first dropped digit on) rounding as its decimal text would.
void RoundDigits(TDigits& R, int N)
{
  if (R.IsZero())
    return;
  // The index of the first digit to drop: 1234.567 at two decimals has E = 4 and p = 6, which is
  // the 7. When p lies past the last digit nothing is dropped, and a negative E stays as it is.
  int p = N + R.E;
  if (p >= R.Count)
    return;
  // The first digit lies more than one place behind the last kept decimal and cannot round up into
  // it: 0.004 at one decimal has E = -2 and p = -1.
  if (p < 0) {
    MakeZero(R);
    return;
  }
  // Writes the zeros after the point out as digits, so that index 0 is the first decimal and a
  // carry has a place to go: 0.00123 becomes 0, 0, 1, 2, 3 with E = 0. Callers that want
  // significant digits have to strip these zeros again.
  if (R.E < 0) {
    const int shift = -R.E;
    std::memmove(R.D + shift, R.D, size_t(R.Len));
    std::memset(R.D, 0, size_t(shift));
    R.Len += shift;
    R.Count += shift;
    R.E = 0;
    p = N;
  }
  // The double nearest to 0.145 is 0.14499999999999999..., with nines from the third decimal
  // through index 16. At two decimals the decisive 4 is therefore raised to 5 and the result is
  // 0.15, as the typed number suggests.
  bool allNines = true;
  for (int i = p + 1; i <= 16; ++i)
    if (R.At(i) != 9) {
      allNines = false;
      break;
    }
  int decisive = R.At(p);
  // A decisive 9 rounds up anyway, and raising it would leave the range of a digit.
  if (allNines && decisive < 9)
    ++decisive;
  // The carry runs left over nines. In 9.996 at two decimals it runs off the front, so the digits
  // become a single 1 and E grows from 1 to 2, which reads 10. The same branch turns 0.6 at no
  // decimals into 1.
  if (decisive >= 5) {
    int i = p - 1;
    while (i >= 0 && R.At(i) == 9)
      --i;
    if (i < 0) {
      R.D[0] = 1;
      R.Len = 1;
      ++R.E;
    } else {
      R.D[i] = std::uint8_t(R.D[i] + 1);
      R.Len = i + 1;
    }
  } else {
    R.Len = std::min(R.Len, p);
  }
  while (R.Len > 0 && R.D[R.Len - 1] == 0)
    --R.Len;
  // The zeros of a whole number count although they are not stored; otherwise Count - E would be
  // negative for 1000.
  R.Count = std::max(R.Len, R.E);
}

// The digits a numeric section shows for AValue: scaled by its percent signs and its display
// factor, rounded to its decimals.
void ScaledDigits(double AValue, int APercentCount, double ADisplayFactorPower, int ADecimalCount, TDigits& R)
{
  if (APercentCount > 0)
    AValue *= 100;
  // The division is done on the double before the digits are taken, so rounding applies to the
  // scaled value: 1234567 with a factor of 1000 is rounded as 1234.567.
  if (ADisplayFactorPower > 1)
    AValue /= ADisplayFactorPower;
  ToDigits(AValue, R);
  RoundDigits(R, ADecimalCount);
}

// Digits of a whole number as text, most significant first; "" for 0.
int IntegerDigitsOf(std::int64_t AValue, char* ABuffer)
{
  // Zero yields no digits, which leaves it to the caller how a zero is padded or blanked. The 24
  // bytes written into hold the 19 digits a 64-bit value can have.
  if (AValue <= 0)
    return 0;
  auto res = std::to_chars(ABuffer, ABuffer + 24, AValue);
  return int(res.ptr - ABuffer);
}

// ---------------------------------------------------------------------------------------------
// General text

// A general text is short (a sign, at most 17 digits, a separator, an exponent): it is put
// together here and appended in one piece.
struct TGeneralText {
  char16_t C[48];
  int N = 0;
  void Add(char16_t AChar) { C[N++] = AChar; }
  void AddDigit(int ADigit) { C[N++] = char16_t(u'0' + ADigit); }
};

// Writes at least two exponent digits and a third when needed: 5 gives E+05 and 120 gives E+120.
void AppendExponent(int AExponent, TGeneralText& AText)
{
  AText.Add(u'E');
  AText.Add(AExponent < 0 ? u'-' : u'+');
  const int e = std::abs(AExponent);
  if (e >= 100)
    AText.AddDigit(e / 100);
  AText.AddDigit((e / 10) % 10);
  AText.AddDigit(e % 10);
}

}  // namespace

// Builds the General text in one of two shapes, a fixed one whose decimals depend on the length of
// the whole part, or a scientific one with at most six significant digits. Text is appended, so
// whatever the caller has in AText stays in front.
void hxNumberFormatAppendGeneralText(double AValue, const ::FormatSettings& ASettings, QString& AText)
{
  if (!std::isfinite(AValue)) {
    AText.append(std::isnan(AValue) ? QStringLiteral("NAN") : AValue < 0 ? QStringLiteral("-INF") : QStringLiteral("INF"));
    return;
  }
  const double x = std::fabs(AValue);
  if (x == 0) {
    AText.append(u'0');
    return;
  }
  TDigits r;
  ToDigits(AValue, r);
  // 1E11 itself is still written out as 100000000000; anything above it goes scientific.
  bool scientific = x > 1E11 || x < 1E-10;
  if (!scientific && x < 1E-8) {
    // The length of the text in "0.############".
    TDigits t = r;
    RoundDigits(t, 12);
    // Small values stay fixed while that text has at most 11 characters: 0.000000005 has 11 and
    // stays, 0.0000000015 would have 12 and becomes 1.5E-09. Count - E gives the decimals whether
    // or not RoundDigits wrote out the leading zeros.
    const int length = t.IsZero() ? 1 : 2 + (t.Count - t.E);
    scientific = length > 11;
  }
  if (scientific) {
    int exponent = r.E - 1;
    // Moves the point behind the first digit, so that rounding to five decimals leaves at most six
    // significant digits; the real power of ten is kept aside in exponent.
    r.E = 1;
    RoundDigits(r, 5);
    if (r.E > 1) {  // 9.999995 rounded up to 10
      exponent += r.E - 1;
      r.E = 1;
    }
    TGeneralText text;
    if (r.Negative)
      text.Add(u'-');
    text.AddDigit(r.At(0));
    // Trailing zeros were stripped by the rounding, so 2000000000000 shows as 2E+12 without a
    // separator.
    if (r.Len > 1) {
      text.Add(ASettings.DecimalSeparator.unicode());
      for (int i = 1; i < r.Len; ++i)
        text.AddDigit(r.D[i]);
    }
    AppendExponent(exponent, text);
    AText.append(QStringView(text.C, text.N));
    return;
  }
  // Fixed: at most 10 digits in all.
  TDigits whole = r;
  RoundDigits(whole, 0);
  // The whole part is measured after rounding, because a carry can lengthen it: 9.9999999999
  // counts as two digits.
  const int integerLength = whole.IsZero() ? 1 : whole.E;
  // The whole part takes its share of the ten digits first: 1234.567891234 keeps six decimals and
  // shows 1234.567891. A whole part of 11 digits gets no decimals but is itself shown in full.
  RoundDigits(r, std::max(0, 10 - integerLength));
  if (r.IsZero()) {
    AText.append(u'0');
    return;
  }
  TGeneralText text;
  if (r.Negative)
    text.Add(u'-');
  if (r.E <= 0)
    text.Add(u'0');
  for (int i = 0; i < r.E; ++i)
    text.AddDigit(r.At(i));
  if (r.Count > r.E) {
    text.Add(ASettings.DecimalSeparator.unicode());
    // With E below zero the loop starts at a negative index, and At supplies the zeros: 0.00390625
    // has the digits 390625 and E = -2, so two zeros come before the 3.
    for (int i = r.E; i < r.Count; ++i)
      text.AddDigit(r.At(i));
  }
  AText.append(QStringView(text.C, text.N));
}

QString hxNumberFormatGeneralText(double AValue, const ::FormatSettings& ASettings)
{
  QString result;
  hxNumberFormatAppendGeneralText(AValue, ASettings, result);
  return result;
}

// Lists shorter forms of the General text for a cell too narrow for the full one;
// hxSpreadSheetFitCellText takes the first that fits, so the order matters. 1234.567 gives
// 1234.57, 1234.6, 1235, 1.2E+03, 1E+03 and at last 1235 again. Zero and non-finite values have no
// shorter form and give an empty list.
QStringList hxNumberFormatShortGeneralTexts(double AValue, const ::FormatSettings& ASettings)
{
  QStringList result;
  if (!std::isfinite(AValue) || AValue == 0)
    return result;
  const QString full = hxNumberFormatGeneralText(AValue, ASettings);
  const bool fullScientific = full.contains(u'E');
  TDigits r;
  ToDigits(AValue, r);
  // The significant digits the full text shows: its digits less the leading zeros.
  int shown = 0;
  // Zeros count as soon as a non-zero digit has been seen: 0.0105 shows three significant digits.
  bool leading = true;
  for (qsizetype i = 0; i < full.size() && full[i] != u'E'; ++i) {
    if (!full[i].isDigit())
      continue;
    if (full[i] != u'0')
      leading = false;
    if (!leading)
      ++shown;
  }
  auto add = [&](const TGeneralText& AText) {
    const QString s = QStringView(AText.C, AText.N).toString();
    // A form no shorter than the full text is of no use and is left out: 1.23E+03 is as long as
    // 1234.567. Equal neighbours arise when a dropped digit was a zero.
    if (s.size() < full.size() && (result.isEmpty() || result.last() != s))
      result.append(s);
  };
  for (int p = std::min(shown, 17); p >= 1; --p) {
    TDigits t = r;
    // Turns p significant digits into decimals. The number is negative when digits of the whole
    // part are to go: 1234.567 with p = 2 rounds at -2 decimals.
    RoundDigits(t, p - t.E);
    if (t.IsZero())
      continue;
    // RoundDigits keeps the leading zeros of a value below 1 as digits: drop them again.
    int zeros = 0;
    while (zeros < t.Len && t.D[zeros] == 0)
      ++zeros;
    // Restores the form ToDigits produces, with the first digit non-zero and E negative, since the
    // exponent is read from E next.
    if (zeros > 0) {
      std::memmove(t.D, t.D + zeros, size_t(t.Len - zeros));
      t.Len -= zeros;
      t.E -= zeros;
    }
    // Taken after the rounding, so that 9.96 cut to two digits counts as 10 with exponent 1.
    const int exponent = t.E - 1;
    TGeneralText text;
    if (t.Negative)
      text.Add(u'-');
    // Fixed notation is kept from 0.0001 upwards as long as the p digits cover the whole part.
    // 1234.567 with p = 3 would need a made-up fourth digit and turns scientific. A text that was
    // scientific in full stays so.
    if (fullScientific || exponent < -4 || exponent >= p) {
      text.AddDigit(t.At(0));
      if (t.Len > 1) {
        text.Add(ASettings.DecimalSeparator.unicode());
        for (int i = 1; i < t.Len; ++i)
          text.AddDigit(t.D[i]);
      }
      AppendExponent(exponent, text);
    } else {
      if (t.E <= 0)
        text.Add(u'0');
      for (int i = 0; i < t.E; ++i)
        text.AddDigit(t.At(i));
      if (t.Len > t.E) {
        text.Add(ASettings.DecimalSeparator.unicode());
        // Negative indexes stand for the zeros between the point and the first digit.
        for (int i = t.E; i < t.Len; ++i)
          text.AddDigit(i < 0 ? 0 : t.D[i]);
      }
    }
    add(text);
  }
  if (!fullScientific && r.E - 1 >= -4) {
    // Last, the number rounded to whole units; a negative that rounds to nothing shows "0".
    TDigits t = r;
    RoundDigits(t, 0);
    TGeneralText text;
    if (t.IsZero()) {
      text.Add(u'0');
    } else {
      if (t.Negative)
        text.Add(u'-');
      for (int i = 0; i < t.E; ++i)
        text.AddDigit(t.At(i));
    }
    add(text);
  }
  return result;
}

// Rewrites a system date or time picture into format code: text in apostrophes becomes quoted text
// and a run of "t" becomes one AMPM. "h:mm tt" gives "h:mm AMPM", and "d' de 'MMMM" gives d" de
// "MMMM.
QString hxNumberFormatPictureToDisplayFormat(const QString& APicture)
{
  QString result;
  result.reserve(APicture.size() + 4);
  for (qsizetype i = 0; i < APicture.size(); ++i) {
    const QChar c = APicture[i];
    if (c == u'\'') {
      const qsizetype end = APicture.indexOf(u'\'', i + 1);
      // Without a closing apostrophe the rest of the picture counts as literal text, and setting i
      // to the size below ends the loop.
      const QString text = end < 0 ? APicture.mid(i + 1) : APicture.mid(i + 1, end - i - 1);
      result += u'"' + text + u'"';
      i = end < 0 ? APicture.size() : end;
    } else if (c == u't') {
      while (i + 1 < APicture.size() && APicture[i + 1] == u't')
        ++i;
      result += QStringLiteral("AMPM");
    } else {
      result += c;
    }
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Result and lists

void ThxNumberFormatResult::FillBySpaces(int AStartIndex)
{
  // Overwrites characters instead of removing them, so the text keeps its length and columns of
  // fractions stay lined up.
  for (qsizetype i = AStartIndex; i < FText.size(); ++i)
    FText[i] = u' ';
}

void ThxNumberFormatResult::Reset()
{
  FText.clear();
  FColor = clDefault;
  FIsError = false;
  FIsText = bDefault;
  // -1 stands for no General part; ThxNumberFormat::Format sets the part when it writes a number.
  FGeneralStart = -1;
  FGeneralLength = 0;
}

void ThxNumberFormatElementList::Insert(int AIndex, std::unique_ptr<ThxNumberFormatElement> AElement)
{
  FItems.insert(FItems.begin() + AIndex, std::move(AElement));
}

void ThxNumberFormatElementList::BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const
{
  for (const auto& item : FItems)
    item->BuildCode(ABuilder);
}

// Moves the elements over and clears the source, which would otherwise hold null pointers.
// Elements already in this list stay in front.
void ThxNumberFormatElementList::ExtractFrom(ThxNumberFormatElementList& ASource)
{
  for (auto& item : ASource.FItems)
    FItems.push_back(std::move(item));
  ASource.FItems.clear();
}

std::unique_ptr<ThxSimpleNumberFormat> ThxSimpleNumberFormatList::Extract(int AIndex)
{
  // AIndex must be valid, as nothing checks it. The sections behind it move down by one, so a
  // caller that empties the list keeps extracting index 0.
  auto result = std::move(FItems[size_t(AIndex)]);
  FItems.erase(FItems.begin() + AIndex);
  return result;
}

void ThxSimpleNumberFormatList::BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const
{
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (i > 0)
      ABuilder.AppendDesignator(nfdSectionSeparator);
    FItems[i]->BuildCode(ABuilder);
  }
}

// ---------------------------------------------------------------------------------------------
// Elements

void ThxNumberFormatElement::BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const
{
  ABuilder.AppendDesignator(Designator());
}

// By default the empty form is what the element writes for a blank value. The digit placeholders
// replace it with the character of an unfilled position.
void ThxNumberFormatElement::FormatEmpty(const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                         ThxNumberFormatResult& AResult) const
{
  Format(ThxNumberFormatValue(), cdtBlank, AFormatSettings, AResult);
}

// The colour goes both ways: the caller's colour is put into the result first and so survives
// unless the element sets one.
QString ThxNumberFormatElement::FormatToText(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                                             const ThxSpreadSheetCustomFormatSettings& AFormatSettings, TColor& AColor) const
{
  ThxNumberFormatResult result;
  result.SetColor(AColor);
  Format(AValue, AValueType, AFormatSettings, result);
  AColor = result.Color();
  return result.Text();
}

QString ThxNumberFormatElement::FormatEmptyToText(const ThxSpreadSheetCustomFormatSettings& AFormatSettings, TColor& AColor) const
{
  ThxNumberFormatResult result;
  result.SetColor(AColor);
  FormatEmpty(AFormatSettings, result);
  AColor = result.Color();
  return result.Text();
}

void ThxNumberFormatElementGeneral::BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const
{
  ABuilder.AppendDesignator(nfdGeneral);
}

void ThxNumberFormatElementGeneral::Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                                           const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                           ThxNumberFormatResult& AResult) const
{
  ThxGeneralNumberFormat::Shared().Format(AValue, AValueType, AFormatSettings, AResult);
}

void ThxNumberFormatElementCondition::BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const
{
  ABuilder.Append(QStringLiteral("["));
  BuildContentCode(ABuilder);
  ABuilder.Append(QStringLiteral("]"));
}

void ThxNumberFormatElementColor::BuildContentCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const
{
  // A colour given by palette number is written back by number, so [Color3] does not turn into
  // [Red] although both are the same colour. The stored index starts at 0, the written one at 1.
  if (FColorIndex >= 0) {
    ABuilder.Append(QStringLiteral("Color"));
    ABuilder.Append(FColorIndex + 1);
    return;
  }
  const QString name = hxNumberFormatNamedColorName(FColor);
  // A colour with neither number nor name has no spelling in format code, so building the code
  // fails rather than write something that reads differently.
  if (name.isEmpty())
    throw EInvalidArgument(QStringLiteral("Unsupported color (%1)").arg(FColor));
  ABuilder.Append(name);
}

void ThxNumberFormatElementColor::Format(const ThxNumberFormatValue&, ThxSpreadSheetCellDataType,
                                         const ThxSpreadSheetCustomFormatSettings&, ThxNumberFormatResult& AResult) const
{
  AResult.SetColor(FColor);
}

// Writes the currency text after "$" and the locale in hexadecimal: "EUR" with locale 1031 gives
// [$EUR-407]. A locale of 0 is left out.
void ThxNumberFormatElementDisplayLocale::BuildContentCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const
{
  ABuilder.Append(u'$' + FCurrency);
  if (FLocaleId > 0)
    ABuilder.Append(u'-' + QString::number(FLocaleId, 16).toUpper());
}

void ThxNumberFormatElementDisplayLocale::Format(const ThxNumberFormatValue&, ThxSpreadSheetCellDataType,
                                                 const ThxSpreadSheetCustomFormatSettings&, ThxNumberFormatResult& AResult) const
{
  AResult.Append(FCurrency);
}

// Reads a comparison such as ">=100" out of a bracket. Operator and operand are set together or
// not at all, so a bracket that does not parse as a comparison keeps its text and nothing else.
ThxNumberFormatElementExprCondition::ThxNumberFormatElementExprCondition(const QString& AExpression) : FExpression(AExpression)
{
  static const struct {
    // The two-character operators have to come first: "<=5" also starts with "<", and the rest
    // "=5" would then fail to read as a number.
    const char16_t* Text;
    ThxNumberFormatConditionOperator Operator;
  } kOperators[] = {{u"<=", ncoLE}, {u">=", ncoGE}, {u"<>", ncoNE}, {u"<", ncoLT}, {u">", ncoGT}, {u"=", ncoEQ}};
  const QString text = AExpression.trimmed();
  for (const auto& op : kOperators) {
    const QString opText = QString::fromUtf16(op.Text);
    if (text.startsWith(opText)) {
      bool ok = false;
      const double operand = text.mid(opText.size()).trimmed().toDouble(&ok);
      if (ok && std::isfinite(operand)) {
        FOperator = op.Operator;
        FOperand = operand;
      }
      break;
    }
  }
}

void ThxNumberFormatElementExprCondition::BuildContentCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const
{
  ABuilder.Append(FExpression);
}

// A comparison steers the choice of section and shows nothing. Any other bracket content appears
// as it was written and marks the result as text.
void ThxNumberFormatElementExprCondition::Format(const ThxNumberFormatValue&, ThxSpreadSheetCellDataType,
                                                 const ThxSpreadSheetCustomFormatSettings&, ThxNumberFormatResult& AResult) const
{
  if (IsComparison())
    return;
  AResult.Append(u'[' + FExpression + u']');
  AResult.SetIsText(bTrue);
}

bool ThxNumberFormatElementExprCondition::Matches(double AValue) const
{
  switch (FOperator) {
    case ncoLT: return AValue < FOperand;
    case ncoLE: return AValue <= FOperand;
    case ncoGT: return AValue > FOperand;
    case ncoGE: return AValue >= FOperand;
    case ncoEQ: return AValue == FOperand;
    case ncoNE: return AValue != FOperand;
    case ncoNone: break;
  }
  // Without an operator nothing matches; callers look for IsComparison first and treat such a
  // section as unconditional.
  return false;
}

void ThxNumberFormatElementDigitZero::Format(const ThxNumberFormatValue&, ThxSpreadSheetCellDataType,
                                             const ThxSpreadSheetCustomFormatSettings&, ThxNumberFormatResult& AResult) const
{
  AResult.Append(QChar(u'0' + FDigit));
}

// The three placeholder kinds differ in an unfilled position: this one writes 0, the next one
// nothing and the last one a space. The number 5 in three places thus shows as 005, as 5 alone, or
// as 5 after two spaces.
void ThxNumberFormatElementDigitZero::FormatEmpty(const ThxSpreadSheetCustomFormatSettings&, ThxNumberFormatResult& AResult) const
{
  AResult.Append(u'0');
}

void ThxNumberFormatElementDigitEmpty::FormatEmpty(const ThxSpreadSheetCustomFormatSettings&, ThxNumberFormatResult&) const {}

void ThxNumberFormatElementDigitSpace::FormatEmpty(const ThxSpreadSheetCustomFormatSettings&, ThxNumberFormatResult& AResult) const
{
  AResult.Append(u' ');
}

void ThxNumberFormatElementTextContent::Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                                               const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                               ThxNumberFormatResult& AResult) const
{
  ThxGeneralNumberFormat::Shared().Format(AValue, AValueType, AFormatSettings, AResult);
  AResult.SetIsText(bTrue);
}

void ThxNumberFormatElementTextBase::BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const
{
  ABuilder.AppendDesignator(Designator());
  ABuilder.Append(FText);
}

void ThxNumberFormatElementTextBase::Format(const ThxNumberFormatValue&, ThxSpreadSheetCellDataType,
                                            const ThxSpreadSheetCustomFormatSettings&, ThxNumberFormatResult& AResult) const
{
  AResult.Append(FText);
  AResult.SetIsText(bTrue);
}

void ThxNumberFormatElementBackslashedText::BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const
{
  // A backslash goes before a character that would otherwise be read as code. An empty text is
  // written as a lone backslash, so the element does not vanish from the code.
  if (FText.isEmpty() || (FText.size() == 1 && ABuilder.MustBeEscaped(FText[0])))
    ABuilder.Append(u'\\' + FText);
  else
    ABuilder.Append(FText);
}

void ThxNumberFormatElementUnderline::BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const
{
  ABuilder.Append(u'_' + FText);
}

void ThxNumberFormatElementUnderline::Format(const ThxNumberFormatValue&, ThxSpreadSheetCellDataType,
                                             const ThxSpreadSheetCustomFormatSettings&, ThxNumberFormatResult& AResult) const
{
  // The character behind "_" stands for its width in the format; here it becomes one space
  // whatever it is.
  AResult.Append(u' ');
  AResult.SetIsText(bTrue);
}

void ThxNumberFormatElementAsterisk::BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const
{
  ABuilder.Append(u'*' + FText);
}

void ThxNumberFormatElementQuotedText::BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const
{
  ABuilder.Append(u'"' + FText + u'"');
}

void ThxNumberFormatElementDecimalSeparator::Format(const ThxNumberFormatValue&, ThxSpreadSheetCellDataType,
                                                    const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                                    ThxNumberFormatResult& AResult) const
{
  AResult.Append(AFormatSettings.Data().DecimalSeparator);
}

void ThxNumberFormatElementDefaultDateSeparator::Format(const ThxNumberFormatValue&, ThxSpreadSheetCellDataType,
                                                        const ThxSpreadSheetCustomFormatSettings&, ThxNumberFormatResult& AResult) const
{
  // A fixed slash, unlike the date separator of the next class, which follows the format settings.
  AResult.Append(u'/');
}

void ThxNumberFormatElementDateSeparator::Format(const ThxNumberFormatValue&, ThxSpreadSheetCellDataType,
                                                 const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                                 ThxNumberFormatResult& AResult) const
{
  AResult.Append(AFormatSettings.Data().DateSeparator);
}

void ThxNumberFormatElementTimeSeparator::Format(const ThxNumberFormatValue&, ThxSpreadSheetCellDataType,
                                                 const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                                 ThxNumberFormatResult& AResult) const
{
  AResult.Append(AFormatSettings.Data().TimeSeparator);
}

void ThxNumberFormatElementPercent::Format(const ThxNumberFormatValue&, ThxSpreadSheetCellDataType,
                                           const ThxSpreadSheetCustomFormatSettings&, ThxNumberFormatResult& AResult) const
{
  AResult.Append(u'%');
}

// Date parts

namespace {

// Writes a number with leading zeros up to ACount digits. The sign is not counted, so -5 in three
// digits gives -005.
void AppendPadded(std::int64_t AValue, int ACount, ThxNumberFormatResult& AResult)
{
  char buf[24];
  const int n = IntegerDigitsOf(AValue < 0 ? -AValue : AValue, buf);
  if (AValue < 0)
    AResult.Append(u'-');
  // Starts at 1 even for zero, which has no digits in the buffer; its own 0 follows below, so that
  // 0 in two digits is 00 and not 000.
  for (int i = std::max(n, 1); i < ACount; ++i)
    AResult.Append(u'0');
  if (n == 0)
    AResult.Append(u'0');
  for (int i = 0; i < n; ++i)
    AResult.Append(QChar(char16_t(buf[i])));
}

}  // namespace

void ThxNumberFormatElementDateBase::BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const
{
  // The designator is repeated, since the number of letters is what selects the form, as in "mmm"
  // against "mm".
  for (int i = 0; i < FCount; ++i)
    ABuilder.AppendDesignator(Designator());
}

void ThxNumberFormatElementDateBase::AdjustDateTime(double& AValue, ThxSpreadSheetDateTimeSystem ADateTimeSystem) const
{
  if (ADateTimeSystem == dts1904)
    AValue += kDate1904Delta;
}

// The common path of the date parts: shift the value to the decoder's calendar, check the range,
// then let FormatPart write. Values that are not numbers write nothing.
void ThxNumberFormatElementDateBase::Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                                            const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                            ThxNumberFormatResult& AResult) const
{
  if (!ThxNumberFormat::IsNumberType(AValueType))
    return;
  double value = AValue.Number;
  AdjustDateTime(value, AFormatSettings.DateTimeSystem());
  // Written as a negated condition so that NaN, for which each comparison is false, ends up here
  // too.
  if (!(value >= 0 && value < kMaxDateTime)) {
    AResult.SetIsError(true);
    AResult.Append(u'#');
    return;
  }
  try {
    FormatPart(value, AFormatSettings, AResult);
  } catch (const EhxException&) {
    // A date the decoder refuses flags the whole result as an error instead of letting the
    // exception reach the caller.
    AResult.SetIsError(true);
  }
}

void ThxNumberFormatElementDay::FormatPart(double AValue, const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                           ThxNumberFormatResult& AResult) const
{
  const ::FormatSettings& data = AFormatSettings.Data();
  if (FCount >= 3) {
    // DayOfWeek counts from 1, the name arrays from 0.
    const int dow = DayOfWeek(AValue) - 1;
    AResult.Append(FCount == 3 ? data.ShortDayNames[size_t(dow)] : data.LongDayNames[size_t(dow)]);
    return;
  }
  // The 1900 system counts a 29 February 1900 that the calendar lacks. Serial 0 shows day 0,
  // serial 60 is that 29th, and smaller serials lie one day behind the decoder: serial 1 is
  // decoded as 2, which is 1 January 1900. From serial 61 on both agree.
  if (AFormatSettings.DateTimeSystem() != dts1904) {
    if (AValue < 1) {
      AResult.Append(FCount == 2 ? QStringLiteral("00") : QStringLiteral("0"));
      return;
    }
    if (std::floor(AValue) == 60) {
      AResult.Append(QStringLiteral("29"));
      return;
    }
    if (AValue < 61)
      AValue += 1;
    AValue = std::max(AValue, 2.0);
  }
  AppendPadded(DecodeDate(AValue).Day, FCount, AResult);
}

void ThxNumberFormatElementDayOfWeek::FormatPart(double AValue, const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                                 ThxNumberFormatResult& AResult) const
{
  const int dow = DayOfWeek(AValue) - 1;
  const ::FormatSettings& data = AFormatSettings.Data();
  AResult.Append(FCount <= 3 ? data.ShortDayNames[size_t(dow)] : data.LongDayNames[size_t(dow)]);
}

// Moves early serials of the 1900 system onto the decoder's calendar: serial 32 is 1 February but
// would decode as 31 January without the added day. Serial 60, the 29 February that does not
// exist, is taken back into February. The lower bound makes serial 0 show January 1900.
void ThxNumberFormatElementMonth::AdjustDateTime(double& AValue, ThxSpreadSheetDateTimeSystem ADateTimeSystem) const
{
  ThxNumberFormatElementDateBase::AdjustDateTime(AValue, ADateTimeSystem);
  if (ADateTimeSystem == dts1904)
    return;
  if (AValue < 59)
    AValue += 1;
  else if (AValue >= 60 && AValue < 61)
    AValue -= 1;
  AValue = std::max(AValue, 2.0);
}

void ThxNumberFormatElementMonth::FormatPart(double AValue, const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                             ThxNumberFormatResult& AResult) const
{
  const int month = DecodeDate(AValue).Month;
  const ::FormatSettings& data = AFormatSettings.Data();
  switch (FCount) {
    case 1:
    case 2: AppendPadded(month, FCount, AResult); break;
    case 3: AResult.Append(data.ShortMonthNames[size_t(month - 1)]); break;
    case 4: AResult.Append(data.LongMonthNames[size_t(month - 1)]); break;
    // Five letters or more show the first letter of the month's name.
    default: AResult.Append(data.LongMonthNames[size_t(month - 1)].left(1)); break;
  }
}

void ThxNumberFormatElementYear::AdjustDateTime(double& AValue, ThxSpreadSheetDateTimeSystem ADateTimeSystem) const
{
  ThxNumberFormatElementDateBase::AdjustDateTime(AValue, ADateTimeSystem);
  // The decoder puts 0 and 1 into the last days of 1899; raising them to 2 makes both show 1900.
  AValue = std::max(AValue, 2.0);
}

void ThxNumberFormatElementYear::FormatPart(double AValue, const ThxSpreadSheetCustomFormatSettings&,
                                            ThxNumberFormatResult& AResult) const
{
  const int year = DecodeDate(AValue).Year;
  // One or two letters show the last two digits, 1905 as 05; anything longer shows four digits.
  if (FCount <= 2)
    AppendPadded(year % 100, 2, AResult);
  else
    AppendPadded(year, 4, AResult);
}

void ThxNumberFormatElementThaiYear::FormatPart(double AValue, const ThxSpreadSheetCustomFormatSettings&,
                                                ThxNumberFormatResult& AResult) const
{
  // The Buddhist year is 543 ahead: 1977 shows as 2520. Years from 9457 on would need five digits
  // and set the error flag instead of writing anything.
  const int year = DecodeDate(AValue).Year + 543;
  if (year > 9999) {
    AResult.SetIsError(true);
    return;
  }
  if (FCount <= 2)
    AppendPadded(year % 100, 2, AResult);
  else
    AppendPadded(year, 4, AResult);
}

void ThxNumberFormatElementInvariantYear::FormatPart(double AValue, const ThxSpreadSheetCustomFormatSettings&,
                                                     ThxNumberFormatResult& AResult) const
{
  // "e" and "ee" alike are the whole year once: "ee-mm-dd" shows 1977-07-07.
  AppendPadded(DecodeDate(AValue).Year, 4, AResult);
}

// Makes the single-letter A/P form, where FCount is 1, with the case of each letter kept by
// itself, so that "a/P" is written back as it was read.
std::unique_ptr<ThxNumberFormatElementAmPm> ThxNumberFormatElementAmPm::CreateEx(bool AIsAMLower, bool AIsPMLower)
{
  auto result = std::make_unique<ThxNumberFormatElementAmPm>();
  result->FCount = 1;
  result->FIsAMLower = AIsAMLower;
  result->FIsPMLower = AIsPMLower;
  return result;
}

QString ThxNumberFormatElementAmPm::AMText() const
{
  QString text = FCount == 1 ? QStringLiteral("A") : QStringLiteral("AM");
  return FIsAMLower ? text.toLower() : text;
}

QString ThxNumberFormatElementAmPm::PMText() const
{
  QString text = FCount == 1 ? QStringLiteral("P") : QStringLiteral("PM");
  return FIsPMLower ? text.toLower() : text;
}

void ThxNumberFormatElementAmPm::BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const
{
  ABuilder.Append(AMText() + u'/' + PMText());
}

void ThxNumberFormatElementAmPm::Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                                        const ThxSpreadSheetCustomFormatSettings&, ThxNumberFormatResult& AResult) const
{
  if (!ThxNumberFormat::IsNumberType(AValueType))
    return;
  // Subtracting the floor leaves the time of day between 0 and 1, for negative values too. Noon,
  // exactly 0.5, is PM.
  const double fraction = AValue.Number - std::floor(AValue.Number);
  AResult.Append(fraction < 0.5 ? AMText() : PMText());
}

void ThxNumberFormatElementTimeBase::BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const
{
  // The brackets mark elapsed time and enclose the repeated letters, as in [hh].
  if (FElapsed)
    ABuilder.Append(QStringLiteral("["));
  ThxNumberFormatElementDateBase::BuildCode(ABuilder);
  if (FElapsed)
    ABuilder.Append(QStringLiteral("]"));
}

// Replaces the date parts' path and leaves out the shift between the date systems. Whole days do
// not change the time of day, and elapsed hours must not count the 1462 days as time passed.
void ThxNumberFormatElementTimeBase::Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                                            const ThxSpreadSheetCustomFormatSettings&, ThxNumberFormatResult& AResult) const
{
  if (!ThxNumberFormat::IsNumberType(AValueType))
    return;
  AppendPadded(GetTimeValue(AValue.Number), FCount, AResult);
}

namespace {

// The value in whole milliseconds, rounded as the time of day is decomposed (DecodeTime): elapsed
// hours, minutes and seconds all come from it, so they agree with each other and with the smaller
// units near every boundary. Date formats only format values from 0 to the last day of 9999.
std::int64_t ElapsedMilliseconds(double AValue)
{
  return std::llround(static_cast<long double>(AValue) * 86400000.0L);
}

}  // namespace

// Elapsed hours are the total, 36 for the value 1.5, whereas the plain hour is that of the day,
// 12.
std::int64_t ThxNumberFormatElementHours::GetTimeValue(double AValue) const
{
  if (FElapsed)
    return ElapsedMilliseconds(AValue) / 3600000;
  int hour = DecodeTime(AValue).Hour;
  if (FIs12HourTime) {
    // On the 12-hour clock hour 0 and hour 12 both show 12, and 13 shows 1.
    hour %= 12;
    if (hour == 0)
      hour = 12;
  }
  return hour;
}

std::int64_t ThxNumberFormatElementMinutes::GetTimeValue(double AValue) const
{
  // The total again, not the remainder within the hour: 1.5 days are 2160 minutes. The seconds
  // below work alike.
  if (FElapsed)
    return ElapsedMilliseconds(AValue) / 60000;
  return DecodeTime(AValue).Minute;
}

std::int64_t ThxNumberFormatElementSeconds::GetTimeValue(double AValue) const
{
  if (FElapsed)
    return ElapsedMilliseconds(AValue) / 1000;
  return DecodeTime(AValue).Second;
}

// The separator belongs to this element and not to one of its own, so it is written here ahead of
// one zero for each digit.
void ThxNumberFormatElementMilliseconds::BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const
{
  ABuilder.AppendDesignator(nfdDecimalSeparator);
  for (int i = 0; i < FCount; ++i)
    ABuilder.AppendDesignator(nfdDigitZero);
}

void ThxNumberFormatElementMilliseconds::Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                                                const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                                ThxNumberFormatResult& AResult) const
{
  if (!ThxNumberFormat::IsNumberType(AValueType))
    return;
  AResult.Append(AFormatSettings.Data().DecimalSeparator);
  AppendPadded(GetTimeValue(AValue.Number), FCount, AResult);
}

// Cuts 987 ms to 98 for two digits or 9 for one. The rounding was done earlier by
// ThxDateTimeNumberFormatBase::Format, which shifts the value before its elements see it; rounding
// here would not carry into the seconds.
std::int64_t ThxNumberFormatElementMilliseconds::GetTimeValue(double AValue) const
{
  const int ms = DecodeTime(AValue).MilliSecond;
  return FCount >= 3 ? ms : FCount == 2 ? ms / 10 : ms / 100;
}

// ---------------------------------------------------------------------------------------------
// Formats

void ThxNumberFormat::Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                             const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const
{
  // What a value shows without any format of its own; the other formats fall back on it for types
  // they do not handle. A blank adds nothing.
  switch (AValueType) {
    case cdtBlank: break;
    case cdtBoolean: AResult.Append(AValue.Boolean ? QStringLiteral("TRUE") : QStringLiteral("FALSE")); break;
    case cdtError: AResult.Append(AValue.Text); break;
    // A text shows as it is stored: a typed apostrophe is the style's quote prefix, not text.
    case cdtString: AResult.Append(AValue.Text); break;
    case cdtCurrency:
    case cdtFloat:
    case cdtDateTime:
    case cdtInteger: {
      const int start = AResult.Length();
      hxNumberFormatAppendGeneralText(AValue.Number, AFormatSettings.Data(), AResult.Text());
      // Records where the General text stands, counted from the start of the result, so that a
      // narrow cell can shorten that part and leave the literals around it alone.
      AResult.SetGeneralPart(start, AResult.Length() - start);
      break;
    }
    default: throw EhxSpreadSheetNumberFormatError(shxErrorInternal, {QStringLiteral("cannot format variant")});
  }
}

ThxSimpleNumberFormat::ThxSimpleNumberFormat(ThxNumberFormatElementList* AElements)
{
  // The elements move into the new format and the caller's list is left empty. A null list gives a
  // format without elements.
  if (AElements)
    FList.ExtractFrom(*AElements);
}

void ThxSimpleNumberFormat::BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const
{
  FList.BuildCode(ABuilder);
}

void ThxSimpleNumberFormat::FormatElements(int AStart, int AEnd, const ThxNumberFormatValue& AValue,
                                           ThxSpreadSheetCellDataType AValueType,
                                           const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                           ThxNumberFormatResult& AResult) const
{
  // The range is clipped to the list, so callers may pass an index of -1 or one past the end. The
  // order of the list is the order of the text.
  for (int i = std::max(AStart, 0); i < AEnd && i < FList.Count(); ++i)
    FList[i]->Format(AValue, AValueType, AFormatSettings, AResult);
}

void ThxSimpleNumberFormat::FormatElementsEmpty(int AStart, int AEnd, const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                                ThxNumberFormatResult& AResult) const
{
  for (int i = std::max(AStart, 0); i < AEnd && i < FList.Count(); ++i)
    FList[i]->FormatEmpty(AFormatSettings, AResult);
}

// Date and time

ThxDateTimeNumberFormatBase::ThxDateTimeNumberFormatBase(ThxNumberFormatElementList* AElements)
  : ThxSimpleNumberFormat(AElements), FMillisecondsDigits(3)
{
  // With several fraction elements the shortest decides the rounding; without any the value stays
  // 3. The result lies between 1 and 3.
  for (int i = 0; i < FList.Count(); ++i)
    if (const auto* milliseconds = dynamic_cast<const ThxNumberFormatElementMilliseconds*>(FList[i]))
      FMillisecondsDigits = std::min(FMillisecondsDigits, std::max(milliseconds->Count(), 1));
}

// Prepares a date or time value: it settles the sign and the range, then rounds to the smallest
// unit shown, and last runs the elements. The rounding has to come before the elements, because
// each decodes the value on its own and they would otherwise disagree at a boundary.
void ThxDateTimeNumberFormatBase::Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                                         const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                         ThxNumberFormatResult& AResult) const
{
  if (!IsNumberType(AValueType)) {
    ThxNumberFormat::Format(AValue, AValueType, AFormatSettings, AResult);
    return;
  }
  double value = AValue.Number;
  // The 1904 system allows negative dates and shows them as a minus and the date of the magnitude;
  // the second call has a positive value and so does not come back here. In the 1900 system a
  // negative value fails the range check below.
  if (AFormatSettings.DateTimeSystem() == dts1904 && value < 0) {
    AResult.Append(u'-');
    Format(ThxNumberFormatValue::FromNumber(-value), AValueType, AFormatSettings, AResult);
    return;
  }
  if (!(value >= 0 && value <= kMaxDateTime)) {
    AResult.SetIsError(true);
    AResult.Append(u'#');
    return;
  }
  if (!HasMilliseconds()) {
    value += k499Milliseconds;
  } else {
    // Fractions of a second round to the digits shown (23:59:59.999 under ss.00 is the next
    // day's 00:00:00.00): half of the last digit's unit, less the half millisecond the time's
    // own rounding to milliseconds adds.
    if (FMillisecondsDigits < 3)
      value += (0.5 * std::pow(10.0, 3 - FMillisecondsDigits) - 0.5) / 86400000.0;
  }
  FormatElements(ThxNumberFormatValue::FromNumber(value), AValueType, AFormatSettings, AResult);
  // Literal parts have set the flag to text on the way; the value shown is still a number.
  AResult.SetIsText(bFalse);
}

void ThxDateTimeNumberFormatBase::FormatElements(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                                                 const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                                 ThxNumberFormatResult& AResult) const
{
  ThxSimpleNumberFormat::FormatElements(0, FList.Count(), AValue, AValueType, AFormatSettings, AResult);
}

// One date element is enough to make the answer false. A format without elements counts as a time
// format.
bool ThxDateTimeNumberFormatBase::IsTimeFormat() const
{
  for (int i = 0; i < FList.Count(); ++i)
    if (FList[i]->Kind() == nekDate)
      return false;
  return true;
}

ThxDateTimeNumberFormat::ThxDateTimeNumberFormat(ThxNumberFormatElementList* AElements,
                                                 ThxNumberFormatElementDisplayLocale* ALocale, bool AHasMilliseconds)
  : ThxDateTimeNumberFormatBase(AElements), FHasMilliseconds(AHasMilliseconds), FLocale(ALocale)
{
  // A locale bracket with an id brings its own names and separators. The settings are fetched once
  // here, from the low 16 bits of the id, which hold the language.
  if (FLocale && FLocale->LocaleId() > 0) {
    FLocaleSettings = std::make_unique<ThxSpreadSheetCustomFormatSettings>();
    FLocaleSettings->SetData(hxGetLocaleFormatSettings(FLocale->LocaleId() & 0xFFFF));
  }
}

ThxDateTimeNumberFormat::~ThxDateTimeNumberFormat() = default;

void ThxDateTimeNumberFormat::FormatElements(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                                             const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                             ThxNumberFormatResult& AResult) const
{
  if (FLocaleSettings) {
    // The locale settings know nothing of the workbook's date system, so it is copied in before
    // each run; without it dates of a 1904 workbook would be decoded by the wrong calendar.
    FLocaleSettings->SetDateTimeSystem(AFormatSettings.DateTimeSystem());
    ThxDateTimeNumberFormatBase::FormatElements(AValue, AValueType, *FLocaleSettings, AResult);
  } else {
    ThxDateTimeNumberFormatBase::FormatElements(AValue, AValueType, AFormatSettings, AResult);
  }
}

ThxDateTimeSystemDateTimeNumberFormat::ThxDateTimeSystemDateTimeNumberFormat(ThxNumberFormatElementList* AElements)
  : ThxDateTimeNumberFormatBase(AElements)
{
}

ThxDateTimeSystemDateTimeNumberFormat::~ThxDateTimeSystemDateTimeNumberFormat() = default;

namespace {

// Parses a system pattern in three steps: picture to display format, display format to format
// code, and code to a format object. The result is not null, since a pattern that does not parse
// falls back to General, and the callers dereference it unchecked.
std::unique_ptr<ThxNumberFormat> ParsePattern(const QString& ATemplate)
{
  const QString code = ThxSpreadSheetDisplayFormatConverter::ConvertDateTimeDisplayFormat(
    hxNumberFormatPictureToDisplayFormat(ATemplate), 0);
  std::unique_ptr<ThxNumberFormat> result(ThxNumberFormatParser::Parse(code, -1));
  if (!result)
    result = std::make_unique<ThxGeneralNumberFormat>();
  return result;
}

}  // namespace

// Gives the parsed format for a pattern, parsing each pattern once per object. The list grows at
// its head and its nodes are not changed or removed while the object lives, so readers can walk it
// without the lock and the returned reference stays valid.
const ThxNumberFormat& ThxDateTimeSystemDateTimeNumberFormat::Formatter(const QString& ATemplate) const
{
  auto find = [&ATemplate](const TPatternFormatter* AFirst) -> const ThxNumberFormat* {
    for (const TPatternFormatter* p = AFirst; p; p = p->Next)
      if (p->Template == ATemplate) return p->Format.get();
    return nullptr;
  };
  // The acquire load pairs with the release store below: a reader that sees a new head also sees
  // the finished node behind it.
  if (const ThxNumberFormat* found = find(FFormatters.load(std::memory_order_acquire))) return *found;
  std::lock_guard<std::mutex> lock(FFormattersLock);
  const TPatternFormatter* first = FFormatters.load(std::memory_order_acquire);
  // Another thread may have added the same pattern between the first search and the lock.
  if (const ThxNumberFormat* found = find(first)) return *found;
  // FFormattersKept owns the nodes while the atomic pointer and the Next links just refer to them.
  // The node must be complete and owned before it is published as the new head.
  FFormattersKept.push_back(std::make_unique<const TPatternFormatter>(TPatternFormatter{ATemplate, ParsePattern(ATemplate), first}));
  FFormatters.store(FFormattersKept.back().get(), std::memory_order_release);
  return *FFormattersKept.back()->Format;
}

void ThxDateTimeSystemDateTimeNumberFormat::Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                                                   const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                                   ThxNumberFormatResult& AResult) const
{
  // The pattern is asked for on each call, so one format object follows whatever settings it is
  // given.
  Formatter(GetFormatTemplate(AFormatSettings.Data())).Format(AValue, AValueType, AFormatSettings, AResult);
}

void ThxDateTimeSystemDateTimeNumberFormat::BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const
{
  // Elements given at construction are written back as they are. Without them the code is made
  // from the pattern in the builder's settings, parsed afresh rather than through the list of
  // formatters.
  if (FList.Count() > 0) {
    ThxDateTimeNumberFormatBase::BuildCode(ABuilder);
    return;
  }
  ParsePattern(GetFormatTemplate(ABuilder.FormatSettings()))->BuildCode(ABuilder);
}

bool ThxDateTimeSystemDateTimeNumberFormat::IsTimeFormat() const
{
  // There is no settings argument here, so the user's own pattern decides.
  return Formatter(GetFormatTemplate(hxGetUserFormatSettings())).IsTimeFormat();
}

ThxDateTimeSystemLongDateNumberFormat::ThxDateTimeSystemLongDateNumberFormat(ThxNumberFormatElementList* AElements)
  : ThxDateTimeSystemDateTimeNumberFormat(AElements)
{
}

QString ThxDateTimeSystemLongDateNumberFormat::GetFormatTemplate(const ::FormatSettings& ASettings) const
{
  return ASettings.LongDateFormat;
}

ThxDateTimeSystemLongTimeNumberFormat::ThxDateTimeSystemLongTimeNumberFormat(ThxNumberFormatElementList* AElements)
  : ThxDateTimeSystemDateTimeNumberFormat(AElements)
{
}

QString ThxDateTimeSystemLongTimeNumberFormat::GetFormatTemplate(const ::FormatSettings& ASettings) const
{
  return ASettings.LongTimeFormat;
}

ThxDateTimeSystemShortDateNumberFormat::ThxDateTimeSystemShortDateNumberFormat(ThxNumberFormatElementList* AElements)
  : ThxDateTimeSystemDateTimeNumberFormat(AElements)
{
}

QString ThxDateTimeSystemShortDateNumberFormat::GetFormatTemplate(const ::FormatSettings& ASettings) const
{
  return ASettings.ShortDateFormat;
}

ThxDateTimeSystemFullDateTimeNumberFormat::ThxDateTimeSystemFullDateTimeNumberFormat(ThxNumberFormatElementList* AElements)
  : ThxDateTimeSystemDateTimeNumberFormat(AElements)
{
}

QString ThxDateTimeSystemFullDateTimeNumberFormat::GetFormatTemplate(const ::FormatSettings& ASettings) const
{
  // A date and a time pattern joined by a space, so that "d/m/yyyy" and "h:mm" give "d/m/yyyy
  // h:mm".
  return ASettings.ShortDateFormat + u' ' + ASettings.ShortTimeFormat;
}

// General and text

void ThxGeneralNumberFormat::Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                                    const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const
{
  if (FList.Count() == 0) {
    ThxNumberFormat::Format(AValue, AValueType, AFormatSettings, AResult);
    return;
  }
  // Literal elements beside the General part would set the text flag, which is why the earlier
  // state is put back: a number with a unit behind it is still a number.
  const ThxDefaultBoolean isText = AResult.IsText();
  ThxSimpleNumberFormat::FormatElements(0, FList.Count(), AValue, AValueType, AFormatSettings, AResult);
  AResult.SetIsText(isText);
}

const ThxGeneralNumberFormat& ThxGeneralNumberFormat::Shared()
{
  // One instance without elements serves the General and text elements and the fallbacks. It is
  // built at first use, which the language makes thread-safe.
  static const ThxGeneralNumberFormat instance;
  return instance;
}

// Numbers and errors skip the elements and show as General, so literals around "@" appear for
// texts, Booleans and blanks alone.
void ThxTextNumberFormat::Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                                 const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const
{
  switch (AValueType) {
    case cdtError:
    case cdtCurrency:
    case cdtFloat:
    case cdtDateTime:
    case cdtInteger: ThxGeneralNumberFormat::Shared().Format(AValue, AValueType, AFormatSettings, AResult); break;
    case cdtBlank:
    case cdtBoolean:
    case cdtString: ThxSimpleNumberFormat::FormatElements(0, FList.Count(), AValue, AValueType, AFormatSettings, AResult); break;
    default: throw EhxSpreadSheetNumberFormatError(shxErrorInternal, {QStringLiteral("cannot format variant")});
  }
}

// Sections

ThxConditionalNumberFormat::ThxConditionalNumberFormat(ThxSimpleNumberFormatList* AFormats)
{
  // Taking the first section until none is left keeps their order and empties the caller's list.
  if (AFormats)
    while (AFormats->Count() > 0)
      FParts.Add(AFormats->Extract(0));
  // Comparisons are looked for in the first two sections, the ones that can carry one; the third
  // takes what these leave.
  for (int i = 0; i < std::min(FParts.Count(), 2); ++i)
    if (SectionCondition(i))
      FHasConditions = true;
}

// Gives the section's first real comparison, or null when it has none or does not exist. Brackets
// that hold something else are passed over.
const ThxNumberFormatElementExprCondition* ThxConditionalNumberFormat::SectionCondition(int AIndex) const
{
  if (AIndex >= FParts.Count())
    return nullptr;
  const ThxNumberFormatElementList& list = FParts[AIndex]->List();
  for (int i = 0; i < list.Count(); ++i)
    if (auto* condition = dynamic_cast<const ThxNumberFormatElementExprCondition*>(list[i]))
      if (condition->IsComparison())
        return condition;
  return nullptr;
}

ThxNumberFormatType ThxConditionalNumberFormat::ValueType() const
{
  return FParts.Count() > 0 ? FParts[0]->ValueType() : nftGeneral;
}

bool ThxConditionalNumberFormat::IsTimeFormat() const
{
  return FParts.Count() > 0 && FParts[0]->IsTimeFormat();
}

void ThxConditionalNumberFormat::BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const
{
  FParts.BuildCode(ABuilder);
}

void ThxConditionalNumberFormat::Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                                        const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                        ThxNumberFormatResult& AResult) const
{
  // A text section ("@", always the last) is for text only: numbers choose among the sections
  // before it, so "0.00;@" formats -1 with the first section and its sign.
  const bool textSection = FParts.Count() > 1 && FParts[FParts.Count() - 1]->ValueType() == nftText;
  const int count = textSection ? FParts.Count() - 1 : FParts.Count();
  // Texts and other non-numbers go to the text section, or to the fourth section when there are
  // four. With neither they show as if unformatted.
  if (!IsNumberType(AValueType)) {
    if (textSection || count == 4)
      FParts[FParts.Count() - 1]->Format(AValue, AValueType, AFormatSettings, AResult);
    else
      ThxNumberFormat::Format(AValue, AValueType, AFormatSettings, AResult);
    return;
  }
  const double value = AValue.Number;
  if (count == 1) {
    // A lone section is for the values its comparison holds for: the others show as General
    // ("[<10]0\" Wow\"" shows 10 as "10").
    const ThxNumberFormatElementExprCondition* condition = SectionCondition(0);
    if (condition && !condition->Matches(value))
      ThxNumberFormat::Format(AValue, AValueType, AFormatSettings, AResult);
    else
      FParts[0]->Format(AValue, AValueType, AFormatSettings, AResult);
    return;
  }
  int index;
  bool negate = false;
  // The plain sign rule: with two sections zero goes to the first, with three it has its own. The
  // second section gets the magnitude, so -5 under "0;(0)" shows (5).
  if (!FHasConditions) {
    if (count == 2)
      index = value >= 0 ? 0 : 1;
    else
      index = value < 0 ? 1 : value == 0 ? 2 : 0;
    negate = index == 1;
  } else {
    // The comparisons choose. A second section without a comparison takes the negative values
    // when a third section follows or when the first comparison is against zero or a negative
    // bound, else whatever the first leaves; the third takes the rest. A section whose
    // comparison holds only for negative values shows the magnitude (its own text supplies any
    // sign), as the sign rule does for the second section.
    const ThxNumberFormatElementExprCondition* first = SectionCondition(0);
    const ThxNumberFormatElementExprCondition* second = SectionCondition(1);
    // The starting values are the sign rule, first section from zero up and second below zero, and
    // the comparisons then replace their own half.
    ThxNumberFormatConditionOperator op[2] = {ncoGE, ncoLT};
    double operand[2] = {0, 0};
    if (first) {
      op[0] = first->Operator();
      operand[0] = first->Operand();
    } else if (count > 2) {
      // With three sections and no comparison in the first, zero must fall through to the third,
      // so the first takes values above zero.
      op[0] = ncoGT;
    }
    if (second) {
      op[1] = second->Operator();
      operand[1] = second->Operand();
    } else if (count == 2 && first && first->Operand() > 0) {
      op[1] = ncoNone;  // everything the first leaves
    }
    auto matches = [&](int i) {
      switch (op[i]) {
        case ncoLT: return value < operand[i];
        case ncoLE: return value <= operand[i];
        case ncoGT: return value > operand[i];
        case ncoGE: return value >= operand[i];
        case ncoEQ: return value == operand[i];
        case ncoNE: return value != operand[i];
        case ncoNone: return true;
      }
      return false;
    };
    // Whether a comparison can hold for negative values alone: "<0" and "<=-1" qualify, "<5" and
    // "<=0" do not.
    auto negativeOnly = [&](int i) {
      return (op[i] == ncoLT && operand[i] <= 0) || ((op[i] == ncoLE || op[i] == ncoEQ) && operand[i] < 0);
    };
    if (matches(0))
      index = 0;
    else if (matches(1))
      index = 1;
    else
      index = count >= 3 ? 2 : 1;
    // Under [<0]0" below";0 the value -5 takes the first section, whose comparison admits just
    // negatives, and shows "5 below". The repeated match leaves out a section that was reached as
    // the remainder.
    negate = index < 2 && value < 0 && negativeOnly(index) && matches(index);
  }
  if (index >= count || (count == 4 && index == 3))
    index = 0;
  if (negate) {
    FParts[index]->Format(ThxNumberFormatValue::FromNumber(-value), AValueType, AFormatSettings, AResult);
    return;
  }
  // The result may already hold text from the caller, so the sign goes in at this section's start
  // and not at the front.
  const int start = AResult.Length();
  FParts[index]->Format(AValue, AValueType, AFormatSettings, AResult);
  // The second section writes no sign of its own; chosen by a comparison for a value it does
  // not negate, the value keeps its sign, unless the section shows it as zero.
  if (FHasConditions && index == 1 && value < 0 && FParts[1]->ValueType() == nftNumeric) {
    const auto* numeric = dynamic_cast<const ThxSimpleNumericNumberFormat*>(FParts[1]);
    if (!numeric || !numeric->ShowsAsZero(value))
      AResult.Insert(start, u'-');
  }
}

// Numbers

namespace {

// Lays digits into the placeholders of an element range and lets the literals between them write
// themselves. It borrows the list, settings and result by reference, so it must not outlive the
// Format call that makes it.
struct TIntegerWriter {
  const ThxNumberFormatElementList& List;
  const ThxSpreadSheetCustomFormatSettings& Settings;
  ThxNumberFormatResult& Result;

  // ATotal is the length of the whole number, not of the piece being written, so that separators
  // fall in the right places even when digits come one at a time. In 1234567 the digits with 6 and
  // 3 others to their right are followed by one.
  void AppendDigits(const char* ADigits, int AFrom, int ATo, int ATotal, bool AGrouping)
  {
    const QChar separator = Settings.Data().ThousandSeparator;
    for (int i = AFrom; i < ATo; ++i) {
      Result.Append(QChar(char16_t(ADigits[i])));
      const int fromRight = ATotal - 1 - i;
      if (AGrouping && fromRight > 0 && fromRight % 3 == 0)
        Result.Append(separator);
    }
  }

  // Lays the digits into the digit placeholders of [AStart, AEnd), units digit rightmost; extra
  // digits go with the leftmost placeholder (or, without placeholders, at the end of the range)
  // when AOverflow.
  void Write(const char* ADigits, int ACount, int AStart, int AEnd, bool AGrouping, bool AOverflow)
  {
    // The placeholders are counted first, because the digits line up from the right while the text
    // is written from the left.
    int placeholders = 0;
    for (int i = AStart; i < AEnd; ++i)
      if (List[i]->IsDigit())
        ++placeholders;
    int rank = placeholders;  // placeholders still to come, this one included
    for (int i = AStart; i < AEnd; ++i) {
      ThxNumberFormatElement* element = List[i];
      if (!element->IsDigit()) {
        element->FormatEmpty(Settings, Result);
        continue;
      }
      const int k = --rank;  // 0 for the rightmost placeholder
      // 12345 under 00-00 has four placeholders: the leftmost writes 12, the others 3, 4 and 5,
      // which reads 123-45.
      if (k == placeholders - 1 && AOverflow && ACount > placeholders) {
        AppendDigits(ADigits, 0, ACount - k, ACount, AGrouping);
      } else if (k < ACount) {
        const int index = ACount - 1 - k;
        AppendDigits(ADigits, index, index + 1, ACount, AGrouping);
      } else {
        // The cast rests on each element that answers true to IsDigit being derived from this
        // class. A zero character stands for writing nothing.
        const char16_t c = static_cast<ThxNumberFormatElementDigitZero*>(element)->EmptyChar();
        if (c)
          Result.Append(QChar(c));
      }
    }
    if (placeholders == 0 && AOverflow && ACount > 0)
      AppendDigits(ADigits, 0, ACount, ACount, AGrouping);
  }

  // The decimal digits into the placeholders of [AStart, AEnd) left to right.
  void WriteDecimals(const TDigits& R, int AStart, int AEnd)
  {
    // Decimals the number has. Placeholders beyond them take their empty form, so 0.5 shows as
    // 0.50 under 0.00 and as 0.5 under 0.0#.
    const int significant = R.Count - R.E;
    int next = 0;
    for (int i = AStart; i < AEnd; ++i) {
      ThxNumberFormatElement* element = List[i];
      if (element->IsDigit() && next < significant) {
        Result.Append(QChar(char16_t(u'0' + R.At(R.E + next))));
        ++next;
      } else {
        element->FormatEmpty(Settings, Result);
      }
    }
  }

  // [AStart, AEnd) in their empty form, the rightmost digit placeholder writing "0".
  void WriteZero(int AStart, int AEnd)
  {
    // Forces one visible 0, so that a part made of # placeholders does not come out empty.
    int rightmost = -1;
    for (int i = AStart; i < AEnd; ++i)
      if (List[i]->IsDigit())
        rightmost = i;
    for (int i = AStart; i < AEnd; ++i) {
      if (i == rightmost)
        Result.Append(u'0');
      else
        List[i]->FormatEmpty(Settings, Result);
    }
  }
};

// Writes out the digits before the point, with the zeros that are not stored: 1000 from its single
// 1. A value below 1 has none. E reaches 309 for the largest double, which fits the buffers of
// kCapacity.
int IntegerDigitsOf(const TDigits& R, char* ABuffer)
{
  const int n = std::max(R.E, 0);
  for (int i = 0; i < n; ++i)
    ABuffer[i] = char('0' + R.At(i));
  return n;
}

// The digits of a whole number held in a double.
int WholeDigitsOf(double AValue, char* ABuffer, int ACapacity)
{
  // Values below 1 and NaN have no digits. The fixed form writes large doubles in full, beyond the
  // range of a 64-bit integer; should the buffer not suffice, the count is 0.
  if (!(AValue >= 1))
    return 0;
  auto res = std::to_chars(ABuffer, ABuffer + ACapacity, AValue, std::chars_format::fixed, 0);
  return res.ec == std::errc() ? int(res.ptr - ABuffer) : 0;
}

}  // namespace

ThxSimpleNumericNumberFormat::ThxSimpleNumericNumberFormat(ThxNumberFormatElementList* AElements, int APercentCount,
                                                           int AIntegerCount, int ADecimalCount, int ADisplayFactor,
                                                           int ADecimalSeparatorIndex, bool AGrouping, bool AIsNegativePart)
  : ThxSimpleNumberFormat(AElements), FDecimalCount(ADecimalCount), FDecimalSeparatorIndex(ADecimalSeparatorIndex),
    FDisplayFactor(ADisplayFactor), FDisplayFactorPower(std::pow(10.0, 3.0 * ADisplayFactor)), FGrouping(AGrouping),
    FIntegerCount(AIntegerCount), FIsNegativePart(AIsNegativePart), FPercentCount(APercentCount)
{
}

// Writes the elements' code and puts back the commas, which are not elements: those for grouping
// are worked out from the number of integer digits still to come, so four digits give #,##0. The
// commas that scale by thousands go right after the last digit of the range.
void ThxSimpleNumericNumberFormat::BuildElementsCode(ThxNumberFormatCodeAbstractBuilder& ABuilder, int AStart, int AEnd,
                                                     int AIntegerCount) const
{
  int remaining = AIntegerCount;
  int lastDigit = -1;
  if (FDisplayFactor > 0)
    for (int i = AStart; i < AEnd; ++i)
      if (FList[i]->IsDigit())
        lastDigit = i;
  for (int i = AStart; i < AEnd; ++i) {
    ThxNumberFormatElement* element = FList[i];
    element->BuildCode(ABuilder);
    if (element->IsDigit() && remaining > 0) {
      if (FGrouping && (remaining - 1) > 0 && (remaining - 1) % 3 == 0)
        ABuilder.AppendDesignator(nfdThousandsSeparator);
      --remaining;
    }
    if (i == lastDigit)
      for (int j = 0; j < FDisplayFactor; ++j)
        ABuilder.AppendDesignator(nfdThousandsSeparator);
  }
}

void ThxSimpleNumericNumberFormat::BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const
{
  BuildElementsCode(ABuilder, 0, FList.Count(), FIntegerCount);
}

// True for a section of comparisons and colours with at least one comparison. A lone colour does
// not qualify.
bool ThxSimpleNumericNumberFormat::HasOnlyConditions() const
{
  bool comparison = false;
  for (int i = 0; i < FList.Count(); ++i) {
    const ThxNumberFormatElement* element = FList[i];
    if (const auto* condition = dynamic_cast<const ThxNumberFormatElementExprCondition*>(element);
        condition && condition->IsComparison())
      comparison = true;
    else if (!dynamic_cast<const ThxNumberFormatElementColor*>(element))
      return false;
  }
  return comparison;
}

bool ThxSimpleNumericNumberFormat::HasDigitPlaceholders() const
{
  for (int i = 0; i < FList.Count(); ++i)
    if (FList[i]->IsDigit())
      return true;
  return false;
}

// Rounds as Format does and asks whether any digit is left: -0.004 under 0.00 shows as zero,
// -0.006 does not. The section format uses this to avoid a minus before a zero. A section without
// placeholders shows no number, so the answer is false.
bool ThxSimpleNumericNumberFormat::ShowsAsZero(double AValue) const
{
  if (!HasDigitPlaceholders())
    return false;
  if (std::fabs(AValue) <= kZeroThreshold)
    return true;
  TDigits r;
  ScaledDigits(AValue, FPercentCount, FDisplayFactorPower, FDecimalCount, r);
  for (int i = 0; i < r.Len; ++i)
    if (r.D[i] != 0)
      return false;
  return true;
}

// Formats a number in plain notation: scale, split into digits, round, then write the whole part,
// the separator and the decimals, and put the sign in last. Literals and colours between the
// placeholders take effect as the writer passes them.
void ThxSimpleNumericNumberFormat::Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                                          const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                          ThxNumberFormatResult& AResult) const
{
  if (!IsNumberType(AValueType)) {
    ThxNumberFormat::Format(AValue, AValueType, AFormatSettings, AResult);
    return;
  }
  // A section of nothing but a condition ("[>=100]") shows the value as General.
  if (HasOnlyConditions()) {
    // Still runs the elements, for the colour; the comparisons among them write nothing.
    FormatElements(0, FList.Count(), AValue, AValueType, AFormatSettings, AResult);
    ThxNumberFormat::Format(AValue, AValueType, AFormatSettings, AResult);
    AResult.SetIsText(bFalse);
    return;
  }
  double value = AValue.Number;
  const int start = AResult.Length();
  // Zero uses the empty form of each element, so 0.00 shows 0.00 while a lone # shows nothing.
  if (std::fabs(value) <= kZeroThreshold) {
    FormatElementsEmpty(0, FList.Count(), AFormatSettings, AResult);
    AResult.SetIsText(bFalse);
    return;
  }
  TDigits r;
  ScaledDigits(value, FPercentCount, FDisplayFactorPower, FDecimalCount, r);
  char digits[TDigits::kCapacity];
  const int digitCount = IntegerDigitsOf(r, digits);
  TIntegerWriter writer{FList, AFormatSettings, AResult};
  const int integerEnd = FDecimalSeparatorIndex >= 0 ? FDecimalSeparatorIndex : FList.Count();
  // Digits that exceed the placeholders are written when the section has integer placeholders or a
  // separator: 12.5 under .00 shows 12.50. A section of nothing but literals shows no digits.
  writer.Write(digits, digitCount, 0, integerEnd, FGrouping, FIntegerCount > 0 || FDecimalSeparatorIndex >= 0);
  if (FDecimalSeparatorIndex >= 0) {
    AResult.Append(AFormatSettings.Data().DecimalSeparator);
    writer.WriteDecimals(r, FDecimalSeparatorIndex + 1, FList.Count());
  }
  // Inserted at the start of this section's text, ahead of its literals: -5 under "$"0 shows -$5.
  // A negative section leaves the sign to its own literals.
  if (r.Negative && !FIsNegativePart)
    AResult.Insert(start, u'-');
  AResult.SetIsText(bFalse);
}

ThxNumericNumberFormatExponent::ThxNumericNumberFormatExponent(ThxNumberFormatElementList* AElements, int AIntegerCount,
                                                               int ADecimalCount, int ADecimalSeparatorIndex, int AExpIndex,
                                                               int AExpCount, bool AExplicitSign, bool AGrouping,
                                                               bool AIsNegativePart, bool ALowerCase)
  : ThxSimpleNumericNumberFormat(AElements, 0, AIntegerCount, ADecimalCount, 0, ADecimalSeparatorIndex, AGrouping, AIsNegativePart),
    FExpCount(AExpCount), FExpIndex(AExpIndex), FExplicitSign(AExplicitSign), FLowerCase(ALowerCase), FEngineering(false)
{
  const int mantissaEnd = std::min(FExpIndex, FList.Count());
  const int integerEnd = FDecimalSeparatorIndex >= 0 ? FDecimalSeparatorIndex : mantissaEnd;
  // Engineering notation needs several integer placeholders of which at least one is not 0:
  // ##0.0E+0 qualifies, 00.0E+0 does not.
  if (FIntegerCount > 1)
    for (int i = 0; i < std::min(integerEnd, FList.Count()) && !FEngineering; ++i)
      FEngineering = FList[i]->IsDigit() && FList[i]->Designator() != nfdDigitZero;
}

void ThxNumericNumberFormatExponent::BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const
{
  // The mantissa runs up to FExpIndex and the exponent's elements start after it. The letter and
  // sign between them come from the flags and not from elements.
  BuildElementsCode(ABuilder, 0, std::min(FExpIndex, FList.Count()), FIntegerCount);
  if (FLowerCase)
    ABuilder.Append(QStringLiteral("e"));
  else
    ABuilder.AppendDesignator(nfdExponent);
  ABuilder.Append(FExplicitSign ? QStringLiteral("+") : QStringLiteral("-"));
  for (int i = FExpIndex + 1; i < FList.Count(); ++i)
    FList[i]->BuildCode(ABuilder);
}

// Formats in scientific notation: choose the exponent, move the point by it, round the mantissa,
// and correct the exponent when the rounding carried. Mantissa and exponent are then laid into
// their own placeholder ranges by the same writer. Zero keeps exponent 0.
void ThxNumericNumberFormatExponent::Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                                            const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                            ThxNumberFormatResult& AResult) const
{
  if (!IsNumberType(AValueType)) {
    ThxGeneralNumberFormat::Shared().Format(AValue, AValueType, AFormatSettings, AResult);
    return;
  }
  const int start = AResult.Length();
  TDigits r;
  ToDigits(AValue.Number, r);
  const bool negative = r.Negative;
  const int mantissaEnd = std::min(FExpIndex, FList.Count());
  const int integerEnd = FDecimalSeparatorIndex >= 0 ? FDecimalSeparatorIndex : mantissaEnd;
  int exponent = 0;
  if (!r.IsZero()) {
    if (FEngineering) {
      // The exponent is a multiple of the placeholder count and the mantissa has as many integer
      // digits as that leaves (1.2E+3, 12.3E+3, 123.5E+3).
      const int leading = r.E - 1;  // the power of ten of the first digit
      // Rounds towards the smaller multiple on both sides, which plain integer division would not
      // do for negative powers: 0.00012 has leading -4, so with three placeholders the exponent is
      // -6 and the text starts with 120.
      exponent = (leading >= 0 ? leading / FIntegerCount : -((-leading + FIntegerCount - 1) / FIntegerCount)) * FIntegerCount;
    } else {
      // From 1 upwards the mantissa fills the integer placeholders, so 12345 under 0.00E+00 has
      // exponent 4. Below 1 it gets one integer digit whatever their number.
      exponent = r.E >= 1 ? r.E - FIntegerCount : r.E - 1;
    }
    r.E -= exponent;
    const int e = r.E;
    RoundDigits(r, FDecimalCount);
    if (r.E > e && !r.IsZero()) {
      // Rounded up into one more integer digit: 9.999 -> 1.00E+01; in engineering notation only
      // when the mantissa outgrows its placeholders (999.96 -> 1.0E+3).
      const int step = FEngineering ? FIntegerCount : 1;
      if (!FEngineering || r.E > FIntegerCount) {
        exponent += step;
        r.E -= step;
      }
    }
    // Makes WriteDecimals treat FDecimalCount decimals as digits of the number, zeros included,
    // instead of leaving the trailing ones to their empty form.
    r.Count = r.E + FDecimalCount;
  }
  char digits[TDigits::kCapacity];
  const int digitCount = IntegerDigitsOf(r, digits);
  TIntegerWriter writer{FList, AFormatSettings, AResult};
  writer.Write(digits, digitCount, 0, integerEnd, FGrouping, true);
  if (FDecimalSeparatorIndex >= 0) {
    AResult.Append(AFormatSettings.Data().DecimalSeparator);
    writer.WriteDecimals(r, FDecimalSeparatorIndex + 1, mantissaEnd);
  }
  AResult.Append(FLowerCase ? u'e' : u'E');
  // A minus shows in either style; a plus, also for exponent 0, needs the "E+" form of the code.
  if (exponent < 0)
    AResult.Append(u'-');
  else if (FExplicitSign)
    AResult.Append(u'+');
  char expDigits[24];
  const int expCount = IntegerDigitsOf(std::int64_t(std::abs(exponent)), expDigits);
  // Exponent 0 has no digits, so the placeholders show their empty form, 00 for two zeros. A long
  // exponent overflows into the leftmost placeholder.
  writer.Write(expDigits, expCount, FExpIndex + 1, FList.Count(), false, true);
  if (negative && !FIsNegativePart)
    AResult.Insert(start, u'-');
  AResult.SetIsText(bFalse);
}

// Stores its positions in fields of the base: the slash position takes the place of the decimal
// count and the pre-fraction index that of the separator index. Code in this class must therefore
// not read these two fields as a number of decimals or as the place of a decimal point.
ThxNumericFractionNumberFormat::ThxNumericFractionNumberFormat(ThxNumberFormatElementList* AElements, int APercentCount,
                                                               int AIntegerCount, int APreFractionIndex,
                                                               int AFractionSeparatorIndex, int ADivisorIndex,
                                                               int ADividendCount, int ADivisorCount, bool AGrouping,
                                                               bool AIsNegativePart)
  : ThxSimpleNumericNumberFormat(AElements, APercentCount, AIntegerCount, AFractionSeparatorIndex, 0, APreFractionIndex,
                                 AGrouping, AIsNegativePart),
    FDividendCount(ADividendCount), FDivisorCount(ADivisorCount), FDivisorIndex(ADivisorIndex)
{
}

void ThxNumericFractionNumberFormat::BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const
{
  const int separator = std::min(FractionSeparatorIndex(), FList.Count());
  BuildElementsCode(ABuilder, 0, separator, FIntegerCount);
  // The slash is not an element of the list, so it is written between the numerator's and the
  // divisor's elements.
  ABuilder.AppendDesignator(nfdFraction);
  for (int i = separator; i < FList.Count(); ++i)
    FList[i]->BuildCode(ABuilder);
}

// Finds the closest fraction whose denominator has at most FDivisorCount digits and returns the
// denominator first, then the numerator with the whole part folded in. With one digit 1.3333 gives
// {3, 4}, that is 4/3.
std::pair<std::int64_t, std::int64_t> ThxNumericFractionNumberFormat::CalculateFraction(double AValue) const
{
  const double whole = std::floor(AValue);
  const auto i = std::int64_t(whole);
  const double d = AValue - whole;
  // A remainder this small counts as none, which also spares the search its longest runs.
  if (d == 0 || d < 1E-7)
    return {1, i};
  // An exclusive bound: one digit gives 10, so denominators go up to 9. The cap of seven digits
  // keeps the products below within 64 bits.
  const std::int64_t limit = std::int64_t(std::pow(10.0, std::min(FDivisorCount, 7)));
  // Starts from the nearer of 0/1 and 1/1, so an answer exists even when no mediant improves on
  // it.
  std::int64_t bestN = d < 1 - d ? 0 : 1, bestD = 1;
  double bestDistance = std::fabs(double(bestN) - d);
  // The Stern-Brocot walk towards d, one run of steps in the same direction at a time: within a
  // run the mediants approach d monotonically, so only the run's last mediant can be the best.
  std::int64_t lowN = 0, lowD = 1, highN = 1, highD = 1;
  auto above = [d](std::int64_t n, std::int64_t den) { return double(n) > d * double(den); };
  while (lowD + highD < limit) {
    // The fraction between the two bounds is still too large, so the upper bound moves down, as
    // many steps at once as stay above d. For d = 0.3333 the first run takes two steps and goes
    // from 1/1 to 1/3.
    if (above(lowN + highN, lowD + highD)) {
      // Mediants (k*low + high) stay above d for k = 1 .. K.
      const std::int64_t kDen = (limit - 1 - highD) / lowD;
      const double a = d * double(lowD) - double(lowN), c = double(highN) - d * double(highD);
      std::int64_t k = a > 0 ? std::int64_t(std::min(double(kDen), std::ceil(c / a))) : kDen;
      k = std::clamp<std::int64_t>(k, 1, kDen);
      // The quotient of doubles can be off by a step, so the estimate is corrected against the
      // same test that chose the direction.
      while (k < kDen && above((k + 1) * lowN + highN, (k + 1) * lowD + highD))
        ++k;
      while (k > 1 && !above(k * lowN + highN, k * lowD + highD))
        --k;
      highN += k * lowN;
      highD += k * lowD;
      const double distance = std::fabs(double(highN) / double(highD) - d);
      // A strict comparison, so that of two equally close fractions the earlier one, with the
      // smaller denominator, is kept.
      if (distance < bestDistance) {
        bestDistance = distance;
        bestN = highN;
        bestD = highD;
      }
    } else {
      // The mirror case: the lower bound moves up by steps of the upper one while the result does
      // not exceed d. An exact hit lands here and gives distance 0, after which nothing can
      // replace it.
      const std::int64_t kDen = (limit - 1 - lowD) / highD;
      const double a = d * double(lowD) - double(lowN), c = double(highN) - d * double(highD);
      std::int64_t k = c > 0 ? std::int64_t(std::min(double(kDen), std::floor(a / c))) : kDen;
      k = std::clamp<std::int64_t>(k, 1, kDen);
      while (k < kDen && !above(lowN + (k + 1) * highN, lowD + (k + 1) * highD))
        ++k;
      while (k > 1 && above(lowN + k * highN, lowD + k * highD))
        --k;
      lowN += k * highN;
      lowD += k * highD;
      const double distance = std::fabs(double(lowN) / double(lowD) - d);
      if (distance < bestDistance) {
        bestDistance = distance;
        bestN = lowN;
        bestD = lowD;
      }
    }
  }
  return {bestD, bestN + i * bestD};
}

void ThxNumericFractionNumberFormat::FormatDivisor(std::int64_t ADenominator, int AEndIndex, ThxNumberFormatResult& AResult,
                                                   const ThxSpreadSheetCustomFormatSettings& AFormatSettings) const
{
  char digits[24];
  const int count = IntegerDigitsOf(ADenominator, digits);
  int next = 0;
  int lastPlaceholder = -1;
  for (int i = FractionSeparatorIndex(); i < AEndIndex; ++i)
    if (FList[i]->IsDigit())
      lastPlaceholder = i;
  for (int i = FractionSeparatorIndex(); i < AEndIndex; ++i) {
    ThxNumberFormatElement* element = FList[i];
    if (element->IsDigit() && next < count) {
      const int take = i == lastPlaceholder ? count - next : 1;
      for (int j = 0; j < take; ++j)
        AResult.Append(QChar(char16_t(digits[next++])));
    } else {
      element->FormatEmpty(AFormatSettings, AResult);
    }
  }
}

// Formats as a fraction: split off the whole part when the section has a place for it, find the
// fraction, then write whole part, numerator, slash and divisor. Parts that would show a needless
// zero are written first and then overwritten by spaces, which keeps the width.
void ThxNumericFractionNumberFormat::Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                                            const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                            ThxNumberFormatResult& AResult) const
{
  if (!IsNumberType(AValueType)) {
    ThxGeneralNumberFormat::Shared().Format(AValue, AValueType, AFormatSettings, AResult);
    return;
  }
  const int start = AResult.Length();
  const bool negative = AValue.Number < 0;
  double x = std::fabs(AValue.Number) * std::pow(100.0, FPercentCount);
  const bool hasInteger = FIntegerCount > 0;
  // Beyond 2^53 a double holds no fraction; without an integer part the numerator must stay
  // within 64 bits (a whole part below 9E11 times a denominator below 10^7).
  const double kWholeOnly = hasInteger ? 9007199254740992.0 : 9E11;
  double whole = hasInteger ? std::floor(x) : 0;
  std::pair<std::int64_t, std::int64_t> fraction{1, 0};
  bool hugeNumerator = false;
  // Too large for the search: with an integer part all of x goes there. Without one the numerator
  // is written straight from the double over the denominator 1, since it need not fit 64 bits.
  if (x >= kWholeOnly) {
    whole = hasInteger ? x : 0;
    hugeNumerator = !hasInteger;
  } else {
    fraction = CalculateFraction(hasInteger ? x - whole : x);
  }
  const std::int64_t denominator = fraction.first;
  std::int64_t numerator = hugeNumerator ? 1 : fraction.second;
  // A fraction that rounds to a whole one adds to the integer part (-0.99999 under 0 ?/? is -1).
  if (hasInteger && !hugeNumerator && denominator > 0 && numerator >= denominator) {
    whole += double(numerator / denominator);
    numerator %= denominator;
  }

  // The integer part ends with the element at preFraction, the numerator lies between it and the
  // slash, and the divisor runs from the slash to divisorEnd. The minimum and maximum keep these
  // bounds in order and within the list.
  const int preFraction = PreFractionIndex();
  const int separator = std::min(FractionSeparatorIndex(), FList.Count());
  const int divisorEnd = std::min(std::max(FDivisorIndex, separator), FList.Count());
  TIntegerWriter writer{FList, AFormatSettings, AResult};
  if (hasInteger) {
    int firstDigit = 0;
    while (firstDigit < FList.Count() && !FList[firstDigit]->IsDigit())
      ++firstDigit;
    // Literals ahead of the first digit are written before integerStart is taken, so the blanking
    // below does not erase them.
    FormatElementsEmpty(0, firstDigit, AFormatSettings, AResult);
    const int integerStart = AResult.Length();
    if (whole != 0) {
      char digits[TDigits::kCapacity];
      const int count = WholeDigitsOf(whole, digits, TDigits::kCapacity);
      writer.Write(digits, count, firstDigit, preFraction + 1, FGrouping, true);
    } else {
      // 0.5 under 0 ?/? has no whole part to show: its 0 is written and then blanked, which leaves
      // spaces before 1/2. When the numerator is 0 as well the 0 stays, or the cell would be
      // empty.
      writer.WriteZero(firstDigit, preFraction + 1);
      if (numerator != 0)
        AResult.FillBySpaces(integerStart);
    }
  } else {
    FormatElementsEmpty(0, preFraction + 1, AFormatSettings, AResult);
  }
  const int fractionStart = AResult.Length();
  // A whole number has no fraction to show. It is laid out all the same and blanked when there is
  // an integer part, so 5 lines up with 5 1/2; without an integer part zero shows as 0/1.
  if (numerator == 0) {
    writer.WriteZero(preFraction + 1, separator);
    AResult.Append(u'/');
    FormatDivisor(denominator, divisorEnd, AResult, AFormatSettings);
    if (hasInteger)
      AResult.FillBySpaces(fractionStart);
  } else {
    char digits[TDigits::kCapacity];
    const int count = hugeNumerator ? WholeDigitsOf(x, digits, TDigits::kCapacity) : IntegerDigitsOf(numerator, digits);
    writer.Write(digits, count, preFraction + 1, separator, false, true);
    AResult.Append(u'/');
    FormatDivisor(denominator, divisorEnd, AResult, AFormatSettings);
  }
  // What follows the divisor is written after the blanking and so stays visible for whole numbers
  // too.
  FormatElementsEmpty(divisorEnd, FList.Count(), AFormatSettings, AResult);
  if (negative && !FIsNegativePart)
    AResult.Insert(start, u'-');
  AResult.SetIsText(bFalse);
}

void ThxExplicitNumericFractionNumberFormat::BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const
{
  const int separator = std::min(FractionSeparatorIndex(), FList.Count());
  const int divisorEnd = std::min(std::max(FDivisorIndex, separator), FList.Count());
  BuildElementsCode(ABuilder, 0, separator, FIntegerCount);
  ABuilder.AppendDesignator(nfdFraction);
  for (int i = separator; i < divisorEnd; ++i)
    FList[i]->BuildCode(ABuilder);
  // The fixed divisor is a number of the format and not an element, so it goes in by itself at the
  // place where the divisor's elements end.
  ABuilder.Append(ExplicitDivisor());
  for (int i = divisorEnd; i < FList.Count(); ++i)
    FList[i]->BuildCode(ABuilder);
}

// The denominator is given, so just the numerator is rounded: 1.3 in eighths has 0.3 * 8 = 2.4,
// which gives {8, 10}. Close to the next whole number it can reach the denominator, 0.99 in
// quarters giving 4/4, and Format then carries it into the integer part.
std::pair<std::int64_t, std::int64_t> ThxExplicitNumericFractionNumberFormat::CalculateFraction(double AValue) const
{
  const double whole = std::floor(AValue);
  const double d = AValue - whole;
  const std::int64_t denominator = ExplicitDivisor();
  return {denominator, std::int64_t(whole) * denominator + std::int64_t(std::nearbyint(d * double(denominator)))};
}

void ThxExplicitNumericFractionNumberFormat::FormatDivisor(std::int64_t ADenominator, int AEndIndex,
                                                           ThxNumberFormatResult& AResult,
                                                           const ThxSpreadSheetCustomFormatSettings& AFormatSettings) const
{
  // Elements between the slash and the divisor take their empty form, and the divisor follows in
  // full without filling placeholders.
  FormatElementsEmpty(FractionSeparatorIndex(), AEndIndex, AFormatSettings, AResult);
  AResult.Append(QString::number(ADenominator));
}
