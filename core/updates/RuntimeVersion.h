#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/updates/AgentToolsRelease.h"

namespace sorvi::updates {

struct SorviRuntimeVersion {
    std::string productVersion;
    std::optional<std::string> build;
    friend bool operator==(const SorviRuntimeVersion&, const SorviRuntimeVersion&) = default;
    // {"productVersion": …, "build": …}; "build" left out when absent.
    [[nodiscard]] std::string toJsonText() const;
};

struct SorviRuntimeMetadata {
    SorviRuntimeMetadata() = delete;
    // The release the running program belongs to: "manifest.json" beside the executable, then
    // one folder up ("productVersion", else "version"; "build"); else the bundle's
    // "CFBundleShortVersionString" (or "0") and "CFBundleVersion". The executable is
    // `executablePath` when given, else the first command-line argument. Never fails.
    [[nodiscard]] static SorviRuntimeVersion version(const BundleInfo& bundle,
                                                     const std::optional<std::string>& executablePath,
                                                     std::string_view firstArgument);
};

}  // namespace sorvi::updates
