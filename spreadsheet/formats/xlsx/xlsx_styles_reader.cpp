/*
 * Turns style XML into pooled fonts, fills, borders, number formats and cell styles. The handler
 * for an element fills a new handle from the attributes of its children, then hands it over at the
 * end tag to be pooled and appended to a list, so that later ids can index that list. The "xf"
 * elements are first kept as plain records of ids and flags; AfterExecute resolves these against
 * the lists and builds the cell styles. A "dxf" instead gathers its parts in lists of its own and
 * becomes a style at its own end tag. The "cellStyleXfs" records must be read before "cellXfs",
 * whose records start as copies of them.
 */
#include "spreadsheet/formats/xlsx/xlsx_styles_reader.h"

#include "spreadsheet/foundation/column_width_helper.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_predefined_formats.h"

#include <cmath>

namespace {
// "b", "i", "strike": on when "val" is absent, empty or true.
bool FlagValue(const ThxXmlReader& AReader)
{
  // Numbers are tried before the word: "0" is off, "2" is on, "TRUE" is on, and text that is
  // neither a number nor "true", such as "false" or "on", is off.
  QString value;
  if (!AReader.TryGetAttribute(u"val", value)) return true;
  value = value.trimmed();
  if (value.isEmpty()) return true;
  int number = 0;
  if (ThxXMLHelper::TryStrToInt(value, number)) return number != 0;
  return value.compare(u"true", Qt::CaseInsensitive) == 0;
}

// "u": its "val" names the kind of line, "single", "double", "singleAccounting" or
// "doubleAccounting" (each shown as the one underline a font has), or "none"; otherwise it reads
// as the other flags.
bool UnderlineValue(const ThxXmlReader& AReader)
{
  // The line kinds are tested before FlagValue, which would read "single" as off since it is
  // neither a number nor "true". "none" matches no kind and comes out as off by that same path.
  QString value;
  if (!AReader.TryGetAttribute(u"val", value)) return true;
  value = value.trimmed();
  for (const QStringView kind : {u"single", u"double", u"singleAccounting", u"doubleAccounting"})
    if (value.compare(kind, Qt::CaseInsensitive) == 0) return true;
  return FlagValue(AReader);
}

// A handler whose children are made by a function.
class TListHandler : public ThxXMLNodeHandler {
public:
  using TCreate = std::function<ThxXMLNodeHandler*(ThxXMLNodeHandler* AParent, ThxXmlReader& AReader)>;
  // ACreate is called for each child element met and may act on the child's attributes at once,
  // returning nullptr when there is nothing below it to handle. AOnEnd is for work that needs all
  // the children read.
  TListHandler(ThxXMLNodeHandler* AParent, TCreate ACreate, std::function<void()> AOnEnd = {})
    : ThxXMLNodeHandler(AParent), FCreate(std::move(ACreate)), FOnEnd(std::move(AOnEnd))
  {
  }
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override { return FCreate(this, AReader); }
  void OnEnd() override
  {
    // AOnEnd may be left out, and calling an empty std::function throws.
    if (FOnEnd) FOnEnd();
  }

private:
  TCreate FCreate;
  std::function<void()> FOnEnd;
};

// "font": a new handle filled from the children, interned at the end into ATarget.
class TFontHandler : public ThxXLSXFontHandler {
public:
  // The base class is given the raw pointer before AFont is moved into FFont. The move changes the
  // owner and not the address, so the base goes on filling the same handle until OnEnd gives it
  // away.
  TFontHandler(ThxXMLNodeHandler* AParent, ThxXLSXCustomDocumentReader* AOwner, std::vector<Ref<ThxSpreadSheetFontHandle>>* ATarget,
               std::unique_ptr<ThxSpreadSheetFontHandle> AFont)
    : ThxXLSXFontHandler(AParent, AOwner, AFont.get()), FTarget(ATarget), FFont(std::move(AFont))
  {
  }
  // The handle leaves FFont here, so the base's pointer must not be used after it. One entry is
  // added per "font", even for an empty one, which keeps the list positions equal to the font ids.
  void OnEnd() override { FTarget->push_back(Reader()->AddFont(std::move(FFont))); }

private:
  std::vector<Ref<ThxSpreadSheetFontHandle>>* FTarget;
  std::unique_ptr<ThxSpreadSheetFontHandle> FFont;
};

// "fill" with its "patternFill"; ADifferential reads the differential form.
class TFillHandler : public ThxXLSXNodeHandler {
public:
  // FBrush is made through Reader(), which works here because the base class is set up before the
  // members.
  TFillHandler(ThxXMLNodeHandler* AParent, ThxXLSXCustomDocumentReader* AOwner, std::vector<Ref<ThxSpreadSheetBrushHandle>>* ATarget,
               bool ADifferential)
    : ThxXLSXNodeHandler(AParent, AOwner), FTarget(ATarget), FDifferential(ADifferential), FBrush(Reader()->CreateBrush())
  {
    // A differential fill starts with both colours at clNone, so that a colour the element leaves
    // out can be told from one it gives.
    if (FDifferential) {
      FBrush->SetBackgroundColor(clNone);
      FBrush->SetForegroundColor(clNone);
    }
  }
  // A child other than "patternFill" is passed over, but the brush is still added at the end as it
  // was created, so the fills after it keep their ids.
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    if (AReader.LocalName() != u"patternFill") return nullptr;
    QString type;
    const bool hasType = AReader.TryGetAttribute(u"patternType", type);
    ThxSpreadSheetCellFillStyle style = sscfsSolid;
    // In an ordinary fill a missing pattern type means the same as "none", and the brush is left
    // as new, its colours unread. A differential fill goes on without a type, since it may give
    // just a colour.
    if (!FDifferential) {
      if (!hasType || type.compare(u"none", Qt::CaseInsensitive) == 0) return nullptr;
      style = ThxSpreadSheetXLSXHelper::StringToFillStyle(type);
    } else
      style = ThxSpreadSheetXLSXHelper::StringToFillStyle(type);
    FBrush->SetStyle(style);
    // The colours are settled in the end callback because "bgColor" usually follows "fgColor" and
    // would otherwise have the last word. A solid fill with a red "fgColor" and a white "bgColor"
    // ends with a red background. A differential solid fill with only a "bgColor" has clNone as
    // its foreground, so it keeps the background it was given.
    auto* pattern = new TListHandler(this, [this](ThxXMLNodeHandler*, ThxXmlReader& AChild) -> ThxXMLNodeHandler* {
      const QStringView name = AChild.LocalName();
      if (name == u"fgColor")
        FBrush->SetForegroundColor(hxXLSXReadColor(AChild, Reader()->ColorContext()));
      else if (name == u"bgColor")
        FBrush->SetBackgroundColor(hxXLSXReadColor(AChild, Reader()->ColorContext()));
      return nullptr;
    }, [this] {
      // The cell colour of a solid fill is its foreground colour.
      if (FBrush->Style() == sscfsSolid && FBrush->ForegroundColor() != clNone) FBrush->SetBackgroundColor(FBrush->ForegroundColor());
    });
    return pattern;
  }
  void OnEnd() override { FTarget->push_back(Reader()->AddBrush(std::move(FBrush))); }

private:
  // Not owned: either the document reader's shared list or the private list of a "dxf".
  std::vector<Ref<ThxSpreadSheetBrushHandle>>* FTarget;
  bool FDifferential;
  std::unique_ptr<ThxSpreadSheetBrushHandle> FBrush;
};

