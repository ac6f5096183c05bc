# hx_add_library(name SOURCES ... DEPS ...): a static library whose include root is the repository root.
function(hx_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# hx_add_test(name [MAIN main] SOURCES ... DEPS ...): one GoogleTest executable, registered with CTest
# as one test. MAIN is the test main of the folder's level (tests/CMakeLists.txt): it starts Qt
# offscreen and registers the units that level needs; without it, the spreadsheet units (hx_test_main).
function(hx_add_test name)
  cmake_parse_arguments(ARG "" "MAIN" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_MAIN)
    set(ARG_MAIN hx_test_main)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_MAIN} ${ARG_DEPS} GTest::gtest GTest::gmock)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HX_SOURCE_DIR=${PROJECT_SOURCE_DIR};HX_CORPUS_DIR=${PROJECT_SOURCE_DIR}/../shared/corpus")
endfunction()

# hx_add_fuzz_target(name SOURCES ... DEPS ... CORPUS dir): a reader's LLVMFuzzerTestOneInput, linked
# into the replay driver, run over its seed corpus plus deterministic mutations as one CTest test.
function(hx_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS;MUTATIONS" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_MUTATIONS)
    set(ARG_MUTATIONS 2000)
  endif()
  if(HX_LIBFUZZER)
    # The start-up hook is compiled into the target itself: from a static library nothing would
    # pull it in, and libFuzzer would run without the QGuiApplication that font look-ups need.
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/libfuzzer_init.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} Qt6::Gui)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE hx_fuzz_replay ${ARG_DEPS})
  add_test(NAME ${name} COMMAND ${name} --mutations=${ARG_MUTATIONS} ${ARG_CORPUS})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
