#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_rules.h"

#include "platform/core/canvas.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_patterns.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <cmath>

namespace {
QString WithoutPrefix(const QString& AText) { return AText.startsWith(QLatin1Char('=')) ? AText.mid(1) : AText; }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Style-based rules

ThxSpreadSheetConditionalFormattingRuleStyleBased::ThxSpreadSheetConditionalFormattingRuleStyleBased(
  ThxSpreadSheetCustomConditionalFormatting* AOwner)
  : ThxSpreadSheetConditionalFormattingCustomRule(AOwner), FStyle(std::make_unique<ThxSpreadSheetConditionalFormattingStyle>(this))
{
}

ThxSpreadSheetConditionalFormattingRuleStyleBased::~ThxSpreadSheetConditionalFormattingRuleStyleBased() = default;

ThxSpreadSheetFormatSettings* ThxSpreadSheetConditionalFormattingRuleStyleBased::GetFormatSettings() { return FOwner->FormatSettings(); }

ThxSpreadSheetCellStyles* ThxSpreadSheetConditionalFormattingRuleStyleBased::GetCellStyles() { return &FOwner->CellStyles(); }

void ThxSpreadSheetConditionalFormattingRuleStyleBased::StyleChanging()
{
  // The first notice of an edit (or of a new handle) records the rule's state.
  if (FStyle && FStyle->UpdateLockCount() <= 1 && FLockCount == 0) NotifyChanging();
}

void ThxSpreadSheetConditionalFormattingRuleStyleBased::ProcessStyleChanges(ThxSpreadSheetCellStyleHandle* /*APrevHandle*/,
                                                                            ThxSpreadSheetCellStyleHandle* /*ANewHandle*/)
{
  NotifyChanged();
}

void ThxSpreadSheetConditionalFormattingRuleStyleBased::ApplyToDisplayStyle(ThxSpreadSheetCellDisplayStyle& AStyle, int /*ARow*/,
                                                                            int /*AColumn*/, const ThxSpreadSheetCell* /*ACell*/)
{
  const ThxSpreadSheetCellStyleMergeHelper merger(FOwner->CellStyles().DefaultStyle(), FStyle->Handle());
  merger.ProcessCellStyle(AStyle);
}

void ThxSpreadSheetConditionalFormattingRuleStyleBased::PaintPreview(hxCanvas& ACanvas, const TRect& ABounds)
{
  const ThxSpreadSheetCellStyleHandle* style = FStyle->Handle();
  const ThxSpreadSheetBrushHandle* brush = style->Brush();
  const TColor background = brush && brush->BackgroundColor() != clDefault ? brush->BackgroundColor() : clWindow;
  hxSpreadSheetDrawFill(ACanvas, ABounds, background, brush ? brush->Style() : sscfsSolid,
                        brush ? brush->ForegroundColor() : clDefault);
  const TRect r(ABounds.Left, ABounds.Top, ABounds.Right - 1, ABounds.Bottom - 1);
  if (const ThxSpreadSheetBordersHandle* borders = style->Borders()) {
    for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
      if (borders->BorderStyle(side) == sscbsDefault) continue;
      const TColor color = borders->BorderColor(side) == clDefault ? clBlack : borders->BorderColor(side);
      TRect line = r;
      switch (side) {
      case bLeft: line.Right = line.Left + 1; break;
      case bTop: line.Bottom = line.Top + 1; break;
      case bRight: line.Left = line.Right - 1; break;
      case bBottom: line.Top = line.Bottom - 1; break;
      }
      ACanvas.FillRect(line, color);
    }
  }
  ThxCanvasFont font;
  FStyle->Font().AssignToFont(font);
  ACanvas.SetFont(font);
  ACanvas.SetBrushStyle(cbsClear);
  ACanvas.DrawText(r, hxCoreLoadLocalizedResString(shxPreviewText), {ctfCenter, ctfVCenter});
}

void ThxSpreadSheetConditionalFormattingRuleStyleBased::AssignRuleData(const ThxSpreadSheetCustomConditionalFormattingRule& ASource)
{
  ThxSpreadSheetConditionalFormattingCustomRule::AssignRuleData(ASource);
  if (const auto* source = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleStyleBased*>(&ASource))
    FStyle->SetHandle(FOwner->CellStyles().AddClone(source->FStyle->Handle()).Get());
}

