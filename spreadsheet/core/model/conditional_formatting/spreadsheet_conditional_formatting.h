// Conditional formatting of a worksheet: an ordered list of rules (index 0 has the highest
// priority), each bound to one or more cell areas. When a cell is shown, the rules whose areas hold
// the cell and whose condition is true add to the cell's display style: another fill, font, border
// or number format, a colour of a colour scale, a data bar or an icon.
//
// Rules that need statistics of their areas (average, minimum and maximum, standard deviation,
// percentiles, top and bottom values, duplicates) share one area info per areas text; the area
// infos live until the list's FlushCache, which the sheet calls whenever its data changes, so
// every statistic is computed once per area and change, never per painted cell.
//
// Rules stream themselves (SaveToStream/LoadFromStream); the native format frames each with its
// class name, which the class registry turns back into a rule.
#pragma once

#include "platform/core/class_registry.h"
#include "platform/core/geometry.h"
#include "platform/core/ref.h"
#include "platform/core/stream_fields.h"
#include "platform/core/variant.h"
#include "spreadsheet/core/model/editing/spreadsheet_cells_modification.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/foundation/spreadsheet_cell_style.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class hxCanvas;
class ThxSpreadSheetCell;
class ThxSpreadSheetCustomConditionalFormatting;
class ThxSpreadSheetCustomConditionalFormattingRule;
class ThxSpreadSheetTableView;

// The native stream version from which a rule stores all its areas (before: one bounding Rect).
inline constexpr quint32 hxConditionalFormattingAreaListStreamVersion = 11;

// ---------------------------------------------------------------------------------------------
// Area statistics

enum ThxSpreadSheetConditionalFormattingDataCacheAssignedValue { dcavMinMax, dcavAverage, dcavNumericValueCount, dcavStandardDeviation };

// The statistics of one area list, shared by every rule with the same areas text. Each value is
// computed on first use from the numeric cells of the areas (areas in list order, cells forward).
class ThxSpreadSheetConditionalFormattingAreaInfo {
public:
  ThxSpreadSheetConditionalFormattingAreaInfo(const ThxSpreadSheetAreaList& AAreas, ThxSpreadSheetCustomConditionalFormatting* AOwner);
  ThxSpreadSheetConditionalFormattingAreaInfo(const ThxSpreadSheetConditionalFormattingAreaInfo&) = delete;
  ThxSpreadSheetConditionalFormattingAreaInfo& operator=(const ThxSpreadSheetConditionalFormattingAreaInfo&) = delete;

  const ThxSpreadSheetAreaList& Areas() const { return *FAreas; }
  // 0 when there is no numeric value.
  double AverageValue();
  double MaxValue();
  double MinValue();
  int NumericValueCount();
  // The sample standard deviation; 0 for fewer than two values.
  double StandardDeviation();
  // (Max - Min) * APercent / 100 + Min.
  double GetLimitValueForPercent(double APercent);
  // The sorted value at index count * APercentile div 100 (no interpolation); 0 outside 0..100 or
  // without values.
  double GetLimitValueForPercentile(int APercentile);
  // Ties at the threshold pass; with fewer numeric values than ARank every value passes.
  bool IsTopValue(double AValue, int ARank);
  bool IsBottomValue(double AValue, int ARank);
  // False when the value occurs in more than one non-Null cell of the areas.
  bool IsUniqueValue(const Variant& AValue);
  // The numeric values in ascending order.
  const std::vector<double>& SortedNumericValues();

private:
  void CollectValues();
  void EnsureRankValues(int ARank, bool ATop);
  void PopulateTopBottomValues();
  void PopulateDuplicateValues();
  static QString DuplicateKey(const Variant& AValue);

  std::unique_ptr<ThxSpreadSheetAreaList> FAreas;
  ThxSpreadSheetCustomConditionalFormatting* FOwner;  // not owned
  FlagSet<ThxSpreadSheetConditionalFormattingDataCacheAssignedValue> FAssignedValues;
  double FMinValue = 0;
  double FMaxValue = 0;
  double FAverageValue = 0;
  double FStandardDeviation = 0;
  int FNumericValueCount = 0;
  bool FValuesCollected = false;
  std::vector<double> FValues;  // in enumeration order
  std::optional<std::vector<double>> FSortedValues;
  std::vector<double> FTopValues;
  std::vector<double> FBottomValues;
  int FTopValuesRank = 0;
  int FBottomValuesRank = 0;
  std::map<int, double> FPercentiles;
  std::optional<std::unordered_set<QString>> FDuplicates;
};

