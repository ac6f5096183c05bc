/*
 * Tests the hyperlinks of a sheet from the typed value to the stream. Setting a value decides
 * whether a link is an e-mail, a file or web page, or a reference into the workbook, and it also
 * styles the linked cells and may write their text. Other tests cover which link a cell finds when
 * areas overlap, what saving and loading keep, and how links are deleted or assigned. The last two
 * call the free functions that classify a value and decide whether a target needs confirmation.
 * The fixture tests share a workbook with two sheets, so that references and loaded links can
 * cross from one to the other.
 */
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"

#include "platform/core/streams.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/cells/spreadsheet_default_cell_style.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "tests/spreadsheet/core/model/workbook_test_support.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

// Holds the workbook and plain pointers to its two sheets. The sheet pointers own nothing: once a
// test deletes a sheet through the workbook, it must not use that pointer again.
class THyperlinksTest : public ::testing::Test {
protected:
  // Runs before each test, so links, cells and names made by one test are not there in the next.
  void SetUp() override
  {
    SpreadSheet = NewTestSpreadSheet();
    Sheet1 = SpreadSheet->ActiveSheetAsTable();
    // The cast is unchecked and relies on AddSheet making a table view here.
    Sheet2 = static_cast<ThxSpreadSheetTableView*>(SpreadSheet->AddSheet(QStringLiteral("Sheet2")));
  }

  ThxSpreadSheetHyperlinks& Links() const { return Sheet1->Hyperlinks(); }

  // Adds the link first and sets the value afterwards, so the area is already known when the value
  // styles and fills the cells. The link stays in the list of Sheet1; the caller only borrows the
  // pointer.
  ThxSpreadSheetHyperlink* AddLink(const QString& AArea, const QString& AValue)
  {
    ThxSpreadSheetHyperlink* link = Links().Add(AArea);
    link->SetValue(AValue);
    return link;
  }

  // Requires both the underline and the hyperlink colour. The const_cast is there because Style()
  // is reached through a non-const cell; the function only reads from it.
  static bool IsLinkStyled(const ThxSpreadSheetCell* ACell)
  {
    auto& font = const_cast<ThxSpreadSheetCell*>(ACell)->Style().Font();
    return font.Style().Contains(fsUnderline) && font.Color() == hxSpreadSheetDefaultHyperlinkTextColor;
  }

  // Walks the largest possible area, but the callback runs just for cells that exist, so the
  // result shows whether an operation made cells it should not have made.
  int CellCount(ThxSpreadSheetTableView* AView) const
  {
    int count = 0;
    AView->ForEachCell(TRect(0, 0, hxSpreadSheetMaxColumnIndex, hxSpreadSheetMaxRowIndex), [&](ThxSpreadSheetCell*) {
      ++count;
      return true;
    });
    return count;
  }

  std::unique_ptr<TTestSpreadSheet> SpreadSheet;
  ThxSpreadSheetTableView* Sheet1 = nullptr;
  ThxSpreadSheetTableView* Sheet2 = nullptr;
};

}  // namespace

