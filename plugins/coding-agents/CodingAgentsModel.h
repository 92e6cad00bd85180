#pragma once

#include <QFuture>
#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginTasks.h"
#include "plugin-kit/PluginSettings.h"
#include "plugins/coding-agents/AgentSessions.h"
#include "plugins/coding-agents/CodingAgentsClean.h"
#include "plugins/editor-chats/CursorChatsAccess.h"
#include "ui-kit/qml/ProtectionListService.h"

namespace sorvi::editorchats {
class CursorChatsModel;
}
#include "plugins/coding-agents/CodingAgentSessionsModel.h"

namespace sorvi::codingagentsfeature {

// What the host checks for a clean, right before it: the plan of what may go now (running
// agents, changed history, worktrees with work, files in use) and the forgetting of a removed
// worktree in its repository (absent without git). It also hands the readers of session
// transcripts to the session viewer.
struct CleanChecks {
    // The checked plan; `stop` ends its waits for a disk (CleanServices::stop).
    std::function<CleanPlan(const std::vector<CodingAgentEntry>&, std::int64_t retentionDays, Date now,
                            const CleanStop& stop)>
        plan;
    std::function<std::function<void(const std::string&, const std::string&)>()> forgetter;
    // What the editor-chat model of a chat database is made with, given the plugin's storage
    // folder (absent: no editor-chat models).
    std::function<editorchats::CursorChatsInputs(const std::string& database, const std::string& storageDirectory)> chats;
    SessionReaders sessions;
};

// The state of the Coding Agents feature: the last report, the receipts of the last clean, the
// retention period and the figures of the last clean that removed anything. Scans run through
// the engine and cleans through the deletion and Trash services, each as one host task; the
// model never touches files. Main thread only; task bodies work on copies.
class CodingAgentsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY reportChanged)
    Q_PROPERTY(int receiptCount READ receiptCount NOTIFY receiptsChanged)
    Q_PROPERTY(int retentionDays READ retentionDaysValue WRITE setRetentionDaysValue NOTIFY retentionDaysChanged)
    Q_PROPERTY(double lastCleanDate READ lastCleanDate NOTIFY lastCleanDateChanged)
    Q_PROPERTY(double lastCleanedBytes READ lastCleanedBytesValue NOTIFY lastCleanedBytesChanged)
    Q_PROPERTY(sorvi::codingagentsfeature::CodingAgentSessionsModel* sessions READ openSessions NOTIFY sessionsChanged)
    // The open editor chats (a CursorChatsModel of the editor chats module), or null.
    Q_PROPERTY(QObject* chats READ openChatsObject NOTIFY chatsChanged)
    // The plugin's task status (PluginTaskStatus).
    Q_PROPERTY(sorvi::pluginkit::PluginTaskStatus* status READ statusObject CONSTANT)
    // The context's protection list, for the kit's protection-list sheet.
    Q_PROPERTY(sorvi::kit::ProtectionListService* protectionList READ protectionList CONSTANT)

