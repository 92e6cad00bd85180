#include "platform/OpenFileScanner.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/MountMark.h"
#include "platform/ProcReader.h"
#include "platform/VolumeCapacitySource.h"
#include "platform/TreeWalker.h"
#include "platform/OpenFileScannerSeam.h"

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
    // Never destroyed: a scan given up on under a deadline may still be running while the
    // process exits.
    struct Named {
        std::mutex mutex;
        std::set<std::string> folders;
    };
    static auto* const named = new Named;
    {
        const std::lock_guard lock(named->mutex);
        if (!named->folders.insert(proc.root() + "/" + name).second) return;
    }
    std::string command = "unknown";
    if (auto comm = proc.read(name + "/comm", 64); comm && !comm->empty()) {
        command = std::move(comm).value();
        while (!command.empty() && command.back() == '\n') command.pop_back();
    }
    std::fprintf(stderr, "Sorvi: the open files of process %s (%s) cannot be looked at (%s); the open-file check passes over it\n",
                 name.c_str(), command.c_str(), error.describe().c_str());
}

// Adds to `held` each of `targets` that one of the process's file mappings is. /proc/<pid>/maps
// lines read "address perms offset major:minor inode path"; device numbers are hexadecimal.
void addMapped(const std::string& maps, const std::set<FileKey>& targets, std::set<FileKey>& held) {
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
        const FileKey key{static_cast<std::uint64_t>(makedev(major, minor)), inode};
        if (targets.contains(key)) held.insert(key);
    }
}

// Whether the kernel grants leases at all; a knob an administrator may turn off.
bool leasesEnabled() {
    const int fd = ::open("/proc/sys/fs/leases-enable", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;  // no such knob: the kernel's own answer tells
    char value = '1';
    const ssize_t got = ::read(fd, &value, 1);
    ::close(fd);
    return got != 1 || value != '0';
}

bool parseHex(std::string_view text, std::uint64_t& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size();
}

bool parseUnsigned(std::string_view text, std::uint64_t& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Whether /proc/locks names the file of `inode` that statx read on `device` through the mount
// `mountId`. The
// kernel names a file there by the device of the file system it lies on, which is not always
// its st_dev (each btrfs subvolume, an overlay's files): that one is the device the mount table
// shows for the file's mount. Nothing when /proc/locks cannot be read.
std::optional<bool> locksName(std::uint64_t device, std::uint64_t inode, std::uint64_t mountId) {
    const ProcReader proc("/proc");
    auto locks = proc.read("locks", 64u << 20);
    if (!locks) return std::nullopt;
    std::vector<std::uint64_t> others;  // devices named with this inode other than `device`
    for (const LockedFile& locked : parseLockedFiles(*locks)) {
        if (locked.inode != inode) continue;
        if (locked.device == device) return true;
        others.push_back(locked.device);
    }
    if (others.empty()) return false;
    auto table = proc.mountInfo();
    if (!table) return true;  // the same inode on a device we cannot tell apart: held, to be safe
    for (const MountInfoEntry& mount : parseMountInfo(*table).entries) {
        if (mount.mountID != mountId) continue;
        const std::uint64_t mounted = makedev(mount.major, mount.minor);
        return std::find(others.begin(), others.end(), mounted) != others.end();
    }
    return true;  // the mount is not in the table (gone meanwhile): held, to be safe
}

// The files this process is asking the kernel about at the moment. An ask of a file waits for
// another ask of the same file to end (each would see the other's descriptor), never for an ask
// of another file, and the lock is held only to note or drop a file, never while one is read.
class FilesBeingAsked {
public:
    void enter(const FileKey& key) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_files.contains(key); });
        m_files.insert(key);
    }
    void leave(const FileKey& key) {
        {
            const std::lock_guard lock(m_mutex);
            m_files.erase(key);
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<FileKey> m_files;
};

// Never destroyed: an ask given up on under a deadline may still wait on a file system while the
// process exits.
FilesBeingAsked& filesBeingAsked() {
    static auto* const files = new FilesBeingAsked;
    return *files;
}

class AskingAbout {
public:
    explicit AskingAbout(FileKey key) : m_key(key) { filesBeingAsked().enter(m_key); }
    AskingAbout(const AskingAbout&) = delete;
    AskingAbout& operator=(const AskingAbout&) = delete;
    ~AskingAbout() { filesBeingAsked().leave(m_key); }

private:
    FileKey m_key;
};

// What a test does between the look at /proc/locks and the open (platform/OpenFileScannerSeam.h).
std::function<void(const std::string&)>& betweenLookAndOpen() {
    static std::function<void(const std::string&)> step;
    return step;
}

}  // namespace

namespace testing_seams {
void setBetweenLookAndOpen(std::function<void(const std::string& path)> step) { betweenLookAndOpen() = std::move(step); }
}  // namespace testing_seams

ProcOpenFileScanner::ProcOpenFileScanner(std::string procRoot) : m_procRoot(std::move(procRoot)) {}

