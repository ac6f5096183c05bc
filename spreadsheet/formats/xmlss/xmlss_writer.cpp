/*
 * Writes a workbook, or one chosen area of a sheet, to a stream as an XML Spreadsheet 2003
 * document. WriteData drives it in two passes over the same areas: the first gathers the styles
 * that columns, rows and cells use, the second writes the sheets, which refer to those styles by
 * ID. The passes share the style tables, and they must agree on areas and on the style of a merged
 * cell, because asking for the ID of an unregistered style throws. Hidden columns and rows are
 * left out of the sheets, so positions in the document count visible ones and start at the area's
 * corner.
 */
#include "spreadsheet/formats/xmlss/xmlss_writer.h"

#include "platform/core/date_time.h"
#include "platform/core/xml_writer.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_predefined_formats.h"
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"
#include "spreadsheet/foundation/spreadsheet_values.h"
#include "spreadsheet/formats/xmlss/xmlss_format.h"

#include <cmath>

namespace {

// Characters XML cannot carry become U+FFFD (tab, line feed and carriage return stay).
QString XMLText(const QString& AText)
{
  // Read through the shared text: only a text with such a character is copied.
  QString result = AText;
  for (qsizetype i = 0; i < AText.size(); ++i) {
    const char16_t c = AText[i].unicode();
    // A well-formed surrogate pair stands for one character above U+FFFF, which XML allows, so
    // both halves are stepped over together and stay as they are.
    if (QChar::isHighSurrogate(c) && i + 1 < AText.size() && AText[i + 1].isLowSurrogate()) {
      ++i;
      continue;
    }
    // A surrogate that gets this far has no partner. It falls into the gap from 0xD800 to 0xDFFF
    // and fails the test, as do U+FFFE, U+FFFF and the other control characters.
    const bool valid = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c < 0xD800) || (c >= 0xE000 && c <= 0xFFFD);
    // The first write detaches result from the text it shares with AText. One unit replaces one
    // unit, so i stays valid for both strings.
    if (!valid) result[i] = QChar(0xFFFD);
  }
  return result;
}

// The shortest text that reads back as the same double, "." as decimal separator.
QString NumberText(double AValue)
{
  // Infinity and NaN have no number text that a spreadsheet could read back, so they are written
  // as zero.
  if (!std::isfinite(AValue)) return QStringLiteral("0");
  QString text = QString::number(AValue, 'g', QLocale::FloatingPointShortest);
  return text;
}

// Picks the cell type for a formula's result. The first test that matches wins, so currency and
// date are asked about before the plain number kinds, and a value that matches none of them is
// written as text.
ThxSpreadSheetCellDataType ValueType(const Variant& AValue)
{
  if (AValue.IsBoolean()) return cdtBoolean;
  if (AValue.IsCurrency()) return cdtCurrency;
  if (AValue.IsDate()) return cdtDateTime;
  if (AValue.IsInteger()) return cdtInteger;
  if (AValue.IsFloat()) return cdtFloat;
  return cdtString;
}

}  // namespace

ThxSpreadSheetXMLSSWriter::~ThxSpreadSheetXMLSSWriter() = default;

std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> ThxSpreadSheetXMLSSWriter::CreateProgressHelper()
{
  // The single stage is the one that WriteWorksheets begins and ends.
  return std::make_unique<ThxSpreadSheetCustomFilerProgressHelper>(this, 1);
}

// Restricts the output to one view and rectangle. Both passes of WriteData read these fields, so
// call this before WriteData and leave them unchanged while it runs. With a null view the whole
// workbook is written.
void ThxSpreadSheetXMLSSWriter::SetArea(ThxSpreadSheetTableView* AView, const TRect& AArea)
{
  FAreaView = AView;
  FArea = AArea;
}

// WriteCell asks this before it writes a formula. A false result would drop only the formula text:
// the cell would still get its calculated value.
bool ThxSpreadSheetXMLSSWriter::CanWriteFormula(const ThxSpreadSheetFormula* /*AFormula*/) const { return true; }

void ThxSpreadSheetXMLSSWriter::WriteData()
{
  ThxCustomSpreadSheet& control = *SpreadSheet();
  // Has to be a named local: it then lasts until the method returns and so covers the names,
  // formulas and cells written below.
  ThxXMLSSFormatSettingsScope settings(control);
  ThxXmlWriterSettings writerSettings;
  writerSettings.CheckCharacters = true;
  ThxXmlWriter writer(*Stream(), writerSettings);
  writer.WriteStartElement(QStringLiteral("Workbook"));
  // The same namespace is bound twice, as the default and as ss. Elements can then go without a
  // prefix, while attributes need ss because a default namespace does not apply to attributes.
  writer.WriteAttributeString(QStringLiteral("xmlns"), hxXMLSSNamespace);
  writer.WriteAttributeString(QStringLiteral("xmlns:o"), hxXMLSSOfficeNamespace);
  writer.WriteAttributeString(QStringLiteral("xmlns:x"), hxXMLSSExcelNamespace);
  writer.WriteAttributeString(QStringLiteral("xmlns:ss"), hxXMLSSNamespace);
  writer.WriteAttributeString(QStringLiteral("xmlns:html"), hxXMLSSHTMLNamespace);
  // Must come before the Styles element is written: that element is written once, and a style
  // found later would have no entry in it.
  PopulateWorkbookStyles();
  writer.WriteStartElement(QStringLiteral("Styles"));
  for (int i = 0; i < int(FStyles.size()); ++i) WriteStyle(writer, FStyles[std::size_t(i)].Get(), i);
  writer.WriteEndElement();
  WriteDefinedNames(writer, nullptr);
  WriteWorksheets(writer);
  writer.WriteEndElement();
  writer.Flush();
}

