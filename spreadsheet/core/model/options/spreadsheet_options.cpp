/*
 * Applies edits to the control's settings objects and tells the control about them. View and style
 * setters compare first and call AddChanges only on a difference, while the history limit and
 * protection pass straight through to the control's own objects. Metadata edits depend on a lock
 * count: DoChange reports at once or marks a change pending, the outermost EndUpdate reports it,
 * and an outermost CancelUpdate drops it, which keeps the date and user stamps silent. Without a
 * control, values that have a field here are still stored and nothing is reported.
 */
#include "spreadsheet/core/model/options/spreadsheet_options.h"

#include "platform/core/mul_div.h"
#include "platform/core/user_account.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/history/spreadsheet_custom_history.h"
#include "spreadsheet/core/model/protection/spreadsheet_workbook_protection.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Behaviour

void ThxSpreadSheetOptionsBehavior::SetHistory(bool AValue)
{
  // Without this return, setting the same value again would clear the recorded actions.
  if (FHistory == AValue) return;
  FHistory = AValue;
  if (FSpreadSheet) FSpreadSheet->History().Clear();
}

int ThxSpreadSheetOptionsBehavior::HistoryMaxActionCount() const
{
  return FSpreadSheet ? FSpreadSheet->History().MaxActionCount() : 0;
}

void ThxSpreadSheetOptionsBehavior::SetHistoryMaxActionCount(int AValue)
{
  if (FSpreadSheet) FSpreadSheet->History().SetMaxActionCount(std::max(AValue, 0));
}

bool ThxSpreadSheetOptionsBehavior::Protected() const
{
  return FSpreadSheet && FSpreadSheet->OptionsProtection().Protected();
}

void ThxSpreadSheetOptionsBehavior::SetProtected(bool AValue)
{
  if (!FSpreadSheet) return;
  FSpreadSheet->OptionsProtection().SetAllowChangeStructure(!AValue);
  FSpreadSheet->OptionsProtection().SetProtected(AValue);
}

void ThxSpreadSheetOptionsBehavior::Assign(const ThxSpreadSheetOptionsBehavior& ASource)
{
  if (&ASource == this) return;
  FAutomaticCalculation = ASource.FAutomaticCalculation;
  FDeleting = ASource.FDeleting;
  FDragFilling = ASource.FDragFilling;
  FDragMoving = ASource.FDragMoving;
  FEditing = ASource.FEditing;
  FEnterKeyNavigation = ASource.FEnterKeyNavigation;
  FFormatting = ASource.FFormatting;
  FFormulaAutoComplete = ASource.FFormulaAutoComplete;
  FFormulaAutoCompleteShowHint = ASource.FFormulaAutoCompleteShowHint;
  FInserting = ASource.FInserting;
  FIterativeCalculation = ASource.FIterativeCalculation;
  FIterativeCalculationMaxCount = ASource.FIterativeCalculationMaxCount;
  // These two go through the setters: a different switch clears the target's history, and the
  // limit is kept by the target's control, not in a field. Protected is not copied.
  SetHistory(ASource.History());
  SetHistoryMaxActionCount(ASource.HistoryMaxActionCount());
}

// ---------------------------------------------------------------------------------------------
// The frozen picture of a long update

void ThxSpreadSheetLockedStateImageOptions::SetColor(TColor AValue)
{
  FColor = AValue;
  // Marks the colour as given even when it equals the default; Color then returns FColor instead
  // of clWindowText until the mark is removed through SetAssignedValues or Assign.
  FAssignedValues += lsiavColor;
}

void ThxSpreadSheetLockedStateImageOptions::SetFont(const QFont& AValue)
{
  FFont = AValue;
  FAssignedValues += lsiavFont;
}

void ThxSpreadSheetLockedStateImageOptions::SetText(const QString& AValue)
{
  FText = AValue;
  FAssignedValues += lsiavText;
}

void ThxSpreadSheetLockedStateImageOptions::Assign(const ThxSpreadSheetLockedStateImageOptions& ASource)
{
  if (&ASource == this) return;
  // Fields are copied directly because the setters would mark colour, font and text as given, even
  // those the source leaves to the defaults.
  FAssignedValues = ASource.FAssignedValues;
  FColor = ASource.FColor;
  FEffect = ASource.FEffect;
  FEnabled = ASource.FEnabled;
  FFont = ASource.FFont;
  FShowText = ASource.FShowText;
  FText = ASource.FText;
}

// ---------------------------------------------------------------------------------------------
// View

void ThxSpreadSheetOptionsView::SetFrozenPaneSeparatorWidth(int AValue)
{
  // Clamped before the comparison, so setting 15 on a width of 10 is no change and reports
  // nothing.
  SetField(FFrozenPaneSeparatorWidth, std::clamp(AValue, 0, 10));
}

