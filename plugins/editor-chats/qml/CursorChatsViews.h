#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <optional>
#include <QtQml/qqmlregistration.h>

#include "plugins/editor-chats/CursorChatsModel.h"

namespace sorvi::editorchats {

// The fixed texts the views show, in the interface language.
struct CursorChatsViewsTexts {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(QString usage MEMBER usage CONSTANT)
    Q_PROPERTY(QString conversations MEMBER conversations CONSTANT)
    Q_PROPERTY(QString selected MEMBER selected CONSTANT)
    Q_PROPERTY(QString afterwards MEMBER afterwards CONSTANT)
    Q_PROPERTY(QString stop MEMBER stop CONSTANT)
    Q_PROPERTY(QString measureAgain MEMBER measureAgain CONSTANT)
    Q_PROPERTY(QString measure MEMBER measure CONSTANT)
    Q_PROPERTY(QString measuringHelp MEMBER measuringHelp CONSTANT)
    Q_PROPERTY(QString explanation MEMBER explanation CONSTANT)
    Q_PROPERTY(QString byKind MEMBER byKind CONSTANT)
    Q_PROPERTY(QString others MEMBER others CONSTANT)
    Q_PROPERTY(QString filtered MEMBER filtered CONSTANT)
    Q_PROPERTY(QString sixMonths MEMBER sixMonths CONSTANT)
    Q_PROPERTY(QString threeMonths MEMBER threeMonths CONSTANT)
    Q_PROPERTY(QString oneMonth MEMBER oneMonth CONSTANT)
    Q_PROPERTY(QString now MEMBER now CONSTANT)
    Q_PROPERTY(QString searchPrompt MEMBER searchPrompt CONSTANT)
    Q_PROPERTY(QString checkListed MEMBER checkListed CONSTANT)
    Q_PROPERTY(QString bySize MEMBER bySize CONSTANT)
    Q_PROPERTY(QString byDate MEMBER byDate CONSTANT)
    Q_PROPERTY(QString noSuch MEMBER noSuch CONSTANT)
    Q_PROPERTY(QString noSuchText MEMBER noSuchText CONSTANT)
    Q_PROPERTY(QString chooseTitle MEMBER chooseTitle CONSTANT)
    Q_PROPERTY(QString chooseText MEMBER chooseText CONSTANT)
    Q_PROPERTY(QString reading MEMBER reading CONSTANT)
    Q_PROPERTY(QString noMessages MEMBER noMessages CONSTANT)
    Q_PROPERTY(QString noMessagesText MEMBER noMessagesText CONSTANT)
    Q_PROPERTY(QString clear MEMBER clear CONSTANT)
    Q_PROPERTY(QString deleteButton MEMBER deleteButton CONSTANT)

public:
    QString usage;
    QString conversations;
    QString selected;
    QString afterwards;
    QString stop;
    QString measureAgain;
    QString measure;
    QString measuringHelp;
    QString explanation;
    QString byKind;
    QString others;
    QString filtered;
    QString sixMonths;
    QString threeMonths;
    QString oneMonth;
    QString now;
    QString searchPrompt;
    QString checkListed;
    QString bySize;
    QString byDate;
    QString noSuch;
    QString noSuchText;
    QString chooseTitle;
    QString chooseText;
    QString reading;
    QString noMessages;
    QString noMessagesText;
    QString clear;
    QString deleteButton;
};

// What the overview, the filter tiles, the list, the detail and the deletion bar show of one
// `CursorChatsModel`, worked out by the tested rules each time it is read, with every text in
// the interface language; and the few changes the views make to the model. Reads follow every
// change of the model (`changed`). Main thread only.
class CursorChatsViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(sorvi::editorchats::CursorChatsModel* model READ model WRITE setModel NOTIFY modelChanged)
    // The interface language; the views bind it to the kit's so their texts follow it.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
    // The fixed texts (CursorChatsViewTexts::fixed).
    Q_PROPERTY(sorvi::editorchats::CursorChatsViewsTexts texts READ texts NOTIFY changed)
    // {usage, conversations, selected, afterwards, hasSizes, isMeasuring, measuring,
    //  measuringText, measuredText}
    Q_PROPERTY(QVariantMap overview READ overview NOTIFY changed)
    // [{title, bytes, bytesText, help, tooltip, isLeftover, opacity}] in display order.
    Q_PROPERTY(QVariantList composition READ composition NOTIFY changed)
    // {title, bars: [{rest, shown, marked}] × 27 in points, markerShare, markerText,
    //  threeMonthsShare, oneMonthShare}; no marker text, no marker.
    Q_PROPERTY(QVariantMap timeline READ timeline NOTIFY changed)
    // [{filter, title, icon, count, bytesText, isCurrent}] of the five filters.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(int filter READ filter WRITE setFilter NOTIFY changed)
    Q_PROPERTY(int order READ order WRITE setOrder NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(bool canMarkShown READ canMarkShown NOTIFY changed)
    // The ids of the conversations shown, in list order; changes only when they do, so a list
    // keeps its rows (and the focus in them) while marks or sizes change.
    Q_PROPERTY(QStringList rowIDs READ rowIDs NOTIFY rowIDsChanged)
    // Counts every change, for bindings that read `row(id)`.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    // {hasSelection, title, summary, tags, project, isLoading, messages: [{id, isUser, speaker,
    //  text, toolName}], showingLine}
    Q_PROPERTY(QVariantMap detail READ detail NOTIFY changed)
    // {isShown, chosen, about, deleteEnabled, note}
    Q_PROPERTY(QVariantMap bar READ bar NOTIFY changed)
    // How the figures move into the values of the latest change: the spring of a change of the
    // marks, the filter or the file size as a duration (ms) and an easing curve; 0 for any other
    // change, which shows at once. Set before `changed` is emitted.
    Q_PROPERTY(int motionDuration READ motionDuration NOTIFY motionChanged)
    Q_PROPERTY(QEasingCurve motionEasing READ motionEasing NOTIFY motionChanged)

public:
    explicit CursorChatsViews(QObject* parent = nullptr);

    [[nodiscard]] CursorChatsModel* model() const { return m_model; }
    void setModel(CursorChatsModel* model);
    [[nodiscard]] QString language() const { return m_language; }
    void setLanguage(const QString& language);

    [[nodiscard]] CursorChatsViewsTexts texts() const;
    [[nodiscard]] QVariantMap overview() const;
    [[nodiscard]] QVariantList composition() const;
    [[nodiscard]] QVariantMap timeline() const;
    [[nodiscard]] QVariantList tiles() const;
    [[nodiscard]] int filter() const;
    void setFilter(int filter);
    [[nodiscard]] int order() const;
    void setOrder(int order);
    [[nodiscard]] QString caption() const;
    [[nodiscard]] bool canMarkShown() const;
    [[nodiscard]] QStringList rowIDs() const { return m_rowIDs; }
    [[nodiscard]] int revision() const noexcept { return m_revision; }
    // {id, title, subtitle, sizeText, countText, isSelected, isMarked, canMark, markHelp,
    //  accessibleName} of a conversation; empty for an unknown id.
    Q_INVOKABLE [[nodiscard]] QVariantMap row(const QString& id) const;
    [[nodiscard]] QVariantMap detail() const;
    [[nodiscard]] QVariantMap bar() const;
    [[nodiscard]] int motionDuration() const noexcept { return m_motionDuration; }
    [[nodiscard]] QEasingCurve motionEasing() const { return m_motionEasing; }

    // The segment widths of the composition bar drawn `width` wide.
    Q_INVOKABLE [[nodiscard]] QVariantList compositionWidths(double width) const;

    Q_INVOKABLE void select(const QString& id);
    Q_INVOKABLE void toggle(const QString& id);
    Q_INVOKABLE void markShown();
    Q_INVOKABLE void clearMarks();
    Q_INVOKABLE void measure();
    Q_INVOKABLE void stopMeasuring();

Q_SIGNALS:
    void modelChanged();
    void changed();
    void rowIDsChanged();
    void motionChanged();

private:
    void follow(bool marks = false, bool filter = false);
    [[nodiscard]] std::optional<std::int64_t> fileBytes() const;

    QPointer<CursorChatsModel> m_model;
    QString m_language;
    QStringList m_rowIDs;
    int m_revision = 0;
    std::optional<std::int64_t> m_fileBytes;
    int m_motionDuration = 0;
    QEasingCurve m_motionEasing;
};

}  // namespace sorvi::editorchats
