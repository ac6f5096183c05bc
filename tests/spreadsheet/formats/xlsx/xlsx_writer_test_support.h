// Saving workbooks as XLSX in memory, reading their parts, and describing a workbook as text so
// that two workbooks (one saved and loaded again) can be compared.
#pragma once

#include "platform/core/streams.h"
#include "platform/core/zip_package.h"
#include "spreadsheet/core/io/spreadsheet_load_save.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_outline_groups.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/core/model/protection/spreadsheet_protection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view_options.h"
#include "spreadsheet/formats/xlsx/xlsx_format.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_values.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_test_support.h"

#include <QStringList>

#include <algorithm>
#include <functional>

namespace xlsxwritetest {

// Turns a workbook into XLSX bytes, reads those bytes back as a control, as part texts or as part
// names, and flattens a control into lines of text for comparison. The usual path is Save, a load
// of the bytes, WorkbookText on both controls and then TextDiff on the two strings. WorkbookText
// gathers its lines from the smaller text functions, which bring forms that count as equal to one
// spelling. Describe a control after saving it, since the save can change how its sheets are held.
// The functions keep no state between calls.
inline QByteArray Save(ThxCustomSpreadSheet& ASpreadSheet, bool ATemplate = false)
{
  hxMemoryStream stream;
  // A memory stream has no file extension to choose a format by, so the format class is passed
  // along; ATemplate switches it from XLSX to XLTX.
  hxSpreadSheetSaveToStream(ASpreadSheet, stream,
                            ATemplate ? hxSpreadSheetFormatClass<ThxSpreadSheetXLTXFormat>() : hxSpreadSheetFormatClass<ThxSpreadSheetXLSXFormat>());
  return stream.Data();
}

// Saved and read again into a fresh control; any message ends the read. The package is kept
// in APackage when given.
inline std::unique_ptr<ThxCustomSpreadSheet> SaveAndLoad(ThxCustomSpreadSheet& ASpreadSheet, QByteArray* APackage = nullptr)
{
  const QByteArray package = Save(ASpreadSheet);
  // The bytes are handed over before the load, so the caller still has them to inspect when Load
  // throws.
  if (APackage) *APackage = package;
  return xlsxtest::Load(package, {});
}

// The part's text; empty when the package has no such part.
inline QString Part(const QByteArray& APackage, const QString& AName)
{
  hxMemoryStream stream(APackage);
  // The reader works on the stream, so the stream is declared first and destroyed last.
  ThxZIPStreamReader zip(stream);
  const int index = zip.Find(AName);
  // A negative index means the name was not found, and it must not reach ReadBytes. A missing part
  // and an empty one look the same to the caller, so check PartNames where the difference matters.
  // The bytes are decoded as UTF-8, which suits XML parts but not binary ones.
  return index < 0 ? QString() : QString::fromUtf8(zip.ReadBytes(index));
}

// The names come in the order in which the reader lists its entries, without sorting, so a test
// should look for a name and not rely on its position.
inline QStringList PartNames(const QByteArray& APackage)
{
  hxMemoryStream stream(APackage);
  ThxZIPStreamReader zip(stream);
  QStringList result;
  for (int i = 0; i < zip.Count(); ++i) result << zip.Items(i).Name;
  return result;
}

using formattest::Table;

// System colours are saved as the colour they stand for.
inline QString ColorText(TColor AColor)
{
  // clNone and clDefault are markers and not colours to convert; keeping their own values stops
  // them from turning into an ordinary RGB colour.
  return QString::number(qint64(AColor == clNone || AColor == clDefault ? AColor : hxColorToRGB(AColor)), 16);
}

// Everything the formats keep of a cell style, as text.
inline QString StyleKey(const ThxSpreadSheetCellStyleHandle* AStyle)
{
  // A null handle gives "-", which no real style can give, because the alignment part below is
  // added for every non-null style.
  if (!AStyle) return QStringLiteral("-");
  QStringList parts;
  if (const ThxSpreadSheetFontHandle* font = AStyle->Font())
    parts << QStringLiteral("font %1 %2 %3 %4 %5 %6")
               .arg(font->Name())
               .arg(font->Size())
               .arg(font->Style().Bits())
               .arg(ColorText(font->Color()))
               .arg(int(font->Script()))
               .arg(font->Charset());
  // A solid fill paints its background colour only.
  if (const ThxSpreadSheetBrushHandle* brush = AStyle->Brush())
    parts << QStringLiteral("fill %1 %2 %3")
               .arg(int(brush->Style()))
               .arg(ColorText(brush->BackgroundColor()), brush->Style() == sscfsSolid ? QString() : ColorText(brush->ForegroundColor()));
  // A side the model derived from the neighbour's is not the cell's own.
  if (const ThxSpreadSheetBordersHandle* borders = AStyle->Borders())
    for (int side = bLeft; side <= bBottom; ++side)
      if (!borders->BorderIsAuto(TkxBorder(side)) &&
          (borders->BorderStyle(TkxBorder(side)) != sscbsDefault || borders->BorderColor(TkxBorder(side)) != clDefault))
        parts << QStringLiteral("border%1 %2 %3").arg(side).arg(int(borders->BorderStyle(TkxBorder(side)))).arg(ColorText(borders->BorderColor(TkxBorder(side))));
  // Like the font, fill and borders, a missing format adds no part; the word in front of each part
  // shows which ones are there.
  if (const ThxSpreadSheetFormatHandle* format = AStyle->DataFormat()) parts << QStringLiteral("format ") + format->FormatCode();
  parts << QStringLiteral("align %1 %2 %3 %4 states %5")
             .arg(int(AStyle->AlignHorz()))
             .arg(int(AStyle->AlignVert()))
             .arg(AStyle->AlignHorzIndent())
             .arg(AStyle->Rotation())
             .arg(AStyle->States().Bits());
  return parts.join(u';');
}

// An array formula gets " {array}" after its text, so it differs from a plain formula with the
// same text. A cell without a formula gives an empty string.
inline QString FormulaText(const ThxSpreadSheetCell* ACell)
{
  const auto* formula = ACell->AsFormula();
  return formula ? formula->AsText() + (formula->IsArrayFormula() ? QStringLiteral(" {array}") : QString()) : QString();
}

// One line per cell: reference, data type, value (numbers with 17 digits), style.
inline QString CellText(ThxSpreadSheetCell* ACell)
{
  QString value;
  switch (ACell->DataType()) {
    // The value stays empty, but the line is still written with its style, so a formatted blank
    // cell takes part in the comparison.
    case cdtBlank: break;
    case cdtBoolean: value = ACell->AsBoolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); break;
    case cdtError: value = hxSpreadSheetErrorCodeToString(ACell->AsError()); break;
    case cdtString: {
      value = ACell->AsString();
      // This test has to come before the cast, because static_cast does not check the type itself.
      if (ACell->IsFormattedSharedString()) {
        const auto* string = static_cast<const ThxSpreadSheetFormattedSharedString*>(ACell->AsSharedString());
        // Runs follow the characters in their stored order: the text "ab" with one run from index
        // 1 that has no font becomes "ab [run 1 -]".
        for (int i = 0; i < string->Runs().Count(); ++i) {
          const auto& run = string->Runs().Items(i);
          const ThxSpreadSheetFontHandle* font = run.FontHandle();
          value += QStringLiteral(" [run %1 %2]").arg(run.StartIndex()).arg(font ? font->Name() + u' ' + QString::number(font->Size()) + u' ' +
                                                                                   QString::number(font->Style().Bits()) + u' ' + ColorText(font->Color())
                                                                                 : QStringLiteral("-"));
        }
      }
      break;
    }
    // Only the formula's text is compared, so a different calculated result does not show up here.
    case cdtFormula: value = FormulaText(ACell); break;
    // Seventeen significant digits tell any two different doubles apart, so a change in the last
    // bit is seen; 0.1 is written as 0.10000000000000001.
    default: value = QString::number(ACell->AsFloat(), 'g', 17); break;
  }
  // Numbers of every kind read back as numbers.
  const int type = ACell->DataType() == cdtInteger || ACell->DataType() == cdtCurrency || ACell->DataType() == cdtDateTime ? int(cdtFloat)
                                                                                                                           : int(ACell->DataType());
  // With the type folded above, an integer 3 and a float 3 give the same line. The four texts go
  // into one arg call, which replaces them in a single pass, so a cell text that contains "%4" is
  // not taken for a placeholder.
  return QStringLiteral("%1 %2 %3 | %4").arg(ACell->GetReference(false, {}), QString::number(type), value, StyleKey(ACell->StyleHandle()));
}

