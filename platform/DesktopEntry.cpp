#include "platform/DesktopEntry.h"

#include <cerrno>

#include <glib.h>

namespace sorvi::platform {

struct DesktopEntry::KeyFile {
    GKeyFile* file = g_key_file_new();
    KeyFile() = default;
    KeyFile(const KeyFile&) = delete;
    KeyFile& operator=(const KeyFile&) = delete;
    ~KeyFile() { g_key_file_free(file); }
};

namespace {

// GLib hands out strings it allocated; this takes ownership of one.
std::optional<std::string> takeGString(gchar* value) {
    if (value == nullptr) return std::nullopt;
    std::string out(value);
    g_free(value);
    return out;
}

}  // namespace

DesktopEntry::DesktopEntry(std::unique_ptr<KeyFile> keyFile) : m_keyFile(std::move(keyFile)) {}
DesktopEntry::DesktopEntry(DesktopEntry&&) noexcept = default;
DesktopEntry& DesktopEntry::operator=(DesktopEntry&&) noexcept = default;
DesktopEntry::~DesktopEntry() = default;

Result<DesktopEntry> DesktopEntry::parse(std::string_view text) {
    auto keyFile = std::make_unique<KeyFile>();
    GError* error = nullptr;
    const int flags = G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS;
    if (!g_key_file_load_from_data(keyFile->file, text.data(), text.size(), static_cast<GKeyFileFlags>(flags),
                                   &error)) {
        std::string message = error != nullptr ? error->message : "not a key file";
        g_clear_error(&error);
        return Error{EINVAL, "parse", {}, std::move(message)};
    }
    const std::string main(kMainGroup);
    if (!g_key_file_has_group(keyFile->file, main.c_str())) {
        return Error{EINVAL, "parse", {}, "no [Desktop Entry] group"};
    }
    return DesktopEntry(std::move(keyFile));
}

Result<DesktopEntry> DesktopEntry::readFile(const std::string& path, FinalLink finalLink) {
    auto text = readFileLimited(path, kMaxBytes, finalLink);
    if (!text) return text.error();
    auto entry = parse(*text);
    if (!entry) {
        Error error = entry.error();
        error.path = path;
        return error;
    }
    return entry;
}

bool DesktopEntry::hasGroup(std::string_view group) const {
    return g_key_file_has_group(m_keyFile->file, std::string(group).c_str()) != FALSE;
}

bool DesktopEntry::hasKey(std::string_view key, std::string_view group) const {
    return g_key_file_has_key(m_keyFile->file, std::string(group).c_str(), std::string(key).c_str(), nullptr) != FALSE;
}

std::optional<std::string> DesktopEntry::string(std::string_view key, std::string_view group) const {
    return takeGString(
        g_key_file_get_string(m_keyFile->file, std::string(group).c_str(), std::string(key).c_str(), nullptr));
}

std::optional<std::string> DesktopEntry::localeString(std::string_view key, std::string_view locale,
                                                      std::string_view group) const {
    const std::string localeText(locale);
    return takeGString(g_key_file_get_locale_string(m_keyFile->file, std::string(group).c_str(),
                                                    std::string(key).c_str(),
                                                    localeText.empty() ? nullptr : localeText.c_str(), nullptr));
}

std::optional<bool> DesktopEntry::boolean(std::string_view key, std::string_view group) const {
    GError* error = nullptr;
    const gboolean value =
        g_key_file_get_boolean(m_keyFile->file, std::string(group).c_str(), std::string(key).c_str(), &error);
    if (error != nullptr) {
        g_clear_error(&error);
        return std::nullopt;
    }
    return value != FALSE;
}

std::optional<std::vector<std::string>> DesktopEntry::execArguments() const {
    const auto exec = string("Exec");
    if (!exec) return std::nullopt;
    return splitDesktopExec(*exec);
}

void DesktopEntry::setBoolean(std::string_view key, bool value, std::string_view group) {
    g_key_file_set_boolean(m_keyFile->file, std::string(group).c_str(), std::string(key).c_str(),
                           value ? TRUE : FALSE);
}

void DesktopEntry::removeKey(std::string_view key, std::string_view group) {
    (void)g_key_file_remove_key(m_keyFile->file, std::string(group).c_str(), std::string(key).c_str(), nullptr);
}

std::string DesktopEntry::text() const {
    gsize length = 0;
    gchar* data = g_key_file_to_data(m_keyFile->file, &length, nullptr);
    if (data == nullptr) return {};
    std::string out(data, length);
    g_free(data);
    return out;
}

std::optional<std::vector<std::string>> splitDesktopExec(std::string_view exec) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    bool wasQuoted = false;
    const auto finish = [&] {
        // A field code standing alone is replaced by nothing at launch: it is no argument here.
        const bool fieldCode = !wasQuoted && current.size() == 2 && current[0] == '%' && current[1] != '%';
        if (!fieldCode) {
            std::string unescaped;
            for (std::size_t i = 0; i < current.size(); ++i) {
                if (current[i] == '%' && i + 1 < current.size() && current[i + 1] == '%') ++i;
                unescaped.push_back(current[i]);
            }
            arguments.push_back(std::move(unescaped));
        }
        current.clear();
        inArgument = false;
        wasQuoted = false;
    };
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size() &&
                (exec[i + 1] == '"' || exec[i + 1] == '`' || exec[i + 1] == '$' || exec[i + 1] == '\\')) {
                current.push_back(exec[++i]);
            } else if (c == '"') {
                quoted = false;
            } else {
                current.push_back(c);
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inArgument) finish();
            continue;
        }
        inArgument = true;
        if (c == '"') {
            quoted = true;
            wasQuoted = true;
        } else {
            current.push_back(c);
        }
    }
    if (quoted) return std::nullopt;
    if (inArgument) finish();
    if (arguments.empty() || arguments.front().empty()) return std::nullopt;
    return arguments;
}

}  // namespace sorvi::platform
