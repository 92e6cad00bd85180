#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/JsonFwd.h"
#include "platform/Result.h"

namespace sorvi::platform {

// One stored setting: a Boolean, a 64-bit integer, a double, a text, bytes, a date, a list or
// a dictionary (keys in byte order). Every value keeps its type: an integer never reads back
// as a double, bytes never as text.
class SettingValue {
public:
    enum class Type { Bool, Int, Double, String, Bytes, Date, Array, Dictionary };

    using Bytes = std::vector<std::uint8_t>;
    using Date = std::chrono::system_clock::time_point;  // nanosecond precision, kept exactly
    using Array = std::vector<SettingValue>;
    using Dictionary = std::map<std::string, SettingValue, std::less<>>;
    using Variant = std::variant<bool, std::int64_t, double, std::string, Bytes, Date, Array, Dictionary>;

    SettingValue() : m_value(false) {}
    SettingValue(bool value) : m_value(value) {}  // NOLINT: implicit, like the value itself
    template <std::integral I>
        requires(!std::same_as<I, bool> && (std::is_signed_v<I> || sizeof(I) < sizeof(std::int64_t)))
    SettingValue(I value) : m_value(static_cast<std::int64_t>(value)) {}  // NOLINT
    SettingValue(double value) : m_value(value) {}  // NOLINT
    SettingValue(float value) : m_value(static_cast<double>(value)) {}  // NOLINT
    SettingValue(std::string value) : m_value(std::move(value)) {}  // NOLINT
    SettingValue(std::string_view value) : m_value(std::string(value)) {}  // NOLINT
    SettingValue(const char* value) : m_value(std::string(value)) {}  // NOLINT: text, never bool
    SettingValue(Bytes value) : m_value(std::move(value)) {}  // NOLINT
    SettingValue(Date value) : m_value(value) {}  // NOLINT
    SettingValue(Array value) : m_value(std::move(value)) {}  // NOLINT
    SettingValue(Dictionary value) : m_value(std::move(value)) {}  // NOLINT

    [[nodiscard]] Type type() const noexcept { return static_cast<Type>(m_value.index()); }
    [[nodiscard]] const Variant& variant() const noexcept { return m_value; }

    // The value when it has exactly type T, else nullptr.
    template <typename T>
    [[nodiscard]] const T* get() const noexcept {
        return std::get_if<T>(&m_value);
    }

    friend bool operator==(const SettingValue& a, const SettingValue& b) { return a.m_value == b.m_value; }

private:
    Variant m_value;
};

// A setting key must be non-empty valid UTF-8; a value must hold only finite doubles and valid
// UTF-8 texts and dictionary keys (so that every store can keep it). Both stores check this.
[[nodiscard]] Status validateSettingKey(std::string_view key);
[[nodiscard]] Status validateSettingValue(const SettingValue& value);
// Every key and value of a whole store.
[[nodiscard]] Status validateSettings(const SettingValue::Dictionary& values);

// The typed-JSON form of one value: an object with exactly one member named after the type:
//   {"bool": true}  {"int": -5}  {"double": 2.5}  {"string": "text"}
//   {"bytes": "<base64, standard alphabet, padded>"}
//   {"date": <integer nanoseconds since 1970-01-01T00:00:00Z>}
//   {"array": [<typed value>, …]}  {"dictionary": {"name": <typed value>, …}}
// Decoding is strict: anything else is an error naming the problem.
[[nodiscard]] Result<json::Json> encodeSettingValue(const SettingValue& value);
[[nodiscard]] Result<SettingValue> decodeSettingValue(const json::Json& tagged);

// A key-value store of settings, standing in for the system's user defaults. Implementations
// are safe to use from several threads at once.
class SettingsStore {
public:
    SettingsStore() = default;
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;
    virtual ~SettingsStore() = default;

    // The stored value, or std::nullopt when the key is not stored (or the store cannot be read).
    [[nodiscard]] virtual std::optional<SettingValue> value(std::string_view key) const = 0;
    // Stores `value` under `key`, replacing an earlier value; refuses an invalid key or value.
    // The default implementation is one update().
    [[nodiscard]] virtual Status setValue(std::string_view key, SettingValue value);
    // Removes the key; removing a key that is not stored succeeds. One update() by default.
    [[nodiscard]] virtual Status remove(std::string_view key);
    // All stored keys, in byte order.
    [[nodiscard]] virtual std::vector<std::string> keys() const = 0;
    // A copy of every stored value.
    [[nodiscard]] virtual SettingValue::Dictionary values() const = 0;
    // Reads all values, lets `change` edit them, and stores the result as one step: no other
    // writer (thread or process) comes in between. Used for migrations and for removing a group
    // of keys. Nothing is stored when the result is invalid.
    [[nodiscard]] virtual Status update(const std::function<void(SettingValue::Dictionary&)>& change) = 0;

