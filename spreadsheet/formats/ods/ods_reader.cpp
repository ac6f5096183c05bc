#include "spreadsheet/formats/ods/ods_reader.h"

#include "platform/core/currency.h"
#include "platform/core/resource_strings.h"
#include "platform/core/streams.h"
#include "platform/core/xml_document.h"
#include "platform/core/xml_reader.h"
#include "platform/core/zip_package.h"
#include "spreadsheet/core/io/spreadsheet_format_utilities.h"
#include "spreadsheet/core/io/spreadsheet_print_areas.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_external_links.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/core/model/protection/spreadsheet_workbook_protection.h"
#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_outline_groups.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/formulas/formula.h"
#include "spreadsheet/formulas/formula_controller.h"
#include "spreadsheet/formulas/ods_formula.h"
#include "spreadsheet/formats/ods/ods_conditional_formats.h"
#include "spreadsheet/formats/ods/ods_drawing.h"
#include "spreadsheet/formats/ods/ods_helper.h"
#include "spreadsheet/formats/ods/ods_styles.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_format_settings.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {
const hxResourceString shxODSTooManyItems{
  "shxODSTooManyItems", QStringLiteral("The document repeats more rows, columns and cells than a workbook can hold")};
const hxResourceString shxODSDuplicateStyle{"shxODSDuplicateStyle", QStringLiteral("The \"%s\" style is defined twice; the first is kept")};
const hxResourceString shxODSUnknownMapStyle{"shxODSUnknownMapStyle",
                                             QStringLiteral("The \"%s\" number style maps to an unknown style; that section is left out")};
const hxResourceString shxODSLinkedTable{
  "shxODSLinkedTable", QStringLiteral("The \"%s\" sheet is linked to \"%s\"; its cells are loaded as stored, without the link")};
const hxResourceString shxODSEncrypted{"shxODSEncrypted",
                                       QStringLiteral("The document is encrypted with a password; encrypted ODS documents cannot be opened")};
const hxResourceString shxODSInvalidName{"shxODSInvalidName", QStringLiteral("The \"%s\" name cannot be added: %s")};
const hxResourceString shxODSInvalidMergedCells{"shxODSInvalidMergedCells", QStringLiteral("The \"%s\" merged cells cannot be added")};
const hxResourceString shxODSDamagedPart{"shxODSDamagedPart", QStringLiteral("The \"%s\" part is damaged and was left out: %s")};
const hxResourceString shxODSNoStyles{"shxODSNoStyles",
                                      QStringLiteral("The document has no \"styles.xml\" part; its cells take the default styles")};
const hxResourceString shxODSNumberOutOfRange{
  "shxODSNumberOutOfRange", QStringLiteral("The number \"%s\" of the cell %s is beyond the range of numbers; the cell shows #NUM!")};
const hxResourceString shxODSNestedTooDeep{"shxODSNestedTooDeep",
                                           QStringLiteral("The file is damaged: \"%s\" elements are nested more than %d deep")};

// Outline groups of one kind nest no deeper than this in a workbook; rows and columns and their
// groups and wrappers together, no deeper than the second.
constexpr int kMostGroupLevels = 8;
constexpr int kMostTableNesting = 32;

const QString kMimeTypeSpreadSheet = QStringLiteral("application/vnd.oasis.opendocument.spreadsheet");
const QString kMimeTypeTemplate = QStringLiteral("application/vnd.oasis.opendocument.spreadsheet-template");

// Calls AProc for each child element of the reader's element, in order; AProc must leave the
// reader on the end of that child (Skip, or a walk of its own). Text between children is passed over.
template <class TProc>
void ForEachChild(ThxXmlReader& AReader, TProc&& AProc)
{
  if (AReader.IsEmptyElement()) return;
  const int depth = AReader.Depth();
  while (AReader.Read()) {
    if (AReader.NodeType() == xntEndElement && AReader.Depth() == depth) return;
    if (AReader.NodeType() == xntElement) AProc(AReader);
  }
}

// The index of the attribute named AName (as the reader gives names in bytes), -1 when there is
// none: a cell asks for a dozen names it mostly does not have, compared here without strings.
int OdsAttributeIndex(const ThxXmlReader& AReader, QByteArrayView AName)
{
  for (int i = 0, count = AReader.AttributeCount(); i < count; ++i)
    if (hxXmlNameIs(AReader.AttributeNameUtf8(i), AName)) return i;
  return -1;
}

// The value of the attribute named AName, decoded as the reader decodes it.
bool OdsTryGetAttributeView(const ThxXmlReader& AReader, QByteArrayView AName, QStringView& AValue)
{
  const int index = OdsAttributeIndex(AReader, AName);
  if (index < 0) return false;
  AValue = AReader.AttributeValue(index);
  return true;
}

// Whether AText is a decimal number whose size is past the largest double ("1e999", "-1.8e308");
// a number too close to zero is no such number.
bool OdsNumberOverflows(QByteArrayView AText)
{
  QByteArrayView s = AText;
  while (!s.isEmpty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s = s.sliced(1);
  while (!s.isEmpty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.chop(1);
  if (s.startsWith('+')) s = s.sliced(1);
  if (s.isEmpty() || s.size() > 400) return false;
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc::result_out_of_range || end != s.data() + s.size()) return false;
  // The decimal order of the first significant digit, plus the exponent.
  if (s.startsWith('-')) s = s.sliced(1);
  qsizetype mark = 0;
  while (mark < s.size() && s[mark] != 'e' && s[mark] != 'E') ++mark;
  const QByteArrayView mantissa = s.first(mark);
  long long exponent = 0;
  if (mark < s.size()) {
    QByteArrayView digits = s.sliced(mark + 1);
    const bool negative = digits.startsWith('-');
    if (digits.startsWith('-') || digits.startsWith('+')) digits = digits.sliced(1);
    for (char c : digits) exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000);
    if (negative) exponent = -exponent;
  }
  const qsizetype point = mantissa.indexOf('.') < 0 ? mantissa.size() : mantissa.indexOf('.');
  for (qsizetype i = 0; i < mantissa.size(); ++i)
    if (mantissa[i] >= '1' && mantissa[i] <= '9') return (i < point ? point - i - 1 : point - i) + exponent > 0;
  return false;
}

int Repeats(const ThxXmlReader& AReader, QByteArrayView AName)
{
  QStringView text;
  if (!OdsTryGetAttributeView(AReader, AName, text)) return 1;
  bool ok = false;
  const qint64 value = text.trimmed().toLongLong(&ok);
  if (!ok || value < 1) return 1;
  return int(std::min<qint64>(value, hxSpreadSheetMaxRowCount * 2LL));
}

int Spans(const ThxXmlReader& AReader, QByteArrayView AName)
{
  QStringView text;
  int value = 0;
  if (!OdsTryGetAttributeView(AReader, AName, text) || !ThxXMLHelper::TryStrToInt(text, value)) value = 0;
  return std::clamp(value, 0, hxSpreadSheetMaxRowCount);
}

enum class TValueKind { None, Float, Currency, Boolean, Date, String, Error };

struct TCellData {
  int Column = 0;
  int Count = 1;
  ThxSpreadSheetCellStyleHandle* Style = nullptr;  // its own; none takes its column's or its row's default
  TValueKind Kind = TValueKind::None;
  double Number = 0;
  Currency Money;
  bool Boolean = false;
  ThxSpreadSheetFormulaErrorCode Error = ecNone;
  QString Text;
  Ref<ThxSpreadSheetSharedString> RichText;  // the text with its runs, when it has any
  QString Formula;
  QByteArray OutOfRange;  // a number past the largest double, kept as #NUM!
  QString Hyperlink;
  bool HasHyperlink = false;
  int ColumnsSpanned = 1, RowsSpanned = 1;
  int MatrixColumns = 0, MatrixRows = 0;
  std::vector<std::shared_ptr<const ThxXMLNode>> Objects;  // drawing objects and comments anchored here
  bool HasContent() const { return Kind != TValueKind::None || !Formula.isEmpty() || Style || HasHyperlink || !Objects.empty(); }
};

// The text of one paragraph: text runs, "text:s" spaces, tabs, line breaks, spans and links.
void ReadParagraph(ThxXmlReader& AReader, ThxSpreadSheetODSRichText& AText, TCellData& ACell)
{
  if (AReader.IsEmptyElement()) return;
  const int depth = AReader.Depth();
  while (AReader.Read()) {
    const ThxXmlNodeType type = AReader.NodeType();
    if (type == xntEndElement) {
      if (AReader.Depth() == depth) return;
      AText.LeaveSpan(AReader.Depth());
    } else if (type == xntText) {
      if (AText.Collect) AText.Append(AReader.ActualValue());
    } else if (type == xntElement) {
      const QString& name = AReader.Name();
      if (name == u"text:s") {
        const int count = std::clamp(AReader.GetAttributeAsInteger(u"text:c", 1), 1, 32767);
        AText.Append(QString(count, u' '));
        AReader.Skip();
      } else if (name == u"text:tab") {
        AText.Append(QStringLiteral("\t"));
        AReader.Skip();
      } else if (name == u"text:line-break") {
        AText.Append(QStringLiteral("\n"));
        AReader.Skip();
      } else if (name == u"text:a") {
        ACell.Hyperlink = AReader.GetAttribute(u"xlink:href");
        ACell.HasHyperlink = !ACell.Hyperlink.isEmpty();
      } else if (name == u"text:span") {
        if (!AReader.IsEmptyElement()) AText.EnterSpan(AReader.Depth(), AReader.GetAttribute(u"text:style-name"));
      } else if (name == u"office:annotation" || AReader.Prefix() == u"draw") {
        AReader.Skip();
      }
      // Text fields: their text belongs to the paragraph, read on.
    }
  }
}

}  // namespace

// One "table:table": its columns, rows, cells, groups and names, read in one pass.
class ThxSpreadSheetODSReaderTableViewParser {
public:
  ThxSpreadSheetODSReaderTableViewParser(ThxSpreadSheetODSReader* AOwner, ThxXmlReader& AReader) : FOwner(AOwner), FReader(AReader) {}

