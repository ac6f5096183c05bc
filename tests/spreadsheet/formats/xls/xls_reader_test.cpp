/*
 * Builds XLS workbook streams record by record in memory, loads them, and checks the cells,
 * formats, names and sheet settings that come out, or the message of a refused load. A stream
 * begins with the workbook's globals (fonts, cell formats, sheet list, shared strings) ended by
 * EOF_, and the sheets' substreams follow. Order matters: cell records refer to formats, strings
 * and names by position, so one more entry in a globals table shifts the numbers used later. Raw
 * record bodies are little-endian fields chained on Bytes, with rows and columns counted from
 * zero.
 */
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "tests/spreadsheet/formats/xls/xls_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using xlstest::Bytes;
using xlstest::CellText;
using xlstest::Load;
using xlstest::Table;

namespace {
// A SUM over A1:A2 as tokens.
QByteArray SumTokens() { return Bytes().B(0x25).W(0).W(1).W(0xC000).W(0xC000).B(0x19).B(0x10).W(0).Data; }
}  // namespace

// One cell record of each kind is read back by value. A formula cell is checked twice, because
// CellText gives its formula text while AsFloat gives its result.
TEST(XLSReader, CellsOfEveryKind)
{
  xlstest::Stream s;
  s.Globals({QStringLiteral("First"), QStringLiteral("Second")}).SST({QStringLiteral("shared"), QStringLiteral("other")}).EOF_();
  s.BeginSheet(0);
  // An RK value keeps two flags in its low bits: bit 1 marks an integer held in the upper 30 bits,
  // bit 0 a division by 100. 0x192 is 402 = 100 * 4 + 2, so the cell reads 100.
  s.Number(0, 0, 1.5).Record(0x027E, Bytes().W(1).W(0).W(15).I(0x00000192));  // RK 100
  // The third value, 0x3FF00001, has only the division flag. Its other bits are the top of the
  // double 1.0, so it reads 1 / 100 = 0.01. The closing 2 is the last column of the run.
  s.Record(0x00BD, Bytes().W(2).W(0).W(15).I(0x00000006).W(15).I(0x0000000A).W(15).I(0x3FF00001).W(2));  // MULRK 1, 2, 0.01
  s.LabelSST(3, 0, 1).Record(0x0204, Bytes().W(3).W(1).W(15).String(QString::fromUtf8("Ωmega"), true));
  // A BOOLERR record holds a byte and then a flag that says what the byte is: 1 with flag 0 is
  // TRUE, 7 with flag 1 is the error #DIV/0!.
  s.Record(0x0205, Bytes().W(4).W(0).W(15).B(1).B(0)).Record(0x0205, Bytes().W(4).W(1).W(15).B(0x07).B(1));
  // Blanks, single and as a run over columns 1 to 3, stand between the valued cells, so the
  // records after them must still be read in step.
  s.Record(0x0201, Bytes().W(5).W(0).W(15)).Record(0x00BE, Bytes().W(5).W(1).W(15).W(15).W(15).W(3));
  // The stored result agrees with the cells the formula sums: A1 is 1.5 and A2 is 100, which gives
  // 101.5.
  s.Formula(6, 0, 101.5, SumTokens());
  s.EOF_();
  s.BeginSheet(1).Number(0, 0, 7).EOF_();
  auto spreadSheet = Load(s.Data);
  ASSERT_EQ(spreadSheet->SheetCount(), 2);
  EXPECT_EQ(Table(*spreadSheet, 0)->Caption(), QStringLiteral("First"));
  EXPECT_EQ(CellText(*spreadSheet, 0, 0, 0), QStringLiteral("1.5"));
  EXPECT_EQ(CellText(*spreadSheet, 0, 1, 0), QStringLiteral("100"));
  EXPECT_EQ(CellText(*spreadSheet, 0, 2, 0), QStringLiteral("1"));
  EXPECT_EQ(CellText(*spreadSheet, 0, 2, 1), QStringLiteral("2"));
  EXPECT_EQ(CellText(*spreadSheet, 0, 2, 2), QStringLiteral("0.01"));
  EXPECT_EQ(CellText(*spreadSheet, 0, 3, 0), QStringLiteral("other"));
  EXPECT_EQ(CellText(*spreadSheet, 0, 3, 1), QString::fromUtf8("Ωmega"));
  EXPECT_TRUE(xlstest::Cell(*spreadSheet, 0, 4, 0)->AsBoolean());
  EXPECT_EQ(xlstest::Cell(*spreadSheet, 0, 4, 1)->AsError(), ecDivByZero);
  EXPECT_EQ(CellText(*spreadSheet, 0, 6, 0), QStringLiteral("=SUM(A1:A2)"));
  EXPECT_DOUBLE_EQ(xlstest::Cell(*spreadSheet, 0, 6, 0)->AsFloat(), 101.5);
  EXPECT_EQ(CellText(*spreadSheet, 1, 0, 0), QStringLiteral("7"));
}