// ---------------------------------------------------------------------------------------------
// Formulas of rules and scale stops

// A formula of a rule, calculated against the rule list's sheet without a cell of its own. Its
// relative references count from its anchor, which the rule sets to the cell being tested and
// back to the top-left cell of its areas afterwards. Nothing is cached between two reads.
class ThxSpreadSheetConditionalFormattingExpression : public ThxSpreadSheetFormula {
public:
  // Raises EhxSpreadSheetError when no formula engine is installed.
  explicit ThxSpreadSheetConditionalFormattingExpression(ThxSpreadSheetCustomConditionalFormatting* AOwner);

  ThxSpreadSheetCustomConditionalFormatting* Owner() const { return FOwnerList; }
  void SetAnchor(int ARow, int AColumn) { FFormula->SetAnchor(ARow, AColumn); }
  int AnchorRow() const { return FFormula->AnchorRow(); }
  int AnchorColumn() const { return FFormula->AnchorColumn(); }
  void UpdateArrayFormulaArea() override {}
  // Evaluates anew on every read: the value, or the integer 0 when there is none. Errors and
  // circular references give their error value, never an exception.
  Variant Value();
  // The value with the anchor at (ARow, AColumn); the anchor is put back afterwards.
  Variant ValueAt(int ARow, int AColumn);

  // Parses the text (trimmed, "=" added when missing) into a new expression; an empty text gives
  // nullptr; a text that does not parse raises EhxSpreadSheetError shxErrorInvalidReference.
  static std::unique_ptr<ThxSpreadSheetConditionalFormattingExpression> Parse(ThxSpreadSheetCustomConditionalFormatting* AOwner,
                                                                              const QString& AText, const TPoint& AAnchor);
  // A text that parses: the parsed expression; one that does not: nullptr (no exception).
  static std::unique_ptr<ThxSpreadSheetConditionalFormattingExpression> TryParse(ThxSpreadSheetCustomConditionalFormatting* AOwner,
                                                                                 const QString& AText, const TPoint& AAnchor);

private:
  // The parsed expression, or nullptr with the parser's error position.
  static std::unique_ptr<ThxSpreadSheetConditionalFormattingExpression> ParseCore(ThxSpreadSheetCustomConditionalFormatting* AOwner,
                                                                                  const QString& AText, const TPoint& AAnchor,
                                                                                  int& AErrorIndex);
  ThxSpreadSheetCustomConditionalFormatting* FOwnerList;  // not owned
};

// ---------------------------------------------------------------------------------------------
// Rules

// Base of all rules. A rule belongs to one list, which it joins when it is made (through the
// list's Add) and leaves when it is removed; freeing a rule goes through the list's Remove.
class ThxSpreadSheetCustomConditionalFormattingRule : public hxPersistent {
public:
  explicit ThxSpreadSheetCustomConditionalFormattingRule(ThxSpreadSheetCustomConditionalFormatting* AOwner);
  ~ThxSpreadSheetCustomConditionalFormattingRule() override;
  ThxSpreadSheetCustomConditionalFormattingRule(const ThxSpreadSheetCustomConditionalFormattingRule&) = delete;
  ThxSpreadSheetCustomConditionalFormattingRule& operator=(const ThxSpreadSheetCustomConditionalFormattingRule&) = delete;

  // The name the class is registered and stored under.
  virtual QString ClassName() const = 0;

  ThxSpreadSheetCustomConditionalFormatting* Owner() const { return FOwner; }
  // The bounding rectangle of all areas (all zero without areas); setting replaces every area.
  TRect Area() const;
  void SetArea(const TRect& AValue);
  const ThxSpreadSheetAreaList& Areas() const { return FAreas; }
  void SetAreas(const ThxSpreadSheetAreaList& AValue);
  // The position in the owner's list (its priority).
  int Index() const;
  void SetIndex(int AValue);
  bool StopIfTrue() const { return FStopIfTrue; }
  void SetStopIfTrue(bool AValue);

