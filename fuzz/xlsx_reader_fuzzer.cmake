# Seeds in corpus/xlsx_reader: small workbooks from the libxlsxwriter functional test files (BSD licence),
# and the hostile_* files of tools/make_hostile_fuzz_seeds.py.
hx_add_fuzz_target(xlsx_reader_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/xlsx_reader_fuzzer.cpp DEPS spreadsheet_units CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/xlsx_reader MUTATIONS 300)
