/*
 * Finds editor state folders whose project no longer exists. folders() lists the children of a
 * storage folder and keeps those for which pointsToMissingProject() reads a file URL from
 * "workspace.json", has filePath() decode it and gets true from isGone(). A missing or malformed
 * record, a URL of another kind or a volume that is not mounted ends in false, which leaves the
 * folder out of the result.
 */
#include "core/coding-agents/OrphanedWorkspaces.h"

#include <array>

#include "core/coding-agents/AgentPaths.h"
#include "platform/Json.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/TextFields.h"
#include "platform/TreeWalker.h"

namespace sorvi::codingagents::OrphanedWorkspaces {
namespace {

// Gives -1 for a character that is no hex digit; filePath uses the same -1 for a digit beyond the
// end of the URL, so one test refuses both.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The decoded path of a "file:" URL; nothing for any other scheme, no scheme, a malformed
// escape, or a URL naming another host.
std::optional<std::string> filePath(const std::string& url) {
    constexpr std::string_view scheme = "file://";
    if (url.size() < scheme.size() || !platform::equalsIgnoringAsciiCase(std::string_view(url).substr(0, scheme.size()), scheme)) {
        return std::nullopt;
    }
    std::string_view rest = std::string_view(url).substr(scheme.size());
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    rest = rest.substr(slash);
    // The query and fragment are cut before decoding, so an escaped "%3F" or "%23" stays part of
    // the folder name.
    if (const auto end = rest.find_first_of("?#"); end != std::string_view::npos) rest = rest.substr(0, end);
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path.push_back(rest[i]);
            continue;
        }
        const int high = i + 1 < rest.size() ? hexValue(rest[i + 1]) : -1;
        const int low = i + 2 < rest.size() ? hexValue(rest[i + 2]) : -1;
        if (high < 0 || low < 0) return std::nullopt;
        // "%20" gives 2 * 16 + 0 = 32, a space.
        path.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    // "%00" decodes to a NUL, at which a C file call would stop reading and so look at a shorter
    // path.
    if (path.find('\0') != std::string::npos) return std::nullopt;
    return path;
}

// The folder a volume is mounted at, for a path on removable media; "" when the path is not on
// one. The designed system mounts them under /Volumes; Linux under /media/<user>,
// /run/media/<user> and /mnt.
std::string volumeFolder(const std::vector<std::string>& pieces) {
    // "/Volumes/Disk/project" yields "/Volumes/Disk"; a path with fewer pieces than its branch
    // needs falls through to "".
    if (pieces.size() >= 2 && (pieces[0] == "Volumes" || pieces[0] == "mnt")) return "/" + pieces[0] + "/" + pieces[1];
    if (pieces.size() >= 3 && pieces[0] == "media") return "/media/" + pieces[1] + "/" + pieces[2];
    if (pieces.size() >= 4 && pieces[0] == "run" && pieces[1] == "media") {
        return "/run/media/" + pieces[2] + "/" + pieces[3];
    }
    return {};
}

}  // namespace

bool isGone(const std::string& path) {
    if (platform::pathExistsFollowingLinks(path)) return false;
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        // Empty pieces are dropped, so doubled slashes do not shift the positions volumeFolder()
        // looks at.
        if (slash > start) pieces.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    const std::string volume = volumeFolder(pieces);
    // A missing mount folder means the disk may just be unplugged. When the mount folder is there,
    // the project is really absent from it.
    if (!volume.empty() && !platform::pathExistsFollowingLinks(volume)) return false;
    if (path.find("/Library/Mobile Documents/") != std::string::npos ||
        path.find("/Library/CloudStorage/") != std::string::npos) {
        return false;
    }
    return true;
}

bool pointsToMissingProject(const std::string& stateFolder) {
    auto text = platform::readFileLimited(stateFolder + "/workspace.json", 4u * 1024u * 1024u);
    if (!text) return false;
    auto json = platform::json::parseStrict(*text);
    if (!json || !json->is_object()) return false;
    auto value = json->find("folder");
    if (value == json->end()) value = json->find("workspace");
    // A "folder" that is present but no string ends here; "workspace" is not tried in its place.
    if (value == json->end() || !value->is_string()) return false;
    auto path = filePath(value->get<std::string>());
    if (!path || path->empty()) return false;
    return isGone(*path);
}

std::vector<std::string> folders(const std::string& storageFolder) {
    std::vector<std::string> result;
    for (auto& child : AgentPaths::children(storageFolder)) {
        if (pointsToMissingProject(child)) result.push_back(std::move(child));
    }
    return result;
}

}  // namespace sorvi::codingagents::OrphanedWorkspaces
