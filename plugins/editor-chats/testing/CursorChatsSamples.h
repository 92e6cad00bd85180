#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "plugins/editor-chats/CursorChatsAccess.h"

// An editor chat database in memory for the views' tests and snapshots: sample conversations
// (listed, project-only, unlisted, archived, undated, with sub-agents), their sizes and parts,
// and messages (a tool call, a long message). Nothing is read from or written to disk but the
// model's own cache and record files in the storage folder the caller gives.
namespace sorvi::editorchats::testing {

struct SampleChats {
    std::mutex lock;
    CursorChatOverview overview;
    CursorChatSizes sizes;
    std::map<std::string, CursorChatMessagePage> messages;
    // While set, measuring waits for it to clear (or the model's stop) before answering.
    std::atomic<bool> holdMeasuring{false};
    // While set, a deletion waits after reporting its first stage.
    std::atomic<bool> holdDeletion{false};
    std::atomic<bool> measuringFails{false};

    // The sample conversations as of `now`, measured sizes included.
    explicit SampleChats(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

    [[nodiscard]] std::shared_ptr<const CursorChatsAccess> access();
};

// The inputs of a model over the samples: the database path is `database`, the cache and the
// record lie in `storage`; the editor is not running, 50 GB are free, nothing is protected
// unless the flags say otherwise.
struct SampleFlags {
    std::atomic<bool> cursorRunning{false};
    std::atomic<bool> isProtected{false};
    std::atomic<std::int64_t> availableBytes{50'000'000'000};
};
[[nodiscard]] CursorChatsInputs sampleInputs(const std::shared_ptr<SampleChats>& chats, const std::shared_ptr<SampleFlags>& flags,
                                             const std::string& database, const std::string& storage);

}  // namespace sorvi::editorchats::testing
