/*
 * Keeps the two choices in memory and in the plugin store, and supplies the settings section with
 * its options and texts. The section's requests go through the choose methods, which accept only
 * known raw values, and on to the setters, which store and signal. Language and tray state are
 * held in memory only and signal just on a real change.
 */
#include "plugins/notch-overview/NotchOverviewSettings.h"

namespace sorvi::notch {

namespace {

// Passes the length along because a string_view need not end in a null character.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

const pluginkit::PluginSettingKey<std::string>& NotchOverviewSettings::leftMetricKey() {
    // Change this default together with the Health fallback in the constructor, so that a missing
    // entry and an unknown one lead to the same choice.
    static const pluginkit::PluginSettingKey<std::string> key("leftMetric", "health", {});
    return key;
}

const pluginkit::PluginSettingKey<std::string>& NotchOverviewSettings::rightMetricKey() {
    static const pluginkit::PluginSettingKey<std::string> key("rightMetric", "available", {});
    return key;
}

OverviewNotchMetric NotchOverviewSettings::metricFromStored(std::string_view stored, OverviewNotchMetric fallback) {
    return overviewNotchMetricFromRaw(stored).value_or(fallback);
}

NotchOverviewSettings::NotchOverviewSettings(std::shared_ptr<pluginkit::PluginSettings> store, QObject* parent)
    : QObject(parent), m_store(std::move(store)) {
    m_left = metricFromStored(m_store->get(leftMetricKey()), OverviewNotchMetric::Health);
    m_right = metricFromStored(m_store->get(rightMetricKey()), OverviewNotchMetric::Available);
}

void NotchOverviewSettings::setLeftMetric(OverviewNotchMetric metric) {
    // The field is set first and the signal comes last, so a receiver such as the coordinator
    // already reads the new metric when it rebuilds the texts and tray item.
    m_left = metric;
    m_store->set(leftMetricKey(), std::string(rawValue(metric)));
    Q_EMIT leftMetricChanged();
}

void NotchOverviewSettings::setRightMetric(OverviewNotchMetric metric) {
    m_right = metric;
    m_store->set(rightMetricKey(), std::string(rawValue(metric)));
    Q_EMIT rightMetricChanged();
}

QString NotchOverviewSettings::leftMetricRaw() const { return qs(rawValue(m_left)); }
QString NotchOverviewSettings::rightMetricRaw() const { return qs(rawValue(m_right)); }

void NotchOverviewSettings::setEnglish(bool english) {
    // Options and texts both hang on textsChanged, so this check spares the section a rebuild when
    // the language is merely set again.
    if (english == m_english) return;
    m_english = english;
    Q_EMIT textsChanged();
}

QVariantList NotchOverviewSettings::metricOptions() const {
    const auto language = m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
    QVariantList options;
    // `value` is the same in both languages and is what the choose methods accept; only `title`
    // follows the language.
    for (const OverviewNotchMetric metric : kAllOverviewNotchMetrics)
        options.append(QVariantMap{{QStringLiteral("value"), qs(rawValue(metric))},
                                   {QStringLiteral("title"), qs(title(metric).in(language))}});
    return options;
}

QVariantMap NotchOverviewSettings::texts() const {
    const auto t = [this](std::string_view zh, std::string_view en) { return qs(m_english ? en : zh); };
    return {{QStringLiteral("leftTitle"), t("左侧", "Left")},
            {QStringLiteral("rightTitle"), t("右侧", "Right")},
            {QStringLiteral("note"),
             t("有刘海的内建屏会把这两项贴在摄像头两侧。没有刘海时，系统托盘里的图标显示同样的两项。",
               "On a built-in notched display, these two items sit beside the camera. Without a notch, the system "
               "tray item shows the same pair.")},
            {QStringLiteral("trayMissing"),
             t("这个桌面没有系统托盘，暂时无法显示这两项；每次刷新都会再检查一次。",
               "This desktop has no system tray, so the two items cannot be shown yet. Sorvi checks again at every "
               "refresh.")}};
}

void NotchOverviewSettings::setTrayAvailable(bool available) {
    // The coordinator reports on repeated checks, so only a tray that came or went is signalled.
    if (available == m_trayAvailable) return;
    m_trayAvailable = available;
    Q_EMIT trayAvailableChanged();
}

void NotchOverviewSettings::chooseLeftMetric(const QString& raw) {
    // toStdString() yields UTF-8, the encoding qs() reads, so a value from metricOptions() comes
    // back unchanged. An unknown string neither stores nor signals.
    if (const auto metric = overviewNotchMetricFromRaw(raw.toStdString())) setLeftMetric(*metric);
}

void NotchOverviewSettings::chooseRightMetric(const QString& raw) {
    if (const auto metric = overviewNotchMetricFromRaw(raw.toStdString())) setRightMetric(*metric);
}

}  // namespace sorvi::notch
