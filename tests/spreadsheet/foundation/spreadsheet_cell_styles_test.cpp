/*
 * Checks how cell styles and their parts are interned in shared pools. A test fills a private
 * handle, offers it to a pool and compares the pointer that comes back, because equal contents
 * must give the same object. Reference counts decide how long a pooled handle lives: when the last
 * Ref goes, the handle leaves its pool. The default style stands apart, since lookups find it but
 * ItemCount leaves it out. Later tests carry styles into a second pool set, by cloning and through
 * a stream.
 */
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_predefined_formats.h"

#include "platform/core/streams.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A style handle that reports its destruction.
class TTrackedStyle : public ThxSpreadSheetCellStyleHandle {
public:
  // The flag is held by reference because it is read after the handle is gone, so it must outlive
  // the handle.
  explicit TTrackedStyle(bool& ADestroyed) : FDestroyed(ADestroyed) {}
  ~TTrackedStyle() override { FDestroyed = true; }

private:
  bool& FDestroyed;
};

// AddFont takes ownership of the private font and returns a counted reference to the pooled one. A
// second call on the same pool gives the same handle as long as the first result is still held.
Ref<ThxSpreadSheetFontHandle> BoldRedArial10(ThxSpreadSheetFonts& AFonts)
{
  auto font = AFonts.CreateFont();
  font->Initialize(QStringLiteral("Arial"), 1, {fsBold}, fpDefault, 10, 0x0000FF);
  return AFonts.AddFont(std::move(font));
}

}  // namespace

TEST(StylePools, DefaultsOfThePools)
{
  ThxSpreadSheetCellStyles styles;
  const ThxSpreadSheetFontHandle& font = *styles.Fonts().DefaultFont();
  EXPECT_EQ(font.Name(), QStringLiteral("Calibri"));
  EXPECT_EQ(font.Size(), 11);
  EXPECT_EQ(font.Charset(), 1);
  EXPECT_EQ(font.Color(), clDefault);
  EXPECT_EQ(font.Pool(), &styles.Fonts());
  EXPECT_EQ(styles.Formats().DefaultFormat()->FormatCode(), QStringLiteral("GENERAL"));
  EXPECT_EQ(styles.Formats().DefaultFormat()->FormatCodeID(), 0);

  ThxSpreadSheetCellStyleHandle* def = styles.DefaultStyle();
  // ASSERT instead of EXPECT, because the lines below dereference the pointer.
  ASSERT_NE(def, nullptr);
  EXPECT_TRUE(def->IsDefault());
  EXPECT_EQ(def->Font(), styles.Fonts().DefaultFont());
  EXPECT_EQ(def->Brush(), styles.Brushes().DefaultBrush());
  EXPECT_EQ(def->Borders(), styles.Borders().DefaultBorders());
  EXPECT_EQ(def->DataFormat(), styles.Formats().DefaultFormat());
  // The default style already exists here, yet it does not count as an item.
  EXPECT_EQ(styles.ItemCount(), 0);
  EXPECT_TRUE(styles.Palette().isEmpty());
}

TEST(StylePools, EqualHandlesShareOneAndTheLastReleaseFreesIt)
{
  ThxSpreadSheetCellStyles styles;
  ThxSpreadSheetFonts& fonts = styles.Fonts();
  // Later checks compare against this start value, so they do not depend on how many fonts a new
  // pool set counts.
  const int before = fonts.ItemCount();
  Ref<ThxSpreadSheetFontHandle> a = BoldRedArial10(fonts);
  Ref<ThxSpreadSheetFontHandle> b = BoldRedArial10(fonts);
  EXPECT_EQ(a, b);
  EXPECT_EQ(fonts.ItemCount(), before + 1);
  // The two local references make up the whole count. The pool's own link to the font is not
  // counted, otherwise releasing both could not free it.
  EXPECT_EQ(a->RefCount(), 2);

  a = nullptr;
  EXPECT_EQ(fonts.ItemCount(), before + 1);
  b = nullptr;
  EXPECT_EQ(fonts.ItemCount(), before);  // freed and unlinked
}

TEST(StylePools, AddStyleEqualToDefaultGivesDefaultAndFreesTheOffer)
{
  ThxSpreadSheetCellStyles styles;
  bool destroyed = false;
  auto offer = std::make_unique<TTrackedStyle>(destroyed);
  // Copying the contents makes the offer equal to the default style while it remains a separate
  // object.
  offer->Assign(*styles.DefaultStyle());
  // AddStyle owns the offer from here on. It answers with the default handle, so the offer has to
  // be destroyed, which the flag records.
  const Ref<ThxSpreadSheetCellStyleHandle> result = styles.AddStyle(std::move(offer));
  EXPECT_EQ(result.Get(), styles.DefaultStyle());
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(styles.ItemCount(), 0);

  // A different style is interned, and an equal second offer gives the first one.
  auto wrapped = styles.CreateStyle();
  wrapped->SetStates({csLocked, csWordWrap});
  const auto first = styles.AddStyle(std::move(wrapped));
  auto again = styles.CreateStyle();
  again->SetStates({csLocked, csWordWrap});
  // This relies on first still being held: with no reference left, the earlier style would have
  // been freed and the offer would be interned as new.
  EXPECT_EQ(styles.AddStyle(std::move(again)), first);
  EXPECT_EQ(styles.ItemCount(), 1);
}

