#pragma once

#include <string_view>

#include "core/previews/CleanupCacheCatalog.h"

namespace sorvi::platform {
class CommandRunner;
class ProcessTable;
}  // namespace sorvi::platform

namespace sorvi::previews {

// Tells which applications run now, by their executable names, so that caches of a running
// browser, editor or chat application are left alone. Implementations are thread-safe and
// never fail: a source that cannot be read answers an empty set.
class RunningApplicationSource {
public:
    virtual ~RunningApplicationSource() = default;
    [[nodiscard]] virtual RunningProcessNames runningProcessNames() const = 0;
};

// The process table (/proc): for every process, the last component of its executable path, of
// its first argument (a script started through an interpreter shows its own name there) and
// its command name. More names only ever keep more caches back.
class ProcessTableRunningApplications final : public RunningApplicationSource {
public:
    explicit ProcessTableRunningApplications(platform::ProcessTable& table) : m_table(table) {}
    [[nodiscard]] RunningProcessNames runningProcessNames() const override;

private:
    platform::ProcessTable& m_table;
};

// "/bin/ps -axo comm=" through the command runner (10 s limit): the last path component of
// every non-empty output line. Empty when ps cannot start, fails or prints text that is not
// UTF-8.
class PsRunningApplications final : public RunningApplicationSource {
public:
    explicit PsRunningApplications(platform::CommandRunner& runner) : m_runner(runner) {}
    [[nodiscard]] RunningProcessNames runningProcessNames() const override;

private:
    platform::CommandRunner& m_runner;
};

// The names in ps output: one per non-empty line, its last path component.
[[nodiscard]] RunningProcessNames parsePsCommandNames(std::string_view output);

// A fixed set, for tests and for callers that already know the running set.
class FixedRunningApplications final : public RunningApplicationSource {
public:
    explicit FixedRunningApplications(RunningProcessNames names) : m_names(std::move(names)) {}
    [[nodiscard]] RunningProcessNames runningProcessNames() const override { return m_names; }

private:
    RunningProcessNames m_names;
};

// The source of the running system: the process table of /proc, made once.
[[nodiscard]] const RunningApplicationSource& systemRunningApplications();

}  // namespace sorvi::previews
