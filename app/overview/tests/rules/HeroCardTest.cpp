#include "app/overview/rules/HeroCard.h"
#include "app/overview/rules/OverviewTheme.h"

#include <limits>

#include <gtest/gtest.h>

#include "RecordedReports.h"
#include "core/system-report/SystemReport.h"

namespace sorvi::overview {
namespace {

TEST(HeroCardTest, ScoreBandsShareOneColourAndWords) {
    struct Case {
        std::optional<std::int64_t> score;
        ThemeColor color;
        std::string label;
        std::string labelZh;
    };
    const std::vector<Case> cases{
        {std::nullopt, ThemeColor::Quiet, "Not Checked", "未检查"}, {150, ThemeColor::Success, "Good", "良好"},
        {76, ThemeColor::Success, "Good", "良好"},                  {75, ThemeColor::Amber, "Fair", "一般"},
        {46, ThemeColor::Amber, "Fair", "一般"},                    {45, ThemeColor::Danger, "High Pressure", "紧张"},
        {-5, ThemeColor::Danger, "High Pressure", "紧张"},
    };
    for (const auto& c : cases) {
        HeroCard card;
        card.score = c.score;
        EXPECT_EQ(card.scoreColor(), c.color);
        EXPECT_EQ(card.statusLabel(Language::English), c.label);
        EXPECT_EQ(card.statusLabel(Language::Chinese), c.labelZh);
    }
    HeroCard unchecked;
    EXPECT_EQ(unchecked.scoreText(Language::English), "N/A");
    EXPECT_EQ(unchecked.scoreText(Language::Chinese), "未知");
    EXPECT_EQ(unchecked.scoreTextPointSize(), 18);
    EXPECT_EQ(unchecked.ringValue(), 0);
    EXPECT_EQ(unchecked.statusMessage(Language::English), "Waiting for a status refresh.");
    EXPECT_EQ(unchecked.uptimeChipText(Language::English), "Not checked");
    EXPECT_EQ(unchecked.uptimeChipText(Language::Chinese), "未检查");

    HeroCard over;
    over.score = 150;
    EXPECT_EQ(over.ringValue(), 1.5);  // handed to the ring unclamped
    EXPECT_EQ(over.scoreText(Language::English), "150");
    EXPECT_EQ(over.scoreTextPointSize(), 30);
    over.score = 30;
    EXPECT_EQ(over.statusMessage(Language::Chinese), "压力偏高，建议优先预览清理并查看磁盘占用。");
}

TEST(HeroCardTest, InputsFromRecordedReports) {
    const auto laptop = testing::parsedReport(testing::kLaptopReport);
    const auto card = HeroCard::from(laptop, true, Language::English);
    EXPECT_EQ(card.score, 82);
    EXPECT_EQ(card.uptime, "3 days, 4:05");
    EXPECT_EQ(card.availableDiskText, "Available 100 GB");
    EXPECT_TRUE(card.isLive);
    // One figure per quantity on the page: the sizes are the memory and disk cards' totals (the
    // hardware section's "16.0 GB" / "512 GB" would disagree with them).
    const std::string sizes = bytesText(16000000000, Language::English) + " / " + bytesText(500000000000, Language::English);
    EXPECT_EQ(card.hostSummary, "ThinkPad X1 · Intel Core i7-1185G7, 96GPU · " + sizes + " · Debian 12");
    EXPECT_EQ(card.hostSummary.find("512 GB"), std::string::npos);
    EXPECT_EQ(HeroCard::from(laptop, false, Language::Chinese).availableDiskText, "可用 100 GB");

    const auto desktop = testing::parsedReport(testing::kDesktopReport);
    const auto tower = HeroCard::from(desktop, false, Language::English);
    EXPECT_EQ(tower.availableDiskText, "Available 0 KB");  // used above total
    EXPECT_EQ(tower.hostSummary, "tower · 1 KB / 1 KB");

    const status::SystemReport empty;
    const auto none = HeroCard::from(empty, false, Language::Chinese);
    EXPECT_EQ(none.availableDiskText, std::nullopt);
    EXPECT_EQ(none.hostSummary, "这台电脑");  // no size part when both are unknown
    EXPECT_EQ(HeroCard::from(empty, false, Language::English).hostSummary, "This Computer");

    // This machine's sampler already joins the host with its chip, sizes and system: without a
    // hardware model only its name is taken, each other part shows once, and the sizes are the
    // cards' figures rather than the sampler's.
    auto sampled = desktop;
    sampled.host = "vm \xC2\xB7 AMD EPYC \xC2\xB7 23.5 GB / 95.7 GB \xC2\xB7 Debian 12";
    sampled.hardware = status::SystemReport::Hardware{};
    sampled.hardware->cpuModel = "AMD EPYC";
    sampled.hardware->osVersion = "Debian 12";
    sampled.hardware->totalRAM = "23.5 GB";
    EXPECT_EQ(HeroCard::hostSummaryText(sampled, Language::English), "vm \xC2\xB7 AMD EPYC \xC2\xB7 1 KB / 1 KB \xC2\xB7 Debian 12");
    // Without the report's totals the hardware texts stand in.
    sampled.memory.reset();
    EXPECT_EQ(HeroCard::hostSummaryText(sampled, Language::English), "vm \xC2\xB7 AMD EPYC \xC2\xB7 23.5 GB / 1 KB \xC2\xB7 Debian 12");
}

TEST(HeroCardTest, ProgressBarClampsItsFill) {
    const std::vector<std::pair<double, double>> cases{
        {-0.2, 0}, {0, 0}, {0.5, 150}, {1.7, 300}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& [value, width] : cases) EXPECT_EQ(ProgressBarGeometry::fillWidth(value, 300), width) << value;
}

}  // namespace
}  // namespace sorvi::overview
