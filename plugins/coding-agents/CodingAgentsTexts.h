#pragma once

#include <string>

#include "core/scan-model/AppLocalization.h"

namespace sorvi::codingagentsfeature {

using scan::LocalizedText;

// The feature's own texts, both languages (Chinese first).
struct CodingAgentsTexts {
    CodingAgentsTexts() = delete;
    [[nodiscard]] static LocalizedText scanTaskTitle();
    [[nodiscard]] static LocalizedText scanTaskDetail();
    [[nodiscard]] static LocalizedText cleanTaskTitle();
    [[nodiscard]] static LocalizedText cleanTaskDetail();
    // "Scan" before the first report, "Rescan" once there is one.
    [[nodiscard]] static LocalizedText primaryActionTitle(bool hasReport);
    // A clean step that failed after another removed data; `reason` is the service's message.
    [[nodiscard]] static LocalizedText cleanFailure(const std::string& reason);
};

}  // namespace sorvi::codingagentsfeature
