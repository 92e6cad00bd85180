#include "core/cleanup/CleanupProtectionList.h"

#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/cleanup/CleanupPlanExecutor.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/cleanup/CleanupProtectionListCheck.h"
#include "core/cleanup/CleanupProtectionListMatcher.h"
#include "core/cleanup/CleanupProtectionListStore.h"
#include "core/cleanup/GuardedTrashCleanup.h"
#include "core/cleanup/TrashItemMoverDestination.h"
#include "core/cleanup/tests/TrashMoverSupport.h"
#include "core/cleanup/tests/PlanTestSupport.h"
#include "platform/HomeLayout.h"
#include "platform/SafeFs.h"
#include "platform/Trash.h"
#include "platform/TreeWalker.h"
#include "platform/UnicodeCase.h"
#include "platform/testing/TempDir.h"

namespace sorvi::cleanup {
namespace {

using sorvi::testing::TempDir;

const std::string kHome = "/Users/u";

std::vector<std::string> one(std::string pattern) { return {std::move(pattern)}; }

TEST(CleanWhitelistMatcherTest, ProtectsPathsAndDescendantsAsDocumented) {
    struct Case {
        std::string pattern;
        std::string path;
        bool isProtected;
        bool mayProtectDescendant;
    };
    const std::vector<Case> cases = {
        // "~" and "$HOME" spellings, letter case and trailing "/" ignored.
        {"~/Library/Caches/", "/Users/u/Library/Caches", true, false},
        {"$HOME/library/caches", "/Users/u/LIBRARY/Caches/x/y", true, false},
        {"~", "/Users/u/anything", true, false},
        {"~", "/Users", false, true},
        {"~user/x", "/Users/u/x", false, false},
        // A name that merely begins like the protected folder is not inside it.
        {"$HOME/Library/Caches", "/Users/u/Library/CachesOld", false, false},
        // Trailing "*" is a prefix; the folder before it is reached, not protected. A wildcard
        // may reach inside every path at or below its literal start.
        {"$HOME/.m2/repository/*", "/Users/u/.m2/repository/a", true, true},
        {"$HOME/.m2/repository/*", "/Users/u/.m2/repository", false, true},
        {"$HOME/.m2/repository/*", "/Users/u/.m2", false, true},
        {"$HOME/Library/Caches/JetBrains*", "/Users/u/Library/Caches/JetBrainsToolbox/x", true, true},
        {"$HOME/Library/Caches/JetBrains*", "/Users/u/Library/Caches/JetBrains", true, true},
        // Inner wildcards cover the whole path.
        {"$HOME/Library/Caches/*/index.db", "/Users/u/Library/Caches/app/index.db", true, true},
        {"$HOME/Library/Caches/*/index.db", "/Users/u/Library/Caches/a/b/index.db", true, true},
        {"$HOME/Library/Caches/*/index.db", "/Users/u/Library/Caches/app/index.db.bak", false, true},
        {"$HOME/Library/Caches/*/index.db", "/Users/u/Library/Caches", false, true},
        {"$HOME/Library/Caches/*/index.db", "/Users/u/Library", false, true},
        {"$HOME/Library/Caches/*/cache*", "/Users/u/Library/Caches/app/cache2/x", true, true},
        // Only "*" is special.
        {"/data/a?b[1].txt", "/data/a?b[1].txt", true, false},
        {"/data/a?b[1]*x", "/data/aXb1zx", false, false},
        // A leading "*" reaches everything.
        {"*.log", "/var/x.log", true, true},
        {"*.log", "/var/x.txt", false, true},
        {"/", "/anything/at/all", true, false},
        // Relative patterns protect nothing.
        {"Library/Caches", "/Users/u/Library/Caches", false, false},
        // Finder metadata: case-sensitive tests on the path as written, never blocking a folder.
        {"FINDER_METADATA", "/x/.DS_Store", true, false},
        {"FINDER_METADATA", "/x/.ds_store", false, false},
        {"FINDER_METADATA", "/Users/u/Library/Caches/com.apple.finder/x", true, false},
        {"FINDER_METADATA", "/Users/u/Library/Caches/com.apple.finder", false, false},
        {"finder_metadata", "/x/.DS_Store", false, false},
        // Unicode: case folding beyond ASCII and one name for both spellings of an accent.
        {"$HOME/Élan", "/Users/u/élan/x", true, false},
        {"$HOME/Caf\xc3\xa9", "/Users/u/Cafe\xcc\x81", true, false},
        // Relative paths are taken against the current folder, and ".." is resolved.
        {"/tmp/keep", "/tmp/other/../keep/x", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern + " vs " + c.path);
        EXPECT_EQ(CleanWhitelistMatcher::isProtected(c.path, one(c.pattern), kHome), c.isProtected);
        EXPECT_EQ(CleanWhitelistMatcher::mayProtectDescendant(c.path, one(c.pattern), kHome), c.mayProtectDescendant);
        EXPECT_EQ(CleanWhitelistMatcher::blocksRemoval(c.path, one(c.pattern), kHome),
                  c.isProtected || c.mayProtectDescendant);
    }
    EXPECT_FALSE(CleanWhitelistMatcher::blocksRemoval("/a", {}, kHome));
}

// The wildcard matcher must agree with a regular expression built from the same pattern, on
// many short generated inputs that mix "*", "/" and characters special to regular expressions.
TEST(CleanWhitelistMatcherTest, AgreesWithRegularExpressionReference) {
    std::mt19937 random(20261213);
    const std::string patternAlphabet = "ab/*.?[";
    const std::string textAlphabet = "ab/.?[";
    auto generate = [&](const std::string& alphabet, std::size_t maxLength) {
        std::string text;
        const std::size_t length = random() % (maxLength + 1);
        for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        return text;
    };
    auto reference = [](const std::string& pattern) {
        std::string expression;
        for (const char c : pattern) {
            if (c == '*') {
                expression += "[\\s\\S]*";
            } else {
                if (std::string("\\^$.|?*+()[]{}/").find(c) != std::string::npos) expression += '\\';
                expression += c;
            }
        }
        return std::regex(expression);
    };
    int disagreements = 0;
    int matched = 0;
    for (int round = 0; round < 4000; ++round) {
        const std::string pattern = generate(patternAlphabet, 7);
        const std::regex expression = reference(pattern);
        for (int probe = 0; probe < 8; ++probe) {
            const std::string text = generate(textAlphabet, 9);
            const bool expected = std::regex_match(text, expression);
            const bool actual = CleanWhitelistMatcher::wildcardMatch(pattern, text);
            matched += expected ? 1 : 0;
            if (expected != actual && ++disagreements < 10) {
                ADD_FAILURE() << "pattern '" << pattern << "' text '" << text << "' expected " << expected;
            }
        }
    }
    EXPECT_EQ(disagreements, 0);
    EXPECT_GT(matched, 1000) << "the generator should produce plenty of matches";

    // matches(): whole-path semantics on top of the wildcard, against the same reference.
    for (int round = 0; round < 3000; ++round) {
        std::string pattern = "/" + generate(patternAlphabet, 6);
        std::string path = "/" + generate("ab/", 7);
        bool expected = false;
        const std::size_t star = pattern.find('*');
        if (star != std::string::npos && star == pattern.size() - 1) {
            expected = path.rfind(pattern.substr(0, star), 0) == 0;
        } else if (star != std::string::npos) {
            expected = std::regex_match(path, reference(pattern));
        } else {
            expected = path == pattern || (pattern == "/" ? path.size() > 1 : path.rfind(pattern + "/", 0) == 0);
        }
        ASSERT_EQ(CleanWhitelistMatcher::matches(pattern, path), expected) << pattern << " vs " << path;
    }
}

// The per-call matching as it was before patterns were prepared: every pattern expanded and
// lower-cased again for every path. The prepared list must answer exactly as this does.
namespace per_call {

bool isProtected(std::string_view path, const std::vector<std::string>& patterns, std::string_view home) {
    if (patterns.empty()) return false;
    const std::string standard = CleanWhitelistMatcher::standardizedPath(path);
    const std::string folded = platform::unicodeLowercasedComposed(standard);
    const std::string standardHome = CleanWhitelistMatcher::standardizedPath(home);
    for (const std::string& pattern : patterns) {
        if (pattern == CleanWhitelistMatcher::finderMetadataKeyword) {
            if (standard.ends_with("/.DS_Store") || standard.find("/com.apple.finder/") != std::string::npos ||
                standard.find("/com.apple.Finder/") != std::string::npos) {
                return true;
            }
            continue;
        }
        if (CleanWhitelistMatcher::matches(CleanWhitelistMatcher::normalizePattern(pattern, standardHome), folded)) return true;
    }
    return false;
}

bool mayProtectDescendant(std::string_view path, const std::vector<std::string>& patterns, std::string_view home) {
    const std::string folded = platform::unicodeLowercasedComposed(CleanWhitelistMatcher::standardizedPath(path));
    const std::string inside = folded == "/" ? folded : folded + "/";
    const std::string standardHome = CleanWhitelistMatcher::standardizedPath(home);
    for (const std::string& pattern : patterns) {
        if (pattern == CleanWhitelistMatcher::finderMetadataKeyword) continue;
        const std::string normalized = CleanWhitelistMatcher::normalizePattern(pattern, standardHome);
        const std::size_t firstStar = normalized.find('*');
        const std::string_view literal = std::string_view(normalized).substr(0, firstStar);
        if (literal.starts_with(inside)) return true;
        if (firstStar != std::string::npos && std::string_view(inside).starts_with(literal)) return true;
    }
    return false;
}

std::vector<std::string> patterns(const std::vector<std::string>& list, std::string_view root, std::string_view home) {
    const std::string foldedRoot = platform::unicodeLowercasedComposed(CleanWhitelistMatcher::standardizedPath(root));
    const std::vector<std::string> rootAncestors = CleanWhitelistMatcher::ancestors(foldedRoot);
    const std::string standardHome = CleanWhitelistMatcher::standardizedPath(home);
    std::vector<std::string> result;
    for (const std::string& pattern : list) {
        if (pattern == CleanWhitelistMatcher::finderMetadataKeyword) {
            result.push_back(pattern);
            continue;
        }
        const std::string normalized = CleanWhitelistMatcher::normalizePattern(pattern, standardHome);
        if (!CleanWhitelistMatcher::matches(normalized, foldedRoot) || rootAncestors.empty()) {
            result.push_back(pattern);
            continue;
        }
        bool protectsAncestor = false;
        for (const std::string& ancestor : rootAncestors) {
            if (CleanWhitelistMatcher::matches(normalized, ancestor)) {
                protectsAncestor = true;
                break;
            }
        }
        if (!protectsAncestor) result.push_back(pattern);
    }
    return result;
}

}  // namespace per_call

// Patterns prepared once answer every path exactly as the per-call matching did: each pattern of
// a varied table alone, the whole table, and runs of it, against paths with "~", "$HOME", globs,
// letter case, composed and decomposed accents, bytes that are not UTF-8, relative spellings,
// "." and "..", and the Finder keyword, for several homes.
TEST(PreparedProtectionPatternsTest, AnswersExactlyAsThePerCallMatcher) {
    const std::vector<std::string> patterns = {
        "~", "~/", "~/Library/Caches/JetBrains*", "~/.cache/huggingface*", "$HOME/.m2/repository/*",
        "$HOME", "$HOME/", "x$HOME/y", "/opt//data///", "/OPT/Tools", "*", "*/node_modules", "/srv/*/keep",
        "/srv/a*b*c", "~user/x", "relative/path", "", "/", "//", "FINDER_METADATA", "finder_metadata",
        "~/Ünïcode/Café", "~/Cafe\xcc\x81", "/data/\xff\xfe" "bad", "/data/\xff\xfe" "BAD/*", "/Photos/É*",
        "~/.cache/ms-playwright*", "/tmp/a/../b", "~/./docs", "~/Library/Caches/com.apple.finder"};
    const std::vector<std::string> homes = {"/Users/u", "/home/Ümit/", "/", "", "relative-home", "/home/u/../v"};
    const std::vector<std::string> suffixes = {
        "", "/", "/Library", "/Library/Caches", "/Library/Caches/JetBrains", "/library/caches/jetbrains2024/x",
        "/.cache", "/.cache/huggingface", "/.CACHE/HuggingFace/hub", "/.m2", "/.m2/repository", "/.m2/repository/org",
        "/ünïcode/CAFÉ", "/Cafe\xcc\x81/x", "/café", "/.DS_Store", "/a/com.apple.finder/b", "/a/com.apple.Finder/b",
        "/Library/Caches/com.apple.finder", "/docs/../docs/./x", "/y"};
    const std::vector<std::string> absolute = {
        "/", "/opt", "/opt/data", "/OPT/DATA/x", "/opt/tools/bin", "/srv", "/srv/q/keep", "/srv/q/keep/z",
        "/srv/abc", "/srv/aXbYc", "/srv/ab", "/proj/node_modules", "/proj/node_modules/x", "/data/\xff\xfe" "bad",
        "/data/\xff\xfe" "bad/x", "/data/\xff\xfe" "BAD/y", "/photos/é1", "/Photos/E\xcc\x81" "2", "/tmp/b", "/tmp/a",
        "relative/path", "relative/path/x", "./relative", "../up", "", "/.DS_Store", "/x/.DS_Store/", "/users/u"};

    std::vector<std::vector<std::string>> lists;
    for (const std::string& pattern : patterns) lists.push_back({pattern});
    lists.push_back(patterns);
    lists.push_back({});
    for (std::size_t start = 0; start + 4 <= patterns.size(); start += 3) {
        lists.emplace_back(patterns.begin() + static_cast<std::ptrdiff_t>(start),
                           patterns.begin() + static_cast<std::ptrdiff_t>(start + 4));
    }

    int compared = 0;
    int protectedCount = 0;
    int descendantCount = 0;
    for (const std::string& home : homes) {
        std::vector<std::string> paths = absolute;
        for (const std::string& suffix : suffixes) {
            paths.push_back(home + suffix);
            paths.push_back(platform::unicodeLowercased(home + suffix));
        }
        for (const auto& list : lists) {
            const PreparedProtectionPatterns prepared(list, home);
            for (const std::string& path : paths) {
                const bool isProtected = per_call::isProtected(path, list, home);
                const bool mayProtect = per_call::mayProtectDescendant(path, list, home);
                ASSERT_EQ(prepared.isProtected(path), isProtected) << "home '" << home << "' path '" << path << "'";
                ASSERT_EQ(prepared.mayProtectDescendant(path), mayProtect) << "home '" << home << "' path '" << path << "'";
                ASSERT_EQ(prepared.blocksRemoval(path), isProtected || mayProtect) << "home '" << home << "' path '" << path << "'";
                // The list-taking functions answer the same.
                ASSERT_EQ(CleanWhitelistMatcher::isProtected(path, list, home), isProtected);
                ASSERT_EQ(CleanWhitelistMatcher::mayProtectDescendant(path, list, home), mayProtect);
                ++compared;
                protectedCount += isProtected ? 1 : 0;
                descendantCount += mayProtect ? 1 : 0;
            }
        }
    }
    // The table reaches both answers of both halves often.
    EXPECT_GT(compared, 15000);
    EXPECT_GT(protectedCount, 2000);
    EXPECT_GT(descendantCount, 2000);
    EXPECT_LT(protectedCount, compared - 2000);
    EXPECT_LT(descendantCount, compared - 2000);
}

// A list narrowed to a root (the iCloud scope, asked once per item) keeps exactly the patterns
// the per-call narrowing kept, as read and as matched, and then answers as a list made afresh
// from them; narrowing twice works the same.
TEST(PreparedProtectionPatternsTest, NarrowsToARootExactlyAsThePerCallMatcher) {
    const std::string home = "/Users/u";
    const std::vector<std::string> patterns = {
        "$HOME/Library/Mobile Documents*", "$HOME/Library/Mobile Documents/com~apple~CloudDocs",
        "$HOME/Library/Mobile Documents/com~apple~CloudDocs/Keep", "FINDER_METADATA", "/elsewhere", "~",
        "*", "*/Keep", "~/library/MOBILE documents/*/keep*", "/", "", "~/Library", "~/Library/Mobile Documents",
        "~/Ünïcode*", "/Users/*/Library/Mobile Documents/com~apple~CloudDocs"};
    // The links of "/Users/u/link" lead to "/Users/u/Library": matched patterns get resolved spellings.
    const CleanupProtectionList list =
        CleanupProtectionList(patterns, home, false).withPathResolver([](const std::string& path) {
            const std::string link = "/Users/u/link";
            if (path.rfind(link + "/", 0) == 0) return "/Users/u/Library" + path.substr(link.size());
            return path;
        });
    const CleanupProtectionList linked =
        CleanupProtectionList({"~/link/Mobile Documents*", "~/link/Mobile Documents/com~apple~CloudDocs/Keep"}, home, false)
            .withPathResolver([](const std::string& path) {
                const std::string link = "/Users/u/link";
                if (path.rfind(link + "/", 0) == 0) return "/Users/u/Library" + path.substr(link.size());
                return path;
            });
    const std::vector<std::string> roots = {"/Users/u/Library/Mobile Documents/com~apple~CloudDocs", "/Users/u",
                                            "/", "/Users/u/Library", "/Users/u/ünïcode/x", "/other"};
    const std::vector<std::string> paths = {
        "/Users/u/Library/Mobile Documents/com~apple~CloudDocs/a", "/Users/u/Library/Mobile Documents/com~apple~CloudDocs/Keep/x",
        "/Users/u/Library/Mobile Documents/com~apple~CloudDocs", "/Users/u/x", "/elsewhere/y", "/other/z/Keep",
        "/Users/u/Library/Mobile Documents/other/keep1", "/Users/u/.DS_Store"};
    for (const CleanupProtectionList* source : {&list, &linked}) {
        for (const std::string& root : roots) {
            const CleanupProtectionList narrowed = source->within(root);
            ASSERT_EQ(narrowed.patterns(), per_call::patterns(source->patterns(), root, home)) << root;
            ASSERT_EQ(narrowed.matchedPatterns(), per_call::patterns(source->matchedPatterns(), root, home)) << root;
            for (const std::string& path : paths) {
                const auto& matched = narrowed.matchedPatterns();
                ASSERT_EQ(narrowed.isProtected(path), per_call::isProtected(path, matched, home)) << root << " " << path;
                ASSERT_EQ(narrowed.mayProtectDescendant(path), per_call::mayProtectDescendant(path, matched, home))
                    << root << " " << path;
            }
            for (const std::string& again : roots) {
                ASSERT_EQ(narrowed.within(again).matchedPatterns(),
                          per_call::patterns(per_call::patterns(source->matchedPatterns(), root, home), again, home));
            }
        }
    }
    // For the iCloud root the narrowing drops the six patterns that reach it only through a
    // folder above it ("Mobile Documents*", "~", "*", "/", "~/Library", "~/Library/Mobile Documents").
    EXPECT_EQ(list.within(roots[0]).patterns().size(), patterns.size() - 6);
}

// Following a path's parent links costs a system call per folder: the list works out a path's
// spellings once per question, however many halves it answers.
TEST(CleanupProtectionListTest, WorksOutEachPathsSpellingsOncePerQuestion) {
    int resolved = 0;
    const CleanupProtectionList list =
        CleanupProtectionList({"$HOME/.cache/huggingface*", "$HOME/keep"}, kHome, false)
            .withPathResolver([&resolved](const std::string& path) {
                ++resolved;
                return path;
            });
    resolved = 0;
    EXPECT_FALSE(list.blocksRemoval(kHome + "/.cache/pip"));
    EXPECT_EQ(resolved, 1);
    resolved = 0;
    EXPECT_TRUE(list.blocksRemoval(kHome + "/.cache"));  // may hold the protected cache
    EXPECT_EQ(resolved, 1);
    resolved = 0;
    const auto folder = list.protectionOf(kHome + "/.cache", RemovedObject::MayHoldEntries);
    EXPECT_FALSE(folder.isProtected);
    EXPECT_TRUE(folder.mayProtectDescendant);
    EXPECT_EQ(resolved, 1);
    const auto file = list.protectionOf(kHome + "/.cache", RemovedObject::HoldsNoEntries);
    EXPECT_FALSE(file.isProtected);
    EXPECT_FALSE(file.mayProtectDescendant);
    const auto kept = list.protectionOf(kHome + "/keep/x", RemovedObject::MayHoldEntries);
    EXPECT_TRUE(kept.isProtected);
    const auto unreadable = CleanupProtectionList({}, kHome, true).protectionOf("/x", RemovedObject::HoldsNoEntries);
    EXPECT_TRUE(unreadable.isProtected);
    EXPECT_TRUE(unreadable.mayProtectDescendant);
}

TEST(CleanWhitelistMatcherTest, PatternsWithinRootDropOnlyAncestorProtection) {
    const std::string root = "/Users/u/Library/Mobile Documents/com~apple~CloudDocs";
    const std::vector<std::string> patterns = {
        "$HOME/Library/Mobile Documents*",           // protects the root through its ancestor: dropped
        "$HOME/Library/Mobile Documents/com~apple~CloudDocs",  // names the root itself: kept
        "$HOME/Library/Mobile Documents/com~apple~CloudDocs/Keep",  // inside: kept
        "FINDER_METADATA",
        "/elsewhere",
    };
    EXPECT_EQ(CleanWhitelistMatcher::patterns(patterns, root, kHome),
              (std::vector<std::string>{patterns[1], patterns[2], patterns[3], patterns[4]}));
    EXPECT_EQ(CleanWhitelistMatcher::ancestors("/users/a/b"), (std::vector<std::string>{"/users/a", "/users", "/"}));
    EXPECT_TRUE(CleanWhitelistMatcher::ancestors("/").empty());

    // The iCloud case end to end: the default list does not block items inside the root...
    const CleanupProtectionList defaults(CleanWhitelistStore::defaultPatterns(), kHome, false);
    const auto noLinks = [](const std::string& p) { return p; };
    const CleanupProtectionList list = defaults.withPathResolver(noLinks);
    EXPECT_TRUE(list.blocksRemoval(root + "/doc.txt"));
    EXPECT_FALSE(list.blocksRemovalWithinAllowedRoots(root + "/doc.txt", {"/other", root}));
    // ...while a pattern for a folder inside the root still blocks it and its ancestors.
    const CleanupProtectionList inner({"$HOME/Library/Mobile Documents*", root + "/Keep"}, kHome, false);
    const CleanupProtectionList innerList = inner.withPathResolver(noLinks);
    EXPECT_TRUE(innerList.blocksRemovalWithinAllowedRoots(root + "/Keep/a", {root}));
    EXPECT_TRUE(innerList.blocksRemovalWithinAllowedRoots(root, {root}));
    EXPECT_FALSE(innerList.blocksRemovalWithinAllowedRoots(root + "/Other", {root}));
    // Outside every allowed root the whole list applies; an unreadable list blocks every scope.
    EXPECT_TRUE(innerList.blocksRemovalWithinAllowedRoots("/Users/u/Library/Mobile Documents/x", {root}));
    const CleanupProtectionList unreadable({}, kHome, true);
    EXPECT_TRUE(unreadable.blocksRemovalWithinAllowedRoots(root + "/doc.txt", {root}));
    EXPECT_TRUE(unreadable.within(root).isUnreadable());
    EXPECT_EQ(unreadable.skipReason(), "protection list unreadable");
    EXPECT_EQ(list.skipReason(), "protected by whitelist");
}

class CleanWhitelistStoreTest : public ::testing::Test {
protected:
    TempDir home{"sorvi-whitelist"};
    std::string current() const { return CleanWhitelistStore::configURL(home.path()); }
    std::string legacy() const { return CleanWhitelistStore::legacyConfigURL(home.path()); }
};

TEST_F(CleanWhitelistStoreTest, ReadsFileLinesAsDocumented) {
    struct Case {
        const char* label;
        std::string text;
        std::vector<std::string> expected;
    };
    const std::vector<std::string>& defaults = CleanWhitelistStore::defaultPatterns();
    const std::vector<Case> cases = {
        {"duplicates and blanks", "\na\na\nb\n\n", {"a", "b"}},
        {"only the header", std::string(CleanWhitelistStore::headerLine1) + "\n" +
                                std::string(CleanWhitelistStore::headerLine2) + "\n\n", defaults},
        {"empty", "", defaults},
        {"CRLF, tabs, comments", "\t/x \r\n  # note\r\n/y\r\n", {"/x", "/y"}},
        {"Unicode space and separators", "\xe3\x80\x80/a\xc2\xa0\xe2\x80\xa8/b\xc2\x85/c", {"/a", "/b", "/c"}},
        {"case kept, exact duplicates only", "/A\n/a\n/A\n", {"/A", "/a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        home.writeFile(".config/sorvi/whitelist", c.text);
        auto read = CleanWhitelistStore::readPatterns(home.path());
        ASSERT_TRUE(read.ok()) << read.error().describe();
        EXPECT_EQ(read.value(), c.expected);
    }
    ASSERT_EQ(defaults.size(), 21u);
    EXPECT_EQ(defaults.front(), "$HOME/Library/Caches/ms-playwright*");
    EXPECT_EQ(defaults.back(), "FINDER_METADATA");
}

// Dotfile managers keep the list elsewhere and link it into place: the link is read through.
TEST_F(CleanWhitelistStoreTest, ReadsAListKeptAsALinkToARegularFile) {
    home.writeFile("dotfiles/sorvi-whitelist", "/kept/elsewhere\n");
    home.makeSymlink(home / "dotfiles/sorvi-whitelist", ".config/sorvi/whitelist");
    auto read = CleanWhitelistStore::readPatterns(home.path());
    ASSERT_TRUE(read.ok()) << read.error().describe();
    EXPECT_EQ(read.value(), std::vector<std::string>{"/kept/elsewhere"});
    const CleanupProtectionList list = CleanupProtectionList::current(home.path());
    EXPECT_FALSE(list.isUnreadable());
    EXPECT_TRUE(list.blocksRemoval("/kept/elsewhere/file"));
}

TEST_F(CleanWhitelistStoreTest, ChoosesCurrentThenLegacyThenDefaults) {
    EXPECT_FALSE(CleanWhitelistStore::activeConfigURL(home.path()).has_value());
    EXPECT_EQ(CleanWhitelistStore::readPatterns(home.path()).value(), CleanWhitelistStore::defaultPatterns());

    home.writeFile(".config/quarn/whitelist", "/legacy\n");
    EXPECT_EQ(CleanWhitelistStore::activeConfigURL(home.path()), legacy());
    EXPECT_EQ(CleanWhitelistStore::readPatterns(home.path()).value(), std::vector<std::string>{"/legacy"});

    // The first save creates the current file; from then on the legacy file is ignored.
    ASSERT_TRUE(CleanWhitelistStore::save(CleanWhitelistState{{" /new ", "", "/new", "# kept as comment"}}, home.path()).ok());
    EXPECT_EQ(CleanWhitelistStore::activeConfigURL(home.path()), current());
    EXPECT_EQ(CleanWhitelistStore::load(home.path()).value(), CleanWhitelistState{{"/new"}});
    EXPECT_EQ(sorvi::testing::readFileText(current()),
              "# Sorvi Whitelist - Protected paths won't be deleted\n"
              "# Add one path or pattern per line to keep it safe.\n"
              "\n/new\n# kept as comment\n");
    EXPECT_EQ(CleanWhitelistStore::savedText({}),
              "# Sorvi Whitelist - Protected paths won't be deleted\n"
              "# Add one path or pattern per line to keep it safe.\n\n");
    EXPECT_EQ(sorvi::testing::readFileText(legacy()), "/legacy\n") << "the legacy file is never written";
}

TEST_F(CleanWhitelistStoreTest, UnusableCurrentFileMakesListUnreadableWithoutLegacyFallback) {
    home.writeFile(".config/quarn/whitelist", "/legacy\n");
    struct Case {
        const char* label;
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"folder", [&] { home.makeDir(".config/sorvi/whitelist"); }},
        {"invalid UTF-8", [&] { home.writeFile(".config/sorvi/whitelist", "/ok\n/bad\xff\n"); }},
        {"link to a folder", [&] { home.makeDir("elsewhere-dir"); home.makeSymlink(home / "elsewhere-dir", ".config/sorvi/whitelist"); }},
        {"dangling link", [&] { home.makeSymlink(home / "gone", ".config/sorvi/whitelist"); }},
        // A FIFO would block a plain open until a writer comes; it must be refused at once.
        {"fifo", [&] { home.makeDir(".config/sorvi"); ASSERT_EQ(::mkfifo(current().c_str(), 0600), 0); }},
        {"link to a fifo", [&] { ASSERT_EQ(::mkfifo((home / "pipe").c_str(), 0600), 0); home.makeSymlink(home / "pipe", ".config/sorvi/whitelist"); }},
        {"too large", [&] { home.writeFile(".config/sorvi/whitelist", std::string(CleanWhitelistStore::maximumFileBytes + 1, 'a')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ::unlink(current().c_str());
        ::rmdir(current().c_str());
        c.make();
        EXPECT_FALSE(CleanWhitelistStore::readPatterns(home.path()).ok());
        EXPECT_FALSE(CleanWhitelistStore::currentPatterns(home.path()).has_value());
        const CleanupProtectionList list = CleanupProtectionList::current(home.path());
        EXPECT_TRUE(list.isUnreadable());
        EXPECT_TRUE(list.patterns().empty());
        EXPECT_TRUE(list.blocksRemoval(home / "anything/at/all"));
    }
}

// A link in a parent folder must not carry a protected folder's contents past the list.
TEST(CleanupProtectionListTest, ProtectedFolderBehindLinkedParentSurvives) {
    TempDir root{"sorvi-protect-link"};
    const std::string home = root / "home";
    root.writeFile("home/Library/Caches/JetBrains/index/data.bin", "x");
    root.writeFile("home/.m2/repository/org/lib.jar", "x");
    root.makeSymlink(home + "/Library/Caches", "shortcut");  // outside the home folder
    root.makeSymlink(home + "/.m2", "home/Projects/m2link");
    const CleanupProtectionList list(CleanWhitelistStore::defaultPatterns(), home, false);

    // Through the link, the item's standardised path names nothing protected...
    EXPECT_FALSE(CleanWhitelistMatcher::blocksRemoval(root / "shortcut/JetBrains/index", list.patterns(), home));
    // ...but its real place is protected, and so is a folder that holds protected content.
    EXPECT_TRUE(list.blocksRemoval(root / "shortcut/JetBrains/index"));
    EXPECT_TRUE(list.blocksRemoval(root / "shortcut/JetBrains"));
    EXPECT_TRUE(list.blocksRemoval(home + "/Projects/m2link/repository"));
    EXPECT_TRUE(list.blocksRemoval(home + "/Projects/m2link/repository/org/lib.jar"));
    // The link itself may go: removing a link never removes what it points to.
    EXPECT_FALSE(list.blocksRemoval(home + "/Projects/m2link"));
    EXPECT_FALSE(list.blocksRemoval(root / "shortcut"));
    // A path whose tail does not exist yet is resolved through its existing prefix.
    EXPECT_TRUE(list.blocksRemoval(root / "shortcut/JetBrains/not/yet/there"));
    EXPECT_FALSE(list.blocksRemoval(root / "shortcut/Other/x"));

    // A home folder reached through a link: "$HOME" patterns match the real spelling too.
    root.makeSymlink(home, "homelink");
    const CleanupProtectionList viaLink(CleanWhitelistStore::defaultPatterns(), root / "homelink", false);
    EXPECT_TRUE(viaLink.blocksRemoval(home + "/Library/Caches/JetBrains/index"));
}

// A list made for one removal follows each folder's links once: every later path of the same
// folder gets that folder's answer, a path of any other folder (a sibling, a subfolder, a
// parent) is asked afresh, and the answers are those of the plain list; a list made for the
// next removal sees a link changed since.
TEST(CleanupProtectionListTest, ListForOneRemovalFollowsEachFolderOnceAndNoFolderForAnother) {
    TempDir root{"sorvi-protect-once"};
    const std::string home = root / "home";
    root.writeFile("home/Library/Caches/JetBrains/index/data.bin", "x");
    root.writeFile("home/.cache/app/blob", "x");
    root.makeDir("home/other");
    root.makeSymlink(home + "/Library/Caches", "home/.cache/linked");
    root.makeSymlink(home + "/Library/Caches/JetBrains", "home/other/jb");
    const CleanupProtectionList plain(CleanWhitelistStore::defaultPatterns(), home, false);
    std::map<std::string, int> asked;
    const auto counted = [&asked](const std::string& folder) {
        ++asked[folder];
        return platform::SafeFs::resolvedPath(folder);
    };
    const CleanupProtectionList once = plain.withParentsResolvedOnce(counted);
    struct Case {
        std::string path;  // below the home folder
        bool blocks;
    };
    const std::vector<Case> cases = {
        {".cache/app", false},           {".cache/entry.bin", false},
        {".cache/linked/JetBrains", true},  // through the link: a protected folder
        {".cache/linked/Other", false},  {".cache/linked/JetBrains/index", true},
        {".cache/app/blob", false},      {"other/jb/index", true},
        {"other/jb", false},             {"other/jb/index/data.bin", true},
        {".cache/app", false},           {".cache/linked/JetBrains", true},
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            const std::string path = home + "/" + c.path;
            EXPECT_EQ(once.blocksRemoval(path), c.blocks) << c.path;
            EXPECT_EQ(once.blocksRemoval(path), plain.blocksRemoval(path)) << c.path;
            EXPECT_EQ(once.isProtected(path), plain.isProtected(path)) << c.path;
            EXPECT_EQ(once.mayProtectDescendant(path), plain.mayProtectDescendant(path)) << c.path;
        }
    }
    // Each folder asked once, over both passes and all questions; only the folders asked about.
    const std::map<std::string, int> expected = {{home + "/.cache", 1},
                                                 {home + "/.cache/linked", 1},
                                                 {home + "/.cache/linked/JetBrains", 1},
                                                 {home + "/.cache/app", 1},
                                                 {home + "/other", 1},
                                                 {home + "/other/jb", 1},
                                                 {home + "/other/jb/index", 1}};
    EXPECT_EQ(asked, expected);
    // Copies of the list share its answers; a list for another removal asks again.
    const CleanupProtectionList copy = once;
    EXPECT_TRUE(copy.blocksRemoval(home + "/.cache/linked/JetBrains"));
    EXPECT_EQ(asked[home + "/.cache/linked"], 1);

    // The link now leads elsewhere: the next removal's list sees it, as the plain list does.
    ASSERT_EQ(::unlink((home + "/.cache/linked").c_str()), 0);
    root.makeSymlink(home + "/other", "home/.cache/linked");
    const CleanupProtectionList next = plain.withParentsResolvedOnce(counted);
    EXPECT_FALSE(next.blocksRemoval(home + "/.cache/linked/JetBrains"));
    EXPECT_EQ(asked[home + "/.cache/linked"], 2);
    // A list with a resolver of its own keeps it.
    const CleanupProtectionList injected =
        plain.withPathResolver([](const std::string& path) { return path; }).withParentsResolvedOnce(counted);
    EXPECT_FALSE(injected.blocksRemoval(home + "/.cache/linked/Other/JetBrains"));
    EXPECT_EQ(asked.count(home + "/.cache/linked/Other"), 0U);
}

// The list for one removal keeps each folder's answer for the whole removal. A folder swapped
// for a link between two of its items (to the protected folder, or out of the home) makes that
// answer wrong for the items after the swap: the removal itself, which opens every folder from
// its allowed root without following a link, stops them. Nothing the link leads to is touched,
// and the protected entry stays.
TEST(CleanupProtectionListTest, AFolderSwappedForALinkDuringOneRemovalCarriesNothingAway) {
    testsupport::ScopedLanguage english{scan::AppLanguagePreference::English};
    for (const bool toProtected : {true, false}) {
        SCOPED_TRACE(toProtected ? "a link to the protected folder" : "a link out of the home");
        TempDir home{"sorvi-protect-swap-home"};
        TempDir outside{"sorvi-protect-swap-outside"};
        TempDir data{"sorvi-protect-swap-data"};
        TempDir plans{"sorvi-protect-swap-plans"};
        home.writeFile("Library/Caches/JetBrains/index/data.bin", "protected");
        outside.writeFile("JetBrains/index/data.bin", "outside");
        home.writeFile("work/A-first.log", "first");
        home.writeFile("work/JetBrains/index/data.bin", "a project's own folder");
        const std::string target = toProtected ? home / "Library/Caches" : outside.path();

        const CleanupProtectionList plain(CleanWhitelistStore::defaultPatterns(), home.path(), false);
        const CleanupProtectionList once = plain.withParentsResolvedOnce();
        const TrashItemMover::Operations ops = testsupport::moverIntoTrashBelow(data.path());
        const TrashItemMover mover(ops);
        const TrashItemMoverDestination destination(mover);
        const CleanupProtectionListCheck check(once);
        CleanupPlanExecutorServices executorServices;
        executorServices.trash = &destination;
        executorServices.protection = &check;
        // After the first item, while the second waits: "work" becomes a link.
        bool swapped = false;
        executorServices.itemDone = [&](std::size_t done, std::size_t) {
            if (done != 1) return;
            swapped = ::rename((home / "work").c_str(), (home / "work-aside").c_str()) == 0 &&
                      ::symlink(target.c_str(), (home / "work").c_str()) == 0;
        };
        const CleanupPlanExecutor executor(CleanupPlanPolicy(home.path()), executorServices);
        const CleanupPlanStore store(plans.path());
        GuardedTrashRequest request;
        request.paths = {home / "work/A-first.log", home / "work/JetBrains"};
        request.estimatedBytesBefore = scan::AggregateReclaimable::upperBound(1);
        request.scope = CleanupPlanScope::SmartClean;
        request.source = scan::ScanItemSource::unknown();
        request.destination = CleanupDestination::Trash;
        request.knownItems = testsupport::scannedNow(request.paths);
        const GuardedTrashServices services{store,
                                            executor,
                                            once,
                                            [&](std::string_view p) { return platform::isWithin(p, home.path()); },
                                            home.path(),
                                            nullptr,
                                            nullptr};
        const CleanupExecutionReceipt receipt = GuardedTrashCleanup::execute(request, services);

        ASSERT_TRUE(swapped);
        // The kept answer is now the wrong one: the list alone would let the second item go.
        EXPECT_FALSE(once.blocksRemoval(home / "work/JetBrains"));
        EXPECT_EQ(plain.blocksRemoval(home / "work/JetBrains"), toProtected);
        ASSERT_EQ(receipt.itemReceipts.size(), 2u);
        EXPECT_EQ(receipt.itemReceipts[0].path, home / "work/A-first.log");
        EXPECT_EQ(receipt.itemReceipts[0].result, CleanupItemResult::Succeeded);
        EXPECT_EQ(receipt.itemReceipts[1].path, home / "work/JetBrains");
        EXPECT_NE(receipt.itemReceipts[1].result, CleanupItemResult::Succeeded);
        // What the link leads to, protected or outside the home, is all still there; so is the
        // folder that was swapped away, and only the first item reached the Trash.
        EXPECT_EQ(platform::readRegularFileHead(home / "Library/Caches/JetBrains/index/data.bin", 64), "protected");
        EXPECT_EQ(platform::readRegularFileHead(outside / "JetBrains/index/data.bin", 64), "outside");
        EXPECT_EQ(platform::readRegularFileHead(home / "work-aside/JetBrains/index/data.bin", 64), "a project's own folder");
        const auto trashed = platform::listDirectoryNames(data / "Trash/files");
        ASSERT_TRUE(trashed.ok());
        EXPECT_EQ(trashed.value(), std::vector<std::string>{"A-first.log"});
    }
}

// An entry written through a link protects the place it names, whichever spelling the
// candidate comes with: "~/work" is a link to "~/code", "~/alias" another link to it.
TEST(CleanupProtectionListTest, EntryWrittenThroughALinkProtectsThePlaceItNames) {
    TempDir root{"sorvi-protect-entry-link"};
    const std::string home = root / "home";
    root.writeFile("home/code/proj/node_modules/keep/index.js", "x");
    root.writeFile("home/code/proj/node_modules/left-pad/index.js", "x");
    root.writeFile("home/code/proj/src/main.js", "x");
    root.writeFile("home/docs/notes.txt", "x");
    root.makeSymlink(home + "/code", "home/work");
    root.makeSymlink(home + "/code", "home/alias");
    root.makeSymlink(home + "/docs/notes.txt", "home/notes-link.txt");
    struct Case {
        std::string entry;
        std::string candidate;  // below the home folder
        bool isProtected;
        bool mayProtectDescendant;
    };
    const std::vector<Case> cases = {
        // The issue's case: the folder holding the protected one, reached by its real name.
        {"~/work/proj/node_modules/keep", "code/proj/node_modules", false, true},
        {"~/work/proj/node_modules/keep", "code/proj/node_modules/keep/index.js", true, false},
        {"~/work/proj/node_modules/keep", "code/proj/node_modules/left-pad", false, false},
        // Through another link to the same folder.
        {"~/work/proj/node_modules/keep", "alias/proj/node_modules", false, true},
        {"$HOME/work/proj/node_modules/keep", "alias/proj/node_modules/keep", true, false},
        // Wildcards: the literal folders before the first "*" are resolved.
        {"~/work/proj/*/keep", "code/proj/node_modules/keep", true, true},
        {"~/work/proj/node_mod*", "code/proj/node_modules", true, true},
        {"~/work/*", "code/proj/src", true, true},
        {"~/work/proj/src/*.js", "code/proj/src/main.js", true, true},
        {"~/work/proj/src/*.js", "code/proj/node_modules", false, false},
        // An entry that names the link itself protects the folder it leads to.
        {"~/work", "code/proj/node_modules", true, false},
        // An entry naming a link to a file protects the file.
        {"~/notes-link.txt", "docs/notes.txt", true, false},
        {"~/notes-link.txt", "docs", false, true},
        // As written still counts, and an entry through no link is unchanged.
        {"~/work/proj", "work/proj/src", true, false},
        {"~/code/proj/node_modules/keep", "work/proj/node_modules", false, true},
        {"~/elsewhere/proj", "code/proj", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry + " vs " + c.candidate);
        const CleanupProtectionList list({c.entry}, home, false);
        const std::string candidate = home + "/" + c.candidate;
        EXPECT_EQ(list.isProtected(candidate), c.isProtected);
        EXPECT_EQ(list.mayProtectDescendant(candidate), c.mayProtectDescendant);
        EXPECT_EQ(list.blocksRemoval(candidate), c.isProtected || c.mayProtectDescendant);
        // An object that holds no entries (a file, a link) is blocked only for its own path.
        EXPECT_EQ(list.blocksRemoval(candidate, RemovedObject::HoldsNoEntries), c.isProtected);
    }

    // The resolved spelling is found once, when the list is made, and narrows like the rest.
    const CleanupProtectionList list({"~/work/proj/node_modules/keep", "FINDER_METADATA"}, home, false);
    EXPECT_EQ(list.matchedPatterns(), (std::vector<std::string>{"~/work/proj/node_modules/keep", "FINDER_METADATA",
                                                                platform::SafeFs::resolvedPath(home + "/code") +
                                                                    "/proj/node_modules/keep"}));
    EXPECT_TRUE(list.within(home + "/code/proj").blocksRemoval(home + "/code/proj/node_modules"));
    EXPECT_FALSE(list.withPathResolver([](const std::string& p) { return p; })
                     .blocksRemoval(home + "/code/proj/node_modules"));
}

// The Linux layout of "/home/u" with its data folder outside the home.
platform::HomeLayout layoutWithDataOutsideHome() {
    platform::UserFolders folders;
    folders.home = "/home/u";
    folders.cacheHome = "/home/u/.cache";
    folders.configHome = "/home/u/.config";
    folders.dataHome = "/srv/u-data";
    return platform::HomeLayout::linuxDesktop(folders, "");
}

TEST(CleanWhitelistStoreLayoutTest, PatternsForMacLocationsAlsoProtectTheirLinuxCounterparts) {
    // The data folder lies outside the home: its places are written as absolute patterns.
    const auto layout = layoutWithDataOutsideHome();
    const std::vector<std::string> patterns{
        "$HOME/Library/Caches/JetBrains*",
        "~/Library/Application Support/JetBrains*",
        "/home/u/Movies/Keep",
        "$HOME/Library/Mobile Documents*",  // no counterpart
        "$HOME/.gradle/caches/*",           // the same place on both: no repeat
        "/opt/other/*",
        "FINDER_METADATA",
    };
    const std::vector<std::string> expected{
        "$HOME/Library/Caches/JetBrains*",
        "~/Library/Application Support/JetBrains*",
        "/home/u/Movies/Keep",
        "$HOME/Library/Mobile Documents*",
        "$HOME/.gradle/caches/*",
        "/opt/other/*",
        "FINDER_METADATA",
        "$HOME/.cache/JetBrains*",
        "$HOME/.config/JetBrains*",
        "/srv/u-data/JetBrains*",
        "$HOME/Videos/Keep",
    };
    EXPECT_EQ(CleanWhitelistStore::withLayoutCounterparts(patterns, layout), expected);
    // The Mac layout adds nothing new.
    EXPECT_EQ(CleanWhitelistStore::withLayoutCounterparts(patterns, platform::HomeLayout::macOS("/home/u")), patterns);

    // The counterparts protect: a Linux cache folder named by a Mac-written default pattern.
    const CleanupProtectionList list(CleanWhitelistStore::withLayoutCounterparts(CleanWhitelistStore::defaultPatterns(), layout),
                                     "/home/u", false);
    EXPECT_TRUE(list.blocksRemoval("/home/u/.cache/JetBrains/IntelliJIdea2024.1/index"));
    EXPECT_TRUE(list.blocksRemoval("/home/u/.cache/ms-playwright/chromium-1100"));
    EXPECT_TRUE(list.blocksRemoval("/home/u/.cache/R/renv/cache/v5/R-4.3/x86_64-pc-linux-gnu/dplyr"));
    EXPECT_FALSE(list.blocksRemoval("/home/u/.cache/pip/http"));
}

// The editor shows a pattern as the places it protects here, from the home on; a location this
// platform keeps nothing at is shown as nothing, and anything that is not below the home as
// written.
TEST(CleanWhitelistStoreLayoutTest, PatternsReadAsThePlacesTheyProtectHere) {
    const auto layout = layoutWithDataOutsideHome();
    const struct {
        std::string pattern;
        std::vector<std::string> shown;
    } cases[] = {
        {"$HOME/Library/Caches/JetBrains*", {"~/.cache/JetBrains*"}},
        {"~/Library/Application Support/JetBrains*", {"~/.config/JetBrains*", "/srv/u-data/JetBrains*"}},
        {"/home/u/Movies/Keep", {"~/Videos/Keep"}},
        {"$HOME/.m2/repository/*", {"~/.m2/repository/*"}},
        {"$HOME/Library/Mobile Documents*", {}},
        {"$HOME/Library/Caches/com.apple.Safari/x", {}},
        {"$HOME/../elsewhere", {"$HOME/../elsewhere"}},
        {"/opt/other/*", {"/opt/other/*"}},
        {"FINDER_METADATA", {}},
        {"$HOME/Library/Caches/com.apple.finder", {}},
        {"$HOME/Library/Caches/com.apple.Spotlight*", {}},
        {"$HOME/Library/Caches/CloudKit*", {}},
        {"$HOME/Library/Caches/com.nssurge.surge-mac/*", {}},
        {"$HOME/Library/Application Support/com.nssurge.surge-mac/*", {}},
        // R keeps a package's user cache in the cache folder's "R"; Toolbox's Mac folder has no
        // counterpart (the JetBrains entries cover its data here).
        {"$HOME/Library/Caches/org.R-project.R/R/renv/*", {"~/.cache/R/renv/*"}},
        {"$HOME/Library/Caches/com.jetbrains.toolbox*", {}},
        {"$HOME/Library/Caches/com.applesauce/x", {"~/.cache/com.applesauce/x"}},
        {"*.log", {"*.log"}},
    };
    for (const auto& c : cases) EXPECT_EQ(CleanWhitelistStore::shownPlaces(c.pattern, layout), c.shown) << c.pattern;
    // The Mac layout reads every home-relative pattern as written below the home.
    EXPECT_EQ(CleanWhitelistStore::shownPlaces("$HOME/Library/Mobile Documents*", platform::HomeLayout::macOS("/home/u")),
              std::vector<std::string>{"~/Library/Mobile Documents*"});
    EXPECT_EQ(CleanWhitelistStore::shownPlaces("$HOME/Library/Caches/com.apple.finder", platform::HomeLayout::macOS("/home/u")),
              std::vector<std::string>{"~/Library/Caches/com.apple.finder"});
    EXPECT_EQ(CleanWhitelistStore::shownPlaces("FINDER_METADATA", platform::HomeLayout::macOS("/home/u")),
              std::vector<std::string>{"FINDER_METADATA"});
}

// Entries written for the XDG folders at their default places protect where this run keeps that
// data, defaults and the user's own entries alike.
TEST(CleanWhitelistStoreLayoutTest, EntriesForTheXdgDefaultsAlsoProtectTheRunsOwnFolders) {
    platform::UserFolders folders;
    folders.home = "/home/u";
    folders.cacheHome = "/home/u/.xdg-cache";
    folders.configHome = "/home/u/.config";  // at its default: nothing new
    folders.dataHome = "/srv/u-data";
    folders.stateHome = "/home/u/state";
    const auto layout = platform::HomeLayout::linuxDesktop(folders, "");
    const std::vector<std::string> patterns{"$HOME/.cache/huggingface*", "~/.config/tool", "/home/u/.local/share/models/*",
                                            "$HOME/.local/state/app", "$HOME/.cached/x"};
    std::vector<std::string> expected = patterns;
    for (const char* added : {"$HOME/.xdg-cache/huggingface*", "/srv/u-data/models/*", "$HOME/state/app"}) expected.push_back(added);
    EXPECT_EQ(CleanWhitelistStore::withLayoutCounterparts(patterns, layout), expected);

    const CleanupProtectionList list(CleanWhitelistStore::withLayoutCounterparts(CleanWhitelistStore::defaultPatterns(), layout),
                                     "/home/u", false);
    EXPECT_TRUE(list.blocksRemoval("/home/u/.xdg-cache/huggingface/hub/model.bin"));
    EXPECT_TRUE(list.blocksRemoval("/home/u/.cache/huggingface/hub/model.bin"));
    EXPECT_FALSE(list.blocksRemoval("/home/u/.xdg-cache/pip/http"));
}

}  // namespace
}  // namespace sorvi::cleanup
