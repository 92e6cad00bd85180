/*
 * Follows the figures from a system report to the words shown, and the two stored choices that
 * decide which figures appear. OverviewSnapshot::from picks one disk, sums the network rates and
 * keeps the low-space flag; the snapshot turns a metric into text, and NotchTrayContent::of builds
 * the symbol, title, tool tip and menu from it. A missing report, a report without a figure and a
 * figure of 0 are separate cases, and the tests keep them apart. The settings tests work on an
 * in-memory store, so a second settings object over the same store sees what the first one wrote.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/system-report/SystemReport.h"
#include "plugin-kit/fakes/FakeSettings.h"
#include "plugins/notch-overview/NotchOverviewPlugin.h"
#include "plugins/notch-overview/NotchOverviewSettings.h"
#include "plugins/notch-overview/NotchTrayContent.h"
#include "plugins/notch-overview/OverviewSnapshot.h"

namespace sorvi::notch {
namespace {

using scan::AppResolvedLanguage;
using Disk = status::SystemReport::Disk;
using Network = status::SystemReport::Network;
constexpr auto kEnglish = AppResolvedLanguage::English;
constexpr auto kChinese = AppResolvedLanguage::Chinese;

// The used percentage stays unset, so the snapshot has to work it out from the byte counts.
// Leaving out the last argument means that the report does not say whether the disk is external.
Disk disk(std::string mount, std::int64_t total, std::int64_t used, std::optional<bool> external = std::nullopt) {
    Disk d;
    d.mount = std::move(mount);
    d.total = total;
    d.used = used;
    d.external = external;
    return d;
}

// Some callers pass a temporary report and read the snapshot afterwards, so the snapshot must take
// its figures during this call and not keep the pointer.
OverviewSnapshot snapshotOf(const status::SystemReport& report, bool lowSpace = false, std::string_view home = {}) {
    return OverviewSnapshot::from(&report, lowSpace, home);
}

// A report with score 87, 128.4 GB free on the internal disk and memory at 63.4 %.
status::SystemReport typicalReport() {
    status::SystemReport report;
    report.healthScore = 87;
    // Free space is total less used: 500 - 371.6 = 128.4 GB.
    report.disks = std::vector<Disk>{disk("/", 500'000'000'000, 371'600'000'000, false)};
    report.memory = status::SystemReport::Memory{};
    report.memory->usedPercent = 63.4;
    return report;
}

TEST(OverviewSnapshotRates, ReadAsTheNotchShowsThem) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Rates below 0.01 read as 0, those below 1 get two decimals, those below 10 get one, and
    // larger ones none. The form is chosen before rounding, which is why 0.999 gives 1.00 and 9.96
    // gives 10.0. A half rounds up, so 12.5 gives 13. Missing, negative and non-finite rates give
    // 0, and so does an absurdly large one such as 1e300.
    const struct {
        std::optional<double> rate;
        const char* text;
    } cases[] = {{0.009, "0"},  {0.01, "0.01"},   {0.25, "0.25"}, {0.999, "1.00"}, {1.0, "1.0"},
                 {9.96, "10.0"}, {10.4, "10"},    {12.5, "13"},   {std::nullopt, "0"}, {nan, "0"},
                 {inf, "0"},     {-inf, "0"},     {-3.0, "0"},    {1e300, "0"}};
    // An empty optional must not be dereferenced, so the failure message prints -1 for a missing
    // rate.
    for (const auto& c : cases) EXPECT_EQ(OverviewSnapshot::rateText(c.rate), c.text) << (c.rate ? *c.rate : -1.0);
}

TEST(OverviewSnapshotGrades, FollowTheScoreInBothLanguages) {
    // The cases sit on both sides of each limit: 76 and 75, then 46 and 45. The health colour
    // changes at the same scores, so moving a limit in one place alone would let word and colour
    // disagree.
    const struct {
        std::optional<std::int64_t> score;
        const char* en;
        const char* zh;
    } cases[] = {{76, "Good", "良好"},         {75, "Fair", "一般"},
                 {46, "Fair", "一般"},         {45, "High Pressure", "紧张"},
                 {std::nullopt, "Not checked", "未检查"}};
    for (const auto& c : cases) {
        status::SystemReport report;
        report.healthScore = c.score;
        const OverviewSnapshot snapshot = snapshotOf(report);
        EXPECT_EQ(snapshot.gradeText(kEnglish), c.en);
        EXPECT_EQ(snapshot.gradeText(kChinese), c.zh);
    }
}

TEST(OverviewSnapshotDisks, PreferTheHomeVolumeThenAnInternalDisk) {
    status::SystemReport report;
    // The free amounts are 900, 600 and 300, all different, so the number alone tells which disk
    // was picked.
    report.disks = std::vector<Disk>{disk("/media/usb", 1000, 100, true), disk("/", 1000, 400, false),
                                     disk("/home", 1000, 700, false)};
    // Both / and /home hold this folder; the more specific mount wins, although / comes first in
    // the list.
    EXPECT_EQ(snapshotOf(report, false, "/home/ana").availableBytes, 300) << "the volume that holds the home folder";
    EXPECT_EQ(snapshotOf(report, false, "/srv/home").availableBytes, 600) << "/ holds it";
    EXPECT_EQ(snapshotOf(report).availableBytes, 600) << "without a home: the first internal disk";
    // A mount matches only up to a whole path component. A plain prefix test would pick /home here
    // and give 300.
    EXPECT_EQ(snapshotOf(report, false, "/home2/x").availableBytes, 600) << "/home does not hold /home2";

    // Neither mount holds the home folder and none is internal. The first has 100 free and the
    // second 900, so the result of 100 shows that list order decides, not the amount of space.
    report.disks = std::vector<Disk>{disk("/media/a", 1000, 900, true), disk("/media/b", 1000, 100, true)};
    EXPECT_EQ(snapshotOf(report, false, "/home/ana").availableBytes, 100) << "only external disks: the first";
}

TEST(OverviewSnapshotDisks, FreeSpaceIsNeverNegativeAndPercentagesNeedATotal) {
    status::SystemReport report;
    // 500 - 600 would be -100; the result stops at 0. Used can exceed total in a report, so the
    // snapshot must cope with it.
    report.disks = std::vector<Disk>{disk("/", 500, 600)};
    EXPECT_EQ(snapshotOf(report).availableBytes, 0);

    // A total of 0 would mean dividing by zero, so the percentage stays unknown instead of
    // becoming 0.
    report.disks = std::vector<Disk>{disk("/", 0, 0)};
    EXPECT_FALSE(snapshotOf(report).diskUsedPercent.has_value());
    report.disks = std::vector<Disk>{disk("/", 200, 50)};
    EXPECT_DOUBLE_EQ(*snapshotOf(report).diskUsedPercent, 25.0);
    // The bytes still say 50 of 200, or 25 %, so 40 can only come from the report's own field.
    report.disks->front().usedPercent = 40.0;
    EXPECT_DOUBLE_EQ(*snapshotOf(report).diskUsedPercent, 40.0) << "the report's own percentage wins";

    // Only the total is known. Reading the missing figure as 0 would claim that all 1000 bytes are
    // free.
    Disk partial;
    partial.total = 1000;
    report.disks = std::vector<Disk>{partial};
    EXPECT_FALSE(snapshotOf(report).availableBytes.has_value()) << "no used figure, no free space";
    // The largest 64-bit value less -10 would pass the end of the type, and signed overflow is
    // undefined in C++. The subtraction has to be limited to the maximum before it happens.
    report.disks = std::vector<Disk>{disk("/", std::numeric_limits<std::int64_t>::max(), -10)};
    EXPECT_EQ(snapshotOf(report).availableBytes, std::numeric_limits<std::int64_t>::max()) << "no overflow";
    report.disks = std::vector<Disk>{};
    EXPECT_FALSE(snapshotOf(report).availableBytes.has_value());
}

TEST(OverviewSnapshotNetwork, SumsInterfacesWithoutLoopback) {
    status::SystemReport report;
    Network wifi;
    wifi.name = "wlan0";
    wifi.rxRateMBs = 1.5;
    // The total of 2.0 is 1.5 from this interface and 0.5 from the wired one; using this field
    // instead would give 9.5.
    wifi.down = 9.0;  // the rate field wins
    wifi.txRateMBs = 0.04;
    Network wired;
    wired.name = "eth0";
    // Only the fallback field is set here, so it counts. No upload figure is set, so the upload
    // sum stays at 0.04.
    wired.down = 0.5;
    Network loopback;
    // Loopback traffic never leaves the machine; counting it would add 50 in each direction.
    loopback.name = "lo";
    loopback.rxRateMBs = 50.0;
    loopback.txRateMBs = 50.0;
    report.network = std::vector<Network>{wifi, wired, loopback};
    const OverviewSnapshot snapshot = snapshotOf(report);
    EXPECT_DOUBLE_EQ(*snapshot.networkDownMBs, 2.0);
    EXPECT_DOUBLE_EQ(*snapshot.networkUpMBs, 0.04);
    EXPECT_EQ(snapshot.valueText(OverviewNotchMetric::Network, kEnglish), "↓2.0 ↑0.04");

    // With no interfaces the sums are unknown, yet the text still shows zeros, because a missing
    // rate is written as 0.
    report.network = std::vector<Network>{};
    const OverviewSnapshot none = snapshotOf(report);
    EXPECT_FALSE(none.networkDownMBs.has_value());
    EXPECT_EQ(none.valueText(OverviewNotchMetric::Network, kChinese), "↓0 ↑0");
    report.network = std::vector<Network>{Network{}};
    EXPECT_EQ(snapshotOf(report).networkDownMBs, 0.0) << "an interface that reports nothing gives 0";
}

TEST(OverviewSnapshotTexts, LoadingMissingAndPresentFigures) {
    // A null report means that nothing has been loaded yet. It gives the same snapshot as empty(),
    // whatever flag comes with it.
    const OverviewSnapshot empty = OverviewSnapshot::from(nullptr, true);
    EXPECT_EQ(empty, OverviewSnapshot::empty()) << "no report: the low-space flag is ignored";
    for (const OverviewNotchMetric metric : kAllOverviewNotchMetrics) {
        EXPECT_EQ(empty.valueText(metric, kEnglish), "Loading");
        EXPECT_EQ(empty.valueText(metric, kChinese), "加载中");
    }
    // While loading, the pair collapses to a single word instead of repeating it on both sides of
    // the dot.
    EXPECT_EQ(empty.pairText(OverviewNotchMetric::Health, OverviewNotchMetric::Available, kEnglish), "Loading");

    const OverviewSnapshot bare = snapshotOf(status::SystemReport{});
    // The network metric is left out because it never shows a dash: missing rates read as zeros.
    for (const OverviewNotchMetric metric :
         {OverviewNotchMetric::Health, OverviewNotchMetric::Available, OverviewNotchMetric::Memory, OverviewNotchMetric::Cpu})
        EXPECT_EQ(bare.valueText(metric, kEnglish), "—");

    const OverviewSnapshot typical = snapshotOf(typicalReport());
    EXPECT_EQ(typical.pairText(OverviewNotchMetric::Health, OverviewNotchMetric::Available, kEnglish), "87 · 128.4 GB");
    EXPECT_EQ(typical.valueText(OverviewNotchMetric::Memory, kChinese), "63.4%");
}

TEST(OverviewSnapshotEquality, OnlyTheLowSpaceFlagChangedStillDiffers) {
    const status::SystemReport report = typicalReport();
    EXPECT_EQ(snapshotOf(report), snapshotOf(report));
    // The coordinator publishes a snapshot only when it differs from the last one. If equality
    // ignored the flag, a change in low space alone would not reach the tray.
    EXPECT_NE(snapshotOf(report, false), snapshotOf(report, true));
}

TEST(NotchTrayContentTest, LoadingThenFiguresThenLowSpaceInBothLanguages) {
    using Kind = NotchMenuEntry::Kind;
    // While loading, the title stays empty and the symbol and tool tip carry the state. The menu
    // keeps its open entry, so the overview can be reached before the first report.
    const auto loading =
        NotchTrayContent::of(OverviewSnapshot::empty(), OverviewNotchMetric::Health, OverviewNotchMetric::Available, kEnglish);
    EXPECT_EQ(loading.symbol, NotchTraySymbol::Loading);
    EXPECT_EQ(loading.title, "");
    EXPECT_EQ(loading.toolTip, "Sorvi overview, loading");
    EXPECT_EQ(loading.menu, (std::vector<NotchMenuEntry>{
                                {Kind::OpenOverview, "Open Overview", true}, {Kind::Separator, "", false},
                                {Kind::Detail, "Loading…", false}}));
    const auto loadingZh =
        NotchTrayContent::of(OverviewSnapshot::empty(), OverviewNotchMetric::Health, OverviewNotchMetric::Available, kChinese);
    EXPECT_EQ(loadingZh.toolTip, "Sorvi 概览，正在加载");
    EXPECT_EQ(loadingZh.menu[0].text, "打开概览");
    EXPECT_EQ(loadingZh.menu[2].text, "正在加载…");

    const OverviewSnapshot typical = snapshotOf(typicalReport());
    // The title begins with a space, which sets it off from the symbol beside it. The grade word
    // appears only in the menu's health line, not in the title or tool tip.
    const auto normal = NotchTrayContent::of(typical, OverviewNotchMetric::Health, OverviewNotchMetric::Available, kEnglish);
    EXPECT_EQ(normal.symbol, NotchTraySymbol::Normal);
    EXPECT_EQ(normal.title, " 87 · 128.4 GB");
    EXPECT_EQ(normal.toolTip, "Sorvi overview 87 · 128.4 GB");
    EXPECT_EQ(normal.leftFigure, "87");
    EXPECT_EQ(normal.rightFigure, "128.4 GB");
    EXPECT_EQ(normal.menu, (std::vector<NotchMenuEntry>{{Kind::OpenOverview, "Open Overview", true},
                                                        {Kind::Separator, "", false},
                                                        {Kind::Detail, "Health  87  Good", false},
                                                        {Kind::Detail, "Available  128.4 GB", false},
                                                        {Kind::Detail, "Memory  63.4%", false}}));
    const auto normalZh = NotchTrayContent::of(typical, OverviewNotchMetric::Health, OverviewNotchMetric::Available, kChinese);
    EXPECT_EQ(normalZh.toolTip, "Sorvi 概览 87 · 128.4 GB");
    EXPECT_EQ(normalZh.menu[2].text, "健康  87  良好");
    EXPECT_EQ(normalZh.menu[3].text, "可用  128.4 GB");
    EXPECT_EQ(normalZh.menu[4].text, "内存  63.4%");

    // Chooses two metrics other than the defaults, so the unchanged health line proves that the
    // menu has its own fixed order. The warning takes the last place, even though memory is one of
    // the chosen metrics.
    const auto low = NotchTrayContent::of(snapshotOf(typicalReport(), true), OverviewNotchMetric::Cpu,
                                          OverviewNotchMetric::Memory, kEnglish);
    EXPECT_EQ(low.symbol, NotchTraySymbol::LowSpace);
    EXPECT_EQ(low.menu.back().text, "Low disk space") << "in place of the memory line";
    EXPECT_EQ(low.menu[2].text, "Health  87  Good") << "the menu does not follow the chosen metrics";
    EXPECT_EQ(NotchTrayContent::of(snapshotOf(typicalReport(), true), OverviewNotchMetric::Cpu, OverviewNotchMetric::Memory,
                                   kChinese)
                  .menu.back()
                  .text,
              "磁盘空间偏低");

    // A report that exists but holds no figures is not the loading state: the full menu appears,
    // with dashes in place of the values.
    const auto unscored = NotchTrayContent::of(snapshotOf(status::SystemReport{}), OverviewNotchMetric::Health,
                                               OverviewNotchMetric::Available, kEnglish);
    EXPECT_EQ(unscored.menu[2].text, "Health  —  Not checked");
    EXPECT_EQ(unscored.menu[3].text, "Available  —");
    EXPECT_EQ(unscored.menu[4].text, "Memory  —");
}

// GoogleTest builds a new fixture object for each test, so every test starts with a fresh store.
// The store gets the plugin's own schema, and the defaults the tests expect come from there.
struct SettingsFixture : ::testing::Test {
    std::shared_ptr<pluginkit::FakeSettings> store =
        std::make_shared<pluginkit::FakeSettings>(NotchOverviewPlugin::metadata().settingsSchema);
};

TEST_F(SettingsFixture, DefaultsAreHealthAndFreeSpace) {
    NotchOverviewSettings settings(store);
    EXPECT_EQ(settings.leftMetric(), OverviewNotchMetric::Health);
    EXPECT_EQ(settings.rightMetric(), OverviewNotchMetric::Available);
    // Stays empty only if the settings read keys that the schema declares; a misspelt or forgotten
    // key would show up here.
    EXPECT_TRUE(store->undeclaredKeys().empty());
}

TEST_F(SettingsFixture, UnknownStoredStringsReadAsDefaultsAndStayStored) {
    // Matching is exact, so a capital letter or a trailing space makes a value unknown. The same
    // text is stored on both sides because the defaults differ: an accepted "Health" would look
    // right on the left, but would show up on the right, where free space is expected.
    for (const char* stored : {"CPU", "Health", "", "cpu "}) {
        store->set(NotchOverviewSettings::leftMetricKey(), std::string(stored));
        store->set(NotchOverviewSettings::rightMetricKey(), std::string(stored));
        NotchOverviewSettings settings(store);
        EXPECT_EQ(settings.leftMetric(), OverviewNotchMetric::Health) << stored;
        EXPECT_EQ(settings.rightMetric(), OverviewNotchMetric::Available) << stored;
        EXPECT_EQ(store->get(NotchOverviewSettings::leftMetricKey()), stored) << "nothing is written back";
        EXPECT_EQ(store->get(NotchOverviewSettings::rightMetricKey()), stored);
    }
    // The exact lower-case names are accepted, so the fallbacks above come from the spelling and
    // not from ignoring the store.
    store->set(NotchOverviewSettings::leftMetricKey(), std::string("cpu"));
    store->set(NotchOverviewSettings::rightMetricKey(), std::string("network"));
    NotchOverviewSettings settings(store);
    EXPECT_EQ(settings.leftMetric(), OverviewNotchMetric::Cpu);
    EXPECT_EQ(settings.rightMetric(), OverviewNotchMetric::Network);
}

TEST_F(SettingsFixture, EveryChoiceIsWrittenAndBothSidesMayMatch) {
    NotchOverviewSettings settings(store);
    int writes = 0;
    // The connection has no context object and lasts as long as the store, while the counter is a
    // local variable. Nothing may write the left metric once this test body has ended.
    QObject::connect(store.get(), &pluginkit::PluginSettings::valueChanged, [&](const QString& name) {
        if (name == QStringLiteral("leftMetric")) ++writes;
    });
    settings.setLeftMetric(OverviewNotchMetric::Network);
    settings.setLeftMetric(OverviewNotchMetric::Network);
    EXPECT_EQ(writes, 2) << "also when unchanged";
    EXPECT_EQ(store->get(NotchOverviewSettings::leftMetricKey()), "network");
    EXPECT_EQ(store->get(NotchOverviewSettings::rightMetricKey()), "available") << "the default, untouched";
    // Takes the choice as text, the way the option values are written. Both sides now hold the
    // same metric, which is allowed.
    settings.chooseRightMetric(QStringLiteral("network"));
    EXPECT_EQ(settings.rightMetric(), OverviewNotchMetric::Network);
    // The capital letter makes this an unknown name, so the earlier choice stays; it does not fall
    // back to the default as an unknown stored value does.
    settings.chooseRightMetric(QStringLiteral("Network"));
    EXPECT_EQ(settings.rightMetric(), OverviewNotchMetric::Network) << "an unknown request changes nothing";
    EXPECT_EQ(NotchOverviewSettings(store).leftMetric(), OverviewNotchMetric::Network) << "kept across instances";
}

TEST_F(SettingsFixture, SectionOffersTheFiveChoicesInOrderInBothLanguages) {
    NotchOverviewSettings settings(store);
    // Checks the stored values on each call and returns only the titles. Running it once per
    // language shows that the titles change while the values and their order stay the same.
    const auto titles = [&] {
        QStringList list;
        QStringList values;
        for (const QVariant& option : settings.metricOptions()) {
            list << option.toMap().value(QStringLiteral("title")).toString();
            values << option.toMap().value(QStringLiteral("value")).toString();
        }
        EXPECT_EQ(values, (QStringList{"health", "available", "memory", "cpu", "network"}));
        return list;
    };
    settings.setEnglish(true);
    EXPECT_EQ(titles(), (QStringList{"Health", "Free Space", "Memory", "CPU", "Network"}));
    settings.setEnglish(false);
    EXPECT_EQ(titles(), (QStringList{"健康", "可用空间", "内存", "CPU", "网络"}));
    // The section's other texts must follow the language switch too, not only the option titles.
    EXPECT_EQ(settings.texts().value(QStringLiteral("leftTitle")).toString(), QStringLiteral("左侧"));
}

}  // namespace
}  // namespace sorvi::notch
