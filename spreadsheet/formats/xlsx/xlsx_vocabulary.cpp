/*
 * Holds the fixed names of the XLSX package format and converts between its texts and units and
 * the program's own values. Enumerated values go through tables in which the position of an entry
 * is the ordinal of the value, so reading searches the table and writing indexes it. A
 * relationship list is loaded with its targets resolved to package paths, answers queries by ID,
 * target or type through indexes that point into the items it owns, and can turn its targets into
 * relative paths. The content type index has to be loaded before it can name the workbook part.
 * Path helpers shared by these steps keep all part names in one form, without a leading slash.
 */
#include "spreadsheet/formats/xlsx/xlsx_vocabulary.h"

#include "spreadsheet/formats/xls/ole/ole_crypto_container.h"

#include "platform/core/hx_exception.h"
#include "platform/core/mul_div.h"
#include "platform/core/resource_strings.h"
#include "platform/core/streams.h"
#include "platform/core/xml_reader.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"

#include <QStringList>

#include <algorithm>
#include <initializer_list>

namespace hxXLSX {
namespace {
// Must stay above the constants built from it: objects at namespace scope in one source file are
// initialised from top to bottom, and a later definition would be joined while still empty.
const QString OfficeRelationships = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
}
const QString NamespaceMain = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString NamespaceRelationships = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString NamespacePackageRelationships = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString NamespaceContentTypes = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
const QString NamespaceCoreProperties = QStringLiteral("http://schemas.openxmlformats.org/package/2006/metadata/core-properties");

// Belongs to the package namespace and not to the office document one, so it is spelled out
// instead of being built from OfficeRelationships.
const QString RelationshipTypeCoreProperties =
  QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties");
const QString RelationshipTypeOfficeDocument = OfficeRelationships + QStringLiteral("officeDocument");
// The strict variant of the format names its main document relationship under another base
// address, so both types have to be tried to find the workbook.
const QString RelationshipTypeStrictOfficeDocument = QStringLiteral("http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument");
const QString RelationshipTypeWorksheet = OfficeRelationships + QStringLiteral("worksheet");
const QString RelationshipTypeSharedStrings = OfficeRelationships + QStringLiteral("sharedStrings");
const QString RelationshipTypeStyles = OfficeRelationships + QStringLiteral("styles");
const QString RelationshipTypeTheme = OfficeRelationships + QStringLiteral("theme");
const QString RelationshipTypeComments = OfficeRelationships + QStringLiteral("comments");
const QString RelationshipTypeDrawing = OfficeRelationships + QStringLiteral("drawing");
const QString RelationshipTypeHyperlink = OfficeRelationships + QStringLiteral("hyperlink");
const QString RelationshipTypeImage = OfficeRelationships + QStringLiteral("image");
const QString RelationshipTypeExternalLink = OfficeRelationships + QStringLiteral("externalLink");
const QString RelationshipTypeExternalLinkPath = OfficeRelationships + QStringLiteral("externalLinkPath");
const QString RelationshipTypeVmlDrawing = OfficeRelationships + QStringLiteral("vmlDrawing");

const QString ContentTypeWorkbook = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
const QString ContentTypeTemplateWorkbook =
  QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml");
const QString ContentTypeWorksheet = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
const QString ContentTypeSharedStrings =
  QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml");
const QString ContentTypeStyles = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
const QString ContentTypeExternalLink =
  QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.externalLink+xml");
const QString ContentTypeCoreProperties = QStringLiteral("application/vnd.openxmlformats-package.core-properties+xml");
const QString ContentTypeRelationships = QStringLiteral("application/vnd.openxmlformats-package.relationships+xml");
const QString ContentTypeVmlDrawing = QStringLiteral("application/vnd.openxmlformats-officedocument.vmlDrawing");
const QString ContentTypeXml = QStringLiteral("application/xml");
const QString ContentTypeComments = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml");
const QString ContentTypeDrawing = QStringLiteral("application/vnd.openxmlformats-officedocument.drawing+xml");
const QString ContentTypePng = QStringLiteral("image/png");
const QString ContentTypeJpeg = QStringLiteral("image/jpeg");
}  // namespace hxXLSX

