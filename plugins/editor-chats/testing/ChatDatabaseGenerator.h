#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sorvi::editorchats::testing {

// One conversation the generator writes: a header row (unless `listed` is false, then only its
// own state row is left), its state row naming its messages, its message rows of about
// `messageBytes` each, a checkpoint row, and sub-agent conversations with rows of their own.
struct GeneratedConversation {
    std::string id;
    std::string title;
    std::string summary;
    std::int64_t createdAtMs = 0;
    std::int64_t lastUpdatedAtMs = 0;
    int messages = 10;
    std::size_t messageBytes = 400;
    std::vector<std::string> subagents;
    int subagentMessages = 4;
    bool listed = true;
    bool archived = false;
};

struct GeneratedChatDatabase {
    std::vector<GeneratedConversation> conversations;
    // Rows of the editor's other state (settings, agent content), kept apart from any conversation.
    int otherRows = 40;
    // Write-ahead logging, as the editor runs its database; with `logFramesLeft` the last
    // transaction stays in the "-wal" file when the generator closes.
    bool wal = true;
    bool logFramesLeft = true;
};

// Writes a new chat database at `path` (which must not exist). Aborts the process on failure:
// a fixture that is not what the test asked for proves nothing.
void generateChatDatabase(const std::string& path, const GeneratedChatDatabase& spec);

// A workspace's folder `<workspaces>/<name>` with its workspace.json naming `folder` and its own
// database listing `ids` as the workspace's conversations.
void generateWorkspace(const std::string& workspaces, const std::string& name, const std::string& folder,
                       const std::vector<std::string>& ids);

// A conversation with `messages` messages of `messageBytes` bytes and the given date.
[[nodiscard]] GeneratedConversation generatedConversation(std::string id, int messages, std::size_t messageBytes,
                                                          std::int64_t lastUpdatedAtMs);

// A conversation id in the editor's form (a UUID) made from `n`.
[[nodiscard]] std::string generatedID(std::uint32_t n);

}  // namespace sorvi::editorchats::testing
