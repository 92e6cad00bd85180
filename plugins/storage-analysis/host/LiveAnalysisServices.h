#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/worker-client/AnalysisIndexStore.h"
#include "platform/HomeLayout.h"
#include "plugins/storage-analysis/AnalysisServices.h"

namespace sorvi::features {

// The host's analysis services for one user: the analysis index store the engine writes, file
// inspection through the scan model, the hidden-space scanner (folder sizes through the scanning
// worker) and the cleanup's skip classifier.
class LiveAnalysisServices final : public storageanalysis::AnalysisServices {
public:
    // `layout`: where the home's folders lie (the XDG download folder); none for the defaults.
    LiveAnalysisServices(std::string home, workerclient::AnalysisIndexStore store,
                         std::optional<platform::HomeLayout> layout, bool sizeWithWorker);
    // The current user's, from the process environment; nothing without a home folder.
    [[nodiscard]] static std::shared_ptr<LiveAnalysisServices> forThisUser();

    std::optional<workerclient::AnalysisReport> snapshot(const std::string& path) override;
    std::optional<std::pair<workerclient::AnalysisReport, TimePoint>> recentSnapshot(const std::string& path,
                                                                                      std::chrono::seconds maxAge,
                                                                                      TimePoint now) override;
    void remove(const std::set<std::string>& paths) override;
    void removeAll() override;
    std::optional<scan::CapacitySummary> inspectFile(const std::string& path) override;
    previews::HiddenSpaceReport hiddenSpace(TimePoint now) override;
    bool opensWithoutRunning(const std::string& path) override;
    std::string home() const override { return m_home; }
    std::optional<cleanup::RemovalRefusal> removalRefusal(const std::string& path, bool isDirectory) override;

private:
    std::string m_home;
    workerclient::AnalysisIndexStore m_store;
    std::optional<platform::HomeLayout> m_layout;
    bool m_sizeWithWorker;
    // The host's Trash road's question, asked for every listed entry.
    cleanup::RemovalPreCheck m_removalCheck;
};

}  // namespace sorvi::features
