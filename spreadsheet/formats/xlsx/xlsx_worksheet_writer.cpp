/*
 * Writes one sheet of a table view as its worksheet XML part. ExecuteCore opens the root element
 * and WriteContent then calls the Write methods in schema order, so their calls must not be
 * rearranged. Settings go through the XML writer, while WriteRows puts most of the grid straight
 * into the same stream through TRawXml, and each side has to flush before the other writes. Style
 * indexes, shared string indexes and part numbers come from the owning workbook writer. Drawings,
 * comments and external links are tied to the sheet by relationship ids.
 */
#include "spreadsheet/formats/xlsx/xlsx_worksheet_writer.h"

#include "spreadsheet/formats/xlsx/xlsx_conditional_formatting.h"

#include "platform/core/streams.h"
#include "platform/core/xml_writer.h"
#include "spreadsheet/core/io/spreadsheet_format_utilities.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_engine_services.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_outline_groups.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/core/model/protection/spreadsheet_protection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_selection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view_options.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/formats/xlsx/xlsx_comments.h"
#include "spreadsheet/formats/xlsx/xlsx_drawing.h"
#include "spreadsheet/formats/xlsx/xlsx_styles_writer.h"
#include "spreadsheet/foundation/column_width_helper.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {
const QString AttrR = QStringLiteral("r");
const QString AttrS = QStringLiteral("s");
const QString AttrT = QStringLiteral("t");
const QString ElemC = QStringLiteral("c");
const QString ElemV = QStringLiteral("v");
const QString ElemF = QStringLiteral("f");
const QString ElemRow = QStringLiteral("row");

// Left and Top are clamped first because they are the lower bounds for Right and Bottom, so the
// result holds at least one cell: columns 5 to 2 become 5 to 5. An area wholly off the sheet comes
// out as cells at its edge, so a caller that wants it dropped must test for that beforehand, as
// SelectionReference does for negative areas.
TRect CutToSheet(TRect AArea)
{
  AArea.Left = std::clamp(AArea.Left, 0, hxSpreadSheetMaxColumnIndex);
  AArea.Top = std::clamp(AArea.Top, 0, hxSpreadSheetMaxRowIndex);
  AArea.Right = std::clamp(AArea.Right, AArea.Left, hxSpreadSheetMaxColumnIndex);
  AArea.Bottom = std::clamp(AArea.Bottom, AArea.Top, hxSpreadSheetMaxRowIndex);
  return AArea;
}

// Does no cutting of its own; selections, hyperlinks and array formulas pass their areas through
// CutToSheet first.
QString AreaText(const TRect& AArea) { return hxSpreadSheetAreaReference(AArea, false); }

// A formula's result as a cell's "t" and "v": what programs that read without calculating show.
struct TFormulaResult {
  QString Type;  // empty for a number
  QString Value;
  // False means that no "v" is written, which differs from an empty Value: a formula that gives an
  // empty string still writes an empty "v" with the type "str".
  bool HasValue = false;
};

// An error code wins over whatever value the formula holds. Booleans are tested before numbers, so
// TRUE is kept as type "b" with the text 1 and not as a plain number.
TFormulaResult GetFormulaResult(const ThxSpreadSheetFormula& AFormula)
{
  TFormulaResult result;
  const Variant value = AFormula.ActualValue();
  const ThxSpreadSheetFormulaErrorCode error = AFormula.ActualErrorCode();
  if (error != ecNone) {
    result.Type = QStringLiteral("e");
    result.Value = hxSpreadSheetErrorCodeToString(error);
  } else if (value.IsBoolean()) {
    result.Type = QStringLiteral("b");
    result.Value = value.ToBoolean() ? QStringLiteral("1") : QStringLiteral("0");
  } else if (value.IsString()) {
    result.Type = QStringLiteral("str");
    result.Value = value.ToString();
  } else if (value.IsEmptyOrNull()) {
    // An empty result is kept as the number 0, which is what spreadsheets show for a formula that
    // refers to an empty cell. Type stays empty, so the cell gets no "t".
    result.Value = QStringLiteral("0");
  } else if (value.IsNumeric()) {
    const double number = value.ToDouble();
    // Infinity and NaN have no number text in the format, so they are kept as the ecNUM error.
    if (std::isfinite(number))
      result.Value = ThxXmlWriter::FloatToText(number);
    else {
      result.Type = QStringLiteral("e");
      result.Value = hxSpreadSheetErrorCodeToString(ecNUM);
    }
  } else
    return result;  // no single value to keep
  result.HasValue = true;
  return result;
}

// Writes a three-state option: for bDefault the attribute is left out and the reader applies its
// own default, which is not the same as writing false.
void WriteDefaultBoolean(ThxXmlWriter& AWriter, const QString& AName, ThxDefaultBoolean AValue)
{
  if (AValue != bDefault) AWriter.WriteAttributeBoolean(AName, AValue == bTrue);
}

// The texts of the print enumerations, in the order of their enumerations.
QString PageOrientationToString(ThxSpreadSheetTableViewOptionsPrintPageOrientation AValue)
{
  // The enumeration value is the index here, so a new or moved enumerator needs the same change in
  // this table. "default" is a legal text of the format, so WritePageSetup writes the orientation
  // without a test.
  static const char* const Names[] = {"default", "landscape", "portrait"};
  return QString::fromLatin1(Names[AValue]);
}

QString PageOrderToString(ThxSpreadSheetTableViewOptionsPrintPrintingPageOrder AValue)
{
  // The first text is empty because WritePageSetup leaves the attribute out for opppDefault and
  // does not call this function then.
  static const char* const Names[] = {"", "downThenOver", "overThenDown"};
  return QString::fromLatin1(Names[AValue]);
}

QString CellCommentsToString(ThxSpreadSheetTableViewOptionsPrintSourceCellComments AValue)
{
  // There is no empty text in this table, so the caller writes "cellComments" without testing for
  // a default.
  static const char* const Names[] = {"asDisplayed", "atEnd", "none"};
  return QString::fromLatin1(Names[AValue]);
}

QString ErrorIndicationToString(ThxSpreadSheetTableViewOptionsPrintSourceErrorIndication AValue)
{
  // As with the page order, the empty text belongs to the default, which the caller filters out.
  // "NA" is the format's own spelling for showing errors as #N/A.
  static const char* const Names[] = {"", "blank", "dash", "displayed", "NA"};
  return QString::fromLatin1(Names[AValue]);
}

// Whether two column items (either may be missing) write the same "col".
bool SameColumn(const ThxSpreadSheetTableItem* A, const ThxSpreadSheetTableItem* B)
{
  // With one item missing the pointers differ and the answer is false; with both missing they are
  // equal and two missing columns join one run. Past this line both items exist.
  if (!A || !B) return A == B;
  // Styles are compared by handle, not by content. What is compared here has to cover what
  // WriteColumns writes from an item, because a run takes its values from its first column: a new
  // "col" attribute must be added here too, or the other columns of the run would get the wrong
  // value.
  return A->StyleHandle() == B->StyleHandle() && A->Size() == B->Size() && A->Visible() == B->Visible() &&
         A->DefaultSize() == B->DefaultSize() && A->IsCustomSize() == B->IsCustomSize();
}

