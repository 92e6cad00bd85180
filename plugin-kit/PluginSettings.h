#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin-kit/PluginMetadata.h"

namespace sorvi::pluginkit {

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

// One plugin's settings. Main thread only. Reading never fails (the default stands in for
// anything missing or of another type); writing never fails.
class PluginSettings : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    template <typename T>
    [[nodiscard]] T get(const PluginSettingKey<T>& key) {
        std::optional<std::any> stored = readAny(key);
        if (stored) {
            if (const T* value = std::any_cast<T>(&*stored)) return *value;
        }
        return key.defaultValue();
    }

    template <typename T>
    void set(const PluginSettingKey<T>& key, T value) {
        writeAny(key, std::any(std::move(value)));
        Q_EMIT valueChanged(QString::fromStdString(key.name()));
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
        removeValue(key);
        Q_EMIT valueChanged(QString::fromStdString(key.name()));
    }

Q_SIGNALS:
    // A value under this setting name was written or reset.
    void valueChanged(const QString& name);

protected:
    // The value stored under the declaration's name (after any migration the store does), as
    // stored; nothing when none is stored.
    [[nodiscard]] virtual std::optional<std::any> readAny(const PluginSettingDeclaration& key) = 0;
    virtual void writeAny(const PluginSettingDeclaration& key, std::any value) = 0;
    virtual void removeValue(const PluginSettingDeclaration& key) = 0;
};

// A two-way binding of one setting for QML: `value` is the input property, `requestValue`
// the request that writes it. Every binding of the same setting notifies on each write.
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
    std::weak_ptr<PluginSettings> weak = settings;
    return std::make_unique<SettingBinding>(
        settings, QString::fromStdString(key.name()),
        [settings, ownKey] { return settings_detail::toVariant<T>(settings->get(*ownKey)); },
        [settings, ownKey](const QVariant& value) {
            if (auto typed = settings_detail::fromVariant<T>(value)) settings->set(*ownKey, std::move(*typed));
        });
}

}  // namespace sorvi::pluginkit