  void Execute()
  {
    // LibreOffice keeps the values its formulas read from another workbook in a table named
    // 'URL'#Sheet (a name no sheet of its own can take): that table is the external link's sheet.
    const QString caption = FReader.GetAttribute(u"table:name");
    const qsizetype hash = caption.startsWith(u'\'') ? caption.indexOf(QStringLiteral("'#"), 1) : -1;
    FCacheTarget = hash > 1 ? caption.mid(1, hash - 1) : QString();
    FCacheSheet = hash > 1 ? caption.mid(hash + 2) : QString();
    if (FCacheSheet.isEmpty()) FCacheTarget.clear();
    FView = FOwner->AddTableView(FCacheTarget.isEmpty() ? caption : QString());
    if (FReader.GetAttributeAsBoolean(u"table:protected", false)) FView->OptionsProtection().SetProtected(true);
    FOwner->ApplyTableStyle(FView, FReader.GetAttribute(u"table:style-name"));
    const QString printRanges = FReader.GetAttribute(u"table:print-ranges").trimmed();
    FDrawing = std::make_unique<ThxSpreadSheetODSReaderDrawingParser>(FOwner, FView);
    ForEachChild(FReader, [this](ThxXmlReader& R) { ProcessSubNode(R); });
    // The runs to the sheet's end that only size their rows or columns become the sheet's default
    // size before the objects take their places over the rows and columns.
    if (FSizedRows.Size > 0 && IsTailRun(FSizedRows.First, FSizedRows.Last, hxSpreadSheetMaxRowIndex))
      ApplyTailSize(FView->Rows(), FSizedRows.First, FSizedRows.Size);
    else
      MakeSizedRows();
    if (FTailColumnSize > 0) ApplyTailSize(FView->Columns(), FTailColumnFirst, FTailColumnSize);
    FDrawing->Finish();
    ApplyStyleMaps();
    if (!FCacheTarget.isEmpty()) {
      KeepAsExternalSheet();
      return;
    }
    FOwner->ImportPrintArea(FView, printRanges);
  }

private:
  // The cells read into the sheet become the values of the external link's sheet; the sheet goes.
  void KeepAsExternalSheet()
  {
    ThxSpreadSheetExternalLink* link = FOwner->SpreadSheet()->ExternalLinks().GetItem(FOwner->ExternalWorkbookIndex(FCacheTarget) - 1);
    ThxSpreadSheetExternalSheet* sheet = link->SheetByName(FCacheSheet);
    if (!sheet) sheet = link->AddSheet(FCacheSheet);
    FView->ForEachCell([sheet](ThxSpreadSheetCell* ACell) {
      const ThxSpreadSheetFormulaErrorCode error = ACell->GetErrorCode();
      if (error != ecNone || ACell->HasValue())
        sheet->SetCachedValue(ACell->RowIndex(), ACell->ColumnIndex(), error != ecNone ? Variant() : ACell->AsVariant(), error);
      return true;
    });
    FOwner->SpreadSheet()->DeleteSheet(FView);
    FView = nullptr;
  }

  // Whether the run AFirst to ALast only sizes its items and is better kept as the sheet's default
  // size: it reaches the sheet's last row or column and is longer than what comes before it (each
  // item before it then keeps its size as an item of its own). LibreOffice ends every sheet with
  // such a run; a million row items would cost a hundred megabytes a sheet.
  static bool IsTailRun(int AFirst, int ALast, int AMaxIndex) { return ALast == AMaxIndex && ALast - AFirst + 1 > AFirst; }

  // The rows waiting in FSizedRows become items of their size.
  void MakeSizedRows()
  {
    const TSizedRows rows = std::exchange(FSizedRows, TSizedRows());
    if (rows.Size <= 0) return;
    FOwner->CountRepeatedItems(qint64(rows.Last) - rows.First + 1);
    for (int index = rows.First; index <= rows.Last; ++index) FView->Rows().CreateItem(index)->SetSize(rows.Size);
  }

  // The items from AFirst on take ASize as the sheet's default; those before keep the size they show.
  void ApplyTailSize(ThxSpreadSheetTableItems& AItems, int AFirst, int ASize)
  {
    const int previous = AItems.DefaultSize();
    if (ASize == previous) return;
    int existing = 0;
    if (AFirst > 0) AItems.ForEachInRange(0, AFirst - 1, [&existing](const ThxSpreadSheetTableItem&) { ++existing; });
    FOwner->CountRepeatedItems(AFirst - existing);
    for (int index = 0; index < AFirst; ++index) {
      ThxSpreadSheetTableItem* item = AItems.GetItem(index);
      if (!item) item = AItems.CreateItem(index);
      if (item->DefaultSize()) item->RestoreSizeState(previous, false, true, item->Visible());
    }
    AItems.SetDefaultSize(ASize);
  }

  void ProcessSubNode(ThxXmlReader& R)
  {
    const QString& name = R.Name();
    // Groups and wrappers are read by recursion: a file nesting them past what a workbook holds
    // is refused before the stack runs out.
    struct TLevel {
      int& Depth;
      explicit TLevel(int& ADepth) : Depth(++ADepth) {}
      ~TLevel() { --Depth; }
    } level(FNesting);
    if (FNesting > kMostTableNesting) {
      FOwner->DoError(shxODSNestedTooDeep, {name, kMostTableNesting}, ssmtError);
      R.Skip();
      return;
    }
    if (name == u"table:table-row")
      ReadRow(R);
    else if (name == u"table:table-column")
      ReadColumn(R);
    else if (name == u"table:table-row-group")
      ReadGroup(R, FView->Rows().Groups(), FRowIndex, hxSpreadSheetMaxRowIndex);
    else if (name == u"table:table-column-group")
      ReadGroup(R, FView->Columns().Groups(), FColumnIndex, hxSpreadSheetMaxColumnIndex);
    else if (name == u"table:table-header-rows" || name == u"table:table-header-columns") {
      // The rows or columns printed on every page.
      const bool rows = name == u"table:table-header-rows";
      int& index = rows ? FRowIndex : FColumnIndex;
      const int start = index;
      ForEachChild(R, [this](ThxXmlReader& C) { ProcessSubNode(C); });
      const int limit = rows ? hxSpreadSheetMaxRowIndex : hxSpreadSheetMaxColumnIndex;
      if (index > start && start <= limit) {
        const int finish = std::min(index - 1, limit);
        ThxSpreadSheetTableViewOptionsPrintSource& source = FView->OptionsPrint().Source();
        if (rows)
          source.RowsToRepeat().SetRect(TRect(0, start, hxSpreadSheetMaxColumnIndex, finish));
        else
          source.ColumnsToRepeat().SetRect(TRect(start, 0, finish, hxSpreadSheetMaxRowIndex));
      }
    } else if (name == u"table:table-rows" || name == u"table:table-columns")
      ForEachChild(R, [this](ThxXmlReader& C) { ProcessSubNode(C); });
    else if (name == u"table:table-source" && !FCacheTarget.isEmpty())
      R.Skip();
    else if (name == u"table:table-source") {
      // A table linked to another file: its cells as the file stored them, without the link.
      FOwner->Warn(shxODSLinkedTable, {FView->Caption(), R.GetAttribute(u"xlink:href").left(256)});
      R.Skip();
    }
    else if (name == u"table:named-expressions") {
      std::unique_ptr<ThxXMLNode> node = hxODSReadSubtree(R);
      FOwner->ReadNamedRanges(*node, FView);
    } else if (name == u"calcext:conditional-formats") {
      std::unique_ptr<ThxXMLNode> node = hxODSReadSubtree(R);
      ThxSpreadSheetODSReaderConditionalFormatParser parser(FOwner, FView);
      node->ForEach([this, &parser](ThxXMLNode* AFormat) {
        if (AFormat->Name() != u"calcext:conditional-format") return;
        FHasConditionalFormats = true;
        parser.Execute(*AFormat);
      });
    } else if (name == u"table:shapes") {
      std::unique_ptr<ThxXMLNode> node = hxODSReadSubtree(R, true);
      node->ForEach([this](ThxXMLNode* AObject) { FDrawing->Execute(*AObject, nullptr); });
    } else
      R.Skip();
  }

  void ReadGroup(ThxXmlReader& R, ThxSpreadSheetTableItemGroups& AGroups, int& AIndex, int AMaxIndex)
  {
    // The outline's own check comes after the group's content is read: past the limit the file
    // is refused at once.
    int& levels = &AGroups == &FView->Rows().Groups() ? FRowGroupLevels : FColumnGroupLevels;
    if (levels >= kMostGroupLevels) {
      FOwner->DoError(shxErrorMaxOutlineLevel, {}, ssmtError);
      R.Skip();
      return;
    }
    struct TLevel {
      int& Levels;
      explicit TLevel(int& ALevels) : Levels(++ALevels) {}
      ~TLevel() { --Levels; }
    } level(levels);
    const int start = AIndex;
    const bool display = R.GetAttributeAsBoolean(u"table:display", true);
    ForEachChild(R, [this](ThxXmlReader& C) { ProcessSubNode(C); });
    if (AIndex <= start || start > AMaxIndex) return;  // an empty group leaves no trace
    const int finish = std::min(AIndex - 1, AMaxIndex);
    AGroups.BeginUpdate();
    try {
      AGroups.Add(start, finish);
    } catch (...) {
      AGroups.EndUpdate();
      throw;
    }
    AGroups.EndUpdate();
    if (!display)
      if (ThxSpreadSheetTableItemGroup* group = AGroups.Find(start))
        if (group->FinishIndex() == finish) group->SetExpanded(false);
  }

