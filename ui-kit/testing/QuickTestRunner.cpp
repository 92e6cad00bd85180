// SorviQuickTests: every Qt Quick Test suite of the project in one executable.
//   SorviQuickTests --suite <name> [Qt Quick Test arguments]
// runs the suite registered under <name> (ui-kit/testing/QuickTestSuite.h) with the other
// arguments; a missing or unknown suite is an error (exit code 2).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ui-kit/testing/QuickTestSuite.h"

namespace sorvi::testing {
namespace {

// Filled before main by the suites' files: a local static, so that it exists whichever file's
// registration runs first.
std::map<std::string, QuickTestSuiteRun, std::less<>>& registeredSuites() {
    static std::map<std::string, QuickTestSuiteRun, std::less<>> suites;
    return suites;
}

std::string suiteNames() {
    std::string names;
    for (const auto& [name, run] : registeredSuites()) {
        names += names.empty() ? "" : ", ";
        names += name;
    }
    return names;
}

}  // namespace

bool registerQuickTestSuite(const char* suite, QuickTestSuiteRun run) {
    if (!registeredSuites().emplace(suite, run).second) {
        std::fprintf(stderr, "SorviQuickTests: two suites are named %s\n", suite);
        std::abort();
    }
    return true;
}

}  // namespace sorvi::testing

int main(int argc, char** argv) {
    constexpr std::string_view option = "--suite";
    std::vector<char*> arguments{argv[0]};
    std::string_view suite;
    bool named = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == option && i + 1 < argc) {
            suite = argv[++i];
            named = true;
        } else if (argument.starts_with(option) && argument.size() > option.size() && argument[option.size()] == '=') {
            suite = argument.substr(option.size() + 1);
            named = true;
        } else if (argument == option) {
            named = false;
            break;
        } else {
            arguments.push_back(argv[i]);
        }
    }
    const auto& suites = sorvi::testing::registeredSuites();
    if (!named || suite.empty()) {
        std::fprintf(stderr, "SorviQuickTests: name the suite to run with --suite <name>, one of: %s\n",
                     sorvi::testing::suiteNames().c_str());
        return 2;
    }
    const auto found = suites.find(suite);
    if (found == suites.end()) {
        std::fprintf(stderr, "SorviQuickTests: no suite is named \"%.*s\"; the suites are: %s\n",
                     static_cast<int>(suite.size()), suite.data(), sorvi::testing::suiteNames().c_str());
        return 2;
    }
    // As the arguments of main: argv[argc] is null. The vector outlives the run, as the
    // application made inside keeps the arguments.
    const int count = static_cast<int>(arguments.size());
    // Nothing compiled from QML is kept in the cache folder of whoever runs the tests.
    ::setenv("QML_DISABLE_DISK_CACHE", "1", 1);
    arguments.push_back(nullptr);
    return found->second(count, arguments.data());
}
