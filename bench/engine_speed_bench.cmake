add_executable(engine_speed_bench ${CMAKE_CURRENT_SOURCE_DIR}/engine_speed_bench.cpp)
target_compile_definitions(engine_speed_bench PRIVATE HX_BENCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_include_directories(engine_speed_bench PRIVATE ${CMAKE_SOURCE_DIR})
add_dependencies(engine_speed_bench formula_bench formula_parse_bench xlsx_load_bench xlsx_save_bench app_startup_bench xls_bench
                 ods_load_bench interchange_bench)
