#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/cleanup/CleanupPlan.h"
#include "core/cleanup/CleanupPlanError.h"
#include "platform/Result.h"

namespace sorvi::platform {
struct UserFolders;
}

namespace sorvi::cleanup {

// Keeps every cleanup plan as one JSON file per plan in a private folder, with its state,
// receipt and rejection reason, and is the only component that moves a plan from one state
// to the next. Every operation takes an exclusive flock on the folder's ".lock" file (between
// threads and processes alike), re-reads the record, decides, and writes it back whole and
// atomically. A value holding only the folder; copies share nothing; usable from any thread.
// All failure texts are English only.
// A record as read from or written to the store, with its bytes there. An application passes
// it from one step to the next: a step that finds the stored bytes still the same takes the
// record as it is, instead of decoding it and checking its seal again.
struct StoredCleanupPlan {
    CleanupPlanRecord record;
    std::string bytes;
    // True when `bytes` are known to be what CleanupPlanBytes::record writes for `record` (this
    // process wrote them): the next state is then written around the plan's bytes found there.
    // Bytes written by anyone else may be any valid JSON of the record and are never reused.
    bool canonical = false;
};

class CleanupPlanStore {
public:
    // Writes one plan file; injectable so tests can make a write fail.
    using FileWriter = std::function<platform::Status(const std::string& path, std::string_view bytes)>;

    // Uses the standardized `rootPath` itself as the plans folder. Touches nothing on disk.
    // A failure of the folder names it with its system cause; from the `home` ("~/...") when it
    // lies there, else in full.
    explicit CleanupPlanStore(std::string_view rootPath, std::string_view home = {});

    // <application data>/CleanupPlans, that is $XDG_DATA_HOME/Sorvi/CleanupPlans, shown from the home.
    [[nodiscard]] static CleanupPlanStore forUser(const platform::UserFolders& folders);

    [[nodiscard]] const std::string& rootPath() const noexcept { return m_root; }

    // A copy that writes plan files through `writer` instead of the atomic file writer.
    [[nodiscard]] CleanupPlanStore withFileWriter(FileWriter writer) const;

    // "<id>.json" when the identifier is a usable file name: non-empty, valid UTF-8, made only
    // of letters, numbers and "-". Identifiers that are not are refused by every operation, so
    // two identifiers can never share one file.
    [[nodiscard]] static std::optional<std::string> fileNameFor(const CleanupPlanID& id);

    // Stores a new plan as prepared. The digest is checked first (nothing on disk is touched
    // when it fails); an existing file is never replaced.
    [[nodiscard]] platform::Result<void, CleanupPlanError> insert(const CleanupPlan& plan) const;

    // The record as stored, its plan's digest checked. Writes nothing.
    [[nodiscard]] platform::Result<CleanupPlanRecord, CleanupPlanError> load(const CleanupPlanID& id) const;

    // prepared -> applying, or the reason it cannot be: expired (a prepared plan at or past
    // its expiry, which is then stored as expired), alreadyApplying, rejected (with the stored
    // reason), expired. An applied record is returned as read, at any time.
    [[nodiscard]] platform::Result<CleanupPlanRecord, CleanupPlanError> claim(const CleanupPlanID& id,
                                                                              PlanTime now) const;

    // load(), with the bytes the record was decoded from.
    [[nodiscard]] platform::Result<StoredCleanupPlan, CleanupPlanError> loadStored(const CleanupPlanID& id) const;

    // claim() after loadStored() gave `seen`: while the stored bytes are still seen.bytes, the
    // record is seen.record (its seal was checked when it was loaded). Gives the record and
    // the bytes now stored.
    [[nodiscard]] platform::Result<StoredCleanupPlan, CleanupPlanError> claim(const CleanupPlanID& id, PlanTime now,
                                                                              const StoredCleanupPlan& seen) const;

    // applying -> applied with the receipt; any other state fails.
    [[nodiscard]] platform::Result<void, CleanupPlanError> complete(const CleanupPlanID& id,
                                                                    const CleanupPlanExecutionReceipt& receipt) const;
    // complete() after claim() gave `claimed`, taking its record while the stored bytes are
    // still claimed.bytes.
    [[nodiscard]] platform::Result<void, CleanupPlanError> complete(const CleanupPlanID& id,
                                                                    const CleanupPlanExecutionReceipt& receipt,
                                                                    const StoredCleanupPlan& claimed) const;

    // applying -> rejected with the reason; any other state is left as it is (success).
    [[nodiscard]] platform::Result<void, CleanupPlanError> reject(const CleanupPlanID& id,
                                                                  std::string_view reason) const;

private:
    // Runs `body` with the held plans folder, under the store's lock.
    template <typename Body>
    auto locked(Body&& body) const -> decltype(body(0));
    [[nodiscard]] platform::Result<void, CleanupPlanError> ensureDirectory() const;
    // The stored record of a plan. Nothing when the file holds exactly seen->bytes: the caller
    // goes on with `seen` (its seal was checked when it was read). Else the record with its
    // bytes: the one this process last stored as a new plan when the file holds those very
    // bytes, or the one decoded from the file (with Seal::Check, its seal checked).
    enum class Seal { Check, Skip };
    [[nodiscard]] platform::Result<std::optional<StoredCleanupPlan>, CleanupPlanError> readStored(
        int folderFd, const CleanupPlanID& id, Seal seal, const StoredCleanupPlan* seen) const;
    // Writes the record whole; `planBytes`, when given, are the bytes CleanupPlanBytes::plan
    // writes for record.plan (found in the canonical bytes of its previous state).
    [[nodiscard]] platform::Result<void, CleanupPlanError> write(int folderFd, const CleanupPlanRecord& record,
                                                                 std::optional<std::string_view> planBytes = {}) const;
    // write(), giving the bytes written.
    [[nodiscard]] platform::Result<std::string, CleanupPlanError> writeBytes(
        int folderFd, const CleanupPlanRecord& record, std::optional<std::string_view> planBytes = {}) const;
    // Writes the file of plan `id` from its pieces, in order.
    [[nodiscard]] platform::Result<void, CleanupPlanError> writePieces(int folderFd, const CleanupPlanID& id,
                                                                       std::span<const std::string_view> pieces) const;
    [[nodiscard]] platform::Result<StoredCleanupPlan, CleanupPlanError> claimLocked(int folderFd,
                                                                                    const StoredCleanupPlan& stored,
                                                                                    PlanTime now) const;
    [[nodiscard]] platform::Result<void, CleanupPlanError> completeLocked(
        int folderFd, const StoredCleanupPlan& stored, const CleanupPlanExecutionReceipt& receipt) const;
    [[nodiscard]] std::string filePath(const std::string& fileName) const;
    // The storage error `statement` (a storemessage text) followed by the system's cause, the
    // path shown from the home.
    [[nodiscard]] CleanupPlanError failure(const char* statement, platform::Error cause) const;

    std::string m_root;
    std::string m_home;
    FileWriter m_writer;  // none: the atomic writer, through the held folder
};

}  // namespace sorvi::cleanup
