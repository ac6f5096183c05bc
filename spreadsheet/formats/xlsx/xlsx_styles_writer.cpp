/*
 * Writes the workbook's cell styles as one styleSheet element, with static helpers for colours,
 * fonts and number format ids. ExecuteCore first walks the collected cell styles and enters their
 * borders, fills, fonts and custom formats into lists, then writes those lists, and only then the
 * cell formats that refer to them by position. A position in a list is the id in the file, so
 * borders, fills and fonts must not be added or reordered once writing has begun. Differential
 * styles carry their parts inline instead.
 */
#include "spreadsheet/formats/xlsx/xlsx_styles_writer.h"

#include "platform/core/xml_writer.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/column_width_helper.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"

// Asking for the id of a custom format also registers it, so the call has a side effect. Later
// calls for the same format rely on Add returning the same index; otherwise numFmtId would not
// match its numFmt entry. The first custom format gets 164 + 0 = 164, the third 166.
int ThxXLSXWriterStylesBuilder::GetFormatID(ThxSpreadSheetXLSXWriter* AWriter, ThxSpreadSheetFormatHandle* AFormat)
{
  if (!AFormat) return 0;
  if (AWriter->SpreadSheet()->CellStyles().Formats().IsCustom(AFormat)) return AWriter->CustomFormats().Add(AFormat) + 164;
  return AFormat->FormatCodeID();
}

// A colour element ("color", "fgColor", "bgColor").
void ThxXLSXWriterStylesBuilder::WriteColor(ThxXmlWriter& AWriter, const QString& AElementName, TColor AColor)
{
  if (AColor == clNone || AColor == clDefault) return;
  const TColor rgb = hxColorToRGB(AColor);
  AWriter.WriteStartElement(AElementName);
  // The leading ff is full opacity. Each channel is padded to two digits, so red 255, green 0,
  // blue 128 gives ffff0080.
  AWriter.WriteAttributeString(QStringLiteral("rgb"), QStringLiteral("ff%1%2%3")
                                                        .arg(hxGetRValue(rgb), 2, 16, QChar(u'0'))
                                                        .arg(hxGetGValue(rgb), 2, 16, QChar(u'0'))
                                                        .arg(hxGetBValue(rgb), 2, 16, QChar(u'0')));
  AWriter.WriteEndElement();
}

