// Main of the spreadsheet's tests: the spreadsheet units registered as the program registers them.
#include "spreadsheet/spreadsheet_units.h"
#include "tests/test_runner.h"

int main(int argc, char** argv) { return hxRunTests(argc, argv, RegisterSpreadsheetUnits, UnregisterSpreadsheetUnits); }
