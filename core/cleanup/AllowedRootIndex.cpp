/*
 * Finds the first allowed root that holds a path by looking up the path and each of its ancestors
 * in a hash map. The constructor files the positions of the roots under their standardised forms
 * and chains those that share a form. Both public lookups go through one search, which walks from
 * the path up to "/" and keeps the lowest accepted position.
 */
#include "core/cleanup/AllowedRootIndex.h"

#include "platform/Paths.h"

namespace sorvi::cleanup {

namespace {
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
}  // namespace

AllowedRootIndex::AllowedRootIndex(const std::vector<std::string>& roots) : m_roots(roots), m_next(roots.size(), kNone) {
    std::unordered_map<std::size_t, std::size_t> lastOf;  // first position of a form -> its last position so far
    m_first.reserve(roots.size());
    for (std::size_t position = 0; position < roots.size(); ++position) {
        std::string standardized = platform::standardizePath(roots[position]);
        if (standardized.empty()) continue;  // within nothing, as isWithin answers
        const auto [found, added] = m_first.try_emplace(std::move(standardized), position);
        if (added) continue;
        // The first repeat starts the chain at the form's first position. If roots 0, 2 and 5
        // share a form, m_next[0] becomes 2 and m_next[2] becomes 5, so chains ascend.
        const auto last = lastOf.try_emplace(found->second, found->second).first;
        m_next[last->second] = position;
        last->second = position;
    }
}

std::optional<std::size_t> AllowedRootIndex::first(std::string_view path) const { return find(path, nullptr); }

std::optional<std::size_t> AllowedRootIndex::firstWhere(std::string_view path,
                                                        const std::function<bool(std::size_t)>& accept) const {
    return find(path, &accept);
}

std::optional<std::size_t> AllowedRootIndex::find(std::string_view path,
                                                  const std::function<bool(std::size_t)>* accept) const {
    if (m_first.empty()) return std::nullopt;
    std::string standardized;
    if (!platform::isStandardPath(path)) {
        standardized = platform::standardizePath(path);
        if (standardized.empty()) return std::nullopt;
        // The view now points into `standardized`, which therefore has to outlive the loop.
        path = standardized;
    }
    // A path is within exactly the roots equal to it or to one of its ancestors ("/" included).
    std::optional<std::size_t> best;
    std::string_view at = path;
    for (;;) {
        if (const auto found = m_first.find(at); found != m_first.end()) {
            // Chains ascend, so the walk can stop once a position is no lower than the best so
            // far.
            for (std::size_t position = found->second; position != kNone && (!best || position < *best);
                 position = m_next[position]) {
                if (accept == nullptr || (*accept)(position)) {
                    best = position;
                    break;
                }
            }
        }
        if (at.size() == 1) break;  // "/"
        const std::size_t slash = at.rfind('/');
        // "/a/b" becomes "/a", then "/"; keeping one character for a slash at 0 avoids an empty
        // view.
        at = at.substr(0, slash == 0 ? 1 : slash);
    }
    return best;
}

}  // namespace sorvi::cleanup
