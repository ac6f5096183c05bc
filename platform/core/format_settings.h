// Stands in for the platform's per-locale format settings record and locale reader: separators,
// currency string with its Windows-style order codes, date and time patterns (classic Windows
// picture strings such as "M/d/yyyy" and "h:mm:ss tt"), month and day names.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

// Locale ids the engine names.
inline constexpr int LOCALE_INVARIANT = 127;
inline constexpr int LOCALE_ENGLISH_US = 1033;
inline constexpr int LOCALE_GERMAN = 1031;
inline constexpr int LOCALE_FRENCH = 1036;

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
  // A two-digit year read with these settings lands in the hundred years that end with this one
  // (1930 to 2029, as other spreadsheet programs read them); 0 leaves it to the sliding
  // TwoDigitYearCenturyWindow.
  int TwoDigitYearMax = 2029;

  bool operator==(const FormatSettings&) const = default;
};

// The settings of a locale id: fixed tables for 127 (invariant), 1033 (English, United States),
// 1031 (German) and 1036 (French), others derived from the matching QLocale (a locale Qt has no data
// of its own for takes its neighbour's). Unknown ids give the 1033 settings.
FormatSettings hxGetLocaleFormatSettings(int lcid);
// The user's locale (QLocale::system()); the list separator is derived (";" when the decimal
// separator is ",", else ","). The C (POSIX) locale gives the 1033 settings. They are read once and
// kept: any thread may read them at any time, without a lock. The reference stays valid until the
// program ends, also after hxRefreshUserFormatSettings.
const FormatSettings& hxGetUserFormatSettings();
// Reads the user's locale again, after the system told of a change; what hxGetUserFormatSettings
// gives from then on. Settings handed out before stay as they were.
void hxRefreshUserFormatSettings();
// Locale id of the user's locale (0 when no LCID matches); 1033 for the C (POSIX) locale, whose
// settings those are.
int hxGetUserLocaleId();
// Whether the locale id is known to the LCID table.
bool hxIsLocaleIdKnown(int lcid);
// BCP-47 style name ("de-DE") of a known locale id, else an empty string (the invariant locale's
// name is empty too).
QString hxLocaleIdToName(int lcid);
// Locale id of a name ("de-DE", "de_DE"), 0 when unknown.
int hxLocaleNameToId(const QString& name);
// Every locale id of the LCID table, ascending.
QList<int> hxGetKnownLocaleIds();

// Helpers of the derivation from QLocale, public so that their rules can be checked on their own.
//
// A QLocale date or time format (Qt syntax) as a Windows picture string: d dd ddd dddd, M MM MMM
// MMMM, yy yyyy, h hh (12-hour) H HH (24-hour), m mm, s ss, tt (AM/PM), literals in single quotes.
// Qt's "h" without an AM/PM marker is 24-hour and becomes "H"; the time zone ("t") and milliseconds
// ("z") have no picture letter and are dropped with the blanks and brackets around them; with
// AWidenYear a two-digit year becomes "yyyy" (short dates keep their century).
QString hxQtFormatToPicture(const QString& AQtFormat, bool AWidenYear = false);
// The Windows positive (0..3) and negative (0..15) currency order codes of a currency text as a
// locale writes 1 and -1 (or any amount): the position of ACurrency against the number, the blank
// between them, and the sign or the brackets. False when the texts show no known order.
bool hxCurrencyOrdersFromText(const QString& APositive, const QString& ANegative, const QString& ACurrency,
                              int& APositiveOrder, int& ANegativeOrder);
// A Windows date/time picture (the patterns of this record) in the classic pattern syntax where "t"
// and "tt" stand for the short and long time: the AM/PM letters "tt" become "AMPM" and "t" becomes
// "A/P"; everything else, quoted literals included, is kept.
QString hxPictureToClassicDateTimeFormat(const QString& APicture);