// Later runs overlap earlier cells on purpose, so the test shows both that a run creates cells and
// that it replaces the values already there.
TEST(XLSReader, NumberRunsFillNewCellsAndOverwriteOnes)
{
  // RK runs of 2 and 3: after a row's cells, over a cell the row has, and in a new row.
  auto run = [](int ARow, int AFirst, std::initializer_list<quint32> AValues) {
    Bytes record;
    record.W(ARow).W(AFirst);
    for (quint32 value : AValues) record.W(15).I(value);
    // The last column closes the record and has to agree with the number of values: two values
    // from column 5 end at 5 + 2 - 1 = 6.
    return record.W(AFirst + int(AValues.size()) - 1);
  };
  xlstest::Stream s;
  s.Globals({QStringLiteral("Sheet1")}).EOF_();
  s.BeginSheet(0).Number(0, 0, 1.5).Number(0, 4, 7);
  s.Record(0x00BD, run(0, 5, {0x00000006, 0x0000000A}));              // F1:G1 = 1, 2
  // This run starts left of cells already read. It replaces the 7 in E1 with 5 and the 1 in F1
  // with 0.01, while G1 keeps the 2 of the run before.
  s.Record(0x00BD, run(0, 3, {0x00000012, 0x00000016, 0x3FF00001}));  // D1:F1 = 4, 5, 0.01
  // Column 255 is the last one an XLS sheet has, so this run ends exactly at the edge.
  s.Record(0x00BD, run(2, 254, {0x00000192, 0x00000006}));             // IU3:IV3 = 100, 1
  s.EOF_();
  auto spreadSheet = Load(s.Data);
  // C1, at {0, 2}, was never written and must stay empty, which would show a run that starts one
  // column too early.
  const struct { int Row, Column; const char* Text; } cases[] = {
      {0, 0, "1.5"}, {0, 3, "4"}, {0, 4, "5"}, {0, 5, "0.01"}, {0, 6, "2"}, {0, 2, ""}, {2, 254, "100"}, {2, 255, "1"}};
  for (const auto& c : cases)
    EXPECT_EQ(CellText(*spreadSheet, 0, c.Row, c.Column), QString::fromLatin1(c.Text)) << c.Row << "," << c.Column;
}