// "border" with its side elements ("left", "top", "right", "bottom") and its "diagonal", whose
// lines the border's "diagonalDown" and "diagonalUp" ask for.
class TBorderHandler : public ThxXLSXNodeHandler {
public:
  // The diagonal flags are attributes of "border" itself, so this must run while AReader still
  // stands on that start tag, before its children are read.
  TBorderHandler(ThxXMLNodeHandler* AParent, ThxXLSXCustomDocumentReader* AOwner, std::vector<Ref<ThxSpreadSheetBordersHandle>>* ATarget,
                 ThxXmlReader& AReader)
    : ThxXLSXNodeHandler(AParent, AOwner), FTarget(ATarget), FBorders(Reader()->CreateBorders())
  {
    // Gives each side a known colour first, for sides that are missing or have no "color" child.
    // The loop relies on the four sides being consecutive values from bLeft to bBottom.
    for (int side = bLeft; side <= bBottom; ++side) FBorders->SetBorderColor(TkxBorder(side), clDefault);
    FBorders->SetDiagonalDown(AReader.GetAttributeAsBoolean(u"diagonalDown", false));
    FBorders->SetDiagonalUp(AReader.GetAttributeAsBoolean(u"diagonalUp", false));
  }
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    if (AReader.LocalName() == u"diagonal") {
      // (An empty "diagonal" leaves the lines off, as a new handle has them.)
      const QString style = AReader.GetAttribute(u"style");
      if (!style.isEmpty()) FBorders->SetDiagonalStyle(ThxSpreadSheetXLSXHelper::StringToBorderStyle(style));
      return new TListHandler(this, [this](ThxXMLNodeHandler*, ThxXmlReader& AChild) -> ThxXMLNodeHandler* {
        if (AChild.LocalName() == u"color") FBorders->SetDiagonalColor(hxXLSXReadColor(AChild, Reader()->ColorContext()));
        return nullptr;
      });
    }
    const int side = ThxSpreadSheetXLSXHelper::StringToBorderSide(AReader.LocalName().toString());
    // A negative side means the element name is not one of the sides; it is skipped before the
    // cast to TkxBorder.
    if (side < 0) return nullptr;
    const TkxBorder border = TkxBorder(side);
    FBorders->SetBorderStyle(border, ThxSpreadSheetXLSXHelper::StringToBorderStyle(AReader.GetAttribute(u"style")));
    // The border is captured by value, as the callback runs for the "color" child after this
    // method has returned.
    return new TListHandler(this, [this, border](ThxXMLNodeHandler*, ThxXmlReader& AChild) -> ThxXMLNodeHandler* {
      if (AChild.LocalName() == u"color") FBorders->SetBorderColor(border, hxXLSXReadColor(AChild, Reader()->ColorContext()));
      return nullptr;
    });
  }
  void OnEnd() override { FTarget->push_back(Reader()->AddBorders(std::move(FBorders))); }

