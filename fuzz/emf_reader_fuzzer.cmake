hx_add_fuzz_target(emf_reader_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/emf_reader_fuzzer.cpp DEPS printing_pdf CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/emf_reader MUTATIONS 2000)