// A column item that says nothing the sheet's default column does not (it exists because a
// cell of the column does) is written as a missing one.
const ThxSpreadSheetTableItem* ColumnItem(const ThxSpreadSheetTableColumns& AColumns, int AIndex, const ThxSpreadSheetCellStyleHandle* ADefaultStyle)
{
  const ThxSpreadSheetTableItem* item = AColumns.GetItem(AIndex);
  // All three conditions must hold. A hidden column of default width and style is kept, for
  // instance, while one that merely holds cells gives nullptr and can join a run of missing
  // columns.
  if (item && item->DefaultSize() && item->Visible() && item->StyleHandle() == ADefaultStyle) return nullptr;
  return item;
}

int LastItemIndex(const ThxSpreadSheetTableItems& AItems)
{
  // The -1 for an empty list lets callers pass the result to std::max, where it leaves the edge of
  // the cell area as it is.
  const ThxSpreadSheetTableItem* last = AItems.Last();
  return last ? last->Index() : -1;
}

// The first index of the first group and the last index of the last one (-1, -1 without groups).
std::pair<int, int> GroupsRange(const ThxSpreadSheetTableItemGroups& AGroups)
{
  if (AGroups.Count() == 0) return {-1, -1};
  int first = AGroups.Items(0)->StartIndex(), last = AGroups.Items(0)->FinishIndex();
  // Looks at every group instead of relying on their order. Callers test the start for >= 0, so
  // the -1 of a sheet without groups leaves their range alone.
  for (int i = 1; i < AGroups.Count(); ++i) {
    first = std::min(first, AGroups.Items(i)->StartIndex());
    last = std::max(last, AGroups.Items(i)->FinishIndex());
  }
  return {first, last};
}
}  // namespace

ThxXLSXWriterWorksheetTableViewBuilder::ThxXLSXWriterWorksheetTableViewBuilder(ThxSpreadSheetXLSXWriter* AOwner,
                                                                               ThxXLSXRelationships* AOwnerRels,
                                                                               const QString& ATargetFileName, ThxSpreadSheetTableView* AView)
  : ThxXLSXWriterCustomXMLBuilder(AOwner, AOwnerRels, ATargetFileName), FView(AView)
{
}

double ThxXLSXWriterWorksheetTableViewBuilder::ConvertPixelsToPoints(int APixels)
{
  // A size of zero or less counts as one pixel, so no row is written with a height of 0; hiding a
  // row is the job of its "hidden" attribute.
  return ThxValueUnitsHelper::PixelsToPoints(std::max(APixels, 1));
}

const QString& ThxXLSXWriterWorksheetTableViewBuilder::ColumnName(int AIndex)
{
  // The names of all columns are built at the first call, so that a cell costs a lookup and not a
  // conversion. The list is not changed after that, so the returned references stay good as long
  // as the builder lives. An index out of range gives the name of the nearest edge column.
  if (FColumnNames.isEmpty()) {
    FColumnNames.reserve(hxSpreadSheetMaxColumnCount);
    for (int i = 0; i < hxSpreadSheetMaxColumnCount; ++i) FColumnNames.append(ThxSpreadSheetColumnReferences::NameByIndex(i));
  }
  return FColumnNames[std::clamp(AIndex, 0, hxSpreadSheetMaxColumnIndex)];
}

const QByteArray& ThxXLSXWriterWorksheetTableViewBuilder::ColumnNameBytes(int AIndex)
{
  // The same names as bytes for the raw path of WriteRows. They are taken from ColumnName so that
  // both lists agree, and Latin-1 loses nothing because column names are plain letters.
  if (FColumnNameBytes.empty()) {
    FColumnNameBytes.reserve(hxSpreadSheetMaxColumnCount);
    for (int i = 0; i < hxSpreadSheetMaxColumnCount; ++i) FColumnNameBytes.push_back(ColumnName(i).toLatin1());
  }
  return FColumnNameBytes[std::size_t(std::clamp(AIndex, 0, hxSpreadSheetMaxColumnIndex))];
}

// "worksheet": the whole sheet part.
void ThxXLSXWriterWorksheetTableViewBuilder::ExecuteCore(ThxXmlWriter& AWriter)
{
  AWriter.WriteStartElement(QStringLiteral("worksheet"));
  AWriter.WriteAttributeString(QStringLiteral("xmlns"), hxXLSX::NamespaceMain);
  // Binds the "r" prefix that "r:id" needs in hyperlinks, "drawing" and "legacyDrawing"; without
  // it the part would not be well-formed for a namespace-aware reader.
  AWriter.WriteAttributeString(QStringLiteral("xmlns:r"), hxXLSX::NamespaceRelationships);
  WriteContent(AWriter);
  AWriter.WriteEndElement();
}

// The children of "worksheet", in the order the schema asks.
void ThxXLSXWriterWorksheetTableViewBuilder::WriteContent(ThxXmlWriter& AWriter)
{
  const TRect& dimensions = FView->Dimensions();
  // The area starts at the first cell whatever the dimensions say. A Right or Bottom of -1 becomes
  // 0, so a sheet without cells still has a one-cell area for "dimension", and the loops over
  // columns and rows have a valid start.
  const TRect area(0, 0, std::clamp(dimensions.Right, 0, hxSpreadSheetMaxColumnIndex), std::clamp(dimensions.Bottom, 0, hxSpreadSheetMaxRowIndex));

  AWriter.WriteStartElement(QStringLiteral("sheetPr"));
  AWriter.WriteStartElement(QStringLiteral("outlinePr"));
  // An expand button at the end of a group means a summary row below it or a summary column to its
  // right. Both attributes are written even when false, because the format takes a missing one as
  // true.
  AWriter.WriteAttributeBoolean(QStringLiteral("summaryBelow"), FView->Rows().Groups().ExpandButtonPosition() == gebpGroupFinish);
  AWriter.WriteAttributeBoolean(QStringLiteral("summaryRight"), FView->Columns().Groups().ExpandButtonPosition() == gebpGroupFinish);
  AWriter.WriteEndElement();
  const ThxSpreadSheetTableViewOptionsPrintPageScaleMode scaleMode = FView->OptionsPrint().Page().ScaleMode();
  // This flag decides whether a reader applies the "fitToWidth" and "fitToHeight" that
  // WritePageSetup writes in any case.
  if (scaleMode != oppsmDefault) {
    AWriter.WriteStartElement(QStringLiteral("pageSetUpPr"));
    AWriter.WriteAttributeBoolean(QStringLiteral("fitToPage"), scaleMode == oppsmFitToPage);
    AWriter.WriteEndElement();
  }
  AWriter.WriteEndElement();

  AWriter.WriteStartElement(QStringLiteral("dimension"));
  AWriter.WriteAttributeString(QStringLiteral("ref"), AreaText(area));
  AWriter.WriteEndElement();

  WriteViews(AWriter);
  WriteFormatProperties(AWriter);
  WriteColumns(AWriter, area);
  WriteRows(AWriter, area);

  if (FView->OptionsProtection().Protected()) WriteProtection(AWriter);
  // The schema wants at least one child in "mergeCells", so an empty list must write no element.
  // WriteColumns and WriteHyperlinks keep the same rule by opening their element at the first
  // child.
  if (FView->MergedCells().Count() > 0) WriteMergedCells(AWriter);
  // One builder serves two places of the part: the rules go here, before the hyperlinks, and the
  // extensions at the very end. It must therefore live until the last call.
  ThxXLSXWriterWorksheetConditionalFormattingBuilder conditionalFormatting(Writer(), FView->ConditionalFormatting());
  conditionalFormatting.WriteRules(AWriter);
  WriteHyperlinks(AWriter);
  WritePrintOptions(AWriter);
  ThxSpreadSheetTableViewOptionsPrint& print = FView->OptionsPrint();
  if (print.Page().Margins().Assigned()) WritePageMargins(AWriter);
  WritePageSetup(AWriter);
  if (print.HeaderFooter().Assigned()) WriteHeaderFooter(AWriter);
  const auto& pagination = print.Pagination();
  if (!pagination.RowPageBreaks().empty())
    WritePageBreaks(AWriter, QStringLiteral("rowBreaks"), std::max(dimensions.Bottom, 0), pagination.RowPageBreaks());
  if (!pagination.ColumnPageBreaks().empty())
    WritePageBreaks(AWriter, QStringLiteral("colBreaks"), std::max(dimensions.Right, 0), pagination.ColumnPageBreaks());
  WriteContainers(AWriter);
  // The extension list is the last child of "worksheet" in the schema, so nothing may be written
  // after this call.
  conditionalFormatting.WriteExtensions(AWriter);
}