private:
  std::vector<Ref<ThxSpreadSheetBordersHandle>>* FTarget;
  std::unique_ptr<ThxSpreadSheetBordersHandle> FBorders;
};

// Overwrites just the fields whose attributes are present, so a record copied from a named style
// keeps the rest. With an inherited FontId of 2, an "xf" without "fontId" stays at 2, while
// fontId="5" makes it 5.
void ReadXFAttributes(const ThxXmlReader& AReader, ThxXLSXCellStyle& AStyle)
{
  auto flag = [&](QStringView AName, bool& AField) {
    QString text;
    if (AReader.TryGetAttribute(AName, text)) AField = AReader.GetAttributeAsBoolean(AName, AField);
  };
  // The presence test decides between keeping and replacing. Once the attribute is there, the
  // default passed is 0 and not the inherited id.
  auto integer = [&](QStringView AName, int& AField) {
    QString text;
    if (AReader.TryGetAttribute(AName, text)) AField = AReader.GetAttributeAsInteger(AName, 0);
  };
  flag(u"applyAlignment", AStyle.ApplyAlignment);
  flag(u"applyBorder", AStyle.ApplyBorder);
  flag(u"applyFill", AStyle.ApplyFill);
  flag(u"applyFont", AStyle.ApplyFont);
  flag(u"applyNumberFormat", AStyle.ApplyNumberFormat);
  flag(u"applyProtection", AStyle.ApplyProtection);
  flag(u"quotePrefix", AStyle.QuotePrefix);
  integer(u"borderId", AStyle.BorderId);
  integer(u"fillId", AStyle.FillId);
  integer(u"fontId", AStyle.FontId);
  integer(u"numFmtId", AStyle.NumberFormatId);
}

