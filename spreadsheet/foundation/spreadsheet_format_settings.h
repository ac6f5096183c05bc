// Format settings (separators, currency, date system, operator texts and the characters that end a
// name in formula text) with which values and formulas are read and written; the link object
// through which formulas and names refer to a sheet or another model object that may be deleted;
// and the General way of writing a number as text.
#pragma once

#include "platform/core/date_time_text_reader.h"
#include "platform/core/format_settings.h"
#include "platform/core/ref.h"
#include "platform/core/resource_strings.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <QString>

enum ThxSpreadSheetDateTimeSystem { dts1900, dts1904, dtsDefault };

// The base settings: the locale's format settings record, its calendar table and the date system.
//
// The constructor runs UpdateSettings. As in any C++ constructor, the call reaches only the
// overrides known at that level: a descendant that overrides GetLocaleID or UpdateSettings calls
// UpdateSettings() again in its own constructor.
class ThxSpreadSheetCustomFormatSettings {
public:
  ThxSpreadSheetCustomFormatSettings();
  virtual ~ThxSpreadSheetCustomFormatSettings() = default;
  ThxSpreadSheetCustomFormatSettings(const ThxSpreadSheetCustomFormatSettings&) = delete;
  ThxSpreadSheetCustomFormatSettings& operator=(const ThxSpreadSheetCustomFormatSettings&) = delete;

  // The locale whose settings UpdateSettings takes: the invariant locale (127) here.
  virtual int GetLocaleID() const;
  // Copies Data, DateTimeSystem and Calendar (descendants add their own fields).
  virtual void Assign(const ThxSpreadSheetCustomFormatSettings& ASource);
  // Takes the current settings and the calendar table of the locale GetLocaleID names;
  // DateTimeSystem := dts1900.
  virtual void UpdateSettings();

  FormatSettings& Data() { return FData; }
  const FormatSettings& Data() const { return FData; }
  void SetData(const FormatSettings& AValue) { FData = AValue; }

  // The locale's calendar table (not owned; never nullptr).
  const hxCalendarTable* Calendar() const { return FCalendar; }
  void SetCalendar(const hxCalendarTable* AValue) { FCalendar = AValue; }

  ThxSpreadSheetDateTimeSystem DateTimeSystem() const { return FDateTimeSystem; }
  void SetDateTimeSystem(ThxSpreadSheetDateTimeSystem AValue) { FDateTimeSystem = AValue; }

private:
  FormatSettings FData;
  const hxCalendarTable* FCalendar = nullptr;
  ThxSpreadSheetDateTimeSystem FDateTimeSystem = dts1900;
};

// The settings used to read and write formulas: separators, operator texts, break characters.
class ThxSpreadSheetFormatSettings : public ThxSpreadSheetCustomFormatSettings {
public:
  ThxSpreadSheetFormatSettings();

  // Also copies ArraySeparator, BreakChars, CurrencyFormat, Operations and R1C1Reference when
  // ASource is a ThxSpreadSheetFormatSettings.
  void Assign(const ThxSpreadSheetCustomFormatSettings& ASource) override;
  // The inherited step, then CurrencyFormat := the currency string, ArraySeparator := ';',
  // R1C1Reference := false and InitializeOperations.
  void UpdateSettings() override;

  // Whether references to external workbooks are written out in full (false here).
  virtual bool ExpandExternalLinks() const;
  // The name of a worksheet function as stored (its default text), upper-cased.
  virtual QString GetFunctionName(const hxResourceString& AName) const;

  // Operations := the default texts (with ":" for opRange), then UpdateBreakChars.
  void InitializeOperations();
  // BreakChars := tab, LF, CR, $ " ! : ' ( ) { }, ArraySeparator, ListSeparator, then [ ] unless
  // R1C1Reference, then every one-character operation text in operation order.
  void UpdateBreakChars();

