// The grid report link base: a report of rows and columns. ConstructReport asks the counts, then
// for each visible row a row cell of the row's height with one item per visible column, left to right
// by the column widths; each item is initialized from the per-cell questions. Fixed rows go to the
// header rows when they repeat on every page; fixed columns repeat at the left of every page when
// asked. Progress is reported per row (row * 100 / row count); AbortBuilding stops the pass.
#pragma once

#include "printing/ps_report_link.h"

class QPainter;
class QRect;

enum TdxGridDrawMode { gdmStrict, gdmBorrowSource };

class TAbstracthxGridReportLink : public TBasehxReportLink {
public:
  TAbstracthxGridReportLink();
  QString ClassName() const override { return QStringLiteral("TAbstracthxGridReportLink"); }

  TdxGridDrawMode DrawMode = gdmBorrowSource;
  TColor FixedColor = clBtnFace;
  ThxCanvasFont FixedFont;
  bool FixedTransparent = false;
  bool Transparent = true;
  TColor GridLineColor = clBtnShadow;
  bool HeadersOnEveryPage = true;     // fixed rows on top of every page
  bool FixedColsOnEveryPage = true;   // fixed columns at the left of every page
  // Rows grow to the texts of their cells (wrapped ones measured in their column's width); a row
  // never gets lower than its source height.
  bool RowAutoHeight = false;

  // --- The grid's questions (columns and rows are grid indexes)
  virtual int GetColCount() const = 0;
  virtual int GetRowCount() const = 0;
  virtual int GetFixedColCount() const { return 0; }
  virtual int GetFixedRowCount() const { return 0; }
  virtual bool IsColVisible(int ACol) const { return true; }
  virtual bool IsRowVisible(int ARow) const { return true; }
  virtual bool IsFixedCell(int ACol, int ARow) const { return ACol < GetFixedColCount() || ARow < GetFixedRowCount(); }
  virtual QString GetCellText(int ACol, int ARow) const { return QString(); }
  virtual TkxBorders GetCellSides(int ACol, int ARow) const;
  virtual TkxTextAlignY GetCellTextAlignY(int ACol, int ARow) const { return taCenterY; }
  virtual bool IsDrawHorzLines() const { return true; }
  virtual bool IsDrawVertLines() const { return true; }
  // Print only the part of the grid inside the selection.
  virtual bool HasSelectedArea() const { return false; }
  virtual TRect GetSelectionRect() const { return TRect(); }

  // --- The source's formats (gdmBorrowSource); sizes in sheet pixels.
  virtual int GetSourceColWidth(int ACol) const { return 64; }
  virtual int GetSourceRowHeight(int ARow) const { return 20; }
  virtual TColor GetSourceCellColor(int ACol, int ARow) const { return IsFixedCell(ACol, ARow) ? FixedColor : Color; }
  virtual TColor GetSourceCellContentBkColor(int ACol, int ARow) const { return GetSourceCellColor(ACol, ARow); }
  virtual TThxPSFillPatternClass GetSourceCellContentPattern(int ACol, int ARow) const { return ThxPSSolidFillPattern::Instance(); }
  virtual bool GetSourceCellTransparent(int ACol, int ARow) const
  {
    return IsFixedCell(ACol, ARow) ? FixedTransparent : Transparent;
  }
  // The index of the cell's font in the report's pool.
  virtual int GetSourceCellFontIndex(int ACol, int ARow) const;
  virtual bool GetSourceCellMultiline(int ACol, int ARow) const { return false; }
  virtual TkxTextAlignX GetSourceCellTextAlignX(int ACol, int ARow) const { return taLeft; }
  virtual TkxTextAlignY GetSourceCellTextAlignY(int ACol, int ARow) const { return GetCellTextAlignY(ACol, ARow); }

  // Makes the item of a cell in its row (the data item class) and initializes it (the data map).
  virtual ThxReportCellString* CreateDataItem(ThxReportCell& ARow, int ACol, int ARow_);
  virtual void InitializeItem(ThxReportCellString& AItem, int ACol, int ARow);

  void WriteProperties(ThxPSPropertyWriter& AWriter) const override;
  void ReadProperties(const ThxPSPropertyReader& AReader) override;

  // The designers' sample: a small grid of a few rows and columns in the link's colours and fonts
  // (the fixed ones for the headings), with grid lines in the grid line colour when asked.
  void PaintSample(QPainter& APainter, const QRect& ABounds, bool AShowHeadings, bool AShowGridLines) const;

  // A report of more items than this makes the items of its rows when a page needs them (when the
  // link can); smaller reports are made whole.
  qint64 OnDemandItemCount = 200000;
  // The grid rows of the built report's rows (Cells() and HeaderCells()), in their order.
  const std::vector<int>& BodyGridRows() const { return FBodyGridRows; }
  const std::vector<int>& HeaderGridRows() const { return FHeaderGridRows; }
  // The printed grid columns and where each starts (one more edge than columns).
  const std::vector<int>& PrintedColumns() const { return FColumns; }
  const std::vector<int>& PrintedColumnOffsets() const { return FColumnOffsets; }

protected:
  void InternalRestoreDefaults() override;
  void ConstructReport(ThxReportCells& AReportCells) override;
  virtual void PrepareConstruct(ThxReportCells& AReportCells);
  virtual void UnprepareConstruct() {}
  // Whether the rows of a large report may be made on demand (the link keeps what making them needs).
  virtual bool CanMakeRowsOnDemand() const { return false; }
  // Adds one item per printed column to a row cell of grid row ARow.
  void AddRowItems(ThxReportCell& ARowCell, int ARow);
  // With RowAutoHeight: the height grid row ARow needs for its texts, at least AHeight (its source
  // height); its items are made in a scratch row to be measured.
  virtual int MeasureRowHeight(ThxReportCells& AReportCells, int ARow, int AHeight);
  // Fills the built rows with their items: every row, or the header rows now and the others when
  // a page needs them (AOnDemand).
  virtual void FillRows(ThxReportCells& AReportCells, bool AOnDemand);
  // Makes the items of the rows AFirst..ALast of Cells(), and of the header rows.
  virtual void MakeRows(ThxReportCells& AReportCells, int AFirst, int ALast);
  void MakeHeaderRows(ThxReportCells& AReportCells);

  // Reports progress while the build makes every row; false once the build is to stop.
  bool RowStep(int AIndex);

  ThxReportCells* FBuildingCells = nullptr;
  bool FMakingWhole = false;
  int FFontIndex = 0, FFixedFontIndex = 0;
  std::vector<int> FColumns, FColumnOffsets, FBodyGridRows, FHeaderGridRows;
};
