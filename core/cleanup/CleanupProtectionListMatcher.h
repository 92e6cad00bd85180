#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvi::cleanup {

// Pure tests of a path against the user's protection patterns. Every function is stateless and
// thread-safe; none touches the disk. Removal code asks CleanupProtectionList, which also
// matches the spellings of paths and patterns with their links followed.
//
// Pattern syntax: an absolute path, or one written with "~" (the whole pattern, or "~/" at its
// start) or "$HOME" (anywhere) for the home folder; it protects the path and everything beneath
// it. "*" is the only wildcard and matches any run of characters, "/" included. Letter case and
// trailing "/" are ignored. The keyword "FINDER_METADATA" protects ".DS_Store" files and
// anything inside "com.apple.finder" / "com.apple.Finder" folders. A pattern that after
// expansion begins neither with "/" nor with "*" protects nothing.
//
// Texts are compared after Unicode lower-casing and canonical composition (NFC), so that two
// spellings of one accented name are one name to the list: a pattern protects more, never less.
//
// The functions below that take a list of patterns prepare it for that one call; code that asks
// about many paths prepares the list once (PreparedProtectionPatterns) and asks it for each path.
class CleanWhitelistMatcher {
public:
    CleanWhitelistMatcher() = delete;

    static constexpr std::string_view finderMetadataKeyword = "FINDER_METADATA";

    // A pattern protects the path itself.
    [[nodiscard]] static bool isProtected(std::string_view path, const std::vector<std::string>& patterns,
                                          std::string_view home);

    // A pattern names, or a wildcard may reach, something strictly inside the path. Applied to
    // every path, folder or not; "FINDER_METADATA" never counts here.
    [[nodiscard]] static bool mayProtectDescendant(std::string_view path, const std::vector<std::string>& patterns,
                                                   std::string_view home);

    // isProtected || mayProtectDescendant.
    [[nodiscard]] static bool blocksRemoval(std::string_view path, const std::vector<std::string>& patterns,
                                            std::string_view home);

    // The patterns (as written, in order) that stay in force for a cleanup confined to `root`:
    // a pattern that protects the root only because it protects one of the root's ancestors
    // is dropped.
    [[nodiscard]] static std::vector<std::string> patterns(const std::vector<std::string>& list,
                                                          std::string_view root, std::string_view home);

    // Building blocks, exposed for tests and for callers that match many paths.

    // The standardised absolute form of a path: a relative path is taken against the current
    // folder, "." and ".." are resolved, no trailing "/"; letter case kept; no link resolved.
    [[nodiscard]] static std::string standardizedPath(std::string_view path);

    // $HOME and a leading "~" expanded with the standardised home, "//" collapsed, trailing "/"
    // removed, lower-cased (and composed). Never called for "FINDER_METADATA".
    [[nodiscard]] static std::string normalizePattern(std::string_view pattern, std::string_view standardizedHome);

    // normalizePattern without the lower-casing: the pattern as the file system spells it.
    [[nodiscard]] static std::string expandedPattern(std::string_view pattern, std::string_view standardizedHome);

    // One normalised pattern against one folded standardised path.
    [[nodiscard]] static bool matches(std::string_view normalizedPattern, std::string_view foldedPath);

    // "/users/a/b" -> "/users/a", "/users", "/"; "/" has none.
    [[nodiscard]] static std::vector<std::string> ancestors(std::string_view path);

    // "*" matches any run (including "/" and the empty run); every other character itself; the
    // whole text must be covered. Linear in practice, with no backtracking blow-up.
    [[nodiscard]] static bool wildcardMatch(std::string_view expression, std::string_view text);
};

// A list of protection patterns prepared for many paths: each pattern is expanded with the home
// folder and lower-cased once, when the value is made, and then matched by the same rules as
// CleanWhitelistMatcher against each path asked about. Answers exactly as CleanWhitelistMatcher's
// functions called with the same patterns and home. An immutable value, thread-safe to share;
// none of its functions touches the disk (a relative path is taken against the current folder
// at the time of the call, a relative home at the time the value was made).
class PreparedProtectionPatterns {
public:
    // Protects nothing.
    PreparedProtectionPatterns() = default;
    PreparedProtectionPatterns(const std::vector<std::string>& patterns, std::string_view home);

    [[nodiscard]] bool isProtected(std::string_view path) const;
    [[nodiscard]] bool mayProtectDescendant(std::string_view path) const;
    [[nodiscard]] bool blocksRemoval(std::string_view path) const;

    // For each pattern of the list this value was made from, in order: whether it stays in
    // force for a cleanup confined to `root` (CleanWhitelistMatcher::patterns).
    [[nodiscard]] std::vector<bool> keptWithin(std::string_view root) const;
    // The patterns of this value whose flag in `kept` (as keptWithin gives) is set, without
    // preparing them again.
    [[nodiscard]] PreparedProtectionPatterns subset(const std::vector<bool>& kept) const;

private:
    struct Pattern {
        std::string normalized;  // as CleanWhitelistMatcher::normalizePattern gives it
        std::size_t firstStar;   // the first "*" in `normalized`, or npos
        std::size_t source;      // its place in the list this value was made from
    };

    [[nodiscard]] bool protectsStandardized(const std::string& standard, std::string_view folded) const;
    [[nodiscard]] bool mayProtectInsideFolded(std::string_view folded) const;

    std::vector<Pattern> m_patterns;  // every pattern but the keyword, in order
    std::vector<std::size_t> m_finderMetadata;  // the places of the keyword in the list
    std::size_t m_listSize = 0;                 // the number of patterns of the list
};

}  // namespace sorvi::cleanup