// ---------------------------------------------------------------------------------------------
// Styles

void ThxSpreadSheetXMLSSWriter::RegisterStyle(ThxSpreadSheetCellStyleHandle* AStyle)
{
  // Styles are told apart by handle, and a handle that is already known keeps its first number.
  if (FStyleIndex.contains(AStyle)) return;
  // The number is the size of FStyles before the style is added, so the index, the ID and the
  // position in FStyles stay in step. The third distinct style gets 2 and the ID "s2".
  FStyleIndex.emplace(AStyle, int(FStyles.size()));
  FStyleIDs.push_back(QStringLiteral("s") + QString::number(FStyles.size()));
  FStyles.emplace_back(AStyle);
}

// Looks up the ID that RegisterStyle gave to this handle. The exception means that PopulateStyles
// and the writing pass disagree about a style, and it stops the export before a dangling ID is
// written.
QString ThxSpreadSheetXMLSSWriter::GetStyleID(ThxSpreadSheetCellStyleHandle* AStyle) const
{
  const auto it = FStyleIndex.find(AStyle);
  if (it == FStyleIndex.end()) throw EhxSpreadSheetError(QStringLiteral("Style was not registered"));
  return FStyleIDs[std::size_t(it->second)];
}

void ThxSpreadSheetXMLSSWriter::PopulateWorkbookStyles()
{
  if (FAreaView) {
    PopulateStyles(FAreaView, FArea);
    return;
  }
  // Sheets that are not table views are passed over, here and in WriteWorksheets alike.
  for (int i = 0; i < SpreadSheet()->SheetCount(); ++i)
    if (auto* view = dynamic_cast<ThxSpreadSheetTableView*>(SpreadSheet()->Sheet(i))) {
      const TRect used = view->Dimensions();
      // The area starts at (0, 0) and not at the first used cell, because positions are written
      // relative to the area's corner and the data would otherwise move. A negative Right or
      // Bottom is raised to 0, so even then the area holds one cell. WriteWorksheets builds the
      // same rectangle.
      PopulateStyles(view, TRect(0, 0, std::max(0, used.Right), std::max(0, used.Bottom)));
    }
}

// Registers what WriteWorksheet will ask for in this area. Hidden columns and rows are not
// filtered out here, so a style may be listed that no written element uses.
void ThxSpreadSheetXMLSSWriter::PopulateStyles(ThxSpreadSheetTableView* AView, const TRect& AArea)
{
  const auto items = [&](ThxSpreadSheetTableItems& AItems, int AFrom, int ATo) {
    // The loop runs over positions in the item list, not over sheet indexes. LowerBound finds
    // where to start, and the item's own Index tells when the area has been left.
    for (int p = AItems.LowerBound(AFrom); p < AItems.Count(); ++p) {
      ThxSpreadSheetTableItem* item = AItems.ItemAt(p);
      if (item->Index() > ATo) break;
      // Columns and rows with the default style are written without a style ID, under the same
      // test, so they need no entry.
      if (!item->IsDefaultStyle()) RegisterStyle(item->StyleHandle());
    }
  };
  items(AView->Columns(), AArea.Left, AArea.Right);
  items(AView->Rows(), AArea.Top, AArea.Bottom);
  const ThxSpreadSheetMergedCellList& merged = AView->MergedCells();
  // The cells are collected first, so that GetCellStyle, which may add styles to the pool, runs
  // after the traversal has ended.
  std::vector<ThxSpreadSheetCell*> cells;
  AView->ForEachCell(AArea, [&](ThxSpreadSheetCell* ACell) {
    cells.push_back(ACell);
    return true;
  });
  for (ThxSpreadSheetCell* cell : cells) {
    TRect area(cell->ColumnIndex(), cell->RowIndex(), cell->ColumnIndex(), cell->RowIndex());
    if (const ThxSpreadSheetMergedCell* m = merged.Count() ? merged.FindCell(cell->RowIndex(), cell->ColumnIndex()) : nullptr) {
      // WriteWorksheet writes only the top-left cell of a merged area, so the cells it covers need
      // no style.
      if (m->Area().Left != cell->ColumnIndex() || m->Area().Top != cell->RowIndex()) continue;
      area = m->Area();
    }
    // WriteCell repeats this call with the same area and looks the result up by handle. Both calls
    // must therefore give the same handle, and a change to the area in one place has to be made in
    // the other.
    Ref<ThxSpreadSheetCellStyleHandle> style = GetCellStyle(AView, cell, area);
    RegisterStyle(style.Get());
  }
}

