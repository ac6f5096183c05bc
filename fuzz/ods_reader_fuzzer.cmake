# Seeds in corpus/ods_reader: small hand-made packages written by tools/make_ods_fixtures.py, the
# hostile_* files of tools/make_hostile_fuzz_seeds.py, interchange.ods (tests/data/ods/lo/partial/)
# and number_styles.ods, names_over_sheets.ods and encrypted.ods (tests/data/ods/lo/, lo/refused/), all saved
# by LibreOffice.
hx_add_fuzz_target(ods_reader_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ods_reader_fuzzer.cpp DEPS spreadsheet_units CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/ods_reader MUTATIONS 300)