// "drawing" (pictures, shapes, text boxes) and "legacyDrawing" (the comments), each with its parts.
void ThxXLSXWriterWorksheetTableViewBuilder::WriteContainers(ThxXmlWriter& AWriter)
{
  std::vector<ThxSpreadSheetContainer*> drawings;
  std::vector<ThxSpreadSheetCommentContainer*> comments;
  ThxSpreadSheetContainers& containers = FView->Containers();
  for (int i = 0; i < containers.Count(); ++i) {
    ThxSpreadSheetContainer* container = containers[i];
    // The comment test comes first, so a comment container cannot end up among the drawings,
    // whatever classes it derives from.
    if (auto* comment = dynamic_cast<ThxSpreadSheetCommentContainer*>(container)) {
      // A comment is stored under the reference of its cell, so one without a cell is left out.
      if (comment->Cell()) comments.push_back(comment);
    } else if (dynamic_cast<ThxSpreadSheetShapeContainer*>(container))
      drawings.push_back(container);
  }
  ThxSpreadSheetXLSXWriter* writer = Writer();
  if (!drawings.empty()) {
    const QString name = QStringLiteral("xl/drawings/drawing%1.xml").arg(writer->NextPartNumber(QStringLiteral("drawing")));
    // The sub-task gets this part's relationships, and nothing in this method adds the drawing to
    // them. GetIdByTarget looks the id up by target, so it has to come after the sub-task; the
    // target is the part name with a leading slash.
    ExecuteSubTask(std::make_unique<ThxXLSXWriterWorksheetContainersBuilder>(writer, &Rels(), name, drawings));
    AWriter.WriteStartElement(QStringLiteral("drawing"));
    AWriter.WriteAttributeString(QStringLiteral("r:id"), Rels().GetIdByTarget(u'/' + name));
    AWriter.WriteEndElement();
  }
  if (!comments.empty()) {
    // One number names both parts, so comments3.xml goes with vmlDrawing3.vml. The number is taken
    // once for the pair.
    const int number = writer->NextPartNumber(QStringLiteral("comments"));
    const QString commentsName = QStringLiteral("xl/comments%1.xml").arg(number);
    const QString vmlName = QStringLiteral("xl/drawings/vmlDrawing%1.vml").arg(number);
    ExecuteSubTask(std::make_unique<ThxXLSXWriterWorksheetTableViewCommentsBuilder>(writer, &Rels(), commentsName, comments));
    ExecuteSubTask(std::make_unique<ThxXLSXWriterWorksheetTableViewLegacyDrawingBuilder>(writer, &Rels(), vmlName, comments));
    // The sheet names the VML part alone. A reader finds the comments part through the
    // relationships, so it needs no element here.
    AWriter.WriteStartElement(QStringLiteral("legacyDrawing"));
    AWriter.WriteAttributeString(QStringLiteral("r:id"), Rels().GetIdByTarget(u'/' + vmlName));
    AWriter.WriteEndElement();
  }
}

// --- Views ---

QString ThxXLSXWriterWorksheetTableViewBuilder::ActivePaneName() const
{
  // A frozen index counts from 0 and a negative one means no freeze in that direction. The active
  // pane is the one that scrolls: with just row 0 frozen it is "bottomLeft". WritePane and
  // WriteSelection both take the name from here, so the two elements agree.
  const bool columns = FView->FrozenColumn() >= 0, rows = FView->FrozenRow() >= 0;
  if (columns && rows) return QStringLiteral("bottomRight");
  if (rows) return QStringLiteral("bottomLeft");
  if (columns) return QStringLiteral("topRight");
  return QString();
}

// "sheetViews" with one "sheetView".
void ThxXLSXWriterWorksheetTableViewBuilder::WriteViews(ThxXmlWriter& AWriter)
{
  const ThxSpreadSheetTableViewOptions& options = FView->Options();
  AWriter.WriteStartElement(QStringLiteral("sheetViews"));
  AWriter.WriteStartElement(QStringLiteral("sheetView"));
  AWriter.WriteAttributeInteger(QStringLiteral("workbookViewId"), 0);
  // The format allows zoom factors from 10 to 400. The usual 100 is what a reader assumes, so it
  // is not written.
  const int zoom = std::clamp(options.ZoomFactor(), 10, 400);
  if (zoom != 100) {
    AWriter.WriteAttributeInteger(QStringLiteral("zoomScale"), zoom);
    AWriter.WriteAttributeInteger(QStringLiteral("zoomScaleNormal"), zoom);
  }
  if (FView->Active()) AWriter.WriteAttributeBoolean(QStringLiteral("tabSelected"), true);
  AWriter.WriteAttributeBoolean(QStringLiteral("showZeros"), options.ActualZeroValues());
  AWriter.WriteAttributeBoolean(QStringLiteral("showFormulas"), options.ActualShowFormulas());
  AWriter.WriteAttributeBoolean(QStringLiteral("showGridLines"), options.ActualGridLines());
  AWriter.WriteAttributeBoolean(QStringLiteral("showRowColHeaders"), options.ActualHeaders());
  if (options.ActualRightToLeftLayout()) AWriter.WriteAttributeBoolean(QStringLiteral("rightToLeft"), true);
  // The schema puts "pane" before "selection", and the selection refers to the pane by name.
  if (FView->FrozenColumn() >= 0 || FView->FrozenRow() >= 0) WritePane(AWriter);
  if (FView->Selection().Count() > 0) WriteSelection(AWriter);
  AWriter.WriteEndElement();
  AWriter.WriteEndElement();
}

// "pane".
void ThxXLSXWriterWorksheetTableViewBuilder::WritePane(ThxXmlWriter& AWriter)
{
  // For example, frozen column 1 and frozen row 0 give the top left cell "C2", an "xSplit" of 2
  // and a "ySplit" of 1. In a direction without a freeze the scroll position of the view is used
  // instead.
  const int frozenColumn = FView->FrozenColumn(), frozenRow = FView->FrozenRow();
  // The first scrollable cell lies just past the frozen part.
  const int topRow = std::min(frozenRow >= 0 ? frozenRow + 1 : FView->TopRow(), hxSpreadSheetMaxRowIndex);
  const int leftColumn = std::min(frozenColumn >= 0 ? frozenColumn + 1 : FView->LeftColumn(), hxSpreadSheetMaxColumnIndex);
  AWriter.WriteStartElement(QStringLiteral("pane"));
  AWriter.WriteAttributeString(QStringLiteral("topLeftCell"), hxSpreadSheetCellReference(topRow, leftColumn));
  AWriter.WriteAttributeString(QStringLiteral("state"), QStringLiteral("frozen"));
  AWriter.WriteAttributeString(QStringLiteral("activePane"), ActivePaneName());
  // For a frozen pane the split is the number of frozen columns or rows, which is the last frozen
  // index plus one.
  if (frozenColumn >= 0) AWriter.WriteAttributeInteger(QStringLiteral("xSplit"), frozenColumn + 1);
  if (frozenRow >= 0) AWriter.WriteAttributeInteger(QStringLiteral("ySplit"), frozenRow + 1);
  AWriter.WriteEndElement();
}

