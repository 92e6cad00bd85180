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

#include "core/cleanup/CleanupReceipt.h"
#include "core/previews/SmartCleanReviewPlan.h"
#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginTasks.h"
#include "plugin-kit/PluginSettings.h"
#include "ui-kit/qml/ProtectionListService.h"
#include "ui-kit/qml/ReviewListModel.h"

namespace sorvi::smartclean {

// The page's fixed texts in one language (from SmartCleanTexts::page()).
struct SmartCleanPageTexts {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString previewNote MEMBER previewNote CONSTANT)
    Q_PROPERTY(QString protectionList MEMBER protectionList CONSTANT)
    Q_PROPERTY(QString blockedAction MEMBER blockedAction CONSTANT)
    Q_PROPERTY(QString progressTitle MEMBER progressTitle CONSTANT)
    Q_PROPERTY(QString reviewTitle MEMBER reviewTitle CONSTANT)
    Q_PROPERTY(QString cancel MEMBER cancel CONSTANT)
    Q_PROPERTY(QString contractTitle MEMBER contractTitle CONSTANT)
    Q_PROPERTY(QString contractSubtitle MEMBER contractSubtitle CONSTANT)

public:
    QString title;
    QString subtitle;
    QString previewNote;
    QString protectionList;
    QString blockedAction;
    QString progressTitle;
    QString reviewTitle;
    QString cancel;
    QString contractTitle;
    QString contractSubtitle;
};

// A row the last cleanup removed in part: what went of it, whether it was deleted for good, and
// the receipts of its entries that stayed.
struct SmartCleanPartialRow {
    std::string path;
    cleanup::CleanupRemovedPart removed;
    bool permanent = false;
    std::vector<cleanup::CleanupItemReceipt> stayed;

    friend bool operator==(const SmartCleanPartialRow&, const SmartCleanPartialRow&) = default;
};

