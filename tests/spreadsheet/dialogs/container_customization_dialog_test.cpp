// Customize Object opened the way the sheet opens it (through the model's dialog request), worked
// with QTest and closed with OK or Cancel: the size arithmetic, the anchors, fill and line, and
// that nothing changes before OK.
#include "dialog_test_support.h"
#include "modal_dialog_script.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/history/spreadsheet_history.h"
#include "spreadsheet/dialogs/spreadsheet_container_customization_dialog.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

using namespace dlgtest;

namespace {

using TCustomize = ThxSpreadSheetContainerCustomizationDialogForm;

// Opens the customization form on a picture, a shape or a comment, drives it from a script, and
// compares the object before and after. AddPicture and AddShape build an object with known bounds
// and an empty history; Open queues the script first and then shows the form, which stays up until
// the script clicks OK or Cancel. Expectations inside a script look at the form's own values,
// those after Open at the container and the undo history. The choosers are shared by the whole
// program, so the fixture copies them on construction and restores them on destruction.
struct CustomizeObject : ::testing::Test, TDialogWorkbook, TModalDialogScript {
  // The choosers a test replaces go back afterwards.
  ~CustomizeObject() override
  {
    TCustomize::ChooseColor() = FChooseColor;
    TCustomize::ChooseSaveFileName() = FChooseSaveFileName;
    TCustomize::ConfirmOverwrite() = FConfirmOverwrite;
  }
  // The chooser functions return references, so the type is stripped to hold a copy; a reference
  // member would follow the test's replacement and restore nothing. The initialisers run before
  // the test body can replace anything.
  std::remove_reference_t<decltype(TCustomize::ChooseColor())> FChooseColor = TCustomize::ChooseColor();
  std::remove_reference_t<decltype(TCustomize::ChooseSaveFileName())> FChooseSaveFileName = TCustomize::ChooseSaveFileName();
  std::remove_reference_t<decltype(TCustomize::ConfirmOverwrite())> FConfirmOverwrite = TCustomize::ConfirmOverwrite();

  // A picture of a 200 x 100 image shown at its own size, at (50, 40).
  ThxSpreadSheetPictureContainer* AddPicture()
  {
    auto* picture = Sheet().Containers().Add<ThxSpreadSheetPictureContainer>();
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::red);
    picture->Picture().SetImage(image);
    // 250 - 50 = 200 wide and 140 - 40 = 100 high, the image's own size, so both scales start at
    // 100 %.
    picture->Calculator().UpdateAnchors(TRect(50, 40, 250, 140));
    // Without the aspect lock pictures are made with, so that the tests set it.
    picture->SetRestrictions(picture->Restrictions() - crNoChangeAspectUsingCornerHandles);
    History().Clear();
    return picture;
  }
  ThxSpreadSheetShapeContainer* AddShape()
  {
    auto* shape = Sheet().Containers().Add<ThxSpreadSheetShapeContainer>();
    shape->Calculator().UpdateAnchors(TRect(10, 10, 110, 60));
    History().Clear();
    return shape;
  }
  // Opens the dialog on APage as the sheet does; True when OK closed it.
  bool Open(ThxSpreadSheetContainer* AContainer, int APage, std::function<void(TCustomize&)> AScript)
  {
    // The script is queued before the call that shows the dialog, since that call returns only
    // after the dialog has closed. A script therefore has to end with a click on OK or Cancel.
    Answer<TCustomize>([AScript](TCustomize& AForm) {
      AForm.activateWindow();
      QApplication::setActiveWindow(&AForm);
      AScript(AForm);
    });
    return hxSpreadSheetShowContainerCustomizationDialog(AContainer, APage);
  }
  // The user types AValue into the edit.
  static void Type(QSpinBox* AEdit, int AValue)
  {
    // setValue signals a change only when the number differs from the current one, so a script has
    // to type a new value.
    AEdit->setFocus();
    ASSERT_TRUE(AEdit->hasFocus());
    AEdit->setValue(AValue);
  }
  static TRect Bounds(const ThxSpreadSheetContainer* AContainer) { return AContainer->Calculator().CalculateBounds(); }
};

}  // namespace

