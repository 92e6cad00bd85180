#include "core/cleanup/TrashItemMover.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "core/cleanup/CleanupProtectionListMatcher.h"
#include "core/cleanup/SandboxContainer.h"
#include "core/cleanup/TrashItemMoverApplications.h"
#include "platform/Paths.h"
#include "platform/SafeFs.h"
#include "platform/TreeWalker.h"
#include "platform/UniqueFd.h"

namespace sorvi::cleanup {

namespace {

bool hasAppExtension(const std::string& path) {
    const std::string_view name = platform::lastPathComponent(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view extension = name.substr(dot + 1);
    return extension.size() == 3 && (extension[0] | 0x20) == 'a' && (extension[1] | 0x20) == 'p' &&
           (extension[2] | 0x20) == 'p';
}

// Present without following a final link: a dangling link still counts as there.
bool somethingAt(const std::string& path) { return platform::SafeFs::statPath(path).ok(); }

// The sorted entry names of an open folder ("." and ".." left out); empty when it cannot be read.
std::vector<std::string> entryNames(int folderFd) {
    std::vector<std::string> names = platform::listDirectoryNamesAt(folderFd).valueOr(std::vector<std::string>{});
    std::sort(names.begin(), names.end());
    return names;
}

// A reclaimable entry of a container, found in one of the container's held folders.
struct ContainerEntry {
    int folderFd = -1;
    std::string name;
    std::string path;
    platform::FileStamp stamp;
};

// The container's direct entries, with a "Data" folder replaced by its own direct entries;
// skipped names and symbolic links left out. Every entry is read relative to the held
// folders, never through the path; `dataFd` receives the held "Data" folder.
std::vector<ContainerEntry> containerEntries(int containerFd, const std::string& containerPath,
                                             platform::UniqueFd& dataFd) {
    std::vector<ContainerEntry> entries;
    const auto add = [&entries](int folderFd, const std::string& folderPath, const std::string& name) {
        if (AppSandboxContainer::isSkippedName(name)) return;
        auto stamp = platform::SafeFs::statEntry(folderFd, name);
        // Unreadable: listed all the same, so that the Trash reports why it stayed.
        platform::FileStamp seen;
        if (stamp) {
            if (stamp->kind == platform::FileKind::Symlink) return;
            seen = stamp.value();
        }
        entries.push_back({folderFd, name, folderPath + "/" + name, seen});
    };
    for (const std::string& name : entryNames(containerFd)) {
        if (name == "Data") {
            auto stamp = platform::SafeFs::statEntry(containerFd, name);
            if (stamp && stamp->kind == platform::FileKind::Directory) {
                auto opened = platform::SafeFs::openReadableDirectoryBeneath(containerFd, name);
                if (!opened) continue;
                auto held = platform::SafeFs::statHandle(opened->get());
                if (!held || held->device != stamp->device || held->inode != stamp->inode) continue;
                dataFd = std::move(opened.value());
                const std::string dataPath = containerPath + "/Data";
                for (const std::string& inner : entryNames(dataFd.get())) add(dataFd.get(), dataPath, inner);
                continue;
            }
        }
        add(containerFd, containerPath, name);
    }
    return entries;
}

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
    if (AppSandboxContainer::isManagedRoot(path)) return trashContainerContents(path, located);
    if (m_operations.isIOSWrapper(path)) return escalate(path, std::nullopt);
    TrashOutcome trashed = m_operations.fileManagerTrash(path, located);
    if (trashed) return trashed;
    if (hasAppExtension(CleanWhitelistMatcher::standardizedPath(path)) || isEscalatable(trashed.error())) {
        return escalate(path, trashed.error());
    }
    return trashed;
}

// The container folder is opened once, without following a link, and checked against the
// stamp it was located with; every entry is then listed and moved relative to that handle (or
// to its held "Data" folder). A folder above the container swapped for a link meanwhile cannot
// redirect a move, and an entry that changed or became a link after it was listed stays where
// it is, reported by the Trash.
TrashOutcome TrashItemMover::trashContainerContents(const std::string& path, const TrashItemLocation* located) const {
    const std::string standard = CleanWhitelistMatcher::standardizedPath(path);
    platform::UniqueFd parentFd;
    platform::FileStamp expected;
    int heldParent = -1;
    std::string name;
    if (located != nullptr) {
        heldParent = located->parentFd;
        name = std::string(located->name);
        expected = located->stamp;
    } else {
        auto parent = platform::SafeFs::openRoot(platform::parentPath(standard));
        if (!parent) return RemovalError::fromPlatform(parent.error());
        parentFd = std::move(parent.value());
        heldParent = parentFd.get();
        name = platform::lastComponent(standard);
        auto stamp = platform::SafeFs::statEntry(heldParent, name);
        if (!stamp) return RemovalError::fromPlatform(stamp.error());
        expected = stamp.value();
    }
    auto opened = platform::SafeFs::openReadableDirectoryBeneath(heldParent, name);
    if (!opened) return RemovalError::fromPlatform(opened.error());
    const platform::UniqueFd containerFd = std::move(opened.value());
    if (auto held = platform::SafeFs::statHandle(containerFd.get()); !held) {
        return RemovalError::fromPlatform(held.error());
    } else if (!(held.value() == expected)) {
        return RemovalError::fromPlatform(
            platform::Error{ESTALE, "move to Trash", standard, "the item changed since it was checked"});
    }

    std::optional<RemovalError> lastError;
    platform::UniqueFd dataFd;
    for (const ContainerEntry& entry : containerEntries(containerFd.get(), standard, dataFd)) {
        const TrashItemLocation location{entry.folderFd, entry.name, entry.stamp};
        TrashOutcome moved = m_operations.fileManagerTrash(entry.path, &location);
        if (!moved) lastError = moved.error();
    }
    // What is left is judged in the held folder too (through its descriptor's own link).
    const std::optional<std::string> heldPath = platform::SafeFs::heldPath(containerFd.get());
    if (!AppSandboxContainer::hasReclaimableContent(heldPath.value_or(standard))) return {};
    if (lastError) return *lastError;
    return RemovalError::from(TrashItemFailure::ContainerProtected);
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
    return RemovalError::from(TrashItemFailure::CouldNotMove);
}

}  // namespace sorvi::cleanup
