# Seeds in corpus/rtf_reader: small RTF texts as rich-edit controls and spreadsheet programs write them.
hx_add_fuzz_target(rtf_reader_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/rtf_reader_fuzzer.cpp DEPS platform_core CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/rtf_reader MUTATIONS 4000)
