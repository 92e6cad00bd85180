#include "platform/RegularFileExaminer.h"

#include <fcntl.h>
#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/FileTimes.h"

namespace sorvi::platform {
namespace {

using Calls = RegularFileExaminer::SystemCalls;
using RingOperation = RegularFileExaminer::RingOperation;
using RingCompletion = RegularFileExaminer::RingCompletion;

constexpr int kRegularFileFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

// Whether `name` names an entry of a folder (no separators, no NUL), copied NUL-terminated into
// `out`.
bool copyEntryName(std::string_view name, char (&out)[NAME_MAX + 1]) {
    if (name.empty() || name.size() > NAME_MAX || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return false;
    }
    name.copy(out, name.size());
    out[name.size()] = '\0';
    return true;
}

// Failures of an open that leave nothing to examine: the file is gone, was replaced by a link
// (ELOOP) or its folder by something else.
bool meansNothingThere(int error) { return error == ENOENT || error == ELOOP || error == ENOTDIR; }

// Opens `name` in the folder `dirFd` to read its first bytes. Looking at a file is not using it:
// its access time stays as it was (O_NOATIME; refused for a file of another owner, which is
// opened without it). A descriptor or -errno.
int openRegularAt(Calls& calls, int dirFd, const char* name) {
    const int fd = calls.openAt(dirFd, name, kRegularFileFlags | O_NOATIME);
    if (fd != -EPERM) return fd;
    return calls.openAt(dirFd, name, kRegularFileFlags);
}

// Reads from the start of the open regular file until `buffer` is full or the file ended,
// `filled` bytes of it being read already. A file no longer than the buffer is read in one call:
// the end it reports is the size the handle was just stamped with, so no second read is needed
// to find it.
std::optional<std::size_t> readRegularHead(Calls& calls, int fd, const TreeEntryStat& status, std::span<char> buffer,
                                           std::size_t filled = 0) {
    const std::size_t known = status.logicalBytes > 0 ? static_cast<std::size_t>(status.logicalBytes) : 0;
    while (filled < buffer.size()) {
        if (filled > 0 && known > 0 && filled >= known) break;
        const long count =
            calls.pread(fd, buffer.data() + filled, buffer.size() - filled, static_cast<std::int64_t>(filled));
        if (count == -EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    return filled;
}

Result<RegularFileHead> examineWith(Calls& calls, int dirFd, std::string_view name, std::span<char> buffer) {
    char text[NAME_MAX + 1];
    if (!copyEntryName(name, text)) return Error::fromErrno(EINVAL, "openat", std::string(name));
    TreeEntryStat status;
    const int fd = openRegularAt(calls, dirFd, text);
    if (fd < 0) {
        // Otherwise it may still be a file this process cannot open, whose status is all there
        // is to know.
        if (meansNothingThere(-fd)) return Error::fromErrno(-fd, "openat", text);
        if (const int failed = calls.statusAt(dirFd, text, status); failed < 0) {
            return Error::fromErrno(-failed, "fstatat", text);
        }
        if (!status.isRegularFile()) return Error::fromErrno(EINVAL, "fstatat", text);
        return RegularFileHead{status, std::nullopt};
    }
    Result<RegularFileHead> result = Error{};
    if (const int failed = calls.status(fd, status); failed < 0) {
        result = Error::fromErrno(-failed, "fstat", text);
    } else if (!status.isRegularFile()) {
        result = Error::fromErrno(EINVAL, "fstat", text);
    } else {
        result = RegularFileHead{status, readRegularHead(calls, fd, status, buffer)};
    }
    // A read-only descriptor: close has nothing to lose, whatever it reports.
    (void)calls.close(fd);
    return result;
}

// The kernel's submission ring (io_uring), driven through its raw system calls: one thread
// queues operations and submits them with one kernel entry that also waits for them all.
class KernelRing final : public RegularFileExaminer::Ring {
public:
    KernelRing() = default;
    KernelRing(const KernelRing&) = delete;
    KernelRing& operator=(const KernelRing&) = delete;
    ~KernelRing() override {
        if (m_entries != MAP_FAILED) ::munmap(m_entries, m_entriesBytes);
        if (m_rings != MAP_FAILED) ::munmap(m_rings, m_ringsBytes);
        if (m_fd >= 0) ::close(m_fd);
    }

    static std::unique_ptr<KernelRing> open(unsigned size) {
        auto ring = std::make_unique<KernelRing>();
        io_uring_params params{};
        // One thread submits and reaps, and only when it waits: completions need no interrupt.
        // An operation that cannot start does not hold back the ones after it.
        params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN | IORING_SETUP_SUBMIT_ALL;
        ring->m_fd = static_cast<int>(::syscall(__NR_io_uring_setup, size, &params));
        if (ring->m_fd < 0 && errno == EINVAL) {  // a kernel older than those flags
            params = io_uring_params{};
            ring->m_fd = static_cast<int>(::syscall(__NR_io_uring_setup, size, &params));
        }
        if (ring->m_fd < 0) return nullptr;
        if ((params.features & IORING_FEAT_SINGLE_MMAP) == 0 || params.sq_entries < size ||
            params.cq_entries < size) {
            return nullptr;
        }
        ring->m_size = size;
        ring->m_ringsBytes = std::max<std::size_t>(params.sq_off.array + params.sq_entries * sizeof(unsigned),
                                                   params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe));
        ring->m_rings = ::mmap(nullptr, ring->m_ringsBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE,
                               ring->m_fd, IORING_OFF_SQ_RING);
        if (ring->m_rings == MAP_FAILED) return nullptr;
        ring->m_entriesBytes = params.sq_entries * sizeof(io_uring_sqe);
        ring->m_entries = ::mmap(nullptr, ring->m_entriesBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE,
                                 ring->m_fd, IORING_OFF_SQES);
        if (ring->m_entries == MAP_FAILED) return nullptr;
        auto* base = static_cast<char*>(ring->m_rings);
        ring->m_sqTail = reinterpret_cast<unsigned*>(base + params.sq_off.tail);
        ring->m_sqMask = *reinterpret_cast<unsigned*>(base + params.sq_off.ring_mask);
        ring->m_sqArray = reinterpret_cast<unsigned*>(base + params.sq_off.array);
        ring->m_cqHead = reinterpret_cast<unsigned*>(base + params.cq_off.head);
        ring->m_cqTail = reinterpret_cast<unsigned*>(base + params.cq_off.tail);
        ring->m_cqMask = *reinterpret_cast<unsigned*>(base + params.cq_off.ring_mask);
        ring->m_cqes = reinterpret_cast<io_uring_cqe*>(base + params.cq_off.cqes);
        ring->m_sqes = static_cast<io_uring_sqe*>(ring->m_entries);
        ring->m_tail = *ring->m_sqTail;
        return ring;
    }

    bool run(std::span<const RingOperation> operations, std::span<RingCompletion> completions) override {
        const auto count = static_cast<unsigned>(std::min<std::size_t>(operations.size(), m_size));
        for (unsigned i = 0; i < completions.size(); ++i) completions[i] = RingCompletion{};
        if (count == 0) return operations.empty();
        for (unsigned i = 0; i < count; ++i) queue(operations[i], i);
        // The entries are written before the kernel may see the new tail.
        __atomic_store_n(m_sqTail, m_tail, __ATOMIC_RELEASE);

        // The kernel takes queued entries in order: the first `submitted` reached it, and each of
        // those completes and is reported. A kernel short of resources (EAGAIN, EBUSY) is asked
        // again a few times; after that, or any other refusal, the ring is given up.
        unsigned submitted = 0;
        unsigned reported = 0;
        int refusals = 0;
        bool failed = false;
        while (reported < count) {
            const long entered = ::syscall(__NR_io_uring_enter, m_fd, count - submitted, count - reported,
                                           IORING_ENTER_GETEVENTS, nullptr, 0);
            if (entered >= 0) {
                submitted += std::min(count - submitted, static_cast<unsigned>(entered));
            } else if (errno != EINTR && ((errno != EAGAIN && errno != EBUSY) || ++refusals > kRefusalLimit)) {
                failed = true;
            }
            reported += reap(completions);
            if (failed) break;
        }
        if (failed) {
            for (unsigned i = 0; i < submitted; ++i) {
                if (completions[i].state == RingCompletion::State::NotRun) completions[i].state = RingCompletion::State::Lost;
            }
        }
        return !failed && count == operations.size();
    }

private:
    static constexpr int kRefusalLimit = 100;

    void queue(const RingOperation& operation, unsigned tag) {
        const unsigned slot = m_tail & m_sqMask;
        m_sqArray[slot] = slot;
        io_uring_sqe& entry = m_sqes[slot];
        std::memset(&entry, 0, sizeof entry);
        entry.fd = operation.fd;
        entry.user_data = tag;
        switch (operation.kind) {
            case RingOperation::Kind::Open:
                entry.opcode = IORING_OP_OPENAT;
                entry.addr = reinterpret_cast<std::uintptr_t>(operation.name);
                entry.open_flags = static_cast<std::uint32_t>(operation.flags);
                break;
            case RingOperation::Kind::Read:
                entry.opcode = IORING_OP_READ;
                entry.addr = reinterpret_cast<std::uintptr_t>(operation.buffer);
                entry.len = operation.length;
                entry.off = 0;
                break;
            case RingOperation::Kind::Close:
                entry.opcode = IORING_OP_CLOSE;
                break;
        }
        ++m_tail;
    }

    // Hands every completion the kernel posted to its operation; how many there were.
    unsigned reap(std::span<RingCompletion> completions) {
        unsigned head = *m_cqHead;
        const unsigned end = __atomic_load_n(m_cqTail, __ATOMIC_ACQUIRE);
        unsigned seen = 0;
        for (; head != end; ++head) {
            const io_uring_cqe& completion = m_cqes[head & m_cqMask];
            if (completion.user_data < completions.size()) {
                completions[completion.user_data] = RingCompletion{RingCompletion::State::Done, completion.res};
            }
            ++seen;
        }
        // The completions are read before the kernel may reuse their slots.
        __atomic_store_n(m_cqHead, head, __ATOMIC_RELEASE);
        return seen;
    }

    int m_fd = -1;
    unsigned m_size = 0;
    void* m_rings = MAP_FAILED;
    std::size_t m_ringsBytes = 0;
    void* m_entries = MAP_FAILED;
    std::size_t m_entriesBytes = 0;
    unsigned* m_sqTail = nullptr;
    unsigned m_sqMask = 0;
    unsigned* m_sqArray = nullptr;
    unsigned* m_cqHead = nullptr;
    unsigned* m_cqTail = nullptr;
    unsigned m_cqMask = 0;
    io_uring_cqe* m_cqes = nullptr;
    io_uring_sqe* m_sqes = nullptr;
    unsigned m_tail = 0;
};

int orErrno(long result) { return result < 0 ? -errno : static_cast<int>(result); }

}  // namespace

std::unique_ptr<RegularFileExaminer::Ring> Calls::openRing(unsigned size) { return KernelRing::open(size); }

int Calls::openAt(int dirFd, const char* name, int flags) { return orErrno(::openat(dirFd, name, flags)); }

int Calls::status(int fd, TreeEntryStat& status) { return -readStatusAt(fd, "", AT_EMPTY_PATH, status); }

int Calls::statusAt(int dirFd, const char* name, TreeEntryStat& status) {
    return -readStatusAt(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, status);
}

long Calls::pread(int fd, char* buffer, std::size_t size, std::int64_t offset) {
    const ssize_t count = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    return count < 0 ? -errno : static_cast<long>(count);
}

int Calls::close(int fd) { return orErrno(::close(fd)); }

Calls& Calls::real() {
    static Calls calls;
    return calls;
}

Result<RegularFileHead> examineRegularFileAt(int dirFd, std::string_view name, std::span<char> buffer) {
    return examineWith(Calls::real(), dirFd, name, buffer);
}

RegularFileExaminer::RegularFileExaminer(bool allowRing) : RegularFileExaminer(Calls::real(), allowRing) {}

RegularFileExaminer::RegularFileExaminer(SystemCalls& calls, bool allowRing) : m_calls(calls) {
    if (allowRing) m_ring = m_calls.openRing(static_cast<unsigned>(batchLimit));
}

RegularFileExaminer::~RegularFileExaminer() = default;

bool RegularFileExaminer::usesRing() const noexcept { return m_ring != nullptr; }

void RegularFileExaminer::examine(std::span<const Request> requests, std::vector<Result<RegularFileHead>>& results) {
    results.clear();
    if (!m_ring || requests.size() > batchLimit) {
        for (const Request& request : requests) {
            results.push_back(examineWith(m_calls, request.dirFd, request.name, request.buffer));
        }
        return;
    }
    struct File {
        char name[NAME_MAX + 1];
        int fd = -1;
        int openError = 0;  // the ring's open failed with this
        bool alone = false;  // to be examined on its own
        TreeEntryStat status;
        std::optional<Error> failure;
        std::optional<std::size_t> head;
    };
    const std::size_t count = requests.size();
    std::array<File, batchLimit> files;
    std::array<RingOperation, batchLimit> operations;
    std::array<RingCompletion, batchLimit> completions;
    std::array<std::size_t, batchLimit> fileOf;  // operation -> file
    std::size_t queued = 0;
    bool ringFailed = false;
    const auto runQueued = [&] {
        if (queued == 0) return;
        if (!m_ring->run(std::span(operations).first(queued), std::span(completions).first(queued))) ringFailed = true;
    };

    for (std::size_t i = 0; i < count; ++i) {
        if (!copyEntryName(requests[i].name, files[i].name)) {
            files[i].failure = Error::fromErrno(EINVAL, "openat", std::string(requests[i].name));
            continue;
        }
        // Refused for a file of another owner: that one is examined on its own below.
        operations[queued] = RingOperation{RingOperation::Kind::Open, requests[i].dirFd, files[i].name,
                                           kRegularFileFlags | O_NOATIME};
        fileOf[queued++] = i;
    }
    runQueued();
    for (std::size_t k = 0; k < queued; ++k) {
        File& file = files[fileOf[k]];
        if (completions[k].state != RingCompletion::State::Done) {
            file.alone = true;
        } else if (completions[k].result >= 0) {
            file.fd = completions[k].result;
        } else {
            file.openError = -completions[k].result;
        }
    }

    queued = 0;
    for (std::size_t i = 0; i < count; ++i) {
        File& file = files[i];
        if (file.fd < 0) continue;
        if (const int failed = m_calls.status(file.fd, file.status); failed < 0) {
            file.failure = Error::fromErrno(-failed, "fstat", file.name);
        } else if (!file.status.isRegularFile()) {
            file.failure = Error::fromErrno(EINVAL, "fstat", file.name);
        } else if (ringFailed) {
            file.head = readRegularHead(m_calls, file.fd, file.status, requests[i].buffer);
        } else {
            operations[queued] = RingOperation{RingOperation::Kind::Read, file.fd, nullptr, 0, requests[i].buffer.data(),
                                               static_cast<std::uint32_t>(requests[i].buffer.size())};
            fileOf[queued++] = i;
        }
    }
    runQueued();
    for (std::size_t k = 0; k < queued; ++k) {
        const std::size_t i = fileOf[k];
        File& file = files[i];
        const RingCompletion& read = completions[k];
        if (read.state == RingCompletion::State::Done && read.result >= 0) {
            // A short read goes on from where it stopped, as one by one.
            file.head = readRegularHead(m_calls, file.fd, file.status, requests[i].buffer,
                                        static_cast<std::size_t>(read.result));
        } else if (read.state != RingCompletion::State::Done || read.result == -EINTR || read.result == -EAGAIN) {
            file.head = readRegularHead(m_calls, file.fd, file.status, requests[i].buffer);
        }  // any other error leaves the head out, as one by one
    }

    queued = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (files[i].fd < 0) continue;
        if (ringFailed) {
            (void)m_calls.close(files[i].fd);
        } else {
            operations[queued] = RingOperation{RingOperation::Kind::Close, files[i].fd};
            fileOf[queued++] = i;
        }
    }
    runQueued();
    for (std::size_t k = 0; k < queued; ++k) {
        // A close that reached the kernel released the descriptor, whatever it reported.
        if (completions[k].state == RingCompletion::State::NotRun) (void)m_calls.close(files[fileOf[k]].fd);
    }

    for (std::size_t i = 0; i < count; ++i) {
        const Request& request = requests[i];
        File& file = files[i];
        if (file.failure) {
            results.push_back(std::move(*file.failure));
        } else if (file.fd >= 0) {
            results.push_back(RegularFileHead{file.status, file.head});
        } else if (!file.alone && meansNothingThere(file.openError)) {
            results.push_back(Error::fromErrno(file.openError, "openat", file.name));
        } else {
            // Not opened for another reason (no permission, out of descriptors) or not by the
            // ring: on its own, now that the batch's descriptors are closed.
            results.push_back(examineWith(m_calls, request.dirFd, request.name, request.buffer));
        }
    }
    if (ringFailed) m_ring.reset();
}

}  // namespace sorvi::platform
