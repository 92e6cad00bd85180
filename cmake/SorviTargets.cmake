# Warnings and sanitizers live on interface targets that every module links.
add_library(sorvi_warnings INTERFACE)
target_compile_options(sorvi_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
  -Wimplicit-fallthrough -Wformat=2 -Wundef)
if(SORVI_WERROR)
  target_compile_options(sorvi_warnings INTERFACE -Werror)
endif()

# GCC 12 at -O3 (the release type) warns -Wrestrict inside libstdc++ wherever a text is built as
# "literal" + std::string(...), about an overlap of ~2^63 bytes that cannot happen: a false alarm
# of that compiler that would stop the release build. The other build types keep the warning.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(sorvi_warnings INTERFACE $<$<CONFIG:Release>:-Wno-restrict>)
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

# Links are a large part of a build from the compiler cache (many test executables, each with
# its debug information): mold (scripts/setup.sh installs it) links them several times faster
# than the default linker. Without it the default one serves.
# mold links on one thread by default: a build runs several links and compilations beside each
# other, and a link on every processor costs nearly twice the processor time of one on a single
# thread (0.9 against 1.8 CPU-s for the window's executable) for half a second less wall time.
# SORVI_LINK_THREADS=0 lets mold take every processor, which a single relink after an edit may
# prefer.
find_program(SORVI_MOLD mold)
set(SORVI_LINK_THREADS 1 CACHE STRING "Threads mold links with (0: one per processor)")
if(SORVI_MOLD)
  add_link_options(-fuse-ld=mold)
  if(SORVI_LINK_THREADS GREATER 0)
    add_link_options(LINKER:--threads=${SORVI_LINK_THREADS})
  endif()
endif()

# The project's static libraries are thin archives: each names its object files (relative to the
# archive) instead of holding a copy of them, so making one writes a few hundred bytes. They are
# only ever linked inside this build folder (nothing installs them). binutils' ar and ranlib also
# load every linker plugin they find (LLVM's among them) to read the objects' symbols for the
# archive's index: a few tenths of a CPU second per archive, over a hundred archives. mold reads
# the members' symbols itself and needs no index, so when this project is the top one and every
# link is mold's, none is written. The default linker needs it: without mold, and when the project
# is a part of another (add_subdirectory), whose own links may take the libraries with any linker,
# ranlib writes it.
# Without the index an archive is made by one rule of ours: CMake's own starts `cmake -E rm`
# before `ar`, and a cmake process costs several times what `rm` does, once per archive.
if(CMAKE_AR MATCHES "(^|/)(llvm-)?ar(-[0-9.]+)?$")
  foreach(_language C CXX)
    if(SORVI_MOLD AND PROJECT_IS_TOP_LEVEL)
      set(CMAKE_${_language}_CREATE_STATIC_LIBRARY "rm -f <TARGET>" "<CMAKE_AR> --thin -qcS <TARGET> <LINK_FLAGS> <OBJECTS>")
      set(CMAKE_${_language}_ARCHIVE_CREATE "<CMAKE_AR> --thin -qcS <TARGET> <LINK_FLAGS> <OBJECTS>")
      set(CMAKE_${_language}_ARCHIVE_APPEND "<CMAKE_AR> --thin -qS <TARGET> <LINK_FLAGS> <OBJECTS>")
      set(CMAKE_${_language}_ARCHIVE_FINISH "")
    else()
      set(CMAKE_${_language}_ARCHIVE_CREATE "<CMAKE_AR> --thin -qc <TARGET> <LINK_FLAGS> <OBJECTS>")
      set(CMAKE_${_language}_ARCHIVE_APPEND "<CMAKE_AR> --thin -q <TARGET> <LINK_FLAGS> <OBJECTS>")
    endif()
  endforeach()
endif()

