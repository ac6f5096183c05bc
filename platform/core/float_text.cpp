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

bool hxTryStrToFloat(const QString& text, const FormatSettings& settings, double& value)
{
  const char16_t decimalSeparator = settings.DecimalSeparator.unicode();
  const char16_t* pos = reinterpret_cast<const char16_t*>(text.constData());
  const char16_t* end = pos + text.size();
  while (pos < end && *pos == u' ')
    ++pos;
  while (end > pos && end[-1] == u' ')
    --end;
  if (pos == end)
    return false;

  // The number as ASCII for from_chars: never longer than the text, so a short one is built on the
  // stack.
  constexpr std::size_t kStackSize = 128;
  char stack[kStackSize];
  std::string heap;
  char* number = stack;
  if (std::size_t(end - pos) > kStackSize) {
    heap.resize(std::size_t(end - pos));
    number = heap.data();
  }
  char* out = number;
  bool negative = false;
  if (*pos == u'+' || *pos == u'-') {
    negative = *pos == u'-';
    ++pos;
  }
  if (negative)
    *out++ = '-';
  const auto isDigit = [&]() { return pos < end && *pos >= u'0' && *pos <= u'9'; };
  const char* const mantissaStart = out;
  while (isDigit())
    *out++ = char(*pos++);
  int mantissaDigits = int(out - mantissaStart);
  if (pos < end && *pos == decimalSeparator) {
    ++pos;
    *out++ = '.';
    const char* const fractionStart = out;
    while (isDigit())
      *out++ = char(*pos++);
    mantissaDigits += int(out - fractionStart);
  }
  if (mantissaDigits == 0)
    return false;
  const char* const mantissaEnd = out;
  if (pos < end && (*pos == u'e' || *pos == u'E')) {
    ++pos;
    *out++ = 'e';
    if (pos < end && (*pos == u'+' || *pos == u'-')) {
      if (*pos == u'-')
        *out++ = '-';
      ++pos;
    }
    if (!isDigit())
      return false;
    while (isDigit())
      *out++ = char(*pos++);
  }
  if (pos != end)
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
    value = negative ? -0.0 : 0.0;
    return true;
  }
  return false;
}

bool hxTryReadPlainFloat(const char* text, qsizetype count, double& value)
{
  const char* pos = text;
  const char* const end = text + count;
  // from_chars takes no plus sign before the number; after it, the rest is given as it stands.
  if (pos < end && *pos == '+')
    ++pos;
  const char* const start = pos;
  if (pos == text && pos < end && *pos == '-')
    ++pos;
  const auto isDigit = [&]() { return pos < end && *pos >= '0' && *pos <= '9'; };
  const char* const mantissa = pos;
  while (isDigit())
    ++pos;
  bool digits = pos > mantissa;
  if (pos < end && *pos == '.') {
    const char* const fraction = ++pos;
    while (isDigit())
      ++pos;
    digits = digits || pos > fraction;
  }
  if (!digits)
    return false;
  if (pos < end && (*pos == 'e' || *pos == 'E')) {
    ++pos;
    if (pos < end && (*pos == '+' || *pos == '-'))
      ++pos;
    if (!isDigit())
      return false;
    while (isDigit())
      ++pos;
  }
  if (pos != end)
    return false;
  double parsed = 0;
  const auto [ptr, ec] = std::from_chars(start, end, parsed);
  if (ec != std::errc() || ptr != end)
    return false;
  value = parsed;
  return true;
}

bool hxTryStrToFloat(const QString& text, double& value)
{
  return hxTryStrToFloat(text, FormatSettings(), value);
}
