/*
 * Converts setting values to and from JSON text, builds storage keys and reports the outcome of
 * writes. For a type kept as JSON, the codec in the header writes through toSettingJson and then
 * wrapSettingJson, and reads through unwrapSettingJson and then fromSettingJson. Each
 * fromSettingJson here returns false on a misfit and leaves `out` untouched, which ends in
 * PluginSettings::get returning the default. After a write or reset, settled emits one of two
 * signals, and a SettingBinding turns either into its own valueChanged when the name matches.
 */
#include "plugin-kit/PluginSettings.h"

#include <QByteArray>

#include "plugin-kit/PluginServices.h"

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
    // Empty text is not valid JSON, so a value that toSettingJson could not express stops here and
    // the codec encodes nothing.
    if (value.is_discarded()) return std::nullopt;
    nlohmann::json object = nlohmann::json::object();
    object["value"] = std::move(value);
    // dump() has no bad text to throw on, because parse already refuses bytes that are not UTF-8.
    // The text 5 becomes {"value":5}.
    const std::string text = object.dump();
    return platform::SettingValue::Bytes(text.begin(), text.end());
}

std::optional<std::string> unwrapSettingJson(const platform::SettingValue::Bytes& bytes) {
    const auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    // Other members are ignored; the value must be there.
    if (json.is_discarded() || !json.is_object() || !json.contains("value")) return std::nullopt;
    // A null member counts as present and comes back as the text null, which each fromSettingJson
    // here then refuses.
    return json.at("value").dump();
}

// Texts that are not UTF-8 have no JSON form: nothing (which no store keeps) instead.
std::string toSettingJson(const std::vector<std::string>& value) {
    try {
        return nlohmann::json(value).dump();
    } catch (const nlohmann::json::type_error&) {
        return {};
    }
}

bool fromSettingJson(std::string_view json, std::vector<std::string>& out) {
    const auto parsed = nlohmann::json::parse(json, nullptr, false);
    // A discarded parse is not an array either, so malformed text also leaves here.
    if (!parsed.is_array()) return false;
    // Collected apart from `out`, so that ["a", 1] fails at its second element without having
    // changed the caller's list.
    std::vector<std::string> texts;
    for (const auto& element : parsed) {
        if (!element.is_string()) return false;
        texts.push_back(element.get<std::string>());
    }
    out = std::move(texts);
    return true;
}

std::string toSettingJson(const std::vector<RememberedLocation>& value) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& location : value) {
        const QByteArray raw(reinterpret_cast<const char*>(location.bookmark.data()),
                             static_cast<qsizetype>(location.bookmark.size()));
        // Both inner pairs start with a string, so nlohmann builds an object from them and not an
        // array of arrays.
        list.push_back({{"bookmark", raw.toBase64().toStdString()}, {"lastKnownPath", location.lastKnownPath}});
    }
    // Building the list doesn't check the encoding; dump() does. One path that is not UTF-8 gives
    // empty text for the whole list, so a shortened list is never produced.
    try {
        return list.dump();
    } catch (const nlohmann::json::type_error&) {
        return {};
    }
}

bool fromSettingJson(std::string_view json, std::vector<RememberedLocation>& out) {
    const auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (!parsed.is_array()) return false;
    std::vector<RememberedLocation> locations;
    for (const auto& element : parsed) {
        if (element.is_string()) {
            locations.push_back({{}, element.get<std::string>()});
            continue;
        }
        // Dumping the element again lets fromJson apply its own rules. One object without both
        // members, or with a bookmark that is not base64, fails the whole list, as does an element
        // such as 5.
        auto location = RememberedLocation::fromJson(element.dump());
        if (!location) return false;
        locations.push_back(std::move(location.value()));
    }
    out = std::move(locations);
    return true;
}

namespace {
// 2001-01-01T00:00:00Z in seconds since 1970.
constexpr double kSettingDateEpochOffset = 978'307'200.0;
}  // namespace

// Midnight UTC on 2001-01-02 is 978393600 in Unix seconds and is written as 86400.0; earlier dates
// than the 2001 epoch come out negative.
std::string toSettingJson(const platform::SettingValue::Date& value) {
    const double unixSeconds = std::chrono::duration<double>(value.time_since_epoch()).count();
    return nlohmann::json(unixSeconds - kSettingDateEpochOffset).dump();
}

bool fromSettingJson(std::string_view json, platform::SettingValue::Date& out) {
    const auto parsed = nlohmann::json::parse(json, nullptr, false);
    // Takes whole and fractional numbers alike, so 86400 and 86400.0 read as the same date.
    if (!parsed.is_number()) return false;
    const double unixSeconds = parsed.get<double>() + kSettingDateEpochOffset;
    // Out of the clock's range (about ±292 years around 1970 in nanoseconds): not a date we keep.
    if (!(unixSeconds > -9.2e9 && unixSeconds < 9.2e9)) return false;
    // The range check has to come before this cast: converting a double that the clock's integer
    // tick count cannot hold is undefined behaviour.
    out = platform::SettingValue::Date(std::chrono::duration_cast<platform::SettingValue::Date::duration>(
        std::chrono::duration<double>(unixSeconds)));
    return true;
}

std::string toSettingJson(std::int32_t value) { return nlohmann::json(value).dump(); }

bool fromSettingJson(std::string_view json, std::int32_t& out) {
    const auto parsed = nlohmann::json::parse(json, nullptr, false);
    // A number with a fraction part is a float to nlohmann, so even 3.0 is refused.
    if (!parsed.is_number_integer()) return false;
    const auto wide = parsed.get<std::int64_t>();
    if (!std::in_range<std::int32_t>(wide)) return false;
    out = static_cast<std::int32_t>(wide);
    return true;
}

// `stored` is the result of a finished write or removal, so a slot that reads the setting on
// valueChanged comes after the store has settled it.
void PluginSettings::settled(const PluginSettingDeclaration& key, const platform::Status& stored) {
    const QString name = QString::fromStdString(key.name());
    if (stored.ok()) Q_EMIT valueChanged(name);
    else Q_EMIT writeRefused(name, stored.error());
}

SettingBinding::SettingBinding(std::shared_ptr<PluginSettings> settings, QString name, std::function<QVariant()> read,
                               std::function<void(const QVariant&)> write, QObject* parent)
    : QObject(parent),
      m_settings(std::move(settings)),
      m_name(std::move(name)),
      m_read(std::move(read)),
      m_write(std::move(write)) {
    // With `this` as context object the lambda runs in the binding's thread, queued when the write
    // came from another one, and the connection ends with the binding. m_name has to be the
    // setting's own name, not its storage key, because settled emits key.name().
    connect(m_settings.get(), &PluginSettings::valueChanged, this, [this](const QString& changed) {
        if (changed == m_name) Q_EMIT valueChanged();
    });
    // A refused write leaves the stored value: the control that asked for it reads it again and
    // goes back to it.
    connect(m_settings.get(), &PluginSettings::writeRefused, this, [this](const QString& refused) {
        if (refused == m_name) Q_EMIT valueChanged();
    });
}

}  // namespace sorvi::pluginkit
