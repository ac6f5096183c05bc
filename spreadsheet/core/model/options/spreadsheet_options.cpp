#include "spreadsheet/core/model/options/spreadsheet_options.h"

#include "platform/core/mul_div.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/history/spreadsheet_custom_history.h"
#include "spreadsheet/core/model/protection/spreadsheet_workbook_protection.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_patterns.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QPalette>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Behaviour

void ThxSpreadSheetOptionsBehavior::SetHistory(bool AValue)
{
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
  SetHistory(ASource.History());
  SetHistoryMaxActionCount(ASource.HistoryMaxActionCount());
}

// ---------------------------------------------------------------------------------------------
// View

void ThxSpreadSheetOptionsView::SetFrozenPaneSeparatorWidth(int AValue)
{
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
  FVerticalScrollBar = ASource.FVerticalScrollBar;
  FZeroValues = ASource.FZeroValues;
  Changed();
}

void ThxSpreadSheetOptionsView::ChangeScale(int ANumerator, int ADenominator)
{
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
    FChangePending = false;
    Changed();
  }
}

void ThxSpreadSheetOptionsMetadata::CancelUpdate()
{
  if (FLockCount <= 0) return;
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
  Reset();
  SetCreated(NowUTC());
  SetCreatedBy(UserDisplayName());
  CancelUpdate();
}

void ThxSpreadSheetOptionsMetadata::UpdateLastModificationData()
{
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
  return std::any_of(FDateTime.begin(), FDateTime.end(), [](TDateTime d) { return d > 0; }) ||
         std::any_of(FStrings.begin(), FStrings.end(), [](const QString& s) { return !s.isEmpty(); });
}

void ThxSpreadSheetOptionsMetadata::Assign(const ThxSpreadSheetOptionsMetadata& ASource)
{
  if (&ASource == this) return;
  for (int i = 0; i < 6; ++i) SetText(TText(i), ASource.FStrings[std::size_t(i)]);
  for (int i = 0; i < 3; ++i) SetDate(TDate(i), ASource.FDateTime[std::size_t(i)]);
}

TDateTime ThxSpreadSheetOptionsMetadata::NowUTC()
{
  // Days since 1899-12-30; 25569 is 1970-01-01.
  return 25569.0 + double(QDateTime::currentMSecsSinceEpoch()) / 86400000.0;
}

QString ThxSpreadSheetOptionsMetadata::UserDisplayName()
{
  if (const passwd* entry = ::getpwuid(::getuid())) {
    const QString gecos = QString::fromLocal8Bit(entry->pw_gecos ? entry->pw_gecos : "").section(u',', 0, 0).trimmed();
    if (!gecos.isEmpty()) return gecos;
    if (entry->pw_name && *entry->pw_name) return QString::fromLocal8Bit(entry->pw_name);
  }
  const QString login = qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME"));
  return login;
}

// ---------------------------------------------------------------------------------------------
// Styles

namespace {

TColor hxColorOf(const QColor& AColor) { return TColor(AColor.red() | (AColor.green() << 8) | (AColor.blue() << 16)); }

}  // namespace

ThxSpreadSheetStyles::ThxSpreadSheetStyles(ThxCustomSpreadSheet* ASpreadSheet)
  : ThxSpreadSheetPersistentObject(ASpreadSheet)
{
  // The theme's roles: window for the background, base for the cells, button for headers and
  // tabs, highlight for the selection.
  const QPalette palette = QGuiApplication::palette();
  FStyles[ssBackground].Color = hxColorOf(palette.color(QPalette::Window));
  FStyles[ssBackground].TextColor = hxColorOf(palette.color(QPalette::WindowText));
  FStyles[ssContent].Color = hxColorOf(palette.color(QPalette::Base));
  FStyles[ssContent].TextColor = hxColorOf(palette.color(QPalette::Text));
  FStyles[ssHeader].Color = hxColorOf(palette.color(QPalette::Button));
  FStyles[ssHeader].TextColor = hxColorOf(palette.color(QPalette::ButtonText));
  FStyles[ssPageControl].Color = hxColorOf(palette.color(QPalette::Button));
  FStyles[ssPageControl].TextColor = hxColorOf(palette.color(QPalette::ButtonText));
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
  for (TIndex index : {ssBackground, ssContent, ssHeader}) SetStyle(index, ASource.FStyles[index]);
}

