#pragma once

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/cleanup/CleanupReceipt.h"
#include "core/previews/ProjectCleanupGrouping.h"
#include "core/previews/ProjectCleanupReport.h"
#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginTasks.h"
#include "plugin-kit/PluginSettings.h"
#include "plugins/project-cleanup/ProjectCleanupList.h"
#include "plugins/project-cleanup/ProjectCleanupRules.h"
#include "plugins/project-cleanup/ProjectCleanupTexts.h"

namespace sorvi::projectcleanup {

using previews::PurgePreviewReport;
using previews::PurgeProjectGroup;

// The page's fixed texts in one language.
struct ProjectCleanupPageTexts {
    Q_GADGET
    Q_PROPERTY(QString pageTitle MEMBER pageTitle CONSTANT)
    Q_PROPERTY(QString pageSubtitle MEMBER pageSubtitle CONSTANT)
    Q_PROPERTY(QString previewNote MEMBER previewNote CONSTANT)
    Q_PROPERTY(QString chooseFolder MEMBER chooseFolder CONSTANT)
    Q_PROPERTY(QString blockedAction MEMBER blockedAction CONSTANT)
    Q_PROPERTY(QString resultsTitle MEMBER resultsTitle CONSTANT)
    Q_PROPERTY(QString confirmTitle MEMBER confirmTitle CONSTANT)
    Q_PROPERTY(QString cancel MEMBER cancel CONSTANT)
    Q_PROPERTY(QString moveToTrash MEMBER moveToTrash CONSTANT)
    Q_PROPERTY(QString emptyTitle MEMBER emptyTitle CONSTANT)
    Q_PROPERTY(QString emptySubtitle MEMBER emptySubtitle CONSTANT)
    Q_PROPERTY(QString review MEMBER review CONSTANT)
    Q_PROPERTY(QString showInFileManager MEMBER showInFileManager CONSTANT)
    Q_PROPERTY(QString open MEMBER open CONSTANT)
    Q_PROPERTY(QString columnName MEMBER columnName CONSTANT)
    Q_PROPERTY(QString columnType MEMBER columnType CONSTANT)
    Q_PROPERTY(QString columnSize MEMBER columnSize CONSTANT)
    Q_PROPERTY(QString projectToggleTip MEMBER projectToggleTip CONSTANT)

public:
    QString pageTitle;
    QString pageSubtitle;
    QString previewNote;
    QString chooseFolder;
    QString blockedAction;
    QString resultsTitle;
    QString confirmTitle;
    QString cancel;
    QString moveToTrash;
    QString emptyTitle;
    QString emptySubtitle;
    QString review;
    QString showInFileManager;
    QString open;
    QString columnName;
    QString columnType;
    QString columnSize;
    QString projectToggleTip;
};

// The state and work of the Project Cleanup feature: the folder to preview, the last preview of
// its regenerable project artifacts, the receipt of the last move to the Trash and the three
// counters of the last cleanup (kept in the plugin settings). Previews and removals run as host
// tasks through the context; the model never touches files. Main thread only; task bodies work
// on copies and on the shown report, which nothing changes once it is shown.
//
// What a report shows (its projects' rows and the sums of its subtitle) is made where the report
// is: in the preview's task, and in the removal's task for the report less what it removed, so
// the main thread only takes it in.
//
// Besides the host tasks, the model dates the projects of the shown report on a low-priority
// thread of its own (the last change of each entry folder, read without following links); a
// dating run for a path list that is no longer shown is cancelled and its result dropped.
//
// The page reads everything through the properties and invokable functions below, in the
// language `english` selects. The shown projects and what is ticked among them are the `list`
// (a list model the page's rows read), which the model keeps in step with the report.
class ProjectCleanupModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY changed)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY changed)
    // Grows with every new, narrowed or cleared report: the page narrows its selection then.
    Q_PROPERTY(int reportRevision READ reportRevision NOTIFY changed)
    Q_PROPERTY(bool hasReceipt READ hasReceipt NOTIFY changed)
    Q_PROPERTY(QVariantMap receipt READ receiptMap NOTIFY changed)
    // The receipt as JSON, for the automation mode; "" without one. Made in the removal's task.
    Q_PROPERTY(QString receiptJson READ receiptJson NOTIFY receiptChanged)
    // The receipt as the banner reads it (see ReceiptBannerModel, cleanup::ShownReceipt::forBanner):
    // the plain successes after the first left out, since a map of every removed item costs the
    // page tens of milliseconds for ten thousand of them. Made in the removal's task.
    Q_PROPERTY(QVariantMap bannerReceipt READ bannerReceipt NOTIFY receiptChanged)
    Q_PROPERTY(QString scanPath READ scanPath NOTIFY changed)
    // The home folder the folder field shows the path from.
    Q_PROPERTY(QString homePath READ homePath CONSTANT)
    Q_PROPERTY(double lastScanDate READ lastScanDate NOTIFY changed)
    Q_PROPERTY(qint64 lastCleanedCount READ lastCleanedCount NOTIFY changed)
    Q_PROPERTY(qint64 lastCleanedBytes READ lastCleanedBytes NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QString previewButtonTitle READ previewButtonTitle NOTIFY changed)
    Q_PROPERTY(QString summaryLine READ summaryLine NOTIFY changed)
    Q_PROPERTY(int entryCount READ entryCount NOTIFY changed)
    // The shown projects and their entries, and the selection among them.
    Q_PROPERTY(sorvi::projectcleanup::ProjectCleanupList* list READ list CONSTANT)
    // True once the shown projects carry their last-change dates.
    Q_PROPERTY(bool dated READ dated NOTIFY changed)
    // The page's fixed texts in the language.
    Q_PROPERTY(sorvi::projectcleanup::ProjectCleanupPageTexts texts READ texts NOTIFY changed)
    // The explanation: {title, subtitle, ecosystems: [{title, tags}], markers, badges: [{text, symbol}]}.
    Q_PROPERTY(QVariantMap explanation READ explanation NOTIFY changed)
    Q_PROPERTY(sorvi::pluginkit::PluginTaskStatus* status READ statusObject CONSTANT)

