#pragma once

#include <functional>
#include <string>

namespace sorvi::testing {

// What a body run in a forked child reported: whether the child ended normally, and its text
// ("" when every check in it held; "SKIP:…" when it could not be run here).
struct ChildOutcome {
    bool exited = false;
    std::string text;
};

// Runs `body` in a forked child, for what must not touch the test process (a private mount
// namespace, dropped privileges, a lower descriptor limit), and returns what it reported. The
// child ends with _exit, so nothing of the test process runs twice.
[[nodiscard]] ChildOutcome runInChild(const std::function<std::string()>& body);

// In a test body: skips with the child's reason when it could not run here, else expects that it
// ended normally and that every check in it held.
#define SORVI_EXPECT_CHILD_HELD(outcome)                                                        \
    do {                                                                                        \
        if ((outcome).text.rfind("SKIP:", 0) == 0) GTEST_SKIP() << (outcome).text.substr(5);    \
        EXPECT_TRUE((outcome).exited) << "the child crashed: " << (outcome).text;               \
        EXPECT_EQ((outcome).text, "");                                                          \
    } while (false)

// The user and group a child drops to when the test runs as root: root reads and searches any
// folder, so a folder made unreadable stops only another user.
inline constexpr unsigned kUnprivilegedUser = 65534;

// Lets a child run write in `folder` once it has dropped to kUnprivilegedUser: searchable by
// all, and given to that user when the test runs as root. False when that fails.
[[nodiscard]] bool handToUnprivilegedUser(const std::string& folder);

// Drops the calling process (a child of runInChild) to kUnprivilegedUser when it is root;
// returns "SKIP:…" when that fails, else "". A process that is not root is unprivileged already.
[[nodiscard]] std::string dropToUnprivilegedUser();

// Moves the calling process (a child of runInChild) into a mount namespace of its own whose
// mounts are all private, so that what it mounts nobody else sees; returns "SKIP:…" when that
// cannot be done here, else "".
[[nodiscard]] std::string enterPrivateMountNamespace();

}  // namespace sorvi::testing
