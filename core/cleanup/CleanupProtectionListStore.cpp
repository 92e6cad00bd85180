#include "core/cleanup/CleanupProtectionListStore.h"

#include <cerrno>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/cleanup/CleanupProtectionListMatcher.h"
#include "platform/AtomicFile.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "platform/SafeFs.h"

namespace sorvi::cleanup {

namespace {

// One code point decoded from UTF-8; invalid bytes come back as themselves with length 1 and
// are never white space.
struct CodePoint {
    char32_t value;
    std::size_t length;
};

CodePoint decodeAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    char32_t value = lead;
    if (lead >= 0xC0 && lead < 0xE0) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
        value = lead & 0x07;
    } else {
        return {lead < 0x80 ? value : 0xFFFD, 1};
    }
    if (at + length > text.size()) return {0xFFFD, 1};
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
        value = (value << 6) | (next & 0x3F);
    }
    return {value, length};
}

bool isNewline(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// White space and newlines: the Unicode space separators, the line and paragraph separators,
// the C0 tab-to-return range and NEL.
bool isWhiteSpace(char32_t c) {
    return c == 0x09 || isNewline(c) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const CodePoint cp = decodeAt(text, begin);
        if (!isWhiteSpace(cp.value)) break;
        begin += cp.length;
    }
    std::size_t end = begin;
    std::size_t position = begin;
    while (position < text.size()) {
        const CodePoint cp = decodeAt(text, position);
        position += cp.length;
        if (!isWhiteSpace(cp.value)) end = position;
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        const CodePoint cp = decodeAt(text, position);
        if (isNewline(cp.value)) {
            lines.push_back(text.substr(start, position - start));
            start = position + cp.length;
        }
        position += cp.length;
    }
    lines.push_back(text.substr(start));
    return lines;
}

std::vector<std::string> uniqueTrimmed(const std::vector<std::string>& patterns, bool dropComments) {
    std::vector<std::string> result;
    std::set<std::string, std::less<>> seen;
    for (const std::string& pattern : patterns) {
        const std::string_view trimmed = trim(pattern);
        if (trimmed.empty() || (dropComments && trimmed.front() == '#')) continue;
        if (seen.insert(std::string(trimmed)).second) result.emplace_back(trimmed);
    }
    return result;
}

bool somethingExists(const std::string& path) { return platform::SafeFs::statPath(path).ok(); }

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
        std::string_view relative;
        if (pattern.starts_with("$HOME/")) {
            relative = std::string_view(pattern).substr(6);
        } else if (pattern.starts_with("~/")) {
            relative = std::string_view(pattern).substr(2);
        } else if (home != "/" && pattern.starts_with(home + "/")) {
            relative = std::string_view(pattern).substr(home.size() + 1);
        } else {
            continue;
        }
        const std::string asWritten = platform::standardizePath(home + "/" + std::string(relative));
        for (const std::string& place : layout.locate(relative)) {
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

std::vector<std::string> CleanWhitelistStore::parse(std::string_view text) {
    std::vector<std::string> lines;
    for (const std::string_view line : splitLines(text)) lines.emplace_back(line);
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
