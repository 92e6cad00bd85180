/*
 * Tests the rule that decides when a low disk space alert is shown, and how its state is kept. A
 * policy is a value: recording or clearing an alert returns a changed copy, which is then written
 * to JSON and read back. The decision needs the policy to be enabled and the free bytes to be at
 * or below the threshold; after an alert it also needs twelve hours to pass or a drop of more than
 * 10^9 bytes. Several cases sit exactly on a limit or at the ends of the integer and clock ranges,
 * where simple arithmetic would overflow.
 */
#include "core/system-status/LowSpaceAlertPolicy.h"

#include <gtest/gtest.h>

#include "platform/Json.h"
#include "platform/testing/TempDir.h"

namespace sorvi::status {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

TEST(LowSpaceAlertPolicyTest, DecidesWhenToAlert) {
    const Clock::time_point now = fromReferenceDateSeconds(800000000);
    const std::int64_t threshold = 53687091200;
    const auto fresh = LowSpaceAlertPolicy::make(true, threshold);
    // The threshold itself already alerts; one byte more does not.
    EXPECT_TRUE(fresh.shouldAlert(threshold, now));
    EXPECT_FALSE(fresh.shouldAlert(threshold + 1, now));
    EXPECT_FALSE(LowSpaceAlertPolicy::make(false, threshold).shouldAlert(0, now));

    struct Case {
        std::chrono::seconds ago;
        std::optional<std::int64_t> lastAvailable;
        std::int64_t available;
        bool alert;
    };
    // 43199 seconds are one second short of twelve hours, so the size of the drop decides there,
    // while 43200 seconds are enough on their own. A negative age puts the last alert after now.
    // All available figures lie below the threshold, so it does not decide any case.
    const Case cases[] = {
        {43199s, 50000000000, 49000000000, false},  // a drop of exactly 10^9: not more
        {43199s, 50000000000, 48999999999, true},
        {43200s, 1, 53000000000, true},             // 12 hours passed: whatever the bytes did
        {-3600s, 50000000000, 49500000000, false},  // remembered after now: recent
        {-3600s, 50000000000, 48000000000, true},
        {600s, std::nullopt, 0, false},             // time without bytes: no early repeat
    };
    for (const Case& c : cases) {
        const auto policy = LowSpaceAlertPolicy::make(true, threshold, now - c.ago, c.lastAvailable);
        EXPECT_EQ(policy.shouldAlert(c.available, now), c.alert) << c.ago.count() << " " << c.available;
    }
    // Near the top of the range the drop test must not overflow.
    const auto huge = LowSpaceAlertPolicy::make(true, INT64_MAX, now - 1s, INT64_MAX);
    EXPECT_FALSE(huge.shouldAlert(INT64_MAX - 5, now));
}

TEST(LowSpaceAlertPolicyTest, StateCopiesThresholdAndJson) {
    // A threshold below 10^9 is raised to that minimum when a policy is made.
    EXPECT_EQ(LowSpaceAlertPolicy::make(true, 0).thresholdBytes, 1000000000);
    EXPECT_EQ(LowSpaceAlertPolicy::make(true, 500000000).thresholdBytes, 1000000000);
    const auto start = LowSpaceAlertPolicy::make(true, 21474836480);
    // The half second checks that fractions of the alert time survive the way through JSON.
    const auto at = fromReferenceDateSeconds(700000000.5);
    const auto alerted = start.recordingAlert(123, at);
    EXPECT_EQ(alerted.lastAlertAt, at);
    EXPECT_EQ(alerted.lastAlertAvailableBytes, 123);
    // Clearing removes both alert fields and leaves the rest, so the copy equals the policy it
    // began from.
    EXPECT_EQ(alerted.clearingAlertState(), start);

    auto back = LowSpaceAlertPolicy::fromJson(alerted.toJson());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, alerted);
    EXPECT_FALSE(start.toJson().contains("lastAlertAt"));

    auto stored = LowSpaceAlertPolicy::fromJson(
        platform::json::Json::parse(R"({"thresholdBytes": 500000000, "isEnabled": true})"));
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored->thresholdBytes, 500000000);  // kept as stored
    // The threshold is required, and an alert time of the wrong type refuses the whole policy
    // instead of being dropped.
    EXPECT_FALSE(LowSpaceAlertPolicy::fromJson(platform::json::Json::parse(R"({"isEnabled": true})")).ok());
    EXPECT_FALSE(LowSpaceAlertPolicy::fromJson(
                     platform::json::Json::parse(R"({"isEnabled": true, "thresholdBytes": 1, "lastAlertAt": "x"})"))
                     .ok());
}

TEST(LowSpaceAlertPolicyTest, StoredAlertTimesBeyondTheClockRangeAreRefusedAndFarTimesDoNotOverflow) {
    // A time point holds about ±292 years around 1970; a stored number beyond that is refused,
    // never turned into a wrapped time.
    for (const char* stored : {"1e300", "-1e300", "10000000000", "-20000000000"}) {
        const auto text = std::string(R"({"isEnabled": true, "thresholdBytes": 1, "lastAlertAt": )") + stored + "}";
        EXPECT_FALSE(LowSpaceAlertPolicy::fromJson(platform::json::Json::parse(text)).ok()) << stored;
    }
    // The earliest and latest representable alert times are more than 292 years apart: the
    // elapsed time between them must still come out right.
    const auto earliest = std::chrono::system_clock::time_point::min() + std::chrono::hours(24);
    const auto latest = std::chrono::system_clock::time_point::max() - std::chrono::hours(24);
    // The free bytes rose from 1 to 5, so only the elapsed time can cause this alert. A difference
    // wrapped in 64 bits would come out near −48 hours and look recent.
    EXPECT_TRUE(LowSpaceAlertPolicy::make(true, 2000000000, earliest, 1).shouldAlert(5, latest));
    // Here the alert lies far after now and counts as recent, and the drop of 5 bytes is too
    // small. A wrapped difference would be about +48 hours and would alert.
    EXPECT_FALSE(LowSpaceAlertPolicy::make(true, 2000000000, latest, 10).shouldAlert(5, earliest));
}

TEST(LowSpaceAlertPolicyTest, ThresholdOptionsAndHomeVolume) {
    EXPECT_EQ(lowSpaceThresholdOption(21474836480), LowSpaceThresholdOption::gb20);
    // Options match on the exact byte count: 20 × 2^30 is one, 20 × 10^9 is not, although both
    // might be called 20 GB.
    EXPECT_EQ(lowSpaceThresholdOption(20000000000), std::nullopt);
    std::vector<std::string> labels;
    for (auto option : allLowSpaceThresholdOptions) labels.push_back(thresholdLabelEN(option));
    EXPECT_EQ(labels, (std::vector<std::string>{"10 GB", "20 GB", "50 GB", "100 GB"}));
    EXPECT_EQ(thresholdLabelZH(LowSpaceThresholdOption::gb50), "50 GB");

    sorvi::testing::TempDir home;
    auto [available, total] = HomeVolume::capacity(home.path());
    ASSERT_TRUE(available && total);
    EXPECT_LE(*available, *total);
    // A path that does not exist gives no figure, which differs from a full disk with 0 bytes.
    EXPECT_FALSE(HomeVolume::availableBytes(home / "missing").has_value());
}

}  // namespace
}  // namespace sorvi::status