namespace {
// a * b / c rounded half away from zero, with a 64-bit intermediate.
qint64 hxMulDivXL(qint64 a, qint64 b, qint64 c)
{
  // The product must fit into 64 bits and c must not be zero.
  const qint64 p = a * b;
  const qint64 q = p / c, r = p % c;
  // The quotient is cut towards zero, so a remainder of at least half the divisor moves it one
  // step away from zero. 50000 * 255 / 100000 gives 127 with remainder 50000; twice that reaches
  // 100000, so the result is 128.
  if (2 * (r < 0 ? -r : r) >= (c < 0 ? -c : c)) return q + ((p < 0) != (c < 0) ? -1 : 1);
  return q;
}

const hxResourceString shxErrorIsNotRegistered{"shxErrorIsNotRegistered", QStringLiteral("The %s is not registered")};

using TTable = std::initializer_list<const char16_t*>;

// Returns the position of the first entry equal to S, or ADefault for an empty or unknown text.
// The case is ignored unless AExact is set.
int Lookup(TTable ATable, const QString& S, int ADefault, bool AExact = false)
{
  if (S.isEmpty()) return ADefault;
  int index = 0;
  for (const char16_t* entry : ATable) {
    // Blank entries never match but are still counted, because they hold the place of values that
    // have no text. In BorderStyleTable "hair" is therefore 1 and not 0.
    const QStringView e(entry);
    if (!e.isEmpty() && e.compare(S, AExact ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0) return index;
    ++index;
  }
  return ADefault;
}

// The reverse of Lookup: an ordinal outside the table gives a null string instead of reading past
// its end, and a blank entry gives an empty one.
QString Entry(TTable ATable, int AIndex)
{
  if (AIndex < 0 || AIndex >= int(ATable.size())) return QString();
  return QString::fromUtf16(ATable.begin()[AIndex]);
}

// The order of entries in this and the following tables is part of their meaning, since positions
// are cast to and from enumeration values or handed out as plain numbers. Inserting or moving an
// entry shifts the ones after it in both directions. An initializer_list is only a view, so
// passing a table by value copies no entries.
const TTable AlignHorzTable{u"general", u"left", u"center", u"right", u"fill", u"justify", u"distributed", u"centerContinuous"};
const TTable AlignVertTable{u"top", u"center", u"bottom", u"justify", u"distributed"};
const TTable BorderSideTable{u"left", u"top", u"right", u"bottom"};
const TTable BorderStyleTable{u"",       u"hair",   u"dotted",           u"dashDotDot",   u"dashDot",
                              u"dashed", u"thin",   u"mediumDashDotDot", u"slantDashDot", u"mediumDashDot",
                              u"mediumDashed", u"medium", u"thick", u"double", u"none"};
// The blank entries at 1 and 9 are written as empty text, and no text is looked up to them.
const TTable CellTypeTable{u"?", u"", u"b", u"e", u"n", u"s", u"str", u"inlineStr", u"d", u""};
const TTable FillStyleTable{u"solid",          u"darkGray",      u"mediumGray",      u"lightGray",   u"gray125",
                            u"gray0625",       u"darkHorizontal", u"darkVertical",   u"darkDown",    u"darkUp",
                            u"darkGrid",       u"darkTrellis",   u"lightHorizontal", u"lightVertical", u"lightDown",
                            u"lightUp",        u"lightTrellis",  u"lightGrid"};
const TTable ShapeTypeTable{u"rect", u"roundRect", u"ellipse"};
// StringToVMLDashStyle returns positions of this table as bare numbers, as do the synonyms in
// StringToPenStyle, so a change here has to be carried over to both.
const TTable PenStyleTable{u"solid", u"dash", u"dot", u"dashDot", u"lgDashDotDot"};
const TTable PrintCellCommentsTable{u"asDisplayed", u"atEnd", u"none"};
const TTable PrintErrorIndicationTable{u"", u"blank", u"dash", u"displayed", u"NA"};
const TTable PageOrientationTable{u"default", u"landscape", u"portrait"};
const TTable PageOrderTable{u"", u"downThenOver", u"overThenDown"};
const TTable CellIsOperatorTable{u"between",  u"equal",           u"greaterThan", u"greaterThanOrEqual",
                                 u"lessThan", u"lessThanOrEqual", u"notBetween",  u"notEqual"};
const TTable ScaleStopValueTypeTable{u"", u"num", u"percent", u"formula", u"percentile"};
const TTable DataBarAxisPositionTable{u"automatic", u"middle", u"none"};
const TTable DataBarDirectionTable{u"context", u"leftToRight", u"rightToLeft"};
const TTable TextAlignmentTable{u"l", u"r", u"ctr"};
const TTable TextVerticalAlignmentTable{u"t", u"b", u"ctr"};
// The blank entries keep the gaps of the enumeration: without them SHA-256 would not be at 12. A
// value that falls into a gap is written as empty text.
const TTable HashAlgorithmTable{u"",   u"MD2", u"MD4", u"MD5", u"SHA-1", u"", u"RIPEMD-128", u"RIPEMD-160",
                                u"",   u"",    u"",    u"",    u"SHA-256", u"SHA-384", u"SHA-512"};
}  // namespace

ThxSpreadSheetDataAlignHorz ThxSpreadSheetXLSXHelper::StringToAlignHorz(const QString& S)
{
  return ThxSpreadSheetDataAlignHorz(Lookup(AlignHorzTable, S, ssahGeneral));
}
QString ThxSpreadSheetXLSXHelper::AlignHorzToString(ThxSpreadSheetDataAlignHorz AValue) { return Entry(AlignHorzTable, AValue); }
ThxSpreadSheetDataAlignVert ThxSpreadSheetXLSXHelper::StringToAlignVert(const QString& S)
{
  return ThxSpreadSheetDataAlignVert(Lookup(AlignVertTable, S, ssavBottom));
}
QString ThxSpreadSheetXLSXHelper::AlignVertToString(ThxSpreadSheetDataAlignVert AValue) { return Entry(AlignVertTable, AValue); }
// Gives -1 for an unknown side, so the result has to be checked before it is used as an index.
int ThxSpreadSheetXLSXHelper::StringToBorderSide(const QString& S) { return Lookup(BorderSideTable, S, -1); }
ThxSpreadSheetCellBorderStyle ThxSpreadSheetXLSXHelper::StringToBorderStyle(const QString& S)
{
  return ThxSpreadSheetCellBorderStyle(Lookup(BorderStyleTable, S, sscbsDefault));
}
QString ThxSpreadSheetXLSXHelper::BorderStyleToString(ThxSpreadSheetCellBorderStyle AValue) { return Entry(BorderStyleTable, AValue); }
ThxSpreadSheetXLSXCellType ThxSpreadSheetXLSXHelper::StringToCellType(const QString& S)
{
  // Tested before the search because Lookup would give an empty text the same default as an
  // unrecognised one, and the two cases have different values.
  if (S.isEmpty()) return sxctUndefined;
  return ThxSpreadSheetXLSXCellType(Lookup(CellTypeTable, S, sxctUnknown));
}
QString ThxSpreadSheetXLSXHelper::CellTypeToString(ThxSpreadSheetXLSXCellType AValue) { return Entry(CellTypeTable, AValue); }
// Reports an unknown name by its result and leaves AStyle as it was, whereas StringToFillStyle
// hides the difference by falling back to solid.
bool ThxSpreadSheetXLSXHelper::TryStringToFillStyle(const QString& S, ThxSpreadSheetCellFillStyle& AStyle)
{
  const int index = Lookup(FillStyleTable, S, -1);
  if (index < 0) return false;
  AStyle = ThxSpreadSheetCellFillStyle(index);
  return true;
}
ThxSpreadSheetCellFillStyle ThxSpreadSheetXLSXHelper::StringToFillStyle(const QString& S)
{
  return ThxSpreadSheetCellFillStyle(Lookup(FillStyleTable, S, sscfsSolid));
}
QString ThxSpreadSheetXLSXHelper::FillStyleToString(ThxSpreadSheetCellFillStyle AValue) { return Entry(FillStyleTable, AValue); }
int ThxSpreadSheetXLSXHelper::StringToShapeType(const QString& S) { return Lookup(ShapeTypeTable, S, 0); }
// The table has one name for each style; the other names are folded onto the nearest of them, so
// "sysDash" and "lgDash" both give 1. Writing the value back would give the table's name and not
// the one read. Unknown names become 0, solid.
int ThxSpreadSheetXLSXHelper::StringToPenStyle(const QString& S)
{
  const int index = Lookup(PenStyleTable, S, -1);
  if (index >= 0) return index;
  if (S.compare(u"lgDash", Qt::CaseInsensitive) == 0 || S.compare(u"sysDash", Qt::CaseInsensitive) == 0) return 1;
  if (S.compare(u"lgDashDot", Qt::CaseInsensitive) == 0 || S.compare(u"sysDashDot", Qt::CaseInsensitive) == 0) return 3;
  if (S.compare(u"sysDashDotDot", Qt::CaseInsensitive) == 0) return 4;
  if (S.compare(u"sysDot", Qt::CaseInsensitive) == 0) return 2;
  return 0;
}
// The default 2 is the position of "none".
int ThxSpreadSheetXLSXHelper::StringToPrintCellComments(const QString& S) { return Lookup(PrintCellCommentsTable, S, 2); }
int ThxSpreadSheetXLSXHelper::StringToPrintErrorIndication(const QString& S) { return Lookup(PrintErrorIndicationTable, S, 0); }
int ThxSpreadSheetXLSXHelper::StringToPageOrientation(const QString& S) { return Lookup(PageOrientationTable, S, 0); }
int ThxSpreadSheetXLSXHelper::StringToPageOrder(const QString& S) { return Lookup(PageOrderTable, S, 0); }
// The default 1 is the position of "equal".
int ThxSpreadSheetXLSXHelper::StringToCellIsOperator(const QString& S) { return Lookup(CellIsOperatorTable, S, 1); }
// The case matters here, unlike in most of the other lookups: "Percent" gives 0, not 2.
int ThxSpreadSheetXLSXHelper::StringToScaleStopValueType(const QString& S) { return Lookup(ScaleStopValueTypeTable, S, 0, true); }
int ThxSpreadSheetXLSXHelper::StringToDataBarAxisPosition(const QString& S) { return Lookup(DataBarAxisPositionTable, S, 0); }
int ThxSpreadSheetXLSXHelper::StringToDataBarDirection(const QString& S) { return Lookup(DataBarDirectionTable, S, 0, true); }
QString ThxSpreadSheetXLSXHelper::CellIsOperatorToString(int AValue) { return Entry(CellIsOperatorTable, AValue); }
QString ThxSpreadSheetXLSXHelper::ScaleStopValueTypeToString(int AValue) { return Entry(ScaleStopValueTypeTable, AValue); }
QString ThxSpreadSheetXLSXHelper::DataBarAxisPositionToString(int AValue) { return Entry(DataBarAxisPositionTable, AValue); }
QString ThxSpreadSheetXLSXHelper::DataBarDirectionToString(int AValue) { return Entry(DataBarDirectionTable, AValue); }
int ThxSpreadSheetXLSXHelper::StringToTextAlignment(const QString& S) { return Lookup(TextAlignmentTable, S, 0); }
int ThxSpreadSheetXLSXHelper::StringToTextVerticalAlignment(const QString& S) { return Lookup(TextVerticalAlignmentTable, S, 0); }
int ThxSpreadSheetXLSXHelper::StringToVMLDashStyle(const QString& S)
{
  // The texts are tested from the longest to the shortest, because each longer one contains a
  // shorter one. "LongDashDot" contains DASHDOT and gives 3; with DASH tested first it would give
  // 1. Texts without any of these words give 0, solid.
  const QString s = S.toUpper();
  if (s.contains(u"DASHDOTDOT")) return 4;
  if (s.contains(u"DASHDOT")) return 3;
  if (s.contains(u"DASH")) return 1;
  if (s.contains(u"DOT")) return 2;
  return 0;
}
ThxHashAlgorithmType ThxSpreadSheetXLSXHelper::StringToHashAlgorithm(const QString& S)
{
  // Algorithm names must match in case as well: "SHA-512" gives 14, "sha-512" gives 0.
  return ThxHashAlgorithmType(Lookup(HashAlgorithmTable, S, 0, true));
}
QString ThxSpreadSheetXLSXHelper::HashAlgorithmToString(ThxHashAlgorithmType AValue) { return Entry(HashAlgorithmTable, int(AValue)); }

// A password-protected package is stored inside an OLE compound file and not as a plain ZIP
// archive, so the OLE container decides.
bool hxXLSXIsEncryptedPackage(hxStream& AStream) { return ThxOLECryptoContainer::IsOurStream(AStream); }

bool hxXLSXIsBinaryWorkbookPart(const QString& AContentType, const QString& ATarget)
{
  // Either sign is enough: the content type of the binary format or a target that ends in .bin.
  return AContentType.contains(u"ms-excel.sheet.binary", Qt::CaseInsensitive) || ATarget.endsWith(u".bin", Qt::CaseInsensitive);
}

bool hxXLSXIsWorkbookContentType(const QString& AContentType)
{
  // The fragments are in lower case and the comparison is exact, so the caller has to lower the
  // text first, as FindWorkbookPart does. Otherwise the usual spelling "macroEnabled" would not be
  // found.
  return AContentType.contains(u"spreadsheetml.sheet.main") || AContentType.contains(u"spreadsheetml.template.main") ||
         AContentType.contains(u"ms-excel.sheet.macroenabled.main") || AContentType.contains(u"ms-excel.template.macroenabled.main");
}

// ---------------------------------------------------------------------------------------------

namespace {
// The text as a case-insensitive comparison sees it: each code point case-folded on its own.
QString RelationshipKey(const QString& AText)
{
  // Folding here is one code point to one code point, so the key has the length of the text and
  // can be written in place. The memory starts uninitialised; each pass of the loop fills the
  // position or positions it consumes.
  QString result(AText.size(), Qt::Uninitialized);
  QChar* out = result.data();
  const QChar* in = AText.constData();
  const qsizetype n = AText.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = in[i].unicode();
    if (c < 0x80) {
      // Plain ASCII letters are folded by adding 32, without the Unicode tables: 'R' (82) becomes
      // 'r' (114).
      out[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
    } else if (QChar::isHighSurrogate(c) && i + 1 < n && in[i + 1].isLowSurrogate()) {
      const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, in[i + 1].unicode()));
      out[i] = QChar(QChar::highSurrogate(folded));
      // Steps over the low surrogate, which has been folded together with its high half. A
      // surrogate without its partner goes through the last branch as a single unit.
      out[++i] = QChar(QChar::lowSurrogate(folded));
    } else {
      out[i] = in[i].toCaseFolded();
    }
  }
  return result;
}
}  // namespace

