#include "core/cleanup/TrashItemMover.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "core/cleanup/CleanupProtectionListMatcher.h"
#include "core/cleanup/SandboxContainer.h"
#include "core/cleanup/TrashItemMoverApplications.h"
#include "platform/SafeFs.h"

namespace sorvi::cleanup {

namespace {

bool hasAppExtension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    const std::string extension = name.substr(dot + 1);
    return extension.size() == 3 && (extension[0] | 0x20) == 'a' && (extension[1] | 0x20) == 'p' &&
           (extension[2] | 0x20) == 'p';
}

// Present without following a final link: a dangling link still counts as there.
bool somethingAt(const std::string& path) { return platform::SafeFs::statPath(path).ok(); }

TrashItemMover::TrashOperation liveTrash() {
    auto options = platform::FreedesktopTrashOptions::forCurrentUser();
    if (!options) {
        const platform::Error error = options.error();
        return [error](const std::string&, const TrashItemLocation*) -> TrashOutcome {
            return RemovalError::fromPlatform(error);
        };
    }
    auto trash = std::make_shared<platform::FreedesktopTrash>(std::move(options.value()));
    return [trash](const std::string& path, const TrashItemLocation* located) -> TrashOutcome {
        auto moved = located != nullptr
                         ? trash->moveEntryToTrash(located->parentFd, located->name, located->stamp, path)
                         : trash->moveToTrash(path);
        if (!moved) return RemovalError::fromPlatform(moved.error());
        return {};
    };
}

TrashItemMover::Operation liveQuit() {
    auto table = std::make_shared<platform::LinuxProcessTable>();
    return [table](const std::string& path) -> TrashOutcome {
        // A process runs from a resolved executable path. Nothing can run from a symbolic link
        // (resolved paths hold none) or from a regular file without execute bits, so the
        // process table is read only for folders and executables.
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
        constexpr auto execute = std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                 std::filesystem::perms::others_exec;
        if (!error && (std::filesystem::is_symlink(status) ||
                       (std::filesystem::is_regular_file(status) &&
                        (status.permissions() & execute) == std::filesystem::perms::none))) {
            return {};
        }
        const platform::CurrentProcess self = platform::currentProcess();
        auto own = table->read(self.pid, platform::ProcessTable::Detail::Listing);
        const std::string ownBundle = own && own->executable ? *own->executable : std::string();
        ProcessTableApplications applications(*table, self, ownBundle);
        return quitRunningApplications(path, applications, QuitClock::real());
    };
}

}  // namespace

std::string finderDeleteScript(std::string_view path) {
    std::string escaped;
    for (const char c : path) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    std::string quoted;
    for (const char c : escaped) {
        if (c == '"') quoted += '\\';
        quoted += c;
    }
    return "tell application \"Finder\"\n    delete (POSIX file \"" + quoted + "\")\nend tell";
}

RemovalError finderScriptError(std::optional<std::int64_t> errorNumber, std::optional<std::string> errorMessage) {
    RemovalError error;
    error.domain = std::string(removal_domain::finderTrash);
    error.code = errorNumber.value_or(1);
    std::string_view message = errorMessage ? std::string_view(*errorMessage) : std::string_view();
    while (!message.empty() && std::string_view(" \t\r\n\v\f").find(message.front()) != std::string_view::npos) {
        message.remove_prefix(1);
    }
    while (!message.empty() && std::string_view(" \t\r\n\v\f").find(message.back()) != std::string_view::npos) {
        message.remove_suffix(1);
    }
    error.description = errorMessage ? std::string(message) : localizedDescription(TrashItemFailure::CouldNotMove);
    return error;
}

TrashItemMover::Operations TrashItemMover::liveOperations() {
    Operations live;
    live.fileManagerTrash = liveTrash();
    // This system has no workspace recycle service and no Finder to script.
    live.workspaceRecycle = [](const std::string&) -> TrashOutcome {
        return RemovalError::unavailableService("The workspace recycle service");
    };
    live.finderDelete = [](const std::string&) -> TrashOutcome {
        return RemovalError::unavailableService("Finder scripting");
    };
    live.quitRunning = liveQuit();
    live.isIOSWrapper = [](const std::string& path) { return WrappedApplication::isIOSWrapper(path); };
    live.itemExists = [](const std::string& path) { return somethingAt(path); };
    return live;
}

