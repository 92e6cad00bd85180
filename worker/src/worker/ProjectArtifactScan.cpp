#include "worker/src/worker/ProjectArtifactScan.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <thread>
#include <unordered_set>

#include "worker/src/lib/DirectoryReader.h"
#include "worker/src/lib/JsonText.h"
#include "worker/src/lib/PathText.h"
#include "worker/src/lib/PendingDirectory.h"
#include "worker/src/lib/Saturating.h"
#include "worker/src/lib/ScanBoundary.h"
#include "worker/src/worker/EventWriter.h"

namespace sorvi::worker {

namespace {

constexpr std::uint64_t kItemLimit = 50'000;

const std::unordered_set<std::string_view>& candidateNames() {
    static const std::unordered_set<std::string_view> names{
        "node_modules", "bower_components", "target", "build", ".build", "dist", "out", ".cache", "venv", ".venv",
        "env", ".env", ".pytest_cache", ".mypy_cache", ".tox", ".nox", ".ruff_cache", ".pytype", ".coverage",
        ".eggs", "htmlcov", ".ipynb_checkpoints", ".gradle", ".kotlin", "__pycache__", ".next", ".nuxt", ".output",
        "vendor", "bin", "obj", ".turbo", ".parcel-cache", ".vite", ".webpack", ".rollup.cache", ".dart_tool",
        "build-cache", ".zig-cache", "zig-out", ".angular", ".svelte-kit", ".astro", "coverage", "DerivedData",
        ".swiftpm", "Pods", "Carthage", ".cxx", ".expo", ".expo-shared", ".serverless", ".terraform",
        ".vscode-test"};
    return names;
}

bool isHidden(std::string_view name) {
    return !name.empty() && name[0] == '.' && isValidUtf8(name);
}

EntryKind kindFromHint(DirectoryReader::Hint hint) {
    switch (hint) {
        case DirectoryReader::Hint::File: return EntryKind::File;
        case DirectoryReader::Hint::Directory: return EntryKind::Directory;
        case DirectoryReader::Hint::Symlink: return EntryKind::Symlink;
        default: return EntryKind::Other;
    }
}

bool takeFromBudget(std::atomic<std::int64_t>& budget) {
    std::int64_t current = budget.load();
    while (current > 0) {
        if (budget.compare_exchange_weak(current, current - 1)) return true;
    }
    return false;
}

void appendPurgeEntry(std::string& out, const PurgeEntry& entry) {
    out += "{\"byte_count\":";
    appendSigned(out, entry.byteCount);
    out += ",\"directory_count\":";
    appendUnsigned(out, entry.directoryCount);
    out += ",\"evidence_version\":";
    appendUnsigned(out, entry.evidenceVersion);
    out += ",\"file_count\":";
    appendUnsigned(out, entry.fileCount);
    out += ",\"inaccessible_item_count\":";
    appendUnsigned(out, entry.inaccessible);
    out += ",\"name\":";
    appendJsonString(out, entry.name);
    out += ",\"objects\":[";
    for (std::size_t i = 0; i < entry.objects.size(); ++i) {
        const auto& object = entry.objects[i];
        if (i > 0) out += ',';
        out += "{\"allocated_bytes\":";
        appendSigned(out, object.allocatedBytes);
        out += ",\"device\":";
        appendUnsigned(out, object.device);
        out += ",\"hard_link_count\":";
        appendUnsigned(out, object.hardLinkCount);
        out += ",\"inode\":";
        appendUnsigned(out, object.inode);
        out += ",\"logical_bytes\":";
        appendSigned(out, object.logicalBytes);
        out += ",\"path\":";
        appendJsonString(out, object.path);
        out += '}';
    }
    out += "],\"path\":";
    appendJsonString(out, entry.path);
    out += ",\"target\":";
    appendJsonString(out, entry.name);
    out += ",\"truncated\":";
    out += entry.truncated ? "true" : "false";
    out += '}';
}

}  // namespace

bool isPurgeCandidateName(std::string_view name) {
    return candidateNames().count(name) != 0;
}

CandidateScan findPurgeCandidates(const std::string& root, std::uint64_t maxDepth, const WorkerFlags& flags,
                                  EventWriter& writer, WalkProgressState& progress) {
    CandidateScan scan;
    ScanBoundary boundary = ScanBoundary::forRoot(root);
    std::unordered_set<std::string> recorded;
    std::uint64_t directoriesRead = 0;
    std::vector<PendingDirectory> stack;
    stack.push_back(PendingDirectory{root, nullptr, 0, 0, 0, 0});
    const auto countInaccessible = [&] { scan.inaccessible = saturatingAdd(scan.inaccessible, std::uint64_t{1}); };
    bool stopped = false;
    EntryStatus status;
    while (!stack.empty() && !stopped) {
        PendingDirectory directory = std::move(stack.back());
        stack.pop_back();
        const bool isRoot = directory.parent == nullptr;
        const auto handle = directory.open(true);
        if (!handle) {
            countInaccessible();
            continue;
        }
        if (isRoot) boundary = ScanBoundary::forOpenedRoot(root, handle->get());
        directoriesRead = saturatingAdd(directoriesRead, std::uint64_t{1});
        progress.emit(writer, directoriesRead);
        const int dirFd = handle->get();
        const auto parts = pathComponents(directory.path);
        const bool insideIdea = !parts.empty() && parts.back() == ".idea";
        DirectoryReader reader(dirFd);
        const int error = reader.forEach([&](std::string_view name, DirectoryReader::Hint hint, std::uint64_t) {
            if (flags.cancelled()) {
                stopped = true;
                return false;
            }
            EntryKind kind = kindFromHint(hint);
            if (hint == DirectoryReader::Hint::Unknown) {
                if (!statEntryAt(dirFd, name, status)) {
                    countInaccessible();
                    return true;
                }
                kind = status.kind;
            }
            if (kind != EntryKind::Directory) return true;
            const std::uint64_t depth = directory.depth + 1;
            if (depth > maxDepth) return true;
            if (!statEntryAt(dirFd, name, status)) {
                countInaccessible();
                return true;
            }
            if (status.kind != EntryKind::Directory) return true;
            std::string child = joinPath(directory.path, name);
            if (!boundary.allows(child, status.device)) return true;
            std::string_view rule;
            if (isPurgeCandidateName(name)) {
                rule = name;
            } else if (insideIdea && name == "system") {
                rule = ".idea/system";
            }
            if (!rule.empty()) {
                if (isValidUtf8(child) && recorded.insert(child).second) {
                    scan.candidates.push_back(PurgeCandidate{std::string(rule), std::move(child)});
                }
                return true;
            }
            if (!isHidden(name)) {
                stack.push_back(PendingDirectory{std::move(child), handle, static_cast<std::uint32_t>(name.size()), depth,
                                                 status.device, 0});
            }
            return true;
        });
        if (error != 0) countInaccessible();
    }
    return scan;
}

std::vector<PurgeEntry> purgeFastEntries(const std::vector<PurgeCandidate>& candidates) {
    std::vector<PurgeEntry> entries;
    entries.reserve(candidates.size());
    for (const auto& candidate : candidates) {
        PurgeEntry entry;
        entry.name = candidate.name;
        entry.path = candidate.directory;
        entries.push_back(std::move(entry));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const PurgeEntry& a, const PurgeEntry& b) { return a.path < b.path; });
    return entries;
}

