# Seeds in corpus/xlsx_formula_texts: formula texts, one a line (of every kind the workers read or
# leave to the loading thread).
hx_add_fuzz_target(xlsx_formula_texts_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/xlsx_formula_texts_fuzzer.cpp DEPS spreadsheet_units CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/xlsx_formula_texts MUTATIONS 300)
