#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/EngineDependencies.h"

namespace sorvi::platform {
class HomeLayout;
}

namespace sorvi::engine {

// Where the home's data lies for the scans that look at it: the run's one home layout and the
// freedesktop home trash. None: the layout of the home with the XDG folders at their defaults
// (the Smart Clean preview: the process environment's).
struct AppScanPlaces {
    std::shared_ptr<const platform::HomeLayout> layout;
    std::optional<std::string> freedesktopTrash;
};

// The body of the live appScan operation: runs the one preview service of an application scan
// on a thread of its own, turns its progress into signals at once (no throttling), publishes its
// report as an `items` signal and ends the stream with `completed` (its partial flag per kind),
// with the cancellation error when the token is cancelled at the end, or with the refusal of a
// kind it does not serve. Only the token stops the work early; a consumer that stops reading
// does not.
struct AppScanRunner {
    AppScanRunner() = delete;

    // Returns at once. `home` is the user's home folder for the kinds that scan it.
    static void run(const ScanKind& kind, CancellationPointer token, SignalStreamPointer stream, std::string home,
                    AppScanPlaces places = {});

    // The scan itself, on the calling thread (tests drive it directly).
    static void runHere(const ScanKind& kind, const CancellationPointer& token, const SignalStreamPointer& stream,
                        const std::string& home, const AppScanPlaces& places = {});
};

}  // namespace sorvi::engine