PurgeEntry sizePurgeCandidate(const PurgeCandidate& candidate, const WorkerFlags& flags,
                              std::atomic<std::int64_t>& fileBudget) {
    PurgeEntry entry;
    entry.name = candidate.name;
    entry.path = candidate.directory;
    entry.evidenceVersion = 2;
    const ScanBoundary boundary = ScanBoundary::forRoot(candidate.directory);
    struct PairHash {
        std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& p) const noexcept {
            return std::hash<std::uint64_t>()(p.second * 0x9E3779B97F4A7C15ULL ^ p.first);
        }
    };
    std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, PairHash> seen;
    std::vector<PendingDirectory> stack;
    stack.push_back(PendingDirectory{candidate.directory, nullptr, 0, 0, 0, 0});
    const auto countInaccessible = [&] { entry.inaccessible = saturatingAdd(entry.inaccessible, std::uint64_t{1}); };
    const auto overLimit = [&] { return saturatingAdd(entry.fileCount, entry.directoryCount) >= kItemLimit; };
    bool ended = false;
    EntryStatus status;
    while (!stack.empty() && !ended) {
        PendingDirectory directory = std::move(stack.back());
        stack.pop_back();
        const auto handle = directory.open(false);
        if (!handle) {
            countInaccessible();
            continue;
        }
        const int dirFd = handle->get();
        DirectoryReader reader(dirFd);
        const int error = reader.forEach([&](std::string_view name, DirectoryReader::Hint hint, std::uint64_t) {
            if (flags.cancelled()) {
                entry.truncated = true;
                ended = true;
                return false;
            }
            if (hint == DirectoryReader::Hint::Symlink) return true;
            if (!statEntryAt(dirFd, name, status)) {
                countInaccessible();
                return true;
            }
            if (status.kind == EntryKind::Symlink) return true;
            if (status.kind == EntryKind::File) {
                if (!takeFromBudget(fileBudget)) {
                    entry.truncated = true;
                    ended = true;
                    return false;
                }
                ++entry.fileCount;
                entry.objects.push_back(PurgeObjectEvidence{lossyUtf8(joinPath(directory.path, name)), status.device,
                                                            status.inode, status.linkCount, status.logicalBytes,
                                                            status.allocatedBytes});
                // Every object is remembered, whatever its link count: a folder mounted a second
                // time inside the candidate (same device) shows the same file twice.
                const bool firstLink = seen.insert({status.device, status.inode}).second;
                if (firstLink) {
                    std::int64_t sum = 0;
                    if (__builtin_add_overflow(entry.byteCount, status.allocatedBytes, &sum)) {
                        countInaccessible();
                        entry.truncated = true;
                        ended = true;
                        return false;
                    }
                    entry.byteCount = sum;
                }
            } else if (status.kind == EntryKind::Directory) {
                std::string child = joinPath(directory.path, name);
                if (!boundary.allows(child, status.device)) {
                    countInaccessible();
                    return true;
                }
                ++entry.directoryCount;
                stack.push_back(PendingDirectory{std::move(child), handle, static_cast<std::uint32_t>(name.size()),
                                                 directory.depth + 1, status.device, 0});
            }
            if (overLimit()) {
                entry.truncated = true;
                ended = true;
                return false;
            }
            return true;
        });
        if (error != 0) countInaccessible();
    }
    return entry;
}

