# Seeds in corpus/native_reader: small workbooks written by our own native writer (a default
# workbook, one with cells of every type, styles, a rich text, formulas, merges, groups, names and
# protection, and a two-sheet one with print options and hyperlinks), and two that long runs found:
# a SUM over the cells of an array formula whose value is four whole rows (slow), and an array
# formula reading its own area with a huge iteration count (the stack overflowed).
hx_add_fuzz_target(native_reader_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/native_reader_fuzzer.cpp DEPS spreadsheet_units CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/native_reader MUTATIONS 300)
