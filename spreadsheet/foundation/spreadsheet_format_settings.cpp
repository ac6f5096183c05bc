/*
 * Loads the locale data with which value and formula text is read and written, converts between
 * numbers and text, and supplies the links through which deleted model objects stay referable.
 * UpdateSettings fills the locale record first; the formula level then derives its currency text,
 * operation texts and break characters from it. The break characters are a stored result: after a
 * change to a separator, an operation or the reference style they stay as they were until
 * UpdateBreakChars runs. Links to deleted objects share one invalid instance, recognized by its
 * address.
 */
#include "spreadsheet/foundation/spreadsheet_format_settings.h"

#include "platform/core/float_text.h"
#include "platform/core/format_float.h"

#include <cmath>

// ---------------------------------------------------------------------------------------------
// ThxSpreadSheetCustomFormatSettings

ThxSpreadSheetCustomFormatSettings::ThxSpreadSheetCustomFormatSettings()
{
  ThxSpreadSheetCustomFormatSettings::UpdateSettings();
}

int ThxSpreadSheetCustomFormatSettings::GetLocaleID() const
{
  return LOCALE_INVARIANT;
}

void ThxSpreadSheetCustomFormatSettings::Assign(const ThxSpreadSheetCustomFormatSettings& ASource)
{
  if (&ASource == this)
    return;
  FData = ASource.FData;
  FDateTimeSystem = ASource.FDateTimeSystem;
  FCalendar = ASource.FCalendar;
}

void ThxSpreadSheetCustomFormatSettings::UpdateSettings()
{
  const int ALocaleID = GetLocaleID();
  FData = hxGetLocaleFormatSettings(ALocaleID);
  FCalendar = &hxGetLocaleCalendarTable(ALocaleID);
  // A date system set earlier is lost here, so set DateTimeSystem after UpdateSettings.
  FDateTimeSystem = dts1900;
}

// ---------------------------------------------------------------------------------------------
// ThxSpreadSheetFormatSettings

ThxSpreadSheetFormatSettings::ThxSpreadSheetFormatSettings()
{
  ThxSpreadSheetFormatSettings::UpdateSettings();
}

void ThxSpreadSheetFormatSettings::Assign(const ThxSpreadSheetCustomFormatSettings& ASource)
{
  if (&ASource == this)
    return;
  ThxSpreadSheetCustomFormatSettings::Assign(ASource);
  // From a source of the base type just the inherited part is taken, and the fields below keep
  // their values.
  if (const auto* ASettings = dynamic_cast<const ThxSpreadSheetFormatSettings*>(&ASource)) {
    FArraySeparator = ASettings->FArraySeparator;
    FBreakChars = ASettings->FBreakChars;
    FCurrencyFormat = ASettings->FCurrencyFormat;
    FOperations = ASettings->FOperations;
    FR1C1Reference = ASettings->FR1C1Reference;
  }
}

void ThxSpreadSheetFormatSettings::UpdateSettings()
{
  ThxSpreadSheetCustomFormatSettings::UpdateSettings();
  FCurrencyFormat = Data().CurrencyString;
  FArraySeparator = u';';
  FR1C1Reference = false;
  // Must come last: the break characters are built from the list separator, array separator and
  // R1C1 flag set above.
  InitializeOperations();
}

bool ThxSpreadSheetFormatSettings::ExpandExternalLinks() const
{
  return false;
}

QString ThxSpreadSheetFormatSettings::GetFunctionName(const hxResourceString& AName) const
{
  return AName.Default.toUpper();
}

void ThxSpreadSheetFormatSettings::InitializeOperations()
{
  FOperations = hxSpreadSheetDefaultOperations;
  FOperations[opRange] = QStringLiteral(":");
  UpdateBreakChars();
}

void ThxSpreadSheetFormatSettings::UpdateBreakChars()
{
  QString AChars = QStringLiteral("\t\n\r$\"!:'(){}");
  AChars.append(FArraySeparator);
  AChars.append(ListSeparator());
  // In R1C1 style brackets belong to the reference itself, as in R[1]C[-2], so they must not end a
  // name.
  if (!FR1C1Reference)
    AChars.append(QStringLiteral("[]"));
  for (const QString& AOperation : FOperations)
    if (AOperation.size() == 1)
      AChars.append(AOperation);
  FBreakChars = AChars;
}

