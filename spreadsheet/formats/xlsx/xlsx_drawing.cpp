/*
 * Turns the drawing part of an xlsx sheet into containers on a table view, and writes such
 * containers back as a drawing part. When reading, an anchor element gets one TContainerHandler;
 * it and its small helper handlers gather names, anchor points, fills, lines, picture and text in
 * its fields, and the container is created from them only at the anchor's end, so the order of
 * child elements hardly matters. When writing, ExecuteCore opens the root and runs one
 * TContainerWriter per container, which adds images and hyperlinks to the part's relationships as
 * it goes. The two halves mirror each other: a change to units, lock names, "editAs" values or the
 * '#' and '=' link forms in one needs the same change in the other.
 */
#include "spreadsheet/formats/xlsx/xlsx_drawing.h"

#include "platform/core/streams.h"
#include "platform/core/xml_writer.h"
#include "spreadsheet/core/io/spreadsheet_format_utilities.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/formats/xlsx/xlsx_theme.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <QBuffer>

#include <algorithm>
#include <cmath>

namespace {
// Given to SkipPartKind for an anchor with nothing the model can hold and no graphic frame. An
// anchor with a frame gets the message below instead, which can name it.
const hxResourceString shxXLSXChartsNotLoaded{"shxXLSXChartsNotLoaded", QStringLiteral("Charts were not loaded")};
const hxResourceString shxXLSXChartNotLoaded{
  "shxXLSXChartNotLoaded", QStringLiteral("The chart \"%s\" on the \"%s\" sheet was not loaded; saving the workbook drops it")};

// Both URIs are only written, on the root element. Reading goes by the prefixes "xdr:" and "a:" in
// element names and does not look at the URIs.
const QString NamespaceDrawing = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing");
const QString NamespaceDrawingMain = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");

// Pixel offsets beyond this are no place on a sheet.
constexpr qint64 MaxPixelOffset = 100000000;

// Empty text, text that is no whole number and a number too big for 64 bits all give false. AValue
// is then 0 and not what it held before, so a caller with a default must put it back.
bool TryInt64(QStringView AText, qint64& AValue)
{
  bool ok = false;
  AValue = AText.trimmed().toLongLong(&ok);
  return ok;
}

// Reads a length in EMU, the file's unit, as pixels, the model's unit. On failure APixels keeps
// its old value.
bool TryPixels(QStringView AText, int& APixels)
{
  qint64 emu = 0;
  if (!TryInt64(AText, emu)) return false;
  const int pixels = hxSpreadSheetEMUToPixels(emu);
  // Widened to 64 bits before abs, since the smallest int has no positive counterpart in int.
  if (std::abs(qint64(pixels)) > MaxPixelOffset) return false;
  APixels = pixels;
  return true;
}

// ADefault counts only when the attribute is absent. One that is present with other text than "1"
// or "true" is false, even if ADefault is true.
bool AttributeBoolean(const ThxXmlReader& AReader, QStringView AName, bool ADefault = false)
{
  QString text;
  if (!AReader.TryGetAttribute(AName, text)) return ADefault;
  text = text.trimmed();
  return text == u"1" || text.compare(u"true", Qt::CaseInsensitive) == 0;
}

// Used for the fill and for the line's brush alike. The source keeps its gradient points as colour
// and offset, the target as offset and colour, hence the swap.
ThxGPBrush ToBrush(const ThxXLSXBrush& ABrush)
{
  ThxGPBrush result;
  result.SetStyle(ABrush.Style);
  result.SetColor(ABrush.Color);
  std::vector<ThxGPGradientPoint> points;
  for (const auto& [color, offset] : ABrush.GradientPoints) points.push_back({float(offset), color});
  result.SetGradientPoints(points);
  result.SetGradientMode(ABrush.GradientMode);
  if (!ABrush.Texture.isNull()) result.SetTexture(ABrush.Texture);
  return result;
}

// One end of an anchor as read. Offset is a shift inside a cell for "from" and "to", the position
// for "xdr:pos" and the size for "xdr:ext".
struct TAnchorPoint {
  // Zero-based column and row. -1 means that no cell was read, and OnEnd sets a cell only when
  // both are 0 or more.
  int X = -1, Y = -1;
  TPoint Offset;
  void Reset() { *this = TAnchorPoint(); }
};

class TContainerHandler;

// The element's name with the drawing's prefix: openpyxl writes the spreadsheet drawing namespace
// as the part's default one, so its elements come without a prefix.
QString DrawingName(const ThxXmlReader& AReader)
{
  // "from" becomes "xdr:from", while "a:blip" and "xdr:from" stay as they are. The tables below
  // can therefore test the prefixed form alone.
  const QString& name = AReader.Name();
  return name.contains(u':') ? name : QStringLiteral("xdr:") + name;
}

// An element whose children belong to the anchor's one table.
class TThroughHandler : public ThxXMLNodeHandler {
public:
  // AParent is the place in the element tree, AOwner the anchor that gets the lookups. Since
  // nested levels share one table, an element is treated alike at whatever depth it is reached, so
  // a new name in that table must not mean different things in different places.
  TThroughHandler(ThxXMLNodeHandler* AParent, TContainerHandler* AOwner) : ThxXMLNodeHandler(AParent), FOwner(AOwner) {}
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override;

private:
  TContainerHandler* FOwner;
};

// One anchor ("xdr:twoCellAnchor", "xdr:oneCellAnchor", "xdr:absoluteAnchor"): the container is
// made at its end.
class TContainerHandler : public ThxXLSXNodeHandler {
public:
  // AOwner is handed to the base as a general document reader and also kept with its own type,
  // because OnEnd needs its View().
  TContainerHandler(ThxXMLNodeHandler* AParent, ThxXLSXDrawingReader* AOwner) : ThxXLSXNodeHandler(AParent, AOwner), FOwner(AOwner) {}

  // Kept as text until OnEnd, as its meaning depends on the anchor type, which only the child
  // elements settle.
  void OnAttributes(ThxXmlReader& AReader) override { FEditMode = AReader.GetAttribute(u"editAs").trimmed(); }

  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override;
  void OnEnd() override;

  // Public because the run handlers, which are separate classes, resolve the colours of their
  // fonts through it.
  ThxXLSXColorContext ColorContext() const
  {
    ThxSpreadSheetXLSXReader* reader = Reader();
    return reader->ColorContext();
  }

  // Marks the whole anchor as unusable, so OnEnd creates nothing for it. The flag also keeps a
  // second bad number in the same anchor from adding a second warning.
  void Invalid()
  {
    if (!FInvalid) DoError(shxErrorInvalidAnchorDefinition, {}, ssmtWarning);
    FInvalid = true;
  }

  // Takes one finished text from "from" or "to". For example, "xdr:col" with "3" inside "from"
  // sets FAnchor1.X to 3, the fourth column. Names other than the four tested are ignored.
  void CellPoint(bool AFirst, const QString& AName, const QString& AText)
  {
    TAnchorPoint& point = AFirst ? FAnchor1 : FAnchor2;
    if (AName == u"xdr:col" || AName == u"xdr:row") {
      qint64 value = 0;
      // The highest index allowed, inclusive. The range is checked on the 64-bit value, so the
      // cast to int below cannot lose digits.
      const int maximum = AName == u"xdr:col" ? hxSpreadSheetMaxColumnIndex : hxSpreadSheetMaxRowIndex;
      if (!TryInt64(AText, value) || value < 0 || value > maximum)
        Invalid();
      else
        (AName == u"xdr:col" ? point.X : point.Y) = int(value);
    } else if (AName == u"xdr:colOff" || AName == u"xdr:rowOff") {
      int pixels = 0;
      if (!TryPixels(AText, pixels))
        Invalid();
      else
        (AName == u"xdr:colOff" ? point.Offset.X : point.Offset.Y) = pixels;
    }
  }

  // Text of the text box.
  void StartParagraph(const ThxXmlReader&)
  {
    // Counts from 1. The break goes in front of the second and later paragraphs, so "a" and "b"
    // give "a\r\nb" with none at the end.
    ++FTextParagraphNumber;
    if (FTextParagraphNumber > 1) FText += QStringLiteral("\r\n");
  }
  // True only while the first paragraph is being read. The text box has a single horizontal
  // alignment, and the first paragraph decides it.
  bool FirstParagraph() const { return FTextParagraphNumber == 1; }
  void SetAlignHorz(const QString& AText) { FTextAlignHorz = TAlignment(ThxSpreadSheetXLSXHelper::StringToTextAlignment(AText)); }
  // Must run in document order, as the run's start comes from the length of the text so far. A
  // null font, from a run without "a:rPr", adds no entry, so its text continues the run before it.
  void AddRun(std::unique_ptr<ThxSpreadSheetFontHandle> AFont, const QString& AText)
  {
    if (AFont) {
      // Runs of one font in a row are one run.
      Ref<ThxSpreadSheetFontHandle> font = Reader()->AddFont(std::move(AFont));
      // Starts count from 1 and are taken before the text is appended: after "Hi " with 3
      // characters the next run starts at 4. Fonts are compared by handle, so runs merge only when
      // AddFont returned the same one.
      if (FTextRuns.Count() == 0 || FTextRuns.Items(FTextRuns.Count() - 1).FontHandle() != font.Get())
        FTextRuns.Add(int(FText.size()) + 1, font.Get());
    }
    FText += AText;
  }

private:
  friend class TThroughHandler;
  void ReadAnchorSize(const ThxXmlReader& AReader, bool APosition);
  void ReadHyperlink(const ThxXmlReader& AReader);
  void ReadPicture(const ThxXmlReader& AReader);
  void ReadBodyProperties(const ThxXmlReader& AReader);
  ThxSpreadSheetContainer* CreateContainer();

