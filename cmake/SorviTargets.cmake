# Warnings and sanitizers live on interface targets that every module links.
add_library(sorvi_warnings INTERFACE)
target_compile_options(sorvi_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
  -Wimplicit-fallthrough -Wformat=2 -Wundef)
if(SORVI_WERROR)
  target_compile_options(sorvi_warnings INTERFACE -Werror)
endif()

if(SORVI_SANITIZE)
  # GCC 12's maybe-uninitialized analysis gives false alarms inside <regex> and <functional>
  # once sanitizer instrumentation is added; with warnings as errors it would stop the build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(sorvi_warnings INTERFACE -Wno-maybe-uninitialized)
  endif()
  string(REPLACE "," ";" _sorvi_sanitizers "${SORVI_SANITIZE}")
  foreach(_s IN LISTS _sorvi_sanitizers)
    target_compile_options(sorvi_warnings INTERFACE -fsanitize=${_s} -fno-omit-frame-pointer)
    target_link_options(sorvi_warnings INTERFACE -fsanitize=${_s})
  endforeach()
endif()

# Test code runs briefly: it is compiled with little optimisation and line tables only, which
# costs far less to compile. The product keeps the build type's flags. (Later flags win, so
# these override -O2 -g.)
set(SORVI_TEST_COMPILE_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-O1>" "$<$<NOT:$<CONFIG:Debug>>:-g1>")

# sorvi_test_build_path(TARGET target MACRO name VALUE path SOURCES files...): defines `name` as
# the given build path for the listed test sources only, and compiles them on their own. A
# build path differs between checkouts, so a unit that holds one cannot be shared through the
# compiler cache; kept to those files, every other unit of the target still can.
function(sorvi_test_build_path)
  cmake_parse_arguments(ARG "" "TARGET;MACRO;VALUE" "SOURCES" ${ARGN})
  foreach(_source IN LISTS ARG_SOURCES)
    set_property(SOURCE ${_source} TARGET_DIRECTORY ${ARG_TARGET} APPEND PROPERTY
      COMPILE_DEFINITIONS "${ARG_MACRO}=\"${ARG_VALUE}\"")
    set_property(SOURCE ${_source} TARGET_DIRECTORY ${ARG_TARGET} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# sorvi_add_test(NAME target SOURCES ... LIBS ...): one test executable per module.
function(sorvi_add_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT SORVI_BUILD_TESTS)
    return()
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} sorvi_test_support GTest::gtest GTest::gmock GTest::gtest_main sorvi_warnings)
  target_compile_options(${ARG_NAME} PRIVATE ${SORVI_TEST_COMPILE_OPTIONS})
  # Tests never read the developer's own settings (a saved language would change their texts):
  # the configuration folder they see holds nothing.
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300
    ENVIRONMENT "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-no-config")
endfunction()

# sorvi_add_core_domain(NAME target ALIAS alias LIBS ... [TEST_LIBS ...]): one static library for a
# core/ domain folder, built from the folder's .cpp files, with one test executable from
# tests/*.cpp named <target>_tests. Files are gathered by folder so that parallel work in one
# domain adds files without editing a shared list.
function(sorvi_add_core_domain)
  cmake_parse_arguments(ARG "" "NAME;ALIAS" "LIBS;TEST_LIBS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB _headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${ARG_NAME} STATIC ${_sources})
  target_sources(${ARG_NAME} PUBLIC FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR} FILES ${_headers})
  if(ARG_ALIAS)
    add_library(${ARG_ALIAS} ALIAS ${ARG_NAME})
  endif()
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PUBLIC SorviPlatform ${ARG_LIBS} PRIVATE sorvi_warnings)
  target_link_libraries(SorviCore INTERFACE ${ARG_NAME})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(_tests)
    sorvi_add_test(NAME ${ARG_NAME}_tests SOURCES ${_tests} LIBS ${ARG_NAME} ${ARG_TEST_LIBS})
  endif()
endfunction()
