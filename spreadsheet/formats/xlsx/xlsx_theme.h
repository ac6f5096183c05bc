// The theme part (scheme colours and the fill and line styles of its format scheme) and the
// resolution of every colour element the XLSX readers meet: SpreadsheetML colours (rgb, theme with
// tint, indexed, auto) and DrawingML colours with their modifiers, fills and lines.
#pragma once

#include "platform/core/colors.h"
#include "platform/core/xml_reader.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>

#include <memory>
#include <utility>
#include <vector>

class ThxSpreadSheetCustomFiler;
class ThxXLSXCustomDocumentReader;
struct hxResourceString;

// The styles of the drawing objects' brushes and pens.
using ThxXLSXBrushStyle = ThxGPBrushStyle;
using ThxXLSXGradientMode = ThxGPBrushGradientMode;
using ThxXLSXPenStyle = ThxGPPenStyle;

// A DrawingML fill as the reader builds it (drawings turn it into their brush).
struct ThxXLSXBrush {
  ThxXLSXBrushStyle Style = gpbsSolid;
  ThxAlphaColor Color = hxAlphaColorNone;
  std::vector<std::pair<ThxAlphaColor, double>> GradientPoints;  // colour, offset 0..1
  ThxXLSXGradientMode GradientMode = gpbgmHorizontal;
  QImage Texture;
};

// A DrawingML line.
struct ThxXLSXPen {
  double Width = 1;  // pixels
  ThxXLSXPenStyle Style = gppsSolid;
  ThxXLSXBrush Brush;
};

class ThxXLSXReaderThemeData {
public:
  // The twelve scheme names in theme-index order.
  static const QStringList& ThemeColorNames();

  QList<TColor>& Colors() { return FColors; }
  const QList<TColor>& Colors() const { return FColors; }
  QHash<QString, TColor>& ColorMap() { return FColorMap; }
  const QHash<QString, TColor>& ColorMap() const { return FColorMap; }
  int BrushCount() const { return int(FBrushes.size()); }
  int PenCount() const { return int(FPens.size()); }

  void Clear();
  void AddColor(TColor AColor) { FColors.append(AColor); }
  ThxXLSXBrush& AddBrush();
  ThxXLSXPen& AddPen();
  const ThxXLSXBrush* TryGetBrush(int AIndex) const;
  const ThxXLSXPen* TryGetPen(int AIndex) const;
  // At the end of a colour scheme: the twelve colours in index order and the aliases.
  void CompleteColorScheme();
  // The colours of the default Office theme, for a workbook whose theme part is missing or
  // unreadable (what was read of it goes).
  void AssignDefaultColorScheme();

private:
  QList<TColor> FColors;
  QHash<QString, TColor> FColorMap;
  std::vector<std::unique_ptr<ThxXLSXBrush>> FBrushes;
  std::vector<std::unique_ptr<ThxXLSXPen>> FPens;
};

// What colour resolution needs of its reader: the theme in effect, the indexed colours of the
// styles part and the message channel (none for the theme record of a binary workbook).
struct ThxXLSXColorContext {
  const ThxXLSXReaderThemeData* Theme = nullptr;
  const QList<TColor>* IndexedColors = nullptr;
  ThxSpreadSheetCustomFiler* Filer = nullptr;
  void Warning(const hxResourceString& AMessage, const QVariantList& AArgs) const;
};

// The SpreadsheetML colour element under the reader (rgb, theme/tint, indexed, auto; clNone
// without any).
TColor hxXLSXReadColor(const ThxXmlReader& AReader, const ThxXLSXColorContext& AContext);
// The indexed colour rules alone.
TColor hxXLSXIndexedColor(int AIndex, const ThxXLSXColorContext& AContext);
// The system colour named "cl" + AName (case-insensitive); false when the name is unknown.
bool hxXLSXTryGetSystemColor(const QString& AName, TColor& AColor);

// A DrawingML colour being built: a base colour, alpha and the lumMod/lumOff/shade modifiers.
class ThxXLSXAdvancedColor {
public:
  TColor Base = clDefault;
  int Alpha = 255;
  bool HasLumMod = false, HasLumOff = false, HasShade = false;
  double LumMod = 0, LumOff = 0, Shade = 0;
  ThxAlphaColor Result() const;
};

// Handler of one DrawingML colour element (a:srgbClr, a:sysClr, a:schemeClr): the base from its
// attributes, the modifiers (a:alpha, a:lumMod, a:lumOff, a:shade) from its children (a:sysClr's
// children are skipped); writes the result into ATarget when the element ends.
class ThxXLSXAdvancedColorHandler : public ThxXMLNodeHandler {
public:
  ThxXLSXAdvancedColorHandler(ThxXMLNodeHandler* AParent, const ThxXLSXColorContext& AContext, ThxAlphaColor* ATarget);
  void OnAttributes(ThxXmlReader& AReader) override;
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override;
  void OnEnd() override;
  const ThxXLSXAdvancedColor& Color() const { return FColor; }

private:
  ThxXLSXColorContext FContext;
  ThxAlphaColor* FTarget;
  ThxXLSXAdvancedColor FColor;
  bool FSkipChildren = false;
};

// Handlers of fills and lines (a:solidFill, a:gradFill, a:pattFill, a:blipFill, a:noFill, a:ln).
// A blip is looked up through the document reader's relationships when one is given.
ThxXMLNodeHandler* hxXLSXCreateBrushHandler(ThxXMLNodeHandler* AParent, ThxXmlReader& AReader, const ThxXLSXColorContext& AContext,
                                            ThxXLSXBrush* ABrush, ThxXLSXCustomDocumentReader* ADocument);
ThxXMLNodeHandler* hxXLSXCreatePenHandler(ThxXMLNodeHandler* AParent, const ThxXLSXColorContext& AContext, ThxXLSXPen* APen,
                                          ThxXLSXCustomDocumentReader* ADocument);
// The 8 x 8 preset pattern of that name (any case), foreground bits set; false when unknown.
bool hxXLSXGetPresetPattern(const QString& AName, std::array<quint8, 8>& ARows);

// Fills the theme data from the a:themeElements children of a theme part (the document root is
// skipped). Without a colour context filer, warnings are dropped.
void hxXLSXInitializeThemeHandlers(ThxXMLNodeHandlers& AHandlers, ThxXLSXReaderThemeData* AThemeData, const ThxXLSXColorContext& AContext,
                                   ThxXLSXCustomDocumentReader* ADocument);
