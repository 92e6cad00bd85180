#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace sorvi::platform {

// The desktop's record of when applications were last used, looked up by bundle path.
// Implementations are stateless and thread-safe.
class ApplicationLastUseSource {
public:
    virtual ~ApplicationLastUseSource() = default;

    // Dates for the given standardized paths; a path the desktop knows nothing about is left
    // out. Synchronous.
    [[nodiscard]] virtual std::map<std::string, std::chrono::system_clock::time_point> lastUsedDates(
        const std::vector<std::string>& standardizedPaths) const = 0;
};

// Linux desktops keep no per-bundle usage record that this lookup could read: it knows no
// dates, and callers fall back to the bundle's access time.
class NoApplicationLastUse final : public ApplicationLastUseSource {
public:
    [[nodiscard]] std::map<std::string, std::chrono::system_clock::time_point> lastUsedDates(
        const std::vector<std::string>&) const override {
        return {};
    }
};

}  // namespace sorvi::platform
