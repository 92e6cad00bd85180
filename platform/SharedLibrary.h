#pragma once

#include <mutex>
#include <string>
#include <utility>

#include "platform/Result.h"

// A system library opened the first time one of its functions is asked for, instead of by the
// dynamic loader at program start. The window's start maps every library the executable names
// (and all they name in turn) before its first line runs; a library that only one feature needs
// now and then (the HTTP client's libcurl with its TLS, LDAP and SSH libraries, the HEIF decoder
// with its video codecs, the archive reader) is opened here when that feature first needs it.
// The library is found as the dynamic loader finds the executable's own (by its versioned name,
// in the system's library folders) and stays open until the process ends.
//
// Thread-safe: the first caller opens the library, the others wait for it.
namespace sorvi::platform {

class SharedLibrary {
public:
    // `soname`: the versioned file name the library is linked under ("libcurl.so.4").
    explicit SharedLibrary(std::string soname) : m_soname(std::move(soname)) {}
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The address of the function `name`, or null when the library or the function is missing
    // (then `problem()` says why).
    [[nodiscard]] void* symbol(const char* name);

    // Sets `function` to the library's function `name` of that very type; false when it is
    // missing.
    template <typename Function>
    bool bind(Function*& function, const char* name) {
        function = reinterpret_cast<Function*>(symbol(name));
        return function != nullptr;
    }

    // Why the library or the last asked-for function could not be found ("libcurl.so.4: cannot
    // open shared object file ..."); empty when nothing went wrong.
    [[nodiscard]] std::string problem() const;

    // The error of an operation the library cannot serve: ENOSYS, `operation`, and `problem()`
    // (or that the library could not be opened) as its message.
    [[nodiscard]] Error unavailable(std::string operation) const;

private:
    void open();

    std::string m_soname;
    std::once_flag m_opened;
    void* m_handle = nullptr;
    mutable std::mutex m_problemMutex;
    std::string m_problem;
};

}  // namespace sorvi::platform
