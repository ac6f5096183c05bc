/*
 * Turns a spreadsheet number format string into a tree of format objects, using the letters,
 * separators and General keyword of one locale. Each character maps to a set of nfd bits; KeyOf
 * narrows that set to one key for the current state, and a Step method for that state appends
 * elements to FElements and updates counters. A ";" closes the section, and EndSection builds a
 * part from the elements and counters. Execute gathers up to four parts and returns one format, or
 * nullptr when the code is invalid. The same designator table also serves writing codes back out.
 */
#include "spreadsheet/foundation/number_format_parser.h"

#include <QMap>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// Designator map

void ThxNumberFormatDesignatorMap::Append(QChar AKey, int AValue)
{
  // One character can carry several meanings, so a repeated key is OR-ed into its existing set.
  // FItems keeps first-insertion order, which decides later which character stands for a
  // designator; FIndex holds positions in FItems, so entries must not be removed or reordered.
  auto it = FIndex.constFind(AKey);
  if (it == FIndex.constEnd()) {
    FIndex.insert(AKey, int(FItems.size()));
    FItems.emplace_back(AKey, AValue);
  } else {
    FItems[size_t(it.value())].second |= AValue;
  }
}

// Unlike Append, this leaves an existing set untouched, so a character that already has a meaning
// does not gain another.
void ThxNumberFormatDesignatorMap::AddIfAbsent(QChar AKey, int AValue)
{
  if (!FIndex.contains(AKey))
    Append(AKey, AValue);
}

int ThxNumberFormatDesignatorMap::Value(QChar AKey) const
{
  // Zero means the character has no special meaning; the parser relies on that value to tell plain
  // text and the digits 1 to 9 from designators.
  auto it = FIndex.constFind(AKey);
  return it == FIndex.constEnd() ? 0 : FItems[size_t(it.value())].second;
}

// ---------------------------------------------------------------------------------------------
// Locale letters

namespace {

struct TLocaleLetters {
  const char16_t* General;
  // Pairs of a letter and its designator set.
  std::vector<std::pair<char16_t, int>> Letters;
};

using TLetterTable = QHash<int, const TLocaleLetters*>;

const TLocaleLetters& DefaultLetters()
{
  // Used for every locale ID that BuildLetterTable does not list.
  static const TLocaleLetters letters{u"General",
                                      {{u'a', nfdAmPm | nfdDayOfWeek}, {u'd', nfdDay}, {u'h', nfdHours},
                                       {u'm', nfdMinutes | nfdMonth}, {u's', nfdSeconds}, {u'y', nfdYear}, {u'g', nfdEra}}};
  return letters;
}

// Built once, on the first thread that asks, and only read from then on: number formats are parsed on
// the calculation's worker threads too.
TLetterTable BuildLetterTable();

const TLetterTable& LetterTable()
{
  static const TLetterTable table = BuildLetterTable();
  return table;
}

TLetterTable BuildLetterTable()
{
  TLetterTable table;
  // Several locale IDs share one letter set. The table stores bare pointers, so the sets below
  // must be static to outlive this function.
  auto add = [&table](std::initializer_list<int> ALocales, const TLocaleLetters* ALetters) {
    for (int lcid : ALocales)
      table.insert(lcid, ALetters);
  };
  // Letters with two or three meanings are settled during parsing: "m" is a month or minutes
  // depending on its neighbours, and "a" starts an AM/PM marker or is read as a weekday, month or
  // year.
  const int ampmDow = nfdAmPm | nfdDayOfWeek, minMonth = nfdMinutes | nfdMonth, ampmYear = nfdAmPm | nfdYear;
  static const TLocaleLetters czech{u"V\u0161eobecn\u00FD",
                                    {{u'a', ampmDow}, {u'd', nfdDay}, {u'h', nfdHours}, {u'm', minMonth}, {u's', nfdSeconds},
                                     {u'r', nfdYear}, {u'g', nfdEra}}};
  static const TLocaleLetters nordic{u"Standard",
                                     {{u'a', ampmDow}, {u'd', nfdDay}, {u't', nfdHours}, {u'm', minMonth}, {u's', nfdSeconds},
                                      {u'\u00E5', nfdYear}, {u'g', nfdEra}}};
  static const TLocaleLetters dutch{u"Standaard",
                                    {{u'a', ampmDow}, {u'd', nfdDay}, {u'u', nfdHours}, {u'm', minMonth}, {u's', nfdSeconds},
                                     {u'j', nfdYear}, {u'g', nfdEra}}};
  // Minutes and month have separate letters here, so the neighbour check made for a shared "m"
  // does not arise.
  static const TLocaleLetters finnish{u"Yleinen",
                                      {{u'a', ampmDow}, {u'p', nfdDay}, {u't', nfdHours}, {u'm', nfdMinutes}, {u'k', nfdMonth},
                                       {u's', nfdSeconds}, {u'v', nfdYear}, {u'g', nfdEra}}};
  // "a" is the year as well as the AM/PM letter, so weekdays move to "o". AddAmPmOrOther looks for
  // a marker first and otherwise reads a year.
  static const TLocaleLetters french{u"Standard",
                                     {{u'o', nfdDayOfWeek}, {u'a', ampmYear}, {u'j', nfdDay}, {u'h', nfdHours}, {u'm', minMonth},
                                      {u's', nfdSeconds}, {u'g', nfdEra}}};
  static const TLocaleLetters german{u"Standard",
                                     {{u'a', ampmDow}, {u't', nfdDay}, {u'h', nfdHours}, {u'm', minMonth}, {u's', nfdSeconds},
                                      {u'j', nfdYear}, {u'g', nfdEra}}};
  static const TLocaleLetters greek{u"\u0393\u03B5\u03BD\u03B9\u03BA\u03CC\u03C2 \u03C4\u03CD\u03C0\u03BF\u03C2",
                                    {{u'a', ampmDow}, {u'\u03B7', nfdDay}, {u'\u03C9', nfdHours}, {u'\u03BB', nfdMinutes},
                                     {u'\u03BC', nfdMonth}, {u'\u03B4', nfdSeconds}, {u'\u03B5', nfdYear}, {u'g', nfdEra}}};
  static const TLocaleLetters hungarian{u"Norm\u00E1l",
                                        {{u'a', ampmDow}, {u'n', nfdDay}, {u'\u00F3', nfdHours}, {u'p', nfdMinutes},
                                         {u'h', nfdMonth}, {u'm', nfdSeconds}, {u'\u00E9', nfdYear}, {u'g', nfdEra}}};
  static const TLocaleLetters italian{u"Standard",
                                      {{u'o', nfdDayOfWeek}, {u'a', ampmYear}, {u'g', nfdDay}, {u'h', nfdHours}, {u'm', minMonth},
                                       {u's', nfdSeconds}, {u'x', nfdEra}}};
  // "g" stands for both hours and era, a pair that IsKey does not name. LetterFallback settles it
  // as hours, because hours come first in its order.
  static const TLocaleLetters polish{u"Standardowy",
                                     {{u'a', ampmDow}, {u'd', nfdDay}, {u'g', nfdHours | nfdEra}, {u'm', minMonth},
                                      {u's', nfdSeconds}, {u'r', nfdYear}}};
  static const TLocaleLetters brazilian{u"Geral",
                                        {{u'o', nfdDayOfWeek}, {u'a', ampmYear}, {u'd', nfdDay}, {u'h', nfdHours},
                                         {u'm', minMonth}, {u's', nfdSeconds}, {u'g', nfdEra}}};
  static const TLocaleLetters portuguese{u"Estandar",
                                         {{u'o', nfdDayOfWeek}, {u'a', ampmYear}, {u'd', nfdDay}, {u'h', nfdHours},
                                          {u'm', minMonth}, {u's', nfdSeconds}, {u'g', nfdEra}}};
  static const TLocaleLetters russian{u"\u041E\u0441\u043D\u043E\u0432\u043D\u043E\u0439",
                                      {{u'a', ampmDow}, {u'\u0434', nfdDay}, {u'\u0447', nfdHours}, {u'\u043C', minMonth},
                                       {u'\u0441', nfdSeconds}, {u'\u0433', nfdYear}, {u'g', nfdEra}}};
  static const TLocaleLetters spanish{u"Est\u00E1ndar",
                                      {{u'o', nfdDayOfWeek}, {u'a', ampmYear}, {u'd', nfdDay}, {u'h', nfdHours}, {u'm', minMonth},
                                       {u's', nfdSeconds}, {u'g', nfdEra}}};
  // "a" carries three meanings and "g" is day and era. With the keyword "Genel", "g" also gains
  // nfdGeneral, which yields the three-bit set kDayGeneralEra.
  static const TLocaleLetters turkish{u"Genel",
                                      {{u'a', nfdAmPm | nfdDayOfWeek | nfdMonth}, {u'g', nfdDay | nfdEra}, {u's', nfdHours},
                                       {u'd', nfdMinutes}, {u'n', nfdSeconds}, {u'y', nfdYear}}};
  add({1029}, &czech);
  add({1030, 1044, 2068, 4155, 5179, 1083, 2107, 6203, 7227, 1053}, &nordic);
  add({2067, 1043, 1122}, &dutch);
  add({1035, 9275, 3131, 8251, 2077}, &finnish);
  add({1156, 1150, 1155, 2060, 3084, 1036, 4108, 1154}, &french);
  add({3079, 1031, 5127, 2055, 2094, 1070}, &german);
  add({1032}, &greek);
  add({1038}, &hungarian);
  add({1040, 2064}, &italian);
  add({1045}, &polish);
  add({1046}, &brazilian);
  add({2070}, &portuguese);
  add({1133, 1059, 1087, 1049, 1157, 1092, 2115, 1091}, &russian);
  add({1069, 1027, 1110, 2058, 3082, 2051}, &spanish);
  add({1055}, &turkish);
  return table;
}

}  // namespace

