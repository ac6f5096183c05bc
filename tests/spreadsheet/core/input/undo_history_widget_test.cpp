// The undo history with the window's own steps: keys typed into cells, the style and format keys,
// clearing, inserting and deleting, resizing by the header edge. Every step undoes to the workbook
// it started from and redoes to the one it made, byte for byte in the native format.
#include "tests/spreadsheet/core/input/widget_input_support.h"

#include "spreadsheet/core/input/spreadsheet_inplace_edit.h"
#include "spreadsheet/core/model/history/spreadsheet_history.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"

#include "platform/core/streams.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <random>

namespace {

void HistoryMouse(QWidget& AWidget, QEvent::Type AType, QPoint AAt)
{
  QMouseEvent event(AType, QPointF(AAt), AWidget.mapToGlobal(QPointF(AAt)), AType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&AWidget, &event);
}

class UndoHistoryWidget : public WidgetInput {
protected:
  void SetUp() override
  {
    WidgetInput::SetUp();
    Book().OptionsBehavior().SetHistory(true);
  }
  ThxSpreadSheetHistory& History() { return dynamic_cast<ThxSpreadSheetHistory&>(Book().History()); }
  // The workbook as the native format writes it.
  QByteArray Bytes()
  {
    // The last-modified stamp would tell the times of the saves apart.
    Book().UpdateMetadataHelper().Flush();
    hxMemoryStream stream;
    Book().SaveToStream(stream);
    return stream.Data();
  }
  // Selects the area, then takes the bytes the step's undo must give back.
  void Select(int ATop, int ALeft, int ABottom, int ARight)
  {
    Sheet().Selection().Add(TRect(ALeft, ATop, ARight, ABottom), {}, ATop, ALeft);
    Before = Bytes();
  }
  void Type(const QString& AText)
  {
    QTest::keyClicks(Widget.get(), AText);
    ASSERT_TRUE(Editing().IsEditing());
    QTest::keyClick(Editing().Edit(), Qt::Key_Return);
  }
  void Key(Qt::Key AKey, Qt::KeyboardModifiers AModifiers = {}) { QTest::keyClick(Widget.get(), AKey, AModifiers); }
  // Drags the bottom edge of row ARow's header (or the right edge of column ARow's) by ADelta.
  void DragHeaderEdge(bool AColumn, int AIndex, int ADelta)
  {
    Before = Bytes();
    ThxSpreadSheetTableViewInfo& layout = Layout();
    const TRect header = layout.ContentRectToScreenRect(layout.GetCellBounds(AColumn ? 0 : AIndex, AColumn ? AIndex : 0));
    QPoint from = AColumn ? QPoint(header.Right, layout.CellsArea().Top - 5) : QPoint(layout.CellsArea().Left - 10, header.Bottom);
    const QPoint to = from + (AColumn ? QPoint(ADelta, 0) : QPoint(0, ADelta));
    HistoryMouse(*Widget, QEvent::MouseButtonPress, from);
    HistoryMouse(*Widget, QEvent::MouseMove, (from + to) / 2);
    HistoryMouse(*Widget, QEvent::MouseMove, to);
    HistoryMouse(*Widget, QEvent::MouseButtonRelease, to);
  }
  // One user step chosen by AKind on a random place.
  void Step(int AKind, std::mt19937& ARandom)
  {
    auto pick = [&](int AFrom, int ATo) { return std::uniform_int_distribution<int>(AFrom, ATo)(ARandom); };
    const int row = pick(0, 7), column = pick(0, 4);
    switch (AKind) {
      case 0: Select(row, column, row, column); Type(QString::number(pick(-50, 500))); break;
      case 1: Select(row, column, row, column); Type(QStringLiteral("text %1").arg(pick(0, 99))); break;
      case 2: Select(row, column, row, column); Type(QStringLiteral("=A1+B%1*2").arg(pick(1, 8))); break;
      case 3: Select(row, column, row + pick(0, 2), column + pick(0, 2)); Key(Qt::Key_B, Qt::ControlModifier); break;
      case 4: Select(row, column, row + pick(0, 2), column + pick(0, 1)); Key(Qt::Key_Delete); break;
      case 5: Select(row, column, row + 1, column); Key(Qt::Key_4, Qt::ControlModifier | Qt::ShiftModifier); break;
      case 6: Select(row, column, row + 1, column + 1); Key(Qt::Key_7, Qt::ControlModifier | Qt::ShiftModifier); break;
      case 7: DragHeaderEdge(false, row, pick(5, 30)); break;
      case 8: DragHeaderEdge(true, column, pick(-20, 40)); break;
      case 9: Select(row, column, row, column); Type(QStringLiteral("%1.5").arg(pick(1, 9))); Key(Qt::Key_I, Qt::ControlModifier); break;
      case 10: Select(row, column, row + 1, column); Key(Qt::Key_D, Qt::ControlModifier); break;
      default: Select(row, column, row, column); Type(QStringLiteral("12/%1/2024").arg(pick(1, 28))); break;
    }
  }
  QByteArray Before;
};

TEST_F(UndoHistoryWidget, RandomStepsUndoAndRedoToTheSameBytes)
{
  for (const unsigned seed : {1u, 7u, 2024u}) {
    std::mt19937 random(seed);
    Widget = std::make_unique<ThxSpreadSheetControlWidget>();
    Widget->resize(800, 600);
    Widget->UpdateGeometry();
    Widget->show();
    Book().OptionsBehavior().SetHistory(true);
    // The bytes each undo step starts from (its selection included) and its kind.
    std::vector<QByteArray> before;
    std::vector<int> kinds;
    for (int i = 0; i < 30; ++i) {
      const int kind = std::uniform_int_distribution<int>(0, 11)(random);
      const int undoCount = History().UndoActionCount();
      Step(kind, random);
      ASSERT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('\n')).toStdString();
      // A step may change nothing (a fill of empty cells), or join the step before it (a cell
      // typed into again): only a new undo step is listed.
      if (History().UndoActionCount() == undoCount) continue;
      ASSERT_EQ(History().UndoActionCount(), undoCount + 1) << "seed " << seed << " kind " << kind;
      before.push_back(Before);
      kinds.push_back(kind);
    }
    const QByteArray last = Bytes();
    ASSERT_GE(before.size(), 15u);
    // Undo all the way back: each step gives back the workbook and the selection it began with.
    for (std::size_t i = before.size(); i-- > 0;) {
      Key(Qt::Key_Z, Qt::ControlModifier);
      ASSERT_EQ(Bytes(), before[i]) << "seed " << seed << " undo of step " << i << " kind " << kinds[i];
    }
    EXPECT_EQ(History().UndoActionCount(), 0);
    // Redo all the way forward: each step's result, with the selection the next step began with.
    for (std::size_t i = 0; i < before.size(); ++i) {
      Key(Qt::Key_Y, Qt::ControlModifier);
      ASSERT_EQ(Bytes(), i + 1 < before.size() ? before[i + 1] : last) << "seed " << seed << " redo of step " << i << " kind " << kinds[i];
    }
  }
}

