/*
 * Checks that equal strings and formatted strings are interned as one object, that both kinds
 * survive a stream, and that renders are held in a bounded cache. The tests share one fixture
 * whose table works on the fixture's font pool, so object identity stands for equal content.
 * Strings go from the table into streams, caches or batches, and the tests then compare counts of
 * references, entries and destroyed renders. Those are exact numbers, so a Ref that a test keeps
 * in a local variable is part of the expected value, and adding or dropping one changes the
 * result.
 */
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"

#include "platform/core/streams.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

// Returns the handle the pool keeps, which is an existing one when an equal font was added before.
// Calling this twice with the same arguments therefore gives the same pointer, and the tests use
// that to name an expected font.
Ref<ThxSpreadSheetFontHandle> MakeFont(ThxSpreadSheetFonts& AFonts, const QString& AName, TFontStyles AStyle, int ASize = 11)
{
  auto font = AFonts.CreateFont();
  font->Initialize(AName, 1, AStyle, fpDefault, ASize, clDefault);
  return AFonts.AddFont(std::move(font));
}

// Counts its own destruction, which lets a test see when the cache frees a render it owns. The
// counter must outlive the render, because the destructor writes through the pointer.
class TRender : public ThxSpreadSheetFormattedSharedStringRender {
public:
  explicit TRender(int* ADestroyed = nullptr) : FDestroyed(ADestroyed) {}
  ~TRender() override { if (FDestroyed) ++*FDestroyed; }

private:
  // Not owned; null means the destruction goes uncounted.
  int* FDestroyed;
};

class SharedStrings : public ::testing::Test {
protected:
  // Declared before the table because the table is given its address; members are destroyed in
  // reverse order, so the pool is still there when the table goes.
  ThxSpreadSheetFonts FFonts;
  ThxSpreadSheetSharedStringTable FTable{&FFonts};

  // The runs are filled in before the string reaches the table, since the table looks for an equal
  // string at the moment of adding. If one is found, that object comes back and the new one is
  // dropped. A run may carry a null font.
  Ref<ThxSpreadSheetSharedString> Formatted(const QString& AValue, std::initializer_list<std::pair<int, ThxSpreadSheetFontHandle*>> ARuns)
  {
    auto item = std::make_unique<ThxSpreadSheetFormattedSharedString>(AValue);
    for (auto [start, font] : ARuns) item->Runs().Add(start, font);
    return FTable.Add(std::move(item));
  }
};

}  // namespace

TEST_F(SharedStrings, EqualTextsAreOneObject)
{
  const auto a = FTable.Add(QStringLiteral("Total"));
  const auto b = FTable.Add(QStringLiteral("Total"));
  EXPECT_EQ(a, b);
  EXPECT_EQ(FTable.UniqueCount(), 1);
  // The two references are a and b. The table does not count as a holder, so a string leaves it
  // with its last Ref.
  EXPECT_EQ(a->RefCount(), 2);
  // Texts that differ only in case stay apart.
  const auto upper = FTable.Add(QStringLiteral("TOTAL"));
  EXPECT_NE(upper, a);
  // A formatted string is another object than the plain one with the same text.
  const auto formatted = Formatted(QStringLiteral("Total"), {});
  EXPECT_NE(formatted, a);
  EXPECT_EQ(formatted->Kind(), 1);
  // "Total", "TOTAL" and the formatted "Total" are still held by local Refs; a string whose Ref
  // had ended would no longer be counted.
  EXPECT_EQ(FTable.UniqueCount(), 3);
  // A text added with its key computed beforehand is the same object, and a new one so added is
  // found by a plain look-up (its key is the one the table computes).
  EXPECT_EQ(FTable.Add(QStringLiteral("Total"), ThxSpreadSheetSharedStringTable::KeyOf(QStringLiteral("Total"))), a);
  const auto keyed = FTable.Add(QStringLiteral("Net"), ThxSpreadSheetSharedStringTable::KeyOf(QStringLiteral("Net")));
  EXPECT_EQ(FTable.Add(QStringLiteral("Net")), keyed);
  EXPECT_EQ(FTable.UniqueCount(), 4);
}

