# Helpers shared by every folder's CMakeLists.txt.

# Test programs and the libraries marked BATCHED compile their files a few at a
# time, each batch as one translation unit: under the sanitizers parsing and
# instrumenting the standard library, boost, Qt, GoogleTest and GoogleMock costs
# more than most files' own code, and a batch pays it once. A batch shares one
# scope, so the file-local helpers (anonymous namespace, static) of one target
# need distinct names. -DZTE_UNITY_BUILD=OFF compiles every file alone (quicker
# when editing one file over and over).
option(ZTE_UNITY_BUILD "Compile test programs and BATCHED libraries in batches of files" ON)
set(ZTE_UNITY_BATCH 8 CACHE STRING "Files compiled together as one batch")

function(zte_batch_sources target)
  if(ZTE_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${ZTE_UNITY_BATCH})
  endif()
endfunction()

# zte_library(<target> SOURCES ... [DEPS ...] [QT] [BATCHED])
# One static library per source folder. Includes are relative to the project root
# ("foundation/gt/Text.h"); dependencies travel only through target_link_libraries.
function(zte_library target)
  cmake_parse_arguments(A "QT;BATCHED" "" "SOURCES;DEPS" ${ARGN})
  add_library(${target} STATIC ${A_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${A_DEPS})
  if(A_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
  if(A_BATCHED)
    zte_batch_sources(${target})
  endif()
endfunction()

# zte_test_paths(<target>): ZTE_SOURCE_DIR and ZTE_BINARY_DIR for a test or bench
# program (platform/fakes/TestPaths.h), their values in one generated unit.
function(zte_test_paths target)
  if(NOT TARGET zte_test_paths)
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/zte_test_paths.cpp CONTENT [=[
#include "platform/fakes/TestPaths.h"
const char* const ZteTestPaths::kSourceDir = "@PROJECT_SOURCE_DIR@";
const char* const ZteTestPaths::kBinaryDir = "@PROJECT_BINARY_DIR@";
]=] @ONLY)
    add_library(zte_test_paths STATIC ${PROJECT_BINARY_DIR}/zte_test_paths.cpp)
    target_include_directories(zte_test_paths PRIVATE ${PROJECT_SOURCE_DIR})
  endif()
  target_link_libraries(${target} PRIVATE zte_test_paths)
  target_compile_options(${target} PRIVATE -include ${PROJECT_SOURCE_DIR}/platform/fakes/TestPaths.h)
endfunction()

# zte_tests(<target> SOURCES ... [DEPS ...] [QT] [TIMEOUT seconds] [EACH_CASE] [QPA platform])
# One GoogleTest executable per folder, registered with CTest. Tests find
# fixtures through ZTE_SOURCE_DIR and write below ZTE_BINARY_DIR. QPA is Qt's
# platform for the run, offscreen unless given (with options, such as its screens).
#
# CTest runs the executable in ZTE_TEST_SHARDS pieces (GoogleTest's own
# sharding, "<target>/<index>"), each one process that runs its share of the
# cases: under the sanitizers starting the program costs more than most of its
# cases, so one process per case spent most of the suite's time starting
# programs. A failing piece prints its failed cases by name; run one case with
# --gtest_filter. EACH_CASE registers every case on its own instead, for
# programs whose cases wait on real time and should overlap with each other.
# TIMEOUT is per case or per piece, ZTE_TEST_TIMEOUT unless given.
set(ZTE_TEST_SHARDS 4 CACHE STRING "Pieces CTest runs each test executable in")
# What CTest allows one registered test (a piece, a case, an Xvfb run) before it
# ends it: only a hang reaches it, also on two cores loaded to four times their
# number. Tests wait for events with a ceiling of their own well below it
# (platform/fakes/Eventually.h), so a failing wait still reports its line.
set(ZTE_TEST_TIMEOUT 600)

function(zte_tests target)
  if(NOT ZTE_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "QT;EACH_CASE" "TIMEOUT;QPA" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  if(A_QT)
    # Tests that paint or build widgets get a QApplication (offscreen).
    target_link_libraries(${target} PRIVATE ${A_DEPS} platform_qt_test_main GTest::gtest GTest::gmock)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  else()
    target_link_libraries(${target} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  zte_test_paths(${target})
  zte_batch_sources(${target})
  if(NOT A_QPA)
    set(A_QPA offscreen)
  endif()
  set(environment "QT_QPA_PLATFORM=${A_QPA};LC_ALL=C.UTF-8")
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT ${ZTE_TEST_TIMEOUT})
  endif()
  if(A_EACH_CASE)
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT ${ZTE_TEST_TIMEOUT}
      PROPERTIES
        TIMEOUT ${A_TIMEOUT}
        ENVIRONMENT "${environment}")
    return()
  endif()
  math(EXPR last "${ZTE_TEST_SHARDS} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${target}/${index} COMMAND ${target})
    set_tests_properties(${target}/${index} PROPERTIES
      TIMEOUT ${A_TIMEOUT}
      ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${ZTE_TEST_SHARDS};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()

# zte_benchmark(<target> SOURCES ... [DEPS ...]): built only in the optimised build.
function(zte_benchmark target)
  if(NOT ZTE_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
  zte_test_paths(${target})
endfunction()

# zte_fuzzer(<target> SOURCES ... [DEPS ...] [DEFINES ...]): with -DZTE_FUZZ=ON and
# clang a libFuzzer program for long runs; the target zte_fuzzers builds them all and
# only what they link (tools/build-fuzz.sh builds nothing else). In a test build the target becomes one
# entry of zte_fuzz_corpus instead (fuzz/CMakeLists.txt), an ordinary program that
# feeds the seed corpus kept in fuzz/corpus/<target> to the same entry point: one
# wrapper source per target renames it, and all of them link once, into one program.
function(zte_fuzzer target)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;DEFINES" ${ARGN})
  if(ZTE_FUZZ)
    add_executable(${target} ${A_SOURCES})
    target_link_libraries(${target} PRIVATE ${A_DEPS})
    target_compile_definitions(${target} PRIVATE ${A_DEFINES})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    set_property(GLOBAL APPEND PROPERTY ZTE_FUZZ_TARGETS ${target})
    return()
  endif()
  if(NOT ZTE_TESTS)
    return()
  endif()
  set(text "// Generated by zte_fuzzer(): ${target} as an entry of zte_fuzz_corpus.\n")
  foreach(define IN LISTS A_DEFINES)
    string(APPEND text "#define ${define}\n")
  endforeach()
  string(APPEND text "#define LLVMFuzzerTestOneInput ZteFuzz_${target}\n")
  foreach(source IN LISTS A_SOURCES)
    string(APPEND text "#include \"${CMAKE_CURRENT_SOURCE_DIR}/${source}\"\n")
  endforeach()
  string(APPEND text "#undef LLVMFuzzerTestOneInput\n")
  foreach(define IN LISTS A_DEFINES)
    string(APPEND text "#undef ${define}\n")
  endforeach()
  set(wrapper ${PROJECT_BINARY_DIR}/fuzz/entries/${target}.cpp)
  file(CONFIGURE OUTPUT ${wrapper} CONTENT "${text}")
  set_property(GLOBAL APPEND PROPERTY ZTE_FUZZ_TARGETS ${target})
  set_property(GLOBAL APPEND PROPERTY ZTE_FUZZ_ENTRIES ${wrapper})
  set_property(GLOBAL APPEND PROPERTY ZTE_FUZZ_DEPS ${A_DEPS})
endfunction()
