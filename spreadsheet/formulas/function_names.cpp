// The registration of the function families' rows: into the registry, and their name and
// description texts into the message texts; the two words of signatures.
#include "spreadsheet/formulas/function_names.h"

const hxResourceString sfnParamArray{"sfnParamArray", QStringLiteral("array")};
const hxResourceString sfnParamValue{"sfnParamValue", QStringLiteral("value")};

ThxSpreadSheetFunctionParamInfo ThxSpreadSheetFunctionRowParams::ToParamInfo() const
{
  // A negative count is the mark set by Unknown(). It becomes nullopt, which the signature shows
  // as "(?)", while a count of 0 gives an empty list and "()".
  if (FCount < 0) return std::nullopt;
  return std::vector<ThxSpreadSheetFunctionParamKind>(FKinds, FKinds + FCount);
}

void hxSpreadSheetRegisterFunctionFamily(ThxSpreadSheetFunctionsRepository& ARepository,
                                         const ThxSpreadSheetFunctionFamily& AFamily)
{
  for (const ThxSpreadSheetFunctionRow& row : AFamily.Rows) {
    if (!row.Registered) continue;
    // The registry keeps the addresses of the row's texts and recognises a row on a second run by
    // the address of its name, so the rows must stay in place as long as the registry uses them.
    ARepository.Register(row.Name, row.Proc, row.Params.ToParamInfo(), row.Result, row.Token, AFamily.Type,
                         row.Description.Name ? &row.Description : nullptr, row.Prefix, row.AvailableInContainerControls);
  }
}

void hxSpreadSheetAddFunctionFamilyTexts(ThxProductResourceStrings& AProduct, const ThxSpreadSheetFunctionFamily& AFamily)
{
  // Rows with Registered false are not skipped here: their names are message texts too.
  for (const ThxSpreadSheetFunctionRow& row : AFamily.Rows) {
    AProduct.Add(QString::fromLatin1(row.Name.Name), &row.Name);
    if (row.Description.Name) AProduct.Add(QString::fromLatin1(row.Description.Name), &row.Description);
  }
}
