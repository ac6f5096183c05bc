#include "printing/spreadsheet/ps_spreadsheet_document_link.h"

#include "printing/ps_texts.h"

#include "platform/core/hx_exception.h"
#include "platform/core/font_metrics.h"
#include "platform/core/user_account.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <QSysInfo>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {

// The printing system's placeholders and the sheet's codes they stand for.
struct TPlaceholder {
  const char* Name;
  const char* Macro;  // nullptr: the text is the system's (user or machine name)
};
const TPlaceholder Placeholders[] = {
  {"[Date & Time Printed]", "&D &T"}, {"[Date Printed]", "&D"},    {"[Time Printed]", "&T"},
  {"[Page # of Pages #]", "&P of &N"}, {"[Page #]", "&P"},         {"[Total Pages]", "&N"},
  {"[User Name]", nullptr},            {"[Machine Name]", nullptr},
};

QString TrimmedRight(const QString& AText)
{
  qsizetype end = AText.size();
  while (end > 0 && AText[end - 1].isSpace()) --end;
  return AText.left(end);
}

int ToThousandths(double AInches) { return int(std::lround(AInches * 1000)); }

ThxPageTitleParts Parts(const ThxSpreadSheetTableViewOptionsPrintHeaderFooterText& AText, const ThxSpreadSheetMacroConverter& AConverter)
{
  return {AConverter.ToPlaceholders(AText.LeftSection()), AConverter.ToPlaceholders(AText.CenterSection()),
          AConverter.ToPlaceholders(AText.RightSection())};
}

void StoreParts(ThxSpreadSheetTableViewOptionsPrintHeaderFooterText& AText, const ThxPageTitleParts& AParts,
                const ThxSpreadSheetMacroConverter& AConverter)
{
  const QString parts[3] = {AParts.LeftTitle, AParts.CenterTitle, AParts.RightTitle};
  for (int i = 0; i < 3; ++i) {
    const QString value = AConverter.ToMacros(parts[i], AText.Values(i));
    // A sheet text counts as set when any of its parts holds text.
    if (value != AText.Values(i) && (AText.Assigned() || !value.isEmpty())) AText.SetValues(i, value);
  }
}

}  // namespace

// --- Macro converter

QString ThxSpreadSheetMacroConverter::EvalDate() const { return QStringLiteral("[Date Printed]"); }
QString ThxSpreadSheetMacroConverter::EvalTime() const { return QStringLiteral("[Time Printed]"); }
QString ThxSpreadSheetMacroConverter::EvalPageNumber() const { return QStringLiteral("[Page #]"); }
QString ThxSpreadSheetMacroConverter::EvalPageCount() const { return QStringLiteral("[Total Pages]"); }

QString ThxSpreadSheetMacroConverter::ToMacros(const QString& AText, const QString& AOldText) const
{
  if (TrimmedRight(AText) == TrimmedRight(ToPlaceholders(AOldText))) return AOldText;
  QString result;
  for (qsizetype i = 0; i < AText.size();) {
    bool replaced = false;
    for (const TPlaceholder& placeholder : Placeholders) {
      const QLatin1String name(placeholder.Name);
      if (!QStringView(AText).mid(i).startsWith(name)) continue;
      if (placeholder.Macro)
        result += QLatin1String(placeholder.Macro);
      else if (name == QLatin1String("[User Name]"))
        result += hxUserDisplayName().replace(QLatin1Char('&'), QLatin1String("&&"));
      else
        result += QSysInfo::machineHostName().replace(QLatin1Char('&'), QLatin1String("&&"));
      i += name.size();
      replaced = true;
      break;
    }
    if (replaced) continue;
    result += AText[i] == QLatin1Char('&') ? QStringLiteral("&&") : QString(AText[i]);
    ++i;
  }
  return result;
}

// --- Link

ThxSpreadSheetDocumentBasedReportLink::ThxSpreadSheetDocumentBasedReportLink() = default;

