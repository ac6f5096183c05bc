/*
 * Turns the text of a spreadsheet formula into a tree of tokens and hands that tree, or an error
 * with its position, to the formula. The text is kept twice, as written and upper-cased character
 * by character, and recursive descent over positions common to both finds the pieces, which are
 * then put into postfix order for each expression or parameter. A general parser holds the grammar
 * and asks overridable methods about sheets, external workbooks and defined names; the workbook's
 * parser answers them from its host. One parser serves many texts one after the other, with state
 * that each parse resets and work buffers that it reuses, so it must not be entered again while it
 * is parsing. The cache keeps such a parser per host and replaces it when the settings no longer
 * read the same.
 */
#include "spreadsheet/formulas/formula_parser.h"

#include "platform/core/float_text.h"
#include "spreadsheet/formulas/formula.h"
#include "spreadsheet/formulas/formula_controller.h"
#include "spreadsheet/formulas/formula_operators.h"
#include "spreadsheet/formulas/formula_reference_tokens.h"
#include "spreadsheet/formulas/function_registry.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

// Codes that map to ecNone are still errors: ParseFormula stores the position with them, and that
// position is at least 1, so callers recognise a failed parse by ErrorIndex and not by the code.
ThxSpreadSheetFormulaErrorCode hxSpreadSheetParserErrorToFormulaError(ThxSpreadSheetFormulaParserErrorCode ACode)
{
  switch (ACode) {
    case pecUnknownIdentifier:
    case pecUnknownIdentifierInParameterList:
    case pecUnexpectedEndOfExternalReference:
    case pecInvalidReference:
      return ecName;
    default:
      return ecNone;
  }
}

ThxSpreadSheetCustomFormulaParser::ThxSpreadSheetCustomFormulaParser()
  : FFormatSettings(std::make_unique<ThxSpreadSheetFormatSettings>())
{
}

ThxSpreadSheetCustomFormulaParser::~ThxSpreadSheetCustomFormulaParser() = default;

// Takes the operations, errors and separators out of the settings once. They stay as they are for
// the life of the parser, which is why ReadsLike must be asked before a kept parser is used with
// other settings.
void ThxSpreadSheetCustomFormulaParser::InitializeParser()
{
  FKnownOperations.clear();
  FOperationTexts.clear();
  std::fill(std::begin(FAsciiOperationStarts), std::end(FAsciiOperationStarts), false);
  FHasNonAsciiOperationStarts = false;
  for (int I = 0; I < hxSpreadSheetFormulaOperationCount; ++I) {
    const QString& AText = FFormatSettings->Operation(ThxSpreadSheetFormulaOperation(I));
    // Empty texts are stored as well, so that the index in FOperationTexts is the operation's
    // number, as ReadsLike expects.
    FOperationTexts.push_back(AText);
    if (AText.isEmpty()) continue;
    if (AText[0].unicode() < 128)
      FAsciiOperationStarts[AText[0].unicode()] = true;
    else
      FHasNonAsciiOperationStarts = true;
    // When two operations have the same text, only the one with the lower number is listed, and
    // the text is read as that one.
    if (std::any_of(FKnownOperations.begin(), FKnownOperations.end(), [&](const auto& P) { return P.first == AText; })) continue;
    FKnownOperations.emplace_back(AText, ThxSpreadSheetFormulaOperation(I));
  }
  // Longest first, so that an operation whose text begins with another's is tried before it: "<="
  // must not be read as "<" followed by "=". The sort is stable, so texts of equal length stay in
  // the order of their numbers.
  std::stable_sort(FKnownOperations.begin(), FKnownOperations.end(),
                   [](const auto& A, const auto& B) { return A.first.length() > B.first.length(); });
  // The same order within each ASCII first character.
  std::fill(std::begin(FOperationsByStart), std::end(FOperationsByStart), quint8(0));
  // A counting sort by first character. The counts go one place up, so that after the running sum
  // FOperationsByStart[C] is where the entries of C begin and [C + 1] where they end: with 5
  // entries for lower characters and 3 for C these are 5 and 8.
  for (const auto& P : FKnownOperations)
    if (P.first.front().unicode() < 128) ++FOperationsByStart[P.first.front().unicode() + 1];
  for (int C = 0; C < 128; ++C) FOperationsByStart[C + 1] += FOperationsByStart[C];
  FOperationOrder.assign(FOperationsByStart[128], 0);
  // The next free place for each character, advanced as entries are placed; a copy, because the
  // starts themselves are needed later by FindKnownOperation.
  quint8 next[128];
  std::copy(std::begin(FOperationsByStart), std::begin(FOperationsByStart) + 128, next);
  for (size_t I = 0; I < FKnownOperations.size(); ++I) {
    const char16_t C = FKnownOperations[I].first.front().unicode();
    if (C < 128) FOperationOrder[next[C]++] = quint8(I);
  }
  // Upper-cased, because FindKnownError compares them with the upper-cased text.
  FKnownErrors.clear();
  for (ThxSpreadSheetFormulaErrorCode code : {ecDivByZero, ecNA, ecName, ecNull, ecNUM, ecRefErr, ecValue})
    FKnownErrors.emplace_back(hxSpreadSheetErrorCodeToString(code).toUpper(), code);
  std::stable_sort(FKnownErrors.begin(), FKnownErrors.end(),
                   [](const auto& A, const auto& B) { return A.first.length() > B.first.length(); });
  auto Has = [&](const QString& S) {
    return std::any_of(FKnownOperations.begin(), FKnownOperations.end(), [&](const auto& P) { return P.first == S; });
  };
  // The space and the colon have a meaning of their own only if the settings list them as
  // operations. Otherwise SkipSpaceRun passes over every space and ParseToken joins no ranges.
  FCanSpaceBeSignificant = Has(QStringLiteral(" "));
  FIsRangeOperatorSupported = Has(QStringLiteral(":"));
  FListSeparator = FFormatSettings->ListSeparator();
  FArraySeparator = FFormatSettings->ArraySeparator();
  FDecimalSeparator = FFormatSettings->DecimalSeparator();
  // When the array separator is a colon and the colon is also the range operator, the colon is
  // left to ranges, and ParseParameters makes no row separators.
  FListSeparatorOnly = FIsRangeOperatorSupported && FArraySeparator == u':';
  FParserInitialized = true;
}

// Break characters are those that end an identifier, a reference or a number. ASCII ones are
// looked up in a table, and a flag tells whether the string holds others at all.
void ThxSpreadSheetCustomFormulaParser::UpdateBreakCharTable()
{
  FBreakChars = FFormatSettings->BreakChars();
  std::fill(std::begin(FAsciiBreakChars), std::end(FAsciiBreakChars), false);
  FHasNonAsciiBreakChars = false;
  for (QChar C : std::as_const(FBreakChars)) {  // const: the copy stays shared with the settings
    if (C.unicode() < 128)
      FAsciiBreakChars[C.unicode()] = true;
    else
      FHasNonAsciiBreakChars = true;
  }
}

namespace {

// The same text object (or two empty ones): the same characters for sure.
bool SameText(const QString& A, const QString& B) { return A.size() == B.size() && (A.isEmpty() || A.constData() == B.constData()); }

}  // namespace

// Tells whether a parse with ASettings would go as with the settings this parser already took.
// Texts are compared by their buffer and not by content, so equal texts in different buffers
// answer false; that costs a new parser but never gives a wrong reading. The parser holds a share
// of each text it compares, so a buffer cannot be freed and its address taken by another text in
// the meantime.
bool ThxSpreadSheetCustomFormulaParser::ReadsLike(const ThxSpreadSheetFormatSettings& ASettings) const
{
  const ThxSpreadSheetFormatSettings& own = *FFormatSettings;
  if (ASettings.R1C1Reference() != own.R1C1Reference() || ASettings.ListSeparator() != own.ListSeparator() ||
      ASettings.ArraySeparator() != own.ArraySeparator() || ASettings.DecimalSeparator() != own.DecimalSeparator() ||
      !SameText(ASettings.BreakChars(), own.BreakChars()))
    return false;
  for (int I = 0; I < hxSpreadSheetFormulaOperationCount; ++I) {
    const auto operation = ThxSpreadSheetFormulaOperation(I);
    // Once initialized, the parser reads the operations it took then.
    const QString& mine = FParserInitialized ? FOperationTexts[size_t(I)] : own.Operation(operation);
    if (!SameText(ASettings.Operation(operation), mine)) return false;
  }
  // The parser keeps the separators it took at its first parse.
  if (FParserInitialized && (FListSeparator != own.ListSeparator() || FArraySeparator != own.ArraySeparator() ||
                             FDecimalSeparator != own.DecimalSeparator()))
    return false;
  return true;
}

void ThxSpreadSheetCustomFormulaParser::SetError(ThxSpreadSheetFormulaParserErrorCode ACode, int APosition)
{
  // The first error stays. Callers on the way out may report a more general one for the same
  // failure, such as pecInvalidExpression, and must not cover the exact code and position.
  if (FErrorCode != pecNone) return;
  FErrorCode = ACode;
  // Stored counting from 1, so that 0 means no error.
  FErrorIndex = APosition + 1;
}


// Moves APos over line breaks and over spaces without meaning, and stops at the first space of a
// run that may be the intersection operator. In "A1:B2 B1:C3" the space stands between two
// characters that are no break characters, so it is left for FindKnownOperation to read.
void ThxSpreadSheetCustomFormulaParser::SkipSpaceRun(int& APos, int AStart, int AEnd) const
{
  for (;;) {
    while (APos < AEnd && (FFormulaText.at(APos) == u'\n' || FFormulaText.at(APos) == u'\r')) ++APos;
    if (APos >= AEnd || FFormulaText.at(APos) != u' ') return;
    int runEnd = APos;
    while (runEnd < AEnd && FFormulaText.at(runEnd) == u' ') ++runEnd;
    if (FCanSpaceBeSignificant) {
      // A run at either end of the stretch has no operand on one side and is no operator. A caller
      // that passes its own position as AStart therefore has the run at that position skipped
      // whatever follows it.
      const bool atEdge = APos == AStart || runEnd >= AEnd;
      // Looks at the text before APos even if that lies before AStart. A space as the neighbour
      // does not count as a break character here, although the table may hold it.
      const bool breakBefore = APos > 0 && IsBreakChar(FFormulaText.at(APos - 1)) && FFormulaText.at(APos - 1) != u' ';
      // "$" and a quote open a reference ("A1:B2 $B$2", "A1 'My sheet'!B1"): the space before
      // them may be the operator.
      const QChar after = runEnd < AEnd ? FFormulaText.at(runEnd) : QChar();
      const bool breakAfter = runEnd < AEnd && IsBreakChar(after) && after != u' ' && after != u'$' && after != u'\'';
      if (!atEdge && !breakBefore && !breakAfter) return;  // the intersection operator
    }
    APos = runEnd;
  }
}

