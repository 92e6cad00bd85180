/*
 * Keeps settings as typed values in one JSON file, each value written as an object whose single
 * member names its type, so that an integer, a double and a date come back as what they were. The
 * typed getters of SettingsStore rest on value(), which in FileSettingsStore rereads the file only
 * when its identity on disk differs from the cached one. setValue() and remove() rest on update(),
 * which takes the mutex and then a lock file, reads the file afresh, applies the change, validates
 * the result and writes the whole document back. A file that does not decode is set aside first,
 * while one of an unsupported version is left as it is and the update fails.
 */
#include "platform/Settings.h"

#include <cerrno>
#include <cmath>
#include <limits>
#include <sys/stat.h>

#include <fmt/format.h>

#include "platform/AtomicFile.h"
#include "platform/Json.h"
#include "platform/Paths.h"

namespace sorvi::platform {

using json::Json;

namespace {

constexpr std::string_view s_formatName = "sorvi-settings";
// Any other version number, lower or higher, makes decodeDocument() fail with ENOTSUP, which
// loadSettingsFile() keeps apart from a broken file.
constexpr std::int64_t s_formatVersion = 1;

// The position of a character is the six-bit value it stands for. sextet() in decodeBase64() is
// the inverse, so the two must change together or stored bytes no longer read back.
constexpr char s_base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes make a 24-bit group that is cut into four six-bit indexes, highest first: 4D 61 6E
// gives 19, 22, 5, 46, which is "TWFu". Empty input gives empty text.
std::string encodeBase64(const SettingValue::Bytes& bytes) {
    std::string text;
    // Rounds up to whole groups, as padding fills the last one: 4 bytes need (4 + 2) / 3 * 4 = 8
    // characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) text += s_base64Alphabet[(group >> shift) & 0x3F];
    }
    const std::size_t rest = bytes.size() - i;
    // One or two bytes are left over. The missing ones count as zero bits, and '=' stands where a
    // character would carry nothing: the single byte 4D becomes "TQ==", the pair 4D 61 becomes
    // "TWE=".
    if (rest > 0) {
        std::uint32_t group = bytes[i] << 16;
        if (rest == 2) group |= bytes[i + 1] << 8;
        text += s_base64Alphabet[(group >> 18) & 0x3F];
        text += s_base64Alphabet[(group >> 12) & 0x3F];
        text += rest == 2 ? s_base64Alphabet[(group >> 6) & 0x3F] : '=';
        text += '=';
    }
    return text;
}

// Strict: padded, standard alphabet, no whitespace, unused bits zero (one spelling per value).
std::optional<SettingValue::Bytes> decodeBase64(std::string_view text) {
    // Empty text passes this check and decodes to no bytes, which matches what encodeBase64()
    // writes for an empty value.
    if (text.size() % 4 != 0) return std::nullopt;
    const auto sextet = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    SettingValue::Bytes bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding is recognised in the last group alone. Anywhere else '=' reaches sextet(), which
        // gives -1, so "TQ==TQ==" is refused, as is "T===", whose second character is no sextet.
        const std::size_t padding = last ? (text[i + 3] == '=' ? (text[i + 2] == '=' ? 2 : 1) : 0) : 0;
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            int value = 0;
            // Padded places add six zero bits each, so the group is 24 bits wide in every case and
            // the shifts below need no special form.
            if (k >= 4 - padding) {
                value = 0;
            } else {
                value = sextet(text[i + k]);
                if (value < 0) return std::nullopt;
            }
            group = (group << 6) | static_cast<std::uint32_t>(value);
        }
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(group));
        // Refuses set bits that belong to no decoded byte. "TQ==" gives group 4D0000 and passes;
        // "TR==" gives 4D1000, whose low 16 bits are not zero, although its first byte would be
        // the same 4D.
        if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0)) return std::nullopt;
    }
    return bytes;
}

Error invalidValue(std::string message, std::string where = {}) {
    return Error{EINVAL, "store setting", std::move(where), std::move(message)};
}

