/*
 * Gives the same prepared answer to every question, whatever paths are asked about, and logs the
 * questions under the same mutex.
 */
#include "platform/testing/FakeOpenFileScanner.h"

namespace sorvi::platform::testing {

void FakeOpenFileScanner::answer(std::vector<std::int64_t> holders) {
    std::lock_guard lock(m_mutex);
    // A failure outranks holders in the reply, so it must be cleared for the new answer to show.
    m_failure.reset();
    m_holders = std::move(holders);
}

void FakeOpenFileScanner::fail(Error error) {
    std::lock_guard lock(m_mutex);
    m_failure = std::move(error);
}

Result<std::vector<std::int64_t>> FakeOpenFileScanner::holders(const std::vector<std::string>& paths) {
    std::lock_guard lock(m_mutex);
    // Recorded even when the reply is a failure.
    m_questions.push_back(paths);
    if (m_failure) return *m_failure;
    return m_holders;
}

std::vector<std::vector<std::string>> FakeOpenFileScanner::questions() const {
    std::lock_guard lock(m_mutex);
    return m_questions;
}

}  // namespace sorvi::platform::testing
