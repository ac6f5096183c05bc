// Drawing objects on the clipboard through the window: a clicked object is cut with Ctrl+X (it goes
// at once and its picture, painted as the sheet shows it, is on the clipboard), pasted with Ctrl+V
// at another cell and brought back with Ctrl+Z.
#include "app/spreadsheet_rl_form.h"
#include "tests/app/app_test_support.h"

#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/protection/spreadsheet_protection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/view/spreadsheet_control_widget.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>

#include <functional>

namespace {

// The tests drive the real control: they put an object on Sheet, find its place through the
// control's current layout, send clicks and keys to the control, and then read the sheet's
// containers and the clipboard. Sheet points into the window's workbook, so it has to be fetched
// again after a file is opened.
class DrawingObjectClipboard : public ::testing::Test {
protected:
  DrawingObjectClipboard() : Window(CommandLine())
  {
    Window.show();
    Sheet = Window.SpreadSheet().ActiveSheetAsTable();
  }

  // A sheet pixel as a point of the control (no scrolling, zoom 100).
  QPoint At(int X, int Y)
  {
    // The bounds of A1 start where the headers end, so adding them turns a sheet position into a
    // position in the control.
    ThxSpreadSheetTableViewInfo* layout = Window.hxSpreadSheet1->ActiveViewInfo();
    const TRect first = layout->GetCellBounds(0, 0);
    return QPoint(first.Left + X, first.Top + Y);
  }
  QPoint CellCentre(int ARow, int AColumn)
  {
    const TRect bounds = Window.hxSpreadSheet1->ActiveViewInfo()->GetCellBounds(ARow, AColumn);
    return QPoint((bounds.Left + bounds.Right) / 2, (bounds.Top + bounds.Bottom) / 2);
  }
  // Ctrl is the default modifier, so Key(Qt::Key_X) is Ctrl+X. The key goes straight to the
  // control, whichever widget has the focus.
  void Key(int AKey, Qt::KeyboardModifiers AModifiers = Qt::ControlModifier) { QTest::keyClick(Window.hxSpreadSheet1, Qt::Key(AKey), AModifiers); }

  ThxTemporaryHome Home;
  ThxScriptedUserPrompts Prompts;
  TSpreadSheetRLForm Window;
  ThxSpreadSheetTableView* Sheet = nullptr;
};

// One object to cut and paste. Make adds it to the given sheet and returns it; Centre must match
// the colour Make fills it with, because the clipboard's picture is compared with it at its middle
// pixel.
struct TKind {
  const char* Name;
  std::function<ThxSpreadSheetContainer*(ThxSpreadSheetTableView&)> Make;
  QRgb Centre;  // the colour the clipboard's picture has in the middle
};

// Allows for small differences from painting and scaling: up to 8 in each colour channel. (5, 190,
// 250) still counts as (0, 192, 255), while (0, 180, 255) does not, being 12 off in green. Only
// A's alpha is tested, so A is the painted pixel.
bool Near(QRgb A, QRgb B)
{
  return std::abs(qRed(A) - qRed(B)) <= 8 && std::abs(qGreen(A) - qGreen(B)) <= 8 && std::abs(qBlue(A) - qBlue(B)) <= 8 && qAlpha(A) > 240;
}

}  // namespace

TEST_F(DrawingObjectClipboard, ACutObjectGoesAtOnceWithItsPictureAndPastesElsewhere)
{
  const TKind kinds[] = {
    {"shape",
     [](ThxSpreadSheetTableView& AView) -> ThxSpreadSheetContainer* {
       auto* shape = AView.Containers().Add<ThxSpreadSheetShapeContainer>();
       shape->Shape().SetShapeType(stRect);
       shape->Shape().Brush().SetColor(0xFFFF0000);
       return shape;
     },
     qRgb(255, 0, 0)},
    {"text box",
     [](ThxSpreadSheetTableView& AView) -> ThxSpreadSheetContainer* {
       auto* box = AView.Containers().Add<ThxSpreadSheetTextBoxContainer>();
       // The value is laid out as alpha, red, green, blue: C0 is 192 and FF is 255, which gives
       // the expected qRgb(0, 192, 255).
       box->Shape().Brush().SetColor(0xFF00C0FF);
       return box;
     },
     qRgb(0, 192, 255)},
    {"picture",
     [](ThxSpreadSheetTableView& AView) -> ThxSpreadSheetContainer* {
       auto* picture = AView.Containers().Add<ThxSpreadSheetPictureContainer>();
       // 10 by 6 has the proportions of the 100 by 60 place, and the single colour keeps the
       // middle pixel the same when the picture is enlarged.
       QImage image(10, 6, QImage::Format_ARGB32);
       image.fill(qRgb(0, 160, 0));
       picture->Picture().SetImage(image);
       return picture;
     },
     qRgb(0, 160, 0)},
  };
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  Window.SpreadSheet().OptionsBehavior().SetHistory(true);
  // Left, top, right, bottom: 300 - 200 = 100 wide and 160 - 100 = 60 high, the size the
  // clipboard's picture must have. The click at (250, 130) below is its middle.
  const TRect place(200, 100, 300, 160);
  for (const TKind& kind : kinds) {
    SCOPED_TRACE(kind.Name);
    ThxSpreadSheetContainer* object = kind.Make(*Sheet);
    object->SetAnchorType(catAbsolute);
    object->Calculator().UpdateAnchors(place);
    // The name is kept as a string because the cut takes the object out of the sheet, and the
    // pointer is not used after that.
    const QString className = object->ClassName();
    // The view has to take in the new object before a click can land on it.
    Window.hxSpreadSheet1->repaint();
    QCoreApplication::processEvents();
    QTest::mouseClick(Window.hxSpreadSheet1, Qt::LeftButton, {}, At(250, 130));
    ASSERT_EQ(Sheet->Containers().FocusedContainer(), object);

    Key(Qt::Key_X);
    EXPECT_EQ(Sheet->Containers().Count(), 0);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(data->data(QStringLiteral("image/png")), "PNG"));
    EXPECT_EQ(picture.size(), QSize(100, 60));
    EXPECT_TRUE(Near(picture.pixel(50, 30), kind.Centre)) << std::hex << picture.pixel(50, 30);
    EXPECT_FALSE(data->hasText());

    // Pasted at E12, the object is of its kind and size; the paste and the cut undo one by one.
    QTest::mouseClick(Window.hxSpreadSheet1, Qt::LeftButton, {}, CellCentre(11, 4));
    Key(Qt::Key_V);
    ASSERT_EQ(Sheet->Containers().Count(), 1);
    ThxSpreadSheetContainer* pasted = Sheet->Containers().Item(0);
    EXPECT_EQ(pasted->ClassName(), className);
    const TRect bounds = pasted->Calculator().CalculateBounds();
    EXPECT_EQ(bounds.Left, int(Sheet->Columns().GetPosition(4)));
    EXPECT_EQ(bounds.Top, int(Sheet->Rows().GetPosition(11)));
    EXPECT_EQ(bounds.Width(), 100);
    Key(Qt::Key_Z);
    EXPECT_EQ(Sheet->Containers().Count(), 0);
    Key(Qt::Key_Z);
    ASSERT_EQ(Sheet->Containers().Count(), 1);
    EXPECT_EQ(Sheet->Containers().Item(0)->Calculator().CalculateBounds(), place);
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(QLatin1Char('\n')).toStdString();
    // The next kind counts containers from zero, so the restored object is removed and the
    // selection goes back to A1.
    Sheet->Containers().Clear();
    Sheet->Selection().SelectCell(0, 0);
  }
}

