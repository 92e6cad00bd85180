/*
 * Turns the readings in the card bodies into the colours, texts, widths and rows that the cards
 * draw. The functions keep no state and work only from their arguments, so they can be called in
 * any order. Optional readings mostly pass through finiteValue or shareFraction first, and an
 * absent one ends as a quiet tint, a dash, a missing line or a minimum width. Texts are picked for
 * the language passed in, so a language change means asking again.
 */
#include "app/overview/rules/CardVisuals.h"

#include <algorithm>
#include <cmath>

#include "core/scan-model/EnglishCount.h"

namespace sorvi::overview {

using scan::EnglishCount;

// A set colour wins whatever the share is: the video-memory row from gpuRows stays Info even when
// nearly full, while its usage row carries no colour and follows usageTint.
ThemeColor MetricBarRow::rowColor() const {
    if (color) return *color;
    const auto share = finiteValue(percent);
    return share ? usageTint(*share) : ThemeColor::Quiet;
}

ThemeColor CardVisuals::cpuColor(const CPUVisualBody& body) {
    const auto usage = finiteValue(body.usage);
    return usage ? usageTint(*usage) : ThemeColor::Quiet;
}

std::string CardVisuals::cpuRingText(const CPUVisualBody& body, Language language) { return percentText(body.usage, language); }

// Rounds the row count up so a partial last row still appears. With 10 cores in 4 columns, (10 +
// 3) / 4 gives 3 rows, the last being 8, 9, -1, -1. Callers must test for -1 before using an entry
// as a core index or caption.
std::vector<std::vector<int>> CardVisuals::coreGridRows(std::size_t cores, int columns) {
    std::vector<std::vector<int>> rows;
    // Must come before the cast and the division: zero columns would divide by zero, and a
    // negative count would become a huge unsigned width.
    if (columns < 1 || cores == 0) return rows;
    const std::size_t width = static_cast<std::size_t>(columns);
    const std::size_t count = (cores + width - 1) / width;
    for (std::size_t r = 0; r < count; ++r) {
        std::vector<int> row;
        for (std::size_t c = 0; c < width; ++c) {
            const std::size_t index = r * width + c;
            row.push_back(index < cores ? static_cast<int>(index) : -1);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The floor of 3 keeps an idle core visible as a stub; it takes over once the fraction falls below
// about 0.09.
double CardVisuals::coreLevelHeight(double value) { return std::max(34.0 * shareFraction(value), 3.0); }

std::string CardVisuals::coresEstimatedNote(Language language) {
    return pick(language, "核心负载按平均值估算", "Per-core load estimated from average");
}

// The used and available lines are always present; swap, cache and pressure join only when they
// have something to show, so callers can't rely on a line's position.
std::vector<FigureLine> CardVisuals::memoryLines(const MemoryVisualBody& body, Language language) {
    std::vector<FigureLine> lines;
    lines.push_back({usageTint(body.usedPercent), 1, pick(language, "内存", "Memory"),
                     bytesText(body.usedBytes, language) + " / " + bytesText(body.totalBytes, language)});
    if (body.swapTotalBytes && *body.swapTotalBytes > 0) {
        lines.push_back({ThemeColor::Danger, 0.72, "Swap",
                         bytesText(body.swapUsedBytes, language) + " / " + bytesText(body.swapTotalBytes, language)});
    }
    lines.push_back({ThemeColor::Line, 0.55, pick(language, "可用", "Avail"), bytesText(body.availBytes, language)});
    if (body.cachedBytes && *body.cachedBytes >= 1) {
        lines.push_back({ThemeColor::Accent, 0.42, pick(language, "缓存", "Cache"), bytesText(body.cachedBytes, language)});
    }
    if (body.pressure && !body.pressure->empty()) {
        // Opacity 0 leaves this line without a visible swatch, as pressure is a word and not a
        // share of the bar.
        lines.push_back({ThemeColor::Muted, 0, pick(language, "压力", "Pressure"), StatusCards::pressureLabel(*body.pressure, language)});
    }
    return lines;
}

std::optional<Span> CardVisuals::swapMarker(const MemoryVisualBody& body, double width) {
    const double used = shareFraction(body.usedPercent);
    const auto swap = finiteValue(body.swapPercent);
    // The swap limit is tested on the raw reading, the used limit on the fraction, so the 5 and
    // the 0.05 are on different scales.
    if (!swap || !(*swap > 5) || !(used > 0.05)) return std::nullopt;
    const double usedWidth = used * width;
    const double s = shareFraction(swap);
    const double markerWidth = std::max(std::min(width * s * 0.18, usedWidth * 0.18), 3.0);
    // When the used part is narrower than the 3-point minimum, the start is held at 0 and the
    // marker reaches past the used part instead of leaving the bar on the left.
    return Span{std::max(usedWidth - markerWidth, 0.0), markerWidth};
}

// Joins only the parts that are known, and returns nothing rather than an empty line when none is.
// Without a name, 8 cores at 45 degrees read "8 核 · 45.0°C" in Chinese. A temperature of zero or
// below counts as no reading.
std::optional<std::string> CardVisuals::gpuMetaLine(const GPUVisualBody& body, Language language) {
    std::vector<std::string> parts;
    if (body.name && !body.name->empty()) parts.push_back(*body.name);
    if (body.coreCount && *body.coreCount >= 1) {
        parts.push_back(pick(language, std::to_string(*body.coreCount) + " 核", EnglishCount::text(*body.coreCount, "core", "cores")));
    }
    if (const auto temperature = finiteValue(body.temperature); temperature && *temperature > 0) {
        parts.push_back(fixed(*temperature, 1) + "°C");
    }
    if (parts.empty()) return std::nullopt;
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : " · ") + part;
    return out;
}

std::vector<MetricBarRow> CardVisuals::gpuRows(const GPUVisualBody& body, Language language) {
    std::vector<MetricBarRow> rows;
    const auto usage = finiteValue(body.usage);
    // The last field hides the text whenever a percent exists, so the text shows only when there
    // is no share to draw.
    rows.push_back({pick(language, "使用", "Usage"), percentText(usage, language), usage, std::nullopt, true});
    const auto total = finiteValue(body.memoryTotal);
    if (total && *total > 0) {
        // Starts as a dash without a bar and stays so when the total is known but the used amount
        // is not.
        MetricBarRow memory{pick(language, "显存", "VRAM"), "—", std::nullopt, ThemeColor::Info, false};
        if (const auto used = finiteValue(body.memoryUsed)) {
            memory.value = StatusCards::formatGPUMemory(*used) + " / " + StatusCards::formatGPUMemory(*total);
            // The check above keeps the total over zero for this division. 6 used of 8 gives 75; a
            // used figure above the total is held at 100.
            memory.percent = std::clamp(*used / *total * 100, 0.0, 100.0);
        }
        rows.push_back(std::move(memory));
    }
    return rows;
}

// One figure, the highest over the disks, decides for the whole card. The 95 test has to come
// first because such a value also passes the 90 test; 92 gives High.
CardVisuals::DiskHint CardVisuals::diskHint(const DiskVisualBody& body) {
    const double highest = StatusCards::highestUsedPercent(body.disks);
    if (highest >= 95) return DiskHint::Critical;
    if (highest >= 90) return DiskHint::High;
    return DiskHint::None;
}

std::string CardVisuals::diskHintText(DiskHint hint, Language language) {
    switch (hint) {
        case DiskHint::None: return {};
        case DiskHint::High: return pick(language, "磁盘使用紧张，可以做一次清理", "Disk usage is high, consider a cleanup");
        case DiskHint::Critical: return pick(language, "磁盘几乎已满，建议立即清理", "Disk almost full, clean up soon");
    }
    return {};
}

// A missing or zero share still draws 4 wide, unlike batteryChargeWidth, which draws nothing at
// zero.
double CardVisuals::diskFillWidth(std::optional<double> percent, double width) {
    return std::max(width * shareFraction(percent), 4.0);
}

// Recorded history alone is enough, so the line stays while both current rates are zero.
bool CardVisuals::showsThroughput(const DiskVisualBody& body) {
    return (body.readRate && *body.readRate > 0) || (body.writeRate && *body.writeRate > 0) || !body.readHistory.empty() ||
           !body.writeHistory.empty();
}

// Here low values are the alarming ones, the reverse of usageTint's use for load. Both limits are
// inclusive: 10 is Danger, 20 is Amber.
ThemeColor CardVisuals::batteryTint(std::optional<double> percent) {
    const auto value = finiteValue(percent);
    if (!value) return ThemeColor::Quiet;
    if (*value <= 10) return ThemeColor::Danger;
    if (*value <= 20) return ThemeColor::Amber;
    return ThemeColor::Success;
}

double CardVisuals::batteryNormalized(std::optional<double> percent) { return shareFraction(percent); }

// The charge fills glyphWidth less 8: a glyph of 48 at a fraction of 0.5 gives 20. A tiny charge
// is raised to 4 so it can be seen, while zero or missing gives 0. The outer maximum also keeps a
// glyph narrower than 8 from giving a negative width.
double CardVisuals::batteryChargeWidth(std::optional<double> percent, double glyphWidth) {
    const double normalized = batteryNormalized(percent);
    return std::max((glyphWidth - 8) * normalized, normalized > 0 ? 4.0 : 0.0);
}

std::string CardVisuals::batteryPercentText(std::optional<double> percent) {
    const auto value = finiteValue(percent);
    return value ? fixed(*value, 1) + "%" : "—";
}

bool CardVisuals::hasFlow(const PowerVisualBody& body) {
    auto positive = [](std::optional<double> value) { return value && *value > 0; };
    return positive(body.adapterPower) || positive(body.systemPower) || positive(body.batteryPower);
}

std::vector<CardVisuals::WattChip> CardVisuals::flowChips(const PowerVisualBody& body, Language language) {
    std::vector<WattChip> chips;
    if (body.adapterPower && *body.adapterPower > 0)
        chips.push_back({"powerplug", pick(language, "适配器", "Adapter"), *body.adapterPower, ThemeColor::Accent});
    if (body.systemPower && *body.systemPower > 0)
        chips.push_back({"gauge.with.dots.needle.50percent", pick(language, "系统", "System"), *body.systemPower, ThemeColor::Muted});
    // The battery figure may have either sign. The charging flag alone picks the label, and the
    // chip shows the magnitude, so -12.5 while not charging reads as a drain of 12.5.
    if (const auto battery = finiteValue(body.batteryPower); battery && *battery != 0) {
        if (body.isCharging)
            chips.push_back({"arrow.down.to.line", pick(language, "充入", "Charge"), std::fabs(*battery), ThemeColor::Success});
        else
            chips.push_back({"arrow.up.right", pick(language, "放电", "Drain"), std::fabs(*battery), ThemeColor::Amber});
    }
    return chips;
}

// Five chips give rows of 2, 2 and 1. The end is capped at the list's size, and a short last row
// gets no filler, unlike coreGridRows.
std::vector<std::vector<PowerVisualBody::Chip>> CardVisuals::chipRows(const std::vector<PowerVisualBody::Chip>& chips) {
    std::vector<std::vector<PowerVisualBody::Chip>> rows;
    for (std::size_t i = 0; i < chips.size(); i += 2) {
        rows.emplace_back(chips.begin() + static_cast<std::ptrdiff_t>(i),
                          chips.begin() + static_cast<std::ptrdiff_t>(std::min(i + 2, chips.size())));
    }
    return rows;
}

// Memory and disk share the word for used but keep separate enumerators, so either wording can
// change without touching the other.
std::string cardCaption(CardCaption caption, Language language) {
    switch (caption) {
        case CardCaption::CpuTotal: return pick(language, "总计", "Total");
        case CardCaption::CpuLoad: return pick(language, "负载", "LOAD");
        case CardCaption::MemoryUsed: return pick(language, "已用", "Used");
        case CardCaption::DiskUsed: return pick(language, "已用", "Used");
        case CardCaption::DiskTotal: return pick(language, "总量", "Total");
        case CardCaption::DiskFree: return pick(language, "空闲", "Free");
        case CardCaption::DiskRead: return pick(language, "读", "R");
        case CardCaption::DiskWrite: return pick(language, "写", "W");
        case CardCaption::DiskExternal: return pick(language, "外接", "Ext");
        case CardCaption::NetworkDown: return pick(language, "下载", "Down");
        case CardCaption::NetworkUp: return pick(language, "上传", "Up");
        case CardCaption::HeroTitle: return pick(language, "系统状态", "System Health");
        case CardCaption::HeroScore: return pick(language, "健康度", "HEALTH");
    }
    return {};
}

}  // namespace sorvi::overview
