add_executable(ods_load_bench ${CMAKE_CURRENT_SOURCE_DIR}/ods_load_bench.cpp)
target_link_libraries(ods_load_bench PRIVATE spreadsheet_units)
target_compile_definitions(ods_load_bench PRIVATE HX_BENCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
