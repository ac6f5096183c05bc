/*
 * Checks the resource strings of the spreadsheet: which ones are registered and in what order,
 * their default texts, and how a localizer replaces them. The registration procedures are run on
 * local collections, and the identifiers found there are compared with those in the process-wide
 * repository, which the test main has filled beforehand. That repository is shared state, so a
 * test that unregisters the texts or sets a localizer must put things back for the tests after it.
 */
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <set>

namespace {

const QString ProductName = QString::fromLatin1(hxSpreadSheetProductName);

// Runs one registration procedure on an empty local collection, so the count is that of this set
// alone and the repository stays untouched. The identifiers are appended to the caller's list in
// registration order; with null they are not collected.
int CountOf(ThxAddResourceStringsProc AProc, QStringList* AIdentifiers = nullptr)
{
  ThxProductResourceStrings AProduct(ProductName);
  AProc(AProduct);
  if (AIdentifiers)
    for (int I = 0; I < AProduct.Count(); ++I)
      AIdentifiers->append(AProduct.Identifiers(I));
  return AProduct.Count();
}

class SpreadsheetTextsTest : public ::testing::Test {
protected:
  // The repository is given the address of a localizer that is local to a test, so the pointer
  // must not stay behind for the next one. Doing it here also covers a test that ends early.
  void TearDown() override { hxResourceStringsRepository().SetLocalizer(nullptr); }
};

}  // namespace

TEST_F(SpreadsheetTextsTest, BothSetsAreRegisteredInOrderUnderTheProductName)
{
  QStringList ACore, AControl;
  // The counts are exact: adding or removing a text means changing 90 or 86 here and again in the
  // sum below.
  EXPECT_EQ(CountOf(&hxSpreadSheetAddCoreResourceStrings, &ACore), 90);
  EXPECT_EQ(CountOf(&hxSpreadSheetAddControlResourceStrings, &AControl), 86);
  EXPECT_EQ(ACore.first(), QStringLiteral("shxTrue"));
  // The first, last and one inner position are enough to notice a text inserted or moved elsewhere
  // in the set: an insertion before index 9 shifts this one.
  EXPECT_EQ(ACore[9], QStringLiteral("shxDefaultSheetCaption"));
  EXPECT_EQ(ACore.last(), QStringLiteral("shxQuarterAbbreviation2"));
  EXPECT_EQ(AControl.first(), QStringLiteral("shxBuiltInPopupMenuBringToFront"));
  EXPECT_EQ(AControl[42], QStringLiteral("shxActionAutoFill"));
  EXPECT_EQ(AControl.last(), QStringLiteral("shxFormulaBarSelectionInfo"));

  // Every identifier once, each the Name of its resource string.
  const QStringList AAll = ACore + AControl;
  // A set drops duplicates, so a size of 176 proves that no identifier occurs twice, neither
  // within one set nor across both.
  EXPECT_EQ(std::set<QString>(AAll.begin(), AAll.end()).size(), size_t(90 + 86));
  ThxProductResourceStrings AProduct(ProductName);
  hxSpreadSheetAddCoreResourceStrings(AProduct);
  hxSpreadSheetAddControlResourceStrings(AProduct);
  for (int I = 0; I < AProduct.Count(); ++I)
    EXPECT_EQ(AProduct.Identifiers(I), QString::fromLatin1(AProduct.ResStrings(I)->Name));

  // The test main registered the units as the program does (other sets may share the product).
  QStringList ARegistered = hxResourceStringsRepository().ProductIdentifiers(ProductName);
  // Drops identifiers of other units but keeps the order of the rest, so the comparison below also
  // requires the core set to come before the control set.
  ARegistered.removeIf([&](const QString& AName) { return !AAll.contains(AName); });
  EXPECT_EQ(ARegistered, AAll);
}

