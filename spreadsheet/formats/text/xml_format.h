// The XML document format: the active sheet in the system's own vocabulary (a CACHE with the
// sheet's title, STYLE records and the table as LINES of LINE elements holding CELL elements),
// with an XSL stylesheet written next to a file so that a browser shows it as an HTML table.
// Write-only.
#pragma once

#include "spreadsheet/formats/text/html_format.h"

// The text as it stands when every character is a plain one (letters, digits, space and
// "!()*+,-./:;_"), else wholly as decimal character references (characters XML cannot carry
// become U+FFFD).
QString hxXMLEncodeText(QStringView AText);
// "rgb(r,g,b)" (system colours resolved; clNone gives white).
QString hxXMLColorToString(TColor AColor);
// "Center", "Right", or "Left" for every other alignment.
QString hxXMLAlignText(ThxSpreadSheetDataAlignHorz AAlign);
// The stylesheet that shows the documents as HTML tables.
QByteArray hxXMLStyleSheetText();

class ThxSpreadSheetXMLWriter : public ThxSpreadSheetHTMLWriter {
public:
  using ThxSpreadSheetHTMLWriter::ThxSpreadSheetHTMLWriter;

  // The stylesheet's file written next to the target file (empty when none was written).
  const QString& StyleSheetFileName() const { return FStyleSheetFileName; }

protected:
  void WriteHeader() override;
  void WriteFooter() override;
  void WriteBeginRow(int ARowNumber, int ARowIndex, ThxSpreadSheetTableRow* ARow) override;
  void WriteEndRow(int ARowNumber, int ARowIndex, ThxSpreadSheetTableRow* ARow) override;
  void WriteCell(int ARowNumber, int AColumnNumber, ThxSpreadSheetCell* ACell, int AColumnIndex, int ARowIndex) override;
  // The rows are this writer's own.
  bool UsesRowRecords() const override { return false; }
  // Floating pictures are not written.
  void WritePicture(ThxSpreadSheetContainer* /*AContainer*/, const TRect& /*ABounds*/) override {}
  void WriteTableStart() override;
  void WriteTableEnd() override;
  void WriteCellStyle(const ThxSpreadSheetCellStyleHandle* /*AStyle*/, const TWriteProc& /*AAppend*/) const override {}
  QString RegisterCellStyle(ThxSpreadSheetCellStyleHandle* AStyle) override;
  // Writes the stylesheet into a free file of that name (or the next free "-n" name); the name used.
  virtual QString WriteStyleSheet(const QString& AFileName);

private:
  QString StyleElement(const ThxSpreadSheetCellStyleHandle* AStyle, const QString& AName) const;

  QString FStyleSheetFileName;
};

// ".xml", "XML Document": no reader, not recognised by content.
class ThxSpreadSheetXMLFormat : public ThxSpreadSheetCustomFormat {
public:
  bool CanReadFromStream(hxStream& /*AStream*/) const override { return false; }
  QString GetDescription() const override { return QStringLiteral("XML Document"); }
  QString GetExt() const override { return QStringLiteral(".xml"); }
  ThxSpreadSheetCustomWriterClass GetWriter() const override;
};
