// Reads a workbook in the native binary format (versions 1 to 19, see native_format.h).
//
// Every count, length, index and type read is checked against the bytes left and the sheet's
// limits before it is used; a bad value, a wrong section marker or a stream that ends too early
// raises EhxSpreadSheetReaderError "Document is corrupted" (the load frame then gives the previous
// workbook back). Conditional-formatting rules, whose classes are not known here, are skipped with
// a warning.
#pragma once

#include "platform/core/geometry.h"
#include "platform/core/paged_queue.h"
#include "platform/core/ref.h"
#include "platform/core/stream_fields.h"
#include "spreadsheet/core/io/spreadsheet_formats.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"

#include <vector>

class ThxSpreadSheetControlFormulaParser;
class ThxSpreadSheetCustomProtectionOptions;
class ThxSpreadSheetFormula;
class ThxSpreadSheetTableItems;
class ThxSpreadSheetTableItemGroup;
class ThxSpreadSheetTableView;
class ThxSpreadSheetTableViewOptionsPrint;

class ThxSpreadSheetBinaryReader : public ThxSpreadSheetCustomReader {
public:
  ThxSpreadSheetBinaryReader(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream);

  void ReadData() override;

  // The protection-info record of the reader's version into AOptions (an absent record clears it).
  static void ReadProtectionInfo(hxStreamReader& AReader, ThxSpreadSheetCustomProtectionOptions& AOptions);

  // A formula cell read, waiting until every sheet and name exists: the record of the cell's
  // formula, its text kept by the reader.
  struct TQueuedFormula {
    ThxSpreadSheetCell* Cell;
    Variant FormulaResult;
    TPoint Anchor;
    TRect Reference;
    hxPagedTexts::TText Formula;
    bool IsArray;
    bool IsShared;
  };

protected:
  std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> CreateProgressHelper() override;

private:
  void ReadContent();
  void ReadHeader();
  void ReadMarker();
  // Raises the corrupted-document error (or aborts silently when errors are ignored).
  [[noreturn]] void Corrupted();
  void Check(bool ACondition) { if (!ACondition) Corrupted(); }
  // A count of records of at least AMinRecordSize bytes each that the rest of the stream can hold.
  int ReadCount(int AMinRecordSize);
  int ReadDefaultBoolean();
  ThxSpreadSheetCellStyleHandle* ReadStyle();
  TRect ReadArea();

  void ReadWorkbookOptions();
  void ReadExternalLinks();
  void ReadCellStyles();
  void ReadSheets();
  void ReadTableView(ThxSpreadSheetTableView* AView);
  void ReadViewOptions(ThxSpreadSheetTableView* AView);
  void ReadTableItems(ThxSpreadSheetTableItems& AItems, int AMaxIndex);
  void ReadGroups(ThxSpreadSheetTableItems& AItems, int AMaxIndex, int ADepth, std::vector<TRect>& ACollapsed);
  void ReadCells(ThxSpreadSheetTableView* AView);
  void ReadMergedCells(ThxSpreadSheetTableView* AView);
  void ReadSelection(ThxSpreadSheetTableView* AView);
  void ReadConditionalFormatting(ThxSpreadSheetTableView* AView);
  void ReadPrintOptions(ThxSpreadSheetTableViewOptionsPrint& AOptions);
  void ReadDrawingObjects(ThxSpreadSheetTableView* AView);
  void ReadDefinedNames();
  void ReadHyperlinks();
  void ReadMetadata();
  // The queued formulas into their cells, a batch at a time.
  void ResolveFormulas();
  // Whether the batch parses the text of AItem: one written in A1 form for its own cell, of no
  // array formula.
  static bool InBatch(const TQueuedFormula& AItem);
  // The text of AItem parsed alone, as a typed formula is; a text that does not parse stays in the
  // cell as text, told as a warning.
  void ResolveFormula(const TQueuedFormula& AItem, ThxSpreadSheetControlFormulaParser& AParser);
  // The cell of AItem takes the formula the batch made of its text.
  void StoreFormula(const TQueuedFormula& AItem, std::unique_ptr<ThxSpreadSheetFormula> AFormula);

  hxStreamReader FReader;
  std::vector<Ref<ThxSpreadSheetCellStyleHandle>> FCellStyles;
  // The formulas read, in pages of their own that go back to the system as the formulas are made.
  hxPagedQueue<TQueuedFormula> FFormulaRefs;
  hxPagedTexts FFormulaTexts;
  // Each sheet is SheetProgressSteps tasks of the sheets' stage, its rows of cells counting through
  // them; FSheetTasks are those of the sheets read before.
  static constexpr int SheetProgressSteps = 1000;
  int FSheetTasks = 0;
};
