#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plugin-kit/TrashRequest.h"

namespace sorvi::pluginkit {

// In-memory trash and deletion: records every request and answers with a receipt in which
// every path succeeded except those primed in failures() and skips() (with their reasons) or
// as removed in part, after calling the request's `afterRecord` with it on the calling thread,
// as the host does. With setSeesTheDisk(true) a path that no longer leads anywhere is skipped
// as missing, as the host's road answers a file another program removed after the scan.
class FakeCleanup final : public PluginTrash, public PluginDeletion {
public:
    using PluginTrash::moveToTrash;
    PluginFuture<CleanupExecutionReceipt> moveToTrash(const TrashRequest& request) override;
    CleanupDestination preferredDestination() const override;
    PluginFuture<CleanupExecutionReceipt> remove(const TrashRequest& request, CleanupDestination destination) override;

    [[nodiscard]] std::vector<std::vector<std::string>> requests() const;
    [[nodiscard]] std::map<std::string, std::string> failures() const;
    void setFailures(std::map<std::string, std::string> failures);
    // Paths the host leaves where they are, with the stored reason ("changed since scan" ...).
    [[nodiscard]] std::map<std::string, std::string> skips() const;
    void setSkips(std::map<std::string, std::string> skips);
    // Paths answered as removed in part: succeeded with what went, followed by the receipts of
    // what stayed (counted by their results).
    struct RemovedInPart {
        cleanup::CleanupRemovedPart removed;
        std::vector<cleanup::CleanupItemReceipt> stayed;
    };
    void setRemovedInPart(std::map<std::string, RemovedInPart> paths);
    // Rows answered as not taken on their own, their files gone with the chosen folder mapped to
    // (ReceiptReason::WentWithFolderAbove): succeeded, and counted nowhere.
    void setWentWith(std::map<std::string, std::string> folders);
    [[nodiscard]] std::vector<TrashRequest> trashRequests() const;
    void setPreferred(CleanupDestination destination);
    void setSeesTheDisk(bool sees);
    [[nodiscard]] std::vector<std::pair<TrashRequest, CleanupDestination>> deletions() const;
    // The pre-check the fake's road answers listings with (none by default).
    [[nodiscard]] std::optional<cleanup::RemovalPreCheck> listingPreCheck() const override;
    void setListingPreCheck(std::optional<cleanup::RemovalPreCheck> check);

private:
    [[nodiscard]] CleanupExecutionReceipt receipt(const TrashRequest& request, CleanupDestination destination);

    mutable std::mutex m_mutex;
    std::vector<std::vector<std::string>> m_requests;
    std::map<std::string, std::string> m_failures;
    std::map<std::string, std::string> m_skips;
    std::map<std::string, RemovedInPart> m_inPart;
    std::map<std::string, std::string> m_wentWith;
    std::vector<TrashRequest> m_trashRequests;
    CleanupDestination m_preferred = CleanupDestination::Trash;
    bool m_seesTheDisk = false;
    std::vector<std::pair<TrashRequest, CleanupDestination>> m_deletions;
    std::optional<cleanup::RemovalPreCheck> m_listingPreCheck;
};

}  // namespace sorvi::pluginkit
