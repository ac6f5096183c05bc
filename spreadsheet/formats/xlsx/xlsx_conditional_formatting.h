// Conditional formats of a worksheet part. The sheet body keeps the rules SpreadsheetML can say in
// "conditionalFormatting" elements; the sheet's extension list may hold "x14:conditionalFormatting"
// elements with what only the 2010 extensions say (data-bar borders, negative bars, axis and
// direction, icon sets with their own icons or the newer presets). The reader joins an extended
// rule to the body rule that names it by id and orders the rules by priority at the end of the
// part; the writer puts every rule it can in the body (a data bar too, with its id) and the
// extended forms in the extension list.
#pragma once

#include "spreadsheet/formats/xlsx/xlsx_reader.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <QHash>
#include <QString>

#include <map>
#include <unordered_map>

class ThxSpreadSheetConditionalFormatting;
class ThxSpreadSheetCustomConditionalFormattingRule;
class ThxSpreadSheetXLSXWriter;
class ThxXmlWriter;

// The handler of every "conditionalFormatting" and "x14:conditionalFormatting" element of one
// worksheet part; the worksheet reader keeps it for the whole part and calls Finish at its end.
class ThxXLSXConditionalFormattingHandler : public ThxXLSXNodeHandler {
public:
  ThxXLSXConditionalFormattingHandler(ThxXLSXCustomDocumentReader* AOwner, ThxSpreadSheetConditionalFormatting* AFormatting);

  ThxSpreadSheetConditionalFormatting* ConditionalFormatting() const { return FFormatting; }
  // The handler for the next element: a body "conditionalFormatting" or, with AExtension, an
  // "x14:conditionalFormatting" of the extension list.
  ThxXMLNodeHandler* Enter(bool AExtension)
  {
    FInExtension = AExtension;
    return this;
  }
  // Whether the element being read is the extension form.
  bool InExtension() const { return FInExtension; }
  // The handler of a sheet's "extLst": its "x14:conditionalFormatting" elements come here.
  ThxXMLNodeHandler* CreateExtensionsHandler(ThxXMLNodeHandler* AParent);
  // Reads a range list ("A1:B5 $D$2"); pieces that are no areas are dropped.
  static void ParseAreas(const QString& AText, ThxSpreadSheetAreaList& AAreas);

  void OnAttributes(ThxXmlReader& AReader) override;
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override;
  void OnEnd() override;
  // At the end of the part: the rules with a priority move to the front, in priority order.
  void Finish();

  // --- What the rule handlers use ---
  const ThxSpreadSheetAreaList& CurrentAreas() const { return FCurrentAreas; }
  // A rule read in the current element: it gets the element's areas at its end.
  void AddCurrentRule(ThxSpreadSheetCustomConditionalFormattingRule* ARule, int APriority);
  // The rule a body rule registered under an extension id, or nullptr.
  ThxSpreadSheetCustomConditionalFormattingRule* FindRule(const QString& AId) const { return FRuleMap.value(AId); }
  // False for an id that another rule holds already.
  bool RegisterRule(const QString& AId, ThxSpreadSheetCustomConditionalFormattingRule* ARule);

private:
  ThxSpreadSheetConditionalFormatting* FFormatting;
  ThxSpreadSheetAreaList FCurrentAreas;
  std::vector<ThxSpreadSheetCustomConditionalFormattingRule*> FCurrentRules;
  QHash<QString, ThxSpreadSheetCustomConditionalFormattingRule*> FRuleMap;
  // Priority to rule (a later rule of the same priority takes the place); a map, so that a huge
  // priority costs nothing.
  std::map<int, ThxSpreadSheetCustomConditionalFormattingRule*> FRulePriorities;
  bool FInExtension = false;
};

// Writes a sheet's conditional formats: WriteRules at the place of "conditionalFormatting" in the
// sheet body, WriteExtensions as (part of) the sheet's "extLst" at its end.
class ThxXLSXWriterWorksheetConditionalFormattingBuilder {
public:
  ThxXLSXWriterWorksheetConditionalFormattingBuilder(ThxSpreadSheetXLSXWriter* AOwner, ThxSpreadSheetConditionalFormatting& AFormatting);

  // Consecutive rules with equal areas share one element.
  void WriteRules(ThxXmlWriter& AWriter);
  // Nothing when no rule needs the extensions.
  void WriteExtensions(ThxXmlWriter& AWriter);

  // Data bars (for their borders, negative bars, axis and direction) and icon sets with their own
  // icons or a preset the body form does not know.
  static bool NeedsExtension(const ThxSpreadSheetCustomConditionalFormattingRule* ARule);
  // A rule whose extended form the body form names by id (a data bar).
  static bool HasBodyForm(const ThxSpreadSheetCustomConditionalFormattingRule* ARule);

private:
  // False for a rule class that has no XLSX form.
  static bool IsWritable(const ThxSpreadSheetCustomConditionalFormattingRule* ARule);
  void WriteRule(ThxXmlWriter& AWriter, ThxSpreadSheetCustomConditionalFormattingRule* ARule, bool AExtension);
  QString ExtensionId(const ThxSpreadSheetCustomConditionalFormattingRule* ARule);

  ThxSpreadSheetXLSXWriter* FOwner;
  ThxSpreadSheetConditionalFormatting& FFormatting;
  std::unordered_map<const ThxSpreadSheetCustomConditionalFormattingRule*, QString> FExtensionIds;
};
