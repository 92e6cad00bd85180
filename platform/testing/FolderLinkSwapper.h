#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace sorvi::testing {

// Race fixture: a thread that keeps exchanging a folder and a symbolic link under one name,
// so that code acting on that name meets a folder one instant and a link the next.
//   folder  the name that holds the real folder at rest (say root/victim)
//   link    the name that holds a symbolic link at rest (say root/link -> somewhere outside)
//   spare   a free name in the same folder used for the exchange
class FolderLinkSwapper {
public:
    FolderLinkSwapper(std::string folder, std::string link, std::string spare);
    FolderLinkSwapper(const FolderLinkSwapper&) = delete;
    FolderLinkSwapper& operator=(const FolderLinkSwapper&) = delete;
    ~FolderLinkSwapper();

    // Stops the thread, then clears the three names: links are unlinked (never followed),
    // folders are renamed to `asidePrefix` plus a number so that nothing is deleted.
    void stopAndClear(const std::string& asidePrefix);

private:
    std::string m_folder;
    std::string m_link;
    std::string m_spare;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace sorvi::testing
