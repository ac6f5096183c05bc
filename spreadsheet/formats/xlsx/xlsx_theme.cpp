/*
 * Turns theme and colour markup into colours, brushes and pens. hxXLSXInitializeThemeHandlers
 * registers a tree of node handlers; they take attributes first, then children, and store results
 * through pointers handed down by the parent, so a target must outlive its handler. The colour
 * scheme has to be complete before the fill and line lists are read, because scheme colours are
 * looked up by name at that moment. hxXLSXReadColor serves the spreadsheet's own colour elements
 * and picks from the same theme data by index.
 */
#include "spreadsheet/formats/xlsx/xlsx_theme.h"

#include "platform/core/mul_div.h"
#include "platform/core/streams.h"
#include "spreadsheet/core/io/spreadsheet_format_utilities.h"
#include "spreadsheet/formats/xlsx/xlsx_reader.h"
#include "spreadsheet/formats/xlsx/xlsx_vocabulary.h"
#include "spreadsheet/foundation/number_format_colors.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <algorithm>
#include <cmath>

namespace {
// There are 914400 EMU to the inch, so at 96 pixels per inch one pixel is 914400 / 96 = 9525.
constexpr double EMUPerPixel = 9525;

bool IsColorElement(QStringView AName) { return AName == u"a:srgbClr" || AName == u"a:sysClr" || AName == u"a:schemeClr"; }

bool IsFillElement(QStringView AName)
{
  return AName == u"a:solidFill" || AName == u"a:gradFill" || AName == u"a:pattFill" || AName == u"a:blipFill" || AName == u"a:noFill";
}

// AFound tells whether a number was read, not whether the attribute is there: a missing, empty or
// malformed value such as "50%" gives false and ADefault.
qint64 AttributeAsInt64(const ThxXmlReader& AReader, QStringView AName, qint64 ADefault, bool* AFound = nullptr)
{
  QString text;
  bool ok = false;
  qint64 value = 0;
  if (AReader.TryGetAttribute(AName, text)) value = text.trimmed().toLongLong(&ok);
  if (AFound) *AFound = ok;
  return ok ? value : ADefault;
}

// An 8 by 8 bitmap with one byte per row, top row first. ApplyPattern takes the highest bit as the
// leftmost pixel and paints set bits in the foreground colour.
struct TPattern {
  const char16_t* Name;
  std::array<quint8, 8> Rows;
};

const TPattern Patterns[] = {
  {u"DASHDNDIAG", {0x88, 0x44, 0x22, 0x11, 0x00, 0x00, 0x00, 0x00}}, {u"DASHHORZ", {0xF0, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00}},
  {u"DASHUPDIAG", {0x11, 0x22, 0x44, 0x88, 0x00, 0x00, 0x00, 0x00}}, {u"DASHVERT", {0x80, 0x80, 0x80, 0x80, 0x08, 0x08, 0x08, 0x08}},
  {u"DIAGBRICK", {0x01, 0x02, 0x04, 0x08, 0x18, 0x24, 0x42, 0x81}},  {u"DIVOT", {0x10, 0x08, 0x10, 0x00, 0x80, 0x01, 0x80, 0x00}},
  {u"DKDNDIAG", {0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66, 0x33, 0x99}},   {u"DKHORZ", {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}},
  {u"DKUPDIAG", {0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC, 0x99}},   {u"DKVERT", {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC}},
  {u"DOTDMND", {0x80, 0x00, 0x22, 0x00, 0x08, 0x00, 0x22, 0x00}},    {u"DOTGRID", {0xAA, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00}},
  {u"HORZBRICK", {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08}},  {u"LGCHECK", {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F}},
  {u"LGCONFETTI", {0xB1, 0x30, 0x03, 0x1B, 0xD8, 0xC0, 0x0C, 0x8D}}, {u"LGGRID", {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},
  {u"LTDNDIAG", {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11}},   {u"LTHORZ", {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}},
  {u"LTUPDIAG", {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88}},   {u"LTVERT", {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88}},
  {u"NARHORZ", {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00}},    {u"TRELLIS", {0xFF, 0x66, 0xFF, 0x99, 0xFF, 0x66, 0xFF, 0x99}},
  {u"WDDNDIAG", {0xC1, 0xE0, 0x70, 0x38, 0x1C, 0x0E, 0x07, 0x83}},   {u"WEAVE", {0x88, 0x54, 0x22, 0x45, 0x88, 0x14, 0x22, 0x51}},
  {u"NARVERT", {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},    {u"OPENDMND", {0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82, 0x01}},
  {u"PCT05", {0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00}},      {u"PCT10", {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00}},
  {u"PCT20", {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00}},      {u"PCT25", {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}},
  {u"PCT30", {0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11}},      {u"PCT40", {0xAA, 0x55, 0xAA, 0x51, 0xAA, 0x55, 0xAA, 0x15}},
  {u"PCT50", {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}},      {u"PCT60", {0xEE, 0x55, 0xBB, 0x55, 0xEE, 0x55, 0xBB, 0x55}},
  {u"PCT70", {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}},      {u"PCT75", {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF}},
  {u"PCT80", {0xEF, 0xFF, 0xFE, 0xFF, 0xEF, 0xFF, 0xFE, 0xFF}},      {u"PCT90", {0xFF, 0xFF, 0xFF, 0xF7, 0xFF, 0xFF, 0xFF, 0x7F}},
  {u"PLAID", {0xAA, 0x55, 0xAA, 0x55, 0xF0, 0xF0, 0xF0, 0xF0}},      {u"SHINGLE", {0x03, 0x84, 0x48, 0x30, 0x0C, 0x02, 0x01, 0x01}},
  {u"SMCHECK", {0x99, 0x66, 0x66, 0x99, 0x99, 0x66, 0x66, 0x99}},    {u"SMCONFETTI", {0x80, 0x08, 0x40, 0x02, 0x10, 0x01, 0x20, 0x04}},
  {u"SMGRID", {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88}},     {u"SOLIDDMND", {0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x10, 0x00}},
  {u"SPHERE", {0x77, 0x89, 0x8F, 0x8F, 0x77, 0x98, 0xF8, 0xF8}},     {u"WAVE", {0x18, 0x25, 0xC0, 0x00, 0x18, 0x25, 0xC0, 0x00}},
  {u"WDUPDIAG", {0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xC1}},   {u"ZIGZAG", {0x81, 0x42, 0x24, 0x18, 0x81, 0x42, 0x24, 0x18}},
};

struct TSystemColorName {
  const char16_t* Name;
  TColor Color;
};

// The names carry the prefix "cl" that hxXLSXTryGetSystemColor puts before the name from the file,
// so "windowText" finds clWindowText.
const TSystemColorName SystemColorNames[] = {
  {u"clScrollBar", clScrollBar},
  {u"clBackground", clBackground},
  {u"clActiveCaption", clActiveCaption},
  {u"clInactiveCaption", clInactiveCaption},
  {u"clMenu", clMenu},
  {u"clWindow", clWindow},
  {u"clWindowFrame", clWindowFrame},
  {u"clMenuText", clMenuText},
  {u"clWindowText", clWindowText},
  {u"clCaptionText", clCaptionText},
  {u"clActiveBorder", clActiveBorder},
  {u"clInactiveBorder", clInactiveBorder},
  {u"clAppWorkSpace", clAppWorkSpace},
  {u"clHighlight", clHighlight},
  {u"clHighlightText", clHighlightText},
  {u"clBtnFace", clBtnFace},
  {u"clBtnShadow", clBtnShadow},
  {u"clGrayText", clGrayText},
  {u"clBtnText", clBtnText},
  {u"clInactiveCaptionText", clInactiveCaptionText},
  {u"clBtnHighlight", clBtnHighlight},
  {u"cl3DDkShadow", cl3DDkShadow},
  {u"cl3DLight", cl3DLight},
  {u"clInfoText", clInfoText},
  {u"clInfoBk", clInfoBk},
  {u"clHotLight", clHotLight},
  {u"clGradientActiveCaption", clGradientActiveCaption},
  {u"clGradientInactiveCaption", clGradientInactiveCaption},
  {u"clMenuHighlight", clMenuHighlight},
  {u"clMenuBar", clMenuBar},
};
}  // namespace

// ---------------------------------------------------------------------------------------------

const QStringList& ThxXLSXReaderThemeData::ThemeColorNames()
{
  // The order is the index used by the "theme" attribute: theme="1" is dk1 and theme="4" is
  // accent1. It is not the order of a:clrScheme in the file, where dk1 comes before lt1. Moving a
  // name would recolour cells that use theme colours, and AssignDefaultColorScheme lists its
  // colours in the same order.
  static const QStringList names{QStringLiteral("lt1"),     QStringLiteral("dk1"),     QStringLiteral("lt2"),     QStringLiteral("dk2"),
                                 QStringLiteral("accent1"), QStringLiteral("accent2"), QStringLiteral("accent3"), QStringLiteral("accent4"),
                                 QStringLiteral("accent5"), QStringLiteral("accent6"), QStringLiteral("hlink"),   QStringLiteral("folHlink")};
  return names;
}

// Destroys the brushes and pens, so references from AddBrush and AddPen and pointers from
// TryGetBrush and TryGetPen end here.
void ThxXLSXReaderThemeData::Clear()
{
  FColors.clear();
  FColorMap.clear();
  FBrushes.clear();
  FPens.clear();
}

ThxXLSXBrush& ThxXLSXReaderThemeData::AddBrush()
{
  // Held by pointer so that the brush keeps its address while the vector grows; a handler still
  // filling it holds that address.
  FBrushes.push_back(std::make_unique<ThxXLSXBrush>());
  return *FBrushes.back();
}

ThxXLSXPen& ThxXLSXReaderThemeData::AddPen()
{
  FPens.push_back(std::make_unique<ThxXLSXPen>());
  return *FPens.back();
}

const ThxXLSXBrush* ThxXLSXReaderThemeData::TryGetBrush(int AIndex) const
{
  return AIndex >= 0 && AIndex < BrushCount() ? FBrushes[std::size_t(AIndex)].get() : nullptr;
}

const ThxXLSXPen* ThxXLSXReaderThemeData::TryGetPen(int AIndex) const
{
  return AIndex >= 0 && AIndex < PenCount() ? FPens[std::size_t(AIndex)].get() : nullptr;
}

// Fills gaps with clDefault, so a theme with missing entries still yields all twelve indexes.
// Colours are appended, so FColors must be empty on entry: a second run would add twelve more and
// leave indexes 0 to 11 at the old values.
void ThxXLSXReaderThemeData::CompleteColorScheme()
{
  for (const QString& name : ThemeColorNames()) {
    if (!FColorMap.contains(name)) FColorMap.insert(name, clDefault);
    FColors.append(FColorMap.value(name));
  }
  // These aliases copy the values, so they have to follow the loop above and would not notice a
  // later change to dk1 or lt1. The placeholder phClr resolves to accent1 here.
  FColorMap.insert(QStringLiteral("tx1"), FColorMap.value(QStringLiteral("dk1")));
  FColorMap.insert(QStringLiteral("tx2"), FColorMap.value(QStringLiteral("dk2")));
  FColorMap.insert(QStringLiteral("bg1"), FColorMap.value(QStringLiteral("lt1")));
  FColorMap.insert(QStringLiteral("bg2"), FColorMap.value(QStringLiteral("lt2")));
  FColorMap.insert(QStringLiteral("phClr"), FColorMap.value(QStringLiteral("accent1")));
}

void ThxXLSXReaderThemeData::AssignDefaultColorScheme()
{
  Clear();
  // Splits a 0xRRGGBB literal for hxRGB: 0x1F497D gives 0x1F, 0x49 and 0x7D.
  auto rgb = [](quint32 AValue) { return hxRGB(int(AValue >> 16) & 0xFF, int(AValue >> 8) & 0xFF, int(AValue) & 0xFF); };
  // One colour for each entry of ThemeColorNames, in its order; the first light and dark colours
  // follow the system's window colours.
  const TColor colors[] = {clWindow,      clWindowText,  rgb(0xEEECE1), rgb(0x1F497D), rgb(0x4F81BD), rgb(0xC0504D),
                           rgb(0x9BBB59), rgb(0x8064A2), rgb(0x4BACC6), rgb(0xF79646), rgb(0x0000FF), rgb(0x800080)};
  const QStringList& names = ThemeColorNames();
  for (int i = 0; i < names.size(); ++i) FColorMap.insert(names[i], colors[i]);
  CompleteColorScheme();
}

// ---------------------------------------------------------------------------------------------

void ThxXLSXColorContext::Warning(const hxResourceString& AMessage, const QVariantList& AArgs) const
{
  // Without a filer the message is dropped and the caller goes on with its fallback colour.
  if (Filer) Filer->DoError(AMessage, AArgs, ssmtWarning);
}

// AColor is left untouched when the name is unknown, so the caller can keep its own default.
bool hxXLSXTryGetSystemColor(const QString& AName, TColor& AColor)
{
  const QString name = QStringLiteral("cl") + AName;
  for (const TSystemColorName& item : SystemColorNames)
    if (name.compare(QStringView(item.Name), Qt::CaseInsensitive) == 0) {
      AColor = item.Color;
      return true;
    }
  return false;
}

TColor hxXLSXIndexedColor(int AIndex, const ThxXLSXColorContext& AContext)
{
  // A palette from the workbook replaces the built-in one entirely: an index outside it gives
  // clDefault and does not fall through to the standard colours.
  if (AContext.IndexedColors && !AContext.IndexedColors->isEmpty())
    return AIndex >= 0 && AIndex < AContext.IndexedColors->size() ? AContext.IndexedColors->at(AIndex) : clDefault;
  int index = AIndex;
  // Indexes 0 to 7 and 8 to 15 name the same eight colours, so 10 becomes 2, and 63 becomes 55.
  if (index > 7) index -= 8;
  if (index >= 0 && index < hxNumberFormatPaletteSize) return hxNumberFormatPaletteColor(index);
  // These are 64 and 65 before the shift, the system foreground and background, which have no
  // palette entry.
  if (index == 56 || index == 57) return clDefault;
  AContext.Warning(shxErrorInvalidColorIndex, {index});
  return clDefault;
}

// The first attribute present decides, in the order rgb, theme, indexed, auto. The two fallbacks
// differ: clDefault is an automatic or unresolved colour, clNone means the element named no colour
// at all.
TColor hxXLSXReadColor(const ThxXmlReader& AReader, const ThxXLSXColorContext& AContext)
{
  QString text;
  if (AReader.TryGetAttribute(u"rgb", text)) return ThxXLSXUtils::DecodeColor(text);
  if (AReader.TryGetAttribute(u"theme", text)) {
    int index = 0;
    if (!ThxXMLHelper::TryStrToInt(text.trimmed(), index)) index = 0;
    const QList<TColor>* colors = AContext.Theme ? &AContext.Theme->Colors() : nullptr;
    if (!colors || index < 0 || index >= colors->size()) {
      AContext.Warning(shxErrorInvalidColorIndex, {index});
      return clDefault;
    }
    TColor result = colors->at(index);
    QString tint;
    // A scheme entry with no valid colour is returned without tint. Negative tints darken and
    // positive ones lighten; the clamp keeps values within the range from -1 to 1 that the format
    // defines.
    if (AReader.TryGetAttribute(u"tint", tint) && hxIsValidColor(result)) {
      double value = 0;
      if (ThxXMLHelper::TryStrToFloat(tint.trimmed(), value)) result = ThxSpreadSheetColorHelper::ApplyTint(result, std::clamp(value, -1.0, 1.0));
    }
    return result;
  }
  if (AReader.TryGetAttribute(u"indexed", text)) {
    int index = 0;
    if (!ThxXMLHelper::TryStrToInt(text.trimmed(), index)) index = 0;
    return hxXLSXIndexedColor(index, AContext);
  }
  if (AReader.GetAttributeAsBoolean(u"auto", false)) return clDefault;
  return clNone;
}

// ---------------------------------------------------------------------------------------------

ThxAlphaColor ThxXLSXAdvancedColor::Result() const
{
  if (!hxIsValidColor(Base)) return hxAlphaColorNone;
  TColor color = hxColorToRGB(Base);
  if (HasLumMod || HasLumOff) {
    // The change is made on lightness, in a fixed order whatever the order in the file: scale
    // first, then offset. With l = 0.4, lumMod 40 and lumOff 60 the result is 0.4 * 40 / 100 + 60
    // / 100 = 0.76. The sum can leave the range, hence the clamp.
    double h, s, l;
    ThxSpreadSheetColorHelper::ColorToHSL(color, h, s, l);
    if (HasLumMod) l = l * LumMod / 100;
    if (HasLumOff) l = l + LumOff / 100;
    color = ThxSpreadSheetColorHelper::HSLToColor(h, s, std::clamp(l, 0.0, 1.0));
  }
  if (HasShade) {
    const int p = int(Shade);
    auto blend = [p](int c) { return std::min(255, MulDiv(c, p, 100) + MulDiv(128, 100 - p, 100)); };
    color = hxRGB(blend(hxGetRValue(color)), blend(hxGetGValue(color)), blend(hxGetBValue(color)));
  }
  return hxMakeAlphaColor(Alpha, hxGetRValue(color), hxGetGValue(color), hxGetBValue(color));
}

namespace {
// Reads the colour element itself (its name decides the base) into AColor.
void ReadBaseColor(const ThxXmlReader& AReader, const ThxXLSXColorContext& AContext, ThxXLSXAdvancedColor& AColor)
{
  const QString& name = AReader.Name();
  // A value that cannot be decoded is reported and becomes clNone, which Result turns into
  // hxAlphaColorNone, so one bad colour does not stop the reading.
  try {
    // A system colour is taken from lastClr, the RGB value stored in the file, whereas
    // TColorSchemeItemHandler resolves its name. A scheme name that the map lacks gives clNone
    // without a warning.
    if (name == u"a:srgbClr")
      AColor.Base = ThxXLSXUtils::DecodeColor(AReader.GetAttribute(u"val"));
    else if (name == u"a:sysClr")
      AColor.Base = ThxXLSXUtils::DecodeColor(AReader.GetAttribute(u"lastClr"));
    else if (name == u"a:schemeClr")
      AColor.Base = AContext.Theme ? AContext.Theme->ColorMap().value(AReader.GetAttribute(u"val"), clNone) : clNone;
  } catch (const EhxConvertError&) {
    AContext.Warning(shxErrorInvalidColor, {AReader.GetAttribute(u"val")});
    AColor.Base = clNone;
  }
}
}  // namespace

ThxXLSXAdvancedColorHandler::ThxXLSXAdvancedColorHandler(ThxXMLNodeHandler* AParent, const ThxXLSXColorContext& AContext,
                                                         ThxAlphaColor* ATarget)
  : ThxXMLNodeHandler(AParent), FContext(AContext), FTarget(ATarget)
{
}


void ThxXLSXAdvancedColorHandler::OnAttributes(ThxXmlReader& AReader)
{
  // Modifier children of a system colour are ignored; the flag is set here because attributes come
  // before children.
  FSkipChildren = AReader.Name() == u"a:sysClr";
  ReadBaseColor(AReader, FContext, FColor);
}

// Modifiers are plain values, so they are read on the spot and no child handler is returned.
// Without a readable val the Has flag stays false and Result skips the modifier.
ThxXMLNodeHandler* ThxXLSXAdvancedColorHandler::CreateHandler(ThxXmlReader& AReader)
{
  if (FSkipChildren) return nullptr;
  const QString& name = AReader.Name();
  bool found = false;
  const qint64 value = AttributeAsInt64(AReader, u"val", 0, &found);
  if (name == u"a:alpha") {
    // 100000 stands for full opacity: 50000 gives 50000 * 255 / 100000 = 127.5, rounded to 128.
    if (found) FColor.Alpha = std::clamp(int(std::lround(double(value) * 255 / 100000)), 0, 255);
  } else if (name == u"a:lumMod") {
    FColor.HasLumMod = found;
    FColor.LumMod = ThxXLSXUtils::DecodePercents(value);
  } else if (name == u"a:lumOff") {
    FColor.HasLumOff = found;
    FColor.LumOff = ThxXLSXUtils::DecodePercents(value);
  } else if (name == u"a:shade") {
    FColor.HasShade = found;
    FColor.Shade = std::clamp(ThxXLSXUtils::DecodePercents(value), 0.0, 100.0);
  }
  return nullptr;
}

void ThxXLSXAdvancedColorHandler::OnEnd()
{
  if (FTarget) *FTarget = FColor.Result();
}

namespace {
// Gives null for an element that is not a colour, so callers can pass in any child without
// checking it first.
ThxXMLNodeHandler* CreateColorElementHandler(ThxXMLNodeHandler* AParent, ThxXmlReader& AReader, const ThxXLSXColorContext& AContext,
                                             ThxAlphaColor* ATarget)
{
  if (!IsColorElement(AReader.Name())) return nullptr;
  return new ThxXLSXAdvancedColorHandler(AParent, AContext, ATarget);
}

// An element whose colour child is the value (a:fgClr, a:bgClr).
class TColorContainerHandler : public ThxXMLNodeHandler {
public:
  TColorContainerHandler(ThxXMLNodeHandler* AParent, const ThxXLSXColorContext& AContext, ThxAlphaColor* ATarget)
    : ThxXMLNodeHandler(AParent), FContext(AContext), FTarget(ATarget)
  {
  }
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    return CreateColorElementHandler(this, AReader, FContext, FTarget);
  }

private:
  // A copy, so the caller's context may go away; the theme and palette it points to must still
  // last.
  ThxXLSXColorContext FContext;
  ThxAlphaColor* FTarget;
};

// A fill element of the theme ("a:solidFill", "a:gradFill", "a:blipFill", "a:pattFill", "a:noFill").
class TBrushHandler : public ThxXMLNodeHandler {
public:
  TBrushHandler(ThxXMLNodeHandler* AParent, const ThxXLSXColorContext& AContext, ThxXLSXBrush* ABrush, ThxXLSXCustomDocumentReader* ADocument,
                const QString& AKind)
    : ThxXMLNodeHandler(AParent), FContext(AContext), FBrush(ABrush), FDocument(ADocument), FKind(AKind)
  {
  }

  void OnAttributes(ThxXmlReader& AReader) override
  {
    // A pattern sets no style yet, as that depends on the preset being known. A picture fill
    // starts as clear, like a:noFill, and ReadBlip changes it if the image loads.
    if (FKind == u"a:solidFill")
      FBrush->Style = gpbsSolid;
    else if (FKind == u"a:gradFill")
      FBrush->Style = gpbsGradient;
    else if (FKind == u"a:pattFill")
      FPreset = AReader.GetAttribute(u"prst");
    else
      FBrush->Style = gpbsClear;
  }

  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    const QString& name = AReader.Name();
    if (FKind == u"a:solidFill") return CreateColorElementHandler(this, AReader, FContext, &FColor);
    if (FKind == u"a:gradFill") {
      if (name == u"a:gsLst") {
        FBrush->GradientPoints.clear();
        return new TStopListHandler(this, this);
      }
      if (name == u"a:lin") {
        // The angle comes in 60000ths of a degree: 5400000 is 90 degrees and gives sector 90 / 45
        // = 2. The normalizing turns -45 into 315. An angle of 350 rounds to sector 8, which
        // ApplySector treats like 0.
        const int angle = ThxXLSXUtils::DecodePositiveFixedAngle(AttributeAsInt64(AReader, u"ang", 0));
        const int normalized = ((angle % 360) + 360) % 360;
        FSector = int(std::nearbyint(normalized / 45.0));
      }
      return nullptr;
    }
    if (FKind == u"a:pattFill") {
      if (name == u"a:fgClr") return new TColorContainerHandler(this, FContext, &FForeground);
      if (name == u"a:bgClr") return new TColorContainerHandler(this, FContext, &FBackground);
      return nullptr;
    }
    if (FKind == u"a:blipFill" && name == u"a:blip") ReadBlip(AReader);
    return nullptr;
  }

  void OnEnd() override
  {
    if (FKind == u"a:solidFill")
      FBrush->Color = FColor;
    else if (FKind == u"a:gradFill")
      ApplySector();
    else if (FKind == u"a:pattFill")
      ApplyPattern();
  }

  void AddStop(ThxAlphaColor AColor, double APosition) { FBrush->GradientPoints.emplace_back(AColor, APosition); }
  const ThxXLSXColorContext& Context() const { return FContext; }

private:
  // "a:gs": one stop of a gradient.
  class TStopHandler : public ThxXMLNodeHandler {
  public:
    TStopHandler(ThxXMLNodeHandler* AParent, TBrushHandler* AOwner) : ThxXMLNodeHandler(AParent), FOwner(AOwner) {}
    void OnAttributes(ThxXmlReader& AReader) override
    {
      // Positions come in thousandths of a percent and are kept as 0 to 1: 35000 / 1000 / 100 =
      // 0.35.
      FPosition = std::clamp(double(AttributeAsInt64(AReader, u"pos", 0)) / 1000, 0.0, 100.0) / 100;
    }
    ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
    {
      return CreateColorElementHandler(this, AReader, FOwner->Context(), &FColor);
    }
    void OnEnd() override { FOwner->AddStop(FColor, FPosition); }

  private:
    TBrushHandler* FOwner;
    ThxAlphaColor FColor = hxAlphaColorNone;
    double FPosition = 0;
  };

  // "a:gsLst": the stops of a gradient.
  class TStopListHandler : public ThxXMLNodeHandler {
  public:
    TStopListHandler(ThxXMLNodeHandler* AParent, TBrushHandler* AOwner) : ThxXMLNodeHandler(AParent), FOwner(AOwner) {}
    ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
    {
      return AReader.Name() == u"a:gs" ? new TStopHandler(this, FOwner) : nullptr;
    }

  private:
    TBrushHandler* FOwner;
  };

  void ApplySector()
  {
    switch (FSector) {
      case 1: case 5: FBrush->GradientMode = gpbgmForwardDiagonal; break;
      case 2: case 6: FBrush->GradientMode = gpbgmVertical; break;
      case 3: case 7: FBrush->GradientMode = gpbgmBackwardDiagonal; break;
      default: FBrush->GradientMode = gpbgmHorizontal; break;
    }
    // Sectors 4 to 7 run along the same axes as 0 to 3 but the other way, so the stops are turned
    // round instead. Positions 0, 0.3, 1 become 0, 0.7, 1; reversing the list as well keeps them
    // ascending.
    if (FSector >= 4 && FSector <= 7) {
      auto& points = FBrush->GradientPoints;
      std::reverse(points.begin(), points.end());
      for (auto& point : points) point.second = 1 - point.second;
    }
  }

  void ApplyPattern()
  {
    std::array<quint8, 8> rows{};
    if (!hxXLSXGetPresetPattern(FPreset, rows)) {
      FBrush->Style = gpbsClear;
      return;
    }
    // Format_ARGB32 makes setPixel take the value as alpha, red, green, blue, so ThxAlphaColor
    // must have that layout. The mask 0x80 >> x goes from the left pixel at x = 0 to the right one
    // at x = 7.
    QImage image(8, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) image.setPixel(x, y, (rows[std::size_t(y)] & (0x80 >> x)) ? FForeground : FBackground);
    FBrush->Texture = image;
    FBrush->Style = gpbsTexture;
  }

  // "a:blip" of a picture fill.
  void ReadBlip(ThxXmlReader& AReader)
  {
    // The picture is named by relationship id and resolved in the relationships of the part being
    // read, so the same id can mean another file in another part.
    const QString id = ThxXLSXUtils::RelationshipAttribute(AReader, u"embed");
    const ThxXLSXRelationship* relationship = FDocument ? FDocument->Rels().Find(id) : nullptr;
    if (!relationship) {
      FContext.Warning(shxErrorPictureCannotBeFound, {(FDocument ? FDocument->FileName() : QString()) + u':' + id});
      return;
    }
    std::unique_ptr<hxMemoryStream> data = FDocument->Reader()->ReadFile(relationship->Target);
    QImage image;
    if (image.loadFromData(data->Data())) {
      FBrush->Texture = image;
      FBrush->Style = gpbsTexture;
    }
  }

  ThxXLSXColorContext FContext;
  ThxXLSXBrush* FBrush;
  ThxXLSXCustomDocumentReader* FDocument;
  // A copy of the element name: the reader moves on to the children, but the later methods still
  // have to know the kind.
  QString FKind;
  ThxAlphaColor FColor = hxAlphaColorNone;
  ThxAlphaColor FForeground = hxAlphaColorNone;
  ThxAlphaColor FBackground = hxAlphaColorNone;
  QString FPreset;
  // Direction in steps of 45 degrees; stays 0, horizontal, if the gradient has no a:lin.
  int FSector = 0;
};

// "a:ln": a line of the line style list.
class TPenHandler : public ThxXMLNodeHandler {
public:
  TPenHandler(ThxXMLNodeHandler* AParent, const ThxXLSXColorContext& AContext, ThxXLSXPen* APen, ThxXLSXCustomDocumentReader* ADocument)
    : ThxXMLNodeHandler(AParent), FContext(AContext), FPen(APen), FDocument(ADocument)
  {
  }
  void OnAttributes(ThxXmlReader& AReader) override
  {
    bool found = false;
    const qint64 width = AttributeAsInt64(AReader, u"w", 0, &found);
    // Without a readable w the pen keeps the width it had. A width of 19050 gives 19050 / 9525 = 2
    // pixels.
    if (found) FPen->Width = double(width) / EMUPerPixel;
  }
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    if (AReader.Name() == u"a:prstDash") {
      // The cast needs both pen style enumerations to number their styles alike.
      FPen->Style = ThxXLSXPenStyle(ThxSpreadSheetXLSXHelper::StringToPenStyle(AReader.GetAttribute(u"val")));
      return nullptr;
    }
    return hxXLSXCreateBrushHandler(this, AReader, FContext, &FPen->Brush, FDocument);
  }

private:
  ThxXLSXColorContext FContext;
  ThxXLSXPen* FPen;
  ThxXLSXCustomDocumentReader* FDocument;
};