  void ReadColumn(ThxXmlReader& R)
  {
    const int count = Repeats(R, "table:number-columns-repeated");
    const QString styleName = R.GetAttribute(u"table:default-cell-style-name");
    ThxSpreadSheetCellStyleHandle* style = FOwner->FindCellStyle(styleName);
    const ThxSpreadSheetODSReaderTableItemStyle* itemStyle = FOwner->FindColumnStyle(R.GetAttribute(u"table:style-name"));
    const bool visible = R.GetAttribute(u"table:visibility") != u"collapse";
    R.Skip();
    ThxSpreadSheetTableColumns& columns = FView->Columns();
    int size = itemStyle ? itemStyle->Size : 0;
    if (size == columns.DefaultSize()) size = 0;
    const int first = FColumnIndex;
    FColumnIndex = int(std::min<qint64>(qint64(FColumnIndex) + count, hxSpreadSheetMaxColumnCount * 2LL));
    const int last = std::min(FColumnIndex - 1, hxSpreadSheetMaxColumnIndex);
    // The style the column's cells without one of their own take.
    if (first <= last && (style || !styleName.isEmpty()))
      FColumnDefaults.push_back({first, last, style, FOwner->HasStyleMaps() ? MapStyleIndex(styleName) : -1});
    if (!style && size <= 0 && visible) return;
    if (last < first) return;
    if (!style && visible && IsTailRun(first, last, hxSpreadSheetMaxColumnIndex)) {
      FTailColumnFirst = first;
      FTailColumnSize = size;
      return;
    }
    FOwner->CountRepeatedItems(last - first + 1);
    for (int index = first; index <= last; ++index) {
      ThxSpreadSheetTableColumn* column = columns.CreateItem(index);
      if (style) column->SetStyleHandle(style);
      if (size > 0) column->SetSize(size);
      if (!visible) column->SetVisible(false);
    }
  }

  // The column default that holds AColumn; none when the column names no default style.
  struct TColumnDefault {
    int First, Last;
    ThxSpreadSheetCellStyleHandle* Style;  // none when the name is not a known cell style
    int MapIndex;                          // the style's areas of conditions, -1 without
  };
  // The first column default that ends at or after AColumn: the one that holds it, else the next.
  std::vector<TColumnDefault>::const_iterator ColumnDefaultFrom(int AColumn) const
  {
    auto it = std::upper_bound(FColumnDefaults.begin(), FColumnDefaults.end(), AColumn,
                               [](int AIndex, const TColumnDefault& ADefault) { return AIndex < ADefault.First; });
    if (it != FColumnDefaults.begin() && std::prev(it)->Last >= AColumn) --it;
    return it;
  }
  const TColumnDefault* ColumnDefault(int AColumn) const
  {
    const auto it = ColumnDefaultFrom(AColumn);
    return it != FColumnDefaults.end() && it->First <= AColumn ? &*it : nullptr;
  }

  // The style a cell without a style of its own shows: its row's default, else its column's.
  ThxSpreadSheetCellStyleHandle* InheritedStyle(int AColumn) const
  {
    if (FRowDefaultStyle) return FRowDefaultStyle;
    if (const TColumnDefault* column = ColumnDefault(AColumn)) return column->Style;
    return nullptr;
  }

  // Whether the cells AColumn to AColumn + ACount - 1 all take the style AColumn takes.
  bool InheritsOver(int AColumn, int ACount) const
  {
    if (FRowDefaultStyle || ACount <= 1) return true;
    const TColumnDefault* column = ColumnDefault(AColumn);
    return column && qint64(column->Last) >= qint64(AColumn) + ACount - 1;
  }

  // The cell style named by "table:style-name": the last name's style again without a look-up.
  ThxSpreadSheetCellStyleHandle* CellStyle(const ThxXmlReader& R)
  {
    const int index = OdsAttributeIndex(R, "table:style-name");
    if (index < 0) return nullptr;
    // The same bytes are the same name: compared before they are decoded.
    const QByteArrayView bytes = R.AttributeValueUtf8(index);
    if (bytes != QByteArrayView(FLastStyleNameUtf8)) {
      FLastStyleNameUtf8 = bytes.toByteArray();
      const QString name = R.AttributeValue(index);
      FLastStyle = FOwner->FindCellStyle(name);
      // A style that sets nothing still sets the cell apart from its column's and its row's.
      if (!FLastStyle && FOwner->IsPlainCellStyle(name)) FLastStyle = FOwner->GetCellStyles().DefaultStyle();
    }
    return FLastStyle;
  }

  void ReadCell(ThxXmlReader& R, std::vector<TCellData>& ACells, int& ACellIndex)
  {
    TCellData cell;
    cell.Column = ACellIndex;
    cell.Count = Repeats(R, "table:number-columns-repeated");
    ACellIndex = int(std::min<qint64>(qint64(ACellIndex) + cell.Count, hxSpreadSheetMaxColumnCount * 2LL));
    cell.Style = CellStyle(R);
    cell.ColumnsSpanned = std::max(1, Spans(R, "table:number-columns-spanned"));
    cell.RowsSpanned = std::max(1, Spans(R, "table:number-rows-spanned"));
    cell.MatrixColumns = Spans(R, "table:number-matrix-columns-spanned");
    cell.MatrixRows = Spans(R, "table:number-matrix-rows-spanned");
    if (const int formula = OdsAttributeIndex(R, "table:formula"); formula >= 0) cell.Formula = R.AttributeValue(formula);
    // The type's few names are ASCII: told apart in bytes, without decoding.
    QByteArrayView valueTypeText;
    R.TryGetAttributeUtf8("office:value-type", valueTypeText);
    const ThxSpreadSheetODSValueType valueType = ThxSpreadSheetODSHelper::BytesToValueType(valueTypeText);
    const bool untyped = valueTypeText.isEmpty();  // the view goes with the reader's next step
    bool hasStringValue = false;
    switch (valueType) {
      case sovtBoolean:
        cell.Kind = TValueKind::Boolean;
        cell.Boolean = ThxXMLHelper::DecodeBoolean(R.GetAttribute(u"office:boolean-value"));
        break;
      case sovtDate: {
        TDateTime value = 0;
        if (ThxXMLHelper::TryDecodeDateTime(R.GetAttribute(u"office:date-value").trimmed(), value)) {
          cell.Kind = TValueKind::Date;
          // Before 30 December 1899 the date counts back but its time of day still runs forward:
          // 1899-12-29T06:00 is -0.75, a quarter of a day after -1.
          const double day = std::trunc(value);
          cell.Number = value < 0 ? day + std::fabs(value - day) : value;
        }
        break;
      }
      case sovtTime:
        cell.Kind = TValueKind::Float;
        cell.Number = ThxSpreadSheetODSHelper::StringToTime(R.GetAttribute(u"office:time-value"));
        break;
      case sovtCurrency: {
        const double value = R.GetAttributeAsFloat(u"office:value", 0);
        Currency money;
        QByteArrayView text;
        if (R.TryGetAttributeUtf8("office:value", text) && OdsNumberOverflows(text)) {
          cell.Kind = TValueKind::Float;
          cell.Number = std::numeric_limits<double>::quiet_NaN();
          cell.OutOfRange = text.toByteArray();
        } else if (std::isfinite(value) && Currency::TryFromDouble(std::nearbyint(value * 10000) / 10000, money)) {
          cell.Kind = TValueKind::Currency;
          cell.Money = money;
        } else {
          cell.Kind = TValueKind::Float;
          cell.Number = value;
        }
        break;
      }
      case sovtFloat:
      case sovtPercentage: {
        // Read from the bytes: a number is ASCII, and anything else is refused alike.
        QByteArrayView text;
        double value = 0;
        cell.Kind = TValueKind::Float;
        const bool hasValue = R.TryGetAttributeUtf8("office:value", text);
        if (hasValue && ThxXMLHelper::TryUtf8ToFloat(text, value))
          cell.Number = value;
        else if (hasValue && ThxXMLHelper::IsNonFiniteFloatText(QString::fromUtf8(text.data(), text.size())))
          // "NaN" or an infinity, as LibreOffice writes them: the cell keeps it as #NUM!.
          cell.Number = std::numeric_limits<double>::quiet_NaN();
        else if (hasValue && OdsNumberOverflows(text)) {
          // Past the largest double: #NUM! as well, and told.
          cell.Number = std::numeric_limits<double>::quiet_NaN();
          cell.OutOfRange = text.toByteArray();
        } else
          cell.Number = 0;
        break;
      }
      case sovtString:
        hasStringValue = R.TryGetAttribute(u"office:string-value", cell.Text);
        if (hasStringValue) cell.Kind = TValueKind::String;
        break;
      default: break;
    }
    // A formula's error result is written as an empty text with the error shown in its paragraph.
    QByteArrayView calcType;
    const bool errorResult = !cell.Formula.isEmpty() && R.TryGetAttributeUtf8("calcext:value-type", calcType) && calcType == "error";
    if (errorResult) hasStringValue = false;
    const bool wantText = untyped || errorResult || (valueType == sovtString && !hasStringValue);
    bool firstParagraph = true;
    ThxSpreadSheetCellStyleHandle* fontStyle = cell.Style ? cell.Style : InheritedStyle(cell.Column);
    if (!fontStyle) fontStyle = FOwner->GetCellStyles().DefaultStyle();
    ThxSpreadSheetODSRichText text(FOwner, fontStyle ? fontStyle->Font() : nullptr);
    text.Collect = wantText;  // a typed value's paragraphs only show it
    ForEachChild(R, [&](ThxXmlReader& C) {
      const QString& name = C.Name();
      if (name == u"text:p" || name == u"text:h") {
        if (!firstParagraph) text.Append(QStringLiteral("\n"));
        firstParagraph = false;
        ReadParagraph(C, text, cell);
      } else if (name == u"office:annotation" || C.Prefix() == u"draw") {
        // Repeated cells do not repeat their objects.
        if (cell.Count == 1)
          cell.Objects.push_back(hxODSReadSubtree(C, true));
        else
          C.Skip();
      } else
        C.Skip();
    });
    ThxSpreadSheetFormulaErrorCode error = ecNone;
    if (errorResult) {
      // LibreOffice's own codes ("Err:504") have no cell error of their own: #VALUE! stands for them.
      if (!hxSpreadSheetTryStringToErrorCode(text.Text.trimmed(), error) || error == ecNone) error = ecValue;
      cell.Kind = TValueKind::Error;
      cell.Error = error;
      cell.Text.clear();
    } else if (wantText && !firstParagraph && (valueType == sovtString || !text.Text.isEmpty())) {
      cell.Kind = TValueKind::String;
      cell.Text = text.Text;
      if (text.Runs.Count() > 0) cell.RichText = FOwner->AddFormattedSharedString(text.Text, &text.Runs);
    }
    if (cell.Style && cell.Kind == TValueKind::None && cell.Formula.isEmpty()) {
      // An empty cell that only shows the style it would take anyway is no cell: empty cells repeated
      // across a row with their column's style would otherwise be made in every row of the run.
      const ThxSpreadSheetCellStyleHandle* inherited = InheritedStyle(cell.Column);
      if (cell.Style == FOwner->GetCellStyles().DefaultStyle() ? !inherited || inherited == cell.Style
                                                                : inherited == cell.Style && InheritsOver(cell.Column, cell.Count))
        cell.Style = nullptr;
    }
    if (cell.HasContent()) ACells.push_back(std::move(cell));
  }

