#include "worker/src/lib/ParallelWalker.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sched.h>

#include "platform/UniqueFd.h"
#include "worker/src/lib/EntryPipeline.h"
#include "worker/src/lib/PathText.h"
#include "platform/Saturating.h"

namespace sorvi::worker {

namespace {

struct DirHandle {
    explicit DirHandle(platform::UniqueFd handle) : fd(std::move(handle)) {}
    platform::UniqueFd fd;
};

struct WalkTask {
    std::string path;
    std::shared_ptr<DirHandle> parent;  // open handle of the parent; null for a root
    std::uint32_t nameLength = 0;
    std::uint32_t root = 0;
    std::uint64_t id = 0;
    std::uint64_t device = 0;  // the directory's device as its parent listed it
    std::int64_t size = 0;     // the directory's own size as its parent listed it
    FileSystemKind fileSystem;  // its parent's, unless checkFileSystem
    bool checkFileSystem = true;
};

// Listings travel in batches, so a walker thread wakes the consumer once per batch rather than
// once per directory. The bound is in listings: senders block while 4,096 or more are queued,
// enough to ride out the consumer losing its processor for a time slice on a busy machine
// (with a bound of 256 every walker thread stalled whenever that happened).
class ListingChannel {
public:
    enum class Receive { Item, Timeout, Closed };

    explicit ListingChannel(std::size_t senders) : m_senders(senders) {}

    bool send(std::vector<DirectoryListing>&& batch) {
        if (batch.empty()) return true;
        std::unique_lock lock(m_mutex);
        m_notFull.wait(lock, [&] { return m_queued < kCapacity || m_receiverGone; });
        if (m_receiverGone) return false;
        m_queued += batch.size();
        m_queue.push_back(std::move(batch));
        const bool wake = m_consumerWaiting;
        lock.unlock();
        if (wake) m_notEmpty.notify_one();
        return true;
    }

    Receive receive(std::vector<DirectoryListing>& out, std::chrono::milliseconds timeout) {
        std::unique_lock lock(m_mutex);
        m_consumerWaiting = true;
        const bool ready = m_notEmpty.wait_for(lock, timeout, [&] { return !m_queue.empty() || m_senders == 0; });
        m_consumerWaiting = false;
        if (!ready) return Receive::Timeout;
        if (m_queue.empty()) return Receive::Closed;
        out = std::move(m_queue.front());
        m_queue.pop_front();
        const bool wasFull = m_queued >= kCapacity;
        m_queued -= out.size();
        lock.unlock();
        if (wasFull) m_notFull.notify_all();
        return Receive::Item;
    }

    void senderDone() {
        std::lock_guard lock(m_mutex);
        if (--m_senders == 0) m_notEmpty.notify_all();
    }

    void closeReceiver() {
        std::lock_guard lock(m_mutex);
        m_receiverGone = true;
        m_queue.clear();
        m_notFull.notify_all();
    }

private:
    static constexpr std::size_t kCapacity = 4096;
    std::mutex m_mutex;
    std::condition_variable m_notFull;
    std::condition_variable m_notEmpty;
    std::deque<std::vector<DirectoryListing>> m_queue;
    std::size_t m_queued = 0;
    std::size_t m_senders;
    bool m_consumerWaiting = false;
    bool m_receiverGone = false;
};

class Walk {
public:
    static constexpr std::size_t kBatchListings = 256;
    static constexpr std::size_t kBatchEntries = 16384;

    Walk(const std::vector<std::string>& roots, const WalkFilter& filter, unsigned threads)
        : m_filter(filter), m_channel(threads), m_nextId(roots.size()) {
        for (std::size_t i = 0; i < roots.size(); ++i) {
            WalkTask task;
            task.path = roots[i];
            task.root = static_cast<std::uint32_t>(i);
            task.id = i;
            m_pending.push_back(std::move(task));
        }
    }

