// Numbers, dates and percentages of a workbook opened from disk, in narrow, default and wide
// columns, merged and turned: each is painted whole, shortened or as "#", never cut at its cell's
// edge; a conditional format's number format shows. tests/data/fitted_numbers holds the workbook
// as LibreOffice Calc saved it in both formats (make_narrow_columns.py writes its source).
#include "tests/spreadsheet/core/view/view_test_support.h"
#include "tests/test_support.h"

#include "spreadsheet/core/view/spreadsheet_view_control.h"

#include <QMap>

namespace {

struct TDrawn {
  QString Text;
  TRect TextBounds, ContentBounds;
  int Rotation = 0;
  ThxCanvasFont Font;
};

// Every cell's drawn text in one paint of the control, by "row,column".
QMap<QString, TDrawn> DrawnTexts(ThxSpreadSheetControlWidget& AWidget, const char* AShot, QImage* AImage = nullptr)
{
  QMap<QString, TDrawn> drawn;
  AWidget.ViewControl().OnCustomDrawTableViewCell = [&](ThxSpreadSheetTableView*, hxCanvas& ACanvas,
                                                         ThxSpreadSheetTableViewCustomDataCellViewInfo* AInfo, bool&) {
    const auto* merged = dynamic_cast<ThxSpreadSheetTableViewMergedCellViewInfo*>(AInfo);
    const auto* cell = dynamic_cast<ThxSpreadSheetTableViewCellViewInfo*>(AInfo);
    const QString key = merged ? QStringLiteral("%1,%2").arg(merged->Area().Top).arg(merged->Area().Left)
                               : QStringLiteral("%1,%2").arg(cell->Row()).arg(cell->Column());
    if (!AInfo->DisplayText().isEmpty()) drawn[key] = {AInfo->DisplayText(), AInfo->TextBounds(), AInfo->ContentBounds(), AInfo->Rotation(), ACanvas.Font()};
  };
  const QImage image = AWidget.Grab();
  if (const char* dir = std::getenv("HX_VIEW_SHOTS_DIR"))
    image.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(AShot) + QStringLiteral(".png"));
  AWidget.ViewControl().OnCustomDrawTableViewCell = nullptr;
  if (AImage) *AImage = image;
  return drawn;
}

bool AllHashes(const QString& AText) { return !AText.isEmpty() && AText.count(u'#') == AText.size(); }

bool IsInk(QRgb APixel) { return qRed(APixel) + qGreen(APixel) + qBlue(APixel) < 3 * 160; }

// The columns of AImage, from ALeft up to ARight, holding ink in the rows of R.
QList<int> InkColumns(const QImage& AImage, const TRect& R, int ALeft, int ARight)
{
  QList<int> columns;
  for (int x = std::max(0, ALeft); x < std::min(AImage.width(), ARight); ++x)
    for (int y = std::max(0, R.Top); y < std::min(AImage.height(), R.Bottom); ++y)
      if (IsInk(AImage.pixel(x, y))) {
        columns.append(x);
        break;
      }
  return columns;
}

}  // namespace

