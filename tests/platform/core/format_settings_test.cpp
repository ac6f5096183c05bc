/*
 * Checks the locale settings that drive number, currency and date formatting. Four locales are
 * compared with fixed tables, and the whole list of known ids is held to rules that a reader of
 * numbers and dates depends on. Further tests take the building steps one at a time: ids to names
 * and back, Qt formats to pictures, sample currency texts to order numbers, and pictures to the
 * classic syntax. Unknown ids fall back to US English settings, while their name stays empty.
 */
#include "platform/core/format_settings.h"

#include "platform/core/date_time_text_reader.h"
#include "tests/test_support.h"

#include <QLocale>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// One row of expected settings for a locale. Texts that may hold characters outside ASCII are
// UTF-16, the patterns and the AM/PM marks are plain char strings.
struct FixedCase {
  int Lcid;
  char16_t Decimal, Thousand, List, Date, Time;
  const char16_t* Currency;
  // For positive amounts 0 and 1 put the symbol directly before or after the number, 2 and 3 do so
  // with a space. The negative orders run from 0 to 15 and also place the sign: 0 is ($1), 8 is -1
  // with a space and the symbol behind it.
  int CurrencyFormat, NegCurrFormat;
  const char* ShortDate;
  const char* LongDate;
  const char* ShortTime;
  const char* LongTime;
  const char* Am;
  const char* Pm;
  const char16_t* March;
  const char16_t* ShortMarch;
  const char16_t* Sunday;
};

// The thousand separator of the French row is a no-break space, U+00A0, which an ordinary space
// would not match. The German and French rows have empty AM and PM marks, and their times use the
// 24-hour HH.
const FixedCase kFixedCases[] = {
    {127, u'.', u',', u',', u'/', u':', u"\u00A4", 0, 0, "MM/dd/yyyy", "dddd, dd MMMM yyyy", "HH:mm", "HH:mm:ss",
     "AM", "PM", u"March", u"Mar", u"Sunday"},
    {1033, u'.', u',', u',', u'/', u':', u"$", 0, 0, "M/d/yyyy", "dddd, MMMM d, yyyy", "h:mm tt", "h:mm:ss tt", "AM",
     "PM", u"March", u"Mar", u"Sunday"},
    {1031, u',', u'.', u';', u'.', u':', u"\u20AC", 3, 8, "dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm", "HH:mm:ss", "",
     "", u"M\u00E4rz", u"Mrz", u"Sonntag"},
    {1036, u',', u'\u00A0', u';', u'/', u':', u"\u20AC", 3, 8, "dd/MM/yyyy", "dddd d MMMM yyyy", "HH:mm", "HH:mm:ss", "",
     "", u"mars", u"mars", u"dimanche"},
};

TEST(FormatSettings, FixedTablesOfTheInvariantEnglishGermanAndFrenchLocales)
{
  for (const FixedCase& c : kFixedCases) {
    SCOPED_TRACE(c.Lcid);
    const FormatSettings s = hxGetLocaleFormatSettings(c.Lcid);
    EXPECT_EQ(s.DecimalSeparator, QChar(c.Decimal));
    EXPECT_EQ(s.ThousandSeparator, QChar(c.Thousand));
    EXPECT_EQ(s.ListSeparator, QChar(c.List));
    EXPECT_EQ(s.DateSeparator, QChar(c.Date));
    EXPECT_EQ(s.TimeSeparator, QChar(c.Time));
    EXPECT_EQ(s.CurrencyString, QString::fromUtf16(c.Currency));
    EXPECT_EQ(s.CurrencyFormat, c.CurrencyFormat);
    EXPECT_EQ(s.NegCurrFormat, c.NegCurrFormat);
    EXPECT_EQ(s.CurrencyDecimals, 2);
    EXPECT_EQ(s.ShortDateFormat, QString::fromUtf8(c.ShortDate));
    EXPECT_EQ(s.LongDateFormat, QString::fromUtf8(c.LongDate));
    EXPECT_EQ(s.ShortTimeFormat, QString::fromUtf8(c.ShortTime));
    EXPECT_EQ(s.LongTimeFormat, QString::fromUtf8(c.LongTime));
    EXPECT_EQ(s.TimeAMString, QString::fromUtf8(c.Am));
    EXPECT_EQ(s.TimePMString, QString::fromUtf8(c.Pm));
    // Month names start at index 0 with January, so March is 2; day names start at 0 with Sunday.
    EXPECT_EQ(s.LongMonthNames[2], QString::fromUtf16(c.March));
    EXPECT_EQ(s.ShortMonthNames[2], QString::fromUtf16(c.ShortMarch));
    EXPECT_EQ(s.LongDayNames[0], QString::fromUtf16(c.Sunday));
    EXPECT_EQ(s.TwoDigitYearCenturyWindow, 50);
    for (const QString& name : s.LongMonthNames) EXPECT_FALSE(name.isEmpty());
    for (const QString& name : s.ShortDayNames) EXPECT_FALSE(name.isEmpty());
  }
}