// The state of the Smart Clean feature: the latest preview, the receipt of the last cleanup
// and when the last cleanup ran. Previews and cleanups run as host tasks through the context
// (scans through its engine, removals through its deletion service); the model never touches
// files. Main thread only; task bodies work on copies and hand results back in the outcome.
//
// What the page shows is here as notifying properties: the review rows in the kit's list
// models (one per selectable bucket, sharing one selection that the lists keep), the excluded
// rows, and every text in the language of `english`. A new report keeps the user's choices: a
// row that was selected stays selected, a default row the user unticked stays unticked, every
// other default row of the new report is selected and rows that vanished are dropped.
class SmartCleanModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY textsChanged)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY reportChanged)
    // The report's generation time in milliseconds, -1 without a report.
    Q_PROPERTY(double reportStamp READ reportStamp NOTIFY reportChanged)
    // The paths of the three buckets' rows (suggested, needs review, excluded), in report order.
    Q_PROPERTY(QVariantList bucketPaths READ bucketPaths NOTIFY reportChanged)
    // The suggested rows as {path, bytes} (bytes absent when not measured).
    Q_PROPERTY(QVariantList suggestedSizes READ suggestedSizes NOTIFY reportChanged)
    // The excluded rows as {id, name, detail}.
    Q_PROPERTY(QVariantList excludedRows READ excludedRows NOTIFY textsChanged)
    // The bucket shown: 0 suggested, 1 needs review, 2 excluded; a new report shows 0.
    Q_PROPERTY(int bucket READ bucket WRITE setBucket NOTIFY bucketChanged)
    Q_PROPERTY(int bucketCount READ bucketCount NOTIFY bucketChanged)
    // The rows of a selectable bucket (suggested, needs review) as the kit's list models.
    Q_PROPERTY(sorvi::kit::ReviewListModel* suggestedRows READ suggestedRows CONSTANT)
    Q_PROPERTY(sorvi::kit::ReviewListModel* reviewRows READ reviewRows CONSTANT)
    // The selection over both selectable buckets, in row order; a write selects the given paths
    // among the rows.
    Q_PROPERTY(QStringList selectedPaths READ selectedPaths WRITE setSelectedPaths NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(int selectableCount READ selectableCount NOTIFY selectionChanged)
    Q_PROPERTY(bool hasReceipt READ hasReceipt NOTIFY receiptChanged)
    Q_PROPERTY(QVariantMap receipt READ receiptMap NOTIFY receiptChanged)
    Q_PROPERTY(double lastCleanDate READ lastCleanDate NOTIFY receiptChanged)
    Q_PROPERTY(qint64 lastCleanCount READ lastCleanCount NOTIFY receiptChanged)
    // The rows of the last cleanup removed in part, as {path, title, stayed: [line]}: what went
    // of each and at most three of its entries that stayed, with a last line that counts the
    // others.
    Q_PROPERTY(QVariantList partialRows READ partialRows NOTIFY textsChanged)
    // The cleanup method chosen in Settings, "trash" or "permanent", as last read.
    Q_PROPERTY(QString destination READ destination NOTIFY textsChanged)
    Q_PROPERTY(QString homePath READ homePath CONSTANT)
    // The context's protection list, for the kit's protection-list sheet.
    Q_PROPERTY(sorvi::kit::ProtectionListService* protectionList READ protectionList CONSTANT)
    Q_PROPERTY(sorvi::pluginkit::PluginTaskStatus* status READ statusObject CONSTANT)

    // Texts, all in the language of `english`.
    // The page's fixed texts, and the preview's checked categories and safeguards as lists of
    // {text, symbol}.
    Q_PROPERTY(sorvi::smartclean::SmartCleanPageTexts texts READ texts NOTIFY textsChanged)
    Q_PROPERTY(QVariantList checkedCategories READ checkedCategories NOTIFY textsChanged)
    Q_PROPERTY(QVariantList safeguards READ safeguards NOTIFY textsChanged)
    Q_PROPERTY(QString lastCleanText READ lastCleanText NOTIFY textsChanged)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY textsChanged)
    Q_PROPERTY(QString previewButtonTitle READ previewButtonTitle NOTIFY textsChanged)
    // The bucket switcher's options: {value, title} with the bucket and its label and count.
    Q_PROPERTY(QVariantList bucketOptions READ bucketOptions NOTIFY textsChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY textsChanged)
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY textsChanged)
    // The size of the selection, "" when nothing is selected.
    Q_PROPERTY(QString selectionDetail READ selectionDetail NOTIFY textsChanged)
    Q_PROPERTY(QString taskSubtitle READ taskSubtitle NOTIFY textsChanged)
    Q_PROPERTY(QString destructiveTitle READ destructiveTitle NOTIFY textsChanged)
    Q_PROPERTY(QString confirmationTitle READ confirmationTitle NOTIFY textsChanged)
    // The selection's number, and the warning that the Trash is emptied for good when the Trash
    // row is among it.
    Q_PROPERTY(QString confirmationMessage READ confirmationMessage NOTIFY textsChanged)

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
    // Reads the cleanup method chosen in Settings again; a changed method shows the preview with
    // the locks of its road (previews::CleanPreviewReport::onRoad), no new preview needed.
    Q_INVOKABLE void refreshDestination();
    // Selects every row of both selectable buckets / none of them.
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clearSelection();

    [[nodiscard]] bool english() const noexcept { return m_english; }
    void setEnglish(bool english);
    [[nodiscard]] bool hasReport() const noexcept { return m_report.has_value(); }
    [[nodiscard]] double reportStamp() const;
    [[nodiscard]] QVariantList bucketPaths() const;
    [[nodiscard]] QVariantList suggestedSizes() const;
    [[nodiscard]] QVariantList excludedRows() const;
    [[nodiscard]] int bucket() const noexcept { return m_bucket; }
    void setBucket(int bucket);
    [[nodiscard]] int bucketCount() const;
    [[nodiscard]] kit::ReviewListModel* suggestedRows() const { return m_suggested.get(); }
    [[nodiscard]] kit::ReviewListModel* reviewRows() const { return m_review.get(); }
    [[nodiscard]] QStringList selectedPaths() const;
    void setSelectedPaths(const QStringList& paths);
    [[nodiscard]] int selectedCount() const;
    [[nodiscard]] int selectableCount() const;
    [[nodiscard]] bool hasReceipt() const noexcept { return m_lastReceipt.has_value(); }
    [[nodiscard]] QVariantMap receiptMap() const;
    [[nodiscard]] QVariantList partialRows() const;
    [[nodiscard]] QString destination() const;
    [[nodiscard]] QString homePath() const { return m_home; }
    [[nodiscard]] kit::ProtectionListService* protectionList() const { return m_protectionList.get(); }
    [[nodiscard]] pluginkit::PluginTaskStatus* statusObject() const;

    [[nodiscard]] SmartCleanPageTexts texts() const;
    [[nodiscard]] QVariantList checkedCategories() const;
    [[nodiscard]] QVariantList safeguards() const;
    [[nodiscard]] QString lastCleanText() const;
    [[nodiscard]] QString summaryText() const;
    [[nodiscard]] QString previewButtonTitle() const;
    [[nodiscard]] QVariantList bucketOptions() const;
    [[nodiscard]] QString emptyTitle() const;
    [[nodiscard]] QString emptySubtitle() const;
    [[nodiscard]] QString selectionDetail() const;
    [[nodiscard]] QString taskSubtitle() const;
    [[nodiscard]] QString destructiveTitle() const;
    [[nodiscard]] QString confirmationTitle() const;
    [[nodiscard]] QString confirmationMessage() const;

    // The request a cleanup sends for `paths` with `report`: the estimate covers the selected
    // removable entries of the report only.
    [[nodiscard]] static pluginkit::TrashRequest cleanupRequest(const std::vector<std::string>& paths,
                                                                const previews::CleanPreviewReport& report);
    // `report` after `receipt`, with a new generation time and the estimate of what is left:
    // without the entries the receipt lists as removed whole or as missing, and a row removed in
    // part counting only what stayed of it.
    [[nodiscard]] static previews::CleanPreviewReport pruned(const previews::CleanPreviewReport& report,
                                                             const cleanup::CleanupExecutionReceipt& receipt);
    // The rows of `receipt` removed in part, in receipt order, each with the receipts that follow
    // it for its entries that stayed. `requested`: the row paths the cleanup asked for, which
    // tell a row's own receipt from an entry's.
    [[nodiscard]] static std::vector<SmartCleanPartialRow> partialRowsOf(const cleanup::CleanupExecutionReceipt& receipt,
                                                                         const std::vector<std::string>& requested);
    // The closing scan's report less the rows the run emptied: a row at no bytes whose path the
    // run removed, or removed something inside. An emptied cache folder is still there, but it
    // has nothing left to clean and must not stay listed and selected.
    [[nodiscard]] static previews::CleanPreviewReport withoutEmptied(const previews::CleanPreviewReport& report,
                                                                     const cleanup::CleanupExecutionReceipt& receipt);

