// The optional members of the package: the saved view state ("settings.xml") and the document
// properties ("meta.xml").
#include "spreadsheet/formats/ods/ods_reader.h"

#include "platform/core/streams.h"
#include "platform/core/xml_document.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_selection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view_options.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_references.h"

#include <algorithm>

namespace {

// Applies the saved view state and the document properties to the workbook being loaded. Both
// readers load their member into a small document tree, walk it by qualified element names and
// write straight to the workbook's options. View items outside the sheet entries act on the
// workbook, while a sheet's own items are partly applied at once and partly gathered, because
// panes, scroll position and cursor depend on several items together. Sheets are looked up by
// name, so they must exist before the view state is read. Missing or unreadable values fall back
// to defaults.
int ItemInteger(const ThxXMLNode& AItem, int ADefault)
{
  bool ok = false;
  // The whole trimmed text must be a decimal integer: "120" gives 120, while "", "12.5" and an
  // out-of-range number give the default.
  const int value = AItem.Text().trimmed().toInt(&ok);
  return ok ? value : ADefault;
}

// The view items of one sheet; the split positions freeze panes only in the frozen split mode.
struct TSheetViewItems {
  // Zero is not the frozen mode (2), so a sheet without split items ends up with no frozen panes.
  int HorizontalSplitMode = 0, VerticalSplitMode = 0;
  int HorizontalSplitPosition = 0, VerticalSplitPosition = 0;
  // -1 marks an item the sheet did not give; given values are clamped to 0 or more, so the two
  // cannot be confused.
  int CursorColumn = -1, CursorRow = -1;
  // The first rows and columns of the panes: the bottom one's row, the left one's column
  // without frozen columns, the right one's with them.
  int PositionBottom = -1, PositionLeft = -1, PositionRight = -1;
};

}  // namespace

