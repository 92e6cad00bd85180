/*
 * Reads battery facts from status text, hardware detail listings and Linux power supply fields,
 * and brings them into the same battery records. The readers use a shared set of status words,
 * such as "charging" and "AC attached", which isChargingState and batteryStateDescription compare
 * in lower case; a new word must be added there too. Values that are missing stay absent instead
 * of becoming zero. The functions keep no battery state between calls, so their results depend
 * only on their arguments.
 */
#include "core/system-status/PowerSampling.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <regex>

#include "core/scan-model/UnicodeTrim.h"
#include "platform/TextFields.h"

namespace sorvi::status {
namespace {

// `what` must not be empty: the loop ends only because each pass shortens the text.
void removeAll(std::string& text, std::string_view what) {
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos)) text.erase(pos, what.size());
}

// Finds the first match anywhere in the text. The pattern needs a capturing group, or the answer
// is empty.
std::optional<std::string> firstGroup(const std::string& subject, const char* pattern) {
    std::smatch match;
    if (!std::regex_search(subject, match, std::regex(pattern)) || match.size() < 2) return std::nullopt;
    return match[1].str();
}

bool isChargingState(const std::optional<std::string>& status) {
    if (!status) return false;
    const std::string s = platform::asciiLowercased(*status);
    // A full battery counts as charging here; "ac attached" and "discharging" do not.
    return s == "charging" || s == "charged" || s == "finishing charge";
}

std::string hoursMinutes(double hours) {
    // Rounds to whole minutes before splitting, so 1.999 hours becomes 120 minutes and "2:00", not
    // "1:60". Callers pass hours that are not negative.
    const auto minutes = static_cast<long long>(std::llround(hours * 60.0));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", minutes / 60, minutes % 60);
    return text;
}

}  // namespace

std::optional<SystemReport::Battery> parseBatterySnapshot(std::string_view text) {
    std::optional<std::string> line;
    for (std::string_view candidate : platform::splitNonEmpty(text, "\n")) {
        // Only the first line with a percent sign is used. For example "Battery 85%; discharging;
        // 3:15 remaining present: true" gives 85, "discharging" and "3:15".
        if (candidate.find('%') != std::string_view::npos) {
            line = std::string(candidate);
            break;
        }
    }
    if (!line) return std::nullopt;

    SystemReport::Battery battery;
    if (auto percent = firstGroup(*line, R"(([0-9]+(?:\.[0-9]+)?)%)")) battery.percent = parseDecimal(*percent);

    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t semicolon = line->find(';', start);
        // The text after the last semicolon is a piece as well, so a line without semicolons
        // yields one piece and no status or time.
        pieces.push_back(scan::trimUnicode(std::string_view(*line).substr(start, semicolon == std::string::npos ? std::string::npos
                                                                                                      : semicolon - start)));
        if (semicolon == std::string::npos) break;
        start = semicolon + 1;
    }
    if (pieces.size() >= 2) {
        std::string status = pieces[1];
        for (char& c : status) {
            // The phrases removed below begin with a space, so a tab before "present:" has to
            // become one first.
            if (c == '\t') c = ' ';
        }
        removeAll(status, " present: true");
        removeAll(status, " present: false");
        status = scan::trimUnicode(status);
        if (!status.empty()) battery.status = status;
    }
    if (pieces.size() >= 3) {
        std::string time = pieces[2];
        removeAll(time, " remaining");
        removeAll(time, " present: true");
        removeAll(time, " present: false");
        time = scan::trimUnicode(time);
        // Without an estimate the time stays absent, so nothing is shown for it.
        if (!time.empty() && time != "no estimate") battery.timeLeft = time;
    }
    // Left absent when the status is unknown, which keeps "unknown" apart from "not charging".
    if (battery.status) battery.charging = isChargingState(battery.status);
    return battery;
}

BatteryDetails parseBatteryDetails(std::string_view text) {
    const std::string subject(text);
    BatteryDetails details;
    auto cycles = firstGroup(subject, R"(Cycle Count:\s*([0-9]+))");
    // The second spelling is tried only when the first is not found.
    if (!cycles) cycles = firstGroup(subject, R"re("CycleCount"\s*=\s*([0-9]+))re");
    if (cycles) details.cycleCount = parseInteger(*cycles);
    if (auto capacity = firstGroup(subject, R"(Maximum Capacity:\s*([0-9]+)%)")) details.capacity = parseInteger(*capacity);
    if (auto health = firstGroup(subject, R"(Condition:\s*([^\n]+))")) details.health = scan::trimUnicode(*health);
    if (auto temperature = firstGroup(subject, R"re("Temperature"\s*=\s*([0-9]+))re")) {
        // The number is in hundredths: 3050 becomes 30.5.
        if (auto value = parseDecimal(*temperature)) details.temperature = *value / 100.0;
    }
    return details;
}

