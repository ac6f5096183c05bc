/*
 * Decides which rules apply to a worksheet cell and works out the style, data bar and icon the
 * cell is shown with. The display function at the end asks the sheet's rule list, which tests its
 * rules in order and applies the matches to a temporary style. Rules can measure a cell against
 * statistics of their areas, which are gathered on first use and kept in a cache on the list, so
 * rules with the same areas share them. Edits run inside nested updates and are reported to the
 * history. Rule classes have to be registered before a list can create rules by class name.
 */
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting.h"

#include "platform/core/streams.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_history.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_rules.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_scales.h"
#include "spreadsheet/core/model/history/spreadsheet_history_commands.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <algorithm>
#include <cmath>

namespace {
// The native stream version rules are written with.
constexpr quint32 RuleStreamVersion = 17;

// Keeps a list's BeginUpdate and EndUpdate paired on every way out of a scope. The destructor is
// marked noexcept(false) because EndUpdate may throw; a destructor is noexcept by default, and
// such an exception would then end the program.
struct TListUpdate {
  explicit TListUpdate(ThxSpreadSheetCustomConditionalFormatting* AList) : List(AList) { List->BeginUpdate(); }
  ~TListUpdate() noexcept(false) { List->EndUpdate(); }
  ThxSpreadSheetCustomConditionalFormatting* List;
};

}  // namespace

void hxConditionalFormattingRaiseReadError() { throw EhxStreamError(QStringLiteral("Stream read error")); }

// ---------------------------------------------------------------------------------------------
// Area statistics

ThxSpreadSheetConditionalFormattingAreaInfo::ThxSpreadSheetConditionalFormattingAreaInfo(const ThxSpreadSheetAreaList& AAreas,
                                                                                         ThxSpreadSheetCustomConditionalFormatting* AOwner)
  : FAreas(AAreas.Clone()), FOwner(AOwner)
{
}

// Walks the areas once and derives the count, minimum, maximum and average from one pass over the
// numbers. Later calls return at the flag, so cell changes made afterwards stay unseen until the
// owning list drops this object in FlushCache.
void ThxSpreadSheetConditionalFormattingAreaInfo::CollectValues()
{
  if (FValuesCollected) return;
  FValuesCollected = true;
  FValues.clear();
  for (const TRect& area : FAreas->Areas())
    FOwner->ForEachCell(area, [this](const ThxSpreadSheetCell* ACell) {
      // Texts and other non-numeric cells are left out here, so they count in neither the average
      // nor the ranks.
      if (ACell->IsNumericValue()) FValues.push_back(ACell->AsFloat());
    });
  FNumericValueCount = int(FValues.size());
  double sum = 0;
  // With no numeric cell the minimum, maximum and average all stay 0, which callers can tell from
  // real zeros only by NumericValueCount.
  FMinValue = FMaxValue = 0;
  if (!FValues.empty()) {
    FMinValue = FMaxValue = FValues.front();
    for (const double value : FValues) {
      sum += value;
      FMinValue = std::min(FMinValue, value);
      FMaxValue = std::max(FMaxValue, value);
    }
  }
  // Multiplying by the reciprocal can differ from sum / count in the last bit, so changing the
  // form may move a cell that lies exactly on the average to the other side of a comparison.
  FAverageValue = FNumericValueCount > 0 ? sum * (1.0 / FNumericValueCount) : 0;
  FAssignedValues = {dcavMinMax, dcavAverage, dcavNumericValueCount};
}

double ThxSpreadSheetConditionalFormattingAreaInfo::AverageValue()
{
  CollectValues();
  return FAverageValue;
}

double ThxSpreadSheetConditionalFormattingAreaInfo::MaxValue()
{
  CollectValues();
  return FMaxValue;
}

double ThxSpreadSheetConditionalFormattingAreaInfo::MinValue()
{
  CollectValues();
  return FMinValue;
}

int ThxSpreadSheetConditionalFormattingAreaInfo::NumericValueCount()
{
  CollectValues();
  return FNumericValueCount;
}

// Computes the sample deviation, dividing by count - 1. For 2, 4 and 6 the average is 4, the
// squares add up to 8, 8 / 2 is 4 and the result is 2. Fewer than two numbers give 0, which also
// avoids a division by zero.
double ThxSpreadSheetConditionalFormattingAreaInfo::StandardDeviation()
{
  if (FAssignedValues.Contains(dcavStandardDeviation)) return FStandardDeviation;
  CollectValues();
  FStandardDeviation = 0;
  if (FNumericValueCount > 1) {
    double sum = 0;
    for (const double value : FValues) sum += (value - FAverageValue) * (value - FAverageValue);
    FStandardDeviation = std::sqrt(sum / (FNumericValueCount - 1));
  }
  // Marked only after CollectValues has run, because that method assigns the whole set and would
  // wipe out a mark made earlier.
  FAssignedValues.Include(dcavStandardDeviation);
  return FStandardDeviation;
}

// Interpolates between the smallest and the largest value, not between ranks. With a minimum of 10
// and a maximum of 50, 25 percent gives 40 * 25 / 100 + 10 = 20. APercent is not clamped, so 150
// gives a limit above the maximum.
double ThxSpreadSheetConditionalFormattingAreaInfo::GetLimitValueForPercent(double APercent)
{
  return (MaxValue() - MinValue()) * APercent / 100 + MinValue();
}

// Sorts a copy on first use. FValues keeps the order of the cells, and the sorted list is built
// only for callers that need it.
const std::vector<double>& ThxSpreadSheetConditionalFormattingAreaInfo::SortedNumericValues()
{
  if (!FSortedValues) {
    CollectValues();
    FSortedValues = FValues;
    std::sort(FSortedValues->begin(), FSortedValues->end());
  }
  return *FSortedValues;
}

// Picks an existing value by its position in the sorted list, without interpolation. Percentiles
// outside 0 to 100 and areas without numbers give 0. Results are remembered per percentile.
double ThxSpreadSheetConditionalFormattingAreaInfo::GetLimitValueForPercentile(int APercentile)
{
  if (APercentile < 0 || APercentile > 100 || NumericValueCount() == 0) return 0;
  if (const auto it = FPercentiles.find(APercentile); it != FPercentiles.end()) return it->second;
  const std::vector<double>& sorted = SortedNumericValues();
  const int count = int(sorted.size());
  // The position is rounded down and kept inside the list. With 8 values, percentile 50 takes
  // index 4, the fifth smallest, while 100 would give index 8 and is held at 7. The product is
  // formed in 64 bits so that a large count cannot overflow it.
  const int index = std::min(int(qint64(count) * APercentile / 100), count - 1);
  const double result = sorted[std::size_t(index)];
  FPercentiles.emplace(APercentile, result);
  return result;
}