Ref<ThxSpreadSheetCellStyleHandle> ThxSpreadSheetXMLSSWriter::GetCellStyle(ThxSpreadSheetTableView* AView, ThxSpreadSheetCell* ACell,
                                                                          const TRect& AArea)
{
  ThxSpreadSheetCellStyleHandle* style = ACell->StyleHandle();
  // An unmerged cell keeps its own style.
  if (AArea.Left == AArea.Right && AArea.Top == AArea.Bottom) return Ref<ThxSpreadSheetCellStyleHandle>(style);
  // The bottom-right corner's style without making a cell for it.
  ThxSpreadSheetCellStyleHandle* corner = AView->GetActualCellStyleHandle(AArea.Bottom, AArea.Right);
  // The handles are compared, not the border values: one shared handle means equal borders, and no
  // copy is needed.
  if (corner->Borders() == style->Borders()) return Ref<ThxSpreadSheetCellStyleHandle>(style);
  ThxSpreadSheetCellStyles& pools = SpreadSheet()->CellStyles();
  // Other cells may share this style and its borders, so the changes are made on copies. For a
  // merge of B2:D4 the left and top borders stay those of B2, and the right and bottom ones come
  // from D4.
  std::unique_ptr<ThxSpreadSheetBordersHandle> borders = style->Borders()->Clone();
  borders->Assign(*corner->Borders(), bRight);
  borders->Assign(*corner->Borders(), bBottom);
  std::unique_ptr<ThxSpreadSheetCellStyleHandle> copy = style->Clone();
  copy->SetBorders(pools.Borders().AddBorders(std::move(borders)).Get());
  // The copy goes through the style pool like any other style, which lets the second pass find the
  // registered handle again.
  Ref<ThxSpreadSheetCellStyleHandle> result = pools.AddStyle(std::move(copy));
  return result;
}

