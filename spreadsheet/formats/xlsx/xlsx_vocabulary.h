// What every XLSX reader and writer shares: the SpreadsheetML value tables, the namespaces,
// relationship types and content types, the relationships of a package part and the small unit
// conversions of the format.
#pragma once

#include "platform/core/colors.h"
#include "platform/core/geometry.h"
#include "spreadsheet/core/model/protection/spreadsheet_protection.h"
#include "spreadsheet/foundation/spreadsheet_style_enums.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <unordered_map>
#include <vector>

class hxStream;
class ThxXmlReader;

// --- Namespaces, relationship types, content types -----------------------------------------
namespace hxXLSX {
extern const QString NamespaceMain;
extern const QString NamespaceRelationships;
extern const QString NamespacePackageRelationships;
extern const QString NamespaceContentTypes;
extern const QString NamespaceCoreProperties;

extern const QString RelationshipTypeCoreProperties;
extern const QString RelationshipTypeOfficeDocument;
// The office-document relationship of a Strict Open XML package (not read).
extern const QString RelationshipTypeStrictOfficeDocument;
extern const QString RelationshipTypeWorksheet;
extern const QString RelationshipTypeSharedStrings;
extern const QString RelationshipTypeStyles;
extern const QString RelationshipTypeTheme;
extern const QString RelationshipTypeComments;
extern const QString RelationshipTypeDrawing;
extern const QString RelationshipTypeHyperlink;
extern const QString RelationshipTypeImage;
extern const QString RelationshipTypeExternalLink;
extern const QString RelationshipTypeExternalLinkPath;
extern const QString RelationshipTypeVmlDrawing;

extern const QString ContentTypeWorkbook;
extern const QString ContentTypeTemplateWorkbook;
extern const QString ContentTypeWorksheet;
extern const QString ContentTypeSharedStrings;
extern const QString ContentTypeStyles;
extern const QString ContentTypeExternalLink;
extern const QString ContentTypeCoreProperties;
extern const QString ContentTypeRelationships;
extern const QString ContentTypeVmlDrawing;
extern const QString ContentTypeXml;
extern const QString ContentTypeComments;
extern const QString ContentTypeDrawing;
extern const QString ContentTypePng;
extern const QString ContentTypeJpeg;
}  // namespace hxXLSX

// Whether the stream is an encrypted (password-protected) package: a compound document holding
// the streams "EncryptionInfo" and "EncryptedPackage". The position is left where it was.
bool hxXLSXIsEncryptedPackage(hxStream& AStream);

// Whether the workbook part of a package is the binary form of an Excel Binary Workbook (.xlsb),
// by its content type or its name.
bool hxXLSXIsBinaryWorkbookPart(const QString& AContentType, const QString& ATarget);

// Whether a content type (lower case) is that of a workbook part: a workbook or a template, with
// or without macros (the macros themselves are not read).
bool hxXLSXIsWorkbookContentType(const QString& AContentType);

// The type of a cell's value ("t" attribute).
enum ThxSpreadSheetXLSXCellType {
  sxctUnknown, sxctUndefined, sxctBoolean, sxctError, sxctFloat, sxctSharedString, sxctString, sxctRichText,
  sxctDateTime, sxctFormula
};

// --- Value tables -----------------------------------------------------------------------------
// Each table is in the order of its enumeration. Text to value searches the entries in order
// (ignoring case unless noted) and gives the default when none matches; empty entries never
// match a non-empty text.
class ThxSpreadSheetXLSXHelper {
public:
  static ThxSpreadSheetDataAlignHorz StringToAlignHorz(const QString& S);
  static QString AlignHorzToString(ThxSpreadSheetDataAlignHorz AValue);
  static ThxSpreadSheetDataAlignVert StringToAlignVert(const QString& S);
  static QString AlignVertToString(ThxSpreadSheetDataAlignVert AValue);
  // -1 for a name that is no side.
  static int StringToBorderSide(const QString& S);
  static ThxSpreadSheetCellBorderStyle StringToBorderStyle(const QString& S);
  static QString BorderStyleToString(ThxSpreadSheetCellBorderStyle AValue);
  // An absent or empty type gives sxctUndefined, an unknown one sxctUnknown.
  static ThxSpreadSheetXLSXCellType StringToCellType(const QString& S);
  static QString CellTypeToString(ThxSpreadSheetXLSXCellType AValue);
  // True and the style when the name is one of the 18 fill styles.
  static bool TryStringToFillStyle(const QString& S, ThxSpreadSheetCellFillStyle& AStyle);
  static ThxSpreadSheetCellFillStyle StringToFillStyle(const QString& S);
  static QString FillStyleToString(ThxSpreadSheetCellFillStyle AValue);
  // Shape type (rect, roundRect, ellipse), pen style with its aliases, and the tables of print
  // settings, page orientation, page order, cell-is operators and the rest, as ordinals of their
  // enumerations.
  static int StringToShapeType(const QString& S);
  static int StringToPenStyle(const QString& S);
  static int StringToPrintCellComments(const QString& S);
  static int StringToPrintErrorIndication(const QString& S);
  static int StringToPageOrientation(const QString& S);
  static int StringToPageOrder(const QString& S);
  static int StringToCellIsOperator(const QString& S);
  static int StringToScaleStopValueType(const QString& S);
  static int StringToDataBarAxisPosition(const QString& S);
  static int StringToDataBarDirection(const QString& S);
  static QString CellIsOperatorToString(int AValue);
  static QString ScaleStopValueTypeToString(int AValue);
  static QString DataBarAxisPositionToString(int AValue);
  static QString DataBarDirectionToString(int AValue);
  static int StringToTextAlignment(const QString& S);
  static int StringToTextVerticalAlignment(const QString& S);
  static int StringToVMLDashStyle(const QString& S);
  // Exact match.
  static ThxHashAlgorithmType StringToHashAlgorithm(const QString& S);
  static QString HashAlgorithmToString(ThxHashAlgorithmType AValue);
};

