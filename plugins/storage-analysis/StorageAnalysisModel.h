#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/cleanup/CleanupReceipt.h"
#include "core/previews/HiddenSpaceInsights.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/worker-client/AnalysisReport.h"
#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginTasks.h"
#include "plugin-kit/PluginSettings.h"
#include "plugins/storage-analysis/AnalysisServices.h"

namespace sorvi::storageanalysis {

// The state of the Storage Analysis feature: the folder on screen and its report, the receipt
// of the last move to the Trash, the hidden-space notices and when the last analysis delivered
// a report. The analysis runs through the engine as a host task (its reports reach the page as
// the task's items, on the main thread); browsing reads the host's analysis index; the move to
// the Trash goes through the context's trash service; the notices are scanned off the main
// thread. Main thread only; task bodies work on copies.
class StorageAnalysisModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY changed)
    Q_PROPERTY(QString path READ pathText NOTIFY pathChanged)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY changed)
    // The rows of the two lists ({id, name, path, size, sizeText, isDirectory, share, percent,
    // location}), in report order.
    Q_PROPERTY(QVariantList entryRows READ entryRows NOTIFY changed)
    Q_PROPERTY(QVariantList largeFileRows READ largeFileRows NOTIFY changed)
    Q_PROPERTY(QString contentsTitle READ contentsTitle NOTIFY changed)
    Q_PROPERTY(QString largeFilesTitle READ largeFilesTitle NOTIFY changed)
    // The breadcrumb ({title, icon, path}); "" parent at the disk root.
    Q_PROPERTY(QVariantList segments READ segments NOTIFY changed)
    Q_PROPERTY(QString parentPath READ parentPathText NOTIFY changed)
    Q_PROPERTY(QString parentName READ parentName NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString analyzeTitle READ analyzeTitle NOTIFY changed)
    Q_PROPERTY(QString analyzeSymbol READ analyzeSymbol NOTIFY changed)
    Q_PROPERTY(double lastAnalysisDate READ lastAnalysisDate NOTIFY changed)
    Q_PROPERTY(bool hasRecentScan READ hasRecentScan NOTIFY changed)
    Q_PROPERTY(bool hasReceipt READ hasReceipt NOTIFY changed)
    Q_PROPERTY(QVariantMap receipt READ receiptMap NOTIFY changed)
    Q_PROPERTY(QString alertMessage READ alertMessage NOTIFY changed)
    // The notices ({title, detail, figures, symbol, enabled}) and the chip.
    Q_PROPERTY(bool isLoadingInsights READ isLoadingInsights NOTIFY changed)
    Q_PROPERTY(bool hasInsightsReport READ hasInsightsReport NOTIFY changed)
    Q_PROPERTY(QVariantList notices READ notices NOTIFY changed)
    Q_PROPERTY(QString noticesChip READ noticesChip NOTIFY changed)
    Q_PROPERTY(QStringList explainerReasons READ explainerReasons NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(sorvi::pluginkit::PluginTaskStatus* status READ statusObject CONSTANT)

public:
    using TimePoint = std::chrono::system_clock::time_point;
    static const pluginkit::PluginSettingKey<double> lastAnalysisDateKey;
    // How long a finished analysis is shown again instead of scanning.
    static constexpr std::chrono::seconds recentIndexAge{600};
    // Downloads older than this are an easy-to-miss notice (90 days).
    static constexpr std::int64_t staleDownloadAge = 7'776'000;

    // The request that moves the entry at `path` to the Trash, with what `listed` (the report
    // on screen) recorded of it: a path the report does not list with its identity is never
    // removed, nor one that holds another object by then.
    [[nodiscard]] static pluginkit::TrashRequest trashRequest(const std::string& path, scan::AggregateReclaimable estimate,
                                                              const std::optional<workerclient::AnalysisReport>& listed);

    StorageAnalysisModel(std::shared_ptr<pluginkit::PluginContext> context, std::shared_ptr<AnalysisServices> services,
                         QObject* parent = nullptr);
    ~StorageAnalysisModel() override;

    // Test hooks: the monotonic clock of the progress throttle (read on the task's thread) and
    // the wall clock of dates.
    void setClocks(std::function<std::chrono::steady_clock::time_point()> monotonic, std::function<TimePoint()> wall);

    [[nodiscard]] const std::optional<workerclient::AnalysisReport>& report() const noexcept { return m_report; }
    [[nodiscard]] const std::string& path() const noexcept { return m_path; }
    [[nodiscard]] const std::optional<TimePoint>& recentScanDate() const noexcept { return m_recentScanDate; }
    [[nodiscard]] const std::optional<cleanup::CleanupExecutionReceipt>& lastReceipt() const noexcept {
        return m_lastReceipt;
    }
    [[nodiscard]] const std::optional<previews::HiddenSpaceReport>& hiddenSpaceReport() const noexcept {
        return m_hiddenSpace;
    }
    [[nodiscard]] const std::optional<std::string>& alert() const noexcept { return m_alert; }
    [[nodiscard]] AnalysisServices& services() const noexcept { return *m_services; }

    // Shows the index of the folder on screen when it was completed at most 600 s ago; true when
    // it did. Read off the main thread with the rows' refusals (listedForPage); a folder opened
    // or an analysis begun meanwhile wins.
    QFuture<bool> loadRecentIndex();
    // `report` with the refusal of every listed entry decided (AnalysisServices::removalRefusal),
    // as the page shows it. Blocks on the entries' file systems: called off the main thread.
    [[nodiscard]] static workerclient::AnalysisReport listedForPage(AnalysisServices& services,
                                                                    workerclient::AnalysisReport report);
    // The primary action: a recent index when nothing is on screen, else an analysis.
    QFuture<void> runAnalyze();
    // Shows a folder from the index, or analyses it when the index does not cover it.
    QFuture<void> runOpenFolder(const std::string& path);
    QFuture<void> runGoToParent();
    QFuture<void> runChooseLocation();
    // Clears the screen and opens the route as a folder.
    QFuture<void> openRoute(const std::string& route);
    QFuture<void> runMoveToTrash(workerclient::AnalysisReport::Entry entry);
    // The estimate sent with a removal and shown in its confirmation.
    [[nodiscard]] scan::CapacitySummary trashEstimate(const workerclient::AnalysisReport::Entry& entry) const;
    QFuture<void> runLoadInsights();

    // The page's actions.
    Q_INVOKABLE void analyze();
    Q_INVOKABLE void openFolder(const QString& path);
    Q_INVOKABLE void goToParent();
    Q_INVOKABLE void chooseLocation();
    Q_INVOKABLE void open(const QString& route);
    Q_INVOKABLE void moveToTrash(const QVariantMap& row);
    Q_INVOKABLE void loadInsights();
    Q_INVOKABLE void appear();
    Q_INVOKABLE void clearAlert();
    Q_INVOKABLE void cancelTask();
    Q_INVOKABLE void openPlugin(const QString& pluginId);
    // Opens what the notice at `index` leads to (this page's folder, or another feature's page).
    Q_INVOKABLE void selectNotice(int index);
    // The confirmation message of a row (path, estimate, Trash note); "" without a path.
    Q_INVOKABLE [[nodiscard]] QString confirmationMessage(const QVariantMap& row) const;
    // A row's "Open": asks off the window's thread whether the desktop may open it (the path is
    // looked at on its disk, which may not answer), then answers with `openAnswered`: true hands
    // it to the desktop; otherwise it is shown in the file manager. Nothing for an empty path.
    Q_INVOKABLE void openInApp(const QString& path);
    // The same question; its answer comes on the main thread.
    QFuture<bool> runOpensInApp(const QString& path);

    [[nodiscard]] bool english() const noexcept { return m_english; }
    void setEnglish(bool english);
    [[nodiscard]] QString pathText() const { return QString::fromStdString(m_path); }
    [[nodiscard]] bool hasReport() const noexcept { return m_report.has_value(); }
    [[nodiscard]] QVariantList entryRows() const;
    [[nodiscard]] QVariantList largeFileRows() const;
    [[nodiscard]] QString contentsTitle() const;
    [[nodiscard]] QString largeFilesTitle() const;
    [[nodiscard]] QVariantList segments() const;
    [[nodiscard]] QString parentPathText() const;
    [[nodiscard]] QString parentName() const;
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] QString analyzeTitle() const;
    [[nodiscard]] QString analyzeSymbol() const;
    [[nodiscard]] double lastAnalysisDate() const noexcept { return m_lastAnalysisDate; }
    [[nodiscard]] bool hasRecentScan() const noexcept { return m_recentScanDate.has_value(); }
    [[nodiscard]] bool hasReceipt() const noexcept { return m_lastReceipt.has_value(); }
    [[nodiscard]] QVariantMap receiptMap() const;
    [[nodiscard]] QString alertMessage() const;
    [[nodiscard]] bool isLoadingInsights() const noexcept { return m_loadingInsights; }
    [[nodiscard]] bool hasInsightsReport() const noexcept { return m_hiddenSpace.has_value(); }
    [[nodiscard]] QVariantList notices() const;
    [[nodiscard]] QString noticesChip() const;
    [[nodiscard]] QStringList explainerReasons() const;
    [[nodiscard]] QVariantMap texts() const;
    [[nodiscard]] pluginkit::PluginTaskStatus* statusObject() const;