ThxSpreadSheetDocumentBasedReportLink::~ThxSpreadSheetDocumentBasedReportLink()
{
  if (FListenedSpreadSheet) FListenedSpreadSheet->RemoveListener(this);
}

void ThxSpreadSheetDocumentBasedReportLink::SetComponent(void* AComponent, const QString& AName)
{
  if (FListenedSpreadSheet) FListenedSpreadSheet->RemoveListener(this);
  FListenedSpreadSheet = nullptr;
  ThxSpreadSheetAbstractReportLink::SetComponent(AComponent, AName);
  FListenedSpreadSheet = SpreadSheet();
  if (FListenedSpreadSheet) FListenedSpreadSheet->AddListener(this);
}

void ThxSpreadSheetDocumentBasedReportLink::SpreadSheetDestroying(ThxCustomSpreadSheet* ASender)
{
  if (ASender == FListenedSpreadSheet) SetComponent(nullptr, ComponentName());
}

void ThxSpreadSheetDocumentBasedReportLink::OptionsPrintChanged(ThxSpreadSheetCustomView* ASender)
{
  if (ASender && ASender == Sheet()) SheetOptionsToPrinterPage();
}

int ThxSpreadSheetDocumentBasedReportLink::StartPageIndex() const
{
  const ThxSpreadSheetTableView* sheet = Sheet();
  return sheet ? std::max<int>(int(std::min<quint32>(sheet->OptionsPrint().Page().FirstPageNumber(), INT_MAX)), 1) : 1;
}

void ThxSpreadSheetDocumentBasedReportLink::SetStartPageIndex(int AValue)
{
  if (ThxSpreadSheetTableView* sheet = Sheet()) sheet->OptionsPrint().Page().SetFirstPageNumber(quint32(std::max(AValue, 0)));
  ThxSpreadSheetAbstractReportLink::SetStartPageIndex(StartPageIndex());
}

ThxSpreadSheetDocumentBasedReportLink::TPageScale ThxSpreadSheetDocumentBasedReportLink::PageScale() const
{
  const ThxPrinterPage& page = PrinterPage();
  return {page.ScaleMode, page.ScaleFactor, page.FitToPagesHorizontally, page.FitToPagesVertically};
}

void ThxSpreadSheetDocumentBasedReportLink::PrinterPageChanged()
{
  PrinterPageToSheetOptions();
  if (PageScale() != FBuiltScale) LinkModified(true);
}

bool ThxSpreadSheetDocumentBasedReportLink::Draft() const
{
  const ThxSpreadSheetTableView* sheet = Sheet();
  return sheet && sheet->OptionsPrint().Printing().ActualDraft();
}

bool ThxSpreadSheetDocumentBasedReportLink::HasSelectedArea() const
{
  const ThxSpreadSheetTableView* sheet = Sheet();
  return sheet && sheet->OptionsPrint().Source().Area().Assigned();
}

bool ThxSpreadSheetDocumentBasedReportLink::GetShowGridLines() const
{
  const ThxSpreadSheetTableView* sheet = Sheet();
  return sheet && sheet->OptionsPrint().Source().ActualGridLines() && !Draft();
}

bool ThxSpreadSheetDocumentBasedReportLink::GetShowHeadings() const
{
  const ThxSpreadSheetTableView* sheet = Sheet();
  return sheet && sheet->OptionsPrint().Source().ActualHeaders();
}

bool ThxSpreadSheetDocumentBasedReportLink::GetBlackAndWhite() const
{
  const ThxSpreadSheetTableView* sheet = Sheet();
  return sheet && sheet->OptionsPrint().Printing().ActualBlackAndWhite();
}

bool ThxSpreadSheetDocumentBasedReportLink::GetSuppressSourceFormats() const { return GetBlackAndWhite() || Draft(); }

TColor ThxSpreadSheetDocumentBasedReportLink::GetSourceCellColor(int ACol, int ARow) const
{
  if (GetSuppressSourceFormats() && !IsFixed(ACol, ARow)) return clWindow;
  return ThxSpreadSheetAbstractReportLink::GetSourceCellColor(ACol, ARow);
}