void ThxXLSXRelationships::Clear()
{
  // The indexes hold plain pointers to the items that FItems owns, so they are emptied before the
  // items are destroyed.
  FByID.clear();
  FByTarget.clear();
  FByType.clear();
  FItems.clear();
}

void ThxXLSXRelationships::IndexFirst(TIndex& AIndex, const QString& AText, const ThxXLSXRelationship* AItem)
{
  // try_emplace leaves an existing key alone, so of several items with the same text the earliest
  // stays the one found. This matters most for types, which many relationships share.
  AIndex.try_emplace(RelationshipKey(AText), AItem);
}

const ThxXLSXRelationship* ThxXLSXRelationships::Lookup(const TIndex& AIndex, const QString& AText)
{
  // The searched text has to be folded in the same way as the stored keys, which makes all lookups
  // ignore case.
  const auto found = AIndex.find(RelationshipKey(AText));
  return found != AIndex.end() ? found->second : nullptr;
}

void ThxXLSXRelationships::AddToIndexes(const ThxXLSXRelationship* AItem)
{
  // The pointers stay valid while the list grows, because each item is allocated on its own and
  // only its owner moves within FItems.
  IndexFirst(FByID, AItem->ID, AItem);
  IndexFirst(FByTarget, AItem->Target, AItem);
  IndexFirst(FByType, AItem->TargetType, AItem);
}

