add_executable(inflate_bench ${CMAKE_CURRENT_SOURCE_DIR}/inflate_bench.cpp)
target_link_libraries(inflate_bench PRIVATE platform_core ZLIB::ZLIB)
target_include_directories(inflate_bench PRIVATE ${CMAKE_SOURCE_DIR})
# libdeflate is measured beside zlib when it is installed (Debian's libdeflate-dev); the product
# does not use it.
find_path(HX_LIBDEFLATE_INCLUDE_DIR libdeflate.h)
find_library(HX_LIBDEFLATE_LIBRARY deflate)
if(HX_LIBDEFLATE_INCLUDE_DIR AND HX_LIBDEFLATE_LIBRARY)
  target_include_directories(inflate_bench PRIVATE ${HX_LIBDEFLATE_INCLUDE_DIR})
  target_link_libraries(inflate_bench PRIVATE ${HX_LIBDEFLATE_LIBRARY})
  target_compile_definitions(inflate_bench PRIVATE HX_HAVE_LIBDEFLATE)
endif()