// ---------------------------------------------------------------------------------------------
// Default cell style

ThxSpreadSheetDefaultCellStyle::ThxSpreadSheetDefaultCellStyle(IhxSpreadSheetCellStyleOwner* AOwner)
  : ThxSpreadSheetCellStyle(AOwner)
{
  FConstructed = true;
}

void ThxSpreadSheetDefaultCellStyle::CloneHandle()
{
  // The edit works on a private copy; the owner records the change before it.
  FOwner->StyleChanging();
  FPrevHandle = FHandle;
  std::unique_ptr<ThxSpreadSheetCellStyleHandle> clone = FHandle->Clone();
  FHandle = Ref<ThxSpreadSheetCellStyleHandle>(clone.release());
}

void ThxSpreadSheetDefaultCellStyle::ReplaceHandle()
{
  const Ref<ThxSpreadSheetCellStyleHandle> edited = std::move(FHandle);
  FPrevHandle = nullptr;
  ThxSpreadSheetCellStyleHandle* defaultStyle = CellStyles().DefaultStyle();
  FHandle = Ref<ThxSpreadSheetCellStyleHandle>(defaultStyle);
  if (!edited || edited.Get() == defaultStyle || edited->IsEqual(*defaultStyle)) return;
  CellStyles().AssignDefaultStyle(*edited);
  FOwner->StyleChanged();
}

void ThxSpreadSheetDefaultCellStyle::DoSetHandle(ThxSpreadSheetCellStyleHandle* AValue)
{
  ThxSpreadSheetCellStyleHandle* defaultStyle = CellStyles().DefaultStyle();
  if (!FConstructed || !FHandle) {
    FHandle = Ref<ThxSpreadSheetCellStyleHandle>(defaultStyle);
    return;
  }
  if (FUpdateLockCount > 0) {
    // Inside an edit the private copy takes the handle's contents.
    if (AValue && AValue != FHandle.Get()) FHandle->Assign(*AValue);
    return;
  }
  if (!AValue || AValue == defaultStyle) return;
  if (AValue->IsEqual(*defaultStyle)) return;
  FOwner->StyleChanging();
  CellStyles().AssignDefaultStyle(*AValue);
  FOwner->StyleChanged();
}

void ThxSpreadSheetDefaultCellStyle::ReleaseHandle()
{
  FPrevHandle = nullptr;
  FHandle = nullptr;
}

void ThxSpreadSheetDefaultCellStyle::Reset()
{
  const Ref<ThxSpreadSheetCellStyleHandle> fresh = CellStyles().AddStyle(CellStyles().CreateStyle());
  SetHandle(fresh.Get());
}

// ---------------------------------------------------------------------------------------------
// View info root

const ThxViewParams& ThxSpreadSheetViewInfo::BackgroundParams() const
{
  return FSpreadSheet->Styles().GetBackgroundStyle();
}

// ---------------------------------------------------------------------------------------------
// Text service

namespace {

const ThxSpreadSheetTextService GBaseTextService;
const ThxSpreadSheetTextService* GTextService = &GBaseTextService;

}  // namespace

const ThxSpreadSheetTextService& hxSpreadSheetTextService() { return *GTextService; }

void hxSpreadSheetSetTextServiceClass(const ThxSpreadSheetTextService* AService)
{
  GTextService = AService ? AService : &GBaseTextService;
}

void hxSpreadSheetResetTextServiceClass() { GTextService = &GBaseTextService; }