TEST_F(DrawingObjectClipboard, AProtectedSheetKeepsAnObjectItCannotEdit)
{
  auto* shape = Sheet->Containers().Add<ThxSpreadSheetShapeContainer>();
  shape->SetAnchorType(catAbsolute);
  shape->Calculator().UpdateAnchors(TRect(200, 100, 300, 160));
  // The focus is set directly and before the protection, so the cut has a target and only the
  // protection can refuse it. The test asks both CanCutToClipboard and the real key.
  shape->SetFocused(true);
  Sheet->OptionsProtection().SetAllowEditContainers(false);
  Sheet->OptionsProtection().SetProtected(true);
  EXPECT_FALSE(Sheet->CanCutToClipboard());
  Key(Qt::Key_X);
  EXPECT_EQ(Sheet->Containers().Count(), 1);
}

TEST_F(DrawingObjectClipboard, EveryKindOfPicturePastesWithItsOwnBytes)
{
  // The cow and the wrench of this file are EMF pictures; the others are bitmaps.
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  Prompts.FileNames.push_back(corpus + QStringLiteral("/xlsx-poi/WithDrawing.xlsx"));
  Window.actOpen->trigger();
  ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(QLatin1Char('\n')).toStdString();
  // Opening the file gave the window other content, so the pointer taken in the constructor is
  // replaced.
  Sheet = Window.SpreadSheet().ActiveSheetAsTable();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  // The pictures are gathered before anything is pasted, because each paste adds another picture
  // to the same container list.
  std::vector<ThxSpreadSheetPictureContainer*> pictures;
  for (int i = 0; i < Sheet->Containers().Count(); ++i)
    if (auto* picture = dynamic_cast<ThxSpreadSheetPictureContainer*>(Sheet->Containers().Item(i))) pictures.push_back(picture);
  ASSERT_FALSE(pictures.empty());
  QStringList kinds;
  for (ThxSpreadSheetPictureContainer* picture : pictures) {
    const ThxSpreadSheetSharedImageHandle* image = picture->Picture().ImageHandle();
    ASSERT_NE(image, nullptr);
    kinds << image->ImageType();
    SCOPED_TRACE(image->ImageType().toStdString());
    const int before = Sheet->Containers().Count();
    Sheet->Selection().SelectCell(40, 10);
    picture->SetFocused(true);
    Key(Qt::Key_C);
    Sheet->Selection().SelectCell(40, 10);
    Key(Qt::Key_V);
    ASSERT_EQ(Sheet->Containers().Count(), before + 1);
    // The pasted object comes last in the list, so its index is the count taken before the paste.
    auto* pasted = dynamic_cast<ThxSpreadSheetPictureContainer*>(Sheet->Containers().Item(before));
    ASSERT_NE(pasted, nullptr);
    ASSERT_NE(pasted->Picture().ImageHandle(), nullptr);
    if (image->ImageType() == QLatin1String("png")) {
      // A PNG is its pixels.
      EXPECT_EQ(pasted->Picture().Image(), image->Image());
    } else {
      EXPECT_EQ(pasted->Picture().ImageHandle()->Data(), image->Data());
      EXPECT_EQ(pasted->Picture().ImageHandle()->ImageType(), image->ImageType());
    }
    EXPECT_FALSE(pasted->Picture().Empty());
    // The focus is taken off the pasted picture so that the next round copies the one it focuses
    // itself.
    pasted->SetFocused(false);
  }
  // Without an EMF among the pictures, the byte comparison would not have covered that kind, so
  // its presence is checked too.
  EXPECT_TRUE(kinds.contains(QStringLiteral("emf"))) << kinds.join(u' ').toStdString();
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(QLatin1Char('\n')).toStdString();
}
