#pragma once

#include <chrono>

namespace sorvi::platform {

// How often a wait for a disk asks whether it should stop (a cancel, a quit).
inline constexpr std::chrono::milliseconds kPlaceAnswerStopSlice{50};

// What a wait for a disk's answer came to.
enum class PlaceAnswer {
    Answered,     // the disk answered in time, whatever it said
    NotAnswered,  // the deadline passed first (or no thread could be started to ask)
    Stopped,      // the caller asked to stop first
};

}  // namespace sorvi::platform
