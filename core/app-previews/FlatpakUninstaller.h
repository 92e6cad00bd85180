#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Result.h"

namespace sorvi::platform {
class CommandRunner;
}

namespace sorvi::apppreviews {

// Uninstalls the user's own Flatpak applications with Flatpak's command:
// "flatpak uninstall --user --noninteractive <id>", through the one command runner (an
// argument vector, never a shell, with a time limit). An application is named by its folder
// "<installation>/app/<id>"; the id is checked against Flatpak's id grammar before anything
// runs, so nothing a file name holds can become an option or another application.
//
// Immutable after construction; safe to share between threads (the runner is).
class FlatpakUninstaller {
public:
    struct Command {
        std::shared_ptr<platform::CommandRunner> runner;
        // A bare name is looked up only in the runner's trusted folders; tests give an absolute path.
        std::string program = "flatpak";
        std::chrono::milliseconds timeout{600'000};
    };

    // `installation` is the user's Flatpak installation ($XDG_DATA_HOME/flatpak).
    FlatpakUninstaller(std::string installation, Command command);

    // This user's installation and the system runner.
    [[nodiscard]] static FlatpakUninstaller forUser(std::string_view dataHome);

    [[nodiscard]] const std::string& installation() const noexcept { return m_installation; }
    // True for a path inside the installation (standardised), the installation itself included.
    [[nodiscard]] bool isWithinInstallation(std::string_view path) const;
    // The id of the application whose folder `path` is, exactly "<installation>/app/<id>" with
    // a valid id; nothing for anything else.
    [[nodiscard]] std::optional<std::string> applicationId(std::string_view path) const;
    // Whether the command can be started here (a runner and the program exist).
    [[nodiscard]] bool isAvailable() const;

    // Runs the uninstall of `id`. Fails without running anything for an id outside the grammar
    // (EINVAL) or without the command (ENOENT). When the command does not succeed, the error's
    // code tells the failures this class recognises apart: ETIMEDOUT it did not finish in time,
    // ESRCH the application is not installed (its folder is gone, or Flatpak says so), EACCES
    // Flatpak was not permitted to change the installation, EBUSY the application is running;
    // code 0 is any other failure. The message is Flatpak's own (its first 512 bytes, whole
    // characters, on one line) or, without one, what ended it.
    [[nodiscard]] platform::Status uninstall(std::string_view id) const;

private:
    std::string m_installation;
    Command m_command;
};

}  // namespace sorvi::apppreviews