void ThxSpreadSheetXMLSSWriter::WriteStyle(ThxXmlWriter& AWriter, ThxSpreadSheetCellStyleHandle* AStyle, int AIndex)
{
  AWriter.WriteStartElement(QStringLiteral("Style"));
  // Has to spell the ID exactly as RegisterStyle does, since cells, rows and columns refer to it
  // by that text.
  AWriter.WriteAttributeString(QStringLiteral("ss:ID"), QStringLiteral("s") + QString::number(AIndex));

  AWriter.WriteStartElement(QStringLiteral("Alignment"));
  AWriter.WriteAttributeString(QStringLiteral("ss:Horizontal"), hxXMLSSAlignHorzName(AStyle->AlignHorz()));
  if (AStyle->AlignHorzIndent() != 0) AWriter.WriteAttributeInteger(QStringLiteral("ss:Indent"), AStyle->AlignHorzIndent());
  AWriter.WriteAttributeString(QStringLiteral("ss:Vertical"), hxXMLSSAlignVertName(AStyle->AlignVert()));
  AWriter.WriteAttributeInteger(QStringLiteral("ss:ShrinkToFit"), AStyle->States().Contains(csShrinkToFit) ? 1 : 0);
  AWriter.WriteAttributeInteger(QStringLiteral("ss:WrapText"), AStyle->States().Contains(csWordWrap) ? 1 : 0);
  AWriter.WriteEndElement();

  AWriter.WriteStartElement(QStringLiteral("Borders"));
  const ThxSpreadSheetBordersHandle* borders = AStyle->Borders();
  for (int side = 0; side < hxBorderCount; ++side) {
    const TColor color = borders->BorderColor(TkxBorder(side));
    const ThxXMLSSLineStyleInfo& line = hxXMLSSLineStyle(borders->BorderStyle(TkxBorder(side)));
    // A side with no colour, line name or weight says nothing, so it gets no Border element. An
    // empty name, not a null one, marks a missing line style.
    if (!hxXMLSSIsWrittenColor(color) && !*line.Name && line.Weight <= 0) continue;
    AWriter.WriteStartElement(QStringLiteral("Border"));
    if (hxXMLSSIsWrittenColor(color)) AWriter.WriteAttributeString(QStringLiteral("ss:Color"), hxXMLSSColorToString(color));
    if (*line.Name) AWriter.WriteAttributeString(QStringLiteral("ss:LineStyle"), QString::fromLatin1(line.Name));
    if (line.Weight > 0) AWriter.WriteAttributeInteger(QStringLiteral("ss:Weight"), line.Weight);
    AWriter.WriteAttributeString(QStringLiteral("ss:Position"), hxXMLSSBorderPositionName(side));
    AWriter.WriteEndElement();
  }
  AWriter.WriteEndElement();

  const ThxSpreadSheetFontHandle* font = AStyle->Font();
  AWriter.WriteStartElement(QStringLiteral("Font"));
  AWriter.WriteAttributeString(QStringLiteral("ss:FontName"), XMLText(font->Name()));
  AWriter.WriteAttributeInteger(QStringLiteral("ss:Size"), font->Size());
  // The automatic colour is left out: a reader then uses its own.
  if (hxXMLSSIsWrittenColor(font->Color())) AWriter.WriteAttributeString(QStringLiteral("ss:Color"), hxXMLSSColorToString(font->Color()));
  AWriter.WriteAttributeInteger(QStringLiteral("x:CharSet"), font->Charset());
  if (font->Style().Contains(fsBold)) AWriter.WriteAttributeInteger(QStringLiteral("ss:Bold"), 1);
  if (font->Style().Contains(fsItalic)) AWriter.WriteAttributeInteger(QStringLiteral("ss:Italic"), 1);
  if (font->Style().Contains(fsStrikeOut)) AWriter.WriteAttributeInteger(QStringLiteral("ss:StrikeThrough"), 1);
  if (font->Style().Contains(fsUnderline)) AWriter.WriteAttributeString(QStringLiteral("ss:Underline"), QStringLiteral("Single"));
  AWriter.WriteEndElement();

  const ThxSpreadSheetBrushHandle* brush = AStyle->Brush();
  AWriter.WriteStartElement(QStringLiteral("Interior"));
  // The pattern depends on the background colour: without a written background the Interior
  // element stays empty, whatever the brush style is.
  if (hxXMLSSIsWrittenColor(brush->BackgroundColor())) {
    AWriter.WriteAttributeString(QStringLiteral("ss:Color"), hxXMLSSColorToString(brush->BackgroundColor()));
    AWriter.WriteAttributeString(QStringLiteral("ss:Pattern"), hxXMLSSFillStyleName(brush->Style()));
    // A solid fill shows no pattern, so the foreground colour is written for the other fill styles
    // only.
    if (brush->Style() != sscfsSolid && hxXMLSSIsWrittenColor(brush->ForegroundColor()))
      AWriter.WriteAttributeString(QStringLiteral("ss:PatternColor"), hxXMLSSColorToString(brush->ForegroundColor()));
  }
  AWriter.WriteEndElement();

  AWriter.WriteStartElement(QStringLiteral("NumberFormat"));
  const ThxSpreadSheetFormatHandle* format = AStyle->DataFormat();
  QString code = format ? format->FormatCode() : QString();
  // For a format with a built-in ID the predefined code in invariant settings wins over the
  // handle's own text. That text remains the fallback when the ID has no predefined code.
  if (format && format->FormatCodeID() >= 0) {
    const QString builtIn = ThxSpreadSheetPredefinedFormats::BuiltInFormatCode(format->FormatCodeID(), InvariantFormatSettings());
    if (!builtIn.isEmpty()) code = builtIn;
  }
  // General is what a cell has when no format is given, so it is left out, in whatever case it is
  // spelled.
  if (!code.isEmpty() && code.compare(QStringLiteral("General"), Qt::CaseInsensitive) != 0)
    AWriter.WriteAttributeString(QStringLiteral("ss:Format"), XMLText(code));
  AWriter.WriteEndElement();

  AWriter.WriteStartElement(QStringLiteral("Protection"));
  AWriter.WriteAttributeInteger(QStringLiteral("ss:Protected"), AStyle->States().Contains(csLocked) ? 1 : 0);
  AWriter.WriteEndElement();

  AWriter.WriteEndElement();
}

// ---------------------------------------------------------------------------------------------
// Names and sheets

void ThxSpreadSheetXMLSSWriter::WriteDefinedNames(ThxXmlWriter& AWriter, ThxSpreadSheetCustomView* AScope)
{
  // Serves both levels: a null scope selects the names of the workbook, a view selects the names
  // of that sheet.
  const ThxSpreadSheetDefinedNames& names = SpreadSheet()->DefinedNames();
  bool started = false;
  for (int i = 0; i < names.Count(); ++i) {
    const ThxSpreadSheetDefinedName* name = names.GetName(i);
    if (name->Scope() != AScope) continue;
    // The Names element is opened at the first match, so a scope without names leaves no empty
    // element behind.
    if (!started) AWriter.WriteStartElement(QStringLiteral("Names"));
    started = true;
    AWriter.WriteStartElement(QStringLiteral("NamedRange"));
    AWriter.WriteAttributeString(QStringLiteral("ss:Name"), XMLText(name->Caption()));
    AWriter.WriteAttributeString(QStringLiteral("ss:RefersTo"), XMLText(name->ReferenceFromOrigin()));
    AWriter.WriteEndElement();
  }
  if (started) AWriter.WriteEndElement();
}