// Carries no path, as the decoders see only text or JSON; loadSettingsFile() fills in the path
// afterwards.
Error decodeError(std::string message) { return Error::make("read settings", std::move(message)); }

// The numeric view shared by boolValue(), int64Value() and doubleValue(): a bool counts as 1 or 0,
// and text, bytes, dates and containers give nothing. An integer beyond 2^53 in magnitude may be
// rounded here.
std::optional<double> asNumber(const SettingValue& value) {
    if (const bool* flag = value.get<bool>()) return *flag ? 1.0 : 0.0;
    if (const std::int64_t* integer = value.get<std::int64_t>()) return static_cast<double>(*integer);
    if (const double* number = value.get<double>()) return *number;
    return std::nullopt;
}

// Checks the format name, then the version, and only then looks at the values, so a document of
// another version is reported as unsupported whatever its values look like. Other top-level
// members are not read, and so are gone after the next write.
Result<SettingValue::Dictionary> decodeDocument(const std::string& text) {
    Result<Json> parsed = json::parseStrict(text);
    if (!parsed) return parsed.error();
    const Json& document = *parsed;
    Result<std::string> format = json::readString(document, "format");
    if (!format) return format.error();
    if (*format != s_formatName) return decodeError(fmt::format("not a settings file (format \"{}\")", *format));
    Result<std::int64_t> version = json::readInt64(document, "version");
    if (!version) return version.error();
    if (*version != s_formatVersion) {
        return Error{ENOTSUP, "read settings", {}, fmt::format("unsupported settings version {}", *version)};
    }
    Result<const Json*> values = json::readObject(document, "values");
    if (!values) return values.error();
    SettingValue::Dictionary dictionary;
    for (const auto& [key, tagged] : (*values)->items()) {
        Result<SettingValue> value = decodeSettingValue(tagged);
        // One bad value fails the whole document. Skipping it instead would let the next update()
        // write the file back without it. The key is put into the message so the culprit can be
        // found.
        if (!value) {
            Error error = value.error();
            error.message = fmt::format("setting \"{}\": {}", key, error.message);
            return error;
        }
        dictionary.emplace(key, std::move(value).value());
    }
    return dictionary;
}

// The counterpart of decodeDocument(). The first value that cannot be encoded ends the work with
// its error, so no partial document is returned.
Result<std::string> encodeDocument(const SettingValue::Dictionary& values) {
    Json encodedValues = Json::object();
    for (const auto& [key, value] : values) {
        Result<Json> encoded = encodeSettingValue(value);
        if (!encoded) return encoded.error();
        encodedValues[key] = std::move(encoded).value();
    }
    Json document = {{"format", s_formatName}, {"version", s_formatVersion}, {"values", std::move(encodedValues)}};
    return json::writePretty(document);
}

// Creates the missing folders above `folder` with mode 0700, following existing links (a
// home folder reached through a link is common); `folder` itself ends up a folder or fails.
Status makeFolders(const std::string& folder) {
    // stat() follows links, so a link to a folder counts as a folder here.
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return {};
        return Error{ENOTDIR, "create folder", folder, "is not a folder"};
    }
    if (errno != ENOENT) return Error::fromErrno(errno, "stat", folder);
    // Parents come first, as mkdir() makes one level only. With just /h existing, /h/a/b recurses
    // to /h/a and then /h, returns, and makes /h/a before /h/a/b. The root ends the recursion.
    if (folder != "/") {
        if (Status parent = makeFolders(parentPath(folder)); !parent) return parent;
    }
    // EEXIST is tolerated because another process may create the same folder between the stat()
    // above and this call.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return Error::fromErrno(errno, "mkdir", folder);
    return {};
}


// Tells update() which of three courses to take: go on with the values, set a broken file aside
// and start empty, or give up with the error and leave the file alone.
struct LoadedFile {
    Result<SettingValue::Dictionary> values;
    // The bytes were read but do not make a settings file of a version we know how to read
    // as broken (a newer version is not broken, only unreadable here).
    bool corrupt = false;
};

