/*
 * Exercises the editable cell style, which holds a shared handle from the pool its owner supplies.
 * An edit to the style or to its font, brush, border or format part ends by taking the pool's
 * handle for the new values, so equal styles end up with one handle and unused ones leave the
 * pool. The owner is told before and after an edit, and TOwner can log those calls so that their
 * order can be compared. The last tests use a font without a cell style, and the display style
 * with its data bar stream.
 */
#include "spreadsheet/foundation/spreadsheet_cell_style.h"
#include "spreadsheet/foundation/spreadsheet_predefined_formats.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_number_format.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include "platform/core/streams.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An owner that writes down what it is told.
class TOwner : public IhxSpreadSheetCellStyleOwner {
public:
  // The pool is held by reference and must outlive the owner. Without a log the notifications are
  // accepted silently.
  explicit TOwner(ThxSpreadSheetCellStyles& AStyles, std::vector<std::string>* ALog = nullptr) : FStyles(AStyles), FLog(ALog) {}

  ThxSpreadSheetFormatSettings* GetFormatSettings() override { return &FSettings; }
  void StyleChanged() override { Log("Changed"); }
  void StyleChanging() override { Log("Changing"); }
  void ProcessStyleChanges(ThxSpreadSheetCellStyleHandle* APrev, ThxSpreadSheetCellStyleHandle* ANew) override
  {
    Log("Process");
    // These are plain pointers that hold no reference, so they are meant for comparing handles
    // known to be alive, not for later use.
    LastPrev = APrev;
    LastNew = ANew;
  }
  ThxSpreadSheetCellStyles* GetCellStyles() override { return &FStyles; }

  ThxSpreadSheetCellStyleHandle* LastPrev = nullptr;
  ThxSpreadSheetCellStyleHandle* LastNew = nullptr;

private:
  void Log(const char* AText) { if (FLog) FLog->push_back(AText); }

  ThxSpreadSheetCellStyles& FStyles;
  std::vector<std::string>* FLog;
  ThxSpreadSheetFormatSettings FSettings;
};

using Log = std::vector<std::string>;

class CellStyleFacade : public ::testing::Test {
protected:
  // The order of the members matters: both owners refer to the pool and one to the log, so these
  // are built first and destroyed last. Since the owners share the pool, styles made with either
  // can share handles.
  ThxSpreadSheetCellStyles FStyles;
  Log FLog;
  TOwner FOwner{FStyles, &FLog};
  TOwner FQuietOwner{FStyles};
};

}  // namespace

TEST_F(CellStyleFacade, StartsAtTheDefaultStyleWithoutNotification)
{
  ThxSpreadSheetCellStyle style(&FOwner);
  EXPECT_EQ(style.Handle(), FStyles.DefaultStyle());
  EXPECT_TRUE(style.IsDefault());
  EXPECT_TRUE(FLog.empty());
  EXPECT_EQ(FStyles.DefaultStyle()->RefCount(), 2);  // the pool's and the style's
}

TEST_F(CellStyleFacade, NotificationOrderOfAnEdit)
{
  ThxSpreadSheetCellStyle style(&FOwner);
  style.SetWordWrap(true);
  // One setter call is a whole edit. The first Changing belongs to its start and the second to its
  // end, as the explicit edit below shows; Process comes after Changed, with the old and the new
  // handle.
  EXPECT_EQ(FLog, (Log{"Changing", "Changing", "Changed", "Process"}));
  EXPECT_EQ(FOwner.LastPrev, FStyles.DefaultStyle());
  EXPECT_EQ(FOwner.LastNew, style.Handle());
  EXPECT_EQ(style.Handle()->Pool(), &FStyles);
  EXPECT_TRUE(style.WordWrap());

  // An edit that ends where it started.
  FLog.clear();
  ThxSpreadSheetCellStyleHandle* before = style.Handle();
  style.BeginUpdate();
  style.Font().SetStyle({fsBold});
  style.BeginUpdate();  // nested: one edit
  // Bold goes on and off again inside one edit, so the values at its end are those of the default
  // style and the same handle is found again.
  style.Font().SetStyle({});
  style.EndUpdate();
  // The inner EndUpdate reports nothing; only the outermost one closes the edit.
  EXPECT_EQ(FLog, (Log{"Changing"}));
  style.EndUpdate();
  EXPECT_EQ(style.Handle(), before);
  EXPECT_EQ(FLog, (Log{"Changing", "Changing", "Changed"}));  // no ProcessStyleChanges
}

