// The XLSX reader: rebuilds a workbook from an XLSX or XLTX package. It reads the package
// relationships, finds the workbook part and reads theme, styles and shared strings, then the
// workbook part, which reads each worksheet part as its sheet element is met; at the end the
// queued formula texts are parsed.
//
// Each XML part is read by a document reader (a sub-task of the reader) whose element handlers
// write straight into the model.
#pragma once

#include "platform/core/colors.h"
#include "platform/core/geometry.h"
#include "platform/core/paged_queue.h"
#include "platform/core/ref.h"
#include "platform/core/xml_reader.h"
#include "spreadsheet/core/io/spreadsheet_packed_formats.h"
#include "spreadsheet/formats/xlsx/xlsx_theme.h"
#include "spreadsheet/formats/xlsx/xlsx_vocabulary.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class ThxSpreadSheetCell;
class ThxSpreadSheetFormula;
class ThxSpreadSheetCellStyleHandle;
class ThxSpreadSheetExcelColumnWidthHelper;
class ThxSpreadSheetBordersHandle;
class ThxSpreadSheetBrushHandle;
class ThxSpreadSheetFontHandle;
class ThxSpreadSheetFormatHandle;
class ThxSpreadSheetHyperlink;
class ThxSpreadSheetSharedImageHandle;
class ThxSpreadSheetSharedString;
class ThxSpreadSheetTableView;
class ThxSpreadSheetXLSXReader;
class ThxXLSXCustomDocumentReader;
struct hxResourceString;

// Base of every element handler of the XLSX readers: reports through the owning filer.
class ThxXLSXNodeHandler : public ThxXMLNodeHandler {
public:
  ThxXLSXNodeHandler(ThxXMLNodeHandler* AParent, ThxXLSXCustomDocumentReader* AOwner);
  ThxXLSXCustomDocumentReader* Owner() const { return FOwner; }
  ThxSpreadSheetXLSXReader* Reader() const;
  void DoError(const hxResourceString& AMessage, const QVariantList& AArgs, ThxSpreadSheetMessageType AType) const;

private:
  ThxXLSXCustomDocumentReader* FOwner;
};

// One XML part of the package, read with a table of depth-1 handlers (the root gets none).
class ThxXLSXCustomDocumentReader : public ThxSpreadSheetCustomFilerSubTask {
public:
  ThxXLSXCustomDocumentReader(const QString& AFileName, ThxSpreadSheetXLSXReader* AOwner,
                              ThxSpreadSheetCustomFilerProgressHelper* AProgressHelper);
  ~ThxXLSXCustomDocumentReader() override;

  void Execute() override;

  const QString& FileName() const { return FFileName; }
  ThxSpreadSheetXLSXReader* Reader() const { return FReader; }
  ThxSpreadSheetCustomFilerProgressHelper* ProgressHelper() const { return FProgressHelper; }
  // The part's own relationships (read on first use).
  ThxXLSXRelationships& Rels();
  void DoError(const hxResourceString& AMessage, const QVariantList& AArgs, ThxSpreadSheetMessageType AType);

protected:
  // Fills the depth-1 table.
  virtual void InitializeHandlers(ThxXMLNodeHandlers& AHandlers) = 0;
  // After the part was read.
  virtual void AfterExecute() {}
  // Whether text of white space only reaches the handlers (a string of spaces is a text).
  virtual bool KeepsSpaceOnlyText() const { return false; }
  // The same for the elements of one local name only (empty: none).
  virtual QByteArray KeepsSpaceOnlyTextIn() const { return QByteArray(); }
  virtual std::unique_ptr<ThxXLSXRelationships> CreateRels();
  // The part's stream, inflating as it is read; nullptr (after the error) when the package lacks it.
  std::unique_ptr<hxStream> OpenPart();
  // Reads AStream as the part (or a stretch of it that starts at that line and column, for the
  // positions of messages) through the depth-1 table.
  void RunDocument(hxStream& AStream, qint64 ALine = 1, qint64 AColumn = 0);

private:
  QString FFileName;
  ThxSpreadSheetXLSXReader* FReader;
  ThxSpreadSheetCustomFilerProgressHelper* FProgressHelper;
  std::unique_ptr<ThxXLSXRelationships> FRels;
};

