/*
 * Tests the reading of battery state from three kinds of recorded text: pmset lines, profiler or
 * registry details, and Linux power supply files. The parsers fill the same battery and detail
 * types whichever source was read, so one function can describe the state in both languages. Parts
 * that are absent stay empty, and text without a battery gives no snapshot at all.
 */
#include "core/system-status/PowerSampling.h"

#include <gtest/gtest.h>

namespace sorvi::status {
namespace {

TEST(BatterySnapshotTest, ParsesRecordedPmsetLines) {
    auto discharging = parseBatterySnapshot(
        "Now drawing from 'Battery Power'\n -InternalBattery-0 (id=4653155)\t85%; discharging; 3:10 remaining present: true\n");
    ASSERT_TRUE(discharging);
    EXPECT_EQ(discharging->percent, 85.0);
    EXPECT_EQ(discharging->status, "discharging");
    EXPECT_EQ(discharging->charging, false);
    EXPECT_EQ(discharging->timeLeft, "3:10");
    EXPECT_FALSE(discharging->health.has_value());
    // The description puts the state first and the time after it; on battery the time reads as
    // what is left, while for a charging one it reads as the time until full.
    EXPECT_EQ(batteryStateDescription(*discharging),
              (std::vector<scan::LocalizedText>{{"使用电池", "On battery"}, {"剩余 3:10", "3:10 left"}}));

    auto full = parseBatterySnapshot(" -InternalBattery-0 (id=1)\t100%; charged; 0:00 remaining present: true");
    EXPECT_EQ(full->charging, true);
    // A charged battery shows no time, as "0:00" would say nothing useful.
    EXPECT_EQ(batteryStateDescription(*full), (std::vector<scan::LocalizedText>{{"已充满", "Charged"}}));

    auto plugged = parseBatterySnapshot(" -InternalBattery-0 (id=1)\t80%; AC Attached; not charging present: true");
    // "not charging" contains the word "charging", so a simple search for that word would give the
    // wrong answer here.
    EXPECT_EQ(plugged->charging, false);
    EXPECT_EQ(batteryStateDescription(*plugged),
              (std::vector<scan::LocalizedText>{{"已接电源", "Plugged in"}, {"未在充电", "Not charging"}}));

    auto finishing = parseBatterySnapshot(" -InternalBattery-0\t98.5%; finishing charge; 0:12 remaining present: true");
    EXPECT_EQ(finishing->percent, 98.5);
    EXPECT_EQ(batteryStateDescription(*finishing),
              (std::vector<scan::LocalizedText>{{"即将充满", "Finishing charge"}, {"还需 0:12 充满", "0:12 until full"}}));

    auto estimating = parseBatterySnapshot(" -InternalBattery-0\t60%; charging; (no estimate) present: true");
    // The text in brackets is kept as the time left, but the description omits it because it is
    // not a time. Without brackets it is not taken as a time at all.
    EXPECT_EQ(estimating->timeLeft, "(no estimate)");
    EXPECT_EQ(batteryStateDescription(*estimating), (std::vector<scan::LocalizedText>{{"充电中", "Charging"}}));
    EXPECT_FALSE(parseBatterySnapshot(" -InternalBattery-0\t60%; charging; no estimate")->timeLeft.has_value());

    auto odd = parseBatterySnapshot(" -InternalBattery-0\t50%; Warming Up; 1:00 remaining");
    EXPECT_EQ(odd->charging, false);
    // An unfamiliar state is shown as it was written, in both languages, and does not count as
    // charging.
    EXPECT_EQ(batteryStateDescription(*odd).front(), (scan::LocalizedText{"Warming Up", "Warming Up"}));

    auto bare = parseBatterySnapshot("Battery 42%");
    EXPECT_EQ(bare->percent, 42.0);
    // A line with a percentage and no semicolons is enough for a snapshot; its other fields are
    // then unknown, not false or empty texts.
    EXPECT_FALSE(bare->status || bare->charging || bare->timeLeft);
    // Without a percentage there is no battery to report.
    EXPECT_FALSE(parseBatterySnapshot("Now drawing from 'AC Power'"));
}

TEST(BatteryDetailsTest, MergesProfilerAndRegistry) {
    constexpr const char* kProfiler =
        "Power:\n\n    Battery Information:\n\n      Health Information:\n          Condition: Normal  \n"
        "          Maximum Capacity: 87%\n";
    constexpr const char* kRegistry =
        "+-o AppleSmartBattery  <class AppleSmartBattery>\n    {\n      \"CycleCount\" = 312\n"
        "      \"Temperature\" = 3012\n    }\n";
    auto profiler = parseBatteryDetails(kProfiler);
    EXPECT_EQ(profiler.health, "Normal");
    EXPECT_EQ(profiler.capacity, 87);
    EXPECT_FALSE(profiler.cycleCount.has_value());
    auto registry = parseBatteryDetails(kRegistry);
    EXPECT_EQ(registry.cycleCount, 312);
    // The registry figure is in hundredths of a degree: 3012 is 30.12.
    EXPECT_DOUBLE_EQ(*registry.temperature, 30.12);
    auto merged = mergeBatteryDetails(profiler, registry);
    // Each source fills the fields the other lacks. The braces list condition, cycle count,
    // capacity and temperature in that order.
    EXPECT_EQ(merged, (BatteryDetails{"Normal", 312, 87, 30.12}));
}

TEST(PowerSupplyTest, ReadsRecordedSysfsUevents) {
    const std::vector<platform::PowerSupplyEntry> laptop{
        {"AC", "POWER_SUPPLY_NAME=AC\nPOWER_SUPPLY_TYPE=Mains\nPOWER_SUPPLY_ONLINE=0\n"},
        {"BAT0",
         "POWER_SUPPLY_NAME=BAT0\nPOWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_STATUS=Discharging\n"
         "POWER_SUPPLY_CYCLE_COUNT=148\nPOWER_SUPPLY_ENERGY_FULL_DESIGN=57000000\nPOWER_SUPPLY_ENERGY_FULL=51300000\n"
         "POWER_SUPPLY_ENERGY_NOW=30000000\nPOWER_SUPPLY_POWER_NOW=12000000\nPOWER_SUPPLY_CAPACITY=58\n"},
        {"hidpp_battery_0", "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_SCOPE=Device\nPOWER_SUPPLY_CAPACITY=5\n"}};
    auto reading = readPowerSupplies(laptop);
    ASSERT_TRUE(reading.battery);
    // The third entry is also a battery, but its scope is Device, meaning it powers a peripheral,
    // so its 5 percent must not replace the machine's 58.
    EXPECT_EQ(reading.battery->percent, 58.0);
    EXPECT_EQ(reading.battery->status, "discharging");
    EXPECT_EQ(reading.battery->charging, false);
    // The files count in millionths: 30000000 / 12000000 is 2.5 hours, written as 2:30.
    EXPECT_EQ(reading.battery->timeLeft, "2:30");  // 30 Wh at 12 W
    EXPECT_EQ(reading.details.cycleCount, 148);
    // Capacity here is the battery's wear, not its charge: 51300000 of the designed 57000000 are
    // 90 percent.
    EXPECT_EQ(reading.details.capacity, 90);
    EXPECT_FALSE(reading.details.temperature.has_value());

    const std::vector<platform::PowerSupplyEntry> plugged{
        {"ADP1", "POWER_SUPPLY_TYPE=Mains\nPOWER_SUPPLY_ONLINE=1\n"},
        {"BAT1",
         "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_STATUS=Not charging\nPOWER_SUPPLY_CAPACITY=80\n"
         "POWER_SUPPLY_CYCLE_COUNT=0\nPOWER_SUPPLY_CHARGE_FULL=4000000\nPOWER_SUPPLY_CHARGE_FULL_DESIGN=5000000\n"
         "POWER_SUPPLY_TEMP=312\n"}};
    auto ac = readPowerSupplies(plugged);
    ASSERT_TRUE(ac.battery);
    // "Not charging" while the mains supply is online is reported with this state, so the
    // description matches the one for a plugged-in pmset line.
    EXPECT_EQ(ac.battery->status, "AC attached");
    EXPECT_EQ(batteryStateDescription(*ac.battery),
              (std::vector<scan::LocalizedText>{{"已接电源", "Plugged in"}, {"未在充电", "Not charging"}}));
    EXPECT_FALSE(ac.details.cycleCount.has_value());  // 0 means "not reported"
    // This battery reports charge instead of energy, and the ratio works the same way: 4000000 /
    // 5000000 is 80 percent.
    EXPECT_EQ(ac.details.capacity, 80);
    // The temperature file counts in tenths of a degree, unlike the registry's hundredths, so 312
    // is 31.2.
    EXPECT_DOUBLE_EQ(*ac.details.temperature, 31.2);

    // A mains supply alone, as on a desktop computer, yields no battery.
    EXPECT_FALSE(readPowerSupplies({{"AC", "POWER_SUPPLY_TYPE=Mains\nPOWER_SUPPLY_ONLINE=1\n"}}).battery);
}

}  // namespace
}  // namespace sorvi::status
