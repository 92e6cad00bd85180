#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sorvi::platform {

// A system-wide proxy setting as the desktop's network settings hold it.
struct SystemProxySetting {
    bool enabled = false;
    std::optional<std::string> type;  // "SOCKS", "HTTPS" or "HTTP"
    std::optional<std::string> host;
};

// Facts a desktop system may know but Linux has no general interface for: the number of
// graphics cores, the main display's refresh rate, and the proxy set through the system's
// settings. Every answer may be "unknown" (std::nullopt), which callers show as unknown,
// never as 0.
class DesktopFactsSource {
public:
    virtual ~DesktopFactsSource() = default;
    [[nodiscard]] virtual std::optional<std::int64_t> graphicsCoreCount() = 0;
    // Hz, possibly fractional (59.94).
    [[nodiscard]] virtual std::optional<double> mainDisplayRefreshRate() = 0;
    [[nodiscard]] virtual std::optional<SystemProxySetting> systemProxy() = 0;
};

// Answers "unknown" to every question: there is no portable Linux source for any of them
// (a compositor, a desktop environment's settings daemon or a GPU driver would each need
// their own reader).
class LinuxDesktopFactsSource final : public DesktopFactsSource {
public:
    [[nodiscard]] std::optional<std::int64_t> graphicsCoreCount() override { return std::nullopt; }
    [[nodiscard]] std::optional<double> mainDisplayRefreshRate() override { return std::nullopt; }
    [[nodiscard]] std::optional<SystemProxySetting> systemProxy() override { return std::nullopt; }
};

}  // namespace sorvi::platform