void ThxNumberFormatDesignatorFactory::Initialize(int ALocaleID, ThxNumberFormatDesignatorMap& ADesignators)
{
  const TLocaleLetters* letters = LetterTable().value(ALocaleID, nullptr);
  if (!letters)
    letters = &DefaultLetters();
  ADesignators.General = QString::fromUtf16(letters->General);
  for (const auto& [letter, set] : letters->Letters)
    ADesignators.Append(QChar(letter), set);
}

void ThxNumberFormatDesignatorFactory::Finalize()
{
  // The letter table lives as long as the program: a worker may still parse a format while the units
  // are taken down, and the table's few entries point at constant data.
}

// ---------------------------------------------------------------------------------------------
// Localizer

ThxNumberFormatLocalizer::ThxNumberFormatLocalizer(int ALocaleID)
  : FLocaleID(ALocaleID), FFormatSettings(hxGetLocaleFormatSettings(ALocaleID))
{
  const QChar decimal = FFormatSettings.DecimalSeparator;
  QChar thousands = FFormatSettings.ThousandSeparator;
  // A character that was both separators would make a comma or point ambiguous in numbers, so the
  // thousands separator moves to the other of the two: decimal "," gives thousands ".". With any
  // other shared character both bits stay on it.
  if (thousands == decimal)
    thousands = decimal == u',' ? u'.' : decimal == u'.' ? u',' : thousands;
  // Some locales group with a no-break space; folding every kind of space to U+0020 lets a code
  // typed with an ordinary space match.
  if (thousands.isSpace())
    thousands = u' ';
  // The order of these calls sets the order of Items(), and so which character FChars picks when
  // several share a designator: the first one appended wins.
  FDesignators.Append(decimal, nfdDecimalSeparator);
  FDesignators.Append(FFormatSettings.DateSeparator, nfdDateSeparator);
  FDesignators.Append(thousands, nfdThousandsSeparator);
  FDesignators.Append(FFormatSettings.TimeSeparator, nfdTimeSeparator);
  FDesignators.Append(u'/', nfdFraction);
  ThxNumberFormatDesignatorFactory::Initialize(ALocaleID, FDesignators);
  static const std::pair<char16_t, int> kFixed[] = {
    {u'*', nfdAsterisk}, {u'@', nfdTextContent}, {u'\\', nfdBackslash}, {u'[', nfdBracket}, {u'#', nfdDigitEmpty},
    {u'?', nfdDigitSpace}, {u'0', nfdDigitZero}, {u';', nfdSectionSeparator}, {u'E', nfdExponent},
    {u'e', nfdInvariantYear}, {u'%', nfdPercent}, {u'"', nfdQuote}, {u'_', nfdUnderline}, {u'b', nfdThaiYear}};
  // Locale letters and separators are already in the map and take precedence over these fixed
  // symbols.
  for (const auto& [c, id] : kFixed)
    FDesignators.AddIfAbsent(QChar(c), id);
  // This must follow the fixed symbols. With the keyword "Estándar", "e" already holds
  // nfdInvariantYear and becomes kInvariantYearGeneral; added earlier, the keyword letter would
  // make AddIfAbsent skip the year meaning. Both cases are registered because the keyword is
  // matched without regard to case.
  if (!FDesignators.General.isEmpty()) {
    FDesignators.Append(FDesignators.General[0].toUpper(), nfdGeneral);
    FDesignators.Append(FDesignators.General[0].toLower(), nfdGeneral);
  }
  // These designators can share a character with others, so each bit is indexed by itself. A set
  // holding none of them, such as the one for "*", is stored whole below.
  static const int kOrder[] = {nfdAmPm, nfdYear, nfdInvariantYear, nfdMonth, nfdMinutes, nfdDateSeparator,
                               nfdDecimalSeparator, nfdFraction, nfdThousandsSeparator, nfdTimeSeparator, nfdDay,
                               nfdSeconds, nfdGeneral, nfdEra, nfdDayOfWeek, nfdHours};
  for (const auto& [c, set] : FDesignators.Items()) {
    bool any = false;
    for (int id : kOrder)
      if (set & id) {
        any = true;
        // The first character found for a designator is kept, which makes the result depend on
        // insertion order alone.
        if (!FChars.contains(id))
          FChars.insert(id, c);
      }
    if (!any && !FChars.contains(set))
      FChars.insert(set, c);
  }
}

