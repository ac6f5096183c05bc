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
  ThxSpreadSheetFormulaToken* prev = FPrev;
  if (FOperation == opPercent) return prev != nullptr;
  const bool prevIsOperator = prev && prev->Priority() > 0;
  auto* prevOperation = prev && prev->ClassTag() == tctOperation ? static_cast<ThxSpreadSheetFormulaOperationToken*>(prev) : nullptr;
  if (FOperation == opSub && (!prev || prevIsOperator || (prevOperation && prevOperation->Operation() == opUminus)))
    FOperation = opUminus;
  else if (FOperation == opAdd && (!prev || prevIsOperator))
    FOperation = opUplus;
  return true;
}

void ThxSpreadSheetFormulaOperationToken::AddText(std::vector<QString>& AStack)
{
  const QString& text = FormatSettings().Operation(FOperation);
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
      AStack.push_back(text + R);
      break;
    }
    case opPercent: {
      QString R = Pop();
      AStack.push_back(R + text);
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
      L += text;
      L += R;
      // A union written with the list separator (as a workbook of another syntax wrote "~") is
      // put in parentheses, or a function would read its areas as arguments of their own.
      if (FOperation == opUnion && text.size() == 1 && text[0] == FormatSettings().ListSeparator()) L = u'(' + L + u')';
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
  char buffer[48];
  const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof(buffer), AValue, std::chars_format::fixed);
  if (end.ec != std::errc()) return false;
  const char* P = buffer;
  const char* const stop = end.ptr;
  if (P < stop && *P == '-') ++P;
  const char* point = std::find(P, stop, '.');
  const int integerDigits = (point - P == 1 && *P == '0') ? 0 : int(point - P);
  const int fractionDigits = point < stop ? int(stop - point - 1) : 0;
  if (integerDigits == 0 ? fractionDigits > 9 : integerDigits + fractionDigits > 9) return false;
  const qsizetype start = AText.size();
  AText.append(QLatin1StringView(buffer, qsizetype(stop - buffer)));
  if (point < stop) AText[start + qsizetype(point - buffer)] = ASettings.DecimalSeparator();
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
  QString text = L.Kind() == vkString ? L.StringValue() : QString();
  if (L.Kind() != vkString) {
    text.reserve(32);
    AppendConcatText(text, L, ASettings);
  }
  AppendConcatText(text, R, ASettings);
  return text;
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
        Variant result = AOperation == opAdd   ? VarAdd(L, R, ASettings.Data())
                          : AOperation == opSub ? VarSubtract(L, R, ASettings.Data())
                                                : VarMultiply(L, R, ASettings.Data());
        AErrorCode = CheckArithmetic(result);
        return result;
      }
      case opDiv: {
        if (!hxSpreadSheetConvertToNumeric(L, true, false, ASettings) || !hxSpreadSheetConvertToNumeric(R, true, false, ASettings)) {
          AErrorCode = ecValue;
          return Variant();
        }
        const double divisor = R.ToDouble();
        if (std::fabs(divisor) <= 4.9406564584124654e-324) {
          AErrorCode = ecDivByZero;
          return Variant();
        }
        Variant result(L.ToDouble() / divisor);
        AErrorCode = CheckArithmetic(result);
        return result;
      }
      case opPower: {
        if (!hxSpreadSheetConvertToNumeric(L, true, false, ASettings) || !hxSpreadSheetConvertToNumeric(R, true, false, ASettings)) {
          AErrorCode = ecValue;
          return Variant();
        }
        const double base = L.ToDouble(), exponent = R.ToDouble();
        if (base == 0 && exponent == 0) {
          AErrorCode = ecNUM;
          return Variant();
        }
        if (base == 0 && exponent < 0) {
          AErrorCode = ecDivByZero;
          return Variant();
        }
        Variant result(std::pow(base, exponent));
        AErrorCode = CheckArithmetic(result);
        return result;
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
  const VariantKind leftKind = L.Kind(), rightKind = R.Kind();
  if ((leftKind == vkDouble && (rightKind == vkDouble || rightKind == vkInt32)) ||
      (leftKind == vkInt32 && rightKind == vkDouble)) {
    const double A = leftKind == vkDouble ? L.DoubleValue() : double(L.Int32Value());
    const double B = rightKind == vkDouble ? R.DoubleValue() : double(R.Int32Value());
    double result;
    switch (AOperation) {
      case opAdd: result = A + B; break;
      case opSub: result = A - B; break;
      case opMul: result = A * B; break;
      // Comparisons of two numbers (NaN is left to the general rules, which refuse it).
      case opLT: return std::isnan(A) || std::isnan(B) ? ComputeValueCore(AOperation, L, R, AErrorCode, ASettings) : Variant(A < B);
      case opLE: return std::isnan(A) || std::isnan(B) ? ComputeValueCore(AOperation, L, R, AErrorCode, ASettings) : Variant(A <= B);
      case opEQ: return std::isnan(A) || std::isnan(B) ? ComputeValueCore(AOperation, L, R, AErrorCode, ASettings) : Variant(A == B);
      case opGE: return std::isnan(A) || std::isnan(B) ? ComputeValueCore(AOperation, L, R, AErrorCode, ASettings) : Variant(A >= B);
      case opGT: return std::isnan(A) || std::isnan(B) ? ComputeValueCore(AOperation, L, R, AErrorCode, ASettings) : Variant(A > B);
      case opNE: return std::isnan(A) || std::isnan(B) ? ComputeValueCore(AOperation, L, R, AErrorCode, ASettings) : Variant(A != B);
      default: return ComputeValueCore(AOperation, L, R, AErrorCode, ASettings);
    }
    if (!std::isfinite(result)) AErrorCode = ecNUM;
    return Variant(result);
  }
  return ComputeValueCore(AOperation, L, R, AErrorCode, ASettings);
}

