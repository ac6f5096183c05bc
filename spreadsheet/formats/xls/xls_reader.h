// The XLS reader: rebuilds a workbook from the BIFF8 record stream of an Excel 97-2003 workbook
// (the "Workbook" stream of its compound document). Each record goes to the handler of its id:
// the workbook globals build fonts, number formats, cell formats, the palette, the string
// table, defined names, sheets and workbook options; the sheet records fill cells, rows,
// columns, merged areas, views and page setup. Formula texts are queued and parsed once every
// sheet exists; a formula that cannot be read keeps its cached result.
#pragma once

#include "platform/core/colors.h"
#include "platform/core/geometry.h"
#include "platform/core/ref.h"
#include "spreadsheet/core/io/spreadsheet_formats.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"
#include "spreadsheet/formats/xls/xls_drawing.h"
#include "spreadsheet/formats/xls/xls_formula_reader.h"
#include "spreadsheet/formats/xls/xls_record_reader.h"
#include "spreadsheet/formats/xls/xls_styles.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class ThxSpreadSheetExternalLink;
class ThxSpreadSheetExternalSheet;
class ThxOLEDocument;
class ThxSpreadSheetCell;
class ThxXLSAbstractEncryptor;
class ThxSpreadSheetDefinedName;
class ThxSpreadSheetExcelColumnWidthHelper;
class ThxSpreadSheetFormatHandle;
class ThxSpreadSheetHyperlink;
class ThxSpreadSheetCellStyle;
class ThxSpreadSheetConditionalFormattingRuleExpression;
struct ThxXLSDifferentialFormat;
class ThxSpreadSheetSharedString;
class ThxSpreadSheetTableView;
struct hxResourceString;

class ThxSpreadSheetXLSReader : public ThxSpreadSheetCustomReader, public IhxXLSFormulaContext {
public:
  ThxSpreadSheetXLSReader(ThxCustomSpreadSheet* AOwner, hxStream* AStream);
  ~ThxSpreadSheetXLSReader() override;

  // Opens the compound document and reads its "Workbook" stream.
  void ReadData() override;
  // Reads a BIFF8 record stream (the content of the "Workbook" stream).
  void ReadWorkbookStream(const QByteArray& AData);

  // The palette colour of a BIFF colour index (counted from 8); clDefault outside the palette.
  TColor GetColor(int AIndex) const;

  // IhxXLSFormulaContext
  bool GetSheetPrefix(int AIndex, QString& APrefix) override;
  bool GetName(int AIndex, QString& AText, bool& AIsFunction) override;
  bool GetExternalName(int ASheetIndex, int AIndex, QString& AText, bool& AIsFunction) override;
  void FormulaWarning(const QString& AMessage) override;

  // Tells every formula text as it is queued (tests compare them with the file's).
  std::function<void(ThxSpreadSheetCell* ACell, const QString& AFormula)> OnFormulaText;
  // Hears every warning (the load goes on unless warnings are not ignored).
  std::function<void(const QString& AMessage)> OnWarning;

protected:
  std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> CreateProgressHelper() override;

private:
  using THandler = void (ThxSpreadSheetXLSReader::*)();
  struct TSheet {
    qint64 Offset = -1;
    int Type = 0;  // BOUNDSHEET's: 0 worksheet, 1 macro sheet, 2 chart, 6 VB module
    QString Caption;
    ThxSpreadSheetTableView* View = nullptr;
    bool Found = false;  // its BOF was met
  };
  struct TSupportingBook {
    bool Internal = false;
    bool AddIn = false;
    std::vector<std::pair<QString, bool>> Names;  // EXTERNNAME: text, is a function
    ThxSpreadSheetExternalLink* Link = nullptr;   // another workbook: its link with the values stored of it
  };
  struct TExternSheet {
    int Book = 0, First = 0, Last = 0;
  };
  struct TName {
    QString Text;
    bool IsFunction = false;
    ThxSpreadSheetDefinedName* DefinedName = nullptr;
    QByteArray Formula;  // the tokens and their extra data
    int FormulaSize = 0;
    int Scope = -1;      // the sheet of a local name
    int BuiltIn = -1;    // the code of a built-in name
    QString Comment;
    bool Hidden = false;  // formulas read it, the lists of names leave it out
  };
  struct TFormula {
    ThxSpreadSheetCell* Cell = nullptr;
    QString Text;
    TRect ArrayArea{-1, -1, -1, -1};
    // The cell's sheet, taken while the cell is at hand (looked up once every sheet is read, it is
    // a cache miss or two per formula).
    ThxSpreadSheetTableView* View = nullptr;
  };
  struct TPendingShared {
    ThxSpreadSheetCell* Cell = nullptr;
    int Row = 0, Column = 0, MasterRow = 0, MasterColumn = 0;
  };
  struct TSharedFormula {
    TRect Area;
    QByteArray Data;
    int Size = 0;
  };

