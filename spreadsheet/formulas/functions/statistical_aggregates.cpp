// The aggregates that reduce all their arguments to one number (averages, counts, extremes,
// dispersion) and the order statistics (median, mode, k-th values, percentiles, ranks).
#include "spreadsheet/formulas/functions/statistical_aggregates.h"

#include "spreadsheet/formulas/functions/statistical_accumulation.h"
#include "spreadsheet/formulas/functions/function_arguments.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

using namespace hxStatAccumulation;
using namespace hxArguments;

// ---------------------------------------------------------------------------------------------
// Averages, counts, extremes and dispersion

void hxSpreadSheetFnAVERAGE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Average(AResult, AParams, DefaultInfo(), false);
}

void hxSpreadSheetFnAVERAGEA(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  // The last flag is AAllValues, the only difference from AVERAGE.
  Average(AResult, AParams, DefaultInfo(), true);
}

// Works in two passes, since the mean must be known before any deviation: AverageCore fills the
// list and yields the mean, then the list is walked again. For 2, 4 and 9 the mean is 5, the
// deviations add up to 3 + 1 + 4 = 8, and the result is 8 / 3.
void hxSpreadSheetFnAVEDEV(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  TAccumulator A(AResult.FormatSettings(), Variant(0), DefaultInfo(true), true, amAdd);
  int N;
  long double mean;
  AverageCore(AResult, AParams, A, N, mean);
  // Guards the division by N below, and keeps an error met during the enumeration in preference to
  // #NUM!.
  if (A.Validate() && N < 1) A.SetErrorCode(ecNUM);
  long double sum = 0;
  for (double X : A.NumericList()) sum += std::fabs(X - mean);
  PushResult(AResult, A, A.Validate() ? Variant(double(sum / N)) : Variant());
}

// Uses the same two passes as AVEDEV but sums squares and does not divide: 2, 4 and 9 give 9 + 1 +
// 16 = 26. No count check is needed, as an empty list leaves the sum at 0.
void hxSpreadSheetFnDEVSQ(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  TAccumulator A(AResult.FormatSettings(), Variant(0), DefaultInfo(true), true, amAdd);
  int N;
  long double mean;
  AverageCore(AResult, AParams, A, N, mean);
  long double sum = 0;
  for (double X : A.NumericList()) sum += (X - mean) * (X - mean);
  // The sum is handed over even after an error; PushResult chooses between the accumulator's error
  // and the value.
  PushResult(AResult, A, Variant(double(sum)));
}

void hxSpreadSheetFnCOUNT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Count(AResult, AParams, DefaultInfo(), false);
}

void hxSpreadSheetFnCOUNTA(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Count(AResult, AParams, DefaultInfo(), true);
}

// Adds up three sources: empty and null values counted by the accumulator, and cells of plain area
// references that the enumeration did not visit.
void hxSpreadSheetFnCOUNTBLANK(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  TAccumulator A(AResult.FormatSettings(), Variant(0), DefaultInfo(), false, amCountOnly);
  // Only the first argument is inspected here: a missing one, one without tokens, or one with more
  // than 255 children gives #N/A.
  if (!AParams || !AParams->FirstChild() || AParams->ChildCount() > 255) {
    AResult.SetError(ecNA);
    return;
  }
  // The enumeration of an area stops at the last used row and column of its sheet: the cells
  // it never reaches are blank and are added here.
  qint64 unreached = 0;
  try {
    for (ThxSpreadSheetFormulaToken* param = AParams; param && A.Validate(); param = param->Next()) {
      // The accumulator is shared by all arguments, so this snapshot is needed to tell how many
      // values the current one contributes.
      const int before = A.Count();
      AResult.ForEach(param, &AccumulateValue, &A);
      if (!AResult.Validate()) return;
      ThxSpreadSheetFormulaToken* chain = param->FirstChild();
      // Only an argument consisting of a single area reference has a known rectangle; other
      // expressions add nothing to unreached.
      auto* area = chain && !chain->Next() ? dynamic_cast<ThxSpreadSheetFormulaAreaReferenceToken*>(chain) : nullptr;
      ThxObject* view;
      TRect rect;
      if (area && area->GetArea(view, rect)) {
        // Corners may come in either order; without normalizing, the width or height below could
        // be negative.
        hxSpreadSheetNormalizeArea(rect, rect);
        // Each side is widened before multiplying, because an area of 1048576 rows by 16384
        // columns exceeds the int range.
        const qint64 cells = qint64(rect.Right - rect.Left + 1) * qint64(rect.Bottom - rect.Top + 1);
        // An area of 100 cells of which 20 were visited adds 80. The lower bound of 0 keeps one
        // argument from reducing the total of the others.
        unreached += std::max<qint64>(0, cells - (A.Count() - before));
      }
    }
  } catch (const EhxVariantError&) {
    // A failed Variant operation ends the whole loop, so later arguments are not visited.
    A.SetErrorCode(ecValue);
  }
  // Widening the first operand makes the entire sum 64-bit.
  const qint64 blank = qint64(A.EmptyCount()) + A.NullCount() + unreached;
  PushResult(AResult, A, blank <= INT_MAX ? Variant(int(blank)) : Variant::FromInt64(blank));
}

