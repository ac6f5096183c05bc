/*
 * Turns cell values into colour fills, data bars and icons for conditional formatting. A rule owns
 * an ordered list of stops. Each stop holds a typed threshold, which is resolved to a plain number
 * against the formatted area and cached until something changes. A change to a stop goes up to its
 * rule, which marks the cache dirty; the next read of an actual value recalculates it. Display
 * code asks whether a cell matches, then has the rule write into the cell's display style.
 * Reading, writing and assigning go through the same setters, in a fixed field order.
 */
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_scales.h"

#include "platform/core/canvas.h"
#include "platform/core/mul_div.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace {

// The colour goes through hxColorToRGB first because the channel getters need a plain RGB value.
QColor ToQColor(TColor AColor)
{
  const TColor c = hxColorToRGB(AColor);
  return QColor(hxGetRValue(c), hxGetGValue(c), hxGetBValue(c));
}

// A horizontal gradient through the colours at evenly spaced positions.
void FillGradient(hxCanvas& ACanvas, const TRect& R, const std::vector<TColor>& AColors)
{
  // An empty colour list must leave here, since the branches below index the first colour or
  // divide by the size less one.
  if (R.IsEmpty() || AColors.empty()) return;
  QPainter& painter = ACanvas.PreparedPainter();
  QLinearGradient gradient(QPointF(R.Left, 0), QPointF(R.Right, 0));
  // A single colour is set apart because the spacing below would divide by zero.
  if (AColors.size() == 1) {
    gradient.setColorAt(0, ToQColor(AColors[0]));
  } else {
    // Position i / (n - 1) puts the first colour at the left edge and the last at the right; three
    // colours land at 0, 0.5 and 1.
    for (std::size_t i = 0; i < AColors.size(); ++i) gradient.setColorAt(double(i) / double(AColors.size() - 1), ToQColor(AColors[i]));
  }
  painter.fillRect(R.ToQRect(), QBrush(gradient));
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Stops

ThxSpreadSheetConditionalFormattingRuleCustomScaleStop::ThxSpreadSheetConditionalFormattingRuleCustomScaleStop(
  ThxSpreadSheetConditionalFormattingRuleCustomScale* AOwner)
  : FOwner(AOwner)
{
}

ThxSpreadSheetConditionalFormattingRuleCustomScaleStop::~ThxSpreadSheetConditionalFormattingRuleCustomScaleStop() = default;

// Gives -1 while the stop is not in the owner's list, which is the case during its construction.
// The owner is held as a plain pointer, so a stop must not outlive its rule.
int ThxSpreadSheetConditionalFormattingRuleCustomScaleStop::Index() const { return FOwner->IndexOfStop(this); }

void ThxSpreadSheetConditionalFormattingRuleCustomScaleStop::Changed() { FOwner->StopChanged(); }

// Changing the type discards the old value and starts from the default of the new type, so callers
// that set both must set the type first. Setting the type it already has keeps the value.
void ThxSpreadSheetConditionalFormattingRuleCustomScaleStop::SetValueType(ThxSpreadSheetConditionalFormattingRuleCustomScaleStopValueType AValue)
{
  // The check takes the type by reference and may replace it, so it has to come before the
  // comparison with the current type.
  CheckValueType(AValue);
  if (AValue == FValueType) return;
  ThxSpreadSheetConditionalFormattingRuleUpdate update(FOwner);
  FValueAsExpression.reset();
  FValueType = AValue;
  ResetValue();
  Changed();
}

// Percent defaults depend on the stop's place and on the number of stops, so call this once the
// stop is in the owner's list.
void ThxSpreadSheetConditionalFormattingRuleCustomScaleStop::ResetValue()
{
  FValueAsExpression.reset();
  switch (FValueType) {
  case cssvtLimitValue: FValue = Variant::Null(); break;
  case cssvtValue: FValue = Variant(0); break;
  case cssvtFormula: FValue = Variant(QString()); break;
  case cssvtPercent:
  case cssvtPercentile: {
    // Spreads the stops from 0 to 100: three stops get 0, 50 and 100. A lone stop gets 0, which
    // also avoids a division by zero, and a stop not yet in the list counts as the first.
    const int count = FOwner->StopCount();
    FValue = Variant(count > 1 ? MulDiv(std::max(Index(), 0), 100, count - 1) : 0);
    break;
  }
  }
}

// Brings a value to the form its type stores, so that SetValue can compare like with like. Input
// that cannot be converted to a number becomes 0 instead of raising an error.
void ThxSpreadSheetConditionalFormattingRuleCustomScaleStop::NormalizeValue(Variant& AValue) const
{
  switch (FValueType) {
  case cssvtValue:
    try {
      AValue = Variant(AValue.ToDouble());
    } catch (...) {
      AValue = Variant(0.0);
    }
    break;
  case cssvtPercent:
  case cssvtPercentile:
    try {
      const double value = AValue.ToDouble();
      // Percentages are kept as whole numbers from 0 to 100: 150 becomes 100, -5 becomes 0 and
      // 33.4 becomes 33.
      AValue = Variant(int(std::clamp(std::nearbyint(value), 0.0, 100.0)));
    } catch (...) {
      AValue = Variant(0);
    }
    break;
  case cssvtFormula: {
    QString text = AValue.IsEmptyOrNull() ? QString() : AValue.ToString();
    // Formulas are stored with a leading equals sign, so "A1+1" becomes "=A1+1". Empty text stays
    // empty.
    if (!text.isEmpty() && !text.startsWith(QLatin1Char('='))) text.prepend(QLatin1Char('='));
    AValue = Variant(text);
    break;
  }
  // The limit comes from the area when the rule is calculated, so the value passes through
  // unchanged.
  case cssvtLimitValue: break;
  }
}

// Stores the normalized value and, for a formula, parses it at once. If parsing fails, the text is
// kept, the change is reported and the error goes on to the caller.
void ThxSpreadSheetConditionalFormattingRuleCustomScaleStop::SetValue(const Variant& AValue)
{
  Variant value = AValue;
  NormalizeValue(value);
  // The kind must match as well as the value. A non-empty formula without a parsed expression is
  // never treated as unchanged, so setting the same text again after a failed parse tries once
  // more.
  if (value.Kind() == FValue.Kind() && value == FValue && !(FValueType == cssvtFormula && !FValueAsExpression && !value.ToString().isEmpty()))
    return;
  ThxSpreadSheetConditionalFormattingRuleUpdate update(FOwner);
  FValueAsExpression.reset();
  FValue = value;
  if (FValueType == cssvtFormula) {
    try {
      // The expression is parsed for the formatting object that owns the rule, with (0, 0) as its
      // position.
      FValueAsExpression = ThxSpreadSheetConditionalFormattingExpression::Parse(FOwner->Owner(), value.ToString(), TPoint(0, 0));
    } catch (...) {
      // FValue already holds the new text at this point, so the change has to be reported before
      // the error leaves the method.
      Changed();
      throw;
    }
  }
  Changed();
}

// A parsed formula is returned as the text of its expression, not as the text once entered. The
// stored text is used only when there is no expression, for example after a failed parse.
Variant ThxSpreadSheetConditionalFormattingRuleCustomScaleStop::Value() const
{
  if (FValueType == cssvtFormula && FValueAsExpression) return Variant(FValueAsExpression->AsText());
  return FValue;
}

// Although const, this may make the owner recalculate its stops. Code that runs inside the
// calculation or right after CheckActualValues can read the cached value instead.
double ThxSpreadSheetConditionalFormattingRuleCustomScaleStop::ActualValue() const
{
  FOwner->CheckActualValues();
  return FActualValue;
}

void ThxSpreadSheetConditionalFormattingRuleCustomScaleStop::Assign(const ThxSpreadSheetConditionalFormattingRuleCustomScaleStop& ASource)
{
  if (&ASource == this) return;
  // One update spans the setters called by AssignStopData and its overrides, which add the fields
  // of their own stop type.
  ThxSpreadSheetConditionalFormattingRuleUpdate update(FOwner);
  AssignStopData(ASource);
}

void ThxSpreadSheetConditionalFormattingRuleCustomScaleStop::AssignStopData(const ThxSpreadSheetConditionalFormattingRuleCustomScaleStop& ASource)
{
  // The type goes first because SetValueType resets the value and SetValue normalizes by the
  // current type. A formula travels as text and is parsed again for this stop's own rule.
  SetValueType(ASource.ValueType());
  SetValue(ASource.Value());
}

void ThxSpreadSheetConditionalFormattingRuleCustomScaleStop::ReadStopData(hxStreamReader& AReader)
{
  const qint32 valueType = AReader.ReadInteger();
  // The range is checked before the cast to the enum. This relies on cssvtLimitValue being the
  // lowest member and cssvtPercentile the highest.
  if (valueType < cssvtLimitValue || valueType > cssvtPercentile) hxConditionalFormattingRaiseReadError();
  SetValueType(ThxSpreadSheetConditionalFormattingRuleCustomScaleStopValueType(valueType));
  SetValue(AReader.ReadVariant());
}

void ThxSpreadSheetConditionalFormattingRuleCustomScaleStop::WriteStopData(hxStreamWriter& AWriter) const
{
  // The type is written before the value because the reader needs it to interpret what follows.
  // Overrides append their fields after these two.
  AWriter.WriteInteger(FValueType);
  AWriter.WriteVariant(Value());
}

// ---------------------------------------------------------------------------------------------
// Scale rules

ThxSpreadSheetConditionalFormattingRuleCustomScale::ThxSpreadSheetConditionalFormattingRuleCustomScale(
  ThxSpreadSheetCustomConditionalFormatting* AOwner)
  : ThxSpreadSheetConditionalFormattingCustomRule(AOwner)
{
}

ThxSpreadSheetConditionalFormattingRuleCustomScale::~ThxSpreadSheetConditionalFormattingRuleCustomScale() = default;

// Compares addresses, not contents, so two stops with equal settings are still told apart. A stop
// that is not in the list gives -1.
int ThxSpreadSheetConditionalFormattingRuleCustomScale::IndexOfStop(const ThxSpreadSheetConditionalFormattingRuleCustomScaleStop* AStop) const
{
  for (std::size_t i = 0; i < FStops.size(); ++i)
    if (FStops[i].get() == AStop) return int(i);
  return -1;
}

QString ThxSpreadSheetConditionalFormattingRuleCustomScale::GetStopName(const ThxSpreadSheetConditionalFormattingRuleCustomScaleStop* AStop) const
{
  // The number counts from 0, so the third stop is "Stop2". Rules with fixed roles for their stops
  // override this and fall back to it for further stops.
  return QStringLiteral("Stop%1").arg(IndexOfStop(AStop));
}

// Factory that derived rules override to supply their own stop type. Called from a constructor it
// resolves to that constructor's class, so derived constructors fill the list themselves; here it
// would yield plain stops.
std::unique_ptr<ThxSpreadSheetConditionalFormattingRuleCustomScaleStop> ThxSpreadSheetConditionalFormattingRuleCustomScale::CreateStop()
{
  return std::make_unique<ThxSpreadSheetConditionalFormattingRuleCustomScaleStop>(this);
}

ThxSpreadSheetConditionalFormattingRuleCustomScaleStop* ThxSpreadSheetConditionalFormattingRuleCustomScale::AddStop()
{
  ThxSpreadSheetConditionalFormattingRuleUpdate update(this);
  // The stop joins the list before ResetValue, which needs its index and the new count. The other
  // stops keep their values.
  FStops.push_back(CreateStop());
  ThxSpreadSheetConditionalFormattingRuleCustomScaleStop* stop = FStops.back().get();
  stop->ResetValue();
  NotifyChanged();
  // The list keeps ownership. The pointer survives later additions, because growing the vector
  // moves the unique_ptrs and not the stops, but it dies with DeleteLastStop.
  return stop;
}

void ThxSpreadSheetConditionalFormattingRuleCustomScale::DeleteLastStop()
{
  if (FStops.empty()) return;
  ThxSpreadSheetConditionalFormattingRuleUpdate update(this);
  FStops.pop_back();
  NotifyChanged();
}

void ThxSpreadSheetConditionalFormattingRuleCustomScale::NotifyChanged()
{
  // The cache is marked dirty before the change is passed on, so a listener that asks for actual
  // values straight away gets fresh ones.
  FCacheIsDirty = true;
  ThxSpreadSheetConditionalFormattingCustomRule::NotifyChanged();
}

void ThxSpreadSheetConditionalFormattingRuleCustomScale::CheckActualValues()
{
  if (!FCacheIsDirty) return;
  // Cleared before the calculation, so that a formula whose evaluation leads back here returns at
  // once with the cached numbers instead of recursing.
  FCacheIsDirty = false;
  CalculateActualValues();
}

// Resolves one stop to a number and caches it in the stop. ALimit counts only for the limit type:
// callers pass the area minimum or maximum that suits the stop's place.
double ThxSpreadSheetConditionalFormattingRuleCustomScale::CalculateStopActualValue(ThxSpreadSheetConditionalFormattingRuleCustomScaleStop* AStop,
                                                                                     double ALimit)
{
  double result = 0;
  switch (AStop->FValueType) {
  case cssvtLimitValue: result = ALimit; break;
  case cssvtValue:
    try {
      result = AStop->FValue.ToDouble();
    } catch (...) {
      result = 0;
    }
    break;
  case cssvtPercent: result = AreaInfo().GetLimitValueForPercent(AStop->FValue.IsEmptyOrNull() ? 0 : AStop->FValue.ToDouble()); break;
  case cssvtPercentile: result = AreaInfo().GetLimitValueForPercentile(AStop->FValue.IsEmptyOrNull() ? 0 : int(AStop->FValue.ToDouble())); break;
  // A formula that was not parsed, gives an empty result or fails during evaluation counts as 0,
  // so one bad formula does not stop the painting of cells.
  case cssvtFormula:
    result = 0;
    if (AStop->FValueAsExpression) {
      try {
        const Variant value = AStop->FValueAsExpression->Value();
        result = value.IsEmptyOrNull() ? 0 : value.ToDouble();
      } catch (...) {
        result = 0;
      }
    }
    break;
  }
  // Infinity and NaN become 0, so the comparisons and divisions done with actual values start from
  // finite numbers.
  if (!std::isfinite(result)) result = 0;
  AStop->FActualValue = result;
  return result;
}

void ThxSpreadSheetConditionalFormattingRuleCustomScale::AssignRuleData(const ThxSpreadSheetCustomConditionalFormattingRule& ASource)
{
  ThxSpreadSheetConditionalFormattingCustomRule::AssignRuleData(ASource);
  // Stops are copied only between rules of exactly the same class. Other sources contribute just
  // the base data, and the present stops stay. The exact match is also what makes the static_cast
  // below valid.
  if (typeid(ASource) != typeid(*this)) return;
  const auto& source = static_cast<const ThxSpreadSheetConditionalFormattingRuleCustomScale&>(ASource);
  while (!FStops.empty()) DeleteLastStop();
  // The list is rebuilt from nothing, so pointers to the old stops are no longer valid after an
  // assignment.
  for (const auto& stop : source.FStops) AddStop()->Assign(*stop);
}

void ThxSpreadSheetConditionalFormattingRuleCustomScale::ReadRuleData(hxStreamReader& AReader)
{
  ThxSpreadSheetConditionalFormattingCustomRule::ReadRuleData(AReader);
  // The number of stops is not read here: the data goes into the stops that exist already. A rule
  // with a variable number must set it before calling this, or the rest of the stream is misread.
  for (const auto& stop : FStops) stop->ReadStopData(AReader);
}

void ThxSpreadSheetConditionalFormattingRuleCustomScale::WriteRuleData(hxStreamWriter& AWriter) const
{
  ThxSpreadSheetConditionalFormattingCustomRule::WriteRuleData(AWriter);
  // Writes the stops in list order without a count, matching ReadRuleData.
  for (const auto& stop : FStops) stop->WriteStopData(AWriter);
}

// ---------------------------------------------------------------------------------------------
// Colour scales

void ThxSpreadSheetConditionalFormattingRuleColorScaleStop::SetColor(TColor AValue)
{
  if (AValue == FColor) return;
  ThxSpreadSheetConditionalFormattingRuleUpdate update(FOwner);
  FColor = AValue;
  Changed();
}

void ThxSpreadSheetConditionalFormattingRuleColorScaleStop::AssignStopData(const ThxSpreadSheetConditionalFormattingRuleCustomScaleStop& ASource)
{
  ThxSpreadSheetConditionalFormattingRuleCustomScaleStop::AssignStopData(ASource);
  // A source of another stop type still passes on its type and value; only the colour is left as
  // it was.
  if (const auto* source = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleColorScaleStop*>(&ASource)) SetColor(source->Color());
}

void ThxSpreadSheetConditionalFormattingRuleColorScaleStop::ReadStopData(hxStreamReader& AReader)
{
  ThxSpreadSheetConditionalFormattingRuleCustomScaleStop::ReadStopData(AReader);
  // The colour follows the base fields in the stream, as WriteStopData puts it.
  SetColor(TColor(AReader.ReadInteger()));
}

void ThxSpreadSheetConditionalFormattingRuleColorScaleStop::WriteStopData(hxStreamWriter& AWriter) const
{
  ThxSpreadSheetConditionalFormattingRuleCustomScaleStop::WriteStopData(AWriter);
  AWriter.WriteInteger(qint32(FColor));
}

std::unique_ptr<ThxSpreadSheetConditionalFormattingRuleCustomScaleStop> ThxSpreadSheetConditionalFormattingRuleCustomColorScale::CreateStop()
{
  return std::make_unique<ThxSpreadSheetConditionalFormattingRuleColorScaleStop>(this);
}

// Finds the pair of neighbouring stops around the value and mixes their colours by distance.
// Values at or beyond the outer stops take the outer colour unmixed.
TColor ThxSpreadSheetConditionalFormattingRuleCustomColorScale::GetColorForValue(double AValue)
{
  CheckActualValues();
  const int count = StopCount();
  if (count == 0) return clNone;
  if (Stop(0)->CachedActualValue() >= AValue) return ColorStop(0)->Color();
  if (Stop(count - 1)->CachedActualValue() <= AValue) return ColorStop(count - 1)->Color();
  for (int i = 1; i < count; ++i) {
    const double a0 = Stop(i - 1)->CachedActualValue(), a1 = Stop(i)->CachedActualValue();
    // Neighbouring stops in descending order can never enclose a value, so such a pair is skipped
    // and a later one gets its chance.
    if (!(a0 <= AValue && AValue <= a1)) continue;
    const TColor c0 = hxColorToRGB(ColorStop(i - 1)->Color()), c1 = hxColorToRGB(ColorStop(i)->Color());
    // Stops that practically coincide would make the division below blow up, so the lower stop's
    // colour is taken.
    if (std::abs(a1 - a0) < 1e-12) return ColorStop(i - 1)->Color();
    // The weight of the lower colour in whole percent. With stops at 0 and 200, the value 50 gives
    // w = 75, so channel values 200 and 100 mix to 150 + 25 = 175.
    const int w = int(std::nearbyint(100 - (AValue - a0) * 100 / (a1 - a0)));
    // The two parts are rounded separately, so their sum can pass the channel maximum: 255 at
    // equal weights is 127.5 twice, which is 256 if both round up.
    auto blend = [w](int A0, int A1) { return std::min(255, MulDiv(A0, w, 100) + MulDiv(A1, 100 - w, 100)); };
    return hxRGB(blend(hxGetRValue(c0), hxGetRValue(c1)), blend(hxGetGValue(c0), hxGetGValue(c1)), blend(hxGetBValue(c0), hxGetBValue(c1)));
  }
  // A NaN value ends here, since it fails every comparison above.
  return clNone;
}

// Text and empty cells take no part in the scale. A rule without stops matches nothing.
bool ThxSpreadSheetConditionalFormattingRuleCustomColorScale::MatchesCell(int, int, const ThxSpreadSheetCell* ACell)
{
  return IsNumeric(ACell) && StopCount() > 0;
}

void ThxSpreadSheetConditionalFormattingRuleCustomColorScale::ApplyToDisplayStyle(ThxSpreadSheetCellDisplayStyle& AStyle, int, int,
                                                                                  const ThxSpreadSheetCell* ACell)
{
  const TColor color = GetColorForValue(AsFloat(ACell));
  // clNone means no colour was found, and the brush the cell already has stays.
  if (color != clNone) AStyle.Brush().SetBackgroundColor(color);
}

QString ThxSpreadSheetConditionalFormattingRuleCustomColorScale::DescribeRule() const
{
  return hxCoreLoadLocalizedResString(shxConditionalFormattingColorScale);
}

void ThxSpreadSheetConditionalFormattingRuleCustomColorScale::PaintPreview(hxCanvas& ACanvas, const TRect& ABounds)
{
  if (StopCount() < 2) return;
  std::vector<TColor> colors;
  // The colours are spaced evenly in the preview, whatever values the stops have.
  for (int i = 0; i < StopCount(); ++i) colors.push_back(ColorStop(i)->Color());
  FillGradient(ACanvas, ABounds, colors);
}

ThxSpreadSheetConditionalFormattingRuleTwoColorScale::ThxSpreadSheetConditionalFormattingRuleTwoColorScale(
  ThxSpreadSheetCustomConditionalFormatting* AOwner)
  : ThxSpreadSheetConditionalFormattingRuleCustomColorScale(AOwner)
{
  // Both stops are added before either is reset, because percent defaults depend on the final
  // count: 0 and 100 for two stops.
  FStops.push_back(CreateStop());
  FStops.push_back(CreateStop());
  for (const auto& stop : FStops) stop->ResetValue();
}

QString ThxSpreadSheetConditionalFormattingRuleTwoColorScale::GetStopName(const ThxSpreadSheetConditionalFormattingRuleCustomScaleStop* AStop) const
{
  const int index = IndexOfStop(AStop);
  return index == 0 ? QStringLiteral("MinValue") : index == 1 ? QStringLiteral("MaxValue") : ThxSpreadSheetConditionalFormattingRuleCustomScale::GetStopName(AStop);
}

void ThxSpreadSheetConditionalFormattingRuleTwoColorScale::CalculateActualValues()
{
  ThxSpreadSheetConditionalFormattingAreaInfo& info = AreaInfo();
  // The counts are checked because DeleteLastStop can leave the rule with fewer stops than it was
  // built with.
  if (StopCount() > 0) CalculateStopActualValue(Stop(0), info.MinValue());
  if (StopCount() > 1) CalculateStopActualValue(Stop(1), info.MaxValue());
}

ThxSpreadSheetConditionalFormattingRuleThreeColorScale::ThxSpreadSheetConditionalFormattingRuleThreeColorScale(
  ThxSpreadSheetCustomConditionalFormatting* AOwner)
  : ThxSpreadSheetConditionalFormattingRuleCustomColorScale(AOwner)
{
  // The three stops are in place before the reset below, so percent defaults come out as 0, 50 and
  // 100.
  for (int i = 0; i < 3; ++i) FStops.push_back(CreateStop());
  for (const auto& stop : FStops) stop->ResetValue();
}

QString ThxSpreadSheetConditionalFormattingRuleThreeColorScale::GetStopName(const ThxSpreadSheetConditionalFormattingRuleCustomScaleStop* AStop) const
{
  switch (IndexOfStop(AStop)) {
  case 0: return QStringLiteral("MinValue");
  case 1: return QStringLiteral("MiddleValue");
  case 2: return QStringLiteral("MaxValue");
  default: return ThxSpreadSheetConditionalFormattingRuleCustomScale::GetStopName(AStop);
  }
}

void ThxSpreadSheetConditionalFormattingRuleThreeColorScale::CalculateActualValues()
{
  ThxSpreadSheetConditionalFormattingAreaInfo& info = AreaInfo();
  if (StopCount() > 0) CalculateStopActualValue(Stop(0), info.MinValue());
  if (StopCount() > 1) CalculateStopActualValue(Stop(1), info.MinValue());
  if (StopCount() > 2) CalculateStopActualValue(Stop(2), info.MaxValue());
}

// ---------------------------------------------------------------------------------------------
// Data bars

void ThxSpreadSheetConditionalFormattingRuleDataBarStyle::Assign(const ThxSpreadSheetConditionalFormattingRuleDataBarStyle& ASource)
{
  if (&ASource == this) return;
  // The two callbacks form a bracket around the change and may be unset when the style belongs to
  // no rule.
  if (OnChanging) OnChanging();
  // Copies the fields one by one and leaves the callbacks alone. They are bound to the owning
  // rule, so copying them would report this style's changes to the source's rule.
  FAxisColor = ASource.FAxisColor;
  FAxisPosition = ASource.FAxisPosition;
  FDirection = ASource.FDirection;
  FNegativeBarBorderColor = ASource.FNegativeBarBorderColor;
  FNegativeBarColor = ASource.FNegativeBarColor;
  FPositiveBarBorderColor = ASource.FPositiveBarBorderColor;
  FPositiveBarColor = ASource.FPositiveBarColor;
  FFillMode = ASource.FFillMode;
  if (OnChanged) OnChanged();
}

void ThxSpreadSheetConditionalFormattingRuleDataBarStyle::ReadStyleData(hxStreamReader& AReader)
{
  // All fields are read and checked before the style is touched. A bad stream therefore leaves the
  // old style intact and raises its error before OnChanging has opened an update that nobody would
  // close.
  const qint32 axisColor = AReader.ReadInteger();
  const qint32 axisPosition = AReader.ReadInteger();
  const qint32 direction = AReader.ReadInteger();
  const qint32 fillMode = AReader.ReadInteger();
  const qint32 negativeBorder = AReader.ReadInteger();
  const qint32 negative = AReader.ReadInteger();
  const qint32 positiveBorder = AReader.ReadInteger();
  const qint32 positive = AReader.ReadInteger();
  if (axisPosition < 0 || axisPosition > dbapNone || direction < 0 || direction > dbdRightToLeft || fillMode < 0 || fillMode > dbfmGradient)
    hxConditionalFormattingRaiseReadError();
  if (OnChanging) OnChanging();
  FAxisColor = TColor(axisColor);
  FAxisPosition = ThxSpreadSheetConditionalFormattingRuleDataBarAxisPosition(axisPosition);
  FDirection = ThxSpreadSheetConditionalFormattingRuleDataBarDirection(direction);
  FFillMode = ThxSpreadSheetConditionalFormattingRuleDataBarFillMode(fillMode);
  FNegativeBarBorderColor = TColor(negativeBorder);
  FNegativeBarColor = TColor(negative);
  FPositiveBarBorderColor = TColor(positiveBorder);
  FPositiveBarColor = TColor(positive);
  if (OnChanged) OnChanged();
}

void ThxSpreadSheetConditionalFormattingRuleDataBarStyle::WriteStyleData(hxStreamWriter& AWriter) const
{
  // The order of this list is the stream format and must stay in step with ReadStyleData.
  for (const qint32 value : {qint32(FAxisColor), qint32(FAxisPosition), qint32(FDirection), qint32(FFillMode), qint32(FNegativeBarBorderColor),
                             qint32(FNegativeBarColor), qint32(FPositiveBarBorderColor), qint32(FPositiveBarColor)})
    AWriter.WriteInteger(value);
}

ThxSpreadSheetConditionalFormattingRuleDataBar::ThxSpreadSheetConditionalFormattingRuleDataBar(ThxSpreadSheetCustomConditionalFormatting* AOwner)
  : ThxSpreadSheetConditionalFormattingRuleCustomScale(AOwner)
{
  FStops.push_back(CreateStop());
  FStops.push_back(CreateStop());
  for (const auto& stop : FStops) stop->ResetValue();
  // Every style change is one change of the rule.
  FStyle.OnChanging = [this] { BeginUpdate(); };
  // The counterpart of OnChanging: the change is noted while the update is still open, then the
  // update closes. A style method that calls one callback without the other would unbalance the
  // rule's updates. Both capture this, so the rule has to stay at its address.
  FStyle.OnChanged = [this] {
    NotifyChanged();
    EndUpdate();
  };
}

QString ThxSpreadSheetConditionalFormattingRuleDataBar::GetStopName(const ThxSpreadSheetConditionalFormattingRuleCustomScaleStop* AStop) const
{
  const int index = IndexOfStop(AStop);
  return index == 0 ? QStringLiteral("MinValue") : index == 1 ? QStringLiteral("MaxValue") : ThxSpreadSheetConditionalFormattingRuleCustomScale::GetStopName(AStop);
}

bool ThxSpreadSheetConditionalFormattingRuleDataBar::IsBarRightToLeft() const
{
  // An explicit direction wins; automatic follows the reading direction of the owner.
  return FStyle.Direction() == dbdRightToLeft || (FStyle.Direction() == dbdAuto && FOwner->IsRightToLeft());
}

bool ThxSpreadSheetConditionalFormattingRuleDataBar::MatchesCell(int, int, const ThxSpreadSheetCell* ACell) { return IsNumeric(ACell); }

void ThxSpreadSheetConditionalFormattingRuleDataBar::CalculateActualValues()
{
  ThxSpreadSheetConditionalFormattingAreaInfo& info = AreaInfo();
  CalculateStopActualValue(Stop(0), info.MinValue());
  CalculateStopActualValue(Stop(1), info.MaxValue());
}

// Places the axis and the end of the bar as fractions of the cell width from 0 to 1, worked out
// from left to right. Mirroring comes last. The style is filled in only for values between the two
// stops, both included.
void ThxSpreadSheetConditionalFormattingRuleDataBar::ApplyToDisplayStyle(ThxSpreadSheetCellDisplayStyle& AStyle, int, int,
                                                                         const ThxSpreadSheetCell* ACell)
{
  CheckActualValues();
  double v = AsFloat(ACell);
  const double lo = Stop(0)->CachedActualValue(), hi = Stop(1)->CachedActualValue();
  if (lo > v || hi < v) return;
  ThxSpreadSheetCellDataBar& bar = AStyle.DataBar();
  const auto axis = FStyle.AxisPosition();
  auto clamp01 = [](double AValue) { return std::min(1.0, std::max(0.0, AValue)); };
  double axisPosition = 0, position = 0;
  if (axis == dbapMidpoint) {
    // With the axis in the middle, both halves share one scale, set by the larger distance from
    // zero. For stops at -50 and 100, the value -25 gives f = 0.25 and a position of 0.5 - 0.125 =
    // 0.375.
    const double d = std::max(std::abs(lo), std::abs(hi));
    if (d < 0 || std::abs(d) < 1e-12) return;
    if ((v < 0 && lo >= 0) || (v > 0 && hi <= 0)) v = 0;
    axisPosition = 0.5;
    const double f = clamp01(std::abs(v) / d);
    position = 0.5 + (v > 0 ? 1 : v < 0 ? -1 : 0) * 0.5 * f;
  } else {
    // The scale is stretched to include zero, so all-positive values are measured from zero and
    // not from the lower stop: with stops 20 and 100, the value 60 ends at 0.6.
    const double m = std::min(lo, 0.0);
    const double e = hi - m;
    // An empty range, such as both stops at 0, has no scale to divide by, so no bar is set.
    if (e < 0 || std::abs(e) < 1e-12) return;
    // The axis sits where zero falls. Stops at -50 and 150 give 50 / 200 = 0.25, and the value 50
    // then ends at 100 / 200 = 0.5. If both stops are negative, the quotient passes 1 and is
    // clamped to the far edge.
    axisPosition = axis == dbapAuto ? clamp01(-lo / e) : 0;
    position = clamp01((v - m) / e);
  }
  bar.AxisPosition = float(axisPosition);
  bar.Position = float(position);
  bar.AxisColor = axis != dbapNone ? FStyle.AxisColor() : clNone;
  if (v < 0) {
    bar.Border = FStyle.ActualNegativeBarBorderColor();
    bar.Color1 = FStyle.ActualNegativeBarColor();
  } else {
    bar.Border = FStyle.PositiveBarBorderColor();
    bar.Color1 = FStyle.PositiveBarColor();
  }
  bar.Color2 = bar.Color1;
  // A solid bar keeps both colours equal. A gradient turns one of them white: the first for a
  // negative value with an axis, otherwise the second, so the two signs fade in opposite
  // directions.
  if (FStyle.FillMode() == dbfmGradient) {
    if (v < 0 && axis != dbapNone)
      bar.Color1 = clWhite;
    else
      bar.Color2 = clWhite;
  }
  if (!FShowValue) AStyle.SetShowCellValue(false);
  if (IsBarRightToLeft()) {
    // Mirrors the finished result: the colours trade places along with the positions, so the fade
    // keeps its direction relative to the axis. A position of 0.25 becomes 0.75.
    std::swap(bar.Color1, bar.Color2);
    bar.AxisPosition = 1 - bar.AxisPosition;
    bar.Position = 1 - bar.Position;
  }
}

QString ThxSpreadSheetConditionalFormattingRuleDataBar::DescribeRule() const
{
  return hxCoreLoadLocalizedResString(shxConditionalFormattingDataBar);
}

void ThxSpreadSheetConditionalFormattingRuleDataBar::PaintPreview(hxCanvas& ACanvas, const TRect& ABounds)
{
  // Draws a sample of a positive bar only; the stops and the negative colours play no part.
  TRect r = ABounds.Inflated(-2);
  if (r.IsEmpty()) return;
  TColor start = FStyle.PositiveBarColor();
  TColor finish = FStyle.FillMode() == dbfmSolid ? start : clWhite;
  // Automatic direction follows the canvas here, while cells follow the owner of the rule.
  const bool rightToLeft = FStyle.Direction() == dbdRightToLeft || (FStyle.Direction() == dbdAuto && ACanvas.RightToLeftAlignment());
  if (rightToLeft) {
    std::swap(start, finish);
    // A strip as wide as the bar is high stays free at the bar's far end. A rectangle of 60 by 16
    // leaves a bar 44 wide.
    r.Left += r.Height();
  } else {
    r.Right -= r.Height();
  }
  FillGradient(ACanvas, r, {start, finish});
  if (FStyle.PositiveBarBorderColor() != clNone && FStyle.PositiveBarBorderColor() != clDefault) ACanvas.FrameRect(r, FStyle.PositiveBarBorderColor());
}

void ThxSpreadSheetConditionalFormattingRuleDataBar::AssignRuleData(const ThxSpreadSheetCustomConditionalFormattingRule& ASource)
{
  ThxSpreadSheetConditionalFormattingRuleCustomScale::AssignRuleData(ASource);
  // The base copies stops only for an exact class match; the style and the flag are taken from any
  // data bar rule.
  if (const auto* source = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleDataBar*>(&ASource)) {
    FStyle.Assign(source->Style());
    SetShowValue(source->ShowValue());
  }
}

void ThxSpreadSheetConditionalFormattingRuleDataBar::ReadRuleData(hxStreamReader& AReader)
{
  ThxSpreadSheetConditionalFormattingRuleCustomScale::ReadRuleData(AReader);
  // The flag and the style follow the stops in the stream, in the order WriteRuleData writes them.
  SetShowValue(AReader.ReadBoolean());
  FStyle.ReadStyleData(AReader);
}

void ThxSpreadSheetConditionalFormattingRuleDataBar::WriteRuleData(hxStreamWriter& AWriter) const
{
  ThxSpreadSheetConditionalFormattingRuleCustomScale::WriteRuleData(AWriter);
  AWriter.WriteBoolean(FShowValue);
  FStyle.WriteStyleData(AWriter);
}

// ---------------------------------------------------------------------------------------------
// Icon sets: the presets and the icons

int ThxSpreadSheetConditionalFormattingIconSetPreset::IndexOf(int AIconIndex) const
{
  for (std::size_t i = 0; i < FIconIndexes.size(); ++i)
    if (FIconIndexes[i] == AIconIndex) return int(i);
  // Not found is -1, which is also the icon index for "no icon". Looking up -1 therefore gives a
  // position of 0 or more only for a preset that contains an empty icon.
  return -1;
}

int ThxSpreadSheetConditionalFormattingIconSetPresets::Add(const QString& AName, const QString& ADescription, std::vector<int> AIconIndexes)
{
  // Each preset has its own allocation, so adding more does not move the earlier ones. Rules rely
  // on this, as they keep plain pointers to presets.
  FItems.push_back(std::make_unique<ThxSpreadSheetConditionalFormattingIconSetPreset>(AName, ADescription, std::move(AIconIndexes)));
  return Count() - 1;
}

// Several presets can share a count; the first one added wins, so 3 finds "3Arrows". Gives null
// when no preset has that count.
const ThxSpreadSheetConditionalFormattingIconSetPreset* ThxSpreadSheetConditionalFormattingIconSetPresets::FindByCount(int ACount) const
{
  for (const auto& item : FItems)
    if (item->IconIndexCount() == ACount) return item.get();
  return nullptr;
}

// Icons are shared between presets and the first match in order of adding is returned: icon 9
// gives "3Signs" at position 2, although the traffic lights use it too. APosition may be null, and
// it is left untouched when nothing is found.
const ThxSpreadSheetConditionalFormattingIconSetPreset* ThxSpreadSheetConditionalFormattingIconSetPresets::FindByIconIndex(int AIconIndex,
                                                                                                                    int* APosition) const
{
  for (const auto& item : FItems) {
    const int position = item->IndexOf(AIconIndex);
    if (position < 0) continue;
    if (APosition) *APosition = position;
    return item.get();
  }
  return nullptr;
}

// The match is exact, including case, and an unknown name gives null.
const ThxSpreadSheetConditionalFormattingIconSetPreset* ThxSpreadSheetConditionalFormattingIconSetPresets::FindByName(const QString& AName) const
{
  for (const auto& item : FItems)
    if (item->Name() == AName) return item.get();
  return nullptr;
}

ThxSpreadSheetConditionalFormattingIconSet::ThxSpreadSheetConditionalFormattingIconSet()
{
  struct TEntry {
    const char* Name;
    const char* Description;
    std::vector<int> Icons;
  };
  // Icons are listed from the lowest stop to the highest. Names are written to streams and looked
  // up again on reading, so renaming an entry breaks the link for stored rules. The first entry is
  // the preset a new rule starts with.
  const TEntry entries[] = {
    {"3Arrows", "3 Arrows", {2, 1, 0}},
    {"3ArrowsGray", "3 Arrows (Gray)", {5, 4, 3}},
    {"3Flags", "3 Flags", {8, 7, 6}},
    {"3Signs", "3 Signs", {17, 16, 9}},
    {"3Symbols", "3 Symbols (Circled)", {20, 19, 18}},
    {"3Symbols2", "3 Symbols", {23, 22, 21}},
    {"3TrafficLights1", "3 Traffic Lights", {11, 10, 9}},
    {"3TrafficLights2", "3 Traffic Lights (Rimmed)", {15, 14, 13}},
    {"3Triangles", "3 Triangles", {46, 45, 44}},
    {"4Arrows", "4 Arrows", {2, 25, 24, 0}},
    {"4ArrowsGray", "4 Arrows (Gray)", {5, 27, 26, 3}},
    {"4Rating", "4 Ratings", {37, 38, 39, 40}},
    {"4RedToBlack", "Red to Black", {31, 30, 29, 28}},
    {"4TrafficLights", "4 Traffic Lights", {12, 11, 10, 9}},
    {"5Arrows", "5 Arrows", {2, 25, 1, 24, 0}},
    {"5ArrowsGray", "5 Arrows (Gray)", {5, 27, 4, 26, 3}},
    {"5Boxes", "5 Boxes", {51, 50, 49, 48, 47}},
    {"5Quarters", "5 Quarters", {35, 34, 33, 32, 31}},
    {"5Rating", "5 Ratings", {36, 37, 38, 39, 40}},
    {"NoIcons", "", {-1}},
  };
  for (const TEntry& entry : entries) FPresets.Add(QString::fromLatin1(entry.Name), QString::fromLatin1(entry.Description), entry.Icons);
  // Our own icon art: one strip of the 52 icons side by side at each size.
  auto cut = [](const QString& APath, int ASize, std::vector<QImage>& AIcons) {
    const QImage strip = QImage(APath).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    AIcons.clear();
    // Icon i is the square that starts at i times the size, so icon 3 in the 16 pixel strip begins
    // at x = 48. If the strip cannot be loaded, the list is still filled with null images, so
    // indexes stay valid.
    for (int i = 0; i < IconCount; ++i) AIcons.push_back(strip.isNull() ? QImage() : strip.copy(i * ASize, 0, ASize, ASize));
  };
  cut(QStringLiteral(":/hxspreadsheet/conditional_formatting/iconset_16.png"), 16, FIcons);
  cut(QStringLiteral(":/hxspreadsheet/conditional_formatting/iconset_32.png"), 32, FLargeIcons);
}

const QImage& ThxSpreadSheetConditionalFormattingIconSet::Icon(int AIndex, bool ALarge) const
{
  // Shared null image for -1 and any other index out of range. Being static, it can be returned by
  // reference.
  static const QImage none;
  const std::vector<QImage>& icons = ALarge ? FLargeIcons : FIcons;
  return AIndex >= 0 && AIndex < int(icons.size()) ? icons[std::size_t(AIndex)] : none;
}

// Built on the first call and kept. Presets added after that get no preview.
const std::vector<QImage>& ThxSpreadSheetConditionalFormattingIconSet::PresetPreviews()
{
  if (FPreviewsMade) return FPresetPreviews;
  FPreviewsMade = true;
  int maxCount = 0;
  for (int i = 0; i < FPresets.Count(); ++i) maxCount = std::max(maxCount, FPresets.Items(i)->IconIndexCount());
  // All previews are as wide as the longest preset needs, with a gap of 5 between icons and none
  // after the last. Five icons of 16 pixels take 5 * 21 - 5 = 100.
  const int width = maxCount * (IconSize + 5) - 5;
  for (int i = 0; i < FPresets.Count(); ++i) {
    const ThxSpreadSheetConditionalFormattingIconSetPreset* preset = FPresets.Items(i);
    // A preset with an empty icon gets no preview, so positions in the result match preset indexes
    // only up to the first one skipped.
    if (preset->IndexOf(-1) >= 0) continue;
    QImage image(width, IconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (int k = 0; k < preset->IconIndexCount(); ++k) painter.drawImage(k * (IconSize + 5), 0, Icon(preset->GetIconIndex(k)));
    // The painter has to let go of the image before the image is moved into the list.
    painter.end();
    FPresetPreviews.push_back(std::move(image));
  }
  return FPresetPreviews;
}

ThxSpreadSheetConditionalFormattingIconSet& hxSpreadSheetConditionalFormattingIconSets()
{
  // Created on first use and kept until the program ends, so the preset pointers held by rules
  // stay valid as long as the rules need them.
  static ThxSpreadSheetConditionalFormattingIconSet instance;
  return instance;
}

// ---------------------------------------------------------------------------------------------
// Icon-set rules

ThxSpreadSheetConditionalFormattingRuleIconSetStop::ThxSpreadSheetConditionalFormattingRuleIconSetStop(
  ThxSpreadSheetConditionalFormattingRuleCustomScale* AOwner)
  : ThxSpreadSheetConditionalFormattingRuleCustomScaleStop(AOwner)
{
  // Set directly, because SetValueType would notify the owner about a stop that is not in its list
  // yet.
  FValueType = cssvtPercent;
}

void ThxSpreadSheetConditionalFormattingRuleIconSetStop::SetComparisonOperator(ThxSpreadSheetConditionalFormattingRuleIconSetStopComparisonOperator AValue)
{
  if (AValue == FComparisonOperator) return;
  ThxSpreadSheetConditionalFormattingRuleUpdate update(FOwner);
  FComparisonOperator = AValue;
  Changed();
}

void ThxSpreadSheetConditionalFormattingRuleIconSetStop::SetIconIndex(int AValue)
{
  // The lowest index, -1, stands for no icon. Numbers outside the range are pulled to the nearest
  // end instead of being refused.
  AValue = std::clamp(AValue, -1, ThxSpreadSheetConditionalFormattingIconSet::IconCount - 1);
  if (AValue == FIconIndex) return;
  ThxSpreadSheetConditionalFormattingRuleUpdate update(FOwner);
  FIconIndex = AValue;
  // An icon chosen by hand means that the stops no longer follow a preset. The cast requires the
  // owner to be an icon-set rule.
  static_cast<ThxSpreadSheetConditionalFormattingRuleIconSet*>(FOwner)->DetachPreset();
  Changed();
}

void ThxSpreadSheetConditionalFormattingRuleIconSetStop::ResetValue()
{
  if (FValueType == cssvtPercent || FValueType == cssvtPercentile) {
    FValueAsExpression.reset();
    const int count = std::max(FOwner->StopCount(), 1);
    // Divides by the count, not by the count less one as the base does, because each stop opens a
    // band of its own: four stops get 0, 25, 50 and 75, and the last band runs up to 100.
    FValue = Variant(MulDiv(std::max(Index(), 0), 100, count));
    return;
  }
  ThxSpreadSheetConditionalFormattingRuleCustomScaleStop::ResetValue();
}

void ThxSpreadSheetConditionalFormattingRuleIconSetStop::CheckValueType(ThxSpreadSheetConditionalFormattingRuleCustomScaleStopValueType& AValueType) const
{
  // Icon stops have no minimum or maximum to take a limit from, so the limit type is replaced by a
  // plain value.
  if (AValueType == cssvtLimitValue) AValueType = cssvtValue;
}

void ThxSpreadSheetConditionalFormattingRuleIconSetStop::AssignStopData(const ThxSpreadSheetConditionalFormattingRuleCustomScaleStop& ASource)
{
  ThxSpreadSheetConditionalFormattingRuleCustomScaleStop::AssignStopData(ASource);
  if (const auto* source = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleIconSetStop*>(&ASource)) {
    SetComparisonOperator(source->ComparisonOperator());
    // This may detach the target rule from its preset, which AssignRuleData of the rule puts back
    // afterwards.
    SetIconIndex(source->IconIndex());
  }
}

void ThxSpreadSheetConditionalFormattingRuleIconSetStop::ReadStopData(hxStreamReader& AReader)
{
  ThxSpreadSheetConditionalFormattingRuleCustomScaleStop::ReadStopData(AReader);
  const qint32 op = AReader.ReadInteger();
  // An unknown operator stops the reading, whereas a wrong icon index is merely clamped by
  // SetIconIndex.
  if (op < isscoGreaterThanOrEqual || op > isscoGreaterThan) hxConditionalFormattingRaiseReadError();
  SetComparisonOperator(ThxSpreadSheetConditionalFormattingRuleIconSetStopComparisonOperator(op));
  SetIconIndex(AReader.ReadInteger());
}

void ThxSpreadSheetConditionalFormattingRuleIconSetStop::WriteStopData(hxStreamWriter& AWriter) const
{
  ThxSpreadSheetConditionalFormattingRuleCustomScaleStop::WriteStopData(AWriter);
  AWriter.WriteInteger(FComparisonOperator);
  AWriter.WriteInteger(FIconIndex);
}

ThxSpreadSheetConditionalFormattingRuleIconSet::ThxSpreadSheetConditionalFormattingRuleIconSet(ThxSpreadSheetCustomConditionalFormatting* AOwner)
  : ThxSpreadSheetConditionalFormattingRuleCustomScale(AOwner)
{
  // The list is still empty here; applying the first preset is what creates the stops.
  SetPresetName(hxSpreadSheetConditionalFormattingIconSets().Presets().Items(0)->Name());
}

std::unique_ptr<ThxSpreadSheetConditionalFormattingRuleCustomScaleStop> ThxSpreadSheetConditionalFormattingRuleIconSet::CreateStop()
{
  return std::make_unique<ThxSpreadSheetConditionalFormattingRuleIconSetStop>(this);
}

QString ThxSpreadSheetConditionalFormattingRuleIconSet::PresetName() const { return FPreset ? FPreset->Name() : QString(); }

// Switches to the named preset. An unknown or empty name leaves the rule without a preset but
// keeps its stops and icons.
void ThxSpreadSheetConditionalFormattingRuleIconSet::SetPresetName(const QString& AValue)
{
  if (AValue == PresetName()) return;
  ThxSpreadSheetConditionalFormattingRuleUpdate update(this);
  FPreset = nullptr;
  if (const ThxSpreadSheetConditionalFormattingIconSetPreset* preset = hxSpreadSheetConditionalFormattingIconSets().Presets().FindByName(AValue)) {
    const int count = StopCount();
    ApplyPreset(preset);
    // When the count changes, all stops are spread anew. Stops added one at a time were reset
    // against a growing count: building four from none gives 0, 50, about 67 and 75 instead of 0,
    // 25, 50 and 75. With the same count, the user's thresholds survive.
    if (StopCount() != count)
      for (const auto& stop : FStops) stop->ResetValue();
  }
  NotifyChanged();
}

// Adjusts the number of stops to the preset and hands out its icons in the current order. Existing
// stops keep their thresholds.
void ThxSpreadSheetConditionalFormattingRuleIconSet::ApplyPreset(const ThxSpreadSheetConditionalFormattingIconSetPreset* APreset)
{
  ThxSpreadSheetConditionalFormattingRuleUpdate update(this);
  // A rule keeps three to five stops, even for a preset with a single entry.
  const int count = std::clamp(APreset->IconIndexCount(), 3, 5);
  while (StopCount() < count) {
    FStops.push_back(CreateStop());
    FStops.back()->ResetValue();
  }
  while (StopCount() > count) FStops.pop_back();
  for (int i = 0; i < count; ++i) {
    // Reversed order reads the preset from its end: with icons 2, 1, 0 the lowest stop gets 0 and
    // the highest 2. The index is written to the field, because SetIconIndex would detach the
    // preset.
    const int position = FOrder == isioNormal ? i : count - 1 - i;
    // A preset with fewer icons than stops ("NoIcons") leaves the other stops without an icon.
    Stops(i)->FIconIndex = position < APreset->IconIndexCount() ? APreset->GetIconIndex(position) : -1;
  }
  // Set last, once the icons agree with the preset.
  FPreset = APreset;
  NotifyChanged();
}

void ThxSpreadSheetConditionalFormattingRuleIconSet::SetStopCount(int AValue)
{
  AValue = std::clamp(AValue, 3, 5);
  if (AValue == StopCount()) return;
  ThxSpreadSheetConditionalFormattingRuleUpdate update(this);
  while (StopCount() < AValue) {
    FStops.push_back(CreateStop());
    // New stops start with icon 0 and a percentage by their place; the existing stops keep both
    // icon and threshold.
    Stops(StopCount() - 1)->FIconIndex = 0;
    FStops.back()->ResetValue();
  }
  while (StopCount() > AValue) FStops.pop_back();
  // A preset fixes the number of stops, so a count set by hand ends the link to it.
  DetachPreset();
}

void ThxSpreadSheetConditionalFormattingRuleIconSet::SetOrder(ThxSpreadSheetConditionalFormattingRuleIconSetOrder AValue)
{
  if (AValue == FOrder) return;
  ThxSpreadSheetConditionalFormattingRuleUpdate update(this);
  FOrder = AValue;
  if (FPreset) {
    ApplyPreset(FPreset);
  } else {
    // Without a preset, the icons are mirrored across the stops, and with an odd count the middle
    // one stays. The thresholds do not move in either case.
    for (int i = 0; i < StopCount() / 2; ++i) std::swap(Stops(i)->FIconIndex, Stops(StopCount() - 1 - i)->FIconIndex);
  }
  NotifyChanged();
}

void ThxSpreadSheetConditionalFormattingRuleIconSet::DetachPreset()
{
  // The icons of the stops stay as they are. From here on PresetName is empty, which also makes
  // WriteRuleData store the stop count where the stream version allows it.
  FPreset = nullptr;
  NotifyChanged();
}

bool ThxSpreadSheetConditionalFormattingRuleIconSet::MatchesCell(int, int, const ThxSpreadSheetCell* ACell)
{
  return IsNumeric(ACell) && StopCount() > 0;
}

void ThxSpreadSheetConditionalFormattingRuleIconSet::CalculateActualValues()
{
  // The limit passed is 0, as CheckValueType keeps the limit type away from icon stops.
  for (const auto& stop : FStops) CalculateStopActualValue(stop.get(), 0);
}

void ThxSpreadSheetConditionalFormattingRuleIconSet::ApplyToDisplayStyle(ThxSpreadSheetCellDisplayStyle& AStyle, int, int,
                                                                         const ThxSpreadSheetCell* ACell)
{
  CheckActualValues();
  const double v = AsFloat(ACell);
  // Goes from the highest stop down, and the first one passed decides. With thresholds 0, 33 and
  // 67, the value 50 fails the last and takes the icon of the middle stop. If none is passed, the
  // style is left alone.
  for (int i = StopCount() - 1; i >= 0; --i) {
    const ThxSpreadSheetConditionalFormattingRuleIconSetStop* stop = Stops(i);
    const bool passed = stop->ComparisonOperator() == isscoGreaterThan ? v > stop->CachedActualValue() : v >= stop->CachedActualValue();
    if (!passed) continue;
    AStyle.SetIconIndex(stop->IconIndex());
    if (!FShowValue) AStyle.SetShowCellValue(false);
    return;
  }
}

QString ThxSpreadSheetConditionalFormattingRuleIconSet::DescribeRule() const
{
  return hxCoreLoadLocalizedResString(shxConditionalFormattingIconSet);
}

void ThxSpreadSheetConditionalFormattingRuleIconSet::PaintPreview(hxCanvas& ACanvas, const TRect& ABounds)
{
  // The canvas's world transform scales the icons with the rest of the picture.
  const int size = ThxSpreadSheetConditionalFormattingIconSet::IconSize;
  const int gap = 5;
  // Enlarged output uses the larger artwork, drawn into the same rectangle. The margin above 1
  // keeps a rounding error at normal scale from switching over.
  const bool large = ACanvas.WorldTransform().m11() > 1.01;
  const int count = StopCount();
  const int width = count * size + (count - 1) * gap;
  // The row is centred in the bounds: three icons of 16 pixels take 58 with their gaps. A stop
  // without an icon leaves its place blank.
  int x = ABounds.Left + (ABounds.Width() - width) / 2;
  const int y = ABounds.Top + (ABounds.Height() - size) / 2;
  for (int i = 0; i < count; ++i, x += size + gap) {
    const QImage& icon = hxSpreadSheetConditionalFormattingIconSets().Icon(Stops(i)->IconIndex(), large);
    if (!icon.isNull()) ACanvas.DrawImage(TRect(x, y, x + size, y + size), icon);
  }
}

void ThxSpreadSheetConditionalFormattingRuleIconSet::AssignRuleData(const ThxSpreadSheetCustomConditionalFormattingRule& ASource)
{
  ThxSpreadSheetConditionalFormattingRuleCustomScale::AssignRuleData(ASource);
  if (const auto* source = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleIconSet*>(&ASource)) {
    // Assigning the stops in the base call has usually detached this rule's preset, so the
    // source's preset is restored here along with the rest.
    const ThxSpreadSheetConditionalFormattingIconSetPreset* preset = source->FPreset;
    if (preset) {
      SetPresetName(preset->Name());
      FPreset = preset;
    } else {
      FPreset = nullptr;
    }
    // With a preset this hands its icons out again, and without one it mirrors them. The source's
    // icons must therefore be copied after this call, and straight into the fields so that nothing
    // is detached.
    SetOrder(source->Order());
    // The icons of the stops are the source's (set when the stops were assigned).
    for (int i = 0; i < std::min(StopCount(), source->StopCount()); ++i) Stops(i)->FIconIndex = source->Stops(i)->FIconIndex;
    FPreset = preset;
    SetShowValue(source->ShowValue());
  }
}

// The preset is read before the stops because it settles how many there are, and the base reads
// exactly as many as exist.
void ThxSpreadSheetConditionalFormattingRuleIconSet::ReadRuleData(hxStreamReader& AReader)
{
  SetShowValue(AReader.ReadBoolean());
  const qint32 order = AReader.ReadInteger();
  if (order < isioNormal || order > isioReversed) hxConditionalFormattingRaiseReadError();
  const QString presetName = AReader.ReadWideString();
  // The order first: the preset's icons are applied in it.
  FOrder = ThxSpreadSheetConditionalFormattingRuleIconSetOrder(order);
  SetPresetName(presetName);
  if (presetName.isEmpty()) {
    // Without a preset (icons chosen one by one) the stop count is stored, so that the stops read
    // back in step with the stream.
    if (AReader.Version() >= 17) {
      const qint32 count = AReader.ReadInteger();
      // A count outside the supported range is refused here, since SetStopCount would clamp it and
      // the stops would then be read out of step with the stream.
      if (count < 3 || count > 5) hxConditionalFormattingRaiseReadError();
      SetStopCount(count);
    }
    DetachPreset();
  }
  // Remembered now because SetIconIndex clears FPreset as soon as a stored icon differs from the
  // current one.
  const ThxSpreadSheetConditionalFormattingIconSetPreset* preset = FPreset;
  ThxSpreadSheetConditionalFormattingRuleCustomScale::ReadRuleData(AReader);
  // Reading the stops' icons detaches the preset; it holds again when they are the preset's.
  if (preset) {
    bool same = true;
    const int count = StopCount();
    for (int i = 0; i < count && same; ++i) {
      // The same mapping as in ApplyPreset, including -1 beyond the preset's end. The two must
      // change together, or rules lose their preset on reading.
      const int position = FOrder == isioNormal ? i : count - 1 - i;
      const int expected = position < preset->IconIndexCount() ? preset->GetIconIndex(position) : -1;
      same = Stops(i)->IconIndex() == expected;
    }
    if (same) FPreset = preset;
  }
}

void ThxSpreadSheetConditionalFormattingRuleIconSet::WriteRuleData(hxStreamWriter& AWriter) const
{
  AWriter.WriteBoolean(FShowValue);
  AWriter.WriteInteger(FOrder);
  AWriter.WriteWideString(PresetName());
  // The condition mirrors the one in ReadRuleData: the count is present only without a preset and
  // from this version on. With a preset, its name already determines the count.
  if (!FPreset && AWriter.Version() >= 17) AWriter.WriteInteger(StopCount());
  ThxSpreadSheetConditionalFormattingRuleCustomScale::WriteRuleData(AWriter);
}
