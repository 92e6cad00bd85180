#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/testing/TempDir.h"

namespace sorvi::testing {

// A fresh folder on another file system than the folder `near`, for tests of what happens at a
// device boundary: made with mkdtemp on the shared-memory file system (/dev/shm, a tmpfs on a
// normal Linux machine) and removed with everything in it. When there is no such file system
// (no /dev/shm, or it lies on `near`'s device), `path()` is empty and the test should skip.
class OtherDeviceDir {
public:
    explicit OtherDeviceDir(const std::string& near, std::string_view prefix = "sorvi-test");

    [[nodiscard]] bool available() const noexcept { return m_dir.has_value(); }
    // The folder, or "" when unavailable.
    [[nodiscard]] const std::string& path() const noexcept;
    // path() + "/" + relative
    [[nodiscard]] std::string operator/(std::string_view relative) const;
    // Writes a fixture file below the folder, parents created as needed; throws when it cannot.
    void writeFile(std::string_view relative, std::string_view content) const;

private:
    std::optional<TempDir> m_dir;
};

}  // namespace sorvi::testing