void hxSpreadSheetFnMAX(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  // The two flags are AMaximum and then AAllValues; MAX, MAXA, MIN and MINA are the four
  // combinations.
  Extreme(AResult, AParams, DefaultInfo(), true, false);
}

void hxSpreadSheetFnMAXA(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Extreme(AResult, AParams, DefaultInfo(), true, true);
}

void hxSpreadSheetFnMIN(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Extreme(AResult, AParams, DefaultInfo(), false, false);
}

void hxSpreadSheetFnMINA(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Extreme(AResult, AParams, DefaultInfo(), false, true);
}

// Takes the N-th root of the product, with a second method for products that leave the range of
// long double. For 2 and 8 the product is 16 and the result 4.
void hxSpreadSheetFnGEOMEAN(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  ThxSpreadSheetEnumValues A(AResult.FormatSettings(), DefaultInfo(true));
  if (A.PopulateNumericList(AResult, AParams, true) != ecNone) {
    AResult.SetError(A.ErrorCode());
    return;
  }
  const std::vector<double>& L = A.NumericList();
  // Zero and negative numbers are refused up front, so a product of 0 further down can only mean
  // that the range was left.
  if (L.empty() || std::any_of(L.begin(), L.end(), [](double X) { return X <= 0; })) {
    AResult.SetError(ecNUM);
    return;
  }
  const long double N = static_cast<long double>(L.size());
  // Multiplies AFactor of each number. Overflow is reported as 0, the same value that underflow
  // reaches by itself, so callers test only for P > 0.
  auto Product = [&](const std::function<long double(double)>& AFactor) {
    long double P = 1;
    for (double X : L) {
      P *= AFactor(X);
      if (!std::isfinite(P)) return 0.0L;
    }
    return P;
  };
  // The direct product is tried first because it needs a single root.
  long double P = Product([](double X) { return static_cast<long double>(X); });
  if (P > 0) {
    PushNumber(AResult, std::pow(P, 1.0L / N));
    return;
  }
  // Taking the root of each factor first keeps the running product in range: twenty values of
  // 1e300 overflow as a product of 1e6000, but their roots of 1e15 multiply to 1e300.
  P = Product([N](double X) { return std::pow(static_cast<long double>(X), 1.0L / N); });
  if (P > 0)
    PushNumber(AResult, P);
  else
    AResult.SetError(ecNUM);
}

void hxSpreadSheetFnSTDEV_S(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  // The flags are ASample, AAllValues and AStandardDeviation, in that order. The eight functions
  // from here to VARPA differ only in them, so a change to the calculation belongs in Variance.
  Variance(AResult, AParams, DefaultInfo(), true, false, true);
}

void hxSpreadSheetFnSTDEV_P(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variance(AResult, AParams, DefaultInfo(), false, false, true);
}

void hxSpreadSheetFnSTDEVA(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variance(AResult, AParams, DefaultInfo(), true, true, true);
}

void hxSpreadSheetFnSTDEVPA(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variance(AResult, AParams, DefaultInfo(), false, true, true);
}

void hxSpreadSheetFnVAR_S(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variance(AResult, AParams, DefaultInfo(), true, false, false);
}

void hxSpreadSheetFnVAR_P(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variance(AResult, AParams, DefaultInfo(), false, false, false);
}

void hxSpreadSheetFnVARA(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variance(AResult, AParams, DefaultInfo(), true, true, false);
}

void hxSpreadSheetFnVARPA(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variance(AResult, AParams, DefaultInfo(), false, true, false);
}