TEST(FittedNumbersPainting, AnOpenedWorkbookShowsEveryNumberWholeShortenedOrAsHashes)
{
  for (const char* file : {"narrow_columns.xlsx", "narrow_columns.ods"}) {
    SCOPED_TRACE(file);
    ThxSpreadSheetControlWidget widget;
    widget.resize(800, 600);
    widget.SpreadSheet().LoadFromFile(SourceDir() + QStringLiteral("/tests/data/fitted_numbers/") + QLatin1String(file));
    widget.UpdateGeometry();
    widget.ActiveViewInfo()->Validate();
    QImage image;
    const QMap<QString, TDrawn> drawn = DrawnTexts(widget, file, &image);
    auto text = [&](int ARow, int AColumn) { return drawn.value(QStringLiteral("%1,%2").arg(ARow).arg(AColumn)).Text; };
    // Column A is narrow (0.52"), B about 8 digits wide, C wide; rows 1-6 hold the same value in
    // each: 12345678, 61857258123.45, -1234567.891 (General), 39.48% ("0.00%"), 2020-01-01
    // ("yyyy-mm-dd"), 12345678.5 ("#,##0.00"). "?" marks the one width where the files differ
    // (the XLSX stores widths in characters, 3 pixels narrower here): whole or "#".
    const struct {
      int Row;
      const char *Narrow, *Default, *Wide;  // "#": "#" filling the cell
    } rows[] = {
      {0, "1E+07", "12345678", "12345678"},
      {1, "6E+10", "6.1857E+10", "61857258123"},
      {2, "-1E+06", "-1234567.89", "-1234567.891"},
      {3, "?", "39.48%", "39.48%"},
      {4, "#", "2020-01-01", "2020-01-01"},
      {5, "#", "#", "12,345,678.50"},
    };
    for (const auto& r : rows) {
      const char* expected[] = {r.Narrow, r.Default, r.Wide};
      for (int column = 0; column < 3; ++column) {
        const QString shown = text(r.Row, column);
        if (QLatin1String(expected[column]) == QLatin1String("?")) EXPECT_TRUE(AllHashes(shown) || shown == QLatin1String("39.48%")) << shown.toStdString();
        else if (QLatin1String(expected[column]) == QLatin1String("#")) EXPECT_TRUE(AllHashes(shown)) << r.Row << "," << column << ": " << shown.toStdString();
        else EXPECT_EQ(shown, QLatin1String(expected[column])) << r.Row << "," << column;
      }
    }
    // Drawn inside its own cell: no number starts left of its content or ends past it.
    for (auto it = drawn.begin(); it != drawn.end(); ++it) {
      if (it->Rotation != 0 || it.key() == QStringLiteral("6,0")) continue;
      EXPECT_GE(it->TextBounds.Left, it->ContentBounds.Left) << it.key().toStdString() << " " << it->Text.toStdString();
      EXPECT_LE(it->TextBounds.Right, it->ContentBounds.Right) << it.key().toStdString() << " " << it->Text.toStdString();
    }
    // A "#" fill holds whole characters: its hashes painted alone, unclipped, where the cell
    // paints them end inside the cell, and the cell shows just those pixels, nothing of a cut
    // "#" after the last whole one.
    int fills = 0;
    for (auto it = drawn.begin(); it != drawn.end(); ++it) {
      if (!AllHashes(it->Text)) continue;
      SCOPED_TRACE(it.key().toStdString() + " " + it->Text.toStdString());
      ++fills;
      const TRect content = widget.ActiveViewInfo()->ContentRectToScreenRect(it->ContentBounds);
      const TRect text = widget.ActiveViewInfo()->ContentRectToScreenRect(it->TextBounds);
      QImage alone(image.size(), QImage::Format_RGB32);
      alone.fill(Qt::white);
      {
        hxCanvas canvas(alone);
        canvas.SetFont(it->Font);
        canvas.TextOut(text.Left, text.Top, it->Text);
      }
      const QList<int> whole = InkColumns(alone, content, content.Left - 40, content.Right + 40);
      ASSERT_FALSE(whole.isEmpty());
      EXPECT_GE(whole.first(), content.Left);
      EXPECT_LT(whole.last(), content.Right);
      EXPECT_EQ(InkColumns(image, content, content.Left, content.Right), whole);
    }
    EXPECT_GE(fills, 3);
    // A text still runs on into its empty neighbours.
    EXPECT_EQ(text(6, 0), QStringLiteral("A label wider than its cell"));
    // Merged: B8:C8 and A9:B9 ("#,##0.00", "#" in A or B alone) have the width of both.
    EXPECT_EQ(text(7, 1), QStringLiteral("1.23457E+12"));
    EXPECT_EQ(text(8, 0), QStringLiteral("61,857,258,123.45"));
    // Turned upright in a tall row (the XLSX keeps the turn): the row's height is the room, and
    // the text is one of the value's shortened forms.
    const TDrawn turned = drawn.value(QStringLiteral("9,0"));
    EXPECT_TRUE(QStringList({"12345678.9", "12345679", "1.235E+07", "1.23E+07", "1.2E+07", "1E+07"}).contains(turned.Text))
      << turned.Text.toStdString();
    if (turned.Rotation == 90) {
      EXPECT_EQ(turned.Text, QStringLiteral("1.23E+07"));
      EXPECT_LE(turned.TextBounds.Height(), turned.ContentBounds.Height());
    }
    // D1:D3 hold 1, 10 and 2.5 under a conditional format "above 2 shows 0.00".
    EXPECT_EQ(text(0, 3), QStringLiteral("1"));
    EXPECT_EQ(text(1, 3), QStringLiteral("10.00"));
    EXPECT_EQ(text(2, 3), QStringLiteral("2.50"));
  }
}