TEST_F(CellStyleFacade, ValuesAlreadyThereChangeNothing)
{
  ThxSpreadSheetCellStyle style(&FOwner);
  style.Font().SetColor(style.Font().Color());
  // Every setter here gets the value the default style already has. Such a call must stop before
  // any notification, which is why the log is expected to be empty and not merely free of Process.
  style.Font().SetName(QStringLiteral("Calibri"));
  style.Brush().SetStyle(sscfsSolid);
  style.SetAlignVert(ssavBottom);
  style.SetLocked(true);
  style.Borders(bTop).SetStyle(sscbsDefault);
  // The case of the code does not count: in capitals it still stands for the default format.
  style.DataFormat().SetFormatCode(QStringLiteral("GENERAL"));
  style.SetIsDefault(false);  // does nothing either
  EXPECT_TRUE(FLog.empty());
  EXPECT_TRUE(style.IsDefault());
}

TEST_F(CellStyleFacade, SeparateEditsShareHandles)
{
  ThxSpreadSheetCellStyle a(&FQuietOwner), b(&FQuietOwner);
  for (ThxSpreadSheetCellStyle* style : {&a, &b}) {
    // Grouping the four font changes makes them one edit, with one new style at its end instead of
    // one after each setter.
    style->BeginUpdate();
    style->Font().SetName(QStringLiteral("Arial"));
    style->Font().SetSize(10);
    style->Font().SetColor(0x0000FF);
    style->Font().SetStyle({fsBold});
    style->EndUpdate();
  }
  EXPECT_EQ(a.Handle(), b.Handle());
  EXPECT_EQ(a.Font().Handle(), b.Font().Handle());
  // 10 points at 96 pixels per inch are 10 * 96 / 72 = 13.3 pixels, rounded to 13; the minus sign
  // marks a character height.
  EXPECT_EQ(a.Font().Height(), -13);
  // The default style is not part of this count: two styles with one shared handle give 1, and
  // once both are back at the default it is 0.
  EXPECT_EQ(FStyles.ItemCount(), 1);

  const int fonts = FStyles.Fonts().ItemCount();
  // A plain pointer without a reference, valid only while one of the two styles still uses the
  // font.
  ThxSpreadSheetFontHandle* arial = a.Font().Handle();
  EXPECT_EQ(arial->RefCount(), 1);  // held by the one shared style handle
  a.Font().Assign(*FStyles.Fonts().DefaultFont());
  EXPECT_TRUE(a.IsDefault());  // the default font brings the default style back
  // The count stays the same because the other style still holds the style handle, and through it
  // the Arial font.
  EXPECT_EQ(FStyles.Fonts().ItemCount(), fonts);
  b.SetIsDefault(true);
  // The last user lets go of the style handle, which leaves the pool and releases its font in
  // turn.
  EXPECT_EQ(FStyles.ItemCount(), 0);
  EXPECT_EQ(FStyles.Fonts().ItemCount(), fonts - 1);  // the Arial handle is gone
}

TEST_F(CellStyleFacade, BorderStyleOnTheDefaultStyle)
{
  ThxSpreadSheetCellStyle style(&FQuietOwner);
  style.Borders(bLeft).SetStyle(sscbsThin);
  const ThxSpreadSheetBordersHandle& borders = *style.Handle()->Borders();
  EXPECT_EQ(borders.BorderStyle(bLeft), sscbsThin);
  // Setting only the line style leaves the colour at its default and does not turn on the auto
  // flag.
  EXPECT_EQ(borders.BorderColor(bLeft), clDefault);
  EXPECT_FALSE(borders.BorderIsAuto(bLeft));
  EXPECT_EQ(borders.Pool(), &FStyles.Borders());
  style.Borders(bLeft).Reset();
  // With its only changed side reset, the borders equal the default ones again, and so does the
  // whole style.
  EXPECT_TRUE(style.IsDefault());
}