namespace {

// SKEW (ASample) and SKEW.P. All numbers equal leave no deviation to divide by: #DIV/0!.
void Skewness(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, bool ASample)
{
  TAccumulator A(AResult.FormatSettings(), Variant(0), DefaultInfo(true), true, amAdd);
  int N;
  long double mean;
  AverageCore(AResult, AParams, A, N, mean);
  // The sample formula divides by n - 1 and n - 2, so fewer than three numbers cannot be used; the
  // same minimum applies to the population form.
  if (A.Validate() && N < 3) A.SetErrorCode(ecDivByZero);
  double sum2 = 0, sum3 = 0;
  for (double X : A.NumericList()) {
    const double D = double(X - mean);
    sum2 += D * D;
    sum3 += D * D * D;
  }
  if (A.Validate() && sum2 == 0) A.SetErrorCode(ecDivByZero);
  // Stays unset after an error, in which case PushResult reports the error.
  Variant value;
  if (A.Validate()) {
    // A double copy of the count, so that the divisions below are not done in integers.
    const double n = N;
    if (ASample) {
      const double S = std::sqrt(sum2 / (n - 1));
      // For 1, 2 and 6 the mean is 3, sum2 is 14 and sum3 is 18. S is the root of 7, and 3 * 18 /
      // 2 / 1 = 27 divided by S cubed gives about 1.458.
      value = Variant(n * sum3 / (n - 1) / (n - 2) / (S * S * S));
    } else {
      const double S = std::sqrt(sum2 / n);
      // The same numbers give S as the root of 14 / 3, and 6 divided by S cubed is about 0.595.
      value = Variant((sum3 / n) / (S * S * S));
    }
  }
  PushResult(AResult, A, value);
}

}  // namespace

void hxSpreadSheetFnSKEW(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Skewness(AResult, AParams, true);
}

void hxSpreadSheetFnSKEW_P(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Skewness(AResult, AParams, false);
}

// ---------------------------------------------------------------------------------------------
// Order statistics and ranking

