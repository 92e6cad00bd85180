/*
 * Maps each disposition kind to a fixed lower-camel name; a value outside the three cases falls
 * through to an empty view.
 */
#include "core/scan-model/DeletionDisposition.h"

namespace sorvi::scan {

std::string_view caseName(DeletionDisposition::Kind kind) noexcept {
    switch (kind) {
    case DeletionDisposition::Kind::NotEvaluated: return "notEvaluated";
    case DeletionDisposition::Kind::Allowed: return "allowed";
    case DeletionDisposition::Kind::Blocked: return "blocked";
    }
    return {};
}

}  // namespace sorvi::scan
