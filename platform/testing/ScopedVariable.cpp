/*
 * Changes one environment variable on construction and puts it back on destruction, so objects for
 * the same name must end in reverse order.
 */
#include "platform/testing/ScopedVariable.h"

#include <cstdlib>
#include <utility>

namespace sorvi::testing {

ScopedVariable::ScopedVariable(std::string name, const std::optional<std::string>& value) : m_name(std::move(name)) {
    // Copied before the change below, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv(m_name.c_str())) m_old = old;
    if (value) {
        ::setenv(m_name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(m_name.c_str());
    }
}

ScopedVariable::~ScopedVariable() {
    if (m_old) {
        ::setenv(m_name.c_str(), m_old->c_str(), 1);
    } else {
        ::unsetenv(m_name.c_str());
    }
}

}  // namespace sorvi::testing
