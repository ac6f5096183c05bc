/*
 * Checks the selection of a sheet: which areas it holds, where the focus lies, what protection
 * refuses and how it is streamed. The modifier keys decide whether a call replaces the selected
 * areas or adds to them. The stream test saves a selection, loads it back, then damages copies of
 * those bytes.
 */
#include "spreadsheet/core/model/sheet/spreadsheet_selection.h"

#include "platform/core/streams.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "tests/spreadsheet/core/model/grid_test_support.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

class GridSelection : public ::testing::Test, public TGridFixture {
protected:
  ThxSpreadSheetTableViewSelection& Selection() const { return Sheet().Selection(); }
};

TEST_F(GridSelection, AddAndFocus)
{
  Sheet().MergedCells().Add(TRect(1, 1, 2, 2));
  Selection().SetFocused(2, 2, {});
  // The focus goes to C3, which lies in the merge B2:C3, so the area grows to the merge while the
  // focused row stays 2.
  EXPECT_EQ(Selection().Area(), TRect(1, 1, 2, 2));
  EXPECT_EQ(Selection().FocusedRow(), 2);
  Selection().Add(TRect(5, 5, 6, 6), Qt::ControlModifier);
  EXPECT_EQ(Selection().Count(), 2);
  Selection().Add(TRect(5, 5, 6, 6));
  EXPECT_EQ(Selection().Count(), 1);
  Selection().SelectColumns(3, 1);
  // Columns given backwards are put in order, and the area runs to the last row.
  EXPECT_EQ(Selection().Area(), TRect(1, 0, 3, 1048575));
  EXPECT_EQ(Selection().FocusedColumn(), 1);
  Selection().SelectCell(0, 0);
  Selection().Add(TRect(2, 2, 3, 3), Qt::ControlModifier);
  Selection().SetFocused(0, 0, Qt::ControlModifier);
  EXPECT_EQ(Selection().Count(), 2);
  // Area spans both parts: A1 and C3:D4 give 0, 0, 3, 3.
  EXPECT_EQ(Selection().Area(), TRect(0, 0, 3, 3));
}

TEST_F(GridSelection, ProtectionRefusesLockedAreas)
{
  Sheet().OptionsProtection().SetAllowSelectLockedCells(false);
  Sheet().OptionsProtection().SetProtected(true);
  Selection().SelectCell(3, 3);
  EXPECT_FALSE(Selection().HasArea(TRect(3, 3, 3, 3)));
}

TEST_F(GridSelection, StreamRoundTripAndHostileStreams)
{
  Selection().SelectCell(4, 2);
  Selection().Add(TRect(0, 0, 16383, 9), Qt::ControlModifier);
  Selection().SetFocusedContainerIndex(0);
  hxMemoryStream stream;
  hxStreamWriter writer(stream);
  Selection().SaveToStream(writer);
  const QByteArray bytes = stream.Data();
  {
    hxMemoryStream in(bytes);
    hxStreamReader reader(in);
    Selection().Clear();
    Selection().LoadFromStream(reader);
    hxMemoryStream out;
    hxStreamWriter writer2(out);
    Selection().SaveToStream(writer2);
    EXPECT_EQ(out.Data(), bytes);
    EXPECT_EQ(Selection().FocusedContainerIndex(), 0);
  }
  auto hostile = [&](QByteArray data) {
    hxMemoryStream in(data);
    hxStreamReader reader(in);
    EXPECT_THROW(Selection().LoadFromStream(reader), EhxSpreadSheetFormatError);
  };
  QByteArray huge = bytes;
  // The count is stored low byte first, so these bytes make 2147483647, far more areas than the
  // stream holds.
  huge[12] = '\xff'; huge[13] = '\xff'; huge[14] = '\xff'; huge[15] = '\x7f';  // count
  hostile(huge);
  hostile(bytes.left(bytes.size() - 3));
  QByteArray outside = bytes;
  // The first area starts at byte 16 and Right is its third 32-bit field. The bytes 00 40 make
  // 0x4000, one past the last column 16383.
  outside[16 + 8] = '\x00'; outside[16 + 9] = '\x40';  // Right of the first area: 16384
  hostile(outside);
  EXPECT_EQ(Selection().Count(), 2);  // a refused stream changes nothing
}

}  // namespace
