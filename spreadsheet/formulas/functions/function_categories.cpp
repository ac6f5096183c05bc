#include "spreadsheet/formulas/functions/function_categories.h"


void hxSpreadSheetRegisterOtherFunctions(ThxSpreadSheetFunctionsRepository& ARepository)
{
  hxSpreadSheetRegisterDateTimeFunctions(ARepository);
  hxSpreadSheetRegisterFinancialFunctions(ARepository);
  hxSpreadSheetRegisterInformationFunctions(ARepository);
  hxSpreadSheetRegisterLogicalFunctions(ARepository);
  hxSpreadSheetRegisterLookupFunctions(ARepository);
  hxSpreadSheetRegisterTextFunctions(ARepository);
}