// Describes the rows or columns, with AName as the label. Items that are visible and have the
// default size and style are skipped, so it does not matter if such an item exists in only one of
// the two workbooks.
inline QString ItemsText(const ThxSpreadSheetTableItems& AItems, const char* AName)
{
  QStringList lines;
  for (const ThxSpreadSheetTableItem* item = AItems.First(); item; item = item->Next())
    // A size equal to the default one counts as the default size.
    if (item->Size() != AItems.DefaultSize() || !item->Visible() || !item->IsDefaultStyle())
      lines << QStringLiteral("%1 %2 size %3 visible %4 style %5")
                 .arg(QString::fromLatin1(AName))
                 .arg(item->Index())
                 .arg(item->Size() == AItems.DefaultSize() ? -1 : item->Size())
                 .arg(item->Visible())
                 .arg(StyleKey(item->StyleHandle()));
  // A std::function captured by reference lets the lambda call itself for nested groups.
  std::function<void(const ThxSpreadSheetTableItemGroup&)> groups = [&](const ThxSpreadSheetTableItemGroup& AGroup) {
    for (int i = 0; i < AGroup.Count(); ++i) {
      lines << QStringLiteral("%1 group %2-%3 level %4").arg(QString::fromLatin1(AName)).arg(AGroup.Items(i)->StartIndex()).arg(AGroup.Items(i)->FinishIndex()).arg(AGroup.Items(i)->Level());
      // Children follow their parent directly: a group 1-9 that holds 2-4 gives the line for 1-9
      // first and then the one for 2-4.
      groups(*AGroup.Items(i));
    }
  };
  // The root only holds the outermost groups, and no line is written for it.
  groups(AItems.Groups().Root());
  // Default sizes are skipped or written as -1 above, so this line is what reveals a changed
  // default.
  lines << QStringLiteral("%1 default %2").arg(QString::fromLatin1(AName)).arg(AItems.DefaultSize());
  return lines.join(u'\n');
}

