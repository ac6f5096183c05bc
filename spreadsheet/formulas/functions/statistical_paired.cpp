// The functions that walk two or more arrays position by position: correlation, covariance and
// regression over the complete pairs, and the array sums SUMPRODUCT, SUMX2MY2, SUMX2PY2 and
// SUMXMY2.
#include "spreadsheet/formulas/functions/statistical_aggregates.h"

#include "spreadsheet/formulas/functions/function_arguments.h"

#include <cmath>
#include <optional>

using namespace hxArguments;

namespace {

// An argument with its shape.
struct TArray {
  ThxArgumentToken Argument;
  // Stays at its default when Error is set, so test Error before using it.
  ThxSpreadSheetFormulaTokenDimension Dimension;
  ThxSpreadSheetFormulaErrorCode Error = ecNone;
};

// Reports failure through Error and leaves the reply to the caller: PairedSums turns every failure
// into ecNA, while SUMPRODUCT and PairSum hand Error on as it is. AMissing is the code used when
// evaluation succeeds but yields no token.
TArray ReadArray(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                 ThxSpreadSheetFormulaErrorCode AMissing, bool AAsArray = false)
{
  TArray A;
  A.Argument = hxEvaluateArrayArgument(AResult, AParams, AIndex, AAsArray);
  if (A.Argument.Error != ecNone)
    A.Error = A.Argument.Error;
  else if (!A.Argument.Token)
    A.Error = AMissing;
  else
    A.Dimension = A.Argument.Token->GetDimension(A.Error);
  return A;
}

// The sums over the complete pairs of two arrays (y the first, x the second).
struct TPairedSums {
  // Sxx, Syy and Sxy are sums of products of deviations from the means, not of raw values. For x =
  // 1, 2, 3 and y = 2, 4, 6 they are 2, 8 and 4.
  long double N = 0, MeanX = 0, MeanY = 0, Sxx = 0, Syy = 0, Sxy = 0;
};

// Reads the complete numeric pairs of arguments AFirst and AFirst + 1; false with the error set.
bool PairedSums(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AFirst, int AMinimumCount,
                TPairedSums& S)
{
  TArray Y = ReadArray(AResult, AParams, AFirst, ecNA);
  TArray X;
  // When Y failed, X is not evaluated and keeps Error at ecNone, so the test below has to look at
  // both.
  if (Y.Error == ecNone) X = ReadArray(AResult, AParams, AFirst + 1, ecNA);
  // The shapes must agree in rows and columns; a 1×3 row against a 3×1 column gives ecNA here,
  // although PairSum would accept it.
  if (Y.Error != ecNone || X.Error != ecNone || !(Y.Dimension == X.Dimension)) {
    AResult.SetError(ecNA);
    return false;
  }
  // Only areas and array constants give items; a single cell gives none.
  auto Items = [](ThxSpreadSheetFormulaToken* T) {
    return dynamic_cast<ThxSpreadSheetFormulaAreaReferenceToken*>(T) || dynamic_cast<ThxSpreadSheetFormulaArrayToken*>(T);
  };
  // Without items the pair list stays empty, which ends in ecDivByZero below, since every minimum
  // passed in is at least 0.
  const bool hasItems = Items(Y.Argument.Token) && Items(X.Argument.Token);
  std::vector<std::pair<long double, long double>> pairs;
  if (hasItems)
    for (int R = 0; R < Y.Dimension.RowCount; ++R)
      for (int C = 0; C < Y.Dimension.ColumnCount; ++C) {
        Variant VY, VX;
        ThxSpreadSheetFormulaErrorCode EY = ecNone, EX = ecNone;
        Y.Argument.Token->GetValueAsArrayItem(R, C, VY, EY);
        X.Argument.Token->GetValueAsArrayItem(R, C, VX, EX);
        // A position counts only if both sides are plain numbers; otherwise both values are
        // dropped, which keeps the remaining pairs aligned. Errors inside the items are skipped as
        // well, not returned.
        if (EY == ecNone && EX == ecNone && IsPlainNumber(VY) && IsPlainNumber(VX))
          pairs.emplace_back(VX.ToDouble(), VY.ToDouble());
      }
  // The count must exceed AMinimumCount, so a minimum of 1 demands two pairs. This also guarantees
  // that N is at least 1 for the divisions that follow.
  if (int(pairs.size()) <= AMinimumCount) {
    AResult.SetError(ecDivByZero);
    return false;
  }
  S.N = static_cast<long double>(pairs.size());
  for (const auto& [XV, YV] : pairs) {
    S.MeanX += XV;
    S.MeanY += YV;
  }
  S.MeanX /= S.N;
  S.MeanY /= S.N;
  // The deviations need the finished means, hence the second pass. Working from deviations loses
  // fewer digits than subtracting large raw sums.
  for (const auto& [XV, YV] : pairs) {
    S.Sxx += (XV - S.MeanX) * (XV - S.MeanX);
    S.Syy += (YV - S.MeanY) * (YV - S.MeanY);
    S.Sxy += (XV - S.MeanX) * (YV - S.MeanY);
  }
  return true;
}

enum TPairedFunction { pfCovarianceP, pfCovarianceS, pfPearson, pfRsq, pfSlope, pfIntercept, pfSteyx };

// Each function is reduced to a quotient N / D, so the single zero test on D covers them all
// before the second switch shapes the result.
void Paired(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, TPairedFunction AFunction)
{
  // pfSteyx needs three pairs because it divides by N − 2. Both covariances accept one pair here;
  // for pfCovarianceS that makes D = 0 and so ecDivByZero.
  const int minimum = AFunction == pfSteyx ? 2 : (AFunction == pfCovarianceP || AFunction == pfCovarianceS ? 0 : 1);
  TPairedSums S;
  if (!PairedSums(AResult, AParams, 0, minimum, S)) return;
  long double N = 0, D = 0;
  switch (AFunction) {
    case pfCovarianceP: N = S.Sxy; D = S.N; break;
    case pfCovarianceS: N = S.Sxy; D = S.N - 1; break;
    case pfPearson:
    // With the sums 2, 8 and 4 from x = 1, 2, 3 and y = 2, 4, 6 this is 4 / √16 = 1. D is zero
    // when either side is constant.
    case pfRsq: N = S.Sxy; D = std::sqrt(S.Syy * S.Sxx); break;
    case pfSlope:
    case pfIntercept: N = S.Sxy; D = S.Sxx; break;
    // This is (Syy − Sxy² / Sxx) / (N − 2) with both parts multiplied by Sxx, so constant x values
    // show up as D = 0 instead of an earlier division by zero.
    case pfSteyx: N = S.Syy * S.Sxx - S.Sxy * S.Sxy; D = (S.N - 2) * S.Sxx; break;
  }
  if (D == 0) {
    AResult.SetError(ecDivByZero);
    return;
  }
  switch (AFunction) {
    case pfRsq: PushNumber(AResult, (N / D) * (N / D)); break;
    case pfIntercept: PushNumber(AResult, S.MeanY - (N / D) * S.MeanX); break;
    // Rounding may leave a slightly negative remainder for a perfect fit.
    case pfSteyx: PushNumber(AResult, std::sqrt(std::max(0.0L, N / D))); break;
    default: PushNumber(AResult, N / D); break;
  }
}

}  // namespace

