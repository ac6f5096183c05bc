#include "platform/core/format_float.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Significant decimal digits that the runtime keeps for a floating-point value.
constexpr int MaxPrecision = 18;

// A non-negative value as decimal digits: value = 0.Digits * 10^Exponent; Digits has no trailing
// zeros and is empty for zero.
struct TDecimal {
  std::string Digits;
  int Exponent = 0;
};

TDecimal ToDecimal(double AValue)
{
  TDecimal AResult;
  AValue = std::fabs(AValue);
  if (AValue == 0)
    return AResult;
  char ABuffer[64];
  const auto [AEnd, AError] =
    std::to_chars(ABuffer, ABuffer + sizeof(ABuffer), AValue, std::chars_format::scientific, MaxPrecision - 1);
  (void)AError;
  // d.ddddde[+-]xx
  const std::string AText(ABuffer, AEnd);
  const size_t AE = AText.find('e');
  for (size_t I = 0; I < AE; ++I)
    if (AText[I] != '.')
      AResult.Digits.push_back(AText[I]);
  AResult.Exponent = std::stoi(AText.substr(AE + 1)) + 1;
  while (!AResult.Digits.empty() && AResult.Digits.back() == '0')
    AResult.Digits.pop_back();
  return AResult;
}

// Keeps ACount leading digits, rounding half away from zero (ACount may be zero or negative: the
// digits then round to zero or to one unit of the first kept place).
void RoundDigits(TDecimal& ADecimal, int ACount)
{
  std::string& S = ADecimal.Digits;
  if (ACount >= static_cast<int>(S.size()))
    return;
  if (ACount < 0) {
    S.clear();
    return;
  }
  const bool ARoundUp = S[static_cast<size_t>(ACount)] >= '5';
  S.resize(static_cast<size_t>(ACount));
  if (ARoundUp) {
    int I = ACount - 1;
    while (I >= 0 && S[static_cast<size_t>(I)] == '9') {
      S[static_cast<size_t>(I)] = '0';
      --I;
    }
    if (I >= 0)
      ++S[static_cast<size_t>(I)];
    else {
      S.insert(S.begin(), '1');
      ++ADecimal.Exponent;
    }
  }
  while (!S.empty() && S.back() == '0')
    S.pop_back();
  if (S.empty())
    ADecimal.Exponent = 0;
}

char DigitAt(const TDecimal& ADecimal, int APosition)
{
  return APosition >= 0 && APosition < static_cast<int>(ADecimal.Digits.size())
           ? ADecimal.Digits[static_cast<size_t>(APosition)]
           : '0';
}

// The general notation used when a fixed format cannot hold the value: 15 significant digits,
// "1.5E20" style exponent.
QString GeneralText(double AValue, const FormatSettings& ASettings)
{
  TDecimal ADecimal = ToDecimal(AValue);
  RoundDigits(ADecimal, 15);
  QString AResult;
  if (AValue < 0)
    AResult.append(u'-');
  if (ADecimal.Digits.empty())
    return QStringLiteral("0");
  AResult.append(QChar(ADecimal.Digits[0]));
  if (ADecimal.Digits.size() > 1) {
    AResult.append(ASettings.DecimalSeparator);
    AResult.append(QString::fromLatin1(ADecimal.Digits.c_str() + 1));
  }
  AResult.append(u'E');
  AResult.append(QString::number(ADecimal.Exponent - 1));
  return AResult;
}

enum TTokenKind { tkLiteral, tkDigit, tkDecimalPoint, tkExponent };

struct TToken {
  explicit TToken(TTokenKind AKind) : Kind(AKind) {}
  TTokenKind Kind;
  QString Text;          // tkLiteral
  bool Zero = false;     // tkDigit: '0' (else '#')
  bool Integer = false;  // tkDigit: before the decimal point
  int Index = 0;         // tkDigit: index among the integer or the fraction placeholders
  bool PlusSign = false; // tkExponent: "E+" (else "E-")
  QChar ExponentChar;    // tkExponent: 'E' or 'e'
  int ExponentDigits = 0;
};

