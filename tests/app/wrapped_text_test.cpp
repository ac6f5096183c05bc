// Wrapped text in the window shows every line it has: a file's wrapped cells in rows with room for
// them (ideographs breaking between them), a typed text that Wrap text turns into many lines, two
// lines typed with Alt+Enter; the row heights made for them hold them whole. A cell format that sets only wrapping keeps the bottom
// alignment whatever its named style says.
#include "app/spreadsheet_rl_form.h"
#include "tests/app/app_test_support.h"
#include "tests/app/sheet_pixels.h"
#include "tests/test_support.h"

#include "spreadsheet/core/input/spreadsheet_editing_controller.h"
#include "spreadsheet/core/input/spreadsheet_inplace_edit.h"
#include "spreadsheet/core/input/spreadsheet_table_view_controller.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/view/spreadsheet_control_widget.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"
#include "spreadsheet/dialogs/spreadsheet_cell_style_edit_dialog.h"
#include "platform/widgets/dialog_edits.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <vector>

namespace {

// The runs of pixel rows inside R that hold pixels darker than ALevel (text): one a line of text.
std::vector<std::pair<int, int>> TextBands(const QImage& AImage, const TRect& R, int ALevel = 110)
{
  std::vector<std::pair<int, int>> bands;
  for (int y = R.Top; y < R.Bottom; ++y) {
    bool dark = false;
    for (int x = R.Left; x < R.Right && !dark; ++x) {
      const QRgb p = AImage.pixel(x, y);
      dark = qRed(p) + qGreen(p) + qBlue(p) < 3 * ALevel;
    }
    if (!dark) continue;
    if (!bands.empty() && bands.back().second == y) bands.back().second = y + 1;
    else bands.emplace_back(y, y + 1);
  }
  return bands;
}

class WrappedText : public ::testing::Test {
protected:
  WrappedText() : Window(CommandLine())
  {
    Window.hxSpreadSheet1->resize(1200, 800);
    Window.hxSpreadSheet1->UpdateGeometry();
  }

  void Open(const QString& AFileName)
  {
    Prompts.FileNames.push_back(AFileName);
    Window.actOpen->trigger();
    ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(QStringLiteral("; ")).toStdString();
  }
  ThxSpreadSheetTableViewInfo& Layout() { return SheetLayout(Window); }
  TRect CellRect(int ARow, int AColumn) { return SheetCellRect(Window, ARow, AColumn); }
  QImage Picture() { return SheetPicture(Window); }
  ThxSpreadSheetTableView& Sheet() { return *Window.SpreadSheet().ActiveSheetAsTable(); }
  // Types AText into the cell through the in-place editor ("\n" as Alt+Enter) and commits it.
  void Type(int ARow, int AColumn, const QString& AText)
  {
    Sheet().Selection().SelectCell(ARow, AColumn);
    const QStringList lines = AText.split(u'\n');
    QTest::keyClicks(Window.hxSpreadSheet1, lines.front());
    ThxSpreadSheetInplaceEdit* editor = hxSpreadSheetTableViewController(&Sheet())->EditingController().Edit();
    ASSERT_NE(editor, nullptr);
    for (const QString& line : lines.mid(1)) {
      QTest::keyClick(editor, Qt::Key_Return, Qt::AltModifier);
      QTest::keyClicks(editor, line);
    }
    QTest::keyClick(editor, Qt::Key_Return);
  }

  // Turns on Wrap text for the selection through Format Cells, as a user does.
  void WrapThroughFormatCells()
  {
    QTimer::singleShot(0, [] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* form = dynamic_cast<ThxSpreadSheetCellStyleEditDialogForm*>(modal)) {
        form->cbWrapText->setCheckState(Qt::Checked);
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
      } else if (modal) {
        modal->close();
      }
    });
    Window.actFormatCells->trigger();
  }

  ThxTemporaryHome Home;
  ThxScriptedUserPrompts Prompts;
  TSpreadSheetRLForm Window;
};

}  // namespace

TEST_F(WrappedText, AFilesWrappedCellShowsEveryLineItsRowHasRoomFor)
{
  // openpyxl's A1: six lines of bold text at the top of a row 120 points high.
  Open(SourceDir() + QStringLiteral("/tests/data/wrapped_text/wrapped_text.xlsx"));
  const TRect cell = CellRect(0, 0);
  const auto bands = TextBands(Picture(), cell);
  EXPECT_EQ(bands.size(), 6u);
  EXPECT_LT(bands.back().second, cell.Top + cell.Height() * 3 / 4);

  // A2: "wrapped" and sixteen ideographs without a space between them break between the
  // ideographs, in rows inside the column, as on paper. (Without a font for them they show as
  // gray boxes.)
  const TRect ideographs = CellRect(1, 0);
  const QImage image = Picture();
  EXPECT_GE(TextBands(image, ideographs, 200).size(), 3u);
  int right = -1;
  for (int y = ideographs.Top; y < ideographs.Bottom; ++y)
    for (int x = ideographs.Left; x < ideographs.Right; ++x)
      if (qGray(image.pixel(x, y)) < 200) right = std::max(right, x);
  EXPECT_LT(right, ideographs.Right - 2);
}

