#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace sorvi::platform {

// Which processes hold given files open. The Linux form looks through /proc: every process of
// the caller's own user (other users' processes cannot be inspected without privileges and are
// not looked at), its open descriptors and, where the kernel lets us read them, its file
// mappings. Files are compared by device and
// inode, so a file reached under another name counts too. It then asks the kernel about every
// file /proc shows no holder of (kernelSaysOpen below), which sees the holders /proc hides.
// Thread-safe. The Linux form reads the files asked about, and so may wait as long as a file
// system that stopped answering does (a share whose server went away): callers that must answer
// run it under a deadline (callWithin) and take a question not answered in time as "open".
class OpenFileScanner {
public:
    virtual ~OpenFileScanner() = default;

    // Stands in `holders` for a process the kernel says holds a file open that /proc does not
    // show: one that made itself non-dumpable, one of another user, one hidden by hidepid=2.
    // No process has this identifier.
    static constexpr std::int64_t kUnseenHolder = 0;

    // The identifiers of the processes (this one included) that hold one of `paths` open,
    // ascending, kUnseenHolder first when the kernel names a holder /proc does not show. Paths
    // that do not exist are ignored. A process of this user whose descriptors are closed to us
    // (one that made itself non-dumpable, as ssh-agent and keyring daemons do) is passed over
    // in /proc, as lsof and fuser pass over what they may not read, and named once in the log;
    // the kernel's answer still counts what it holds. An Error when the answer cannot be
    // trusted: the process list cannot be read, this process's own descriptors cannot be read,
    // or the descriptors of another process of this user could not be listed for another
    // reason than its having ended or refusing us. Callers treat an Error as "open".
    [[nodiscard]] virtual Result<std::vector<std::int64_t>> holders(const std::vector<std::string>& paths) = 0;
};

// What the kernel says of whether any descriptor or mapping other than the one it opens here
// holds the regular file at `path` (links followed), `device` and `inode` being what the caller
// read there.
//
// It looks first without opening the file: /proc/locks names every lock, lease and delegation
// (and every wait for one), and a file named there is held by someone: "open". Only then is the
// file opened (read-only, without waiting): an open refused with EWOULDBLOCK is the kernel
// saying that another program holds a lease on it, "open" too. On the descriptor it opened, a
// write lease (F_SETLEASE, F_WRLCK) is refused with EAGAIN exactly while another one is open,
// whoever holds it. The lease, when granted, is released at once; its break signal is one the
// process ignores, so an open made meanwhile by another program waits a moment and nothing else.
// Only the file's owner (or a process with CAP_LEASE) may take the lease, and this process must
// hold no other descriptor of the file, or the answer is "open" for its own. Nothing when the
// kernel cannot tell: not the owner, leases turned off (/proc/sys/fs/leases-enable), a file
// system that grants none (some FUSE and network file systems), not a regular file, or not the
// object the caller read.
//
// Holds no lock while it reads the file: asks of other files go on while one waits on a file
// system that does not answer. Two asks of one file in this process take turns (each would see
// the other's descriptor); the second waits for the first. It may itself wait as long as the
// file's file system does: call it off a thread that must answer, under a deadline (callWithin).
[[nodiscard]] std::optional<bool> kernelSaysOpen(const std::string& path, std::uint64_t device, std::uint64_t inode);

// A file /proc/locks names: the device as the kernel writes it there (that of the file system
// the file lies on, which for a btrfs subvolume or an overlay is not the st_dev of the file) and
// the inode.
struct LockedFile {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const LockedFile&, const LockedFile&) = default;
};

// The files named by the text of /proc/locks, one line per lock, lease or delegation ("1: LEASE
// ACTIVE WRITE 4242 00:2e:1234 0 EOF"; a wait for one reads "1: -> POSIX …"), in line order;
// major and minor are hexadecimal there, the inode decimal. Pure; a malformed line is skipped.
[[nodiscard]] std::vector<LockedFile> parseLockedFiles(std::string_view procLocks);

class ProcOpenFileScanner final : public OpenFileScanner {
public:
    // `procRoot` is /proc, or a folder shaped like it in tests.
    explicit ProcOpenFileScanner(std::string procRoot = "/proc");

    [[nodiscard]] Result<std::vector<std::int64_t>> holders(const std::vector<std::string>& paths) override;

private:
    std::string m_procRoot;
};

}  // namespace sorvi::platform
