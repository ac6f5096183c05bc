// Comments of a worksheet: the comments part (cell, author and rich text of each comment) and the
// legacy VML drawing that holds each comment box's place, fill, outline, text box and visibility.
// The comments part is read first and makes the comment containers; the VML part then finds each
// one by its cell and completes it.
#pragma once

#include "spreadsheet/formats/xlsx/xlsx_reader.h"
#include "spreadsheet/formats/xlsx/xlsx_writer.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <vector>

class ThxSpreadSheetCommentContainer;
class ThxSpreadSheetContainer;
class ThxSpreadSheetTableItems;
class ThxSpreadSheetTableView;

// The comments part ("comments" with "authors" and "commentList").
class ThxXLSXCommentsReader : public ThxXLSXCustomDocumentReader {
public:
  ThxXLSXCommentsReader(const QString& AFileName, ThxSpreadSheetXLSXReader* AOwner, ThxSpreadSheetTableView* AView);
  ThxSpreadSheetTableView* View() const { return FView; }
  QStringList& Authors() { return FAuthors; }

protected:
  void InitializeHandlers(ThxXMLNodeHandlers& AHandlers) override;

private:
  ThxSpreadSheetTableView* FView;
  QStringList FAuthors;
};

// The VML drawing of the comments: one "v:shape" per comment box.
class ThxXLSXCommentContainersReader : public ThxXLSXCustomDocumentReader {
public:
  ThxXLSXCommentContainersReader(const QString& AFileName, ThxSpreadSheetXLSXReader* AOwner, ThxSpreadSheetTableView* AView);
  ThxSpreadSheetTableView* View() const { return FView; }

protected:
  void InitializeHandlers(ThxXMLNodeHandlers& AHandlers) override;

private:
  ThxSpreadSheetTableView* FView;
};

// VML values the reader and the writer share.
class ThxXLSXVMLHelper {
public:
  // The text up to the first space: "#" and hex digits, "infoBackground" (the system info
  // background), or a colour name ("black", "red", a system colour name); unknown gives black.
  static TColor DecodeColor(QStringView AValue);
  // "" gives 255, "N%" MulDiv(255, N, 100), "Nf" MulDiv(255, N, 65535), else the integer (255 when
  // it is none); clamped to 0..255.
  static int DecodeOpacity(QStringView AValue);
};

// The positions of a sheet's rows or columns, found in order once and then looked up.
class ThxXLSXItemPositions {
public:
  explicit ThxXLSXItemPositions(const ThxSpreadSheetTableItems& AItems) : FItems(AItems) {}
  const ThxSpreadSheetTableItems& Items() const { return FItems; }
  // The item under a sheet position (the last one that starts at or before it) and the distance
  // from its start.
  int IndexAt(qint64 APosition, int& AOffset);

private:
  const ThxSpreadSheetTableItems& FItems;
  std::vector<qint64> FPositions;
};

// "xl/commentsN.xml": the authors, then one "comment" per comment container in the given order.
class ThxXLSXWriterWorksheetTableViewCommentsBuilder : public ThxXLSXWriterCustomXMLBuilder {
public:
  ThxXLSXWriterWorksheetTableViewCommentsBuilder(ThxSpreadSheetXLSXWriter* AOwner, ThxXLSXRelationships* AOwnerRels, const QString& ATargetFileName,
                                                 const std::vector<ThxSpreadSheetCommentContainer*>& AComments);
  QString GetContentRelationship() const override { return hxXLSX::RelationshipTypeComments; }
  QString GetContentType() const override { return hxXLSX::ContentTypeComments; }

protected:
  void ExecuteCore(ThxXmlWriter& AWriter) override;

private:
  std::vector<ThxSpreadSheetCommentContainer*> FComments;
};

// "xl/drawings/vmlDrawingN.vml": the shape layout, the note shape type and one "v:shape" per
// comment.
class ThxXLSXWriterWorksheetTableViewLegacyDrawingBuilder : public ThxXLSXWriterCustomXMLBuilder {
public:
  ThxXLSXWriterWorksheetTableViewLegacyDrawingBuilder(ThxSpreadSheetXLSXWriter* AOwner, ThxXLSXRelationships* AOwnerRels,
                                                      const QString& ATargetFileName, const std::vector<ThxSpreadSheetCommentContainer*>& AComments);
  ~ThxXLSXWriterWorksheetTableViewLegacyDrawingBuilder() override;
  QString GetContentRelationship() const override { return hxXLSX::RelationshipTypeVmlDrawing; }
  // The ".vml" extension has its default content type.
  QString GetContentType() const override { return QString(); }

protected:
  void ExecuteCore(ThxXmlWriter& AWriter) override;
  virtual void WriteComment(ThxXmlWriter& AWriter, ThxSpreadSheetCommentContainer* AComment);

private:
  std::vector<ThxSpreadSheetCommentContainer*> FComments;
  QHash<const ThxSpreadSheetContainer*, int> FIndexes;
  std::unique_ptr<ThxXLSXItemPositions> FColumnPositions, FRowPositions;
  QString FText;  // the value being written, its room kept from one comment to the next
};
