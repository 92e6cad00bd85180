#pragma once

#include <QObject>
#include <QDateTime>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <string>
#include <vector>

#include "platform/Result.h"

class QQmlEngine;
class QJSEngine;

namespace sorvi::platform {
class SettingsStore;
}

namespace sorvi::kit {

// The one language setting of the interface. The preference is stored through
// AppLocalization in the application's settings store on every assignment (also when it is
// unchanged) and announced before observers re-read it. A preference the store refuses is not
// taken (every text, in QML and in C++, goes on reading the stored one, which the next start
// shows): `preferenceChanged` tells the controls to show it again and `settingNotSaved` gives the
// store's cause, which the application tells the person. Bindings that read `english`,
// `language` or `texts` are re-evaluated when the language changes. Main thread only.
class Localization : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString preference READ preference WRITE setPreference NOTIFY preferenceChanged)
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(bool english READ english NOTIFY languageChanged)
    // The kit's own control texts in the current language.
    Q_PROPERTY(QString dismissText READ dismissText NOTIFY languageChanged)
    Q_PROPERTY(QString cancelScanText READ cancelScanText NOTIFY languageChanged)
    Q_PROPERTY(QString selectAllText READ selectAllText NOTIFY languageChanged)
    Q_PROPERTY(QString clearAllText READ clearAllText NOTIFY languageChanged)
    Q_PROPERTY(QString selectText READ selectText NOTIFY languageChanged)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY languageChanged)
    Q_PROPERTY(QString notSelectedText READ notSelectedText NOTIFY languageChanged)
    Q_PROPERTY(QString onText READ onText NOTIFY languageChanged)
    Q_PROPERTY(QString offText READ offText NOTIFY languageChanged)
    Q_PROPERTY(QString rowToggleHintText READ rowToggleHintText NOTIFY languageChanged)
    // The review rows' texts (reviewText).
    Q_PROPERTY(QString quickLookText READ quickLookText NOTIFY languageChanged)
    Q_PROPERTY(QString showInFileManagerText READ showInFileManagerText NOTIFY languageChanged)
    Q_PROPERTY(QString reviewRowHintText READ reviewRowHintText NOTIFY languageChanged)

public:
    // `store` may be null (nothing is persisted); `preferredLanguages` is the system list,
    // most preferred first.
    Localization(std::shared_ptr<platform::SettingsStore> store, std::vector<std::string> preferredLanguages,
                 QObject* parent = nullptr);
    ~Localization() override;

    [[nodiscard]] QString preference() const;
    // "system", "chinese" or "english"; any other text is refused and changes nothing.
    void setPreference(const QString& preference);
    [[nodiscard]] QString language() const;
    [[nodiscard]] bool english() const;
    [[nodiscard]] QString dismissText() const;
    [[nodiscard]] QString cancelScanText() const;
    [[nodiscard]] QString selectAllText() const;
    [[nodiscard]] QString clearAllText() const;
    [[nodiscard]] QString selectText() const;
    [[nodiscard]] QString selectedText() const;
    [[nodiscard]] QString notSelectedText() const;
    [[nodiscard]] QString onText() const;
    [[nodiscard]] QString offText() const;
    [[nodiscard]] QString rowToggleHintText() const;
    [[nodiscard]] QString quickLookText() const;
    [[nodiscard]] QString showInFileManagerText() const;
    [[nodiscard]] QString reviewRowHintText() const;

    // The text of the current language. Not tracked by bindings: QML reads `english` instead.
    Q_INVOKABLE [[nodiscard]] QString text(const QString& zh, const QString& en) const;
    // The batch bar's count text in the given language ("已选 3 / 10 个", "3 of 10 selected").
    Q_INVOKABLE [[nodiscard]] QString batchCountText(int selected, int total, bool inEnglish) const;

    // How long before `reference` the date lies, in the given language: "刚刚" / "just now"
    // under a minute (and for a date after the reference), else a short relative phrase.
    Q_INVOKABLE [[nodiscard]] QString relativeTime(const QDateTime& date, const QDateTime& reference,
                                                   bool inEnglish) const;

    static void setInstance(Localization* instance);
    static Localization* create(QQmlEngine* engine, QJSEngine* scriptEngine);

Q_SIGNALS:
    void preferenceChanged();
    void languageChanged();
    void settingNotSaved(const sorvi::platform::Error& cause);

private:
    [[nodiscard]] QString kitTextNow(int text) const;
    [[nodiscard]] QString reviewTextNow(int text) const;

    struct State;
    std::unique_ptr<State> m_state;
    static Localization* s_instance;
};

}  // namespace sorvi::kit
