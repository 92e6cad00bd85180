#include "plugin-kit/PluginSettings.h"

namespace sorvi::pluginkit {

platform::Result<std::string> pluginSettingStorageKey(const PluginID& plugin, std::string_view name) {
    if (auto valid = validatePluginId(plugin.rawValue); !valid.ok()) return valid.error();
    if (name.empty()) return platform::Error::make("pluginSettingStorageKey", "The setting name is empty.");
    std::string key = "plugin.";
    key += plugin.rawValue;
    key += '.';
    key += name;
    return key;
}

SettingBinding::SettingBinding(std::shared_ptr<PluginSettings> settings, QString name, std::function<QVariant()> read,
                               std::function<void(const QVariant&)> write, QObject* parent)
    : QObject(parent),
      m_settings(std::move(settings)),
      m_name(std::move(name)),
      m_read(std::move(read)),
      m_write(std::move(write)) {
    connect(m_settings.get(), &PluginSettings::valueChanged, this, [this](const QString& changed) {
        if (changed == m_name) Q_EMIT valueChanged();
    });
}

}  // namespace sorvi::pluginkit