  // Nested changes form one change: the first records the rule's undo state.
  void BeginUpdate();
  void EndUpdate();
  // Copies another rule's data (nothing for the rule itself).
  void Assign(const ThxSpreadSheetCustomConditionalFormattingRule& ASource);
  // A rule of the same class with the same data right after this one (own areas, one area, or the
  // given list).
  ThxSpreadSheetCustomConditionalFormattingRule* Clone();
  ThxSpreadSheetCustomConditionalFormattingRule* Clone(const TRect& AArea);
  ThxSpreadSheetCustomConditionalFormattingRule* Clone(const ThxSpreadSheetAreaList& AAreas);

  void LoadFromStream(hxStreamReader& AReader);
  void SaveToStream(hxStreamWriter& AWriter) const;
  // The stream form at the current native version.
  QByteArray SaveToBytes() const;
  void LoadFromBytes(const QByteArray& AData);

  // The areas hold the cell and the condition is true; a failing test counts as false.
  bool AppliesToCell(int ARow, int AColumn, const ThxSpreadSheetCell* ACell);
  virtual void ApplyToDisplayStyle(ThxSpreadSheetCellDisplayStyle& AStyle, int ARow, int AColumn, const ThxSpreadSheetCell* ACell) = 0;
  virtual bool MatchesCell(int ARow, int AColumn, const ThxSpreadSheetCell* ACell) = 0;
  virtual void PaintPreview(hxCanvas& ACanvas, const TRect& ABounds) = 0;
  virtual QString DescribeRule() const = 0;
  virtual bool HasFormulaCondition() const { return false; }
  // Forgets what was computed from the data (the list's FlushCache).
  virtual void ResetCachedValues() {}

  // The statistics of the rule's areas.
  ThxSpreadSheetConditionalFormattingAreaInfo& AreaInfo() const;

protected:
  virtual void AreasChanged();
  virtual void NotifyChanged();
  virtual void NotifyChanging();
  virtual void AssignRuleData(const ThxSpreadSheetCustomConditionalFormattingRule& ASource);
  virtual void ReadRuleData(hxStreamReader& AReader);
  virtual void WriteRuleData(hxStreamWriter& AWriter) const;
  // Changes one field inside an update when it differs.
  template <class T>
  void ChangeValue(T& AField, const T& AValue)
  {
    if (AField == AValue) return;
    BeginUpdate();
    AField = AValue;
    NotifyChanged();
    EndUpdate();
  }
  // The cell's value, numeric or not.
  static bool IsNumeric(const ThxSpreadSheetCell* ACell);
  static double AsFloat(const ThxSpreadSheetCell* ACell);

  ThxSpreadSheetAreaList FAreas;
  int FLockCount = 0;
  ThxSpreadSheetCustomConditionalFormatting* FOwner;  // not owned
  bool FStopIfTrue = false;

private:
  friend class ThxSpreadSheetCustomConditionalFormatting;
  friend class ThxSpreadSheetConditionalFormatting;
  bool FInList = false;
  // The list's area info of the areas, looked up once (the areas text is not built per cell).
  mutable ThxSpreadSheetConditionalFormattingAreaInfo* FAreaInfo = nullptr;
};

// Brackets one change of a rule (BeginUpdate ... EndUpdate, also on failure).
class ThxSpreadSheetConditionalFormattingRuleUpdate {
public:
  explicit ThxSpreadSheetConditionalFormattingRuleUpdate(ThxSpreadSheetCustomConditionalFormattingRule* ARule) : FRule(ARule) { FRule->BeginUpdate(); }
  ~ThxSpreadSheetConditionalFormattingRuleUpdate() noexcept(false) { FRule->EndUpdate(); }
  ThxSpreadSheetConditionalFormattingRuleUpdate(const ThxSpreadSheetConditionalFormattingRuleUpdate&) = delete;
  ThxSpreadSheetConditionalFormattingRuleUpdate& operator=(const ThxSpreadSheetConditionalFormattingRuleUpdate&) = delete;

private:
  ThxSpreadSheetCustomConditionalFormattingRule* FRule;
};

// Raises the stream read error of a field that holds no valid value.
[[noreturn]] void hxConditionalFormattingRaiseReadError();

