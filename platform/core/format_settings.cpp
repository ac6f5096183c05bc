// The locale reader: the LCID table, fixed settings for the locales whose values the engine and
// its tests rely on, and the derivation of every other locale from Qt's locale data.
#include "platform/core/format_settings.h"

#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// LCID table

struct LocaleIdEntry {
  // The key of the binary search in FindLocaleId. Names are in no order, so hxLocaleNameToId has
  // to scan for them.
  int Id;
  const char* Name;      // BCP-47 style name
  const char* Fallback;  // locale whose data stands in when Qt has none of its own, or nullptr
};

// Ascending by id. The fallbacks are the neighbours whose conventions the locale shares.
constexpr LocaleIdEntry kLocaleIds[] = {
    {127, "", nullptr},  // invariant
    {1025, "ar-SA", nullptr},
    {1026, "bg-BG", nullptr},
    {1027, "ca-ES", nullptr},
    {1028, "zh-TW", nullptr},
    {1029, "cs-CZ", nullptr},
    {1030, "da-DK", nullptr},
    {1031, "de-DE", nullptr},
    {1032, "el-GR", nullptr},
    {1033, "en-US", nullptr},
    {1034, "es-ES_tradnl", "es-ES"},
    {1035, "fi-FI", nullptr},
    {1036, "fr-FR", nullptr},
    {1037, "he-IL", nullptr},
    {1038, "hu-HU", nullptr},
    {1039, "is-IS", nullptr},
    {1040, "it-IT", nullptr},
    {1041, "ja-JP", nullptr},
    {1042, "ko-KR", nullptr},
    {1043, "nl-NL", nullptr},
    {1044, "nb-NO", nullptr},
    {1045, "pl-PL", nullptr},
    {1046, "pt-BR", nullptr},
    {1047, "rm-CH", "de-CH"},
    {1048, "ro-RO", nullptr},
    {1049, "ru-RU", nullptr},
    {1050, "hr-HR", nullptr},
    {1051, "sk-SK", nullptr},
    {1052, "sq-AL", nullptr},
    {1053, "sv-SE", nullptr},
    {1054, "th-TH", nullptr},
    {1055, "tr-TR", nullptr},
    {1056, "ur-PK", nullptr},
    {1057, "id-ID", nullptr},
    {1058, "uk-UA", nullptr},
    {1059, "be-BY", nullptr},
    {1060, "sl-SI", nullptr},
    {1061, "et-EE", nullptr},
    {1062, "lv-LV", nullptr},
    {1063, "lt-LT", nullptr},
    {1064, "tg-Cyrl-TJ", "ru-RU"},
    {1065, "fa-IR", nullptr},
    {1066, "vi-VN", nullptr},
    {1067, "hy-AM", nullptr},
    {1068, "az-Latn-AZ", nullptr},
    {1069, "eu-ES", nullptr},
    {1070, "hsb-DE", "de-DE"},
    {1071, "mk-MK", nullptr},
    {1072, "st-ZA", "en-ZA"},
    {1073, "ts-ZA", "en-ZA"},
    {1074, "tn-ZA", "en-ZA"},
    {1075, "ve-ZA", "en-ZA"},
    {1076, "xh-ZA", "en-ZA"},
    {1077, "zu-ZA", nullptr},
    {1078, "af-ZA", nullptr},
    {1079, "ka-GE", nullptr},
    {1080, "fo-FO", nullptr},
    {1081, "hi-IN", nullptr},
    {1082, "mt-MT", nullptr},
    {1083, "se-NO", "nb-NO"},
    {1086, "ms-MY", nullptr},
    {1087, "kk-KZ", nullptr},
    {1088, "ky-KG", nullptr},
    {1089, "sw-KE", nullptr},
    {1090, "tk-TM", nullptr},
    {1091, "uz-Latn-UZ", nullptr},
    {1092, "tt-RU", "ru-RU"},
    {1093, "bn-IN", nullptr},
    {1094, "pa-IN", nullptr},
    {1095, "gu-IN", nullptr},
    {1096, "or-IN", nullptr},
    {1097, "ta-IN", nullptr},
    {1098, "te-IN", nullptr},
    {1099, "kn-IN", nullptr},
    {1100, "ml-IN", nullptr},
    {1101, "as-IN", nullptr},
    {1102, "mr-IN", nullptr},
    {1103, "sa-IN", "hi-IN"},
    {1104, "mn-MN", nullptr},
    {1105, "bo-CN", nullptr},
    {1106, "cy-GB", nullptr},
    {1107, "km-KH", nullptr},
    {1108, "lo-LA", nullptr},
    {1109, "my-MM", nullptr},
    {1110, "gl-ES", nullptr},
    {1111, "kok-IN", "hi-IN"},
    {1115, "si-LK", nullptr},
    {1118, "am-ET", nullptr},
    {1121, "ne-NP", nullptr},
    {1122, "fy-NL", "nl-NL"},
    {1123, "ps-AF", nullptr},
    {1124, "fil-PH", nullptr},
    {1130, "yo-NG", nullptr},
    {1133, "ba-RU", "ru-RU"},
    {1134, "lb-LU", nullptr},
    {1135, "kl-GL", "da-DK"},
    {1136, "ig-NG", nullptr},
    {1150, "br-FR", "fr-FR"},
    {1152, "ug-CN", nullptr},
    {1153, "mi-NZ", "en-NZ"},
    {1154, "oc-FR", "fr-FR"},
    {1155, "co-FR", "fr-FR"},
    {1156, "gsw-FR", "fr-FR"},
    {1157, "sah-RU", "ru-RU"},
    {1159, "rw-RW", nullptr},
    {1160, "wo-SN", "fr-SN"},
    {1169, "gd-GB", "en-GB"},
    {2049, "ar-IQ", nullptr},
    {2051, "ca-ES-valencia", "ca-ES"},
    {2052, "zh-CN", nullptr},
    {2055, "de-CH", nullptr},
    {2057, "en-GB", nullptr},
    {2058, "es-MX", nullptr},
    {2060, "fr-BE", nullptr},
    {2064, "it-CH", nullptr},
    {2067, "nl-BE", nullptr},
    {2068, "nn-NO", nullptr},
    {2070, "pt-PT", nullptr},
    {2072, "ro-MD", nullptr},
    {2073, "ru-MD", nullptr},
    {2077, "sv-FI", nullptr},
    {2092, "az-Cyrl-AZ", nullptr},
    {2094, "dsb-DE", "de-DE"},
    {2107, "se-SE", "sv-SE"},
    {2108, "ga-IE", nullptr},
    {2110, "ms-BN", nullptr},
    {2115, "uz-Cyrl-UZ", nullptr},
    {2117, "bn-BD", nullptr},
    {3073, "ar-EG", nullptr},
    {3076, "zh-HK", nullptr},
    {3079, "de-AT", nullptr},
    {3081, "en-AU", nullptr},
    {3082, "es-ES", nullptr},
    {3084, "fr-CA", nullptr},
    {3131, "se-FI", "fi-FI"},
    {4097, "ar-LY", nullptr},
    {4100, "zh-SG", nullptr},
    {4103, "de-LU", nullptr},
    {4105, "en-CA", nullptr},
    {4106, "es-GT", nullptr},
    {4108, "fr-CH", nullptr},
    {4122, "hr-BA", nullptr},
    {4155, "smj-NO", "nb-NO"},
    {5121, "ar-DZ", nullptr},
    {5124, "zh-MO", nullptr},
    {5127, "de-LI", nullptr},
    {5129, "en-NZ", nullptr},
    {5130, "es-CR", nullptr},
    {5132, "fr-LU", nullptr},
    {5146, "bs-Latn-BA", nullptr},
    {5179, "smj-SE", "sv-SE"},
    {6145, "ar-MA", nullptr},
    {6153, "en-IE", nullptr},
    {6154, "es-PA", nullptr},
    {6156, "fr-MC", nullptr},
    {6203, "sma-NO", "nb-NO"},
    {7169, "ar-TN", nullptr},
    {7177, "en-ZA", nullptr},
    {7178, "es-DO", nullptr},
    {7227, "sma-SE", "sv-SE"},
    {8193, "ar-OM", nullptr},
    {8201, "en-JM", nullptr},
    {8202, "es-VE", nullptr},
    {8251, "sms-FI", "fi-FI"},
    {9217, "ar-YE", nullptr},
    {9226, "es-CO", nullptr},
    {9242, "sr-Latn-RS", nullptr},
    {9275, "smn-FI", "fi-FI"},
    {10241, "ar-SY", nullptr},
    {10249, "en-BZ", nullptr},
    {10250, "es-PE", nullptr},
    {10266, "sr-Cyrl-RS", nullptr},
    {11265, "ar-JO", nullptr},
    {11273, "en-TT", nullptr},
    {11274, "es-AR", nullptr},
    {12289, "ar-LB", nullptr},
    {12297, "en-ZW", nullptr},
    {12298, "es-EC", nullptr},
    {13313, "ar-KW", nullptr},
    {13321, "en-PH", nullptr},
    {13322, "es-CL", nullptr},
    {14337, "ar-AE", nullptr},
    {14346, "es-UY", nullptr},
    {15361, "ar-BH", nullptr},
    {15370, "es-PY", nullptr},
    {16385, "ar-QA", nullptr},
    {16393, "en-IN", nullptr},
    {16394, "es-BO", nullptr},
    {17417, "en-MY", nullptr},
    {17418, "es-SV", nullptr},
    {18441, "en-SG", nullptr},
    {18442, "es-HN", nullptr},
    {19466, "es-NI", nullptr},
    {20490, "es-PR", nullptr},
    {21514, "es-US", nullptr},
};

