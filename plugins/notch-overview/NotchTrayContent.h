#pragma once

#include <string>
#include <vector>

#include "core/scan-model/AppLocalization.h"
#include "plugins/notch-overview/OverviewNotchMetric.h"
#include "plugins/notch-overview/OverviewSnapshot.h"

namespace sorvi::notch {

// Which symbol the tray item shows: loading before the first report, the warning while space is
// low, the plain figures otherwise.
enum class NotchTraySymbol { Loading, Normal, LowSpace };

// One entry of the tray item's menu.
struct NotchMenuEntry {
    enum class Kind { OpenOverview, Separator, Detail };
    Kind kind = Kind::Detail;
    std::string text;
    bool enabled = false;
    friend bool operator==(const NotchMenuEntry&, const NotchMenuEntry&) = default;
};

// Everything the tray item shows for one snapshot, in one language. Qt-free.
struct NotchTrayContent {
    NotchTraySymbol symbol = NotchTraySymbol::Loading;
    // The two chosen figures as the icon draws them (empty before the first report).
    std::string leftFigure;
    std::string rightFigure;
    // " <pair>" with a report, "" before one.
    std::string title;
    std::string toolTip;
    // "Open Overview", a separator, then "Loading…" or the health, free-space and memory (or
    // low-space) lines.
    std::vector<NotchMenuEntry> menu;

    [[nodiscard]] static NotchTrayContent of(const OverviewSnapshot& snapshot, OverviewNotchMetric left,
                                             OverviewNotchMetric right, scan::AppResolvedLanguage language);
    // "打开概览" / "Open Overview".
    [[nodiscard]] static const scan::LocalizedText& openOverviewText();

    friend bool operator==(const NotchTrayContent&, const NotchTrayContent&) = default;
};

}  // namespace sorvi::notch
