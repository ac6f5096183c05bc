#include "spreadsheet/foundation/spreadsheet_action_texts.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <set>

namespace {

const QString ProductName = QString::fromLatin1(hxSpreadSheetProductName);
const QString Prefix = QStringLiteral("shxSpreadSheetAction");

QStringList RegisteredActionIdentifiers()
{
  QStringList result = hxResourceStringsRepository().ProductIdentifiers(ProductName);
  result.removeIf([](const QString& AName) { return !AName.startsWith(Prefix); });
  return result;
}

// The caption without its accelerator: "&&" stands for "&", a single "&" goes.
QString WithoutAccelerator(const QString& ACaption)
{
  QString result;
  for (qsizetype i = 0; i < ACaption.size(); ++i) {
    if (ACaption[i] == u'&') {
      if (i + 1 < ACaption.size() && ACaption[i + 1] == u'&') { result += u'&'; ++i; }
      continue;
    }
    result += ACaption[i];
  }
  return result;
}

}  // namespace

TEST(ActionTexts, All242RegisteredOnceUnderTheProduct)
{
  const QStringList ids = RegisteredActionIdentifiers();
  EXPECT_EQ(ids.size(), 242);
  EXPECT_EQ(std::set<QString>(ids.begin(), ids.end()).size(), size_t(242));
  int captions = 0, hints = 0;
  for (const QString& id : ids) {
    if (id.endsWith(QStringLiteral("Caption"))) ++captions;
    else if (id.endsWith(QStringLiteral("Hint"))) ++hints;
    else ADD_FAILURE() << id.toStdString();
  }
  EXPECT_EQ(captions, 142);
  EXPECT_EQ(hints, 100);
}

TEST(ActionTexts, CommandsInTheirRelativeOrder)
{
  const QStringList ids = RegisteredActionIdentifiers();
  auto position = [&](const char* ACommand, const char* AKind) {
    return ids.indexOf(Prefix + QString::fromLatin1(ACommand) + QString::fromLatin1(AKind));
  };
  // Commands with a caption and a hint, caption first.
  const char* paired[] = {"CopySelection", "CutSelection", "PasteSelection", "ChangeFillColor", "ToggleFontBold",
                          "BordersAll", "BordersMore", "AlignHorizontalCenter", "MergeCellsAndCenter", "DeleteSheet",
                          "ZoomDefault", "FreezeTopRow", "PageSetup", "PrintPreview", "Undo", "FindAndReplace",
                          "PrintTitles", "InsertPicture", "ShowConditionalFormattingRulesManager",
                          "ConditionalFormattingClearRulesFromEntireSheet", "ProtectSheet", "ProtectWorkbook"};
  int previous = -1;
  for (const char* command : paired) {
    const int caption = position(command, "Caption");
    EXPECT_GT(caption, previous) << command;
    EXPECT_EQ(position(command, "Hint"), caption + 1) << command;
    previous = caption;
  }
  // Caption-only commands keep their relative order and have no hint.
  const char* captionOnly[] = {"PageOrientationGallery", "MorePaperSizes", "PageMarginsGalleryFooterPart",
                               "MorePageMargins", "ConditionalFormattingTopBottomRulesGallery",
                               "ConditionalFormattingIconSetsGalleryRatingsGroup", "AutoSumGallery",
                               "AutoSumGalleryMin", "CreateDefinedName", "UseDefinedNameInFormula"};
  previous = -1;
  for (const char* command : captionOnly) {
    const int caption = position(command, "Caption");
    EXPECT_GT(caption, previous) << command;
    EXPECT_EQ(position(command, "Hint"), -1) << command;
    previous = caption;
  }
}

TEST(ActionTexts, DefaultTexts)
{
  struct Case {
    const hxResourceString& Res;
    const char* Expected;
  };
  const Case cases[] = {
    {shxSpreadSheetActionCopySelectionCaption, "Copy"},
    {shxSpreadSheetActionToggleFontBoldCaption, "&Bold"},
    {shxSpreadSheetActionBordersMoreCaption, "More.."},
    {shxSpreadSheetActionFindAndReplaceCaption, "Find && Replace"},
    {shxSpreadSheetActionFindAndReplaceHint, "Find & Replace"},
    {shxSpreadSheetActionPrintPreviewCaption, "Print Pre&view"},
    {shxSpreadSheetActionPrintTitlesHint, "Specify rows and columns to repeat on each printed page."},
    {shxSpreadSheetActionProtectSheetHint, "Prevent unwanted changes from others by limiting their ability to edit."},
    {shxSpreadSheetActionProtectWorkbookHint,
     "Keep others from making structural changes to your workbook, such as moving, deleting or adding sheets."},
    {shxSpreadSheetActionConditionalFormattingTopBottomRulesGalleryTop10PercentsCaption, "Top 10%"},
    {shxSpreadSheetActionBordersOutsideThickCaption, "Thick Box Border"},
    {shxSpreadSheetActionFreezeTopRowCaption, "Freeze Top Row"},
    {shxSpreadSheetActionUnfreezePanesCaption, "Unfreeze Panes"},
    {shxSpreadSheetActionChangeFillColorCaption, "Fill Color"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Res.Default, QString::fromUtf8(c.Expected)) << c.Res.Name;
    EXPECT_EQ(hxCoreLoadLocalizedResString(c.Res), QString::fromUtf8(c.Expected)) << c.Res.Name;
  }
}

TEST(ActionTexts, HintsRepeatTheCaptionWithoutAccelerator)
{
  const ThxProductResourceStrings* product = hxResourceStringsRepository().FindProduct(ProductName);
  ASSERT_NE(product, nullptr);
  const std::set<QString> ownHints = {Prefix + "PrintTitlesHint", Prefix + "ProtectSheetHint", Prefix + "ProtectWorkbookHint"};
  int checked = 0;
  for (const QString& id : RegisteredActionIdentifiers()) {
    if (!id.endsWith(QStringLiteral("Hint")) || ownHints.count(id)) continue;
    const QString captionId = id.chopped(4) + QStringLiteral("Caption");
    const hxResourceString* caption = product->Find(captionId);
    ASSERT_NE(caption, nullptr) << captionId.toStdString();
    EXPECT_EQ(product->Find(id)->Default, WithoutAccelerator(caption->Default)) << id.toStdString();
    ++checked;
  }
  EXPECT_EQ(checked, 97);
}

TEST(ActionTexts, LocalizerReplacesAnActionText)
{
  ThxResourceStringsMapLocalizer localizer;
  localizer.SetText(QStringLiteral("shxSpreadSheetActionZoomInCaption"), QStringLiteral("Vergrößern"));
  hxResourceStringsRepository().SetLocalizer(&localizer);
  const QString text = hxCoreLoadLocalizedResString(shxSpreadSheetActionZoomInCaption);
  hxResourceStringsRepository().SetLocalizer(nullptr);
  EXPECT_EQ(text, QStringLiteral("Vergrößern"));
  EXPECT_EQ(hxCoreLoadLocalizedResString(shxSpreadSheetActionZoomInCaption), QStringLiteral("Zoom In"));
}