Q_SIGNALS:
    void reportChanged();
    void bucketChanged();
    void selectionChanged();
    void receiptChanged();
    void textsChanged();

private:
    [[nodiscard]] scan::AppResolvedLanguage language() const noexcept;
    // Shows a new report as the road of the method chosen now offers it, carrying the selection over.
    void showReport(previews::CleanPreviewReport report);
    [[nodiscard]] std::vector<scan::ScanItem> selectedItems() const;

    std::shared_ptr<pluginkit::PluginContext> m_context;
    // The preview as it came, with the locks of both roads; m_report is it as the chosen road offers it.
    std::optional<previews::CleanPreviewReport> m_preview;
    std::optional<previews::CleanPreviewReport> m_report;
    std::optional<previews::SmartCleanReviewPlan> m_plan;
    std::optional<cleanup::CleanupExecutionReceipt> m_lastReceipt;
    std::vector<SmartCleanPartialRow> m_partialRows;
    std::unique_ptr<kit::ReviewListModel> m_suggested;
    std::unique_ptr<kit::ReviewListModel> m_review;
    std::unique_ptr<kit::ProtectionListService> m_protectionList;
    // The default rows of the report the selection was made on: one among them that is not
    // selected was unticked by the user.
    std::set<std::string> m_offeredDefaults;
    double m_lastCleanDate = 0;
    qint64 m_lastCleanCount = 0;
    scan::CleanupDestination m_destination = scan::CleanupDestination::Permanent;
    int m_bucket = 0;
    bool m_english = true;
    QString m_home;
};

}  // namespace sorvi::smartclean
