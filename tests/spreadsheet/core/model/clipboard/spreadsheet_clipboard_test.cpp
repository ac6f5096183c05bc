/*
 * Checks copying, cutting and pasting of cells, comments, array formulas and a drawing object,
 * both over the system clipboard and over streams. The usual path is to fill a workbook, select
 * and copy an area, select a target, paste, and then look at single cells or at the saved bytes of
 * the whole workbook. The clipboard is shared by all workbooks and tests, so a test puts its own
 * data there before it pastes. Areas are written left, top, right, bottom with both edges
 * included, so the column comes first, while cells are addressed by row first.
 */
#include "spreadsheet/core/model/clipboard/spreadsheet_clipboard.h"

#include "../editing/editing_test_support.h"
#include "platform/core/stream_fields.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <QClipboard>
#include <QGuiApplication>

#include <limits>
#include <QMimeData>

#include <gtest/gtest.h>

#include <QtEndian>

#include <chrono>
#include <set>

using edittest::TWorkbook;

namespace {

// Replaces the sheet's selection with the given areas. The first is added without a modifier and
// the later ones with Control, so that they join the selection instead of replacing it. The order
// matters where a paste depends on the area added last.
void Select(ThxSpreadSheetTableView& ASheet, const std::vector<TRect>& AAreas)
{
  ASheet.Selection().Clear();
  for (std::size_t i = 0; i < AAreas.size(); ++i) ASheet.Selection().Add(AAreas[i], i == 0 ? Qt::KeyboardModifiers() : Qt::ControlModifier);
}

TEST(ClipboardTest, PasteAreaShapes)
{
  struct TCase {
    const char* Name;
    TRect Copied;
    std::vector<TRect> Selection;
    bool Valid;
  };
  // The copied block of most cases is 2 columns by 3 rows. With several areas, each side must be a
  // multiple of the block's side or a single cell: 1x6 and 4x3 fit, while 3x3 does not, as 3
  // columns cannot hold whole blocks of 2. With one area only the edges of the sheet matter: two
  // columns from column 16383 would need column 16384, and three rows from row 1048574 would need
  // row 1048576.
  const TCase cases[] = {
    {"one area", TRect(0, 0, 1, 2), {TRect(5, 5, 5, 5)}, true},
    {"one area off the sheet's right edge", TRect(0, 0, 1, 0), {TRect(16383, 0, 16383, 0)}, false},
    {"one area off the sheet's bottom", TRect(0, 0, 0, 2), {TRect(0, 1048574, 0, 1048574)}, false},
    {"1x6 and 4x3 for a 2x3 block", TRect(0, 0, 1, 2), {TRect(0, 0, 0, 5), TRect(3, 0, 6, 2)}, true},
    {"and a 3x3 area", TRect(0, 0, 1, 2), {TRect(0, 0, 0, 5), TRect(3, 0, 6, 2), TRect(9, 0, 11, 2)}, false},
    {"single cells", TRect(0, 0, 1, 2), {TRect(0, 0, 0, 0), TRect(3, 3, 3, 3)}, true},
    {"text without an area", hxSpreadSheetInvalidArea(), {TRect(0, 0, 2, 2), TRect(4, 4, 6, 6)}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TWorkbook w;
    Select(w.Sheet(), c.Selection);
    EXPECT_EQ(w.Sheet().IsPasteAreaValid(c.Copied), c.Valid);
  }
}

TEST(ClipboardTest, TheBlockTilesTheSelection)
{
  struct TCase {
    const char* Name;
    TRect Copied;
    std::vector<TRect> Selection;
    std::vector<TPoint> Filled;  // cells that get the block's top-left value (column, row)
    std::vector<TPoint> Untouched;
    TRect SelectedAfter;
  };
  // A 4x4 target takes four copies of the 2x2 block, starting at 4 and 6 in both directions. A 3x3
  // target is no multiple of 2, so the block is pasted once and the selection shrinks to what was
  // written. The single cell fills 2 + 3 positions over its two areas.
  const TCase cases[] = {
    {"2x2 onto one cell", TRect(0, 0, 1, 1), {TRect(4, 4, 4, 4)}, {{4, 4}}, {{6, 4}, {4, 6}}, TRect(4, 4, 5, 5)},
    {"2x2 onto 4x4", TRect(0, 0, 1, 1), {TRect(4, 4, 7, 7)}, {{4, 4}, {6, 4}, {4, 6}, {6, 6}}, {{8, 4}}, TRect(4, 4, 7, 7)},
    {"2x2 onto 3x3", TRect(0, 0, 1, 1), {TRect(4, 4, 6, 6)}, {{4, 4}}, {{6, 4}, {6, 6}}, TRect(4, 4, 5, 5)},
    {"one cell onto two areas", TRect(0, 0, 0, 0), {TRect(4, 4, 5, 4), TRect(8, 8, 8, 10)},
     {{4, 4}, {5, 4}, {8, 8}, {8, 9}, {8, 10}}, {{6, 4}, {8, 11}}, TRect(4, 4, 8, 10) /* both areas */},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TWorkbook w;
    // The filled cells hold row * 100 + column, so a 0 marks the top-left corner of a pasted copy.
    // A position without a cell reads as -1.
    w.FillBlock(2, 2);
    Select(w.Sheet(), {c.Copied});
    w.Sheet().CopyToClipboard();
    Select(w.Sheet(), c.Selection);
    w.Sheet().PasteFromClipboard();
    for (const TPoint& p : c.Filled) EXPECT_EQ(w.Value(p.Y, p.X), 0) << p.X << "," << p.Y;
    for (const TPoint& p : c.Untouched) EXPECT_EQ(w.Value(p.Y, p.X), -1) << p.X << "," << p.Y;
    EXPECT_EQ(w.Sheet().Selection().Area(), c.SelectedAfter);
  }
}

TEST(ClipboardTest, ValuesFormulasAndStylesTravelBetweenWorkbooks)
{
  TWorkbook source;
  source.FillBlock(2, 2);
  source.Sheet().CreateCell(2, 0)->SetText(QStringLiteral("=A1+B2"));
  source.Sheet().CreateCell(2, 1)->SetText(QStringLiteral("text"));
  source.Sheet().GetCell(0, 1)->Style().Font().SetSize(15);
  source.Sheet().MergedCells().Add(TRect(0, 3, 1, 3));
  source.Sheet().Hyperlinks().Add(TRect(1, 2, 1, 2))->SetValue(QStringLiteral("https://example.com"));
  Select(source.Sheet(), {TRect(0, 0, 1, 3)});
  source.Sheet().CopyToClipboard();
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->hasFormat(QString::fromLatin1(hxSpreadSheetNativeMimeType)));
  EXPECT_TRUE(mime->hasFormat(QString::fromLatin1(hxSpreadSheetTextMimeType)));
  EXPECT_EQ(mime->text().split(QStringLiteral("\r\n")).first(), QStringLiteral("0\t1"));

  TWorkbook target;
  Select(target.Sheet(), {TRect(3, 5, 3, 5)});  // D6
  ASSERT_TRUE(target.Sheet().CanPasteFromClipboard());
  target.Sheet().PasteFromClipboard();
  // The block moves from A1 to D6, three columns right and five rows down, and everything in it
  // moves alike. A1+B2 becomes D6+E7, which is 0 + 101, the merged area A4:B4 becomes D9:E9, and
  // the hyperlink goes from B3 to E8.
  EXPECT_EQ(target.Value(5, 3), 0);
  EXPECT_EQ(target.Value(6, 4), 101);
  EXPECT_EQ(target.Text(7, 3), QStringLiteral("=D6+E7"));
  EXPECT_EQ(target.Sheet().GetCell(7, 3)->AsFormula()->ActualValue().ToDouble(), 101);
  EXPECT_EQ(target.Text(7, 4), QStringLiteral("text"));
  EXPECT_EQ(target.Sheet().GetCell(5, 4)->Style().Font().Size(), 15);
  ASSERT_EQ(target.Sheet().MergedCells().Count(), 1);
  EXPECT_EQ(target.Sheet().MergedCells().GetItem(0)->Area(), TRect(3, 8, 4, 8));
  ASSERT_EQ(target.Sheet().Hyperlinks().Count(), 1);
  EXPECT_EQ(target.Sheet().Hyperlinks().First()->Area(), TRect(4, 7, 4, 7));
  EXPECT_EQ(target.Sheet().Hyperlinks().First()->Value(), QStringLiteral("https://example.com"));

  // Only text on the clipboard: the text format pastes it as typed input.
  auto* text = new QMimeData;
  text->setText(QStringLiteral("7\tabc\r\n=1+1\r\n"));
  // The clipboard takes ownership of the data object, so the test never deletes it.
  QGuiApplication::clipboard()->setMimeData(text);
  TWorkbook typed;
  Select(typed.Sheet(), {TRect(0, 0, 3, 3), TRect(5, 5, 5, 5)});
  typed.Sheet().PasteFromClipboard();
  // Text does not say beforehand how large its area is, so two unequal areas are accepted. It
  // lands at the area selected last, F6, and not at the first one.
  EXPECT_EQ(typed.Value(5, 5), 7);
  EXPECT_EQ(typed.Text(5, 6), QStringLiteral("abc"));
  EXPECT_EQ(typed.Text(6, 5), QStringLiteral("=1+1"));
  // A paste special needs the native data.
  EXPECT_FALSE(typed.Sheet().CanPasteFromClipboard({cpoValues}));
}

TEST(ClipboardTest, ACutPastesOnceAndClearsTheSource)
{
  TWorkbook w;
  w.FillBlock(2, 2);
  Select(w.Sheet(), {TRect(0, 0, 1, 1)});
  w.Sheet().CutToClipboard();
  EXPECT_EQ(w.Value(0, 0), 0);  // the cells stay until the paste
  // The target overlaps the source: B2 is both the last source cell and the first target cell. It
  // must end with the pasted 0, so clearing the source may not wipe what the paste put there.
  Select(w.Sheet(), {TRect(1, 1, 1, 1)});
  w.Sheet().PasteFromClipboard();
  EXPECT_EQ(w.Value(1, 1), 0);
  EXPECT_EQ(w.Value(2, 2), 101);
  EXPECT_EQ(w.Value(0, 0), -1);
  EXPECT_EQ(w.Value(0, 1), -1);
  // The paste used the cut up: the clipboard offers nothing more to this sheet and the book no
  // longer marks an area as cut.
  EXPECT_FALSE(w.Sheet().CanPasteFromClipboard());
  EXPECT_TRUE(w.Book->ClipboardArea().IsEmpty());
}

TEST(ClipboardTest, EveryTargetCellIsCheckedBeforeAnythingIsWritten)
{
  TWorkbook w;
  w.Sheet().CreateCell(0, 5)->SetAsFloat(9);
  Select(w.Sheet(), {TRect(5, 0, 5, 0)});
  w.Sheet().CopyToClipboard();
  w.Sheet().CreateCell(0, 0)->Style().SetLocked(false);  // only A1 may change
  w.Sheet().OptionsProtection().SetProtected(true);
  // A1 comes first in the target and may change, but A2 to A10 are locked. Writing cell by cell
  // with a check at each would alter A1 before failing, and the comparison of bytes below would
  // show it.
  Select(w.Sheet(), {TRect(0, 0, 0, 9)});
  const QByteArray before = w.Bytes();
  try {
    w.Sheet().PasteFromClipboard();
    ADD_FAILURE() << "no error";
  } catch (const EhxSpreadSheetProtectionError& E) {
    EXPECT_EQ(E.Message(), hxCoreLoadLocalizedResString(shxErrorCellProtected));
  }
  EXPECT_TRUE(edittest::SameBytes(w.Bytes(), before));
  // The single unlocked cell takes the paste.
  Select(w.Sheet(), {TRect(0, 0, 0, 0)});
  w.Sheet().PasteFromClipboard();
  EXPECT_EQ(w.Value(0, 0), 9);
}

TEST(ClipboardTest, OneEmptyCellOverTheWholeSheetStaysInBoundedMemory)
{
  TWorkbook w;
  w.FillBlock(20, 20);
  Select(w.Sheet(), {TRect(100, 100, 100, 100)});
  w.Sheet().CopyToClipboard();
  // The target has 1048576 * 16384 positions, about 17 billion, so the paste cannot visit or
  // create a cell for each. It still has to clear the filled cells: F6 held 505 and reads as -2
  // afterwards.
  Select(w.Sheet(), {TRect(0, 0, hxSpreadSheetMaxColumnIndex, hxSpreadSheetMaxRowIndex)});
  const auto start = std::chrono::steady_clock::now();
  w.Sheet().PasteFromClipboard();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(w.Value(5, 5), -2);
  EXPECT_EQ(w.Sheet().Selection().Area(), TRect(0, 0, hxSpreadSheetMaxColumnIndex, hxSpreadSheetMaxRowIndex));
  // One value over a whole row: every cell of it.
  w.Sheet().CreateCell(0, 0)->SetAsFloat(3);
  Select(w.Sheet(), {TRect(0, 0, 0, 0)});
  w.Sheet().CopyToClipboard();
  // A value, unlike an empty cell, has to be stored at each position, here 16384 of them. The last
  // column is checked to see that the fill reaches the sheet's edge.
  Select(w.Sheet(), {TRect(0, 1, hxSpreadSheetMaxColumnIndex, 1)});
  w.Sheet().PasteFromClipboard();
  EXPECT_EQ(w.Value(1, hxSpreadSheetMaxColumnIndex), 3);
}

TEST(ClipboardTest, CellStreamsRoundTripAndBadDataChangesNothing)
{
  TWorkbook w;
  w.FillBlock(3, 3);
  hxMemoryStream stream;
  w.Sheet().CopyCellDataToStream(TRect(0, 0, 2, 2), stream);
  EXPECT_EQ(stream.Data().left(4), QByteArray("FCSS"));
  // Writing left the position at the end of the stream, so it goes back to the start before the
  // paste reads it.
  stream.SetPosition(0);
  w.Sheet().PasteCellDataFromStream(TPoint(5, 5), stream);
  EXPECT_EQ(w.Value(7, 7), 202);
  // Another signature: nothing happens.
  {
    const QByteArray before = w.Bytes();
    hxMemoryStream other(QByteArray("ABCDxxxx"));
    w.Sheet().PasteCellDataFromStream(TPoint(0, 0), other);
    EXPECT_TRUE(edittest::SameBytes(w.Bytes(), before));
  }
  // Every cut or corrupted copy of the native data raises the corrupted-document error, except a
  // cut between two sections (a reader passes over sections it does not know, so a block may end
  // after any of them).
  const QByteArray good = stream.Data();
  std::set<qsizetype> sectionEnds;
  // After the four signature bytes each section has a four-byte tag, a four-byte little-endian
  // length and that many bytes of content. A section that starts at 4 with a length of 20
  // therefore ends at 4 + 8 + 20 = 32.
  for (qsizetype at = 4; at + 8 <= good.size();) {
    at += 8 + qFromLittleEndian<quint32>(good.constData() + at + 4);
    sectionEnds.insert(at);
  }
  const QByteArray before = w.Bytes();
  // The cuts start behind the signature, since data with a foreign signature is ignored without an
  // error. A step of 7 saves time and still falls on every offset within a four- or eight-byte
  // field.
  for (int length = 5; length < good.size(); length += 7) {
    if (sectionEnds.count(length)) continue;
    hxMemoryStream cut(good.left(length));
    EXPECT_THROW(w.Sheet().PasteCellDataFromStream(TPoint(10, 10), cut), EhxSpreadSheetError) << length;
  }
  // The data area's right edge far beyond the sheet.
  QByteArray huge = good;
  const qsizetype cells = huge.indexOf("CELS");
  ASSERT_GT(cells, 0);
  // The right edge lies 8 bytes of tag and length, 16 bytes of content and then the left and top
  // edges, 8 bytes, behind the start of the section.
  qToLittleEndian<qint32>(0x7FFFFF00, huge.data() + cells + 8 + 16 + 8);
  hxMemoryStream hugeStream(huge);
  EXPECT_THROW(w.Sheet().PasteCellDataFromStream(TPoint(10, 10), hugeStream), EhxSpreadSheetError);
  // One comparison covers every cut and the huge area together: none of the failed pastes may have
  // left a trace.
  EXPECT_TRUE(edittest::SameBytes(w.Bytes(), before));
}

// The older cell stream, written field by field.
QByteArray OlderCellStream(const TRect& AArea, qint32 AMergedCount, bool AWithValue)
{
  hxMemoryStream stream;
  hxStreamWriter writer(stream, 7);
  writer.WriteInteger(0x53500001);
  writer.WriteCardinal(1);
  // The area follows two four-byte numbers. A case of the next test patches its right edge by that
  // offset, so nothing may be put in front of it.
  writer.WriteRect(AArea);
  writer.WriteInteger(AMergedCount);
  hxMemoryStream styles;
  {
    hxStreamWriter s(styles, 7);
    s.WriteInteger(0);
  }
  writer.WriteMemoryStream(styles);
  hxMemoryStream cells;
  {
    hxStreamWriter c(cells, 7);
    // One record for each position, both edges included: the area 0, 0, 1, 1 gives 2 * 2 = 4
    // records. The merge count is written as given and no merged areas follow it, so a count other
    // than 0 does not match the data.
    const int count = (AArea.Right - AArea.Left + 1) * (AArea.Bottom - AArea.Top + 1);
    for (int i = 0; i < count; ++i) {
      c.WriteInteger(0);
      c.WriteInteger(0);
      c.WriteBoolean(false);
    }
  }
  writer.WriteMemoryStream(cells);
  writer.WriteMemoryStream(hxMemoryStream());
  writer.WriteInteger(0);
  writer.WriteInteger(0);
  return stream.Data();
}

TEST(ClipboardTest, TheOlderCellStreamChecksEveryCount)
{
  TWorkbook w;
  w.FillBlock(3, 3);
  const QByteArray before = w.Bytes();
  struct TCase {
    const char* Name;
    QByteArray Data;
  };
  // The third case is built correctly and then changed: 8 bytes of header plus 8 for left and top
  // put the right edge at byte 16. It becomes 16383, which is still within the sheet, but only
  // four records follow.
  const TCase bad[] = {
    {"a million merged areas", OlderCellStream(TRect(0, 0, 1, 1), 1000000, false)},
    {"a negative merge count", OlderCellStream(TRect(0, 0, 1, 1), -1, false)},
    {"an area larger than its records", OlderCellStream(TRect(0, 0, 1, 1), 0, false).replace(8 + 8, 4, QByteArray("\xff\x3f\x00\x00", 4))},
    {"an area beyond the sheet", OlderCellStream(TRect(0, 0, 20000, 0), 0, false)},
  };
  for (const TCase& c : bad) {
    SCOPED_TRACE(c.Name);
    hxMemoryStream stream(c.Data);
    try {
      w.Sheet().PasteCellDataFromStream(TPoint(0, 0), stream);
      ADD_FAILURE() << "no error";
    } catch (const EhxSpreadSheetError& E) {
      EXPECT_EQ(E.Message(), hxCoreLoadLocalizedResString(shxErrorDocumentIsCorrupted));
    }
    EXPECT_TRUE(edittest::SameBytes(w.Bytes(), before));
  }
  // A good one: its positions without a cell clear what they cover.
  hxMemoryStream stream(OlderCellStream(TRect(0, 0, 1, 1), 0, false));
  w.Sheet().PasteCellDataFromStream(TPoint(0, 0), stream);
  // The two-by-two area clears the cells it covers, and C3, just outside it, keeps 202.
  EXPECT_EQ(w.Value(0, 0), -2);
  EXPECT_EQ(w.Value(1, 1), -2);
  EXPECT_EQ(w.Value(2, 2), 202);
}

// Both helpers are declared ahead because the next test needs them before their bodies. Unnamed
// namespaces of one source file are the same namespace, so the later definitions match these
// declarations.
QString CommentText(ThxSpreadSheetTableView& ASheet, int ARow, int AColumn);
TRect ArrayArea(ThxSpreadSheetTableView& ASheet, int ARow, int AColumn);

TEST(ClipboardTest, PasteAndCutUndoToTheSameBytes)
{
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut" : "copy");
    TWorkbook w;
    w.FillBlock(4, 4);
    w.Sheet().GetCell(1, 1)->Style().Font().SetSize(16);
    // A comment and an array formula come along; the comment replaces one under the target.
    w.Sheet().Containers().AddCommentContainer(w.Sheet().GetCell(0, 0))->TextBox().SetTextAsString(QStringLiteral("copied"));
    w.Sheet().Containers().AddCommentContainer(w.Sheet().GetCell(2, 2))->TextBox().SetTextAsString(QStringLiteral("replaced"));
    w.Sheet().AddArrayFormula(QStringLiteral("=C1:C2*2"), TRect(1, 0, 1, 1));
    // History starts after the setup, so filling the sheet and adding the comments and the array
    // formula are not steps that Undo could take back.
    w.EnableHistory();
    Select(w.Sheet(), {TRect(0, 0, 1, 1)});
    if (cut) w.Sheet().CutToClipboard();
    else w.Sheet().CopyToClipboard();
    Select(w.Sheet(), {TRect(2, 2, 5, 5)});
    // Taken after the cut and the new selection, directly before the paste, so that a single Undo
    // has to restore exactly this state.
    const QByteArray before = w.Bytes();
    w.Sheet().PasteFromClipboard();
    const QByteArray after = w.Bytes();
    // Without a visible change the byte comparisons after Undo and Redo would pass for a paste
    // that did nothing.
    EXPECT_NE(after, before);
    EXPECT_EQ(CommentText(w.Sheet(), 2, 2), QStringLiteral("copied"));
    // The 4x4 target takes four copies of the block. In the first one the array formula moves from
    // B1:B2 to D3:D4, two columns right and two rows down.
    EXPECT_EQ(ArrayArea(w.Sheet(), 2, 3), TRect(3, 2, 3, 3));
    w.History().Undo();
    EXPECT_TRUE(edittest::SameBytes(w.Bytes(), before));
    w.History().Redo();
    EXPECT_TRUE(edittest::SameBytes(w.Bytes(), after));
  }
}

}  // namespace

