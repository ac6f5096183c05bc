#include "spreadsheet/formulas/formula_references.h"

#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/sheet/spreadsheet_views.h"
#include "spreadsheet/formulas/formula_controller.h"
#include "spreadsheet/formulas/formula_reference_tokens.h"
#include "spreadsheet/formulas/function_registry.h"

#include <algorithm>

namespace {

// The characters that end a text piece; each of them is a piece of its own.
bool IsPieceDelimiter(QChar C)
{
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
  ThxSpreadSheetFormulaToken* AChain = nullptr;
  try {
    AChain = ParsePieces(0, int(FFormulaText.length()));
  } catch (...) {
    FFormula = nullptr;
    throw;
  }
  AFormula->SetTokens(AChain);
  FErrorCode = pecNone;
  FErrorIndex = 0;
  FFormula = nullptr;
  return true;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaReferencesParser::ParsePieces(int AStart, int AEnd)
{
  ThxSpreadSheetFormulaToken* AFirst = nullptr;
  ThxSpreadSheetFormulaToken* ALast = nullptr;
  int APos = AStart;
  try {
    while (APos < AEnd) {
      ThxSpreadSheetFormulaToken* AToken = ParseLenientPiece(APos, AEnd);
      if (!AToken) break;
      if (ALast)
        ThxSpreadSheetFormulaToken::Add(ALast, AToken);
      else
        AFirst = AToken;
      ALast = AToken;
    }
  } catch (...) {
    ThxSpreadSheetFormulaToken::DestroyTokens(AFirst);
    throw;
  }
  return AFirst;
}

int ThxSpreadSheetFormulaReferencesParser::FindLenientClosingQuote(int APos, int AEnd) const
{
  const QChar AQuote = FFormulaText[APos];
  for (int I = APos + 1; I < AEnd; ++I) {
    if (FFormulaText[I] != AQuote) continue;
    if (I + 1 < AEnd && FFormulaText[I + 1] == AQuote) {
      ++I;
      continue;
    }
    return I;
  }
  return -1;
}

int ThxSpreadSheetFormulaReferencesParser::FindLenientClosingParenthesis(int AOpen, int AEnd) const
{
  int ADepth = 0;
  for (int I = AOpen; I < AEnd; ++I) {
    const QChar C = FFormulaText[I];
    if (C == u'"' || C == u'\'') {
      const int AClose = FindLenientClosingQuote(I, AEnd);
      if (AClose < 0) return AEnd;
      I = AClose;
    } else if (C == u'(') {
      ++ADepth;
    } else if (C == u')' && --ADepth == 0) {
      return I;
    }
  }
  return AEnd;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaReferencesParser::CreateTextPiece(int& APos, int AEnd, bool ARestOfText)
{
  int AFinish = APos + 1;
  if (ARestOfText)
    AFinish = AEnd;
  else if (!IsPieceDelimiter(FFormulaText[APos]))
    while (AFinish < AEnd && !IsPieceDelimiter(FFormulaText[AFinish])) ++AFinish;
  auto* AToken = new ThxSpreadSheetFormulaTextValueToken(FFormulaSourceText.mid(APos, AFinish - APos));
  Finish(AToken, APos, AFinish - 1);
  APos = AFinish;
  return AToken;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaReferencesParser::ParseLenientPiece(int& APos, int AEnd)
{
  FErrorCode = pecNone;
  FErrorIndex = 0;
  const QChar C = FFormulaText[APos];
  // An unclosed quote or external workbook bracket takes the rest of the text.
  if ((C == u'"' || C == u'\'') && FindLenientClosingQuote(APos, AEnd) < 0) return CreateTextPiece(APos, AEnd, true);
  if (C == u'[' && !R1C1Reference() && FFormulaText.indexOf(u']', APos) < 0) return CreateTextPiece(APos, AEnd, true);
  // Parentheses, arrays and operators are plain text here.
  ThxSpreadSheetFormulaOperation AOperation;
  if (C == u'(' || C == u'{' || FindKnownOperation(APos, AEnd, AOperation) > 0) return CreateTextPiece(APos, AEnd);
  // A function call: its arguments are read as pieces too, up to the closing parenthesis or
  // to the end of an unfinished text.
  if (!C.isDigit() && C != u'"' && C != u'\'' && C != u'#' && C != u'[') {
    int AIdentEnd = APos;
    while (AIdentEnd < AEnd && !IsBreakChar(FFormulaText[AIdentEnd])) ++AIdentEnd;
    if (AIdentEnd > APos) {
      int AOpen = AIdentEnd;
      SkipSpaces(AOpen, AOpen, AEnd);
      if (AOpen < AEnd && FFormulaText[AOpen] == u'(') return ParseLenientFunctionCall(APos, AIdentEnd, AOpen, APos, AEnd);
    }
  }
  // References, names and constants as the workbook's parser reads them (ranges joined).
  int P = APos;
  ThxSpreadSheetFormulaToken* AToken = ParseToken(P, AEnd);
  if (AToken && FErrorCode == pecNone && P > APos) {
    APos = P;
    return AToken;
  }
  ThxSpreadSheetFormulaToken::DestroyTokens(AToken);
  FErrorCode = pecNone;
  FErrorIndex = 0;
  return CreateTextPiece(APos, AEnd);
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaReferencesParser::ParseLenientFunctionCall(int ANameStart, int ANameEnd, int AOpen,
                                                                                           int& APos, int AEnd)
{
  const QString AName = FFormulaSourceText.mid(ANameStart, ANameEnd - ANameStart);
  const int AClose = FindLenientClosingParenthesis(AOpen, AEnd);
  ThxSpreadSheetFormulaToken* AToken;
  if (ThxSpreadSheetFunctionInfo* AInfo = hxSpreadSheetGetFunctionsRepository().GetInfoByName(AName.toUpper()))
    AToken = new ThxSpreadSheetFormulaFunctionToken(AInfo);
  else
    AToken = new ThxSpreadSheetFormulaUnknownFunctionToken(AName, nullptr);
  Finish(AToken, ANameStart, std::min(AClose, AEnd - 1));
  try {
    if (ThxSpreadSheetFormulaToken* AArguments = ParsePieces(AOpen + 1, AClose)) {
      auto* AHolder = new ThxSpreadSheetFormulaToken();
      Finish(AHolder, AOpen + 1, AClose - 1);
      ThxSpreadSheetFormulaToken::AddChild(AHolder, AArguments);
      ThxSpreadSheetFormulaToken::AddChild(AToken, AHolder);
    }
  } catch (...) {
    delete AToken;
    throw;
  }
  APos = AClose < AEnd ? AClose + 1 : AEnd;
  return AToken;
}

// ---------------------------------------------------------------------------------------------
// The listing

void ThxSpreadSheetFormulaReferences::Initialize(ThxSpreadSheetCustomFormulaController* AController, ThxObject* AView, int ARow,
                                                 int AColumn, const QString& AFormulaText)
{
  Clear();
  ThxSpreadSheetCustomFormula AFormula(AController, AView, ARow, AColumn);
  ThxSpreadSheetFormulaReferencesParser AParser(AController ? AController->Host() : nullptr);
  if (!AParser.ParseFormula(AFormulaText, &AFormula)) return;
  AFormula.EnumReferences(
      [&](const TRect& AArea, ThxObject* AReferenceView, ThxSpreadSheetFormulaReferenceToken* AToken) {
        // A reference reads no sheet when it names an external workbook or a sheet that does not
        // exist: it is not outlined on this sheet either.
        if (AView ? AReferenceView != AView : !IsPlainReference(AToken)) return;
        auto AInfo = std::make_unique<ThxSpreadSheetFormulaReferenceInfo>();
        TRect AClamped = AArea;
        AClamped.Left = std::clamp(AClamped.Left, 0, hxSpreadSheetMaxColumnCount - 1);
        AClamped.Right = std::clamp(AClamped.Right, 0, hxSpreadSheetMaxColumnCount - 1);
        AClamped.Top = std::clamp(AClamped.Top, 0, hxSpreadSheetMaxRowCount - 1);
        AClamped.Bottom = std::clamp(AClamped.Bottom, 0, hxSpreadSheetMaxRowCount - 1);
        AInfo->SetArea(AClamped);
        AInfo->SetPositionInText(AToken->SourceStart());
        AInfo->SetLength(AToken->SourceFinish() - AToken->SourceStart() + 1);
        FItems.push_back(std::move(AInfo));
      },
      false);
}

void ThxSpreadSheetFormulaReferences::Initialize(IhxSpreadSheetFormulaCell* ACell, const QString& AFormulaText)
{
  Clear();
  ThxSpreadSheetCustomView* AView = ACell ? ACell->GetFormulaView() : nullptr;
  ThxCustomSpreadSheet* ASpreadSheet = AView ? AView->SpreadSheet() : nullptr;
  if (!ASpreadSheet) return;
  auto* AController = dynamic_cast<ThxSpreadSheetCustomFormulaController*>(ASpreadSheet->FormulaController().EngineController());
  if (!AController) return;
  Initialize(AController, AView, ACell->GetFormulaRowIndex(), ACell->GetFormulaColumnIndex(), AFormulaText);
}