// All concrete rules descend from this class; the native reader accepts only its descendants.
class ThxSpreadSheetConditionalFormattingCustomRule : public ThxSpreadSheetCustomConditionalFormattingRule {
public:
  using ThxSpreadSheetCustomConditionalFormattingRule::ThxSpreadSheetCustomConditionalFormattingRule;
};

// ---------------------------------------------------------------------------------------------
// The rule list

class ThxSpreadSheetCustomConditionalFormatting {
public:
  ThxSpreadSheetCustomConditionalFormatting();
  virtual ~ThxSpreadSheetCustomConditionalFormatting();
  ThxSpreadSheetCustomConditionalFormatting(const ThxSpreadSheetCustomConditionalFormatting&) = delete;
  ThxSpreadSheetCustomConditionalFormatting& operator=(const ThxSpreadSheetCustomConditionalFormatting&) = delete;

  int RuleCount() const { return int(FRules.size()); }
  ThxSpreadSheetCustomConditionalFormattingRule* Rules(int AIndex) const { return FRules.at(std::size_t(AIndex)).get(); }
  int IndexOf(const ThxSpreadSheetCustomConditionalFormattingRule* ARule) const;

  // --- What the list needs of its owner (the sheet) ---
  virtual ThxSpreadSheetCellStyles& CellStyles() const = 0;
  virtual ThxSpreadSheetFormatSettings* FormatSettings() const = 0;
  // The sheet formulas are calculated on (nullptr: none).
  virtual ThxSpreadSheetTableView* View() const = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual TRect FirstSelectedArea() const = 0;
  virtual bool IsRightToLeft() const = 0;
  // Every existing cell of the area, rows top down and cells left to right.
  virtual void ForEachCell(const TRect& AArea, const std::function<void(const ThxSpreadSheetCell*)>& AProc) const = 0;
  // The number of cells the area covers.
  static qint64 CellCount(const TRect& AArea);

  // A new rule of T at the end of the list (with one area when given).
  template <class T>
  T* Add()
  {
    auto rule = std::make_unique<T>(this);
    T* result = rule.get();
    Adopt(std::move(rule));
    return result;
  }
  template <class T>
  T* Add(const TRect& AArea)
  {
    T* rule = Add<T>();
    // Any area is kept, the single cell A1 too.
    static_cast<ThxSpreadSheetCustomConditionalFormattingRule*>(rule)->SetArea(AArea);
    return rule;
  }
  // A rule of a registered class name (nullptr for a name that is no rule class).
  ThxSpreadSheetCustomConditionalFormattingRule* Add(const QString& AClassName);
  // Frees the rule (it leaves the list first).
  void Remove(ThxSpreadSheetCustomConditionalFormattingRule* ARule);
  void Clear();
  void Assign(const ThxSpreadSheetCustomConditionalFormatting& ASource);
  // Moves a rule to another position (no notification).
  void Move(int AOldIndex, int ANewIndex);

  // Editing brackets (the sheet's list also opens one undo action).
  virtual void BeginEditing() { BeginUpdate(); }
  virtual void EndEditing(bool /*ACancel*/) { EndUpdate(); }

  // Applies the rules that hold for the cell to AStyle: the matching rules are collected from
  // index 0 on (a matching StopIfTrue rule ends the walk) and applied from the last to the first,
  // so that the rule with the smallest index wins. True when any rule applied.
  bool CalculateStyle(ThxSpreadSheetCellDisplayStyle& AStyle, int ARow, int AColumn, const ThxSpreadSheetCell* ACell);
  // Whether any rule's areas meet the area.
  bool HasRulesIn(const TRect& AArea) const;

  // Empties the area infos and resets every rule's computed values.
  void FlushCache();
  QString ReferencesToString(const ThxSpreadSheetAreaList& AAreas) const { return AAreas.ToString(); }
  // The cached statistics of the areas text.
  ThxSpreadSheetConditionalFormattingAreaInfo& GetAreaInfo(const ThxSpreadSheetAreaList& AAreas);

