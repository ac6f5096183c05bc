/*
 * Checks the style handles below the editable cell style: the exact bytes they stream at a given
 * version, their defaults, equality, clamping and cached objects. Save and Load run a handle
 * through a memory stream, and the version passed to writer and reader decides which fields are
 * present. Most tests build handles directly, without a pool; the font and image tests also add to
 * a pool, to see what is cloned or shared.
 */
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"

#include "platform/core/streams.h"
#include "spreadsheet/foundation/spreadsheet_number_format.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The version given to the writer selects the layout, so the same handle can give byte arrays of
// different lengths.
QByteArray Save(const auto& AHandle, quint32 AVersion)
{
  hxMemoryStream stream;
  hxStreamWriter writer(stream, AVersion);
  AHandle.SaveToStream(writer);
  return stream.Data();
}

template <class T>
std::unique_ptr<T> Load(const QByteArray& AData, quint32 AVersion)
{
  hxMemoryStream stream(AData);
  hxStreamReader reader(stream, AVersion);
  auto handle = std::make_unique<T>();
  handle->LoadFromStream(reader);
  // All bytes must be used up. A reader that expects fewer fields than were written would
  // otherwise go unnoticed, since the handle itself could still look right.
  EXPECT_EQ(stream.Position(), stream.Size());
  return handle;
}

}  // namespace

TEST(StyleHandles, FontStreamLayoutAndScriptVersionGate)
{
  ThxSpreadSheetFontHandle font;
  font.Initialize(QStringLiteral("Ab"), 1, {fsBold, fsStrikeOut}, fpFixed, 10, 0x0000FF);
  font.SetScript(fsSuperscript);
  const QByteArray bytes = Save(font, 16);
  // In order: charset 1, colour 0x0000FF with its low byte first, size 10, length 2, "Ab" in
  // UTF-16, pitch 2, style 09 (bits 0 and 3 for bold and strike-out) and, last, the script byte.
  EXPECT_EQ(bytes.toHex(' '), QByteArray("01 ff 00 00 00 0a 00 00 00 02 00 00 00 41 00 62 00 02 09 01"));

  // Font data written at version 16 reads completely at 10, because the layout is the same for
  // both; only below 10 does it get shorter.
  const auto v10 = Load<ThxSpreadSheetFontHandle>(bytes, 10);
  EXPECT_TRUE(v10->IsEqual(font));
  EXPECT_EQ(v10->Script(), fsSuperscript);

  // Before version 10 there is no script byte to read.
  const auto v9 = Load<ThxSpreadSheetFontHandle>(bytes.left(bytes.size() - 1), 9);
  // A missing script byte leaves the script at fsNone, while the fields before it are read as
  // usual.
  EXPECT_EQ(v9->Script(), fsNone);
  EXPECT_EQ(v9->Name(), QStringLiteral("Ab"));
  EXPECT_EQ(v9->Style(), (TFontStyles{fsBold, fsStrikeOut}));
}

TEST(StyleHandles, BordersAutoFlagsOnlyFromVersion16)
{
  ThxSpreadSheetBordersHandle borders;
  borders.SetBorderStyle(bTop, sscbsThin);
  borders.SetBorderColor(bTop, 0x123456);
  borders.SetBorderIsAuto(bLeft, true);

  const QByteArray v15 = Save(borders, 15);
  const QByteArray v16 = Save(borders, 16);
  // Each of the four sides takes four bytes of colour and one of style; version 16 adds one byte
  // for the auto flag, so 20 bytes become 24.
  EXPECT_EQ(v15.size(), 4 * 5);
  EXPECT_EQ(v16.size(), 4 * 6);
  // Left side: colour, style, then the auto flag only at 16.
  EXPECT_EQ(v15.left(5).toHex(' '), QByteArray("00 00 00 20 00"));
  EXPECT_EQ(v16.left(6).toHex(' '), QByteArray("00 00 00 20 00 01"));
  // The second side written is the top one: colour 0x123456 with its low byte first, the style
  // byte, then a clear auto flag.
  EXPECT_EQ(v16.mid(6, 6).toHex(' '), QByteArray("56 34 12 00 06 00"));

  EXPECT_TRUE(Load<ThxSpreadSheetBordersHandle>(v16, 16)->IsEqual(borders));
  const auto fromV15 = Load<ThxSpreadSheetBordersHandle>(v15, 15);
  // Saving at version 15 loses the flag that was set on the left side, and reading it back gives
  // false.
  EXPECT_FALSE(fromV15->BorderIsAuto(bLeft));
  EXPECT_EQ(fromV15->BorderStyle(bTop), sscbsThin);
  EXPECT_EQ(fromV15->BorderColor(bTop), 0x123456);
}