public:
    static const pluginkit::PluginSettingKey<std::int64_t> retentionDaysKey;
    static const pluginkit::PluginSettingKey<double> lastCleanDateKey;
    static const pluginkit::PluginSettingKey<std::int64_t> lastCleanedBytesKey;

    CodingAgentsModel(std::shared_ptr<pluginkit::PluginContext> context, CleanChecks checks,
                      QObject* parent = nullptr);
    ~CodingAgentsModel() override;

    [[nodiscard]] const std::optional<CodingAgentReport>& report() const noexcept { return m_report; }
    [[nodiscard]] pluginkit::PluginContext& context() const noexcept { return *m_context; }
    [[nodiscard]] pluginkit::PluginTaskStatus* statusObject() const;
    [[nodiscard]] kit::ProtectionListService* protectionList() noexcept { return &m_protectionList; }
    [[nodiscard]] const std::vector<CleanupExecutionReceipt>& receipts() const noexcept { return m_receipts; }
    // The receipts as the page shows them: counted in the rows the confirmation counted.
    [[nodiscard]] std::vector<cleanup::ShownReceipt> shownReceipts() const;
    [[nodiscard]] std::int64_t retentionDays() const noexcept { return m_retentionDays; }
    // Publishes the period, then writes it to the setting as given.
    void setRetentionDays(std::int64_t days);
    [[nodiscard]] double lastCleanDate() const noexcept { return m_figures.lastCleanDate; }
    [[nodiscard]] std::int64_t lastCleanedBytes() const noexcept { return m_figures.lastCleanedBytes; }

    // Runs the scan task; the future finishes after the model took its result.
    QFuture<void> runScan();
    // Cleans the report's entries of the given ids with the current retention period.
    QFuture<void> runClean(const std::set<std::string>& selection);
    QFuture<void> runClean(std::vector<CodingAgentEntry> entries, std::int64_t retentionDays);
    // Moves chosen sessions of a history entry to the Trash (always the Trash).
    QFuture<SessionTrashOutcome> trashSessions(std::set<std::string> paths, std::string entryID);

    // The editor's chat database of an entry: the first member of the editor's database entry
    // that ends with "/User/globalStorage/state.vscdb".
    [[nodiscard]] static std::optional<std::string> chatDatabase(const CodingAgentEntry& entry);
    // The editor-chat model of an entry's chat database, made on first use and kept (owned by
    // this model) for its whole life; none for any other entry.
    [[nodiscard]] editorchats::CursorChatsModel* chatsModel(const CodingAgentEntry& entry);

    // A new session viewer model of a history entry, nothing for another kind or without a
    // report. Its Trash operation holds this model weakly.
    [[nodiscard]] std::unique_ptr<CodingAgentSessionsModel> sessionsModel(const CodingAgentEntry& entry);
    // The open session viewer (the page's sheet): opened by "Look Inside" on a history entry
    // with members, closed (and released) by the sheet.
    [[nodiscard]] CodingAgentSessionsModel* openSessions() const noexcept { return m_sessions.get(); }
    // Whether an entry of the report is a history with members (one "Look Inside" opens).
    Q_INVOKABLE [[nodiscard]] bool hasSessions(const QString& entryID) const;
    // The open editor chats sheet: opened by "Look Inside" on the editor's chat database entry,
    // closed by the sheet. The model stays in `chatsModel`'s keeping after it closes.
    [[nodiscard]] editorchats::CursorChatsModel* openChats() const noexcept { return m_chats; }
    [[nodiscard]] QObject* openChatsObject() const;
    // Whether "Look Inside" opens something for an entry: the editor chats of its chat database
    // or the sessions of a history with members.
    Q_INVOKABLE [[nodiscard]] bool canLookInside(const QString& entryID) const;
    Q_INVOKABLE void lookInside(const QString& entryID);
    Q_INVOKABLE void closeSessions();
    Q_INVOKABLE void closeChats();

    Q_INVOKABLE void scan();
    Q_INVOKABLE void clean(const QStringList& entryIDs);

    [[nodiscard]] bool hasReport() const noexcept { return m_report.has_value(); }
    [[nodiscard]] int receiptCount() const noexcept { return static_cast<int>(m_receipts.size()); }
    [[nodiscard]] int retentionDaysValue() const noexcept { return static_cast<int>(m_retentionDays); }
    void setRetentionDaysValue(int days) { setRetentionDays(days); }
    [[nodiscard]] double lastCleanedBytesValue() const noexcept { return static_cast<double>(lastCleanedBytes()); }

Q_SIGNALS:
    void reportChanged();
    void receiptsChanged();
    void retentionDaysChanged();
    void lastCleanDateChanged();
    void lastCleanedBytesChanged();
    void sessionsChanged();
    void chatsChanged();

private:
    QFuture<void> cleanWith(std::vector<CodingAgentEntry> entries, std::int64_t retentionDays,
                            bool accountForEveryMember);
    void setReceipts(std::vector<CleanupExecutionReceipt> receipts);
    void applyClean(const std::vector<CodingAgentEntry>& entries, CleanRun run);

    std::shared_ptr<pluginkit::PluginContext> m_context;
    kit::ProtectionListService m_protectionList;
    CleanChecks m_checks;
    std::optional<CodingAgentReport> m_report;
    std::vector<CleanupExecutionReceipt> m_receipts;
    std::vector<CodingAgentEntry> m_receiptEntries;  // the entries the last clean was asked for
    std::int64_t m_retentionDays = kDefaultRetentionDays;
    CleanFigures m_figures;
    std::map<std::string, editorchats::CursorChatsModel*> m_chatModels;  // by database path
    std::unique_ptr<CodingAgentSessionsModel> m_sessions;
    editorchats::CursorChatsModel* m_chats = nullptr;  // one of m_chatModels while its sheet shows
};

}  // namespace sorvi::codingagentsfeature
