#pragma once

#include <cstdint>
#include <optional>

#include "core/scan-model/AppLocalization.h"
#include "core/system-status/StatusText.h"
#include "platform/ProcessTable.h"

namespace sorvi::status {

// Why a process could not be ended.
struct ProcessControlFailure {
    enum class Kind { Unknown, SelfProcess, SystemProcess, InvalidPID, NotPermitted, NoSuchProcess };

    Kind kind = Kind::Unknown;
    std::int32_t code = 0;  // the error number, for Kind::Unknown only

    // The message in both languages ("Process no longer exists." / "进程已经不存在。").
    [[nodiscard]] scan::LocalizedText errorDescription() const;

    friend bool operator==(const ProcessControlFailure& a, const ProcessControlFailure& b) {
        return a.kind == b.kind && (a.kind != Kind::Unknown || a.code == b.code);
    }
};

// Ends processes the user picked in the process list.
//
// Every request is checked before anything is sent: the identifier must lie in the kernel's
// range (1 … pid_max − 1, never above INT32_MAX, so a wrapped 64-bit value can never become
// -1 or 0 and reach every process or our own group), must not be this process, a member of
// this process's group or one of the first 100 (system) processes, must belong to the same
// user, and must still be the process that was listed (its start time). The signal then goes
// through a pidfd, so a pid recycled between the check and the signal is never hit.
//
// Stateless apart from its table; callable from any thread.
class ProcessControl {
public:
    explicit ProcessControl(platform::ProcessTable& table);
    ProcessControl(platform::ProcessTable& table, platform::CurrentProcess self);

    // Whether to offer the quit actions on a row: false for an absent pid, pids up to 100 and
    // our own pid. Does not look at the process.
    [[nodiscard]] bool canTerminate(std::optional<std::int64_t> pid) const;

    // Sends SIGKILL when `force` is set, else SIGTERM. `listedStartTicks` is the start time
    // recorded when the row was listed; when given, a process with another start time is
    // treated as gone. Does not wait for the process to exit. Absent failure: the signal was sent.
    [[nodiscard]] std::optional<ProcessControlFailure> terminate(std::int64_t pid, bool force,
                                                                 std::optional<std::uint64_t> listedStartTicks = {});

private:
    platform::ProcessTable& m_table;
    platform::CurrentProcess m_self;
};

}  // namespace sorvi::status
