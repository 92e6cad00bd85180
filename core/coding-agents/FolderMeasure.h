#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/coding-agents/CodingAgentEntry.h"
#include "core/scan-model/WalkStart.h"

namespace sorvi::scan {
class ScanCancellationToken;
}

// In-process measuring of coding-agent data: allocated bytes of regular files (st_blocks ×
// 512), never following a link or leaving the starting device. A file with several names (hard
// links) is counted once per call, as the worker's summaries count it. Synchronous; the token is
// read before every item and a cancelled walk returns what it has counted so far.
namespace sorvi::codingagents::FolderMeasure {

// Path string to allocated bytes, and path string to a modification date.
using Sizes = std::map<std::string, std::int64_t>;
using Dates = std::map<std::string, Date>;
// Path string to what the measuring read of the object at the path itself when it measured it:
// its device and inode, a folder or a file, and a file's bytes.
using Walked = std::map<std::string, scan::WalkedObject>;

// What a measuring gives: the sizes and dates it found and the objects it measured them of.
struct Tables {
    Sizes sizes;
    Dates dates;
    Walked walked;
};

[[nodiscard]] Date toDate(const std::timespec& time);

struct FolderMeasurement {
    std::int64_t bytes = 0;
    std::optional<Date> newest;  // of the regular files, ".DS_Store" not counted
    // The folder the walk measured, as it read it (device and inode) before walking it and found
    // it again when it opened it; nothing when it walked nothing.
    std::optional<scan::WalkedObject> walked;
};

// The regular files below `folder`; (0, nothing) for a missing path, a file or a link.
[[nodiscard]] FolderMeasurement measureFolder(const std::string& folder, const scan::ScanCancellationToken* token);

// Every regular file counted once, toward the nearest requested path that holds it (its parent
// folder upward), so nested requested folders each get their own share. A file whose names lie
// under several requested paths goes to the first of them in `paths`. A requested regular file
// not inside another requested path gets its own size; a requested folder appears only when a
// file was counted for it.
[[nodiscard]] Sizes allocatedSizes(const std::vector<std::string>& paths, const scan::ScanCancellationToken* token);

// The member record of `path` from the tables of a measuring that began at `walkStart` (missing
// size 0, missing date none), with the whole identity of what lies at `path` now, kept only when
// it is the very object the measuring read there and unchanged since (scan::identitySinceWalk
// with the table's walked object: its device and inode, a folder or a regular file, a file of the
// bytes counted, unchanged since `walkStart`). None for a path the measuring did not read itself,
// when it cannot be read, for a link, or for an object replaced or changed since: such a member
// is never removed.
[[nodiscard]] CodingAgentEntry::Member member(const std::string& path, const Tables& tables, scan::WalkStart walkStart);

}  // namespace sorvi::codingagents::FolderMeasure
