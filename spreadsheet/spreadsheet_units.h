// Start-up and shutdown of the spreadsheet units: everything later code looks up by class or by
// name (message texts, pattern brushes, worksheet functions, file formats, class names, ...) is
// registered here, explicitly, and unregistered in reverse order.
#pragma once

void RegisterSpreadsheetUnits();
void UnregisterSpreadsheetUnits();
