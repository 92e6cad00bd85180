#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <vector>

#include "ui-kit/qml/ProtectionListService.h"
#include "ui-kit/rules/ProtectionListEditing.h"

namespace sorvi::kit {

// The state of the protection-list sheet over the protection list of the home folder it is
// given: load when shown, Restore Defaults, and Save, which asks for confirmation before
// writing an empty list or one that leaves out a default pattern. The text shows each pattern
// as the places it protects on this computer (the service says how it reads); saving stores
// every pattern still shown whole as it was written, keeps those that name nothing here, and
// stores other lines as typed. Load and save read and write
// only through the protection-list service of the plugin context the sheet serves (`service`);
// the kit links nothing that writes the file. Main thread only (the list is a small file).
class ProtectionListEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString homePath READ homePath WRITE setHomePath NOTIFY homePathChanged)
    // The service the list is read and written through. None: the list is reported unreadable
    // and nothing is saved.
    Q_PROPERTY(sorvi::kit::ProtectionListService* service READ service WRITE setService NOTIFY serviceChanged)
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY stateChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString readError READ readError NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    Q_PROPERTY(QString unreadableWarning READ unreadableWarning NOTIFY stateChanged)
    Q_PROPERTY(bool saveEnabled READ saveEnabled NOTIFY textChanged)
    // The question to confirm before the pending save, or "" when none is pending.
    Q_PROPERTY(QString confirmation READ confirmation NOTIFY stateChanged)

public:
    explicit ProtectionListEditor(QObject* parent = nullptr);

    [[nodiscard]] QString homePath() const { return m_home; }
    void setHomePath(const QString& home);
    [[nodiscard]] ProtectionListService* service() const { return m_service; }
    void setService(ProtectionListService* service);
    [[nodiscard]] bool english() const noexcept { return m_english; }
    void setEnglish(bool english);
    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString& text);
    [[nodiscard]] QString readError() const { return m_readError; }
    [[nodiscard]] QString errorMessage() const { return m_errorMessage; }
    [[nodiscard]] QString unreadableWarning() const;
    [[nodiscard]] bool saveEnabled() const;
    [[nodiscard]] QString confirmation() const;

    // Reads the list in use (the defaults when there is none); on failure the editor stays
    // empty and the unreadable warning names the file.
    Q_INVOKABLE void load();
    Q_INVOKABLE void restoreDefaults();
    // Saves, or asks first (confirmation set) when the list is empty or drops a default.
    // Returns true when the sheet may close.
    Q_INVOKABLE bool save();
    // Writes the pending save after the user confirmed it.
    Q_INVOKABLE bool confirmSave();
    Q_INVOKABLE void cancelConfirmation();

Q_SIGNALS:
    void homePathChanged();
    void serviceChanged();
    void textChanged();
    void stateChanged();

private:
    bool write();
    // Shows `patterns` in the text, as they read on this computer.
    void show(const std::vector<std::string>& patterns);
    // The patterns the text stands for now.
    [[nodiscard]] std::vector<std::string> patternsToSave() const;
    [[nodiscard]] std::vector<std::string> defaultPatterns() const;
    [[nodiscard]] const pluginkit::PluginProtectionList* list() const;

    QPointer<ProtectionListService> m_service;
    QString m_home;
    QString m_text;
    std::vector<ProtectionListEditing::ShownPattern> m_shown;
    QString m_readError;
    QString m_errorMessage;
    QString m_unreadablePath = QStringLiteral("~/.config/sorvi/whitelist");
    int m_pendingCheck = 0;
    bool m_english = true;
};

}  // namespace sorvi::kit
