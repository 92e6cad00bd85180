#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvi::platform {

// A request to the desktop's file manager (the freedesktop FileManager1 interface): which method
// to call with which URIs, and the folder URL to open when the service does not answer. Paths
// become file URIs with every byte outside the unreserved set and "/" percent-encoded, so no
// path can change what the call does; nothing is ever passed through a shell.
struct FileManagerRequest {
    enum class Method { ShowItems, ShowFolders };

    Method method = Method::ShowItems;
    std::vector<std::string> uris;
    std::string fallbackUrl;

    static constexpr std::string_view service = "org.freedesktop.FileManager1";
    static constexpr std::string_view objectPath = "/org/freedesktop/FileManager1";
    static constexpr std::string_view interface = "org.freedesktop.FileManager1";

    // "ShowItems" or "ShowFolders".
    [[nodiscard]] std::string_view methodName() const noexcept;

    // Shows `path` selected in its folder; the fallback opens the containing folder. A relative
    // path is refused with an empty request (no URIs).
    [[nodiscard]] static FileManagerRequest reveal(std::string_view path);
    // Opens the Trash ("trash:///"); the fallback opens the home Trash's files folder.
    [[nodiscard]] static FileManagerRequest openTrash(std::string_view homeTrashFilesFolder);

    // "file://" + the percent-encoded absolute path.
    [[nodiscard]] static std::string fileUri(std::string_view absolutePath);
};

}  // namespace sorvi::platform
