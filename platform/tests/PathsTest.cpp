/*
 * Pins down path functions that work on text alone, user folders derived from an environment, and
 * strict UTF-8 checking. Most tests walk a table of inputs and expected results, with an empty
 * string as the answer for a path that cannot be used. Standardizing and the test for standard
 * form are also held to each other, so changing one without the other fails here. The folder rules
 * run on a map posing as the environment, and a separate test reads the real process variables.
 */
#include "platform/Paths.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/ScopedVariable.h"

namespace sorvi::platform {
namespace {

TEST(PathsTest, StandardizesLexically) {
    // A ".." with nothing left to drop stays at the root: in "/a/b/../../.." the first two remove
    // b and a, and the third changes nothing. The NUL row passes its length, since a plain literal
    // would end at the NUL and become the usable path "/a".
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/", "/"},
        {"//", "/"},
        {"/..", "/"},
        {"/../../a", "/a"},
        {"/a/b/", "/a/b"},
        {"/a//b///c", "/a/b/c"},
        {"/a/./b/.", "/a/b"},
        {"/a/b/../c", "/a/c"},
        {"/a/b/../../..", "/"},
        {"/a/..b/.c/...", "/a/..b/.c/..."},
        {"/a/b/c/../../d/", "/a/d"},
        {"/Caf\xc3\xa9/e\xcc\x81", "/Caf\xc3\xa9/e\xcc\x81"},  // bytes kept, no normalisation
        {"/bad\xff/name", "/bad\xff/name"},
        // Not absolute or not usable: the empty string.
        {"", ""},
        {"a/b", ""},
        {"./a", ""},
        {"../a", ""},
        {std::string_view("/a\0b", 4), ""},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(standardizePath(input), expected) << "input: " << input;
    }
}

TEST(PathsTest, ContainmentIsByComponents) {
    // A path lies within itself but not strictly within itself, which is the only difference
    // between the two flags. "/a/bc" begins with the text "/a/b" yet is outside it, so a bare
    // prefix comparison would fail here.
    struct Case {
        std::string_view path, root;
        bool within, strictly;
    };
    const Case cases[] = {
        {"/a/b", "/a/b", true, false},
        {"/a/b/c", "/a/b", true, true},
        {"/a/bc", "/a/b", false, false},
        {"/a/b", "/a/bc", false, false},
        {"/a", "/a/b", false, false},
        {"/a/b/../c", "/a/b", false, false},
        {"/a/b/./c/", "/a/b/", true, true},
        {"/", "/", true, false},
        {"/x", "/", true, true},
        {"/", "/x", false, false},
        {"a/b", "a", false, false},
        {"/a/b", "", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isWithin(c.path, c.root), c.within) << c.path << " in " << c.root;
        EXPECT_EQ(isStrictlyWithin(c.path, c.root), c.strictly) << c.path << " strictly in " << c.root;
        // The shortcut for paths already standard gives the same answer on them.
        if (isStandardPath(c.path) && isStandardPath(c.root)) {
            // Only rows with both sides in standard form reach this call; "/a/b/../c" in "/a/b" is
            // left out, as the shortcut makes no promise for it.
            EXPECT_EQ(isWithinStandard(c.path, c.root), c.within) << c.path << " in " << c.root;
        }
    }
    // Standard exactly when the path is usable and standardizing changes nothing.
    for (std::string_view path : {"/", "/a", "/a/b", "//a", "/a/", "/a/./b", "/a/../b", "/a/b.", "/.a", "a", "",
                                  "/..", "/a//b"}) {
        EXPECT_EQ(isStandardPath(path), !path.empty() && standardizePath(path) == path) << "'" << path << "'";
    }
    EXPECT_FALSE(isStandardPath(std::string_view("/a\0b", 4)));
}

// Every short path over "/", ".", "a" and NUL: the standard form and the test for it agree with
// a component-by-component reading written out here, whichever way the library takes.
TEST(PathsTest, StandardFormAgreesWithAComponentReading) {
    // Splits at each "/" and keeps a stack of names: ".." pops one, while "." and empty parts add
    // nothing. It calls none of the tested functions, so an error in them cannot hide in the
    // expected value.
    const auto reference = [](std::string_view path) -> std::string {
        if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return {};
        std::vector<std::string> parts;
        std::string part;
        const auto take = [&] {
            if (part == "..") {
                if (!parts.empty()) parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            part.clear();
        };
        for (const char c : path) {
            if (c == '/') take();
            else part += c;
        }
        // The last component has no "/" after it, so it has to be taken here or "/a" would come
        // out as "/".
        take();
        std::string result;
        for (const std::string& name : parts) result += "/" + name;
        return result.empty() ? "/" : result;
    };
    // The explicit length 4 keeps the NUL as a fourth letter; without it the string would stop
    // after "a".
    const std::string alphabet("/.a\0", 4);
    int standard = 0;
    // Lengths 0 to 7 over four letters give 1 + 4 + 16 + ... + 16384 = 21845 paths.
    for (std::size_t length = 0; length <= 7; ++length) {
        std::size_t count = 1;
        for (std::size_t i = 0; i < length; ++i) count *= alphabet.size();
        for (std::size_t n = 0; n < count; ++n) {
            std::string path;
            // Reads n as base-4 digits, lowest first, so each n below count yields a different
            // path. With length 2 and n = 8, 8 % 4 = 0 gives "/", then k = 2 gives "a", making
            // "/a".
            for (std::size_t i = 0, k = n; i < length; ++i, k /= alphabet.size()) path += alphabet[k % alphabet.size()];
            const std::string expected = reference(path);
            // ASSERT ends the test at the first mismatch instead of reporting thousands of related
            // ones.
            ASSERT_EQ(standardizePath(path), expected) << "'" << path << "'";
            ASSERT_EQ(isStandardPath(path), !expected.empty() && expected == path) << "'" << path << "'";
            standard += isStandardPath(path) ? 1 : 0;
        }
    }
    // Shows that the agreement above covers a fair number of accepted paths and not just rejected
    // ones.
    EXPECT_GT(standard, 50);
}

TEST(PathsTest, ComponentHelpers) {
    // lastComponent has no name to give for the root or a relative path, whereas lastPathComponent
    // below returns something to show for both and leaves ".." unresolved.
    EXPECT_EQ(lastComponent("/a/b/"), "b");
    EXPECT_EQ(lastComponent("/"), "");
    EXPECT_EQ(lastComponent("rel"), "");
    // The name as written, for display: trailing "/" ignored, the root and bare names kept.
    const std::pair<std::string_view, std::string_view> names[] = {
        {"/home/anna/.cache/pip/", "pip"},
        {"/a/b", "b"},
        {"/a//b//", "b"},
        {"/", "/"},
        {"///", "/"},
        {"ls", "ls"},
        {"", ""},
        {"/a/..", ".."},
    };
    for (const auto& [path, name] : names) EXPECT_EQ(lastPathComponent(path), name) << "'" << path << "'";
    EXPECT_EQ(parentPath("/a/b"), "/a");
    EXPECT_EQ(parentPath("/a"), "/");
    // The parent of the root is the root itself, so a loop climbing upwards must stop at "/" and
    // not wait for an empty string.
    EXPECT_EQ(parentPath("/"), "/");
    EXPECT_EQ(parentPath("rel/x"), "");

    EXPECT_EQ(appendComponent("/a/", "b c"), "/a/b c");
    EXPECT_EQ(appendComponent("/", "b"), "/b");
    // The name must be exactly one real component; anything that would stay in place, climb or add
    // several levels gives an empty result.
    for (const std::string_view bad : {"", ".", "..", "x/y", "/"}) {
        EXPECT_EQ(appendComponent("/a", bad), "") << bad;
    }
    EXPECT_EQ(appendComponent("rel", "b"), "");
}

TEST(PathsTest, ValidatesUtf8Strictly) {
    // In the last row "(" is not a hex digit, so it ends the escape, and it stands where the lead
    // byte c3 needs a continuation byte.
    const std::pair<std::string_view, bool> cases[] = {
        {"", true},
        {"plain", true},
        {"\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80", true},  // é 中 😀
        {"\xef\xbf\xbf", true},                          // U+FFFF
        {"\xf4\x8f\xbf\xbf", true},                      // U+10FFFF
        {"\xff", false},
        {"\xc0\xaf", false},          // overlong "/"
        {"\xe0\x80\xaf", false},      // overlong
        {"\xed\xa0\x80", false},      // surrogate U+D800
        {"\xf4\x90\x80\x80", false},  // above U+10FFFF
        {"\xc3", false},              // truncated
        {"\xe4\xb8", false},          // truncated
        {"\x80", false},              // lone continuation
        {"a\xc3(", false},
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(isValidUtf8(text), valid) << "case with " << text.size() << " bytes";
    }
}

// The returned function owns the map, so it stays usable after the caller's temporary is gone. A
// missing name gives nullopt while an empty value is returned as such, which keeps the two cases
// distinct for the folder rules.
Environment mapEnvironment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        const auto found = values.find(std::string(name));
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

TEST(PathsTest, UserFoldersFollowBaseDirectoryRules) {
    auto defaults = UserFolders::fromEnvironment(mapEnvironment({{"HOME", "/home/u/"}}));
    ASSERT_TRUE(defaults.ok());
    EXPECT_EQ(defaults->home, "/home/u");
    EXPECT_EQ(defaults->dataHome, "/home/u/.local/share");
    EXPECT_EQ(defaults->cacheHome, "/home/u/.cache");
    EXPECT_EQ(defaults->configHome, "/home/u/.config");
    EXPECT_EQ(defaults->stateHome, "/home/u/.local/state");
    EXPECT_EQ(defaults->applicationData(), "/home/u/.local/share/Sorvi");
    EXPECT_EQ(defaults->caches(), "/home/u/.cache/Sorvi");

    // Absolute values win; relative and empty ones are ignored.
    auto custom = UserFolders::fromEnvironment(mapEnvironment({{"HOME", "/home/u"},
                                                               {"XDG_DATA_HOME", "/data//d/"},
                                                               {"XDG_CACHE_HOME", "relative/cache"},
                                                               {"XDG_CONFIG_HOME", ""},
                                                               {"XDG_STATE_HOME", "/state/"}}));
    ASSERT_TRUE(custom.ok());
    EXPECT_EQ(custom->dataHome, "/data/d");
    EXPECT_EQ(custom->applicationData(), "/data/d/Sorvi");
    EXPECT_EQ(custom->cacheHome, "/home/u/.cache");
    EXPECT_EQ(custom->configHome, "/home/u/.config");
    EXPECT_EQ(custom->stateHome, "/state");

    // HOME has no fallback: if it is missing or relative, the whole result is an error, unlike the
    // XDG variables, which drop back to a folder under home.
    EXPECT_FALSE(UserFolders::fromEnvironment(mapEnvironment({})).ok());
    EXPECT_FALSE(UserFolders::fromEnvironment(mapEnvironment({{"HOME", "home/u"}})).ok());
}

TEST(PathsTest, ProcessEnvironmentReadsRealVariables) {
    // Created before the variable is set, so the first check passes only if values are looked up
    // at call time and not copied here.
    const Environment environment = processEnvironment();
    {
        const sorvi::testing::ScopedVariable variable("SORVI_PATHS_TEST_VARIABLE", "value");
        EXPECT_EQ(environment("SORVI_PATHS_TEST_VARIABLE"), std::optional<std::string>("value"));
    }
    EXPECT_EQ(environment("SORVI_PATHS_TEST_VARIABLE"), std::nullopt);
}

}  // namespace
}  // namespace sorvi::platform
