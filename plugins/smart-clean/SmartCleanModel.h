#pragma once

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/cleanup/CleanupReceipt.h"
#include "core/previews/SmartCleanReviewPlan.h"
#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginSettings.h"

namespace sorvi::pluginkit {
class PluginTaskStatus;
}

namespace sorvi::smartclean {

// The state of the Smart Clean feature: the latest preview, the receipt of the last cleanup
// and when the last cleanup ran. Previews and cleanups run as host tasks through the context
// (scans through its engine, removals through its deletion service); the model never touches
// files. Main thread only; task bodies work on copies and hand results back in the outcome.
//
// The page reads the review buckets, texts and selection arithmetic through the invokable
// functions below; they follow `english` and are re-read whenever `changed` is emitted.
class SmartCleanModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY changed)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY changed)
    // The report's generation time in milliseconds, -1 without a report: a new value means a
    // new report, which resets the page's selection.
    Q_PROPERTY(qint64 reportStamp READ reportStamp NOTIFY changed)
    Q_PROPERTY(bool hasReceipt READ hasReceipt NOTIFY changed)
    Q_PROPERTY(QVariantMap receipt READ receiptMap NOTIFY changed)
    Q_PROPERTY(double lastCleanDate READ lastCleanDate NOTIFY changed)
    Q_PROPERTY(qint64 lastCleanCount READ lastCleanCount NOTIFY changed)
    Q_PROPERTY(QString lastCleanText READ lastCleanText NOTIFY changed)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY changed)
    Q_PROPERTY(QString previewButtonTitle READ previewButtonTitle NOTIFY changed)
    // The cleanup method chosen in Settings, "trash" or "permanent", as last read.
    Q_PROPERTY(QString destination READ destination NOTIFY changed)
    Q_PROPERTY(QString destructiveTitle READ destructiveTitle NOTIFY changed)
    Q_PROPERTY(QString confirmationTitle READ confirmationTitle NOTIFY changed)
    Q_PROPERTY(QString homePath READ homePath CONSTANT)
    Q_PROPERTY(QObject* status READ statusObject CONSTANT)

