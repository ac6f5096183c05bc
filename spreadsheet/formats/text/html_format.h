// The web page formats: the active sheet as an HTML 4.0 Transitional page in UTF-8, a table whose
// cells carry the displayed values with CSS classes for the displayed cell styles and fonts,
// column widths, row heights, merged cells as spans, web links, and pictures as PNG files in a
// folder next to the page. Write-only; the same writer serves the clipboard with inline styles.
#pragma once

#include "platform/core/colors.h"
#include "platform/core/geometry.h"
#include "platform/core/ref.h"
#include "spreadsheet/core/io/spreadsheet_formats.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/formats/text/html_rows.h"
#include "spreadsheet/formats/text/text_writer.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class ThxSpreadSheetContainer;
class ThxSpreadSheetHyperlink;
class ThxSpreadSheetMergedCell;

// "transparent" for clNone, else "#RRGGBB" (system colours resolved).
QString hxHTMLColorToString(TColor AColor);
// The line width in pixels of a border style (0 for none).
int hxHTMLBorderWidth(ThxSpreadSheetCellBorderStyle AStyle);
// The CSS border style of a border style ("solid", "dotted", "dashed" or "double").
QString hxHTMLBorderStyle(ThxSpreadSheetCellBorderStyle AStyle);
// The text with leading and trailing spaces as "&nbsp;", line breaks as "<br/>" and the markup
// characters as entities.
QString hxHTMLEscapedText(QStringView AText);
// Whether a link target may become a live link of a page: only web, FTP and mail addresses.
bool hxHTMLIsSafeLinkTarget(const QString& AValue);
// A name for a file that is written next to the output: AFileName itself when it is free or holds
// exactly AContent already, else the first free "<base>-<n><ext>" (n = 1, 2, ...).
QString hxHTMLFreeFileName(const QString& AFileName, const QByteArray& AContent);

// Paints a drawing object as the sheet shows it into an image of ASize; a null image skips it.
// The default paints pictures only; the program installs the view's painting, which paints every
// kind (shapes, text boxes, comments) as the screen does.
using ThxSpreadSheetContainerRenderer = std::function<QImage(ThxSpreadSheetContainer* AContainer, const QSize& ASize)>;
void hxSpreadSheetSetContainerRenderer(ThxSpreadSheetContainerRenderer ARenderer);
QImage hxSpreadSheetRenderContainer(ThxSpreadSheetContainer* AContainer, const QSize& ASize);

// The rule text and class name of one registered style or font.
struct ThxSpreadSheetHTMLWriterStyleData {
  QByteArray Data;
  QString Name;
};

class ThxSpreadSheetHTMLWriter : public ThxSpreadSheetCustomTextFormatWriter {
public:
  // Receives the pieces of a CSS text.
  using TWriteProc = std::function<void(QStringView AText)>;

  ThxSpreadSheetHTMLWriter(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream);
  ~ThxSpreadSheetHTMLWriter() override;

  using ThxSpreadSheetCustomTextFormatWriter::Initialize;
  void Initialize(ThxSpreadSheetTableView* AView, const TRect& AArea) override;
  // The page, then the class rules inserted into the head.
  void WriteData() override;

  // Off: a cell that is not merged over several rows is capped to its row's height.
  bool CellAutoHeight() const { return FCellAutoHeight; }
  void SetCellAutoHeight(bool AValue) { FCellAutoHeight = AValue; }
  // On (the clipboard): styles go into each element's style attribute instead of classes.
  bool UseInlineStyles() const { return FUseInlineStyles; }
  void SetUseInlineStyles(bool AValue) { FUseInlineStyles = AValue; }

  // The folder of the target file with a trailing "/", and the pictures' folder; empty when the
  // output is no file.
  const QString& TargetPath() const { return FTargetPath; }
  const QString& TargetPathImages() const { return FTargetPathImages; }
  int GraphicCount() const { return FGraphicCount; }

protected:
  std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> CreateProgressHelper() override;
  hxTextEncoding GetEncoding() const override { return teUTF8; }
  void WritePreamble() override {}
  void WriteHeader() override;
  void WriteFooter() override;
  void WriteRows() override;
  void WriteRow(int ARowNumber, int ARowIndex, ThxSpreadSheetTableRow* ARow) override;
  void WriteBeginRow(int ARowNumber, int ARowIndex, ThxSpreadSheetTableRow* ARow) override;
  void WriteEndRow(int ARowNumber, int ARowIndex, ThxSpreadSheetTableRow* ARow) override;
  void WriteCell(int ARowNumber, int AColumnNumber, ThxSpreadSheetCell* ACell, int AColumnIndex, int ARowIndex) override;

