/*
 * Builds reports by filling in omitted values and derives ids and the first battery on request,
 * each by trying candidates in a fixed order.
 */
#include "core/system-report/SystemReport.h"

#include <functional>
#include <utility>

#include "platform/Random.h"

namespace sorvi::status {

SystemReport::CPU SystemReport::CPU::make(CPU fields) {
    if (!fields.loadAverage.has_value()) {
        std::vector<double> loads;
        // Absent figures are skipped, not padded: load1 = 1.5, load5 absent and load15 = 0.9 give
        // {1.5, 0.9}, so a position in the list doesn't tell the period.
        for (const auto& load : {fields.load1, fields.load5, fields.load15}) {
            if (load.has_value()) {
                loads.push_back(*load);
            }
        }
        fields.loadAverage = std::move(loads);
    }
    return fields;
}

std::string SystemReport::Disk::id() const {
    if (mount) {
        return *mount;
    }
    if (device) {
        return *device;
    }
    if (name) {
        return *name;
    }
    return platform::makeUuid();
}

std::int64_t SystemReport::ProcessInfo::id() const {
    if (pid) {
        return *pid;
    }
    if (name) {
        // The cast to a signed type can make this id negative.
        return static_cast<std::int64_t>(std::hash<std::string>{}(*name));
    }
    return 0;
}

SystemReport SystemReport::make(SystemReport fields, std::optional<Battery> battery) {
    if (fields.batteries.empty() && battery.has_value()) {
        fields.batteries.push_back(std::move(*battery));
    }
    return fields;
}

std::optional<SystemReport::Battery> SystemReport::battery() const {
    if (batteries.empty()) {
        return std::nullopt;
    }
    return batteries.front();
}

}  // namespace sorvi::status
