#include "tests/spreadsheet/core/view/view_test_support.h"

#include "platform/core/hx_exception.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "tests/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

TEST_F(ViewFixture, NewWidgetShowsSheet1WithHeadersTabsAndScrollBars)
{
  EXPECT_EQ(Book().SheetCount(), 1);
  const QImage image = Picture();
  ASSERT_EQ(image.size(), QSize(800, 600));
  ThxSpreadSheetTableViewInfo& layout = Layout();
  // Headers: the corner and the column header row are header-coloured, cells are white.
  const TRect cell = CellRect(0, 0);
  EXPECT_EQ(image.pixel(cell.Left + 10, cell.Top + 10), qRgb(255, 255, 255));
  EXPECT_NE(image.pixel(layout.CellsArea().Left + 10, layout.CellsArea().Top - 5), qRgb(255, 255, 255));
  // The tab bar with Sheet1 sits in the bottom strip, the scroll bars beside it.
  const TRect tabs = Widget->PageControl().Bounds();
  EXPECT_GT(tabs.Width(), 0);
  EXPECT_EQ(tabs.Bottom, 600);
  EXPECT_TRUE(Widget->IsScrollBarVisible(Qt::Vertical));
  EXPECT_TRUE(Widget->IsScrollBarVisible(Qt::Horizontal));
  EXPECT_GT(DarkPixels(image, tabs), 10);
}

TEST_F(ViewFixture, PaintingNeverMarksTheWorkbookModified)
{
  Cell(1, 1)->SetAsFloat(12.5);
  Book().ClearModified();
  const int passes = Layout().CellsVisited();
  Picture();
  Picture();
  EXPECT_FALSE(Book().Modified());
  EXPECT_EQ(Layout().CellsVisited(), passes);
}

TEST_F(ViewFixture, SampleSheetPicture)
{
  Cell(0, 0)->SetAsString(QStringLiteral("A long text that runs over its neighbours"));
  Cell(1, 1)->SetAsFloat(1234.5);
  Cell(2, 0)->SetAsString(QStringLiteral("Left"));
  Cell(3, 2)->SetAsBoolean(true);
  Sheet().Selection().Add(TRect(1, 1, 3, 4));
  Picture("sample");
}

TEST_F(ViewFixture, LoadedXlsxWorkbookShowsValuesFillsAndBorders)
{
  // A workbook written as XLSX by the program and opened again in a fresh control.
  Cell(1, 1)->SetAsFloat(4321);
  ThxSpreadSheetCell* filled = Cell(3, 2);
  filled->SetAsString(QStringLiteral("Fill"));
  filled->Style().BeginUpdate();
  filled->Style().Brush().SetBackgroundColor(hxRGB(0, 176, 80));
  filled->Style().Borders(bBottom).Assign(sscbsThick, clBlack);
  filled->Style().EndUpdate();
  Book().AddSheet(QStringLiteral("Second"));
  const QString path = QDir::temp().filePath(QStringLiteral("hx_view_loaded.xlsx"));
  Book().SaveToFile(path);

  ThxSpreadSheetControlWidget other;
  other.resize(800, 600);
  other.SpreadSheet().LoadFromFile(path);
  other.UpdateGeometry();
  ASSERT_EQ(other.SpreadSheet().SheetCount(), 2);
  ThxSpreadSheetTableViewInfo* layout = other.ActiveViewInfo();
  ASSERT_NE(layout, nullptr);
  layout->Validate();
  const QImage image = other.Grab();
  if (const char* dir = std::getenv("HX_VIEW_SHOTS_DIR")) image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/loaded_xlsx.png"));
  const TRect fill = layout->ContentRectToScreenRect(layout->GetCellBounds(3, 2));
  EXPECT_EQ(image.pixel(fill.Right - 5, fill.Top + 4), qRgb(0, 176, 80));
  // The thick bottom border under the fill.
  EXPECT_EQ(image.pixel(fill.Left + 30, fill.Bottom), qRgb(0, 0, 0));
  const TRect number = layout->ContentRectToScreenRect(layout->GetCellBounds(1, 1));
  EXPECT_GT(DarkPixels(image, number), 15);
  // Both sheets have tabs.
  EXPECT_GT(DarkPixels(image, other.PageControl().Bounds()), 40);
  QFile::remove(path);
}

