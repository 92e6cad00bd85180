/*
 * Builds requests for the desktop's file manager as plain data; nothing is sent from here.
 */
#include "platform/FileManagerRequest.h"

#include "platform/Paths.h"
#include "platform/Trash.h"

namespace sorvi::platform {

std::string_view FileManagerRequest::methodName() const noexcept {
    return method == Method::ShowItems ? "ShowItems" : "ShowFolders";
}

std::string FileManagerRequest::fileUri(std::string_view absolutePath) {
    return "file://" + encodeTrashPath(absolutePath);
}

FileManagerRequest FileManagerRequest::reveal(std::string_view path) {
    const std::string standard = standardizePath(path);
    if (standard.empty() || standard.front() != '/') {
        return {};
    }
    const std::string parent = parentPath(standard);
    return {Method::ShowItems, {fileUri(standard)}, fileUri(parent.empty() ? standard : parent)};
}

FileManagerRequest FileManagerRequest::openTrash(std::string_view homeTrashFilesFolder) {
    return {Method::ShowFolders, {"trash:///"}, fileUri(homeTrashFilesFolder)};
}

}  // namespace sorvi::platform