  void ReadRow(ThxXmlReader& R)
  {
    const int count = Repeats(R, "table:number-rows-repeated");
    const ThxSpreadSheetODSReaderTableItemStyle* itemStyle = FOwner->FindRowStyle(R.GetAttribute(u"table:style-name"));
    const QString rowCellStyleName = R.GetAttribute(u"table:default-cell-style-name");
    ThxSpreadSheetCellStyleHandle* rowCellStyle = FOwner->FindCellStyle(rowCellStyleName);
    // The row's default is over its columns' on its cells without a style of their own, as in
    // LibreOffice; the name of a style that sets nothing (its "Default"), or of none the file
    // holds, shows the workbook's default there.
    FRowDefaultStyle = rowCellStyle ? rowCellStyle : rowCellStyleName.isEmpty() ? nullptr : FOwner->GetCellStyles().DefaultStyle();
    const bool visible = R.GetAttribute(u"table:visibility") != u"collapse";
    const bool styleMaps = FOwner->HasStyleMaps();
    const int rowMapStyle = !styleMaps ? -1 : rowCellStyleName.isEmpty() ? kNoRowStyle : MapStyleIndex(rowCellStyleName);
    std::vector<TCellData> cells;
    int cellIndex = 0;
    ForEachChild(R, [&](ThxXmlReader& C) {
      const QString& name = C.Name();
      if (styleMaps && (name == u"table:table-cell" || name == u"table:covered-table-cell")) NoteStyleMaps(C, cellIndex, rowMapStyle);
      // A covered cell stands in its column and keeps its value and formula under the merge: they
      // come back when the merge is undone, and formulas elsewhere read them meanwhile.
      if (name == u"table:table-cell")
        ReadCell(C, cells, cellIndex);
      else if (name == u"table:covered-table-cell") {
        const std::size_t count = cells.size();
        ReadCell(C, cells, cellIndex);
        // What else it holds stays hidden under the merge, as before.
        if (cells.size() > count && cells.back().Kind == TValueKind::None && cells.back().Formula.isEmpty()) cells.pop_back();
      } else
        C.Skip();
    });
    ThxSpreadSheetTableRows& rows = FView->Rows();
    int size = itemStyle && !itemStyle->AutoSize ? itemStyle->Size : 0;
    if (size == rows.DefaultSize()) size = 0;
    // A long run of styled empty cells on a row of no style of its own styles the row instead.
    if (!rowCellStyle)
      for (auto it = cells.begin(); it != cells.end(); ++it)
        if (it->Count > 100 && it->Kind == TValueKind::None && it->Formula.isEmpty() && !it->HasHyperlink && it->Objects.empty() && it->Style) {
          rowCellStyle = it->Style;
          cells.erase(it);
          break;
        }
    const int first = FRowIndex;
    FRowIndex = int(std::min<qint64>(qint64(FRowIndex) + count, hxSpreadSheetMaxRowCount * 2LL));
    if (!FRowMapSegments.empty()) CommitStyleMaps(first, std::min(FRowIndex - 1, hxSpreadSheetMaxRowIndex));
    if (cells.empty() && size <= 0 && visible && !rowCellStyle) return;
    const int last = std::min(FRowIndex - 1, hxSpreadSheetMaxRowIndex);
    if (last < first) return;
    if (cells.empty() && visible && !rowCellStyle) {
      // Rows that only have a size wait, joined with the next of that size (LibreOffice writes its
      // last row apart from the run before it): a run to the sheet's end becomes its default size.
      if (FSizedRows.Size == size && FSizedRows.Last + 1 == first)
        FSizedRows.Last = last;
      else {
        MakeSizedRows();
        FSizedRows = {first, last, size};
      }
      return;
    }
    // Rows of content are made in order, after the rows before them.
    MakeSizedRows();
    qint64 cellsPerRow = 0;
    for (TCellData& cell : cells) {
      if (cell.Column > hxSpreadSheetMaxColumnIndex) {
        cell.Count = 0;
        continue;
      }
      cell.Count = std::min(cell.Count, hxSpreadSheetMaxColumnCount - cell.Column);
      cellsPerRow += cell.Count;
    }
    FOwner->CountRepeatedItems(qint64(last - first + 1) * (cellsPerRow + 1));
    for (int index = first; index <= last; ++index) {
      ThxSpreadSheetTableRow* row = rows.CreateItem(index);
      if (!visible) row->SetVisible(false);
      if (size > 0) row->SetSize(size);
      if (rowCellStyle) row->SetStyleHandle(rowCellStyle);
      row->ReserveCells(int(cellsPerRow));
      for (const TCellData& data : cells)
        for (int offset = 0; offset < data.Count; ++offset) CreateCell(row, index, data.Column + offset, data, index - first, offset);
    }
  }

  void CreateCell(ThxSpreadSheetTableRow* ARow, int ARowIndex, int AColumn, const TCellData& AData, int ARowOffset, int AColumnOffset)
  {
    // The cell takes its own style at once: the row's, the column's and the neighbours' borders,
    // which a new cell of an edit is given, would only be replaced.
    ThxSpreadSheetCellStyleHandle* style = AData.Style ? AData.Style : InheritedStyle(AColumn);
    if (!style) style = FOwner->GetCellStyles().DefaultStyle();
    ThxCustomSpreadSheet* spreadSheet = FOwner->SpreadSheet();
    const bool reading = spreadSheet->State().Contains(sssReadingCells);
    spreadSheet->IncludeState(sssReadingCells);
    ThxSpreadSheetCell* cell = nullptr;
    try {
      cell = ARow->CreateCell(AColumn, style);
    } catch (...) {
      if (!reading) spreadSheet->ExcludeState(sssReadingCells);
      throw;
    }
    if (!reading) spreadSheet->ExcludeState(sssReadingCells);
    cell->SetStyleHandle(style);
    switch (AData.Kind) {
      case TValueKind::Float: cell->SetAsFloat(AData.Number); break;
      case TValueKind::Currency:
        cell->SetAsCurrency(AData.Money);
        // An amount takes the default currency format only where its style has no number format.
        if (style->DataFormat() != FOwner->GetCellStyles().DefaultStyle()->DataFormat()) cell->SetStyleHandle(style);
        break;
      case TValueKind::Boolean: cell->SetAsBoolean(AData.Boolean); break;
      case TValueKind::Date: {
        TDateTime value = AData.Number;
        if (FOwner->SpreadSheet()->OptionsView().DateTimeSystem() == dts1904) value -= 1462;
        cell->SetAsDateTime(value);
        break;
      }
      case TValueKind::String:
        if (AData.RichText)
          cell->SetAsSharedString(AData.RichText.Get());
        else
          cell->SetAsString(AData.Text);
        break;
      case TValueKind::Error: cell->SetAsError(AData.Error); break;
      case TValueKind::None: break;
    }
    if (!AData.Formula.isEmpty()) {
      TRect array(-1, -1, -1, -1);
      if (AData.MatrixColumns > 0 || AData.MatrixRows > 0)
        array = TRect(AColumn, ARowIndex, std::min(AColumn + std::max(1, AData.MatrixColumns) - 1, hxSpreadSheetMaxColumnIndex),
                      std::min(ARowIndex + std::max(1, AData.MatrixRows) - 1, hxSpreadSheetMaxRowIndex));
      FOwner->AddFormula(cell, AData.Formula, ARowOffset, AColumnOffset, array);
    }
    if (ARowOffset == 0 && AColumnOffset == 0) {
      for (const std::shared_ptr<const ThxXMLNode>& object : AData.Objects) FDrawing->Execute(*object, cell);
      if (!AData.OutOfRange.isEmpty())
        FOwner->Warn(shxODSNumberOutOfRange, {QString::fromUtf8(AData.OutOfRange.left(64)), cell->GetReference({croSheetName})});
    }
    const TRect own(AColumn, ARowIndex, AColumn, ARowIndex);
    if (AData.HasHyperlink) FOwner->AddHyperlink(FView->Hyperlinks().Add(own), AData.Hyperlink);
    // A cell of a repeated run spans rows only in the first row of the run.
    if ((AData.ColumnsSpanned > 1 || AData.RowsSpanned > 1) && (AData.RowsSpanned == 1 || ARowOffset == 0) && AData.Count == 1) {
      const TRect area(AColumn, ARowIndex, std::min(AColumn + AData.ColumnsSpanned - 1, hxSpreadSheetMaxColumnIndex),
                       std::min(ARowIndex + AData.RowsSpanned - 1, hxSpreadSheetMaxRowIndex));
      try {
        FView->MergedCells().Add(area);
      } catch (const EhxSpreadSheetError&) {
        FOwner->Warn(shxODSInvalidMergedCells, {hxSpreadSheetAreaReference(area, false)});
      }
    }
  }

  // The older form of conditional formats: cells whose style carries "style:map" conditions. The
  // cells of each such style are gathered into areas and the style's conditions become rules over
  // them at the table's end, unless the table has conditional formats of the newer form
  // (LibreOffice writes its simple conditions both ways).
  static constexpr int kNoRowStyle = -2;
  struct TStyleMapAreas {
    QString StyleName;
    std::vector<TRect> Areas;
    QHash<qint64, std::size_t> Open;  // the columns (left, right) of an area -> that area, grown row by row
  };