// --- Theme part ---

// One colour of "a:clrScheme" ("a:dk1", "a:lt1", "a:accent1"...).
class TColorSchemeItemHandler : public ThxXMLNodeHandler {
public:
  TColorSchemeItemHandler(ThxXMLNodeHandler* AParent, ThxXLSXReaderThemeData* ATheme, const ThxXLSXColorContext& AContext, const QString& AName)
    : ThxXMLNodeHandler(AParent), FTheme(ATheme), FContext(AContext), FName(AName)
  {
  }
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    const QString& name = AReader.Name();
    const QString value = AReader.GetAttribute(u"val");
    if (name == u"a:srgbClr") {
      try {
        FValue = ThxXLSXUtils::DecodeColor(value);
      } catch (const EhxConvertError&) {
        FContext.Warning(shxErrorInvalidColor, {value});
      }
    } else if (name == u"a:sysClr") {
      TColor color;
      // The name is resolved to the system colour constant, so the scheme follows the system
      // rather than the stored lastClr.
      if (hxXLSXTryGetSystemColor(value, color))
        FValue = color;
      else
        FContext.Warning(shxErrorInvalidColor, {value});
    }
    return nullptr;
  }
  // Runs even when the colour was missing or unreadable; the name then maps to clDefault.
  void OnEnd() override { FTheme->ColorMap().insert(FName, FValue); }