void ThxSpreadSheetXMLSSWriter::WriteWorksheets(ThxXmlWriter& AWriter)
{
  // The sheets are listed with their areas before anything is written, because the progress stage
  // needs the total number of rows at its start.
  std::vector<std::pair<ThxSpreadSheetTableView*, TRect>> sheets;
  if (FAreaView)
    sheets.emplace_back(FAreaView, FArea);
  else
    for (int i = 0; i < SpreadSheet()->SheetCount(); ++i)
      if (auto* view = dynamic_cast<ThxSpreadSheetTableView*>(SpreadSheet()->Sheet(i))) {
        const TRect used = view->Dimensions();
        sheets.emplace_back(view, TRect(0, 0, std::max(0, used.Right), std::max(0, used.Bottom)));
      }
  // One stage over the rows of every sheet.
  qint64 rows = 0;
  // Bottom is inclusive, hence the 1: rows 0 to 9 make 10.
  for (const auto& sheet : sheets) rows += sheet.second.Bottom - sheet.second.Top + 1;
  ThxSpreadSheetCustomFilerProgressHelper* progress = ProgressHelper();
  // The sum is kept in 64 bits and capped at 2^30 to fit the int that the stage takes. The task
  // numbers in WriteWorksheet have the same cap.
  if (progress) progress->BeginStage(int(std::min<qint64>(rows, 1 << 30)));
  FRowsWritten = 0;
  for (const auto& [view, area] : sheets) {
    WriteWorksheet(AWriter, view, area);
    // Counts the rows of the finished sheets. After a first sheet of 100 rows, row 5 of a sheet
    // that starts at row 0 reports task 105.
    FRowsWritten += area.Bottom - area.Top + 1;
  }
  if (progress) progress->EndStage();
}

