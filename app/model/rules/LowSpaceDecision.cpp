/*
 * Decides what one reading of free space should show and keeps the memory of the last alert in the
 * settings store. evaluateLowSpace reads the stored policy, compares the reading with the
 * threshold, and writes the policy back when an alert is recorded or cleared. The store has no
 * empty value for the alert record, so zero stands for none on writing and is turned back into
 * nothing on reading. No state is held in memory between calls.
 */
#include "app/model/rules/LowSpaceDecision.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/scan-model/SizeText.h"
#include "platform/Settings.h"

namespace sorvi::appmodel {

using status::LowSpaceAlertPolicy;

namespace {

double secondsSince1970(std::chrono::system_clock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

// Zero, which writeLowSpacePolicy stores when there was no alert, comes back as nothing. The limit
// of 9.0e9 seconds is about 285 years, just inside what a nanosecond clock can hold, so the cast
// below cannot overflow.
std::optional<std::chrono::system_clock::time_point> from1970Seconds(double seconds) {
    // Beyond about ±292 years a time point cannot hold the value; such a record is ignored.
    if (!std::isfinite(seconds) || seconds <= 0 || seconds > 9.0e9) return std::nullopt;
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds)));
}

// Assigns straight into the dictionary being updated, and leaves an equal value untouched.
template <typename T>
void collectIfChanged(platform::SettingValue::Dictionary& values, std::string_view key, T value) {
    platform::SettingValue wanted(value);
    const auto found = values.find(key);
    if (found != values.end() && found->second == wanted) return;
    values.insert_or_assign(std::string(key), std::move(wanted));
}

std::string sizeText(std::int64_t bytes) { return scan::SizeText::bytes(bytes); }

}  // namespace

// A missing key falls back to alerts off, the default threshold and no remembered alert.
LowSpaceAlertPolicy readLowSpacePolicy(const platform::SettingsStore& defaults) {
    const bool enabled = defaults.boolValue(kLowSpaceAlertsEnabledKey).value_or(false);
    const std::int64_t threshold =
        defaults.int64Value(kLowSpaceThresholdBytesKey).value_or(LowSpaceAlertPolicy::defaultThresholdBytes);
    const double lastAt = defaults.doubleValue(kLowSpaceLastAlertAtKey).value_or(0);
    const std::int64_t lastAvailable = defaults.int64Value(kLowSpaceLastAlertAvailableKey).value_or(0);
    return LowSpaceAlertPolicy::make(enabled, threshold, from1970Seconds(lastAt),
                                     lastAvailable >= 1 ? std::optional<std::int64_t>(lastAvailable) : std::nullopt);
}

// Compares with a snapshot first and opens an update only when something differs.
platform::Status writeLowSpacePolicy(const LowSpaceAlertPolicy& policy, platform::SettingsStore& defaults) {
    const platform::SettingValue::Dictionary current = defaults.values();
    platform::SettingValue::Dictionary changes;
    const auto consider = [&](std::string_view key, const platform::SettingValue& wanted) {
        const auto found = current.find(key);
        // A missing key counts as different, so the first write stores all four keys, even those
        // at their defaults.
        if (found == current.end() || !(found->second == wanted)) changes.insert_or_assign(std::string(key), wanted);
    };
    consider(kLowSpaceAlertsEnabledKey, policy.isEnabled);
    consider(kLowSpaceThresholdBytesKey, policy.thresholdBytes);
    consider(kLowSpaceLastAlertAtKey, policy.lastAlertAt ? secondsSince1970(*policy.lastAlertAt) : 0.0);
    consider(kLowSpaceLastAlertAvailableKey, policy.lastAlertAvailableBytes.value_or(0));
    if (changes.empty()) return {};
    return defaults.update([&](platform::SettingValue::Dictionary& values) {
        // Each value is compared once more with the dictionary of the update, which may have moved
        // on since the snapshot was taken.
        for (auto& [key, value] : changes) collectIfChanged(values, key, value);
    });
}

LowSpaceDecision evaluateLowSpace(platform::SettingsStore& defaults, std::optional<std::int64_t> availableBytes,
                                  std::chrono::system_clock::time_point now, AppActivity activity) {
    LowSpaceDecision decision;
    // The empty decision has no banner, so an unreadable size also takes down a banner shown
    // before.
    if (!availableBytes) return decision;
    LowSpaceAlertPolicy policy = readLowSpacePolicy(defaults);
    if (!policy.isEnabled) return decision;
    const std::int64_t available = *availableBytes;

    // A reading equal to the threshold counts as low.
    if (available > policy.thresholdBytes) {
        // With a threshold of 10 GB, a reading of 10.5 GB removes the banner but keeps the record,
        // and so does exactly 11 GB; 11.2 GB clears the record.
        const bool wellAbove = available - policy.thresholdBytes > kLowSpaceClearMarginBytes;
        // Without a record there is no delivered notification to take back.
        const bool remembered = policy.lastAlertAt || policy.lastAlertAvailableBytes;
        if (wellAbove && remembered) {
            policy = policy.clearingAlertState();
            decision.removeDeliveredNotification = true;
        }
        // Writes only what differs: usually nothing, a threshold below the floor stored raised.
        // Unsaved, the same bookkeeping is done again at the next check.
        (void)writeLowSpacePolicy(policy, defaults);
        return decision;
    }

    const std::string size = sizeText(available);
    // Space is still low, but the remembered alert covers it: the banner stays up with the current
    // size, with no new alert and no write.
    if (!policy.shouldAlert(available, now)) {
        decision.banner = scan::LocalizedText{"可用空间 " + size + "，已低于提醒阈值。",
                                              "Available space " + size + " is below the alert threshold."};
        return decision;
    }
    // Unsaved, this alert is still shown; the same state may only be told again sooner.
    (void)writeLowSpacePolicy(policy.recordingAlert(available, now), defaults);
    decision.newAlert = true;
    // While the application is active the banner is enough.
    decision.postNotification = activity == AppActivity::Inactive;
    decision.banner = scan::LocalizedText{
        "可用空间只剩 " + size + "。建议先做空间分析或智能清理预览，Sorvi 不会自动删除。",
        "Only " + size + " available. Review Storage Analysis or Smart Clean first — Sorvi will not delete automatically."};
    return decision;
}

// Clears the record here because evaluateLowSpace returns before its bookkeeping once alerts are
// off; a record left behind would still count when alerts are switched on again.
platform::Status disableLowSpaceAlerts(platform::SettingsStore& defaults) {
    LowSpaceAlertPolicy policy = readLowSpacePolicy(defaults).clearingAlertState();
    policy.isEnabled = false;
    return writeLowSpacePolicy(policy, defaults);
}

scan::LocalizedText lowSpaceNotificationTitle() { return {"磁盘空间偏低", "Low Disk Space"}; }

scan::LocalizedText lowSpaceNotificationBody(std::int64_t availableBytes) {
    const std::string size = sizeText(availableBytes);
    return {"可用空间只剩 " + size + "。打开 Sorvi 看看是什么占了空间，Sorvi 不会自动删除。",
            "Only " + size + " available. Open Sorvi to see what is using space; nothing is deleted automatically."};
}

}  // namespace sorvi::appmodel
