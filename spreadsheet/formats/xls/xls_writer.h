// The XLS writer: saves the workbook as a BIFF8 "Workbook" stream in a compound document. Each
// table sheet becomes its own substream (page setup, view, columns, rows, cells with their formulas
// as parsed tokens, panes, selection, merged areas); the workbook globals before them hold fonts,
// number formats, cell formats (XF), the palette, the sheets' BOUNDSHEET records, the defined
// names and the shared string table. The sheets are written first, into buffers, so that the
// globals know every cell format, string and function name they use; each BOUNDSHEET gets the
// stream offset of its sheet once the globals are complete. A workbook with a password (or a
// protected one, with the default password) is encrypted with RC4.
#pragma once

#include "platform/core/colors.h"
#include "platform/core/geometry.h"
#include "platform/core/ref.h"
#include "platform/core/variant.h"
#include "spreadsheet/core/io/spreadsheet_formats.h"
#include "spreadsheet/formats/xls/xls_formula_writer.h"
#include "spreadsheet/formats/xls/xls_record_writer.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class ThxSpreadSheetExternalLink;
class ThxSpreadSheetCell;
class ThxSpreadSheetCustomTextBox;
class ThxSpreadSheetMSODrawingWriter;
struct ThxXLSDifferentialFormat;
class ThxSpreadSheetCellStyleHandle;
class ThxSpreadSheetDefinedName;
class ThxSpreadSheetExcelColumnWidthHelper;
class ThxSpreadSheetFontHandle;
class ThxSpreadSheetFormatHandle;
class ThxSpreadSheetSharedImageHandle;
class ThxSpreadSheetSharedString;
class ThxSpreadSheetTableView;
class IhxSpreadSheetProtectionInfo;
struct hxResourceString;
template <class T>
class Ref;

class ThxSpreadSheetXLSWriter : public ThxSpreadSheetCustomWriter, public IhxXLSFormulaWriterContext {
public:
  ThxSpreadSheetXLSWriter(ThxCustomSpreadSheet* AOwner, hxStream* AStream);
  ~ThxSpreadSheetXLSWriter() override;

  void WriteData() override;
  // The BIFF8 record stream alone, as the "Workbook" stream holds it (encrypted when the
  // workbook is).
  QByteArray BuildWorkbookStream();

  // Hears every warning of the save (things BIFF8 cannot hold, left out or cut).
  std::function<void(const QString& AMessage)> OnWarning;

  // IhxXLSFormulaWriterContext
  int GetSheetIndex(ThxObject* AView) override;
  // Ranges of sheets get entries after the one of each sheet, until EXTERNSHEET is written.
  int GetSheetRangeIndex(ThxObject* AFirst, ThxObject* ALast) override;
  int GetExternalSheetIndex(ThxObject* ALink, const QString& ASheet) override;
  int GetDefinedNameIndex(const QString& ACaption, ThxObject* AScope) override;
  int GetFunctionNameIndex(const QString& AName) override;
  // The add-in's EXTERNSHEET entry follows those of the ranges of sheets; until EXTERNSHEET is written.
  bool GetAddInFunction(const QString& AName, int& ASheetIndex, int& ANameIndex) override;

  // The palette entry (counted from 8) nearest to the colour; ADefault for the default colour.
  int GetColorIndex(TColor AColor, int ADefault) const;

protected:
  std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> CreateProgressHelper() override;

private:
  struct TName {
    ThxSpreadSheetDefinedName* Name = nullptr;
    int Scope = -1;  // the sheet of a local name
    QByteArray Tokens, Extra;
  };

  void Warning(const hxResourceString& AMessage, const QVariantList& AArgs = {});
  void WarnOnce(const hxResourceString& AMessage, const QVariantList& AArgs = {});
  int FontIndex(ThxSpreadSheetFontHandle* AFont);
  int FormatIndex(ThxSpreadSheetFormatHandle* AFormat);
  int StyleIndex(ThxSpreadSheetCellStyleHandle* AStyle);
  int StringIndex(ThxSpreadSheetSharedString* AString);
  int StringIndex(const QString& AText);
  void PrepareNames();