// Workbooks made by another program open and paint: formats, merged areas, rich strings, outlines,
// row and column formats, hidden items and frozen panes.
TEST(ViewCorpus, RealWorkbooksPaint)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus beside this checkout");
  const QDir dir(corpus + QStringLiteral("/xlsx-excel"));
  const QStringList names = dir.entryList({QStringLiteral("format*.xlsx"), QStringLiteral("merge_range*.xlsx"), QStringLiteral("rich_string*.xlsx"),
                                           QStringLiteral("outline*.xlsx"), QStringLiteral("row_col_format*.xlsx"), QStringLiteral("hide*.xlsx"),
                                           QStringLiteral("top_left_cell*.xlsx"), QStringLiteral("set_row*.xlsx"), QStringLiteral("simple*.xlsx")},
                                          QDir::Files, QDir::Name);
  ASSERT_FALSE(names.isEmpty());
  int painted = 0;
  for (const QString& name : names) {
    ThxSpreadSheetControlWidget widget;
    widget.resize(640, 480);
    try {
      widget.SpreadSheet().LoadFromFile(dir.filePath(name));
    } catch (const EhxException&) {
      continue;  // the reader's business
    }
    widget.UpdateGeometry();
    const QImage image = widget.Grab();
    ASSERT_EQ(image.size(), QSize(640, 480)) << name.toStdString();
    if (const char* shots = std::getenv("HX_VIEW_SHOTS_DIR")) image.save(QString::fromLocal8Bit(shots) + QLatin1Char('/') + name + QStringLiteral(".png"));
    EXPECT_FALSE(widget.SpreadSheet().Modified()) << name.toStdString();
    ++painted;
  }
  EXPECT_GT(painted, names.size() / 2);
}

TEST_F(ViewFixture, WhileAnUpdateHoldsTheControlTheLastPictureStays)
{
  Widget->show();
  Fill(Cell(1, 1), clRed);
  const TRect b2 = CellRect(1, 1);
  const QPoint inside((b2.Left + b2.Right) / 2, (b2.Top + b2.Bottom) / 2);
  EXPECT_EQ(Widget->grab().toImage().pixel(inside), Rgb(clRed));
  Book().BeginUpdate();
  Fill(Cell(1, 1), clBlue);
  // Painted while held: the red of before, not the new blue and not an empty control.
  EXPECT_EQ(Widget->grab().toImage().pixel(inside), Rgb(clRed));
  Book().EndUpdate();
  EXPECT_EQ(Widget->grab().toImage().pixel(inside), Rgb(clBlue));
}