void ThxSpreadSheetConditionalFormattingRuleStyleBased::ReadRuleData(hxStreamReader& AReader)
{
  ThxSpreadSheetConditionalFormattingCustomRule::ReadRuleData(AReader);
  const Ref<ThxSpreadSheetCellStyleHandle> handle = FOwner->CellStyles().CreateStyleFromStream(AReader);
  FStyle->SetHandle(handle.Get());
}

void ThxSpreadSheetConditionalFormattingRuleStyleBased::WriteRuleData(hxStreamWriter& AWriter) const
{
  ThxSpreadSheetConditionalFormattingCustomRule::WriteRuleData(AWriter);
  FStyle->Handle()->SaveToStream(AWriter);
}

// ---------------------------------------------------------------------------------------------
// Above or below the average

void ThxSpreadSheetConditionalFormattingRuleAboveOrBelowAverage::SetComparisonOperator(
  ThxSpreadSheetConditionalFormattingRuleAboveOrBelowAverageComparisonOperator AValue)
{
  ChangeValue(FComparisonOperator, AValue);
}

void ThxSpreadSheetConditionalFormattingRuleAboveOrBelowAverage::SetStandardDeviationLevel(int AValue)
{
  ChangeValue(FStandardDeviationLevel, std::clamp(AValue, 1, 3));
}

bool ThxSpreadSheetConditionalFormattingRuleAboveOrBelowAverage::MatchesCell(int, int, const ThxSpreadSheetCell* ACell)
{
  if (!IsNumeric(ACell)) return false;
  const double v = ACell->AsFloat();
  ThxSpreadSheetConditionalFormattingAreaInfo& info = AreaInfo();
  const double average = info.AverageValue();
  switch (FComparisonOperator) {
  case abacoAboveAverage: return v > average;
  case abacoAboveOrEqualAverage: return v >= average;
  case abacoBelowAverage: return v < average;
  case abacoBelowOrEqualAverage: return v <= average;
  case abacoAboveAverageOnStandardDeviation: return v > average + FStandardDeviationLevel * info.StandardDeviation();
  case abacoBelowAverageOnStandardDeviation: return v < average - FStandardDeviationLevel * info.StandardDeviation();
  }
  return false;
}

QString ThxSpreadSheetConditionalFormattingRuleAboveOrBelowAverage::DescribeRule() const
{
  switch (FComparisonOperator) {
  case abacoAboveAverage: return hxCoreLoadLocalizedResString(shxConditionalFormattingAboveAverage);
  case abacoAboveOrEqualAverage: return hxCoreLoadLocalizedResString(shxConditionalFormattingAboveOrEqualAverage);
  case abacoBelowAverage: return hxCoreLoadLocalizedResString(shxConditionalFormattingBelowAverage);
  case abacoBelowOrEqualAverage: return hxCoreLoadLocalizedResString(shxConditionalFormattingBelowOrEqualAverage);
  case abacoAboveAverageOnStandardDeviation:
    return hxFormatResString(shxConditionalFormattingAboveAverageOnStandardDeviation, {FStandardDeviationLevel});
  case abacoBelowAverageOnStandardDeviation:
    return hxFormatResString(shxConditionalFormattingBelowAverageOnStandardDeviation, {FStandardDeviationLevel});
  }
  return QString();
}

void ThxSpreadSheetConditionalFormattingRuleAboveOrBelowAverage::AssignRuleData(const ThxSpreadSheetCustomConditionalFormattingRule& ASource)
{
  ThxSpreadSheetConditionalFormattingRuleStyleBased::AssignRuleData(ASource);
  if (const auto* source = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleAboveOrBelowAverage*>(&ASource)) {
    SetComparisonOperator(source->ComparisonOperator());
    SetStandardDeviationLevel(source->StandardDeviationLevel());
  }
}

