#include "worker/src/worker/ProjectArtifactScan.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "worker/src/lib/DirectoryReader.h"
#include "worker/src/lib/EntryPipeline.h"
#include "worker/src/lib/JsonText.h"
#include "worker/src/lib/PathText.h"
#include "worker/src/lib/PendingDirectory.h"
#include "platform/ProjectArtifactNames.h"
#include "platform/Saturating.h"
#include "worker/src/worker/EventWriter.h"

namespace sorvi::worker {

namespace {

constexpr std::uint64_t kItemLimit = 50'000;

const std::unordered_set<std::string_view>& candidateNames() {
    static const std::unordered_set<std::string_view> names(platform::kProjectArtifactFolderNames.begin(),
                                                            platform::kProjectArtifactFolderNames.end());
    return names;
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
    appendWalkedMember(out, entry.walkedAs, WalkedMember::Device);
    out += ",\"directory_count\":";
    appendUnsigned(out, entry.directoryCount);
    out += ",\"evidence_version\":";
    appendUnsigned(out, entry.evidenceVersion);
    out += ",\"file_count\":";
    appendUnsigned(out, entry.fileCount);
    out += ",\"inaccessible_item_count\":";
    appendUnsigned(out, entry.inaccessible);
    appendWalkedMember(out, entry.walkedAs, WalkedMember::Inode);
    appendWalkedMember(out, entry.walkedAs, WalkedMember::Mount);
    out += ",\"name\":";
    appendJsonString(out, entry.name);
    out += ",\"objects\":[";
    for (std::size_t i = 0; i < entry.objects.size(); ++i) {
        const auto& object = entry.objects[i];
        if (i > 0) out += ',';
        out += "{\"allocated_bytes\":";
        appendSigned(out, object.allocatedBytes);
        appendWalkedMember(out, object.walkedAs, WalkedMember::Device);
        out += ",\"hard_link_count\":";
        appendUnsigned(out, object.hardLinkCount);
        appendWalkedMember(out, object.walkedAs, WalkedMember::Inode);
        out += ",\"logical_bytes\":";
        appendSigned(out, object.logicalBytes);
        appendWalkedMember(out, object.walkedAs, WalkedMember::Mount);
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

// Finds the candidate folders of a project tree down to the depth limit: a candidate is
// recorded and not entered; hidden folders are not entered either.
class PurgeCandidateFinder final : public EntryConsumer {
public:
    PurgeCandidateFinder(CandidateScan& scan, std::uint64_t maxDepth, const WorkerFlags& flags, EventWriter& writer,
                    WalkProgressState& progress)
        : m_scan(scan), m_maxDepth(maxDepth), m_flags(flags), m_writer(writer), m_progress(progress) {}

    void enter(const PendingDirectory& directory, int) override {
        m_directoriesRead = platform::saturatingAdd(m_directoriesRead, std::uint64_t{1});
        m_progress.emit(m_writer, m_directoriesRead);
        const auto parts = pathComponents(directory.path);
        m_insideIdea = !parts.empty() && parts.back() == ".idea";
    }

    EntryScreen screen(PipelineEntry& entry) override {
        if (m_flags.cancelled()) return EntryScreen::Stop;
        // Only folders matter: the type field spares a status call for everything else.
        if (entry.hint == DirectoryReader::Hint::Unknown) return EntryScreen::Resolve;
        if (kindFromHint(entry.hint) != EntryKind::Directory || entry.depth > m_maxDepth) return EntryScreen::Skip;
        return EntryScreen::Resolve;
    }

    EntryUse take(PipelineEntry& entry) override {
        if (entry.status.kind != EntryKind::Directory || entry.depth > m_maxDepth || entry.outsideBoundary) {
            return EntryUse::Done;
        }
        std::string_view rule;
        if (isPurgeCandidateName(entry.name)) {
            rule = entry.name;
        } else if (m_insideIdea && entry.name == "system") {
            rule = ".idea/system";
        }
        if (!rule.empty()) {
            if (isValidUtf8(entry.path()) && m_recorded.insert(entry.path()).second) {
                m_scan.candidates.push_back(
                    PurgeCandidate{std::string(rule), entry.takePath(), walkedAsOf(entry.status)});
            }
            return EntryUse::Done;
        }
        return isHiddenName(entry.name) ? EntryUse::Done : EntryUse::Descend;
    }

    void unreadableEntry(PipelineEntry&) override { countUnreadable(); }
    void unreadableDirectory(const PendingDirectory&) override { countUnreadable(); }

private:
    void countUnreadable() { m_scan.inaccessible = platform::saturatingAdd(m_scan.inaccessible, std::uint64_t{1}); }

    CandidateScan& m_scan;
    const std::uint64_t m_maxDepth;
    const WorkerFlags& m_flags;
    EventWriter& m_writer;
    WalkProgressState& m_progress;
    std::unordered_set<std::string> m_recorded;
    std::uint64_t m_directoriesRead = 0;
    bool m_insideIdea = false;
};

// Sizes one candidate folder: every file object with its identity as removal evidence, bytes
// counted once per object, up to the item limit and the shared file budget.
class PurgeCandidateSizer final : public EntryConsumer {
public:
    PurgeCandidateSizer(PurgeEntry& entry, const PurgeCandidate& candidate, const WorkerFlags& flags,
                        std::atomic<std::int64_t>& fileBudget)
        : m_entry(entry), m_candidate(candidate), m_flags(flags), m_fileBudget(fileBudget) {}

    // The folder opened as the walk's root is the one the search found, or the entry keeps no
    // identity: what the sizing counts is then of another folder.
    void enter(const PendingDirectory& directory, int fd) override {
        if (directory.parent != nullptr) return;
        EntryStatus root;
        if (!statFd(fd, root) || root.kind != EntryKind::Directory || walkedAsOf(root) != m_candidate.walkedAs) return;
        m_entry.walkedAs = walkedAsOf(root);
    }

    EntryScreen screen(PipelineEntry& entry) override {
        if (m_flags.cancelled()) {
            m_entry.truncated = true;
            return EntryScreen::Stop;
        }
        return entry.hint == DirectoryReader::Hint::Symlink ? EntryScreen::Skip : EntryScreen::Resolve;
    }

    EntryUse take(PipelineEntry& entry) override {
        const EntryStatus& status = entry.status;
        EntryUse use = EntryUse::Done;
        if (status.kind == EntryKind::Symlink) return EntryUse::Done;
        if (status.kind == EntryKind::File) {
            if (!takeFromBudget(m_fileBudget)) {
                m_entry.truncated = true;
                return EntryUse::Stop;
            }
            ++m_entry.fileCount;
            m_entry.objects.push_back(PurgeObjectEvidence{lossyUtf8(entry.path()), walkedAsOf(status),
                                                          status.linkCount, status.logicalBytes, status.allocatedBytes});
            // Every object is remembered, whatever its link count: a folder mounted a second
            // time inside the candidate (same device) shows the same file twice.
            if (m_seen.insert({status.device, status.inode}).second) {
                std::int64_t sum = 0;
                if (__builtin_add_overflow(m_entry.byteCount, status.allocatedBytes, &sum)) {
                    countUnreadable();
                    m_entry.truncated = true;
                    return EntryUse::Stop;
                }
                m_entry.byteCount = sum;
            }
        } else if (status.kind == EntryKind::Directory) {
            if (entry.outsideBoundary) {
                countUnreadable();
                return EntryUse::Done;
            }
            ++m_entry.directoryCount;
            use = EntryUse::Descend;
        }
        if (platform::saturatingAdd(m_entry.fileCount, m_entry.directoryCount) >= kItemLimit) {
            m_entry.truncated = true;
            return EntryUse::Stop;
        }
        return use;
    }

    void unreadableEntry(PipelineEntry&) override { countUnreadable(); }
    void unreadableDirectory(const PendingDirectory&) override { countUnreadable(); }

private:
    struct IdentityHash {
        std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& p) const noexcept {
            return std::hash<std::uint64_t>()(p.second * 0x9E3779B97F4A7C15ULL ^ p.first);
        }
    };

    void countUnreadable() { m_entry.inaccessible = platform::saturatingAdd(m_entry.inaccessible, std::uint64_t{1}); }

    PurgeEntry& m_entry;
    const PurgeCandidate& m_candidate;
    const WorkerFlags& m_flags;
    std::atomic<std::int64_t>& m_fileBudget;
    std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, IdentityHash> m_seen;
};

}  // namespace

bool isPurgeCandidateName(std::string_view name) {
    return candidateNames().count(name) != 0;
}

CandidateScan findPurgeCandidates(const std::string& root, std::uint64_t maxDepth, const WorkerFlags& flags,
                                  EventWriter& writer, WalkProgressState& progress) {
    CandidateScan scan;
    PurgeCandidateFinder finder(scan, maxDepth, flags, writer, progress);
    (void)walkDepthFirst(PendingDirectory{root, nullptr, 0, 0, 0, 0}, RootOpening::FollowLink, finder);
    return scan;
}

std::vector<PurgeEntry> purgeFastEntries(const std::vector<PurgeCandidate>& candidates) {
    std::vector<PurgeEntry> entries;
    entries.reserve(candidates.size());
    for (const auto& candidate : candidates) {
        PurgeEntry entry;
        entry.name = candidate.name;
        entry.path = candidate.directory;
        entry.walkedAs = candidate.walkedAs;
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
    PurgeCandidateSizer sizer(entry, candidate, flags, fileBudget);
    (void)walkDepthFirst(PendingDirectory{candidate.directory, nullptr, 0, 0, 0, 0}, RootOpening::NoFollow, sizer);
    return entry;
}

SizedCandidates summarizePurgeCandidates(const std::vector<PurgeCandidate>& candidates, const CandidateSizer& sizeOne,
                                         unsigned processors) {
    SizedCandidates result;
    const std::size_t n = candidates.size();
    if (n == 0) return result;
    const std::size_t budget = std::min<std::size_t>({processors == 0 ? 4 : processors, n, 8});
    const std::size_t chunk = (n + budget - 1) / budget;
    const std::size_t chunkCount = (n + chunk - 1) / chunk;
    std::atomic<std::int64_t> fileBudget{400'000};
    // The threads take candidates one at a time, so one slowed down (a large folder, a busy
    // processor) holds up only the candidate it is on. A failure still loses the whole chunk
    // of its candidate: a chunk that failed is skipped and its entries are dropped.
    std::vector<std::optional<PurgeEntry>> sized(n);
    std::unique_ptr<std::atomic<bool>[]> chunkFailed(new std::atomic<bool>[chunkCount]);
    for (std::size_t c = 0; c < chunkCount; ++c) chunkFailed[c].store(false);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next.fetch_add(1); i < n; i = next.fetch_add(1)) {
            std::atomic<bool>& failed = chunkFailed[i / chunk];
            if (failed.load()) continue;
            try {
                sized[i] = sizeOne(candidates[i], fileBudget);
            } catch (...) {
                failed.store(true);
            }
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < chunkCount; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            // The system refused a thread: the threads already started share its candidates.
        }
    }
    for (auto& thread : threads) thread.join();
    for (std::size_t c = 0; c < chunkCount; ++c) {
        const std::size_t start = c * chunk;
        const std::size_t end = std::min(n, start + chunk);
        bool complete = !chunkFailed[c].load();
        for (std::size_t i = start; complete && i < end; ++i) complete = sized[i].has_value();
        if (!complete) {
            result.lostCandidates = platform::saturatingAdd(result.lostCandidates, static_cast<std::uint64_t>(end - start));
            continue;
        }
        for (std::size_t i = start; i < end; ++i) result.entries.push_back(std::move(*sized[i]));
    }
    return result;
}

void sortPurgeEntriesBySize(std::vector<PurgeEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const PurgeEntry& a, const PurgeEntry& b) {
        if (a.byteCount != b.byteCount) return a.byteCount > b.byteCount;
        return a.path < b.path;
    });
}

