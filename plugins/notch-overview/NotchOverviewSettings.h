#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <string>
#include <string_view>

#include "plugin-kit/PluginSettings.h"
#include "plugins/notch-overview/OverviewNotchMetric.h"

namespace sorvi::notch {

// The two chosen figures, kept in the plugin settings, and what the settings section shows.
// One instance per plugin, shared by the coordinator, the tray item, the panel and the section.
// Main thread only.
class NotchOverviewSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString leftMetric READ leftMetricRaw NOTIFY leftMetricChanged)
    Q_PROPERTY(QString rightMetric READ rightMetricRaw NOTIFY rightMetricChanged)
    // The section's language; the section binds it to the application's.
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY textsChanged)
    // The five choices in order: {value: raw value, title}.
    Q_PROPERTY(QVariantList metricOptions READ metricOptions NOTIFY textsChanged)
    // leftTitle, rightTitle, note, trayMissing.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY textsChanged)
    // Whether the desktop offers a tray for the item (set by the coordinator on every check).
    Q_PROPERTY(bool trayAvailable READ trayAvailable NOTIFY trayAvailableChanged)

public:
    [[nodiscard]] static const pluginkit::PluginSettingKey<std::string>& leftMetricKey();
    [[nodiscard]] static const pluginkit::PluginSettingKey<std::string>& rightMetricKey();

    // The metric of a stored string: an exact raw value, else `fallback`.
    [[nodiscard]] static OverviewNotchMetric metricFromStored(std::string_view stored, OverviewNotchMetric fallback);

    // Reads both choices (health and available when nothing fits); writes nothing back, so an
    // unknown stored string stays until the user chooses again.
    explicit NotchOverviewSettings(std::shared_ptr<pluginkit::PluginSettings> store, QObject* parent = nullptr);

    [[nodiscard]] OverviewNotchMetric leftMetric() const noexcept { return m_left; }
    [[nodiscard]] OverviewNotchMetric rightMetric() const noexcept { return m_right; }
    // Stores the raw value at once, also when unchanged.
    void setLeftMetric(OverviewNotchMetric metric);
    void setRightMetric(OverviewNotchMetric metric);

    [[nodiscard]] QString leftMetricRaw() const;
    [[nodiscard]] QString rightMetricRaw() const;
    [[nodiscard]] bool english() const noexcept { return m_english; }
    void setEnglish(bool english);
    [[nodiscard]] QVariantList metricOptions() const;
    [[nodiscard]] QVariantMap texts() const;
    [[nodiscard]] bool trayAvailable() const noexcept { return m_trayAvailable; }
    void setTrayAvailable(bool available);

    // Requests of the section: a raw value; anything else changes nothing.
    Q_INVOKABLE void chooseLeftMetric(const QString& raw);
    Q_INVOKABLE void chooseRightMetric(const QString& raw);

Q_SIGNALS:
    void leftMetricChanged();
    void rightMetricChanged();
    void textsChanged();
    void trayAvailableChanged();

private:
    std::shared_ptr<pluginkit::PluginSettings> m_store;
    OverviewNotchMetric m_left = OverviewNotchMetric::Health;
    OverviewNotchMetric m_right = OverviewNotchMetric::Available;
    bool m_english = true;
    bool m_trayAvailable = true;
};

}  // namespace sorvi::notch