void ThxSpreadSheetOptionsView::Changed()
{
  if (!FSpreadSheet) return;
  FSpreadSheet->FormatSettings().UpdateSettings();
  FSpreadSheet->AddChanges({sscData, sscLayout, sscModified});
}

void ThxSpreadSheetOptionsView::Assign(const ThxSpreadSheetOptionsView& ASource)
{
  if (&ASource == this) return;
  FAntialiasing = ASource.FAntialiasing;
  FCellAutoHeight = ASource.FCellAutoHeight;
  FCommentMarkColor = ASource.FCommentMarkColor;
  FDateTimeSystem = ASource.FDateTimeSystem;
  FFrozenPaneSeparatorColor = ASource.FFrozenPaneSeparatorColor;
  FFrozenPaneSeparatorWidth = ASource.FFrozenPaneSeparatorWidth;
  FGridLineColor = ASource.FGridLineColor;
  FGridLines = ASource.FGridLines;
  FHeaders = ASource.FHeaders;
  FHorizontalScrollBar = ASource.FHorizontalScrollBar;
  FPrintAreaColor = ASource.FPrintAreaColor;
  FPrintAreas = ASource.FPrintAreas;
  FR1C1Reference = ASource.FR1C1Reference;
  FShowFormulas = ASource.FShowFormulas;
  FSheetTabs = ASource.FSheetTabs;
  FVerticalScrollBar = ASource.FVerticalScrollBar;
  FZeroValues = ASource.FZeroValues;
  // Reported once for the whole copy, even when nothing differed; going through SetField would
  // report for each difference.
  Changed();
}

void ThxSpreadSheetOptionsView::ChangeScale(int ANumerator, int ADenominator)
{
  // Bypasses the setter: nothing is reported and the clamp does not apply, so 10 scaled by 192/96
  // becomes 20.
  FFrozenPaneSeparatorWidth = MulDiv(FFrozenPaneSeparatorWidth, ANumerator, ADenominator);
}

// ---------------------------------------------------------------------------------------------
// Metadata

ThxSpreadSheetOptionsMetadata::ThxSpreadSheetOptionsMetadata(ThxCustomSpreadSheet* ASpreadSheet)
  : FSpreadSheet(ASpreadSheet)
{
  Initialize();
}

void ThxSpreadSheetOptionsMetadata::SetText(TText AIndex, const QString& AValue)
{
  if (FStrings[AIndex] == AValue) return;
  FStrings[AIndex] = AValue;
  DoChange();
}

void ThxSpreadSheetOptionsMetadata::SetDate(TDate AIndex, TDateTime AValue)
{
  if (FDateTime[AIndex] == AValue) return;
  FDateTime[AIndex] = AValue;
  DoChange();
}

void ThxSpreadSheetOptionsMetadata::DoChange()
{
  if (FLockCount > 0) {
    FChangePending = true;
    return;
  }
  Changed();
}

void ThxSpreadSheetOptionsMetadata::EndUpdate()
{
  if (FLockCount <= 0) return;
  if (--FLockCount == 0 && FChangePending) {
    // Cleared before Changed, so an update opened from there starts with nothing pending.
    FChangePending = false;
    Changed();
  }
}

void ThxSpreadSheetOptionsMetadata::CancelUpdate()
{
  if (FLockCount <= 0) return;
  // Values already set stay; only the report is dropped. An inner cancel keeps the flag for the
  // outer level to settle.
  if (--FLockCount == 0) FChangePending = false;
}

void ThxSpreadSheetOptionsMetadata::Changed()
{
  if (FSpreadSheet) FSpreadSheet->AddChanges({sscModified, sscMetadata});
}

void ThxSpreadSheetOptionsMetadata::Reset()
{
  BeginUpdate();
  for (QString& text : FStrings)
    if (!text.isEmpty()) {
      text.clear();
      FChangePending = true;
    }
  for (TDateTime& date : FDateTime)
    if (date != 0) {
      date = 0;
      FChangePending = true;
    }
  FChangePending = true;  // a reset always reports a change
  EndUpdate();
}

void ThxSpreadSheetOptionsMetadata::Initialize()
{
  BeginUpdate();
  // The count goes to 2 inside Reset and back to 1, so its EndUpdate reports nothing; CancelUpdate
  // then reaches 0 and drops the flag. If the caller has an update open, the flag survives and the
  // caller's EndUpdate reports it.
  Reset();
  SetCreated(NowUTC());
  SetCreatedBy(UserDisplayName());
  CancelUpdate();
}

