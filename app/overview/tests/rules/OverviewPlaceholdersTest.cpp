/*
 * Pins the fixed texts, symbols and numbers of the skeleton cards, the column count, the loading
 * pulse and the two storage shortcuts. Expected values are literals, so a change of wording, order
 * or threshold has to be made here too. The pulse takes its time as an argument, so nothing here
 * waits on a clock.
 */
#include "app/overview/rules/OverviewPlaceholders.h"

#include <gtest/gtest.h>

namespace sorvi::overview {
namespace {

TEST(OverviewPlaceholdersTest, SkeletonCardsMirrorTheRealGrid) {
    std::vector<std::string> titles;
    for (auto kind : SkeletonCards::allCases()) titles.push_back(SkeletonCards::title(kind, Language::English));
    EXPECT_EQ(titles, (std::vector<std::string>{"CPU", "Memory", "Disk", "Power", "Network", "Processes"}));
    EXPECT_EQ(SkeletonCards::title(SkeletonStatusCardKind::Power, Language::Chinese), "电源");
    EXPECT_EQ(SkeletonCards::systemImage(SkeletonStatusCardKind::Processes), "list.bullet.rectangle");
    EXPECT_EQ(SkeletonCards::fromRawValue("disk"), SkeletonStatusCardKind::Disk);
    EXPECT_EQ(SkeletonCards::fromRawValue("gpu"), std::nullopt);
    // Index 1 is a card's second line: a bar on the memory card, none on the network card.
    EXPECT_FALSE(SkeletonCards::lines(SkeletonStatusCardKind::Network)[1].showBar);
    EXPECT_TRUE(SkeletonCards::lines(SkeletonStatusCardKind::Memory)[1].showBar);
    EXPECT_EQ(SkeletonCards::footerText(true, Language::English), "Checking");
    EXPECT_EQ(SkeletonCards::footerText(false, Language::Chinese), "等待检查");

    // The widths fit cards of 248 with gaps of 12: 2 * 248 + 12 = 508 and 3 * 248 + 2 * 12 = 768.
    // At 100 not even one card fits, yet the count stays at 1.
    EXPECT_EQ(OverviewTexts::gridColumns(507), 1);
    EXPECT_EQ(OverviewTexts::gridColumns(508), 2);
    EXPECT_EQ(OverviewTexts::gridColumns(768), 3);
    EXPECT_EQ(OverviewTexts::gridColumns(100), 1);
}

TEST(OverviewPlaceholdersTest, PulseSwingsBetweenTwoOpacities) {
    EXPECT_DOUBLE_EQ(LoadingPulse::opacityAt(0, false), 0.30);
    EXPECT_DOUBLE_EQ(LoadingPulse::opacityAt(0.95, false), 0.14);
    EXPECT_NEAR(LoadingPulse::opacityAt(0.475, false), 0.22, 1e-9);  // ease-in-out midpoint
    EXPECT_NEAR(LoadingPulse::opacityAt(1.9, false), 0.30, 1e-9);
    // Seven full swings of 1.9 and a half one end at the low point again.
    EXPECT_NEAR(LoadingPulse::opacityAt(1.9 * 7 + 0.95, false), 0.14, 1e-9);
    EXPECT_LT(LoadingPulse::opacityAt(0.2, false), LoadingPulse::opacityAt(0.1, false));
    // With the flag set the opacity stays at 0.30 at each of these times.
    for (double t : {0.0, 0.5, 0.95, 3.3}) EXPECT_EQ(LoadingPulse::opacityAt(t, true), 0.30);
}

TEST(OverviewPlaceholdersTest, ShortcutsOpenTheTwoStorageFeatures) {
    const auto& shortcuts = overviewShortcuts();
    ASSERT_EQ(shortcuts.size(), 2u);
    EXPECT_EQ(shortcuts[0].pluginId, "analyze");
    EXPECT_EQ(shortcuts[0].title(Language::English), "Storage Analysis");
    EXPECT_EQ(shortcuts[0].systemImage, "chart.pie");
    EXPECT_EQ(shortcuts[1].pluginId, "storageHistory");
    EXPECT_EQ(shortcuts[1].title(Language::Chinese), "空间变化");
    EXPECT_EQ(OverviewTexts::lowSpaceTitle(Language::English), "Low Disk Space");
}

}  // namespace
}  // namespace sorvi::overview
