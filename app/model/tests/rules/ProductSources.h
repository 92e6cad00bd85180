#pragma once

#include <array>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

namespace sorvi::testing {

// Calls `visit(relative, path, extension)` for every file below the product's folders of the
// checkout at `root` whose extension is one of `extensions`: what a person runs, without the
// tests, snapshot tools, test doubles and benchmarks. `relative` is the path from `root` with
// forward slashes.
template <class Visit>
void forEachProductSource(const std::filesystem::path& root, std::initializer_list<std::string_view> extensions,
                          Visit&& visit) {
    namespace fs = std::filesystem;
    const std::array<std::string_view, 9> folders{"app",        "plugins",     "ui-kit",   "core",  "engine",
                                                  "plugin-kit", "plugin-host", "platform", "worker"};
    for (const std::string_view folder : folders) {
        for (auto it = fs::recursive_directory_iterator(root / folder); it != fs::recursive_directory_iterator(); ++it) {
            const fs::path& path = it->path();
            const std::string name = path.filename().string();
            if (it->is_directory()) {
                if (name == "tests" || name == "tools" || name == "testing" || name == "fakes") it.disable_recursion_pending();
                continue;
            }
            const std::string extension = path.extension().string();
            bool wanted = false;
            for (const std::string_view one : extensions) wanted = wanted || extension == one;
            if (!wanted) continue;
            visit(fs::relative(path, root).generic_string(), path, extension);
        }
    }
}

// The whole content of the file at `path` (empty when it cannot be read).
inline std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace sorvi::testing
