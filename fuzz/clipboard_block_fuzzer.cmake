# Seeds in corpus/clipboard_block: binary clipboard blocks copied from small sheets (values,
# formulas, styles, merges, links, column widths, array formulas, comments) and one drawing object;
# hostile ones: drawing objects and comment boxes anchored at the ends of the int range.
hx_add_fuzz_target(clipboard_block_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/clipboard_block_fuzzer.cpp DEPS spreadsheet_units CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/clipboard_block MUTATIONS 3000)
