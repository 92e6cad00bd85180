#pragma once

#include <QFuture>

#include <optional>
#include <string>
#include <vector>

namespace sorvi::pluginhost {

// The system's open and save panels, which the application shows (the host has no windows).
// Each call shows one new panel; a dismissed panel answers an empty list or nothing. Called on
// the main thread; the answer may come later.
class FilePanels {
public:
    struct OpenFiles {
        std::vector<std::string> types;  // content types; empty: any file
        bool allowsMultiple = false;
        // The folder to start in when it answers in time; none: the panels' own choice.
        std::optional<std::string> startingAt;
    };
    struct OpenFolder {
        std::string buttonTitle;  // already in the interface language
        std::string message;      // already in the interface language; may be empty
        std::optional<std::string> startingAt;
    };
    struct Save {
        std::string suggestedName;
        std::vector<std::string> types;
    };

    virtual ~FilePanels() = default;
    [[nodiscard]] virtual QFuture<std::vector<std::string>> chooseFiles(OpenFiles request) = 0;
    [[nodiscard]] virtual QFuture<std::optional<std::string>> chooseFolder(OpenFolder request) = 0;
    [[nodiscard]] virtual QFuture<std::optional<std::string>> chooseSaveLocation(Save request) = 0;
};

}  // namespace sorvi::pluginhost