hxFontDescription ThxSpreadSheetTextService::FontOf(const ThxSpreadSheetCellStyleHandle* AStyle)
{
  const ThxSpreadSheetFontHandle* font = AStyle ? AStyle->Font() : nullptr;
  return font ? font->Description() : hxFontDescription();
}

QStringList ThxSpreadSheetTextService::LayoutRows(const hxFontMetrics& AMetrics, const hxFontDescription& AFont,
                                                  const QString& AText, int AWidth, bool AWordBreak)
{
  QStringList rows;
  const QStringList lines = QString(AText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
  for (const QString& line : lines) {
    if (!AWordBreak) {
      rows << line;
      continue;
    }
    QString row;
    for (const QString& word : line.split(u' ')) {
      const QString candidate = row.isEmpty() ? word : row + u' ' + word;
      if (!row.isEmpty() && AMetrics.TextWidth(AFont, candidate) > AWidth) {
        rows << row;
        row = word;
      } else {
        row = candidate;
      }
    }
    rows << row;
  }
  return rows;
}

void ThxSpreadSheetTextService::CalculateSize(const hxFontMetrics& AMetrics, const ThxSpreadSheetTextMeasureCell& ACell,
                                              const TRect& ABounds, bool AIsMerged, int* AWidth, int* AHeight) const
{
  const bool onlyMergedHeight = AIsMerged && AHeight && !AWidth;
  const bool wordBreak = ACell.MultiLine && !onlyMergedHeight;
  const hxFontDescription font = FontOf(ACell.Style);
  const int rowHeight = std::max(1, AMetrics.Height(font));
  const int fitRows = std::max(1, (ABounds.Bottom - ABounds.Top) / rowHeight);
  const QStringList rows = LayoutRows(AMetrics, font, ACell.DisplayText, ABounds.Right - ABounds.Left, wordBreak);
  if (AHeight) *AHeight = int(rows.size()) * rowHeight;
  if (AWidth) {
    int width = 0;
    const int count = std::min<int>(int(rows.size()), rows.size() > fitRows ? fitRows : int(rows.size()));
    for (int i = 0; i < count; ++i) width = std::max(width, AMetrics.TextWidth(font, rows[i]));
    *AWidth = width + 2;
  }
}

void ThxSpreadSheetTextService::MeasureSize(const hxFontMetrics& AMetrics, const ThxSpreadSheetTextMeasureCell& ACell,
                                            int* AWidth, int* AHeight) const
{
  if (AWidth) *AWidth = 0;
  if (AHeight) *AHeight = 0;
  const bool hasText = !ACell.DisplayText.isEmpty();
  if (!hasText && !AHeight) return;
  if (ACell.IsMerged) {
    if ((AHeight && ACell.MergedRowCount > 1) || (AWidth && ACell.MergedColumnCount > 1) || !ACell.IsMergedTopLeft)
      return;
  }
  int bottomBorder = 0;
  if (ACell.Style && ACell.Style->Borders())
    bottomBorder = hxSpreadSheetBorderStyleWidth(ACell.Style->Borders()->BorderStyle(bBottom)) / 2;
  int left = 3;
  const int top = 1;
  const int right = 2;
  if (ACell.IconIndex >= 0) left += ACell.IconWidth + 2;
  const int indent = ACell.Style ? ACell.Style->AlignHorzIndent() : 0;
  TRect content(left, top, ACell.Width - right, ACell.Height - bottomBorder);
  content.Right = std::max(content.Right - indent, content.Left + 1);
  int width = 0;
  int height = 0;
  CalculateSize(AMetrics, ACell, content, ACell.IsMerged, AWidth ? &width : nullptr, AHeight ? &height : nullptr);
  if (AHeight) *AHeight = height + top + bottomBorder;
  if (AWidth) *AWidth = hasText ? width + left + right + indent : 0;
}
