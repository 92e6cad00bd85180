#pragma once

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan-model/RawValue.h"

namespace sorvi::platform {
class HomeLayout;
}

namespace sorvi::previews {

// The names of running processes (executable names), compared exactly.
using RunningProcessNames = std::set<std::string, std::less<>>;

// Another maker's application whose caches Smart Clean knows by name. Locations are written
// relative to a Mac home folder ("Library/Caches/…"); the home layout says where each one
// lives on the running platform.
struct CleanupCacheTarget {
    // AI and editor tools have regenerable caches; running-sensitive applications' caches are
    // left alone while they run.
    enum class Kind { AiEditor, RunningApp };

    std::string id;
    std::string displayName;
    Kind kind = Kind::AiEditor;
    std::vector<std::string> processNames;
    std::vector<std::string> relativePaths;

    // The places of every relative path in the layout, in order (a path with no counterpart
    // adds none; no check that anything exists).
    [[nodiscard]] std::vector<std::string> urls(const platform::HomeLayout& layout) const;
    // True when a process name this application runs under in the layout is in the set;
    // never for an empty process list.
    [[nodiscard]] bool isRunning(const RunningProcessNames& running, const platform::HomeLayout& layout) const;

    friend bool operator==(const CleanupCacheTarget&, const CleanupCacheTarget&) = default;
};

// `home` + "/" + `relativePath`, without doubling a trailing slash of `home`.
[[nodiscard]] std::string appendRelativePath(std::string_view home, std::string_view relativePath);

// The fixed table of known caches. The lists are built once, thread-safely, and never change.
struct CleanupCacheCatalog {
    CleanupCacheCatalog() = delete;

    [[nodiscard]] static const std::vector<CleanupCacheTarget>& aiEditorTargets();
    [[nodiscard]] static const std::vector<CleanupCacheTarget>& runningAppTargets();
    // aiEditorTargets followed by runningAppTargets.
    [[nodiscard]] static const std::vector<CleanupCacheTarget>& allTargets();

    // The locations of every target of that kind, in catalogue order.
    [[nodiscard]] static std::vector<std::string> urls(const platform::HomeLayout& layout,
                                                       CleanupCacheTarget::Kind kind);
    // The locations of every target (both kinds) that is running, in catalogue order.
    [[nodiscard]] static std::vector<std::string> runningSensitiveURLs(const platform::HomeLayout& layout,
                                                                       const RunningProcessNames& running);

    // Whether a relative location is narrow enough to be cleaned as a cache: refuses a bare
    // tool folder (".claude", ".config" …), anything under ".cursor", ".local" or ".config",
    // any "User" component, and the three editor support folders themselves.
    [[nodiscard]] static bool isSafeRelativePath(std::string_view path);
};

}  // namespace sorvi::previews

template <>
struct sorvi::scan::RawValueTraits<sorvi::previews::CleanupCacheTarget::Kind> {
    static constexpr std::string_view typeName = "CleanupCacheTarget.Kind";
    static constexpr std::array<std::string_view, 2> names{"aiEditor", "runningApp"};
};
