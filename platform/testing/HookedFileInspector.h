#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/FileInspector.h"

namespace sorvi::platform::testing {

// The running system's answers, with a hook called on every status question before it is
// answered: for a test that changes the disk at the very moment a reader asks about a path.
class HookedFileInspector final : public FileInspector {
public:
    explicit HookedFileInspector(std::function<void(const std::string&)> hook) : m_hook(std::move(hook)) {}
    [[nodiscard]] Result<FileStatus> statNoFollow(const std::string& path) const override {
        m_hook(path);
        return systemFileInspector().statNoFollow(path);
    }
    [[nodiscard]] std::optional<CloneEvidence> cloneEvidence(const std::string& path) const override {
        return systemFileInspector().cloneEvidence(path);
    }
    [[nodiscard]] Result<std::string> currentDirectory() const override { return systemFileInspector().currentDirectory(); }

private:
    std::function<void(const std::string&)> m_hook;
};

}  // namespace sorvi::platform::testing
