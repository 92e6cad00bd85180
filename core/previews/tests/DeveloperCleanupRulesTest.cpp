/*
 * Checks the table of rules that explain developer folders and decide whether a folder may be
 * offered for cleanup. A rule is found by exact folder name or by the end of a path; it then
 * supplies labels in the current language and, for ambiguous names such as dist or target, asks
 * for a marker file near the candidate. The marker tests build real folders on disk, since that
 * search reads them. The label test swaps process-wide language sources and has to replace them
 * again before it ends.
 */
#include "core/previews/DeveloperCleanupRules.h"

#include <gtest/gtest.h>

#include <set>

#include "core/scan-model/AppLocalization.h"
#include "platform/ProjectArtifactNames.h"
#include "platform/testing/TempDir.h"

namespace sorvi::previews {
namespace {

TEST(DeveloperCleanupRulesTest, TableHoldsFiftyFiveRulesInLookupOrder) {
    const auto& rules = DeveloperCleanupRule::all();
    // Has to be an ASSERT: the lines below index up to 54, which would read past the end of a
    // shorter table.
    ASSERT_EQ(rules.size(), 55u);
    EXPECT_EQ(rules[0].id, "node_modules");
    EXPECT_EQ(rules[2].id, "dist");
    EXPECT_EQ(rules[2].sourceEN, "Frontend build/cache directory dist");
    EXPECT_EQ(rules[16].sourceZH, "前端构建/缓存目录 .expo-shared");
    EXPECT_EQ(rules[30].id, "env");
    EXPECT_EQ(rules[37].id, "build");
    EXPECT_EQ(rules[51].id, ".terraform");
    EXPECT_FALSE(rules[51].isDefaultSelected);
    EXPECT_EQ(rules[54].matchKey(), ".idea/system");
    std::set<std::string> ids;
    for (const auto& rule : rules) ids.insert(rule.id);
    EXPECT_EQ(ids.size(), 55u);
    EXPECT_EQ(rawValue(DeveloperCleanupEcosystem::Gradle), "gradle");
    // Raw values are matched by exact case, and an unknown one gives nullopt instead of a default.
    EXPECT_EQ(developerCleanupEcosystemFromRawValue("Node"), std::nullopt);
}

// The worker offers folders by the shared list of names; each must have exactly one rule to
// explain it, and no rule may name a folder the worker never offers.
TEST(DeveloperCleanupRulesTest, RulesCoverExactlyTheFolderNamesTheWorkerOffers) {
    // Multisets keep duplicates, so two rules for one folder name, or a name offered twice, would
    // break the equality that plain sets would hide.
    std::multiset<std::string> ruleNames;
    for (const auto& rule : DeveloperCleanupRule::all()) {
        // A rule without a directory name has nothing to compare with the shared list and is left
        // out.
        if (rule.directoryName) ruleNames.insert(*rule.directoryName);
    }
    std::multiset<std::string> offered;
    for (const std::string_view name : platform::kProjectArtifactFolderNames) offered.emplace(name);
    EXPECT_EQ(ruleNames, offered);
}

TEST(DeveloperCleanupRulesTest, LabelsFollowTheLanguageAtTheMomentOfTheCall) {
    using scan::AppLanguagePreference;
    AppLanguagePreference preference = AppLanguagePreference::Chinese;
    std::vector<std::string> languages{"en-US"};
    // Both lambdas read the locals by reference, so assigning to preference or languages below
    // changes the language without setting the sources again.
    scan::AppLocalization::setStandardSources({[&] { return preference; }, [&] { return languages; }});
    const DeveloperCleanupRule& expoShared = DeveloperCleanupRule::all()[16];
    // The explicit Chinese preference wins over the en-US entry in the language list; the list
    // decides once the preference is System.
    EXPECT_EQ(expoShared.sourceLabel(), "前端构建/缓存目录 .expo-shared");
    EXPECT_EQ(expoShared.regenerateExplanation(), "重新执行项目的 build / dev 脚本即可生成。");
    preference = AppLanguagePreference::System;
    EXPECT_EQ(expoShared.sourceLabel(), "Frontend build/cache directory .expo-shared");
    EXPECT_EQ(expoShared.regenerateExplanation(), "Rebuild with the project’s build or dev script.");
    languages = {"zh-Hans"};
    EXPECT_EQ(DeveloperCleanupRule::all()[54].sourceLabel(), "JetBrains IDE 系统缓存");
    // The earlier sources refer to locals of this test, so they must be replaced before it
    // returns, or later label lookups would read dead variables.
    scan::AppLocalization::setStandardSources({[] { return AppLanguagePreference::English; },
                                               [] { return std::vector<std::string>{}; }});
}

TEST(DeveloperCleanupRulesTest, LooksUpByExactNameThenByPathSuffix) {
    EXPECT_EQ(DeveloperCleanupRule::matchingDirectoryName("node_modules")->id, "node_modules");
    EXPECT_EQ(DeveloperCleanupRule::matchingDirectoryName("Node_modules"), nullptr);
    // A key with a slash is not a directory name; it is found through the full path, as the next
    // line shows.
    EXPECT_EQ(DeveloperCleanupRule::matchingDirectoryName(".idea/system"), nullptr);
    EXPECT_EQ(DeveloperCleanupRule::matching("/w/app/.idea/system")->id, ".idea/system");
    // The last component alone is not enough: "system" must sit directly in ".idea".
    EXPECT_EQ(DeveloperCleanupRule::matching("/w/app/other/system"), nullptr);
    // A trailing slash is ignored when the last component is taken.
    EXPECT_EQ(DeveloperCleanupRule::matching("/w/app/target/")->id, "target");
}

TEST(DeveloperCleanupRulesTest, MarkerTestLooksBesideAndAboveButNeverOutsideTheRoot) {
    testing::TempDir dir;
    dir.writeFile("root/web/package.json", "{}");
    dir.makeDir("root/web/dist");
    dir.makeDir("root/bare/dist");
    dir.writeFile("package.json", "{}");  // above the scan root: must not count
    dir.writeFile("root/cs/App.csproj", "");
    dir.makeDir("root/cs/bin");
    dir.writeFile("root/lonely/bin/App.csproj", "");
    // This marker would let root2/dist pass if root2 were mistaken for a part of root.
    dir.writeFile("root2/package.json", "{}");
    const std::string root = dir / "root";
    const auto& dist = *DeveloperCleanupRule::matchingDirectoryName("dist");
    const auto& bin = *DeveloperCleanupRule::matchingDirectoryName("bin");

    EXPECT_TRUE(dist.allows(dir / "root/web/dist", root));
    EXPECT_FALSE(dist.allows(dir / "root/bare/dist", root));
    EXPECT_TRUE(bin.allows(dir / "root/cs/bin", root));
    EXPECT_FALSE(bin.allows(dir / "root/lonely/bin", root));  // a marker inside the candidate does not count
    EXPECT_FALSE(dist.allows(root, root));                    // the root itself is never a gated candidate
    // A root spelled as a prefix of a sibling ("root" of "root2") does not contain it.
    EXPECT_FALSE(dist.allows(dir / "root2/dist", root));
    // Ungated rules never look at the disk.
    EXPECT_TRUE(DeveloperCleanupRule::matchingDirectoryName("node_modules")->allows("/nowhere/node_modules", "/x"));
}

// The limit counts the folders searched, starting with the candidate's parent. With d0 to d10
// below root, the first target has 11 such folders plus root, so the marker sits in the twelfth
// and is found. Adding d11 moves root to thirteenth place, beyond the search, although it is still
// inside the scan root.
TEST(DeveloperCleanupRulesTest, MarkerSearchStopsAfterTwelveFolders) {
    testing::TempDir dir;
    std::string deep = "root/Cargo.toml";
    dir.writeFile(deep, "");
    std::string nested = "root";
    for (int i = 0; i < 11; ++i) nested += "/d" + std::to_string(i);
    dir.makeDir(nested + "/target");
    dir.makeDir(nested + "/d11/target");
    const auto& target = *DeveloperCleanupRule::matchingDirectoryName("target");
    EXPECT_TRUE(target.allows(dir / (nested + "/target"), dir / "root"));        // parent + 11 ancestors
    EXPECT_FALSE(target.allows(dir / (nested + "/d11/target"), dir / "root"));   // 13 levels below the marker
}

}  // namespace
}  // namespace sorvi::previews
