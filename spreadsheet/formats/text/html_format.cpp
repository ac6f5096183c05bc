/*
 * Writes one sheet area as an HTML page, with pictures saved as PNG files in a folder beside it.
 * The page head goes out first. In class mode, everything after the base styles is held in memory,
 * because class rules are only discovered while cells are written; the collected rules are then
 * put in front of the held bytes. Each cell's style is resolved against its four neighbours and
 * cached by handle. Cells are written directly as markup or stored as records that a row writer
 * renders. Containers, hyperlinks and merged rows must be prepared before the table starts.
 */
#include "spreadsheet/formats/text/html_format.h"

#include "platform/core/color_text.h"
#include "platform/core/hx_exception.h"
#include "platform/core/resource_strings.h"
#include "platform/core/streams.h"
#include "spreadsheet/core/model/cells/spreadsheet_cell_style_helper.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/number_format_elements.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_number_format.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <typeinfo>

namespace {

// Used twice: as the body margin in the page's style block, and as the shift given to floating
// pictures, whose absolute positions are measured from the page and not from the table. The two
// must stay equal for pictures to sit over the right cells.
constexpr int BodyMargin = 8;

// Indexed by the numeric value of a border side, so the order has to match the side order used for
// neighbours in GetDisplayStyle and NearStyles: left, top, right, bottom.
const char* const SideNames[hxBorderCount] = {"left", "top", "right", "bottom"};

// Holds the one renderer shared by the whole process. Being a function-local static, it is built
// on first use and so is ready even when it is set during the start-up of another module. It is
// empty until hxSpreadSheetSetContainerRenderer fills it.
ThxSpreadSheetContainerRenderer& Renderer()
{
  static ThxSpreadSheetContainerRenderer renderer;
  return renderer;
}

// The fallback used when no renderer is set. It handles picture containers alone and stretches the
// picture to the requested size without keeping its proportions. Another container kind, an empty
// picture or a zero or negative size gives a null image, which SavePicture takes as nothing to
// write.
QImage RenderPicture(ThxSpreadSheetContainer* AContainer, const QSize& ASize)
{
  auto* container = dynamic_cast<ThxSpreadSheetPictureContainer*>(AContainer);
  if (!container || container->Picture().Empty() || ASize.width() <= 0 || ASize.height() <= 0) return QImage();
  QImage image(ASize.width(), ASize.height(), QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so it is cleared first; otherwise the see-through parts of
  // the picture would show leftover memory.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(0, 0, ASize.width(), ASize.height()), container->Picture().Image());
  return image;
}

// General alignment also ends up as left here, but WriteCellStyle does not ask for it: numbers
// under general alignment are turned right cell by cell in WriteCellMarkup.
QString CSSAlignHorz(ThxSpreadSheetDataAlignHorz AAlign)
{
  switch (AAlign) {
  case ssahCenter:
  case ssahCenterContinuous: return QStringLiteral("center");
  case ssahRight: return QStringLiteral("right");
  case ssahFill:
  case ssahJustify:
  case ssahDistributed: return QStringLiteral("justify");
  default: return QStringLiteral("left");
  }
}

QString CSSAlignVert(ThxSpreadSheetDataAlignVert AAlign)
{
  switch (AAlign) {
  case ssavTop: return QStringLiteral("top");
  case ssavBottom: return QStringLiteral("bottom");
  default: return QStringLiteral("middle");
  }
}

void Property(const ThxSpreadSheetHTMLWriter::TWriteProc& AAppend, const QString& AName, const QString& AValue)
{
  AAppend(QString(AName + QStringLiteral(": ") + AValue + u';'));
}

}  // namespace

QString hxHTMLColorToString(TColor AColor)
{
  if (AColor == clNone) return QStringLiteral("transparent");
  return hxColorToHexText(AColor);
}

// Returns the width in CSS pixels, from 0 to 3. A double line gets 3 because CSS needs one pixel
// for each line and one for the gap between them. Styles not listed, the default style among them,
// count as thin lines of 1.
int hxHTMLBorderWidth(ThxSpreadSheetCellBorderStyle AStyle)
{
  switch (AStyle) {
  case sscbsNone: return 0;
  case sscbsMediumDashDotDot:
  case sscbsSlantedDashDot:
  case sscbsMediumDashDot:
  case sscbsMediumDashed:
  case sscbsMedium: return 2;
  case sscbsThick:
  case sscbsDouble: return 3;
  default: return 1;
  }
}

// Gives only the line pattern; the medium dashed styles differ from the plain dashed ones by the
// width from hxHTMLBorderWidth. No border also falls through to solid, which has no effect because
// WriteBorders writes 0px for it before asking for a pattern.
QString hxHTMLBorderStyle(ThxSpreadSheetCellBorderStyle AStyle)
{
  switch (AStyle) {
  case sscbsHair:
  case sscbsDotted: return QStringLiteral("dotted");
  case sscbsDashDotDot:
  case sscbsDashDot:
  case sscbsDashed:
  case sscbsMediumDashDotDot:
  case sscbsMediumDashDot:
  case sscbsMediumDashed: return QStringLiteral("dashed");
  case sscbsDouble: return QStringLiteral("double");
  default: return QStringLiteral("solid");
  }
}

bool hxHTMLIsSafeLinkTarget(const QString& AValue)
{
  const QString value = AValue.trimmed();
  static const char* const Schemes[] = {"http://", "https://", "ftp://", "mailto:"};
  for (const char* scheme : Schemes)
    if (value.startsWith(QLatin1String(scheme), Qt::CaseInsensitive) && value.size() > int(qstrlen(scheme))) return true;
  return false;
}

// Finds a name that can take the content without overwriting something different. A name is usable
// when no such file exists or when the file already holds exactly these bytes, so repeating an
// export does not pile up copies. If "out/a.tar.gz" is taken by other content, the next tries are
// "out/a.tar-1.gz", "out/a.tar-2.gz" and so on.
QString hxHTMLFreeFileName(const QString& AFileName, const QByteArray& AContent)
{
  const auto usable = [&](const QString& AName) {
    QFile file(AName);
    if (!file.exists()) return true;
    // The size is compared first, so a file of another length is rejected without being read. A
    // file that cannot be opened counts as taken.
    if (file.size() != AContent.size() || !file.open(QIODevice::ReadOnly)) return false;
    return file.readAll() == AContent;
  };
  if (usable(AFileName)) return AFileName;
  const QFileInfo info(AFileName);
  const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
  // For a name without a folder, path() gives ".", so numbered candidates come back as
  // "./name-1.ext" while the first candidate is returned exactly as it was passed.
  const QString base = info.path() + u'/' + info.completeBaseName();
  for (int n = 1;; ++n) {
    const QString name = base + u'-' + QString::number(n) + suffix;
    if (usable(name)) return name;
  }
}

void hxSpreadSheetSetContainerRenderer(ThxSpreadSheetContainerRenderer ARenderer) { Renderer() = std::move(ARenderer); }

// An installed renderer replaces the picture fallback completely: its result is returned even when
// it is a null image.
QImage hxSpreadSheetRenderContainer(ThxSpreadSheetContainer* AContainer, const QSize& ASize)
{
  if (Renderer()) return Renderer()(AContainer, ASize);
  return RenderPicture(AContainer, ASize);
}

// ---------------------------------------------------------------------------------------------

ThxSpreadSheetHTMLWriter::ThxSpreadSheetHTMLWriter(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream)
  : ThxSpreadSheetCustomTextFormatWriter(ASpreadSheet, AStream)
{
}

ThxSpreadSheetHTMLWriter::~ThxSpreadSheetHTMLWriter() = default;

std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> ThxSpreadSheetHTMLWriter::CreateProgressHelper()
{
  return std::make_unique<ThxSpreadSheetCustomFilerProgressHelper>(this, 3);
}

// Resets the per-export caches and works out the defaults that later decide which CSS is left out.
// WriteFont, WriteBorders and WriteCellStyle skip values equal to these defaults, so the same
// fields have to be the ones written by WriteBaseStyles or WriteTableStart.
void ThxSpreadSheetHTMLWriter::Initialize(ThxSpreadSheetTableView* AView, const TRect& AArea)
{
  ThxSpreadSheetCustomTextFormatWriter::Initialize(AView, AArea);
  FActualStyleCache.clear();
  FStyleRows = {};
  FStyleRowsLeft = 0;
  // A right bound of -1 matches no real column range, so the first GetActualStyle call sets up its
  // rows for the current area.
  FStyleRowsRight = -1;
  FSharedBorderStyles.clear();
  ClearDisplayStyles();
  FNearRow = -1;
  FCellStarts.clear();
  FLastFormat = Ref<ThxSpreadSheetFormatHandle>();
  // Three rows of the area and the columns beside it: the neighbours a row of cells asks for.
  FCacheCapacity = (std::size_t(std::max(1, TableViewArea().Right - TableViewArea().Left + 1)) + 2) * 3;
  SetAlignColumns(true);

  ThxCustomSpreadSheet* control = SpreadSheet();
  const ThxSpreadSheetCellStyleHandle* defaultStyle = control->CellStyles().DefaultStyle();
  const ThxViewParams& content = control->Styles().GetContentStyle();
  const ThxSpreadSheetFontHandle* font = defaultStyle->Font();
  FDefaultFontName = font->Name();
  FDefaultFontSize = font->Size();
  FDefaultFontCharset = font->Charset();
  // The default colour is resolved in steps: the default style's own colour, then the control's
  // content colour, then black. The background below follows the same steps and ends in white.
  // After this neither field holds clDefault.
  FDefaultFontColor = font->Color() == clDefault ? content.TextColor : font->Color();
  if (FDefaultFontColor == clDefault) FDefaultFontColor = clBlack;
  FDefaultBackgroundColor = defaultStyle->Brush()->BackgroundColor() == clDefault ? content.Color : defaultStyle->Brush()->BackgroundColor();
  if (FDefaultBackgroundColor == clDefault) FDefaultBackgroundColor = clWhite;
  FDefaultBorders = Ref<ThxSpreadSheetBordersHandle>(defaultStyle->Borders());
  // With grid lines off this stays clNone, and WriteBorders turns a default-style side without a
  // colour of its own into 0px. With grid lines on, such sides are drawn in the grid colour.
  FDefaultBorderColor = clNone;
  if (AView && AView->Options().ActualGridLines()) {
    FDefaultBorderColor = control->OptionsView().GridLineColor();
    if (FDefaultBorderColor == clDefault) FDefaultBorderColor = clBtnShadow;
  }

  // The target file: the name a buffered stream stands for, or a plain file's own.
  FTargetFileName.clear();
  if (const auto* buffered = dynamic_cast<const hxBufferedFileStream*>(Stream()))
    FTargetFileName = buffered->FileName();
  else if (const auto* file = dynamic_cast<const hxFileStream*>(Stream()))
    FTargetFileName = file->FileName();
  // Both paths stay empty when the stream has no file name, and SavePicture then writes no
  // pictures. For "/out/q1.v2.html" the target path becomes "/out/" and the picture folder
  // "/out/q1.v2.images/", since only the last suffix is dropped.
  FTargetPath.clear();
  FTargetPathImages.clear();
  if (!FTargetFileName.isEmpty()) {
    const QFileInfo info(FTargetFileName);
    FTargetFileName = info.absoluteFilePath();
    FTargetPath = info.absolutePath() + u'/';
    FTargetPathImages = FTargetPath + info.completeBaseName() + QStringLiteral(".images/");
  }
}

// Marks the place in the output where class rules will go. The flush has to come before the flag
// is set: it sends the page head and base styles straight to the stream, whereas bytes that reach
// WriteBytes later are kept back until InsertStyles runs.
void ThxSpreadSheetHTMLWriter::BeginStylesInsertion()
{
  Flush();
  FStylesInsertion = true;
  FStylesInserted = false;
  FHeldBack.clear();
}

// The switch between holding back and writing through. It also receives the bytes rendered by the
// row writer, so rows finished before InsertStyles join the held chunks and rows finished after it
// go directly to the stream.
void ThxSpreadSheetHTMLWriter::WriteBytes(const QByteArray& ABytes)
{
  if (FStylesInsertion)
    FHeldBack.push_back(ABytes);
  else
    ThxSpreadSheetCustomTextFormatWriter::WriteBytes(ABytes);
}

// Runs the export and undoes its side effects on failure. InsertStyles is called here for the path
// that writes cells directly; when WriteRows has already inserted the rules, or styles are inline,
// the call returns at once.
void ThxSpreadSheetHTMLWriter::WriteData()
{
  FStylesInsertion = false;
  FStylesInserted = false;
  FCreatedBeside.clear();
  try {
    ThxSpreadSheetCustomTextFormatWriter::WriteData();
    InsertStyles();
  } catch (...) {
    // The target stays as it was (its stream is not put in place); nothing made for it stays either.
    for (auto it = FCreatedBeside.crbegin(); it != FCreatedBeside.crend(); ++it)
      if (!QFile::remove(*it)) QDir().rmdir(*it);
    FCreatedBeside.clear();
    throw;
  }
}

// Writes the collected rules and then the held bytes, directly to the stream. The first held bytes
// are the end of the style block, so the rules land inside it. From here on FStylesInserted makes
// RegisterStyleRule throw for a new rule, since there is no longer a place to put one.
void ThxSpreadSheetHTMLWriter::InsertStyles()
{
  if (!FStylesInsertion) return;
  FStylesInsertion = false;
  FStylesInserted = true;
  ThxSpreadSheetCustomFilerProgressHelper* progress = ProgressHelper();
  // At least one step is announced, so the stage has a non-zero length even when no chunk was held
  // back.
  if (progress) progress->BeginStage(std::max(1, int(FHeldBack.size())));
  QByteArray rules;
  for (const auto& entry : FStyleCollection) {
    rules += entry.second.Data;
    rules += '\r';
  }
  Stream()->WriteBuffer(rules);
  for (std::size_t chunk = 0; chunk < FHeldBack.size(); ++chunk) {
    Stream()->WriteBuffer(FHeldBack[chunk]);
    // Each chunk is released as soon as it is written, so the memory held for a large sheet
    // shrinks during the loop and not only at its end.
    FHeldBack[chunk] = QByteArray();
    if (progress) progress->SetTaskNumber(int(chunk + 1));
  }
  FHeldBack.clear();
  if (progress) progress->EndStage();
}

// ---------------------------------------------------------------------------------------------
// The page

void ThxSpreadSheetHTMLWriter::WriteHeader()
{
  WriteLine(u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">");
  WriteLine(u"<html>");
  WriteLine(u"<head>");
  WriteLine(u"<meta http-equiv=\"content-type\" content=\"text/html\" charset=\"utf-8\">");
  WriteString(u"<title>");
  if (TableView()) WriteEscapedText(TableView()->Caption());
  WriteLine(u"</title>");
  WriteLine(u"<style type=\"text/css\"><!--");
  // The base styles must be written before the insertion point is opened. Class rules then follow
  // the general cell rule in the same block, and the closing line of the block is the first thing
  // held back.
  WriteBaseStyles();
  // Inline styles register no class rules: nothing is inserted, so nothing is held back.
  if (!FUseInlineStyles) BeginStylesInsertion();
  WriteLine(u"--></style>");
  WriteLine(u"</head>");
  WriteLine(u"<body>");
}

// Writes the rules that the cell styles are later compared with. In class mode the colours and the
// font belong to the general cell rule; with inline styles WriteTableStart puts the text colour
// and font on the table element and the background in its attribute.
void ThxSpreadSheetHTMLWriter::WriteBaseStyles()
{
  const TWriteProc append = [this](QStringView AText) { WriteString(AText); };
  WriteLine(QString(QStringLiteral("body { margin: ") + QString::number(BodyMargin) + QStringLiteral("px;}")));
  WriteLine(u"table { border-collapse: collapse; table-layout: fixed; }");
  WriteString(u"table td { overflow: hidden; padding: 0px;");
  if (!FUseInlineStyles) {
    WriteString(QString(QStringLiteral(" background-color: ") + hxHTMLColorToString(FDefaultBackgroundColor) + u';'));
    WriteString(QString(QStringLiteral(" color: ") + hxHTMLColorToString(FDefaultFontColor) + u';'));
    WriteString(QString(QStringLiteral(" font-family: ") + FDefaultFontName + u';'));
    WriteString(QString(QStringLiteral(" font-size: ") + QString::number(FDefaultFontSize) + QStringLiteral("pt;")));
    WriteString(QString(QStringLiteral(" mso-font-charset: ") + QString::number(FDefaultFontCharset) + u';'));
  }
  WriteString(u" vertical-align: bottom;");
  // Passing the default borders handle itself makes WriteBorders write all four sides. Class rules
  // can then leave out any side equal to the default.
  WriteBorders(FDefaultBorders.Get(), append);
  WriteLine(u"}");
  WriteLine(u"div.cell { width: 100%; overflow: hidden; position: relative;}");
}

void ThxSpreadSheetHTMLWriter::WriteFooter()
{
  WriteLine(u"</body>");
  WriteLine(u"</html>");
}

// Prepares the lookups, then writes the table and the floating pictures. There are two ways to
// write rows: directly, or as records that FRowWriter turns into bytes. Class names come out in
// the same order either way, because styles are registered while the cells are walked.
void ThxSpreadSheetHTMLWriter::WriteRows()
{
  // This has to come first, as floating containers may widen the table area. PrepareMergedRows and
  // WriteTableStart both read that area, and would miss the added rows and columns if they ran
  // earlier.
  PrepareContainers();
  PrepareHyperlinks();
  PrepareMergedRows();
  WriteTableStart();
  const int threads = UsesRowRecords() ? hxSpreadSheetHTMLRowThreads() : 0;
  if (threads > 0) {
    // Workers read the cells while this thread walks them: only when nothing on the way changes
    // what they read (conditional formats may calculate, a picture's painting may cache a cell's
    // display, an export frees the caches of the cells written).
    const bool fixed = FInscribedContainers.empty() && TableView()->ConditionalFormatting().RuleCount() == 0 && !ReduceMemoryUse();
    // Sends out the table start that is still buffered. It keeps the output in order, since
    // rendered rows reach WriteBytes without passing through this buffer, and leaves the buffer
    // empty for cells that WriteCell captures from it.
    Flush();
    // What a cell written whole leaves in the buffer becomes a record's bytes, never the stream's.
    const qsizetype threshold = FlushThreshold();
    SetFlushThreshold(0);
    // With four threads the constructor gets 3, and this thread walks the cells. When the cells
    // cannot be read at the same time it gets 0, while the rows still go through records.
    FRowWriter = std::make_unique<ThxSpreadSheetHTMLRowWriter>(fixed ? threads - 1 : 0, SpreadSheet()->FormatSettings().Data(),
                                                               [this](const QByteArray& ABytes) { WriteBytes(ABytes); });
    try {
      ThxSpreadSheetCustomTextFormatWriter::WriteRows();
      // Every class rule is known once the cells are walked (the rows still to be rendered
      // register none): the rules go out now, and the rows after them as they are rendered.
      Flush();
      InsertStyles();
      // Finish has to come before WriteTableEnd, otherwise rows could follow the closing tag of
      // the table.
      FRowWriter->Finish();
    } catch (...) {
      // The row writer is dropped and the threshold put back before the exception goes on, so this
      // object is left without a half-finished row mode. WriteData then removes the pictures
      // already saved.
      FRowWriter.reset();
      SetFlushThreshold(threshold);
      throw;
    }
    FRowWriter.reset();
    SetFlushThreshold(threshold);
  } else
    ThxSpreadSheetCustomTextFormatWriter::WriteRows();
  WriteTableEnd();
  WriteFloatContainers();
}

// Sorts the visible containers into those that fit in one cell, which are written inside that
// cell, and those that float above the table. Without file output both lists stay empty.
void ThxSpreadSheetHTMLWriter::PrepareContainers()
{
  FFloatContainers.clear();
  FInscribedContainers.clear();
  if (!OutputIsFile()) return;
  ThxSpreadSheetTableView* view = TableView();
  const ThxSpreadSheetContainers& containers = view->Containers();
  TRect area = TableViewArea();
  for (int i = 0; i < containers.Count(); ++i) {
    ThxSpreadSheetContainer* container = containers.Item(i);
    if (!container->Visible()) continue;
    const ThxSpreadSheetCell* cell1 = container->AnchorPoint1().Cell();
    const ThxSpreadSheetCell* cell2 = container->AnchorPoint2().Cell();
    // An end point at the very start of the next column or row still counts as inside. A container
    // from column 2 to column 3 with offset 0 fits column 2; with offset 1 it crosses into column
    // 3 and floats.
    const auto within = [](int AFirst, int ASecond, int AOffset) { return ASecond == AFirst || (ASecond == AFirst + 1 && AOffset == 0); };
    if (cell1 && cell2 && within(cell1->ColumnIndex(), cell2->ColumnIndex(), container->AnchorPoint2().Offset().X) &&
        within(cell1->RowIndex(), cell2->RowIndex(), container->AnchorPoint2().Offset().Y)) {
      FInscribedContainers[PositionKey(cell1->RowIndex(), cell1->ColumnIndex())] = container;
      continue;
    }
    const TRect bounds = container->Calculator().CalculateBounds();
    FFloatContainers.emplace_back(container, bounds);
    const int column = view->Columns().GetItemIndexFromDistance(0, std::max(0, bounds.Right));
    const int row = view->Rows().GetItemIndexFromDistance(0, std::max(0, bounds.Bottom));
    // The area grows to the column and row reached by the container's right and bottom edges, so
    // the table extends beneath the picture. It never shrinks and is capped at the sheet's last
    // column and row.
    area.Right = std::max(area.Right, std::min(column, hxSpreadSheetMaxColumnIndex));
    area.Bottom = std::max(area.Bottom, std::min(row, hxSpreadSheetMaxRowIndex));
  }
  if (!(area == TableViewArea())) ExtendArea(area);
}

// Indexes links by the top-left cell of their area, so the other cells of a larger area have no
// link. Reference links are left out, and so are links on containers, which WritePicture reads
// from the container. If two links start at one cell, emplace keeps the first.
void ThxSpreadSheetHTMLWriter::PrepareHyperlinks()
{
  FHyperlinkCells.clear();
  FHyperlinkRows.clear();
  FHyperlinkRowAsked = -1;
  for (ThxSpreadSheetHyperlink* link = TableView()->Hyperlinks().First(); link; link = link->Next()) {
    if (!link->IsAreaCorrect() || link->ValueType() == hvtReference || link->GetContainer()) continue;
    const TRect area = link->Area();
    FHyperlinkCells.emplace(PositionKey(area.Top, area.Left), link);
    FHyperlinkRows.push_back(area.Top);
  }
  // FindHyperlink uses a binary search on this list, which needs it sorted. Removing duplicates
  // keeps it to one entry for each row with links.
  std::sort(FHyperlinkRows.begin(), FHyperlinkRows.end());
  FHyperlinkRows.erase(std::unique(FHyperlinkRows.begin(), FHyperlinkRows.end()), FHyperlinkRows.end());
}

// Called for each cell, so it remembers whether the last row asked for has links and does one
// search per row, not per cell. Only rows with links reach the map. It changes its row memo
// although it is const, so it must stay on one thread.
ThxSpreadSheetHyperlink* ThxSpreadSheetHTMLWriter::FindHyperlink(int ARow, int AColumn) const
{
  if (FHyperlinkCells.empty()) return nullptr;
  if (ARow != FHyperlinkRowAsked) {
    FHyperlinkRowAsked = ARow;
    FHyperlinkRowHasLinks = std::binary_search(FHyperlinkRows.begin(), FHyperlinkRows.end(), ARow);
  }
  if (!FHyperlinkRowHasLinks) return nullptr;
  const auto it = FHyperlinkCells.find(PositionKey(ARow, AColumn));
  return it == FHyperlinkCells.end() ? nullptr : it->second;
}

// Fills one flag per row of the area, telling whether some merged area covers it, so
// FindMergedCell can skip the search on other rows. For rows 10 to 14 and a merge over 11 to 12,
// the edges are +1 at index 1 and -1 at index 3; the running sum 0, 1, 1, 0, 0 marks rows 11 and
// 12.
void ThxSpreadSheetHTMLWriter::PrepareMergedRows()
{
  // Counted up and down at the edges of each area, so that tall areas cost no more than short ones.
  FMergedRows.clear();
  const ThxSpreadSheetMergedCellList& merged = TableView()->MergedCells();
  const TRect& area = TableViewArea();
  if (merged.Count() == 0 || area.Bottom < area.Top) return;
  const std::size_t rows = std::size_t(area.Bottom - area.Top + 1);
  // The extra element takes the closing edge of a merge that reaches the last row: with five rows
  // that edge falls at index 5.
  std::vector<int> edges(rows + 1, 0);
  for (int i = 0; i < merged.Count(); ++i) {
    const TRect& cells = merged.GetItem(i)->Area();
    const int top = std::max(cells.Top, area.Top), bottom = std::min(cells.Bottom, area.Bottom);
    if (top > bottom) continue;
    ++edges[std::size_t(top - area.Top)];
    --edges[std::size_t(bottom - area.Top) + 1];
  }
  FMergedRows.assign(rows, false);
  int open = 0;
  for (std::size_t row = 0; row < rows; ++row) {
    open += edges[row];
    FMergedRows[row] = open > 0;
  }
}

// Returns null quickly for rows without merges. A row above the area would wrap to a huge unsigned
// index, and the first test in the condition catches it. With no merges at all the flag list is
// empty and every row ends here.
const ThxSpreadSheetMergedCell* ThxSpreadSheetHTMLWriter::FindMergedCell(int ARow, int AColumn) const
{
  const std::size_t row = std::size_t(ARow - TableViewArea().Top);
  if (ARow < TableViewArea().Top || row >= FMergedRows.size() || !FMergedRows[row]) return nullptr;
  return TableView()->MergedCells().FindCell(ARow, AColumn);
}

ThxSpreadSheetContainer* ThxSpreadSheetHTMLWriter::FindInscribedContainer(int ARow, int AColumn) const
{
  if (FInscribedContainers.empty()) return nullptr;
  const auto it = FInscribedContainers.find(PositionKey(ARow, AColumn));
  return it == FInscribedContainers.end() ? nullptr : it->second;
}

// Writes the table's total width and one column element per written column. The base styles set a
// fixed table layout, in which these widths decide the columns and not the content of the cells.
void ThxSpreadSheetHTMLWriter::WriteTableStart()
{
  const ThxSpreadSheetTableView* view = TableView();
  const TRect& area = TableViewArea();
  std::vector<int> widths;
  qint64 total = 0;
  for (int column = area.Left; column <= area.Right; ++column) {
    const ThxSpreadSheetTableItem* item = view->Columns().GetItem(column);
    // A hidden column is left out only when hidden cells are skipped. A column without an item of
    // its own is kept, since it has nothing that marks it as hidden.
    if (SkipHiddenCells() && item && !item->Visible()) continue;
    const int width = view->Columns().GetItemSize(column);
    widths.push_back(width);
    total += width;
  }
  WriteString(u"<table border=\"0\" cellspacing=\"0\"");
  WriteString(QString(QStringLiteral(" width=\"") + QString::number(total) + u'"'));
  WriteString(QString(QStringLiteral(" bgcolor=\"") + hxHTMLColorToString(FDefaultBackgroundColor) + u'"'));
  if (FUseInlineStyles) {
    WriteString(u" style=\"");
    WriteString(QString(QStringLiteral("color: ") + hxHTMLColorToString(FDefaultFontColor) + u';'));
    WriteString(QString(QStringLiteral(" font-family: ") + FDefaultFontName + u';'));
    WriteString(QString(QStringLiteral(" font-size: ") + QString::number(FDefaultFontSize) + QStringLiteral("pt;")));
    WriteString(u"\"");
  }
  WriteLine(u">");
  for (const int width : widths) WriteLine(QString(QStringLiteral("<col width=\"") + QString::number(width) + QStringLiteral("px\"/>")));
}

void ThxSpreadSheetHTMLWriter::WriteTableEnd() { WriteLine(u"</table>"); }

// Sets the row height used by the cells before the base class walks them. A row without an item
// gets the default height and a hidden row gets 0. The two prepared texts are the usual end of a
// cell's opening markup, with and without the span that prevents wrapping.
void ThxSpreadSheetHTMLWriter::WriteRow(int ARowNumber, int ARowIndex, ThxSpreadSheetTableRow* ARow)
{
  const ThxSpreadSheetTableRows& rows = TableView()->Rows();
  FCurrentRowSize = ARow ? (ARow->Visible() ? ARow->Size() : 0) : rows.DefaultSize();
  // Rows mostly share a height: the texts are made again only when it changes.
  if (FCurrentRowMaxHeight.isEmpty() || FCurrentRowMaxHeightSize != FCurrentRowSize) {
    FCurrentRowMaxHeightSize = FCurrentRowSize;
    FCurrentRowMaxHeight = QStringLiteral(" style=\"max-height: ") + QString::number(FCurrentRowSize) + QStringLiteral("px; \">");
    FCurrentRowMaxHeightNoWrap = FCurrentRowMaxHeight + QStringLiteral("<span style=\"white-space: nowrap\">");
  }
  ThxSpreadSheetCustomTextFormatWriter::WriteRow(ARowNumber, ARowIndex, ARow);
}

void ThxSpreadSheetHTMLWriter::WriteBeginRow(int /*ARowNumber*/, int /*ARowIndex*/, ThxSpreadSheetTableRow* /*ARow*/)
{
  if (FRowWriter) {
    // In record mode no text is produced here; the height travels with the record so that the row
    // writer can make the markup in its turn.
    AddRowRecord(ThxSpreadSheetHTMLRowRecord::rkRowStart, FCurrentRowSize);
    return;
  }
  WriteLine(QString(QStringLiteral("<tr height=\"") + QString::number(FCurrentRowSize) + QStringLiteral("px\">")));
}

void ThxSpreadSheetHTMLWriter::WriteEndRow(int /*ARowNumber*/, int /*ARowIndex*/, ThxSpreadSheetTableRow* /*ARow*/)
{
  if (FRowWriter) {
    AddRowRecord(ThxSpreadSheetHTMLRowRecord::rkRowEnd, 0);
    // Tells the row writer that the row is complete. It has to follow the end record, which
    // belongs to the same row.
    FRowWriter->EndRow();
    return;
  }
  WriteString(u"</tr>");
}

void ThxSpreadSheetHTMLWriter::AddRowRecord(ThxSpreadSheetHTMLRowRecord::TKind AKind, int ASize)
{
  ThxSpreadSheetHTMLRowRecord record;
  record.Kind = AKind;
  record.Size = ASize;
  FRowWriter->Current().Records.push_back(record);
}

// Tells whether a cell can be left to the row writer, possibly on another thread. Texts with runs,
// formulas, dates, cells with a cached display value or style object, and date or time formats are
// refused and written by WriteCellMarkup. AGeneral reports that the text can be made without the
// full formatter.
bool ThxSpreadSheetHTMLWriter::IsPlainCell(const ThxSpreadSheetCell* ACell, bool& AGeneral)
{
  AGeneral = false;
  switch (ACell->DataType()) {
  case cdtBlank: return true;
  case cdtString:
    // A text with runs may need RegisterFont, which adds class rules and so has to happen on this
    // thread, in cell order.
    if (ACell->IsFormattedSharedString()) return false;
    break;
  case cdtBoolean:
  case cdtCurrency:
  case cdtError:
  case cdtFloat:
  case cdtInteger: break;
  default: return false;  // formulas and dates
  }
  if (ACell->HasDisplayValueCache() || ACell->HasStyleObject()) return false;
  ThxSpreadSheetFormatHandle* format = ACell->StyleHandle()->DataFormat();
  if (format != FLastFormat.Get()) {
    // Date and time formats keep caches of their settings and patterns: only this thread uses them.
    const ThxNumberFormat& formatter = format->Formatter().Formatter();
    bool plain = !dynamic_cast<const ThxDateTimeNumberFormatBase*>(&formatter);
    if (const auto* sections = dynamic_cast<const ThxConditionalNumberFormat*>(&formatter))
      for (int i = 0; plain && i < sections->Parts().Count(); ++i) plain = !dynamic_cast<const ThxDateTimeNumberFormatBase*>(sections->Parts()[i]);
    // General alone: its text is hxNumberFormatAppendGeneralText's for every number, and a text
    // less one leading apostrophe.
    const ThxNumberFormatElementList* elements =
      typeid(formatter) == typeid(ThxGeneralNumberFormat) ? &static_cast<const ThxGeneralNumberFormat&>(formatter).List() : nullptr;
    // The general format is matched by exact type, so a derived format does not pass. Its element
    // list must be empty or hold a lone general element; any literal text around the number would
    // need the formatter.
    FLastFormatGeneral = elements && (elements->Count() == 0 || (elements->Count() == 1 && typeid(*(*elements)[0]) == typeid(ThxNumberFormatElementGeneral)));
    // The reference keeps the format alive while its address is used for comparison. Without it a
    // new format could be created at the same address and take over the old answer.
    FLastFormat = Ref<ThxSpreadSheetFormatHandle>(format);
    FLastFormatPlain = plain;
  }
  const ThxSpreadSheetCellDataType type = ACell->DataType();
  AGeneral = FLastFormatGeneral && (type == cdtFloat || type == cdtInteger || type == cdtString);
  return FLastFormatPlain;
}

// Stores a plain cell as bytes plus a record. The bytes begin with the opening tag, its class and
// its spans, covered by Length; the inline style follows directly, covered by StyleLength. They
// are kept apart so that the renderer can complete the style attribute itself.
void ThxSpreadSheetHTMLWriter::AddCellRecord(const ThxSpreadSheetCell* ACell, ThxSpreadSheetCellStyleHandle* AStyle,
                                             const ThxSpreadSheetMergedCell* AMerged, bool AGeneral)
{
  auto it = FCellStarts.find(AStyle);
  if (it == FCellStarts.end()) {
    // Met for the first time: registered here, in the order of the cells, as WriteCellMarkup does.
    TCellStart start;
    start.Style = Ref<ThxSpreadSheetCellStyleHandle>(AStyle);
    if (FUseInlineStyles) {
      start.Start = "<td";
      start.InlineStyle = hxTextEncodingEncode(teUTF8, InlineStyleText(AStyle)).toStdString();
    } else {
      const auto known = FStyleIndex.find(AStyle);
      // Looks for a known style first, as WriteCellMarkup may have registered it for a cell
      // written whole. FCellStarts then keeps the encoded start, so later cells with this style
      // only copy bytes.
      const QString name = known != FStyleIndex.end() ? FStyleCollection[known->second].second.Name : RegisterCellStyle(AStyle);
      start.Start = "<td class=\"" + hxTextEncodingEncode(teUTF8, name).toStdString() + '"';
    }
    it = FCellStarts.emplace(AStyle, std::move(start)).first;
  }
  ThxSpreadSheetHTMLRowChunk& chunk = FRowWriter->Current();
  ThxSpreadSheetHTMLRowRecord record;
  record.Kind = ThxSpreadSheetHTMLRowRecord::rkCell;
  // Blank and missing cells get a null pointer and are rendered from their style alone. Otherwise
  // the record points at the live cell, which therefore has to stay unchanged until the row is
  // rendered.
  record.Cell = ACell && ACell->DataType() != cdtBlank ? ACell : nullptr;
  record.Offset = std::uint32_t(chunk.Bytes.size());
  chunk.Bytes += it->second.Start;
  if (AMerged) {
    const int columns = GetColumnCount(AMerged->Area());
    const int rows = GetRowCount(AMerged->Area());
    if (columns > 1) chunk.Bytes += " colspan=\"" + std::to_string(columns) + '"';
    if (rows > 1) chunk.Bytes += " rowspan=\"" + std::to_string(rows) + '"';
  }
  record.Length = std::uint32_t(chunk.Bytes.size()) - record.Offset;
  chunk.Bytes += it->second.InlineStyle;
  record.StyleLength = std::uint32_t(it->second.InlineStyle.size());
  record.Align = std::uint8_t(AStyle->AlignHorz());
  record.Size = AStyle->AlignHorzIndent();
  record.Wrap = AStyle->States().Contains(csWordWrap);
  // The height limit is that of a single row, so a merge over several rows does not get it; it
  // would cut the content after the first row. Merges within one row keep the limit.
  record.MaxHeight = !FCellAutoHeight && (!AMerged || AMerged->Area().Top == AMerged->Area().Bottom);
  record.General = AGeneral && record.Cell;
  chunk.Records.push_back(record);
}

// ---------------------------------------------------------------------------------------------
// Cells

Ref<ThxSpreadSheetCellStyleHandle> ThxSpreadSheetHTMLWriter::LookUpActualStyle(int ARow, int AColumn)
{
  // The position's own style, or the style the sheet's conditional formats show it with: the
  // screen's answer. A merged area shows the formats of its top-left cell.
  ThxSpreadSheetTableView* view = TableView();
  const ThxSpreadSheetCell* cell = view->GetCell(ARow, AColumn);
  ThxSpreadSheetCellStyleHandle* own = view->GetActualCellStyleHandle(ARow, AColumn, cell);
  Ref<ThxSpreadSheetCellStyleHandle> style(own);
  if (view->ConditionalFormatting().RuleCount() > 0) {
    const ThxSpreadSheetMergedCell* merged = view->MergedCells().Count() ? view->MergedCells().FindCell(ARow, AColumn) : nullptr;
    if (!merged || (merged->Area().Left == AColumn && merged->Area().Top == ARow))
      style = hxSpreadSheetConditionalDisplay(view, ARow, AColumn, cell, own).Style;
  }
  return style;
}

// Returns the style of a position from a few kept rows of styles, one column wider than the area
// on each side. The pointer is borrowed: it may lose its holder when its slot or the cache is
// reused, so GetDisplayStyle takes references to what it stores.
ThxSpreadSheetCellStyleHandle* ThxSpreadSheetHTMLWriter::GetActualStyle(int ARow, int AColumn)
{
  const TRect& area = TableViewArea();
  const int left = std::max(0, area.Left - 1);
  const int right = std::min(hxSpreadSheetMaxColumnIndex, area.Right + 1);
  if (left != FStyleRowsLeft || right != FStyleRowsRight) {  // the area was widened: start again
    FStyleRows = {};
    FStyleRowsLeft = left;
    FStyleRowsRight = right;
  }
  if (AColumn >= left && AColumn <= right) {
    TStyleRow* slot = nullptr;
    for (TStyleRow& row : FStyleRows)
      if (row.Row == ARow) {
        slot = &row;
        break;
      }
    if (!slot) {
      // A free slot, or the one of the lowest row: the rows written before are not asked for again.
      slot = &FStyleRows[0];
      for (TStyleRow& row : FStyleRows)
        if (row.Row < slot->Row) slot = &row;
      // When no slot is free the lowest row gives way. With rows 4, 5 and 6 held, asking for row 7
      // takes the slot of row 4, whose references are released just below.
      slot->Row = ARow;
      slot->Styles.assign(std::size_t(right - left + 1), nullptr);
      slot->Held.clear();
      if (TableView()->ConditionalFormatting().RuleCount() == 0) {
        // The own styles only: the whole row at once, walking its cells instead of finding each.
        ThxSpreadSheetTableView* view = TableView();
        int next = left;
        const auto fill = [&](int AColumn, const ThxSpreadSheetCell* ACell) {
          slot->Styles[std::size_t(AColumn - left)] = view->GetActualCellStyleHandle(ARow, AColumn, ACell);
        };
        if (const ThxSpreadSheetTableRow* row = view->Rows().GetItem(ARow))
          row->Cells()->ForEachInRange(left, right, [&](ThxSpreadSheetCell* ACell) {
            // Cells arrive in column order with gaps between them. For columns 0 to 5 and one cell
            // at 2, this fills 0 and 1 without a cell, the next line fills 2, and the loop after
            // the walk fills 3 to 5.
            for (; next < ACell->Index(); ++next) fill(next, nullptr);
            fill(next++, ACell);
          });
        for (; next <= right; ++next) fill(next, nullptr);
      }
    }
    ThxSpreadSheetCellStyleHandle*& entry = slot->Styles[std::size_t(AColumn - left)];
    if (!entry) {
      // Reached when conditional formats exist, since the row is then not filled in advance. Held
      // owns the style for as long as the slot keeps its row, while the entry is a plain pointer
      // to it.
      slot->Held.push_back(LookUpActualStyle(ARow, AColumn));
      entry = slot->Held.back().Get();
    }
    return entry;
  }
  // Columns outside the kept range use a map of bounded size. An area of 10 columns allows (10 +
  // 2) * 3 = 36 entries. When it is full, asking for row 10 first drops the rows below 9, and the
  // map is emptied if that frees nothing.
  const std::uint64_t key = PositionKey(ARow, AColumn);
  if (const auto it = FActualStyleCache.find(key); it != FActualStyleCache.end()) return it->second.Get();
  if (FActualStyleCache.size() >= FCacheCapacity) {
    // The rows written before are not asked for again; the others stay while they fit.
    std::erase_if(FActualStyleCache, [ARow](const auto& AEntry) { return int(std::uint32_t(AEntry.first)) < ARow - 1; });
    if (FActualStyleCache.size() >= FCacheCapacity) FActualStyleCache.clear();
  }
  Ref<ThxSpreadSheetCellStyleHandle> style = LookUpActualStyle(ARow, AColumn);
  ThxSpreadSheetCellStyleHandle* handle = style.Get();
  FActualStyleCache.emplace(key, std::move(style));
  return handle;
}

// Mixes the style's address with the line style and colour of each side. The colour is shifted by
// five bits to leave the low bits to the line style, so a change in either alters the hash.
std::size_t ThxSpreadSheetHTMLWriter::TSharedBordersKeyHash::operator()(const TSharedBordersKey& AKey) const
{
  std::size_t hash = std::hash<const void*>()(AKey.Style);
  for (std::size_t side = 0; side < AKey.Styles.size(); ++side)
    hash = hash * 1000003u ^ (std::size_t(std::uint32_t(AKey.Colors[side])) << 5 ^ std::size_t(AKey.Styles[side]));
  return hash;
}

std::size_t ThxSpreadSheetHTMLWriter::TDisplayStyleKeyHash::operator()(const TDisplayStyleKey& AKey) const
{
  std::size_t hash = 0;
  for (const ThxSpreadSheetCellStyleHandle* style : AKey.Styles) hash = hash * 1000003u ^ std::hash<const void*>()(style);
  return hash;
}

// Returns the style a cell is written with, after its borders are settled with its neighbours. The
// key is the cell's style followed by those to the left, above, right and below; a neighbour
// beyond the sheet's edge is null. Equal keys give the same handle, and so the same class name.
ThxSpreadSheetCellStyleHandle* ThxSpreadSheetHTMLWriter::GetDisplayStyle(int ARow, int AColumn)
{
  // The answer depends on the position's style and its neighbours' only: a sheet has few such
  // fives, and each is worked out once.
  TDisplayStyleKey key;
  if (!NearStyles(ARow, AColumn, key)) {
    key.Styles[0] = GetActualStyle(ARow, AColumn);
    static const int Offsets[hxBorderCount][2] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};
    for (int side = 0; side < hxBorderCount; ++side) {
      const int row = ARow + Offsets[side][0];
      const int column = AColumn + Offsets[side][1];
      if (row >= 0 && row <= hxSpreadSheetMaxRowIndex && column >= 0 && column <= hxSpreadSheetMaxColumnIndex)
        key.Styles[std::size_t(side) + 1] = GetActualStyle(row, column);
    }
  }
  // A small table in front of the map, with one entry per index; a newer key simply replaces an
  // older one. The mask works as a remainder only if the table's size is a power of two.
  TDisplayStyleMemo& memo = FDisplayStyleMemo[TDisplayStyleKeyHash()(key) & (FDisplayStyleMemo.size() - 1)];
  if (memo.Result && memo.Key == key) return memo.Result;
  ThxSpreadSheetCellStyleHandle* style = const_cast<ThxSpreadSheetCellStyleHandle*>(key.Styles[0]);
  if (const auto known = FDisplayStyles.find(key); known != FDisplayStyles.end()) {
    memo = {key, known->second.Result.Get()};
    return memo.Result;
  }
  // This call may itself clear the display styles when its own map is full, so the new entry is
  // added only afterwards.
  ThxSpreadSheetCellStyleHandle* result = SharedBordersStyle(style, key);
  if (FDisplayStyles.size() >= 4096) ClearDisplayStyles();
  TDisplayStyleEntry entry;
  // The key holds bare addresses. Keeping a reference to each source stops a released style's
  // address from being reused by another style and matching this entry by mistake.
  for (std::size_t i = 0; i < key.Styles.size(); ++i)
    entry.Sources[i] = Ref<ThxSpreadSheetCellStyleHandle>(const_cast<ThxSpreadSheetCellStyleHandle*>(key.Styles[i]));
  entry.Result = Ref<ThxSpreadSheetCellStyleHandle>(result);
  FDisplayStyles.emplace(key, std::move(entry));
  memo = {key, result};
  return result;
}