TColor ThxSpreadSheetDocumentBasedReportLink::GetSourceCellContentBkColor(int ACol, int ARow) const
{
  if (GetSuppressSourceFormats() && !IsFixed(ACol, ARow)) return clWindow;
  return ThxSpreadSheetAbstractReportLink::GetSourceCellContentBkColor(ACol, ARow);
}

int ThxSpreadSheetDocumentBasedReportLink::GetSourceColWidth(int ACol) const
{
  if (ACol > 0 && HasSelectedArea()) {
    const bool inArea = ACol >= FPrintArea.Left && ACol <= FPrintArea.Right;
    const bool repeated = FColumnsToRepeatArea != TRect() && ACol >= FColumnsToRepeatArea.Left && ACol <= FColumnsToRepeatArea.Right;
    if (!inArea && !repeated) return 0;
  }
  return ThxSpreadSheetAbstractReportLink::GetSourceColWidth(ACol);
}

int ThxSpreadSheetDocumentBasedReportLink::GetSourceRowHeight(int ARow) const
{
  if (ARow > 0 && HasSelectedArea()) {
    const bool inArea = ARow >= FPrintArea.Top && ARow <= FPrintArea.Bottom;
    const bool repeated = FRowsToRepeatArea != TRect() && ARow >= FRowsToRepeatArea.Top && ARow <= FRowsToRepeatArea.Bottom;
    if (!inArea && !repeated) return 0;
  }
  return ThxSpreadSheetAbstractReportLink::GetSourceRowHeight(ARow);
}

QString ThxSpreadSheetDocumentBasedReportLink::GetCellDisplayText(ThxSpreadSheetCell& ACell) const
{
  if (ACell.DisplayValueDataType() == cdtError) {
    switch (Sheet()->OptionsPrint().Source().ActualErrorIndication()) {
    case pseiBlank: return QString();
    case pseiDash: return QStringLiteral("--");
    case pseiNA: return QStringLiteral("#N/A");
    default: break;
    }
  }
  return ThxSpreadSheetAbstractReportLink::GetCellDisplayText(ACell);
}

bool ThxSpreadSheetDocumentBasedReportLink::CanPrintContainer(ThxSpreadSheetContainer& AContainer) const
{
  if (!ThxSpreadSheetAbstractReportLink::CanPrintContainer(AContainer) || Draft()) return false;
  if (dynamic_cast<ThxSpreadSheetCommentContainer*>(&AContainer))
    return Sheet()->OptionsPrint().Source().CellComments() == psccAsDisplayed;
  return true;
}

void ThxSpreadSheetDocumentBasedReportLink::CalculateAreas()
{
  const ThxSpreadSheetTableView* sheet = Sheet();
  const ThxSpreadSheetTableViewOptionsPrintSource& source = sheet->OptionsPrint().Source();
  auto normal = [](const TRect& R) {
    return TRect(std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right), std::max(R.Top, R.Bottom));
  };
  if (source.Area().Assigned()) {
    TRect area = normal(source.Area().Rect());
    // Whole rows end at the last used column, whole columns at the last used row.
    if (area.Left <= 0 && area.Right >= hxSpreadSheetMaxColumnIndex) area.Right = std::max(area.Left, UsedColumnCount() - 1);
    if (area.Top <= 0 && area.Bottom >= hxSpreadSheetMaxRowIndex) area.Bottom = std::max(area.Top, UsedRowCount() - 1);
    FPrintArea = area.Offset(1, 1);
  } else {
    FPrintArea = TRect(1, 1, UsedColumnCount(), UsedRowCount());
  }
  FSelectionRect = FPrintArea;
  FRowsToRepeatArea = FColumnsToRepeatArea = TRect();
  if (source.RowsToRepeat().Assigned()) {
    FRowsToRepeatArea = normal(source.RowsToRepeat().Rect()).Offset(1, 1);
    FSelectionRect.Top = std::min(FSelectionRect.Top, FRowsToRepeatArea.Top);
    FSelectionRect.Bottom = std::max(FSelectionRect.Bottom, FRowsToRepeatArea.Bottom);
  }
  if (source.ColumnsToRepeat().Assigned()) {
    FColumnsToRepeatArea = normal(source.ColumnsToRepeat().Rect()).Offset(1, 1);
    FSelectionRect.Left = std::min(FSelectionRect.Left, FColumnsToRepeatArea.Left);
    FSelectionRect.Right = std::max(FSelectionRect.Right, FColumnsToRepeatArea.Right);
  }
}