# The test executables list their cases when ctest first runs them, not after every link: a
# build that relinks a test no longer starts it too.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# Test code runs briefly: it is compiled with little optimisation, which costs far less to
# compile. The product keeps the build type's flags. (Later flags win, so these override -O2 -g.)
# Test executables are linked without debug information: it is most of what a link reads and
# writes (the product libraries' line tables and function descriptions, linked again into every
# test), and the tests' own reports name file and line without it. Their own units are then
# compiled without it too, as the link would only drop it. A debugger session on a test asks for
# SORVI_FULL_DEBUG_INFO=ON or the Debug type; sanitizer builds keep line tables for their reports.
set(SORVI_TEST_LINK_OPTIONS "")
set(_sorvi_test_debug_info -g1)
if(NOT SORVI_FULL_DEBUG_INFO AND NOT SORVI_SANITIZE)
  set(SORVI_TEST_LINK_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:LINKER:--strip-debug>")
  set(_sorvi_test_debug_info -g0)
endif()
set(SORVI_TEST_COMPILE_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-Og>"
    "$<$<NOT:$<CONFIG:Debug>>:${_sorvi_test_debug_info}>")

# sorvi_build_path(TARGET target MACRO name VALUE path): defines `name` for the target as `path`
# relative to the folder of the target's executable; the program turns it back into the full
# path with sorvi::testing::buildPath (platform/testing/BuildPath.h). A full path differs between
# checkouts and would keep the target's units out of the compiler cache of every other clone;
# the relative one is the same in all of them. VALUE may be a generator expression
# ($<TARGET_FILE:...>); an empty value stays empty. The path is relative to the folder of the
# executable FROM when given (TARGET is an object library linked into it), else of the shared
# program TARGET is a part of (an OBJECT library with the property SORVI_PROGRAM,
# cmake/SorviSharedPrograms.cmake), else of TARGET itself.
function(sorvi_build_path)
  cmake_parse_arguments(ARG "" "TARGET;FROM;MACRO;VALUE" "" ${ARGN})
  if(NOT ARG_FROM)
    get_target_property(ARG_FROM ${ARG_TARGET} SORVI_PROGRAM)
  endif()
  if(NOT ARG_FROM)
    set(ARG_FROM ${ARG_TARGET})
  endif()
  target_compile_definitions(${ARG_TARGET} PRIVATE
    "${ARG_MACRO}=\"$<$<BOOL:${ARG_VALUE}>:$<PATH:RELATIVE_PATH,${ARG_VALUE},$<TARGET_FILE_DIR:${ARG_FROM}>>>\"")
endfunction()

# libFuzzer targets, built only with clang: scripts/fuzz.sh builds them in a folder of their own
# and runs each for a fixed short time.
option(SORVI_BUILD_FUZZERS "Build the libFuzzer targets (clang only)" OFF)

# sorvi_add_fuzzer(NAME target SOURCE file LIBS ... [INSTRUMENT libraries...]): a libFuzzer
# executable with address and undefined-behaviour checks; the INSTRUMENT libraries are compiled
# with coverage so that the fuzzer sees their branches. Nothing without SORVI_BUILD_FUZZERS and
# clang.
function(sorvi_add_fuzzer)
  cmake_parse_arguments(ARG "" "NAME;SOURCE" "LIBS;INSTRUMENT" ${ARGN})
  if(NOT SORVI_BUILD_FUZZERS OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  foreach(_library IN LISTS ARG_INSTRUMENT)
    target_compile_options(${_library} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  endforeach()
  add_executable(${ARG_NAME} ${ARG_SOURCE})
  target_compile_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} sorvi_warnings)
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
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${SORVI_TEST_TIMEOUT}
    ENVIRONMENT "XDG_CONFIG_HOME=${PROJECT_BINARY_DIR}/test-no-config" ${SORVI_TEST_LOCK_PROPERTIES})
endfunction()

# Tests of a folder that takes a lock (sorvi_test_resource_lock) before adding its tests run one
# at a time with every other test holding the same lock (tests that start processes other tests' live
# checks would see, and the tests running those checks).
macro(sorvi_test_resource_lock name)
  set(SORVI_TEST_LOCK_PROPERTIES RESOURCE_LOCK ${name})
endmacro()

# sorvi_add_core_domain(NAME target ALIAS alias LIBS ... [TEST_LIBS ...] [PLATFORM target]
# [EXCLUDE files...]): one static library for a core/ domain folder, built from the folder's .cpp
# files (less EXCLUDE), with one test executable from tests/*.cpp named <target>_tests. Files are
# gathered by folder so that parallel work in one domain adds files without editing a shared
# list. PLATFORM is the platform library it links (SorviPlatform; SorviPlatformValues for the
# domains plugins may link).
function(sorvi_add_core_domain)
  cmake_parse_arguments(ARG "" "NAME;ALIAS;PLATFORM" "LIBS;TEST_LIBS;EXCLUDE" ${ARGN})
  if(NOT ARG_PLATFORM)
    set(ARG_PLATFORM SorviPlatform)
  endif()
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(_excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM _sources ${CMAKE_CURRENT_SOURCE_DIR}/${_excluded})
  endforeach()
  file(GLOB _headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${ARG_NAME} STATIC ${_sources})
  target_sources(${ARG_NAME} PUBLIC FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR} FILES ${_headers})
  if(ARG_ALIAS)
    add_library(${ARG_ALIAS} ALIAS ${ARG_NAME})
  endif()
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_PLATFORM} ${ARG_LIBS} PRIVATE sorvi_warnings)
  target_link_libraries(SorviCore INTERFACE ${ARG_NAME})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(_tests)
    sorvi_add_test(NAME ${ARG_NAME}_tests SOURCES ${_tests} LIBS ${ARG_NAME} ${ARG_TEST_LIBS})
  endif()
