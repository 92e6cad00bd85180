#pragma once
// Small timing helpers the benchmarks share.

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace sorvi::bench {

// Processor time (user + system) in seconds of RUSAGE_SELF or RUSAGE_CHILDREN.
inline double cpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Processor time (user + system, every thread) in seconds that process `pid` has used so far,
// from /proc/<pid>/stat; -1 when it cannot be read.
inline double processCpuSeconds(long long pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The fields after the command name (which may hold spaces) start after its closing
    // parenthesis: state is field 3, utime field 14 and stime field 15.
    const auto close = text.rfind(')');
    if (close == std::string::npos || close + 2 > text.size()) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double user = -1;
    double system = -1;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) user = std::atof(field.c_str());
        if (number == 15) system = std::atof(field.c_str());
    }
    if (user < 0 || system < 0) return -1;
    return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Wall time in seconds that one call of `work` takes.
inline double secondsOf(const auto& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The 1-, 5- and 15-minute load averages, as the kernel reports them.
inline std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace sorvi::bench
