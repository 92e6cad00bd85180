#pragma once

#include <climits>
#include <cstring>
#include <string>
#include <string_view>

namespace sorvi::platform {

// A path as the NUL-terminated text system calls take, copied onto the stack when it fits
// (PATH_MAX) so that a call made for every file of a scan allocates nothing. Longer paths are
// copied to the heap; the kernel refuses them anyway (ENAMETOOLONG). A path holding a NUL is
// cut there by the kernel: callers refuse it with `holdsNul()` first.
class TerminatedPath {
public:
    explicit TerminatedPath(std::string_view path) : m_size(path.size()) {
        if (path.size() < sizeof(m_buffer)) {
            std::memcpy(m_buffer, path.data(), path.size());
            m_buffer[path.size()] = '\0';
            m_text = m_buffer;
        } else {
            m_long.assign(path);
            m_text = m_long.c_str();
        }
    }
    TerminatedPath(const TerminatedPath&) = delete;
    TerminatedPath& operator=(const TerminatedPath&) = delete;

    [[nodiscard]] const char* c_str() const noexcept { return m_text; }
    [[nodiscard]] std::string text() const { return std::string(m_text, m_size); }
    [[nodiscard]] bool holdsNul() const noexcept { return std::memchr(m_text, '\0', m_size) != nullptr; }

private:
    std::size_t m_size;
    const char* m_text = nullptr;
    std::string m_long;
    char m_buffer[PATH_MAX];
};

}  // namespace sorvi::platform
