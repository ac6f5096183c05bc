// Print areas and print titles kept by file formats as defined names: the reader hands such a
// name over, and it becomes the print area or the rows and columns to repeat of its sheet.
#pragma once

#include "platform/core/geometry.h"

#include <vector>

class ThxSpreadSheetCustomView;
class ThxSpreadSheetDefinedName;

class ThxSpreadSheetPrintAreasHelper {
public:
  // The areas of the name's references that lie on one sheet: the name's scope sheet, or for a
  // workbook-level name the sheet of its first reference (returned in AView; nullptr when the
  // name refers to no area).
  static std::vector<TRect> GetUsedAreas(const ThxSpreadSheetDefinedName* ADefinedName, ThxSpreadSheetCustomView*& AView);
  // The union of the name's areas becomes its table sheet's print area. Frees the name, also on
  // failure.
  static void ImportPrintArea(ThxSpreadSheetDefinedName* ADefinedName);
  // Each area of the name, in order: whole columns become the columns to repeat, whole rows the
  // rows to repeat (a later area of a kind replaces an earlier one); other areas are passed over.
  // Frees the name, also on failure.
  static void ImportPrintTitles(ThxSpreadSheetDefinedName* ADefinedName);
};
