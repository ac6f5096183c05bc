// The cell-level number formatter: a format code turned into a formatter that writes any cell value
// as display text with a colour and two flags, and writes its code back for any locale; free
// functions that format one value with a code; the currency code helper, the section splitter,
// the default date-time code and the conversion of date-time display patterns into format codes.
#pragma once

#include "platform/core/format_settings.h"
#include "platform/core/variant.h"
#include "spreadsheet/foundation/number_format_elements.h"
#include "spreadsheet/foundation/spreadsheet_format_settings.h"

#include <QString>
#include <QStringList>
#include <memory>

// What every display of a value goes through.
struct ThxSpreadSheetNumberFormatResult {
  TColor Color = clDefault;  // clDefault: the format sets no colour
  bool IsError = false;
  // The General text of a number within Text (start -1: none), which a narrow display may
  // shorten (hxSpreadSheetFitCellText). Kept small: every shown cell caches one result.
  qint16 GeneralStart = -1;
  qint16 GeneralLength = 0;
  ThxDefaultBoolean IsText = bDefault;  // bTrue: align as text, bFalse: a number or date
  QString Text;

  void Reset()
  {
    Color = clDefault;
    IsError = false;
    GeneralStart = -1;
    GeneralLength = 0;
    IsText = bDefault;
    Text.clear();
  }
};

class ThxSpreadSheetCustomNumberFormat {
public:
  virtual ~ThxSpreadSheetCustomNumberFormat() = default;
  virtual ThxNumberFormatType ValueType() const = 0;
  virtual void Format(const Variant& AValue, ThxSpreadSheetCellDataType AValueType,
                      const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxSpreadSheetNumberFormatResult& AResult) const = 0;
  virtual QString GetFormatCode(int ALocaleID) const = 0;
  virtual bool IsTime() const = 0;

  // The value type from the Variant, the 1900 date system.
  ThxSpreadSheetNumberFormatResult Format(const Variant& AValue, const FormatSettings& AFormatSettings) const;
  void Format(const Variant& AValue, ThxSpreadSheetCellDataType AValueType, ThxSpreadSheetDateTimeSystem ADateTimeSystem,
              const FormatSettings& AFormatSettings, ThxSpreadSheetNumberFormatResult& AResult) const;
  // The code for the invariant locale.
  QString GetFormatCode() const { return GetFormatCode(LOCALE_INVARIANT); }
  bool IsDateTime() const { return ValueType() == nftDateTime; }
  bool IsNumeric() const { return ValueType() == nftNumeric; }
  bool IsText() const { return ValueType() == nftText; }
};

// Never raises while formatting: failures set IsError. A code the parser rejects becomes General.
class ThxSpreadSheetNumberFormat : public ThxSpreadSheetCustomNumberFormat {
public:
  // AFormatCodeId: the built-in format id or -1 (14 and 22 select the system short date and the
  // short date with time whatever the code says).
  ThxSpreadSheetNumberFormat(const QString& AFormatCode, int AFormatCodeId);
  ThxSpreadSheetNumberFormat(const QString& AFormatCode, int AFormatCodeId, int ALocaleId);

  using ThxSpreadSheetCustomNumberFormat::Format;
  using ThxSpreadSheetCustomNumberFormat::GetFormatCode;
  ThxNumberFormatType ValueType() const override { return FFormat->ValueType(); }
  // cdtFormula takes the type from the Variant.
  void Format(const Variant& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxSpreadSheetNumberFormatResult& AResult) const override;
  // The same for a value already in the formats' form.
  void Format(const ThxNumberFormatValue& AValue, ThxSpreadSheetCellDataType AValueType,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings, ThxSpreadSheetNumberFormatResult& AResult) const;
  // A normalised form of the code for the locale ("#,0" comes back as "#,##0").
  QString GetFormatCode(int ALocaleID) const override;
  bool IsTime() const override { return FFormat->IsTimeFormat(); }

  const ThxNumberFormat& Formatter() const { return *FFormat; }

private:
  std::unique_ptr<ThxNumberFormat> FFormat;  // never null
};

// The cell data type of a Variant: integers cdtInteger, doubles cdtFloat, Currency cdtCurrency,
// dates cdtDateTime, Booleans cdtBoolean, anything else cdtString.
ThxSpreadSheetCellDataType hxSpreadSheetGetValueDataType(const Variant& AValue);
// The value in the formats' form (an error value holds its code as an integer).
ThxNumberFormatValue hxSpreadSheetNumberFormatValue(const Variant& AValue, ThxSpreadSheetCellDataType AValueType);

void hxSpreadSheetFormatValue(const Variant& AValue, const QString& AFormatCode, ThxSpreadSheetNumberFormatResult& AResult);
void hxSpreadSheetFormatValueWithSettings(const Variant& AValue, const QString& AFormatCode,
                                          const ThxSpreadSheetCustomFormatSettings& AFormatSettings,
                                          ThxSpreadSheetNumberFormatResult& AResult);

// Currency codes in the orders of the locale settings (positive 0..3, negative 0..15).
class ThxSpreadSheetCurrencyFormatHelper {
public:
  static QString GetPositiveFormat(const QString& ACurrency, const QString& APattern, int AFormatCode, bool AQuote);
  static QString GetNegativeFormat(const QString& ACurrency, const QString& APattern, int AFormatCode, bool AQuote);
  static bool IsCurrencySymbolFollowsValue(int ANegFormatCode);
  // AFormatString with %0:s, %1:s and %2:s replaced by the positive and negative codes of
  // APattern and the positive code of APatternZero.
  static QString GenerateCurrencyFormat(const FormatSettings& AFormatSettings, const QString& AFormatString,
                                        const QString& APattern, const QString& APatternZero, bool ABlindCurrencySymbol);
  // Positive code + ";[Red]" + negative code with the settings' currency text, quoted.
  static QString GetFormat(const ThxSpreadSheetFormatSettings& ASettings, const QString& APattern);
};

class ThxSpreadSheetNumberFormatSplitter {
public:
  // The sections of a code (";" outside quotes and not escaped ends a section).
  static void Split(const QString& AFormatCode, QStringList& AList);
};

class ThxSpreadSheetDateTimeFormatHelper {
public:
  // The code for a date-time value typed into a cell: short time, short date, or both. A time
  // typed with its seconds (ATypedText, when given, is what was typed) gets the long time, which
  // shows them; one typed without AM or PM gets h:mm or h:mm:ss. ATimeOnly: the value is a time
  // of day without a date (by default, when its whole part is 0; in the 1904 date system the
  // first day is 0 too).
  static QString GetDefaultFormat(double AValue, const QString& ATypedText = QString());
  static QString GetDefaultFormat(double AValue, const QString& ATypedText, bool ATimeOnly);
};

class ThxSpreadSheetDisplayFormatConverter {
public:
  // A date-time display pattern ("dd/mm/yyyy hh:nn:ss.zzz", "ddddd", "tt", "c") as a format code.
  static QString ConvertDateTimeDisplayFormat(const QString& S, double AValue);
};