  ThxXLSXDrawingReader* FOwner;
  // The first point holds "xdr:from" or "xdr:pos", the second "xdr:to" or "xdr:ext".
  TAnchorPoint FAnchor1, FAnchor2;
  // Worked out from the child elements, not from the name of the anchor element: "from" alone
  // gives one cell, "to" gives two, "pos" gives absolute.
  ThxSpreadSheetContainerAnchorType FAnchorType = catAbsolute;
  QString FEditMode;
  QString FName, FDescription, FTitle;
  bool FVisible = true;
  ThxSpreadSheetContainerRestrictions FRestrictions;
  // Whole degrees with the sign of the file, so from -359 to 359.
  int FRotationAngle = 0;
  bool FFlipHorizontally = false, FFlipVertically = false;
  bool FHasHyperlink = false;
  QString FHyperlinkValue, FHyperlinkTooltip;
  // Keeps an empty tooltip apart from a missing one; only a tooltip that is present is assigned to
  // the hyperlink.
  bool FHasTooltip = false;
  Ref<ThxSpreadSheetSharedImageHandle> FPicture;
  TRect FPictureCropMargins{0, 0, 0, 0};
  // This flag, FTextIsSet and FShapeIsSet can be set together. CreateContainer ranks them:
  // picture, then text box, then plain shape.
  bool FPictureIsSet = false;
  bool FPictureRelativeResize = true;
  bool FShapeIsSet = false;
  // Set for content the model cannot hold. It drops the anchor only if there is no picture in it.
  bool FUnsupported = false;
  bool FChartFrame = false;  // the anchor holds a chart (or another object's) frame
  ThxSpreadSheetShapeType FShapeType = stRect;
  ThxXLSXBrush FShapeBrush;
  // Tells a fill that was read from the initial value of FShapeBrush. It also keeps a theme
  // reference from replacing a fill given on the shape itself.
  bool FShapeBrushIsSet = false;
  ThxXLSXPen FShapePen;
  bool FShapePenIsSet = false;
  QString FText;
  // Start positions in FText, counted from 1, each with its font. Empty when no run had properties
  // of its own, and the text is then stored as plain.
  ThxSpreadSheetFormattedSharedStringRuns FTextRuns;
  bool FTextIsSet = false;
  int FTextParagraphNumber = 0;
  TAlignment FTextAlignHorz = taLeftJustify;
  TVerticalAlignment FTextAlignVert = taAlignTop;
  bool FTextAutoSize = false;
  // Left, top, right and bottom in pixels, in effect when the text body has no "a:bodyPr".
  TRect FTextContentOffsets{10, 5, 10, 5};
  bool FTextWordWrap = true;
  bool FInvalid = false;
};

// "xdr:from", "xdr:to": texts of the cell and offsets.
class TCellPointHandler : public ThxXMLNodeHandler {
public:
  // AFirst says which of the two anchor points the texts below belong to; it is passed on
  // unchanged to CellPoint.
  TCellPointHandler(ThxXMLNodeHandler* AParent, TContainerHandler* AOwner, bool AFirst) : ThxXMLNodeHandler(AParent), FOwner(AOwner), FFirst(AFirst)
  {
  }
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    // The name is completed with its prefix here, because CellPoint compares prefixed names only.
    return new TTextHandler(this, FOwner, FFirst, DrawingName(AReader));
  }

private:
  class TTextHandler : public ThxXMLNodeHandler {
  public:
    TTextHandler(ThxXMLNodeHandler* AParent, TContainerHandler* AOwner, bool AFirst, const QString& AName)
      : ThxXMLNodeHandler(AParent), FOwner(AOwner), FFirst(AFirst), FName(AName)
    {
    }
    void OnText(ThxXmlReader& AReader) override
    {
      // The parser may deliver a text in several pieces, so they are joined. The limit stops the
      // text from growing on; a usable number is far shorter.
      if (FText.size() < 256) FText += AReader.ActualValue();
    }
    // The number is handed over only at the end of the element, when its text is complete.
    void OnEnd() override { FOwner->CellPoint(FFirst, FName, FText); }

  private:
    TContainerHandler* FOwner;
    bool FFirst;
    QString FName, FText;
  };
  TContainerHandler* FOwner;
  bool FFirst;
};

// "a:rPr": the font of a text-box run.
class TDrawingRunFontHandler : public ThxXMLNodeHandler {
public:
  // AFont belongs to the run handler and is filled in place. That is sound because the run gives
  // the font away only at its own end, which comes after the end of "a:rPr".
  TDrawingRunFontHandler(ThxXMLNodeHandler* AParent, const ThxXLSXColorContext& AContext, ThxSpreadSheetFontHandle* AFont)
    : ThxXMLNodeHandler(AParent), FContext(AContext), FFont(AFont)
  {
  }
  void OnAttributes(ThxXmlReader& AReader) override
  {
    // Starts from an empty set and is assigned in any case, so the styles of the font that
    // CreateFont returned do not carry over.
    TFontStyles style;
    if (AttributeBoolean(AReader, u"b")) style.Include(fsBold);
    if (AttributeBoolean(AReader, u"i")) style.Include(fsItalic);
    QString text;
    // The kinds of underline fall together: "sng" and "dbl" both give fsUnderline. The same holds
    // for the strike-out below.
    if (AReader.TryGetAttribute(u"u", text) && !text.isEmpty() && text != u"none" && text != u"0" && text != u"false") style.Include(fsUnderline);
    if (AReader.TryGetAttribute(u"strike", text) && !text.isEmpty() && text != u"noStrike" && text != u"0" && text != u"false")
      style.Include(fsStrikeOut);
    FFont->SetStyle(style);
    int size = 0;
    // Sizes come in hundredths of a point and the fraction is cut: 1100 gives 11, 1050 gives 10.
    // Outside 100 to 400000 the font keeps the size it was created with.
    if (AReader.TryGetAttribute(u"sz", text) && ThxXMLHelper::TryStrToInt(text.trimmed(), size) && size >= 100 && size <= 400000)
      FFont->SetSize(size / 100);
    // The colour for a run without a fill. A colour read from "a:solidFill" replaces it in OnEnd.
    FFont->SetColor(clDefault);
  }
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    const QString& name = AReader.Name();
    if (name == u"a:latin") {
      const QString typeface = AReader.GetAttribute(u"typeface").trimmed();
      // A typeface that begins with '+', such as "+mn-lt", refers to a theme font and is not a
      // font name, so the created font keeps its name.
      if (!typeface.isEmpty() && !typeface.startsWith(u'+')) FFont->SetName(typeface);
      return nullptr;
    }
    if (name == u"a:solidFill") {
      // The colour lies one level deeper, so a plain handler with its own small table takes the
      // fill. The lambdas write to FColor of this handler, which stays open while its child is
      // read.
      auto* fill = new ThxXMLNodeHandler(this);
      fill->Handlers().Add(QStringLiteral("a:srgbClr"), [this](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
        return new ThxXLSXAdvancedColorHandler(AParent, FContext, &FColor);
      });
      for (const QString& element : {QStringLiteral("a:sysClr"), QStringLiteral("a:schemeClr"), QStringLiteral("a:prstClr")})
        fill->Handlers().Add(element, [this](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
          return new ThxXLSXAdvancedColorHandler(AParent, FContext, &FColor);
        });
      return fill;
    }
    return nullptr;
  }
  void OnEnd() override
  {
    // The colour is applied here because the fill is a child, read after OnAttributes has run.
    // hxAlphaColorNone means that no colour was found.
    if (FColor != hxAlphaColorNone) FFont->SetColor(hxAlphaColorToColor(FColor));
  }

private:
  ThxXLSXColorContext FContext;
  ThxSpreadSheetFontHandle* FFont;
  ThxAlphaColor FColor = hxAlphaColorNone;
};