  // The index of the style's areas; -1 when the style has no conditions.
  int MapStyleIndex(const QString& AStyleName)
  {
    if (AStyleName.isEmpty() || !FOwner->FindStyleMaps(AStyleName)) return -1;
    auto it = FMapStyleIndexes.constFind(AStyleName);
    if (it != FMapStyleIndexes.constEnd()) return *it;
    FMapStyleAreas.push_back({AStyleName, {}, {}});
    const int index = int(FMapStyleAreas.size() - 1);
    FMapStyleIndexes.insert(AStyleName, index);
    return index;
  }

  void AddMapSegment(int AIndex, int ALeft, int ARight)
  {
    if (AIndex < 0 || ALeft > ARight) return;
    if (!FRowMapSegments.empty()) {
      TMapSegment& last = FRowMapSegments.back();
      if (last.Index == AIndex && last.Right == ALeft - 1) {
        last.Right = ARight;
        return;
      }
    }
    FRowMapSegments.push_back({AIndex, ALeft, ARight});
  }

  // The style a cell element shows: its own, else the row's default, else its column's.
  void NoteStyleMaps(const ThxXmlReader& C, int AColumn, int ARowMapStyle)
  {
    if (AColumn > hxSpreadSheetMaxColumnIndex) return;
    const int last = int(std::min<qint64>(qint64(AColumn) + Repeats(C, "table:number-columns-repeated") - 1, hxSpreadSheetMaxColumnIndex));
    QStringView name;
    if (C.TryGetAttributeView(u"table:style-name", name)) {
      // Neighbouring cells mostly name the same style: the last name's index again without a look-up.
      if (name != FLastMapStyleName) {
        FLastMapStyleName = name.toString();
        FLastMapStyleIndex = MapStyleIndex(FLastMapStyleName);
      }
      AddMapSegment(FLastMapStyleIndex, AColumn, last);
    }
    else if (ARowMapStyle != kNoRowStyle)
      AddMapSegment(ARowMapStyle, AColumn, last);
    else
      // The columns' defaults where they have one.
      for (auto it = ColumnDefaultFrom(AColumn); it != FColumnDefaults.end() && it->First <= last; ++it)
        AddMapSegment(it->MapIndex, std::max(it->First, AColumn), std::min(it->Last, last));
  }

  // The row's segments over the rows AFirst to ALast.
  void CommitStyleMaps(int AFirst, int ALast)
  {
    if (AFirst <= ALast)
      for (const TMapSegment& segment : FRowMapSegments) {
        TStyleMapAreas& areas = FMapStyleAreas[std::size_t(segment.Index)];
        const qint64 key = (qint64(segment.Left) << 32) | qint64(segment.Right);
        auto open = areas.Open.find(key);
        if (open != areas.Open.end() && areas.Areas[*open].Bottom == AFirst - 1)
          areas.Areas[*open].Bottom = ALast;
        else {
          areas.Areas.emplace_back(segment.Left, AFirst, segment.Right, ALast);
          areas.Open.insert(key, areas.Areas.size() - 1);
        }
      }
    FRowMapSegments.clear();
  }

  void ApplyStyleMaps()
  {
    if (FHasConditionalFormats) return;
    ThxSpreadSheetODSReaderConditionalFormatParser parser(FOwner, FView);
    for (const TStyleMapAreas& style : FMapStyleAreas) {
      const std::vector<ThxSpreadSheetODSStyleMap>* maps = FOwner->FindStyleMaps(style.StyleName);
      if (!maps || style.Areas.empty()) continue;
      ThxSpreadSheetAreaList areas;
      areas.SetCapacity(int(style.Areas.size()));
      for (const TRect& area : style.Areas) areas.Add(area);
      parser.ExecuteStyleMaps(*maps, areas);
    }
  }

  ThxSpreadSheetODSReader* FOwner;
  ThxXmlReader& FReader;
  ThxSpreadSheetTableView* FView = nullptr;
  QString FCacheTarget, FCacheSheet;  // the external link and sheet whose values the table holds
  std::unique_ptr<ThxSpreadSheetODSReaderDrawingParser> FDrawing;
  struct TMapSegment {
    int Index, Left, Right;  // the style's areas, the columns
  };
  std::vector<TStyleMapAreas> FMapStyleAreas;
  QHash<QString, int> FMapStyleIndexes;
  std::vector<TColumnDefault> FColumnDefaults;  // the columns that name a default style, in order
  ThxSpreadSheetCellStyleHandle* FRowDefaultStyle = nullptr;  // the default style of the row being read
  std::vector<TMapSegment> FRowMapSegments;   // the row being read
  QString FLastMapStyleName;
  int FLastMapStyleIndex = -1;
  bool FHasConditionalFormats = false;
  QByteArray FLastStyleNameUtf8;
  ThxSpreadSheetCellStyleHandle* FLastStyle = nullptr;
  int FColumnIndex = 0;
  int FRowIndex = 0;
  // The last rows read that only have a size, not made yet (no size: none).
  struct TSizedRows {
    int First = 0, Last = -1, Size = 0;
  } FSizedRows;
  // The run of columns to the sheet's end that only sizes them (IsTailRun); no size: none.
  int FTailColumnFirst = 0, FTailColumnSize = 0;
  int FNesting = 0;  // elements open below the table
  int FRowGroupLevels = 0;
  int FColumnGroupLevels = 0;
};

std::unique_ptr<ThxXMLNode> hxODSReadSubtree(ThxXmlReader& AReader, bool AKeepTextNodes)
{
  auto root = std::make_unique<ThxXMLNode>(nullptr, AReader.Name());
  std::vector<ThxXMLNode*> stack{root.get()};
  auto attributes = [&](ThxXMLNode* ANode) {
    for (int i = 0; i < AReader.AttributeCount(); ++i) ANode->Attributes().Add(AReader.AttributeName(i), AReader.AttributeValue(i));
  };
  attributes(root.get());
  if (AReader.IsEmptyElement()) return root;
  const int depth = AReader.Depth();
  while (AReader.Read()) {
    const ThxXmlNodeType type = AReader.NodeType();
    if (type == xntEndElement) {
      if (AReader.Depth() == depth) break;
      stack.pop_back();
    } else if (type == xntText) {
      if (AKeepTextNodes)
        stack.back()->AddChild(QStringLiteral("#text"))->SetText(AReader.ActualValue());
      else
        stack.back()->AppendText(AReader.ActualValue());
    }
    else if (type == xntElement) {
      ThxXMLNode* child = stack.back()->AddChild(AReader.Name());
      attributes(child);
      if (!AReader.IsEmptyElement()) stack.push_back(child);
    }
  }
  return root;
}

void ThxSpreadSheetODSRichText::Append(const QString& AText)
{
  if (HeaderFooterCodes && AText.contains(u'&'))
    AppendRaw(QString(AText).replace(u'&', QStringLiteral("&&")));
  else
    AppendRaw(AText);
}

void ThxSpreadSheetODSRichText::AppendRaw(const QString& AText)
{
  if (AText.isEmpty() || !Collect) return;
  ThxSpreadSheetFontHandle* font = CurrentFont();
  if (font != FLastFont && font) {
    Runs.Add(int(Text.size()) + 1, font);
    FLastFont = font;
  }
  Text += AText;
}

void ThxSpreadSheetODSRichText::EnterSpan(int ADepth, const QString& AStyleName)
{
  ThxSpreadSheetFontHandle* base = CurrentFont();
  Ref<ThxSpreadSheetFontHandle> font(base);
  if (FOwner && Collect)
    if (const ThxXMLNodeAttributes* properties = FOwner->FindTextProperties(AStyleName)) {
      std::unique_ptr<ThxSpreadSheetFontHandle> changed = base ? base->Clone() : FOwner->CreateFont();
      ThxSpreadSheetODSStyleBuilder::ApplyTextProperties(*changed, *properties);
      font = FOwner->AddFont(std::move(changed));
    }
  FSpans.emplace_back(ADepth, font);
}

void ThxSpreadSheetODSRichText::LeaveSpan(int ADepth)
{
  if (!FSpans.empty() && FSpans.back().first == ADepth) FSpans.pop_back();
}

void ThxSpreadSheetODSRichText::AppendParagraph(const ThxXMLNode& ANode, int ADepth)
{
  if (ADepth > MaxDepth) return;
  ANode.ForEach([&](ThxXMLNode* AChild) {
    const QString& name = AChild->Name();
    if (name == u"#text")
      Append(AChild->Text());
    else if (name == u"text:s")
      Append(QString(std::clamp(AChild->Attributes().GetValueAsInteger(u"text:c", 1), 1, 32767), u' '));
    else if (name == u"text:tab")
      Append(QStringLiteral("\t"));
    else if (name == u"text:line-break")
      Append(QStringLiteral("\r\n"));
    else if (name == u"text:span") {
      EnterSpan(ADepth + 1, AChild->Attributes().GetValueAsString(u"text:style-name"));
      AppendParagraph(*AChild, ADepth + 1);
      LeaveSpan(ADepth + 1);
    } else if (HeaderFooterCodes && (name == u"text:page-number" || name == u"text:page-count" || name == u"text:sheet-name" ||
                                     name == u"text:date" || name == u"text:time" || name == u"text:file-name")) {
      static const QHash<QString, QString> codes{{QStringLiteral("text:page-number"), QStringLiteral("&P")},
                                                 {QStringLiteral("text:page-count"), QStringLiteral("&N")},
                                                 {QStringLiteral("text:sheet-name"), QStringLiteral("&A")},
                                                 {QStringLiteral("text:date"), QStringLiteral("&D")},
                                                 {QStringLiteral("text:time"), QStringLiteral("&T")},
                                                 {QStringLiteral("text:file-name"), QStringLiteral("&F")}};
      AppendRaw(codes.value(name));
    } else if (name != u"office:annotation" && AChild->NamePrefix() != u"draw")
      AppendParagraph(*AChild, ADepth + 1);  // links and fields: the text they show
  });
}

