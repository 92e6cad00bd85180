#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/scan-model/AppLocalization.h"

// The texts of the agent strata, the retention timeline and the "About This Cleanup" section,
// both languages (Chinese first). Sizes are the size texts of the byte counts.
namespace sorvi::codingagentsfeature {

using scan::LocalizedText;

struct CodingAgentsChartTexts {
    CodingAgentsChartTexts() = delete;

    // Agent strata.
    [[nodiscard]] static LocalizedText byAgent();
    [[nodiscard]] static LocalizedText showAll();
    [[nodiscard]] static LocalizedText legendStays();
    [[nodiscard]] static LocalizedText legendCleanable();
    [[nodiscard]] static LocalizedText legendSelected();
    // "还有 N 个助手 · size" / "N more agents · size" (also for one agent).
    [[nodiscard]] static LocalizedText moreAgents(std::size_t count, std::int64_t bytes);
    [[nodiscard]] static LocalizedText showFewer();
    // The row's help text: used, cleanable and selected sizes joined by " · ".
    [[nodiscard]] static LocalizedText rowHelp(std::int64_t total, std::int64_t cleanable, std::int64_t selected);

    // Retention timeline.
    [[nodiscard]] static LocalizedText cleanOlderThan();
    [[nodiscard]] static LocalizedText dayChoice(std::int64_t days);
    // What the choice would clean: "N 项 · size" / "N items · size".
    [[nodiscard]] static LocalizedText timelineSummary(std::int64_t count, std::int64_t bytes);
    [[nodiscard]] static LocalizedText markerLabel(std::int64_t days);
    [[nodiscard]] static LocalizedText sixMonthsAgo();
    [[nodiscard]] static LocalizedText threeMonthsAgo();
    [[nodiscard]] static LocalizedText oneMonthAgo();
    [[nodiscard]] static LocalizedText now();

    // "About This Cleanup".
    struct Column {
        LocalizedText heading;
        std::string symbol;
        std::vector<LocalizedText> lines;
    };
    struct Promise {
        LocalizedText text;
        std::string symbol;
    };
    [[nodiscard]] static LocalizedText contractTitle();
    // "认得 N 个编程助手" / "Knows N coding agents".
    [[nodiscard]] static LocalizedText contractSubtitle(std::size_t agentCount);
    // Suggested, needs review, kept.
    [[nodiscard]] static const std::vector<Column>& contractColumns();
    [[nodiscard]] static const std::vector<Promise>& contractPromises();
};

}  // namespace sorvi::codingagentsfeature