// "a:r" or "a:fld": one run of a paragraph.
class TDrawingRunHandler : public ThxXLSXNodeHandler {
public:
  TDrawingRunHandler(ThxXMLNodeHandler* AParent, ThxXLSXCustomDocumentReader* AOwner, TContainerHandler* AContainer)
    : ThxXLSXNodeHandler(AParent, AOwner), FContainer(AContainer)
  {
  }
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    const QString& name = AReader.Name();
    if (name == u"a:rPr") {
      // The font exists only if the run has "a:rPr". Without one FFont stays null, which AddRun
      // takes as "no change of font".
      FFont = Reader()->CreateFont();
      return new TDrawingRunFontHandler(this, FContainer->ColorContext(), FFont.get());
    }
    if (name == u"a:t") return CreateTextHandler();
    return nullptr;
  }
  // Defined further down, since it needs the complete TRunTextHandler, which in turn calls
  // AppendText of this class.
  ThxXMLNodeHandler* CreateTextHandler();
  // The pieces are decoded once joined, so a sequence split between two of them is still seen
  // whole. The font's ownership goes to the container.
  void OnEnd() override { FContainer->AddRun(std::move(FFont), ThxXMLHelper::DecodeString(FText)); }
  void AppendText(const QString& AText) { FText += AText; }

private:
  TContainerHandler* FContainer;
  std::unique_ptr<ThxSpreadSheetFontHandle> FFont;
  QString FText;
};

// "a:t" of a run: its text goes to the run.
class TRunTextHandler : public ThxXMLNodeHandler {
public:
  TRunTextHandler(ThxXMLNodeHandler* AParent, TDrawingRunHandler* ARun) : ThxXMLNodeHandler(AParent), FRun(ARun) {}
  // Only collects; decoding and the font are left to the run's end.
  void OnText(ThxXmlReader& AReader) override { FRun->AppendText(AReader.ActualValue()); }

private:
  TDrawingRunHandler* FRun;
};

// "a:p": a paragraph of the text box.
class TParagraphHandler : public ThxXLSXNodeHandler {
public:
  TParagraphHandler(ThxXMLNodeHandler* AParent, ThxXLSXCustomDocumentReader* AOwner, TContainerHandler* AContainer)
    : ThxXLSXNodeHandler(AParent, AOwner), FContainer(AContainer)
  {
  }
  // The paragraph is announced before its runs are read, so the line break lands in front of its
  // text.
  void OnAttributes(ThxXmlReader& AReader) override { FContainer->StartParagraph(AReader); }
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    const QString& name = AReader.Name();
    if (name == u"a:pPr") {
      // The alignment of later paragraphs is dropped, as the model has one alignment for the whole
      // box.
      if (FContainer->FirstParagraph()) FContainer->SetAlignHorz(AReader.GetAttribute(u"algn"));
      return nullptr;
    }
    // A field is read like a run, so the text stored with it becomes ordinary text.
    if (name == u"a:r" || name == u"a:fld") return new TDrawingRunHandler(this, Owner(), FContainer);
    return nullptr;
  }

private:
  TContainerHandler* FContainer;
};

ThxXMLNodeHandler* TDrawingRunHandler::CreateTextHandler() { return new TRunTextHandler(this, this); }

// Passes the lookup back to the anchor, which is what makes all the levels under it share one
// table.
ThxXMLNodeHandler* TThroughHandler::CreateHandler(ThxXmlReader& AReader) { return FOwner->CreateHandler(AReader); }

// The table for everything under the anchor. It returns a through handler where the children
// matter too, a handler of its own for fills, lines, points and paragraphs, and nullptr where the
// attributes are all that is needed or the element is not known.
ThxXMLNodeHandler* TContainerHandler::CreateHandler(ThxXmlReader& AReader)
{
  const QString name = DrawingName(AReader);
  if (name == u"xdr:from" || name == u"xdr:to") {
    const bool first = name == u"xdr:from";
    (first ? FAnchor1 : FAnchor2).Reset();
    if (first) {
      // A "to" that was already seen keeps its two-cell type, so the two elements may come in
      // either order.
      if (FAnchorType != catTwoCell) FAnchorType = catOneCell;
    } else
      FAnchorType = catTwoCell;
    return new TCellPointHandler(this, this, first);
  }
  // "xdr:ext" sets the size but leaves the anchor type alone, so after "from" it stays a one-cell
  // anchor. The "a:ext" of a transform is another name and does not come here.
  if (name == u"xdr:pos" || name == u"xdr:ext") {
    ReadAnchorSize(AReader, name == u"xdr:pos");
    return nullptr;
  }
  // A group counts as a shape. It and the shapes inside it are read into the same fields.
  if (name == u"xdr:sp" || name == u"xdr:grpSp") FShapeIsSet = true;
  if (name == u"xdr:pic") FPictureIsSet = true;
  if (name == u"xdr:txBody") FTextIsSet = true;
  // Connectors and alternate content are only noted here; no branch below enters them.
  if (name == u"xdr:graphicFrame" || name == u"xdr:cxnSp" || name == u"mc:AlternateContent") FUnsupported = true;
  // A chart frame: read through for its name.
  if (name == u"xdr:graphicFrame" && !FPictureIsSet && !FShapeIsSet) {
    // Lets OnEnd warn with the chart's name, which is reached through "xdr:nvGraphicFramePr" and
    // "xdr:cNvPr". A frame found after a picture or a shape in the same anchor is not entered.
    FChartFrame = true;
    return new TThroughHandler(this, this);
  }
  if (name == u"xdr:nvGraphicFramePr") return new TThroughHandler(this, this);
  if (name == u"xdr:sp" || name == u"xdr:nvSpPr" || name == u"xdr:spPr" || name == u"xdr:cNvSpPr" || name == u"xdr:nvPicPr" ||
      name == u"xdr:blipFill" || name == u"xdr:grpSp" || name == u"xdr:style" || name == u"xdr:pic" || name == u"xdr:txBody")
    return new TThroughHandler(this, this);
  if (name == u"xdr:cNvPr") {
    FName = AReader.GetAttribute(u"name");
    FDescription = AReader.GetAttribute(u"descr");
    FTitle = AReader.GetAttribute(u"title");
    FVisible = !AttributeBoolean(AReader, u"hidden");
    // The children are needed as well: "a:hlinkClick" sits inside this element.
    return new TThroughHandler(this, this);
  }
  if (name == u"xdr:cNvPicPr") {
    QString text;
    // The presence test comes first because the field starts as true, while AttributeBoolean gives
    // false for a missing attribute.
    if (AReader.TryGetAttribute(u"preferRelativeResize", text)) FPictureRelativeResize = AttributeBoolean(AReader, u"preferRelativeResize");
    return new TThroughHandler(this, this);
  }
  if (name == u"a:picLocks" || name == u"a:spLocks") {
    // The same pairs stand in WriteLocks, so a new lock has to be added in both places.
    const std::pair<const char16_t*, ThxSpreadSheetContainerRestriction> locks[] = {
      {u"noCrop", crNoCrop}, {u"noMove", crNoMove}, {u"noResize", crNoResize}, {u"noRot", crNoRotation},
      {u"noChangeAspect", crNoChangeAspectUsingCornerHandles}};
    // A lock is cleared as well as set, so the result depends on this element alone and a missing
    // attribute means unlocked.
    for (const auto& [attribute, restriction] : locks) {
      if (AttributeBoolean(AReader, QStringView(attribute)))
        FRestrictions.Include(restriction);
      else
        FRestrictions.Exclude(restriction);
    }
    return nullptr;
  }
  if (name == u"a:xfrm") {
    // Angles come in 60000ths of a degree: 5400000 gives 90 and -5400000 gives -90, since % keeps
    // the sign. Parts of a degree are cut, and a missing or unreadable angle is 0.
    qint64 rotation = 0;
    if (!TryInt64(AReader.GetAttribute(u"rot"), rotation)) rotation = 0;
    FRotationAngle = int((rotation / 60000) % 360);
    FFlipHorizontally = AttributeBoolean(AReader, u"flipH");
    FFlipVertically = AttributeBoolean(AReader, u"flipV");
    return nullptr;
  }
  if (name == u"a:prstGeom") {
    FShapeType = ThxSpreadSheetShapeType(ThxSpreadSheetXLSXHelper::StringToShapeType(AReader.GetAttribute(u"prst")));
    return nullptr;
  }
  // The image of a picture. The "a:blip" of a texture fill goes to the brush handler instead,
  // which takes over from "a:blipFill" down.
  if (name == u"a:blip") {
    ReadPicture(AReader);
    return nullptr;
  }
  if (name == u"a:srcRect") {
    // A missing or unreadable side is 0. The clamp makes the 64-bit value fit int; 100000 is the
    // whole width or height, so the limit is a hundred times that.
    auto side = [&](QStringView AName) {
      qint64 value = 0;
      return TryInt64(AReader.GetAttribute(AName), value) ? int(std::clamp<qint64>(value, -10000000, 10000000)) : 0;
    };
    FPictureCropMargins = ThxXLSXUtils::DecodeSourceRect(TRect(side(u"l"), side(u"t"), side(u"r"), side(u"b")));
    return nullptr;
  }
  if (name == u"a:solidFill" || name == u"a:gradFill" || name == u"a:pattFill" || name == u"a:blipFill" || name == u"a:noFill") {
    // A fill on the shape itself wins over the theme's in either order: it overwrites a reference
    // read before it, and the flag blocks one read after it. "a:noFill" counts as a fill too.
    FShapeBrushIsSet = true;
    // Starts from a fresh brush so that nothing of a theme brush copied earlier remains. The
    // handler then writes straight into this field.
    FShapeBrush = ThxXLSXBrush();
    return hxXLSXCreateBrushHandler(this, AReader, ColorContext(), &FShapeBrush, Owner());
  }
  if (name == u"a:ln") {
    // The same rule as for the fill: the line's own settings win over "a:lnRef" whichever comes
    // first.
    FShapePenIsSet = true;
    FShapePen = ThxXLSXPen();
    return hxXLSXCreatePenHandler(this, ColorContext(), &FShapePen, Owner());
  }
  if (name == u"a:fillRef" || name == u"a:lnRef") {
    // The index counts from 1, and 0 or a missing one means no reference. For example, idx 2 asks
    // the theme for the brush or pen at position 1.
    const int index = AReader.GetAttributeAsInteger(u"idx", 0);
    const ThxXLSXReaderThemeData& theme = Reader()->ThemeData();
    if (name == u"a:fillRef" && !FShapeBrushIsSet) {
      if (const ThxXLSXBrush* brush = index > 0 ? theme.TryGetBrush(index - 1) : nullptr) {
        FShapeBrush = *brush;
        FShapeBrushIsSet = true;
      }
    } else if (name == u"a:lnRef" && !FShapePenIsSet) {
      if (const ThxXLSXPen* pen = index > 0 ? theme.TryGetPen(index - 1) : nullptr) {
        FShapePen = *pen;
        FShapePenIsSet = true;
      }
    }
    return nullptr;
  }
  if (name == u"a:hlinkClick") {
    ReadHyperlink(AReader);
    return nullptr;
  }
  if (name == u"a:bodyPr") {
    ReadBodyProperties(AReader);
    // Entered because "a:spAutoFit" is a child of the body properties.
    return new TThroughHandler(this, this);
  }
  if (name == u"a:spAutoFit") {
    FTextAutoSize = true;
    return nullptr;
  }
  if (name == u"a:p") return new TParagraphHandler(this, Owner(), this);
  return nullptr;
}

