#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "plugins/coding-agents/CodingAgentsModel.h"
#include "plugins/coding-agents/CodingAgentsPage.h"

namespace sorvi::codingagentsfeature {

// The Coding Agents page's own state (current bucket, selection, agent filter, the freed-bytes
// flash) and every figure and text the page shows, derived from it and the model. The page makes
// one when it is built, so its state starts anew with every page. The derived values are
// recomputed once per change of the report, the retention period, the selection, the bucket,
// the filter or the language, never while drawing: `changed` covers the figures and the
// selection, `rowsChanged` the rows of the list (which a selection change leaves as they are).
class CodingAgentsPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY changed)
    // 0 suggested, 1 review, 2 kept.
    Q_PROPERTY(int bucket READ bucketIndex WRITE setBucketIndex NOTIFY changed)
    // An agent id, or "" for every agent.
    Q_PROPERTY(QString agentFilter READ agentFilterText WRITE setAgentFilterText NOTIFY changed)
    Q_PROPERTY(QStringList selection READ selectionList NOTIFY changed)
    Q_PROPERTY(QStringList effectiveSelection READ effectiveSelectionList NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(double selectedBytes READ selectedBytes NOTIFY changed)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY changed)
    // The three tiles ({bucket, name, symbol, count, unit, bytesText, selected, selectedText,
    // accessibleName}) and the list of the current bucket: a group header ({kind "group", agentID,
    // name, state, chip, bytesText}) before its entry rows ({kind "entry", id, title, note, symbol,
    // kept, selectable, locked, lockedNote, bytesText, revealPath, accessibleName, …}). An entry
    // whose road refuses every member it counts is `locked` (never chosen) and `lockedNote` says
    // why; one whose road refuses some says which stay in place.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QStringList shownIDs READ shownIDs NOTIFY rowsChanged)
    // Per agent of the report: {id, name, state, chip, totalBytes, cleanableBytes, selectedBytes}.
    Q_PROPERTY(QVariantList agents READ agents NOTIFY changed)
    // The ids of the history entries the retention timeline shows (every bucket, filter applied).
    Q_PROPERTY(QStringList timelineEntryIDs READ timelineEntryIDs NOTIFY changed)
    // Texts and figures in the current language.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(QString headlineCaption READ headlineCaption NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString cleanableText READ cleanableText NOTIFY changed)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY changed)
    Q_PROPERTY(QString afterwardsText READ afterwardsText NOTIFY changed)
    Q_PROPERTY(QString lastCleanSummary READ lastCleanSummary NOTIFY changed)
    Q_PROPERTY(QString actionBarCount READ actionBarCount NOTIFY changed)
    Q_PROPERTY(QString actionBarBytes READ actionBarBytes NOTIFY changed)
    Q_PROPERTY(QString bucketDescription READ bucketDescription NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY changed)
    // "" when there is no select-all button.
    Q_PROPERTY(QString selectAllTitle READ selectAllTitle NOTIFY changed)
    // The bytes the clean that just finished freed, for a few seconds; 0 otherwise.
    Q_PROPERTY(double freedBytes READ freedBytes NOTIFY freedChanged)
    Q_PROPERTY(QString freedText READ freedText NOTIFY freedChanged)
    Q_PROPERTY(int freedMilliseconds READ freedMilliseconds WRITE setFreedMilliseconds NOTIFY freedChanged)
    // The receipts of the last clean, as the kit's receipt banner reads them.
    Q_PROPERTY(QVariantList receipts READ receipts NOTIFY receiptsChanged)
    Q_PROPERTY(QString homePath READ homePath CONSTANT)
    // How many times the derived values were computed (for the benchmark and the tests).
    Q_PROPERTY(int recomputeCount READ recomputeCount NOTIFY changed)

