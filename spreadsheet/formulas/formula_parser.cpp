#include "spreadsheet/formulas/formula_parser.h"

#include "platform/core/float_text.h"
#include "spreadsheet/formulas/formula.h"
#include "spreadsheet/formulas/formula_controller.h"
#include "spreadsheet/formulas/formula_operators.h"
#include "spreadsheet/formulas/formula_reference_tokens.h"
#include "spreadsheet/formulas/function_registry.h"

#include <algorithm>
#include <utility>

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

void ThxSpreadSheetCustomFormulaParser::InitializeParser()
{
  FKnownOperations.clear();
  FOperationTexts.clear();
  std::fill(std::begin(FAsciiOperationStarts), std::end(FAsciiOperationStarts), false);
  FHasNonAsciiOperationStarts = false;
  for (int I = 0; I < hxSpreadSheetFormulaOperationCount; ++I) {
    const QString& AText = FFormatSettings->Operation(ThxSpreadSheetFormulaOperation(I));
    FOperationTexts.push_back(AText);
    if (AText.isEmpty()) continue;
    if (AText[0].unicode() < 128)
      FAsciiOperationStarts[AText[0].unicode()] = true;
    else
      FHasNonAsciiOperationStarts = true;
    if (std::any_of(FKnownOperations.begin(), FKnownOperations.end(), [&](const auto& P) { return P.first == AText; })) continue;
    FKnownOperations.emplace_back(AText, ThxSpreadSheetFormulaOperation(I));
  }
  std::stable_sort(FKnownOperations.begin(), FKnownOperations.end(),
                   [](const auto& A, const auto& B) { return A.first.length() > B.first.length(); });
  FKnownErrors.clear();
  for (ThxSpreadSheetFormulaErrorCode ACode : {ecDivByZero, ecNA, ecName, ecNull, ecNUM, ecRefErr, ecValue})
    FKnownErrors.emplace_back(hxSpreadSheetErrorCodeToString(ACode).toUpper(), ACode);
  std::stable_sort(FKnownErrors.begin(), FKnownErrors.end(),
                   [](const auto& A, const auto& B) { return A.first.length() > B.first.length(); });
  auto Has = [&](const QString& S) {
    return std::any_of(FKnownOperations.begin(), FKnownOperations.end(), [&](const auto& P) { return P.first == S; });
  };
  FCanSpaceBeSignificant = Has(QStringLiteral(" "));
  FIsRangeOperatorSupported = Has(QStringLiteral(":"));
  FListSeparator = FFormatSettings->ListSeparator();
  FArraySeparator = FFormatSettings->ArraySeparator();
  FDecimalSeparator = FFormatSettings->DecimalSeparator();
  FListSeparatorOnly = FIsRangeOperatorSupported && FArraySeparator == u':';
  FParserInitialized = true;
}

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

bool ThxSpreadSheetCustomFormulaParser::ReadsLike(const ThxSpreadSheetFormatSettings& ASettings) const
{
  const ThxSpreadSheetFormatSettings& AOwn = *FFormatSettings;
  if (ASettings.R1C1Reference() != AOwn.R1C1Reference() || ASettings.ListSeparator() != AOwn.ListSeparator() ||
      ASettings.ArraySeparator() != AOwn.ArraySeparator() || ASettings.DecimalSeparator() != AOwn.DecimalSeparator() ||
      !SameText(ASettings.BreakChars(), AOwn.BreakChars()))
    return false;
  for (int I = 0; I < hxSpreadSheetFormulaOperationCount; ++I) {
    const auto AOperation = ThxSpreadSheetFormulaOperation(I);
    // Once initialized, the parser reads the operations it took then.
    const QString& AMine = FParserInitialized ? FOperationTexts[size_t(I)] : AOwn.Operation(AOperation);
    if (!SameText(ASettings.Operation(AOperation), AMine)) return false;
  }
  // The parser keeps the separators it took at its first parse.
  if (FParserInitialized && (FListSeparator != AOwn.ListSeparator() || FArraySeparator != AOwn.ArraySeparator() ||
                             FDecimalSeparator != AOwn.DecimalSeparator()))
    return false;
  return true;
}

void ThxSpreadSheetCustomFormulaParser::SetError(ThxSpreadSheetFormulaParserErrorCode ACode, int APosition)
{
  if (FErrorCode != pecNone) return;
  FErrorCode = ACode;
  FErrorIndex = APosition + 1;
}

bool ThxSpreadSheetCustomFormulaParser::IsBreakChar(QChar C) const
{
  if (C.unicode() < 128) return FAsciiBreakChars[C.unicode()];
  return FHasNonAsciiBreakChars && FBreakChars.contains(C);
}

bool ThxSpreadSheetCustomFormulaParser::IsListSeparator(int APos) const { return FFormulaText[APos] == FListSeparator; }

bool ThxSpreadSheetCustomFormulaParser::IsParameterSeparator(int APos) const
{
  const QChar C = FFormulaText[APos];
  return C == FListSeparator || (!FListSeparatorOnly && C == FArraySeparator);
}

void ThxSpreadSheetCustomFormulaParser::SkipSpaces(int& APos, int AStart, int AEnd) const
{
  for (;;) {
    while (APos < AEnd && (FFormulaText[APos] == u'\n' || FFormulaText[APos] == u'\r')) ++APos;
    if (APos >= AEnd || FFormulaText[APos] != u' ') return;
    int ARunEnd = APos;
    while (ARunEnd < AEnd && FFormulaText[ARunEnd] == u' ') ++ARunEnd;
    if (FCanSpaceBeSignificant) {
      const bool AAtEdge = APos == AStart || ARunEnd >= AEnd;
      const bool ABreakBefore = APos > 0 && IsBreakChar(FFormulaText[APos - 1]) && FFormulaText[APos - 1] != u' ';
      const bool ABreakAfter = ARunEnd < AEnd && IsBreakChar(FFormulaText[ARunEnd]) && FFormulaText[ARunEnd] != u' ';
      if (!AAtEdge && !ABreakBefore && !ABreakAfter) return;  // the intersection operator
    }
    APos = ARunEnd;
  }
}

