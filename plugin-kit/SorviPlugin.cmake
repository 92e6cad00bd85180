# sorvi_add_plugin(NAME target SOURCES ... [LIBS ...]): a feature plugin library on the
# plugin contract. Plugins reach removals and system changes only through their context, so a
# plugin target may not link the targets that hold that code, directly or through another
# target: the cleanup and preview domains, the host, the worker client (which starts processes)
# and the platform's system-changing part (the fd-relative removal, the Trash, the process
# spawner). The platform's values, texts and paths (SorviPlatformValues) are allowed. The check
# runs when the directory has been processed, so a later target_link_libraries on the plugin is
# caught as well. Cached, so that the list reaches the plugins' folders and not only the folder
# that includes this file.
set(SORVI_PLUGIN_FORBIDDEN_LINKS
  SorviCoreCleanup Sorvi::CoreCleanup SorviCoreAppPreviews Sorvi::CoreAppPreviews
  SorviCoreCodingAgents Sorvi::CoreCodingAgents SorviCore Sorvi::Core SorviPluginHost Sorvi::PluginHost
  SorviCoreWorkerClient Sorvi::CoreWorkerClient SorviPlatform Sorvi::Platform SorviHostProtectionList
  CACHE INTERNAL "Targets a plugin may not link")

set(SORVI_PLUGIN_SYMBOL_CHECK ${CMAKE_CURRENT_LIST_DIR}/PluginSymbolCheck.sh CACHE INTERNAL "The plugin symbol check")

function(_sorvi_plugin_collect_links target out)
  set(_seen ${${out}})
  set(_pending ${target})
  while(_pending)
    list(POP_FRONT _pending _current)
    if(NOT TARGET ${_current})
      continue()
    endif()
    get_target_property(_aliased ${_current} ALIASED_TARGET)
    if(_aliased)
      set(_current ${_aliased})
    endif()
    set(_links)
    get_target_property(_type ${_current} TYPE)
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_direct ${_current} LINK_LIBRARIES)
      if(_direct)
        list(APPEND _links ${_direct})
      endif()
    endif()
    get_target_property(_iface ${_current} INTERFACE_LINK_LIBRARIES)
    if(_iface)
      list(APPEND _links ${_iface})
    endif()
    foreach(_link IN LISTS _links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _link "${_link}")
      if(NOT _link IN_LIST _seen)
        list(APPEND _seen ${_link})
        list(APPEND _pending ${_link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

function(sorvi_check_plugin_links target)
  set(_all)
  _sorvi_plugin_collect_links(${target} _all)
  foreach(_link IN LISTS _all)
    if(_link IN_LIST SORVI_PLUGIN_FORBIDDEN_LINKS)
      message(FATAL_ERROR "Plugin target ${target} links ${_link}: plugins reach removals and system "
                          "changes only through their PluginContext.")
    endif()
  endforeach()
endfunction()

# The archives ("|"-separated $<TARGET_FILE>s) of the project's static libraries among `targets`.
function(_sorvi_static_archives targets out)
  set(_files)
  foreach(_target IN LISTS targets)
    if(NOT TARGET ${_target})
      continue()
    endif()
    get_target_property(_aliased ${_target} ALIASED_TARGET)
    if(_aliased)
      set(_target ${_aliased})
    endif()
    get_target_property(_type ${_target} TYPE)
    get_target_property(_imported ${_target} IMPORTED)
    if(_type STREQUAL "STATIC_LIBRARY" AND NOT _imported)
      list(APPEND _files "$<TARGET_FILE:${_target}>")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _files)
  string(JOIN "|" _joined ${_files})
  set(${out} "${_joined}" PARENT_SCOPE)
endfunction()

# The link rule for linked code (a test named `name`, run on the built archives of `targets`):
# every symbol they use is their own or defined in what they link, never only in a forbidden
# library or in another library of the host that a hosting executable would supply.
function(sorvi_symbol_test name targets)
  if(NOT SORVI_BUILD_TESTS OR NOT TARGET SorviPluginHost)
    return()
  endif()
  set(_linked)
  foreach(_target IN LISTS targets)
    _sorvi_plugin_collect_links(${_target} _linked)
  endforeach()
  # A forbidden library reached through an allowed one (the kit's desktop helper links the
  # platform's system part) provides nothing to the checked archives themselves.
  list(REMOVE_ITEM _linked ${SORVI_PLUGIN_FORBIDDEN_LINKS})
  set(_host)
  _sorvi_plugin_collect_links(SorviPluginHost _host)
  if(TARGET SorviKit)
    _sorvi_plugin_collect_links(SorviKit _host)
  endif()
  set(_others)
  foreach(_library IN LISTS _host)
    if(NOT _library IN_LIST _linked AND NOT _library IN_LIST targets AND NOT _library IN_LIST SORVI_PLUGIN_FORBIDDEN_LINKS)
      list(APPEND _others ${_library})
    endif()
  endforeach()
  _sorvi_static_archives("${targets}" _subject_files)
  _sorvi_static_archives("${_linked}" _allowed_files)
  _sorvi_static_archives("${SORVI_PLUGIN_FORBIDDEN_LINKS}" _forbidden_files)
  _sorvi_static_archives("${_others}" _other_files)
  add_test(NAME ${name}
    COMMAND bash ${SORVI_PLUGIN_SYMBOL_CHECK} ${CMAKE_NM} "${_subject_files}"
            "${_allowed_files}" "${_forbidden_files}" "${_other_files}")
endfunction()

# sorvi_symbol_check_sample(NAME test SAMPLE target SOURCE file CHECKED archives... ALLOWED
#   archives... FORBIDDEN archives... EXPECT regex): a test that the symbol check refuses a small
# archive (`target`, compiled from `file`) which calls what only a forbidden library defines.
function(sorvi_symbol_check_sample)
  cmake_parse_arguments(ARG "" "NAME;SAMPLE;SOURCE;EXPECT" "CHECKED;ALLOWED;FORBIDDEN" ${ARGN})
  add_library(${ARG_SAMPLE} STATIC ${ARG_SOURCE})
  target_include_directories(${ARG_SAMPLE} PRIVATE ${PROJECT_SOURCE_DIR})
  set_source_files_properties(${ARG_SOURCE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  string(JOIN "|" _checked ${ARG_CHECKED})
  string(JOIN "|" _allowed ${ARG_ALLOWED})
  string(JOIN "|" _forbidden ${ARG_FORBIDDEN})
  add_test(NAME ${ARG_NAME}
    COMMAND bash ${SORVI_PLUGIN_SYMBOL_CHECK} ${CMAKE_NM} "${_checked}" "${_allowed}" "${_forbidden}" "")
  set_tests_properties(${ARG_NAME} PROPERTIES PASS_REGULAR_EXPRESSION "${ARG_EXPECT}")
endfunction()

# The check of one plugin's archive.
function(sorvi_plugin_symbol_test target)
  sorvi_symbol_test(SorviPlugin.symbols.${target} ${target})
endfunction()

function(sorvi_add_plugin)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
  set_target_properties(${ARG_NAME} PROPERTIES AUTOMOC ON)
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LIBS})
  if(TARGET SorviPluginKit)
    target_link_libraries(${ARG_NAME} PUBLIC SorviPluginKit)
  endif()
  # Arguments of a deferred call are expanded when it runs: bake the target name in now.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_CURRENT_SOURCE_DIR}]] CALL sorvi_check_plugin_links [[${ARG_NAME}]])")
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_CURRENT_SOURCE_DIR}]] CALL sorvi_plugin_symbol_test [[${ARG_NAME}]])")
endfunction()