void ThxSpreadSheetXMLSSWriter::WriteWorksheet(ThxXmlWriter& AWriter, ThxSpreadSheetTableView* AView, const TRect& AArea)
{
  ThxSpreadSheetTableColumns& columns = AView->Columns();
  ThxSpreadSheetTableRows& rows = AView->Rows();
  // The first link of each top-left cell.
  FHyperlinks.clear();
  // The key packs the row into the high 32 bits and the column into the low ones: row 2, column 3
  // gives 2 * 2^32 + 3. WriteCell builds its key the same way. A later link on the same cell is
  // ignored because emplace keeps the entry already there. Links that belong to a container are
  // not cell links and are skipped.
  for (ThxSpreadSheetHyperlink* link = AView->Hyperlinks().First(); link; link = link->Next())
    if (!link->GetContainer() && link->IsAreaCorrect())
      FHyperlinks.emplace(qint64(link->Area().Top) << 32 | link->Area().Left, link);
  AWriter.WriteStartElement(QStringLiteral("Worksheet"));
  AWriter.WriteAttributeString(QStringLiteral("ss:Name"), XMLText(AView->Caption()));
  WriteDefinedNames(AWriter, AView);
  AWriter.WriteStartElement(QStringLiteral("Table"));
  // Hidden columns and rows are not written, so the announced size counts the visible ones.
  AWriter.WriteAttributeInteger(QStringLiteral("ss:ExpandedColumnCount"), columns.CountVisibleItems(AArea.Left, AArea.Right));
  AWriter.WriteAttributeInteger(QStringLiteral("ss:ExpandedRowCount"), rows.CountVisibleItems(AArea.Top, AArea.Bottom));
  AWriter.WriteAttributeString(QStringLiteral("ss:DefaultColumnWidth"), hxXMLSSPixelsToPoints(columns.DefaultSize()));
  AWriter.WriteAttributeString(QStringLiteral("ss:DefaultRowHeight"), hxXMLSSPixelsToPoints(rows.DefaultSize()));

  int hidden = 0;
  for (int p = columns.LowerBound(AArea.Left); p < columns.Count(); ++p) {
    ThxSpreadSheetTableItem* column = columns.ItemAt(p);
    if (column->Index() > AArea.Right) break;
    if (!column->Visible()) {
      ++hidden;
      continue;
    }
    AWriter.WriteStartElement(QStringLiteral("Column"));
    // The index starts at 1 at the area's left edge and closes the gaps of the hidden columns
    // passed so far. With the edge at column 2 and one hidden column before it, column 5 becomes 5
    // - 2 + 1 - 1 = 3.
    AWriter.WriteAttributeInteger(QStringLiteral("ss:Index"), column->Index() - AArea.Left + 1 - hidden);
    AWriter.WriteAttributeInteger(QStringLiteral("ss:AutoFitWidth"), 0);
    if (!column->IsDefaultStyle()) AWriter.WriteAttributeString(QStringLiteral("ss:StyleID"), GetStyleID(column->StyleHandle()));
    if (!column->DefaultSize()) AWriter.WriteAttributeString(QStringLiteral("ss:Width"), hxXMLSSPixelsToPoints(column->Size()));
    AWriter.WriteEndElement();
  }

  ThxSpreadSheetCustomFilerProgressHelper* progress = ProgressHelper();
  const ThxSpreadSheetMergedCellList& merged = AView->MergedCells();
  // The counter is used again for rows and must restart, or hidden columns would shift them.
  hidden = 0;
  // Rows that have no item get no element. The explicit ss:Index of the next written row bridges
  // the gap.
  for (int p = rows.LowerBound(AArea.Top); p < rows.Count(); ++p) {
    auto* row = static_cast<ThxSpreadSheetTableRow*>(rows.ItemAt(p));
    if (row->Index() > AArea.Bottom) break;
    // Set before the visibility test, so that hidden rows move the progress too: the stage total
    // includes them.
    if (progress) progress->SetTaskNumber(int(std::min<qint64>(FRowsWritten + row->Index() - AArea.Top, 1 << 30)));
    if (!row->Visible()) {
      ++hidden;
      continue;
    }
    AWriter.WriteStartElement(QStringLiteral("Row"));
    if (!row->IsDefaultStyle()) AWriter.WriteAttributeString(QStringLiteral("ss:StyleID"), GetStyleID(row->StyleHandle()));
    AWriter.WriteAttributeInteger(QStringLiteral("ss:Index"), row->Index() - AArea.Top + 1 - hidden);
    if (!row->DefaultSize()) AWriter.WriteAttributeString(QStringLiteral("ss:Height"), hxXMLSSPixelsToPoints(row->Size()));
    AWriter.WriteAttributeInteger(QStringLiteral("ss:AutoFitHeight"), row->IsCustomSize() ? 0 : 1);
    // number is the position, from 1, that the next visible column gets in the document. previous
    // is the first column not yet counted.
    int number = 1;
    int previous = AArea.Left;
    std::vector<ThxSpreadSheetCell*> cells;
    row->Cells()->ForEachInRange(AArea.Left, AArea.Right, [&](ThxSpreadSheetCell* ACell) { cells.push_back(ACell); });
    for (ThxSpreadSheetCell* cell : cells) {
      // Steps over the columns without a cell since the last one, counting the visible ones. With
      // cells in columns 0 and 3 and column 2 hidden, the first cell gets 1, column 1 takes 2, and
      // the cell in column 3 gets 3.
      for (int column = previous; column < cell->ColumnIndex(); ++column)
        if (columns.GetItemSize(column) >= 1) ++number;
      // Moved on before the hidden test below, so that a skipped column is not looked at again for
      // the next cell.
      previous = cell->ColumnIndex() + 1;
      if (columns.GetItemSize(cell->ColumnIndex()) < 1) continue;
      TRect area(cell->ColumnIndex(), row->Index(), cell->ColumnIndex(), row->Index());
      const ThxSpreadSheetMergedCell* m = merged.Count() ? merged.FindCell(row->Index(), cell->ColumnIndex()) : nullptr;
      if (m) area = m->Area();
      // A cell covered by a merge is not written, but its column still takes a number below, so
      // the cells after it keep their places.
      if (!m || (area.Left == cell->ColumnIndex() && area.Top == row->Index())) WriteCell(AWriter, AView, cell, number, area);
      ++number;
    }
    AWriter.WriteEndElement();
  }
  AWriter.WriteEndElement();
  AWriter.WriteEndElement();
}

// ---------------------------------------------------------------------------------------------
// Cells

