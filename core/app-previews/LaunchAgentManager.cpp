/*
 * Turns a user's login agents off and on, either by moving their files between the agents folder
 * and an archive, or by editing an autostart entry where it lies. Disabling picks the way from the
 * entry's format, state and system counterpart; restoring picks it from the folder that holds the
 * given path. Both check the path first, then open the folders as handles, stamp the entry found
 * and act on that stamp. Launchctl runs only after a move has succeeded. The folder listing reads
 * the same files into records for the index.
 */
#include "core/app-previews/LaunchAgentManager.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/app-previews/LaunchAgentIndex.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/UnicodeTrim.h"
#include "platform/AtomicFile.h"
#include "platform/DesktopEntry.h"
#include "platform/CommandRunner.h"
#include "platform/Paths.h"
#include "platform/ProcessIdentity.h"
#include "platform/PropertyList.h"
#include "platform/Random.h"
#include "platform/SafeFs.h"
#include "platform/TextFields.h"
#include "platform/TreeWalker.h"

namespace sorvi::apppreviews {

namespace {

// Counted in bytes, not characters: 200 characters of three bytes each make 600 and are refused.
constexpr std::size_t kLaunchdLabelMaxBytes = 512;

// Serves both as the filter of the folder listing and as the ending of new archive names, so a
// renamed file is still listed.
std::string_view agentExtension(LaunchAgentFormat format) {
    return format == LaunchAgentFormat::PropertyList ? ".plist" : ".desktop";
}

bool agentTextHasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, a byte such as 0xE7 is negative and would pass for a control
        // character; the cast keeps UTF-8 text acceptable.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// A label goes into the service target "gui/<uid>/<label>": a slash would name another
// target and a leading dash would read as an option.
bool isSafeLaunchdLabel(std::string_view label) {
    return !label.empty() && label.size() <= kLaunchdLabelMaxBytes && platform::isValidUtf8(label) &&
           label.find('/') == std::string_view::npos && label.front() != '-' && !agentTextHasControl(label);
}

AppLaunchAgentError agentFileSystemError(platform::Error error) {
    AppLaunchAgentError failure;
    failure.kind = AppLaunchAgentError::Kind::FileSystem;
    // The path is copied before the error is moved into the result, since reading it afterwards
    // would find a moved-from string.
    failure.path = error.path;
    failure.fileError = std::move(error);
    return failure;
}

AppLaunchAgentError agentRefusal(AppLaunchAgentError::Kind kind, std::string path = {}) {
    AppLaunchAgentError failure;
    failure.kind = kind;
    failure.path = std::move(path);
    return failure;
}

std::string agentNameWithoutExtension(std::string_view name) {
    // "com.acme.sync.plist" becomes "com.acme.sync". A name whose only dot comes first is kept
    // whole.
    const auto dot = name.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

// Opens `folder` from the home down: the home as the caller chose it, every component below it
// without following a link at any level (ELOOP for a link anywhere on the way). A folder outside
// the home is opened from "/" the same way. Moves happen only between handles opened so.
platform::Result<platform::UniqueFd> openAgentFolder(const std::string& home, const std::string& folder) {
    // An empty home matches nothing here, so the folder is then opened from "/".
    const bool inHome = !home.empty() && (folder == home || platform::isStrictlyWithin(folder, home));
    const std::string root = inHome ? home : std::string("/");
    auto rootFd = platform::SafeFs::openRoot(root);
    if (!rootFd) return rootFd.error();
    std::string relative;
    // Expects an absolute, standardized folder. With home "/home/u", the folder
    // "/home/u/.config/autostart" leaves ".config/autostart"; the root "/" already ends in its
    // slash, so only one character is cut there. The root itself leaves an empty relative path.
    if (folder != root) relative = folder.substr(root == "/" ? 1 : root.size() + 1);
    return platform::SafeFs::openDirectoryBeneath(rootFd->get(), relative);
}

}  // namespace

std::string AppLaunchAgentError::errorDescription() const {
    switch (kind) {
    case Kind::DestinationExists:
        return scan::AppLocalization::currentText("目标已存在：" + path, "Destination already exists: " + path);
    case Kind::SystemDomainForbidden:
        return scan::AppLocalization::currentText("只能停用用户目录下的自启动项，系统服务不会被修改。",
                                                  "Only user autostart entries can be disabled. System services are never modified.");
    case Kind::NotManagedArchive:
        return scan::AppLocalization::currentText("只能恢复 Sorvi 归档的自启动项。",
                                                  "Only autostart entries archived by Sorvi can be restored.");
    case Kind::LinkedEntry:
        return scan::AppLocalization::currentText("该自启动项是一个链接，未作任何更改：" + path,
                                                  "This autostart entry is a link, nothing was changed: " + path);
    case Kind::InvalidLabel:
        return scan::AppLocalization::currentText("自启动项的名称无效，未作任何更改：" + path,
                                                  "Invalid autostart entry name, nothing was changed: " + path);
    case Kind::FileSystem:
        break;
    }
    // Only the file system kind gets here. Its text comes from the underlying error, with a fixed
    // phrase when none was stored.
    return fileError ? fileError->describe() : std::string("file system error");
}

// The label decides whether the file counts as an agent: without a non-empty string label the
// result is wholly empty, even if a program is named. Program takes precedence over the first of
// ProgramArguments.
LaunchAgentFileInfo readLaunchAgentPlist(std::string_view path) {
    const auto parsed = platform::readPropertyListFile(path);
    if (!parsed || parsed->type() != platform::PropertyListValue::Type::Dictionary) return {};
    const auto* labelValue = parsed->member("Label");
    if (!labelValue || !labelValue->stringValue()) return {};
    std::string label = scan::trimUnicode(*labelValue->stringValue());
    if (label.empty()) return {};
    LaunchAgentFileInfo info;
    info.label = std::move(label);
    if (const auto* program = parsed->member("Program"); program && program->stringValue()) {
        info.program = *program->stringValue();
    } else if (const auto* arguments = parsed->member("ProgramArguments");
               arguments && arguments->type() == platform::PropertyListValue::Type::Array &&
               !arguments->elements().empty() &&
               std::all_of(arguments->elements().begin(), arguments->elements().end(),
                           [](const auto& element) { return element.stringValue() != nullptr; })) {
        info.program = *arguments->elements().front().stringValue();
    }
    return info;
}

LaunchAgentFileInfo readAutostartEntry(std::string_view path) {
    const std::string name = platform::lastComponent(path);
    if (!name.ends_with(".desktop")) return {};
    // The label is the file name, not the Name key inside: "sync.desktop" gives "sync". It is thus
    // the form the index compares with an application's identifier.
    std::string label = name.substr(0, name.size() - std::string_view(".desktop").size());
    if (label.empty()) return {};
    // Reading follows a link to the entry's content, whereas moving handles the link itself and
    // editing in place refuses it.
    const auto entry = platform::DesktopEntry::readFile(std::string(path), platform::FinalLink::Follow);
    if (!entry) return {};
    LaunchAgentFileInfo info;
    info.label = std::move(label);
    info.program = entry->execProgram();
    for (const char* key : {"TryExec", "X-AppImage-Path"}) {
        if (auto value = entry->string(key); value && !value->empty()) info.namedPrograms.push_back(std::move(*value));
    }
    // Either key alone turns the entry off, so switching it on again has to deal with both.
    info.disabledInPlace = entry->boolean("Hidden") == true || entry->boolean("X-GNOME-Autostart-enabled") == false;
    return info;
}

LaunchctlSettings LaunchctlSettings::system() {
    LaunchctlSettings settings;
    settings.runner = std::make_shared<platform::LinuxCommandRunner>();
    settings.userId = platform::realUserId();
    // When the folders can't be determined the home stays unset, which keeps launchctl from being
    // run at all.
    if (auto folders = platform::UserFolders::fromEnvironment(platform::processEnvironment())) {
        settings.currentUserHome = folders->home;
    }
    return settings;
}

AppLaunchAgentManager::AppLaunchAgentManager(UninstallHomeLayout layout, std::optional<std::string> archiveDirectory,
                                             LaunchctlSettings launchctl)
    : m_layout(std::move(layout)), m_launchctl(std::move(launchctl)) {
    // The parameter was moved from in the initializer list, so the folders are asked of the
    // member. Both are fixed here for the manager's lifetime.
    if (archiveDirectory) {
        m_archiveDirectory = standardizedAppPath(*archiveDirectory);
    } else {
        m_archiveDirectory = m_layout.disabledAgentsArchive();
    }
    m_agentsDirectory = m_layout.launchAgentsFolder();
}

LaunchAgentFileInfo AppLaunchAgentManager::readAgentFile(std::string_view path) const {
    return format() == LaunchAgentFormat::PropertyList ? readLaunchAgentPlist(path) : readAutostartEntry(path);
}

// Commands address the login session of one user id. If the layout belongs to another home, they
// would act on agents of the wrong session, so only the files are moved then.
bool AppLaunchAgentManager::runsLaunchctl() const {
    return format() == LaunchAgentFormat::PropertyList && m_launchctl.runner && m_launchctl.currentUserHome &&
           platform::standardizePath(*m_launchctl.currentUserHome) == home();
}

// Call only when runsLaunchctl() holds, as the runner is used without a null check.
void AppLaunchAgentManager::runLaunchctl(std::vector<std::string> arguments) const {
    platform::CommandRequest request;
    request.program = m_launchctl.launchctlPath;
    request.arguments = std::move(arguments);
    request.timeout = m_launchctl.timeout;
    request.maxOutputBytes = 64u * 1024u;
    // launchctl's own verdict (an agent that was not loaded, a file launchd rejects) is not
    // the operation's: the file has moved either way.
    (void)m_launchctl.runner->run(request);
}

// Everything that can be refused from the path, format or label is decided before the archive
// folder is created. The file is then moved, and launchctl comes last.
AppLaunchAgentResult AppLaunchAgentManager::disable(std::string_view label, std::string_view plistPath) const {
    using Kind = AppLaunchAgentError::Kind;
    const std::string source = standardizedAppPath(plistPath);
    const std::string& agents = m_agentsDirectory;
    // The agents folder itself doesn't count as being within, so only something below it can be
    // disabled.
    const bool inUserDomain = !source.empty() && !agents.empty() && platform::isStrictlyWithin(source, agents);
    if (!inUserDomain || source.starts_with("/System/") || source.starts_with("/Library/Launch")) {
        return agentRefusal(Kind::SystemDomainForbidden);
    }
    const LaunchAgentFileInfo info = readAgentFile(source);
    // The label in the file wins over the caller's, which serves only when the file yields none.
    const std::string effectiveLabel = info.label ? *info.label : std::string(label);
    if (format() == LaunchAgentFormat::AutostartEntry && platform::parentPath(source) == agents) {
        // Already off: the call succeeds without touching the file, and the entry's own path
        // stands in for the archive path, which restore() recognizes.
        if (info.disabledInPlace) return AppLoginItemState::make(effectiveLabel, source, true, source);
        // A user's entry hides the system entry of the same file name. Moving it away would bring
        // the system one back to life, so it stays and is marked hidden instead.
        if (overridesSystemEntry(platform::lastComponent(source))) return switchInPlace(effectiveLabel, source, true);
    }
    const bool commands = runsLaunchctl();
    // Checked before the move, so a label launchctl can't be given leaves the file where it was.
    // Without commands the label reaches no service target and isn't checked.
    if (commands && !isSafeLaunchdLabel(effectiveLabel)) return agentRefusal(Kind::InvalidLabel, effectiveLabel);
    if (m_archiveDirectory.empty()) {
        return agentFileSystemError(platform::Error::fromErrno(ENOENT, "archive", m_archiveDirectory));
    }

    // The folder has to exist before it can be opened as a handle below.
    if (auto made = platform::ensurePrivateDirectory(m_archiveDirectory); !made) {
        return agentFileSystemError(made.error());
    }
    auto agentsFd = openAgentFolder(home(), agents);
    if (!agentsFd) return agentFileSystemError(agentsFd.error());
    // The path is made relative to the opened folder: its length plus one skips the slash. The
    // stamp taken here is the one the move is held to.
    auto located = platform::SafeFs::locate(agentsFd->get(), source.substr(agents.size() + 1));
    if (!located) return agentFileSystemError(located.error());
    // Only an agent file moves (an autostart entry that is a link moves as the link, never
    // followed): a folder or anything else is refused before anything changes.
    const bool linkedEntry = located->stamp.kind == platform::FileKind::Symlink;
    if (linkedEntry && format() != LaunchAgentFormat::AutostartEntry) {
        return agentFileSystemError(platform::Error{ELOOP, "disable", source, "is a symbolic link"});
    }
    if (!linkedEntry && located->stamp.kind != platform::FileKind::Regular) {
        return agentFileSystemError(platform::Error{EINVAL, "disable", source, "is not a regular file"});
    }
    auto archiveFd = openAgentFolder(home(), m_archiveDirectory);
    if (!archiveFd) return agentFileSystemError(archiveFd.error());

    const std::string name = located->name;
    std::string destinationName = name;
    if (platform::SafeFs::statEntry(archiveFd->get(), name).ok()) {
        // With "com.acme.sync.plist" already archived, the new file becomes "com.acme.sync-", a
        // fresh UUID and ".plist", so the older archive stays intact.
        destinationName = agentNameWithoutExtension(name) + "-" + platform::makeUuid() + std::string(agentExtension(format()));
    }
    auto moved = platform::SafeFs::move(located->parent.get(), located->name, located->stamp, archiveFd->get(),
                                        destinationName);
    if (!moved && moved.error().code == EEXIST) {
        // Taken between the look and the rename: a fresh unique name, never a replacement.
        destinationName = agentNameWithoutExtension(name) + "-" + platform::makeUuid() + std::string(agentExtension(format()));
        moved = platform::SafeFs::move(located->parent.get(), located->name, located->stamp, archiveFd->get(),
                                       destinationName);
    }
    if (!moved) return agentFileSystemError(moved.error());

    // The service is addressed by label, so it can be stopped although its file has already left
    // the agents folder.
    if (commands) runLaunchctl({"bootout", "gui/" + std::to_string(m_launchctl.userId) + "/" + effectiveLabel});
    // The state keeps the path the agent had and adds the place it lies now; the second is what
    // restore() expects.
    return AppLoginItemState::make(effectiveLabel, source, true,
                                   platform::appendComponent(m_archiveDirectory, destinationName));
}

AppLaunchAgentResult AppLaunchAgentManager::restore(std::string_view label, std::string_view disabledArchivePath) const {
    using Kind = AppLaunchAgentError::Kind;
    const std::string archived = standardizedAppPath(disabledArchivePath);
    // An entry lying directly in the agents folder was switched off in place, so there is nothing
    // to move back.
    if (format() == LaunchAgentFormat::AutostartEntry && !archived.empty() && !m_agentsDirectory.empty() &&
        platform::parentPath(archived) == m_agentsDirectory) {
        return switchInPlace(label, archived, false);
    }
    // Only a direct child of the archive qualifies: neither the archive itself nor anything in a
    // subfolder of it.
    if (archived.empty() || m_archiveDirectory.empty() || archived == m_archiveDirectory ||
        platform::parentPath(archived) != m_archiveDirectory) {
        return agentRefusal(Kind::NotManagedArchive);
    }
    // A user's autostart entry may be a link (moved as the link when it was disabled).
    const bool linkAllowed = format() == LaunchAgentFormat::AutostartEntry;
    // The name in the archive is also the name the file gets in the agents folder.
    const std::string name = platform::lastComponent(archived);
    auto archiveFd = openAgentFolder(home(), m_archiveDirectory);
    if (!archiveFd) return agentFileSystemError(archiveFd.error());
    auto located = platform::SafeFs::locate(archiveFd->get(), name);
    if (!located) return agentFileSystemError(located.error());
    // Stamped on the handle the move verifies: only a regular file (or an entry's link, moved as
    // the link) is ever restored.
    if (located->stamp.kind != platform::FileKind::Regular &&
        !(linkAllowed && located->stamp.kind == platform::FileKind::Symlink)) {
        return agentRefusal(Kind::NotManagedArchive);
    }

    const std::string destination = platform::appendComponent(m_agentsDirectory, name);
    const bool commands = runsLaunchctl();
    // The path handed to launchctl is a plain name directly inside the agents folder.
    if (destination.empty() || platform::standardizePath(destination) != destination ||
        !platform::isStrictlyWithin(destination, m_agentsDirectory) || (commands && agentTextHasControl(name))) {
        return agentRefusal(Kind::NotManagedArchive);
    }

    // The agents folder may be missing by now. It is made only after the archived file has been
    // found and accepted.
    if (auto made = platform::ensurePrivateDirectory(m_agentsDirectory); !made) {
        return agentFileSystemError(made.error());
    }
    auto agentsFd = openAgentFolder(home(), m_agentsDirectory);
    if (!agentsFd) return agentFileSystemError(agentsFd.error());
    // This look reports a taken name before the move is tried. A name taken in between shows up as
    // EEXIST from the move and gives the same refusal.
    if (platform::SafeFs::statEntry(agentsFd->get(), name).ok()) return agentRefusal(Kind::DestinationExists, destination);
    // ESTALE when what lies under the agent's name right after the move is not the archived
    // file (another program replaced it): that object is left alone and the error says so.
    auto moved = platform::SafeFs::move(located->parent.get(), located->name, located->stamp, agentsFd->get(), name);
    if (!moved) {
        if (moved.error().code == EEXIST) return agentRefusal(Kind::DestinationExists, destination);
        return agentFileSystemError(moved.error());
    }

    // Loading needs the file in its final place, as launchctl is given its path and not its label.
    if (commands) runLaunchctl({"bootstrap", "gui/" + std::to_string(m_launchctl.userId), destination});
    // Read again from the new place, so the state carries the label the file has now; the caller's
    // label is the fallback.
    const LaunchAgentFileInfo info = readAgentFile(destination);
    return AppLoginItemState::make(info.label ? *info.label : std::string(label), destination, false);
}

bool AppLaunchAgentManager::overridesSystemEntry(std::string_view name) const {
    for (const auto& folder : m_layout.systemAutostartFolders()) {
        // The link itself is looked at, so a system entry that is a link counts even when its
        // target is gone. Only the file name matters, not the content.
        if (platform::lstatPath(platform::appendComponent(folder, name)).ok()) return true;
    }
    return false;
}

// Rewrites one entry directly inside the agents folder: stamp, read, change the keys in memory,
// verify the stamp, then replace the file. An error before the write leaves the entry as it was.
AppLaunchAgentResult AppLaunchAgentManager::switchInPlace(std::string_view label, const std::string& path,
                                                          bool hide) const {
    using Kind = AppLaunchAgentError::Kind;
    auto agentsFd = openAgentFolder(home(), m_agentsDirectory);
    if (!agentsFd) return agentFileSystemError(agentsFd.error());
    auto located = platform::SafeFs::locate(agentsFd->get(), platform::lastComponent(path));
    if (!located) return agentFileSystemError(located.error());
    // Writing through a link would change a file elsewhere; replacing the link would lose it.
    if (located->stamp.kind == platform::FileKind::Symlink) return agentRefusal(Kind::LinkedEntry, path);
    if (located->stamp.kind != platform::FileKind::Regular) return agentRefusal(Kind::NotManagedArchive);
    // Read through the folder handle that is also used for the write, so both concern the same
    // folder even if its path is changed meanwhile.
    auto bytes = platform::readFileLimitedAt(located->parent.get(), located->name, platform::DesktopEntry::kMaxBytes,
                                             m_agentsDirectory);
    if (!bytes) return agentFileSystemError(bytes.error());
    auto entry = platform::DesktopEntry::parse(*bytes);
    if (!entry) {
        platform::Error error = entry.error();
        // The parser was given bytes only, so the file's path is added for the message.
        error.path = path;
        return agentFileSystemError(std::move(error));
    }
    if (hide) {
        entry->setBoolean("Hidden", true);
    } else {
        entry->removeKey("Hidden");
        // Removing Hidden alone would leave an entry off that was switched off by this key. A
        // value of true does no harm and stays.
        if (entry->boolean("X-GNOME-Autostart-enabled") == false) entry->removeKey("X-GNOME-Autostart-enabled");
    }
    // The entry read is the one replaced: a swap since the look is refused.
    if (auto same = platform::SafeFs::verify(located->parent.get(), located->name, located->stamp); !same) {
        return agentFileSystemError(same.error());
    }
    // The new text takes the old file's place in one step, so a desktop reading at that moment
    // finds a complete entry.
    if (auto written = platform::writeFileAtomicallyAt(located->parent.get(), located->name, entry->text(), 0644,
                                                       m_agentsDirectory);
        !written) {
        return agentFileSystemError(written.error());
    }
    const LaunchAgentFileInfo info = readAgentFile(path);
    const std::string effectiveLabel = info.label ? *info.label : std::string(label);
    // Giving the entry's own path as archive path leads a later restore() back here instead of to
    // the archive.
    if (hide) return AppLoginItemState::make(effectiveLabel, path, true, path);
    return AppLoginItemState::make(effectiveLabel, path, false);
}

// Lists the agents of one folder, with `isDisabled` telling whether it is the archive. A folder
// that can't be read gives no records, just like an empty one.
std::vector<LaunchAgentIndexRecord> AppLaunchAgentManager::indexRecords(std::string_view folder, bool isDisabled) const {
    std::vector<LaunchAgentIndexRecord> records;
    const std::string root = platform::standardizePath(folder);
    if (root.empty()) return records;
    auto names = platform::listDirectoryNames(root, true);
    if (!names) return records;
    // Directory order is arbitrary; sorting gives the same records in the same order on each scan,
    // which the index keeps for agents with equal labels.
    std::sort(names->begin(), names->end());
    const std::string_view extension = agentExtension(format());
    for (const auto& name : *names) {
        if (name.empty() || name.front() == '.' || !name.ends_with(extension) || name.size() == extension.size()) {
            continue;
        }
        const std::string path = platform::appendComponent(root, name);
        if (path.empty()) continue;
        LaunchAgentFileInfo info = readAgentFile(path);
        // A file with the right ending but no readable label is left out, as nothing could
        // identify it.
        if (!info.label) continue;
        LaunchAgentIndexRecord record;
        if (isDisabled) {
            // For an archived file the first path is where the agent belongs once restored, the
            // last where it lies now.
            record.state = AppLoginItemState::make(*info.label, platform::appendComponent(m_agentsDirectory, name), true, path);
        } else if (info.disabledInPlace) {
            // An entry switched off in place is reported as disabled although it was found among
            // the active ones, with the same path in both roles.
            record.state = AppLoginItemState::make(*info.label, path, true, path);
        } else {
            record.state = AppLoginItemState::make(*info.label, path, false);
        }
        // The label has to go in first, because the index tells it from the programs by its
        // position.
        record.searchValues.push_back(*info.label);
        if (info.program) record.searchValues.push_back(*info.program);
        for (auto& named : info.namedPrograms) record.searchValues.push_back(std::move(named));
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace sorvi::apppreviews
