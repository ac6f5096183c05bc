// The clipboard formats that carry cells to and from other programs beside the binary and text
// formats of the model: XML Spreadsheet 2003 data (pasted with the paste options) and an HTML
// page of the copied cells (copy only). RegisterClipboardFormats puts them into the clipboard
// framework's order: binary, XML Spreadsheet, text, picture, HTML.
#pragma once

#include "spreadsheet/core/model/clipboard/spreadsheet_clipboard.h"
#include "spreadsheet/formats/text/html_format.h"
#include "spreadsheet/formats/xmlss/xmlss_writer.h"

#include <QByteArray>

// The XML Spreadsheet data under the type Qt gives the Windows format of that name.
inline const char* const hxSpreadSheetXMLSSMimeType = "application/x-qt-windows-mime;value=\"XML Spreadsheet\"";
inline const char* const hxSpreadSheetHTMLMimeType = "text/html";
inline const char* const hxSpreadSheetPictureMimeType = "image/png";
// Pictures with more pixels than this are not pasted.
inline constexpr qint64 hxSpreadSheetMaxClipboardPicturePixels = qint64(64) << 20;
// Clipboard data larger than this is refused.
inline constexpr qsizetype hxSpreadSheetMaxClipboardDocumentSize = qsizetype(256) << 20;

// The "HTML Format" block of the Windows clipboard: the ASCII header with the offsets of the
// document (the whole document counts as the fragment), then the document.
QByteArray hxSpreadSheetHTMLClipboardBlock(const QByteArray& ADocument);

// Writes one area of one sheet; formulas only when every reference stays inside the area.
class ThxSpreadSheetXMLSSClipboardFormatWriter : public ThxSpreadSheetXMLSSWriter {
public:
  using ThxSpreadSheetXMLSSWriter::ThxSpreadSheetXMLSSWriter;

protected:
  bool CanWriteFormula(const ThxSpreadSheetFormula* AFormula) const override;
};

// The page of the copied cells: hidden rows and columns left out, styles inline. Within a copy
// it shows the display values the copy formatted for the text format too. The page is kept in
// one block that becomes the document (Document), not copied into a stream.
class ThxSpreadSheetHTMLClipboardFormatWriter : public ThxSpreadSheetHTMLWriter {
public:
  ThxSpreadSheetHTMLClipboardFormatWriter(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream);
  using ThxSpreadSheetHTMLWriter::Initialize;
  void Initialize(ThxSpreadSheetTableView* AView, const TRect& AArea) override;
  // The page written so far.
  const QByteArray& Document() const { return FDocument; }

protected:
  QString CellDisplayText(const ThxSpreadSheetCell* ACell, ThxSpreadSheetCellDataType* ADataType) override;
  // The cells show the copy's display values.
  bool UsesRowRecords() const override { return false; }
  void WriteBytes(const QByteArray& ABytes) override;

private:
  QByteArray FDocument;
};

// An XML Spreadsheet document read and checked whole when it is taken from the clipboard: its
// original area covers every cell, span and merge it writes, so the paste checks them all before
// anything changes.
class ThxSpreadSheetXMLSSClipboardData : public ThxSpreadSheetCustomClipboardData {
public:
  // Raises a clear error for data that does not read.
  static std::shared_ptr<ThxSpreadSheetXMLSSClipboardData> Create(const QByteArray& ADocument);
  void Paste(ThxSpreadSheetTableView* AView, const TPoint& ADestPoint, ThxSpreadSheetClipboardPasteOptions AOptions) override;

  QByteArray FDocument;
  // The cells (column, row), columns and rows the document holds, relative to its top-left.
  std::vector<TPoint> FCellPositions;
  std::vector<int> FColumns;
  std::vector<int> FRows;
};

class ThxSpreadSheetXMLSSClipboardFormat : public ThxSpreadSheetCustomClipboardFormat {
public:
  static const ThxSpreadSheetXMLSSClipboardFormat& Instance();
  QString GetFormatID() const override { return QString::fromLatin1(hxSpreadSheetXMLSSMimeType); }
  QString GetDescription() const override { return QStringLiteral("XML Spreadsheet"); }
  bool IsPasteOptionsSupported() const override { return true; }
  ThxSpreadSheetClipboardDataRef Build(ThxSpreadSheetTableView* AView, const TRect& AArea, ThxSpreadSheetClipboardCopyMode AMode) const override;
  ThxSpreadSheetClipboardDataRef LoadFromClipboard(const QMimeData* AMimeData, ThxCustomSpreadSheet* ASpreadSheet) const override;
  void SaveToClipboard(QMimeData* AMimeData, const ThxSpreadSheetClipboardDataRef& AData) const override;
};

class ThxSpreadSheetHTMLClipboardData : public ThxSpreadSheetCustomClipboardData {
public:
  // HTML is offered to other programs only.
  [[noreturn]] void Paste(ThxSpreadSheetTableView* AView, const TPoint& ADestPoint, ThxSpreadSheetClipboardPasteOptions AOptions) override;
  QByteArray FDocument;
};

class ThxSpreadSheetHTMLClipboardFormat : public ThxSpreadSheetCustomClipboardFormat {
public:
  static const ThxSpreadSheetHTMLClipboardFormat& Instance();
  QString GetFormatID() const override { return QString::fromLatin1(hxSpreadSheetHTMLMimeType); }
  QString GetDescription() const override { return QStringLiteral("HTML Format"); }
  ThxSpreadSheetClipboardDataRef Build(ThxSpreadSheetTableView* AView, const TRect& AArea, ThxSpreadSheetClipboardCopyMode AMode) const override;
  bool CanLoadFromClipboard(const QMimeData* /*AMimeData*/) const override { return false; }
  ThxSpreadSheetClipboardDataRef LoadFromClipboard(const QMimeData* AMimeData, ThxCustomSpreadSheet* ASpreadSheet) const override;
  void SaveToClipboard(QMimeData* AMimeData, const ThxSpreadSheetClipboardDataRef& AData) const override;
};

// A picture: of the focused drawing object (not a comment) on copy; any PNG picture pastes as a
// picture object at the paste point.
class ThxSpreadSheetImageClipboardFormatData : public ThxSpreadSheetCustomClipboardData {
public:
  void Paste(ThxSpreadSheetTableView* AView, const TPoint& ADestPoint, ThxSpreadSheetClipboardPasteOptions AOptions) override;
  QImage FImage;
};

class ThxSpreadSheetImageClipboardFormat : public ThxSpreadSheetCustomClipboardFormat {
public:
  static const ThxSpreadSheetImageClipboardFormat& Instance();
  QString GetFormatID() const override { return QString::fromLatin1(hxSpreadSheetPictureMimeType); }
  QString GetDescription() const override { return QStringLiteral("Picture"); }
  ThxSpreadSheetClipboardDataRef Build(ThxSpreadSheetTableView* AView, const TRect& AArea, ThxSpreadSheetClipboardCopyMode AMode) const override;
  ThxSpreadSheetClipboardDataRef LoadFromClipboard(const QMimeData* AMimeData, ThxCustomSpreadSheet* ASpreadSheet) const override;
  void SaveToClipboard(QMimeData* AMimeData, const ThxSpreadSheetClipboardDataRef& AData) const override;
};

void RegisterClipboardFormats();
void UnregisterClipboardFormats();
