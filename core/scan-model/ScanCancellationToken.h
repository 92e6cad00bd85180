#pragma once

#include <mutex>

namespace sorvi::scan {

// A flag that one party sets and any number of workers poll, so that a scan or a job stops
// at its next check. Shared by reference (usually std::shared_ptr); moves once from not
// cancelled to cancelled and never back, so every new job or scan takes a new token.
// Thread-safe: the lock is held only for the one read or write of the flag.
class ScanCancellationToken {
public:
    ScanCancellationToken() = default;
    ScanCancellationToken(const ScanCancellationToken&) = delete;
    ScanCancellationToken& operator=(const ScanCancellationToken&) = delete;

    void cancel() {
        const std::lock_guard lock(m_lock);
        m_cancelled = true;
    }

    [[nodiscard]] bool isCancelled() const {
        const std::lock_guard lock(m_lock);
        return m_cancelled;
    }

private:
    mutable std::mutex m_lock;
    bool m_cancelled = false;
};

// True when `token` is given and cancelled: scans that may run without a token poll this.
[[nodiscard]] inline bool isCancelled(const ScanCancellationToken* token) {
    return token != nullptr && token->isCancelled();
}

}  // namespace sorvi::scan