TEST_F(ViewFixture, ANumberWiderThanItsCellIsNeverCutAtTheEdge)
{
  // Typed into default-width cells: the pixels right of the content stay free of text (a cut
  // number used to run up to the cell's right edge and past the text's rectangle).
  Sheet().Columns().SetDefaultSize(48);
  Cell(1, 1)->SetAsFloat(1234567890.125);
  Cell(1, 2)->SetAsFloat(1234567890.125);
  ThxSpreadSheetCellStyle& style = Cell(1, 2)->Style();
  style.BeginUpdate();
  style.DataFormat().SetFormatCode(QStringLiteral("#,##0.000"));
  style.EndUpdate();
  const QImage image = Picture("fitted_numbers_typed");
  auto* general = Layout().Cells().Find(1, 1);
  auto* formatted = Layout().Cells().Find(1, 2);
  ASSERT_NE(general, nullptr);
  ASSERT_NE(formatted, nullptr);
  EXPECT_EQ(general->DisplayText(), QStringLiteral("1E+09"));
  EXPECT_TRUE(AllHashes(formatted->DisplayText())) << formatted->DisplayText().toStdString();
  for (int column : {1, 2}) {
    const TRect cell = CellRect(1, column);
    EXPECT_GT(DarkPixels(image, TRect(cell.Left + 2, cell.Top + 2, cell.Right - 2, cell.Bottom - 2)), 10) << column;
    // The text's own rectangle holds every dark pixel of the cell.
    const TRect drawn = Layout().ContentRectToScreenRect(Layout().Cells().Find(1, column)->TextBounds());
    EXPECT_EQ(DarkPixels(image, TRect(drawn.Right + 1, cell.Top + 2, cell.Right - 1, cell.Bottom - 2)), 0) << column;
  }
  // Wider again, the whole value comes back.
  Sheet().Columns().SetDefaultSize(120);
  Picture();
  EXPECT_EQ(Layout().Cells().Find(1, 1)->DisplayText(), QStringLiteral("1234567890"));
  EXPECT_EQ(Layout().Cells().Find(1, 2)->DisplayText(), QStringLiteral("1,234,567,890.125"));
}

TEST(FittedNumbersPainting, ADefaultWidthColumnHoldsEightDigits)
{
  // default_width.xlsx (openpyxl, no widths stored): A1 12345678, A2 99999999, A3 123456789 in
  // Calibri 11. Eight digits show whole, as on paper and in the other programs; nine are shortened.
  ThxSpreadSheetControlWidget widget;
  widget.resize(800, 600);
  widget.SpreadSheet().LoadFromFile(SourceDir() + QStringLiteral("/tests/data/fitted_numbers/default_width.xlsx"));
  // (The cell cursor away from the digits.)
  widget.SpreadSheet().ActiveSheetAsTable()->Selection().SetFocused(5, 3, {});
  widget.UpdateGeometry();
  widget.ActiveViewInfo()->Validate();
  QImage image;
  const QMap<QString, TDrawn> drawn = DrawnTexts(widget, "default_width", &image);
  EXPECT_EQ(drawn.value(QStringLiteral("0,0")).Text, QStringLiteral("12345678"));
  EXPECT_EQ(drawn.value(QStringLiteral("1,0")).Text, QStringLiteral("99999999"));
  EXPECT_EQ(drawn.value(QStringLiteral("2,0")).Text, QStringLiteral("1.23E+08"));
  ThxSpreadSheetTableViewInfo& layout = *widget.ActiveViewInfo();
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    // Inside its own cell, its ink whole: the digits' columns lie within the cell's grid lines
    // and are the columns the text paints alone, unclipped.
    const TDrawn& d = drawn[QStringLiteral("%1,0").arg(row)];
    const TRect cell = layout.ContentRectToScreenRect(layout.GetCellBounds(row, 0));
    const TRect text = layout.ContentRectToScreenRect(d.TextBounds);
    EXPECT_GE(text.Left, cell.Left + 1);
    EXPECT_LE(text.Right, cell.Right - 1);
    QImage alone(image.size(), QImage::Format_RGB32);
    alone.fill(Qt::white);
    {
      hxCanvas canvas(alone);
      canvas.SetFont(d.Font);
      canvas.TextOut(text.Left, text.Top, d.Text);
    }
    const TRect band(cell.Left, cell.Top + 2, cell.Right, cell.Bottom - 1);
    const QList<int> whole = InkColumns(alone, band, cell.Left - 40, cell.Right + 40);
    ASSERT_FALSE(whole.isEmpty());
    EXPECT_GT(whole.first(), cell.Left);
    EXPECT_LT(whole.last(), cell.Right - 1);
    EXPECT_EQ(InkColumns(image, band, cell.Left + 1, cell.Right - 1), whole);
  }
}