TEST(StyleHandles, BrushAndFormatStreamLayouts)
{
  ThxSpreadSheetBrushHandle brush;
  brush.SetBackgroundColor(0x01);
  brush.SetForegroundColor(0x02);
  brush.SetStyle(sscfsGray50);
  // Background colour, foreground colour, then one byte for the fill style.
  EXPECT_EQ(Save(brush, 16).toHex(' '), QByteArray("01 00 00 00 02 00 00 00 02"));
  EXPECT_TRUE(Load<ThxSpreadSheetBrushHandle>(Save(brush, 16), 16)->IsEqual(brush));

  const ThxSpreadSheetFormatHandle format(QStringLiteral("0%"), 9);
  // The code is stored as a character count and UTF-16 text, followed by its ID as four bytes: 2,
  // "0%", 9.
  EXPECT_EQ(Save(format, 16).toHex(' '), QByteArray("02 00 00 00 30 00 25 00 09 00 00 00"));
  const auto loaded = Load<ThxSpreadSheetFormatHandle>(Save(format, 16), 16);
  EXPECT_EQ(loaded->FormatCode(), QStringLiteral("0%"));
  EXPECT_EQ(loaded->FormatCodeID(), 9);
}

TEST(StyleHandles, DefaultsOfNewHandles)
{
  const ThxSpreadSheetBrushHandle brush;
  EXPECT_EQ(brush.BackgroundColor(), clDefault);
  EXPECT_EQ(brush.ForegroundColor(), clDefault);
  EXPECT_EQ(brush.Style(), sscfsSolid);
  const ThxSpreadSheetBordersHandle borders;
  for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
    EXPECT_EQ(borders.BorderColor(side), clDefault);
    EXPECT_EQ(borders.BorderStyle(side), sscbsDefault);
    EXPECT_FALSE(borders.BorderIsAuto(side));
  }
  const ThxSpreadSheetCellStyleHandle style;
  EXPECT_EQ(style.AlignVert(), ssavBottom);
  EXPECT_EQ(style.States(), ThxSpreadSheetCellStates{csLocked});
  EXPECT_EQ(style.AlignHorz(), ssahGeneral);
  EXPECT_EQ(style.Rotation(), 0);
}

TEST(StyleHandles, IndentIsClampedTo0Through250)
{
  ThxSpreadSheetCellStyleHandle style;
  // One value beyond each end, the upper limit itself and one in between: 300 is stored as 250 and
  // -5 as 0, without an error.
  const std::pair<int, int> cases[] = {{300, 250}, {-5, 0}, {250, 250}, {17, 17}};
  for (auto [value, stored] : cases) {
    style.SetAlignHorzIndent(value);
    EXPECT_EQ(style.AlignHorzIndent(), stored) << value;
  }
}

TEST(StyleHandles, FontEqualityIsExactAndKeepsScriptThroughCopies)
{
  ThxSpreadSheetFontHandle a, b;
  a.Initialize(QStringLiteral("Arial"), 1, {}, fpDefault, 10, 0);
  b.Initialize(QStringLiteral("arial"), 1, {}, fpDefault, 10, 0);
  EXPECT_FALSE(a.IsEqual(b));  // names differing in case are different fonts

  // Initialize takes no script, so it is set separately, and each way of copying has to carry it
  // over: Clone, Assign and AddClone.
  a.SetScript(fsSuperscript);
  EXPECT_EQ(a.Clone()->Script(), fsSuperscript);
  b.Assign(a);
  EXPECT_EQ(b.Script(), fsSuperscript);
  EXPECT_TRUE(b.IsEqual(a));

  ThxSpreadSheetFonts other;
  const Ref<ThxSpreadSheetFontHandle> clone = other.AddClone(&a);
  EXPECT_EQ(clone->Script(), fsSuperscript);
  // The clone belongs to the pool that made it, although the source font was built outside any
  // pool. A null source gives null.
  EXPECT_EQ(clone->Pool(), &other);
  EXPECT_EQ(other.AddClone(nullptr), nullptr);
}

TEST(StyleHandles, NegativeFontSizeIsCellHeight)
{
  ThxSpreadSheetFontHandle font;
  font.Initialize(QStringLiteral("Calibri"), 1, {}, fpDefault, -20, 0);
  // The character height is the cell height without the internal leading.
  EXPECT_GT(font.Size(), 0);
  EXPECT_LT(font.Size(), 20);
}

