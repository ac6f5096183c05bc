// The control's settings objects: behaviour options, view options, document metadata, the visual
// styles and the view-info root that paints the background with them. The workbook's default cell
// style is in cells/spreadsheet_default_cell_style.h, the text measuring service in
// cells/spreadsheet_text_service.h.
#pragma once

#include "platform/core/colors.h"
#include "platform/core/date_time.h"
#include "platform/core/flag_set.h"
#include "platform/core/geometry.h"
#include "spreadsheet/core/model/workbook/spreadsheet_persistent_objects.h"

#include <QFont>
#include <QString>

#include <array>

enum ThxSpreadSheetEnterKeyNavigation { eknDefault, eknSkipLockedCells };

// ---------------------------------------------------------------------------------------------

class ThxSpreadSheetOptionsBehavior : public ThxSpreadSheetPersistentObject {
public:
  using ThxSpreadSheetPersistentObject::ThxSpreadSheetPersistentObject;

  bool AutomaticCalculation() const { return FAutomaticCalculation; }
  void SetAutomaticCalculation(bool AValue) { FAutomaticCalculation = AValue; }
  bool Deleting() const { return FDeleting; }
  void SetDeleting(bool AValue) { FDeleting = AValue; }
  bool DragFilling() const { return FDragFilling; }
  void SetDragFilling(bool AValue) { FDragFilling = AValue; }
  bool DragMoving() const { return FDragMoving; }
  void SetDragMoving(bool AValue) { FDragMoving = AValue; }
  bool Editing() const { return FEditing; }
  void SetEditing(bool AValue) { FEditing = AValue; }
  ThxSpreadSheetEnterKeyNavigation EnterKeyNavigation() const { return FEnterKeyNavigation; }
  void SetEnterKeyNavigation(ThxSpreadSheetEnterKeyNavigation AValue) { FEnterKeyNavigation = AValue; }
  bool Formatting() const { return FFormatting; }
  void SetFormatting(bool AValue) { FFormatting = AValue; }
  bool FormulaAutoComplete() const { return FFormulaAutoComplete; }
  void SetFormulaAutoComplete(bool AValue) { FFormulaAutoComplete = AValue; }
  bool FormulaAutoCompleteShowHint() const { return FFormulaAutoCompleteShowHint; }
  void SetFormulaAutoCompleteShowHint(bool AValue) { FFormulaAutoCompleteShowHint = AValue; }
  // Setting a different value clears the history.
  bool History() const { return FHistory; }
  void SetHistory(bool AValue);
  // The history's MaxActionCount (negative values become 0).
  int HistoryMaxActionCount() const;
  void SetHistoryMaxActionCount(int AValue);
  bool Inserting() const { return FInserting; }
  void SetInserting(bool AValue) { FInserting = AValue; }
  bool IterativeCalculation() const { return FIterativeCalculation; }
  void SetIterativeCalculation(bool AValue) { FIterativeCalculation = AValue; }
  // At least 1.
  int IterativeCalculationMaxCount() const { return FIterativeCalculationMaxCount; }
  void SetIterativeCalculationMaxCount(int AValue) { FIterativeCalculationMaxCount = AValue < 1 ? 1 : AValue; }
  // The workbook protection's Protected; writing sets AllowChangeStructure to the opposite first.
  bool Protected() const;
  void SetProtected(bool AValue);

  void Assign(const ThxSpreadSheetOptionsBehavior& ASource);

private:
  bool FAutomaticCalculation = true;
  bool FDeleting = true;
  bool FDragFilling = true;
  bool FDragMoving = true;
  bool FEditing = true;
  ThxSpreadSheetEnterKeyNavigation FEnterKeyNavigation = eknDefault;
  bool FFormatting = true;
  bool FFormulaAutoComplete = true;
  bool FFormulaAutoCompleteShowHint = true;
  bool FHistory = false;
  bool FInserting = true;
  bool FIterativeCalculation = false;
  int FIterativeCalculationMaxCount = 1;
};

// ---------------------------------------------------------------------------------------------