TEST(FormatSettings, UnknownLocaleIdsGiveTheEnglishSettings)
{
  for (int lcid : {0, -1, 1, 0x7FFF, 99999}) {
    SCOPED_TRACE(lcid);
    // The settings alone do not reveal an unknown id, because they equal the US English ones. A
    // caller who must tell the difference has to ask hxIsLocaleIdKnown or look for an empty name.
    EXPECT_FALSE(hxIsLocaleIdKnown(lcid));
    EXPECT_EQ(hxGetLocaleFormatSettings(lcid), hxGetLocaleFormatSettings(LOCALE_ENGLISH_US));
    EXPECT_EQ(hxLocaleIdToName(lcid), QString());
  }
}

// Every locale id of the table gives settings a reader can work with: separators that keep numbers,
// lists and dates apart, valid currency orders, a short date with day, month and four-digit year
// fields, and real names.
TEST(FormatSettings, DerivedSettingsOfEveryKnownLocaleAreUsable)
{
  for (int lcid : hxGetKnownLocaleIds()) {
    SCOPED_TRACE(lcid);
    const FormatSettings s = hxGetLocaleFormatSettings(lcid);
    // With one character in both roles, "1,5" could be read as one number or as two list items.
    EXPECT_NE(s.DecimalSeparator, s.ListSeparator);
    EXPECT_NE(s.DecimalSeparator, s.ThousandSeparator);
    EXPECT_GE(s.CurrencyFormat, 0);
    EXPECT_LE(s.CurrencyFormat, 3);
    EXPECT_GE(s.NegCurrFormat, 0);
    EXPECT_LE(s.NegCurrFormat, 15);
    EXPECT_FALSE(s.CurrencyString.isEmpty());
    EXPECT_TRUE(s.ShortDateFormat.contains(QLatin1String("yyyy"))) << s.ShortDateFormat.toStdString();
    EXPECT_TRUE(s.ShortDateFormat.contains(u'M'));
    EXPECT_TRUE(s.ShortDateFormat.contains(u'd'));
    EXPECT_FALSE(s.ShortTimeFormat.isEmpty());
    // In Qt's time formats 'z' stands for milliseconds, so finding one would mean that the field
    // had slipped through the conversion to a picture.
    EXPECT_FALSE(s.LongTimeFormat.contains(u'z'));
    // "M01" is the neutral month name that the locale data gives for a language without names of
    // its own.
    EXPECT_NE(s.LongMonthNames[0], QLatin1String("M01"));
    for (const QString& name : s.LongMonthNames) EXPECT_FALSE(name.isEmpty());
    for (const QString& name : s.LongDayNames) EXPECT_FALSE(name.isEmpty());
    // A date written with the locale's own pattern reads back.
    TDateTime date = 0;
    // QString::arg fills the lowest marker left, in each place where it occurs, so one separator
    // argument serves both %2. With year first and a hyphen as separator the text becomes
    // 2020-11-30.
    const QString text = QStringLiteral("%1%2%3%2%4");
    const hxDateOrder order = hxGetDateOrder(s.ShortDateFormat);
    // The arguments follow the order of the short date pattern. Day 30 cannot be a month, so a
    // reader that swaps day and month cannot return the expected day.
    const QString written = order == doYMD   ? text.arg(2020).arg(s.DateSeparator).arg(11).arg(30)
                            : order == doDMY ? text.arg(30).arg(s.DateSeparator).arg(11).arg(2020)
                                             : text.arg(11).arg(s.DateSeparator).arg(30).arg(2020);
    ASSERT_TRUE(hxTryReadDate(written, s, date)) << written.toStdString() << " / " << s.ShortDateFormat.toStdString();
    EXPECT_EQ(DecodeDate(date).Day, 30);
  }
}

