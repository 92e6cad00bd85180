/*
 * Builds small trees in temporary folders, runs the walker over them and checks which entries
 * reach the visit callback, at what depth, and whether the returned status is ok. The callback's
 * answer steers the walk, so the tests observe it through captured counters and maps. Refused
 * roots show up as a failed status, while a walk ended by the callback still counts as a success.
 */
#include "core/previews/CategoryTreeWalker.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/testing/TempDir.h"

namespace sorvi::previews {
namespace {

using Visit = CategoryTreeWalker::Visit;

// Maps each visited path, with the root cut off, to its depth: root/a/file.txt becomes
// "/a/file.txt". The root must therefore come without a trailing slash. A path visited twice would
// leave one entry.
std::map<std::string, int> walkAll(const std::string& root, CategoryTreeWalker::Options options,
                                   int* errors = nullptr) {
    std::map<std::string, int> seen;
    const auto status = CategoryTreeWalker::walk(
        root, options,
        [&](const CategoryTreeWalker::Entry& entry) {
            seen[entry.path.substr(root.size())] = entry.depth;
            return Visit::Descend;
        },
        [&](const std::string&, int) {
            if (errors != nullptr) ++*errors;
        });
    EXPECT_TRUE(status.ok());
    return seen;
}

TEST(CategoryTreeWalkerTest, NeverEntersLinksAndHonoursHiddenAndPackageOptions) {
    testing::TempDir dir;
    dir.writeFile("root/a/file.txt", "x");
    dir.writeFile("root/.hidden/inside.txt", "x");
    dir.writeFile("root/Tool.app/Contents/bin", "x");
    dir.writeFile("outside/secret.txt", "x");
    dir.makeSymlink(dir / "outside", "root/link");

    const auto all = walkAll(dir / "root", {});
    // The link itself is reported as an entry; what it points to is not.
    EXPECT_EQ(all.count("/link"), 1u);
    EXPECT_EQ(all.count("/link/secret.txt"), 0u);
    EXPECT_EQ(all.at("/a/file.txt"), 2);
    EXPECT_EQ(all.count("/.hidden/inside.txt"), 1u);
    EXPECT_EQ(all.count("/Tool.app/Contents/bin"), 1u);

    const auto trimmed = walkAll(dir / "root", {.skipHidden = true, .skipPackageContents = true});
    // The two options differ: a hidden folder vanishes together with its contents, while a package
    // is still reported and just its inside is left out.
    EXPECT_EQ(trimmed.count("/.hidden"), 0u);
    EXPECT_EQ(trimmed.count("/Tool.app"), 1u);
    EXPECT_EQ(trimmed.count("/Tool.app/Contents"), 0u);
}

TEST(CategoryTreeWalkerTest, RefusesARootThatIsALinkOrAPseudoFileSystem) {
    testing::TempDir dir;
    dir.makeDir("real");
    dir.makeSymlink(dir / "real", "alias");
    auto ignore = [](const CategoryTreeWalker::Entry&) { return Visit::Descend; };
    auto noError = [](const std::string&, int) {};
    // The link's target exists and is a folder, so the refusal comes from the root being a link.
    EXPECT_FALSE(CategoryTreeWalker::walk(dir / "alias", {}, ignore, noError).ok());
    EXPECT_FALSE(CategoryTreeWalker::walk(dir / "missing", {}, ignore, noError).ok());
    EXPECT_FALSE(CategoryTreeWalker::walk("/proc", {}, ignore, noError).ok());
}

TEST(CategoryTreeWalkerTest, StopEndsTheWalkAndSkipKeepsOutOfAFolder) {
    testing::TempDir dir;
    dir.writeFile("r/skip/deep.txt", "x");
    dir.writeFile("r/keep/deep.txt", "x");
    int visits = 0;
    std::map<std::string, int> seen;
    ASSERT_TRUE(CategoryTreeWalker::walk(
                    dir / "r", {},
                    [&](const CategoryTreeWalker::Entry& entry) {
                        ++visits;
                        seen[std::string(entry.name)]++;
                        return entry.name == "skip" ? Visit::SkipDescendants : Visit::Descend;
                    },
                    [](const std::string&, int) {})
                    .ok());
    // count() on a map is 0 or 1, so the number of visits carries the proof: skip, keep and
    // keep/deep.txt make 3, and entering skip would make 4.
    EXPECT_EQ(seen.count("deep.txt"), 1u);
    EXPECT_EQ(visits, 3);
    visits = 0;
    ASSERT_TRUE(CategoryTreeWalker::walk(
                    dir / "r", {}, [&](const CategoryTreeWalker::Entry&) { ++visits; return Visit::Stop; },
                    [](const std::string&, int) {})
                    .ok());
    // The root has two children, so a single visit shows that Stop also drops the remaining
    // siblings.
    EXPECT_EQ(visits, 1);
}

}  // namespace
}  // namespace sorvi::previews
