/*
 * Supplies the Chinese and English wording for the kinds of history and database, and reads the
 * path out of whichever kind of rule is held. The texts depend on the enum value alone.
 */
#include "core/coding-agents/CodingAgentRule.h"

namespace sorvi::codingagents {

LocalizedText title(CodingAgentHistory history) {
    // Without a default label, compilers can warn when a new enumerator has no title; a value
    // outside the enum ends in the empty text below.
    switch (history) {
        case CodingAgentHistory::Sessions: return {"会话记录", "Session history"};
        case CodingAgentHistory::ArchivedSessions: return {"已归档的会话", "Archived sessions"};
        case CodingAgentHistory::Checkpoints: return {"检查点备份", "Checkpoint backups"};
        case CodingAgentHistory::FileHistory: return {"本地文件历史", "Local file history"};
        case CodingAgentHistory::AgentTranscripts: return {"助手对话记录", "Agent transcripts"};
        case CodingAgentHistory::Conversations: return {"对话记录", "Conversations"};
        case CodingAgentHistory::Tasks: return {"任务记录", "Task history"};
        case CodingAgentHistory::Snapshots: return {"撤销用的快照", "Undo snapshots"};
    }
    return {};
}

LocalizedText consequence(CodingAgentHistory history) {
    switch (history) {
        case CodingAgentHistory::Checkpoints:
        case CodingAgentHistory::Snapshots:
            return {"删掉后，就不能再撤销这些会话里的改动。",
                    "Once removed, changes made in these sessions can no longer be undone from the app."};
        case CodingAgentHistory::FileHistory:
            return {"编辑器为改过的文件自动保存的旧版本。",
                    "Earlier versions the editor saved automatically for files you changed."};
        // Covers sessions, archived sessions, transcripts, conversations and tasks. A new
        // enumerator would silently get this wording too, so check that it fits.
        default:
            return {"删掉后，这些对话就不能在应用里继续或查看了。",
                    "Once removed, these conversations can no longer be resumed or viewed in the app."};
    }
}

LocalizedText title(CodingAgentDatabase database) {
    switch (database) {
        case CodingAgentDatabase::ChatHistory: return {"聊天记录数据库", "Chat history database"};
        case CodingAgentDatabase::SessionIndex: return {"会话索引数据库", "Session index database"};
        case CodingAgentDatabase::AgentData: return {"助手数据", "Agent data"};
        case CodingAgentDatabase::CodeIndex: return {"代码索引", "Code index"};
    }
    return {};
}

const std::string& CodingAgentRule::path() const {
    // The explicit reference return type matters: without it the lambda would return a copy and
    // the caller a dangling reference. The result lives only as long as the rule's current value.
    return std::visit([](const auto& rule) -> const std::string& { return rule.path; }, value);
}

}  // namespace sorvi::codingagents
