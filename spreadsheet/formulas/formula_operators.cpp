// The operator token: priorities, unary detection, printing and evaluation (scalar and array-wise).
//
// Precedence follows the files of other spreadsheet programs: the reference operators bind
// tightest, then unary plus and minus, power, multiplication and division, addition and
// subtraction, concatenation, and the comparisons last; all binary operators are
// left-associative.
#include "spreadsheet/formulas/formula_operators.h"
#include "spreadsheet/formulas/formula.h"
#include "spreadsheet/formulas/formula_reference_tokens.h"
#include "spreadsheet/formulas/formula_function_token.h"

#include <algorithm>
#include <charconv>
#include <cmath>

int ThxSpreadSheetFormulaOperationToken::Priority() const
{
  switch (FOperation) {
    case opLT:
    case opLE:
    case opEQ:
    case opGE:
    case opGT:
    case opNE:
      return 1;
    case opConcat:
      return 2;
    case opAdd:
    case opSub:
      return 3;
    case opMul:
    case opDiv:
      return 4;
    case opPower:
      return 5;
    case opUplus:
    case opUminus:
      return 6;
    case opUnion:
      return 7;
    case opIsect:
      return 8;
    case opRange:
      return 9;
    default:
      return -1;
  }
}

int ThxSpreadSheetFormulaOperationToken::OperandCount() const
{
  return (FOperation == opUplus || FOperation == opUminus || FOperation == opPercent || FOperation == opParen) ? 1 : 2;
}

bool ThxSpreadSheetFormulaOperationToken::CheckNeighbors()
{
  ThxSpreadSheetFormulaToken* APrev = FPrev;
  if (FOperation == opPercent) return APrev != nullptr;
  const bool APrevIsOperator = APrev && APrev->Priority() > 0;
  auto* APrevOperation = dynamic_cast<ThxSpreadSheetFormulaOperationToken*>(APrev);
  if (FOperation == opSub && (!APrev || APrevIsOperator || (APrevOperation && APrevOperation->Operation() == opUminus)))
    FOperation = opUminus;
  else if (FOperation == opAdd && (!APrev || APrevIsOperator))
    FOperation = opUplus;
  return true;
}

void ThxSpreadSheetFormulaOperationToken::AddText(std::vector<QString>& AStack)
{
  const QString& AText = FormatSettings().Operation(FOperation);
  auto Pop = [&AStack]() {
    if (AStack.empty()) return QString();
    QString S = std::move(AStack.back());
    AStack.pop_back();
    return S;
  };
  switch (FOperation) {
    case opUplus:
    case opUminus: {
      QString R = Pop();
      AStack.push_back(AText + R);
      break;
    }
    case opPercent: {
      QString R = Pop();
      AStack.push_back(R + AText);
      break;
    }
    case opParen: {
      QString R = Pop();
      AStack.push_back(u'(' + R + u')');
      break;
    }
    default: {
      QString R = Pop();
      QString L = Pop();
      L += AText;
      L += R;
      AStack.push_back(std::move(L));
      break;
    }
  }
}

