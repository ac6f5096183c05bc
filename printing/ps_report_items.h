// The items of a built report: cells that hold cells and data items (texts, labels, graphics), the
// font pool they refer to by index, and the border painter that draws their sides.
//
// Units are report units (1/96 inch; a sheet pixel is one unit). A cell's BoundsRect is relative to
// its parent cell. A side's band is Thickness() lines of the side's edge pattern (one line =
// LineThickness units) laid over the edge line: for an edge line at e the band covers
// [e - (t - 1) / 2, e - (t - 1) / 2 + t) lines, where the right (bottom) edge line of a cell is the
// first column (row) after it. So a thin left border is the cell's first pixel column and a thin
// right border the first column of the neighbour: both neighbours draw the same band. Texts keep
// hxPSTextOffset units from the cell's edges.
#pragma once

#include "printing/ps_patterns.h"
#include "printing/ps_render_canvas.h"
#include "printing/ps_text_rows.h"

#include "platform/core/canvas.h"
#include "platform/core/geometry.h"

#include <QImage>
#include <QString>

#include <any>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

inline constexpr int hxPSTextOffset = 2;

class ThxReportCell;
class ThxReportCells;
class ThxPSReportReader;
class ThxPSReportWriter;

class ThxPSFontPool {
public:
  // The index of an equal font, added when new.
  int Add(const ThxCanvasFont& AFont);
  int Count() const { return int(FItems.size()); }
  const ThxCanvasFont& Items(int AIndex) const;
  void Clear() { FItems.clear(); }

private:
  std::vector<ThxCanvasFont> FItems;
};

struct ThxPSCellBorder {
  TColor Color = clDefault;                   // clDefault: the item's BorderColor
  TThxPSEdgePatternClass Pattern = nullptr;   // nullptr: solid
};

enum TdxDrawStage { dsBackground, dsForeground };

class ThxReportVisualItem;

class ThxPSCellBorderPainter {
public:
  virtual ~ThxPSCellBorderPainter() = default;
  static ThxPSCellBorderPainter& Default();

  // Juts in lines of a band t lines thick, outwards and inwards of the cell edge it lies on.
  static int BorderOuterJut(TkxBorder ASide, int AThickness);
  static int BorderInnerJut(TkxBorder ASide, int AThickness);

  // The band of a side in absolute units for the item's absolute rectangle R.
  virtual TRect GetBorderBounds(const ThxReportVisualItem& AItem, const TRect& R, TkxBorder ASide, int ALineThickness) const;
  virtual void DrawBorders(const ThxReportVisualItem& AItem, ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R,
                           int ALineThickness) const;
};

class ThxReportVisualItem {
public:
  explicit ThxReportVisualItem(ThxReportCell* AParent) : FParent(AParent) {}
  virtual ~ThxReportVisualItem() = default;
  ThxReportVisualItem(const ThxReportVisualItem&) = delete;
  ThxReportVisualItem& operator=(const ThxReportVisualItem&) = delete;

  ThxReportCell* Parent() const { return FParent; }
  ThxReportCells* ReportCells() const;

  TRect BoundsRect;
  int Left() const { return BoundsRect.Left; }
  int Top() const { return BoundsRect.Top; }
  int Width() const { return BoundsRect.Width(); }
  int Height() const { return BoundsRect.Height(); }
  // The rectangle in the coordinates of the root cell.
  TRect AbsoluteRect() const;

  TColor Color = clWhite;
  bool Transparent = true;
  // The fill behind the content: solid in Color, or the pattern's 0 bits in Color over
  // ContentBkColor.
  TThxPSFillPatternClass ContentPattern = nullptr;
  TColor ContentBkColor = clWhite;
  TkxBorders CellSides;
  TColor BorderColor = clDefault;  // clDefault: the report's grid line colour
  ThxPSCellBorder Borders[4];      // left, top, right, bottom
  int FontIndex = 0;
  bool Visible = true;
  std::any Data;

  // The font from the report's pool.
  const ThxCanvasFont& Font() const;
  // The colour of a side: its own, else the item's border colour, else the report's.
  TColor SideColor(TkxBorder ASide) const;
  TThxPSEdgePatternClass SidePattern(TkxBorder ASide) const;
  virtual const ThxPSCellBorderPainter& BorderPainter() const { return ThxPSCellBorderPainter::Default(); }
  // The rectangle with the bands that jut outwards.
  virtual TRect GetOuterBounds(const TRect& R, int ALineThickness) const;

  // Paints one stage at the absolute rectangle R.
  virtual void Draw(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, TdxDrawStage AStage, int ALineThickness);
  virtual void DrawBackground(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R);
  virtual void DrawContent(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, int ALineThickness) {}
  virtual void DrawBorders(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, int ALineThickness);

