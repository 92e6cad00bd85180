#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace sorvi::apppreviews::testing {

// The scanning worker built beside this test executable (build/worker/src), when the whole
// tree was built; nothing otherwise.
inline std::optional<std::string> builtWorker() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    const auto candidate = self.parent_path().parent_path().parent_path() / "worker/src/sorvi-scanner-worker";
    return std::filesystem::is_regular_file(candidate, error) ? std::optional(candidate.string()) : std::nullopt;
}

}  // namespace sorvi::apppreviews::testing