namespace {

// The numbers of the arguments from AParams on (all of them, or only the first); false with
// the result's error set when an error was met.
bool CollectNumbers(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, bool AAll,
                    std::vector<double>& ANumbers)
{
  ThxSpreadSheetEnumValues A(AResult.FormatSettings(), DefaultInfo(true));
  // Rank passes the result of GetParam here, so a null token has to be turned into an error before
  // the enumeration.
  if (!AParams) {
    AResult.SetError(ecNA);
    return false;
  }
  if (A.PopulateNumericList(AResult, AParams, AAll) != ecNone) {
    AResult.SetError(A.ErrorCode());
    return false;
  }
  // The list can be moved out because A is local and not used again.
  ANumbers = std::move(A.NumericList());
  // The enumeration may also have recorded an error in AResult itself, apart from the code it
  // returned.
  return AResult.Validate();
}

// The interpolation at fraction AP over an ascending list.
long double Interpolate(const std::vector<double>& L, long double AP)
{
  const long double H = AP * static_cast<long double>(L.size() - 1);
  const size_t I = std::min(size_t(std::floor(H)), L.size() - 1);
  const long double F = H - static_cast<long double>(I);
  // Covers an exact hit and the last item, where reading L[I + 1] would run past the end.
  if (I + 1 >= L.size() || F == 0) return L[I];
  return L[I] * (1 - F) + F * L[I + 1];
}

// PERCENTILE.INC over the numbers (any order).
void PercentileInc(ThxSpreadSheetFormulaResult& AResult, std::vector<double> L, long double K)
{
  // This check comes before front, back and Interpolate, all of which need at least one number.
  if (L.empty() || K < 0 || K > 1) {
    AResult.SetError(ecNUM);
    return;
  }
  std::sort(L.begin(), L.end());
  if (K == 0 || L.size() == 1)
    PushNumber(AResult, L.front());
  else if (K == 1)
    PushNumber(AResult, L.back());
  else
    PushNumber(AResult, Interpolate(L, K));
}

// PERCENTILE.EXC: the list gains one number below and one above, and the fraction must lie
// between 1/(n + 1) and n/(n + 1).
void PercentileExc(ThxSpreadSheetFormulaResult& AResult, std::vector<double> L, long double K)
{
  if (L.empty() || K <= 0 || K >= 1) {
    AResult.SetError(ecNUM);
    return;
  }
  // The bounds as doubles, so that a fraction written as n/(n + 1) itself is accepted.
  const double N = double(L.size()), k = double(K);
  if (k < 1 / (N + 1) || k > N / (N + 1)) {
    AResult.SetError(ecNUM);
    return;
  }
  // Sorting must precede the padding, since the two added numbers are derived from the smallest
  // and largest.
  std::sort(L.begin(), L.end());
  L.push_back(L.back() + 1);
  L.insert(L.begin(), L.front() - 1);
  // With n + 2 items the position is K * (n + 1). For 10, 20, 30 the list is 9, 10, 20, 30, 31, so
  // K = 0.25 lands on index 1 and gives 10, and K = 0.5 gives 20.
  PushNumber(AResult, Interpolate(L, K));
}

bool ReadArrayAndNumber(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, std::vector<double>& L,
                        long double& K)
{
  // Takes the list from the first argument only and the number from the second; an error in the
  // list stops before the second is read.
  return CollectNumbers(AResult, AParams, false, L) && ReadNumber(AResult, AParams, 1, K);
}

void KthValue(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, bool ALargest)
{
  std::vector<double> L;
  long double K;
  if (!ReadArrayAndNumber(AResult, AParams, L, K)) return;
  // Truncation comes before the range check, so 2.9 selects the second value and 0.9 becomes 0 and
  // is refused.
  K = std::trunc(K);
  // The upper bound also rejects an empty list, because any K from 1 up exceeds a size of 0.
  if (K < 1 || K > static_cast<long double>(L.size())) {
    AResult.SetError(ecNUM);
    return;
  }
  const size_t I = size_t(K) - 1;
  if (ALargest)
    std::nth_element(L.begin(), L.begin() + I, L.end(), std::greater<double>());
  else
    std::nth_element(L.begin(), L.begin() + I, L.end());
  PushNumber(AResult, L[I]);
}

void Rank(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, bool AAverage)
{
  long double number, order;
  if (!ReadNumber(AResult, AParams, 0, number)) return;
  if (!ReadOptionalNumber(AResult, AParams, 2, 0, order)) return;
  std::vector<double> L;
  // Starting at the second argument with AAll false limits the collection to that argument.
  if (!CollectNumbers(AResult, ThxSpreadSheetFormulaResult::GetParam(AParams, 1), false, L)) return;
  // Order 0, also the default, ranks the largest number first; any other value ranks the smallest
  // first.
  if (order == 0)
    std::sort(L.begin(), L.end(), std::greater<double>());
  else
    std::sort(L.begin(), L.end());
  const double X = double(number);
  // Compares exactly, with no tolerance. In the sorted list this finds the first of any equal
  // numbers, so its position gives their common rank.
  const auto first = std::find(L.begin(), L.end(), X);
  if (first == L.end()) {
    AResult.SetError(ecNA);
    return;
  }
  const long double start = static_cast<long double>(first - L.begin()) + 1;
  if (!AAverage) {
    PushInteger(AResult, start);
    return;
  }
  auto last = first;
  while (last + 1 != L.end() && *(last + 1) == X) ++last;
  // Averages the first and last one-based positions of the ties: for 7 in 9, 7, 7, 3 start is 2
  // and the last position is 3, giving 2.5.
  PushNumber(AResult, (start + static_cast<long double>(last - L.begin()) + 1) / 2);
}

// The groups of nearly equal numbers in order of first appearance: (first value, count).
bool ModeGroups(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams,
                std::vector<std::pair<double, int>>& AGroups, int& AHighest)
{
  // Arguments written in the formula must be numbers themselves.
  for (ThxSpreadSheetFormulaToken* param = AParams; param; param = param->Next()) {
    ThxSpreadSheetFormulaToken* chain = param->FirstChild();
    if (!chain) continue;
    // A lone reference or array is exempt from the check; its contents are left to CollectNumbers
    // below.
    if (!chain->Next() && (dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(chain) ||
                            dynamic_cast<ThxSpreadSheetFormulaArrayToken*>(chain)))
      continue;
    // Anything else is evaluated on its own just to check its type; the numbers themselves are
    // gathered later by CollectNumbers.
    std::unique_ptr<ThxSpreadSheetFormulaResult> value = AResult.Owner()->EvaluateTokens(chain);
    if (!value->Validate()) {
      AResult.SetError(value->ErrorCode());
      return false;
    }
    ThxSpreadSheetFormulaToken* top = value->LastItem();
    // An expression can itself produce a reference or an array, which is then exempt just like one
    // written directly.
    if (dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(top) || dynamic_cast<ThxSpreadSheetFormulaArrayToken*>(top))
      continue;
    const Variant V = value->Value();
    // Validated a second time because reading the value may record an error that was not there
    // after the evaluation.
    if (!value->Validate()) {
      AResult.SetError(value->ErrorCode());
      return false;
    }
    if (!(V.IsNumber() || V.IsDate())) {
      AResult.SetError(ecValue);
      return false;
    }
  }
  std::vector<double> L;
  if (!CollectNumbers(AResult, AParams, true, L)) return false;
  if (L.empty()) {
    AResult.SetError(ecNA);
    return false;
  }
  AHighest = 0;
  for (double X : L) {
    // The distance is measured from the first member of a group, which stays fixed as the group
    // grows, so 1 and 1 + 5E-11 share a group represented by 1. The scan over the groups makes the
    // cost grow with the number of distinct values.
    auto group = std::find_if(AGroups.begin(), AGroups.end(), [X](const auto& G) { return std::fabs(G.first - X) < 1E-10; });
    if (group == AGroups.end()) {
      AGroups.emplace_back(X, 1);
      AHighest = std::max(AHighest, 1);
    } else
      AHighest = std::max(AHighest, ++group->second);
  }
  // A highest count of 1 means that no number repeats, so there is no mode.
  if (AHighest == 1) {
    AResult.SetError(ecNA);
    return false;
  }
  return true;
}

}  // namespace

