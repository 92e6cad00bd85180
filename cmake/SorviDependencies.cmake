# Every dependency comes from a Debian package (scripts/setup.sh installs them).
# Their imported targets are global: the libraries name them in their interfaces, which a parent
# project that takes this one with add_subdirectory evaluates in its own folders, and the deferred
# calls at the end of the project's folder see them too.
set(CMAKE_FIND_PACKAGE_TARGETS_GLOBAL ON)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(CURL REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET GLOBAL libplist-2.0)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET GLOBAL libarchive)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET GLOBAL glib-2.0)

find_path(SORVI_DATE_INCLUDE_DIR date/date.h)
if(NOT SORVI_DATE_INCLUDE_DIR)
  message(FATAL_ERROR "date/date.h not found: install libhowardhinnant-date-dev (scripts/setup.sh)")
endif()
add_library(sorvi_date INTERFACE)
target_include_directories(sorvi_date SYSTEM INTERFACE ${SORVI_DATE_INCLUDE_DIR})

if(SORVI_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(SORVI_BUILD_BENCH)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    message(STATUS "Google Benchmark not found: benchmarks are skipped")
    set(SORVI_BUILD_BENCH OFF)
  endif()
endif()

# Qt's test library hands every target that links it that target's source and build folders as
# macros (for QFINDTESTDATA, which no test here uses). A full path on a compile line keeps the
# target's units out of the compiler cache of every other clone, so the library is found here
# once for every folder and left with its own macro only.
if(SORVI_BUILD_TESTS)
  find_package(Qt6 QUIET COMPONENTS Test)
  if(TARGET Qt6::Test)
    set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS QT_TESTLIB_LIB)
  endif()
endif()

# Every Qt module the project uses, found once here: imported targets made in this folder are
# seen by every folder below, so each folder's own find_package(Qt6 ...) finds them made instead
# of reading Qt's package files (and running pkg-config for their dependencies) once more. That
# was most of the time of configuring a fresh folder.
find_package(Qt6 QUIET COMPONENTS Core Gui Qml Quick QuickControls2 DBus Widgets Charts)
if(SORVI_BUILD_TESTS)
  find_package(Qt6 QUIET COMPONENTS Test QuickTest)
endif()

# Qt's moc and rcc are run through a program of ours, qt-tool-cache (cmake/QtToolCache.cpp,
# compiled here when the folder is configured), put in front of them as build/tools/moc and
# build/tools/rcc:
# - moc: every fresh build folder runs moc on every header again, about half a second of
#   processor time each, mostly reading Qt's headers. The program keeps moc's results the way the
#   compiler cache keeps compilations (keyed by moc, its arguments and the contents of every file
#   it read, with this checkout's paths made portable), so a second clone reuses what the first
#   one made. It also leaves out the compiler's own include folders that AUTOMOC hands moc (the
#   C++ standard library's among them): moc would read the whole standard library behind every
#   Qt header again for each header it processes, and its output is the same without them
#   (`cmake -DBUILD=<build> -P scripts/tests/moc-output-check.cmake` compares it for every file).
# - the compiler's list of predefined macros, which AUTOMOC asks for once per target: kept the
#   same way, by the compiler's file and the command.
# - rcc writes each file's modification time into the resource data. A fresh clone gives every
#   file a new time, so every resource unit (the QML modules' files and qmldirs) would differ from
#   an earlier clone's and miss the compiler cache. The QML engine keeps each compiled QML file of
#   a resource in its disk cache and uses it again while the resource's time for that file is the
#   one it was compiled at. So rcc is handed a time taken from the resource's contents (the files'
#   names and bytes) instead: the same files give the same time, and so the same unit, in every
#   clone, and an edited file changes the time of its resource, so the engine compiles it again.
#   (Leaving the times out, rcc's format version 1, would turn the disk cache off for these
#   files, and a constant time would keep a stale compilation after an edit.)
# The cache is kept in ~/.cache/sorvi/qt-tools (SORVI_QT_TOOL_CACHE_DIR, or XDG_CACHE_HOME), and
# is off with SORVI_QT_TOOL_CACHE=0 or when the compiler cache is off (CCACHE_DISABLE).
set(_sorvi_tools ${PROJECT_BINARY_DIR}/tools)
set(_sorvi_tool ${_sorvi_tools}/qt-tool-cache)
set(_sorvi_tool_source ${CMAKE_CURRENT_LIST_DIR}/QtToolCache.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_sorvi_tool_source})
if(NOT EXISTS ${_sorvi_tool} OR ${_sorvi_tool_source} IS_NEWER_THAN ${_sorvi_tool})
  file(MAKE_DIRECTORY ${_sorvi_tools})
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER_LAUNCHER} ${CMAKE_CXX_COMPILER} -std=c++20 -O2 -Wall -Wextra -Werror
            -I${OPENSSL_INCLUDE_DIR} -c ${_sorvi_tool_source} -o ${_sorvi_tool}.o
    # From the build folder, as every compilation of the build: the compiler cache then sees the
    # same relative paths in every clone.
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    RESULT_VARIABLE _sorvi_tool_result ERROR_VARIABLE _sorvi_tool_errors)
  # Linked statically where the libraries allow: the build starts it hundreds of times, and a
  # static program starts in a quarter of the time the dynamic loader takes over libcrypto.
  if(_sorvi_tool_result EQUAL 0)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -static ${_sorvi_tool}.o -o ${_sorvi_tool} -lcrypto
      RESULT_VARIABLE _sorvi_tool_result OUTPUT_QUIET ERROR_QUIET)
    if(NOT _sorvi_tool_result EQUAL 0)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${_sorvi_tool}.o -o ${_sorvi_tool} ${OPENSSL_CRYPTO_LIBRARY}
        RESULT_VARIABLE _sorvi_tool_result ERROR_VARIABLE _sorvi_tool_errors)
    endif()
  endif()
  if(NOT _sorvi_tool_result EQUAL 0)
    message(FATAL_ERROR "cannot build ${_sorvi_tool}:\n${_sorvi_tool_errors}")
  endif()
