# Every dependency comes from a Debian package (scripts/setup.sh installs them).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(CURL REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)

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

# sorvi_wrap_qt_tool(tool script): points the imported Qt tool target Qt6::<tool> at a shell
# script written to the build folder; `script` runs with the real tool's path in $tool. Qt's own
# CMake functions and AUTOMOC then call the script. Done in the top folder, so the tool target is
# the one every folder below uses.
function(sorvi_wrap_qt_tool tool script)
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
  if(NOT _real)
    return()
  endif()
  set(_wrapper ${CMAKE_BINARY_DIR}/tools/${tool})
  file(CONFIGURE OUTPUT ${_wrapper} @ONLY CONTENT
    "#!/bin/sh\n# Qt's ${tool}, wrapped by sorvi_wrap_qt_tool (cmake/SorviDependencies.cmake).\ntool=\"${_real}\"\n${script}")
  file(CHMOD ${_wrapper} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE)
  set_target_properties(Qt6::${tool} PROPERTIES IMPORTED_LOCATION ${_wrapper})
  foreach(_config IN LISTS _configs)
    set_target_properties(Qt6::${tool} PROPERTIES IMPORTED_LOCATION_${_config} ${_wrapper})
  endforeach()
endfunction()

find_package(Qt6 QUIET COMPONENTS Core)

# Qt's resource compiler writes each file's modification time into the resource data. A fresh
# clone gives every file a new time, so every resource unit (the QML modules' files and qmldirs)
# would differ from an earlier clone's and miss the compiler cache. The QML engine keeps each
# compiled QML file of a resource in its disk cache and uses it again while the resource's time
# for that file is the one it was compiled at. So the wrapper hands rcc a time taken from the
# resource's contents (the files' names and bytes) instead: the same files give the same time, and
# so the same unit, in every clone, and an edited file changes the time of its resource, so the
# engine compiles it again. (Leaving the times out, rcc's format version 1, would turn the disk
# cache off for these files, and a constant time would keep a stale compilation after an edit.)
# Qt's QML module functions take no rcc options, hence the wrapper.
sorvi_wrap_qt_tool(rcc [=[contents=
for argument do
  case $argument in
    *.qrc)
      [ -f "$argument" ] || continue
      contents=$contents$({
        sed -n 's|.*<file alias="\([^"]*\)">.*|\1|p' "$argument"
        sed -n 's|.*<file[^>]*>\(.*\)</file>.*|\1|p' "$argument" | while IFS= read -r file; do
          cat "$file"
        done
      } | sha256sum | cut -c1-8) ;;
  esac
done
if [ -n "$contents" ]; then
  seconds=$(printf '%s' "$contents" | sha256sum | cut -c1-8)
  # A time between 2001 and 2033, in seconds.
  seconds=$((1000000000 + 0x$seconds % 1000000000))
  export QT_RCC_SOURCE_DATE_OVERRIDE=$seconds SOURCE_DATE_EPOCH=$seconds
fi
exec "$tool" "$@"
]=])

# AUTOMOC hands moc the compiler's own include folders (the C++ standard library's among them),
# and moc then reads the whole standard library behind every Qt header again for each header it
# processes: more than half of its time, in every fresh build folder. moc needs the macros of
# Qt's headers and of ours only; its output is the same without those folders
# (`cmake -DBUILD=<build> -P scripts/tests/moc-output-check.cmake` compares it for every file).
set(_sorvi_moc_skip "")
foreach(_dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
  string(APPEND _sorvi_moc_skip "    \"-I${_dir}\") continue ;;\n")
endforeach()
sorvi_wrap_qt_tool(moc "for argument do
  shift
  case $argument in
${_sorvi_moc_skip}  esac
  set -- \"$@\" \"$argument\"
done
exec \"$tool\" \"$@\"
")
