#include "core/app-previews/FlatpakUninstaller.h"

#include <cerrno>
#include <utility>

#include "platform/CommandRunner.h"
#include "platform/LinuxApplications.h"
#include "platform/Paths.h"

namespace sorvi::apppreviews {

namespace {

constexpr std::size_t kFlatpakMessageBytes = 512;

}  // namespace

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
    if (!platform::isFlatpakApplicationId(id)) {
        return platform::Error{EINVAL, "flatpak uninstall", std::string(id), "not a Flatpak application id"};
    }
    if (!m_command.runner) return platform::Error{ENOENT, "flatpak uninstall", std::string(id), "flatpak is not installed"};
    platform::CommandRequest request;
    request.program = m_command.program;
    request.arguments = {"uninstall", "--user", "--noninteractive", std::string(id)};
    request.timeout = m_command.timeout;
    request.maxOutputBytes = 64u * 1024u;
    auto outcome = m_command.runner->run(request);
    if (!outcome) {
        platform::Error error = outcome.error();
        if (error.code == ENOENT) error.message = "flatpak is not installed";
        return error;
    }
    if (outcome->succeeded()) return {};
    std::string message = outcome->standardError.substr(0, kFlatpakMessageBytes);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    if (outcome->ending == platform::CommandEnding::TimedOut) message = "flatpak did not finish in time";
    if (message.empty()) message = "flatpak exited with status " + std::to_string(outcome->exitCode);
    return platform::Error{0, "flatpak uninstall", std::string(id), std::move(message)};
}

}  // namespace sorvi::apppreviews