TEST(FormatSettings, DerivedListSeparatorFollowsTheDecimalSeparator)
{
  for (int lcid : hxGetKnownLocaleIds()) {
    SCOPED_TRACE(lcid);
    const FormatSettings s = hxGetLocaleFormatSettings(lcid);
    // The list separator gives way to the decimal one: a decimal comma leads to ';', anything else
    // to ','.
    EXPECT_EQ(s.ListSeparator, s.DecimalSeparator == u',' ? QChar(u';') : QChar(u','));
  }
  const FormatSettings user = hxGetUserFormatSettings();
  EXPECT_EQ(user.ListSeparator, user.DecimalSeparator == u',' ? QChar(u';') : QChar(u','));
  const int userId = hxGetUserLocaleId();
  // 0 is accepted for a system locale that has no id in the table.
  EXPECT_TRUE(userId == 0 || hxIsLocaleIdKnown(userId));
  // The C locale carries no regional conventions, so it has to count as US English in both the
  // settings and the id.
  if (QLocale::system().language() == QLocale::C) {
    EXPECT_EQ(user, hxGetLocaleFormatSettings(LOCALE_ENGLISH_US));
    EXPECT_EQ(userId, LOCALE_ENGLISH_US);  // the workbook's settings follow the id
  }
}

TEST(FormatSettings, SettingsWithoutQtDataOfTheirOwnComeFromTheNeighbourLocale)
{
  // Lule Sami (Norway) has no data of its own in Qt; it takes the Norwegian conventions.
  const FormatSettings s = hxGetLocaleFormatSettings(4155);
  EXPECT_EQ(s.DecimalSeparator, QChar(u','));
  EXPECT_EQ(s.ListSeparator, QChar(u';'));
  EXPECT_NE(s.LongMonthNames[0], QLatin1String("M01"));
}

// The locale ids of the number format letter table.
const int kLetterTableIds[] = {
    127,  1029, 1030, 1044, 2068, 4155, 5179, 1083, 2107, 6203, 7227, 1053, 2067, 1043, 1122, 1035, 9275, 3131,
    8251, 2077, 1156, 1150, 1155, 2060, 3084, 1036, 4108, 1154, 3079, 1031, 5127, 2055, 2094, 1070, 1032, 1038,
    1040, 2064, 1045, 1046, 2070, 1133, 1059, 1087, 1049, 1157, 1092, 2115, 1091, 1069, 1027, 1110, 2058, 3082,
    2051, 1055};