// A row's number and text cells are made a run at once; the sheet must end as when each is made as
// its record comes. Varied runs of cell records (rising columns, a column again or back, rows again,
// blanks and formulas among them, three cell formats) are read, and every cell is checked against
// what the records leave when followed one by one: the last record's value and format, a formula
// once one came (its text is set when the records end). A large skipped record after the sheet keeps
// the progress, which makes the cells read so far, from moving often.
TEST(XLSReader, RunsOfCellRecordsEndAsCellByCell)
{
  // The shared string table is filled in this same order, so one index serves both the LABELSST
  // record and the expected text.
  const QString texts[] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
  struct TExpected {
    ThxSpreadSheetCellDataType Type = cdtBlank;
    double Number = 0;
    QString Text;
    int XF = 15;
  };
  // The seeds are fixed and std::mt19937 gives the same sequence for a seed on every platform, so
  // a failure named by its seed can be repeated.
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    std::mt19937 random(seed);
    // Gives 0 to ACount - 1; ACount must be above zero. A standard distribution would not promise
    // the same picks in every library.
    auto pick = [&](int ACount) { return int(random() % unsigned(ACount)); };
    std::map<std::pair<int, int>, TExpected> expected;
    // Follows the records one at a time as the model of the right answer. It must be called in the
    // order the records are written, since the later call wins.
    auto set = [&](int ARow, int AColumn, int AXF, ThxSpreadSheetCellDataType AType, double ANumber, const QString& AText) {
      TExpected& cell = expected[{ARow, AColumn}];
      cell.XF = AXF;
      // The format is taken over before this return, so a number written over a formula cell
      // changes its XF but leaves the formula expected there.
      if (cell.Type == cdtFormula) return;
      cell.Type = AType;
      cell.Number = ANumber;
      cell.Text = AText;
    };
    xlstest::Stream s;
    s.BOF(0x0005).Font().Font(QStringLiteral("Courier New"), 240, 700);
    // These fifteen are style formats, XF 0 to 14. They have to come first so that the cell
    // formats begin at 15.
    for (int i = 0; i < 15; ++i) s.XF(0, 0, 0xFFF5);
    s.XF(0, 0, 0x0001).XF(1, 0, 0x0001).XF(0, 10, 0x0001);  // XF 15, 16 (its own font), 17 (0.00%)
    s.BoundSheet(QStringLiteral("Sheet1")).SST({texts[0], texts[1], texts[2]}).EOF_();
    s.BeginSheet(0);
    int row = 0, column = 0;
    for (int i = 0; i < 300; ++i) {
      // Of ten moves, 0 changes the row, 1 stays or steps back up to two columns, 2 goes ahead by
      // one to five columns and the rest go to the next column.
      const int move = pick(10);
      if (move == 0) {
        // pick(row + 1) can also give the current row, so a row may be started again without
        // leaving it.
        row = pick(4) == 0 ? pick(row + 1) : row + 1;  // mostly the next row, now and then one before
        column = pick(4);
      } else if (move == 1)
        column = std::max(0, column - pick(3));  // the same column again or one before
      else
        column += 1 + (move == 2 ? pick(5) : 0);
      // The wrap stays in the same row and so writes over its first cells. It also leaves room for
      // a run: three cells from column 250 end at 252, within the limit of 255.
      if (column > 250) column = pick(4);
      const int xf = 15 + pick(3);
      switch (pick(7)) {
        case 0:
        case 1: {
          const int index = pick(3);
          s.LabelSST(row, column, index, xf);
          set(row, column, xf, cdtString, 0, texts[index]);
          break;
        }
        // Quarters give both whole and broken numbers and are exact in binary, so the check below
        // can compare with equality.
        case 2:
          s.Number(row, column, i * 0.25, xf);
          set(row, column, xf, cdtFloat, i * 0.25, {});
          break;
        case 3:
          s.Record(0x027E, Bytes().W(row).W(column).W(xf).I((i << 2) | 2));  // RK i
          set(row, column, xf, cdtFloat, i, {});
          break;
        case 4: {
          Bytes run;  // MULRK of 1 to 3 cells
          const int count = 1 + pick(3);
          run.W(row).W(column);
          for (int k = 0; k < count; ++k) {
            const int runXF = 15 + pick(3);
            // Each cell of the run has its own value and its own format, so a reader that took the
            // first format for the whole run would fail.
            run.W(runXF).I(((i + k) << 2) | 2);
            set(row, column + k, runXF, cdtFloat, i + k, {});
          }
          s.Record(0x00BD, run.W(column + count - 1));
          // Leaves the column on the run's last cell, so the next move is counted from there, as
          // after a single cell.
          column += count - 1;
          break;
        }
        case 5:
          s.Record(0x0201, Bytes().W(row).W(column).W(xf));  // BLANK
          set(row, column, xf, cdtBlank, 0, {});
          break;
        default:
          // The stored result 3 is not compared later; for formula cells the test looks at type,
          // text and style.
          s.Formula(row, column, 3, SumTokens(), xf);
          set(row, column, xf, cdtFormula, 0, QStringLiteral("=SUM(A1:A2)"));
          break;
      }
    }
    s.EOF_();
    // 320,000 bytes of filler stand against a few kilobytes of cells, so the cells are a small
    // part of the stream's length.
    for (int i = 0; i < 40; ++i) s.Record(0x0FFF, QByteArray(8000, 'x'));
    auto spreadSheet = Load(s.Data);
    std::map<int, ThxSpreadSheetCellStyleHandle*> styles;  // each XF's style, as its first cell has it
    for (const auto& [place, want] : expected) {
      const QString where = QStringLiteral("seed %1, cell %2,%3").arg(seed).arg(place.first).arg(place.second);
      ThxSpreadSheetCell* cell = xlstest::Cell(*spreadSheet, 0, place.first, place.second);
      if (!cell) {
        EXPECT_TRUE(want.Type == cdtBlank && want.XF == 15) << where.toStdString();  // a plain blank cell goes
        continue;
      }
      EXPECT_EQ(cell->DataType(), want.Type) << where.toStdString();
      if (want.Type == cdtFloat) EXPECT_EQ(cell->AsFloat(), want.Number) << where.toStdString();
      if (want.Type == cdtString) EXPECT_EQ(cell->AsString(), want.Text) << where.toStdString();
      if (want.Type == cdtFormula) EXPECT_EQ(cell->AsFormula()->AsText(), want.Text) << where.toStdString();
      // A reference into the map: the first cell of an XF sets the entry, and later cells of that
      // XF must share the very same handle, not just an equal one.
      ThxSpreadSheetCellStyleHandle*& style = styles[want.XF];
      if (!style) style = cell->StyleHandle();
      EXPECT_EQ(cell->StyleHandle(), style) << where.toStdString() << " XF " << want.XF;
    }
    // Only 15, 16 and 17 can be keys, so three entries mean each was met. Without this stop, the
    // lookups below could insert null handles and compare those.
    ASSERT_EQ(styles.size(), 3u) << seed;
    EXPECT_NE(styles[15], styles[16]);
    EXPECT_NE(styles[15], styles[17]);
    EXPECT_NE(styles[16], styles[17]);
  }
}

