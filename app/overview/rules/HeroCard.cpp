/*
 * Builds the hero area's data from a status report and answers the texts, colours and ring value
 * drawn from it. HeroCard::from fills the record once; the other card methods read its stored
 * score or uptime. The free-space text and host summary are fixed in the language given to from,
 * while the remaining texts take a language on each call, so a language switch needs a new card.
 * The score is cut into ranges only in band, which colour, label and message all follow.
 * ProgressBarGeometry separately bounds a share and scales it to a bar.
 */
#include "app/overview/rules/HeroCard.h"

#include <cmath>
#include <vector>

#include "app/overview/rules/StatusCards.h"
#include "core/system-report/SystemReport.h"

namespace sorvi::overview {

HeroCard HeroCard::from(const status::SystemReport& report, bool isLive, Language language) {
    HeroCard card;
    card.score = report.healthScore;
    card.uptime = report.uptime;
    if (report.disks && !report.disks->empty()) {
        const auto& first = report.disks->front();
        // Only the first listed disk counts, and both figures are needed; otherwise the text keeps
        // its default.
        if (first.total && first.used) card.availableDiskText = StatusCards::freeSpaceText(*first.total, *first.used, language);
    }
    card.isLive = isLive;
    card.hostSummary = hostSummaryText(report, language);
    return card;
}

// Parts run in a fixed order: model or host name, processor, memory and disk totals, system
// version. An unknown processor or version is left out, but the first part always has a source,
// falling back to a generic name.
std::string HeroCard::hostSummaryText(const status::SystemReport& report, Language language) {
    std::vector<std::string> parts;
    const auto& hardware = report.hardware;
    if (hardware && hardware->model) {
        parts.push_back(*hardware->model);
    } else if (report.host) {
        // The status sampler may write the host already joined with its chip, sizes and system
        // (" · " inside): only its name is taken, the other parts are added below from the
        // report, so no part shows twice and the sizes are the cards' figures.
        const std::string separator = " \xC2\xB7 ";
        // Without a separator, find returns npos and substr keeps the whole host text.
        parts.push_back(report.host->substr(0, report.host->find(separator)));
    } else {
        parts.push_back(pick(language, "这台电脑", "This Computer"));
    }

    if (auto chip = StatusCards::processorSummary(report)) parts.push_back(*chip);

    // The memory and disk totals are written as the memory and disk cards write them, from the
    // same figures; the hardware section's own texts only stand in for a missing total.
    const std::optional<std::int64_t> memoryTotal = report.memory ? report.memory->total : std::nullopt;
    const std::string memoryText = !memoryTotal && hardware && hardware->totalRAM ? *hardware->totalRAM
                                                                                  : bytesText(memoryTotal, language);
    std::optional<std::int64_t> firstDiskTotal;
    if (report.disks && !report.disks->empty()) firstDiskTotal = report.disks->front().total;
    const std::string diskText = !firstDiskTotal && hardware && hardware->diskSize ? *hardware->diskSize
                                                                                   : bytesText(firstDiskTotal, language);
    const std::string unknown = unknownWord(language);
    // The pair is dropped only when both halves are unknown; with one known, the other shows the
    // unknown word beside it. This relies on bytesText writing a missing total exactly as
    // unknownWord does.
    if (!(memoryText == unknown && diskText == unknown)) parts.push_back(memoryText + " / " + diskText);

    if (hardware && hardware->osVersion && !hardware->osVersion->empty()) parts.push_back(*hardware->osVersion);

    std::string out;
    for (const auto& part : parts) {
        // Testing the text built so far, not the part's position, avoids a leading separator when
        // the first part is empty.
        if (!out.empty()) out += " · ";
        out += part;
    }
    return out;
}

// The limits are inclusive and tested from the top: 76 is Good, 75 and 46 are Fair, 45 is
// HighPressure. A missing score is a band of its own and must be caught before the score is read.
HealthBand HeroCard::band() const {
    if (!score) return HealthBand::Unchecked;
    if (*score >= 76) return HealthBand::Good;
    if (*score >= 46) return HealthBand::Fair;
    return HealthBand::HighPressure;
}

ThemeColor HeroCard::scoreColor() const {
    switch (band()) {
        case HealthBand::Unchecked: return ThemeColor::Quiet;
        case HealthBand::Good: return ThemeColor::Success;
        case HealthBand::Fair: return ThemeColor::Amber;
        case HealthBand::HighPressure: return ThemeColor::Danger;
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new band isn't handled.
    return ThemeColor::Quiet;
}

std::string HeroCard::statusLabel(Language language) const {
    switch (band()) {
        case HealthBand::Unchecked: return pick(language, "未检查", "Not Checked");
        case HealthBand::Good: return pick(language, "良好", "Good");
        case HealthBand::Fair: return pick(language, "一般", "Fair");
        case HealthBand::HighPressure: return pick(language, "紧张", "High Pressure");
    }
    return {};
}

std::string HeroCard::statusMessage(Language language) const {
    switch (band()) {
        case HealthBand::Unchecked: return pick(language, "等待状态刷新。", "Waiting for a status refresh.");
        case HealthBand::Good:
            return pick(language, "当前状态轻松，可以按需整理。", "The system looks healthy. Clean up only if needed.");
        case HealthBand::Fair:
            return pick(language, "有一些压力，建议先做一次预览检查。", "There is some pressure. A preview check is a good next step.");
        case HealthBand::HighPressure:
            return pick(language, "压力偏高，建议优先预览清理并查看磁盘占用。",
                        "Pressure is high. Start with a cleanup preview and check disk usage.");
    }
    return {};
}

// The text tells a missing score from a real 0, which ringValue can't: both leave the ring at 0.
std::string HeroCard::scoreText(Language language) const {
    return score ? std::to_string(*score) : pick(language, "未知", "N/A");
}

// A score of 82 gives 0.82. Nothing is bounded here, so a score above 100 gives a value over 1.
double HeroCard::ringValue() const { return score ? static_cast<double>(*score) / 100.0 : 0.0; }

std::string HeroCard::uptimeChipText(Language language) const {
    return uptime ? *uptime : pick(language, "未检查", "Not checked");
}

// The finite test has to be explicit: NaN fails both comparisons and would otherwise be returned
// as the share. Infinity counts as 0, not as a full bar, while 1.4 is cut to 1.
double ProgressBarGeometry::fraction(double value) {
    if (!std::isfinite(value) || value <= 0) return 0;
    return value > 1 ? 1 : value;
}

// A share of 0.25 on a bar 200 wide fills 50. There is no minimum width, so an empty share draws
// nothing.
double ProgressBarGeometry::fillWidth(double value, double width) { return fraction(value) * width; }

}  // namespace sorvi::overview
