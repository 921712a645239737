# Test, fuzz and benchmark targets. Labels: unit, integration, conformance, gui, e2e (and fuzz in the
# fuzzing build). The target `unit_tests` builds every unit test executable, which is what the
# sanitizer build compiles.

find_package(GTest REQUIRED)
include(GoogleTest)

set_property(GLOBAL PROPERTY FL_UNIT_TEST_TARGETS "")
set_property(GLOBAL PROPERTY FL_FUZZ_TARGETS "")

# fl_add_test(<name> LABEL <label> SOURCES <files>... [LIBS <libs>...] [ENV <VAR=value>...])
# One GoogleTest executable; each test case is a CTest test carrying the label.
function(fl_add_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT ARG_LABEL)
    message(FATAL_ERROR "fl_add_test(${name}): LABEL is required")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(FL_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE fl_options fl_test_support GTest::gmock GTest::gtest_main
                                        ${ARG_LIBS})
  set(env "FL_CORPORA_DIR=${FL_CORPORA_DIR}" "FL_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
          "FL_LIB_DIR=${CMAKE_BINARY_DIR}/lib" "QT_QPA_PLATFORM=offscreen" ${ARG_ENV})
  # Each discovered test runs through `cmake -E env`: the test discovery of CMake 3.25 splits a
  # list-valued ENVIRONMENT property, so only its first variable would reach the test.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${env})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABEL STREQUAL "unit")
    set_property(GLOBAL APPEND PROPERTY FL_UNIT_TEST_TARGETS ${name})
  endif()
endfunction()

# fl_add_fuzzer(<name> SOURCES <files>... [LIBS <libs>...])
# Built only with FL_FUZZ; runs for FL_FUZZ_SECONDS under ctest on its seed corpus (fuzz/corpus/<name>).
function(fl_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT FL_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE fl_options ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(work ${CMAKE_BINARY_DIR}/fuzz-work/${name})
  set(seeds ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
            sh -c "mkdir -p '${work}' && exec '$<TARGET_FILE:${name}>' -max_total_time=${FL_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 '${work}' $(test -d '${seeds}' && echo '${seeds}')")
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 300)
  set_property(GLOBAL APPEND PROPERTY FL_FUZZ_TARGETS ${name})
endfunction()

# fl_add_benchmark(<name> SOURCES <files>... [LIBS <libs>...]): a Google Benchmark program, run by hand.
function(fl_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(FL_FUZZ OR FL_SANITIZE)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE fl_options benchmark::benchmark_main ${ARG_LIBS})
endfunction()

function(fl_finish_test_targets)
  get_property(units GLOBAL PROPERTY FL_UNIT_TEST_TARGETS)
  add_custom_target(unit_tests)
  if(units)
    add_dependencies(unit_tests ${units})
  endif()
  get_property(fuzzers GLOBAL PROPERTY FL_FUZZ_TARGETS)
  add_custom_target(fuzzers)
  if(fuzzers)
    add_dependencies(fuzzers ${fuzzers})
  endif()
endfunction()