  // What a cell shows and the data type of that display (ThxSpreadSheetCell::DisplayValueOnce).
  // The row records show the same for plain cells without asking: a writer that shows something
  // else, or writes its own cells or rows, turns UsesRowRecords off.
  virtual QString CellDisplayText(const ThxSpreadSheetCell* ACell, ThxSpreadSheetCellDataType* ADataType);
  // Whether the table's rows go through records rendered beside this thread (html_rows.h).
  virtual bool UsesRowRecords() const { return true; }
  virtual void PrepareContainers();
  virtual void PrepareHyperlinks();
  // Writes the picture file and its "img" (through the container's link); nothing without a
  // pictures folder or when the container paints nothing.
  virtual void WritePicture(ThxSpreadSheetContainer* AContainer, const TRect& ABounds);
  virtual void WriteFloatContainers();
  virtual void WriteTableStart();
  virtual void WriteTableEnd();
  virtual void WriteBaseStyles();
  void WriteBorders(const ThxSpreadSheetBordersHandle* ABorders, const TWriteProc& AAppend) const;
  virtual void WriteCellStyle(const ThxSpreadSheetCellStyleHandle* AStyle, const TWriteProc& AAppend) const;
  void WriteFont(const ThxSpreadSheetFontHandle* AFont, const TWriteProc& AAppend) const;
  virtual QString RegisterCellStyle(ThxSpreadSheetCellStyleHandle* AStyle);
  QString RegisterFont(ThxSpreadSheetFontHandle* AFont);
  // The class name of a pooled handle: a known one's, else a new rule ("." name "{ " rule "}").
  QString RegisterStyleRule(hxPooledItem* AHandle, const QString& APrefix, const std::function<void(const TWriteProc&)>& AWriteRule);

  // The text with leading and trailing spaces as "&nbsp;", line breaks as "<br/>" and the
  // markup characters as entities.
  void WriteEscapedText(QStringView AText);
  static QString EscapedText(QStringView AText);
  // The style of a position as shown: its own style with the borders it shares with its four
  // neighbours (pooled; the writer keeps a reference while it caches it).
  ThxSpreadSheetCellStyleHandle* GetDisplayStyle(int ARow, int AColumn);
  // The pictures' file numbering: the next free number's file name for the image bytes.
  QString NextPictureFileName(const QByteArray& APng);
  // Writes the PNG of a container; the path relative to the target folder ("/" separated), or
  // empty when nothing was written.
  QString SavePicture(ThxSpreadSheetContainer* AContainer, const TRect& ABounds);
  // Whether the output stream is a file (looked through to the target of a buffered stream).
  bool OutputIsFile() const { return !FTargetFileName.isEmpty(); }
  const QString& TargetFileName() const { return FTargetFileName; }
  // From here on the output is held back until the rules of the style collection (each followed
  // by one CR byte) have gone to the stream before it: the stream is only written forwards.
  void BeginStylesInsertion();
  void WriteBytes(const QByteArray& ABytes) override;
  void InsertStyles();

  ThxSpreadSheetHyperlink* FindHyperlink(int ARow, int AColumn) const;
  void PrepareMergedRows();
  const ThxSpreadSheetMergedCell* FindMergedCell(int ARow, int AColumn) const;
  ThxSpreadSheetContainer* FindInscribedContainer(int ARow, int AColumn) const;
  static std::uint64_t PositionKey(int ARow, int AColumn)
  {
    return std::uint64_t(std::uint32_t(ARow)) | (std::uint64_t(std::uint32_t(AColumn)) << 32);
  }