void hxSpreadSheetFnCOVARIANCE_P(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Paired(AResult, AParams, pfCovarianceP);
}

void hxSpreadSheetFnCOVARIANCE_S(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Paired(AResult, AParams, pfCovarianceS);
}

void hxSpreadSheetFnPEARSON(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Paired(AResult, AParams, pfPearson);
}

// Shares pfPearson, so a change to that case alters PEARSON and CORREL together.
void hxSpreadSheetFnCORREL(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Paired(AResult, AParams, pfPearson);
}

void hxSpreadSheetFnRSQ(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Paired(AResult, AParams, pfRsq);
}

void hxSpreadSheetFnSLOPE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Paired(AResult, AParams, pfSlope);
}

void hxSpreadSheetFnINTERCEPT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Paired(AResult, AParams, pfIntercept);
}

void hxSpreadSheetFnSTEYX(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Paired(AResult, AParams, pfSteyx);
}

// The point x comes first, so the y and x arrays are arguments 1 and 2. With y = 2, 4, 6 and x =
// 1, 2, 3 the slope is 2 and the intercept 0, and a point of 5 gives 10.
void hxSpreadSheetFnFORECAST(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  long double x;
  if (!ReadNumber(AResult, AParams, 0, x)) return;
  TPairedSums S;
  if (!PairedSums(AResult, AParams, 1, 1, S)) return;
  if (S.Sxx == 0) {
    AResult.SetError(ecDivByZero);
    return;
  }
  const long double B = S.Sxy / S.Sxx;
  PushNumber(AResult, (S.MeanY - B * S.MeanX) + B * x);
}

