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

# grim_test(name SOURCES... [LIBS ...] [LABELS ...]): one GoogleTest program whose tests CTest
# runs one by one, always headless (GRIM_HEADLESS=1: a fatal box must never wait for a click).
# The build's sample folder, the grimedit and dismount paths, the test data folder and the folder
# of the test driver libraries (tests/support/testdriver.cpp) reach the code as the macros
# GRIM_TEST_SAMPLE, GRIM_TEST_GRIMEDIT, GRIM_TEST_DISMOUNT, GRIM_TEST_DATA and GRIM_TEST_DRIVERS.
# Every test program carries the shared test support (tests/support/testhome.h: temporary program
# folders, child processes; tests/support/golden.h: golden image comparison), compiled once.
set(GRIM_TEST_DEFINITIONS
  GRIM_TEST_SAMPLE="${CMAKE_BINARY_DIR}/sample-home"
  GRIM_TEST_GRIMEDIT="$<TARGET_FILE:grimedit>"
  GRIM_TEST_DISMOUNT="$<TARGET_FILE:dismount>"
  GRIM_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
  GRIM_TEST_DRIVERS="${CMAKE_BINARY_DIR}/testdrivers")

function(grim_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT TARGET grimtestsupport)
    add_library(grimtestsupport OBJECT ${CMAKE_SOURCE_DIR}/tests/support/testhome.cpp
                                       ${CMAKE_SOURCE_DIR}/tests/support/golden.cpp)
    target_compile_options(grimtestsupport PRIVATE -Wall -Wextra)
    target_link_libraries(grimtestsupport PRIVATE grimengine GTest::gtest)
    target_compile_definitions(grimtestsupport PRIVATE ${GRIM_TEST_DEFINITIONS})
  endif()
  add_executable(${name} ${T_SOURCES} $<TARGET_OBJECTS:grimtestsupport>)
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_link_libraries(${name} PRIVATE grimengine GTest::gtest GTest::gtest_main GTest::gmock ${T_LIBS})
  target_compile_definitions(${name} PRIVATE ${GRIM_TEST_DEFINITIONS})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}" ENVIRONMENT "GRIM_HEADLESS=1")
endfunction()

# Every *_test.cpp of a tests/<folder> becomes a test program of its own, named after the file;
# its tests carry the program's name as their label (ctest -L picks programs by it).
# RUNS_PROGRAM: the folder's tests run grimedit on the generated sample folder, so each program
# is built after both. SUPPORT: sources of tests/support/ that join each program of the folder
# (beside the folder's own *_support.cpp).
function(grim_test_folder)
  cmake_parse_arguments(T "RUNS_PROGRAM" "" "LIBS;SUPPORT" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB _support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_support.cpp)
  foreach(s ${T_SUPPORT})
    list(APPEND _support ${CMAKE_SOURCE_DIR}/tests/support/${s})
  endforeach()
  foreach(t ${_tests})
    get_filename_component(n ${t} NAME_WE)
    grim_test(${n} SOURCES ${t} ${_support} LIBS ${T_LIBS} LABELS ${n})
    if(T_RUNS_PROGRAM)
      add_dependencies(${n} grimedit sample)
    endif()
  endforeach()
endfunction()
