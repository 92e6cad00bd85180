#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace sorvi::platform {
class HomeLayout;
}

namespace sorvi::cleanup {

// The patterns of the protection list file, in order, as read (trimmed, without duplicates).
struct CleanWhitelistState {
    std::vector<std::string> patterns;

    friend bool operator==(const CleanWhitelistState&, const CleanWhitelistState&) = default;
};

// The protection list file "~/.config/sorvi/whitelist" (one pattern per line, "#" comments),
// its legacy location "~/.config/quarn/whitelist", and the built-in default patterns. The home
// folder is always given by the caller. Stateless; thread-safe; no locks (one file per call).
class CleanWhitelistStore {
public:
    CleanWhitelistStore() = delete;

    // Larger files are refused as unreadable: the list is a short hand-edited text.
    static constexpr std::size_t maximumFileBytes = 1024 * 1024;

    static constexpr std::string_view headerLine1 = "# Sorvi Whitelist - Protected paths won't be deleted";
    static constexpr std::string_view headerLine2 = "# Add one path or pattern per line to keep it safe.";

    [[nodiscard]] static std::string configURL(std::string_view home);
    [[nodiscard]] static std::string legacyConfigURL(std::string_view home);

    // The current file when anything exists there (a link or folder included), else the legacy
    // file when anything exists there, else none.
    [[nodiscard]] static std::optional<std::string> activeConfigURL(std::string_view home);

    // The patterns of the active file; the defaults when there is no file or it holds no
    // pattern line. The file is opened without following a final link and without blocking,
    // must be a regular file of at most maximumFileBytes, and must be valid UTF-8; anything else
    // is an error (callers treat it as "unreadable", which blocks every removal).
    [[nodiscard]] static platform::Result<std::vector<std::string>> readPatterns(std::string_view home);
    [[nodiscard]] static platform::Result<CleanWhitelistState> load(std::string_view home);
    [[nodiscard]] static std::optional<std::vector<std::string>> currentPatterns(std::string_view home);

    // Writes the current location atomically (never the legacy one): the two header lines, an
    // empty line, then the trimmed, non-empty, de-duplicated patterns, one per line, ending in a
    // line feed. Creates "~/.config/sorvi" when missing.
    [[nodiscard]] static platform::Status save(const CleanWhitelistState& state, std::string_view home);

    // The text that save() writes for these patterns (after trimming and de-duplication).
    [[nodiscard]] static std::string savedText(const std::vector<std::string>& patterns);

    // The patterns in a file's text: lines split at every newline character, trimmed of white
    // space, empty and "#" lines dropped, duplicates dropped (first kept); the defaults when
    // nothing is left.
    [[nodiscard]] static std::vector<std::string> parse(std::string_view text);

    [[nodiscard]] static const std::vector<std::string>& defaultPatterns();

    // The patterns followed by their counterparts in the home layout: a pattern for a
    // home-relative location ("$HOME/Library/Caches/JetBrains*", "~/Movies", or an absolute path
    // below the layout's home) also protects the places where the layout keeps that data
    // ("$HOME/.cache/JetBrains*"), written with "$HOME/" when they lie in the home; a pattern
    // written for an XDG base folder at its default place ("$HOME/.cache/huggingface*") also
    // protects the same place below the layout's own folder of that kind ($XDG_CACHE_HOME).
    // Patterns are only ever added, so the list protects at least what it did; order is kept,
    // repeats dropped.
    [[nodiscard]] static std::vector<std::string> withLayoutCounterparts(const std::vector<std::string>& patterns,
                                                                         const platform::HomeLayout& layout);

    // How a pattern reads on this computer, for display only (the list keeps the pattern as
    // written): a home-relative pattern reads as the places the layout keeps that data in,
    // written "~/…" below the home ("$HOME/Library/Caches/JetBrains*" -> "~/.cache/JetBrains*",
    // "$HOME/.m2/repository/*" -> "~/.m2/repository/*"), or as nothing when the layout keeps no
    // such data (it names nothing here); any other pattern reads as written.
    [[nodiscard]] static std::vector<std::string> shownPlaces(const std::string& pattern,
                                                              const platform::HomeLayout& layout);
};

}  // namespace sorvi::cleanup
