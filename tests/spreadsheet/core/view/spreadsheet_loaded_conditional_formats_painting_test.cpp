// Conditional formats of opened XLSX workbooks on screen: a desktop workbook's comparison rules
// and a hand-made part's colour scale and extended data bar, checked at chosen pixels.
#include "tests/spreadsheet/core/view/view_test_support.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_test_support.h"
#include "tests/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The pixel at the fractions of a cell's width and height on the widget's picture.
QRgb CellPixel(ThxSpreadSheetControlWidget& AWidget, const QImage& AImage, int ARow, int AColumn, double AX, double AY = 0.5)
{
  ThxSpreadSheetTableViewInfo* layout = AWidget.ActiveViewInfo();
  const TRect r = layout->ContentRectToScreenRect(layout->GetCellBounds(ARow, AColumn));
  return AImage.pixel(r.Left + int(r.Width() * AX), r.Top + int(r.Height() * AY));
}

QImage OpenAndPaint(ThxSpreadSheetControlWidget& AWidget, const QString& APath)
{
  AWidget.resize(640, 480);
  AWidget.SpreadSheet().LoadFromFile(APath);
  AWidget.UpdateGeometry();
  AWidget.ActiveViewInfo()->Validate();
  return AWidget.Grab();
}

}  // namespace

TEST(LoadedConditionalFormats, DesktopWorkbookPaintsItsComparisons)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus beside this checkout");
  // A1:J10 of numbers; 50 and more fill red, less than 50 green.
  ThxSpreadSheetControlWidget widget;
  const QImage image = OpenAndPaint(widget, corpus + QStringLiteral("/xlsx-excel/cond_format07.xlsx"));
  // The left fifth of a number cell holds no text.
  EXPECT_EQ(CellPixel(widget, image, 0, 0, 0.2), qRgb(255, 0, 0));     // A1 = 90
  EXPECT_EQ(CellPixel(widget, image, 0, 3, 0.2), qRgb(146, 208, 80));  // D1 = 10
  EXPECT_EQ(CellPixel(widget, image, 0, 2, 0.2), qRgb(255, 0, 0));     // C1 = 50
  // Outside the rules' areas the sheet stays white.
  EXPECT_EQ(CellPixel(widget, image, 11, 0, 0.2), qRgb(255, 255, 255));  // A12
}

TEST(LoadedConditionalFormats, ColourScaleAndExtendedDataBarPaint)
{
  QByteArray rows;
  for (int r = 1; r <= 3; ++r) {
    const QByteArray value = QByteArray::number((r - 1) * 50);
    rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"B" + QByteArray::number(r) + "\"><v>" + value + "</v></c><c r=\"C" +
            QByteArray::number(r) + "\"><v>" + value + "</v></c></row>";
  }
  const QByteArray after =
    "<conditionalFormatting sqref=\"C1:C3\"><cfRule type=\"colorScale\" priority=\"2\"><colorScale><cfvo type=\"min\"/><cfvo type=\"max\"/>"
    "<color rgb=\"FFFF0000\"/><color rgb=\"FF00FF00\"/></colorScale></cfRule></conditionalFormatting>"
    "<extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\" xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">"
    "<x14:conditionalFormattings><x14:conditionalFormatting xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\">"
    "<x14:cfRule type=\"dataBar\" priority=\"1\" id=\"{1}\"><x14:dataBar minLength=\"0\" maxLength=\"100\" gradient=\"0\" showValue=\"0\">"
    "<x14:cfvo type=\"autoMin\"/><x14:cfvo type=\"autoMax\"/><x14:fillColor rgb=\"FF78C8FF\"/></x14:dataBar></x14:cfRule>"
    "<xm:sqref>B1:B3</xm:sqref></x14:conditionalFormatting></x14:conditionalFormattings></ext></extLst>";
  xlsxtest::Package package;
  package.AddSheet(QStringLiteral("S"), xlsxtest::Sheet(rows, {}, after));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("cf.xlsx"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(package.Build());
  file.close();

  ThxSpreadSheetControlWidget widget;
  const QImage image = OpenAndPaint(widget, path);
  // The bar of 100 runs across its cell, the bar of 50 half way, the bar of 0 not at all.
  EXPECT_EQ(CellPixel(widget, image, 2, 1, 0.75), qRgb(120, 200, 255));
  EXPECT_EQ(CellPixel(widget, image, 1, 1, 0.25), qRgb(120, 200, 255));
  EXPECT_EQ(CellPixel(widget, image, 1, 1, 0.75), qRgb(255, 255, 255));
  // The scale: red at the lowest value, green at the highest.
  EXPECT_EQ(CellPixel(widget, image, 0, 2, 0.2), qRgb(255, 0, 0));
  EXPECT_EQ(CellPixel(widget, image, 2, 2, 0.2), qRgb(0, 255, 0));
}
