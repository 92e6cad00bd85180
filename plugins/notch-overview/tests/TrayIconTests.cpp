/*
 * Checks how tray figures are shortened and how two of them are painted into a tray-sized icon.
 * The first test compares text alone; the second builds a status report, turns it into a snapshot
 * and then into tray content, and paints that. Painted icons are judged by counting visible pixels
 * in a band of rows and by comparing whole images, so no exact glyph shape is fixed.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "core/system-report/SystemReport.h"
#include "plugins/notch-overview/NotchTrayContent.h"
#include "plugins/notch-overview/desktop/TrayIconPainter.h"

namespace sorvi::notch {
namespace {

// How many pixels of the rows [top, bottom) are drawn at all.
int inkedPixels(const QImage& image, int top, int bottom) {
    int count = 0;
    // The alpha threshold of 96 out of 255 leaves out faint antialiased edges.
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 96) ++count;
    return count;
}

TEST(TrayIconTest, CompactFiguresFitTheIcon) {
    // Rounding and cutting both occur: 128.4 becomes 128 while 3.5 keeps its decimal, 1,234.5
    // loses its comma and rounds up to 1235, and of two rates only the first stays. Text without a
    // number passes through unchanged.
    const struct {
        const char* figure;
        const char* compact;
    } cases[] = {{"128.4 GB", "128G"}, {"3.5 GB", "3.5G"}, {"1,234.5 GB", "1235G"}, {"63.4%", "63%"},
                 {"99.5%", "100%"},    {"87", "87"},       {"—", "—"},          {"↓1.25 ↑0.04", "↓1.25"},
                 {"Loading", "Loading"}};
    for (const auto& c : cases)
        EXPECT_EQ(compactFigure(QString::fromUtf8(c.figure)), QString::fromUtf8(c.compact)) << c.figure;
}

TEST(TrayIconTest, DrawsTwoFiguresOrTheLoadingSymbolAtTheTraySize) {
    status::SystemReport report;
    report.healthScore = 87;
    report.disks = std::vector<status::SystemReport::Disk>{status::SystemReport::Disk{}};
    // 500 GB less 371.6 GB used leaves 128.4 GB free for the second figure.
    report.disks->front().total = 500'000'000'000;
    report.disks->front().used = 371'600'000'000;
    const auto figures = NotchTrayContent::of(OverviewSnapshot::from(&report, false), OverviewNotchMetric::Health,
                                              OverviewNotchMetric::Available, scan::AppResolvedLanguage::English);
    for (const int size : {22, 32}) {
        // At scale 2.0, size 22 gives 44 pixels, so the halves split at row 22.
        const QImage icon = drawTrayIcon(figures, size, TrayIconVariant::Dark, 2.0);
        EXPECT_EQ(icon.width(), size * 2) << "drawn at the device pixels of the tray's size";
        EXPECT_GT(inkedPixels(icon, 0, icon.height() / 2), 10) << "the left figure on the upper line";
        EXPECT_GT(inkedPixels(icon, icon.height() / 2, icon.height()), 10) << "the right figure on the lower line";
    }
    // Figures and size match in both calls, so only the variant can make the images differ.
    const QImage light = drawTrayIcon(figures, 32, TrayIconVariant::Light);
    const QImage dark = drawTrayIcon(figures, 32, TrayIconVariant::Dark);
    EXPECT_NE(light, dark) << "dark figures for a light panel, light ones for a dark panel";

    const auto loading = NotchTrayContent::of(OverviewSnapshot::empty(), OverviewNotchMetric::Health,
                                              OverviewNotchMetric::Available, scan::AppResolvedLanguage::English);
    const QImage symbol = drawTrayIcon(loading, 32, TrayIconVariant::Dark);
    EXPECT_GT(inkedPixels(symbol, 0, 32), 20);
    EXPECT_NE(symbol, dark);
}

}  // namespace
}  // namespace sorvi::notch
