# Programs shared by many folders. Each executable is a link of its own, the costliest step of a
# build from the compiler cache, so the end-to-end tests of every feature are one test program
# and the snapshot and preview tools one multi-call program. Each folder's part is an OBJECT
# library under the old target's name: its files compile apart from the other folders' (their
# helpers in anonymous namespaces cannot clash), its objects are always linked, and the folder's
# own target_link_libraries and sorvi_build_path calls on that name keep working (sorvi_build_path
# names paths relative to the program the part is linked into, its SORVI_PROGRAM).

# sorvi_add_end_to_end(NAME part SOURCES ... LIBS ...): GoogleTest cases that drive the real
# Sorvi executable (SORVI_EXECUTABLE, with app/testing/FeatureEndToEnd.h), linked into the one
# program SorviEndToEnd_tests. The tests are registered in the calling folder, as a program of
# its own would have them: the same names, working folder, timeout, environment and lock
# (sorvi_test_resource_lock), discovered with a filter on the suites the sources define.
function(sorvi_add_end_to_end)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT SORVI_BUILD_TESTS)
    return()
  endif()
  set(_program SorviEndToEnd_tests)
  if(NOT TARGET ${_program})
    add_executable(${_program})
    set_target_properties(${_program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/plugins
                                                 LINKER_LANGUAGE CXX)
    target_link_options(${_program} PRIVATE ${SORVI_TEST_LINK_OPTIONS})
    target_link_libraries(${_program} PRIVATE GTest::gtest_main sorvi_warnings)
    add_dependencies(${_program} Sorvi sorvi-scanner-worker)
  endif()
  add_library(${ARG_NAME} OBJECT ${ARG_SOURCES})
  set_target_properties(${ARG_NAME} PROPERTIES SORVI_PROGRAM ${_program})
  target_compile_options(${ARG_NAME} PRIVATE ${SORVI_TEST_COMPILE_OPTIONS})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} sorvi_test_support GTest::gtest GTest::gmock sorvi_warnings)
  sorvi_build_path(TARGET ${ARG_NAME} MACRO SORVI_EXECUTABLE VALUE "$<TARGET_FILE:Sorvi>")
  target_link_libraries(${_program} PRIVATE ${ARG_NAME})

  # The suites of these sources (TEST, TEST_F, TEST_P, TYPED_TEST): their cases, by their full
  # names as GoogleTest lists them (Suite.Case, Prefix/Suite.Case/param, Suite/type.Case).
  set(_suites)
  foreach(_source IN LISTS ARG_SOURCES)
    cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE _path)
    file(STRINGS ${_path} _lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\([ \t]*[A-Za-z_]")
    foreach(_line IN LISTS _lines)
      string(REGEX REPLACE "^[ \t]*[A-Z_]+[ \t]*\\([ \t]*([A-Za-z_][A-Za-z_0-9]*).*$" "\\1" _suite "${_line}")
      list(APPEND _suites ${_suite})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _suites)
  if(NOT _suites)
    message(FATAL_ERROR "${ARG_NAME}: no GoogleTest suite found in ${ARG_SOURCES}")
  endif()
  set(_patterns)
  foreach(_suite IN LISTS _suites)
    list(APPEND _patterns "${_suite}.*" "*/${_suite}.*" "${_suite}/*")
  endforeach()
  string(JOIN ":" _filter ${_patterns})
  gtest_discover_tests(${_program} TEST_FILTER "${_filter}" DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${SORVI_TEST_TIMEOUT}
    ENVIRONMENT "XDG_CONFIG_HOME=${PROJECT_BINARY_DIR}/test-no-config" ${SORVI_TEST_LOCK_PROPERTIES})
endfunction()

# sorvi_add_snapshot_tool(NAME tool SOURCES ... LIBS ...): a snapshot or preview tool (`tool`,
# sorvi-<name>-snapshot), a part of the multi-call program sorvi-snapshot. Its source defines
# `int run<Name>(int argc, char** argv)` in place of main (sorvi-uninstall-snapshot:
# runUninstallSnapshot). The tool keeps its path: a link named `tool` in the calling folder's
# build folder, made when the build is configured, starts the program, which runs the tool its
# name names.
set(SORVI_SNAPSHOT_PROGRAM_DIR ${PROJECT_BINARY_DIR}/ui-kit/tools)

function(sorvi_add_snapshot_tool)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${ARG_NAME} OBJECT ${ARG_SOURCES})
  set_target_properties(${ARG_NAME} PROPERTIES SORVI_PROGRAM sorvi-snapshot)
  target_compile_options(${ARG_NAME} PRIVATE ${SORVI_TEST_COMPILE_OPTIONS})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} sorvi_warnings)

  string(REGEX REPLACE "^sorvi-" "" _words "${ARG_NAME}")
  string(REPLACE "-" ";" _words "${_words}")
  set(_entry run)
  foreach(_word IN LISTS _words)
    string(SUBSTRING "${_word}" 0 1 _first)
    string(SUBSTRING "${_word}" 1 -1 _rest)
    string(TOUPPER "${_first}" _first)
    string(APPEND _entry "${_first}${_rest}")
  endforeach()
  get_property(_tools GLOBAL PROPERTY SORVI_SNAPSHOT_TOOLS)
  if(NOT _tools)
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _sorvi_add_snapshot_program)
  endif()
  set_property(GLOBAL APPEND PROPERTY SORVI_SNAPSHOT_TOOLS "${ARG_NAME}|${_entry}")

  cmake_path(RELATIVE_PATH SORVI_SNAPSHOT_PROGRAM_DIR BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
             OUTPUT_VARIABLE _to_program)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  file(CREATE_LINK ${_to_program}/sorvi-snapshot ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME} SYMBOLIC)