  // --- Notifications ---
  virtual void NotifyChanged() {}
  virtual void NotifyRuleAdded(ThxSpreadSheetCustomConditionalFormattingRule* /*ARule*/) {}
  virtual void NotifyRuleChanging(ThxSpreadSheetCustomConditionalFormattingRule* /*ARule*/) {}
  virtual void NotifyRuleIndexChanged(int /*AOldIndex*/, int /*ANewIndex*/) {}
  virtual void NotifyRuleRemoving(ThxSpreadSheetCustomConditionalFormattingRule* /*ARule*/) {}

protected:
  virtual std::unique_ptr<ThxSpreadSheetConditionalFormattingAreaInfo> CreateAreaInfo(const ThxSpreadSheetAreaList& AAreas);
  void Adopt(std::unique_ptr<ThxSpreadSheetCustomConditionalFormattingRule> ARule);

  std::vector<std::unique_ptr<ThxSpreadSheetCustomConditionalFormattingRule>> FRules;
  std::unordered_map<QString, std::unique_ptr<ThxSpreadSheetConditionalFormattingAreaInfo>> FAreaInfoCache;
  bool FDestroying = false;
};

// The conditional formatting of a worksheet: it reports changes to the sheet, records undo
// commands while the history accepts them, and moves, splits and shrinks its areas with every
// insertion, deletion and move of cells.
class ThxSpreadSheetConditionalFormatting : public ThxSpreadSheetCustomConditionalFormatting, public IhxSpreadSheetShiftParticipant {
public:
  explicit ThxSpreadSheetConditionalFormatting(ThxSpreadSheetTableView* AView);
  ~ThxSpreadSheetConditionalFormatting() override;

  using ThxSpreadSheetCustomConditionalFormatting::Add;
  // A rule over one A1 area text (whole rows or columns allowed); an invalid text raises
  // EhxSpreadSheetError shxErrorInvalidCellsReference and makes no rule.
  template <class T>
  T* Add(const QString& AArea)
  {
    return Add<T>(ParseArea(AArea));
  }

  ThxSpreadSheetCellStyles& CellStyles() const override;
  ThxSpreadSheetFormatSettings* FormatSettings() const override;
  ThxSpreadSheetTableView* View() const override { return FView; }
  void BeginUpdate() override;
  void EndUpdate() override;
  TRect FirstSelectedArea() const override;
  bool IsRightToLeft() const override;
  void ForEachCell(const TRect& AArea, const std::function<void(const ThxSpreadSheetCell*)>& AProc) const override;

  void BeginEditing() override;
  void EndEditing(bool ACancel) override;

  void NotifyChanged() override;
  void NotifyRuleAdded(ThxSpreadSheetCustomConditionalFormattingRule* ARule) override;
  void NotifyRuleChanging(ThxSpreadSheetCustomConditionalFormattingRule* ARule) override;
  void NotifyRuleIndexChanged(int AOldIndex, int ANewIndex) override;
  void NotifyRuleRemoving(ThxSpreadSheetCustomConditionalFormattingRule* ARule) override;

  // --- IhxSpreadSheetShiftParticipant ---
  void SplitAreas(ThxSpreadSheetTableViewCustomCellsModificationHelper& AHelper, const TRect& AMover) override;
  void ShiftAreas(ThxSpreadSheetTableViewCustomCellsModificationHelper& AHelper, const TRect& AMover, int ADX, int ADY) override;

private:
  TRect ParseArea(const QString& AArea) const;
  ThxSpreadSheetTableView* FView;  // not owned
  std::unique_ptr<ThxSpreadSheetHistoryActionScope> FEditingAction;
  int FEditingCount = 0;
};

// The rule classes with the class registry (start-up) and out again.
void hxSpreadSheetRegisterConditionalFormattingRuleClasses();
void hxSpreadSheetUnregisterConditionalFormattingRuleClasses();

// What the sheet's rules make of a cell: the style it shows (AHandle itself when no rule applies,
// the sheet has none or a rule fails), the data bar, the icon and whether the value shows. The
// screen and the printed report show a cell through this one answer.
struct ThxSpreadSheetConditionalDisplay {
  Ref<ThxSpreadSheetCellStyleHandle> Style;
  ThxSpreadSheetCellDataBar DataBar;
  int IconIndex = -1;
  bool ShowCellValue = true;
};
ThxSpreadSheetConditionalDisplay hxSpreadSheetConditionalDisplay(ThxSpreadSheetTableView* AView, int ARow, int AColumn,
                                                                 const ThxSpreadSheetCell* ACell, ThxSpreadSheetCellStyleHandle* AHandle);
