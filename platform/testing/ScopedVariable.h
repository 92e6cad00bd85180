#pragma once

#include <optional>
#include <string>

namespace sorvi::testing {

// Sets (or, given nothing, unsets) one environment variable of this test process and restores
// its earlier value, or its absence, when the object goes away. Not thread-safe: the
// environment is the whole process's, so tests that use it must not run threads that read it.
class ScopedVariable {
public:
    ScopedVariable(std::string name, const std::optional<std::string>& value);
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    ~ScopedVariable();

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

}  // namespace sorvi::testing
