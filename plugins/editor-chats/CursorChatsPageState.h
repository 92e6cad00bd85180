#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <functional>

namespace sorvi::editorchats {

class CursorChatsModel;

// The sheet's fixed texts in one language.
struct CursorChatsSheetTexts {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString done MEMBER done CONSTANT)
    Q_PROPERTY(QString readOnlyNote MEMBER readOnlyNote CONSTANT)
    Q_PROPERTY(QString couldNotRead MEMBER couldNotRead CONSTANT)
    Q_PROPERTY(QString loading MEMBER loading CONSTANT)
    Q_PROPERTY(QString deleteTitle MEMBER deleteTitle CONSTANT)
    Q_PROPERTY(QString cancel MEMBER cancel CONSTANT)
    Q_PROPERTY(QString deleteButton MEMBER deleteButton CONSTANT)
    Q_PROPERTY(QString finishTitle MEMBER finishTitle CONSTANT)
    Q_PROPERTY(QString continueButton MEMBER continueButton CONSTANT)
    Q_PROPERTY(QString unfinishedTitle MEMBER unfinishedTitle CONSTANT)
    Q_PROPERTY(QString dismiss MEMBER dismiss CONSTANT)
    Q_PROPERTY(QString continueEllipsis MEMBER continueEllipsis CONSTANT)
    Q_PROPERTY(QString ok MEMBER ok CONSTANT)
    Q_PROPERTY(QString deletingNotice MEMBER deletingNotice CONSTANT)

public:
    QString title;
    QString done;
    QString readOnlyNote;
    QString couldNotRead;
    QString loading;
    QString deleteTitle;
    QString cancel;
    QString deleteButton;
    QString finishTitle;
    QString continueButton;
    QString unfinishedTitle;
    QString dismiss;
    QString continueEllipsis;
    QString ok;
    QString deletingNotice;
};

// What the editor chats sheet and its deletion panels show of one model, in the interface
// language: the state of the page (failure, loading, main view), the header's subtitle, the
// confirmations' messages, the running deletion's figures and steps (its elapsed time ticks once
// a second, counted from the run's start), the outcome, the notice and the unfinished banner
// with its own plan. The sheet makes one; it reads the model and starts its operations.
class CursorChatsPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorvi::editorchats::CursorChatsModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY changed)
    // The user's home folder, written as "~" in the subtitle (the process's own by default).
    Q_PROPERTY(QString home READ home WRITE setHome NOTIFY changed)
    Q_PROPERTY(sorvi::editorchats::CursorChatsSheetTexts texts READ texts NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // "failure", "loading" or "main".
    Q_PROPERTY(QString content READ content NOTIFY changed)
    Q_PROPERTY(QString failure READ failure NOTIFY changed)
    Q_PROPERTY(bool isDeleting READ isDeleting NOTIFY changed)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY changed)
    Q_PROPERTY(bool showsDeletionBar READ showsDeletionBar NOTIFY changed)
    Q_PROPERTY(bool showsUnfinished READ showsUnfinished NOTIFY changed)
    Q_PROPERTY(bool showsOutcome READ showsOutcome NOTIFY changed)
    Q_PROPERTY(bool showsNotice READ showsNotice NOTIFY changed)
    Q_PROPERTY(QString deletionMessage READ deletionMessage NOTIFY changed)
    Q_PROPERTY(QString finishMessage READ finishMessage NOTIFY changed)
    // The progress panel.
    Q_PROPERTY(QString deletingTitle READ deletingTitle NOTIFY changed)
    Q_PROPERTY(QString sizeAndTime READ sizeAndTime NOTIFY clockChanged)
    Q_PROPERTY(QString percent READ percent NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    // [{title, state ("done", "current", "pending"), detail, number}], always three.
    Q_PROPERTY(QVariantList steps READ steps NOTIFY changed)
    // The outcome banner.
    Q_PROPERTY(QString deletedLine READ deletedLine NOTIFY changed)
    Q_PROPERTY(QString nowTakes READ nowTakes NOTIFY changed)
    // The unfinished banner.
    Q_PROPERTY(QString unfinishedBody READ unfinishedBody NOTIFY changed)
    Q_PROPERTY(QString unfinishedBlocker READ unfinishedBlocker NOTIFY changed)
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY changed)
    // The ids of the conversations the list shows, in its order (for the automation mode).
    Q_PROPERTY(QStringList shownIDs READ shownIDs NOTIFY changed)

public:
    explicit CursorChatsPageState(QObject* parent = nullptr);
    ~CursorChatsPageState() override;

    [[nodiscard]] CursorChatsModel* model() const { return m_model; }
    void setModel(CursorChatsModel* model);
    [[nodiscard]] bool english() const noexcept { return m_english; }
    void setEnglish(bool english);
    [[nodiscard]] QString home() const { return m_home; }
    void setHome(const QString& home);

    [[nodiscard]] CursorChatsSheetTexts texts() const;
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] QString content() const;
    [[nodiscard]] QString failure() const;
    [[nodiscard]] bool isDeleting() const;
    [[nodiscard]] bool showsProgress() const;
    [[nodiscard]] bool showsDeletionBar() const;
    [[nodiscard]] bool showsUnfinished() const;
    [[nodiscard]] bool showsOutcome() const;
    [[nodiscard]] bool showsNotice() const;
    [[nodiscard]] QString deletionMessage() const;
    [[nodiscard]] QString finishMessage() const;
    [[nodiscard]] QString deletingTitle() const;
    [[nodiscard]] QString sizeAndTime() const;
    [[nodiscard]] QString percent() const;
    [[nodiscard]] double fraction() const;
    [[nodiscard]] QVariantList steps() const;
    [[nodiscard]] QString deletedLine() const;
    [[nodiscard]] QString nowTakes() const;
    [[nodiscard]] QString unfinishedBody() const;
    [[nodiscard]] QString unfinishedBlocker() const;
    [[nodiscard]] bool canContinue() const;
    [[nodiscard]] QStringList shownIDs() const;

    // The progress bar's fill for a bar of `width`.
    Q_INVOKABLE [[nodiscard]] double fillWidth(double width, double fraction) const;

    // The model's operations the sheet starts.
    Q_INVOKABLE void load();
    Q_INVOKABLE void deleteMarked();
    Q_INVOKABLE void continueDeletion();
    Q_INVOKABLE void clearUnfinished();
    Q_INVOKABLE void dismissOutcome();

    // The clock of the elapsed time (tests set their own).
    void setClock(std::function<std::chrono::system_clock::time_point()> clock);

Q_SIGNALS:
    void modelChanged();
    void changed();
    void clockChanged();

private:
    void modelStateChanged();
    void followRun();

    QPointer<CursorChatsModel> m_model;
    bool m_english = true;
    QString m_home;
    QTimer m_ticker;
    std::function<std::chrono::system_clock::time_point()> m_clock;
    QList<QMetaObject::Connection> m_connections;
};

}  // namespace sorvi::editorchats