// The rank only grows: lists filled for rank 10 also answer rank 3, so asking for a smaller rank
// costs nothing, and a larger one fills the lists again.
void ThxSpreadSheetConditionalFormattingAreaInfo::EnsureRankValues(int ARank, bool ATop)
{
  int& rank = ATop ? FTopValuesRank : FBottomValuesRank;
  if (ARank <= rank) return;
  rank = ARank;
  PopulateTopBottomValues();
}

void ThxSpreadSheetConditionalFormattingAreaInfo::PopulateTopBottomValues()
{
  CollectValues();
  // Only the ends are needed: they are selected, not the whole list sorted.
  auto fill = [this](std::vector<double>& AList, std::size_t ALimit, int ARank, bool ADescending) {
    // A list that already has exactly ARank entries is kept. A top list built for rank 3 may hold
    // 5 entries, so it can serve rank 5 without being filled again.
    if (int(AList.size()) == ARank && ARank > 0) return;
    // The selection works on a copy because partial_sort reorders its input, and FValues is read
    // again for other ranks and statistics.
    std::vector<double> values = FValues;
    const std::size_t count = std::min(ALimit, values.size());
    if (ADescending)
      std::partial_sort(values.begin(), values.begin() + std::ptrdiff_t(count), values.end(), std::greater<double>());
    else
      std::partial_sort(values.begin(), values.begin() + std::ptrdiff_t(count), values.end());
    // When there are fewer values than the rank asks for, the last one is repeated up to the rank.
    // Values 9 and 4 with bottom rank 3 become 4, 9, 9, so the limit at rank 3 is 9 and both
    // values qualify. An empty list stays empty.
    AList.assign(values.begin(), values.begin() + std::ptrdiff_t(count));
    while (!AList.empty() && int(AList.size()) < ARank) AList.push_back(AList.back());
  };
  if (FTopValuesRank > 0) fill(FTopValues, std::size_t(FTopValuesRank) + 2, FTopValuesRank, true);
  if (FBottomValuesRank > 0) fill(FBottomValues, std::size_t(FBottomValuesRank), FBottomValuesRank, false);
}

// Compares with the value at place ARank of the descending list, so ties at the limit all qualify:
// for 9, 7, 7, 5 and rank 2 the limit is 7 and three cells match. Ranks below 1 and areas without
// numbers match nothing.
bool ThxSpreadSheetConditionalFormattingAreaInfo::IsTopValue(double AValue, int ARank)
{
  if (ARank <= 0) return false;
  EnsureRankValues(ARank, true);
  return int(FTopValues.size()) >= ARank && AValue >= FTopValues[std::size_t(ARank - 1)];
}

// Mirrors IsTopValue on the ascending list: a value matches when it is not above the entry at
// place ARank, ties included.
bool ThxSpreadSheetConditionalFormattingAreaInfo::IsBottomValue(double AValue, int ARank)
{
  if (ARank <= 0) return false;
  EnsureRankValues(ARank, false);
  return int(FBottomValues.size()) >= ARank && AValue <= FBottomValues[std::size_t(ARank - 1)];
}

QString ThxSpreadSheetConditionalFormattingAreaInfo::DuplicateKey(const Variant& AValue)
{
  // Numbers by their value, texts ignoring case, Booleans apart from both.
  if (AValue.IsBoolean()) return AValue.ToBoolean() ? QStringLiteral("b1") : QStringLiteral("b0");
  // The leading letter keeps kinds apart: the text "1" becomes s1 and the number 1 becomes n1, so
  // they are not duplicates of each other.
  if (AValue.IsString()) return QLatin1Char('s') + AValue.ToString().toLower();
  // Seventeen significant digits are enough to tell any two different doubles apart, so numbers
  // that merely look alike when rounded keep separate keys.
  if (AValue.IsNumeric()) return QLatin1Char('n') + QString::number(AValue.ToDouble(), 'g', 17);
  return QLatin1Char('o') + AValue.ToString();
}

// Finds the keys that occur more than once in a single pass: the first occurrence goes into the
// seen set, and a further one fails to insert there and goes into FDuplicates.
void ThxSpreadSheetConditionalFormattingAreaInfo::PopulateDuplicateValues()
{
  qint64 covered = 0;
  for (const TRect& area : FAreas->Areas()) covered += ThxSpreadSheetCustomConditionalFormatting::CellCount(area);
  // The areas may span whole columns with few filled cells, so the covered count only sizes the
  // tables up to 100000 entries. It is no limit on the contents, as the sets grow when needed.
  const std::size_t capacity = std::size_t(std::min<qint64>(covered, 100000));
  std::unordered_set<QString> seen;
  seen.reserve(capacity);
  // Creating the set, even if it stays empty, marks the work as done. IsUniqueValue tests this and
  // would otherwise walk the cells at each call.
  FDuplicates.emplace();
  FDuplicates->reserve(capacity);
  for (const TRect& area : FAreas->Areas())
    FOwner->ForEachCell(area, [&](const ThxSpreadSheetCell* ACell) {
      const Variant value = ACell->AsVariant();
      // Blank cells are skipped, so several of them do not make each other duplicates.
      if (value.IsNull() || value.IsEmpty()) return;
      QString key = DuplicateKey(value);
      if (!seen.insert(key).second) FDuplicates->insert(std::move(key));
    });
}

// Only repeated keys are stored, so a value that does not occur in the areas at all also counts as
// unique.
bool ThxSpreadSheetConditionalFormattingAreaInfo::IsUniqueValue(const Variant& AValue)
{
  if (!FDuplicates) PopulateDuplicateValues();
  return FDuplicates->find(DuplicateKey(AValue)) == FDuplicates->end();
}

// ---------------------------------------------------------------------------------------------
// Formulas of rules

ThxSpreadSheetConditionalFormattingExpression::ThxSpreadSheetConditionalFormattingExpression(
  ThxSpreadSheetCustomConditionalFormatting* AOwner)
  : ThxSpreadSheetFormula(AOwner->View() ? &AOwner->View()->SpreadSheet()->FormulaController() : nullptr, AOwner->View(), nullptr, false),
    FOwnerList(AOwner)
{
}

