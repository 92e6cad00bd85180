#include "core/cleanup/CleanupProtectionListStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include <unicode/utf8.h>

#include "core/cleanup/CleanupProtectionListMatcher.h"
#include "core/scan-model/UnicodeTrim.h"
#include "platform/AtomicFile.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "platform/SafeFs.h"

namespace sorvi::cleanup {

namespace {

// Line breaks: LF, VT, FF, CR, NEL and the line and paragraph separators. Bytes that are not
// valid UTF-8 never break a line.
bool isListLineBreak(UChar32 c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::vector<std::string_view> listLines(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::vector<std::string_view> lines;
    std::int32_t start = 0;
    std::int32_t position = 0;
    while (position < length) {
        const std::int32_t at = position;
        UChar32 c = 0;
        U8_NEXT(bytes, position, length, c);
        if (isListLineBreak(c)) {
            lines.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
            start = position;
        }
    }
    lines.push_back(text.substr(static_cast<std::size_t>(start)));
    return lines;
}

std::vector<std::string> uniqueTrimmed(const std::vector<std::string>& patterns, bool dropComments) {
    std::vector<std::string> result;
    std::set<std::string, std::less<>> seen;
    for (const std::string& pattern : patterns) {
        std::string trimmed = scan::trimUnicode(pattern);
        if (trimmed.empty() || (dropComments && trimmed.front() == '#')) continue;
        if (seen.insert(trimmed).second) result.push_back(std::move(trimmed));
    }
    return result;
}

bool somethingExists(const std::string& path) { return platform::SafeFs::statPath(path).ok(); }

// The home-relative part of a pattern written below the home ("$HOME/x", "~/x" or the home's
// own path followed by "/x"); none for any other pattern.
std::optional<std::string_view> homeRelativePart(std::string_view pattern, const std::string& home) {
    if (pattern.starts_with("$HOME/")) return pattern.substr(6);
    if (pattern.starts_with("~/")) return pattern.substr(2);
    if (home != "/" && pattern.starts_with(home + "/")) return pattern.substr(home.size() + 1);
    return std::nullopt;
}

// Whether a home-relative pattern names data that only macOS programs keep (Apple's own
// programs, the iCloud cache, a macOS-only application): the layout maps their folders
// literally, but nothing on this platform ever writes there.
bool namesMacOnlyData(std::string_view relative) {
    // JetBrains Toolbox names a folder by its Mac bundle identifier only on a Mac; here it keeps
    // its data below the JetBrains folders of the data and cache folders, which the JetBrains
    // entries protect.
    static constexpr std::string_view kPrefixes[] = {"com.apple.", "CloudKit", "com.nssurge.surge-mac",
                                                     "com.jetbrains.toolbox"};
    std::size_t start = 0;
    while (start <= relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        const std::string_view component = relative.substr(start, end - start);
        for (const std::string_view prefix : kPrefixes) {
            if (component.starts_with(prefix)) return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string CleanWhitelistStore::configURL(std::string_view home) {
    return CleanWhitelistMatcher::standardizedPath(home) + "/.config/sorvi/whitelist";
}

std::string CleanWhitelistStore::legacyConfigURL(std::string_view home) {
    return CleanWhitelistMatcher::standardizedPath(home) + "/.config/quarn/whitelist";
}

std::optional<std::string> CleanWhitelistStore::activeConfigURL(std::string_view home) {
    if (std::string current = configURL(home); somethingExists(current)) return current;
    if (std::string legacy = legacyConfigURL(home); somethingExists(legacy)) return legacy;
    return std::nullopt;
}

const std::vector<std::string>& CleanWhitelistStore::defaultPatterns() {
    static const std::vector<std::string> defaults = {
        "$HOME/Library/Caches/ms-playwright*",
        "$HOME/.cache/huggingface*",
        "$HOME/.m2/repository/*",
        "$HOME/.gradle/caches/*",
        "$HOME/.gradle/daemon/*",
        "$HOME/.ollama/models/*",
        "$HOME/Library/Caches/com.nssurge.surge-mac/*",
        "$HOME/Library/Application Support/com.nssurge.surge-mac/*",
        "$HOME/Library/Caches/org.R-project.R/R/renv/*",
        "$HOME/Library/Caches/pypoetry/virtualenvs*",
        "$HOME/Library/Caches/JetBrains*",
        "$HOME/Library/Caches/com.jetbrains.toolbox*",
        "$HOME/Library/Caches/tealdeer/tldr-pages",
        "$HOME/Library/Application Support/JetBrains*",
        "$HOME/Library/Caches/com.apple.finder",
        "$HOME/Library/Mobile Documents*",
        "$HOME/Library/Caches/com.apple.FontRegistry*",
        "$HOME/Library/Caches/com.apple.spotlight*",
        "$HOME/Library/Caches/com.apple.Spotlight*",
        "$HOME/Library/Caches/CloudKit*",
        "FINDER_METADATA",
    };
    return defaults;
}

std::vector<std::string> CleanWhitelistStore::withLayoutCounterparts(const std::vector<std::string>& patterns,
                                                                    const platform::HomeLayout& layout) {
    const std::string& home = layout.home();
    std::vector<std::string> result;
    std::set<std::string> seen;
    const auto add = [&](std::string pattern) {
        if (seen.insert(pattern).second) result.push_back(std::move(pattern));
    };
    for (const std::string& pattern : patterns) add(pattern);
    if (home.empty()) return result;
    for (const std::string& pattern : patterns) {
        const auto part = homeRelativePart(pattern, home);
        if (!part) continue;
        const std::string_view relative = *part;
        const std::string asWritten = platform::standardizePath(home + "/" + std::string(relative));
        std::vector<std::string> places = layout.locate(relative);
        if (std::optional<std::string> place = layout.baseFolderPlace(relative)) places.push_back(std::move(*place));
        for (const std::string& place : places) {
            if (place == asWritten) continue;  // the pattern itself already protects it
            if (platform::isStrictlyWithin(place, home)) {
                add("$HOME/" + place.substr(home == "/" ? 1 : home.size() + 1));
            } else {
                add(place);
            }
        }
    }
    return result;
}

std::vector<std::string> CleanWhitelistStore::shownPlaces(const std::string& pattern, const platform::HomeLayout& layout) {
    const std::string& home = layout.home();
    // A layout that keeps data where a Mac does (the fixture homes) shows macOS's own entries;
    // elsewhere they name nothing: Finder's metadata files are still protected where they
    // appear, but there is no place to show.
    const bool macLike = !home.empty() && layout.locate("Library/Caches") == platform::HomeLayout::macOS(home).locate("Library/Caches");
    if (pattern == "FINDER_METADATA" && !macLike) return {};
    const auto relative = home.empty() ? std::nullopt : homeRelativePart(pattern, home);
    if (!relative) return {pattern};
    if (!macLike && namesMacOnlyData(*relative)) return {};
    const std::vector<std::string> places = layout.locate(*relative);
    if (places.empty()) {
        // Something that is no location below the home at all ("$HOME/../x") is shown as written;
        // a location this platform keeps nothing at names nothing here.
        if (platform::HomeLayout::macOS(home).locate(*relative).empty()) return {pattern};
        return {};
    }
    std::vector<std::string> shown;
    for (const std::string& place : places) {
        if (place == home) {
            shown.emplace_back("~");
        } else if (platform::isStrictlyWithin(place, home)) {
            shown.push_back("~/" + place.substr(home == "/" ? 1 : home.size() + 1));
        } else {
            shown.push_back(place);
        }
    }
    return shown;
}

std::vector<std::string> CleanWhitelistStore::parse(std::string_view text) {
    std::vector<std::string> lines;
    for (const std::string_view line : listLines(text)) lines.emplace_back(line);
    std::vector<std::string> patterns = uniqueTrimmed(lines, true);
    if (patterns.empty()) return defaultPatterns();
    return patterns;
}

platform::Result<std::vector<std::string>> CleanWhitelistStore::readPatterns(std::string_view home) {
    const std::optional<std::string> active = activeConfigURL(home);
    if (!active) return defaultPatterns();
    // The list may be a link to a file kept elsewhere (dotfile managers do this); the target
    // must still be a small regular file, opened without blocking.
    auto text = platform::readFileLimited(*active, maximumFileBytes, platform::FinalLink::Follow);
    if (!text) return text.error();
    if (!platform::isValidUtf8(text.value())) {
        return platform::Error{EILSEQ, "read protection list", *active, "the file is not valid UTF-8 text"};
    }
    return parse(text.value());
}

platform::Result<CleanWhitelistState> CleanWhitelistStore::load(std::string_view home) {
    auto patterns = readPatterns(home);
    if (!patterns) return patterns.error();
    return CleanWhitelistState{std::move(patterns.value())};
}

std::optional<std::vector<std::string>> CleanWhitelistStore::currentPatterns(std::string_view home) {
    auto patterns = readPatterns(home);
    if (!patterns) return std::nullopt;
    return std::move(patterns.value());
}

std::string CleanWhitelistStore::savedText(const std::vector<std::string>& patterns) {
    std::string text;
    text += headerLine1;
    text += '\n';
    text += headerLine2;
    text += '\n';
    for (const std::string& pattern : uniqueTrimmed(patterns, false)) {
        text += '\n';
        text += pattern;
    }
    text += '\n';
    return text;
}

platform::Status CleanWhitelistStore::save(const CleanWhitelistState& state, std::string_view home) {
    const std::string path = configURL(home);
    const std::string folder = platform::parentPath(path);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return platform::Error::fromErrno(error.value(), "create folder", folder);
    return platform::writeFileAtomically(path, savedText(state.patterns), 0644);
}

}  // namespace sorvi::cleanup
