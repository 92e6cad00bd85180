#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace sorvi::updates {

// The files the install step laid out for Sorvi in one installation prefix ("~/.local",
// "/opt/sorvi"), as named by the stamp file it writes last. A prefix is Sorvi's to update only
// through this list: the self-updater replaces exactly these files and never the folders they
// share with other programs.
//
// The stamp is text: the line "sorvi-installed-files 1", then one path per line relative to the
// prefix, in standard form ("bin/Sorvi", "libexec/sorvi-scanner-worker"). The stamp names
// itself. A plain value; reading it is the only file-system access.
struct InstallationStamp {
    static constexpr std::string_view relativePath = "share/sorvi/installed-files";
    static constexpr std::string_view header = "sorvi-installed-files 1";

    std::vector<std::string> files;  // relative to the prefix, sorted, no repeats

    // Fails (EINVAL, operation "stamp") on a wrong header, a line that is not a relative path in
    // standard form (empty, absolute, ".", ".." or an empty component, not UTF-8), or a list
    // that does not name the stamp itself.
    [[nodiscard]] static platform::Result<InstallationStamp> parse(std::string_view text);
    // The stamp of `prefix` (a regular file, read without following a link), parsed.
    [[nodiscard]] static platform::Result<InstallationStamp> read(const std::string& prefix);

    // True when `relative` may stand in a stamp (see parse).
    [[nodiscard]] static bool isStampPath(std::string_view relative);

    // The stamp's text for these files (the stamp's own path added), sorted.
    [[nodiscard]] static std::string text(std::vector<std::string> files);

    [[nodiscard]] bool contains(std::string_view relative) const;
};

}  // namespace sorvi::updates