LoadedFile loadSettingsFile(const std::string& path) {
    Result<std::string> text = readFileLimited(path, FileSettingsStore::maxFileBytes);
    if (!text) {
        // No file yet means no settings, not a failure; the first update() then creates it.
        if (text.error().code == ENOENT) return {SettingValue::Dictionary{}, false};
        // A file that could not be read says nothing about its content, so it is not marked
        // corrupt and update() does not move it.
        return {text.error(), false};
    }
    Result<SettingValue::Dictionary> values = decodeDocument(*text);
    if (!values) {
        Error error = values.error();
        error.path = path;
        // True for any version other than s_formatVersion. Such a file must not count as corrupt,
        // or update() would set it aside and begin with empty settings.
        const bool newerVersion = error.code == ENOTSUP;
        return {std::move(error), !newerVersion};
    }
    return {std::move(values), false};
}

}  // namespace

Status validateSettingKey(std::string_view key) {
    if (key.empty()) return invalidValue("a setting key cannot be empty");
    if (!isValidUtf8(key)) return invalidValue("a setting key must be valid UTF-8");
    return {};
}

// Walks arrays and dictionaries to the bottom and stops at the first value that cannot be stored.
// Bytes need no check since they are written as base64, and bools, integers and dates are written
// as plain JSON values.
Status validateSettingValue(const SettingValue& value) {
    switch (value.type()) {
    case SettingValue::Type::Double:
        // JSON has no spelling for NaN or infinity, so such a value could not be read back.
        if (!std::isfinite(*value.get<double>())) return invalidValue("NaN or infinity cannot be stored");
        return {};
    case SettingValue::Type::String:
        if (!isValidUtf8(*value.get<std::string>())) return invalidValue("text must be valid UTF-8");
        return {};
    case SettingValue::Type::Array:
        for (const SettingValue& element : *value.get<SettingValue::Array>()) {
            if (Status status = validateSettingValue(element); !status) return status;
        }
        return {};
    case SettingValue::Type::Dictionary:
        for (const auto& [key, element] : *value.get<SettingValue::Dictionary>()) {
            // Only the UTF-8 rule applies to nested keys; an empty one is accepted here, unlike a
            // top-level key in validateSettingKey().
            if (!isValidUtf8(key)) return invalidValue("dictionary keys must be valid UTF-8");
            if (Status status = validateSettingValue(element); !status) return status;
        }
        return {};
    default: return {};
    }
}

Status validateSettings(const SettingValue::Dictionary& values) {
    for (const auto& [key, value] : values) {
        if (Status status = validateSettingKey(key); !status) return status;
        if (Status status = validateSettingValue(value); !status) return status;
    }
    return {};
}

// Key and value are checked before update() is entered, so a refused one takes no lock and touches
// no file. The value is moved into the dictionary, which relies on the change being applied once
// per update().
Status SettingsStore::setValue(std::string_view key, SettingValue value) {
    if (Status status = validateSettingKey(key); !status) return status;
    if (Status status = validateSettingValue(value); !status) return status;
    return update([&](SettingValue::Dictionary& values) { values.insert_or_assign(std::string(key), std::move(value)); });
}

// A key that is not there is no error, and the file is written again all the same.
Status SettingsStore::remove(std::string_view key) {
    return update([&](SettingValue::Dictionary& values) {
        if (const auto found = values.find(key); found != values.end()) values.erase(found);
    });
}