// Calculates the formula anew and turns failure into an empty Variant, so callers handle a formula
// error and a thrown exception the same way.
Variant ThxSpreadSheetConditionalFormattingExpression::Value()
{
  try {
    // Clearing comes first because a result kept from another anchor would otherwise be returned
    // for the current one.
    FFormula->ClearResult();
    const Variant value = FFormula->Value();
    // The error code is read after Value, since it is the calculation that produces it.
    const ThxSpreadSheetFormulaErrorCode error = FFormula->ActualErrorCode();
    if (error != ecNone) return Variant();
    return value;
  } catch (const std::exception&) {
    return Variant();
  }
}

// Moves the anchor to the given cell for one calculation, so a rule needs just one parsed formula
// for all its cells.
Variant ThxSpreadSheetConditionalFormattingExpression::ValueAt(int ARow, int AColumn)
{
  const int row = AnchorRow(), column = AnchorColumn();
  SetAnchor(ARow, AColumn);
  // The destructor puts the old anchor back even if the calculation throws, and it runs after the
  // return value has been built. It also clears the result, which belongs to the temporary anchor.
  struct TRestore {
    ThxSpreadSheetConditionalFormattingExpression* E;
    int Row, Column;
    ~TRestore() { E->SetAnchor(Row, Column); E->FFormula->ClearResult(); }
  } restore{this, row, column};
  return Value();
}

// Shared by TryParse and Parse. It returns null on failure and leaves the position of the error in
// AErrorIndex, so each caller can choose between silence and an exception.
std::unique_ptr<ThxSpreadSheetConditionalFormattingExpression> ThxSpreadSheetConditionalFormattingExpression::ParseCore(
  ThxSpreadSheetCustomConditionalFormatting* AOwner, const QString& AText, const TPoint& AAnchor, int& AErrorIndex)
{
  AErrorIndex = 0;
  // Formulas need a sheet to be parsed on. A list without a view gets null, with the error index
  // still 0.
  if (!AOwner->View()) return nullptr;
  const QString text = hxSpreadSheetFormulaTextWithPrefix(AText.trimmed());
  auto result = std::make_unique<ThxSpreadSheetConditionalFormattingExpression>(AOwner);
  // The anchor is set before parsing so that it is already in place when references are read. A
  // TPoint has the column in X and the row in Y, hence the swapped order.
  result->SetAnchor(AAnchor.Y, AAnchor.X);
  ThxSpreadSheetControlFormulaParser parser(AOwner->View()->SpreadSheet());
  bool parsed = false;
  try {
    parsed = parser.ParseFormula(text, result.get());
  } catch (const EhxException&) {
    parsed = false;
  }
  if (parsed) return result;
  // The parser and the formula each keep an error position, and the larger of the two is reported.
  AErrorIndex = std::max(parser.ErrorIndex(), result->ErrorIndex());
  return nullptr;
}

std::unique_ptr<ThxSpreadSheetConditionalFormattingExpression> ThxSpreadSheetConditionalFormattingExpression::TryParse(
  ThxSpreadSheetCustomConditionalFormatting* AOwner, const QString& AText, const TPoint& AAnchor)
{
  if (AText.trimmed().isEmpty()) return nullptr;
  int errorIndex = 0;
  return ParseCore(AOwner, AText, AAnchor, errorIndex);
}

// Unlike TryParse, text that cannot be parsed raises an error carrying the prefixed formula and
// the error position. Blank text is no error and gives null in both.
std::unique_ptr<ThxSpreadSheetConditionalFormattingExpression> ThxSpreadSheetConditionalFormattingExpression::Parse(
  ThxSpreadSheetCustomConditionalFormatting* AOwner, const QString& AText, const TPoint& AAnchor)
{
  if (AText.trimmed().isEmpty()) return nullptr;
  int errorIndex = 0;
  std::unique_ptr<ThxSpreadSheetConditionalFormattingExpression> result = ParseCore(AOwner, AText, AAnchor, errorIndex);
  if (!result)
    throw EhxSpreadSheetError(shxErrorInvalidReference, {hxSpreadSheetFormulaTextWithPrefix(AText.trimmed()), errorIndex});
  return result;
}

// ---------------------------------------------------------------------------------------------
// Rule base

ThxSpreadSheetCustomConditionalFormattingRule::ThxSpreadSheetCustomConditionalFormattingRule(ThxSpreadSheetCustomConditionalFormatting* AOwner)
  : FOwner(AOwner)
{
  // The handler captures this, so the area list must not call it once the rule is going away. The
  // destructor detaches it for that reason.
  FAreas.SetOnChange([this](ThxSpreadSheetAreaList&) { AreasChanged(); });
}

ThxSpreadSheetCustomConditionalFormattingRule::~ThxSpreadSheetCustomConditionalFormattingRule() { FAreas.SetOnChange(nullptr); }

// Gives one rectangle around all areas. Cells between separate areas lie inside it, so membership
// has to be tested on the list itself, as AppliesToCell does.
TRect ThxSpreadSheetCustomConditionalFormattingRule::Area() const
{
  if (FAreas.Count() == 0) return TRect();
  return FAreas.BoundingRect();
}

void ThxSpreadSheetCustomConditionalFormattingRule::SetArea(const TRect& AValue)
{
  if (FAreas.Count() == 1 && FAreas[0] == AValue) return;
  // The update is opened while the rule still has its old areas, so that what is recorded on its
  // opening is the state before the change.
  ThxSpreadSheetConditionalFormattingRuleUpdate update(this);
  ThxSpreadSheetAreaList list;
  list.Add(AValue);
  // The handler is detached during the assignment so that AreasChanged runs once, after the list
  // is complete, and not for steps in between.
  FAreas.SetOnChange(nullptr);
  FAreas.Assign(list);
  FAreas.SetOnChange([this](ThxSpreadSheetAreaList&) { AreasChanged(); });
  AreasChanged();
}

void ThxSpreadSheetCustomConditionalFormattingRule::SetAreas(const ThxSpreadSheetAreaList& AValue)
{
  if (FAreas.Equals(&AValue)) return;
  ThxSpreadSheetConditionalFormattingRuleUpdate update(this);
  FAreas.SetOnChange(nullptr);
  FAreas.Assign(AValue);
  FAreas.SetOnChange([this](ThxSpreadSheetAreaList&) { AreasChanged(); });
  AreasChanged();
}

