#include "spreadsheet/core/model/editing/spreadsheet_auto_fill.h"

#include "platform/core/date_time.h"
#include "spreadsheet/core/model/clipboard/spreadsheet_clipboard.h"
#include "spreadsheet/core/model/history/spreadsheet_history_commands.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <cmath>

namespace {
bool Reversed(TkxDirection ADirection) { return ADirection == dirLeft || ADirection == dirUp; }

// A format shows a date when two different days format differently, a time likewise.
bool ShowsDate(const ThxSpreadSheetCell* ACell)
{
  const ThxSpreadSheetFormatHandle* format = ACell->StyleHandle()->DataFormat();
  const ThxSpreadSheetCustomFormatSettings& settings = ACell->SpreadSheet()->FormatSettings();
  ThxSpreadSheetNumberFormatResult a, b;
  format->Format(Variant(EncodeDate(2000, 1, 1)), cdtDateTime, a, settings);
  format->Format(Variant(EncodeDate(2001, 2, 2)), cdtDateTime, b, settings);
  return a.Text != b.Text;
}

bool ShowsTime(const ThxSpreadSheetCell* ACell)
{
  const ThxSpreadSheetFormatHandle* format = ACell->StyleHandle()->DataFormat();
  const ThxSpreadSheetCustomFormatSettings& settings = ACell->SpreadSheet()->FormatSettings();
  ThxSpreadSheetNumberFormatResult a, b;
  format->Format(Variant(EncodeTime(1, 1, 1, 1)), cdtDateTime, a, settings);
  format->Format(Variant(EncodeTime(2, 2, 2, 2)), cdtDateTime, b, settings);
  return a.Text != b.Text;
}

void WalkCells(ThxSpreadSheetTableView* AView, const TRect& AArea, bool AReversed, const std::function<void(ThxSpreadSheetCell*)>& AProc)
{
  std::vector<ThxSpreadSheetCell*> cells;
  AView->ForEachCell(AArea, [&](ThxSpreadSheetCell* ACell) {
    cells.push_back(ACell);
    return true;
  }, !AReversed);
  for (ThxSpreadSheetCell* cell : cells) AProc(cell);
}

qint64 Mod(qint64 A, qint64 B) { return ((A % B) + B) % B; }
}  // namespace

bool ThxSpreadSheetAutoFillingCellInfo::Compare(const ThxSpreadSheetAutoFillingCellInfo& AInfo) const
{
  if (DataType != AInfo.DataType) return false;
  return DataType != afdtTextWithNumbers || (PatternPrefixPart == AInfo.PatternPrefixPart && PatternSuffixPart == AInfo.PatternSuffixPart);
}

// ---------------------------------------------------------------------------------------------
// Numbers

ThxSpreadSheetAutoFillingPatternNumericSequence::ThxSpreadSheetAutoFillingPatternNumericSequence(ThxSpreadSheetTableView* AView,
                                                                                                 const TRect& ASourceArea,
                                                                                                 TkxDirection ADirection)
  : FReversed(Reversed(ADirection))
{
  if (AView) Walk(AView, ASourceArea);
}

void ThxSpreadSheetAutoFillingPatternNumericSequence::Walk(ThxSpreadSheetTableView* AView, const TRect& AArea)
{
  WalkCells(AView, AArea, FReversed, [&](ThxSpreadSheetCell* ACell) { AddPoint(GetCellValue(ACell)); });
}

void ThxSpreadSheetAutoFillingPatternNumericSequence::AddPoint(double AValue)
{
  const double x = FIndex;
  FSumX += x;
  FSumY += AValue;
  FSumXY += x * AValue;
  FSumSquareX += x * x;
  ++FIndex;
}

double ThxSpreadSheetAutoFillingPatternNumericSequence::NextValue()
{
  const double n = FIndex;
  if (n == 0) return 0;
  const double d = n * FSumSquareX - FSumX * FSumX;
  const double slope = d == 0 ? (FReversed ? -1 : 1) : (n * FSumXY - FSumX * FSumY) / d;
  const double value = (FSumY - FSumX * slope) / n + n * slope;
  AddPoint(value);
  return value;
}

