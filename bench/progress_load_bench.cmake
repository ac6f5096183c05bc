add_executable(progress_load_bench ${CMAKE_CURRENT_SOURCE_DIR}/progress_load_bench.cpp)
target_link_libraries(progress_load_bench PRIVATE app_window)
target_compile_definitions(progress_load_bench PRIVATE HX_BENCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