TEST_F(CellStyleFacade, BorderAssignClearsTheAutoFlagOfItsSide)
{
  auto autoBorders = FStyles.Borders().CreateBorders();
  // The flags are set before the borders go into the pool, because an interned handle may be
  // shared by several styles.
  autoBorders->SetBorderIsAuto(bTop, true);
  autoBorders->SetBorderIsAuto(bRight, true);
  const auto interned = FStyles.Borders().AddBorders(std::move(autoBorders));
  auto handle = FStyles.CreateStyle(nullptr, nullptr, interned.Get());
  const auto styleHandle = FStyles.AddStyle(std::move(handle));
  ThxSpreadSheetCellStyle style(&FQuietOwner, styleHandle.Get());
  style.Borders(bTop).SetColor(0x00FF00);
  EXPECT_FALSE(style.Handle()->Borders()->BorderIsAuto(bTop));
  // The edit goes through a copy of all four sides, so the flag of the untouched right side has to
  // survive.
  EXPECT_TRUE(style.Handle()->Borders()->BorderIsAuto(bRight));
}

TEST_F(CellStyleFacade, DataFormatCodesAndIds)
{
  ThxSpreadSheetCellStyle style(&FQuietOwner);
  const ThxSpreadSheetPredefinedFormats& builtIn = FStyles.Formats().PredefinedFormats();
  style.DataFormat().SetFormatCode(QStringLiteral("h:mm"));
  // A code that matches a built-in format resolves to that format's handle and ID; one that
  // matches none, like the next, becomes a custom format with ID -1.
  EXPECT_EQ(style.DataFormat().Handle(), builtIn.GetFormatHandleByID(20));
  EXPECT_EQ(style.DataFormat().FormatCodeID(), 20);

  style.DataFormat().SetFormatCode(QStringLiteral("hh:mm:ss"));
  EXPECT_EQ(style.DataFormat().FormatCodeID(), -1);
  EXPECT_TRUE(FStyles.Formats().IsCustom(style.DataFormat().Handle()));

  // The other direction: a built-in ID brings its own code along.
  style.DataFormat().SetFormatCodeID(10);
  EXPECT_EQ(style.DataFormat().FormatCode(), QStringLiteral("0.00%"));
  ThxSpreadSheetNumberFormatResult result;
  style.DataFormat().Format(Variant(0.125), cdtFloat, result);
  EXPECT_EQ(result.Text, QStringLiteral("12.50%"));
  try {
    style.DataFormat().SetFormatCodeID(99);
    FAIL() << "no error";
  } catch (const EhxSpreadSheetError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("The \"99\" format code ID is invalid"));
  }
  // The rejected ID must leave the style as it was, still at format 10 from above.
  EXPECT_EQ(style.DataFormat().FormatCodeID(), 10);
}

TEST_F(CellStyleFacade, AssignAndMerge)
{
  ThxSpreadSheetCellStyle column(&FQuietOwner), row(&FQuietOwner), cell(&FQuietOwner);
  column.BeginUpdate();
  column.Brush().SetBackgroundColor(0x0000FF);
  column.Borders(bLeft).SetStyle(sscbsThick);
  column.Borders(bRight).SetStyle(sscbsDashed);
  column.Borders(bTop).SetStyle(sscbsDouble);
  column.EndUpdate();

  cell.Merge(column, row);  // the row style is the default: the column style counts
  EXPECT_EQ(cell.Brush().BackgroundColor(), 0x0000FF);
  EXPECT_EQ(cell.Borders(bLeft).Style(), sscbsThick);
  EXPECT_EQ(cell.Borders(bRight).Style(), sscbsDashed);
  // Only the left and right borders come from the column. Its double top border is left out even
  // though the rest of the column style is used.
  EXPECT_EQ(cell.Borders(bTop).Style(), sscbsDefault);  // the row's top border
  EXPECT_EQ(cell.Borders(bBottom).Style(), sscbsDefault);

  row.Borders(bBottom).SetStyle(sscbsHair);
  row.SetAlignHorz(ssahRight);
  cell.Merge(column, row);  // the row style is copied, with the column's side borders
  EXPECT_EQ(cell.AlignHorz(), ssahRight);
  // The merge replaces what the cell had: the background from the first merge is gone, because the
  // row's own brush is the default one.
  EXPECT_EQ(cell.Brush().BackgroundColor(), clDefault);
  EXPECT_EQ(cell.Borders(bBottom).Style(), sscbsHair);
  EXPECT_EQ(cell.Borders(bLeft).Style(), sscbsThick);

  ThxSpreadSheetCellStyle copy(&FQuietOwner);
  copy.Assign(column);
  // Assigning within one pool takes over the handle itself, so no new style is made.
  EXPECT_EQ(copy.Handle(), column.Handle());

  // Two styles sharing a handle: the cell takes it as it is.
  ThxSpreadSheetCellStyle other(&FQuietOwner, column.Handle());
  cell.Merge(column, other);
  EXPECT_EQ(cell.Handle(), column.Handle());
}

