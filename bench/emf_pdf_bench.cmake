add_executable(emf_pdf_bench ${CMAKE_CURRENT_SOURCE_DIR}/emf_pdf_bench.cpp)
target_link_libraries(emf_pdf_bench PRIVATE printing_pdf)
