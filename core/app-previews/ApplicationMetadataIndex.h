#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvi::platform {
class ApplicationLastUseSource;
class PropertyListValue;
}  // namespace sorvi::platform

namespace sorvi::apppreviews {

// Name, identifier, version, last use and background-only flag of application bundles, keyed
// by the standardized bundle path. A plain value.
class ApplicationMetadataIndex {
public:
    struct Entry {
        std::string displayName;
        std::optional<std::string> bundleID;
        std::optional<std::string> version;
        std::optional<std::chrono::system_clock::time_point> lastOpened;
        bool isBackgroundOnly = false;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // What a bundle's Contents/Info.plist says.
    struct BundleInfo {
        std::optional<std::string> displayName;
        std::optional<std::string> bundleID;
        std::optional<std::string> version;
        bool isBackgroundOnly = false;

        friend bool operator==(const BundleInfo&, const BundleInfo&) = default;
    };

    // One entry per standardized path (a repeated path keeps its last entry). The desktop's
    // last-use dates are asked once for all paths. Blocking; never fails.
    [[nodiscard]] static ApplicationMetadataIndex build(const std::vector<std::string>& applicationPaths,
                                                        const platform::ApplicationLastUseSource& lastUse);

    // The entry stored under the standardized form of `applicationPath`.
    [[nodiscard]] const Entry* entry(std::string_view applicationPath) const;
    [[nodiscard]] const std::map<std::string, Entry>& entriesByPath() const noexcept { return m_entriesByPath; }

    // (path, entry) of one bundle: the Info.plist's facts, the file name without extension when
    // it names nothing, the last-use date under the path or else the bundle's access time.
    [[nodiscard]] static std::pair<std::string, Entry> makeEntry(
        std::string_view applicationPath,
        const std::map<std::string, std::chrono::system_clock::time_point>& lastUsedDates);

    // Display name from CFBundleDisplayName, CFBundleName, CFBundleExecutable (the first that
    // holds a string); CFBundleIdentifier; CFBundleShortVersionString else CFBundleVersion;
    // LSBackgroundOnly. An unreadable or malformed file gives an empty result.
    [[nodiscard]] static BundleInfo readBundleInfo(std::string_view bundlePath);

    // A boolean, a non-zero number, or one of the strings "1", "true", "yes" (any case).
    [[nodiscard]] static bool plistFlag(const platform::PropertyListValue* value);

private:
    std::map<std::string, Entry> m_entriesByPath;
};

}  // namespace sorvi::apppreviews