void ThxSpreadSheetDocumentBasedReportLink::PrepareConstruct(ThxReportCells& AReportCells)
{
  FixedTransparent = true;
  SpreadSheet()->CellStyles().DefaultStyle()->Font()->AssignToFont(FixedFont);
  if (FixedFont.Color == clDefault) FixedFont.Color = clWindowText;
  DrawMode = gdmBorrowSource;
  ThxSpreadSheetAbstractReportLink::PrepareConstruct(AReportCells);
}

void ThxSpreadSheetDocumentBasedReportLink::ConstructReport(ThxReportCells& AReportCells)
{
  if (!Sheet()) throw EhxException(GetActivationErrorText());
  SheetOptionsToPrinterPage();
  FBuiltScale = PageScale();
  CalculateAreas();
  HardHorzDelimiters.clear();
  HardVertDelimiters.clear();
  ThxSpreadSheetAbstractReportLink::ConstructReport(AReportCells);
  if (AbortBuilding) return;
  FGridAdapterCells = &AReportCells;
  SetRepeatedParts(AReportCells);
  AddPageBreaks();
  AddCommentsAtEnd(AReportCells);
  FGridAdapterCells = nullptr;
}

void ThxSpreadSheetDocumentBasedReportLink::SetRepeatedParts(ThxReportCells& AReportCells)
{
  // The rows between the repeated ones and the print area take no room, so repeated rows above the
  // area lead the body; repeated rows inside the area print in place and again on the pages below.
  if (FRowsToRepeatArea != TRect()) {
    const auto first = std::lower_bound(FBodyGridRows.begin(), FBodyGridRows.end(), FRowsToRepeatArea.Top);
    const auto end = std::upper_bound(FBodyGridRows.begin(), FBodyGridRows.end(), FRowsToRepeatArea.Bottom);
    if (first < end) {
      const ThxReportCell& body = AReportCells.Cells();
      AReportCells.RepeatedRowsTop = body.Cells(int(first - FBodyGridRows.begin()))->BoundsRect.Top;
      AReportCells.RepeatedRowsHeight = body.Cells(int(end - FBodyGridRows.begin()) - 1)->BoundsRect.Bottom - AReportCells.RepeatedRowsTop;
    }
  }
  // Columns likewise: left of the area they follow the headings, inside it they print in place and
  // again on the pages to the right.
  if (FColumnsToRepeatArea != TRect()) {
    const auto first = std::lower_bound(FColumns.begin(), FColumns.end(), FColumnsToRepeatArea.Left);
    const auto end = std::upper_bound(FColumns.begin(), FColumns.end(), FColumnsToRepeatArea.Right);
    if (first < end) {
      AReportCells.RepeatedColumnsLeft = FColumnOffsets[size_t(first - FColumns.begin())];
      AReportCells.RepeatedColumnsWidth = FColumnOffsets[size_t(end - FColumns.begin())] - AReportCells.RepeatedColumnsLeft;
    }
  }
}

