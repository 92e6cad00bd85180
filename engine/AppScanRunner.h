#pragma once

#include <string>

#include "engine/AppScanOperations.h"

namespace sorvi::engine {

// The scan operations the engine serves itself, for the application scan kinds whose features
// do not register their own: each runs one preview service on the calling thread, turns its
// progress into signals at once (no throttling), publishes its report as an `items` signal and
// ends the stream with `completed` (its partial flag per kind), with the cancellation error when
// the token is cancelled at the end, or with the refusal of a request it does not serve. Only
// the token stops the work early; a consumer that stops reading does not.
struct AppScanRunner {
    AppScanRunner() = delete;

    [[nodiscard]] static AppScanOperations builtIn();

    // A scan of the built-in operations on the calling thread (tests drive them directly).
    static void runHere(const ScanKind& kind, const CancellationPointer& token, const SignalStreamPointer& stream,
                        const std::string& home, const AppScanPlaces& places = {});
};

}  // namespace sorvi::engine