void ThxSpreadSheetConditionalFormattingRuleAboveOrBelowAverage::ReadRuleData(hxStreamReader& AReader)
{
  ThxSpreadSheetConditionalFormattingRuleStyleBased::ReadRuleData(AReader);
  const quint8 op = AReader.ReadByte();
  if (op > abacoBelowAverageOnStandardDeviation) hxConditionalFormattingRaiseReadError();
  SetComparisonOperator(ThxSpreadSheetConditionalFormattingRuleAboveOrBelowAverageComparisonOperator(op));
  SetStandardDeviationLevel(AReader.ReadInteger());
}

void ThxSpreadSheetConditionalFormattingRuleAboveOrBelowAverage::WriteRuleData(hxStreamWriter& AWriter) const
{
  ThxSpreadSheetConditionalFormattingRuleStyleBased::WriteRuleData(AWriter);
  AWriter.WriteByte(FComparisonOperator);
  AWriter.WriteInteger(FStandardDeviationLevel);
}

// ---------------------------------------------------------------------------------------------
// Formula rules

ThxSpreadSheetConditionalFormattingRuleExpression::ThxSpreadSheetConditionalFormattingRuleExpression(
  ThxSpreadSheetCustomConditionalFormatting* AOwner)
  : ThxSpreadSheetConditionalFormattingRuleStyleBased(AOwner)
{
}

ThxSpreadSheetConditionalFormattingRuleExpression::~ThxSpreadSheetConditionalFormattingRuleExpression() = default;

QString ThxSpreadSheetConditionalFormattingRuleExpression::GetExpression(int AIndex) const
{
  const auto& formula = FFormulas.at(std::size_t(AIndex));
  return formula ? formula->AsText() : QString();
}

TPoint ThxSpreadSheetConditionalFormattingRuleExpression::Anchor() const
{
  const TRect area = Area();
  return TPoint(std::max(area.Left, 0), std::max(area.Top, 0));
}

void ThxSpreadSheetConditionalFormattingRuleExpression::SetExpression(int AIndex, const QString& AValue)
{
  if (AValue == GetExpression(AIndex)) return;
  ThxSpreadSheetConditionalFormattingRuleUpdate update(this);
  FFormulas.at(std::size_t(AIndex)).reset();
  if (!AValue.isEmpty()) {
    std::unique_ptr<ThxSpreadSheetConditionalFormattingExpression> formula = ParseExpression(AValue);
    FFormulas.at(std::size_t(AIndex)) = std::move(formula);
  }
  NotifyChanged();
}

std::unique_ptr<ThxSpreadSheetConditionalFormattingExpression> ThxSpreadSheetConditionalFormattingRuleExpression::ParseExpression(
  const QString& AText)
{
  return ThxSpreadSheetConditionalFormattingExpression::Parse(FOwner, AText, Anchor());
}

void ThxSpreadSheetConditionalFormattingRuleExpression::AnchorFormulas()
{
  const TPoint anchor = Anchor();
  for (auto& formula : FFormulas)
    if (formula) formula->SetAnchor(anchor.Y, anchor.X);
}

void ThxSpreadSheetConditionalFormattingRuleExpression::AreasChanged()
{
  AnchorFormulas();
  ThxSpreadSheetConditionalFormattingRuleStyleBased::AreasChanged();
}

void ThxSpreadSheetConditionalFormattingRuleExpression::NotifyChanged()
{
  AnchorFormulas();
  ThxSpreadSheetConditionalFormattingRuleStyleBased::NotifyChanged();
}

Variant ThxSpreadSheetConditionalFormattingRuleExpression::EvaluateFor(int AIndex, int ARow, int AColumn)
{
  const auto& formula = FFormulas.at(std::size_t(AIndex));
  if (!formula) return Variant::Null();
  // The formula is anchored at the areas' top-left cell; the cell being tested moves it by the
  // distance from there, and it goes back afterwards.
  return formula->ValueAt(ARow, AColumn);
}

bool ThxSpreadSheetConditionalFormattingRuleExpression::MatchesCell(int ARow, int AColumn, const ThxSpreadSheetCell* /*ACell*/)
{
  const Variant value = EvaluateFor(0, ARow, AColumn);
  if (!(value.IsBoolean() || value.IsInteger() || value.IsFloat() || value.IsCurrency())) return false;
  return value.ToDouble() != 0;
}