// Reads "x" and "y" of a position or "cx" and "cy" of a size. Unlike a bad cell index, a bad
// number here costs only a warning: the object is kept with 0, 0.
void TContainerHandler::ReadAnchorSize(const ThxXmlReader& AReader, bool APosition)
{
  TAnchorPoint& point = APosition ? FAnchor1 : FAnchor2;
  point.Reset();
  if (APosition) FAnchorType = catAbsolute;
  int x = 0, y = 0;
  if (!TryPixels(AReader.GetAttribute(APosition ? u"x" : u"cx"), x) || !TryPixels(AReader.GetAttribute(APosition ? u"y" : u"cy"), y)) {
    DoError(shxErrorInvalidAnchorDefinition, {}, ssmtWarning);
    // Both are cleared because x may already be filled when y fails, and half a point must not be
    // used.
    x = y = 0;
  }
  point.Offset = TPoint(x, y);
}

// An id without a relationship still leaves a hyperlink on the object, with no value.
void TContainerHandler::ReadHyperlink(const ThxXmlReader& AReader)
{
  const ThxXLSXRelationship* relationship = Owner()->Rels().Find(ThxXLSXUtils::RelationshipAttribute(AReader, u"id"));
  FHasHyperlink = true;
  FHasTooltip = AReader.TryGetAttribute(u"tooltip", FHyperlinkTooltip);
  if (relationship) {
    FHyperlinkValue = relationship->Target;
    // A place in the workbook is marked with '#' in the file and with '=' in the model:
    // "#Sheet1!A1" becomes "=Sheet1!A1". WriteNonVisualProperties turns it back.
    if (FHyperlinkValue.startsWith(u'#')) FHyperlinkValue[0] = u'=';
  }
}

// When the relationship or the image is missing, a warning is given and FPicture stays null. The
// container is still created, with its place and name but no image.
void TContainerHandler::ReadPicture(const ThxXmlReader& AReader)
{
  const QString id = ThxXLSXUtils::RelationshipAttribute(AReader, u"embed");
  const ThxXLSXRelationship* relationship = Owner()->Rels().Find(id);
  if (!relationship) {
    DoError(shxErrorPictureCannotBeFound, {Owner()->FileName() + u':' + id}, ssmtWarning);
    return;
  }
  FPicture = Reader()->EmbeddedImage(relationship->Target);
  if (!FPicture) DoError(shxErrorPictureCannotBeFound, {Owner()->FileName() + u':' + relationship->Target}, ssmtWarning);
}

void TContainerHandler::ReadBodyProperties(const ThxXmlReader& AReader)
{
  FTextAlignVert = TVerticalAlignment(ThxSpreadSheetXLSXHelper::StringToTextVerticalAlignment(AReader.GetAttribute(u"anchor")));
  // ADefault is in EMU and stands in for a missing or unreadable attribute. It is put back after a
  // failure because TryInt64 has set value to 0 by then.
  auto inset = [&](QStringView AName, qint64 ADefault) {
    qint64 value = ADefault;
    QString text;
    if (AReader.TryGetAttribute(AName, text) && !TryInt64(text, value)) value = ADefault;
    // A negative inset becomes 0 and a huge one 10000 pixels.
    return std::clamp(hxSpreadSheetEMUToPixels(value), 0, 10000);
  };
  FTextContentOffsets = TRect(inset(u"lIns", 91440), inset(u"tIns", 45720), inset(u"rIns", 91440), inset(u"bIns", 45720));
  FTextWordWrap = AReader.GetAttribute(u"wrap") == u"square";
}

// The order of the tests is the ranking. All three types must be shape containers, as OnEnd casts
// the result to that type without a check.
ThxSpreadSheetContainer* TContainerHandler::CreateContainer()
{
  ThxSpreadSheetContainers& containers = FOwner->View()->Containers();
  if (FPictureIsSet) return containers.Add<ThxSpreadSheetPictureContainer>();
  if (FTextIsSet) return containers.Add<ThxSpreadSheetTextBoxContainer>();
  return containers.Add<ThxSpreadSheetShapeContainer>();
}

