#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/coding-agents/CursorChatMessage.h"
#include "platform/Result.h"
#include "plugins/editor-chats/CursorChatsAccess.h"
#include "plugins/editor-chats/CursorChatsValues.h"

namespace sorvi::pluginkit {
class PluginContext;
}
namespace sorvi::scan {
class ScanCancellationToken;
}

namespace sorvi::editorchats {

using codingagents::CursorChatMessage;
class CursorChatsRelay;

// The conversations of one editor chat database: the list, the measured sizes (cached), the
// selected conversation's messages, filters, search, marks, and the deletion of the marked
// conversations inside the database with its resume record. Main thread only: every read of the
// database runs off it and its result is applied here; a run of the deletion is one plugin task.
class CursorChatsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString id READ idText CONSTANT)
    Q_PROPERTY(bool hasOverview READ hasOverview NOTIFY overviewChanged)
    Q_PROPERTY(bool hasSizes READ hasSizes NOTIFY sizesChanged)
    Q_PROPERTY(double measuring READ measuringValue NOTIFY measuringChanged)
    Q_PROPERTY(QString failure READ failureText NOTIFY failureChanged)
    Q_PROPERTY(QString search READ searchText WRITE setSearchText NOTIFY searchChanged)
    Q_PROPERTY(int markedCount READ markedCount NOTIFY markedChanged)
    Q_PROPERTY(bool isDeleting READ isDeleting NOTIFY deletionChanged)
    Q_PROPERTY(bool hasUnfinished READ hasUnfinished NOTIFY unfinishedChanged)

public:
    static constexpr int measuringWorkers = 8;
    static constexpr std::int64_t messageLimit = 100;

    CursorChatsModel(CursorChatsInputs inputs, std::shared_ptr<pluginkit::PluginContext> context, QObject* parent = nullptr);
    ~CursorChatsModel() override;

    [[nodiscard]] const std::string& id() const noexcept { return m_inputs.database; }
    [[nodiscard]] const CursorChatsInputs& inputs() const noexcept { return m_inputs; }

    // Reads the list once (nothing while it is read already or being read: a second call gets
    // the running load), then restores marks and selection, the unfinished deletion, and sizes
    // from the cache or a new measuring.
    QFuture<void> load();
    // Starts measuring unless there is no list or a measuring runs.
    void measure();
    Q_INVOKABLE void stopMeasuring();
    // Finishes when the running (or last) measuring has ended and was applied.
    [[nodiscard]] QFuture<void> measurement() const { return m_measurement; }

    void setSelectedID(std::optional<std::string> id);
    void loadSelectedMessages();
    [[nodiscard]] QFuture<void> messageLoad() const { return m_messageLoad; }

    void toggle(const std::string& id);
    Q_INVOKABLE void markShown();
    void setMarked(std::set<std::string> marked);
    void setFilter(ChatFilter filter);
    void setOrder(ChatOrder order);
    void setSearch(std::string search);

    [[nodiscard]] std::vector<CursorChatConversation> shown() const;
    [[nodiscard]] FilterSummary summary(ChatFilter filter) const;
    [[nodiscard]] std::optional<CursorChatConversation> selectedConversation() const;

    // The plan for the marked conversations (none without list, sizes or marks).
    [[nodiscard]] std::optional<DeletionPlan> deletionPlan() const;
    [[nodiscard]] DeletionPlan plan(ChatGroups groups, std::int64_t bytes) const;
    // Delete the marked conversations (with an unfinished record's), or continue the record.
    // A refused plan sets `failure` to the blocker's text and starts nothing.
    QFuture<void> deleteMarked();
    QFuture<void> continueDeletion();
    void clearUnfinished();
    QFuture<void> restoreUnfinished();
    void dismissLastDeletion();

    // The editor or another program holds the database, its log or its shared memory.
    [[nodiscard]] static bool isDatabaseInUse(const std::string& database, const std::function<bool()>& isCursorRunning,
                                              const std::function<bool(const std::vector<std::string>&)>& hasOpen);

    [[nodiscard]] const std::optional<CursorChatOverview>& overview() const noexcept { return m_overview; }
    [[nodiscard]] const std::optional<CursorChatSizes>& sizes() const noexcept { return m_sizes; }
    [[nodiscard]] const std::optional<CursorChatTime>& measuredAt() const noexcept { return m_measuredAt; }
    [[nodiscard]] std::optional<double> measuring() const noexcept { return m_measuring; }
    [[nodiscard]] const std::optional<std::string>& failure() const noexcept { return m_failure; }
    [[nodiscard]] ChatFilter filter() const noexcept { return m_filter; }
    [[nodiscard]] ChatOrder order() const noexcept { return m_order; }
    [[nodiscard]] const std::string& search() const noexcept { return m_search; }
    [[nodiscard]] const std::optional<std::string>& selectedID() const noexcept { return m_selectedID; }
    [[nodiscard]] const std::vector<CursorChatMessage>& messages() const noexcept { return m_messages; }
    [[nodiscard]] std::int64_t messageTotal() const noexcept { return m_messageTotal; }
    [[nodiscard]] bool isLoadingMessages() const noexcept { return m_isLoadingMessages; }
    [[nodiscard]] const std::set<std::string>& marked() const noexcept { return m_marked; }
    [[nodiscard]] const std::optional<CursorChatDeletionStage>& deleting() const noexcept { return m_deleting; }
    [[nodiscard]] const std::optional<ChatRun>& run() const noexcept { return m_run; }
    [[nodiscard]] const std::optional<ChatDeletion>& lastDeletion() const noexcept { return m_lastDeletion; }
    [[nodiscard]] const std::optional<UnfinishedDeletion>& unfinished() const noexcept { return m_unfinished; }

    [[nodiscard]] QString idText() const { return QString::fromStdString(m_inputs.database); }
    [[nodiscard]] bool hasOverview() const noexcept { return m_overview.has_value(); }
    [[nodiscard]] bool hasSizes() const noexcept { return m_sizes.has_value(); }
    [[nodiscard]] double measuringValue() const noexcept { return m_measuring.value_or(-1.0); }
    [[nodiscard]] QString failureText() const { return QString::fromStdString(m_failure.value_or(std::string())); }
    [[nodiscard]] QString searchText() const { return QString::fromStdString(m_search); }
    void setSearchText(const QString& text) { setSearch(text.toStdString()); }
    [[nodiscard]] int markedCount() const noexcept { return static_cast<int>(m_marked.size()); }
    [[nodiscard]] bool isDeleting() const noexcept { return m_deleting.has_value(); }
    [[nodiscard]] bool hasUnfinished() const noexcept { return m_unfinished.has_value(); }

