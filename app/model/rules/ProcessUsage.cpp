/*
 * Picks the process rows worth showing, drops the rows of one process from a report, and chooses
 * the disk to read. The ranking sorts pointers to the caller's rows twice, by CPU and by memory,
 * then merges both orders through one set of keys already taken. Nothing here changes its input.
 */
#include "app/model/rules/ProcessUsage.h"

#include <algorithm>
#include <set>
#include <string>
#include <variant>

namespace sorvi::appmodel {

std::vector<ProcessInfo> topProcessUsage(const std::vector<ProcessInfo>& rows, std::size_t limit) {
    if (rows.size() <= limit) return rows;
    std::vector<const ProcessInfo*> byCpu;
    byCpu.reserve(rows.size());
    for (const ProcessInfo& row : rows) byCpu.push_back(&row);
    std::vector<const ProcessInfo*> byMemory = byCpu;
    std::stable_sort(byCpu.begin(), byCpu.end(), [](const ProcessInfo* a, const ProcessInfo* b) {
        return a->cpu.value_or(0) > b->cpu.value_or(0);
    });
    std::stable_sort(byMemory.begin(), byMemory.end(), [](const ProcessInfo* a, const ProcessInfo* b) {
        return a->memory.value_or(0) > b->memory.value_or(0);
    });

    // The key is a pid, a name or nothing; keeping them as distinct kinds means a name can
    // never collide with a pid the way a hash could.
    using Key = std::variant<std::monostate, std::int64_t, std::string>;
    // Shared by both passes, so a row among the CPU leaders is skipped in the memory pass. Rows
    // with neither pid nor name share one key, so only the first of them is listed.
    std::set<Key> seen;
    std::vector<ProcessInfo> result;
    result.reserve(std::min(rows.size(), 2 * limit));
    const auto take = [&](const std::vector<const ProcessInfo*>& order) {
        for (std::size_t i = 0; i < limit && i < order.size(); ++i) {
            const ProcessInfo& row = *order[i];
            Key key = row.pid ? Key(*row.pid) : row.name ? Key(*row.name) : Key(std::monostate{});
            if (seen.insert(std::move(key)).second) result.push_back(row);
        }
    };
    // With limit 2 and CPU/memory of A 90/1, B 50/8 and C 0/9, this pass takes A and B; the next
    // meets C and B and adds only C.
    take(byCpu);
    take(byMemory);
    return result;
}

status::SystemReport removingProcess(const status::SystemReport& report, std::int64_t pid) {
    status::SystemReport copy = report;
    // A row without a pid matches no number and stays.
    std::erase_if(copy.topProcesses, [pid](const ProcessInfo& row) { return row.pid && *row.pid == pid; });
    return copy;
}

// The result points into `report`, so it must not outlive it. It is null when the disk list is
// missing or empty; a disk without an external flag counts as internal.
const status::SystemReport::Disk* firstInternalDisk(const status::SystemReport& report) {
    if (!report.disks || report.disks->empty()) return nullptr;
    for (const auto& disk : *report.disks) {
        if (!disk.external.value_or(false)) return &disk;
    }
    return &report.disks->front();
}

}  // namespace sorvi::appmodel
