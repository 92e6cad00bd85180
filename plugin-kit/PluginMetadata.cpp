/*
 * Validates plugin identifiers, maps categories and changes to and from their text names, and
 * builds the shortcut and undeclared-change texts.
 */
#include "plugin-kit/PluginMetadata.h"

namespace sorvi::pluginkit {

namespace {
constexpr std::array<std::string_view, 5> kPluginCategoryNames{"clean", "analyze", "apps", "media", "developer"};
// Indexed by the enum value, so the order must match PluginChange: ReplacesFiles is 3 and gives
// "replacesFiles". The reverse lookup relies on the same order.
constexpr std::array<std::string_view, 7> kPluginChangeNames{
    "movesToTrash",  "deletesPermanently",          "writesNewFiles",           "replacesFiles",
    "modifiesSystemConfiguration", "runsSystemCommands", "movesPhotosToRecentlyDeleted"};
constexpr std::size_t kPluginIdMaxLength = 128;

// Compares explicit ASCII ranges, so the result doesn't depend on the locale, and the bytes of a
// non-ASCII UTF-8 letter are refused.
bool pluginIdByteAllowed(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}
}  // namespace

platform::Status validatePluginId(std::string_view raw) {
    if (raw.empty()) return platform::Error::make("validatePluginId", "The plugin identifier is empty.");
    // Counts bytes: 128 are accepted, 129 are not.
    if (raw.size() > kPluginIdMaxLength)
        return platform::Error::make("validatePluginId", "The plugin identifier is too long.", std::string(raw));
    // Two dots in a row are refused anywhere, so "a..b" fails although each of its bytes is
    // allowed, while "a.b" passes.
    if (raw == "." || raw == ".." || raw.find("..") != std::string_view::npos)
        return platform::Error::make("validatePluginId", "The plugin identifier contains \"..\".", std::string(raw));
    for (char c : raw) {
        if (!pluginIdByteAllowed(c))
            return platform::Error::make("validatePluginId",
                                         "The plugin identifier may hold only letters, digits, '.', '-' and '_'.",
                                         std::string(raw));
    }
    return {};
}

std::string_view rawValue(PluginCategory category) noexcept {
    return kPluginCategoryNames[static_cast<std::size_t>(category)];
}

// A linear search for an exact match; the index found is the enum value, so "apps" at index 2
// gives Apps.
std::optional<PluginCategory> pluginCategoryFromRaw(std::string_view raw) noexcept {
    for (std::size_t i = 0; i < kPluginCategoryNames.size(); ++i)
        if (kPluginCategoryNames[i] == raw) return static_cast<PluginCategory>(i);
    return std::nullopt;
}

std::string_view rawValue(PluginChange change) noexcept { return kPluginChangeNames[static_cast<std::size_t>(change)]; }

std::optional<PluginChange> pluginChangeFromRaw(std::string_view raw) noexcept {
    for (std::size_t i = 0; i < kPluginChangeNames.size(); ++i)
        if (kPluginChangeNames[i] == raw) return static_cast<PluginChange>(i);
    return std::nullopt;
}

// The key is appended as it stands, so "k" gives "Ctrl+k"; an empty key would leave just "Ctrl+".
QString PluginShortcut::keySequence() const { return QStringLiteral("Ctrl+") + QString::fromStdString(key); }

std::string UndeclaredChangeError::errorDescription() const {
    std::string text = "Plugin ";
    text += plugin.rawValue;
    text += " did not declare ";
    // Uses the same raw name as pluginChangeFromRaw, so the text shows the exact word for the
    // missing change.
    text += rawValue(change);
    text += " in its disclosure.";
    return text;
}

}  // namespace sorvi::pluginkit