TEST_F(THyperlinksTest, TheValueDecidesTheKindAndTheTexts)
{
  // The outer spaces go, the prefix and the subject key match in either case, and the address and
  // subject keep their spelling. Value() then puts the text together again with both keys in lower
  // case.
  ThxSpreadSheetHyperlink* mail = AddLink(QStringLiteral("A1"), QStringLiteral("  MailTo:Ann@Example.com?Subject=Hello There "));
  EXPECT_EQ(mail->ValueType(), hvtEMail);
  EXPECT_EQ(mail->StoredValue(), QStringLiteral("Ann@Example.com"));
  EXPECT_EQ(mail->EMailSubject(), QStringLiteral("Hello There"));
  EXPECT_EQ(mail->Value(), QStringLiteral("mailto:Ann@Example.com?subject=Hello There"));
  EXPECT_TRUE(mail->AssignedValues().Contains(havValue));

  ThxSpreadSheetHyperlink* web = AddLink(QStringLiteral("A2"), QStringLiteral("https://example.com/?a=mailto:x"));
  EXPECT_EQ(web->ValueType(), hvtFileOrWebPage) << "only a value that starts with mailto: is an e-mail";
  EXPECT_EQ(web->Value(), QStringLiteral("https://example.com/?a=mailto:x"));
  // With no display text given, the link shows its value.
  EXPECT_EQ(web->DisplayText(), web->Value());

  ThxSpreadSheetHyperlink* place = AddLink(QStringLiteral("A3"), QStringLiteral("=Sheet2!A1:C3"));
  EXPECT_EQ(place->ValueType(), hvtReference);
  // The equals sign is not stored: Value() adds it again, while the display text goes without it.
  EXPECT_EQ(place->StoredValue(), QStringLiteral("Sheet2!A1:C3"));
  EXPECT_EQ(place->Value(), QStringLiteral("=Sheet2!A1:C3"));
  EXPECT_EQ(place->DisplayText(), QStringLiteral("Sheet2!A1:C3"));
  EXPECT_EQ(place->ReferenceSheet(), Sheet2);
  EXPECT_EQ(place->ReferenceArea(), TRect(0, 0, 2, 2));
  EXPECT_TRUE(place->IsValid());

  // The same target seen from its own sheet drops the sheet's name.
  ThxSpreadSheetHyperlink* local = Sheet2->Hyperlinks().Add(QStringLiteral("D4"));
  local->SetValue(QStringLiteral("=Sheet2!A1:C3"));
  EXPECT_EQ(local->Value(), QStringLiteral("=A1:C3"));
  ThxSpreadSheetHyperlink* unqualified = Sheet2->Hyperlinks().Add(QStringLiteral("D5"));
  unqualified->SetValue(QStringLiteral("=B2"));
  EXPECT_EQ(unqualified->ReferenceSheet(), Sheet2) << "an area without a sheet is on the link's sheet";

  // A target that does not exist keeps its text and no place.
  ThxSpreadSheetHyperlink* broken = AddLink(QStringLiteral("A4"), QStringLiteral("=Nowhere!A1"));
  EXPECT_EQ(broken->ValueType(), hvtReference);
  EXPECT_EQ(broken->Value(), QStringLiteral("=Nowhere!A1"));
  EXPECT_FALSE(broken->IsValid());
  EXPECT_EQ(broken->ReferenceArea(), hxSpreadSheetInvalidArea());

  // Changing the kind carries the given fields over.
  web->SetScreenTip(QStringLiteral("tip"));
  // The new value turns the web link into an e-mail in place. The screen tip does not depend on
  // the kind and stays, and the subject is empty because the value has none.
  web->SetValue(QStringLiteral("mailto:bob@example.com"));
  EXPECT_EQ(web->ValueType(), hvtEMail);
  EXPECT_EQ(web->ScreenTip(), QStringLiteral("tip"));
  EXPECT_TRUE(web->EMailSubject().isEmpty());
  EXPECT_EQ(web->Value(), QStringLiteral("mailto:bob@example.com"));
}

// Checks that a display text counts as given only if it says something other than the reference.
// Letter case, quotes around the sheet name and double quotes around the whole text make no
// difference, while C4 in place of C3 does.
TEST_F(THyperlinksTest, ADisplayTextThatRepeatsTheReferenceIsNotGiven)
{
  struct TCase { const char* DisplayText; bool Given; };
  for (const TCase c : {TCase{"sheet2!a1:c3", false}, TCase{"'Sheet2'!A1:C3", false}, TCase{"\"Sheet2!A1:C3\"", false},
                        TCase{"Sheet2!A1:C4", true}, TCase{"Go there", true}}) {
    Links().Clear();
    ThxSpreadSheetHyperlink* link = Links().Add(QStringLiteral("B1"));
    // The display text is set before the value, so the comparison has to happen when the reference
    // arrives.
    link->SetDisplayText(QString::fromUtf8(c.DisplayText));
    link->SetValue(QStringLiteral("=Sheet2!A1:C3"));
    EXPECT_EQ(link->AssignedValues().Contains(havDisplayText), c.Given) << c.DisplayText;
  }
}