TrashItemMover::TrashItemMover(Operations operations) : m_operations(std::move(operations)) {
    const bool complete = m_operations.fileManagerTrash && m_operations.workspaceRecycle &&
                          m_operations.finderDelete && m_operations.quitRunning && m_operations.isIOSWrapper &&
                          m_operations.itemExists;
    if (complete) return;
    Operations live = liveOperations();
    if (!m_operations.fileManagerTrash) m_operations.fileManagerTrash = std::move(live.fileManagerTrash);
    if (!m_operations.workspaceRecycle) m_operations.workspaceRecycle = std::move(live.workspaceRecycle);
    if (!m_operations.finderDelete) m_operations.finderDelete = std::move(live.finderDelete);
    if (!m_operations.quitRunning) m_operations.quitRunning = std::move(live.quitRunning);
    if (!m_operations.isIOSWrapper) m_operations.isIOSWrapper = std::move(live.isIOSWrapper);
    if (!m_operations.itemExists) m_operations.itemExists = std::move(live.itemExists);
}

const TrashItemMover& TrashItemMover::live() {
    static const TrashItemMover mover(liveOperations());
    return mover;
}

TrashOutcome TrashItemMover::moveToTrashWithLiveMover(std::string_view path, const TrashItemLocation* located) {
    return live().moveToTrash(path, located);
}

TrashOutcome TrashItemMover::moveToTrash(std::string_view givenPath, const TrashItemLocation* located) const {
    const std::string path(givenPath);
    if (TrashOutcome quit = m_operations.quitRunning(path); !quit) return quit;
    if (AppSandboxContainer::isManagedRoot(path)) return trashContainerContents(path);
    if (m_operations.isIOSWrapper(path)) return escalate(path, std::nullopt);
    TrashOutcome trashed = m_operations.fileManagerTrash(path, located);
    if (trashed) return trashed;
    if (hasAppExtension(CleanWhitelistMatcher::standardizedPath(path)) || isEscalatable(trashed.error())) {
        return escalate(path, trashed.error());
    }
    return trashed;
}

TrashOutcome TrashItemMover::trashContainerContents(const std::string& path) const {
    std::optional<RemovalError> lastError;
    for (const std::string& child : AppSandboxContainer::reclaimableChildren(path)) {
        TrashOutcome moved = m_operations.fileManagerTrash(child, nullptr);
        if (!moved) lastError = moved.error();
    }
    if (!AppSandboxContainer::hasReclaimableContent(path)) return {};
    if (lastError) return *lastError;
    return TrashItemFailure::ContainerProtected;
}

// Services this system does not have are not attempts: they neither succeed nor replace the
// error on record. When neither was available, the Trash's own error stands, so the user sees
// why the item stayed rather than a hint about a service that does not exist here.
TrashOutcome TrashItemMover::escalate(const std::string& path, const std::optional<RemovalError>& original) const {
    std::optional<RemovalError> lastError;
    bool attempted = false;
    TrashOutcome recycled = m_operations.workspaceRecycle(path);
    if (!recycled) {
        if (recycled.error().domain != removal_domain::unavailable) {
            lastError = recycled.error();
            attempted = true;
        }
    } else {
        attempted = true;
        if (!m_operations.itemExists(path)) return {};
    }
    TrashOutcome deleted = m_operations.finderDelete(path);
    if (!deleted) {
        if (deleted.error().domain != removal_domain::unavailable) {
            lastError = deleted.error();
            attempted = true;
        }
    } else {
        attempted = true;
        if (!m_operations.itemExists(path)) return {};
    }
    if (!m_operations.itemExists(path)) return {};
    if (lastError) return *lastError;
    if (!attempted && original) return *original;
    return TrashItemFailure::CouldNotMove;
}

}  // namespace sorvi::cleanup
