#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "platform/TextFields.h"

// How a zip archive is told to hold an application or an installer. The one rule of the
// worker's installer scan and of the in-process one, header only with no library behind it, so
// that both read it and list the same archives.
namespace sorvi::platform {

// How much of an archive's end is read: a zip lists every entry name in its central
// directory, at the end of the file.
inline constexpr std::size_t kInstallerArchiveTailBytes = 524'288;

// "*.app.zip", ASCII case ignored: an application archive by its name alone, never read.
[[nodiscard]] constexpr bool isApplicationArchiveName(std::string_view name) noexcept {
    constexpr std::string_view suffix = ".app.zip";
    return name.size() >= suffix.size() && equalsIgnoringAsciiCase(name.substr(name.size() - suffix.size()), suffix);
}

// Whether the end of an archive (at most its last kInstallerArchiveTailBytes bytes) names an
// application or installer inside it: ".app", ".pkg", ".dmg" or ".xip" anywhere, ASCII case
// ignored. Every name of the central directory that fits in the window is looked at, however
// many entries come before it.
[[nodiscard]] inline bool archiveTailNamesInstaller(std::string_view tail) noexcept {
    static constexpr std::array<std::string_view, 4> kKinds{"app", "pkg", "dmg", "xip"};
    // One pass from dot to dot: the central directory of a large archive fills the window.
    for (std::size_t dot = tail.find('.'); dot != std::string_view::npos; dot = tail.find('.', dot + 1)) {
        const std::string_view after = tail.substr(dot + 1, 3);
        if (after.size() < 3) return false;
        if (std::any_of(kKinds.begin(), kKinds.end(),
                        [&](std::string_view kind) { return equalsIgnoringAsciiCase(after, kind); })) {
            return true;
        }
    }
    return false;
}

}  // namespace sorvi::platform
