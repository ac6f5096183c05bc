// The conditional formats of an OpenDocument table ("calcext:conditional-format" elements): each
// condition, colour scale, data bar and icon set becomes a rule of the sheet's conditional
// formatting over the format's target ranges. The older form, "style:map" conditions of the cell
// styles, becomes rules over the cells that show those styles. Expressions name other sheets, so
// they are set once every sheet exists.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

class ThxSpreadSheetAreaList;
class ThxSpreadSheetODSReader;
class ThxSpreadSheetTableView;
class ThxXMLNode;

// One "style:map" of a cell style.
struct ThxSpreadSheetODSStyleMap {
  QString Condition;       // "cell-content()>5", "cell-content-is-between(1,3)", "is-true-formula(...)"
  QString ApplyStyleName;  // the style the cell shows while the condition holds
  QString BaseCellAddress; // the cell the condition's relative references are written for
};

class ThxSpreadSheetODSReaderConditionalFormatParser {
public:
  ThxSpreadSheetODSReaderConditionalFormatParser(ThxSpreadSheetODSReader* AOwner, ThxSpreadSheetTableView* AView)
    : FOwner(AOwner), FView(AView)
  {
  }
  // One "calcext:conditional-format" with its entries.
  void Execute(const ThxXMLNode& ANode);
  // The "style:map" conditions of one cell style over the cells that show it, in their order.
  void ExecuteStyleMaps(const std::vector<ThxSpreadSheetODSStyleMap>& AMaps, const ThxSpreadSheetAreaList& AAreas);
  // The parameters of a condition call's inside ("1,5" of "between(1,5)"): split at the commas
  // that are outside brackets, parentheses and quotes.
  static QStringList ExtractParams(QStringView AText);

private:
  // One condition as "calcext:value" writes it, with its style; false when it is of no kind that
  // makes a rule.
  bool AddCondition(const ThxSpreadSheetAreaList& AAreas, const QString& ACondition, const QString& ABase, const QString& AStyleName);

  ThxSpreadSheetODSReader* FOwner;
  ThxSpreadSheetTableView* FView;
};
