#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/TextFields.h"
#include "platform/ZipCentralDirectory.h"

// How a zip archive is told to hold an application or an installer. The one rule of the
// worker's installer scan and of the in-process one, header only with no library behind it, so
// that both read it and list the same archives.
namespace sorvi::platform {

// How much of an archive's end is read: a zip lists every entry name in its central
// directory, at the end of the file (ZipCentralDirectory.h).
inline constexpr std::size_t kInstallerArchiveTailBytes = 524'288;

// "*.app.zip", ASCII case ignored: an application archive by its name alone, never read.
[[nodiscard]] constexpr bool isApplicationArchiveName(std::string_view name) noexcept {
    constexpr std::string_view suffix = ".app.zip";
    return name.size() >= suffix.size() && equalsIgnoringAsciiCase(name.substr(name.size() - suffix.size()), suffix);
}

// Whether an entry name of an archive is an application or installer: it ends with ".app",
// ".pkg", ".dmg" or ".xip", or holds a folder ending with ".app" or ".pkg" ("Tool.app/Contents/...",
// "Tool.app/"), ASCII case ignored. The name before the extension must not be empty: ".pkg" alone
// or "docs/.app" names no application.
[[nodiscard]] inline bool isInstallerEntryName(std::string_view name) noexcept {
    // Whether name[0, end) ends with a dot and a kind after a name of at least one byte.
    const auto endsWithKind = [name](std::size_t end, bool folderKindsOnly) {
        if (end < 5 || name[end - 5] == '/' || name[end - 4] != '.') return false;
        const char a = asciiLowercase(name[end - 3]);
        const char b = asciiLowercase(name[end - 2]);
        const char c = asciiLowercase(name[end - 1]);
        if ((a == 'a' && b == 'p' && c == 'p') || (a == 'p' && b == 'k' && c == 'g')) return true;
        return !folderKindsOnly && ((a == 'd' && b == 'm' && c == 'g') || (a == 'x' && b == 'i' && c == 'p'));
    };
    if (endsWithKind(name.size(), false)) return true;
    // This runs for every entry of a directory, so the slashes are found eight bytes at a time: a
    // byte equal to '/' becomes a zero byte of `x`, whose high bit the subtraction sets. A
    // borrow may also mark a byte above a true one; each mark is checked.
    std::size_t at = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101;
        constexpr std::uint64_t kHighBits = 0x8080808080808080;
        for (; at + 8 <= name.size(); at += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, name.data() + at, sizeof word);
            const std::uint64_t x = word ^ (kOnes * '/');
            for (std::uint64_t marks = (x - kOnes) & ~x & kHighBits; marks != 0; marks &= marks - 1) {
                const std::size_t slash = at + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
                if (name[slash] == '/' && endsWithKind(slash, true)) return true;
            }
        }
    }
    for (; at < name.size(); ++at) {
        if (name[at] == '/' && endsWithKind(at, true)) return true;
    }
    return false;
}

// Whether the zip archive whose last bytes are `tail` (at most kInstallerArchiveTailBytes) lists
// an application or installer among the entries of its central directory that lie in those
// bytes, however many come before it. The archive's contents never count, and neither do bytes
// that are no zip archive at all.
[[nodiscard]] inline bool archiveTailListsInstaller(std::string_view tail) {
    return anyZipEntryName(tail, isInstallerEntryName);
}

}  // namespace sorvi::platform
