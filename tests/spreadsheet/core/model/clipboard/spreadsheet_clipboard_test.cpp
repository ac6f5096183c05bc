#include "spreadsheet/core/model/clipboard/spreadsheet_clipboard.h"

#include "../editing/editing_test_support.h"
#include "platform/core/stream_fields.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <chrono>

using edittest::TWorkbook;

namespace {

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
  QGuiApplication::clipboard()->setMimeData(text);
  TWorkbook typed;
  Select(typed.Sheet(), {TRect(0, 0, 3, 3), TRect(5, 5, 5, 5)});
  typed.Sheet().PasteFromClipboard();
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
  Select(w.Sheet(), {TRect(1, 1, 1, 1)});
  w.Sheet().PasteFromClipboard();
  EXPECT_EQ(w.Value(1, 1), 0);
  EXPECT_EQ(w.Value(2, 2), 101);
  EXPECT_EQ(w.Value(0, 0), -1);
  EXPECT_EQ(w.Value(0, 1), -1);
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
  // Every cut or corrupted copy of the native data raises the corrupted-document error.
  const QByteArray good = stream.Data();
  const QByteArray before = w.Bytes();
  for (int length = 4; length < good.size(); length += 7) {
    hxMemoryStream cut(good.left(length));
    EXPECT_THROW(w.Sheet().PasteCellDataFromStream(TPoint(10, 10), cut), EhxSpreadSheetError) << length;
  }
  QByteArray huge = good;
  huge[4 + 4 + 8] = char(0xFF);  // the area's right edge far beyond the sheet
  huge[4 + 4 + 9] = char(0xFF);
  hxMemoryStream hugeStream(huge);
  EXPECT_THROW(w.Sheet().PasteCellDataFromStream(TPoint(10, 10), hugeStream), EhxSpreadSheetError);
  EXPECT_TRUE(edittest::SameBytes(w.Bytes(), before));
}

// The older cell stream, written field by field.
QByteArray OlderCellStream(const TRect& AArea, qint32 AMergedCount, bool AWithValue)
{
  hxMemoryStream stream;
  hxStreamWriter writer(stream, 7);
  writer.WriteInteger(0x53500001);
  writer.WriteCardinal(1);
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
  EXPECT_EQ(w.Value(0, 0), -2);
  EXPECT_EQ(w.Value(1, 1), -2);
  EXPECT_EQ(w.Value(2, 2), 202);
}

TEST(ClipboardTest, PasteAndCutUndoToTheSameBytes)
{
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut" : "copy");
    TWorkbook w;
    w.FillBlock(4, 4);
    w.Sheet().GetCell(1, 1)->Style().Font().SetSize(16);
    w.EnableHistory();
    Select(w.Sheet(), {TRect(0, 0, 1, 1)});
    if (cut) w.Sheet().CutToClipboard();
    else w.Sheet().CopyToClipboard();
    Select(w.Sheet(), {TRect(2, 2, 5, 5)});
    const QByteArray before = w.Bytes();
    w.Sheet().PasteFromClipboard();
    const QByteArray after = w.Bytes();
    EXPECT_NE(after, before);
    w.History().Undo();
    EXPECT_TRUE(edittest::SameBytes(w.Bytes(), before));
    w.History().Redo();
    EXPECT_TRUE(edittest::SameBytes(w.Bytes(), after));
  }
}

}  // namespace