public:
    static const pluginkit::PluginSettingKey<double> lastCleanDateKey;
    static const pluginkit::PluginSettingKey<std::int64_t> lastCleanCountKey;

    explicit SmartCleanModel(std::shared_ptr<pluginkit::PluginContext> context, QObject* parent = nullptr);
    ~SmartCleanModel() override;

    [[nodiscard]] const std::optional<previews::CleanPreviewReport>& report() const noexcept { return m_report; }
    [[nodiscard]] const std::optional<cleanup::CleanupExecutionReceipt>& lastReceipt() const noexcept {
        return m_lastReceipt;
    }
    [[nodiscard]] double lastCleanDate() const noexcept { return m_lastCleanDate; }
    [[nodiscard]] qint64 lastCleanCount() const noexcept { return m_lastCleanCount; }

    // Runs the preview task; the future finishes after the model took its result.
    QFuture<void> runPreview();
    // Removes `paths` to `destination` (the method the confirmation showed), then previews
    // again. An empty list starts nothing. The future finishes after the model took the result.
    QFuture<void> runClean(std::vector<std::string> paths, scan::CleanupDestination destination);

    Q_INVOKABLE void preview();
    // `destination`: "trash" or anything else for permanent deletion.
    Q_INVOKABLE void clean(const QStringList& paths, const QString& destination);
    Q_INVOKABLE void cancelTask();
    Q_INVOKABLE void openPlugin(const QString& pluginId);
    // Reads the cleanup method chosen in Settings again.
    Q_INVOKABLE void refreshDestination();

    // Review buckets: 0 suggested, 1 needs review, 2 excluded.
    Q_INVOKABLE [[nodiscard]] int bucketCount(int bucket) const;
    Q_INVOKABLE [[nodiscard]] QString bucketLabel(int bucket) const;
    Q_INVOKABLE [[nodiscard]] QString emptyTitle(int bucket) const;
    Q_INVOKABLE [[nodiscard]] QString emptySubtitle(int bucket) const;
    // Review-list rows of a selectable bucket ({id, path, kind, disposition, rationale, risk,
    // logicalBytes, allocatedBytes}); nothing for the excluded bucket.
    Q_INVOKABLE [[nodiscard]] QVariantList bucketRows(int bucket) const;
    // The row paths of a bucket (excluded rows included), in report order.
    Q_INVOKABLE [[nodiscard]] QStringList bucketPaths(int bucket) const;
    // The excluded rows as {id, name, detail}.
    Q_INVOKABLE [[nodiscard]] QVariantList excludedRows() const;
    // Selection arithmetic over the selectable rows (suggested and needs review).
    Q_INVOKABLE [[nodiscard]] QStringList defaultSelectedPaths() const;
    // The selection for a new report that keeps the user's choices: a selectable row that was
    // selected stays selected, a row the user unticked among `previousDefaults` (the defaults
    // of the report before) stays unticked, and every other default row of the new report is
    // selected. Paths of rows the new report no longer has are dropped.
    Q_INVOKABLE [[nodiscard]] QStringList carriedSelection(const QStringList& previousDefaults,
                                                           const QStringList& previousSelection) const;
    Q_INVOKABLE [[nodiscard]] int selectableCount() const;
    Q_INVOKABLE [[nodiscard]] int selectedSelectableCount(const QStringList& selected) const;
    // "" when nothing selectable is selected.
    Q_INVOKABLE [[nodiscard]] QString selectionDetail(const QStringList& selected) const;
    Q_INVOKABLE [[nodiscard]] QStringList selectingAll(const QStringList& selected) const;
    Q_INVOKABLE [[nodiscard]] QStringList clearingSelection(const QStringList& selected) const;
    Q_INVOKABLE [[nodiscard]] QStringList toggling(const QStringList& selected, const QString& path) const;
    // The confirmation's message for the selected paths: their number, and the warning that the
    // Trash is emptied for good when a Trash row is among them.
    Q_INVOKABLE [[nodiscard]] QString confirmationMessage(const QStringList& selected) const;
    Q_INVOKABLE [[nodiscard]] QString taskSubtitle(bool canCancel) const;

    [[nodiscard]] bool english() const noexcept { return m_english; }
    void setEnglish(bool english);
    [[nodiscard]] bool hasReport() const noexcept { return m_report.has_value(); }
    [[nodiscard]] qint64 reportStamp() const;
    [[nodiscard]] bool hasReceipt() const noexcept { return m_lastReceipt.has_value(); }
    [[nodiscard]] QVariantMap receiptMap() const;
    [[nodiscard]] QString lastCleanText() const;
    [[nodiscard]] QString summaryText() const;
    [[nodiscard]] QString previewButtonTitle() const;
    [[nodiscard]] QString destination() const;
    [[nodiscard]] QString destructiveTitle() const;
    [[nodiscard]] QString confirmationTitle() const;
    [[nodiscard]] QString homePath() const { return m_home; }
    [[nodiscard]] QObject* statusObject() const;

    // The request a cleanup sends for `paths` with `report`: the estimate covers the selected
    // removable entries of the report only.
    [[nodiscard]] static pluginkit::TrashRequest cleanupRequest(const std::vector<std::string>& paths,
                                                                const previews::CleanPreviewReport& report);
    // `report` without the entries whose path the receipt lists as removed, with a new
    // generation time and the estimate of what is left.
    [[nodiscard]] static previews::CleanPreviewReport pruned(const previews::CleanPreviewReport& report,
                                                             const cleanup::CleanupExecutionReceipt& receipt);

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] scan::AppResolvedLanguage language() const noexcept;
    [[nodiscard]] std::vector<previews::CleanPreviewEntry> selectableEntries() const;

    std::shared_ptr<pluginkit::PluginContext> m_context;
    std::optional<previews::CleanPreviewReport> m_report;
    std::optional<previews::SmartCleanReviewPlan> m_plan;
    std::optional<cleanup::CleanupExecutionReceipt> m_lastReceipt;
    double m_lastCleanDate = 0;
    qint64 m_lastCleanCount = 0;
    scan::CleanupDestination m_destination = scan::CleanupDestination::Permanent;
    bool m_english = true;
    QString m_home;
};

}  // namespace sorvi::smartclean