int ThxSpreadSheetCustomConditionalFormattingRule::Index() const { return FOwner->IndexOf(this); }

// Out of range positions are pulled to the nearest end. A rule that is not in the list has index
// -1 and is left alone, and an unchanged position is not recorded.
void ThxSpreadSheetCustomConditionalFormattingRule::SetIndex(int AValue)
{
  const int old = Index();
  AValue = std::clamp(AValue, 0, FOwner->RuleCount() - 1);
  if (old < 0 || AValue == old) return;
  FOwner->Move(old, AValue);
  FOwner->NotifyRuleIndexChanged(old, AValue);
  FOwner->NotifyChanged();
}

void ThxSpreadSheetCustomConditionalFormattingRule::SetStopIfTrue(bool AValue) { ChangeValue(FStopIfTrue, AValue); }

// Calls nest. Only the outermost one reports the coming change, so several setters inside one
// update add a single history step that holds the state before the first of them.
void ThxSpreadSheetCustomConditionalFormattingRule::BeginUpdate()
{
  FOwner->BeginUpdate();
  if (FLockCount++ == 0) NotifyChanging();
}

// Reports no change itself: setters such as SetAreas call NotifyChanged when they alter something,
// and the owner's update holds the consequences back until it ends.
void ThxSpreadSheetCustomConditionalFormattingRule::EndUpdate()
{
  --FLockCount;
  FOwner->EndUpdate();
}

void ThxSpreadSheetCustomConditionalFormattingRule::NotifyChanging() { FOwner->NotifyRuleChanging(this); }

void ThxSpreadSheetCustomConditionalFormattingRule::NotifyChanged() { FOwner->NotifyChanged(); }

void ThxSpreadSheetCustomConditionalFormattingRule::AreasChanged()
{
  // The pointer leads to the statistics of the old areas. Clearing it makes AreaInfo look up the
  // entry for the new ones.
  FAreaInfo = nullptr;
  NotifyChanged();
}

void ThxSpreadSheetCustomConditionalFormattingRule::Assign(const ThxSpreadSheetCustomConditionalFormattingRule& ASource)
{
  if (&ASource == this) return;
  ThxSpreadSheetConditionalFormattingRuleUpdate update(this);
  AssignRuleData(ASource);
}

void ThxSpreadSheetCustomConditionalFormattingRule::AssignRuleData(const ThxSpreadSheetCustomConditionalFormattingRule& ASource)
{
  SetAreas(ASource.Areas());
  SetStopIfTrue(ASource.StopIfTrue());
}

ThxSpreadSheetCustomConditionalFormattingRule* ThxSpreadSheetCustomConditionalFormattingRule::Clone() { return Clone(FAreas); }

ThxSpreadSheetCustomConditionalFormattingRule* ThxSpreadSheetCustomConditionalFormattingRule::Clone(const TRect& AArea)
{
  ThxSpreadSheetAreaList list;
  list.Add(AArea);
  return Clone(list);
}

// Adds a rule of the same class to the same list, copies the settings, replaces the areas and
// places the copy directly after this rule. Returns null if the class is not registered. The list
// owns the result.
ThxSpreadSheetCustomConditionalFormattingRule* ThxSpreadSheetCustomConditionalFormattingRule::Clone(const ThxSpreadSheetAreaList& AAreas)
{
  // The list may be this rule's own: copied before anything changes.
  std::unique_ptr<ThxSpreadSheetAreaList> areas = AAreas.Clone();
  ThxSpreadSheetCustomConditionalFormattingRule* result = FOwner->Add(ClassName());
  if (!result) return nullptr;
  {
    ThxSpreadSheetConditionalFormattingRuleUpdate update(result);
    result->Assign(*this);
    result->SetAreas(*areas);
  }
  // Add appends at the end, so the copy is moved afterwards. For a source at index 1 in a list of
  // 4, the copy is created at index 4 and ends at index 2.
  result->SetIndex(Index() + 1);
  return result;
}

void ThxSpreadSheetCustomConditionalFormattingRule::LoadFromStream(hxStreamReader& AReader)
{
  ThxSpreadSheetConditionalFormattingRuleUpdate update(this);
  ReadRuleData(AReader);
}

void ThxSpreadSheetCustomConditionalFormattingRule::SaveToStream(hxStreamWriter& AWriter) const { WriteRuleData(AWriter); }

// Writes with a fixed stream version, which LoadFromBytes uses as well. The bytes carry no version
// of their own here, so both methods have to keep using the same constant.
QByteArray ThxSpreadSheetCustomConditionalFormattingRule::SaveToBytes() const
{
  hxMemoryStream stream;
  hxStreamWriter writer(stream, RuleStreamVersion);
  SaveToStream(writer);
  return stream.Data();
}

void ThxSpreadSheetCustomConditionalFormattingRule::LoadFromBytes(const QByteArray& AData)
{
  hxMemoryStream stream(AData);
  hxStreamReader reader(stream, RuleStreamVersion);
  LoadFromStream(reader);
}

// Reads the fields in the order WriteRuleData writes them. The areas are collected in a local list
// first, so a read error among them leaves the rule's own areas as they were.
void ThxSpreadSheetCustomConditionalFormattingRule::ReadRuleData(hxStreamReader& AReader)
{
  ThxSpreadSheetAreaList areas;
  auto readArea = [&] {
    TRect area;
    AReader.ReadRect(area);
    // The corners are put in order before the check, so a rectangle stored with swapped corners is
    // accepted, while one that is invalid even then ends the read.
    if (!hxSpreadSheetIsValidArea(hxSpreadSheetOrderedArea(area))) hxConditionalFormattingRaiseReadError();
    areas.Add(hxSpreadSheetNormalizedArea(area));
  };
  // Streams older than the area list version hold one rectangle and no count. Version 0 is treated
  // like the newest layout, both here and when writing.
  if (AReader.Version() > 0 && AReader.Version() < hxConditionalFormattingAreaListStreamVersion) {
    readArea();
  } else {
    const qint32 count = AReader.ReadInteger();
    // Every area is 16 bytes: a count beyond the rest of the stream is no count.
    if (count < 0 || qint64(count) * 16 > AReader.Stream().Size() - AReader.Stream().Position())
      hxConditionalFormattingRaiseReadError();
    for (int i = 0; i < count; ++i) readArea();
  }
  SetAreas(areas);
  SetStopIfTrue(AReader.ReadBoolean());
}