void ThxSpreadSheetDocumentBasedReportLink::AddCommentsAtEnd(ThxReportCells& AReportCells)
{
  ThxSpreadSheetTableView* sheet = Sheet();
  if (sheet->OptionsPrint().Source().CellComments() != psccAtEnd) return;
  std::vector<ThxSpreadSheetCommentContainer*> comments;
  for (int i = 0; i < sheet->Containers().Count(); ++i)
    if (auto* comment = dynamic_cast<ThxSpreadSheetCommentContainer*>(sheet->Containers().Item(i)))
      if (comment->Cell()) comments.push_back(comment);
  if (comments.empty()) return;
  std::stable_sort(comments.begin(), comments.end(), [](const ThxSpreadSheetCommentContainer* A, const ThxSpreadSheetCommentContainer* B) {
    return std::pair(A->Cell()->RowIndex(), A->Cell()->ColumnIndex()) < std::pair(B->Cell()->RowIndex(), B->Cell()->ColumnIndex());
  });
  // The labels in the control's default cell font made bold, the values in it as it is.
  ThxCanvasFont font;
  SpreadSheet()->CellStyles().DefaultStyle()->Font()->AssignToFont(font);
  font.PixelsPerInch = 96;
  if (font.Color == clDefault) font.Color = clWindowText;
  ThxCanvasFont bold = font;
  bold.Style += TFontStyles{fsBold};
  const int fontIndex = AReportCells.FontPool().Add(font), boldIndex = AReportCells.FontPool().Add(bold);
  const hxFontMetrics& metrics = hxGetFontMetrics();
  const QString cellLabel = hxCoreLoadLocalizedResString(shxCell), commentLabel = hxCoreLoadLocalizedResString(shxComment);
  const int labelWidth = std::max(metrics.TextWidth(bold.Description(), cellLabel), metrics.TextWidth(bold.Description(), commentLabel)) +
                         2 * hxPSTextOffset + 2;
  // As wide as the report, and at least as the page's content at full size.
  const int width = std::max({AReportCells.Width(), PrinterPage().ContentRectInUnits().Width(), labelWidth + 100});
  if (AReportCells.ColumnOffsets.empty() || AReportCells.ColumnOffsets.back() < width) AReportCells.ColumnOffsets.push_back(width);
  const int textWidth = width - labelWidth - 2 * hxPSTextOffset;
  const TkxTextParams params = hxCalculateTextParams(hxTextFormat::WordBreak | hxTextFormat::ExpandTabs, metrics.Height(font.Description()));
  const hxTextMeasurer measurer(font.Description());
  ThxReportCell& body = AReportCells.Cells();
  const int top = AReportCells.Height();
  int y = top;
  auto addRow = [&](const QString& ALabel, const QString& AText) {
    TkxTextRows rows;
    hxMakeTextRows(AText, textWidth, params, measurer, 0, rows);
    const int height = std::max<int>(1, int(rows.size())) * measurer.LineHeight() + 2 * hxPSTextOffset;
    ThxReportCell* row = body.AddCell();
    row->BoundsRect = TRect(0, y, width, y + height);
    row->Transparent = true;
    row->CellSides = {};
    const std::pair<TRect, const QString*> parts[] = {{TRect(0, 0, labelWidth, height), &ALabel},
                                                      {TRect(labelWidth, 0, width, height), &AText}};
    for (const auto& [bounds, text] : parts) {
      auto* item = row->AddDataItem<ThxReportCellString>();
      item->BoundsRect = bounds;
      item->Text = *text;
      item->Transparent = true;
      item->CellSides = {};
      item->Multiline = true;
      item->TextAlignY = taTop;
      item->TextAlignX = text == &ALabel ? taRight : taLeft;
      item->FontIndex = text == &ALabel ? boldIndex : fontIndex;
    }
    y += height;
  };
  for (ThxSpreadSheetCommentContainer* comment : comments) {
    addRow(cellLabel, comment->Cell()->GetReference());
    addRow(commentLabel, comment->TextBox().TextAsString());
  }
  // The comments start a page of their own, which repeats neither rows nor columns.
  AReportCells.TrailingPartTop = top;
  if (top > 0) HardHorzDelimiters.push_back(top);
}