  // The record loop over FRecordReader, then what waits for every sheet.
  void ReadRecords();
  void ReadRecordLoop(bool& AStarted);
  // Whether records of kind AID may queue cells (see QueueCell).
  static bool QueuesCells(quint16 AID);
  void RegisterReaders();
  void RegisterReader(quint16 AID, THandler AMethod);
  void SkipKind(const hxResourceString& AMessage);
  void Warning(const hxResourceString& AMessage, const QVariantList& AArgs = {});
  // A name whose formula cannot be read: warned of, and set to #REF!.
  void SetUnreadableName(ThxSpreadSheetDefinedName& AName, const QString& AReason);
  ThxSpreadSheetCellStyleHandle* StyleHandle(int AIndex) const;
  ThxSpreadSheetCell* CreateCell(int ARow, int AColumn, int AXF);
  // A cell with its value: a number, a string (nil leaves it blank).
  ThxSpreadSheetCell* CreateCell(int ARow, int AColumn, int AXF, double AValue);
  ThxSpreadSheetCell* CreateCell(int ARow, int AColumn, int AXF, ThxSpreadSheetSharedString* AValue);
  template <class... TValue> ThxSpreadSheetCell* CreateCellWith(int ARow, int AColumn, int AXF, TValue... AValue);
  ThxSpreadSheetCell* CreateCellFromRecord();
  // The number and text cells of a row that come in a run of records (LABELSST, NUMBER, RK, MULRK
  // in rising columns) are made at once: queued as they are read, made when the run ends, that is
  // before any other record is handled, when a cell of another row or of no greater column comes,
  // before the progress is told and when the records end. False (and the queue made) for a cell
  // that cannot be queued (no sheet, an invalid place), which the caller makes as before.
  bool QueueCell(int ARow, int AColumn, int AXF, ThxSpreadSheetCellDataType AType, const ThxSpreadSheetCell::TData& AData);
  void FlushCells();
  bool CheckCell(int ARow, int AColumn);
  void PrepareCommonData();
  void PrepareFonts();
  void PrepareStyles();
  Ref<ThxSpreadSheetCellStyleHandle> ConvertStyle(ThxXLSCellStyle& AStyle);
  Ref<ThxSpreadSheetFormatHandle> GetNumberFormat(int AFormatID);
  ThxSpreadSheetFontHandle* FontHandle(int AIndex) const;
  Ref<ThxSpreadSheetSharedString> MakeString(const ThxXLSRichString& AString);
  void ReadNameFormulas();
  void QueueFormula(ThxSpreadSheetCell* ACell, const QByteArray& AData, int AOffset, int ASize, int AAnchorRow,
                    int AAnchorColumn, const TRect& AArrayArea = TRect(-1, -1, -1, -1));
  // The queued formulas, parsed a batch at a time, into their cells.
  void ResolveFormulas();
  // The cell of AItem takes its parsed formula (nullptr: the text did not parse; the cell keeps its
  // stored result, told as a warning).
  void StoreFormula(const TFormula& AItem, std::unique_ptr<ThxSpreadSheetFormula> AFormula);
  void ReadSummaryInformation(ThxOLEDocument& ADocument);
  QString ReadShortString(int AOffset);

