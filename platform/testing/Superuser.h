#pragma once

#include <string>
#include <string_view>

namespace sorvi::testing {

// Whether this process can act as root here: give a file to another user, read and search any
// folder, signal any process and become kUnprivilegedUser. An ordinary user cannot; nor can root
// in a container that took those capabilities away, or in a user namespace where
// kUnprivilegedUser has no identity. The one question every test that needs root asks.
[[nodiscard]] bool actsAsRoot();

// What such a test says when it skips: "needs root: <what>".
[[nodiscard]] std::string needsRoot(std::string_view what);

// Whether this process writes into a folder whatever the folder's mode says (root, or a process
// that holds CAP_DAC_OVERRIDE): a folder made unwritable stops an ordinary user only.
[[nodiscard]] bool overridesFolderModes();

// What a test that needs the folder modes to hold says when it skips: "needs an ordinary user: <what>".
[[nodiscard]] std::string needsOrdinaryUser(std::string_view what);

}  // namespace sorvi::testing