void ThxSpreadSheetHTMLWriter::ClearDisplayStyles()
{
  FDisplayStyles.clear();
  FDisplayStyleMemo.fill(TDisplayStyleMemo());
}

// The quick way to fill the key: it reads all five styles from the kept rows without searching for
// each. It returns false when conditional formats exist or a neighbour column lies outside those
// rows, and GetDisplayStyle then asks position by position.
bool ThxSpreadSheetHTMLWriter::NearStyles(int ARow, int AColumn, TDisplayStyleKey& AKey)
{
  // The rows of own styles are filled whole only without conditional formats.
  if (ARow != FNearRow) {
    FNearRow = -1;
    if (TableView()->ConditionalFormatting().RuleCount() > 0) return false;
    for (int i = 0; i < 3; ++i) {
      const int row = ARow - 1 + i;
      FNearRows[std::size_t(i)] = nullptr;
      if (row < 0 || row > hxSpreadSheetMaxRowIndex) continue;
      GetActualStyle(row, std::max(0, TableViewArea().Left - 1));  // fills the row's slot
      for (TStyleRow& slot : FStyleRows)
        if (slot.Row == row) FNearRows[std::size_t(i)] = &slot;
    }
    if (!FNearRows[1]) return false;
    FNearRow = ARow;
  }
  // Every slot still holds its row (none was taken over since), and the column's neighbours
  // are in the rows' columns.
  const int left = FStyleRowsLeft;
  // Column 0 is allowed because it has no left neighbour and gets null. Any other column at the
  // left bound, or one at the right bound, would read beside the stored row.
  if ((AColumn <= left && AColumn > 0) || AColumn >= FStyleRowsRight) return false;
  for (int i = 0; i < 3; ++i)
    if (FNearRows[std::size_t(i)] && FNearRows[std::size_t(i)]->Row != ARow - 1 + i) return false;
  const std::size_t at = std::size_t(AColumn - left);
  const std::vector<ThxSpreadSheetCellStyleHandle*>& row = FNearRows[1]->Styles;
  AKey.Styles[0] = row[at];
  AKey.Styles[1] = AColumn > 0 ? row[at - 1] : nullptr;
  AKey.Styles[2] = FNearRows[0] ? FNearRows[0]->Styles[at] : nullptr;
  AKey.Styles[3] = row[at + 1];
  AKey.Styles[4] = FNearRows[2] ? FNearRows[2]->Styles[at] : nullptr;
  return true;
}

