#pragma once

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app-previews/InstallerPreviewReport.h"
#include "core/cleanup/CleanupReceipt.h"
#include "core/scan-model/AppLocalization.h"
#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginTasks.h"
#include "plugin-kit/PluginSettings.h"
#include "plugins/installers/InstallersRules.h"

namespace sorvi::installers {

using apppreviews::InstallerPreviewReport;

// The page's fixed texts in one language.
struct InstallersPageTexts {
    Q_GADGET
    Q_PROPERTY(QString pageTitle MEMBER pageTitle CONSTANT)
    Q_PROPERTY(QString pageSubtitle MEMBER pageSubtitle CONSTANT)
    Q_PROPERTY(QString previewNote MEMBER previewNote CONSTANT)
    Q_PROPERTY(QString chooseFiles MEMBER chooseFiles CONSTANT)
    Q_PROPERTY(QString doneSelecting MEMBER doneSelecting CONSTANT)
    Q_PROPERTY(QString blockedAction MEMBER blockedAction CONSTANT)
    Q_PROPERTY(QString listTitle MEMBER listTitle CONSTANT)
    Q_PROPERTY(QString contractTitle MEMBER contractTitle CONSTANT)
    Q_PROPERTY(QString fileTypes MEMBER fileTypes CONSTANT)
    Q_PROPERTY(QString noAutoDelete MEMBER noAutoDelete CONSTANT)
    Q_PROPERTY(QString confirmFirst MEMBER confirmFirst CONSTANT)
    Q_PROPERTY(QString toTrashOnly MEMBER toTrashOnly CONSTANT)
    Q_PROPERTY(QString nameColumn MEMBER nameColumn CONSTANT)
    Q_PROPERTY(QString sourceColumn MEMBER sourceColumn CONSTANT)
    Q_PROPERTY(QString typeColumn MEMBER typeColumn CONSTANT)
    Q_PROPERTY(QString sizeColumn MEMBER sizeColumn CONSTANT)
    Q_PROPERTY(QString sortBySize MEMBER sortBySize CONSTANT)
    Q_PROPERTY(QString moveToTrash MEMBER moveToTrash CONSTANT)
    Q_PROPERTY(QString confirmTitle MEMBER confirmTitle CONSTANT)
    Q_PROPERTY(QString cancel MEMBER cancel CONSTANT)

public:
    QString pageTitle;
    QString pageSubtitle;
    QString previewNote;
    QString chooseFiles;
    QString doneSelecting;
    QString blockedAction;
    QString listTitle;
    QString contractTitle;
    QString fileTypes;
    QString noAutoDelete;
    QString confirmFirst;
    QString toTrashOnly;
    QString nameColumn;
    QString sourceColumn;
    QString typeColumn;
    QString sizeColumn;
    QString sortBySize;
    QString moveToTrash;
    QString confirmTitle;
    QString cancel;
};

// The state of the Installer Cleanup feature: the latest installer preview, the receipt of the
// last move to the Trash and the figures of the last cleanup (kept in the plugin's settings).
// Scans and removals run as host tasks through the context (the engine's installer scan, the
// host's Trash); the model never touches files. Main thread only; task bodies work on copies.
//
// Only paths the current preview lists are sent to the Trash, with what the scan saw of them:
// the host skips one that was replaced since ("changed since scan"), and the model answers any
// other path itself as skipped.
class InstallersModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY changed)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY changed)
    // Grows with every new or shrunk report: the page narrows its selection when it moves.
    Q_PROPERTY(int reportRevision READ reportRevision NOTIFY changed)
    Q_PROPERTY(bool hasEntries READ hasEntries NOTIFY changed)
    Q_PROPERTY(bool hasReceipt READ hasReceipt NOTIFY changed)
    Q_PROPERTY(QVariantMap receipt READ receiptMap NOTIFY changed)
    Q_PROPERTY(double lastScanDate READ lastScanDate NOTIFY changed)
    Q_PROPERTY(int lastCleanedCount READ lastCleanedCountValue NOTIFY changed)
    Q_PROPERTY(double lastCleanedBytes READ lastCleanedBytesValue NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QString headerSymbol READ headerSymbol NOTIFY changed)
    Q_PROPERTY(QString scanButtonTitle READ scanButtonTitle NOTIFY changed)
    // The page's fixed texts in the language.
    Q_PROPERTY(sorvi::installers::InstallersPageTexts texts READ texts NOTIFY changed)
    // The scan explanation: the labels of the places that exist, its subtitle and the file types.
    Q_PROPERTY(QStringList locationLabels READ locationLabels NOTIFY changed)
    Q_PROPERTY(QString contractSubtitle READ contractSubtitle NOTIFY changed)
    Q_PROPERTY(QStringList fileTypes READ fileTypes NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString emptySymbol READ emptySymbol NOTIFY changed)
    Q_PROPERTY(int entryCount READ entryCount NOTIFY changed)
    Q_PROPERTY(sorvi::pluginkit::PluginTaskStatus* status READ statusObject CONSTANT)

