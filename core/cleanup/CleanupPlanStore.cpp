#include "core/cleanup/CleanupPlanStore.h"

#include <mutex>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/cleanup/CleanupPlanBytes.h"
#include "core/cleanup/CleanupPlanPolicy.h"
#include "platform/AtomicFile.h"
#include "platform/Json.h"
#include "platform/Paths.h"
#include "platform/SafeFs.h"

namespace sorvi::cleanup {

namespace sm = storemessage;

namespace {

// Plan records are small; anything far larger is not one of ours.
constexpr std::size_t kMaxRecordBytes = 64 * 1024 * 1024;

// The record this process last stored as a new plan, with its bytes. Loading that plan for its
// application reads the file and, finding these very bytes there, takes this record instead of
// decoding megabytes of JSON and sealing the plan again: the same bytes decode to the same
// record, whose seal was checked when it was stored. One slot for the whole process (plans are
// stored and applied one at a time), emptied by the load that takes it.
struct RecentlyStoredPlan {
    std::string root;
    CleanupPlanRecord record;
    std::string bytes;
};

std::mutex g_recentLock;
std::optional<RecentlyStoredPlan> g_recent;

// True when every raw value of the plan names a case, as decoding requires: only such a record
// is what its bytes decode to.
bool hasOnlyKnownCases(const CleanupPlan& plan) {
    if (scan::rawValue(plan.scope).empty() || scan::rawValue(plan.destination).empty()) return false;
    for (const PlannedCleanupItem& item : plan.items) {
        if (scan::rawValue(item.identity.kind).empty() || scan::rawValue(item.method).empty() ||
            scan::rawValue(item.rationale).empty() || scan::rawValue(item.source.feature).empty()) {
            return false;
        }
    }
    return true;
}

// The plan's bytes inside stored bytes this process wrote; nothing for bytes of any other origin.
std::optional<std::string_view> storedPlanBytes(const StoredCleanupPlan& stored) {
    if (!stored.canonical) return std::nullopt;
    return CleanupPlanBytes::planWithin(stored.record, stored.bytes);
}

}  // namespace

CleanupPlanStore::CleanupPlanStore(std::string_view rootPath, std::string_view home)
    : m_root(standardizedPlanPath(rootPath)), m_home(platform::standardizePath(home)) {}

CleanupPlanStore CleanupPlanStore::forUser(const platform::UserFolders& folders) {
    return CleanupPlanStore(folders.applicationData() + "/CleanupPlans", folders.home);
}

CleanupPlanError CleanupPlanStore::failure(const char* statement, platform::Error cause) const {
    std::string_view lead(statement);
    if (lead.ends_with('.')) lead.remove_suffix(1);
    if (cause.path.empty()) cause.path = m_root;
    if (!m_home.empty() && m_home != "/" && platform::isWithin(cause.path, m_home)) {
        cause.path = cause.path == m_home ? "~" : "~/" + cause.path.substr(m_home.size() + 1);
    }
    return CleanupPlanError::storage(std::string(lead) + ": " + cause.describe());
}

CleanupPlanStore CleanupPlanStore::withFileWriter(FileWriter writer) const {
    CleanupPlanStore copy = *this;
    copy.m_writer = std::move(writer);
    return copy;
}

std::optional<std::string> CleanupPlanStore::fileNameFor(const CleanupPlanID& id) {
    const std::string& raw = id.rawValue();
    if (raw.empty() || raw.size() > 200 || !platform::isValidUtf8(raw)) return std::nullopt;
    int32_t offset = 0;
    const auto length = static_cast<int32_t>(raw.size());
    while (offset < length) {
        UChar32 c = 0;
        U8_NEXT(raw.data(), offset, length, c);
        if (c < 0) return std::nullopt;
        const bool kept = c == '-' || (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
        if (!kept) return std::nullopt;
    }
    return raw + ".json";
}

std::string CleanupPlanStore::filePath(const std::string& fileName) const { return m_root + "/" + fileName; }

platform::Result<void, CleanupPlanError> CleanupPlanStore::ensureDirectory() const {
    if (m_root.empty() || m_root == "/") return CleanupPlanError::storage(sm::storageUnavailable);
    // Links above the folder are the user's own layout (a home folder reached through a link)
    // and are followed; the folder itself must be a real folder owned by the user, never a
    // link and never someone else's.
    const std::string folder = platform::SafeFs::resolvedPath(platform::parentPath(m_root)) + "/" +
                               platform::lastComponent(m_root);
    if (auto made = platform::ensurePrivateDirectory(folder); !made) return failure(sm::storageUnavailable, made.error());
    if (auto mode = platform::SafeFs::setDirectoryMode(folder, 0700); !mode) {
        return failure(sm::storageUnavailable, mode.error());
    }
    return {};
}

template <typename Body>
auto CleanupPlanStore::locked(Body&& body) const -> decltype(body(0)) {
    // Every step below works through this one handle, opened without following a final link:
    // a folder swapped for a link while plans are written cannot redirect a read or a write.
    if (auto ready = ensureDirectory(); !ready) return ready.error();
    auto root = platform::SafeFs::openRoot(m_root);
    if (!root) return failure(sm::storageUnavailable, root.error());
    auto folder = platform::SafeFs::openReadableDirectoryBeneath(root->get(), "");
    if (!folder) {
        platform::Error error = folder.error();
        error.path = m_root;
        return failure(sm::storageUnavailable, std::move(error));
    }
    auto lock = platform::FileLock::acquireAt(folder->get(), ".lock", platform::FileLock::Wait::Block, m_root);
    if (!lock) {
        const bool opened = lock.error().operation == "flock";
        return failure(opened ? sm::lockNotAcquired : sm::lockUnavailable, lock.error());
    }
    return body(folder->get());  // the lock is released when `lock` goes out of scope, after the body
}

platform::Result<std::optional<StoredCleanupPlan>, CleanupPlanError> CleanupPlanStore::readStored(
    int folderFd, const CleanupPlanID& id, Seal seal, const StoredCleanupPlan* seen) const {
    const auto fileName = fileNameFor(id);
    if (!fileName) return CleanupPlanError::storage(sm::notFound);
    // Bytes expected in the file are compared as the file is read, without a copy of it: the
    // same bytes decode to the same record, whose seal was checked when it was read.
    if (seen != nullptr && seen->record.plan.id == id) {
        auto same = platform::fileHoldsAt(folderFd, *fileName, seen->bytes, m_root);
        if (!same) return CleanupPlanError::storage(sm::notFound);
        if (same.value()) return std::optional<StoredCleanupPlan>{};
    }
    if (seen == nullptr) {
        std::unique_lock lock(g_recentLock);
        if (g_recent && g_recent->root == m_root && g_recent->record.plan.id == id) {
            auto same = platform::fileHoldsAt(folderFd, *fileName, g_recent->bytes, m_root);
            if (!same) return CleanupPlanError::storage(sm::notFound);
            if (same.value()) {
                StoredCleanupPlan stored{std::move(g_recent->record), std::move(g_recent->bytes), true};
                g_recent.reset();
                return std::optional<StoredCleanupPlan>(std::move(stored));
            }
        }
    }
    auto bytes = platform::readFileLimitedAt(folderFd, *fileName, kMaxRecordBytes, m_root);
    if (!bytes) return CleanupPlanError::storage(sm::notFound);
    auto parsed = platform::json::parseStrict(bytes.value());
    if (!parsed) return CleanupPlanError::storage(sm::notDecoded);
    auto record = cleanupPlanRecordFromJson(parsed.value());
    if (!record) return CleanupPlanError::storage(sm::notDecoded);
    // A record must be the plan it is filed under.
    if (record->plan.id != id) return CleanupPlanError::storage(sm::notDecoded);
    if (seal == Seal::Check) {
        if (auto valid = record->plan.validateDigest(); !valid) return valid.error();
    }
    return std::optional<StoredCleanupPlan>(StoredCleanupPlan{std::move(record).value(), std::move(bytes).value(), false});
}

platform::Result<void, CleanupPlanError> CleanupPlanStore::writePieces(int folderFd, const CleanupPlanID& id,
                                                                       std::span<const std::string_view> pieces) const {
    const auto fileName = fileNameFor(id);
    if (!fileName) return CleanupPlanError::storage(sm::notSaved);
    platform::Status written;
    if (m_writer) {
        std::string bytes;
        for (const std::string_view piece : pieces) bytes.append(piece);
        written = m_writer(filePath(*fileName), bytes);
    } else {
        written = platform::writeFileAtomicallyAt(folderFd, *fileName, pieces, 0600, m_root);
    }
    if (!written) return failure(sm::notSaved, written.error());
    return {};
}

platform::Result<std::string, CleanupPlanError> CleanupPlanStore::writeBytes(
    int folderFd, const CleanupPlanRecord& record, std::optional<std::string_view> planBytes) const {
    if (!fileNameFor(record.plan.id)) return CleanupPlanError::storage(sm::notSaved);
    auto bytes = planBytes ? CleanupPlanBytes::record(record, *planBytes) : CleanupPlanBytes::record(record);
    if (!bytes) return CleanupPlanError::storage(sm::notSaved);
    const std::string_view pieces[] = {bytes.value()};
    if (auto written = writePieces(folderFd, record.plan.id, pieces); !written) return written.error();
    return std::move(bytes).value();
}

platform::Result<void, CleanupPlanError> CleanupPlanStore::write(int folderFd, const CleanupPlanRecord& record,
                                                                 std::optional<std::string_view> planBytes) const {
    auto written = writeBytes(folderFd, record, planBytes);
    if (!written) return written.error();
    return {};
}

platform::Result<void, CleanupPlanError> CleanupPlanStore::insert(const CleanupPlan& plan) const {
    if (auto valid = plan.validateDigest(); !valid) return valid;
    const auto fileName = fileNameFor(plan.id);
    if (!fileName) return CleanupPlanError::storage(sm::notSaved);
    return locked([&](int folder) -> platform::Result<void, CleanupPlanError> {
        auto existing = platform::SafeFs::statEntry(folder, *fileName);
        if (existing || existing.error().code != ENOENT) return CleanupPlanError::storage(sm::alreadyExists);
        CleanupPlanRecord record{plan, CleanupPlanState::Prepared, std::nullopt, std::nullopt};
        // A plan still as its factory sealed it is written around the bytes its seal was taken
        // over, without writing its items again.
        const auto sealedBytes = plan.sealedBytes();
        auto written = sealedBytes ? writeBytes(folder, record, std::string_view(*sealedBytes)) : writeBytes(folder, record);
        if (!written) return written.error();
        // Kept as a record read back from the file would be: not the factory's own plan.
        record.plan.m_fromFactory = false;
        std::lock_guard guard(g_recentLock);
        if (hasOnlyKnownCases(record.plan)) {
            g_recent = RecentlyStoredPlan{m_root, std::move(record), std::move(written).value()};
        } else {
            g_recent.reset();
        }
        return platform::Result<void, CleanupPlanError>{};
    });
}

platform::Result<CleanupPlanRecord, CleanupPlanError> CleanupPlanStore::load(const CleanupPlanID& id) const {
    auto stored = loadStored(id);
    if (!stored) return stored.error();
    return std::move(stored->record);
}

platform::Result<StoredCleanupPlan, CleanupPlanError> CleanupPlanStore::loadStored(const CleanupPlanID& id) const {
    return locked([&](int folder) -> platform::Result<StoredCleanupPlan, CleanupPlanError> {
        auto stored = readStored(folder, id, Seal::Check, nullptr);
        if (!stored) return stored.error();
        return std::move(*stored.value());  // nothing was seen before: always a record
    });
}

platform::Result<StoredCleanupPlan, CleanupPlanError> CleanupPlanStore::claimLocked(int folder,
                                                                                    const StoredCleanupPlan& stored,
                                                                                    PlanTime now) const {
    switch (stored.record.state) {
        case CleanupPlanState::Prepared: {
            // The plan's bytes as stored, when this process wrote them: the plan is not
            // written again for its next state.
            const auto planBytes = storedPlanBytes(stored);
            CleanupPlanRecord record = stored.record;
            // Expiry ends only a plan that has not started: a record being or having been
            // applied keeps its state and receipt.
            if (record.plan.expiresAt <= now) {
                record.state = CleanupPlanState::Expired;
                record.rejectionReason = CleanupPlanError::expired().errorDescription();
                if (auto written = write(folder, record, planBytes); !written) return written.error();
                return CleanupPlanError::expired();
            }
            record.state = CleanupPlanState::Applying;
            auto written = writeBytes(folder, record, planBytes);
            if (!written) return written.error();
            return StoredCleanupPlan{std::move(record), std::move(written).value(), true};
        }
        case CleanupPlanState::Applying: return CleanupPlanError::alreadyApplying();
        case CleanupPlanState::Applied: return stored;
        case CleanupPlanState::Rejected:
            return CleanupPlanError::rejected(stored.record.rejectionReason.value_or(sm::wasRejected));
        case CleanupPlanState::Expired: return CleanupPlanError::expired();
    }
    return CleanupPlanError::storage(sm::notDecoded);
}

platform::Result<CleanupPlanRecord, CleanupPlanError> CleanupPlanStore::claim(const CleanupPlanID& id,
                                                                              PlanTime now) const {
    return locked([&](int folder) -> platform::Result<CleanupPlanRecord, CleanupPlanError> {
        auto stored = readStored(folder, id, Seal::Check, nullptr);
        if (!stored) return stored.error();
        auto claimed = claimLocked(folder, *stored.value(), now);
        if (!claimed) return claimed.error();
        return std::move(claimed->record);
    });
}

platform::Result<StoredCleanupPlan, CleanupPlanError> CleanupPlanStore::claim(const CleanupPlanID& id, PlanTime now,
                                                                              const StoredCleanupPlan& seen) const {
    return locked([&](int folder) -> platform::Result<StoredCleanupPlan, CleanupPlanError> {
        auto stored = readStored(folder, id, Seal::Check, &seen);
        if (!stored) return stored.error();
        return claimLocked(folder, stored->has_value() ? **stored : seen, now);
    });
}

platform::Result<void, CleanupPlanError> CleanupPlanStore::completeLocked(
    int folder, const StoredCleanupPlan& stored, const CleanupPlanExecutionReceipt& receipt) const {
    if (stored.record.state != CleanupPlanState::Applying) return CleanupPlanError::storage(sm::notApplying);
    // Around the plan's bytes as stored, in pieces: the megabytes of a large plan are neither
    // written again nor copied into the record's bytes.
    if (const auto planBytes = storedPlanBytes(stored)) {
        if (auto tail = CleanupPlanBytes::recordTail(CleanupPlanState::Applied, &receipt, stored.record.rejectionReason)) {
            const std::string_view pieces[] = {CleanupPlanBytes::recordOpening, *planBytes, *tail};
            return writePieces(folder, stored.record.plan.id, pieces);
        }
    }
    CleanupPlanRecord record = stored.record;
    record.state = CleanupPlanState::Applied;
    record.receipt = receipt;
    return write(folder, record);
}

platform::Result<void, CleanupPlanError> CleanupPlanStore::complete(const CleanupPlanID& id,
                                                                    const CleanupPlanExecutionReceipt& receipt) const {
    return locked([&](int folder) -> platform::Result<void, CleanupPlanError> {
        auto stored = readStored(folder, id, Seal::Skip, nullptr);
        if (!stored) return stored.error();
        return completeLocked(folder, *stored.value(), receipt);
    });
}

platform::Result<void, CleanupPlanError> CleanupPlanStore::complete(const CleanupPlanID& id,
                                                                    const CleanupPlanExecutionReceipt& receipt,
                                                                    const StoredCleanupPlan& claimed) const {
    return locked([&](int folder) -> platform::Result<void, CleanupPlanError> {
        auto stored = readStored(folder, id, Seal::Skip, &claimed);
        if (!stored) return stored.error();
        return completeLocked(folder, stored->has_value() ? **stored : claimed, receipt);
    });
}

platform::Result<void, CleanupPlanError> CleanupPlanStore::reject(const CleanupPlanID& id,
                                                                  std::string_view reason) const {
    return locked([&](int folder) -> platform::Result<void, CleanupPlanError> {
        auto stored = readStored(folder, id, Seal::Skip, nullptr);
        if (!stored) return stored.error();
        CleanupPlanRecord& record = stored.value()->record;
        if (record.state != CleanupPlanState::Applying) return {};
        const auto planBytes = storedPlanBytes(*stored.value());
        record.state = CleanupPlanState::Rejected;
        record.rejectionReason = std::string(reason);
        return write(folder, record, planBytes);
    });
}

}  // namespace sorvi::cleanup
