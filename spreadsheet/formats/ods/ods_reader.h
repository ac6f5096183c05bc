// The OpenDocument spreadsheet reader: rebuilds a workbook from an ".ods" package.
//
// The package is checked by its "mimetype" member, then "styles.xml" and "content.xml" are read
// one after the other, each in one forward pass of the pull reader (so a large content part is
// never held as a tree): style definitions wait in keyed tables until the tables name them, and
// rows and cells are materialised from their repeat counts as the tables are read. Formula texts
// are queued with their cells and converted and parsed once every sheet exists; "settings.xml"
// and "meta.xml" are optional.
#pragma once

#include "platform/core/geometry.h"
#include "platform/core/ref.h"
#include "platform/core/xml_document.h"
#include "spreadsheet/core/io/spreadsheet_packed_formats.h"
#include "spreadsheet/formats/ods/ods_conditional_formats.h"
#include "spreadsheet/formats/ods/ods_page_styles.h"
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class ThxSpreadSheetCell;
class ThxSpreadSheetCellStyleHandle;
class ThxSpreadSheetFontHandle;
class ThxSpreadSheetHyperlink;
class ThxSpreadSheetTableView;
class ThxXMLNode;
class ThxXmlReader;
struct hxResourceString;

// The size a row or column style gives its items.
struct ThxSpreadSheetODSReaderTableItemStyle {
  bool AutoSize = false;
  int Size = 0;  // pixels; 0 when the style sets none
};

// A formula text of a cell, waiting until every sheet exists. Copies of a repeated cell keep the
// offsets from the cell the text was written for.
struct ThxSpreadSheetODSFormulaAsTextInfo {
  ThxSpreadSheetCell* Cell = nullptr;
  int TextIndex = 0;
  int RowOffset = 0;
  int ColumnOffset = 0;
  TRect ArrayArea{-1, -1, -1, -1};  // the array formula's area; invalid for an ordinary formula
};

class ThxSpreadSheetODSReader : public ThxSpreadSheetCustomPackedReader {
public:
  // The most row, column and cell items that repeat counts may make in one load.
  static constexpr qint64 kMaxRepeatedItems = 10'000'000;

  ThxSpreadSheetODSReader(ThxCustomSpreadSheet* AOwner, hxStream* AStream);
  ~ThxSpreadSheetODSReader() override;

  void ReadData() override;
  // Whether the "mimetype" member is exactly the spreadsheet or spreadsheet-template type; in a
  // package without that member, whether it is a spreadsheet all the same
  // (IsSpreadSheetWithoutMimeType).
  bool CheckMimeType();
  // Whether the manifest gives the package the spreadsheet or spreadsheet-template type, or, without
  // an entry for the package, the content's body holds a spreadsheet. Never raises.
  bool IsSpreadSheetWithoutMimeType();
  // Whether the manifest says the content is encrypted.
  bool IsEncrypted();

  // The pooled cell style of that name (or display name); nullptr when unknown.
  ThxSpreadSheetCellStyleHandle* FindCellStyle(const QString& AName) const;
  // Whether that is the name of a cell style that sets nothing (LibreOffice's "Default"): a cell
  // naming it shows the workbook's default style, not its column's or its row's.
  bool IsPlainCellStyle(const QString& AName) const { return FPlainCellStyleNames.contains(AName); }
  const ThxSpreadSheetODSReaderTableItemStyle* FindColumnStyle(const QString& AName) const;
  const ThxSpreadSheetODSReaderTableItemStyle* FindRowStyle(const QString& AName) const;
  const QString* FindDataFormat(const QString& AName) const;
  // The "style:map" conditions of the cell style of that name; nullptr when it has none.
  const std::vector<ThxSpreadSheetODSStyleMap>* FindStyleMaps(const QString& AName) const;
  bool HasStyleMaps() const { return !FStyleMaps.isEmpty(); }
  // The "style:text-properties" of the style of that name (a text style of spans); nullptr when it has none.
  const ThxXMLNodeAttributes* FindTextProperties(const QString& AName) const;

