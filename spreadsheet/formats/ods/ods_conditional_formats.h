// The conditional formats of an OpenDocument table ("calcext:conditional-format" elements): each
// condition, colour scale, data bar and icon set becomes a rule of the sheet's conditional
// formatting over the format's target ranges. Expressions name other sheets, so they are set once
// every sheet exists.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

class ThxSpreadSheetODSReader;
class ThxSpreadSheetTableView;
class ThxXMLNode;

class ThxSpreadSheetODSReaderConditionalFormatParser {
public:
  ThxSpreadSheetODSReaderConditionalFormatParser(ThxSpreadSheetODSReader* AOwner, ThxSpreadSheetTableView* AView)
    : FOwner(AOwner), FView(AView)
  {
  }
  // One "calcext:conditional-format" with its entries.
  void Execute(const ThxXMLNode& ANode);
  // The parameters of a condition call's inside ("1,5" of "between(1,5)"): split at the commas
  // that are outside brackets, parentheses and quotes.
  static QStringList ExtractParams(QStringView AText);

private:
  ThxSpreadSheetODSReader* FOwner;
  ThxSpreadSheetTableView* FView;
};
