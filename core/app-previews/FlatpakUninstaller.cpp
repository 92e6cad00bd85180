/*
 * Maps paths in a per-user Flatpak installation to application ids and removes applications
 * through the flatpak command. applicationId yields the id that uninstall takes; uninstall checks
 * it again, runs the command through the shared runner and turns each way of failing into an error
 * with a code and a one-line message. The code comes from Flatpak's own wording first, and from
 * the state of the installation folder only when the wording is not recognised.
 */
#include "core/app-previews/FlatpakUninstaller.h"

#include <cerrno>
#include <utility>

#include "platform/CommandRunner.h"
#include "platform/LinuxApplications.h"
#include "platform/Paths.h"
#include "platform/TextFields.h"
#include "platform/TreeWalker.h"

namespace sorvi::apppreviews {

namespace {

constexpr std::size_t kFlatpakMessageBytes = 512;

// Flatpak's message on one line, at most kFlatpakMessageBytes, never cut inside a character.
std::string flatpakMessage(std::string_view text) {
    // Steps back while the first byte to be cut off continues a character. If a three-byte
    // character starts at byte 511, end goes from 512 to 511 and the whole character is left out.
    if (text.size() > kFlatpakMessageBytes) {
        std::size_t end = kFlatpakMessageBytes;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) --end;
        text = text.substr(0, end);
    }
    // Every run of white space (line breaks and the indentation after them too) becomes one space.
    std::string message;
    for (const char c : text) {
        if (c == '\n' || c == '\r' || c == '\t' || c == ' ') {
            // A space is added only after other text, which also drops leading white space.
            if (!message.empty() && message.back() != ' ') message.push_back(' ');
        } else {
            message.push_back(c);
        }
    }
    while (!message.empty() && message.back() == ' ') message.pop_back();
    return message;
}

// The failures Flatpak reports in words of its own (English, as it writes them without a
// translation); a translated message is told apart by the installation's state alone.
int flatpakFailureCode(std::string_view message) {
    using platform::containsIgnoringAsciiCase;
    // Tested first, so a message that also contains one of the later phrases still counts as not
    // installed.
    if (containsIgnoringAsciiCase(message, "not installed") || containsIgnoringAsciiCase(message, "no installed refs")) {
        return ESRCH;
    }
    for (const std::string_view denied : {"permission denied", "not allowed", "not authorized", "accessdenied",
                                          "operation not permitted", "read-only file system"}) {
        if (containsIgnoringAsciiCase(message, denied)) return EACCES;
    }
    if (containsIgnoringAsciiCase(message, " is running") || containsIgnoringAsciiCase(message, "currently running")) {
        return EBUSY;
    }
    // Zero means the wording was not recognised; uninstall then looks at the installation.
    return 0;
}

}  // namespace

// The folder is standardised once here, because the methods compare it with standardised paths. If
// it ends up empty, no path counts as being inside.
FlatpakUninstaller::FlatpakUninstaller(std::string installation, Command command)
    : m_installation(platform::standardizePath(installation)), m_command(std::move(command)) {}

FlatpakUninstaller FlatpakUninstaller::forUser(std::string_view dataHome) {
    Command command;
    command.runner = std::make_shared<platform::LinuxCommandRunner>();
    return FlatpakUninstaller(platform::standardizePath(dataHome) + "/flatpak", std::move(command));
}

bool FlatpakUninstaller::isWithinInstallation(std::string_view path) const {
    const std::string standardized = platform::standardizePath(path);
    return !m_installation.empty() && !standardized.empty() && platform::isWithin(standardized, m_installation);
}

std::optional<std::string> FlatpakUninstaller::applicationId(std::string_view path) const {
    const std::string standardized = platform::standardizePath(path);
    if (m_installation.empty() || standardized.empty()) return std::nullopt;
    // Only direct children of the app folder name an application:
    // <installation>/app/org.example.App gives an id, a folder below it does not.
    if (platform::parentPath(standardized) != m_installation + "/app") return std::nullopt;
    std::string id = platform::lastComponent(standardized);
    if (!platform::isFlatpakApplicationId(id)) return std::nullopt;
    return id;
}

bool FlatpakUninstaller::isAvailable() const {
    if (!m_command.runner) return false;
    const auto program = platform::resolveProgram(m_command.program, platform::trustedProgramFolders());
    return program.ok() && platform::isExecutableFile(program.value());
}

platform::Status FlatpakUninstaller::uninstall(std::string_view id) const {
    // Only text that passes the id test becomes a command argument.
    if (!platform::isFlatpakApplicationId(id)) {
        return platform::Error{EINVAL, "flatpak uninstall", std::string(id), "not a Flatpak application id"};
    }
    if (!m_command.runner) return platform::Error{ENOENT, "flatpak uninstall", std::string(id), "flatpak is not installed"};
    platform::CommandRequest request;
    request.program = m_command.program;
    // --user limits the removal to the user's own installation, and --noninteractive keeps the
    // command from waiting for an answer.
    request.arguments = {"uninstall", "--user", "--noninteractive", std::string(id)};
    request.timeout = m_command.timeout;
    request.maxOutputBytes = 64u * 1024u;
    auto outcome = m_command.runner->run(request);
    // This branch covers a command that gave no outcome at all; a command that ran and failed is
    // handled further down.
    if (!outcome) {
        platform::Error error = outcome.error();
        if (error.code == ENOENT) error.message = "flatpak is not installed";
        return error;
    }
    if (outcome->succeeded()) return {};
    // Reported before the message is read, so a timeout keeps its own code whatever was printed.
    if (outcome->ending == platform::CommandEnding::TimedOut) {
        return platform::Error{ETIMEDOUT, "flatpak uninstall", std::string(id), "flatpak did not finish in time"};
    }
    std::string message = flatpakMessage(outcome->standardError);
    // A translated message gives 0 here. If the application's folder is missing too, the code
    // becomes ESRCH; if it is still there, the code stays 0 and the message alone explains the
    // failure.
    int code = flatpakFailureCode(message);
    // The application's folder gone: whatever Flatpak said, it is not installed (any more).
    if (code == 0 && !m_installation.empty() && !platform::lstatPath(m_installation + "/app/" + std::string(id))) {
        code = ESRCH;
    }
    // Filled in last, so that the fallback text plays no part in choosing the code.
    if (message.empty()) message = "flatpak exited with status " + std::to_string(outcome->exitCode);
    return platform::Error{code, "flatpak uninstall", std::string(id), std::move(message)};
}

}  // namespace sorvi::apppreviews
