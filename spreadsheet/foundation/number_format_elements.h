// Parsed number formats: one format object per section, each holding an ordered list of element
// objects. A format turns a cell value into display text, a colour and two flags, and writes itself
// back as a format code through a code builder.
#pragma once

#include "platform/core/format_settings.h"
#include "spreadsheet/foundation/number_format_colors.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_format_settings.h"
#include "spreadsheet/foundation/spreadsheet_references.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "spreadsheet/foundation/spreadsheet_cell_data_type.h"

enum ThxNumberFormatType { nftGeneral, nftNumeric, nftDateTime, nftText };

// Designator identifiers: every character with a meaning in a format code maps to a set of these
// bits; each element answers the one it stands for.
inline constexpr int nfdAmPm = 1 << 0;
inline constexpr int nfdAsterisk = 1 << 1;            // fill with the next character
inline constexpr int nfdTextContent = 1 << 2;         // @
inline constexpr int nfdBackslash = 1 << 3;           // literal next character
inline constexpr int nfdBracket = 1 << 4;
inline constexpr int nfdDateSeparator = 1 << 5;       // the locale's date separator
inline constexpr int nfdDay = 1 << 6;
inline constexpr int nfdDayOfWeek = 1 << 7;
inline constexpr int nfdDigitEmpty = 1 << 8;          // #
inline constexpr int nfdDigitSpace = 1 << 9;          // ?
inline constexpr int nfdDigitZero = 1 << 10;          // 0
inline constexpr int nfdDecimalSeparator = 1 << 11;
inline constexpr int nfdSectionSeparator = 1 << 12;   // ;
inline constexpr int nfdExponent = 1 << 13;           // E
inline constexpr int nfdFraction = 1 << 14;           // / (also the default date separator)
inline constexpr int nfdGeneral = 1 << 15;            // first letter of the General keyword
inline constexpr int nfdThousandsSeparator = 1 << 16;
inline constexpr int nfdHours = 1 << 17;
inline constexpr int nfdInvariantYear = 1 << 18;      // e
inline constexpr int nfdEra = 1 << 19;
inline constexpr int nfdMinutes = 1 << 20;
inline constexpr int nfdMonth = 1 << 21;
inline constexpr int nfdPercent = 1 << 22;
inline constexpr int nfdQuote = 1 << 23;
inline constexpr int nfdSeconds = 1 << 24;
inline constexpr int nfdThaiYear = 1 << 25;           // b
inline constexpr int nfdTimeSeparator = 1 << 26;
inline constexpr int nfdUnderline = 1 << 27;          // space as wide as the next character
inline constexpr int nfdYear = 1 << 28;

// Raised for a value type the formats cannot format.
class EhxSpreadSheetNumberFormatError : public EhxSpreadSheetError {
public:
  using EhxSpreadSheetError::EhxSpreadSheetError;
};

#ifndef HX_EINVALIDARGUMENT_DEFINED
#define HX_EINVALIDARGUMENT_DEFINED
// An argument outside what an operation accepts (a designator without a character, a colour
// without a name).
class EInvalidArgument : public EhxException {
public:
  using EhxException::EhxException;
};
#endif

// A value as the formats see it: the number of currency, float, date-time and integer values, the
// text of string values (and the display text of error values), the state of Boolean values.
struct ThxNumberFormatValue {
  double Number = 0;
  QString Text;
  bool Boolean = false;

  static ThxNumberFormatValue FromNumber(double AValue)
  {
    ThxNumberFormatValue result;
    result.Number = AValue;
    return result;
  }
  static ThxNumberFormatValue FromText(const QString& AText)
  {
    ThxNumberFormatValue result;
    result.Text = AText;
    return result;
  }
};

// The text being built with the colour and the two flags a format may set.
class ThxNumberFormatResult {
public:
  QString& Text() { return FText; }
  const QString& Text() const { return FText; }
  int Length() const { return int(FText.size()); }
  void Append(const QString& AValue) { FText.append(AValue); }
  void Append(QChar AValue) { FText.append(AValue); }
  void Insert(int AIndex, QChar AValue) { FText.insert(AIndex, AValue); }
  // Replaces every character from the 0-based index to the end with a space.
  void FillBySpaces(int AStartIndex);

