/*
 * Decides by text comparison whether a path falls under a list of protection patterns. Both sides
 * are first brought to one form: the path is made absolute, the pattern gets its home folder
 * filled in, and both are lower-cased and composed. The static functions that take a list build a
 * PreparedProtectionPatterns for the call and hand the question to it. That class keeps the
 * keyword entries apart, because they are tested on the path before its case is folded, and
 * remembers each entry's place in the list so that keptWithin and subset can exchange flags by
 * position.
 */
#include "core/cleanup/CleanupProtectionListMatcher.h"

#include <algorithm>
#include <climits>

#include <unistd.h>

#include "platform/Paths.h"
#include "platform/UnicodeCase.h"

namespace sorvi::cleanup {

namespace {

bool beginsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Q lies beneath folder F: Q begins with F + "/"; every absolute path but "/" lies beneath "/".
bool liesBeneath(std::string_view path, std::string_view folder) {
    // The general rule below would look for a second "/" at index 1, which "/a" lacks, so the root
    // needs its own test.
    if (folder == "/") return path.size() > 1 && path.front() == '/';
    // The "/" after the prefix keeps siblings apart: "/users/abc" begins with "/users/a" but has
    // "b" at index 8. The length test comes first and keeps that index in range.
    return path.size() > folder.size() + 1 && beginsWith(path, folder) && path[folder.size()] == '/';
}

// Every occurrence, left to right, none overlapping; the text after each replacement is
// searched as it was. Built into a new string: GCC 12 at -O3 misreads the in-place
// std::string::replace as an overlapping copy (-Wrestrict).
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // An empty `from` would be found again at the same position without `start` advancing, and the
    // loop would not end.
    if (from.empty()) return;
    std::size_t position = text.find(from);
    if (position == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (position != std::string::npos) {
        out.append(text, start, position - start);
        out.append(to);
        start = position + from.size();
        position = text.find(from, start);
    }
    out.append(text, start, std::string::npos);
    text = std::move(out);
}

// One normalised pattern, whose first "*" is at `firstStar` (npos: none), against one folded
// standardised path.
bool matchesAt(std::string_view normalizedPattern, std::size_t firstStar, std::string_view foldedPath) {
    // An empty pattern (a bare "$HOME" or "~" without a home folder) names no absolute path;
    // read as a folder, every path would lie beneath it.
    if (normalizedPattern.empty()) return false;
    // With the first star at the very end, a prefix test gives the same answer as the full
    // wildcard match: "/a/b*" takes "/a/b", "/a/bc" and "/a/bc/d". A bare "*" leaves an empty
    // prefix and takes any path.
    if (firstStar != std::string_view::npos && firstStar == normalizedPattern.size() - 1) {
        return beginsWith(foldedPath, normalizedPattern.substr(0, firstStar));
    }
    if (firstStar != std::string_view::npos) return CleanWhitelistMatcher::wildcardMatch(normalizedPattern, foldedPath);
    return foldedPath == normalizedPattern || liesBeneath(foldedPath, normalizedPattern);
}

// The keyword's rule, on the path as the file system spells it.
bool isFinderMetadata(std::string_view standardizedPath) {
    // The "/" in each text ties the match to whole names: "/x/a.DS_Store" does not count, and
    // "/x/com.apple.finder" itself does not, while "/x/com.apple.finder/y" does.
    return endsWith(standardizedPath, "/.DS_Store") || standardizedPath.find("/com.apple.finder/") != std::string::npos ||
           standardizedPath.find("/com.apple.Finder/") != std::string::npos;
}

}  // namespace

std::string CleanWhitelistMatcher::standardizedPath(std::string_view path) {
    // An empty path stays empty instead of turning into the current folder.
    if (path.empty()) return {};
    if (path.front() == '/') return platform::standardizePath(path);
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return {};
    return platform::standardizePath(std::string(buffer) + "/" + std::string(path));
}

std::string CleanWhitelistMatcher::expandedPattern(std::string_view pattern, std::string_view standardizedHome) {
    std::string result(pattern);
    // Expansion comes before the clean-up below because it can itself create doubled slashes: with
    // home "/", "$HOME/x" becomes "//x" and then "/x". One pass over "///" leaves "//", hence the
    // repeated passes.
    replaceAll(result, "$HOME", standardizedHome);
    // A "~" followed by anything but "/" is left alone, so "~name/x" stays a relative text.
    if (result == "~" || beginsWith(result, "~/")) result.replace(0, 1, standardizedHome);
    while (result.find("//") != std::string::npos) replaceAll(result, "//", "/");
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
}

std::string CleanWhitelistMatcher::normalizePattern(std::string_view pattern, std::string_view standardizedHome) {
    // Folding must come last: "$HOME" is upper case and would not be found in a lower-cased
    // pattern. The home folder's own letters are folded along with the rest.
    return platform::unicodeLowercasedComposed(expandedPattern(pattern, standardizedHome));
}

bool CleanWhitelistMatcher::wildcardMatch(std::string_view expression, std::string_view text) {
    // Classic greedy match with one remembered star: on a mismatch, let the last "*" swallow
    // one more character. Each character of `text` is revisited at most once per star.
    std::size_t e = 0;
    std::size_t t = 0;
    std::size_t starAt = std::string_view::npos;
    std::size_t resumeAt = 0;
    while (t < text.size()) {
        if (e < expression.size() && expression[e] == '*') {
            // The star first stands for the empty run: the expression moves past it while the text
            // stays. Testing for a star before testing for equal characters keeps a "*" in the
            // text from using up the wildcard.
            starAt = e++;
            resumeAt = t;
        } else if (e < expression.size() && expression[e] == text[t]) {
            ++e;
            ++t;
        } else if (starAt != std::string_view::npos) {
            // For "a*bc" on "abbc" the star first takes nothing, "b" matches and "c" fails on the
            // second "b"; the star then takes one "b", matching restarts at index 2 and succeeds.
            e = starAt + 1;
            t = ++resumeAt;
        } else {
            return false;
        }
    }
    while (e < expression.size() && expression[e] == '*') ++e;
    // Trailing stars may stand for nothing, so "/a*" matches "/a"; any other leftover, as with
    // "/ab" on "/a", is a failure.
    return e == expression.size();
}

bool CleanWhitelistMatcher::matches(std::string_view normalizedPattern, std::string_view foldedPath) {
    return matchesAt(normalizedPattern, normalizedPattern.find('*'), foldedPath);
}

std::vector<std::string> CleanWhitelistMatcher::ancestors(std::string_view path) {
    std::vector<std::string> result;
    std::string current(path);
    while (current != "/" && !current.empty()) {
        const std::size_t slash = current.rfind('/');
        // A slash at index 0 would leave an empty string, so the root is written out; it also ends
        // the loop.
        current = (slash == std::string::npos || slash == 0) ? std::string("/") : current.substr(0, slash);
        result.push_back(current);
    }
    return result;
}

bool CleanWhitelistMatcher::isProtected(std::string_view path, const std::vector<std::string>& patterns,
                                        std::string_view home) {
    if (patterns.empty()) return false;
    return PreparedProtectionPatterns(patterns, home).isProtected(path);
}

bool CleanWhitelistMatcher::mayProtectDescendant(std::string_view path, const std::vector<std::string>& patterns,
                                                 std::string_view home) {
    return PreparedProtectionPatterns(patterns, home).mayProtectDescendant(path);
}

bool CleanWhitelistMatcher::blocksRemoval(std::string_view path, const std::vector<std::string>& patterns,
                                          std::string_view home) {
    return PreparedProtectionPatterns(patterns, home).blocksRemoval(path);
}

std::vector<std::string> CleanWhitelistMatcher::patterns(const std::vector<std::string>& list,
                                                               std::string_view root, std::string_view home) {
    const std::vector<bool> kept = PreparedProtectionPatterns(list, home).keptWithin(root);
    std::vector<std::string> result;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The flags have one entry per list element, keyword included, so the index is in range
        // even when nothing was prepared.
        if (kept[i]) result.push_back(list[i]);
    }
    return result;
}