QString ThxSpreadSheetConditionalFormattingRuleExpression::DescribeRule() const
{
  return hxFormatResString(shxConditionalFormattingExpressionRuleDetails, {WithoutPrefix(Expression())});
}

void ThxSpreadSheetConditionalFormattingRuleExpression::AssignRuleData(const ThxSpreadSheetCustomConditionalFormattingRule& ASource)
{
  ThxSpreadSheetConditionalFormattingRuleStyleBased::AssignRuleData(ASource);
  if (const auto* source = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleExpression*>(&ASource)) {
    SetExpression(0, source->GetExpression(0));
    SetExpression(1, source->GetExpression(1));
  }
}

void ThxSpreadSheetConditionalFormattingRuleExpression::ReadRuleData(hxStreamReader& AReader)
{
  ThxSpreadSheetConditionalFormattingRuleStyleBased::ReadRuleData(AReader);
  const QString expression = AReader.ReadWideString();
  const QString expression2 = AReader.ReadWideString();
  SetExpression(0, expression);
  SetExpression(1, expression2);
}

void ThxSpreadSheetConditionalFormattingRuleExpression::WriteRuleData(hxStreamWriter& AWriter) const
{
  ThxSpreadSheetConditionalFormattingRuleStyleBased::WriteRuleData(AWriter);
  AWriter.WriteWideString(GetExpression(0));
  AWriter.WriteWideString(GetExpression(1));
}

// ---------------------------------------------------------------------------------------------
// Cell value rules

void ThxSpreadSheetConditionalFormattingRuleCellIs::SetComparisonOperator(ThxSpreadSheetConditionalFormattingRuleCellIsComparisonOperator AValue)
{
  ChangeValue(FComparisonOperator, AValue);
}

std::unique_ptr<ThxSpreadSheetConditionalFormattingExpression> ThxSpreadSheetConditionalFormattingRuleCellIs::ParseExpression(const QString& AText)
{
  if (FComparisonOperator == cicoEqual && !AText.trimmed().startsWith(QLatin1Char('='))) {
    std::unique_ptr<ThxSpreadSheetConditionalFormattingExpression> formula =
      ThxSpreadSheetConditionalFormattingExpression::TryParse(FOwner, AText, Anchor());
    bool usable = false;
    if (formula && formula->ErrorIndex() == 0) {
      const Variant value = formula->Value();
      usable = !value.IsEmptyOrNull() && formula->Formula().ActualErrorCode() == ecNone;
    }
    if (usable) return formula;
    // A plain word compares as that text.
    QString text = AText;
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return ThxSpreadSheetConditionalFormattingExpression::Parse(FOwner, QLatin1Char('"') + text + QLatin1Char('"'), Anchor());
  }
  return ThxSpreadSheetConditionalFormattingRuleExpression::ParseExpression(AText);
}

ThxSpreadSheetConditionalFormattingRuleCellIs::TComparison ThxSpreadSheetConditionalFormattingRuleCellIs::Compare(const Variant& AValue,
                                                                                                              const Variant& AOther)
{
  try {
    if (AOther.IsEmptyOrNull() && AOther.IsNull()) return cNotComparable;
    auto fromRelation = [](int ARelation) { return ARelation == 0 ? cEqual : ARelation < 0 ? cLess : cGreater; };
    if (AValue.IsString() && AOther.IsString()) return fromRelation(hxSpreadSheetCompareText(AValue.ToString(), AOther.ToString()));
    const ThxSpreadSheetFormatSettings settings;
    if (AValue.IsString() || AOther.IsString()) {
      const Variant& text = AValue.IsString() ? AValue : AOther;
      double number = 0;
      if (!text.TryToDouble(settings.Data(), number)) return cNotComparable;
      const int relation = AValue.IsString() ? int(VarCompareValue(Variant(number), AOther)) : int(VarCompareValue(AValue, Variant(number)));
      return fromRelation(relation);
    }
    return fromRelation(int(VarCompareValue(AValue, AOther)));
  } catch (...) {
    return cNotComparable;
  }
}