  // The graphic properties of a graphic style, its parent's under its own; nullptr when unknown.
  const QHash<QString, QString>* FindGraphicProperties(const QString& AName) const;
  // "fo:text-align" of a paragraph style ("" when it has none).
  QString FindParagraphAlignment(const QString& AName) const { return FParagraphAlignments.value(AName); }
  // A fill or line definition of "office:styles" ("draw:gradient", "draw:hatch", "draw:fill-image",
  // "draw:stroke-dash") by its element and "draw:name"; nullptr when unknown.
  const ThxXMLNodeAttributes* FindDrawDefinition(QStringView AElement, const QString& AName) const;

  // Files one "style:style" (any family) and one number style.
  void AddStyle(const ThxXMLNode& ANode);
  void AddNumberStyle(const ThxXMLNode& ANode);

  // Counts items that repeat counts make; raises a reader error past kMaxRepeatedItems.
  void CountRepeatedItems(qint64 ACount);
  void AddFormula(ThxSpreadSheetCell* ACell, const QString& AText, int ARowOffset, int AColumnOffset, const TRect& AArrayArea);
  // A step run once every sheet exists (after the cell formulas).
  void AddAfterSheetsStep(std::function<void()> AStep) { FAfterSheetsSteps.push_back(std::move(AStep)); }
  void AddHyperlink(ThxSpreadSheetHyperlink* AHyperlink, const QString& ATarget) { FHyperlinks.emplace_back(ATarget, AHyperlink); }
  // AText ("of:=...") in the workbook's formula text, read by the engine's parser for OpenDocument
  // formulas once every sheet exists; see ThxSpreadSheetODSFormula::ConvertFormula.
  bool ConvertFormula(const QString& AText, QString& AResult, int ARowOffset = 0, int AColumnOffset = 0);
  // A part of a later kind was not read: one warning per kind and load.
  void SkipKind(const hxResourceString& AMessage);
  // Reports a warning (OnWarning hears it; the load goes on unless warnings are not ignored).
  void Warn(const hxResourceString& AMessage, const QVariantList& AArgs);

  // Hears every warning of the load, formatted.
  std::function<void(const QString& AMessage)> OnWarning;

protected:
  std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> CreateProgressHelper() override;

private:
  // The member inflated as it is read, so a large content part is never held whole; a missing
  // member is the packed reader's "cannot be found" error.
  std::unique_ptr<hxStream> OpenMember(const QString& AFileName);
  void ReadStylesFile();
  void ReadContentFile();
  void ReadStyleContainer(ThxXmlReader& AReader);
  void ReadMasterStyles(ThxXmlReader& AReader);
  // The table style's visibility and page setup on the sheet.
  void ApplyTableStyle(ThxSpreadSheetTableView* AView, const QString& AStyleName);
  void ReadSpreadSheet(ThxXmlReader& AReader);
  void ReadCalculationSettings(const ThxXMLNode& ANode);
  // Named ranges and expressions, and database ranges: the last become hidden names, so that the
  // formulas naming them read their cells while the lists of names leave them out.
  void ReadNamedRanges(const ThxXMLNode& ANode, ThxSpreadSheetTableView* AScope);
  // A name that cannot be added (a duplicate, a caption that is no name) is a warning.
  // ABaseCell: the cell the relative references of the reference are written from.
  void AddDefinedName(const QString& ACaption, const QString& AReference, ThxSpreadSheetTableView* AScope, bool AHidden = false,
                      const TPoint& ABaseCell = TPoint());
  // The first range of a table's print ranges as the sheet's print area.
  void ImportPrintArea(ThxSpreadSheetTableView* AView, const QString& APrintRanges);
  void ReadSettingsFile();
  void ReadMetadataFile();
  // The 1-based index of the external link for another workbook's URL, added on first use.
  int ExternalWorkbookIndex(const QString& ATarget);
  // Named expressions are added once every sheet exists, before the cells' formulas read them.
  void ResolveNamedExpressions();
  void ResolveFormulas();
  void ResolveHyperlinks();