  TColor Color() const { return FColor; }
  void SetColor(TColor AValue) { FColor = AValue; }
  bool IsError() const { return FIsError; }
  void SetIsError(bool AValue) { FIsError = AValue; }
  ThxDefaultBoolean IsText() const { return FIsText; }
  void SetIsText(ThxDefaultBoolean AValue) { FIsText = AValue; }
  // Where the General text of a number lies in the text (-1: nowhere), so that a display too
  // narrow for it can shorten that part alone.
  int GeneralStart() const { return FGeneralStart; }
  int GeneralLength() const { return FGeneralLength; }
  void SetGeneralPart(int AStart, int ALength)
  {
    FGeneralStart = AStart;
    FGeneralLength = ALength;
  }

  void Reset();

private:
  QString FText;
  TColor FColor = clDefault;
  bool FIsError = false;
  ThxDefaultBoolean FIsText = bDefault;
  int FGeneralStart = -1;
  int FGeneralLength = 0;
};

// Where formats and elements write their code.
class ThxNumberFormatCodeAbstractBuilder {
public:
  virtual ~ThxNumberFormatCodeAbstractBuilder() = default;
  virtual ::FormatSettings FormatSettings() const = 0;
  virtual void Append(const QString& AValue) = 0;
  virtual void AppendDesignator(int AID) = 0;
  virtual bool MustBeEscaped(QChar AChar) const = 0;
  // Appends the decimal text of AValue.
  void Append(int AValue) { Append(QString::number(AValue)); }
  void Append(QChar AValue) { Append(QString(AValue)); }
};

// What an element is, as the parser and the date-time formats need to know.
enum ThxNumberFormatElementKind { nekOther, nekDigit, nekDate, nekAmPm, nekTime };

