#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvi::cleanup {

// Application sandbox containers: the folders directly inside ~/Library/Containers/ and
// ~/Library/Group Containers/. The Trash mover never moves such a folder as a whole; it moves
// the entries inside it and leaves the folder and its bookkeeping files in place.
//
// Every function takes an absolute path and works on its standardised form (no link of the
// path itself resolved). None fails: a folder that cannot be read lowers the result (no
// content, no children). Stateless; thread-safe. Listings are sorted by name bytes.
class AppSandboxContainer {
public:
    AppSandboxContainer() = delete;

    // ".../Library/Containers/<name>" or ".../Library/Group Containers/<name>", exactly.
    [[nodiscard]] static bool isManagedRoot(std::string_view path);

    // A managed root with no reclaimable content left.
    [[nodiscard]] static bool isHusk(std::string_view path);

    // Some regular file lies below the path, outside the linked user folders ("Desktop",
    // "Downloads", …), symbolic links and packages, and it is not a container bookkeeping file.
    // Stops at the first one found.
    [[nodiscard]] static bool hasReclaimableContent(std::string_view path);

    // The container's own name, then, when the name is "<10 letters or digits>.<rest>", the
    // rest; "group.*" names only themselves. Empty unless the path is a managed root.
    [[nodiscard]] static std::vector<std::string> bundleIdentifiers(std::string_view path);

    // What is moved in the container's place: its direct entries, with a "Data" folder
    // replaced by its own direct entries; skipped names and symbolic links left out.
    [[nodiscard]] static std::vector<std::string> reclaimableChildren(std::string_view path);

    // Entry names that are never listed, counted or searched.
    [[nodiscard]] static bool isSkippedName(std::string_view name);
    // Regular files of these names do not count as content.
    [[nodiscard]] static bool isBookkeepingFile(std::string_view name);
};

// An iPhone/iPad application packaged for the Mac: a bundle with "Wrapper" or "WrappedBundle"
// directly inside it (anything of that name; a link counts only when its target exists).
class WrappedApplication {
public:
    WrappedApplication() = delete;
    [[nodiscard]] static bool isIOSWrapper(std::string_view path);
};

}  // namespace sorvi::cleanup