void hxSpreadSheetFnSUMPRODUCT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const int count = ThxSpreadSheetFormulaResult::GetParamsCount(AParams);
  if (count == 0) {
    AResult.SetError(ecValue);
    return;
  }
  std::vector<TArray> arrays;
  for (int I = 0; I < count; ++I) {
    // Its arguments are arrays: expressions over ranges are evaluated item by item.
    arrays.push_back(ReadArray(AResult, AParams, I, ecValue, true));
    if (arrays.back().Error != ecNone) {
      AResult.SetError(arrays.back().Error);
      return;
    }
    // Comparing with the first array is enough to make all shapes equal, which lets one row and
    // column pair address every array below.
    if (!(arrays.back().Dimension == arrays.front().Dimension)) {
      AResult.SetError(ecValue);
      return;
    }
  }
  const bool A1904 = AResult.FormatSettings().DateTimeSystem() == dts1904;
  const ThxSpreadSheetFormulaTokenDimension D = arrays.front().Dimension;
  long double sum = 0;
  bool anyNumeric = false;
  // Columns form the outer loop, so of two items holding errors the one in the earlier column is
  // met first, even if its row is lower down.
  for (int C = 0; C < D.ColumnCount; ++C)
    for (int R = 0; R < D.RowCount; ++R) {
      long double product = 1;
      bool numeric = true;
      for (size_t I = 0; I < arrays.size() && product != 0; ++I) {
        Variant V;
        ThxSpreadSheetFormulaErrorCode E = ecNone;
        ThxSpreadSheetFormulaToken* T = arrays[I].Argument.Token;
        T->GetValueAsArrayItem(R, C, V, E);
        if (E != ecNone) {
          AResult.SetError(E);
          return;
        }
        if (V.IsDate()) {
          double serial = V.ToDouble();
          // Outside the 1904 system, day number 60 becomes 59 while 61 stays 61. That leaves 60
          // for 29 February 1900, which the 1900 date system counts although the day never
          // existed.
          if (serial <= 60 && !A1904) serial -= 1;
          product *= serial;
        } else if (V.IsNumber())
          product *= V.ToDouble();
        else if (V.IsBoolean() && dynamic_cast<ThxSpreadSheetFormulaArrayToken*>(T))
          product *= V.BooleanValue() ? 1 : 0;
        else {
          // The zero product ends the loop over the arrays and adds nothing to the sum, while the
          // cleared flag keeps this position from counting as numeric.
          product = 0;
          numeric = false;
        }
      }
      sum += product;
      anyNumeric = anyNumeric || numeric;
    }
  // A sum of 0 from real numbers is a valid result; ecValue is returned only if no position stayed
  // numeric.
  if (!anyNumeric)
    AResult.SetError(ecValue);
  else
    PushNumber(AResult, sum);
}

namespace {

enum TPairSum { psX2MY2, psX2PY2, psXMY2 };

// Pairs items by their running position, not by shape. If X is 2×3 and Y is 3×2, item (1, 0) of X
// has index 3 and meets item (1, 1) of Y.
void PairSum(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, TPairSum AKind)
{
  if (ThxSpreadSheetFormulaResult::GetParamsCount(AParams) < 2) {
    AResult.SetError(ecNA);
    return;
  }
  TArray X = ReadArray(AResult, AParams, 0, ecNA);
  if (X.Error != ecNone) {
    AResult.SetError(X.Error);
    return;
  }
  TArray Y = ReadArray(AResult, AParams, 1, ecNA);
  if (Y.Error != ecNone) {
    AResult.SetError(Y.Error);
    return;
  }
  // Only the number of items must match. The column checks also keep the division and remainder by
  // Y's column count defined.
  if (X.Dimension.Count() != Y.Dimension.Count() || X.Dimension.ColumnCount <= 0 || Y.Dimension.ColumnCount <= 0) {
    AResult.SetError(ecNA);
    return;
  }
  long double sum = 0;
  bool met = false;
  for (int R = 0; R < X.Dimension.RowCount; ++R)
    for (int C = 0; C < X.Dimension.ColumnCount; ++C) {
      // Computed in 64 bits because the product of row and column count may exceed an int.
      const qint64 index = qint64(C) + qint64(R) * X.Dimension.ColumnCount;
      Variant VX, VY;
      ThxSpreadSheetFormulaErrorCode EX = ecNone, EY = ecNone;
      X.Argument.Token->GetValueAsArrayItem(R, C, VX, EX);
      Y.Argument.Token->GetValueAsArrayItem(int(index / Y.Dimension.ColumnCount), int(index % Y.Dimension.ColumnCount), VY, EY);
      // Unlike in PairedSums, an error in an item ends the whole calculation; if both sides hold
      // one, X's is returned.
      if (EX != ecNone || EY != ecNone) {
        AResult.SetError(EX != ecNone ? EX : EY);
        return;
      }
      if (IsPlainNumber(VX) && IsPlainNumber(VY)) {
        const long double A = VX.ToDouble(), B = VY.ToDouble();
        // For A = 3 and B = 2 the three kinds add 5, 13 and 1.
        sum += AKind == psX2MY2 ? A * A - B * B : (AKind == psX2PY2 ? A * A + B * B : (A - B) * (A - B));
        met = true;
      } else if ((VX.IsBoolean() && dynamic_cast<ThxSpreadSheetFormulaArrayToken*>(X.Argument.Token)) ||
                 (VY.IsBoolean() && dynamic_cast<ThxSpreadSheetFormulaArrayToken*>(Y.Argument.Token)))
        met = true;
    }
  if (!met)
    AResult.SetError(ecValue);
  else
    PushNumber(AResult, sum);
}

}  // namespace

void hxSpreadSheetFnSUMX2MY2(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  PairSum(AResult, AParams, psX2MY2);
}

void hxSpreadSheetFnSUMX2PY2(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  PairSum(AResult, AParams, psX2PY2);
}

void hxSpreadSheetFnSUMXMY2(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  PairSum(AResult, AParams, psXMY2);
}