  // The item's data in a report stream (the bounds, colours, fill, sides, font and visibility;
  // descendants add theirs after it); reading mirrors writing.
  virtual void WriteData(ThxPSReportWriter& AWriter) const;
  virtual void ReadData(ThxPSReportReader& AReader);

private:
  friend class ThxReportCells;
  ThxReportCell* FParent;
  ThxReportCells* FOwner = nullptr;  // set on the root cells
};

class ThxAbstractReportCellData : public ThxReportVisualItem {
public:
  using ThxReportVisualItem::ThxReportVisualItem;
};

class ThxReportCellText : public ThxAbstractReportCellData {
public:
  using ThxAbstractReportCellData::ThxAbstractReportCellData;

  QString Text;
  TkxTextAlignX TextAlignX = taLeft;
  TkxTextAlignY TextAlignY = taCenterY;
  bool Multiline = false;
  bool EndEllipsis = false;
  bool HidePrefix = false;
  // Shrinks the font until a single-line text fits the width.
  bool AdjustFont = false;
  // Repeats the text across the width as often as it fits whole.
  bool Fill = false;
  bool PreventLeftTextExceed = true;
  bool PreventTopTextExceed = true;

  // The text format bits the item draws with.
  virtual unsigned TextFormat() const;
  // Where the text goes inside R: R less the text offset on each side.
  virtual TRect GetTextRect(const TRect& R) const;
  // The text actually drawn (Fill repeats it).
  QString DisplayText(const ThxCanvasFont& AFont, int AWidth) const;
  void WriteData(ThxPSReportWriter& AWriter) const override;
  void ReadData(ThxPSReportReader& AReader) override;
  // The height the text's rows take when the item is drawn at R in AFont (0 without a text).
  int CalculateTextHeight(const ThxCanvasFont& AFont, const TRect& R) const;
  void DrawContent(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, int ALineThickness) override;
};

class ThxReportCellString : public ThxReportCellText {
public:
  using ThxReportCellText::ThxReportCellText;
};

// A rich-text label: runs of its text, each in a font of the report's pool, painted one after the
// other on common baselines (aligned as the item asks), in lines that end at line breaks and, for a
// multi-line label, before a word that does not fit the width. A label without runs paints its plain
// text in its own font.
class ThxReportCellFormattedLabel : public ThxReportCellString {
public:
  using ThxReportCellString::ThxReportCellString;
  struct TRun {
    int Start = 0;  // in Text, 0-based
    int Length = 0;
    int FontIndex = 0;
    // Raised or lowered text (superscript, subscript) in the smaller FontIndex: its full-size font,
    // whose line height it keeps, and how far it stands from that font's baseline as a part of its
    // ascent (negative: above).
    int BaseFontIndex = -1;
    int RaiseNumerator = 0;
    int RaiseDenominator = 1;
  };
  std::vector<TRun> Runs;
  void DrawContent(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, int ALineThickness) override;

  // The runs laid out in lines for a text width of AWidth units.
  struct TPiece {
    QString Text;
    int FontIndex = 0;
    int X = 0, Width = 0, Ascent = 0;
    int Raise = 0;  // below the line's baseline (negative: above)
  };
  struct TLine {
    std::vector<TPiece> Pieces;
    int Width = 0, Ascent = 0, Descent = 0;
  };
  std::vector<TLine> LayOut(int AWidth) const;
};

enum TdxGraphicDrawMode { gdmNone, gdmCenter, gdmStretch, gdmStretchProportional };

class ThxReportCellGraphic : public ThxAbstractReportCellData {
public:
  using ThxAbstractReportCellData::ThxAbstractReportCellData;
  QImage Image;
  // The JPEG file Image is the decoded picture of (empty: none); a PDF keeps the file.
  QByteArray JPEGData;
  // The enhanced metafile the picture is (empty: none): played as vectors and text; Image may then
  // be null.
  QByteArray MetaFileData;
  // A frame over the picture's edges, OutlineWidth units wide (clNone: none).
  TColor OutlineColor = clNone;
  int OutlineWidth = 1;
  TdxGraphicDrawMode DrawMode = gdmStretch;
  void DrawContent(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, int ALineThickness) override;
};

class ThxReportCell : public ThxReportVisualItem {
public:
  using ThxReportVisualItem::ThxReportVisualItem;

