#pragma once

#include <QObject>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "plugin-kit/PluginServices.h"

namespace sorvi::pluginkit {

// Panels answer from primed values. Locations are remembered by the host's rule
// (rememberablePlace), in a bookmark form of the fake's own: the kind and the path; resolve
// refuses any other bytes (a plain path among them) and a location where nothing of its kind is
// now, as the host does. remember and resolve read the file system and are safe from any thread.
class FakeFiles final : public PluginFiles {
public:
    std::vector<std::string> chosenFiles;
    std::optional<std::string> chosenFolder;
    std::optional<std::string> chosenSaveLocation;
    // Every save panel asked for: the suggested name and the allowed types.
    std::vector<std::pair<std::string, std::vector<std::string>>> saveRequests;

    QFuture<std::vector<std::string>> chooseFiles(std::vector<std::string> types, bool allowsMultiple) override;
    QFuture<std::optional<std::string>> chooseFolder(std::optional<LocalizedText> message,
                                                     std::optional<std::string> startingAt) override;
    QFuture<std::optional<std::string>> chooseSaveLocation(std::string suggestedName, std::vector<std::string> types) override;
    std::optional<RememberedLocation> remember(const std::string& path) override;
    std::optional<std::string> resolve(const RememberedLocation& location) override;
};

class FakeHistory final : public PluginHistory {
public:
    QFuture<void> record(PluginHistoryEntry entry) override;
    QFuture<std::vector<CleanupHistoryEvent>> entries() override;
    PluginFuture<bool> clear() override;
    // "[]", or the primed export error.
    PluginFuture<std::vector<std::uint8_t>> exportData() override;
    // When set, clear() / exportData() fail with it.
    void setClearError(std::optional<std::string> message);
    void setExportError(std::optional<std::string> message);

    [[nodiscard]] std::vector<PluginHistoryEntry> recorded() const;
    [[nodiscard]] std::vector<CleanupHistoryEvent> events() const;
    void setEvents(std::vector<CleanupHistoryEvent> events);

private:
    mutable std::mutex m_mutex;
    std::vector<PluginHistoryEntry> m_recorded;
    std::vector<CleanupHistoryEvent> m_events;
    std::optional<std::string> m_clearError;
    std::optional<std::string> m_exportError;
};

// A fresh folder "sorvi-plugin-tests-<id>-<UUID>" under `parent` (the system's temporary
// folder by default). An identifier that validatePluginId refuses is never used in the name:
// the folder is then named "sorvi-plugin-tests-invalid-<UUID>". The folder goes, with everything
// in it, when the storage does (its last holder lets it go); links in it are removed, never followed.
class FakeStorage final : public PluginStorage {
public:
    explicit FakeStorage(const PluginID& plugin, std::string parent = {});
    ~FakeStorage() override;
    FakeStorage(const FakeStorage&) = delete;
    FakeStorage& operator=(const FakeStorage&) = delete;
    std::string directory() const override { return m_directory; }

private:
    std::string m_directory;
};

// The system operations a test answers itself (a feature's tests answer their own operations):
// every call is recorded; a call whose operation the test answered gets that answer, any other
// fails with featureUnsupportedError().
class FakeSystem final : public PluginSystem {
public:
    using Answer = std::function<PluginResult<SystemOperationValue>(const SystemOperationCall&)>;

    PluginFuture<SystemOperationValue> perform(SystemOperationCall call) override;
    // Answers (from now on) every call of `operation` with `answer`.
    void answer(std::string operation, Answer answer);

    [[nodiscard]] std::vector<SystemOperationCall> calls() const;

private:
    mutable std::mutex m_mutex;
    std::vector<SystemOperationCall> m_calls;
    std::map<std::string, Answer> m_answers;
};

class FakeRouter final : public PluginRouter {
public:
    std::set<PluginID> installed;
    std::map<PluginID, PluginMetadata> known;

    bool isInstalled(const PluginID& id) const override { return installed.contains(id); }
    std::optional<PluginMetadata> metadata(const PluginID& id) const override;
    void open(const PluginID& id, std::optional<std::string> route) override { m_opened.emplace_back(id, std::move(route)); }
    void openOverview() override { ++m_overviewOpenings; }

    [[nodiscard]] const std::vector<std::pair<PluginID, std::optional<std::string>>>& opened() const noexcept { return m_opened; }
    [[nodiscard]] int overviewOpenings() const noexcept { return m_overviewOpenings; }

private:
    std::vector<std::pair<PluginID, std::optional<std::string>>> m_opened;
    int m_overviewOpenings = 0;
};

class FakeNotifications final : public PluginNotifications {
public:
    QFuture<void> post(LocalizedText title, LocalizedText body) override;
    [[nodiscard]] std::vector<std::pair<LocalizedText, LocalizedText>> posted() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<LocalizedText, LocalizedText>> m_posted;
};

class FakePhotoLibrary final : public PluginPhotoLibrary {
public:
    // When set, every move fails with it and records nothing.
    std::optional<PhotoLibraryDeletionError> error;

    PluginFuture<PhotoLibraryDeletionReceipt> moveToRecentlyDeleted(std::vector<std::string> localIdentifiers,
                                                                    std::optional<std::int64_t> estimatedBytes) override;
    [[nodiscard]] std::vector<std::string> deleted() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_deleted;
};

}  // namespace sorvi::pluginkit