public:
    static const pluginkit::PluginSettingKey<double> lastScanDateKey;
    static const pluginkit::PluginSettingKey<std::int64_t> lastCleanedCountKey;
    static const pluginkit::PluginSettingKey<std::int64_t> lastCleanedBytesKey;

    // The request that moves the listed paths of `split` to the Trash, each with what the scan
    // saw of it.
    [[nodiscard]] static pluginkit::TrashRequest trashRequest(const InstallerRemovalSplit& split);

    // What the installer scan searches: its places with their labels in both languages (whether
    // each exists now) and the file extensions it counts. The host part sets it when the
    // application is put together (the plugin itself reads no folders); asked off the window's
    // thread (whether a place exists asks its disk) when the model is made and after each scan,
    // and kept for the page to read.
    struct ScanPlace {
        scan::LocalizedText source;
        bool exists = false;
    };
    struct ScanContract {
        std::vector<ScanPlace> places;
        std::vector<std::string> extensions;
    };
    using ScanContractSource = std::function<ScanContract()>;
    static void setScanContract(ScanContractSource source);

    explicit InstallersModel(std::shared_ptr<pluginkit::PluginContext> context, QObject* parent = nullptr);
    ~InstallersModel() override;

    [[nodiscard]] const std::optional<InstallerPreviewReport>& report() const noexcept { return m_report; }
    [[nodiscard]] const std::optional<cleanup::CleanupExecutionReceipt>& lastReceipt() const noexcept {
        return m_lastReceipt;
    }
    [[nodiscard]] double lastScanDate() const noexcept { return m_lastScanDate; }
    [[nodiscard]] std::int64_t lastCleanedCount() const noexcept { return m_lastCleanedCount; }
    [[nodiscard]] std::int64_t lastCleanedBytes() const noexcept { return m_lastCleanedBytes; }

    // Runs the preview task; the future finishes after the model took its result.
    QFuture<void> runScan();
    // Moves the given paths to the Trash. An empty list starts nothing.
    QFuture<void> runMoveToTrash(std::vector<std::string> paths);

    Q_INVOKABLE void scan();
    Q_INVOKABLE void moveToTrash(const QStringList& paths);
    Q_INVOKABLE void cancelTask();
    Q_INVOKABLE void openPlugin(const QString& pluginId);

    // The rows in display order ({id, path, name, source, type, size, accessibility}).
    Q_INVOKABLE [[nodiscard]] QVariantList rows(bool descending) const;
    Q_INVOKABLE [[nodiscard]] QStringList entryPaths() const;
    Q_INVOKABLE [[nodiscard]] QStringList narrowed(const QStringList& selected) const;
    Q_INVOKABLE [[nodiscard]] QString listSubtitle(bool selectionMode) const;
    Q_INVOKABLE [[nodiscard]] QString selectionDetail(const QStringList& selected) const;
    Q_INVOKABLE [[nodiscard]] QString confirmationMessage(const QStringList& selected) const;
    Q_INVOKABLE [[nodiscard]] QString sortValue(bool descending) const;

    [[nodiscard]] bool english() const noexcept { return m_english; }
    void setEnglish(bool english);
    [[nodiscard]] bool hasReport() const noexcept { return m_report.has_value(); }
    [[nodiscard]] bool hasEntries() const noexcept { return m_report && !m_report->entries().empty(); }
    [[nodiscard]] int reportRevision() const noexcept { return m_reportRevision; }
    [[nodiscard]] bool hasReceipt() const noexcept { return m_lastReceipt.has_value(); }
    [[nodiscard]] QVariantMap receiptMap() const;
    [[nodiscard]] int lastCleanedCountValue() const noexcept { return static_cast<int>(m_lastCleanedCount); }
    [[nodiscard]] double lastCleanedBytesValue() const noexcept { return static_cast<double>(m_lastCleanedBytes); }
    [[nodiscard]] bool running() const;
    [[nodiscard]] QString headline() const;
    [[nodiscard]] QString headerSymbol() const;
    [[nodiscard]] QString scanButtonTitle() const;
    [[nodiscard]] InstallersPageTexts texts() const;
    [[nodiscard]] QStringList locationLabels() const;
    [[nodiscard]] QString contractSubtitle() const;
    [[nodiscard]] QStringList fileTypes() const;
    [[nodiscard]] QString emptyTitle() const;
    [[nodiscard]] QString emptyText() const;
    [[nodiscard]] QString emptySymbol() const;
    [[nodiscard]] int entryCount() const noexcept { return m_report ? static_cast<int>(m_report->entries().size()) : 0; }
    [[nodiscard]] pluginkit::PluginTaskStatus* statusObject() const;

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] scan::AppResolvedLanguage language() const noexcept;
    void setReport(std::optional<InstallerPreviewReport> report);
    // Reads the scan's places and extensions again off the window's thread.
    void reloadScanContract();

    std::shared_ptr<pluginkit::PluginContext> m_context;
    std::optional<InstallerPreviewReport> m_report;
    std::optional<cleanup::CleanupExecutionReceipt> m_lastReceipt;
    double m_lastScanDate = 0;
    std::int64_t m_lastCleanedCount = 0;
    std::int64_t m_lastCleanedBytes = 0;
    int m_reportRevision = 0;
    bool m_english = true;
    // The last scan contract read; empty until the first read ends.
    ScanContract m_scanContract;
};

}  // namespace sorvi::installers
