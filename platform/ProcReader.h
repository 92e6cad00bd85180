#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Result.h"

namespace sorvi::platform {

// Reads the text files of a proc file system. The root is /proc by default and a temporary
// folder holding recorded files in tests. Each call opens, reads and closes one file; the
// object keeps no descriptor and is safe to share between threads.
class ProcReader {
public:
    explicit ProcReader(std::string root = "/proc");

    [[nodiscard]] const std::string& root() const noexcept { return m_root; }

    // The whole file `relative` (such as "stat" or "123/status") below the root, at most
    // `maxBytes` (longer content is cut there). proc files report a size of 0, so this reads
    // to end of file rather than trusting fstat. Missing file: Error with code ENOENT.
    [[nodiscard]] Result<std::string> read(std::string_view relative, std::size_t maxBytes = 4u << 20) const;

    // The target of the symbolic link `relative` (such as "123/exe").
    [[nodiscard]] Result<std::string> readLink(std::string_view relative) const;

    [[nodiscard]] Result<std::string> stat() const { return read("stat"); }
    [[nodiscard]] Result<std::string> memInfo() const { return read("meminfo"); }
    [[nodiscard]] Result<std::string> loadAverage() const { return read("loadavg"); }
    [[nodiscard]] Result<std::string> uptime() const { return read("uptime"); }
    [[nodiscard]] Result<std::string> diskStats() const { return read("diskstats"); }
    [[nodiscard]] Result<std::string> cpuInfo() const { return read("cpuinfo"); }
    [[nodiscard]] Result<std::string> mountInfo() const { return read("self/mountinfo"); }
    // "sys/kernel/pid_max": the largest process identifier plus one.
    [[nodiscard]] Result<std::string> pidMax() const { return read("sys/kernel/pid_max"); }

private:
    std::string m_root;
};

// Reads a file below an arbitrary root the same way (shared by the sysfs and /etc readers).
[[nodiscard]] Result<std::string> readRootedText(const std::string& root, std::string_view relative,
                                                 std::size_t maxBytes);

}  // namespace sorvi::platform
