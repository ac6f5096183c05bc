add_executable(app_startup_bench ${CMAKE_CURRENT_SOURCE_DIR}/app_startup_bench.cpp)
target_link_libraries(app_startup_bench PRIVATE app_window)
target_compile_definitions(app_startup_bench PRIVATE HX_BENCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