// Settles each side with its neighbour and returns a style carrying the outcome. With collapsed
// borders two adjoining cells share one line, so both should describe it alike. If nothing changes
// the original handle is returned and no copy is made.
ThxSpreadSheetCellStyleHandle* ThxSpreadSheetHTMLWriter::SharedBordersStyle(ThxSpreadSheetCellStyleHandle* AStyle, const TDisplayStyleKey& AKey)
{
  // An unchanged style is held by the rows of own styles, a changed one by the shared-border styles.
  ThxSpreadSheetCellStyleHandle* style = AStyle;
  const ThxSpreadSheetBordersHandle* own = style->Borders();
  TSharedBordersKey shared;
  shared.Style = style;
  bool changed = false;
  for (int side = 0; side < hxBorderCount; ++side) {
    ThxSpreadSheetCellBorderStyle borderStyle = own->BorderStyle(TkxBorder(side));
    TColor color = own->BorderColor(TkxBorder(side));
    if (const ThxSpreadSheetCellStyleHandle* neighbour = AKey.Styles[std::size_t(side) + 1]) {
      hxSpreadSheetCalculateSharedBorder(TkxBorder(side), style, neighbour, borderStyle, color);
      changed = changed || borderStyle != own->BorderStyle(TkxBorder(side)) || color != own->BorderColor(TkxBorder(side));
    }
    shared.Styles[std::size_t(side)] = int(borderStyle);
    shared.Colors[std::size_t(side)] = color;
  }
  if (!changed) return style;
  auto it = FSharedBorderStyles.find(shared);
  if (it == FSharedBorderStyles.end()) {
    // Bounds the map at 4096 styles. Display styles are cleared together with it, as their entries
    // point to results kept here. Styles already registered as classes hold references of their
    // own in FStyleCollection.
    if (FSharedBorderStyles.size() >= 4096) {
      FSharedBorderStyles.clear();
      ClearDisplayStyles();  // its results are among them
    }
    std::unique_ptr<ThxSpreadSheetBordersHandle> borders = own->Clone();
    for (int side = 0; side < hxBorderCount; ++side) {
      borders->SetBorderStyle(TkxBorder(side), ThxSpreadSheetCellBorderStyle(shared.Styles[std::size_t(side)]));
      borders->SetBorderColor(TkxBorder(side), shared.Colors[std::size_t(side)]);
    }
    ThxSpreadSheetCellStyles& pools = SpreadSheet()->CellStyles();
    std::unique_ptr<ThxSpreadSheetCellStyleHandle> copy = style->Clone();
    copy->SetBorders(pools.Borders().AddBorders(std::move(borders)).Get());
    // The source style is stored beside the result because the key contains its address; the
    // reference keeps that address from being given to another style.
    it = FSharedBorderStyles.emplace(shared, std::make_pair(Ref<ThxSpreadSheetCellStyleHandle>(style), pools.AddStyle(std::move(copy)))).first;
  }
  return it->second.second.Get();
}