endif()

# The real location of the imported Qt tool target Qt6::<tool>.
function(_sorvi_qt_tool_location tool out)
  set(${out} "" PARENT_SCOPE)
  if(NOT TARGET Qt6::${tool})
    return()
  endif()
  get_target_property(_configs Qt6::${tool} IMPORTED_CONFIGURATIONS)
  get_target_property(_real Qt6::${tool} IMPORTED_LOCATION)
  foreach(_config IN LISTS _configs)
    if(NOT _real)
      get_target_property(_real Qt6::${tool} IMPORTED_LOCATION_${_config})
    endif()
  endforeach()
  if(_real)
    set(${out} ${_real} PARENT_SCOPE)
  endif()
endfunction()

_sorvi_qt_tool_location(moc _sorvi_moc)
_sorvi_qt_tool_location(rcc _sorvi_rcc)
set(_sorvi_tool_settings "source=${PROJECT_SOURCE_DIR}\nbinary=${PROJECT_BINARY_DIR}\n")
foreach(_dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
  string(APPEND _sorvi_tool_settings "skip-include=${_dir}\n")
endforeach()
foreach(_tool moc rcc)
  if(_sorvi_${_tool})
    string(APPEND _sorvi_tool_settings "${_tool}=${_sorvi_${_tool}}\n")
    # Qt's CMake functions and AUTOMOC run the imported target's location: point it at the link.
    if(NOT IS_SYMLINK ${_sorvi_tools}/${_tool})
      file(REMOVE ${_sorvi_tools}/${_tool})
      file(CREATE_LINK qt-tool-cache ${_sorvi_tools}/${_tool} SYMBOLIC)
    endif()
    get_target_property(_configs Qt6::${_tool} IMPORTED_CONFIGURATIONS)
    set_target_properties(Qt6::${_tool} PROPERTIES IMPORTED_LOCATION ${_sorvi_tools}/${_tool})
    foreach(_config IN LISTS _configs)
      set_target_properties(Qt6::${_tool} PROPERTIES IMPORTED_LOCATION_${_config} ${_sorvi_tools}/${_tool})
    endforeach()
  endif()
endforeach()
string(APPEND _sorvi_tool_settings "cmake=${CMAKE_COMMAND}\n")
if(NOT IS_SYMLINK ${_sorvi_tools}/cmake)
  file(REMOVE ${_sorvi_tools}/cmake)
  file(CREATE_LINK qt-tool-cache ${_sorvi_tools}/cmake SYMBOLIC)
endif()
file(CONFIGURE OUTPUT ${_sorvi_tools}/qt-tool-cache.conf CONTENT "${_sorvi_tool_settings}")
if(CMAKE_CXX_COMPILER_PREDEFINES_COMMAND)
  set(CMAKE_CXX_COMPILER_PREDEFINES_COMMAND ${_sorvi_tool} --predefs ${CMAKE_CXX_COMPILER_PREDEFINES_COMMAND})
endif()

# The second difference below names the module's class as Qt's own functions name it, through a
# function of Qt's CMake files that is not a part of Qt's public interface. A Qt without it builds
# each module as qt_add_qml_module does (a plugin library of its own), and says so here.
if(TARGET Qt6::Qml AND NOT COMMAND _qt_internal_compute_qml_plugin_class_name_from_uri)
  message(WARNING "Qt ${Qt6_VERSION} has no _qt_internal_compute_qml_plugin_class_name_from_uri: "
    "each QML module is built with a plugin library of its own (plain qt_add_qml_module), which "
    "costs a build a compilation, a moc run and an archive more per module (cmake/SorviDependencies.cmake).")
endif()

# sorvi_add_qml_module(target ...): qt_add_qml_module, with two differences that save a build
# from scratch a few hundred processes:
# - the copies it makes of the module's files into the build folder (one per QML file, when
#   configuring and again when building) are made by qt-tool-cache instead of a cmake process
#   each (see cmake/QtToolCache.cpp); everything else it asks of cmake runs cmake;
# - the module's library is its own QML plugin (Qt's PLUGIN_TARGET set to the library itself),
#   instead of a second static library with its own moc run, compilation and archive; the
#   name of that second library, <target>plugin, stays as another name of the first.
function(sorvi_add_qml_module target)
  set(CMAKE_COMMAND ${PROJECT_BINARY_DIR}/tools/cmake)
  cmake_parse_arguments(PARSE_ARGV 1 _qml "" "PLUGIN_TARGET;URI;CLASS_NAME" "")
  if(_qml_PLUGIN_TARGET OR NOT COMMAND _qt_internal_compute_qml_plugin_class_name_from_uri)
    qt6_add_qml_module(${ARGV})
    return()
  endif()
  qt6_add_qml_module(${ARGV} PLUGIN_TARGET ${target})
  add_library(${target}plugin ALIAS ${target})
  # Qt marks a plugin library it creates itself as a static plugin; the plugin's generated
  # source in an existing library needs the mark as well, or its registration function is
  # not defined.
  if(NOT _qml_CLASS_NAME)
    _qt_internal_compute_qml_plugin_class_name_from_uri("${_qml_URI}" _qml_CLASS_NAME)
  endif()
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "STATIC_LIBRARY")
    set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${target}_${_qml_CLASS_NAME}.cpp TARGET_DIRECTORY ${target}
      APPEND PROPERTY COMPILE_DEFINITIONS QT_STATICPLUGIN)
  endif()
endfunction()
