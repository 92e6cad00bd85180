#include "plugin-kit/PluginSettings.h"

#include <nlohmann/json.hpp>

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

std::optional<platform::SettingValue::Bytes> wrapSettingJson(std::string_view valueJson) {
    auto value = nlohmann::json::parse(valueJson, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    nlohmann::json object = nlohmann::json::object();
    object["value"] = std::move(value);
    const std::string text = object.dump();
    return platform::SettingValue::Bytes(text.begin(), text.end());
}

std::optional<std::string> unwrapSettingJson(const platform::SettingValue::Bytes& bytes) {
    const auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object() || json.size() != 1 || !json.contains("value")) return std::nullopt;
    return json.at("value").dump();
}

std::string toSettingJson(const std::vector<std::string>& value) { return nlohmann::json(value).dump(); }

bool fromSettingJson(std::string_view json, std::vector<std::string>& out) {
    const auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (!parsed.is_array()) return false;
    std::vector<std::string> texts;
    for (const auto& element : parsed) {
        if (!element.is_string()) return false;
        texts.push_back(element.get<std::string>());
    }
    out = std::move(texts);
    return true;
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