Q_SIGNALS:
    void changed();
    void pathChanged();
    // The answer to `openInApp`: whether the desktop opens `path`, else the file manager shows it.
    void openAnswered(const QString& path, bool inApp);

private:
    [[nodiscard]] scan::AppResolvedLanguage language() const noexcept;
    [[nodiscard]] QVariantList rowsOf(const std::vector<workerclient::AnalysisReport::Entry>& entries,
                                      bool withLocation) const;
    void setPath(std::string path);
    QFuture<void> runAnalysis(std::string folder, std::optional<std::string> returnTo);
    // Drops the notices and reads them again off the main thread; a read under way when the
    // removal ended is read once more when it finishes.
    void reloadInsightsAfterRemoval();

    std::shared_ptr<pluginkit::PluginContext> m_context;
    std::shared_ptr<AnalysisServices> m_services;
    std::function<std::chrono::steady_clock::time_point()> m_monotonic;
    std::function<TimePoint()> m_wall;
    std::optional<workerclient::AnalysisReport> m_report;
    std::string m_path;
    std::optional<TimePoint> m_recentScanDate;
    std::optional<cleanup::CleanupExecutionReceipt> m_lastReceipt;
    std::optional<previews::HiddenSpaceReport> m_hiddenSpace;
    bool m_loadingInsights = false;
    bool m_insightsOutdated = false;
    double m_lastAnalysisDate = 0;
    std::optional<std::string> m_alert;
    bool m_english = true;
    // Counts the reads of a report for the screen (an index, an analysis): a read that finishes
    // after a later one began is dropped.
    std::uint64_t m_loads = 0;
};

}  // namespace sorvi::storageanalysis