// Chooses field by field, so one source can fill the gaps of the other. The profiler is preferred
// except for temperature, where the registry comes first.
BatteryDetails mergeBatteryDetails(const BatteryDetails& profiler, const BatteryDetails& registry) {
    BatteryDetails merged;
    merged.health = profiler.health ? profiler.health : registry.health;
    merged.cycleCount = profiler.cycleCount ? profiler.cycleCount : registry.cycleCount;
    merged.capacity = profiler.capacity ? profiler.capacity : registry.capacity;
    merged.temperature = registry.temperature ? registry.temperature : profiler.temperature;
    return merged;
}

std::vector<scan::LocalizedText> batteryStateDescription(const SystemReport::Battery& battery) {
    std::vector<scan::LocalizedText> texts;
    constexpr auto spacesAndTabs = platform::AsciiSpace::SpacesAndTabs;
    // Lower case is for comparing only; an unlisted status is shown in its own spelling. The
    // charging flag is consulted only when the status is empty.
    const std::string s =
        battery.status ? platform::asciiLowercased(platform::trimmedAscii(*battery.status, spacesAndTabs)) : std::string();
    if (s == "charging") texts.push_back({"充电中", "Charging"});
    else if (s == "charged") texts.push_back({"已充满", "Charged"});
    else if (s == "discharging") texts.push_back({"使用电池", "On battery"});
    else if (s == "finishing charge") texts.push_back({"即将充满", "Finishing charge"});
    else if (s == "ac attached") texts.push_back({"已接电源", "Plugged in"});
    else if (!s.empty()) texts.push_back({*battery.status, *battery.status});
    else if (battery.charging == true) texts.push_back({"充电中", "Charging"});

    const std::string t =
        battery.timeLeft ? std::string(platform::trimmedAscii(*battery.timeLeft, spacesAndTabs)) : std::string();
    static const std::regex clock(R"(^\d+:\d{2}$)");
    if (platform::asciiLowercased(t) == "not charging") {
        // The time field can hold this phrase: readPowerSupplies pairs it with "AC attached",
        // which gives "Plugged in" followed by "Not charging".
        texts.push_back({"未在充电", "Not charging"});
    } else if (std::regex_match(t, clock)) {
        // A zero time says nothing useful, so only the state text is returned.
        if (t == "0:00") return texts;
        // The same clock text reads differently by state: "1:05" is "1:05 until full" when
        // charging, "1:05 left" when discharging, and plain "1:05" otherwise.
        if (s == "charging" || s == "finishing charge") texts.push_back({"还需 " + t + " 充满", t + " until full"});
        else if (s == "discharging") texts.push_back({"剩余 " + t, t + " left"});
        else texts.push_back({t, t});
    } else if (!t.empty() && platform::asciiLowercased(t).find("no estimate") == std::string::npos) {
        // Other wording is shown as it is in both languages. The search above looks inside the
        // text, so "(no estimate)" is left out too.
        texts.push_back({t, t});
    }
    return texts;
}

