/*
 * Reads spreadsheet formulas and cell addresses in OpenDocument notation, where references stand
 * in brackets as [Sheet1.A1], and turns them into the engine's own. There are two routes. The
 * first ConvertFormula rewrites the text in one left-to-right pass and hands each bracketed piece
 * to ConvertReference, while the second has ThxSpreadSheetODSFormulaParser build tokens, moves
 * them by the offsets and prints them as text. Both routes share the small readers for names,
 * columns and rows, which use zero-based indexes and -1 for a missing or bad value. The parser
 * must have its separators set before it parses, which its constructor does.
 */
#include "spreadsheet/formulas/ods_formula.h"

#include "platform/core/hx_exception.h"
#include "spreadsheet/formulas/formula.h"
#include "spreadsheet/formulas/formula_reference_tokens.h"
#include "spreadsheet/formulas/formula_tokens.h"
#include "spreadsheet/foundation/spreadsheet_format_settings.h"
#include "spreadsheet/foundation/spreadsheet_references.h"

#include <array>

namespace {

// One end of a reference for the text route. Column and Row are zero-based, and -1 means the part
// named none or named one outside the sheet, so callers must test both before use.
struct TPart {
  QString Sheet;  // as the engine writes it (quoted when needed); empty for the formula's sheet
  bool HasSheet = false;
  int Column = -1, Row = -1;
  bool AbsColumn = false, AbsRow = false;
};

// These characters end an unquoted sheet name, column or row. A sheet name that contains one of
// them, such as a dot, is therefore read whole only when it is quoted.
bool IsRunEnd(QChar C) { return C == u'#' || C == u'$' || C == u'.' || C == u':' || C == u']'; }

// A quoted name (the quotes dropped, a doubled quote read as one) or a run of characters.
bool ReadName(QStringView S, qsizetype& APos, QString& AName, bool& AQuoted)
{
  // Both outputs are reset first, so a caller may reuse the same variables for a second name. An
  // empty unquoted run still succeeds, which is how ".A1" reads as a part without a sheet.
  AName.clear();
  AQuoted = false;
  if (APos < S.size() && (S[APos] == u'\'' || S[APos] == u'"')) {
    const QChar quote = S[APos++];
    AQuoted = true;
    for (;;) {
      // The text ended inside the quotes. This is the one way ReadName fails.
      if (APos >= S.size()) return false;
      if (S[APos] == quote) {
        if (APos + 1 < S.size() && S[APos + 1] == quote) {
          AName += quote;
          APos += 2;
          continue;
        }
        ++APos;
        return true;
      }
      AName += S[APos++];
    }
  }
  while (APos < S.size() && !IsRunEnd(S[APos])) AName += S[APos++];
  return true;
}

// Reads the letters as a base 26 number whose digits run from 1 to 26, then subtracts one. "AB"
// gives 1, then 1 * 26 + 2 = 28, so index 27. The three letter limit keeps the sum far from
// overflow, and a column beyond the sheet gives -1.
int ColumnFromLetters(QStringView ALetters)
{
  if (ALetters.isEmpty() || ALetters.size() > 3) return -1;
  int result = 0;
  for (QChar c : ALetters) {
    const char16_t u = c.toUpper().unicode();
    if (u < u'A' || u > u'Z') return -1;
    result = result * 26 + (u - u'A' + 1);
  }
  return result - 1 <= hxSpreadSheetMaxColumnIndex ? result - 1 : -1;
}

// Row text counts from 1 and the result from 0, so "1" gives 0 and "0" gives -1. Seven digits at
// most always fit in an int, so the range can be tested after the loop.
int RowFromDigits(QStringView ADigits)
{
  if (ADigits.isEmpty() || ADigits.size() > 7) return -1;
  int result = 0;
  for (QChar c : ADigits) {
    if (c < u'0' || c > u'9') return -1;
    result = result * 10 + (c.unicode() - u'0');
  }
  return result >= 1 && result <= hxSpreadSheetMaxRowCount ? result - 1 : -1;
}

// The inverse of ColumnFromLetters. Subtracting one before each division is needed because there
// is no zero digit: index 27 starts with n = 28, which yields "B" and leaves n = 1, which yields
// "A", so "AB".
QString ColumnLetters(int AIndex)
{
  QString result;
  for (int n = AIndex + 1; n > 0; n = (n - 1) / 26) result.prepend(QChar(u'A' + (n - 1) % 26));
  return result;
}

// A sheet name as formula text writes it: quoted unless it is letters, digits and "_" not
// starting with a digit and not readable as a cell address.
QString SheetText(const QString& AName)
{
  bool plain = !AName.isEmpty() && !AName[0].isDigit();
  for (QChar c : AName)
    if (!(c.isLetterOrNumber() || c == u'_')) plain = false;
  if (plain) {
    qsizetype i = 0;
    while (i < AName.size() && AName[i].isLetter()) ++i;
    // Quotes a name that would read as a cell. "Q1" splits into a valid column and row and is
    // quoted, while "Sheet1" has five letters, is no column and stays plain.
    if (i > 0 && i < AName.size() && ColumnFromLetters(QStringView(AName).left(i)) >= 0 && RowFromDigits(QStringView(AName).mid(i)) >= 0)
      plain = false;
  }
  if (plain) return AName;
  QString quoted = AName;
  // Quotes inside the name are doubled, so It's becomes 'It''s'.
  quoted.replace(u'\'', QStringLiteral("''"));
  return u'\'' + quoted + u'\'';
}

// Reads one end of a reference from APos and leaves APos on the character after it. True only
// means that the shape was right: Column or Row may still be -1. False leaves APart partly filled.
bool ReadPart(QStringView S, qsizetype& APos, TPart& APart)
{
  QString name;
  bool quoted = false;
  if (!ReadName(S, APos, name, quoted)) return false;
  if (APos < S.size() && S[APos] == u'#') return false;  // an external workbook
  // In "$Sheet1.A1" the first ReadName stops at once on the "$" and returns an empty name, so the
  // sheet is read again after it. The "$" itself is not kept in APart.
  if (APos < S.size() && S[APos] == u'$') {
    ++APos;
    if (!ReadName(S, APos, name, quoted)) return false;
  }
  if (!name.isEmpty()) {
    APart.HasSheet = true;
    APart.Sheet = SheetText(name);
  }
  // The dot is required even without a sheet, as in ".A1".
  if (APos >= S.size() || S[APos] != u'.') return false;
  ++APos;
  if (APos < S.size() && S[APos] == u'$') {
    APart.AbsColumn = true;
    ++APos;
  }
  // This run is "A1" when the row is relative, but only "A" when a "$" follows, as in "A$1". The
  // two branches below split column from row accordingly.
  const qsizetype start = APos;
  while (APos < S.size() && !IsRunEnd(S[APos])) ++APos;
  const QStringView c = S.mid(start, APos - start);
  if (APos < S.size() && S[APos] == u'$') {
    ++APos;
    APart.AbsRow = true;
    const qsizetype rowStart = APos;
    while (APos < S.size() && !IsRunEnd(S[APos])) ++APos;
    APart.Column = ColumnFromLetters(c);
    APart.Row = RowFromDigits(S.mid(rowStart, APos - rowStart));
  } else {
    qsizetype i = 0;
    while (i < c.size() && c[i].isLetter()) ++i;
    APart.Column = ColumnFromLetters(c.left(i));
    APart.Row = RowFromDigits(c.mid(i));
  }
  return true;
}

// A part as A1 text, moved by the offsets where it is relative; empty when it leaves the sheet.
QString PartText(const TPart& APart, int ARowOffset, int AColumnOffset)
{
  // Only a relative index moves. With a row offset of 2, "A1" becomes "A3" and "A$1" stays as it
  // is.
  const int column = APart.AbsColumn ? APart.Column : APart.Column + AColumnOffset;
  const int row = APart.AbsRow ? APart.Row : APart.Row + ARowOffset;
  if (column < 0 || column > hxSpreadSheetMaxColumnIndex || row < 0 || row > hxSpreadSheetMaxRowIndex) return QString();
  return (APart.AbsColumn ? QStringLiteral("$") : QString()) + ColumnLetters(column) + (APart.AbsRow ? QStringLiteral("$") : QString()) +
         QString::number(row + 1);
}

// The contents of one pair of brackets as a reference of the engine.
bool ConvertReference(QStringView S, QString& AResult, int ARowOffset, int AColumnOffset)
{
  // A reference that was already broken stays an error value and counts as converted, so the rest
  // of the formula survives.
  if (S.contains(u"#REF!")) {
    AResult = QStringLiteral("#REF!");
    return true;
  }
  qsizetype pos = 0;
  TPart first, second;
  if (!ReadPart(S, pos, first) || first.Column < 0 || first.Row < 0) return false;
  bool area = false;
  if (pos < S.size() && S[pos] == u':') {
    ++pos;
    if (!ReadPart(S, pos, second)) return false;
    area = second.Column >= 0 && second.Row >= 0;
  }
  const QString a = PartText(first, ARowOffset, AColumnOffset);
  const QString b = area ? PartText(second, ARowOffset, AColumnOffset) : QString();
  // An end pushed off the sheet by the offsets makes the whole reference #REF!, not a failure.
  // "A1" with a row offset of -1 is such a case.
  if (a.isEmpty() || (area && b.isEmpty())) {
    AResult = QStringLiteral("#REF!");
    return true;
  }
  QString sheet = first.HasSheet ? first.Sheet : QString();
  // A sheet repeated on the second end is written once: "Sheet1.A1:Sheet1.B2" gives
  // "Sheet1!A1:B2". Different sheets give a range, so "Sheet1.A1:Sheet3.B2" becomes
  // "Sheet1:Sheet3!A1:B2". A range needs a named start, so a sheet on the second end alone is
  // refused.
  if (area && second.HasSheet && second.Sheet != first.Sheet) {
    if (!first.HasSheet) return false;
    sheet = first.Sheet + u':' + second.Sheet;
  }
  AResult = (sheet.isEmpty() ? QString() : sheet + u'!') + a + (area ? u':' + b : QString());
  return true;
}

// Vendor prefixes of function names that the engine knows without them.
const std::array<QStringView, 5> kVendorPrefixes{u"ORG.OPENOFFICE.", u"ORG.LIBREOFFICE.", u"COM.MICROSOFT.", u"ORG.GNUMERIC.",
                                                 u"COM.SUN.STAR.SHEET.ADDIN."};

}  // namespace