// For old stream versions the areas shrink to their bounding rectangle. A1:A3 and C1:C3 are
// written as A1:C3, so the reader gets column B as well.
void ThxSpreadSheetCustomConditionalFormattingRule::WriteRuleData(hxStreamWriter& AWriter) const
{
  if (AWriter.Version() > 0 && AWriter.Version() < hxConditionalFormattingAreaListStreamVersion) {
    AWriter.WriteRect(Area());
  } else {
    AWriter.WriteInteger(FAreas.Count());
    for (const TRect& area : FAreas.Areas()) AWriter.WriteRect(area);
  }
  AWriter.WriteBoolean(FStopIfTrue);
}

// The area test comes first, so MatchesCell is asked only about cells inside the areas. An
// exception of whatever kind counts as no match, which keeps one failing rule from stopping the
// others.
bool ThxSpreadSheetCustomConditionalFormattingRule::AppliesToCell(int ARow, int AColumn, const ThxSpreadSheetCell* ACell)
{
  try {
    return FAreas.Contains(ARow, AColumn) && MatchesCell(ARow, AColumn, ACell);
  } catch (...) {
    return false;
  }
}

// Keeps a plain pointer into the owner's cache to avoid building the text key for each cell. The
// owner has to clear it whenever it empties the cache, which FlushCache does.
ThxSpreadSheetConditionalFormattingAreaInfo& ThxSpreadSheetCustomConditionalFormattingRule::AreaInfo() const
{
  if (!FAreaInfo) FAreaInfo = &FOwner->GetAreaInfo(FAreas);
  return *FAreaInfo;
}

bool ThxSpreadSheetCustomConditionalFormattingRule::IsNumeric(const ThxSpreadSheetCell* ACell) { return ACell && ACell->IsNumericValue(); }

// A missing cell gives 0, so callers that must tell it from a real zero ask IsNumeric first.
double ThxSpreadSheetCustomConditionalFormattingRule::AsFloat(const ThxSpreadSheetCell* ACell) { return ACell ? ACell->AsFloat() : 0; }

// ---------------------------------------------------------------------------------------------
// Rule list

ThxSpreadSheetCustomConditionalFormatting::ThxSpreadSheetCustomConditionalFormatting() = default;

// Rules are destroyed one at a time from the end, without going through Remove, so no removal is
// reported or recorded.
ThxSpreadSheetCustomConditionalFormatting::~ThxSpreadSheetCustomConditionalFormatting()
{
  FDestroying = true;
  while (!FRules.empty()) FRules.pop_back();
}

int ThxSpreadSheetCustomConditionalFormatting::IndexOf(const ThxSpreadSheetCustomConditionalFormattingRule* ARule) const
{
  for (std::size_t i = 0; i < FRules.size(); ++i)
    if (FRules[i].get() == ARule) return int(i);
  return -1;
}

// Normalizing first limits whole rows and columns to the sheet's size. A1:C4 gives 3 * 4 = 12. The
// result is 64 bits wide because rows times columns of a full sheet can exceed an int.
qint64 ThxSpreadSheetCustomConditionalFormatting::CellCount(const TRect& AArea)
{
  const TRect area = hxSpreadSheetNormalizedArea(AArea);
  return qint64(area.Right - area.Left + 1) * qint64(area.Bottom - area.Top + 1);
}

// Takes ownership and appends. The plain pointer is fetched before the move, which leaves ARule
// empty.
void ThxSpreadSheetCustomConditionalFormatting::Adopt(std::unique_ptr<ThxSpreadSheetCustomConditionalFormattingRule> ARule)
{
  TListUpdate update(this);
  ThxSpreadSheetCustomConditionalFormattingRule* rule = ARule.get();
  FRules.push_back(std::move(ARule));
  // The worksheet's list records changes only for rules with this flag. Settings made while a rule
  // is being built are therefore not recorded, and later ones are.
  rule->FInList = true;
  NotifyRuleAdded(rule);
  NotifyChanged();
}

// Creates a rule through the class registry and returns null for an unregistered name. The
// returned pointer is owned by the list.
ThxSpreadSheetCustomConditionalFormattingRule* ThxSpreadSheetCustomConditionalFormatting::Add(const QString& AClassName)
{
  std::unique_ptr<ThxSpreadSheetConditionalFormattingCustomRule> rule =
    hxClassRegistry::Global().Create<ThxSpreadSheetConditionalFormattingCustomRule, ThxSpreadSheetCustomConditionalFormatting*>(AClassName, this);
  if (!rule) return nullptr;
  ThxSpreadSheetCustomConditionalFormattingRule* result = rule.get();
  Adopt(std::move(rule));
  return result;
}

// Destroys the rule, so ARule must not be used after the call. A rule that is not in this list is
// ignored.
void ThxSpreadSheetCustomConditionalFormatting::Remove(ThxSpreadSheetCustomConditionalFormattingRule* ARule)
{
  const int index = IndexOf(ARule);
  if (index < 0) return;
  TListUpdate update(this);
  // Reported while the rule is still whole and at its index, as the history command is built from
  // it.
  NotifyRuleRemoving(ARule);
  std::unique_ptr<ThxSpreadSheetCustomConditionalFormattingRule> rule = std::move(FRules[std::size_t(index)]);
  FRules.erase(FRules.begin() + index);
  rule->FInList = false;
  rule.reset();
  NotifyChanged();
}

// Encloses the removals in one editing block, which the worksheet's list turns into a single
// history action. Removing from the end avoids shifting the remaining rules.
void ThxSpreadSheetCustomConditionalFormatting::Clear()
{
  BeginEditing();
  try {
    while (!FRules.empty()) Remove(FRules.back().get());
    NotifyChanged();
  } catch (...) {
    // The block has to be closed on failure too, or the update and editing counters would stay
    // raised. Passing false keeps the removals already made.
    EndEditing(false);
    throw;
  }
  EndEditing(false);
}

