// The description texts of the worksheet functions (resource strings "sfn...Description"), one
// English sentence per function in its family's rows, a text a localizer may replace. The
// identifier of a description is the identifier of the function's name text followed by
// "Description". The cube, database and engineering names, and CONFIDENCE, have none.
#pragma once

#include "platform/core/resource_strings.h"

// The description of the function whose name text is AName (matched by identifier: "sfnAbs"
// gives "sfnAbsDescription"); nullptr when the function has none.
const hxResourceString* hxSpreadSheetFindFunctionDescription(const hxResourceString& AName);
// How many functions have a description.
int hxSpreadSheetFunctionDescriptionCount();
