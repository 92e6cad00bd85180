#pragma once

#include "core/scan-model/AppLocalization.h"

namespace sorvi::appmodel {

// A pair of texts for the window's status line (headline and detail), both languages.
struct StatusLine {
    scan::LocalizedText title;
    scan::LocalizedText detail;
    friend bool operator==(const StatusLine&, const StatusLine&) = default;
};

// Whether a plugin task runs right now (the coordinator's one-task rule).
enum class TaskActivity { Idle, Running };

}  // namespace sorvi::appmodel