  // Workbook globals.
  void ReadBOF();
  void ReadEOF();
  void ReadBoundSheet();
  void ReadCalcCount();
  void ReadCalcMode();
  void ReadIteration();
  void ReadProtect();
  void ReadPassword();
  void ReadExternSheet();
  void ReadSupBook();
  void ReadExternCount();
  // A workbook's path as SUPBOOK encodes it, as a plain path or URL.
  static QString DecodeExternalPath(const QString& APath);
  void ReadCachedRow();
  void ReadName();
  void ReadExternName();
  void ReadDate1904();
  void ReadFilePass();
  void ReadFont();
  void ReadWindow1();
  void ReadPalette();
  void ReadXF();
  void ReadXFExt();
  void ReadSST();
  void ReadFormat();
  void ReadNameComment();
  void ReadTheme();
  // Sheet records.
  void ReadFormula();
  void ReadString();
  void ReadArray();
  void ReadSharedFormula();
  void ReadBlank();
  void ReadMulBlank();
  void ReadBoolErr();
  void ReadNumber();
  void ReadRK();
  void ReadMulRK();
  void ReadLabel();
  void ReadLabelSST();
  void ReadRow();
  void ReadColumnInfo();
  void ReadDefaultColumnWidth();
  void ReadDxGCol();
  void ReadDefaultRowHeight();
  void ReadMergeCells();
  void ReadWindow2();
  void ReadPane();
  void ReadSelection();
  void ReadScl();
  void ReadSetup();
  void ReadLeftMargin();
  void ReadRightMargin();
  void ReadTopMargin();
  void ReadBottomMargin();
  void ReadHCenter();
  void ReadVCenter();
  void ReadPrintHeaders();
  void ReadPrintGridLines();
  void ReadWSBool();
  void ReadHeader();
  void ReadFooter();
  void ReadHorizontalPageBreaks();
  void ReadVerticalPageBreaks();
  // Hyperlinks.
  void ReadHyperlink();
  void ReadHyperlinkTooltip();
  // Drawing objects and comments.
  void ReadDrawingGroup();
  void ReadDrawing();
  void ReadObject();
  void ReadTextObject();
  void ReadNote();
  void EndSheetObjects();
  void ReadContinuedDrawing(int AFrom);
  ThxSpreadSheetContainer* CreateObjectContainer(int AObjectType, const ThxXLSDrawingShape& AShape);
  void ApplyShape(ThxSpreadSheetContainer* AContainer, const ThxXLSDrawingShape& AShape);
  TRect AnchorBounds(const ThxXLSDrawingShape& AShape);
  // A one- or two-cell client anchor straight into the container's anchor points; false for an
  // absolute or reversed one, which goes through AnchorBounds.
  bool AnchorToCells(ThxSpreadSheetContainer* AContainer, const ThxXLSDrawingShape& AShape);
  ThxSpreadSheetContainer* ConvertContainer(ThxSpreadSheetContainer* AContainer, ThxSpreadSheetContainerClass AClass);
  quint32 DrawingColor(quint32 AValue, quint32 ADefault);
  // Conditional formats.
  void ReadConditionalFormat();
  void ReadConditionalRule();
  void ReadConditionalRuleExtension();
  void ReadConditionalRule12();
  void ApplyDifferentialFormat(ThxSpreadSheetCellStyle& AStyle, const ThxXLSDifferentialFormat& AFormat);
  void ResolveConditionalExpressions();
  void ReadFeatureHeader();