// --- Relationships --------------------------------------------------------------------------
struct ThxXLSXRelationship {
  QString ID;
  QString Target;
  QString TargetType;
  QString Mode;
};

class ThxXLSXRelationships {
public:
  int Count() const { return int(FItems.size()); }
  const ThxXLSXRelationship& Items(int AIndex) const { return *FItems[std::size_t(AIndex)]; }
  void Clear();

  // A new relationship "rId" + (Count + 1); returns its ID.
  QString AddNew(const QString& ATarget, const QString& AType, const QString& AMode = QString());
  void AddOrUpdate(const QString& AID, const QString& ATarget, const QString& AType, const QString& AMode);
  // The first item whose field equals the text ignoring case; nullptr when none. Each field has
  // an index, so that a part of many relationships (a link per cell) is read and written in time
  // that grows with their number; the items keep the order they were added in.
  const ThxXLSXRelationship* Find(const QString& AID) const;
  const ThxXLSXRelationship* FindByTarget(const QString& ATarget) const;
  const ThxXLSXRelationship* FindByType(const QString& AType) const;
  // Raises EhxSpreadSheetError "The %s is not registered" for an unknown target.
  QString GetIdByTarget(const QString& ATarget) const;
  // Every non-external target made relative to ARootPath (empty root: unchanged).
  void ConvertToRelativePaths(const QString& ARootPath);

  // Reads a relationship part ("_rels/....rels") of the part AOwnerFileName; targets resolved as
  // the package reader needs them. A relationship without an ID is passed over; the answer is
  // how many were. Raises EhxXMLError for bad XML.
  int LoadFromStream(hxStream& AStream, const QString& AOwnerFileName);

private:
  // A field's index: its case-folded text to the first item that holds it. (Not a QHash: this
  // Qt's QHash inserts in a noexcept function, so memory running out while the index of a part of
  // many links grows would end the program instead of refusing the file.)
  struct TKeyHash {
    std::size_t operator()(const QString& AKey) const noexcept { return qHash(AKey); }
  };
  using TIndex = std::unordered_map<QString, const ThxXLSXRelationship*, TKeyHash>;
  static const ThxXLSXRelationship* Lookup(const TIndex& AIndex, const QString& AText);
  void AddToIndexes(const ThxXLSXRelationship* AItem);
  static void IndexFirst(TIndex& AIndex, const QString& AText, const ThxXLSXRelationship* AItem);

  std::vector<std::unique_ptr<ThxXLSXRelationship>> FItems;
  TIndex FByID, FByTarget, FByType;
};

// --- Units and names --------------------------------------------------------------------------
class ThxXLSXUtils {
public:
  // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; the empty name "_rels/.rels".
  static QString GetRelsFileNameForFile(const QString& AFileName);
  // The folder of a part name, up to and including the last "/" or ":" (empty when none).
  static QString GetRootPath(const QString& AFileName);
  // An attribute of the relationships namespace ("id" for r:id, "embed" for r:embed) of the
  // current element: "r:" as most producers write it, else the attribute of that local name
  // under any other prefix (d3p1:id); empty when there is none.
  static QString RelationshipAttribute(const ThxXmlReader& AReader, QStringView ALocalName);
  // A target resolved against a root path: a leading "/" means the package root; "folder/../"
  // steps are removed.
  static QString ResolvePath(const QString& ARootPath, const QString& ATarget);
  static QString RemoveParentSteps(QString APath);
  // Six (RRGGBB) or eight (AARRGGBB) hex digits; seven or nine characters skip the first; shorter
  // texts are padded with "0" on the right; empty text and alpha colour 0 give clNone. Digits that
  // are not hexadecimal raise EhxConvertError.
  static TColor DecodeColor(const QString& AValue);
  // The same as an alpha colour.
  static ThxAlphaColor DecodeAlphaColor(const QString& AValue);
  static int DecodeColorAlpha(qint64 AValue);
  static int EncodeColorAlpha(int AValue);
  static double DecodePercents(qint64 AValue);
  static qint64 EncodePercents(double AValue);
  static int DecodePositiveFixedAngle(qint64 AValue);
  static qint64 EncodePositiveFixedAngle(int AValue);
  static TRect DecodeSourceRect(const TRect& AValue);
  static TRect EncodeSourceRect(const TRect& AValue);
};

// The content types of a package's parts: "Override" elements only ("PartName" to "ContentType";
// a later duplicate replaces an earlier one).
class ThxXLSXContentTypeIndex {
public:
  void LoadFromStream(hxStream& AStream);
  // Empty for a name that is not in the index.
  QString Get(const QString& APartName) const { return FItems.value(APartName); }
  bool Contains(const QString& APartName) const { return FItems.contains(APartName); }
  int Count() const { return int(FItems.size()); }
  // The first part (by name, without its leading "/") whose content type is that of a workbook
  // or a template; empty when there is none.
  QString FindWorkbookPart() const;

private:
  QHash<QString, QString> FItems;
};