TEST(StyleHandles, DefaultPaletteIndex)
{
  // The result counts from zero, while the numbers in the trailing comments start at 8, so index
  // 55 is colour 63. A colour outside the palette gives -1.
  EXPECT_EQ(hxSpreadSheetDefaultPaletteIndexOf(0x000000), 0);  // 8 black
  EXPECT_EQ(hxSpreadSheetDefaultPaletteIndexOf(0xFFFFFF), 1);  // 9 white
  EXPECT_EQ(hxSpreadSheetDefaultPaletteIndexOf(0x0000FF), 2);  // 10 red
  EXPECT_EQ(hxSpreadSheetDefaultPaletteIndexOf(0x333333), 55); // 63
  EXPECT_EQ(hxSpreadSheetDefaultPaletteIndexOf(0x123456), -1);
}

TEST(StyleHandles, SharedImagesInternByPixels)
{
  ThxSpreadSheetSharedImages images;
  QImage red(4, 3, QImage::Format_ARGB32);
  red.fill(Qt::red);
  QImage blue = red.copy();
  blue.fill(Qt::blue);
  const auto a = images.Add(red);
  // The copy has its own pixel buffer, so finding the first image again must rest on comparing
  // contents.
  const auto b = images.Add(red.copy());
  const auto c = images.Add(blue);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(images.ItemCount(), 2);

  hxMemoryStream garbage(QByteArray("not a picture"));
  // Data that is no picture, or a file that is not there, still gives a handle, but one whose
  // image is null. Callers have to test the image, not the handle.
  const auto empty = images.Add(garbage);
  EXPECT_TRUE(empty->Image().isNull());
  EXPECT_TRUE(images.Add(QStringLiteral("/nonexistent/picture.png"))->Image().isNull());
}

TEST(StyleHandles, FormatterIsMadeOnFirstUseAndDroppedWithTheCode)
{
  ThxSpreadSheetFormatHandle format(QStringLiteral("0.00%"), 10);
  EXPECT_FALSE(format.HasFormatter());
  ThxSpreadSheetNumberFormatResult result;
  const ThxSpreadSheetCustomFormatSettings settings;
  format.Format(Variant(0.5), cdtFloat, result, settings);
  EXPECT_EQ(result.Text, QStringLiteral("50.00%"));
  EXPECT_TRUE(format.HasFormatter());
  EXPECT_FALSE(format.IsDateTime());

  format.SetFormatCode(QStringLiteral("h:mm"));
  // A formatter belongs to the code it was made for. Keeping it after the change would format
  // times with the percent code.
  EXPECT_FALSE(format.HasFormatter());
  EXPECT_TRUE(format.IsDateTime());
  EXPECT_TRUE(format.IsTime());
  EXPECT_TRUE(ThxSpreadSheetFormatHandle(QStringLiteral("@")).IsText());
}

TEST(StyleHandles, ConcurrentFirstUsesShareOneFormatter)
{
  const ThxSpreadSheetFormatHandle format(QStringLiteral("#,##0.00"), 4);
  std::vector<const ThxSpreadSheetNumberFormat*> seen(8, nullptr);
  std::vector<std::thread> threads;
  // Each thread writes only its own element, and the vector keeps its size while they run, so the
  // results need no lock; i is captured by value because the loop goes on changing it. The
  // pointers are compared only after all joins.
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] { seen[i] = &format.Formatter(); });
  for (auto& thread : threads) thread.join();
  for (const auto* formatter : seen) EXPECT_EQ(formatter, seen.front());
}

TEST(StyleHandles, FontObjectIsCachedUntilAChange)
{
  ThxSpreadSheetFontHandle font;
  font.Initialize(QStringLiteral("Arial"), 0, {fsItalic}, fpVariable, 12, 0x00FF00);
  const ThxCanvasFont& cached = font.GraphicObject();
  EXPECT_EQ(cached.Name, QStringLiteral("Arial"));
  EXPECT_EQ(cached.Size, 12);
  EXPECT_EQ(cached.Charset, 0);
  EXPECT_EQ(cached.Color, 0x00FF00);
  EXPECT_EQ(cached.Pitch, fpVariable);
  EXPECT_EQ(cached.Style, TFontStyles{fsItalic});
  EXPECT_EQ(cached.PixelsPerInch, 96);
  // A second call without a change in between must return the very same object, not just an equal
  // one.
  EXPECT_EQ(&font.GraphicObject(), &cached);
  font.SetSize(14);
  // The font object is requested again here, because a reference obtained before the change need
  // not stay valid.
  EXPECT_EQ(font.GraphicObject().Size, 14);
}
