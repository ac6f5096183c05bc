// The saved view state and the document properties of an ODS package.
#include "tests/spreadsheet/formats/ods/ods_test_support.h"

#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_selection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view_options.h"

#include <gtest/gtest.h>

using namespace odstest;

namespace {

// The three strings are pasted into the markup unescaped, so they must already be valid XML text;
// a raw "&" or "<" in a value would break the whole settings document.
QByteArray Item(const char* AName, const char* AType, const char* AValue)
{
  return QByteArray("<config:config-item config:name=\"") + AName + "\" config:type=\"" + AType + "\">" + AValue + "</config:config-item>";
}

// Builds two saved views. ATables lands inside the first view's "Tables" map, while AAfter follows
// the closed map but stays in the same view entry, so it tests where the scope of a sheet's items
// ends. The second view names Sheet1 as active, which would win over "sheet2" if the reader went
// on past the first view.
QByteArray Settings(const QByteArray& ATables, const QByteArray& AAfter)
{
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-settings "
         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\"><office:settings>"
         "<config:config-item-set config:name=\"ooo:view-settings\"><config:config-item-map-indexed config:name=\"Views\">"
         "<config:config-item-map-entry>" + Item("ActiveTable", "string", "sheet2") +
         "<config:config-item-map-named config:name=\"Tables\">" + ATables + "</config:config-item-map-named>" + AAfter +
         "</config:config-item-map-entry><config:config-item-map-entry>" + Item("ActiveTable", "string", "Sheet1") +
         "</config:config-item-map-entry></config:config-item-map-indexed></config:config-item-set></office:settings></office:document-settings>";
}

// AName is the sheet's caption, which ties the entry to a table of the body; AItems is any run of
// joined Item results.
QByteArray TableEntry(const char* AName, const QByteArray& AItems)
{
  return QByteArray("<config:config-item-map-entry config:name=\"") + AName + "\">" + AItems + "</config:config-item-map-entry>";
}

}  // namespace

TEST(ODSSettings, ViewStateOfTheFirstView)
{
  Package package;
  package.Body = "<table:table table:name=\"Sheet1\"/><table:table table:name=\"Sheet2\"/>";
  package.Extra.insert(
    QStringLiteral("settings.xml"),
    Settings(TableEntry("Sheet1", Item("HorizontalSplitMode", "short", "2") + Item("HorizontalSplitPosition", "int", "2") +
                                    Item("VerticalSplitMode", "short", "1") + Item("VerticalSplitPosition", "int", "300") +
                                    Item("ZoomValue", "int", "150")) +
               TableEntry("Sheet2", Item("CursorPositionX", "int", "3") + Item("CursorPositionY", "int", "7") +
                                    Item("VerticalSplitMode", "short", "2") + Item("VerticalSplitPosition", "int", "1")),
             Item("ShowGrid", "boolean", "false")));
  auto S = Load(package.Build());
  ThxSpreadSheetTableView* sheet1 = Table(*S, 0);
  ThxSpreadSheetTableView* sheet2 = Table(*S, 1);
  EXPECT_EQ(S->ActiveSheet(), sheet2);  // the caption in other letter case; the second view is ignored
  // Split mode 2 freezes, and its position is a count: 2 columns frozen make index 1 the last
  // frozen one. Mode 1 in the other direction gives a pixel offset instead.
  EXPECT_EQ(sheet1->FrozenColumn(), 1);
  EXPECT_EQ(sheet1->FrozenRow(), -1);  // a pixel split freezes nothing
  EXPECT_EQ(sheet1->Options().ZoomFactor(), 150);
  // Again count to index: one frozen row ends at row 0.
  EXPECT_EQ(sheet2->FrozenRow(), 0);
  // Cursor positions are zero-based indexes already, so 3 and 7 arrive unchanged, unlike the split
  // counts.
  EXPECT_EQ(sheet2->Selection().FocusedColumn(), 3);
  EXPECT_EQ(sheet2->Selection().FocusedRow(), 7);
  // An item after the Tables map is the workbook's, not the last sheet's.
  EXPECT_FALSE(S->OptionsView().GridLines());
  // Sheet2 is the last entry of the map, so a reader that kept it as its target after the map
  // closed would have changed this option.
  EXPECT_EQ(sheet2->Options().GridLines(), bDefault);
}

TEST(ODSSettings, DocumentProperties)
{
  Package package = OneTable({});
  package.Extra.insert(QStringLiteral("meta.xml"),
                       "<?xml version=\"1.0\"?><office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                       "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                       "<office:meta><dc:title>Budget</dc:title><meta:initial-creator>Ann</meta:initial-creator>"
                       "<meta:keyword>money</meta:keyword><meta:keyword>plans</meta:keyword>"
                       "<meta:creation-date>2024-03-01T10:30:00</meta:creation-date></office:meta></office:document-meta>");
  auto S = Load(package.Build());
  const ThxSpreadSheetOptionsMetadata& metadata = S->OptionsMetadata();
  EXPECT_EQ(metadata.Title(), QStringLiteral("Budget"));
  EXPECT_EQ(metadata.CreatedBy(), QStringLiteral("Ann"));
  // The keyword element is repeated in the metadata; the first one is kept and "plans" is not
  // appended.
  EXPECT_EQ(metadata.Keywords(), QStringLiteral("money"));
  EXPECT_EQ(metadata.Subject(), QString());
  // Dates are day numbers with the time as a fraction: 1 March 2024 is day 45352 counted from 30
  // December 1899, and 10:30 adds 10.5 / 24 = 0.4375. The tolerance is under a tenth of a second.
  EXPECT_NEAR(metadata.Created(), 45352 + 10.5 / 24, 1e-6);
}
