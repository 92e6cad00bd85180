#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "plugin-kit/FileChanges.h"

namespace sorvi::pluginkit {

// In-memory file changes: records every staged file and works out where each output would
// go; writes nothing. Primed failures (by input path), collisions (by output path) and an
// unavailable Trash steer the results.
class FakeFileChanges final : public PluginFileChanges, public std::enable_shared_from_this<FakeFileChanges> {
public:
    struct Write {
        std::string original;
        std::int64_t byteCount = 0;
        FileChangeMode mode = FileChangeMode::NewFile;
        friend bool operator==(const Write&, const Write&) = default;
    };

    PluginFuture<std::shared_ptr<FileChangeBatch>> beginBatch(FileChangeDestination destination, FileChangeMode mode,
                                                              FileCollisionPolicy onCollision,
                                                              FileAttributesToPreserve preserve) override;

    [[nodiscard]] std::vector<Write> writes() const;
    void setFailures(std::map<std::string, std::string> failures);
    void setCollisions(std::set<std::string> collisions);
    void setTrashUnavailable(bool unavailable);
    [[nodiscard]] int committedBatches() const;
    [[nodiscard]] int rolledBackBatches() const;

private:
    friend class FakeFileChangeBatch;
    mutable std::mutex m_mutex;
    std::vector<Write> m_writes;
    std::map<std::string, std::string> m_failures;
    std::set<std::string> m_collisions;
    bool m_trashUnavailable = false;
    int m_committed = 0;
    int m_rolledBack = 0;
};

}  // namespace sorvi::pluginkit