TEST_F(SpreadsheetTextsTest, DefaultTexts)
{
  // The resource is held by reference, so its Name can be printed to tell which row failed.
  struct Case {
    const hxResourceString& Res;
    QString Expected;
  };
  // The texts are compared unformatted: placeholders such as %s and %d, the ampersands and the
  // \r\n breaks must be there as written, and the blank at the end of "The " and "Comment: "
  // counts too.
  const Case ACases[] = {
    {shxTrue, QStringLiteral("True")},
    {shxFalse, QStringLiteral("False")},
    {serNameError, QStringLiteral("#NAME?")},
    {serNAError, QStringLiteral("#N/A")},
    {serNullError, QStringLiteral("#NULL!")},
    {serDivZeroError, QStringLiteral("#DIV/0!")},
    {serValueError, QStringLiteral("#VALUE!")},
    {serNumError, QStringLiteral("#NUM!")},
    {serRefError, QStringLiteral("#REF!")},
    {shxErrorInternal, QStringLiteral("Internal error: \"%s\"")},
    {shxErrorInvalidReference, QStringLiteral("The \"%s\" reference at position %d is invalid")},
    {shxErrorInvalidDefinedNameSyntax,
     QStringLiteral("The syntax of this name is incorrect.\r\n\r\nVerify that the name:\r\n - Starts with a letter "
                    "or underscore\r\n - Does not include a space or unallowed character\r\n - Does not conflict "
                    "with an existing name in the workbook.")},
    {shxReplaceCellsDataConfirmation, QStringLiteral("There's already data here. Do you want to replace it?")},
    {shxErrorCircularPathPrefix, QStringLiteral("The ")},
    {shxConditionalFormattingAboveAverageOnStandardDeviation,
     QStringLiteral("%d std dev above average for the selected range")},
    {shxQuarterAbbreviation2, QStringLiteral("Q")},
    {shxBuiltInPopupMenuSplitCells, QStringLiteral("U&nmerge Cells")},
    {shxBuiltInPopupMenuPasteSpecial, QStringLiteral("Paste Special")},
    {shxBuiltInPopupMenuPasteSpecialShowDialog, QStringLiteral("Paste Special...")},
    {shxBuiltInPopupMenuPasteSpecialFormulasAndColumnWidths, QStringLiteral("Keep Source Column &Widths")},
    {shxBuiltInPopupMenuUnprotectSheet, QStringLiteral("Un&protect Sheet...")},
    {shxBuiltInPopupMenuUnhide, QStringLiteral("&Unhide")},
    {shxActionAutoFill, QStringLiteral("Auto Fill")},
    {shxActionChangeHyperlink, QStringLiteral("Change Hyperlink")},
    {shxActionClearCells, QStringLiteral("Clear Cell(s)")},
    {shxActionDeleteGroup, QStringLiteral("Ungroup")},
    {shxActionExpandCollapseGroup, QStringLiteral("Show/Hide Details")},
    {shxDefaultHyperlinkScreenTip,
     QStringLiteral("%s - Click once to follow.\r\nClick and hold to select this cell.")},
    {skxSelectionInDocument, QStringLiteral("<< Selection in Document >>")},
    {shxHyperlinkExecuteError, QStringLiteral("\"%s\" cannot be opened.")},
    {shxSetSingleCellAsPrintAreaConfirmation,
     QStringLiteral("You have selected a single cell for print area.\r\n\r\nIf this is correct, click OK.\r\nIf you "
                    "selected a single cell by mistake, click Cancel, select the cells you want to include, and "
                    "then click \"Set Print Area\" again")},
    {shxComment, QStringLiteral("Comment: ")},
    {shxFormulaBarSelectionInfo, QStringLiteral("%dR x %dC")},
  };
  for (const Case& C : ACases)
    EXPECT_EQ(hxCoreLoadLocalizedResString(C.Res), C.Expected) << C.Res.Name;

  // This long message is checked at its two ends only, so a change in the middle goes unnoticed
  // here.
  const QString ACircular = hxCoreLoadLocalizedResString(shxErrorCircularMessage);
  EXPECT_TRUE(ACircular.startsWith(QStringLiteral("Warning\r\nOne or more formulas contain a circular reference")));
  EXPECT_TRUE(ACircular.endsWith(QStringLiteral("circular references.\r\n\r\nClick OK to create a circular "
                                                "reference and continue.")));
}

TEST_F(SpreadsheetTextsTest, SheetCaptionIsAFormat)
{
  // The arguments replace the placeholders in order: 3 gives "Sheet3", and 4 and 2 give "4R x 2C".
  EXPECT_EQ(hxFormatResString(shxDefaultSheetCaption, {3}), QStringLiteral("Sheet3"));
  EXPECT_EQ(hxFormatResString(shxFormulaBarSelectionInfo, {4, 2}), QStringLiteral("4R x 2C"));
}

TEST_F(SpreadsheetTextsTest, LocalizerTextAndDefaultAfterUnregistering)
{
  ThxResourceStringsMapLocalizer ALocalizer;
  ALocalizer.SetText(QStringLiteral("shxTrue"), QStringLiteral("Wahr"));
  hxResourceStringsRepository().SetLocalizer(&ALocalizer);
  EXPECT_EQ(hxCoreLoadLocalizedResString(shxTrue), QStringLiteral("Wahr"));
  // The localizer has no entry for this string, so the lookup falls back to the default text.
  EXPECT_EQ(hxCoreLoadLocalizedResString(serDivZeroError), QStringLiteral("#DIV/0!"));

  // Takes the texts out of the repository for the whole process; the registration further down has
  // to follow, or later tests would miss them.
  UnregisterSpreadsheetTexts();
  // Other units (the formula engine) may still hold texts under the same product; ours must be gone.
  EXPECT_FALSE(hxResourceStringsRepository().ProductIdentifiers(ProductName).contains(QStringLiteral("shxTrue")));
  // The localizer is still set, but a string that is no longer registered gives its built-in text.
  EXPECT_EQ(hxCoreLoadLocalizedResString(shxTrue), QStringLiteral("True"));
  RegisterSpreadsheetTexts();
  // Registering again is enough to bring the translation back; the localizer need not be set a
  // second time.
  EXPECT_EQ(hxCoreLoadLocalizedResString(shxTrue), QStringLiteral("Wahr"));
}

TEST_F(SpreadsheetTextsTest, OperationAndBooleanLiterals)
{
  // The position in this array is the numeric value of the operation, so the order matters as much
  // as the texts. A text does not identify an operation by itself: "-" stands at 1 and at 16, and
  // the empty text at 15 and at 18, the last being opParen.
  const char* AExpected[hxSpreadSheetFormulaOperationCount] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=",
                                                               ">", "<>", " ", ",", ":", "", "-", "%", ""};
  for (int I = 0; I < hxSpreadSheetFormulaOperationCount; ++I)
    EXPECT_EQ(hxSpreadSheetDefaultOperations[I], QString::fromLatin1(AExpected[I])) << I;
  EXPECT_EQ(opParen, 18);
  // The bool serves as the array index, false being 0 and true 1. These literals are upper case,
  // unlike the default texts "True" and "False" of the resource strings.
  EXPECT_EQ(hxBoolToString[false], QStringLiteral("FALSE"));
  EXPECT_EQ(hxBoolToString[true], QStringLiteral("TRUE"));
}
