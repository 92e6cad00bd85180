#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <any>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plugin-kit/PluginMetadata.h"
#include "platform/Settings.h"

namespace sorvi::pluginkit {

struct RememberedLocation;

// A named, typed setting with its default and former names.
template <typename T>
class PluginSettingKey final : public PluginSettingDeclaration {
public:
    PluginSettingKey(std::string name, T defaultValue, std::vector<std::string> renamedFrom)
        : m_name(std::move(name)), m_default(std::move(defaultValue)), m_renamedFrom(std::move(renamedFrom)) {}

    [[nodiscard]] const std::string& name() const override { return m_name; }
    [[nodiscard]] const std::vector<std::string>& renamedFrom() const override { return m_renamedFrom; }
    [[nodiscard]] const T& defaultValue() const noexcept { return m_default; }

private:
    std::string m_name;
    T m_default;
    std::vector<std::string> m_renamedFrom;
};

// The storage key of a plugin setting: "plugin.<id>.<name>". Fails for an identifier that
// validatePluginId refuses and for an empty name.
[[nodiscard]] platform::Result<std::string> pluginSettingStorageKey(const PluginID& plugin, std::string_view name);

// How a stored setting value is written to and read from a settings store. Flags, 64-bit
// integers, doubles and texts are stored as plain values; any other type as bytes holding the
// JSON object {"value": <value>}. A type takes part in the JSON form by offering, found by
// argument-dependent lookup,
//     std::string toSettingJson(const T&);                 // the JSON of the value alone
//     bool fromSettingJson(std::string_view json, T& out); // false when it does not fit
// A type without them cannot be stored (its writes are dropped), in the host's store as in the
// fake one.
struct SettingValueCodec {
    std::function<std::optional<platform::SettingValue>(const std::any&)> encode;
    std::function<std::optional<std::any>(const platform::SettingValue&)> decode;
};

// {"value": <json>} as bytes, and the member back out (nothing for anything else).
[[nodiscard]] std::optional<platform::SettingValue::Bytes> wrapSettingJson(std::string_view valueJson);
[[nodiscard]] std::optional<std::string> unwrapSettingJson(const platform::SettingValue::Bytes& bytes);

std::string toSettingJson(const std::vector<std::string>& value);
bool fromSettingJson(std::string_view json, std::vector<std::string>& out);
// Locations the files service remembered, each as RememberedLocation's JSON object. An element
// that is a plain text reads as a location with that path and no bookmark: the form in which
// chosen places were stored before they were remembered; whoever reads it decides whether that
// path may be taken again (and remembers it then).
std::string toSettingJson(const std::vector<RememberedLocation>& value);
bool fromSettingJson(std::string_view json, std::vector<RememberedLocation>& out);
// A date as the number of seconds since 2001-01-01T00:00:00Z.
std::string toSettingJson(const platform::SettingValue::Date& value);
bool fromSettingJson(std::string_view json, platform::SettingValue::Date& out);
std::string toSettingJson(std::int32_t value);
bool fromSettingJson(std::string_view json, std::int32_t& out);

// A plain entry that a JSON-stored type also accepts: a date stored as a date (as the settings
// migration writes it), an integer of another width that fits.
template <typename T>
[[nodiscard]] std::optional<T> plainSettingValue(const platform::SettingValue& stored) {
    if constexpr (std::is_same_v<T, platform::SettingValue::Date>) {
        if (const auto* date = stored.get<platform::SettingValue::Date>()) return *date;
    } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        if (const auto* number = stored.get<std::int64_t>(); number && std::in_range<T>(*number))
            return static_cast<T>(*number);
    }
    return std::nullopt;
}

template <typename T>
concept JsonSettingValue = requires(const T& value, std::string_view json, T& out) {
    { toSettingJson(value) } -> std::convertible_to<std::string>;
    { fromSettingJson(json, out) } -> std::convertible_to<bool>;
};

template <typename T>
[[nodiscard]] SettingValueCodec settingValueCodec() {
    SettingValueCodec codec;
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t> || std::is_same_v<T, double> ||
                  std::is_same_v<T, std::string>) {
        codec.encode = [](const std::any& value) -> std::optional<platform::SettingValue> {
            if (const T* typed = std::any_cast<T>(&value)) return platform::SettingValue(*typed);
            return std::nullopt;
        };
        codec.decode = [](const platform::SettingValue& stored) -> std::optional<std::any> {
            if (const T* typed = stored.get<T>()) return std::any(*typed);
            return std::nullopt;
        };
    } else if constexpr (JsonSettingValue<T>) {
        codec.encode = [](const std::any& value) -> std::optional<platform::SettingValue> {
            const T* typed = std::any_cast<T>(&value);
            if (!typed) return std::nullopt;
            auto bytes = wrapSettingJson(toSettingJson(*typed));
            if (!bytes) return std::nullopt;
            return platform::SettingValue(std::move(*bytes));
        };
        codec.decode = [](const platform::SettingValue& stored) -> std::optional<std::any> {
            if (auto plain = plainSettingValue<T>(stored)) return std::any(std::move(*plain));
            const auto* bytes = stored.get<platform::SettingValue::Bytes>();
            if (!bytes) return std::nullopt;
            const auto json = unwrapSettingJson(*bytes);
            T value{};
            if (!json || !fromSettingJson(*json, value)) return std::nullopt;
            return std::any(std::move(value));
        };
    } else {
        codec.encode = [](const std::any&) -> std::optional<platform::SettingValue> { return std::nullopt; };
        codec.decode = [](const platform::SettingValue&) -> std::optional<std::any> { return std::nullopt; };
    }
    return codec;
}

