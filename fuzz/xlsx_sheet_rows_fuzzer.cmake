# Seeds in corpus/xlsx_sheet_rows: a piece-size byte, then a worksheet part (from the xlsx_reader seeds
# and the shapes the scan hands to the XML reader).
hx_add_fuzz_target(xlsx_sheet_rows_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/xlsx_sheet_rows_fuzzer.cpp DEPS spreadsheet_units CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/xlsx_sheet_rows MUTATIONS 300)