PreparedProtectionPatterns::PreparedProtectionPatterns(const std::vector<std::string>& patterns, std::string_view home)
    : m_listSize(patterns.size()) {
    if (patterns.empty()) return;
    const std::string standardHome = CleanWhitelistMatcher::standardizedPath(home);
    m_patterns.reserve(patterns.size());
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        // The keyword is compared exactly as written, before normalising, which would turn it into
        // an ordinary lower-case relative pattern.
        if (patterns[i] == CleanWhitelistMatcher::finderMetadataKeyword) {
            m_finderMetadata.push_back(i);
            continue;
        }
        std::string normalized = CleanWhitelistMatcher::normalizePattern(patterns[i], standardHome);
        // The position is taken from the normalised text, since expansion shifts it, and before
        // the move on the next line empties the string.
        const std::size_t firstStar = normalized.find('*');
        m_patterns.push_back(Pattern{std::move(normalized), firstStar, i});
    }
}

std::vector<bool> PreparedProtectionPatterns::keptWithin(std::string_view root) const {
    // The keyword always stays; so does a pattern that does not protect the root, or that
    // protects it without protecting any of its folders.
    std::vector<bool> kept(m_listSize, true);
    if (m_patterns.empty()) return kept;
    const std::string foldedRoot =
        platform::unicodeLowercasedComposed(CleanWhitelistMatcher::standardizedPath(root));
    const std::vector<std::string> rootAncestors = CleanWhitelistMatcher::ancestors(foldedRoot);
    // The root folder has no ancestors, so no pattern can be dropped on their account.
    if (rootAncestors.empty()) return kept;
    for (const Pattern& pattern : m_patterns) {
        if (!matchesAt(pattern.normalized, pattern.firstStar, foldedRoot)) continue;
        kept[pattern.source] = std::none_of(rootAncestors.begin(), rootAncestors.end(), [&](const std::string& ancestor) {
            return matchesAt(pattern.normalized, pattern.firstStar, ancestor);
        });
    }
    return kept;
}

