// An ODS workbook opened in the widget shows each sheet where its settings left it: scrolled to
// the saved first row and column, past the frozen panes where the sheet has them.
#include "tests/spreadsheet/core/view/view_test_support.h"
#include "tests/test_support.h"

TEST(OpenedODSWorkbook, EachSheetShowsItsSavedScrollPosition)
{
  // tests/data/ods/scrolled.ods (tools/make_ods_fixtures.py): the cell in row r and column c holds
  // r * 100 + c, r counted from 1.
  ThxSpreadSheetControlWidget widget;
  widget.resize(800, 600);
  widget.SpreadSheet().LoadFromFile(SourceDir() + QStringLiteral("/tests/data/ods/scrolled.ods"));
  widget.UpdateGeometry();
  ThxCustomSpreadSheet& book = widget.SpreadSheet();
  ASSERT_EQ(book.SheetCount(), 3);
  ASSERT_EQ(book.ActiveSheet(), book.GetSheetByName(QStringLiteral("Plain")));
  const struct Case {
    const char* Sheet;
    int FrozenRow, FrozenColumn;  // -1: none
    int TopRow, LeftColumn;       // the first row and column of the scrolled pane
  } cases[] = {
    {"Plain", -1, -1, 100, 2},
    {"Frozen", 1, 0, 40, 5},
    {"Split", -1, -1, 30, 3},  // split in pixels, which freezes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Sheet);
    book.SetActiveSheet(book.GetSheetByName(QString::fromLatin1(c.Sheet)));
    widget.UpdateGeometry();
    ThxSpreadSheetTableViewInfo* layout = widget.ActiveViewInfo();
    ASSERT_NE(layout, nullptr);
    layout->Validate();
    const QImage image = widget.Grab();
    if (const char* dir = std::getenv("HX_VIEW_SHOTS_DIR"))
      image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/ods_scrolled_") + QString::fromLatin1(c.Sheet) + QStringLiteral(".png"));
    EXPECT_EQ(layout->FrozenRow(), c.FrozenRow);
    EXPECT_EQ(layout->FrozenColumn(), c.FrozenColumn);
    EXPECT_EQ(layout->FirstScrollableRow(), c.TopRow);
    EXPECT_EQ(layout->FirstScrollableColumn(), c.LeftColumn);
    // What shows just past the frozen panes (or at the top left of the cells) is that cell, and
    // it is painted with its value.
    TPoint corner(layout->CellsArea().Left + 4, layout->CellsArea().Top + 4);
    if (c.FrozenRow >= 0) {
      const TRect frozen = layout->ContentRectToScreenRect(layout->GetCellBounds(c.FrozenRow, c.FrozenColumn));
      corner = TPoint(frozen.Right + 4, frozen.Bottom + 4);
    }
    int row = -1, column = -1;
    ASSERT_TRUE(layout->GetCellAtPoint(corner, row, column, false, true));
    EXPECT_EQ(row, c.TopRow);
    EXPECT_EQ(column, c.LeftColumn);
    const ThxSpreadSheetCell* cell = book.ActiveSheetAsTable()->GetCell(row, column);
    ASSERT_NE(cell, nullptr);
    EXPECT_DOUBLE_EQ(cell->AsFloat(), (row + 1) * 100 + column);
    EXPECT_GT(ViewFixture::DarkPixels(image, layout->ContentRectToScreenRect(layout->GetCellBounds(row, column))), 10);
  }
}