TEST_F(ViewFixture, ASaveAndALoadShowTheFrozenPictureWithTheOptionsEffect)
{
  Widget->show();
  Fill(Cell(1, 1), clRed);
  const TRect b2 = CellRect(1, 1);
  const QPoint inside((b2.Left + b2.Right) / 2, (b2.Top + b2.Bottom) / 2);
  ASSERT_EQ(Widget->grab().toImage().pixel(inside), Rgb(clRed));
  Book().OptionsLockedStateImage().SetEffect(lsieDark);
  // Each save and load prepares the picture once, from what the window showed before.
  int prepared = 0;
  QRgb seen = 0;
  bool handled = false;
  Book().OnPrepareLockedStateImage = [&](ThxCustomSpreadSheet*, QImage& AImage, bool& ADone) {
    ++prepared;
    seen = AImage.size() == Widget->size() ? AImage.pixel(inside) : 0;
    ADone = handled;
  };
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("frozen.xlsx"));
  Book().SaveToFile(file);
  EXPECT_EQ(prepared, 1);
  EXPECT_EQ(seen, Rgb(clRed));
  Book().LoadFromFile(file);
  EXPECT_EQ(prepared, 2);
  // Painted while a load holds the control: the red of before, darkened half way.
  Fill(Cell(1, 1), clBlue);
  Book().BeginUpdate(lsimImmediate);
  const QRgb frozen = Widget->grab().toImage().pixel(inside);
  EXPECT_NEAR(qRed(frozen), 127, 2);
  EXPECT_EQ(qBlue(frozen), 0);
  Book().EndUpdate();
  EXPECT_EQ(Widget->grab().toImage().pixel(inside), Rgb(clBlue));
  // A handler that prepares the picture itself gets no effect over it; a lock of the model's own
  // (lsimNever) or switched-off options show the last picture as it was.
  handled = true;
  Book().BeginUpdate(lsimImmediate);
  EXPECT_EQ(Widget->grab().toImage().pixel(inside), Rgb(clBlue));
  Book().EndUpdate();
  handled = false;
  Book().OptionsLockedStateImage().SetEnabled(false);
  const int before = prepared;
  Book().BeginUpdate(lsimImmediate);
  EXPECT_EQ(Widget->grab().toImage().pixel(inside), Rgb(clBlue));
  Book().EndUpdate();
  Book().BeginUpdate();
  EXPECT_EQ(Widget->grab().toImage().pixel(inside), Rgb(clBlue));
  Book().EndUpdate();
  EXPECT_EQ(prepared, before);
}

TEST_F(ViewFixture, WorkbooksThatHideTheirSheetTabsOpenWithoutThemAndAreSavedSo)
{
  // The same two-sheet workbook with its tabs hidden, as openpyxl wrote it and LibreOffice
  // converted it.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* file : {"xlsx_peers/openpyxl_hidden_sheet_tabs.xlsx", "xls/peers/libreoffice_hidden_sheet_tabs.xls",
                           "ods/libreoffice_hidden_sheet_tabs.ods"}) {
    SCOPED_TRACE(file);
    Book().LoadFromFile(SourceDir() + QStringLiteral("/tests/data/") + QString::fromLatin1(file));
    Widget->UpdateGeometry();
    ASSERT_EQ(Book().SheetCount(), 2);
    EXPECT_FALSE(Widget->PageControl().Visible());
    EXPECT_EQ(Widget->PageControl().Bounds(), TRect(-1, -1, -1, -1));
    // Saved, the files say so too.
    for (const QString& name : {QStringLiteral("saved.xlsx"), QStringLiteral("saved.xls")}) {
      Book().SaveToFile(dir.filePath(name));
      auto again = ThxCustomSpreadSheet::Create();
      again->LoadFromFile(dir.filePath(name));
      EXPECT_FALSE(again->OptionsView().SheetTabs()) << name.toStdString();
    }
    // Any other workbook opened in the window shows its tabs.
    Book().LoadFromFile(SourceDir() + QStringLiteral("/tests/data/xlsx_peers/openpyxl_texts.xlsx"));
    Widget->UpdateGeometry();
    EXPECT_TRUE(Widget->PageControl().Visible());
    EXPECT_EQ(Widget->PageControl().Bounds().Bottom, 600);
  }
  // The bar shown again by the program is saved shown.
  Book().LoadFromFile(SourceDir() + QStringLiteral("/tests/data/xlsx_peers/openpyxl_hidden_sheet_tabs.xlsx"));
  Widget->PageControl().SetVisible(true);
  EXPECT_TRUE(Book().OptionsView().SheetTabs());
  Book().SaveToFile(dir.filePath(QStringLiteral("shown.xlsx")));
  auto shown = ThxCustomSpreadSheet::Create();
  shown->LoadFromFile(dir.filePath(QStringLiteral("shown.xlsx")));
  EXPECT_TRUE(shown->OptionsView().SheetTabs());
}