public:
    static const pluginkit::PluginSettingKey<double> lastScanDateKey;
    static const pluginkit::PluginSettingKey<std::int64_t> lastCleanedCountKey;
    static const pluginkit::PluginSettingKey<std::int64_t> lastCleanedBytesKey;

    // The request that moves `paths` (entries of the preview `scope` stands for) to the Trash:
    // each folder with what the scan saw of it and of the objects inside it.
    [[nodiscard]] static pluginkit::TrashRequest trashRequest(std::vector<std::string> paths,
                                                              const std::vector<previews::PurgePreviewEntry>& selected,
                                                              ProjectCleanupPreviewScope scope);

    // `home`: the folder previewed until another is chosen (the user's home when empty).
    explicit ProjectCleanupModel(std::shared_ptr<pluginkit::PluginContext> context, std::string home = {},
                                 QObject* parent = nullptr);
    ~ProjectCleanupModel() override;

    // The shown report; null before any preview.
    [[nodiscard]] const PurgePreviewReport* report() const noexcept { return m_report.get(); }
    [[nodiscard]] const std::optional<cleanup::CleanupExecutionReceipt>& lastReceipt() const noexcept {
        return m_lastReceipt;
    }
    [[nodiscard]] const std::vector<PurgeProjectGroup>& shownGroups() const noexcept { return m_list->groups(); }

    // Asks for a folder; the future finishes after the answer was applied.
    QFuture<void> runChooseFolder();
    // Previews the chosen folder; the future finishes after the model took the result.
    QFuture<void> runScan();
    // Moves the listed artifacts to the Trash. An empty list starts nothing.
    QFuture<void> runMoveToTrash(std::vector<std::string> paths);
    // The future of the dating run now in flight (finished when none runs).
    [[nodiscard]] QFuture<void> datingDone() const { return m_dating; }

    Q_INVOKABLE void chooseFolder();
    Q_INVOKABLE void scan();
    Q_INVOKABLE void moveToTrash(const QStringList& paths);
    // Moves the list's selection to the Trash and clears it.
    Q_INVOKABLE void moveSelectedToTrash();
    Q_INVOKABLE void cancelTask();
    Q_INVOKABLE void openPlugin(const QString& pluginId);

    // The single confirmation's message for a shown entry; "" for any other path.
    Q_INVOKABLE [[nodiscard]] QString singleMessage(const QString& path) const;
    // Opens the folder of an entry in the desktop's default handler: only a real folder (not a
    // link, not a file) that is an entry of the shown report. Whether it is one is read off the
    // window's thread (the folder may lie on a disk that does not answer); the answer comes as
    // folderOpenable.
    Q_INVOKABLE void openFolder(const QString& path);

    [[nodiscard]] bool english() const noexcept { return m_english; }
    void setEnglish(bool english);
    [[nodiscard]] bool hasReport() const noexcept { return m_report != nullptr; }
    [[nodiscard]] int reportRevision() const noexcept { return m_reportRevision; }
    [[nodiscard]] bool hasReceipt() const noexcept { return m_lastReceipt.has_value(); }
    [[nodiscard]] QVariantMap receiptMap() const;
    [[nodiscard]] QString receiptJson() const { return m_receiptJson; }
    [[nodiscard]] QVariantMap bannerReceipt() const { return m_bannerReceipt; }
    [[nodiscard]] QString scanPath() const { return QString::fromStdString(m_scanPath); }
    [[nodiscard]] QString homePath() const;
    [[nodiscard]] double lastScanDate() const noexcept { return m_lastScanDate; }
    [[nodiscard]] qint64 lastCleanedCount() const noexcept { return m_lastCleanedCount; }
    [[nodiscard]] qint64 lastCleanedBytes() const noexcept { return m_lastCleanedBytes; }
    [[nodiscard]] bool running() const;
    [[nodiscard]] QString headline() const;
    [[nodiscard]] QString previewButtonTitle() const;
    [[nodiscard]] QString summaryLine() const;
    [[nodiscard]] int entryCount() const noexcept;
    [[nodiscard]] ProjectCleanupList* list() const noexcept { return m_list; }
    [[nodiscard]] bool dated() const noexcept { return m_report && m_datedRevision == m_reportRevision; }
    [[nodiscard]] ProjectCleanupPageTexts texts() const;
    [[nodiscard]] QVariantMap explanation() const;
    [[nodiscard]] pluginkit::PluginTaskStatus* statusObject() const;

