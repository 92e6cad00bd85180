/*
 * Takes a snapshot of the calling process's threads, inotify instances and resident memory from
 * /proc/self. Figures that cannot be read add nothing to the result.
 */
#include "platform/testing/ProcessResources.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace sorvi::testing {

namespace {

std::size_t entriesIn(const char* folder) {
    std::size_t count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) ++count;
    return count;
}

}  // namespace

ProcessResources processResourcesNow() {
    ProcessResources now;
    now.threads = entriesIn("/proc/self/task");
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end; it.increment(error)) {
        std::error_code unread;
        // The separate error code keeps one unreadable link from ending the loop; its empty path
        // matches nothing.
        if (std::filesystem::read_symlink(it->path(), unread).string() == "anon_inode:inotify") ++now.inotifyInstances;
    }
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    // The second field of statm counts resident pages: 500 pages of 4096 bytes give 2048000.
    if (statm >> pages >> resident) now.residentBytes = resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return now;
}

}  // namespace sorvi::testing
