#pragma once

#include <string>
#include <vector>

// Editor state of projects that no longer exist. Careful in one direction: a state folder is
// offered only when its project is surely gone, never when the project might only be out of
// reach (an unplugged disk, a cloud folder) or the record cannot be read. Reads files only.
namespace sorvi::codingagents::OrphanedWorkspaces {

// The state folders (children of `storageFolder`, in path order) whose project is gone.
[[nodiscard]] std::vector<std::string> folders(const std::string& storageFolder);

// True when the folder's "workspace.json" names, by a file URL in "folder" (or, only when
// that key is absent, "workspace"), a project that is gone.
[[nodiscard]] bool pointsToMissingProject(const std::string& stateFolder);

// True when nothing exists at `path` and nothing suggests it is only out of reach: not on a
// removable-media volume that is not mounted now, not in a cloud-storage folder.
[[nodiscard]] bool isGone(const std::string& path);

}  // namespace sorvi::codingagents::OrphanedWorkspaces
