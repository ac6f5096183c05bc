// A workbook with an enhanced-metafile picture opened in the window: the sheet shows the picture
// as the metafile's records draw it (its box and its caption), not an empty frame.
#include "app/spreadsheet_rl_form.h"
#include "tests/app/app_test_support.h"
#include "tests/printing/ps_test_support.h"

#include "printing/ps_emf_reader.h"
#include "printing/ps_emf_writer.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/view/spreadsheet_control_widget.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"

#include <QImage>
#include <QTest>

TEST(MetaFilePictures, AnOpenedWorkbookShowsItsMetaFilePictureOnTheSheet)
{
  ThxTemporaryHome home;
  ThxScriptedUserPrompts prompts;
  // A red box with a black caption, 200 x 100, over B2 and on.
  const QByteArray emf = hxTestCaptionedBoxMetaFile(QStringLiteral("Caption"));
  const QString book = home.Path() + QStringLiteral("/emf.xlsx");
  {
    std::unique_ptr<ThxCustomSpreadSheet> source = ThxCustomSpreadSheet::Create();
    ThxSpreadSheetTableView& sheet = *source->ActiveSheetAsTable();
    auto* picture = sheet.Containers().Add<ThxSpreadSheetPictureContainer>();
    picture->Picture().SetImageHandle(source->SharedImages().Add(emf, QStringLiteral("emf")).Get());
    picture->SetAnchorType(catAbsolute);
    picture->Calculator().UpdateAnchors(TRect(20, 10, 220, 110));
    source->SaveToFile(book);
  }
  TSpreadSheetRLForm window(CommandLine({book}));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(prompts.Errors.isEmpty()) << prompts.Errors.join(QLatin1Char('\n')).toStdString();
  const QImage shown = window.hxSpreadSheet1->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const TRect first = window.hxSpreadSheet1->ActiveViewInfo()->GetCellBounds(0, 0);
  const qreal ratio = shown.devicePixelRatio();
  auto at = [&](int X, int Y) { return shown.pixel(int((first.Left + X) * ratio), int((first.Top + Y) * ratio)); };
  // The box from (30, 20) to (210, 100) of the sheet is red inside, white outside.
  for (const QPoint p : {QPoint(35, 25), QPoint(205, 95), QPoint(120, 30)}) EXPECT_EQ(at(p.x(), p.y()), qRgb(255, 0, 0)) << p.x() << "," << p.y();
  for (const QPoint p : {QPoint(25, 25), QPoint(215, 60), QPoint(120, 105)}) EXPECT_NE(at(p.x(), p.y()), qRgb(255, 0, 0)) << p.x() << "," << p.y();
  // The caption's dark pixels on the box.
  int dark = 0;
  for (int y = 55; y < 85; ++y)
    for (int x = 40; x < 180; ++x) dark += qGray(at(x, y)) < 80;
  EXPECT_GT(dark, 20);
}
