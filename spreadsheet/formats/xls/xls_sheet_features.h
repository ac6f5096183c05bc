// The sheet protection feature of BIFF8 (the FEATHDR record of a sheet): the bits of its option
// flags, each allowing one action on the protected sheet.
#pragma once

#include "spreadsheet/core/model/protection/spreadsheet_protection.h"

#include <utility>

inline constexpr quint16 hxXLSFeatureHeaderRecord = 0x0867;
inline constexpr int hxXLSProtectionFeature = 2;

inline constexpr std::pair<int, int> hxXLSProtectionFeatureBits[] = {
  {0, ThxSpreadSheetSheetProtectionOptions::pAllowEditContainers},  {2, ThxSpreadSheetSheetProtectionOptions::pAllowFormatCells},
  {3, ThxSpreadSheetSheetProtectionOptions::pAllowResizeColumns},   {4, ThxSpreadSheetSheetProtectionOptions::pAllowResizeRows},
  {5, ThxSpreadSheetSheetProtectionOptions::pAllowInsertColumns},   {6, ThxSpreadSheetSheetProtectionOptions::pAllowInsertRows},
  {7, ThxSpreadSheetSheetProtectionOptions::pAllowEditHyperlinks},  {8, ThxSpreadSheetSheetProtectionOptions::pAllowDeleteColumns},
  {9, ThxSpreadSheetSheetProtectionOptions::pAllowDeleteRows},      {10, ThxSpreadSheetSheetProtectionOptions::pAllowSelectLockedCells},
  {11, ThxSpreadSheetSheetProtectionOptions::pAllowSort},           {14, ThxSpreadSheetSheetProtectionOptions::pAllowSelectUnlockedCells},
};
