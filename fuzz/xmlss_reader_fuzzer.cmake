# Seeds in corpus/xmlss_reader: a document in the layout of another program's export and a small
# hand-written one (spans, merges, rich text, array formulas, comments), the hostile_* file of
# tools/make_hostile_fuzz_seeds.py, excel_flaws.xml (tests/data/xmlss/: names before their
# sheets, a style without an ID, frozen panes, spaces) and stored_results.xml (tests/data/xmlss/: stored values
# of functions the engine cannot compute, a whole column alone, an array constant over the limits).
hx_add_fuzz_target(xmlss_reader_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/xmlss_reader_fuzzer.cpp DEPS spreadsheet_units CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/xmlss_reader MUTATIONS 2000)
