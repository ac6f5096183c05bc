// The function texts: description texts registered after their name texts, and picked up by the
// function registry.
#include "spreadsheet/formulas/function_descriptions.h"
#include "spreadsheet/formulas/function_registry.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

// The product under which the spreadsheet texts are registered; both tests look them up by it.
const QString GProduct = QString::fromLatin1(hxSpreadSheetProductName);

TEST(FunctionTexts, DescriptionsHaveTheirTextsAndBelongToTheirFunctions)
{
  const ThxProductResourceStrings* AProduct = hxResourceStringsRepository().FindProduct(GProduct);
  ASSERT_NE(AProduct, nullptr);
  // Two functions share this wording but have separate identifiers, so the pointer check below
  // still tells their entries apart.
  const char* AFloorText = "Returns a number that is rounded up to the nearest integer or to the nearest multiple of significance.";
  const struct {
    const char* Function;
    const char* Identifier;
    const char* Text;
  } ACases[] = {
      {"ABS", "sfnAbsDescription", "Returns the absolute value."},
      {"CEILING.PRECISE", "sfnCeiling_PreciseDescription", AFloorText},
      {"FLOOR.PRECISE", "sfnFloor_PreciseDescription", AFloorText},
      {"RAND", "sfnRandDescription", "Returns a random number within the range between 0 and 1, inclusive."},
      {"CHAR", "sfnCharDescription",
       "Returns the character specified y a number. Use CHAR to translate code page numbers you might get from files on other "
       "types of computers into characters."},
      {"MUNIT", "sfnMUnitDescription", "Returns the unit matrix for the  specified dimension."},
      {"CONCATENATE", "sfnConcatenateDescription", "Joins several text strings in one text string. An alternative to \u201C&\u201D."},
      {"CUMIPMT", "sfnCoupIPMTDescription", "Calculates the cumulative interest paid between two specified periods."},
  };
  ThxSpreadSheetFunctionsRepository& ARegistry = hxSpreadSheetGetFunctionsRepository();
  for (const auto& C : ACases) {
    const hxResourceString* AText = AProduct->Find(QString::fromLatin1(C.Identifier));
    ASSERT_NE(AText, nullptr) << C.Identifier;
    // The comparison is exact, so a change of wording or spacing in a description has to be
    // repeated in the table above.
    EXPECT_EQ(AText->Default, QString::fromUtf8(C.Text)) << C.Identifier;
    ThxSpreadSheetFunctionInfo* AInfo = ARegistry.GetInfoByName(QString::fromLatin1(C.Function));
    ASSERT_NE(AInfo, nullptr) << C.Function;
    // The registry must point at the very object that the product lists, not at an equal text. The
    // localizer check further down relies on the registry's pointer as well.
    EXPECT_EQ(AInfo->DescriptionPtr, AText) << C.Function;
  }
  // The cube, database and engineering names and CONFIDENCE have none.
  for (const char* AName : {"CUBESET", "DSUM", "BITAND", "IMSUM", "OCT2HEX"}) {
    ThxSpreadSheetFunctionInfo* AInfo = ARegistry.GetInfoByName(QString::fromLatin1(AName));
    ASSERT_NE(AInfo, nullptr) << AName;
    EXPECT_EQ(AInfo->DescriptionPtr, nullptr) << AName;
  }
  EXPECT_EQ(AProduct->Find(QStringLiteral("sfnConfidenceDescription")), nullptr);

  // 384 descriptions, one per registered function that has one; each a sentence of up to 292
  // characters that a localizer can replace.
  EXPECT_EQ(hxSpreadSheetFunctionDescriptionCount(), 384);
  // Counts the descriptions from the side of the registry. Together with the count above this
  // shows that none of the 384 is left without a function.
  int AWithDescription = 0;
  for (int I = 0; I < ARegistry.Count(); ++I)
    if (const hxResourceString* D = ARegistry.Items(I)->DescriptionPtr) {
      ++AWithDescription;
      EXPECT_EQ(QString::fromLatin1(D->Name), QString::fromLatin1(ARegistry.Items(I)->NamePtr->Name) + QStringLiteral("Description"));
      EXPECT_TRUE(D->Default.endsWith(u'.') && D->Default.length() <= 292) << D->Name;
    }
  EXPECT_EQ(AWithDescription, 384);
  ThxResourceStringsMapLocalizer ALocalizer;
  ALocalizer.SetText(QStringLiteral("sfnAbsDescription"), QStringLiteral("Absolutwert."));
  // The localizer is set on the shared repository and lives on the stack, so it must be taken out
  // again before the test ends. The text is loaded in between and compared afterwards.
  hxResourceStringsRepository().SetLocalizer(&ALocalizer);
  const QString ALocalized = hxCoreLoadLocalizedResString(*ARegistry.GetInfoByName(u"ABS")->DescriptionPtr);
  hxResourceStringsRepository().SetLocalizer(nullptr);
  EXPECT_EQ(ALocalized, QStringLiteral("Absolutwert."));
}