  QByteArray FWorkbookBuffer;  // the document's bytes when the records are read where they lie
  QByteArray FWorkbook;
  std::unique_ptr<ThxXLSRecordReader> FRecordReader;
  std::unique_ptr<ThxXLSReader> FReader;
  std::vector<THandler> FReaders;
  std::unique_ptr<ThxXLSAbstractEncryptor> FEncryptor;
  QString FPassword;  // the password that opened the workbook (none for the default one)
  QList<TColor> FPalette;
  ThxSpreadSheetXLSReaderThemeHelper FThemeHelper;
  std::vector<ThxXLSFont> FFonts;
  std::vector<ThxXLSCellStyle> FStyles;
  QHash<int, Ref<ThxSpreadSheetFormatHandle>> FNumberFormats;
  std::unique_ptr<ThxSpreadSheetExcelColumnWidthHelper> FColumnWidthHelper;
  // The string table: plain texts interned as the SST is read, formatted ones (by their index)
  // once the fonts are ready.
  std::vector<Ref<ThxSpreadSheetSharedString>> FStrings;
  std::vector<std::pair<std::size_t, ThxXLSRichString>> FRichStrings;
  std::vector<TSheet> FSheets;
  std::size_t FNextSheet = 0;  // where the search for the next sheet's start begins
  std::vector<TSupportingBook> FBooks;
  ThxSpreadSheetExternalSheet* FCachedSheet = nullptr;  // the sheet the next CRN records belong to
  std::vector<TExternSheet> FExternSheets;
  std::vector<TName> FNames;
  std::vector<TFormula> FFormulas;
  std::vector<TSharedFormula> FSharedFormulas;
  std::vector<TPendingShared> FPendingShared;
  QSet<const hxResourceString*> FSkippedKinds;
  // Link targets, set once every sheet exists (places in the workbook name other sheets).
  std::vector<std::pair<ThxSpreadSheetHyperlink*, QString>> FHyperlinkValues;
  ThxSpreadSheetHyperlink* FLastHyperlink = nullptr;
  std::unique_ptr<ThxSpreadSheetMSODrawingReader> FDrawing;
  // The CONDFMT blocks of the current sheet: their areas and the rule of each CF record.
  struct TConditionalBlock {
    int ID = 0;
    std::unique_ptr<ThxSpreadSheetAreaList> Areas = std::make_unique<ThxSpreadSheetAreaList>();
    std::vector<ThxSpreadSheetConditionalFormattingRuleExpression*> Rules;
  };
  std::vector<TConditionalBlock> FConditionalBlocks;
  // Rule formulas, set once every sheet and name exists.
  struct TConditionalExpression {
    ThxSpreadSheetConditionalFormattingRuleExpression* Rule;
    int Index;
    QString Text;
  };
  std::vector<TConditionalExpression> FConditionalExpressions;
  // The containers of the current sheet by their OBJ ids, the last one made, and those without
  // an anchor of their own.
  // (Some producers repeat an id: its notes take its objects in order.)
  QHash<int, std::vector<ThxSpreadSheetContainer*>> FObjects;
  ThxSpreadSheetContainer* FLastObject = nullptr;
  QSet<ThxSpreadSheetContainer*> FUnanchored;
  // The box of the group whose members come next.
  TRect FGroupBounds{0, 0, 0, 0};
  bool FCommonDataReady = false;
  bool FGlobalsRead = false;
  ThxSpreadSheetTableView* FCurrentSheet = nullptr;
  int FNestedDepth = 0;  // substreams inside the current one (embedded charts), skipped
  int FActiveTabIndex = 0;
  bool FHasFrozenPanes = false;
  int FTopRow = 0, FLeftColumn = 0;
  // The percentage of the read the records take; the formulas made of them take the rest.
  static constexpr int RecordsProgressShare = 75;
  int FProgressValue = -1;
  // The queued cells (see QueueCell) and their row.
  std::vector<ThxSpreadSheetTableRow::TReadCell> FPendingCells;
  int FPendingRow = -1;
  // The FORMULA whose cached text a STRING record carries next.
  ThxSpreadSheetCell* FStringCell = nullptr;
};