TEST_F(THyperlinksTest, KindsAndTextsSurviveTheStreamForm)
{
  // The name must exist before the link =Rate is made, so that the link can refer to the name and
  // not just keep its text.
  SpreadSheet->DefinedNames().Add(QStringLiteral("Rate"), QString());
  ThxSpreadSheetHyperlink* mail = AddLink(QStringLiteral("A1"), QStringLiteral("mailto:ann@example.com?subject=Hi"));
  mail->SetScreenTip(QStringLiteral("Write to Ann"));
  ThxSpreadSheetHyperlink* web = AddLink(QStringLiteral("B2:C3"), QStringLiteral("http://example.com"));
  web->SetDisplayText(QStringLiteral("Example"));
  // Sets the executed flag by hand, so that the checks below can tell the saved copy from the link
  // in memory.
  web->SetAssignedValues(web->AssignedValues() + havExecuted);
  AddLink(QStringLiteral("A5"), QStringLiteral("C:\\Reports\\q1.xlsx"));
  AddLink(QStringLiteral("A6"), QStringLiteral("=Sheet2!A1:C3"));
  AddLink(QStringLiteral("A7"), QStringLiteral("=Rate"));

  hxMemoryStream stream;
  {
    // The inner block ends the writer's life before the stream is rewound and read.
    hxStreamWriter writer(stream);
    Links().SaveToStream(writer);
  }
  stream.SetPosition(0);
  ThxSpreadSheetHyperlinks& loaded = Sheet2->Hyperlinks();
  loaded.Add(QStringLiteral("Z1"));  // loading first clears the list
  {
    hxStreamReader reader(stream);
    loaded.LoadFromStream(reader);
  }
  // Loading must consume exactly what saving wrote; a field read too little or too much shows up
  // here.
  EXPECT_EQ(stream.Position(), stream.Size());
  // Five and not six: the link added at Z1 is gone. The assertion is fatal because the items 0 to
  // 4 are used below without a further check.
  ASSERT_EQ(loaded.Count(), 5);

  const ThxSpreadSheetHyperlink* l = loaded.GetItem(0);
  EXPECT_EQ(l->ValueType(), hvtEMail);
  EXPECT_EQ(l->Area(), TRect(0, 0, 0, 0));
  EXPECT_EQ(l->Value(), QStringLiteral("mailto:ann@example.com?subject=Hi"));
  EXPECT_EQ(l->ScreenTip(), QStringLiteral("Write to Ann"));

  l = loaded.GetItem(1);
  EXPECT_EQ(l->ValueType(), hvtFileOrWebPage);
  EXPECT_EQ(l->Area(), TRect(1, 1, 2, 2));
  EXPECT_EQ(l->Value(), QStringLiteral("http://example.com"));
  EXPECT_EQ(l->DisplayText(), QStringLiteral("Example"));
  EXPECT_FALSE(l->AssignedValues().Contains(havExecuted)) << "saving clears the executed flag";
  EXPECT_TRUE(web->AssignedValues().Contains(havExecuted)) << "but not in the link saved";

  l = loaded.GetItem(2);
  EXPECT_EQ(l->ValueType(), hvtFileOrWebPage);
  EXPECT_EQ(l->Value(), QStringLiteral("C:\\Reports\\q1.xlsx"));

  l = loaded.GetItem(3);
  EXPECT_EQ(l->ValueType(), hvtReference);
  EXPECT_EQ(l->ReferenceSheet(), Sheet2);
  EXPECT_EQ(l->ReferenceArea(), TRect(0, 0, 2, 2));
  EXPECT_EQ(l->Value(), QStringLiteral("=A1:C3")) << "read on Sheet2 itself";
  EXPECT_EQ(l->DisplayText(), QStringLiteral("A1:C3")) << "loading writes no cell text";

  l = loaded.GetItem(4);
  // Comparing pointers proves that the loaded link found the workbook's own name object, which
  // equal text alone would not show.
  EXPECT_EQ(l->ReferenceName(), SpreadSheet->DefinedNames().GetItemByName(QStringLiteral("Rate"), nullptr));
  EXPECT_EQ(l->Value(), QStringLiteral("=Rate"));
}