PreparedProtectionPatterns PreparedProtectionPatterns::subset(const std::vector<bool>& kept) const {
    PreparedProtectionPatterns result;
    std::vector<std::size_t> place(m_listSize, 0);  // the new place of each kept pattern
    for (std::size_t i = 0; i < m_listSize && i < kept.size(); ++i) {
        // Flags {1, 0, 1} give places 0 and 1 to the first and third patterns and a new list size
        // of 2, so the result's own keptWithin returns flags that fit the shortened list. Flags
        // absent from a short `kept` count as unset.
        if (kept[i]) place[i] = result.m_listSize++;
    }
    for (const std::size_t source : m_finderMetadata) {
        if (source < kept.size() && kept[source]) result.m_finderMetadata.push_back(place[source]);
    }
    for (const Pattern& pattern : m_patterns) {
        if (pattern.source < kept.size() && kept[pattern.source]) {
            result.m_patterns.push_back(Pattern{pattern.normalized, pattern.firstStar, place[pattern.source]});
        }
    }
    return result;
}

// Both arguments must be forms of the same path: the keyword rule reads the one with its case
// kept, the patterns the folded one.
bool PreparedProtectionPatterns::protectsStandardized(const std::string& standard, std::string_view folded) const {
    if (!m_finderMetadata.empty() && isFinderMetadata(standard)) return true;
    return std::any_of(m_patterns.begin(), m_patterns.end(), [&](const Pattern& pattern) {
        return matchesAt(pattern.normalized, pattern.firstStar, folded);
    });
}

bool PreparedProtectionPatterns::mayProtectInsideFolded(std::string_view folded) const {
    // The closing "/" keeps "/a/bc" from counting as something inside "/a/b"; the root already
    // ends in one.
    const std::string inside = folded == "/" ? std::string(folded) : std::string(folded) + "/";
    return std::any_of(m_patterns.begin(), m_patterns.end(), [&](const Pattern& pattern) {
        const std::string_view literal = std::string_view(pattern.normalized).substr(0, pattern.firstStar);
        return beginsWith(literal, inside) || (pattern.firstStar != std::string::npos && beginsWith(inside, literal));
    });
}

bool PreparedProtectionPatterns::isProtected(std::string_view path) const {
    if (m_patterns.empty() && m_finderMetadata.empty()) return false;
    const std::string standard = CleanWhitelistMatcher::standardizedPath(path);
    return protectsStandardized(standard, platform::unicodeLowercasedComposed(standard));
}

bool PreparedProtectionPatterns::mayProtectDescendant(std::string_view path) const {
    // Keyword entries are left out on purpose of this question, so a list holding nothing else
    // answers no.
    if (m_patterns.empty()) return false;
    return mayProtectInsideFolded(platform::unicodeLowercasedComposed(CleanWhitelistMatcher::standardizedPath(path)));
}

bool PreparedProtectionPatterns::blocksRemoval(std::string_view path) const {
    if (m_patterns.empty() && m_finderMetadata.empty()) return false;
    const std::string standard = CleanWhitelistMatcher::standardizedPath(path);
    const std::string folded = platform::unicodeLowercasedComposed(standard);
    // Both tests share one standardised and folded path. The keyword can block a path that is
    // itself Finder metadata, but not a folder that merely contains some.
    return protectsStandardized(standard, folded) || (!m_patterns.empty() && mayProtectInsideFolded(folded));
}

}  // namespace sorvi::cleanup
