#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ProcReader.h"
#include "platform/Result.h"

namespace sorvi::platform {

// The fields of /proc/<pid>/stat that the system uses.
struct ProcStatFields {
    std::int64_t pid = 0;
    std::string comm;  // the name between the parentheses; may itself hold spaces and ")"
    char state = '?';
    std::int64_t ppid = 0;
    std::int64_t pgrp = 0;
    std::uint64_t userTicks = 0;
    std::uint64_t systemTicks = 0;
    std::uint64_t startTicks = 0;  // field 22: clock ticks after boot when the process started
    std::int64_t rssPages = 0;
};

// Parses one /proc/<pid>/stat line. The command name is taken up to the LAST ")" so that a
// name such as "a) b" cannot shift the fields.
[[nodiscard]] Result<ProcStatFields> parseProcStat(std::string_view text);

// The real and effective user of a process from the "Uid:" line of /proc/<pid>/status.
struct ProcessOwner {
    std::uint32_t realUid = 0;
    std::uint32_t effectiveUid = 0;
};
[[nodiscard]] Result<ProcessOwner> parseProcStatusOwner(std::string_view text);

// One running process as the process table sees it.
struct ProcessRecord {
    std::int64_t pid = 0;
    std::int64_t ppid = 0;
    std::int64_t pgrp = 0;
    std::string comm;
    std::uint64_t cpuTicks = 0;    // user + system
    std::uint64_t startTicks = 0;  // identifies the process together with its pid
    std::int64_t rssBytes = 0;
    // The executable's path; absent for kernel threads, for processes whose exe link the
    // caller may not read, and from a read with Detail::Stat.
    std::optional<std::string> executable;
    // argv[0], used when the executable cannot be read.
    std::optional<std::string> firstArgument;
    // Filled only by ProcessTable::read with Detail::Owner.
    std::optional<ProcessOwner> owner;
};

// Who this process is: identifier, process group and users.
struct CurrentProcess {
    std::int64_t pid = 0;
    std::int64_t pgrp = 0;
    std::uint32_t realUid = 0;
    std::uint32_t effectiveUid = 0;
};
[[nodiscard]] CurrentProcess currentProcess();

// The running processes and the one way to signal them. Implementations are thread-safe.
class ProcessTable {
public:
    // Stat: the stat fields only (no executable); Listing adds the executable or argv[0];
    // Owner adds the owner too.
    enum class Detail { Stat, Listing, Owner };

    virtual ~ProcessTable() = default;

    // Identifiers of the running processes, ascending.
    [[nodiscard]] virtual Result<std::vector<std::int64_t>> pids() = 0;
    [[nodiscard]] virtual Result<ProcessRecord> read(std::int64_t pid, Detail detail) = 0;
    // The largest identifier the kernel hands out (pid_max - 1), never above INT32_MAX.
    [[nodiscard]] virtual std::int64_t maximumPid() = 0;
    [[nodiscard]] virtual std::uint64_t clockTicksPerSecond() = 0;
    // Sends `signo` to `pid` only if it is still the process that started at `startTicks`.
    // The process is pinned with a pidfd before its start time is compared, so a pid that is
    // recycled in between is never signalled. Errors: ESRCH when it is gone or is another
    // process now, EPERM when it may not be signalled, EINVAL for an identifier out of range.
    [[nodiscard]] virtual Status signal(std::int64_t pid, std::uint64_t startTicks, int signo) = 0;
};

// /proc (or a recorded copy of it in tests, for everything except `signal`, which always
// goes to the real kernel).
class LinuxProcessTable final : public ProcessTable {
public:
    explicit LinuxProcessTable(ProcReader proc = ProcReader());

    [[nodiscard]] Result<std::vector<std::int64_t>> pids() override;
    [[nodiscard]] Result<ProcessRecord> read(std::int64_t pid, Detail detail) override;
    [[nodiscard]] std::int64_t maximumPid() override;
    [[nodiscard]] std::uint64_t clockTicksPerSecond() override;
    [[nodiscard]] Status signal(std::int64_t pid, std::uint64_t startTicks, int signo) override;

private:
    ProcReader m_proc;
};

}  // namespace sorvi::platform