// Replaces the rules by copies of the source's, in the same order. Clear opens a nested editing
// block inside this one. Rules whose class is not registered are skipped.
void ThxSpreadSheetCustomConditionalFormatting::Assign(const ThxSpreadSheetCustomConditionalFormatting& ASource)
{
  if (&ASource == this) return;
  BeginEditing();
  try {
    Clear();
    for (const auto& source : ASource.FRules)
      if (ThxSpreadSheetCustomConditionalFormattingRule* rule = Add(source->ClassName())) {
        // Through the stream form: a rule's formulas are parsed on this list's sheet.
        rule->LoadFromBytes(source->SaveToBytes());
      }
  } catch (...) {
    EndEditing(false);
    throw;
  }
  EndEditing(false);
}

// ANewIndex is the final position, with no correction after the erase: moving 0 to 2 in A, B, C, D
// leaves B, C, D and then gives B, C, A, D. It neither notifies nor records; SetIndex does that.
void ThxSpreadSheetCustomConditionalFormatting::Move(int AOldIndex, int ANewIndex)
{
  if (AOldIndex == ANewIndex || AOldIndex < 0 || ANewIndex < 0 || AOldIndex >= RuleCount() || ANewIndex >= RuleCount()) return;
  std::unique_ptr<ThxSpreadSheetCustomConditionalFormattingRule> rule = std::move(FRules[std::size_t(AOldIndex)]);
  FRules.erase(FRules.begin() + AOldIndex);
  FRules.insert(FRules.begin() + ANewIndex, std::move(rule));
}

// Works in two passes: the first finds the matching rules from the top down, the second applies
// them from the bottom up. Returns false if none matches, leaving the style untouched.
bool ThxSpreadSheetCustomConditionalFormatting::CalculateStyle(ThxSpreadSheetCellDisplayStyle& AStyle, int ARow, int AColumn,
                                                               const ThxSpreadSheetCell* ACell)
{
  if (FRules.empty()) return false;
  std::vector<ThxSpreadSheetCustomConditionalFormattingRule*> applied;
  applied.reserve(FRules.size());
  for (const auto& rule : FRules) {
    if (!rule->AppliesToCell(ARow, AColumn, ACell)) continue;
    applied.push_back(rule.get());
    // The stopping rule has already been added, so it still applies; only the rules after it are
    // skipped.
    if (rule->StopIfTrue()) break;
  }
  if (applied.empty()) return false;
  ThxSpreadSheetCellStyleUpdate update(AStyle);
  // Applied in reverse so that earlier rules win. If rules 0 and 2 both set a fill, rule 2 writes
  // first and rule 0 overwrites it, while settings only rule 2 makes remain.
  for (auto it = applied.rbegin(); it != applied.rend(); ++it) {
    try {
      (*it)->ApplyToDisplayStyle(AStyle, ARow, AColumn, ACell);
    } catch (const std::exception&) {
      // A rule that fails for the cell leaves it as it is.
    }
  }
  return true;
}

bool ThxSpreadSheetCustomConditionalFormatting::HasRulesIn(const TRect& AArea) const
{
  for (const auto& rule : FRules)
    if (rule->Areas().Intersects(AArea)) return true;
  return false;
}

// Has to run after cell values change, since collected statistics do not follow the cells. The
// rules' pointers are cleared before the cache that owns the objects, so none is left pointing at
// a destroyed one.
void ThxSpreadSheetCustomConditionalFormatting::FlushCache()
{
  for (const auto& rule : FRules) {
    rule->FAreaInfo = nullptr;
    rule->ResetCachedValues();
  }
  FAreaInfoCache.clear();
}

std::unique_ptr<ThxSpreadSheetConditionalFormattingAreaInfo> ThxSpreadSheetCustomConditionalFormatting::CreateAreaInfo(
  const ThxSpreadSheetAreaList& AAreas)
{
  return std::make_unique<ThxSpreadSheetConditionalFormattingAreaInfo>(AAreas, this);
}

// Finds or creates the statistics under the areas' text form, so rules with the same list of areas
// trigger only one walk over the cells.
ThxSpreadSheetConditionalFormattingAreaInfo& ThxSpreadSheetCustomConditionalFormatting::GetAreaInfo(const ThxSpreadSheetAreaList& AAreas)
{
  const QString key = ReferencesToString(AAreas);
  auto it = FAreaInfoCache.find(key);
  if (it == FAreaInfoCache.end()) it = FAreaInfoCache.emplace(key, CreateAreaInfo(AAreas)).first;
  return *it->second;
}

// ---------------------------------------------------------------------------------------------
// The conditional formatting of a worksheet

ThxSpreadSheetConditionalFormatting::ThxSpreadSheetConditionalFormatting(ThxSpreadSheetTableView* AView) : FView(AView)
{
  // From here on the view passes cell shifts to this object, which keeps the rules' areas in step
  // through SplitAreas and ShiftAreas. The destructor withdraws it again.
  FView->AddShiftParticipant(this);
}

ThxSpreadSheetConditionalFormatting::~ThxSpreadSheetConditionalFormatting()
{
  FDestroying = true;
  FView->RemoveShiftParticipant(this);
  // Cleared here and not left to the base destructor, so that a rule calling its owner while it is
  // destroyed still reaches this class.
  FRules.clear();
}

ThxSpreadSheetCellStyles& ThxSpreadSheetConditionalFormatting::CellStyles() const { return FView->SpreadSheet()->CellStyles(); }

ThxSpreadSheetFormatSettings* ThxSpreadSheetConditionalFormatting::FormatSettings() const { return &FView->SpreadSheet()->FormatSettings(); }

void ThxSpreadSheetConditionalFormatting::BeginUpdate() { FView->BeginUpdate(); }

void ThxSpreadSheetConditionalFormatting::EndUpdate() { FView->EndUpdate(); }

// Without a selection it returns a rectangle of -1, which callers have to test before using it as
// an area.
TRect ThxSpreadSheetConditionalFormatting::FirstSelectedArea() const
{
  const ThxSpreadSheetTableViewSelection& selection = FView->Selection();
  return selection.Count() > 0 ? selection.Items(0) : TRect(-1, -1, -1, -1);
}

bool ThxSpreadSheetConditionalFormatting::IsRightToLeft() const { return FView->IsRightToLeft(); }

// The view's callback returns a bool while AProc returns nothing, so every call answers true and
// AProc cannot end the walk early.
void ThxSpreadSheetConditionalFormatting::ForEachCell(const TRect& AArea, const std::function<void(const ThxSpreadSheetCell*)>& AProc) const
{
  FView->ForEachCell(hxSpreadSheetNormalizedArea(AArea), [&](ThxSpreadSheetCell* ACell) {
    AProc(ACell);
    return true;
  });
}

