#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace sorvi::settings {

// The settings page's rules for QML, as the singleton SettingsRules. Every function depends
// only on its arguments, so a binding that calls one follows the values it passes. Language
// arguments are the kit's `Localization.english`.
class SettingsRulesBridge : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SettingsRules)
    QML_SINGLETON

public:
    explicit SettingsRulesBridge(QObject* parent = nullptr);

    // Every fixed text of the page by key.
    Q_INVOKABLE [[nodiscard]] QVariantMap texts(bool english) const;
    // [{key, title, detail, state}]
    Q_INVOKABLE [[nodiscard]] QVariantList permissionRows(const QString& notificationPermission, bool english) const;
    // `stored` may be undefined or null (nothing stored).
    Q_INVOKABLE [[nodiscard]] QString cleanupMethodChoice(const QVariant& stored) const;
    Q_INVOKABLE [[nodiscard]] QVariantList cleanupMethodOptions(bool english) const;
    Q_INVOKABLE [[nodiscard]] QString cleanupMethodNote(const QVariant& stored, bool english) const;
    // [{value: bytes, title}]
    Q_INVOKABLE [[nodiscard]] QVariantList thresholdOptions() const;
    // The matching option's bytes, or undefined.
    Q_INVOKABLE [[nodiscard]] QVariant thresholdSelection(double storedBytes) const;
    // {thresholdEnabled, permissionWarningShown}
    Q_INVOKABLE [[nodiscard]] QVariantMap lowSpaceState(bool alertsEnabled, const QString& notificationPermission) const;
    Q_INVOKABLE [[nodiscard]] QVariantList themeOptions(bool english) const;
    Q_INVOKABLE [[nodiscard]] QString themeNote(const QString& theme, bool english) const;
    Q_INVOKABLE [[nodiscard]] QString backgroundStatus(bool hasCustomBackground, const QString& customPath,
                                                       const QString& theme, bool english) const;
    Q_INVOKABLE [[nodiscard]] QString backgroundHint(const QString& theme, bool english) const;
    Q_INVOKABLE [[nodiscard]] QString healthTintDetail(const QString& theme, bool english) const;
    Q_INVOKABLE [[nodiscard]] QVariantList languageOptions(bool english) const;
    // True when choosing `chosen` (a file URL) would re-import the current copy, which is kept.
    Q_INVOKABLE [[nodiscard]] bool keepsCurrentBackground(const QUrl& chosen, const QString& currentPath) const;
    // An empty path means no image.
    Q_INVOKABLE [[nodiscard]] QString backgroundPreviewIdentity(const QString& path, double revision) const;
    Q_INVOKABLE [[nodiscard]] double backgroundWashOpacity(bool dark) const;
    Q_INVOKABLE [[nodiscard]] int backgroundPreviewMaxPixels() const;
    // The file URL of a local path (any character allowed); an empty path gives an empty URL.
    Q_INVOKABLE [[nodiscard]] QUrl fileUrl(const QString& path) const;
    // {latestRowShown, checkLabel, checkEnabled, installShown}; an empty latest version means
    // none. Without an update feed the model's status line says so.
    Q_INVOKABLE [[nodiscard]] QVariantMap updateState(const QString& latestVersion, bool checking, bool hasDownloadURL,
                                                      bool english) const;
    // {progressShown, stageText, actionsEnabled, actions: [{action, label, symbol, prominent,
    // destructive}], installedGroupShown, pathLinkText}; empty stage and version mean none.
    Q_INVOKABLE [[nodiscard]] QVariantMap agentToolsState(const QString& installation, const QString& stage,
                                                          const QString& pathLink, const QString& availableVersion,
                                                          bool english) const;
    // Empty texts count as missing.
    Q_INVOKABLE [[nodiscard]] QString versionText(const QString& shortVersion, const QString& build, bool english) const;
};

}  // namespace sorvi::settings