// Takes the top token off the stack and reads its value for the anchor cell.
void PopOperand(ThxSpreadSheetFormulaResult& AResult, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AErrorCode = ecNone;
  bool canConvert;
  AValue = AResult.ExtractValue(canConvert);
  AErrorCode = AResult.ErrorCode();
  AResult.SetError(ecNone);
}

// The number a text operand reads as, kept for the next element whose operand is the same text.
class TConvertedText {
public:
  // A text operand becomes its number; False when it is a text that reads as no number. Other
  // operands are left to the operation.
  bool ReadAsNumber(Variant& AOperand, const ThxSpreadSheetFormatSettings& ASettings)
  {
    if (!AOperand.IsString()) return true;
    if (!FValid || FText != AOperand.StringValue()) {
      FText = AOperand.StringValue();
      FNumber = AOperand;
      try {
        FIsNumber = hxSpreadSheetConvertToNumeric(FNumber, true, false, ASettings);
      } catch (const EhxException&) {
        FIsNumber = false;  // as the operation reads a failed conversion
      }
      FValid = true;
    }
    if (FIsNumber) AOperand = FNumber;
    return FIsNumber;
  }

private:
  QString FText;
  Variant FNumber;
  bool FIsNumber = false;
  bool FValid = false;
};

bool IsArrayConstant(ThxSpreadSheetFormulaToken* AToken)
{
  // An array constant holds its elements as children; values and references hold none.
  return AToken->FirstChild() && dynamic_cast<ThxSpreadSheetFormulaArrayToken*>(AToken) != nullptr;
}

// An arithmetic operation: its operands are read as numbers.
bool ReadsNumbers(ThxSpreadSheetFormulaOperation AOperation)
{
  return AOperation == opAdd || AOperation == opSub || AOperation == opMul || AOperation == opDiv || AOperation == opPower ||
         AOperation == opUminus || AOperation == opPercent;
}

// An operand beside an array in a formula that is not calculated as an array: an area stands for
// the one cell it shares with the anchor's row or column (#VALUE! when it shares none), as it does
// beside a single value, and that value meets every element of the array.
struct TAnchoredOperand {
  bool Used = false;
  Variant Value;
  ThxSpreadSheetFormulaErrorCode Error = ecNone;