private:
  ThxXLSXReaderThemeData* FTheme;
  ThxXLSXColorContext FContext;
  QString FName;
  TColor FValue = clDefault;
};

// "a:clrScheme".
class TColorSchemeHandler : public ThxXMLNodeHandler {
public:
  TColorSchemeHandler(ThxXMLNodeHandler* AParent, ThxXLSXReaderThemeData* ATheme, const ThxXLSXColorContext& AContext)
    : ThxXMLNodeHandler(AParent), FTheme(ATheme), FContext(AContext)
  {
  }
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    // The local name drops the prefix, so a:accent1 is stored as accent1, the form ThemeColorNames
    // uses.
    return new TColorSchemeItemHandler(this, FTheme, FContext, AReader.LocalName().toString());
  }
  void OnEnd() override { FTheme->CompleteColorScheme(); }

private:
  ThxXLSXReaderThemeData* FTheme;
  ThxXLSXColorContext FContext;
};

// "a:fillStyleLst", "a:bgFillStyleLst" or "a:lnStyleLst".
class TStyleListHandler : public ThxXMLNodeHandler {
public:
  TStyleListHandler(ThxXMLNodeHandler* AParent, ThxXLSXReaderThemeData* ATheme, const ThxXLSXColorContext& AContext,
                    ThxXLSXCustomDocumentReader* ADocument, bool APens)
    : ThxXMLNodeHandler(AParent), FTheme(ATheme), FContext(AContext), FDocument(ADocument), FPens(APens)
  {
  }
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    if (FPens) return hxXLSXCreatePenHandler(this, FContext, &FTheme->AddPen(), FDocument);
    // Checked before AddBrush, because styles are referred to by position and a foreign element
    // would shift the ones after it. a:noFill does take a place.
    if (!IsFillElement(AReader.Name())) return nullptr;
    return hxXLSXCreateBrushHandler(this, AReader, FContext, &FTheme->AddBrush(), FDocument);
  }

