#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sorvi::testing {

// A fresh folder under $TMPDIR (or /tmp) made with mkdtemp; removed with everything
// in it when the object goes away. Tests build every fixture below it.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "sorvi-test");
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    [[nodiscard]] const std::string& path() const noexcept { return m_path; }
    // path() + "/" + relative
    [[nodiscard]] std::string operator/(std::string_view relative) const;

    // Fixture helpers: parents are created as needed. They abort the test process on failure.
    void makeDir(std::string_view relative) const;
    void writeFile(std::string_view relative, std::string_view content) const;
    void makeSymlink(std::string_view target, std::string_view relative) const;

private:
    std::string m_path;
};

// The whole content of a file, byte for byte; empty when it cannot be read.
[[nodiscard]] std::string readFileText(const std::string& path);

// What lstat says a path occupies on disk (st_blocks × 512), to check measured sizes against;
// throws when the path cannot be looked at.
[[nodiscard]] std::int64_t allocatedBytes(const std::string& path);

}  // namespace sorvi::testing
