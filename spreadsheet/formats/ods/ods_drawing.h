// The drawing objects of an OpenDocument table: frames (pictures and text boxes), custom shapes,
// rectangles and ellipses, and cell annotations (comments), anchored in a cell or floating on the
// sheet, with the fill, line, text and protection of their graphic styles; and the hatch
// patterns their fills may name. Sheets hold no groups: a group's members become objects of their
// own. Lines, connectors and charts have no kind on a sheet and are left out.
#pragma once

#include "platform/core/colors.h"

#include <QString>
#include <QStringView>

#include <map>
#include <utility>

class ThxGPBrush;
class ThxSpreadSheetCell;
class ThxSpreadSheetContainer;
class ThxSpreadSheetODSReader;
class ThxSpreadSheetTableView;
class ThxXMLNode;

enum ThxSpreadSheetODSBrushPattern {
  sobpCell,
  sobpDiagonal,
  sobpSingle0,
  sobpSingle45,
  sobpSingle45Wide,
  sobpSingle90,
  sobpSingle135,
  sobpTriple
};

// The objects of one table; made by the table parser, which hands it every object element.
class ThxSpreadSheetODSReaderDrawingParser {
public:
  ThxSpreadSheetODSReaderDrawingParser(ThxSpreadSheetODSReader* AOwner, ThxSpreadSheetTableView* AView) : FOwner(AOwner), FView(AView) {}

  // One object element (read with text nodes): anchored in ABaseCell, or floating without one.
  // Elements that are no object the sheet can hold are a warning (once per load).
  void Execute(const ThxXMLNode& ANode, ThxSpreadSheetCell* ABaseCell);
  // The objects with a z-index take the sheet's first positions in ascending z-index order.
  void Finish();

  // The angle in degrees (counter-clockwise as written, so negated: the sheet's angles turn
  // clockwise) and the translation in pixels of a "draw:transform".
  static void ParseTransform(QStringView AText, double& AAngle, double& ATranslateX, double& ATranslateY);
  // The pattern of a "draw:hatch" (style, rotation in tenths of a degree, line distance in pixels).
  static ThxSpreadSheetODSBrushPattern HatchPattern(QStringView AStyle, int ARotation, int ADistance);
  // The brush becomes a two-colour texture of the pattern: line pixels AColor, the others
  // ABackground (hxAlphaColorNone: transparent).
  static void LoadHatchBrush(ThxGPBrush& ABrush, ThxSpreadSheetODSBrushPattern APattern, ThxAlphaColor AColor, ThxAlphaColor ABackground);

private:
  // The place in the z-order that a group's members share, in their order.
  struct TGroupPlace {
    int ZIndex = -1;  // none
    int Members = 0;
  };
  void ExecuteObject(const ThxXMLNode& ANode, ThxSpreadSheetCell* ABaseCell, TGroupPlace* AGroup);
  void ExecuteGroup(const ThxXMLNode& ANode, ThxSpreadSheetCell* ABaseCell, TGroupPlace* AOuter, int ADepth);
  // The z-index "draw:z-index" of an object; -1 when it has none (a negative one is a warning).
  int ZIndex(const ThxXMLNode& ANode);
  // The z-index's place, emptied for a later object of the same z-index.
  void ClearZIndex(int AIndex);

  ThxSpreadSheetODSReader* FOwner;
  ThxSpreadSheetTableView* FView;
  std::map<std::pair<int, int>, ThxSpreadSheetContainer*> FZOrder;  // (z-index, member of a group) -> object
};