namespace {

// Gives an empty string when the cell has no comment. An empty comment looks the same to callers,
// so the tests use texts that are not empty.
QString CommentText(ThxSpreadSheetTableView& ASheet, int ARow, int AColumn)
{
  ThxSpreadSheetCommentContainer* comment = ASheet.Containers().FindCommentContainer(ARow, AColumn);
  return comment ? comment->TextBox().TextAsString() : QString();
}

// The found area comes back through the last argument. Where no array formula covers the cell, the
// tests expect the invalid area.
TRect ArrayArea(ThxSpreadSheetTableView& ASheet, int ARow, int AColumn)
{
  TRect area;
  ASheet.FindArrayFormula(ARow, AColumn, area);
  return area;
}

}  // namespace

// Comments and array formulas go through the native data: copied in one workbook, pasted in
// another with each paste option.
TEST(ClipboardTest, CommentsAndArrayFormulasTravelBetweenWorkbooks)
{
  TWorkbook source;
  source.FillBlock(2, 2);
  ThxSpreadSheetTableView& from = source.Sheet();
  ThxSpreadSheetCommentContainer* note = from.Containers().AddCommentContainer(from.GetCell(1, 1));
  note->TextBox().SetTextAsString(QStringLiteral("a note"));
  note->SetAuthor(QStringLiteral("Ann"));
  // A1 and A2 hold 0 and 100, so the formula gives 0 in C1 and 200 in C2. Those are the results
  // looked for after the pastes below.
  from.AddArrayFormula(QStringLiteral("=A1:A2*2"), TRect(2, 0, 2, 1));  // C1:C2
  Select(from, {TRect(0, 0, 2, 1)});
  from.CopyToClipboard();

  struct TCase {
    const char* Name;
    ThxSpreadSheetClipboardPasteOptions Options;
    bool Comment;
    bool Array;
  };
  // The flags say what should come along. Pasting values turns the array formula into its plain
  // results, and pasting formulas brings the array formula but leaves the old comment in place.
  const TCase cases[] = {
    {"plain paste", hxSpreadSheetStandardPasteOptions(), true, true},
    {"values", {cpoValues}, false, false},
    {"formulas", {cpoFormulas}, false, true},
    {"comments", {cpoComments}, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TWorkbook target;
    ThxSpreadSheetTableView& to = target.Sheet();
    // An old comment where the copied one lands is replaced by it.
    to.Containers().AddCommentContainer(to.CreateCell(5, 5))->TextBox().SetTextAsString(QStringLiteral("old"));
    Select(to, {TRect(4, 4, 4, 4)});  // E5
    to.PasteFromClipboard(c.Options);
    EXPECT_EQ(CommentText(to, 5, 5), c.Comment ? QStringLiteral("a note") : QStringLiteral("old"));
    if (c.Comment) {
      EXPECT_EQ(to.Containers().FindCommentContainer(5, 5)->Author(), QStringLiteral("Ann"));
      // The count shows that the old comment was replaced and not left underneath the new one.
      EXPECT_EQ(to.Containers().CommentCount(), 1);
    }
    // The block moves from A1 to E5, four columns and four rows, so C1:C2 becomes G5:G6 and its
    // reference A1:A2 becomes E5:E6.
    EXPECT_EQ(ArrayArea(to, 4, 6), c.Array ? TRect(6, 4, 6, 5) : hxSpreadSheetInvalidArea());
    if (c.Array) {
      EXPECT_EQ(target.Text(4, 6), QStringLiteral("=E5:E6*2"));
      EXPECT_EQ(to.GetCell(5, 6) ? to.GetCell(5, 6)->DisplayText() : QString(), QStringLiteral("200"));
    }
    if (c.Options.Contains(cpoValues) && !c.Array) {
      EXPECT_EQ(to.GetCell(4, 6)->DisplayText(), QStringLiteral("0"));
    }
  }

  // The lower cell of the array formula alone: an array formula over that cell only, its
  // references moved as far as the part's new place is from the whole formula's.
  Select(from, {TRect(2, 1, 2, 1)});
  from.CopyToClipboard();
  TWorkbook part;
  Select(part.Sheet(), {TRect(7, 9, 7, 9)});  // H10
  part.Sheet().PasteFromClipboard();
  EXPECT_EQ(ArrayArea(part.Sheet(), 9, 7), TRect(7, 9, 7, 9));
  // The shift is counted from C1, where the whole formula starts, to H10: five columns and nine
  // rows, which turns A1:A2 into F10:F11. Counting from the copied cell C2 would give eight rows
  // and the wrong reference.
  EXPECT_EQ(part.Text(9, 7), QStringLiteral("=F10:F11*2"));

  // A cut comment leaves its cell.
  Select(from, {TRect(1, 1, 1, 1)});
  from.CutToClipboard();
  Select(from, {TRect(3, 3, 3, 3)});
  from.PasteFromClipboard();
  EXPECT_EQ(CommentText(from, 1, 1), QString());
  EXPECT_EQ(CommentText(from, 3, 3), QStringLiteral("a note"));
  // The comment was moved within the sheet and not duplicated.
  EXPECT_EQ(from.Containers().CommentCount(), 1);
}

TEST(ClipboardTest, ACommentBoxNoSheetCanHoldIsRefused)
{
  // The box of a comment in a block comes from anchors that may hold anything an int does: its
  // size was once worked out in overflowing arithmetic while pasting.
  struct TCase {
    const char* Name;
    TPoint Offset1, Offset2;
    bool Pastes;
  };
  // The first two boxes run from the lowest to the highest int, a distance of more than 4 billion
  // that no int can hold. The third keeps both anchors close to their cells and must still paste,
  // so refusing every box with offsets would fail.
  const TCase cases[] = {
    {"the widest box", TPoint(std::numeric_limits<int>::min(), 0), TPoint(std::numeric_limits<int>::max(), 10), false},
    {"the tallest box", TPoint(0, std::numeric_limits<int>::min()), TPoint(10, std::numeric_limits<int>::max()), false},
    {"an ordinary box", TPoint(5, 5), TPoint(120, 80), true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TWorkbook source;
    ThxSpreadSheetTableView& from = source.Sheet();
    ThxSpreadSheetCommentContainer* note = from.Containers().AddCommentContainer(from.CreateCell(1, 1));
    note->TextBox().SetTextAsString(QStringLiteral("a note"));
    note->SetAnchorType(catTwoCell);
    note->AnchorPoint1().SetCell(from.CreateCell(0, 0));
    note->AnchorPoint1().SetOffset(c.Offset1);
    note->AnchorPoint2().SetCell(from.CreateCell(3, 3));
    note->AnchorPoint2().SetOffset(c.Offset2);
    // Measured in the source before copying, because the pasted box sits on other cells and only
    // its size can be compared.
    const TRect copied = note->Calculator().CalculateBounds();
    Select(from, {TRect(1, 1, 1, 1)});
    from.CopyToClipboard();
    TWorkbook target;
    ThxSpreadSheetTableView& to = target.Sheet();
    Select(to, {TRect(4, 4, 4, 4)});
    // A box that cannot be held may be refused with an exception or by leaving the comment out;
    // the test accepts either, as long as no comment is at the target. For the ordinary box an
    // exception is a failure.
    try {
      to.PasteFromClipboard();
    } catch (const EhxException&) {
      EXPECT_FALSE(c.Pastes);
    }
    EXPECT_EQ(CommentText(to, 4, 4), c.Pastes ? QStringLiteral("a note") : QString());
    if (ThxSpreadSheetCommentContainer* pasted = to.Containers().FindCommentContainer(4, 4)) {
      // Pasted at its cell's place with the size it had.
      const TRect box = pasted->Calculator().CalculateBounds();
      EXPECT_EQ(box.Width(), copied.Width());
      EXPECT_EQ(box.Height(), copied.Height());
    }
  }
}

TEST(ClipboardTest, AFocusedDrawingObjectCopiesAlone)
{
  TWorkbook source;
  ThxSpreadSheetTableView& from = source.Sheet();
  from.CreateCell(0, 0)->SetAsFloat(5);
  auto* shape = from.Containers().Add<ThxSpreadSheetShapeContainer>();
  shape->SetName(QStringLiteral("Box"));
  shape->Calculator().UpdateAnchors(TRect(20, 30, 120, 90));
  // The focus decides what is copied: A1 is selected and has a value, yet only the shape goes to
  // the clipboard. That is why no text is offered.
  shape->SetFocused(true);
  Select(from, {TRect(0, 0, 0, 0)});
  from.CopyToClipboard();
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->hasFormat(QString::fromLatin1(hxSpreadSheetNativeMimeType)));
  EXPECT_FALSE(mime->hasText());

  TWorkbook target;
  ThxSpreadSheetTableView& to = target.Sheet();
  Select(to, {TRect(2, 3, 2, 3)});
  to.PasteFromClipboard();
  ASSERT_EQ(to.Containers().Count(), 1);
  ThxSpreadSheetContainer* pasted = to.Containers().Item(0);
  EXPECT_NE(dynamic_cast<ThxSpreadSheetShapeContainer*>(pasted), nullptr);
  EXPECT_EQ(pasted->Name(), QStringLiteral("Box"));
  EXPECT_TRUE(pasted->Focused());
  const TRect bounds = pasted->Calculator().CalculateBounds();
  // The copy starts at the top-left corner of the selected cell C4 and not at its old place, but
  // keeps its size: 120 - 20 = 100 wide and 90 - 30 = 60 high.
  EXPECT_EQ(bounds.Left, to.Columns().GetPosition(2));
  EXPECT_EQ(bounds.Top, to.Rows().GetPosition(3));
  EXPECT_EQ(bounds.Width(), 100);
  EXPECT_EQ(bounds.Height(), 60);
  EXPECT_EQ(to.GetCell(3, 2), nullptr);  // no cells come along
  // Pasted again: beside the focused copy.
  to.PasteFromClipboard();
  ASSERT_EQ(to.Containers().Count(), 2);
  // The first copy has the focus now, so the second is placed 10 to the right of it and no longer
  // at the selected cell.
  EXPECT_EQ(to.Containers().Item(1)->Calculator().CalculateBounds().Left, bounds.Left + 10);
}

// Sections are found by their tags: unknown ones are passed over, a section that claims more
// bytes than there are, or a comment whose record names another cell, pastes nothing.
TEST(ClipboardTest, TheBinaryBlockIsReadBySections)
{
  TWorkbook w;
  w.FillBlock(2, 2);
  w.Sheet().Containers().AddCommentContainer(w.Sheet().GetCell(0, 0))->TextBox().SetTextAsString(QStringLiteral("c"));
  hxMemoryStream stream;
  // The block is built and saved directly, without the clipboard. It has no signature in front:
  // the first section starts at byte 0, and the offsets below count from there.
  ThxSpreadSheetBinaryClipboardFormatData::Build(&w.Sheet(), TRect(0, 0, 1, 1), ccmCopy)->SaveToStream(stream);
  const QByteArray good = stream.Data();
  QByteArray unknown = good;
  // A four-byte tag, the length 3 and three bytes of content make 11 bytes. The size is passed
  // because the zeros would otherwise end the string, and "abc" is a separate literal because its
  // letters would be taken as further hexadecimal digits.
  unknown.insert(0, QByteArray("XTRA\x03\x00\x00\x00" "abc", 11));
  {
    hxMemoryStream in(unknown);
    const auto data = ThxSpreadSheetBinaryClipboardFormatData::LoadFromStream(in, w.Book.get());
    EXPECT_EQ(data->FCells.size(), 4u);
    EXPECT_EQ(data->FComments.size(), 1u);
    EXPECT_EQ(data->FColumnWidths, (std::vector<int>{w.Sheet().Columns().DefaultSize(), w.Sheet().Columns().DefaultSize()}));
  }
  QByteArray tooLong = good;
  // The first section now claims as many bytes as the whole block has. With its own 8 bytes of tag
  // and length in front, it runs past the end.
  qToLittleEndian<quint32>(quint32(good.size()), tooLong.data() + 4);
  QByteArray otherCell = good;
  const qsizetype comments = otherCell.indexOf("COMM");
  ASSERT_GT(comments, 0);
  otherCell[comments + 12] = 1;  // the record's column: B1, while the comment belongs to A1
  for (const QByteArray& bad : {tooLong, otherCell}) {
    hxMemoryStream in(bad);
    EXPECT_THROW(ThxSpreadSheetBinaryClipboardFormatData::LoadFromStream(in, w.Book.get()), EhxSpreadSheetError);
  }
}

// Copied text: tab-separated display texts, rows separated by line breaks (none after the last),
// quotes doubled and texts with a tab or a line break enclosed in quotes; pasted text reads them
// back the same way, whatever program wrote it.
TEST(ClipboardTest, TextIsQuotedWhereItMustBe)
{
  TWorkbook source;
  ThxSpreadSheetTableView& from = source.Sheet();
  from.CreateCell(0, 0)->SetAsFloat(1);
  from.CreateCell(0, 1)->SetAsFloat(2);
  from.CreateCell(1, 0)->SetAsString(QStringLiteral("x\ty"));
  from.CreateCell(1, 1)->SetAsString(QStringLiteral("say \"hi\""));
  Select(from, {TRect(0, 0, 1, 1)});
  from.CopyToClipboard();
  const QString copied = QGuiApplication::clipboard()->mimeData()->text();
  // Only the text with a tab is enclosed in quotes. The other one just has its quotes doubled, as
  // it contains neither a tab nor a line break.
  EXPECT_EQ(copied, QStringLiteral("1\t2\r\n\"x\ty\"\tsay \"\"hi\"\""));
  TWorkbook back;
  Select(back.Sheet(), {TRect(0, 0, 0, 0)});
  auto* mime = new QMimeData;
  // Only the text type is offered, so the paste cannot take the native data and has to undo the
  // quoting by itself.
  mime->setData(QString::fromLatin1(hxSpreadSheetTextMimeType), copied.toUtf8());
  QGuiApplication::clipboard()->setMimeData(mime);
  back.Sheet().PasteFromClipboard();
  EXPECT_EQ(back.Value(0, 1), 2);
  EXPECT_EQ(back.Text(1, 0), QStringLiteral("x\ty"));
  EXPECT_EQ(back.Text(1, 1), QStringLiteral("say \"hi\""));
  // The last row has no line break after it, so reading it back must not start a third row.
  EXPECT_EQ(back.Sheet().GetCell(2, 0), nullptr);

  struct TCase {
    const char* Name;
    const char* Format;  // the MIME type another program offers
    QByteArray Data;
    std::vector<std::pair<TPoint, QString>> Texts;  // (column, row): the cell's text, "#n" a number n
  };
  // The decimal sign is a point, so "1,5" stays text. Quotes around 42 keep it text too.
  // Parentheses make a number negative, (4) being -4, but not when it already carries a minus
  // sign. The size given for the text with a zero byte keeps the bytes behind the zero in the
  // data, so that the reader has something to leave out.
  const TCase cases[] = {
    {"numbers in the plain conventions", "text/plain;charset=utf-8", "1.5\t1,5\r\n", {{{0, 0}, "#1.5"}, {{1, 0}, "1,5"}}},
    {"a quoted number stays text", "text/plain;charset=utf-8", "\"42\"\t42", {{{0, 0}, "42"}, {{1, 0}, "#42"}}},
    {"a line break ends a row", "text/plain;charset=utf-8", "a\rb\nc", {{{0, 0}, "a"}, {{0, 1}, "b"}, {{0, 2}, "c"}}},
    {"but not inside quotes", "text/plain;charset=utf-8", "\"two\r\nlines\"\tx", {{{0, 0}, "two\r\nlines"}, {{1, 0}, "x"}}},
    {"text without a character set, up to its zero", "text/plain", QByteArray("abc\0junk", 8), {{{0, 0}, "abc"}}},
    {"percentages, amounts and numbers in parentheses", "text/plain;charset=utf-8", "x\r\n12%\t$3.10\t(4)\t(-4)",
     {{{0, 1}, "#0.12"}, {{1, 1}, "#3.1"}, {{2, 1}, "#-4"}, {{3, 1}, "(-4)"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(c.Format), c.Data);
    QGuiApplication::clipboard()->setMimeData(data);
    TWorkbook w;
    // C1 lies beyond the end of the first row in each case and must not be cleared. In the last
    // case the second row has four texts, so C1 is within the width of the pasted block, but the
    // first row has only "x" and leaves it alone.
    w.Sheet().CreateCell(0, 2)->SetAsString(QStringLiteral("kept"));
    Select(w.Sheet(), {TRect(0, 0, 0, 0)});
    w.Sheet().PasteFromClipboard();
    for (const auto& [at, text] : c.Texts) {
      ThxSpreadSheetCell* cell = w.Sheet().GetCell(at.Y, at.X);
      ASSERT_NE(cell, nullptr) << at.X << "," << at.Y;
      // The marker separates a real number from text that looks like one: "#42" is compared as a
      // number and "42" as a string.
      if (text.startsWith(u'#')) EXPECT_EQ(cell->AsVariant().ToDouble(), text.mid(1).toDouble()) << at.X << "," << at.Y;
      else EXPECT_EQ(cell->AsString(), text) << at.X << "," << at.Y;
    }
    EXPECT_EQ(w.Text(0, 2), QStringLiteral("kept"));
  }
  // A text number format keeps what is pasted into it text.
  TWorkbook formatted;
  formatted.Sheet().CreateCell(0, 0)->Style().DataFormat().SetFormatCode(QStringLiteral("@"));
  auto* digits = new QMimeData;
  digits->setText(QStringLiteral("00123"));
  QGuiApplication::clipboard()->setMimeData(digits);
  Select(formatted.Sheet(), {TRect(0, 0, 0, 0)});
  formatted.Sheet().PasteFromClipboard();
  // Read as a number, the entry would have lost its leading zeros.
  EXPECT_EQ(formatted.Text(0, 0), QStringLiteral("00123"));
}

// With the styles, a pasted cell's side without a border takes the facing border of the cell
// beside it.
TEST(ClipboardTest, PastedCellsTakeTheBordersOfTheirNeighbours)
{
  TWorkbook w;
  ThxSpreadSheetTableView& sheet = w.Sheet();
  sheet.CreateCell(0, 0)->SetAsFloat(1);
  sheet.CreateCell(4, 4)->SetAsFloat(9);                                  // E5
  sheet.CreateCell(4, 3)->Style().Borders(bRight).SetStyle(sscbsThick);  // D5
  Select(sheet, {TRect(0, 0, 0, 0)});
  sheet.CopyToClipboard();
  Select(sheet, {TRect(4, 4, 4, 4)});
  sheet.PasteFromClipboard();
  EXPECT_EQ(sheet.GetCell(4, 4)->AsFloat(), 1);
  // The copied cell has no borders, and the thick line belongs to D5, whose right side faces the
  // left side of E5. After the paste E5 carries that line itself. Its right side has no border
  // beside it to take, so it stays at the default.
  EXPECT_EQ(sheet.GetCell(4, 4)->StyleHandle()->Borders()->BorderStyle(bLeft), sscbsThick);
  EXPECT_EQ(sheet.GetCell(4, 4)->StyleHandle()->Borders()->BorderStyle(bRight), sscbsDefault);
}