// One formula text of a cell, queued while the sheets are read. A sheet may hold a million: the
// item is kept at four words, and its area ("ref", of array and shared formulas only) apart.
struct ThxXLSXFormulaAsTextInfo {
  ThxSpreadSheetCell* Cell = nullptr;
  // The text with "=", kept by the list; none for a shared follower.
  hxPagedTexts::TText Text;
  int SheetIndex = 0;
  int SharedIndex = -1;
  bool IsArray = false;
  bool IsShared = false;
};

// The queue of formula texts: parsed into their cells once every sheet exists.
class ThxXLSXFormulaAsTextInfoList {
public:
  explicit ThxXLSXFormulaAsTextInfoList(ThxSpreadSheetXLSXReader* AReader) : FReader(AReader) {}
  int Count() const { return int(FItems.Size()); }
  const ThxXLSXFormulaAsTextInfo& Items(int AIndex) const { return Item(AIndex); }
  // With a text: an unshared item (the master of (sheet, shared index) when that is 0 or more);
  // without a text and with a shared index: a follower; otherwise nothing.
  void Add(ThxSpreadSheetCell* ACell, int ASheetIndex, QStringView AFormula, const TRect& AReference, int ASharedIndex,
           bool AIsArray);
  // The master item of a shared formula, or nullptr.
  const ThxXLSXFormulaAsTextInfo* FindMaster(int ASheetIndex, int ASharedIndex) const;
  // First every unshared item, then every follower (a copy of its master cell's parsed formula,
  // its relative references counting from the follower). A formula that does not parse leaves
  // the cell's stored result (#NAME? without one) and is reported as a warning. The list is
  // empty afterwards: its blocks are freed as the parsing passes them.
  void ResolveReferences();

private:
  static qint64 MasterKey(int ASheetIndex, int ASharedIndex) { return (qint64(ASharedIndex) << 32) | quint32(ASheetIndex); }
  // Stores AParsed, the formula of AFormula (nullptr when it did not parse), in the cell.
  bool ResolveItem(ThxSpreadSheetCell* ACell, const QString& AFormula, std::unique_ptr<ThxSpreadSheetFormula> AParsed,
                   const TRect& AReference, bool AIsArray);
  // False when the master holds no parsed formula (the follower keeps its stored result).
  bool ResolveFollower(ThxSpreadSheetCell* ACell, const ThxSpreadSheetCell& AMaster);
  // A formula the engine could not take: the cell keeps its stored result or shows #NAME?; the
  // warning names the cell.
  void Unread(ThxSpreadSheetCell* ACell, const QString& AFormula);
  ThxXLSXFormulaAsTextInfo& Item(int AIndex) const { return FItems[std::size_t(AIndex)]; }

  // Items and texts live in pages that never move: a sheet's many formulas cost a few allocations,
  // not a few each, and the pages go back to the system as the formulas are made of them.
  ThxSpreadSheetXLSXReader* FReader;
  hxPagedQueue<ThxXLSXFormulaAsTextInfo> FItems;
  hxPagedTexts FTexts;
  QHash<qint64, int> FSharedFormulas;  // (sheet, shared index) -> item index of the master
  QHash<int, TRect> FReferences;       // item index -> its area, for the items that have one
};

struct ThxXLSXWorkbookView {
  int ActiveSheetIndex = -1;
  bool ShowHorizontalScrollBar = true;
  bool ShowVerticalScrollBar = true;
  bool ShowTabs = true;
};

class ThxSpreadSheetXLSXReader : public ThxSpreadSheetCustomPackedReader {
public:
  ThxSpreadSheetXLSXReader(ThxCustomSpreadSheet* AOwner, hxStream* AStream);
  ~ThxSpreadSheetXLSXReader() override;

  void ReadData() override;

  // The package's office-document part when its content type is a workbook or a template (or
  // unknown); empty when there is none.
  QString FindWorkbookFileName(const ThxXLSXRelationships& ARelationships);
  // A new list with the part's relationships (empty when the package has none for it).
  std::unique_ptr<ThxXLSXRelationships> GetFileRelationships(const QString& AOwnerFileName);
  QString GetContentType(const QString& APartName);
  ThxSpreadSheetExcelColumnWidthHelper& ColumnWidthHelper();

