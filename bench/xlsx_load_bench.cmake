add_executable(xlsx_load_bench ${CMAKE_CURRENT_SOURCE_DIR}/xlsx_load_bench.cpp)
target_link_libraries(xlsx_load_bench PRIVATE spreadsheet_units)
target_compile_definitions(xlsx_load_bench PRIVATE HX_BENCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