namespace {

bool IsReferenceOperation(ThxSpreadSheetFormulaOperation AOperation)
{
  return AOperation == opIsect || AOperation == opUnion || AOperation == opRange;
}

// The arithmetic faults of a computed value as error codes.
ThxSpreadSheetFormulaErrorCode CheckArithmetic(const Variant& AValue)
{
  if (AValue.IsFloat() && !std::isfinite(AValue.DoubleValue())) return ecNUM;
  return ecNone;
}

// Appends the General text of a double when its shortest exact text is short: at most 9
// significant digits between 1E-4 and 1E9, which General shows unrounded; False (nothing
// appended) for any other value.
bool TryAppendShortGeneralText(double AValue, const ThxSpreadSheetFormatSettings& ASettings, QString& AText)
{
  const double X = std::fabs(AValue);
  if (!(X >= 1E-4 && X < 1E9)) return false;
  char ABuffer[48];
  const std::to_chars_result AEnd = std::to_chars(ABuffer, ABuffer + sizeof(ABuffer), AValue, std::chars_format::fixed);
  if (AEnd.ec != std::errc()) return false;
  const char* P = ABuffer;
  const char* const AStop = AEnd.ptr;
  if (P < AStop && *P == '-') ++P;
  const char* APoint = std::find(P, AStop, '.');
  const int AIntegerDigits = (APoint - P == 1 && *P == '0') ? 0 : int(APoint - P);
  const int AFractionDigits = APoint < AStop ? int(AStop - APoint - 1) : 0;
  if (AIntegerDigits == 0 ? AFractionDigits > 9 : AIntegerDigits + AFractionDigits > 9) return false;
  const qsizetype AStart = AText.size();
  AText.append(QLatin1StringView(ABuffer, qsizetype(AStop - ABuffer)));
  if (APoint < AStop) AText[AStart + qsizetype(APoint - ABuffer)] = ASettings.DecimalSeparator();
  return true;
}

// Appends an operand of "&" as text.
void AppendConcatText(QString& AText, const Variant& AValue, const ThxSpreadSheetFormatSettings& ASettings)
{
  if (AValue.Kind() == vkDouble) {
    if (TryAppendShortGeneralText(AValue.DoubleValue(), ASettings, AText)) return;
  } else if (AValue.Kind() == vkString) {
    AText += AValue.StringValue();
    return;
  }
  AText += hxSpreadSheetValueToConcatText(AValue, ASettings);
}

// The text of "&": both operands written into one text.
QString ConcatValues(const Variant& L, const Variant& R, const ThxSpreadSheetFormatSettings& ASettings)
{
  // A text operand on the left is shared, not copied, until the right one is appended.
  QString AText = L.Kind() == vkString ? L.StringValue() : QString();
  if (L.Kind() != vkString) {
    AText.reserve(32);
    AppendConcatText(AText, L, ASettings);
  }
  AppendConcatText(AText, R, ASettings);
  return AText;
}

// The value of an operation from operands of any kind.
Variant ComputeValueCore(ThxSpreadSheetFormulaOperation AOperation, Variant L, Variant R, ThxSpreadSheetFormulaErrorCode& AErrorCode,
                         const ThxSpreadSheetFormatSettings& ASettings)
{
  AErrorCode = ecNone;
  try {
    switch (AOperation) {
      case opAdd:
      case opSub:
      case opMul: {
        if (L.IsEmptyOrNull() && R.IsEmptyOrNull()) return Variant(0);
        if (!hxSpreadSheetConvertToNumeric(L, true, false, ASettings) || !hxSpreadSheetConvertToNumeric(R, true, false, ASettings)) {
          AErrorCode = ecValue;
          return Variant();
        }
        Variant AResult = AOperation == opAdd   ? VarAdd(L, R, ASettings.Data())
                          : AOperation == opSub ? VarSubtract(L, R, ASettings.Data())
                                                : VarMultiply(L, R, ASettings.Data());
        AErrorCode = CheckArithmetic(AResult);
        return AResult;
      }
      case opDiv: {
        if (!hxSpreadSheetConvertToNumeric(L, true, false, ASettings) || !hxSpreadSheetConvertToNumeric(R, true, false, ASettings)) {
          AErrorCode = ecValue;
          return Variant();
        }
        const double ADivisor = R.ToDouble();
        if (std::fabs(ADivisor) <= 4.9406564584124654e-324) {
          AErrorCode = ecDivByZero;
          return Variant();
        }
        Variant AResult(L.ToDouble() / ADivisor);
        AErrorCode = CheckArithmetic(AResult);
        return AResult;
      }
      case opPower: {
        if (!hxSpreadSheetConvertToNumeric(L, true, false, ASettings) || !hxSpreadSheetConvertToNumeric(R, true, false, ASettings)) {
          AErrorCode = ecValue;
          return Variant();
        }
        const double ABase = L.ToDouble(), AExponent = R.ToDouble();
        if (ABase == 0 && AExponent == 0) {
          AErrorCode = ecNUM;
          return Variant();
        }
        if (ABase == 0 && AExponent < 0) {
          AErrorCode = ecDivByZero;
          return Variant();
        }
        Variant AResult(std::pow(ABase, AExponent));
        AErrorCode = CheckArithmetic(AResult);
        return AResult;
      }
      case opConcat:
        return Variant(ConcatValues(L, R, ASettings));
      case opUplus:
        return R;
      case opUminus: {
        if (!hxSpreadSheetConvertToNumeric(R, true, false, ASettings)) {
          AErrorCode = ecValue;
          return Variant();
        }
        return VarNegate(R, ASettings.Data());
      }
      case opPercent: {
        if (!hxSpreadSheetConvertToNumeric(R, true, false, ASettings)) {
          AErrorCode = ecValue;
          return Variant();
        }
        return Variant(R.ToDouble() / 100.0);
      }
      case opParen:
        return R;
      case opLT:
      case opLE:
      case opEQ:
      case opGE:
      case opGT:
      case opNE: {
        const int C = hxSpreadSheetVarCompare(L, R, false);
        switch (AOperation) {
          case opLT: return Variant(C < 0);
          case opLE: return Variant(C < 1);
          case opEQ: return Variant(C == 0);
          case opGE: return Variant(C >= 0);
          case opGT: return Variant(C > 0);
          default: return Variant(C != 0);
        }
      }
      default:
        AErrorCode = ecValue;
        return Variant();
    }
  } catch (const EhxException&) {
    AErrorCode = ecValue;
    return Variant();
  }
}

// The value of an operation from its operands (L ignored for unary operations).
Variant ComputeValue(ThxSpreadSheetFormulaOperation AOperation, const Variant& L, const Variant& R,
                     ThxSpreadSheetFormulaErrorCode& AErrorCode, const ThxSpreadSheetFormatSettings& ASettings)
{
  AErrorCode = ecNone;
  // Two plain numbers, at least one of them a double: the common case, without conversions
  // (two integers keep the integer rules of the variant type).
  const VariantKind ALeftKind = L.Kind(), ARightKind = R.Kind();
  if ((ALeftKind == vkDouble && (ARightKind == vkDouble || ARightKind == vkInt32)) ||
      (ALeftKind == vkInt32 && ARightKind == vkDouble)) {
    const double A = ALeftKind == vkDouble ? L.DoubleValue() : double(L.Int32Value());
    const double B = ARightKind == vkDouble ? R.DoubleValue() : double(R.Int32Value());
    double AResult;
    switch (AOperation) {
      case opAdd: AResult = A + B; break;
      case opSub: AResult = A - B; break;
      case opMul: AResult = A * B; break;
      // Comparisons of two numbers (NaN is left to the general rules, which refuse it).
      case opLT: return std::isnan(A) || std::isnan(B) ? ComputeValueCore(AOperation, L, R, AErrorCode, ASettings) : Variant(A < B);
      case opLE: return std::isnan(A) || std::isnan(B) ? ComputeValueCore(AOperation, L, R, AErrorCode, ASettings) : Variant(A <= B);
      case opEQ: return std::isnan(A) || std::isnan(B) ? ComputeValueCore(AOperation, L, R, AErrorCode, ASettings) : Variant(A == B);
      case opGE: return std::isnan(A) || std::isnan(B) ? ComputeValueCore(AOperation, L, R, AErrorCode, ASettings) : Variant(A >= B);
      case opGT: return std::isnan(A) || std::isnan(B) ? ComputeValueCore(AOperation, L, R, AErrorCode, ASettings) : Variant(A > B);
      case opNE: return std::isnan(A) || std::isnan(B) ? ComputeValueCore(AOperation, L, R, AErrorCode, ASettings) : Variant(A != B);
      default: return ComputeValueCore(AOperation, L, R, AErrorCode, ASettings);
    }
    if (!std::isfinite(AResult)) AErrorCode = ecNUM;
    return Variant(AResult);
  }
  return ComputeValueCore(AOperation, L, R, AErrorCode, ASettings);
}

// Takes the top token off the stack and reads its value for the anchor cell.
void PopOperand(ThxSpreadSheetFormulaResult& AResult, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AErrorCode = ecNone;
  bool ACanConvert;
  AValue = AResult.ExtractValue(ACanConvert);
  AErrorCode = AResult.ErrorCode();
  AResult.SetError(ecNone);
}

bool IsArrayConstant(ThxSpreadSheetFormulaToken* AToken)
{
  // An array constant holds its elements as children; values and references hold none.
  return AToken->FirstChild() && dynamic_cast<ThxSpreadSheetFormulaArrayToken*>(AToken) != nullptr;
}

}  // namespace

