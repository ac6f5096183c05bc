/*
 * Breaks a formula text into a chain of tokens and lists from it the references that lie on the
 * cell's own sheet. ParseFormula sets the text up through BeginParse, and the piece methods work
 * on that state, so they are not usable before it. ParsePieces asks ParseLenientPiece for one
 * piece at a time, and a function call leads back into ParsePieces for its arguments. Initialize
 * parses into a temporary formula, enumerates its references and keeps only their areas and text
 * positions.
 */
#include "spreadsheet/formulas/formula_references.h"

#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/sheet/spreadsheet_views.h"
#include "spreadsheet/formulas/formula_controller.h"
#include "spreadsheet/formulas/formula_reference_tokens.h"
#include "spreadsheet/formulas/function_registry.h"

#include <algorithm>
#include <limits>

namespace {

// The characters that end a text piece; each of them is a piece of its own.
bool IsPieceDelimiter(QChar C)
{
  // The apostrophe and the dollar sign are not listed, so a text piece runs on over them.
  switch (C.unicode()) {
    case 0x00: case 0x09: case 0x0A: case 0x0B: case 0x0D: case u' ': case u'.': case u',': case u'<': case u'>':
    case u'=': case u'!': case u'*': case u'^': case u'&': case u'%': case u'#': case u'@': case u'?': case u':':
    case u';': case u'"': case u'(': case u')': case u'[': case u']': case u'{': case u'}': case u'+': case u'|':
    case u'-': case u'/': case u'\\': case 0x201C: case 0x201D:
      return true;
    default:
      return false;
  }
}

// A reference that names no sheet of its own.
bool IsPlainReference(ThxSpreadSheetFormulaReferenceToken* AToken)
{
  return !dynamic_cast<ThxSpreadSheetFormula3DReferenceToken*>(AToken) &&
         !dynamic_cast<ThxSpreadSheetFormula3DAreaReferenceToken*>(AToken);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The lenient parser

bool ThxSpreadSheetFormulaReferencesParser::ParseFormula(const QString& AFormulaText, ThxSpreadSheetCustomFormula* AFormula)
{
  if (!AFormulaText.startsWith(u'=')) return false;
  BeginParse(AFormulaText, AFormula);
  ThxSpreadSheetFormulaToken* chain = nullptr;
  try {
    chain = ParsePieces(0, int(FFormulaText.length()));
  } catch (...) {
    // The formula belongs to the caller and may be gone after the exception, so the parser must
    // not keep pointing to it. ParsePieces has already freed its chain by now.
    FFormula = nullptr;
    throw;
  }
  AFormula->SetTokens(chain);
  FErrorCode = pecNone;
  FErrorIndex = 0;
  FFormula = nullptr;
  return true;
}

// Links the pieces of [AStart, AEnd) as siblings; an empty range, as in SUM(), gives null. The
// loop ends because each piece moves pos forward by at least one character.
ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaReferencesParser::ParsePieces(int AStart, int AEnd)
{
  ThxSpreadSheetFormulaToken* first = nullptr;
  ThxSpreadSheetFormulaToken* last = nullptr;
  int pos = AStart;
  try {
    while (pos < AEnd) {
      ThxSpreadSheetFormulaToken* token = ParseLenientPiece(pos, AEnd);
      if (!token) break;
      if (last)
        ThxSpreadSheetFormulaToken::Add(last, token);
      else
        first = token;
      last = token;
    }
  } catch (...) {
    ThxSpreadSheetFormulaToken::DestroyTokens(first);
    throw;
  }
  return first;
}

// A doubled quote is an escaped one and does not close: in "a""b" the quotes at offsets 2 and 3
// are skipped as a pair and 5 is returned.
int ThxSpreadSheetFormulaReferencesParser::FindLenientClosingQuote(int APos, int AEnd) const
{
  const QChar quote = FFormulaText[APos];
  for (int I = APos + 1; I < AEnd; ++I) {
    if (FFormulaText[I] != quote) continue;
    if (I + 1 < AEnd && FFormulaText[I + 1] == quote) {
      ++I;
      continue;
    }
    return I;
  }
  return -1;
}

// Quoted stretches are jumped over, so parentheses inside them do not count: for (A1,")") the
// result is 7, not 5. An unclosed quote hides whatever follows, hence AEnd.
int ThxSpreadSheetFormulaReferencesParser::FindLenientClosingParenthesis(int AOpen, int AEnd) const
{
  int depth = 0;
  for (int I = AOpen; I < AEnd; ++I) {
    const QChar C = FFormulaText[I];
    if (C == u'"' || C == u'\'') {
      const int close = FindLenientClosingQuote(I, AEnd);
      if (close < 0) return AEnd;
      I = close;
    } else if (C == u'(') {
      ++depth;
    } else if (C == u')' && --depth == 0) {
      return I;
    }
  }
  return AEnd;
}

// Offsets found in FFormulaText are used to cut FSource, so the two must stay aligned character by
// character. Finish takes the last character inclusively: for abc+1 at 0 the piece covers 0 to 2
// and APos becomes 3.
ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaReferencesParser::CreateTextPiece(int& APos, int AEnd, bool ARestOfText)
{
  int finish = APos + 1;
  if (ARestOfText)
    finish = AEnd;
  else if (!IsPieceDelimiter(FFormulaText[APos]))
    while (finish < AEnd && !IsPieceDelimiter(FFormulaText[finish])) ++finish;
  auto* token = new ThxSpreadSheetFormulaTextValueToken(FSource.mid(APos, finish - APos).toString());
  Finish(token, APos, finish - 1);
  APos = finish;
  return token;
}

// The base parser's number is kept when positive; anything else becomes the largest int, which is
// still positive and which HasExternalLink accepts like any other.
int ThxSpreadSheetFormulaReferencesParser::ExternalLinkNumber(const QString& ATarget) const
{
  const int number = ThxSpreadSheetFormulaParser::ExternalLinkNumber(ATarget);
  return number > 0 ? number : std::numeric_limits<int>::max();
}

// Tries the readings from the most to the least special and falls back to plain text; every path
// moves APos behind the piece it returns.
ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaReferencesParser::ParseLenientPiece(int& APos, int AEnd)
{
  FErrorCode = pecNone;
  FErrorIndex = 0;
  const QChar C = FFormulaText[APos];
  // An unclosed quote or external workbook bracket takes the rest of the text.
  if ((C == u'"' || C == u'\'') && FindLenientClosingQuote(APos, AEnd) < 0) return CreateTextPiece(APos, AEnd, true);
  // In R1C1 style a bracket can also enclose a relative offset, so this rule is left to the other
  // style.
  if (C == u'[' && !R1C1Reference() && FFormulaText.indexOf(u']', APos) < 0) return CreateTextPiece(APos, AEnd, true);
  // Parentheses, arrays and operators are plain text here.
  ThxSpreadSheetFormulaOperation operation;
  // Only the fact that an operator was found matters, not which one. CreateTextPiece cuts at
  // delimiters, so <> begins with a piece holding < alone.
  if (C == u'(' || C == u'{' || FindKnownOperation(APos, AEnd, operation) > 0) return CreateTextPiece(APos, AEnd);
  // A function call: its arguments are read as pieces too, up to the closing parenthesis or
  // to the end of an unfinished text.
  if (!C.isDigit() && C != u'"' && C != u'\'' && C != u'#' && C != u'[') {
    int identEnd = APos;
    while (identEnd < AEnd && !IsBreakChar(FFormulaText[identEnd])) ++identEnd;
    if (identEnd > APos) {
      int open = identEnd;
      // Spaces may stand between the name and its parenthesis: SUM (A1) is still a call.
      SkipSpaces(open, open, AEnd);
      // Calls nested deeper than any formula may are read as plain pieces.
      if (open < AEnd && FFormulaText[open] == u'(' && FNesting < hxSpreadSheetMaxFormulaDepth)
        return ParseLenientFunctionCall(APos, identEnd, open, APos, AEnd);
    }
  }
  // References, names and constants as the workbook's parser reads them (ranges joined).
  int P = APos;
  // The attempt runs on a copy of the position, so a failed one leaves APos where the text piece
  // has to start.
  ThxSpreadSheetFormulaToken* token = ParseToken(P, AEnd);
  if (token && FErrorCode == pecNone && P > APos) {
    APos = P;
    return token;
  }
  ThxSpreadSheetFormulaToken::DestroyTokens(token);
  FErrorCode = pecNone;
  FErrorIndex = 0;
  return CreateTextPiece(APos, AEnd);
}

// All arguments hang under one holder token instead of one per parameter. For SUM(A1,B2) AOpen is
// 3 and close is 9: offsets 4 to 8 are read as pieces and APos becomes 10.
ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaReferencesParser::ParseLenientFunctionCall(int ANameStart, int ANameEnd, int AOpen,
                                                                                           int& APos, int AEnd)
{
  const QString name = FSource.mid(ANameStart, ANameEnd - ANameStart).toString();
  const int close = FindLenientClosingParenthesis(AOpen, AEnd);
  ThxSpreadSheetFormulaToken* token;
  // Only the lookup uses upper case; an unknown function keeps its name as typed.
  if (ThxSpreadSheetFunctionInfo* info = hxSpreadSheetGetFunctionsRepository().GetInfoByName(name.toUpper()))
    token = new ThxSpreadSheetFormulaFunctionToken(info);
  else
    token = new ThxSpreadSheetFormulaUnknownFunctionToken(name, nullptr);
  // For an unclosed call close equals AEnd, one past the text, so the inclusive end is cut back to
  // the last character.
  Finish(token, ANameStart, std::min(close, AEnd - 1));
  // Must live until the arguments are read, so that calls among them meet the depth limit tested
  // in ParseLenientPiece.
  const TNestingLevel level(*this);
  try {
    if (ThxSpreadSheetFormulaToken* arguments = ParsePieces(AOpen + 1, close)) {
      auto* holder = new ThxSpreadSheetFormulaToken();
      Finish(holder, AOpen + 1, close - 1);
      ThxSpreadSheetFormulaToken::AddChild(holder, arguments);
      ThxSpreadSheetFormulaToken::AddChild(token, holder);
    }
  } catch (...) {
    delete token;
    throw;
  }
  APos = close < AEnd ? close + 1 : AEnd;
  return token;
}

// ---------------------------------------------------------------------------------------------
// The listing

void ThxSpreadSheetFormulaReferences::Initialize(ThxSpreadSheetCustomFormulaController* AController, ThxObject* AView, int ARow,
                                                 int AColumn, const QString& AFormulaText)
{
  Clear();
  ThxSpreadSheetCustomFormula formula(AController, AView, ARow, AColumn);
  ThxSpreadSheetFormulaReferencesParser parser(AController ? AController->Host() : nullptr);
  if (!parser.ParseFormula(AFormulaText, &formula)) return;
  // With a view, a reference is kept when its sheet is that view; without one, when it carries no
  // sheet prefix. The items hold plain numbers and no token pointers, so they outlive the local
  // formula.
  formula.EnumReferences(
      [&](const TRect& AArea, ThxObject* AReferenceView, ThxSpreadSheetFormulaReferenceToken* AToken) {
        // A reference reads no sheet when it names an external workbook or a sheet that does not
        // exist: it is not outlined on this sheet either.
        if (AView ? AReferenceView != AView : !IsPlainReference(AToken)) return;
        auto info = std::make_unique<ThxSpreadSheetFormulaReferenceInfo>();
        // Indexes are zero-based, so the upper limit is the count minus one; a negative edge
        // becomes 0.
        TRect clamped = AArea;
        clamped.Left = std::clamp(clamped.Left, 0, hxSpreadSheetMaxColumnCount - 1);
        clamped.Right = std::clamp(clamped.Right, 0, hxSpreadSheetMaxColumnCount - 1);
        clamped.Top = std::clamp(clamped.Top, 0, hxSpreadSheetMaxRowCount - 1);
        clamped.Bottom = std::clamp(clamped.Bottom, 0, hxSpreadSheetMaxRowCount - 1);
        info->SetArea(clamped);
        info->SetPositionInText(AToken->SourceStart());
        // Both ends are inclusive: in =A1:B2 the reference runs from 2 to 6, which makes 5
        // characters.
        info->SetLength(AToken->SourceFinish() - AToken->SourceStart() + 1);
        FItems.push_back(std::move(info));
      },
      false);
}

void ThxSpreadSheetFormulaReferences::Initialize(IhxSpreadSheetFormulaCell* ACell, const QString& AFormulaText)
{
  // Cleared before the checks, so a cell without a view, spreadsheet or suitable controller ends
  // with an empty list and not the previous one.
  Clear();
  ThxSpreadSheetCustomView* view = ACell ? ACell->GetFormulaView() : nullptr;
  ThxCustomSpreadSheet* spreadSheet = view ? view->SpreadSheet() : nullptr;
  if (!spreadSheet) return;
  auto* controller = dynamic_cast<ThxSpreadSheetCustomFormulaController*>(spreadSheet->FormulaController().EngineController());
  if (!controller) return;
  Initialize(controller, view, ACell->GetFormulaRowIndex(), ACell->GetFormulaColumnIndex(), AFormulaText);
}
