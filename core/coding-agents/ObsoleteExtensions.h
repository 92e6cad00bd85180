#pragma once

#include <string>
#include <vector>

// Old extension versions in an editor's extensions folder: folders the editor marked obsolete
// (".obsolete"), and folders no manifest refers to while the same extension is installed in
// another version. Folders any manifest refers to, hidden names, "extensions.json" and links are
// never old; with no readable manifest only the editor's own marks count. Reads files only.
namespace sorvi::codingagents::ObsoleteExtensions {

// The old folders of `extensionsFolder`, standardised and sorted by path. `profileManifests`
// are further "extensions.json" files whose references also count as in use.
[[nodiscard]] std::vector<std::string> folders(const std::string& extensionsFolder,
                                               const std::vector<std::string>& profileManifests);

}  // namespace sorvi::codingagents::ObsoleteExtensions