// One plugin's settings. Reading never fails (the default stands in for anything missing or of
// another type); a feature's write never fails either: a value the store refuses (a settings
// folder the user cannot write) is not kept, `valueChanged` is not emitted for it, so whatever
// reads the setting again shows what is stored, and `writeRefused` tells the host, which tells
// the person with the cause. A feature never handles the refusal itself. Reads and writes are
// safe from any thread, as a removal's `afterRecord` writes the feature's figures on the
// removing thread; both signals are emitted on the writing thread, so a receiver on the main
// thread connected with a context object gets them queued. `update` reads and writes in two
// steps: it is for the main thread.
class PluginSettings : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    template <typename T>
    [[nodiscard]] T get(const PluginSettingKey<T>& key) {
        std::optional<std::any> stored = readAny(key, settingValueCodec<T>());
        if (stored) {
            if (const T* value = std::any_cast<T>(&*stored)) return *value;
        }
        return key.defaultValue();
    }

    template <typename T>
    void set(const PluginSettingKey<T>& key, T value) {
        settled(key, writeAny(key, std::any(std::move(value)), settingValueCodec<T>()));
    }

    // Reads, lets `change` edit, writes back (also when unchanged).
    template <typename T>
    void update(const PluginSettingKey<T>& key, const std::function<void(T&)>& change) {
        T value = get(key);
        change(value);
        set(key, std::move(value));
    }

    template <typename T>
    void reset(const PluginSettingKey<T>& key) {
        settled(key, removeValue(key));
    }

Q_SIGNALS:
    // A value under this setting name was written or reset.
    void valueChanged(const QString& name);
    // The store refused to write or reset the setting `name`; `cause` is the store's error. The
    // stored value is unchanged.
    void writeRefused(const QString& name, const sorvi::platform::Error& cause);

protected:
    // The value stored under the declaration's name (after any migration the store does), as
    // stored or decoded by `codec`; nothing when none is stored or it does not decode.
    [[nodiscard]] virtual std::optional<std::any> readAny(const PluginSettingDeclaration& key,
                                                          const SettingValueCodec& codec) = 0;
    // Stores the value, encoded by `codec` where the store needs it; a value that does not
    // encode is dropped (and is no error). The store's error when it refused the write.
    [[nodiscard]] virtual platform::Status writeAny(const PluginSettingDeclaration& key, std::any value,
                                                    const SettingValueCodec& codec) = 0;
    // Removes the stored value; the store's error when it refused.
    [[nodiscard]] virtual platform::Status removeValue(const PluginSettingDeclaration& key) = 0;

private:
    // Tells the outcome of a write or reset of `key`: the change, or the store's refusal.
    void settled(const PluginSettingDeclaration& key, const platform::Status& stored);
};

// A two-way binding of one setting for QML: `value` is the input property, `requestValue`
// the request that writes it. Every binding of the same setting notifies on each write, and on
// each write the store refused, so that a control goes back to the stored value.
// Holds the settings object strongly while it lives.
class SettingBinding : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value NOTIFY valueChanged)

public:
    SettingBinding(std::shared_ptr<PluginSettings> settings, QString name, std::function<QVariant()> read,
                   std::function<void(const QVariant&)> write, QObject* parent = nullptr);

    [[nodiscard]] QVariant value() const { return m_read(); }
    Q_INVOKABLE void requestValue(const QVariant& value) { m_write(value); }

Q_SIGNALS:
    void valueChanged();

private:
    std::shared_ptr<PluginSettings> m_settings;
    QString m_name;
    std::function<QVariant()> m_read;
    std::function<void(const QVariant&)> m_write;
};

namespace settings_detail {
template <typename T>
QVariant toVariant(const T& value) {
    if constexpr (std::is_same_v<T, std::string>) return QString::fromStdString(value);
    else return QVariant::fromValue(value);
}
template <typename T>
std::optional<T> fromVariant(const QVariant& variant) {
    if constexpr (std::is_same_v<T, std::string>) {
        if (!variant.canConvert<QString>()) return std::nullopt;
        return variant.toString().toStdString();
    } else {
        if (!variant.canConvert<T>()) return std::nullopt;
        return variant.value<T>();
    }
}
}  // namespace settings_detail

// A binding that keeps its own copy of the key. A written value that does not convert to T
// is dropped.
template <typename T>
[[nodiscard]] std::unique_ptr<SettingBinding> binding(const std::shared_ptr<PluginSettings>& settings,
                                                      const PluginSettingKey<T>& key) {
    auto ownKey = std::make_shared<const PluginSettingKey<T>>(key);
    return std::make_unique<SettingBinding>(
        settings, QString::fromStdString(key.name()),
        [settings, ownKey] { return settings_detail::toVariant<T>(settings->get(*ownKey)); },
        [settings, ownKey](const QVariant& value) {
            if (auto typed = settings_detail::fromVariant<T>(value)) settings->set(*ownKey, std::move(*typed));
        });
}

}  // namespace sorvi::pluginkit