// AChar is written only on success, so a caller must test the result before using it.
bool ThxNumberFormatLocalizer::CharOf(int AID, QChar& AChar) const
{
  auto it = FChars.constFind(AID);
  if (it == FChars.constEnd())
    return false;
  AChar = it.value();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Code builder

ThxNumberFormatCodeBuilder::ThxNumberFormatCodeBuilder(int ALocaleID) : FLocalizer(ALocaleID)
{
  FBuilder.reserve(256);
}

void ThxNumberFormatCodeBuilder::AppendDesignator(int AID)
{
  // Zero stands for no designator and writes nothing.
  if (AID == 0)
    return;
  // General is a whole word rather than one character, so it bypasses CharOf, which knows just its
  // first letter.
  if (AID == nfdGeneral) {
    FBuilder.append(FLocalizer.Designators().General);
    return;
  }
  QChar c;
  // A designator without a character raises an error rather than silently producing a code with a
  // part left out.
  if (!FLocalizer.CharOf(AID, c))
    throw EInvalidArgument(QStringLiteral("No one character is associated with %1 designator").arg(AID));
  FBuilder.append(c);
}

bool ThxNumberFormatCodeBuilder::MustBeEscaped(QChar AChar) const
{
  // The test runs on the lower-case form, so "D" and "d" get the same answer. "n" counts as
  // special in every locale, whatever the map holds.
  const QChar c = AChar.toLower();
  return c == u'n' || FLocalizer.Designators().Contains(c);
}

// ---------------------------------------------------------------------------------------------
// Parser

namespace {

// Clearing the lowest set bit leaves zero only when there was one bit: 4 & 3 is 0, but 6 & 5 is 4.
bool IsSingleBit(int ASet) { return ASet != 0 && (ASet & (ASet - 1)) == 0; }

// The multi-bit sets that the step methods handle by name. A new combination in the letter tables
// either needs a constant here and an entry in IsKey, or is reduced to a single bit by KeyOf.
constexpr int kAmPmDow = nfdAmPm | nfdDayOfWeek;
constexpr int kAmPmMonth = nfdAmPm | nfdMonth;
constexpr int kAmPmDowMonth = nfdAmPm | nfdDayOfWeek | nfdMonth;
constexpr int kAmPmYear = nfdAmPm | nfdYear;
constexpr int kMinutesMonth = nfdMinutes | nfdMonth;
constexpr int kDayGeneral = nfdDay | nfdGeneral;
constexpr int kDayGeneralEra = nfdDay | nfdGeneral | nfdEra;
constexpr int kSecondsGeneral = nfdSeconds | nfdGeneral;
constexpr int kInvariantYearGeneral = nfdInvariantYear | nfdGeneral;
constexpr int kEraGeneral = nfdEra | nfdGeneral;

// True when the step methods can take the set as it stands: no meaning, one meaning, or a named
// combination.
bool IsKey(int ASet)
{
  if (ASet == 0 || IsSingleBit(ASet))
    return true;
  switch (ASet) {
    case kAmPmDow: case kAmPmMonth: case kAmPmDowMonth: case kAmPmYear: case kMinutesMonth: case kDayGeneral:
    case kDayGeneralEra: case kSecondsGeneral: case kInvariantYearGeneral: case kEraGeneral: return true;
    default: return false;
  }
}

bool IsAmPmKey(int AKey)
{
  return AKey == nfdAmPm || AKey == kAmPmDow || AKey == kAmPmMonth || AKey == kAmPmDowMonth || AKey == kAmPmYear;
}

// Leaves out the weekday and invariant year letters, because the states treat those specially: a
// weekday needs a run of at least three, and an upper-case invariant year letter is refused in
// dates.
bool IsDateLetterKey(int AKey)
{
  switch (AKey) {
    case nfdDay: case nfdHours: case nfdEra: case nfdMinutes: case nfdMonth: case kMinutesMonth: case nfdSeconds:
    case nfdThaiYear: case nfdYear: return true;
    default: return false;
  }
}

// The character is both a date letter and the first letter of the General keyword, so callers use
// KeywordHere to tell "Standard" from a seconds run such as "ss".
bool IsGeneralComboKey(int AKey)
{
  return AKey == kDayGeneral || AKey == kDayGeneralEra || AKey == kSecondsGeneral || AKey == kInvariantYearGeneral ||
         AKey == kEraGeneral;
}

// A letter set that the tables do not name (two date letters on one character): the first date
// letter in this order.
int LetterFallback(int ASet)
{
  static const int kOrder[] = {nfdHours, nfdDay, nfdMonth, nfdMinutes, nfdSeconds, nfdYear, nfdEra, nfdDayOfWeek, nfdThaiYear};
  for (int id : kOrder)
    if (ASet & id)
      return id;
  return 0;
}

// The date letter of a General-keyword combination.
int DateLetterOfCombo(int AKey)
{
  switch (AKey) {
    case kDayGeneral:
    case kDayGeneralEra: return nfdDay;
    case kSecondsGeneral: return nfdSeconds;
    case kInvariantYearGeneral: return nfdInvariantYear;
    default: return nfdEra;
  }
}

}  // namespace

std::unique_ptr<ThxNumberFormat> ThxNumberFormatParser::Parse(const QString& S, int AFormatCodeID)
{
  return Parse(S, AFormatCodeID, LOCALE_INVARIANT);
}

std::unique_ptr<ThxNumberFormat> ThxNumberFormatParser::Parse(const QString& S, int AFormatCodeID, int ALocaleID)
{
  // The two system formats are chosen by ID alone, so S is ignored for them, even when it is
  // empty.
  if (AFormatCodeID == 14)
    return std::make_unique<ThxDateTimeSystemShortDateNumberFormat>();
  if (AFormatCodeID == 22)
    return std::make_unique<ThxDateTimeSystemFullDateTimeNumberFormat>();
  if (S.isEmpty())
    return std::make_unique<ThxGeneralNumberFormat>();
  ThxNumberFormatParser parser(ALocaleID);
  return parser.Execute(S);
}

ThxNumberFormatParser::ThxNumberFormatParser(int ALocaleID) : FLocalizer(ALocaleID) {}

ThxNumberFormatParser::~ThxNumberFormatParser() = default;

std::unique_ptr<ThxNumberFormat> ThxNumberFormatParser::Execute(const QString& S)
{
  // The extra ";" ends the last section the same way as the others, so EndSection is the one place
  // that builds parts. It also means that the last index of FFormatString is not user text, a fact
  // StepCommon and EndSection depend on.
  FFormatString = S + u';';
  const int length = int(FFormatString.size());
  FCurrentIndex = 0;
  FSectionIndex = 0;
  FFormats.Clear();
  while (FCurrentIndex < length) {
    // Input remains after four complete sections, so the code is invalid. A trailing ";" after the
    // fourth counts too, since it opens an empty fifth section.
    if (FSectionIndex >= 4)
      return nullptr;
    ThxStep step;
    // The fourth section applies to text, so it is read as text first. If that fails, the same
    // characters are read again from the start as a General section.
    if (FSectionIndex == 3) {
      const int start = FCurrentIndex;
      step = ReadSection(psText);
      if (step == stError) {
        FCurrentIndex = start;
        step = ReadSection(psGeneral);
      }
    } else {
      step = ReadSection(psSectionStart);
    }
    if (step == stError) {
      FPart.reset();
      return nullptr;
    }
    // An unfinished quote or trailing backslash drops its section and the rest of the string but
    // keeps the sections before it: in 0;"abc the result is the format "0". If the first section
    // is dropped, nothing is left and nullptr is returned.
    if (step == stDropped)
      break;
    FFormats.Add(std::move(FPart));
    ++FSectionIndex;
  }
  FElements.Clear();
  if (FFormats.Count() == 0)
    return nullptr;
  auto sections = std::make_unique<ThxConditionalNumberFormat>(&FFormats);
  // A lone section is the format, unless it compares: values its comparison leaves show as General.
  if (sections->Parts().Count() == 1 && !sections->HasConditions())
    return sections->ExtractPart(0);
  return sections;
}

// Clears everything that belongs to one section, so that a failed attempt or the previous section
// leaves nothing behind. The read position is not touched; a caller that retries must restore it.
// FLocale is cleared along with the elements because it points into that list.
ThxNumberFormatParser::ThxStep ThxNumberFormatParser::ReadSection(ThxState AState)
{
  FElements.Clear();
  FLocale = nullptr;
  FPart.reset();
  FErrorState = false;
  FHasKeyword = false;
  FHardError = false;
  FFrontInserts = 0;
  FExpIndex = -1;
  FFractionSeparatorIndex = -1;
  FDivisorIndex = -1;
  EnterNumeric();
  EnterDateTime();
  ThxState state = AState;
  return Run(state);
}

ThxNumberFormatParser::ThxStep ThxNumberFormatParser::Run(ThxState& AState)
{
  for (;;) {
    // Running off the end without meeting a section separator is an error.
    if (FCurrentIndex >= int(FFormatString.size()))
      return stError;
    const ThxStep step = Step(AState);
    if (step == stError)
      FErrorState = true;
    if (step != stContinue)
      return step;
  }
}

// Reduces a character's set to one key for the given state. The same character may therefore
// resolve differently as the state changes, which is why Step calls this again for every symbol.
int ThxNumberFormatParser::KeyOf(ThxState AState, int ASet) const
{
  if (IsKey(ASet))
    return ASet;
  // Precedence per state for a character that is several separators at once. If "/" is both date
  // separator and fraction, a number takes it as a fraction, while at the start of a section it
  // counts as a date separator.
  static const int kStart[] = {nfdDateSeparator, nfdTimeSeparator, nfdDecimalSeparator, nfdThousandsSeparator, nfdFraction};
  static const int kNumeric[] = {nfdDecimalSeparator, nfdThousandsSeparator, nfdFraction, nfdDateSeparator, nfdTimeSeparator};
  static const int kText[] = {nfdFraction, nfdDecimalSeparator, nfdThousandsSeparator, nfdDateSeparator, nfdTimeSeparator};
  const int* order = nullptr;
  switch (AState) {
    // Minus one tells StepDateTime to look at the full set itself, since its choice also depends
    // on the neighbouring characters and elements.
    case psDateTime: return -1;
    // In a General section an ambiguous character carries no key and ends up as a literal.
    case psGeneral: return 0;
    case psSectionStart: order = kStart; break;
    case psText: order = kText; break;
    default: order = kNumeric; break;
  }
  for (int i = 0; i < 5; ++i)
    if (ASet & order[i])
      return order[i];
  return LetterFallback(ASet);
}

ThxNumberFormatParser::ThxStep ThxNumberFormatParser::Step(ThxState& AState)
{
  // A step may change the state and return stContinue without moving FCurrentIndex. The same
  // character is then looked up again under the new state, which is how "0" or "d" leaves the
  // section start.
  FCurrentSymbol = FFormatString[FCurrentIndex];
  const int set = FLocalizer.DesignatorOf(FCurrentSymbol);
  const int key = KeyOf(AState, set);
  FDesignator = key;
  ThxStep result;
  if (key == nfdSectionSeparator)
    return EndSection(AState);
  // Quotes, escapes, fill and padding symbols and brackets mean the same in every state, so they
  // are taken before the state's own rules.
  if (StepCommon(AState, key, result))
    return result;
  switch (AState) {
    case psSectionStart: return StepSectionStart(AState, key);
    case psDateTime: return StepDateTime(AState, key, set);
    case psNumeric: return StepNumeric(AState, key);
    case psExponent: return StepExponent(AState, key);
    case psFraction: return StepFraction(AState, key);
    case psText: return StepText(AState, key);
    case psGeneral: return StepGeneral(AState, key);
  }
  return stError;
}

bool ThxNumberFormatParser::StepCommon(ThxState& AState, int AKey, ThxStep& AResult)
{
  const int last = int(FFormatString.size()) - 1;  // the appended ";"
  switch (AKey) {
    case nfdAsterisk:
    case nfdUnderline: {
      // The symbol needs a following character, and the appended ";" does not count. For "0*" the
      // string is "0*;", so last is 2 and the "*" at index 1 fails the test. A ";" inside the code
      // does qualify and is consumed as the character.
      if (FCurrentIndex + 1 >= last) {
        AResult = AState == psSectionStart ? stDropped : stError;
        return true;
      }
      const QString c(FFormatString[FCurrentIndex + 1]);
      if (AKey == nfdAsterisk)
        FElements.Add(std::make_unique<ThxNumberFormatElementAsterisk>(c));
      else
        FElements.Add(std::make_unique<ThxNumberFormatElementUnderline>(c));
      FCurrentIndex += 2;
      AResult = stContinue;
      return true;
    }
    case nfdBackslash:
      if (FCurrentIndex + 1 >= last) {
        AResult = stDropped;
        return true;
      }
      FElements.Add(std::make_unique<ThxNumberFormatElementBackslashedText>(QString(FFormatString[FCurrentIndex + 1])));
      FCurrentIndex += 2;
      AResult = stContinue;
      return true;
    case nfdQuote: {
      // The search jumps straight to the closing quote, so a ";" or bracket inside quotes never
      // reaches the state machine. An empty pair gives an element with empty text.
      const int close = int(FFormatString.indexOf(u'"', FCurrentIndex + 1));
      if (close < 0) {
        AResult = stDropped;
        return true;
      }
      FElements.Add(std::make_unique<ThxNumberFormatElementQuotedText>(FFormatString.mid(FCurrentIndex + 1, close - FCurrentIndex - 1)));
      FCurrentIndex = close + 1;
      AResult = stContinue;
      return true;
    }
    case nfdBracket: AResult = StepBracket(AState); return true;
    default: return false;
  }
}

// Literals become backslashed text whether or not the code escaped them, and exactly one character
// is consumed.
void ThxNumberFormatParser::AddLiteral(QChar AChar)
{
  FElements.Add(std::make_unique<ThxNumberFormatElementBackslashedText>(QString(AChar)));
  ++FCurrentIndex;
}

// Counts the current letter without regard to case, so "mMm" is a run of three. The result is at
// least 1, and FCurrentIndex does not move.
int ThxNumberFormatParser::RunLength() const
{
  const QChar c = FFormatString[FCurrentIndex].toLower();
  int n = 1;
  while (FCurrentIndex + n < int(FFormatString.size()) && FFormatString[FCurrentIndex + n].toLower() == c)
    ++n;
  return n;
}

// Compares the whole keyword without regard to case. What follows is not checked, and mid() stops
// at the end of the string, so a cut-off keyword simply does not match.
bool ThxNumberFormatParser::KeywordHere() const
{
  const QString& keyword = FLocalizer.Designators().General;
  return !keyword.isEmpty() &&
         QStringView(FFormatString).mid(FCurrentIndex, keyword.size()).compare(keyword, Qt::CaseInsensitive) == 0;
}

void ThxNumberFormatParser::EnterDateTime()
{
  FElapsed = false;
  FHasMilliseconds = false;
  FElementLength = -1;
}

void ThxNumberFormatParser::EnterNumeric()
{
  // These counters restart when a number begins, but FElements does not: literals such as a
  // leading "$" stay in the list, and stored positions count them.
  FDecimalCount = 0;
  FDecimalSeparatorIndex = -1;
  FDisplayFactor = 0;
  FDividendCount = 0;
  FGrouping = false;
  FIntegerCount = 0;
  FIsDecimal = false;
  FPercentCount = 0;
  FPreFractionIndex = -1;
}

// Saved positions are indexes into FElements, so every insertion in front of them has to be
// followed by this. A value of -1 means unset and never moves, because AFrom is not negative.
void ThxNumberFormatParser::ShiftPositions(int AFrom, int ABy)
{
  for (int* position : {&FDecimalSeparatorIndex, &FPreFractionIndex, &FExpIndex, &FFractionSeparatorIndex, &FDivisorIndex})
    if (*position >= AFrom)
      *position += ABy;
}

void ThxNumberFormatParser::InsertAtFront(std::unique_ptr<ThxNumberFormatElement> AElement)
{
  FElements.Insert(0, std::move(AElement));
  ShiftPositions(0, 1);
  // Counted so that StepBracket can remove these elements again when it abandons its trial
  // reading.
  ++FFrontInserts;
}

namespace {
// The digit placeholder of a "#", "?" or "0" key.
std::unique_ptr<ThxNumberFormatElement> CreateDigitElement(int AKey)
{
  if (AKey == nfdDigitEmpty)
    return std::make_unique<ThxNumberFormatElementDigitEmpty>();
  if (AKey == nfdDigitSpace)
    return std::make_unique<ThxNumberFormatElementDigitSpace>();
  return std::make_unique<ThxNumberFormatElementDigitZero>();
}
}  // namespace

// Pads a grouped integer part to four digit places, so that a group separator has digits on both
// sides. "#,#" has two places and gets two more "#" in front. FIntegerCount must already include
// the last digit group, so callers add FDividendCount first.
void ThxNumberFormatParser::GroupingFixUp()
{
  if (!FGrouping || FIntegerCount > 3)
    return;
  int at = 0;
  while (at < FElements.Count() && !FElements[at]->IsDigit())
    ++at;
  // The new places go before the first digit, and positions behind them move by the same count.
  // Digits that are already there keep their order.
  const int count = 4 - FIntegerCount;
  for (int i = 0; i < count; ++i)
    FElements.Insert(at, std::make_unique<ThxNumberFormatElementDigitEmpty>());
  ShiftPositions(at, count);
  FIntegerCount = 4;
}

void ThxNumberFormatParser::AddDigit(int AKey)
{
  ThxNumberFormatElement* previous = FElements.Last();
  // A new digit group starts, so the previous one turns out to be the integer part. In "# ?/?" the
  // "#" is first counted as dividend; at the "?" it moves to FIntegerCount, which becomes 1, and
  // FPreFractionIndex becomes 1, the index of the space.
  if (!previous || !previous->IsDigit()) {
    FPreFractionIndex = FElements.Count() - 1;
    FIntegerCount += FDividendCount;
    FDividendCount = 0;
  } else if (FDisplayFactor == 1) {
    // One thousands separator between two digits asks for grouping, as in "#,##0".
    FGrouping = true;
  }
  // Separators followed by another digit do not scale the value. Those after the last digit stay
  // counted, so "0,," ends with a display factor of 2.
  FDisplayFactor = 0;
  FElements.Add(CreateDigitElement(AKey));
  if (FIsDecimal)
    ++FDecimalCount;
  else
    ++FDividendCount;
  ++FCurrentIndex;
}

// "am/pm" reports no lower-case flags, whereas "a/p" reports the case of each letter on its own:
// "A/p" gives false for AM and true for PM. The outputs are set only when the result is true.
bool ThxNumberFormatParser::IsAmPmHere(int& ALength, bool& AIsAMLower, bool& AIsPMLower) const
{
  const QStringView rest = QStringView(FFormatString).mid(FCurrentIndex);
  if (rest.left(5).compare(u"am/pm", Qt::CaseInsensitive) == 0) {
    ALength = 5;
    AIsAMLower = AIsPMLower = false;
    return true;
  }
  if (rest.left(3).compare(u"a/p", Qt::CaseInsensitive) == 0) {
    ALength = 3;
    AIsAMLower = rest[0].isLower();
    AIsPMLower = rest[2].isLower();
    return true;
  }
  return false;
}

// Tries the AM/PM marker first, then the other meanings of the letter: month, year, a weekday run
// of three or more, and finally a literal.
ThxNumberFormatParser::ThxStep ThxNumberFormatParser::AddAmPmOrOther(int AKey, int ASet)
{
  int length = 0;
  bool amLower = false, pmLower = false;
  if (IsAmPmHere(length, amLower, pmLower)) {
    if (FElapsed) {
      // An elapsed time cannot be shown on a twelve-hour clock. The hard error stops StepBracket
      // from reinterpreting the bracket as a condition.
      FHardError = true;
      return stError;
    }
    if (length == 5)
      FElements.Add(std::make_unique<ThxNumberFormatElementAmPm>());
    else
      FElements.Add(ThxNumberFormatElementAmPm::CreateEx(amLower, pmLower));
    // The nearest hours before it (past time parts and literals) counts in twelve hours.
    for (int i = FElements.Count() - 2; i >= 0; --i) {
      ThxNumberFormatElement* element = FElements[i];
      if (auto* hours = dynamic_cast<ThxNumberFormatElementHours*>(element)) {
        hours->SetIs12HourTime(true);
        break;
      }
      if (element->Kind() == nekDate || element->Kind() == nekAmPm)
        break;
    }
    FCurrentIndex += length;
    return stContinue;
  }
  if (AKey == kAmPmMonth || AKey == kAmPmDowMonth)
    return AddDateElement(nfdMonth);
  if (AKey == kAmPmYear)
    return AddDateElement(nfdYear);
  const int run = RunLength();
  // "aaa" gives a weekday element of 3, longer runs one of 4. A shorter run becomes literals, one
  // character per step.
  if (run >= 3 && (ASet & nfdDayOfWeek)) {
    FElements.Add(std::make_unique<ThxNumberFormatElementDayOfWeek>(run > 3 ? 4 : 3));
    FCurrentIndex += run;
    return stContinue;
  }
  AddLiteral(FCurrentSymbol);
  return stContinue;
}

// Turns the whole run of the letter into one element and moves past it. Lengths are clamped to
// what each element supports, so "ddddd" is read as four. An error leaves the position unchanged.
ThxNumberFormatParser::ThxStep ThxNumberFormatParser::AddDateElement(int AKey)
{
  const int run = RunLength();
  auto nearestDateTime = [this](bool ASkipAmPm) -> ThxNumberFormatElement* {
    for (int i = FElements.Count() - 1; i >= 0; --i) {
      ThxNumberFormatElement* element = FElements[i];
      const ThxNumberFormatElementKind kind = element->Kind();
      if (kind == nekDate || kind == nekTime || (kind == nekAmPm && !ASkipAmPm))
        return element;
    }
    return nullptr;
  };
  // Five letters are a form of their own and are kept; six or more fall back to four.
  auto monthCount = [run] { return run > 5 ? 4 : run; };
  switch (AKey) {
    case nfdDay: FElements.Add(std::make_unique<ThxNumberFormatElementDay>(std::min(run, 4))); break;
    case nfdEra: FElements.Add(std::make_unique<ThxNumberFormatElementJapaneseEra>(std::min(run, 3))); break;
    case nfdHours: {
      auto hours = std::make_unique<ThxNumberFormatElementHours>(run > 1 ? 2 : 1);
      // Covers a marker written before the hours, as in "AM/PM h"; AddAmPmOrOther handles the
      // usual order. The search ends at a date part or at earlier hours, which a marker further
      // back does not reach.
      for (int i = FElements.Count() - 1; i >= 0; --i) {
        ThxNumberFormatElement* element = FElements[i];
        if (element->Kind() == nekAmPm) {
          hours->SetIs12HourTime(true);
          break;
        }
        if (element->Kind() == nekDate || dynamic_cast<ThxNumberFormatElementHours*>(element))
          break;
      }
      FElements.Add(std::move(hours));
      break;
    }
    case nfdMinutes: FElements.Add(std::make_unique<ThxNumberFormatElementMinutes>(std::min(run, 2))); break;
    case nfdMonth: FElements.Add(std::make_unique<ThxNumberFormatElementMonth>(monthCount())); break;
    case kMinutesMonth: {
      // One or two letters mean minutes when the nearest date or time part before them is a time,
      // so "h:mm" has minutes and "d/mm" a month. AM/PM markers are looked past. Three or more
      // letters are always a month.
      ThxNumberFormatElement* nearest = run >= 3 ? nullptr : nearestDateTime(true);
      if (nearest && nearest->Kind() == nekTime)
        FElements.Add(std::make_unique<ThxNumberFormatElementMinutes>(run));
      else
        FElements.Add(std::make_unique<ThxNumberFormatElementMonth>(monthCount()));
      break;
    }
    case nfdSeconds: {
      for (int i = FElements.Count() - 1; i >= 0; --i) {
        ThxNumberFormatElement* element = FElements[i];
        const ThxNumberFormatElementKind kind = element->Kind();
        if (kind != nekDate && kind != nekTime)
          continue;
        // In "mm:ss" the "mm" was read as a month because no time came before it. The seconds
        // prove it was minutes, so it is replaced at the same index with the same count. Only the
        // nearest date or time part is examined, and month runs of three or more stay months.
        if (auto* month = dynamic_cast<ThxNumberFormatElementMonth*>(element); month && month->Count() <= 2) {
          const int count = month->Count();
          FElements.Delete(i);
          FElements.Insert(i, std::make_unique<ThxNumberFormatElementMinutes>(count));
        }
        break;
      }
      FElements.Add(std::make_unique<ThxNumberFormatElementSeconds>(run > 1 ? 2 : 1));
      break;
    }
    case nfdThaiYear: {
      // A run directly followed by "1" or "2" makes the code invalid.
      const int next = FCurrentIndex + run;
      if (next < int(FFormatString.size()) && (FFormatString[next] == u'1' || FFormatString[next] == u'2'))
        return stError;
      FElements.Add(std::make_unique<ThxNumberFormatElementThaiYear>(run > 2 ? 4 : 2));
      break;
    }
    // The year has two widths: "y" and "yy" give 2, while "yyy" and longer give 4.
    case nfdYear: FElements.Add(std::make_unique<ThxNumberFormatElementYear>(run > 2 ? 4 : 2)); break;
    case nfdInvariantYear: FElements.Add(std::make_unique<ThxNumberFormatElementInvariantYear>(run)); break;
    default: return stError;
  }
  FCurrentIndex += run;
  return stContinue;
}

// Decides what kind of section this is from the first character that has a telling meaning.
// Literals before it are added without leaving this state, so "$0.00" still becomes a number. The
// date and number branches mostly change state and leave the character for the next step.
ThxNumberFormatParser::ThxStep ThxNumberFormatParser::StepSectionStart(ThxState& AState, int AKey)
{
  if (IsAmPmKey(AKey) || IsDateLetterKey(AKey)) {
    EnterDateTime();
    AState = psDateTime;
    return stContinue;
  }
  if (IsGeneralComboKey(AKey)) {
    if (KeywordHere()) {
      AState = psGeneral;
    } else {
      // Upper-case "E" would be an exponent, which cannot start a section.
      if (AKey == kInvariantYearGeneral && FCurrentSymbol.isUpper())
        return stError;
      EnterDateTime();
      AState = psDateTime;
    }
    return stContinue;
  }
  switch (AKey) {
    case nfdDayOfWeek: {
      const int run = RunLength();
      if (run < 3) {
        AddLiteral(FCurrentSymbol);
        return stContinue;
      }
      FElements.Add(std::make_unique<ThxNumberFormatElementDayOfWeek>(run > 3 ? 4 : 3));
      FCurrentIndex += run;
      EnterDateTime();
      AState = psDateTime;
      return stContinue;
    }
    case nfdInvariantYear:
      if (FCurrentSymbol.isUpper())
        return stError;
      EnterDateTime();
      AState = psDateTime;
      return stContinue;
    // The keyword itself is not checked yet: StepGeneral keeps a lone letter as a literal, and
    // EndSection rejects the section if the keyword never appears.
    case nfdGeneral: AState = psGeneral; return stContinue;
    case nfdTextContent: AState = psText; return stContinue;
    case nfdDateSeparator:
    case nfdFraction: return stError;
    case nfdDecimalSeparator:
    case nfdDigitEmpty:
    case nfdDigitSpace:
    case nfdDigitZero:
    case nfdPercent:
      EnterNumeric();
      AState = psNumeric;
      return stContinue;
    default: AddLiteral(FCurrentSymbol); return stContinue;
  }
}

ThxNumberFormatParser::ThxStep ThxNumberFormatParser::StepDateTime(ThxState& AState, int AKey, int ASet)
{
  // Order matters here. A decimal separator followed by "0" is taken as fractions of a second
  // before the same character is considered as a date or time separator.
  if (AKey == -1) {
    // A character that is several separators at once.
    if ((ASet & nfdDecimalSeparator) && FCurrentIndex + 1 < int(FFormatString.size()) && FFormatString[FCurrentIndex + 1] == u'0')
      return StepDateTime(AState, nfdDecimalSeparator, nfdDecimalSeparator);
    // If the character separates both dates and times, the element just before it decides: after a
    // time part it is a time separator, otherwise a date separator.
    if (ASet & nfdDateSeparator) {
      ThxNumberFormatElement* last = FElements.Last();
      if ((ASet & nfdTimeSeparator) && last && last->Kind() == nekTime)
        FElements.Add(std::make_unique<ThxNumberFormatElementTimeSeparator>());
      else
        FElements.Add(std::make_unique<ThxNumberFormatElementDateSeparator>());
      ++FCurrentIndex;
      return stContinue;
    }
    if (ASet & nfdFraction)
      return StepDateTime(AState, nfdFraction, nfdFraction);
    if (ASet & nfdTimeSeparator)
      return StepDateTime(AState, nfdTimeSeparator, nfdTimeSeparator);
    if (ASet & nfdThousandsSeparator) {
      AddLiteral(FCurrentSymbol);
      return stContinue;
    }
    // What remains is a character with two date letters, such as one that means hours and era.
    if (const int letter = LetterFallback(ASet))
      return AddDateElement(letter);
    return stError;
  }
  if (IsAmPmKey(AKey))
    return AddAmPmOrOther(AKey, AKey);
  if (IsDateLetterKey(AKey))
    return AddDateElement(AKey);
  if (IsGeneralComboKey(AKey)) {
    // The full keyword cannot appear among date parts; without it, the letter is an ordinary date
    // letter.
    if (KeywordHere())
      return stError;
    if (AKey == kInvariantYearGeneral && FCurrentSymbol.isUpper())
      return stError;
    return AddDateElement(DateLetterOfCombo(AKey));
  }
  switch (AKey) {
    case nfdDayOfWeek: {
      const int run = RunLength();
      if (run < 3) {
        AddLiteral(FCurrentSymbol);
        return stContinue;
      }
      FElements.Add(std::make_unique<ThxNumberFormatElementDayOfWeek>(run > 3 ? 4 : 3));
      FCurrentIndex += run;
      return stContinue;
    }
    case nfdInvariantYear:
      if (FCurrentSymbol.isUpper())
        return stError;
      return AddDateElement(nfdInvariantYear);
    case nfdGeneral:
      if (KeywordHere())
        return stError;
      AddLiteral(FCurrentSymbol);
      return stContinue;
    case nfdTextContent: return stError;
    case nfdDateSeparator:
      FElements.Add(std::make_unique<ThxNumberFormatElementDateSeparator>());
      ++FCurrentIndex;
      return stContinue;
    case nfdFraction:
      FElements.Add(std::make_unique<ThxNumberFormatElementDefaultDateSeparator>());
      ++FCurrentIndex;
      return stContinue;
    case nfdDecimalSeparator: {
      // Zeros after the decimal separator are fractions of a second: ".000" becomes one element of
      // 3 and consumes four characters. With no zeros the separator is a literal, and more than
      // three are an error.
      int zeros = 0;
      while (FCurrentIndex + 1 + zeros < int(FFormatString.size()) && FFormatString[FCurrentIndex + 1 + zeros] == u'0')
        ++zeros;
      if (zeros == 0) {
        AddLiteral(FCurrentSymbol);
        return stContinue;
      }
      if (zeros > 3)
        return stError;
      FElements.Add(std::make_unique<ThxNumberFormatElementMilliseconds>(zeros));
      FHasMilliseconds = true;
      FCurrentIndex += 1 + zeros;
      return stContinue;
    }
    case nfdDigitEmpty:
    case nfdDigitSpace:
    case nfdDigitZero:
    case nfdPercent: return stError;
    case nfdTimeSeparator:
      FElements.Add(std::make_unique<ThxNumberFormatElementTimeSeparator>());
      ++FCurrentIndex;
      return stContinue;
    default: AddLiteral(FCurrentSymbol); return stContinue;
  }
}

ThxNumberFormatParser::ThxStep ThxNumberFormatParser::StepNumeric(ThxState& AState, int AKey)
{
  if (IsAmPmKey(AKey) || IsDateLetterKey(AKey))
    return stError;
  if (IsGeneralComboKey(AKey) && AKey != kInvariantYearGeneral)
    return stError;
  switch (AKey) {
    case nfdDayOfWeek:
      if (RunLength() >= 3)
        return stError;
      AddLiteral(FCurrentSymbol);
      return stContinue;
    case kInvariantYearGeneral:
    case nfdInvariantYear: {
      // The exponent, "E" or "e" with its sign; the shown text keeps the letter's case.
      FLowerCaseExponent = !FCurrentSymbol.isUpper();
      // The exponent ends the mantissa, so its digit groups are settled here and EndSection does
      // not fold them again. The fix-up has to come before FExpIndex is taken, as it may insert
      // elements. For "0.00E+00" this gives one integer digit, two decimals and an FExpIndex of 4.
      FIntegerCount += FDividendCount;
      FDividendCount = 0;
      GroupingFixUp();
      // The sign is required; its element marks the place of the exponent in the list.
      const QChar sign = FCurrentIndex + 1 < int(FFormatString.size()) ? FFormatString[FCurrentIndex + 1] : QChar();
      if (sign != u'+' && sign != u'-')
        return stError;
      FExplicitSign = sign == u'+';
      FExpIndex = FElements.Count();
      FElements.Add(std::make_unique<ThxNumberFormatElementBackslashedText>(QString(sign)));
      FExpCount = 0;
      FCurrentIndex += 2;
      AState = psExponent;
      return stContinue;
    }
    case nfdGeneral:
      if (KeywordHere())
        return stError;
      AddLiteral(FCurrentSymbol);
      return stContinue;
    case nfdTextContent:
    case nfdDateSeparator:
    case nfdTimeSeparator: return stError;
    case nfdFraction:
      // A fraction needs a digit group directly counted as its numerator and cannot follow a
      // decimal separator.
      if (FIsDecimal || FDividendCount == 0)
        return stError;
      // Grouping belongs to the integer part. With no integer part the separator was inside the
      // numerator, as in "#,###/##", and the code is refused.
      if (FIntegerCount > 0)
        GroupingFixUp();
      else if (FGrouping)
        return stError;
      FFractionSeparatorIndex = FElements.Count();
      FDivisorCount = 0;
      FDivisor = 0;
      // Explicit denominator digits are collected from the left of a five-digit number, so the
      // first digit weighs 10000 and EndSection scales the result back down.
      FDivisorPow = 10000;
      FDivisorDigits = 0;
      FDivisorIndex = -1;
      ++FCurrentIndex;
      AState = psFraction;
      return stContinue;
    case nfdDecimalSeparator:
      FIsDecimal = true;
      // The first separator fixes the position; later ones are still added as elements but do not
      // move it.
      if (FDecimalSeparatorIndex < 0)
        FDecimalSeparatorIndex = FElements.Count();
      FElements.Add(std::make_unique<ThxNumberFormatElementDecimalSeparator>());
      ++FCurrentIndex;
      return stContinue;
    case nfdDigitEmpty:
    case nfdDigitSpace:
    case nfdDigitZero: AddDigit(AKey); return stContinue;
    case nfdThousandsSeparator:
      // The separator adds no element, so the last element stays a digit and ",," counts twice.
      // Away from a digit it is plain text.
      if (FElements.Last() && FElements.Last()->IsDigit()) {
        ++FDisplayFactor;
        ++FCurrentIndex;
      } else {
        AddLiteral(FCurrentSymbol);
      }
      return stContinue;
    case nfdPercent:
      FElements.Add(std::make_unique<ThxNumberFormatElementPercent>());
      ++FPercentCount;
      ++FCurrentIndex;
      return stContinue;
    default: AddLiteral(FCurrentSymbol); return stContinue;
  }
}

// Letters inside the exponent or fraction part of a number: date, time and AM/PM letters and a
// General keyword make the code invalid; a short run of day-of-week letters and a lone General
// letter are literals. False when the key is none of these.
bool ThxNumberFormatParser::StepLetterInNumber(int AKey, ThxStep& AResult)
{
  if (IsAmPmKey(AKey) || IsDateLetterKey(AKey) || IsGeneralComboKey(AKey)) {
    AResult = stError;
    return true;
  }
  if (AKey == nfdDayOfWeek) {
    AResult = RunLength() >= 3 ? stError : stContinue;
  } else if (AKey == nfdGeneral) {
    AResult = KeywordHere() ? stError : stContinue;
  } else {
    return false;
  }
  if (AResult == stContinue)
    AddLiteral(FCurrentSymbol);
  return true;
}

ThxNumberFormatParser::ThxStep ThxNumberFormatParser::StepExponent(ThxState&, int AKey)
{
  ThxStep letterStep;
  if (StepLetterInNumber(AKey, letterStep))
    return letterStep;
  switch (AKey) {
    case nfdInvariantYear:
    case nfdTextContent:
    case nfdDateSeparator:
    case nfdFraction:
    case nfdTimeSeparator: return stError;
    // Adds the element without touching FDecimalSeparatorIndex, which still describes the
    // mantissa.
    case nfdDecimalSeparator:
      FElements.Add(std::make_unique<ThxNumberFormatElementDecimalSeparator>());
      ++FCurrentIndex;
      return stContinue;
    case nfdDigitEmpty:
    case nfdDigitSpace:
    case nfdDigitZero:
      FElements.Add(CreateDigitElement(AKey));
      // Exponent digits have their own counter so that they do not add to the mantissa's integer
      // or decimal counts.
      ++FExpCount;
      ++FCurrentIndex;
      return stContinue;
    default: AddLiteral(FCurrentSymbol); return stContinue;
  }
}

ThxNumberFormatParser::ThxStep ThxNumberFormatParser::StepFraction(ThxState&, int AKey)
{
  ThxStep letterStep;
  if (StepLetterInNumber(AKey, letterStep))
    return letterStep;
  switch (AKey) {
    case nfdInvariantYear:
    case nfdTextContent:
    case nfdDateSeparator:
    case nfdFraction:
    case nfdDecimalSeparator:
    case nfdTimeSeparator: return stError;
    case nfdDigitEmpty:
    case nfdDigitSpace:
    case nfdDigitZero:
      // "0" is a placeholder until an explicit digit has been seen; after that it is part of the
      // number. In "?/100" the "1" adds 10000, and each zero only raises the digit count and
      // lowers the weight.
      if (AKey == nfdDigitZero && FDivisorDigits > 0) {
        if (++FDivisorDigits > 5)
          return stError;
        FDivisorPow /= 10;
      } else {
        FElements.Add(CreateDigitElement(AKey));
        ++FDivisorCount;
      }
      ++FCurrentIndex;
      // Kept one past the last denominator position, so literals that follow do not move it.
      // Explicit digits add no element, so for them it marks where the denominator belongs.
      FDivisorIndex = FElements.Count();
      return stContinue;
    case nfdPercent:
      FElements.Add(std::make_unique<ThxNumberFormatElementPercent>());
      ++FPercentCount;
      ++FCurrentIndex;
      return stContinue;
    default:
      if (AKey == 0 && FCurrentSymbol >= u'1' && FCurrentSymbol <= u'9') {
        // Five digits is the limit set by the starting weight of 10000. For "16" the sum grows to
        // 10000 and then to 16000.
        if (++FDivisorDigits > 5)
          return stError;
        FDivisor += (FCurrentSymbol.unicode() - u'0') * FDivisorPow;
        FDivisorPow /= 10;
        ++FCurrentIndex;
        FDivisorIndex = FElements.Count();
        return stContinue;
      }
      AddLiteral(FCurrentSymbol);
      return stContinue;
  }
}

// A text section accepts literals and the text placeholder. Number, date and keyword parts are
// errors, which for the fourth section makes Execute try it again as General.
ThxNumberFormatParser::ThxStep ThxNumberFormatParser::StepText(ThxState&, int AKey)
{
  if (IsAmPmKey(AKey) || IsDateLetterKey(AKey) || IsGeneralComboKey(AKey))
    return stError;
  switch (AKey) {
    case nfdDayOfWeek:
      if (RunLength() >= 3)
        return stError;
      AddLiteral(FCurrentSymbol);
      return stContinue;
    case nfdGeneral:
      if (KeywordHere())
        return stError;
      AddLiteral(FCurrentSymbol);
      return stContinue;
    case nfdTextContent:
      FElements.Add(std::make_unique<ThxNumberFormatElementTextContent>());
      ++FCurrentIndex;
      return stContinue;
    case nfdInvariantYear:
    case nfdDateSeparator:
    case nfdFraction:
    case nfdDecimalSeparator:
    case nfdDigitEmpty:
    case nfdDigitSpace:
    case nfdDigitZero:
    case nfdPercent: return stError;
    default:
      if (AKey == 0 && FCurrentSymbol >= u'1' && FCurrentSymbol <= u'9')
        return stError;
      AddLiteral(FCurrentSymbol);
      return stContinue;
  }
}

ThxNumberFormatParser::ThxStep ThxNumberFormatParser::StepGeneral(ThxState&, int AKey)
{
  if (IsAmPmKey(AKey) || IsDateLetterKey(AKey))
    return stError;
  if (AKey == nfdGeneral || IsGeneralComboKey(AKey)) {
    if (KeywordHere()) {
      // The keyword may appear once per section; literals are allowed before and after it.
      if (FHasKeyword)
        return stError;
      FHasKeyword = true;
      FElements.Add(std::make_unique<ThxNumberFormatElementGeneral>());
      FCurrentIndex += int(FLocalizer.Designators().General.size());
      return stContinue;
    }
    if (AKey != nfdGeneral)
      return stError;
    AddLiteral(FCurrentSymbol);
    return stContinue;
  }
  switch (AKey) {
    case nfdDayOfWeek:
      if (RunLength() >= 3)
        return stError;
      AddLiteral(FCurrentSymbol);
      return stContinue;
    case nfdInvariantYear:
    case nfdTextContent:
    case nfdDigitEmpty:
    case nfdDigitSpace:
    case nfdDigitZero:
    case nfdPercent: return stError;
    default: AddLiteral(FCurrentSymbol); return stContinue;
  }
}

// Reads a bracket as a colour, then a "$" currency and locale, then an elapsed time, and otherwise
// as a condition. Elapsed times and conditions cannot be told apart at the section start, so the
// rest of the section is tried as a date and undone if that fails.
ThxNumberFormatParser::ThxStep ThxNumberFormatParser::StepBracket(ThxState& AState)
{
  const int open = FCurrentIndex;
  const int close = int(FFormatString.indexOf(u']', open + 1));
  // An unclosed or empty bracket is a literal "[", and the rest of the string is then read
  // normally.
  if (close < 0 || close == open + 1) {
    AddLiteral(u'[');
    if (AState == psSectionStart) {
      EnterDateTime();
      AState = psDateTime;
    }
    return stContinue;
  }
  const QString text = FFormatString.mid(open + 1, close - open - 1);
  // A colour: a name, or Color1 .. Color56.
  TColor color = clNone;
  int colorIndex = -1;
  bool isColor = hxNumberFormatFindNamedColor(text, color);
  if (!isColor && text.startsWith(QStringLiteral("color"), Qt::CaseInsensitive)) {
    bool ok = false;
    const int n = text.mid(5).toInt(&ok);
    // The code counts colours from 1 and the palette from 0, so "Color1" is index 0. An
    // out-of-range number is not a colour and is tried as the other bracket kinds.
    if (ok && n >= 1 && n <= hxNumberFormatPaletteSize) {
      isColor = true;
      colorIndex = n - 1;
      color = hxNumberFormatPaletteColor(colorIndex);
    }
  }
  if (isColor) {
    auto element = std::make_unique<ThxNumberFormatElementColor>(color, colorIndex);
    // A colour found later in the section is moved to the front, which shifts every saved position
    // by one.
    if (AState == psSectionStart)
      FElements.Add(std::move(element));
    else
      InsertAtFront(std::move(element));
    FCurrentIndex = close + 1;
    return stContinue;
  }
  if (text.startsWith(u'$')) {
    const QString rest = text.mid(1);
    // The text before the first dash is the currency and the rest a hexadecimal locale ID:
    // "[$USD-409]" gives "USD" and 1033. A missing or unreadable ID becomes -1.
    const qsizetype dash = rest.indexOf(u'-');
    int localeId = -1;
    QString currency = rest;
    if (dash >= 0) {
      currency = rest.left(dash);
      bool ok = false;
      const int id = rest.mid(dash + 1).toInt(&ok, 16);
      localeId = ok ? id : -1;
    }
    auto element = std::make_unique<ThxNumberFormatElementDisplayLocale>(localeId, currency);
    // The first such bracket in the section sets its locale. The pointer does not own the element;
    // FElements does.
    if (!FLocale)
      FLocale = element.get();
    FElements.Add(std::move(element));
    FCurrentIndex = close + 1;
    return stContinue;
  }
  if (AState == psSectionStart) {
    // The section may be a date-time section with an elapsed time ("[h]:mm:ss").
    const int count = FElements.Count();
    // Everything the trial run can change is saved here, because it works directly on the shared
    // section state. The run starts at this same bracket, but in the date state, so it does not
    // enter this branch again.
    const int frontInserts = FFrontInserts;
    ThxNumberFormatElementDisplayLocale* locale = FLocale;
    ThxState state = psDateTime;
    EnterDateTime();
    const ThxStep step = Run(state);
    // An elapsed time combined with AM/PM or with a second elapsed time is invalid as such and is
    // not retried as a condition.
    if (FHardError)
      return step;
    if (step == stEnd) {
      // Only a section with a date or time part is a date-time section ("[<0]"neg"" is not).
      for (int i = 0; i < FPart->List().Count(); ++i)
        if (FPart->List()[i]->Kind() == nekDate || FPart->List()[i]->Kind() == nekTime || FPart->List()[i]->Kind() == nekAmPm)
          return stEnd;
      // Give the elements back to the section before rolling back.
      auto* elements = const_cast<ThxNumberFormatElementList*>(&FPart->List());
      FElements.ExtractFrom(*elements);
    }
    // Elements inserted at the front go first; only then are the first count elements the ones
    // that were there before the trial, so that Truncate removes the right ones.
    for (int i = FFrontInserts - frontInserts; i > 0; --i)
      FElements.Delete(0);
    FElements.Truncate(count);
    FFrontInserts = frontInserts;
    FLocale = locale;
    FErrorState = false;
    FPart.reset();
    FExpIndex = FFractionSeparatorIndex = FDivisorIndex = -1;
    EnterNumeric();
    // In "[<0]0.00" the trial fails at the "0", which a date does not allow. The bracket is kept
    // as a condition and reading resumes after it, still at the section start, so the digits begin
    // a number.
    FElements.Add(std::make_unique<ThxNumberFormatElementExprCondition>(text));
    FCurrentIndex = close + 1;
    return stContinue;
  }
  if (AState == psDateTime) {
    // An elapsed time is one letter repeated, as in "[hh]"; mixed letters leave the set at 0 and
    // the bracket becomes a condition. For a letter shared by minutes and month the minutes bit is
    // what counts here.
    const QChar letter = text[0].toLower();
    bool sameLetter = true;
    for (QChar c : text)
      if (c.toLower() != letter)
        sameLetter = false;
    const int set = sameLetter ? FLocalizer.DesignatorOf(letter) : 0;
    std::unique_ptr<ThxNumberFormatElement> elapsed;
    const int count = int(text.size());
    if (set & nfdHours)
      elapsed = std::make_unique<ThxNumberFormatElementHours>(count, true);
    else if (set & nfdMinutes)
      elapsed = std::make_unique<ThxNumberFormatElementMinutes>(count, true);
    else if (set & nfdSeconds)
      elapsed = std::make_unique<ThxNumberFormatElementSeconds>(count, true);
    if (elapsed) {
      // A section can hold one elapsed unit; a second one is a hard error.
      if (FElapsed) {
        FHardError = true;
        return stError;
      }
      FElapsed = true;
      FElements.Add(std::move(elapsed));
      FCurrentIndex = close + 1;
      return stContinue;
    }
  }
  FElements.Add(std::make_unique<ThxNumberFormatElementExprCondition>(text));
  FCurrentIndex = close + 1;
  return stContinue;
}

// Builds the part for the state in which the section ended, and then steps over the ";". The
// constructors receive the element list together with indexes into it, so all insertions must be
// finished before this point.
ThxNumberFormatParser::ThxStep ThxNumberFormatParser::EndSection(ThxState AState)
{
  // The second section is the one for negative values.
  const bool negativePart = FSectionIndex == 1;
  const int last = int(FFormatString.size()) - 1;
  switch (AState) {
    case psSectionStart:
      // An empty section, or one of literals, colours or conditions only, becomes a number format
      // without digits.
      FPart = std::make_unique<ThxSimpleNumericNumberFormat>(&FElements, 0, 0, 0, 0, -1, false, negativePart);
      break;
    case psDateTime:
      // These two locale IDs select the system's long date and long time, whatever date letters
      // follow them.
      if (FLocale && FLocale->LocaleId() == 0xF800)
        FPart = std::make_unique<ThxDateTimeSystemLongDateNumberFormat>(&FElements);
      else if (FLocale && FLocale->LocaleId() == 0xF400)
        FPart = std::make_unique<ThxDateTimeSystemLongTimeNumberFormat>(&FElements);
      else
        FPart = std::make_unique<ThxDateTimeNumberFormat>(&FElements, FLocale, FHasMilliseconds);
      break;
    case psNumeric:
      // Without a fraction, the last digit group belongs to the integer part.
      FIntegerCount += FDividendCount;
      FDividendCount = 0;
      GroupingFixUp();
      FPart = std::make_unique<ThxSimpleNumericNumberFormat>(&FElements, FPercentCount, FIntegerCount, FDecimalCount,
                                                             FDisplayFactor, FDecimalSeparatorIndex, FGrouping, negativePart);
      break;
    case psExponent:
      FPart = std::make_unique<ThxNumericNumberFormatExponent>(&FElements, FIntegerCount, FDecimalCount,
                                                               FDecimalSeparatorIndex, FExpIndex, FExpCount, FExplicitSign,
                                                               FGrouping, negativePart, FLowerCaseExponent);
      break;
    case psFraction:
      if (FDivisorDigits > 0) {
        // Undoes the left alignment: for "?/16" FDivisor is 16000 with two digits, and three
        // divisions by 10 leave 16. Explicit digits take precedence over placeholders.
        int denominator = FDivisor;
        for (int i = FDivisorDigits; i < 5; ++i)
          denominator /= 10;
        FPart = std::make_unique<ThxExplicitNumericFractionNumberFormat>(
          &FElements, FPercentCount, FIntegerCount, FPreFractionIndex, FFractionSeparatorIndex, FDivisorIndex,
          FDividendCount, denominator, FGrouping, negativePart);
      } else if (FDivisorCount > 0) {
        FPart = std::make_unique<ThxNumericFractionNumberFormat>(&FElements, FPercentCount, FIntegerCount, FPreFractionIndex,
                                                                 FFractionSeparatorIndex, FDivisorIndex, FDividendCount,
                                                                 FDivisorCount, FGrouping, negativePart);
      } else {
        // A fraction separator with no denominator after it is invalid.
        return stError;
      }
      break;
    case psText:
      // A text section has to be the last one, so it must end at the appended ";". "@;0" is
      // therefore invalid.
      if (FCurrentIndex != last)
        return stError;
      FPart = std::make_unique<ThxTextNumberFormat>(&FElements);
      break;
    case psGeneral:
      if (!FHasKeyword)
        return stError;
      FPart = std::make_unique<ThxGeneralNumberFormat>(&FElements);
      break;
  }
  ++FCurrentIndex;
  return stEnd;
}