Q_SIGNALS:
    void overviewChanged();
    void sizesChanged();
    void measuringChanged();
    void failureChanged();
    void filterChanged();
    void orderChanged();
    void searchChanged();
    void selectionChanged();
    void messagesChanged();
    void markedChanged();
    void deletionChanged();
    void unfinishedChanged();

private:
    QFuture<void> loadOverview();
    void applySizesFromCacheOrMeasure();
    void saveSizes(const CursorChatSizes& sizes);
    QFuture<void> runDeletion(std::string databasePath, ChatGroups groups, std::int64_t bytes);
    // Writes the unfinished-deletion record; the cause when it could not be written.
    [[nodiscard]] platform::Status saveUnfinished(const std::string& databasePath, const ChatGroups& groups);
    void applyStage(CursorChatDeletionStage stage);
    // Reads the list again (marks and selection that still exist stay); then `failure`, prefixed
    // when some conversations already left the editor's lists and `prefixWhenUnfinished`.
    QFuture<void> refreshAfterDeletion(std::optional<std::string> failure, bool prefixWhenUnfinished);
    // A refused plan: its blocker as the failure, true; an empty plan: true; otherwise false.
    bool refuses(const DeletionPlan& plan);
    void setFailure(std::optional<std::string> failure);
    void setMeasuring(std::optional<double> measuring);
    void setDeletion(std::optional<CursorChatDeletionStage> stage, std::optional<ChatRun> run);
    void setUnfinished(std::optional<UnfinishedDeletion> unfinished);

    CursorChatsInputs m_inputs;
    std::shared_ptr<pluginkit::PluginContext> m_context;

    std::optional<CursorChatOverview> m_overview;
    std::optional<CursorChatSizes> m_sizes;
    std::optional<CursorChatTime> m_measuredAt;
    std::optional<double> m_measuring;
    std::optional<std::string> m_failure;
    ChatFilter m_filter = ChatFilter::All;
    ChatOrder m_order = ChatOrder::Size;
    std::string m_search;
    std::optional<std::string> m_selectedID;
    std::vector<CursorChatMessage> m_messages;
    std::int64_t m_messageTotal = 0;
    bool m_isLoadingMessages = false;
    std::set<std::string> m_marked;
    std::optional<CursorChatDeletionStage> m_deleting;
    std::optional<ChatRun> m_run;
    std::optional<ChatDeletion> m_lastDeletion;
    std::optional<UnfinishedDeletion> m_unfinished;

    std::shared_ptr<scan::ScanCancellationToken> m_cancellation;
    QFuture<void> m_measurement;
    QFuture<void> m_messageLoad;
    std::uint64_t m_messageGeneration = 0;
    std::optional<QFuture<void>> m_loading;  // the running load, for the in-flight guard
    std::uint64_t m_loadGeneration = 0;
    std::shared_ptr<CursorChatsRelay> m_relay;
};

}  // namespace sorvi::editorchats
