// Feeds UTF-8 text through the date, time and date-time readers with the invariant, English and
// German settings and with the other date separators a caller retries with. Whatever reads must be
// a valid value: dates whole days within years 1..9999, times within one day; and a date that was
// read must read back the same when written with four-digit years in the settings' field order.
#include "platform/core/date_time_text_reader.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool ACondition)
{
  if (!ACondition) std::abort();
}

void CheckDate(TDateTime AValue, const FormatSettings& ASettings, QChar ASeparator)
{
  Check(AValue >= MinDateTime && AValue <= MaxDateTime && AValue == std::floor(AValue));
  const DateParts d = DecodeDate(AValue);
  const hxDateOrder order = hxGetDateOrder(ASettings.ShortDateFormat);
  const QString y = QString::number(d.Year).rightJustified(4, u'0');
  const QString m = QString::number(d.Month), dd = QString::number(d.Day);
  const QString text = order == doYMD   ? y + ASeparator + m + ASeparator + dd
                       : order == doDMY ? dd + ASeparator + m + ASeparator + y
                                        : m + ASeparator + dd + ASeparator + y;
  TDateTime again = -1;
  Check(hxTryReadDate(text, ASettings, ASeparator, again) && again == AValue);
}

void Run(const QString& AText, const FormatSettings& ASettings)
{
  TDateTime value = 0;
  for (QChar separator : {ASettings.DateSeparator, QChar(u'/'), QChar(u'-')}) {
    if (hxTryReadDate(AText, ASettings, separator, value)) CheckDate(value, ASettings, separator);
    if (hxTryReadDate(AText, separator, ASettings.ShortDateFormat, ASettings.TwoDigitYearCenturyWindow, value))
      CheckDate(value, ASettings, separator);
    if (hxTryReadDateTime(AText, ASettings, separator, value))
      Check(value >= MinDateTime - 1 && value <= MaxDateTime);
  }
  if (hxTryReadTime(AText, ASettings, value)) Check(value >= 0 && value < 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static const FormatSettings settings[] = {hxGetLocaleFormatSettings(LOCALE_INVARIANT),
                                            hxGetLocaleFormatSettings(LOCALE_ENGLISH_US),
                                            hxGetLocaleFormatSettings(LOCALE_GERMAN)};
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  for (const FormatSettings& s : settings) Run(text, s);
  return 0;
}
