hx_add_fuzz_target(xml_reader_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/xml_reader_fuzzer.cpp DEPS platform_core CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/xml_reader MUTATIONS 5000)