// Each field's present value serves as the default for its attribute, so the result depends on
// what AStyle holds on entry. Callers wanting a fresh alignment call ResetAlignment first.
void ReadAlignmentElement(const ThxXmlReader& AReader, ThxXLSXCellStyle& AStyle)
{
  QString text;
  if (AReader.TryGetAttribute(u"horizontal", text)) AStyle.AlignHorz = ThxSpreadSheetXLSXHelper::StringToAlignHorz(text);
  if (AReader.TryGetAttribute(u"vertical", text)) AStyle.AlignVert = ThxSpreadSheetXLSXHelper::StringToAlignVert(text);
  // The indent is held within 0 to 250, the inherited value included: 300 becomes 250 and -3
  // becomes 0.
  AStyle.AlignHorzIndent = std::clamp(AReader.GetAttributeAsInteger(u"indent", AStyle.AlignHorzIndent), 0, 250);
  AStyle.Rotation = AReader.GetAttributeAsInteger(u"textRotation", AStyle.Rotation);
  AStyle.ShrinkToFit = AReader.GetAttributeAsBoolean(u"shrinkToFit", AStyle.ShrinkToFit);
  AStyle.WordWrap = AReader.GetAttributeAsBoolean(u"wrapText", AStyle.WordWrap);
}

// Takes the defaults from a newly made record, so they stay in step with the type's own initial
// values. The ids, the apply flags and the protection fields are left alone.
void ResetAlignment(ThxXLSXCellStyle& AStyle)
{
  const ThxXLSXCellStyle defaults;
  AStyle.AlignHorz = defaults.AlignHorz;
  AStyle.AlignHorzIndent = defaults.AlignHorzIndent;
  AStyle.AlignVert = defaults.AlignVert;
  AStyle.Rotation = defaults.Rotation;
  AStyle.ShrinkToFit = defaults.ShrinkToFit;
  AStyle.WordWrap = defaults.WordWrap;
}

// Attributes left out keep the values in AStyle. For a cell format these are the named style's, as
// protection is not reset the way alignment is.
void ReadProtectionElement(const ThxXmlReader& AReader, ThxXLSXCellStyle& AStyle)
{
  AStyle.Locked = AReader.GetAttributeAsBoolean(u"locked", AStyle.Locked);
  AStyle.Hidden = AReader.GetAttributeAsBoolean(u"hidden", AStyle.Hidden);
}

// "xf" of cellStyleXfs or cellXfs.
class TCellStyleHandler : public ThxXLSXNodeHandler {
public:
  TCellStyleHandler(ThxXMLNodeHandler* AParent, ThxXLSXStyleReader* AOwner, bool ACellXF)
    : ThxXLSXNodeHandler(AParent, AOwner), FStyleReader(AOwner), FCellXF(ACellXF)
  {
  }
  // The copy from the named style must come before ReadXFAttributes, or it would wipe out what the
  // "xf" says itself.
  void OnAttributes(ThxXmlReader& AReader) override
  {
    QString text;
    int xfId = -1;
    // "xfId" counts from zero in the records read so far. With three of them, 2 is taken, while 3,
    // a negative or an unreadable value leaves the record at its defaults.
    if (FCellXF && AReader.TryGetAttribute(u"xfId", text) && ThxXMLHelper::TryStrToInt(text.trimmed(), xfId) && xfId >= 0 &&
        xfId < int(FStyleReader->CellStyleXF().size()))
      FStyle = FStyleReader->CellStyleXF()[std::size_t(xfId)];
    ReadXFAttributes(AReader, FStyle);
  }
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    if (AReader.LocalName() == u"alignment") {
      // A cell format's alignment is whole in itself: what it leaves out takes the defaults, not
      // its named style's (a format that sets only wrapping stays at the bottom).
      if (FCellXF) ResetAlignment(FStyle);
      ReadAlignmentElement(AReader, FStyle);
    }
    else if (AReader.LocalName() == u"protection")
      ReadProtectionElement(AReader, FStyle);
    return nullptr;
  }
  // The record is appended in document order, which is what lets "xfId" index the named style
  // records.
  void OnEnd() override { (FCellXF ? FStyleReader->CellXF() : FStyleReader->CellStyleXF()).push_back(FStyle); }