// The binary search relies on the ascending ids: a row put in the wrong place can make itself or
// its neighbours unfindable. The result points into the static table and stays valid for the whole
// run.
const LocaleIdEntry* FindLocaleId(int lcid)
{
  // Gives the first row whose id is not below lcid, which need not be a match: 1084 stops at the
  // row of 1086, and an id above the last row gives the end. Hence both tests in the return below,
  // the end test first because the end must not be dereferenced.
  const auto it = std::lower_bound(std::begin(kLocaleIds), std::end(kLocaleIds), lcid,
                                   [](const LocaleIdEntry& e, int id) { return e.Id < id; });
  return it != std::end(kLocaleIds) && it->Id == lcid ? it : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Fixed settings

FormatSettings EnglishUnitedStates()
{
  FormatSettings s;  // the record's defaults are the en-US values
  s.DecimalSeparator = u'.';
  s.ThousandSeparator = u',';
  s.ListSeparator = u',';
  s.DateSeparator = u'/';
  s.TimeSeparator = u':';
  s.CurrencyString = QStringLiteral("$");
  // The order codes here and in the other records are the values of the two tables in
  // hxCurrencyOrdersFromText; 0 is "CP", the currency directly before the number.
  s.CurrencyFormat = 0;  // $1
  s.NegCurrFormat = 0;   // ($1)
  s.CurrencyDecimals = 2;
  s.ShortDateFormat = QStringLiteral("M/d/yyyy");
  s.LongDateFormat = QStringLiteral("dddd, MMMM d, yyyy");
  s.ShortTimeFormat = QStringLiteral("h:mm tt");
  s.LongTimeFormat = QStringLiteral("h:mm:ss tt");
  s.TimeAMString = QStringLiteral("AM");
  s.TimePMString = QStringLiteral("PM");
  s.LongMonthNames = {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
                      QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
                      QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
                      QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
  s.ShortMonthNames = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
                       QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
                       QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
  // Day names start with Sunday in every record, and DeriveFromLocale fills its arrays in the same
  // order.
  s.LongDayNames = {QStringLiteral("Sunday"),   QStringLiteral("Monday"), QStringLiteral("Tuesday"),
                    QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
                    QStringLiteral("Saturday")};
  s.ShortDayNames = {QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                     QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat")};
  return s;
}

// Starts from the US record, so the separators, the month and day names and the AM/PM texts are
// inherited; a change to those in EnglishUnitedStates also changes this record.
FormatSettings Invariant()
{
  FormatSettings s = EnglishUnitedStates();
  s.CurrencyString = QString(QChar(0x00A4));  // the generic currency sign
  s.CurrencyFormat = 0;
  s.NegCurrFormat = 0;
  s.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
  s.LongDateFormat = QStringLiteral("dddd, dd MMMM yyyy");
  s.ShortTimeFormat = QStringLiteral("HH:mm");
  s.LongTimeFormat = QStringLiteral("HH:mm:ss");
  return s;
}

FormatSettings German()
{
  // Built from the record's defaults, which are the US values, so a field left out here would
  // silently stay American.
  FormatSettings s;
  s.DecimalSeparator = u',';
  s.ThousandSeparator = u'.';
  s.ListSeparator = u';';
  s.DateSeparator = u'.';
  s.TimeSeparator = u':';
  s.CurrencyString = QStringLiteral("\u20AC");
  s.CurrencyFormat = 3;  // 1 €
  s.NegCurrFormat = 8;   // -1 €
  s.CurrencyDecimals = 2;
  s.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
  s.LongDateFormat = QStringLiteral("dddd, d. MMMM yyyy");
  s.ShortTimeFormat = QStringLiteral("HH:mm");
  s.LongTimeFormat = QStringLiteral("HH:mm:ss");
  // Cleared on purpose: the defaults carry the US markers, while the time pictures above use the
  // 24-hour "HH" and have no "tt".
  s.TimeAMString = QString();
  s.TimePMString = QString();
  s.LongMonthNames = {QStringLiteral("Januar"),  QStringLiteral("Februar"),   QStringLiteral("M\u00E4rz"),
                      QStringLiteral("April"),   QStringLiteral("Mai"),       QStringLiteral("Juni"),
                      QStringLiteral("Juli"),    QStringLiteral("August"),    QStringLiteral("September"),
                      QStringLiteral("Oktober"), QStringLiteral("November"),  QStringLiteral("Dezember")};
  s.ShortMonthNames = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mrz"), QStringLiteral("Apr"),
                       QStringLiteral("Mai"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
                       QStringLiteral("Sep"), QStringLiteral("Okt"), QStringLiteral("Nov"), QStringLiteral("Dez")};
  s.LongDayNames = {QStringLiteral("Sonntag"),    QStringLiteral("Montag"),  QStringLiteral("Dienstag"),
                    QStringLiteral("Mittwoch"),   QStringLiteral("Donnerstag"), QStringLiteral("Freitag"),
                    QStringLiteral("Samstag")};
  s.ShortDayNames = {QStringLiteral("So"), QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"),
                     QStringLiteral("Do"), QStringLiteral("Fr"), QStringLiteral("Sa")};
  return s;
}

FormatSettings French()
{
  FormatSettings s;
  s.DecimalSeparator = u',';
  s.ThousandSeparator = QChar(0x00A0);  // no-break space
  s.ListSeparator = u';';
  s.DateSeparator = u'/';
  s.TimeSeparator = u':';
  s.CurrencyString = QStringLiteral("\u20AC");
  s.CurrencyFormat = 3;  // 1 €
  s.NegCurrFormat = 8;   // -1 €
  s.CurrencyDecimals = 2;
  s.ShortDateFormat = QStringLiteral("dd/MM/yyyy");
  s.LongDateFormat = QStringLiteral("dddd d MMMM yyyy");
  s.ShortTimeFormat = QStringLiteral("HH:mm");
  s.LongTimeFormat = QStringLiteral("HH:mm:ss");
  s.TimeAMString = QString();
  s.TimePMString = QString();
  s.LongMonthNames = {QStringLiteral("janvier"), QStringLiteral("f\u00E9vrier"), QStringLiteral("mars"),
                      QStringLiteral("avril"),   QStringLiteral("mai"),          QStringLiteral("juin"),
                      QStringLiteral("juillet"), QStringLiteral("ao\u00FBt"),    QStringLiteral("septembre"),
                      QStringLiteral("octobre"), QStringLiteral("novembre"),     QStringLiteral("d\u00E9cembre")};
  s.ShortMonthNames = {QStringLiteral("janv."), QStringLiteral("f\u00E9vr."), QStringLiteral("mars"),
                       QStringLiteral("avr."),  QStringLiteral("mai"),        QStringLiteral("juin"),
                       QStringLiteral("juil."), QStringLiteral("ao\u00FBt"),  QStringLiteral("sept."),
                       QStringLiteral("oct."),  QStringLiteral("nov."),       QStringLiteral("d\u00E9c.")};
  s.LongDayNames = {QStringLiteral("dimanche"), QStringLiteral("lundi"),    QStringLiteral("mardi"),
                    QStringLiteral("mercredi"), QStringLiteral("jeudi"),    QStringLiteral("vendredi"),
                    QStringLiteral("samedi")};
  s.ShortDayNames = {QStringLiteral("dim."), QStringLiteral("lun."), QStringLiteral("mar."), QStringLiteral("mer."),
                     QStringLiteral("jeu."), QStringLiteral("ven."), QStringLiteral("sam.")};
  return s;
}

// Made once: number format parsers ask for these settings every time they are built.
const FormatSettings* FixedSettings(int lcid)
{
  // Function statics are initialised once, even with several threads calling, and live to the end
  // of the program. The pointers returned can therefore be read without a lock.
  static const FormatSettings invariant = Invariant(), english = EnglishUnitedStates(), german = German(),
                              french = French();
  switch (lcid) {
  case LOCALE_INVARIANT: return &invariant;
  case LOCALE_ENGLISH_US: return &english;
  case LOCALE_GERMAN: return &german;
  case LOCALE_FRENCH: return &french;
  // Null sends hxGetLocaleFormatSettings on to the id table and the Qt derivation.
  default: return nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Derivation from QLocale

bool IsFormatChar(QChar c) { return c.category() == QChar::Other_Format; }

// Drops invisible characters such as the left-to-right mark U+200E, which Qt's data can put around
// signs and separators. Without this, taking the first character of a separator could pick the
// mark instead of the visible sign.
QString WithoutFormatChars(const QString& s)
{
  QString r;
  r.reserve(s.size());
  for (QChar c : s)
    if (!IsFormatChar(c)) r += c;
  return r;
}

// The first separator of a picture: the first character outside quotes that is neither a letter
// nor a blank, after the first field whose letter is in AFields.
std::optional<QChar> FirstSeparator(const QString& picture, const QString& fields)
{
  // In "dd.MM.yyyy" the first 'd' sets seenField and the '.' is returned. Punctuation before the
  // first field is passed over, and so is everything within quotes. A picture such as "HH 'h' mm"
  // has no separator, and the caller's default applies.
  bool seenField = false, quoted = false;
  for (QChar c : picture) {
    if (c == u'\'') {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (fields.contains(c)) {
      seenField = true;
      continue;
    }
    if (seenField && !c.isLetter() && !c.isSpace()) return c;
  }
  return std::nullopt;
}

// The list separator that a locale without one of its own takes.
QChar DerivedListSeparator(QChar decimalSeparator) { return decimalSeparator == u',' ? u';' : u','; }

// Whether Qt's data for the locale is its own: the language is the one asked for and the month
// names are real names rather than the root placeholders "M01" ...
bool HasOwnData(const QLocale& locale, const QString& name)
{
  // QLocale falls back to the C locale for a name it cannot resolve, so C means that nothing was
  // found.
  if (locale.language() == QLocale::C) return false;
  // The part before the first hyphen: "hsb-DE" gives "hsb". Territory and script are not compared,
  // so data of the same language for another territory still counts as its own.
  const QString language = name.section(u'-', 0, 0);
  if (QLocale::languageToCode(locale.language()).compare(language, Qt::CaseInsensitive) != 0) return false;
  return locale.standaloneMonthName(1, QLocale::LongFormat) != QLatin1String("M01");
}

// Fills a record from Qt's data. The order of the steps matters: the list separator is chosen from
// the decimal separator, the date and time separators are searched for in the converted pictures,
// and the currency orders and decimals are read off sample amounts that are written with the
// chosen currency text.
FormatSettings DeriveFromLocale(const QLocale& locale)
{
  FormatSettings s;
  const QChar latinZero = u'0';
  // True for a locale whose zero is, for instance, the Arabic-Indic U+0660.
  const bool nativeDigits = !locale.zeroDigit().isEmpty() && locale.zeroDigit().at(0) != latinZero;
  // The engine writes Latin digits; a locale with native digits takes the Latin separators with them.
  const QString decimal = WithoutFormatChars(locale.decimalPoint());
  // Both separator fields hold a single character, so only the first visible one is taken below;
  // an empty text gives the default instead.
  const QString group = WithoutFormatChars(locale.groupSeparator());
  s.DecimalSeparator = nativeDigits || decimal.isEmpty() ? QChar(u'.') : decimal.at(0);
  s.ThousandSeparator = nativeDigits || group.isEmpty() ? QChar(u',') : group.at(0);
  // Reads the field set two lines above. A decimal comma gives ';', because a ',' between list
  // items could not be told from the decimal sign in "1,5,2".
  s.ListSeparator = DerivedListSeparator(s.DecimalSeparator);

  // Only the short date widens its year: "dd.MM.yy" becomes "dd.MM.yyyy", while a two-digit year
  // in the long date would stay "yy".
  s.ShortDateFormat = hxQtFormatToPicture(locale.dateFormat(QLocale::ShortFormat), true);
  s.LongDateFormat = hxQtFormatToPicture(locale.dateFormat(QLocale::LongFormat));
  s.ShortTimeFormat = hxQtFormatToPicture(locale.timeFormat(QLocale::ShortFormat));
  s.LongTimeFormat = hxQtFormatToPicture(locale.timeFormat(QLocale::LongFormat));
  // Searches the finished picture rather than Qt's format, since there the words that are not
  // fields are already quoted and cannot be mistaken for separators or fields.
  s.DateSeparator = FirstSeparator(s.ShortDateFormat, QStringLiteral("dMy")).value_or(u'/');
  s.TimeSeparator = FirstSeparator(s.ShortTimeFormat, QStringLiteral("hH")).value_or(u':');
  s.TimeAMString = locale.amText();
  s.TimePMString = locale.pmText();

  s.CurrencyString = locale.currencySymbol(QLocale::CurrencySymbol);
  // With no symbol the ISO code is used, so the samples below contain a currency text that can be
  // found again.
  if (s.CurrencyString.isEmpty()) s.CurrencyString = locale.currencySymbol(QLocale::CurrencyIsoCode);
  // The samples have a thousands group, a fraction and a sign, so one pair shows the place of the
  // currency, of the minus and of the decimals. The currency text is passed in explicitly so that
  // hxCurrencyOrdersFromText can look for exactly the same text.
  const QString positive = locale.toCurrencyString(1234.5, s.CurrencyString);
  const QString negative = locale.toCurrencyString(-1234.5, s.CurrencyString);
  // On failure the call leaves both fields as they were, so they are set here: 0 is "CP" and 1 is
  // "-CP", that is $1 and -$1.
  if (!hxCurrencyOrdersFromText(positive, negative, s.CurrencyString, s.CurrencyFormat, s.NegCurrFormat)) {
    s.CurrencyFormat = 0;
    s.NegCurrFormat = 1;
  }
  // The decimals are the digits behind the locale's decimal separator in the sample.
  s.CurrencyDecimals = 0;
  // Searches for the locale's own decimal sign, not s.DecimalSeparator, which may have been
  // replaced by '.' for native digits. In "1.234,50 €" the ',' is followed by two digits and the
  // blank ends the count, giving 2; a sample without the sign leaves 0.
  const int point = positive.lastIndexOf(locale.decimalPoint());
  if (point >= 0)
    for (qsizetype i = point + locale.decimalPoint().size(); i < positive.size() && positive.at(i).isDigit(); ++i)
      ++s.CurrencyDecimals;

  // The standalone names are the forms for a name on its own; in some languages they differ from
  // the form used beside a day number. The arrays count from 0, Qt's months from 1.
  for (int m = 0; m < 12; ++m) {
    s.LongMonthNames[m] = locale.standaloneMonthName(m + 1, QLocale::LongFormat);
    s.ShortMonthNames[m] = locale.standaloneMonthName(m + 1, QLocale::ShortFormat);
  }
  // Slot 0 is Sunday and asks Qt for day 7; slots 1 to 6 are Monday to Saturday under the same
  // numbers in Qt.
  for (int d = 0; d < 7; ++d) {
    const int qtDay = d == 0 ? 7 : d;  // Qt counts Monday = 1 .. Sunday = 7
    s.LongDayNames[d] = locale.standaloneDayName(qtDay, QLocale::LongFormat);
    s.ShortDayNames[d] = locale.standaloneDayName(qtDay, QLocale::ShortFormat);
  }
  return s;
}

FormatSettings DeriveFromEntry(const LocaleIdEntry& entry)
{
  const QString name = QString::fromLatin1(entry.Name);
  const QLocale locale(name);
  // The locale's own data wins even when a fallback is named, so "hsb-DE" takes the "de-DE"
  // conventions only while Qt has no data for it. Without a fallback, whatever Qt resolved is
  // used. The fallback itself is not checked, so its name in the table must be one that Qt knows.
  if (HasOwnData(locale, name) || !entry.Fallback) return DeriveFromLocale(locale);
  return DeriveFromLocale(QLocale(QString::fromLatin1(entry.Fallback)));
}

}  // namespace

// -----------------------------------------------------------------------------------------------

QString hxQtFormatToPicture(const QString& AQtFormat, bool AWidenYear)
{
  // Invisible marks go first, since one between two equal letters would split a field into two
  // runs. The loop below then handles one quoted literal, word or run of equal characters at a
  // time and appends its translation to out: "h:mm AP" becomes "h:mm tt", and "HH:mm:ss (t)"
  // becomes "HH:mm:ss".
  const QString format = WithoutFormatChars(AQtFormat);
  const auto isField = [](QChar c) { return c.unicode() < 128 && QStringLiteral("dMyhHmsAaBtz").contains(c); };
  // Qt's "h" is twelve-hour only next to an AM/PM marker ("A", "a", or the day period "B", which
  // Qt writes as a letter and the picture takes as AM/PM).
  bool twelveHour = false;
  {
    // The whole format is scanned before translating, because the marker often stands after the
    // hour, as in "h:mm AP". Letters inside quotes do not count, so a quoted word with an 'a'
    // leaves the clock at 24 hours.
    bool quoted = false;
    for (QChar c : format) {
      if (c == u'\'') quoted = !quoted;
      else if (!quoted && (c == u'A' || c == u'a' || c == u'B')) twelveHour = true;
    }
  }

  QString out;
  bool skipClosing = false;  // after a dropped field: its closing bracket and blanks go too
  const auto dropField = [&] {
    // What leads up to a dropped field goes with it: for "ss.zzz" the '.' is cut off again, and
    // for "ss (t)" the bracket and the blank before it.
    static const QString kOpeners = QStringLiteral("([.,:");
    while (!out.isEmpty() && (out.back().isSpace() || kOpeners.contains(out.back()))) out.chop(1);
    skipClosing = true;
  };
  qsizetype i = 0;
  while (i < format.size()) {
    const QChar c = format.at(i);
    // The length of the run is the width of the field: "dddd" is one field of width 4. Branches
    // that end in continue advance i themselves; the others leave it to the step at the loop's
    // end.
    qsizetype run = 1;
    while (i + run < format.size() && format.at(i + run) == c) ++run;

    // Passes over closing brackets and blanks until something else comes.
    if (skipClosing) {
      if (c == u')' || c == u']' || c.isSpace()) {
        ++i;
        continue;
      }
      skipClosing = false;
      // Puts back one blank where the skipped text separated two parts: "HH:mm t 'x'" gives "HH:mm
      // 'x'" and not "HH:mm'x'". Punctuation joins directly, and nothing is added at the start of
      // the picture.
      if (!out.isEmpty() && (c.isLetterOrNumber() || c == u'\'')) out += u' ';
    }

    if (c == u'\'') {
      // A quoted literal ('' is a quote character), copied with its quotes.
      qsizetype j = i + 1;
      // Collects up to the closing quote, keeping inner quotes doubled, so 'o''clock' comes out
      // unchanged. If the closing quote is missing, the literal runs to the end of the format and
      // is closed there.
      QString literal;
      while (j < format.size()) {
        if (format.at(j) == u'\'') {
          if (j + 1 < format.size() && format.at(j + 1) == u'\'') {
            literal += QStringLiteral("''");
            j += 2;
            continue;
          }
          break;
        }
        literal += format.at(j++);
      }
      if (literal.isEmpty() && j == i + 1) out += QStringLiteral("''");  // '' outside a literal
      else out += u'\'' + literal + u'\'';
      i = j + 1;
      continue;
    }

    // Quoting keeps plain text from being read as fields: "yyyy年M月d日" becomes "yyyy'年'M'月'd'日'". A
    // word ends at the first field letter, which the next turn of the loop then treats as a field.
    if ((c.isLetter() || c.isMark()) && !isField(c)) {
      // Words that are no fields: one quoted literal (combining marks stay with their letters).
      qsizetype j = i;
      while (j < format.size() && (format.at(j).isLetter() || format.at(j).isMark()) && !isField(format.at(j))) ++j;
      out += u'\'' + format.mid(i, j - i) + u'\'';
      i = j;
      continue;
    }

    switch (c.unicode()) {
    // Each run is consumed whole but written at most four wide for day and month, and two wide for
    // hour, minute and second.
    case u'd': out += QString(std::min<qsizetype>(run, 4), u'd'); break;
    case u'M': out += QString(std::min<qsizetype>(run, 4), u'M'); break;
    // Three or more letters give the four-digit year; shorter runs do so only when AWidenYear is
    // set.
    case u'y': out += run >= 3 || AWidenYear ? QStringLiteral("yyyy") : QStringLiteral("yy"); break;
    // Without an AM/PM marker Qt's "h" counts to 23, so "h:mm" must become "H:mm" or the afternoon
    // would show as morning. A capital 'H' stays 24-hour even beside a marker.
    case u'h': out += QString(std::min<qsizetype>(run, 2), twelveHour ? u'h' : u'H'); break;
    case u'H': out += QString(std::min<qsizetype>(run, 2), u'H'); break;
    case u'm': out += QString(std::min<qsizetype>(run, 2), u'm'); break;
    case u's': out += QString(std::min<qsizetype>(run, 2), u's'); break;
    case u'A':
    case u'a':
      // "AP", "ap", "A" and "a" are Qt's AM/PM markers.
      out += QStringLiteral("tt");
      // Steps over the 'P' as well when there is one, so that "AP" gives a single "tt" and the 'P'
      // is not quoted as a word. The continue is needed because the step by run would count only
      // the 'A'.
      i += i + 1 < format.size() && (format.at(i + 1) == u'P' || format.at(i + 1) == u'p') ? 2 : 1;
      continue;
    case u'B':
      // The whole run gives one marker, whatever its length.
      out += QStringLiteral("tt");
      break;
    case u't':
    case u'z':
      // Time zone and fractions of a second are left out of the picture. With nothing written yet
      // there is nothing to cut, but the blank behind the field still has to go: "t HH:mm" gives
      // "HH:mm".
      if (out.isEmpty()) skipClosing = true;
      else dropField();
      break;
    default:
      // Punctuation, blanks and digits are copied as they stand.
      out += QString(run, c);
      break;
    }
    i += run;
  }
  return out.trimmed();
}

bool hxCurrencyOrdersFromText(const QString& APositive, const QString& ANegative, const QString& ACurrency,
                              int& APositiveOrder, int& ANegativeOrder)
{
  // Reduces a text to its shape: C currency, P number, "-" sign, brackets and one blank for any
  // run of blanks.
  const auto shape = [&](const QString& text) {
    QString s;
    // An empty text must not be searched for: indexOf would find it at position 0, and adding its
    // size of 0 to i would keep the loop there forever. With -1 the position never matches.
    const qsizetype at = ACurrency.isEmpty() ? -1 : text.indexOf(ACurrency);
    for (qsizetype i = 0; i < text.size();) {
      if (i == at) {
        // The currency counts as one unit before its characters are looked at. In "kr. 1.234,50"
        // the '.' of "kr." would otherwise be taken as part of a number; this way the shape is "C
        // P".
        s += u'C';
        i += ACurrency.size();
        continue;
      }
      const QChar c = text.at(i++);
      // Direction marks beside a minus sign would otherwise fall through to 'C' and spoil the
      // shape.
      if (IsFormatChar(c)) continue;
      // A blank between digits groups them ("1 234,50"): part of the number.
      if (c.isSpace() && !s.isEmpty() && s.back() == u'P' && i < text.size() && text.at(i).isDigit()) continue;
      // Native digits count as digits here, as do the grouping and decimal signs, so "-1.234,50 €"
      // reduces to "-P C" and "($1,234.50)" to "(CP)".
      QChar t;
      if (c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F)) t = u' ';
      else if (c == u'-' || c == QChar(0x2212)) t = u'-';
      else if (c == u'(' || c == u')') t = c;
      else if (c.isDigit() || c == u'.' || c == u',' || c == u'\'' || c == QChar(0x2019) || c == QChar(0x066B) ||
               c == QChar(0x066C))
        t = u'P';
      else t = u'C';  // a currency written differently from ACurrency
      // Runs of number, currency or blank shrink to one letter. Signs and brackets are not merged,
      // so a doubled minus matches no entry below.
      if (!s.isEmpty() && s.back() == t && (t == u'P' || t == u'C' || t == u' ')) continue;
      s += t;
    }
    return s.trimmed();
  };

  const QString pos = shape(APositive);
  // The values are the codes stored in CurrencyFormat and NegCurrFormat. The shape "P C" is 3 and
  // "-P C" is 8, the same pair that the German and French records set by hand.
  static const QHash<QString, int> kPositive = {{"CP", 0}, {"PC", 1}, {"C P", 2}, {"P C", 3}};
  static const QHash<QString, int> kNegative = {
      {"(CP)", 0}, {"-CP", 1},  {"C-P", 2},   {"CP-", 3},    {"(PC)", 4},    {"-PC", 5},
      {"P-C", 6},  {"PC-", 7},  {"-P C", 8},  {"-C P", 9},   {"P C-", 10},   {"C P-", 11},
      {"C -P", 12}, {"P- C", 13}, {"(C P)", 14}, {"(P C)", 15}};
  const auto p = kPositive.constFind(pos);
  if (p == kPositive.constEnd()) return false;
  QString neg = shape(ANegative);
  // A blank between sign and currency ("- C P") or inside brackets next to them is not an order of
  // its own: the closest order keeps the blank between currency and number.
  neg.replace(QStringLiteral("( "), QStringLiteral("(")).replace(QStringLiteral(" )"), QStringLiteral(")"));
  // Removes the blank after a leading minus: "- C P" becomes "-C P", which is order 9.
  if (neg.startsWith(QLatin1String("- "))) neg.remove(1, 1);
  // The same at the other end: "P C -" becomes "P C-", which is order 10.
  if (neg.endsWith(QLatin1String(" -"))) neg.remove(neg.size() - 2, 1);
  const auto n = kNegative.constFind(neg);
  if (n == kNegative.constEnd()) return false;
  // Written only after both shapes were found, so a false result leaves the caller's values
  // untouched.
  APositiveOrder = *p;
  ANegativeOrder = *n;
  return true;
}

QString hxPictureToClassicDateTimeFormat(const QString& APicture)
{
  // Copies the picture and rewrites only the unquoted AM/PM marker: "h:mm tt" becomes "h:mm AMPM",
  // while a single 't' becomes "A/P". Quoted text keeps its letters and its quotes.
  QString out;
  QChar quote;  // the quote character of the literal being copied, or none
  for (qsizetype i = 0; i < APicture.size(); ++i) {
    const QChar c = APicture.at(i);
    // Only the character that opened a literal closes it, so an apostrophe between double quotes
    // is plain text.
    if (quote.isNull() && (c == u'\'' || c == u'"')) quote = c;
    else if (c == quote) quote = QChar();
    if (!quote.isNull() || c != u't') {
      out += c;
      continue;
    }
    if (i + 1 < APicture.size() && APicture.at(i + 1) == u't') {
      // Three or more 't' in a row still give one "AMPM"; the loop below takes up the rest of the
      // run.
      out += QStringLiteral("AMPM");
      while (i + 1 < APicture.size() && APicture.at(i + 1) == u't') ++i;
    } else {
      out += QStringLiteral("A/P");
    }
  }
  return out;
}

FormatSettings hxGetLocaleFormatSettings(int lcid)
{
  // The fixed records come first and need no lock, and for these ids Qt's data is never asked.
  if (const FormatSettings* fixed = FixedSettings(lcid)) return *fixed;
  const LocaleIdEntry* entry = FindLocaleId(lcid);
  // An unknown id gets the US settings rather than an error and is not cached, so the cache cannot
  // outgrow the table. A caller that must tell the cases apart asks hxIsLocaleIdKnown.
  if (!entry) return *FixedSettings(LOCALE_ENGLISH_US);

  static QMutex mutex;
  static QHash<int, FormatSettings> cache;
  // Held through the derivation too: a second thread asking for the same id waits and then finds
  // the entry. The result is copied out before the lock is released, so later inserts that move
  // the cache's entries cannot disturb it.
  QMutexLocker lock(&mutex);
  const auto it = cache.constFind(lcid);
  if (it != cache.constEnd()) return *it;
  return *cache.insert(lcid, DeriveFromEntry(*entry));
}

namespace {

// Asks the system afresh on each call; keeping the result and comparing it with the last one is
// the job of Publish.
FormatSettings ReadUserFormatSettings()
{
  const QLocale system = QLocale::system();
  // The C (POSIX) locale has no conventions of its own.
  if (system.language() == QLocale::C) return *FixedSettings(LOCALE_ENGLISH_US);
  return DeriveFromLocale(system);
}

// The user's settings as last read. Readers take the current ones with one atomic load; each reading
// is kept to the end, so that a reference handed out never dangles (the locale changes seldom, and a
// reading equal to the current one is not kept again).
struct TKeptUserFormatSettings {
  QMutex Lock;  // the writers'
  // Only ever appended to. The records are held by pointer, so they keep their addresses when the
  // vector grows.
  std::vector<std::unique_ptr<const FormatSettings>> Readings;
  std::atomic<const FormatSettings*> Current{nullptr};

  // Reads the system locale and makes the result current. AOnlyFirst asks for a reading only if
  // there is none yet, for the first access; a refresh passes false and reads again.
  const FormatSettings& Publish(bool AOnlyFirst)
  {
    QMutexLocker lock(&Lock);
    const FormatSettings* current = Current.load(std::memory_order_acquire);
    // Checked again under the lock: two threads may both have found no reading, and the one that
    // gets the lock second takes the result of the first.
    if (AOnlyFirst && current) return *current;
    FormatSettings read = ReadUserFormatSettings();
    // An unchanged reading is thrown away, so repeated refreshes do not use more memory and the
    // address stays the same.
    if (current && *current == read) return *current;
    Readings.push_back(std::make_unique<const FormatSettings>(std::move(read)));
    current = Readings.back().get();
    // Stored last, when the record is complete and owned. The release pairs with the acquire in
    // hxGetUserFormatSettings, so a reader that sees the pointer also sees the filled record.
    Current.store(current, std::memory_order_release);
    return *current;
  }
};

TKeptUserFormatSettings& KeptUserFormatSettings()
{
  // Created on the first call, so it is ready even for code that runs during static
  // initialisation.
  static TKeptUserFormatSettings kept;
  return kept;
}

}  // namespace

const FormatSettings& hxGetUserFormatSettings()
{
  TKeptUserFormatSettings& kept = KeptUserFormatSettings();
  // The usual path, without a lock; Publish is reached only until the first reading exists.
  if (const FormatSettings* current = kept.Current.load(std::memory_order_acquire)) return *current;
  return kept.Publish(true);
}

// A reference obtained earlier keeps showing the old reading, so callers must fetch the settings
// again after this.
void hxRefreshUserFormatSettings() { KeptUserFormatSettings().Publish(false); }

int hxGetUserLocaleId()
{
  const QLocale system = QLocale::system();
  // The C (POSIX) locale stands for the 1033 settings, and so for their id.
  if (system.language() == QLocale::C) return LOCALE_ENGLISH_US;
  // With the script first ("uz-Cyrl-UZ"), then without it ("de-DE").
  const QString language = QLocale::languageToCode(system.language());
  // German in Germany is tried as "de-Latn-DE", which the table does not have, and then as
  // "de-DE", giving 1031. The script has to be tried because Uzbek, for one, is listed only with
  // it: "uz-Latn-UZ" and "uz-Cyrl-UZ". If neither name is listed the result is 0.
  const QString territory = QLocale::territoryToCode(system.territory());
  const QString script = QLocale::scriptToCode(system.script());
  for (const QString& name : {language + u'-' + script + u'-' + territory, language + u'-' + territory})
    if (const int id = hxLocaleNameToId(name)) return id;
  return 0;
}

// Tells whether the id has a row in the table, not whether Qt has data for it.
bool hxIsLocaleIdKnown(int lcid) { return FindLocaleId(lcid) != nullptr; }

QString hxLocaleIdToName(int lcid)
{
  const LocaleIdEntry* entry = FindLocaleId(lcid);
  return entry ? QString::fromLatin1(entry->Name) : QString();
}

int hxLocaleNameToId(const QString& name)
{
  // Accepts names in either spelling, "de_DE" or "de-DE", in any case and with blanks around them.
  // The result 0 means no match; no row uses it as an id.
  QString wanted = name.trimmed();
  wanted.replace(u'_', u'-');
  if (wanted.isEmpty()) return 0;
  for (const LocaleIdEntry& e : kLocaleIds) {
    // The table's names need the same replacement, because one of them has an underscore:
    // "es-ES_tradnl" could not otherwise match the normalised "es-ES-tradnl".
    const QString entryName = QString::fromLatin1(e.Name).replace(u'_', u'-');
    if (wanted.compare(entryName, Qt::CaseInsensitive) == 0) return e.Id;
  }
  return 0;
}

QList<int> hxGetKnownLocaleIds()
{
  // Follows the table, so the ids come out ascending, those of the fixed records among them.
  QList<int> ids;
  ids.reserve(std::size(kLocaleIds));
  for (const LocaleIdEntry& e : kLocaleIds) ids.append(e.Id);
  return ids;
}
