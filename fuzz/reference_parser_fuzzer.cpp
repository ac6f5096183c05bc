// Feeds UTF-8 text through the A1 and R1C1 reference scanners at every start position, and every
// reference that reads back through the writer: the written text must read as the same reference,
// and no A1 index may lie outside the sheet.
#include "spreadsheet/foundation/spreadsheet_references.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool ACondition)
{
  if (!ACondition) std::abort();
}

bool InSheet(ThxSpreadSheetReference APart, int ALastIndex)
{
  return APart.IsAllItems() || (APart.Offset() >= 0 && APart.Offset() <= ALastIndex);
}

void RoundTrip(bool AR1C1, ThxSpreadSheetReference ARow, ThxSpreadSheetReference AColumn)
{
  Check(!ARow.IsError() && !AColumn.IsError());
  // Origins at the far corner keep every relative offset the scanners accept on the sheet.
  const int rowOrigin = AR1C1 ? hxSpreadSheetMaxRowIndex : 0;
  const int columnOrigin = AR1C1 ? hxSpreadSheetMaxColumnIndex : 0;
  if (!AR1C1) Check(InSheet(ARow, hxSpreadSheetMaxRowIndex) && InSheet(AColumn, hxSpreadSheetMaxColumnIndex));
  QString text;
  ThxSpreadSheetReferenceAsString::Build(text, QStringView(), ARow, AColumn, rowOrigin, columnOrigin, AR1C1);
  if (ARow.IsAllItems() && AColumn.IsAllItems()) {
    Check(text.isEmpty());
    return;
  }
  ThxSpreadSheetReference row, column;
  Check(hxSpreadSheetTryParseReference(text, AR1C1, row, column));
  Check(row == ARow && column == AColumn);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size > 4096) return 0;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString upper = text.toUpper();
  const int length = int(upper.size());
  for (const bool r1c1 : {false, true}) {
    for (int start = 1; start <= length + 1; ++start) {
      int pos = start;
      ThxSpreadSheetReference row, column;
      if (!ThxSpreadSheetReferenceParser::Parse(upper, r1c1, pos, length, row, column)) {
        Check(pos == start);
        continue;
      }
      Check(pos > start && pos <= length + 1);
      RoundTrip(r1c1, row, column);
    }
    TRect area;
    if (hxSpreadSheetTryStringToArea(text, r1c1, area)) {
      QString written;
      hxSpreadSheetAppendAreaReference(written, area, r1c1, -1, -1);
    }
  }
  int index;
  if (ThxSpreadSheetColumnReferences::TryIndexByName(text, index))
    Check(ThxSpreadSheetColumnReferences::NameByIndex(index) == text.toUpper().remove(u'$'));
  QString caption = text;
  hxSpreadSheetValidateViewCaption(caption);
  Check(caption.size() <= 31);
  ThxSpreadSheetReferenceAsString::CheckIfViewNameMustBeEscaped(text, u" !'");
  const QString quoted = hxSpreadSheetQuoteString(text, u'\'');
  Check(hxSpreadSheetUnescapeQuotes(QStringView(quoted).mid(1, quoted.size() - 2), u'\'') == text);
  return 0;
}