QString ThxXLSXRelationships::AddNew(const QString& ATarget, const QString& AType, const QString& AMode)
{
  auto item = std::make_unique<ThxXLSXRelationship>();
  item->ID = QStringLiteral("rId%1").arg(Count() + 1);
  item->Target = ATarget;
  item->TargetType = AType;
  item->Mode = AMode;
  FItems.push_back(std::move(item));
  // The local pointer is empty after the move, so the item is reached through the list from here
  // on.
  AddToIndexes(FItems.back().get());
  return FItems.back()->ID;
}

void ThxXLSXRelationships::AddOrUpdate(const QString& AID, const QString& ATarget, const QString& AType, const QString& AMode)
{
  // IDs are compared without case, so "RID1" updates an existing "rId1", and the item keeps its
  // first spelling. The ID index therefore needs no change.
  if (const ThxXLSXRelationship* found = Find(AID)) {
    auto* item = const_cast<ThxXLSXRelationship*>(found);
    // Has to be worked out before the fields are overwritten. The mode is left out because no
    // index uses it.
    const bool moved = item->Target != ATarget || item->TargetType != AType;
    item->Target = ATarget;
    item->TargetType = AType;
    item->Mode = AMode;
    if (moved) {
      // Rare (an ID given twice): the target and type indexes are made again in item order.
      FByTarget.clear();
      FByType.clear();
      for (const auto& each : FItems) {
        IndexFirst(FByTarget, each->Target, each.get());
        IndexFirst(FByType, each->TargetType, each.get());
      }
    }
    return;
  }
  FItems.push_back(std::make_unique<ThxXLSXRelationship>(ThxXLSXRelationship{AID, ATarget, AType, AMode}));
  AddToIndexes(FItems.back().get());
}