void ThxSpreadSheetODSRichText::AppendParagraphs(const ThxXMLNode& AParent)
{
  bool first = true;
  AParent.ForEach([&](ThxXMLNode* AChild) {
    if (AChild->Name() != u"text:p" && AChild->Name() != u"text:h") return;
    if (!first) Append(QStringLiteral("\r\n"));
    first = false;
    // The paragraph's own style is the first span of its text.
    EnterSpan(1, AChild->Attributes().GetValueAsString(u"text:style-name"));
    AppendParagraph(*AChild, 1);
    LeaveSpan(1);
  });
}

ThxSpreadSheetODSReader::ThxSpreadSheetODSReader(ThxCustomSpreadSheet* AOwner, hxStream* AStream)
  : ThxSpreadSheetCustomPackedReader(AOwner, AStream)
{
}

ThxSpreadSheetODSReader::~ThxSpreadSheetODSReader() = default;

std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> ThxSpreadSheetODSReader::CreateProgressHelper()
{
  // The common and automatic styles, the automatic styles of the content, the sheets and the
  // formulas made of their texts.
  return std::make_unique<ThxSpreadSheetCustomFilerProgressHelper>(this, 5);
}

bool ThxSpreadSheetODSReader::CheckMimeType()
{
  const int index = PackageReader().Find(QStringLiteral("mimetype"));
  if (index < 0) return IsSpreadSheetWithoutMimeType();
  if (PackageReader().Items(index).UncompressedSize > 256) return false;
  const QByteArray bytes = PackageReader().ReadBytes(index);
  if (bytes.size() > 256) return false;
  const QString text = QString::fromLatin1(bytes);
  return text == kMimeTypeSpreadSheet || text == kMimeTypeTemplate;
}

bool ThxSpreadSheetODSReader::IsSpreadSheetWithoutMimeType()
{
  // The manifest's type of the package itself ("/").
  const int manifest = PackageReader().Find(QStringLiteral("META-INF/manifest.xml"));
  if (manifest >= 0) {
    try {
      std::unique_ptr<hxStream> stream = PackageReader().OpenFile(manifest);
      ThxXmlReader reader(*stream);
      while (reader.Read())
        if (reader.NodeType() == xntElement && reader.Name() == u"manifest:file-entry" &&
            reader.GetAttribute(u"manifest:full-path") == u"/") {
          const QString type = reader.GetAttribute(u"manifest:media-type").trimmed();
          return type == kMimeTypeSpreadSheet || type == kMimeTypeTemplate;
        }
    } catch (const EhxException&) {
      // A manifest that does not read tells nothing: the content decides.
    }
  }
  // Else the body of the content: a spreadsheet's holds "office:spreadsheet".
  const int content = PackageReader().Find(QStringLiteral("content.xml"));
  if (content < 0) return false;
  try {
    std::unique_ptr<hxStream> stream = PackageReader().OpenFile(content);
    ThxXmlReader reader(*stream);
    while (reader.Read()) {
      if (reader.NodeType() != xntElement) continue;
      if (reader.Depth() == 2 && reader.Name() != u"office:spreadsheet") reader.Skip();
      else if (reader.Depth() == 2) return true;
      else if (reader.Depth() == 1 && reader.Name() != u"office:body") reader.Skip();
    }
  } catch (const EhxException&) {
  }
  return false;
}

bool ThxSpreadSheetODSReader::IsEncrypted()
{
  // The manifest gives the content's encryption; the content itself is then no XML.
  const int index = PackageReader().Find(QStringLiteral("META-INF/manifest.xml"));
  if (index < 0) return false;
  try {
    std::unique_ptr<hxStream> stream = PackageReader().OpenFile(index);
    ThxXmlReader reader(*stream);
    QString path;
    while (reader.Read()) {
      if (reader.NodeType() != xntElement) continue;
      if (reader.Name() == u"manifest:file-entry")
        path = reader.GetAttribute(u"manifest:full-path");
      else if (reader.Name() == u"manifest:encryption-data" && path == u"content.xml")
        return true;
    }
  } catch (const EhxException&) {
    // A manifest that does not read tells nothing: the content decides.
  }
  return false;
}

void ThxSpreadSheetODSReader::Warn(const hxResourceString& AMessage, const QVariantList& AArgs)
{
  if (OnWarning) OnWarning(hxFormatResString(AMessage, AArgs));
  DoError(AMessage, AArgs, ssmtWarning);
}

void ThxSpreadSheetODSReader::SkipKind(const hxResourceString& AMessage)
{
  if (FSkippedKinds.contains(&AMessage)) return;
  FSkippedKinds.append(&AMessage);
  Warn(AMessage, {});
}

void ThxSpreadSheetODSReader::CountRepeatedItems(qint64 ACount)
{
  FRepeatedItems += ACount;
  if (FRepeatedItems > kMaxRepeatedItems) {
    FRepeatedItems = kMaxRepeatedItems + 1;
    DoError(shxODSTooManyItems, {}, ssmtError);
    // With errors ignored the rest of the document adds nothing more.
    throw EhxSpreadSheetReaderError(shxODSTooManyItems.Default);
  }
}

void ThxSpreadSheetODSReader::AddFormula(ThxSpreadSheetCell* ACell, const QString& AText, int ARowOffset, int AColumnOffset,
                                         const TRect& AArrayArea)
{
  if (FFormulaTexts.isEmpty() || FFormulaTexts.constLast() != AText) FFormulaTexts.append(AText);
  FFormulas.push_back({ACell, int(FFormulaTexts.size() - 1), ARowOffset, AColumnOffset, AArrayArea});
}

ThxSpreadSheetCellStyleHandle* ThxSpreadSheetODSReader::FindCellStyle(const QString& AName) const
{
  if (AName.isEmpty()) return nullptr;
  auto it = FStyles.constFind(AName);
  if (it == FStyles.constEnd()) {
    auto display = FStyleDisplayNames.constFind(AName);
    if (display == FStyleDisplayNames.constEnd()) return nullptr;
    it = FStyles.constFind(*display);
    if (it == FStyles.constEnd()) return nullptr;
  }
  return it->Get();
}

const ThxSpreadSheetODSReaderTableItemStyle* ThxSpreadSheetODSReader::FindColumnStyle(const QString& AName) const
{
  auto it = FColumnStyles.constFind(AName);
  return it == FColumnStyles.constEnd() ? nullptr : &*it;
}

const ThxSpreadSheetODSReaderTableItemStyle* ThxSpreadSheetODSReader::FindRowStyle(const QString& AName) const
{
  auto it = FRowStyles.constFind(AName);
  return it == FRowStyles.constEnd() ? nullptr : &*it;
}

const QString* ThxSpreadSheetODSReader::FindDataFormat(const QString& AName) const
{
  auto it = FDataFormats.constFind(AName);
  return it == FDataFormats.constEnd() ? nullptr : &*it;
}

const std::vector<ThxSpreadSheetODSStyleMap>* ThxSpreadSheetODSReader::FindStyleMaps(const QString& AName) const
{
  auto it = FStyleMaps.constFind(AName);
  return it == FStyleMaps.constEnd() ? nullptr : &*it;
}

const ThxXMLNodeAttributes* ThxSpreadSheetODSReader::FindTextProperties(const QString& AName) const
{
  auto it = FTextProperties.constFind(AName);
  return it == FTextProperties.constEnd() ? nullptr : &*it;
}

const QHash<QString, QString>* ThxSpreadSheetODSReader::FindGraphicProperties(const QString& AName) const
{
  auto it = FGraphicProperties.constFind(AName);
  return it == FGraphicProperties.constEnd() ? nullptr : &*it;
}

const ThxXMLNodeAttributes* ThxSpreadSheetODSReader::FindDrawDefinition(QStringView AElement, const QString& AName) const
{
  auto it = FDrawDefinitions.constFind(AElement.toString() + u'|' + AName);
  return it == FDrawDefinitions.constEnd() ? nullptr : &*it;
}

void ThxSpreadSheetODSReader::AddStyle(const ThxXMLNode& ANode)
{
  const QString name = ANode.Attributes().GetValueAsString(u"style:name");
  if (name.isEmpty()) return;
  if (FContainerStyleNames.contains(name)) {
    Warn(shxODSDuplicateStyle, {name});
    return;
  }
  FContainerStyleNames.insert(name);
  if (const ThxXMLNode* text = ANode.FindChild(u"style:text-properties")) FTextProperties.insert(name, text->Attributes());
  if (const ThxXMLNode* graphic = ANode.FindChild(u"style:graphic-properties")) {
    QHash<QString, QString> properties = FGraphicProperties.value(ANode.Attributes().GetValueAsString(u"style:parent-style-name"));
    for (int i = 0; i < graphic->Attributes().Count(); ++i)
      properties.insert(graphic->Attributes().Items(i).Name, graphic->Attributes().Items(i).Value);
    FGraphicProperties.insert(name, properties);
  }
  if (const ThxXMLNode* table = ANode.FindChild(u"style:table-properties"))
    FTableStyles.insert(name, {ANode.Attributes().GetValueAsString(u"style:master-page-name"),
                               table->Attributes().GetValueAsBoolean(u"table:display", true)});
  if (const ThxXMLNode* paragraph = ANode.FindChild(u"style:paragraph-properties"))
    if (paragraph->Attributes().Exists(u"fo:text-align"))
      FParagraphAlignments.insert(name, paragraph->Attributes().GetValueAsString(u"fo:text-align"));
  if (const ThxXMLNode* column = ANode.FindChild(u"style:table-column-properties"))
    FColumnStyles.insert(name, {false, ThxSpreadSheetODSHelper::StringToSize(column->Attributes().GetValueAsString(u"style:column-width"))});
  if (const ThxXMLNode* row = ANode.FindChild(u"style:table-row-properties"))
    FRowStyles.insert(name, {row->Attributes().GetValueAsBoolean(u"style:use-optimal-row-height", false),
                             ThxSpreadSheetODSHelper::StringToSize(row->Attributes().GetValueAsString(u"style:row-height"))});
  const bool cellStyle = ANode.Attributes().GetValueAsString(u"style:family") == u"table-cell";
  if (cellStyle) {
    // Conditions in the older form; a style of content.xml shadows the one of styles.xml, maps and all.
    std::vector<ThxSpreadSheetODSStyleMap> maps;
    ANode.ForEach([&maps](ThxXMLNode* AChild) {
      if (AChild->Name() == u"style:map")
        maps.push_back({AChild->Attributes().GetValueAsString(u"style:condition"), AChild->Attributes().GetValueAsString(u"style:apply-style-name"),
                        AChild->Attributes().GetValueAsString(u"style:base-cell-address")});
    });
    if (maps.empty())
      FStyleMaps.remove(name);
    else
      FStyleMaps.insert(name, std::move(maps));
  }
  if (Ref<ThxSpreadSheetCellStyleHandle> style = ThxSpreadSheetODSStyleBuilder(this).Build(ANode)) {
    FPlainCellStyleNames.remove(name);
    FStyles.insert(name, style);
    const QString display = ANode.Attributes().GetValueAsString(u"style:display-name");
    if (!display.isEmpty() && !FStyleDisplayNames.contains(display)) FStyleDisplayNames.insert(display, name);
  } else if (cellStyle && !FStyles.contains(name))
    FPlainCellStyleNames.insert(name);
}