// Writes one position, or nothing when it is covered by a merge that starts elsewhere, because the
// spans of the top-left cell already take its place. In record mode links, inscribed containers
// and cells that are not plain are still written on this thread.
void ThxSpreadSheetHTMLWriter::WriteCell(int /*ARowNumber*/, int /*AColumnNumber*/, ThxSpreadSheetCell* ACell, int AColumnIndex,
                                         int ARowIndex)
{
  const ThxSpreadSheetMergedCell* merged = FindMergedCell(ARowIndex, AColumnIndex);
  if (merged && (merged->Area().Left != AColumnIndex || merged->Area().Top != ARowIndex)) return;

  ThxSpreadSheetCellStyleHandle* style = GetDisplayStyle(ARowIndex, AColumnIndex);
  ThxSpreadSheetContainer* inscribed = FindInscribedContainer(ARowIndex, AColumnIndex);
  ThxSpreadSheetHyperlink* hyperlink = FindHyperlink(ARowIndex, AColumnIndex);
  if (!FRowWriter) {
    WriteCellMarkup(ACell, style, merged, hyperlink, inscribed);
    return;
  }
  bool general = false;
  if (!hyperlink && !inscribed && (!ACell || IsPlainCell(ACell, general))) {
    AddCellRecord(ACell, style, merged, general);
    return;
  }
  // Written here whole, into the records' bytes.
  WriteCellMarkup(ACell, style, merged, hyperlink, inscribed);
  // The markup just written is the whole content of the text buffer, since earlier output was
  // flushed or dropped. It is moved into the chunk as one record, which keeps it in order with the
  // records of the plain cells around it.
  ThxSpreadSheetHTMLRowChunk& chunk = FRowWriter->Current();
  ThxSpreadSheetHTMLRowRecord record;
  record.Kind = ThxSpreadSheetHTMLRowRecord::rkBytes;
  record.Offset = std::uint32_t(chunk.Bytes.size());
  chunk.Bytes.append(Buffered().data(), std::size_t(Buffered().size()));
  DropBuffered();
  record.Length = std::uint32_t(chunk.Bytes.size()) - record.Offset;
  chunk.Records.push_back(record);
}