// Creates the object once everything under the anchor is known. Anchors that yield nothing leave
// before CreateContainer, so no half-built container gets into the view.
void TContainerHandler::OnEnd()
{
  if (FInvalid) return;
  if ((FUnsupported && !FPictureIsSet) || (!FShapeIsSet && !FPictureIsSet)) {
    // A chart, a connector or anything else the model cannot hold: no object, not even an empty
    // one that the next save would write over the cells. A chart is named, with its sheet.
    if (FChartFrame)
      DoError(shxXLSXChartNotLoaded, {FName, FOwner->View()->Caption()}, ssmtWarning);
    else
      Reader()->SkipPartKind(shxXLSXChartsNotLoaded);
    return;
  }
  ThxSpreadSheetTableView* view = FOwner->View();
  auto* container = static_cast<ThxSpreadSheetShapeContainer*>(CreateContainer());
  container->BeginUpdate();
  // Closes the update on leaving the function, also when a setter throws. A destructor is noexcept
  // unless told otherwise, so without noexcept(false) an exception from EndUpdate would end the
  // program.
  struct TEnd {
    ThxSpreadSheetContainer* C;
    ~TEnd() noexcept(false) { C->EndUpdate(); }
  } end{container};
  container->SetAnchorType(FAnchorType);
  for (int i = 0; i < 2; ++i) {
    const TAnchorPoint& source = i == 0 ? FAnchor1 : FAnchor2;
    ThxSpreadSheetContainerAnchorPoint& target = i == 0 ? container->AnchorPoint1() : container->AnchorPoint2();
    // CreateCell takes the row first, hence Y before X. The second point of a one-cell anchor has
    // no cell: its offset, set below, is the size.
    if (source.X >= 0 && source.Y >= 0) target.SetCell(view->CreateCell(source.Y, source.X));
    target.SetOffset(source.Offset);
  }
  // A missing mode counts as "twoCell". That mode ties both points to their cells, "oneCell" only
  // the first, "absolute" neither. WriteAnchor derives "editAs" from the same two flags.
  if (FAnchorType != catAbsolute) {
    const QString mode = FEditMode.toLower();
    container->AnchorPoint1().SetFixedToCell(mode.isEmpty() || mode == u"onecell" || mode == u"twocell");
    container->AnchorPoint2().SetFixedToCell(mode.isEmpty() || mode == u"twocell");
  }
  container->SetDescription(FDescription);
  container->SetTitle(FTitle);
  container->SetName(FName);
  container->SetVisible(FVisible);
  container->SetRestrictions(FRestrictions);
  container->Transform().SetFlipHorizontally(FFlipHorizontally);
  container->Transform().SetFlipVertically(FFlipVertically);
  container->Transform().SetRotationAngle(FRotationAngle);
  if (FHasHyperlink) {
    // The rectangle of -1s names no cells, since this hyperlink belongs to the container.
    ThxSpreadSheetHyperlink* hyperlink = view->Hyperlinks().Add(TRect(-1, -1, -1, -1));
    if (FHasTooltip) hyperlink->SetScreenTip(FHyperlinkTooltip);
    container->SetHyperlink(hyperlink);
    Reader()->AddHyperlinkValue(hyperlink, FHyperlinkValue);
  }
  ThxSpreadSheetShape& shape = container->Shape();
  shape.SetShapeType(FShapeType);
  if (FShapeBrushIsSet) {
    // A shape without a fill and without a usable reference skips both branches and keeps the
    // brush it was created with.
    shape.Brush().Assign(ToBrush(FShapeBrush));
  } else if (dynamic_cast<ThxSpreadSheetPictureContainer*>(container)) {
    // A picture without a fill of its own (no fill, no fill reference) shows the cells through
    // its transparent parts (as "a:noFill" reads).
    shape.Brush().SetStyle(gpbsClear);
    shape.Brush().SetColor(0);
  }
  if (FShapePenIsSet) {
    ThxGPPen pen;
    // The width is brought into 0 to 1000 pixels before it is narrowed to float.
    pen.SetWidth(float(std::clamp(FShapePen.Width, 0.0, 1000.0)));
    pen.SetStyle(FShapePen.Style);
    pen.Brush().Assign(ToBrush(FShapePen.Brush));
    shape.Pen().Assign(pen);
  } else if (dynamic_cast<ThxSpreadSheetPictureContainer*>(container)) {
    // A picture without a line of its own (no "a:ln", no line reference) has no outline.
    // (as "a:ln" with "a:noFill" reads, so a saved copy reads back the same).
    shape.Pen().Brush().SetStyle(gpbsClear);
    shape.Pen().Brush().SetColor(0);
  }
  if (auto* picture = dynamic_cast<ThxSpreadSheetPictureContainer*>(container)) {
    picture->SetRelativeResize(FPictureRelativeResize);
    picture->Picture().SetCropMargins(FPictureCropMargins);
    if (FPicture) picture->Picture().SetImageHandle(FPicture.Get());
  } else if (auto* textBox = dynamic_cast<ThxSpreadSheetTextBoxContainer*>(container)) {
    ThxSpreadSheetTextBox& box = textBox->TextBox();
    box.SetAutoSize(FTextAutoSize);
    box.SetAlignHorz(FTextAlignHorz);
    box.SetAlignVert(FTextAlignVert);
    box.SetContentOffsets(FTextContentOffsets);
    box.SetWordWrap(FTextWordWrap);
    // Without runs a null pointer is passed instead of an empty list.
    box.SetText(Reader()->AddFormattedSharedString(FText, FTextRuns.Count() > 0 ? &FTextRuns : nullptr).Get());
    // The box's own font follows the first run. WriteTextBody uses it for text in front of the
    // first run and for a text without runs.
    if (FTextRuns.Count() > 0)
      if (const ThxSpreadSheetFontHandle* font = FTextRuns.Items(0).FontHandle()) box.SetFont(*font);
  }
}

// --- Writing ---

QString Hex(ThxAlphaColor AColor) { return QStringLiteral("%1").arg(AColor & 0xFFFFFF, 6, 16, QLatin1Char('0')).toLower(); }

// The top byte of the colour is its opacity, the lower three are red, green and blue. 0xFFFF0000
// is written as "ff0000" with no alpha element.
void WriteColor(ThxXmlWriter& AWriter, ThxAlphaColor AColor)
{
  AWriter.WriteStartElement(QStringLiteral("a:srgbClr"));
  AWriter.WriteAttributeString(QStringLiteral("val"), Hex(AColor));
  const int alpha = int((AColor >> 24) & 0xFF);
  if (alpha != 255) {
    AWriter.WriteStartElement(QStringLiteral("a:alpha"));
    // Opacity goes out in 100000ths: 128 of 255 gives 50196. Full opacity is what readers assume,
    // so it is not written.
    AWriter.WriteAttributeInteger(QStringLiteral("val"), std::lround(alpha * 100000.0 / 255));
    AWriter.WriteEndElement();
  }
  AWriter.WriteEndElement();
}

// The attribute names are parameters because a position uses "x" and "y" and a size "cx" and "cy".
void WriteEMUPoint(ThxXmlWriter& AWriter, const QString& AElement, const QString& AX, const QString& AY, const TPoint& APoint)
{
  AWriter.WriteStartElement(AElement);
  AWriter.WriteAttributeInteger(AX, hxSpreadSheetPixelsToEMU(APoint.X));
  AWriter.WriteAttributeInteger(AY, hxSpreadSheetPixelsToEMU(APoint.Y));
  AWriter.WriteEndElement();
}

// One container: the anchor, its content, its end.
class TContainerWriter {
public:
  // AIndex is the container's place in the sheet's list, not in the list being written; the
  // element id is made from it.
  TContainerWriter(ThxXLSXWriterWorksheetContainersBuilder* ABuilder, ThxSpreadSheetXLSXWriter* AWriter, ThxSpreadSheetContainer* AContainer,
                   int AIndex)
    : FBuilder(ABuilder), FWriter(AWriter), FContainer(AContainer), FIndex(AIndex)
  {
  }

  // WriteAnchor leaves the anchor element open, and the last WriteEndElement here closes it. The
  // client data has to follow the object inside the anchor.
  void Write(ThxXmlWriter& AWriter)
  {
    WriteAnchor(AWriter);
    // Pictures are tested first, because a picture container is a shape container too and would
    // otherwise be written as a plain shape.
    if (auto* picture = dynamic_cast<ThxSpreadSheetPictureContainer*>(FContainer))
      WritePicture(AWriter, *picture);
    else if (auto* shape = dynamic_cast<ThxSpreadSheetShapeContainer*>(FContainer))
      WriteShape(AWriter, *shape);
    AWriter.WriteStartElement(QStringLiteral("xdr:clientData"));
    AWriter.WriteEndElement();
    AWriter.WriteEndElement();
  }

private:
  // A point without a cell is written as column 0, row 0 with its offset. The format fixes the
  // order of the four elements.
  void WriteCellPoint(ThxXmlWriter& AWriter, const QString& AElement, const ThxSpreadSheetContainerAnchorPoint& APoint)
  {
    const ThxSpreadSheetCell* cell = APoint.Cell();
    AWriter.WriteStartElement(AElement);
    AWriter.WriteElementString(QStringLiteral("xdr:col"), QString::number(cell ? cell->ColumnIndex() : 0));
    AWriter.WriteElementString(QStringLiteral("xdr:colOff"), QString::number(hxSpreadSheetPixelsToEMU(APoint.Offset().X)));
    AWriter.WriteElementString(QStringLiteral("xdr:row"), QString::number(cell ? cell->RowIndex() : 0));
    AWriter.WriteElementString(QStringLiteral("xdr:rowOff"), QString::number(hxSpreadSheetPixelsToEMU(APoint.Offset().Y)));
    AWriter.WriteEndElement();
  }

  // Starts the anchor element and does not end it, so that the caller can put the object inside.
  void WriteAnchor(ThxXmlWriter& AWriter)
  {
    const ThxSpreadSheetContainerAnchorPoint& point1 = FContainer->AnchorPoint1();
    const ThxSpreadSheetContainerAnchorPoint& point2 = FContainer->AnchorPoint2();
    switch (FContainer->AnchorType()) {
      case catOneCell:
        AWriter.WriteStartElement(QStringLiteral("xdr:oneCellAnchor"));
        WriteCellPoint(AWriter, QStringLiteral("xdr:from"), point1);
        // With one cell the second point has no place of its own; its offset carries the width and
        // height.
        WriteEMUPoint(AWriter, QStringLiteral("xdr:ext"), QStringLiteral("cx"), QStringLiteral("cy"), point2.Offset());
        break;
      case catTwoCell:
        AWriter.WriteStartElement(QStringLiteral("xdr:twoCellAnchor"));
        // The reverse of the flags set in OnEnd: a free first point gives "absolute", two fixed
        // points "twoCell", only the first fixed "oneCell".
        AWriter.WriteAttributeString(QStringLiteral("editAs"), !point1.FixedToCell()  ? QStringLiteral("absolute")
                                                               : point2.FixedToCell() ? QStringLiteral("twoCell")
                                                                                      : QStringLiteral("oneCell"));
        WriteCellPoint(AWriter, QStringLiteral("xdr:from"), point1);
        WriteCellPoint(AWriter, QStringLiteral("xdr:to"), point2);
        break;
      default:
        AWriter.WriteStartElement(QStringLiteral("xdr:absoluteAnchor"));
        WriteEMUPoint(AWriter, QStringLiteral("xdr:pos"), QStringLiteral("x"), QStringLiteral("y"), point1.Offset());
        WriteEMUPoint(AWriter, QStringLiteral("xdr:ext"), QStringLiteral("cx"), QStringLiteral("cy"), point2.Offset());
        break;
    }
  }

