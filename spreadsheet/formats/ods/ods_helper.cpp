/*
 * Turns attribute texts into enum values, colours, pixels and days; a text that is not recognised
 * gives a fallback such as general alignment, clDefault or 0. The methods are static and share no
 * state, so the style and cell readers may call them in any order. Keywords are compared exactly,
 * so case and surrounding spaces count. Font sizes and percentages go through LeadingInteger,
 * which ignores whatever follows the digits, while StringToSize leaves the units to
 * ThxValueUnitsHelper.
 */
#include "spreadsheet/formats/ods/ods_helper.h"

#include "platform/core/hx_exception.h"
#include "spreadsheet/core/io/spreadsheet_format_utilities.h"

#include <cmath>

ThxSpreadSheetDataAlignHorz ThxSpreadSheetODSHelper::StringToAlignHorz(QStringView S)
{
  if (S == u"start" || S == u"left") return ssahLeft;
  if (S == u"center") return ssahCenter;
  if (S == u"end" || S == u"right") return ssahRight;
  if (S == u"justify") return ssahJustify;
  return ssahGeneral;
}

ThxSpreadSheetDataAlignVert ThxSpreadSheetODSHelper::StringToAlignVert(QStringView S)
{
  if (S == u"top") return ssavTop;
  if (S == u"middle") return ssavCenter;
  return ssavBottom;
}

namespace {
ThxSpreadSheetCellBorderStyle LineStyle(QStringView S)
{
  // LibreOffice's own words name the nearest kinds: its fine dashes are Excel's dashes, its thin
  // double line a double line.
  if (S == u"dotted") return sscbsDotted;
  if (S == u"dashed" || S == u"fine-dashed") return sscbsDashed;
  if (S == u"dash-dot") return sscbsDashDot;
  if (S == u"dash-dot-dot") return sscbsDashDotDot;
  if (S == u"solid") return sscbsThin;
  if (S == u"double" || S == u"double-thin") return sscbsDouble;
  if (S == u"none") return sscbsNone;
  return sscbsDefault;
}
}  // namespace

ThxSpreadSheetCellBorderStyle ThxSpreadSheetODSHelper::StringToBorderStyle(QStringView S1, QStringView S2)
{
  // A lone word is the line itself. With two, "thick" wins over the line in S2, "medium" picks the
  // medium variant of that line, and another width leaves S2 to decide: "0.06pt" with "solid"
  // gives sscbsThin.
  if (S2.isEmpty()) return LineStyle(S1);
  if (S1 == u"thick") return sscbsThick;
  if (S1 != u"medium") return LineStyle(S2);
  switch (LineStyle(S2)) {
    case sscbsDotted: return sscbsMediumDashDotDot;
    case sscbsDashed: return sscbsMediumDashed;
    case sscbsDashDot: return sscbsMediumDashDot;
    case sscbsDashDotDot: return sscbsMediumDashDotDot;
    default: return sscbsMedium;
  }
}

TColor ThxSpreadSheetODSHelper::StringToColor(QStringView S)
{
  if (S == u"transparent") return clNone;
  if (S.size() == 7 && S[0] == u'#') {
    bool ok = false;
    const uint value = S.mid(1).toUInt(&ok, 16);
    // "#ff8000" reads as 0xFF8000, and the shifts split it into 255, 128 and 0.
    if (ok) return hxRGB(int(value >> 16) & 0xFF, int(value >> 8) & 0xFF, int(value) & 0xFF);
  }
  return clDefault;
}

TFontPitch ThxSpreadSheetODSHelper::StringToFontPitch(QStringView S)
{
  if (S == u"variable") return fpVariable;
  if (S == u"fixed") return fpFixed;
  return fpDefault;
}

