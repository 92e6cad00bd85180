/*
 * Gives an entry its list key and makes reduced copies of a report, leaving the original as it
 * was.
 */
#include "core/worker-client/AnalysisReport.h"

#include <algorithm>

#include "core/scan-model/CanonicalText.h"
#include "platform/Random.h"

namespace sorvi::workerclient {

std::string AnalysisReport::Entry::id() const {
    if (path) {
        return *path;
    }
    if (name) {
        return *name;
    }
    return platform::makeUuid();
}

AnalysisReport AnalysisReport::removing(const std::set<std::string>& paths) const {
    if (paths.empty()) {
        return *this;
    }
    const auto removed = [&](const Entry& entry) {
        if (!entry.path) {
            return false;
        }
        // The exact lookup in the set comes first; only on a miss is each candidate compared
        // canonically, which costs a pass over all of `paths` for every entry that stays.
        if (paths.count(*entry.path) != 0) {
            return true;
        }
        // Another spelling of the same text (precomposed versus decomposed letters).
        return std::any_of(paths.begin(), paths.end(),
                           [&](const std::string& candidate) { return scan::canonicallyEqual(candidate, *entry.path); });
    };
    AnalysisReport out = *this;
    // The same folder or file can be in both lists, so both are filtered.
    std::erase_if(out.entries, removed);
    std::erase_if(out.largeFiles, removed);
    return out;
}

}  // namespace sorvi::workerclient
