#include "platform/core/float_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace {

QString WithSeparator(const std::string& ascii, QChar decimalSeparator)
{
  QString result = QString::fromLatin1(ascii.data(), qsizetype(ascii.size()));
  if (decimalSeparator != u'.')
    result.replace(u'.', decimalSeparator);
  return result;
}

}  // namespace

QString hxFloatToStr(double value, const FormatSettings& settings)
{
  if (std::isnan(value))
    return QStringLiteral("NAN");
  if (std::isinf(value))
    return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  if (value == 0)
    return QStringLiteral("0");

  // 15 significant digits, correctly rounded and independent of the C locale: "d.dddddddddddddde±x".
  char buffer[64];
  const auto conversion = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific, 14);
  const std::string text(buffer, conversion.ptr);
  const bool negative = text[0] == '-';
  const size_t mantissaStart = negative ? 1 : 0;
  const size_t ePos = text.find('e');
  std::string digits;
  for (size_t i = mantissaStart; i < ePos; ++i)
    if (text[i] != '.')
      digits += text[i];
  const int exponent = std::atoi(text.c_str() + ePos + 1);
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();

  std::string result = negative ? "-" : "";
  if (exponent >= 15 || exponent < -4) {
    result += digits[0];
    if (digits.size() > 1) {
      result += '.';
      result += digits.substr(1);
    }
    result += 'E';
    result += std::to_string(exponent);
  } else if (exponent >= 0) {
    const size_t integerDigits = size_t(exponent) + 1;
    if (digits.size() <= integerDigits) {
      result += digits;
      result.append(integerDigits - digits.size(), '0');
    } else {
      result += digits.substr(0, integerDigits);
      result += '.';
      result += digits.substr(integerDigits);
    }
  } else {
    result += "0.";
    result.append(size_t(-exponent - 1), '0');
    result += digits;
  }
  return WithSeparator(result, settings.DecimalSeparator);
}

QString hxFloatToStr(double value)
{
  return hxFloatToStr(value, FormatSettings());
}

namespace {

// Room for a number's ASCII: on the stack for a short one, on the heap beyond.
class TNumberBuffer {
public:
  explicit TNumberBuffer(std::size_t ASize)
  {
    if (ASize > sizeof(FStack)) {
      FHeap.resize(ASize);
      FData = FHeap.data();
    }
  }
  char* Data() { return FData; }

private:
  char FStack[128];
  std::string FHeap;
  char* FData = FStack;
};

// Copies a number of the shape "[+-]digits[separator digits][(E|e)[+-]digits]" (a digit in the
// mantissa) from [APos, AEnd) into AOut as from_chars takes it: a minus as "-", the separator as
// ".", the exponent as "e", no plus signs. AOut has room for AEnd - APos bytes. False when the text
// has another shape; else AOutEnd and AMantissaEnd are the ends of the copy and of its mantissa.
template <class TChar>
bool CopyDecimalNumber(const TChar* APos, const TChar* AEnd, TChar ASeparator, char* AOut, char*& AOutEnd, char*& AMantissaEnd)
{
  const TChar* pos = APos;
  char* out = AOut;
  if (pos < AEnd && (*pos == TChar('+') || *pos == TChar('-'))) {
    if (*pos == TChar('-'))
      *out++ = '-';
    ++pos;
  }
  const auto isDigit = [&]() { return pos < AEnd && *pos >= TChar('0') && *pos <= TChar('9'); };
  const char* const mantissaStart = out;
  while (isDigit())
    *out++ = char(*pos++);
  int mantissaDigits = int(out - mantissaStart);
  if (pos < AEnd && *pos == ASeparator) {
    ++pos;
    *out++ = '.';
    const char* const fractionStart = out;
    while (isDigit())
      *out++ = char(*pos++);
    mantissaDigits += int(out - fractionStart);
  }
  if (mantissaDigits == 0)
    return false;
  AMantissaEnd = out;
  if (pos < AEnd && (*pos == TChar('e') || *pos == TChar('E'))) {
    ++pos;
    *out++ = 'e';
    if (pos < AEnd && (*pos == TChar('+') || *pos == TChar('-'))) {
      if (*pos == TChar('-'))
        *out++ = '-';
      ++pos;
    }
    if (!isDigit())
      return false;
    while (isDigit())
      *out++ = char(*pos++);
  }
  AOutEnd = out;
  return pos == AEnd;
}

}  // namespace

bool hxTryStrToFloat(const QString& text, const FormatSettings& settings, double& value)
{
  const char16_t* pos = reinterpret_cast<const char16_t*>(text.constData());
  const char16_t* end = pos + text.size();
  while (pos < end && *pos == u' ')
    ++pos;
  while (end > pos && end[-1] == u' ')
    --end;
  if (pos == end)
    return false;

  TNumberBuffer buffer{std::size_t(end - pos)};
  char* const number = buffer.Data();
  char* out = nullptr;
  char* mantissaEnd = nullptr;
  if (!CopyDecimalNumber(pos, end, char16_t(settings.DecimalSeparator.unicode()), number, out, mantissaEnd))
    return false;

  double parsed = 0;
  const auto [ptr, ec] = std::from_chars(number, out, parsed);
  if (ec == std::errc() && ptr == out) {
    value = parsed;
    return true;
  }
  if (ec != std::errc::result_out_of_range)
    return false;
  // Out of range: an underflow reads as zero, an overflow does not read. The order of magnitude is
  // that of the mantissa plus the exponent.
  double mantissa = 0;
  std::from_chars(number, mantissaEnd, mantissa);
  long exponent = 0;
  if (mantissaEnd < out) {
    const char* first = mantissaEnd + 1;
    const bool negativeExponent = *first == '-';
    if (negativeExponent)
      ++first;
    for (const char* p = first; p < out && exponent < 100000; ++p)
      exponent = exponent * 10 + (*p - '0');
    if (negativeExponent)
      exponent = -exponent;
  }
  if (mantissa == 0 || std::log10(std::fabs(mantissa)) + double(exponent) < 0) {
    value = number[0] == '-' ? -0.0 : 0.0;
    return true;
  }
  return false;
}

bool hxTryReadPlainFloat(const char* text, qsizetype count, double& value)
{
  TNumberBuffer buffer{std::size_t(count)};
  char* const number = buffer.Data();
  char* out = nullptr;
  char* mantissaEnd = nullptr;
  if (!CopyDecimalNumber(text, text + count, '.', number, out, mantissaEnd))
    return false;
  double parsed = 0;
  const auto [ptr, ec] = std::from_chars(number, out, parsed);
  if (ec != std::errc() || ptr != out)
    return false;
  value = parsed;
  return true;
}

bool hxTryStrToFloat(const QString& text, double& value)
{
  return hxTryStrToFloat(text, FormatSettings(), value);
}
