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
#include "core/previews/CategoryCleanupReport.h"
#include "core/scan-model/ScanProgress.h"
#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginTasks.h"
#include "plugin-kit/PluginSettings.h"

namespace sorvi::categorycleanup {

using previews::CategoryCleanupKind;
using previews::CategoryCleanupReport;

// The page's fixed texts in one language.
struct CategoryCleanupPageTexts {
    Q_GADGET
    Q_PROPERTY(QString pageTitle MEMBER pageTitle CONSTANT)
    Q_PROPERTY(QString pageSubtitle MEMBER pageSubtitle CONSTANT)
    Q_PROPERTY(QString blockedAction MEMBER blockedAction CONSTANT)
    Q_PROPERTY(QString progressTitle MEMBER progressTitle CONSTANT)
    Q_PROPERTY(QString progressSubtitle MEMBER progressSubtitle CONSTANT)
    Q_PROPERTY(QString chooseTitle MEMBER chooseTitle CONSTANT)
    Q_PROPERTY(QString chooseSubtitle MEMBER chooseSubtitle CONSTANT)
    Q_PROPERTY(QString scanFirstTitle MEMBER scanFirstTitle CONSTANT)
    Q_PROPERTY(QString scanFirstText MEMBER scanFirstText CONSTANT)
    Q_PROPERTY(QString waitingTitle MEMBER waitingTitle CONSTANT)
    Q_PROPERTY(QString waitingText MEMBER waitingText CONSTANT)
    Q_PROPERTY(QString nothingTitle MEMBER nothingTitle CONSTANT)
    Q_PROPERTY(QString cancel MEMBER cancel CONSTANT)

public:
    QString pageTitle;
    QString pageSubtitle;
    QString blockedAction;
    QString progressTitle;
    QString progressSubtitle;
    QString chooseTitle;
    QString chooseSubtitle;
    QString scanFirstTitle;
    QString scanFirstText;
    QString waitingTitle;
    QString waitingText;
    QString nothingTitle;
    QString cancel;
};

// The state of the Category Cleanup feature: the latest category report, the receipt of the
// last removal, the progress of the running scan and when the last scan finished. Scans and
// removals run as host tasks through the context (scans through its engine, removals through its
// deletion service); the model never touches files. Main thread only; task bodies work on copies
// and hand results back through the task's items and outcome.
//
// Each category's summary is shown as soon as the engine delivers it: the scan's items carry
// the report of the categories finished so far, applied on the main thread; when the task ends
// the end-of-task rules decide what stays (the finished report, a cancelled scan's partial one,
// or the report from before the scan).
//
// The page reads the categories by index (0 developer … 7 other, the tab order) through the
// invokable functions below; they follow `english` and are re-read whenever `changed` is emitted.
class CategoryCleanupModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY changed)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY changed)
    // Grows with every new or narrowed report: the page narrows its selection when it moves.
    Q_PROPERTY(int reportRevision READ reportRevision NOTIFY changed)
    Q_PROPERTY(bool hasReceipt READ hasReceipt NOTIFY changed)
    Q_PROPERTY(QVariantMap receipt READ receiptMap NOTIFY changed)
    Q_PROPERTY(double lastScanDate READ lastScanDate NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QString detailLine READ detailLine NOTIFY changed)
    Q_PROPERTY(QString scanButtonTitle READ scanButtonTitle NOTIFY changed)
    // The page's fixed texts in the language.
    Q_PROPERTY(sorvi::categorycleanup::CategoryCleanupPageTexts texts READ texts NOTIFY changed)
    Q_PROPERTY(int categoryCount READ categoryCount CONSTANT)
    Q_PROPERTY(QString homePath READ homePath CONSTANT)
    Q_PROPERTY(sorvi::pluginkit::PluginTaskStatus* status READ statusObject CONSTANT)