// APos is the opening quote, and either kind of quote is ended only by its own kind. A doubled
// quote belongs to the text: in "a""b" the pair at 2 and 3 is stepped over and 5 is returned.
// Without a closing quote the error is set at the opening one and the result is -1.
int ThxSpreadSheetCustomFormulaParser::FindClosingQuote(int APos, int AEnd)
{
  const QChar quote = FFormulaText.at(APos);
  int I = APos + 1;
  while (I < AEnd) {
    if (FFormulaText.at(I) == quote) {
      if (I + 1 < AEnd && FFormulaText.at(I + 1) == quote) {
        I += 2;
        continue;
      }
      return I;
    }
    ++I;
  }
  SetError(pecUnexpectedEndOfString, APos);
  return -1;
}

int ThxSpreadSheetCustomFormulaParser::FindExternalReferenceEnd(int APos, int AEnd) const
{
  // In R1C1 style brackets enclose row and column offsets, and a parser with bracketed references
  // reads them itself, so in neither case do they name a workbook.
  if (R1C1Reference() || ReadsBracketedReferences()) return -1;
  for (int I = APos + 1; I < AEnd; ++I)
    if (FFormulaText.at(I) == u']') return I;
  return -1;
}

// Finds the character that closes the pair opened at APos, passing over quoted texts, workbook
// brackets and inner pairs. In "(A1,(B1))" the "(" at 4 makes the ")" at 7 close the inner pair,
// and 8 is returned. The result is -1 with an error set when there is none.
int ThxSpreadSheetCustomFormulaParser::FindUnquotedChar(int APos, int AEnd, QChar AChar,
                                                        ThxSpreadSheetFormulaParserErrorCode AErrorIfMissing)
{
  // The pairs inside are skipped with a stack of their closing characters, not by recursion: a
  // text may open thousands of them.
  std::vector<std::pair<QChar, int>>& open = FOpenGroups;
  // The stack is a member so that its memory serves the next call; it may hold entries left by a
  // search that failed, hence the clearing.
  open.clear();
  const QChar* text = FFormulaText.constData();
  QChar wanted = AChar;  // the closing character of the innermost open pair, else AChar
  int I = APos + 1;
  while (I < AEnd) {
    const QChar C = text[I];
    // Tested before the quotes and opening characters, so the wanted character always counts as
    // the closing one.
    if (C == wanted) {
      if (open.empty()) return I;
      open.pop_back();
      wanted = open.empty() ? AChar : open.back().first;
      ++I;
      continue;
    }
    if (C == u'"' || C == u'\'') {
      const int close = FindClosingQuote(I, AEnd);
      if (close < 0) return -1;
      I = close + 1;
      continue;
    }
    if (C == u'[') {
      // Another workbook's path: parentheses and apostrophes in it are its own.
      const int close = FindExternalReferenceEnd(I, AEnd);
      if (close >= 0) {
        I = close + 1;
        continue;
      }
    }
    if (C == u'(' || C == u'{') {
      wanted = C == u'(' ? QChar(u')') : QChar(u'}');
      open.emplace_back(wanted, I);
    }
    ++I;
  }
  if (open.empty())
    SetError(AErrorIfMissing, APos);
  else  // the innermost pair left open
    SetError(open.back().first == u')' ? pecUnexpectedEndOfExpression : pecUnexpectedEndOfArray, open.back().second);
  return -1;
}

// Returns the length of the error constant that starts at APos, or 0, in which case ACode is left
// unset.
int ThxSpreadSheetCustomFormulaParser::FindKnownError(int APos, int AEnd, ThxSpreadSheetFormulaErrorCode& ACode) const
{
  for (const auto& [AText, ACodeItem] : FKnownErrors)
    if (APos + AText.length() <= AEnd && QStringView(FFormulaText).mid(APos, AText.length()) == AText) {
      ACode = ACodeItem;
      return int(AText.length());
    }
  return 0;
}

