// Start-up registration of the formula engine: its message texts, the function texts and every
// function name in the order of the categories, the implementations of this package, and the
// engine services the workbook model uses.
#pragma once

void RegisterFormulaEngine();
void UnregisterFormulaEngine();