// The sheet settings the formats keep.
inline QString SheetSettingsText(ThxSpreadSheetTableView* AView)
{
  QStringList lines;
  const auto& options = AView->Options();
  lines << QStringLiteral("caption %1 visible %2 frozen %3 %4 zoom %5").arg(AView->Caption()).arg(AView->Visible()).arg(AView->FrozenRow()).arg(AView->FrozenColumn()).arg(options.ZoomFactor());
  lines << QStringLiteral("options %1 %2 %3 %4 %5").arg(options.ActualZeroValues()).arg(options.ActualShowFormulas()).arg(options.ActualGridLines()).arg(options.ActualHeaders()).arg(options.ActualRightToLeftLayout());
  // Merged areas are listed in collection order, so a different order counts as a difference.
  for (int i = 0; i < AView->MergedCells().Count(); ++i) lines << QStringLiteral("merged ") + hxSpreadSheetAreaReference(AView->MergedCells().GetItem(i)->Area(), false);
  const auto& protection = AView->OptionsProtection();
  QString permissions;
  // One digit is written per permission, from 0 up to and including pAllowSort; a permission
  // numbered after it would not be compared.
  for (int p = 0; p <= ThxSpreadSheetSheetProtectionOptions::pAllowSort; ++p) permissions += protection.GetPermission(p) ? u'1' : u'0';
  // The permissions of an unprotected sheet are left empty, so differences between them do not
  // count.
  lines << QStringLiteral("protected %1 %2").arg(protection.Protected()).arg(protection.Protected() ? permissions : QString());
  const auto& print = AView->OptionsPrint();
  const auto& page = print.Page();
  lines << QStringLiteral("page %1 %2 %3 %4 %5 %6").arg(int(page.Orientation())).arg(page.Scale()).arg(page.FitToWidth()).arg(page.FitToHeight()).arg(page.FirstPageNumber()).arg(page.Paper().SizeID());
  if (page.Margins().Assigned())
    lines << QStringLiteral("margins %1 %2 %3 %4 %5 %6").arg(page.Margins().Left()).arg(page.Margins().Top()).arg(page.Margins().Right()).arg(page.Margins().Bottom()).arg(page.Margins().Header()).arg(page.Margins().Footer());
  const auto& headerFooter = print.HeaderFooter();
  // Both lines begin with "hf" and only their order tells header from footer: the header comes
  // first.
  for (const auto* text : {&headerFooter.CommonHeader(), &headerFooter.CommonFooter()})
    lines << QStringLiteral("hf [%1] [%2] [%3]").arg(text->LeftSection(), text->CenterSection(), text->RightSection());
  auto breaks = [](const ThxSpreadSheetTableViewOptionsPrintPagination::TBreaks& ABreaks) {
    // Sorting a copy leaves the view's own list alone and makes the stored order irrelevant:
    // breaks 5,2 and 2,5 both give "2,5".
    auto sorted = ABreaks;
    std::sort(sorted.begin(), sorted.end());
    QStringList result;
    for (const quint32 value : sorted) result << QString::number(value);
    return result.join(u',');
  };
  // An area that is not assigned leaves no line, so assigning or losing one shows up as an extra
  // or a missing line.
  for (const auto* rect : {&print.Source().Area(), &print.Source().RowsToRepeat(), &print.Source().ColumnsToRepeat()})
    if (rect->Assigned()) lines << QStringLiteral("print area ") + hxSpreadSheetAreaReference(rect->Rect(), false);
  for (const ThxSpreadSheetHyperlink* link = AView->Hyperlinks().First(); link; link = link->Next())
    lines << QStringLiteral("link %1 %2 [%3] [%4]").arg(hxSpreadSheetAreaReference(link->Area(), false), link->Value(), link->DisplayText(), link->ScreenTip());
  lines << QStringLiteral("breaks %1 / %2").arg(breaks(print.Pagination().RowPageBreaks()), breaks(print.Pagination().ColumnPageBreaks()));
  lines << QStringLiteral("print %1 %2 %3 %4 %5 %6").arg(int(print.Printing().HorizontalCentered())).arg(int(print.Printing().VerticalCentered())).arg(int(print.Source().GridLines())).arg(int(print.Source().Headers())).arg(int(print.Printing().Draft())).arg(int(print.Printing().BlackAndWhite()));
  return lines.join(u'\n');
}

