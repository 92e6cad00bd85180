#include "platform/FolderProbe.h"

#include <sys/stat.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace sorvi::platform {
namespace {

// What the askers and the caller share: outlives the caller when an asker is still waiting.
struct Answers {
    std::mutex mutex;
    std::condition_variable answered;
    std::vector<bool> isFolder;
    std::size_t pending = 0;
};

}  // namespace

std::vector<bool> foldersAnsweringWithin(const std::vector<std::string>& paths, std::chrono::milliseconds bound) {
    auto answers = std::make_shared<Answers>();
    answers->isFolder.assign(paths.size(), false);
    answers->pending = paths.size();
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (std::size_t index = 0; index < paths.size(); ++index) {
        try {
            std::thread([answers, index, path = paths[index]] {
                struct stat st {};
                const bool folder = !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
                const std::lock_guard lock(answers->mutex);
                answers->isFolder[index] = folder;
                --answers->pending;
                answers->answered.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            // No thread to ask it: not known to be a folder.
            const std::lock_guard lock(answers->mutex);
            --answers->pending;
        }
    }
    std::unique_lock lock(answers->mutex);
    answers->answered.wait_until(lock, deadline, [&] { return answers->pending == 0; });
    // A late answer must not count: what is taken is what was known at the bound.
    std::vector<bool> known = answers->isFolder;
    return known;
}

}  // namespace sorvi::platform
