#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan-model/AppLocalization.h"
#include "core/system-status/StatusText.h"
#include "core/system-report/SystemReport.h"
#include "platform/SysfsReader.h"

namespace sorvi::status {

// The battery's lasting facts, read once per process.
struct BatteryDetails {
    std::optional<std::string> health;
    std::optional<std::int64_t> cycleCount;
    std::optional<std::int64_t> capacity;  // maximum capacity, percent of design
    std::optional<double> temperature;     // degrees Celsius
    friend bool operator==(const BatteryDetails&, const BatteryDetails&) = default;
};

// The battery line of `pmset -g batt` ("-InternalBattery-0 (id=…)	85%; discharging; 3:10 remaining
// present: true"): percent, state and time; the three detail fields stay absent. Absent when no
// line holds "%".
[[nodiscard]] std::optional<SystemReport::Battery> parseBatterySnapshot(std::string_view text);

// Details from `system_profiler SPPowerDataType` or `ioreg -r -c AppleSmartBattery` output.
[[nodiscard]] BatteryDetails parseBatteryDetails(std::string_view text);

// Field by field: health, cycle count and capacity from `primary` when it has them, else
// `secondary`; the temperature from `secondary` first (the registry has it in hundredths).
[[nodiscard]] BatteryDetails mergeBatteryDetails(const BatteryDetails& profiler, const BatteryDetails& registry);

// The state text and then the time text that the power card shows for a battery
// ("使用电池" / "On battery", "剩余 3:10" / "3:10 left").
[[nodiscard]] std::vector<scan::LocalizedText> batteryStateDescription(const SystemReport::Battery& battery);

// What /sys/class/power_supply tells: the system battery in the same terms as the power
// management line (state "charging", "discharging", "charged", "AC attached"; time "h:mm"
// or "not charging") and its details. Batteries of attached devices (scope "Device", such as
// a mouse) are left out. Absent battery when there is none.
struct PowerSupplyReading {
    std::optional<SystemReport::Battery> battery;
    BatteryDetails details;
};
[[nodiscard]] PowerSupplyReading readPowerSupplies(const std::vector<platform::PowerSupplyEntry>& supplies);

}  // namespace sorvi::status