void ThxSpreadSheetXMLSSWriter::WriteCell(ThxXmlWriter& AWriter, ThxSpreadSheetTableView* AView, ThxSpreadSheetCell* ACell, int ANumber,
                                          const TRect& AArea)
{
  AWriter.WriteStartElement(QStringLiteral("Cell"));
  // The style may differ from the cell's own when the area is merged. PopulateStyles registered it
  // under the same rule.
  const Ref<ThxSpreadSheetCellStyleHandle> style = GetCellStyle(AView, ACell, AArea);
  AWriter.WriteAttributeString(QStringLiteral("ss:StyleID"), GetStyleID(style.Get()));
  AWriter.WriteAttributeInteger(QStringLiteral("ss:Index"), ANumber);
  // A single cell spans nothing: only merged areas count their visible columns and rows.
  const int across = AArea.Right > AArea.Left ? AView->Columns().CountVisibleItems(AArea.Left, AArea.Right) - 1 : 0;
  const int down = AArea.Bottom > AArea.Top ? AView->Rows().CountVisibleItems(AArea.Top, AArea.Bottom) - 1 : 0;
  // The span counts the visible columns beyond the first one: a merge over four columns with one
  // hidden gives 3 - 1 = 2. When nothing visible remains beyond the first, the attribute is left
  // out.
  if (across > 0) AWriter.WriteAttributeInteger(QStringLiteral("ss:MergeAcross"), across);
  if (down > 0) AWriter.WriteAttributeInteger(QStringLiteral("ss:MergeDown"), down);
  if (const ThxSpreadSheetFormula* formula = ACell->AsFormula(); formula && CanWriteFormula(formula)) {
    if (formula->IsArrayFormula()) {
      const TRect array = formula->ArrayFormulaArea();
      const int h = array.Bottom - array.Top + 1;
      const int w = array.Right - array.Left + 1;
      // The range is relative to the cell that holds the formula: an array of 3 rows and 2 columns
      // is written as RC:R[2]C[1], and a single cell as plain RC.
      AWriter.WriteAttributeString(QStringLiteral("ss:ArrayRange"), h == 1 && w == 1 ? QStringLiteral("RC")
                                                                                     : QStringLiteral("RC:R[%1]C[%2]").arg(h - 1).arg(w - 1));
    }
    AWriter.WriteAttributeString(QStringLiteral("ss:Formula"), XMLText(formula->AsText()));
  }
  // The map holds the links by their top-left cell, so a link over a larger area is written once,
  // at that cell. Links to references are not written as ss:HRef.
  if (const auto it = FHyperlinks.find(qint64(ACell->RowIndex()) << 32 | ACell->ColumnIndex());
      it != FHyperlinks.end() && it->second->ValueType() != hvtReference) {
    AWriter.WriteAttributeString(QStringLiteral("ss:HRef"), XMLText(it->second->Value()));
    AWriter.WriteAttributeString(QStringLiteral("x:HRefScreenTip"), XMLText(it->second->ScreenTip()));
  }
  // A blank cell still has its element for the style, span, link or comment, only without Data.
  if (ACell->DataType() != cdtBlank) WriteValue(AWriter, ACell);
  if (ThxSpreadSheetCommentContainer* comment = AView->Containers().FindCommentContainer(ACell->RowIndex(), ACell->ColumnIndex());
      comment && comment->Cell() == ACell) {
    AWriter.WriteStartElement(QStringLiteral("Comment"));
    AWriter.WriteAttributeString(QStringLiteral("ss:Author"), XMLText(comment->Author()));
    AWriter.WriteAttributeInteger(QStringLiteral("ss:ShowAlways"), comment->Visible() ? 1 : 0);
    AWriter.WriteStartElement(QStringLiteral("ss"), QStringLiteral("Data"), hxXMLSSNamespace);
    AWriter.SetMixedContent();
    // From here on unprefixed names are HTML, which the B, I, U, S and Font elements of
    // WriteFontText rely on. Data itself stays in the spreadsheet namespace through its ss prefix.
    AWriter.WriteAttributeString(QStringLiteral("xmlns"), hxXMLSSHTMLNamespace);
    WriteFontText(AWriter, comment->TextBox().Font(), comment->TextBox().TextAsString());
    AWriter.WriteEndElement();
    AWriter.WriteEndElement();
  }
  AWriter.WriteEndElement();
}