// The text is cached together with a reference to its style, so the address used as the key stays
// unique. It may be empty when the style adds nothing to the defaults.
const QString& ThxSpreadSheetHTMLWriter::InlineStyleText(ThxSpreadSheetCellStyleHandle* AStyle)
{
  // The same style gives the same text: it is made once per style.
  auto it = FInlineStyles.find(AStyle);
  if (it == FInlineStyles.end()) {
    QString text;
    WriteCellStyle(AStyle, [&text](QStringView AText) { text += AText; });
    it = FInlineStyles.emplace(AStyle, std::make_pair(Ref<ThxSpreadSheetCellStyleHandle>(AStyle), text)).first;
  }
  return it->second.second;
}

// Writes a complete cell: opening tag with class or inline style, spans, an inner block for
// content, and the content itself. A cell without text, link or inscribed container gets no inner
// block. The content is a link, a text with runs or plain display text, in that order of
// preference.
void ThxSpreadSheetHTMLWriter::WriteCellMarkup(ThxSpreadSheetCell* ACell, ThxSpreadSheetCellStyleHandle* AStyle,
                                               const ThxSpreadSheetMergedCell* AMerged, ThxSpreadSheetHyperlink* AHyperlink,
                                               ThxSpreadSheetContainer* AInscribed)
{
  // The markup goes out in as few pieces as the cell allows: most cells are written in seven.
  const QString* inlineStyle = nullptr;
  if (FUseInlineStyles) {
    inlineStyle = &InlineStyleText(AStyle);
    WriteString(u"<td");
  } else {
    WriteString(u"<td class=\"");
    // A style met before writes its name as it stands; the first meeting registers it.
    if (const auto known = FStyleIndex.find(AStyle); known != FStyleIndex.end())
      WriteString(FStyleCollection[known->second].second.Name);
    else
      WriteString(RegisterCellStyle(AStyle));
    WriteString(u"\"");
  }
  if (AMerged) {
    const int columns = GetColumnCount(AMerged->Area());
    const int rows = GetRowCount(AMerged->Area());
    if (columns > 1) WriteString(QString(QStringLiteral(" colspan=\"") + QString::number(columns) + u'"'));
    if (rows > 1) WriteString(QString(QStringLiteral(" rowspan=\"") + QString::number(rows) + u'"'));
  }

  // What the cell shows, formatted once (a link shows its own text, a text with runs its runs).
  ThxSpreadSheetCellDataType shownType = cdtBlank;
  QString shown;
  if (ACell && ACell->DataType() != cdtBlank && !AHyperlink && !ACell->IsFormattedSharedString())
    shown = CellDisplayText(ACell, &shownType);
  else if (ACell && AStyle->AlignHorz() == ssahGeneral)
    shownType = ACell->DisplayValueDataTypeOnce();
  // General alignment puts numbers on the right and text on the left. This depends on the value
  // and not on the style, so it cannot be part of the class rule, which text and number cells may
  // share; it is written on the cell.
  const bool alignRight = ACell && AStyle->AlignHorz() == ssahGeneral && hxSpreadSheetIsNumericDataType(shownType);
  const bool hasText = (ACell && ACell->DataType() != cdtBlank) || AHyperlink;
  const bool hasDiv = hasText || AInscribed;
  if (inlineStyle && !inlineStyle->isEmpty()) {
    WriteString(u" style=\"");
    WriteString(*inlineStyle);
    if (alignRight) WriteString(u"text-align: right;");
    WriteString(hasDiv ? u"\"><div class=\"cell\"" : u"\">");
  } else if (alignRight)
    WriteString(hasDiv ? u" style=\"text-align: right;\"><div class=\"cell\"" : u" style=\"text-align: right;\">");
  else
    WriteString(hasDiv ? u"><div class=\"cell\"" : u">");

  if (hasDiv) {
    const int indent = AStyle->AlignHorzIndent();
    const ThxSpreadSheetDataAlignHorz align = AStyle->AlignHorz();
    const bool paddingLeft = indent > 0 && (align == ssahLeft || align == ssahDistributed);
    const bool paddingRight = indent > 0 && (align == ssahRight || align == ssahDistributed);
    const bool maxHeight = !FCellAutoHeight && (!AMerged || AMerged->Area().Top == AMerged->Area().Bottom);
    const bool wrap = AStyle->States().Contains(csWordWrap);
    if (maxHeight && !paddingLeft && !paddingRight && !AInscribed) {
      // The common case: the row's height limit, made once a row with what follows it.
      WriteString(hasText && !wrap ? FCurrentRowMaxHeightNoWrap : FCurrentRowMaxHeight);
    } else {
      if (paddingLeft || paddingRight || AInscribed || maxHeight) {
        WriteString(u" style=\"");
        if (paddingLeft) WriteString(QString(QStringLiteral("padding-left: ") + QString::number(indent) + QStringLiteral("px; ")));
        if (paddingRight) WriteString(QString(QStringLiteral("padding-right: ") + QString::number(indent) + QStringLiteral("px; ")));
        // The picture is positioned absolutely and adds no height to the block around it. The
        // minimum height gives the block the row's height, so its hidden overflow does not cut the
        // picture away.
        if (AInscribed) WriteString(QString(QStringLiteral("min-height: ") + QString::number(FCurrentRowSize) + QStringLiteral("px; ")));
        if (maxHeight) WriteString(QString(QStringLiteral("max-height: ") + QString::number(FCurrentRowSize) + QStringLiteral("px; ")));
        WriteString(u"\"");
      }
      WriteString(hasText && !wrap ? u"><span style=\"white-space: nowrap\">" : u">");
    }
    if (hasText) {
      if (AHyperlink) {
        const QString start = LinkStart(AHyperlink);
        WriteString(start);
        WriteEscapedText(AHyperlink->DisplayText());
        if (!start.isEmpty()) WriteString(u"</a>");
      } else if (ACell->IsFormattedSharedString()) {
        const auto* text = static_cast<const ThxSpreadSheetFormattedSharedString*>(ACell->AsSharedString());
        const QString value = text->Value();
        const ThxSpreadSheetFormattedSharedStringRuns& runs = text->Runs();
        // Run positions count from 1. In a text of 11 characters with one run starting at 7, the
        // first 6 characters are written without a font. Without runs the whole text goes out here
        // and the loop does nothing.
        const int first = runs.Count() ? std::clamp(runs.Items(0).StartIndex() - 1, 0, int(value.size())) : int(value.size());
        WriteEscapedText(QStringView(value).left(first));
        for (int i = 0; i < runs.Count(); ++i) {
          const int start = std::clamp(runs.Items(i).StartIndex() - 1, 0, int(value.size()));
          // A run ends where the next one starts, or at the end of the text. With runs at 1 and 7
          // in 11 characters, the first covers offsets 0 to 6 and the second 6 to 11. The clamp
          // keeps the end from falling before the start, so overlapping positions give an empty
          // run, which is skipped.
          const int finish = i + 1 < runs.Count() ? std::clamp(runs.Items(i + 1).StartIndex() - 1, start, int(value.size())) : int(value.size());
          if (finish <= start) continue;
          ThxSpreadSheetFontHandle* font = runs.Items(i).FontHandle();
          if (!font) {
            WriteEscapedText(QStringView(value).mid(start, finish - start));
            continue;
          }
          WriteString(u"<span");
          if (FUseInlineStyles) {
            QString css;
            WriteFont(font, [&css](QStringView AText) { css += AText; });
            WriteString(QString(QStringLiteral(" style=\"") + css + u'"'));
          } else
            WriteString(QString(QStringLiteral(" class=\"") + RegisterFont(font) + u'"'));
          WriteString(u">");
          WriteEscapedText(QStringView(value).mid(start, finish - start));
          WriteString(u"</span>");
        }
      } else
        WriteEscapedText(shown);
      if (!wrap && !AInscribed) {
        WriteString(u"</span></div></td>\r\n");
        return;
      }
      if (!wrap) WriteString(u"</span>");
    }
    if (AInscribed) {
      TRect bounds = AInscribed->Calculator().CalculateBounds();
      const TPoint offset = AInscribed->AnchorPoint1().Offset();
      // The cell's block is the origin for the picture, so the sheet position is replaced by the
      // offset inside the cell and only the size is kept. Offset (3, 2) and size 40 by 20 give the
      // rectangle 3, 2, 43, 22.
      bounds = TRect(offset.X, offset.Y, offset.X + bounds.Width(), offset.Y + bounds.Height());
      WritePicture(AInscribed, bounds);
    }
    WriteString(u"</div></td>\r\n");
    return;
  }
  WriteString(u"</td>\r\n");
}

