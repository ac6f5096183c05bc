# Seeds in corpus/csv_reader: small hand-written CSV files (quotes, line breaks, encodings).
hx_add_fuzz_target(csv_reader_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/csv_reader_fuzzer.cpp DEPS spreadsheet_units CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/csv_reader MUTATIONS 3000)