  QList<TColor>& IndexedColors() { return FIndexedColors; }
  ThxXLSXReaderThemeData& ThemeData() { return FThemeData; }
  // The theme, the indexed colours and this reader's messages, for resolving colour elements.
  ThxXLSXColorContext ColorContext() { return ThxXLSXColorContext{&FThemeData, &FIndexedColors, this}; }
  ThxXLSXFormulaAsTextInfoList& Formulas() { return FFormulas; }
  std::vector<Ref<ThxSpreadSheetFontHandle>>& Fonts() { return FFonts; }
  std::vector<Ref<ThxSpreadSheetBrushHandle>>& Fills() { return FFills; }
  std::vector<Ref<ThxSpreadSheetBordersHandle>>& Borders() { return FBorders; }
  std::vector<Ref<ThxSpreadSheetFormatHandle>>& Formats() { return FFormats; }
  std::vector<Ref<ThxSpreadSheetCellStyleHandle>>& Styles() { return FStyles; }
  std::vector<Ref<ThxSpreadSheetCellStyleHandle>>& ConditionalFormattingStyles() { return FConditionalFormattingStyles; }
  std::vector<Ref<ThxSpreadSheetSharedString>>& SharedStrings() { return FSharedStrings; }

  // The shared image of a package file (the media file a picture names): read and decoded on first
  // use, then the same image for every picture that names it; nullptr when the package has no such
  // file.
  Ref<ThxSpreadSheetSharedImageHandle> EmbeddedImage(const QString& AFileName);
  // Runs a document reader over a part the workbook can do without (drawings, comments, the theme):
  // a missing part, one outside the package or damaged XML is a warning, and what was read so far
  // stays. True when the part was read whole.
  bool ReadOptionalPart(std::unique_ptr<ThxXLSXCustomDocumentReader> AReader);
  // The workbook names a styles part that could not be read: the style indexes of cells, rows and
  // columns name nothing, and only the part's own warning tells it.
  void SetStylesUnread() { FStylesUnread = true; }
  bool StylesUnread() const { return FStylesUnread; }

  // A part of a later kind was not read: one warning per kind and load.
  void SkipPartKind(const hxResourceString& AMessage);

  // The names of the sheets' tables (which are not loaded) and of the defined names left out: a
  // formula that names one is a formula the engine cannot take.
  void AddUnloadedName(const QString& AName);
  // Whether AFormula names one of them outside its strings and quoted sheet names.
  bool NamesUnloaded(const QString& AFormula) const;

  // A step that needs every sheet to exist (the formulas of conditional formats, which may name
  // sheets read later): run after the cell formulas are resolved, in the order added.
  void AddAfterSheetsStep(std::function<void()> AStep) { FAfterSheetsSteps.push_back(std::move(AStep)); }

  // A hyperlink's value, assigned once every sheet exists.
  void AddHyperlinkValue(ThxSpreadSheetHyperlink* AHyperlink, const QString& AValue) { FHyperlinkValues.emplace_back(AValue, AHyperlink); }

  // Tells every formula text as it is resolved (shared followers with their own text), whether
  // or not it parses.
  std::function<void(ThxSpreadSheetCell* ACell, const QString& AFormula)> OnFormulaText;

  // Runs a document reader over a part.
  void ReadPart(std::unique_ptr<ThxXLSXCustomDocumentReader> AReader) { ExecuteSubTask(std::move(AReader)); }

protected:
  std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> CreateProgressHelper() override;

private:
  ThxXLSXContentTypeIndex& ContentTypeIndex();

  QList<TColor> FIndexedColors;
  ThxXLSXReaderThemeData FThemeData;
  bool FStylesUnread = false;
  ThxXLSXFormulaAsTextInfoList FFormulas;
  std::vector<Ref<ThxSpreadSheetFontHandle>> FFonts;
  std::vector<Ref<ThxSpreadSheetBrushHandle>> FFills;
  std::vector<Ref<ThxSpreadSheetBordersHandle>> FBorders;
  std::vector<Ref<ThxSpreadSheetFormatHandle>> FFormats;
  std::vector<Ref<ThxSpreadSheetCellStyleHandle>> FStyles;
  std::vector<Ref<ThxSpreadSheetCellStyleHandle>> FConditionalFormattingStyles;
  std::vector<Ref<ThxSpreadSheetSharedString>> FSharedStrings;
  std::unique_ptr<ThxXLSXContentTypeIndex> FContentTypeIndex;
  std::unique_ptr<ThxSpreadSheetExcelColumnWidthHelper> FColumnWidthHelper;
  QList<const hxResourceString*> FSkippedKinds;
  QSet<QString> FUnloadedNames;  // lower-cased
  std::vector<std::pair<QString, ThxSpreadSheetHyperlink*>> FHyperlinkValues;
  std::vector<std::function<void()>> FAfterSheetsSteps;
  QHash<QString, Ref<ThxSpreadSheetSharedImageHandle>> FEmbeddedImageIndex;
};
