/*
 * Keeps the workbook's default style object tied to the pool's default handle while still letting
 * it be edited. CloneHandle starts an edit on a private copy, DoSetHandle writes into that copy
 * while the update lock is held, and ReplaceHandle ends the edit by copying differing contents
 * back into the pool. StyleChanged is raised only after contents have been assigned.
 */
#include "spreadsheet/core/model/cells/spreadsheet_default_cell_style.h"

#include "spreadsheet/foundation/spreadsheet_cell_styles.h"

ThxSpreadSheetDefaultCellStyle::ThxSpreadSheetDefaultCellStyle(IhxSpreadSheetCellStyleOwner* AOwner)
  : ThxSpreadSheetCellStyle(AOwner)
{
  FConstructed = true;
}

void ThxSpreadSheetDefaultCellStyle::CloneHandle()
{
  // The edit works on a private copy; the owner records the change before it.
  FOwner->StyleChanging();
  FPrevHandle = FHandle;
  std::unique_ptr<ThxSpreadSheetCellStyleHandle> clone = FHandle->Clone();
  FHandle = Ref<ThxSpreadSheetCellStyleHandle>(clone.release());
}

void ThxSpreadSheetDefaultCellStyle::ReplaceHandle()
{
  // The local reference keeps the edited copy alive after FHandle returns to the pool's default,
  // since its contents are still to be compared and copied.
  const Ref<ThxSpreadSheetCellStyleHandle> edited = std::move(FHandle);
  FPrevHandle = nullptr;
  ThxSpreadSheetCellStyleHandle* defaultStyle = CellStyles().DefaultStyle();
  FHandle = Ref<ThxSpreadSheetCellStyleHandle>(defaultStyle);
  if (!edited || edited.Get() == defaultStyle || edited->IsEqual(*defaultStyle)) return;
  CellStyles().AssignDefaultStyle(*edited);
  FOwner->StyleChanged();
}

void ThxSpreadSheetDefaultCellStyle::DoSetHandle(ThxSpreadSheetCellStyleHandle* AValue)
{
  ThxSpreadSheetCellStyleHandle* defaultStyle = CellStyles().DefaultStyle();
  // Until construction has finished, or with no handle held, AValue is ignored and the pool's
  // default is bound.
  if (!FConstructed || !FHandle) {
    FHandle = Ref<ThxSpreadSheetCellStyleHandle>(defaultStyle);
    return;
  }
  if (FUpdateLockCount > 0) {
    // Inside an edit the private copy takes the handle's contents.
    if (AValue && AValue != FHandle.Get()) FHandle->Assign(*AValue);
    return;
  }
  if (!AValue || AValue == defaultStyle) return;
  if (AValue->IsEqual(*defaultStyle)) return;
  FOwner->StyleChanging();
  CellStyles().AssignDefaultStyle(*AValue);
  FOwner->StyleChanged();
}

void ThxSpreadSheetDefaultCellStyle::ReleaseHandle()
{
  FPrevHandle = nullptr;
  FHandle = nullptr;
}

void ThxSpreadSheetDefaultCellStyle::Reset()
{
  const Ref<ThxSpreadSheetCellStyleHandle> fresh = CellStyles().AddStyle(CellStyles().CreateStyle());
  SetHandle(fresh.Get());
}
