/*
 * Checks the text shown for sizes, percentages and times in English and Chinese. A language comes
 * either from explicit arguments or from process-wide sources, which a guard replaces for the
 * length of a scope. Times are built from a fixed instant and formatted in a named zone, so the
 * results do not depend on the clock or settings of the machine.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/scan-model/SizeText.h"

namespace sorvi::scan {
namespace {

using namespace std::chrono_literals;
using P = AppLanguagePreference;
using Langs = std::vector<std::string>;

// Replaces the global language sources and restores the earlier ones on destruction, even when a
// fatal assertion leaves the test early. Guards must be destroyed in reverse order of creation, as
// scopes do, or a stale source would be put back.
class SizeTextSourcesGuard {
public:
    SizeTextSourcesGuard(P preference, Langs languages) : m_saved(AppLocalization::standardSources()) {
        // The lambdas own copies of their values, since they are called after the constructor's
        // parameters are gone.
        AppLocalization::setStandardSources({[preference] { return preference; }, [languages] { return languages; }});
    }
    ~SizeTextSourcesGuard() { AppLocalization::setStandardSources(m_saved); }

private:
    LanguageSources m_saved;
};

TEST(SizeTextTest, MissingValuesFollowTheStoredPreference) {
    struct Case {
        P preference;
        Langs languages;
        const char* expected;
    };
    // An explicit preference beats the system's languages. System follows the list, where
    // Traditional Chinese also counts as Chinese, and an empty list falls back to English.
    const std::vector<Case> cases = {
        {P::Chinese, {"en-US"}, "未知"},
        {P::English, {"zh-Hans"}, "Unknown"},
        {P::System, {"zh-Hant-TW"}, "未知"},
        {P::System, {}, "Unknown"},
    };
    for (const auto& c : cases) {
        const SizeTextSourcesGuard guard(c.preference, c.languages);
        EXPECT_EQ(SizeText::bytes(std::nullopt), c.expected);
        EXPECT_EQ(SizeText::percent(std::nullopt), c.expected);
        EXPECT_EQ(SizeText::bytes(0), "0 KB");
    }
}

TEST(SizeTextTest, BytesUseDecimalUnitsFromKilobytes) {
    struct Case {
        std::int64_t value;
        const char* expected;
    };
    // Kilobytes are the smallest unit, and a nonzero size shows at least 1 KB. Whole kilobytes,
    // one decimal for MB and two for GB and above are shown, without trailing zeros. Rounding can
    // move a value up a unit: 999,600 would be 1000 KB, so it reads 1 MB. The smallest Int64 is
    // included because its magnitude does not fit in the same type.
    const std::vector<Case> cases = {
        {1, "1 KB"},
        {499, "1 KB"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'600, "1 MB"},
        {1'500'000, "1.5 MB"},
        {1'000'000, "1 MB"},
        {123'456'789, "123.5 MB"},
        {1'234'567'890, "1.23 GB"},
        {5'000'000'000, "5 GB"},
        {2'500'000'000'000, "2.5 TB"},
        {1'234'567'000'000'000, "1,234.57 TB"},
        {-1'500'000, "-1.5 MB"},
        {-1, "-1 KB"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372.04 TB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SizeText::bytes(c.value, "en_US"), c.expected) << c.value;
    }
    // Digits follow the number locale.
    EXPECT_EQ(SizeText::bytes(1'500'000, "de_DE"), "1,5 MB");
}

TEST(SizeTextTest, PercentIsLocaleIndependent) {
    // The global locale affects the whole process, so it is saved here and put back at the end.
    const std::locale saved = std::locale::global(std::locale::classic());
    struct Case {
        double value;
        const char* expected;
    };
    // Percentages are not capped at 100 and have no digit grouping. -3.25 is an exact tie in
    // binary and goes to the even digit, giving -3.2.
    const std::vector<Case> cases = {{0, "0.0%"}, {42.46, "42.5%"}, {150, "150.0%"}, {-3.25, "-3.2%"}, {1234567.89, "1234567.9%"}};
    for (const auto& c : cases) {
        EXPECT_EQ(SizeText::percent(c.value), c.expected) << c.value;
    }
    std::locale::global(saved);
}

TEST(AppDateFormattingTest, LocaleOfEachLanguage) {
    // The first language decides: Japanese gives the English locale, although Chinese comes later
    // in the list.
    EXPECT_EQ(AppDateFormatting::locale(P::System, {"ja-JP", "zh-Hans"}), "en_US");
    EXPECT_EQ(AppDateFormatting::locale(P::System, {"zh-Hans"}), "zh-Hans");
    EXPECT_EQ(AppDateFormatting::locale(P::Chinese, {"en"}), "zh-Hans");
}

TEST(AppDateFormattingTest, RelativeTimeInBothLanguages) {
    const auto reference = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));  // 2023-11-14
    struct Case {
        std::chrono::seconds before;
        RelativeUnitsStyle style;
        P preference;
        const char* expected;
    };
    // Anything under a minute reads "just now", and so does a time after the reference, as with
    // -600s. Beyond that the largest fitting unit is used and the rest is not shown: 10 days read
    // as 1 week.
    const std::vector<Case> cases = {
        {59s, RelativeUnitsStyle::Full, P::English, "just now"},
        {30s, RelativeUnitsStyle::Full, P::Chinese, "刚刚"},
        {-600s, RelativeUnitsStyle::Full, P::English, "just now"},
        {60s, RelativeUnitsStyle::Full, P::English, "1 minute ago"},
        {300s, RelativeUnitsStyle::Full, P::English, "5 minutes ago"},
        {300s, RelativeUnitsStyle::Full, P::Chinese, "5分钟前"},
        {300s, RelativeUnitsStyle::Short, P::English, "5 min. ago"},
        {300s, RelativeUnitsStyle::SpellOut, P::English, "five minutes ago"},
        {2h, RelativeUnitsStyle::Full, P::English, "2 hours ago"},
        {2h, RelativeUnitsStyle::Full, P::Chinese, "2小时前"},
        {3 * 24h, RelativeUnitsStyle::Full, P::English, "3 days ago"},
        {10 * 24h, RelativeUnitsStyle::Full, P::English, "1 week ago"},
        {10 * 24h, RelativeUnitsStyle::Full, P::Chinese, "1周前"},
        {40 * 24h, RelativeUnitsStyle::Full, P::English, "1 month ago"},
        {800 * 24h, RelativeUnitsStyle::Full, P::English, "2 years ago"},
        {800 * 24h, RelativeUnitsStyle::Full, P::Chinese, "2年前"},
    };
    for (const auto& c : cases) {
        // The language list has no effect here, because no row uses the System preference.
        EXPECT_EQ(AppDateFormatting::relativeTime(reference - c.before, reference, c.style, c.preference, {"en-US"}, "UTC"),
                  c.expected)
            << c.before.count();
    }
}

// The flag picks a time of day when true and a date when false.
TEST(AppDateFormattingTest, ChartAxisFormatsInBothLanguages) {
    const auto time = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));  // 22:13:20 UTC
    const auto enTime = AppDateFormatting::chartAxisDateTime(true, P::English, {});
    EXPECT_EQ(enTime.locale, "en_US");
    // A narrow no-break space, not a plain one, stands before PM.
    EXPECT_EQ(enTime.format(time, "UTC"), "10:13\u202fPM");
    EXPECT_EQ(AppDateFormatting::chartAxisDateTime(false, P::English, {}).format(time, "UTC"), "Nov 14");
    EXPECT_EQ(AppDateFormatting::chartAxisDateTime(true, P::Chinese, {}).format(time, "UTC"), "22:13");
    EXPECT_EQ(AppDateFormatting::chartAxisDateTime(false, P::System, {"zh-CN"}).format(time, "UTC"), "11月14日");
    // Tokyo is nine hours ahead of UTC, so 22:13 falls on the next day there.
    EXPECT_EQ(AppDateFormatting::chartAxisDateTime(false, P::English, {}).format(time, "Asia/Tokyo"), "Nov 15");
}

}  // namespace
}  // namespace sorvi::scan