TEST_F(CustomizeObject, TheLockKeepsTheAspectAndScalesFollow)
{
  ThxSpreadSheetPictureContainer* picture = AddPicture();
  picture->SetRelativeResize(false);
  EXPECT_TRUE(Open(picture, 0, [](TCustomize& AForm) {
    EXPECT_EQ(AForm.windowTitle(), QStringLiteral("Customize Object"));
    EXPECT_EQ(AForm.ActivePage(), ccpSize);
    EXPECT_TRUE(AForm.IsPageVisible(ccpFill));
    EXPECT_FALSE(AForm.IsPageVisible(ccpText));
    EXPECT_EQ(AForm.lblOriginalSize->text(), QStringLiteral("Height: 100, Width: 200"));
    EXPECT_EQ(AForm.seHeight->value(), 100);
    EXPECT_EQ(AForm.seWidth->value(), 200);
    EXPECT_FALSE(AForm.cbLockAspectRatio->isChecked());
    Click(AForm.cbLockAspectRatio);
    // The ratio is 200 : 100, so a height of 50 brings the width to 100; both are half of the
    // image's size, hence 50 %.
    Type(AForm.seHeight, 50);
    EXPECT_EQ(AForm.seWidth->value(), 100);
    EXPECT_EQ(AForm.seScaleHeight->value(), 50);
    EXPECT_EQ(AForm.seScaleWidth->value(), 50);
    // Scales count from the original image, not from the 100 x 50 just reached: 150 % of 200 is
    // 300, and the lock takes the height to 150 % of 100.
    Type(AForm.seScaleWidth, 150);
    EXPECT_EQ(AForm.seWidth->value(), 300);
    EXPECT_EQ(AForm.seHeight->value(), 150);
    Click(AForm.btnOK);
  }));
  EXPECT_EQ(Bounds(picture), TRect(50, 40, 350, 190));
  EXPECT_TRUE(picture->KeepAspectUsingCornerHandles());
  EXPECT_EQ(History().UndoActionCount(), 1);
}

TEST_F(CustomizeObject, CroppingResetAndRotation)
{
  ThxSpreadSheetPictureContainer* picture = AddPicture();
  picture->SetRelativeResize(false);
  // A 10-pixel crop on the left takes 10 pixels off the width; the scale counts the cropped part.
  EXPECT_TRUE(Open(picture, 0, [](TCustomize& AForm) {
    Type(AForm.seCropLeft, 10);
    EXPECT_EQ(AForm.seWidth->value(), 190);
    EXPECT_EQ(AForm.seScaleWidth->value(), 100);
    Click(AForm.btnOK);
  }));
  EXPECT_EQ(Bounds(picture).Width(), 190);
  EXPECT_EQ(picture->Picture().CropMargins(), TRect(10, 0, 0, 0));
  // Reset on the cropped, rotated and scaled picture: no crop, the image's size, 100 %, upright.
  picture->Transform().SetRotationAngle(30);
  EXPECT_TRUE(Open(picture, 0, [](TCustomize& AForm) {
    EXPECT_EQ(AForm.seRotation->value(), 30);
    Type(AForm.seScaleHeight, 200);
    Click(AForm.btnReset);
    EXPECT_EQ(AForm.CropMargins(), TRect(0, 0, 0, 0));
    EXPECT_EQ(AForm.seHeight->value(), 100);
    EXPECT_EQ(AForm.seWidth->value(), 200);
    EXPECT_EQ(AForm.seScaleHeight->value(), 100);
    EXPECT_EQ(AForm.seScaleWidth->value(), 100);
    EXPECT_EQ(AForm.seRotation->value(), 0);
    Click(AForm.btnOK);
  }));
  EXPECT_EQ(picture->Picture().CropMargins(), TRect(0, 0, 0, 0));
  EXPECT_EQ(picture->Transform().RotationAngle(), 0);
}

