/*
 * Works out what a batch of file changes would produce, without writing a file. Each write() is
 * logged in the FakeFileChanges that began the batch and checked against its primed failures,
 * collisions and Trash state, while the result is kept in the batch for commit() to return. The
 * owner's mutex guards what batches share and the batch's mutex guards its results; the two are
 * not held together, so no lock order is needed.
 */
#include "plugin-kit/fakes/FakeFileChanges.h"

#include <filesystem>

namespace sorvi::pluginkit {

// Keeps its owner alive through a shared_ptr, so a batch may outlast the caller's own reference.
// It reads and changes the owner's private state directly, and must hold the owner's mutex to do
// so.
class FakeFileChangeBatch final : public FileChangeBatch {
public:
    FakeFileChangeBatch(std::shared_ptr<FakeFileChanges> owner, FileChangeDestination destination, FileChangeMode mode,
                        FileCollisionPolicy onCollision)
        : m_owner(std::move(owner)), m_destination(std::move(destination)), m_mode(mode), m_onCollision(onCollision) {}

    // A primed failure or a skipped collision comes back as `error` in a normally finished future.
    // The result is kept either way, so commit() lists those files too. Of the contents only the
    // size is used.
    QFuture<FileChangeResult> write(std::vector<std::uint8_t> contents, std::string original,
                                    std::optional<std::string> pathExtension) override {
        FileChangeResult result;
        result.original = original;
        const auto size = static_cast<std::int64_t>(contents.size());
        {
            std::lock_guard lock(m_owner->m_mutex);
            // Logged before the outcome is known, so writes() also lists files that then fail or
            // are skipped.
            m_owner->m_writes.push_back({original, size, m_mode});
            if (auto failure = m_owner->m_failures.find(original); failure != m_owner->m_failures.end()) {
                result.error = failure->second;
            } else {
                std::string output = outputPath(original, pathExtension, m_owner->m_trashUnavailable);
                bool skipped = false;
                // Only primed paths collide, compared as exact strings. Outputs of earlier writes
                // are not added to the set, so two writes with the same output both get that path.
                if (m_owner->m_collisions.contains(output)) {
                    if (m_onCollision == FileCollisionPolicy::Skip) {
                        result.error = "An item with that name already exists.";
                        skipped = true;
                    } else {
                        // Policies other than Skip number the name: "/a/photo.jpg" becomes
                        // "/a/photo 2.jpg". The new name is not looked up again.
                        const std::filesystem::path p(output);
                        const std::string ext = p.extension().string();
                        output = (p.parent_path() / (p.stem().string() + " 2" + ext)).string();
                    }
                }
                if (!skipped) {
                    result.output = output;
                    result.bytesAfter = size;
                    if (m_mode == FileChangeMode::ReplaceOriginal)
                        result.originalDisposition = m_owner->m_trashUnavailable ? OriginalDisposition::TrashUnavailable
                                                                                 : OriginalDisposition::MovedToTrash;
                }
            }
        }
        {
            std::lock_guard lock(m_mutex);
            m_results.push_back(result);
        }
        return QtFuture::makeReadyFuture(result);
    }

    // Counts the call and returns a copy of the results so far. The batch stays open: a second
    // commit() counts again and returns the earlier results with any added since.
    PluginFuture<FileChangeReceipt> commit() override {
        {
            std::lock_guard lock(m_owner->m_mutex);
            ++m_owner->m_committed;
        }
        std::lock_guard lock(m_mutex);
        return readyFuture<FileChangeReceipt>(FileChangeReceipt{m_results});
    }

    // Only the counter changes; the batch's results and the owner's logged writes stay.
    QFuture<void> rollBack() override {
        std::lock_guard lock(m_owner->m_mutex);
        ++m_owner->m_rolledBack;
        return QtFuture::makeReadyFuture();
    }

private:
    // The Trash state is passed in because the caller already holds the owner's mutex. Only the
    // last extension is replaced: "/a/b.tar.gz" with "zip" has the stem "b.tar" and gives
    // "b.tar.zip".
    std::string outputPath(const std::string& original, const std::optional<std::string>& newExtension,
                           bool trashUnavailable) const {
        const std::filesystem::path input(original);
        std::string ext = newExtension ? *newExtension : input.extension().string();
        // Makes "jpg" and ".jpg" equal, since one dot is put back below. A new extension that is
        // present but empty leaves the output without one.
        if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
        const std::string dotted = ext.empty() ? std::string() : "." + ext;
        const std::string base = input.stem().string();
        // With the Trash unavailable a replacement falls through to the destination, as a new file
        // does.
        if (m_mode == FileChangeMode::ReplaceOriginal && !trashUnavailable)
            return (input.parent_path() / (base + dotted)).string();
        if (const auto* folder = std::get_if<FileChangeDestination::Folder>(&m_destination.value))
            return (std::filesystem::path(folder->path) / (base + dotted)).string();
        // std::get throws if the destination holds another alternative, so a new kind needs its
        // own branch above. "/a/x.png" with the suffix "-small" gives "/a/x-small.png".
        const auto& beside = std::get<FileChangeDestination::BesideOriginal>(m_destination.value);
        return (input.parent_path() / (base + beside.suffix + dotted)).string();
    }

    std::shared_ptr<FakeFileChanges> m_owner;
    FileChangeDestination m_destination;
    FileChangeMode m_mode;
    FileCollisionPolicy m_onCollision;
    std::mutex m_mutex;
    std::vector<FileChangeResult> m_results;
};

PluginFuture<std::shared_ptr<FileChangeBatch>> FakeFileChanges::beginBatch(FileChangeDestination destination,
                                                                           FileChangeMode mode,
                                                                           FileCollisionPolicy onCollision,
                                                                           FileAttributesToPreserve /*preserve*/) {
    std::shared_ptr<FileChangeBatch> batch =
        std::make_shared<FakeFileChangeBatch>(shared_from_this(), std::move(destination), mode, onCollision);
    return readyFuture<std::shared_ptr<FileChangeBatch>>(std::move(batch));
}

std::vector<FakeFileChanges::Write> FakeFileChanges::writes() const {
    std::lock_guard lock(m_mutex);
    return m_writes;
}
void FakeFileChanges::setFailures(std::map<std::string, std::string> failures) {
    std::lock_guard lock(m_mutex);
    m_failures = std::move(failures);
}
void FakeFileChanges::setCollisions(std::set<std::string> collisions) {
    std::lock_guard lock(m_mutex);
    m_collisions = std::move(collisions);
}
// Read afresh by each write(), so a change also applies to batches already begun.
void FakeFileChanges::setTrashUnavailable(bool unavailable) {
    std::lock_guard lock(m_mutex);
    m_trashUnavailable = unavailable;
}
// Counts commit() calls over all batches, whether or not their writes succeeded.
int FakeFileChanges::committedBatches() const {
    std::lock_guard lock(m_mutex);
    return m_committed;
}
int FakeFileChanges::rolledBackBatches() const {
    std::lock_guard lock(m_mutex);
    return m_rolledBack;
}

}  // namespace sorvi::pluginkit