void ThxSpreadSheetAutoFillingPatternNumericSequence::CalculateValue(ThxSpreadSheetCell* ACell) { ACell->SetAsFloat(NextValue()); }

ThxSpreadSheetAutoFillingPatternNumericInTextSequence::ThxSpreadSheetAutoFillingPatternNumericInTextSequence(
  ThxSpreadSheetTableView* AView, const TRect& ASourceArea, TkxDirection ADirection, const ThxSpreadSheetAutoFillingCellInfo& AInfo)
  : ThxSpreadSheetAutoFillingPatternNumericSequence(nullptr, TRect(-1, -1, -1, -1), ADirection), FPatternPrefixPart(AInfo.PatternPrefixPart),
    FPatternSuffixPart(AInfo.PatternSuffixPart)
{
  const auto isQuarterWord = [](const QString& AText) {
    const QString text = AText.trimmed();
    if (text.isEmpty()) return false;
    for (const hxResourceString* id : {&shxQuarter, &shxQuarterAbbreviation1, &shxQuarterAbbreviation2})
      if (text.compare(hxCoreLoadLocalizedResString(*id), Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  FIsQuarterTemplate = !FPatternPrefixPart.trimmed().isEmpty() ? isQuarterWord(FPatternPrefixPart) : isQuarterWord(FPatternSuffixPart);
  WalkCells(AView, ASourceArea, FReversed, [&](ThxSpreadSheetCell* ACell) {
    const double value = GetCellValue(ACell);
    if (value < 1 || value > 4) FIsQuarterTemplate = false;
    AddPoint(value);
  });
}

double ThxSpreadSheetAutoFillingPatternNumericInTextSequence::GetCellValue(ThxSpreadSheetCell* ACell) const
{
  const QString text = ACell->AsString();
  const QString number = text.mid(FPatternPrefixPart.length(), text.length() - FPatternPrefixPart.length() - FPatternSuffixPart.length());
  bool ok = false;
  const int value = number.trimmed().toInt(&ok);
  return ok ? value : 0;
}

void ThxSpreadSheetAutoFillingPatternNumericInTextSequence::CalculateValue(ThxSpreadSheetCell* ACell)
{
  const double value = std::fabs(NextValue());
  // A fraction does not continue: the copied text stays.
  if (value != std::floor(value) || value > 2147483647.0) return;
  qint64 number = qint64(value);
  if (FIsQuarterTemplate && number > 0) number = ((number - 1) % 4) + 1;
  ACell->SetAsString(FPatternPrefixPart + QString::number(number) + FPatternSuffixPart);
}

// ---------------------------------------------------------------------------------------------
// Dates and times

void ThxSpreadSheetAutoFillingPatternDateTimeSequence::TDistance::Combine(const TDistance& ASource)
{
  if (Days != ASource.Days) Days = 0;
  if (MilliSeconds != ASource.MilliSeconds) MilliSeconds = 0;
  if (Months != ASource.Months) Months = 0;
}

ThxSpreadSheetAutoFillingPatternDateTimeSequence::TDistance ThxSpreadSheetAutoFillingPatternDateTimeSequence::GetDistance(double ALater,
                                                                                                                         double AEarlier)
{
  TDistance d;
  d.Days = int(std::floor(ALater) - std::floor(AEarlier));
  const qint64 later = qint64(std::llround((ALater - std::floor(ALater)) * 86400000.0));
  const qint64 earlier = qint64(std::llround((AEarlier - std::floor(AEarlier)) * 86400000.0));
  const int sign = ALater > AEarlier ? 1 : (ALater < AEarlier ? -1 : 0);
  d.MilliSeconds = sign * std::llabs(later - earlier);
  const DateParts a = DecodeDate(ALater);
  const DateParts b = DecodeDate(AEarlier);
  const bool sameDay = a.Day == b.Day || (a.Day == DaysInMonth(a.Year, a.Month) && b.Day == DaysInMonth(b.Year, b.Month));
  d.Months = sameDay ? 12 * (a.Year - b.Year) + (a.Month - b.Month) : 0;
  return d;
}

double ThxSpreadSheetAutoFillingPatternDateTimeSequence::GetCellValue(ThxSpreadSheetCell* ACell) const
{
  const double value = ACell->AsDateTime();
  return ShowsTime(ACell) ? value : std::floor(value);
}

ThxSpreadSheetAutoFillingPatternDateTimeSequence::ThxSpreadSheetAutoFillingPatternDateTimeSequence(ThxSpreadSheetTableView* AView,
                                                                                                   const TRect& ASourceArea,
                                                                                                   TkxDirection ADirection)
{
  ThxSpreadSheetCell* previous = nullptr;
  bool first = true;
  bool frozen = false;
  WalkCells(AView, ASourceArea, Reversed(ADirection), [&](ThxSpreadSheetCell* ACell) {
    ++FIndex;
    if (!previous) {
      FInitialDate = ACell->AsDateTime();
      previous = ACell;
      return;
    }
    const TDistance distance = GetDistance(GetCellValue(ACell), GetCellValue(previous));
    previous = ACell;
    if (frozen) return;
    if (first) FDistance = distance;
    else FDistance.Combine(distance);
    first = false;
    if (!FDistance.IsAssigned()) frozen = true;
  });
  if (FIndex == 1 && previous) {
    if (ShowsDate(previous)) FDistance.Days = 1;
    else FDistance.MilliSeconds = 3600000;
  }
}

void ThxSpreadSheetAutoFillingPatternDateTimeSequence::CalculateValue(ThxSpreadSheetCell* ACell)
{
  if (!FDistance.IsAssigned()) return;
  double date = std::floor(FInitialDate);
  if (FDistance.Months != 0) date = IncMonth(date, FDistance.Months * FIndex);
  else if (FDistance.Days != 0) date += double(FDistance.Days) * FIndex;
  const double time = FInitialDate - std::floor(FInitialDate);
  ACell->SetAsDateTime(date + time + double(FDistance.MilliSeconds) * FIndex / 86400000.0);
  ++FIndex;
}

// ---------------------------------------------------------------------------------------------
// Ranges

void ThxSpreadSheetAutoFillingRange::ApplyTo(ThxSpreadSheetTableView* AView, ThxSpreadSheetCell* ACell, const TPoint& APatternPosition)
{
  if (ThxSpreadSheetCell* source = AView->GetCell(APatternPosition.Y, APatternPosition.X)) {
    ACell->Assign(*source);
  } else {
    ACell->Clear();
    ACell->SetStyleHandle(AView->GetActualCellStyleHandle(ACell->RowIndex(), ACell->ColumnIndex(), nullptr));
  }
  if (const ThxSpreadSheetMergedCell* merge = AView->MergedCells().FindCell(APatternPosition.Y, APatternPosition.X)) {
    const TRect& area = merge->Area();
    if (area.Left == APatternPosition.X && area.Top == APatternPosition.Y) {
      const TRect target(ACell->ColumnIndex(), ACell->RowIndex(), ACell->ColumnIndex() + area.Right - area.Left,
                         ACell->RowIndex() + area.Bottom - area.Top);
      if (target.Right <= hxSpreadSheetMaxColumnIndex && target.Bottom <= hxSpreadSheetMaxRowIndex) {
        hxSpreadSheetRecord(AView, [&] { return std::make_unique<ThxSpreadSheetHistoryMergeCellsCommand>(AView, nullptr, target); });
        AView->MergedCells().Insert(AView->MergedCells().Count(), target);
      }
    }
  }
  if (FPattern) FPattern->CalculateValue(ACell);
}

ThxSpreadSheetAutoFillingCellInfo ThxSpreadSheetAutoFillingRanges::GetCellInfo(ThxSpreadSheetCell* ACell)
{
  ThxSpreadSheetAutoFillingCellInfo info;
  if (!ACell) return info;
  switch (ACell->DataType()) {
    case cdtFormula: info.DataType = afdtFormula; break;
    case cdtDateTime: info.DataType = afdtDateTime; break;
    case cdtCurrency:
    case cdtFloat:
    case cdtInteger: info.DataType = ACell->StyleHandle()->DataFormat()->IsDateTime() ? afdtDateTime : afdtNumeric; break;
    case cdtString: {
      const QString text = ACell->AsString();
      int start = 0;
      while (start < text.size() && text[start].isSpace()) ++start;
      int end = start;
      while (end < text.size() && text[end].isDigit()) ++end;
      if (end > start && (end == text.size() || text[end].isSpace())) {
        info.DataType = afdtTextWithNumbers;
        info.PatternPrefixPart = text.left(start);
        info.PatternSuffixPart = text.mid(end);
        break;
      }
      int last = text.size();
      while (last > 0 && text[last - 1].isSpace()) --last;
      int first = last;
      while (first > 0 && text[first - 1].isDigit()) --first;
      if (first < last) {
        info.DataType = afdtTextWithNumbers;
        info.PatternPrefixPart = text.left(first);
        info.PatternSuffixPart = text.mid(last);
      }
      break;
    }
    default: break;
  }
  return info;
}

std::unique_ptr<ThxSpreadSheetAutoFillingPattern> ThxSpreadSheetAutoFillingRanges::CreatePattern(const TRect& AArea)
{
  const ThxSpreadSheetAutoFillingCellInfo info = GetCellInfo(FView->GetCell(AArea.Top, AArea.Left));
  switch (info.DataType) {
    case afdtTextWithNumbers: return std::make_unique<ThxSpreadSheetAutoFillingPatternNumericInTextSequence>(FView, AArea, FDirection, info);
    case afdtDateTime: return std::make_unique<ThxSpreadSheetAutoFillingPatternDateTimeSequence>(FView, AArea, FDirection);
    case afdtNumeric: return std::make_unique<ThxSpreadSheetAutoFillingPatternNumericSequence>(FView, AArea, FDirection);
    default: return nullptr;
  }
}

void ThxSpreadSheetAutoFillingRanges::Initialize(const TRect& ASourceArea, TkxDirection ADirection)
{
  FSourceArea = ASourceArea;
  FDirection = ADirection;
  FList.clear();
  PopulateRanges();
}

void ThxSpreadSheetAutoFillingRanges::PopulateRanges()
{
  const bool horizontal = IsHorizontal();
  const int firstLine = horizontal ? FSourceArea.Top : FSourceArea.Left;
  const int lastLine = horizontal ? FSourceArea.Bottom : FSourceArea.Right;
  const int from = horizontal ? FSourceArea.Left : FSourceArea.Top;
  const int to = horizontal ? FSourceArea.Right : FSourceArea.Bottom;
  const bool severalLines = lastLine > firstLine;
  for (int line = firstLine; line <= lastLine; ++line) {
    const std::size_t lineStart = FList.size();
    const auto areaOf = [&](int AStart, int AEnd) {
      return horizontal ? TRect(AStart, line, AEnd, line) : TRect(line, AStart, line, AEnd);
    };
    const auto addRange = [&](int AStart, int AEnd) {
      const TRect area = areaOf(AStart, AEnd);
      FList.push_back(std::make_unique<ThxSpreadSheetAutoFillingRange>(area, CreatePattern(area)));
    };
    int runStart = -1, runEnd = -1;
    ThxSpreadSheetAutoFillingCellInfo previous;
    for (int p = from; p <= to;) {
      const int row = horizontal ? line : p;
      const int column = horizontal ? p : line;
      int next = p + 1;
      if (const ThxSpreadSheetMergedCell* merge = FView->MergedCells().FindCell(row, column))
        next = (horizontal ? merge->Area().Right : merge->Area().Bottom) + 1;
      const ThxSpreadSheetAutoFillingCellInfo info = GetCellInfo(FView->GetCell(row, column));
      if (info.DataType == afdtText || info.DataType == afdtFormula) {
        if (runStart >= 0) addRange(runStart, runEnd);
        addRange(p, next - 1);
        runStart = -1;
      } else if (runStart >= 0 && !info.Compare(previous)) {
        // A cell of another kind starts a run of its own.
        addRange(runStart, runEnd);
        runStart = p;
        runEnd = next - 1;
      } else {
        if (runStart < 0) runStart = p;
        runEnd = next - 1;
      }
      previous = info;
      p = next;
    }
    if (runStart >= 0) addRange(runStart, runEnd);
    // Lone numbers are copied, unless the line continues other numbers too.
    const std::size_t made = FList.size() - lineStart;
    for (std::size_t i = lineStart; i < FList.size(); ++i) {
      ThxSpreadSheetAutoFillingRange& range = *FList[i];
      auto* numeric = dynamic_cast<ThxSpreadSheetAutoFillingPatternNumericSequence*>(range.Pattern());
      if (!numeric || numeric->IsLoner()) continue;
      const TRect& a = range.Area();
      const int length = horizontal ? a.Right - a.Left + 1 : a.Bottom - a.Top + 1;
      const ThxSpreadSheetMergedCell* merge = FView->MergedCells().FindCell(a.Top, a.Left);
      const bool oneCell = length == 1 || (merge && (horizontal ? merge->Area().Right >= a.Right : merge->Area().Bottom >= a.Bottom) &&
                                           (horizontal ? merge->Area().Left <= a.Left : merge->Area().Top <= a.Top));
      if (!oneCell) continue;
      bool lone;
      if (!severalLines) {
        lone = made == 1;
      } else {
        lone = true;
        for (std::size_t j = lineStart; j < FList.size(); ++j) {
          auto* other = dynamic_cast<ThxSpreadSheetAutoFillingPatternNumericSequence*>(FList[j]->Pattern());
          if (j != i && other && !other->IsLoner()) lone = false;
        }
      }
      if (lone) range.DropPattern();
    }
  }
}

TPoint ThxSpreadSheetAutoFillingRanges::GetPatternPosition(const ThxSpreadSheetCell* ACell) const
{
  const qint64 width = qint64(FSourceArea.Right) - FSourceArea.Left + 1;
  const qint64 height = qint64(FSourceArea.Bottom) - FSourceArea.Top + 1;
  return TPoint(int(FSourceArea.Left + Mod(qint64(ACell->ColumnIndex()) - FSourceArea.Left, width)),
                int(FSourceArea.Top + Mod(qint64(ACell->RowIndex()) - FSourceArea.Top, height)));
}

void ThxSpreadSheetAutoFillingRanges::ApplyTo(ThxSpreadSheetCell* ACell)
{
  const TPoint position = GetPatternPosition(ACell);
  for (const auto& range : FList)
    if (hxSpreadSheetAreaContainsCell(range->Area(), position.Y, position.X)) {
      range->ApplyTo(FView, ACell, position);
      return;
    }
}

// ---------------------------------------------------------------------------------------------
// The fill commands

ThxSpreadSheetTableViewAutoFillingHelper::ThxSpreadSheetTableViewAutoFillingHelper(ThxSpreadSheetTableView* AView)
  : ThxSpreadSheetCustomTableViewHelper(AView, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryAutoFillAction>())
{
}

void ThxSpreadSheetTableViewAutoFillingHelper::Fill(const TRect& ASourceArea, TkxDirection ADirection, int ACount)
{
  TRect source;
  hxSpreadSheetNormalizeArea(ASourceArea, source);
  const TRect used = FView->Dimensions();
  source.Right = std::min(source.Right, used.Right);
  source.Bottom = std::min(source.Bottom, used.Bottom);
  if (ADirection == dirNone || ACount <= 0 || !hxSpreadSheetIsValidArea(source)) return;
  TRect target = source;
  switch (ADirection) {
    case dirLeft: target.Right = source.Left - 1; target.Left = source.Left - ACount; break;
    case dirRight: target.Left = source.Right + 1; target.Right = int(std::min<qint64>(qint64(source.Right) + ACount, hxSpreadSheetMaxColumnIndex)); break;
    case dirUp: target.Bottom = source.Top - 1; target.Top = source.Top - ACount; break;
    case dirDown: target.Top = source.Bottom + 1; target.Bottom = int(std::min<qint64>(qint64(source.Bottom) + ACount, hxSpreadSheetMaxRowIndex)); break;
    default: break;
  }
  target.Left = std::max(target.Left, 0);
  target.Top = std::max(target.Top, 0);
  if (!hxSpreadSheetIsValidArea(target)) return;
  FView->CheckCanModifyDataInArea(cmmClear, target);
  ThxSpreadSheetAutoFillingRanges ranges(FView);
  ranges.Initialize(source, ADirection);
  const bool horizontal = ADirection == dirLeft || ADirection == dirRight;
  const bool away = ADirection == dirRight || ADirection == dirDown;
  const int outerFrom = horizontal ? (away ? target.Left : target.Right) : (away ? target.Top : target.Bottom);
  const int outerTo = horizontal ? (away ? target.Right : target.Left) : (away ? target.Bottom : target.Top);
  const int step = away ? 1 : -1;
  for (int outer = outerFrom;; outer += step) {
    const int innerFrom = horizontal ? target.Top : target.Left;
    const int innerTo = horizontal ? target.Bottom : target.Right;
    for (int inner = innerFrom; inner <= innerTo; ++inner) {
      const int row = horizontal ? inner : outer;
      const int column = horizontal ? outer : inner;
      hxSpreadSheetRecordCellChange(FView, row, column);
      ranges.ApplyTo(FView->CreateCell(row, column));
    }
    if (outer == outerTo) break;
  }
  FView->Pack();
  FView->AddChanges({sscData, sscStyle, sscModified});
}

ThxSpreadSheetTableViewFillCellsHelper::ThxSpreadSheetTableViewFillCellsHelper(ThxSpreadSheetTableView* AView)
  : ThxSpreadSheetCustomTableViewHelper(AView, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryFillCellsAction>())
{
}

void ThxSpreadSheetTableViewFillCellsHelper::FillCells(bool AToDown)
{
  const std::vector<TRect> areas = FView->Selection().ToRectList();
  for (const TRect& area : areas) FView->CheckCanModifyDataInArea(cmmClear, area);
  const int focusedRow = FView->Selection().FocusedRow();
  const int focusedColumn = FView->Selection().FocusedColumn();
  for (const TRect& area : areas) FillCells(area, AToDown);
  ThxSpreadSheetTableViewSelection& selection = FView->Selection();
  selection.BeginUpdate();
  selection.Clear();
  for (std::size_t i = 0; i < areas.size(); ++i)
    selection.Add(areas[i], i == 0 ? Qt::KeyboardModifiers() : Qt::ControlModifier, i + 1 == areas.size() ? focusedRow : -1,
                  i + 1 == areas.size() ? focusedColumn : -1);
  selection.EndUpdate();
}

void ThxSpreadSheetTableViewFillCellsHelper::FillCells(const TRect& AArea, bool AToDown)
{
  TRect area;
  hxSpreadSheetNormalizeArea(AArea, area);
  TRect source, target;
  if (AToDown) {
    if (area.Top == area.Bottom) {
      source = TRect(area.Left, area.Top - 1, area.Right, area.Top - 1);
      target = area;
    } else {
      source = TRect(area.Left, area.Top, area.Right, area.Top);
      target = TRect(area.Left, area.Top + 1, area.Right, area.Bottom);
    }
  } else if (area.Left == area.Right) {
    source = TRect(area.Left - 1, area.Top, area.Left - 1, area.Bottom);
    target = area;
  } else {
    source = TRect(area.Left, area.Top, area.Left, area.Bottom);
    target = TRect(area.Left + 1, area.Top, area.Right, area.Bottom);
  }
  if (!hxSpreadSheetIsValidArea(source) || !hxSpreadSheetIsValidArea(target)) return;
  FView->CheckCanModifyDataInArea(cmmClear, target);
  const auto data = ThxSpreadSheetBinaryClipboardFormatData::Build(FView, source, ccmCopy);
  std::vector<ThxSpreadSheetMergedCell*> merges;
  FView->MergedCells().Extract(target, merges);
  for (auto it = merges.rbegin(); it != merges.rend(); ++it) {
    if (!hxSpreadSheetAreaContainsArea(target, (*it)->Area())) continue;
    hxSpreadSheetRecord(FView, [&] { return std::make_unique<ThxSpreadSheetHistoryMergeCellsCommand>(FView, *it, hxSpreadSheetInvalidArea()); });
    FView->MergedCells().Delete(*it);
  }
  FView->ClearCells(target, ThxSpreadSheetTableViewClearCellsOptions{ccoValues, ccoHyperlinks, ccoComments, ccoStyles});
  const ThxSpreadSheetClipboardPasteOptions options = hxSpreadSheetStandardPasteOptions();
  // One copy along the whole target: the copied line tiles it.
  data->PasteTiles(FView, target, TPoint(source.Right - source.Left + 1, source.Bottom - source.Top + 1), options);
}