  void WriteNonVisualProperties(ThxXmlWriter& AWriter)
  {
    AWriter.WriteStartElement(QStringLiteral("xdr:cNvPr"));
    // Ids start at 1, so the first container of the sheet gets 1.
    AWriter.WriteAttributeInteger(QStringLiteral("id"), FIndex + 1);
    AWriter.WriteAttributeString(QStringLiteral("name"), FContainer->Name());
    // Optional properties are written only when they differ from what the reader assumes without
    // them: empty texts and a visible object.
    if (!FContainer->Description().isEmpty()) AWriter.WriteAttributeString(QStringLiteral("descr"), FContainer->Description());
    if (!FContainer->Title().isEmpty()) AWriter.WriteAttributeString(QStringLiteral("title"), FContainer->Title());
    if (!FContainer->Visible()) AWriter.WriteAttributeString(QStringLiteral("hidden"), QStringLiteral("1"));
    if (const ThxSpreadSheetHyperlink* link = FContainer->Hyperlink()) {
      QString target = link->Value();
      const bool reference = link->ValueType() == hvtReference;
      // Turns "=Sheet1!A1" back into "#Sheet1!A1". Other targets stay as they are and are marked
      // as external in the relationship.
      if (reference && target.startsWith(u'=')) target[0] = u'#';
      AWriter.WriteStartElement(QStringLiteral("a:hlinkClick"));
      // The prefix is declared on the spot because the root element declares only "xdr" and "a".
      AWriter.WriteAttributeString(QStringLiteral("xmlns:r"), hxXLSX::NamespaceRelationships);
      // Tests whether a tip was assigned, not whether it has text, so an empty tip survives saving
      // and loading.
      if (link->AssignedValues().Contains(havScreenTip)) AWriter.WriteAttributeString(QStringLiteral("tooltip"), link->ScreenTip());
      AWriter.WriteAttributeString(QStringLiteral("r:id"), FBuilder->PartRels().AddNew(target, hxXLSX::RelationshipTypeHyperlink,
                                                                                        reference ? QString() : QStringLiteral("External")));
      AWriter.WriteEndElement();
    }
    AWriter.WriteEndElement();
  }

  void WriteLocks(ThxXmlWriter& AWriter, const QString& AElement)
  {
    AWriter.WriteStartElement(AElement);
    const std::pair<const char*, ThxSpreadSheetContainerRestriction> locks[] = {
      {"noCrop", crNoCrop}, {"noMove", crNoMove}, {"noResize", crNoResize}, {"noRot", crNoRotation},
      {"noChangeAspect", crNoChangeAspectUsingCornerHandles}};
    // Only locks that are on are written. The element itself is written even without attributes,
    // and the reader takes a missing attribute as unlocked.
    for (const auto& [attribute, restriction] : locks)
      if (FContainer->Restrictions().Contains(restriction)) AWriter.WriteAttributeString(QString::fromLatin1(attribute), QStringLiteral("1"));
    AWriter.WriteEndElement();
  }

  // Writes one fill element, for a shape's area or inside "a:ln" for its line. The branches return
  // early, so what is left at the end is taken as a texture.
  void WriteBrush(ThxXmlWriter& AWriter, const ThxGPBrush& ABrush)
  {
    // A texture without an image is treated as no fill, as there would be nothing to embed.
    if (ABrush.Style() == gpbsClear || (ABrush.Style() == gpbsTexture && ABrush.Texture().isNull())) {
      AWriter.WriteStartElement(QStringLiteral("a:noFill"));
      AWriter.WriteEndElement();
      return;
    }
    if (ABrush.Style() == gpbsSolid) {
      AWriter.WriteStartElement(QStringLiteral("a:solidFill"));
      WriteColor(AWriter, ABrush.Color());
      AWriter.WriteEndElement();
      return;
    }
    if (ABrush.Style() == gpbsGradient) {
      AWriter.WriteStartElement(QStringLiteral("a:gradFill"));
      const auto& points = ABrush.GradientPoints();
      if (!points.empty()) {
        AWriter.WriteStartElement(QStringLiteral("a:gsLst"));
        auto stop = [&](double AOffset, ThxAlphaColor AColor) {
          AWriter.WriteStartElement(QStringLiteral("a:gs"));
          // Positions are in 100000ths but cut to whole thousandths first: 0.3337 gives 333 and
          // then 33300.
          AWriter.WriteAttributeInteger(QStringLiteral("pos"), qint64(std::clamp(AOffset, 0.0, 1.0) * 1000) * 100);
          WriteColor(AWriter, AColor);
          AWriter.WriteEndElement();
        };
        // A gradient that starts after 0 or ends before 1 keeps the colour of its end stops there.
        if (points.front().Offset != 0) stop(0, points.front().Color);
        // With points at 0.25 and 0.75 the stops written are 0, 25000, 75000 and 100000, the outer
        // two repeating the colours of their neighbours.
        for (const ThxGPGradientPoint& point : points) stop(point.Offset, point.Color);
        if (points.back().Offset != 1) stop(1, points.back().Color);
        AWriter.WriteEndElement();
      }
      // Indexed by the gradient mode, so the angles must stay in the order of that enumeration.
      // They go out in 60000ths of a degree: 45 becomes 2700000.
      static const int Angles[] = {0, 90, 45, 135};
      AWriter.WriteStartElement(QStringLiteral("a:lin"));
      AWriter.WriteAttributeInteger(QStringLiteral("ang"), qint64(Angles[ABrush.GradientMode()]) * 60000);
      AWriter.WriteAttributeString(QStringLiteral("scaled"), QStringLiteral("1"));
      AWriter.WriteEndElement();
      AWriter.WriteEndElement();
      return;
    }
    // A texture.
    QByteArray png;
    // The buffer writes into png, which holds the whole encoded image once save returns.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ABrush.Texture().save(&buffer, "PNG");
    const QString name = FWriter->WriteImage(png, QStringLiteral("png"));
    AWriter.WriteStartElement(QStringLiteral("a:blipFill"));
    AWriter.WriteAttributeString(QStringLiteral("rotWithShape"), QStringLiteral("1"));
    AWriter.WriteStartElement(QStringLiteral("a:blip"));
    AWriter.WriteAttributeString(QStringLiteral("xmlns:r"), hxXLSX::NamespaceRelationships);
    // The leading slash makes the target a path from the root of the package rather than from the
    // folder of this part.
    AWriter.WriteAttributeString(QStringLiteral("r:embed"), FBuilder->PartRels().AddNew(u'/' + name, hxXLSX::RelationshipTypeImage));
    AWriter.WriteEndElement();
    AWriter.WriteStartElement(QStringLiteral("a:srcRect"));
    AWriter.WriteEndElement();
    AWriter.WriteStartElement(QStringLiteral("a:tile"));
    // Tiles at full size (100000 is 100 percent), unshifted and unmirrored, starting from the top
    // left corner.
    for (const auto& [attribute, value] : {std::pair{"tx", "0"}, std::pair{"ty", "0"}, std::pair{"sx", "100000"}, std::pair{"sy", "100000"},
                                           std::pair{"flip", "none"}, std::pair{"algn", "tl"}})
      AWriter.WriteAttributeString(QString::fromLatin1(attribute), QString::fromLatin1(value));
    AWriter.WriteEndElement();
    AWriter.WriteEndElement();
  }

