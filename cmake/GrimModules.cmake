# Helpers shared by the subsystem folders and the tests.
#
# A subsystem folder's CMakeLists.txt calls grim_module(): every .cpp of the folder joins the
# engine library, except files ending in "_app.cpp", which only the grimedit program carries,
# and the files an earlier grim_base_sources() of the folder gave to the base library.

# grim_base_sources(files...): modules of this folder that go into the base library grimbase
# (which the engine links, and the dismount tool alone) instead of the engine.
function(grim_base_sources)
  foreach(f ${ARGN})
    target_sources(grimbase PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${f})
    set_property(GLOBAL APPEND PROPERTY GRIM_BASE_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
endfunction()

function(grim_module)
  file(GLOB _all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  get_property(_base GLOBAL PROPERTY GRIM_BASE_SOURCES)
  set(_lib "")
  set(_app "")
  foreach(f ${_all})
    if(f IN_LIST _base)
      continue()
    elseif(f MATCHES "_app\\.cpp$")
      list(APPEND _app ${f})
    else()
      list(APPEND _lib ${f})
    endif()
  endforeach()
  if(_lib)
    target_sources(grimengine PRIVATE ${_lib})
  endif()
  if(_app)
    target_sources(grimedit PRIVATE ${_app})
  endif()
endfunction()

# The test programs: one GoogleTest program per test folder, whose tests CTest lists and runs one
# by one, always headless (GRIM_HEADLESS=1: a fatal box must never wait for a click).
# The build's sample folder, the grimedit and dismount paths, the test data folder and the folder
# of the test driver libraries (tests/support/testdriver.cpp) reach the code as the macros
# GRIM_TEST_SAMPLE, GRIM_TEST_GRIMEDIT, GRIM_TEST_DISMOUNT, GRIM_TEST_DATA and GRIM_TEST_DRIVERS.
# Every test program carries the shared test support (tests/support/testhome.h: temporary program
# folders, child processes; tests/support/testend.h: drops run after each test;
# tests/support/golden.h: golden image comparison), compiled once, and
# is compiled with one precompiled header (GoogleTest, GoogleMock, the standard headers the tests
# use most, the test support's program folder), made once with the support and reused by all.
set(GRIM_TEST_DEFINITIONS
  GRIM_TEST_SAMPLE="${CMAKE_BINARY_DIR}/sample-home"
  GRIM_TEST_GRIMEDIT="$<TARGET_FILE:grimedit>"
  GRIM_TEST_DISMOUNT="$<TARGET_FILE:dismount>"
  GRIM_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
  GRIM_TEST_DRIVERS="${CMAKE_BINARY_DIR}/testdrivers")

# grim_test_support(): the support object library with the precompiled header; tests/ calls it
# once before its folders.
function(grim_test_support)
  add_library(grimtestsupport OBJECT ${CMAKE_SOURCE_DIR}/tests/support/testhome.cpp
                                     ${CMAKE_SOURCE_DIR}/tests/support/testend.cpp
                                     ${CMAKE_SOURCE_DIR}/tests/support/golden.cpp)
  target_compile_options(grimtestsupport PRIVATE -Wall -Wextra)
  target_link_libraries(grimtestsupport PRIVATE grimengine GTest::gtest GTest::gmock)
  target_compile_definitions(grimtestsupport PRIVATE ${GRIM_TEST_DEFINITIONS})
  target_precompile_headers(grimtestsupport PRIVATE
    <gtest/gtest.h> <gmock/gmock.h>
    <algorithm> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
    <functional> <map> <memory> <random> <set> <sstream> <string> <string_view> <utility> <vector>
    ${CMAKE_SOURCE_DIR}/tests/support/testhome.h)
endfunction()

# grim_test_folder([RUNS_PROGRAM] [LIBS ...] [SUPPORT ...]): the test program of a tests/<folder>.
# Every *_test.cpp of the folder (found by glob: a new file needs no line here) is compiled on its
# own and linked into the one program, named after the folder's path below tests/ with "/" made
# "_" and "_tests" added (tests/editors/files: editors_files_tests); the folder's *_support.cpp
# and the tests/support/ sources named by SUPPORT join it. The program's name is left in
# GRIM_TEST_PROGRAM for the folder's own lines (add_dependencies, for instance), and its tests
# carry it as their label (ctest -L editors_files_tests runs the folder).
# RUNS_PROGRAM: the folder's tests run grimedit on the generated sample folder, so the program is
# built after both.
function(grim_test_folder)
  cmake_parse_arguments(T "RUNS_PROGRAM" "TIMEOUT" "LIBS;SUPPORT" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB _support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_support.cpp)
  foreach(s ${T_SUPPORT})
    list(APPEND _support ${CMAKE_SOURCE_DIR}/tests/support/${s})
  endforeach()
  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" _name "${_rel}_tests")
  set(GRIM_TEST_PROGRAM ${_name} PARENT_SCOPE)
  if(NOT _tests)
    return()
  endif()
  add_executable(${_name} ${_tests} ${_support} $<TARGET_OBJECTS:grimtestsupport>)
  target_compile_options(${_name} PRIVATE -Wall -Wextra)
  target_link_libraries(${_name} PRIVATE grimengine GTest::gtest GTest::gtest_main GTest::gmock
                                         ${T_LIBS})
  target_compile_definitions(${_name} PRIVATE ${GRIM_TEST_DEFINITIONS})
  target_precompile_headers(${_name} REUSE_FROM grimtestsupport)
  if(T_RUNS_PROGRAM)
    add_dependencies(${_name} grimedit sample)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  gtest_discover_tests(${_name} DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${_name}" ENVIRONMENT "GRIM_HEADLESS=1")
endfunction()
