/*
 * Pins down the texts, colours and sizes that the overview cards derive from their data, by
 * passing hand-made bodies to CardVisuals functions and comparing the results. Much of it concerns
 * the edges: an absent figure against a known zero, values above 100 percent, and bars too thin to
 * see. Several tests change one body step by step, so later expectations depend on the fields set
 * or cleared before them.
 */
#include "app/overview/rules/CardVisuals.h"

#include <limits>

#include <gtest/gtest.h>

namespace sorvi::overview {
namespace {

TEST(CardVisualsTest, ProcessorGridAndLevels) {
    EXPECT_TRUE(CardVisuals::coreGridRows(0, 4).empty());
    EXPECT_EQ(CardVisuals::coreGridRows(4, 4), (std::vector<std::vector<int>>{{0, 1, 2, 3}}));
    // Entries are core indexes, and a short last row is padded with -1 so that it keeps four
    // columns.
    EXPECT_EQ(CardVisuals::coreGridRows(5, 4), (std::vector<std::vector<int>>{{0, 1, 2, 3}, {4, -1, -1, -1}}));
    EXPECT_EQ(CardVisuals::coreGridRows(10, 4).size(), 3u);
    // Heights run from 3 to 34: 50% gives 17, 1% would give 0.34 and is raised to 3, and 130% is
    // held at the full 34.
    EXPECT_EQ(CardVisuals::coreLevelHeight(1), 3);
    EXPECT_EQ(CardVisuals::coreLevelHeight(50), 17);
    EXPECT_EQ(CardVisuals::coreLevelHeight(130), 34);
    EXPECT_EQ(CardVisuals::coreCaption(2), "C3");

    CPUVisualBody body;
    EXPECT_EQ(CardVisuals::cpuColor(body), ThemeColor::Quiet);
    EXPECT_EQ(CardVisuals::cpuRingText(body, Language::Chinese), "未知");
    body.usage = 91.26;
    EXPECT_EQ(CardVisuals::cpuColor(body), ThemeColor::Danger);
    EXPECT_EQ(CardVisuals::cpuRingText(body, Language::English), "91.3%");
}

TEST(CardVisualsTest, MemoryLinesAndSwapMarker) {
    const MemoryVisualBody none;
    // These two lines stay even when nothing is known; swap, cache and pressure lines appear only
    // with data.
    const std::vector<FigureLine> unknown{{ThemeColor::Success, 1, "Memory", "Unknown / Unknown"},
                                          {ThemeColor::Line, 0.55, "Avail", "Unknown"}};
    EXPECT_EQ(CardVisuals::memoryLines(none, Language::English), unknown);
    EXPECT_EQ(CardVisuals::memoryLines(none, Language::Chinese)[0].value, "未知 / 未知");

    MemoryVisualBody full{.usedPercent = 88, .swapPercent = 50, .usedBytes = 8000000000, .totalBytes = 16000000000,
                          .availBytes = 0, .cachedBytes = 1000000000, .swapUsedBytes = 1000000000,
                          .swapTotalBytes = 2000000000, .pressure = "critical"};
    const auto lines = CardVisuals::memoryLines(full, Language::Chinese);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].swatch, ThemeColor::Danger);
    EXPECT_EQ(lines[1].label, "Swap");
    // Zero available bytes is a known figure, so it reads "0 KB" rather than unknown. A cache of
    // zero and an empty pressure text, set below, drop their lines instead: five become three.
    EXPECT_EQ(lines[2].value, "0 KB");
    EXPECT_EQ(lines[3].label, "缓存");
    EXPECT_EQ(lines[4].value, "严重");
    full.cachedBytes = 0;
    full.pressure = "";
    EXPECT_EQ(CardVisuals::memoryLines(full, Language::English).size(), 3u);