TEST_F(CustomizeObject, PositioningSetsTheAnchors)
{
  struct TCase {
    const char* Name;
    ThxSpreadSheetContainerAnchorType Before;
    // A pointer to member, because the table is built before the form exists; the script applies
    // it to the form it is given.
    QRadioButton* TCustomize::*Choice;
    ThxSpreadSheetContainerAnchorType After;
    bool Fixed1, Fixed2;
  };
  // The anchor type ends as catTwoCell in all three rows; the choice shows only in which anchor
  // points are fixed to their cells: the first, neither, or both.
  const TCase cases[] = {
    {"one cell: move but don't size", catOneCell, &TCustomize::rbOneCell, catTwoCell, true, false},
    {"two cells: don't move or size", catTwoCell, &TCustomize::rbAbsolute, catTwoCell, false, false},
    {"absolute: move and size", catAbsolute, &TCustomize::rbTwoCells, catTwoCell, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ThxSpreadSheetShapeContainer* shape = AddShape();
    shape->SetAnchorType(c.Before);
    // The anchor type is changed first and the bounds are then set again under it, so each row
    // starts from the same 100 x 50 rectangle.
    shape->Calculator().UpdateAnchors(TRect(10, 10, 110, 60));
    EXPECT_TRUE(Open(shape, ccpProperties, [&](TCustomize& AForm) {
      EXPECT_EQ(AForm.ActivePage(), ccpProperties);
      (AForm.*c.Choice)->setChecked(true);
      Click(AForm.btnOK);
    }));
    EXPECT_EQ(shape->AnchorType(), c.After);
    EXPECT_EQ(shape->AnchorPoint1().FixedToCell(), c.Fixed1);
    EXPECT_EQ(shape->AnchorPoint2().FixedToCell(), c.Fixed2);
    EXPECT_EQ(Bounds(shape), TRect(10, 10, 110, 60));
  }
}

TEST_F(CustomizeObject, FillAndLine)
{
  ThxSpreadSheetShapeContainer* shape = AddShape();
  ThxGPBrush& brush = shape->Shape().Brush();
  brush.SetStyle(gpbsGradient);
  brush.SetGradientMode(gpbgmForwardDiagonal);
  const std::vector<ThxGPGradientPoint> stops{{0, 0xFF0000FF}, {0.5f, 0x80FF0000}, {1, 0xFF00FF00}};
  brush.SetGradientPoints(stops);
  // A gradient opens with its stops and comes back the same.
  EXPECT_TRUE(Open(shape, ccpFill, [](TCustomize& AForm) {
    EXPECT_TRUE(AForm.rbGradientFill->isChecked());
    EXPECT_TRUE(AForm.pnlGradientFill->isVisibleTo(&AForm));
    EXPECT_FALSE(AForm.pnlSolidFill->isVisibleTo(&AForm));
    EXPECT_EQ(AForm.GradientFillStops().GradientPoints().size(), 3u);
    Click(AForm.btnOK);
  }));
  EXPECT_EQ(brush.Style(), gpbsGradient);
  EXPECT_EQ(brush.GradientMode(), gpbgmForwardDiagonal);
  EXPECT_EQ(brush.GradientPoints(), stops);

  struct TCase {
    const char* Name;
    std::function<void(TCustomize&)> Work;
    ThxGPBrushStyle Fill;
    ThxGPBrushStyle Line;
  };
  // The rows run in order on the same shape, and each starts from what the one before left: the
  // first from the gradient, the others from gpbsClear. A gradient without stops or a texture
  // without an image has nothing to paint with and ends as gpbsClear. The line stays solid until
  // the last row picks rbNoLine.
  const TCase cases[] = {
    {"every stop removed", [](TCustomize& A) { A.GradientFillStops().SetGradientPoints({}); }, gpbsClear, gpbsSolid},
    {"texture without an image", [](TCustomize& A) { A.rbTextureFill->setChecked(true); }, gpbsClear, gpbsSolid},
    {"a solid colour chosen", [](TCustomize& A) {
       A.rbSolidFill->setChecked(true);
       // Replaced before the click, so the button gets its colour from here instead of waiting for
       // a real colour dialog; returning true stands for accepting it.
       TCustomize::ChooseColor() = [](QWidget*, ThxAlphaColor& AColor) { AColor = 0x7F123456; return true; };
       Click(A.btnSolidFillColor);
       A.rbNoLine->setChecked(true);
     }, gpbsSolid, gpbsClear},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_TRUE(Open(shape, ccpFill, [&](TCustomize& AForm) {
      c.Work(AForm);
      Click(AForm.btnOK);
    }));
    EXPECT_EQ(brush.Style(), c.Fill);
    EXPECT_EQ(shape->Shape().Pen().Brush().Style(), c.Line);
  }
  EXPECT_EQ(brush.Color(), ThxAlphaColor(0x7F123456));
}

// The Decisions: Cancel leaves the object as it was, the aspect lock included; a comment keeps its
// outline's kind.
TEST_F(CustomizeObject, NothingChangesBeforeOkAndACommentKeepsItsOutline)
{
  ThxSpreadSheetPictureContainer* picture = AddPicture();
  const QByteArray before = Bytes();
  EXPECT_FALSE(Open(picture, 0, [](TCustomize& AForm) {
    // AddPicture left the lock off, so this click turns it on, and Cancel has to drop that too.
    Click(AForm.cbLockAspectRatio);
    Type(AForm.seHeight, 20);
    Click(AForm.btnCancel);
  }));
  EXPECT_FALSE(picture->KeepAspectUsingCornerHandles());
  EXPECT_TRUE(edittest::SameBytes(Bytes(), before));
  EXPECT_EQ(History().UndoActionCount(), 0);

  ThxSpreadSheetCommentContainer* comment = Sheet().Containers().AddCommentContainer(Sheet().CreateCell(1, 1));
  comment->TextBox().SetTextAsString(QStringLiteral("note"));
  // The outline is hidden before the dialog opens. With rbNoLine not offered for a comment, OK has
  // to leave the style alone rather than write a solid line over it.
  comment->Shape().Pen().Brush().SetStyle(gpbsClear);
  EXPECT_TRUE(Open(comment, -1, [](TCustomize& AForm) {
    EXPECT_EQ(AForm.ActivePage(), ccpText);
    EXPECT_FALSE(AForm.seRotation->isVisibleTo(&AForm));
    EXPECT_FALSE(AForm.rbNoLine->isVisibleTo(&AForm));
    EXPECT_FALSE(AForm.GradientFillStops().GradientPoints().empty());
    EXPECT_EQ(AForm.meText->toPlainText(), QStringLiteral("note"));
    AForm.meText->setPlainText(QStringLiteral("new note"));
    Click(AForm.btnOK);
  }));
  EXPECT_EQ(comment->TextBox().TextAsString(), QStringLiteral("new note"));
  EXPECT_EQ(comment->Shape().Pen().Brush().Style(), gpbsClear);
  // One undo step gives the old text back.
  History().Undo();
  EXPECT_EQ(comment->TextBox().TextAsString(), QStringLiteral("note"));
}

// A texture is saved with the extension of its format, and the overwrite question is asked about
// the file that is really written.
TEST_F(CustomizeObject, TheTextureIsSavedUnderItsOwnExtension)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString other = dir.filePath(QStringLiteral("texture.bmp"));
  const QString written = dir.filePath(QStringLiteral("texture.png"));
  QFile guard(other);
  ASSERT_TRUE(guard.open(QIODevice::WriteOnly));
  // Known contents under the chosen name: if the dialog wrote to texture.bmp, the comparison at
  // the end would find other bytes.
  guard.write("not ours");
  guard.close();
  QStringList asked;
  // The pick is texture.bmp whatever name the dialog proposes. The lambda refers to a local of
  // this test, so it must not outlive the fixture.
  TCustomize::ChooseSaveFileName() = [&](QWidget*, const QString&, const QString&) { return other; };
  TCustomize::ConfirmOverwrite() = [&](QWidget*, const QString& AName) {
    asked << AName;
    return true;
  };
  ThxSpreadSheetShapeContainer* shape = AddShape();
  QImage texture(8, 8, QImage::Format_ARGB32);
  texture.fill(Qt::blue);
  shape->Shape().Brush().SetTexture(texture);
  shape->Shape().Brush().SetStyle(gpbsTexture);
  EXPECT_FALSE(Open(shape, ccpFill, [](TCustomize& AForm) {
    EXPECT_TRUE(AForm.btnTextureFillSave->isEnabled());
    // The file is written at this click, so cancelling the dialog afterwards does not take it
    // back.
    Click(AForm.btnTextureFillSave);
    Click(AForm.btnCancel);
  }));
  EXPECT_TRUE(asked.isEmpty());  // texture.png did not exist: nothing to ask
  EXPECT_TRUE(QFile::exists(written));
  EXPECT_EQ(QImageReader(written).format(), QByteArray("png"));
  QFile kept(other);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("not ours"));
}

