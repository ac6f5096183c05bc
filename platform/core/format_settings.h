// Stands in for the platform's per-locale format settings record and locale reader: separators,
// currency string with its Windows-style order codes, date and time patterns (classic Windows
// picture strings such as "M/d/yyyy" and "h:mm:ss tt"), month and day names.
#pragma once

#include <QString>
#include <QStringList>
#include <array>

// Locale ids the engine names.
inline constexpr int LOCALE_INVARIANT = 127;
inline constexpr int LOCALE_ENGLISH_US = 1033;

struct FormatSettings {
  QChar DecimalSeparator = u'.';
  QChar ThousandSeparator = u',';
  QChar ListSeparator = u',';
  QChar DateSeparator = u'/';
  QChar TimeSeparator = u':';

  QString CurrencyString = QStringLiteral("$");  // the currency symbol
  int CurrencyFormat = 0;       // positive order 0..3: "$1", "1$", "$ 1", "1 $"
  int NegCurrFormat = 0;        // negative order 0..15, as the Windows LOCALE_INEGCURR codes
  int CurrencyDecimals = 2;

  QString ShortDateFormat = QStringLiteral("M/d/yyyy");
  QString LongDateFormat = QStringLiteral("dddd, MMMM d, yyyy");
  QString ShortTimeFormat = QStringLiteral("h:mm tt");
  QString LongTimeFormat = QStringLiteral("h:mm:ss tt");
  QString TimeAMString = QStringLiteral("AM");
  QString TimePMString = QStringLiteral("PM");

  std::array<QString, 12> ShortMonthNames;  // [0] = January
  std::array<QString, 12> LongMonthNames;
  std::array<QString, 7> ShortDayNames;     // [0] = Sunday
  std::array<QString, 7> LongDayNames;

  int TwoDigitYearCenturyWindow = 50;

  bool operator==(const FormatSettings&) const = default;
};

// The settings of a locale id: fixed tables for 127 (invariant) and 1033 (English, United States),
// others derived from the matching QLocale. Unknown ids give the 1033 settings.
FormatSettings hxGetLocaleFormatSettings(int lcid);
// The user's locale (QLocale::system()); the list separator is derived (";" when the decimal
// separator is ",", else ",").
FormatSettings hxGetUserFormatSettings();
// Locale id of the user's locale (0 when no LCID matches).
int hxGetUserLocaleId();
// Whether the locale id is known to the LCID table.
bool hxIsLocaleIdKnown(int lcid);
// BCP-47 style name ("de-DE") of a known locale id, else an empty string.
QString hxLocaleIdToName(int lcid);
// Locale id of a name ("de-DE", "de_DE"), 0 when unknown.
int hxLocaleNameToId(const QString& name);