    const auto marker = [](double used, std::optional<double> swap, double width) {
        return CardVisuals::swapMarker(MemoryVisualBody{.usedPercent = used, .swapPercent = swap}, width);
    };
    // The marker ends where the used part of the bar ends: 153 + 27 = 180, which is 60% of 300. In
    // the next case 24.6 + 5.4 = 30, or 10% of 300.
    EXPECT_EQ(marker(60, 50, 300), (Span{153, 27}));
    const auto small = marker(10, 100, 300);
    ASSERT_TRUE(small.has_value());
    EXPECT_DOUBLE_EQ(small->start, 24.6);
    EXPECT_DOUBLE_EQ(small->width, 5.4);
    EXPECT_EQ(marker(60, 0.5, 300), std::nullopt);  // 5 or less
    EXPECT_EQ(marker(5, 80, 300), std::nullopt);    // used fraction 0.05 or less
    EXPECT_EQ(marker(60, 6, 10)->width, 3);         // never thinner than 3 points
}

TEST(CardVisualsTest, GraphicsMetaLineAndRows) {
    GPUVisualBody body{.name = "Iris Xe", .usage = 12.5, .memoryUsed = 512, .memoryTotal = 8192, .coreCount = 96, .temperature = 54.25};
    // 54.25 lies exactly between two decimals and is expected as 54.2, the even digit, not 54.3.
    EXPECT_EQ(CardVisuals::gpuMetaLine(body, Language::English), "Iris Xe · 96 cores · 54.2°C");
    EXPECT_EQ(CardVisuals::gpuMetaLine(body, Language::Chinese), "Iris Xe · 96 核 · 54.2°C");
    // English takes the singular for exactly one.
    EXPECT_EQ(CardVisuals::gpuMetaLine(GPUVisualBody{.name = "Tiny", .coreCount = 1}, Language::English), "Tiny · 1 core");
    EXPECT_EQ(CardVisuals::gpuMetaLine(GPUVisualBody{.name = "Tiny", .coreCount = 2}, Language::English), "Tiny · 2 cores");
    EXPECT_EQ(CardVisuals::gpuMetaLine(GPUVisualBody{.name = "Tiny", .coreCount = 1}, Language::Chinese), "Tiny · 1 核");
    // An empty name, zero cores and zero degrees each count as absent, and with no part left there
    // is no line at all.
    EXPECT_EQ(CardVisuals::gpuMetaLine(GPUVisualBody{.name = "", .coreCount = 0, .temperature = 0}, Language::English), std::nullopt);

    const auto rows = CardVisuals::gpuRows(body, Language::English);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (MetricBarRow{"Usage", "12.5%", 12.5, std::nullopt, true}));
    EXPECT_FALSE(rows[0].showsValue());
    // Memory figures are in MB: 8192 / 1024 gives 8.0 GB, and 512 of 8192 is 6.25%. The 9000 set
    // below would be about 110% and is capped at 100.
    EXPECT_EQ(rows[1], (MetricBarRow{"VRAM", "512 MB / 8.0 GB", 6.25, ThemeColor::Info, false}));

    body.memoryUsed = 9000;
    EXPECT_EQ(CardVisuals::gpuRows(body, Language::English)[1].percent, 100);
    body.memoryUsed.reset();
    body.usage.reset();
    // The total is still 8192 here, so the memory row stays with a dash and no percentage. Only a
    // total of 0 removes the row.
    const auto absent = CardVisuals::gpuRows(body, Language::Chinese);
    EXPECT_EQ(absent[0], (MetricBarRow{"使用", "未知", std::nullopt, std::nullopt, true}));
    EXPECT_EQ(absent[1], (MetricBarRow{"显存", "—", std::nullopt, ThemeColor::Info, false}));
    body.memoryTotal = 0;
    EXPECT_EQ(CardVisuals::gpuRows(body, Language::English).size(), 1u);
}