class ThxNumberFormatElement {
public:
  virtual ~ThxNumberFormatElement() = default;
  // Default: AppendDesignator(Designator()).
  virtual void BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const;
  virtual void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                      const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const = 0;
  // Default: Format of a blank value.
  virtual void FormatEmpty(const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const;
  virtual int Designator() const = 0;
  virtual bool IsDigit() const { return false; }
  virtual ThxNumberFormatElementKind Kind() const { return nekOther; }

  // Format or FormatEmpty into a separate result that starts with AColor; AColor receives the
  // final colour.
  QString FormatToText(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                       const ThxSpreadSheetCustomFormatSettings& AFormatSettings, TColor& AColor) const;
  QString FormatEmptyToText(const ThxSpreadSheetCustomFormatSettings& AFormatSettings, TColor& AColor) const;
};

// An owning list of elements.
class ThxNumberFormatElementList {
public:
  int Count() const { return int(FItems.size()); }
  ThxNumberFormatElement* operator[](int AIndex) const { return FItems[size_t(AIndex)].get(); }
  ThxNumberFormatElement* Last() const { return FItems.empty() ? nullptr : FItems.back().get(); }
  void Add(std::unique_ptr<ThxNumberFormatElement> AElement) { FItems.push_back(std::move(AElement)); }
  void Insert(int AIndex, std::unique_ptr<ThxNumberFormatElement> AElement);
  void Delete(int AIndex) { FItems.erase(FItems.begin() + AIndex); }
  // Removes (and frees) the elements from AIndex on.
  void Truncate(int ACount) { FItems.resize(size_t(ACount)); }
  void Clear() { FItems.clear(); }
  void BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const;
  // Moves all elements of ASource to the end of this list; ASource is left empty.
  void ExtractFrom(ThxNumberFormatElementList& ASource);

private:
  std::vector<std::unique_ptr<ThxNumberFormatElement>> FItems;
};

// ---------------------------------------------------------------------------------------------
// Elements

class ThxNumberFormatElementGeneral : public ThxNumberFormatElement {
public:
  void BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const override;
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  int Designator() const override { return nfdGeneral; }
};

// Base of the bracket elements: "[" + content + "]".
class ThxNumberFormatElementCondition : public ThxNumberFormatElement {
public:
  void BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const override;
  virtual void BuildContentCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const = 0;
  int Designator() const override { return nfdBracket; }
};

class ThxNumberFormatElementColor : public ThxNumberFormatElementCondition {
public:
  ThxNumberFormatElementColor(TColor AColor, int AColorIndex) : FColor(AColor), FColorIndex(AColorIndex) {}
  void BuildContentCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const override;
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  TColor Color() const { return FColor; }
  int ColorIndex() const { return FColorIndex; }

private:
  TColor FColor;
  int FColorIndex;
};

class ThxNumberFormatElementDisplayLocale : public ThxNumberFormatElementCondition {
public:
  ThxNumberFormatElementDisplayLocale(int ALocaleId, const QString& ACurrency) : FCurrency(ACurrency), FLocaleId(ALocaleId) {}
  void BuildContentCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const override;
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  const QString& Currency() const { return FCurrency; }
  int LocaleId() const { return FLocaleId; }

private:
  QString FCurrency;
  int FLocaleId;
};

// Comparison operators of a condition bracket.
enum ThxNumberFormatConditionOperator { ncoNone, ncoLT, ncoLE, ncoGT, ncoGE, ncoEQ, ncoNE };

// A bracket that is neither a colour, a locale nor an elapsed time. A comparison such as ">100"
// selects the section (see ThxConditionalNumberFormat) and writes nothing; any other text is
// written as it stands in its brackets.
class ThxNumberFormatElementExprCondition : public ThxNumberFormatElementCondition {
public:
  explicit ThxNumberFormatElementExprCondition(const QString& AExpression);
  void BuildContentCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const override;
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  const QString& Expression() const { return FExpression; }
  // Whether the expression is a comparison with a number.
  bool IsComparison() const { return FOperator != ncoNone; }
  ThxNumberFormatConditionOperator Operator() const { return FOperator; }
  double Operand() const { return FOperand; }
  bool Matches(double AValue) const;

private:
  QString FExpression;
  ThxNumberFormatConditionOperator FOperator = ncoNone;
  double FOperand = 0;
};

class ThxNumberFormatElementDigitZero : public ThxNumberFormatElement {
public:
  explicit ThxNumberFormatElementDigitZero(int ADigit = 0) : FDigit(ADigit) {}
  // Writes the digit it was made with (the numeric formats write their digits themselves).
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  void FormatEmpty(const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  int Designator() const override { return nfdDigitZero; }
  bool IsDigit() const final { return true; }
  ThxNumberFormatElementKind Kind() const final { return nekDigit; }
  // The character the empty form writes (0 for nothing).
  virtual char16_t EmptyChar() const { return u'0'; }

private:
  int FDigit;
};

class ThxNumberFormatElementDigitEmpty : public ThxNumberFormatElementDigitZero {
public:
  void FormatEmpty(const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  int Designator() const override { return nfdDigitEmpty; }
  char16_t EmptyChar() const override { return 0; }
};

class ThxNumberFormatElementDigitSpace : public ThxNumberFormatElementDigitZero {
public:
  void FormatEmpty(const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  int Designator() const override { return nfdDigitSpace; }
  char16_t EmptyChar() const override { return u' '; }
};

class ThxNumberFormatElementTextContent : public ThxNumberFormatElement {
public:
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  int Designator() const override { return nfdTextContent; }
};

class ThxNumberFormatElementTextBase : public ThxNumberFormatElement {
public:
  explicit ThxNumberFormatElementTextBase(const QString& AText) : FText(AText) {}
  void BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const override;
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  const QString& Text() const { return FText; }

protected:
  QString FText;
};

class ThxNumberFormatElementBackslashedText : public ThxNumberFormatElementTextBase {
public:
  using ThxNumberFormatElementTextBase::ThxNumberFormatElementTextBase;
  void BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const override;
  int Designator() const override { return nfdBackslash; }
};

class ThxNumberFormatElementUnderline : public ThxNumberFormatElementBackslashedText {
public:
  using ThxNumberFormatElementBackslashedText::ThxNumberFormatElementBackslashedText;
  void BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const override;
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  int Designator() const override { return nfdUnderline; }
};

class ThxNumberFormatElementAsterisk : public ThxNumberFormatElementTextBase {
public:
  using ThxNumberFormatElementTextBase::ThxNumberFormatElementTextBase;
  void BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const override;
  int Designator() const override { return nfdAsterisk; }
};

class ThxNumberFormatElementQuotedText : public ThxNumberFormatElementTextBase {
public:
  using ThxNumberFormatElementTextBase::ThxNumberFormatElementTextBase;
  void BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const override;
  int Designator() const override { return nfdQuote; }
};

class ThxNumberFormatElementDecimalSeparator : public ThxNumberFormatElement {
public:
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  int Designator() const override { return nfdDecimalSeparator; }
};

class ThxNumberFormatElementDefaultDateSeparator : public ThxNumberFormatElement {
public:
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  int Designator() const override { return nfdFraction; }
};

class ThxNumberFormatElementDateSeparator : public ThxNumberFormatElement {
public:
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  int Designator() const override { return nfdDateSeparator; }
};

class ThxNumberFormatElementTimeSeparator : public ThxNumberFormatElement {
public:
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  int Designator() const override { return nfdTimeSeparator; }
};

class ThxNumberFormatElementPercent : public ThxNumberFormatElement {
public:
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  int Designator() const override { return nfdPercent; }
};

// Base of the date and time parts.
class ThxNumberFormatElementDateBase : public ThxNumberFormatElement {
public:
  explicit ThxNumberFormatElementDateBase(int ACount) : FCount(ACount) {}
  // The designator character Count times.
  void BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const override;
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  ThxNumberFormatElementKind Kind() const override { return nekDate; }
  // Moves the value onto the platform's calendar (1904 shift, 1900 corrections).
  virtual void AdjustDateTime(double& AValue, ThxSpreadSheetDateTimeSystem ADateTimeSystem) const;
  int Count() const { return FCount; }

protected:
  // Writes the part of the adjusted value.
  virtual void FormatPart(double AValue, const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                          ThxNumberFormatResult& AResult) const = 0;
  int FCount;
};

class ThxNumberFormatElementDay : public ThxNumberFormatElementDateBase {
public:
  using ThxNumberFormatElementDateBase::ThxNumberFormatElementDateBase;
  int Designator() const override { return nfdDay; }

protected:
  void FormatPart(double AValue, const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
};

class ThxNumberFormatElementDayOfWeek : public ThxNumberFormatElementDateBase {
public:
  using ThxNumberFormatElementDateBase::ThxNumberFormatElementDateBase;
  int Designator() const override { return nfdDayOfWeek; }

protected:
  void FormatPart(double AValue, const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
};

class ThxNumberFormatElementMonth : public ThxNumberFormatElementDateBase {
public:
  using ThxNumberFormatElementDateBase::ThxNumberFormatElementDateBase;
  int Designator() const override { return nfdMonth; }
  void AdjustDateTime(double& AValue, ThxSpreadSheetDateTimeSystem ADateTimeSystem) const override;

protected:
  void FormatPart(double AValue, const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
};

class ThxNumberFormatElementYear : public ThxNumberFormatElementDateBase {
public:
  using ThxNumberFormatElementDateBase::ThxNumberFormatElementDateBase;
  int Designator() const override { return nfdYear; }
  void AdjustDateTime(double& AValue, ThxSpreadSheetDateTimeSystem ADateTimeSystem) const override;

protected:
  void FormatPart(double AValue, const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
};

class ThxNumberFormatElementThaiYear : public ThxNumberFormatElementYear {
public:
  using ThxNumberFormatElementYear::ThxNumberFormatElementYear;
  int Designator() const override { return nfdThaiYear; }

protected:
  void FormatPart(double AValue, const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
};

class ThxNumberFormatElementInvariantYear : public ThxNumberFormatElementYear {
public:
  using ThxNumberFormatElementYear::ThxNumberFormatElementYear;
  int Designator() const override { return nfdInvariantYear; }

protected:
  void FormatPart(double AValue, const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
};

class ThxNumberFormatElementJapaneseEra : public ThxNumberFormatElementDateBase {
public:
  using ThxNumberFormatElementDateBase::ThxNumberFormatElementDateBase;
  int Designator() const override { return nfdEra; }

protected:
  void FormatPart(double, const ThxSpreadSheetCustomFormatSettings&, ThxNumberFormatResult&) const override {}
};

class ThxNumberFormatElementAmPm : public ThxNumberFormatElementDateBase {
public:
  // "AM/PM": count 2, upper case.
  ThxNumberFormatElementAmPm() : ThxNumberFormatElementDateBase(2) {}
  // "a/p" with the case of each letter: count 1.
  static std::unique_ptr<ThxNumberFormatElementAmPm> CreateEx(bool AIsAMLower, bool AIsPMLower);
  void BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const override;
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  int Designator() const override { return nfdAmPm; }
  ThxNumberFormatElementKind Kind() const override { return nekAmPm; }
  bool IsAMLower() const { return FIsAMLower; }
  bool IsPMLower() const { return FIsPMLower; }

protected:
  void FormatPart(double, const ThxSpreadSheetCustomFormatSettings&, ThxNumberFormatResult&) const override {}
  QString AMText() const;
  QString PMText() const;

private:
  bool FIsAMLower = false;
  bool FIsPMLower = false;
};

class ThxNumberFormatElementTimeBase : public ThxNumberFormatElementDateBase {
public:
  ThxNumberFormatElementTimeBase(int ACount, bool AElapsed = false) : ThxNumberFormatElementDateBase(ACount), FElapsed(AElapsed) {}
  void BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const override;
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  ThxNumberFormatElementKind Kind() const override { return nekTime; }
  virtual std::int64_t GetTimeValue(double AValue) const = 0;
  bool Elapsed() const { return FElapsed; }

protected:
  void FormatPart(double, const ThxSpreadSheetCustomFormatSettings&, ThxNumberFormatResult&) const override {}
  bool FElapsed;
};

class ThxNumberFormatElementHours : public ThxNumberFormatElementTimeBase {
public:
  using ThxNumberFormatElementTimeBase::ThxNumberFormatElementTimeBase;
  int Designator() const override { return nfdHours; }
  std::int64_t GetTimeValue(double AValue) const override;
  bool Is12HourTime() const { return FIs12HourTime; }
  void SetIs12HourTime(bool AValue) { FIs12HourTime = AValue; }

private:
  bool FIs12HourTime = false;
};

class ThxNumberFormatElementMinutes : public ThxNumberFormatElementTimeBase {
public:
  using ThxNumberFormatElementTimeBase::ThxNumberFormatElementTimeBase;
  int Designator() const override { return nfdMinutes; }
  std::int64_t GetTimeValue(double AValue) const override;
};

class ThxNumberFormatElementSeconds : public ThxNumberFormatElementTimeBase {
public:
  using ThxNumberFormatElementTimeBase::ThxNumberFormatElementTimeBase;
  int Designator() const override { return nfdSeconds; }
  std::int64_t GetTimeValue(double AValue) const override;
};

class ThxNumberFormatElementMilliseconds : public ThxNumberFormatElementTimeBase {
public:
  using ThxNumberFormatElementTimeBase::ThxNumberFormatElementTimeBase;
  void BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const override;
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  int Designator() const override { return nfdDigitZero; }
  std::int64_t GetTimeValue(double AValue) const override;
};

// ---------------------------------------------------------------------------------------------
// Formats

class ThxNumberFormat {
public:
  virtual ~ThxNumberFormat() = default;
  virtual ThxNumberFormatType ValueType() const = 0;
  virtual void BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const = 0;
  // The base display: blank nothing, Boolean TRUE/FALSE, error its text, string its text less one
  // leading apostrophe, numbers their General text. Raises EhxSpreadSheetNumberFormatError for
  // value types above cdtString.
  virtual void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                      const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const;
  virtual bool IsTimeFormat() const { return false; }

