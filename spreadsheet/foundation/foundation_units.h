// Start-up and shutdown of the foundation's units: the message texts, the localization helper and
// the pattern brushes, registered in this order and unregistered in reverse. The spreadsheet units
// start with these; the foundation's tests need nothing more.
#pragma once

void RegisterFoundationUnits();
void UnregisterFoundationUnits();
