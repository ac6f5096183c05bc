/*
 * Works out how many pixels a cell's text needs and keeps the measuring object the rest of the
 * program asks. MeasureSize takes the cell's box, subtracts margins, icon, indent and bottom
 * border, and hands the remaining rectangle to CalculateSize, which gets the font from FontOf and
 * the rows from LayoutRows. Both size methods are virtual, so an installed object can replace one
 * step and keep the other. The object in force is a plain pointer without ownership, so it has to
 * outlive its installation.
 */
#include "spreadsheet/core/model/cells/spreadsheet_text_service.h"

#include "platform/core/text_breaks.h"

#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_patterns.h"

#include <algorithm>

namespace {

const ThxSpreadSheetTextService GBaseTextService;
const ThxSpreadSheetTextService* GTextService = &GBaseTextService;

}  // namespace

const ThxSpreadSheetTextService& hxSpreadSheetTextService() { return *GTextService; }

const ThxSpreadSheetTextService& hxSpreadSheetTextServiceBase() { return GBaseTextService; }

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
    // Piece by piece where the line may break (after a word's blanks, beside an ideograph); a row
    // is measured and kept without the blanks it ends with.
    const auto trimmed = [](QString AText) {
      while (AText.endsWith(u' ')) AText.chop(1);
      return AText;
    };
    const auto fits = [&](const QString& AText) { return AMetrics.TextWidth(AFont, trimmed(AText)) <= AWidth; };
    // A piece wider than a whole row (a long word, an address) breaks between characters.
    for (const QString& row : hxTextWrapRows(line, fits, AWidth > 0)) rows << trimmed(row);
  }
  return rows;
}

void ThxSpreadSheetTextService::CalculateSize(const hxFontMetrics& AMetrics, const ThxSpreadSheetTextMeasureCell& ACell,
                                              const TRect& ABounds, bool AIsMerged, int* AWidth, int* AHeight) const
{
  // A height asked for alone in a merged area is counted from the text's own line breaks, without
  // wrapping, whatever MultiLine says.
  const bool onlyMergedHeight = AIsMerged && AHeight && !AWidth;
  const bool wordBreak = ACell.MultiLine && !onlyMergedHeight;
  const hxFontDescription font = FontOf(ACell.Style);
  const int rowHeight = std::max(1, AMetrics.Height(font));
  const int fitRows = std::max(1, (ABounds.Bottom - ABounds.Top) / rowHeight);
  const QStringList rows = LayoutRows(AMetrics, font, ACell.DisplayText, ABounds.Right - ABounds.Left, wordBreak);
  if (AHeight) *AHeight = int(rows.size()) * rowHeight;
  if (AWidth) {
    int width = 0;
    // Rows that fall below the bounds do not widen the result: with 30 pixels of height and 14 per
    // row, fitRows is 2 and a long third row is ignored.
    const int count = std::min<int>(int(rows.size()), rows.size() > fitRows ? fitRows : int(rows.size()));
    for (int i = 0; i < count; ++i) width = std::max(width, AMetrics.TextWidth(font, rows[i]));
    *AWidth = width + 2;
  }
}

void ThxSpreadSheetTextService::MeasureSize(const hxFontMetrics& AMetrics, const ThxSpreadSheetTextMeasureCell& ACell,
                                            int* AWidth, int* AHeight) const
{
  // Both results are zeroed before the early returns, so a merged cell that does not decide the
  // size asked for reports 0.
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
  // One pixel is kept however large the indent, so the wrapping test AWidth > 0 in LayoutRows
  // still holds. With Width 85, no icon and no indent the text runs from 3 to 83, which is 80
  // pixels.
  content.Right = std::max(content.Right - indent, content.Left + 1);
  int width = 0;
  int height = 0;
  CalculateSize(AMetrics, ACell, content, ACell.IsMerged, AWidth ? &width : nullptr, AHeight ? &height : nullptr);
  if (AHeight) *AHeight = height + top + bottomBorder;
  if (AWidth) *AWidth = hasText ? width + left + right + indent : 0;
}