  static bool IsNumberType(ThxSpreadSheetCellDataType AValueType)
  {
    return AValueType == cdtCurrency || AValueType == cdtFloat || AValueType == cdtDateTime || AValueType == cdtInteger;
  }
};

class ThxSimpleNumberFormat : public ThxNumberFormat {
public:
  explicit ThxSimpleNumberFormat(ThxNumberFormatElementList* AElements = nullptr);
  void BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const override;
  const ThxNumberFormatElementList& List() const { return FList; }

protected:
  void FormatElements(int AStart, int AEnd, const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                      const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const;
  void FormatElementsEmpty(int AStart, int AEnd, const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                           ThxNumberFormatResult& AResult) const;
  ThxNumberFormatElementList FList;
};

// An owning list of sections.
class ThxSimpleNumberFormatList {
public:
  int Count() const { return int(FItems.size()); }
  ThxSimpleNumberFormat* operator[](int AIndex) const { return FItems[size_t(AIndex)].get(); }
  void Add(std::unique_ptr<ThxSimpleNumberFormat> AFormat) { FItems.push_back(std::move(AFormat)); }
  std::unique_ptr<ThxSimpleNumberFormat> Extract(int AIndex);
  void Clear() { FItems.clear(); }
  // The sections joined by the section separator's character.
  void BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const;

private:
  std::vector<std::unique_ptr<ThxSimpleNumberFormat>> FItems;
};

class ThxDateTimeNumberFormatBase : public ThxSimpleNumberFormat {
public:
  explicit ThxDateTimeNumberFormatBase(ThxNumberFormatElementList* AElements = nullptr);
  ThxNumberFormatType ValueType() const override { return nftDateTime; }
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  bool IsTimeFormat() const override;
  virtual bool HasMilliseconds() const { return false; }

protected:
  virtual void FormatElements(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const;

private:
  // The fewest fraction-of-a-second digits the section shows (1 to 3), 3 without any.
  int FMillisecondsDigits;
};

class ThxDateTimeNumberFormat : public ThxDateTimeNumberFormatBase {
public:
  ThxDateTimeNumberFormat(ThxNumberFormatElementList* AElements, ThxNumberFormatElementDisplayLocale* ALocale, bool AHasMilliseconds);
  ~ThxDateTimeNumberFormat() override;
  bool HasMilliseconds() const override { return FHasMilliseconds; }
  ThxNumberFormatElementDisplayLocale* Locale() const { return FLocale; }

protected:
  void FormatElements(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
                      const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;

private:
  bool FHasMilliseconds;
  ThxNumberFormatElementDisplayLocale* FLocale;  // one of the elements, not owned
  mutable std::unique_ptr<ThxSpreadSheetCustomFormatSettings> FLocaleSettings;
};

// A date-time format that follows a pattern of the caller's settings (short date and the like).
class ThxDateTimeSystemDateTimeNumberFormat : public ThxDateTimeNumberFormatBase {
public:
  explicit ThxDateTimeSystemDateTimeNumberFormat(ThxNumberFormatElementList* AElements = nullptr);
  ~ThxDateTimeSystemDateTimeNumberFormat() override;
  void BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const override;
  // Formats with the pattern of the caller's settings (its own elements only write the code).
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  bool IsTimeFormat() const override;
  virtual QString GetFormatTemplate(const ::FormatSettings& ASettings) const = 0;

protected:
  // The formatter of the pattern. A format is shared by every cell of its style, and cells are
  // formatted on worker threads too: each pattern met is parsed once and kept as long as the format,
  // in a list that only grows, so that a reader finds its formatter without a lock.
  const ThxNumberFormat& Formatter(const QString& ATemplate) const;

private:
  struct TPatternFormatter {
    QString Template;
    std::unique_ptr<const ThxNumberFormat> Format;
    const TPatternFormatter* Next;
  };
  mutable std::mutex FFormattersLock;  // the writers'
  mutable std::vector<std::unique_ptr<const TPatternFormatter>> FFormattersKept;
  mutable std::atomic<const TPatternFormatter*> FFormatters{nullptr};
};

class ThxDateTimeSystemLongDateNumberFormat : public ThxDateTimeSystemDateTimeNumberFormat {
public:
  explicit ThxDateTimeSystemLongDateNumberFormat(ThxNumberFormatElementList* AElements = nullptr);
  QString GetFormatTemplate(const ::FormatSettings& ASettings) const override;
};

class ThxDateTimeSystemLongTimeNumberFormat : public ThxDateTimeSystemDateTimeNumberFormat {
public:
  explicit ThxDateTimeSystemLongTimeNumberFormat(ThxNumberFormatElementList* AElements = nullptr);
  QString GetFormatTemplate(const ::FormatSettings& ASettings) const override;
};

class ThxDateTimeSystemShortDateNumberFormat : public ThxDateTimeSystemDateTimeNumberFormat {
public:
  explicit ThxDateTimeSystemShortDateNumberFormat(ThxNumberFormatElementList* AElements = nullptr);
  QString GetFormatTemplate(const ::FormatSettings& ASettings) const override;
};

class ThxDateTimeSystemFullDateTimeNumberFormat : public ThxDateTimeSystemDateTimeNumberFormat {
public:
  explicit ThxDateTimeSystemFullDateTimeNumberFormat(ThxNumberFormatElementList* AElements = nullptr);
  QString GetFormatTemplate(const ::FormatSettings& ASettings) const override;
};

class ThxGeneralNumberFormat : public ThxSimpleNumberFormat {
public:
  using ThxSimpleNumberFormat::ThxSimpleNumberFormat;
  ThxNumberFormatType ValueType() const override { return nftGeneral; }
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  // The one General format that elements share.
  static const ThxGeneralNumberFormat& Shared();
};

class ThxTextNumberFormat : public ThxSimpleNumberFormat {
public:
  using ThxSimpleNumberFormat::ThxSimpleNumberFormat;
  ThxNumberFormatType ValueType() const override { return nftText; }
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
};

// Two to four sections. Without condition brackets the value's sign chooses: two sections split
// at zero (negatives take the second), three or four give zero the third; other value types take
// the fourth. With comparison brackets the comparisons choose (see Format).
class ThxConditionalNumberFormat : public ThxGeneralNumberFormat {
public:
  explicit ThxConditionalNumberFormat(ThxSimpleNumberFormatList* AFormats);
  ThxNumberFormatType ValueType() const override;
  void BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const override;
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  bool IsTimeFormat() const override;
  const ThxSimpleNumberFormatList& Parts() const { return FParts; }
  // The first or second section holds a comparison ("[<10]").
  bool HasConditions() const { return FHasConditions; }
  std::unique_ptr<ThxSimpleNumberFormat> ExtractPart(int AIndex) { return FParts.Extract(AIndex); }

private:
  const ThxNumberFormatElementExprCondition* SectionCondition(int AIndex) const;
  ThxSimpleNumberFormatList FParts;
  bool FHasConditions = false;
};

class ThxSimpleNumericNumberFormat : public ThxSimpleNumberFormat {
public:
  ThxSimpleNumericNumberFormat(ThxNumberFormatElementList* AElements, int APercentCount, int AIntegerCount, int ADecimalCount,
                               int ADisplayFactor, int ADecimalSeparatorIndex, bool AGrouping, bool AIsNegativePart);
  ThxNumberFormatType ValueType() const override { return nftNumeric; }
  void BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const override;
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;

