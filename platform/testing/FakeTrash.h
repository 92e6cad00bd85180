#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Trash.h"

namespace sorvi::testing {

// A Trash for tests. It records every move; a path given a failure fails with it; with a
// holding folder it really moves the item there (plain rename, same file system only), so
// that the item is gone from its place as after a real move. Thread-safe.
class FakeTrash final : public platform::Trash {
public:
    FakeTrash() = default;
    explicit FakeTrash(std::string holdingFolder) : m_holdingFolder(std::move(holdingFolder)) {}

    void failPath(const std::string& path, platform::Error error);

    [[nodiscard]] platform::Result<platform::TrashedItem> moveToTrash(
        std::string_view path, std::optional<platform::TrashExpectedIdentity> expected = {}) override;
    [[nodiscard]] platform::Result<platform::TrashedItem> moveEntryToTrash(int parentFd, std::string_view name,
                                                                           const platform::FileStamp& expected,
                                                                           std::string_view originalPath) override;
    [[nodiscard]] platform::Result<std::vector<platform::TrashedItem>> list(
        const std::vector<std::string>& volumeTopdirs = {}) override;
    [[nodiscard]] platform::Status restore(const platform::TrashedItem& item) override;

    // Paths handed to moveToTrash, in call order, failed ones included.
    [[nodiscard]] std::vector<std::string> requestedPaths() const;

private:
    mutable std::mutex m_mutex;
    std::string m_holdingFolder;
    std::map<std::string, platform::Error> m_failures;
    std::vector<std::string> m_requested;
    std::vector<platform::TrashedItem> m_items;
};

}  // namespace sorvi::testing
