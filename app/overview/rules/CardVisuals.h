#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/overview/rules/OverviewTheme.h"
#include "app/overview/rules/StatusCards.h"

namespace sorvi::overview {

// A labelled metric line with an optional share bar, as the cards draw it.
struct MetricBarRow {
    std::string label{};
    std::string value{};
    std::optional<double> percent{};
    std::optional<ThemeColor> color{};
    bool hideValueWhenPercent = false;

    [[nodiscard]] bool showsValue() const { return !(percent && hideValueWhenPercent); }
    // The given colour, else the usage tint of the share.
    [[nodiscard]] ThemeColor rowColor() const;
    [[nodiscard]] double fraction() const { return shareFraction(percent); }
    friend bool operator==(const MetricBarRow&, const MetricBarRow&) = default;
};

// One line of a card's figure list (memory card): swatch colour and opacity, label, value.
struct FigureLine {
    ThemeColor swatch = ThemeColor::Line;
    double swatchOpacity = 1;
    std::string label{};
    std::string value{};
    friend bool operator==(const FigureLine&, const FigureLine&) = default;
};

struct Span {
    double start = 0;
    double width = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

// What the visual bodies derive from their records before drawing.
struct CardVisuals {
    CardVisuals() = delete;

    // Processor: ring/bar fraction and tint (quiet without a usage), the core grid rows.
    [[nodiscard]] static ThemeColor cpuColor(const CPUVisualBody& body);
    [[nodiscard]] static std::string cpuRingText(const CPUVisualBody& body, Language language);
    // Core indices per grid row; -1 marks a filler that keeps the last row's cell widths.
    [[nodiscard]] static std::vector<std::vector<int>> coreGridRows(std::size_t cores, int columns);
    [[nodiscard]] static double coreLevelHeight(double value);  // 3 … 34 points
    [[nodiscard]] static std::string coreCaption(int index) { return "C" + std::to_string(index + 1); }
    [[nodiscard]] static std::string coresEstimatedNote(Language language);

    // Memory: the figure lines and the swap marker over a bar `width` points wide.
    [[nodiscard]] static std::vector<FigureLine> memoryLines(const MemoryVisualBody& body, Language language);
    [[nodiscard]] static std::optional<Span> swapMarker(const MemoryVisualBody& body, double width);

    // Graphics: the meta line and the usage and video-memory rows.
    [[nodiscard]] static std::optional<std::string> gpuMetaLine(const GPUVisualBody& body, Language language);
    [[nodiscard]] static std::vector<MetricBarRow> gpuRows(const GPUVisualBody& body, Language language);

    // Disk: the fullness warning (none below 90, critical from 95), the capsule fill width
    // (never below 4), whether the throughput line shows, and its texts.
    enum class DiskHint { None, High, Critical };
    [[nodiscard]] static DiskHint diskHint(const DiskVisualBody& body);
    [[nodiscard]] static std::string diskHintText(DiskHint hint, Language language);
    [[nodiscard]] static double diskFillWidth(std::optional<double> percent, double width);
    [[nodiscard]] static bool showsThroughput(const DiskVisualBody& body);

    // Power: battery tint and fill, the flow chips, the fact chips in rows of two.
    [[nodiscard]] static ThemeColor batteryTint(std::optional<double> percent);
    [[nodiscard]] static double batteryNormalized(std::optional<double> percent);
    [[nodiscard]] static double batteryChargeWidth(std::optional<double> percent, double glyphWidth);
    [[nodiscard]] static std::string batteryPercentText(std::optional<double> percent);
    [[nodiscard]] static bool hasFlow(const PowerVisualBody& body);
    struct WattChip {
        std::string icon{};
        std::string label{};
        double watts = 0;
        ThemeColor tint = ThemeColor::Muted;
        [[nodiscard]] std::string wattText() const { return fixed(watts, 1) + "W"; }
        friend bool operator==(const WattChip&, const WattChip&) = default;
    };
    [[nodiscard]] static std::vector<WattChip> flowChips(const PowerVisualBody& body, Language language);
    [[nodiscard]] static std::vector<std::vector<PowerVisualBody::Chip>> chipRows(const std::vector<PowerVisualBody::Chip>& chips);
};

// The fixed captions the card visuals draw beside their values.
enum class CardCaption {
    CpuTotal,       // "总计" / "Total"
    CpuLoad,        // "负载" / "LOAD"
    MemoryUsed,     // "已用" / "Used"
    DiskUsed,       // "已用" / "Used"
    DiskTotal,      // "总量" / "Total"
    DiskFree,       // "空闲" / "Free"
    DiskRead,       // "读" / "R"
    DiskWrite,      // "写" / "W"
    DiskExternal,   // "外接" / "Ext"
    NetworkDown,    // "下载" / "Down"
    NetworkUp,      // "上传" / "Up"
    HeroTitle,      // "系统状态" / "System Health"
    HeroScore,      // "健康度" / "HEALTH"
};

[[nodiscard]] std::string cardCaption(CardCaption caption, Language language);

}  // namespace sorvi::overview
