/*
 * Checks how status JSON becomes a SystemReport and which rules the report type applies by itself.
 * Inputs that must be accepted go through parsed(), while those that must be refused call
 * parseStatus directly. "network" and the battery members are lenient and fall back when their
 * shape is wrong; the other wrong kinds tried here refuse the whole report. The last tests build
 * reports without JSON, to pin derived lists, identities and equality.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/worker-client/SystemReportParser.h"

namespace sorvi::workerclient {
namespace {

using status::SystemReport;

// Records a failure without stopping, since gtest's fatal assertions cannot be used in a function
// that returns a value. After a refusal the caller goes on with an empty report, so its own
// expectations are likely to fail as well.
SystemReport parsed(std::string_view text) {
    auto result = SystemReportParser::parseStatus(text);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().describe());
    return result.ok() ? result.value() : SystemReport{};
}

TEST(SystemReportParserTest, EmptyObjectGivesAbsentFieldsAndEmptyLists) {
    const SystemReport r = parsed("{}");
    EXPECT_EQ(r, SystemReport{});
    EXPECT_FALSE(r.host || r.cpu || r.disks || r.network || r.thermal);
    EXPECT_TRUE(r.gpu.empty());
    EXPECT_TRUE(r.batteries.empty());
    EXPECT_TRUE(r.topProcesses.empty());
    EXPECT_FALSE(r.battery().has_value());
}

TEST(SystemReportParserTest, ReadsEveryKindOfFieldWithExactKeys) {
    // Keys match by exact case, so "Host" is an unknown member and does not replace "host". An
    // integer field takes 3600.0 because the value is whole, lists of doubles take plain integers,
    // and a null "gpu" reads as an empty list.
    const SystemReport r = parsed(R"({
        "host": "box", "health_score": 87, "uptime_seconds": 3600.0, "procs": 412,
        "hardware": {"cpu_model": "x", "total_ram": "16 GB"},
        "cpu": {"usage": 12.5, "per_core": [1, 2.5], "load1": 0.5, "core_count": 8, "load_average": []},
        "gpu": null, "top_processes": [{"pid": 7, "name": "init", "cpu": 1.5}],
        "disks": [{"mount": "/", "total": 100, "external": false}],
        "memory": {"total": 1024, "pressure": "normal"},
        "disk_io_history": {"read_history": [1, 2]},
        "Host": "ignored", "unknown": {"deep": [1]},
        "thermal": {"fan_speed": 1200, "cpu_temp": 55.5}
    })");
    EXPECT_EQ(r.host, "box");
    EXPECT_EQ(r.healthScore, 87);
    EXPECT_EQ(r.uptimeSeconds, 3600);
    ASSERT_TRUE(r.hardware);
    EXPECT_EQ(r.hardware->totalRAM, "16 GB");
    ASSERT_TRUE(r.cpu);
    EXPECT_EQ(r.cpu->perCore, (std::vector<double>{1, 2.5}));
    // The list given in the JSON wins even when it is empty: load1 is 0.5 here, yet no average is
    // derived from it.
    EXPECT_EQ(r.cpu->loadAverage, std::vector<double>{});
    EXPECT_TRUE(r.gpu.empty());
    ASSERT_EQ(r.topProcesses.size(), 1u);
    EXPECT_EQ(r.topProcesses[0].id(), 7);
    ASSERT_TRUE(r.disks);
    EXPECT_EQ((*r.disks)[0].id(), "/");
    EXPECT_EQ(r.memory->pressure, "normal");
    EXPECT_EQ(r.diskIOHistory->readHistory, (std::vector<double>{1, 2}));
    EXPECT_EQ(r.thermal->fanSpeed, 1200);
}

TEST(SystemReportParserTest, NetworkFallsBackToOneObjectAndNeverFails) {
    struct Case {
        const char* json;
        std::optional<std::size_t> count;
    };
    // A count of nullopt means the field ends up absent. A lone object is wrapped into a list of
    // one, and one bad element, such as the numeric name, discards the whole array instead of
    // being skipped.
    const Case cases[] = {
        {R"({"network": [{"name": "eth0"}, {"name": "wlan0"}]})", 2},
        {R"({"network": {"name": "eth0", "rx_rate_mbs": 1.5}})", 1},
        {R"({"network": "eth0"})", std::nullopt},
        {R"({"network": [{"name": 5}]})", std::nullopt},
        {R"({"network": null})", std::nullopt},
    };
    for (const auto& c : cases) {
        // parsed() itself expects success, so each case also shows that a malformed "network" does
        // not refuse the report.
        const SystemReport r = parsed(c.json);
        ASSERT_EQ(r.network.has_value(), c.count.has_value()) << c.json;
        if (c.count) {
            EXPECT_EQ(r.network->size(), *c.count) << c.json;
        }
    }
}

TEST(SystemReportParserTest, BatteriesFallBackToSingleBattery) {
    struct Case {
        const char* json;
        std::vector<double> percents;
    };
    // An empty "batteries" list is a valid answer and blocks the fallback, whereas a list that
    // cannot be decoded gives way to "battery": the percent "50" is a string, so the result is 80.
    // When both are unusable the list is simply empty.
    const Case cases[] = {
        {R"({"battery": {"percent": 80}})", {80}},
        {R"({"batteries": [], "battery": {"percent": 80}})", {}},
        {R"({"batteries": [{"percent": "50"}], "battery": {"percent": 80}})", {80}},
        {R"({"batteries": [{"percent": 10}, {"percent": 20}], "battery": {"percent": 80}})", {10, 20}},
        {R"({"batteries": "x", "battery": 3})", {}},
    };
    for (const auto& c : cases) {
        const SystemReport r = parsed(c.json);
        ASSERT_EQ(r.batteries.size(), c.percents.size()) << c.json;
        for (std::size_t i = 0; i < c.percents.size(); ++i) {
            EXPECT_EQ(r.batteries[i].percent, c.percents[i]) << c.json;
        }
        EXPECT_EQ(r.battery().has_value(), !c.percents.empty());
        if (!c.percents.empty()) {
            // battery() is derived from the list: it is the first element.
            EXPECT_EQ(r.battery(), r.batteries.front());
        }
    }
}

TEST(SystemReportParserTest, WrongKindsFailTheWholeReport) {
    // A fault deep inside, such as the string in cpu.usage, refuses everything. "procs" rejects
    // 1.5 because it is not whole, and 9223372036854775808 because it is 2^63, one more than a
    // signed 64-bit integer holds.
    const char* failing[] = {
        "",
        "[]",
        "{",
        R"({"cpu": {"usage": "12"}})",
        R"({"procs": 1.5})",
        R"({"procs": 9223372036854775808})",
        R"({"host": 5})",
        R"({"trash_approx": 1})",
        R"({"gpu": {}})",
        R"({"top_processes": [{"pid": "7"}]})",
        R"({"cpu": 5})",
        R"({"disks": [1]})",
    };
    for (const char* text : failing) {
        EXPECT_FALSE(SystemReportParser::parseStatus(text).ok()) << text;
    }
    // The other end of the range, -2^63, still fits and must be read exactly.
    EXPECT_EQ(parsed(R"({"procs": -9223372036854775808})").procs, std::numeric_limits<std::int64_t>::min());
}

TEST(SystemReportTest, ConstructorRulesForBatteryAndLoadAverage) {
    const SystemReport::Battery a{.percent = 10.0};
    const SystemReport::Battery b{.percent = 20.0};
    // A given list takes precedence over the single battery, which fills in when no list is
    // passed.
    EXPECT_EQ(SystemReport::make({.batteries = {a}}, b).batteries, std::vector<SystemReport::Battery>{a});
    EXPECT_EQ(SystemReport::make({}, b).batteries, std::vector<SystemReport::Battery>{b});
    EXPECT_TRUE(SystemReport::make({}, std::nullopt).batteries.empty());

    // Loads that are set are collected in order and missing ones leave no gap: load1 and load15
    // alone give two elements, not three with a zero between them.
    EXPECT_EQ(SystemReport::CPU::make({.load1 = 1.5, .load15 = 0.5}).loadAverage, (std::vector<double>{1.5, 0.5}));
    EXPECT_EQ(SystemReport::CPU::make({}).loadAverage, std::vector<double>{});
    // An explicitly empty list differs from an absent one: it is kept, and load1 is not used to
    // fill it.
    EXPECT_EQ(SystemReport::CPU::make({.load1 = 1.0, .loadAverage = std::vector<double>{}}).loadAverage,
              std::vector<double>{});
}

TEST(SystemReportTest, IdentitiesFollowTheirFallbacks) {
    EXPECT_EQ((SystemReport::Disk{.name = "n", .device = "d"}.id()), "d");
    EXPECT_EQ((SystemReport::Disk{.name = "n"}.id()), "n");
    // With nothing to identify it by, a disk gets a new 36-character identifier on each call, with
    // no lowercase hex letters. Such an id cannot serve as a lasting key: two calls on the same
    // object differ.
    const SystemReport::Disk anonymous{};
    const std::string first = anonymous.id();
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(first.find_first_of("abcdef"), std::string::npos);
    EXPECT_NE(first, anonymous.id());

    EXPECT_EQ(SystemReport::ProcessInfo{}.id(), 0);
    // Without a pid the name takes over. The test asks that repeated calls agree, and leaves the
    // number itself open.
    const SystemReport::ProcessInfo named{.name = "sh"};
    EXPECT_EQ(named.id(), named.id());
}

TEST(SystemReportTest, EqualityUsesCanonicalTextAndNaNNeverEquals) {
    // The same visible word in two spellings: U+00E9 as one character (bytes C3 A9), and a plain
    // "e" followed by the combining accent U+0301 (bytes CC 81). A byte comparison would call them
    // different.
    const SystemReport composed{.host = "caf\xC3\xA9"};
    const SystemReport decomposed{.host = "cafe\xCC\x81"};
    EXPECT_EQ(composed, decomposed);
    EXPECT_NE(composed, (SystemReport{.host = "cafe"}));
    EXPECT_NE(composed, SystemReport{});

    // A NaN inside makes a report unequal even to itself, so comparing it with an unchanged copy
    // reports a difference.
    const SystemReport withNaN{.cpu = SystemReport::CPU{.usage = std::nan("")}};
    EXPECT_NE(withNaN, withNaN);
    // The derived battery takes no part, the stored list does.
    EXPECT_NE((SystemReport{.batteries = {SystemReport::Battery{}}}), SystemReport{});
}

}  // namespace
}  // namespace sorvi::workerclient
