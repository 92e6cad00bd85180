/*
 * Turns an overview snapshot into the plain texts, symbol choice and menu entries of a tray item,
 * in one language. The number formatting is left to the snapshot and to SizeText, while this code
 * decides which figure goes where. The snapshot's report flag splits the work: without a report
 * the result stops at a loading notice, and with one it carries figures, a title and three detail
 * lines.
 */
#include "plugins/notch-overview/NotchTrayContent.h"

#include "core/scan-model/SizeText.h"

namespace sorvi::notch {

// The function-local static is built on the first call and lives until the program ends, so
// callers may keep the reference.
const scan::LocalizedText& NotchTrayContent::openOverviewText() {
    static const scan::LocalizedText text{"打开概览", "Open Overview"};
    return text;
}

NotchTrayContent NotchTrayContent::of(const OverviewSnapshot& snapshot, OverviewNotchMetric left,
                                      OverviewNotchMetric right, scan::AppResolvedLanguage language) {
    const bool zh = language == scan::AppResolvedLanguage::Chinese;
    NotchTrayContent content;
    content.menu.push_back({NotchMenuEntry::Kind::OpenOverview, openOverviewText().in(language), true});
    content.menu.push_back({NotchMenuEntry::Kind::Separator, {}, false});
    // Returning here leaves both figures and the title empty, and the menu ends at three entries.
    if (!snapshot.hasReport) {
        content.symbol = NotchTraySymbol::Loading;
        content.toolTip = zh ? "Sorvi 概览，正在加载" : "Sorvi overview, loading";
        content.menu.push_back({NotchMenuEntry::Kind::Detail, zh ? "正在加载…" : "Loading…", false});
        return content;
    }
    // One pair text feeds both the title and the tooltip, so the two agree; only the title gets a
    // leading space.
    const std::string pair = snapshot.pairText(left, right, language);
    content.symbol = snapshot.isLowSpace ? NotchTraySymbol::LowSpace : NotchTraySymbol::Normal;
    content.leftFigure = snapshot.valueText(left, language);
    content.rightFigure = snapshot.valueText(right, language);
    content.title = " " + pair;
    content.toolTip = (zh ? "Sorvi 概览 " : "Sorvi overview ") + pair;
    // A missing score gives a dash here while gradeText says "Not checked", so the line reads
    // "Health  —  Not checked".
    const std::string score = snapshot.score ? std::to_string(*snapshot.score) : "—";
    content.menu.push_back(
        {NotchMenuEntry::Kind::Detail, (zh ? "健康  " : "Health  ") + score + "  " + snapshot.gradeText(language), false});
    content.menu.push_back({NotchMenuEntry::Kind::Detail,
                            (zh ? "可用  " : "Available  ") +
                                (snapshot.availableBytes ? scan::SizeText::bytes(snapshot.availableBytes) : "—"),
                            false});
    // The warning takes the place of the memory line, so a menu with a report has five entries
    // either way.
    if (snapshot.isLowSpace) {
        content.menu.push_back({NotchMenuEntry::Kind::Detail, zh ? "磁盘空间偏低" : "Low disk space", false});
    } else {
        content.menu.push_back({NotchMenuEntry::Kind::Detail,
                                (zh ? "内存  " : "Memory  ") + (snapshot.memoryUsedPercent
                                                                     ? scan::SizeText::percent(snapshot.memoryUsedPercent)
                                                                     : "—"),
                                false});
    }
    return content;
}

}  // namespace sorvi::notch
