#pragma once

// The Qt Quick Test suites share one executable, SorviQuickTests (cmake/SorviQuickTests.cmake):
// each executable was a link of its own, the costliest step of a build from the compiler cache.
// A suite's file keeps its setup class and registers it under the suite's name in place of
// QUICK_TEST_MAIN_WITH_SETUP; `SorviQuickTests --suite <name> [Qt Quick Test arguments]` then
// runs it exactly as its own program did. The QML modules a suite imports are registered once
// by their plugin targets (the `_init` object each static QML plugin target carries), so a
// suite's file imports none itself.

namespace sorvi::testing {

// Runs one suite over the command line without the runner's own arguments; returns the exit code.
using QuickTestSuiteRun = int (*)(int argc, char** argv);

// Registers `run` under `suite` (before main, from the suite's file). Two suites of one name stop
// the runner. Returns true.
bool registerQuickTestSuite(const char* suite, QuickTestSuiteRun run);

}  // namespace sorvi::testing

// The suite `suite` runs as QUICK_TEST_MAIN_WITH_SETUP(name, SetupClass) did: the setup object is
// made before the application, and the cases report under the test name `name`.
#define SORVI_QUICK_TEST_SUITE_WITH_SETUP(suite, name, SetupClass)                                   \
    namespace {                                                                                       \
    int runQuickTestSuite(int argc, char** argv) {                                                    \
        QTEST_SET_MAIN_SOURCE_PATH                                                                    \
        SetupClass setup;                                                                             \
        return quick_test_main_with_setup(argc, argv, #name, nullptr, &setup);                       \
    }                                                                                                 \
    [[maybe_unused]] const bool quickTestSuiteRegistered =                                            \
        ::sorvi::testing::registerQuickTestSuite(suite, &runQuickTestSuite);                          \
    }

// A suite whose run function is its own (one that makes its application before the setup).
#define SORVI_QUICK_TEST_SUITE(suite, run)                                                             \
    namespace {                                                                                       \
    [[maybe_unused]] const bool quickTestSuiteRegistered = ::sorvi::testing::registerQuickTestSuite(suite, run); \
    }
