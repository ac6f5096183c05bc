add_executable(view_paint_bench ${CMAKE_CURRENT_SOURCE_DIR}/view_paint_bench.cpp)
target_link_libraries(view_paint_bench PRIVATE core_view spreadsheet_units)
# A window with the control and a workbook, for looking at the sheet (and screenshots under Xvfb).
add_executable(sheet_viewer ${CMAKE_CURRENT_SOURCE_DIR}/sheet_viewer.cpp)
target_link_libraries(sheet_viewer PRIVATE core_view spreadsheet_units)