struct TSection {
  std::vector<TToken> Tokens;
  int IntegerCount = 0;      // digit placeholders before the decimal point
  int FractionCount = 0;     // digit placeholders after it
  int FirstIntegerZero = -1; // index of the first '0' among the integer placeholders
  int LastFractionZero = -1; // index of the last '0' among the fraction placeholders
  bool HasDecimalPoint = false;
  bool Thousands = false;
  bool Scientific = false;
};

// Splits the format into sections at ';' outside quotes.
std::vector<QString> SplitSections(const QString& AFormat)
{
  std::vector<QString> AResult(1);
  QChar AQuote;
  for (const QChar C : AFormat) {
    if (!AQuote.isNull()) {
      if (C == AQuote)
        AQuote = QChar();
    } else if (C == u'"' || C == u'\'')
      AQuote = C;
    else if (C == u';') {
      AResult.emplace_back();
      continue;
    }
    AResult.back().append(C);
  }
  return AResult;
}

TSection ParseSection(const QString& AText)
{
  TSection ASection;
  auto AddLiteral = [&](const QString& S) {
    if (!ASection.Tokens.empty() && ASection.Tokens.back().Kind == tkLiteral)
      ASection.Tokens.back().Text += S;
    else {
      TToken AToken(tkLiteral);
      AToken.Text = S;
      ASection.Tokens.push_back(AToken);
    }
  };
  const qsizetype N = AText.size();
  for (qsizetype I = 0; I < N; ++I) {
    const QChar C = AText[I];
    if (C == u'"' || C == u'\'') {
      qsizetype J = I + 1;
      while (J < N && AText[J] != C)
        ++J;
      AddLiteral(AText.mid(I + 1, J - I - 1));
      I = J;
    } else if (C == u'0' || C == u'#') {
      TToken AToken(tkDigit);
      AToken.Zero = C == u'0';
      AToken.Integer = !ASection.HasDecimalPoint;
      if (AToken.Integer) {
        AToken.Index = ASection.IntegerCount++;
        if (AToken.Zero && ASection.FirstIntegerZero < 0)
          ASection.FirstIntegerZero = AToken.Index;
      } else {
        AToken.Index = ASection.FractionCount++;
        if (AToken.Zero)
          ASection.LastFractionZero = AToken.Index;
      }
      ASection.Tokens.push_back(AToken);
    } else if (C == u'.') {
      if (ASection.HasDecimalPoint || ASection.Scientific)
        continue;  // only the first decimal point counts
      ASection.HasDecimalPoint = true;
      ASection.Tokens.push_back(TToken(tkDecimalPoint));
    } else if (C == u',')
      ASection.Thousands = true;
    else if ((C == u'E' || C == u'e') && I + 1 < N && (AText[I + 1] == u'+' || AText[I + 1] == u'-') &&
             !ASection.Scientific) {
      TToken AToken(tkExponent);
      AToken.ExponentChar = C;
      AToken.PlusSign = AText[I + 1] == u'+';
      I += 2;
      while (I < N && AText[I] == u'0') {
        ++AToken.ExponentDigits;
        ++I;
      }
      --I;
      ASection.Scientific = true;
      ASection.Tokens.push_back(AToken);
    } else
      AddLiteral(QString(C));
  }
  return ASection;
}

