#include "core/cleanup/CleanupPlanStore.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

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

}  // namespace

CleanupPlanStore::CleanupPlanStore(std::string_view rootPath)
    : m_root(standardizedPlanPath(rootPath)),
      m_writer([](const std::string& path, std::string_view bytes) {
          return platform::writeFileAtomically(path, bytes, 0600);
      }) {}

CleanupPlanStore CleanupPlanStore::forUser(const platform::UserFolders& folders) {
    return CleanupPlanStore(folders.applicationData() + "/CleanupPlans");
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

PlanStatus CleanupPlanStore::ensureDirectory() const {
    if (m_root.empty() || m_root == "/") return CleanupPlanError::storage(sm::storageUnavailable);
    // Links above the folder are the user's own layout (a home folder reached through a link)
    // and are followed; the folder itself must be a real folder owned by the user, never a
    // link and never someone else's.
    const std::string folder = platform::SafeFs::resolvedPath(platform::parentPath(m_root)) + "/" +
                               platform::lastComponent(m_root);
    if (!platform::ensurePrivateDirectory(folder) || !platform::SafeFs::setDirectoryMode(folder, 0700)) {
        return CleanupPlanError::storage(sm::storageUnavailable);
    }
    return {};
}

template <typename Body>
auto CleanupPlanStore::locked(Body&& body) const -> decltype(body()) {
    auto lock = platform::FileLock::acquire(filePath(".lock"), platform::FileLock::Wait::Block);
    if (!lock) {
        const bool opened = lock.error().operation == "flock";
        return CleanupPlanError::storage(opened ? sm::lockNotAcquired : sm::lockUnavailable);
    }
    return body();  // the lock is released when `lock` goes out of scope, after the body
}

PlanResult<CleanupPlanRecord> CleanupPlanStore::read(const CleanupPlanID& id) const {
    const auto fileName = fileNameFor(id);
    if (!fileName) return CleanupPlanError::storage(sm::notFound);
    auto bytes = platform::readFileLimited(filePath(*fileName), kMaxRecordBytes);
    if (!bytes) return CleanupPlanError::storage(sm::notFound);
    auto parsed = platform::json::parseStrict(bytes.value());
    if (!parsed) return CleanupPlanError::storage(sm::notDecoded);
    auto record = cleanupPlanRecordFromJson(parsed.value());
    if (!record) return CleanupPlanError::storage(sm::notDecoded);
    // A record must be the plan it is filed under.
    if (record->plan.id != id) return CleanupPlanError::storage(sm::notDecoded);
    return std::move(record).value();
}

PlanStatus CleanupPlanStore::write(const CleanupPlanRecord& record) const {
    const auto fileName = fileNameFor(record.plan.id);
    if (!fileName) return CleanupPlanError::storage(sm::notSaved);
    auto bytes = platform::json::writeCanonical(toJson(record));
    if (!bytes) return CleanupPlanError::storage(sm::notSaved);
    if (!m_writer(filePath(*fileName), bytes.value())) return CleanupPlanError::storage(sm::notSaved);
    return {};
}

PlanStatus CleanupPlanStore::insert(const CleanupPlan& plan) const {
    if (auto valid = plan.validateDigest(); !valid) return valid;
    const auto fileName = fileNameFor(plan.id);
    if (!fileName) return CleanupPlanError::storage(sm::notSaved);
    if (auto ready = ensureDirectory(); !ready) return ready;
    return locked([&]() -> PlanStatus {
        if (auto ready = ensureDirectory(); !ready) return ready;
        auto existing = platform::SafeFs::statPath(filePath(*fileName));
        if (existing || existing.error().code != ENOENT) return CleanupPlanError::storage(sm::alreadyExists);
        return write(CleanupPlanRecord{plan, CleanupPlanState::Prepared, std::nullopt, std::nullopt});
    });
}

PlanResult<CleanupPlanRecord> CleanupPlanStore::load(const CleanupPlanID& id) const {
    if (auto ready = ensureDirectory(); !ready) return ready.error();
    return locked([&]() -> PlanResult<CleanupPlanRecord> {
        auto record = read(id);
        if (!record) return record;
        if (auto valid = record->plan.validateDigest(); !valid) return valid.error();
        return record;
    });
}

PlanResult<CleanupPlanRecord> CleanupPlanStore::claim(const CleanupPlanID& id, PlanTime now) const {
    if (auto ready = ensureDirectory(); !ready) return ready.error();
    return locked([&]() -> PlanResult<CleanupPlanRecord> {
        auto read = this->read(id);
        if (!read) return read;
        CleanupPlanRecord record = std::move(read).value();
        if (auto valid = record.plan.validateDigest(); !valid) return valid.error();
        switch (record.state) {
            case CleanupPlanState::Prepared: {
                // Expiry ends only a plan that has not started: a record being or having been
                // applied keeps its state and receipt.
                if (record.plan.expiresAt <= now) {
                    record.state = CleanupPlanState::Expired;
                    record.rejectionReason = CleanupPlanError::expired().errorDescription();
                    if (auto written = write(record); !written) return written.error();
                    return CleanupPlanError::expired();
                }
                record.state = CleanupPlanState::Applying;
                if (auto written = write(record); !written) return written.error();
                return record;
            }
            case CleanupPlanState::Applying: return CleanupPlanError::alreadyApplying();
            case CleanupPlanState::Applied: return record;
            case CleanupPlanState::Rejected:
                return CleanupPlanError::rejected(record.rejectionReason.value_or(sm::wasRejected));
            case CleanupPlanState::Expired: return CleanupPlanError::expired();
        }
        return CleanupPlanError::storage(sm::notDecoded);
    });
}

PlanStatus CleanupPlanStore::complete(const CleanupPlanID& id, const CleanupPlanExecutionReceipt& receipt) const {
    if (auto ready = ensureDirectory(); !ready) return ready;
    return locked([&]() -> PlanStatus {
        auto read = this->read(id);
        if (!read) return read.error();
        CleanupPlanRecord record = std::move(read).value();
        if (record.state != CleanupPlanState::Applying) return CleanupPlanError::storage(sm::notApplying);
        record.state = CleanupPlanState::Applied;
        record.receipt = receipt;
        return write(record);
    });
}

PlanStatus CleanupPlanStore::reject(const CleanupPlanID& id, std::string_view reason) const {
    if (auto ready = ensureDirectory(); !ready) return ready;
    return locked([&]() -> PlanStatus {
        auto read = this->read(id);
        if (!read) return read.error();
        CleanupPlanRecord record = std::move(read).value();
        if (record.state != CleanupPlanState::Applying) return {};
        record.state = CleanupPlanState::Rejected;
        record.rejectionReason = std::string(reason);
        return write(record);
    });
}

}  // namespace sorvi::cleanup