// Reads the fields of one saved link by hand: area, kind, display text, screen tip, value, flags,
// target area, then whether a name and a sheet follow. A change of order or width fails here even
// when saving and loading still agree with each other.
TEST_F(THyperlinksTest, TheStreamLayoutOfOneLink)
{
  ThxSpreadSheetHyperlink* link = AddLink(QStringLiteral("B3"), QStringLiteral("=Sheet2!A1"));
  link->SetAssignedValues(link->AssignedValues() + havExecuted);
  // Deleting the target sheet before saving leaves the link with its text and target area but no
  // sheet to write, so the stream ends after the last flag.
  SpreadSheet->DeleteSheet(Sheet2);

  hxMemoryStream stream;
  {
    hxStreamWriter writer(stream);
    link->SaveToStream(writer);
  }
  stream.SetPosition(0);
  hxStreamReader reader(stream);
  TRect area;
  reader.ReadRect(area);
  // B3 is column 1 and row 2, and the rectangle lists the column first.
  EXPECT_EQ(area, TRect(1, 2, 1, 2));
  EXPECT_EQ(reader.ReadByte(), 1) << "a place in the workbook";
  EXPECT_EQ(reader.ReadWideString(), QString()) << "display text";
  EXPECT_EQ(reader.ReadWideString(), QString()) << "screen tip";
  EXPECT_EQ(reader.ReadWideString(), QStringLiteral("Sheet2!A1")) << "value without =";
  EXPECT_EQ(reader.ReadByte(), 4) << "havValue only";
  reader.ReadRect(area);
  EXPECT_EQ(area, TRect(0, 0, 0, 0));
  EXPECT_FALSE(reader.ReadBoolean()) << "no name";
  EXPECT_FALSE(reader.ReadBoolean()) << "the sheet is gone";
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_EQ(link->Value(), QStringLiteral("=Sheet2!A1")) << "a link whose sheet went shows its text";
}

// Where areas overlap, the link with the higher index is the one found, so adding, moving and
// deleting links all change the answer for the same cell.
TEST_F(THyperlinksTest, TheLaterLinkWins)
{
  ThxSpreadSheetHyperlink* first = Links().Add(QStringLiteral("A1:C3"));
  EXPECT_EQ(Links().FindItem(1, 1), first);  // now cached
  // The look-up above has already stored an answer for B2, so adding this link must make that
  // answer void.
  ThxSpreadSheetHyperlink* second = Links().Add(QStringLiteral("B2"));
  EXPECT_EQ(Links().FindItem(1, 1), second);
  EXPECT_EQ(Links().FindItem(QStringLiteral("B2")), second);
  EXPECT_EQ(Links().FindItem(QStringLiteral("C3")), first) << "edges included";
  // Row 3, column 3 is D4, the first cell diagonally outside A1:C3.
  EXPECT_EQ(Links().FindItem(3, 3), nullptr);

  // Moving the second link to the front makes the first one the later of the two, so B2 now finds
  // the larger area.
  second->SetIndex(0);
  EXPECT_EQ(second->Index(), 0);
  EXPECT_EQ(Links().FindItem(1, 1), first);
  // An index past the end is limited to the last place.
  second->SetIndex(99);
  EXPECT_EQ(Links().Last(), second);

  Links().Delete(second);
  EXPECT_EQ(Links().Count(), 1);
  EXPECT_EQ(Links().FindItem(1, 1), first);
}

