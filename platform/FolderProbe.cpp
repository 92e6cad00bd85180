#include "platform/FolderProbe.h"

#include <sys/stat.h>

#include <cstddef>

#include "platform/BoundedCall.h"

namespace sorvi::platform {

std::vector<bool> foldersAnsweringWithin(const std::vector<std::string>& paths, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::vector<BoundedAnswer<bool>> asked;
    asked.reserve(paths.size());
    for (const std::string& path : paths) {
        asked.push_back(startBounded([path] {
            struct stat st {};
            return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }));
    }
    // All share the one deadline; a late answer does not count: what is taken is what was known
    // at the bound.
    std::vector<bool> known;
    known.reserve(paths.size());
    for (auto& answer : asked) known.push_back(answer.by(deadline).value_or(false));
    return known;
}

}  // namespace sorvi::platform
