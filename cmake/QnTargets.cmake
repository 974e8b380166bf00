# qn_shared_library(<name> DIRS <folders...> [LIBS <libs...>] [DEFINE <export macro>])
# Builds lib<name>.so from every .cpp in the given folders (relative to the current source folder).
function(qn_shared_library name)
  cmake_parse_arguments(ARG "" "DEFINE" "DIRS;LIBS" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  add_library(${name} SHARED ${sources})
  if(ARG_DEFINE)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINE})
  endif()
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# qn_gtest(<name> LABEL <label> DIRS <folders...> | SOURCES <files...> LIBS <libs...>)
# A GoogleTest program whose tests CTest runs one by one under the given label.
function(qn_gtest name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "DIRS;SOURCES;LIBS" ${ARGN})
  if(NOT QN_BUILD_TESTS)
    return()
  endif()
  set(sources ${ARG_SOURCES})
  foreach(dir ${ARG_DIRS})
    file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  if(NOT sources)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Every test program compiles with one precompiled GoogleTest header, made once for all of them with the
  # same flags (position-independent code, given here rather than through the property, which would also
  # decide how the program links).
  if(NOT TARGET qn_gtest_header)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/qn_gtest_header.cpp
         CONTENT "// The unit that carries the tests' precompiled header.\n")
    add_library(qn_gtest_header OBJECT ${CMAKE_BINARY_DIR}/qn_gtest_header.cpp)
    target_link_libraries(qn_gtest_header PRIVATE GTest::gtest)
    target_precompile_headers(qn_gtest_header PRIVATE <gtest/gtest.h>)
    set_target_properties(qn_gtest_header PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(qn_gtest_header PRIVATE -fPIE)
  endif()
  target_precompile_headers(${name} REUSE_FROM qn_gtest_header)
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${name} PRIVATE -fPIE)
  # CTest starts a test program once for each of its tests. Under the sanitizers a position-independent
  # program would apply over a million relocations of their static data at every start; linked at a fixed
  # address, it starts about a quarter sooner.
  if(QN_SANITIZE)
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  target_compile_definitions(${name} PRIVATE QN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT})
endfunction()