QString ThxSpreadSheetHTMLWriter::CellDisplayText(const ThxSpreadSheetCell* ACell, ThxSpreadSheetCellDataType* ADataType)
{
  return ACell->DisplayValueOnce(ADataType).Text;
}

// Returns the opening link tag, or an empty text when the target cannot be a link. Callers test
// for empty before writing the closing tag, so the content then appears as plain text. Without a
// screen tip of its own, the link gets a default one built from its value.
QString ThxSpreadSheetHTMLWriter::LinkStart(const ThxSpreadSheetHyperlink* AHyperlink) const
{
  if (!AHyperlink || AHyperlink->ValueType() == hvtReference) return QString();
  const QString value = AHyperlink->Value();
  // Only web, FTP and mail targets become live links: a page must not run or open anything else.
  if (!hxHTMLIsSafeLinkTarget(value)) return QString();
  QString tip = AHyperlink->AssignedValues().Contains(havScreenTip) ? AHyperlink->ScreenTip() : QString();
  if (tip.isEmpty()) tip = hxFormatResString(shxDefaultHyperlinkShortScreenTip, {value});
  QString href = value;
  // The ampersand must be replaced first, otherwise the ampersands of the other entities would be
  // escaped again. EscapedText is not used for the address because it also turns line breaks into
  // tags and outer spaces into entities.
  href.replace(u'&', QStringLiteral("&amp;")).replace(u'"', QStringLiteral("&quot;")).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"));
  return QStringLiteral("<a href=\"") + href + QStringLiteral("\" target=\"_blank\" title=\"") + EscapedText(tip) + QStringLiteral("\">");
}