// Every setter that changes a value refreshes the control's format settings and adds
// [sscData, sscLayout, sscModified] to the control.
class ThxSpreadSheetOptionsView : public ThxSpreadSheetPersistentObject {
public:
  using ThxSpreadSheetPersistentObject::ThxSpreadSheetPersistentObject;

  bool Antialiasing() const { return FAntialiasing; }
  void SetAntialiasing(bool AValue) { SetField(FAntialiasing, AValue); }
  bool CellAutoHeight() const { return FCellAutoHeight; }
  void SetCellAutoHeight(bool AValue) { SetField(FCellAutoHeight, AValue); }
  TColor CommentMarkColor() const { return FCommentMarkColor; }
  void SetCommentMarkColor(TColor AValue) { SetField(FCommentMarkColor, AValue); }
  ThxSpreadSheetDateTimeSystem DateTimeSystem() const { return FDateTimeSystem; }
  void SetDateTimeSystem(ThxSpreadSheetDateTimeSystem AValue) { SetField(FDateTimeSystem, AValue); }
  // dtsDefault reads as dts1900.
  ThxSpreadSheetDateTimeSystem ActualDateTimeSystem() const { return FDateTimeSystem == dtsDefault ? dts1900 : FDateTimeSystem; }
  TColor FrozenPaneSeparatorColor() const { return FFrozenPaneSeparatorColor; }
  void SetFrozenPaneSeparatorColor(TColor AValue) { SetField(FFrozenPaneSeparatorColor, AValue); }
  // Clamped to 0..10.
  int FrozenPaneSeparatorWidth() const { return FFrozenPaneSeparatorWidth; }
  void SetFrozenPaneSeparatorWidth(int AValue);
  TColor GridLineColor() const { return FGridLineColor; }
  void SetGridLineColor(TColor AValue) { SetField(FGridLineColor, AValue); }
  bool GridLines() const { return FGridLines; }
  void SetGridLines(bool AValue) { SetField(FGridLines, AValue); }
  bool Headers() const { return FHeaders; }
  void SetHeaders(bool AValue) { SetField(FHeaders, AValue); }
  bool HorizontalScrollBar() const { return FHorizontalScrollBar; }
  void SetHorizontalScrollBar(bool AValue) { SetField(FHorizontalScrollBar, AValue); }
  TColor PrintAreaColor() const { return FPrintAreaColor; }
  void SetPrintAreaColor(TColor AValue) { SetField(FPrintAreaColor, AValue); }
  bool PrintAreas() const { return FPrintAreas; }
  void SetPrintAreas(bool AValue) { SetField(FPrintAreas, AValue); }
  bool R1C1Reference() const { return FR1C1Reference; }
  void SetR1C1Reference(bool AValue) { SetField(FR1C1Reference, AValue); }
  // Whether the sheet tab bar shows: the bar of the view reads it, files keep it.
  bool SheetTabs() const { return FSheetTabs; }
  void SetSheetTabs(bool AValue) { SetField(FSheetTabs, AValue); }
  bool ShowFormulas() const { return FShowFormulas; }
  void SetShowFormulas(bool AValue) { SetField(FShowFormulas, AValue); }
  bool VerticalScrollBar() const { return FVerticalScrollBar; }
  void SetVerticalScrollBar(bool AValue) { SetField(FVerticalScrollBar, AValue); }
  bool ZeroValues() const { return FZeroValues; }
  void SetZeroValues(bool AValue) { SetField(FZeroValues, AValue); }

  // Copies every field, then one change.
  void Assign(const ThxSpreadSheetOptionsView& ASource);
  // The control's DPI scale changed: the separator width follows.
  void ChangeScale(int ANumerator, int ADenominator);

protected:
  virtual void Changed();

private:
  template <class T>
  void SetField(T& AField, T AValue)
  {
    if (AField == AValue) return;
    AField = AValue;
    Changed();
  }