void ThxSpreadSheetDocumentBasedReportLink::AddPageBreaks()
{
  if (PrinterPage().ScaleMode == smFit) return;
  const ThxSpreadSheetTableViewOptionsPrintPagination& pagination = Sheet()->OptionsPrint().Pagination();
  // A break after sheet row b ends the page above grid row b + 1 (column breaks likewise).
  for (quint32 b : pagination.RowPageBreaks()) {
    const int row = int(b) + 1;
    if (row <= FPrintArea.Top || row > FPrintArea.Bottom) continue;
    const auto it = std::lower_bound(FBodyGridRows.begin(), FBodyGridRows.end(), row);
    if (it != FBodyGridRows.end() && *it == row)
      HardHorzDelimiters.push_back(FGridAdapterCells->Cells().Cells(int(it - FBodyGridRows.begin()))->BoundsRect.Top);
  }
  for (quint32 b : pagination.ColumnPageBreaks()) {
    const int col = int(b) + 1;
    if (col <= FPrintArea.Left || col > FPrintArea.Right) continue;
    const auto it = std::lower_bound(FColumns.begin(), FColumns.end(), col);
    if (it != FColumns.end() && *it == col) HardVertDelimiters.push_back(FColumnOffsets[size_t(it - FColumns.begin())]);
  }
  std::sort(HardHorzDelimiters.begin(), HardHorzDelimiters.end());
  std::sort(HardVertDelimiters.begin(), HardVertDelimiters.end());
}

void ThxSpreadSheetDocumentBasedReportLink::SheetOptionsToPrinterPage()
{
  ThxSpreadSheetTableView* sheet = Sheet();
  if (!sheet || FIsPrintOptionsLocked) return;
  FIsPrintOptionsLocked = true;
  const ThxSpreadSheetTableViewOptionsPrint& options = sheet->OptionsPrint();
  ThxPrinterPage& page = PrinterPage();
  page.GrayShading = options.Printing().ActualBlackAndWhite();
  page.PageOrder = options.Printing().PageOrder() == opppOverThenDown ? poOverThenDown : poDownThenOver;
  page.Orientation = options.Page().Orientation() == oppoLandscape ? poLandscape : poPortrait;
  page.CenterOnPageH = options.Printing().ActualHorizontalCentered();
  page.CenterOnPageV = options.Printing().ActualVerticalCentered();
  switch (options.Page().ScaleMode()) {
  case oppsmAdjustToScale:
    page.ScaleMode = smAdjust;
    page.ScaleFactor = std::clamp(options.Page().Scale(), 10, 400);
    break;
  case oppsmFitToPage:
    page.ScaleMode = smFit;
    page.FitToPagesHorizontally = int(options.Page().FitToWidth());
    page.FitToPagesVertically = int(options.Page().FitToHeight());
    break;
  default: break;
  }
  const ThxSpreadSheetTableViewOptionsPrintPageMargins& margins = options.Page().Margins();
  if (margins.Assigned()) {
    page.MarginLeft = ToThousandths(margins.Left());
    page.MarginTop = ToThousandths(margins.Top());
    page.MarginRight = ToThousandths(margins.Right());
    page.MarginBottom = ToThousandths(margins.Bottom());
    page.HeaderDistance = ToThousandths(margins.Header());
    page.FooterDistance = ToThousandths(margins.Footer());
  }
  const ThxSpreadSheetTableViewOptionsPrintPagePaper& paper = options.Page().Paper();
  if (!paper.Assigned()) {
    page.PaperId = ThxPrinterPage().PaperId;
  } else if (paper.SizeID() != 0 && paper.SizeID() != ThxSpreadSheetTableViewOptionsPrintPagePaper::CustomSizeID) {
    page.PaperId = paper.SizeID();
  } else {
    page.PaperId = DMPAPER_USER;
    page.CustomPaperSize = QSize(ToThousandths(paper.CustomSize().x()), ToThousandths(paper.CustomSize().y()));
  }
  const ThxSpreadSheetMacroConverter converter(sheet->Caption());
  const ThxSpreadSheetTableViewOptionsPrintHeaderFooter& headerFooter = options.HeaderFooter();
  for (auto [parts, text] : {std::pair{&page.PageHeader, &headerFooter.CommonHeader()}, std::pair{&page.PageFooter, &headerFooter.CommonFooter()}}) {
    *parts = Parts(*text, converter);
    parts->AlignWithMargins = headerFooter.ActualAlignWithMargins();
    parts->ScaleWithDocument = headerFooter.ActualScaleWithDocument();
  }
  FIsPrintOptionsLocked = false;
  LinkModified(true);
}

