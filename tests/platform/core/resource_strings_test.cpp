/*
 * Exercises the process-wide registry of product texts, the localizer that can replace those
 * texts, and the placeholder formatter. Products are filled by registered procedures, and a lookup
 * gives the localizer's text where the string is registered and translated, and the default text
 * otherwise. The registry outlives each test, so the fixture clears the localizer and the test
 * product afterwards. Listeners and localizers are stack objects here, so their scopes matter to
 * what the registry still points at.
 */
#include "platform/core/resource_strings.h"

#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

// The tests compare the addresses of these objects, not just their names, so registration and
// lookup have to refer to the same definitions.
const hxResourceString sTestHello{"sTestHello", QStringLiteral("Hello")};
const hxResourceString sTestWorld{"sTestWorld", QStringLiteral("World")};
const hxResourceString sTestExtra{"sTestExtra", QStringLiteral("Extra %s")};
// Neither procedure below adds this one, which lets a test translate it and see the translation
// ignored.
const hxResourceString sTestUnregistered{"sTestUnregistered", QStringLiteral("Unregistered")};

const QString TestProduct = QStringLiteral("Resource strings test product");

// Uses both forms of Add: the second gives no name, so the identifier comes from the string object
// itself.
void AddFirstTexts(ThxProductResourceStrings& AProduct)
{
  AProduct.Add(QStringLiteral("sTestHello"), &sTestHello);
  AProduct.Add(&sTestWorld);
}

// Kept apart from AddFirstTexts so that one procedure can be unregistered while the product lives
// on through the other.
void AddSecondTexts(ThxProductResourceStrings& AProduct)
{
  AProduct.Add(QStringLiteral("sTestExtra"), &sTestExtra);
}

class CountingListener : public IhxResourceStringsListener {
public:
  // A running total that is never reset, so the expected values in the test add up from step to
  // step.
  void TranslationChanged() override { ++Count; }
  int Count = 0;
};

// Every test leaves the process-wide repository as it found it.
class ResourceStringsTest : public ::testing::Test {
protected:
  void TearDown() override
  {
    // Unregistering without naming a procedure drops the whole product, whatever a test left
    // behind. A test that has already unregistered it comes through here too.
    ThxResourceStringsRepository& ARepository = hxResourceStringsRepository();
    ARepository.SetLocalizer(nullptr);
    ARepository.UnRegisterProduct(TestProduct);
  }
  ThxResourceStringsRepository& Repository() { return hxResourceStringsRepository(); }
};

}  // namespace

TEST_F(ResourceStringsTest, RegisterAccumulatesProceduresInOrderAndUnregisterRemovesThem)
{
  // Other products may already be registered in this process, so the counts are checked relative
  // to this one.
  const int AProductsBefore = Repository().ProductCount();
  Repository().RegisterProduct(TestProduct, &AddFirstTexts);
  Repository().RegisterProduct(TestProduct, &AddSecondTexts);
  Repository().RegisterProduct(TestProduct, &AddFirstTexts);  // the same pair again: no change
  EXPECT_EQ(Repository().ProductCount(), AProductsBefore + 1);
  EXPECT_EQ(Repository().ProductIdentifiers(TestProduct),
            QStringList({"sTestHello", "sTestWorld", "sTestExtra"}));
  const ThxProductResourceStrings* AProduct = Repository().FindProduct(TestProduct);
  ASSERT_NE(AProduct, nullptr);
  EXPECT_EQ(AProduct->Find(QStringLiteral("sTestExtra")), &sTestExtra);
  // Positions start at 0 and follow the order of adding: sTestHello 0, sTestWorld 1, sTestExtra 2.
  EXPECT_EQ(AProduct->IndexOf(QStringLiteral("sTestWorld")), 1);
  EXPECT_EQ(AProduct->Find(QStringLiteral("sTestNone")), nullptr);
  EXPECT_TRUE(Repository().IsRegistered(sTestWorld));
  EXPECT_EQ(Repository().IdentifierOf(sTestHello), QStringLiteral("sTestHello"));

  // Takes away just the two texts of this procedure; the product stays because the second
  // procedure is still registered.
  Repository().UnRegisterProduct(TestProduct, &AddFirstTexts);
  EXPECT_EQ(Repository().ProductIdentifiers(TestProduct), QStringList({"sTestExtra"}));
  EXPECT_FALSE(Repository().IsRegistered(sTestHello));
  EXPECT_TRUE(Repository().IsRegistered(sTestExtra));

  // With its last procedure gone the product itself disappears, so it is no longer found and the
  // count returns to its starting value.
  Repository().UnRegisterProduct(TestProduct, &AddSecondTexts);
  EXPECT_EQ(Repository().FindProduct(TestProduct), nullptr);
  EXPECT_EQ(Repository().ProductCount(), AProductsBefore);
  Repository().UnRegisterProduct(TestProduct, &AddSecondTexts);  // unknown: ignored
}