TEST_F(SharedStrings, FormattedStringsCompareRunsByFontObject)
{
  const auto bold = MakeFont(FFonts, QStringLiteral("Arial"), {fsBold});
  const auto italic = MakeFont(FFonts, QStringLiteral("Arial"), {fsItalic});
  const auto a = Formatted(QStringLiteral("ab"), {{1, bold.Get()}, {2, italic.Get()}});
  EXPECT_EQ(Formatted(QStringLiteral("ab"), {{1, bold.Get()}, {2, italic.Get()}}), a);
  // The next three strings differ from a in one respect apiece: another font in the second run, a
  // missing second run, and a null font in the first run.
  EXPECT_NE(Formatted(QStringLiteral("ab"), {{1, bold.Get()}, {2, bold.Get()}}), a);
  EXPECT_NE(Formatted(QStringLiteral("ab"), {{1, bold.Get()}}), a);
  EXPECT_NE(Formatted(QStringLiteral("ab"), {{1, nullptr}, {2, italic.Get()}}), a);
}

TEST_F(SharedStrings, PlainStreamLayout)
{
  hxMemoryStream stream;
  hxStreamWriter writer(stream, 16);
  FTable.Add(QStringLiteral("Hi"))->SaveToStream(writer);
  FTable.Add(QString())->SaveToStream(writer);
  // Integers are 32-bit little-endian. "Hi" takes a zero, the length 2 and the UTF-16 units 48 00
  // and 69 00, 12 bytes in all; the empty string takes a zero and the length 0 with no text after
  // it, 8 bytes. The bytes are expected in the stream with no separate flush.
  EXPECT_EQ(stream.Data().toHex(' '), QByteArray("00 00 00 00 02 00 00 00 48 00 69 00 00 00 00 00 00 00 00 00"));

  hxMemoryStream in(stream.Data());
  hxStreamReader reader(in, 16);
  // The strings written above lived in temporaries and left the table with them, so loading has to
  // create both anew. They stay in the count of 2 because hi and empty hold them.
  const auto hi = FTable.LoadItemFromStream(reader);
  const auto empty = FTable.LoadItemFromStream(reader);
  EXPECT_EQ(hi->Value(), QStringLiteral("Hi"));
  EXPECT_EQ(empty->Value(), QString());
  EXPECT_EQ(hi->Kind(), 0);
  EXPECT_EQ(FTable.UniqueCount(), 2);
}

TEST_F(SharedStrings, FormattedStringRoundTripInternsFontsInTheReadingPool)
{
  const auto bold = MakeFont(FFonts, QStringLiteral("Arial"), {fsBold});
  const auto big = MakeFont(FFonts, QStringLiteral("Calibri"), {}, 20);
  const auto original = Formatted(QStringLiteral("Hello"), {{1, bold.Get()}, {3, big.Get()}});

  hxMemoryStream stream;
  hxStreamWriter writer(stream, 16);
  original->SaveToStream(writer);

  // A separate pool and table show that the stream carries the fonts by content: a handle of the
  // writing pool would be of no use to this reader.
  ThxSpreadSheetFonts otherFonts;
  ThxSpreadSheetSharedStringTable otherTable(&otherFonts);
  hxMemoryStream in(stream.Data());
  hxStreamReader reader(in, 16);
  const auto loaded = otherTable.LoadItemFromStream(reader);
  EXPECT_EQ(in.Position(), in.Size());
  ASSERT_EQ(loaded->Kind(), 1);
  const auto& runs = static_cast<const ThxSpreadSheetFormattedSharedString&>(*loaded).Runs();
  EXPECT_EQ(loaded->Value(), QStringLiteral("Hello"));
  ASSERT_EQ(runs.Count(), 2);
  EXPECT_EQ(runs.Items(0).StartIndex(), 1);
  EXPECT_EQ(runs.Items(1).StartIndex(), 3);
  // Handles of two pools are never the same object, so ownership and content are checked apart:
  // the pool by pointer, the font by IsEqual.
  EXPECT_EQ(runs.Items(0).FontHandle()->Pool(), &otherFonts);
  EXPECT_TRUE(runs.Items(0).FontHandle()->IsEqual(*bold));
  EXPECT_TRUE(runs.Items(1).FontHandle()->IsEqual(*big));
  EXPECT_EQ(runs.Items(0).Tag(), 0u);

  // Reading it a second time gives the same object.
  hxMemoryStream again(stream.Data());
  hxStreamReader reader2(again, 16);
  EXPECT_EQ(otherTable.LoadItemFromStream(reader2), loaded);
}