// FindItem looks cells up in an index by cell: after every kind of change it must still give
// what walking the links from the last one gives.
TEST_F(THyperlinksTest, TheCellLookUpFollowsEveryChangeOfTheLinks)
{
  // The plain answer to compare with: it goes back from the last link and stops at the first one
  // that contains the cell, without using the index.
  const auto walk = [&](int ARow, int AColumn) -> ThxSpreadSheetHyperlink* {
    for (ThxSpreadSheetHyperlink* link = Links().Last(); link; link = link->Prev())
      if (link->Contains(ARow, AColumn)) return link;
    return nullptr;
  };
  // Rows and columns 0 to 11 reach one past K11, the largest area used, so cells without a link
  // are checked too. ASSERT_EQ leaves only this lambda, so after a failure the test goes on with
  // its next step.
  const auto check = [&](const char* AStep) {
    for (int row = 0; row < 12; ++row)
      for (int column = 0; column < 12; ++column) ASSERT_EQ(Links().FindItem(row, column), walk(row, column)) << AStep << " at " << row << ", " << column;
  };
  ThxSpreadSheetHyperlink* big = Links().Add(QStringLiteral("A1:J10"));   // 100 cells: held apart from single cells
  ThxSpreadSheetHyperlink* small = Links().Add(QStringLiteral("B2:C3"));
  Links().Add(QStringLiteral("C3"));
  check("added");
  ThxSpreadSheetHyperlink* later = Links().Add(QStringLiteral("A1:K11"));  // a large area after the small ones wins
  check("a large area added last");
  // At index 0 the large area loses to every other link, so the small ones must show through
  // again.
  later->SetIndex(0);
  check("moved first");
  // The rectangle is F6:H9. The cells of the old area B2:C3 must leave the index and the new ones
  // must enter it.
  small->SetArea(TRect(5, 5, 7, 8));
  check("area changed");
  Links().Delete(big);
  check("deleted");
  Links().Add(QStringLiteral("F6"));
  // Item 1 is the link moved to F6:H9 before. As the last one it now covers the link just added at
  // F6, so the answer for that cell has to change.
  Links().GetItem(1)->SetIndex(99);
  check("appended and moved last");
  ThxSpreadSheetHyperlink source(nullptr);
  source.SetArea(TRect(0, 0, 0, 0));
  // Overwrites the first link, which covered A1:K11, so its area shrinks to A1 and every other
  // cell must forget it.
  Links().AssignHyperlink(source, Links().First());
  check("assigned");
  hxMemoryStream stream;
  {
    hxStreamWriter writer(stream);
    Links().SaveToStream(writer);
  }
  stream.SetPosition(0);
  {
    hxStreamReader reader(stream);
    // Loads into the list that was saved. Its old links are cleared first, so the pointers taken
    // above are not used from here on.
    Links().LoadFromStream(reader);
  }
  check("loaded");
  // A1 and C3 start inside A1:D4 and go, while the two links that start at F6 stay.
  Links().DeleteInArea(TRect(0, 0, 3, 3));
  check("deleted in an area");
  Links().Clear();
  check("cleared");
}

// Covers a range without an end, a cell name in the wrong order and a text that is no area. Add
// and FindItem both throw instead of returning null.
TEST_F(THyperlinksTest, AreaTextsAreChecked)
{
  EXPECT_THROW(Links().Add(QStringLiteral("A1:")), EhxSpreadSheetError);
  EXPECT_THROW(Links().FindItem(QStringLiteral("1A")), EhxSpreadSheetError);
  try {
    Links().Add(QStringLiteral("no way"));
    // Without this line the test would pass if Add did not throw at all.
    ADD_FAILURE() << "no exception";
  } catch (const EhxSpreadSheetError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("no way")));
  }
  // A refused text must leave no half-made link in the list.
  EXPECT_EQ(Links().Count(), 0);
}