endfunction()

# sorvi_targets_below(out dirs...): the libraries and executables defined in the given folders
# (below the project root) and in every folder below them.
function(sorvi_targets_below out)
  set(_folders)
  foreach(_dir IN LISTS ARGN)
    list(APPEND _folders ${PROJECT_SOURCE_DIR}/${_dir})
  endforeach()
  set(_targets)
  while(_folders)
    list(POP_FRONT _folders _folder)
    get_property(_defined DIRECTORY ${_folder} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(_children DIRECTORY ${_folder} PROPERTY SUBDIRECTORIES)
    foreach(_target IN LISTS _defined)
      get_target_property(_type ${_target} TYPE)
      if(_type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        list(APPEND _targets ${_target})
      endif()
    endforeach()
    list(APPEND _folders ${_children})
  endwhile()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()

# sorvi_test_flags(DIRECTORIES dirs...): the test flags (SORVI_TEST_COMPILE_OPTIONS, and for
# executables SORVI_TEST_LINK_OPTIONS) for every test executable, test stand-in and screenshot tool
# below the given folders, whichever function made it: the executables named *_tests or
# *_qmltests, the stand-in workers (sorvi_stub_*), the test fixture libraries (*Fixtures) and the
# snapshot and preview tools (sorvi-*-snapshot, sorvi-*-preview). None of them is timed;
# benchmarks keep the build type's flags.
function(sorvi_test_flags)
  cmake_parse_arguments(ARG "" "" "DIRECTORIES" ${ARGN})
  sorvi_targets_below(_targets ${ARG_DIRECTORIES})
  foreach(_target IN LISTS _targets)
    if(_target MATCHES "(_tests|_qmltests|Fixtures)$" OR _target MATCHES "^sorvi_stub_"
       OR _target MATCHES "^sorvi-.*-(snapshot|preview)$")
      target_compile_options(${_target} PRIVATE ${SORVI_TEST_COMPILE_OPTIONS})
      get_target_property(_type ${_target} TYPE)
      if(_type STREQUAL "EXECUTABLE")
        target_link_options(${_target} PRIVATE ${SORVI_TEST_LINK_OPTIONS})
      endif()
    endif()
  endforeach()
endfunction()

# _sorvi_needs_moc(target sources source_dir out): whether AUTOMOC has anything to do for a target:
# a generated source (not there yet to look at), or a source or the header beside a source (which
# AUTOMOC scans too) that declares a Qt class or includes moc output. A target without any still
# costs AUTOMOC's processes on every build from scratch, so its AUTOMOC is turned off.
function(_sorvi_needs_moc target sources source_dir out)
  set(${out} OFF PARENT_SCOPE)
  foreach(_source IN LISTS sources)
    if(_source MATCHES "^\\$<")
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
    cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE _absolute)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${_absolute} NORMALIZE _generated)
    if(_generated OR NOT EXISTS ${_absolute})
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
    set(_files ${_absolute})
    if(_absolute MATCHES "\\.cpp$")
      string(REGEX REPLACE "\\.cpp$" "" _base ${_absolute})
      foreach(_suffix .h .hpp .hh)
        if(EXISTS ${_base}${_suffix})
          list(APPEND _files ${_base}${_suffix})
        endif()
      endforeach()
    endif()
    foreach(_file IN LISTS _files)
      file(STRINGS ${_file} _marks REGEX
        "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|#[ \t]*include[ \t]+[\"<](.*/)?(moc_[^/]*\\.cpp|[^/]*\\.moc)[\">]")
      if(_marks)
        set(${out} ON PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
endfunction()

# sorvi_unity_batches(DIRECTORIES dirs... SIZE n): compiles the C++ sources of every library and
# executable defined below the given folders in batches of `n` files per unit. CMake's own unity
# build names each file by its absolute path, so no two checkouts share a unit through the
# compiler cache; these batch files include each source relative to the project root instead
# ("core/cleanup/CleanupPlan.cpp", found through the root on the include path), so with
# CCACHE_BASEDIR a fresh clone anywhere builds from what an earlier one cached. A source marked
# SKIP_UNITY_BUILD_INCLUSION, generated in the build folder (other than the moc output and the
# QML type registration, which join the last batch), lying outside the project or (in a Qt
# target) including its own moc output is compiled on its own.
function(sorvi_unity_batches)
  cmake_parse_arguments(ARG "" "SIZE" "DIRECTORIES" ${ARGN})
  sorvi_targets_below(_targets ${ARG_DIRECTORIES})
  foreach(_target IN LISTS _targets)
    get_target_property(_automoc ${_target} AUTOMOC)
    get_target_property(_sources ${_target} SOURCES)
    get_target_property(_source_dir ${_target} SOURCE_DIR)
    if(_automoc)
      _sorvi_needs_moc(${_target} "${_sources}" ${_source_dir} _automoc)
      if(NOT _automoc)
        set_target_properties(${_target} PROPERTIES AUTOMOC OFF)
      endif()
    endif()
    set(_batched)
    foreach(_source IN LISTS _sources)
      if(NOT _source MATCHES "\\.cpp$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY ${_source_dir} NORMALIZE OUTPUT_VARIABLE _absolute)
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${_absolute} NORMALIZE _inside)
      # Generated sources (moc, resources, QML type registrations) live in the build folder,
      # which may itself lie inside the checkout.
      cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${_absolute} NORMALIZE _generated)
      if(NOT _inside OR _generated)
        continue()
      endif()
      get_source_file_property(_skip ${_absolute} TARGET_DIRECTORY ${_target} SKIP_UNITY_BUILD_INCLUSION)
      if(_skip)
        continue()
      endif()
      # A source that includes its own moc output ("X.moc", "moc_X.cpp") declares its Qt
      # classes itself; it compiles alone, where the included output belongs to it only.
      if(_automoc)
        file(STRINGS ${_absolute} _moc_includes REGEX "^[ \t]*#[ \t]*include[ \t]+[\"<](.*/)?(moc_[^/]*\\.cpp|[^/]*\\.moc)[\">]")
        if(_moc_includes)
          continue()
        endif()
      endif()
      list(APPEND _batched ${_absolute})
    endforeach()
    list(SORT _batched)
    set(_lines)
    foreach(_absolute IN LISTS _batched)
      cmake_path(RELATIVE_PATH _absolute BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE _relative)
      list(APPEND _lines "#include \"${_relative}\"")
    endforeach()
    # Two generated units join the last batch, as each costs the Qt headers once more alone:
    # AUTOMOC's moc output of the target's headers and the QML module's type registration. They
    # are included relative to the batch folder, so the batch reads the same in every checkout.
    set(_generated_units)
    if(_automoc)
      get_target_property(_autogen_dir ${_target} AUTOGEN_BUILD_DIR)
      if(NOT _autogen_dir)
        get_target_property(_binary_dir ${_target} BINARY_DIR)
        set(_autogen_dir ${_binary_dir}/${_target}_autogen)
      endif()
      list(APPEND _generated_units ${_autogen_dir}/mocs_compilation.cpp)
    endif()
    foreach(_source IN LISTS _sources)
      if(_source MATCHES "_qmltyperegistrations\\.cpp$")
        cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY ${_source_dir} NORMALIZE OUTPUT_VARIABLE _absolute)
        list(APPEND _generated_units ${_absolute})
      endif()
    endforeach()
    list(LENGTH _lines _count)
    list(LENGTH _generated_units _generated_count)
    math(EXPR _count "${_count} + ${_generated_count}")
    if(_count LESS 2)
      continue()
    endif()
    foreach(_generated IN LISTS _generated_units)
      cmake_path(RELATIVE_PATH _generated BASE_DIRECTORY ${PROJECT_BINARY_DIR}/unity OUTPUT_VARIABLE _relative)
      list(APPEND _lines "#include \"${_relative}\"")
    endforeach()
    foreach(_absolute IN LISTS _batched _generated_units)
      set_property(SOURCE ${_absolute} TARGET_DIRECTORY ${_target} PROPERTY HEADER_FILE_ONLY ON)
    endforeach()
    set(_index 0)
    set(_content "")
    set(_in_batch 0)
    set(_units)
    foreach(_line IN LISTS _lines)
      string(APPEND _content "${_line}\n")
      math(EXPR _in_batch "${_in_batch} + 1")
      if(_in_batch EQUAL ARG_SIZE)
        set(_unit ${PROJECT_BINARY_DIR}/unity/${_target}_${_index}.cpp)
        file(CONFIGURE OUTPUT ${_unit} CONTENT "${_content}")
        list(APPEND _units ${_unit})
        math(EXPR _index "${_index} + 1")
        set(_content "")
        set(_in_batch 0)
      endif()
    endforeach()
    if(_in_batch GREATER 0)
      set(_unit ${PROJECT_BINARY_DIR}/unity/${_target}_${_index}.cpp)
      file(CONFIGURE OUTPUT ${_unit} CONTENT "${_content}")
      list(APPEND _units ${_unit})
    endif()
    # The batches only include sources AUTOMOC already scans on their own.
    set_source_files_properties(${_units} TARGET_DIRECTORY ${_target} PROPERTIES SKIP_AUTOGEN ON)
    target_sources(${_target} PRIVATE ${_units})
    target_include_directories(${_target} PRIVATE ${PROJECT_SOURCE_DIR})
  endforeach()
endfunction()
