// The text category: CHAR, CLEAN, CODE, CONCATENATE, DOLLAR, EXACT, FIND, FIXED, LEFT, LEN,
// LOWER, MID, PROPER, REPLACE, REPT, RIGHT, SEARCH, SUBSTITUTE, T, TEXT, TRIM, UPPER and VALUE.
#include "spreadsheet/formulas/functions/function_arguments.h"
#include "spreadsheet/formulas/functions/function_categories.h"
#include "spreadsheet/formulas/functions/text_function_helpers.h"

using namespace hxArguments;

namespace {

// The returned string does not show whether the extraction failed; that is recorded in AResult.
// Each caller therefore tests AResult.Validate() before it uses the text or pushes a result.
QString Str(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  return AResult.ExtractStringParameter(AParams, AIndex);
}

// Shows the pattern of the procedures that follow: read the arguments, let a helper from
// text_function_helpers compute, and push the value with AddValue if both steps went well. A
// failed step pushes nothing.
void FnCHAR(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  // Left uninitialized because it is used only after ReadNumber has returned true; the other
  // procedures treat their numeric locals the same way unless they give a start value.
  double code;
  QString s;
  if (ReadNumber(AResult, AParams, 0, code))
    if (Succeeded(AResult, hxTextChar(code, s)))
      AResult.AddValue(s);
}

void FnCLEAN(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString s = Str(AResult, AParams, 0);
  // hxTextClean cannot fail, so the check of the extraction is the only one needed and there is no
  // error code to pass to Succeeded.
  if (AResult.Validate())
    AResult.AddValue(hxTextClean(s));
}

void FnCODE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString s = Str(AResult, AParams, 0);
  int n = 0;
  // Validate must come first: without it a failed extraction would reach hxTextCode as if it were
  // a text, and an empty string there produces an ecValue of its own. For "A" the pushed number is
  // 65.
  if (AResult.Validate())
    if (Succeeded(AResult, hxTextCode(s, n)))
      AResult.AddValue(n);
}

void FnCONCATENATE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  QString s;
  // The count is taken from the call itself, since the table row lets the arguments after the
  // first repeat without limit.
  const int count = ThxSpreadSheetFormulaResult::GetParamsCount(AParams);
  for (int i = 0; i < count; ++i) {
    Variant value;
    // The first argument that cannot be extracted ends the function, and the text gathered so far
    // is dropped with it.
    if (!AResult.ExtractParameter(value, AParams, i))
      return;
    // Values are fetched raw and converted here with the format settings, not through Str, so
    // numbers and Booleans get the text form that concatenation uses.
    s += hxSpreadSheetValueToConcatText(value, AResult.FormatSettings());
  }
  AResult.AddValue(s);
}

void FnDOLLAR(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double number, decimals;
  QString s;
  // The condition short-circuits, so the decimals are not read once the number has failed. The two
  // defaults for the decimals differ, 2 and 0, whereas FnFIXED passes 2 twice; the calls look
  // alike but cannot be merged without changing results.
  if (ReadNumber(AResult, AParams, 0, number) && ReadNumberDef(AResult, AParams, 1, 2, 0, decimals))
    if (Succeeded(AResult, hxTextDollar(number, decimals, AResult.FormatSettings(), s)))
      AResult.AddValue(s);
}

void FnEXACT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  // The first text is extracted before the second, and the single Validate below covers both.
  const QString a = Str(AResult, AParams, 0), b = Str(AResult, AParams, 1);
  if (AResult.Validate())
    AResult.AddValue(Variant(a == b));
}

void FnFIND(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString find = Str(AResult, AParams, 0), within = Str(AResult, AParams, 1);
  double start;
  int n = 0;
  // The defaults for the start are 1 and 0. hxTextFind accepts 1, while 0 lies below its range and
  // gives ecValue, so the second default works as an error case; FnSEARCH passes 1 twice and has
  // no such case.
  if (AResult.Validate() && ReadNumberDef(AResult, AParams, 2, 1, 0, start))
    if (Succeeded(AResult, hxTextFind(find, within, start, n)))
      AResult.AddValue(n);
}

void FnSEARCH(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString find = Str(AResult, AParams, 0), within = Str(AResult, AParams, 1);
  double start;
  int n = 0;
  // Both defaults are valid starts here, unlike those of FnFIND. A start above the length of the
  // text still fails in hxTextSearch, even when the text to find is empty.
  if (AResult.Validate() && ReadNumberDef(AResult, AParams, 2, 1, 1, start))
    if (Succeeded(AResult, hxTextSearch(find, within, start, n)))
      AResult.AddValue(n);
}

