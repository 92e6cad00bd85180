#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/app-previews/LocalOptimizeResult.h"
#include "core/app-previews/OptimizePreviewReport.h"
#include "core/app-previews/OptimizeSystemFacts.h"

namespace sorvi::platform {
class CommandRunner;
}

namespace sorvi::apppreviews {

// A step carried out by one program: argv[0] is its absolute path, the rest its arguments.
struct OptimizeCommand {
    std::vector<std::string> argv;

    friend bool operator==(const OptimizeCommand&, const OptimizeCommand&) = default;
};

// A step carried out by emptying a cache folder we can name: everything inside it is removed
// through the safe file-system layer (never following a link, never leaving the folder). A
// folder that does not exist is already empty.
struct OptimizeFolderReset {
    std::string folder;

    friend bool operator==(const OptimizeFolderReset&, const OptimizeFolderReset&) = default;
};

using OptimizeAction = std::variant<OptimizeCommand, OptimizeFolderReset>;

// How one step came out: done whole, done in part (a folder reset that removed some entries and
// not others), or not done; with what it came to and why when not done whole.
struct OptimizeStepOutcome {
    enum class Kind : std::uint8_t { Done, Partial, Failed };
    Kind kind = Kind::Done;
    OptimizeStepShortfall shortfall;
};
// Step id to what carrying it out means. A step without a row cannot run here.
using OptimizeCommandTable = std::map<std::string, OptimizeAction, std::less<>>;

// The line that sums up a run in the chosen language: the completed count, the safeguarded
// count when there is one, each step done in part with what went, what stayed and why, and the
// steps that ran and failed (with their cause where one is known). Unavailable steps are not
// named: nothing was tried.
[[nodiscard]] std::string optimizeResultLine(const LocalOptimizeResult& result, bool chinese);

// Runs the steps of an Optimize report one after another, except those on the safeguard list.
// Programs run only through the command runner: argument vectors, standard input from
// /dev/null, output drained and dropped, and a time limit after which the program is ended.
// Holds no mutable state; `run` blocks while the steps run. The runner is not owned.
class LocalOptimizeExecutor {
public:
    static constexpr std::chrono::seconds defaultStepTimeout{60};

    LocalOptimizeExecutor(OptimizeCommandTable table, platform::CommandRunner& runner,
                          std::chrono::milliseconds stepTimeout = defaultStepTimeout);

    // This system's counterparts: the DNS flush through resolvectl while systemd-resolved runs,
    // the thumbnail reset as the emptying of the freedesktop thumbnail cache; the Dock has none.
    [[nodiscard]] static OptimizeCommandTable linuxCommandTable(const OptimizeSystemFacts& facts);

    [[nodiscard]] const OptimizeCommandTable& table() const noexcept { return m_table; }

    // In report order: a skipped id is skipped whatever its safe flag; a step that is not safe
    // or has no table row is unavailable (and never run); every other step is run and is
    // completed when it succeeds, partial when a folder reset removed some entries and not
    // others, else failed. A partial or failed step's shortfall (counts, cause) is in the result.
    [[nodiscard]] LocalOptimizeResult run(const OptimizePreviewReport& report, const std::set<std::string>& skippedIDs) const;

private:
    [[nodiscard]] OptimizeStepOutcome perform(const OptimizeAction& action) const;

    OptimizeCommandTable m_table;
    platform::CommandRunner& m_runner;
    std::chrono::milliseconds m_stepTimeout;
};

}  // namespace sorvi::apppreviews