SizedCandidates summarizePurgeCandidates(const std::vector<PurgeCandidate>& candidates, const CandidateSizer& sizeOne,
                                         unsigned processors) {
    SizedCandidates result;
    const std::size_t n = candidates.size();
    if (n == 0) return result;
    const std::size_t budget = std::min<std::size_t>({processors == 0 ? 4 : processors, n, 8});
    const std::size_t chunk = (n + budget - 1) / budget;
    std::atomic<std::int64_t> fileBudget{400'000};
    struct ChunkResult {
        std::optional<std::vector<PurgeEntry>> entries;  // empty: the thread failed
        std::size_t size = 0;
    };
    std::vector<ChunkResult> chunks;
    for (std::size_t start = 0; start < n; start += chunk) chunks.push_back(ChunkResult{std::nullopt, std::min(chunk, n - start)});
    std::vector<std::thread> threads;
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        const auto work = [&, c] {
            try {
                std::vector<PurgeEntry> entries;
                for (std::size_t i = c * chunk; i < c * chunk + chunks[c].size; ++i) {
                    entries.push_back(sizeOne(candidates[i], fileBudget));
                }
                chunks[c].entries = std::move(entries);
            } catch (...) {
                chunks[c].entries.reset();
            }
        };
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            // The system refused a thread: this chunk is lost like one whose thread failed.
        }
    }
    for (auto& thread : threads) thread.join();
    for (auto& c : chunks) {
        if (c.entries) {
            for (auto& entry : *c.entries) result.entries.push_back(std::move(entry));
        } else {
            result.lostCandidates = saturatingAdd(result.lostCandidates, static_cast<std::uint64_t>(c.size));
        }
    }
    return result;
}

void sortPurgeEntriesBySize(std::vector<PurgeEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const PurgeEntry& a, const PurgeEntry& b) {
        if (a.byteCount != b.byteCount) return a.byteCount > b.byteCount;
        return a.path < b.path;
    });
}

std::string purgePayload(const PurgeSnapshot& snapshot) {
    std::string out = "{\"entries\":[";
    for (std::size_t i = 0; i < snapshot.entries.size(); ++i) {
        if (i > 0) out += ',';
        appendPurgeEntry(out, snapshot.entries[i]);
    }
    out += "],\"inaccessible_item_count\":";
    appendUnsigned(out, snapshot.inaccessible);
    out += ",\"root_path\":";
    appendJsonString(out, snapshot.rootPath);
    out += '}';
    return out;
}

}  // namespace sorvi::worker