    // Typed reads. Numbers convert among themselves as user defaults do: a Boolean reads as 0/1,
    // a non-zero number as true, a double as its integer part (absent when out of range). Texts
    // and numbers never convert into each other. std::nullopt when missing or of another type.
    [[nodiscard]] std::optional<bool> boolValue(std::string_view key) const;
    [[nodiscard]] std::optional<std::int64_t> int64Value(std::string_view key) const;
    [[nodiscard]] std::optional<double> doubleValue(std::string_view key) const;
    [[nodiscard]] std::optional<std::string> stringValue(std::string_view key) const;
    [[nodiscard]] std::optional<SettingValue::Bytes> bytesValue(std::string_view key) const;
    [[nodiscard]] std::optional<SettingValue::Date> dateValue(std::string_view key) const;
    [[nodiscard]] std::optional<SettingValue::Array> arrayValue(std::string_view key) const;
    [[nodiscard]] std::optional<SettingValue::Dictionary> dictionaryValue(std::string_view key) const;
    // A list whose every element is a text; otherwise std::nullopt.
    [[nodiscard]] std::optional<std::vector<std::string>> stringArrayValue(std::string_view key) const;
};

// One named setting with its type and default:
//   const SettingKey<bool> lowSpaceAlerts{"lowSpaceAlertsEnabled", false};
//   bool on = lowSpaceAlerts.read(store);
// read() gives the default when the key is missing or holds another type. T is one of bool,
// std::int64_t, double, std::string, SettingValue::Bytes, SettingValue::Date,
// std::vector<std::string>, SettingValue::Array, SettingValue::Dictionary.
template <typename T>
struct SettingKey {
    std::string name;
    T defaultValue{};

    [[nodiscard]] T read(const SettingsStore& store) const {
        std::optional<T> stored;
        if constexpr (std::is_same_v<T, bool>) {
            stored = store.boolValue(name);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            stored = store.int64Value(name);
        } else if constexpr (std::is_same_v<T, double>) {
            stored = store.doubleValue(name);
        } else if constexpr (std::is_same_v<T, std::string>) {
            stored = store.stringValue(name);
        } else if constexpr (std::is_same_v<T, SettingValue::Bytes>) {
            stored = store.bytesValue(name);
        } else if constexpr (std::is_same_v<T, SettingValue::Date>) {
            stored = store.dateValue(name);
        } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
            stored = store.stringArrayValue(name);
        } else if constexpr (std::is_same_v<T, SettingValue::Array>) {
            stored = store.arrayValue(name);
        } else {
            static_assert(std::is_same_v<T, SettingValue::Dictionary>, "unsupported setting type");
            stored = store.dictionaryValue(name);
        }
        return stored ? std::move(*stored) : defaultValue;
    }

    [[nodiscard]] Status write(SettingsStore& store, const T& value) const {
        if constexpr (std::is_same_v<T, std::vector<std::string>>) {
            SettingValue::Array array(value.begin(), value.end());
            return store.setValue(name, SettingValue(std::move(array)));
        } else {
            return store.setValue(name, SettingValue(value));
        }
    }

    [[nodiscard]] Status reset(SettingsStore& store) const { return store.remove(name); }
};

// Keeps every setting in one typed-JSON file, pretty-printed with keys in byte order:
//   {
//     "format": "sorvi-settings",
//     "values": { "<key>": <typed value as encodeSettingValue writes it>, … },
//     "version": 1
//   }
// Every change is a read-modify-write under an exclusive lock on "<path>.lock" and replaces the
// file atomically (mode 0600), so several processes can share the file. Reads take no lock:
// they re-read the file whenever its identity (inode, size, times) changed and otherwise use
// the copy read last. A file that cannot be parsed is never overwritten: the next change sets
// it aside as "<path>.corrupt-<UTC time>" and starts from an empty store. A file of another
// version, a link, or one that cannot be opened is left alone and changes fail with its error.
// Missing folders above the file are created with mode 0700.
class FileSettingsStore final : public SettingsStore {
public:
    static constexpr std::size_t maxFileBytes = 16 * 1024 * 1024;

    explicit FileSettingsStore(std::string path);
    ~FileSettingsStore() override;

    // "<configHome>/Sorvi/settings.json"
    [[nodiscard]] static std::string defaultPath(const std::string& configHome);

    [[nodiscard]] const std::string& path() const noexcept { return m_path; }

    // Every value stored in the file, or why it cannot be read (an empty store when the file
    // does not exist yet). Side-effect free: a corrupt file is reported, not moved.
    [[nodiscard]] Result<SettingValue::Dictionary> load() const;

    [[nodiscard]] std::optional<SettingValue> value(std::string_view key) const override;
    [[nodiscard]] std::vector<std::string> keys() const override;
    [[nodiscard]] SettingValue::Dictionary values() const override;
    [[nodiscard]] Status update(const std::function<void(SettingValue::Dictionary&)>& change) override;

private:
    struct Cache;
    [[nodiscard]] Result<SettingValue::Dictionary> loadCurrent() const;

    std::string m_path;
    mutable std::mutex m_mutex;
    std::unique_ptr<Cache> m_cache;
};

}  // namespace sorvi::platform
