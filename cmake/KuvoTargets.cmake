# Helpers shared by every folder's CMakeLists.

# kuvo_library(name SOURCES ... LIBS ...): a static library of the project,
# with the project root on its include path.
function(kuvo_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
endfunction()

# kuvo_add_test(name SOURCES ... LIBS ... LABELS ... [TIMEOUT seconds]
#               [NO_MAIN]): one GoogleTest executable, registered with CTest,
# every test carrying the given labels and time-out (300 s unless given).
# NO_MAIN: the sources bring their own main (GoogleTest's is not linked).
function(kuvo_add_test name)
  cmake_parse_arguments(T "NO_MAIN" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(T_NO_MAIN)
    set(gtest GTest::gtest)
  else()
    set(gtest GTest::gtest_main)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock ${gtest})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_LIST ${name}_TESTS)
  # The properties are set once CTest has listed the tests: passed through the
  # discovery, a second label would be read as a property name.
  set(properties ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(CONFIGURE OUTPUT ${properties} @ONLY CONTENT [[
if(@name@_TESTS)
  set_tests_properties(${@name@_TESTS} PROPERTIES LABELS "@T_LABELS@" TIMEOUT @T_TIMEOUT@)
endif()
]])
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties})
endfunction()