// The whole workbook as text: names, then every sheet with its settings, items and cells.
inline QString WorkbookText(ThxCustomSpreadSheet& ASpreadSheet)
{
  QStringList lines;
  for (int i = 0; i < ASpreadSheet.DefinedNames().Count(); ++i) {
    const ThxSpreadSheetDefinedName* name = ASpreadSheet.DefinedNames().GetName(i);
    // A name without a scope gets "-" in place of a sheet caption, which also avoids reading
    // through a null pointer.
    lines << QStringLiteral("name %1 %2 %3").arg(name->Caption(), name->Scope() ? name->Scope()->Caption() : QStringLiteral("-"), name->Reference());
  }
  lines << QStringLiteral("active %1").arg(ASpreadSheet.ActiveSheetIndex());
  for (int s = 0; s < ASpreadSheet.SheetCount(); ++s) {
    ThxSpreadSheetTableView* view = Table(ASpreadSheet, s);
    lines << SheetSettingsText(view) << ItemsText(view->Columns(), "column") << ItemsText(view->Rows(), "row");
    // Cells are reached through their rows, so the text runs row by row. The cast is unchecked and
    // relies on Rows() holding row items only.
    for (const ThxSpreadSheetTableItem* item = view->Rows().First(); item; item = item->Next()) {
      const auto* row = static_cast<const ThxSpreadSheetTableRow*>(item);
      for (int i = 0; i < row->Cells()->Count(); ++i) lines << CellText(row->Cells()->ItemAt(i));
    }
  }
  return lines.join(u'\n');
}

// The lines of B that differ from those of A (as "-a" and "+b"), for short failure messages.
inline std::string TextDiff(const QString& A, const QString& B)
{
  const QStringList a = A.split(u'\n'), b = B.split(u'\n');
  QStringList result;
  // Lines are looked up by content and not by position, so one inserted line does not make all
  // later ones differ. For "a", "b", "c" against "a", "x", "c" the result is "-b" and "+x".
  for (const QString& line : a)
    if (!b.contains(line)) result << u'-' + line;
  for (const QString& line : b)
    if (!a.contains(line)) result << u'+' + line;
  // Without this, texts such as "a", "b" and "b", "a" would fail a comparison with an empty
  // message, since each line is found in the other text.
  if (result.isEmpty() && A != B) result << QStringLiteral("(same lines, other order)");
  return result.join(u'\n').toStdString();
}

}  // namespace xlsxwritetest
