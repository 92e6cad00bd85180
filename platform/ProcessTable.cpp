/*
 * Lists, describes and signals processes through the text files of proc. The two parsers turn raw
 * text into fields and touch no file; LinuxProcessTable fetches the text through its ProcReader
 * and combines the results into a ProcessRecord. A caller takes identifiers from pids, reads each
 * one, and hands the record's start time back to signal, which uses it to tell the listed process
 * from a later one with the same identifier.
 */
#include "platform/DirStream.h"
#include "platform/ProcessTable.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/Pidfd.h"
#include "platform/TextFields.h"
#include "platform/UniqueFd.h"

namespace sorvi::platform {

Result<ProcStatFields> parseProcStat(std::string_view text) {
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    // The last test refuses text such as ")(", where the length of the name would underflow.
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        return Error::make("parse", "no command name in process stat line");
    }
    ProcStatFields fields;
    std::string_view pidText = text.substr(0, open);
    while (!pidText.empty() && pidText.back() == ' ') pidText.remove_suffix(1);
    if (!parseWholeNumber(pidText, fields.pid)) return Error::make("parse", "bad process identifier in stat line");
    fields.comm = std::string(text.substr(open + 1, close - open - 1));
    // After ")": field 3 (state) onwards; index 0 here is field 3.
    const auto rest = splitNonEmpty(text.substr(close + 1), " \t\n");
    // Entry n is field n + 3, so the highest one used, rest[21], is field 24 (resident pages) and
    // needs 22 entries.
    if (rest.size() < 22) return Error::make("parse", "process stat line too short");
    fields.state = rest[0].empty() ? '?' : rest[0][0];
    // Fields 4 and 5 (parent, group), 14 and 15 (user and system ticks), 22 (start) and 24
    // (resident pages). One bad number refuses the whole line, so no half-filled record gets out.
    bool ok = parseWholeNumber(rest[1], fields.ppid) && parseWholeNumber(rest[2], fields.pgrp) &&
              parseWholeNumber(rest[11], fields.userTicks) && parseWholeNumber(rest[12], fields.systemTicks) &&
              parseWholeNumber(rest[19], fields.startTicks) && parseWholeNumber(rest[21], fields.rssPages);
    if (!ok) return Error::make("parse", "bad number in process stat line");
    return fields;
}

Result<ProcessOwner> parseProcStatusOwner(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // A last line without a newline ends at the end of the text; pos then lies past it and the
        // loop stops.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.substr(0, 4) != "Uid:") continue;
        const auto ids = splitNonEmpty(line.substr(4), " \t\n");
        ProcessOwner owner;
        // The line lists the real user first and the effective one second: "Uid: 1000 0" gives
        // realUid 1000 and effectiveUid 0. Later columns are ignored.
        if (ids.size() < 2 || !parseWholeNumber(ids[0], owner.realUid) || !parseWholeNumber(ids[1], owner.effectiveUid)) {
            return Error::make("parse", "bad Uid line in process status");
        }
        return owner;
    }
    return Error::make("parse", "no Uid line in process status");
}

CurrentProcess currentProcess() {
    return CurrentProcess{::getpid(), ::getpgrp(), ::getuid(), ::geteuid()};
}

LinuxProcessTable::LinuxProcessTable(ProcReader proc) : m_proc(std::move(proc)) {}

Result<std::vector<std::int64_t>> LinuxProcessTable::pids() {
    auto dir = DirStream::open(m_proc.root(), DirStream::FinalLink::Follow);
    if (!dir) return dir.error();
    std::vector<std::int64_t> result;
    for (auto entry = dir->next(); entry && entry.value(); entry = dir->next()) {
        std::int64_t pid = 0;
        // Process folders are the entries named by a number; names such as "self" or "meminfo" do
        // not parse and are passed over.
        if (parseWholeNumber(entry.value()->name, pid) && pid > 0) result.push_back(pid);
    }
    std::sort(result.begin(), result.end());
    return result;
}