TEST_F(WrappedText, TheKycHeadersShowWholeLinesAndItsHyperlinksSitAtTheBottom)
{
  // A real workbook: the wrapped headers E1:J1 of its sheet "KYC", at the top of a tall row, and
  // cells whose format sets only wrapping under the named style "Hyperlink" (aligned to the top).
  if (CorpusDir().isEmpty()) HX_SKIP_MISSING("no corpus");
  Open(CorpusDir() + QStringLiteral("/xlsx-poi/CVLKRA-KYC_Download_File_Structure_V3.1.xlsx"));
  ThxCustomSpreadSheet& book = Window.SpreadSheet();
  book.SetActiveSheet(book.GetSheetByName(QStringLiteral("KYC")));
  ASSERT_EQ(Sheet().Caption(), QStringLiteral("KYC"));
  const QImage image = Picture();
  for (int column = 4; column <= 9; ++column) {
    SCOPED_TRACE(column);
    const auto bands = TextBands(image, CellRect(0, column));
    ASSERT_FALSE(bands.empty());
    int tallest = 0;
    for (const auto& [top, bottom] : bands) tallest = std::max(tallest, bottom - top);
    // The last line is as whole as the others (not cut off in its middle).
    EXPECT_GE(bands.back().second - bands.back().first, tallest * 3 / 4);
  }
  // B3, a hyperlink: wrapped, at the bottom.
  ThxSpreadSheetTableViewCellViewInfo* info = Layout().Cells().Find(2, 1);
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->Multiline());
  EXPECT_EQ(info->AlignVert(), taBottom);
}

TEST_F(WrappedText, RowsMadeForWrappedTextHoldEveryLine)
{
  Window.show();
  // Nine words each as wide as the column allows alone, typed, then Wrap text through Format Cells;
  // and two lines typed with Alt+Enter. The rows grow to hold every line whole.
  Sheet().Columns().CreateItem(0)->SetSize(64);
  Type(0, 0, QStringLiteral("mmmmm nnnnnn uuuuuu vvvvvv wwwww xxxxxx zzzzzz oooooo eeeeee"));
  Type(2, 0, QStringLiteral("Typing\nTyping"));
  Sheet().Selection().SelectCell(0, 0);
  WrapThroughFormatCells();
  ASSERT_TRUE(Sheet().GetCell(0, 0)->Style().WordWrap());
  const QImage image = Picture();
  const auto words = TextBands(image, CellRect(0, 0));
  EXPECT_EQ(words.size(), 9u);
  const TRect typed = CellRect(2, 0);
  const auto lines = TextBands(image, typed);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].second - lines[1].first, lines[0].second - lines[0].first);
}

TEST_F(WrappedText, AWordWiderThanItsColumnBreaksBetweenItsCharacters)
{
  Window.show();
  // A word and an address each wider than the column alone, typed, then Wrap text through Format
  // Cells: they break between characters into rows inside the column, and the rows grow to hold
  // them, as the peers show them (the word was cut at the column's edge before).
  Sheet().Columns().CreateItem(0)->SetSize(64);
  Type(0, 0, QStringLiteral("Supercalifragilisticexpialidocious"));
  Type(1, 0, QStringLiteral("see https://example.com/a/very/long/path end"));
  Sheet().Selection().SelectCell(0, 0);
  Sheet().Selection().SelectCell(1, 0, Qt::ShiftModifier);
  WrapThroughFormatCells();
  ASSERT_TRUE(Sheet().GetCell(1, 0)->Style().WordWrap());
  const QImage image = Picture();
  for (int row : {0, 1}) {
    SCOPED_TRACE(row);
    const TRect cell = CellRect(row, 0);
    EXPECT_GE(TextBands(image, cell).size(), row == 0 ? 3u : 5u);
    // Ink stays inside the column, short of its grid line.
    int right = -1;
    for (int y = cell.Top; y < cell.Bottom; ++y)
      for (int x = cell.Left; x < cell.Right + 3; ++x)
        if (qGray(image.pixel(x, y)) < 110) right = std::max(right, x);
    EXPECT_LT(right, cell.Right + 3);
  }
}
