#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/coding-agents/CodingAgentEnvironment.h"
#include "core/coding-agents/CodingAgentPlan.h"
#include "core/coding-agents/CodingAgentReport.h"
#include "core/coding-agents/FolderMeasure.h"

namespace sorvi::scan {
class ScanCancellationToken;
class ScanProgress;
}  // namespace sorvi::scan

namespace sorvi::codingagents {

// Turns the catalogue and one environment into one report: decides per agent whether it is
// installed, running or gone, measures everything the plans point at in one pass (through the
// scanning worker when the environment asks for it, else or as a fallback in process), then
// builds each agent's record and entries. Reads only the file system and the process table;
// changes nothing. Synchronous; the token is honoured and a cancelled scan still returns a
// report (with what was finished). Progress may arrive from the worker's reading thread.
struct CodingAgentScanner {
    CodingAgentScanner() = delete;

    using ProgressHandler = std::function<void(const scan::ScanProgress&)>;
    using Token = std::shared_ptr<const scan::ScanCancellationToken>;

    // An agent neither installed nor running whose data was last used longer ago than this has
    // its data offered as left behind after uninstalling.
    static constexpr std::chrono::seconds leftoverAge{2'592'000};

    // What measures a scan's roots and items, as measure does (it is measure itself unless a
    // caller gives another, one that watches or wraps it).
    using Sizer = std::function<FolderMeasure::Tables(
        const std::vector<std::string>& roots, const std::vector<std::string>& items,
        const std::set<std::string>& datedPaths, CodingAgentEnvironment::Sizing sizing, const Token& cancellation,
        const ProgressHandler& onProgress)>;

    [[nodiscard]] static CodingAgentReport scan(const std::vector<CodingAgent>& catalog,
                                                const CodingAgentEnvironment& environment, const Token& cancellation,
                                                const ProgressHandler& onProgress);
    // The same, measuring through `sizer`. The identities of the members are held to the moment
    // before the sizer is called: whatever changes once it runs keeps none.
    [[nodiscard]] static CodingAgentReport scan(const std::vector<CodingAgent>& catalog,
                                                const CodingAgentEnvironment& environment, const Token& cancellation,
                                                const ProgressHandler& onProgress, const Sizer& sizer);

    // The plan of one agent; nothing when it has no root and no rule matches anything.
    [[nodiscard]] static std::optional<CodingAgentPlan> plan(const CodingAgent& agent,
                                                             const CodingAgentEnvironment& environment,
                                                             const std::vector<std::string>& processPaths,
                                                             const std::vector<std::string>& foreignRoots);

    // Root sizes (each root's full size, nested roots included) and the sizes and dates of the
    // items; folders in `datedPaths` are walked in process for their newest date. Each item the
    // measuring read itself is in the walked table as it read it (a file by its own status, a
    // folder by the walk that measured it, in process or in the worker).
    [[nodiscard]] static FolderMeasure::Tables measure(
        const std::vector<std::string>& roots, const std::vector<std::string>& items,
        const std::set<std::string>& datedPaths, CodingAgentEnvironment::Sizing sizing, const Token& cancellation,
        const ProgressHandler& onProgress);
};

}  // namespace sorvi::codingagents
