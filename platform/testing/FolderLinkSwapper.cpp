/*
 * Swaps a folder and a symbolic link under one name from a background thread, in rounds of four
 * renames through a spare name. Both the destructor and stopAndClear set the stop flag and join,
 * so the names are settled before anything else touches them.
 */
#include "platform/testing/FolderLinkSwapper.h"

#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvi::testing {

namespace {

// An existing target makes the rename fail instead of being replaced. The result is ignored, so
// the loop simply goes on with its next step.
void renameNoReplace(const std::string& from, const std::string& to) {
    ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
}

}  // namespace

FolderLinkSwapper::FolderLinkSwapper(std::string folder, std::string link, std::string spare)
    : m_folder(std::move(folder)), m_link(std::move(link)), m_spare(std::move(spare)) {
    m_thread = std::thread([this] {
        // The flag is read only between rounds, so a stop lets the four renames finish: folder to
        // spare, link to folder, and both back again.
        while (!m_stop.load()) {
            renameNoReplace(m_folder, m_spare);
            renameNoReplace(m_link, m_folder);
            renameNoReplace(m_folder, m_link);
            renameNoReplace(m_spare, m_folder);
        }
    });
}

FolderLinkSwapper::~FolderLinkSwapper() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
}

void FolderLinkSwapper::stopAndClear(const std::string& asidePrefix) {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    int aside = 0;
    // A rename that failed midway can leave either kind under any name, so the type is read from
    // disk.
    for (const std::string* name : {&m_folder, &m_spare, &m_link}) {
        struct stat st {};
        if (::lstat(name->c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            if (::unlink(name->c_str()) != 0) throw std::runtime_error("cannot unlink " + *name);
        } else {
            const std::string to = asidePrefix + std::to_string(aside++);
            if (::rename(name->c_str(), to.c_str()) != 0) throw std::runtime_error("cannot set aside " + *name);
        }
    }
}

}  // namespace sorvi::testing