void appendPurgePayload(std::string& out, const PurgeSnapshot& snapshot) {
    out += "{\"entries\":[";
    for (std::size_t i = 0; i < snapshot.entries.size(); ++i) {
        if (i > 0) out += ',';
        appendPurgeEntry(out, snapshot.entries[i]);
    }
    out += "],\"inaccessible_item_count\":";
    appendUnsigned(out, snapshot.inaccessible);
    out += ",\"root_path\":";
    appendJsonString(out, snapshot.rootPath);
    out += '}';
}

void appendPurgePayloadRendering(std::string& out, PurgeSnapshot& snapshot, unsigned processors,
                                 const std::function<bool()>& between) {
    const std::size_t n = snapshot.entries.size();
    std::vector<std::string> texts(n);
    std::unique_ptr<std::atomic<bool>[]> ready(new std::atomic<bool>[n]);
    for (std::size_t i = 0; i < n; ++i) ready[i].store(false);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable rendered;
    std::exception_ptr failure;

    // Renders the next unclaimed entry; false when none is left (or the payload stopped).
    const auto renderOne = [&] {
        if (stop.load()) return false;
        const std::size_t i = next.fetch_add(1);
        if (i >= n) return false;
        PurgeEntry& entry = snapshot.entries[i];
        appendPurgeEntry(texts[i], entry);
        std::vector<PurgeObjectEvidence>().swap(entry.objects);
        {
            const std::lock_guard lock(mutex);
            ready[i].store(true);
        }
        rendered.notify_all();
        return true;
    };
    const auto help = [&] {
        try {
            while (renderOne()) {
            }
        } catch (...) {
            {
                const std::lock_guard lock(mutex);
                if (!failure) failure = std::current_exception();
                stop.store(true);
            }
            rendered.notify_all();
        }
    };
    std::vector<std::thread> threads;
    const std::size_t helpers = std::min<std::size_t>({processors == 0 ? 4 : processors, n, 8});
    for (std::size_t t = 1; t < helpers; ++t) {
        try {
            threads.emplace_back(help);
        } catch (const std::system_error&) {
            break;  // the threads there are, the calling thread among them, render the rest
        }
    }
    const auto finish = [&] {
        stop.store(true);
        for (auto& thread : threads) thread.join();
        threads.clear();
        if (failure) std::rethrow_exception(failure);
    };

    try {
        out += "{\"entries\":[";
        for (std::size_t i = 0; i < n; ++i) {
            // While its entry is not ready, the writer renders one further on itself, or waits
            // for the helper that has it.
            while (!ready[i].load()) {
                if (renderOne()) continue;
                std::unique_lock lock(mutex);
                rendered.wait(lock, [&] { return ready[i].load() || failure != nullptr; });
                if (failure) break;
            }
            if (!ready[i].load()) break;
            if (i > 0) out += ',';
            out += texts[i];
            std::string().swap(texts[i]);
            if (between && !between()) {
                finish();
                return;
            }
        }
    } catch (...) {
        stop.store(true);
        for (auto& thread : threads) thread.join();
        throw;
    }
    finish();
    out += "],\"inaccessible_item_count\":";
    appendUnsigned(out, snapshot.inaccessible);
    out += ",\"root_path\":";
    appendJsonString(out, snapshot.rootPath);
    out += '}';
}

std::string purgePayload(const PurgeSnapshot& snapshot) {
    std::string out;
    appendPurgePayload(out, snapshot);
    return out;
}

}  // namespace sorvi::worker