void hxSpreadSheetFnMEDIAN(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::vector<double> L;
  if (!CollectNumbers(AResult, AParams, true, L)) return;
  if (L.empty()) {
    AResult.SetError(ecNUM);
    return;
  }
  std::sort(L.begin(), L.end());
  const size_t N = L.size();
  // For 1, 3, 5, 9 the middle items are 3 and 5, giving 4. One operand is widened before adding,
  // so that where long double is wider two values near the double limit do not overflow.
  PushNumber(AResult, N % 2 ? L[N / 2] : (static_cast<long double>(L[N / 2 - 1]) + L[N / 2]) / 2);
}

void hxSpreadSheetFnMODE_SNGL(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::vector<std::pair<double, int>> groups;
  int highest;
  if (!ModeGroups(AResult, AParams, groups, highest)) return;
  // Groups are in order of first appearance, so a tie goes to the number met first: 3, 5, 5, 3
  // gives 3.
  for (const auto& [ANumber, ACount] : groups)
    if (ACount == highest) {
      PushNumber(AResult, ANumber);
      return;
    }
}

void hxSpreadSheetFnMODE_MULT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::vector<std::pair<double, int>> groups;
  int highest;
  if (!ModeGroups(AResult, AParams, groups, highest)) return;
  std::vector<Variant> values;
  // Keeps each group that shares the highest count, so 3, 5, 5, 3 yields both 3 and 5.
  for (const auto& [ANumber, ACount] : groups)
    if (ACount == highest) values.emplace_back(ANumber);
  PushArray(AResult, int(values.size()), 1, values);
}

void hxSpreadSheetFnLARGE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  KthValue(AResult, AParams, true);
}

void hxSpreadSheetFnSMALL(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  KthValue(AResult, AParams, false);
}

void hxSpreadSheetFnPERCENTILE_INC(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::vector<double> L;
  long double K;
  // The list is moved into the by-value parameter, which PercentileInc then sorts as its own.
  if (ReadArrayAndNumber(AResult, AParams, L, K)) PercentileInc(AResult, std::move(L), K);
}

void hxSpreadSheetFnPERCENTILE_EXC(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::vector<double> L;
  long double K;
  if (ReadArrayAndNumber(AResult, AParams, L, K)) PercentileExc(AResult, std::move(L), K);
}

void hxSpreadSheetFnQUARTILE_INC(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::vector<double> L;
  long double Q;
  if (!ReadArrayAndNumber(AResult, AParams, L, Q)) return;
  // The sign is tested before truncation, so that -0.5 is refused instead of becoming 0. Q is
  // truncated inside the condition, so 4.9 counts as 4 and the division below sees a whole number.
  if (Q < 0 || (Q = std::trunc(Q)) > 4) {
    AResult.SetError(ecNUM);
    return;
  }
  PercentileInc(AResult, std::move(L), Q / 4);
}

void hxSpreadSheetFnQUARTILE_EXC(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  std::vector<double> L;
  long double Q;
  if (!ReadArrayAndNumber(AResult, AParams, L, Q)) return;
  // Tested before truncation, though 0.9 would fail either way; 1 to 3 are the quarters that can
  // give a result.
  if (Q < 1) {
    AResult.SetError(ecNUM);
    return;
  }
  Q = std::trunc(Q);
  if (Q > 4) {
    AResult.SetError(ecNUM);
    return;
  }
  // Quarter 4 is passed on as 0, which PercentileExc refuses with #NUM!. Short lists can fail too:
  // with two numbers the lowest fraction is 1/3, so quarter 1 at 0.25 is out of range.
  PercentileExc(AResult, std::move(L), Q == 4 ? 0 : Q / 4);
}

void hxSpreadSheetFnRANK_EQ(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Rank(AResult, AParams, false);
}

void hxSpreadSheetFnRANK_AVG(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  // The flag matters only for ties, which receive the mean of their positions instead of the first
  // one.
  Rank(AResult, AParams, true);
}