TEST(CardVisualsTest, DiskHintFillAndThroughput) {
    auto bodyWith = [](std::vector<std::optional<double>> shares) {
        DiskVisualBody body;
        for (auto share : shares) body.disks.push_back({.percent = share});
        return body;
    };
    EXPECT_EQ(CardVisuals::diskHint(bodyWith({89.9})), CardVisuals::DiskHint::None);
    EXPECT_EQ(CardVisuals::diskHint(bodyWith({90})), CardVisuals::DiskHint::High);
    // The fullest disk decides, wherever it stands in the list; a disk with an unknown share
    // raises no hint.
    EXPECT_EQ(CardVisuals::diskHint(bodyWith({40, 96})), CardVisuals::DiskHint::Critical);
    EXPECT_EQ(CardVisuals::diskHint(bodyWith({std::nullopt})), CardVisuals::DiskHint::None);
    EXPECT_EQ(CardVisuals::diskHintText(CardVisuals::DiskHint::High, Language::English), "Disk usage is high, consider a cleanup");
    EXPECT_EQ(CardVisuals::diskHintText(CardVisuals::DiskHint::Critical, Language::Chinese), "磁盘几乎已满，建议立即清理");

    // 1% of 300 would be 3, so the minimum width of 4 applies, as it does for an unknown share.
    EXPECT_EQ(CardVisuals::diskFillWidth(1, 300), 4);
    EXPECT_EQ(CardVisuals::diskFillWidth(std::nullopt, 300), 4);
    EXPECT_EQ(CardVisuals::diskFillWidth(150, 300), 300);

    DiskVisualBody io;
    EXPECT_FALSE(CardVisuals::showsThroughput(io));
    // A rate of zero alone does not show the throughput, but a nonzero sample in the history does.
    io.readRate = 0;
    EXPECT_FALSE(CardVisuals::showsThroughput(io));
    io.readHistory = {0.1};
    EXPECT_TRUE(CardVisuals::showsThroughput(io));
}

TEST(CardVisualsTest, PowerGlyphFlowAndChipRows) {
    const std::vector<std::pair<std::optional<double>, ThemeColor>> tints{
        {std::nullopt, ThemeColor::Quiet}, {10, ThemeColor::Danger}, {10.5, ThemeColor::Amber},
        {20, ThemeColor::Amber},           {20.1, ThemeColor::Success}};
    for (const auto& [percent, tint] : tints) EXPECT_EQ(CardVisuals::batteryTint(percent), tint);
    // A full charge is 56 wide, 8 less than the 64 passed in, and 150% is held there. Any small
    // charge gets at least 4, but an empty battery gets 0. The percentage text below is not
    // capped.
    EXPECT_EQ(CardVisuals::batteryChargeWidth(0.5, 64), 4);
    EXPECT_EQ(CardVisuals::batteryChargeWidth(0, 64), 0);
    EXPECT_EQ(CardVisuals::batteryChargeWidth(150, 64), 56);
    EXPECT_EQ(CardVisuals::batteryPercentText(std::nullopt), "—");
    EXPECT_EQ(CardVisuals::batteryPercentText(150), "150.0%");

    PowerVisualBody drain{.batteryPower = -8};
    EXPECT_FALSE(CardVisuals::hasFlow(drain));  // a negative battery figure alone shows no row
    drain.systemPower = 11.25;
    EXPECT_TRUE(CardVisuals::hasFlow(drain));
    const auto chips = CardVisuals::flowChips(drain, Language::English);
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_EQ(chips[0].label, "System");
    // The chip carries the size of the flow, 8 for -8, and leaves the direction to its label. A
    // battery figure of 0 yields no chip, so only the system one remains at the end.
    EXPECT_EQ(chips[1], (CardVisuals::WattChip{"arrow.up.right", "Drain", 8, ThemeColor::Amber}));
    EXPECT_EQ(chips[1].wattText(), "8.0W");
    drain.isCharging = true;  // the direction follows the charging flag, not the sign
    EXPECT_EQ(CardVisuals::flowChips(drain, Language::Chinese)[1].label, "充入");
    drain.batteryPower = 0;
    EXPECT_EQ(CardVisuals::flowChips(drain, Language::English).size(), 1u);

    const std::vector<PowerVisualBody::Chip> facts{{"a", "1", ThemeColor::Muted}, {"b", "2", ThemeColor::Muted}, {"c", "3", ThemeColor::Muted}};
    // Chips are laid out two to a row, so three facts leave one alone in the second row.
    const auto rows = CardVisuals::chipRows(facts);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].size(), 1u);
}

}  // namespace
}  // namespace sorvi::overview
