// The spreadsheet report link: the active sheet of a spreadsheet control as the printing system's
// grid. Grid column 0 holds the row headings and grid row 0 the column headings; grid column c >= 1
// is sheet column c - 1 and grid row r >= 1 is sheet row r - 1. Each printed cell becomes one
// ThxReportCellSSString with the cell's display text, font, colours, fill, alignment and borders;
// merged areas get overlay items, texts spill over empty neighbours, and drawing objects print as
// images placed by the cells their corners lie in.
//
// The sheet's cells are fetched once per build through a sparse cache keyed by position (by row, then
// column). A printed
// part of more than MaxPrintedCells grid cells is refused before anything is built.
#pragma once

#include "printing/ps_grid_report_link.h"
#include "printing/spreadsheet/ps_spreadsheet_report_cells.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting.h"

#include <QImage>
#include <QRectF>

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class ThxCustomSpreadSheet;
class ThxSpreadSheetCell;
class ThxSpreadSheetCellStyleHandle;
class ThxSpreadSheetCommentContainer;
class ThxSpreadSheetContainer;
class ThxSpreadSheetFontHandle;
class ThxSpreadSheetTableView;

// How a drawing object becomes a picture for the report (the drawing side installs it): an image of
// the container's drawing, nullptr-like (null image) when it cannot be drawn. An image larger than
// ABounds holds what the container paints beyond them: its bounds lie in its middle.
using ThxSpreadSheetContainerImageFunc = std::function<QImage(ThxSpreadSheetContainer& AContainer, const TRect& ABounds)>;
void hxSetSpreadSheetReportContainerImage(ThxSpreadSheetContainerImageFunc AFunc);
// A drawing object's text that the report writes as text (a text box's, a shape's): the rectangle
// it is laid out in, relative to the object's image, its font with its colour and its alignment.
// Empty when the image holds it.
struct ThxSpreadSheetReportContainerText {
  QString Text;
  ThxCanvasFont Font;
  QRectF Bounds;
  TkxTextAlignX AlignX = taLeft;
  TkxTextAlignY AlignY = taTop;
};
// The same as the image function, with the object's text handed over apart (the image then comes
// without it); used instead when installed.
using ThxSpreadSheetContainerTextImageFunc =
  std::function<QImage(ThxSpreadSheetContainer& AContainer, const TRect& ABounds, ThxSpreadSheetReportContainerText& AText)>;
void hxSetSpreadSheetReportContainerTextImage(ThxSpreadSheetContainerTextImageFunc AFunc);

class ThxSpreadSheetAbstractReportLink : public TAbstracthxGridReportLink {
public:
  // The largest printed part (grid columns x grid rows) a build accepts.
  static constexpr qint64 MaxPrintedCells = 20000000;

  ThxSpreadSheetAbstractReportLink();
  ~ThxSpreadSheetAbstractReportLink() override;
  QString ClassName() const override { return QStringLiteral("ThxSpreadSheetAbstractReportLink"); }

  ThxCustomSpreadSheet* SpreadSheet() const;
  ThxSpreadSheetTableView* Sheet() const;
  void SetSpreadSheet(ThxCustomSpreadSheet* ASpreadSheet, const QString& AName = QString());

  // --- The grid's answers
  int GetColCount() const override;
  int GetRowCount() const override;
  int GetFixedColCount() const override { return 1; }
  int GetFixedRowCount() const override { return 1; }
  bool IsColVisible(int ACol) const override;
  bool IsRowVisible(int ARow) const override;
  QString GetCellText(int ACol, int ARow) const override;
  TkxBorders GetCellSides(int ACol, int ARow) const override;
  TkxTextAlignY GetCellTextAlignY(int ACol, int ARow) const override;
  bool IsDrawHorzLines() const override { return GetShowGridLines(); }
  bool IsDrawVertLines() const override { return GetShowGridLines(); }
  int GetSourceColWidth(int ACol) const override;
  int GetSourceRowHeight(int ARow) const override;
  TColor GetSourceCellColor(int ACol, int ARow) const override;
  TColor GetSourceCellContentBkColor(int ACol, int ARow) const override;
  TThxPSFillPatternClass GetSourceCellContentPattern(int ACol, int ARow) const override;
  bool GetSourceCellTransparent(int ACol, int ARow) const override;
  int GetSourceCellFontIndex(int ACol, int ARow) const override;
  bool GetSourceCellMultiline(int ACol, int ARow) const override;
  TkxTextAlignX GetSourceCellTextAlignX(int ACol, int ARow) const override;
  TkxTextAlignY GetSourceCellTextAlignY(int ACol, int ARow) const override;
  ThxReportCellString* CreateDataItem(ThxReportCell& ARow, int ACol, int ARow_) override;
  void InitializeItem(ThxReportCellString& AItem, int ACol, int ARow) override;
  // The text of a number cell fitted to the item (shortened or "#"), in the report's units.
  void FitNumberText(ThxReportCellSSString& AItem, int ACol, int ARow);
  bool DataProviderPresent() const override;
  QString GetActivationErrorText() const override;