TEST(StylePools, MillionHoldersOfTenStylesHoldTenHandles)
{
  ThxSpreadSheetCellStyles styles;
  std::vector<Ref<ThxSpreadSheetCellStyleHandle>> cells;
  cells.reserve(1000000);
  for (int i = 0; i < 1000000; ++i) {
    // What an edit does: a private copy, looked up first, interned only when new.
    ThxSpreadSheetCellStyleHandle candidate;
    candidate.Assign(*styles.DefaultStyle());
    // Indents run from 1 to 10. For i = 0 to 9 nothing matches and AddStyle runs; from i = 10 on,
    // FindStyle hits one of the ten handles that the vector keeps alive.
    candidate.SetAlignHorzIndent(1 + i % 10);
    if (ThxSpreadSheetCellStyleHandle* existing = styles.FindStyle(candidate)) {
      // FindStyle returns a plain pointer, so the Ref built in the vector is what adds this cell
      // to the count.
      cells.emplace_back(existing);
    } else {
      // The pool takes ownership of what it is given, so the stack candidate is cloned to the heap
      // first.
      cells.push_back(styles.AddStyle(candidate.Clone()));
    }
  }
  EXPECT_EQ(styles.ItemCount(), 10);
  // Count adds up the references, one per cell, while ItemCount above gives the distinct handles.
  EXPECT_EQ(styles.Count(), 1000000);
  cells.clear();
  EXPECT_EQ(styles.ItemCount(), 0);
}

TEST(StylePools, LookupOfAnExistingStyleTakesACandidateOnTheStack)
{
  ThxSpreadSheetCellStyles styles;
  auto style = styles.CreateStyle();
  style->SetAlignHorz(ssahCenter);
  const auto interned = styles.AddStyle(std::move(style));

  ThxSpreadSheetCellStyleHandle candidate;  // no heap object is made for the lookup
  candidate.Assign(*interned);
  EXPECT_EQ(styles.FindStyle(candidate), interned.Get());
  candidate.Assign(*styles.DefaultStyle());
  // The default style is found by its contents too, although it is not an item of the pool.
  EXPECT_EQ(styles.FindStyle(candidate), styles.DefaultStyle());
  candidate.SetRotation(45);
  // A miss gives null and interns nothing; adding is left to the caller.
  EXPECT_EQ(styles.FindStyle(candidate), nullptr);
}

TEST(StylePools, AddCloneCopiesIntoTheOtherWorkbooksPools)
{
  ThxSpreadSheetCellStyles source, target;
  const Ref<ThxSpreadSheetFontHandle> font = BoldRedArial10(source.Fonts());
  auto style = source.CreateStyle(font.Get());
  style->SetAlignHorz(ssahRight);
  style->SetRotation(90);
  style->SetStates({csHidden});
  const auto original = source.AddStyle(std::move(style));

  // The clone may not point into the source pools. Its font is looked up or added by value in the
  // target, and the default brush and format become the target's own defaults.
  const auto clone = target.AddClone(original.Get());
  EXPECT_EQ(clone->Pool(), &target);
  EXPECT_EQ(clone->Font()->Pool(), &target.Fonts());
  EXPECT_EQ(clone->Brush(), target.Brushes().DefaultBrush());
  EXPECT_EQ(clone->DataFormat(), target.Formats().DefaultFormat());
  EXPECT_TRUE(clone->Font()->IsEqual(*font));
  EXPECT_EQ(clone->AlignHorz(), ssahRight);
  EXPECT_EQ(clone->Rotation(), 90);
  EXPECT_EQ(clone->States(), ThxSpreadSheetCellStates{csHidden});
  EXPECT_EQ(target.AddClone(source.DefaultStyle()).Get(), target.DefaultStyle());
  EXPECT_EQ(target.AddClone(nullptr), nullptr);
}

