/*
 * Turns a request to end a process into either a sent signal or a typed reason for refusal, worded
 * in Chinese and English. terminate tests the bare number first, then reads the process record and
 * compares it with the listed row and with this process, and signals last; the first test that
 * fails decides the answer. canTerminate makes its decision from the number alone, so terminate
 * can still refuse a row that it accepted.
 */
#include "core/system-status/ProcessControl.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <string>

namespace sorvi::status {

scan::LocalizedText ProcessControlFailure::errorDescription() const {
    switch (kind) {
        case Kind::Unknown:
            return {"结束进程失败 (代码 " + std::to_string(code) + ")。",
                    "Failed to terminate process (code " + std::to_string(code) + ")."};
        case Kind::SelfProcess:
            return {"不能结束 Sorvi 自身。", "Sorvi cannot terminate itself."};
        case Kind::SystemProcess:
            return {"这是系统进程,不允许结束。", "This is a system process and cannot be terminated."};
        case Kind::InvalidPID:
            return {"进程 ID 无效。", "Invalid process identifier."};
        case Kind::NotPermitted:
            return {"权限不足,无法结束这个进程。", "Operation not permitted for this process."};
        case Kind::NoSuchProcess:
            return {"进程已经不存在。", "Process no longer exists."};
    }
    return {};
}

ProcessControl::ProcessControl(platform::ProcessTable& table) : ProcessControl(table, platform::currentProcess()) {}

ProcessControl::ProcessControl(platform::ProcessTable& table, platform::CurrentProcess self)
    : m_table(table), m_self(self) {}

bool ProcessControl::canTerminate(std::optional<std::int64_t> pid) const {
    return pid && *pid > 100 && *pid != m_self.pid;
}

std::optional<ProcessControlFailure> ProcessControl::terminate(std::int64_t pid, bool force,
                                                               std::optional<std::uint64_t> listedStartTicks) {
    using Kind = ProcessControlFailure::Kind;
    if (pid < 1 || pid > INT32_MAX || pid > m_table.maximumPid()) return ProcessControlFailure{Kind::InvalidPID};
    // Tested before the limit of 100, so if our own pid were 57 the answer would be SelfProcess
    // and not SystemProcess. The group's leader is caught here by number; its other members are
    // known after the read.
    if (pid == m_self.pid || pid == m_self.pgrp) return ProcessControlFailure{Kind::SelfProcess};
    if (pid <= 100) return ProcessControlFailure{Kind::SystemProcess};

    auto record = m_table.read(pid, platform::ProcessTable::Detail::Owner);
    if (!record) {
        const int code = record.error().code;
        // A failure that carries no error number counts as a process that has gone.
        if (code == ENOENT || code == ESRCH || code == 0) return ProcessControlFailure{Kind::NoSuchProcess};
        if (code == EACCES || code == EPERM) return ProcessControlFailure{Kind::NotPermitted};
        return ProcessControlFailure{Kind::Unknown, code};
    }
    if (listedStartTicks && *listedStartTicks != record->startTicks) return ProcessControlFailure{Kind::NoSuchProcess};
    if (record->pgrp == m_self.pgrp) return ProcessControlFailure{Kind::SelfProcess};
    // An owner that could not be read is refused like a foreign one. Both ids must match: a
    // set-uid program with real uid 1000 and effective uid 0 is refused when ours are both 1000.
    if (!record->owner || record->owner->realUid != m_self.realUid ||
        record->owner->effectiveUid != m_self.effectiveUid) {
        return ProcessControlFailure{Kind::NotPermitted};
    }

    // The start time just read goes along, so the request names this very process even when the
    // caller gave no listed start time.
    auto sent = m_table.signal(pid, record->startTicks, force ? SIGKILL : SIGTERM);
    if (sent) return std::nullopt;
    switch (sent.error().code) {
        case ESRCH: return ProcessControlFailure{Kind::NoSuchProcess};
        case EPERM: return ProcessControlFailure{Kind::NotPermitted};
        case EINVAL: return ProcessControlFailure{Kind::InvalidPID};
        default: return ProcessControlFailure{Kind::Unknown, sent.error().code};
    }
}

}  // namespace sorvi::status