TEST_F(SharedStrings, RunListOperations)
{
  const auto bold = MakeFont(FFonts, QStringLiteral("Arial"), {fsBold});
  ThxSpreadSheetFormattedSharedStringRuns runs, other;
  runs.Add(1, bold.Get(), 7);
  runs.Add();
  // One reference is the local bold, the other the first run; the run added without arguments has
  // no font.
  EXPECT_EQ(bold->RefCount(), 2);
  other.Assign(runs);
  other.Append(runs);
  EXPECT_EQ(other.Count(), 4);
  // After Assign and Append the list holds the two runs twice, so index 2 is a copy of the first
  // run and brings its tag 7 along.
  EXPECT_EQ(other.Items(2).Tag(), 7u);
  // Shifts the starts of this list alone: 1 + 5 gives 6 here, while the source list still has 1,
  // which shows that Assign copied the runs.
  other.Offset(5);
  EXPECT_EQ(other.Items(0).StartIndex(), 6);
  EXPECT_EQ(runs.Items(0).StartIndex(), 1);
  EXPECT_EQ(bold->RefCount(), 4);  // ours, one in runs, two in other
  other.Clear();
  runs.Items(0).SetFontHandle(nullptr);
  // Clear gave up two references and the null font one more: 4 - 2 - 1 leaves the local one.
  EXPECT_EQ(bold->RefCount(), 1);
}

TEST_F(SharedStrings, UpdateRunFontsRebasesACopyOfASharedString)
{
  const auto calibri = MakeFont(FFonts, QStringLiteral("Calibri"), {});
  const auto calibriBold = MakeFont(FFonts, QStringLiteral("Calibri"), {fsBold});
  const auto arialItalic = MakeFont(FFonts, QStringLiteral("Arial"), {fsItalic});
  const auto arialBold = MakeFont(FFonts, QStringLiteral("Arial"), {fsBold});
  const auto shared = Formatted(QStringLiteral("abc"), {{1, arialItalic.Get()}, {2, arialBold.Get()}, {3, nullptr}});

  auto& formatted = static_cast<ThxSpreadSheetFormattedSharedString&>(*shared);
  // The difference between the two base fonts is applied to the runs. Here it is bold, so Arial
  // italic becomes Arial bold italic, Arial bold stays as it is, and the run without a font stays
  // without one. The string belongs to a table and may have other holders, so the result has to be
  // a different object.
  const auto updated = formatted.UpdateRunFonts(calibri.Get(), calibriBold.Get());
  ASSERT_NE(updated, shared);
  EXPECT_EQ(updated->Pool(), &FTable);
  const auto& runs = static_cast<const ThxSpreadSheetFormattedSharedString&>(*updated).Runs();
  EXPECT_EQ(runs.Items(0).FontHandle(), MakeFont(FFonts, QStringLiteral("Arial"), {fsBold, fsItalic}).Get());
  EXPECT_EQ(runs.Items(1).FontHandle(), arialBold.Get());
  EXPECT_EQ(runs.Items(2).FontHandle(), nullptr);
  // The shared string other cells hold is unchanged.
  EXPECT_EQ(formatted.Runs().Items(0).FontHandle(), arialItalic.Get());

  // A size change reaches every run; a name differing only in case does not rename the runs.
  const auto calibri14 = MakeFont(FFonts, QStringLiteral("CALIBRI"), {}, 14);
  const auto resized = static_cast<ThxSpreadSheetFormattedSharedString&>(*shared).UpdateRunFonts(calibri.Get(), calibri14.Get());
  const auto& resizedRuns = static_cast<const ThxSpreadSheetFormattedSharedString&>(*resized).Runs();
  EXPECT_EQ(resizedRuns.Items(0).FontHandle()->Size(), 14);
  EXPECT_EQ(resizedRuns.Items(0).FontHandle()->Name(), QStringLiteral("Arial"));

  // A stand-alone string changes in place.
  ThxSpreadSheetFormattedSharedString* loose = new ThxSpreadSheetFormattedSharedString(QStringLiteral("x"));
  // Holds the string before anything else does. UpdateRunFonts returns a Ref to this same object,
  // and without the holder the end of that temporary would delete it.
  const Ref<ThxSpreadSheetSharedString> holder(loose);
  loose->Runs().Add(1, arialItalic.Get());
  EXPECT_EQ(loose->UpdateRunFonts(calibri.Get(), calibriBold.Get()).Get(), loose);
  EXPECT_EQ(loose->Runs().Items(0).FontHandle()->Style(), (TFontStyles{fsBold, fsItalic}));
}