// ---------------------------------------------------------------------------------------------
// General number text

QString hxSpreadSheetFloatToGeneralText(const FormatSettings& AFormatSettings, double AValue)
{
  const double X = std::fabs(AValue);
  bool AScientific = X > 1E11 || (X > 0 && X < 1E-10);
  // Between 1E-10 and 1E-8 the length decides: 5E-9 gives 0.000000005, 11 characters, and stays
  // fixed; 1.5E-9 needs 12 and becomes 1.5E-09.
  if (!AScientific && X < 1E-8)
    AScientific = hxFormatFloat(QStringLiteral("0.############"), X, AFormatSettings).size() > 11;
  QString AFormat;
  if (AScientific)
    AFormat = QStringLiteral("0.#####E+00");
  else {
    // Integer digits use up the ten available: 1234.5678912 has L = 4, which leaves six decimals
    // and gives 1234.567891. With 11 digits the max keeps the count from going negative.
    const int L = static_cast<int>(hxFormatFloat(QStringLiteral("0"), X, AFormatSettings).size());
    AFormat = QStringLiteral("0.") + QString(std::max(0, 10 - L), u'#');
  }
  return hxFormatFloat(AFormat, AValue, AFormatSettings);
}

QString hxSpreadSheetFloatToGeneralText(const ThxSpreadSheetCustomFormatSettings& AFormatSettings, double AValue)
{
  return hxSpreadSheetFloatToGeneralText(AFormatSettings.Data(), AValue);
}

bool hxSpreadSheetTryStrToNumeric(const QString& AText, double& AValue)
{
  // The process-wide settings: the user's locale as it was when first needed.
  static const FormatSettings ASettings = hxGetUserFormatSettings();
  // Readers are tried in order, so a text that reads as a number is not tried as a date. AValue
  // keeps its old content on failure.
  double AResult = 0;
  // A date-time text may also be a time of day alone.
  if (hxTryStrToFloat(AText, ASettings, AResult) || hxTryReadDateTime(AText, ASettings, AResult) ||
      hxTryReadTime(AText, ASettings, AResult)) {
    AValue = AResult;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Object links

Ref<IhxSpreadSheetObjectLink> ThxSpreadSheetObjectLink::Create(ThxObject* AObject)
{
  return Ref<IhxSpreadSheetObjectLink>(new ThxSpreadSheetObjectLink(AObject));
}

void ThxSpreadSheetObjectLink::Release() noexcept
{
  // The count is a plain int, so one link must not be shared between threads without locking.
  if (--FRefCount == 0)
    delete this;
}

void ThxSpreadSheetObjectLink::ReleaseObject()
{
  FObject = ThxSpreadSheetInvalidObject::Instance();
}

ThxSpreadSheetInvalidObject* ThxSpreadSheetInvalidObject::Instance()
{
  static ThxSpreadSheetInvalidObject AInstance;
  return &AInstance;
}

void ThxSpreadSheetInvalidObject::AssignTo(ThxObject*& AObject)
{
  AObject = Instance();
}

bool ThxSpreadSheetInvalidObject::IsInvalid(const ThxObject* AObject)
{
  return AObject == Instance();
}

bool ThxSpreadSheetInvalidObject::IsInvalid(const IhxSpreadSheetObjectLink* ALink)
{
  // This recognizes the instance itself used as a link. An ordinary link whose object was released
  // is a different address; test its GetObject result instead.
  return ALink == static_cast<const IhxSpreadSheetObjectLink*>(Instance());
}

bool ThxSpreadSheetInvalidObject::IsLive(const ThxObject* AObject)
{
  return AObject != nullptr && !IsInvalid(AObject);
}

ThxObject* ThxSpreadSheetInvalidObject::GetObject() const
{
  return const_cast<ThxSpreadSheetInvalidObject*>(this);
}