  QHash<QString, Ref<ThxSpreadSheetCellStyleHandle>> FStyles;
  QHash<QString, QString> FStyleDisplayNames;  // display name -> name
  QSet<QString> FPlainCellStyleNames;          // cell styles that set nothing, kept out of FStyles
  QHash<QString, QString> FDataFormats;
  QHash<QString, std::vector<ThxSpreadSheetODSStyleMap>> FStyleMaps;
  QHash<QString, ThxXMLNodeAttributes> FTextProperties;
  QHash<QString, QHash<QString, QString>> FGraphicProperties;
  QHash<QString, QString> FParagraphAlignments;
  QHash<QString, ThxXMLNodeAttributes> FDrawDefinitions;  // element + "|" + name
  QHash<QString, ThxSpreadSheetODSReaderPageLayoutStyle> FPageLayouts;
  QHash<QString, ThxSpreadSheetODSReaderMasterPageStyle> FMasterPages;
  QHash<QString, ThxSpreadSheetODSReaderTableStyle> FTableStyles;
  QSet<QString> FContainerStyleNames;  // of the container being read
  QSet<QString> FContainerDataFormatNames;
  QHash<QString, ThxSpreadSheetODSReaderTableItemStyle> FColumnStyles;
  QHash<QString, ThxSpreadSheetODSReaderTableItemStyle> FRowStyles;
  QStringList FFormulaTexts;
  std::vector<ThxSpreadSheetODSFormulaAsTextInfo> FFormulas;
  std::vector<std::pair<QString, ThxSpreadSheetHyperlink*>> FHyperlinks;
  std::vector<std::function<void()>> FAfterSheetsSteps;
  struct TNamedExpression {
    QString Caption;
    QString Expression;
    ThxSpreadSheetTableView* Scope = nullptr;
    bool Hidden = false;  // a database range
    TPoint BaseCell;      // table:base-cell-address: where relative references count from
  };
  std::vector<TNamedExpression> FNamedExpressions;
  QList<const hxResourceString*> FSkippedKinds;
  qint64 FRepeatedItems = 0;
  bool FReadingAutomaticStyles = false;
  friend class ThxSpreadSheetODSReaderTableViewParser;
};

// Reads one subtree of the pull reader (from its current element) into a small node tree; for
// the short definitions (styles, named ranges, settings, drawing objects) that are read as a
// whole. With AKeepTextNodes every piece of text is a child node "#text" of its own, so that
// mixed content (text between spans) keeps its order.
std::unique_ptr<ThxXMLNode> hxODSReadSubtree(ThxXmlReader& AReader, bool AKeepTextNodes = false);

// Text collected from paragraphs with its runs: text in a span takes the span's text style over
// the font around it, and a run starts wherever the font changes. Without an owner (or without
// spans) there are no runs.
class ThxSpreadSheetODSRichText {
public:
  ThxSpreadSheetODSRichText(ThxSpreadSheetODSReader* AOwner, ThxSpreadSheetFontHandle* ABaseFont)
    : FOwner(AOwner), FBaseFont(ABaseFont), FLastFont(ABaseFont)
  {
  }

  QString Text;
  ThxSpreadSheetFormattedSharedStringRuns Runs;
  // For header and footer sections: page, sheet, date and file fields become their codes ("&P",
  // "&A", ...) and every "&" of the text is doubled.
  bool HeaderFooterCodes = false;
  // Off: nothing is collected (the paragraphs of a cell that shows a typed value).
  bool Collect = true;

  void Append(const QString& AText);
  // A span opened at ADepth, and its end.
  void EnterSpan(int ADepth, const QString& AStyleName);
  void LeaveSpan(int ADepth);
  // How deep spans, links and fields are followed in a node tree (hostile nesting would exhaust
  // the stack); deeper text is left out.
  static constexpr int MaxDepth = 64;
  // A paragraph of a node tree read with text nodes: text, spaces, tabs, line breaks, spans, and
  // links and fields as the text they show.
  void AppendParagraph(const ThxXMLNode& ANode, int ADepth);
  // Every paragraph among the children, joined by line breaks.
  void AppendParagraphs(const ThxXMLNode& AParent);

private:
  ThxSpreadSheetFontHandle* CurrentFont() const { return FSpans.empty() ? FBaseFont : FSpans.back().second.Get(); }
  void AppendRaw(const QString& AText);

  ThxSpreadSheetODSReader* FOwner;
  ThxSpreadSheetFontHandle* FBaseFont;
  ThxSpreadSheetFontHandle* FLastFont;
  std::vector<std::pair<int, Ref<ThxSpreadSheetFontHandle>>> FSpans;
};
