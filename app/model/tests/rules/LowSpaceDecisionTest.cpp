/*
 * Feeds timed readings of free space to evaluateLowSpace and checks the banner, the notification
 * and the removal of a delivered one. The only memory between readings is in the settings store:
 * the time of the last alert and the space available then. A sequence therefore has to use one
 * store and go forward in time. The remaining tests cover the stored threshold, switching alerts
 * off and the texts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/model/rules/LowSpaceDecision.h"
#include "platform/testing/FakeSettingsStore.h"

namespace sorvi::appmodel {
namespace {

using namespace std::chrono_literals;
using platform::SettingValue;
using platform::testing::FakeSettingsStore;
using Clock = std::chrono::system_clock;

// Decimal gigabytes, the unit the texts show as well: 12'340'000'000 bytes reads "12.34 GB".
constexpr std::int64_t kGB = 1'000'000'000;
// A fixed start keeps the sequences independent of the real clock.
const Clock::time_point kStart = Clock::time_point(std::chrono::seconds(1'800'000'000));

// Below means space is still low but the alert was already given; NewAlert means this reading
// raises one.
enum class Banner { None, Below, NewAlert };

// `at` counts from kStart, not from the reading before. An empty `available` stands for a reading
// that gave no value.
struct Reading {
    std::chrono::minutes at;
    std::optional<std::int64_t> available;
    Banner banner;
    bool notified;
    bool removed = false;
};

// The kind is told from the English wording, so a new opening for the alert text must be followed
// here. In `run`, the separate newAlert flag has to agree with it.
Banner bannerKind(const LowSpaceDecision& d) {
    if (!d.banner) return Banner::None;
    return d.banner->en.starts_with("Only ") ? Banner::NewAlert : Banner::Below;
}

// Readings share the store, so what one of them records decides the next. The index in the
// messages tells which one failed.
void run(FakeSettingsStore& store, const std::vector<Reading>& readings, AppActivity activity = AppActivity::Inactive) {
    int index = 0;
    for (const Reading& r : readings) {
        const LowSpaceDecision d = evaluateLowSpace(store, r.available, kStart + r.at, activity);
        EXPECT_EQ(bannerKind(d), r.banner) << "reading " << index;
        EXPECT_EQ(d.postNotification, r.notified) << "reading " << index;
        EXPECT_EQ(d.newAlert, r.banner == Banner::NewAlert) << "reading " << index;
        EXPECT_EQ(d.removeDeliveredNotification, r.removed) << "reading " << index;
        ++index;
    }
}

// Threshold 20 GB. Readings every 15 minutes straddle it by a few megabytes: one notification
// for the whole sequence, and the settings file is written only for that alert.
TEST(LowSpaceDecisionTest, StraddlingReadingsNotifyOnce) {
    // The reading at 75 minutes is 0.9 GB above the threshold, which is still inside the recovery
    // margin. The alert record stays, and the dip at 90 minutes shows the plain banner instead of
    // alerting again.
    FakeSettingsStore store({{"lowSpaceAlertsEnabled", true}, {"lowSpaceThresholdBytes", 20 * kGB}});
    const std::int64_t t = 20 * kGB;
    run(store, {
                   {0min, t - 5'000'000, Banner::NewAlert, true},
                   {15min, t + 5'000'000, Banner::None, false},
                   {30min, t - 1'000'000, Banner::Below, false},
                   {45min, t + 9'000'000, Banner::None, false},
                   {60min, t, Banner::Below, false},  // equal counts as low
                   {75min, t + 900'000'000, Banner::None, false},
                   {90min, t - 2'000'000, Banner::Below, false},
               });
    // Seven readings, one write: those that neither alert nor recover leave the store alone.
    EXPECT_EQ(store.writeCount(), 1);
}

// The drop is measured from the last alerted amount, not the last reading: 8.5 GB is 1.5 GB below
// the alerted 10 GB. At 900 minutes there is more space than at the last alert, so only the 13
// hours passed since then can cause the repeat. Recovery at 22 GB clears the record, so 19 GB
// alerts one minute later. A missing reading shows nothing and removes nothing.
TEST(LowSpaceDecisionTest, RepeatRulesAndRecoveryBeyondTheMargin) {
    FakeSettingsStore store({{"lowSpaceAlertsEnabled", true}, {"lowSpaceThresholdBytes", 20 * kGB}});
    run(store, {
                   {0min, 10 * kGB, Banner::NewAlert, true},
                   {60min, 10 * kGB - kGB / 2, Banner::Below, false},           // 0.5 GB less: no repeat
                   {120min, 10 * kGB - kGB * 3 / 2, Banner::NewAlert, true},   // 1.5 GB less than alerted: repeat
                   {(120 + 13 * 60) * 1min, 12 * kGB, Banner::NewAlert, true}, // 13 hours later
                   {(121 + 13 * 60) * 1min, 22 * kGB, Banner::None, false, true},  // recovered by > margin
                   {(122 + 13 * 60) * 1min, 19 * kGB, Banner::NewAlert, true},     // alerts at once again
                   {(123 + 13 * 60) * 1min, std::nullopt, Banner::None, false},
               });
}

// With the application active the banner is enough and no notification is posted. The alert is
// recorded all the same, or the reading an hour later would count as new.
TEST(LowSpaceDecisionTest, ActiveApplicationRecordsTheAlertWithoutNotifying) {
    FakeSettingsStore store({{"lowSpaceAlertsEnabled", true}, {"lowSpaceThresholdBytes", 20 * kGB}});
    run(store, {{0min, 5 * kGB, Banner::NewAlert, false}, {60min, 5 * kGB, Banner::Below, false}},
        AppActivity::Active);
    EXPECT_GT(store.doubleValue("lowSpaceLastAlertAt").value_or(0), 0);
    EXPECT_EQ(store.int64Value("lowSpaceLastAlertAvailable"), 5 * kGB);
}

// 900 MB is above the stored 500 MB but below the 1 GB minimum, so the alert shows that the raised
// threshold is the one compared.
TEST(LowSpaceDecisionTest, SmallThresholdCountsAsOneGigabyteAndIsStoredRaised) {
    FakeSettingsStore store({{"lowSpaceAlertsEnabled", true}, {"lowSpaceThresholdBytes", std::int64_t{500'000'000}}});
    run(store, {{0min, 900'000'000, Banner::NewAlert, true}});
    EXPECT_EQ(store.int64Value("lowSpaceThresholdBytes"), kGB);
}

TEST(LowSpaceDecisionTest, AlertsOffShowNothingAndSwitchingOffForgetsTheRecord) {
    // An empty store has no switch key, and that counts as off.
    FakeSettingsStore off;
    run(off, {{0min, kGB, Banner::None, false}});
    EXPECT_EQ(off.writeCount(), 0);

    // No threshold is stored, so the built-in default applies, and 2 GB is below it.
    FakeSettingsStore store({{"lowSpaceAlertsEnabled", true}});
    run(store, {{0min, 2 * kGB, Banner::NewAlert, true}});
    ASSERT_TRUE(disableLowSpaceAlerts(store));
    EXPECT_EQ(store.boolValue("lowSpaceAlertsEnabled"), false);
    // Switching off writes zeros over the record instead of removing the keys. The time must
    // remain a double, as the type check below demands.
    EXPECT_EQ(store.doubleValue("lowSpaceLastAlertAt"), 0.0);
    EXPECT_EQ(store.int64Value("lowSpaceLastAlertAvailable"), 0);
    EXPECT_EQ(store.value("lowSpaceLastAlertAt")->type(), SettingValue::Type::Double) << "each key keeps its type";
}

// Whole sentences are compared, so a change of wording or of the two decimals shows up here.
TEST(LowSpaceDecisionTest, TextsCarryTheSize) {
    FakeSettingsStore store({{"lowSpaceAlertsEnabled", true}});
    const auto d = evaluateLowSpace(store, 12'340'000'000, kStart, AppActivity::Inactive);
    ASSERT_TRUE(d.banner);
    EXPECT_EQ(d.banner->en, "Only 12.34 GB available. Review Storage Analysis or Smart Clean first — Sorvi will not delete automatically.");
    EXPECT_EQ(lowSpaceNotificationBody(12'340'000'000).zh,
              "可用空间只剩 12.34 GB。打开 Sorvi 看看是什么占了空间，Sorvi 不会自动删除。");
}

}  // namespace
}  // namespace sorvi::appmodel
