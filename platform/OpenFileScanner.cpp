#include "platform/OpenFileScanner.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/ProcReader.h"
#include "platform/TreeWalker.h"

namespace sorvi::platform {
namespace {

using FileKey = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

bool parseDecimal(std::string_view text, std::int64_t& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// A process that ended while we looked: not a reason for doubt.
bool isGone(int error) { return error == ENOENT || error == ESRCH; }

// A process whose descriptors are closed to this user: one that made itself non-dumpable
// (ssh-agent, keyring daemons), whose /proc entries then belong to root.
bool isClosedToUs(int error) { return error == EACCES || error == EPERM; }

// Names a process the scan passes over, once per process folder for the life of the program:
// every removal asks again, and the same agent would otherwise fill the log.
void namePassedOver(const ProcReader& proc, const std::string& name, const Error& error) {
    static std::mutex mutex;
    static std::set<std::string> named;
    {
        const std::lock_guard lock(mutex);
        if (!named.insert(proc.root() + "/" + name).second) return;
    }
    std::string command = "unknown";
    if (auto comm = proc.read(name + "/comm", 64); comm && !comm->empty()) {
        command = std::move(comm).value();
        while (!command.empty() && command.back() == '\n') command.pop_back();
    }
    std::fprintf(stderr, "Sorvi: the open files of process %s (%s) cannot be looked at (%s); the open-file check passes over it\n",
                 name.c_str(), command.c_str(), error.describe().c_str());
}

// Whether one of the process's file mappings is one of `targets`. /proc/<pid>/maps lines read
// "address perms offset major:minor inode path"; device numbers are hexadecimal.
bool mapsHold(const std::string& maps, const std::set<FileKey>& targets) {
    std::istringstream lines(maps);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, perms, offset, device;
        std::uint64_t inode = 0;
        if (!(fields >> address >> perms >> offset >> device >> inode) || inode == 0) continue;
        const auto colon = device.find(':');
        if (colon == std::string::npos) continue;
        unsigned major = 0;
        unsigned minor = 0;
        const std::string majorText = device.substr(0, colon);
        const std::string minorText = device.substr(colon + 1);
        std::from_chars(majorText.data(), majorText.data() + majorText.size(), major, 16);
        std::from_chars(minorText.data(), minorText.data() + minorText.size(), minor, 16);
        if (targets.contains({static_cast<std::uint64_t>(makedev(major, minor)), inode})) return true;
    }
    return false;
}

}  // namespace

ProcOpenFileScanner::ProcOpenFileScanner(std::string procRoot) : m_procRoot(std::move(procRoot)) {}

Result<std::vector<std::int64_t>> ProcOpenFileScanner::holders(const std::vector<std::string>& paths) {
    std::set<FileKey> targets;
    for (const auto& path : paths) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) targets.insert({static_cast<std::uint64_t>(st.st_dev), st.st_ino});
    }
    std::vector<std::int64_t> found;
    if (targets.empty()) return found;

    auto entries = listDirectoryNames(m_procRoot);
    if (!entries) return entries.error();
    const uid_t self = ::geteuid();
    const std::int64_t ownPid = ::getpid();
    const ProcReader proc(m_procRoot);
    for (const auto& name : *entries) {
        std::int64_t pid = 0;
        if (!parseDecimal(name, pid) || pid < 1) continue;
        const std::string processFolder = m_procRoot + "/" + name;
        struct stat owner {};
        if (::stat(processFolder.c_str(), &owner) != 0) {
            if (isGone(errno)) continue;
            return Error::fromErrno(errno, "stat", processFolder);
        }
        if (owner.st_uid != self) continue;

        const std::string fdFolder = processFolder + "/fd";
        auto descriptors = listDirectoryNames(fdFolder, true);
        if (!descriptors) {
            if (isGone(descriptors.error().code)) continue;
            // Another process closed to us is passed over, as lsof and fuser pass over what
            // they may not read. Our own process unreadable puts the whole scan in doubt.
            if (isClosedToUs(descriptors.error().code) && pid != ownPid) {
                namePassedOver(proc, name, descriptors.error());
                continue;
            }
            return descriptors.error();
        }
        bool holds = false;
        std::optional<Error> refused;
        for (const auto& fd : *descriptors) {
            struct stat st {};
            // Follows the descriptor's magic link to the open file itself (also when renamed
            // or deleted); a descriptor closed meanwhile simply fails.
            const std::string link = fdFolder + "/" + fd;
            if (::stat(link.c_str(), &st) != 0) {
                if (isClosedToUs(errno) && !refused) refused = Error::fromErrno(errno, "stat", link);
                continue;
            }
            if (targets.contains({static_cast<std::uint64_t>(st.st_dev), st.st_ino})) {
                holds = true;
                break;
            }
        }
        if (!holds && refused) {
            if (pid == ownPid) return *refused;
            namePassedOver(proc, name, *refused);
        }
        if (!holds) {
            // Mappings are a second look: some kernels and sandboxes refuse /proc/<pid>/maps
            // where descriptors are readable, so an unreadable map adds nothing.
            if (auto maps = proc.read(name + "/maps")) holds = mapsHold(*maps, targets);
        }
        if (holds) found.push_back(pid);
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace sorvi::platform
