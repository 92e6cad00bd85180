#pragma once

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/app-previews/UninstallPreviewReport.h"
#include "core/cleanup/CleanupReceipt.h"
#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginTasks.h"
#include "plugin-kit/PluginSettings.h"
#include "plugins/uninstall/UninstallListing.h"
#include "plugins/uninstall/UninstallSystemCalls.h"

namespace sorvi::uninstall {

// The page's fixed texts in one language (from UninstallTexts::page()).
struct UninstallPageTexts {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString headerNote MEMBER headerNote CONSTANT)
    Q_PROPERTY(QString blockedAction MEMBER blockedAction CONSTANT)
    Q_PROPERTY(QString resultsTitle MEMBER resultsTitle CONSTANT)
    Q_PROPERTY(QString emptyTitle MEMBER emptyTitle CONSTANT)
    Q_PROPERTY(QString emptySubtitle MEMBER emptySubtitle CONSTANT)
    Q_PROPERTY(QString noMatchTitle MEMBER noMatchTitle CONSTANT)
    Q_PROPERTY(QString noMatchSubtitle MEMBER noMatchSubtitle CONSTANT)
    Q_PROPERTY(QString searchPlaceholder MEMBER searchPlaceholder CONSTANT)
    Q_PROPERTY(QString clearSearch MEMBER clearSearch CONSTANT)
    Q_PROPERTY(QString nameColumn MEMBER nameColumn CONSTANT)
    Q_PROPERTY(QString lastOpenedColumn MEMBER lastOpenedColumn CONSTANT)
    Q_PROPERTY(QString sourceColumn MEMBER sourceColumn CONSTANT)
    Q_PROPERTY(QString sizeColumn MEMBER sizeColumn CONSTANT)
    Q_PROPERTY(QString confirmationTitle MEMBER confirmationTitle CONSTANT)
    Q_PROPERTY(QString cancel MEMBER cancel CONSTANT)
    Q_PROPERTY(QString moveToTrash MEMBER moveToTrash CONSTANT)
    Q_PROPERTY(QString ok MEMBER ok CONSTANT)
    Q_PROPERTY(QString permissionsHint MEMBER permissionsHint CONSTANT)
    Q_PROPERTY(QString contractTitle MEMBER contractTitle CONSTANT)
    Q_PROPERTY(QString contractSubtitle MEMBER contractSubtitle CONSTANT)
    Q_PROPERTY(QString contractNote MEMBER contractNote CONSTANT)
    Q_PROPERTY(QString lifecycleHeading MEMBER lifecycleHeading CONSTANT)
    Q_PROPERTY(QString agentsHeading MEMBER agentsHeading CONSTANT)
    Q_PROPERTY(QString reveal MEMBER reveal CONSTANT)

public:
    QString title, subtitle, headerNote, blockedAction, resultsTitle, emptyTitle, emptySubtitle, noMatchTitle,
        noMatchSubtitle, searchPlaceholder, clearSearch, nameColumn, lastOpenedColumn, sourceColumn, sizeColumn,
        confirmationTitle, cancel, moveToTrash, ok, permissionsHint, contractTitle, contractSubtitle, contractNote,
        lifecycleHeading, agentsHeading, reveal;
};