TEST(FormatSettings, LocaleIdTableRoundTrips)
{
  for (int lcid : kLetterTableIds) {
    SCOPED_TRACE(lcid);
    EXPECT_TRUE(hxIsLocaleIdKnown(lcid));
    EXPECT_TRUE(hxGetKnownLocaleIds().contains(lcid));
    if (lcid == LOCALE_INVARIANT) continue;  // the invariant locale has no name
    const QString name = hxLocaleIdToName(lcid);
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(hxLocaleNameToId(name), lcid) << name.toStdString();
    // Names are found whatever their case and with '_' in place of '-', so "de_de" leads to the
    // same id as "de-DE".
    EXPECT_EQ(hxLocaleNameToId(name.toLower().replace(u'-', u'_')), lcid) << name.toStdString();
  }
  // The whole table is walked here, beyond the ids listed above. If two ids shared a name, the way
  // back would fail for one of them.
  for (int lcid : hxGetKnownLocaleIds()) {
    if (lcid != LOCALE_INVARIANT) {
      EXPECT_EQ(hxLocaleNameToId(hxLocaleIdToName(lcid)), lcid) << lcid;
    }
  }

  struct NameCase {
    const char* Name;
    int Lcid;
  };
  // An id of 0 means not found. A language without a region, such as "de", is not completed to a
  // default region, while the script in "uz-Cyrl-UZ" and the variant in "ca-ES-valencia" are part
  // of the name.
  const NameCase names[] = {{"en-US", 1033}, {"de_DE", 1031}, {"en-GB", 2057}, {"zh-CN", 2052}, {"es-ES", 3082},
                            {"en-AU", 3081}, {"en-CA", 4105}, {"ca-ES-valencia", 2051},     {"uz-Cyrl-UZ", 2115},
                            {"", 0},         {"xx-YY", 0},    {"de", 0}};
  for (const NameCase& c : names) EXPECT_EQ(hxLocaleNameToId(QString::fromLatin1(c.Name)), c.Lcid) << c.Name;
  EXPECT_EQ(hxLocaleIdToName(LOCALE_INVARIANT), QString());
  const QList<int> ids = hxGetKnownLocaleIds();
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  // Looking at neighbours finds duplicates just because the list is sorted, which the check before
  // this one establishes.
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST(FormatSettings, QtFormatsBecomePictures)
{
  struct Case {
    const char16_t* Qt;
    // Widen turns a two-digit year field into four digits, as in the first row; without it "yy"
    // stays.
    bool Widen;
    const char16_t* Picture;
  };
  // The hour field depends on the rest of the format: "h" stays 12-hour beside an AM/PM or 'B'
  // field and becomes "H" without one. A zone field goes together with its brackets and the space
  // next to it, and milliseconds go with their point. Bare letters outside ASCII come out quoted
  // as literals, and quoted text is kept as it is.
  const Case cases[] = {
      {u"M/d/yy", true, u"M/d/yyyy"},
      {u"dd.MM.yy", false, u"dd.MM.yy"},
      {u"d MMM yyyy", false, u"d MMM yyyy"},
      {u"dddd, d 'de' MMMM 'de' yyyy", false, u"dddd, d 'de' MMMM 'de' yyyy"},
      {u"h:mm AP", false, u"h:mm tt"},
      {u"h:mm:ss ap t", false, u"h:mm:ss tt"},
      {u"AP h:mm", false, u"tt h:mm"},
      {u"h:mm", false, u"H:mm"},  // Qt's h without AM/PM counts 24 hours
      {u"hh:mm:ss", false, u"HH:mm:ss"},
      {u"HH:mm:ss t", false, u"HH:mm:ss"},
      {u"HH:mm:ss (t)", false, u"HH:mm:ss"},
      {u"HH:mm:ss [t]", false, u"HH:mm:ss"},
      {u"t HH:mm:ss", false, u"HH:mm:ss"},
      {u"HH:mm:ss.zzz", false, u"HH:mm:ss"},
      {u"Bh:mm", false, u"tth:mm"},
      {u"yyyy\u5E74M\u6708d\u65E5", false, u"yyyy'\u5E74'M'\u6708'd'\u65E5'"},
      {u"d\u200F/M\u200F/yyyy", false, u"d/M/yyyy"},  // bidi marks go
      {u"HH 'h' mm", false, u"HH 'h' mm"},
      {u"H 'o''clock'", false, u"H 'o''clock'"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hxQtFormatToPicture(QString::fromUtf16(c.Qt), c.Widen), QString::fromUtf16(c.Picture))
        << QString::fromUtf16(c.Qt).toStdString();
}

TEST(FormatSettings, CurrencyOrdersFromTexts)
{
  struct Case {
    const char16_t* Positive;
    const char16_t* Negative;
    const char16_t* Currency;
    int PositiveOrder, NegativeOrder;
  };
  // The order numbers follow from where symbol, space and sign stand around the number. In "1- kr"
  // the minus comes between number and space, which is 13, while "1 kr-" is 10. No-break spaces,
  // U+00A0 and U+202F, count as spaces, U+2212 counts as a minus, and direction marks are passed
  // over. Separators inside the number and dots inside the symbol do not disturb the result.
  const Case cases[] = {
      {u"$1,234.50", u"($1,234.50)", u"$", 0, 0},
      {u"$1", u"-$1", u"$", 0, 1},
      {u"$1", u"$-1", u"$", 0, 2},
      {u"$1", u"$1-", u"$", 0, 3},
      {u"1\u20AC", u"(1\u20AC)", u"\u20AC", 1, 4},
      {u"1\u20AC", u"-1\u20AC", u"\u20AC", 1, 5},
      {u"1\u20AC", u"1-\u20AC", u"\u20AC", 1, 6},
      {u"1\u20AC", u"1\u20AC-", u"\u20AC", 1, 7},
      {u"1.234,50\u00A0\u20AC", u"-1.234,50\u00A0\u20AC", u"\u20AC", 3, 8},
      {u"kr 1", u"-kr 1", u"kr", 2, 9},
      {u"1 kr", u"1 kr-", u"kr", 3, 10},
      {u"\u20AC 1", u"\u20AC 1-", u"\u20AC", 2, 11},
      {u"\u20AC 1.234,50", u"\u20AC -1.234,50", u"\u20AC", 2, 12},
      {u"1 kr", u"1- kr", u"kr", 3, 13},
      {u"\u20AC 1", u"(\u20AC 1)", u"\u20AC", 2, 14},
      {u"1\u202F234,50\u00A0\u20AC", u"(1\u202F234,50\u00A0\u20AC)", u"\u20AC", 3, 15},
      {u"1\u00A0234,50 kr", u"\u22121\u00A0234,50 kr", u"kr", 3, 8},  // minus sign U+2212
      {u"\u200F1,5 \u0631.\u0633.", u"\u061C-1,5 \u0631.\u0633.", u"\u0631.\u0633.", 3, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.Negative).toStdString());
    // -1 is no valid order, so a result that was not written shows up in the checks below.
    int positive = -1, negative = -1;
    ASSERT_TRUE(hxCurrencyOrdersFromText(QString::fromUtf16(c.Positive), QString::fromUtf16(c.Negative),
                                         QString::fromUtf16(c.Currency), positive, negative));
    EXPECT_EQ(positive, c.PositiveOrder);
    EXPECT_EQ(negative, c.NegativeOrder);
  }
  // Both calls must fail and leave the outputs as they were. In the first the symbol does not
  // occur in the texts; in the second the doubled minus matches none of the orders.
  int positive = 7, negative = 7;
  EXPECT_FALSE(hxCurrencyOrdersFromText(QStringLiteral("1"), QStringLiteral("-1"), QStringLiteral("$"), positive,
                                        negative));
  EXPECT_FALSE(hxCurrencyOrdersFromText(QStringLiteral("$1"), QStringLiteral("--$1"), QStringLiteral("$"), positive,
                                        negative));
  EXPECT_EQ(positive, 7);
  EXPECT_EQ(negative, 7);
}

TEST(FormatSettings, PicturesInTheClassicPatternSyntax)
{
  // "tt" becomes AMPM and a single "t" becomes A/P, but the t inside quoted 'at' stays. The
  // apostrophe in "it's" lies within double quotes and does not open a literal of its own, so the
  // tt after it is still converted.
  const std::pair<const char*, const char*> cases[] = {
      {"h:mm:ss tt", "h:mm:ss AMPM"}, {"tt h:mm", "AMPM h:mm"}, {"h:mm t", "h:mm A/P"},
      {"HH 'at' mm", "HH 'at' mm"},   {"M/d/yyyy", "M/d/yyyy"},  {"", ""},
      {"\"it's\" h tt", "\"it's\" h AMPM"},
  };
  for (const auto& [picture, classic] : cases)
    EXPECT_EQ(hxPictureToClassicDateTimeFormat(QString::fromLatin1(picture)), QString::fromLatin1(classic)) << picture;
}

}  // namespace