// "font" (styles part) or "rPr" (rich text runs).
void ThxXLSXWriterStylesBuilder::WriteFont(ThxXmlWriter& AWriter, const QString& AElementName, const ThxSpreadSheetFontHandle* AFont,
                                           const QString& AFontNameElement)
{
  auto value = [&](const QString& AName, const QString& AValue) {
    AWriter.WriteStartElement(AName);
    AWriter.WriteAttributeString(QStringLiteral("val"), AValue);
    AWriter.WriteEndElement();
  };
  AWriter.WriteStartElement(AElementName);
  WriteColor(AWriter, QStringLiteral("color"), AFont->Color());
  if (AFont->Script() != fsNone)
    value(QStringLiteral("vertAlign"), AFont->Script() == fsSuperscript ? QStringLiteral("superscript") : QStringLiteral("subscript"));
  value(QStringLiteral("sz"), QString::number(AFont->Size()));
  // The styles part calls this element "name", while a rich text run calls it "rFont", so the
  // caller passes it.
  value(AFontNameElement, AFont->Name());
  value(QStringLiteral("charset"), QString::number(AFont->Charset()));
  // Indexed by the TFontStyle value itself, so the order must follow that enumeration.
  static const char* const StyleElements[] = {"b", "i", "u", "strike"};
  for (const TFontStyle style : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
    if (AFont->Style().Contains(style)) {
      // An empty element is enough: without val the flags mean true and u means a single
      // underline.
      AWriter.WriteStartElement(QString::fromLatin1(StyleElements[style]));
      AWriter.WriteEndElement();
    }
  AWriter.WriteEndElement();
}

// "styleSheet": the whole styles part.
void ThxXLSXWriterStylesBuilder::ExecuteCore(ThxXmlWriter& AWriter)
{
  ThxSpreadSheetXLSXWriter* writer = Writer();
  ThxSpreadSheetCellStyles& pool = SpreadSheet()->CellStyles();
  // A style may lack a border, brush or font; the pool's default stands in. WriteCellStyle makes
  // the same substitution before its index lookup, and the two must stay in step or it would
  // search for a handle never added here.
  auto component = [](auto* AItem, auto* ADefault) { return AItem ? AItem : ADefault; };
  // This pass has to finish before anything is written, since the counts, the progress total and
  // the ids all depend on complete lists.
  for (ThxSpreadSheetCellStyleHandle* style : writer->CellStyles().List()) {
    writer->Borders().Add(component(style->Borders(), pool.Borders().DefaultBorders()));
    writer->Fills().Add(component(style->Brush(), pool.Brushes().DefaultBrush()));
    writer->Fonts().Add(component(style->Font(), pool.Fonts().DefaultFont()));
    ThxSpreadSheetFormatHandle* format = style->DataFormat();
    // Only ids from 164 up need a numFmt entry; readers know the built-in ones by number. A null
    // format yields 0 and stays out.
    if (GetFormatID(writer, format) > 163) FFormats.Add(format);
  }

  AWriter.WriteStartElement(QStringLiteral("styleSheet"));
  AWriter.WriteAttributeString(QStringLiteral("xmlns"), hxXLSX::NamespaceMain);
  ThxSpreadSheetCustomFilerProgressHelper* progress = Writer()->ProgressHelper();
  // The total must match the NextTask calls below; fills are neither counted nor reported.
  progress->BeginStage(writer->CellStyles().Count() + writer->Borders().Count() + FFormats.Count() + writer->Fonts().Count() +
                       writer->ConditionalFormattingStyles().Count());
  // AWriteItem must write exactly one element per call to keep the count attribute true. The calls
  // below follow the child order that the schema of styleSheet fixes.
  auto list = [&](const QString& AName, int ACount, const auto& AWriteItem) {
    AWriter.WriteStartElement(AName);
    AWriter.WriteAttributeInteger(QStringLiteral("count"), ACount);
    for (int i = 0; i < ACount; ++i) AWriteItem(i);
    AWriter.WriteEndElement();
  };
  list(QStringLiteral("numFmts"), FFormats.Count(), [&](int I) {
    WriteNumberFormat(AWriter, FFormats.Items(I));
    progress->NextTask();
  });
  list(QStringLiteral("fonts"), writer->Fonts().Count(), [&](int I) {
    WriteFont(AWriter, QStringLiteral("font"), writer->Fonts().Items(I), QStringLiteral("name"));
    progress->NextTask();
  });
  list(QStringLiteral("fills"), writer->Fills().Count(), [&](int I) { WriteFill(AWriter, writer->Fills().Items(I)); });
  list(QStringLiteral("borders"), writer->Borders().Count(), [&](int I) {
    WriteBorders(AWriter, writer->Borders().Items(I));
    progress->NextTask();
  });
  // The single base format that each xfId points to; its zeros select the first border, fill and
  // font.
  list(QStringLiteral("cellStyleXfs"), 1, [&](int) {
    AWriter.WriteStartElement(QStringLiteral("xf"));
    for (const char* name : {"borderId", "fillId", "fontId", "numFmtId"}) AWriter.WriteAttributeInteger(QString::fromLatin1(name), 0);
    AWriter.WriteEndElement();
  });
  list(QStringLiteral("cellXfs"), writer->CellStyles().Count(), [&](int I) {
    WriteCellStyle(AWriter, writer->CellStyles().Items(I));
    progress->NextTask();
  });
  // The one cell style format is the built-in style "Normal": readers take it as the default style.
  list(QStringLiteral("cellStyles"), 1, [&](int) {
    AWriter.WriteStartElement(QStringLiteral("cellStyle"));
    AWriter.WriteAttributeString(QStringLiteral("name"), QStringLiteral("Normal"));
    AWriter.WriteAttributeInteger(QStringLiteral("xfId"), 0);
    AWriter.WriteAttributeInteger(QStringLiteral("builtinId"), 0);
    AWriter.WriteEndElement();
  });
  // Conditional formatting rules refer to these entries by position, so the list order must be
  // kept.
  list(QStringLiteral("dxfs"), writer->ConditionalFormattingStyles().Count(), [&](int I) {
    WriteDifferentialStyle(AWriter, writer->ConditionalFormattingStyles().Items(I));
    progress->NextTask();
  });
  progress->EndStage();
  AWriter.WriteEndElement();
}

// "numFmt".
void ThxXLSXWriterStylesBuilder::WriteNumberFormat(ThxXmlWriter& AWriter, ThxSpreadSheetFormatHandle* AFormat)
{
  const int id = GetFormatID(Writer(), AFormat);
  // The numFmts list holds only ids above 163, so this return never drops an element counted
  // there.
  if (id < 164) return;
  AWriter.WriteStartElement(QStringLiteral("numFmt"));
  AWriter.WriteAttributeString(QStringLiteral("formatCode"), AFormat->FormatCode());
  AWriter.WriteAttributeInteger(QStringLiteral("numFmtId"), id);
  AWriter.WriteEndElement();
}

// "fill" with its "patternFill".
void ThxXLSXWriterStylesBuilder::WriteFill(ThxXmlWriter& AWriter, const ThxSpreadSheetBrushHandle* ABrush)
{
  // A solid fill with no background colour has nothing to paint and becomes "none"; other patterns
  // keep their name, as their foreground can still show.
  const bool validBackground = ABrush->BackgroundColor() != clNone && ABrush->BackgroundColor() != clDefault;
  AWriter.WriteStartElement(QStringLiteral("fill"));
  AWriter.WriteStartElement(QStringLiteral("patternFill"));
  AWriter.WriteAttributeString(QStringLiteral("patternType"), validBackground || ABrush->Style() != sscfsSolid
                                                                ? ThxSpreadSheetXLSXHelper::FillStyleToString(ABrush->Style())
                                                                : QStringLiteral("none"));
  // The file paints a solid pattern with fgColor, while the brush keeps that colour as its
  // background, hence the switch. A solid yellow brush gets ffffff00 in both elements.
  WriteColor(AWriter, QStringLiteral("fgColor"), ABrush->Style() == sscfsSolid ? ABrush->BackgroundColor() : ABrush->ForegroundColor());
  WriteColor(AWriter, QStringLiteral("bgColor"), ABrush->BackgroundColor());
  AWriter.WriteEndElement();
  AWriter.WriteEndElement();
}

// "border" with its sides.
void ThxXLSXWriterStylesBuilder::WriteBorders(ThxXmlWriter& AWriter, const ThxSpreadSheetBordersHandle* ABorders)
{
  AWriter.WriteStartElement(QStringLiteral("border"));
  // The two flags only choose directions; both lines share the style and colour of the one
  // diagonal element below.
  if (ABorders->DiagonalDown()) AWriter.WriteAttributeString(QStringLiteral("diagonalDown"), QStringLiteral("1"));
  if (ABorders->DiagonalUp()) AWriter.WriteAttributeString(QStringLiteral("diagonalUp"), QStringLiteral("1"));
  // The schema fixes this order, with diagonal after the four sides.
  static const std::pair<const char*, TkxBorder> Sides[] = {{"left", bLeft}, {"right", bRight}, {"top", bTop}, {"bottom", bBottom}};
  for (const auto& [name, side] : Sides) {
    AWriter.WriteStartElement(QString::fromLatin1(name));
    // An automatic side still gets its element, but an empty one.
    if (!ABorders->BorderIsAuto(side)) {
      const QString style = ThxSpreadSheetXLSXHelper::BorderStyleToString(ABorders->BorderStyle(side));
      if (!style.isEmpty()) AWriter.WriteAttributeString(QStringLiteral("style"), style);
      WriteColor(AWriter, QStringLiteral("color"), ABorders->BorderColor(side));
    }
    AWriter.WriteEndElement();
  }
  AWriter.WriteStartElement(QStringLiteral("diagonal"));
  if (ABorders->DiagonalDown() || ABorders->DiagonalUp()) {
    const QString style = ThxSpreadSheetXLSXHelper::BorderStyleToString(ABorders->DiagonalStyle());
    if (!style.isEmpty()) AWriter.WriteAttributeString(QStringLiteral("style"), style);
    WriteColor(AWriter, QStringLiteral("color"), ABorders->DiagonalColor());
  }
  AWriter.WriteEndElement();
  AWriter.WriteEndElement();
}

// "xf" of "cellXfs".
void ThxXLSXWriterStylesBuilder::WriteCellStyle(ThxXmlWriter& AWriter, const ThxSpreadSheetCellStyleHandle* AStyle)
{
  ThxSpreadSheetXLSXWriter* writer = Writer();
  ThxSpreadSheetCellStyles& pool = SpreadSheet()->CellStyles();
  AWriter.WriteStartElement(QStringLiteral("xf"));
  // With each part marked as applied, the values here count rather than those of the base format
  // behind xfId.
  for (const char* name : {"applyAlignment", "applyBorder", "applyFill", "applyNumberFormat", "applyFont", "applyProtection"})
    AWriter.WriteAttributeBoolean(QString::fromLatin1(name), true);
  AWriter.WriteAttributeInteger(QStringLiteral("borderId"), writer->Borders().IndexOf(AStyle->Borders() ? AStyle->Borders() : pool.Borders().DefaultBorders()));
  AWriter.WriteAttributeInteger(QStringLiteral("fillId"), writer->Fills().IndexOf(AStyle->Brush() ? AStyle->Brush() : pool.Brushes().DefaultBrush()));
  AWriter.WriteAttributeInteger(QStringLiteral("fontId"), writer->Fonts().IndexOf(AStyle->Font() ? AStyle->Font() : pool.Fonts().DefaultFont()));
  AWriter.WriteAttributeInteger(QStringLiteral("numFmtId"), GetFormatID(writer, AStyle->DataFormat()));
  AWriter.WriteAttributeInteger(QStringLiteral("xfId"), 0);
  if (AStyle->States().Contains(csQuotePrefix)) AWriter.WriteAttributeBoolean(QStringLiteral("quotePrefix"), true);
  AWriter.WriteStartElement(QStringLiteral("alignment"));
  AWriter.WriteAttributeString(QStringLiteral("horizontal"), ThxSpreadSheetXLSXHelper::AlignHorzToString(AStyle->AlignHorz()));
  AWriter.WriteAttributeString(QStringLiteral("vertical"), ThxSpreadSheetXLSXHelper::AlignVertToString(AStyle->AlignVert()));
  // The model keeps the indent in pixels and the file counts it in steps of spaces; zero is the
  // default and is left out.
  if (AStyle->AlignHorzIndent() != 0)
    AWriter.WriteAttributeInteger(QStringLiteral("indent"), writer->ColumnWidthHelper().PixelsToSpacesNumber(AStyle->AlignHorzIndent()));
  AWriter.WriteAttributeInteger(QStringLiteral("textRotation"), AStyle->Rotation());
  AWriter.WriteAttributeBoolean(QStringLiteral("shrinkToFit"), AStyle->States().Contains(csShrinkToFit));
  AWriter.WriteAttributeBoolean(QStringLiteral("wrapText"), AStyle->States().Contains(csWordWrap));
  AWriter.WriteEndElement();
  AWriter.WriteStartElement(QStringLiteral("protection"));
  AWriter.WriteAttributeBoolean(QStringLiteral("hidden"), AStyle->States().Contains(csHidden));
  AWriter.WriteAttributeBoolean(QStringLiteral("locked"), AStyle->States().Contains(csLocked));
  AWriter.WriteEndElement();
  AWriter.WriteEndElement();
}

// "font" of a "dxf".
void ThxXLSXWriterStylesBuilder::WriteDifferentialFont(ThxXmlWriter& AWriter, const ThxSpreadSheetFontHandle* AFont)
{
  // The comparison is by value. With a default of 11 point black and a rule font of 11 point bold
  // red, only b and color are written. With no default font there is nothing to compare with, so
  // size, face and colour are all passed on.
  const ThxSpreadSheetFontHandle* base = SpreadSheet()->CellStyles().Fonts().DefaultFont();
  auto value = [&](const QString& AName, const QString& AValue) {
    AWriter.WriteStartElement(AName);
    AWriter.WriteAttributeString(QStringLiteral("val"), AValue);
    AWriter.WriteEndElement();
  };
  AWriter.WriteStartElement(QStringLiteral("font"));
  static const char* const StyleElements[] = {"b", "i", "u", "strike"};
  for (const TFontStyle style : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
    if (AFont->Style().Contains(style)) {
      AWriter.WriteStartElement(QString::fromLatin1(StyleElements[style]));
      AWriter.WriteEndElement();
    }
  // WriteColor still drops clNone and clDefault, so an automatic colour adds no element.
  if (!base || AFont->Color() != base->Color()) WriteColor(AWriter, QStringLiteral("color"), AFont->Color());
  if (AFont->Script() != fsNone)
    value(QStringLiteral("vertAlign"), AFont->Script() == fsSuperscript ? QStringLiteral("superscript") : QStringLiteral("subscript"));
  if (!base || AFont->Size() != base->Size()) value(QStringLiteral("sz"), QString::number(AFont->Size()));
  if (!base || AFont->Name() != base->Name()) value(QStringLiteral("name"), AFont->Name());
  AWriter.WriteEndElement();
}

// "dxf" of "dxfs".
void ThxXLSXWriterStylesBuilder::WriteDifferentialStyle(ThxXmlWriter& AWriter, const ThxSpreadSheetCellStyleHandle* AStyle)
{
  // The default style has to exist by now. Parts are compared as handles, not by content: pooling
  // makes an unchanged part the same pointer as in the default style.
  const ThxSpreadSheetCellStyleHandle* base = Writer()->CellStyleDefault();
  AWriter.WriteStartElement(QStringLiteral("dxf"));
  // Font, numFmt, fill, border is the order the schema sets for dxf.
  if (AStyle->Font() != base->Font() && AStyle->Font()) WriteDifferentialFont(AWriter, AStyle->Font());
  if (AStyle->DataFormat() != base->DataFormat() && AStyle->DataFormat()) WriteNumberFormat(AWriter, AStyle->DataFormat());
  if (AStyle->Brush() != base->Brush() && AStyle->Brush()) WriteFill(AWriter, AStyle->Brush());
  if (AStyle->Borders() != base->Borders() && AStyle->Borders()) WriteBorders(AWriter, AStyle->Borders());
  AWriter.WriteEndElement();
}