TEST_F(SharedStrings, RenderCacheKeepsTheLast128InInsertionOrder)
{
  ThxSpreadSheetFormattedSharedStringCache cache;
  int destroyed = 0;
  std::vector<Ref<ThxSpreadSheetSharedString>> strings;
  // One string more than the cache holds, so that the last one can force an entry out.
  for (int i = 0; i < 129; ++i) strings.push_back(FTable.Add(QString::number(i)));
  ThxSpreadSheetFontHandle* font = FFonts.DefaultFont();
  for (int i = 0; i < 128; ++i) cache.AddRender(strings[std::size_t(i)].Get(), font, std::make_unique<TRender>(&destroyed));

  ThxSpreadSheetFormattedSharedStringRender* render = nullptr;
  EXPECT_TRUE(cache.TryGetRender(strings[0].Get(), font, render));  // a lookup does not renew it
  ASSERT_NE(render, nullptr);
  // A second render under a present key is freed at once.
  cache.AddRender(strings[5].Get(), font, std::make_unique<TRender>(&destroyed));
  EXPECT_EQ(destroyed, 1);

  // The 129th key pushes out strings[0], the oldest by insertion, although it was looked up a
  // moment ago. Together with the rejected duplicate that makes two renders destroyed.
  cache.AddRender(strings[128].Get(), font, std::make_unique<TRender>(&destroyed));
  EXPECT_EQ(cache.Count(), 128);
  EXPECT_EQ(destroyed, 2);
  EXPECT_FALSE(cache.TryGetRender(strings[0].Get(), font, render));
  // A miss sets the result to null. The pointer still held the render of strings[0], which the
  // eviction has just freed.
  EXPECT_EQ(render, nullptr);
  EXPECT_TRUE(cache.TryGetRender(strings[1].Get(), font, render));
  // The key is the pair of string and font, so the same string with a null font is not found.
  EXPECT_FALSE(cache.TryGetRender(strings[1].Get(), nullptr, render));

  // The key holds references.
  EXPECT_EQ(strings[1]->RefCount(), 2);
  cache.RemoveItems(strings[1].Get());
  EXPECT_EQ(strings[1]->RefCount(), 1);
  EXPECT_EQ(cache.Count(), 127);
  // Removal by font takes out the entries made with it, whatever their string; here that is the
  // 127 that remain.
  cache.RemoveItems(font);
  EXPECT_EQ(cache.Count(), 0);
  // 128 from the first loop, the duplicate for strings[5] and the one for strings[128].
  EXPECT_EQ(destroyed, 130);  // every render made
}

TEST_F(SharedStrings, ReleasingABatchLeavesWhatReleasingOneByOneLeaves)
{
  // Texts of the table held once, one held by two entries of the batch and once more outside it,
  // a formatted string, a string of another table and a string of no table; more strings than the
  // batch fetches ahead.
  ThxSpreadSheetSharedStringTable other(&FFonts);
  std::vector<ThxSpreadSheetSharedString*> batch;
  // Gives the batch a counted reference of its own for each entry, which ReleaseEach later gives
  // up. Without the AddRef a temporary string would be gone when the call returns.
  auto take = [&](const Ref<ThxSpreadSheetSharedString>& AString) {
    AString->AddRef();
    batch.push_back(AString.Get());
  };
  for (int i = 0; i < 100; ++i) take(FTable.Add(QStringLiteral("text %1").arg(i)));
  const Ref<ThxSpreadSheetSharedString> kept = FTable.Add(QStringLiteral("kept"));
  take(kept);
  take(Formatted(QStringLiteral("rich"), {{1, MakeFont(FFonts, QStringLiteral("Arial"), TFontStyles()).Get()}}));
  take(kept);
  take(other.Add(QStringLiteral("text 1")));
  // A new string starts without references, so the AddRef gives the batch the sole one and the
  // release deletes it.
  auto* alone = new ThxSpreadSheetSharedString(QStringLiteral("alone"));
  alone->AddRef();
  batch.push_back(alone);
  QString copy = batch[3]->Value();
  // 100 numbered texts, "kept" and "rich"; the string of the other table and the one without a
  // table do not count here.
  ASSERT_EQ(FTable.UniqueCount(), 102);

  // Gives up one reference per entry, not per string: "kept" stands in the batch twice and goes
  // from 3 to 1.
  ThxSpreadSheetSharedString::ReleaseEach(batch.data(), batch.size());
  EXPECT_EQ(FTable.UniqueCount(), 1);
  EXPECT_EQ(FTable.Count(), 1);
  EXPECT_EQ(kept->RefCount(), 1);
  EXPECT_EQ(other.UniqueCount(), 0);
  // A text copied from a string that went is the caller's own.
  EXPECT_EQ(copy, u"text 3");
  ThxSpreadSheetSharedString::ReleaseEach(nullptr, 0);
}
