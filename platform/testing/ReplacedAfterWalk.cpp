#include "platform/testing/ReplacedAfterWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/testing/TempDir.h"

namespace sorvi::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::time_t kOneDay = 24 * 60 * 60;

void require(bool done, const std::string& what) {
    if (!done) throw std::runtime_error("replacing after a walk: " + what);
}

// lstat describes a symbolic link itself, not its target; a missing path throws.
struct stat statusOf(const std::string& path) {
    struct stat status {};
    require(::lstat(path.c_str(), &status) == 0, "no status of " + path);
    return status;
}

// The modification time of `from`, `earlier` seconds before, given to `to` (and its access time).
void giveTimes(const std::string& to, const std::string& from, std::time_t earlier) {
    const struct stat status = statusOf(from);
    // Both slots start from the modification time, and only whole seconds are shifted, so the
    // nanoseconds stay equal to those of `from`.
    std::timespec times[2] = {status.st_mtim, status.st_mtim};
    times[0].tv_sec -= earlier;
    times[1].tv_sec -= earlier;
    require(::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0, "no times for " + to);
}

// Other bytes, as many.
std::string otherBytes(const std::string& content) {
    std::string other = content;
    // Flipping the lowest bit changes every byte and keeps the length: 'a' (0x61) becomes '`'
    // (0x60). An empty file has nothing to flip and stays empty.
    for (char& c : other) c = static_cast<char>(c ^ 1);
    return other;
}

// A tree like the one at `from` (a file, or a folder of files and folders) made at `to`: the same
// names, each file as long with other bytes, every object given the times of its like, `earlier`
// seconds before. Folders get their times last, once everything in them is written.
void makeLookalike(const std::string& from, const std::string& to, std::time_t earlier) {
    if (fs::is_regular_file(fs::symlink_status(from))) {
        writeFileAt(to, otherBytes(readFileText(from)));
        giveTimes(to, from, earlier);
        return;
    }
    // symlink_status does not follow links, so a symbolic link inside the tree ends here with an
    // exception instead of being copied as its target.
    require(fs::is_directory(fs::symlink_status(from)), from + " is neither a file nor a folder");
    fs::create_directories(to);
    // The names are gathered first so that the listing is closed before the recursion, which keeps
    // one folder open at a time however deep the tree is.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(from)) names.push_back(entry.path().filename().string());
    for (const auto& name : names) makeLookalike(from + "/" + name, to + "/" + name, earlier);
    giveTimes(to, from, earlier);
}

// Every file below `path` (or the file itself, as ""), relative path to content; folders as
// their path with a trailing "/".
void collect(const std::string& path, const std::string& relative, std::map<std::string, std::string>& out) {
    const auto status = fs::symlink_status(path);
    if (fs::is_regular_file(status)) {
        out[relative] = readFileText(path);
    } else if (fs::is_directory(status)) {
        // The folder's own entry makes an empty folder count. A root folder holding a/b gives the
        // keys "/", "/a/" and "/a/b".
        out[relative + "/"] = "";
        for (const auto& entry : fs::directory_iterator(path)) {
            collect(entry.path().string(), relative + "/" + entry.path().filename().string(), out);
        }
    } else if (fs::exists(status)) {
        // Links, sockets and the like are noted by presence alone. A path with nothing there adds
        // no key, so its map stays empty.
        out[relative] = "(other)";
    }
}

std::map<std::string, std::string> contentsOf(const std::string& path) {
    std::map<std::string, std::string> out;
    collect(path, "", out);
    return out;
}

std::string firstFileBelow(const std::string& path) {
    if (fs::is_regular_file(fs::symlink_status(path))) return path;
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    }
    require(!files.empty(), "no file below " + path);
    // Directory order is unspecified, so sorting makes the choice repeatable. Whole paths are
    // compared by bytes: "a-b" comes before "a/b", as '-' is less than '/'.
    std::sort(files.begin(), files.end());
    return files.front();
}

// These two work on the text alone and expect no trailing slash: "/w/a/row" gives "/w/a" and
// "row", but "/w/a/" gives "/w/a" and an empty name.
std::string parentOf(const std::string& path) { return fs::path(path).parent_path().string(); }
std::string baseName(const std::string& path) { return fs::path(path).filename().string(); }

}  // namespace

std::string_view nameOf(Replacement way) {
    switch (way) {
        case Replacement::WrittenAgain: return "deleted and written again with the same size and times";
        case Replacement::FolderSwapped: return "its folder swapped by two renames";
        case Replacement::PathFolderSwapped: return "a folder on its path swapped by two renames";
        case Replacement::HardLinked: return "replaced by a hard link to another file of the same size";
    }
    return "";
}

ReplacedAfterWalk::ReplacedAfterWalk(std::string path, Replacement way, std::string aside)
    : m_path(std::move(path)), m_way(way), m_aside(std::move(aside)) {
    fs::create_directories(m_aside);
    switch (m_way) {
        case Replacement::WrittenAgain: break;
        case Replacement::FolderSwapped:
        case Replacement::PathFolderSwapped:
            // For "/w/a/row", FolderSwapped takes "/w/a" and PathFolderSwapped takes "/w". The
            // whole folder is imitated, the object's neighbours included.
            m_swapped = m_way == Replacement::FolderSwapped ? parentOf(m_path) : parentOf(parentOf(m_path));
            m_incoming = m_aside + "/other-" + baseName(m_swapped);
            makeLookalike(m_swapped, m_incoming, kOneDay);
            break;
        case Replacement::HardLinked:
            // For a regular file this is m_path itself; a folder without any file below it throws.
            m_linked = firstFileBelow(m_path);
            m_incoming = m_aside + "/twin-" + baseName(m_linked);
            makeLookalike(m_linked, m_incoming, kOneDay);
            break;
    }
}

// Meant to be called once: a swap moves m_incoming away, leaving nothing for a second call to
// bring in.
void ReplacedAfterWalk::apply() {
    switch (m_way) {
        case Replacement::WrittenAgain:
            if (fs::is_regular_file(fs::symlink_status(m_path))) {
                (void)replaceWithLookalike(m_path, otherBytes(readFileText(m_path)));
            } else {
                // A folder is moved aside rather than deleted because makeLookalike still needs it
                // as the model for names, lengths and times. The shift of 0 gives the new tree
                // exactly the times of the old one.
                const std::string was = m_aside + "/written-was-" + baseName(m_path);
                require(::rename(m_path.c_str(), was.c_str()) == 0, "cannot move " + m_path + " aside");
                makeLookalike(was, m_path, 0);
            }
            break;
        case Replacement::FolderSwapped:
        case Replacement::PathFolderSwapped: swapFolderByTwoRenames(m_swapped, m_incoming); break;
        case Replacement::HardLinked: replaceWithHardLinkTo(m_linked, m_incoming); break;
    }
    // Read through m_path after the change, so for a swapped folder only the object itself is
    // recorded, not its neighbours.
    m_after = contentsOf(m_path);
}

// An empty map means that apply() has not recorded anything, which counts as not intact even if
// nothing lies at the path now.
bool ReplacedAfterWalk::intact() const { return !m_after.empty() && contentsOf(m_path) == m_after; }

}  // namespace sorvi::testing
