#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/Result.h"
#include "platform/TreeEntryStat.h"

namespace sorvi::platform {

// A regular file of an open folder as examined through its own handle: its status and how many
// of its first bytes were read into the caller's buffer (nothing when it could not be opened).
struct RegularFileHead {
    TreeEntryStat status;
    std::optional<std::size_t> headBytes;
};

// The regular file `name` in the open folder `dirFd`, opened without following a final link,
// without blocking on a FIFO or device and without touching its access time (O_NOATIME where
// the file is ours), examined on that handle (its status read as readStatusAt reads it, birth
// time included), its first bytes read into `buffer` (one read when the file is no longer than
// the buffer) and closed: the status and the bytes belong to one object. A file that exists but cannot be opened (no permission) is examined by name
// without following a link and has no head. Fails when `name` is no single entry name (EINVAL),
// is gone (ENOENT …) or is not a regular file (EINVAL).
[[nodiscard]] Result<RegularFileHead> examineRegularFileAt(int dirFd, std::string_view name, std::span<char> buffer);

// Examines regular files of open folders, a batch at a time, each with exactly the outcome
// examineRegularFileAt gives it.
//
// Where the kernel offers a submission ring (io_uring), a batch's opens, reads and closes go
// through it, three kernel entries a batch instead of three a file; each file's status still
// comes from its own handle, so status and bytes belong to one object. Without a ring
// (the kernel refuses one at set-up, or `allowRing` is false), each file is examined on its own.
//
// Failure roads, each giving the file the outcome it has on its own:
//  - an open the ring reports failed for any reason but the file being gone, a link or not in a
//    folder (no permission, O_NOATIME refused, out of descriptors) is done again on its own once
//    the batch's descriptors are closed;
//  - a read the ring reports short goes on from where it stopped with plain reads; one it
//    reports interrupted is done again;
//  - a ring that fails (refuses a submission past its retries) is not used again: what it did
//    not run is done with plain calls.
// Descriptors: every descriptor the batch opened is closed before examine() returns, on every
// road. A close the ring reports failed has released its descriptor all the same (Linux frees
// a descriptor whatever close reports); a close the ring never ran is done with a plain close.
// The one exception is an operation the kernel took but never reported because the ring stopped
// answering: its descriptor is left to the kernel, as closing that number here could close one
// another thread has been given since.
//
// Not thread-safe: one object per thread (the ring has one submitter).
class RegularFileExaminer {
public:
    static constexpr std::size_t batchLimit = 32;

    struct Request {
        int dirFd = -1;
        std::string_view name;
        std::span<char> buffer;
    };

    // One operation for a submission ring. Read reads from offset 0.
    struct RingOperation {
        enum class Kind : std::uint8_t { Open, Read, Close };
        Kind kind = Kind::Open;
        int fd = -1;                 // Open: the folder; Read, Close: the file
        const char* name = nullptr;  // Open: the entry's name, NUL-terminated
        int flags = 0;               // Open: the open flags
        char* buffer = nullptr;      // Read
        std::uint32_t length = 0;    // Read
    };

    // What became of one operation handed to a ring.
    struct RingCompletion {
        enum class State : std::uint8_t {
            NotRun,  // never reached the kernel
            Done,    // completed with `result`
            Lost,    // reached the kernel, but the ring stopped answering before it reported
        };
        State state = State::NotRun;
        int result = 0;  // Done: what the call gives (a descriptor, a count, 0) or -errno
    };

    // A submission ring of one thread.
    class Ring {
    public:
        virtual ~Ring() = default;
        // Hands the operations (at most the size the ring was opened with) to the kernel together
        // and waits until each has completed, filling one completion per operation. False when
        // the ring failed: the completions say what ran, and the ring is not used again.
        [[nodiscard]] virtual bool run(std::span<const RingOperation> operations,
                                       std::span<RingCompletion> completions) = 0;
    };

    // The kernel calls the examiner makes, one virtual function each, so a test can make any
    // of them fail. Each returns what the system call returns, with -errno in place of -1 and
    // errno. The base class makes the real calls; `real()` is a process-wide instance of it,
    // safe to share between threads.
    class SystemCalls {
    public:
        virtual ~SystemCalls() = default;
        // A ring for `size` operations at a time, or null when the kernel offers none (an old
        // kernel, rings turned off or filtered).
        [[nodiscard]] virtual std::unique_ptr<Ring> openRing(unsigned size);
        [[nodiscard]] virtual int openAt(int dirFd, const char* name, int flags);
        // The status of the open file, read as platform::readStatusAt reads it (birth time included).
        [[nodiscard]] virtual int status(int fd, TreeEntryStat& status);
        // The same for an entry of a folder, no final link followed.
        [[nodiscard]] virtual int statusAt(int dirFd, const char* name, TreeEntryStat& status);
        [[nodiscard]] virtual long pread(int fd, char* buffer, std::size_t size, std::int64_t offset);
        virtual int close(int fd);

        [[nodiscard]] static SystemCalls& real();
    };

    // Examines through the real kernel calls.
    explicit RegularFileExaminer(bool allowRing = true);
    // Examines through `calls`, which must outlive the examiner.
    explicit RegularFileExaminer(SystemCalls& calls, bool allowRing = true);
    ~RegularFileExaminer();
    RegularFileExaminer(const RegularFileExaminer&) = delete;
    RegularFileExaminer& operator=(const RegularFileExaminer&) = delete;

    [[nodiscard]] bool usesRing() const noexcept;

    // One result per request, in order, replacing what `results` held. A batch of more than
    // batchLimit requests is examined one by one.
    void examine(std::span<const Request> requests, std::vector<Result<RegularFileHead>>& results);

private:
    SystemCalls& m_calls;
    std::unique_ptr<Ring> m_ring;
};

}  // namespace sorvi::platform
