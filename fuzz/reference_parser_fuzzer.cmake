hx_add_fuzz_target(reference_parser_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/reference_parser_fuzzer.cpp DEPS foundation CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/reference_parser MUTATIONS 20000)