void FnFIXED(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double number, decimals, noCommas;
  QString s;
  // The arguments are read from left to right and the first failure stops the reading, so the
  // error kept is that of the leftmost bad argument.
  if (ReadNumber(AResult, AParams, 0, number) && ReadNumberDef(AResult, AParams, 1, 2, 2, decimals) &&
      ReadNumberDef(AResult, AParams, 2, 0, 0, noCommas))
    if (Succeeded(AResult, hxTextFixed(number, decimals, noCommas != 0, AResult.FormatSettings().Data(), s)))
      AResult.AddValue(s);
}

// Common body of LEFT and RIGHT, which differ only in the helper called; a change to the reading
// or the defaults of the count affects both.
void Side(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, bool ALeft)
{
  const QString text = Str(AResult, AParams, 0);
  double count;
  QString s;
  // The defaults for the count are 1 and 0: one character, or the empty text, since a count of 0
  // is valid for both helpers.
  if (AResult.Validate() && ReadNumberDef(AResult, AParams, 1, 1, 0, count))
    if (Succeeded(AResult, ALeft ? hxTextLeft(text, count, s) : hxTextRight(text, count, s)))
      AResult.AddValue(s);
}

// This and FnRIGHT give Side the two-parameter form that the procedures in GTextRows share, which
// has no room for the ALeft flag.
void FnLEFT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { Side(AResult, AParams, true); }
void FnRIGHT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { Side(AResult, AParams, false); }

void FnLEN(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString s = Str(AResult, AParams, 0);
  // Length is counted in UTF-16 units, so a character outside the basic plane, such as most emoji,
  // counts as 2. This agrees with the positions used by FIND, MID and REPLACE.
  if (AResult.Validate())
    AResult.AddValue(int(s.size()));
}

void FnLOWER(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString s = Str(AResult, AParams, 0);
  if (AResult.Validate())
    AResult.AddValue(s.toLower());
}

void FnUPPER(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString s = Str(AResult, AParams, 0);
  if (AResult.Validate())
    AResult.AddValue(s.toUpper());
}

void FnMID(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString text = Str(AResult, AParams, 0);
  double start, count;
  QString s;
  // Start and count have no defaults, unlike the count of LEFT and RIGHT. Position 2 and count 3
  // of "abcdef" give "bcd"; position 7 gives the empty text and position 0 gives ecValue.
  if (AResult.Validate() && ReadNumber(AResult, AParams, 1, start) && ReadNumber(AResult, AParams, 2, count))
    if (Succeeded(AResult, hxTextMid(text, start, count, s)))
      AResult.AddValue(s);
}

void FnPROPER(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString s = Str(AResult, AParams, 0);
  // No second check is needed, because hxTextProper accepts any text and returns an empty one
  // unchanged.
  if (AResult.Validate())
    AResult.AddValue(hxTextProper(s));
}

void FnREPLACE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString text = Str(AResult, AParams, 0);
  double start, count;
  // Leaves before the fourth argument is touched, so an error in the text, start or count is not
  // replaced by one from the replacement.
  if (!AResult.Validate() || !ReadNumber(AResult, AParams, 1, start) || !ReadNumber(AResult, AParams, 2, count))
    return;
  const QString replacement = Str(AResult, AParams, 3);
  QString s;
  // Validate is asked a second time because Str has run again since the first test and reports its
  // failure only through AResult.
  if (AResult.Validate())
    if (Succeeded(AResult, hxTextReplace(text, start, count, replacement, s)))
      AResult.AddValue(s);
}

void FnREPT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString text = Str(AResult, AParams, 0);
  double times;
  QString s;
  // The count is required. 0 gives the empty text, a negative count or too long a result is
  // refused by hxTextRept, and 2.9 repeats twice because the helper truncates.
  if (AResult.Validate() && ReadNumber(AResult, AParams, 1, times))
    if (Succeeded(AResult, hxTextRept(text, times, s)))
      AResult.AddValue(s);
}