TRect ThxSpreadSheetConditionalFormatting::ParseArea(const QString& AArea) const
{
  TRect area;
  if (!hxSpreadSheetTryStringToArea(AArea.trimmed(), false, area) || !hxSpreadSheetIsValidArea(area))
    throw EhxSpreadSheetError(shxErrorInvalidCellsReference, {AArea});
  // Whole rows and columns end at the sheet's last row and column.
  return hxSpreadSheetNormalizedArea(area);
}

// Blocks nest: Clear inside Assign opens a second one, but only the outermost creates the history
// action. If the workbook's history is of another type, no action is opened and only the update is
// held.
void ThxSpreadSheetConditionalFormatting::BeginEditing()
{
  BeginUpdate();
  if (FEditingCount++ == 0)
    if (auto* history = dynamic_cast<ThxSpreadSheetHistory*>(&FView->SpreadSheet()->History()))
      FEditingAction = std::make_unique<ThxSpreadSheetHistoryActionScope>(
        *history, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryChangeConditionalFormattingAction>());
}

void ThxSpreadSheetConditionalFormatting::EndEditing(bool ACancel)
{
  // ACancel counts only in the outermost call, since inner calls just lower the counter. The
  // action is closed before the update that surrounds it ends.
  if (--FEditingCount == 0 && FEditingAction) {
    if (ACancel) FEditingAction->Cancel();
    FEditingAction.reset();
  }
  EndUpdate();
}

void ThxSpreadSheetConditionalFormatting::NotifyChanged()
{
  if (FDestroying || FView->IsDestroying()) return;
  // Every cell's shown style may differ: the layout is made anew.
  FView->ViewInfo().SetIsDirty(true);
  FView->AddChanges({sscLayout, sscStyle, sscModified});
  FView->CheckChanges();
}

void ThxSpreadSheetConditionalFormatting::NotifyRuleAdded(ThxSpreadSheetCustomConditionalFormattingRule* ARule)
{
  hxSpreadSheetRecord(FView, [&] { return std::make_unique<ThxSpreadSheetHistoryCreateConditionalFormattingRuleCommand>(ARule); });
}

void ThxSpreadSheetConditionalFormatting::NotifyRuleChanging(ThxSpreadSheetCustomConditionalFormattingRule* ARule)
{
  // A rule outside the list has no index to restore it at, so its changes are not recorded.
  if (!ARule->FInList) return;
  hxSpreadSheetRecord(FView, [&] { return std::make_unique<ThxSpreadSheetHistoryChangeConditionalFormattingRuleCommand>(ARule); });
}

void ThxSpreadSheetConditionalFormatting::NotifyRuleIndexChanged(int AOldIndex, int ANewIndex)
{
  hxSpreadSheetRecord(FView, [&] {
    return std::make_unique<ThxSpreadSheetHistoryChangeConditionalFormattingRuleIndexCommand>(FView, AOldIndex, ANewIndex);
  });
}

void ThxSpreadSheetConditionalFormatting::NotifyRuleRemoving(ThxSpreadSheetCustomConditionalFormattingRule* ARule)
{
  if (FDestroying) return;
  hxSpreadSheetRecord(FView, [&] { return std::make_unique<ThxSpreadSheetHistoryDeleteConditionalFormattingRuleCommand>(ARule); });
}

// Cuts the areas along AMover's edges, so that the part inside it becomes an area of its own.
// ShiftAreas can then move that part while the rest stays.
void ThxSpreadSheetConditionalFormatting::SplitAreas(ThxSpreadSheetTableViewCustomCellsModificationHelper& AHelper, const TRect& AMover)
{
  // Undo and redo restore the rules through their own recorded commands, so adjusting the areas
  // here as well would apply the change twice.
  if (AHelper.IsHistoryAction()) return;
  for (int r = RuleCount() - 1; r >= 0; --r) {
    ThxSpreadSheetCustomConditionalFormattingRule* rule = Rules(r);
    ThxSpreadSheetAreaList areas;
    areas.Assign(rule->Areas());
    bool changed = false;
    // Walks backwards because the leftover parts are added at the end of the list, beyond the
    // indexes still to be visited.
    for (int i = areas.Count() - 1; i >= 0; --i) {
      const TRect area = hxSpreadSheetNormalizedArea(areas[i]);
      TRect inner;
      if (!hxSpreadSheetIntersectAreas(area, AMover, inner) || hxSpreadSheetAreaContainsArea(AMover, area)) continue;
      changed = true;
      // The four strips and the inner part cover the area without overlap. A1:D4 cut by B2:C3
      // gives A1:A4, D1:D4, B1:C1 and B4:C4, that is 4 + 4 + 2 + 2 cells, plus the 4 inner ones.
      const TRect parts[4] = {
        TRect(area.Left, area.Top, inner.Left - 1, area.Bottom),     // left strip over the area's rows
        TRect(inner.Right + 1, area.Top, area.Right, area.Bottom),   // right strip
        TRect(inner.Left, area.Top, inner.Right, inner.Top - 1),     // above, over the inner columns
        TRect(inner.Left, inner.Bottom + 1, inner.Right, area.Bottom)  // below
      };
      areas.Delete(i);
      areas.Insert(i, inner);
      // Where AMover reaches an edge of the area, the strip on that side has its corners crossed
      // and is dropped.
      for (const TRect& part : parts)
        if (part.Right >= part.Left && part.Bottom >= part.Top) areas.Add(part);
    }
    if (changed) rule->SetAreas(areas);
  }
}

