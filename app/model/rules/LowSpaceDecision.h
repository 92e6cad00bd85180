#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/scan-model/AppLocalization.h"
#include "core/system-status/LowSpaceAlertPolicy.h"
#include "platform/Result.h"

namespace sorvi::platform {
class SettingsStore;
}

namespace sorvi::appmodel {

inline constexpr std::string_view kLowSpaceAlertsEnabledKey = "lowSpaceAlertsEnabled";
inline constexpr std::string_view kLowSpaceThresholdBytesKey = "lowSpaceThresholdBytes";
inline constexpr std::string_view kLowSpaceLastAlertAtKey = "lowSpaceLastAlertAt";
inline constexpr std::string_view kLowSpaceLastAlertAvailableKey = "lowSpaceLastAlertAvailable";
inline constexpr std::string_view kLowSpaceNotificationId = "sorvi.low-space";

// A remembered alert is forgotten only once a reading lies this far above the threshold, so
// readings that wander around the threshold never start a fresh alert each time they dip.
inline constexpr std::int64_t kLowSpaceClearMarginBytes = 1'000'000'000;

enum class AppActivity { Active, Inactive };

// The four stored settings seen as the alert rule (a threshold below 1 GB counts as 1 GB).
[[nodiscard]] status::LowSpaceAlertPolicy readLowSpacePolicy(const platform::SettingsStore& defaults);
// Writes back only the keys whose stored value differs, so a steady state writes nothing.
[[nodiscard]] platform::Status writeLowSpacePolicy(const status::LowSpaceAlertPolicy& policy,
                                                   platform::SettingsStore& defaults);

// What one reading asks of the model.
struct LowSpaceDecision {
    std::optional<scan::LocalizedText> banner;  // nothing: no banner
    bool newAlert = false;                      // the status line shows "Low Disk Space" + banner
    bool postNotification = false;              // a new alert while the application is inactive
    bool removeDeliveredNotification = false;   // the alert record was cleared
};

// The decision for one reading of the bytes available to the user on the home volume
// (nothing when it could not be read). Records a new alert or clears the old record in the
// store. With alerts off the banner goes and nothing is stored.
[[nodiscard]] LowSpaceDecision evaluateLowSpace(platform::SettingsStore& defaults,
                                                std::optional<std::int64_t> availableBytes,
                                                std::chrono::system_clock::time_point now, AppActivity activity);

// Switching alerts off: stores the switch, forgets the last alert.
[[nodiscard]] platform::Status disableLowSpaceAlerts(platform::SettingsStore& defaults);

// The notification's texts.
[[nodiscard]] scan::LocalizedText lowSpaceNotificationTitle();
[[nodiscard]] scan::LocalizedText lowSpaceNotificationBody(std::int64_t availableBytes);

}  // namespace sorvi::appmodel