  bool FAntialiasing = true;
  bool FCellAutoHeight = true;
  TColor FCommentMarkColor = clDefault;
  ThxSpreadSheetDateTimeSystem FDateTimeSystem = dts1900;
  TColor FFrozenPaneSeparatorColor = clDefault;
  int FFrozenPaneSeparatorWidth = 1;
  TColor FGridLineColor = clDefault;
  bool FGridLines = true;
  bool FHeaders = true;
  bool FHorizontalScrollBar = true;
  TColor FPrintAreaColor = clDefault;
  bool FPrintAreas = false;
  bool FR1C1Reference = false;
  bool FShowFormulas = false;
  bool FSheetTabs = true;
  bool FVerticalScrollBar = true;
  bool FZeroValues = true;
};

// ---------------------------------------------------------------------------------------------

// The frozen picture of the control shown while a long update (a load, a save) holds it: the
// last picture painted, lightened or darkened, with a text over it.
enum ThxLockedStateImageEffect { lsieNone, lsieLight, lsieDark };
// The values given to the options rather than taken from the control.
enum ThxLockedStateImageAssignedValue { lsiavColor, lsiavFont, lsiavText };
using ThxLockedStateImageAssignedValues = FlagSet<ThxLockedStateImageAssignedValue>;

class ThxSpreadSheetLockedStateImageOptions : public ThxSpreadSheetPersistentObject {
public:
  using ThxSpreadSheetPersistentObject::ThxSpreadSheetPersistentObject;

  ThxLockedStateImageAssignedValues AssignedValues() const { return FAssignedValues; }
  void SetAssignedValues(ThxLockedStateImageAssignedValues AValue) { FAssignedValues = AValue; }
  // The text's colour: the window text colour until one is given.
  TColor Color() const { return FAssignedValues.Contains(lsiavColor) ? FColor : clWindowText; }
  void SetColor(TColor AValue);
  ThxLockedStateImageEffect Effect() const { return FEffect; }
  void SetEffect(ThxLockedStateImageEffect AValue) { FEffect = AValue; }
  // On by default; off, the control keeps its last picture without effect or text.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue) { FEnabled = AValue; }
  // The text's font: the control's font (AControlFont) until one is given.
  QFont Font(const QFont& AControlFont) const { return FAssignedValues.Contains(lsiavFont) ? FFont : AControlFont; }
  void SetFont(const QFont& AValue);
  bool ShowText() const { return FShowText; }
  void SetShowText(bool AValue) { FShowText = AValue; }
  QString Text() const { return FAssignedValues.Contains(lsiavText) ? FText : QString(); }
  void SetText(const QString& AValue);

  void Assign(const ThxSpreadSheetLockedStateImageOptions& ASource);

private:
  ThxLockedStateImageAssignedValues FAssignedValues;
  TColor FColor = clWindowText;
  ThxLockedStateImageEffect FEffect = lsieNone;
  bool FEnabled = true;
  QFont FFont;
  bool FShowText = false;
  QString FText;
};

// ---------------------------------------------------------------------------------------------

// Document properties: six texts and three dates (0 means unset). An edit reports
// [sscModified, sscMetadata] to the control; the stamps written by the model are silent.
class ThxSpreadSheetOptionsMetadata {
public:
  enum TText { mtCreatedBy, mtDescription, mtKeywords, mtLastModifiedBy, mtSubject, mtTitle };
  enum TDate { mdCreated, mdLastModified, mdLastPrinted };

  explicit ThxSpreadSheetOptionsMetadata(ThxCustomSpreadSheet* ASpreadSheet);
  virtual ~ThxSpreadSheetOptionsMetadata() = default;
  ThxSpreadSheetOptionsMetadata(const ThxSpreadSheetOptionsMetadata&) = delete;
  ThxSpreadSheetOptionsMetadata& operator=(const ThxSpreadSheetOptionsMetadata&) = delete;

  ThxCustomSpreadSheet* SpreadSheet() const { return FSpreadSheet; }

  const QString& Text(TText AIndex) const { return FStrings[AIndex]; }
  void SetText(TText AIndex, const QString& AValue);
  TDateTime Date(TDate AIndex) const { return FDateTime[AIndex]; }
  void SetDate(TDate AIndex, TDateTime AValue);

