hx_add_fuzz_target(zip_package_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/zip_package_fuzzer.cpp DEPS platform_core CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/zip_package MUTATIONS 5000)