// Nested callbacks descend from the settings element through the item sets and the first view to
// each table entry; a return inside one skips that node only, and the walk goes on with its
// siblings.
void ThxSpreadSheetODSReader::ReadSettingsFile()
{
  std::unique_ptr<hxMemoryStream> stream = ReadFile(QStringLiteral("settings.xml"));
  // The tree belongs to this local, so node pointers taken from it must not outlive the function.
  ThxXMLDocument document;
  document.LoadFromStream(*stream);
  const ThxXMLNode* root = document.Root()->First();
  if (!root || !root->First()) return;
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  // Applies one item, to the sheet when there is one, else to the workbook.
  auto apply = [&](const ThxXMLNode& AItem, ThxSpreadSheetTableView* AView, TSheetViewItems* ASheetItems) {
    const QString name = AItem.Attributes().GetValueAsString(u"config:name");
    // Decoded for every item but used only by the on/off ones; the others read the text again in
    // their own way.
    const bool flag = ThxXMLHelper::DecodeBoolean(AItem.Text().trimmed());
    if (name == u"ShowGrid") {
      if (AView)
        AView->Options().SetGridLines(flag ? bTrue : bFalse);
      else
        spreadSheet->OptionsView().SetGridLines(flag);
    } else if (name == u"ActiveTable") {
      // A name that matches no sheet leaves the active sheet as it is.
      if (ThxSpreadSheetCustomView* sheet = spreadSheet->GetSheetByName(AItem.Text())) spreadSheet->SetActiveSheet(sheet);
    } else if (name == u"ShowZeroValues")
      spreadSheet->OptionsView().SetZeroValues(flag);
    else if (name == u"HasColumnRowHeaders")
      spreadSheet->OptionsView().SetHeaders(flag);
    else if (name == u"HasSheetTabs")
      spreadSheet->OptionsView().SetSheetTabs(flag);
    else if (!AView || !ASheetItems)
      return;
    else if (name == u"ZoomValue")
      AView->Options().SetZoomFactor(ItemInteger(AItem, 100));
    else if (name == u"CursorPositionX")
      ASheetItems->CursorColumn = std::clamp(ItemInteger(AItem, 0), 0, hxSpreadSheetMaxColumnIndex);
    else if (name == u"CursorPositionY")
      ASheetItems->CursorRow = std::clamp(ItemInteger(AItem, 0), 0, hxSpreadSheetMaxRowIndex);
    else if (name == u"HorizontalSplitMode")
      ASheetItems->HorizontalSplitMode = ItemInteger(AItem, 0);
    else if (name == u"VerticalSplitMode")
      ASheetItems->VerticalSplitMode = ItemInteger(AItem, 0);
    else if (name == u"HorizontalSplitPosition")
      ASheetItems->HorizontalSplitPosition = ItemInteger(AItem, 0);
    else if (name == u"VerticalSplitPosition")
      ASheetItems->VerticalSplitPosition = ItemInteger(AItem, 0);
    else if (name == u"PositionBottom")
      ASheetItems->PositionBottom = std::clamp(ItemInteger(AItem, 0), 0, hxSpreadSheetMaxRowIndex);
    else if (name == u"PositionLeft")
      ASheetItems->PositionLeft = std::clamp(ItemInteger(AItem, 0), 0, hxSpreadSheetMaxColumnIndex);
    else if (name == u"PositionRight")
      ASheetItems->PositionRight = std::clamp(ItemInteger(AItem, 0), 0, hxSpreadSheetMaxColumnIndex);
  };
  root->First()->ForEach([&](ThxXMLNode* ASet) {
    // The document's settings: whether the sheet tabs show.
    if (ASet->Name() == u"config:config-item-set" && ASet->Attributes().GetValueAsString(u"config:name") == u"ooo:configuration-settings") {
      // The view settings may hold HasSheetTabs too; whichever set comes later in the member wins.
      ASet->ForEach([&](ThxXMLNode* AItem) {
        if (AItem->Name() == u"config:config-item" && AItem->Attributes().GetValueAsString(u"config:name") == u"HasSheetTabs")
          apply(*AItem, nullptr, nullptr);
      });
      return;
    }
    if (ASet->Name() != u"config:config-item-set" || ASet->Attributes().GetValueAsString(u"config:name") != u"ooo:view-settings") return;
    ASet->ForEach([&](ThxXMLNode* AViews) {
      if (AViews->Name() != u"config:config-item-map-indexed" || AViews->Attributes().GetValueAsString(u"config:name") != u"Views" ||
          !AViews->First())
        return;
      // The first view only; its items outside the Tables map are the workbook's.
      AViews->First()->ForEach([&](ThxXMLNode* AEntry) {
        if (AEntry->Name() == u"config:config-item") {
          // Without a sheet, ShowGrid goes to the workbook's options, and items that need a sheet,
          // such as ZoomValue, are dropped.
          apply(*AEntry, nullptr, nullptr);
          return;
        }
        if (AEntry->Name() != u"config:config-item-map-named" || AEntry->Attributes().GetValueAsString(u"config:name") != u"Tables") return;
        AEntry->ForEach([&](ThxXMLNode* ATable) {
          // Null both for a name without a sheet and for a sheet that is not a table view; the
          // entry is then skipped.
          auto* view = dynamic_cast<ThxSpreadSheetTableView*>(spreadSheet->GetSheetByName(ATable->Attributes().GetValueAsString(u"config:name")));
          if (!view) return;
          // Gathered first and applied after the loop, since a split's mode and position may come
          // in either order.
          TSheetViewItems items;
          ATable->ForEach([&](ThxXMLNode* AItem) {
            if (AItem->Name() == u"config:config-item") apply(*AItem, view, &items);
          });
          // The position counts frozen columns, the view wants the last frozen index: position 3
          // freezes columns 0 to 2 and gives 2, position 0 gives -1, nothing frozen.
          const int column = items.HorizontalSplitMode == 2 ? items.HorizontalSplitPosition - 1 : -1;
          const int row = items.VerticalSplitMode == 2 ? items.VerticalSplitPosition - 1 : -1;
          view->SetFrozenRow(std::min(row, hxSpreadSheetMaxRowIndex));
          view->SetFrozenColumn(std::min(column, hxSpreadSheetMaxColumnIndex));
          // The scroll position, on a sheet that has a layout (nothing without one).
          const int firstColumn = column >= 0 ? items.PositionRight : items.PositionLeft;
          // The left and top edges: past frozen panes they are the first scrollable column and row.
          if (firstColumn > column) view->ViewInfo().ChangeVisibleEdge(0, firstColumn);
          // With rows 0 to 2 frozen, a bottom position of 5 scrolls to row 5, but 2 is ignored as
          // it lies in the frozen part; an absent position (-1) never passes.
          if (items.PositionBottom > row) view->ViewInfo().ChangeVisibleEdge(1, items.PositionBottom);
          // One coordinate is enough; the missing one becomes 0.
          if (items.CursorColumn >= 0 || items.CursorRow >= 0) {
            const int focusColumn = std::max(0, items.CursorColumn), focusRow = std::max(0, items.CursorRow);
            view->Selection().Clear();
            // A selection of one cell: the rectangle takes column before row, the focus arguments
            // row before column.
            view->Selection().Add(TRect(focusColumn, focusRow, focusColumn, focusRow), Qt::KeyboardModifiers(), focusRow, focusColumn);
          }
        });
      });
    });
  });
}

void ThxSpreadSheetODSReader::ReadMetadataFile()
{
  std::unique_ptr<hxMemoryStream> stream = ReadFile(QStringLiteral("meta.xml"));
  ThxXMLDocument document;
  document.LoadFromStream(*stream);
  const ThxXMLNode* root = document.Root()->First();
  // A null root is passed on as a null meta, so either missing element leaves the workbook's
  // metadata untouched.
  const ThxXMLNode* meta = root ? root->FindChild(u"office:meta") : nullptr;
  if (!meta) return;
  ThxSpreadSheetOptionsMetadata& metadata = SpreadSheet()->OptionsMetadata();
  // A missing element reads as an empty string, which the setters below still store over the
  // earlier value.
  auto text = [&](QStringView AName) {
    const ThxXMLNode* node = meta->FindChild(AName);
    return node ? node->Text().trimmed() : QString();
  };
  // An absent or undecodable date is stored as 0; the reset on failure keeps a partly decoded
  // value out.
  auto date = [&](QStringView AName) {
    TDateTime value = 0;
    if (!ThxXMLHelper::TryDecodeDateTime(text(AName), value)) value = 0;
    return value;
  };
  metadata.SetCreated(date(u"meta:creation-date"));
  metadata.SetCreatedBy(text(u"meta:initial-creator"));
  metadata.SetDescription(text(u"dc:description"));
  metadata.SetKeywords(text(u"meta:keyword"));
  metadata.SetLastModifiedBy(text(u"dc:creator"));
  metadata.SetLastModified(date(u"dc:date"));
  metadata.SetLastPrinted(date(u"meta:print-date"));
  metadata.SetSubject(text(u"dc:subject"));
  metadata.SetTitle(text(u"dc:title"));
}
