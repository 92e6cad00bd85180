#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sorvi::pluginkit {

// What reading a home's protection list gave: its patterns (the defaults when there is no
// list), or why it cannot be read and which file that is.
struct ProtectionListRead {
    std::vector<std::string> patterns;
    std::optional<std::string> error;           // set: unreadable, `patterns` empty
    std::optional<std::string> unreadableFile;  // the file in use, when one could be named
};

// The cleanup protection list of a home folder, kept by the host. Pages and the kit read and
// write it only through this service and link nothing that writes the file. Any thread; each
// call is one small file.
class PluginProtectionList {
public:
    virtual ~PluginProtectionList() = default;
    [[nodiscard]] virtual ProtectionListRead load(const std::string& home) const = 0;
    // Writes the list (atomically, with its header); the failure's text, or nothing.
    [[nodiscard]] virtual std::optional<std::string> save(const std::string& home,
                                                          const std::vector<std::string>& patterns) const = 0;
    [[nodiscard]] virtual std::vector<std::string> defaultPatterns() const = 0;
    // How each pattern reads on this computer, for the editor (the list keeps the patterns as
    // written): the places it protects in `home`, written "~/…"; none for a pattern that names
    // nothing here. By default every pattern reads as written.
    [[nodiscard]] virtual std::vector<std::vector<std::string>> shownPlaces(const std::string& home,
                                                                            const std::vector<std::string>& patterns) const {
        (void)home;
        std::vector<std::vector<std::string>> shown;
        for (const auto& pattern : patterns) shown.push_back({pattern});
        return shown;
    }
};

}  // namespace sorvi::pluginkit