void FnSUBSTITUTE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString text = Str(AResult, AParams, 0), old = Str(AResult, AParams, 1), replacement = Str(AResult, AParams, 2);
  if (!AResult.Validate())
    return;
  // Whether an instance was given is kept as a separate flag and not expressed by a special
  // number, since 0 and negative instances are errors in hxTextSubstitute. Without one, replacing
  // "-" by "+" in "a-b-c" gives "a+b+c"; with instance 2 it gives "a-b+c".
  const bool hasInstance = ThxSpreadSheetFormulaResult::ParameterExists(AParams, 3);
  double instance = 0;
  // Read only when the argument exists; otherwise instance keeps its 0, which the helper ignores
  // while hasInstance is false.
  if (hasInstance && !ReadNumber(AResult, AParams, 3, instance))
    return;
  QString s;
  if (Succeeded(AResult, hxTextSubstitute(text, old, replacement, hasInstance, instance, s)))
    AResult.AddValue(s);
}

void FnT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variant value;
  // Numbers and Booleans are not converted but give the empty text, which is why the value is
  // extracted raw and not through Str, whose result no longer shows the original kind.
  if (AResult.ExtractParameter(value, AParams, 0))
    AResult.AddValue(value.IsString() ? value.ToString() : QString());
}

void FnTEXT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variant value, format;
  // The value defaults to 0 and the format to an empty text; the two tests below apply the same
  // replacements to arguments that are present but blank.
  if (!AResult.ExtractParameterDef(value, Variant(0), AParams, 0) ||
      !AResult.ExtractParameterDef(format, Variant(QString()), AParams, 1))
    return;
  // A blank cell is formatted as 0, and a blank format is the empty one.
  if (value.IsEmptyOrNull()) value = Variant(0);
  if (format.IsEmptyOrNull()) format = Variant(QString());
  // The format must really be a text: a number in its place is not converted but ends as ecValue.
  if (!format.IsString()) {
    AResult.SetError(ecValue);
    return;
  }
  // A text that reads as a number (or a date) is formatted as that number: "3.5" with 0#.#0 is
  // 03.50. Other texts, TRUE and FALSE among them, go to the format's text section as they are.
  if (value.IsString()) {
    // Conversion works on a copy, so a text that is not numeric reaches the formatter exactly as
    // it was given.
    Variant number = value;
    if (hxSpreadSheetConvertToNumeric(number, true, true, AResult.FormatSettings())) value = number;
  }
  QString s;
  // An empty format gives the empty text for a number, and so also for a blank value, which has
  // become 0 by now.
  if (Succeeded(AResult, hxTextFormatValue(value, format.ToString(), AResult.FormatSettings(), s)))
    AResult.AddValue(s);
}

void FnTRIM(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString s = Str(AResult, AParams, 0);
  // Needs no error code, as hxTextTrim handles any text, including one of nothing but blanks, for
  // which the empty text is pushed.
  if (AResult.Validate())
    AResult.AddValue(hxTextTrim(s));
}

void FnVALUE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variant number;
  // The first attempt takes whatever the engine reads as a number, leaving Booleans out, and
  // pushes the Variant as extracted, so an integer is not forced into a double here.
  if (AResult.ExtractNumericParameterWithoutBoolean(number, AParams, 0)) {
    AResult.AddValue(number);
    return;
  }
  // The failed attempt has left its error in AResult; it is cleared so that the second attempt
  // below starts without it. Moving this line after the next extraction would wipe out an error
  // raised there.
  AResult.SetError(ecNone);
  Variant value;
  if (!AResult.ExtractParameter(value, AParams, 0) || !value.IsString())
    return;
  Variant converted;
  // Parses the text by the format settings, so what counts as a number or a date follows their
  // separators and patterns.
  if (hxSpreadSheetTextToValue(value.ToString(), converted, AResult.FormatSettings()))
    AResult.AddValue(converted);
}

