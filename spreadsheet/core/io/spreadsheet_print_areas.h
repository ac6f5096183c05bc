// Print areas and print titles kept by file formats as defined names: the reader hands such a
// name over, and it becomes the print area or the rows and columns to repeat of its sheet.
#pragma once

class ThxSpreadSheetDefinedName;

class ThxSpreadSheetPrintAreasHelper {
public:
  // The union of the name's areas becomes its table sheet's print area. Frees the name, also on
  // failure.
  static void ImportPrintArea(ThxSpreadSheetDefinedName* ADefinedName);
  // Each area of the name, in order: whole columns become the columns to repeat, whole rows the
  // rows to repeat (a later area of a kind replaces an earlier one); other areas are passed over.
  // Frees the name, also on failure.
  static void ImportPrintTitles(ThxSpreadSheetDefinedName* ADefinedName);
};