// Records that change a cell of a run not yet made (a blank, a text again, a number over it): the
// cell ends as the last record leaves it.
TEST(XLSReader, ALaterRecordOfARunsCellHasTheLastWord)
{
  xlstest::Stream s;
  s.Globals({QStringLiteral("Sheet1")}).SST({QStringLiteral("a"), QStringLiteral("b")}).EOF_();
  s.BeginSheet(0);
  s.LabelSST(0, 0, 0).Number(0, 1, 2).Record(0x0201, Bytes().W(0).W(0).W(15));  // A1 "a", B1 2, then A1 blank
  s.LabelSST(1, 0, 0).LabelSST(1, 1, 1).LabelSST(1, 1, 0);                      // B2 "b", then "a"
  // Goes back within row 3 and then, after A4 has begun another row, returns to D3. The 4 must
  // replace the 1 although a different row came between.
  s.Number(2, 3, 1).Number(2, 2, 5).LabelSST(3, 0, 1).Number(2, 3, 4);           // D3 1, C3 5, A4 "b", D3 4
  // The run from B5 to C5 covers a text cell: C5 changes from "b" to the number 2, so its kind
  // changes along with its value.
  s.LabelSST(4, 2, 1).Record(0x00BD, Bytes().W(4).W(1).W(15).I(0x00000006).W(15).I(0x0000000A).W(2));  // C5 "b", then 1, 2 from B5
  s.EOF_();
  for (int i = 0; i < 40; ++i) s.Record(0x0FFF, QByteArray(8000, 'x'));  // the progress moves seldom
  auto spreadSheet = Load(s.Data);
  const struct { int Row, Column; const char* Text; } cases[] = {
      {0, 0, ""}, {0, 1, "2"}, {1, 0, "a"}, {1, 1, "a"}, {2, 2, "5"}, {2, 3, "4"}, {3, 0, "b"}, {4, 1, "1"}, {4, 2, "2"}};
  for (const auto& c : cases)
    EXPECT_EQ(CellText(*spreadSheet, 0, c.Row, c.Column), QString::fromLatin1(c.Text)) << c.Row << "," << c.Column;
}

// A shared formula belongs to the cells whose own formula record points to it, not to all cells of
// its area.
TEST(XLSReader, SharedFormulasGoOnlyToTheCellsThatUseThem)
{
  xlstest::Stream s;
  s.Globals({QStringLiteral("Sheet1")}).EOF_();
  s.BeginSheet(0);
  const QByteArray exp = Bytes().B(0x01).W(0).W(1).Data;  // the shared formula whose first cell is B1
  s.Number(0, 0, 1).Number(1, 0, 2).Number(2, 0, 3);
  // The first cell's record comes before the shared formula it points to, so its text cannot be
  // known yet. In the record that follows, the column offset 0xFF means -1: from column B it leads
  // to A.
  s.Formula(0, 1, 2, exp);
  // SHRFMLA over B1:B3: A(row)*2, the row relative.
  s.Record(0x04BC, Bytes().W(0).W(2).B(1).B(1).B(0).B(1).W(9).B(0x4C).W(0).W(0xC0FF).B(0x1E).W(2).B(0x05));
  s.Number(1, 1, 99);  // B2 holds a value of its own inside the shared area
  // B3 names B1 as the formula's first cell, but the relative row is taken from B3 itself, which
  // gives A3*2 = 6.
  s.Formula(2, 1, 6, exp);
  s.EOF_();
  auto spreadSheet = Load(s.Data);
  EXPECT_EQ(CellText(*spreadSheet, 0, 0, 1), QStringLiteral("=A1*2"));
  EXPECT_EQ(CellText(*spreadSheet, 0, 1, 1), QStringLiteral("99"));
  EXPECT_EQ(CellText(*spreadSheet, 0, 2, 1), QStringLiteral("=A3*2"));
  EXPECT_DOUBLE_EQ(xlstest::Cell(*spreadSheet, 0, 2, 1)->AsFloat(), 6);
}