  void Read(ThxSpreadSheetFormulaToken* AToken, const ThxSpreadSheetCustomFormula* AOwner)
  {
    Used = true;
    const TPoint cell = AOwner ? TPoint(AOwner->AnchorColumn(), AOwner->AnchorRow()) : TPoint(0, 0);
    AToken->GetValueRelatedWithCell(cell, Value, Error);
  }

  // The element of the operand at a place of the result.
  void Get(ThxSpreadSheetFormulaToken* AToken, int ARow, int AColumn, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AError) const
  {
    if (!Used) {
      AToken->GetValueFromArray(ARow, AColumn, AValue, AError);
    } else {
      AValue = Value;
      AError = Error;
    }
  }
};

}  // namespace

void ThxSpreadSheetFormulaOperationToken::Calculate(ThxSpreadSheetFormulaResult& AResult)
{
  if (IsReferenceOperation(FOperation)) {
    CalculateReferenceOperation(AResult);
    return;
  }
  const int count = OperandCount();
  if (AResult.Count() < count) {
    AResult.SetError(ecValue);
    return;
  }
  const ThxSpreadSheetFormatSettings& ASettings = FormatSettings();
  ThxSpreadSheetFormulaToken* ARight = AResult.Items(AResult.Count() - 1);
  ThxSpreadSheetFormulaToken* ALeft = count == 2 ? AResult.Items(AResult.Count() - 2) : nullptr;
  const bool asArray = FOwner && (FOwner->IsArrayFormula() || FOwner->NeedCalculateParamsAsArray());
  const bool rightIsArray = IsArrayConstant(ARight);
  const bool leftIsArray = ALeft && IsArrayConstant(ALeft);
  const bool arrayWise = asArray || rightIsArray || leftIsArray;
  // Beside an array, the other operand of an arithmetic operation or a join is read for the
  // anchor (below, once the result is known to be an array); comparisons combine an area with the
  // array element by element.
  const bool anchorOther = arrayWise && !asArray && ALeft && (ReadsNumbers(FOperation) || FOperation == opConcat);
  const bool anchorLeft = anchorOther && !leftIsArray, anchorRight = anchorOther && !rightIsArray;
  ThxSpreadSheetFormulaTokenDimension ADimension;
  ADimension.SetDimension(1, 1);
  if (arrayWise) {
    ThxSpreadSheetFormulaErrorCode error = ecNone;
    ThxSpreadSheetFormulaTokenDimension D;
    D.SetDimension(1, 1);
    if (!anchorRight) D = ARight->GetDimension(error);
    if (error == ecNone && ALeft && !anchorLeft) {
      ThxSpreadSheetFormulaTokenDimension D2 = ALeft->GetDimension(error);
      D.SetDimension(std::max(D.RowCount, D2.RowCount), std::max(D.ColumnCount, D2.ColumnCount));
    }
    if (error == ecNone && D.Count() > hxSpreadSheetMaxArrayItems) error = ecNUM;
    if (error != ecNone) {
      AResult.SetError(error);
      return;
    }
    ADimension = D;
  }
  if (!arrayWise || ADimension.Count() == 1) {
    Variant R, L;
    ThxSpreadSheetFormulaErrorCode rightError, leftError = ecNone;
    PopOperand(AResult, R, rightError);
    if (count == 2) {
      if (rightError != ecNone) {
        bool owned;
        ThxSpreadSheetFormulaToken* T = AResult.ExtractValueToken(owned);
        if (owned) {
          T->FIsDestroyingByParent = true;
          delete T;
        }
      } else {
        PopOperand(AResult, L, leftError);
      }
    }
    ThxSpreadSheetFormulaErrorCode error = rightError != ecNone ? rightError : leftError;
    Variant value;
    if (error == ecNone) value = ComputeValue(FOperation, L, R, error, ASettings);
    if (error != ecNone) {
      AResult.AddTemporary(new ThxSpreadSheetFormulaErrorValueToken(error));
      AResult.SetError(error);
    } else {
      AResult.AddValue(value);
    }
    return;
  }
  // Element by element into a new array constant. An arithmetic operation reads its operands as
  // numbers each on its own: a text operand that repeats (a single cell over a range) is read
  // once, and a text that is no number makes #VALUE! as the operation would.
  TAnchoredOperand leftAnchored, rightAnchored;
  if (anchorLeft) leftAnchored.Read(ALeft, FOwner);
  if (anchorRight) rightAnchored.Read(ARight, FOwner);
  const bool numericOperands = ReadsNumbers(FOperation);
  TConvertedText leftText, rightText;
  auto* AArray = new ThxSpreadSheetFormulaArrayToken();
  AResult.AddTemporary(AArray);
  auto Fill = [&](bool AInPlace) {
    ThxSpreadSheetFormulaToken* holder = AArray->FirstChild();
    ThxSpreadSheetFormulaToken* last = nullptr;  // the new array's last element while it is built
    for (int row = 0; row < ADimension.RowCount; ++row) {
      if (row > 0) {
        if (!AInPlace) last = ThxSpreadSheetFormulaToken::AddChildAfter(AArray, last, new ThxSpreadSheetFormulaArrayRowSeparator());
        else holder = holder->Next();
      }
      for (int column = 0; column < ADimension.ColumnCount; ++column) {
        Variant R, L;
        ThxSpreadSheetFormulaErrorCode error = ecNone;
        rightAnchored.Get(ARight, row, column, R, error);
        if (error == ecNone && ALeft) leftAnchored.Get(ALeft, row, column, L, error);
        if (error == ecNone && numericOperands && !(rightText.ReadAsNumber(R, ASettings) && leftText.ReadAsNumber(L, ASettings)))
          error = ecValue;
        Variant value;
        if (error == ecNone) value = ComputeValue(FOperation, L, R, error, ASettings);
        ThxSpreadSheetFormulaToken* element = error != ecNone ? static_cast<ThxSpreadSheetFormulaToken*>(new ThxSpreadSheetFormulaErrorValueToken(error))
                                                                : new ThxSpreadSheetFormulaVariantToken(value);
        element->FOwner = FOwner;
        if (!AInPlace) {
          auto* newHolder = new ThxSpreadSheetFormulaToken();
          newHolder->FOwner = FOwner;
          ThxSpreadSheetFormulaToken::AddChild(newHolder, element);
          last = ThxSpreadSheetFormulaToken::AddChildAfter(AArray, last, newHolder);
        } else {
          ThxSpreadSheetFormulaToken* old = holder->FirstChild();
          ThxSpreadSheetFormulaToken::DestroyTokens(old);
          ThxSpreadSheetFormulaToken::AddChild(holder, element);
          holder = holder->Next();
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
  for (int I = 0; I < count; ++I) AResult.Delete(AResult.Count() - 2);
}

namespace {

// An absolute reference to AArea of AView, as reference operations give their result.
ThxSpreadSheetFormulaToken* NewAbsoluteAreaToken(ThxObject* AView, const TRect& AArea)
{
  auto Row = [](int AIndex) { return ThxSpreadSheetReference::Create(AIndex, -1, hxSpreadSheetMaxRowIndex); };
  auto Column = [](int AIndex) { return ThxSpreadSheetReference::Create(AIndex, -1, hxSpreadSheetMaxColumnIndex); };
  if (AArea.Left == AArea.Right && AArea.Top == AArea.Bottom)
    return new ThxSpreadSheetFormula3DReferenceToken(std::make_unique<ThxSpreadSheet3DReferenceLink>(AView), Row(AArea.Top),
                                                      Column(AArea.Left));
  return new ThxSpreadSheetFormula3DAreaReferenceToken(std::make_unique<ThxSpreadSheet3DReferenceLink>(AView),
                                                        std::make_unique<ThxSpreadSheet3DReferenceLink>(AView), Row(AArea.Top),
                                                        Column(AArea.Left), Row(AArea.Bottom), Column(AArea.Right));
}

}  // namespace

void ThxSpreadSheetFormulaOperationToken::CalculateReferenceOperation(ThxSpreadSheetFormulaResult& AResult)
{
  if (!AResult.Validate()) return;
  if (AResult.Count() < 2) {
    AResult.SetError(ecRefErr);
    return;
  }
  bool rightOwned, leftOwned;
  ThxSpreadSheetFormulaToken* rightToken = AResult.ExtractValueToken(rightOwned);
  std::unique_ptr<ThxSpreadSheetFormulaToken> rightHolder(rightOwned ? rightToken : nullptr);
  ThxSpreadSheetFormulaToken* leftToken = AResult.ExtractValueToken(leftOwned);
  std::unique_ptr<ThxSpreadSheetFormulaToken> leftHolder(leftOwned ? leftToken : nullptr);
  if (rightHolder) rightHolder->FIsDestroyingByParent = true;
  if (leftHolder) leftHolder->FIsDestroyingByParent = true;
  if (FOperation == opUnion) {
    CalculateUnion(AResult, leftToken, rightToken);
    return;
  }
  auto* right = dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(rightToken);
  auto* left = dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(leftToken);
  ThxObject* leftView = nullptr;
  ThxObject* rightView = nullptr;
  TRect A, B;
  if (!right || !left || !left->GetArea(leftView, A) || !right->GetArea(rightView, B)) {
    AResult.SetError(ecRefErr);
    return;
  }
  hxSpreadSheetNormalizeArea(A, A);
  hxSpreadSheetNormalizeArea(B, B);
  ThxObject* view = leftView ? leftView : (rightView ? rightView : (FOwner ? FOwner->View() : nullptr));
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
  AResult.AddTemporary(NewAbsoluteAreaToken(view, R));
}

void ThxSpreadSheetFormulaOperationToken::CalculateUnion(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* ALeft,
                                                         ThxSpreadSheetFormulaToken* ARight)
{
  // A union keeps its areas apart, as a list that functions read area by area: A1~A3 holds two
  // cells, not the three of the rectangle around them, and a cell in both areas counts twice.
  auto list = std::make_unique<ThxSpreadSheetListToken>();
  ThxSpreadSheetFormulaToken* last = nullptr;
  ThxObject* ownView = FOwner ? FOwner->View() : nullptr;
  auto addReference = [&](ThxSpreadSheetFormulaToken* AToken) {
    auto* reference = dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(AToken);
    ThxObject* view = nullptr;
    TRect area;
    if (!reference || !reference->GetArea(view, area)) return false;
    hxSpreadSheetNormalizeArea(area, area);
    if (!view) view = ownView;
    auto* holder = new ThxSpreadSheetFormulaToken();
    ThxSpreadSheetFormulaToken::AddChild(holder, NewAbsoluteAreaToken(view, area));
    last = ThxSpreadSheetFormulaToken::AddChildAfter(list.get(), last, holder);
    return true;
  };
  // An operand is a reference or the list of an inner union (or of "(A1,B2)"), whose items are
  // references.
  auto addOperand = [&](ThxSpreadSheetFormulaToken* AToken) {
    if (AToken && hxSpreadSheetIsExactly<ThxSpreadSheetListToken>(*AToken)) {
      for (ThxSpreadSheetFormulaToken* item = AToken->FirstChild(); item; item = item->Next()) {
        ThxSpreadSheetFormulaToken* chain = item->FirstChild();
        if (!chain || chain->Next() || !addReference(chain)) return false;
      }
      return true;
    }
    return addReference(AToken);
  };
  if (!addOperand(ALeft) || !addOperand(ARight)) {
    AResult.SetError(ecRefErr);
    return;
  }
  AResult.AddTemporary(list.release());
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaOperationToken::NewCopy() const
{
  return hxSpreadSheetIsExactly<ThxSpreadSheetFormulaOperationToken>(*this) ? new ThxSpreadSheetFormulaOperationToken(FOperation) : nullptr;
}

bool ThxSpreadSheetFormulaOperationToken::SameContent(const ThxSpreadSheetFormulaToken& AOther) const
{
  return FOperation == static_cast<const ThxSpreadSheetFormulaOperationToken&>(AOther).FOperation;
}