endfunction()

# The program, once every tool is known (a deferred call at the end of the top folder): a
# generated main that finds the tool by the name it was started under.
function(_sorvi_add_snapshot_program)
  get_property(_tools GLOBAL PROPERTY SORVI_SNAPSHOT_TOOLS)
  list(SORT _tools)
  set(_declarations "")
  set(_table "")
  set(_parts)
  foreach(_tool IN LISTS _tools)
    string(REPLACE "|" ";" _tool "${_tool}")
    list(GET _tool 0 _name)
    list(GET _tool 1 _entry)
    string(APPEND _declarations "int ${_entry}(int argc, char** argv);\n")
    string(APPEND _table "    {\"${_name}\", &${_entry}},\n")
    list(APPEND _parts ${_name})
  endforeach()
  set(_source ${SORVI_SNAPSHOT_PROGRAM_DIR}/SnapshotTools.cpp)
  file(CONFIGURE OUTPUT ${_source} @ONLY CONTENT [[
// Generated by sorvi_add_snapshot_tool (cmake/SorviSharedPrograms.cmake): the snapshot and
// preview tools of this build in one program. It runs the tool named by the name it was
// started under (the links beside the old tools' places), or by its first argument.
#include "platform/testing/MultiCall.h"

@_declarations@
namespace {

const sorvi::testing::NamedProgram kTools[] = {
@_table@};

}  // namespace

int main(int argc, char** argv) {
    std::string_view called;
    const sorvi::testing::NamedProgram* tool = sorvi::testing::chooseProgram("sorvi-snapshot", kTools, argc, argv, called);
    if (tool == nullptr) return sorvi::testing::listPrograms("sorvi-snapshot", "tool", called, kTools);
    return tool->run(argc, argv);
}
]])
  add_executable(sorvi-snapshot ${_source})
  set_target_properties(sorvi-snapshot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SORVI_SNAPSHOT_PROGRAM_DIR})
  target_compile_options(sorvi-snapshot PRIVATE ${SORVI_TEST_COMPILE_OPTIONS})
  target_link_options(sorvi-snapshot PRIVATE ${SORVI_TEST_LINK_OPTIONS})
  target_include_directories(sorvi-snapshot PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(sorvi-snapshot PRIVATE ${_parts} sorvi_warnings)
endfunction()