// ---------------------------------------------------------------------------------------------
// Pictures

QString ThxSpreadSheetHTMLWriter::NextPictureFileName(const QByteArray& APng)
{
  for (;;) {
    const QString name = FTargetPathImages + QString::number(FGraphicCount++) + QStringLiteral(".png");
    QFile file(name);
    if (!file.exists()) return name;
    if (file.size() == APng.size() && file.open(QIODevice::ReadOnly) && file.readAll() == APng) return name;
  }
}

// Renders a container, saves it as PNG and returns its path relative to the page. An empty result
// means nothing to show; real write failures throw, which lets WriteData clean up. The picture is
// encoded in memory first because NextPictureFileName compares its bytes with existing files.
QString ThxSpreadSheetHTMLWriter::SavePicture(ThxSpreadSheetContainer* AContainer, const TRect& ABounds)
{
  if (FTargetPathImages.isEmpty()) return QString();
  const QImage image = hxSpreadSheetRenderContainer(AContainer, QSize(ABounds.Width(), ABounds.Height()));
  if (image.isNull()) return QString();
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw EhxStreamError(QStringLiteral("Stream write error"));
  }
  // Has to be checked before mkpath, which also succeeds for an existing folder. Only a folder
  // made by this export may be removed when the export fails.
  const bool folderMade = !QFileInfo::exists(FTargetPathImages);
  if (!QDir().mkpath(FTargetPathImages))
    throw EhxStreamError(QStringLiteral("Cannot create folder \"%1\"").arg(QDir::toNativeSeparators(FTargetPathImages)));
  if (folderMade) FCreatedBeside << FTargetPathImages;
  const QString fileName = NextPictureFileName(png);
  // Recorded before the file is opened, so that a file left half-written by the failure below is
  // removed as well. An existing file with the same content is not recorded.
  if (!QFileInfo::exists(fileName)) FCreatedBeside << fileName;
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size())
    throw EhxStreamError(QStringLiteral("Cannot create file \"%1\"").arg(QDir::toNativeSeparators(fileName)));
  // Cuts off the folder of the page: "/out/report.images/0.png" becomes "report.images/0.png". The
  // page and its picture folder can then be moved together.
  return fileName.mid(FTargetPath.size());
}

// Writes the image at the left and top of the given bounds, inside a link when the container has
// one that LinkStart accepts. Width and height are not written, because the saved image already
// has the size of the bounds.
void ThxSpreadSheetHTMLWriter::WritePicture(ThxSpreadSheetContainer* AContainer, const TRect& ABounds)
{
  const QString relative = SavePicture(AContainer, ABounds);
  if (relative.isEmpty()) return;
  const QString start = LinkStart(AContainer->Hyperlink());
  WriteString(start);
  WriteString(QStringLiteral("<img src=\"%1\" style=\"position: absolute; left: %2px; top: %3px\">")
                .arg(EscapedText(relative))
                .arg(ABounds.Left)
                .arg(ABounds.Top));
  if (!start.isEmpty()) WriteString(u"</a>");
}

// Runs after the table, outside any cell block, so the positions count from the page. The body
// margin is added to all four edges: a picture at 100 is placed at 108 and its size stays the
// same.
void ThxSpreadSheetHTMLWriter::WriteFloatContainers()
{
  ThxSpreadSheetCustomFilerProgressHelper* progress = ProgressHelper();
  if (progress) progress->BeginStage(int(FFloatContainers.size()));
  for (const auto& [container, bounds] : FFloatContainers) {
    WritePicture(container, TRect(bounds.Left + BodyMargin, bounds.Top + BodyMargin, bounds.Right + BodyMargin, bounds.Bottom + BodyMargin));
    if (progress) progress->NextTask();
  }
  if (progress) progress->EndStage();
}

// ---------------------------------------------------------------------------------------------
// Styles

