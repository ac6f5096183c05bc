#include "spreadsheet/core/model/editing/spreadsheet_auto_fill.h"

#include "editing_test_support.h"
#include "platform/core/date_time.h"

#include <gtest/gtest.h>

using edittest::TWorkbook;

namespace {

struct TFillCase {
  const char* Name;
  std::vector<QString> Source;  // typed into A column from row 3 on (index 2)
  TkxDirection Direction;
  int Count;
  std::vector<QString> Expected;  // display texts next to the source, nearest first
};

QString Shown(TWorkbook& W, int ARow, int AColumn)
{
  ThxSpreadSheetCell* cell = W.Sheet().GetCell(ARow, AColumn);
  return cell ? cell->DisplayText() : QString();
}

TEST(AutoFillTest, SeriesDownAndUp)
{
  const TFillCase cases[] = {
    {"1, 2 down", {"1", "2"}, dirDown, 3, {"3", "4", "5"}},
    {"5, 6, 7 up", {"5", "6", "7"}, dirUp, 2, {"4", "3"}},
    {"1, 2, 6 follows the fitted line", {"1", "2", "6"}, dirDown, 2, {"8", "10.5"}},
    {"a lone number is copied", {"5"}, dirDown, 2, {"5", "5"}},
    {"word 9, word 10", {"Item 9", "Item 10"}, dirDown, 2, {"Item 11", "Item 12"}},
    {"word 2, word 1 counts through zero", {"Item 2", "Item 1"}, dirDown, 3, {"Item 0", "Item 1", "Item 2"}},
    {"Q3, Q4 wrap", {"Q3", "Q4"}, dirDown, 2, {"Q1", "Q2"}},
    {"Q 5, Q 6 count on", {"Q 5", "Q 6"}, dirDown, 2, {"Q 7", "Q 8"}},
    {"a text is copied", {"abc"}, dirDown, 2, {"abc", "abc"}},
    {"a formula is copied relative", {"=A1+1"}, dirDown, 1, {"=A2+1"}},
  };
  for (const TFillCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TWorkbook w;
    const int top = 10;
    for (std::size_t i = 0; i < c.Source.size(); ++i) w.Sheet().CreateCell(top + int(i), 0)->SetText(c.Source[i]);
    const TRect source(0, top, 0, top + int(c.Source.size()) - 1);
    w.Sheet().FillData(source, c.Direction, c.Count);
    for (std::size_t i = 0; i < c.Expected.size(); ++i) {
      const int row = c.Direction == dirDown ? source.Bottom + 1 + int(i) : source.Top - 1 - int(i);
      const QString text = w.Sheet().GetCell(row, 0) && w.Sheet().GetCell(row, 0)->IsFormula() ? w.Text(row, 0) : Shown(w, row, 0);
      EXPECT_EQ(text, c.Expected[i]) << row;
    }
  }
}

TEST(AutoFillTest, LinesAndLoneNumbersAcross)
{
  // One row 1, "x", 5 filled right repeats with 2, "x", 6.
  TWorkbook w;
  w.Sheet().CreateCell(0, 0)->SetAsFloat(1);
  w.Sheet().CreateCell(0, 1)->SetText(QStringLiteral("x"));
  w.Sheet().CreateCell(0, 2)->SetAsFloat(5);
  w.Sheet().FillData(TRect(0, 0, 2, 0), dirRight, 3);
  EXPECT_EQ(w.Value(0, 3), 2);
  EXPECT_EQ(w.Text(0, 4), QStringLiteral("x"));
  EXPECT_EQ(w.Value(0, 5), 6);
  // The same row filled down one row per column copies each value.
  TWorkbook d;
  d.Sheet().CreateCell(0, 0)->SetAsFloat(1);
  d.Sheet().CreateCell(0, 1)->SetText(QStringLiteral("x"));
  d.Sheet().CreateCell(0, 2)->SetAsFloat(5);
  d.Sheet().FillData(TRect(0, 0, 2, 0), dirDown, 2);
  EXPECT_EQ(d.Value(2, 0), 1);
  EXPECT_EQ(d.Value(2, 2), 5);
}

TEST(AutoFillTest, DatesStepByMonthsDaysAndHours)
{
  struct TCase {
    const char* Name;
    std::vector<TDateTime> Source;
    bool Time;
    std::vector<TDateTime> Expected;
  };
  const TCase cases[] = {
    {"15 Jan, 15 Feb", {EncodeDate(2021, 1, 15), EncodeDate(2021, 2, 15)}, false, {EncodeDate(2021, 3, 15), EncodeDate(2021, 4, 15)}},
    {"15 Jan, Feb, Mar", {EncodeDate(2021, 1, 15), EncodeDate(2021, 2, 15), EncodeDate(2021, 3, 15)}, false,
     {EncodeDate(2021, 4, 15), EncodeDate(2021, 5, 15)}},
    {"month ends", {EncodeDate(2021, 1, 31), EncodeDate(2021, 2, 28)}, false, {EncodeDate(2021, 3, 31), EncodeDate(2021, 4, 30)}},
    {"a single date", {EncodeDate(2021, 1, 31)}, false, {EncodeDate(2021, 2, 1), EncodeDate(2021, 2, 2)}},
    {"backwards is copied", {EncodeDate(2021, 1, 10), EncodeDate(2021, 1, 9), EncodeDate(2021, 1, 8)}, false,
     {EncodeDate(2021, 1, 10), EncodeDate(2021, 1, 9)}},
    {"a single time", {EncodeTime(8, 0, 0, 0)}, true, {EncodeTime(9, 0, 0, 0), EncodeTime(10, 0, 0, 0)}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TWorkbook w;
    for (std::size_t i = 0; i < c.Source.size(); ++i) {
      ThxSpreadSheetCell* cell = w.Sheet().CreateCell(int(i), 0);
      cell->SetAsDateTime(c.Source[i]);
      if (c.Time) cell->Style().DataFormat().SetFormatCode(QStringLiteral("hh:mm"));
    }
    w.Sheet().FillData(TRect(0, 0, 0, int(c.Source.size()) - 1), dirDown, int(c.Expected.size()));
    for (std::size_t i = 0; i < c.Expected.size(); ++i)
      EXPECT_NEAR(w.Sheet().GetCell(int(c.Source.size() + i), 0)->AsDateTime(), c.Expected[i], 1e-6) << i;
  }
}

TEST(AutoFillTest, FillDownCopiesTheRowAboveAndUndoes)
{
  TWorkbook w;
  w.Sheet().CreateCell(0, 0)->SetAsFloat(4);
  w.Sheet().CreateCell(0, 1)->SetText(QStringLiteral("=A1*2"));
  w.Sheet().CreateCell(3, 0)->SetAsFloat(99);
  w.EnableHistory();
  w.Sheet().Selection().Add(TRect(0, 0, 1, 4));
  const QByteArray before = w.Bytes();
  w.Sheet().FillCells(true);
  EXPECT_EQ(w.Value(4, 0), 4);
  EXPECT_EQ(w.Text(4, 1), QStringLiteral("=A5*2"));
  EXPECT_EQ(w.Value(0, 0), 4);
  // A one-row selection copies the row above it; here the selection's first row is its source.
  TWorkbook s;
  s.Sheet().CreateCell(0, 0)->SetAsFloat(4);
  s.Sheet().Selection().Add(TRect(0, 1, 0, 1));
  s.Sheet().FillCells(true);
  EXPECT_EQ(s.Value(1, 0), 4);
  const QByteArray after = w.Bytes();
  w.History().Undo();
  EXPECT_TRUE(edittest::SameBytes(w.Bytes(), before));
  w.History().Redo();
  EXPECT_TRUE(edittest::SameBytes(w.Bytes(), after));
  // Auto-fill undoes too.
  const QByteArray beforeFill = w.Bytes();
  w.Sheet().FillData(TRect(0, 0, 1, 1), dirDown, 3);
  w.History().Undo();
  EXPECT_TRUE(edittest::SameBytes(w.Bytes(), beforeFill));
}

}  // namespace
