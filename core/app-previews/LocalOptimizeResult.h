#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app-previews/OptimizePreviewReport.h"

namespace sorvi::apppreviews {

// Why a step that ran did not simply succeed, and how far it got. A folder reset counts the
// entries it removed and those that stayed (could not be removed); a program step has its
// ending. The cause is the system's first reason, in its own English text ("Permission
// denied"), about `subject`: an entry below the reset folder ("large/a.png"), the folder
// itself, or the program.
struct OptimizeStepShortfall {
    std::string id;  // the step
    std::int64_t removed = 0;
    std::int64_t stayed = 0;
    std::string subject;
    std::string cause;
    std::optional<int> exitStatus;  // a program that exited with this non-zero status
    std::optional<int> signal;      // a program that a signal ended

    friend bool operator==(const OptimizeStepShortfall&, const OptimizeStepShortfall&) = default;
};

// What a run of the maintenance steps gave, step by step (a value: the Optimize page names it
// without reaching the executor that runs the steps).
struct LocalOptimizeResult {
    std::vector<OptimizePreviewEntry> completed;  // ran and succeeded
    std::vector<OptimizePreviewEntry> skipped;    // on the safeguard list
    std::vector<OptimizePreviewEntry> failed;     // ran (or could not be started) and did not succeed
    // Steps this system has no counterpart for (not safe, or no row in the table): never run,
    // never counted as failed; their detail says "Not available on this system."
    std::vector<OptimizePreviewEntry> unavailable;
    // Ran and did part of their work (a folder reset that removed some entries, not all):
    // neither completed nor failed.
    std::vector<OptimizePreviewEntry> partial;
    // For each partial step, and each failed step that has one, what it came to and why.
    std::vector<OptimizeStepShortfall> shortfalls;

    // The shortfall of the step `id`, or null.
    [[nodiscard]] const OptimizeStepShortfall* shortfallOf(std::string_view id) const;

    friend bool operator==(const LocalOptimizeResult&, const LocalOptimizeResult&) = default;
};

// The piece of a result line that tells a partial or failed step with its shortfall, named
// `name`: what went and what stayed, and the cause on what, in the chosen language (the
// system's reason translated for Chinese). `partial` picks "partly done" over "did not succeed".
[[nodiscard]] std::string optimizeShortfallText(std::string_view name, const OptimizeStepShortfall& shortfall,
                                                bool partial, bool chinese);

}  // namespace sorvi::apppreviews
