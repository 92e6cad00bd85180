#pragma once

#include <cstdint>
#include <string>

#include "core/scan-model/AppLocalization.h"

namespace sorvi::codingagentsfeature {

using scan::AppResolvedLanguage;
using scan::LocalizedText;

struct SessionsResult;

// The texts of the agent sessions sheet, both languages (Chinese first). Sizes are size texts;
// numbers are plain decimal integers.
struct AgentSessionsTexts {
    AgentSessionsTexts() = delete;

    // Fixed texts by key ("done", "notice", "all", "usage", …); an unknown key gives "".
    [[nodiscard]] static const LocalizedText& fixed(const std::string& key);

    // The reasons the model builds itself.
    [[nodiscard]] static const LocalizedText& couldNotMove();
    [[nodiscard]] static const LocalizedText& cleanupUnfinished();

    // "<agent> · <entry title>".
    [[nodiscard]] static std::string pageTitle(const std::string& agentName, const LocalizedText& entryTitle,
                                               AppResolvedLanguage language);
    // "Older than N days", "Last N days".
    [[nodiscard]] static std::string olderThan(std::int64_t days, AppResolvedLanguage language);
    [[nodiscard]] static std::string lastDays(std::int64_t days, AppResolvedLanguage language);
    // "N days ago" (the timeline's retention marker).
    [[nodiscard]] static std::string daysAgo(std::int64_t days, AppResolvedLanguage language);
    // The overview's session count: "N 个" / "N".
    [[nodiscard]] static std::string sessionCount(std::int64_t count, AppResolvedLanguage language);
    // "Reading titles P%" for a fraction of 0 to 1 (P truncated).
    [[nodiscard]] static std::string readingTitles(double fraction, AppResolvedLanguage language);
    // The list's count line: "N 个 · size" / "N · size".
    [[nodiscard]] static std::string listedLine(std::int64_t count, std::int64_t bytes, AppResolvedLanguage language);
    // The trash bar: "已选 N 个会话" / "N sessions chosen", and "约 size" / "About size".
    [[nodiscard]] static std::string chosen(std::int64_t count, AppResolvedLanguage language);
    [[nodiscard]] static std::string about(std::int64_t bytes, AppResolvedLanguage language);
    // The detail's last-use fact, "Last used <relative>".
    [[nodiscard]] static std::string lastUsed(const std::string& relative, AppResolvedLanguage language);
    // "Showing the first N messages".
    [[nodiscard]] static std::string showingFirst(std::int64_t count, AppResolvedLanguage language);
    // The confirmation's message.
    [[nodiscard]] static std::string confirmation(std::int64_t count, std::int64_t bytes, const std::string& agentName,
                                                  AppResolvedLanguage language);
    // The result banner's headline and one line per reason.
    [[nodiscard]] static std::string resultHeadline(const SessionsResult& result, AppResolvedLanguage language);
    [[nodiscard]] static std::string stayedLine(const std::string& title, std::int64_t count,
                                                AppResolvedLanguage language);
};

}  // namespace sorvi::codingagentsfeature