TEST_F(THyperlinksTest, LinkedCellsAreStyledAndGetTheDisplayText)
{
  // The existing cells of the area and its top-left cell are styled; no other cell is made.
  Sheet1->CreateCell(1, 1);
  Sheet1->CreateCell(1, 0)->SetText(QStringLiteral("below"));
  ThxSpreadSheetHyperlink* link = AddLink(QStringLiteral("A1:B2"), QStringLiteral("http://example.com"));
  // TPoint takes the column first, so the cells are A1, A2 and B2, and the row for GetCell is Y.
  for (const TPoint p : {TPoint(0, 0), TPoint(0, 1), TPoint(1, 1)}) {
    const ThxSpreadSheetCell* cell = Sheet1->GetCell(p.Y, p.X);
    ASSERT_NE(cell, nullptr) << p.X << "," << p.Y;
    EXPECT_TRUE(IsLinkStyled(cell)) << p.X << "," << p.Y;
  }
  // B1 lies in the area but did not exist, and styling must not make it.
  EXPECT_EQ(Sheet1->GetCell(0, 1), nullptr);
  EXPECT_EQ(Sheet1->GetCell(0, 0)->AsString(), QStringLiteral("http://example.com"));
  EXPECT_TRUE(Sheet1->GetCell(1, 1)->IsEmpty()) << "only the top-left cell gets the text";
  EXPECT_EQ(Sheet1->GetCell(1, 0)->AsString(), QStringLiteral("below"));

  // A cell with text keeps it unless a display text is given.
  Sheet1->CreateCell(5, 0)->SetText(QStringLiteral("Mine"));
  ThxSpreadSheetHyperlink* other = AddLink(QStringLiteral("A6"), QStringLiteral("http://other.example"));
  EXPECT_EQ(Sheet1->GetCell(5, 0)->AsString(), QStringLiteral("Mine"));
  // No display text was given, so the link reports the text its cell already had.
  EXPECT_EQ(other->DisplayText(), QStringLiteral("Mine"));
  other->SetDisplayText(QStringLiteral("Theirs"));
  EXPECT_EQ(Sheet1->GetCell(5, 0)->AsString(), QStringLiteral("Theirs"));

  // Deleting a link gives its cells the default font back.
  Links().Delete(link);
  const ThxSpreadSheetFontHandle* defaultFont = SpreadSheet->DefaultCellStyle().Font().Handle();
  // Comparing handles shows that the cell shares the default font again, not just one that looks
  // like it.
  EXPECT_EQ(Sheet1->GetCell(0, 0)->Style().Font().Handle(), defaultFont);
  EXPECT_EQ(Sheet1->GetCell(1, 1)->Style().Font().Handle(), defaultFont);
  // A6 belongs to the other link, so deleting the first one must leave its style alone.
  EXPECT_TRUE(IsLinkStyled(Sheet1->GetCell(5, 0)));
}

// Styling has to go by the existing cells: visiting each cell of three whole columns would fill
// the sheet with empty ones.
TEST_F(THyperlinksTest, ALinkOverWholeColumnsMakesNoCells)
{
  Sheet1->CreateCell(4, 1)->SetText(QStringLiteral("x"));
  ThxSpreadSheetHyperlink* link = AddLink(QStringLiteral("A:C"), QStringLiteral("http://example.com"));
  EXPECT_EQ(link->Area(), TRect(0, 0, 2, hxSpreadSheetMaxRowIndex));
  EXPECT_EQ(CellCount(Sheet1), 2) << "the existing cell and the top-left one";
  EXPECT_TRUE(IsLinkStyled(Sheet1->GetCell(0, 0)));
  EXPECT_TRUE(IsLinkStyled(Sheet1->GetCell(4, 1)));

  // A second link over the entire sheet makes the same demand on Clear, which resets the fonts of
  // existing cells and must not make new ones.
  Links().Add(TRect(0, 0, hxSpreadSheetMaxColumnIndex, hxSpreadSheetMaxRowIndex));
  Links().Clear();
  EXPECT_EQ(CellCount(Sheet1), 2);
  EXPECT_FALSE(IsLinkStyled(Sheet1->GetCell(4, 1)));
}

TEST_F(THyperlinksTest, LoadingDoesNotRestyleCells)
{
  ThxSpreadSheetHyperlink* link = Links().Add(QStringLiteral("D4"));
  hxMemoryStream stream;
  {
    hxStreamWriter writer(stream);
    // Setting the value styles D4 on Sheet1 only, so the null cell checked on Sheet2 at the end
    // tells about loading alone.
    link->SetValue(QStringLiteral("http://example.com"));
    Links().SaveToStream(writer);
  }
  stream.SetPosition(0);
  // The reading state must be set before the links are loaded and taken off afterwards; with it,
  // even the top-left cell is not made.
  SpreadSheet->IncludeState(sssReading);
  {
    hxStreamReader reader(stream);
    Sheet2->Hyperlinks().LoadFromStream(reader);
  }
  SpreadSheet->ExcludeState(sssReading);
  EXPECT_EQ(Sheet2->Hyperlinks().Count(), 1);
  EXPECT_EQ(Sheet2->GetCell(3, 3), nullptr);
}

