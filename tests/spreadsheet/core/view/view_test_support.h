// A control widget of a known size with helpers to fill cells and read pixels of its picture.
#pragma once

#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/view/spreadsheet_control_widget.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"

#include <QColor>
#include <QImage>
#include <QPointingDevice>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// A touch screen for QTest's touch events, made once for the process. New controls ask whether a
// touch screen is present; this one is not the machine's, so the controls of this and every later
// test go on getting the answer they had before it existed.
inline QPointingDevice* hxTestTouchScreen()
{
  static QPointingDevice* const screen = [] {
    const bool present = ThxControl::TouchScreenPresent();
    ThxControl::SetTouchScreenQuery([present] { return present; });
    return QTest::createTouchDevice();
  }();
  return screen;
}

class ViewFixture : public ::testing::Test {
protected:
  void SetUp() override
  {
    Widget = std::make_unique<ThxSpreadSheetControlWidget>();
    Widget->resize(800, 600);
    Widget->UpdateGeometry();
  }

  ThxCustomSpreadSheet& Book() { return Widget->SpreadSheet(); }
  ThxSpreadSheetTableView& Sheet() { return *Book().ActiveSheetAsTable(); }
  ThxSpreadSheetTableViewInfo& Layout()
  {
    ThxSpreadSheetTableViewInfo* info = Widget->ActiveViewInfo();
    info->Validate();
    return *info;
  }
  ThxSpreadSheetCell* Cell(int ARow, int AColumn) { return Sheet().CreateCell(ARow, AColumn); }
  // The cell's rectangle on the control (the layout's bounds include the left and top grid line).
  TRect CellRect(int ARow, int AColumn)
  {
    return Layout().ContentRectToScreenRect(Layout().GetCellBounds(ARow, AColumn));
  }
  // The control's picture; saved under HX_VIEW_SHOTS_DIR as AName.png when that is set.
  QImage Picture(const char* AName = nullptr)
  {
    QImage image = Widget->Grab();
    if (const char* dir = std::getenv("HX_VIEW_SHOTS_DIR"); dir && AName)
      image.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(AName) + QStringLiteral(".png"));
    return image;
  }
public:
  // Turns the cell's text by ADegrees.
  void Turn(ThxSpreadSheetCell* ACell, int ADegrees)
  {
    std::unique_ptr<ThxSpreadSheetCellStyleHandle> handle = ACell->StyleHandle()->Clone();
    handle->SetRotation(ADegrees);
    ACell->SetStyleHandle(Sheet().CellStyles().AddStyle(std::move(handle)).Get());
  }
  // Gives the cell a solid fill.
  static void Fill(ThxSpreadSheetCell* ACell, TColor AColor)
  {
    ThxSpreadSheetCellStyle& style = ACell->Style();
    style.BeginUpdate();
    style.Brush().SetBackgroundColor(AColor);
    style.EndUpdate();
  }
  static QRgb Rgb(TColor AColor) { return qRgb(hxGetRValue(AColor), hxGetGValue(AColor), hxGetBValue(AColor)); }
  static bool IsDark(QRgb APixel) { return qRed(APixel) + qGreen(APixel) + qBlue(APixel) < 3 * 110; }
  // Pixels in the rectangle darker than text would be.
  static int DarkPixels(const QImage& AImage, const TRect& R)
  {
    int count = 0;
    for (int y = std::max(0, R.Top); y < std::min(AImage.height(), R.Bottom); ++y)
      for (int x = std::max(0, R.Left); x < std::min(AImage.width(), R.Right); ++x)
        if (IsDark(AImage.pixel(x, y))) ++count;
    return count;
  }

  std::unique_ptr<ThxSpreadSheetControlWidget> Widget;
};
