# Helpers shared by every folder's CMakeLists.txt.

# zte_library(<target> SOURCES ... [DEPS ...] [QT])
# One static library per source folder. Includes are relative to the project root
# ("foundation/gt/Text.h"); dependencies travel only through target_link_libraries.
function(zte_library target)
  cmake_parse_arguments(A "QT" "" "SOURCES;DEPS" ${ARGN})
  add_library(${target} STATIC ${A_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${A_DEPS})
  if(A_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# zte_tests(<target> SOURCES ... [DEPS ...] [QT])
# One GoogleTest executable per folder, each test case registered with CTest.
# Tests find fixtures through ZTE_SOURCE_DIR and write below ZTE_BINARY_DIR.
function(zte_tests target)
  if(NOT ZTE_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "QT" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  add_executable(${target} ${A_SOURCES})
  if(A_QT)
    # Tests that paint or build widgets get a QApplication (offscreen).
    target_link_libraries(${target} PRIVATE ${A_DEPS} platform_qt_test_main GTest::gtest GTest::gmock)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  else()
    target_link_libraries(${target} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  target_compile_definitions(${target} PRIVATE
    ZTE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZTE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      TIMEOUT ${A_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
endfunction()

# zte_benchmark(<target> SOURCES ... [DEPS ...]): built only in the optimised build.
function(zte_benchmark target)
  if(NOT ZTE_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${target} PRIVATE
    ZTE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZTE_BINARY_DIR="${PROJECT_BINARY_DIR}")
endfunction()

# zte_fuzzer(<target> SOURCES ... [DEPS ...]): libFuzzer targets, only with -DZTE_FUZZ=ON and clang.
function(zte_fuzzer target)
  if(NOT ZTE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_DEPS})
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()
