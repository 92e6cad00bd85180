# Installs the build into a fresh prefix (checking its stamp as CheckInstallStamp.cmake does) and
# updates that prefix through the self-updater, end to end: the updates tests' InstalledUpdateTest,
# which needs the prefix and is run only from here.
# cmake -DBUILD_DIR=<build> -DPREFIX=<empty folder> -DTEST_PROGRAM=<SorviCoreUpdates_tests> -P CheckInstalledUpdate.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/CheckInstallStamp.cmake")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "SORVI_INSTALLED_PREFIX=${PREFIX}" "${TEST_PROGRAM}"
                        --gtest_filter=InstalledUpdateTest.DISABLED_ReplacesEveryFileTheInstallStepLaidOut
                        --gtest_also_run_disabled_tests
                RESULT_VARIABLE _result)
file(REMOVE_RECURSE "${PREFIX}")
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "the update of the installed prefix failed: ${_result}")
endif()