void ThxSpreadSheetXMLSSWriter::WriteValue(ThxXmlWriter& AWriter, ThxSpreadSheetCell* ACell)
{
  // Strings are handled apart because they may carry formatted runs. The remaining types share one
  // Data element at the end of the method.
  if (ACell->DataType() == cdtString) {
    const ThxSpreadSheetSharedString* string = ACell->AsSharedString();
    const auto* formatted = ACell->IsFormattedSharedString() ? static_cast<const ThxSpreadSheetFormattedSharedString*>(string) : nullptr;
    // A formatted string without runs has nothing to mark up and is written like a plain one. This
    // also guards the access to the first run below.
    if (!formatted || formatted->Runs().Count() == 0) {
      AWriter.WriteStartElement(QStringLiteral("Data"));
      AWriter.WriteAttributeString(QStringLiteral("ss:Type"), QStringLiteral("String"));
      AWriter.WriteString(XMLText(string->Value()));
      AWriter.WriteEndElement();
      return;
    }
    const QString& text = formatted->Value();
    const ThxSpreadSheetFormattedSharedStringRuns& runs = formatted->Runs();
    // The prefix is needed because this element makes HTML the default namespace: without it, Data
    // would become an HTML element.
    AWriter.WriteStartElement(QStringLiteral("ss"), QStringLiteral("Data"), hxXMLSSNamespace);
    // The reader keeps every space of the text: nothing goes between its runs.
    AWriter.SetMixedContent();
    AWriter.WriteAttributeString(QStringLiteral("ss:Type"), QStringLiteral("String"));
    AWriter.WriteAttributeString(QStringLiteral("xmlns"), hxXMLSSHTMLNamespace);
    const int size = int(text.size());
    // Run positions start at 1 and are clamped to the text. What precedes the first run is written
    // without a font and so keeps the cell's.
    const int first = std::clamp(runs.Items(0).StartIndex() - 1, 0, size);
    if (first > 0) AWriter.WriteString(XMLText(text.left(first)));
    for (int i = 0; i < runs.Count(); ++i) {
      const int start = std::clamp(runs.Items(i).StartIndex() - 1, 0, size);
      // A run ends where the next one starts, and the last one at the end of the text. For "Hello
      // world" with runs at 1 and 7 the parts are 0 to 6, "Hello ", and 6 to 11, "world".
      const int finish = i + 1 < runs.Count() ? std::clamp(runs.Items(i + 1).StartIndex() - 1, start, size) : size;
      // Runs that begin at the same place, or past the end of the text, have no characters and
      // would leave empty elements.
      if (finish <= start) continue;
      if (const ThxSpreadSheetFontHandle* font = runs.Items(i).FontHandle())
        WriteFontText(AWriter, font, text.mid(start, finish - start));
      else
        AWriter.WriteString(XMLText(text.mid(start, finish - start)));
    }
    AWriter.WriteEndElement();
    return;
  }

  ThxSpreadSheetCellDataType type = ACell->DataType();
  Variant value;
  ThxSpreadSheetFormulaErrorCode error = ecNone;
  if (const ThxSpreadSheetFormula* formula = ACell->AsFormula()) {
    error = formula->ActualErrorCode();
    value = formula->ActualValue();
    // A formula is written with the type of its result, not as a formula type. An error takes
    // precedence over whatever the value holds.
    type = error != ecNone ? cdtError : ValueType(value);
  }
  QString text;
  // Each case takes its value from the formula's result if there is a formula, else from the cell
  // itself.
  switch (type) {
  case cdtBoolean: text = (ACell->AsFormula() ? value.ToBoolean() : ACell->AsBoolean()) ? QStringLiteral("1") : QStringLiteral("0"); break;
  case cdtError: text = hxSpreadSheetErrorCodeToString(ACell->AsFormula() ? error : ACell->AsError()); break;
  case cdtCurrency:
  case cdtFloat: text = NumberText(ACell->AsFormula() ? value.ToDouble() : ACell->AsFloat()); break;
  case cdtInteger: text = ACell->AsFormula() ? value.ToString() : QString::number(ACell->AsInteger()); break;
  case cdtDateTime: {
    const TDateTime date = ACell->AsFormula() ? value.ToDouble() : ACell->AsDateTime();
    // An ISO 8601 date and time with milliseconds: mm is the month, nn the minutes, and the quoted
    // T is literal. Invariant settings keep the text independent of the user's locale.
    text = hxFormatDateTime(QStringLiteral("yyyy-mm-dd'T'hh:nn:ss.zzz"), date, InvariantFormatSettings());
    break;
  }
  default: text = ACell->AsFormula() ? value.ToString() : ACell->AsString(); break;
  }
  AWriter.WriteStartElement(QStringLiteral("Data"));
  AWriter.WriteAttributeString(QStringLiteral("ss:Type"), hxXMLSSDataTypeName(type));
  AWriter.WriteString(XMLText(text));
  AWriter.WriteEndElement();
}

// Wraps the text in one element for each font style that is set, with Font innermost. The caller
// must already have made HTML the default namespace on an enclosing element.
void ThxSpreadSheetXMLSSWriter::WriteFontText(ThxXmlWriter& AWriter, const ThxSpreadSheetFontHandle* AFont, const QString& AText)
{
  // Tags and Styles are read in parallel, so an entry in one needs its partner at the same
  // position in the other.
  static const char* const Tags[] = {"B", "I", "U", "S"};
  static const TFontStyle Styles[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
  int opened = 0;
  for (int i = 0; i < 4; ++i)
    if (AFont->Style().Contains(Styles[i])) {
      AWriter.WriteStartElement(QString::fromLatin1(Tags[i]));
      // Keeps the writer from putting layout whitespace between the nested elements, where it
      // would count as text of the cell or comment.
      AWriter.SetMixedContent();
      ++opened;
    }
  AWriter.WriteStartElement(QStringLiteral("Font"));
  AWriter.WriteAttributeString(QStringLiteral("html:Face"), XMLText(AFont->Name()));
  AWriter.WriteAttributeInteger(QStringLiteral("html:Size"), AFont->Size());
  if (hxXMLSSIsWrittenColor(AFont->Color())) AWriter.WriteAttributeString(QStringLiteral("html:Color"), hxXMLSSColorToString(AFont->Color()));
  // Left out for the default character set, unlike in WriteStyle, where it is written each time.
  if (AFont->Charset() != hxDefaultCharset) AWriter.WriteAttributeInteger(QStringLiteral("x:CharSet"), AFont->Charset());
  AWriter.WriteString(XMLText(AText));
  AWriter.WriteEndElement();
  // End elements carry no name here, so their number must match what was opened: bold underlined
  // text opens B, then U, and closes both after Font, the inner one first.
  for (int i = 0; i < opened; ++i) AWriter.WriteEndElement();
}