bool ThxSpreadSheetConditionalFormattingRuleCellIs::MatchesCell(int ARow, int AColumn, const ThxSpreadSheetCell* ACell)
{
  if (!ACell) return false;
  const Variant value = ACell->AsVariant();
  const TComparison first = Compare(value, EvaluateFor(0, ARow, AColumn));
  auto between = [&] {
    const TComparison second = Compare(value, EvaluateFor(1, ARow, AColumn));
    const bool ge1 = first == cEqual || first == cGreater, le1 = first == cEqual || first == cLess;
    const bool ge2 = second == cEqual || second == cGreater, le2 = second == cEqual || second == cLess;
    return (ge1 && le2) || (ge2 && le1);
  };
  switch (FComparisonOperator) {
  case cicoBetween: return between();
  case cicoNotBetween: return !between();
  case cicoEqual: return first == cEqual;
  case cicoGreaterThan: return first == cGreater;
  case cicoGreaterThanOrEqual: return first == cEqual || first == cGreater;
  case cicoLessThan: return first == cLess;
  case cicoLessThanOrEqual: return first == cEqual || first == cLess;
  case cicoNotEqual: return first != cEqual;
  }
  return false;
}

QString ThxSpreadSheetConditionalFormattingRuleCellIs::DescribeRule() const
{
  const QString e1 = WithoutPrefix(Expression()), e2 = WithoutPrefix(Expression2());
  switch (FComparisonOperator) {
  case cicoBetween: return hxFormatResString(shxConditionalFormattingCellIsRuleDetailsBetween, {e1, e2});
  case cicoEqual: return hxFormatResString(shxConditionalFormattingCellIsRuleDetailsEqual, {e1});
  case cicoGreaterThan: return hxFormatResString(shxConditionalFormattingCellIsRuleDetailsGreaterThan, {e1});
  case cicoGreaterThanOrEqual: return hxFormatResString(shxConditionalFormattingCellIsRuleDetailsGreaterThanOrEqual, {e1});
  case cicoLessThan: return hxFormatResString(shxConditionalFormattingCellIsRuleDetailsLessThan, {e1});
  case cicoLessThanOrEqual: return hxFormatResString(shxConditionalFormattingCellIsRuleDetailsLessThanOrEqual, {e1});
  case cicoNotBetween: return hxFormatResString(shxConditionalFormattingCellIsRuleDetailsNotBetween, {e1, e2});
  case cicoNotEqual: return hxFormatResString(shxConditionalFormattingCellIsRuleDetailsNotEqual, {e1});
  }
  return QString();
}

void ThxSpreadSheetConditionalFormattingRuleCellIs::AssignRuleData(const ThxSpreadSheetCustomConditionalFormattingRule& ASource)
{
  if (const auto* source = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleCellIs*>(&ASource))
    SetComparisonOperator(source->ComparisonOperator());
  ThxSpreadSheetConditionalFormattingRuleExpression::AssignRuleData(ASource);
}

void ThxSpreadSheetConditionalFormattingRuleCellIs::ReadRuleData(hxStreamReader& AReader)
{
  ThxSpreadSheetConditionalFormattingRuleExpression::ReadRuleData(AReader);
  const qint32 op = AReader.ReadInteger();
  if (op < 0 || op > cicoNotEqual) hxConditionalFormattingRaiseReadError();
  SetComparisonOperator(ThxSpreadSheetConditionalFormattingRuleCellIsComparisonOperator(op));
}

void ThxSpreadSheetConditionalFormattingRuleCellIs::WriteRuleData(hxStreamWriter& AWriter) const
{
  ThxSpreadSheetConditionalFormattingRuleExpression::WriteRuleData(AWriter);
  AWriter.WriteInteger(FComparisonOperator);
}

// ---------------------------------------------------------------------------------------------
// Duplicate and unique values

bool ThxSpreadSheetConditionalFormattingRuleDuplicateValues::MatchesCell(int, int, const ThxSpreadSheetCell* ACell)
{
  if (!ACell || ACell->IsEmpty()) return false;
  return !AreaInfo().IsUniqueValue(ACell->AsVariant());
}