void ThxSpreadSheetFormulaOperationToken::Calculate(ThxSpreadSheetFormulaResult& AResult)
{
  if (IsReferenceOperation(FOperation)) {
    CalculateReferenceOperation(AResult);
    return;
  }
  const int ACount = OperandCount();
  if (AResult.Count() < ACount) {
    AResult.SetError(ecValue);
    return;
  }
  const ThxSpreadSheetFormatSettings& ASettings = FormatSettings();
  ThxSpreadSheetFormulaToken* ARight = AResult.Items(AResult.Count() - 1);
  ThxSpreadSheetFormulaToken* ALeft = ACount == 2 ? AResult.Items(AResult.Count() - 2) : nullptr;
  const bool AArrayWise = (FOwner && (FOwner->IsArrayFormula() || FOwner->NeedCalculateParamsAsArray())) ||
                          IsArrayConstant(ARight) || (ALeft && IsArrayConstant(ALeft));
  ThxSpreadSheetFormulaTokenDimension ADimension;
  ADimension.SetDimension(1, 1);
  if (AArrayWise) {
    ThxSpreadSheetFormulaErrorCode AError = ecNone;
    ThxSpreadSheetFormulaTokenDimension D = ARight->GetDimension(AError);
    if (AError == ecNone && ALeft) {
      ThxSpreadSheetFormulaTokenDimension D2 = ALeft->GetDimension(AError);
      D.SetDimension(std::max(D.RowCount, D2.RowCount), std::max(D.ColumnCount, D2.ColumnCount));
    }
    if (AError != ecNone) {
      AResult.SetError(AError);
      return;
    }
    ADimension = D;
  }
  if (!AArrayWise || ADimension.Count() == 1) {
    Variant R, L;
    ThxSpreadSheetFormulaErrorCode ARightError, ALeftError = ecNone;
    PopOperand(AResult, R, ARightError);
    if (ACount == 2) {
      if (ARightError != ecNone) {
        bool AOwned;
        ThxSpreadSheetFormulaToken* T = AResult.ExtractValueToken(AOwned);
        if (AOwned) {
          T->FIsDestroyingByParent = true;
          delete T;
        }
      } else {
        PopOperand(AResult, L, ALeftError);
      }
    }
    ThxSpreadSheetFormulaErrorCode AError = ARightError != ecNone ? ARightError : ALeftError;
    Variant AValue;
    if (AError == ecNone) AValue = ComputeValue(FOperation, L, R, AError, ASettings);
    if (AError != ecNone) {
      AResult.AddTemporary(new ThxSpreadSheetFormulaErrorValueToken(AError));
      AResult.SetError(AError);
    } else {
      AResult.AddValue(AValue);
    }
    return;
  }
  // Element by element into a new array constant.
  auto* AArray = new ThxSpreadSheetFormulaArrayToken();
  AResult.AddTemporary(AArray);
  auto Fill = [&](bool AInPlace) {
    ThxSpreadSheetFormulaToken* AHolder = AArray->FirstChild();
    for (int ARow = 0; ARow < ADimension.RowCount; ++ARow) {
      if (ARow > 0) {
        if (!AInPlace) ThxSpreadSheetFormulaToken::AddChild(AArray, new ThxSpreadSheetFormulaArrayRowSeparator());
        else AHolder = AHolder->Next();
      }
      for (int AColumn = 0; AColumn < ADimension.ColumnCount; ++AColumn) {
        Variant R, L;
        ThxSpreadSheetFormulaErrorCode AError = ecNone;
        ARight->GetValueFromArray(ARow, AColumn, R, AError);
        if (AError == ecNone && ALeft) ALeft->GetValueFromArray(ARow, AColumn, L, AError);
        Variant AValue;
        if (AError == ecNone) AValue = ComputeValue(FOperation, L, R, AError, ASettings);
        ThxSpreadSheetFormulaToken* AElement = AError != ecNone ? static_cast<ThxSpreadSheetFormulaToken*>(new ThxSpreadSheetFormulaErrorValueToken(AError))
                                                                : new ThxSpreadSheetFormulaVariantToken(AValue);
        AElement->FOwner = FOwner;
        if (!AInPlace) {
          auto* ANewHolder = new ThxSpreadSheetFormulaToken();
          ANewHolder->FOwner = FOwner;
          ThxSpreadSheetFormulaToken::AddChild(ANewHolder, AElement);
          ThxSpreadSheetFormulaToken::AddChild(AArray, ANewHolder);
        } else {
          ThxSpreadSheetFormulaToken* AOld = AHolder->FirstChild();
          ThxSpreadSheetFormulaToken::DestroyTokens(AOld);
          ThxSpreadSheetFormulaToken::AddChild(AHolder, AElement);
          AHolder = AHolder->Next();
        }
        AResult.SetError(ecNone);
      }
    }
    AArray->ResetDimension();
  };
  Fill(false);
  if (AArray->IsDirty()) {
    AArray->SetIsDirty(false);
    Fill(true);
  }
  // The operands below the new array leave the stack.
  for (int I = 0; I < ACount; ++I) AResult.Delete(AResult.Count() - 2);
}