// The tag keeps types apart that plain JSON would blur: true, 1 and 1.0 become {"bool":true},
// {"int":1} and {"double":1.0}. Containers call this function for each element, so tags are nested
// at every level. decodeSettingValue() must know every tag written here.
Result<Json> encodeSettingValue(const SettingValue& value) {
    if (Status status = validateSettingValue(value); !status) return status.error();
    return std::visit(
        [](const auto& held) -> Result<Json> {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, bool>) {
                return Json{{"bool", held}};
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return Json{{"int", held}};
            } else if constexpr (std::is_same_v<T, double>) {
                return Json{{"double", held}};
            } else if constexpr (std::is_same_v<T, std::string>) {
                return Json{{"string", held}};
            } else if constexpr (std::is_same_v<T, SettingValue::Bytes>) {
                return Json{{"bytes", encodeBase64(held)}};
            } else if constexpr (std::is_same_v<T, SettingValue::Date>) {
                // A date is stored as whole nanoseconds since the clock's epoch: half a second
                // after it becomes 500000000.
                const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(held.time_since_epoch());
                return Json{{"date", static_cast<std::int64_t>(nanoseconds.count())}};
            } else if constexpr (std::is_same_v<T, SettingValue::Array>) {
                Json array = Json::array();
                for (const SettingValue& element : held) {
                    Result<Json> encoded = encodeSettingValue(element);
                    if (!encoded) return encoded.error();
                    array.push_back(std::move(encoded).value());
                }
                return Json{{"array", std::move(array)}};
            } else {
                Json object = Json::object();
                for (const auto& [key, element] : held) {
                    Result<Json> encoded = encodeSettingValue(element);
                    if (!encoded) return encoded.error();
                    object[key] = std::move(encoded).value();
                }
                return Json{{"dictionary", std::move(object)}};
            }
        },
        value.variant());
}

// Reads the single member's name as the type and converts what it holds, with no coercion between
// tags. Elements of arrays and dictionaries are tagged values themselves and are decoded by
// recursion; the first failure fails the whole value.
Result<SettingValue> decodeSettingValue(const Json& tagged) {
    if (!tagged.is_object() || tagged.size() != 1) {
        return decodeError("a stored value must be an object with exactly one type member");
    }
    const std::string& type = tagged.begin().key();
    const Json& held = tagged.begin().value();
    if (type == "bool") {
        Result<bool> flag = json::readBool(tagged, type);
        if (!flag) return flag.error();
        return SettingValue(*flag);
    }
    if (type == "int") {
        Result<std::int64_t> integer = json::readInt64(tagged, type);
        if (!integer) return integer.error();
        return SettingValue(*integer);
    }
    if (type == "double") {
        Result<double> number = json::readDouble(tagged, type);
        if (!number) return number.error();
        return SettingValue(*number);
    }
    if (type == "string") {
        Result<std::string> text = json::readString(tagged, type);
        if (!text) return text.error();
        return SettingValue(std::move(text).value());
    }
    if (type == "bytes") {
        Result<std::string> text = json::readString(tagged, type);
        if (!text) return text.error();
        std::optional<SettingValue::Bytes> bytes = decodeBase64(*text);
        if (!bytes) return decodeError("bytes are not valid base64");
        return SettingValue(std::move(*bytes));
    }
    if (type == "date") {
        Result<std::int64_t> nanoseconds = json::readInt64(tagged, type);
        if (!nanoseconds) return nanoseconds.error();
        // Where the clock's own tick is coarser than a nanosecond, the cast drops the remainder
        // toward zero.
        return SettingValue(SettingValue::Date(
            std::chrono::duration_cast<SettingValue::Date::duration>(std::chrono::nanoseconds(*nanoseconds))));
    }
    if (type == "array") {
        if (!held.is_array()) return decodeError("\"array\" must hold a JSON array");
        SettingValue::Array array;
        array.reserve(held.size());
        for (const Json& element : held) {
            Result<SettingValue> value = decodeSettingValue(element);
            if (!value) return value.error();
            array.push_back(std::move(value).value());
        }
        return SettingValue(std::move(array));
    }
    if (type == "dictionary") {
        if (!held.is_object()) return decodeError("\"dictionary\" must hold a JSON object");
        SettingValue::Dictionary dictionary;
        for (const auto& [key, element] : held.items()) {
            Result<SettingValue> value = decodeSettingValue(element);
            if (!value) return value.error();
            dictionary.emplace(key, std::move(value).value());
        }
        return SettingValue(std::move(dictionary));
    }
    // dump() quotes and escapes the name, so odd characters in the file cannot garble the message.
    return decodeError(fmt::format("unknown value type {}", Json(type).dump()));
}

