#include "platform/SharedLibrary.h"

#include <dlfcn.h>

#include <cerrno>

namespace sorvi::platform {

void SharedLibrary::open() {
    // RTLD_LOCAL: its symbols serve only those who ask for them here, never another library's
    // references; RTLD_NOW: a library whose own dependencies are incomplete fails here, as it
    // would have at program start, not at some later call.
    m_handle = dlopen(m_soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char* reason = dlerror();
        const std::lock_guard lock(m_problemMutex);
        m_problem = reason != nullptr ? reason : m_soname + ": cannot be opened";
    }
}

void* SharedLibrary::symbol(const char* name) {
    std::call_once(m_opened, [this] { open(); });
    if (m_handle == nullptr) return nullptr;
    void* address = dlsym(m_handle, name);
    if (address == nullptr) {
        const std::lock_guard lock(m_problemMutex);
        m_problem = m_soname + ": the function " + name + " is missing";
    }
    return address;
}

std::string SharedLibrary::problem() const {
    const std::lock_guard lock(m_problemMutex);
    return m_problem;
}

Error SharedLibrary::unavailable(std::string operation) const {
    std::string why = problem();
    if (why.empty()) why = m_soname + ": cannot be used";
    return Error{ENOSYS, std::move(operation), {}, std::move(why)};
}

}  // namespace sorvi::platform