QString ThxXLSXWriterWorksheetTableViewBuilder::SelectionReference(const std::vector<TRect>& AAreas)
{
  QStringList texts;
  for (const TRect& area : AAreas) {
    // CutToSheet would turn an area that lies left of or above the sheet into cells at its edge,
    // and the file would select something the view does not.
    if (area.Right < 0 || area.Bottom < 0) continue;
    const QString text = AreaText(CutToSheet(area));
    // Duplicates are looked for after the cut, because two areas that differ just past the sheet's
    // edge become the same text.
    if (!texts.contains(text)) texts.append(text);
  }
  // The order is that of the texts and not of the cells: "A10" comes before "A2". It makes the
  // result independent of the order in which the areas were selected.
  std::sort(texts.begin(), texts.end(), [](const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
  return texts.join(u' ');
}

// "selection".
void ThxXLSXWriterWorksheetTableViewBuilder::WriteSelection(ThxXmlWriter& AWriter)
{
  const ThxSpreadSheetTableViewSelection& selection = FView->Selection();
  AWriter.WriteStartElement(QStringLiteral("selection"));
  const QString pane = ActivePaneName();
  if (!pane.isEmpty()) AWriter.WriteAttributeString(QStringLiteral("pane"), pane);
  const int row = selection.FocusedRow(), column = selection.FocusedColumn();
  // A focus outside the sheet has no cell reference, so the attribute is then left out while the
  // selected areas are still written.
  if (row >= 0 && row <= hxSpreadSheetMaxRowIndex && column >= 0 && column <= hxSpreadSheetMaxColumnIndex)
    AWriter.WriteAttributeString(QStringLiteral("activeCell"), hxSpreadSheetCellReference(row, column));
  AWriter.WriteAttributeString(QStringLiteral("sqref"), SelectionReference(selection.ToRectList()));
  AWriter.WriteEndElement();
}

// "sheetFormatPr".
void ThxXLSXWriterWorksheetTableViewBuilder::WriteFormatProperties(ThxXmlWriter& AWriter)
{
  AWriter.WriteStartElement(QStringLiteral("sheetFormatPr"));
  // The two defaults have different units: column widths are in characters, through the width
  // helper, and row heights are in points.
  AWriter.WriteAttributeFloat(QStringLiteral("defaultColWidth"), Writer()->ColumnWidthHelper().PixelsToWidth(FView->Columns().DefaultSize()));
  AWriter.WriteAttributeBoolean(QStringLiteral("customHeight"), true);
  AWriter.WriteAttributeFloat(QStringLiteral("defaultRowHeight"), ConvertPixelsToPoints(FView->Rows().DefaultSize()));
  AWriter.WriteEndElement();
}

// --- Columns and rows ---

// "cols" with one "col" per run of equal columns.
void ThxXLSXWriterWorksheetTableViewBuilder::WriteColumns(ThxXmlWriter& AWriter, const TRect& AArea)
{
  ThxSpreadSheetXLSXWriter* writer = Writer();
  ThxSpreadSheetTableColumns& columns = FView->Columns();
  ThxSpreadSheetTableItemGroups& groups = columns.Groups();
  ThxSpreadSheetCellStyleHandle* defaultStyle = SpreadSheet()->CellStyles().DefaultStyle();
  int start = AArea.Left;
  // Columns past the last cell can have a width, visibility or style of their own, and groups can
  // reach further still, so the range is widened to take them in before it is cut at the sheet's
  // edge.
  int finish = std::max(AArea.Right, LastItemIndex(columns));
  const auto [groupStart, groupFinish] = GroupsRange(groups);
  if (groupStart >= 0) {
    start = std::min(start, groupStart);
    finish = std::max(finish, groupFinish);
  }
  finish = std::min(finish, hxSpreadSheetMaxColumnIndex);
  bool opened = false;
  int lastWritten = -1;
  const int defaultSize = columns.DefaultSize();
  auto writeRun = [&](int AStart, int AFinish, const ThxSpreadSheetTableItem* AItem, const ThxSpreadSheetTableItemGroup* AGroup,
                      bool ACollapsed) {
    // A run with no item, no group and no collapsed flag says nothing and is skipped, so "cols"
    // can have gaps. Indexes count from 0 here and from 1 in the file: columns 1 to 2 are written
    // as min 2 and max 3.
    if (AFinish < AStart || AStart > hxSpreadSheetMaxColumnIndex || !(AItem || AGroup || ACollapsed)) return;
    if (!opened) {
      AWriter.WriteStartElement(QStringLiteral("cols"));
      opened = true;
    }
    AWriter.WriteStartElement(QStringLiteral("col"));
    AWriter.WriteAttributeInteger(QStringLiteral("max"), AFinish + 1);
    AWriter.WriteAttributeInteger(QStringLiteral("min"), AStart + 1);
    AWriter.WriteAttributeInteger(QStringLiteral("style"), writer->CellStyles().Add(AItem ? AItem->StyleHandle() : defaultStyle));
    // The width is written for default columns too, but "customWidth" marks just those with a size
    // of their own. Of these, "bestFit" marks the ones whose size is not a custom one.
    const bool ownSize = AItem && !AItem->DefaultSize();
    AWriter.WriteAttributeFloat(QStringLiteral("width"), writer->ColumnWidthHelper().PixelsToWidth(ownSize ? AItem->Size() : defaultSize));
    // In the file an outline level of 0 means no group, so levels that count from 0 are written
    // one higher.
    if (AGroup) AWriter.WriteAttributeInteger(QStringLiteral("outlineLevel"), AGroup->Level() + 1);
    if (ACollapsed) AWriter.WriteAttributeBoolean(QStringLiteral("collapsed"), true);
    if (ownSize) {
      AWriter.WriteAttributeBoolean(QStringLiteral("customWidth"), true);
      if (!AItem->IsCustomSize()) AWriter.WriteAttributeBoolean(QStringLiteral("bestFit"), true);
    }
    if (AItem && !AItem->Visible()) AWriter.WriteAttributeBoolean(QStringLiteral("hidden"), true);
    AWriter.WriteEndElement();
    lastWritten = AFinish;
  };
  if (finish >= start) {
    int runStart = start;
    const ThxSpreadSheetTableItem* runItem = ColumnItem(columns, start, defaultStyle);
    const ThxSpreadSheetTableItemGroup* runGroup = groups.Find(start, true);
    bool runCollapsed = false;
    // Goes one past the last column, where item and group count as missing, so that the final run
    // is written by the same code. With equal own widths in columns 1 and 2 of 0 to 4, the run 0
    // to 0 is skipped, 1 to 2 is written when index 3 differs, and 3 to 4 is skipped at index 5.
    for (int index = start + 1; index <= finish + 1; ++index) {
      const ThxSpreadSheetTableItem* item = index <= finish ? ColumnItem(columns, index, defaultStyle) : nullptr;
      const ThxSpreadSheetTableItemGroup* group = index <= finish ? groups.Find(index, true) : nullptr;
      if (index <= finish && group == runGroup && SameColumn(item, runItem)) continue;
      writeRun(runStart, index - 1, runItem, runGroup, runCollapsed);
      // The format puts the collapsed flag on the column after a group, not on the group itself,
      // so the flag is kept for the next run. It must be set after writeRun, which still needs the
      // previous value.
      runCollapsed = runGroup && !runGroup->Expanded();
      runStart = index;
      runItem = item;
      runGroup = group;
    }
    // A collapsed group at the end gives its flag to the column just after it.
    if (runCollapsed && finish < hxSpreadSheetMaxColumnIndex) writeRun(finish + 1, finish + 1, nullptr, nullptr, true);
  }
  if (writer->CellStyleDefault() != defaultStyle && lastWritten < hxSpreadSheetMaxColumnIndex) {
    // The columns after the last one written are the sheet's default column, which carries the
    // spreadsheet's default style (a reader takes a run that starts right after the last column
    // and ends at the sheet's edge for it).
    if (!opened) {
      AWriter.WriteStartElement(QStringLiteral("cols"));
      opened = true;
    }
    AWriter.WriteStartElement(QStringLiteral("col"));
    AWriter.WriteAttributeInteger(QStringLiteral("max"), hxSpreadSheetMaxColumnIndex + 1);
    // lastWritten counts from 0, so the next column in the file's count is two more: after column
    // C (2) the run starts at 4. With nothing written it is -1 and the run starts at 1.
    AWriter.WriteAttributeInteger(QStringLiteral("min"), lastWritten + 2);
    AWriter.WriteAttributeInteger(QStringLiteral("style"), writer->CellStyles().Add(defaultStyle));
    AWriter.WriteAttributeFloat(QStringLiteral("width"), writer->ColumnWidthHelper().PixelsToWidth(defaultSize));
    AWriter.WriteEndElement();
  }
  if (opened) AWriter.WriteEndElement();
}

namespace {
// The bytes of "sheetData", built without the XML writer's general escaping: its rows and most
// of its cells hold only names, numbers and indexes. Cells with text of their own (formulas,
// errors) go through the XML writer.
class TRawXml {
public:
  // The buffer is checked for fullness between rows, not within them, so the extra room takes in
  // the end of an ordinary row without a new allocation. A longer row simply makes the buffer
  // grow.
  TRawXml(hxStream& AStream, ThxXmlWriter& AWriter) : FStream(AStream), FWriter(AWriter) { FBuffer.reserve(kFlushSize + 4096); }
  // The destructor does not write what is still buffered, so the user of this class must call
  // Flush at the end.
  ~TRawXml() = default;

  void Append(const char* AText) { FBuffer.append(AText); }
  void Append(const QByteArray& AText) { FBuffer.append(AText); }
  void Append(qint64 AValue)
  {
    // A 64-bit integer takes at most 20 characters with its sign, so std::to_chars cannot run out
    // of room and its error code needs no check.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, AValue);
    FBuffer.append(buffer, result.ptr - buffer);
  }
  // The shortest text that reads back as the same value, as the XML writer writes numbers.
  void AppendFloat(double AValue)
  {
    // std::to_chars would write its own words for infinity and NaN; the XML writer's text keeps
    // both paths alike.
    if (!std::isfinite(AValue)) {
      FBuffer.append(ThxXmlWriter::FloatToText(AValue).toLatin1());
      return;
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, AValue);
    FBuffer.append(buffer, result.ptr - buffer);
  }
  // AName carries everything up to the opening quote, such as " s=\"", and this method adds the
  // value and the closing quote. Nothing is escaped, so names must be ready-made XML.
  void Attribute(const char* AName, qint64 AValue)
  {
    Append(AName);
    Append(AValue);
    FBuffer.append('"');
  }
  // Hands over to the XML writer: what is buffered goes into the stream first.
  ThxXmlWriter& Writer()
  {
    // Both write to the same stream, so bytes left in the buffer would come out after the cell
    // that the XML writer is about to write. Call Resume before the next Append reaches the
    // stream, for the same reason.
    Flush();
    return FWriter;
  }
  // Takes over from the XML writer.
  void Resume() { FWriter.Flush(); }
  void FlushIfFull()
  {
    if (FBuffer.size() >= kFlushSize) Flush();
  }
  void Flush()
  {
    if (FBuffer.isEmpty()) return;
    FStream.WriteBuffer(FBuffer);
    // resize(0) keeps the allocated memory for the next batch, which clear() would give up.
    FBuffer.resize(0);
  }

private:
  static constexpr qsizetype kFlushSize = 256 * 1024;
  hxStream& FStream;
  ThxXmlWriter& FWriter;
  QByteArray FBuffer;
};
}  // namespace

// "sheetData" with its "row" and "c" elements.
void ThxXLSXWriterWorksheetTableViewBuilder::WriteRows(ThxXmlWriter& AWriter, const TRect& AArea)
{
  ThxSpreadSheetXLSXWriter* writer = Writer();
  ThxSpreadSheetTableRows& rows = FView->Rows();
  ThxSpreadSheetTableItemGroups& groups = rows.Groups();
  int top = AArea.Top;
  // Rows past the last cell keep their height, visibility and style too.
  int bottom = std::max(AArea.Bottom, LastItemIndex(rows));
  const auto [groupStart, groupFinish] = GroupsRange(groups);
  if (groupStart >= 0) {
    top = std::min(top, groupStart);
    bottom = std::max(bottom, groupFinish);
  }
  bottom = std::min(bottom, hxSpreadSheetMaxRowIndex);
  ThxSpreadSheetCustomFilerProgressHelper* progress = writer->ProgressHelper();
  // The stage is measured in row indexes and not in existing rows, so rows that are skipped must
  // be reported as well.
  progress->BeginStage(bottom - top + 2);
  // No start tag of the writer is open here: the columns ended with an end tag.
  AWriter.Flush();
  TRawXml raw(OutputStream(), AWriter);
  raw.Append("<sheetData>");
  const bool hasGroups = groups.Count() > 0;
  const ThxSpreadSheetTableItemGroup* previousGroup = nullptr;
  // From here on, row is the first existing row at or after index, or null when none is left. The
  // loop keeps this true by moving it on just after its own index was handled.
  auto* row = static_cast<ThxSpreadSheetTableRow*>(rows.First());
  while (row && row->Index() < top) row = static_cast<ThxSpreadSheetTableRow*>(row->Next());
  int index = top;
  while (index <= bottom) {
    if (!hasGroups) {
      // Only the rows that exist.
      if (!row) break;
      // Reports the gap in one step: at index 3 with the next row at 10, seven tasks are done here
      // and the eighth at the end of the loop. With groups there is no jump, because a row that
      // does not exist may still belong to a group.
      progress->NextTask(row->Index() - index);
      index = row->Index();
      if (index > bottom) break;
    }
    const bool exists = row && row->Index() == index;
    const ThxSpreadSheetTableItemGroup* group = hasGroups ? groups.Find(index, true) : nullptr;
    // A row without an item is written when it lies in a group, since its outline level has no
    // other place in the file.
    if (exists || group) {
      raw.Attribute("<row r=\"", index + 1);
      if (previousGroup && !previousGroup->Expanded()) raw.Append(" collapsed=\"true\"");
      if (group) raw.Attribute(" outlineLevel=\"", group->Level() + 1);
      previousGroup = group;
      bool hasCells = false;
      if (exists) {
        if (!row->Visible()) raw.Append(" hidden=\"true\"");
        // A row of default height gets no "ht" and follows "sheetFormatPr". An own height that is
        // not a custom one is written without "customHeight", so a reader may fit it to the
        // content again.
        if (!row->DefaultSize()) {
          if (row->IsCustomSize()) raw.Append(" customHeight=\"true\"");
          raw.Append(" ht=\"");
          raw.AppendFloat(ConvertPixelsToPoints(row->Size()));
          raw.Append("\"");
        }
        // "customFormat" tells the reader that the style in "s" applies to the row; without it the
        // index may be ignored.
        if (row->StyleHandle() != writer->CellStyleDefault()) {
          raw.Append(" customFormat=\"true\"");
          raw.Attribute(" s=\"", writer->CellStyles().Add(row->StyleHandle()));
        }
        const ThxSpreadSheetTableRowCells& cells = *row->Cells();
        hasCells = cells.Count() > 0;
        if (hasCells) {
          raw.Append(">");
          // The row number is the same in every cell reference of the row, so its text is made
          // once.
          const QByteArray rowText = QByteArray::number(index + 1);
          for (int i = 0; i < cells.Count(); ++i) {
            ThxSpreadSheetCell* cell = cells.ItemAt(i);
            const ThxSpreadSheetCellDataType type = cell->DataType();
            // Formulas and errors carry text that may need escaping. Types past cdtFormula also go
            // to WriteCell, whose default branch reports them, so they cannot fall into the number
            // branch below.
            if (type == cdtFormula || type == cdtError || type > cdtFormula) {
              WriteCell(raw.Writer(), cell);
              // Flushes the XML writer, so that the cell is in the stream before the raw bytes
              // that follow it.
              raw.Resume();
              continue;
            }
            raw.Append("<c r=\"");
            raw.Append(ColumnNameBytes(cell->ColumnIndex()));
            raw.Append(rowText);
            // Add gives the index of the style in the workbook's style table, and the cell stores
            // that index. A blank cell is written as well, since its style would be lost
            // otherwise.
            raw.Attribute("\" s=\"", writer->CellStyles().Add(cell->StyleHandle()));
            switch (type) {
              case cdtBlank: raw.Append("/>"); break;
              case cdtBoolean: raw.Append(cell->AsBoolean() ? " t=\"b\"><v>1</v></c>" : " t=\"b\"><v>0</v></c>"); break;
              case cdtString:
                raw.Append(" t=\"s\"><v>");
                // The text itself goes into the workbook's shared string table, which is why a
                // string cell holds a plain number and can take this path without escaping.
                raw.Append(qint64(writer->SharedStrings().Add(cell->AsSharedString())));
                raw.Append("</v></c>");
                break;
              // Takes the number types that WriteCell lists by name: currency, float, date and
              // time, and integer. Their difference lies in the cell's style, not in the stored
              // value.
              default:
                raw.Append(" t=\"n\"><v>");
                raw.AppendFloat(cell->AsFloat());
                raw.Append("</v></c>");
                break;
            }
          }
        }
      }
      // The start tag of the row is still open unless cells closed it with ">", so a row without
      // cells ends as an empty element.
      raw.Append(hasCells ? "</row>" : "/>");
      raw.FlushIfFull();
    }
    if (exists) row = static_cast<ThxSpreadSheetTableRow*>(row->Next());
    progress->NextTask();
    ++index;
  }
  raw.Append("</sheetData>");
  // Must come before the XML writer is used again, or the elements after the grid would overtake
  // the end of it.
  raw.Flush();
  progress->EndStage();
}

// "c" with its "f" and "v", for the cells the fast path of WriteRows leaves.
void ThxXLSXWriterWorksheetTableViewBuilder::WriteCell(ThxXmlWriter& AWriter, ThxSpreadSheetCell* ACell)
{
  ThxSpreadSheetXLSXWriter* writer = Writer();
  AWriter.WriteStartElement(ElemC);
  AWriter.WriteAttributeString(AttrR, ColumnName(ACell->ColumnIndex()) + QString::number(ACell->RowIndex() + 1));
  AWriter.WriteAttributeInteger(AttrS, writer->CellStyles().Add(ACell->StyleHandle()));
  switch (ACell->DataType()) {
    case cdtBlank: break;
    case cdtBoolean:
      // "1" and "0": what every reader of the format accepts for a Boolean cell.
      AWriter.WriteAttributeString(AttrT, QStringLiteral("b"));
      AWriter.WriteElementString(ElemV, ACell->AsBoolean() ? QStringLiteral("1") : QStringLiteral("0"));
      break;
    case cdtError:
      AWriter.WriteAttributeString(AttrT, QStringLiteral("e"));
      AWriter.WriteElementString(ElemV, hxSpreadSheetErrorCodeToString(ACell->AsError()));
      break;
    case cdtCurrency:
    case cdtFloat:
    case cdtDateTime:
    case cdtInteger:
      AWriter.WriteAttributeString(AttrT, QStringLiteral("n"));
      AWriter.WriteElementString(ElemV, ThxXmlWriter::FloatToText(ACell->AsFloat()));
      break;
    case cdtString:
      AWriter.WriteAttributeString(AttrT, QStringLiteral("s"));
      AWriter.WriteElementString(ElemV, QString::number(writer->SharedStrings().Add(ACell->AsSharedString())));
      break;
    case cdtFormula: {
      const auto* formula = ACell->AsFormula();
      // The cached result goes with the formula.
      const TFormulaResult result = GetFormulaResult(*formula);
      // The type belongs to "c", so it has to be written before "f" is opened. A number result has
      // an empty type and the attribute is left out, which the format reads as a number.
      if (result.HasValue && !result.Type.isEmpty()) AWriter.WriteAttributeString(AttrT, result.Type);
      AWriter.WriteStartElement(ElemF);
      if (formula->IsArrayFormula()) {
        // Only the size of the formula's area is used; its position is taken from this cell. An
        // area of columns 0 to 1 and rows 0 to 2 on the cell D5 gives width 2 and height 3, so the
        // reference is "D5:E7". The size is at least one cell.
        const TRect area = formula->ArrayFormulaArea();
        const int column = ACell->ColumnIndex(), row = ACell->RowIndex();
        const int width = std::max(1, area.Right - area.Left + 1), height = std::max(1, area.Bottom - area.Top + 1);
        AWriter.WriteAttributeString(AttrT, QStringLiteral("array"));
        AWriter.WriteAttributeString(QStringLiteral("ref"), AreaText(CutToSheet(TRect(column, row, column + width - 1, row + height - 1))));
      }
      // The file holds formulas without their leading prefix, so it is taken off here. WriteString
      // does the escaping that a formula with "<" or "&" needs.
      AWriter.WriteString(hxSpreadSheetFormulaTextWithoutPrefix(formula->AsText()));
      AWriter.WriteEndElement();
      if (result.HasValue) AWriter.WriteElementString(ElemV, result.Value);
      break;
    }
    default:
      DoError(shxErrorInternal, {QStringLiteral("wrong data type")}, ssmtError);
      break;
  }
  AWriter.WriteEndElement();
}

// --- Protection, merged cells, hyperlinks ---

// "sheetProtection".
void ThxXLSXWriterWorksheetTableViewBuilder::WriteProtection(ThxXmlWriter& AWriter)
{
  using P = ThxSpreadSheetSheetProtectionOptions;
  const P& options = FView->OptionsProtection();
  AWriter.WriteStartElement(QStringLiteral("sheetProtection"));
  AWriter.WriteAttributeBoolean(QStringLiteral("sheet"), options.Protected());
  static const std::pair<const char*, int> Items[] = {
    {"deleteColumns", P::pAllowDeleteColumns}, {"deleteRows", P::pAllowDeleteRows},
    {"formatCells", P::pAllowFormatCells},     {"formatColumns", P::pAllowResizeColumns},
    {"formatRows", P::pAllowResizeRows},       {"insertColumns", P::pAllowInsertColumns},
    {"insertRows", P::pAllowInsertRows},       {"insertHyperlinks", P::pAllowEditHyperlinks},
    {"objects", P::pAllowEditContainers},      {"selectLockedCells", P::pAllowSelectLockedCells},
    {"selectUnlockedCells", P::pAllowSelectUnlockedCells}, {"sort", P::pAllowSort},
  };
  // The model says what is allowed and the format says what is locked, so each value is turned
  // round: an allowed sort gives a false "sort".
  for (const auto& [name, permission] : Items) AWriter.WriteAttributeBoolean(QString::fromLatin1(name), !options.GetActualPermission(permission));
  IhxSpreadSheetProtectionInfo* info = options.ProtectionInfo().Get();
  // The kind of protection info decides between the short password hash and the set of algorithm,
  // hash, salt and spin count. A null info makes both casts fail, and the sheet is then protected
  // without password data.
  if (auto* standard = dynamic_cast<ThxSpreadSheetStandardProtectionInfo*>(info))
    AWriter.WriteAttributeString(QStringLiteral("password"), standard->KeyWordAsString());
  else if (auto* strong = dynamic_cast<ThxSpreadSheetStrongProtectionInfo*>(info)) {
    AWriter.WriteAttributeString(QStringLiteral("algorithmName"), ThxSpreadSheetXLSXHelper::HashAlgorithmToString(strong->HashAlgorithm()));
    AWriter.WriteAttributeString(QStringLiteral("hashValue"), strong->HashValueAsString());
    AWriter.WriteAttributeString(QStringLiteral("saltValue"), strong->SaltValueAsString());
    AWriter.WriteAttributeInteger(QStringLiteral("spinCount"), strong->SpinCount());
  }
  AWriter.WriteEndElement();
}

// "mergeCells" with one "mergeCell" each.
void ThxXLSXWriterWorksheetTableViewBuilder::WriteMergedCells(ThxXmlWriter& AWriter)
{
  const ThxSpreadSheetMergedCellList& merged = FView->MergedCells();
  AWriter.WriteStartElement(QStringLiteral("mergeCells"));
  for (int i = 0; i < merged.Count(); ++i) {
    AWriter.WriteStartElement(QStringLiteral("mergeCell"));
    AWriter.WriteAttributeString(QStringLiteral("ref"), AreaText(merged.GetItem(i)->Area()));
    AWriter.WriteEndElement();
  }
  AWriter.WriteEndElement();
}

// "hyperlinks".
void ThxXLSXWriterWorksheetTableViewBuilder::WriteHyperlinks(ThxXmlWriter& AWriter)
{
  bool opened = false;
  for (ThxSpreadSheetHyperlink* link = FView->Hyperlinks().First(); link; link = link->Next()) {
    // Links with an incorrect area are skipped before "hyperlinks" is opened, so a sheet with no
    // other links gets no empty element.
    if (!link->IsAreaCorrect()) continue;
    if (!opened) {
      AWriter.WriteStartElement(QStringLiteral("hyperlinks"));
      opened = true;
    }
    WriteHyperlink(AWriter, link);
  }
  if (opened) AWriter.WriteEndElement();
}

// "hyperlink".
void ThxXLSXWriterWorksheetTableViewBuilder::WriteHyperlink(ThxXmlWriter& AWriter, ThxSpreadSheetHyperlink* AHyperlink)
{
  AWriter.WriteStartElement(QStringLiteral("hyperlink"));
  AWriter.WriteAttributeString(QStringLiteral("ref"), AreaText(CutToSheet(AHyperlink->Area())));
  if (AHyperlink->AssignedValues().Contains(havDisplayText)) AWriter.WriteAttributeString(QStringLiteral("display"), AHyperlink->DisplayText());
  if (AHyperlink->AssignedValues().Contains(havScreenTip)) AWriter.WriteAttributeString(QStringLiteral("tooltip"), AHyperlink->ScreenTip());
  // A reference stays within the workbook and is written as a location, without the formula
  // prefix. Any other value becomes an external relationship, and the sheet holds just its id.
  if (AHyperlink->ValueType() == hvtReference)
    AWriter.WriteAttributeString(QStringLiteral("location"), hxSpreadSheetFormulaTextWithoutPrefix(AHyperlink->Value()));
  else
    AWriter.WriteAttributeString(QStringLiteral("r:id"), Rels().AddNew(AHyperlink->Value(), hxXLSX::RelationshipTypeHyperlink, QStringLiteral("External")));
  AWriter.WriteEndElement();
}

// --- Printing ---

// "printOptions".
void ThxXLSXWriterWorksheetTableViewBuilder::WritePrintOptions(ThxXmlWriter& AWriter)
{
  const ThxSpreadSheetTableViewOptionsPrint& print = FView->OptionsPrint();
  const ThxDefaultBoolean horizontal = print.Printing().HorizontalCentered(), vertical = print.Printing().VerticalCentered();
  const ThxDefaultBoolean headings = print.Source().Headers(), gridLines = print.Source().GridLines();
  // With all four options at their defaults the element would have no attributes, so it is left
  // out.
  if (horizontal == bDefault && vertical == bDefault && headings == bDefault && gridLines == bDefault) return;
  AWriter.WriteStartElement(QStringLiteral("printOptions"));
  WriteDefaultBoolean(AWriter, QStringLiteral("horizontalCentered"), horizontal);
  WriteDefaultBoolean(AWriter, QStringLiteral("verticalCentered"), vertical);
  WriteDefaultBoolean(AWriter, QStringLiteral("headings"), headings);
  // The format pairs "gridLines" with "gridLinesSet", so the two are written together or not at
  // all.
  if (gridLines != bDefault) {
    AWriter.WriteAttributeBoolean(QStringLiteral("gridLines"), gridLines == bTrue);
    AWriter.WriteAttributeBoolean(QStringLiteral("gridLinesSet"), true);
  }
  AWriter.WriteEndElement();
}

// "pageMargins".
void ThxXLSXWriterWorksheetTableViewBuilder::WritePageMargins(ThxXmlWriter& AWriter)
{
  const ThxSpreadSheetTableViewOptionsPrintPageMargins& margins = FView->OptionsPrint().Page().Margins();
  AWriter.WriteStartElement(QStringLiteral("pageMargins"));
  // The margins are written as the model holds them, with no conversion; the format reads these
  // numbers as inches.
  AWriter.WriteAttributeFloat(QStringLiteral("left"), margins.Left());
  AWriter.WriteAttributeFloat(QStringLiteral("top"), margins.Top());
  AWriter.WriteAttributeFloat(QStringLiteral("right"), margins.Right());
  AWriter.WriteAttributeFloat(QStringLiteral("bottom"), margins.Bottom());
  AWriter.WriteAttributeFloat(QStringLiteral("header"), margins.Header());
  AWriter.WriteAttributeFloat(QStringLiteral("footer"), margins.Footer());
  AWriter.WriteEndElement();
}

// "pageSetup".
void ThxXLSXWriterWorksheetTableViewBuilder::WritePageSetup(ThxXmlWriter& AWriter)
{
  const ThxSpreadSheetTableViewOptionsPrint& print = FView->OptionsPrint();
  const ThxSpreadSheetTableViewOptionsPrintPage& page = print.Page();
  const ThxSpreadSheetTableViewOptionsPrintPrinting& printing = print.Printing();
  AWriter.WriteStartElement(QStringLiteral("pageSetup"));
  AWriter.WriteAttributeString(QStringLiteral("orientation"), PageOrientationToString(page.Orientation()));
  // Written whether or not the sheet is scaled to fit: the switch for that is "fitToPage" in
  // "sheetPr".
  AWriter.WriteAttributeInteger(QStringLiteral("fitToHeight"), page.FitToHeight());
  AWriter.WriteAttributeInteger(QStringLiteral("fitToWidth"), page.FitToWidth());
  if (page.Scale() != 100) AWriter.WriteAttributeInteger(QStringLiteral("scale"), page.Scale());
  // A first page number of 0 means automatic numbering. Any other number needs
  // "useFirstPageNumber" too, or the reader ignores it.
  if (page.FirstPageNumber() != 0) {
    AWriter.WriteAttributeInteger(QStringLiteral("firstPageNumber"), page.FirstPageNumber());
    AWriter.WriteAttributeBoolean(QStringLiteral("useFirstPageNumber"), true);
  }
  if (page.Paper().Assigned()) {
    // A size id of 1 or more names a standard paper and wins over a custom size. Without one, the
    // custom size is written in inches, such as "8.5in", provided that both sides are above zero.
    if (page.Paper().SizeID() >= 1)
      AWriter.WriteAttributeInteger(QStringLiteral("paperSize"), page.Paper().SizeID());
    else if (page.Paper().CustomSize().x() > 0 && page.Paper().CustomSize().y() > 0) {
      AWriter.WriteAttributeString(QStringLiteral("paperWidth"), ThxXmlWriter::FloatToText(page.Paper().CustomSize().x()) + QStringLiteral("in"));
      AWriter.WriteAttributeString(QStringLiteral("paperHeight"), ThxXmlWriter::FloatToText(page.Paper().CustomSize().y()) + QStringLiteral("in"));
    }
  }
  WriteDefaultBoolean(AWriter, QStringLiteral("blackAndWhite"), printing.BlackAndWhite());
  WriteDefaultBoolean(AWriter, QStringLiteral("draft"), printing.Draft());
  // 0 copies means not set. The cap keeps larger counts at 32767, the largest signed 16-bit
  // number.
  if (printing.Copies() != 0) AWriter.WriteAttributeInteger(QStringLiteral("copies"), std::min<quint32>(printing.Copies(), 32767));
  if (printing.PageOrder() != opppDefault) AWriter.WriteAttributeString(QStringLiteral("pageOrder"), PageOrderToString(printing.PageOrder()));
  if (print.Source().ErrorIndication() != pseiDefault)
    AWriter.WriteAttributeString(QStringLiteral("errors"), ErrorIndicationToString(print.Source().ErrorIndication()));
  AWriter.WriteAttributeString(QStringLiteral("cellComments"), CellCommentsToString(print.Source().CellComments()));
  AWriter.WriteEndElement();
}

// "headerFooter".
void ThxXLSXWriterWorksheetTableViewBuilder::WriteHeaderFooter(ThxXmlWriter& AWriter)
{
  const ThxSpreadSheetTableViewOptionsPrintHeaderFooter& headerFooter = FView->OptionsPrint().HeaderFooter();
  // A header or a footer alone is enough to switch the variant on, and both its elements are then
  // written, so the unassigned one goes out with empty sections.
  const bool oddEven = headerFooter.EvenPagesHeader().Assigned() || headerFooter.EvenPagesFooter().Assigned();
  const bool first = headerFooter.FirstPageHeader().Assigned() || headerFooter.FirstPageFooter().Assigned();
  AWriter.WriteStartElement(QStringLiteral("headerFooter"));
  WriteDefaultBoolean(AWriter, QStringLiteral("alignWithMargins"), headerFooter.AlignWithMargins());
  WriteDefaultBoolean(AWriter, QStringLiteral("scaleWithDoc"), headerFooter.ScaleWithDocument());
  if (oddEven) AWriter.WriteAttributeBoolean(QStringLiteral("differentOddEven"), true);
  if (first) AWriter.WriteAttributeBoolean(QStringLiteral("differentFirst"), true);
  auto text = [&](const QString& AName, const ThxSpreadSheetTableViewOptionsPrintHeaderFooterText& AText) {
    // The format keeps a header or footer as one string, so the left, center and right sections
    // are joined into it by the helper.
    AWriter.WriteElementString(AName, ThxSpreadSheetHeaderFooterHelper::Build({AText.LeftSection(), AText.CenterSection(), AText.RightSection()}));
  };
  text(QStringLiteral("oddHeader"), headerFooter.CommonHeader());
  text(QStringLiteral("oddFooter"), headerFooter.CommonFooter());
  // The schema asks for the odd pair, then the even pair, then the first page pair. The elements
  // of a variant match the attribute written for it above.
  if (oddEven) {
    text(QStringLiteral("evenHeader"), headerFooter.EvenPagesHeader());
    text(QStringLiteral("evenFooter"), headerFooter.EvenPagesFooter());
  }
  if (first) {
    text(QStringLiteral("firstHeader"), headerFooter.FirstPageHeader());
    text(QStringLiteral("firstFooter"), headerFooter.FirstPageFooter());
  }
  AWriter.WriteEndElement();
}

// "rowBreaks" or "colBreaks" with one "brk" each.
void ThxXLSXWriterWorksheetTableViewBuilder::WritePageBreaks(ThxXmlWriter& AWriter, const QString& AElementName, int AMaximum,
                                                             std::vector<quint32> ABreaks)
{
  // The list came in by value, so sorting it leaves the view's own page breaks as they are.
  std::sort(ABreaks.begin(), ABreaks.end());
  AWriter.WriteStartElement(AElementName);
  // Both counts are the same because every break below is marked as manual with "man".
  AWriter.WriteAttributeInteger(QStringLiteral("count"), qint64(ABreaks.size()));
  AWriter.WriteAttributeInteger(QStringLiteral("manualBreakCount"), qint64(ABreaks.size()));
  for (const quint32 value : ABreaks) {
    AWriter.WriteStartElement(QStringLiteral("brk"));
    AWriter.WriteAttributeInteger(QStringLiteral("id"), value);
    AWriter.WriteAttributeInteger(QStringLiteral("min"), 0);
    AWriter.WriteAttributeInteger(QStringLiteral("max"), AMaximum);
    AWriter.WriteAttributeBoolean(QStringLiteral("man"), true);
    AWriter.WriteEndElement();
  }
  AWriter.WriteEndElement();
}