// Any number but zero is true, so a stored 0.5 or -1 reads as true. Text such as "true" is not
// converted and gives nothing.
std::optional<bool> SettingsStore::boolValue(std::string_view key) const {
    const std::optional<SettingValue> stored = value(key);
    if (!stored) return std::nullopt;
    const std::optional<double> number = asNumber(*stored);
    if (!number) return std::nullopt;
    return *number != 0.0;
}

std::optional<std::int64_t> SettingsStore::int64Value(std::string_view key) const {
    const std::optional<SettingValue> stored = value(key);
    if (!stored) return std::nullopt;
    // Integers are returned directly, as the way through double would lose digits:
    // 9007199254740993 would come back as 9007199254740992.
    if (const std::int64_t* integer = stored->get<std::int64_t>()) return *integer;
    const std::optional<double> number = asNumber(*stored);
    if (!number) return std::nullopt;
    // Cuts toward zero: 2.9 becomes 2 and -2.9 becomes -2. The range test comes before the cast
    // because converting a double that does not fit is undefined behaviour.
    const double truncated = std::trunc(*number);
    // -2^63 is exact as a double; 2^63 is the first value out of range.
    if (truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(truncated);
}

std::optional<double> SettingsStore::doubleValue(std::string_view key) const {
    const std::optional<SettingValue> stored = value(key);
    if (!stored) return std::nullopt;
    return asNumber(*stored);
}

namespace {

// Hands out the stored value only when it is of type T itself. An absent key and a value of
// another type look the same to the caller.
template <typename T>
std::optional<T> exactly(std::optional<SettingValue> stored) {
    if (!stored) return std::nullopt;
    if (const T* held = stored->get<T>()) return *held;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> SettingsStore::stringValue(std::string_view key) const {
    return exactly<std::string>(value(key));
}

std::optional<SettingValue::Bytes> SettingsStore::bytesValue(std::string_view key) const {
    return exactly<SettingValue::Bytes>(value(key));
}

std::optional<SettingValue::Date> SettingsStore::dateValue(std::string_view key) const {
    return exactly<SettingValue::Date>(value(key));
}

std::optional<SettingValue::Array> SettingsStore::arrayValue(std::string_view key) const {
    return exactly<SettingValue::Array>(value(key));
}

std::optional<SettingValue::Dictionary> SettingsStore::dictionaryValue(std::string_view key) const {
    return exactly<SettingValue::Dictionary>(value(key));
}

// All or nothing: a single element that is not text makes the whole result empty-handed, while a
// stored empty array gives an empty list.
std::optional<std::vector<std::string>> SettingsStore::stringArrayValue(std::string_view key) const {
    const std::optional<SettingValue::Array> array = arrayValue(key);
    if (!array) return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(array->size());
    for (const SettingValue& element : *array) {
        const std::string* text = element.get<std::string>();
        if (text == nullptr) return std::nullopt;
        texts.push_back(*text);
    }
    return texts;
}

// What tells the settings file apart from an earlier version of it. Named, not anonymous: the
// store's cache holds one.
namespace settings_file {

// Size and modification time alone can stay equal across an edit. The inode tells a replaced file
// apart, and the change time moves even when a program sets the modification time back.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0, changedSeconds = 0, changedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{info.st_dev,         info.st_ino,          info.st_size,        info.st_mtim.tv_sec,
                        info.st_mtim.tv_nsec, info.st_ctim.tv_sec, info.st_ctim.tv_nsec};
}

}  // namespace settings_file

// The values may be used only while identity is set and equals that of the file on disk. Clearing
// identity is enough to invalidate them, so stale values may stay behind. Guarded by m_mutex.
struct FileSettingsStore::Cache {
    std::optional<settings_file::FileIdentity> identity;  // of the file the values were read from
    SettingValue::Dictionary values;
};

FileSettingsStore::FileSettingsStore(std::string path) : m_path(std::move(path)), m_cache(std::make_unique<Cache>()) {}

// Defined here, where Cache is a complete type, as destroying the pointer to it requires.
FileSettingsStore::~FileSettingsStore() = default;

std::string FileSettingsStore::defaultPath(const std::string& configHome) {
    return appendComponent(appendComponent(configHome, "Sorvi"), "settings.json");
}

// Reads the file each time, past the cache and without m_mutex, and keeps the error that value()
// and values() drop.
Result<SettingValue::Dictionary> FileSettingsStore::load() const { return loadSettingsFile(m_path).values; }

// Caller holds m_mutex.
Result<SettingValue::Dictionary> FileSettingsStore::loadCurrent() const {
    // Taken before the read on purpose: if the file is replaced in between, new values are kept
    // under the old identity, and the next call sees a difference and reads again. Taken
    // afterwards, old values could pass for the new file's.
    const std::optional<settings_file::FileIdentity> identity = settings_file::identityOf(m_path);
    // A missing file has no identity and so never matches, even against an empty cache.
    if (identity && m_cache->identity == identity) return m_cache->values;
    Result<SettingValue::Dictionary> values = load();
    if (values && identity) {
        m_cache->identity = identity;
        m_cache->values = *values;
    } else {
        // After a failed read, or when there was no file to identify, the next call must go to
        // disk again.
        m_cache->identity.reset();
    }
    return values;
}

// A missing key and an unreadable file both give nothing; load() tells them apart.
std::optional<SettingValue> FileSettingsStore::value(std::string_view key) const {
    std::lock_guard guard(m_mutex);
    Result<SettingValue::Dictionary> values = loadCurrent();
    if (!values) return std::nullopt;
    const auto found = values->find(key);
    if (found == values->end()) return std::nullopt;
    return found->second;
}

// Takes no lock itself, since values() locks m_mutex and returns a copy that the loop then walks.
std::vector<std::string> FileSettingsStore::keys() const {
    std::vector<std::string> names;
    for (const auto& [key, value] : values()) names.push_back(key);
    return names;
}

SettingValue::Dictionary FileSettingsStore::values() const {
    std::lock_guard guard(m_mutex);
    Result<SettingValue::Dictionary> values = loadCurrent();
    if (!values) return {};
    return std::move(values).value();
}

// The change runs with both m_mutex and the file lock held, so it should be short and must not
// call back into this store. The mutex orders threads sharing this object, the lock file orders
// processes.
Status FileSettingsStore::update(const std::function<void(SettingValue::Dictionary&)>& change) {
    std::lock_guard guard(m_mutex);
    const std::string folder = parentPath(m_path);
    if (folder.empty()) return Error{EINVAL, "store setting", m_path, "the settings path must be absolute"};
    // The folder must exist before the next step, because the lock file is created in it.
    if (Status status = makeFolders(folder); !status) return status;
    // The lock lies on a neighbouring file, as the settings file itself may be set aside or
    // rewritten while the lock is held.
    Result<FileLock> lock = FileLock::acquire(m_path + ".lock", FileLock::Wait::Block);
    if (!lock) return lock.error();

    // Under the lock the file on disk is the truth; the cache may be behind another process.
    m_cache->identity.reset();
    LoadedFile current = loadSettingsFile(m_path);
    SettingValue::Dictionary values;
    if (current.values) {
        values = std::move(current.values).value();
    } else if (current.corrupt) {
        // Never overwrite what cannot be read: keep it beside the new file.
        Result<std::string> setAsidePath = setAside(m_path, "corrupt");
        // If the broken file cannot be kept, the update stops before anything is written over it.
        // Otherwise the change starts from an empty dictionary.
        if (!setAsidePath) return setAsidePath.error();
    } else {
        return current.values.error();
    }

    change(values);
    // The change is free to put anything into the dictionary, so everything is checked again; on
    // failure no new file is written.
    if (Status status = validateSettings(values); !status) return status;
    Result<std::string> text = encodeDocument(values);
    if (!text) return text.error();
    if (Status status = writeFileAtomically(m_path, *text, 0600); !status) return status;
    // Remembers what was just written, so the next read needs no reload. On each earlier return
    // identity is still clear and the next read goes to disk.
    m_cache->identity = settings_file::identityOf(m_path);
    m_cache->values = std::move(values);
    return {};
}

}  // namespace sorvi::platform
