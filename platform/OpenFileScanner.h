#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace sorvi::platform {

// Which processes hold given files open. The Linux form looks through /proc: every process of
// the caller's own user (other users' processes cannot be inspected without privileges and are
// not looked at), its open descriptors and, where the kernel lets us read them, its file
// mappings. Files are compared by device and
// inode, so a file reached under another name counts too. It then asks the kernel about every
// file /proc shows no holder of (kernelSaysOpen below), which sees the holders /proc hides.
// Thread-safe.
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
// read there: a write lease (F_SETLEASE, F_WRLCK) on a read-only descriptor is refused with
// EAGAIN exactly while another one is open, whoever holds it. The lease, when granted, is
// released at once; its break signal is one the process ignores, so an open made meanwhile by
// another program waits a moment and nothing else. Only the file's owner (or a process with
// CAP_LEASE) may ask, and this process must hold no other descriptor of the file, or the answer
// is "open" for its own. Nothing when the kernel cannot tell: not the owner, leases turned off
// (/proc/sys/fs/leases-enable), a file system that grants none (some FUSE and network file
// systems), not a regular file, or not the object the caller read.
[[nodiscard]] std::optional<bool> kernelSaysOpen(const std::string& path, std::uint64_t device, std::uint64_t inode);

class ProcOpenFileScanner final : public OpenFileScanner {
public:
    // `procRoot` is /proc, or a folder shaped like it in tests.
    explicit ProcOpenFileScanner(std::string procRoot = "/proc");

    [[nodiscard]] Result<std::vector<std::int64_t>> holders(const std::vector<std::string>& paths) override;

private:
    std::string m_procRoot;
};

}  // namespace sorvi::platform
