add_executable(xls_objects_bench ${CMAKE_CURRENT_SOURCE_DIR}/xls_objects_bench.cpp)
target_link_libraries(xls_objects_bench PRIVATE spreadsheet_units)
target_compile_definitions(xls_objects_bench PRIVATE HX_BENCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