  // --- What the concrete links decide
  virtual QString GetCellDisplayText(ThxSpreadSheetCell& ACell) const;
  virtual TColor GetGridLinesColor() const { return GridLineColor; }
  virtual bool IsMergedCell(int ACol, int ARow) const;
  virtual bool IsNearMostLeftCell(int ACol) const;
  virtual bool IsNearMostTopCell(int ARow) const;
  virtual bool GetShowGridLines() const = 0;
  virtual bool GetShowHeadings() const = 0;
  virtual bool GetBlackAndWhite() const { return false; }
  virtual bool GetSuppressSourceFormats() const { return false; }
  virtual bool GetGrayScalePictures() const { return false; }
  virtual bool CanPrintContainer(ThxSpreadSheetContainer& AContainer) const;
  virtual TThxPSEdgePatternClass GetEdgePatternClass(int ABorderStyle) const;
  virtual void InitializeCellBorders(int ACol, int ARow, ThxReportCellSSString& AItem);

  // The used part of the sheet (also the test for anything to print): at least column A and row 1.
  int UsedColumnCount() const;
  int UsedRowCount() const;
  // The fill pattern class of a cell fill style.
  static TThxPSFillPatternClass FillPatternClass(int AFillStyle);

  // The built items by grid position (bound during a build).
  const ThxPSGridCellsAdapter& GridAdapter() const { return FGridAdapter; }

protected:
  void ConstructReport(ThxReportCells& AReportCells) override;
  void PrepareConstruct(ThxReportCells& AReportCells) override;
  void AfterPrinting() override;

  // The containers of the sheet as images over the cells.
  virtual void AddContainers(ThxReportCells& AReportCells);
  // AText, when given, may take the object's text apart from the image.
  virtual QImage CreateContainerImage(ThxSpreadSheetContainer& AContainer, const TRect& ABounds,
                                      ThxSpreadSheetReportContainerText* AText = nullptr) const;
  // Maps a container's sheet bounds (pixels from the sheet's origin) to the report; false when a
  // corner's cell is not printed.
  virtual bool GetContainerReportBounds(const TRect& ASheetBounds, TRect& AReportBounds) const;
  // A printed comment's line from its cell's top-right corner to its box (report bounds ABox), in the
  // containers' host, when the box does not hold that corner.
  void AddCommentConnectionLine(const ThxSpreadSheetCommentContainer& AComment, const TRect& ABox);
  // The file a printed picture shows as it is, a JPEG file or an enhanced metafile (empty when it
  // is neither or is changed by its cut, turn, shape, outline or gray printing; a metafile, which
  // may leave parts unpainted, also by a fill under it other than one opaque colour).
  QByteArray PrintedPictureFile(const ThxSpreadSheetContainer& AContainer) const;
  // The pixels of a printed picture that shows an opaque image as it is, other than a JPEG file or a
  // metafile (a null image otherwise): printed at their own size, with the outline as the item's.
  QImage PrintedPictureImage(const ThxSpreadSheetContainer& AContainer) const;

  // The sheet cell of a grid cell (cached; nullptr when there is none).
  ThxSpreadSheetCell* GetCellObject(int ACol, int ARow) const;
  // The style a grid cell prints with: with conditional formats, the style they give it.
  ThxSpreadSheetCellStyleHandle* GetCellStyle(int ACol, int ARow) const;
  // What the sheet's conditional formats make of a grid cell (cached per cell while building);
  // nullptr when they do not apply (none, suppressed formats, headings, merged areas).
  const ThxSpreadSheetConditionalDisplay* GetConditionalDisplay(int ACol, int ARow) const;
  bool IsFixed(int ACol, int ARow) const { return ACol < 1 || ARow < 1; }
  // The printed part in grid columns and rows (inclusive), or the whole used sheet.
  TRect PrintedPart() const;
  bool IsColPrinted(int ACol) const;
  bool IsRowPrinted(int ARow) const;