TEST(FunctionTexts, RegistersCategoriesParametersThenEachNameFollowedByItsDescription)
{
  const QStringList AIdentifiers = hxResourceStringsRepository().ProductIdentifiers(GProduct);
  const qsizetype AFirst = AIdentifiers.indexOf(QStringLiteral("sfnCategoryCommon"));
  ASSERT_GE(AFirst, 0);
  // 857 is the sum of 13 categories, 2 parameter texts, 458 names and 384 descriptions. The check
  // also makes sure that the fixed indexes below stay inside the list.
  ASSERT_GE(AIdentifiers.size(), AFirst + 857);
  const QStringList ATexts = AIdentifiers.mid(AFirst, 857);
  // Indexes 0 to 12 are the categories, 13 and 14 the parameter texts, and from 15 on names and
  // descriptions follow.
  EXPECT_EQ(ATexts[12], QStringLiteral("sfnCategoryText"));
  EXPECT_EQ(ATexts[13], QStringLiteral("sfnParamArray"));
  EXPECT_EQ(ATexts[14], QStringLiteral("sfnParamValue"));
  EXPECT_EQ(ATexts.mid(15, 4), QStringList({QStringLiteral("sfnASC"), QStringLiteral("sfnASCDescription"),
                                             QStringLiteral("sfnBahtText"), QStringLiteral("sfnBahtTextDescription")}));
  EXPECT_EQ(ATexts.back(), QStringLiteral("sfnVLookupDescription"));
  int ANames = 0, ADescriptions = 0;
  for (qsizetype I = 15; I < ATexts.size(); ++I) {
    if (ATexts[I].endsWith(QStringLiteral("Description"))) {
      ++ADescriptions;
      // A description has to stand directly behind its own name, so the entry before it plus the
      // suffix must give its identifier.
      EXPECT_EQ(ATexts[I], ATexts[I - 1] + QStringLiteral("Description"));
    } else {
      ++ANames;
    }
  }
  // The difference of 74 is the number of names without a description.
  EXPECT_EQ(ANames, 458);
  EXPECT_EQ(ADescriptions, 384);
  // CONFIDENCE and the engineering names stand without description.
  const qsizetype AConfidence = ATexts.indexOf(QStringLiteral("sfnConfidence"));
  // indexOf gives -1 for a missing identifier, so the position is checked before the entry after
  // it is read. That entry being another name proves that no description stands in between.
  ASSERT_GT(AConfidence, 0);
  EXPECT_EQ(ATexts[AConfidence + 1], QStringLiteral("sfnCovar"));
  const qsizetype ABitAnd = ATexts.indexOf(QStringLiteral("sfnBitAnd"));
  ASSERT_GT(ABitAnd, 0);
  EXPECT_EQ(ATexts[ABitAnd + 1], QStringLiteral("sfnBitLShift"));
}

}  // namespace
