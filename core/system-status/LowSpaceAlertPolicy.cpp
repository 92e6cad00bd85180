/*
 * Decides from one free-space figure whether to alert, and moves the policy's settings and alert
 * memory to and from JSON. A caller asks shouldAlert and, once it has alerted, keeps the copy that
 * recordingAlert returns; otherwise the next low sample would alert again. Times are clock time
 * points in memory but seconds from 2001 in JSON, so the conversion helpers here sit between the
 * two. The policy methods change nothing in place, and a stored date is range-checked before it
 * becomes a time point.
 */
#include "core/system-status/LowSpaceAlertPolicy.h"

#include <cmath>
#include <limits>

#include "core/scan-model/VolumeCapacity.h"
#include "platform/Json.h"

namespace sorvi::status {
namespace {

// 2001-01-01 00:00:00 UTC in Unix seconds.
constexpr std::int64_t kReferenceDateUnixSeconds = 978307200;

}  // namespace

double secondsSinceReferenceDate(std::chrono::system_clock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count() - static_cast<double>(kReferenceDateUnixSeconds);
}

std::optional<std::chrono::system_clock::time_point> checkedFromReferenceDateSeconds(double seconds) {
    using Clock = std::chrono::system_clock;
    // Moves the zero point from 2001 to 1970: a stored 0 becomes Unix second 978307200.
    const double unixSeconds = seconds + static_cast<double>(kReferenceDateUnixSeconds);
    // The bounds are a little inside the clock's range so that the conversion cannot round past it.
    const double limit = std::chrono::duration<double>(Clock::duration::max()).count() * 0.999;
    // The test must come before the cast, because converting NaN or a too large double to integer
    // ticks is undefined. NaN passes both comparisons, so isfinite has to catch it.
    if (!std::isfinite(unixSeconds) || unixSeconds > limit || unixSeconds < -limit) return std::nullopt;
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(unixSeconds)));
}

std::chrono::system_clock::time_point fromReferenceDateSeconds(double seconds) {
    using Clock = std::chrono::system_clock;
    if (auto time = checkedFromReferenceDateSeconds(seconds)) return *time;
    // NaN is not above zero, so it lands at the earliest time point.
    return seconds > 0 ? Clock::time_point::max() : Clock::time_point::min();
}

double secondsBetween(std::chrono::system_clock::time_point earlier, std::chrono::system_clock::time_point later) {
    // Each side as a double first: the difference of two far-apart time points does not fit the clock's ticks.
    return std::chrono::duration<double>(later.time_since_epoch()).count() -
           std::chrono::duration<double>(earlier.time_since_epoch()).count();
}

LowSpaceAlertPolicy LowSpaceAlertPolicy::make(bool isEnabled, std::int64_t thresholdBytes,
                                              std::optional<TimePoint> lastAlertAt,
                                              std::optional<std::int64_t> lastAlertAvailableBytes) {
    // Raises a small threshold: 5 becomes 1,000,000,000, while 21,474,836,480 stays.
    return LowSpaceAlertPolicy{isEnabled, std::max(thresholdBytes, smallestThresholdBytes), lastAlertAt,
                               lastAlertAvailableBytes};
}

bool LowSpaceAlertPolicy::shouldAlert(std::int64_t availableBytes, TimePoint now) const {
    if (!isEnabled) return false;
    if (availableBytes > thresholdBytes) return false;
    if (!lastAlertAt) return true;
    // Negative when the clock was set back after the last alert; then only a further drop in free
    // space can repeat the alert.
    const double elapsed = secondsBetween(*lastAlertAt, now);
    if (elapsed >= minimumRepeatInterval) return true;
    if (!lastAlertAvailableBytes) return false;
    // availableBytes + drop < last, written so that it cannot overflow.
    if (availableBytes > std::numeric_limits<std::int64_t>::max() - earlyRepeatDropBytes) return false;
    // The drop must be more than the limit. After an alert at 15,000,000,000 free bytes,
    // 14,000,000,000 stays quiet and 13,999,999,999 alerts again.
    return availableBytes + earlyRepeatDropBytes < *lastAlertAvailableBytes;
}

LowSpaceAlertPolicy LowSpaceAlertPolicy::recordingAlert(std::int64_t availableBytes, TimePoint at) const {
    LowSpaceAlertPolicy copy = *this;
    // Time and free bytes are set together, since shouldAlert measures the drop from the same
    // alert that starts the 12 hours.
    copy.lastAlertAt = at;
    copy.lastAlertAvailableBytes = availableBytes;
    return copy;
}

LowSpaceAlertPolicy LowSpaceAlertPolicy::clearingAlertState() const {
    LowSpaceAlertPolicy copy = *this;
    // With no remembered alert, the next sample at or below the threshold alerts without waiting.
    copy.lastAlertAt.reset();
    copy.lastAlertAvailableBytes.reset();
    return copy;
}

platform::json::Json LowSpaceAlertPolicy::toJson() const {
    platform::json::Json object = platform::json::Json::object();
    object["isEnabled"] = isEnabled;
    object["thresholdBytes"] = thresholdBytes;
    if (lastAlertAt) object["lastAlertAt"] = secondsSinceReferenceDate(*lastAlertAt);
    if (lastAlertAvailableBytes) object["lastAlertAvailableBytes"] = *lastAlertAvailableBytes;
    return object;
}

platform::Result<LowSpaceAlertPolicy> LowSpaceAlertPolicy::fromJson(const platform::json::Json& object) {
    namespace json = platform::json;
    auto enabled = json::readBool(object, "isEnabled");
    if (!enabled) return enabled.error();
    auto threshold = json::readInt64(object, "thresholdBytes");
    if (!threshold) return threshold.error();
    auto at = json::readOptionalDouble(object, "lastAlertAt");
    if (!at) return at.error();
    std::optional<TimePoint> alertAt;
    if (*at) {
        alertAt = checkedFromReferenceDateSeconds(**at);
        // A date that is present but unusable fails the whole read; treating it as absent would
        // allow an immediate alert.
        if (!alertAt) return platform::Error::make("read JSON", "the date is out of range", "lastAlertAt");
    }
    auto available = json::readOptionalInt64(object, "lastAlertAvailableBytes");
    if (!available) return available.error();
    // Built directly, not through make, so a stored threshold under the minimum survives a round
    // trip.
    return LowSpaceAlertPolicy{*enabled, *threshold, alertAt, *available};
}

std::optional<LowSpaceThresholdOption> lowSpaceThresholdOption(std::int64_t rawValue) {
    for (LowSpaceThresholdOption option : allLowSpaceThresholdOptions) {
        // Exact match only: 10737418240 gives gb10, one byte more gives nothing.
        if (static_cast<std::int64_t>(option) == rawValue) return option;
    }
    return std::nullopt;
}

std::string thresholdLabelEN(LowSpaceThresholdOption option) {
    // Whole division by 2^30, exact for the listed options: 21474836480 gives "20 GB".
    return std::to_string(static_cast<std::int64_t>(option) / 1073741824) + " GB";
}

std::string thresholdLabelZH(LowSpaceThresholdOption option) { return thresholdLabelEN(option); }

std::optional<std::int64_t> HomeVolume::availableBytes(std::string_view home) {
    return scan::LocalSystemStatus::volumeCapacity(home).available;
}

std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> HomeVolume::capacity(std::string_view home) {
    // One reading supplies both figures, so they belong to the same moment.
    const auto reading = scan::LocalSystemStatus::volumeCapacity(home);
    return {reading.available, reading.total};
}

}  // namespace sorvi::status
