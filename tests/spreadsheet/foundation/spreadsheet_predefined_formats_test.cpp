/*
 * Checks the built-in number formats that a ThxSpreadSheetCellStyles object offers through its
 * format pool: their order and IDs, lookup by code or ID, and their reaction to new regional
 * settings. Currency codes derive from the process-wide TkxFormatController, so the fixture pins
 * dollar settings before a test builds its styles. A settings change then travels from the
 * controller into the existing handles, the pool's index and finally the OnChange callback of the
 * styles. The last test bypasses the controller and passes its settings directly.
 */
#include "spreadsheet/foundation/spreadsheet_predefined_formats.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"

#include "platform/core/format_controller.h"
#include "tests/test_support.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace {

FormatSettings UsDollar()
{
  FormatSettings settings;
  settings.CurrencyString = QStringLiteral("$");
  settings.CurrencyFormat = 0;
  settings.NegCurrFormat = 0;
  return settings;
}

// Puts fixed process-wide settings in place for a test and the user's ones back afterwards.
class PredefinedFormats : public ::testing::Test {
protected:
  void SetUp() override { TkxFormatController::Instance().SetSettings(UsDollar()); }
  // Runs after the locals of the test body are destroyed, so this refresh no longer reaches a
  // styles object or its OnChange lambda.
  void TearDown() override { TkxFormatController::Instance().Refresh(); }
};

}  // namespace

TEST_F(PredefinedFormats, CreationOrderIdsAndCodes)
{
  ThxSpreadSheetCellStyles styles;
  const ThxSpreadSheetPredefinedFormats& formats = styles.Formats().PredefinedFormats();
  // Creation order is not numeric order: 41 to 44 come straight after 8, and 37 to 40 after 22.
  // IDs 23 to 36 do not exist.
  const std::vector<int> expectedOrder = {0, 1, 2, 3, 4, 5, 6, 7, 8, 41, 42, 43, 44, 9, 10, 11, 12, 13,
                                          14, 15, 16, 17, 18, 19, 20, 21, 22, 37, 38, 39, 40, 45, 46, 47, 48, 49};
  // Must abort on a mismatch, because the loop indexes expectedOrder by the formats' own count.
  ASSERT_EQ(formats.Count(), int(expectedOrder.size()));
  for (int i = 0; i < formats.Count(); ++i) {
    EXPECT_EQ(formats.Items(i)->FormatCodeID(), expectedOrder[std::size_t(i)]) << i;
    EXPECT_EQ(formats.Items(i)->Pool(), &styles.Formats());
  }
  EXPECT_EQ(formats.Items(0), styles.Formats().DefaultFormat());

  const std::pair<int, const char*> codes[] = {
    {0, "GENERAL"},
    {5, "\"$\"#,##0_);(\"$\"#,##0)"},
    {8, "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)"},
    {41, "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)"},
    {42, "_(\"$\"* #,##0_);_(\"$\"* (#,##0);_(\"$\"* \"-\"_);_(@_)"},
    {43, "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)"},
    {44, "_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)"},
    {13, "# ?" "?/??"},
    {14, "m/d/yy"},
    {49, "@"},
  };
  for (auto [id, code] : codes) EXPECT_EQ(formats.GetFormatHandleByID(id)->FormatCode(), QString::fromUtf8(code)) << id;
}

TEST_F(PredefinedFormats, Lookups)
{
  ThxSpreadSheetCellStyles styles;
  const ThxSpreadSheetPredefinedFormats& formats = styles.Formats().PredefinedFormats();
  EXPECT_EQ(formats.GetIDByFormatCode(QStringLiteral("0.00%")), 10);
  EXPECT_EQ(formats.GetIDByFormatCode(QStringLiteral("h:mm")), 20);
  // Matching is case-sensitive: the stored code is "GENERAL", so the lower-case spelling gives -1
  // and not ID 0.
  EXPECT_EQ(formats.GetIDByFormatCode(QStringLiteral("general")), -1);
  // 23 lies in the gap after 22, and 50 is past the last ID; both yield null rather than a
  // fallback format.
  EXPECT_EQ(formats.GetFormatHandleByID(23), nullptr);
  EXPECT_EQ(formats.GetFormatHandleByID(50), nullptr);
  EXPECT_TRUE(formats.GetFormatHandleByID(5)->IsLocalized());
  EXPECT_FALSE(formats.GetFormatHandleByID(9)->IsLocalized());
  EXPECT_TRUE(formats.GetFormatHandleByID(14)->IsDependedFromRegionalSettings());
  EXPECT_FALSE(formats.GetFormatHandleByID(22)->IsDependedFromRegionalSettings());
}