TEST_F(CellStyleFacade, MergeHelperPushesOnlyTheDifferences)
{
  ThxSpreadSheetCellStyle rowBefore(&FQuietOwner), rowAfter(&FQuietOwner), cell(&FQuietOwner);
  rowAfter.BeginUpdate();
  rowAfter.Brush().SetBackgroundColor(0x00FFFF);
  rowAfter.Font().SetStyle({fsBold});
  rowAfter.SetHidden(true);
  rowAfter.Borders(bBottom).SetStyle(sscbsMedium);
  rowAfter.EndUpdate();

  cell.BeginUpdate();
  // The cell gets settings of its own first, one that overlaps with the row's change (the font
  // style) and one that does not (the alignment).
  cell.Font().SetStyle({fsItalic});
  cell.SetAlignHorz(ssahCenter);
  cell.EndUpdate();

  const ThxSpreadSheetCellStyleMergeHelper helper(rowBefore.Handle(), rowAfter.Handle());
  EXPECT_TRUE(helper.IsUpdateBestFitNeeded());
  helper.ProcessCellStyle(cell);
  // Only bold was added to the row, so it joins the cell's italic instead of replacing it.
  EXPECT_EQ(cell.Font().Style(), (TFontStyles{fsBold, fsItalic}));
  EXPECT_EQ(cell.Brush().BackgroundColor(), 0x00FFFF);
  EXPECT_EQ(cell.AlignHorz(), ssahCenter);
  EXPECT_TRUE(cell.Hidden());
  // The states work the same way: hidden is added, and locked, which did not change in the row,
  // stays.
  EXPECT_TRUE(cell.Locked());
  EXPECT_EQ(cell.Borders(bBottom).Style(), sscbsMedium);

  ThxSpreadSheetCellStyle brushOnly(&FQuietOwner);
  brushOnly.Brush().SetStyle(sscfsGray25);
  // A change of the fill alone does not call for a new best fit, unlike the row change above with
  // its bold font.
  EXPECT_FALSE(ThxSpreadSheetCellStyleMergeHelper(rowBefore.Handle(), brushOnly.Handle()).IsUpdateBestFitNeeded());
}

TEST_F(CellStyleFacade, RotationAndScriptSurviveEdits)
{
  auto font = FStyles.Fonts().CreateFont();
  font->SetScript(fsSubscript);
  // The reference returned by AddFont ends with this statement; the font lives on because the new
  // style handle holds it.
  auto handle = FStyles.CreateStyle(FStyles.Fonts().AddFont(std::move(font)).Get());
  handle->SetRotation(30);
  const auto interned = FStyles.AddStyle(std::move(handle));
  ThxSpreadSheetCellStyle style(&FQuietOwner, interned.Get());
  // Each edit builds its new handle from the old one. Script and rotation are not touched by these
  // setters and would be lost if they were not copied along.
  style.Font().SetSize(14);
  style.SetAlignHorzIndent(300);
  EXPECT_EQ(style.Handle()->Rotation(), 30);
  EXPECT_EQ(style.Font().Handle()->Script(), fsSubscript);
  EXPECT_EQ(style.AlignHorzIndent(), 250);
}