const ThxXLSXRelationship* ThxXLSXRelationships::Find(const QString& AID) const { return Lookup(FByID, AID); }
const ThxXLSXRelationship* ThxXLSXRelationships::FindByTarget(const QString& ATarget) const
{
  return Lookup(FByTarget, ATarget);
}
const ThxXLSXRelationship* ThxXLSXRelationships::FindByType(const QString& AType) const
{
  return Lookup(FByType, AType);
}

QString ThxXLSXRelationships::GetIdByTarget(const QString& ATarget) const
{
  // The target must have the form the list holds at that moment, so a full package path stops
  // matching once ConvertToRelativePaths has made it relative.
  if (const ThxXLSXRelationship* item = FindByTarget(ATarget)) return item->ID;
  throw EhxSpreadSheetError(shxErrorIsNotRegistered, {ATarget});
}

void ThxXLSXRelationships::ConvertToRelativePaths(const QString& ARootPath)
{
  // An empty root leaves all targets as they are. Otherwise call this once per list: a second pass
  // would take "../drawings/" for folders below the package root and add further steps up.
  if (ARootPath.isEmpty()) return;
  // Each part counts as a folder, so the root path must not include a file name. Skipping empty
  // parts keeps the closing slash from adding a folder.
  const QStringList rootParts = ARootPath.split(u'/', Qt::SkipEmptyParts);
  for (auto& item : FItems) {
    if (item->Mode.compare(u"External", Qt::CaseInsensitive) == 0) continue;
    QString target = item->Target;
    if (target.startsWith(u'/')) target.remove(0, 1);
    QStringList parts = target.split(u'/');
    // A split text has at least one part, so this also works for an empty target.
    const QString fileName = parts.takeLast();
    int common = 0;
    while (common < rootParts.size() && common < parts.size() && rootParts[common] == parts[common]) ++common;
    QString result;
    // One step up for each root folder that is not shared, then down into the target's own
    // folders. From "xl/worksheets/" to "xl/drawings/drawing1.xml" only "xl" is shared, which
    // gives "../drawings/drawing1.xml".
    for (int i = common; i < rootParts.size(); ++i) result += QStringLiteral("../");
    for (int i = common; i < parts.size(); ++i) result += parts[i] + u'/';
    item->Target = result + fileName;
  }
  // IDs and types have not changed, so only the target index is built again.
  FByTarget.clear();
  for (const auto& item : FItems) IndexFirst(FByTarget, item->Target, item.get());
}

