// The built-in number formats of a format pool: workbook files name common formats by a small ID.
// The list maps IDs to interned format handles and back; the currency and accounting codes (IDs 5-8
// and 41-44) are made from the process-wide format settings and rebuilt in place by Refresh when
// the regional settings change.
#pragma once

#include "platform/core/format_settings.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"

#include <QString>

#include <vector>

class ThxSpreadSheetFormats;

class ThxSpreadSheetPredefinedFormats {
public:
  // The list, then Refresh.
  explicit ThxSpreadSheetPredefinedFormats(ThxSpreadSheetFormats& AOwner);
  virtual ~ThxSpreadSheetPredefinedFormats();
  ThxSpreadSheetPredefinedFormats(const ThxSpreadSheetPredefinedFormats&) = delete;
  ThxSpreadSheetPredefinedFormats& operator=(const ThxSpreadSheetPredefinedFormats&) = delete;

  ThxSpreadSheetFormats& Owner() const { return *FOwner; }
  int Count() const { return int(FItems.size()); }
  ThxSpreadSheetFormatHandle* Items(int AIndex) const { return FItems[std::size_t(AIndex)].Get(); }
  bool Contains(const ThxSpreadSheetFormatHandle* AFormat) const;

  // For each built-in format in creation order: a handle already in the list gets its (possibly
  // new) code in place, keeping its identity; a missing one is interned and appended.
  void Refresh();
  // The first handle with that ID; nil when none.
  ThxSpreadSheetFormatHandle* GetFormatHandleByID(int AID) const;
  // The ID of the first handle whose code equals AFormatCode exactly (case-sensitive); -1 when none.
  int GetIDByFormatCode(const QString& AFormatCode) const;

  // The code of a built-in ID for the given settings (empty for an ID that is no built-in format).
  static QString BuiltInFormatCode(int AID, const FormatSettings& ASettings);
  // The built-in IDs in creation order.
  static const std::vector<int>& BuiltInIDs();

private:
  ThxSpreadSheetFormats* FOwner;
  std::vector<Ref<ThxSpreadSheetFormatHandle>> FItems;
};