private:
  ThxXLSXStyleReader* FStyleReader;
  bool FCellXF;
  ThxXLSXCellStyle FStyle;
};

// "dxf": its own lists; at the end one pooled style.
class TDifferentialStyleHandler : public ThxXLSXNodeHandler {
public:
  TDifferentialStyleHandler(ThxXMLNodeHandler* AParent, ThxXLSXCustomDocumentReader* AOwner) : ThxXLSXNodeHandler(AParent, AOwner)
  {
    // Turned on again only by an "alignment" child, so a differential style without one leaves the
    // alignment of the new style untouched.
    FStyle.ApplyAlignment = false;
  }
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    const QStringView name = AReader.LocalName();
    if (name == u"alignment") {
      ReadAlignmentElement(AReader, FStyle);
      FStyle.ApplyAlignment = true;
      return nullptr;
    }
    // The parts go to this handler's own lists. Adding them to the reader's lists would shift the
    // ids that the "xf" records use.
    if (name == u"font") return new TFontHandler(this, Owner(), &FFonts, Reader()->CreateFont());
    if (name == u"fill") return new TFillHandler(this, Owner(), &FFills, true);
    if (name == u"border") return new TBorderHandler(this, Owner(), &FBorders, AReader);
    if (name == u"numFmt") {
      FFormats.push_back(Reader()->AddNumberFormat(AReader.GetAttribute(u"formatCode"), AReader.GetAttributeAsInteger(u"numFmtId", -1)));
      return nullptr;
    }
    return nullptr;
  }
  void OnEnd() override
  {
    ThxSpreadSheetXLSXReader* reader = Reader();
    // At most the first entry of each list is used, and an empty list gives nullptr for that part.
    // The Refs in the lists hold the handles while the style is being created.
    auto first = [](auto& AList) { return AList.empty() ? nullptr : AList.front().Get(); };
    auto style = reader->CreateCellStyle(first(FFonts), first(FFormats), first(FBorders), first(FFills));
    if (FStyle.ApplyAlignment) {
      ThxSpreadSheetCellStates states;
      if (FStyle.ShrinkToFit) states.Include(csShrinkToFit);
      if (FStyle.WordWrap) states.Include(csWordWrap);
      style->SetStates(states);
      style->SetAlignVert(FStyle.AlignVert);
      style->SetAlignHorz(FStyle.AlignHorz);
      // The file counts the indent in spaces, whereas the style keeps it in pixels.
      style->SetAlignHorzIndent(reader->ColumnWidthHelper().SpacesNumberToPixels(FStyle.AlignHorzIndent));
      style->SetRotation(FStyle.Rotation);
    }
    // Each "dxf" adds exactly one style, even when it is empty, so conditional formats can refer
    // to it by its position.
    reader->ConditionalFormattingStyles().push_back(reader->AddCellStyle(std::move(style)));
  }

private:
  ThxXLSXCellStyle FStyle;
  std::vector<Ref<ThxSpreadSheetFontHandle>> FFonts;
  std::vector<Ref<ThxSpreadSheetBrushHandle>> FFills;
  std::vector<Ref<ThxSpreadSheetBordersHandle>> FBorders;
  std::vector<Ref<ThxSpreadSheetFormatHandle>> FFormats;
};
}  // namespace