// ALength receives the length of the prefix including its "=", and is left untouched when no
// prefix matches. The match is case sensitive.
bool ThxSpreadSheetODSFormula::IsFormula(QStringView AText, int& ALength)
{
  for (QStringView prefix : {QStringView(u"of:="), QStringView(u"oooc:="), QStringView(u"msoxl:=")})
    if (AText.startsWith(prefix)) {
      ALength = int(prefix.size());
      return true;
    }
  return false;
}

// Copies the formula piece by piece, changing only what the two notations write differently. It
// fails on a missing prefix, an unclosed string or bracket, or a reference that ConvertReference
// refuses, and AResult is written only on success.
bool ThxSpreadSheetODSFormula::ConvertFormula(QStringView AText, const ThxSpreadSheetFormatSettings& ASettings, QString& AResult,
                                              int ARowOffset, int AColumnOffset)
{
  int prefix = 0;
  if (!IsFormula(AText, prefix)) return false;
  const QStringView S = AText.mid(prefix);
  QString result = QStringLiteral("=");
  result.reserve(S.size() + 8);
  int braces = 0;
  qsizetype i = 0;
  while (i < S.size()) {
    const QChar c = S[i];
    // A string literal is copied with its quotes. A doubled quote is stepped over as a pair so
    // that it does not end the literal, and nothing inside is taken for a separator or reference.
    if (c == u'"') {
      const qsizetype start = i++;
      for (;;) {
        if (i >= S.size()) return false;
        if (S[i] == u'"') {
          if (i + 1 < S.size() && S[i + 1] == u'"') {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      result += S.mid(start, i - start);
    } else if (c == u'[') {
      qsizetype j = i + 1;
      // A null quote means the scan is outside a quoted name. A "]" inside quotes does not close
      // the reference. A doubled quote closes and at once reopens the name, so it needs no case of
      // its own.
      QChar quote;
      while (j < S.size() && (!quote.isNull() || S[j] != u']')) {
        if (!quote.isNull()) {
          if (S[j] == quote) quote = QChar();
        } else if (S[j] == u'\'' || S[j] == u'"')
          quote = S[j];
        ++j;
      }
      if (j >= S.size()) return false;
      QString reference;
      if (!ConvertReference(S.mid(i + 1, j - i - 1), reference, ARowOffset, AColumnOffset)) return false;
      result += reference;
      i = j + 1;
    } else if (c == u'{') {
      // The depth decides what "|" and "~" mean below: "|" is replaced only inside an inline array
      // and "~" only outside one.
      ++braces;
      result += c;
      ++i;
    } else if (c == u'}') {
      --braces;
      result += c;
      ++i;
    } else if (c == u';') {
      result += ASettings.ListSeparator();
      ++i;
    } else if (c == u'|' && braces > 0) {
      result += ASettings.ArraySeparator();
      ++i;
    } else if (c == u'~' && braces == 0) {
      result += ASettings.ListSeparator();  // the reference union
      ++i;
    } else if (c.isDigit() || (c == u'.' && i + 1 < S.size() && S[i + 1].isDigit())) {
      while (i < S.size() && (S[i].isDigit() || S[i] == u'.')) {
        // The file's decimal point becomes the one in the settings, so "1.5" turns into "1,5"
        // where that is a comma. An exponent is not part of this run: its "E" goes through the
        // name branch.
        result += S[i] == u'.' ? ASettings.DecimalSeparator() : S[i];
        ++i;
      }
    } else if (c.isLetter() || c == u'_') {
      const qsizetype start = i;
      while (i < S.size() && (S[i].isLetterOrNumber() || S[i] == u'_' || S[i] == u'.')) ++i;
      QStringView name = S.mid(start, i - start);
      qsizetype k = i;
      while (k < S.size() && S[k] == u' ') ++k;
      // The prefix is dropped only before a parenthesis, with spaces allowed between, so a defined
      // name that begins the same way is kept. "COM.MICROSOFT.IFS(" becomes "IFS(".
      if (k < S.size() && S[k] == u'(')
        for (QStringView vendor : kVendorPrefixes)
          if (name.size() > vendor.size() && name.startsWith(vendor, Qt::CaseInsensitive)) {
            name = name.mid(vendor.size());
            break;
          }
      result += name;
    } else if (c == u'#') {
      // An error literal such as #N/A or #DIV/0!, copied whole.
      const qsizetype start = i++;
      while (i < S.size() && (S[i].isLetterOrNumber() || S[i] == u'/' || S[i] == u'!' || S[i] == u'?')) ++i;
      result += S.mid(start, i - start);
    } else {
      result += c;
      ++i;
    }
  }
  AResult = result;
  return true;
}

// The token route. It returns false on a parse error, an error index in the formula, an engine
// exception or empty text. AResult may already have been overwritten in the last case.
bool ThxSpreadSheetODSFormula::ConvertFormula(ThxSpreadSheetODSFormulaParser& AParser, ThxSpreadSheetCustomFormulaController* AController,
                                              const QString& AText, QString& AResult, int ARowOffset, int AColumnOffset)
{
  ThxSpreadSheetCustomFormula formula(AController);
  // With this set, a reference that names no sheet gets no default link from CreateDefaultLink, so
  // it remains without a sheet. It must come before ParseFormula.
  AParser.SetKeepsSheetlessReferences(true);
  try {
    if (!AParser.ParseFormula(WithoutVendorPrefixes(AText), &formula) || formula.ErrorIndex() != 0) return false;
    // The offsets are applied to the parsed tokens, so this has to happen before the text is
    // produced.
    if (ARowOffset != 0 || AColumnOffset != 0) formula.OffsetReferences(ARowOffset, AColumnOffset);
    AResult = formula.AsText();
  } catch (const EhxException&) {
    return false;
  }
  return !AResult.isEmpty();
}

// Wraps the address as a one-reference formula to reuse ConvertFormula, then cuts the leading "=".
// "Sheet1.A1" goes in as "of:=[Sheet1.A1]", comes back as "=Sheet1!A1" and is returned as
// "Sheet1!A1". An address that cannot be converted gives an empty string.
QString ThxSpreadSheetODSFormula::ConvertAddress(QStringView AAddress, const ThxSpreadSheetFormatSettings& ASettings)
{
  const QString text = QStringLiteral("of:=[") + AAddress.trimmed().toString() + u']';
  QString result;
  if (!ConvertFormula(text, ASettings, result) || result.size() < 2) return QString();
  return result.mid(1);
}

// Puts "$" before each sheet, column and row without checking that they exist. "Sheet1.A1:.B2"
// becomes "$Sheet1.$A$1:.$B$2".
QString ThxSpreadSheetODSFormula::AbsoluteAddress(QStringView AAddress)
{
  // The parts between ":" outside quotes, each "[$]sheet.[$]column[$]row" or ".[$]column[$]row".
  QString result;
  // ADot is the dot's position within the part, or -1 when there is none and the whole part is the
  // cell.
  auto addPart = [&result](QStringView APart, qsizetype ADot) {
    if (!result.isEmpty()) result += u':';
    QStringView sheet = ADot >= 0 ? APart.left(ADot) : QStringView();
    QStringView cell = ADot >= 0 ? APart.mid(ADot + 1) : APart;
    if (!sheet.isEmpty() && sheet.front() != u'$') result += u'$';
    result += sheet;
    if (ADot >= 0) result += u'.';
    QString letters, digits;
    for (QChar c : cell) {
      // Existing "$" signs are dropped here and added back below, so an address that is already
      // absolute does not get them twice. A part with letters only, such as a whole column, gets
      // just the one.
      if (c == u'$') continue;
      if (c.isDigit()) digits += c;
      else letters += c;
    }
    if (!letters.isEmpty()) result += u'$' + letters;
    if (!digits.isEmpty()) result += u'$' + digits;
  };
  const QStringView text = AAddress.trimmed();
  qsizetype start = 0, dot = -1;
  bool quoted = false;
  // The loop runs one step past the last character so that the final part, which has no ":" after
  // it, is added too.
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size()) {
      const QChar c = text[i];
      // A doubled quote toggles twice and leaves the state as it was. Dots and colons inside a
      // quoted sheet name are skipped.
      if (c == u'\'') quoted = !quoted;
      if (quoted) continue;
      if (c == u'.') dot = i - start;
      if (c != u':') continue;
    }
    addPart(text.mid(start, i - start), dot);
    start = i + 1;
    dot = -1;
  }
  return result;
}

// Does for the parser what the name branch of the first ConvertFormula does for text. Strings and
// bracketed references are passed over, and text is copied only when a prefix is cut: "copied"
// marks where the part not yet written to the result begins.
QString ThxSpreadSheetODSFormula::WithoutVendorPrefixes(const QString& AText)
{
  QString result;
  qsizetype copied = 0;
  QChar quote;
  bool bracket = false;
  for (qsizetype i = 0; i < AText.size(); ++i) {
    const QChar c = AText[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      continue;
    }
    // An apostrophe opens a quoted name only within brackets. Elsewhere it is ordinary text and
    // must not hide what follows.
    if (c == u'"' || (bracket && c == u'\'')) {
      quote = c;
      continue;
    }
    if (c == u'[') bracket = true;
    else if (c == u']') bracket = false;
    // A prefix is looked for only at the start of a word, so one in the middle of a longer dotted
    // name stays.
    if (bracket || !(c.isLetter() || c == u'_') || (i > 0 && (AText[i - 1].isLetterOrNumber() || AText[i - 1] == u'_' || AText[i - 1] == u'.')))
      continue;
    for (QStringView vendor : kVendorPrefixes) {
      if (!QStringView(AText).mid(i).startsWith(vendor, Qt::CaseInsensitive)) continue;
      // Only before a function's name and its parenthesis.
      qsizetype k = i + vendor.size();
      while (k < AText.size() && (AText[k].isLetterOrNumber() || AText[k] == u'_' || AText[k] == u'.')) ++k;
      // Nothing but the prefix itself would leave a call without a name, so it is kept.
      if (k == i + vendor.size()) continue;
      while (k < AText.size() && AText[k] == u' ') ++k;
      if (k >= AText.size() || AText[k] != u'(') continue;
      result += QStringView(AText).mid(copied, i - copied);
      copied = i + vendor.size();
      // The loop's increment then lands on the first letter of the function name. The dot before
      // it means that it is not a word start, so one prefix at most is cut from each name.
      i = copied - 1;
      break;
    }
  }
  // Each cut moves "copied" past a prefix, so zero means there was none and the text is returned
  // unchanged.
  if (copied == 0) return AText;
  result += QStringView(AText).mid(copied);
  return result;
}

// ---------------------------------------------------------------------------------------------
// The parser

ThxSpreadSheetODSFormulaParser::ThxSpreadSheetODSFormulaParser(IhxSpreadSheetFormulaControllerHost* AHost,
                                                               std::function<int(const QString&)> AExternalWorkbook)
  : ThxSpreadSheetFormulaParser(AHost), FExternalWorkbook(std::move(AExternalWorkbook))
{
  // The parser reads the file's own separators directly, so formulas need no rewriting of them
  // beforehand. UpdateBreakChars comes last, once every separator and operator text has been set.
  ThxSpreadSheetFormatSettings& settings = FormatSettings();
  settings.SetR1C1Reference(false);
  settings.SetListSeparator(u';');
  settings.SetDecimalSeparator(u'.');
  settings.SetArraySeparator(u'|');
  settings.SetOperation(opIsect, QStringLiteral("!"));
  settings.SetOperation(opUnion, QStringLiteral("~"));
  settings.UpdateBreakChars();
}

// Zero tells the caller that the text has no OpenDocument prefix.
int ThxSpreadSheetODSFormulaParser::FormulaPrefixLength(const QString& AText) const
{
  int length = 0;
  return ThxSpreadSheetODSFormula::IsFormula(AText, length) ? length : 0;
}

namespace {

// One part of a bracketed reference as the parser reads it.
struct TODSPart {
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> Link;
  // Sheet names go in upper case so that the two ends compare without regard to case. The
  // workbook's URL keeps its case.
  QString SheetKey;  // the sheet or workbook and sheet named, to compare the two parts of an area
  QString SheetName;  // the sheet named in this workbook (empty for another workbook's)
  int Column = -1, Row = -1;
  bool AbsColumn = false, AbsRow = false;
};

}  // namespace

// A null link here leaves a reference bound to no sheet. The second ConvertFormula relies on it to
// keep "[.A1]" free of a sheet name in its result.
std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ThxSpreadSheetODSFormulaParser::CreateDefaultLink()
{
  if (FKeepsSheetlessReferences) return nullptr;
  return ThxSpreadSheetFormulaParser::CreateDefaultLink();
}

// AStart and AClose are the positions of "[" and "]" in SourceText. The result is a new token that
// has gone through Finish, or null after SetError. Unlike ConvertReference, this also takes whole
// columns, whole rows and other workbooks.
ThxSpreadSheetFormulaToken* ThxSpreadSheetODSFormulaParser::ParseBracketedReference(int AStart, int AClose)
{
  const QStringView S = QStringView(SourceText()).mid(AStart + 1, AClose - AStart - 1);
  if (S.contains(u"#REF!", Qt::CaseInsensitive)) {
    auto* token = new ThxSpreadSheetFormulaErrorValueToken(ecRefErr);
    Finish(token, AStart, AClose);
    return token;
  }
  qsizetype pos = 0;
  // The error position is counted in the whole source, hence the shift by AStart + 1. As pos is
  // captured by reference, it points to where reading stopped.
  const auto fail = [&](ThxSpreadSheetFormulaParserErrorCode ACode) -> ThxSpreadSheetFormulaToken* {
    SetError(ACode, AStart + 1 + int(pos));
    return nullptr;
  };
  const auto readPart = [&](TODSPart& APart) -> ThxSpreadSheetFormulaParserErrorCode {
    QString name;
    bool quoted = false;
    if (!ReadName(S, pos, name, quoted)) return pecUnexpectedEndOfString;
    if (pos < S.size() && S[pos] == u'#') {
      // Another workbook: its URL, then "$" and the sheet.
      ++pos;
      if (pos >= S.size() || S[pos] != u'$') return pecInvalidReference;
      ++pos;
      QString sheet;
      if (!ReadName(S, pos, sheet, quoted)) return pecUnexpectedEndOfString;
      // The callback turns the URL into a workbook index, and only a positive one is usable.
      // Without a callback the index is 0, so a reference to another workbook is refused.
      const int index = FExternalWorkbook ? FExternalWorkbook(name) : 0;
      if (index <= 0) return pecInvalidReference;
      APart.Link = CreateExternalLink(index, sheet);
      APart.SheetKey = name + u'#' + sheet.toUpper();
    } else {
      if (pos < S.size() && S[pos] == u'$') {
        ++pos;
        if (!ReadName(S, pos, name, quoted)) return pecUnexpectedEndOfString;
      }
      if (!name.isEmpty()) {
        APart.Link = CreateSheetLink(name);
        APart.SheetKey = name.toUpper();
        APart.SheetName = name;
      }
    }
    if (pos >= S.size() || S[pos] != u'.') return pecInvalidReference;
    ++pos;
    if (pos < S.size() && S[pos] == u'$') {
      APart.AbsColumn = true;
      ++pos;
    }
    const qsizetype start = pos;
    while (pos < S.size() && !IsRunEnd(S[pos])) ++pos;
    const QStringView c = S.mid(start, pos - start);
    if (pos < S.size() && S[pos] == u'$') {
      ++pos;
      APart.AbsRow = true;
      const qsizetype rowStart = pos;
      while (pos < S.size() && !IsRunEnd(S[pos])) ++pos;
      APart.Column = ColumnFromLetters(c);
      APart.Row = RowFromDigits(S.mid(rowStart, pos - rowStart));
    } else {
      qsizetype i = 0;
      while (i < c.size() && c[i].isLetter()) ++i;
      APart.Column = ColumnFromLetters(c.left(i));
      APart.Row = RowFromDigits(c.mid(i));
    }
    return pecNone;
  };
  TODSPart first, second;
  if (const ThxSpreadSheetFormulaParserErrorCode code = readPart(first); code != pecNone) return fail(code);
  // Whole columns ($A:.$B) have no rows, whole rows ($1:.$1) no columns: their "$" is the row's.
  const bool columns = first.Column >= 0 && first.Row < 0;
  const bool rows = first.Column < 0 && first.Row >= 0;
  if (!columns && !rows && (first.Column < 0 || first.Row < 0)) return fail(pecInvalidReference);
  bool area = false;
  // A column or row alone is no cell, so "[.$A]" is an error and "[.$A:.$B]" is not.
  if ((columns || rows) && (pos >= S.size() || S[pos] != u':')) return fail(pecInvalidReference);
  if (pos < S.size() && S[pos] == u':') {
    ++pos;
    if (const ThxSpreadSheetFormulaParserErrorCode code = readPart(second); code != pecNone) return fail(code);
    if (columns || rows) {
      // Both ends must be of the same kind: a column can't be paired with a row or a cell.
      if (columns ? second.Column < 0 || second.Row >= 0 : second.Row < 0 || second.Column >= 0) return fail(pecInvalidReference);
      for (TODSPart* part : {&first, &second}) {
        if (columns) {
          // The missing index is filled to span the sheet, from 0 on the first end to the last row
          // on the second. It is made absolute so that it does not depend on the anchor.
          part->Row = part == &first ? 0 : hxSpreadSheetMaxRowIndex;
          part->AbsRow = true;
        } else {
          // In ".$1" readPart took the "$" for the column's, so the flag is moved to the row here.
          // This must come before AbsColumn is overwritten below.
          part->AbsRow = part->AbsColumn;
          part->Column = part == &first ? 0 : hxSpreadSheetMaxColumnIndex;
          part->AbsColumn = true;
        }
      }
    }
    area = second.Column >= 0 && second.Row >= 0;
    // A second end with no sheet, or with the same one, keeps the first end's link.
    if (area && second.Link && second.SheetKey != first.SheetKey) {
      // An area over the sheets from the first part's to the second's, in tab order; another
      // workbook's sheets have no such range.
      if (first.SheetName.isEmpty() || second.SheetName.isEmpty()) return fail(pecInvalidReference);
      first.Link = CreateSheetRangeLink(first.SheetName, second.SheetName);
    }
  }
  // An absolute reference stores the index itself and a relative one its distance from the anchor
  // cell. With the anchor in row index 2, a relative row index 4 is stored as 2 and an absolute
  // one as 4.
  const auto reference = [](int AIndex, bool AAbsolute, int AAnchor) {
    return AAbsolute ? ThxSpreadSheetReference::Create(AIndex, true) : ThxSpreadSheetReference::Create(AIndex - AAnchor, false);
  };
  // A null pointer tells the token builders that the text named no sheet. Only the first end's
  // link is passed on, as it stands for the whole area.
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink>* link = first.Link ? &first.Link : nullptr;
  const ThxSpreadSheetReference row = reference(first.Row, first.AbsRow, AnchorRow());
  const ThxSpreadSheetReference column = reference(first.Column, first.AbsColumn, AnchorColumn());
  ThxSpreadSheetFormulaToken* token =
    area ? NewAreaReference(link, row, column, reference(second.Row, second.AbsRow, AnchorRow()),
                            reference(second.Column, second.AbsColumn, AnchorColumn()))
         : NewCellReference(link, row, column);
  Finish(token, AStart, AClose);
  return token;
}