QString ApplySection(const TSection& ASection, double AValue, bool AWriteMinus, const FormatSettings& ASettings)
{
  TDecimal ADecimal = ToDecimal(AValue);
  int AExponentValue = 0;
  if (ASection.Scientific) {
    const int ADigitCount = std::max(1, ASection.IntegerCount + ASection.FractionCount);
    RoundDigits(ADecimal, ADigitCount);
    if (!ADecimal.Digits.empty()) {
      AExponentValue = ADecimal.Exponent - ASection.IntegerCount;
      ADecimal.Exponent = ASection.IntegerCount;
    }
  } else {
    if (ADecimal.Exponent > MaxPrecision)
      return GeneralText(AWriteMinus ? -std::fabs(AValue) : std::fabs(AValue), ASettings);
    RoundDigits(ADecimal, ADecimal.Exponent + ASection.FractionCount);
  }

  // Integer digits, padded to the forced minimum.
  std::string AInteger;
  for (int I = 0; I < ADecimal.Exponent; ++I)
    AInteger.push_back(DigitAt(ADecimal, I));
  const int AMinInteger = ASection.FirstIntegerZero < 0 ? 0 : ASection.IntegerCount - ASection.FirstIntegerZero;
  if (static_cast<int>(AInteger.size()) < AMinInteger)
    AInteger.insert(0, static_cast<size_t>(AMinInteger) - AInteger.size(), '0');

  // Fraction digits: trailing zeros are dropped down to the last '0' placeholder.
  std::string AFraction;
  for (int K = 0; K < ASection.FractionCount; ++K)
    AFraction.push_back(DigitAt(ADecimal, ADecimal.Exponent + K));
  while (static_cast<int>(AFraction.size()) > ASection.LastFractionZero + 1 && AFraction.back() == '0')
    AFraction.pop_back();

  const bool AGroup = ASection.Thousands && !ASection.Scientific && !ASettings.ThousandSeparator.isNull();
  const int AIntegerLength = static_cast<int>(AInteger.size());
  int ANextInteger = 0;  // next integer digit to write
  QString AResult;
  if (AWriteMinus)
    AResult.append(u'-');

  auto WriteIntegerDigits = [&](int AUpTo) {
    for (; ANextInteger < AUpTo; ++ANextInteger) {
      AResult.append(QChar(AInteger[static_cast<size_t>(ANextInteger)]));
      const int ARemaining = AIntegerLength - 1 - ANextInteger;
      if (AGroup && ARemaining > 0 && ARemaining % 3 == 0)
        AResult.append(ASettings.ThousandSeparator);
    }
  };

  for (const TToken& AToken : ASection.Tokens) {
    switch (AToken.Kind) {
      case tkLiteral:
        AResult.append(AToken.Text);
        break;
      case tkDigit:
        if (AToken.Integer) {
          // Placeholders take the integer digits right-aligned; the first takes any surplus.
          const int AUpTo = AIntegerLength - (ASection.IntegerCount - 1 - AToken.Index);
          WriteIntegerDigits(std::max(AUpTo, ANextInteger));
        } else if (AToken.Index < static_cast<int>(AFraction.size()))
          AResult.append(QChar(AFraction[static_cast<size_t>(AToken.Index)]));
        break;
      case tkDecimalPoint:
        WriteIntegerDigits(AIntegerLength);  // a format without integer placeholders
        if (!AFraction.empty())
          AResult.append(ASettings.DecimalSeparator);
        break;
      case tkExponent: {
        WriteIntegerDigits(AIntegerLength);
        AResult.append(AToken.ExponentChar);
        if (AExponentValue < 0)
          AResult.append(u'-');
        else if (AToken.PlusSign)
          AResult.append(u'+');
        QString ADigits = QString::number(std::abs(AExponentValue));
        if (ADigits.size() < AToken.ExponentDigits)
          ADigits.prepend(QString(AToken.ExponentDigits - ADigits.size(), u'0'));
        AResult.append(ADigits);
        break;
      }
    }
  }
  return AResult;
}

}  // namespace

QString hxFormatFloat(const QString& AFormat, double AValue, const FormatSettings& AFormatSettings)
{
  if (std::isnan(AValue))
    return QStringLiteral("NAN");
  if (std::isinf(AValue))
    return AValue < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  if (AFormat.isEmpty())
    return GeneralText(AValue, AFormatSettings);

  const std::vector<QString> ASections = SplitSections(AFormat);
  size_t AIndex = AValue == 0 ? 2 : (AValue < 0 ? 1 : 0);
  if (AIndex >= ASections.size() || ASections[AIndex].isEmpty())
    AIndex = 0;
  // Only the first section writes a minus sign; the negative section is written for |value|.
  const bool AWriteMinus = AIndex == 0 && AValue < 0;
  return ApplySection(ParseSection(ASections[AIndex]), AValue, AWriteMinus, AFormatSettings);
}