public:
    explicit CodingAgentsPageState(QObject* parent = nullptr);
    ~CodingAgentsPageState() override;

    [[nodiscard]] CodingAgentsModel* model() const noexcept { return m_model.data(); }
    void setModel(CodingAgentsModel* model);

    [[nodiscard]] CodingAgentBucket bucket() const noexcept { return m_inputs.bucket; }
    void setBucket(CodingAgentBucket bucket);
    [[nodiscard]] const std::set<std::string>& selectionSet() const noexcept { return m_inputs.selection; }
    void setSelection(std::set<std::string> selection);
    [[nodiscard]] const std::optional<std::string>& agentFilter() const noexcept { return m_inputs.agentFilter; }
    void setAgentFilter(std::optional<std::string> agent);
    [[nodiscard]] const PageFigures& figures() const noexcept { return m_figures; }
    [[nodiscard]] const EntryFigures& entryFigures() const noexcept { return m_entries; }
    [[nodiscard]] AppResolvedLanguage language() const noexcept;

    // The row's tick and the keyboard's Space: only a selectable entry flips.
    Q_INVOKABLE void toggle(const QString& id);
    Q_INVOKABLE void selectAllShown();
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE [[nodiscard]] bool isSelected(const QString& id) const;
    // The confirmation's body, built now (the cleanup method is read now).
    Q_INVOKABLE [[nodiscard]] QString confirmationMessage() const;
    // Reads the cleanup method anew (the person may have changed it in Settings): the locks, the
    // figures and the selection follow the road it takes. Every recompute reads it too.
    Q_INVOKABLE void refreshMethod();
    // Starts the clean of the effective selection as it is now, the method read anew first.
    Q_INVOKABLE void cleanSelection();
    Q_INVOKABLE void scan();
    Q_INVOKABLE void cancelTask();
    Q_INVOKABLE void openPlugin(const QString& pluginId);
    // The reveal path of the report's first entry with the id ("" for none), and whether that
    // entry is kept (previewed as protected).
    Q_INVOKABLE [[nodiscard]] QString revealPath(const QString& id) const;
    Q_INVOKABLE [[nodiscard]] bool isKept(const QString& id) const;

    [[nodiscard]] QObject* modelObject() const { return m_model.data(); }
    void setModelObject(QObject* model);
    [[nodiscard]] bool english() const noexcept { return m_english; }
    void setEnglish(bool english);
    [[nodiscard]] int bucketIndex() const noexcept { return static_cast<int>(m_inputs.bucket); }
    void setBucketIndex(int index);
    [[nodiscard]] QString agentFilterText() const;
    void setAgentFilterText(const QString& agent);
    [[nodiscard]] QStringList selectionList() const;
    [[nodiscard]] QStringList effectiveSelectionList() const;
    [[nodiscard]] int selectedCount() const noexcept { return static_cast<int>(m_figures.effectiveSelection.size()); }
    [[nodiscard]] double selectedBytes() const noexcept { return static_cast<double>(m_figures.selectedBytes); }
    [[nodiscard]] bool hasReport() const noexcept { return report() != nullptr; }
    [[nodiscard]] QVariantList tiles() const { return m_tiles; }
    [[nodiscard]] QVariantList rows() const { return m_rows; }
    [[nodiscard]] QStringList shownIDs() const { return m_shownIDs; }
    [[nodiscard]] QVariantList agents() const { return m_agents; }
    [[nodiscard]] QStringList timelineEntryIDs() const;
    [[nodiscard]] QVariantMap texts() const { return m_texts; }
    [[nodiscard]] QString headlineCaption() const;
    [[nodiscard]] QString totalText() const;
    [[nodiscard]] QString cleanableText() const;
    [[nodiscard]] QString selectedText() const;
    [[nodiscard]] QString afterwardsText() const;
    [[nodiscard]] QString lastCleanSummary() const;
    [[nodiscard]] QString actionBarCount() const;
    [[nodiscard]] QString actionBarBytes() const;
    [[nodiscard]] QString bucketDescription() const;
    [[nodiscard]] QString emptyTitle() const;
    [[nodiscard]] QString emptySubtitle() const;
    [[nodiscard]] QString selectAllTitle() const;
    [[nodiscard]] double freedBytes() const noexcept { return static_cast<double>(m_freedBytes); }
    [[nodiscard]] QString freedText() const;
    [[nodiscard]] int freedMilliseconds() const noexcept { return m_freedTimer.interval(); }
    void setFreedMilliseconds(int milliseconds);
    [[nodiscard]] int recomputeCount() const noexcept { return m_recomputes; }
    [[nodiscard]] QVariantList receipts() const;
    [[nodiscard]] QString homePath() const;

Q_SIGNALS:
    void modelChanged();
    void changed();
    void rowsChanged();
    void freedChanged();
    void receiptsChanged();

private:
    [[nodiscard]] const CodingAgentReport* report() const;
    [[nodiscard]] const CodingAgentEntry* entryWithID(const QString& id) const;
    // The cleanup method chosen now (the settings' answer), and whether it is the Trash.
    [[nodiscard]] scan::CleanupDestination method() const;
    [[nodiscard]] bool movesToTrash() const;
    void onReportChanged();
    void onLastCleanDateChanged();
    // Entry figures anew (report or period changed), then the rest.
    void recomputeAll();
    void recompute(bool rowsToo);
    void rebuildRows();

    QPointer<CodingAgentsModel> m_model;
    QMetaObject::Connection m_connections[4];
    bool m_english = true;
    PageInputs m_inputs;
    EntryFigures m_entries;
    PageFigures m_figures;
    std::optional<Date> m_reportDate;
    std::vector<std::string> m_reportIDs;
    QVariantList m_tiles;
    QVariantList m_rows;
    QStringList m_shownIDs;
    QVariantList m_agents;
    QVariantMap m_texts;
    std::int64_t m_freedBytes = 0;
    QTimer m_freedTimer;
    int m_recomputes = 0;
};

}  // namespace sorvi::codingagentsfeature
