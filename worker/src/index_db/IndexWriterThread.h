#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "worker/src/index_db/AnalysisIndexWriter.h"

namespace sorvi::worker {

// Runs an AnalysisIndexWriter on a thread of its own, so that storing rows in the index file
// overlaps the walk instead of holding up the thread that consumes its listings.
//
// Batches are stored strictly in the order they were submitted, exactly as calling
// AnalysisIndexWriter::insert for each in turn would: at the first batch that cannot be stored
// the writer is closed (its transaction abandoned), and that batch and every later one are
// kept, in order and with their tags, for the caller to send another way.
//
// One caller thread uses the object; the connection is only ever used by one thread at a
// time (the background thread while it runs, then the caller after finish()).
class IndexWriterThread {
public:
    struct Rejected {
        std::vector<AnalysisIndexRecord> batch;
        int tag = 0;
    };

    // Starts the thread. When it cannot be started the batches are stored on the caller's
    // thread as they are submitted.
    explicit IndexWriterThread(std::unique_ptr<AnalysisIndexWriter> writer);
    // Finishes (see finish()) and drops the writer without committing.
    ~IndexWriterThread();
    IndexWriterThread(const IndexWriterThread&) = delete;
    IndexWriterThread& operator=(const IndexWriterThread&) = delete;

    // Queues a batch. Blocks while 16 batches are waiting. After finish() the batch is
    // handled on the caller's thread at once.
    void submit(std::vector<AnalysisIndexRecord>&& batch, int tag);

    // True once a batch could not be stored (it may lag behind the queue).
    [[nodiscard]] bool failed() const;

    // Handles every queued batch and ends the thread. Idempotent.
    void finish();

    // After finish(): the batches that were not stored, the failing one first. Clears them.
    [[nodiscard]] std::vector<Rejected> takeRejected();

    // After finish(): commits and closes. The count of rows stored, or none when the commit
    // failed or a batch had failed.
    [[nodiscard]] std::optional<std::uint64_t> commit();

private:
    void threadMain();
    void handle(std::vector<AnalysisIndexRecord>&& batch, int tag);  // with m_mutex not held

    static constexpr std::size_t kQueueLimit = 16;

    std::unique_ptr<AnalysisIndexWriter> m_writer;  // null once a batch failed
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;    // work queued or finishing
    std::condition_variable m_room;     // the queue has room again
    std::deque<Rejected> m_queue;
    std::vector<Rejected> m_rejected;
    bool m_failed = false;
    bool m_finishing = false;
    bool m_running = false;
    std::thread m_thread;
};

}  // namespace sorvi::worker