private:
  ThxXLSXReaderThemeData* FTheme;
  ThxXLSXColorContext FContext;
  ThxXLSXCustomDocumentReader* FDocument;
  bool FPens;
};
}  // namespace

// The caller's brush is filled in place and must live until the element ends. A null result means
// that the element is not a fill, and ABrush is untouched.
ThxXMLNodeHandler* hxXLSXCreateBrushHandler(ThxXMLNodeHandler* AParent, ThxXmlReader& AReader, const ThxXLSXColorContext& AContext,
                                            ThxXLSXBrush* ABrush, ThxXLSXCustomDocumentReader* ADocument)
{
  if (!IsFillElement(AReader.Name())) return nullptr;
  return new TBrushHandler(AParent, AContext, ABrush, ADocument, AReader.Name());
}

ThxXMLNodeHandler* hxXLSXCreatePenHandler(ThxXMLNodeHandler* AParent, const ThxXLSXColorContext& AContext, ThxXLSXPen* APen,
                                          ThxXLSXCustomDocumentReader* ADocument)
{
  return new TPenHandler(AParent, AContext, APen, ADocument);
}

bool hxXLSXGetPresetPattern(const QString& AName, std::array<quint8, 8>& ARows)
{
  // ARows is written only on a match.
  for (const TPattern& pattern : Patterns)
    if (AName.compare(QStringView(pattern.Name), Qt::CaseInsensitive) == 0) {
      ARows = pattern.Rows;
      return true;
    }
  return false;
}

