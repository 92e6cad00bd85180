#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace sorvi::platform {

// Which of `paths` are folders that answer within `bound`: each is asked (stat, following links
// as a person's path does) as a bounded call of its own (BoundedCall.h), all sharing the one
// deadline, so one on a file system that stopped answering (a network share whose server went
// away) holds up neither the others nor the caller past the bound. A path not answered in time,
// or that no thread could be started to ask, counts as no folder; its helper goes on on its own
// whenever the file system answers, owning all it uses. Blocks the caller up to `bound`:
// call it off a thread that must keep answering (the window's). Thread-safe.
[[nodiscard]] std::vector<bool> foldersAnsweringWithin(const std::vector<std::string>& paths,
                                                       std::chrono::milliseconds bound);

}  // namespace sorvi::platform