TEST_F(CellStyleFacade, StandAloneFontHoldsItsHandle)
{
  ThxSpreadSheetFont font(&FStyles.Fonts());
  int changes = 0;
  font.OnChange = [&](ThxSpreadSheetFont*) { ++changes; };
  EXPECT_TRUE(font.IsDefault());
  font.SetHeight(-20);
  // 20 pixels at 96 per inch are 20 * 72 / 96 = 15 points.
  EXPECT_EQ(font.Size(), 15);
  EXPECT_EQ(changes, 1);
  // No cell style is involved here, so the font object is the only holder of its handle.
  EXPECT_EQ(font.Handle()->RefCount(), 1);
  ThxCanvasFont target;
  target.PixelsPerInch = 144;
  font.AssignToFont(target);
  // The target's own resolution is overwritten along with the rest, so size and resolution fit
  // together afterwards.
  EXPECT_EQ(target.PixelsPerInch, 96);
  EXPECT_EQ(target.Size, 15);
  EXPECT_EQ(target.Name, QStringLiteral("Calibri"));
  EXPECT_EQ(target.Color, clDefault);

  ThxCanvasFont courier;
  courier.Name = QStringLiteral("Courier New");
  // The resolution has to be set before the height, which is converted with it; at 96 the same 20
  // pixels would be 15 points.
  courier.PixelsPerInch = 120;
  courier.SetHeight(-20);  // 20 pixels at 120 pixels per inch: 12 points
  courier.Style = {fsItalic};
  courier.Color = 0x0000FF;
  font.Assign(courier);
  EXPECT_EQ(font.Name(), QStringLiteral("Courier New"));
  EXPECT_EQ(font.Size(), 12);
  EXPECT_EQ(font.Style(), TFontStyles{fsItalic});
  EXPECT_EQ(font.Color(), 0x0000FF);
  // Taking over name, size, style and colour together counts as a single change.
  EXPECT_EQ(changes, 2);
}

TEST(CellDisplayStyle, ResetAndDataBarStream)
{
  ThxSpreadSheetCellStyles styles;
  TOwner owner(styles);
  ThxSpreadSheetCellDisplayStyle display(&owner);
  EXPECT_EQ(display.IconIndex(), -1);
  EXPECT_TRUE(display.ShowCellValue());
  EXPECT_TRUE(display.DataBar().IsEmpty());

  ThxSpreadSheetCellDataBar& bar = display.DataBar();
  bar.AxisColor = 0x010203;
  bar.AxisPosition = 0.25f;
  bar.Border = 5;
  bar.Color1 = 0x00FF00;
  bar.Color2 = clNone;
  bar.Position = 0.75f;
  hxMemoryStream stream;
  hxStreamWriter writer(stream);
  bar.SaveToStream(writer);
  // Version 1, then the colours tagged as integers and the positions as singles.
  EXPECT_EQ(stream.Data().left(2).toHex(' '), QByteArray("02 01"));
  // A tag byte, then the axis colour 0x010203 with its low byte first.
  EXPECT_EQ(stream.Data().mid(2, 5).toHex(' '), QByteArray("04 03 02 01 00"));
  // The axis position 0.25 as a single is 0x3E800000, again stored low byte first after its tag.
  EXPECT_EQ(stream.Data().mid(7, 5).toHex(' '), QByteArray("0f 00 00 80 3e"));

  ThxSpreadSheetCellDataBar loaded;
  hxMemoryStream in(stream.Data());
  hxStreamReader reader(in);
  loaded.LoadFromStream(reader);
  EXPECT_EQ(in.Position(), in.Size());
  EXPECT_EQ(loaded.AxisColor, 0x010203);
  EXPECT_EQ(loaded.AxisPosition, 0.25f);
  EXPECT_EQ(loaded.Border, 5);
  EXPECT_EQ(loaded.Color1, 0x00FF00);
  // clNone passes through the stream like any other colour value.
  EXPECT_EQ(loaded.Color2, clNone);
  EXPECT_EQ(loaded.Position, 0.75f);

  // A version below 1 ends the reading.
  hxMemoryStream old(QByteArray::fromHex("0200"));
  hxStreamReader oldReader(old);
  ThxSpreadSheetCellDataBar untouched;
  // The stream holds nothing but version 0, so the reader has to stop there and leave the fields
  // at their initial values.
  untouched.LoadFromStream(oldReader);
  EXPECT_TRUE(untouched.IsEmpty());

  display.SetIconIndex(3);
  display.SetShowCellValue(false);
  // The bar was filled at the start of the test and never cleared, so all three parts have
  // something to reset: icon, value display and data bar.
  display.Reset();
  EXPECT_EQ(display.IconIndex(), -1);
  EXPECT_TRUE(display.ShowCellValue());
  EXPECT_TRUE(display.DataBar().IsEmpty());
}