// 0xFF is no formula token. The cell then holds the stored 42 as a plain value, and the warning
// names the cell so that the loss can be found.
TEST(XLSReader, AFormulaThatCannotBeReadKeepsItsStoredResult)
{
  xlstest::Stream s;
  s.Globals({QStringLiteral("Sheet1")}).EOF_();
  s.BeginSheet(0).Formula(0, 0, 42, Bytes().B(0xFF).Data).EOF_();
  QStringList warnings;
  auto spreadSheet = Load(s.Data, &warnings);
  EXPECT_EQ(CellText(*spreadSheet, 0, 0, 0), QStringLiteral("42"));
  ASSERT_FALSE(warnings.isEmpty());
  EXPECT_TRUE(warnings.front().contains(QStringLiteral("A1"))) << warnings.front().toStdString();
}

TEST(XLSReader, SheetsHiddenChartsSkippedAndEmbeddedSubstreamsPassedOver)
{
  xlstest::Stream s;
  s.BOF(0x0005).Font();
  for (int i = 0; i < 16; ++i) s.XF();
  // The second argument is the sheet's type, where 2 is a chart, and the third its visibility: 0
  // visible, 1 hidden, 2 very hidden.
  s.BoundSheet(QStringLiteral("Visible")).BoundSheet(QStringLiteral("Chart"), 2).BoundSheet(QStringLiteral("Hidden"), 0, 1);
  s.BoundSheet(QStringLiteral("VeryHidden"), 0, 2).EOF_();
  s.BeginSheet(0).Number(0, 0, 1);
  // The inner BOF and EOF_ nest inside the sheet. The 555 must not replace A1, and the inner EOF_
  // must not end the sheet, or the 2 in A2 would be lost.
  s.BOF(0x0020).Number(0, 0, 555).EOF_();  // an embedded chart
  s.Number(1, 0, 2).EOF_();
  s.BeginSheet(1, 0x0020).Number(0, 0, 3).EOF_();
  s.Number(9, 9, 9);  // between substreams: passed over
  s.BeginSheet(2).Number(0, 0, 4).EOF_();
  s.BeginSheet(3).EOF_();
  auto spreadSheet = Load(s.Data);
  // Four sheets are listed and the chart is dropped, so later sheets move down by one: the
  // stream's sheet 2 is table 1 of the workbook.
  ASSERT_EQ(spreadSheet->SheetCount(), 3);
  EXPECT_EQ(CellText(*spreadSheet, 0, 0, 0), QStringLiteral("1"));
  EXPECT_EQ(CellText(*spreadSheet, 0, 1, 0), QStringLiteral("2"));
  EXPECT_EQ(CellText(*spreadSheet, 0, 9, 9), QString());
  EXPECT_TRUE(Table(*spreadSheet, 0)->Visible());
  EXPECT_EQ(Table(*spreadSheet, 1)->Caption(), QStringLiteral("Hidden"));
  // Hidden and very hidden both come out as not visible.
  EXPECT_FALSE(Table(*spreadSheet, 1)->Visible());
  EXPECT_FALSE(Table(*spreadSheet, 2)->Visible());
  EXPECT_EQ(CellText(*spreadSheet, 1, 0, 0), QStringLiteral("4"));
}