void ThxSpreadSheetHTMLWriter::WriteBorders(const ThxSpreadSheetBordersHandle* ABorders, const TWriteProc& AAppend) const
{
  const bool isDefault = ABorders == FDefaultBorders.Get();
  for (int side = 0; side < hxBorderCount; ++side) {
    const TkxBorder border = TkxBorder(side);
    if (!isDefault && !FUseInlineStyles && ABorders->IsEqual(*FDefaultBorders, border)) continue;
    const ThxSpreadSheetCellBorderStyle style = ABorders->BorderStyle(border);
    TColor color = ABorders->BorderColor(border);
    // A side without a colour takes the grid line colour if its line style is also the default,
    // and black if a real line was chosen. When grid lines are off the grid colour is clNone,
    // which leads to 0px below.
    if (color == clDefault) color = style == sscbsDefault ? FDefaultBorderColor : clBlack;
    const int width = hxHTMLBorderWidth(style);
    AAppend(QString(QStringLiteral(" border-") + QLatin1String(SideNames[side]) + QStringLiteral(": ")));
    if (color == clNone || width == 0 || style == sscbsNone)
      AAppend(u"0px;");
    else
      AAppend(QString(QString::number(width) + QStringLiteral("px ") + hxHTMLBorderStyle(style) + u' ' + hxHTMLColorToString(color) + u';'));
  }
}

// Writes only what differs from the default font, since the rest is inherited or comes from the
// general cell rule. It serves both whole cells and single runs inside a text.
void ThxSpreadSheetHTMLWriter::WriteFont(const ThxSpreadSheetFontHandle* AFont, const TWriteProc& AAppend) const
{
  int size = AFont->Size();
  if (AFont->Script() != fsNone) {
    Property(AAppend, QStringLiteral("vertical-align"), AFont->Script() == fsSuperscript ? QStringLiteral("super") : QStringLiteral("sub"));
    // Raised and lowered text is written at half size, rounded to whole points: 11 becomes 6. The
    // comparison with the default size uses this reduced value.
    size = qRound(size * 50 / 100.0);
  }
  if (hxIsValidColor(AFont->Color()) && AFont->Color() != FDefaultFontColor)
    Property(AAppend, QStringLiteral("color"), hxHTMLColorToString(AFont->Color()));
  if (AFont->Name() != FDefaultFontName) Property(AAppend, QStringLiteral("font-family"), AFont->Name());
  if (size != FDefaultFontSize) Property(AAppend, QStringLiteral("font-size"), QString::number(size) + QStringLiteral("pt"));
  if (AFont->Charset() != FDefaultFontCharset) Property(AAppend, QStringLiteral("mso-font-charset"), QString::number(AFont->Charset()));
  const TFontStyles styles = AFont->Style();
  if (styles.Contains(fsBold)) AAppend(u"font-weight: bold;");
  if (styles.Contains(fsItalic)) AAppend(u"font-style: italic;");
  if (styles.Contains(fsUnderline))
    AAppend(u"text-decoration: underline;");
  else if (styles.Contains(fsStrikeOut))
    AAppend(u"text-decoration: line-through;");
}

// Builds the declarations for a cell style, used as a class rule or as an inline style depending
// on where AAppend sends them. Left and general alignment are not written, as left is what a cell
// has without them.
void ThxSpreadSheetHTMLWriter::WriteCellStyle(const ThxSpreadSheetCellStyleHandle* AStyle, const TWriteProc& AAppend) const
{
  WriteFont(AStyle->Font(), AAppend);
  if (AStyle->Borders() != FDefaultBorders.Get()) WriteBorders(AStyle->Borders(), AAppend);
  const ThxSpreadSheetBrushHandle* brush = AStyle->Brush();
  // Only a solid fill with a real colour gives a background. A colour equal to the default is left
  // out because the cell already shows it.
  if (brush->Style() == sscfsSolid && hxIsValidColor(brush->BackgroundColor()) && brush->BackgroundColor() != FDefaultBackgroundColor)
    Property(AAppend, QStringLiteral("background-color"), hxHTMLColorToString(brush->BackgroundColor()));
  const ThxSpreadSheetDataAlignHorz align = AStyle->AlignHorz();
  if (align != ssahGeneral && align != ssahLeft) Property(AAppend, QStringLiteral("text-align"), CSSAlignHorz(align));
  const int indent = AStyle->AlignHorzIndent();
  if (indent > 0 && (align == ssahLeft || align == ssahDistributed))
    Property(AAppend, QStringLiteral("padding-left"), QString::number(indent) + QStringLiteral("px"));
  if (indent > 0 && (align == ssahRight || align == ssahDistributed))
    Property(AAppend, QStringLiteral("padding-right"), QString::number(indent) + QStringLiteral("px"));
  if (AStyle->AlignVert() != ssavBottom || FUseInlineStyles)
    Property(AAppend, QStringLiteral("vertical-align"), CSSAlignVert(AStyle->AlignVert()));
}

// Returns the class name of a style or font and builds its rule on the first request. Names are
// numbered by the size of the common collection, so cell styles and fonts share one count: a style
// may be cs0 and the next font f1.
QString ThxSpreadSheetHTMLWriter::RegisterStyleRule(hxPooledItem* AHandle, const QString& APrefix,
                                                    const std::function<void(const TWriteProc&)>& AWriteRule)
{
  if (const auto it = FStyleIndex.find(AHandle); it != FStyleIndex.end()) return FStyleCollection[it->second].second.Name;
  // Checked after the lookup, so known names remain available once the rules are written; only a
  // new one is refused. The exception prevents a page whose cells name a class without a rule.
  if (FStylesInserted) throw EhxException(QStringLiteral("A class rule came after the page's head was written"));
  ThxSpreadSheetHTMLWriterStyleData data;
  data.Name = APrefix + QString::number(FStyleCollection.size());
  QString rule = u'.' + data.Name + QStringLiteral("{ ");
  AWriteRule([&rule](QStringView AText) { rule += AText; });
  rule += u'}';
  // Encoded at once because InsertStyles writes the rules to the stream as bytes, past the text
  // buffer.
  data.Data = hxTextEncodingEncode(Encoding(), rule);
  FStyleIndex.emplace(AHandle, FStyleCollection.size());
  // The collection keeps a reference to the handle, so its address stays unique as the key in
  // FStyleIndex. It also keeps the rules in the order in which they were registered.
  FStyleCollection.emplace_back(Ref<hxPooledItem>(AHandle), std::move(data));
  return FStyleCollection.back().second.Name;
}

QString ThxSpreadSheetHTMLWriter::RegisterCellStyle(ThxSpreadSheetCellStyleHandle* AStyle)
{
  return RegisterStyleRule(AStyle, QStringLiteral("cs"), [&](const TWriteProc& AAppend) { WriteCellStyle(AStyle, AAppend); });
}

QString ThxSpreadSheetHTMLWriter::RegisterFont(ThxSpreadSheetFontHandle* AFont)
{
  return RegisterStyleRule(AFont, QStringLiteral("f"), [&](const TWriteProc& AAppend) { WriteFont(AFont, AAppend); });
}

// ---------------------------------------------------------------------------------------------
// Escaping

QString ThxSpreadSheetHTMLWriter::EscapedText(QStringView AText) { return hxHTMLEscapedText(AText); }

// Converts text for use in the page. HTML drops spaces at the edges of a block, so leading and
// trailing ones become non-breaking, while spaces between words are left to allow wrapping. With "
// a b " two are replaced in front and one at the end. A text of spaces alone is handled by the
// first loop.
QString hxHTMLEscapedText(QStringView AText)
{
  qsizetype first = 0;
  while (first < AText.size() && AText[first] == u' ') ++first;
  qsizetype last = AText.size();
  while (last > first && AText[last - 1] == u' ') --last;
  QString result;
  result.reserve(AText.size() + 16);
  for (qsizetype i = 0; i < first; ++i) result += QStringLiteral("&nbsp;");
  for (qsizetype i = first; i < last; ++i) {
    const QChar c = AText[i];
    switch (c.unicode()) {
    case u'\n': result += QStringLiteral("<br/>"); break;
    case u'\r':
      result += QStringLiteral("<br/>");
      // A carriage return and the line feed after it are one line break, so the line feed is
      // skipped. Either character alone also gives one break.
      if (i + 1 < last && AText[i + 1] == u'\n') ++i;
      break;
    case u'"': result += QStringLiteral("&quot;"); break;
    case u'&': result += QStringLiteral("&amp;"); break;
    case u'<': result += QStringLiteral("&lt;"); break;
    case u'>': result += QStringLiteral("&gt;"); break;
    default: result += c;
    }
  }
  for (qsizetype i = last; i < AText.size(); ++i) result += QStringLiteral("&nbsp;");
  return result;
}

void ThxSpreadSheetHTMLWriter::WriteEscapedText(QStringView AText)
{
  // Most texts need nothing escaped: they go out as they are.
  bool plain = AText.isEmpty() || (AText.front() != u' ' && AText.back() != u' ');
  // These characters must match the cases of hxHTMLEscapedText; one missing here would go out
  // unescaped. The scan stops at the first character that needs work.
  for (qsizetype i = 0; plain && i < AText.size(); ++i) {
    const char16_t c = AText[i].unicode();
    plain = c != u'\n' && c != u'\r' && c != u'"' && c != u'&' && c != u'<' && c != u'>';
  }
  // WriteString gets a view of the escaped text, whose temporary string lives until the end of
  // this statement. Splitting the expression would leave the view pointing at released memory.
  WriteString(plain ? AText : QStringView(EscapedText(AText)));
}

ThxSpreadSheetCustomWriterClass ThxSpreadSheetHTMLFormat::GetWriter() const { return &hxSpreadSheetCreateWriter<ThxSpreadSheetHTMLWriter>; }