int ThxSpreadSheetCustomFormulaParser::FindClosingQuote(int APos, int AEnd)
{
  const QChar AQuote = FFormulaText[APos];
  int I = APos + 1;
  while (I < AEnd) {
    if (FFormulaText[I] == AQuote) {
      if (I + 1 < AEnd && FFormulaText[I + 1] == AQuote) {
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

int ThxSpreadSheetCustomFormulaParser::FindUnquotedChar(int APos, int AEnd, QChar AChar,
                                                        ThxSpreadSheetFormulaParserErrorCode AErrorIfMissing)
{
  int I = APos + 1;
  while (I < AEnd) {
    const QChar C = FFormulaText[I];
    if (C == AChar) return I;
    if (C == u'"' || C == u'\'') {
      int AClose = FindClosingQuote(I, AEnd);
      if (AClose < 0) return -1;
      I = AClose + 1;
      continue;
    }
    if (C == u'(') {
      int AClose = FindUnquotedChar(I, AEnd, u')', pecUnexpectedEndOfExpression);
      if (AClose < 0) return -1;
      I = AClose + 1;
      continue;
    }
    if (C == u'{') {
      int AClose = FindUnquotedChar(I, AEnd, u'}', pecUnexpectedEndOfArray);
      if (AClose < 0) return -1;
      I = AClose + 1;
      continue;
    }
    ++I;
  }
  SetError(AErrorIfMissing, APos);
  return -1;
}

int ThxSpreadSheetCustomFormulaParser::FindKnownError(int APos, int AEnd, ThxSpreadSheetFormulaErrorCode& ACode) const
{
  for (const auto& [AText, ACodeItem] : FKnownErrors)
    if (APos + AText.length() <= AEnd && QStringView(FFormulaText).mid(APos, AText.length()) == AText) {
      ACode = ACodeItem;
      return int(AText.length());
    }
  return 0;
}

int ThxSpreadSheetCustomFormulaParser::FindKnownOperation(int APos, int AEnd, ThxSpreadSheetFormulaOperation& AOperation) const
{
  const char16_t AFirst = FFormulaText[APos].unicode();
  if (AFirst < 128 ? !FAsciiOperationStarts[AFirst] : !FHasNonAsciiOperationStarts) return 0;
  for (const auto& [AText, AOp] : FKnownOperations)
    if (AText.front().unicode() == AFirst && APos + AText.length() <= AEnd &&
        QStringView(FFormulaText).mid(APos, AText.length()) == AText) {
      AOperation = AOp;
      return int(AText.length());
    }
  return 0;
}

void ThxSpreadSheetCustomFormulaParser::Finish(ThxSpreadSheetFormulaToken* AToken, int AStart, int AFinish)
{
  // Source positions are 1-based and count the leading "=".
  AToken->SetSourcePosition(AStart + 2, AFinish + 2);
  AToken->FOwner = FFormula;
}

// ---------------------------------------------------------------------------------------------
// Entry point

void ThxSpreadSheetCustomFormulaParser::BeginParse(const QString& AFormulaText, ThxSpreadSheetCustomFormula* AFormula)
{
  if (!FParserInitialized) InitializeParser();
  FFormula = AFormula;
  FErrorCode = pecNone;
  FErrorIndex = 0;
  FAnchorRow = AFormula->AnchorRow();
  FAnchorColumn = AFormula->AnchorColumn();
  if (!SameText(FBreakChars, FFormatSettings->BreakChars())) UpdateBreakCharTable();
  // Both texts are filled into the buffers of the previous parse when they are large enough.
  const QStringView ABody = QStringView(AFormulaText).mid(1);
  FFormulaSourceText.resize(0);
  FFormulaSourceText.append(ABody);
  // Upper-cased one character at a time, so positions in both texts stay the same ("ß" stays one
  // character instead of becoming "SS").
  FFormulaText.resize(ABody.size());
  QChar* AUpper = FFormulaText.data();
  for (qsizetype I = 0; I < ABody.size(); ++I) {
    const char16_t C = ABody[I].unicode();
    AUpper[I] = C < 128 ? QChar(C >= u'a' && C <= u'z' ? char16_t(C - 32) : C) : ABody[I].toUpper();
  }
  AFormula->ClearResult();
  AFormula->ClearTokens();
  AFormula->SetError(ecNone, 0);
  AFormula->SetSourceText(AFormulaText);
}

bool ThxSpreadSheetCustomFormulaParser::ParseFormula(const QString& AFormulaText, ThxSpreadSheetCustomFormula* AFormula)
{
  if (!AFormulaText.startsWith(u'=')) return false;
  BeginParse(AFormulaText, AFormula);
  ThxSpreadSheetFormulaToken* AChain = nullptr;
  try {
    AChain = ParseExpressionOrList(0, int(FFormulaText.length()));
  } catch (...) {
    ThxSpreadSheetFormulaToken::DestroyTokens(AChain);
    FFormula = nullptr;
    throw;
  }
  if (FErrorCode != pecNone) {
    ThxSpreadSheetFormulaToken::DestroyTokens(AChain);
    AFormula->SetError(hxSpreadSheetParserErrorToFormulaError(FErrorCode), FErrorIndex);
  } else {
    AFormula->SetTokens(AChain);
  }
  FFormula = nullptr;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Expressions and lists

ThxSpreadSheetFormulaToken* ThxSpreadSheetCustomFormulaParser::ParseExpressionOrList(int AStart, int AEnd)
{
  int APos = AStart;
  ThxSpreadSheetFormulaToken* AChain = ArrangeTokens(APos, AEnd, false);
  if (FErrorCode != pecNone) {
    ThxSpreadSheetFormulaToken::DestroyTokens(AChain);
    return nullptr;
  }
  if (APos < AEnd) {
    int ARest = APos + 1;
    SkipSpaces(ARest, AStart, AEnd);
    if (IsListSeparator(APos) && ARest >= AEnd) return AChain;  // a trailing list separator is ignored
    if (IsListSeparator(APos)) {
      ThxSpreadSheetFormulaToken::DestroyTokens(AChain);
      auto* AList = new ThxSpreadSheetListToken();
      Finish(AList, AStart, AEnd - 1);
      ParseParameters(AList, AStart, AEnd);
      if (FErrorCode != pecNone) {
        delete AList;
        return nullptr;
      }
      return AList;
    }
    SetError(pecUnknownIdentifierInParameterList, APos);
    ThxSpreadSheetFormulaToken::DestroyTokens(AChain);
    return nullptr;
  }
  return AChain;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetCustomFormulaParser::ArrangeTokens(int& APos, int AEnd, bool AParameters)
{
  const int AStart = APos;
  auto Stops = [&](int P) { return AParameters ? IsParameterSeparator(P) : IsListSeparator(P); };
  SkipSpaces(APos, AStart, AEnd);
  if (APos >= AEnd || Stops(APos)) {
    auto* ANull = new ThxSpreadSheetFormulaNullToken();
    Finish(ANull, APos, APos - 1);
    return ANull;
  }
  // The pieces in source order.
  ThxSpreadSheetFormulaToken* AFirst = nullptr;
  ThxSpreadSheetFormulaToken* ALast = nullptr;
  while (APos < AEnd && !Stops(APos)) {
    if (FFormulaText[APos] == QChar(0)) {
      APos = AEnd;
      break;
    }
    ThxSpreadSheetFormulaToken* AToken = ParseToken(APos, AEnd);
    if (!AToken) {
      if (FErrorCode == pecNone) SetError(pecUnknownIdentifier, APos);
      ThxSpreadSheetFormulaToken::DestroyTokens(AFirst);
      return nullptr;
    }
    if (ALast)
      ThxSpreadSheetFormulaToken::Add(ALast, AToken);
    else
      AFirst = AToken;
    ALast = AToken;
    SkipSpaces(APos, AStart, AEnd);
  }
  if (!PrepareOperations(AFirst) || !AFirst) {
    ThxSpreadSheetFormulaToken::DestroyTokens(AFirst);
    SetError(pecInvalidExpression, AStart);
    return nullptr;
  }
  // Priority arrangement into postfix order (no piece is read from here on, so the work stacks
  // of the parser are free).
  std::vector<ThxSpreadSheetFormulaToken*>& AOutput = FOutput;
  std::vector<ThxSpreadSheetFormulaToken*>& AWaiting = FWaiting;
  AOutput.clear();
  AWaiting.clear();
  for (ThxSpreadSheetFormulaToken* T = AFirst; T;) {
    ThxSpreadSheetFormulaToken* ANext = T->Next();
    T->FPrev = T->FNext = nullptr;
    const int APriority = T->Priority();
    if (APriority < 0) {
      AOutput.push_back(T);
    } else {
      auto* AOperation = static_cast<ThxSpreadSheetFormulaOperationToken*>(T);
      const bool AUnary = AOperation->OperandCount() == 1;
      while (!AWaiting.empty()) {
        auto* ATop = static_cast<ThxSpreadSheetFormulaOperationToken*>(AWaiting.back());
        if (ATop->Priority() < APriority) break;
        if (AUnary && ATop->OperandCount() == 1 && AOperation->Operation() == opUminus && ATop->Operation() == opUminus) break;
        if (AUnary && ATop->OperandCount() == 1 && APriority <= ATop->Priority() && AOperation->Operation() != opUminus) {
          // A unary sign after another unary sign that is not a minus pair: moved out, so that
          // the expression is found incomplete.
        }
        AOutput.push_back(ATop);
        AWaiting.pop_back();
      }
      AWaiting.push_back(T);
    }
    T = ANext;
  }
  while (!AWaiting.empty()) {
    AOutput.push_back(AWaiting.back());
    AWaiting.pop_back();
  }
  for (size_t I = 1; I < AOutput.size(); ++I) ThxSpreadSheetFormulaToken::Add(AOutput[I - 1], AOutput[I]);
  ThxSpreadSheetFormulaToken* AResult = AOutput.empty() ? nullptr : AOutput.front();
  AOutput.clear();
  if (!ValidateTokens(AResult)) {
    ThxSpreadSheetFormulaToken::DestroyTokens(AResult);
    SetError(pecInvalidExpression, AStart);
    return nullptr;
  }
  return AResult;
}

bool ThxSpreadSheetCustomFormulaParser::PrepareOperations(ThxSpreadSheetFormulaToken*& AChain)
{
  for (ThxSpreadSheetFormulaToken* T = AChain; T;) {
    ThxSpreadSheetFormulaToken* ANext = T->Next();
    if (T->ClassTag() != tctOperation) {
      T = ANext;
      continue;
    }
    auto* AOperation = static_cast<ThxSpreadSheetFormulaOperationToken*>(T);
    if (AOperation->Operation() == opIsect) {
      if (!(T->Prev() && T->Prev()->SupportsIsect() && ANext && ANext->SupportsIsect())) {
        if (AChain == T) AChain = ANext;
        delete T;
      }
      T = ANext;
      continue;
    }
    if (!AOperation->CheckNeighbors()) return false;
    if ((AOperation->Operation() == opUminus || AOperation->Operation() == opUplus)) {
      if (ANext && ANext->ClassTag() == tctNumeric) {
        auto* ANumber = static_cast<ThxSpreadSheetFormulaNumericValueToken*>(ANext);
        bool AFold = AOperation->Operation() == opUminus;
        if (!AFold) {
          Variant AValue;
          ThxSpreadSheetFormulaErrorCode AError;
          ANumber->GetValue(AValue, AError);
          AFold = AValue.ToDouble() == 0;
        }
        if (AFold) {
          ANumber->CombineWithUnaryOperation(AOperation->Operation());
          ANumber->SetSourcePosition(T->SourceStart(), ANumber->SourceFinish());
          if (AChain == T) AChain = ANext;
          delete T;
        }
      }
    }
    T = ANext;
  }
  return true;
}

bool ThxSpreadSheetCustomFormulaParser::ValidateTokens(ThxSpreadSheetFormulaToken* AChain)
{
  int ADepth = 0;
  for (ThxSpreadSheetFormulaToken* T = AChain; T; T = T->Next()) {
    if (T->ClassTag() == tctOperation) {
      const int ANeeded = static_cast<ThxSpreadSheetFormulaOperationToken*>(T)->OperandCount();
      if (ADepth < ANeeded) return false;
      ADepth -= ANeeded - 1;
    } else {
      ++ADepth;
    }
  }
  return ADepth == 1;
}

void ThxSpreadSheetCustomFormulaParser::ParseParameters(ThxSpreadSheetFormulaToken* AList, int AStart, int AEnd)
{
  int APos = AStart;
  for (;;) {
    const int AParamStart = APos;
    ThxSpreadSheetFormulaToken* AChain = ArrangeTokens(APos, AEnd, true);
    if (FErrorCode != pecNone) {
      ThxSpreadSheetFormulaToken::DestroyTokens(AChain);
      return;
    }
    auto* AHolder = new ThxSpreadSheetFormulaToken();
    Finish(AHolder, AParamStart, APos - 1);
    ThxSpreadSheetFormulaToken::AddChild(AHolder, AChain);
    ThxSpreadSheetFormulaToken::AddChild(AList, AHolder);
    if (APos >= AEnd) return;
    if (FFormulaText[APos] == FListSeparator) {
      ++APos;
      int ARest = APos;
      SkipSpaces(ARest, AStart, AEnd);
      if (ARest >= AEnd) {
        auto* AEmpty = new ThxSpreadSheetFormulaToken();
        Finish(AEmpty, APos, APos - 1);
        auto* ANull = new ThxSpreadSheetFormulaNullToken();
        Finish(ANull, APos, APos - 1);
        ThxSpreadSheetFormulaToken::AddChild(AEmpty, ANull);
        ThxSpreadSheetFormulaToken::AddChild(AList, AEmpty);
        return;
      }
      continue;
    }
    if (!FListSeparatorOnly && FFormulaText[APos] == FArraySeparator) {
      auto* ASeparator = new ThxSpreadSheetFormulaArrayRowSeparator();
      Finish(ASeparator, APos, APos);
      ThxSpreadSheetFormulaToken::AddChild(AList, ASeparator);
      ++APos;
      continue;
    }
    SetError(pecUnknownIdentifierInParameterList, APos);
    return;
  }
}

// ---------------------------------------------------------------------------------------------
// Pieces

bool ThxSpreadSheetCustomFormulaParser::ParseNumber(int APos, int AEnd, int& AFinish, bool& AIsInteger) const
{
  if (APos >= AEnd || !FFormulaText[APos].isDigit()) return false;
  int AState = 0;
  int I = APos;
  for (; I < AEnd; ++I) {
    const QChar C = FFormulaText[I];
    if (C.isDigit() && C.unicode() < 128) {
      if (AState == 2) AState = 3;
      continue;
    }
    if (AState == 2 && (C == u'+' || C == u'-')) {
      AState = 3;
      continue;
    }
    if (C == FDecimalSeparator) {
      if (AState == 0) {
        AState = 1;
        continue;
      }
      return false;
    }
    if (C == u'E') {
      if (AState <= 1) {
        AState = 2;
        continue;
      }
      return false;
    }
    if (IsBreakChar(C) || C == u'+' || C == u'-') break;
    return false;
  }
  if (AState == 2) return false;
  AFinish = I;
  AIsInteger = AState == 0;
  return true;
}

bool ThxSpreadSheetCustomFormulaParser::ReadReference(int& APos, int AEnd, ThxSpreadSheetReference& ARow,
                                                      ThxSpreadSheetReference& AColumn) const
{
  int AStart = APos + 1;  // the reader counts from 1
  if (!ThxSpreadSheetReferenceParser::Parse(QStringView(FFormulaText), R1C1Reference(), AStart, AEnd, ARow, AColumn)) return false;
  const int AFinish = AStart - 1;  // 0-based position after the reference
  if (AFinish < AEnd && !IsBreakChar(FFormulaText[AFinish])) return false;
  if (!R1C1Reference()) {
    if (!ARow.IsAbsolute() && !ARow.IsAllItems()) ARow.SetOffset(ARow.Offset() - FAnchorRow);
    if (!AColumn.IsAbsolute() && !AColumn.IsAllItems()) AColumn.SetOffset(AColumn.Offset() - FAnchorColumn);
  }
  APos = AFinish;
  return true;
}

bool ThxSpreadSheetCustomFormulaParser::ReadWholeReference(int AStart, int AEnd, ThxSpreadSheetReference& ARow,
                                                           ThxSpreadSheetReference& AColumn) const
{
  int APos = AStart;
  return ReadReference(APos, AEnd, ARow, AColumn) && APos == AEnd;
}

std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ThxSpreadSheetCustomFormulaParser::CreateSheetLink(const QString& AName)
{
  ThxObject* AView = nullptr;
  if (!FindViewByName(AName, AView) || !AView) AView = ThxSpreadSheetInvalidObject::Instance();
  return std::make_unique<ThxSpreadSheet3DReferenceLink>(AView);
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetCustomFormulaParser::ParseToken(int& APos, int AEnd, bool AJoinRanges)
{
  // The caller has skipped the spaces that are not the intersection operator.
  if (APos >= AEnd) return nullptr;
  ThxSpreadSheetFormulaToken* AToken = ParsePiece(APos, AEnd);
  if (AToken && AJoinRanges && FIsRangeOperatorSupported) AToken = JoinRange(AToken, APos, AEnd);
  return AToken;
}

namespace {

// What a token gives as the corner of a range: its row and column parts and its link.
bool ReferenceAdapter(ThxSpreadSheetFormulaToken* AToken, bool AR1C1, int AAnchorRow, ThxSpreadSheetReference& ARow,
                      ThxSpreadSheetReference& AColumn, ThxSpreadSheet3DReferenceCustomLink*& ALink)
{
  ALink = nullptr;
  // Told apart by kind first: areas (also 3D ones) are no corners; cell references (plain or 3D)
  // are; of the rest only constants may be.
  switch (AToken->TokenKind()) {
    case ftkReference: {
      auto* ARef = static_cast<ThxSpreadSheetFormulaReferenceToken*>(AToken);
      ARow = ARef->FRow;
      AColumn = ARef->FColumn;
      ALink = ARef->CellSheetLink();  // a 3D reference gives its link
      return true;
    }
    case ftkOperand:
      break;
    default:
      return false;
  }
  if (auto* AInteger = AToken->ClassTag() == tctNumeric ? dynamic_cast<ThxSpreadSheetFormulaIntegerValueToken*>(AToken) : nullptr) {
    const int N = AInteger->Value();
    if (N < 1 || N > hxSpreadSheetMaxRowCount) return false;
    ARow = ThxSpreadSheetReference::Create(AR1C1 ? N - 1 : N - 1 - AAnchorRow, false);
    AColumn = ThxSpreadSheetReference::AllItems();
    return true;
  }
  if (auto* AError = AToken->ClassTag() != tctNumeric ? dynamic_cast<ThxSpreadSheetFormulaErrorValueToken*>(AToken) : nullptr) {
    if (AError->ErrorCode() != ecRefErr) return false;
    ARow = ThxSpreadSheetReference::Invalid();
    AColumn = ThxSpreadSheetReference::Invalid();
    ARow.SetIsError(true);
    AColumn.SetIsError(true);
    return true;
  }
  return false;
}

}  // namespace

ThxSpreadSheetFormulaToken* ThxSpreadSheetCustomFormulaParser::JoinRange(ThxSpreadSheetFormulaToken* AFirst, int& APos, int AEnd)
{
  ThxSpreadSheetReference R1, C1, R2, C2;
  ThxSpreadSheet3DReferenceCustomLink *L1, *L2;
  int P = APos;
  SkipSpaces(P, P, AEnd);
  if (P >= AEnd || FFormulaText[P] != u':') return AFirst;
  if (!ReferenceAdapter(AFirst, R1C1Reference(), FAnchorRow, R1, C1, L1)) return AFirst;
  int ASecondPos = P + 1;
  const ThxSpreadSheetFormulaParserErrorCode ASavedError = FErrorCode;
  const int ASavedIndex = FErrorIndex;
  SkipSpaces(ASecondPos, ASecondPos, AEnd);
  ThxSpreadSheetFormulaToken* ASecond = ASecondPos < AEnd ? ParsePiece(ASecondPos, AEnd) : nullptr;
  if (!ASecond || !ReferenceAdapter(ASecond, R1C1Reference(), FAnchorRow, R2, C2, L2)) {
    delete ASecond;
    FErrorCode = ASavedError;
    FErrorIndex = ASavedIndex;
    return AFirst;  // the ":" is read later as the range operator
  }
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink1 = L1 ? L1->Clone() : nullptr;
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink2 = L2 ? L2->Clone() : nullptr;
  if (ALink1 && ALink2) {
    if (dynamic_cast<ThxSpreadSheet3DReferenceAutoLink*>(ALink1.get()) && !dynamic_cast<ThxSpreadSheet3DReferenceAutoLink*>(ALink2.get()))
      ALink1.reset();
    else if (dynamic_cast<ThxSpreadSheet3DReferenceAutoLink*>(ALink2.get()) &&
             !dynamic_cast<ThxSpreadSheet3DReferenceAutoLink*>(ALink1.get()))
      ALink2.reset();
  }
  ThxSpreadSheetFormulaToken* AArea;
  if (ALink1 || ALink2)
    AArea = new ThxSpreadSheetFormula3DAreaReferenceToken(std::move(ALink1), std::move(ALink2), R1, C1, R2, C2);
  else
    AArea = new ThxSpreadSheetFormulaAreaReferenceToken(R1, C1, R2, C2);
  Finish(AArea, AFirst->SourceStart() - 2, ASecond->SourceFinish() - 2);
  delete AFirst;
  delete ASecond;
  APos = ASecondPos;
  return AArea;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetCustomFormulaParser::ParsePiece(int& APos, int AEnd)
{
  const int AStart = APos;
  const QChar C = FFormulaText[APos];
  // Array constant.
  if (C == u'{') {
    const int AClose = FindUnquotedChar(APos, AEnd, u'}', pecUnexpectedEndOfArray);
    if (AClose < 0) return nullptr;
    auto* AArray = new ThxSpreadSheetFormulaArrayToken();
    Finish(AArray, AStart, AClose);
    ParseParameters(AArray, AStart + 1, AClose);
    if (FErrorCode != pecNone) {
      delete AArray;
      return nullptr;
    }
    APos = AClose + 1;
    return AArray;
  }
  // Number.
  int ANumberEnd;
  bool AIsInteger;
  if (ParseNumber(APos, AEnd, ANumberEnd, AIsInteger)) {
    ThxSpreadSheetFormulaToken* AToken = nullptr;
    if (AIsInteger) {
      // Only ASCII digits here: the value while it fits in 32 bits.
      qint64 AValue = 0;
      int I = APos;
      for (; I < ANumberEnd && AValue <= std::numeric_limits<qint32>::max(); ++I)
        AValue = AValue * 10 + (FFormulaText[I].unicode() - u'0');
      if (I == ANumberEnd && AValue <= std::numeric_limits<qint32>::max())
        AToken = new ThxSpreadSheetFormulaIntegerValueToken(qint32(AValue));
    }
    if (!AToken) {
      const QString AText = FFormulaText.mid(APos, ANumberEnd - APos);
      double AValue;
      if (!hxTryStrToFloat(AText, FFormatSettings->Data(), AValue)) {
        SetError(pecUnknownIdentifier, APos);
        return nullptr;
      }
      AToken = new ThxSpreadSheetFormulaFloatValueToken(AValue);
    }
    Finish(AToken, AStart, ANumberEnd - 1);
    APos = ANumberEnd;
    return AToken;
  }
  // Quoted text: a string constant, or a sheet name before "!".
  if (C == u'"' || C == u'\'') {
    const int AClose = FindClosingQuote(APos, AEnd);
    if (AClose < 0) return nullptr;
    const QString AInside = hxSpreadSheetUnescapeQuotes(QStringView(FFormulaSourceText).mid(APos + 1, AClose - APos - 1), C);
    if (AClose + 1 < AEnd && FFormulaText[AClose + 1] == u'!') {
      APos = AClose + 2;
      std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink;
      // '[n]Sheet'! names a sheet of an external workbook.
      if (AInside.startsWith(u'[')) {
        const int ABracket = AInside.indexOf(u']');
        bool AOk = false;
        const int AIndex = ABracket > 1 ? AInside.mid(1, ABracket - 1).toInt(&AOk) : 0;
        if (!AOk || AIndex < 1) {
          SetError(pecInvalidReference, AStart);
          return nullptr;
        }
        ALink = CreateExternalLink(AIndex, AInside.mid(ABracket + 1));
        if (!ALink) ALink = std::make_unique<ThxSpreadSheet3DReferenceLink>(ThxSpreadSheetInvalidObject::Instance());
      } else {
        ALink = CreateSheetLink(AInside);
      }
      return ParseAfterSheetPrefix(APos, AEnd, std::move(ALink), AStart);
    }
    auto* AToken = new ThxSpreadSheetFormulaStringValueToken(AInside);
    Finish(AToken, AStart, AClose);
    APos = AClose + 1;
    return AToken;
  }
  // Parenthesised expression.
  if (C == u'(') {
    const int AClose = FindUnquotedChar(APos, AEnd, u')', pecUnexpectedEndOfExpression);
    if (AClose < 0) return nullptr;
    auto* AToken = new ThxSpreadSheetFormulaParenthesesToken();
    Finish(AToken, AStart, AClose);
    int AInner = AStart + 1;
    SkipSpaces(AInner, AInner, AClose);
    if (AInner < AClose) {
      ThxSpreadSheetFormulaToken* AChild = ParseExpressionOrList(AStart + 1, AClose);
      if (!AChild) {
        delete AToken;
        return nullptr;
      }
      ThxSpreadSheetFormulaToken::AddChild(AToken, AChild);
    }
    APos = AClose + 1;
    return AToken;
  }
  // Error constants; #REF! may be a deleted sheet's prefix.
  if (C == u'#') {
    ThxSpreadSheetFormulaErrorCode ACode;
    const int ALength = FindKnownError(APos, AEnd, ACode);
    if (ALength > 0) {
      APos += ALength;
      if (ACode == ecRefErr && APos < AEnd && !IsBreakChar(FFormulaText[APos]) && FFormulaText[APos] != u' ')
        return ParseAfterSheetPrefix(APos, AEnd, std::make_unique<ThxSpreadSheet3DReferenceLink>(ThxSpreadSheetInvalidObject::Instance()),
                                     AStart);
      if (ACode == ecRefErr && APos < AEnd && FFormulaText[APos] == u'$')
        return ParseAfterSheetPrefix(APos, AEnd, std::make_unique<ThxSpreadSheet3DReferenceLink>(ThxSpreadSheetInvalidObject::Instance()),
                                     AStart);
      auto* AToken = new ThxSpreadSheetFormulaErrorValueToken(ACode);
      Finish(AToken, AStart, APos - 1);
      return AToken;
    }
  }
  // External workbook number.
  if (C == u'[' && !R1C1Reference()) {
    const int AClose = FindUnquotedChar(APos, AEnd, u']', pecUnexpectedEndOfExternalReference);
    if (AClose < 0) return nullptr;
    bool AOk = false;
    const int AIndex = FFormulaText.mid(APos + 1, AClose - APos - 1).toInt(&AOk);
    if (!AOk || AIndex < 1) {
      SetError(pecInvalidReference, APos);
      return nullptr;
    }
    APos = AClose + 1;
    if (APos < AEnd && FFormulaText[APos] == u'!') {
      // [n]!Name: a name or a function of the external workbook.
      ++APos;
      int AIdentEnd = APos;
      while (AIdentEnd < AEnd && !IsBreakChar(FFormulaText[AIdentEnd])) ++AIdentEnd;
      if (AIdentEnd == APos) return nullptr;
      const QString AName = FFormulaSourceText.mid(APos, AIdentEnd - APos);
      std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink = CreateExternalLink(AIndex, QString());
      int AOpen = AIdentEnd;
      SkipSpaces(AOpen, AOpen, AEnd);
      if (AOpen < AEnd && FFormulaText[AOpen] == u'(') {
        APos = AOpen;
        return ParseFunctionCall(AName, QStringView(), AStart, AOpen, APos, AEnd, std::move(ALink), false);
      }
      auto* AToken = new ThxSpreadSheetFormulaUnknownNameToken(AName, std::move(ALink));
      Finish(AToken, AStart, AIdentEnd - 1);
      APos = AIdentEnd;
      return AToken;
    }
    // [n]Sheet!...
    int AIdentEnd = APos;
    QString AName;
    if (APos < AEnd && (FFormulaText[APos] == u'\'' || FFormulaText[APos] == u'"')) {
      const int AClose2 = FindClosingQuote(APos, AEnd);
      if (AClose2 < 0) return nullptr;
      AName = hxSpreadSheetUnescapeQuotes(QStringView(FFormulaSourceText).mid(APos + 1, AClose2 - APos - 1), FFormulaText[APos]);
      AIdentEnd = AClose2 + 1;
    } else {
      while (AIdentEnd < AEnd && !IsBreakChar(FFormulaText[AIdentEnd])) ++AIdentEnd;
      AName = FFormulaSourceText.mid(APos, AIdentEnd - APos);
    }
    if (AIdentEnd >= AEnd || FFormulaText[AIdentEnd] != u'!') return nullptr;
    APos = AIdentEnd + 1;
    std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink = CreateExternalLink(AIndex, AName);
    if (!ALink) ALink = std::make_unique<ThxSpreadSheet3DReferenceLink>(ThxSpreadSheetInvalidObject::Instance());
    return ParseAfterSheetPrefix(APos, AEnd, std::move(ALink), AStart);
  }
  // Operators.
  ThxSpreadSheetFormulaOperation AOperation;
  if (const int ALength = FindKnownOperation(APos, AEnd, AOperation)) {
    auto* AToken = new ThxSpreadSheetFormulaOperationToken(AOperation);
    Finish(AToken, AStart, APos + ALength - 1);
    APos += ALength;
    return AToken;
  }
  // The identifier that starts here (up to the next break character).
  int AIdentEnd = APos;
  while (AIdentEnd < AEnd && !IsBreakChar(FFormulaText[AIdentEnd])) ++AIdentEnd;
  // References with "$" (A1) or any reference (R1C1); whole-column ranges. In A1 style a reference
  // read from here can give a token only with a "$" or before a ":": when the identifier ends at
  // none of these (nor at spaces or characters that a reference may go on with), the reading
  // would end at the identifier's end with no token, and is skipped.
  bool ACanBeAbsoluteOrRange = true;
  if (!R1C1Reference() && AIdentEnd > APos) {
    const char16_t AAfter = AIdentEnd < AEnd ? FFormulaText[AIdentEnd].unicode() : u'\0';
    ACanBeAbsoluteOrRange = AIdentEnd < AEnd && ((AAfter >= u'0' && AAfter <= u'9') || (AAfter >= u'A' && AAfter <= u'Z') ||
                                                 AAfter == u'$' || AAfter == u':' || AAfter == u' ' || AAfter == u'\r' ||
                                                 AAfter == u'\n');
  }
  if (ACanBeAbsoluteOrRange) {
    ThxSpreadSheetReference ARow, AColumn;
    int P = APos;
    if (ReadReference(P, AEnd, ARow, AColumn)) {
      if (R1C1Reference() || ARow.IsAbsolute() || (AColumn.IsAbsolute() && !ARow.IsAllItems())) {
        ThxSpreadSheetFormulaToken* AToken;
        if (std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink = CreateDefaultLink())
          AToken = new ThxSpreadSheetFormula3DReferenceToken(std::move(ALink), ARow, AColumn);
        else
          AToken = new ThxSpreadSheetFormulaReferenceToken(ARow, AColumn);
        Finish(AToken, AStart, P - 1);
        APos = P;
        return AToken;
      }
      if (ARow.IsAllItems() && !AColumn.IsAllItems()) {
        int Q = P;
        SkipSpaces(Q, Q, AEnd);
        ThxSpreadSheetReference ARow2, AColumn2;
        if (Q < AEnd && FFormulaText[Q] == u':') {
          ++Q;
          SkipSpaces(Q, Q, AEnd);
          if (ReadReference(Q, AEnd, ARow2, AColumn2) && ARow2.IsAllItems() && !AColumn2.IsAllItems()) {
            ThxSpreadSheetFormulaToken* AToken;
            if (std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink = CreateDefaultLink())
              AToken = new ThxSpreadSheetFormula3DAreaReferenceToken(std::move(ALink), nullptr, ARow, AColumn, ARow2, AColumn2);
            else
              AToken = new ThxSpreadSheetFormulaAreaReferenceToken(ARow, AColumn, ARow2, AColumn2);
            Finish(AToken, AStart, Q - 1);
            APos = Q;
            return AToken;
          }
        }
      }
    }
  }
  // Identifier: a sheet name before "!", a function name before "(", else a name or reference.
  if (AIdentEnd == APos) return nullptr;
  if (AIdentEnd < AEnd && FFormulaText[AIdentEnd] == u'!') {
    const QString AName = FFormulaSourceText.mid(APos, AIdentEnd - APos);
    APos = AIdentEnd + 1;
    return ParseAfterSheetPrefix(APos, AEnd, CreateSheetLink(AName), AStart);
  }
  int AOpen = AIdentEnd;
  SkipSpaces(AOpen, AOpen, AEnd);
  if (AOpen < AEnd && FFormulaText[AOpen] == u'(') {
    APos = AOpen;
    return ParseFunctionCall(QStringView(FFormulaSourceText).mid(AStart, AIdentEnd - AStart),
                             QStringView(FFormulaText).mid(AStart, AIdentEnd - AStart), AStart, AOpen, APos, AEnd, nullptr, false);
  }
  ThxSpreadSheetFormulaToken* AToken = CreateIdentifierToken(AStart, AIdentEnd);
  if (AToken) APos = AIdentEnd;
  return AToken;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetCustomFormulaParser::ParseFunctionCall(QStringView AName, QStringView AUpperName,
                                                                                 int ANameStart, int AOpen, int& APos, int AEnd,
                                                                                 std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink,
                                                                                 bool /*AKnownOnly*/)
{
  const int AClose = FindUnquotedChar(AOpen, AEnd, u')', pecUnexpectedEndOfExpression);
  if (AClose < 0) return nullptr;
  ThxSpreadSheetFormulaToken* AToken;
  ThxSpreadSheetFunctionInfo* AInfo = nullptr;
  if (!ALink) {
    // An ASCII name upper-cases the same character by character as a whole; others (such as
    // "ß") may not.
    const bool AAscii =
        !AUpperName.isNull() && std::all_of(AName.begin(), AName.end(), [](QChar C) { return C.unicode() < 128; });
    AInfo = AAscii ? hxSpreadSheetGetFunctionsRepository().GetInfoByName(AUpperName)
                   : hxSpreadSheetGetFunctionsRepository().GetInfoByName(AName.toString().toUpper());
  }
  ThxSpreadSheetFormulaFunctionToken* AFunction = nullptr;
  if (AInfo)
    AToken = AFunction = new ThxSpreadSheetFormulaFunctionToken(AInfo);
  else
    AToken = new ThxSpreadSheetFormulaUnknownFunctionToken(AName.toString(), std::move(ALink));
  Finish(AToken, ANameStart, AClose);
  int AInner = AOpen + 1;
  SkipSpaces(AInner, AInner, AClose);
  if (AInner < AClose) {
    ParseParameters(AToken, AOpen + 1, AClose);
    if (FErrorCode != pecNone) {
      delete AToken;
      return nullptr;
    }
  }
  if (AFunction) AFunction->InitializeParamInfo();
  APos = AClose + 1;
  return AToken;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetCustomFormulaParser::ParseAfterSheetPrefix(
    int& APos, int AEnd, std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink, int ATokenStart)
{
  if (APos >= AEnd) return nullptr;
  const int AStart = APos;
  // #REF! after the prefix: an invalid reference.
  if (FFormulaText[APos] == u'#') {
    ThxSpreadSheetFormulaErrorCode ACode;
    const int ALength = FindKnownError(APos, AEnd, ACode);
    if (ALength > 0 && ACode == ecRefErr) {
      ThxSpreadSheetReference AInvalid = ThxSpreadSheetReference::Invalid();
      AInvalid.SetIsError(true);
      auto* AToken = new ThxSpreadSheetFormula3DReferenceToken(std::move(ALink), AInvalid, AInvalid);
      Finish(AToken, ATokenStart, APos + ALength - 1);
      APos += ALength;
      return AToken;
    }
    return nullptr;
  }
  ThxSpreadSheetReference ARow, AColumn;
  int P = APos;
  if (ReadReference(P, AEnd, ARow, AColumn)) {
    if (R1C1Reference() || ARow.IsAbsolute() || (AColumn.IsAbsolute() && !ARow.IsAllItems())) {
      auto* AToken = new ThxSpreadSheetFormula3DReferenceToken(std::move(ALink), ARow, AColumn);
      Finish(AToken, ATokenStart, P - 1);
      APos = P;
      return AToken;
    }
    if (ARow.IsAllItems() && !AColumn.IsAllItems()) {
      int Q = P;
      SkipSpaces(Q, Q, AEnd);
      ThxSpreadSheetReference ARow2, AColumn2;
      if (Q < AEnd && FFormulaText[Q] == u':') {
        ++Q;
        SkipSpaces(Q, Q, AEnd);
        if (ReadReference(Q, AEnd, ARow2, AColumn2) && ARow2.IsAllItems() && !AColumn2.IsAllItems()) {
          auto* AToken = new ThxSpreadSheetFormula3DAreaReferenceToken(std::move(ALink), nullptr, ARow, AColumn, ARow2, AColumn2);
          Finish(AToken, ATokenStart, Q - 1);
          APos = Q;
          return AToken;
        }
      }
    }
  }
  int AIdentEnd = APos;
  while (AIdentEnd < AEnd && !IsBreakChar(FFormulaText[AIdentEnd])) ++AIdentEnd;
  if (AIdentEnd == APos) return nullptr;
  const QString ASourceName = FFormulaSourceText.mid(AStart, AIdentEnd - AStart);
  if (ThxSpreadSheetFormulaToken* AName = MayHaveDefinedNames()
                                              ? TryCreateDefinedNameToken(FFormulaText.mid(AStart, AIdentEnd - AStart), ASourceName, ALink)
                                              : nullptr) {
    Finish(AName, ATokenStart, AIdentEnd - 1);
    APos = AIdentEnd;
    return AName;
  }
  if (ReadWholeReference(AStart, AIdentEnd, ARow, AColumn)) {
    auto* AToken = new ThxSpreadSheetFormula3DReferenceToken(std::move(ALink), ARow, AColumn);
    Finish(AToken, ATokenStart, AIdentEnd - 1);
    APos = AIdentEnd;
    return AToken;
  }
  int AOpen = AIdentEnd;
  SkipSpaces(AOpen, AOpen, AEnd);
  if (AOpen < AEnd && FFormulaText[AOpen] == u'(') {
    APos = AOpen;
    return ParseFunctionCall(ASourceName, QStringView(FFormulaText).mid(AStart, AIdentEnd - AStart), ATokenStart, AOpen, APos,
                             AEnd, std::move(ALink), false);
  }
  auto* AToken = new ThxSpreadSheetFormulaUnknownNameToken(ASourceName, std::move(ALink));
  Finish(AToken, ATokenStart, AIdentEnd - 1);
  APos = AIdentEnd;
  return AToken;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetCustomFormulaParser::CreateIdentifierToken(int AStart, int AEnd)
{
  const QStringView AUpper = QStringView(FFormulaText).mid(AStart, AEnd - AStart);
  ThxSpreadSheetFormulaToken* AToken = nullptr;
  if (AUpper == u"TRUE" || AUpper == u"FALSE") {
    AToken = new ThxSpreadSheetFormulaBooleanValueToken(AUpper == u"TRUE");
  } else {
    if (MayHaveDefinedNames()) {
      std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ANoLink;
      AToken = TryCreateDefinedNameToken(AUpper.toString(), FFormulaSourceText.mid(AStart, AEnd - AStart), ANoLink);
    }
    if (!AToken) {
      ThxSpreadSheetReference ARow, AColumn;
      if (ReadWholeReference(AStart, AEnd, ARow, AColumn) && (!ARow.IsAllItems() || R1C1Reference())) {
        if (std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink = CreateDefaultLink())
          AToken = new ThxSpreadSheetFormula3DReferenceToken(std::move(ALink), ARow, AColumn);
        else
          AToken = new ThxSpreadSheetFormulaReferenceToken(ARow, AColumn);
      } else {
        AToken = new ThxSpreadSheetFormulaUnknownNameToken(FFormulaSourceText.mid(AStart, AEnd - AStart), nullptr);
      }
    }
  }
  Finish(AToken, AStart, AEnd - 1);
  return AToken;
}

// ---------------------------------------------------------------------------------------------
// The workbook's parser

ThxSpreadSheetFormulaParser::ThxSpreadSheetFormulaParser(IhxSpreadSheetFormulaControllerHost* AHost) : FHost(AHost)
{
  if (FHost) FormatSettings().Assign(FHost->GetFormatSettings());
}

std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ThxSpreadSheetFormulaParser::CreateDefaultLink()
{
  ThxSpreadSheetCustomFormula* AFormula = Formula();
  if (!AFormula || AFormula->HasOwnerCell()) return nullptr;
  ThxObject* AView = AFormula->View() ? AFormula->View() : (FHost ? FHost->ActiveView() : nullptr);
  if (!AView) return nullptr;
  return std::make_unique<ThxSpreadSheet3DReferenceAutoLink>(AView);
}

std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ThxSpreadSheetFormulaParser::CreateExternalLink(int AIndex, const QString& AName)
{
  ThxObject* ALink = FHost ? FHost->ExternalLink(AIndex - 1) : nullptr;
  if (!ALink) ALink = ThxSpreadSheetInvalidObject::Instance();
  return std::make_unique<ThxSpreadSheet3DExternalReferenceLink>(ALink, AName, FHost);
}

bool ThxSpreadSheetFormulaParser::MayHaveDefinedNames() const { return FHost && FHost->HasDefinedNames(); }

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaParser::TryCreateDefinedNameToken(
    const QString& AName, const QString& ASourceName, std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink>& ALink)
{
  if (!FHost) return nullptr;
  IhxSpreadSheetFormula* AFound = nullptr;
  if (ALink) {
    ThxObject* AScope = ALink->ActualData();
    if (!AScope) return nullptr;
    AFound = FHost->FindDefinedName(AName, AScope);
  } else {
    ThxSpreadSheetCustomFormula* AFormula = Formula();
    if (AFormula && AFormula->View()) AFound = FHost->FindDefinedName(AName, AFormula->View());
    if (!AFound) AFound = FHost->FindDefinedName(AName, nullptr);
  }
  if (!AFound) return nullptr;
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ATokenLink;
  if (dynamic_cast<ThxSpreadSheet3DReferenceLink*>(ALink.get())) ATokenLink = std::move(ALink);
  return new ThxSpreadSheetFormulaDefinedNameToken(ASourceName, std::move(ATokenLink));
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
  if (FBusy) {
    // A parse started from within a parse gets a parser of its own.
    ThxSpreadSheetFormulaParser AParser(AHost);
    return AParser.ParseFormula(AText, AFormula);
  }
  if (!FParser || FHost != AHost || (AHost && !FParser->ReadsLike(AHost->GetFormatSettings()))) {
    FParser.reset();
    FParser = std::make_unique<ThxSpreadSheetFormulaParser>(AHost);
    FHost = AHost;
  }
  struct TBusy {
    bool& Flag;
    explicit TBusy(bool& AFlag) : Flag(AFlag) { Flag = true; }
    ~TBusy() { Flag = false; }
  } ABusy(FBusy);
  return FParser->ParseFormula(AText, AFormula);
}

// ---------------------------------------------------------------------------------------------
// Routines

void hxSpreadSheetParseFormulaOrRaise(const QString& AText, std::unique_ptr<ThxSpreadSheetCustomFormula>& AFormula)
{
  const QString S = hxSpreadSheetFormulaTextWithPrefix(AText.trimmed());
  ThxSpreadSheetFormulaParser AParser(AFormula->Controller() ? AFormula->Controller()->Host() : nullptr);
  if (!AParser.ParseFormula(S.isEmpty() ? QStringLiteral("=") : S, AFormula.get()) || AFormula->ErrorIndex() != 0) {
    const int AIndex = AFormula->ErrorIndex();
    AFormula.reset();
    throw EhxSpreadSheetError(shxErrorInvalidReference, {S, AIndex});
  }
}

bool hxSpreadSheetTryParseAreaReference(const QString& AText, ThxSpreadSheetCustomFormulaController* AController,
                                        ThxObject*& AView, TRect& AArea)
{
  const QString S = AText.trimmed();
  if (S.isEmpty()) return false;
  ThxSpreadSheetFakeFormula AFormula(AController);
  ThxSpreadSheetFormulaParser AParser(AController ? AController->Host() : nullptr);
  if (!AParser.ParseFormula(hxSpreadSheetFormulaTextWithPrefix(S), &AFormula) || AFormula.ErrorIndex() != 0) return false;
  auto* AToken = dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(AFormula.Tokens());
  if (!AToken || AToken->Next() || AToken->HasChildren()) return false;
  return AToken->GetArea(AView, AArea);
}

int ThxModifyFormulasHelper::GetBracketsBalance(const QString& AFormula)
{
  int ABalance = 0;
  for (QChar C : AFormula) {
    if (C == u'(') ++ABalance;
    else if (C == u')') --ABalance;
  }
  return ABalance;
}

bool hxSpreadSheetIsFormulaDelimiter(QChar AChar)
{
  static const FormatSettings AProcessSettings = hxGetUserFormatSettings();
  if (AChar == u'(' || AChar == u'{' || AChar == u'\r' || AChar == u'\n' || AChar == AProcessSettings.ListSeparator) return true;
  for (const QString& AText : hxSpreadSheetDefaultOperations)
    if (!AText.isEmpty() && AText.back() == AChar) return true;
  return false;
}