void ThxSpreadSheetDocumentBasedReportLink::PrinterPageToSheetOptions()
{
  ThxSpreadSheetTableView* sheet = Sheet();
  if (!sheet || FIsPrintOptionsLocked) return;
  FIsPrintOptionsLocked = true;
  ThxSpreadSheetTableViewOptionsPrint& options = sheet->OptionsPrint();
  // One change for the sheet, which it tells its listeners (this link too, which is locked now).
  options.BeginUpdate();
  const ThxPrinterPage& page = PrinterPage();
  options.Page().SetOrientation(page.Orientation == poLandscape ? oppoLandscape : oppoPortrait);
  options.Page().SetFitToHeight(quint32(std::max(page.FitToPagesVertically, 0)));
  options.Page().SetFitToWidth(quint32(std::max(page.FitToPagesHorizontally, 0)));
  options.Page().SetScale(page.ScaleFactor);
  options.Page().SetScaleMode(page.ScaleMode == smAdjust ? oppsmAdjustToScale : oppsmFitToPage);
  options.Printing().SetPageOrder(page.PageOrder == poOverThenDown ? opppOverThenDown : opppDownThenOver);
  options.Printing().SetBlackAndWhite(page.GrayShading ? bTrue : bFalse);
  options.Printing().SetHorizontalCentered(page.CenterOnPageH ? bTrue : bFalse);
  options.Printing().SetVerticalCentered(page.CenterOnPageV ? bTrue : bFalse);
  if (page.PaperId == DMPAPER_USER)
    options.Page().Paper().SetCustomSize(QPointF(page.CustomPaperSize.width() / 1000.0, page.CustomPaperSize.height() / 1000.0));
  else
    options.Page().Paper().SetSizeID(page.PaperId);
  ThxSpreadSheetTableViewOptionsPrintPageMargins& margins = options.Page().Margins();
  margins.SetLeft(page.MarginLeft / 1000.0);
  margins.SetTop(page.MarginTop / 1000.0);
  margins.SetRight(page.MarginRight / 1000.0);
  margins.SetBottom(page.MarginBottom / 1000.0);
  margins.SetHeader(page.HeaderDistance / 1000.0);
  margins.SetFooter(page.FooterDistance / 1000.0);
  // The first-page and even-page texts stay as the sheet has them.
  const ThxSpreadSheetMacroConverter converter(sheet->Caption());
  StoreParts(options.HeaderFooter().CommonHeader(), page.PageHeader, converter);
  StoreParts(options.HeaderFooter().CommonFooter(), page.PageFooter, converter);
  // The header's layout settings; a sheet's default stays when it already means the page's value.
  ThxSpreadSheetTableViewOptionsPrintHeaderFooter& headerFooter = options.HeaderFooter();
  if (page.PageHeader.AlignWithMargins != headerFooter.ActualAlignWithMargins())
    headerFooter.SetAlignWithMargins(page.PageHeader.AlignWithMargins ? bTrue : bFalse);
  if (page.PageHeader.ScaleWithDocument != headerFooter.ActualScaleWithDocument())
    headerFooter.SetScaleWithDocument(page.PageHeader.ScaleWithDocument ? bTrue : bFalse);
  options.EndUpdate();
  FIsPrintOptionsLocked = false;
}
