#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "plugins/coding-agents/AgentSessions.h"

namespace sorvi::codingagentsfeature {

// One agent's conversation sessions for the session viewer sheet: the sessions of one history
// entry, their titles read in the background in groups, the selected session's messages, the
// list's filter, search and order, the user's marks, and the move of marked sessions to the
// Trash through the operation the Coding Agents model hands over. Main thread only; readings
// run on the thread pool and their results are dropped when the model is gone or the reading
// was cancelled. Ages are measured from the scan, never from the current time.
class CodingAgentSessionsModel : public QObject {
    Q_OBJECT
    // The interface language the sheet shows (the kit's Localization.language): every text is in
    // the language in force, and a change of it shows them again.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY stateChanged)
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY stateChanged)
    Q_PROPERTY(QString revealPath READ revealPathText CONSTANT)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY stateChanged)
    Q_PROPERTY(int filter READ filterValue WRITE setFilterValue NOTIFY stateChanged)
    Q_PROPERTY(int order READ orderValue WRITE setOrderValue NOTIFY stateChanged)
    Q_PROPERTY(QString search READ searchText WRITE setSearchText NOTIFY stateChanged)
    Q_PROPERTY(QString selectedID READ selectedIDText WRITE setSelectedIDText NOTIFY stateChanged)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap overview READ overview NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap timeline READ timeline NOTIFY stateChanged)
    // The listed sessions' ids change only when the list does, so rows keep their place and focus;
    // each row reads its figures through row(id).
    Q_PROPERTY(QStringList listedIDs READ listedIDs NOTIFY listedIDsChanged)
    Q_PROPERTY(int revision READ revision NOTIFY stateChanged)
    Q_PROPERTY(QString listedLine READ listedLine NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap detail READ detail NOTIFY stateChanged)
    Q_PROPERTY(QVariantList messageRows READ messageRows NOTIFY messagesChanged)
    Q_PROPERTY(int markedCount READ markedCount NOTIFY stateChanged)
    Q_PROPERTY(QString chosenText READ chosenText NOTIFY stateChanged)
    Q_PROPERTY(QString aboutText READ aboutText NOTIFY stateChanged)
    Q_PROPERTY(bool isTrashing READ isTrashing NOTIFY stateChanged)
    Q_PROPERTY(QString confirmationMessage READ confirmationMessage NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap result READ resultMap NOTIFY stateChanged)

