/*
 * Writes the pooled strings as one "sst" element, an "si" for each in list order. Plain strings
 * become a single "t"; formatted ones are cut at their run starts into "r" elements, and both
 * paths write text through the same helper. The run builder opens no "si" itself, so its caller
 * must have the element open.
 */
#include "spreadsheet/formats/xlsx/xlsx_shared_strings_writer.h"

#include "platform/core/xml_writer.h"
#include "spreadsheet/formats/xlsx/xlsx_styles_writer.h"
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"

#include <algorithm>

namespace {

// "t": white space at either end is kept by readers only when the element says so.
void WriteSharedStringText(ThxXmlWriter& AWriter, QStringView AText)
{
  const auto space = [](QChar C) { return C == u' ' || C == u'\t' || C == u'\n' || C == u'\r'; };
  AWriter.WriteStartElement(QStringLiteral("t"));
  // The empty check guards front() and back(), which need at least one character; an empty text
  // still gets its "t".
  if (!AText.isEmpty() && (space(AText.front()) || space(AText.back())))
    AWriter.WriteAttributeString(QStringLiteral("xml:space"), QStringLiteral("preserve"));
  AWriter.WriteString(AText);
  AWriter.WriteEndElement();
}

}  // namespace

// The runs of a rich "si": "r" with its "rPr" and "t".
void ThxXLSXWriterFormattedStringBuilder::Write(ThxXmlWriter& AWriter, const ThxSpreadSheetFormattedSharedString& AString)
{
  const QString& text = AString.Value();
  const ThxSpreadSheetFormattedSharedStringRuns& runs = AString.Runs();
  // Offsets are 0-based and AFinish is exclusive. The length is kept from going negative because
  // mid() would then take the rest of the text.
  auto writeText = [&](qsizetype AStart, qsizetype AFinish) {
    WriteSharedStringText(AWriter, QStringView(text).mid(AStart, std::max<qsizetype>(0, AFinish - AStart)));
  };
  // Run starts are 1-based; a start outside the text is clamped to it.
  auto start = [&](int AIndex) { return std::clamp<qsizetype>(runs.Items(AIndex).StartIndex() - 1, 0, text.size()); };
  // For "abcdef" with one run starting at 4, first is 3: "abc" goes out without a font and the
  // loop writes "def". Without runs, first is the whole length and the loop does nothing.
  const qsizetype first = runs.Count() > 0 ? start(0) : text.size();
  if (first > 0) {
    AWriter.WriteStartElement(QStringLiteral("r"));
    writeText(0, first);
    AWriter.WriteEndElement();
  }
  for (int i = 0; i < runs.Count(); ++i) {
    const qsizetype from = start(i);
    // A run ends where the next one starts, the last at the end of the text. Two runs with the
    // same start leave the earlier one an empty "t".
    const qsizetype to = i + 1 < runs.Count() ? std::max(from, start(i + 1)) : text.size();
    AWriter.WriteStartElement(QStringLiteral("r"));
    if (const ThxSpreadSheetFontHandle* font = runs.Items(i).FontHandle())
      ThxXLSXWriterStylesBuilder::WriteFont(AWriter, QStringLiteral("rPr"), font, QStringLiteral("rFont"));
    writeText(from, to);
    AWriter.WriteEndElement();
  }
}

void ThxXLSXWriterSharedStringsBuilder::ExecuteCore(ThxXmlWriter& AWriter)
{
  const auto& strings = Writer()->SharedStrings();
  ThxSpreadSheetCustomFilerProgressHelper* progress = Writer()->ProgressHelper();
  progress->BeginStage(strings.Count());
  AWriter.WriteStartElement(QStringLiteral("sst"));
  AWriter.WriteAttributeString(QStringLiteral("xmlns"), hxXLSX::NamespaceMain);
  AWriter.WriteAttributeInteger(QStringLiteral("count"), strings.Count());
  AWriter.WriteAttributeInteger(QStringLiteral("uniqueCount"), strings.Count());
  // Cells refer to strings by position, so leaving out or reordering an item would shift their
  // indexes.
  for (const ThxSpreadSheetSharedString* item : strings.List()) {
    AWriter.WriteStartElement(QStringLiteral("si"));
    // The cast is unchecked and relies on kind 1 being used for formatted strings alone.
    if (item->Kind() == 1)
      ThxXLSXWriterFormattedStringBuilder::Write(AWriter, *static_cast<const ThxSpreadSheetFormattedSharedString*>(item));
    else
      WriteSharedStringText(AWriter, item->Value());
    AWriter.WriteEndElement();
    progress->NextTask();
  }
  AWriter.WriteEndElement();
  progress->EndStage();
}
