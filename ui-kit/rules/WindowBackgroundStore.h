#pragma once

#include <string>
#include <string_view>

#include "platform/Result.h"

namespace sorvi::kit {

// The copies of the user's chosen window background, kept in one folder of the application's
// data ("background-<uuid>.<ext>"), so the picture stays when the original moves. Choosing a
// picture copies it under a new name first and removes the older copies only after the copy was
// written; a failed copy leaves the current background as it was. Choosing the current copy
// itself keeps it. Removals go through the safe file layer and never follow links. Not
// thread-safe; one caller at a time.
class WindowBackgroundStore {
public:
    // Pictures larger than this are refused (EFBIG) rather than copied.
    static constexpr std::size_t maximumBytes = 64 * 1024 * 1024;

    explicit WindowBackgroundStore(std::string folder);

    // Makes `sourcePath` (an absolute path of a regular file, a final link followed) the
    // background and returns the path of its copy.
    [[nodiscard]] platform::Result<std::string> choose(std::string_view sourcePath);
    // Removes every copy (no background).
    [[nodiscard]] platform::Status clear();

    [[nodiscard]] const std::string& folder() const noexcept { return m_folder; }

private:
    // Removes every copy except `keepName` ("" keeps none).
    [[nodiscard]] platform::Status removeCopiesExcept(std::string_view keepName);

    std::string m_folder;
};

}  // namespace sorvi::kit
