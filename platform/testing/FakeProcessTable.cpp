/*
 * Answers process listing, reading and signalling from an ordered map of records that the test
 * fills. A signal passes the range check, the identity check and the lookup of injected failures
 * in turn, and only then joins the list of sent signals that the test reads back. The methods here
 * take the same non-recursive mutex for their whole body, so none of them may call another.
 */
#include "platform/testing/FakeProcessTable.h"

#include <cerrno>
#include <string>

namespace sorvi::platform::testing {

void FakeProcessTable::add(ProcessRecord record) {
    std::lock_guard lock(m_mutex);
    m_records.insert_or_assign(record.pid, std::move(record));
}

void FakeProcessTable::remove(std::int64_t pid) {
    std::lock_guard lock(m_mutex);
    m_records.erase(pid);
}

void FakeProcessTable::failSignal(std::int64_t pid, int error) {
    std::lock_guard lock(m_mutex);
    m_failures[pid] = error;
}

Result<std::vector<std::int64_t>> FakeProcessTable::pids() {
    std::lock_guard lock(m_mutex);
    std::vector<std::int64_t> result;
    for (const auto& [pid, record] : m_records) result.push_back(pid);
    return result;
}

Result<ProcessRecord> FakeProcessTable::read(std::int64_t pid, Detail detail) {
    std::lock_guard lock(m_mutex);
    auto found = m_records.find(pid);
    if (found == m_records.end()) return Error::fromErrno(ENOENT, "open", std::to_string(pid) + "/stat");
    ProcessRecord record = found->second;
    // The detail level trims the copy, not the stored record: the owner survives only at
    // Detail::Owner, the executable and first argument at anything but Detail::Stat.
    if (detail != Detail::Owner) record.owner.reset();
    if (detail == Detail::Stat) {
        record.executable.reset();
        record.firstArgument.reset();
    }
    return record;
}

Status FakeProcessTable::signal(std::int64_t pid, std::uint64_t startTicks, int signo) {
    std::lock_guard lock(m_mutex);
    if (pid < 1 || pid > m_maximumPid) return Error::fromErrno(EINVAL, "pidfd_open", std::to_string(pid));
    auto found = m_records.find(pid);
    // The pid alone is not enough: a record with start ticks 200 answers a caller holding 100 with
    // ESRCH, as for a pid that was reused.
    if (found == m_records.end() || found->second.startTicks != startTicks) {
        return Error::fromErrno(ESRCH, "pidfd_open", std::to_string(pid));
    }
    // Looked up last, so an injected error shows only for a listed pid with matching start ticks,
    // and such a signal is not recorded.
    if (auto failure = m_failures.find(pid); failure != m_failures.end()) {
        return Error::fromErrno(failure->second, "pidfd_send_signal", std::to_string(pid));
    }
    m_sent.push_back(SentSignal{pid, signo});
    return {};
}

std::vector<FakeProcessTable::SentSignal> FakeProcessTable::sent() const {
    std::lock_guard lock(m_mutex);
    return m_sent;
}

}  // namespace sorvi::platform::testing