TEST(XLSReader, NamesAndReferencesToOtherSheets)
{
  xlstest::Stream s;
  s.Globals({QStringLiteral("Data"), QStringLiteral("Calc")});
  s.Record(0x01AE, Bytes().W(2).W(0x0401));                           // this workbook
  s.Record(0x01AE, Bytes().W(1).W(4).B(0).Latin1(QStringLiteral("x.xls")).W(0));  // another one
  // Three entries of book, first sheet and last sheet: entry 0 is Data, entry 1 is Calc, and entry
  // 2 lies in the other workbook. The formulas name sheets by these entries, not by sheet number.
  s.Record(0x0017, Bytes().W(3).W(0).W(0).W(0).W(0).W(1).W(1).W(1).W(0).W(0));
  // Rate = Data!$A$1; Five = 5; a local name of Calc.
  s.Record(0x0018, Bytes().W(0).B(0).B(4).W(7).W(0).W(0).B(0).B(0).B(0).B(0).B(0).Latin1(QStringLiteral("Rate")).B(0x3A).W(0).W(0).W(0));
  s.Record(0x0018, Bytes().W(0).B(0).B(4).W(3).W(0).W(0).B(0).B(0).B(0).B(0).B(0).Latin1(QStringLiteral("Five")).B(0x1E).W(5));
  // The sheet field is 2 and counts from one, with 0 for the whole workbook, so this name belongs
  // to Calc.
  s.Record(0x0018, Bytes().W(0).B(0).B(5).W(3).W(0).W(2).B(0).B(0).B(0).B(0).B(0).Latin1(QStringLiteral("Local")).B(0x1E).W(9));
  s.EOF_();
  s.BeginSheet(0).Number(0, 0, 0.5).EOF_();
  s.BeginSheet(1);
  // Name tokens count from one in the order of the NAME records: 1 is Rate, 2 is Five. The stored
  // result is 0, so the 2.5 expected below (0.5 * 5) has to be calculated.
  s.Formula(0, 0, 0, Bytes().B(0x43).W(1).W(0).B(0x43).W(2).W(0).B(0x05).Data);                 // =Rate*Five
  s.Formula(1, 0, 0, Bytes().B(0x3A).W(0).W(0).W(0xC000).B(0x1E).W(1).B(0x03).Data);           // =Data!A1+1
  // Entry 2 points outside this workbook, so the cell is expected to hold a reference error and
  // the load to give a warning.
  s.Formula(2, 0, 0, Bytes().B(0x3A).W(2).W(0).W(0xC000).Data);                                // another workbook
  s.EOF_();
  QStringList warnings;
  auto spreadSheet = Load(s.Data, &warnings);
  ThxSpreadSheetDefinedNames& names = spreadSheet->DefinedNames();
  // A null sheet asks for names of workbook scope; this is why Local is found with Calc and not
  // with null.
  ASSERT_NE(names.GetItemByName(QStringLiteral("Rate"), nullptr), nullptr);
  EXPECT_EQ(names.GetItemByName(QStringLiteral("Five"), nullptr)->Reference(), QStringLiteral("=5"));
  EXPECT_NE(names.GetItemByName(QStringLiteral("Local"), Table(*spreadSheet, 1)), nullptr);
  EXPECT_EQ(names.GetItemByName(QStringLiteral("Local"), nullptr), nullptr);
  EXPECT_DOUBLE_EQ(xlstest::Cell(*spreadSheet, 1, 0, 0)->AsFloat(), 2.5);
  EXPECT_DOUBLE_EQ(xlstest::Cell(*spreadSheet, 1, 1, 0)->AsFloat(), 1.5);
  EXPECT_EQ(xlstest::Cell(*spreadSheet, 1, 2, 0)->AsError(), ecRefErr);
  EXPECT_FALSE(warnings.isEmpty());
}

TEST(XLSReader, FormatsFontsAndFills)
{
  xlstest::Stream s;
  s.BOF(0x0005);
  // BIFF leaves out font index 4. These four records are fonts 0 to 3, so the fifth record is font
  // 5; with one record fewer or more, XF 16 would get another font.
  s.Font().Font(QStringLiteral("Arial"), 200, 400).Font(QStringLiteral("Arial"), 200, 400).Font(QStringLiteral("Arial"), 200, 400);
  s.Font(QStringLiteral("Courier New"), 280, 700, 0x02, 10);  // BIFF font 5: bold italic, red, 14 points
  s.Record(0x041E, Bytes().W(164).String(QStringLiteral("0.000")));
  s.Record(0x041E, Bytes().W(164).String(QStringLiteral("0.0")));  // the same id again: the later one wins
  for (int i = 0; i < 15; ++i) s.XF(0, 0, 0xFFF5);
  s.XF();
  // XF 16: font 5, format 164, centred and wrapped, thin left border, solid fill of colour 10.
  s.XF(5, 164, 0x0001, 0x0020 | 0x0008 | 0x0002, 0, 0x0001, 8, quint32(1) << 26, 10 | (64 << 7));
  // XF 17: distributed, rotated by 45 degrees.
  s.XF(0, 0, 0x0001, 0x0007 | (45 << 8));
  s.BoundSheet(QStringLiteral("Sheet1")).EOF_();
  // The last argument is the cell's XF, so A1 shows the fully formatted one and A2 the rotated
  // one.
  s.BeginSheet(0).Number(0, 0, 1.23456, 16).Number(1, 0, 2, 17).EOF_();
  QStringList warnings;
  auto spreadSheet = Load(s.Data, &warnings);
  ThxSpreadSheetCellStyleHandle* style = xlstest::Cell(*spreadSheet, 0, 0, 0)->StyleHandle();
  EXPECT_EQ(style->Font()->Name(), QStringLiteral("Courier New"));
  EXPECT_EQ(style->Font()->Size(), 14);
  EXPECT_TRUE(style->Font()->Style().Contains(fsBold));
  EXPECT_TRUE(style->Font()->Style().Contains(fsItalic));
  // TColor keeps red in its lowest byte, so 0x0000FF is red, which is what palette index 10 stands
  // for.
  EXPECT_EQ(style->Font()->Color(), TColor(0x0000FF));
  EXPECT_EQ(style->DataFormat()->FormatCode(), QStringLiteral("0.0"));
  EXPECT_EQ(style->AlignHorz(), ssahCenter);
  EXPECT_TRUE(style->States().Contains(csWordWrap));
  EXPECT_EQ(style->Borders()->BorderStyle(bLeft), sscbsThin);
  EXPECT_EQ(style->Borders()->BorderColor(bLeft), TColor(0x000000));
  EXPECT_EQ(style->Brush()->Style(), sscfsSolid);
  // In the file a solid fill has its colour as the pattern's foreground, here index 10. The model
  // keeps it as the background, and its foreground stays default.
  EXPECT_EQ(style->Brush()->BackgroundColor(), TColor(0x0000FF));
  EXPECT_EQ(style->Brush()->ForegroundColor(), clDefault);
  ThxSpreadSheetCellStyleHandle* rotated = xlstest::Cell(*spreadSheet, 0, 1, 0)->StyleHandle();
  EXPECT_EQ(rotated->AlignHorz(), ssahDistributed);
  // The angle comes from the high byte of the alignment field, 45 << 8, beside the horizontal
  // alignment in the low bits.
  EXPECT_EQ(rotated->Rotation(), 45);
  // Two formats with the same id do not stop the load, but the warning has to name the id.
  EXPECT_TRUE(warnings.join(u'\n').contains(QStringLiteral("164"))) << warnings.join(u'\n').toStdString();
}