# sorvi_add_feature(NAME Name [REGISTER_INTO list]
#   PLUGIN_SOURCES ... [PLUGIN_LIBS ...]   the plugin, on the plugin contract (link rule above)
#   HOST_SOURCES ... [HOST_LIBS ...]       the feature's registration and what runs in the host
#                                          for it (scan operations, removal routes); it defines
#                                          `void sorvi::features::register<Name>(pluginhost::FeatureRegistry&)`
#   [QML_URI uri QML_DIR folder]           the page's QML module (every .qml file of the folder)
#   [TESTS files... TEST_LIBS ...]         the feature's tests (plugin, host part and fakes), with
#                                          their own main (a Qt application for the fakes)
#   [SNAPSHOT file SNAPSHOT_NAME name]     a tool that renders the page to images (a part of the
#                                          program sorvi-snapshot: sorvi_add_snapshot_tool)
#   [QML_TYPES header]                     the page model's QML registration (`QML_FOREIGN`,
#                                          included by its bare name from QML_DIR), generated
#                                          from the plugin's meta-types, and the plugin task
#                                          status as `PluginTaskStatus`; adds a qmllint test
#                                          (Sorvi<Name>_qmllint) over the page and its Qt Quick
#                                          tests, which checks every name the page reads
#   [QML_TESTS main.cpp]                   Qt Quick Test cases of the page, offscreen: every
#                                          tst_*.qml of main.cpp's folder (Sorvi<Name>_qmltests)
#   [END_TO_END files...])                 tests through the real executable (SORVI_EXECUTABLE),
#                                          with app/testing/FeatureEndToEnd.h
# One feature folder: targets Sorvi<Name> (plugin), Sorvi<Name>Host, Sorvi<Name>Qml,
# Sorvi<Name>_tests and the snapshot tool; the feature is added to the registration list
# `list` (default "application", the one the Sorvi executable links; see
# sorvi_feature_registrations).
function(sorvi_add_feature)
  cmake_parse_arguments(ARG "" "NAME;REGISTER_INTO;QML_URI;QML_DIR;SNAPSHOT;SNAPSHOT_NAME;QML_TYPES;QML_TESTS"
    "PLUGIN_SOURCES;PLUGIN_LIBS;HOST_SOURCES;HOST_LIBS;TESTS;TEST_LIBS;END_TO_END" ${ARGN})
  if(NOT ARG_REGISTER_INTO)
    set(ARG_REGISTER_INTO application)
  endif()
  set(_plugin Sorvi${ARG_NAME})
  sorvi_add_plugin(NAME ${_plugin} SOURCES ${ARG_PLUGIN_SOURCES} LIBS Qt6::Core ${ARG_PLUGIN_LIBS})
  target_include_directories(${_plugin} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${_plugin} PRIVATE sorvi_warnings)

  add_library(${_plugin}Host STATIC ${ARG_HOST_SOURCES})
  target_include_directories(${_plugin}Host PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${_plugin}Host PUBLIC ${_plugin} SorviPluginHost ${ARG_HOST_LIBS} PRIVATE sorvi_warnings)

  set(_qml_plugin "")
  if(ARG_QML_URI)
    file(GLOB _qml RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_QML_DIR}/*.qml)
    foreach(_file IN LISTS _qml)
      get_filename_component(_base ${_file} NAME)
      set_source_files_properties(${_file} PROPERTIES QT_RESOURCE_ALIAS ${_base})
    endforeach()
    string(REPLACE "." "/" _uri_path ${ARG_QML_URI})
    qt_add_library(${_plugin}Qml STATIC)
    set_target_properties(${_plugin}Qml PROPERTIES AUTOMOC ON)
    sorvi_add_qml_module(${_plugin}Qml
      URI ${ARG_QML_URI}
      VERSION 1.0
      RESOURCE_PREFIX /qt/qml
      NO_CACHEGEN
      OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/qml/${_uri_path}
      QML_FILES ${_qml}
      IMPORTS QtQuick Sorvi.Kit)
    target_link_libraries(${_plugin}Qml PRIVATE Qt6::Quick)
    # The page's module, linked statically: the registration imports it by its plugin class.
    target_link_libraries(${_plugin}Host PUBLIC ${_plugin}Qml ${_plugin}Qmlplugin)
    string(REPLACE "." "_" _qml_plugin "${ARG_QML_URI}Plugin")
  endif()

  if(SORVI_BUILD_TESTS AND ARG_TESTS)
    add_executable(${_plugin}_tests ${ARG_TESTS})
    set_target_properties(${_plugin}_tests PROPERTIES AUTOMOC ON)
    target_compile_options(${_plugin}_tests PRIVATE ${SORVI_TEST_COMPILE_OPTIONS})
    target_link_libraries(${_plugin}_tests PRIVATE ${_plugin} ${_plugin}Host ${ARG_TEST_LIBS} Qt6::Test
                          sorvi_test_support GTest::gtest GTest::gmock sorvi_warnings)
    # The lock goes before ENVIRONMENT: the discovery flattens the properties into one list.
    gtest_discover_tests(${_plugin}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${SORVI_TEST_TIMEOUT} ${SORVI_TEST_LOCK_PROPERTIES}
      ENVIRONMENT "XDG_CONFIG_HOME=${PROJECT_BINARY_DIR}/test-no-config;QT_QPA_PLATFORM=offscreen")
  endif()

  if(ARG_SNAPSHOT)
    sorvi_add_snapshot_tool(NAME ${ARG_SNAPSHOT_NAME} SOURCES ${ARG_SNAPSHOT}
      LIBS ${_plugin} ${_plugin}Qml ${_plugin}Qmlplugin SorviKit SorviKitplugin SorviPageSnapshot Qt6::Quick Qt6::Gui)
  endif()

  if(ARG_QML_TYPES)
    qt_extract_metatypes(${_plugin})
    # The plugin task status the page reads from its model (`pageModel.status`), by name. The
    # declaration is made per module: each module's registration compiles its own.
    set(_status_type ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}TaskStatusType.h)
    file(CONFIGURE OUTPUT ${_status_type} @ONLY CONTENT [[
// Generated by sorvi_add_feature: the plugin task status known to the page module by name.
#pragma once

#include <QObject>
#include <QtQml/qqml.h>

#include "plugin-kit/PluginTasks.h"

namespace sorvi::pluginkit {

struct @ARG_NAME@TaskStatusForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::pluginkit::PluginTaskStatus)
    QML_NAMED_ELEMENT(PluginTaskStatus)
    QML_UNCREATABLE("The host makes each plugin's task status.")
};

}  // namespace sorvi::pluginkit
]])
    target_sources(${_plugin}Qml PRIVATE ${ARG_QML_DIR}/${ARG_QML_TYPES} ${_status_type})
    target_include_directories(${_plugin}Qml PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_QML_DIR} ${CMAKE_CURRENT_BINARY_DIR})
    target_link_libraries(${_plugin}Qml PUBLIC ${_plugin} SorviKit)
  endif()

  if(SORVI_BUILD_TESTS AND ARG_QML_TESTS)
    find_package(Qt6 REQUIRED COMPONENTS QuickTest)
    get_filename_component(_qml_tests_dir ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_QML_TESTS} DIRECTORY)
    # A suite of the one Qt Quick Test executable (cmake/SorviQuickTests.cmake), Sorvi<Name>_qmlsuite.
    sorvi_quick_test_suite(NAME ${ARG_NAME} SOURCES ${ARG_QML_TESTS} LIBS ${_plugin} ${_plugin}Qml ${_plugin}Qmlplugin
      SorviKit SorviKitplugin Qt6::QuickTest Qt6::Quick Qt6::Gui sorvi_warnings)
    add_test(NAME ${_plugin}_qmltests COMMAND SorviQuickTests --suite ${ARG_NAME} -input ${_qml_tests_dir})
    set_tests_properties(${_plugin}_qmltests PROPERTIES TIMEOUT ${SORVI_TEST_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;QT_QUICK_CONTROLS_STYLE=Basic;XDG_CONFIG_HOME=${PROJECT_BINARY_DIR}/test-no-config")
  endif()

  if(SORVI_BUILD_TESTS AND ARG_QML_TYPES)
    get_target_property(_qmllint Qt6::qmllint IMPORTED_LOCATION)
    if(NOT _qmllint)
      find_program(_qmllint qmllint PATHS /usr/lib/qt6/bin REQUIRED)
    endif()
    file(GLOB _lint RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_QML_DIR}/*.qml)
    if(ARG_QML_TESTS)
      file(GLOB _lint_tests RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${_qml_tests_dir}/tst_*.qml)
      list(APPEND _lint ${_lint_tests})
    endif()
    add_test(NAME ${_plugin}_qmllint COMMAND ${_qmllint} -I ${PROJECT_BINARY_DIR}/qml ${_lint}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()

  if(SORVI_BUILD_TESTS AND ARG_END_TO_END)
    sorvi_add_end_to_end(NAME ${_plugin}EndToEnd_tests SOURCES ${ARG_END_TO_END} LIBS Qt6::Core SorviPlatform)
  endif()

  set_property(GLOBAL APPEND PROPERTY SORVI_FEATURES_${ARG_REGISTER_INTO} "${ARG_NAME}|${_qml_plugin}")
endfunction()

# sorvi_feature_registrations(TARGET target LIST list): a library defining
# `pluginhost::registeredFeatures()` over the features added to `list` so far (call it after
# them), with their host parts and page modules linked. An executable links it to have them.
function(sorvi_feature_registrations)
  cmake_parse_arguments(ARG "" "TARGET;LIST" "" ${ARGN})
  get_property(_features GLOBAL PROPERTY SORVI_FEATURES_${ARG_LIST})
  set(_declarations "")
  set(_imports "")
  set(_calls "")
  set(_links "")
  foreach(_entry IN LISTS _features)
    string(REPLACE "|" ";" _parts "${_entry}")
    list(GET _parts 0 _name)
    list(LENGTH _parts _count)
    string(APPEND _declarations "void register${_name}(pluginhost::FeatureRegistry& registry);\n")
    string(APPEND _calls "    features::register${_name}(registry);\n")
    list(APPEND _links Sorvi${_name}Host)
    if(_count GREATER 1)
      list(GET _parts 1 _qml_plugin)
      if(_qml_plugin)
        string(APPEND _imports "Q_IMPORT_QML_PLUGIN(${_qml_plugin})\n")
      endif()
    endif()
  endforeach()
  set(_source ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}.cpp)
  file(CONFIGURE OUTPUT ${_source} @ONLY CONTENT [[
// Generated by sorvi_feature_registrations: the features of the registration list "@ARG_LIST@".
#include <QtQml/qqmlextensionplugin.h>

#include "plugin-host/FeatureRegistry.h"

namespace sorvi::features {
@_declarations@}  // namespace sorvi::features

@_imports@
namespace sorvi::pluginhost {

FeatureRegistry registeredFeatures() {
    FeatureRegistry registry = FeatureRegistry::builtIn();
@_calls@    return registry;
}

}  // namespace sorvi::pluginhost
]])
  add_library(${ARG_TARGET} STATIC ${_source})
  set_source_files_properties(${_source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_link_libraries(${ARG_TARGET} PUBLIC SorviPluginHost ${_links} Qt6::Qml PRIVATE sorvi_warnings)
endfunction()
