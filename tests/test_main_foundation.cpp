// Main of the foundation's tests: the foundation's units registered, no engine linked.
#include "spreadsheet/foundation/foundation_units.h"
#include "tests/test_runner.h"

int main(int argc, char** argv) { return hxRunTests(argc, argv, RegisterFoundationUnits, UnregisterFoundationUnits); }