// "Relationships" with one "Relationship" each.
int ThxXLSXRelationships::LoadFromStream(hxStream& AStream, const QString& AOwnerFileName)
{
  // Targets are relative to the folder of the part that owns the relationships, not to the folder
  // of the .rels stream. Loading adds to the items already present, and the result is the number
  // of elements passed over for lack of an ID.
  const QString rootPath = ThxXLSXUtils::GetRootPath(AOwnerFileName);
  ThxXmlReader reader(AStream);
  int skipped = 0;
  while (reader.Read()) {
    if (reader.NodeType() != xntElement || reader.Depth() != 1 || reader.LocalName() != u"Relationship") continue;
    // Trimming serves this test only; the ID is stored as it was written, spaces included.
    if (reader.GetAttribute(u"Id").trimmed().isEmpty()) {
      ++skipped;
      continue;
    }
    QString target = reader.GetAttribute(u"Target");
    // Done before the path is resolved, since the path helpers know only the forward slash.
    target.replace(u'\\', u'/');
    const QString mode = reader.GetAttribute(u"TargetMode");
    const QString type = reader.GetAttribute(u"Type");
    const QString id = reader.GetAttribute(u"Id");
    // External targets and hyperlinks may be addresses or places outside the package, so the
    // owner's folder must not be put in front of them.
    if (mode.compare(u"External", Qt::CaseInsensitive) != 0 && type != hxXLSX::RelationshipTypeHyperlink)
      target = ThxXLSXUtils::ResolvePath(rootPath, target);
    else
      target = ThxXLSXUtils::RemoveParentSteps(target);
    AddOrUpdate(id, target, type, mode);
  }
  return skipped;
}

// ---------------------------------------------------------------------------------------------