Q_SIGNALS:
    void changed();
    void runningChanged();
    void receiptChanged();
    // The folder openFolder was asked to open is one: the page hands it to the desktop.
    void folderOpenable(const QString& folder);

private:
    // A report with its rows laid out and its subtitle's sums, made off the main thread.
    struct Prepared;
    [[nodiscard]] static std::shared_ptr<Prepared> prepare(PurgePreviewReport report);

    [[nodiscard]] scan::AppResolvedLanguage language() const noexcept;
    // Shows `prepared` (none: no report) undated and starts dating it.
    void present(std::shared_ptr<Prepared> prepared);
    void startDating();

    std::shared_ptr<pluginkit::PluginContext> m_context;
    // Shared with the task that removes from it, which prepares what is left of it.
    std::shared_ptr<const PurgePreviewReport> m_report;
    ProjectCleanupTotals m_totals;
    std::optional<cleanup::CleanupExecutionReceipt> m_lastReceipt;
    std::string m_scanPath;
    double m_lastScanDate = 0;
    std::int64_t m_lastCleanedCount = 0;
    std::int64_t m_lastCleanedBytes = 0;
    // A child of the model.
    ProjectCleanupList* m_list;
    // The report revision the shown dates were read for.
    std::optional<int> m_datedRevision;
    std::shared_ptr<std::atomic<bool>> m_datingCancelled;
    QFuture<void> m_dating;
    // The summary line of the report in the language, made when first read.
    mutable std::optional<QString> m_summaryLine;
    // The receipt as a map, made when first read.
    mutable std::optional<QVariantMap> m_receiptMap;
    QString m_receiptJson;
    QVariantMap m_bannerReceipt;
    int m_reportRevision = 0;
    bool m_english = true;
};

}  // namespace sorvi::projectcleanup