void ThxSpreadSheetODSReader::AddNumberStyle(const ThxXMLNode& ANode)
{
  const QString name = ANode.Attributes().GetValueAsString(u"style:name");
  if (name.isEmpty()) return;
  if (FContainerDataFormatNames.contains(name)) {
    Warn(shxODSDuplicateStyle, {name});
    return;
  }
  FContainerDataFormatNames.insert(name);
  bool unknownMap = false;
  const QString code = ThxSpreadSheetODSNumberFormat::Convert(ANode, FDataFormats, &unknownMap);
  if (unknownMap) Warn(shxODSUnknownMapStyle, {name});
  if (!code.isEmpty()) FDataFormats.insert(name, code);
}

void ThxSpreadSheetODSReader::ReadStyleContainer(ThxXmlReader& AReader)
{
  FContainerStyleNames.clear();
  FContainerDataFormatNames.clear();
  ForEachChild(AReader, [this](ThxXmlReader& R) {
    if (R.Name() == u"style:style") {
      std::unique_ptr<ThxXMLNode> node = hxODSReadSubtree(R);
      AddStyle(*node);
    } else if (R.Prefix() == u"number") {
      std::unique_ptr<ThxXMLNode> node = hxODSReadSubtree(R);
      AddNumberStyle(*node);
    } else if (R.Name() == u"style:page-layout") {
      const QString name = R.GetAttribute(u"style:name");
      std::unique_ptr<ThxXMLNode> node = hxODSReadSubtree(R);
      if (!FPageLayouts.contains(name)) FPageLayouts.insert(name, ThxSpreadSheetODSReaderPageLayoutStyle::Read(*node));
    } else if (R.Name() == u"draw:gradient" || R.Name() == u"draw:hatch" || R.Name() == u"draw:fill-image" || R.Name() == u"draw:stroke-dash") {
      const QString key = R.Name() + u'|' + R.GetAttribute(u"draw:name");
      std::unique_ptr<ThxXMLNode> node = hxODSReadSubtree(R);
      if (!FDrawDefinitions.contains(key)) FDrawDefinitions.insert(key, node->Attributes());
    } else
      R.Skip();
  });
}

void ThxSpreadSheetODSReader::ReadMasterStyles(ThxXmlReader& AReader)
{
  ForEachChild(AReader, [this](ThxXmlReader& R) {
    if (R.Name() != u"style:master-page") {
      R.Skip();
      return;
    }
    const QString name = R.GetAttribute(u"style:name");
    std::unique_ptr<ThxXMLNode> node = hxODSReadSubtree(R, true);
    if (FMasterPages.contains(name))
      Warn(shxODSDuplicateStyle, {name});
    else
      FMasterPages.insert(name, ThxSpreadSheetODSReaderMasterPageStyle::Read(*node));
  });
}

void ThxSpreadSheetODSReader::ApplyTableStyle(ThxSpreadSheetTableView* AView, const QString& AStyleName)
{
  auto style = FTableStyles.constFind(AStyleName);
  if (style == FTableStyles.constEnd()) return;
  auto master = FMasterPages.constFind(style->MasterPage);
  if (master != FMasterPages.constEnd()) {
    auto layout = FPageLayouts.constFind(master->PageLayout);
    hxODSApplyPageStyle(*AView, &*master, layout == FPageLayouts.constEnd() ? nullptr : &*layout);
  }
  if (!style->Visible) AView->SetVisible(false);
}

std::unique_ptr<hxStream> ThxSpreadSheetODSReader::OpenMember(const QString& AFileName)
{
  const int index = PackageReader().Find(ConvertFileName(AFileName));
  if (index < 0) {
    DoError(shxErrorFileCannotBeFoundInPackage, {AFileName}, ssmtError);
    return std::make_unique<hxMemoryStream>();  // errors ignored: an empty member
  }
  return PackageReader().OpenFile(index);
}

void ThxSpreadSheetODSReader::ReadStylesFile()
{
  ThxSpreadSheetCustomFilerProgressHelper* progress = ProgressHelper();
  // The styles part may be left out: the content is read with the default styles then.
  if (!FileExists(QStringLiteral("styles.xml"))) {
    Warn(shxODSNoStyles, {});
    progress->SkipStage();
    progress->SkipStage();
    return;
  }
  std::unique_ptr<hxStream> stream = OpenMember(QStringLiteral("styles.xml"));
  ThxXmlReader reader(*stream);
  reader.SetKeepSpaceOnlyText(true);  // a number style's text may be a space
  bool styles = false, automatic = false;
  while (reader.Read()) {
    if (reader.NodeType() != xntElement || reader.Depth() != 1) continue;
    const QString& name = reader.Name();
    if (name == u"office:styles" || name == u"office:automatic-styles") {
      (name == u"office:styles" ? styles : automatic) = true;
      progress->BeginStage(1);
      ReadStyleContainer(reader);
      progress->EndStage();
    } else if (name == u"office:master-styles")
      ReadMasterStyles(reader);
    else
      reader.Skip();
  }
  if (!styles) progress->SkipStage();
  if (!automatic) progress->SkipStage();
}

void ThxSpreadSheetODSReader::ReadContentFile()
{
  std::unique_ptr<hxStream> stream = OpenMember(QStringLiteral("content.xml"));
  ThxXmlReader reader(*stream);
  reader.SetKeepSpaceOnlyText(true);  // spaces between the spans of a paragraph are text
  reader.SetReadAhead(true);          // the cells are made while the next are parsed
  ThxSpreadSheetCustomFilerProgressHelper* progress = ProgressHelper();
  bool automatic = false;
  while (reader.Read()) {
    if (reader.NodeType() != xntElement) continue;
    const QString& name = reader.Name();
    if (reader.Depth() == 1 && name == u"office:automatic-styles") {
      automatic = true;
      progress->BeginStage(1);
      ReadStyleContainer(reader);
      progress->EndStage();
    } else if (reader.Depth() == 1 && name == u"office:body") {
      ForEachChild(reader, [this](ThxXmlReader& R) {
        if (R.Name() == u"office:spreadsheet")
          ReadSpreadSheet(R);
        else
          R.Skip();
      });
    } else if (reader.Depth() >= 1)
      reader.Skip();
  }
  if (!automatic) progress->SkipStage();
}

void ThxSpreadSheetODSReader::ReadSpreadSheet(ThxXmlReader& AReader)
{
  const bool structureProtected = AReader.GetAttributeAsBoolean(u"table:structure-protected", false);
  ThxSpreadSheetCustomFilerProgressHelper* progress = ProgressHelper();
  progress->BeginStage(1);
  try {
    ForEachChild(AReader, [this](ThxXmlReader& R) {
      const QString& name = R.Name();
      if (name == u"table:table")
        ThxSpreadSheetODSReaderTableViewParser(this, R).Execute();
      else if (name == u"table:calculation-settings") {
        std::unique_ptr<ThxXMLNode> node = hxODSReadSubtree(R);
        ReadCalculationSettings(*node);
      } else if (name == u"table:named-expressions" || name == u"table:database-ranges") {
        std::unique_ptr<ThxXMLNode> node = hxODSReadSubtree(R);
        ReadNamedRanges(*node, nullptr);
      } else
        R.Skip();
    });
  } catch (...) {
    progress->EndStage();
    throw;
  }
  progress->EndStage();
  if (structureProtected) SpreadSheet()->OptionsProtection().SetProtected(true);
}

void ThxSpreadSheetODSReader::ReadCalculationSettings(const ThxXMLNode& ANode)
{
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  int steps = 100;
  bool iterative = false;
  if (const ThxXMLNode* iteration = ANode.FindChild(u"table:iteration")) {
    steps = iteration->Attributes().GetValueAsInteger(u"table:steps", 100);
    iterative = iteration->Attributes().GetValueAsString(u"table:status") == u"enable";
  }
  const ThxXMLNode* nullDate = ANode.FindChild(u"table:null-date");
  const bool is1904 = nullDate && nullDate->Attributes().GetValueAsString(u"table:date-value") == u"1904-01-01";
  spreadSheet->OptionsView().SetDateTimeSystem(is1904 ? dts1904 : dts1900);
  spreadSheet->OptionsBehavior().SetIterativeCalculation(iterative);
  spreadSheet->OptionsBehavior().SetIterativeCalculationMaxCount(steps);
}

void ThxSpreadSheetODSReader::AddDefinedName(const QString& ACaption, const QString& AReference, ThxSpreadSheetTableView* AScope,
                                             bool AHidden, const TPoint& ABaseCell)
{
  try {
    ThxSpreadSheetDefinedName* name = SpreadSheet()->DefinedNames().Add(ACaption, AReference, AScope, ABaseCell);
    if (name) name->SetHidden(AHidden);
    if (name && AScope && (ACaption == u"Print_Area" || ACaption == u"_xlnm.Print_Area")) ThxSpreadSheetPrintAreasHelper::ImportPrintArea(name);
  } catch (const EhxSpreadSheetError& E) {
    // A duplicate or a caption that is no name: the first definition stays, the load goes on.
    Warn(shxODSInvalidName, {ACaption, E.Message()});
  }
}

