add_executable(scale_bench ${CMAKE_CURRENT_SOURCE_DIR}/scale_bench.cpp)
target_link_libraries(scale_bench PRIVATE spreadsheet_units)
