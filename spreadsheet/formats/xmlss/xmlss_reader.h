// The XML Spreadsheet 2003 reader: styles, defined names and worksheets with their columns,
// rows, cells, values, formulas (R1C1, parsed once the whole document is read), merges, links
// and comments. It reads a whole document into new sheets, or, with a target view, merges the
// first worksheet into that sheet at an anchor with the paste options (the clipboard's paste).
// Positions, spans and merges that reach beyond the sheet fail the read with a clear error.
#pragma once

#include "platform/core/geometry.h"
#include "platform/core/ref.h"
#include "spreadsheet/core/io/spreadsheet_formats.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class ThxSpreadSheetFormulaAsTextInfoList;
class ThxXmlReader;

struct ThxSpreadSheetXMLSSReaderSettings {
  ThxSpreadSheetClipboardPasteOptions Options = hxSpreadSheetStandardPasteOptions();
  // X column, Y row.
  TPoint TargetAnchor;
  // Not nullptr: merge mode.
  ThxSpreadSheetTableView* TargetView = nullptr;
};

class ThxSpreadSheetXMLSSReader : public ThxSpreadSheetCustomReader {
public:
  ThxSpreadSheetXMLSSReader(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream);
  ~ThxSpreadSheetXMLSSReader() override;

  void ReadData() override;

  const ThxSpreadSheetXMLSSReaderSettings& Settings() const { return FSettings; }
  void SetSettings(const ThxSpreadSheetXMLSSReaderSettings& AValue) { FSettings = AValue; }
  bool MergeMode() const { return FSettings.TargetView != nullptr; }

  // The area (from (0, 0)) the last Table element's expanded counts announce; errors in the data
  // end the scan with what was found.
  static TRect GetDataArea(hxStream& AStream);

  ThxSpreadSheetFormulaAsTextInfoList& FormulasRefs() const { return *FFormulasRefs; }
  // The named number formats: an integer is a built-in format id, a text a format code.
  const QHash<QString, QVariant>& NumberFormatMap() const { return FNumberFormatMap; }
  QHash<QString, Ref<ThxSpreadSheetCellStyleHandle>>& Styles() { return FStyles; }

  // Makes room in the workbook's text pool for the texts of a table that announces ACells cells,
  // at most as many as the document's bytes can hold, so that the pool does not grow text by
  // text while the cells are read.
  void ReserveTexts(qint64 ACells);

  // Raises the reader error about a value of the document.
  [[noreturn]] void RaiseInvalidValue(const QString& AName, const QString& AValue);
  // An integer attribute that must be one (ADefault when absent), by its qualified name in ASCII.
  int IntegerAttribute(ThxXmlReader& AReader, const char* AName, int ADefault);
  // A name of the document, added once the whole document is read (its sheets exist then).
  void QueueDefinedName(const QString& AName, const QString& AReference, ThxSpreadSheetCustomView* AScope);

protected:
  std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> CreateProgressHelper() override;

private:
  struct TQueuedDefinedName {
    QString Name, Reference;
    ThxSpreadSheetCustomView* Scope;  // nullptr: the workbook
  };
  void AddQueuedDefinedNames();
  // Parses the queued formula texts into their cells; a text that does not parse leaves its cell
  // with the value read, and a warning.
  void ResolveFormulas();

  ThxSpreadSheetXMLSSReaderSettings FSettings;
  std::vector<TQueuedDefinedName> FDefinedNames;
  std::unique_ptr<ThxSpreadSheetFormulaAsTextInfoList> FFormulasRefs;
  QHash<QString, QVariant> FNumberFormatMap;
  QHash<QString, Ref<ThxSpreadSheetCellStyleHandle>> FStyles;
  qint64 FTextRoom = 0;  // texts the rest of the document can still hold
};