  bool FProcessingMerges = false;
  bool FAppendingExtraColumns = false;
  // The sheet columns (grid indexes) added after the printed ones for texts that spill past them.
  std::vector<int> FExtraColumns;
  int FExtraColumnWidth = 0;

  // Every row is made in the build; large reports make their rows when a page needs them.
  bool CanMakeRowsOnDemand() const override { return true; }
  void FillRows(ThxReportCells& AReportCells, bool AOnDemand) override;
  int MeasureRowHeight(ThxReportCells& AReportCells, int ARow, int AHeight) override;

private:
  using TRowItems = std::vector<ThxReportCellSSString*>;
  static TRowItems RowItems(const ThxReportCell& ARow);
  void ScanUsedRange() const;
  void TrimRowCaches();
  void AddMergedCells(ThxReportCells& AReportCells);
  // A row's items with their text spill (the furthest right a text reaches is kept).
  void MakeRowItems(ThxReportCell& ARow, int AGridRow, int& AFurthestRight);
  int CalculateRowSpill(const TRowItems& AItems);
  // The furthest right a text of a body row reaches, from each row's last text alone.
  int EstimateFurthestRight();
  void ComputeExtraColumns(ThxReportCells& AReportCells, int AFurthestRight);
  // The extra columns, the sides spilled texts cross and the row's width.
  void FinishRow(ThxReportCell& ARow, int AGridRow);
  void AppendRowExtraColumns(ThxReportCell& ARow, int AGridRow);
  // A rich text's label over its item, and that of a text raised or lowered as a whole
  // (superscript, subscript): the item keeps fill and borders and loses the text.
  void AddFormattedLabel(ThxReportCell& ARow, ThxReportCellSSString& AItem, int AGridRow);
  // The label's run of ALength characters from AStart in the pool font AFontIndex, in the smaller
  // size and raised or lowered when AScript is one.
  ThxReportCellFormattedLabel::TRun LabelRun(int AStart, int ALength, int AFontIndex, ThxSpreadSheetFontScript AScript) const;
  // The pool index of a sheet font (added when new).
  int FontIndexOf(const ThxSpreadSheetFontHandle* AHandle) const;
  void RemoveSpilledSides(const TRowItems& AItems);
  void JoinRowBorders(int AAdapterRow);
  void MakeRowsOnDemand(ThxReportCells& AReportCells, int AFirst, int ALast);
  void ReleaseBuild();

  // What making rows after the build needs of it.
  struct TOnDemand {
    ThxSpreadSheetTableView* Sheet = nullptr;
    int ColCount = -1, RowCount = -1, UsedColumnCount = -1, UsedRowCount = -1;
  };
  TOnDemand FOnDemand;

  mutable int FColCount = -1, FRowCount = -1;
  mutable int FUsedColumnCount = -1, FUsedRowCount = -1;
  // The sheet's cells of the printed columns, by grid row: (grid column, cell) in column order, made
  // when a row is first asked for.
  using TRowCells = std::vector<std::pair<int, ThxSpreadSheetCell*>>;
  mutable std::unordered_map<int, TRowCells> FCellObjects;
  mutable int FLastCellsRow = -1;
  mutable const TRowCells* FLastCells = nullptr;  // FCellObjects' entry of FLastCellsRow
  // The cell of ACol among a row's cells (sorted by column), or nullptr.
  static ThxSpreadSheetCell* FindRowCell(const TRowCells& ACells, int ACol);
  mutable std::unordered_map<const ThxSpreadSheetFontHandle*, int> FFontIndexes;
  // (pool index of a sheet font, a number format's colour) to the pool index of that font in it.
  mutable std::map<std::pair<int, TColor>, int> FColoredFontIndexes;
  // The pool index of a font to that of the font in the size of superscript and subscript.
  mutable std::unordered_map<int, int> FScriptFontIndexes;
  mutable std::unordered_map<qint64, ThxSpreadSheetConditionalDisplay> FConditionalDisplays;
  mutable ThxSpreadSheetConditionalDisplay FUnbuiltDisplay;
  int FSourceHeaderFontIndex = 0;
  bool FSourceRightToLeftLayout = false;
  bool FBuilding = false;
  // The sheet a build reads (set while it runs).
  ThxSpreadSheetTableView* FBuildingSheet = nullptr;
  ThxPSGridCellsAdapter FGridAdapter;
  ThxReportCell* FHostMergedCells = nullptr;
  ThxReportCell* FHostContainers = nullptr;
};
