#pragma once

#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace sorvi::testing {

// A file or folder of the build or of the checkout, named by the build system relative to the
// folder of the running program (sorvi_build_path in cmake/SorviTargets.cmake): a relative name
// is the same in every checkout, so the units that hold one share the compiler cache across
// clones. The result is an absolute path without "." or ".." parts. An empty name stays empty
// ("not part of this build"); an absolute one is kept.
[[nodiscard]] inline std::string buildPath(std::string_view relative) {
    if (relative.empty() || relative.front() == '/') return std::string(relative);
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return std::string(relative);
    const std::filesystem::path program(std::string(self, static_cast<std::size_t>(length)));
    std::string path = (program.parent_path() / relative).lexically_normal().string();
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace sorvi::testing