public:
    using Trash = std::function<QFuture<SessionTrashOutcome>(std::set<std::string> paths)>;

    CodingAgentSessionsModel(const CodingAgentEntry& entry, std::string agentName, std::int64_t retentionDays,
                             Date scannedAt, Trash trash, SessionReaders readers, QObject* parent = nullptr);
    ~CodingAgentSessionsModel() override;

    [[nodiscard]] const std::string& id() const noexcept { return m_id; }
    [[nodiscard]] const std::string& agentName() const noexcept { return m_agentName; }
    [[nodiscard]] std::int64_t retentionDays() const noexcept { return m_retentionDays; }
    [[nodiscard]] Date scannedAt() const noexcept { return m_scannedAt; }
    [[nodiscard]] const std::vector<AgentSession>& sessions() const noexcept { return m_sessions; }
    [[nodiscard]] std::optional<double> summarizing() const noexcept { return m_summarizing; }
    [[nodiscard]] SessionFilter filter() const noexcept { return m_filter; }
    [[nodiscard]] SessionOrder order() const noexcept { return m_order; }
    [[nodiscard]] const std::optional<std::string>& selectedID() const noexcept { return m_selectedID; }
    [[nodiscard]] const std::vector<CodingAgentSessions::Message>& messages() const noexcept { return m_messages; }
    [[nodiscard]] bool hasMoreMessages() const noexcept { return m_hasMoreMessages; }
    [[nodiscard]] bool isLoadingMessages() const noexcept { return m_isLoadingMessages; }
    [[nodiscard]] const std::set<std::string>& marked() const noexcept { return m_marked; }
    [[nodiscard]] bool isTrashing() const noexcept { return m_isTrashing; }
    [[nodiscard]] const std::optional<SessionsResult>& lastResult() const noexcept { return m_lastResult; }

    void setFilter(SessionFilter filter);
    void setOrder(SessionOrder order);
    void setSearch(std::string search);
    // Runs the selection reaction when the value changes: the running load is dropped and the
    // messages of the new selection load.
    void setSelectedID(std::optional<std::string> id);
    void setMarked(std::set<std::string> marked);

    [[nodiscard]] std::vector<AgentSession> listed() const;
    [[nodiscard]] const AgentSession* selected() const;
    [[nodiscard]] SessionFigures figures(SessionFilter filter) const;
    [[nodiscard]] std::int64_t totalBytes() const;
    [[nodiscard]] std::int64_t markedBytes() const;

    // Selects the first listed session when none is, and starts reading titles (once).
    Q_INVOKABLE void start();
    // Cancels the title reading and the message load (the page leaving the screen).
    Q_INVOKABLE void stop();
    Q_INVOKABLE void toggleMark(const QString& id);
    Q_INVOKABLE void markAllListed();
    Q_INVOKABLE void clearMarks();
    Q_INVOKABLE void dismissResult();
    Q_INVOKABLE void trashMarked();
    // The move of the marked sessions; finishes once the result is set.
    QFuture<void> runTrash();
    // Finishes when the title reading has ended (at once when it has not started).
    [[nodiscard]] QFuture<void> titlesRead() const { return m_titlesRead; }
    [[nodiscard]] QFuture<void> messagesLoaded() const { return m_messagesLoaded; }

    [[nodiscard]] QString language() const { return m_language; }
    void setLanguage(const QString& language);
    [[nodiscard]] QString pageTitle() const;
    [[nodiscard]] QString revealPathText() const;
    [[nodiscard]] QVariantMap texts() const;
    [[nodiscard]] int filterValue() const noexcept { return static_cast<int>(m_filter); }
    void setFilterValue(int value);
    [[nodiscard]] int orderValue() const noexcept { return static_cast<int>(m_order); }
    void setOrderValue(int value);
    [[nodiscard]] QString searchText() const { return QString::fromStdString(m_search); }
    void setSearchText(const QString& value) { setSearch(value.toStdString()); }
    [[nodiscard]] QString selectedIDText() const;
    void setSelectedIDText(const QString& value);
    [[nodiscard]] QVariantList tiles() const;
    [[nodiscard]] QVariantMap overview() const;
    [[nodiscard]] QVariantMap timeline() const;
    [[nodiscard]] QVariantList rows() const;
    [[nodiscard]] QStringList listedIDs() const;
    [[nodiscard]] int revision() const noexcept { return m_revision; }
    // The row of a listed session (empty for an unknown id).
    Q_INVOKABLE [[nodiscard]] QVariantMap row(const QString& id) const;
    [[nodiscard]] QString listedLine() const;
    [[nodiscard]] QVariantMap detail() const;
    [[nodiscard]] QVariantList messageRows() const;
    [[nodiscard]] int markedCount() const noexcept { return static_cast<int>(m_marked.size()); }
    [[nodiscard]] QString chosenText() const;
    [[nodiscard]] QString aboutText() const;
    [[nodiscard]] QString confirmationMessage() const;
    [[nodiscard]] QVariantMap resultMap() const;

Q_SIGNALS:
    void stateChanged();
    void listedIDsChanged();
    void messagesChanged();

private:
    // Announces a change: always the state, the list and the messages only when they changed.
    void publish();
    void loadSelectedMessages();
    void readTitleGroup(std::shared_ptr<std::vector<TitleGroup>> groups, std::size_t index, std::size_t done);
    [[nodiscard]] SessionQuery query() const;
    [[nodiscard]] QVariantMap rowOf(const AgentSession& session) const;
    [[nodiscard]] bool isOld(const AgentSession& session) const;

    std::string m_id;
    std::string m_agentName;
    LocalizedText m_entryTitle;
    std::string m_revealPath;
    std::int64_t m_retentionDays;
    Date m_scannedAt;
    std::vector<AgentSession> m_sessions;
    std::optional<double> m_summarizing;
    SessionFilter m_filter = SessionFilter::All;
    SessionOrder m_order = SessionOrder::Size;
    std::string m_search;
    std::optional<std::string> m_selectedID;
    std::vector<CodingAgentSessions::Message> m_messages;
    bool m_hasMoreMessages = false;
    bool m_isLoadingMessages = false;
    std::set<std::string> m_marked;
    bool m_isTrashing = false;
    std::optional<SessionsResult> m_lastResult;
    Trash m_trash;
    SessionReaders m_readers;
    std::string m_home;
    QString m_language;
    // Task handles: a started reading, and the generation of the current message load (a load
    // whose generation is no longer current is dropped).
    bool m_summariesStarted = false;
    bool m_summariesCancelled = false;
    std::uint64_t m_messageGeneration = 0;
    int m_revision = 0;
    QStringList m_publishedIDs;
    std::uint64_t m_publishedMessages = 0;
    std::uint64_t m_messagesVersion = 0;
    QFuture<void> m_titlesRead;
    QFuture<void> m_messagesLoaded;
};

}  // namespace sorvi::codingagentsfeature