  TColor FDefaultBackgroundColor = clWhite;
  TColor FDefaultBorderColor = clNone;
  Ref<ThxSpreadSheetBordersHandle> FDefaultBorders;
  quint8 FDefaultFontCharset = hxDefaultCharset;
  TColor FDefaultFontColor = clBlack;
  QString FDefaultFontName;
  int FDefaultFontSize = 10;
  int FCurrentRowSize = 0;
  // A cell's box style with only the row's height limit, " style=\"max-height: <row size>px; \">",
  // and the same followed by the no-wrap span that starts a text; made again when a row's height
  // differs from the one they were made for.
  QString FCurrentRowMaxHeight;
  int FCurrentRowMaxHeightSize = 0;
  QString FCurrentRowMaxHeightNoWrap;
  bool FStylesInsertion = false;
  // The rules have gone to the stream: no class is registered from here on.
  bool FStylesInserted = false;
  // The output held back, in the pieces it came in (never copied into one block).
  std::vector<QByteArray> FHeldBack;
  // The style collection: pooled handles (styles and fonts) with their rules, in registration order.
  std::unordered_map<const hxPooledItem*, std::size_t> FStyleIndex;
  std::vector<std::pair<Ref<hxPooledItem>, ThxSpreadSheetHTMLWriterStyleData>> FStyleCollection;
  std::vector<std::pair<ThxSpreadSheetContainer*, TRect>> FFloatContainers;
  std::unordered_map<std::uint64_t, ThxSpreadSheetHyperlink*> FHyperlinkCells;
  // The rows that have links, sorted, and whether the row asked about last has any: most rows of
  // a sheet have none, and their cells need not be looked up one by one.
  std::vector<int> FHyperlinkRows;
  mutable int FHyperlinkRowAsked = -1;
  mutable bool FHyperlinkRowHasLinks = false;
  // For each row of the area (from its top), whether a merged area takes in part of it.
  std::vector<bool> FMergedRows;
  std::unordered_map<std::uint64_t, ThxSpreadSheetContainer*> FInscribedContainers;
  int FGraphicCount = 0;
  QString FTargetFileName;
  QString FTargetPath;
  QString FTargetPathImages;
  // The files and folders this write made beside the target (pictures, a stylesheet), in the order
  // made: a write that fails takes them away again.
  QStringList FCreatedBeside;

private:
  QString LinkStart(const ThxSpreadSheetHyperlink* AHyperlink) const;
  ThxSpreadSheetCellStyleHandle* GetActualStyle(int ARow, int AColumn);
  Ref<ThxSpreadSheetCellStyleHandle> LookUpActualStyle(int ARow, int AColumn);
  // The markup of a cell with everything it may hold (links, runs of fonts, pictures).
  void WriteCellMarkup(ThxSpreadSheetCell* ACell, ThxSpreadSheetCellStyleHandle* AStyle, const ThxSpreadSheetMergedCell* AMerged,
                       ThxSpreadSheetHyperlink* AHyperlink, ThxSpreadSheetContainer* AInscribed);
  // Whether a worker may render the cell: a value (no formula, no date) that shows through a
  // number format without caches of its own, and nothing cached in the cell.
  // AGeneral: the cell is a number (no currency) or a text under the plain General format.
  bool IsPlainCell(const ThxSpreadSheetCell* ACell, bool& AGeneral);
  void AddCellRecord(const ThxSpreadSheetCell* ACell, ThxSpreadSheetCellStyleHandle* AStyle, const ThxSpreadSheetMergedCell* AMerged,
                     bool AGeneral);
  void AddRowRecord(ThxSpreadSheetHTMLRowRecord::TKind AKind, int ASize);

  // While the rows are written through records.
  std::unique_ptr<ThxSpreadSheetHTMLRowWriter> FRowWriter;
  // A displayed style's start of a cell ("<td" with its class) and inline style text, as bytes.
  struct TCellStart {
    Ref<ThxSpreadSheetCellStyleHandle> Style;
    std::string Start;
    std::string InlineStyle;
  };
  std::unordered_map<const ThxSpreadSheetCellStyleHandle*, TCellStart> FCellStarts;
  // The number format last asked about and whether workers may use it.
  Ref<ThxSpreadSheetFormatHandle> FLastFormat;
  bool FLastFormatPlain = false;
  bool FLastFormatGeneral = false;