int ThxSpreadSheetODSHelper::LeadingInteger(QStringView S)
{
  qsizetype i = 0;
  while (i < S.size() && S[i] == u' ') ++i;
  bool negative = false;
  if (i < S.size() && (S[i] == u'-' || S[i] == u'+')) negative = S[i++] == u'-';
  qint64 value = 0;
  // isDigit also accepts the digits of other scripts, for which subtracting u'0' would give a
  // wrong value, hence the ASCII limit.
  while (i < S.size() && S[i].isDigit() && S[i].unicode() < 128) {
    // The cap at every step keeps the product within qint64 and the result within int, however
    // many digits there are.
    value = std::min<qint64>(value * 10 + (S[i].unicode() - u'0'), 1000000000);
    ++i;
  }
  return int(negative ? -value : value);
}

int ThxSpreadSheetODSHelper::StringToFontSize(QStringView S)
{
  const int value = LeadingInteger(S);
  // A written size of 0 also becomes 8.
  return value == 0 ? 8 : value;
}

int ThxSpreadSheetODSHelper::StringToPercents(QStringView S) { return LeadingInteger(S); }

int ThxSpreadSheetODSHelper::StringToSize(const QString& S)
{
  if (S.trimmed().isEmpty()) return 0;
  double value = 0;
  try {
    value = ThxValueUnitsHelper::ValueToPixelsF(S.trimmed());
  } catch (const EhxException&) {
    return 0;
  }
  // The range is checked before rounding, so the conversion to int cannot overflow.
  if (!std::isfinite(value) || value <= 0 || value > 100000) return 0;
  return int(std::lround(value));
}

ThxSpreadSheetODSValueType ThxSpreadSheetODSHelper::StringToValueType(QStringView S)
{
  if (S == u"boolean") return sovtBoolean;
  if (S == u"date") return sovtDate;
  if (S == u"time") return sovtTime;
  if (S == u"currency") return sovtCurrency;
  if (S == u"float") return sovtFloat;
  if (S == u"string") return sovtString;
  if (S == u"percentage") return sovtPercentage;
  return sovtUnknown;
}

// The names are listed apart from those of StringToValueType: a type added to one must be added to
// the other.
ThxSpreadSheetODSValueType ThxSpreadSheetODSHelper::BytesToValueType(QByteArrayView S)
{
  if (S == "boolean") return sovtBoolean;
  if (S == "date") return sovtDate;
  if (S == "time") return sovtTime;
  if (S == "currency") return sovtCurrency;
  if (S == "float") return sovtFloat;
  if (S == "string") return sovtString;
  if (S == "percentage") return sovtPercentage;
  return sovtUnknown;
}

double ThxSpreadSheetODSHelper::StringToTime(QStringView S)
{
  const qsizetype start = S.indexOf(u'P');
  if (start < 0) return 0;
  double days = 0, hours = 0, minutes = 0, seconds = 0;
  bool timePart = false;
  QString number;
  for (qsizetype i = start + 1; i < S.size(); ++i) {
    const QChar c = S[i];
    if (c.isDigit() || c == u'.') {
      number += c;
      continue;
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    number.clear();
    // A letter without a readable number before it counts as 0.
    const double v = ok && std::isfinite(value) ? value : 0;
    // Digits gather until a letter says what they are: "P1DT2H30M" gives 1 day, 2 hours and 30
    // minutes, so 1 + 9000 / 86400, about 1.104. An M before the T means months and is dropped.
    if (c == u'T')
      timePart = true;
    else if (c == u'D')
      days = v;
    else if (c == u'H')
      hours = v;
    else if (c == u'M' && timePart)
      minutes = v;
    else if (c == u'S')
      seconds = v;
  }
  // One division of the whole duration in seconds: PT12H30M is exactly 12.5 / 24 of a day.
  const double result = days + ((hours * 60 + minutes) * 60 + seconds) / 86400;
  // The sign stands before the P: "-PT6H" gives -0.25.
  return S.startsWith(u'-') ? -result : result;
}

bool ThxSpreadSheetODSHelper::IsBoldFontStyle(QStringView S)
{
  if (S == u"bold" || S == u"bolder") return true;
  bool ok = false;
  const int value = S.toInt(&ok);
  // Numeric weights are bold from 700 up; a word such as "normal" fails the conversion and is not
  // bold.
  return ok && value > 699;
}
