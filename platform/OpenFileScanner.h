#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace sorvi::platform {

// Which processes hold given files open. The Linux form looks through /proc: every process of
// the caller's own user (other users' processes cannot be inspected without privileges and are
// not looked at), its open descriptors and, where the kernel lets us read them, its file
// mappings. Files are compared by device and
// inode, so a file reached under another name counts too. Thread-safe.
class OpenFileScanner {
public:
    virtual ~OpenFileScanner() = default;

    // The identifiers of the processes (this one included) that hold one of `paths` open,
    // ascending. Paths that do not exist are ignored. A process of this user whose descriptors
    // are closed to us (one that made itself non-dumpable, as ssh-agent and keyring daemons do)
    // is passed over, as lsof and fuser pass over what they may not read, and named once in the
    // log. An Error when the answer cannot be trusted: the process list cannot be read, this
    // process's own descriptors cannot be read, or the descriptors of another process of this
    // user could not be listed for another reason than its having ended or refusing us. Callers
    // treat an Error as "open".
    [[nodiscard]] virtual Result<std::vector<std::int64_t>> holders(const std::vector<std::string>& paths) = 0;
};

class ProcOpenFileScanner final : public OpenFileScanner {
public:
    // `procRoot` is /proc, or a folder shaped like it in tests.
    explicit ProcOpenFileScanner(std::string procRoot = "/proc");

    [[nodiscard]] Result<std::vector<std::int64_t>> holders(const std::vector<std::string>& paths) override;

private:
    std::string m_procRoot;
};

}  // namespace sorvi::platform