    // Each thread walks the subtree it took depth first on a stack of its own, taking the shared
    // lock only to hand work to threads that ran out of it or to take some when it ran out
    // itself: the threads stay busy without a lock acquisition and a wake-up per directory.
    void threadMain() {
        std::vector<WalkTask> local;
        bool active = false;  // counted in m_active: this thread holds work
        std::vector<DirectoryListing> batch;
        std::size_t batchEntries = 0;
        std::vector<WalkTask> children;
        try {
            while (!m_stop.load(std::memory_order_relaxed)) {
                WalkTask task;
                if (!local.empty()) {
                    task = std::move(local.back());
                    local.pop_back();
                } else if (!takeShared(task, active, batch, batchEntries)) {
                    break;
                }
                DirectoryListing listing;
                children.clear();
                enumerate(task, listing, children);
                for (auto& child : children) local.push_back(std::move(child));
                if (local.size() > 1 && m_idle.load(std::memory_order_relaxed) > 0) share(local);
                batchEntries += listing.entries.size() + 1;
                batch.push_back(std::move(listing));
                if (batch.size() >= kBatchListings || batchEntries >= kBatchEntries) {
                    // Sending may block while the consumer is behind: idle threads get their part
                    // of this thread's work first.
                    if (local.size() > 1 && m_idle.load(std::memory_order_relaxed) > 0) share(local);
                    if (!m_channel.send(std::move(batch))) break;
                    batch.clear();
                    batchEntries = 0;
                }
            }
            (void)m_channel.send(std::move(batch));
        } catch (const std::exception& error) {
            fail(active, error.what());
        } catch (...) {
            fail(active, "unknown exception");
        }
        m_channel.senderDone();
    }

    // A walker thread that could not be started counts as a failed one.
    void notStarted(const char* what) {
        fail(false, what);
        m_channel.senderDone();
    }

    void consume(const WalkConsumer& consumer) {
        std::vector<DirectoryListing> batch;
        bool goOn = true;
        while (goOn && !m_failed.load()) {
            const auto result = m_channel.receive(batch, std::chrono::milliseconds(50));
            if (result == ListingChannel::Receive::Closed) break;
            if (m_failed.load()) break;
            if (result == ListingChannel::Receive::Timeout) {
                goOn = consumer(nullptr);
            } else {
                for (auto& listing : batch) {
                    goOn = consumer(&listing);
                    if (!goOn || m_failed.load()) break;
                }
            }
            if (!goOn) stopAll();
        }
        m_channel.closeReceiver();
    }

    WalkOutcome outcome() {
        WalkOutcome outcome;
        std::lock_guard lock(m_mutex);
        outcome.failed = m_failed.load();
        outcome.failure = m_failure;
        return outcome;
    }

private:
    // Takes a task from the shared pool, for a thread whose own stack ran out (which then no
    // longer holds work). Before waiting for work the thread hands over what it has listed, so
    // no listing is held back while the thread idles. False when the walk is over.
    bool takeShared(WalkTask& task, bool& active, std::vector<DirectoryListing>& batch, std::size_t& batchEntries) {
        std::unique_lock lock(m_mutex);
        if (active) {
            --m_active;
            active = false;
        }
        while (true) {
            if (m_done || m_stop.load(std::memory_order_relaxed)) return false;
            if (!m_pending.empty()) {
                task = std::move(m_pending.back());
                m_pending.pop_back();
                ++m_active;
                active = true;
                return true;
            }
            if (m_active == 0) {
                m_done = true;
                lock.unlock();
                m_wake.notify_all();
                return false;
            }
            if (!batch.empty()) {
                lock.unlock();
                if (!m_channel.send(std::move(batch))) return false;
                batch.clear();
                batchEntries = 0;
                lock.lock();
                continue;
            }
            m_idle.fetch_add(1, std::memory_order_relaxed);
            m_wake.wait(lock);
            m_idle.fetch_sub(1, std::memory_order_relaxed);
        }
    }

    // Hands the older half of this thread's stack (the folders nearest the top of its subtree,
    // the most work each) to the shared pool and wakes as many idle threads as it can keep busy.
    void share(std::vector<WalkTask>& local) {
        const std::size_t given = local.size() / 2;
        std::size_t wake = 0;
        {
            std::lock_guard lock(m_mutex);
            for (std::size_t i = 0; i < given; ++i) m_pending.push_back(std::move(local[i]));
            wake = std::min(given, m_idle.load(std::memory_order_relaxed));
        }
        local.erase(local.begin(), local.begin() + static_cast<std::ptrdiff_t>(given));
        for (std::size_t i = 0; i < wake; ++i) m_wake.notify_one();
    }

    void stopAll() {
        m_stop.store(true);
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
    }

    void fail(bool active, const char* what) {
        {
            std::lock_guard lock(m_mutex);
            if (active) --m_active;
            if (!m_failed.load()) m_failure = std::string("a walker thread failed: ") + what;
            m_failed.store(true);
            m_done = true;
        }
        m_stop.store(true);
        m_wake.notify_all();
    }

