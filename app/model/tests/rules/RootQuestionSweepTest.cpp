// Whether a test may act as root is one question (platform/testing/Superuser.h: actsAsRoot), and
// what a test says when it skips for want of it one phrase (needsRoot). A test that asks "is the
// user id 0" instead runs as root in a container that took root's powers away, or in a user
// namespace, and fails there for reasons of its own. So every test source that skips as needing
// root asks the one question and words its skip through needsRoot.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/model/tests/rules/ProductSources.h"
#include "platform/testing/BuildPath.h"

namespace sorvi::rootquestion {
namespace {

namespace fs = std::filesystem;

// Calls `visit(relative, text)` for every C++ source in a tests folder of the checkout at `root`.
template <class Visit>
void forEachTestSource(const fs::path& root, Visit&& visit) {
    const std::array<std::string_view, 9> folders{"app",        "plugins",     "ui-kit",   "core",  "engine",
                                                  "plugin-kit", "plugin-host", "platform", "worker"};
    for (const std::string_view folder : folders) {
        for (auto it = fs::recursive_directory_iterator(root / folder); it != fs::recursive_directory_iterator(); ++it) {
            const fs::path& path = it->path();
            if (it->is_directory() || path.extension() != ".cpp") continue;
            const std::string relative = fs::relative(path, root).generic_string();
            if (relative.find("/tests/") == std::string::npos) continue;
            visit(relative, sorvi::testing::readWholeFile(path));
        }
    }
}

TEST(RootQuestionSweepTest, TestsThatNeedRootAskTheOneQuestion) {
    const fs::path root = sorvi::testing::buildPath(SORVI_SOURCE_ROOT);
    ASSERT_TRUE(fs::is_directory(root / "platform/testing")) << root;
    const std::string phrase = std::string("needs") + " root";  // not this sweep's own text
    int asking = 0;
    forEachTestSource(root, [&](const std::string& relative, const std::string& text) {
        // The phrase outside needsRoot: a skip worded, and so decided, by the test itself.
        if (text.find(phrase) != std::string::npos) {
            ADD_FAILURE() << relative << " words its own \"" << phrase << "\" skip; it asks actsAsRoot() and says needsRoot(…)";
        }
        if (text.find("needsRoot(") == std::string::npos) return;
        ++asking;
        if (text.find("actsAsRoot()") == std::string::npos) {
            ADD_FAILURE() << relative << " skips as needing root without asking actsAsRoot()";
        }
    });
    // The sweep found the tests it is about (the two file-system mounts among them).
    EXPECT_GE(asking, 5);
}

}  // namespace
}  // namespace sorvi::rootquestion