void ThxSpreadSheetOptionsMetadata::UpdateLastModificationData()
{
  // Without the lock, each stamp that changes would add sscModified to the control.
  BeginUpdate();
  SetLastModified(NowUTC());
  SetLastModifiedBy(UserDisplayName());
  CancelUpdate();
}

void ThxSpreadSheetOptionsMetadata::UpdateLastPrinted()
{
  BeginUpdate();
  SetLastPrinted(NowUTC());
  CancelUpdate();
}

bool ThxSpreadSheetOptionsMetadata::HasData() const
{
  // Dates below zero count as unset. Initialize fills Created, so a new object already has data.
  return std::any_of(FDateTime.begin(), FDateTime.end(), [](TDateTime d) { return d > 0; }) ||
         std::any_of(FStrings.begin(), FStrings.end(), [](const QString& s) { return !s.isEmpty(); });
}

void ThxSpreadSheetOptionsMetadata::Assign(const ThxSpreadSheetOptionsMetadata& ASource)
{
  if (&ASource == this) return;
  // Each field that differs reports by itself unless the caller holds an update around this call.
  // The bounds 6 and 3 must match the enums and arrays.
  for (int i = 0; i < 6; ++i) SetText(TText(i), ASource.FStrings[std::size_t(i)]);
  for (int i = 0; i < 3; ++i) SetDate(TDate(i), ASource.FDateTime[std::size_t(i)]);
}

// The fraction is the time of day: 43200000 ms after the epoch gives 25569.5, noon on 1970-01-01.
TDateTime ThxSpreadSheetOptionsMetadata::NowUTC()
{
  // Days since 1899-12-30; 25569 is 1970-01-01.
  return 25569.0 + double(QDateTime::currentMSecsSinceEpoch()) / 86400000.0;
}

QString ThxSpreadSheetOptionsMetadata::UserDisplayName() { return hxUserDisplayName(); }

// ---------------------------------------------------------------------------------------------
// Styles

namespace {

// Red goes in the lowest byte: red 0x11, green 0x22 and blue 0x33 give 0x332211. Alpha is dropped.
TColor hxColorOf(const QColor& AColor) { return TColor(AColor.red() | (AColor.green() << 8) | (AColor.blue() << 16)); }

}  // namespace

ThxSpreadSheetStyles::ThxSpreadSheetStyles(ThxCustomSpreadSheet* ASpreadSheet)
  : ThxSpreadSheetPersistentObject(ASpreadSheet)
{
  // The theme's roles: window for the background, base for the cells, button for headers and
  // tabs, highlight for the selection.
  const QPalette palette = QGuiApplication::palette();
  // The colours are a snapshot of the palette at construction, written straight to the fields so
  // that no change is reported.
  FStyles[ssBackground].Color = hxColorOf(palette.color(QPalette::Window));
  FStyles[ssBackground].TextColor = hxColorOf(palette.color(QPalette::WindowText));
  FStyles[ssContent].Color = hxColorOf(palette.color(QPalette::Base));
  FStyles[ssContent].TextColor = hxColorOf(palette.color(QPalette::Text));
  FStyles[ssHeader].Color = hxColorOf(palette.color(QPalette::Button));
  FStyles[ssHeader].TextColor = hxColorOf(palette.color(QPalette::ButtonText));
  FStyles[ssPageControl].Color = hxColorOf(palette.color(QPalette::Button));
  FStyles[ssPageControl].TextColor = hxColorOf(palette.color(QPalette::ButtonText));
  // The selection's text colour is left at clDefault.
  FStyles[ssSelection].Color = hxColorOf(palette.color(QPalette::Highlight));
}

void ThxSpreadSheetStyles::SetStyle(TIndex AIndex, const ThxViewParams& AValue)
{
  ThxViewParams& style = FStyles[AIndex];
  if (style.Color == AValue.Color && style.TextColor == AValue.TextColor && style.Font == AValue.Font) return;
  style = AValue;
  if (FSpreadSheet) FSpreadSheet->AddChanges({sscLayout, sscModified});
}

void ThxSpreadSheetStyles::Assign(const ThxSpreadSheetStyles& ASource)
{
  if (&ASource == this) return;
  // SetStyle reports for each style that differs; the page control and selection styles keep the
  // target's values.
  for (TIndex index : {ssBackground, ssContent, ssHeader}) SetStyle(index, ASource.FStyles[index]);
}

// ---------------------------------------------------------------------------------------------
// View info root

const ThxViewParams& ThxSpreadSheetViewInfo::BackgroundParams() const
{
  // Needs a control. The style is looked up on each call, so a later SetStyle is seen without a
  // refresh.
  return FSpreadSheet->Styles().GetBackgroundStyle();
}