QString ThxXLSXUtils::GetRelsFileNameForFile(const QString& AFileName)
{
  // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". Without a slash the position is -1 and
  // the folder is empty, so an empty name gives "_rels/.rels", the relationships of the package
  // itself.
  const qsizetype slash = AFileName.lastIndexOf(u'/');
  return AFileName.left(slash + 1) + QStringLiteral("_rels/") + AFileName.mid(slash + 1) + QStringLiteral(".rels");
}

QString ThxXLSXUtils::RelationshipAttribute(const ThxXmlReader& AReader, QStringView ALocalName)
{
  QString value;
  // The customary prefix is tried first; a document may bind another prefix to the namespace, so
  // the loop then accepts the first prefixed attribute with this local name.
  if (AReader.TryGetAttribute(QStringLiteral("r:") + ALocalName.toString(), value)) return value;
  for (int i = 0; i < AReader.AttributeCount(); ++i) {
    const QString& name = AReader.AttributeName(i);
    const qsizetype colon = name.indexOf(u':');
    // An attribute without a prefix is not a relationship attribute: a plain "id" must not be
    // taken for "r:id".
    if (colon <= 0) continue;
    const QStringView prefix = QStringView(name).left(colon);
    // A namespace declaration such as xmlns:id also has a matching part after the colon, but its
    // value is an address.
    if (prefix == u"xmlns" || prefix == u"xml") continue;
    if (QStringView(name).mid(colon + 1) == ALocalName) return AReader.AttributeValue(i);
  }
  return QString();
}

QString ThxXLSXUtils::GetRootPath(const QString& AFileName)
{
  const qsizetype position = std::max(AFileName.lastIndexOf(u'/'), AFileName.lastIndexOf(u':'));
  // The separator is kept, so that ResolvePath can simply append a target. A name without a
  // separator gives an empty root.
  return AFileName.left(position + 1);
}

QString ThxXLSXUtils::RemoveParentSteps(QString APath)
{
  // "folder/../" goes, repeatedly; a "../" with no folder before it stays.
  for (;;) {
    const qsizetype step = APath.indexOf(QStringLiteral("/../"));
    if (step < 0) break;
    const qsizetype folderStart = APath.lastIndexOf(u'/', step - 1) + 1;
    if (QStringView(APath).mid(folderStart, step - folderStart) == u"..") {
      // "../../": nothing to remove before this step; look further on.
      const qsizetype next = APath.indexOf(QStringLiteral("/../"), step + 1);
      if (next < 0) break;
      const qsizetype nextFolderStart = APath.lastIndexOf(u'/', next - 1) + 1;
      if (QStringView(APath).mid(nextFolderStart, next - nextFolderStart) == u"..") break;
      // Reached when the path begins with steps that cannot be removed. In "../../a/../b" the
      // first match follows "..", the next one follows "a", and cutting "a/../" leaves "../../b".
      APath.remove(nextFolderStart, next + 4 - nextFolderStart);
      continue;
    }
    // Removes the folder, the step up and the slash after it: in "xl/worksheets/../drawings/d.xml"
    // the match is at 13 and the folder starts at 3, so 14 characters go and "xl/drawings/d.xml"
    // remains.
    APath.remove(folderStart, step + 4 - folderStart);
  }
  return APath;
}

QString ThxXLSXUtils::ResolvePath(const QString& ARootPath, const QString& ATarget)
{
  // A leading slash means a path from the package root, so ARootPath is ignored and the slash
  // dropped. Otherwise the root must end with its slash: "xl/worksheets/" and "../comments1.xml"
  // give "xl/comments1.xml".
  QString result = ATarget.startsWith(u'/') ? ATarget.mid(1) : ARootPath + ATarget;
  return RemoveParentSteps(result);
}

ThxAlphaColor ThxXLSXUtils::DecodeAlphaColor(const QString& AValue)
{
  QString text = AValue;
  if (text.isEmpty()) return hxAlphaColorNone;
  // Seven or nine characters mean a prefix such as '#' before six or eight digits; the first
  // character goes without being looked at.
  if (text.size() == 7 || text.size() == 9) text.remove(0, 1);
  // Short values are filled with zeros on the right, so "FF" is read as FF0000, red and not blue.
  if (text.size() < 6) text = text.leftJustified(6, u'0');
  if (text.size() != 6 && text.size() != 8) throw EhxConvertError(QStringLiteral("'%1' is not a valid color value").arg(AValue));
  bool ok = false;
  const quint32 value = text.toUInt(&ok, 16);
  if (!ok) throw EhxConvertError(QStringLiteral("'%1' is not a valid color value").arg(AValue));
  // Six digits carry no alpha and become opaque; with eight digits the first two are the alpha.
  return text.size() == 6 ? (0xFF000000u | value) : value;
}