  const QString& CreatedBy() const { return Text(mtCreatedBy); }
  void SetCreatedBy(const QString& AValue) { SetText(mtCreatedBy, AValue); }
  const QString& Description() const { return Text(mtDescription); }
  void SetDescription(const QString& AValue) { SetText(mtDescription, AValue); }
  const QString& Keywords() const { return Text(mtKeywords); }
  void SetKeywords(const QString& AValue) { SetText(mtKeywords, AValue); }
  const QString& LastModifiedBy() const { return Text(mtLastModifiedBy); }
  void SetLastModifiedBy(const QString& AValue) { SetText(mtLastModifiedBy, AValue); }
  const QString& Subject() const { return Text(mtSubject); }
  void SetSubject(const QString& AValue) { SetText(mtSubject, AValue); }
  const QString& Title() const { return Text(mtTitle); }
  void SetTitle(const QString& AValue) { SetText(mtTitle, AValue); }
  TDateTime Created() const { return Date(mdCreated); }
  void SetCreated(TDateTime AValue) { SetDate(mdCreated, AValue); }
  TDateTime LastModified() const { return Date(mdLastModified); }
  void SetLastModified(TDateTime AValue) { SetDate(mdLastModified, AValue); }
  TDateTime LastPrinted() const { return Date(mdLastPrinted); }
  void SetLastPrinted(TDateTime AValue) { SetDate(mdLastPrinted, AValue); }

  // Changes inside an update are reported once at the outermost EndUpdate; CancelUpdate drops them.
  void BeginUpdate() { ++FLockCount; }
  void EndUpdate();
  void CancelUpdate();

  // Every text empty, every date 0, then a change.
  void Reset();
  // Silently: Reset, Created := now (UTC), CreatedBy := the user's display name.
  void Initialize();
  // Silently: LastModified := now (UTC), LastModifiedBy := the user's display name.
  void UpdateLastModificationData();
  // Silently: LastPrinted := now (UTC).
  void UpdateLastPrinted();
  bool HasData() const;
  void Assign(const ThxSpreadSheetOptionsMetadata& ASource);

  // The current time in UTC as a date-time.
  static TDateTime NowUTC();
  // The user's display name (the account's full name, else the login name).
  static QString UserDisplayName();

protected:
  virtual void Changed();

private:
  void DoChange();

  ThxCustomSpreadSheet* FSpreadSheet;  // not owned
  std::array<TDateTime, 3> FDateTime{};
  std::array<QString, 6> FStrings;
  int FLockCount = 0;
  bool FChangePending = false;
};

// ---------------------------------------------------------------------------------------------

// The view parameters of one visual style.
struct ThxViewParams {
  TColor Color = clDefault;
  TColor TextColor = clDefault;
  QFont Font;
};

// Five visual styles of the control; a change adds [sscLayout, sscModified] to the control.
class ThxSpreadSheetStyles : public ThxSpreadSheetPersistentObject {
public:
  enum TIndex { ssBackground, ssContent, ssHeader, ssPageControl, ssSelection };
  static constexpr int Count = 5;

  explicit ThxSpreadSheetStyles(ThxCustomSpreadSheet* ASpreadSheet);

  const ThxViewParams& Style(TIndex AIndex) const { return FStyles[AIndex]; }
  void SetStyle(TIndex AIndex, const ThxViewParams& AValue);
  const ThxViewParams& GetBackgroundStyle() const { return FStyles[ssBackground]; }
  const ThxViewParams& GetContentStyle() const { return FStyles[ssContent]; }
  const ThxViewParams& GetHeaderStyle() const { return FStyles[ssHeader]; }
  const ThxViewParams& GetPageControlStyle() const { return FStyles[ssPageControl]; }
  const ThxViewParams& GetSelectionStyle() const { return FStyles[ssSelection]; }
  // The Background, Content and Header styles.
  void Assign(const ThxSpreadSheetStyles& ASource);

private:
  std::array<ThxViewParams, Count> FStyles;
};

// ---------------------------------------------------------------------------------------------

// The root of the control's view information: the background parameters.
class ThxSpreadSheetViewInfo : public ThxSpreadSheetPersistentObject {
public:
  using ThxSpreadSheetPersistentObject::ThxSpreadSheetPersistentObject;
  const ThxViewParams& BackgroundParams() const;
};