// AFont is not owned and must stay alive while the children of the element are read.
ThxXLSXFontHandler::ThxXLSXFontHandler(ThxXMLNodeHandler* AParent, ThxXLSXCustomDocumentReader* AOwner, ThxSpreadSheetFontHandle* AFont)
  : ThxXLSXNodeHandler(AParent, AOwner), FFont(AFont)
{
}

// A font's children carry their data in attributes, so each is applied at once and needs no
// handler of its own.
ThxXMLNodeHandler* ThxXLSXFontHandler::CreateHandler(ThxXmlReader& AReader)
{
  ThxSpreadSheetXLSXReader* reader = Reader();
  ApplyFontElement(AReader, *FFont, reader->ColorContext());
  return nullptr;
}

// Changes only the property that the current element names, so repeated calls build up a font. It
// accepts both "name" and "rFont", the font name's element in rich text runs.
void ThxXLSXFontHandler::ApplyFontElement(const ThxXmlReader& AReader, ThxSpreadSheetFontHandle& AFont, const ThxXLSXColorContext& AContext)
{
  const QStringView name = AReader.LocalName();
  // Flags are only ever added: an element that reads as off returns early and does not clear a
  // style AFont already has.
  auto setFlag = [&](TFontStyle AStyle) {
    if (!(AStyle == fsUnderline ? UnderlineValue(AReader) : FlagValue(AReader))) return;
    TFontStyles styles = AFont.Style();
    styles.Include(AStyle);
    AFont.SetStyle(styles);
  };
  if (name == u"b")
    setFlag(fsBold);
  else if (name == u"i")
    setFlag(fsItalic);
  else if (name == u"u")
    setFlag(fsUnderline);
  else if (name == u"strike")
    setFlag(fsStrikeOut);
  else if (name == u"charset")
    AFont.SetCharset(quint8(AReader.GetAttributeAsInteger(u"val", 0)));
  else if (name == u"color")
    AFont.SetColor(hxXLSXReadColor(AReader, AContext));
  else if (name == u"name" || name == u"rFont")
    AFont.SetName(AReader.GetAttribute(u"val"));
  else if (name == u"sz") {
    // The range is checked before the conversion to int, which is undefined for values that do not
    // fit. Rounding is to the nearest whole number, with halves going to the even one in the
    // default rounding mode: 10.5 gives 10 and 11.5 gives 12.
    double size = 0;
    if (ThxXMLHelper::TryStrToFloat(AReader.GetAttribute(u"val").trimmed(), size) && std::isfinite(size) && size > 0 && size < 10000)
      AFont.SetSize(int(std::nearbyint(size)));
  } else if (name == u"vertAlign") {
    const QString value = AReader.GetAttribute(u"val");
    if (value.compare(u"superscript", Qt::CaseInsensitive) == 0)
      AFont.SetScript(fsSuperscript);
    else if (value.compare(u"subscript", Qt::CaseInsensitive) == 0)
      AFont.SetScript(fsSubscript);
  }
}

// ---------------------------------------------------------------------------------------------

void ThxXLSXIndexedColorsReader::InitializeHandlers(ThxXMLNodeHandlers& AHandlers)
{
  // "colors" with "indexedColors": the custom palette.
  AHandlers.Add(QStringLiteral("colors"), [this](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
    // Two nested list handlers follow the levels "colors", "indexedColors" and "rgbColor"; other
    // children of "colors" are skipped.
    return new TListHandler(AParent, [this](ThxXMLNodeHandler* AColors, ThxXmlReader& AChild) -> ThxXMLNodeHandler* {
      if (AChild.LocalName() != u"indexedColors") return nullptr;
      return new TListHandler(AColors, [this](ThxXMLNodeHandler*, ThxXmlReader& AColor) -> ThxXMLNodeHandler* {
        // A colour's index is its place in the list, so the entries are appended in document
        // order.
        if (AColor.LocalName() == u"rgbColor") Reader()->IndexedColors().append(ThxXLSXUtils::DecodeColor(AColor.GetAttribute(u"rgb")));
        return nullptr;
      });
    });
  });
}

