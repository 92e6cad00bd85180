#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/scan-model/CapacitySummary.h"
#include "core/scan-model/DeletionDisposition.h"
#include "core/scan-model/ObjectIdentity.h"
#include "core/scan-model/RecordEquality.h"
#include "core/scan-model/WalkStart.h"

namespace sorvi::workerclient {

// One analysed folder: its top-level entries, its largest files and its totals. The payload
// of the worker's analysis, the result of an index snapshot and of the in-process analysis.
// A plain immutable value; equality compares every field, texts by canonical equivalence.
struct AnalysisReport {
    struct Entry {
        std::optional<std::string> name{};    // "name"
        std::optional<std::string> path{};    // "path", the entry's full path
        std::optional<std::int64_t> size{};   // "size", bytes
        std::optional<bool> isDirectory{};    // "is_dir"
        // The device, inode and mount ("device", "inode", "mount": WalkedRecord.h) the walk itself
        // read of the object it measured at `path`; {0, 0} or no mount: not known (a report or an
        // index made before they were kept), and then nothing found there later is taken for it. Not part of what the entry says:
        // equality leaves it out.
        scan::WalkedIdentity walkedAs{};
        // The whole identity of what the report lists at `path`, read when the report was made
        // (withListedIdentities): what a removal of the entry compares with what lies there
        // then; kept only when it is the object the walk measured (`walkedAs`). Not part of what
        // the entry says: equality and the JSON form leave it out.
        std::optional<scan::ObjectIdentity> identity{};
        // Why a removal of the entry would be refused for a reason known before it is offered
        // (cleanup::RemovalRefusal: its rationale and the reason a receipt stores), decided where
        // the report is made for a page, off the window's thread, since the question reads the
        // entry's file system. None: offered. Not part of what the entry says: equality and the
        // JSON form leave it out.
        struct Refusal {
            scan::NonDeletableRationale rationale = scan::NonDeletableRationale::Other;
            std::string reason;
            friend bool operator==(const Refusal&, const Refusal&) = default;
        };
        std::optional<Refusal> refusal{};
        // For a file, what a move of it to the Trash is estimated to free, read of the file with
        // its refusal (so its confirmation asks no disk on the window's thread). None: not read,
        // or unreadable. Not part of what the entry says: equality and the JSON form leave it out.
        std::optional<scan::CapacitySummary> inspected{};

        // The entry's identity in lists: `path`, else `name`, else a new random upper-case
        // UUID on every call.
        [[nodiscard]] std::string id() const;

        [[nodiscard]] auto fields() const { return std::tie(name, path, size, isDirectory); }
        friend bool operator==(const Entry& a, const Entry& b) { return scan::detail::fieldsEqual(a.fields(), b.fields()); }
    };

    std::optional<std::string> path{};      // "path", the analysed folder
    std::optional<bool> overview{};         // "overview"
    std::vector<Entry> entries{};           // "entries", top-level entries
    std::vector<Entry> largeFiles{};        // "large_files"
    std::optional<std::int64_t> totalSize{};   // "total_size", bytes
    std::optional<std::int64_t> totalFiles{};  // "total_files"
    // When the walk that measured these figures began (an index keeps it with its rows): what
    // the identities of the listed entries, read later, are held to (withListedIdentities).
    // Nothing: not known, and no entry can be removed. Not part of what the report says:
    // equality and the JSON form leave it out.
    std::optional<scan::WalkStart> walkStartedAt{};

    // A copy without the entries and large files whose path is one of `paths` (whole-text
    // canonical equality: a removed folder's own entry goes, entries inside it stay). Entries
    // without a path always stay; the totals are not changed.
    [[nodiscard]] AnalysisReport removing(const std::set<std::string>& paths) const;

    [[nodiscard]] auto fields() const { return std::tie(path, overview, entries, largeFiles, totalSize, totalFiles); }
    friend bool operator==(const AnalysisReport& a, const AnalysisReport& b) {
        return scan::detail::fieldsEqual(a.fields(), b.fields());
    }
};

}  // namespace sorvi::workerclient