QString ThxSpreadSheetConditionalFormattingRuleDuplicateValues::DescribeRule() const
{
  return hxCoreLoadLocalizedResString(shxConditionalFormattingDuplicateValuesRuleDetails);
}

bool ThxSpreadSheetConditionalFormattingRuleUniqueValues::MatchesCell(int, int, const ThxSpreadSheetCell* ACell)
{
  if (!ACell || ACell->IsEmpty()) return false;
  return AreaInfo().IsUniqueValue(ACell->AsVariant());
}

QString ThxSpreadSheetConditionalFormattingRuleUniqueValues::DescribeRule() const
{
  return hxCoreLoadLocalizedResString(shxConditionalFormattingUniqueValuesRuleDetails);
}

// ---------------------------------------------------------------------------------------------
// Top and bottom values

int ThxSpreadSheetConditionalFormattingRuleTopBottomValues::LimitValue(int AValue) const
{
  return std::clamp(AValue, 1, FValueType == tbvvtPercent ? 100 : 1000);
}

void ThxSpreadSheetConditionalFormattingRuleTopBottomValues::SetValue(int AValue) { ChangeValue(FValue, LimitValue(AValue)); }

void ThxSpreadSheetConditionalFormattingRuleTopBottomValues::SetValueType(ThxSpreadSheetConditionalFormattingRuleTopBottomValuesValueType AValue)
{
  if (AValue == FValueType) return;
  ThxSpreadSheetConditionalFormattingRuleUpdate update(this);
  FValueType = AValue;
  FValue = LimitValue(FValue);
  NotifyChanged();
}

bool ThxSpreadSheetConditionalFormattingRuleTopBottomValues::MatchesCell(int, int, const ThxSpreadSheetCell* ACell)
{
  if (!ACell || ACell->IsEmpty() || !ACell->IsNumericValue()) return false;
  ThxSpreadSheetConditionalFormattingAreaInfo& info = AreaInfo();
  const int rank = FValueType == tbvvtRank ? FValue : std::max(int(std::trunc(double(info.NumericValueCount()) * FValue / 100)), 1);
  return FDirection == tbvdTop ? info.IsTopValue(ACell->AsFloat(), rank) : info.IsBottomValue(ACell->AsFloat(), rank);
}

QString ThxSpreadSheetConditionalFormattingRuleTopBottomValues::DescribeRule() const
{
  QString value = QString::number(FValue);
  if (FValueType == tbvvtPercent) value += QLatin1Char('%');
  return hxFormatResString(FDirection == tbvdTop ? shxConditionalFormattingTopValues : shxConditionalFormattingBottomValues, {value});
}

void ThxSpreadSheetConditionalFormattingRuleTopBottomValues::AssignRuleData(const ThxSpreadSheetCustomConditionalFormattingRule& ASource)
{
  ThxSpreadSheetConditionalFormattingRuleStyleBased::AssignRuleData(ASource);
  if (const auto* source = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleTopBottomValues*>(&ASource)) {
    SetDirection(source->Direction());
    // The type first, so that the value is limited for it.
    SetValueType(source->ValueType());
    SetValue(source->Value());
  }
}

void ThxSpreadSheetConditionalFormattingRuleTopBottomValues::ReadRuleData(hxStreamReader& AReader)
{
  ThxSpreadSheetConditionalFormattingRuleStyleBased::ReadRuleData(AReader);
  const quint8 direction = AReader.ReadByte();
  const quint8 valueType = AReader.ReadByte();
  if (direction > tbvdBottom || valueType > tbvvtPercent) hxConditionalFormattingRaiseReadError();
  SetDirection(ThxSpreadSheetConditionalFormattingRuleTopBottomValuesDirection(direction));
  SetValueType(ThxSpreadSheetConditionalFormattingRuleTopBottomValuesValueType(valueType));
  SetValue(AReader.ReadInteger());
}

void ThxSpreadSheetConditionalFormattingRuleTopBottomValues::WriteRuleData(hxStreamWriter& AWriter) const
{
  ThxSpreadSheetConditionalFormattingRuleStyleBased::WriteRuleData(AWriter);
  AWriter.WriteByte(FDirection);
  AWriter.WriteByte(FValueType);
  AWriter.WriteInteger(FValue);
}