  // Globals.
  void WriteGlobals(ThxXLSRecordWriter& AWriter, const std::vector<qint64>& ASheetSizes, std::vector<qint64>& ABoundSheets);
  void WriteBOF(ThxXLSRecordWriter& AWriter, int AType);
  void WritePassword(ThxXLSRecordWriter& AWriter, const Ref<IhxSpreadSheetProtectionInfo>& AInfo, bool AProtected);
  void WriteFont(ThxXLSRecordWriter& AWriter, ThxSpreadSheetFontHandle* AFont);
  // The XF of number AIndex; its XFEXT, when it has exact colours, goes to AExtensions.
  void WriteXF(ThxXLSRecordWriter& AWriter, ThxSpreadSheetCellStyleHandle* AStyle, bool AStyleXF, int AIndex,
               ThxXLSRecordWriter* AExtensions);
  void WriteNames(ThxXLSRecordWriter& AWriter);
  void WriteSharedStrings(ThxXLSRecordWriter& AWriter);
  // Sheets.
  void WriteSheet(ThxXLSRecordWriter& AWriter, ThxSpreadSheetTableView* AView);
  void WritePageSetup(ThxXLSRecordWriter& AWriter, ThxSpreadSheetTableView* AView, const TRect& AUsed);
  void WriteColumns(ThxXLSRecordWriter& AWriter, ThxSpreadSheetTableView* AView);
  void WriteRows(ThxXLSRecordWriter& AWriter, ThxSpreadSheetTableView* AView, const TRect& AUsed);
  void WriteCells(ThxXLSRecordWriter& AWriter, ThxSpreadSheetTableView* AView);
  void WriteCell(ThxXLSRecordWriter& AWriter, ThxSpreadSheetTableView* AView, ThxSpreadSheetCell* ACell);
  bool WriteFormula(ThxXLSRecordWriter& AWriter, ThxSpreadSheetTableView* AView, ThxSpreadSheetCell* ACell, int AXF);
  // A cell of an array formula other than its first: a FORMULA record that points at the first
  // cell, with the cell's value as its result; False when the array's formula was not written.
  bool WriteArrayFormulaPart(ThxXLSRecordWriter& AWriter, ThxSpreadSheetCell* ACell, const TRect& AArea, int AXF);
  // The 8-byte result field of a FORMULA record; a text result (AText) follows in a STRING record.
  void WriteFormulaResult(ThxXLSRecordWriter& AWriter, const Variant& AValue, ThxSpreadSheetFormulaErrorCode AError, QString& AText, bool& AHasText);
  void WriteFormulaText(ThxXLSRecordWriter& AWriter, QString AText);
  void WriteWindow(ThxXLSRecordWriter& AWriter, ThxSpreadSheetTableView* AView);
  void WriteMergedCells(ThxXLSRecordWriter& AWriter, ThxSpreadSheetTableView* AView);
  void WriteHyperlinks(ThxXLSRecordWriter& AWriter, ThxSpreadSheetTableView* AView);
  void WriteContainers(ThxXLSRecordWriter& AWriter, ThxSpreadSheetTableView* AView);
  void WriteConditionalFormats(ThxXLSRecordWriter& AWriter, ThxSpreadSheetTableView* AView);
  // The parts of the style that differ from the default one.
  void DifferentialFormat(const ThxSpreadSheetCellStyleHandle* AStyle, const ThxSpreadSheetCellStyleHandle* ADefault,
                          ThxXLSDifferentialFormat& AFormat);
  void WriteTextObject(ThxXLSRecordWriter& AWriter, const ThxSpreadSheetCustomTextBox& ATextBox);
  // A record whose data may pass one record's size, carried on in CONTINUE records.
  void WriteContinued(ThxXLSRecordWriter& AWriter, quint16 AID, const QByteArray& AData);
  void WriteSummaryInformation(hxStream& AStream);
  void Encrypt(QByteArray& AData, const QString& APassword);

  std::unique_ptr<ThxSpreadSheetExcelColumnWidthHelper> FColumnWidthHelper;
  // The first cells (row << 16 | column) of the array formulas of the sheet being written whose
  // formula went into the file.
  QSet<quint32> FWrittenArrayAnchors;
  // The sheet being written (its place among FSheets), for the progress of its rows.
  std::size_t FProgressSheet = 0;
  // The first and last sheet of each EXTERNSHEET entry of a range of sheets (kAddInEntry, kAddInEntry:
  // the entry of the add-in functions).
  std::vector<std::pair<int, int>> FSheetRanges;
  static constexpr int kAddInEntry = -2;
  // An entry of a sheet of another workbook: (kExternalBook - the position of its link in
  // FExternalBooks, the sheet's position in the link).
  static constexpr int kExternalBook = -1000;
  std::vector<ThxSpreadSheetExternalLink*> FExternalBooks;
  void WriteExternalBooks(ThxXLSRecordWriter& AWriter);
  // The names of the add-in functions, in the order of their EXTERNNAME records.
  QStringList FAddInFunctions;
  bool FExternSheetWritten = false;
  QList<TColor> FPalette;
  std::vector<ThxSpreadSheetTableView*> FSheets;
  std::vector<ThxSpreadSheetFontHandle*> FFonts;
  QHash<const ThxSpreadSheetFontHandle*, int> FFontIndexes;
  std::vector<ThxSpreadSheetFormatHandle*> FCustomFormats;
  QHash<const ThxSpreadSheetFormatHandle*, int> FFormatIndexes;
  std::vector<ThxSpreadSheetCellStyleHandle*> FStyles;  // the cell XFs after the 21 fixed ones
  QHash<const ThxSpreadSheetCellStyleHandle*, int> FStyleIndexes;
  QStringList FStrings;
  QHash<const ThxSpreadSheetSharedString*, int> FStringIndexes;
  QHash<QString, int> FTextIndexes;
  QHash<int, std::vector<std::pair<int, int>>> FStringRuns;  // rich texts: character, font
  qint64 FStringCount = 0;
  std::vector<TName> FNames;
  int FPrintNameCount = 0;
  QStringList FFunctionNames;
  QSet<const hxResourceString*> FWarned;
  ThxSpreadSheetCellStyleHandle* FDefaultStyle = nullptr;
  std::unique_ptr<ThxSpreadSheetMSODrawingWriter> FDrawingWriter;
  std::vector<Ref<ThxSpreadSheetSharedImageHandle>> FTextures;  // the BLIP store names them until the save ends
  int FDrawingCount = 0;
};
