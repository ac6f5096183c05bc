// The function families' rows as the registry holds them: one entry per row, names and BIFF
// numbers unique across the families, and a family registered again refills its entries.
#include "spreadsheet/formulas/functions/function_categories.h"
#include "spreadsheet/formulas/functions/statistical_functions.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Leaves out the entries marked unknown, so the result can be compared with the number of
// registered rows.
int KnownCount(const ThxSpreadSheetFunctionsRepository& ARegistry)
{
  int count = 0;
  for (int i = 0; i < ARegistry.Count(); ++i) count += !ARegistry.Items(i)->IsUnknown;
  return count;
}

TEST(FunctionFamilies, EveryRowIsOneEntryAndNamesAndBiffNumbersAreUnique)
{
  ThxSpreadSheetFunctionsRepository& registry = hxSpreadSheetGetFunctionsRepository();
  std::set<QString> names;
  std::map<int, QString> numbers;
  int registered = 0;
  hxSpreadSheetForEachFunctionFamily([&](const ThxSpreadSheetFunctionFamily& AFamily) {
    for (const ThxSpreadSheetFunctionRow& row : AFamily.Rows) {
      // Upper case makes names that differ only in case collide. Rows that are not registered take
      // part in this check too.
      const QString name = row.Name.Default.toUpper();
      EXPECT_TRUE(names.insert(name).second) << "two rows named " << name.toStdString();
      if (row.Description.Name) {
        EXPECT_EQ(std::string(row.Description.Name), std::string(row.Name.Name) + "Description");
      }
      // Such a row has to be absent from the registry under its name, and its number does not
      // enter the uniqueness check.
      if (!row.Registered) {
        EXPECT_EQ(registry.GetInfoByName(name), nullptr) << name.toStdString();
        continue;
      }
      ++registered;
      if (row.Token != hxSpreadSheetNoBiffToken) {
        // On a clash emplace keeps the earlier entry, so the message can name both functions that
        // share the number.
        const auto [it, added] = numbers.emplace(row.Token, name);
        EXPECT_TRUE(added) << name.toStdString() << " and " << it->second.toStdString() << " share " << row.Token;
      }
      const ThxSpreadSheetFunctionInfo* info = registry.GetInfoByName(name);
      // A failed ASSERT leaves just the lambda, that is the current family; the next families are
      // still checked.
      ASSERT_NE(info, nullptr) << name.toStdString();
      // Addresses are compared, not texts: the entry points into the row, so the rows must live as
      // long as the registry uses them.
      EXPECT_EQ(info->NamePtr, &row.Name);
      EXPECT_EQ(info->TypeID, AFamily.Type);
      EXPECT_EQ(info->Proc, row.Proc);
      EXPECT_EQ(info->DescriptionPtr, row.Description.Name ? &row.Description : nullptr);
      if (row.Token != hxSpreadSheetNoBiffToken) {
        EXPECT_EQ(registry.GetInfoByID(row.Token), info);
      }
    }
  });
  // Catches entries that came from somewhere other than the families' rows.
  EXPECT_EQ(KnownCount(registry), registered);
}

TEST(FunctionFamilies, RegisteringAFamilyAgainRefillsItsEntriesInPlace)
{
  ThxSpreadSheetFunctionsRepository& registry = hxSpreadSheetGetFunctionsRepository();
  ThxSpreadSheetFunctionInfo* average = registry.GetInfoByName(u"AVERAGE");
  ASSERT_NE(average, nullptr);
  const ThxSpreadSheetFunction proc = average->Proc;
  const int count = registry.Count();
  int index = 0;
  while (registry.Items(index) != average) ++index;
  // Damages the entry in the shared registry on purpose; the registration that follows has to
  // restore it, or later tests would find AVERAGE without its procedure.
  average->Proc = nullptr;
  average->ParamInfo.reset();
  hxSpreadSheetRegisterStatisticalFunctions(registry);
  EXPECT_EQ(registry.Count(), count);
  EXPECT_EQ(registry.Items(index), average);
  EXPECT_EQ(average->Proc, proc);
  // The parameter list in this text shows that ParamInfo, cleared above, is filled again.
  EXPECT_EQ(average->ToString(), QStringLiteral("AVERAGE(value1, ...)"));
  EXPECT_EQ(registry.GetInfoByName(u"average"), average);
}

}  // namespace