TEST_F(UndoHistoryWidget, ModelSettersRecordTheirOwnSteps)
{
  Cell(0, 0)->SetText(QStringLiteral("1"));
  // The cells are there before: making a cell is a step of its own.
  Cell(2, 2);
  Cell(3, 4)->SetText(QStringLiteral("big"));
  ThxSpreadSheetDefinedName* name = Book().DefinedNames().Add(QStringLiteral("Total"), QStringLiteral("=Sheet1!$A$1"));
  // Undo may free and make row and column items again: they are looked up each time.
  auto column = [&] { return Sheet().Columns().CreateItem(3); };
  auto row = [&] { return Sheet().Rows().CreateItem(6); };
  row();
  column();
  Book().History().Clear();
  // Each setter, called on its own, records the steps that undo to the bytes before it and redo
  // to the bytes after it.
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
    {"cell value", [&] { Cell(2, 2)->SetAsFloat(2.5); }},
    {"cell font", [&] { Cell(3, 4)->Style().Font().SetSize(20); }},
    {"cell fill", [&] { Fill(Cell(0, 0), clYellow); }},
    {"row height", [&] { row()->SetSize(44); }},
    {"column width", [&] { column()->SetSize(120); }},
    {"hidden column", [&] { column()->SetVisible(false); }},
    {"column style", [&] { column()->Style().Font().SetStyle({fsItalic}); }},
    {"default row height", [&] { Sheet().Rows().SetDefaultSize(25); }},
    {"name caption", [&] { name->SetCaption(QStringLiteral("GrandTotal")); }},
    {"name reference", [&] { name->SetReference(QStringLiteral("=Sheet1!$A$1:$B$2")); }},
    {"name comment", [&] { name->SetComment(QStringLiteral("the sum")); }},
    {"cell deleted", [&] { Sheet().ClearCells(TRect(0, 0, 0, 0)); }},
  };
  for (const auto& [what, change] : steps) {
    const QByteArray before = Bytes();
    const int count = History().UndoActionCount();
    change();
    const QByteArray after = Bytes();
    ASSERT_NE(before, after) << what;
    const int added = History().UndoActionCount() - count;
    ASSERT_GE(added, 1) << what;
    History().Undo(added);
    EXPECT_EQ(Bytes(), before) << what << " undone";
    History().Redo(added);
    EXPECT_EQ(Bytes(), after) << what << " redone";
  }
}

}  // namespace