void ThxXLSXStyleReader::InitializeHandlers(ThxXMLNodeHandlers& AHandlers)
{
  // Captured by value in the callbacks below, which run after this method has returned.
  ThxSpreadSheetXLSXReader* reader = Reader();
  // "numFmts" with one "numFmt" per custom number format.
  AHandlers.Add(QStringLiteral("numFmts"), [reader](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
    return new TListHandler(AParent, [reader](ThxXMLNodeHandler*, ThxXmlReader& AChild) -> ThxXMLNodeHandler* {
      // These formats are later looked up by their id and not by position, so their order matters
      // only when two share an id.
      if (AChild.LocalName() == u"numFmt")
        reader->Formats().push_back(reader->AddNumberFormat(AChild.GetAttribute(u"formatCode"), AChild.GetAttributeAsInteger(u"numFmtId", -1)));
      return nullptr;
    });
  });
  // "fonts" with one "font" each.
  AHandlers.Add(QStringLiteral("fonts"), [this, reader](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
    return new TListHandler(AParent, [this, reader](ThxXMLNodeHandler* AList, ThxXmlReader& AChild) -> ThxXMLNodeHandler* {
      if (AChild.LocalName() != u"font") return nullptr;
      // The font goes to the reader's shared list, whose positions the "fontId" values refer to.
      // FontsRead runs once that list is complete.
      return new TFontHandler(AList, this, &reader->Fonts(), reader->CreateFont());
    }, [this] { FontsRead(); });
  });
  // "fills" with one "fill" each.
  AHandlers.Add(QStringLiteral("fills"), [this, reader](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
    return new TListHandler(AParent, [this, reader](ThxXMLNodeHandler* AList, ThxXmlReader& AChild) -> ThxXMLNodeHandler* {
      return AChild.LocalName() == u"fill" ? new TFillHandler(AList, this, &reader->Fills(), false) : nullptr;
    });
  });
  // "borders" with one "border" each.
  AHandlers.Add(QStringLiteral("borders"), [this, reader](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
    return new TListHandler(AParent, [this, reader](ThxXMLNodeHandler* AList, ThxXmlReader& AChild) -> ThxXMLNodeHandler* {
      return AChild.LocalName() == u"border" ? new TBorderHandler(AList, this, &reader->Borders(), AChild) : nullptr;
    });
  });
  // "cellStyleXfs" and "cellXfs" with one "xf" each.
  for (const bool cellXF : {false, true})
    AHandlers.Add(cellXF ? QStringLiteral("cellXfs") : QStringLiteral("cellStyleXfs"),
                  [this, cellXF](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
                    // cellXF is captured by value because the callbacks outlive the loop variable;
                    // it decides which record list is filled and whether "xfId" is followed.
                    return new TListHandler(AParent, [this, cellXF](ThxXMLNodeHandler* AList, ThxXmlReader& AChild) -> ThxXMLNodeHandler* {
                      return AChild.LocalName() == u"xf" ? new TCellStyleHandler(AList, this, cellXF) : nullptr;
                    });
                  });
  // "dxfs" with one "dxf" each.
  AHandlers.Add(QStringLiteral("dxfs"), [this](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
    return new TListHandler(AParent, [this](ThxXMLNodeHandler* AList, ThxXmlReader& AChild) -> ThxXMLNodeHandler* {
      return AChild.LocalName() == u"dxf" ? new TDifferentialStyleHandler(AList, this) : nullptr;
    });
  });
}