// The state of the Uninstall feature: the latest preview, the receipt of the last uninstall,
// when it ran and how many applications it removed, and a message for the page's alert. The
// preview, the uninstall and the login-agent changes run as host tasks through the context
// (the engine's uninstall scan, the trash service on the feature's removal route, the system
// service); the model never touches files. Main thread only.
//
// The page's own state lives here too, as notifying properties the page resets when it is made
// (`resetPage`): selection mode and the chosen paths, and the panel's search, sort and expanded
// rows. The rows the panel shows (`rows`) are the matching entries in the chosen order, each a
// map of every text and flag its row draws.
class UninstallModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY textsChanged)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY reportChanged)
    Q_PROPERTY(int entryCount READ entryCount NOTIFY reportChanged)
    // Every entry's path in report order, for automation.
    Q_PROPERTY(QStringList entryPaths READ entryPaths NOTIFY reportChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QStringList visiblePaths READ visiblePaths NOTIFY rowsChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY rowsChanged)
    // "lastOpened" or "size".
    Q_PROPERTY(QString sortKey READ sortKey NOTIFY rowsChanged)
    Q_PROPERTY(bool sortDescending READ sortDescending NOTIFY rowsChanged)
    Q_PROPERTY(bool selecting READ selecting NOTIFY selectionChanged)
    // The chosen entries' paths in path order; a write chooses the given reported entries as
    // they are (the row controls and Select All leave system apps out, a write does not).
    Q_PROPERTY(QStringList selectedPaths READ selectedPaths WRITE setSelectedPaths NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    // Entries of the whole report that are not system apps.
    Q_PROPERTY(int selectableTotal READ selectableTotal NOTIFY reportChanged)
    Q_PROPERTY(bool hasReceipt READ hasReceipt NOTIFY receiptChanged)
    Q_PROPERTY(QVariantMap receipt READ receiptMap NOTIFY receiptChanged)
    // The receipt moved at least one path: the permissions hint shows.
    Q_PROPERTY(bool showsPermissionsHint READ showsPermissionsHint NOTIFY receiptChanged)
    Q_PROPERTY(double lastUninstallDate READ lastUninstallDate NOTIFY receiptChanged)
    Q_PROPERTY(qint64 lastUninstallCount READ lastUninstallCount NOTIFY receiptChanged)
    // The orphan leftover groups that uninstall removed (not counted among the apps).
    Q_PROPERTY(qint64 lastUninstallGroupCount READ lastUninstallGroupCount NOTIFY receiptChanged)
    // What that uninstall meant to remove and had to leave in place.
    Q_PROPERTY(qint64 lastUninstallStayedCount READ lastUninstallStayedCount NOTIFY receiptChanged)
    Q_PROPERTY(QString alertMessage READ alertMessage NOTIFY alertChanged)
    Q_PROPERTY(bool hasAlert READ hasAlert NOTIFY alertChanged)
    Q_PROPERTY(sorvi::pluginkit::PluginTaskStatus* status READ statusObject CONSTANT)

    // Texts, all in the language of `english`.
    Q_PROPERTY(sorvi::uninstall::UninstallPageTexts texts READ texts NOTIFY textsChanged)
    Q_PROPERTY(QVariantList checkedPlaces READ checkedPlaces NOTIFY textsChanged)
    Q_PROPERTY(QVariantList safeguards READ safeguards NOTIFY textsChanged)
    Q_PROPERTY(QString lastUninstallText READ lastUninstallText NOTIFY textsChanged)
    Q_PROPERTY(QString previewButtonTitle READ previewButtonTitle NOTIFY textsChanged)
    Q_PROPERTY(QString selectButtonTitle READ selectButtonTitle NOTIFY textsChanged)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY textsChanged)
    Q_PROPERTY(QString selectionDetail READ selectionDetail NOTIFY textsChanged)
    Q_PROPERTY(QString confirmationMessage READ confirmationMessage NOTIFY textsChanged)
    Q_PROPERTY(QString confirmationTitle READ confirmationTitle NOTIFY textsChanged)
    Q_PROPERTY(QString confirmButtonTitle READ confirmButtonTitle NOTIFY textsChanged)
    // The receipt's line for what Flatpak uninstalled (not in the Trash); empty for nothing.
    Q_PROPERTY(QString flatpakReceiptText READ flatpakReceiptText NOTIFY receiptChanged)
    // The receipt holds something beyond what Flatpak uninstalled: the banner shows.
    Q_PROPERTY(bool showsReceiptBanner READ showsReceiptBanner NOTIFY receiptChanged)