// Builds a new list of areas for each rule: those outside AMover are kept, the others are replaced
// by what the helper returns. An empty result means that the area is gone.
void ThxSpreadSheetConditionalFormatting::ShiftAreas(ThxSpreadSheetTableViewCustomCellsModificationHelper& AHelper, const TRect& AMover,
                                                     int ADX, int ADY)
{
  if (AHelper.IsHistoryAction()) return;
  // Walks backwards because Remove takes a rule out of the list, which would make a forward loop
  // skip the next one.
  for (int r = RuleCount() - 1; r >= 0; --r) {
    ThxSpreadSheetCustomConditionalFormattingRule* rule = Rules(r);
    ThxSpreadSheetAreaList areas;
    bool changed = false;
    for (const TRect& area : rule->Areas().Areas()) {
      if (!hxSpreadSheetAreasIntersect(hxSpreadSheetNormalizedArea(area), AMover)) {
        areas.Add(area);
        continue;
      }
      const std::optional<TRect> shifted = AHelper.ShiftArea(area, AMover, ADX, ADY);
      changed = changed || !shifted || !(*shifted == area);
      if (shifted) areas.Add(*shifted);
    }
    // Rules whose areas came out the same are not set again, so they add no history step.
    if (!changed) continue;
    if (areas.Count() == 0)
      Remove(rule);
    else
      rule->SetAreas(areas);
  }
}

// ---------------------------------------------------------------------------------------------
// Registration

namespace {
// The positions must match the indexes used in the registration function below, and the names must
// equal what ClassName returns, because Clone and Assign create rules by that name.
const char* const RuleClassNames[] = {
  "ThxSpreadSheetConditionalFormattingRuleAboveOrBelowAverage", "ThxSpreadSheetConditionalFormattingRuleCellIs",
  "ThxSpreadSheetConditionalFormattingRuleDataBar",            "ThxSpreadSheetConditionalFormattingRuleDuplicateValues",
  "ThxSpreadSheetConditionalFormattingRuleExpression",         "ThxSpreadSheetConditionalFormattingRuleIconSet",
  "ThxSpreadSheetConditionalFormattingRuleThreeColorScale",    "ThxSpreadSheetConditionalFormattingRuleTopBottomValues",
  "ThxSpreadSheetConditionalFormattingRuleTwoColorScale",      "ThxSpreadSheetConditionalFormattingRuleUniqueValues"};

// Registers a factory that takes the owning list. The argument type must be the same one that Add
// passes to Create.
template <class T>
void RegisterRuleAs(const char* AName)
{
  hxClassRegistry::Global().Register<T, ThxSpreadSheetCustomConditionalFormatting*>(
    QString::fromLatin1(AName), [](ThxSpreadSheetCustomConditionalFormatting* AOwner) { return std::make_unique<T>(AOwner); });
}
}  // namespace

// Must run before rules are added, cloned or assigned: for an unregistered class Add returns null,
// and Assign silently leaves the rule out.
void hxSpreadSheetRegisterConditionalFormattingRuleClasses()
{
  RegisterRuleAs<ThxSpreadSheetConditionalFormattingRuleAboveOrBelowAverage>(RuleClassNames[0]);
  RegisterRuleAs<ThxSpreadSheetConditionalFormattingRuleCellIs>(RuleClassNames[1]);
  RegisterRuleAs<ThxSpreadSheetConditionalFormattingRuleDataBar>(RuleClassNames[2]);
  RegisterRuleAs<ThxSpreadSheetConditionalFormattingRuleDuplicateValues>(RuleClassNames[3]);
  RegisterRuleAs<ThxSpreadSheetConditionalFormattingRuleExpression>(RuleClassNames[4]);
  RegisterRuleAs<ThxSpreadSheetConditionalFormattingRuleIconSet>(RuleClassNames[5]);
  RegisterRuleAs<ThxSpreadSheetConditionalFormattingRuleThreeColorScale>(RuleClassNames[6]);
  RegisterRuleAs<ThxSpreadSheetConditionalFormattingRuleTopBottomValues>(RuleClassNames[7]);
  RegisterRuleAs<ThxSpreadSheetConditionalFormattingRuleTwoColorScale>(RuleClassNames[8]);
  RegisterRuleAs<ThxSpreadSheetConditionalFormattingRuleUniqueValues>(RuleClassNames[9]);
}

void hxSpreadSheetUnregisterConditionalFormattingRuleClasses()
{
  for (const char* name : RuleClassNames) hxClassRegistry::Global().Unregister(QString::fromLatin1(name));
}

namespace {
// The owner of a display style while the rules change it: the workbook's pools and settings.
class TDisplayStyleOwner : public IhxSpreadSheetCellStyleOwner {
public:
  explicit TDisplayStyleOwner(ThxCustomSpreadSheet* ASpreadSheet) : FSpreadSheet(ASpreadSheet) {}
  ThxSpreadSheetFormatSettings* GetFormatSettings() override { return &FSpreadSheet->FormatSettings(); }
  // The change notifications do nothing because the style is temporary: setting it must not mark
  // the workbook as changed or start a new layout.
  void StyleChanged() override {}
  void StyleChanging() override {}
  void ProcessStyleChanges(ThxSpreadSheetCellStyleHandle*, ThxSpreadSheetCellStyleHandle*) override {}
  ThxSpreadSheetCellStyles* GetCellStyles() override { return &FSpreadSheet->CellStyles(); }

private:
  ThxCustomSpreadSheet* FSpreadSheet;
};
}  // namespace

// Starts from the cell's own style and fills in the rest only when a rule matched and nothing
// failed, so each early return shows the cell as if it had no rules.
ThxSpreadSheetConditionalDisplay hxSpreadSheetConditionalDisplay(ThxSpreadSheetTableView* AView, int ARow, int AColumn,
                                                                 const ThxSpreadSheetCell* ACell, ThxSpreadSheetCellStyleHandle* AHandle)
{
  ThxSpreadSheetConditionalDisplay result;
  result.Style = Ref<ThxSpreadSheetCellStyleHandle>(AHandle);
  ThxSpreadSheetConditionalFormatting& formatting = AView->ConditionalFormatting();
  if (formatting.RuleCount() == 0) return result;
  // Declared before the style, which holds a pointer to it: locals are destroyed in reverse order,
  // so the owner outlives the style.
  TDisplayStyleOwner owner(AView->SpreadSheet());
  ThxSpreadSheetCellDisplayStyle style(&owner, AHandle);
  try {
    if (!formatting.CalculateStyle(style, ARow, AColumn, ACell)) return result;
  } catch (const std::exception&) {
    // The cell shows with its own style.
    return result;
  }
  // The result takes its own reference to the handle, as the temporary style ends with this
  // function.
  result.Style = Ref<ThxSpreadSheetCellStyleHandle>(style.Handle());
  result.DataBar.Assign(style.DataBar());
  result.IconIndex = style.IconIndex();
  result.ShowCellValue = style.ShowCellValue();
  return result;
}
