// The description texts of the worksheet functions (resource strings "sfn...Description").
#pragma once

#include "platform/core/resource_strings.h"

// The description of the function whose name text is AName (matched by identifier: "sfnAbs"
// gives "sfnAbsDescription"); nullptr when the function has none.
const hxResourceString* hxSpreadSheetFindFunctionDescription(const hxResourceString& AName);
// Every description text, in the order of the name texts.
int hxSpreadSheetFunctionDescriptionCount();
const hxResourceString& hxSpreadSheetFunctionDescription(int AIndex);
