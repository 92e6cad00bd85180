#pragma once
// A program that holds several programs (a multi-call executable): it runs the one named by the
// name it was started under (a link of that name), or by its first argument when started under
// its own name.

#include <cctype>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace sorvi::testing {

// One program of the executable: its name and what was its `main`.
struct NamedProgram {
    const char* name;
    int (*run)(int argc, char** argv);
};

// The last component of a path.
inline std::string_view baseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The program named by argv[0]'s last component, or by argv[1] when argv[0] is `executable`
// (argc and argv then start at that argument); null when there is none. `called` is the name
// looked for last.
inline const NamedProgram* chooseProgram(std::string_view executable, std::span<const NamedProgram> programs,
                                         int& argc, char**& argv, std::string_view& called) {
    const auto find = [programs](std::string_view name) -> const NamedProgram* {
        for (const NamedProgram& program : programs) {
            if (name == program.name) return &program;
        }
        return nullptr;
    };
    called = argc > 0 ? baseName(argv[0]) : std::string_view();
    const NamedProgram* chosen = find(called);
    if (chosen == nullptr && called == executable && argc > 1) {
        ++argv;
        --argc;
        called = argv[0];
        chosen = find(called);
    }
    return chosen;
}

// What an unknown name prints: the programs there are, under the word `kind` ("benchmark",
// "tool"). Returns 2.
inline int listPrograms(std::string_view executable, std::string_view kind, std::string_view called,
                        std::span<const NamedProgram> programs) {
    const int length = static_cast<int>(executable.size());
    const int kindLength = static_cast<int>(kind.size());
    if (called != executable) {
        std::fprintf(stderr, "%.*s: no %.*s named \"%.*s\"\n", length, executable.data(), kindLength, kind.data(),
                     static_cast<int>(called.size()), called.data());
    }
    std::string placeholder(kind);
    for (char& c : placeholder) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::fprintf(stderr, "usage: %.*s %s [ARGUMENTS...], or %s [ARGUMENTS...] through a link of that name\n", length,
                 executable.data(), placeholder.c_str(), placeholder.c_str());
    for (const NamedProgram& program : programs) std::fprintf(stderr, "  %s\n", program.name);
    return 2;
}

}  // namespace sorvi::testing