  // Shared by shapes and pictures. The format wants the transform, the geometry, the fill and the
  // line in this order.
  void WriteShapeProperties(ThxXmlWriter& AWriter, const ThxSpreadSheetShape& AShape)
  {
    // The bounds are written beside the anchor but not read back: the reader takes only the
    // rotation and the flips from "a:xfrm" and gets the place from the anchor.
    const TRect bounds = FContainer->Calculator().CalculateBounds();
    AWriter.WriteStartElement(QStringLiteral("xdr:spPr"));
    AWriter.WriteStartElement(QStringLiteral("a:xfrm"));
    double angle = FContainer->Transform().RotationAngle();
    // Negative angles are moved up by one turn: -90 becomes 270 and is written as 16200000. The
    // remainder below turns 359.7, rounded to 360, into 0, which needs no attribute.
    if (angle < 0) angle += 360;
    const qint64 rotation = qint64(std::lround(angle)) % 360 * 60000;
    if (rotation != 0) AWriter.WriteAttributeInteger(QStringLiteral("rot"), rotation);
    if (FContainer->Transform().FlipHorizontally()) AWriter.WriteAttributeString(QStringLiteral("flipH"), QStringLiteral("1"));
    if (FContainer->Transform().FlipVertically()) AWriter.WriteAttributeString(QStringLiteral("flipV"), QStringLiteral("1"));
    WriteEMUPoint(AWriter, QStringLiteral("a:off"), QStringLiteral("x"), QStringLiteral("y"), TPoint(bounds.Left, bounds.Top));
    WriteEMUPoint(AWriter, QStringLiteral("a:ext"), QStringLiteral("cx"), QStringLiteral("cy"), TPoint(bounds.Width(), bounds.Height()));
    AWriter.WriteEndElement();
    // Indexed by the shape type, so a new type needs its name here at the matching position.
    static const char* const Geometries[] = {"rect", "roundRect", "ellipse"};
    AWriter.WriteStartElement(QStringLiteral("a:prstGeom"));
    AWriter.WriteAttributeString(QStringLiteral("prst"), QString::fromLatin1(Geometries[AShape.ShapeType()]));
    AWriter.WriteStartElement(QStringLiteral("a:avLst"));
    AWriter.WriteEndElement();
    AWriter.WriteEndElement();
    WriteBrush(AWriter, AShape.Brush());
    const ThxGPPen& pen = AShape.Pen();
    AWriter.WriteStartElement(QStringLiteral("a:ln"));
    // The pen width is in pixels and can have a fraction, so it is multiplied as a double and
    // rounded only at the end.
    AWriter.WriteAttributeInteger(QStringLiteral("w"), std::llround(double(pen.Width()) * hxSpreadSheetEMUPerPixel));
    // A clear pen brush puts "a:noFill" into the line, which reads back as an object without an
    // outline.
    WriteBrush(AWriter, pen.Brush());
    if (pen.Style() != gppsSolid) {
      // Indexed by the pen style. "solid" is never written, but it keeps the other names at their
      // positions.
      static const char* const Dashes[] = {"solid", "dash", "dot", "dashDot", "lgDashDotDot"};
      AWriter.WriteStartElement(QStringLiteral("a:prstDash"));
      AWriter.WriteAttributeString(QStringLiteral("val"), QString::fromLatin1(Dashes[pen.Style()]));
      AWriter.WriteEndElement();
    }
    AWriter.WriteEndElement();
    AWriter.WriteEndElement();
  }

  void WriteShape(ThxXmlWriter& AWriter, const ThxSpreadSheetShapeContainer& AShape)
  {
    // Null for a plain shape. It decides both the "txBox" mark and whether a text body follows the
    // shape properties.
    const auto* textBox = dynamic_cast<const ThxSpreadSheetTextBoxContainer*>(&AShape);
    AWriter.WriteStartElement(QStringLiteral("xdr:sp"));
    AWriter.WriteAttributeString(QStringLiteral("macro"), QString());
    AWriter.WriteAttributeString(QStringLiteral("textlink"), QString());
    AWriter.WriteStartElement(QStringLiteral("xdr:nvSpPr"));
    WriteNonVisualProperties(AWriter);
    AWriter.WriteStartElement(QStringLiteral("xdr:cNvSpPr"));
    if (textBox) AWriter.WriteAttributeString(QStringLiteral("txBox"), QStringLiteral("1"));
    WriteLocks(AWriter, QStringLiteral("a:spLocks"));
    AWriter.WriteEndElement();
    AWriter.WriteEndElement();
    WriteShapeProperties(AWriter, AShape.Shape());
    if (textBox) WriteTextBody(AWriter, textBox->TextBox());
    AWriter.WriteEndElement();
  }

  // AElement is "a:rPr" for a run or "a:endParaRPr" for the end of a paragraph. A null font gives
  // an empty element.
  void WriteRunProperties(ThxXmlWriter& AWriter, const QString& AElement, const ThxSpreadSheetFontHandle* AFont)
  {
    AWriter.WriteStartElement(AElement);
    if (AFont) {
      // Back to hundredths of a point, the reverse of the division in TDrawingRunFontHandler.
      AWriter.WriteAttributeInteger(QStringLiteral("sz"), qint64(AFont->Size()) * 100);
      const TFontStyles style = AFont->Style();
      if (style.Contains(fsUnderline)) AWriter.WriteAttributeString(QStringLiteral("u"), QStringLiteral("sng"));
      if (style.Contains(fsBold)) AWriter.WriteAttributeString(QStringLiteral("b"), QStringLiteral("1"));
      if (style.Contains(fsItalic)) AWriter.WriteAttributeString(QStringLiteral("i"), QStringLiteral("1"));
      if (style.Contains(fsStrikeOut)) AWriter.WriteAttributeString(QStringLiteral("strike"), QStringLiteral("sngStrike"));
      // The automatic colour is written as no colour: readers then show the text's default colour.
      if (hxIsValidColor(AFont->Color())) {
        AWriter.WriteStartElement(QStringLiteral("a:solidFill"));
        WriteColor(AWriter, hxColorToAlphaColor(AFont->Color()));
        AWriter.WriteEndElement();
      }
      // The font of the default cell style, or the font table's default when that style has none.
      // A typeface is written only if its name differs from this one, or if there is no default at
      // all.
      const ThxSpreadSheetCellStyleHandle* defaultStyle = FWriter->SpreadSheet()->CellStyles().DefaultStyle();
      const ThxSpreadSheetFontHandle* defaultFont = defaultStyle && defaultStyle->Font() ? defaultStyle->Font()
                                                                                         : FWriter->SpreadSheet()->CellStyles().Fonts().DefaultFont();
      if (!defaultFont || AFont->Name() != defaultFont->Name()) {
        AWriter.WriteStartElement(QStringLiteral("a:latin"));
        AWriter.WriteAttributeString(QStringLiteral("typeface"), AFont->Name());
        AWriter.WriteEndElement();
      }
    }
    AWriter.WriteEndElement();
  }