  // Whether the value shows as zero: the section has digit placeholders and the value rounds to
  // nothing but zeros in them.
  virtual bool ShowsAsZero(double AValue) const;

  int DecimalCount() const { return FDecimalCount; }
  int DecimalSeparatorIndex() const { return FDecimalSeparatorIndex; }
  int DisplayFactor() const { return FDisplayFactor; }
  bool Grouping() const { return FGrouping; }
  int IntegerCount() const { return FIntegerCount; }
  bool IsNegativePart() const { return FIsNegativePart; }
  int PercentCount() const { return FPercentCount; }

protected:
  // Writes the elements [AStart, AEnd) with a code builder, with thousands separators after
  // integer placeholders when grouping.
  void BuildElementsCode(ThxNumberFormatCodeAbstractBuilder& ABuilder, int AStart, int AEnd, int AIntegerCount) const;
  // The section holds comparison conditions (and perhaps colours) and nothing that writes.
  bool HasOnlyConditions() const;
  bool HasDigitPlaceholders() const;

  int FDecimalCount;
  int FDecimalSeparatorIndex;
  int FDisplayFactor;
  double FDisplayFactorPower;
  bool FGrouping;
  int FIntegerCount;
  bool FIsNegativePart;
  int FPercentCount;
};

class ThxNumericNumberFormatExponent : public ThxSimpleNumericNumberFormat {
public:
  // ALowerCase: the code wrote the exponent "e", which the shown text and the code keep.
  ThxNumericNumberFormatExponent(ThxNumberFormatElementList* AElements, int AIntegerCount, int ADecimalCount,
                                 int ADecimalSeparatorIndex, int AExpIndex, int AExpCount, bool AExplicitSign, bool AGrouping,
                                 bool AIsNegativePart, bool ALowerCase = false);
  void BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const override;
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  // A mantissa shows zero only for zero.
  bool ShowsAsZero(double AValue) const override { return HasDigitPlaceholders() && AValue == 0; }
  int ExpCount() const { return FExpCount; }
  int ExpIndex() const { return FExpIndex; }
  bool ExplicitSign() const { return FExplicitSign; }
  bool LowerCase() const { return FLowerCase; }

private:
  int FExpCount;
  int FExpIndex;
  bool FExplicitSign;
  bool FLowerCase;
  // Engineering notation (##0.0E+0): more than one integer placeholder, one of them "#" or "?".
  bool FEngineering;
};

class ThxNumericFractionNumberFormat : public ThxSimpleNumericNumberFormat {
public:
  ThxNumericFractionNumberFormat(ThxNumberFormatElementList* AElements, int APercentCount, int AIntegerCount,
                                 int APreFractionIndex, int AFractionSeparatorIndex, int ADivisorIndex, int ADividendCount,
                                 int ADivisorCount, bool AGrouping, bool AIsNegativePart);
  void BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const override;
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxNumberFormatResult& AResult) const override;
  // The best fraction for AValue: (denominator, numerator).
  virtual std::pair<std::int64_t, std::int64_t> CalculateFraction(double AValue) const;
  bool ShowsAsZero(double AValue) const override { return HasDigitPlaceholders() && AValue == 0; }