TEST_F(ResourceStringsTest, LocalizerOverridesRegisteredIdentifiersOnly)
{
  Repository().RegisterProduct(TestProduct, &AddFirstTexts);
  EXPECT_EQ(hxCoreLoadLocalizedResString(sTestHello), QStringLiteral("Hello"));

  ThxResourceStringsMapLocalizer ALocalizer;
  ALocalizer.SetText(QStringLiteral("sTestHello"), QStringLiteral("Hallo"));
  ALocalizer.SetText(QStringLiteral("sTestUnregistered"), QStringLiteral("Nicht registriert"));
  Repository().SetLocalizer(&ALocalizer);

  EXPECT_EQ(hxCoreLoadLocalizedResString(sTestHello), QStringLiteral("Hallo"));
  EXPECT_EQ(hxCoreLoadLocalizedResString(sTestWorld), QStringLiteral("World"));  // unknown to the localizer
  EXPECT_EQ(hxCoreLoadLocalizedResString(sTestUnregistered), QStringLiteral("Unregistered"));

  // After unregistering, the default text again, localizer or not.
  Repository().UnRegisterProduct(TestProduct, &AddFirstTexts);
  // ALocalizer is still active and still holds "Hallo"; the missing registration alone brings the
  // default back.
  EXPECT_EQ(hxCoreLoadLocalizedResString(sTestHello), QStringLiteral("Hello"));
}

TEST_F(ResourceStringsTest, ListenersHearLocalizerChanges)
{
  Repository().RegisterProduct(TestProduct, &AddFirstTexts);
  CountingListener AListener;
  Repository().AddListener(&AListener);
  Repository().AddListener(&AListener);  // added once only
  {
    // The inner scope ends this localizer's life while it is still the active one, which is itself
    // a change listeners hear.
    ThxResourceStringsMapLocalizer ALocalizer;
    ALocalizer.SetText(QStringLiteral("sTestWorld"), QStringLiteral("Welt"));  // not active: silent
    EXPECT_EQ(AListener.Count, 0);

    Repository().SetLocalizer(&ALocalizer);
    EXPECT_EQ(AListener.Count, 1);
    Repository().SetLocalizer(&ALocalizer);  // no change
    EXPECT_EQ(AListener.Count, 1);

    ALocalizer.SetText(QStringLiteral("sTestWorld"), QStringLiteral("Erde"));
    EXPECT_EQ(AListener.Count, 2);
    EXPECT_EQ(hxCoreLoadLocalizedResString(sTestWorld), QStringLiteral("Erde"));
    // Removing a text notifies like setting one, and the lookup falls back to the default.
    ALocalizer.RemoveText(QStringLiteral("sTestWorld"));
    EXPECT_EQ(AListener.Count, 3);
    EXPECT_EQ(hxCoreLoadLocalizedResString(sTestWorld), QStringLiteral("World"));
  }
  // The destroyed localizer took itself out of the repository.
  EXPECT_EQ(Repository().Localizer(), nullptr);
  // One call each for activating the localizer, changing a text, removing it and destroying the
  // localizer. The double AddListener would have doubled these.
  EXPECT_EQ(AListener.Count, 4);

  Repository().RemoveListener(&AListener);
  ThxResourceStringsMapLocalizer AOther;
  Repository().SetLocalizer(&AOther);
  EXPECT_EQ(AListener.Count, 4);
}

TEST(ResourceStringsFormatTest, FillsPlaceholdersInOrder)
{
  struct Case {
    QString Format;
    QVariantList Args;
    QString Expected;
  };
  // "%%" uses up no argument, a placeholder without an argument stays as written, a lone "%" at
  // the end is copied, and "%x" gives upper-case digits: 255 becomes FF.
  const Case ACases[] = {
    {QStringLiteral("Sheet%d"), {3}, QStringLiteral("Sheet3")},
    {QStringLiteral("The \"%s\" reference at position %d is invalid"), {QStringLiteral("A0"), 4},
     QStringLiteral("The \"A0\" reference at position 4 is invalid")},
    {QStringLiteral("%dR x %dC"), {2, 5}, QStringLiteral("2R x 5C")},
    {QStringLiteral("100%% of %s"), {QStringLiteral("x")}, QStringLiteral("100% of x")},
    {QStringLiteral("%s and %s"), {QStringLiteral("one")}, QStringLiteral("one and %s")},
    {QStringLiteral("%x|%d|%"), {255, -7}, QStringLiteral("FF|-7|%")},
  };
  for (const Case& C : ACases)
    EXPECT_EQ(hxFormatMessage(C.Format, C.Args), C.Expected) << C.Format.toStdString();
  EXPECT_EQ(hxFormatResString(sTestExtra, {QStringLiteral("text")}), QStringLiteral("Extra text"));
}
