#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "platform/ProcessTable.h"

namespace sorvi::platform::testing {

// A process table held in memory. `signal` checks the identifier and start time against the
// table exactly as the real one does and records what it would have sent; it never signals a
// real process.
class FakeProcessTable final : public ProcessTable {
public:
    struct SentSignal {
        std::int64_t pid;
        int signo;
    };

    void add(ProcessRecord record);
    void remove(std::int64_t pid);
    void setMaximumPid(std::int64_t value) { m_maximumPid = value; }
    // Makes `signal` fail with this errno for the given pid (e.g. EPERM).
    void failSignal(std::int64_t pid, int error);

    [[nodiscard]] Result<std::vector<std::int64_t>> pids() override;
    [[nodiscard]] Result<ProcessRecord> read(std::int64_t pid, Detail detail) override;
    [[nodiscard]] std::int64_t maximumPid() override { return m_maximumPid; }
    [[nodiscard]] std::uint64_t clockTicksPerSecond() override { return 100; }
    [[nodiscard]] Status signal(std::int64_t pid, std::uint64_t startTicks, int signo) override;

    [[nodiscard]] std::vector<SentSignal> sent() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::int64_t, ProcessRecord> m_records;
    std::map<std::int64_t, int> m_failures;
    std::vector<SentSignal> m_sent;
    std::int64_t m_maximumPid = 4194303;
};

}  // namespace sorvi::platform::testing