TEST(StylePools, StyleStreamRoundTripAndTruncation)
{
  ThxSpreadSheetCellStyles source;
  // The font and format references are temporaries that end with this statement, so the style must
  // take its own references to both.
  auto style = source.CreateStyle(BoldRedArial10(source.Fonts()).Get(), source.Formats().AddFormat(QStringLiteral("0.000")).Get());
  style->SetAlignHorz(ssahCenter);
  style->SetAlignVert(ssavTop);
  style->SetAlignHorzIndent(3);
  style->SetRotation(-45);
  style->SetStates({csShrinkToFit, csWordWrap});
  const auto original = source.AddStyle(std::move(style));

  hxMemoryStream stream;
  hxStreamWriter writer(stream, 16);
  original->SaveToStream(writer);
  // The style's own fields close the block: AlignHorz, AlignVert, indent, rotation, states.
  EXPECT_EQ(stream.Data().right(11).toHex(' '), QByteArray("02 00 03 00 00 00 d3 ff ff ff 0c"));

  ThxSpreadSheetCellStyles target;
  {
    hxMemoryStream in(stream.Data());
    hxStreamReader reader(in, 16);
    const auto loaded = target.CreateStyleFromStream(reader);
    // Reading has to stop exactly at the end of the block, or data that follows a style in a
    // stream would be misread.
    EXPECT_EQ(in.Position(), in.Size());
    EXPECT_EQ(loaded->Pool(), &target);
    EXPECT_TRUE(loaded->Font()->IsEqual(*original->Font()));
    EXPECT_EQ(loaded->DataFormat()->FormatCode(), QStringLiteral("0.000"));
    EXPECT_EQ(loaded->Rotation(), -45);
    EXPECT_EQ(loaded->States(), (ThxSpreadSheetCellStates{csShrinkToFit, csWordWrap}));
  }
  // A stream that ends inside the brush: the read error comes through, the font read so far was
  // interned (and freed again when nobody took it).
  hxMemoryStream cut(stream.Data().left(30));
  hxStreamReader reader(cut, 16);
  EXPECT_THROW(target.CreateStyleFromStream(reader), EhxStreamError);

  // A default style read back is the default style.
  hxMemoryStream defaultStream;
  hxStreamWriter defaultWriter(defaultStream, 16);
  source.DefaultStyle()->SaveToStream(defaultWriter);
  hxMemoryStream defaultIn(defaultStream.Data());
  hxStreamReader defaultReader(defaultIn, 16);
  EXPECT_EQ(target.CreateStyleFromStream(defaultReader).Get(), target.DefaultStyle());
}

TEST(StylePools, IsCustom)
{
  ThxSpreadSheetCellStyles styles;
  ThxSpreadSheetFormats& formats = styles.Formats();
  ThxSpreadSheetPredefinedFormats& builtIn = formats.PredefinedFormats();
  EXPECT_TRUE(formats.IsCustom(builtIn.GetFormatHandleByID(5)));   // localized, though built in
  EXPECT_TRUE(formats.IsCustom(builtIn.GetFormatHandleByID(44)));
  EXPECT_FALSE(formats.IsCustom(builtIn.GetFormatHandleByID(0)));
  EXPECT_FALSE(formats.IsCustom(builtIn.GetFormatHandleByID(14)));
  EXPECT_TRUE(formats.IsCustom(formats.AddFormat(QStringLiteral("0.0"), -1).Get()));
  // A handle with a built-in ID that is not the built-in handle (another code).
  EXPECT_TRUE(formats.IsCustom(formats.AddFormat(QStringLiteral("0.0"), 2).Get()));
  // The same code and ID as a built-in format is the built-in handle itself.
  EXPECT_EQ(formats.AddFormat(QStringLiteral("0.00"), 2).Get(), builtIn.GetFormatHandleByID(2));
}

TEST(StylePools, DefaultStyleChangedInPlaceGetsANewKey)
{
  ThxSpreadSheetCellStyles styles;
  ThxSpreadSheetCellStyleHandle* def = styles.DefaultStyle();
  auto centred = styles.CreateStyle();
  centred->SetAlignHorz(ssahCenter);
  // The default style is changed in place, so pointers to it stay valid. Its lookup key must
  // follow the new contents, or the equal offer below would be interned as a second style.
  styles.AssignDefaultStyle(*centred);
  EXPECT_EQ(styles.DefaultStyle(), def);  // same object
  EXPECT_EQ(styles.AddStyle(std::move(centred)).Get(), def);
  EXPECT_EQ(styles.ItemCount(), 0);
}

TEST(StylePools, HandleListCountsReferences)
{
  ThxSpreadSheetCellStyles styles;
  auto style = styles.CreateStyle();
  style->SetRotation(10);
  // One reference now; each list entry adds its own, even for a handle that is already in the
  // list.
  Ref<ThxSpreadSheetCellStyleHandle> handle = styles.AddStyle(std::move(style));
  ThxSpreadSheetCellStyleHandleList list;
  EXPECT_EQ(list.FirstOrNil(), nullptr);
  list.Add(handle.Get());
  list.Add(handle.Get());
  EXPECT_EQ(handle->RefCount(), 3);
  list.Delete(0);
  EXPECT_EQ(handle->RefCount(), 2);
  // Extract removes the entry but hands its reference over instead of releasing it, unlike Delete.
  Ref<ThxSpreadSheetCellStyleHandle> extracted = list.Extract(handle.Get());
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(handle->RefCount(), 2);  // the list's reference went to the caller
  extracted = nullptr;
  EXPECT_EQ(handle->RefCount(), 1);
}
