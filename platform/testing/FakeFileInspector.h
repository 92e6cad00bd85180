/*
 * Holds a pretend file system as separate maps for statuses, failures and clone evidence, filled
 * by setters and read by the const queries. The maps are independent: setting a status does not
 * create evidence or clear a failure.
 */
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/FileInspector.h"

namespace sorvi::platform::testing {

// A file system made of entries set by the test. A path without an entry answers ENOENT.
class FakeFileInspector final : public FileInspector {
public:
    void setStatus(const std::string& path, FileStatus status) { m_status[path] = status; }
    // The number is an errno value such as EACCES. It persists, and a later setStatus for the path
    // does not lift it.
    void setFailure(const std::string& path, int errorNumber) { m_failures[path] = errorNumber; }
    void setCloneEvidence(const std::string& path, CloneEvidence evidence) { m_evidence[path] = evidence; }
    void setCurrentDirectory(std::string path) { m_currentDirectory = std::move(path); }

    [[nodiscard]] Result<FileStatus> statNoFollow(const std::string& path) const override;
    [[nodiscard]] std::optional<CloneEvidence> cloneEvidence(const std::string& path) const override;
    [[nodiscard]] Result<std::string> currentDirectory() const override;

private:
    std::map<std::string, FileStatus> m_status;
    std::map<std::string, int> m_failures;
    std::map<std::string, CloneEvidence> m_evidence;
    // The root is the answer until a test sets another folder.
    std::string m_currentDirectory = "/";
};

}  // namespace sorvi::platform::testing