TEST_F(THyperlinksTest, DeleteInAreaLooksAtTheTopLeftCell)
{
  Links().Add(QStringLiteral("B2:D4"));
  ThxSpreadSheetHyperlink* kept = Links().Add(QStringLiteral("A1:C3"));
  Links().Add(QStringLiteral("C3"));
  // The area is B2:F6. The links at B2:D4 and C3 start inside it and go; A1:C3 overlaps it but
  // starts outside and stays.
  Links().DeleteInArea(TRect(1, 1, 5, 5));
  ASSERT_EQ(Links().Count(), 1);
  EXPECT_EQ(Links().First(), kept);
}

TEST_F(THyperlinksTest, AssignHyperlinkTakesTheDialogsLink)
{
  // The source belongs to no list, so it can be filled in without touching a sheet.
  ThxSpreadSheetHyperlink source(nullptr);
  source.SetArea(TRect(2, 2, 2, 2));
  source.SetValue(QStringLiteral("mailto:ann@example.com"));
  // With no target, a new link is added to the list and takes over the source's area and value.
  ThxSpreadSheetHyperlink* target = Links().AssignHyperlink(source, nullptr);
  ASSERT_EQ(Links().Count(), 1);
  EXPECT_EQ(target->Area(), TRect(2, 2, 2, 2));
  EXPECT_EQ(target->ValueType(), hvtEMail);
  EXPECT_TRUE(IsLinkStyled(Sheet1->GetCell(2, 2)));

  target->SetScreenTip(QStringLiteral("old tip"));
  // With a target, that link is overwritten in place and the count stays at 1.
  Links().AssignHyperlink(source, target);
  EXPECT_EQ(Links().Count(), 1);
  EXPECT_TRUE(target->ScreenTip().isEmpty()) << "a source without a screen tip drops the target's";
}

// Only http, https and mailto open without asking, in either case and with spaces around them.
// Paths, other schemes, an empty scheme and blank text need confirmation, and so does a control
// character, even behind an https prefix.
TEST(HyperlinkRules, OnlyWebAndMailTargetsOpenWithoutConfirmation)
{
  struct TCase { const char* Target; bool NeedsConfirmation; };
  const TCase cases[] = {
    {"http://example.com", false},
    {"HTTPS://example.com/a?b=c", false},
    {"  https://example.com  ", false},
    {"mailto:ann@example.com?subject=Hi", false},
    {"MailTo:ann@example.com", false},
    {"file:///C:/Windows/notepad.exe", true},
    {"C:\\Reports\\q1.xlsx", true},
    {"\\\\server\\share\\run.bat", true},
    {"report.pdf", true},
    {"javascript:alert(1)", true},
    {"ftp://example.com", true},
    {"ms-settings:privacy", true},
    {"http\x01://example.com", true},
    {"https://example.com/\nfile", true},
    {"", true},
    {"   ", true},
    {":http", true},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(hxSpreadSheetHyperlinkNeedsConfirmation(QString::fromUtf8(c.Target)), c.NeedsConfirmation) << c.Target;
}

// The start of the text decides: mailto: in either case gives an e-mail and an equals sign gives a
// reference. Everything else, even with mailto: further on, is a file or web page.
TEST(HyperlinkRules, KindOfATypedValue)
{
  EXPECT_EQ(hxSpreadSheetHyperlinkValueTypeOf(QStringLiteral("mailto:a@b.c")), hvtEMail);
  EXPECT_EQ(hxSpreadSheetHyperlinkValueTypeOf(QStringLiteral("MAILTO:a@b.c")), hvtEMail);
  EXPECT_EQ(hxSpreadSheetHyperlinkValueTypeOf(QStringLiteral("see mailto:a@b.c")), hvtFileOrWebPage);
  EXPECT_EQ(hxSpreadSheetHyperlinkValueTypeOf(QStringLiteral("=A1")), hvtReference);
  EXPECT_EQ(hxSpreadSheetHyperlinkValueTypeOf(QStringLiteral("http://x")), hvtFileOrWebPage);
}