TEST(XLSReader, RowsColumnsMergesViewsAndPageSetup)
{
  xlstest::Stream s;
  s.Globals({QStringLiteral("Sheet1")}).EOF_();
  s.BeginSheet(0);
  s.Record(0x0055, Bytes().W(8));
  // Widths are in 1/256 of a character: 2560 / 256 = 10. One record covers columns 2 to 4, so C
  // and E must end with equal sizes.
  s.Record(0x007D, Bytes().W(2).W(4).W(2560).W(15).W(0).W(0));   // C:E, 10 digits
  s.Record(0x007D, Bytes().W(6).W(6).W(2560).W(15).W(1).W(0));   // G hidden
  // Row heights are in twentieths of a point: 300 / 20 = 15 points, which is 20 pixels at 96 dpi,
  // the size expected below. Bit 0x40 marks the height as custom, and 0x20 in the next record
  // hides the row.
  s.Record(0x0208, Bytes().W(1).W(0).W(0).W(300).W(0).W(0).W(0x0140).W(15));  // row 2: 15 pt, custom
  s.Record(0x0208, Bytes().W(2).W(0).W(0).W(255).W(0).W(0).W(0x0120).W(15));  // row 3 hidden
  s.Number(0, 0, 1);
  // An area of a single cell merges nothing, so only A1:B2 is counted.
  s.Record(0x00E5, Bytes().W(2).W(0).W(1).W(0).W(1).W(5).W(5).W(5).W(5));  // A1:B2 and a one-cell area
  s.Record(0x023E, Bytes().W(0x0008 | 0x0002 | 0x0004 | 0x0020).W(0).W(0).I(0).W(0).W(0).I(0));
  // Two columns and one row are frozen. The view keeps the index of the last frozen one, so the
  // checks expect 1 and 0. The 0x0008 flag of the record before makes this pane a frozen one, not
  // a split.
  s.Record(0x0041, Bytes().W(2).W(1).W(1).W(2).B(0).B(0));
  // The zoom is stored as a fraction: 3 / 4 gives 75 percent.
  s.Record(0x00A0, Bytes().W(3).W(4));
  // Paper 9 and scale 80 come first. The option bit 0x0002 means portrait, the two doubles are the
  // header and footer margins, and the closing 3 is the number of copies.
  s.Record(0x00A1, Bytes().W(9).W(80).W(1).W(1).W(2).W(0x0002).W(600).W(600).D(0.4).D(0.6).W(3));
  s.Record(0x0026, Bytes().D(1.25));
  s.Record(0x0014, Bytes().String(QStringLiteral("&LLeft&CCentre")));
  // One break, at row 10, with the columns it spans, 0 to 255; the row is the part the check
  // reads.
  s.Record(0x001B, Bytes().W(1).W(10).W(0).W(255));
  s.EOF_();
  auto spreadSheet = Load(s.Data);
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  ASSERT_NE(view->Columns().GetItem(2), nullptr);
  EXPECT_EQ(view->Columns().GetItem(2)->Size(), view->Columns().GetItem(4)->Size());
  EXPECT_GT(view->Columns().GetItem(2)->Size(), 50);
  EXPECT_FALSE(view->Columns().GetItem(6)->Visible());
  EXPECT_EQ(view->Rows().GetItem(1)->Size(), 20);
  EXPECT_FALSE(view->Rows().GetItem(2)->Visible());
  EXPECT_EQ(view->MergedCells().Count(), 1);
  EXPECT_EQ(view->FrozenColumn(), 1);
  EXPECT_EQ(view->FrozenRow(), 0);
  EXPECT_EQ(view->Options().ZoomFactor(), 75);
  auto& print = view->OptionsPrint();
  EXPECT_EQ(print.Page().Orientation(), oppoPortrait);
  EXPECT_EQ(print.Page().Scale(), 80);
  EXPECT_EQ(print.Page().Paper().SizeID(), 9);
  EXPECT_DOUBLE_EQ(print.Page().Margins().Header(), 0.4);
  EXPECT_DOUBLE_EQ(print.Page().Margins().Left(), 1.25);
  EXPECT_EQ(print.Printing().Copies(), 3u);
  EXPECT_EQ(print.HeaderFooter().CommonHeader().CenterSection(), QStringLiteral("Centre"));
  ASSERT_EQ(print.Pagination().RowPageBreaks().size(), 1u);
  EXPECT_EQ(print.Pagination().RowPageBreaks()[0], 10u);
}