  int DividendCount() const { return FDividendCount; }
  int DivisorCount() const { return FDivisorCount; }
  int DivisorIndex() const { return FDivisorIndex; }
  int FractionSeparatorIndex() const { return FDecimalCount; }
  int PreFractionIndex() const { return FDecimalSeparatorIndex; }

protected:
  virtual void FormatDivisor(std::int64_t ADenominator, int AEndIndex, ThxNumberFormatResult& AResult,
                             const ThxSpreadSheetCustomFormatSettings& AFormatSettings) const;
  int FDividendCount;
  int FDivisorCount;
  int FDivisorIndex;
};

class ThxExplicitNumericFractionNumberFormat : public ThxNumericFractionNumberFormat {
public:
  using ThxNumericFractionNumberFormat::ThxNumericFractionNumberFormat;
  void BuildCode(ThxNumberFormatCodeAbstractBuilder& ABuilder) const override;
  std::pair<std::int64_t, std::int64_t> CalculateFraction(double AValue) const override;
  int ExplicitDivisor() const { return FDivisorCount; }

protected:
  void FormatDivisor(std::int64_t ADenominator, int AEndIndex, ThxNumberFormatResult& AResult,
                     const ThxSpreadSheetCustomFormatSettings& AFormatSettings) const override;
};

// ---------------------------------------------------------------------------------------------
// Number text helpers shared by the formats.

// The General text of a number: at most 10 digits in fixed notation, "0.#####E+00" for very large
// or very small magnitudes, with the settings' decimal separator.
QString hxNumberFormatGeneralText(double AValue, const ::FormatSettings& ASettings);
void hxNumberFormatAppendGeneralText(double AValue, const ::FormatSettings& ASettings, QString& AText);
// The General texts of a number that are shorter than its own, longest first, for a display too
// narrow for the full text: fewer decimals (rounded), then the scientific form with fewer mantissa
// digits; a number shown in scientific form keeps that form, one shown in fixed form turns
// scientific where it would need a 10 power above its digits or below 1E-4, and a fixed one
// rounded to whole units ("0" for -0.3) comes last.
QStringList hxNumberFormatShortGeneralTexts(double AValue, const ::FormatSettings& ASettings);

// Turns a date-time pattern of the format settings (Windows-style pictures such as "M/d/yyyy" or
// "h:mm:ss tt") into the display-pattern form that the display format converter reads: "tt" (or
// "t") becomes AMPM and single-quoted literals become double-quoted ones.
QString hxNumberFormatPictureToDisplayFormat(const QString& APicture);
