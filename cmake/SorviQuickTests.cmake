# The Qt Quick Test suites run from one executable, SorviQuickTests: each executable was a link of
# its own (the costliest step of a build from the compiler cache), with its own moc pass and its
# own scan of QML imports. A folder declares its suite and keeps its ctest entry as before:
#   sorvi_quick_test_suite(NAME Name SOURCES main.cpp [more sources...] LIBS ...)
#   add_test(NAME Sorvi<Name>_qmltests COMMAND SorviQuickTests --suite Name -input <folder>)
# The suite's main file registers its setup under Name (ui-kit/testing/QuickTestSuite.h). Each
# suite is an interface target, Sorvi<Name>_qmlsuite, holding what it links (a later
# target_link_libraries(Sorvi<Name>_qmlsuite INTERFACE ...) adds to it); its sources are compiled
# into the runner, each main file on its own (it includes its own moc output). The runner is made
# by sorvi_quick_test_runner() once every folder has declared its suites.

# sorvi_quick_test_suite(NAME Name SOURCES files... LIBS targets...): the suite Name (see above).
function(sorvi_quick_test_suite)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT SORVI_BUILD_TESTS)
    return()
  endif()
  add_library(Sorvi${ARG_NAME}_qmlsuite INTERFACE)
  target_link_libraries(Sorvi${ARG_NAME}_qmlsuite INTERFACE ${ARG_LIBS})
  sorvi_quick_test_sources(${ARG_NAME} ${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY SORVI_QUICK_TEST_SUITES Sorvi${ARG_NAME}_qmlsuite)
endfunction()

# sorvi_quick_test_sources(Name files...): more sources of the suite Name (a header with a
# Q_OBJECT class for moc), relative to the calling folder.
function(sorvi_quick_test_sources suite)
  set(_files)
  foreach(_file IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH _file BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    list(APPEND _files ${_file})
  endforeach()
  set_property(TARGET Sorvi${suite}_qmlsuite APPEND PROPERTY SORVI_QUICK_TEST_SOURCES ${_files})
endfunction()

# sorvi_quick_test_build_path(Name MACRO name VALUE path): as sorvi_build_path, for the sources of
# the suite Name: `name` is `path` relative to the runner's folder.
function(sorvi_quick_test_build_path suite)
  cmake_parse_arguments(ARG "" "MACRO;VALUE" "" ${ARGN})
  set_property(TARGET Sorvi${suite}_qmlsuite APPEND PROPERTY SORVI_QUICK_TEST_BUILD_PATHS "${ARG_MACRO}=${ARG_VALUE}")
endfunction()

# The runner over every suite declared so far (call it after the folders that declare them).
function(sorvi_quick_test_runner)
  get_property(_suites GLOBAL PROPERTY SORVI_QUICK_TEST_SUITES)
  if(NOT SORVI_BUILD_TESTS OR NOT _suites)
    return()
  endif()
  # Every Qt module a suite names, for the finalizer of the executable here.
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Qml Quick QuickControls2 QuickTest Widgets)
  qt_add_executable(SorviQuickTests ${PROJECT_SOURCE_DIR}/ui-kit/testing/QuickTestRunner.cpp)
  set_target_properties(SorviQuickTests PROPERTIES AUTOMOC ON)
  # Test code: the test flags of every test executable (sorvi_test_flags), which this folder is
  # not among.
  target_compile_options(SorviQuickTests PRIVATE ${SORVI_TEST_COMPILE_OPTIONS})
  target_link_options(SorviQuickTests PRIVATE ${SORVI_TEST_LINK_OPTIONS})
  target_include_directories(SorviQuickTests PRIVATE ${PROJECT_SOURCE_DIR})
  foreach(_suite IN LISTS _suites)
    get_target_property(_sources ${_suite} SORVI_QUICK_TEST_SOURCES)
    target_sources(SorviQuickTests PRIVATE ${_sources})
    get_target_property(_paths ${_suite} SORVI_QUICK_TEST_BUILD_PATHS)
    if(_paths)
      list(FILTER _sources INCLUDE REGEX "\\.cpp$")
      foreach(_path IN LISTS _paths)
        string(REGEX REPLACE "^([^=]*)=(.*)$" "\\1" _macro "${_path}")
        string(REGEX REPLACE "^([^=]*)=(.*)$" "\\2" _value "${_path}")
        set_property(SOURCE ${_sources} APPEND PROPERTY COMPILE_DEFINITIONS
          "${_macro}=\"$<$<BOOL:${_value}>:$<PATH:RELATIVE_PATH,${_value},$<TARGET_FILE_DIR:SorviQuickTests>>>\"")
      endforeach()
    endif()
  endforeach()
  target_link_libraries(SorviQuickTests PRIVATE ${_suites} Qt6::QuickTest Qt6::Quick Qt6::Gui sorvi_warnings)
endfunction()
