#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/system-report/SystemReport.h"

namespace sorvi::platform {
class ProcessTable;
class ProcReader;
}  // namespace sorvi::platform

namespace sorvi::status {

// One line of `ps -axo pid=,ppid=,pcpu=,pmem=,comm=` output. The five-column form is tried
// first; a line whose numbers do not fit it is read as pid, pcpu, pmem, command. Absent when
// neither form fits.
[[nodiscard]] std::optional<SystemReport::ProcessInfo> parseProcessLine(std::string_view line);

// Every line that parses, in line order.
[[nodiscard]] std::vector<SystemReport::ProcessInfo> parseProcessSnapshot(std::string_view text);

// Stable sort by `cpu`, highest first; an absent share counts as 0.
void sortBusiestFirst(std::vector<SystemReport::ProcessInfo>& rows);

// The process list together with what identifies each listed process beyond its pid (its
// start time), so that an action on a row can never reach a process that took over the pid.
struct ProcessListing {
    std::vector<SystemReport::ProcessInfo> rows;  // busiest first
    std::map<std::int64_t, std::uint64_t> startTicks;
};

// Builds the process list from the process table. The processor share of a process is its
// processor time since the previous listing divided by the wall time between them (percent
// of one core, may exceed 100); a process seen for the first time gets its average over its
// lifetime, as ps computes it. The memory share is resident memory over total memory.
//
// Thread-safe; the previous sample is kept under its own lock, never held while /proc is read.
class ProcessListSampler {
public:
    using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

    ProcessListSampler(platform::ProcessTable& table, const platform::ProcReader& proc, MonotonicClock clock = {});

    [[nodiscard]] ProcessListing sample();

private:
    struct Previous {
        std::uint64_t startTicks = 0;
        std::uint64_t cpuTicks = 0;
        // What named the process last time, kept for as long as its start time and short name
        // stay the same, so a refresh reads only each process's stat file.
        std::string comm;
        std::optional<std::string> executable;
        std::optional<std::string> firstArgument;
    };

    platform::ProcessTable& m_table;
    const platform::ProcReader& m_proc;
    MonotonicClock m_clock;
    std::mutex m_mutex;
    std::map<std::int64_t, Previous> m_previous;
    std::optional<std::chrono::steady_clock::time_point> m_previousAt;
};

}  // namespace sorvi::status