// The cell of a table:base-cell-address ("$Sheet1.$C$5"), A1 when there is none that reads.
static TPoint ODSBaseCell(const QString& AAddress)
{
  QString cell = AAddress.mid(AAddress.lastIndexOf(u'.') + 1);
  cell.remove(u'$');
  int row = -1, column = -1;
  hxSpreadSheetStringToCellReference(cell, row, column);
  return row < 0 || column < 0 ? TPoint() : TPoint(column, row);
}

void ThxSpreadSheetODSReader::ReadNamedRanges(const ThxXMLNode& ANode, ThxSpreadSheetTableView* AScope)
{
  ANode.ForEach([&](ThxXMLNode* AChild) {
    const QString caption = AChild->Attributes().GetValueAsString(u"table:name");
    // The expression's relative references count from its base cell (the cell that uses the
    // name reads at the same offsets from itself).
    const TPoint base = ODSBaseCell(AChild->Attributes().GetValueAsString(u"table:base-cell-address"));
    if (AChild->Name() == u"table:named-expression") {
      // A named formula or constant ("of:=0.05"), read once every sheet it may name exists.
      QString expression = AChild->Attributes().GetValueAsString(u"table:expression");
      int prefix = 0;
      // LibreOffice writes the expression without a prefix.
      if (!ThxSpreadSheetODSFormula::IsFormula(expression, prefix)) expression.prepend(QStringLiteral("of:="));
      FNamedExpressions.push_back({caption, expression, AScope, false, base});
      return;
    }
    if (AChild->Name() == u"table:database-range") {
      // The data of a filter, a sort or a data pilot. A named one is read by formulas that name
      // it ("of:=SUM(MyDB)"), over its cells wherever the formula is; the anonymous ones of
      // sheet filters are named by none.
      const QString target = AChild->Attributes().GetValueAsString(u"table:target-range-address").trimmed();
      if (caption.isEmpty() || target.isEmpty() || caption.startsWith(QStringLiteral("__Anonymous_Sheet_DB__"))) return;
      const QString address = ThxSpreadSheetODSFormula::AbsoluteAddress(target);
      FNamedExpressions.push_back({caption, QStringLiteral("of:=[") + address + u']', AScope, true});
      return;
    }
    if (AChild->Name() != u"table:named-range") return;
    // Read as a bracketed reference of a formula, the way cells read theirs: over several sheets,
    // whatever the sheets are named.
    const QString address = AChild->Attributes().GetValueAsString(u"table:cell-range-address").trimmed();
    if (address.isEmpty())
      AddDefinedName(caption, QString(), AScope);
    else
      FNamedExpressions.push_back({caption, QStringLiteral("of:=[") + address + u']', AScope, false, base});
  });
}

void ThxSpreadSheetODSReader::ImportPrintArea(ThxSpreadSheetTableView* AView, const QString& APrintRanges)
{
  if (APrintRanges.isEmpty()) return;
  // Only the first range of the list is taken.
  const QString first = APrintRanges.section(u' ', 0, 0, QString::SectionSkipEmpty);
  AddDefinedName(QStringLiteral("Print_Area"), ThxSpreadSheetODSFormula::ConvertAddress(first, SpreadSheet()->FormatSettings()), AView);
}

int ThxSpreadSheetODSReader::ExternalWorkbookIndex(const QString& ATarget)
{
  // A workbook that references name becomes one external link, however many name it.
  ThxSpreadSheetExternalLinks& links = SpreadSheet()->ExternalLinks();
  ThxSpreadSheetExternalLink* link = links.GetLinkByTarget(ATarget);
  if (!link) link = links.Add(ATarget);
  return links.IndexOf(link) + 1;
}

bool ThxSpreadSheetODSReader::ConvertFormula(const QString& AText, QString& AResult, int ARowOffset, int AColumnOffset)
{
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  auto* engine = dynamic_cast<ThxSpreadSheetCustomFormulaController*>(spreadSheet->FormulaController().EngineController());
  if (!engine)
    return ThxSpreadSheetODSFormula::ConvertFormula(AText, spreadSheet->FormatSettings(), AResult, ARowOffset, AColumnOffset);
  ThxSpreadSheetODSFormulaParser parser(&spreadSheet->FormulaController(),
                                        [this](const QString& ATarget) { return ExternalWorkbookIndex(ATarget); });
  return ThxSpreadSheetODSFormula::ConvertFormula(parser, engine, AText, AResult, ARowOffset, AColumnOffset);
}

void ThxSpreadSheetODSReader::ResolveNamedExpressions()
{
  for (const TNamedExpression& item : FNamedExpressions) {
    // A named range wins over a database range of its caption, as formulas read them.
    if (item.Hidden && SpreadSheet()->DefinedNames().Contains(item.Caption, item.Scope)) continue;
    QString text;
    if (ConvertFormula(item.Expression, text) && text.size() > 1)
      AddDefinedName(item.Caption, text.mid(1), item.Scope, item.Hidden, item.BaseCell);
    else
      Warn(shxODSInvalidName, {item.Caption, item.Expression.left(256)});
  }
  FNamedExpressions.clear();
}

void ThxSpreadSheetODSReader::ResolveFormulas()
{
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  ThxSpreadSheetODSFormulaParser parser(&spreadSheet->FormulaController(),
                                        [this](const QString& ATarget) { return ExternalWorkbookIndex(ATarget); });
  const bool engine = spreadSheet->FormulaController().Engine() != nullptr;
  QString source;
  int sourceIndex = -1;
  // The last stage of the read: a Cancel while the formulas are made stops it.
  ThxSpreadSheetCustomFilerProgressHelper* progress = ProgressHelper();
  if (!progress->BeginStageIfLeft(int(FFormulas.size()))) progress = nullptr;
  int made = 0;
  for (const ThxSpreadSheetODSFormulaAsTextInfo& item : FFormulas) {
    if (progress && ++made % 4096 == 0) progress->SetTaskNumber(made);
    if (item.TextIndex != sourceIndex) {
      sourceIndex = item.TextIndex;
      source = ThxSpreadSheetODSFormula::WithoutVendorPrefixes(FFormulaTexts[item.TextIndex]);
    }
    ThxSpreadSheetTableView* view = item.Cell->View();
    bool done = false;
    if (view && engine) {
      auto formula = std::make_unique<ThxSpreadSheetFormula>(item.Cell);
      auto* tokens = dynamic_cast<ThxSpreadSheetCustomFormula*>(&formula->Formula());
      try {
        if (tokens && parser.ParseFormula(source, tokens) && tokens->ErrorIndex() == 0) {
          // The text was written for the first of repeated cells.
          if (item.RowOffset != 0 || item.ColumnOffset != 0) formula->Formula().OffsetReferences(item.RowOffset, item.ColumnOffset);
          formula->Formula().OrderAreaCorners();
          formula->Formula().Validate();
          done = true;
        }
      } catch (const EhxException&) {
        done = false;
      }
      if (done) {
        ThxSpreadSheetFormula* stored = formula.get();
        item.Cell->SetAsFormulaOfStoredResult(std::move(formula));
        if (hxSpreadSheetIsValidArea(item.ArrayArea)) {
          try {
            view->RegisterArrayFormula(stored, item.ArrayArea);
          } catch (const EhxSpreadSheetError&) {
            const TRect own(item.Cell->ColumnIndex(), item.Cell->RowIndex(), item.Cell->ColumnIndex(), item.Cell->RowIndex());
            view->RegisterArrayFormula(stored, own);
          }
        }
      }
    }
    if (!done) {
      const TUnreadFormula told = KeepCellOfUnreadFormula(item.Cell, FFormulaTexts[item.TextIndex]);
      Warn(*told.Message, told.Args);
    }
  }
  FFormulas.clear();
  if (progress) progress->EndStage();
}

void ThxSpreadSheetODSReader::ResolveHyperlinks()
{
  for (auto& [target, hyperlink] : FHyperlinks) {
    QString value = target;
    if (value.startsWith(u'#')) {
      QString location = value.mid(1);
      location.replace(u' ', u'_');
      const QString reference = ThxSpreadSheetODSFormula::ConvertAddress(location, SpreadSheet()->FormatSettings());
      value = reference.isEmpty() ? QString() : u'=' + reference;
    }
    hyperlink->SetValue(value);
  }
  FHyperlinks.clear();
}

void ThxSpreadSheetODSReader::ReadData()
{
  if (!CheckMimeType()) {
    DoError(shxErrorInvalidDocumentType, {}, ssmtError);
    return;
  }
  if (IsEncrypted()) throw EhxSpreadSheetReaderError(hxFormatResString(shxODSEncrypted, {}));
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  spreadSheet->OptionsView().SetDateTimeSystem(dts1900);
  spreadSheet->OptionsBehavior().SetIterativeCalculation(false);
  spreadSheet->OptionsBehavior().SetIterativeCalculationMaxCount(100);
  ReadStylesFile();
  ReadContentFile();
  // The view state and the document properties hold no cells: a part of them that does not read
  // is left out with a warning.
  const auto readOptional = [this](const QString& AName, void (ThxSpreadSheetODSReader::*ARead)()) {
    if (!FileExists(AName)) return;
    try {
      (this->*ARead)();
    } catch (const EhxXMLError& E) {
      Warn(shxODSDamagedPart, {AName, E.Message()});
    }
  };
  readOptional(QStringLiteral("settings.xml"), &ThxSpreadSheetODSReader::ReadSettingsFile);
  readOptional(QStringLiteral("meta.xml"), &ThxSpreadSheetODSReader::ReadMetadataFile);
  ResolveNamedExpressions();
  ResolveFormulas();
  std::vector<std::function<void()>> steps;
  steps.swap(FAfterSheetsSteps);
  for (std::function<void()>& step : steps) step();
  ResolveHyperlinks();
}
