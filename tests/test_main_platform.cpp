// Main of the platform's tests: nothing of the spreadsheet is linked or registered.
#include "tests/test_runner.h"

int main(int argc, char** argv) { return hxRunTests(argc, argv, nullptr, nullptr); }
