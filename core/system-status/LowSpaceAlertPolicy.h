#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/JsonFwd.h"
#include "platform/Result.h"

namespace sorvi::status {

// Decides from one free-space sample of the home volume whether the user is to be alerted
// now. A plain value: the owner keeps the settings and the memory of the last alert and asks
// again at every sample; nothing here reads settings, keeps a timer or shows anything.
struct LowSpaceAlertPolicy {
    using TimePoint = std::chrono::system_clock::time_point;

    static constexpr std::int64_t defaultThresholdBytes = 21474836480;  // 20 × 2^30
    static constexpr double minimumRepeatInterval = 43200;              // 12 hours, seconds
    static constexpr std::int64_t smallestThresholdBytes = 1000000000;
    static constexpr std::int64_t earlyRepeatDropBytes = 1000000000;

    bool isEnabled = false;
    std::int64_t thresholdBytes = defaultThresholdBytes;
    std::optional<TimePoint> lastAlertAt;
    std::optional<std::int64_t> lastAlertAvailableBytes;

    // The threshold is raised to at least 1,000,000,000 bytes.
    [[nodiscard]] static LowSpaceAlertPolicy make(bool isEnabled, std::int64_t thresholdBytes,
                                                  std::optional<TimePoint> lastAlertAt = std::nullopt,
                                                  std::optional<std::int64_t> lastAlertAvailableBytes = std::nullopt);

    // True when alerts are on, the free bytes are at or below the threshold, and either no
    // alert is remembered, the last one is 12 hours old or more, or the free bytes fell by
    // more than 1,000,000,000 since it (a last alert dated after `now` counts as recent).
    [[nodiscard]] bool shouldAlert(std::int64_t availableBytes, TimePoint now) const;

    [[nodiscard]] LowSpaceAlertPolicy recordingAlert(std::int64_t availableBytes, TimePoint at) const;
    [[nodiscard]] LowSpaceAlertPolicy clearingAlertState() const;

    // {"isEnabled", "thresholdBytes", "lastAlertAt" (seconds since 2001-01-01 UTC), "lastAlertAvailableBytes"};
    // the two last keys only when present. Reading keeps the threshold as stored.
    [[nodiscard]] platform::json::Json toJson() const;
    [[nodiscard]] static platform::Result<LowSpaceAlertPolicy> fromJson(const platform::json::Json& object);

    friend bool operator==(const LowSpaceAlertPolicy&, const LowSpaceAlertPolicy&) = default;
};

// The thresholds the settings page offers.
enum class LowSpaceThresholdOption : std::int64_t {
    gb10 = 10737418240,
    gb20 = 21474836480,
    gb50 = 53687091200,
    gb100 = 107374182400,
};

inline constexpr std::array<LowSpaceThresholdOption, 4> allLowSpaceThresholdOptions{
    LowSpaceThresholdOption::gb10, LowSpaceThresholdOption::gb20, LowSpaceThresholdOption::gb50,
    LowSpaceThresholdOption::gb100};

[[nodiscard]] std::optional<LowSpaceThresholdOption> lowSpaceThresholdOption(std::int64_t rawValue);
// "10 GB" … "100 GB" (the Chinese label is the same text).
[[nodiscard]] std::string thresholdLabelEN(LowSpaceThresholdOption option);
[[nodiscard]] std::string thresholdLabelZH(LowSpaceThresholdOption option);

// The home volume's figures through the shared volume capacity reading.
struct HomeVolume {
    [[nodiscard]] static std::optional<std::int64_t> availableBytes(std::string_view home);
    // (available, total)
    [[nodiscard]] static std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> capacity(std::string_view home);
};

// Seconds since 2001-01-01 00:00:00 UTC, the reference date of the stored files.
[[nodiscard]] double secondsSinceReferenceDate(std::chrono::system_clock::time_point time);
// Out-of-range or non-finite numbers saturate at the ends of what a time point holds.
[[nodiscard]] std::chrono::system_clock::time_point fromReferenceDateSeconds(double seconds);
// For stored numbers: nothing when the number is not finite or lies beyond what a time point
// holds (about ±292 years around 1970), so a corrupt file is refused instead of wrapped.
[[nodiscard]] std::optional<std::chrono::system_clock::time_point> checkedFromReferenceDateSeconds(double seconds);
// `later` minus `earlier` in seconds; exact enough and free of overflow for any two time points.
[[nodiscard]] double secondsBetween(std::chrono::system_clock::time_point earlier,
                                    std::chrono::system_clock::time_point later);

}  // namespace sorvi::status