// Reads stat first, since without it there is no record. The process can exit between two of these
// reads: a missing executable or argument only leaves its field empty, while a missing owner fails
// the call, because the caller asked for it.
Result<ProcessRecord> LinuxProcessTable::read(std::int64_t pid, Detail detail) {
    const std::string base = std::to_string(pid) + "/";
    auto statText = m_proc.read(base + "stat", 4096);
    if (!statText) return statText.error();
    auto stat = parseProcStat(*statText);
    if (!stat) return stat.error();
    ProcessRecord record;
    record.pid = stat->pid;
    record.ppid = stat->ppid;
    record.pgrp = stat->pgrp;
    record.comm = stat->comm;
    record.cpuTicks = stat->userTicks + stat->systemTicks;
    record.startTicks = stat->startTicks;
    static const long pageSize = ::sysconf(_SC_PAGESIZE);
    // The kernel counts resident memory in pages: 250 pages of 4096 bytes give 1024000. A count of
    // zero or less becomes 0.
    record.rssBytes = stat->rssPages > 0 ? stat->rssPages * static_cast<std::int64_t>(pageSize > 0 ? pageSize : 4096) : 0;
    if (detail == Detail::Stat) return record;
    if (auto exe = m_proc.readLink(base + "exe"); exe && !exe->empty()) {
        std::string path = std::move(exe).value();
        constexpr std::string_view kDeleted = " (deleted)";
        // The kernel adds this suffix to the link once the file has been unlinked, so
        // "/usr/bin/tool (deleted)" is recorded as "/usr/bin/tool". The size test keeps the path
        // from becoming empty.
        if (path.size() > kDeleted.size() && path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
            path.resize(path.size() - kDeleted.size());
        }
        record.executable = std::move(path);
    } else if (auto cmdline = m_proc.read(base + "cmdline", 4096); cmdline && !cmdline->empty()) {
        // Arguments are separated by NUL characters; without one, the whole text is the first
        // argument.
        std::string first = cmdline->substr(0, cmdline->find('\0'));
        if (!first.empty()) record.firstArgument = std::move(first);
    }
    if (detail == Detail::Owner) {
        auto status = m_proc.read(base + "status", 16384);
        if (!status) return status.error();
        auto owner = parseProcStatusOwner(*status);
        if (!owner) return owner.error();
        record.owner = *owner;
    }
    return record;
}

std::int64_t LinuxProcessTable::maximumPid() {
    auto text = m_proc.pidMax();
    std::int64_t pidMax = 0;
    if (text) {
        std::string_view value = *text;
        while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
        if (!parseWholeNumber(value, pidMax)) pidMax = 0;
    }
    // pid_max is one above the largest identifier; the kernel's hard limit is 2^22.
    if (pidMax <= 1) pidMax = 4194304;
    // A pid_max of 32768 gives 32767; an unreadable one gives 4194303.
    return std::min<std::int64_t>(pidMax - 1, INT32_MAX);
}

std::uint64_t LinuxProcessTable::clockTicksPerSecond() {
    static const long ticks = ::sysconf(_SC_CLK_TCK);
    return ticks > 0 ? static_cast<std::uint64_t>(ticks) : 100;
}

Status LinuxProcessTable::signal(std::int64_t pid, std::uint64_t startTicks, int signo) {
    // The range is checked before the cast to pid_t, which would otherwise turn 4294967297 into 1
    // and pick another process.
    if (pid < 1 || pid > INT32_MAX) return Error::fromErrno(EINVAL, "pidfd_open", std::to_string(pid));
    UniqueFd pidfd(pidfdOpen(static_cast<pid_t>(pid)));
    if (!pidfd) return Error::fromErrno(errno, "pidfd_open", std::to_string(pid));
    // The pidfd now pins the process: if it is still alive after this read, the read was of it.
    auto statText = ProcReader("/proc").read(std::to_string(pid) + "/stat", 4096);
    if (!statText) return Error::fromErrno(ESRCH, "read process stat", std::to_string(pid));
    auto stat = parseProcStat(*statText);
    // The start time must be compared after the pidfd is opened and before the signal is sent.
    // Comparing first would let the identifier pass to a new process in between.
    if (!stat || stat->startTicks != startTicks) {
        return Error{ESRCH, "signal", std::to_string(pid), "the process is not the one that was listed"};
    }
    // The signal goes through the descriptor, not the number: if the pinned process has exited by
    // now, this fails with ESRCH and reaches nobody else.
    if (pidfdSendSignal(pidfd.get(), signo) != 0) return Error::fromErrno(errno, "pidfd_send_signal", std::to_string(pid));
    return {};
}

}  // namespace sorvi::platform