std::vector<LockedFile> parseLockedFiles(std::string_view procLocks) {
    std::vector<LockedFile> files;
    std::size_t start = 0;
    while (start < procLocks.size()) {
        std::size_t end = procLocks.find('\n', start);
        if (end == std::string_view::npos) end = procLocks.size();
        const std::string_view line = procLocks.substr(start, end - start);
        start = end + 1;
        // The one field of the form major:minor:inode; fields are separated by blanks.
        std::size_t at = 0;
        while (at < line.size()) {
            const std::size_t fieldStart = line.find_first_not_of(" \t", at);
            if (fieldStart == std::string_view::npos) break;
            std::size_t fieldEnd = line.find_first_of(" \t", fieldStart);
            if (fieldEnd == std::string_view::npos) fieldEnd = line.size();
            at = fieldEnd;
            const std::string_view field = line.substr(fieldStart, fieldEnd - fieldStart);
            const std::size_t first = field.find(':');
            const std::size_t second = first == std::string_view::npos ? first : field.find(':', first + 1);
            if (second == std::string_view::npos) continue;
            std::uint64_t major = 0;
            std::uint64_t minor = 0;
            std::uint64_t inode = 0;
            if (!parseHex(field.substr(0, first), major) || !parseHex(field.substr(first + 1, second - first - 1), minor) ||
                !parseUnsigned(field.substr(second + 1), inode) || major > 0xFFFFFFFFU || minor > 0xFFFFFFFFU) {
                continue;
            }
            files.push_back({static_cast<std::uint64_t>(makedev(major, minor)), inode});
            break;
        }
    }
    return files;
}

std::optional<bool> kernelSaysOpen(const std::string& path, std::uint64_t device, std::uint64_t inode) {
    // First what the kernel tells without the file being opened: opening a file another program
    // holds a lease on starts breaking its lease, whatever the open's flags.
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE | STATX_INO | kStatxOlderMount, &sx) != 0 ||
        !S_ISREG(sx.stx_mode) || static_cast<std::uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor)) != device ||
        sx.stx_ino != inode) {
        return std::nullopt;
    }
    const std::uint64_t mountId = (sx.stx_mask & kStatxOlderMount) != 0 ? sx.stx_mnt_id : 0;
    if (locksName(device, inode, mountId).value_or(false)) return true;
    if (!leasesEnabled()) return std::nullopt;

    const AskingAbout asking({device, inode});
    if (const auto& step = betweenLookAndOpen()) step(path);
    // O_NOATIME: the look leaves the file's access time as it was (and fails at once for a file
    // of another user, which no lease could be taken on anyway). O_NONBLOCK: a file whose lease
    // another program holds is not waited for.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOATIME | O_CLOEXEC);
    if (fd < 0) {
        // Refused so only while another program holds a lease on the file (taken since the look
        // above): it has the file open.
        if (errno == EWOULDBLOCK) return true;
        return std::nullopt;
    }
    std::optional<bool> answer;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_dev) == device &&
        st.st_ino == inode && ::fcntl(fd, F_SETSIG, SIGURG) == 0) {
        // A break of the lease is told by SIGURG, which the process ignores, not SIGIO, which
        // would end it.
        if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
            (void)::fcntl(fd, F_SETLEASE, F_UNLCK);
            answer = false;
        } else if (errno == EAGAIN) {
            answer = true;
        }
        // EACCES/EPERM (not the owner), EINVAL, ENOSYS, EOPNOTSUPP (no leases here): no answer.
    }
    ::close(fd);
    return answer;
}

Result<std::vector<std::int64_t>> ProcOpenFileScanner::holders(const std::vector<std::string>& paths) {
    std::set<FileKey> targets;
    std::vector<std::pair<FileKey, std::string>> named;  // each regular target with the first path that reached it
    for (const auto& path : paths) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) continue;
        const FileKey key{static_cast<std::uint64_t>(st.st_dev), st.st_ino};
        // Only a regular file is opened to ask the kernel: opening a device or a pipe may act.
        if (targets.insert(key).second && S_ISREG(st.st_mode)) named.emplace_back(key, path);
    }
    std::vector<std::int64_t> found;
    if (targets.empty()) return found;

    auto entries = listDirectoryNames(m_procRoot);
    if (!entries) return entries.error();
    const uid_t self = ::geteuid();
    const std::int64_t ownPid = ::getpid();
    const ProcReader proc(m_procRoot);
    std::set<FileKey> seenHeld;  // targets a process /proc shows holds, this one included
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
        std::set<FileKey> held;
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
            const FileKey key{static_cast<std::uint64_t>(st.st_dev), st.st_ino};
            if (targets.contains(key)) {
                held.insert(key);
                if (held.size() == targets.size()) break;
            }
        }
        if (held.empty() && refused) {
            if (pid == ownPid) return *refused;
            namePassedOver(proc, name, *refused);
        }
        if (held.size() != targets.size()) {
            // Mappings are a second look: some kernels and sandboxes refuse /proc/<pid>/maps
            // where descriptors are readable, so an unreadable map adds nothing.
            if (auto maps = proc.read(name + "/maps")) addMapped(*maps, targets, held);
        }
        if (!held.empty()) found.push_back(pid);
        seenHeld.insert(held.begin(), held.end());
    }
    // The kernel sees the holders /proc hides. Only a file no process is seen holding is asked
    // about: one this process holds would read as open for its own descriptor.
    for (const auto& [key, path] : named) {
        if (seenHeld.contains(key)) continue;
        if (kernelSaysOpen(path, key.first, key.second).value_or(false)) {
            found.push_back(kUnseenHolder);
            break;
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace sorvi::platform
