/*
 * Decides which release folders of an agent must stay, by reading version numbers out of folder
 * names or by following a link to the current release. In both cases, releases that running
 * processes use are added. Two readings of a name work together: all digit runs order the
 * releases, while only the leading dotted number decides whether two folders are the same version.
 * The returned paths are spelled as in `candidates`, even where resolved paths were compared.
 */
#include "core/coding-agents/AgentVersions.h"

#include <charconv>

#include "core/coding-agents/AgentPaths.h"
#include "platform/Paths.h"
#include "platform/SafeFs.h"

namespace sorvi::codingagents::AgentVersions {
namespace {

// Version names are read by their ASCII digits; other number characters do not occur in the
// release folders of the catalogue's agents.
bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

// Empty pieces and numbers too large for 64 bits are left out, not stored as zero, so "1..2" reads
// as 1, 2.
void appendNumber(std::vector<std::int64_t>& numbers, std::string_view piece) {
    if (piece.empty()) return;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error == std::errc() && end == piece.data() + piece.size()) numbers.push_back(value);
}

bool isAtOrInside(std::string_view path, std::string_view folder) {
    return path == folder || AgentPaths::isStrictlyInside(path, folder);
}

// Falls back to the given path when resolving yields nothing, so comparisons still have a text to
// work with.
std::string resolved(const std::string& path) {
    std::string result = platform::SafeFs::resolvedPath(path);
    return result.empty() ? path : result;
}

}  // namespace

std::vector<std::int64_t> digitRuns(std::string_view name) {
    std::vector<std::int64_t> numbers;
    std::size_t start = 0;
    // Runs one step past the end so that a number at the end of the name is stored too.
    // "v1.20-rc3" gives 1, 20, 3.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || !isDigitChar(name[i])) {
            appendNumber(numbers, name.substr(start, i - start));
            start = i + 1;
        }
    }
    return numbers;
}

// Stops at the first character that is neither a digit nor a dot: "1.2.3-beta4" gives 1, 2, 3.
std::vector<std::int64_t> numericVersion(std::string_view name) {
    std::size_t length = 0;
    while (length < name.size() && (isDigitChar(name[length]) || name[length] == '.')) ++length;
    std::vector<std::int64_t> numbers;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= length; ++i) {
        if (i == length || name[i] == '.') {
            appendNumber(numbers, name.substr(start, i - start));
            start = i + 1;
        }
    }
    return numbers;
}

// Numbers are compared by value, so 1.9 precedes 1.10. If one list begins the other, the shorter
// precedes; equal lists fall back to the text, which keeps the order strict.
bool versionPrecedes(std::string_view a, std::string_view b) {
    const auto x = digitRuns(a);
    const auto y = digitRuns(b);
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        if (x[i] != y[i]) return x[i] < y[i];
    }
    if (x.size() != y.size()) return x.size() < y.size();
    return a != b && a < b;
}

std::set<std::string> keptVersions(const std::vector<std::string>& candidates,
                                   const CodingAgentRule::CurrentVersion& current, const platform::HomeLayout& layout,
                                   const std::vector<std::string>& processPaths) {
    std::set<std::string> kept;
    if (const auto* link = std::get_if<CodingAgentRule::CurrentVersionLink>(&current)) {
        for (const auto& linkPath : AgentPaths::locatePaths(layout, link->link)) {
            const std::string target = resolved(linkPath);
            for (const auto& candidate : candidates) {
                // The link may lead to a file deep in a release: a target "/v/1.2/bin/tool" keeps
                // "/v/1.2". Candidates are resolved as well, so that both sides are compared in
                // the same form.
                if (isAtOrInside(target, resolved(candidate))) kept.insert(candidate);
            }
        }
        // Without a recognisable current release nothing can safely be called old.
        if (kept.empty()) return {candidates.begin(), candidates.end()};
    } else {
        std::vector<const std::string*> versions;
        for (const auto& candidate : candidates) {
            const std::string name = platform::lastComponent(candidate);
            if (!name.empty() && isDigitChar(name.front())) {
                versions.push_back(&candidate);
            } else {
                // A name that does not start with a digit cannot be ranked as a version, so the
                // folder is kept.
                kept.insert(candidate);
            }
        }
        if (!versions.empty()) {
            const std::string* newest = versions.front();
            for (const std::string* version : versions) {
                if (versionPrecedes(platform::lastComponent(*newest), platform::lastComponent(*version))) newest = version;
            }
            const auto newestNumbers = numericVersion(platform::lastComponent(*newest));
            for (const std::string* version : versions) {
                // Keeps every variant of the newest number: "2.0.0-beta3" ranks above "2.0.0" by
                // its extra digit run, but both read as 2, 0, 0 and both stay.
                if (numericVersion(platform::lastComponent(*version)) == newestNumbers) kept.insert(*version);
            }
        }
    }
    for (const auto& candidate : candidates) {
        const std::string canonical = resolved(candidate);
        for (const auto& process : processPaths) {
            // A process path may use the folder's listed spelling or its resolved one, so both are
            // tried.
            if (isAtOrInside(process, candidate) || isAtOrInside(process, canonical)) {
                kept.insert(candidate);
                break;
            }
        }
    }
    return kept;
}

}  // namespace sorvi::codingagents::AgentVersions
