/*
 * Hands batches from one caller to a background thread through a bounded queue and keeps those
 * that could not be stored. submit() queues, threadMain() takes from the front, and handle() does
 * the storing, on either thread. The mutex guards the queue, the flags and the rejected list,
 * while m_writer passes to the caller once finish() has joined the thread.
 */
#include "worker/src/index_db/IndexWriterThread.h"

#include <system_error>
#include <utility>

namespace sorvi::worker {

IndexWriterThread::IndexWriterThread(std::unique_ptr<AnalysisIndexWriter> writer) : m_writer(std::move(writer)) {
    try {
        m_running = true;
        m_thread = std::thread([this] { threadMain(); });
    } catch (const std::system_error&) {
        m_running = false;
    }
}

IndexWriterThread::~IndexWriterThread() {
    finish();
}

void IndexWriterThread::submit(std::vector<AnalysisIndexRecord>&& batch, int tag) {
    {
        std::unique_lock lock(m_mutex);
        if (m_running) {
            m_room.wait(lock, [&] { return m_queue.size() < kQueueLimit; });
            const bool wasEmpty = m_queue.empty();
            m_queue.push_back(Rejected{std::move(batch), tag});
            lock.unlock();
            // The one consumer sleeps only on an empty queue, so only the push that ends emptiness
            // has to wake it.
            if (wasEmpty) m_ready.notify_one();
            return;
        }
    }
    handle(std::move(batch), tag);
}

bool IndexWriterThread::failed() const {
    std::lock_guard lock(m_mutex);
    return m_failed;
}

void IndexWriterThread::finish() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_running) return;
        m_finishing = true;
    }
    m_ready.notify_one();
    m_thread.join();
    std::lock_guard lock(m_mutex);
    m_running = false;
}

std::vector<IndexWriterThread::Rejected> IndexWriterThread::takeRejected() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_rejected, {});
}

std::optional<std::uint64_t> IndexWriterThread::commit() {
    finish();
    if (!m_writer) return std::nullopt;
    auto committed = m_writer->commit();
    m_writer.reset();
    return committed;
}

void IndexWriterThread::threadMain() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_ready.wait(lock, [&] { return !m_queue.empty() || m_finishing; });
        // The queue is tested rather than m_finishing, so batches still waiting at finish() are
        // handled before the thread ends.
        if (m_queue.empty()) return;  // finishing and nothing left
        Rejected next = std::move(m_queue.front());
        m_queue.pop_front();
        // The caller can be blocked only at 16 waiting batches, so only the removal that leaves 15
        // has to signal room.
        const bool wasFull = m_queue.size() + 1 == kQueueLimit;
        lock.unlock();
        if (wasFull) m_room.notify_one();
        handle(std::move(next.batch), next.tag);
        lock.lock();
    }
}

void IndexWriterThread::handle(std::vector<AnalysisIndexRecord>&& batch, int tag) {
    // Only this call touches m_writer while the thread runs; the flags are shared.
    bool failedNow = false;
    if (m_writer && !m_writer->insert(batch)) {
        m_writer.reset();
        failedNow = true;
    }
    std::lock_guard lock(m_mutex);
    if (failedNow) m_failed = true;
    if (m_failed) m_rejected.push_back(Rejected{std::move(batch), tag});
}

}  // namespace sorvi::worker
