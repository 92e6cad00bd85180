#include "core/coding-agents/FolderMeasure.h"

#include <set>

#include "core/coding-agents/AgentPaths.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "platform/Paths.h"
#include "platform/TreeWalker.h"

namespace sorvi::codingagents::FolderMeasure {

Date toDate(const std::timespec& time) {
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::seconds(time.tv_sec) +
                                                           std::chrono::nanoseconds(time.tv_nsec)));
}

FolderMeasurement measureFolder(const std::string& folder, const scan::ScanCancellationToken* token) {
    FolderMeasurement result;
    (void)platform::TreeWalker::walk(
        folder, {},
        [&](const platform::TreeWalker::Entry& entry) {
            if (token && token->isCancelled()) return platform::TreeWalker::Visit::Stop;
            if (entry.stat.isRegularFile()) {
                if (entry.name != ".DS_Store") {
                    const Date modified = toDate(entry.stat.modified);
                    if (!result.newest || modified >= *result.newest) result.newest = modified;
                }
                result.bytes += entry.stat.allocatedBytes;
            }
            return platform::TreeWalker::Visit::Descend;
        },
        [](const platform::TreeWalker::Failure&) {});
    return result;
}

Sizes allocatedSizes(const std::vector<std::string>& paths, const scan::ScanCancellationToken* token) {
    const std::set<std::string> requested(paths.begin(), paths.end());
    Sizes result;
    for (const auto& root : paths) {
        const bool nested = std::any_of(paths.begin(), paths.end(), [&](const std::string& other) {
            return other != root && AgentPaths::isStrictlyInside(root, other);
        });
        if (nested) continue;
        if (auto stat = platform::lstatPath(root); stat && stat->isRegularFile()) {
            result[root] = stat->allocatedBytes;
            continue;
        }
        bool cancelled = false;
        (void)platform::TreeWalker::walk(
            root, {},
            [&](const platform::TreeWalker::Entry& entry) {
                if (token && token->isCancelled()) {
                    cancelled = true;
                    return platform::TreeWalker::Visit::Stop;
                }
                if (!entry.stat.isRegularFile()) return platform::TreeWalker::Visit::Descend;
                std::string owner = platform::parentPath(entry.path);
                while (!requested.contains(owner)) {
                    if (owner.size() < 2) return platform::TreeWalker::Visit::Descend;
                    owner = platform::parentPath(owner);
                }
                result[owner] += entry.stat.allocatedBytes;
                return platform::TreeWalker::Visit::Descend;
            },
            [](const platform::TreeWalker::Failure&) {});
        if (cancelled) return result;
    }
    return result;
}

CodingAgentEntry::Member member(const std::string& path, const Sizes& sizes, const Dates& dates) {
    const auto size = sizes.find(path);
    const auto date = dates.find(path);
    return CodingAgentEntry::Member(path, size == sizes.end() ? 0 : size->second,
                                    date == dates.end() ? std::nullopt : std::optional<Date>(date->second));
}

}  // namespace sorvi::codingagents::FolderMeasure