  void WriteTextBody(ThxXmlWriter& AWriter, const ThxSpreadSheetTextBox& ATextBox)
  {
    AWriter.WriteStartElement(QStringLiteral("xdr:txBody"));
    AWriter.WriteStartElement(QStringLiteral("a:bodyPr"));
    // The insets go out in EMU, as ReadBodyProperties expects them.
    const TRect& offsets = ATextBox.ContentOffsets();
    AWriter.WriteAttributeInteger(QStringLiteral("lIns"), hxSpreadSheetPixelsToEMU(offsets.Left));
    AWriter.WriteAttributeInteger(QStringLiteral("tIns"), hxSpreadSheetPixelsToEMU(offsets.Top));
    AWriter.WriteAttributeInteger(QStringLiteral("rIns"), hxSpreadSheetPixelsToEMU(offsets.Right));
    AWriter.WriteAttributeInteger(QStringLiteral("bIns"), hxSpreadSheetPixelsToEMU(offsets.Bottom));
    // Indexed by the vertical alignment, whose values run top, bottom, centre.
    static const char* const Anchors[] = {"t", "b", "ctr"};
    AWriter.WriteAttributeString(QStringLiteral("anchor"), QString::fromLatin1(Anchors[ATextBox.AlignVert()]));
    AWriter.WriteAttributeString(QStringLiteral("horzOverflow"), QStringLiteral("clip"));
    AWriter.WriteAttributeString(QStringLiteral("vertOverflow"), QStringLiteral("clip"));
    AWriter.WriteAttributeString(QStringLiteral("wrap"), ATextBox.WordWrap() ? QStringLiteral("square") : QStringLiteral("none"));
    AWriter.WriteStartElement(ATextBox.AutoSize() ? QStringLiteral("a:spAutoFit") : QStringLiteral("a:noAutofit"));
    AWriter.WriteEndElement();
    AWriter.WriteEndElement();
    AWriter.WriteStartElement(QStringLiteral("a:lstStyle"));
    AWriter.WriteEndElement();
    // One paragraph per line, one run per font change with its own font.
    const QString text = ATextBox.TextAsString();
    // Start is a zero-based position in text, unlike the model's runs, which count from 1.
    struct TRun {
      qsizetype Start;
      const ThxSpreadSheetFontHandle* Font;
    };
    std::vector<TRun> runs;
    const ThxSpreadSheetSharedString* shared = ATextBox.Text();
    // Only a string of kind 1 is cast to the formatted type and asked for its runs. A plain string
    // leaves the list empty.
    if (shared && shared->Kind() == 1) {
      const auto& items = static_cast<const ThxSpreadSheetFormattedSharedString*>(shared)->Runs();
      // A start past the end of the text is brought back to its end, where it covers no
      // characters.
      for (int i = 0; i < items.Count(); ++i)
        runs.push_back({std::clamp<qsizetype>(items.Items(i).StartIndex() - 1, 0, text.size()), items.Items(i).FontHandle()});
    }
    // Makes sure that a run starts at 0, so runs[run] exists below and the text in front of the
    // first font change has a font. If the only run starts at 3, the box's own font is put in for
    // 0 to 2.
    if (runs.empty() || runs.front().Start > 0) runs.insert(runs.begin(), TRun{0, ATextBox.Font()});
    static const char* const Aligns[] = {"l", "r", "ctr"};
    qsizetype lineStart = 0;
    std::size_t run = 0;
    // Goes through once per line, and at least once, so an empty text still gives one paragraph. A
    // text that ends with a break gives an empty last one.
    while (true) {
      qsizetype lineEnd = text.indexOf(u'\n', lineStart);
      const bool last = lineEnd < 0;
      if (last) lineEnd = text.size();
      // Leaves out the '\r' of a "\r\n" pair. In "ab\r\ncd" the '\n' is at 3, the content ends at
      // 2 and the next line starts at 4.
      const qsizetype contentEnd = lineEnd > lineStart && text[lineEnd - 1] == u'\r' ? lineEnd - 1 : lineEnd;
      AWriter.WriteStartElement(QStringLiteral("a:p"));
      AWriter.WriteStartElement(QStringLiteral("a:pPr"));
      AWriter.WriteAttributeString(QStringLiteral("algn"), QString::fromLatin1(Aligns[ATextBox.AlignHorz()]));
      AWriter.WriteEndElement();
      // The loop below moves on to the last run that starts at or before this line. The run index
      // never goes back, as lines and runs are both walked forwards.
      qsizetype position = lineStart;
      while (run + 1 < runs.size() && runs[run + 1].Start <= position) ++run;
      while (position < contentEnd) {
        // A piece ends at the next font change or at the end of the line. "abcdef" with runs at 0
        // and 3 gives "abc" and "def".
        const qsizetype next = run + 1 < runs.size() ? std::min(runs[run + 1].Start, contentEnd) : contentEnd;
        // Two runs with the same start give an empty piece. It is not written, and the index still
        // moves on.
        if (next > position) {
          AWriter.WriteStartElement(QStringLiteral("a:r"));
          WriteRunProperties(AWriter, QStringLiteral("a:rPr"), runs[run].Font);
          AWriter.WriteElementString(QStringLiteral("a:t"), text.mid(position, next - position));
          AWriter.WriteEndElement();
        }
        position = next;
        // Steps on only while the line has text left. The index thus stays on the run used last,
        // which the end-of-paragraph properties below need, and cannot pass the end of the list.
        if (position < contentEnd) ++run;
      }
      // Carries the font for the end of the paragraph, the only place where a line without text
      // can keep it.
      WriteRunProperties(AWriter, QStringLiteral("a:endParaRPr"), runs[run].Font);
      AWriter.WriteEndElement();
      if (last) break;
      lineStart = lineEnd + 1;
    }
    AWriter.WriteEndElement();
  }

  void WritePicture(ThxXmlWriter& AWriter, const ThxSpreadSheetPictureContainer& APicture)
  {
    AWriter.WriteStartElement(QStringLiteral("xdr:pic"));
    AWriter.WriteStartElement(QStringLiteral("xdr:nvPicPr"));
    WriteNonVisualProperties(AWriter);
    AWriter.WriteStartElement(QStringLiteral("xdr:cNvPicPr"));
    // Written only when off, since the reader takes a missing attribute as on.
    if (!APicture.RelativeResize()) AWriter.WriteAttributeString(QStringLiteral("preferRelativeResize"), QStringLiteral("0"));
    WriteLocks(AWriter, QStringLiteral("a:picLocks"));
    AWriter.WriteEndElement();
    AWriter.WriteEndElement();
    AWriter.WriteStartElement(QStringLiteral("xdr:blipFill"));
    AWriter.WriteStartElement(QStringLiteral("a:blip"));
    // The name is empty when no image was written. The "a:blip" then stays without a reference,
    // and no relationship is added.
    const QString name = FWriter->WriteImage(APicture.Picture().ImageHandle());
    if (!name.isEmpty()) {
      AWriter.WriteAttributeString(QStringLiteral("xmlns:r"), hxXLSX::NamespaceRelationships);
      AWriter.WriteAttributeString(QStringLiteral("r:embed"), FBuilder->PartRels().AddNew(u'/' + name, hxXLSX::RelationshipTypeImage));
    }
    AWriter.WriteEndElement();
    const TRect& crop = APicture.Picture().CropMargins();
    // No crop, no element. The single sides are chosen by the margins themselves, not by their
    // encoded values.
    if (crop.Left != 0 || crop.Top != 0 || crop.Right != 0 || crop.Bottom != 0) {
      const TRect encoded = ThxXLSXUtils::EncodeSourceRect(crop);
      AWriter.WriteStartElement(QStringLiteral("a:srcRect"));
      if (crop.Left != 0) AWriter.WriteAttributeInteger(QStringLiteral("l"), encoded.Left);
      if (crop.Top != 0) AWriter.WriteAttributeInteger(QStringLiteral("t"), encoded.Top);
      if (crop.Right != 0) AWriter.WriteAttributeInteger(QStringLiteral("r"), encoded.Right);
      if (crop.Bottom != 0) AWriter.WriteAttributeInteger(QStringLiteral("b"), encoded.Bottom);
      AWriter.WriteEndElement();
    }
    // An empty "a:fillRect" inside "a:stretch" makes the image fill the whole frame.
    AWriter.WriteStartElement(QStringLiteral("a:stretch"));
    AWriter.WriteStartElement(QStringLiteral("a:fillRect"));
    AWriter.WriteEndElement();
    AWriter.WriteEndElement();
    AWriter.WriteEndElement();
    WriteShapeProperties(AWriter, APicture.Shape());
    AWriter.WriteEndElement();
  }

  ThxXLSXWriterWorksheetContainersBuilder* FBuilder;
  ThxSpreadSheetXLSXWriter* FWriter;
  ThxSpreadSheetContainer* FContainer;
  int FIndex;  // in the sheet's list
};
}  // namespace

// AView receives the containers as the anchors end; it is used through View() and is not created
// here.
ThxXLSXDrawingReader::ThxXLSXDrawingReader(const QString& AFileName, ThxSpreadSheetXLSXReader* AOwner, ThxSpreadSheetTableView* AView)
  : ThxXLSXCustomDocumentReader(AFileName, AOwner, nullptr), FView(AView)
{
}

void ThxXLSXDrawingReader::InitializeHandlers(ThxXMLNodeHandlers& AHandlers)
{
  // Looked up by the exact name in the file, so the forms with and without prefix are both
  // registered. The three kinds share one handler, which finds the type from the child elements.
  for (const QString& name : {QStringLiteral("xdr:absoluteAnchor"), QStringLiteral("xdr:oneCellAnchor"), QStringLiteral("xdr:twoCellAnchor"),
                              QStringLiteral("absoluteAnchor"), QStringLiteral("oneCellAnchor"), QStringLiteral("twoCellAnchor")})
    AHandlers.Add(name, [this](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* { return new TContainerHandler(AParent, this); });
}

ThxXLSXWriterWorksheetContainersBuilder::ThxXLSXWriterWorksheetContainersBuilder(ThxSpreadSheetXLSXWriter* AOwner, ThxXLSXRelationships* AOwnerRels,
                                                                                 const QString& ATargetFileName,
                                                                                 const std::vector<ThxSpreadSheetContainer*>& AContainers)
  : ThxXLSXWriterCustomXMLBuilder(AOwner, AOwnerRels, ATargetFileName), FContainers(AContainers)
{
}

void ThxXLSXWriterWorksheetContainersBuilder::ExecuteCore(ThxXmlWriter& AWriter)
{
  // Declares only the two prefixes used throughout. Elements that refer to a relationship declare
  // "r" themselves.
  AWriter.WriteStartElement(QStringLiteral("xdr:wsDr"));
  AWriter.WriteAttributeString(QStringLiteral("xmlns:xdr"), NamespaceDrawing);
  AWriter.WriteAttributeString(QStringLiteral("xmlns:a"), NamespaceDrawingMain);
  // The z-order of each container, found once (a container's own index is a search of its list).
  QHash<const ThxSpreadSheetContainer*, int> indexes;
  // The list is taken from the first container, as all of them are expected to be on one sheet.
  // The lookup gives -1 for a container that is not in the list.
  if (!FContainers.empty())
    if (const ThxSpreadSheetContainers* list = FContainers.front()->Containers())
      for (int i = 0; i < list->Count(); ++i) indexes.insert(list->Item(i), i);
  for (ThxSpreadSheetContainer* container : FContainers) TContainerWriter(this, Writer(), container, indexes.value(container, -1)).Write(AWriter);
  AWriter.WriteEndElement();
}