TEST_F(CustomizeObject, InsertCommentShowsEveryTabAndItsTitleWhole)
{
  // The dialog a new comment opens (Insert Comment), and the one of a picture.
  Sheet().Selection().SelectCell(1, 1);
  // Guards against the dialog not opening: the script, with its expectations, would then never run
  // and the test would pass empty.
  bool shown = false;
  Answer<TCustomize>([&shown](TCustomize& AForm) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&AForm));
    shown = true;
    EXPECT_EQ(AForm.windowTitle(), QStringLiteral("Customize Object"));
    QTabBar* tabs = AForm.pcMain->tabBar();
    int visible = 0;
    for (int i = 0; i < tabs->count(); ++i) visible += tabs->isTabVisible(i) ? 1 : 0;
    EXPECT_GE(visible, 5);
    // Every tab in the bar, so no scroll arrows; the title's text fits the dialog's width.
    EXPECT_LE(tabs->sizeHint().width(), tabs->width());
    // A suffix is added to the title before measuring, so the width has to leave room for more
    // than the title alone.
    EXPECT_LE(QFontMetrics(AForm.font()).horizontalAdvance(AForm.windowTitle() + QStringLiteral(" \u2014 HX5 Preview")), AForm.width());
    Click(AForm.btnCancel);
  });
  // Cell B2 has no comment yet, so this opens the dialog for a new one and returns after the
  // script's Cancel.
  Sheet().EditComment();
  EXPECT_TRUE(shown);
}
