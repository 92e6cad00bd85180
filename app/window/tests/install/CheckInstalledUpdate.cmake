# Installs the build into a fresh prefix and updates that prefix through the self-updater, end to
# end (the updates tests' InstalledUpdateTest, which needs the prefix and is run only from here).
# cmake -DBUILD_DIR=<build> -DPREFIX=<empty folder> -DTEST_PROGRAM=<SorviCoreUpdates_tests> -P CheckInstalledUpdate.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE _result OUTPUT_QUIET)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${_result}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "SORVI_INSTALLED_PREFIX=${PREFIX}" "${TEST_PROGRAM}"
                        --gtest_filter=InstalledUpdateTest.DISABLED_ReplacesEveryFileTheInstallStepLaidOut
                        --gtest_also_run_disabled_tests
                RESULT_VARIABLE _result)
file(REMOVE_RECURSE "${PREFIX}")
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "the update of the installed prefix failed: ${_result}")
endif()
