#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace sorvi::platform {

// The signals that ask a running application to quit: SIGTERM (a logout, a service manager's
// stop, `kill`), SIGHUP (the session or the terminal went away) and SIGINT (Ctrl+C in the
// terminal it was started from). Their default action ends the process on the spot, in the
// middle of whatever it was doing.
[[nodiscard]] const std::array<int, 3>& quitSignalNumbers();

// Catches the quit signals for the rest of the process's life, so that the application can quit
// in order on its own thread: each signal that arrives writes its number as one byte to a pipe
// and nothing else (the handler is async-signal-safe, keeps errno and restarts the calls it
// interrupted). Returns the pipe's read end (non-blocking, close-on-exec), which becomes
// readable when a quit signal arrived; watch it from an event loop and read it with
// takeCaughtQuitSignals. The process-wide handlers are never taken back, not even when the
// reader is gone: a second signal while the application finishes its work (a logout sends
// SIGTERM and then SIGHUP) must not end it either; SIGKILL still does. A later call returns the
// same descriptor. Fails, changing nothing, when the pipe or a handler cannot be set up.
// Thread-safe; child processes start with the default actions again (exec resets handlers).
[[nodiscard]] Result<int> catchQuitSignals();

// The quit signals caught since the last call, oldest first, read from `readEnd` without
// blocking; empty when none arrived. A burst of signals larger than the pipe holds keeps at least
// the pipe's worth of them.
[[nodiscard]] std::vector<int> takeCaughtQuitSignals(int readEnd);

// "SIGTERM", "SIGHUP", "SIGINT"; "signal N" for any other number.
[[nodiscard]] std::string quitSignalName(int signalNumber);

}  // namespace sorvi::platform