// Only registers factories; they run later, during parsing. That is why the lambdas capture by
// value: AContext is copied, while the theme data and the document are held as pointers and must
// last until parsing ends.
void hxXLSXInitializeThemeHandlers(ThxXMLNodeHandlers& AHandlers, ThxXLSXReaderThemeData* AThemeData, const ThxXLSXColorContext& AContext,
                                   ThxXLSXCustomDocumentReader* ADocument)
{
  // "a:themeElements" with its "a:clrScheme" and "a:fmtScheme" (fill and line style lists).
  AHandlers.Add(QStringLiteral("a:themeElements"), [=](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
    auto* elements = new ThxXMLNodeHandler(AParent);
    elements->Handlers().Add(QStringLiteral("a:clrScheme"), [=](ThxXMLNodeHandler* AScheme, ThxXmlReader&) -> ThxXMLNodeHandler* {
      return new TColorSchemeHandler(AScheme, AThemeData, AContext);
    });
    // In the file a:clrScheme precedes a:fmtScheme, so the colour map is complete when these lists
    // look up scheme colours.
    elements->Handlers().Add(QStringLiteral("a:fmtScheme"), [=](ThxXMLNodeHandler* AFormat, ThxXmlReader&) -> ThxXMLNodeHandler* {
      auto* format = new ThxXMLNodeHandler(AFormat);
      format->Handlers().Add(QStringLiteral("a:fillStyleLst"), [=](ThxXMLNodeHandler* AList, ThxXmlReader&) -> ThxXMLNodeHandler* {
        return new TStyleListHandler(AList, AThemeData, AContext, ADocument, false);
      });
      format->Handlers().Add(QStringLiteral("a:lnStyleLst"), [=](ThxXMLNodeHandler* AList, ThxXmlReader&) -> ThxXMLNodeHandler* {
        return new TStyleListHandler(AList, AThemeData, AContext, ADocument, true);
      });
      return format;
    });
    return elements;
  });
}