    void enumerate(WalkTask& task, DirectoryListing& listing, std::vector<WalkTask>& children) {
        listing.path = std::move(task.path);
        listing.root = task.root;
        listing.task = task.id;
        platform::UniqueFd fd;
        if (task.parent) {
            // The name ends the path, so it is NUL-terminated in place.
            fd = openDirectoryAt(task.parent->fd.get(), listing.path.c_str() + (listing.path.size() - task.nameLength));
        } else {
            fd = openDirectoryAt(AT_FDCWD, listing.path);
        }
        const int openError = errno;
        task.parent.reset();
        if (!fd) {
            noteUnreadable(listing, listing.path, openError);
            return;
        }
        if (task.root == task.id) {
            EntryStatus own;
            if (statFd(fd.get(), own)) {
                task.device = own.device;
                task.size = own.logicalBytes;
                listing.opened = walkedAsOf(own);
            }
        }
        if (task.checkFileSystem) {
            task.fileSystem = fileSystemKindOf(fd.get());
            if (task.fileSystem.pseudo) {
                noteUnreadable(listing, listing.path, EXDEV);
                return;
            }
        }
        auto handle = std::make_shared<DirHandle>(std::move(fd));
        const int dirFd = handle->fd.get();
        const std::uint64_t dirDevice = task.device;
        EntryStatus status;
        DirectoryReader reader(dirFd);
        const int error = reader.forEach([&](std::string_view name, DirectoryReader::Hint hint, std::uint64_t inode) {
            if (m_stop.load(std::memory_order_relaxed)) return false;
            ListedEntry entry;
            if (!resolveEntry(dirFd, name.data(), hint, inode, dirDevice, status)) {  // NUL-terminated in place
                noteUnreadable(listing, joinPath(listing.path, name), errno);
                return true;
            }
            entry.kind = status.kind;
            entry.device = status.device;
            entry.inode = status.inode;
            entry.mount = status.mount;
            if (status.kind == EntryKind::File) {
                entry.linkCount = status.linkCount;
                entry.allocatedBytes = status.allocatedBytes;
            } else if (status.kind == EntryKind::Directory) {
                entry.isMountPoint = status.isMountRoot;
            }
            const WalkDecision decision = m_filter(listing.root, listing.path, name, entry);
            if (decision == WalkDecision::Drop) return true;
            if (decision == WalkDecision::Fold && entry.kind != EntryKind::Directory) {
                ++listing.foldedEntries;
                if (entry.kind == EntryKind::File) {
                    ++listing.foldedFiles;
                    listing.foldedBytes = platform::saturatingAdd(listing.foldedBytes, entry.allocatedBytes);
                }
                return true;
            }
            entry.nameOffset = static_cast<std::uint32_t>(listing.names.size());
            entry.nameLength = static_cast<std::uint32_t>(name.size());
            listing.names.append(name);
            if (entry.kind == EntryKind::Directory) {
                entry.childTask = m_nextId.fetch_add(1, std::memory_order_relaxed);
                WalkTask child;
                child.path = joinPath(listing.path, name);
                child.parent = handle;
                child.nameLength = static_cast<std::uint32_t>(name.size());
                child.root = listing.root;
                child.id = entry.childTask;
                child.device = entry.device;
                child.size = status.logicalBytes;  // directories always come from a statx
                child.fileSystem = task.fileSystem;
                child.checkFileSystem = entry.device != dirDevice || entry.isMountPoint;
                children.push_back(std::move(child));
            }
            listing.entries.push_back(entry);
            return true;
        }, readsInOneBlock(task.fileSystem, task.size));
        if (error != 0) noteUnreadable(listing, listing.path, error);
    }

    static void noteUnreadable(DirectoryListing& listing, std::string path, int error) {
        ++listing.unreadable;
        if (listing.unreadablePlaces.size() < 4) listing.unreadablePlaces.push_back(UnreadablePlace{std::move(path), error});
    }

    const WalkFilter& m_filter;
    ListingChannel m_channel;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<WalkTask> m_pending;
    std::size_t m_active = 0;
    std::atomic<std::size_t> m_idle{0};  // threads waiting for work; written under m_mutex
    bool m_done = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_failed{false};
    std::string m_failure;
    std::atomic<std::uint64_t> m_nextId;
};

}  // namespace

unsigned availableProcessors() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 4;
    const int count = CPU_COUNT(&set);
    return count <= 0 ? 4 : static_cast<unsigned>(count);
}

unsigned walkerThreadCount() noexcept {
    const unsigned count = availableProcessors();
    if (count < 2) return 2;
    if (count > 8) return 8;
    return count;
}

WalkOutcome walkParallelRoots(const std::vector<std::string>& roots, const WalkFilter& filter,
                              const WalkConsumer& consume, unsigned threads) {
    if (threads == 0) threads = 1;
    Walk walk(roots, filter, threads);
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
        try {
            pool.emplace_back([&walk] { walk.threadMain(); });
        } catch (const std::exception& error) {
            walk.notStarted(error.what());
        }
    }
    walk.consume(consume);
    for (auto& thread : pool) thread.join();
    return walk.outcome();
}

}  // namespace sorvi::worker
