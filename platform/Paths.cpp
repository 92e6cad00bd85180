/*
 * Works on path text through one canonical spelling: input is tested for that form first, and only
 * text that fails the test is rebuilt component by component. Containment, parent, last component
 * and appending all rest on that form, which lets them compare prefixes and cut at the last slash.
 * An empty string stands for an unusable path and is passed on from step to step, so callers check
 * for it once at the end. The user's base folders are resolved with the same functions, from an
 * environment lookup handed in by the caller.
 */
#include "platform/Paths.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace sorvi::platform {

namespace {

// Already in the form standardizePath gives: absolute, no empty, "." or ".." component, no
// trailing slash but for the root, no NUL. Lets standardizing and containment skip their
// allocations in the common case.
bool isStandardForm(std::string_view path) noexcept {
    if (path.empty() || path.front() != '/') return false;
    if (path.size() == 1) return true;
    if (path.back() == '/') return false;
    if (path.find('\0') != std::string_view::npos) return false;
    // Each component (after each "/") is neither empty, "." nor "..".
    std::size_t start = 1;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::size_t length = (slash == std::string_view::npos ? path.size() : slash) - start;
        // The zero length is tested first, which keeps path[start] in range. Only one or two dots
        // are refused: "..." has length 3 and is an ordinary name.
        if (length == 0 || (path[start] == '.' && (length == 1 || (length == 2 && path[start + 1] == '.')))) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

}  // namespace

std::string standardizePath(std::string_view path) {
    // A path already in the standard form is its own: no components to gather again.
    if (isStandardForm(path)) return std::string(path);
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return {};

    std::vector<std::string_view> parts;
    std::size_t position = 0;
    while (position < path.size()) {
        while (position < path.size() && path[position] == '/') ++position;
        // After the last component find gives npos, which min clamps to the path's size; trailing
        // slashes then yield an empty part and the loop ends.
        const std::size_t end = std::min(path.find('/', position), path.size());
        const std::string_view part = path.substr(position, end - position);
        position = end;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // With nothing left to remove the ".." is dropped, so "/../a" gives "/a".
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }

    if (parts.empty()) return "/";
    std::string result;
    // Each kept part had a slash before it in the input, so the result is never longer than the
    // input.
    result.reserve(path.size());
    for (const std::string_view part : parts) {
        result += '/';
        result += part;
    }
    return result;
}

namespace {

// Both arguments standardised and non-empty. Every absolute path lies within "/".
bool standardWithin(std::string_view path, std::string_view root, bool allowEqual) noexcept {
    if (path == root) return allowEqual;
    // The root needs its own case: it ends in the slash that the test below looks for after the
    // prefix, so "/a" would fail there.
    if (root == "/") return true;
    // The byte after the prefix must be a slash: for "/a/bc" and root "/a/b" it is "c", so the
    // answer is false. The size test comes first to keep that index in range.
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

bool within(std::string_view path, std::string_view root, bool allowEqual) {
    if (isStandardForm(path) && isStandardForm(root)) return standardWithin(path, root, allowEqual);
    const std::string standardPath = standardizePath(path);
    const std::string standardRoot = standardizePath(root);
    // Without this, two unusable paths would both be empty, compare equal and count as one within
    // the other.
    if (standardPath.empty() || standardRoot.empty()) return false;
    return standardWithin(standardPath, standardRoot, allowEqual);
}

}  // namespace

bool isWithin(std::string_view path, std::string_view root) { return within(path, root, true); }

bool isStrictlyWithin(std::string_view path, std::string_view root) { return within(path, root, false); }

bool isStandardPath(std::string_view path) noexcept { return isStandardForm(path); }

// Arguments not in the standard form give wrong answers: with root "/a/b/" the path "/a/b/c" is
// refused, as the byte after the prefix is "c".
bool isWithinStandard(std::string_view standardPath, std::string_view standardRoot) noexcept {
    return standardWithin(standardPath, standardRoot, true);
}

std::string_view lastPathComponent(std::string_view path) noexcept {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == "/") return path;
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string lastComponent(std::string_view path) {
    const std::string standard = standardizePath(path);
    // Covers both the empty result and the root, neither of which has a component to name.
    if (standard.size() <= 1) return {};
    return standard.substr(standard.rfind('/') + 1);
}

std::string parentPath(std::string_view path) {
    const std::string standard = standardizePath(path);
    if (standard.empty()) return {};
    const std::size_t slash = standard.rfind('/');
    // For "/a" the last slash is at 0 and the cut would give an empty string, which means an
    // invalid path, so the root is spelled out.
    return slash == 0 ? std::string("/") : standard.substr(0, slash);
}

std::string appendComponent(std::string_view base, std::string_view name) {
    // Checked before joining because the result is not standardised again; a single clean
    // component keeps it in the standard form.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return {};
    }
    std::string result = standardizePath(base);
    if (result.empty()) return {};
    if (result != "/") result += '/';
    result += name;
    return result;
}

bool isValidUtf8(std::string_view text) noexcept {
    // Plain char may be signed, and bytes from 0x80 up would then compare as negative.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        // These bounds apply to the second byte alone, the one whose range depends on the lead;
        // later bytes take the full 0x80 to 0xBF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // no overlong forms
            if (lead == 0xED) high = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;   // no overlong forms
            if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        } else {
            // Reached by continuation bytes in lead position, by 0xC0 and 0xC1, which could only
            // start overlong forms, and by 0xF5 and above.
            return false;
        }
        // A sequence cut off by the end of the text is refused before its bytes are read: E2 82
        // leaves 2 where 3 are needed.
        if (size - i < length) return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high) return false;
        for (std::size_t k = 2; k < length; ++k) {
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return false;
        }
        i += length;
    }
    return true;
}

Environment processEnvironment() {
    return [](std::string_view name) -> std::optional<std::string> {
        // The name is copied because a string_view need not end in the NUL that getenv expects.
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
}

std::string UserFolders::applicationData() const { return appendComponent(dataHome, "Sorvi"); }

std::string UserFolders::caches() const { return appendComponent(cacheHome, "Sorvi"); }

Result<UserFolders> UserFolders::fromEnvironment(const Environment& environment) {
    const std::optional<std::string> homeValue = environment("HOME");
    if (!homeValue) return Error::make("user folders", "HOME is not set");
    const std::string home = standardizePath(*homeValue);
    if (home.empty()) return Error::make("user folders", "HOME is not an absolute path", *homeValue);

    // An unset, empty or relative value is ignored: relative base directories are invalid.
    const auto pick = [&](std::string_view variable, std::string_view fallback) {
        if (const std::optional<std::string> value = environment(variable)) {
            std::string standard = standardizePath(*value);
            if (!standard.empty()) return standard;
        }
        // Joined as text since the fallback may hold a slash, which appendComponent refuses;
        // standardising also turns "//.cache" into "/.cache" when home is the root.
        return standardizePath(home + "/" + std::string(fallback));
    };

    UserFolders folders;
    folders.home = home;
    folders.dataHome = pick("XDG_DATA_HOME", ".local/share");
    folders.cacheHome = pick("XDG_CACHE_HOME", ".cache");
    folders.configHome = pick("XDG_CONFIG_HOME", ".config");
    folders.stateHome = pick("XDG_STATE_HOME", ".local/state");
    return folders;
}

}  // namespace sorvi::platform