  // A child cell of class T (a ThxReportCell) made with this cell as its parent.
  template <class T = ThxReportCell>
  T* AddCell()
  {
    auto cell = std::make_unique<T>(this);
    T* result = cell.get();
    FCells.push_back(std::move(cell));
    return result;
  }
  template <class T = ThxReportCellString>
  T* AddDataItem()
  {
    auto item = std::make_unique<T>(this);
    T* result = item.get();
    FDataItems.push_back(std::move(item));
    return result;
  }
  int CellCount() const { return int(FCells.size()); }
  ThxReportCell* Cells(int AIndex) const { return FCells[size_t(AIndex)].get(); }
  int DataItemCount() const { return int(FDataItems.size()); }
  ThxAbstractReportCellData* DataItems(int AIndex) const { return FDataItems[size_t(AIndex)].get(); }
  void ClearDataItems() { FDataItems.clear(); }

  // Children are clipped to the cell.
  bool ClipChildren = false;

  // Paints the cell, its data items and its cells (absolute rectangle R of this cell); items outside
  // AVisible (absolute) are skipped.
  void DrawTree(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, const TRect& AVisible, TdxDrawStage AStage,
                int ALineThickness);

private:
  std::vector<std::unique_ptr<ThxReportCell>> FCells;
  std::vector<std::unique_ptr<ThxAbstractReportCellData>> FDataItems;
};

// The built report: the rows of the report (children of Cells(), one row cell per grid row holding one
// item per column), the rows repeated on top of every page (HeaderCells()), overlays painted on top of
// the rows (merged areas, pictures), the font pool and the page-break candidates.
class ThxReportCells {
public:
  ThxReportCells();
  ~ThxReportCells();

  ThxReportCell& Cells() { return *FCells; }
  const ThxReportCell& Cells() const { return *FCells; }
  // Rows printed at the top of every page (the fixed rows when headers repeat); may have none.
  ThxReportCell& HeaderCells() { return *FHeaderCells; }
  const ThxReportCell& HeaderCells() const { return *FHeaderCells; }
  // Cells painted over the rows, in the coordinates of Cells().
  ThxReportCell* AddOverlay();
  int OverlayCount() const { return int(FOverlays.size()); }
  ThxReportCell* Overlays(int AIndex) const { return FOverlays[size_t(AIndex)].get(); }

  ThxPSFontPool& FontPool() { return FFontPool; }
  const ThxPSFontPool& FontPool() const { return FFontPool; }
  TColor BorderColor = clBtnShadow;
  int LineThickness = 1;
  // The width of the leading columns (the row headings) printed at the left of every page but those
  // of the first column of pages (0: none).
  int FixedColumnsWidth = 0;
  // The columns from RepeatedColumnsLeft, RepeatedColumnsWidth wide (0: none), printed right of the
  // fixed columns on every page that starts right of them (in place on the others).
  int RepeatedColumnsLeft = 0;
  int RepeatedColumnsWidth = 0;
  // The rows of Cells() from RepeatedRowsTop, RepeatedRowsHeight high (0: none), printed below the
  // header rows on every page that starts below them (in place on the others).
  int RepeatedRowsTop = 0;
  int RepeatedRowsHeight = 0;
  // Where a part listed after the cells starts (the comments), or the largest int: pages whose
  // part starts at or below it repeat neither rows nor columns, and fitting to a number of pages
  // down allows it at least a second page.
  int TrailingPartTop = std::numeric_limits<int>::max();
  // Column edges where a page may break (ascending, from 0 to the report width); empty: the item
  // edges of the first row.
  std::vector<int> ColumnOffsets;

  // The width and height of the rows.
  int Width() const;
  int Height() const;
  int HeaderHeight() const;
  std::vector<int> ColumnEdges() const;
  // Row edges of Cells(): the tops of its rows and the bottom of the last.
  std::vector<int> RowEdges() const;

  // A large report makes the items of its rows (the children of Cells()) only when a page needs
  // them: the maker fills the rows AFirst..ALast (indexes in Cells(), none of them made yet) with
  // their items. Without a maker every row is made when built.
  using TRowMaker = std::function<void(int AFirst, int ALast)>;
  void SetRowMaker(TRowMaker AMaker);
  bool MakesRowsOnDemand() const { return bool(FRowMaker); }
  bool IsRowMade(int AIndex) const;
  // Makes the rows AFirst..ALast that are not made yet. Rows made on demand outside that range are
  // emptied first, so the report holds the items of about one page at a time.
  void NeedRows(int AFirst, int ALast);
  // Makes every row and keeps them.
  void NeedAllRows();

private:
  std::unique_ptr<ThxReportCell> FCells, FHeaderCells;
  std::vector<std::unique_ptr<ThxReportCell>> FOverlays;
  ThxPSFontPool FFontPool;
  TRowMaker FRowMaker;
  std::vector<bool> FRowsMade;
  std::vector<int> FMadeRows;  // the rows made on demand, to empty again
  bool FKeepRows = false;
  friend class ThxReportVisualItem;
};