// Works in two steps: it first parses every supply to find one battery and learn whether outside
// power is on, then fills the reading from that battery. The order of the supplies therefore does
// not affect the mains result.
PowerSupplyReading readPowerSupplies(const std::vector<platform::PowerSupplyEntry>& supplies) {
    PowerSupplyReading reading;
    bool mainsOnline = false;
    std::optional<std::map<std::string, std::string>> batteryFields;
    for (const auto& supply : supplies) {
        std::map<std::string, std::string> fields;
        std::size_t pos = 0;
        const std::string& text = supply.uevent;
        while (pos < text.size()) {
            std::size_t end = text.find('\n', pos);
            // Lets the last line count even without a newline at its end.
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(pos, end - pos);
            const auto equals = line.find('=');
            constexpr std::string_view kPrefix = "POWER_SUPPLY_";
            if (equals != std::string::npos && line.compare(0, kPrefix.size(), kPrefix) == 0) {
                // Splits at the first equals sign, so a value may contain more of them.
                // POWER_SUPPLY_STATUS=Full is stored as STATUS with the value Full.
                fields[line.substr(kPrefix.size(), equals - kPrefix.size())] = line.substr(equals + 1);
            }
            pos = end + 1;
        }
        // A copy, because the fields may be moved away below. Looking up a missing key adds an
        // empty string, which matches none of the types.
        const std::string type = fields["TYPE"];
        // Scope "Device" marks the battery of a peripheral such as a mouse, which must not pass
        // for the computer's own. The first remaining battery is used and later ones are ignored.
        if (type == "Battery" && fields["SCOPE"] != "Device" && !batteryFields) {
            batteryFields = std::move(fields);
        } else if ((type == "Mains" || type == "USB" || type == "USB_C" || type == "USB_PD") && fields["ONLINE"] == "1") {
            mainsOnline = true;
        }
    }
    // Outside power alone gives no battery, so a desktop computer gets an empty reading.
    if (!batteryFields) return reading;
    auto& f = *batteryFields;
    auto number = [&f](const char* key) -> std::optional<double> {
        auto found = f.find(key);
        if (found == f.end()) return std::nullopt;
        return parseDecimal(found->second);
    };

    SystemReport::Battery battery;
    battery.percent = number("CAPACITY");
    const std::string state = f["STATUS"];
    // Drivers report either energy (µWh, with power in µW) or charge (µAh, with current in
    // µA); the two families are never mixed.
    const bool energy = number("ENERGY_NOW").has_value() || number("ENERGY_FULL").has_value();
    // The family is chosen once for all four values, so the divisions below never combine energy
    // with current.
    const auto energyNow = number(energy ? "ENERGY_NOW" : "CHARGE_NOW");
    const auto energyFull = number(energy ? "ENERGY_FULL" : "CHARGE_FULL");
    const auto designFull = number(energy ? "ENERGY_FULL_DESIGN" : "CHARGE_FULL_DESIGN");
    const auto drain = number(energy ? "POWER_NOW" : "CURRENT_NOW");
    // Used only when the driver gives no percentage itself: 45,000,000 of 50,000,000 gives 90.
    if (!battery.percent && energyNow && energyFull && *energyFull > 0) {
        battery.percent = std::round(*energyNow / *energyFull * 100.0);
    }
    if (state == "Charging") {
        battery.status = "charging";
        // A zero drain would divide by zero, and a level above full would give a negative time.
        // With 20,000,000 µWh to fill at 10,000,000 µW the result is 2 hours, "2:00".
        if (energyNow && energyFull && drain && *drain > 0 && *energyFull >= *energyNow) {
            battery.timeLeft = hoursMinutes((*energyFull - *energyNow) / *drain);
        }
    } else if (state == "Discharging") {
        battery.status = "discharging";
        if (energyNow && drain && *drain > 0) battery.timeLeft = hoursMinutes(*energyNow / *drain);
    } else if (state == "Full") {
        battery.status = "charged";
    } else if (state == "Not charging" || (mainsOnline && (state.empty() || state == "Unknown"))) {
        // Outside power matters only when the state is missing or "Unknown"; a reported "Not
        // charging" is enough by itself.
        battery.status = "AC attached";
        battery.timeLeft = "not charging";
    }
    if (battery.status) battery.charging = isChargingState(battery.status);
    // A battery with neither a percentage nor a status is treated as none, and its details stay
    // empty too.
    if (!battery.percent && !battery.status) return reading;

    BatteryDetails& details = reading.details;
    if (auto health = f.find("HEALTH"); health != f.end() && !health->second.empty() && health->second != "Unknown") {
        details.health = health->second;
    }
    // A count of 0 is taken as unknown.
    if (auto cycles = number("CYCLE_COUNT"); cycles && *cycles > 0) details.cycleCount = static_cast<std::int64_t>(*cycles);
    if (energyFull && designFull && *designFull > 0) {
        // Present full charge against the design value: 45,000,000 of 50,000,000 gives 90. It is
        // not limited to 100, so a battery that holds more than its design shows more.
        details.capacity = static_cast<std::int64_t>(std::llround(*energyFull / *designFull * 100.0));
    }
    // Here the number is in tenths of a degree: 305 becomes 30.5.
    if (auto temperature = number("TEMP")) details.temperature = *temperature / 10.0;
    // Health, cycles and capacity are repeated in the battery record; the temperature stays in the
    // details only.
    battery.health = details.health;
    battery.cycleCount = details.cycleCount;
    battery.capacity = details.capacity;
    reading.battery = battery;
    return reading;
}

}  // namespace sorvi::status