// Returns the length of the longest known operation that starts at APos, or 0, in which case
// AOperation is left unset. APos must be inside the text.
int ThxSpreadSheetCustomFormulaParser::FindKnownOperation(int APos, int AEnd, ThxSpreadSheetFormulaOperation& AOperation) const
{
  const char16_t AFirst = FFormulaText.at(APos).unicode();
  // Most characters start no operation, and this test turns them away without touching the lists.
  if (AFirst < 128 ? !FAsciiOperationStarts[AFirst] : !FHasNonAsciiOperationStarts) return 0;
  // The operations that start with an ASCII character are listed by it, longest first as in the
  // whole list; the others are looked for in the whole list.
  size_t I = 0, last = FKnownOperations.size();
  const quint8* order = nullptr;
  if (AFirst < 128) {
    I = FOperationsByStart[AFirst];
    last = FOperationsByStart[AFirst + 1];
    order = FOperationOrder.data();
  }
  const QChar* text = FFormulaText.constData() + APos;
  for (; I < last; ++I) {
    const auto& [AText, AOp] = FKnownOperations[order ? order[I] : I];
    const qsizetype length = AText.length();
    // For an ASCII start the listed entries all begin with AFirst, so only the length can rule one
    // out here; in the search of the whole list the first character is the filter. The comparison
    // below can then begin at the second character.
    if (AText.front().unicode() != AFirst || APos + length > AEnd) continue;
    const QChar* operation = AText.constData();
    qsizetype K = 1;
    while (K < length && operation[K] == text[K]) ++K;
    if (K == length) {
      AOperation = AOp;
      return int(length);
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Entry point

void ThxSpreadSheetCustomFormulaParser::BeginParse(const QString& AFormulaText, ThxSpreadSheetCustomFormula* AFormula)
{
  if (!FParserInitialized) InitializeParser();
  FFormula = AFormula;
  FErrorCode = pecNone;
  FErrorIndex = 0;
  FNesting = 0;
  FTooDeep = false;
  // Forgets the last reference read, whose positions belong to the previous text; without this
  // ReadReference could answer from that text.
  FReadStart = -1;
  FMayHaveDefinedNames = MayHaveDefinedNames();
  FAnchorRow = AFormula->AnchorRow();
  FAnchorColumn = AFormula->AnchorColumn();
  // FBreakChars shares the string of the settings, so the same buffer means that the table is
  // still right, and it is rebuilt only after a change.
  if (!SameText(FBreakChars, FFormatSettings->BreakChars())) UpdateBreakCharTable();
  // The text as written is read where it is (a copy of the string keeps it alive during the
  // parse); the upper-cased one is filled into the buffer of the previous parse when it is large
  // enough.
  FSourceHolder = AFormulaText;
  // Positions count from 0 at the first character after the prefix, in FSource as in FFormulaText.
  // FSource is only a view, which is valid while FSourceHolder keeps the string.
  FSource = QStringView(FSourceHolder).mid(std::max(1, FormulaPrefixLength(AFormulaText)));
  FSourceTextMade = false;
  // Upper-cased one character at a time, so positions in both texts stay the same ("ß" stays one
  // character instead of becoming "SS").
  const qsizetype length = FSource.size();
  FFormulaText.resize(length);
  char16_t* upper = reinterpret_cast<char16_t*>(FFormulaText.data());
  const char16_t* body = FSource.utf16();
  char16_t others = 0;
  for (qsizetype I = 0; I < length; ++I) {
    const char16_t C = body[I];
    // Gathers the bits of all characters: the result is 128 or more exactly when some character is
    // not ASCII, and only then is the slower second pass made.
    others |= C;
    // One unsigned comparison for the range a to z: a character below "a" wraps around to a large
    // number, as "A" does with 65 - 97 = 65504.
    upper[I] = char16_t(C - u'a') < 26 ? char16_t(C - 32) : C;
  }
  if (others >= 128)
    for (qsizetype I = 0; I < length; ++I)
      if (body[I] >= 128) upper[I] = QChar(body[I]).toUpper().unicode();
  // The formula is emptied before anything is read, so a parse that fails leaves no old tree or
  // result behind. The source text is set for failed parses too.
  AFormula->ClearResult();
  AFormula->ClearTokens();
  AFormula->SetError(ecNone, 0);
  AFormula->SetSourceText(AFormulaText);
}

// Returns false only for a text without a formula prefix, and the formula is then untouched. A
// text with a syntax error returns true and leaves the error on the formula, so callers that need
// a valid formula must also look at ErrorIndex.
bool ThxSpreadSheetCustomFormulaParser::ParseFormula(const QString& AFormulaText, ThxSpreadSheetCustomFormula* AFormula)
{
  if (FormulaPrefixLength(AFormulaText) <= 0) return false;
  BeginParse(AFormulaText, AFormula);
  ThxSpreadSheetFormulaToken* chain = nullptr;
  try {
    // The whole text is one expression, or a list if separators stand at its top level. While this
    // call raises, chain is still null; the handler is there to let go of the formula before the
    // exception goes on.
    chain = ParseExpressionOrList(0, int(FFormulaText.length()));
  } catch (...) {
    ThxSpreadSheetFormulaToken::DestroyTokens(chain);
    FFormula = nullptr;
    throw;
  }
  // Tested before the error code, so that a text nested too deeply is raised as an exception
  // whatever error was recorded on the way out.
  if (FTooDeep) {
    ThxSpreadSheetFormulaToken::DestroyTokens(chain);
    FFormula = nullptr;
    throw EhxSpreadSheetFormulaIsTooLongError(AFormulaText);
  }
  if (FErrorCode != pecNone) {
    ThxSpreadSheetFormulaToken::DestroyTokens(chain);
    AFormula->SetError(hxSpreadSheetParserErrorToFormulaError(FErrorCode), FErrorIndex);
  } else {
    // From here on the tree belongs to the formula; in the branches above it is destroyed here.
    AFormula->SetParsedTokens(chain);
  }
  FFormula = nullptr;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Expressions and lists

ThxSpreadSheetFormulaToken* ThxSpreadSheetCustomFormulaParser::ParseExpressionOrList(int AStart, int AEnd)
{
  int pos = AStart;
  bool arraySeparatorSeen = false;
  // Reads up to the first list separator at this level, or to AEnd. The flag reports an array
  // separator met on the way, which matters only if the text turns out to be a list.
  ThxSpreadSheetFormulaToken* chain = ArrangeTokens(pos, AEnd, false, &arraySeparatorSeen);
  if (FErrorCode != pecNone) {
    ThxSpreadSheetFormulaToken::DestroyTokens(chain);
    return nullptr;
  }
  if (pos < AEnd) {
    int rest = pos + 1;
    SkipSpaces(rest, AStart, AEnd);
    // So "=A1," gives the same tree as "=A1". Inside a function call a trailing separator counts
    // instead, as an empty last parameter (see ParseParameters).
    if (IsListSeparator(pos) && rest >= AEnd) return chain;  // a trailing list separator is ignored
    if (IsListSeparator(pos)) {
      // A list: the expression read so far is its first item, unless an array separator in it
      // ends the first item earlier (it is then read again). Each group is read once, so nested
      // lists take time in proportion to their length.
      if (arraySeparatorSeen) {
        ThxSpreadSheetFormulaToken::DestroyTokens(chain);
        chain = nullptr;
      }
      auto* list = new ThxSpreadSheetListToken();
      Finish(list, AStart, AEnd - 1);
      // The chain goes to the list as its first item, together with the position where it ended,
      // so ParseParameters does not read it again. With a null chain it starts over at AStart.
      ParseParameters(list, AStart, AEnd, chain, pos);
      if (FErrorCode != pecNone) {
        delete list;
        return nullptr;
      }
      return list;
    }
    SetError(pecUnknownIdentifierInParameterList, pos);
    ThxSpreadSheetFormulaToken::DestroyTokens(chain);
    return nullptr;
  }
  return chain;
}

// Reads one expression in three steps: the pieces are chained in source order, PrepareOperations
// settles the operators, and the chain is relinked in postfix order and checked. APos is moved to
// the separator that ended the expression or to AEnd. A null result comes with an error set.
ThxSpreadSheetFormulaToken* ThxSpreadSheetCustomFormulaParser::ArrangeTokens(int& APos, int AEnd, bool AParameters,
                                                                             bool* AArraySeparatorSeen)
{
  const int start = APos;
  auto Stops = [&](int P) { return AParameters ? IsParameterSeparator(P) : IsListSeparator(P); };
  SkipSpaces(APos, start, AEnd);
  if (APos >= AEnd || Stops(APos)) {
    auto* null = new ThxSpreadSheetFormulaNullToken();
    // Finish takes the first and the last position, both included, so a piece without text ends
    // one before it starts. An empty parameter, as the middle one of "F(1,,2)", becomes such a
    // token and not an error.
    Finish(null, APos, APos - 1);
    return null;
  }
  // The pieces in source order.
  ThxSpreadSheetFormulaToken* AFirst = nullptr;
  ThxSpreadSheetFormulaToken* last = nullptr;
  while (APos < AEnd && !Stops(APos)) {
    if (AArraySeparatorSeen && IsParameterSeparator(APos)) *AArraySeparatorSeen = true;
    // A zero character ends the expression, and what follows it is ignored.
    if (FFormulaText.at(APos) == QChar(0)) {
      APos = AEnd;
      break;
    }
    ThxSpreadSheetFormulaToken* token = ParseToken(APos, AEnd);
    if (!token) {
      // ParseToken may return null without naming a reason; the general error is then set where
      // reading stopped.
      if (FErrorCode == pecNone) SetError(pecUnknownIdentifier, APos);
      ThxSpreadSheetFormulaToken::DestroyTokens(AFirst);
      return nullptr;
    }
    if (last)
      ThxSpreadSheetFormulaToken::Add(last, token);
    else
      AFirst = token;
    last = token;
    SkipSpaces(APos, start, AEnd);
  }
  // One operand alone (most parameters): already in postfix order and complete.
  if (AFirst && !AFirst->FNext && AFirst->ClassTag() != tctOperation) return AFirst;
  if (!PrepareOperations(AFirst) || !AFirst) {
    ThxSpreadSheetFormulaToken::DestroyTokens(AFirst);
    SetError(pecInvalidExpression, start);
    return nullptr;
  }
  // Priority arrangement into postfix order (no piece is read from here on, so the work stacks
  // of the parser are free).
  std::vector<ThxSpreadSheetFormulaToken*>& output = FOutput;
  std::vector<ThxSpreadSheetFormulaToken*>& waiting = FWaiting;
  output.clear();
  waiting.clear();
  for (ThxSpreadSheetFormulaToken* T = AFirst; T;) {
    ThxSpreadSheetFormulaToken* next = T->Next();
    // The old links are cut because the tokens are chained again in another order below; the next
    // token was fetched first for that reason.
    T->FPrev = T->FNext = nullptr;
    const int priority = T->Priority();
    // A negative priority marks an operand, which goes straight to the output, while operators
    // wait until their operands are there.
    if (priority < 0) {
      output.push_back(T);
    } else {
      auto* operation = static_cast<ThxSpreadSheetFormulaOperationToken*>(T);
      const bool unary = operation->OperandCount() == 1;
      while (!waiting.empty()) {
        auto* top = static_cast<ThxSpreadSheetFormulaOperationToken*>(waiting.back());
        // Operators of equal priority are put out as well, so they group from the left: "1-2+3"
        // becomes 1 2 - 3 +. A higher one stays above the waiting one, so "1+2*3" becomes 1 2 3 *
        // +.
        if (top->Priority() < priority) break;
        // Of two minus signs in a row the first has to wait for the second: "--A1" becomes A1 - -.
        // Put out at once, the first would stand before its operand and ValidateTokens would
        // refuse the expression.
        if (unary && top->OperandCount() == 1 && operation->Operation() == opUminus && top->Operation() == opUminus) break;
        if (unary && top->OperandCount() == 1 && priority <= top->Priority() && operation->Operation() != opUminus) {
          // A unary sign after another unary sign that is not a minus pair: moved out, so that
          // the expression is found incomplete.
        }
        output.push_back(top);
        waiting.pop_back();
      }
      waiting.push_back(T);
    }
    T = next;
  }
  while (!waiting.empty()) {
    output.push_back(waiting.back());
    waiting.pop_back();
  }
  // The links are rebuilt from the output order, and the tokens are again one chain owned through
  // its first one.
  for (size_t I = 1; I < output.size(); ++I) ThxSpreadSheetFormulaToken::Add(output[I - 1], output[I]);
  ThxSpreadSheetFormulaToken* result = output.empty() ? nullptr : output.front();
  output.clear();
  if (!ValidateTokens(result)) {
    ThxSpreadSheetFormulaToken::DestroyTokens(result);
    SetError(pecInvalidExpression, start);
    return nullptr;
  }
  return result;
}

// Goes over the chain in source order, before priorities are applied, while the neighbours of a
// token are still those in the text. AChain is passed by reference because the first token may be
// deleted. On false the chain stays with the caller, who destroys it.
bool ThxSpreadSheetCustomFormulaParser::PrepareOperations(ThxSpreadSheetFormulaToken*& AChain)
{
  for (ThxSpreadSheetFormulaToken* T = AChain; T;) {
    ThxSpreadSheetFormulaToken* next = T->Next();
    if (T->ClassTag() != tctOperation) {
      T = next;
      continue;
    }
    auto* operation = static_cast<ThxSpreadSheetFormulaOperationToken*>(T);
    if (operation->Operation() == opIsect) {
      // A space is an operator only between two tokens that both support intersection; elsewhere
      // it was mere spacing that SkipSpaceRun could not recognise, and its token is dropped.
      if (!(T->Prev() && T->Prev()->SupportsIsect() && next && next->SupportsIsect())) {
        if (AChain == T) AChain = next;
        delete T;
      }
      T = next;
      continue;
    }
    if (!operation->CheckNeighbors()) return false;
    if ((operation->Operation() == opUminus || operation->Operation() == opUplus)) {
      if (next && next->ClassTag() == tctNumeric) {
        auto* number = static_cast<ThxSpreadSheetFormulaNumericValueToken*>(next);
        // A minus is always taken into the number after it, so in "-2^2" the sign belongs to the 2
        // before priorities are looked at. A plus is taken in only before a zero and otherwise
        // stays an operator.
        bool fold = operation->Operation() == opUminus;
        if (!fold) {
          Variant value;
          ThxSpreadSheetFormulaErrorCode error;
          number->GetValue(value, error);
          fold = value.ToDouble() == 0;
        }
        if (fold) {
          number->CombineWithUnaryOperation(operation->Operation());
          // The number now covers its sign in the text too.
          number->SetSourcePosition(T->SourceStart(), number->SourceFinish());
          if (AChain == T) AChain = next;
          delete T;
        }
      }
    }
    T = next;
  }
  return true;
}

// Replays the postfix order with a count instead of a stack: an operand adds one value, and an
// operator takes its operands and leaves one. "1 2 +" goes 1, 2, 1 and is complete; "1 2" ends at
// 2 and an operator short of operands fails at once. An empty chain gives false.
bool ThxSpreadSheetCustomFormulaParser::ValidateTokens(ThxSpreadSheetFormulaToken* AChain)
{
  int depth = 0;
  for (ThxSpreadSheetFormulaToken* T = AChain; T; T = T->Next()) {
    if (T->ClassTag() == tctOperation) {
      const int needed = static_cast<ThxSpreadSheetFormulaOperationToken*>(T)->OperandCount();
      if (depth < needed) return false;
      depth -= needed - 1;
    } else {
      ++depth;
    }
  }
  return depth == 1;
}

// Reads the items between AStart and AEnd as children of AList, each item under a holder token of
// its own. AFirst, if given, is the first item already read, ending at AFirstEnd, and becomes the
// property of this call. On an error the items added so far stay in AList, and the caller deletes
// it.
void ThxSpreadSheetCustomFormulaParser::ParseParameters(ThxSpreadSheetFormulaToken* AList, int AStart, int AEnd,
                                                        ThxSpreadSheetFormulaToken* AFirst, int AFirstEnd)
{
  int pos = AStart;
  ThxSpreadSheetFormulaToken* last = AList->LastChild();
  for (;;) {
    const int paramStart = pos;
    ThxSpreadSheetFormulaToken* chain;
    if (AFirst) {
      // Taken only in the first round; from the second on AFirst is null and the items are read
      // from the text.
      chain = std::exchange(AFirst, nullptr);
      pos = AFirstEnd;
    } else {
      chain = ArrangeTokens(pos, AEnd, true);
    }
    if (FErrorCode != pecNone) {
      ThxSpreadSheetFormulaToken::DestroyTokens(chain);
      return;
    }
    auto* holder = new ThxSpreadSheetFormulaToken();
    Finish(holder, paramStart, pos - 1);
    ThxSpreadSheetFormulaToken::AddChild(holder, chain);
    last = ThxSpreadSheetFormulaToken::AddChildAfter(AList, last, holder);
    if (pos >= AEnd) return;
    if (FFormulaText.at(pos) == FListSeparator) {
      ++pos;
      int rest = pos;
      SkipSpaces(rest, AStart, AEnd);
      // A separator with nothing after it still opens a parameter, so "F(1,)" has two: 1 and an
      // empty one. It is made here because the loop ends at AEnd.
      if (rest >= AEnd) {
        auto* empty = new ThxSpreadSheetFormulaToken();
        Finish(empty, pos, pos - 1);
        auto* null = new ThxSpreadSheetFormulaNullToken();
        Finish(null, pos, pos - 1);
        ThxSpreadSheetFormulaToken::AddChild(empty, null);
        ThxSpreadSheetFormulaToken::AddChildAfter(AList, last, empty);
        return;
      }
      continue;
    }
    // Rows of an array are not nested: with "," and ";" as separators, "{1,2;3,4}" gives five
    // children in one line, 1, 2, the row separator, 3 and 4.
    if (!FListSeparatorOnly && FFormulaText.at(pos) == FArraySeparator) {
      auto* separator = new ThxSpreadSheetFormulaArrayRowSeparator();
      Finish(separator, pos, pos);
      last = ThxSpreadSheetFormulaToken::AddChildAfter(AList, last, separator);
      ++pos;
      continue;
    }
    SetError(pecUnknownIdentifierInParameterList, pos);
    return;
  }
}

// ---------------------------------------------------------------------------------------------
// Pieces

bool ThxSpreadSheetCustomFormulaParser::ParseNumber(int APos, int AEnd, int& AFinish, bool& AIsInteger) const
{
  if (APos >= AEnd || !FFormulaText.at(APos).isDigit()) return false;
  // The states are 0 for whole digits, 1 after the decimal separator, 2 right after the E and 3 in
  // the exponent. "1.5E+3*2" goes 0, 1, 2, 3 and ends at the "*"; only a number that ends in state
  // 0 is an integer. The E is looked for as a capital because the text is upper-cased.
  int state = 0;
  int I = APos;
  for (; I < AEnd; ++I) {
    const QChar C = FFormulaText.at(I);
    // Digits of other scripts pass isDigit but are not accepted as part of a number, so the
    // arithmetic on the character code in ParsePiece holds.
    if (C.isDigit() && C.unicode() < 128) {
      if (state == 2) state = 3;
      continue;
    }
    if (state == 2 && (C == u'+' || C == u'-')) {
      state = 3;
      continue;
    }
    if (C == FDecimalSeparator) {
      if (state == 0) {
        state = 1;
        continue;
      }
      return false;
    }
    if (C == u'E') {
      if (state <= 1) {
        state = 2;
        continue;
      }
      return false;
    }
    // Any other character, as in "12AB", means that this is no number at all, and ParsePiece goes
    // on to try the text as something else.
    if (IsBreakChar(C) || C == u'+' || C == u'-') break;
    return false;
  }
  // An E with nothing after it, as in "1E", is no exponent.
  if (state == 2) return false;
  AFinish = I;
  AIsInteger = state == 0;
  return true;
}

// Reads the reference at APos and moves APos behind it, or returns false and leaves APos alone.
// The last success is remembered, since the same place is often tried twice: for "A1 +B1"
// ParseReference reads "A1", finds no ":" after it and gives up, and CreateIdentifierToken then
// asks for the same characters again.
bool ThxSpreadSheetCustomFormulaParser::ReadReference(int& APos, int AEnd, ThxSpreadSheetReference& ARow,
                                                      ThxSpreadSheetReference& AColumn) const
{
  // The reader stops at the first character that continues no reference, and the end of the text
  // counts as such a character: any end from there on gives the same reading.
  if (APos == FReadStart && AEnd >= FReadFinish && AEnd <= FReadEnd) {
    ARow = FReadRow;
    AColumn = FReadColumn;
    APos = FReadFinish;
    return true;
  }
  int start = APos + 1;  // the reader counts from 1
  if (!ThxSpreadSheetReferenceParser::Parse(QStringView(FFormulaText), R1C1Reference(), start, AEnd, ARow, AColumn)) return false;
  const int finish = start - 1;  // 0-based position after the reference
  // A reference must end where the word ends; the "A1" at the start of "A1B" is part of a name.
  if (finish < AEnd && !IsBreakChar(FFormulaText.at(finish))) return false;
  if (!R1C1Reference()) {
    // A1 notation gives the row itself, while a relative reference keeps its distance from the
    // anchor: row 9 read with the anchor in row 4 is kept as 5. Absolute parts and whole rows or
    // columns have no such distance, and R1C1 text is not adjusted.
    if (!ARow.IsAbsolute() && !ARow.IsAllItems()) ARow.SetOffset(ARow.Offset() - FAnchorRow);
    if (!AColumn.IsAbsolute() && !AColumn.IsAllItems()) AColumn.SetOffset(AColumn.Offset() - FAnchorColumn);
  }
  // Stored after the anchor is taken off, so a remembered reading can be handed out as it is.
  FReadStart = APos;
  FReadFinish = finish;
  FReadEnd = AEnd;
  FReadRow = ARow;
  FReadColumn = AColumn;
  APos = finish;
  return true;
}

// Succeeds only if the reference fills the whole stretch, so a name that merely begins like a
// reference is refused.
bool ThxSpreadSheetCustomFormulaParser::ReadWholeReference(int AStart, int AEnd, ThxSpreadSheetReference& ARow,
                                                           ThxSpreadSheetReference& AColumn) const
{
  int pos = AStart;
  return ReadReference(pos, AEnd, ARow, AColumn) && pos == AEnd;
}

// Never returns null: a name that is neither a sheet nor a range of sheets gives a link to the
// invalid object, so the formula still parses. The full name is looked up first, and only if that
// fails is it split at the colon.
std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ThxSpreadSheetCustomFormulaParser::CreateSheetLink(const QString& AName)
{
  ThxObject* view = nullptr;
  if (!FindViewByName(AName, view) || !view) {
    // 'First:Last'!: a range of sheets (no sheet name holds a colon).
    const qsizetype colon = AName.indexOf(u':');
    if (colon > 0 && colon + 1 < AName.size()) return CreateSheetRangeLink(AName.left(colon), AName.mid(colon + 1));
    view = ThxSpreadSheetInvalidObject::Instance();
  }
  return std::make_unique<ThxSpreadSheet3DReferenceLink>(view);
}

// If either sheet is missing the whole range becomes a link to the invalid object, and a range
// from a sheet to itself becomes a plain link to that sheet.
std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ThxSpreadSheetCustomFormulaParser::CreateSheetRangeLink(const QString& AFirst,
                                                                                                           const QString& ALast)
{
  ThxObject* first = nullptr;
  ThxObject* last = nullptr;
  if (!FindViewByName(AFirst, first) || !first || !FindViewByName(ALast, last) || !last)
    return std::make_unique<ThxSpreadSheet3DReferenceLink>(ThxSpreadSheetInvalidObject::Instance());
  if (first == last) return std::make_unique<ThxSpreadSheet3DReferenceLink>(first);
  return std::make_unique<ThxSpreadSheet3DSheetRangeLink>(first, last);
}

// Tells whether a name holds only characters that ParsePiece accepts in a sheet name without
// quotes. An empty name passes, so the callers make sure first that there is text.
bool ThxSpreadSheetCustomFormulaParser::IsPlainSheetName(QStringView AName)
{
  for (QChar c : AName)
    if (!c.isLetterOrNumber() && c != u'_' && c != u'.' && c != u' ') return false;
  return true;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetCustomFormulaParser::ParseToken(int& APos, int AEnd, bool AJoinRanges)
{
  // The caller has skipped the spaces that are not the intersection operator.
  if (APos >= AEnd) return nullptr;
  ThxSpreadSheetFormulaToken* token = ParsePiece(APos, AEnd);
  if (token && AJoinRanges && FIsRangeOperatorSupported) token = JoinRange(token, APos, AEnd);
  // Done after joining, because a corner must still be a plain reference then: in R1C1's "C7:C9"
  // both pieces are whole columns, and ReferenceAdapter would refuse them if they were areas
  // already.
  if (token && AJoinRanges && token->TokenKind() == ftkReference) token = WholeItemArea(token);
  return token;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetCustomFormulaParser::WholeItemArea(ThxSpreadSheetFormulaToken* AToken)
{
  // A whole row or column written alone (R1C1's "C7") is the area of that one row or column,
  // which every notation writes again ("$G:$G").
  auto* reference = static_cast<ThxSpreadSheetFormulaReferenceToken*>(AToken);
  if (!reference->FRow.IsAllItems() && !reference->FColumn.IsAllItems()) return AToken;
  ThxSpreadSheet3DReferenceCustomLink* link = reference->CellSheetLink();
  // The old token is deleted below and keeps its own link until then, so the area gets a copy.
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> copy = link ? link->Clone() : nullptr;
  ThxSpreadSheetFormulaToken* area;
  if (copy)
    area = new ThxSpreadSheetFormula3DAreaReferenceToken(std::move(copy), nullptr, reference->FRow, reference->FColumn, reference->FRow,
                                                         reference->FColumn);
  else
    area = new ThxSpreadSheetFormulaAreaReferenceToken(reference->FRow, reference->FColumn, reference->FRow, reference->FColumn);
  // A token's stored positions are two higher than the ones given to Finish, hence the
  // subtraction.
  Finish(area, AToken->SourceStart() - 2, AToken->SourceFinish() - 2);
  delete AToken;
  return area;
}

namespace {

// What a token gives as the corner of a range: its row and column parts and its link.
bool ReferenceAdapter(ThxSpreadSheetFormulaToken* AToken, bool AR1C1, int AAnchorRow, ThxSpreadSheetReference& ARow,
                      ThxSpreadSheetReference& AColumn, ThxSpreadSheet3DReferenceCustomLink*& ALink)
{
  // The link handed out still belongs to the token, so JoinRange copies it before it deletes the
  // tokens.
  ALink = nullptr;
  // Told apart by kind first: areas (also 3D ones) are no corners; cell references (plain or 3D)
  // are; of the rest only constants may be.
  switch (AToken->TokenKind()) {
    case ftkReference: {
      auto* ref = static_cast<ThxSpreadSheetFormulaReferenceToken*>(AToken);
      ARow = ref->FRow;
      AColumn = ref->FColumn;
      ALink = ref->CellSheetLink();  // a 3D reference gives its link
      return true;
    }
    case ftkOperand:
      break;
    default:
      return false;
  }
  if (auto* integer = AToken->ClassTag() == tctNumeric ? dynamic_cast<ThxSpreadSheetFormulaIntegerValueToken*>(AToken) : nullptr) {
    const int N = integer->Value();
    // A row number outside the sheet is no corner, and the ":" after it is then left to be read as
    // an operator.
    if (N < 1 || N > hxSpreadSheetMaxRowCount) return false;
    // Whole rows such as "1:3" are written as two numbers. In A1 notation "3" is row 2 counted
    // from 0, and with the anchor in row 4 it is kept as the distance -2.
    ARow = ThxSpreadSheetReference::Create(AR1C1 ? N - 1 : N - 1 - AAnchorRow, false);
    AColumn = ThxSpreadSheetReference::AllItems();
    return true;
  }
  // "#REF!" stands for a deleted corner and keeps the range a range; other error constants are no
  // corners.
  if (auto* error = AToken->ClassTag() != tctNumeric ? dynamic_cast<ThxSpreadSheetFormulaErrorValueToken*>(AToken) : nullptr) {
    if (error->ErrorCode() != ecRefErr) return false;
    ARow = ThxSpreadSheetReference::Invalid();
    AColumn = ThxSpreadSheetReference::Invalid();
    ARow.SetIsError(true);
    AColumn.SetIsError(true);
    return true;
  }
  return false;
}

}  // namespace

// Looks for ":" and a second corner after AFirst and makes one area of both. If there is none,
// AFirst comes back as it was and APos does not move, so the ":" is still there for the next
// piece. On success both corner tokens are deleted and the caller owns the area.
ThxSpreadSheetFormulaToken* ThxSpreadSheetCustomFormulaParser::JoinRange(ThxSpreadSheetFormulaToken* AFirst, int& APos, int AEnd)
{
  ThxSpreadSheetReference R1, C1, R2, C2;
  ThxSpreadSheet3DReferenceCustomLink *L1, *L2;
  int P = APos;
  SkipSpaces(P, P, AEnd);
  if (P >= AEnd || FFormulaText.at(P) != u':') return AFirst;
  if (!ReferenceAdapter(AFirst, R1C1Reference(), FAnchorRow, R1, C1, L1)) return AFirst;
  int secondPos = P + 1;
  // Reading the second corner is only an attempt. An error it sets is taken back, because the same
  // text is read again as the operand of the range operator, as for "A1:INDEX(B1:B9,2)", where the
  // second piece is a function.
  const ThxSpreadSheetFormulaParserErrorCode savedError = FErrorCode;
  const int savedIndex = FErrorIndex;
  SkipSpaces(secondPos, secondPos, AEnd);
  ThxSpreadSheetFormulaToken* second = secondPos < AEnd ? ParsePiece(secondPos, AEnd) : nullptr;
  if (!second || !ReferenceAdapter(second, R1C1Reference(), FAnchorRow, R2, C2, L2)) {
    delete second;
    FErrorCode = savedError;
    FErrorIndex = savedIndex;
    return AFirst;  // the ":" is read later as the range operator
  }
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> link1 = L1 ? L1->Clone() : nullptr;
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> link2 = L2 ? L2->Clone() : nullptr;
  // An automatic link only stands for the formula's own sheet and gives way to one that was
  // written: in "Sheet2!A1:B2" the second corner has no prefix, and the area is on Sheet2.
  if (link1 && link2) {
    if (dynamic_cast<ThxSpreadSheet3DReferenceAutoLink*>(link1.get()) && !dynamic_cast<ThxSpreadSheet3DReferenceAutoLink*>(link2.get()))
      link1.reset();
    else if (dynamic_cast<ThxSpreadSheet3DReferenceAutoLink*>(link2.get()) &&
             !dynamic_cast<ThxSpreadSheet3DReferenceAutoLink*>(link1.get()))
      link2.reset();
  }
  // Corners on two sheets (Sheet1!A1:Sheet3!B2, as other programs write a cube of cells): the
  // area on every sheet between them.
  if (link1 && link2 && typeid(*link1) == typeid(ThxSpreadSheet3DReferenceLink) && typeid(*link2) == typeid(ThxSpreadSheet3DReferenceLink) &&
      link1->ActualData() && link2->ActualData() && link1->ActualData() != link2->ActualData()) {
    // The range link names both sheets, so the second link is dropped. Corners with links to the
    // same sheet do not come here and keep both.
    link1 = std::make_unique<ThxSpreadSheet3DSheetRangeLink>(link1->ActualData(), link2->ActualData());
    link2.reset();
  }
  ThxSpreadSheetFormulaToken* area;
  if (link1 || link2)
    area = new ThxSpreadSheetFormula3DAreaReferenceToken(std::move(link1), std::move(link2), R1, C1, R2, C2);
  else
    area = new ThxSpreadSheetFormulaAreaReferenceToken(R1, C1, R2, C2);
  Finish(area, AFirst->SourceStart() - 2, second->SourceFinish() - 2);
  delete AFirst;
  delete second;
  APos = secondPos;
  return area;
}

// Reads one operand or operator, chosen mostly by its first character, and moves APos behind it.
// The order of the tests matters: errors and quoted names come before the operators, and operators
// before identifiers. A null result may come without an error, and ArrangeTokens then reports an
// unknown identifier.
ThxSpreadSheetFormulaToken* ThxSpreadSheetCustomFormulaParser::ParsePiece(int& APos, int AEnd)
{
  const int start = APos;
  const QChar C = FFormulaText.at(APos);
  // Array constant.
  if (C == u'{') {
    TNestingLevel level(*this);
    if (!level.Allowed(APos)) return nullptr;
    const int close = FindUnquotedChar(APos, AEnd, u'}', pecUnexpectedEndOfArray);
    if (close < 0) return nullptr;
    auto* array = new ThxSpreadSheetFormulaArrayToken();
    Finish(array, start, close);
    ParseParameters(array, start + 1, close);
    if (FErrorCode != pecNone) {
      delete array;
      return nullptr;
    }
    APos = close + 1;
    return array;
  }
  // Number.
  int numberEnd;
  bool isInteger;
  if (C.isDigit() && ParseNumber(APos, AEnd, numberEnd, isInteger)) {
    ThxSpreadSheetFormulaToken* token = nullptr;
    if (isInteger) {
      // Only ASCII digits here: the value while it fits in 32 bits.
      qint64 value = 0;
      // The loop stops as soon as the value passes the 32-bit limit, so the 64-bit sum cannot
      // overflow however many digits follow. 2147483648 passes it with its last digit, fails the
      // test after the loop and is read as a floating-point number.
      int I = APos;
      for (; I < numberEnd && value <= std::numeric_limits<qint32>::max(); ++I)
        value = value * 10 + (FFormulaText.at(I).unicode() - u'0');
      if (I == numberEnd && value <= std::numeric_limits<qint32>::max())
        token = new ThxSpreadSheetFormulaIntegerValueToken(qint32(value));
    }
    if (!token) {
      const QString text = FFormulaText.mid(APos, numberEnd - APos);
      double value;
      if (!hxTryStrToFloat(text, FFormatSettings->Data(), value)) {
        SetError(pecUnknownIdentifier, APos);
        return nullptr;
      }
      token = new ThxSpreadSheetFormulaFloatValueToken(value);
    }
    Finish(token, start, numberEnd - 1);
    APos = numberEnd;
    return token;
  }
  // Quoted text: a string constant, or a sheet name before "!".
  if (C == u'"' || C == u'\'') {
    const int close = FindClosingQuote(APos, AEnd);
    if (close < 0) return nullptr;
    // Taken from the text as written, since the upper-cased one would change string constants and
    // sheet names.
    const QString inside = hxSpreadSheetUnescapeQuotes(FSource.mid(APos + 1, close - APos - 1), C);
    if (close + 1 < AEnd && FFormulaText.at(close + 1) == u'!') {
      APos = close + 2;
      std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> link;
      // '[n]Sheet'! names a sheet of an external workbook, and so does 'folder[Book.xlsx]Sheet'!
      // (no sheet name holds a bracket): the workbook of the link whose target is the folder and
      // the name together.
      const qsizetype open = inside.indexOf(u'[');
      const qsizetype bracket = open >= 0 ? inside.indexOf(u']', open + 1) : -1;
      if (open == 0 || (open > 0 && bracket > open)) {
        // Without a closing bracket, or with nothing between the brackets, this stays empty, the
        // index stays 0 and the reference is refused below.
        const QString between = bracket > open + 1 ? inside.mid(open + 1, bracket - open - 1) : QString();
        int index = 0;
        if (!between.isEmpty()) {
          bool ok = false;
          if (open == 0) index = between.toInt(&ok);
          // The folder and the name are put together without the bracket:
          // 'folder/[Book.xlsx]Sheet' is looked up as folder/Book.xlsx. A bracket at the start
          // whose content is no number is looked up as a name in the same way.
          if (!ok) index = ExternalLinkNumber(inside.left(open) + between);
        }
        if (index < 1 || !HasExternalLink(index)) {
          SetError(pecInvalidReference, start);
          return nullptr;
        }
        link = CreateExternalLink(index, inside.mid(bracket + 1));
        if (!link) link = std::make_unique<ThxSpreadSheet3DReferenceLink>(ThxSpreadSheetInvalidObject::Instance());
      } else {
        link = CreateSheetLink(inside);
      }
      return ParseAfterSheetPrefix(APos, AEnd, std::move(link), start);
    }
    auto* token = new ThxSpreadSheetFormulaStringValueToken(inside);
    Finish(token, start, close);
    APos = close + 1;
    return token;
  }
  // Parenthesised expression.
  if (C == u'(') {
    TNestingLevel level(*this);
    if (!level.Allowed(APos)) return nullptr;
    const int close = FindUnquotedChar(APos, AEnd, u')', pecUnexpectedEndOfExpression);
    if (close < 0) return nullptr;
    auto* token = new ThxSpreadSheetFormulaParenthesesToken();
    Finish(token, start, close);
    int inner = start + 1;
    SkipSpaces(inner, inner, close);
    // Empty parentheses are accepted and leave the token without a child.
    if (inner < close) {
      ThxSpreadSheetFormulaToken* child = ParseExpressionOrList(start + 1, close);
      if (!child) {
        delete token;
        return nullptr;
      }
      ThxSpreadSheetFormulaToken::AddChild(token, child);
    }
    APos = close + 1;
    return token;
  }
  // Error constants; #REF! may be a deleted sheet's prefix.
  if (C == u'#') {
    ThxSpreadSheetFormulaErrorCode code;
    const int ALength = FindKnownError(APos, AEnd, code);
    if (ALength > 0) {
      APos += ALength;
      // Text directly after #REF! makes it the prefix of a reference, as in "#REF!A1"; before a
      // break character or a space it is the error constant itself.
      if (code == ecRefErr && APos < AEnd && !IsBreakChar(FFormulaText.at(APos)) && FFormulaText.at(APos) != u' ')
        return ParseAfterSheetPrefix(APos, AEnd, std::make_unique<ThxSpreadSheet3DReferenceLink>(ThxSpreadSheetInvalidObject::Instance()),
                                     start);
      // The "$" is tested separately because it may be a break character, which the test above
      // excludes, yet it opens the reference in "#REF!$A$1".
      if (code == ecRefErr && APos < AEnd && FFormulaText.at(APos) == u'$')
        return ParseAfterSheetPrefix(APos, AEnd, std::make_unique<ThxSpreadSheet3DReferenceLink>(ThxSpreadSheetInvalidObject::Instance()),
                                     start);
      auto* token = new ThxSpreadSheetFormulaErrorValueToken(code);
      Finish(token, start, APos - 1);
      return token;
    }
  }
  // A reference of the parser's own bracketed syntax.
  if (C == u'[' && ReadsBracketedReferences()) {
    const int close = FindUnquotedChar(APos, AEnd, u']', pecUnexpectedEndOfExternalReference);
    if (close < 0) return nullptr;
    ThxSpreadSheetFormulaToken* token = ParseBracketedReference(APos, close);
    if (token) APos = close + 1;
    return token;
  }
  // External workbook number.
  if (C == u'[' && !R1C1Reference()) {
    const int close = FindExternalReferenceEnd(APos, AEnd);
    if (close < 0) {
      SetError(pecUnexpectedEndOfExternalReference, APos);
      return nullptr;
    }
    bool ok = false;
    int index = FFormulaText.mid(APos + 1, close - APos - 1).toInt(&ok);
    // The target is taken from the text as written, not upper-cased. Empty brackets are not looked
    // up, so their index stays 0 and is refused.
    if (!ok && close > APos + 1) index = ExternalLinkNumber(FSource.mid(APos + 1, close - APos - 1).toString());
    if (index < 1 || !HasExternalLink(index)) {
      SetError(pecInvalidReference, APos);
      return nullptr;
    }
    APos = close + 1;
    if (APos < AEnd && FFormulaText.at(APos) == u'!') {
      // [n]!Name: a name or a function of the external workbook.
      ++APos;
      int identEnd = APos;
      while (identEnd < AEnd && !IsBreakChar(FFormulaText.at(identEnd))) ++identEnd;
      if (identEnd == APos) return nullptr;
      const QString name = FSource.mid(APos, identEnd - APos).toString();
      std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> link = CreateExternalLink(index, QString());
      int open = identEnd;
      SkipSpaces(open, open, AEnd);
      if (open < AEnd && FFormulaText.at(open) == u'(') {
        APos = open;
        // The null upper-cased name goes with a link: a function of another workbook is not looked
        // up among the known functions.
        return ParseFunctionCall(name, QStringView(), start, open, APos, AEnd, std::move(link), false);
      }
      auto* token = new ThxSpreadSheetFormulaUnknownNameToken(name, std::move(link));
      Finish(token, start, identEnd - 1);
      APos = identEnd;
      return token;
    }
    // [n]Sheet!...
    int identEnd = APos;
    QString name;
    if (APos < AEnd && (FFormulaText.at(APos) == u'\'' || FFormulaText.at(APos) == u'"')) {
      const int close2 = FindClosingQuote(APos, AEnd);
      if (close2 < 0) return nullptr;
      name = hxSpreadSheetUnescapeQuotes(FSource.mid(APos + 1, close2 - APos - 1), FFormulaText.at(APos));
      identEnd = close2 + 1;
    } else {
      while (identEnd < AEnd && !IsBreakChar(FFormulaText.at(identEnd))) ++identEnd;
      name = FSource.mid(APos, identEnd - APos).toString();
    }
    if (identEnd >= AEnd || FFormulaText.at(identEnd) != u'!') return nullptr;
    APos = identEnd + 1;
    std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> link = CreateExternalLink(index, name);
    if (!link) link = std::make_unique<ThxSpreadSheet3DReferenceLink>(ThxSpreadSheetInvalidObject::Instance());
    return ParseAfterSheetPrefix(APos, AEnd, std::move(link), start);
  }
  // Operators.
  ThxSpreadSheetFormulaOperation operation;
  // Comes before identifiers, so a character that starts an operation is never tried as the start
  // of a name. A space left standing by SkipSpaceRun is read here too.
  if (const int ALength = FindKnownOperation(APos, AEnd, operation)) {
    auto* token = new ThxSpreadSheetFormulaOperationToken(operation);
    Finish(token, start, APos + ALength - 1);
    APos += ALength;
    return token;
  }
  // The identifier that starts here (up to the next break character).
  int identEnd = APos;
  while (identEnd < AEnd && !IsBreakChar(FFormulaText.at(identEnd))) ++identEnd;
  // References with "$" (A1) or any reference (R1C1); whole-column ranges. In A1 style a reference
  // read from here can give a token only with a "$" or before a ":": when the identifier ends at
  // none of these (nor at spaces or characters that a reference may go on with), the reading
  // would end at the identifier's end with no token, and is skipped.
  bool canBeAbsoluteOrRange = true;
  if (!R1C1Reference() && identEnd > APos) {
    const char16_t after = identEnd < AEnd ? FFormulaText.at(identEnd).unicode() : u'\0';
    canBeAbsoluteOrRange = identEnd < AEnd && ((after >= u'0' && after <= u'9') || (after >= u'A' && after <= u'Z') ||
                                                 after == u'$' || after == u':' || after == u' ' || after == u'\r' ||
                                                 after == u'\n');
  }
  if (canBeAbsoluteOrRange)
    if (ThxSpreadSheetFormulaToken* reference = ParseReference(APos, AEnd, start, nullptr)) return reference;
  // Identifier: a sheet name before "!", a function name before "(", else a name or reference.
  if (identEnd == APos) return nullptr;
  // Two sheet names around ":" before "!": a range of sheets (Sheet1:Sheet3!A1).
  if (identEnd < AEnd && FFormulaText.at(identEnd) == u':') {
    const int second = identEnd + 1;
    int secondEnd = second;
    while (secondEnd < AEnd && !IsBreakChar(FFormulaText.at(secondEnd))) ++secondEnd;
    if (secondEnd > second && secondEnd < AEnd && FFormulaText.at(secondEnd) == u'!') {
      const QString first = FSource.mid(APos, identEnd - APos).toString();
      const QString last = FSource.mid(second, secondEnd - second).toString();
      // Names with other characters are not taken as a range of sheets, and reading goes on with
      // the tests below.
      if (IsPlainSheetName(first) && IsPlainSheetName(last)) {
        APos = secondEnd + 1;
        return ParseAfterSheetPrefix(APos, AEnd, CreateSheetRangeLink(first, last), start);
      }
    }
  }
  if (identEnd < AEnd && FFormulaText.at(identEnd) == u'!') {
    const QString name = FSource.mid(APos, identEnd - APos).toString();
    if (!IsPlainSheetName(name)) {
      // Characters no unquoted sheet name holds: an operator of another program this parser does
      // not know (a union written "A1:B5~Sheet!D1"), unless a sheet of the workbook has that name.
      ThxObject* view = nullptr;
      if (!FindViewByName(name, view) || !view) {
        SetError(pecUnknownIdentifier, APos);
        return nullptr;
      }
    }
    APos = identEnd + 1;
    return ParseAfterSheetPrefix(APos, AEnd, CreateSheetLink(name), start);
  }
  int open = identEnd;
  SkipSpaces(open, open, AEnd);
  if (open < AEnd && FFormulaText.at(open) == u'(') {
    APos = open;
    // Both spellings are passed on: the upper-cased one finds the function, and the written one is
    // kept if the function is unknown.
    return ParseFunctionCall(FSource.mid(start, identEnd - start),
                             QStringView(FFormulaText).mid(start, identEnd - start), start, open, APos, AEnd, nullptr, false);
  }
  ThxSpreadSheetFormulaToken* token = CreateIdentifierToken(start, identEnd);
  if (token) APos = identEnd;
  return token;
}

// A null ASheetLink means that no sheet was written, and the link, if the formula needs one, comes
// from CreateDefaultLink. A given one is moved from and always makes a 3D token.
ThxSpreadSheetFormulaToken* ThxSpreadSheetCustomFormulaParser::NewCellReference(
    std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink>* ASheetLink, ThxSpreadSheetReference ARow, ThxSpreadSheetReference AColumn)
{
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> link = ASheetLink ? std::move(*ASheetLink) : CreateDefaultLink();
  if (ASheetLink || link) return new ThxSpreadSheetFormula3DReferenceToken(std::move(link), ARow, AColumn);
  return new ThxSpreadSheetFormulaReferenceToken(ARow, AColumn);
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetCustomFormulaParser::NewAreaReference(
    std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink>* ASheetLink, ThxSpreadSheetReference ARow,
    ThxSpreadSheetReference AColumn, ThxSpreadSheetReference ARow2, ThxSpreadSheetReference AColumn2)
{
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> link = ASheetLink ? std::move(*ASheetLink) : CreateDefaultLink();
  if (ASheetLink || link)
    return new ThxSpreadSheetFormula3DAreaReferenceToken(std::move(link), nullptr, ARow, AColumn, ARow2, AColumn2);
  return new ThxSpreadSheetFormulaAreaReferenceToken(ARow, AColumn, ARow2, AColumn2);
}

// Returns a token only for forms that can be nothing but references: R1C1 ones, those with a "$",
// and whole columns such as "A:C". A plain "A1" gives null, as it may still be a defined name or
// the start of a call, and the callers try it again after those. On null, APos and the link are
// untouched.
ThxSpreadSheetFormulaToken* ThxSpreadSheetCustomFormulaParser::ParseReference(
    int& APos, int AEnd, int ATokenStart, std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink>* ASheetLink)
{
  ThxSpreadSheetReference row, column;
  int finish = APos;
  if (!ReadReference(finish, AEnd, row, column)) return nullptr;
  // "$A:$C" also has an absolute column but covers all rows, so it must not end here as a single
  // reference; it goes on to the part for whole columns.
  if (R1C1Reference() || row.IsAbsolute() || (column.IsAbsolute() && !row.IsAllItems())) {
    // A sheet named like a reference ("RC!A1" in R1C1 style, "R1:R4!A1"): read as the prefix.
    if (!ASheetLink && SheetPrefixFollows(APos, finish, AEnd)) return nullptr;
    ThxSpreadSheetFormulaToken* token = NewCellReference(ASheetLink, row, column);
    Finish(token, ATokenStart, finish - 1);
    APos = finish;
    return token;
  }
  // Whole columns (A:C) are read here; whole rows (1:3) are joined from two numbers.
  if (!row.IsAllItems() || column.IsAllItems()) return nullptr;
  SkipSpaces(finish, finish, AEnd);
  // A single column without ":" is left to the caller, who in A1 style reads it as a name.
  if (finish >= AEnd || FFormulaText.at(finish) != u':') return nullptr;
  ++finish;
  SkipSpaces(finish, finish, AEnd);
  ThxSpreadSheetReference row2, column2;
  if (!ReadReference(finish, AEnd, row2, column2) || !row2.IsAllItems() || column2.IsAllItems()) return nullptr;
  // Sheets named like columns ("Jan:Dec!A1", "A:C!A1"): a range of sheets, read as the prefix.
  if (!ASheetLink && finish < AEnd && FFormulaText.at(finish) == u'!') return nullptr;
  ThxSpreadSheetFormulaToken* token = NewAreaReference(ASheetLink, row, column, row2, column2);
  Finish(token, ATokenStart, finish - 1);
  APos = finish;
  return token;
}

// APos is the position behind a reference that starts at AStart. For "R1:R4!A1" the reading ends
// at the ":" at 2, the next word runs from 3 to the "!" at 5, and the answer is true: these are
// sheet names, not cells.
bool ThxSpreadSheetCustomFormulaParser::SheetPrefixFollows(int AStart, int APos, int AEnd) const
{
  if (APos >= AEnd || (FFormulaText.at(APos) != u'!' && FFormulaText.at(APos) != u':')) return false;
  if (!IsPlainSheetName(FSource.mid(AStart, APos - AStart))) return false;  // "$A$1:Sheet3!B2" is a cube of cells
  if (FFormulaText.at(APos) == u'!') return true;
  int last = APos + 1;
  while (last < AEnd && !IsBreakChar(FFormulaText.at(last))) ++last;
  return last > APos + 1 && last < AEnd && FFormulaText.at(last) == u'!';
}

// AOpen is the position of the "(", and APos is moved behind the matching ")" only on success.
// Without a link the function is looked up by its upper-cased name; if that finds nothing, or a
// link is given, the token keeps the name as written.
ThxSpreadSheetFormulaToken* ThxSpreadSheetCustomFormulaParser::ParseFunctionCall(QStringView AName, QStringView AUpperName,
                                                                                 int ANameStart, int AOpen, int& APos, int AEnd,
                                                                                 std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink,
                                                                                 bool /*AKnownOnly*/)
{
  TNestingLevel level(*this);
  if (!level.Allowed(AOpen)) return nullptr;
  const int close = FindUnquotedChar(AOpen, AEnd, u')', pecUnexpectedEndOfExpression);
  if (close < 0) return nullptr;
  ThxSpreadSheetFormulaToken* token;
  ThxSpreadSheetFunctionInfo* info = nullptr;
  if (!ALink) {
    // An ASCII name upper-cases the same character by character as a whole; others (such as
    // "ß") may not.
    const bool ascii =
        !AUpperName.isNull() && std::all_of(AName.begin(), AName.end(), [](QChar C) { return C.unicode() < 128; });
    ThxSpreadSheetFunctionsRepository& functions = hxSpreadSheetGetFunctionsRepository();
    // Held in a variable of its own because name is only a view and may point into it.
    const QString upper = ascii ? QString() : AName.toString().toUpper();
    const QStringView name = ascii ? AUpperName : QStringView(upper);
    info = FConcurrent ? functions.FindInfoByName(name) : functions.GetInfoByName(name);
  }
  ThxSpreadSheetFormulaFunctionToken* function = nullptr;
  if (info)
    token = function = new ThxSpreadSheetFormulaFunctionToken(info);
  else
    token = new ThxSpreadSheetFormulaUnknownFunctionToken(AName.toString(), std::move(ALink));
  Finish(token, ANameStart, close);
  int inner = AOpen + 1;
  SkipSpaces(inner, inner, close);
  // "F()" must have no parameters, whereas ParseParameters would add an empty one.
  if (inner < close) {
    ParseParameters(token, AOpen + 1, close);
    if (FErrorCode != pecNone) {
      delete token;
      return nullptr;
    }
  }
  // Called only once the parameters are in the token, and only for a function found in the
  // registry.
  if (function) function->InitializeParamInfo();
  APos = close + 1;
  return token;
}

// Reads what stands after a sheet prefix, in this order: #REF!, a reference certain by its form, a
// defined name, a plain reference, a function call, and last an unknown name. ALink moves into the
// token that is made; the attempts that fail leave it here for the next one.
ThxSpreadSheetFormulaToken* ThxSpreadSheetCustomFormulaParser::ParseAfterSheetPrefix(
    int& APos, int AEnd, std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink, int ATokenStart)
{
  if (APos >= AEnd) return nullptr;
  const int start = APos;
  // #REF! after the prefix: an invalid reference.
  if (FFormulaText.at(APos) == u'#') {
    ThxSpreadSheetFormulaErrorCode code;
    const int ALength = FindKnownError(APos, AEnd, code);
    if (ALength > 0 && code == ecRefErr) {
      ThxSpreadSheetReference invalid = ThxSpreadSheetReference::Invalid();
      invalid.SetIsError(true);
      auto* token = new ThxSpreadSheetFormula3DReferenceToken(std::move(ALink), invalid, invalid);
      Finish(token, ATokenStart, APos + ALength - 1);
      APos += ALength;
      return token;
    }
    return nullptr;
  }
  if (ThxSpreadSheetFormulaToken* reference = ParseReference(APos, AEnd, ATokenStart, &ALink)) return reference;
  int identEnd = APos;
  while (identEnd < AEnd && !IsBreakChar(FFormulaText.at(identEnd))) ++identEnd;
  if (identEnd == APos) return nullptr;
  const QString sourceName = FSource.mid(start, identEnd - start).toString();
  // Comes before the plain reference, so a defined name wins over a cell spelled the same way. It
  // is skipped when the workbook has no names, which saves making the strings.
  if (ThxSpreadSheetFormulaToken* name = FMayHaveDefinedNames
                                              ? TryCreateDefinedNameToken(FFormulaText.mid(start, identEnd - start), sourceName, ALink)
                                              : nullptr) {
    Finish(name, ATokenStart, identEnd - 1);
    APos = identEnd;
    return name;
  }
  ThxSpreadSheetReference row, column;
  if (ReadWholeReference(start, identEnd, row, column)) {
    ThxSpreadSheetFormulaToken* token = NewCellReference(&ALink, row, column);
    Finish(token, ATokenStart, identEnd - 1);
    APos = identEnd;
    return token;
  }
  int open = identEnd;
  SkipSpaces(open, open, AEnd);
  if (open < AEnd && FFormulaText.at(open) == u'(') {
    APos = open;
    return ParseFunctionCall(sourceName, QStringView(FFormulaText).mid(start, identEnd - start), ATokenStart, open, APos,
                             AEnd, std::move(ALink), false);
  }
  auto* token = new ThxSpreadSheetFormulaUnknownNameToken(sourceName, std::move(ALink));
  Finish(token, ATokenStart, identEnd - 1);
  APos = identEnd;
  return token;
}

// Decides a word with no prefix and no "(" after it: a boolean, then a defined name, then a
// reference, and if none fits an unknown name. So it always gives a token, and a misspelled name
// is no parse error.
ThxSpreadSheetFormulaToken* ThxSpreadSheetCustomFormulaParser::CreateIdentifierToken(int AStart, int AEnd)
{
  const QStringView upper = QStringView(FFormulaText).mid(AStart, AEnd - AStart);
  ThxSpreadSheetFormulaToken* token = nullptr;
  const bool isTrue = upper.size() == 4 && upper[0] == u'T' && upper == u"TRUE";
  if (isTrue || (upper.size() == 5 && upper[0] == u'F' && upper == u"FALSE")) {
    token = new ThxSpreadSheetFormulaBooleanValueToken(isTrue);
  } else {
    if (FMayHaveDefinedNames) {
      std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> noLink;
      token = TryCreateDefinedNameToken(upper.toString(), FSource.mid(AStart, AEnd - AStart).toString(), noLink);
    }
    if (!token) {
      ThxSpreadSheetReference row, column;
      // In A1 style a lone "A" would read as a whole column but is taken as a name; in R1C1 style
      // "C7" alone is a reference, which WholeItemArea then widens.
      if (ReadWholeReference(AStart, AEnd, row, column) && (!row.IsAllItems() || R1C1Reference())) {
        token = NewCellReference(nullptr, row, column);
      } else {
        token = new ThxSpreadSheetFormulaUnknownNameToken(FSource.mid(AStart, AEnd - AStart).toString(), nullptr);
      }
    }
  }
  Finish(token, AStart, AEnd - 1);
  return token;
}

// ---------------------------------------------------------------------------------------------
// The workbook's parser

ThxSpreadSheetFormulaParser::ThxSpreadSheetFormulaParser(IhxSpreadSheetFormulaControllerHost* AHost) : FHost(AHost)
{
  // The settings are copied when the parser is made, so later changes in the host do not reach it;
  // ThxSpreadSheetFormulaParserCache compares them before each use.
  if (FHost) FormatSettings().Assign(FHost->GetFormatSettings());
}

// Formulas in a cell get no link, and their references are plain tokens. Any other formula has no
// cell to name its sheet, so its references are tied to its view or, without one, to the active
// view.
std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ThxSpreadSheetFormulaParser::CreateDefaultLink()
{
  ThxSpreadSheetCustomFormula* formula = Formula();
  if (!formula || formula->HasOwnerCell()) return nullptr;
  ThxObject* view = formula->View() ? formula->View() : (FHost ? FHost->ActiveView() : nullptr);
  if (!view) return nullptr;
  return std::make_unique<ThxSpreadSheet3DReferenceAutoLink>(view);
}

std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ThxSpreadSheetFormulaParser::CreateExternalLink(int AIndex, const QString& AName)
{
  // Link numbers in formulas count from 1 and the host counts from 0. A number without a link
  // gives the invalid object, so the result is never null.
  ThxObject* link = FHost ? FHost->ExternalLink(AIndex - 1) : nullptr;
  if (!link) link = ThxSpreadSheetInvalidObject::Instance();
  return std::make_unique<ThxSpreadSheet3DExternalReferenceLink>(link, AName, FHost);
}

int ThxSpreadSheetFormulaParser::ExternalLinkNumber(const QString& ATarget) const
{
  // Without a host the answer is 0, which the callers treat as no such workbook because their
  // numbers start at 1.
  return FHost ? FHost->ExternalLinkIndexByTarget(ATarget) + 1 : 0;
}

// Without a host any number is accepted, and CreateExternalLink then ties it to the invalid
// object.
bool ThxSpreadSheetFormulaParser::HasExternalLink(int AIndex) const { return !FHost || FHost->ExternalLink(AIndex - 1); }

bool ThxSpreadSheetFormulaParser::MayHaveDefinedNames() const { return FHost && FHost->HasDefinedNames(); }

// Returns a token if the name exists and null otherwise. With a link only the scope it names is
// searched; without one the formula's view is searched first, so a sheet's own name hides one of
// the same spelling found without a scope.
ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaParser::TryCreateDefinedNameToken(
    const QString& AName, const QString& ASourceName, std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink>& ALink)
{
  if (!FHost) return nullptr;
  IhxSpreadSheetFormula* found = nullptr;
  if (ALink) {
    ThxObject* scope = ALink->ActualData();
    if (!scope) return nullptr;
    found = FHost->FindDefinedName(AName, scope);
  } else {
    ThxSpreadSheetCustomFormula* formula = Formula();
    if (formula && formula->View()) found = FHost->FindDefinedName(AName, formula->View());
    if (!found) found = FHost->FindDefinedName(AName, nullptr);
  }
  if (!found) return nullptr;
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> tokenLink;
  // The link moves only if it is of this kind; a link of another kind stays with the caller and
  // the token has none.
  if (dynamic_cast<ThxSpreadSheet3DReferenceLink*>(ALink.get())) tokenLink = std::move(ALink);
  // Only the name as written is kept, not the definition found.
  return new ThxSpreadSheetFormulaDefinedNameToken(ASourceName, std::move(tokenLink));
}

bool ThxSpreadSheetFormulaParser::FindViewByName(const QString& AName, ThxObject*& AView)
{
  AView = FHost ? FHost->FindViewByName(AName) : nullptr;
  return AView != nullptr;
}

// ---------------------------------------------------------------------------------------------
// The kept parser of a host

bool ThxSpreadSheetFormulaParserCache::ParseFormula(IhxSpreadSheetFormulaControllerHost* AHost, const QString& AText,
                                                    ThxSpreadSheetCustomFormula* AFormula)
{
  // The kept parser holds the text, the formula and the work stacks of the parse under way, and a
  // second parse on it would overwrite them.
  if (FBusy) {
    // A parse started from within a parse gets a parser of its own.
    ThxSpreadSheetFormulaParser parser(AHost);
    return parser.ParseFormula(AText, AFormula);
  }
  if (!FParser || FHost != AHost || (AHost && !FParser->ReadsLike(AHost->GetFormatSettings()))) {
    // Let go first, so that if making the new parser raises, none is left and the next call makes
    // one.
    FParser.reset();
    FParser = std::make_unique<ThxSpreadSheetFormulaParser>(AHost);
    FHost = AHost;
  }
  // Clears the flag in its destructor, because ParseFormula may raise; a flag left set would send
  // every later text to a parser of its own.
  struct TBusy {
    bool& Flag;
    explicit TBusy(bool& AFlag) : Flag(AFlag) { Flag = true; }
    ~TBusy() { Flag = false; }
  } busy(FBusy);
  return FParser->ParseFormula(AText, AFormula);
}

// ---------------------------------------------------------------------------------------------
// Routines

void hxSpreadSheetParseFormulaOrRaise(const QString& AText, std::unique_ptr<ThxSpreadSheetCustomFormula>& AFormula)
{
  const QString S = hxSpreadSheetFormulaTextWithPrefix(AText.trimmed());
  ThxSpreadSheetFormulaParser parser(AFormula->Controller() ? AFormula->Controller()->Host() : nullptr);
  // An empty text is parsed as "=" alone, which gives an empty expression and not an error. Both
  // answers are needed: false for a text without prefix, ErrorIndex for a syntax error.
  if (!parser.ParseFormula(S.isEmpty() ? QStringLiteral("=") : S, AFormula.get()) || AFormula->ErrorIndex() != 0) {
    // Read before the formula is destroyed. On failure the caller's pointer is left empty, and the
    // position refers to the trimmed text with its prefix, which goes into the message as well.
    const int index = AFormula->ErrorIndex();
    AFormula.reset();
    throw EhxSpreadSheetError(shxErrorInvalidReference, {S, index});
  }
}

bool hxSpreadSheetTryParseAreaReference(const QString& AText, ThxSpreadSheetCustomFormulaController* AController,
                                        ThxObject*& AView, TRect& AArea)
{
  const QString S = AText.trimmed();
  if (S.isEmpty()) return false;
  // A temporary formula that only carries the tree; what the caller needs is copied out into AView
  // and AArea before it goes.
  ThxSpreadSheetFakeFormula formula(AController);
  ThxSpreadSheetFormulaParser parser(AController ? AController->Host() : nullptr);
  if (!parser.ParseFormula(hxSpreadSheetFormulaTextWithPrefix(S), &formula) || formula.ErrorIndex() != 0) return false;
  auto* token = dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(formula.Tokens());
  // The tree must be one reference and nothing more: "A1+B1" has further tokens after the first
  // and is no area.
  if (!token || token->Next() || token->HasChildren()) return false;
  if (!token->GetArea(AView, AArea)) return false;
  // A reference that names a sheet must name one of this workbook's: "Sheet9!A1" without a
  // Sheet9 is no area to pick, not an area of the formula's own sheet.
  return !token->LinkForText() || ThxSpreadSheetInvalidObject::IsLive(AView);
}

// The result is positive while brackets are open and negative when too many are closed:
// =IF(A1="(",1 gives 1, because the bracket in the quotes is not counted.
int ThxModifyFormulasHelper::GetBracketsBalance(const QString& AFormula)
{
  // Brackets inside a text ("((") or a quoted sheet name ('Q (1)'!A1) are no brackets of the
  // formula; a doubled quote inside either leaves it and enters it again, which counts the same.
  int balance = 0;
  // Null outside quotes; inside, it holds the quote that opened the text, so the other kind of
  // quote does not end it.
  QChar quote;
  for (QChar C : AFormula) {
    if (!quote.isNull()) {
      if (C == quote) quote = QChar();
    } else if (C == u'"' || C == u'\'') quote = C;
    else if (C == u'(') ++balance;
    else if (C == u')') --balance;
  }
  return balance;
}

bool hxSpreadSheetIsFormulaDelimiter(QChar AChar)
{
  // Taken at the first call and kept for the life of the process, so a later change of the user's
  // list separator is not seen here.
  static const FormatSettings processSettings = hxGetUserFormatSettings();
  if (AChar == u'(' || AChar == u'{' || AChar == u'\r' || AChar == u'\n' || AChar == processSettings.ListSeparator) return true;
  // Only the last character of an operation counts, since that is the one an operand follows: "<="
  // makes "=" a delimiter.
  for (const QString& text : hxSpreadSheetDefaultOperations)
    if (!text.isEmpty() && text.back() == AChar) return true;
  return false;
}
