// The whole formula engine core in one include, for the worksheet function files: tokens,
// reference tokens, the function call token, operators, the evaluation stack, the formula and
// the controller. Engine sources include the single headers they use.
#pragma once

#include "spreadsheet/formulas/formula.h"
#include "spreadsheet/formulas/formula_controller.h"
#include "spreadsheet/formulas/formula_function_token.h"
#include "spreadsheet/formulas/formula_operators.h"
#include "spreadsheet/formulas/formula_reference_tokens.h"
#include "spreadsheet/formulas/formula_result.h"
#include "spreadsheet/formulas/formula_tokens.h"