TEST(XLSReader, DamagedStreamsAreRefusedWithAClearMessage)
{
  // An empty message means that the load went through, so the same helper serves refused and
  // accepted streams.
  const auto message = [](const QByteArray& AData) { return xlstest::Message([&] { Load(AData); }); };
  {
    xlstest::Stream s;
    s.Globals({QStringLiteral("Sheet1")}).SST({QStringLiteral("a")}).EOF_();
    s.BeginSheet(0).LabelSST(0, 0, 5).EOF_();
    EXPECT_TRUE(message(s.Data).contains(QStringLiteral("shared string"))) << message(s.Data).toStdString();
  }
  {
    // The index is unsigned: the last one a record can hold is named as such, not as -1.
    xlstest::Stream s;
    s.Globals({QStringLiteral("Sheet1")}).SST({QStringLiteral("a")}).EOF_();
    s.BeginSheet(0).LabelSST(0, 0, -1).EOF_();
    EXPECT_EQ(message(s.Data), QStringLiteral("The file is damaged: the shared string 4294967295 does not exist"));
  }
  {
    xlstest::Stream s;
    // Both counts have all bits set, which is refused as damage, unlike the large positive count
    // tested further down.
    s.BOF(0x0005).Record(0x00FC, Bytes().I(-1).I(-1)).EOF_();
    EXPECT_TRUE(message(s.Data).contains(QStringLiteral("damaged")));
  }
  {
    // A count of strings the table does not hold is no damage (producers write wrong ones): the
    // strings that are there are read.
    xlstest::Stream s;
    s.BOF(0x0005).Record(0x00FC, Bytes().I(0x7FFFFFFF).I(0x7FFFFFFF)).EOF_();
    EXPECT_EQ(message(s.Data), QString());
  }
  {
    xlstest::Stream s;
    // 0x0500 is the version of BIFF5, while BIFF8 streams carry 0x0600, so the first record
    // already decides.
    s.Record(0x0809, Bytes().W(0x0500).W(0x0005).W(0).W(0)).EOF_();
    EXPECT_EQ(message(s.Data), QStringLiteral("Unsupported Stream Version"));
  }
  {
    xlstest::Stream s;
    // Type 2 is neither XOR (0) nor RC4 (1), so the message speaks of the algorithm and not of
    // damage.
    s.Globals({QStringLiteral("Sheet1")}).Record(0x002F, Bytes().W(2)).EOF_();
    EXPECT_EQ(message(s.Data), QStringLiteral("Unsupported Encryption Algorithm"));
  }
  {
    // XOR obfuscation without its key and verifier.
    xlstest::Stream s;
    s.Globals({QStringLiteral("Sheet1")}).Record(0x002F, Bytes().W(0)).EOF_();
    EXPECT_TRUE(message(s.Data).contains(QStringLiteral("damaged")));
  }
  {
    xlstest::Stream s;
    s.Globals({QStringLiteral("Sheet1")}).EOF_();
    // The row is masked to 16 bits, 70000 - 65536 = 4464, and lies within the sheet. Column 300 is
    // beyond 255 and causes the refusal.
    s.BeginSheet(0).Number(70000 & 0xFFFF, 300, 1).EOF_();
    EXPECT_TRUE(message(s.Data).contains(QStringLiteral("outside"))) << message(s.Data).toStdString();
  }
  // Two bytes are less than the four of a record header, so no first record can be read.
  EXPECT_EQ(message(QByteArray("\x01\x02", 2)), QStringLiteral("Unsupported Stream Format"));
}