public:
    static const pluginkit::PluginSettingKey<double> lastScanDateKey;

    // The request that removes `paths` of category `kind` with the cleanup method `method`: each
    // with what `report`'s scan saw of it, its estimate what the kind's road offers of them.
    [[nodiscard]] static pluginkit::TrashRequest removalRequest(const std::optional<CategoryCleanupReport>& report,
                                                                CategoryCleanupKind kind, std::vector<std::string> paths,
                                                                scan::CleanupDestination method);

    explicit CategoryCleanupModel(std::shared_ptr<pluginkit::PluginContext> context, QObject* parent = nullptr);
    ~CategoryCleanupModel() override;

    [[nodiscard]] const std::optional<CategoryCleanupReport>& report() const noexcept { return m_report; }
    [[nodiscard]] const std::optional<cleanup::CleanupExecutionReceipt>& lastReceipt() const noexcept {
        return m_lastReceipt;
    }
    [[nodiscard]] const scan::ScanProgress& progress() const noexcept { return m_progress; }
    [[nodiscard]] double lastScanDate() const noexcept { return m_lastScanDate; }
    // The cleanup method chosen in Settings, read now: every read of the rows, the offered paths
    // and the figures follows it, so the locks follow a change of method without a new scan.
    [[nodiscard]] scan::CleanupDestination method() const;
    // Where a removal of `kind` goes: developer data follows the method chosen in Settings (read
    // now), every other category goes to the Trash.
    [[nodiscard]] scan::CleanupDestination destination(CategoryCleanupKind kind) const;

    // Runs the scan task; the future finishes after the model took its result.
    QFuture<void> runScan();
    // Removes the chosen entry paths of one category. An empty list starts nothing. The future
    // finishes after the model took the result.
    QFuture<void> runRemoval(std::vector<std::string> paths, CategoryCleanupKind kind);

    Q_INVOKABLE void scan();
    Q_INVOKABLE void remove(const QStringList& paths, int category);
    Q_INVOKABLE void cancelTask();
    Q_INVOKABLE void openPlugin(const QString& pluginId);

    // Per category, by tab index.
    Q_INVOKABLE [[nodiscard]] QString title(int category) const;
    Q_INVOKABLE [[nodiscard]] QString description(int category) const;
    Q_INVOKABLE [[nodiscard]] QString symbol(int category) const;
    Q_INVOKABLE [[nodiscard]] QString tint(int category) const;
    Q_INVOKABLE [[nodiscard]] QString tabStatus(int category) const;
    // "choose", "waiting", "empty" or "list".
    Q_INVOKABLE [[nodiscard]] QString reviewArea(int category) const;
    Q_INVOKABLE [[nodiscard]] QString emptyText(int category) const;
    Q_INVOKABLE [[nodiscard]] QString summaryLine(int category) const;
    // The listed entries as review-list rows ({id, path, name, kind, disposition, rationale,
    // risk, logicalBytes, allocatedBytes}), largest first.
    Q_INVOKABLE [[nodiscard]] QVariantList entryRows(int category) const;
    Q_INVOKABLE [[nodiscard]] QStringList entryPaths(int category) const;
    // The rows a selection may hold (Select All): every row but the locked ones.
    Q_INVOKABLE [[nodiscard]] QStringList offeredPaths(int category) const;
    // The selection kept when the list changes: the selected paths still listed, in list order.
    Q_INVOKABLE [[nodiscard]] QStringList narrowed(int category, const QStringList& selected) const;
    Q_INVOKABLE [[nodiscard]] QString selectionDetail(const QStringList& selected) const;
    // "trash" or "permanent".
    Q_INVOKABLE [[nodiscard]] QString destinationName(int category) const;
    Q_INVOKABLE [[nodiscard]] QString destructiveTitle(int category) const;
    Q_INVOKABLE [[nodiscard]] QString confirmationTitle(int category) const;
    Q_INVOKABLE [[nodiscard]] QString confirmationMessage(int category, const QStringList& selected) const;

    [[nodiscard]] bool english() const noexcept { return m_english; }
    void setEnglish(bool english);
    [[nodiscard]] bool hasReport() const noexcept { return m_report.has_value(); }
    [[nodiscard]] int reportRevision() const noexcept { return m_reportRevision; }
    [[nodiscard]] bool hasReceipt() const noexcept { return m_lastReceipt.has_value(); }
    [[nodiscard]] QVariantMap receiptMap() const;
    [[nodiscard]] bool running() const;
    [[nodiscard]] QString headline() const;
    [[nodiscard]] QString detailLine() const;
    [[nodiscard]] QString scanButtonTitle() const;
    [[nodiscard]] CategoryCleanupPageTexts texts() const;
    [[nodiscard]] static int categoryCount() noexcept { return 8; }
    [[nodiscard]] QString homePath() const { return m_home; }
    [[nodiscard]] pluginkit::PluginTaskStatus* statusObject() const;

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] scan::AppResolvedLanguage language() const noexcept;
    [[nodiscard]] const previews::CategoryCleanupSummary* summaryAt(int category) const;
    void setReport(std::optional<CategoryCleanupReport> report);

    std::shared_ptr<pluginkit::PluginContext> m_context;
    std::optional<CategoryCleanupReport> m_report;
    std::optional<cleanup::CleanupExecutionReceipt> m_lastReceipt;
    scan::ScanProgress m_progress;
    double m_lastScanDate = 0;
    int m_reportRevision = 0;
    bool m_english = true;
    QString m_home;
};

// The category at a tab index (clamped to the eight categories).
[[nodiscard]] CategoryCleanupKind categoryAt(int index) noexcept;

}  // namespace sorvi::categorycleanup
