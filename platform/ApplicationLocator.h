#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvi::platform {

// Finds installed applications by their bundle identifier, the way the designed system asks
// its application registry. Linux keeps no such registry of bundle identifiers, so the Linux
// form knows none: callers fall back to looking for the application by name.
class ApplicationLocator {
public:
    virtual ~ApplicationLocator() = default;
    // Paths of the applications registered under `bundleIdentifier`, most preferred first.
    [[nodiscard]] virtual std::vector<std::string> applicationPaths(std::string_view bundleIdentifier) const = 0;
};

class NoApplicationLocator final : public ApplicationLocator {
public:
    [[nodiscard]] std::vector<std::string> applicationPaths(std::string_view) const override { return {}; }
};

}  // namespace sorvi::platform
