#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace sorvi::pluginkit {

// Decides which progress reports of a task reach its status. The first report is always
// delivered, and so is every report with done >= total; any other only when `interval` has
// passed since the last delivered one. "Never delivered" is an empty optional, not a
// time point far in the past, so no subtraction can overflow. Safe from any thread.
class ProgressThrottle {
public:
    using Clock = std::chrono::steady_clock;

    explicit ProgressThrottle(Clock::duration interval) : m_interval(interval) {}

    [[nodiscard]] bool admit(std::int64_t done, std::int64_t total, Clock::time_point now) {
        std::lock_guard lock(m_mutex);
        const bool due = !m_lastDelivered || done >= total || now < *m_lastDelivered ||
                         now - *m_lastDelivered >= m_interval;
        if (due) m_lastDelivered = now;
        return due;
    }

private:
    std::mutex m_mutex;
    const Clock::duration m_interval;
    std::optional<Clock::time_point> m_lastDelivered;
};

// The completed fraction of a report: nothing when total < 1, else done / total within 0 … 1.
[[nodiscard]] inline std::optional<double> progressFraction(std::int64_t done, std::int64_t total) noexcept {
    if (total < 1) return std::nullopt;
    if (done <= 0) return 0.0;
    if (done >= total) return 1.0;
    return static_cast<double>(done) / static_cast<double>(total);
}

}  // namespace sorvi::pluginkit