// The category's functions, in the order they are registered: name text, procedure, BIFF number,
// argument kinds, result kind, prefix, available in container controls; description text.
const ThxSpreadSheetFunctionRow GTextRows[] = {
  {{"sfnASC", QStringLiteral("ASC")}, nullptr, 214, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnASCDescription", QStringLiteral("Changes full-width (double-byte) characters of a text to half-width (single-byte) characters.")}},
  {{"sfnBahtText", QStringLiteral("BAHTTEXT")}, nullptr, 368, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnBahtTextDescription", QStringLiteral("Converts a number to Thai text and adds the suffix \"Baht\".")}},
  {{"sfnChar", QStringLiteral("CHAR")}, FnCHAR, 111, {fpkValue}, frkValue, 0, true,
   {"sfnCharDescription", QStringLiteral("Returns the character specified y a number. Use CHAR to translate code page numbers you might get from files on other types of computers into characters.")}},
  {{"sfnClean", QStringLiteral("CLEAN")}, FnCLEAN, 162, {fpkValue}, frkValue, 0, true,
   {"sfnCleanDescription", QStringLiteral("Removes all nonprintable characters from a text.")}},
  {{"sfnCode", QStringLiteral("CODE")}, FnCODE, 121, {fpkValue}, frkValue, 0, true,
   {"sfnCodeDescription", QStringLiteral("Returns the numeric code of the first character in a text string.")}},
  {{"sfnConcatenate", QStringLiteral("CONCATENATE")}, FnCONCATENATE, 336, {fpkValue, fpkNonRequiredUnlimited}, frkValue, 0, true,
   {"sfnConcatenateDescription", QStringLiteral("Joins several text strings in one text string. An alternative to “&”.")}},
  {{"sfnDBCS", QStringLiteral("DBCS")}, nullptr, 215, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnDBCSDescription", QStringLiteral("Changes half-width (single-byte) characters of a text to full-width (double-byte) characters.")}},
  {{"sfnDollar", QStringLiteral("DOLLAR")}, FnDOLLAR, 13, {fpkValue, fpkNonRequiredValue}, frkValue, 0, true,
   {"sfnDollarDescription", QStringLiteral("Converts a number to text in currency format, rounded to the specified number of decimal places.")}},
  {{"sfnExact", QStringLiteral("EXACT")}, FnEXACT, 117, {fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnExactDescription", QStringLiteral("Checks whether two text strings are exactly the same, including case, and returns TRUE or FALSE.")}},
  {{"sfnFind", QStringLiteral("FIND")}, FnFIND, 124, {fpkValue, fpkValue, fpkNonRequiredValue}, frkValue, 0, true,
   {"sfnFindDescription", QStringLiteral("Returns the starting position of one text string within another; the search is case-sensitive.")}},
  {{"sfnFindB", QStringLiteral("FINDB")}, nullptr, 205, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnFindBDescription", QStringLiteral("Returns the starting position, in bytes, of one text string within another; the search is case-sensitive.")}},
  {{"sfnFixed", QStringLiteral("FIXED")}, FnFIXED, 14, {fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 0, true,
   {"sfnFixedDescription", QStringLiteral("Rounds a number to the specified number of decimals and returns the result as text, with or without thousands separators.")}},
  {{"sfnLeft", QStringLiteral("LEFT")}, FnLEFT, 115, {fpkValue, fpkNonRequiredValue}, frkValue, 0, true,
   {"sfnLeftDescription", QStringLiteral("Returns the specified number of characters from the start of a text string.")}},
  {{"sfnLeftB", QStringLiteral("LEFTB")}, nullptr, 208, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnLeftBDescription", QStringLiteral("Returns the characters from the start of a text string that fit in the specified number of bytes.")}},
  {{"sfnLen", QStringLiteral("LEN")}, FnLEN, 32, {fpkValue}, frkValue, 0, true,
   {"sfnLenDescription", QStringLiteral("Returns the number of characters in a text string.")}},
  {{"sfnLenB", QStringLiteral("LENB")}, nullptr, 211, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnLenBDescription", QStringLiteral("Returns the number of bytes used to represent the characters in a text string.")}},
  {{"sfnLower", QStringLiteral("LOWER")}, FnLOWER, 112, {fpkValue}, frkValue, 0, true,
   {"sfnLowerDescription", QStringLiteral("Converts all letters in a text string to lowercase.")}},
  {{"sfnMid", QStringLiteral("MID")}, FnMID, 31, {fpkValue, fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnMidDescription", QStringLiteral("Returns the specified number of characters from a text string, starting at the specified position.")}},
  {{"sfnMidB", QStringLiteral("MIDB")}, nullptr, 210, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnMidBDescription", QStringLiteral("Returns the characters from a text string that fit in the specified number of bytes, starting at the specified position.")}},
  {{"sfnNumberValue", QStringLiteral("NUMBERVALUE")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnNumberValueDescription", QStringLiteral("Converts a text to a number, using the specified decimal and group separators.")}},
  {{"sfnPhonetic", QStringLiteral("PHONETIC")}, nullptr, 360, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnPhoneticDescription", QStringLiteral("Extracts the phonetic (furigana) characters from a text string.")}},
  {{"sfnProper", QStringLiteral("PROPER")}, FnPROPER, 114, {fpkValue}, frkValue, 0, true,
   {"sfnProperDescription", QStringLiteral("Capitalizes the first letter of each word in a text string and converts all other letters to lowercase.")}},
  {{"sfnReplace", QStringLiteral("REPLACE")}, FnREPLACE, 119, {fpkValue, fpkValue, fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnReplaceDescription", QStringLiteral("Replaces part of a text string, given by a start position and a number of characters, with a different text string.")}},
  {{"sfnReplaceB", QStringLiteral("REPLACEB")}, nullptr, 207, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnReplaceBDescription", QStringLiteral("Replaces part of a text string, given by a start position and a number of bytes, with a different text string.")}},
  {{"sfnRept", QStringLiteral("REPT")}, FnREPT, 30, {fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnReptDescription", QStringLiteral("Repeats a text the specified number of times.")}},
  {{"sfnRight", QStringLiteral("RIGHT")}, FnRIGHT, 116, {fpkValue, fpkNonRequiredValue}, frkValue, 0, true,
   {"sfnRightDescription", QStringLiteral("Returns the specified number of characters from the end of a text string.")}},
  {{"sfnRightB", QStringLiteral("RIGHTB")}, nullptr, 209, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnRightBDescription", QStringLiteral("Returns the characters from the end of a text string that fit in the specified number of bytes.")}},
  {{"sfnSearch", QStringLiteral("SEARCH")}, FnSEARCH, 82, {fpkValue, fpkValue, fpkNonRequiredValue}, frkValue, 0, true,
   {"sfnSearchDescription", QStringLiteral("Returns the position of the first character of one text string within another, ignoring case; wildcards are allowed.")}},
  {{"sfnSearchB", QStringLiteral("SEARCHB")}, nullptr, 206, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnSearchBDescription", QStringLiteral("Returns the position, in bytes, of one text string within another, ignoring case; wildcards are allowed.")}},
  {{"sfnSubstitute", QStringLiteral("SUBSTITUTE")}, FnSUBSTITUTE, 120, {fpkValue, fpkValue, fpkValue, fpkNonRequiredValue}, frkValue, 0, true,
   {"sfnSubstituteDescription", QStringLiteral("Substitutes new text for old text in a text string.")}},
  {{"sfnT", QStringLiteral("T")}, FnT, 130, {fpkValue}, frkValue, 0, true,
   {"sfnTDescription", QStringLiteral("Returns the text that a value refers to, or an empty text when the value is not a text.")}},
  {{"sfnText", QStringLiteral("TEXT")}, FnTEXT, 48, {fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnTextDescription", QStringLiteral("Converts a value to text in the specified number format.")}},
  {{"sfnTrim", QStringLiteral("TRIM")}, FnTRIM, 118, {fpkValue}, frkValue, 0, true,
   {"sfnTrimDescription", QStringLiteral("Removes all spaces from a text except for single spaces between words.")}},
  {{"sfnUniChar", QStringLiteral("UNICHAR")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnUniCharDescription", QStringLiteral("Returns the Unicode character that is referenced by the given numeric value.")}},
  {{"sfnUniCode", QStringLiteral("UNICODE")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnUniCodeDescription", QStringLiteral("Returns the number (code point) that corresponds to the first character of a text.")}},
  {{"sfnUpper", QStringLiteral("UPPER")}, FnUPPER, 113, {fpkValue}, frkValue, 0, true,
   {"sfnUpperDescription", QStringLiteral("Converts all letters in a text string to uppercase.")}},
  {{"sfnValue", QStringLiteral("VALUE")}, FnVALUE, 33, {fpkValue}, frkValue, 0, true,
   {"sfnValueDescription", QStringLiteral("Converts a text string that represents a number to a number.")}},
};

}  // namespace

const ThxSpreadSheetFunctionFamily& hxSpreadSheetTextFunctions()
{
  // Built on the first call and kept until the program ends, so the reference may be stored. Rows
  // can hold nullptr in place of a procedure, as ASC and LENB do, so code that calls through the
  // family has to test for it first.
  static const ThxSpreadSheetFunctionFamily family{ftText, GTextRows};
  return family;
}