  // Separates the rows of an array constant.
  QChar ArraySeparator() const { return FArraySeparator; }
  void SetArraySeparator(QChar AValue) { FArraySeparator = AValue; }
  // The characters that end a name in formula text and force quoting of sheet names.
  const QString& BreakChars() const { return FBreakChars; }
  void SetBreakChars(const QString& AValue) { FBreakChars = AValue; }
  // The currency string by which a typed text is recognized as a currency value.
  const QString& CurrencyFormat() const { return FCurrencyFormat; }
  void SetCurrencyFormat(const QString& AValue) { FCurrencyFormat = AValue; }
  // The text of each formula operation.
  ThxSpreadSheetOperationStrings& Operations() { return FOperations; }
  const ThxSpreadSheetOperationStrings& Operations() const { return FOperations; }
  const QString& Operation(ThxSpreadSheetFormulaOperation AOperation) const { return FOperations[AOperation]; }
  void SetOperation(ThxSpreadSheetFormulaOperation AOperation, const QString& AText) { FOperations[AOperation] = AText; }
  // Formulas are read and written in R1C1 style. Setting it does not refresh BreakChars: call
  // UpdateBreakChars.
  bool R1C1Reference() const { return FR1C1Reference; }
  void SetR1C1Reference(bool AValue) { FR1C1Reference = AValue; }

  // Read from and written to Data.
  QChar DecimalSeparator() const { return Data().DecimalSeparator; }
  void SetDecimalSeparator(QChar AValue) { Data().DecimalSeparator = AValue; }
  QChar ListSeparator() const { return Data().ListSeparator; }
  void SetListSeparator(QChar AValue) { Data().ListSeparator = AValue; }

private:
  QChar FArraySeparator = u';';
  QString FBreakChars;
  QString FCurrencyFormat;
  ThxSpreadSheetOperationStrings FOperations;
  bool FR1C1Reference = false;
};

// The General way of writing a number as text: at most 10 digits in fixed notation, scientific
// ("0.#####E+00") for very large or very small magnitudes.
QString hxSpreadSheetFloatToGeneralText(const ThxSpreadSheetCustomFormatSettings& AFormatSettings, double AValue);
QString hxSpreadSheetFloatToGeneralText(const FormatSettings& AFormatSettings, double AValue);

// The text read as a floating-point number with the process-wide (user) settings, else as a
// date-time with the same settings.
bool hxSpreadSheetTryStrToNumeric(const QString& AText, double& AValue);

// ---------------------------------------------------------------------------------------------
// Object links

// Root of the model objects that links can refer to (sheets, defined names, ...). Polymorphic so
// that a link's object can be checked with dynamic_cast.
class ThxObject {
public:
  virtual ~ThxObject() = default;
};

// A counted reference to a model object that may be deleted while still referred to: the object
// calls ReleaseObject when it is destroyed, after which GetObject gives the invalid-object
// instance instead of a freed object. Hold links through Ref<IhxSpreadSheetObjectLink>.
class IhxSpreadSheetObjectLink {
public:
  virtual void AddRef() noexcept = 0;
  virtual void Release() noexcept = 0;
  virtual ThxObject* GetObject() const = 0;
  virtual void ReleaseObject() = 0;

protected:
  virtual ~IhxSpreadSheetObjectLink() = default;
};

class ThxSpreadSheetObjectLink : public IhxSpreadSheetObjectLink {
public:
  explicit ThxSpreadSheetObjectLink(ThxObject* AObject) : FObject(AObject) {}
  // A new link with its first reference held by the result.
  static Ref<IhxSpreadSheetObjectLink> Create(ThxObject* AObject);

  void AddRef() noexcept override { ++FRefCount; }
  void Release() noexcept override;  // frees the link at count zero
  ThxObject* GetObject() const override { return FObject; }
  // FObject := the invalid-object instance.
  void ReleaseObject() override;

  int RefCount() const { return FRefCount; }

protected:
  ~ThxSpreadSheetObjectLink() override = default;

private:
  ThxObject* FObject;  // not owned
  int FRefCount = 0;
};

// The one process-wide object that stands for every object deleted while references to it
// remained. It is also a link to itself: GetObject gives itself, ReleaseObject does nothing, and
// it is not counted.
class ThxSpreadSheetInvalidObject final : public ThxObject, public IhxSpreadSheetObjectLink {
public:
  static ThxSpreadSheetInvalidObject* Instance();
  // Stores the instance into AObject.
  static void AssignTo(ThxObject*& AObject);
  // AObject is the instance.
  static bool IsInvalid(const ThxObject* AObject);
  static bool IsInvalid(const IhxSpreadSheetObjectLink* ALink);
  // AObject is neither nullptr nor the instance.
  static bool IsLive(const ThxObject* AObject);

  void AddRef() noexcept override {}
  void Release() noexcept override {}
  ThxObject* GetObject() const override;
  void ReleaseObject() override {}

private:
  ThxSpreadSheetInvalidObject() = default;
  ~ThxSpreadSheetInvalidObject() override = default;
};
