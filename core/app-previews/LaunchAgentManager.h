#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/app-previews/AppLifecycleComponent.h"
#include "core/app-previews/UninstallHomeLayout.h"
#include "platform/Result.h"

namespace sorvi::platform {
class CommandRunner;
}

namespace sorvi::apppreviews {

struct LaunchAgentIndexRecord;

// Why disabling or restoring an agent was refused or failed.
struct AppLaunchAgentError {
    enum class Kind {
        DestinationExists,      // restoring would overwrite `path`
        SystemDomainForbidden,  // not one of the user's own agents
        NotManagedArchive,      // not a file directly inside the archive folder
        InvalidLabel,           // the label cannot be handed to launchctl safely
        LinkedEntry,            // an entry to change in place is a link (its target is never written)
        FileSystem,             // creating a folder or moving the file failed (`fileError`)
    };

    Kind kind = Kind::FileSystem;
    std::string path;  // the destination, or the refused label
    std::optional<platform::Error> fileError;

    // The message in the interface language (English only for a file-system failure).
    [[nodiscard]] std::string errorDescription() const;

    friend bool operator==(const AppLaunchAgentError& a, const AppLaunchAgentError& b) {
        return a.kind == b.kind && a.path == b.path;
    }
};

using AppLaunchAgentResult = platform::Result<AppLoginItemState, AppLaunchAgentError>;

// What an agent file names: its label and, with a label, the program it starts.
struct LaunchAgentFileInfo {
    std::optional<std::string> label;
    std::optional<std::string> program;
    // The files an autostart entry names as the program it stands for besides: its "TryExec" and
    // "X-AppImage-Path", in that order, each when set.
    std::vector<std::string> namedPrograms;
    // An autostart entry switched off where it lies ("Hidden=true" or
    // "X-GNOME-Autostart-enabled=false"): a disabled agent that was never moved.
    bool disabledInPlace = false;

    friend bool operator==(const LaunchAgentFileInfo&, const LaunchAgentFileInfo&) = default;
};

// A property list's trimmed, non-empty "Label" and its "Program" (else the first of an
// all-string "ProgramArguments"); nothing for an unreadable file or one without a label.
[[nodiscard]] LaunchAgentFileInfo readLaunchAgentPlist(std::string_view path);
// An autostart entry (read through a link: a user's entry may be one): the label is the file
// name without ".desktop", the program the one its "Exec" line runs (platform::desktopExecProgram:
// past "env" and a shell's -c), and its "TryExec" and "X-AppImage-Path" the named programs.
[[nodiscard]] LaunchAgentFileInfo readAutostartEntry(std::string_view path);

// How launchctl is reached. Without a runner, or for any home other than `currentUserHome`,
// no command ever runs (the files still move).
struct LaunchctlSettings {
    std::shared_ptr<platform::CommandRunner> runner;
    std::string launchctlPath = "/bin/launchctl";
    std::optional<std::string> currentUserHome;
    unsigned userId = 0;
    std::chrono::milliseconds timeout{30'000};

    // The system runner, this process's real user id and the home of the environment.
    [[nodiscard]] static LaunchctlSettings system();
};

// Disables and restores the user's own launch agents by moving their files between the
// agents folder and an archive folder (flat, one file per disabled agent), unloading and
// loading them with launchctl where the platform has it. Every move is a no-replace rename
// through the safe file-system layer: an existing file is never overwritten. Holds no mutable
// state; calls block until launchctl has exited; two calls on one agent are not coordinated.
class AppLaunchAgentManager {
public:
    // Without an archive folder: the layout's archive of disabled agents.
    AppLaunchAgentManager(UninstallHomeLayout layout, std::optional<std::string> archiveDirectory,
                          LaunchctlSettings launchctl = {});

    [[nodiscard]] const std::string& home() const noexcept { return m_layout.home(); }
    [[nodiscard]] const std::string& archiveDirectory() const noexcept { return m_archiveDirectory; }
    [[nodiscard]] const std::string& userLaunchAgentsDirectory() const noexcept { return m_agentsDirectory; }
    [[nodiscard]] LaunchAgentFormat format() const noexcept { return m_layout.launchAgentFormat(); }

    // Moves the agent at `plistPath` (inside the user's agents folder) into the archive,
    // under its own name or, when that is taken, "<name>-<UUID><extension>", then unloads it
    // ("bootout", "gui/<uid>/<label>"). The label read from the file wins over `label`.
    // A link is moved as the link. An autostart entry that overrides a system entry of the same
    // name is kept where it is and marked "Hidden=true" (written atomically), since moving it
    // would bring the system entry back; its state names itself as the archive path.
    [[nodiscard]] AppLaunchAgentResult disable(std::string_view label, std::string_view plistPath) const;

    // Moves an archived agent (a regular file directly inside the archive folder) back into
    // the agents folder under its archived name, then loads it ("bootstrap", "gui/<uid>",
    // path). DestinationExists when that name is taken; the archived file stays. An autostart
    // entry disabled in place (its path lies in the agents folder) is restored by removing its
    // "Hidden" and "X-GNOME-Autostart-enabled=false" keys.
    [[nodiscard]] AppLaunchAgentResult restore(std::string_view label, std::string_view disabledArchivePath) const;

    // The agents of one folder (the agents folder, or the archive with `isDisabled`): entries
    // with the format's extension, hidden names skipped, a file without label skipped. An
    // autostart entry disabled in place is listed as disabled, with itself as archive path. A
    // record's search values are the label, then the program, then the named programs.
    [[nodiscard]] std::vector<LaunchAgentIndexRecord> indexRecords(std::string_view folder, bool isDisabled) const;

    // The label and program of an agent file in this manager's format.
    [[nodiscard]] LaunchAgentFileInfo readAgentFile(std::string_view path) const;

private:
    [[nodiscard]] bool runsLaunchctl() const;
    [[nodiscard]] bool overridesSystemEntry(std::string_view name) const;
    // Rewrites the autostart entry at `path` (directly in the agents folder) with `hide` set or
    // cleared, atomically, without following a link.
    [[nodiscard]] AppLaunchAgentResult switchInPlace(std::string_view label, const std::string& path, bool hide) const;
    void runLaunchctl(std::vector<std::string> arguments) const;

    UninstallHomeLayout m_layout;
    std::string m_archiveDirectory;
    std::string m_agentsDirectory;
    LaunchctlSettings m_launchctl;
};

}  // namespace sorvi::apppreviews