TEST_F(PredefinedFormats, RegionalSettingsChangeRebuildsInPlace)
{
  ThxSpreadSheetCellStyles styles;
  int changes = 0;
  styles.OnChange = [&](ThxSpreadSheetCellStyles* ASender) {
    EXPECT_EQ(ASender, &styles);
    ++changes;
  };
  ThxSpreadSheetFormats& pool = styles.Formats();
  // Both addresses are kept for comparison: a rebuild has to change the code inside the same
  // object, or pointers held elsewhere would go stale.
  ThxSpreadSheetFormatHandle* id5 = pool.PredefinedFormats().GetFormatHandleByID(5);
  ThxSpreadSheetFormatHandle* id9 = pool.PredefinedFormats().GetFormatHandleByID(9);
  const QString oldCode = id5->FormatCode();
  // A file read before the change brought the euro code under ID 5 already.
  const QString euroCode = QStringLiteral("#,##0\"\u20AC\"_);-#,##0\"\u20AC\"");
  // The code differs from the current dollar code of ID 5, so this is a second handle. Holding it
  // in a Ref keeps it alive after the pool lets go of it.
  const Ref<ThxSpreadSheetFormatHandle> fromFile = pool.AddFormat(euroCode, 5);

  FormatSettings euro = UsDollar();
  euro.CurrencyString = QStringLiteral("\u20AC");
  euro.CurrencyFormat = 1;  // 1€
  euro.NegCurrFormat = 5;   // -1€
  TkxFormatController::Instance().SetSettings(euro);

  // The notification arrives before SetSettings returns, and once for the whole rebuild, not once
  // per format.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(pool.PredefinedFormats().GetFormatHandleByID(5), id5);  // the same object
  EXPECT_EQ(id5->FormatCode(), euroCode);
  EXPECT_EQ(pool.PredefinedFormats().GetFormatHandleByID(9), id9);
  // The pool finds the handle under its new code, not under the old one.
  EXPECT_EQ(pool.AddFormat(id5->FormatCode(), 5).Get(), id5);
  EXPECT_NE(pool.AddFormat(oldCode, 5).Get(), id5);
  // The equal handle from the file made way and lives on for its holder.
  EXPECT_EQ(fromFile->FormatCode(), euroCode);
  // Two handles with the same code and ID cannot both be filed, so the predefined one takes the
  // place and the other is detached, shown by its null pool.
  EXPECT_EQ(fromFile->Pool(), nullptr);

  // A change of the application's locale is relayed the same way.
  TkxFormatController::Instance().SetSettings(UsDollar());
  EXPECT_EQ(id5->FormatCode(), oldCode);
  EXPECT_EQ(changes, 2);
  QEvent localeChange(QEvent::LocaleChange);
  // sendEvent delivers synchronously, so the counter can be read on the next line. An application
  // object must exist.
  QCoreApplication::sendEvent(QCoreApplication::instance(), &localeChange);
  EXPECT_EQ(changes, 3);
}

TEST_F(PredefinedFormats, BlindCurrencySymbolLinesUpColumns)
{
  FormatSettings after = UsDollar();
  after.CurrencyString = QStringLiteral("\u20AC");
  after.CurrencyFormat = 3;  // 1 €
  after.NegCurrFormat = 8;   // -1 €
  EXPECT_EQ(ThxSpreadSheetPredefinedFormats::BuiltInFormatCode(41, after),
            QStringLiteral("_(* #,##0 _\u20AC_);_(-* #,##0 _\u20AC;_(* \"-\" _\u20AC_);_(@_)"));
  EXPECT_EQ(ThxSpreadSheetPredefinedFormats::BuiltInFormatCode(42, after),
            QStringLiteral("_(* #,##0 \"\u20AC\"_);_(-* #,##0 \"\u20AC\";_(* \"-\" \"\u20AC\"_);_(@_)"));
  EXPECT_TRUE(ThxSpreadSheetPredefinedFormats::BuiltInFormatCode(23, after).isEmpty());
}