// Offers the first font to the cell styles as the default font and puts the handle they return in
// its place. It has to run before AfterExecute, which takes its fonts from this list.
void ThxXLSXStyleReader::FontsRead()
{
  ThxSpreadSheetXLSXReader* reader = Reader();
  auto& fonts = reader->Fonts();
  if (fonts.empty()) return;
  // A copy, not a reference to the first entry: the loop below overwrites that entry, and the
  // later comparisons still need the old handle.
  const Ref<ThxSpreadSheetFontHandle> first = fonts.front();
  const Ref<ThxSpreadSheetFontHandle> adopted(reader->GetCellStyles().AdoptDefaultFont(first.Get()));
  if (adopted.Get() == first.Get()) return;
  // Equal fonts share one pooled handle, so the first font can occur again further on. A list A,
  // B, A with D adopted for A becomes D, B, D.
  for (auto& font : fonts)
    if (font.Get() == first.Get()) font = adopted;
}

// Runs after the elements have been read, so the ids in the records can be resolved whatever order
// the lists came in.
void ThxXLSXStyleReader::AfterExecute()
{
  ThxSpreadSheetXLSXReader* reader = Reader();
  const auto& fonts = reader->Fonts();
  const auto& fills = reader->Fills();
  const auto& borders = reader->Borders();
  const auto& formats = reader->Formats();
  // Gives nullptr when the apply flag is off or the id is outside the list, so that part is passed
  // to CreateCellStyle as absent. The sign is tested before the cast to an unsigned index.
  auto item = [](const auto& AList, bool AApply, int AIndex) {
    return AApply && AIndex >= 0 && AIndex < int(AList.size()) ? AList[std::size_t(AIndex)].Get() : nullptr;
  };
  for (const ThxXLSXCellStyle& record : FCellXF) {
    // The number format is found by its id alone, without asking ApplyNumberFormat. The file's own
    // formats come first, the earliest match winning, and so they take precedence over a
    // predefined format with the same id.
    ThxSpreadSheetFormatHandle* format = nullptr;
    for (const auto& candidate : formats)
      if (candidate->FormatCodeID() == record.NumberFormatId) {
        format = candidate.Get();
        break;
      }
    // A negative id means no number format was named, and the format then stays null.
    if (!format && record.NumberFormatId >= 0)
      format = reader->GetCellStyles().Formats().PredefinedFormats().GetFormatHandleByID(record.NumberFormatId);
    auto style = reader->CreateCellStyle(item(fonts, record.ApplyFont, record.FontId), format, item(borders, record.ApplyBorder, record.BorderId),
                                         item(fills, record.ApplyFill, record.FillId));
    style->SetAlignHorz(record.AlignHorz);
    style->SetAlignHorzIndent(reader->ColumnWidthHelper().SpacesNumberToPixels(record.AlignHorzIndent));
    style->SetAlignVert(record.AlignVert);
    style->SetRotation(record.Rotation);
    // The states are gathered from the record and set in one go.
    ThxSpreadSheetCellStates states;
    if (record.ShrinkToFit) states.Include(csShrinkToFit);
    if (record.WordWrap) states.Include(csWordWrap);
    if (record.Locked) states.Include(csLocked);
    if (record.Hidden) states.Include(csHidden);
    if (record.QuotePrefix) states.Include(csQuotePrefix);
    style->SetStates(states);
    // One style is added per record, in the order of the "xf" elements, because cells name their
    // style by that position.
    reader->Styles().push_back(reader->AddCellStyle(std::move(style)));
  }
  // The records have served their purpose once the styles exist; emptying both lists also keeps
  // them from being built a second time.
  FCellXF.clear();
  FCellStyleXF.clear();
}

// Makes the file-local reading of alignment available to other code, with the same rule that
// missing attributes keep AStyle's values.
void ThxXLSXStyleReader::ReadAlignment(const ThxXmlReader& AReader, ThxXLSXCellStyle& AStyle) { ReadAlignmentElement(AReader, AStyle); }
