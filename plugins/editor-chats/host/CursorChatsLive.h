#pragma once

#include <memory>
#include <string>

#include "plugins/editor-chats/CursorChatsAccess.h"

namespace sorvi::editorchats {

// The chat database's reader and cleaner of this machine: the database code, the open-file
// check through /proc (doubt counts as open) and the volume's free space through statvfs.
[[nodiscard]] std::shared_ptr<const CursorChatsAccess> liveCursorChatsAccess();

// Whether the editor runs now: a process named as the coding-agent catalogue names the editor's
// processes on this platform, read from /proc.
[[nodiscard]] bool isCursorRunningNow();

// What the model of `database` is made with on this machine: the workspaces folder beside its
// globalStorage folder, the size cache and the database's own resume record in
// `storageDirectory`, the live access, the running editor, the volume's free space and the
// protection list of this machine's home.
[[nodiscard]] CursorChatsInputs liveCursorChatsInputs(const std::string& database, const std::string& storageDirectory);

}  // namespace sorvi::editorchats
