// Undo and redo of a change to a drawing object's own link: the object gets its link back or loses
// its own, and the sheet's other links stay as they are.
#include "tests/spreadsheet/core/model/editing/editing_test_support.h"

#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/history/spreadsheet_history_commands.h"
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using edittest::TWorkbook;

// Before and After hold the text LinkOf gives for the object, so "" stands for an object without a
// link.
struct TContainerLinkCase {
  const char* Name;
  const char* Before;  // the object's link before the change ("" none)
  std::function<void(ThxSpreadSheetTableView&, ThxSpreadSheetContainer&)> Change;
  const char* After;
};

// An existing link is changed in place, and a new one is added to the sheet only when the object
// has none. The "a link changed" case therefore edits the value of the same link object.
void GiveLink(ThxSpreadSheetTableView& ASheet, ThxSpreadSheetContainer& AContainer, const char* AValue)
{
  ThxSpreadSheetHyperlink* link = AContainer.Hyperlink();
  if (!link) {
    // Cell indexes start at 0, so the -1 corners keep an object's link off the cells.
    link = ASheet.Hyperlinks().Add(TRect(-1, -1, -1, -1));
    AContainer.SetHyperlink(link);
  }
  link->SetValue(QString::fromLatin1(AValue));
}

// A missing link gives a null QString, which Qt compares as equal to the "" of the cases.
QString LinkOf(const ThxSpreadSheetContainer& AContainer)
{
  return AContainer.Hyperlink() ? AContainer.Hyperlink()->Value() : QString();
}

const TContainerLinkCase ContainerLinkCases[] = {
  {"a link given", "", [](ThxSpreadSheetTableView& S, ThxSpreadSheetContainer& C) { GiveLink(S, C, "https://a.example"); },
   "https://a.example"},
  {"a link changed", "https://a.example",
   [](ThxSpreadSheetTableView& S, ThxSpreadSheetContainer& C) { GiveLink(S, C, "https://b.example"); }, "https://b.example"},
  {"a link removed", "https://a.example", [](ThxSpreadSheetTableView&, ThxSpreadSheetContainer& C) { C.SetHyperlink(nullptr); },
   ""},
};

}  // namespace

TEST(ContainerHyperlinkHistory, UndoAndRedoTouchOnlyTheObjectsOwnLink)
{
  for (const TContainerLinkCase& c : ContainerLinkCases) {
    SCOPED_TRACE(c.Name);
    TWorkbook book;
    ThxSpreadSheetTableView& sheet = book.Sheet();
    auto* first = sheet.Containers().Add<ThxSpreadSheetShapeContainer>();
    auto* second = sheet.Containers().Add<ThxSpreadSheetShapeContainer>();
    GiveLink(sheet, *second, "https://other.example");
    if (*c.Before) GiveLink(sheet, *first, c.Before);
    sheet.Hyperlinks().Add(TRect(2, 2, 2, 2))->SetValue(QStringLiteral("https://cell.example"));
    // History starts only after the setup, so the single Undo below reverts the change and not the
    // links made here.
    book.EnableHistory();
    {
      ThxSpreadSheetHistoryActionScope scope(book.History(), hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryAction>());
      // The command gets only the sheet, so it goes in ahead of the change, while the old links
      // can still be read.
      book.History().AddCommand(std::make_unique<ThxSpreadSheetHistoryChangeHyperlinksCommand>(&sheet));
      c.Change(sheet, *first);
    }
    ASSERT_EQ(LinkOf(*first), QLatin1String(c.After));
    // Taken after the change, because the number differs by case; Redo has to come back to it
    // without doubling or dropping a link.
    const int links = sheet.Hyperlinks().Count();
    book.History().Undo();
    EXPECT_EQ(LinkOf(*first), QLatin1String(c.Before));
    EXPECT_EQ(LinkOf(*second), QStringLiteral("https://other.example"));
    ASSERT_NE(sheet.Hyperlinks().FindItem(2, 2), nullptr);
    EXPECT_EQ(sheet.Hyperlinks().FindItem(2, 2)->Value(), QStringLiteral("https://cell.example"));
    book.History().Redo();
    EXPECT_EQ(LinkOf(*first), QLatin1String(c.After));
    EXPECT_EQ(LinkOf(*second), QStringLiteral("https://other.example"));
    EXPECT_EQ(sheet.Hyperlinks().Count(), links);
  }
}
