#include "core/cleanup/CleanupProtectionListMatcher.h"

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
    if (folder == "/") return path.size() > 1 && path.front() == '/';
    return path.size() > folder.size() + 1 && beginsWith(path, folder) && path[folder.size()] == '/';
}

// Every occurrence, left to right, none overlapping; the text after each replacement is
// searched as it was. Built into a new string: GCC 12 at -O3 misreads the in-place
// std::string::replace as an overlapping copy (-Wrestrict).
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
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

}  // namespace

std::string CleanWhitelistMatcher::standardizedPath(std::string_view path) {
    if (path.empty()) return {};
    if (path.front() == '/') return platform::standardizePath(path);
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return {};
    return platform::standardizePath(std::string(buffer) + "/" + std::string(path));
}

std::string CleanWhitelistMatcher::expandedPattern(std::string_view pattern, std::string_view standardizedHome) {
    std::string result(pattern);
    replaceAll(result, "$HOME", standardizedHome);
    if (result == "~" || beginsWith(result, "~/")) result.replace(0, 1, standardizedHome);
    while (result.find("//") != std::string::npos) replaceAll(result, "//", "/");
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
}

std::string CleanWhitelistMatcher::normalizePattern(std::string_view pattern, std::string_view standardizedHome) {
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
            starAt = e++;
            resumeAt = t;
        } else if (e < expression.size() && expression[e] == text[t]) {
            ++e;
            ++t;
        } else if (starAt != std::string_view::npos) {
            e = starAt + 1;
            t = ++resumeAt;
        } else {
            return false;
        }
    }
    while (e < expression.size() && expression[e] == '*') ++e;
    return e == expression.size();
}

bool CleanWhitelistMatcher::matches(std::string_view normalizedPattern, std::string_view foldedPath) {
    // An empty pattern (a bare "$HOME" or "~" without a home folder) names no absolute path;
    // read as a folder, every path would lie beneath it.
    if (normalizedPattern.empty()) return false;
    const std::size_t firstStar = normalizedPattern.find('*');
    if (firstStar != std::string_view::npos && firstStar == normalizedPattern.size() - 1) {
        return beginsWith(foldedPath, normalizedPattern.substr(0, firstStar));
    }
    if (firstStar != std::string_view::npos) return wildcardMatch(normalizedPattern, foldedPath);
    return foldedPath == normalizedPattern || liesBeneath(foldedPath, normalizedPattern);
}

std::vector<std::string> CleanWhitelistMatcher::ancestors(std::string_view path) {
    std::vector<std::string> result;
    std::string current(path);
    while (current != "/" && !current.empty()) {
        const std::size_t slash = current.rfind('/');
        current = (slash == std::string::npos || slash == 0) ? std::string("/") : current.substr(0, slash);
        result.push_back(current);
    }
    return result;
}

bool CleanWhitelistMatcher::isProtected(std::string_view path, const std::vector<std::string>& patterns,
                                        std::string_view home) {
    if (patterns.empty()) return false;
    const std::string standard = standardizedPath(path);
    const std::string folded = platform::unicodeLowercasedComposed(standard);
    const std::string standardHome = standardizedPath(home);
    for (const std::string& pattern : patterns) {
        if (pattern == finderMetadataKeyword) {
            if (endsWith(standard, "/.DS_Store") || standard.find("/com.apple.finder/") != std::string::npos ||
                standard.find("/com.apple.Finder/") != std::string::npos) {
                return true;
            }
            continue;
        }
        if (matches(normalizePattern(pattern, standardHome), folded)) return true;
    }
    return false;
}

bool CleanWhitelistMatcher::mayProtectDescendant(std::string_view path, const std::vector<std::string>& patterns,
                                                 std::string_view home) {
    const std::string folded = platform::unicodeLowercasedComposed(standardizedPath(path));
    const std::string inside = folded == "/" ? folded : folded + "/";
    const std::string standardHome = standardizedPath(home);
    for (const std::string& pattern : patterns) {
        if (pattern == finderMetadataKeyword) continue;
        const std::string normalized = normalizePattern(pattern, standardHome);
        const std::size_t firstStar = normalized.find('*');
        const std::string_view literal = std::string_view(normalized).substr(0, firstStar);
        if (beginsWith(literal, inside)) return true;
        if (firstStar != std::string::npos && beginsWith(inside, literal)) return true;
    }
    return false;
}

bool CleanWhitelistMatcher::blocksRemoval(std::string_view path, const std::vector<std::string>& patterns,
                                          std::string_view home) {
    return isProtected(path, patterns, home) || mayProtectDescendant(path, patterns, home);
}

std::vector<std::string> CleanWhitelistMatcher::patterns(const std::vector<std::string>& list,
                                                               std::string_view root, std::string_view home) {
    const std::string foldedRoot = platform::unicodeLowercasedComposed(standardizedPath(root));
    const std::vector<std::string> rootAncestors = ancestors(foldedRoot);
    const std::string standardHome = standardizedPath(home);
    std::vector<std::string> result;
    for (const std::string& pattern : list) {
        if (pattern == finderMetadataKeyword) {
            result.push_back(pattern);
            continue;
        }
        const std::string normalized = normalizePattern(pattern, standardHome);
        if (!matches(normalized, foldedRoot) || rootAncestors.empty()) {
            result.push_back(pattern);
            continue;
        }
        bool protectsAncestor = false;
        for (const std::string& ancestor : rootAncestors) {
            if (matches(normalized, ancestor)) {
                protectsAncestor = true;
                break;
            }
        }
        if (!protectsAncestor) result.push_back(pattern);
    }
    return result;
}

}  // namespace sorvi::cleanup
