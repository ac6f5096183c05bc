// Broken and hostile ODS packages: each gives a clear error and leaves the workbook that was open.
#include "tests/spreadsheet/formats/ods/ods_test_support.h"

#include "spreadsheet/core/model/containers/spreadsheet_containers.h"

#include "platform/core/steady_clock.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"
#include "spreadsheet/core/model/sheet/spreadsheet_outline_groups.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace odstest;

namespace {
// Builds one row with one numeric cell of value 1. Both arguments are pasted into the tags as raw
// attribute text, so a repeat count on the row or on the cell multiplies the same small piece of
// XML.
QByteArray ValueRow(const QByteArray& ARowAttributes, const QByteArray& ACellAttributes = {})
{
  return "<table:table-row " + ARowAttributes + "><table:table-cell " + ACellAttributes +
         " office:value-type=\"float\" office:value=\"1\"/></table:table-row>";
}
}  // namespace

TEST(ODSHostile, BadPackagesFailAndKeepThePreviousWorkbook)
{
  // A package that loads well when whole. Cutting its bytes in half gives the truncated case, so
  // the cut is all that is wrong with it.
  const QByteArray good = OneTable(ValueRow({})).Build();
  Package noContent = OneTable(ValueRow({}));
  // Leaves the generated content.xml out. The cases below switch it off too, and then add their
  // own part under that name, so that the package does not hold two.
  noContent.WithContent = false;
  // The entity b stands for eight times the ten letters of a, 80 characters in all. The load must
  // fail even at this small size.
  Package bomb = OneTable({});
  bomb.Extra.insert(QStringLiteral("content.xml"),
                    "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                    "<office:document-content>&b;</office:document-content>");
  bomb.WithContent = false;
  Package malformed = OneTable({});
  malformed.WithContent = false;
  // Both elements are left open, so the XML ends too early although the zip around it is whole.
  malformed.Extra.insert(QStringLiteral("content.xml"), "<office:document-content><office:body>");
  // Two thousand million rows of 16384 cells come to about 3.3 x 10^13 cells, far beyond a 32-bit
  // count, from a few bytes of XML. The refusal has to come from the counts, before any cells are
  // made.
  Package absurd = OneTable(ValueRow("table:number-rows-repeated=\"2000000000\"", "table:number-columns-repeated=\"16384\""));
  // Styled cells over every row hold content: a run to the sheet's end that sizes its rows costs
  // nothing, these still count.
  Package styledCells = OneTable("<table:table-row table:style-name=\"rh\" table:number-rows-repeated=\"1048576\"><table:table-cell "
                                 "table:style-name=\"cb\" table:number-columns-repeated=\"50\"/></table:table-row>",
                                 "<style:style style:name=\"rh\" style:family=\"table-row\"><style:table-row-properties "
                                 "style:row-height=\"0.5in\"/></style:style><style:style style:name=\"cb\" style:family=\"table-cell\">"
                                 "<style:text-properties fo:font-weight=\"bold\"/></style:style>");
  // Groups and wrappers read by recursion, nested far past what a sheet holds: refused at once.
  const auto nested = [](const QByteArray& AName, int ADepth, const QByteArray& AInside) {
    // Opens and closes the element equally often, so the XML is well formed and depth is the only
    // reason to refuse it.
    return ("<" + AName + ">").repeated(ADepth) + AInside + ("</" + AName + ">").repeated(ADepth);
  };
  const QByteArray deepRows = OneTable(nested("table:table-row-group", 300000, ValueRow({}))).Build();
  // The column groups stand before the row, and the row is an ordinary one, so the error can come
  // only from the columns.
  const QByteArray deepColumns = OneTable(nested("table:table-column-group", 300000, "<table:table-column/>") + ValueRow({})).Build();
  // A table:table-rows element adds no outline level. It therefore has a nesting limit of its own,
  // 32, with a separate message.
  const QByteArray deepWrappers = OneTable(nested("table:table-rows", 300000, ValueRow({}))).Build();
  // Nine is deep enough to pass the outline limit, though far below anything that would strain the
  // reader. It shows that the limit is a rule of the sheet.
  const QByteArray nineGroups = OneTable(nested("table:table-row-group", 9, ValueRow({}))).Build();
  const QString outline = QStringLiteral("outline levels");
  // An empty Message means that some error must come but its wording is not fixed, as for the
  // truncated and malformed packages.
  struct Case {
    const char* Name;
    QByteArray Bytes;
    QString Message;  // a part of the message
  } cases[] = {
    {"truncated", good.left(good.size() / 2), QString()},
    {"no content", noContent.Build(), QStringLiteral("content.xml")},
    {"entity bomb", bomb.Build(), QString()},
    {"malformed", malformed.Build(), QString()},
    {"absurd repeats", absurd.Build(), QStringLiteral("more rows, columns and cells than a workbook can hold")},
    {"styled cells in every row", styledCells.Build(), QStringLiteral("more rows, columns and cells than a workbook can hold")},
    {"row groups 300000 deep", deepRows, outline},
    {"column groups 300000 deep", deepColumns, outline},
    {"nine row groups", nineGroups, outline},
    {"row wrappers 300000 deep", deepWrappers, QStringLiteral("\"table:table-rows\" elements are nested more than 32 deep")},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh workbook with a known text in A1, so damage done by one case
    // cannot carry over into the next.
    auto S = Load(OneTable("<table:table-row><table:table-cell office:value-type=\"string\"><text:p>previous</text:p>"
                           "</table:table-cell></table:table-row>")
                    .Build());
    // The clock starts after the first workbook has loaded and measures the failing load alone.
    const auto start = std::chrono::steady_clock::now();
    hxMemoryStream stream(c.Bytes);
    // Message runs the load and gives back the error's text. An empty string means that the load
    // raised nothing, which is a failure here.
    const QString message = Message([&] { S->LoadFromStream(stream, hxSpreadSheetFormatClass<ThxSpreadSheetODSFormat>()); });
    EXPECT_FALSE(message.isEmpty()) << c.Name;
    if (!c.Message.isEmpty()) EXPECT_TRUE(message.contains(c.Message)) << c.Name << ": " << message.toStdString();
    // A generous bound for slow machines. It is there to catch work that grows with the repeat
    // counts or the nesting depth before the refusal.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.Name;
    // One sheet and the old text in A1 show that the failed load did not leave the workbook empty
    // or half replaced. The count and the cell are asserted first because the next lines use them.
    ASSERT_EQ(S->SheetCount(), 1) << c.Name;
    ASSERT_NE(Table(*S)->GetCell(0, 0), nullptr) << c.Name;
    EXPECT_EQ(Table(*S)->GetCell(0, 0)->AsString(), QStringLiteral("previous")) << c.Name;
  }
}

TEST(ODSHostile, RepeatsAndSpansAreClampedToTheSheet)
{
  // The empty run covers 1048570 rows, so only 6 of the 50 repeated rows fit into the 1048576 of a
  // sheet. The spanned cell after them lies wholly past the end and must add nothing.
  const QByteArray rows = "<table:table-column table:number-columns-repeated=\"99999999\" table:visibility=\"collapse\"/>"
                          "<table:table-row table:number-rows-repeated=\"1048570\"/>" +
                          ValueRow("table:number-rows-repeated=\"50\"") +
                          "<table:table-row><table:table-cell table:number-columns-spanned=\"99999999\" table:number-rows-spanned=\"5\""
                          " office:value-type=\"float\" office:value=\"2\"/></table:table-row>";
  auto S = Load(OneTable(rows).Build());
  ThxSpreadSheetTableView* view = Table(*S);
  EXPECT_EQ(view->Rows().Count(), 6);  // rows 1048571 to 1048576
  // The last row the sheet can have holds a cell, so the run is cut at the edge and not dropped as
  // a whole.
  ASSERT_NE(view->GetCell(hxSpreadSheetMaxRowIndex, 0), nullptr);
  // The columns are collapsed, so each has something to store. Their count stops at the sheet's
  // limit, not at 99999999.
  EXPECT_EQ(view->Columns().Count(), hxSpreadSheetMaxColumnCount);
}

TEST(ODSHostile, DeeplyNestedObjectTextLoads)
{
  // A comment and a shape whose text nests spans far deeper than any producer writes: the load
  // neither exhausts the stack nor takes long; the text near the top is kept.
  QByteArray nested;
  // The opening and closing tags match, so the text is valid XML and the load is expected to
  // succeed, unlike the deep groups of rows above.
  for (int i = 0; i < 200000; ++i) nested += "<text:span>";
  nested += "deep";
  for (int i = 0; i < 200000; ++i) nested += "</text:span>";
  const QByteArray rows = "<table:table-row><table:table-cell><office:annotation><text:p>top " + nested +
                          "</text:p></office:annotation></table:table-cell></table:table-row>";
  Package package = OneTable(rows);
  // And groups nested as deep: the members near the top are kept.
  QByteArray groups;
  // The rectangle goes in right after the second opening tag, two groups deep, and the other 19998
  // groups nest beside it with nothing in them.
  for (int i = 0; i < 20000; ++i) groups += i == 1 ? "<draw:g><draw:rect draw:name=\"G\"/>" : "<draw:g>";
  for (int i = 0; i < 20000; ++i) groups += "</draw:g>";
  package.Body = "<table:table table:name=\"Sheet1\"><table:shapes><draw:custom-shape draw:name=\"S\"><text:p>" + nested +
                 "</text:p></draw:custom-shape>" + groups + "</table:shapes>" + rows + "</table:table>";
  const auto start = std::chrono::steady_clock::now();
  QStringList warnings;
  auto S = LoadWithWarnings(package.Build(), warnings);
  // The time covers all three deep structures together: the comment, the shape's text and the
  // groups.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  ThxSpreadSheetContainers& containers = Table(*S)->Containers();
  // The shape S, the rectangle G and the comment. The groups themselves are not counted.
  EXPECT_EQ(containers.Count(), 3);
  ASSERT_NE(containers.FindCommentContainer(0, 0), nullptr);
  EXPECT_NE(containers.FindByName(QStringLiteral("G")), nullptr);
}

TEST(ODSReader, APackageWithoutStylesReadsWithTheDefaultStyles)
{
  // One numeric and one text cell, so that both kinds are seen to load when the package has no
  // styles part.
  Package package = OneTable(ValueRow({}) + "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>text</text:p>"
                                            "</table:table-cell></table:table-row>");
  package.WithStyles = false;
  QStringList warnings;
  auto S = LoadWithWarnings(package.Build(), warnings);
  // The missing part is reported once for the document, not for each cell.
  EXPECT_EQ(warnings, QStringList{QStringLiteral("The document has no \"styles.xml\" part; its cells take the default styles")});
  ASSERT_NE(Table(*S)->GetCell(0, 0), nullptr);
  EXPECT_EQ(Table(*S)->GetCell(0, 0)->AsVariant().ToDouble(), 1.0);
  EXPECT_EQ(Table(*S)->GetCell(1, 0)->AsString(), QStringLiteral("text"));
  // The cell shares the workbook's default style handle and does not get a separate style that
  // only looks the same.
  EXPECT_EQ(Table(*S)->GetCell(1, 0)->StyleHandle(), S->CellStyles().DefaultStyle());
}

TEST(ODSReader, GroupsHyperlinksAndSkippedKinds)
{
  // Rows from zero: 0 holds a value, 1 to 3 are the hidden group's repeated row, and 4 has the two
  // linked cells. The empty group in between takes up no row.
  const QByteArray rows =
    ValueRow({}) + "<table:table-row-group table:display=\"false\">" + ValueRow("table:number-rows-repeated=\"3\"") +
    "</table:table-row-group><table:table-row-group></table:table-row-group>"
    "<table:table-row><table:table-cell office:value-type=\"string\"><text:p><text:a xlink:href=\"#Sheet1.B2\">go</text:a></text:p>"
    "<office:annotation><text:p>note</text:p></office:annotation></table:table-cell>"
    "<table:table-cell office:value-type=\"string\"><text:p><text:a xlink:href=\"https://example.com/\">web</text:a></text:p>"
    "<office:annotation><text:p>note</text:p></office:annotation></table:table-cell></table:table-row>"
    "<calcext:conditional-formats/>";
  QStringList warnings;
  auto S = LoadWithWarnings(OneTable(rows).Build(), warnings);
  ThxSpreadSheetTableView* view = Table(*S);
  // Two groups are written but one is kept, since a group without rows has nothing to span.
  ASSERT_EQ(view->Rows().Groups().Count(), 1);
  ThxSpreadSheetTableItemGroup* group = view->Rows().Groups().Items(0);
  EXPECT_EQ(group->StartIndex(), 1);
  // The repeat count of 3 widens the group: it starts at row 1 and ends at row 3, both included.
  EXPECT_EQ(group->FinishIndex(), 3);
  // A table:display of false on the group becomes a collapsed group.
  EXPECT_FALSE(group->Expanded());
  ASSERT_EQ(view->Hyperlinks().Count(), 2);
  // A target that starts with # points into the document and becomes a reference. Just the end of
  // its value is compared, which leaves the way the sheet is written open. The web address must
  // come through unchanged.
  EXPECT_EQ(view->Hyperlinks().First()->ValueType(), hvtReference);
  EXPECT_TRUE(view->Hyperlinks().First()->Value().endsWith(QStringLiteral("B2"))) << view->Hyperlinks().First()->Value().toStdString();
  EXPECT_EQ(view->Hyperlinks().Last()->Value(), QStringLiteral("https://example.com/"));
  // The text inside the link is the cell's text, and the link is kept apart from it.
  EXPECT_EQ(view->GetCell(4, 0)->AsString(), QStringLiteral("go"));
  // The comments and the (empty) conditional formats are read: no warning.
  EXPECT_EQ(view->Containers().CommentCount(), 2);
  EXPECT_EQ(warnings.size(), 0) << warnings.join(u'|').toStdString();
}
