#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace sorvi::market {

// The feature market's rules for QML, as the singleton MarketRules. Every function depends
// only on its arguments. A plugin is a map {id, name: {zh, en}, summary: {zh, en}, icon,
// category (raw), recommended, hasPage, disclosure: {reads: [{zh, en}], changes: [raw],
// background, storedData, network (each {zh, en} or null)}}; lists of plugins are in the
// registry's order; a text given as a plain string is taken as already in the interface
// language. Language arguments are the kit's `Localization.english`.
class MarketRulesBridge : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(MarketRules)
    QML_SINGLETON

public:
    explicit MarketRulesBridge(QObject* parent = nullptr);

    Q_INVOKABLE [[nodiscard]] QVariantMap texts(bool english) const;
    Q_INVOKABLE [[nodiscard]] QString pluginName(const QVariantMap& plugin, bool english) const;
    Q_INVOKABLE [[nodiscard]] QString pluginSummary(const QVariantMap& plugin, bool english) const;
    // [{value: raw category or "" for All, title}]
    Q_INVOKABLE [[nodiscard]] QVariantList filterOptions(const QVariantList& plugins, bool english) const;
    // [{category, label, plugins: [plugin]}]; `category` "" means all.
    Q_INVOKABLE [[nodiscard]] QVariantList sections(const QVariantList& plugins, const QString& query,
                                                    const QString& category, bool english) const;
    Q_INVOKABLE [[nodiscard]] QString installedCountText(int installed, int registered, bool english) const;
    Q_INVOKABLE [[nodiscard]] int columnCount(double width, double minimumWidth) const;
    Q_INVOKABLE [[nodiscard]] double columnWidth(double width, int columns) const;
    // {buttonTitle, buttonAction, buttonProminent, badge ("none", "installed", "recommended"),
    // accessibilityValue}
    Q_INVOKABLE [[nodiscard]] QVariantMap cardState(bool installed, bool recommended, bool english) const;
    // {glyphSize, cornerRadius}
    Q_INVOKABLE [[nodiscard]] QVariantMap iconTile(double size) const;
    // [{heading, lines: [text]}]
    Q_INVOKABLE [[nodiscard]] QVariantList disclosureSections(const QVariantMap& plugin, bool english) const;
    Q_INVOKABLE [[nodiscard]] QString detailStatusLine(const QVariantMap& plugin, bool installed, bool english) const;
    // [{action, title, prominent, destructive, isDefault, isCancel}]
    Q_INVOKABLE [[nodiscard]] QVariantList detailButtons(bool installed, bool hasPage, bool english) const;
    Q_INVOKABLE [[nodiscard]] bool detailShowsSettings(bool installed, bool hasSettings) const;
    Q_INVOKABLE [[nodiscard]] double detailSheetWidth(bool showsSettings) const;
    Q_INVOKABLE [[nodiscard]] QString removalTitle(const QVariantMap& plugin, bool english) const;
    Q_INVOKABLE [[nodiscard]] QString installPromptTitle(const QVariantMap& plugin, bool english) const;
    Q_INVOKABLE [[nodiscard]] QStringList preselection(const QVariantList& plugins) const;
    Q_INVOKABLE [[nodiscard]] QStringList allIdentifiers(const QVariantList& plugins) const;
    // `chosen` with `id` removed when present, added otherwise.
    Q_INVOKABLE [[nodiscard]] QStringList toggled(const QStringList& chosen, const QString& id) const;
    Q_INVOKABLE [[nodiscard]] QString pickerCountText(int chosen, bool english) const;
    Q_INVOKABLE [[nodiscard]] QStringList keptNames(const QVariantList& plugins, const QStringList& kept,
                                                    bool english) const;
    Q_INVOKABLE [[nodiscard]] QString keptCountLine(int count, bool english) const;
};

}  // namespace sorvi::market
