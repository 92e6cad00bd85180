/*
 * Makes and clears temporary folders for tests, fills them with fixtures, and replaces files or
 * folders in ways that keep names and sizes alike. The TempDir helpers turn a relative name into a
 * path below m_path and then work on the file system directly. The free functions take whole paths
 * and keep no state. Failures surface as exceptions, except in the destructor and in readFileText.
 */
#include "platform/testing/TempDir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TreeWalker.h"

namespace sorvi::testing {

namespace fs = std::filesystem;

std::string readFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened leaves the stream failed, so the first iterator already equals
    // the end and the result is empty.
    return {std::istreambuf_iterator<char>(in), {}};
}

namespace {

std::string temporaryFolder() {
    const char* base = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset.
    return base && *base ? std::string(base) : std::string("/tmp");
}

}  // namespace

TempDir::TempDir(std::string_view prefix) : TempDir(prefix, temporaryFolder()) {}

TempDir::TempDir(std::string_view prefix, std::string_view parent) {
    std::string pattern = std::string(parent) + "/" + std::string(prefix) + "-XXXXXX";
    // mkdtemp writes the chosen letters over the X's in place, so it needs this writable copy of
    // the pattern.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    // Resolves links in the parent, so path() is the real location even where the temporary folder
    // is reached through a symbolic link.
    m_path = fs::canonical(pattern).string();
}

TempDir::~TempDir() {
    // Test fixtures only: restore permissions a test may have removed, then clear the tree.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(m_path, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // The mode is restored before the iterator steps on and opens this folder, so one left at
        // 0000 can still be entered. Links are left out because chmod follows them and would
        // change a folder outside the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
    }
    // The error code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(m_path, ec);
}

std::string TempDir::operator/(std::string_view relative) const {
    // Plain joining keeps a name with a leading slash below the folder, where the path operator of
    // std::filesystem would drop the left side.
    return m_path + "/" + std::string(relative);
}

void TempDir::makeDir(std::string_view relative) const {
    fs::create_directories(*this / relative);
}

void TempDir::writeFile(std::string_view relative, std::string_view content) const {
    writeFileAt(*this / relative, content);
}

void writeFileAt(const std::string& path, std::string_view content) {
    const fs::path p = path;
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing flushes what is buffered, so a late failure such as a full disk shows in the check
    // below.
    out.close();
    if (!out) throw std::runtime_error("cannot write fixture " + path);
}

std::vector<std::string> sortedNames(const std::string& folder) {
    auto names = platform::listDirectoryNames(folder, true);
    if (!names) throw std::runtime_error("cannot list " + names.error().describe());
    std::vector<std::string> sorted = std::move(names).value();
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

int openDescriptorCount() {
    auto names = platform::listDirectoryNames("/proc/self/fd", true);
    if (!names) throw std::runtime_error("cannot list " + names.error().describe());
    return static_cast<int>(names->size());
}

void TempDir::makeSymlink(std::string_view target, std::string_view relative) const {
    fs::path p = *this / relative;
    fs::create_directories(p.parent_path());
    // The target is stored as given and need not exist; a relative one is resolved from the link's
    // own folder.
    fs::create_symlink(fs::path(target), p);
}

std::pair<std::uint64_t, std::uint64_t> replaceWithLookalike(const std::string& path, std::string_view content) {
    struct stat old {};
    // This check and the next come before the unlink, so a wrong kind of object or a wrong size
    // leaves the old file untouched. lstat makes a symbolic link fail here.
    if (::lstat(path.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) throw std::runtime_error("no file to replace at " + path);
    if (static_cast<std::uint64_t>(old.st_size) != content.size()) throw std::runtime_error("a lookalike of another size");
    if (::unlink(path.c_str()) != 0) throw std::runtime_error("cannot delete " + path);
    writeFileAt(path, content);
    // Set after the writing, which would otherwise move the modification time to now. The change
    // time cannot be set this way and stays recent.
    const struct timespec times[2] = {old.st_atim, old.st_mtim};
    struct stat now {};
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0 || ::lstat(path.c_str(), &now) != 0) {
        throw std::runtime_error("cannot set the time of " + path);
    }
    return {static_cast<std::uint64_t>(now.st_dev), static_cast<std::uint64_t>(now.st_ino)};
}

void swapFolderByTwoRenames(const std::string& folder, const std::string& other) {
    const std::string was = folder + ".was";
    // Between the two renames nothing lies at `folder`, and it stays that way if the second one
    // fails. An earlier ".was" folder that is not empty makes this first one fail.
    if (::rename(folder.c_str(), was.c_str()) != 0) throw std::runtime_error("cannot rename " + folder);
    if (::rename(other.c_str(), folder.c_str()) != 0) throw std::runtime_error("cannot rename " + other);
}

void replaceWithHardLinkTo(const std::string& path, const std::string& other) {
    // link refuses a name that exists, so the old one goes first; if link then fails, `path` is
    // left missing. Both paths must be on one file system.
    if (::unlink(path.c_str()) != 0) throw std::runtime_error("cannot delete " + path);
    if (::link(other.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot link " + other);
}

std::int64_t allocatedBytes(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error("cannot lstat " + path);
    return static_cast<std::int64_t>(st.st_blocks) * 512;
}

}  // namespace sorvi::testing