void ThxSpreadSheetFormulaOperationToken::CalculateReferenceOperation(ThxSpreadSheetFormulaResult& AResult)
{
  if (!AResult.Validate()) return;
  if (AResult.Count() < 2) {
    AResult.SetError(ecRefErr);
    return;
  }
  bool ARightOwned, ALeftOwned;
  ThxSpreadSheetFormulaToken* ARightToken = AResult.ExtractValueToken(ARightOwned);
  std::unique_ptr<ThxSpreadSheetFormulaToken> ARightHolder(ARightOwned ? ARightToken : nullptr);
  ThxSpreadSheetFormulaToken* ALeftToken = AResult.ExtractValueToken(ALeftOwned);
  std::unique_ptr<ThxSpreadSheetFormulaToken> ALeftHolder(ALeftOwned ? ALeftToken : nullptr);
  if (ARightHolder) ARightHolder->FIsDestroyingByParent = true;
  if (ALeftHolder) ALeftHolder->FIsDestroyingByParent = true;
  auto* ARight = dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(ARightToken);
  auto* ALeft = dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(ALeftToken);
  ThxObject* ALeftView = nullptr;
  ThxObject* ARightView = nullptr;
  TRect A, B;
  if (!ARight || !ALeft || !ALeft->GetArea(ALeftView, A) || !ARight->GetArea(ARightView, B)) {
    AResult.SetError(ecRefErr);
    return;
  }
  hxSpreadSheetNormalizeArea(A, A);
  hxSpreadSheetNormalizeArea(B, B);
  ThxObject* AView = ALeftView ? ALeftView : (ARightView ? ARightView : (FOwner ? FOwner->View() : nullptr));
  TRect R;
  switch (FOperation) {
    case opIsect:
      R = hxSpreadSheetMakeArea(std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
                                std::min(A.Bottom, B.Bottom));
      if (R.Right < R.Left || R.Bottom < R.Top) {
        AResult.SetError(ecNull);
        return;
      }
      break;
    case opUnion:
      R = hxSpreadSheetMakeArea(std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
                                std::max(A.Bottom, B.Bottom));
      break;
    default:
      R = hxSpreadSheetMakeArea(A.Left, A.Top, B.Right, B.Bottom);
      break;
  }
  auto Row = [](int AIndex) { return ThxSpreadSheetReference::Create(AIndex, -1, hxSpreadSheetMaxRowIndex); };
  auto Column = [](int AIndex) { return ThxSpreadSheetReference::Create(AIndex, -1, hxSpreadSheetMaxColumnIndex); };
  ThxSpreadSheetFormulaToken* AToken;
  if (R.Left == R.Right && R.Top == R.Bottom)
    AToken = new ThxSpreadSheetFormula3DReferenceToken(std::make_unique<ThxSpreadSheet3DReferenceLink>(AView), Row(R.Top),
                                                       Column(R.Left));
  else
    AToken = new ThxSpreadSheetFormula3DAreaReferenceToken(std::make_unique<ThxSpreadSheet3DReferenceLink>(AView),
                                                           std::make_unique<ThxSpreadSheet3DReferenceLink>(AView), Row(R.Top),
                                                           Column(R.Left), Row(R.Bottom), Column(R.Right));
  AResult.AddTemporary(AToken);
}
