/*
 * Answers file queries from maps keyed by path, without touching the disk. Paths are compared as
 * plain text, so "/a" and "/a/" are different entries.
 */
#include "platform/testing/FakeFileInspector.h"

#include <cerrno>

namespace sorvi::platform::testing {

Result<FileStatus> FakeFileInspector::statNoFollow(const std::string& path) const {
    // Failures are checked first, so a path with both a failure and a status reports the failure.
    if (const auto failure = m_failures.find(path); failure != m_failures.end()) {
        return Error::fromErrno(failure->second, "lstat", path);
    }
    if (const auto status = m_status.find(path); status != m_status.end()) {
        return status->second;
    }
    return Error::fromErrno(ENOENT, "lstat", path);
}

std::optional<CloneEvidence> FakeFileInspector::cloneEvidence(const std::string& path) const {
    if (const auto evidence = m_evidence.find(path); evidence != m_evidence.end()) {
        return evidence->second;
    }
    return std::nullopt;
}

Result<std::string> FakeFileInspector::currentDirectory() const { return m_currentDirectory; }

}  // namespace sorvi::platform::testing