public:
    static const pluginkit::PluginSettingKey<double> lastUninstallDateKey;
    static const pluginkit::PluginSettingKey<std::int64_t> lastUninstallCountKey;
    static const pluginkit::PluginSettingKey<std::int64_t> lastUninstallGroupCountKey;
    static const pluginkit::PluginSettingKey<std::int64_t> lastUninstallStayedCountKey;

    explicit UninstallModel(std::shared_ptr<pluginkit::PluginContext> context, QObject* parent = nullptr);
    ~UninstallModel() override;

    [[nodiscard]] const std::optional<UninstallPreviewReport>& report() const noexcept { return m_report; }
    [[nodiscard]] const std::optional<cleanup::CleanupExecutionReceipt>& lastReceipt() const noexcept {
        return m_lastReceipt;
    }
    [[nodiscard]] double lastUninstallDate() const noexcept { return m_lastUninstallDate; }
    [[nodiscard]] qint64 lastUninstallCount() const noexcept { return m_lastUninstallCount; }
    [[nodiscard]] qint64 lastUninstallGroupCount() const noexcept { return m_lastUninstallGroupCount; }
    [[nodiscard]] qint64 lastUninstallStayedCount() const noexcept { return m_lastUninstallStayedCount; }

    // Each future finishes after the model took the task's result.
    QFuture<void> runPreview();
    // Moves the entries' target paths to the Trash as one task. Nothing for an empty list; a
    // list holding a system app starts nothing and sets the refusal as the alert.
    QFuture<void> runUninstall(std::vector<UninstallPreviewEntry> entries);
    QFuture<void> runDisableLoginAgent(std::string label, std::string plistPath);
    QFuture<void> runRestoreLoginAgent(std::string label, std::string disabledArchivePath);

    // The trash request of an uninstall of `entries`: their target paths, unique and ascending;
    // every scan item of them; the estimate of exactly these entries.
    [[nodiscard]] static pluginkit::TrashRequest uninstallRequest(const std::vector<UninstallPreviewEntry>& entries);

    Q_INVOKABLE void preview();
    // Takes the chosen entries and starts their uninstall, then leaves selection mode at once.
    Q_INVOKABLE void confirmUninstall();
    Q_INVOKABLE void disableLoginAgent(const QString& label, const QString& plistPath);
    Q_INVOKABLE void restoreLoginAgent(const QString& label, const QString& disabledArchivePath);
    Q_INVOKABLE void clearAlert();
    Q_INVOKABLE void cancelTask();
    Q_INVOKABLE void openPlugin(const QString& pluginId);
    // A new page: not selecting, nothing chosen, the panel's search, sort and expansion at
    // their defaults.
    Q_INVOKABLE void resetPage();
    // A panel that (re)appears starts with its defaults.
    Q_INVOKABLE void resetPanel();
    Q_INVOKABLE void toggleSelecting();
    Q_INVOKABLE void setSelected(const QString& path, bool selected);
    Q_INVOKABLE void toggleFromKeyboard(const QString& path);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void toggleExpanded(const QString& path);
    Q_INVOKABLE void toggleLastOpenedSort();
    Q_INVOKABLE void toggleSizeSort();

    [[nodiscard]] bool english() const noexcept { return m_english; }
    void setEnglish(bool english);
    [[nodiscard]] bool hasReport() const noexcept { return m_report.has_value(); }
    [[nodiscard]] int entryCount() const;
    [[nodiscard]] QStringList entryPaths() const;
    [[nodiscard]] QVariantList rows() const;
    [[nodiscard]] QStringList visiblePaths() const;
    [[nodiscard]] QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    [[nodiscard]] QString sortKey() const;
    [[nodiscard]] bool sortDescending() const;
    [[nodiscard]] bool selecting() const noexcept { return m_selecting; }
    [[nodiscard]] QStringList selectedPaths() const;
    void setSelectedPaths(const QStringList& paths);
    [[nodiscard]] int selectedCount() const { return static_cast<int>(m_selected.size()); }
    [[nodiscard]] int selectableTotal() const;
    [[nodiscard]] bool hasReceipt() const noexcept { return m_lastReceipt.has_value(); }
    [[nodiscard]] QVariantMap receiptMap() const;
    [[nodiscard]] bool showsPermissionsHint() const;
    [[nodiscard]] QString alertMessage() const { return m_alertMessage.value_or(QString()); }
    [[nodiscard]] bool hasAlert() const noexcept { return m_alertMessage.has_value(); }
    [[nodiscard]] pluginkit::PluginTaskStatus* statusObject() const;

    [[nodiscard]] UninstallPageTexts texts() const;
    [[nodiscard]] QVariantList checkedPlaces() const;
    [[nodiscard]] QVariantList safeguards() const;
    [[nodiscard]] QString lastUninstallText() const;
    [[nodiscard]] QString previewButtonTitle() const;
    [[nodiscard]] QString selectButtonTitle() const;
    [[nodiscard]] QString summaryText() const;
    [[nodiscard]] QString selectionDetail() const;
    [[nodiscard]] QString confirmationMessage() const;
    [[nodiscard]] QString confirmationTitle() const;
    [[nodiscard]] QString confirmButtonTitle() const;
    [[nodiscard]] QString flatpakReceiptText() const;
    [[nodiscard]] bool showsReceiptBanner() const;

    // The chosen entries in report order.
    [[nodiscard]] std::vector<UninstallPreviewEntry> selectedEntries() const;

Q_SIGNALS:
    void reportChanged();
    void rowsChanged();
    void selectionChanged();
    void receiptChanged();
    void alertChanged();
    void textsChanged();

private:
    [[nodiscard]] scan::AppResolvedLanguage language() const noexcept;
    void showReport(UninstallPreviewReport report);
    void setSelection(std::set<std::string> selected);
    void setAlert(std::optional<QString> message);
    QFuture<void> runLoginAgentTask(scan::LocalizedText title,
                                    std::function<pluginkit::PluginResult<AppLoginItemState>()> operation);
    [[nodiscard]] std::vector<const UninstallPreviewEntry*> visibleEntries() const;

    std::shared_ptr<pluginkit::PluginContext> m_context;
    // The user's home, below which the search looks at paths.
    std::string m_home;
    std::optional<UninstallPreviewReport> m_report;
    UninstallSearchIndex m_index;
    std::optional<cleanup::CleanupExecutionReceipt> m_lastReceipt;
    // The Flatpak applications the last uninstall removed with Flatpak: their paths (left out
    // of the Trash receipt the banner shows) and names.
    [[nodiscard]] bool selectionHoldsFlatpak() const;
    std::set<std::string> m_flatpakUninstalledPaths;
    std::vector<std::string> m_flatpakUninstalledNames;
    double m_lastUninstallDate = 0;
    qint64 m_lastUninstallCount = 0;
    qint64 m_lastUninstallGroupCount = 0;
    qint64 m_lastUninstallStayedCount = 0;
    std::optional<QString> m_alertMessage;
    bool m_selecting = false;
    std::set<std::string> m_selected;
    std::set<std::string> m_expanded;
    QString m_searchText;
    UninstallSort m_sort;
    bool m_english = true;
};

}  // namespace sorvi::uninstall
