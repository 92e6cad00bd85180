#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/scan-model/AppLocalization.h"

namespace sorvi::kit {

// The texts of the busy notice and the folder path row. Pure; thread-safe.
struct FeatureNotices {
    FeatureNotices() = delete;

    // Why a page cannot start its action while another task runs. Only an absent title gives the
    // sentence without one (an empty title still uses the sentence with it).
    [[nodiscard]] static std::string busyElsewhereMessage(const std::optional<std::string>& runningTaskTitle,
                                                          std::string_view blockedAction,
                                                          scan::AppResolvedLanguage language);
    // "查看" / "Show".
    [[nodiscard]] static std::string showTitle(scan::AppResolvedLanguage language);
    // The folder row's back button help unless the caller gave one.
    [[nodiscard]] static std::string backHelp(const std::optional<std::string>& given, scan::AppResolvedLanguage language);
    // "当前路径" / "Current Path".
    [[nodiscard]] static std::string currentPathLabel(scan::AppResolvedLanguage language);
};

}  // namespace sorvi::kit