// Cell colours have no transparency: an ARGB value with an alpha byte of 00 ("00000000", what
// many writers put for black) is the opaque colour its RGB bytes name, as every peer shows it.
TColor ThxXLSXUtils::DecodeColor(const QString& AValue)
{
  // Handled here because the "none" value of an alpha colour would otherwise be split into bytes
  // and become a real colour.
  if (AValue.isEmpty()) return clNone;
  const ThxAlphaColor color = DecodeAlphaColor(AValue);
  return hxRGB(int((color >> 16) & 0xFF), int((color >> 8) & 0xFF), int(color & 0xFF));
}

// Full opacity is 100000 in the file and 255 in memory. 50000 gives 127.5, rounded to 128, which
// EncodeColorAlpha writes as 50196; reading that gives 128 again.
int ThxXLSXUtils::DecodeColorAlpha(qint64 AValue) { return int(hxMulDivXL(AValue, 255, 100000)); }
int ThxXLSXUtils::EncodeColorAlpha(int AValue) { return int(hxMulDivXL(AValue, 100000, 255)); }
// A thousand file units are one percent, so 50000 becomes 50.
double ThxXLSXUtils::DecodePercents(qint64 AValue) { return double(AValue) / 1000; }
qint64 ThxXLSXUtils::EncodePercents(double AValue) { return qint64(AValue * 1000); }
// A degree has 60000 units and fractions of a degree are cut: 5400000 gives 90, and a full turn of
// 21600000 gives 0.
int ThxXLSXUtils::DecodePositiveFixedAngle(qint64 AValue) { return int((AValue / 60000) % 360); }
qint64 ThxXLSXUtils::EncodePositiveFixedAngle(int AValue)
{
  int r = AValue % 360;
  // The remainder keeps the sign of a negative angle, while the file form must be positive: -90
  // becomes 270 and is written as 16200000.
  if (r < 0) r += 360;
  return qint64(r) * 60000;
}
TRect ThxXLSXUtils::DecodeSourceRect(const TRect& AValue)
{
  // The inverse of EncodeSourceRect. Rounding on both sides brings small values back unchanged: 10
  // is encoded as 2222, which decodes to 9.999 and so to 10.
  return TRect(int(hxMulDivXL(AValue.Left, 96, 21333)), int(hxMulDivXL(AValue.Top, 96, 21333)), int(hxMulDivXL(AValue.Right, 96, 21333)),
               int(hxMulDivXL(AValue.Bottom, 96, 21333)));
}
TRect ThxXLSXUtils::EncodeSourceRect(const TRect& AValue)
{
  return TRect(int(hxMulDivXL(AValue.Left, 21333, 96)), int(hxMulDivXL(AValue.Top, 21333, 96)), int(hxMulDivXL(AValue.Right, 21333, 96)),
               int(hxMulDivXL(AValue.Bottom, 21333, 96)));
}

// ---------------------------------------------------------------------------------------------

QString ThxXLSXContentTypeIndex::FindWorkbookPart() const
{
  QStringList names;
  // An empty result means that no listed part has a workbook type.
  for (auto it = FItems.constBegin(); it != FItems.constEnd(); ++it)
    if (hxXLSXIsWorkbookContentType(it.value().toLower())) names.append(it.key());
  if (names.isEmpty()) return QString();
  // Sorting makes the choice among several workbook parts independent of the order in which the
  // container lists them.
  names.sort();
  QString result = names.first();
  // Part names in the types stream begin with a slash, while resolved relationship targets do not.
  if (result.startsWith(u'/')) result.remove(0, 1);
  return result;
}

// "Types": only the "Override" elements.
void ThxXLSXContentTypeIndex::LoadFromStream(hxStream& AStream)
{
  // A part whose type comes only from a "Default" entry for its extension gets no item here, so
  // FindWorkbookPart does not consider it.
  ThxXmlReader reader(AStream);
  while (reader.Read())
    if (reader.NodeType() == xntElement && reader.Depth() == 1 && reader.LocalName() == u"Override")
      FItems.insert(reader.GetAttribute(u"PartName"), reader.GetAttribute(u"ContentType"));
}