  bool FCellAutoHeight = false;
  bool FUseInlineStyles = false;
  // Positions' own styles for the three rows a row of cells asks about (itself and the rows above
  // and below), over the area's columns and one beside it on either side; a row's slot is taken
  // over by the next row asked for once its row is the lowest of the three.
  struct TStyleRow {
    int Row = -1;
    // By column from FStyleRowsLeft; nullptr: not looked up yet. The own styles of cells, rows and
    // columns are the sheet's, which does not change while it is written; the styles of
    // conditional formats are held in Held.
    std::vector<ThxSpreadSheetCellStyleHandle*> Styles;
    std::vector<Ref<ThxSpreadSheetCellStyleHandle>> Held;
  };
  std::array<TStyleRow, 3> FStyleRows;
  int FStyleRowsLeft = 0;
  int FStyleRowsRight = -1;
  // The positions beyond those columns, bounded.
  std::unordered_map<std::uint64_t, Ref<ThxSpreadSheetCellStyleHandle>> FActualStyleCache;
  std::size_t FCacheCapacity = 3;
  // A style with the borders it shares with its neighbours, made once per style and borders.
  struct TSharedBordersKey {
    const ThxSpreadSheetCellStyleHandle* Style = nullptr;
    std::array<int, hxBorderCount> Styles{};
    std::array<TColor, hxBorderCount> Colors{};
    bool operator==(const TSharedBordersKey&) const = default;
  };
  struct TSharedBordersKeyHash {
    std::size_t operator()(const TSharedBordersKey& AKey) const;
  };
  // The value holds the source style (so that its address is not reused) and the result.
  std::unordered_map<TSharedBordersKey, std::pair<Ref<ThxSpreadSheetCellStyleHandle>, Ref<ThxSpreadSheetCellStyleHandle>>,
                     TSharedBordersKeyHash>
    FSharedBorderStyles;
  // The displayed style of a style between its neighbours' (above, left, below, right; nullptr
  // beyond the sheet), once per such five. The entry holds the five (so that no address is reused)
  // and the result; it goes with the shared-border styles, so a hit is what the work would give.
  struct TDisplayStyleKey {
    std::array<const ThxSpreadSheetCellStyleHandle*, 1 + hxBorderCount> Styles{};
    bool operator==(const TDisplayStyleKey&) const = default;
  };
  struct TDisplayStyleKeyHash {
    std::size_t operator()(const TDisplayStyleKey& AKey) const;
  };
  struct TDisplayStyleEntry {
    std::array<Ref<ThxSpreadSheetCellStyleHandle>, 1 + hxBorderCount> Sources;
    Ref<ThxSpreadSheetCellStyleHandle> Result;
  };
  std::unordered_map<TDisplayStyleKey, TDisplayStyleEntry, TDisplayStyleKeyHash> FDisplayStyles;
  // The last answers by their key's hash, in front of FDisplayStyles (whose entries hold them).
  struct TDisplayStyleMemo {
    TDisplayStyleKey Key;
    ThxSpreadSheetCellStyleHandle* Result = nullptr;
  };
  std::array<TDisplayStyleMemo, 256> FDisplayStyleMemo;
  void ClearDisplayStyles();
  // The row a position's neighbours are read from directly: the slots of the rows above, of its
  // own and below (nullptr beyond the sheet).
  int FNearRow = -1;
  std::array<TStyleRow*, 3> FNearRows{};
  // The position's own style and its neighbours' from those rows; false when they are not all
  // there (conditional formats, a column at the edge of the slots).
  bool NearStyles(int ARow, int AColumn, TDisplayStyleKey& AKey);
  // The style with the borders it shares with the neighbours of AKey.
  ThxSpreadSheetCellStyleHandle* SharedBordersStyle(ThxSpreadSheetCellStyleHandle* AStyle, const TDisplayStyleKey& AKey);
  // The inline style text of a displayed style, made at its first use.
  const QString& InlineStyleText(ThxSpreadSheetCellStyleHandle* AStyle);
  // The inline style text of each displayed style written so far.
  std::unordered_map<const ThxSpreadSheetCellStyleHandle*, std::pair<Ref<ThxSpreadSheetCellStyleHandle>, QString>> FInlineStyles;
};

// ".html", "Web Page": no reader, not recognised by content.
class ThxSpreadSheetHTMLFormat : public ThxSpreadSheetCustomFormat {
public:
  bool CanReadFromStream(hxStream& /*AStream*/) const override { return false; }
  QString GetDescription() const override { return QStringLiteral("Web Page"); }
  QString GetExt() const override { return QStringLiteral(".html"); }
  ThxSpreadSheetCustomWriterClass GetWriter() const override;
};

// ".htm": the same page.
class ThxSpreadSheetHTMFormat : public ThxSpreadSheetHTMLFormat {
public:
  QString GetExt() const override { return QStringLiteral(".htm"); }
};
